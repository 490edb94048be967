#pragma once
// The common dialogs: the open and save file dialogs, the colour and font dialogs, and the find and
// replace dialogs. Every modal Execute goes through one replaceable executor: the program's shows
// the toolkit's own dialog widgets; the test harness answers from a script, and an unanswered
// dialog fails the test with its title. The find and replace dialogs are our own forms, shown
// without a modal loop.

#include <string>

#include "platform/classes/component.h"
#include "platform/classes/strings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/graphics.h"

namespace qor {

class TCommonDialog;

class TDialogExecutor {
 public:
  virtual ~TDialogExecutor() = default;
  // Runs the dialog modally; false when it was cancelled. A file dialog's answer is left in its
  // Files (and FileName), a colour dialog's in its Color, a font dialog's in its Font.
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
  // The dialog's window while it is shown; the modal dialogs have none of their own: 0.
  virtual std::intptr_t Handle() const { return 0; }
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

enum TColorDialogOption : std::uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TSet<TColorDialogOption>;

class TColorDialog : public TCommonDialog {
  QOR_CLASS(TColorDialog, TCommonDialog)
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  // The colour chosen (and the one the dialog starts from).
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  // "ColorA=808022" lines: the custom colours offered beside the standard ones.
  TStrings* CustomColors() const noexcept { return FCustomColors; }
  void SetCustomColors(TStrings* v) { FCustomColors->Assign(v); }
  TColorDialogOptions Options() const noexcept { return FOptions; }
  void SetOptions(TColorDialogOptions v) { FOptions = v; }
  std::string DefaultTitle() const override { return "Цвет"; }

 private:
  TColor FColor = clBlack;
  TStringList* FCustomColors;
  TColorDialogOptions FOptions;
};

enum TFontDialogDevice : std::uint8_t { fdScreen, fdPrinter, fdBoth };
enum TFontDialogOption : std::uint8_t {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly,
  fdApplyButton
};
using TFontDialogOptions = TSet<TFontDialogOption>;

class TFontDialog : public TCommonDialog {
  QOR_CLASS(TFontDialog, TCommonDialog)
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  // The font chosen (and the one the dialog starts from); the setter copies the given font.
  TFont* Font() const noexcept { return FFont; }
  void SetFont(TFont* v) { FFont->Assign(v); }
  TFontDialogDevice Device() const noexcept { return FDevice; }
  void SetDevice(TFontDialogDevice v) { FDevice = v; }
  // Bounds of the size offered, in points, with fdLimitSize (0: no bound).
  int MinFontSize() const noexcept { return FMinFontSize; }
  void SetMinFontSize(int v) { FMinFontSize = v; }
  int MaxFontSize() const noexcept { return FMaxFontSize; }
  void SetMaxFontSize(int v) { FMaxFontSize = v; }
  TFontDialogOptions Options() const noexcept { return FOptions; }
  void SetOptions(TFontDialogOptions v) { FOptions = v; }
  std::string DefaultTitle() const override { return "Шрифт"; }

 private:
  TFont* FFont;
  TFontDialogDevice FDevice = fdScreen;
  int FMinFontSize = 0;
  int FMaxFontSize = 0;
  TFontDialogOptions FOptions{fdEffects};
};

enum TFindOption : std::uint8_t {
  frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
  frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
using TFindOptions = TSet<TFindOption>;

// Find: a form of our own, not modal. Execute shows it and answers true at once; its buttons fire
// OnFind (Find next: frFindNext) with FindText and Options read from its controls; Cancel or the
// window's close hides it. Left, Top and Handle are the form's.
class TFindDialog : public TCommonDialog {
  QOR_CLASS(TFindDialog, TCommonDialog)
  explicit TFindDialog(TComponent* AOwner);
  bool Execute() override;
  // Hides the form (OnClose fires when it was shown).
  void CloseDialog();
  const std::string& FindText() const noexcept { return FFindText; }
  void SetFindText(const std::string& v);
  TFindOptions Options() const noexcept { return FOptions; }
  void SetOptions(TFindOptions v);
  int Left() const;
  void SetLeft(int v);
  int Top() const;
  void SetTop(int v);
  // An identity of the form's window, non-zero while it exists.
  std::intptr_t Handle() const override;
  // The dialog's form (nil before the first Execute).
  TForm* Form() const noexcept { return FForm; }
  std::string DefaultTitle() const override { return "Найти"; }
  TNotifyEvent OnFind;

 protected:
  virtual void DoFind();
  // The form's controls; a replace dialog adds its own.
  virtual void BuildForm();
  // The options and texts from the controls into the dialog, and back.
  virtual void ReadControls();
  virtual void WriteControls();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TForm* FForm = nullptr;
  // Where the next control row goes.
  int FRowTop = 0;
  TFindOptions FOptions{frDown};

 private:
  void FindClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  std::string FFindText;
  int FLeft = -1, FTop = -1;
};

// Replace: the find dialog with a replacement text; its Replace and Replace all buttons fire
// OnReplace (frReplace, frReplaceAll).
class TReplaceDialog : public TFindDialog {
  QOR_CLASS(TReplaceDialog, TFindDialog)
  explicit TReplaceDialog(TComponent* AOwner);
  const std::string& ReplaceText() const noexcept { return FReplaceText; }
  void SetReplaceText(const std::string& v);
  std::string DefaultTitle() const override { return "Заменить"; }
  TNotifyEvent OnReplace;

 protected:
  virtual void DoReplace();
  void BuildForm() override;
  void ReadControls() override;
  void WriteControls() override;

 private:
  void ReplaceClick(TObject* Sender);
  std::string FReplaceText;
};

void InitDialogsUnit();

}  // namespace qor
