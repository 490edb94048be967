/*
 * Checks helper routines that read, compare, convert and write dataset fields, along with others
 * for Variants, parameters, a default date and a department filter. The fixture gives each of its
 * tests a fresh in-memory dataset with one record, so a test may change values, tags and Required
 * flags freely. Most writers are judged by two signs that must agree: the returned flag and
 * whether the dataset has gone into edit state. The default date and the filter live outside the
 * fixture, so the test that changes them also resets them.
 */
#include <gtest/gtest.h>

#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "script/qorroutines.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// One record of each kind of value; REQ is Required.
class RoutineFields : public ::testing::Test {
 protected:
  void SetUp() override {
    Ds = New<TMemDataSet>(nullptr);
    Ds->FieldDefs()->Add("ID", ftInteger);
    Ds->FieldDefs()->Add("NAME", ftString, 30);
    Ds->FieldDefs()->Add("SUM", ftFloat);
    Ds->FieldDefs()->Add("DAY", ftDateTime);
    Ds->FieldDefs()->Add("FLAG", ftBoolean);
    Ds->FieldDefs()->Add("BIG", ftLargeint);
    Ds->FieldDefs()->Add("REQ", ftString, 10);
    Ds->CreateDataSet();
    // Possible only after CreateDataSet, since the field objects do not exist before it.
    Ds->FieldByName("REQ")->SetRequired(true);
    // The values follow the order of the field definitions above, so a new field needs its value
    // at the same position here.
    Ds->AppendRecord({1, "один", 3.0, 45000.0, true, std::int64_t(7), "r"});
    Ds->First();
  }
  void TearDown() override { Ds->Free(); }
  TField* F(const char* name) { return Ds->FieldByName(name); }
  TMemDataSet* Ds = nullptr;
};

TEST_F(RoutineFields, WritersTouchTheRecordOnlyForAChange) {
  // Floats differing by 0.00005 count as equal. Dates get no such tolerance: 0.00001 of a day,
  // about 0.86 seconds, is a change. Text is compared with its case.
  struct Case {
    const char* what;
    std::function<bool()> write;
    bool writes;
  } cases[] = {
      {"float within tolerance", [&] { return SetFieldFloat(F("SUM"), 3.00005); }, false},
      {"float changed", [&] { return SetFieldFloat(F("SUM"), 3.5); }, true},
      {"same integer", [&] { return SetFieldInteger(F("ID"), 1); }, false},
      {"other integer", [&] { return SetFieldInteger(F("ID"), 2); }, true},
      {"same large", [&] { return SetFieldLargeInt(F("BIG"), 7); }, false},
      {"other large", [&] { return SetFieldLargeInt(F("BIG"), 1LL << 40); }, true},
      {"same date", [&] { return SetFieldDateTime(F("DAY"), 45000.0); }, false},
      {"date a moment later", [&] { return SetFieldDateTime(F("DAY"), 45000.00001); }, true},
      {"same text", [&] { return SetFieldString(F("NAME"), "один"); }, false},
      {"text in other case", [&] { return SetFieldString(F("NAME"), "Один"); }, true},
      {"same boolean", [&] { return SetFieldBoolean(F("FLAG"), true); }, false},
      {"other boolean", [&] { return SetFieldBoolean(F("FLAG"), false); }, true},
      {"same variant", [&] { return SetFieldVariant(F("ID"), Variant(1)); }, false},
      {"variant Null over a value", [&] { return SetFieldVariant(F("ID"), Null()); }, true},
      {"same text through Text", [&] { return SetFieldText(F("NAME"), "один"); }, false},
      {"nil field", [&] { return SetFieldString(nullptr, "x"); }, false},
  };
  for (const Case& c : cases) {
    // Drops the edit of the previous case, so each one starts from the original record in browse
    // state. Without it a value written earlier would decide the next comparison.
    Ds->Cancel();
    ASSERT_EQ(Ds->State(), dsBrowse);
    EXPECT_EQ(c.write(), c.writes) << c.what;
    // The state must match the result: a writer that finds nothing to change may not even call
    // Edit.
    EXPECT_EQ(Ds->State(), c.writes ? dsEdit : dsBrowse) << c.what;
  }
}

TEST_F(RoutineFields, NearZeroFloatsAreStoredAsNullUnlessRequired) {
  // 0.00005 is within the float tolerance of zero, so NULL is stored in place of it; as the field
  // held 3.0 before, this counts as a change.
  EXPECT_TRUE(SetFieldFloat(F("SUM"), 0.00005));
  EXPECT_TRUE(F("SUM")->IsNull());
  EXPECT_FALSE(SetFieldFloat(F("SUM"), 0));  // NULL reads 0: no change
  F("SUM")->SetRequired(true);
  // Being Required alters both steps: the NULL is not treated as equal to zero, and the tiny value
  // is stored as given instead of as NULL.
  EXPECT_TRUE(SetFieldFloat(F("SUM"), 0.00005));  // a Required NULL always takes its value
  EXPECT_FALSE(F("SUM")->IsNull());
  EXPECT_DOUBLE_EQ(F("SUM")->AsFloat(), 0.00005);
}

TEST_F(RoutineFields, RequiredNullFieldsAreAlwaysWritten) {
  // Required is lifted for a moment, since Post would refuse a NULL in such a field, and set again
  // once the record is stored.
  F("REQ")->SetRequired(false);
  Ds->Edit();
  F("REQ")->Clear();
  Ds->Post();
  F("REQ")->SetRequired(true);
  EXPECT_TRUE(FieldNeedsValue(F("REQ")));
  // Even an empty text counts as a write here, because a Required field that is NULL still needs a
  // value.
  EXPECT_TRUE(SetFieldString(F("REQ"), ""));
  EXPECT_EQ(Ds->State(), dsEdit);
  // A Required field is not cleared, so the answer is false. NAME can be cleared once; the second
  // call finds it NULL already.
  EXPECT_FALSE(ClearField(F("REQ")));
  EXPECT_TRUE(ClearField(F("NAME")));
  EXPECT_FALSE(ClearField(F("NAME")));
  // The field name is matched without regard to case, and a name that does not exist gives false
  // instead of an exception.
  EXPECT_TRUE(SetFieldIntegerByName(Ds, "id", 9));
  EXPECT_FALSE(SetFieldIntegerByName(Ds, "NOPE", 9));
  EXPECT_EQ(F("ID")->AsInteger(), 9);
}

TEST_F(RoutineFields, BooleanTexts) {
  Ds->Edit();
  // Here the result tells whether the text was understood, not whether the value changed: "0" on a
  // field that is already False still answers true. "xyz" is not understood and leaves the field
  // alone.
  struct Case {
    const char* text;
    bool result;
    Variant after;
  } cases[] = {
      {"Д", true, true}, {"да", true, true},   {"Нет", true, false}, {"+", true, true},  {"0", true, false},
      {"y", true, true}, {"F", true, false},   {"xyz", false, false}, {"", true, Null()},
  };
  for (const Case& c : cases) {
    // Each case starts from False, so a True left by the case before cannot pass for the result of
    // this one.
    F("FLAG")->SetAsBoolean(false);
    EXPECT_EQ(SetFieldBoolText(F("FLAG"), c.text), c.result) << c.text;
    EXPECT_TRUE(VarSameValue(F("FLAG")->Value(), c.after) || (c.after.IsNull() && F("FLAG")->IsNull())) << c.text;
  }
  F("FLAG")->SetRequired(true);
  // Empty text normally stores NULL. A Required field may not be NULL, so it becomes False.
  EXPECT_TRUE(SetFieldBoolText(F("FLAG"), ""));
  EXPECT_FALSE(F("FLAG")->IsNull());
  EXPECT_FALSE(F("FLAG")->AsBoolean());
}

TEST_F(RoutineFields, CopiesByTypeAndReadersWithDefaults) {
  auto* other = New<TMemDataSet>(nullptr);
  other->FieldDefs()->Add("SUM", ftFloat);
  other->FieldDefs()->Add("DAY", ftDate);
  other->FieldDefs()->Add("NAME", ftString, 30);
  other->CreateDataSet();
  // SUM differs from 3.0 only within the tolerance, and DAY holds the same value in a date field
  // instead of a date-time field. Neither may count as a change.
  other->AppendRecord({3.00001, 45000.0, "один"});
  EXPECT_FALSE(CopyFieldValueByName(Ds, other, "SUM"));
  EXPECT_FALSE(CopyFieldValueByName(Ds, other, "DAY"));
  EXPECT_FALSE(CopyFieldValueByName(Ds, other, "NAME"));
  other->Edit();
  other->FieldByName("NAME")->SetAsString("два");
  other->Post();
  EXPECT_TRUE(CopyFieldValueByName(Ds, other, "NAME"));
  EXPECT_EQ(F("NAME")->AsString(), "два");
  other->Free();

  EXPECT_EQ(FieldAsString(nullptr, "def"), "def");
  EXPECT_EQ(FieldAsFloat(nullptr, 1.5), 1.5);
  F("SUM")->Clear();
  // A NULL field gives the default just as a missing field does.
  EXPECT_EQ(FieldAsFloat(F("SUM"), 1.5), 1.5);
  EXPECT_EQ(FieldAsInteger(F("ID"), 5), 1);
  EXPECT_TRUE(FieldAsBoolean(nullptr, true));
  F("SUM")->SetAsFloat(0.3);
  // 0.3 has the integer value 0 and reads False; 2.2 further down has 2 and reads True.
  EXPECT_FALSE(FieldAsBoolean(F("SUM")));  // a float counts by its integer value
  F("SUM")->SetAsFloat(2.2);
  EXPECT_TRUE(FieldAsBoolean(F("SUM")));
  F("ID")->SetAsInteger(-45000);
  // The sign is dropped when an integer is read as a date: -45000 gives the day 45000.
  EXPECT_EQ(FieldAsDateTime(F("ID")), 45000);
  EXPECT_EQ(FieldDateText(F("ID")), "15.03.2023");
  EXPECT_EQ(FieldDateKey(F("DAY")), "20230315");
  EXPECT_EQ(DateText(45000), "15.03.2023");
  // The fraction .75 is the time of day and does not show in the key.
  EXPECT_EQ(DateKey(45000.75), "20230315");
  // A name that is not found keeps its place as nullptr, so results can be matched to names by
  // position. Without a dataset the list still has one slot per name.
  EXPECT_EQ(FieldsFromNames(Ds, "SUM;MISSING;ID"), (std::vector<TField*>{F("SUM"), nullptr, F("ID")}));
  EXPECT_EQ(FieldsFromNames(nullptr, "ID"), (std::vector<TField*>{nullptr}));
  EXPECT_EQ(FieldDateTextOrDefault(nullptr, "-"), "-");
  // 2.2 and 2.20009 differ by 0.00009, still within the tolerance. A missing field, by contrast,
  // equals nothing, not even 0.
  EXPECT_TRUE(FieldEqualsFloat(F("SUM"), 2.20009));
  EXPECT_FALSE(FieldEqualsFloat(nullptr, 0));
  EXPECT_TRUE(FieldEqualsVariant(F("NAME"), Variant("два")));
  EXPECT_FALSE(AllFieldsNull(Ds));
}

TEST_F(RoutineFields, FieldNamesByTag) {
  F("NAME")->SetTag(3);
  F("SUM")->SetTag(-5);
  // "-3" matches no tag directly, so tag 3 is used and its field name gets the prefix OLD_. "-5"
  // is itself the tag of SUM and gives the plain name. Text that matches no tag is returned
  // unchanged.
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {{"3", "NAME"}, {"-3", "OLD_NAME"}, {"-5", "SUM"}, {"4", "4"}, {"NAME", "NAME"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(FieldNameByTag(Ds, c.text), c.name) << c.text;
  // Untagged fields carry Tag 0: ":00" inside a quoted time must stay as written.
  const struct {
    const char* text;
    const char* expanded;
  } texts[] = {
      {"a = :3 and b = :-3 and c = :9 and t = '12:30'", "a = NAME and b = OLD_NAME and c = :9 and t = '12:30'"},
      {"t = '12:00' and a = :3", "t = '12:00' and a = NAME"},
      {"t = 'it''s :3' or a = :3", "t = 'it''s :3' or a = NAME"},
      {"open 'x:0", "open 'x:0"},
  };
  // Quoted text is copied as it is: a doubled quote does not end the literal, so ":3" after
  // "it''s" stays, and an unclosed quote protects everything up to the end.
  for (const auto& t : texts) EXPECT_EQ(ExpandFieldTags(Ds, t.text), t.expanded) << t.text;
  // Counting starts at 1 and runs over the listed types together in field order: NAME is the
  // first, SUM the second. A number past the last match gives nullptr.
  EXPECT_EQ(NthFieldOfTypes(Ds, 2, {ftString, ftFloat}), F("SUM"));
  EXPECT_EQ(NthFieldOfTypes(Ds, 9, {ftString}), nullptr);
}

TEST_F(RoutineFields, DataSetHelpersAndRecordArrays) {
  EditDataSet(Ds);
  EXPECT_EQ(Ds->State(), dsEdit);
  EditDataSet(Ds);  // already editing: no second Edit
  PostDataSet(Ds);
  EXPECT_EQ(Ds->State(), dsBrowse);
  Ds->AppendRecord({2, "два", 4.0, 45001.0, false, std::int64_t(8), "s"});
  // The record just appended is the current one. The unknown name NOPE keeps its slot as Empty, so
  // ID remains at index 2.
  Variant row = CurrentRecordToVarArray(Ds, "NAME;NOPE;ID");
  EXPECT_EQ(VarToStr(row.GetElement({0})), "два");
  EXPECT_TRUE(row.GetElement({1}).IsEmpty());
  Variant all = AllRecordsToVarArray(Ds, "ID;NAME");
  // Two records by two fields, both counted from 0, so {1, 1} is NAME of the second record.
  EXPECT_EQ(VarArrayHighBound(all, 1), 1);
  EXPECT_EQ(all.GetElement({1, 1}).AsString(), "два");
  DeleteAllRecords(Ds);
  EXPECT_EQ(Ds->RecordCount(), 0);
  CloseDataSet(Ds);
  EXPECT_FALSE(Ds->Active());
}

TEST(RoutineVariants, NullTestsAndCoalescing) {
  // An array is all null only if it has elements and each is Null or Empty; one without elements
  // gives false. A single value is judged by itself.
  struct Case {
    const char* what;
    Variant v;
    bool allNull;
  } cases[] = {
      {"two Nulls", VarArrayOf({Null(), Null()}), true},
      {"Null and a value", VarArrayOf({Null(), 5}), false},
      {"Empty and Null", VarArrayOf({Variant(), Null()}), true},
      {"no elements", VarArrayCreate({0, -1}, varVariant), false},
      {"Null", Null(), true},
      {"Empty", Variant(), true},
      {"5", Variant(5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(VarIsAllNull(c.v), c.allNull) << c.what;
  // An interface Variant that holds nil counts as cleared, although its type is neither Null nor
  // Empty.
  EXPECT_TRUE(VarIsNullOrClear(Variant(static_cast<IInterface*>(nullptr))));
  EXPECT_EQ(VarToFloat0(Null()), 0);
  EXPECT_EQ(VarToFloat0(Variant(2.5)), 2.5);
  EXPECT_EQ(CoalesceVariant(Null(), 3).AsInteger(), 3);
  EXPECT_EQ(CoalesceVariant(1, 3).AsInteger(), 1);
  Variant vals[] = {Null(), Variant(), Variant("x"), Variant(2)};
  // The first value that is neither Null nor Empty wins, so "x" is taken and 2 is not reached.
  // With no such value the result is Empty.
  EXPECT_EQ(CoalesceVariants(vals).AsString(), "x");
  Variant nulls[] = {Null(), Variant()};
  EXPECT_TRUE(CoalesceVariants(nulls).IsEmpty());
  Variant ops[] = {Variant(1), Variant(2)};
  // The second argument is the highest index and not the count: 1 clears both elements.
  ClearVariants(ops, 1);
  EXPECT_TRUE(ops[0].IsEmpty() && ops[1].IsEmpty());
}

// Neither a TPersistent nor nil: no way to set a parameter from it.
class TPlainObject : public TObject {
  QOR_CLASS(TPlainObject, TObject)
};

TEST_F(RoutineFields, AmountsInWordsFromFields) {
  Ds->Edit();
  F("SUM")->SetAsFloat(1234.5);
  F("BIG")->SetAsLargeInt(21);
  F("ID")->SetAsInteger(0);
  const std::string blanks(174, '_');
  // The fraction is written as two digits, so 1234.5 ends in 50. Zero has no words at all: the
  // plain form is just "00", and the one with roubles starts with "Рублей".
  const struct {
    const char* field;
    const char* amount;
    const char* roubles;
  } cases[] = {
      {"SUM", "Одна тысяча двести тридцать четыре 50", "Одна тысяча двести тридцать четыре рубля 50"},
      {"ID", "00", "Рублей 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(FieldAmountInWords(F(c.field)), c.amount);
    EXPECT_EQ(FieldRoublesInWords(F(c.field)), c.roubles);
  }
  // Not one of the listed number types (a 64-bit integer is not), or no field: a line to fill in by hand.
  for (TField* f : {F("BIG"), F("NAME"), F("DAY"), static_cast<TField*>(nullptr)}) {
    // BIG holds 21 at this point, so its blanks come from the field type and not from a missing
    // value.
    EXPECT_EQ(FieldAmountInWords(f), blanks);
    EXPECT_EQ(FieldRoublesInWords(f), blanks);
  }
  Ds->Cancel();
}

// The field's lookup values are read again; the lookup dataset is not re-queried, and an edit
// pending there is neither posted nor lost.
TEST(RoutineLookups, RefreshLookupsRereadsTheValuesAndLeavesTheLookupDataSetAlone) {
  TAutoFree<TMemDataSet> kinds(New<TMemDataSet>(nullptr));
  kinds->FieldDefs()->Add("ID", ftInteger);
  kinds->FieldDefs()->Add("NAME", ftString, 20);
  kinds->CreateDataSet();
  kinds->AppendRowValues({Variant(1), Variant("первый")});
  kinds->AppendRowValues({Variant(2), Variant("второй")});
  TAutoFree<TMemDataSet> items(New<TMemDataSet>(nullptr));
  items->FieldDefs()->Add("NO", ftInteger);
  items->FieldDefs()->Add("KIND", ftInteger);
  items->CreateDataSet();
  items->AppendRowValues({Variant(10), Variant(1)});
  // The lookup field is built by hand and attached to its dataset last, once its key, lookup
  // dataset and result field are all set.
  auto* name = New<TStringField>(items.get());
  name->SetFieldName("KINDNAME");
  name->SetFieldKind(fkLookup);
  name->SetKeyFields("KIND");
  name->SetLookupDataSet(kinds.get());
  name->SetLookupKeyFields("ID");
  name->SetLookupResultField("NAME");
  name->SetDataSet(items.get());
  items->First();
  EXPECT_EQ(name->AsString(), "первый");
  kinds->First();
  kinds->Edit();
  // This change is posted, so it is what a refresh must pick up. The next edit, on the last
  // record, is left pending on purpose.
  kinds->FieldByName("NAME")->SetAsString("новый");
  kinds->Post();
  kinds->Last();
  kinds->Edit();
  kinds->FieldByName("NAME")->SetAsString("не записано");
  RefreshLookups(nullptr);  // nothing to do
  RefreshLookups(items->FieldByName("NO"));  // no lookup field is keyed by it
  // The argument is the key field KIND and not the lookup field itself; the lookup fields keyed by
  // it are the ones refreshed.
  RefreshLookups(items->FieldByName("KIND"));
  EXPECT_EQ(name->AsString(), "новый");
  // The refresh had to read the first record while the second was being edited, and must come back
  // with that edit still open.
  EXPECT_EQ(kinds->State(), dsEdit);
  EXPECT_EQ(kinds->FieldByName("NAME")->AsString(), "не записано");
  kinds->Cancel();
  // Cancel brings back the old text, which proves that the refresh had not posted the pending
  // edit.
  EXPECT_EQ(kinds->FieldByName("NAME")->AsString(), "второй");
}

TEST(RoutineParams, ParamsFromArrayOfConst) {
  TAutoFree<TParams> params(New<TParams>());
  TParam* p = params->CreateParam(ftUnknown, "P", ptInput);
  // Named locals, so that the text and the Variant outlive the TVarRec values built from them.
  std::string text = "abc";
  Variant v(2.5);
  struct Case {
    TVarRec rec;
    Variant expected;
  } cases[] = {{TVarRec(5), Variant(5)}, {TVarRec(text), Variant("abc")}, {TVarRec(v), Variant(2.5)}};
  for (const Case& c : cases) {
    // Reset so that each record sets the type afresh and is not converted to the type left by the
    // case before.
    p->SetDataType(ftUnknown);
    SetParamFromVarRec(p, c.rec);
    EXPECT_TRUE(VarSameValue(p->Value(), c.expected));
  }
  // Object, currency, Int64 and char: each by its kind, with the parameter type it implies.
  TParam* source = params->CreateParam(ftString, "S", ptInput);
  source->SetAsString("from source");
  // A currency value is held in ten-thousandths, so 25000 stands for 2.5, shown with a decimal
  // comma. The Int64 is 2 to the power of 40, too large for 32 bits, and must not be cut off.
  const struct {
    const char* name;
    TVarRec rec;
    TFieldType type;
    const char* text;
  } kinds[] = {
      {"object", TVarRec(static_cast<TObject*>(source)), ftString, "from source"},
      {"currency", TVarRec::Currency(25000), ftCurrency, "2,5"},
      {"int64", TVarRec(static_cast<long long>(1) << 40), ftLargeint, "1099511627776"},
      {"char", TVarRec('x'), ftString, "x"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    TParam* q = params->CreateParam(ftUnknown, std::string("Q") + k.name, ptInput);
    SetParamFromVarRec(q, k.rec);
    EXPECT_EQ(q->DataType(), k.type);
    EXPECT_EQ(VarToStr(q->Value()), k.text);
  }
  EXPECT_EQ(params->FindParam("Qobject"), nullptr);  // an assigned parameter takes the source's name too
  EXPECT_NE(params->FindParam("Qchar"), nullptr);
  SetParamFromVarRec(p, TVarRec(static_cast<TObject*>(nullptr)));  // nil clears
  EXPECT_TRUE(p->IsNull());
  TPlainObject plain;
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { SetParamFromVarRec(p, TVarRec(static_cast<TObject*>(&plain))); }),
            "Недопустимое значение для параметра 'P'");
  Variant null = Null();
  // Null inside a Variant is refused, although a nil object is accepted and clears the parameter;
  // the two are not interchangeable here.
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { SetParamFromVarRec(p, TVarRec(null)); }),
            "Недопустимое значение для параметра 'P'");
}

TEST(RoutineDefaults, DefaultDateAndDepartmentFilter) {
  // Zero means that no default date is set, and the routine then answers today's date.
  SetQORDefaultDate(0);
  EXPECT_FALSE(HasDefaultDate());
  EXPECT_EQ(QORDefaultDate(), Date());
  SetQORDefaultDate(45000);
  EXPECT_EQ(QORDefaultDate(), 45000);
  SetQORDefaultDate(0);

  // Only the part before the slash is used as the user key. An empty name and one starting with @
  // both select the departments without a user. Each condition ends with the parenthesis that
  // closes the subquery.
  struct Case {
    const char* user;
    const char* cond;
  } cases[] = {
      {"ivanov/secret", "D.USERKEY='ivanov')"},
      {"o'hara", "D.USERKEY='o''hara')"},  // a text literal, never SQL
      {"", "(D.USERKEY='' OR D.USERKEY IS NULL))"},
      {"@admin", "(D.USERKEY='' OR D.USERKEY IS NULL))"},
  };
  for (const Case& c : cases) {
    SetDepartFilterUser(c.user);
    EXPECT_EQ(DepartFilterCondition(),
              std::string(" AND p.departid in (SELECT D.ROOTID FROM ZDEPART D WITH (NOLOCK) WHERE ") + c.cond)
        << c.user;
  }
  // Switched off, the condition is an empty string. Since it otherwise brings its own leading "
  // AND ", it can be appended to a query in both cases.
  SetDepartFilterEnabled(false);
  EXPECT_EQ(DepartFilterCondition(), "");
  // The switch and the user outlast this test, so both are put back for whatever runs next.
  SetDepartFilterEnabled(true);
  SetDepartFilterUser("");
}

}  // namespace
}  // namespace qor::test
