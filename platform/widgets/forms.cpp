/*
 * Implements the life of windows and of the program around them: forms, frames and data modules
 * build themselves from registered form texts, the application pumps messages, and the screen
 * tracks which form is in front. A new form enters the screen's list, hands its pointer to whoever
 * asked for it, reads its texts ancestor first and then fires its create event. The loop in
 * HandleMessage delivers posted messages, native events and due timers, and blocks only after idle
 * work. Modal forms run that same loop under a TWait, which also decides whose messages, idle work
 * and hints are held back. Event handlers may free the very object that called them, so weak
 * references are tested after such calls.
 */
#include "platform/widgets/forms.h"

#include "platform/classes/filer.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/stdctrls.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>

#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/launcher.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/graphics.h"

namespace qor {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

TClipboard* Clipboard() {
  static auto* clipboard = new TClipboard();
  return clipboard;
}

// ---------------------------------------------------------------------------------------------
// Form texts by class.
namespace {
// Both maps of state here are made on first use and never destroyed, so a registration made by
// another unit's static initialiser works whatever order the units start in.
std::map<TClass, std::string>& FormTexts() {
  static auto* texts = new std::map<TClass, std::string>();
  return *texts;
}
TFormTextReader& Reader() {
  static auto* reader = new TFormTextReader();
  return *reader;
}
}  // namespace

// A second registration for the same class replaces the first text. The map keeps its nodes in
// place, so a pointer from FindFormText stays valid but then shows the new text.
void RegisterFormText(TClass cls, std::string text) { FormTexts()[cls] = std::move(text); }

const std::string* FindFormText(TClass cls) {
  auto it = FormTexts().find(cls);
  return it == FormTexts().end() ? nullptr : &it->second;
}

void SetFormTextReader(TFormTextReader reader) { Reader() = std::move(reader); }

// When true, a class must have a text of its own; one registered only for an ancestor is no longer
// enough.
bool RequireDerivedFormResource = false;

// Applies the texts of a class and its ancestors to one instance, and returns false when none of
// them has a text. With C derived from B derived from TForm, and TForm as rootAncestor, the chain
// is collected as C, B and read as B, C, so the derived text works on what the base text has
// already built. The root ancestor's own text is not read.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor) {
  if (RequireDerivedFormResource && !FindFormText(instance->ClassType()))
    throw EResNotFound("Resource " + instance->ClassName() + " not found");
  std::vector<TClass> chain;
  for (TClass c = instance->ClassType(); c && c != rootAncestor; c = c->ClassParent()) chain.push_back(c);
  bool any = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::string* text = FindFormText(*it);
    if (!text) continue;
    // The reader is asked for only once a text is found, so a class without texts gives false here
    // rather than this error.
    if (!Reader()) throw EResNotFound("No form reader is installed to read the form text of " + (*it)->ClassName());
    Reader()(instance, *text);
    any = true;
  }
  return any;
}

// Climbs to the topmost parent, so a form docked inside another gives the outer form. The result
// is null when the topmost control is not a form, as for a control not yet placed anywhere.
TCustomForm* GetParentForm(const TControl* c) {
  if (!c) return nullptr;
  while (c->Parent()) c = c->Parent();
  return Cast<TCustomForm>(const_cast<TControl*>(c));
}

// ---------------------------------------------------------------------------------------------
// TCustomForm

namespace {
// Grows with each form made and each top-level form shown, and never goes back. TWait notes its
// value on starting, and a form with a higher serial was opened after that wait began.
std::uint64_t gFormsMade = 0;
}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FSerial(++gFormsMade) {
  FVisible = false;
  FColor = clBtnFace;
  SetParentColor(false);
  SetParentFont(false);
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 320, 240);
  // The form joins at the back of the list; activation moves it to the front.
  if (Screen) Screen->AddForm(this);
}

// FCreatedNew makes AfterConstruction skip the form text, so a form can be built wholly in code
// without any text registered for its class.
TCustomForm::TCustomForm(TComponent* AOwner, int) : TCustomForm(AOwner) { FCreatedNew = true; }

TCustomForm::~TCustomForm() {
  // BeforeDestruction has normally removed the form already; removing an absent form changes
  // nothing.
  if (Screen) Screen->RemoveForm(this);
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  // The caller's variable is filled before the text is read and before OnCreate, so handlers that
  // run during creation can already reach the form through it.
  if (Application) Application->TakeCreatingReference(this);
  // The plain base classes carry no text and must not fail for lack of one; a class derived from
  // them must find at least one in its chain.
  if (!FCreatedNew && ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass()) {
    if (!InitInheritedComponent(this, TForm::StaticClass()))
      throw EResNotFound("Resource " + ClassName() + " not found");
  }
  DoCreate();
}

void TCustomForm::BeforeDestruction() {
  // OnDestroy runs while the form is still whole. Its exceptions are reported instead of passed
  // on, so that the destruction goes through to the end.
  if (!ComponentState().Contains(csDestroying)) {
    try {
      DoDestroy();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  // The form leaves the screen's list and gives up the main form role before the base class takes
  // it apart, so loops over the forms no longer meet it.
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate.Assigned()) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy.Assigned()) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow.Assigned()) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide.Assigned()) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose.Assigned()) OnClose(this, Action);
}

// A docked form shows only as its parents allow, while a top-level one depends on its own flag
// alone.
bool TCustomForm::Showing() const {
  if (Parent()) return TWinControl::Showing();
  return Visible();
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::SetVisible(bool v) {
  if (Parent()) {
    TWinControl::SetVisible(v);
    return;
  }
  if (FVisible == v) {
    // The form holds itself shown; its window may not be (the window system let it go, or the
    // toolkit hid it): told to show, it shows again, so that the two agree.
    if (v && FPeer) FPeer->SetVisible(true);
    return;
  }
  // The handlers called below may free the form. After each of them the weak reference is tested
  // before a member is touched.
  TWeakRef self(this);
  VisibleChanging();
  if (v) {
    // Opened now: in front of the waits that run (TWait), as a window made now would be.
    FSerial = ++gFormsMade;
    // The position is worked out on the first showing only; later ones keep the place the window
    // has by then.
    if (!FPositioned) {
      FPositioned = true;
      TRect area = Rect(0, 0, Screen ? Screen->Width() : 1024, Screen ? Screen->Height() : 768);
      // With no main form, or when this form is itself the main one, the area stays that of the
      // screen.
      if ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) && Application &&
          Application->MainForm() && Application->MainForm() != this) {
        TCustomForm* m = Application->MainForm();
        area = m->BoundsRect();
      }
      // Centres within the area: a form of 320 by 240 on a screen of 1920 by 1080 gets Left (1920
      // - 320) / 2 = 800 and Top (1080 - 240) / 2 = 420. A form larger than the area gets a
      // negative offset from its corner.
      if (FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
          FPosition == poOwnerFormCenter)
        SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
                  Height());
    }
    // The flag covers OnShow and the activation, and each way out that leaves the form alive takes
    // it off again.
    FFormState.Include(fsShowing);
    try {
      DoShow();
    } catch (...) {
      if (self.Get()) FFormState.Exclude(fsShowing);
      throw;
    }
    if (!self.Get()) return;
    // Set after OnShow, so a handler still sees the form as hidden, and one that throws leaves it
    // so.
    FVisible = true;
    // The window system's own choice of a focus while the window appears is not the form's.
    try {
      HandleNeeded();
      if (FPeer) FPeer->SetVisible(true);
      Activate();
    } catch (...) {
      if (self.Get()) FFormState.Exclude(fsShowing);
      throw;
    }
    if (!self.Get()) return;
    FFormState.Exclude(fsShowing);
    // The focus is given only now, when the window is up: to the control remembered as active if
    // it can take it, else to one found by the tab order search.
    if (FActiveControl && FActiveControl->CanFocus()) {
      if (FActiveControl->Peer()) FActiveControl->Peer()->SetFocus();
    } else {
      if (TWinControl* c = FindNextControl(nullptr, true, true, false)) FocusControl(c);
    }
  } else {
    // OnHide runs while the form still counts as visible, the mirror of OnShow.
    DoHide();
    if (!self.Get()) return;
    FVisible = false;
    if (FPeer) FPeer->SetVisible(false);
    // A hidden form must not stay the active one. The list runs front to back, so the first
    // visible and enabled form found is the nearest behind; with none, no form is active.
    if (Screen && Screen->ActiveForm() == this) {
      TCustomForm* next = nullptr;
      for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f != this && f->Visible() && f->Enabled()) {
          next = f;
          break;
        }
      }
      Screen->SetActiveForm(next);
    }
  }
  if (self.Get()) Perform(CM_VISIBLECHANGED, v ? 1 : 0);
}

// Changes the state from the program's side. The field is set before the window is told, so a
// native report of the same state coming back ends at once in NativeWindowStateChanged.
void TCustomForm::SetWindowState(TWindowState v) {
  if (FWindowState == v) return;
  const TWindowState old = FWindowState;
  // The normal bounds are kept while the window is maximised and come back when it returns.
  if (old == wsNormal) FNormalBounds = BoundsRect();
  FWindowState = v;
  // The window manager restores first, so the normal bounds are not taken for maximised ones;
  // a maximised window gets the screen's bounds first and then what the window manager gives.
  if (v == wsNormal && FPeer) FPeer->SetWindowState(v);
  if (v == wsMaximized && Screen) {
    SetBounds(0, 0, Screen->Width(), Screen->Height());
  } else if (v == wsNormal && old == wsMaximized && FNormalBounds.Width() > 0) {
    SetBoundsRect(FNormalBounds);
  }
  if (v != wsNormal && FPeer) FPeer->SetWindowState(v);
}

// Takes over a state the window system has already applied. It only records: calling the window or
// setting bounds here would send the change back where it came from. The normal bounds are taken
// only on leaving the normal state, and only if they have a width.
void TCustomForm::NativeWindowStateChanged(TWindowState state, const TRect& normalBounds) {
  if (FWindowState == state) return;
  if (FWindowState == wsNormal && normalBounds.Width() > 0) FNormalBounds = normalBounds;
  FWindowState = state;
}

void TCustomForm::DefineProperties(TFiler* Filer) {
  TWinControl::DefineProperties(Filer);
  DefineIgnoredProperties(Filer, {"PixelsPerInch", "TextHeight", "OldCreateOrder", "Scaled", "DesignSize",
                                  "GlassFrame", "DefaultMonitor", "AutoScroll", "LCLVersion"});
}

namespace {
// The components Owner owns that no control holds: a root's non-visual ones.
void OwnedWithoutParent(TComponent* Owner, const TGetChildProc& Proc) {
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (TComponent* c = Owner->Components(i); !c->HasParent()) Proc(c);
}
}  // namespace

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // The base call gives the child controls. The parentless components follow, for the root alone,
  // so that a nested form or frame does not list its own as the root's.
  TWinControl::GetChildren(Proc, Root);
  if (Root == this) OwnedWithoutParent(this, Proc);
}

void TCustomFrame::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TWinControl::GetChildren(Proc, Root);
  if (Root == this) OwnedWithoutParent(this, Proc);
}

void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  if (Root == this) OwnedWithoutParent(this, Proc);
}

void TDataModule::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  DefineIgnoredProperties(Filer, {"PixelsPerInch", "TextHeight", "OldCreateOrder", "Height", "Width",
                                  "HorizontalOffset", "VerticalOffset", "LCLVersion"});
}

// The notification tells this form when the menu is freed, so that Notification can clear the
// field. Setting the same menu again removes and renews the request.
void TCustomForm::SetMenu(TMainMenu* v) {
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = v;
  if (v) v->FreeNotification(this);
  MenuChanged();
}

// Gives 0 without a menu or when no top-level item is visible, which also tells the callers to
// show no bar. Otherwise it is the font's text height plus 8: text 16 high makes a bar of 24.
int TCustomForm::MenuBarHeight() const {
  if (!FMenu || !FMenu->Items()) return 0;
  bool any = false;
  for (int i = 0; i < FMenu->Items()->Count() && !any; ++i) any = FMenu->Items()->Items(i)->Visible();
  if (!any) return 0;
  return MeasureText(Font(), "Wg").cy + 8;
}

TRect TCustomForm::ClientRect() const {
  TRect r = TWinControl::ClientRect();
  // The bar is taken off the client height, and a window lower than its bar gets an empty area
  // rather than a negative one.
  r.Bottom = std::max(r.Top, r.Bottom - MenuBarHeight());
  return r;
}

void TCustomForm::MenuChanged() {
  // During loading the menu may still be half built; Loaded calls this again once everything is in
  // place.
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading)) return;
  if (FPeer) FPeer->SetMenuBar(MenuBarHeight() > 0 ? FMenu : nullptr, MenuBarHeight());
  Realign();
}

void TCustomForm::InitializePeer() {
  TWinControl::InitializePeer();
  // The menu and the window state may have been set before the window existed, when there was
  // nothing to tell, so they are passed on here.
  if (MenuBarHeight() > 0) FPeer->SetMenuBar(FMenu, MenuBarHeight());
  // A window maximised before it had a handle opens maximised.
  if (FWindowState != wsNormal) FPeer->SetWindowState(FWindowState);
}

// The screen keeps the single active form and calls SetActiveFlag on the old and the new one, so
// the activation events come from there and not from here.
void TCustomForm::Activate() {
  if (Screen) Screen->SetActiveForm(this);
}

void TCustomForm::SetActiveFlag(bool v) {
  // The events fire on a real change only, however often the form is activated.
  if (FActive == v) return;
  FActive = v;
  if (v) {
    FFormState.Include(fsActivated);
    if (OnActivate.Assigned()) OnActivate(this);
  } else {
    if (OnDeactivate.Assigned()) OnDeactivate(this);
  }
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Activate();
  if (FActiveControl && FActiveControl->Peer()) FActiveControl->Peer()->SetFocus();
  else if (FPeer) FPeer->Activate();
}

void TCustomForm::SetActiveControl(TWinControl* v) {
  if (v == FActiveControl) return;
  // The form itself and controls outside it are refused, even during loading; null is allowed and
  // means no active control.
  if (v && (v == this || !ContainsControl(v))) throw EInvalidOperation("Invalid active control");
  // While the form is loading or hidden the choice is only remembered, and SetVisible gives it the
  // focus when the form opens. On a visible form the change goes through the control's own
  // SetFocus.
  if (ComponentState().Contains(csLoading) || !FVisible || !v) {
    FActiveControl = v;
    return;
  }
  v->SetFocus();
}

// Moves the active control and tells the controls between. Going from an edit in panel A to one in
// panel B, the exits run from the edit outwards to A, then the entries from B inwards to the new
// edit; a parent holding both hears nothing. Null, or the form itself, means that no control is
// active.
void TCustomForm::FocusControl(TWinControl* c) {
  if (c == this) c = nullptr;
  if (c == FActiveControl) {
    if (c && c->Peer() && FVisible) c->Peer()->SetFocus();
    return;
  }
  // An exit or enter handler asked for another focus. Only the field changes, without a second
  // round of events inside the first; the outer call looks at the field again before it gives the
  // native focus.
  if (FFocusing) {
    FActiveControl = c;
    return;
  }
  FFocusing = true;
  // Clears the flag on every way out, an exception included, unless a handler has freed the form.
  struct Reset {
    TCustomForm* f;
    TWeakRef ref;
    ~Reset() {
      if (ref.Get()) f->FFocusing = false;
    }
  } reset{this, TWeakRef(this)};
  TWinControl* old = FActiveControl;
  if (old) {
    for (TWinControl* w = old; w && w != this; w = w->Parent()) {
      if (c && w->ContainsControl(c)) break;
      TWeakRef alive(w);
      w->Perform(CM_EXIT);
      w->DoExit();
      // The control was freed by its own exit handler, so its parent can no longer be read and the
      // walk ends.
      if (!alive.Get()) break;
    }
  }
  FActiveControl = c;
  if (c) {
    std::vector<TWinControl*> enter;
    for (TWinControl* w = c; w && w != this; w = w->Parent()) {
      if (old && w->ContainsControl(old)) break;
      enter.push_back(w);
    }
    // Collected from the inside out and told from the outside in, so a container is entered before
    // what it holds.
    for (auto it = enter.rbegin(); it != enter.rend(); ++it) {
      (*it)->Perform(CM_ENTER);
      (*it)->DoEnter();
    }
    // Skipped if an enter handler has moved the active control elsewhere in the meantime.
    if (FActiveControl == c && c->Peer() && FVisible) c->Peer()->SetFocus();
  }
}

// Removing a container also drops an active control somewhere inside it, which would otherwise be
// left dangling.
void TCustomForm::ControlRemoved(TControl* c) {
  if (FActiveControl && c && (FActiveControl == c || (Is<TWinControl>(c) && static_cast<TWinControl*>(c)->ContainsControl(FActiveControl))))
    FActiveControl = nullptr;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMenu) {
    // Cleared first, because MenuChanged reads the field to work out the bar's height and would
    // use the menu that is going away.
    FMenu = nullptr;
    MenuChanged();
  }
  if (auto* l = Cast<TCustomActionList>(AComponent)) std::erase(FActionLists, l);
  if (auto* c = Cast<TControl>(AComponent)) ControlRemoved(c);
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  if (FMenu) MenuChanged();
  // The text may have named an active control that ended up outside this form.
  if (FActiveControl && !ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

// --- Modal protocol ---
namespace {
// The windows the modal forms running now disabled, once for each run that did (a window freed
// meanwhile leaves a void entry). A wait begun inside the run lifts this for its own windows.
std::vector<TWeakRef> gModalDisabled;
bool ModalDisabled(const TCustomForm* f) {
  return f && std::any_of(gModalDisabled.begin(), gModalDisabled.end(), [f](const TWeakRef& m) { return m.Get() == f; });
}
}  // namespace

// Runs the form until FModalResult is set and accepted, and returns that value. The other visible
// windows are disabled for the time and enabled again afterwards. A form freed while it runs, or a
// program that terminates, gives mrCancel.
TModalResult TCustomForm::ShowModal() {
  // The form must be hidden, enabled, not already modal and no MDI child; the flag catches a
  // second call made while the first still runs.
  if (FVisible || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  // A control behind that held the mouse would otherwise keep receiving it while the modal form is
  // open.
  SetCaptureControl(nullptr);
  TWeakRef self(this);
  TCustomForm* prevActive = Screen ? Screen->ActiveForm() : nullptr;
  // The previous form and control may be freed while the modal loop runs, so only weak references
  // are kept for returning to them.
  TWeakRef prevRef(prevActive);
  TWinControl* prevControl = prevActive ? prevActive->ActiveControl() : nullptr;
  TWeakRef prevControlRef(prevControl);
  // Holds just the windows this run disabled. If form M disables A and then opens a modal form N,
  // N disables M alone, since A is disabled already; the end of N enables M, and A waits for the
  // end of M.
  std::vector<TWeakRef> disabled;
  if (Screen)
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      // A hidden window stays enabled: shown from the modal form, it is in front of it.
      if (f != this && f->Enabled() && f->Visible()) {
        disabled.emplace_back(f);
        gModalDisabled.emplace_back(f);
        f->SetEnabled(false);
      }
    }
  FFormState.Include(fsModal);
  FModalResult = mrNone;
  // The windows behind wait for the form's end: what reaches them (a posted rebuild, a timer's
  // tick) could free what the form works on.
  std::optional<TWait> wait(std::in_place, this);
  auto finish = [&]() {
    // The wait ends first, so the windows enabled and activated below no longer count as being
    // behind it.
    wait.reset();
    if (self.Get()) {
      FFormState.Exclude(fsModal);
      try {
        // Swallowed, because this cleanup also runs while another exception is on its way, and the
        // steps after it must still enable the other windows.
        Hide();
      } catch (...) {
      }
    }
    for (auto& r : disabled) {
      // Takes out one entry per window, leaving those of other runs. A freed window compares as
      // null on both sides, so one void entry goes in its place.
      if (auto it = std::find_if(gModalDisabled.begin(), gModalDisabled.end(),
                                 [&](const TWeakRef& m) { return m.Get() == r.Get(); });
          it != gModalDisabled.end())
        gModalDisabled.erase(it);
      if (auto* f = static_cast<TCustomForm*>(static_cast<TObject*>(r.Get()))) f->SetEnabled(true);
    }
    // The previous window comes back only if it still lives and is visible, and its control only
    // if it can take the focus.
    if (auto* p = static_cast<TCustomForm*>(static_cast<TObject*>(prevRef.Get())); p && p->Visible()) {
      p->Activate();
      if (p->Peer()) p->Peer()->Activate();
      auto* pc = static_cast<TWinControl*>(static_cast<TObject*>(prevControlRef.Get()));
      if (pc && pc->CanFocus()) {
        try {
          p->FocusControl(pc);
        } catch (...) {
        }
      }
    }
  };
  try {
    Show();
    while (self.Get()) {
      // A result is a request to close. CloseModal puts it back to mrNone when the form refuses,
      // and the loop then goes on waiting.
      if (FModalResult != mrNone) {
        CloseModal();
        if (!self.Get() || FModalResult != mrNone) break;
        continue;
      }
      // A terminating program ends the run without asking CloseQuery.
      if (!Application || Application->Terminated()) {
        FModalResult = mrCancel;
        break;
      }
      // The hook runs on each pass before the loop may block. If it sets a result, the next pass
      // takes it through CloseModal like any other.
      if (Application->OnModalWait) {
        Application->OnModalWait(this);
        if (!self.Get() || FModalResult != mrNone) continue;
      }
      // An exception that escapes from here ends the modal run: the cleanup is done and the caller
      // of ShowModal receives it.
      Application->HandleMessage();
    }
  } catch (...) {
    finish();
    throw;
  }
  TModalResult result = self.Get() ? FModalResult : mrCancel;
  finish();
  return result;
}

// Asks the form whether the result may stand. A refused query leaves caNone, which resets the
// result; an accepted one starts from caHide, which OnClose may change. The hiding itself is left
// to the end of ShowModal.
void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  TWeakRef self(this);
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (!self.Get()) return;
  // Release only posts a message when there is an application, so ShowModal can still read the
  // result before the form is freed.
  if (action == caNone) FModalResult = mrNone;
  else if (action == caFree) Release();
}

// An MDI parent asks its children first, and the first refusal settles it without asking the
// others or the parent's own handler.
bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (FFormStyle == fsMDIForm)
    for (int i = 0; i < MDIChildCount(); ++i)
      if (!MDIChildren(i)->CloseQuery()) return false;
  if (OnCloseQuery.Assigned()) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form is not closed here: the result is set, and the loop in ShowModal asks CloseQuery
  // and OnClose on its next pass.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  TWeakRef self(this);
  if (!CloseQuery() || !self.Get()) return;
  TCloseAction action = caHide;
  // Without this default an MDI child would vanish on closing; it minimises if it has the minimise
  // button, else stays. OnClose may choose otherwise.
  if (FFormStyle == fsMDIChild) action = FBorderIcons.Contains(biMinimize) ? caMinimize : caNone;
  DoClose(action);
  if (!self.Get() || action == caNone) return;
  // Closing the main form ends the program whatever the action is, unless it is caNone.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::NativeClose() {
  // A window behind a wait is not closed under it (its close would free what the wait works on):
  // the wait's window comes to the front instead, to be answered first.
  if (TWait::TurnedAway(this)) return;
  Close();
}

// Freeing is put off to a posted message so that the handler that asked for it can return first.
// The message holds the form weakly, so a second Release finds nothing left to free. Without an
// application there is no queue, and the form goes at once.
void TCustomForm::Release() {
  if (Application) Application->PostMessage(this, CM_RELEASE);
  else Free();
}

void TCustomForm::CMRelease(TMessage&) { Free(); }

namespace {
// The message offered to the form's visible, enabled controls in tab order until one takes it.
void OfferInTabOrder(TCustomForm* form, TMessage& m) {
  std::vector<TWinControl*> all;
  form->GetTabOrderList(all);
  for (TWinControl* w : all) {
    if (!w->Visible() || !w->Enabled()) continue;
    if (w->Perform(m.Msg, m.WParam, m.LParam) != 0) {
      m.Result = 1;
      return;
    }
  }
}
}  // namespace

void TCustomForm::CMDialogKey(TMessage& m) {
  TShiftState shift = KeysToShiftState(m.LParam);
  // Tab moves forward and Shift+Tab backward. With Ctrl or Alt held the key is offered to the
  // controls like any other.
  if (m.WParam == VK_TAB && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
    SelectNext(FActiveControl, !shift.Contains(ssShift), true);
    m.Result = 1;
    return;
  }
  // Enter and Escape go to the default and cancel buttons.
  OfferInTabOrder(this, m);
}

// A letter typed on a button (a text control keeps its letters) answers the button whose caption
// marks it, as a classic dialog's buttons do.
void TCustomForm::CMDialogChar(TMessage& m) {
  if (Cast<TButtonControl>(FActiveControl)) OfferInTabOrder(this, m);
}

void TCustomForm::RegisterHandlers() {
  RegisterMessageHandler<TCustomForm>(CM_RELEASE, &TCustomForm::CMRelease);
  RegisterMessageHandler<TCustomForm>(CM_DIALOGCHAR, &TCustomForm::CMDialogChar);
  RegisterMessageHandler<TCustomForm>(CM_DIALOGKEY, &TCustomForm::CMDialogKey);
}

// --- Shortcuts and actions ---
namespace {
// A frame owns its action lists itself, so a search of the form's own components alone would miss
// them; frames inside frames are followed too.
void CollectActionLists(TComponent* root, std::vector<TCustomActionList*>& out) {
  for (TComponent* c : root->ComponentList()) {
    if (auto* l = Cast<TCustomActionList>(c)) out.push_back(l);
    else if (Is<TCustomFrame>(c)) CollectActionLists(c, out);
  }
}
// The drop-down menus of the tool buttons that show: a window whose menu is a tool button's
// serves their items' shortcuts as it would a menu bar's (a hidden page's bar is skipped).
void CollectDropdownMenus(TWinControl* w, std::vector<TWeakRef>& out) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    if (!c->Visible()) continue;
    if (auto* b = Cast<TToolButton>(c)) {
      TPopupMenu* m = b->DropdownMenu();
      // A menu shared by several buttons is listed once, so its shortcut is not tried twice.
      if (m && std::none_of(out.begin(), out.end(), [m](const TWeakRef& r) { return r.Get() == m; })) out.emplace_back(m);
    } else if (auto* cw = Cast<TWinControl>(c)) {
      CollectDropdownMenus(cw, out);
    }
  }
}
void UpdateControlActions(TWinControl* w) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    if (c->ActionLink()) c->ActionLink()->Update();
    // The contents of a hidden container are skipped, which spares the controls on closed pages;
    // the container's own link is still updated.
    if (auto* cw = Cast<TWinControl>(c); cw && cw->Visible()) UpdateControlActions(cw);
  }
}
}  // namespace

// Offers a key to the form's OnShortCut, then the menus, the action lists and last the menus of
// tool buttons, and stops at the first that takes it. True means that the key is used up.
bool TCustomForm::IsShortCut(TWMKey& Message) {
  bool handled = false;
  if (OnShortCut.Assigned()) OnShortCut(Message, handled);
  if (handled) return true;
  TShortCut sc = ShortCut(Message.CharCode, KeysToShiftState(Message.KeyData));
  // The low byte holds the key itself; zero there leaves only modifiers, which make no shortcut.
  if ((sc & 0xFF) == 0) return false;
  // The main menu, the pop-up menus the form owns and the focused control's pop-up menu.
  if (MenusIsShortCut(this, sc)) return true;
  std::vector<TCustomActionList*> lists;
  CollectActionLists(this, lists);
  // Lists added from outside join those the form owns, each once, as a list may be in both.
  for (auto* l : FActionLists)
    if (std::find(lists.begin(), lists.end(), l) == lists.end()) lists.push_back(l);
  // A list may run code that frees another one even when it does not take the key, so each is
  // looked up afresh before its turn.
  std::vector<TWeakRef> refs(lists.begin(), lists.end());
  for (auto& r : refs)
    if (auto* l = static_cast<TCustomActionList*>(static_cast<TObject*>(r.Get())))
      if (l->IsShortCut(sc)) return true;
  // Last, so that a key the lists answer keeps its meaning: the items the tool buttons drop
  // down, such as a wizard's start action that a bar put there from a form of its own.
  std::vector<TWeakRef> menus;
  CollectDropdownMenus(this, menus);
  for (auto& r : menus)
    if (auto* m = static_cast<TMenu*>(static_cast<TObject*>(r.Get())))
      if (m->IsShortCut(sc)) return true;
  return false;
}

void TCustomForm::AddActionList(TCustomActionList* list) {
  if (!list || std::find(FActionLists.begin(), FActionLists.end(), list) != FActionLists.end()) return;
  FActionLists.push_back(list);
  // Asks to be told when the list is freed; Notification then takes it out of FActionLists.
  list->FreeNotification(this);
}

void TCustomForm::RemoveActionList(TCustomActionList* list) { std::erase(FActionLists, list); }

// Lets the action lists settle their actions first and then brings the controls linked to them up
// to date. The application calls it when idle.
void TCustomForm::UpdateActions() {
  if (ComponentState().Contains(csDesigning)) return;
  std::vector<TCustomActionList*> lists;
  CollectActionLists(this, lists);
  for (auto* l : FActionLists)
    if (std::find(lists.begin(), lists.end(), l) == lists.end()) lists.push_back(l);
  for (auto* l : lists) l->UpdateActions();
  UpdateControlActions(this);
}

// --- MDI ---
TCustomForm* TCustomForm::ActiveMDIChild() const {
  if (FFormStyle != fsMDIForm || !Screen) return nullptr;
  // The screen's list runs front to back, so the first visible child found is the one in front.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->FormStyle() == fsMDIChild && f->Visible()) return f;
  }
  return nullptr;
}

// Hidden children count too, and MDIChildren numbers them the same way.
int TCustomForm::MDIChildCount() const {
  if (FFormStyle != fsMDIForm || !Screen) return 0;
  int n = 0;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->FormStyle() == fsMDIChild) ++n;
  return n;
}

TCustomForm* TCustomForm::MDIChildren(int index) const {
  if (FFormStyle == fsMDIForm && Screen)
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      // The index is counted down on MDI children only. For the list main, A, dialog, B and index
      // 1, A lowers it to 0 and B is returned. A negative index never meets 0 and ends in the
      // exception.
      if (f->FormStyle() == fsMDIChild && index-- == 0) return f;
    }
  throw EListError("MDI child index out of bounds");
}

void TCustomForm::Next() {
  int n = MDIChildCount();
  // Shows the rearmost child: with A, B, C from front to back it is C, at index 3 - 1 = 2. A
  // single child is left alone.
  if (n > 1) MDIChildren(n - 1)->Show();
}

void TCustomForm::Previous() {
  int n = MDIChildCount();
  // Shows the child just behind the front one.
  if (n > 1) MDIChildren(1)->Show();
}

// ---------------------------------------------------------------------------------------------
TCustomFrame::TCustomFrame(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 320, 240);
}

void TCustomFrame::AfterConstruction() {
  TWinControl::AfterConstruction();
  // An instance marked csDesignInstance reads no text here, and the plain frame classes have none
  // to read.
  if (ClassType() != TFrame::StaticClass() && ClassType() != TCustomFrame::StaticClass() &&
      !ComponentState().Contains(csDesignInstance)) {
    if (!InitInheritedComponent(this, TFrame::StaticClass()))
      throw EResNotFound("Resource " + ClassName() + " not found");
  }
}

// ---------------------------------------------------------------------------------------------
TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  if (Screen) Screen->FDataModules.push_back(this);
}

TDataModule::TDataModule(TComponent* AOwner, int) : TDataModule(AOwner) { FCreatedNew = true; }

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  // Same order as for a form: the caller's variable, then the text, then OnCreate, so the handler
  // finds the module complete and reachable.
  if (Application) Application->TakeCreatingReference(this);
  if (!FCreatedNew && ClassType() != TDataModule::StaticClass()) {
    if (!InitInheritedComponent(this, TDataModule::StaticClass()))
      throw EResNotFound("Resource " + ClassName() + " not found");
  }
  if (OnCreate.Assigned()) OnCreate(this);
}

void TDataModule::BeforeDestruction() {
  if (!ComponentState().Contains(csDestroying) && OnDestroy.Assigned()) {
    // An exception from the handler is reported and not passed on, so the module still leaves the
    // screen's list and is taken apart.
    try {
      OnDestroy(this);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  if (Screen) std::erase(Screen->FDataModules, this);
  TComponent::BeforeDestruction();
}

void TDataModule::ValidateInsert(TComponent* AComponent) {
  // A form stands on its own: a module may own one (the main data module owns the windows it
  // opens), never a control placed inside it.
  if (Is<TControl>(AComponent) && !Is<TCustomForm>(AComponent))
    throw EComponentError("Controls cannot be added to a data module (" + AComponent->ClassName() + ")");
  TComponent::ValidateInsert(AComponent);
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // The title starts as the program's file name without its folder: "/usr/bin/tool" gives "tool",
  // and a name without a slash is kept whole.
  std::string exe = ParamStr(0);
  auto slash = exe.find_last_of('/');
  FTitle = slash == std::string::npos ? exe : exe.substr(slash + 1);
}

TApplication::~TApplication() {
  // The hint timer has no owner, so nothing else frees it.
  if (FHintTimer) FHintTimer->Free();
}

void TApplication::Initialize() {}

// Builds a component owned by the application and passes it to setRef. Forms and data modules are
// passed on early, from their AfterConstruction; the call after construction also covers component
// classes that do not do this.
void TApplication::CreateForm(TClass cls, std::function<void(TComponent*)> setRef) {
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass()))
    throw EInvalidCast("CreateForm: " + std::string(cls ? cls->ClassName() : "nil") + " is not a component class");
  // A copy, since TakeCreatingReference empties the field and setRef is needed again below.
  FCreatingRef = setRef;
  TObject* obj = nullptr;
  try {
    obj = cls->Construct(this);
  } catch (...) {
    FCreatingRef = nullptr;
    // The early call may already have stored a pointer to the object whose construction then
    // failed, so the variable is set back to null.
    if (setRef) setRef(nullptr);
    throw;
  }
  FCreatingRef = nullptr;
  auto* comp = static_cast<TComponent*>(obj);
  if (setRef) setRef(comp);
  // The first form made this way becomes the main form; data modules created before it do not take
  // the role.
  if (!FMainForm)
    if (auto* f = Cast<TCustomForm>(comp)) FMainForm = f;
}

void TApplication::CreateForm(TClass cls, TComponent** ref) {
  CreateForm(cls, [ref](TComponent* c) {
    if (ref) *ref = c;
  });
}

void TApplication::TakeCreatingReference(TComponent* Instance) {
  if (!FCreatingRef) return;
  // Emptied before the call, so the reference goes to the first form or module being built and not
  // to others that its text or OnCreate creates.
  auto set = std::move(FCreatingRef);
  FCreatingRef = nullptr;
  set(Instance);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

// Without a main form it returns at once. An exception from one pass is reported and the loop goes
// on; only Terminate ends it.
void TApplication::Run() {
  if (!FMainForm) return;
  if (ShowMainForm) FMainForm->Show();
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  // The loop may be blocked waiting for native events and would not see the flag until one came.
  if (WidgetBackend()) WidgetBackend()->WakeUp();
}

// Handles what is ready now and returns: it neither blocks nor does idle work, which suits a long
// calculation that wants the windows kept alive.
void TApplication::ProcessMessages() {
  if (WidgetBackend()) WidgetBackend()->ProcessEvents(false, 0);
  DeliverPostedMessages();
  FireDueTimers();
}

// One pass of the loop. Idle work is done only when the pass found no posted message or due timer,
// and the pass blocks only if there is still nothing to do after that.
void TApplication::HandleMessage() {
  bool busy = DeliverPostedMessages();
  if (TWidgetBackend* b = WidgetBackend()) b->ProcessEvents(false, 0);
  int wait = MsUntilNextTimer();
  if (wait == 0) {
    FireDueTimers();
    busy = true;
  }
  // A message that a wait's end let go is delivered now, not at the next native event.
  if (busy || AnyPostedDeliverable() || FTerminated) return;
  Idle();
  // Idle work may have posted a message or ended the program, and blocking now would delay it.
  if (AnyPostedDeliverable() || FTerminated) return;
  if (TWidgetBackend* b = WidgetBackend()) {
    // A test clock moves only when told: real waiting is kept short then.
    if (Clock() != nullptr && dynamic_cast<TSystemClock*>(Clock()) == nullptr) wait = 10;
    b->ProcessEvents(true, wait);
  }
}

void TApplication::Idle() {
  bool done = true;
  try {
    // The idle work belongs to no window: it waits for a wait's end; the windows in front of the
    // wait update their actions all the same.
    if (OnIdle.Assigned() && !TWait::Behind(static_cast<const TCustomForm*>(nullptr))) OnIdle(this, done);
    // An OnIdle handler that sets done to false keeps the action updates from running on this
    // pass.
    if (done && Screen) {
      // Updating actions may free or reorder forms, so the list is copied as weak references
      // before the first update.
      std::vector<TWeakRef> forms;
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (!TWait::Behind(Screen->Forms(i))) forms.emplace_back(Screen->Forms(i));
      for (auto& r : forms)
        if (auto* f = static_cast<TCustomForm*>(static_cast<TObject*>(r.Get())); f && f->Visible()) f->UpdateActions();
    }
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::HandleException(TObject* Sender) {
  // Called where no exception is being handled (a script's call): nothing to pass on.
  if (FHandling > 0 || !std::current_exception()) return;
  ++FHandling;
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } guard{FHandling};
  try {
    // Throws the current exception again to sort it by type. EAbort ends silently, and exceptions
    // of other kinds are wrapped so that OnException gets the same type each time.
    throw;
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException.Assigned()) OnException(Sender, e);
    else ShowException(e);
  } catch (std::exception& e) {
    Exception ex(e.what());
    if (OnException.Assigned()) OnException(Sender, ex);
    else ShowException(ex);
  } catch (...) {
    Exception ex("Unknown exception");
    if (OnException.Assigned()) OnException(Sender, ex);
    else ShowException(ex);
  }
}

void TApplication::ShowException(const Exception& E) {
  std::string msg = E.Message();
  // "File not found" is shown as "File not found."; an empty message stays empty.
  if (!msg.empty() && msg.back() != '.') msg += '.';
  MessageBox(msg, FTitle, MB_OK | MB_ICONSTOP);
}

std::string TApplication::ExeName() const { return ParamStr(0); }

void TApplication::BringToFront() {
  if (FMainForm && FMainForm->Peer()) FMainForm->Peer()->Activate();
}

bool TApplication::Active() const { return Screen && Screen->ActiveForm(); }

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  return RunMessageBox(Text, Caption, Flags);
}

void TApplication::SetHint(const std::string& v) {
  if (FHint == v) return;
  FHint = v;
  if (OnHint.Assigned()) OnHint(this);
}

namespace {
// A hint may hold two texts: "Save|Save the document" gives "Save" for the small window and "Save
// the document" for OnHint. Without a bar both are the whole text.
std::string ShortHint(const std::string& h) {
  auto p = h.find('|');
  return p == std::string::npos ? h : h.substr(0, p);
}
std::string LongHint(const std::string& h) {
  auto p = h.find('|');
  return p == std::string::npos ? h : h.substr(p + 1);
}
}  // namespace

void TApplication::ActivateHint(TPoint CursorPos) {
  TControl* c = FindControlAtScreen(CursorPos);
  TControl* owner = c;
  while (owner && owner->Hint().empty()) owner = owner->Parent();
  // The pointer passes over the windows behind a wait, but they show no hints.
  if (!c || !c->ShowHint() || !FShowHint || TWait::Behind(static_cast<const TComponent*>(c))) {
    CancelHint();
    return;
  }
  const std::string hint = owner ? owner->Hint() : std::string();
  THintInfo info;
  info.HintControl = c;
  info.CursorPos = c->ScreenToClient(CursorPos);
  info.HintPos = Point(CursorPos.X, CursorPos.Y + 20);
  info.CursorRect = c->ClientRect();
  info.HintStr = ShortHint(hint);
  info.HideTimeout = HintHidePause;
  // The control may change the text, position or rectangle in info. A nonzero answer or an empty
  // text means no hint.
  if (c->Perform(CM_HINTSHOW, 0, reinterpret_cast<std::intptr_t>(&info)) != 0 || info.HintStr.empty()) {
    CancelHint();
    return;
  }
  FHintControl = c;
  FCurrentHint = info.HintStr;
  // The rectangle is turned into screen coordinates, which HintMouseMove compares with the pointer
  // to see whether the shown hint still applies.
  const TPoint tl = c->ClientToScreen(Point(info.CursorRect.Left, info.CursorRect.Top));
  FHintRect = Rect(tl.X, tl.Y, tl.X + info.CursorRect.Width(), tl.Y + info.CursorRect.Height());
  SetHint(LongHint(hint));
  if (WidgetBackend()) WidgetBackend()->ShowHint(FCurrentHint, info.HintPos);
}

// While a hint is up, moving out of its rectangle or onto another control changes it at once.
// Otherwise each move starts the pause again, so a hint comes only when the pointer rests.
void TApplication::HintMouseMove(TPoint ScreenPos) {
  FHintPos = ScreenPos;
  if (FHintControl) {
    if (FHintRect.Contains(ScreenPos) && FindControlAtScreen(ScreenPos) == FHintControl) return;
    ActivateHint(ScreenPos);
    return;
  }
  if (!FShowHint) return;
  if (!FHintTimer) {
    // Not owned: the application's components are freed wholesale between sessions.
    FHintTimer = New<TTimer>(nullptr);
    // A hint shows in front of a wait too; it reaches nothing the wait uses.
    FHintTimer->SetRunsWhileWaiting(true);
    FHintTimer->SetOnTimer(BindNotify<&TApplication::HintTimerFired>(this));
  }
  // Switched off and on to restart the count; a pause of 0 or less is raised to 1 millisecond.
  FHintTimer->SetEnabled(false);
  FHintTimer->SetInterval(std::uint32_t(std::max(1, HintPause)));
  FHintTimer->SetEnabled(true);
}

void TApplication::HintTimerFired(TObject*) {
  // The timer would repeat, but one firing per rest of the pointer is wanted.
  FHintTimer->SetEnabled(false);
  ActivateHint(FHintPos);
}

void TApplication::CancelHint() {
  bool shown = FHintControl != nullptr;
  FHintControl = nullptr;
  FCurrentHint.clear();
  // The backend is told only if a hint was up, so this may be called on every move without cost to
  // it.
  if (shown && WidgetBackend()) WidgetBackend()->HideHint();
}

bool TApplication::HelpContext(int) {
  // The help file opens whole with the desktop's opener (it has no topics to go to); a relative
  // name is looked for in the program's folder. Without an existing file nothing happens.
  if (HelpFile.empty()) return false;
  std::string name = HelpFile;
  if (name[0] != '/') name = ExtractFilePath(ExpandFileName(ExeName())) + name;
  if (!FileExists(name)) return false;
  Launcher()->OpenDocument(name);
  return true;
}
bool TApplication::HelpCommand(int, std::intptr_t) { return false; }

void TApplication::PostMessage(TControl* Control, std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  if (!Control) throw EInvalidArgument("PostMessage: no control");
  // The weak reference guards the delivery and the raw pointer serves comparisons in
  // IsMessagePosted. The wake-up lets a blocked loop see the message.
  FPosted.push_back(TPosted{TWeakRef(Control), Control, TMessage{Msg, WParam, LParam, 0}});
  if (WidgetBackend()) WidgetBackend()->WakeUp();
}

bool TApplication::IsMessagePosted(const TControl* Control, std::uint32_t Msg) const {
  for (const auto& p : FPosted)
    if (p.Raw == Control && p.Msg.Msg == Msg && p.Target.Get()) return true;
  return false;
}

bool TApplication::AnyPostedDeliverable() const {
  for (const auto& p : FPosted)
    if (auto* target = static_cast<TControl*>(static_cast<TObject*>(p.Target.Get())); target && !TWait::Behind(target))
      return true;
  return false;
}

// Delivers what was queued on entry. If A, B and C wait, A is behind a wait and B posts D, then B
// and C are delivered and the queue becomes A, D. The result says whether anything was delivered.
bool TApplication::DeliverPostedMessages() {
  // Those posted meanwhile wait for the next pass; those to a window behind a wait keep their
  // places, so that they come in the order they were posted once it ends.
  std::deque<TPosted> kept;
  std::size_t n = FPosted.size();
  bool any = false;
  // A handler may run a loop of its own that empties the queue, so the count taken at the start is
  // not relied on alone.
  for (std::size_t i = 0; i < n && !FPosted.empty(); ++i) {
    // Taken out before it is performed, so a loop run by the handler does not deliver it a second
    // time.
    TPosted p = std::move(FPosted.front());
    FPosted.pop_front();
    auto* target = static_cast<TControl*>(static_cast<TObject*>(p.Target.Get()));
    if (!target) continue;
    if (TWait::Behind(target)) {
      kept.push_back(std::move(p));
      continue;
    }
    any = true;
    try {
      target->Perform(p.Msg.Msg, p.Msg.WParam, p.Msg.LParam);
    } catch (...) {
      HandleException(target);
    }
  }
  FPosted.insert(FPosted.begin(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  return any;
}

// ---------------------------------------------------------------------------------------------
namespace {
// The innermost wait; the others hang behind it through FOuter. Waits must end in the reverse of
// the order they began, as scoped objects do.
TWait* gWait = nullptr;

// The window a component lives in: a control's form, else the first form among its owners.
const TCustomForm* WindowOf(const TComponent* c) {
  // Goes up the owners, so a component without a window, such as a timer, counts with the form
  // that owns it. Null means it belongs to no window.
  for (; c; c = c->Owner()) {
    if (auto* ctl = Cast<TControl>(const_cast<TComponent*>(c)))
      if (const TCustomForm* f = GetParentForm(ctl)) return f;
    if (auto* f = Cast<TCustomForm>(const_cast<TComponent*>(c))) return f;
  }
  return nullptr;
}
}  // namespace

TWait::TWait(TCustomForm* window, TCustomForm* also)
    : FWindow(window), FAlso(also), FFormsBefore(gFormsMade), FStatements(StatementWaits()), FOuter(gWait) {
  gWait = this;
  NoteWaitBegun();
  // The wait's own windows hear the user while it is the innermost, whatever modal form it runs
  // inside: one disabled by that form's run is enabled for the wait (the user's way to answer it,
  // such as its "Прервать"). One the code disabled stays so.
  TCustomForm* own[2] = {window, window == also ? nullptr : also};
  for (int i = 0; i < 2; ++i)
    if (own[i] && !own[i]->Enabled() && ModalDisabled(own[i])) {
      own[i]->SetEnabled(true);
      // Remembers what this wait enabled itself, so that its end disables just that.
      FLifted[i] = true;
    }
}

std::uint64_t TWait::Begun() noexcept { return WaitsBegun(); }

TWait::~TWait() {
  gWait = FOuter;
  // Behind the modal form again, if its run still goes on.
  const TWeakRef* own[2] = {&FWindow, &FAlso};
  for (int i = 0; i < 2; ++i)
    if (auto* f = static_cast<TCustomForm*>(static_cast<TObject*>(own[i]->Get()));
        FLifted[i] && f && f->Enabled() && ModalDisabled(f))
      f->SetEnabled(false);
  // What waited is let go: a loop blocked on the toolkit wakes up to deliver it.
  if (WidgetBackend() && Application && Application->AnyPostedDeliverable()) WidgetBackend()->WakeUp();
}

bool TWait::Any() noexcept { return gWait || StatementWaits() > 0; }

// True if the window must stay quiet until the innermost wait ends. The wait's own windows are in
// front, and so are forms opened since: with FFormsBefore at 5, serial 5 is behind and serial 6 is
// not. Null stands for work without a window and is behind any wait.
bool TWait::Behind(const TCustomForm* window) {
  const TWait* w = gWait;
  // A form docked in another is where its window is.
  if (window) window = GetParentForm(window);
  // A statement that began inside the innermost wait is the innermost: it has no window.
  if (StatementWaits() > (w ? w->FStatements : 0)) return true;
  if (!w) return false;
  if (!window) return true;
  if (window == w->FWindow.Get() || window == w->FAlso.Get()) return false;
  return window->FSerial <= w->FFormsBefore;
}

bool TWait::Behind(const TComponent* c) {
  if (!Any()) return false;
  return Behind(WindowOf(c));
}

// Unlike Behind, a control that belongs to no window is not held back.
bool TWait::Unheard(const TControl* c) {
  if (!Any()) return false;
  const TCustomForm* window = WindowOf(c);
  return window && Behind(window);
}

bool TWait::TurnedAway(const TControl* c) {
  if (!Unheard(c)) return false;
  // Brings forward the nearest wait's window that is visible, going outwards past waits without
  // one. The answer is true even when none is found.
  for (const TWait* w = gWait; w; w = w->FOuter)
    if (auto* f = static_cast<TCustomForm*>(static_cast<TObject*>(w->FWindow.Get())); f && f->Visible()) {
      f->Activate();
      if (f->Peer()) f->Peer()->Activate();
      break;
    }
  return true;
}

// ---------------------------------------------------------------------------------------------
TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
TScreen::~TScreen() { qor::Free(FFonts); }

TWinControl* TScreen::ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }

void TScreen::SetCursor(TCursor v) {
  FCursor = v;
  if (WidgetBackend()) WidgetBackend()->SetScreenCursor(v);
}

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) throw EListError("Form index out of bounds (" + std::to_string(index) + ")");
  return FForms[std::size_t(index)];
}

TDataModule* TScreen::DataModules(int index) const {
  if (index < 0 || index >= DataModuleCount())
    throw EListError("Data module index out of bounds (" + std::to_string(index) + ")");
  return FDataModules[std::size_t(index)];
}

// Without a backend the screen measures 1024 by 768 at 96 pixels per inch, so layout works with no
// display.
int TScreen::Width() const { return WidgetBackend() ? WidgetBackend()->ScreenSize().cx : 1024; }
int TScreen::Height() const { return WidgetBackend() ? WidgetBackend()->ScreenSize().cy : 768; }
int TScreen::PixelsPerInch() const { return WidgetBackend() ? WidgetBackend()->ScreenPixelsPerInch() : 96; }
TStrings* TScreen::Fonts() const {
  // Built on the first call and kept, so the backend is asked for its fonts once. Sorting is
  // switched on after the names are in.
  if (!FFonts) {
    FFonts = New<TStringList>();
    if (WidgetBackend())
      for (const std::string& name : WidgetBackend()->FontNames()) FFonts->Add(name);
    FFonts->SetSorted(true);
  }
  return FFonts;
}

void TScreen::AddForm(TCustomForm* f) {
  if (std::find(FForms.begin(), FForms.end(), f) == FForms.end()) FForms.push_back(f);
}

// Forgets the form without sending it a deactivation, as it is on its way out.
void TScreen::RemoveForm(TCustomForm* f) {
  std::erase(FForms, f);
  if (FActiveForm == f) FActiveForm = nullptr;
}

// Keeps the list in the windows' stacking order, front first. A form not in the list is not added.
void TScreen::Restack(TCustomForm* f, bool top) {
  auto it = std::find(FForms.begin(), FForms.end(), f);
  if (it == FForms.end()) return;
  FForms.erase(it);
  if (top) FForms.insert(FForms.begin(), f);
  else FForms.push_back(f);
}

void TScreen::SetActiveForm(TCustomForm* f) {
  if (f == FActiveForm) return;
  TCustomForm* old = FActiveForm;
  // Set before either form is told, so handlers already see the new active form.
  FActiveForm = f;
  if (f) {
    std::erase(FForms, f);
    FForms.insert(FForms.begin(), f);
  }
  if (old) old->SetActiveFlag(false);
  // The old form's OnDeactivate may have activated another form, or freed this one, which clears
  // the field; then this activation is out of date and is dropped.
  if (f && FActiveForm == f) {
    f->SetActiveFlag(true);
    if (f->Peer()) f->Peer()->Activate();
  }
}

// ---------------------------------------------------------------------------------------------
TPoint TMouse::CursorPos() const { return FPos; }

void TMouse::SetCursorPos(TPoint p) {
  // The position is kept here as well, so CursorPos answers without a backend.
  FPos = p;
  if (WidgetBackend()) WidgetBackend()->SetCursorPos(p);
}

std::string TClipboard::AsText() const { return WidgetBackend() ? WidgetBackend()->ClipboardText() : FText; }

void TClipboard::SetAsText(const std::string& v) {
  // With a backend the text goes to the system's clipboard alone, else it is held in this object.
  // The two are not joined: text held here is not seen once a backend is present.
  if (WidgetBackend()) WidgetBackend()->SetClipboardText(v);
  else FText = v;
}

}  // namespace qor
