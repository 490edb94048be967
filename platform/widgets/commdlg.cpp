/*
 * Runs the program's dialogs in two ways. A modal dialog hands itself to one shared executor, and
 * the open dialog then completes and checks the names left in its list. The find and replace
 * dialogs bypass the executor: they build a form on first use, show it and return at once, and
 * later work arrives through button clicks. Their fields and the form's controls hold the same
 * state twice; WriteControls pushes the fields out and ReadControls pulls the controls back before
 * a find or replace event fires.
 */
#include "platform/widgets/commdlg.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/files.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

namespace {
// A plain pointer that nothing here frees, so whoever installs an executor keeps it alive while
// dialogs may run.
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

// Without an executor this answers false before any event fires. Otherwise OnShow comes first and
// OnClose last, whether the answer was true or false. The weak reference is there because code run
// during the call may free the dialog, and DoClose would then read a dead object.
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

// Both lists were created without an owner, so they have to be freed here.
TOpenDialog::~TOpenDialog() {
  FFiles->Free();
  FHistoryList->Free();
}

// Splits the filter at each bar and takes the parts two by two. "Text|*.txt|All" gives the parts
// Text, *.txt and All, and so the pairs (Text, *.txt) and (All, All). An empty filter gives no
// pairs.
std::vector<std::pair<std::string, std::string>> TOpenDialog::FilterPairs() const {
  std::vector<std::pair<std::string, std::string>> r;
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // The comparison is <= so that a bar at the very end still yields an empty last part: "Text|"
  // becomes the pair (Text, empty). With < the lone Text would be taken as its own mask.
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

// With DefaultExt "txt" or ".txt", "report" becomes "report.txt", while "report.doc" comes back
// unchanged, as does an empty name.
std::string TOpenDialog::CompleteName(const std::string& Name) const {
  if (FDefaultExt.empty() || Name.empty() || !ExtractFileExt(Name).empty()) return Name;
  std::string ext = FDefaultExt;
  if (ext[0] == '.') ext.erase(0, 1);
  return Name + "." + ext;
}

// Each round clears the list, runs the executor, completes the names and tests them; only an
// accepted round writes them back. OnShow and OnClose therefore fire once per round, not once per
// call. A cancelled dialog and a confirmed one that left no names both answer false.
bool TOpenDialog::Execute() {
  for (;;) {
    // Names from an earlier call or a refused round must not mix with the new answer.
    FFiles->Clear();
    if (!TCommonDialog::Execute()) return false;
    std::vector<std::string> names;
    // Completion comes before the existence test, so the file looked for is "report.txt" and not
    // the "report" that was typed.
    for (int i = 0; i < FFiles->Count(); ++i) names.push_back(CompleteName(FFiles->Get(i)));
    if (names.empty()) return false;
    bool missing = false;
    if (FOptions.Contains(ofFileMustExist))
      for (const std::string& n : names) missing = missing || !FileExists(n);
    // The dialog refuses a missing file and stays open.
    if (missing) continue;
    // The executor's raw names are replaced by the completed ones, and FileName becomes the first
    // of them, so the two agree.
    FFiles->Clear();
    for (const std::string& n : names) FFiles->Add(n);
    FFileName = names.front();
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(New<TStringList>()) {}
TColorDialog::~TColorDialog() { FCustomColors->Free(); }

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(New<TFont>()) {}
TFontDialog::~TFontDialog() { FFont->Free(); }

// ---------------------------------------------------------------------------------------------
// The find and replace form: a column of texts and options on the left, the buttons on the right.
namespace {
// The edits start at 8 + 90 = 98 and end at 298, which leaves a gap of 24 before the button column
// at 322.
constexpr int kLabelWidth = 90, kEditWidth = 200, kButtonLeft = 322, kButtonWidth = 100, kButtonHeight = 25;

// The form owns each control even when another parent is given, so FindComponent on the form also
// finds the radio buttons inside the group box.
template <class T>
T* AddControl(TForm* f, const char* name, const std::string& caption, int l, int t, int w, int h,
              TWinControl* parent = nullptr) {
  auto* c = New<T>(f);
  c->SetName(name);
  c->SetParent(parent ? parent : f);
  c->SetCaption(caption);
  c->SetBounds(l, t, w, h);
  return c;
}

// The controls are reached by name rather than through fields. The result is nullptr when there is
// no form or no such control, and ReadControls and WriteControls skip what they do not find.
TControl* ControlOf(TForm* f, const char* name) { return f ? Cast<TControl>(f->FindComponent(name)) : nullptr; }
}  // namespace

TFindDialog::TFindDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

// Before the form exists only the field changes; Execute copies it into the edit later.
void TFindDialog::SetFindText(const std::string& v) {
  FFindText = v;
  if (FForm) WriteControls();
}

void TFindDialog::SetOptions(TFindOptions v) {
  FOptions = v;
  if (FForm) WriteControls();
}

// While the form exists its own position is the answer, so a window the user has moved reports
// where it is now. The fields serve only when there is no form.
int TFindDialog::Left() const { return FForm ? FForm->Left() : FLeft; }
int TFindDialog::Top() const { return FForm ? FForm->Top() : FTop; }
void TFindDialog::SetLeft(int v) {
  FLeft = v;
  if (FForm) FForm->SetLeft(v);
}
void TFindDialog::SetTop(int v) {
  FTop = v;
  if (FForm) FForm->SetTop(v);
}

// The peer's address serves as the identity; it is 0 before the form is built and while the form
// has no handle.
std::intptr_t TFindDialog::Handle() const {
  return FForm && FForm->HandleAllocated() ? reinterpret_cast<std::intptr_t>(FForm->Peer()) : 0;
}

// Makes the part that find and replace share. The form is owned by the dialog, and the option rows
// are left to Execute because their place depends on how many text rows an override adds.
void TFindDialog::BuildForm() {
  FForm = New<TForm>(this, 0);
  FForm->SetName("FindForm");
  FForm->SetBorderStyle(fbsDialog);
  FForm->SetBorderIcons(TBorderIcons{biSystemMenu});
  AddControl<TLabel>(FForm, "FindLabel", "Найти:", 8, 12, kLabelWidth, 17);
  AddControl<TEdit>(FForm, "FindEdit", "", 8 + kLabelWidth, 8, kEditWidth, 21)->SetTabOrder(0);
  // The next free row: the find edit ends at 8 + 21 = 29. A replace dialog moves this on to 68
  // after its own edit.
  FRowTop = 38;
  AddControl<TButton>(FForm, "FindNext", "Найти далее", kButtonLeft, 8, kButtonWidth, kButtonHeight);
  auto* find = Cast<TButton>(FForm->FindComponent("FindNext"));
  find->SetDefault(true);
  find->OnClick = BindNotify<&TFindDialog::FindClick>(this);
  auto* cancel = AddControl<TButton>(FForm, "Cancel", "Отмена", kButtonLeft, 8 + kButtonHeight + 6, kButtonWidth,
                                     kButtonHeight);
  cancel->SetCancel(true);
  cancel->OnClick = BindNotify<&TFindDialog::CancelClick>(this);
  // The event keeps only a raw pointer to this code object, so the object is static and outlives
  // every form. All dialogs can share it because the instance travels separately in Data.
  static const std::unique_ptr<TMethodCode> closeCode = MakeMethodCode<TFindDialog>("", &TFindDialog::FormClose);
  TCloseEvent onClose;
  onClose.Code = closeCode.get();
  onClose.Data = static_cast<TObject*>(this);
  FForm->OnClose = onClose;
}

// Refreshes all the controls from the fields, not only the one whose value changed. It is virtual,
// so the setters and Execute reach the replacement text too.
void TFindDialog::WriteControls() {
  // Hiding and disabling are separate options. For Direction they act on the group box, which
  // takes its two radio buttons along.
  auto set = [this](const char* name, TFindOption hide, TFindOption disable) {
    TControl* c = ControlOf(FForm, name);
    if (!c) return;
    c->SetVisible(!FOptions.Contains(hide));
    c->SetEnabled(!FOptions.Contains(disable));
  };
  if (auto* e = Cast<TEdit>(ControlOf(FForm, "FindEdit"))) e->SetText(FFindText);
  if (auto* c = Cast<TCheckBox>(ControlOf(FForm, "WholeWord"))) c->SetChecked(FOptions.Contains(frWholeWord));
  if (auto* c = Cast<TCheckBox>(ControlOf(FForm, "MatchCase"))) c->SetChecked(FOptions.Contains(frMatchCase));
  // Both radio buttons are written from the single frDown flag, so exactly one ends up checked;
  // ReadControls needs only Down to get it back.
  if (auto* r = Cast<TRadioButton>(ControlOf(FForm, "Down"))) r->SetChecked(FOptions.Contains(frDown));
  if (auto* r = Cast<TRadioButton>(ControlOf(FForm, "Up"))) r->SetChecked(!FOptions.Contains(frDown));
  set("WholeWord", frHideWholeWord, frDisableWholeWord);
  set("MatchCase", frHideMatchCase, frDisableMatchCase);
  set("Direction", frHideUpDown, frDisableUpDown);
}

void TFindDialog::ReadControls() {
  if (auto* e = Cast<TEdit>(ControlOf(FForm, "FindEdit"))) FFindText = e->GetText();
  auto flag = [this](bool on, TFindOption o) {
    if (on) FOptions.Include(o);
    else FOptions.Exclude(o);
  };
  if (auto* c = Cast<TCheckBox>(ControlOf(FForm, "WholeWord"))) flag(c->Checked(), frWholeWord);
  if (auto* c = Cast<TCheckBox>(ControlOf(FForm, "MatchCase"))) flag(c->Checked(), frMatchCase);
  if (auto* r = Cast<TRadioButton>(ControlOf(FForm, "Down"))) flag(r->Checked(), frDown);
  // The flags of the previous click are dropped here, so that after a click Options names one
  // action only. The click handlers must therefore add their flag after this call, not before.
  FOptions.Exclude(frFindNext);
  FOptions.Exclude(frReplace);
  FOptions.Exclude(frReplaceAll);
}

// The form is built once and reused by later calls, with its position kept. The answer is true as
// soon as the form is shown and says nothing about what the user does with it.
bool TFindDialog::Execute() {
  if (!FForm) {
    BuildForm();
    // The option rows below the texts.
    int t = FRowTop;
    AddControl<TCheckBox>(FForm, "WholeWord", "Только слово целиком", 8, t, 170, 19);
    AddControl<TCheckBox>(FForm, "MatchCase", "С учётом регистра", 8, t + 24, 170, 19);
    auto* box = AddControl<TGroupBox>(FForm, "Direction", "Направление", 180, t - 4, 134, 50);
    AddControl<TRadioButton>(FForm, "Up", "Вверх", 8, 20, 62, 19, box);
    AddControl<TRadioButton>(FForm, "Down", "Вниз", 72, 20, 56, 19, box);
    // 322 + 100 + 8 = 430.
    FForm->SetClientWidth(kButtonLeft + kButtonWidth + 8);
    TControl* cancel = ControlOf(FForm, "Cancel");
    // The taller column decides. For find, the options need 38 + 54 = 92 and the buttons 39 + 25 +
    // 8 = 72, so the height is 92. For replace they need 68 + 54 = 122 and 101 + 25 + 8 = 134, so
    // it is 134. Cancel must already be in its final place.
    FForm->SetClientHeight(std::max(t + 54, cancel->Top() + cancel->Height() + 8));
    // The fields start at -1, meaning no position was asked for; the form then keeps its own.
    if (FLeft >= 0) FForm->SetLeft(FLeft);
    if (FTop >= 0) FForm->SetTop(FTop);
  }
  // Set on each call, so a Title changed since the last one shows up here.
  FForm->SetCaption(Title().empty() ? DefaultTitle() : Title());
  WriteControls();
  // A call while the form is already open refreshes it without firing OnShow again.
  if (!FForm->Visible()) DoShow();
  FForm->Show();
  return true;
}

// Does nothing when the form is absent or already hidden, so a repeated call fires no second
// OnClose.
void TFindDialog::CloseDialog() {
  if (!FForm || !FForm->Visible()) return;
  FForm->Hide();
  DoClose();
}

void TFindDialog::DoFind() {
  if (OnFind.Assigned()) OnFind(this);
}

// The controls are read first, so the OnFind handler sees the current text and options. The form
// stays open for the next search.
void TFindDialog::FindClick(TObject*) {
  ReadControls();
  FOptions.Include(frFindNext);
  DoFind();
}

void TFindDialog::CancelClick(TObject*) { CloseDialog(); }

// The window's own close hides the form, as Cancel does.
void TFindDialog::FormClose(TObject*, TCloseAction& Action) {
  // Hiding keeps the form and its controls for the next Execute.
  Action = caHide;
  DoClose();
}

// If the form is destroyed from elsewhere, the pointer is cleared; the setters then touch only the
// fields, and the next Execute builds a new form.
void TFindDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TCommonDialog::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
}

TReplaceDialog::TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner) {}

void TReplaceDialog::SetReplaceText(const std::string& v) {
  FReplaceText = v;
  if (FForm) WriteControls();
}

// The base version has to run first, since it creates the form and the Cancel button that is moved
// below. The buttons stand 31 apart, at 8, 39, 70 and 101: Replace takes the place Cancel had at
// 39, and Cancel goes to 101.
void TReplaceDialog::BuildForm() {
  TFindDialog::BuildForm();
  AddControl<TLabel>(FForm, "ReplaceLabel", "Заменить на:", 8, 42, kLabelWidth, 17);
  AddControl<TEdit>(FForm, "ReplaceEdit", "", 8 + kLabelWidth, 38, kEditWidth, 21)->SetTabOrder(1);
  FRowTop = 68;
  auto* replace = AddControl<TButton>(FForm, "Replace", "Заменить", kButtonLeft, 8 + kButtonHeight + 6,
                                      kButtonWidth, kButtonHeight);
  replace->OnClick = BindNotify<&TReplaceDialog::ReplaceClick>(this);
  auto* all = AddControl<TButton>(FForm, "ReplaceAll", "Заменить все", kButtonLeft, 8 + 2 * (kButtonHeight + 6),
                                  kButtonWidth, kButtonHeight);
  all->OnClick = BindNotify<&TReplaceDialog::ReplaceClick>(this);
  ControlOf(FForm, "Cancel")->SetTop(8 + 3 * (kButtonHeight + 6));
}

void TReplaceDialog::WriteControls() {
  TFindDialog::WriteControls();
  if (auto* e = Cast<TEdit>(ControlOf(FForm, "ReplaceEdit"))) e->SetText(FReplaceText);
}

void TReplaceDialog::ReadControls() {
  TFindDialog::ReadControls();
  if (auto* e = Cast<TEdit>(ControlOf(FForm, "ReplaceEdit"))) FReplaceText = e->GetText();
}

void TReplaceDialog::DoReplace() {
  if (OnReplace.Assigned()) OnReplace(this);
}

// Both replace buttons arrive here and are told apart by Sender. Reading comes first because it
// clears the action flags.
void TReplaceDialog::ReplaceClick(TObject* Sender) {
  ReadControls();
  FOptions.Include(Sender == ControlOf(FForm, "ReplaceAll") ? frReplaceAll : frReplace);
  DoReplace();
}

// The guard makes repeated calls harmless. The enum names are given without values, so each list
// must keep the order of its enum in the header.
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
  // The Options default 0x80004 has bits 2 and 19 set, ofHideReadOnly and ofEnableSizing, the same
  // set the field starts with. The two must be changed together. Files has no setter and is read
  // only.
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
  RegisterEnumType<TColorDialogOption>("TColorDialogOption",
                                       {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"});
  RegisterSetType<TColorDialogOptions>("TColorDialogOptions");
  RegisterEnumType<TFontDialogDevice>("TFontDialogDevice", {"fdScreen", "fdPrinter", "fdBoth"});
  RegisterEnumType<TFontDialogOption>(
      "TFontDialogOption",
      {"fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist", "fdNoFaceSel",
       "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel", "fdNoVectorFonts", "fdShowHelp", "fdWysiwyg",
       "fdLimitSize", "fdScalableOnly", "fdApplyButton"});
  RegisterSetType<TFontDialogOptions>("TFontDialogOptions");
  RegisterEnumType<TFindOption>(
      "TFindOption", {"frDown", "frFindNext", "frHideMatchCase", "frHideWholeWord", "frHideUpDown", "frMatchCase",
                      "frDisableMatchCase", "frDisableUpDown", "frDisableWholeWord", "frReplace", "frReplaceAll",
                      "frWholeWord", "frShowHelp"});
  RegisterSetType<TFindOptions>("TFindOptions");
  DefineClass<TColorDialog>()
      .Prop("Color", &TColorDialog::Color, &TColorDialog::SetColor).Type("TColor").Default(clBlack)
      .Prop("CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors)
      .Prop("Options", &TColorDialog::Options, &TColorDialog::SetOptions).Default(0);
  DefineClass<TFontDialog>()
      .Prop("Font", &TFontDialog::Font, &TFontDialog::SetFont)
      .Prop("Device", &TFontDialog::Device, &TFontDialog::SetDevice).Default(fdScreen)
      .Prop("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).Default(0)
      .Prop("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).Default(0)
      .Prop("Options", &TFontDialog::Options, &TFontDialog::SetOptions).Default(1 << fdEffects);
  // frDown is the first value of its enum, so 1 << frDown is 1, matching the field's initial set.
  DefineClass<TFindDialog>()
      .Prop("FindText", &TFindDialog::FindText, &TFindDialog::SetFindText)
      .Prop("Options", &TFindDialog::Options, &TFindDialog::SetOptions).Default(1 << frDown)
      .Prop("OnFind", &TFindDialog::OnFind, &TFindDialog::OnFind);
  DefineClass<TReplaceDialog>()
      .Prop("ReplaceText", &TReplaceDialog::ReplaceText, &TReplaceDialog::SetReplaceText)
      .Prop("OnReplace", &TReplaceDialog::OnReplace, &TReplaceDialog::OnReplace);
  // TCommonDialog is defined above but not listed; only the dialogs derived from it are.
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass(),
                   TFontDialog::StaticClass(), TFindDialog::StaticClass(), TReplaceDialog::StaticClass()});
}

}  // namespace qor
