#include "platform/widgets/commdlg.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/files.h"

namespace qor {

namespace {
TDialogExecutor* gDialogExecutor = nullptr;
}

TDialogExecutor* DialogExecutor() { return gDialogExecutor; }
void SetDialogExecutor(TDialogExecutor* executor) { gDialogExecutor = executor; }

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TCommonDialog::DoShow() {
  if (OnShow.Assigned()) OnShow(this);
}
void TCommonDialog::DoClose() {
  if (OnClose.Assigned()) OnClose(this);
}

bool TCommonDialog::Execute() {
  if (!gDialogExecutor) return false;
  TWeakRef self(this);
  DoShow();
  bool r = gDialogExecutor->Execute(this);
  if (self.Get()) DoClose();
  return r;
}

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(New<TStringList>()), FHistoryList(New<TStringList>()) {}

TOpenDialog::~TOpenDialog() {
  FFiles->Free();
  FHistoryList->Free();
}

std::vector<std::pair<std::string, std::string>> TOpenDialog::FilterPairs() const {
  std::vector<std::pair<std::string, std::string>> r;
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= FFilter.size() && !FFilter.empty()) {
    std::size_t bar = FFilter.find('|', pos);
    parts.push_back(FFilter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) r.emplace_back(parts[i], parts[i + 1]);
  // A description without masks stands for its own mask.
  if (parts.size() % 2 == 1 && !parts.back().empty()) r.emplace_back(parts.back(), parts.back());
  return r;
}

std::string TOpenDialog::CompleteName(const std::string& Name) const {
  if (FDefaultExt.empty() || Name.empty() || !ExtractFileExt(Name).empty()) return Name;
  std::string ext = FDefaultExt;
  if (ext[0] == '.') ext.erase(0, 1);
  return Name + "." + ext;
}

bool TOpenDialog::Execute() {
  for (;;) {
    FFiles->Clear();
    if (!TCommonDialog::Execute()) return false;
    std::vector<std::string> names;
    for (int i = 0; i < FFiles->Count(); ++i) names.push_back(CompleteName(FFiles->Get(i)));
    if (names.empty()) return false;
    bool missing = false;
    if (FOptions.Contains(ofFileMustExist))
      for (const std::string& n : names) missing = missing || !FileExists(n);
    // The dialog refuses a missing file and stays open.
    if (missing) continue;
    FFiles->Clear();
    for (const std::string& n : names) FFiles->Add(n);
    FFileName = names.front();
    return true;
  }
}

void InitDialogsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumType<TOpenOption>(
      "TOpenOption",
      {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
       "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
       "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
       "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
       "ofForceShowHidden"});
  RegisterSetType<TOpenOptions>("TOpenOptions");
  DefineClass<TCommonDialog>()
      .Prop("Title", &TCommonDialog::Title, &TCommonDialog::SetTitle)
      .Prop("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0)
      .Prop("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D).Default(1)
      .Prop("Handle", &TCommonDialog::Handle)
      .Prop("OnShow", &TCommonDialog::OnShow, &TCommonDialog::OnShow)
      .Prop("OnClose", &TCommonDialog::OnClose, &TCommonDialog::OnClose)
      .Method("Execute", &TCommonDialog::Execute);
  DefineClass<TOpenDialog>()
      .Prop("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt)
      .Prop("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
      .Prop("Files", &TOpenDialog::Files)
      .Prop("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
      .Prop("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1)
      .Prop("HistoryList", &TOpenDialog::HistoryList, &TOpenDialog::SetHistoryList).Stored(false)
      .Prop("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
      .Prop("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions).Default(0x80004);
  DefineClass<TSaveDialog>();
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass()});
}

}  // namespace qor
