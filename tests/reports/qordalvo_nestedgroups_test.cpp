// Grouping levels over a main source and nested sources: which groups the nested rows fall in, what
// heads and tails show after them, and when a nested table is read again; the rows a level's MAX
// hides, and a part over no data.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dalvo_fixtures.h"
#include "dalvo_queries.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"

namespace qor {
namespace {

using test::ScriptedStatements;
using test::ScriptReportRows;
using test::TQueryAnswer;
using test::TScriptedQueriesScope;

// "lb r=R kind=K": the payments of a region and kind; "pay id=N": a client's payments by month.
TQueryAnswer Payments(const std::string& sql) {
  // The run form's tables: a note per kind ("kn k=K"), per client ("note id=N") and a month's
  // title ("mon m=M").
  for (const auto& [prefix, notes] : std::map<std::string, std::map<std::string, const char*>>{
           {"kn k=", {{"buy", "B-note"}, {"sell", "S-note"}}},
           {"note id=", {{"1", "n1"}, {"2", "n2"}, {"3", "n3"}, {"4", "n4"}}},
           {"mon m=", {{"jan", "Январь"}, {"feb", "Февраль"}, {"mar", "Март"}}}})
    if (sql.rfind(prefix, 0) == 0) {
      TQueryAnswer a{{{"T", ftString}}, {}};
      if (const auto it = notes.find(sql.substr(prefix.size())); it != notes.end()) a.Rows.push_back({Variant(std::string(it->second))});
      return a;
    }
  if (sql.rfind("kk k=", 0) == 0) {  // the payments of a kind: "cb" for buy, "cs" for sell
    TQueryAnswer a{{{"KIND", ftString}, {"N", ftString}}, {}};
    const std::string kind = sql.substr(5);
    if (kind == "buy" || kind == "sell") a.Rows.push_back({Variant(kind), Variant(std::string(kind == "buy" ? "cb" : "cs"))});
    return a;
  }
  if (sql.rfind("pay kind=", 0) == 0) {  // the payments of a kind, of every region
    TQueryAnswer a{{{"KIND", ftString}, {"PAYID", ftInteger}}, {}};
    const std::string kind = sql.substr(9);
    for (int pay : kind == "buy" ? std::vector<int>{1, 2} : kind == "sell" ? std::vector<int>{3} : std::vector<int>{})
      a.Rows.push_back({Variant(kind), Variant(pay)});
    return a;
  }
  if (sql.rfind("pay id=", 0) == 0) {
    TQueryAnswer a{{{"CLIENTID", ftInteger}, {"MON", ftString}, {"PAYID", ftInteger}}, {}};
    const std::string id = sql.substr(7);
    const std::map<std::string, std::vector<std::pair<const char*, int>>> pays = {
        {"1", {{"jan", 11}, {"jan", 12}, {"feb", 13}}}, {"3", {{"feb", 31}}}, {"4", {{"mar", 41}, {"mar", 42}}}};
    if (const auto it = pays.find(id); it != pays.end())
      for (const auto& [mon, pay] : it->second) a.Rows.push_back({Variant(std::stoi(id)), Variant(mon), Variant(pay)});
    return a;
  }
  TQueryAnswer a{{{"R", ftString}, {"KIND", ftString}, {"N", ftString}}, {}};
  const std::size_t r = sql.find("r="), k = sql.find(" kind=");
  if (r == std::string::npos || k == std::string::npos) return a;
  const std::string region = sql.substr(r + 2, k - r - 2), kind = sql.substr(k + 6);
  const std::map<std::string, std::vector<const char*>> rows = {
      {"x buy", {"xb1", "xb2"}}, {"x sell", {"xs1"}}, {"y sell", {"ys1"}}, {"y buy", {"yb1"}}};
  // "kind=any": the region's rows of every kind, in the order of the kinds.
  for (const auto& [key, names] : rows)
    if (key == region + " " + kind || (kind == "any" && key.rfind(region + " ", 0) == 0))
      for (const char* n : names) a.Rows.push_back({Variant(region), Variant(key.substr(region.size() + 1)), Variant(std::string(n))});
  return a;
}

// Main records (region, kind, name) over the payments of their region and kind, read again as
// REFRESHBY says.
std::string RegionScript(const std::vector<const char*>& mains, const std::string& refresh,
                         const std::string& kind = "[*A.KIND]") {
  std::string s = " -RepQ \"\" Fields \"R,KIND,NAME\"";
  for (const char* m : mains) s += std::string(" Vals \"") + m + "\"";
  return s + " -Link \"R,KIND\" \"R,KIND\" -RepQ \"lb r=[*A.R] kind=" + kind + "\" RefreshBy " + refresh +
         " -Hide \"B.R,B.KIND\" -Width A.R 1 -Width A.KIND 4 -Width A.NAME 5 -Width B.N 3";
}

// Clients (id, kind, name) over their payments by month, read again per client.
std::string ClientScript(const std::vector<const char*>& mains) {
  std::string s = " -RepQ \"\" Fields \"ID I,KIND,NAME\"";
  for (const char* m : mains) s += std::string(" Vals \"") + m + "\"";
  return s + " -Link ID CLIENTID -RepQ \"pay id=[*A.ID]\" RefreshBy EachRec -Hide \"B.CLIENTID,B.MON\""
             " -NoTotal \"A.ID,B.PAYID\" -Width A.ID 1 -Width A.KIND 4 -Width A.NAME 5 -Width B.PAYID 3";
}

struct TGroupCase {
  const char* Name;
  std::string Script;
  std::vector<std::string> Rows;
  // The statements of the nested table in one pass (HTML reads the records twice: the preview and
  // the build); none given: not checked.
  std::vector<std::string> Statements;
  // Only the statements that begin so are the table's (several tables run); none: all are.
  std::string Table = {};
};

void RunCases(const std::vector<TGroupCase>& cases, const std::vector<std::string>& formats = {"Text", "HTML"}) {
  for (const TGroupCase& c : cases)
    for (const std::string& format : formats) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const TScriptedQueriesScope scope(Payments);
      EXPECT_EQ(ScriptReportRows(format, c.Script + " -RepBuild"), c.Rows);
      if (c.Statements.empty()) continue;
      // The first statement is the one the query key expands when the table is declared.
      std::vector<std::string> passes, want;
      for (const std::string& st : ScriptedStatements())
        if (st.rfind(c.Table, 0) == 0) passes.push_back(st);
      if (!passes.empty()) passes.erase(passes.begin());
      for (int pass = format == "HTML" ? 2 : 1; pass > 0; --pass)
        want.insert(want.end(), c.Statements.begin(), c.Statements.end());
      EXPECT_EQ(passes, want);
    }
}

// A table bound to a level reads its rows for the main record that starts a group, whatever the
// record before had: the first record of the pass having none loses no later group's rows.
TEST(NestedGroups, TheFirstRecordWithoutNestedRowsLosesNoLaterGroupsRows) {
  const std::vector<const char*> mains = {"z,buy,Ivan", "x,sell,Olga", "y,sell,Anna"};
  const std::vector<std::string> rows = {"z buy Ivan", "x sell Olga", "xs1", "y sell Anna", "ys1"};
  const std::vector<std::string> statements = {"lb r=z kind=buy", "lb r=x kind=sell", "lb r=y kind=sell"};
  RunCases({{"two levels", RegionScript(mains, "2") + " -GroupBy A.R -GroupBy A.KIND", rows, statements},
            {"one level of two keys", RegionScript(mains, "1") + " -GroupBy \"A.R,A.KIND\"", rows, statements},
            // A later record of the group reads nothing, whatever its statement would say: the
            // table was read for the group's first record.
            {"a group's later record", RegionScript({"z,sell,Ivan", "x,sell,Olga"}, "1") + " -GroupBy A.KIND",
             {"z sell Ivan", "x sell Olga"},
             {"lb r=z kind=sell"}},
            // A group whose statement is the last group's reads it again from the table's first
            // row: region x's rows of every kind, linked by region and kind, stand before the
            // group of sells on the buys, which belong to no record of the group (a nested table
            // is not moved past a row of another main record).
            {"one statement for two groups", RegionScript({"x,buy,Ivan", "x,sell,Olga"}, "1", "any") + " -GroupBy A.KIND",
             {"x buy Ivan", "xb1", "xb2", "x sell Olga"},
             {"lb r=x kind=any", "lb r=x kind=any"}}});
}

// The main records of the two link shapes: the groups (x, buy), (x, sell), (y, sell), (y, buy).
const std::vector<const char*> TwoRegions = {"x,buy,Ivan", "x,sell,Olga", "y,sell,Anna", "y,buy,Petr"};

std::string MainRecords(const std::vector<const char*>& mains) {
  std::string s = " -RepQ \"\" Fields \"R,KIND,NAME\"";
  for (const char* m : mains) s += std::string(" Vals \"") + m + "\"";
  return s + " -Width A.R 1 -Width A.KIND 4 -Width A.NAME 5";
}

// A table bound to a level is read once for each group of its level, for the group's first main
// record, whatever its statement: a group whose statement equals the last group's gets its rows
// again; a group that an outer level's break begins is a new group of the inner level; a table
// bound to the outer level is not read again inside its group when the inner key changes.
TEST(NestedGroups, ATableBoundToALevelIsReadOnceForEachGroupOfItsLevel) {
  const std::string byKind = MainRecords(TwoRegions) +
                             " -Link KIND KIND -RepQ \"pay kind=[*A.KIND]\" RefreshBy 2 -Hide B.KIND -Width B.PAYID 3"
                             " -GroupBy A.R -GroupBy A.KIND";
  const std::string byRegion = MainRecords(TwoRegions) + " -Link R R -RepQ \"lb r=[*A.R] kind=any\" RefreshBy 2"
                               " -Hide \"B.R,B.KIND\" -Width B.N 3 -GroupBy A.R -GroupBy A.KIND";
  const std::string outer = MainRecords(TwoRegions) + " -Link R R -RepQ \"lb r=[*A.R] kind=[*A.KIND]\" RefreshBy 1"
                            " -Hide \"B.R,B.KIND\" -Width B.N 3 -GroupBy A.R -GroupBy A.KIND";
  RunCases({{"the kind's payments", byKind,
             {"x buy Ivan", "1", "2", "x sell Olga", "3", "y sell Anna", "3", "y buy Petr", "1", "2"},
             {"pay kind=buy", "pay kind=sell", "pay kind=sell", "pay kind=buy"}},
            {"the region's rows", byRegion,
             {"x buy Ivan", "xb1", "xb2", "xs1", "x sell Olga", "xb1", "xb2", "xs1", "y sell Anna", "yb1", "ys1",
              "y buy Petr", "yb1", "ys1"},
             {"lb r=x kind=any", "lb r=x kind=any", "lb r=y kind=any", "lb r=y kind=any"}},
            {"bound to the outer level", outer,
             {"x buy Ivan", "xb1", "xb2", "x sell Olga", "y sell Anna", "ys1", "y buy Petr"},
             {"lb r=x kind=buy", "lb r=y kind=sell"}}});
}

// A calculated key that reads another calculated column is computed with it before the sources
// move: the groups follow the kind over a table bound to the level as without it.
TEST(NestedGroups, ACalculatedKeyReadingAnotherColumnGroupsOverATableBoundToTheLevel) {
  const std::string keys = " -CalcField X string \"ColVal('KIND')\" ForAllRow -CalcField K string \"ColVal('@.X')\""
                           " ForAllRow -Hide \"@.X,@.K\" -GroupBy @.K Head Showing Off Texts \"Вид: [*@.K]\" \"\"";
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga", "y,buy,Petr"};
  RunCases({{"over a table bound to the level", RegionScript(mains, "1") + keys,
             {"Вид: buy", "x buy Ivan", "xb1", "xb2", "Вид: sell", "x sell Olga", "xs1", "Вид: buy", "y buy Petr", "yb1"},
             {"lb r=x kind=buy", "lb r=x kind=sell", "lb r=y kind=buy"}},
            {"without a nested table", MainRecords(mains) + keys,
             {"Вид: buy", "x buy Ivan", "Вид: sell", "x sell Olga", "Вид: buy", "y buy Petr"}, {}}});
}

// The keys computed before the move, and the columns they read, are computed on every row: a nested
// row shows them as its formula gives them there, and a key read from the nested table breaks
// where its value changes.
TEST(NestedGroups, KeysComputedBeforeTheMoveAreComputedOnNestedRowsToo) {
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga"};
  RunCases({{"a key of the main record", RegionScript(mains, "1") +
                                             " -CalcField X string \"ColVal('KIND') + '!'\" ForAllRow"
                                             " -CalcField K string \"ColVal('@.X')\" -Width @.X 5 -Hide @.K -GroupBy @.K",
             {"x buy Ivan buy!", "xb1 !", "xb2 !", "x sell Olga sell!", "xs1 !"},
             {"lb r=x kind=buy", "lb r=x kind=sell"}},
            {"a key of the nested row", RegionScript(mains, "1") +
                                            " -CalcField M string \"ColVal('B.N')\" -Hide @.M -GroupBy A.KIND -GroupBy @.M"
                                            " Head Showing Off Texts \"N: [*@.M]\" \"\"",
             {"N:", "x buy Ivan", "N: xb1", "xb1", "N: xb2", "xb2", "N:", "x sell Olga", "N: xs1", "xs1"},
             {"lb r=x kind=buy", "lb r=x kind=sell"}}});
}

// A table opened apart and bound to a level reads at every group of its level, one a MAX cut begins
// too; a cut on a nested row reads with its main record's values, as the group's head shows them.
TEST(NestedGroups, AnOpenedTableBoundToALevelReadsAtAMaxCut) {
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga", "y,sell,Anna"};
  RunCases({{"cut on a nested row and on a main one",
             RegionScript(mains, "EachRec") + " -Open T \"t r=[*A.R] kind=[*A.KIND]\" RefreshBy 1"
                                              " -GroupBy A.KIND Max Rows 2 NewGroup Head Showing Off Texts \"Вид: [*A.KIND]\" \"\"",
             {"Вид: buy", "x buy Ivan", "xb1", "Вид: buy", "xb2", "Вид: sell", "x sell Olga", "xs1", "Вид: sell",
              "y sell Anna", "ys1"},
             {"t r=x kind=buy", "t r=x kind=buy", "t r=x kind=sell", "t r=y kind=sell"}, "t "}});
}

// A level keyed on a calculated column follows the nested rows when its formula reads a nested
// source, as a key on the nested field itself does; one that reads only the main record's fields
// breaks where the main record changes and keeps the nested rows in its group.
TEST(NestedGroups, ACalculatedKeyFollowsTheSourceItsFormulaReads) {
  const std::string clients = ClientScript({"1,buy,Ivan", "3,buy,Olga"});
  const std::string month = " Head Showing Off Texts \"Месяц: [*@.M]\" \"\"";
  const std::vector<std::string> byMonth = {"Месяц:", "1 buy Ivan", "Месяц: jan", "11", "12", "Месяц: feb", "13",
                                            "Месяц:", "3 buy Olga", "Месяц: feb", "31"};
  RunCases({{"the nested field", clients + " -GroupBy B.MON Head Showing Off Texts \"Месяц: [*B.MON]\" \"\"", byMonth, {}},
            {"a column of the nested field", clients + " -CalcField M string \"ColVal('B.MON')\" -Hide @.M -GroupBy @.M" + month,
             byMonth, {}},
            {"a column of a column of the nested field",
             clients + " -CalcField X string \"ColVal('B.MON')\" ForAllRow -CalcField M string \"ColVal('@.X')\" -Hide \"@.X,@.M\""
                       " -GroupBy @.M" + month,
             byMonth, {}},
            {"a column of the main record", clients + " -CalcField K string \"ColVal('KIND')\" -Hide @.K -GroupBy @.K"
                                                      " Head Showing Off Texts \"Вид: [*@.K]\" \"\"",
             {"Вид: buy", "1 buy Ivan", "11", "12", "13", "3 buy Olga", "31"}, {}}});
}

// A group whose last row is a nested record's closes with the values of its main record: its legend
// and its text after the tail show a key calculated from the main record, at a group change and at
// the end of the data, in a flat spreadsheet as in text and HTML.
TEST(NestedGroups, TailsAfterANestedRowShowACalculatedKeyOfTheMainRecord) {
  const std::string tail = " Tail Legend \"Итого [*@.K]:\" Texts \"\" \"Конец вида [*@.K]\"";
  const std::string clients = ClientScript({"1,buy,Ivan", "3,sell,Olga", "4,sell,Anna"}) +
                              " -CalcField S integer \"1\" -Total @.S Sum -Hide @.K";
  const std::vector<std::string> rows = {"1 buy Ivan 1", "11 1", "12 1", "13 1", "Итого buy: 4", "Конец вида buy",
                                         "3 sell Olga 1", "31 1", "4 sell Anna 1", "41 1", "42 1",
                                         "Итого sell: 5", "Конец вида sell"};
  RunCases({{"calculated with the row", clients + " -CalcField K string \"ColVal('KIND')\" -GroupBy @.K" + tail, rows, {}},
            {"calculated last", clients + " -CalcField K string \"ColVal('KIND')\" AfterAll -GroupBy @.K" + tail, rows, {}}},
           {"Text", "HTML", "FLATODS"});
}

// MAX cuts a group wherever its rows reach the count, on a nested row too: the group that begins
// there is headed with its main record's values, and the table bound to the level goes on with that
// record's rows (never read again for a nested row, whose main values are empty).
TEST(NestedGroups, MaxCutsAGroupOnANestedRow) {
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga", "y,sell,Anna"};
  RunCases({{"a level of the main field", RegionScript(mains, "EachRec") +
                                               " -GroupBy A.R Max Rows 2 NewGroup Head Showing Off Texts \"R: [*A.R]\" \"\"",
             {"R: x", "x buy Ivan", "xb1", "R: x", "xb2", "x sell Olga", "R: x", "xs1", "R: y", "y sell Anna", "ys1"}, {}},
            {"a level the table is bound to", RegionScript({"x,buy,Ivan", "x,sell,Olga", "y,buy,Anna"}, "1") +
                                                   " -GroupBy A.KIND Max Rows 2 NewGroup Head Showing Off"
                                                   " Texts \"Вид: [*A.KIND]\" \"\"",
             {"Вид: buy", "x buy Ivan", "xb1", "Вид: buy", "xb2", "Вид: sell", "x sell Olga", "xs1", "Вид: buy",
              "y buy Anna", "yb1"},
             {"lb r=x kind=buy", "lb r=x kind=sell", "lb r=y kind=buy"}}});
}

// A key calculated last (AFTERALL) is compared when its value is known: one group per kind, and the
// table bound to the level reads each group's rows once.
TEST(NestedGroups, AKeyCalculatedLastStartsAGroupOnlyWhereItChanges) {
  const std::string head = " Head Showing Off Texts \"Вид: [*@.K]\" \"\"";
  RunCases({{"over a table bound to the level",
             RegionScript({"x,sell,Olga", "y,buy,Ivan", "y,buy,Petr"}, "1") +
                 " -CalcField K string \"ColVal('KIND')\" AfterAll -Hide @.K -GroupBy @.K" + head,
             {"Вид: sell", "x sell Olga", "xs1", "Вид: buy", "y buy Ivan", "yb1", "y buy Petr"},
             {"lb r=x kind=sell", "lb r=y kind=buy"}}});
}

// Only the keys of the levels are calculated when the group change needs them; every other column
// keeps its time: a row-level column reading the main table's field shows the same whether the
// level is keyed on the field or on a column calculated from it.
TEST(NestedGroups, AKeyCalculatedForTheGroupChangeLeavesTheOtherColumnsTheirTime) {
  const std::string data = RegionScript({"x,buy,Ivan", "x,sell,Olga", "y,buy,Anna", "y,buy,Oleg"}, "1") +
                           " -CalcField K string \"ColVal('KIND')\" -Hide @.K"
                           " -CalcField F string \"FieldVal('NAME')\" ForAllRow -Width @.F 5";
  // FieldVal reads the record the row is about: a nested row's main record.
  const std::vector<std::string> rows = {"x buy Ivan Ivan", "xb1 Ivan", "xb2 Ivan", "x sell Olga Olga", "xs1 Olga",
                                         "y buy Anna Anna", "yb1 Anna", "y buy Oleg Oleg"};
  RunCases({{"keyed on the field", data + " -GroupBy A.KIND", rows, {}},
            {"keyed on a calculated column", data + " -GroupBy @.K", rows, {}}});
  // A key computed early still reads the record's constant columns.
  RunCases({{"a key reading a constant",
             RegionScript({"x,sell,Olga", "y,buy,Ivan"}, "1") +
                 " -CalcField C string \"CONST:'k-'\" -Hide @.C"
                 " -CalcField K string \"ColVal('@.C') + ColVal('KIND')\" -Hide @.K -GroupBy @.K"
                 " Head Showing Off Texts \"Вид: [*@.K]\" \"\"",
             {"Вид: k-sell", "x sell Olga", "xs1", "Вид: k-buy", "y buy Ivan", "yb1"},
             {"lb r=x kind=sell", "lb r=y kind=buy"}}});
}

// The record a calculated column follows is told by what its formula names in quotes: a nested
// source's field or column before the main record's, through other calculated columns; a name in
// a quoted text or a comment, one the formula computes, or a table opened apart names nothing.
TEST(NestedGroups, ACalculatedColumnsRecordIsToldByWhatItsFormulaNames) {
  test::TRunFixture f;
  TAutoFree<TCols> cols{New<TCols>()};
  const auto add = [&](int source, const char* field, const char* formula) {
    TCol* c = cols->Add();
    c->SourceIndex = source;
    c->Alias = static_cast<char>('A' + source);
    c->FieldName = field;
    if (formula) {
      c->CalcProps.Source = tsCalcLast;
      c->CalcProps.Code = ShareCode(CompileExpression(f.RF, formula));
    }
    return c;
  };
  add(0, "KIND", nullptr);
  add(1, "MON", nullptr);
  add(-1, "X", "ColVal('B.MON')");
  add(-1, "L1", "ColVal('@.L2')");
  add(-1, "L2", "ColVal('@.L1') + ColVal('KIND')");
  const struct {
    const char* formula;
    TValueOrigin origin;
  } cases[] = {{"ColVal('KIND')", voMain},
               {"colval ( 'A.KIND' ) + '!'", voMain},
               {"FieldVal('NAME')", voMain},
               {"ColVal('B.MON')", voNested},
               {"FieldVal('B.MON')", voNested},
               {"ColString('B.MON', -1)", voNested},
               {"ColVal('KIND') + ColVal('B.MON')", voNested},
               {"ColVal('@.X')", voNested},
               {"ColVal('@.L1')", voMain},
               {"FieldVal('SPR.NAME')", voOwn},
               {"'ColVal(''B.MON'')'", voOwn},
               {"{ColVal('B.MON')} 1", voOwn},
               {"ColVal(\"B.MON\")", voNested},
               {"(* ColVal('B.MON') *) 1", voOwn},
               {"/* ColVal('B.MON') */ 1", voOwn},
               {"ColVal(VarVal('F'))", voMain},
               {"ColVal('@.' + 'X')", voMain},
               {"PP(1)", voOwn}};
  for (const auto& c : cases) add(-1, "T", c.formula);
  cols->ResolveCalcOrigins(2);
  EXPECT_EQ(cols->GetItem(0)->Origin(), voMain);
  EXPECT_EQ(cols->GetItem(1)->Origin(), voNested);
  int i = 5;
  for (const auto& c : cases) EXPECT_EQ(cols->GetItem(i++)->Origin(), c.origin) << c.formula;
}

// A packed row reads each table bound to a level once, for its group's first record; every group
// of the level reads, the last one too, and a group's later rows read nothing.
TEST(NestedGroups, APackedRowReadsTheTablesOfItsGroupOnce) {
  const std::string mains = " -RepQ \"\" Fields \"R,KIND,NAME\" Vals \"x,buy,Ivan\" Vals \"x,buy,Petr\""
                            " Vals \"x,sell,Olga\" Vals \"y,sell,Anna\" -Width A.R 1 -Width A.KIND 4 -Width A.NAME 10";
  // Region x's rows join the first packed row (nested rows never end a packed row): Olga's row
  // is of the same group, and region y's rows are read for Anna's.
  RunCases({{"a nested table bound to the level",
             mains + " -Link R R -RepQ \"lb r=[*A.R] kind=any\" RefreshBy 1 -Hide \"B.R,B.KIND\" -Width B.N 12"
                     " -Pack A.NAME Between 1 \",\" -Pack B.N Between 1 \",\" -GroupBy A.R",
             {"x buy Ivan,Petr xb1,xb2,xs1", "x sell Olga", "y sell Anna yb1,ys1"},
             {"lb r=x kind=any", "lb r=y kind=any"}, "lb "},
            // The same keyed on a column calculated from the region.
            {"keyed on a calculated column",
             mains + " -Link R R -RepQ \"lb r=[*A.R] kind=any\" RefreshBy 1 -Hide \"B.R,B.KIND\" -Width B.N 12"
                     " -Pack A.NAME Between 1 \",\" -Pack B.N Between 1 \",\" -CalcField G string \"ColVal('R')\""
                     " -Hide @.G -GroupBy @.G Head Showing Off Texts \"Регион: [*@.G]\" \"\"",
             {"Регион: x", "x buy Ivan,Petr xb1,xb2,xs1", "x sell Olga", "Регион: y", "y sell Anna yb1,ys1"},
             {"lb r=x kind=any", "lb r=y kind=any"}, "lb "},
            // A table opened apart and bound to the level: each packed group's head reads its note,
            // the last group's too.
            {"a table opened apart",
             " -RepQ \"\" Fields \"KIND,NAME\" Vals \"buy,Ivan\" Vals \"buy,Petr\" Vals \"sell,Olga\""
             " Vals \"sell,Anna\" Vals \"buy,Oleg\" -Width A.KIND 4 -Width A.NAME 10 -Open N \"kn k=[*A.KIND]\" RefreshBy 1"
             " -Pack A.NAME Between 1 \",\" -GroupBy A.KIND Head Showing Off Texts \"Вид: [*A.KIND] [*N.T]\" \"\"",
             {"Вид: buy B-note", "buy Ivan,Petr", "Вид: sell S-note", "sell Olga,Anna", "Вид: buy B-note", "buy Oleg"},
             {"kn k=buy", "kn k=sell", "kn k=buy"}, "kn "}});
}

// A table opened apart and bound to a level reads at every group of its level: one a key of the
// nested rows begins (with the row's values), and one a MAX cut begins.
TEST(NestedGroups, AnOpenedTableBoundToALevelReadsAtEveryGroupOfIt) {
  RunCases({{"a nested key",
             ClientScript({"1,buy,Ivan"}) + " -Open N \"mon m=[*B.MON]\" RefreshBy 2 -GroupBy A.ID Head Showing Off"
                                            " -GroupBy B.MON Head Showing Off Texts \"Месяц: [*B.MON] [*N.T]\" \"\"",
             {"ID: 1", "Месяц:", "1 buy Ivan", "Месяц: jan Январь", "11", "12", "Месяц: feb Февраль", "13"},
             {"mon m=", "mon m=jan", "mon m=feb"}, "mon "},
            {"a key calculated from the nested field",
             ClientScript({"1,buy,Ivan"}) + " -CalcField M string \"ColVal('B.MON')\" -Open N \"mon m=[?ColVal('@.M')]\" RefreshBy 2"
                                            " -Hide @.M -GroupBy A.ID Head Showing Off"
                                            " -GroupBy @.M Head Showing Off Texts \"Месяц: [*@.M] [*N.T]\" \"\"",
             {"ID: 1", "Месяц:", "1 buy Ivan", "Месяц: jan Январь", "11", "12", "Месяц: feb Февраль", "13"},
             {"mon m=", "mon m=jan", "mon m=feb"}, "mon "},
            {"a MAX cut",
             " -RepQ \"\" Fields \"ID I,KIND,NAME\" Vals \"1,buy,Ivan\" Vals \"2,buy,Petr\" Vals \"3,buy,Olga\""
             " -Width A.ID 1 -Width A.KIND 4 -Width A.NAME 5 -Open N \"note id=[*A.ID]\" RefreshBy 1"
             " -GroupBy A.KIND Max Rows 1 NewGroup Head Showing Off Texts \"Вид: [*A.KIND] [*N.T]\" \"\"",
             {"Вид: buy n1", "1 buy Ivan", "Вид: buy n2", "2 buy Petr", "Вид: buy n3", "3 buy Olga"},
             {"note id=1", "note id=2", "note id=3"}, "note "}});
}

// A table opened apart and read per record reads for every main record, never for a nested row
// (whose main values are empty).
TEST(NestedGroups, AnOpenedTablePerRecordReadsPerMainRecord) {
  RunCases({{"over nested rows",
             ClientScript({"1,buy,Ivan", "2,buy,Petr", "3,sell,Olga"}) +
                 " -Open N \"note id=[*A.ID]\" RefreshBy EachRec -CalcField T string \"FieldVal('N.T')\" -Width @.T 3",
             {"1 buy Ivan n1", "11 n1", "12 n1", "13 n1", "2 buy Petr n2", "3 sell Olga n3", "31 n3"},
             // at the pass's start, then per main record
             {"note id=1", "note id=1", "note id=2", "note id=3"}, "note "}});
}

// A key whose formula names its column only when it runs (VarVal, a name built with "+") groups as
// the key written literally: over a table bound to the level, and over nested rows read per record
// (their group and the tails' key are the main record's).
TEST(NestedGroups, AKeyNamingItsColumnWhenItRunsGroupsAsTheLiteralKey) {
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga", "y,buy,Petr"};
  const std::string head = " -Hide @.K -GroupBy @.K Head Showing Off Texts \"Вид: [*@.K]\" \"\"";
  const std::string tail = " Tail Legend \"Итого [*@.K]:\"";
  const std::string clients = ClientScript({"1,buy,Ivan", "3,sell,Olga", "4,sell,Anna"}) +
                              " -CalcField S integer \"1\" -Total @.S Sum";
  for (const char* formula : {"ColVal('KIND')", "ColVal(VarVal('F'))", "ColVal('A.' + 'KIND')"}) {
    SCOPED_TRACE(formula);
    const std::string key = std::string(" -Def \"F,KIND\" -CalcField K string \"") + formula + "\"";
    RunCases({{"over a table bound to the level", RegionScript(mains, "1") + key + head,
               {"Вид: buy", "x buy Ivan", "xb1", "xb2", "Вид: sell", "x sell Olga", "xs1", "Вид: buy", "y buy Petr", "yb1"},
               {"lb r=x kind=buy", "lb r=x kind=sell", "lb r=y kind=buy"}},
              {"over nested rows", clients + key + head + tail,
               {"Вид: buy", "1 buy Ivan 1", "11 1", "12 1", "13 1", "Итого buy: 4", "Вид: sell", "3 sell Olga 1", "31 1",
                "4 sell Anna 1", "41 1", "42 1", "Итого sell: 5"},
               {}}});
  }
}

// A key whose formula names a nested source's column only when it runs follows the nested rows, as
// the literal name does: each month of a client's payments is a group, and the client's own row
// one with an empty key; so does a key reading such a column.
TEST(NestedGroups, AKeyNamingANestedColumnWhenItRunsFollowsTheNestedRows) {
  const std::string clients = ClientScript({"1,buy,Ivan", "3,sell,Olga"}) + " -CalcField S integer \"1\" -Total @.S Sum";
  const std::string level = " -Hide @.M -GroupBy @.M Head Showing Off Texts \"Месяц: [*@.M]\" \"\" Tail Legend \"Итого [*@.M]:\"";
  const std::vector<std::string> rows = {"Месяц:",     "1 buy Ivan 1", "Итого : 1",     "Месяц: jan", "11 1",
                                         "12 1",       "Итого jan: 2", "Месяц: feb",    "13 1",       "Итого feb: 1",
                                         "Месяц:",     "3 sell Olga 1", "Итого : 1",    "Месяц: feb", "31 1",
                                         "Итого feb: 1"};
  for (const char* formula : {"ColVal('B.MON')", "ColVal(VarVal('G'))", "ColVal('B.' + 'MON')", "ColString(VarVal('G'), -1)"}) {
    SCOPED_TRACE(formula);
    const std::string key = std::string(" -Def \"G,B.MON\" -CalcField M string \"") + formula + "\"";
    RunCases({{"the key itself", clients + key + level, rows, {}},
              {"a key reading it", clients + std::string(" -Def \"G,B.MON\" -CalcField X string \"") + formula +
                                       "\" ForAllRow -Hide @.X -CalcField M string \"ColVal('@.X')\"" + level,
               rows, {}}});
  }
}

// A statement of a table bound to a level that names a calculated column no key names computes
// the column first: it reads the record's value, not an empty one.
TEST(NestedGroups, AStatementNamingACalculatedColumnReadsTheRecordsValue) {
  // The column is made before the statement that names it.
  RunCases({{"a calculated kind",
             " -RepQ \"\" Fields \"R,KIND,NAME\" Vals \"x,buy,Ivan\" Vals \"y,sell,Olga\" -CalcField Q string \"ColVal('KIND')\""
             " -Link \"R,KIND\" \"R,KIND\" -RepQ \"lb r=[*A.R] kind=[?ColVal('@.Q')]\" RefreshBy 1 -Hide \"B.R,B.KIND,@.Q\""
             " -Width A.R 1 -Width A.KIND 4 -Width A.NAME 5 -Width B.N 3 -GroupBy A.R",
             {"x buy Ivan", "xb1", "xb2", "y sell Olga", "ys1"},
             {"lb r=x kind=buy", "lb r=y kind=sell"}}});
}


// Every key of a level is compared at every row: a level keyed on a main and a nested column breaks
// where either changes (the groups of the same keys as two levels, the inner one's), while a nested
// row's empty main values break nothing. The nested key may be the field, or a column calculated
// from it.
TEST(NestedGroups, AMixedLevelBreaksWhereItsNestedKeyChanges) {
  const std::string clients = ClientScript({"1,buy,Ivan", "3,buy,Olga"}) + " -CalcField S integer \"1\" -Total @.S Sum"
                                                                          " -CalcField M string \"ColVal('B.MON')\" -Hide @.M";
  const std::string tail = " Tail Legend \"Итого [*A.ID] [*B.MON]:\"";
  const std::vector<std::string> byMonth = {"1 buy Ivan 1", "Итого 1 : 1", "11 1", "12 1", "Итого 1 jan: 2", "13 1",
                                            "Итого 1 feb: 1", "3 buy Olga 1", "Итого 3 : 1", "31 1", "Итого 3 feb: 1"};
  RunCases({{"two levels", clients + " -GroupBy A.ID -GroupBy B.MON" + tail, byMonth, {"pay id=1", "pay id=3"}, "pay "},
            {"one level of a main and a nested key", clients + " -GroupBy \"A.ID,B.MON\"" + tail, byMonth, {"pay id=1", "pay id=3"}, "pay "},
            {"the kind and the month", clients + " -GroupBy \"A.KIND,B.MON\"" + tail, byMonth, {"pay id=1", "pay id=3"}, "pay "},
            {"a calculated nested key", clients + " -GroupBy \"A.ID,@.M\"" + tail, byMonth, {"pay id=1", "pay id=3"}, "pay "}});
}

// MAX ... Hide hides the rows past the level's maximum whatever deeper levels break at them; the
// deeper groups that begin on a hidden row hide their heads and tails with it. Del leaves the same
// rows out (their sums still add).
TEST(HiddenRows, MaxHideHidesPastItsMaximumWhateverInnerLevelsBreak) {
  for (const char* action : {" Hide", " Del"}) {
    SCOPED_TRACE(action);
    const std::string names = " -RepQ \"\" Fields \"K,NAME\" Vals \"a,Ivan\" Vals \"a,Petr\" Vals \"a,Oleg\" Vals \"b,Anna\""
                              " -Width A.K 1 -Width A.NAME 8 -CalcField S integer \"1\" -Total @.S Sum"
                              " -GroupBy A.K Max Rows 1" + std::string(action) + " Tail Legend \"T [*A.K]:\"";
    const std::vector<std::string> rows = {"a Ivan 1", "T a: 3", "b Anna 1", "T b: 1"};
    RunCases({{"without an inner level", names, rows, {}},
              {"an inner level breaking at each row", names + " -GroupBy A.NAME", rows, {}},
              {"an inner level by EACHROW", names + " -GroupBy EACHROW", rows, {}},
              {"the inner groups' heads and tails", names + " -GroupBy A.NAME Head Showing Off Texts \"h [*A.NAME]\" \"\""
                                                            " Tail Legend \"t [*A.NAME]:\"",
               {"h Ivan", "a Ivan 1", "t Ivan: 1", "T a: 3", "h Anna", "b Anna 1", "t Anna: 1", "T b: 1"}, {}}});
  }
}

// A statement that names a calculated column runs with the value the column has for the row it is
// read for, whatever the column's kind and whatever other statements say: a nested table read per
// record or per level, a table opened apart read per record or per level.
TEST(NestedGroups, AStatementNamingACalculatedColumnRunsWithItsValueForTheRow) {
  const std::string mains = " -RepQ \"\" Fields \"ID I,KIND,NAME\" Vals \"1,buy,Ivan\" Vals \"3,sell,Olga\" Vals \"4,buy,Anna\""
                            " -Width A.ID 1 -Width A.KIND 4 -Width A.NAME 5";
  for (const char* kind : {" ForAllRow", "", " AfterAll"}) {
    SCOPED_TRACE(kind);
    const std::string kk = std::string(" -CalcField KK string \"ColVal('KIND')\"") + kind + " -Hide @.KK";
    RunCases({{"a nested table per record", mains + kk + " -Link KIND KIND -RepQ \"kk k=[?ColVal('@.KK')]\" RefreshBy EachRec"
                                                     " -Hide B.KIND -Width B.N 2",
               {"1 buy Ivan", "cb", "3 sell Olga", "cs", "4 buy Anna", "cb"},
               {"kk k=buy", "kk k=sell", "kk k=buy"}, "kk "},
              {"a nested table per level", mains + kk + " -Link KIND KIND -RepQ \"kk k=[?ColVal('@.KK')]\" RefreshBy 1"
                                                    " -Hide B.KIND -Width B.N 2 -GroupBy A.KIND",
               {"1 buy Ivan", "cb", "3 sell Olga", "cs", "4 buy Anna", "cb"},
               {"kk k=buy", "kk k=sell", "kk k=buy"}, "kk "},
              {"a table opened per record", mains + kk + " -Open N \"kn k=[?ColVal('@.KK')]\" RefreshBy EachRec"
                                                     " -CalcField T string \"FieldVal('N.T')\" AfterAll -Width @.T 6",
               {"1 buy Ivan B-note", "3 sell Olga S-note", "4 buy Anna B-note"},
               {"kn k=buy", "kn k=buy", "kn k=sell", "kn k=buy"}, "kn "},
              {"a table opened per level", mains + kk + " -Open N \"kn k=[?ColVal('@.KK')]\" RefreshBy 1 -GroupBy A.KIND"
                                                    " Head Showing Off Texts \"Вид: [*A.KIND] [*N.T]\" \"\"",
               {"Вид: buy B-note", "1 buy Ivan", "Вид: sell S-note", "3 sell Olga", "Вид: buy B-note", "4 buy Anna"},
               {"kn k=buy", "kn k=sell", "kn k=buy"}, "kn "}});
    // A column read from the nested rows names the month a nested row begins.
    RunCases({{"a table opened per level of a nested key",
               ClientScript({"1,buy,Ivan"}) + std::string(" -CalcField MM string \"ColVal('B.MON')\"") + kind +
                   " -Open N \"mon m=[?ColVal('@.MM')]\" RefreshBy 2 -Hide @.MM -GroupBy A.ID Head Showing Off"
                   " -GroupBy B.MON Head Showing Off Texts \"Месяц: [*B.MON] [*N.T]\" \"\"",
               {"ID: 1", "Месяц:", "1 buy Ivan", "Месяц: jan Январь", "11", "12", "Месяц: feb Февраль", "13"},
               {"mon m=", "mon m=jan", "mon m=feb"}, "mon "}});
  }
}

// FieldVal reads the record the row is about, a nested row's main record for a field of the main
// source, whatever another statement names or how: a body column, and a key that groups the same
// over a table bound to a level as without one.
TEST(NestedGroups, FieldValReadsTheRecordTheRowIsAbout) {
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga", "y,buy,Anna"};
  for (const char* kind : {" ForAllRow", "", " AfterAll"}) {
  SCOPED_TRACE(kind);
  const std::string body = std::string(" -CalcField F string \"FieldVal('NAME')\"") + kind + " -Width @.F 5";
  const std::vector<std::string> rows = {"x buy Ivan Ivan", "xb1 Ivan", "xb2 Ivan", "x sell Olga Olga", "xs1 Olga",
                                         "y buy Anna Anna", "yb1 Anna"};
  RunCases({{"no statement names a column", RegionScript(mains, "1") + " -GroupBy A.KIND" + body, rows, {}},
            {"a statement names a column literally",
             RegionScript(mains, "1", "[?ColVal('@.Q')]") + " -CalcField Q string \"ColVal('KIND')\" -Hide @.Q -GroupBy A.KIND" + body,
             rows, {}},
            {"a statement names a column when it runs",
             RegionScript(mains, "1", "[?ColVal(VarVal('QN'))]") +
                 " -Def \"QN,@.Q\" -CalcField Q string \"ColVal('KIND')\" -Hide @.Q -GroupBy A.KIND" + body,
             rows, {}}});
  }
  const std::string key = " -CalcField G string \"FieldVal('KIND')\" ForAllRow -Hide @.G -GroupBy @.G"
                          " Head Showing Off Texts \"Вид: [*@.G]\" \"\"";
  const std::vector<const char*> kinds = {"x,buy,Ivan", "x,sell,Olga", "y,sell,Anna"};
  // (Bound to the level, the table is read for the group's first record: Anna's rows are not read.)
  RunCases({{"a key over a table bound to the level", RegionScript(kinds, "1") + key,
             {"Вид: buy", "x buy Ivan", "xb1", "xb2", "Вид: sell", "x sell Olga", "xs1", "y sell Anna"},
             {"lb r=x kind=buy", "lb r=x kind=sell"}},
            {"a key over a table read per record", RegionScript(kinds, "EachRec") + key,
             {"Вид: buy", "x buy Ivan", "xb1", "xb2", "Вид: sell", "x sell Olga", "xs1", "y sell Anna", "ys1"}, {}}});
  // A packed row is about its first records, as its unpacked columns show them: the main record
  // that starts it (the one held back at the row before's boundary) and the first nested record
  // that joined it; never where the sources stand once the row is read (the next row's record).
  const std::vector<const char*> packed = {"x,buy,Ivan", "x,buy,Olga", "y,sell,Anna", "y,sell,Petr", "x,buy,Oleg"};
  for (const char* kind : {" ForAllRow", "", " AfterAll"}) {
    SCOPED_TRACE(kind);
    const std::string fields = std::string(" -CalcField F string \"FieldVal('NAME')\"") + kind +
                               " -CalcField FN string \"FieldVal('B.N')\"" + kind + " -Width @.F 5 -Width @.FN 3";
    const std::string pack = " -Pack A.NAME Between 1 \",\" -Pack B.N Between 1 \",\" -KeyFields A.KIND -Width A.NAME 12 -Width B.N 20";
    RunCases({{"packed rows", RegionScript(packed, "EachRec") + pack + fields,
               {"x buy Ivan,Olga xb1,xb2,xb1,xb2 Ivan xb1", "y sell Anna,Petr ys1,ys1 Anna ys1", "x buy Oleg xb1,xb2 Oleg xb1"},
               {"lb r=x kind=buy", "lb r=x kind=buy", "lb r=y kind=sell", "lb r=y kind=sell", "lb r=x kind=buy"}},
              {"packed rows under a level keyed on FieldVal",
               RegionScript(packed, "EachRec") + pack + fields +
                   " -CalcField G string \"FieldVal('R')\" ForAllRow -Hide @.G -GroupBy @.G Head Showing Off Texts \"R: [*@.G] [*@.F]\" \"\""
                   " Tail Legend \"T [*@.G] [*@.F]\"",
               {"R: x Ivan", "x buy Ivan,Olga xb1,xb2,xb1,xb2 Ivan xb1", "T x Ivan", "R: y Anna", "y sell Anna,Petr ys1,ys1 Anna ys1",
                "T y Anna", "R: x Oleg", "x buy Oleg xb1,xb2 Oleg xb1", "T x Oleg"},
               {"lb r=x kind=buy", "lb r=x kind=buy", "lb r=y kind=sell", "lb r=y kind=sell", "lb r=x kind=buy"}}});
  }
}


// The file a report over the payments writes in a format (RTF and the spreadsheets, whose rows the
// row readers do not take apart); a run error fails the test and gives nothing.
std::string WrittenReport(const std::string& format, const std::string& script) {
  const TScriptedQueriesScope scope(Payments);
  test::TTempDir dir;
  test::TRunFixture f;
  f.Run("-RepFormat " + format + " -File " + (dir / "out") + script + " -RepBuild");
  if (!f.Errors().empty()) {
    ADD_FAILURE() << f.Errors()[0];
    return {};
  }
  return test::ReadBytes(dir / "out");
}

// A row MAX hides exists (its group counts it, the totals add it) and is hidden in every format:
// text and RTF leave it out, HTML and the spreadsheets write it hidden; the same rows everywhere,
// on nested rows too, in a pass after another (HTML's build follows its preview). A mark's hidden
// row goes the same way.
TEST(HiddenRows, ARowHiddenByMaxOrAMarkIsHiddenInEveryFormat) {
  const std::string names = " -RepQ \"\" Fields \"K,NAME\" Vals \"a,n1\" Vals \"a,n2\" Vals \"a,n3\" Vals \"a,n4\" Vals \"b,n5\""
                            " Vals \"b,n6\" -CalcField S integer \"1\" -Total @.S Sum";
  const struct {
    const char* Name;
    std::string Script;
    std::vector<std::string> Rows, Shown;  // the rows of text and HTML; the names every format shows
  } cases[] = {
      {"MAX over main records", names + " -GroupBy A.K Max Rows 2 Hide Tail Legend \"T [*A.K]:\"",
       {"a n1 1", "a n2 1", "T a: 4", "b n5 1", "b n6 1", "T b: 2"}, {"n1", "n2", "n5", "n6"}},
      {"MAX over nested rows",
       ClientScript({"1,buy,Ivan", "3,sell,Olga", "4,sell,Anna"}) + " -CalcField S integer \"1\" -Total @.S Sum"
                                                                    " -GroupBy A.KIND Max Rows 2 Hide Tail Legend \"T [*A.KIND]:\"",
       {"1 buy Ivan 1", "11 1", "T buy: 4", "3 sell Olga 1", "31 1", "T sell: 5"}, {"Ivan", "11", "Olga", "31"}},
      {"a mark", names + " -Mark \"ColVal('NAME')\" Case n2 NAME Row Hide -GroupBy A.K Tail Legend \"T [*A.K]:\"",
       {"a n1 1", "a n3 1", "a n4 1", "T a: 4", "b n5 1", "b n6 1", "T b: 2"}, {"n1", "n3", "n4", "n5", "n6"}},
  };
  const std::vector<std::string> all = {"n1", "n2", "n3", "n4", "n5", "n6", "Ivan", "11", "12", "13", "Olga", "31", "Anna", "41", "42"};
  for (const auto& c : cases) {
    for (const char* format : {"Text", "HTML"}) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const TScriptedQueriesScope scope(Payments);
      EXPECT_EQ(ScriptReportRows(format, c.Script + " -RepBuild"), c.Rows);
    }
    for (const char* format : {"RTF", "HEXCEL", "FLATODS"}) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const std::string out = WrittenReport(format, c.Script);
      // A row: RTF's ends with "\row", the others' begins with their row tag; a hidden one says so.
      const std::string open = std::string(format) == "FLATODS" ? "<table:table-row" : "<tr";
      std::vector<std::string> rows;
      if (std::string(format) == "RTF") {
        for (std::size_t at = 0, end; (end = out.find("\\row", at)) != std::string::npos; at = end + 4) rows.push_back(out.substr(at, end - at));
      } else {
        for (std::size_t at = out.find(open), end; at != std::string::npos; at = end) {
          end = out.find(open, at + 1);
          rows.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
        }
      }
      std::vector<std::string> shown;
      for (const std::string& name : all)
        for (const std::string& row : rows) {
          const bool hidden = row.find("display:none") != std::string::npos || row.find("collapse") != std::string::npos;
          const bool has = row.find(">" + name + "<") != std::string::npos || row.find(" " + name + "\\cell") != std::string::npos;
          if (has && !hidden) shown.push_back(name);
        }
      EXPECT_EQ(shown, c.Shown);
    }
  }
}

// A total of the rows shown adds exactly the rows shown, of the rows that exist those that exist:
// a row left out (MAX's or a mark's Del) adds to neither, whatever the row before it was.
TEST(HiddenRows, ARowLeftOutAddsToNoTotalOfShownOrExistingRows) {
  const std::string names = " -RepQ \"\" Fields \"K,NAME\" Vals \"a,n1\" Vals \"a,n2\" Vals \"a,n3\" Vals \"a,n4\" Vals \"b,n5\""
                            " -CalcField S integer \"1\" -Total @.S Sum -CalcField V integer \"1\" -Total @.V SumVisible"
                            " -CalcField E integer \"1\" -Total @.E SumExist";
  const std::string tail = " Tail Legend \"T [*A.K]:\"";
  const struct {
    const char* Name;
    std::string Script;
    std::vector<std::string> Rows;  // every row: S V E; a tail: all rows, rows shown, rows that exist
  } cases[] = {
      {"MAX's Del after shown rows", names + " -GroupBy A.K Max Rows 2 Del" + tail,
       {"a n1 1 1 1", "a n2 1 1 1", "T a: 4 2 2", "b n5 1 1 1", "T b: 1 1 1"}},
      {"MAX's Hide after shown rows", names + " -GroupBy A.K Max Rows 2 Hide" + tail,
       {"a n1 1 1 1", "a n2 1 1 1", "T a: 4 2 4", "b n5 1 1 1", "T b: 1 1 1"}},
      {"a mark's Del after a shown row", names + " -Mark \"ColVal('NAME')\" Case n2 NAME Row Del -GroupBy A.K" + tail,
       {"a n1 1 1 1", "a n3 1 1 1", "a n4 1 1 1", "T a: 4 3 3", "b n5 1 1 1", "T b: 1 1 1"}},
  };
  for (const auto& c : cases)
    for (const char* format : {"Text", "HTML"}) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const TScriptedQueriesScope scope(Payments);
      EXPECT_EQ(ScriptReportRows(format, c.Script + " -RepBuild"), c.Rows);
    }
}

// A part over no data reads one invisible row of no record: it adds nothing to the totals, and its
// main fields are empty (no "Null" in heads and tails), packed or with a nested table, in every
// format.
TEST(HiddenRows, APartOverNoDataTotalsNothingAndShowsNoNull) {
  const std::string level = " -CalcField S integer \"1\" -Total @.S Sum -GroupBy A.R Head Showing Off Texts \"H [*A.R]\" \"\""
                            " Tail Legend \"T [*A.R]:\"";
  const struct {
    const char* Name;
    std::string Script;
  } cases[] = {
      {"plain", " -RepQ \"\" Fields \"R,KIND,NAME\"" + level},
      {"packed", " -RepQ \"\" Fields \"R,KIND,NAME\" -Pack A.NAME Between 1 \",\" -KeyFields A.KIND" + level},
      {"packed, keyed on a calculated column, over a table bound to the level",
       " -RepQ \"\" Fields \"R,KIND,NAME\" -Link R R -RepQ \"lb r=[*A.R] kind=any\" RefreshBy 1 -Hide \"B.R,B.KIND\""
       " -Pack A.NAME Between 1 \",\" -KeyFields A.KIND -CalcField X string \"ColVal('R')\""
       " ForAllRow -CalcField G string \"ColVal('@.X')\" ForAllRow -Hide \"@.X,@.G\" -CalcField S integer \"1\" -Total @.S Sum -GroupBy @.G Head Showing Off Texts \"H [*@.G]\" \"\""
       " Tail Legend \"T [*@.G]:\""},
      {"keyed on a field read with FieldVal",
       " -RepQ \"\" Fields \"R,KIND,NAME\" -CalcField G string \"FieldVal('R')\" ForAllRow -Hide @.G"
       " -CalcField S integer \"1\" -Total @.S Sum -GroupBy @.G Head Showing Off Texts \"H [*@.G]\" \"\" Tail Legend \"T [*@.G]:\""},
      {"with a nested table", " -RepQ \"\" Fields \"ID I,R,NAME\" -NoTotal A.ID -Link ID MID -RepQ \"n id=[*A.ID]\" RefreshBy EachRec" + level},
  };
  for (const auto& c : cases) {
    for (const char* format : {"Text", "HTML", "FLATODS"}) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const TScriptedQueriesScope scope(Payments);
      EXPECT_EQ(ScriptReportRows(format, c.Script + " -RepBuild"), (std::vector<std::string>{"H", "T : 0"}));
    }
    for (const char* format : {"RTF", "HEXCEL"}) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const std::string out = WrittenReport(format, c.Script);
      EXPECT_EQ(out.find("Null"), std::string::npos) << out;
      EXPECT_NE(out.find(std::string(format) == "RTF" ? "T :\\cell}{\\qr\\f0\\fs20 0\\cell}" : ">T :<"), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// The blank rows that pad a short group (MIN) exist: they show nothing, and an outer level's MAX
// counts them, so its cut comes a row earlier.
TEST(HiddenRows, BlankRowsPaddingAGroupCountTowardsAnOuterLevelsMax) {
  RunCases({{"an outer cut after a padded group",
             " -RepQ \"\" Fields \"K,NAME\" Vals \"a,n1\" Vals \"b,n2\" Vals \"b,n3\" Vals \"b,n4\" -Width A.K 1 -Width A.NAME 3"
             " -GroupBy \"\" Max Rows 3 NewGroup Head Showing Off Texts \"H1\" \"\""
             " -GroupBy A.K Min Rows 2 Head Showing Off Texts \"H2 [*A.K]\" \"\"",
             {"H1", "H2 a", "a n1", "H2 b", "b n2", "H1", "H2 b", "b n3", "b n4"},
             {}}});
}

}  // namespace
}  // namespace qor
