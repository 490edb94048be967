#include "shell/qorjobfr.h"

#include <memory>
#include <vector>

#include "controls/qordbmemo.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_run.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"

namespace qor {

namespace {

// The answers of the question boxes.
constexpr int kYes = 6, kNo = 7;

constexpr const char* NotAdminText = "Сохранять сценарий задания может только администратор";

bool Editing(TDataSet* DS) { return DS && (DS->State() == dsEdit || DS->State() == dsInsert); }

TOnDalvoMessage MessageHandler(TJobFrame* Frame) {
  static const std::unique_ptr<TMethodCode> code =
      MakeMethodCode<TJobFrame>("OnDalvoMessage", &TJobFrame::OnDalvoMessage);
  return TOnDalvoMessage(TMethod{code.get(), Frame});
}

// The words that close a job's run: a key that failed without stopping the run, or a record it
// could not store, is not a success.
const char* ClosingText(TRunEnd End) {
  switch (End) {
    case reSucceeded: return " Выполнение задания успешно окончено";
    case reWithErrors: return " Выполнение задания окончено с ошибками";
    case reFailed: break;
  }
  return " Выполнение задания прервано!";
}

// The last run-log message as the status line shows it before the closing text: on one line, and
// short enough that the closing text after it is seen whole (the status history keeps it whole).
constexpr std::size_t kMessageChars = 50;
// A message on one line: each run of line breaks one blank.
std::string OneLine(const std::string& Mes) {
  std::string line;
  for (std::size_t i = 0; i < Mes.size(); ++i) {
    if (Mes[i] != '\r' && Mes[i] != '\n') {
      line += Mes[i];
    } else if (i == 0 || (Mes[i - 1] != '\r' && Mes[i - 1] != '\n')) {
      line += ' ';
    }
  }
  return line;
}

std::string BeforeClosing(const std::string& Mes) {
  const std::string line = OneLine(Mes);
  if (Length(line) <= kMessageChars) return line;
  return Copy(line, 1, kMessageChars - 1) + "…";
}

}  // namespace

void TJobFrame::AfterConstruction() {
  // The object dataset is found before the frame's own text streams in: the frame is made while
  // the object's form is read, and its module is then the last root's.
  FObjDS = Cast<TDataSource>(FindFromLastRoot(ObjDataSourcePath));
  if (FObjDS) FObjDS->FreeNotification(this);
  TGroupBoxFrame::AfterConstruction();
  if (ComponentState().Contains(csDesigning) || !JobTextDS) return;
  if (IsOracle()) {
    // The text is a field of the object's own row.
    JobTextDS->SetDataSet(ObjectDataSet());
  } else {
    // The object's text by its base and type, a list of its own under the object dataset.
    CreateListDataSetFor(JobTextDS, "JobText", "поле_текст", ":BASEID, :TYPEID", "ID;TYPEID", FObjDS);
  }
  if (TDataSet* text = JobText()) text->Open();
  // Stored code is an administrator's to write: anyone else reads the script.
  if (JobDBMemo && !IsAdmin) JobDBMemo->SetReadOnly(true);
}

TDataSet* TJobFrame::JobText() const { return JobTextDS ? JobTextDS->DataSet() : nullptr; }

TDataSet* TJobFrame::ObjectDataSet() const { return FObjDS ? FObjDS->DataSet() : nullptr; }

void TJobFrame::PostJobActionExecute(TObject*) {
  if (!IsAdmin) {
    ShowWarning(NotAdminText);
    return;
  }
  // Nothing edited, nothing to save: the dataset would refuse a post outside editing.
  TDataSet* text = JobText();
  if (!Editing(text)) return;
  text->Post();
  // The row read again names the one who saved it (the saving procedure answers the text only).
  if (text != ObjectDataSet()) text->Refresh();
}

std::string TJobFrame::LastChangeText() const {
  TDataSet* text = JobText();
  if (!text || !text->Active()) return {};
  TField* by = text->FindField("CHANGEDBY");
  if (!by || Trim(by->AsString()).empty()) return {};
  std::string line = "Последнее изменение сценария: " + Trim(by->AsString());
  if (TField* at = text->FindField("CHANGEDAT"); at && !at->IsNull())
    line += ", " + FormatDateTime("dd.mm.yyyy hh:nn", at->AsDateTime());
  return line + ".";
}

bool TJobFrame::CanLeave() {
  TDataSet* text = JobText();
  if (!Editing(text)) return true;
  // Nobody but an administrator could have typed it, nor may save it.
  const int answer = IsAdmin ? AskYesNoCancel("Сохранить изменения?") : kNo;
  if (answer == kYes) {
    try {
      PostJobActionExecute(this);
    } catch (const Exception& E) {
      ShowExceptionWarning("Ошибка сохранения", &E);
      return false;
    }
    return !Editing(text);
  }
  if (answer != kNo) return false;
  text->Cancel();
  return true;
}

void TJobFrame::CanceJobActionExecute(TObject*) {
  if (TDataSet* text = JobText()) text->Cancel();
}

void TJobFrame::RunOneJobActionExecute(TObject*) {
  std::string title;
  if (TDataSet* object = ObjectDataSet())
    if (TField* name = object->FindField("Name")) title = " \"" + name->AsString() + "\"";
  // Who last changed the script comes first: a job runs with the rights of whoever runs it.
  const std::string changed = LastChangeText();
  if (AskYesNo((changed.empty() ? "" : changed + "\n") + "Выполнить задание" + title + "?") != kYes) return;
  ShowStatus("Выполняется задание" + title + "... ");
  const std::string script = JobDBMemo ? JobDBMemo->GetText() : std::string();
  TReports* reports = nullptr;
  std::string failure;
  const TRunEnd end = RunDalvoJob(ToDStr(script), reports, MessageHandler(this), nullptr, &failure);
  // The files the run wrote are named: the user finds them even where nothing opened them.
  std::vector<std::string> files;
  if (reports) {
    for (int i = 0; i < reports->Count(); ++i)
      if (TReport* r = reports->GetItem(i);
          r->State == retExist && r->Files->Count() > 0 && FileExists(r->Files->Strings(0)))
        files.push_back(r->Files->Strings(0));
    reports->Free();
  }
  std::string named;
  for (const std::string& f : files) named += (named.empty() ? "" : ", ") + f;
  if (!named.empty()) named = (files.size() == 1 ? ". Файл отчёта: " : ". Файлы отчётов: ") + named;
  // A run that ended with errors says what failed, whole: the closing words first, the status
  // line cut at its end when it is long.
  if (end == reWithErrors && !failure.empty())
    ShowStatus(Trim(ClosingText(end)) + ": " + OneLine(failure) + named);
  else
    ShowStatus(BeforeClosing(FStatus) + ClosingText(end) + named);
}

void TJobFrame::OnDalvoMessage(const std::string& Mes) { ShowStatus(Mes); }

void TJobFrame::ShowStatus(const std::string& Text) {
  FStatus = Text;
  SetStatusText(Text);
}

void TJobFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TGroupBoxFrame::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FObjDS) FObjDS = nullptr;
  if (AComponent == JobDBMemo) JobDBMemo = nullptr;
  if (AComponent == JobTextDS) JobTextDS = nullptr;
}

void InitQorJobFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TJobFrame>()
      .Field("JobDBMemo", &TJobFrame::JobDBMemo)
      .Field("RunOneJobAction", &TJobFrame::RunOneJobAction)
      .Field("PostJobAction", &TJobFrame::PostJobAction)
      .Field("CanceJobAction", &TJobFrame::CanceJobAction)
      .Field("JobTextDS", &TJobFrame::JobTextDS)
      .Prop("JobText", &TJobFrame::JobText)
      .Method("RunOneJobActionExecute", &TJobFrame::RunOneJobActionExecute)
      .Method("PostJobActionExecute", &TJobFrame::PostJobActionExecute)
      .Method("CanceJobActionExecute", &TJobFrame::CanceJobActionExecute);
  RegisterFormText(TJobFrame::StaticClass(), shellres::qorjobfr);
  RegisterRootClasses({TJobFrame::StaticClass()});
}

}  // namespace qor
