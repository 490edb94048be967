#pragma once
// The common dialogs: the open and save file dialogs. Every Execute goes through one replaceable
// executor: the program's shows the toolkit's own dialog widgets; the test harness answers from a
// script, and an unanswered dialog fails the test with its title.

#include <string>

#include "platform/classes/component.h"
#include "platform/classes/strings.h"

namespace qor {

class TCommonDialog;

class TDialogExecutor {
 public:
  virtual ~TDialogExecutor() = default;
  // Runs the dialog modally; false when it was cancelled. A file dialog's answer is left in its
  // Files (and FileName).
  virtual bool Execute(TCommonDialog* Dialog) = 0;
};
TDialogExecutor* DialogExecutor();
// Installs the executor (nil: every Execute answers false).
void SetDialogExecutor(TDialogExecutor* executor);

class TCommonDialog : public TComponent {
  QOR_CLASS(TCommonDialog, TComponent)
  explicit TCommonDialog(TComponent* AOwner);
  virtual bool Execute();
  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& v) { FTitle = v; }
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int v) { FHelpContext = v; }
  bool Ctl3D() const noexcept { return FCtl3D; }
  void SetCtl3D(bool v) { FCtl3D = v; }
  // No native handle of its own: 0.
  std::intptr_t Handle() const noexcept { return 0; }
  // The title shown when Title is empty.
  virtual std::string DefaultTitle() const { return ""; }
  TNotifyEvent OnShow, OnClose;

 protected:
  void DoShow();
  void DoClose();

 private:
  std::string FTitle;
  int FHelpContext = 0;
  bool FCtl3D = true;
};

enum TOpenOption : std::uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TCommonDialog {
  QOR_CLASS(TOpenDialog, TCommonDialog)
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  // Runs the executor; names are completed with DefaultExt, and with ofFileMustExist a name of a
  // missing file keeps the dialog open (it is asked again).
  bool Execute() override;
  const std::string& Filter() const noexcept { return FFilter; }
  void SetFilter(const std::string& v) { FFilter = v; }
  // From 1.
  int FilterIndex() const noexcept { return FFilterIndex; }
  void SetFilterIndex(int v) { FFilterIndex = v; }
  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(const std::string& v) { FFileName = v; }
  TStrings* Files() const noexcept { return FFiles; }
  const std::string& DefaultExt() const noexcept { return FDefaultExt; }
  void SetDefaultExt(const std::string& v) { FDefaultExt = v; }
  const std::string& InitialDir() const noexcept { return FInitialDir; }
  void SetInitialDir(const std::string& v) { FInitialDir = v; }
  TStrings* HistoryList() const noexcept { return FHistoryList; }
  void SetHistoryList(TStrings* v) { FHistoryList->Assign(v); }
  TOpenOptions Options() const noexcept { return FOptions; }
  void SetOptions(TOpenOptions v) { FOptions = v; }
  // The filter as (description, masks) pairs.
  std::vector<std::pair<std::string, std::string>> FilterPairs() const;
  // A save dialog asks for a name to write.
  virtual bool IsSaveDialog() const { return false; }
  std::string DefaultTitle() const override { return "Открыть"; }
  // A name as the dialog returns it: DefaultExt added when the name has no extension.
  std::string CompleteName(const std::string& Name) const;

 private:
  std::string FFilter;
  int FFilterIndex = 1;
  std::string FFileName;
  TStringList* FFiles;
  std::string FDefaultExt;
  std::string FInitialDir;
  TStringList* FHistoryList;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
  QOR_CLASS(TSaveDialog, TOpenDialog)
  using TOpenDialog::TOpenDialog;
  bool IsSaveDialog() const override { return true; }
  std::string DefaultTitle() const override { return "Сохранить как"; }
};

void InitDialogsUnit();

}  // namespace qor
