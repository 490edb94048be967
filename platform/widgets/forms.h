#pragma once
// Forms, frames and data modules; the application with its message loop, idle processing and
// exception handling; the screen; the mouse; the text clipboard.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/widgets/controls.h"
#include "platform/widgets/msgboxflags.h"
#include "platform/widgets/wait.h"

namespace qor {

class TCustomActionList;
class TMainMenu;
class TStrings;
class TStringList;

// Modal results (and the answers of message boxes: IDOK 1 ... IDNO 7).
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle : std::uint8_t { fbsNone, fbsSingle, fbsSizeable, fbsDialog, fbsToolWindow, fbsSizeToolWin };
enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition : std::uint8_t {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TFormStateFlag : std::uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateFlag>;

struct TCloseEvent : TEvent<void(TObject*, TCloseAction&)> {
  using TEvent::TEvent;
};
struct TCloseQueryEvent : TEvent<void(TObject*, bool&)> {
  using TEvent::TEvent;
};
// A key message as shortcut handlers see it.
struct TWMKey {
  std::uint32_t Msg = WM_KEYDOWN;
  std::uint16_t CharCode = 0;
  std::intptr_t KeyData = 0;  // the shift state as MK_ flags
  std::intptr_t Result = 0;
};
struct TShortCutEvent : TEvent<void(TWMKey&, bool&)> {
  using TEvent::TEvent;
};
struct TIdleEvent : TEvent<void(TObject*, bool&)> {
  using TEvent::TEvent;
};
struct TExceptionEvent : TEvent<void(TObject*, Exception&)> {
  using TEvent::TEvent;
};

// The form text of a class: registered by the unit that declares the class, read when an
// instance is created with Create (not CreateNew).
void RegisterFormText(TClass cls, std::string text);
const std::string* FindFormText(TClass cls);
// Reads the registered form texts of the instance's class and its ancestors (ancestors first) into
// it; false when there is none. Installed by the form reader; without it, a class that has a form
// text raises EResNotFound.
using TFormTextReader = std::function<void(TComponent* instance, const std::string& text)>;
void SetFormTextReader(TFormTextReader reader);
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);
// With the switch set, a class derived from a form, frame or data module must have a form text of
// its own: one that only inherits its ancestors' fails with EResNotFound naming it.
extern bool RequireDerivedFormResource;

class TCustomForm : public TWinControl {
  QOR_CLASS(TCustomForm, TWinControl)
  // Reads the class's form text (EResNotFound when a derived class has none).
  explicit TCustomForm(TComponent* AOwner);
  // Without a form text.
  TCustomForm(TComponent* AOwner, int Dummy);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Streamed: its controls, then (as the root) the components it owns that have no parent.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  void Show();
  void Hide() { SetVisible(false); }
  // Runs a nested loop until ModalResult is set; the other forms are disabled meanwhile.
  virtual TModalResult ShowModal();
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the event loop runs again (safe inside its own handlers).
  void Release();
  void SetVisible(bool v) override;
  bool Showing() const override;
  TPoint ClientOrigin() const override { return Point(Left(), Top() + MenuBarHeight()); }

  TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  TFormStyle FormStyle() const noexcept { return FFormStyle; }
  void SetFormStyle(TFormStyle v) {
    FFormStyle = v;
    StyleChanged();
  }
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v) {
    FBorderStyle = v;
    StyleChanged();
  }
  TBorderIcons BorderIcons() const noexcept { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons v) {
    FBorderIcons = v;
    StyleChanged();
  }
  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  TWindowState WindowState() const noexcept { return FWindowState; }
  void SetWindowState(TWindowState v);
  bool KeyPreview() const noexcept { return FKeyPreview; }
  void SetKeyPreview(bool v) { FKeyPreview = v; }
  bool ShowInTaskBar() const noexcept { return FShowInTaskBar; }
  void SetShowInTaskBar(bool v) {
    FShowInTaskBar = v;
    StyleChanged();
  }
  TFormState FormState() const noexcept { return FFormState; }
  TMainMenu* Menu() const noexcept { return FMenu; }
  void SetMenu(TMainMenu* v);
  // The menu bar's height as our layout gives it (0 without a menu or a visible entry); the
  // client area starts below it.
  int MenuBarHeight() const;
  // The main menu's entries changed: the bar is rebuilt.
  void MenuChanged();
  TRect ClientRect() const override;

  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  void SetActiveControl(TWinControl* v);
  // Moves the focus to the control: OnExit of the controls it leaves, OnEnter of those it enters.
  void FocusControl(TWinControl* c);
  // True for the form the user works in.
  bool Active() const noexcept { return FActive; }

  // Shortcuts: OnShortCut, then the form's action lists and the extra ones (true when handled).
  virtual bool IsShortCut(TWMKey& Message);
  // Action lists outside the form that take part in its shortcuts and idle updates.
  void AddActionList(TCustomActionList* list);
  void RemoveActionList(TCustomActionList* list);
  // The actions' OnUpdate and the controls' action links; run by the application when idle.
  virtual void UpdateActions();

  // MDI, kept thin: children are the forms of style fsMDIChild.
  TCustomForm* ActiveMDIChild() const;
  int MDIChildCount() const;
  TCustomForm* MDIChildren(int index) const;
  void Cascade() {}
  void Tile() {}
  void Next();
  void Previous();

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

  void NativeClose() override;
  // The window manager changed the window's state (the user maximised, minimised or restored
  // it); normalBounds are its bounds when normal. The window manager sets the bounds itself.
  void NativeWindowStateChanged(TWindowState state, const TRect& normalBounds);
  // Activation from the window system or Show.
  void Activate();
  // A control leaves the form (removed or freed): the active control is dropped.
  void ControlRemoved(TControl* c);
  void SetFocus() override;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::Window; }
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void InitializePeer() override;
  void CMRelease(TMessage&);
  void CMDialogKey(TMessage&);
  void CMDialogChar(TMessage&);
  friend class TWinControl;
  friend class TScreen;
  friend class TWait;

 public:
  static void RegisterHandlers();

 private:
  void CloseModal();
  void SetActiveFlag(bool v);
  // The title bar and task-bar entry follow the style properties on a window that has a handle.
  void StyleChanged() {
    if (FPeer) FPeer->WindowStyleChanged();
  }
  bool FCreatedNew = false;
  std::uint64_t FSerial;  // the order of making or showing, for the waits (TWait)
  TModalResult FModalResult = mrNone;
  TFormStyle FFormStyle = fsNormal;
  TFormBorderStyle FBorderStyle = fbsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TRect FNormalBounds;
  bool FKeyPreview = false;
  bool FShowInTaskBar = true;
  TFormState FFormState;
  TMainMenu* FMenu = nullptr;
  TWinControl* FActiveControl = nullptr;
  bool FActive = false;
  bool FPositioned = false;
  bool FFocusing = false;
  std::vector<TCustomActionList*> FActionLists;
};

class TForm : public TCustomForm {
  QOR_CLASS(TForm, TCustomForm)
  using TCustomForm::TCustomForm;
};

// A frame: a windowed control with its own form text, placed on a parent.
class TCustomFrame : public TWinControl {
  QOR_CLASS(TCustomFrame, TWinControl)
  explicit TCustomFrame(TComponent* AOwner);
  void AfterConstruction() override;
  // As a form's.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
};
class TFrame : public TCustomFrame {
  QOR_CLASS(TFrame, TCustomFrame)
  using TCustomFrame::TCustomFrame;
};

// A container of non-visual components with its own form text.
class TDataModule : public TComponent {
  QOR_CLASS(TDataModule, TComponent)
  explicit TDataModule(TComponent* AOwner);
  TDataModule(TComponent* AOwner, int Dummy);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Streamed: the components it owns, in the order they were made.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TNotifyEvent OnCreate, OnDestroy;

 protected:
  void ValidateInsert(TComponent* AComponent) override;
  void DefineProperties(TFiler* Filer) override;

 private:
  bool FCreatedNew = false;
};

// ---------------------------------------------------------------------------------------------
class TApplication : public TComponent {
  QOR_CLASS(TApplication, TComponent)
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& v) { FTitle = v; }
  void Initialize();
  // Makes a form (or data module) of the class owned by the application; the reference is set
  // before its OnCreate runs; the first form made becomes MainForm.
  void CreateForm(TClass InstanceClass, std::function<void(TComponent*)> SetReference);
  void CreateForm(TClass InstanceClass, TComponent** Reference);
  template <class T>
  void CreateForm(T*& Reference) {
    CreateForm(T::StaticClass(), [&Reference](TComponent* c) { Reference = static_cast<T*>(c); });
  }
  // Fills the reference CreateForm is making (once), before the instance's OnCreate.
  void TakeCreatingReference(TComponent* Instance);
  // Shows the main form and runs the loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const noexcept { return FTerminated; }
  // Lets the loop run again after Terminate (the test harness between tests).
  void ClearTerminated() noexcept { FTerminated = false; }
  // Handles every native event, posted message and due timer that is waiting, then returns.
  void ProcessMessages();
  // Handles what is waiting or, when nothing is, runs the idle work and waits for the next event.
  void HandleMessage();
  // Passes the exception being handled to OnException or shows it (EAbort stays silent); does
  // nothing where no exception is being handled.
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  void Idle();
  TCustomForm* MainForm() const noexcept { return FMainForm; }
  void SetMainForm(TCustomForm* f) { FMainForm = f; }
  std::string ExeName() const;
  void BringToFront();
  bool Active() const;
  // Classic message box (MB_ flags); answers IDOK..IDNO. Built as our own form.
  int MessageBox(const std::string& Text, const std::string& Caption, int Flags = 0);
  // Whether the format settings follow the desktop's locale: stored and read back only; the
  // start-up sequence sets the process format settings itself and follows no later change.
  bool UpdateFormatSettings() const noexcept { return FUpdateFormatSettings; }
  void SetUpdateFormatSettings(bool v) noexcept { FUpdateFormatSettings = v; }

  // Hints.
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& v);
  TColor HintColor() const noexcept { return FHintColor; }
  void SetHintColor(TColor v) { FHintColor = v; }
  int HintPause = 500;
  int HintShortPause = 50;
  int HintHidePause = 2500;
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  // Shows the hint of the control under a screen point: CM_HINTSHOW goes to that control with the
  // nearest non-empty Hint upwards as the text, and may change or refuse it.
  void ActivateHint(TPoint CursorPos);
  // The pointer moved: a shown hint is asked again once the pointer leaves its CursorRect (or its
  // control); otherwise the hint comes after HintPause of rest.
  void HintMouseMove(TPoint ScreenPos);
  void CancelHint();
  // The hint being shown ("" when none) and its control.
  const std::string& CurrentHint() const noexcept { return FCurrentHint; }
  TControl* HintControl() const noexcept { return FHintControl; }

  bool ShowMainForm = true;
  std::string HelpFile = "QOR.CHM";
  // Opens HelpFile (a relative name: in the program's folder) with the desktop's opener; false,
  // and nothing done, when there is no such file.
  bool HelpContext(int Context);
  bool HelpCommand(int Command, std::intptr_t Data);

  TNotifyEvent OnHint, OnActivate, OnDeactivate;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  // Called by a modal loop each time it is about to wait for input while its form is open (the
  // test harness answers modal forms here).
  std::function<void(TCustomForm*)> OnModalWait;

  // Posted messages, delivered by the loop in order.
  void PostMessage(TControl* Control, std::uint32_t Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);
  bool IsMessagePosted(const TControl* Control, std::uint32_t Msg) const;
  // Delivers, in order, the posted messages whose windows are not behind a wait (TWait); true
  // when there were any. The others stay in their places until the wait ends.
  bool DeliverPostedMessages();
  // Whether a posted message may be delivered now.
  bool AnyPostedDeliverable() const;

 protected:
  friend class TCustomForm;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  struct TPosted {
    TWeakRef Target;
    const TControl* Raw;
    TMessage Msg;
  };
  std::string FTitle;
  bool FUpdateFormatSettings = true;
  bool FTerminated = false;
  TCustomForm* FMainForm = nullptr;
  std::function<void(TComponent*)> FCreatingRef;
  std::string FHint;
  TColor FHintColor = clInfoBk;
  bool FShowHint = true;
  std::string FCurrentHint;
  TControl* FHintControl = nullptr;
  class TTimer* FHintTimer = nullptr;
  TPoint FHintPos;
  TRect FHintRect;  // screen
  void HintTimerFired(TObject* Sender);
  std::deque<TPosted> FPosted;
  int FHandling = 0;
};

class TScreen : public TComponent {
  QOR_CLASS(TScreen, TComponent)
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  TCustomForm* ActiveForm() const noexcept { return FActiveForm; }
  TWinControl* ActiveControl() const;
  TCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TCursor v);
  int FormCount() const noexcept { return int(FForms.size()); }
  TCustomForm* Forms(int index) const;
  int CustomFormCount() const noexcept { return FormCount(); }
  int DataModuleCount() const noexcept { return int(FDataModules.size()); }
  TDataModule* DataModules(int index) const;
  int Width() const;
  int Height() const;
  int PixelsPerInch() const;
  // The names of the installed font families, sorted; the screen keeps the list (read once).
  TStrings* Fonts() const;

 private:
  friend class TCustomForm;
  friend class TDataModule;
  friend class TApplication;
  friend class TControl;
  void AddForm(TCustomForm* f);
  void RemoveForm(TCustomForm* f);
  void SetActiveForm(TCustomForm* f);
  void Restack(TCustomForm* f, bool top);
  // In front first: the most recently activated or brought to the front. The window system may
  // not tell its stacking (the offscreen platform has none), so the screen keeps its own.
  std::vector<TCustomForm*> FForms;
  std::vector<TDataModule*> FDataModules;
  TCustomForm* FActiveForm = nullptr;
  TCursor FCursor = crDefault;
  mutable TStringList* FFonts = nullptr;
};

class TMouse {
 public:
  TPoint CursorPos() const;
  // Moves the pointer where the window system allows it (not on Wayland); the model's idea of
  // the position follows in any case.
  void SetCursorPos(TPoint p);
  TControl* Capture() const { return GetCaptureControl(); }
  // The position native input last reported (no pointer warp).
  void NoteCursorPos(TPoint p) { FPos = p; }
  int WheelScrollLines = 3;

 private:
  TPoint FPos;
};

// The text clipboard (the backend's, or the process's own without one).
class TClipboard {
 public:
  std::string AsText() const;
  void SetAsText(const std::string& v);
  bool HasText() const { return !AsText().empty(); }
  void Clear() { SetAsText(""); }

 private:
  std::string FText;
};

extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;
TClipboard* Clipboard();

// The form's parent form (nil for none); for a control on a frame, the frame's form.
TCustomForm* GetParentForm(const TControl* Control);

// MessageBox flags and answers: platform/widgets/msgboxflags.h.


}  // namespace qor
