#pragma once
// Report query tables whose rows are scripted per statement: a query of the report is answered by
// a function of its SQL text, and the texts it runs are recorded. And the rows of a written text
// or HTML report, to compare with what a test expects.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/qorcls.h"
#include "platform/db/fieldtype.h"
#include "platform/rtl/variant.h"

namespace qor::test {

// What a query answers to a statement: its fields (taken from the first statement it is given;
// a reopened query keeps its fields) and its rows.
struct TQueryAnswer {
  std::vector<std::pair<std::string, TFieldType>> Fields;
  std::vector<std::vector<Variant>> Rows;
};
using TQueryAnswerFunc = std::function<TQueryAnswer(const std::string& sql)>;

// While it lives, the report queries are answered by the function, and every statement text they
// are given is appended to ScriptedStatements() (cleared when the scope starts).
struct TScriptedQueriesScope {
  explicit TScriptedQueriesScope(TQueryAnswerFunc answer);
  ~TScriptedQueriesScope();
  TScriptedQueriesScope(const TScriptedQueriesScope&) = delete;
  TScriptedQueriesScope& operator=(const TScriptedQueriesScope&) = delete;

 private:
  TQueryAnswerFunc FSaved;
  IPtr<IrDataSets> FSavedFactory;
};

// The statements the scripted queries were given, in order; they stay after the scope ends.
std::vector<std::string>& ScriptedStatements();

// The rows of a text, HTML or flat spreadsheet report, each row's cell texts joined by single
// blanks; text separator lines left out. HTML with `between`: the lines of text that stand between
// the tables (the texts of levels outside NEWHEADBY's) too, in their place.
std::vector<std::string> ReportRows(const std::string& out, bool html, bool flatOds = false, bool between = false);

// The rows of a report run in one format ("Text", "HTML" or "FLATODS") from the script (which gets the format
// and the file keys in front); a run error fails the test and gives no rows. `between` as for
// ReportRows.
std::vector<std::string> ScriptReportRows(const std::string& format, const std::string& script, bool between = false);

}  // namespace qor::test
