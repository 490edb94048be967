// Query and table keys, and the record walk of a part over its main and nested sources.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "core/qorcls.h"
#include "dalvo_fixtures.h"
#include "dalvo_queries.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/rtl/exceptions.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_records.h"

namespace qor {
namespace {

using test::ReportRows;
using test::ScriptedStatements;
using test::ScriptReportRows;
using test::TQueryAnswer;
using test::TRunFixture;
using test::TScriptedQueriesScope;
using test::TTempDir;

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TCol* AddColumn(TReportPart* part, int source, const char* field) {
  TCol* c = part->Cols->Add();
  c->SourceIndex = source;
  c->Alias = static_cast<char>('A' + source);
  c->FieldName = field;
  return c;
}

// The rows a part reads: each row's columns joined by "|".
std::vector<std::string> WalkRows(TRF* rf) {
  TReportPart* part = rf->CurPart;
  ResolveSourceLinks(rf);
  for (int i = 0; i < part->Datas->Count(); ++i) part->Datas->GetItem(i)->First();
  PositionNestedSources(rf);
  std::vector<std::string> rows;
  for (int guard = 0; guard < 100; ++guard) {
    ReadNextRecord(rf);
    std::string row;
    for (int i = 0; i < part->Cols->Count(); ++i)
      row += (i ? "|" : "") + FromDStr(VarToText(*part->Cols->GetItem(i)->ValueRef));
    rows.push_back(row);
    if (part->EndOfData) break;
  }
  return rows;
}

TEST(RecordWalk, NestedSourcesFollowTheirMainRecord) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"ID I,M\" Vals \"1,M1\" Vals \"2,M2\" Vals \"3,M3\""
        " -Link ID A.MID"
        " -RepQ \"\" Fields \"MID I,N\" Vals \"1,N1a\" Vals \"1,N1b\" Vals \"3,N3a\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TReportPart* part = f.RF->CurPart;
  ASSERT_EQ(part->Datas->Count(), 2);
  AddColumn(part, 0, "M");
  AddColumn(part, 1, "N");
  TCol* c = AddColumn(part, 0, "K");
  c->CalcProps.Source = tsCalcConst;
  c->CalcProps.ConstValue = Variant("k");
  EXPECT_EQ(WalkRows(f.RF),
            (std::vector<std::string>{"M1||k", "|N1a|k", "|N1b|k", "M2||k", "M3||k", "|N3a|k"}));
  // The previous row's values stay for the tails.
  EXPECT_EQ(FromDStr(VarToText(part->Cols->GetItem(1)->PrevValue)), "");
  EXPECT_EQ(FromDStr(VarToText(part->Cols->GetItem(0)->PrevValue)), "M3");
}

// The nested table of the walks: "...mid=N" gives the records of main record N.
TQueryAnswer NestedRows(const std::string& sql) {
  TQueryAnswer a{{{"MID", ftInteger}, {"N", ftString}}, {}};
  const std::string mid = sql.substr(sql.find('=') + 1);
  if (mid == "1") a.Rows = {{Variant(1), Variant(std::string("N1a"))}, {Variant(1), Variant(std::string("N1b"))}};
  if (mid == "3") a.Rows = {{Variant(3), Variant(std::string("N3a"))}};
  return a;
}

TEST(RecordWalk, ASourceBoundPerRecordIsOpenedAgainForEveryMainRecord) {
  const TScriptedQueriesScope scope(NestedRows);
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"ID I,M\" Vals \"1,M1\" Vals \"2,M2\" Vals \"3,M3\""
        " -Link ID MID"
        " -RepQ \"select * from n where mid=[*A.ID]\" RefreshBy EachRec");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TReportPart* part = f.RF->CurPart;
  ASSERT_EQ(part->Datas->GetItem(1)->Kind, rdtQuery);
  EXPECT_EQ(part->Datas->GetItem(1)->RefreshLevel, -1);
  part->ReopenPerRecord = true;
  AddColumn(part, 0, "M");
  AddColumn(part, 1, "N");
  ResolveSourceLinks(f.RF);
  part->Datas->GetItem(0)->First();
  ReadTablesAtPassStart(f.RF);
  PositionNestedSources(f.RF);
  std::vector<std::string> rows;
  for (int guard = 0; guard < 20 && !part->EndOfData; ++guard) {
    ReadNextRecord(f.RF);
    rows.push_back(FromDStr(VarToText(*part->Cols->GetItem(0)->ValueRef)) + "|" +
                   FromDStr(VarToText(*part->Cols->GetItem(1)->ValueRef)));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"M1|", "|N1a", "|N1b", "M2|", "M3|", "|N3a"}));
  // Expanded once by REPQ, then once for every main record, at its row (with its calculated
  // columns), none past the end.
  EXPECT_EQ(ScriptedStatements(), (std::vector<std::string>{"select * from n where mid=1", "select * from n where mid=1",
                                              "select * from n where mid=2", "select * from n where mid=3"}));
  // A second definition of the same table without REFRESHBY is never re-opened.
  {
    const TScriptedQueriesScope again(NestedRows);
    TRunFixture g;
    g.Run("-RepQ \"select 1 where mid=1\" RefreshBy EachRec -Open T \"select 2 where mid=3\" RefreshBy 0"
          " -Open T \"select 3 where mid=3\"");
    EXPECT_EQ(g.RF->OpenDatas->FindByName("T")->RefreshSQL, nullptr);
    EXPECT_EQ(g.RF->OpenDatas->FindByName("T")->RefreshLevel, -2);
    EXPECT_NE(g.RF->CurPart->Datas->GetItem(0)->RefreshSQL, nullptr);
  }
}

// Extra tables (OPEN) given REFRESHBY are opened again while the report is built: per record
// with EACHREC, at the start of every group of their level with a level number, also of a group
// that an outer level's break starts (a text report needs no preview: one pass).
TEST(RecordWalk, ExtraTablesAreOpenedAgainPerRecordAndPerGroup) {
  const TScriptedQueriesScope scope(NestedRows);
  TTempDir dir;
  const auto statementsOf = [](const std::string& table) {
    std::vector<std::string> out;
    for (const std::string& s : ScriptedStatements())
      if (s.rfind("select " + table + " ", 0) == 0) out.push_back(s.substr(s.find('=') + 1));
    return out;
  };
  // Expanded by OPEN; then once at the pass's start, and per record or per later group.
  const struct {
    const char* keys;
    std::vector<std::string> want;
  } cases[] = {{"RefreshBy EachRec -GroupBy A.G", {"1", "1", "1", "2", "3"}},
               {"RefreshBy 1 -GroupBy A.G", {"1", "1", "3"}},
               // groups of G: (x, a), (y, a) started by R, (y, b)
               {"RefreshBy 2 -GroupBy A.R -GroupBy A.G", {"1", "1", "2", "3"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScriptedStatements().clear();
    TRunFixture f;
    f.Run("-RepFormat Text -File " + (dir / "out.txt") +
          " -RepQ \"\" Fields \"ID I,R,G\" Vals \"1,x,a\" Vals \"2,y,a\" Vals \"3,y,b\""
          " -Open T \"select t where mid=[*A.ID]\" " + c.keys + " -Width A.ID 3 -RepBuild");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(statementsOf("t"), c.want);
  }
}

// Clients' payments in a table opened again per client ("pay id=N"), and the number of clients
// of a kind in a table opened again per group of kinds ("perkind kind=K").
TQueryAnswer ClientPayments(const std::string& sql) {
  const std::string arg = sql.substr(sql.find('=') + 1);
  if (sql.rfind("pay kind=", 0) == 0) {  // the payments of a kind
    TQueryAnswer a{{{"KIND", ftString}, {"PAYID", ftInteger}}, {}};
    for (int pay : arg == "buy" ? std::vector<int>{1, 2} : arg == "sell" ? std::vector<int>{3} : std::vector<int>{})
      a.Rows.push_back({Variant(arg), Variant(pay)});
    return a;
  }
  if (sql.rfind("pay ", 0) != 0) return {{{"CLIENTS", ftInteger}}, {{Variant(arg == "buy" ? 2 : arg == "sell" ? 3 : 0)}}};
  TQueryAnswer a{{{"CLIENTID", ftInteger}, {"PAYID", ftInteger}}, {}};
  const std::map<std::string, std::vector<int>> payments = {{"1", {11, 12}}, {"3", {31}}, {"4", {41, 42, 43}}};
  if (const auto it = payments.find(arg); it != payments.end())
    for (int pay : it->second) a.Rows.push_back({Variant(std::stoi(arg)), Variant(pay)});
  return a;
}

// The rows of a report over the clients' payments, run in one format (Text or HTML).
std::vector<std::string> PaymentReportRows(const std::string& format, const std::string& script) {
  const TScriptedQueriesScope scope(ClientPayments);
  return ScriptReportRows(format, script);
}

// A part grouped by a field of its main source, over a nested table opened again per main record
// with 2, 0, 1, 3 and 0 records. A nested record's row carries no value of the main source, yet it
// belongs to the group of the main record it follows: one group per kind, headed once, its rows
// counted with the nested ones, and the table bound to the level opened with the group's kind.
// The preview (HTML) groups the rows as the build does, and the totals it saves for the heads are
// those the tails add up.
TEST(RecordWalk, NestedRowsStayInTheGroupOfTheMainRecordTheyFollow) {
  const std::string script =
      " -RepQ \"\" Fields \"ID I,KIND,NAME\" Vals \"1,buy,Ivan\" Vals \"2,buy,Petr\" Vals \"3,sell,Olga\""
      " Vals \"4,sell,Anna\" Vals \"5,sell,Oleg\" -Link ID CLIENTID -RepQ \"pay id=[*A.ID]\" RefreshBy EachRec"
      " -Open PERKIND \"perkind kind=[*A.KIND]\" RefreshBy 1 -Hide \"B.CLIENTID\" -NoTotal \"A.ID,B.PAYID\""
      " -Width A.ID 1 -Width A.KIND 4 -Width A.NAME 5 -Width B.PAYID 3 -CalcField S integer \"1\" -Total @.S Sum"
      " -GroupBy A.KIND Head Showing Off ShowTotal Texts \"Вид: [*A.KIND]\" \"\""
      " Tail Texts \"\" \"Клиентов: [*PERKIND.CLIENTS]\" -RepBuild";
  // Each group: its head text, its head total (saved by the preview), its rows, its tail total and
  // its tail text.
  const struct {
    const char* kind;
    std::vector<const char*> rows;
    int clients;
  } groups[] = {{"buy", {"1 buy Ivan 1", "11 1", "12 1", "2 buy Petr 1"}, 2},
                {"sell", {"3 sell Olga 1", "31 1", "4 sell Anna 1", "41 1", "42 1", "43 1", "5 sell Oleg 1"}, 3}};
  std::vector<std::string> want;
  for (const auto& g : groups) {
    const std::string total = "Итого: " + std::to_string(g.rows.size());
    want.push_back(std::string("Вид: ") + g.kind);
    want.push_back(total);
    want.insert(want.end(), g.rows.begin(), g.rows.end());
    want.push_back(total);
    want.push_back("Клиентов: " + std::to_string(g.clients));
  }
  for (const char* format : {"Text", "HTML"}) EXPECT_EQ(PaymentReportRows(format, script), want) << format;
}

// A nested table bound to the grouping level is opened again per group with the group's kind: each
// of its records is written once, after the group's first main record, none is lost to a row of
// Nulls, and each group's statement runs once a pass. The same with the level keyed on a
// calculated column, whose change is known only once the record's columns are calculated: the
// last group, of one record, keeps its records too.
TEST(RecordWalk, ANestedTableBoundToTheLevelLosesNoRecord) {
  for (const char* key : {"A.KIND", "@.K"})
    for (const char* format : {"Text", "HTML"}) {
      SCOPED_TRACE(std::string(key) + " " + format);
      const std::vector<std::string> rows = PaymentReportRows(
          format,
          " -RepQ \"\" Fields \"KIND,NAME\" Vals \"buy,Ivan\" Vals \"buy,Petr\" Vals \"sell,Olga\" Vals \"sell,Anna\""
          " Vals \"buy,Oleg\" -Link KIND KIND -RepQ \"pay kind=[*A.KIND]\" RefreshBy 1 -CalcField K string"
          " \"ColVal('KIND')\" -Hide \"B.KIND,@.K\" -Width A.KIND 4 -Width A.NAME 5 -Width B.PAYID 3 -GroupBy " +
              std::string(key) + " -RepBuild");
      // Every group's nested records follow the main record they belong to, the later groups' too.
      EXPECT_EQ(rows, (std::vector<std::string>{"buy Ivan", "1", "2", "buy Petr", "sell Olga", "3", "sell Anna",
                                                "buy Oleg", "1", "2"}));
      // Once per group: the first group's statement is run when the pass starts, not again when its
      // first record is read.
      std::vector<std::string> want = {"pay kind=buy"};
      for (int pass = std::string(format) == "HTML" ? 2 : 1; pass > 0; --pass)
        want.insert(want.end(), {"pay kind=buy", "pay kind=sell", "pay kind=buy"});
      EXPECT_EQ(ScriptedStatements(), want);
    }
}

// The payments of a kind of a region ("pay r=R kind=K"), for a table bound to the inner level.
TQueryAnswer RegionPayments(const std::string& sql) {
  TQueryAnswer a{{{"R", ftString}, {"KIND", ftString}, {"PAYID", ftInteger}}, {}};
  const std::size_t r = sql.find("r="), k = sql.find(" kind=");
  if (r == std::string::npos || k == std::string::npos) return a;
  const std::string region = sql.substr(r + 2, k - r - 2), kind = sql.substr(k + 6);
  const std::map<std::string, std::vector<int>> payments = {{"x buy", {1, 2}}, {"x sell", {3}}, {"y sell", {4}}};
  if (const auto it = payments.find(region + " " + kind); it != payments.end())
    for (int pay : it->second) a.Rows.push_back({Variant(region), Variant(kind), Variant(pay)});
  return a;
}

// A group whose last row is a nested record's closes with its own main values: the legend and the
// text after the tail read the kind of the group, at a group change and at the end of the data.
TEST(RecordWalk, TailsAndLegendsAfterANestedRowShowTheGroupsMainValues) {
  const std::string script =
      " -RepQ \"\" Fields \"ID I,KIND,NAME\" Vals \"2,buy,Petr\" Vals \"1,buy,Ivan\" Vals \"3,sell,Olga\""
      " Vals \"5,sell,Oleg\" Vals \"4,sell,Anna\" -Link ID CLIENTID -RepQ \"pay id=[*A.ID]\" RefreshBy EachRec"
      " -Hide \"B.CLIENTID\" -NoTotal \"A.ID,B.PAYID\" -Width A.ID 1 -Width A.KIND 4 -Width A.NAME 5"
      " -Width B.PAYID 3 -CalcField S integer \"1\" -Total @.S Sum"
      " -GroupBy A.KIND Head Showing Off Tail Legend \"Итого [*A.KIND]:\" Texts \"\" \"Конец вида [*A.KIND]\""
      " -RepBuild";
  const std::vector<std::string> want = {
      "KIND: buy", "2 buy Petr 1", "1 buy Ivan 1", "11 1", "12 1", "Итого buy: 4", "Конец вида buy",
      "KIND: sell", "3 sell Olga 1", "31 1", "5 sell Oleg 1", "4 sell Anna 1", "41 1", "42 1", "43 1",
      "Итого sell: 7", "Конец вида sell"};
  for (const char* format : {"Text", "HTML"}) EXPECT_EQ(PaymentReportRows(format, script), want) << format;
}

// A level keyed on a calculated column of the main record breaks where the main record changes:
// the nested records stay in the group of the main record they follow. Keyed on a main and a
// nested field together, it breaks where either changes: at every row here (each payment is its
// own, and a main row's empty payment differs from the row before's).
TEST(RecordWalk, LevelsKeyedOnCalculatedOrMixedColumnsBreakWhereTheirKeysChange) {
  const std::string data =
      " -RepQ \"\" Fields \"ID I,KIND,NAME\" Vals \"1,buy,Ivan\" Vals \"2,buy,Petr\" Vals \"3,sell,Olga\""
      " Vals \"4,sell,Anna\" -Link ID CLIENTID -RepQ \"pay id=[*A.ID]\" RefreshBy EachRec"
      " -Hide \"B.CLIENTID\" -NoTotal * -Width A.ID 1 -Width A.KIND 4 -Width A.NAME 5 -Width B.PAYID 3"
      " -CalcField K string \"ColVal('KIND') + '!'\" -Width @.K 5";
  // (On a nested row the calculated column reads an empty kind.)
  const std::vector<std::string> byKind = {
      "Вид: buy", "1 buy Ivan buy!", "11 !", "12 !", "2 buy Petr buy!",
      "Вид: sell", "3 sell Olga sell!", "31 !", "4 sell Anna sell!", "41 !", "42 !", "43 !"};
  std::vector<std::string> byRow;
  for (std::size_t i = 0; i < byKind.size(); ++i)
    if (byKind[i].rfind("Вид", 0) != 0) {
      byRow.push_back(i < 5 ? "Вид: buy" : "Вид: sell");
      byRow.push_back(byKind[i]);
    }
  for (const auto& [key, want] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"@.K", byKind}, {"\"A.KIND,B.PAYID\"", byRow}, {"\"B.PAYID,@.K\"", byRow}})
    for (const char* format : {"Text", "HTML"})
      EXPECT_EQ(PaymentReportRows(format, data + " -GroupBy " + key +
                                              " Head Showing Off Texts \"Вид: [*A.KIND]\" \"\" -RepBuild"),
                want)
          << key << " " << format;
}

// A nested table bound to the inner level is opened again for each of its groups, also for one
// that an outer break starts (y, sell), and once per group: its statements are the groups' in
// order after the one that REPQ expands (HTML reads the records twice: the preview and the build).
TEST(RecordWalk, ATableBoundToAnInnerLevelReadsEachGroupOnce) {
  const TScriptedQueriesScope scope(RegionPayments);
  for (const char* format : {"Text", "HTML"}) {
    SCOPED_TRACE(format);
    ScriptedStatements().clear();
    TTempDir dir;
    TRunFixture f;
    f.Run(std::string("-RepFormat ") + format + " -File " + (dir / "out") +
          " -RepQ \"\" Fields \"R,KIND,NAME\" Vals \"x,buy,Ivan\" Vals \"x,sell,Olga\" Vals \"y,sell,Anna\""
          " Vals \"y,sell,Oleg\" -Link \"R,KIND\" \"R,KIND\" -RepQ \"pay r=[*A.R] kind=[*A.KIND]\" RefreshBy 2"
          " -Hide \"B.R,B.KIND\" -Width A.R 1 -Width A.KIND 4 -Width A.NAME 5 -Width B.PAYID 3"
          " -GroupBy A.R -GroupBy A.KIND -RepBuild");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(ReportRows(test::ReadUtf8(dir / "out"), std::string(format) == "HTML"),
              (std::vector<std::string>{"x buy Ivan", "1", "2", "x sell Olga", "3", "y sell Anna", "4", "y sell Oleg"}));
    std::vector<std::string> want = {"pay r=x kind=buy"};
    for (int pass = std::string(format) == "HTML" ? 2 : 1; pass > 0; --pass)
      want.insert(want.end(), {"pay r=x kind=buy", "pay r=x kind=sell", "pay r=y kind=sell"});
    EXPECT_EQ(ScriptedStatements(), want);
  }
}

TEST(QueryKeys, AQueryTableAnnouncesItsSqlAndSavesIt) {
  const TScriptedQueriesScope scope(NestedRows);
  TTempDir dir;
  const std::string file = dir / "q.sql";
  TRunFixture f;
  f.Run("-Showing All -OnDoing \"Выполняю: \" -Def K,1"
        " -RepQ \"select * from n where mid=%K\" SaveToFile " + file + " SkipRecords \"False\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(ReadAll(file), "select * from n where mid=1");
  EXPECT_NE(f.Log().find("Выполняю: select * from n where mid=1"), std::string::npos) << f.Log();
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  EXPECT_EQ(a->Kind, rdtQuery);
  EXPECT_NE(a->SkipExpr, nullptr);
  EXPECT_EQ(a->RefreshSQL, nullptr);  // no REFRESHBY: never re-opened
  a->First();
  EXPECT_EQ(FromDStr(a->FieldByName("N")->AsString()), "N1a");
}

TEST(RecordWalk, AnEmptyMainSourceGivesOneEmptyRowThenTheEnd) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"ID I,M\"");
  AddColumn(f.RF->CurPart, 0, "M");
  EXPECT_EQ(WalkRows(f.RF), std::vector<std::string>{""});
  EXPECT_TRUE(f.RF->CurPart->EndOfData);
}

TEST(RecordWalk, LinkNamesResolveByTheFieldAloneAndUnknownOnesStayUnresolved) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"ID I\" -Link \"X.ID,NOPE\" \"B.id,b.MID\" -RepQ \"\" Fields \"ID I,MID I\"");
  ResolveSourceLinks(f.RF);
  TReportPart* part = f.RF->CurPart;
  ASSERT_EQ(part->LinkIndexMain.size(), 2u);
  EXPECT_EQ(part->LinkIndexMain[1], (std::vector<int>{0, -1}));
  EXPECT_EQ(part->LinkIndexLinked[1], (std::vector<int>{0, 1}));
  EXPECT_EQ(FindSourceFieldIndex(f.RF, 1, "whatever.mid"), 1);
  EXPECT_EQ(FindSourceFieldIndex(f.RF, 5, "ID"), -1);
}

TEST(QueryKeys, ManualTablesAndFieldTypes) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"Имя S, Сумма F,Дата D,Кол I,Да B,Прочее\" Vals \"Ёж,1.5,31.12.2020,7,1,x\"");
  ASSERT_TRUE(f.Errors().empty());
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  ASSERT_EQ(a->Kind, rdtHandle);
  const TFieldType want[] = {ftString, ftFloat, ftDateTime, ftInteger, ftBoolean, ftString};
  ASSERT_EQ(a->Fields->Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a->Fields->GetItem(i)->DataType, want[i]) << i;
  EXPECT_EQ(FromDStr(a->Fields->GetItem(1)->Name), "Сумма");
  EXPECT_EQ(a->Fields->GetItem(0)->DisplayWidth, 3);  // the name's length
  EXPECT_EQ(FromDStr(a->Fields->GetItem(0)->AsString()), "Ёж");

  TRunFixture g;
  g.Run("-RepQ \"\" Fields \"A S,B X\"");
  EXPECT_EQ(g.Errors(), std::vector<std::string>{"Для поля B указан неизвестный тип X"});
}

TEST(QueryKeys, FieldsDescribedByAnotherTable) {
  TRunFixture f;
  f.Run("-Open Opis \"\" Fields \"N,T,L,NL,FL\" Vals \"Код,i,5,нет,>0\" Vals \"Имя,,30,1,\" Vals \"Сумма,X,0,off,\""
        " -RepQ \"\" FieldsFrom opis Name [*OPIS.N] Type [*OPIS.T] Nullable [*OPIS.NL] ValueLen [*OPIS.L]"
        " Filter [*OPIS.FL] Vals \"7,Ёж,2\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  ASSERT_EQ(a->Fields->Count(), 3);
  const struct {
    const char* name;
    TFieldType type;
    int len;
    bool nullable;
    const char* filter;
  } want[] = {{"Код", ftInteger, 5, true, ">0"}, {"Имя", ftString, 30, true, ""}, {"Сумма", ftString, 0, false, ""}};
  for (int i = 0; i < 3; ++i) {
    TDalvoField* fl = a->Fields->GetItem(i);
    EXPECT_EQ(FromDStr(fl->Name), want[i].name);
    EXPECT_EQ(fl->DataType, want[i].type) << i;
    EXPECT_EQ(fl->ValueLen, want[i].len) << i;
    EXPECT_EQ(fl->Nullable, want[i].nullable) << i;
    EXPECT_EQ(FromDStr(fl->Filter), want[i].filter) << i;
  }
  a->First();
  EXPECT_EQ(FromDStr(a->Fields->GetItem(1)->AsString()), "Ёж");
  // A describing table that does not exist gives no fields.
  TRunFixture g;
  g.Run("-RepQ \"\" FieldsFrom Nope Name x");
  EXPECT_TRUE(g.Errors().empty());
  EXPECT_EQ(g.RF->CurPart->Datas->GetItem(0)->Fields->Count(), 0);
}

TEST(QueryKeys, OpenCashRecClose) {
  TRunFixture f;
  f.Run("-Open spr \"\" Fields \"ID I,NAME\" Vals \"1,один\" Vals \"5,пять\" Vals \"7,семь\" Cash \"*\" Ordered id"
        " -Rec SPR Next -Def A1,[*SPR.NAME] -Rec Spr First -Def A2,[*SPR.NAME] -Rec spr None"
        " -Def A3,[*SPR.NAME?ID=7] -Def A4,[*SPR.NAME] -Rec Nope Next");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(f.Var("A1"), "пять");
  EXPECT_EQ(f.Var("A2"), "один");
  EXPECT_EQ(f.Var("A3"), "семь");
  EXPECT_EQ(f.Var("A4"), "один");  // the cache answered: the table did not move
  TDalvoData* spr = f.RF->OpenDatas->FindByName("SPR");
  ASSERT_TRUE(spr && spr->Cache);
  EXPECT_EQ(spr->Cache->FieldNames, (std::vector<DStr>{"ID", "NAME"}));
  EXPECT_EQ(spr->Cache->OrderedIndex, 0);
  EXPECT_TRUE(spr->Cache->Ascending);
  EXPECT_EQ(spr->Cache->Values.size(), 6u);
  // The cache sorted by a numeric key is bisected in its direction; unsorted ones are scanned.
  TRunFixture h;
  h.Run("-Open D \"\" Fields \"ID I,NAME\" Vals \"30,a\" Vals \"20,b\" Vals \"9,c\" Vals \"1,d\" Cash \"*\" Ordered ID Desc"
        " -Open U \"\" Fields \"ID I,NAME\" Vals \"30,a\" Vals \"9,c\" Vals \"20,b\" Cash \"*\""
        " -Def D1,[*D.NAME?ID=9] -Def D2,[*D.NAME?ID=30] -Def D3,[*D.NAME?ID=1] -Def D4,[*D.NAME?ID=5]"
        " -Def U1,[*U.NAME?ID=20] -Def W,[R[*D.ID?NAME=c];x]");
  ASSERT_TRUE(h.Errors().empty()) << h.Errors()[0];
  EXPECT_EQ(h.Var("D1"), "c");
  EXPECT_EQ(h.Var("D2"), "a");
  EXPECT_EQ(h.Var("D3"), "d");
  EXPECT_EQ(h.Var("D4"), "");
  EXPECT_EQ(h.Var("U1"), "b");
  EXPECT_EQ(h.Var("W"), "        x");  // the cached value as a width
  f.Run("-Close Spr");
  EXPECT_EQ(f.RF->OpenDatas->FindByName("SPR"), nullptr);
  // Without a cache the look-up steps the table and leaves it on the found record.
  TRunFixture g;
  g.Run("-Open T \"\" Fields \"ID I,NAME\" Vals \"1,один\" Vals \"5,пять\""
        " -Def A1,[*T.NAME?ID=5] -Def A2,[*T.NAME] -Insert T \"9,девять\" -Def A3,[*T.NAME?ID=9]");
  EXPECT_EQ(g.Var("A1"), "пять");
  EXPECT_EQ(g.Var("A2"), "пять");
  EXPECT_EQ(g.Var("A3"), "девять");
}

// The run of a whole script headless, with its run log written to a file.
TEST(QueryKeys, AScriptWritesTheExpectedLogLines) {
  TTempDir dir;
  const std::string log = dir / "run.log";
  TRunFixture f;
  f.Run("-Out " + log +
        " -RepQ \"\" Fields \"ИМЯ,SUMMA F,ID I\" Vals \"Иванов Иван,12.5,1\" Vals \"Петров,7,2\""
        " -Link ID ID"
        " -RepQ \"\" Fields \"ID I,NOTE\" Vals \"1,первая\""
        " -Open SPR \"\" Fields \"ID I,NAME\" Vals \"1,один\" Vals \"5,пять\" Cash \"*\" Ordered ID"
        " -Def V,Ёж"
        " -Mes \"[R12;[*A.SUMMA]]|\""
        " -Mes \"[*SPR.NAME?ID=5]\""
        " -Rec SPR Next -Mes \"[*SPR.NAME]\""
        " -Mes \"[W7;w;L;.;[*A.ИМЯ]]|[&7;w]|[&7;w]\""
        " -Mes \"[IFEMPTY[*B.NOTE];нет;[+[*B.NOTE]]]\""
        " -Rec A Next -Mes \"[*ИМЯ] [=V] [CONV ANSI2KOI8R;[-[=V]]]\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string koi = FromDStr(RecodeStr(ToDStr("ёж"), StrToEncodingToEncoding("ANSI2KOI8R")));
  // Each MES line is written as "\n" + text + "\n"; numbers in the locale's form.
  EXPECT_EQ(ReadAll(log), "\n        12,5|\n"
                          "\nпять\n"
                          "\nпять\n"
                          "\nИванов |Иван   |.......\n"
                          "\nПЕРВАЯ\n"
                          "\nПетров Ёж " + koi + "\n");
}

}  // namespace
}  // namespace qor
