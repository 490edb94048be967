/*
 * Checks how a list descriptor turns its text settings into tables, statements, searches and
 * parameter values. Most tests feed SetListSQL one select text, three change statements and an
 * option string, then read back what was split, rewritten or left over. The text helpers beneath
 * it are also run directly over tables of cases. Field descriptors come from a list's Props and
 * are tested alone or through TParam::Assign. The connection kind and the default descriptor list
 * are process-wide, so each test has to leave them as it found them.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "data/qordblistdesc.h"
#include "data/qorzeos.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "script/qorroutines.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// Oracle for the test's duration.
struct TOracleScope {
  // Copied before the constructor body changes Kind, so the destructor restores the whole record
  // even when an ASSERT leaves the test early.
  TDBConnInfo Saved = DBConnInfo;
  TOracleScope() { DBConnInfo.Kind = dbkORA; }
  ~TOracleScope() { DBConnInfo = Saved; }
};

struct TLists {
  // Owns the descriptors that Add returns: they are borrowed pointers, valid only while the TLists
  // object is in scope.
  TAutoFree<TDBDescList> List{New<TDBDescList>()};
  TDBListDesc* Add(const std::string& Name) { return List->FindOrAdd(Name); }
};

TEST(DBListDesc, TableTextSplitsIntoTableAndParameters) {
  TLists l;
  TDBListDesc* d = l.Add("L1");
  EXPECT_EQ(d->AliasID(), "QOR");
  d->SetListSQL("FP_LIST :ID, :NAME ", "", "", "", "");
  EXPECT_EQ(d->TableName(), "FP_LIST");
  EXPECT_EQ(d->Params(), ":ID, :NAME");
  d->SetListSQL("\tCLIENTS\n", "", "", "", "");
  EXPECT_EQ(d->TableName(), "CLIENTS");
  EXPECT_EQ(d->Params(), "");
  ASSERT_NE(d->GetTableDesc(), nullptr);
  EXPECT_EQ(d->GetTableDesc()->AliasDesc(), d->GetAliasDesc());
}

TEST(DBListDesc, OptionsGiveOrderDefaultSearchAndLeaveTheRest) {
  TLists l;
  TDBListDesc* d = l.Add("L1");
  // The ORD and ~...~ parts are cut out but the blanks around them stay, hence the two spaces
  // before REST. Inside ~...~ the text before the semicolon is the condition and the text after it
  // the caption.
  d->SetListSQL("T", "", "", "", "ORD=(NAME, (DATE)) ~X>=@1Y@;Год~ REST");
  EXPECT_EQ(d->OrderBy(), "NAME, (DATE)");
  EXPECT_EQ(d->OrderParamType(), ptInput);
  EXPECT_EQ(d->Options(), "  REST");
  EXPECT_EQ(d->DefaultSearchFilter(), "Год");
  ASSERT_EQ(d->SearchObjects()->Count(), 1);
  EXPECT_EQ(d->SearchObjects()->HasPredefined(), 1);
  TQORSearchObject* s = d->SearchObjects()->GetCurrent();
  ASSERT_NE(s, nullptr);
  int y, m, dd;
  DecodeDate(Now(), y, m, dd);
  EXPECT_EQ(s->Filter(), "X>='" + std::to_string(y) + "-01-01'");
  EXPECT_EQ(s->Caption(), "Год");
  EXPECT_TRUE(s->Current());
  EXPECT_TRUE(s->Predefined());
  // Read again (a second alias's settings): still one default search, and it stays current.
  s->SetCurrent(false);
  d->SetListSQL("T", "", "", "", "ORD=(NAME, (DATE)) ~X>=@1Y@;Год~ REST");
  ASSERT_EQ(d->SearchObjects()->Count(), 1);
  EXPECT_EQ(d->SearchObjects()->GetCurrent(), s);

  TDBListDesc* star = l.Add("L2");
  // A leading asterisk inside ORD is stripped from the order and makes its parameter input/output.
  star->SetListSQL("T", "", "", "", "ORD=(*NAME)");
  EXPECT_EQ(star->OrderBy(), "NAME");
  EXPECT_EQ(star->OrderParamType(), ptInputOutput);
  EXPECT_EQ(star->Options(), "");

  TDBListDesc* ast = l.Add("L3");
  // Options starting with an asterisk are dropped whole, so ~A~ creates no search here.
  ast->SetListSQL("T", "", "", "", "*ANY ~A~");
  EXPECT_TRUE(ast->AsteriskOptions());
  EXPECT_EQ(ast->Options(), "");
  EXPECT_EQ(ast->SearchObjects()->Count(), 0);
  EXPECT_EQ(ast->SearchObjects()->GetCurrent(), nullptr);
}

TEST(DBListDesc, ExtractOptionCountsParenthesesAndStopsAtTheEnd) {
  // Nested parentheses are counted, so the value ends at the matching one. An unclosed option runs
  // to the end of the text. The tag is case-sensitive, and a miss leaves the text untouched.
  struct Case { std::string Text, Value, Rest; bool Found; } cases[] = {
      {"A ORD=(X (Y) Z) B", "X (Y) Z", "A  B", true},
      {"ORD=(X (Y", "X (Y", "", true},
      {"ord=(X)", "", "ord=(X)", false},
  };
  for (const auto& c : cases) {
    std::string text = c.Text, value;
    EXPECT_EQ(ExtractOption("ORD=(", text, value), c.Found) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
    EXPECT_EQ(text, c.Rest) << c.Text;
  }
}

TEST(DBListDesc, ExecToCallRewritesCallsAndQualifiesNames) {
  // Each call consumes one comma-separated entry of Names, even for a statement that is not EXEC.
  // A bare entry is put before the procedure name as its package, an entry with a dot replaces the
  // name (a leading dot means no package), and an empty entry changes nothing. Text after a
  // semicolon is dropped.
  struct Case { std::string SQL, Names, Call, RestNames; } cases[] = {
      {"EXEC P_X :A, :B", "", "CALL P_X (:A, :B)", ""},
      {"EXEC P_X :A, :B; SELECT 1", "PKG,NEXT", "CALL PKG.P_X (:A, :B)", "NEXT"},
      {"EXEC   P_X :A", ".P_Y", "CALL P_Y (:A)", ""},
      {"EXEC P_X :A", "PK2.P_Z", "CALL PK2.P_Z (:A)", ""},
      {"EXEC P_X :A", ",PKG", "CALL P_X (:A)", "PKG"},
      {"UPDATE T SET A=1", "PKG,NEXT", "UPDATE T SET A=1", "NEXT"},
      {"UPDATE T SET A=1", "PKG", "UPDATE T SET A=1", ""},
  };
  for (const auto& c : cases) {
    std::string sql = c.SQL, names = c.Names;
    ExecToCall(sql, names);
    EXPECT_EQ(sql, c.Call) << c.SQL << " / " << c.Names;
    EXPECT_EQ(names, c.RestNames) << c.SQL << " / " << c.Names;
  }
}

TEST(DBListDesc, OraprocRewritesOnlyOnOracle) {
  TLists l;
  TDBListDesc* d = l.Add("L1");
  d->SetListSQL("P_SEL", "EXEC P_I :1", "EXEC P_U :1", "EXEC P_D :1", "ORAPROC=(PKG) X");
  EXPECT_EQ(d->Options(), "ORAPROC=(PKG) X");
  EXPECT_EQ(d->InsertSQL(), "EXEC P_I :1");
  EXPECT_EQ(d->TableName(), "P_SEL");

  // Declared only here so that the checks above run under the ordinary connection kind; it stays
  // in force to the end of the test.
  TOracleScope ora;
  // A single bare package name serves all four texts.
  d->SetListSQL("P_SEL", "EXEC P_I :1", "EXEC P_U :1", "EXEC P_D :1", "ORAPROC=(PKG) X");
  EXPECT_EQ(d->Options(), " X");
  EXPECT_EQ(d->TableName(), "PKG.P_SEL");
  EXPECT_EQ(d->InsertSQL(), "CALL PKG.P_I (:1)");
  EXPECT_EQ(d->ModifySQL(), "CALL PKG.P_U (:1)");
  EXPECT_EQ(d->DeleteSQL(), "CALL PKG.P_D (:1)");

  TDBListDesc* u = l.Add("L2");
  // Here the dotted name replaces only the table, the part after the slash becomes the temporary
  // tables, and the change statements keep their EXEC form.
  u->SetListSQL("XP", "EXEC A :1", "EXEC B :1", "EXEC C :1", "ORAPROC=(UACCESS.XP_USER/LOGIN)");
  EXPECT_EQ(u->TableName(), "UACCESS.XP_USER");
  EXPECT_EQ(u->TempTableNames(), "LOGIN");
  EXPECT_EQ(u->InsertSQL(), "EXEC A :1");
  EXPECT_EQ(u->DeleteSQL(), "EXEC C :1");

  TDBListDesc* n = l.Add("L3");
  // Four entries go in order to select, insert, modify and delete. In the last, FP_ITEM_D under P3
  // becomes P3.ITEM.FP_D: the middle part moves in front.
  n->SetListSQL("XP", "EXEC A :1", "EXEC B :1", "EXEC FP_ITEM_D :1", "ORAPROC=(.XP_S,P1,P2.B2,P3)");
  EXPECT_EQ(n->TableName(), "XP_S");
  EXPECT_EQ(n->InsertSQL(), "CALL P1.A (:1)");
  EXPECT_EQ(n->ModifySQL(), "CALL P2.B2 (:1)");
  EXPECT_EQ(n->DeleteSQL(), "CALL P3.ITEM.FP_D (:1)");
}

TEST(DBListDesc, DateMacrosOfTheDefaultSearch) {
  double may20 = EncodeDate(2016, 5, 20) + 0.5;
  // With M, the earlier of the month's start and N days back is expected: 30 days before 20 May is
  // 20 April, while 5 days back is 15 May, so 1 May wins. A plain number just counts days back,
  // and a missing closing @ is accepted.
  struct Case { std::string Text, Result; } cases[] = {
      {"DOCDATE>=@30M@", "DOCDATE>='2016-04-20'"},
      {"DOCDATE>=@5M@", "DOCDATE>='2016-05-01'"},
      {"D>=@M@", "D>='2016-05-01'"},
      {"D>=@7@", "D>='2016-05-13'"},
      {"D>=@0Q@ AND E<@1Y@", "D>='2016-04-01' AND E<'2016-01-01'"},
      {"D>=@2", "D>='2016-05-18'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceSearchDateMacros(c.Text, may20), c.Result) << c.Text;
}

TEST(DBListDesc, PrepareProcSqlNamesTaggedMarksOnce) {
  TLists l;
  TDBListDesc* d = l.Add("L1");
  // Marks are matched by whole number against field tags: with tag 2, :2 becomes :NAME and :-2
  // becomes :OLD_NAME, while :22 and the unmatched :1 stay.
  d->SetListSQL("T", "EXEC P_I :2", "EXEC P_U :1, :2, :-2), :22", "", "");
  TDBPropDesc* f = d->Props()->FindOrAdd("NAME");
  f->ItemComponent()->SetTag(2);
  d->PrepareProcSQL();
  EXPECT_TRUE(d->SQLPrepared());
  EXPECT_EQ(d->InsertSQL(), "EXEC P_I :NAME");
  EXPECT_EQ(d->ModifySQL(), "EXEC P_U :1, :NAME, :OLD_NAME), :22");
  EXPECT_EQ(d->DeleteSQL(), "");
  // If the second call prepared again, :1 would now turn into :NAME; the unchanged text proves
  // that it does nothing.
  f->ItemComponent()->SetTag(1);
  d->PrepareProcSQL();
  EXPECT_EQ(d->ModifySQL(), "EXEC P_U :1, :NAME, :OLD_NAME), :22");
}

TEST(DBListDesc, PrimaryFieldsTempTablesAndAliases) {
  TLists l;
  TDBListDesc* d = l.Add("L1");
  d->SetTableName("T");
  d->SetPrimaryFields("ID;KIND");
  // An empty value is ignored and does not clear the key.
  d->SetPrimaryFields("");
  EXPECT_EQ(d->PrimaryFields(), "ID;KIND");
  ASSERT_NE(d->PrimaryIndex(), nullptr);
  // The lookup ignores case and matches the leading field of the key, so KIND, the second one,
  // finds nothing.
  EXPECT_EQ(d->FindPrimaryIndex("id"), d->PrimaryIndex());
  EXPECT_EQ(d->FindPrimaryIndex("KIND"), nullptr);
  ASSERT_NE(d->Indexes(), nullptr);
  EXPECT_EQ(d->Indexes()->Count(), 1);
  EXPECT_EQ(d->Indexes()->Strings(0), "ID;KIND");

  d->SetTempTableNames("A/B/C");
  EXPECT_EQ(d->GetTempTableName(0), "A");
  EXPECT_EQ(d->GetTempTableName(2), "C");
  EXPECT_EQ(d->GetTempTableName(3), "");

  // Changing the alias keeps the table name but moves the table descriptor to the new alias; an
  // empty alias is ignored.
  d->SetAliasID(SetupAliasName);
  EXPECT_EQ(d->AliasID(), SetupAliasName);
  EXPECT_EQ(d->TableName(), "T");
  EXPECT_EQ(d->GetTableDesc()->AliasDesc(), d->GetAliasDesc());
  d->SetAliasID("");
  EXPECT_EQ(d->AliasID(), SetupAliasName);
}

TEST(DBListDesc, TheFirstListMadeIsTheDefaultUntilItGoes) {
  // Holds only if no earlier test left a list alive.
  EXPECT_EQ(DefaultDBDescList(), nullptr);
  auto* a = New<TDBDescList>();
  auto* b = New<TDBDescList>();
  EXPECT_EQ(DefaultDBDescList(), a);
  // The surviving b is not promoted; the vacancy waits for the next list made.
  Free(a);
  EXPECT_EQ(DefaultDBDescList(), nullptr);
  auto* c = New<TDBDescList>();
  EXPECT_EQ(DefaultDBDescList(), c);
  Free(c);
  Free(b);
}

TEST(DBPropDesc, TypeSpecificationsAndParameterNames) {
  TLists l;
  TDBPropDesc* f = l.Add("L1")->Props()->FindOrAdd("F");
  EXPECT_EQ(f->GetListDesc(), l.List->Items(0));
  // After "=" comes a type letter and an optional size, and the parameter name stays empty. An
  // unknown letter gives ftUnknown without an error, but a size that is not a number throws.
  struct Case { std::string Value; TFieldType Type; std::int32_t Size; } cases[] = {
      {"=A20", ftString, 20}, {"=I", ftInteger, 0}, {"=L1", ftBoolean, 1}, {"=N", ftFloat, 0},
      {"=D", ftDate, 0},      {"=T", ftTime, 0},    {"=@", ftDateTime, 0},
  };
  for (const auto& c : cases) {
    f->SetParamName(c.Value);
    EXPECT_EQ(f->FieldType(), c.Type) << c.Value;
    EXPECT_EQ(f->DataSize(), c.Size) << c.Value;
    EXPECT_EQ(f->ParamName(), "") << c.Value;
  }
  f->SetParamName("=X9");
  EXPECT_EQ(f->FieldType(), ftUnknown);
  f->SetParamName("COUNTER");
  EXPECT_EQ(f->ParamName(), "COUNTER");
  try {
    f->SetParamName("=Axy");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'xy' is not a valid integer value");
  }
}

TEST(DBPropDesc, DefaultsAndMacrosFillParameters) {
  TNoSharedCounter noCounter;
  TLists l;
  TDBPropDesc* f = l.Add("L1")->Props()->FindOrAdd("F");
  TAutoFree<TParams> params(New<TParams>(nullptr));
  TParam* p = params->CreateParam(ftString, "P", ptInput);

  f->SetDefaultValue("abc");
  p->Assign(f);
  EXPECT_EQ(p->AsString(), "abc");

  // The macro wins over the default "abc" still set, and the null it gives counts as a bound
  // value.
  f->SetParamName("CLEAR");
  p->Assign(f);
  EXPECT_TRUE(p->IsNull());
  EXPECT_TRUE(p->Bound());

  f->SetDefaultValue("");
  f->SetParamName("space");
  // Preset to "x" so that the empty, non-null result must come from the macro.
  p->SetAsString("x");
  p->Assign(f);
  EXPECT_FALSE(p->IsNull());
  EXPECT_EQ(p->AsString(), "");

  f->SetParamName("now41");
  p->Assign(f);
  EXPECT_FALSE(p->AsString().empty());

  TParam* d = params->CreateParam(ftDate, "D", ptInput);
  f->SetParamName("DATE");
  d->Assign(f);
  EXPECT_EQ(d->AsDateTime(), QORDefaultDate());
  TParam* d2 = params->CreateParam(ftDate, "D2", ptInput);
  f->SetParamName("TIME");
  d2->Assign(f);
  EXPECT_TRUE(d2->IsNull());

  f->SetParamName("COUNTER");  // no counter: nothing
  p->SetAsString("kept");
  p->Assign(f);
  EXPECT_EQ(p->AsString(), "kept");
  // Whatever follows COUNTER is parsed as a number, so this throws even where plain COUNTER does
  // nothing.
  f->SetParamName("COUNTERX");
  try {
    p->Assign(f);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'X' is not a valid integer value");
  }
}

TEST(DBListDesc, AssignsItsNameOrKeyToParameters) {
  TLists l;
  TDBListDesc* d = l.Add("CLIENTS");
  d->SetListKey(77);
  TAutoFree<TParams> params(New<TParams>(nullptr));
  TParam* s = params->CreateParam(ftString, "S", ptInput);
  TParam* i = params->CreateParam(ftInteger, "I", ptInput);
  // The parameter's type picks the value: a string takes the list's name, an integer its key, and
  // a float is refused with an exception.
  s->Assign(d);
  i->Assign(d);
  EXPECT_EQ(s->AsString(), "CLIENTS");
  EXPECT_EQ(i->AsInteger(), 77);
  TParam* f = params->CreateParam(ftFloat, "F", ptInput);
  try {
    f->Assign(d);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDBListDesc to a TParam");
  }
}

}  // namespace
}  // namespace qor::test
