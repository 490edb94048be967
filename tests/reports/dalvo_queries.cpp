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
    if (FieldDefs()->Count() == 0)
      for (const auto& [name, type] : Answer(v).Fields) FieldDefs()->Add(name, type, type == ftString ? 20 : 0);
  }
  void SetParamCheck(bool) override {}
  void Prepare() override {}
  void ExecSQL() override {}
  void PrepareSQL() override {}
  void DoAfterOpen() override {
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
  RootEnv->DataSets = FSavedFactory;
  Answer = std::move(FSaved);
}

std::vector<std::string>& ScriptedStatements() { return Statements; }

std::vector<std::string> ReportRows(const std::string& out, bool html, bool flatOds) {
  std::vector<std::string> rows;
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
    for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) add(out.substr(at, end - at));
    return rows;
  }
  // A row's cells by their texts: HTML's <tr>, a flat spreadsheet's <table:table-row ...>.
  const std::string open = flatOds ? "<table:table-row" : "<tr>", close = flatOds ? "</table:table-row>" : "</tr>";
  for (std::size_t end; (at = out.find(open, at)) != std::string::npos; at = end) {
    end = out.find(close, at);
    if (end == std::string::npos) break;
    std::string cells;
    bool inTag = true;
    for (char c : out.substr(at + 1, end - at - 1)) {
      if (c == '<') cells += ' ';
      inTag = c == '<' || (inTag && c != '>');
      if (!inTag && c != '>') cells += c;
    }
    add(cells);
  }
  return rows;
}

std::vector<std::string> ScriptReportRows(const std::string& format, const std::string& script) {
  TTempDir dir;
  TRunFixture f;
  f.Run("-RepFormat " + format + " -File " + (dir / "out") + script);
  if (!f.Errors().empty()) {
    ADD_FAILURE() << f.Errors()[0];
    return {};
  }
  // A flat spreadsheet is UTF-8 as written; text and HTML are in the report's code page.
  const bool flatOds = format == "FLATODS";
  return ReportRows(flatOds ? ReadBytes(dir / "out") : ReadUtf8(dir / "out"), format == "HTML", flatOds);
}

}  // namespace qor::test
