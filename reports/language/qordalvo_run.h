#pragma once
// Running a report script: the run of one run form from start to end with its callbacks and
// per-key trace, and the entry through which the application (the script function "Dalvo")
// runs a report text.

#include <string>

#include "reports/language/qordalvo_main.h"

namespace qor {

// Runs the run form's script (parsed first when prepare is set).
void RunReportScript(TRF* rf, DView source, bool prepare);

// Makes a run form, runs the text, frees the form. True when no error was reported. reports
// receives the list of built reports after a normal end (the caller frees it), else nil. A
// run started inside a running report keeps the outer run form and its failure flag and gives
// them back when it ends. host: the run form's window (nil: the window host when the process has
// a widget backend, else headless).
bool RunDalvoScriptText(DView text, TReports*& reports, const TOnDalvoMessage& onMessage,
                        TRunHost* host = nullptr);

// How a run ended, for the words that close a job: every key ran and none failed; every key ran,
// but one noted a failure (a record refused, a file operation that failed; a TRYEXEC refused is
// allowed to fail, and only sets LastErrText); or an error was reported (most stop the run there; an unknown key or a file that
// would not open is reported and the run goes on), or the user stopped the run.
enum TRunEnd : std::uint8_t { reSucceeded, reWithErrors, reFailed };
// RunDalvoScriptText, telling how the run ended (it is true exactly when this is not reFailed)
// and, with reWithErrors, what failed (the first failure the run's keys noted).
TRunEnd RunDalvoJob(DView text, TReports*& reports, const TOnDalvoMessage& onMessage, TRunHost* host = nullptr,
                    std::string* failure = nullptr);
bool RunDalvo(DView text);
bool RunDalvoWithMessages(DView text, const TOnDalvoMessage& onMessage);

// Registers the script function "Dalvo" (one argument, a Boolean result) with the engine root.
void RegisterDalvoScriptFunc();

}  // namespace qor
