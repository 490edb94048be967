/*
 * Runs a Dalvo script from start to end and reports how it went. RunDalvoJob creates a run form,
 * gives it a log host and calls RunReportScript, which resets the run state and hands the script
 * to the runner with the callbacks defined here for errors, stop and tracing. The job then passes
 * the reports to its caller and frees the form. CurrentRF and RunFailed are shared by nested runs,
 * so the job saves them before it starts and restores them for an outer run.
 */
#include "reports/language/qordalvo_run.h"

#include "reports/dialogs/qordalvo_dlg.h"

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/sql/sqldriver.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_handlers.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_rfform.h"
#include "reports/language/qordalvo_runner.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/output/qordalvo_progress.h"

namespace qor {

namespace {

TRF* FormOf(TObject* snd) { return static_cast<TRF*>(snd); }

// The failure flag is set before anything else. When the host takes errors through OnErr it gets
// the last one, and nothing is logged or waited for here; otherwise the error goes to the log and
// the run waits for a key, except in test mode.
void OnBadScript(TObject* snd, TObject* iPars) {
  TRF* rf = FormOf(snd);
  auto* pars = static_cast<TDalvoPars*>(iPars);
  TDalvoErr* last = pars ? pars->Errs->Last() : nullptr;
  RunFailed = true;
  if (rf->OnErr.Assigned() && rf->ErrorsToHost) {
    if (last) rf->OnErr(last);
    return;
  }
  try {
    rf->LogMessage("", true, true);
    rf->LogMessage(last ? last->Message : std::string("Ошибка подготовки скрипта!"), true, false, lcError);
  } catch (const Exception&) {
  }
  if (!(pars && pars->TestMode)) PauseUntilKey(rf, false, true);
}

void OnBadWord(TObject* snd, std::int32_t, const DStr& word) {
  ReportDalvoError(FormOf(snd), recNoKnowKey, {FromDStr(word)}, true);
}

void OnStop(TObject* snd) {
  TRF* rf = FormOf(snd);
  // The exit action runs after a stop as well as after a success, but not in test mode.
  if (rf->ExitActionOn && !rf->Pars->TestMode) RunExitAction(rf);
  rf->HideForm();
}

void OnExcept(TObject* snd, const std::string& message) {
  TRF* rf = FormOf(snd);
  // A statement cancelled by "Прервать" fails with the server's words for it: the user knows.
  if (rf->StopFlag) {
    RunFailed = true;
    return;
  }
  // The report output is closed by the pages of the report model (when they exist) before the
  // error is reported.
  ReportDalvoError(rf, recGeneralError, {message}, false);
}

// Shortens an argument to its first 40 bytes and turns line breaks into blanks, so that a trace
// entry stays on one line; an empty argument shows as a pair of quotes.
std::string TraceArg(const DStr& text) {
  if (text.empty()) return "\"\"";
  DStr s = text.size() > 40 ? text.substr(0, 40) : text;
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return FromDStr(s);
}

// Runs before each key, so it first completes the previous key's entry with the time spent and
// then starts the entry of the coming one. The first call has no previous key and writes the
// header instead.
void OnTrace(TObject* snd) {
  TRF* rf = FormOf(snd);
  TDalvoPars* p = rf->Pars;
  const bool show = rf->ShowKeyMessages;
  if (rf->TraceHeaderPending) {
    rf->TraceHeaderPending = false;
    rf->LogMessage("==> Отладочная информация.", show, true);
    rf->LogMessage("==> Количество слов: " + std::to_string(p->Count()), show, true);
    if (rf->StepByStep) {
      if (!rf->FormVisible()) rf->ShowForm();
      rf->LogMessage("", show, true);
      rf->LogMessage("==> РЕЖИМ ПОШАГОВОГО ВЫПОЛНЕНИЯ!\r\nНажимайте любую клавишу перед выполнением ключа.", show,
                     false);
    }
  } else {
    const std::string spent = ". " + std::to_string(GetTickCount() - rf->TraceKeyStart) + "мс";
    // If the key logged lines of its own, the count has moved on and the time goes on a new line;
    // otherwise it is appended to the key's entry.
    rf->LogMessage(spent, show, rf->Host()->LineCount(rf) != rf->TraceLineCount);
  }
  // The key and its arguments, cut to 70 bytes of the key language.
  DStr text = p->GetParText(p->Pos);
  // Arguments are added until the text passes 70 bytes, and the cut follows: 65 bytes plus a blank
  // and a 40-byte argument make 106, trimmed to 70.
  for (int i = p->Pos + 1; i < p->Count() && text.size() <= 70; ++i) {
    if (p->GetItem(i)->Level != plArgument) break;
    text += ' ';
    text += ToDStr(TraceArg(p->GetParText(i)));
  }
  if (text.size() > 70) text.resize(70);
  rf->LogMessage("==> " + FromDStr(AlignRight(DIntToStr(p->Pos), 5)) + " " + FromDStr(text), show, true);
  rf->TraceLineCount = rf->Host()->LineCount(rf);
  if (rf->StepByStep) {
    if (!rf->FormVisible()) rf->ShowForm();
    PauseUntilKey(rf, true, false);
  }
  // Taken last, so waiting for a key in step mode is not counted as the key's time.
  rf->TraceKeyStart = GetTickCount();
}

void OnSuccess(TRF* rf, bool unknownWords) {
  if (!rf->SuccessText.empty() && rf->ShowRunMessages) rf->LogMessage(FromDStr(rf->SuccessText), true, true);
  if (rf->ExitActionOn && !rf->Pars->TestMode) RunExitAction(rf);
  if (unknownWords && rf->Pars->TestMode && !rf->OnErr.Assigned()) PauseUntilKey(rf, true, true);
}

// Joins the program's parameters with blanks and puts quotes around those containing one: the
// parameters a and b c become a "b c".
std::string CommandLineScript() {
  std::string s;
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string p = ParamStr(i);
    if (i > 1) s += ' ';
    if (p.find(' ') != std::string::npos) s += "\"" + p + "\"";
    else s += p;
  }
  return s;
}

}  // namespace

void RunReportScript(TRF* rf, DView source, bool prepare) {
  if (rf->ScriptFromCommandLine) rf->ScriptText = ToDStr(CommandLineScript());
  // Parameters already attached to the form are kept, which lets RunDalvoJob prepare its own.
  if (!rf->Pars) rf->Pars = New<TDalvoPars>();
  rf->SetRepType(rtText);
  rf->Pars->Defs->SetDef("RepExt", "TXT", true, vkSystem);
  SetLastErrText(rf, "");
  rf->RunFailure.clear();
  InitMeasureUnits(rf);
  rf->PauseOnError = true;
  rf->ResetSettings();
  ResetDialogState(rf);
  rf->SubReturnStack.clear();
  rf->SubCallDepth = 0;
  rf->StopFlag = false;
  rf->Running = true;
  rf->SaveSeparators();
  // The destructor clears Running and restores the separators on every way out, including an
  // exception that passes through this function.
  struct TEnd {
    TRF* R;
    ~TEnd() {
      R->Running = false;
      R->RestoreSeparators();
    }
  } end{rf};
  TDalvoRunCallbacks callbacks;
  callbacks.OnExcept = OnExcept;
  callbacks.OnStop = OnStop;
  callbacks.BeforeItem = OnTrace;
  callbacks.OnBadWord = OnBadWord;
  callbacks.OnBadScript = OnBadScript;
  // The run's database statements show their long waits and can be cancelled.
  TSqlWaitScope wait([rf](std::uint64_t waited) { return WaitForQuery(rf, waited); }, [rf] { QueryWaitEnded(rf); });
  bool unknownWords = false;
  std::uint32_t parseTicks = 0;
  // A copy, so the runner's text stays unchanged if ScriptText is altered during the run.
  const DStr text = rf->ScriptText;
  bool completed = false;
  try {
    completed = RunDalvoScript(text, DalvoHandlers(), rf, source, parseTicks, unknownWords, callbacks, &rf->StopFlag,
                               &rf->DebugTrace, false, rf->Pars, prepare);
  } catch (const EAbort&) {
    // The fatal error reported from the exception callback has said everything.
  }
  // Reached after a caught abort too, so the parse time is added even for a run that ended early.
  rf->ParseTicks += parseTicks;
  if (completed && !rf->StopFlag) OnSuccess(rf, unknownWords);
}

// Only a failed run returns false; one that finished with errors still counts as true.
bool RunDalvoScriptText(DView text, TReports*& reports, const TOnDalvoMessage& onMessage, TRunHost* host) {
  return RunDalvoJob(text, reports, onMessage, host) != reFailed;
}

TRunEnd RunDalvoJob(DView text, TReports*& reports, const TOnDalvoMessage& onMessage, TRunHost* host,
                    std::string* failure) {
  reports = nullptr;
  if (failure) failure->clear();
  // A nested run keeps the outer run form and its failure flag.
  TRF* outer = CurrentRF;
  const bool outerFailed = RunFailed;
  TRF* rf = New<TRF>(nullptr);
  CurrentRF = rf;
  bool failed = false;
  bool withErrors = false;
  try {
    // With a widget backend the run log is a window unless the caller brought its own host.
    if (host) rf->SetHost(host);
    else if (auto window = MakeRunWindowHost()) rf->AdoptHost(std::move(window));
    rf->Caption = "QOR-Dalvo " + DalvoVersionText();
    rf->ScriptText = DStr(text);
    rf->OnMessage = onMessage;
    rf->Pars = New<TDalvoPars>();
    rf->Pars->Context = rf;
    rf->Pars->Handlers = DalvoHandlers();
    bool normal = false;
    try {
      // Exceptions that get this far are reported here, and normal then stays false, so the caller
      // receives no reports. The report itself may raise EAbort, which is swallowed because the
      // message has already been given.
      RunReportScript(rf, "", true);
      normal = true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
      try {
        ReportDalvoError(rf, recGeneralError, {ShownExceptionText(e)}, false);
      } catch (const EAbort&) {
      }
    }
    if (normal) {
      reports = rf->Reports;
      // Ownership passes to the caller; without clearing the pointer, the form would still hold
      // the reports when it is freed below.
      rf->Reports = nullptr;
    }
    // Both results are read before the form is freed and before an outer run's flag is put back.
    failed = RunFailed;
    withErrors = !rf->RunFailure.empty();
    if (failure) *failure = rf->RunFailure;
    // The wait comes before Free, while the log window still exists for the user to read.
    if (failed) PauseUntilKey(rf, true, true);
  } catch (...) {
    rf->Free();
    CurrentRF = outer;
    // Without an outer run the flag keeps this run's result.
    if (outer) RunFailed = outerFailed;
    throw;
  }
  rf->Free();
  CurrentRF = outer;
  if (outer) RunFailed = outerFailed;
  return failed ? reFailed : withErrors ? reWithErrors : reSucceeded;
}

bool RunDalvo(DView text) {
  // The reports are not wanted by this caller, but they are handed over all the same and must be
  // freed.
  TReports* reports = nullptr;
  const bool ok = RunDalvoScriptText(text, reports, {});
  if (reports) reports->Free();
  return ok;
}

bool RunDalvoWithMessages(DView text, const TOnDalvoMessage& onMessage) {
  TReports* reports = nullptr;
  const bool ok = RunDalvoScriptText(text, reports, onMessage);
  if (reports) reports->Free();
  return ok;
}

namespace {

void DalvoFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // high is the index of the last argument, so a negative value means there are none; a missing or
  // null argument runs an empty script.
  const std::string text = high >= 0 && !args[0].IsNull() ? args[0].AsString() : std::string();
  result = Variant(RunDalvo(ToDStr(text)));
}

}  // namespace

void RegisterDalvoScriptFunc() { RegisterScriptFunc("Dalvo", &DalvoFunc, {0}); }

}  // namespace qor
