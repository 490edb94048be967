/*
 * Checks how the field classes turn stored values into display text, edit text and typed values,
 * and back again. Most tests build an in-memory dataset, append a record so that its fields can be
 * written, then set a value one way and read it another. The expected texts have decimal commas
 * and dotted dates, so they depend on the format settings in force. Calculated and lookup fields
 * are put together by hand, because they need a master or a second dataset. The last two tests use
 * no dataset: they check which class serves a field type and what scripts can see after
 * registration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/qorcls.h"
#include "data/qorfields.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// Runs Check on a string field and on a wide-string field of the same shape.
template <class Check>
void ForBothStringClasses(TComponent* Root, int Size, Check C) {
  // Each class gets a fresh dataset with a record still being inserted, so Check starts on a null
  // field that can be written. The second argument only labels failures.
  for (TFieldType t : {ftString, ftWideString}) {
    auto* ds = MakeDataSet(Root, {{"B", t, Size}});
    ds->Append();
    C(ds->FieldByName("B"), t == ftString ? "string" : "wide string");
  }
}

// Set by property name, so one helper serves both field classes. A failed ASSERT here leaves only
// this helper, and the calling test goes on.
void SetDisplayValues(TField* F, const std::string& V) { ASSERT_TRUE(SetStrPropByName("DisplayValues", F, V)); }

TEST_F(DataTest, DisplayValuesShowAndTakeTheTwoTexts) {
  ForBothStringClasses(Root, 10, [](TField* f, const char* kind) {
    SetDisplayValues(f, "Да;Нет");
    EXPECT_EQ(f->DisplayText(), "") << kind;  // null
    struct Row {
      const char* Stored;
      const char* Shown;
    };
    // A stored empty text is a value and shows as false, while the null checked above shows
    // nothing.
    for (Row r : {Row{"T", "Да"}, Row{"F", "Нет"}, Row{"+", "Да"}, Row{"д", "Да"}, Row{"", "Нет"}}) {
      // The qualified call bypasses the virtual setter, so the raw text is stored without being
      // matched against the two display texts.
      static_cast<TStringField*>(f)->TStringField::SetAsString(r.Stored);
      EXPECT_EQ(f->DisplayText(), r.Shown) << kind << " " << r.Stored;
      EXPECT_EQ(f->Text(), r.Shown) << kind << " " << r.Stored;
    }
    // The virtual setter does match: the first letter of Нет is enough to store false, and д
    // stores true whatever its case.
    f->SetAsString("Н");
    EXPECT_FALSE(f->AsBoolean()) << kind;
    EXPECT_EQ(f->DisplayText(), "Нет") << kind;
    f->SetAsString("д");
    EXPECT_TRUE(f->AsBoolean()) << kind;
    EXPECT_EQ(f->DisplayText(), "Да") << kind;
    // X is neither of the two texts, so it is stored as it is. The base getter shows the raw value
    // without the Boolean display.
    f->SetText("X");
    EXPECT_EQ(static_cast<TStringField*>(f)->TStringField::GetAsString(), "X") << kind;
    // Three characters, the longer of Да and Нет, and not the field size of 10.
    EXPECT_EQ(f->DisplayWidth(), 3) << kind;
  });
}

TEST_F(DataTest, AnEmptyTextWritesTheOnlyTextThatIsMissing) {
  struct Row {
    const char* DisplayValues;
    const char* Result;  // "true", "false" or "null"
  };
  // An empty input matches whichever text is empty: with ";Нет" that is the true text, with "Да;"
  // the false one. When both have letters nothing matches, and the field becomes null.
  for (Row r : {Row{";Нет", "true"}, Row{"Да;", "false"}, Row{"Да;Нет", "null"}}) {
    ForBothStringClasses(Root, 10, [&](TField* f, const char* kind) {
      SetDisplayValues(f, r.DisplayValues);
      // Gives the field a value first, so that a null afterwards can come only from writing the
      // empty text.
      f->SetAsString("x");
      f->SetAsString("");
      // Null is asked first, because a bool has no third value for it.
      const std::string got = f->IsNull() ? "null" : f->AsBoolean() ? "true" : "false";
      EXPECT_EQ(got, r.Result) << kind << " " << r.DisplayValues;
    });
  }
}

TEST_F(DataTest, DisplayValuesWithoutASemicolonSplitAtTheFixedPosition) {
  auto* ds = MakeDataSet(Root, {{"B", ftString, 10}});
  auto* f = static_cast<TQORStringField*>(ds->FieldByName("B"));
  // A text shorter than the fixed position goes wholly into the true text.
  f->SetDisplayValues("Истина");
  EXPECT_EQ(f->TrueText(), "Истина");
  EXPECT_EQ(f->FalseText(), "");
  std::string longText;
  // 255 letters я, then 45 letters ж. Characters 1 to 255 become the true text, 256 is dropped as
  // if it were the separator, and 257 to 300 give the 44 characters of the false text. Lengths
  // count characters, although each letter takes two bytes in UTF-8.
  for (int i = 0; i < 300; ++i) longText += i < 255 ? "я" : "ж";
  f->SetDisplayValues(longText);
  EXPECT_EQ(Length(f->TrueText()), 255u);
  EXPECT_EQ(f->FalseText(), Copy(longText, 257, 999));  // what follows position 256
  EXPECT_EQ(Length(f->FalseText()), 44u);
  f->SetDisplayValues("");
  ds->Append();
  // With the display still on, Д would be taken as a Boolean; here it comes back unchanged.
  f->SetAsString("Д");
  EXPECT_EQ(f->DisplayText(), "Д");  // the Boolean display is off
}

TEST_F(DataTest, VariantsWrittenIntoStringFields) {
  ForBothStringClasses(Root, 10, [](TField* f, const char* kind) {
    f->SetAsVariant(Variant(12));
    EXPECT_EQ(f->AsString(), "12") << kind;
    // A Null clears the field: an empty text would be a value.
    f->SetAsVariant(Null());
    EXPECT_TRUE(f->IsNull()) << kind;
    SetDisplayValues(f, "Да;Нет");
    f->SetAsVariant(Variant("нет"));
    EXPECT_EQ(f->DisplayText(), "Нет") << kind;
    // With display values set, a number is taken as a Boolean, so 1 shows Да; without them 12 was
    // stored as the text "12" above.
    f->SetAsVariant(Variant(1));
    EXPECT_EQ(f->DisplayText(), "Да") << kind;
    f->SetAsVariant(Variant(false));
    EXPECT_EQ(f->DisplayText(), "Нет") << kind;
    // Null clears the field here too and is not turned into the false text.
    f->SetAsVariant(Null());
    EXPECT_TRUE(f->IsNull()) << kind;
  });
}

TEST_F(DataTest, NullTextsReadAsZero) {
  ForBothStringClasses(Root, 10, [](TField* f, const char* kind) {
    // A null text has no digits to convert, yet the numeric reads give 0 instead of raising.
    EXPECT_EQ(f->AsFloat(), 0.0) << kind;
    EXPECT_EQ(f->AsInteger(), 0) << kind;
    f->SetAsString("5");
    EXPECT_EQ(f->AsFloat(), 5.0) << kind;
    EXPECT_EQ(f->AsInteger(), 5) << kind;
  });
}

TEST_F(DataTest, NumbersReadAndWriteBooleans) {
  auto* ds = MakeDataSet(Root, {{"I", ftInteger}, {"L", ftLargeint}, {"F", ftFloat}});
  ds->Append();
  for (const char* name : {"I", "L", "F"}) {
    TField* f = ds->FieldByName(name);
    f->SetAsInteger(0);
    EXPECT_FALSE(f->AsBoolean()) << name;
    // A negative number is true as well: the test is for not being zero, not for being 1.
    f->SetAsInteger(-3);
    EXPECT_TRUE(f->AsBoolean()) << name;
    // True is written as 1, whatever non-zero value was there before.
    f->SetAsBoolean(true);
    EXPECT_EQ(f->AsInteger(), 1) << name;
    f->SetAsBoolean(false);
    EXPECT_EQ(f->AsInteger(), 0) << name;
  }
}

TEST_F(DataTest, FloatsTakeAndShowNaNAndInfinities) {
  auto* ds = MakeDataSet(Root, {{"F", ftFloat}});
  ds->Append();
  TField* f = ds->FieldByName("F");
  EXPECT_EQ(f->DisplayText(), "");
  struct Row {
    const char* Text;
    const char* Shown;
  };
  // The special words are read in either case and shown in capitals. The last row shows that an
  // ordinary number with a decimal comma still gets through.
  for (Row r : {Row{"inf", "INF"}, Row{"-INF", "-INF"}, Row{"nan", "NAN"}, Row{"1,5", "1,5"}}) {
    f->SetAsString(r.Text);
    EXPECT_EQ(f->DisplayText(), r.Shown) << r.Text;
  }
  f->SetAsString("INF");
  // isinf holds for both infinities, so the sign is checked separately.
  EXPECT_TRUE(std::isinf(f->AsFloat()) && f->AsFloat() > 0);
  f->SetAsString("-inf");
  EXPECT_TRUE(std::isinf(f->AsFloat()) && f->AsFloat() < 0);
  f->SetAsString("NaN");
  // NaN is not equal even to itself, so an equality check could not be used here.
  EXPECT_TRUE(std::isnan(f->AsFloat()));
}

TEST_F(DataTest, FloatTextsFollowTheirFormats) {
  auto* ds = MakeDataSet(Root, {{"F", ftFloat}});
  ds->Append();
  auto* f = static_cast<TQORFloatField*>(ds->FieldByName("F"));
  f->SetAsFloat(1234.5);
  EXPECT_EQ(f->DisplayText(), "1234,5");
  f->SetDisplayFormat("0.00");
  EXPECT_EQ(f->DisplayText(), "1234,50");
  EXPECT_EQ(f->Text(), "1234,50");  // no edit format: the display format
  // The edit format changes Text only; the display format stays in force for DisplayText.
  f->SetEditFormat("0.000");
  EXPECT_EQ(f->Text(), "1234,500");
  // Both formats are cleared first, so the two decimals below can come only from the currency
  // setting.
  f->SetDisplayFormat("");
  f->SetEditFormat("");
  f->SetCurrency(true);
  EXPECT_EQ(f->Text(), "1234,50");
  EXPECT_NE(f->DisplayText(), f->Text());  // the currency format adds the currency
}

TEST_F(DataTest, DateTimesShowTheirDateUnlessAFormatSaysOtherwise) {
  auto* ds = MakeDataSet(Root, {{"D", ftDateTime}});
  ds->Append();
  auto* f = static_cast<TQORDateTimeField*>(ds->FieldByName("D"));
  EXPECT_EQ(f->DisplayText(), "");
  // Dates count in days, so 14.0 / 24 adds 14 hours. The time is stored although the default text
  // leaves it out.
  f->SetAsDateTime(EncodeDate(2024, 3, 5) + 14.0 / 24);
  EXPECT_EQ(f->DisplayText(), "05.03.2024");
  EXPECT_EQ(f->Text(), "05.03.2024");
  // Minutes are nn, since mm already means the month.
  f->SetDisplayFormat("dd.mm.yyyy hh:nn");
  EXPECT_EQ(f->DisplayText(), "05.03.2024 14:00");
  const char saved = FormatSettings.DateSeparator;
  // The dots in the format stand for the current date separator, so the same format now gives
  // slashes. The setting is global, so it is put back as soon as the text has been read.
  FormatSettings.DateSeparator = '/';
  std::string shown = f->DisplayText();
  FormatSettings.DateSeparator = saved;
  EXPECT_EQ(shown, "05/03/2024 14:00");
}

// A grid stand-in that owns a data source and offers its selection.
class TSelectingOwner : public TComponent, public IrMultiSelect {
  QOR_CLASS(TSelectingOwner, TComponent)
  explicit TSelectingOwner(TComponent* AOwner) : TComponent(AOwner) {}
  // A fixed selection, easy to recognise when it turns up in the field.
  void GetSelectedText(std::string& Text) override { Text = "1,2,3"; }
  void ClearSelection() override {}
  QOR_IINTERFACE_FORWARD(TComponent)
};

TEST_F(DataTest, TheSelectionFieldShowsTheMasterGridsSelection) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    DefineClass<TSelectingOwner>().Implements<IrMultiSelect>();
  }
  auto* master = MakeDataSet(Root, {{"ID", ftInteger}});
  auto* ds = New<TMemDataSet>(Root);
  auto* ids = New<TQORStringField>(Root);
  ids->SetFieldName("SP_IDS");
  ids->SetSize(50);
  ids->SetFieldKind(fkCalculated);
  ids->SetDataSet(ds);
  // Same kind and size as the first field, so only its name can explain why it stays empty below.
  auto* other = New<TQORStringField>(Root);
  other->SetFieldName("SP_OTHER");
  other->SetSize(50);
  other->SetFieldKind(fkCalculated);
  other->SetDataSet(ds);
  auto* key = New<TQORIntegerField>(Root);
  key->SetFieldName("ID");
  key->SetDataSet(ds);
  // Called after the fields are attached, because they define the columns of this dataset.
  ds->CreateDataSet();
  ds->Append();
  key->SetAsInteger(1);
  ds->Post();
  EXPECT_EQ(ids->AsString(), "");  // no master data source
  auto* grid = New<TSelectingOwner>(Root);
  // The grid has to own the data source: the field looks for the selection at the owner of its
  // dataset's master source.
  auto* src = New<TDataSource>(grid);
  src->SetDataSet(master);
  ds->SetDataSource(src);
  EXPECT_EQ(ids->AsString(), "1,2,3");
  EXPECT_EQ(other->AsString(), "");
  // An owner without a selection gives none.
  auto* plainSrc = New<TDataSource>(Root);
  plainSrc->SetDataSet(master);
  ds->SetDataSource(plainSrc);
  EXPECT_EQ(ids->AsString(), "");
}

TEST_F(DataTest, ALookupTextWritesTheKeyOrRaisesKeepingTheValue) {
  auto* cities = MakeDataSet(Root, {{"CODE", ftInteger}, {"NAME", ftString, 20}});
  cities->AppendRecord({Variant(1), Variant("Москва")});
  cities->AppendRecord({Variant(2), Variant("Казань")});
  auto* ds = New<TMemDataSet>(Root);
  auto* code = New<TQORIntegerField>(Root);
  code->SetFieldName("CITY");
  code->SetDataSet(ds);
  // A lookup field: the record's CITY is matched with CODE in the cities, and NAME of the city
  // found is the text.
  auto* name = New<TQORStringField>(Root);
  name->SetFieldName("CITYNAME");
  name->SetSize(20);
  name->SetFieldKind(fkLookup);
  name->SetKeyFields("CITY");
  name->SetLookupDataSet(cities);
  name->SetLookupKeyFields("CODE");
  name->SetLookupResultField("NAME");
  name->SetDataSet(ds);
  ds->CreateDataSet();
  ds->Append();
  // Writing the text runs the lookup backwards: Казань is found under NAME, and its CODE 2 goes
  // into CITY.
  name->SetText("Казань");
  EXPECT_EQ(code->AsInteger(), 2);
  try {
    name->SetText("Тверь");
    // Reached only if no exception came; FAIL then ends the test.
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.Message()).find("'Тверь' not found"), std::string::npos) << e.Message();
  }
  // The failed search left the key alone, so CITY still holds Казань and not null.
  EXPECT_EQ(code->AsInteger(), 2);
}

TEST(FieldClasses, EachTypeHasItsClass) {
  struct Row {
    // Types are plain numbers here, so the table also pins the values behind the enumerators. A
    // null class means that no field class serves the type.
    int Type;
    TClass Class;
  };
  const Row rows[] = {
      {0, nullptr},
      {1, TQORStringField::StaticClass()},
      {23, TQORStringField::StaticClass()},
      {3, TQORIntegerField::StaticClass()},
      {11, TQORDateTimeField::StaticClass()},
      {15, TQORBlobField::StaticClass()},
      {16, TQORMemoField::StaticClass()},
      {18, TQORBlobField::StaticClass()},
      {21, TQORBlobField::StaticClass()},
      {22, nullptr},
      {24, TQORWideStringField::StaticClass()},
      {25, TQORLargeIntField::StaticClass()},
      {26, nullptr},
      {39, nullptr},
  };
  for (const Row& r : rows) EXPECT_EQ(FieldClassForType(TFieldType(r.Type)), r.Class) << r.Type;
}

TEST(FieldClasses, RegistrationMakesTheClassesAndTypeConstantsKnownToScripts) {
  // Has to run before the lookups below. The test has no fixture, so RootEnv must exist already.
  RegisterFieldClasses();
  EXPECT_TRUE(FindRootClass("TQORStringField"));
  EXPECT_TRUE(FindRootClass("TQORLargeIntField"));
  Variant v;
  // The sum comes out right only if the script knows both constants with their values: 24 + 22 =
  // 46.
  RootEnv->ClsRoot->Evaluate("ftWideString + ftCursor", v);
  EXPECT_EQ(v.AsInteger(), 24 + 22);
}

}  // namespace
}  // namespace qor::test
