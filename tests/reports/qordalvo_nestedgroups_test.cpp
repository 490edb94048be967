// Grouping levels over a main source and nested sources: which groups the nested rows fall in, what
// heads and tails show after them, and when a nested table is read again.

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
};

void RunCases(const std::vector<TGroupCase>& cases, const std::vector<std::string>& formats = {"Text", "HTML"}) {
  for (const TGroupCase& c : cases)
    for (const std::string& format : formats) {
      SCOPED_TRACE(std::string(c.Name) + " / " + format);
      const TScriptedQueriesScope scope(Payments);
      EXPECT_EQ(ScriptReportRows(format, c.Script + " -RepBuild"), c.Rows);
      if (c.Statements.empty()) continue;
      // The first statement is the one the query key expands when the table is declared.
      std::vector<std::string> passes(ScriptedStatements().begin() + 1, ScriptedStatements().end()), want;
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

// A table opened apart and bound to a level is read for the main record that begins a group of its
// level, never for a nested row where MAX cuts the group (whose main values are empty).
TEST(NestedGroups, AnOpenedTableBoundToALevelIsNotReadAtAMaxCut) {
  const std::vector<const char*> mains = {"x,buy,Ivan", "x,sell,Olga", "y,sell,Anna"};
  const std::string script = RegionScript(mains, "EachRec") + " -Open T \"lb r=[*A.R] kind=[*A.KIND] t\" RefreshBy 1"
                             " -GroupBy A.KIND Max Rows 2 NewGroup Head Showing Off Texts \"Вид: [*A.KIND]\" \"\"";
  for (const std::string format : {"Text", "HTML"}) {
    SCOPED_TRACE(format);
    const TScriptedQueriesScope scope(Payments);
    EXPECT_EQ(ScriptReportRows(format, script + " -RepBuild"),
              (std::vector<std::string>{"Вид: buy", "x buy Ivan", "xb1", "Вид: buy", "xb2", "Вид: sell", "x sell Olga",
                                        "xs1", "Вид: sell", "y sell Anna", "ys1"}));
    std::vector<std::string> table, want;
    for (const std::string& s : ScriptedStatements())
      if (s.size() > 2 && s.compare(s.size() - 2, 2, " t") == 0) table.push_back(s);
    // The first is the one OPEN expands.
    if (!table.empty()) table.erase(table.begin());
    for (int pass = format == "HTML" ? 2 : 1; pass > 0; --pass)
      want.insert(want.end(), {"lb r=x kind=buy t", "lb r=x kind=sell t"});
    EXPECT_EQ(table, want);
  }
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
  // The field is read after the sources move on: on the main record's row while nested rows
  // follow it, else the next main record's.
  const std::vector<std::string> rows = {"x buy Ivan Ivan", "xb1 Ivan", "xb2 Olga", "x sell Olga Olga", "xs1 Anna",
                                         "y buy Anna Anna", "yb1 Oleg", "y buy Oleg Oleg"};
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
               {"ColVal(VarVal('F'))", voOwn},
               {"PP(1)", voOwn}};
  for (const auto& c : cases) add(-1, "T", c.formula);
  cols->ResolveCalcOrigins(2);
  EXPECT_EQ(cols->GetItem(0)->Origin(), voMain);
  EXPECT_EQ(cols->GetItem(1)->Origin(), voNested);
  int i = 5;
  for (const auto& c : cases) EXPECT_EQ(cols->GetItem(i++)->Origin(), c.origin) << c.formula;
}

}  // namespace
}  // namespace qor
