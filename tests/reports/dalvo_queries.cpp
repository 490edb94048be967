/*
 * Replaces the source of report query datasets with in-memory ones answered by a test's function,
 * and reduces written reports to comparable rows. A scope installs the function and a factory;
 * each query the factory makes records the SQL it is given and asks the function for fields and
 * rows. The function and the statement list are shared by all queries. ScriptReportRows runs a
 * script into a temporary folder and passes the file's text to ReportRows.
 */
#include "tests/reports/dalvo_queries.h"

#include <gtest/gtest.h>

#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {

namespace {

TQueryAnswerFunc Answer;
std::vector<std::string> Statements;

// A query dataset whose rows depend on its SQL text: every opening serves the rows of the text in
// force.
class TScriptedQuery : public TMemDataSet, public IQueryControl {
  QOR_CLASS(TScriptedQuery, TMemDataSet)
 public:
  explicit TScriptedQuery(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::string SQL;
  std::string GetSQLText() override { return SQL; }
  void SetSQLText(const std::string& v) override {
    SQL = v;
    Statements.push_back(v);
    // Fields are defined once, from the first statement, so later statements must answer with rows
    // that fit them. Strings get a size of 20, other types 0.
    if (FieldDefs()->Count() == 0)
      for (const auto& [name, type] : Answer(v).Fields) FieldDefs()->Add(name, type, type == ftString ? 20 : 0);
  }
  void SetParamCheck(bool) override {}
  void Prepare() override {}
  void ExecSQL() override {}
  void PrepareSQL() override {}
  void DoAfterOpen() override {
    // Rows are asked for at opening, not when the text is set, so the function is called again
    // here. First() then undoes the cursor movement of the appends, so that reading starts at the
    // first row.
    TMemDataSet::DoAfterOpen();
    for (const std::vector<Variant>& row : Answer(SQL).Rows) AppendRowValues(row);
    First();
  }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

class TScriptedFactory : public TInterfacedObject, public IrDataSets {
  QOR_CLASS(TScriptedFactory, TInterfacedObject)
 public:
  TDataSet* CreateDataSet(std::int32_t, TComponent* Owner) override { return New<TScriptedQuery>(Owner); }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

}  // namespace

TScriptedQueriesScope::TScriptedQueriesScope(TQueryAnswerFunc answer)
    : FSaved(std::move(Answer)), FSavedFactory(RootEnv->DataSets) {
  // A static initializer runs once per process, so the classes are registered once however many
  // scopes are made.
  static const bool defined = [] {
    DefineClass<TScriptedQuery>().Implements<IQueryControl>();
    DefineClass<TScriptedFactory>().Implements<IrDataSets>();
    return true;
  }();
  (void)defined;
  Answer = std::move(answer);
  Statements.clear();
  RootEnv->DataSets = nullptr;
  RootEnv->SetDataSets(New<TScriptedFactory>());
}

TScriptedQueriesScope::~TScriptedQueriesScope() {
  // Puts back the saved factory and function, so scopes may nest if they end in reverse order. The
  // statement list is not restored.
  RootEnv->DataSets = FSavedFactory;
  Answer = std::move(FSaved);
}

std::vector<std::string>& ScriptedStatements() { return Statements; }

std::vector<std::string> ReportRows(const std::string& out, bool html, bool flatOds, bool between) {
  std::vector<std::string> rows;
  // Normalizes one row: a carriage return counts as a blank, runs of blanks shrink to one, and
  // both ends are trimmed. Empty rows and rows starting with '-' are dropped.
  auto add = [&rows](const std::string& raw) {
    std::string row;
    for (char c : raw) {
      if (c == '\r') c = ' ';
      if (c != ' ' || (!row.empty() && row.back() != ' ')) row += c;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty() && row[0] != '-') rows.push_back(row);
  };
  std::size_t at = 0;
  if (!html && !flatOds) {
    // Only lines ended by a line feed count; text after the last one is not taken.
    for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) add(out.substr(at, end - at));
    return rows;
  }
  // A piece's text without its tags, a blank for each tag.
  const auto text = [](const std::string& piece) {
    std::string cells;
    bool inTag = false;
    for (char c : piece) {
      if (c == '<') cells += ' ';
      // Each '<' leaves one blank, so neighbouring cells stay apart: "<td>5</td><td>6</td>" gives
      // 5 and 6 with blanks around them, which add reduces to "5 6".
      inTag = c == '<' || (inTag && c != '>');
      if (!inTag && c != '>') cells += c;
    }
    return cells;
  };
  // A row's cells by their texts: HTML's <tr>, a flat spreadsheet's <table:table-row ...>.
  const std::string open = flatOds ? "<table:table-row" : "<tr>", close = flatOds ? "</table:table-row>" : "</tr>";
  if (html && between) {
    // The body: lines between the tables, and the tables' rows.
    const std::size_t body = out.find("<BODY");
    at = body == std::string::npos ? 0 : out.find('>', body) + 1;
    // find gives npos when nothing is found; min turns that into the end of the text, here and for
    // the bounds below.
    const std::size_t last = std::min(out.find("</BODY>", at), out.size());
    while (at < last) {
      const std::size_t table = std::min(out.find("<table", at), last);
      // A line is cut at the next table if that comes before its line feed.
      for (std::size_t end; at < table; at = end + 1) {
        end = std::min(out.find('\n', at), table);
        add(text(out.substr(at, end - at)));
      }
      if (table == last) break;
      const std::size_t end = std::min(out.find("</table>", table), last);
      // The recursive call leaves between off, so it takes the plain row path below and returns
      // rows already normalized.
      for (std::string inner = out.substr(table, end - table); const std::string& row : ReportRows(inner, true)) rows.push_back(row);
      at = end + std::string("</table>").size();
    }
    return rows;
  }
  for (std::size_t end; (at = out.find(open, at)) != std::string::npos; at = end) {
    end = out.find(close, at);
    // A row without its closing tag ends the search and is left out.
    if (end == std::string::npos) break;
    add(text(out.substr(at, end - at)));
  }
  return rows;
}

std::vector<std::string> ScriptReportRows(const std::string& format, const std::string& script, bool between) {
  TTempDir dir;
  TRunFixture f;
  // The script is joined straight to the file name, so it must begin with a blank.
  f.Run("-RepFormat " + format + " -File " + (dir / "out") + script);
  if (!f.Errors().empty()) {
    ADD_FAILURE() << f.Errors()[0];
    return {};
  }
  // A flat spreadsheet is UTF-8 as written; text and HTML are in the report's code page.
  const bool flatOds = format == "FLATODS";
  return ReportRows(flatOds ? ReadBytes(dir / "out") : ReadUtf8(dir / "out"), format == "HTML", flatOds, between);
}

}  // namespace qor::test
