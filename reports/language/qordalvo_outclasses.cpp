/*
 * Keeps the reports a run has built, each with its files, companion folder and output type, and
 * the input parameters given as name and value. AddReport appends an entry, creating the list on
 * first use, and SetLastDir and AddFileToLast then extend the newest entry. Questions about the
 * current report go through CurrentOpenable, which may move CurrentIndex while answering. Deleting
 * removes files from disk but leaves the entries in the list, with State recording the outcome.
 */
#include "reports/language/qordalvo_outclasses.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

TReport::TReport(TCollection* Collection) : TCollectionItem(Collection), Files(New<TStringList>()) {}

TReport::~TReport() { Files->Free(); }

void TReport::Assign(TPersistent* Source) {
  if (auto* src = Cast<TReport>(Source)) {
    Files->Assign(src->Files);
    Folder = src->Folder;
    Title = src->Title;
    Opened = src->Opened;
    Shown = src->Shown;
    OutputType = src->OutputType;
    State = src->State;
    return;
  }
  TCollectionItem::Assign(Source);
}

// A file or folder that is already gone counts as deleted, and one failure does not stop the rest.
// The folder comes last because the files may lie in it. After a failure State is retTryDel and
// the names stay, so a later call can try again.
bool TReport::DeleteFiles() {
  bool ok = true;
  for (int i = 0; i < Files->GetCount(); ++i) {
    const std::string name = Files->Get(i);
    if (FileExists(name) && !qor::DeleteFile(name)) ok = false;
  }
  if (!Folder.empty()) {
    if (DirectoryExists(Folder) && !RemoveDir(Folder)) ok = false;
  }
  State = ok ? retDel : retTryDel;
  return ok;
}

void TReports::Assign(TPersistent* Source) {
  if (auto* src = Cast<TReports>(Source)) {
    BeginUpdate();
    Clear();
    for (int i = 0; i < src->Count(); ++i) Add()->Assign(src->GetItem(i));
    CurrentIndex = src->CurrentIndex;
    EndUpdate();
    return;
  }
  TCollection::Assign(Source);
}

TReport* TReports::AddItem(std::string_view file, std::string_view folder, std::string_view title,
                           bool shown, TRepType outputType) {
  auto* r = static_cast<TReport*>(Add());
  r->Files->Add(std::string(file));
  r->Folder = std::string(folder);
  r->Title = std::string(title);
  r->Shown = shown;
  r->OutputType = outputType;
  return r;
}

void TReports::SetLastDir(std::string_view folder) {
  if (TReport* r = Last()) r->Folder = std::string(folder);
}

void TReports::AddFileToLast(std::string_view file) {
  if (TReport* r = Last()) r->Files->Add(std::string(file));
}

bool TReports::DeleteAll() {
  bool ok = true;
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->DeleteFiles()) ok = false;
  return ok;
}

// The counter n falls only at shown reports, because Shown is tested first. With the flags shown,
// hidden, shown, n = 1 passes item 0 and returns item 2.
TReport* TReports::OpenableAt(int n) const {
  if (n < 0) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Shown && n-- == 0) return GetItem(i);
  return nullptr;
}

int TReports::CurrentOpenable() {
  if (CurrentIndex >= 0 && CurrentIndex < Count() && GetItem(CurrentIndex)->Shown) return CurrentIndex;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Shown) return CurrentIndex = i;
  return -1;
}

void TReports::CurrentFile(std::string& file, TRepType& outputType) {
  file.clear();
  outputType = rtNone;
  // This call may change CurrentIndex. A shown report without files still gives its output type,
  // with an empty name.
  int i = CurrentOpenable();
  if (i < 0) return;
  TReport* r = GetItem(i);
  if (r->Files->GetCount() > 0) file = r->Files->Get(0);
  outputType = r->OutputType;
}

int NextReportNum(const TReports* reports) { return reports ? reports->Count() + 1 : 1; }

TReport* AddReport(TReports*& reports, std::string_view file, std::string_view folder,
                   std::string_view title, bool shown, TRepType outputType) {
  if (!reports) reports = New<TReports>();
  return reports->AddItem(file, folder, title, shown, outputType);
}

DStr TInputParam::SubValue(DView code, DView def) const {
  return FindNamedValue(Value, code, '=', def, '^', '|');
}

TInputParam* TInputParams::AddParam(DView name, DView value) {
  auto* p = static_cast<TInputParam*>(Add());
  p->Name = DStr(name);
  p->Value = DStr(value);
  return p;
}

void InitDalvoOutClassesUnit() {
  DefineClass<TReport>();
  DefineClass<TReports>();
  DefineClass<TInputParam>();
  DefineClass<TInputParams>();
}

}  // namespace qor
