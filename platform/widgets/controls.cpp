#include "platform/widgets/controls.h"
#include "platform/rtl/ustrings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/widgets/actions.h"
#include "platform/widgets/canvas.h"
#include "platform/classes/filer.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/wait.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Backend slot.
namespace {
TWidgetBackend* gBackend = nullptr;
}
TWidgetBackend* WidgetBackend() { return gBackend; }
void SetWidgetBackend(TWidgetBackend* backend) { gBackend = backend; }

// ---------------------------------------------------------------------------------------------
// Message handlers by class and number.
namespace {
std::unordered_map<TClass, std::map<std::uint32_t, TMessageHandler>>& HandlerTable() {
  static auto* table = new std::unordered_map<TClass, std::map<std::uint32_t, TMessageHandler>>();
  return *table;
}
}  // namespace

void RegisterMessageHandler(TClass cls, std::uint32_t msg, TMessageHandler handler) {
  HandlerTable()[cls][msg] = std::move(handler);
}

const TMessageHandler* FindMessageHandler(TClass cls, std::uint32_t msg) {
  auto& table = HandlerTable();
  for (TClass c = cls; c; c = c->ClassParent()) {
    auto it = table.find(c);
    if (it == table.end()) continue;
    auto h = it->second.find(msg);
    if (h != it->second.end()) return &h->second;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Shift states in mouse messages. Alt has no classic MK_ flag; it rides in a bit Windows leaves unused.
namespace {
constexpr std::intptr_t MK_ALT_INTERNAL = 0x0800;
constexpr std::intptr_t MK_DOUBLE_INTERNAL = 0x1000;
}  // namespace

TShiftState KeysToShiftState(std::intptr_t keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_ALT_INTERNAL) s.Include(ssAlt);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (keys & MK_DOUBLE_INTERNAL) s.Include(ssDouble);
  return s;
}

std::intptr_t ShiftStateToKeys(TShiftState s) {
  std::intptr_t k = 0;
  if (s.Contains(ssShift)) k |= MK_SHIFT;
  if (s.Contains(ssCtrl)) k |= MK_CONTROL;
  if (s.Contains(ssAlt)) k |= MK_ALT_INTERNAL;
  if (s.Contains(ssLeft)) k |= MK_LBUTTON;
  if (s.Contains(ssRight)) k |= MK_RBUTTON;
  if (s.Contains(ssMiddle)) k |= MK_MBUTTON;
  if (s.Contains(ssDouble)) k |= MK_DOUBLE_INTERNAL;
  return k;
}

// ---------------------------------------------------------------------------------------------
// Mouse capture and the drag in progress.
namespace {
TControl* gCapture = nullptr;
// The buttons a mouse message is about (1 left, 2 right, 4 middle): a press's, double click's or
// release's own button, the buttons held through a move. The one place that says it.
std::uint8_t ButtonsOf(std::uint32_t Msg, TShiftState Shift) {
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      return 4;
    case WM_MOUSEMOVE:
      return (Shift.Contains(ssLeft) ? 1 : 0) | (Shift.Contains(ssRight) ? 2 : 0) | (Shift.Contains(ssMiddle) ? 4 : 0);
    default:
      return 0;
  }
}
bool IsPressMessage(std::uint32_t Msg) {
  return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK ||
         Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}
bool IsReleaseMessage(std::uint32_t Msg) { return Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP; }

// Each button's press (left, right, middle). A press is over, without its effect, once a wait began
// after it was made (a question its handlers asked, a modal form a timer opened, ...) or when a
// wait turned it away: its moves and its release reach no handler, so no click, drop, drag or
// context menu comes of it.
struct TPress {
  bool Held = false;         // pressed, not yet released
  bool TurnedAway = false;   // the press itself was dropped
  std::uint64_t Waits = 0;   // the waits begun when it was made
  std::uint64_t Releases = 0;  // the releases of this button so far, heard or not
};
TPress gPresses[3];

void NotePress(std::uint8_t buttons, bool turnedAway) {
  for (int i = 0; i < 3; ++i)
    if (buttons & (1 << i)) gPresses[i] = TPress{true, turnedAway, TWait::Begun(), gPresses[i].Releases};
}
void NoteRelease(std::uint8_t buttons) {
  for (int i = 0; i < 3; ++i)
    if (buttons & (1 << i)) {
      gPresses[i].Held = false;
      ++gPresses[i].Releases;
    }
}
// Whether the press of one of the buttons is over (see TPress).
bool PressOver(std::uint8_t buttons) {
  for (int i = 0; i < 3; ++i) {
    const TPress& p = gPresses[i];
    if ((buttons & (1 << i)) && p.Held && (p.TurnedAway || p.Waits != TWait::Begun())) return true;
  }
  return false;
}
// The releases so far of the buttons given; with none (a move with no button held, which belongs
// to no press), of any button: what its handlers arm has no release of its own to come.
std::uint64_t ReleasesOf(std::uint8_t buttons) {
  std::uint64_t n = 0;
  for (int i = 0; i < 3; ++i)
    if (!buttons || (buttons & (1 << i))) n += gPresses[i].Releases;
  return n;
}

struct TDragInfo {
  TControl* Source = nullptr;
  TDragObject* Object = nullptr;
  bool OwnsObject = false;
  bool Started = false;
  TPoint StartPos;
  int Threshold = 5;
  TControl* Target = nullptr;
  bool Accepted = false;
  TCursor SavedCursor = crDefault;
};
TDragInfo gDrag;

void DragReset() {
  if (gDrag.OwnsObject && gDrag.Object) gDrag.Object->Free();
  gDrag = TDragInfo{};
}

TObject* DragSourceObject() {
  return gDrag.OwnsObject ? static_cast<TObject*>(gDrag.Source) : static_cast<TObject*>(gDrag.Object);
}

void DragStart() {
  TDragObject* obj = nullptr;
  gDrag.Source->DoStartDrag(obj);
  if (!gDrag.Source) return;  // freed by its handler
  gDrag.OwnsObject = obj == nullptr;
  if (!obj) obj = New<TDragObject>();
  obj->Source = gDrag.Source;
  obj->DragPos = gDrag.StartPos;
  gDrag.Object = obj;
  gDrag.Started = true;
  if (Screen) {
    gDrag.SavedCursor = Screen->Cursor();
    Screen->SetCursor(crNoDrop);
  }
}

void DragMoveTo(TPoint screen) {
  TControl* target = FindDragTarget(screen, false);
  // A window behind a wait takes no drop and hears nothing of a drag over it.
  if (target && TWait::Unheard(target)) target = nullptr;
  TObject* src = DragSourceObject();
  gDrag.Object->DragPos = screen;
  if (target != gDrag.Target && gDrag.Target && !TWait::Unheard(gDrag.Target)) {
    TPoint p = gDrag.Target->ScreenToClient(screen);
    bool acc = false;
    gDrag.Target->DragOver(src, p.X, p.Y, dsDragLeave, acc);
  }
  bool accept = false;
  if (target) {
    TPoint p = target->ScreenToClient(screen);
    target->DragOver(src, p.X, p.Y, target != gDrag.Target ? dsDragEnter : dsDragMove, accept);
  }
  gDrag.Target = target;
  gDrag.Accepted = accept && target;
  if (Screen && gDrag.Source) Screen->SetCursor(gDrag.Accepted ? gDrag.Source->DragCursor() : crNoDrop);
}

void DragFinish(bool drop, TPoint screen) {
  if (!gDrag.Source) return;
  TControl* source = gDrag.Source;
  TControl* target = (drop && gDrag.Accepted && !TWait::Unheard(gDrag.Target)) ? gDrag.Target : nullptr;
  TObject* src = DragSourceObject();
  TCursor saved = gDrag.SavedCursor;
  bool started = gDrag.Started;
  if (started && Screen) Screen->SetCursor(saved);
  if (gCapture == source) gCapture = nullptr;
  // The state is cleared before the handlers run: they may start a new drag or free controls.
  TDragObject* obj = gDrag.Object;
  bool owns = gDrag.OwnsObject;
  gDrag.Object = nullptr;
  gDrag = TDragInfo{};
  if (!started) {
    if (owns && obj) obj->Free();
    return;
  }
  try {
    if (target) {
      TPoint p = target->ScreenToClient(screen);
      obj->Dropped = true;
      target->DragDrop(src, p.X, p.Y);
    }
    TPoint ps = target ? target->ScreenToClient(screen) : Point(0, 0);
    source->DoEndDrag(target, ps.X, ps.Y);
  } catch (...) {
    if (owns && obj) obj->Free();
    throw;
  }
  if (owns && obj) obj->Free();
}
// The drag in progress ends with no drop and no handler; the source and the target drop what it
// marked.
void DragCancel() {
  if (!gDrag.Source) return;
  if (gDrag.Started && Screen) Screen->SetCursor(gDrag.SavedCursor);
  TWeakRef source(gDrag.Source), target(gDrag.Target);
  if (gCapture == gDrag.Source) gCapture = nullptr;
  DragReset();
  for (const TWeakRef& r : {source, target})
    if (auto* c = static_cast<TControl*>(static_cast<TObject*>(r.Get()))) c->CancelMode();
}

// A press ends without its effect: the drag begun by it ends with no drop and no handler, the
// capture goes, and every control the press reached drops its mode.
void EndPress(TControl* at) {
  TWeakRef self(at), captured(gCapture);
  DragCancel();
  gCapture = nullptr;
  for (const TWeakRef& r : {self, captured})
    if (auto* c = static_cast<TControl*>(static_cast<TObject*>(r.Get()))) c->CancelMode();
}
}  // namespace

void MousePressTurnedAway(TMouseButton Button) {
  NotePress(Button == mbRight ? 2 : Button == mbMiddle ? 4 : 1, true);
}

TControl* GetCaptureControl() { return gCapture; }
void SetCaptureControl(TControl* c) { gCapture = c; }
TDragObject* DragObject() { return gDrag.Started ? gDrag.Object : nullptr; }

TControl* FindControlAtScreen(TPoint screen) {
  if (!Screen) return nullptr;
  // The screen lists its forms in front first; one that stays on top is in front of all the rest.
  auto formAt = [&](bool onTop) -> TCustomForm* {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f->Visible() && (f->FormStyle() == fsStayOnTop) == onTop && f->HitTest(f->ScreenToClient(screen))) return f;
    }
    return nullptr;
  };
  TCustomForm* f = formAt(true);
  if (!f) f = formAt(false);
  if (!f) return nullptr;
  TControl* c = f;
  while (auto* w = Cast<TWinControl>(c)) {
    TControl* child = w->ControlAtPos(w->ScreenToClient(screen), true, true);
    if (!child) break;
    c = child;
  }
  return c;
}

TControl* FindDragTarget(TPoint screen, bool allowDisabled) {
  TControl* c = FindControlAtScreen(screen);
  if (!allowDisabled)
    while (c && !c->Enabled()) c = c->Parent();
  return c;
}

// ---------------------------------------------------------------------------------------------
void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* s = Cast<TSizeConstraints>(Source)) {
    FMinWidth = s->FMinWidth;
    FMinHeight = s->FMinHeight;
    FMaxWidth = s->FMaxWidth;
    FMaxHeight = s->FMaxHeight;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
void TSizeConstraints::SetMinWidth(int v) {
  FMinWidth = std::max(v, 0);
  if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
  Changed();
}
void TSizeConstraints::SetMinHeight(int v) {
  FMinHeight = std::max(v, 0);
  if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
  Changed();
}
void TSizeConstraints::SetMaxWidth(int v) {
  FMaxWidth = std::max(v, 0);
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
  Changed();
}
void TSizeConstraints::SetMaxHeight(int v) {
  FMaxHeight = std::max(v, 0);
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
  Changed();
}
void TSizeConstraints::Apply(int& w, int& h) const {
  if (FMaxWidth > 0 && w > FMaxWidth) w = FMaxWidth;
  if (FMinWidth > 0 && w < FMinWidth) w = FMinWidth;
  if (FMaxHeight > 0 && h > FMaxHeight) h = FMaxHeight;
  if (FMinHeight > 0 && h < FMinHeight) h = FMinHeight;
}
void TSizeConstraints::Changed() {
  if (FControl) FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FConstraints = new TSizeConstraints(this);
  FFont = new TFont();
  FFont->OnChange = BindNotify<&TControl::FontChange>(this);
  WindowProc = [this](TMessage& m) { WndProc(m); };
}

TControl::~TControl() {
  delete FConstraints;
  delete FFont;
}

void TControl::BeforeDestruction() {
  if (gDrag.Source == this) DragReset();
  if (gDrag.Target == this) gDrag.Target = nullptr;
  if (gCapture == this) gCapture = nullptr;
  if (Application && Application->HintControl() == this) Application->CancelHint();
  if (FParent) {
    try {
      FParent->RemoveControl(this);
    } catch (...) {
      FParent = nullptr;
    }
  }
  if (FActionLink) {
    FActionLink->Free();
    FActionLink = nullptr;
  }
  TComponent::BeforeDestruction();
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (auto* self = Cast<TWinControl>(this); self && AParent && self->ContainsControl(AParent))
    throw EInvalidOperation("A control cannot be placed inside one of its own children");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* w = Cast<TWinControl>(Value)) SetParent(w);
}

void TControl::SetBounds(int l, int t, int w, int h) { SetBoundsCore(l, t, w, h, false); }

void TControl::SetBoundsCore(int l, int t, int w, int h, bool fromLayout) {
  FConstraints->Apply(w, h);
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (l == FLeft && t == FTop && w == FWidth && h == FHeight) return;
  bool sized = w != FWidth || h != FHeight;
  TRect old = BoundsRect();
  FLeft = l;
  FTop = t;
  FWidth = w;
  FHeight = h;
  if (!fromLayout) UpdateAnchorRules();
  BoundsChanged();
  if (!Is<TWinControl>(this) && FParent && FParent->FPeer) {
    FParent->FPeer->Invalidate(&old);
    TRect now = BoundsRect();
    FParent->FPeer->Invalidate(&now);
  }
  if (sized) {
    if (auto* wc = Cast<TWinControl>(this)) wc->Realign();
    Resize();
  }
  if (!fromLayout) {
    RequestAlign();
    if (FParent) FParent->ControlBoundsChanged(this);
  }
}

void TControl::UpdateAnchorRules() {
  if (!FParent || FParent->ComponentState().Contains(csLoading)) {
    if (!FParent) return;
  }
  int pw = FParent->ClientWidth(), ph = FParent->ClientHeight();
  FAnchorRight = pw - (FLeft + FWidth);
  FAnchorBottom = ph - (FTop + FHeight);
  FAnchorCX = pw > 0 ? (FLeft + FWidth / 2.0) / pw : 0.5;
  FAnchorCY = ph > 0 ? (FTop + FHeight / 2.0) / ph : 0.5;
}

TPoint TControl::ClientOrigin() const {
  if (!FParent) return Point(FLeft, FTop);
  TPoint p = FParent->ClientOrigin();
  return Point(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return Point(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return Point(p.X - o.X, p.Y - o.Y);
}

TPoint TControl::ClientToParent(TPoint p, TWinControl* AParent) const {
  if (!AParent) AParent = FParent;
  if (!AParent) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  const TControl* c = this;
  while (c && c != AParent) {
    p.X += c->FLeft;
    p.Y += c->FTop;
    c = c->FParent;
  }
  if (!c) throw EInvalidOperation("Control '" + Name() + "' is not a child of '" + AParent->Name() + "'");
  return p;
}

void TControl::SetAlign(TAlign v) {
  if (FAlign == v) return;
  TAlign old = FAlign;
  FAlign = v;
  if (FParent) {
    if (old != alNone || v != alNone) FParent->RealignFor(this);
  }
}

void TControl::SetAnchors(TAnchors v) {
  FAnchors = v;
  UpdateAnchorRules();
}

void TControl::RequestAlign() {
  if (FParent && FAlign != alNone) FParent->RealignFor(this);
}

void TControl::SetVisible(bool v) {
  if (FVisible == v) return;
  VisibleChanging();
  FVisible = v;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, v ? 1 : 0);
  RequestAlign();
}

void TControl::VisibleChanged() {
  if (FParent && FParent->FPeer) {
    TRect r = BoundsRect();
    FParent->FPeer->Invalidate(&r);
  }
}

bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED);
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetText(const std::string& v) {
  if (ComponentState().Contains(csReading)) FTextRead = true;
  if (GetText() == v) return;
  FText = v;
  TextChanged();
  Perform(CM_TEXTCHANGED);
}

void TControl::TextChanged() { Invalidate(); }

void TControl::SetColor(TColor v) {
  FParentColor = false;
  if (FColor == v) return;
  FColor = v;
  ColorChanged();
}

void TControl::ColorChanged() {
  Invalidate();
  Perform(CM_COLORCHANGED);
  if (auto* w = Cast<TWinControl>(this))
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentColor(bool v) {
  FParentColor = v;
  if (v && FParent) {
    FColor = FParent->Color();
    ColorChanged();
  }
}

void TControl::CMParentColorChanged(TMessage&) {
  if (!FParentColor || !FParent) return;
  if (FColor == FParent->Color()) return;
  FColor = FParent->Color();
  ColorChanged();
}

void TControl::FontChange(TObject*) {
  if (!FFontFromParent) FParentFont = false;
  FontChanged();
}

void TControl::FontChanged() {
  Invalidate();
  Perform(CM_FONTCHANGED);
  if (auto* w = Cast<TWinControl>(this))
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetParentFont(bool v) {
  FParentFont = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParent || FFont->IsEqual(FParent->Font())) return;
  FFontFromParent = true;
  try {
    FFont->Assign(FParent->Font());
  } catch (...) {
    FFontFromParent = false;
    throw;
  }
  FFontFromParent = false;
}

void TControl::CMParentFontChanged(TMessage&) {
  if (FParentFont) ParentFontChanged();
}

void TControl::SetShowHint(bool v) {
  FShowHint = v;
  FParentShowHint = false;
  if (auto* w = Cast<TWinControl>(this))
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool v) {
  FParentShowHint = v;
  if (v && FParent) {
    FShowHint = FParent->ShowHint();
    FParentShowHint = true;
  }
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent) {
    FShowHint = FParent->ShowHint();
    if (auto* w = Cast<TWinControl>(this))
      for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->Perform(CM_PARENTSHOWHINTCHANGED);
  }
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = v;
  if (v) v->FreeNotification(this);
}

void TControl::SetCursor(TCursor v) {
  if (FCursor == v) return;
  FCursor = v;
  if (auto* w = Cast<TWinControl>(this); w && w->FPeer) w->FPeer->SetCursor(v);
  Perform(CM_CURSORCHANGED);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Loaded() {
  TComponent::Loaded();
  UpdateAnchorRules();
  if (FParentFont) ParentFontChanged();
  if (FParentColor && FParent && FColor != FParent->Color()) {
    FColor = FParent->Color();
    ColorChanged();
  }
}

// --- Painting and order ---
void TControl::Invalidate() {
  // A control with a window of its own is redrawn through it: the toolkit does not always repaint
  // a child window for an area marked on its parent.
  if (auto* w = Cast<TWinControl>(this); w && w->FPeer) {
    if (FVisible) w->FPeer->Invalidate(nullptr);
    return;
  }
  if (FParent && FParent->FPeer && FVisible) {
    TRect r = BoundsRect();
    FParent->FPeer->Invalidate(&r);
  }
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

void TControl::SetZOrder(bool topMost) {
  if (!FParent) {
    if (auto* w = Cast<TWinControl>(this); w && w->FPeer) topMost ? w->FPeer->BringToFront() : w->FPeer->SendToBack();
    if (auto* f = Cast<TCustomForm>(this); f && Screen) {
      Screen->Restack(f, topMost);
      // As the classic library does: a shown window brought to the front becomes the active one
      // (not one a modal window has disabled), so the first form is the active form.
      if (topMost && f->Visible() && f->Enabled()) Screen->SetActiveForm(f);
    }
    return;
  }
  auto move = [&](auto& list) {
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    auto v = *it;
    list.erase(it);
    if (topMost) list.push_back(v);
    else list.insert(list.begin(), v);
  };
  if (auto* w = Cast<TWinControl>(this)) {
    move(FParent->FWindowed);
    if (w->FPeer) topMost ? w->FPeer->BringToFront() : w->FPeer->SendToBack();
  } else {
    move(FParent->FGraphic);
    Invalidate();
  }
  FParent->Realign();
}

// --- Messages ---
std::intptr_t TControl::Perform(std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  if (WindowProc) WindowProc(m);
  else WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::Dispatch(TMessage& Message) {
  if (const TMessageHandler* h = FindMessageHandler(ClassType(), Message.Msg)) (*h)(this, Message);
  else DefaultHandler(Message);
}

void TControl::InheritedMessage(TClass from, TMessage& Message) {
  const TMessageHandler* h = from ? FindMessageHandler(from->ClassParent(), Message.Msg) : nullptr;
  if (h) (*h)(this, Message);
  else DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message) { Message.Result = 0; }

// --- Mouse ---
void TControl::WMMouseDown(TMessage& m, TMouseButton b) {
  TShiftState shift = KeysToShiftState(m.WParam);
  int x = LParamX(m.LParam), y = LParamY(m.LParam);
  if (FControlStyle.Contains(csCaptureMouse)) gCapture = this;
  if (b == mbLeft && FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
  if (b == mbLeft) FControlState.Include(csLButtonDown);
  TWeakRef self(this);
  if (b == mbLeft && FDragMode == dmAutomatic && FDragKind == dkDrag) BeginDrag(false);
  if (!self.Get()) return;
  if (!FControlStyle.Contains(csNoStdEvents)) MouseDown(b, shift, x, y);
}

void TControl::CancelMode() {
  FControlState.Exclude(csClicked);
  FControlState.Exclude(csLButtonDown);
}

void TControl::WMMouseUp(TMessage& m, TMouseButton b) {
  TShiftState shift = KeysToShiftState(m.WParam);
  int x = LParamX(m.LParam), y = LParamY(m.LParam);
  if (gCapture == this) gCapture = nullptr;
  TWeakRef self(this);
  if (b == mbLeft) {
    FControlState.Exclude(csLButtonDown);
    if (FControlState.Contains(csClicked)) {
      FControlState.Exclude(csClicked);
      if (HitTest(Point(x, y))) Click();
    }
  }
  if (!self.Get()) return;
  if (!FControlStyle.Contains(csNoStdEvents)) MouseUp(b, shift, x, y);
  if (b == mbRight && self.Get()) {
    TPoint sp = ClientToScreen(Point(x, y));
    Perform(WM_CONTEXTMENU, 0, MakeLParam(sp.X, sp.Y));
  }
}

bool TControl::DoContextPopup(TPoint MousePos) {
  bool handled = false;
  if (OnContextPopup.Assigned()) OnContextPopup(this, MousePos, handled);
  return handled;
}

void TControl::WMContextMenu(TMessage& m) {
  if (m.Result) return;
  TPoint screen = Point(LParamX(m.LParam), LParamY(m.LParam));
  TWeakRef self(this);
  if (DoContextPopup(ScreenToClient(screen))) {
    m.Result = 1;
    return;
  }
  if (!self.Get()) return;
  if (FPopupMenu && FPopupMenu->AutoPopup()) {
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(screen.X, screen.Y);
    m.Result = 1;
    return;
  }
  // A control without a menu of its own shows its parent's.
  if (FParent) {
    FParent->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
    m.Result = 1;
  }
}

void DefineIgnoredProperties(TFiler* Filer, std::initializer_list<const char*> Names) {
  for (const char* n : Names) Filer->DefineProperty(n, nullptr, nullptr, false);
}

void TControl::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  DefineIgnoredProperties(Filer, {"BiDiMode", "ParentBiDiMode", "ExplicitLeft", "ExplicitTop", "ExplicitWidth",
                                  "ExplicitHeight", "AlignWithMargins", "DesignSize", "ParentCustomHint",
                                  "CustomHint", "Touch", "StyleElements", "ImeMode", "ImeName", "DoubleBuffered",
                                  "ParentDoubleBuffered", "Ctl3D", "ParentCtl3D", "UndockHeight", "UndockWidth",
                                  "LRDockWidth", "TBDockHeight", "FloatingDockSiteClass"});
}

void TControl::WMLButtonDblClk(TMessage& m) {
  TShiftState shift = KeysToShiftState(m.WParam);
  shift.Include(ssDouble);
  TWeakRef self(this);
  if (FControlStyle.Contains(csDoubleClicks)) DblClick();
  if (!self.Get()) return;
  if (!FControlStyle.Contains(csNoStdEvents)) MouseDown(mbLeft, shift, LParamX(m.LParam), LParamY(m.LParam));
}

void TControl::WMMouseMove(TMessage& m) {
  if (!FControlStyle.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(m.WParam), LParamX(m.LParam), LParamY(m.LParam));
}

void TControl::WMMouseWheel(TMessage& m) {
  TShiftState shift = KeysToShiftState(m.WParam & 0xFFFF);
  int delta = std::int16_t((std::uint32_t(m.WParam) >> 16) & 0xFFFF);
  TPoint pos = Point(LParamX(m.LParam), LParamY(m.LParam));
  m.Result = DoMouseWheel(shift, delta, pos) ? 1 : 0;
  if (!m.Result && FParent) m.Result = FParent->Perform(WM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter.Assigned()) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave.Assigned()) OnMouseLeave(this);
}

void TControl::Click() {
  // An OnClick of its own wins over the action's; else the action runs; else OnClick.
  if (OnClick.Assigned() && FActionLink && !FActionLink->IsOnExecuteLinked(OnClick)) {
    OnClick(this);
  } else if (FActionLink && !ComponentState().Contains(csDesigning)) {
    FActionLink->Execute(this);
  } else if (OnClick.Assigned()) {
    OnClick(this);
  }
}

void TControl::DblClick() {
  if (OnDblClick.Assigned()) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown.Assigned()) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp.Assigned()) OnMouseUp(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove.Assigned()) OnMouseMove(this, s, x, y);
}
bool TControl::DoMouseWheel(TShiftState s, int delta, TPoint pos) {
  bool handled = false;
  if (OnMouseWheel.Assigned()) OnMouseWheel(this, s, delta, pos, handled);
  return handled;
}
void TControl::Resize() {
  if (OnResize.Assigned()) OnResize(this);
}

// --- Drag and drop ---
void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (gDrag.Source) return;
  gDrag.Source = this;
  gDrag.Threshold = Threshold < 0 ? 5 : Threshold;
  gDrag.StartPos = Mouse ? Mouse->CursorPos() : TPoint{};
  if (Immediate) DragStart();
}

void TControl::EndDrag(bool Drop) {
  if (gDrag.Source != this) return;
  TPoint pos = gDrag.Object ? gDrag.Object->DragPos : gDrag.StartPos;
  DragFinish(Drop, pos);
}

bool TControl::Dragging() const { return gDrag.Source == this && gDrag.Started; }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = OnDragOver.Assigned();
  if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}
void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop.Assigned()) OnDragDrop(this, Source, X, Y);
}
void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (!OnStartDrag.Assigned()) return;
  TObject* obj = nullptr;
  OnStartDrag(this, obj);
  DragObject = Cast<TDragObject>(obj);
}
void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag.Assigned()) OnEndDrag(this, Target, X, Y);
}

TCustomForm* TControl::GetParentForm() const { return qor::GetParentForm(this); }

void TControl::RegisterHandlers() {
  RegisterMessageHandler<TControl>(WM_LBUTTONDOWN, &TControl::WMLButtonDown);
  RegisterMessageHandler<TControl>(WM_RBUTTONDOWN, &TControl::WMRButtonDown);
  RegisterMessageHandler<TControl>(WM_MBUTTONDOWN, &TControl::WMMButtonDown);
  RegisterMessageHandler<TControl>(WM_LBUTTONUP, &TControl::WMLButtonUp);
  RegisterMessageHandler<TControl>(WM_RBUTTONUP, &TControl::WMRButtonUp);
  RegisterMessageHandler<TControl>(WM_MBUTTONUP, &TControl::WMMButtonUp);
  RegisterMessageHandler<TControl>(WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk);
  RegisterMessageHandler<TControl>(WM_MOUSEMOVE, &TControl::WMMouseMove);
  RegisterMessageHandler<TControl>(WM_MOUSEWHEEL, &TControl::WMMouseWheel);
  RegisterMessageHandler<TControl>(CM_MOUSEENTER, &TControl::CMMouseEnter);
  RegisterMessageHandler<TControl>(CM_MOUSELEAVE, &TControl::CMMouseLeave);
  RegisterMessageHandler<TControl>(CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged);
  RegisterMessageHandler<TControl>(CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged);
  RegisterMessageHandler<TControl>(CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged);
  RegisterMessageHandler<TControl>(WM_CONTEXTMENU, &TControl::WMContextMenu);
  RegisterMessageHandler<TWinControl>(CM_ENABLEDCHANGED, &TWinControl::CMEnabledChanged);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() { delete FPeer; }

void TWinControl::BeforeDestruction() {
  Destroying();
  if (FPeer) DestroyHandle();
  // Children still placed here go with their parent.
  while (ControlCount() > 0) {
    TControl* c = Controls(ControlCount() - 1);
    RemoveControl(c);
    c->Free();
  }
  TControl::BeforeDestruction();
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // The children lists keep the z-order; the owner's list keeps the order they were made in.
  if (!Root) {
    for (int i = 0; i < ControlCount(); ++i)
      if (!Controls(i)->Owner()) Proc(Controls(i));
    return;
  }
  for (int i = 0; i < Root->ComponentCount(); ++i)
    if (auto* c = Cast<TControl>(Root->Components(i)); c && c->Parent() == this) Proc(c);
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError("Control index out of bounds (" + std::to_string(index) + ")");
  if (std::size_t(index) < FGraphic.size()) return FGraphic[std::size_t(index)];
  return FWindowed[std::size_t(index) - FGraphic.size()];
}

void TWinControl::InsertControl(TControl* c) {
  if (!c) throw EInvalidArgument("InsertControl: no control");
  if (c->FParent == this) return;
  if (c->FParent) c->FParent->RemoveControl(c);
  Insert(c);
  c->UpdateAnchorRules();
  if (c->FParentFont) c->ParentFontChanged();
  if (c->FParentColor && c->FColor != FColor) {
    c->FColor = FColor;
    c->ColorChanged();
  }
  if (c->FParentShowHint) c->FShowHint = ShowHint();
  if (auto* w = Cast<TWinControl>(c); w && FPeer) w->HandleNeeded();
  c->Invalidate();
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<std::intptr_t>(c), 1);
  if (c->FAlign != alNone) Realign();
}

void TWinControl::Insert(TControl* c) {
  c->FParent = this;
  if (auto* w = Cast<TWinControl>(c)) {
    FWindowed.push_back(w);
    int pos = w->FPendingTabOrder;
    if (pos >= 0 && pos < int(FTabList.size())) FTabList.insert(FTabList.begin() + pos, w);
    else FTabList.push_back(w);
    w->FPendingTabOrder = -1;
  } else {
    FGraphic.push_back(c);
  }
}

void TWinControl::RemoveControl(TControl* c) {
  if (!c || c->FParent != this) return;
  c->Invalidate();
  if (TCustomForm* f = qor::GetParentForm(this)) f->ControlRemoved(c);
  if (auto* w = Cast<TWinControl>(c); w && w->FPeer) w->DestroyHandle();
  Remove(c);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<std::intptr_t>(c), 0);
  if (c->FAlign != alNone && !ComponentState().Contains(csDestroying)) Realign();
}

void TWinControl::Remove(TControl* c) {
  if (auto* w = Cast<TWinControl>(c)) {
    std::erase(FWindowed, w);
    std::erase(FTabList, w);
  } else {
    std::erase(FGraphic, c);
  }
  if (FMouseCapture == c) FMouseCapture = nullptr;
  if (FMouseOver == c) FMouseOver = nullptr;
  if (gCapture == c) gCapture = nullptr;
  c->FParent = nullptr;
}

bool TWinControl::ContainsControl(const TControl* c) const {
  while (c && c != this) c = c->FParent;
  return c == this;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled, bool allowWin) const {
  auto fits = [&](TControl* c) {
    if (!c->FVisible && !c->ComponentState().Contains(csDesigning)) return false;
    if (!c->FEnabled && !allowDisabled) return false;
    TPoint lp = Point(p.X - c->FLeft, p.Y - c->FTop);
    return c->HitTest(lp);
  };
  if (allowWin)
    for (auto it = FWindowed.rbegin(); it != FWindowed.rend(); ++it)
      if (fits(*it)) return *it;
  for (auto it = FGraphic.rbegin(); it != FGraphic.rend(); ++it)
    if (fits(*it)) return *it;
  return nullptr;
}

TControl* TWinControl::FindChildControl(std::string_view name) const {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!name.empty() && c->Name().size() == name.size() &&
        std::equal(name.begin(), name.end(), c->Name().begin(),
                   [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
      return c;
  }
  return nullptr;
}

// --- Handles ---
void TWinControl::HandleNeeded() {
  if (FPeer || !WidgetBackend()) return;
  if (FParent) {
    FParent->HandleNeeded();
    // The parent's handle brings its children's along.
    if (FPeer || !FParent->FPeer) return;
  } else if (WidgetKind() != TWidgetKind::Window) {
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  }
  CreateWnd();
}

TWidgetPeer* TWinControl::Handle() {
  HandleNeeded();
  return FPeer;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = GetText();
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  Params.WndParent = FParent;
}

void TWinControl::SetNativeScrollBar(int bar, const TScrollBarInfo& info) {
  bar &= 1;
  bool relayout = FScrollBars[bar].Visible != info.Visible;
  FScrollBars[bar] = info;
  FScrollBars[bar].Vertical = bar == 1;
  if (FPeer) FPeer->SetScrollBar(bar, FScrollBars[bar]);
  if (relayout) Realign();
}

TRect TWinControl::ClientRect() const {
  TRect r = TControl::ClientRect();
  int size = WidgetBackend() ? WidgetBackend()->ScrollBarSize() : 16;
  if (FScrollBars[1].Visible) r.Right = std::max(r.Left, r.Right - size);
  if (FScrollBars[0].Visible) r.Bottom = std::max(r.Top, r.Bottom - size);
  return r;
}

void TWinControl::CreateWnd() {
  FControlState.Include(csCreating);
  try {
    TCreateParams params;
    CreateParams(params);
    FPeer = WidgetBackend()->CreatePeer(this, WidgetKind());
    InitializePeer();
  } catch (...) {
    FControlState.Exclude(csCreating);
    throw;
  }
  FControlState.Exclude(csCreating);
  CreateChildHandles();
}

void TWinControl::InitializePeer() {
  FPeer->SetBounds(BoundsRect());
  FPeer->SetFont(Font());
  FPeer->SetColor(FColor);
  FPeer->SetText(GetText());
  FPeer->SetEnabled(Enabled());
  FPeer->SetCursor(Cursor());
  for (int bar = 0; bar < 2; ++bar)
    if (FScrollBars[bar].Visible) FPeer->SetScrollBar(bar, FScrollBars[bar]);
  if (FParent) FPeer->SetVisible(Visible());
}

void TWinControl::CreateChildHandles() {
  for (TWinControl* w : std::vector<TWinControl*>(FWindowed))
    if (!w->FPeer) w->CreateWnd();
}

void TWinControl::DestroyHandle() {
  if (!FPeer) return;
  FControlState.Include(csDestroyingHandle);
  for (TWinControl* w : FWindowed) w->DestroyHandle();
  DestroyWnd();
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyWnd() {
  TWidgetPeer* p = FPeer;
  FPeer = nullptr;
  delete p;
}

void TWinControl::RecreateWnd() {
  if (!FPeer) return;
  DestroyHandle();
  HandleNeeded();
}

void TWinControl::BoundsChanged() {
  if (FPeer) FPeer->SetBounds(BoundsRect());
}
void TWinControl::TextChanged() {
  if (FPeer) FPeer->SetText(GetText());
}
void TWinControl::FontChanged() {
  if (FPeer) FPeer->SetFont(Font());
  TControl::FontChanged();
}
void TWinControl::ColorChanged() {
  if (FPeer) FPeer->SetColor(FColor);
  TControl::ColorChanged();
}
void TWinControl::EnabledChanged() {
  if (FPeer) FPeer->SetEnabled(Enabled());
}
void TWinControl::VisibleChanged() {
  if (FPeer && FParent) FPeer->SetVisible(Visible());
  Perform(CM_SHOWINGCHANGED);
}

void TWinControl::CMEnabledChanged(TMessage& m) {
  // A disabled control gives the focus up.
  if (!Enabled())
    if (TCustomForm* f = qor::GetParentForm(this); f && f->ActiveControl() && ContainsControl(f->ActiveControl()))
      f->FActiveControl = nullptr;
  InheritedMessage(TWinControl::StaticClass(), m);
}

void TWinControl::CMShowingChanged(TMessage&) {}

// --- Layout ---
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { RealignFor(nullptr); }

void TWinControl::RealignFor(TControl* AControl) {
  if (FAligning) return;
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  FControlState.Exclude(csAlignmentNeeded);
  FAligning = true;
  try {
    TRect r = ClientRect();
    AlignControls(AControl, r);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
  ControlsAligned();
}

void TWinControl::AdjustClientRect(TRect& r) {
  r.Left += FBorderWidth;
  r.Top += FBorderWidth;
  r.Right -= FBorderWidth;
  r.Bottom -= FBorderWidth;
}

void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&, TRect&) {}

void TWinControl::AlignControls(TControl* AControl, TRect& r) {
  AdjustClientRect(r);
  static constexpr TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom};
  auto shown = [](TControl* c) { return c->Visible() || c->ComponentState().Contains(csDesigning); };
  for (TAlign a : order) {
    std::vector<TControl*> list;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c->Align() == a && shown(c)) list.push_back(c);
    }
    if (list.empty()) continue;
    // By position; at the same place the control that asked for the layout comes first.
    auto key = [a](TControl* c) {
      switch (a) {
        case alTop: return c->Top();
        case alBottom: return -(c->Top() + c->Height());
        case alLeft: return c->Left();
        case alRight: return -(c->Left() + c->Width());
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](TControl* x, TControl* y) {
      int kx = key(x), ky = key(y);
      return kx < ky || (kx == ky && x == AControl && y != AControl);
    });
    for (TControl* c : list) {
      int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
      int nl = c->Left(), nt = c->Top(), nw = c->Width(), nh = c->Height();
      switch (a) {
        case alTop:
          nl = r.Left, nt = r.Top, nw = w;
          break;
        case alBottom:
          nl = r.Left, nt = r.Bottom - nh, nw = w;
          break;
        case alLeft:
          nl = r.Left, nt = r.Top, nh = h;
          break;
        case alRight:
          nl = r.Right - nw, nt = r.Top, nh = h;
          break;
        case alClient:
          nl = r.Left, nt = r.Top, nw = w, nh = h;
          break;
        case alCustom:
          CustomAlignPosition(c, nl, nt, nw, nh, r);
          break;
        default:
          break;
      }
      c->SetBoundsCore(nl, nt, nw, nh, true);
      // The constraints may have left another size: the rest of the area follows the real one.
      switch (a) {
        case alTop:
          r.Top += c->Height();
          break;
        case alBottom:
          r.Bottom -= c->Height();
          if (c->Top() != r.Bottom) c->SetBoundsCore(c->Left(), r.Bottom, c->Width(), c->Height(), true);
          break;
        case alLeft:
          r.Left += c->Width();
          break;
        case alRight:
          r.Right -= c->Width();
          if (c->Left() != r.Right) c->SetBoundsCore(r.Right, c->Top(), c->Width(), c->Height(), true);
          break;
        default:
          break;
      }
    }
  }
  int pw = ClientWidth(), ph = ClientHeight();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Align() == alNone) DoAnchors(c, pw, ph);
  }
}

void TWinControl::DoAnchors(TControl* c, int pw, int ph) {
  TAnchors a = c->Anchors();
  if (a == TAnchors{akLeft, akTop}) return;
  int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
  if (a.Contains(akRight)) {
    if (a.Contains(akLeft)) w = pw - l - c->FAnchorRight;
    else l = pw - w - c->FAnchorRight;
  } else if (!a.Contains(akLeft)) {
    l = int(std::lround(c->FAnchorCX * pw - w / 2.0));
  }
  if (a.Contains(akBottom)) {
    if (a.Contains(akTop)) h = ph - t - c->FAnchorBottom;
    else t = ph - h - c->FAnchorBottom;
  } else if (!a.Contains(akTop)) {
    t = int(std::lround(c->FAnchorCY * ph - h / 2.0));
  }
  c->SetBoundsCore(l, t, w, h, true);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  Realign();
}

void TWinControl::SetBorderWidth(int v) {
  v = std::max(v, 0);
  if (FBorderWidth == v) return;
  FBorderWidth = v;
  Realign();
  Invalidate();
}

void TWinControl::ScaleBy(int M, int D) {
  if (D == 0) throw EInvalidArgument("ScaleBy: the divisor is zero");
  DisableAlign();
  try {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      c->SetBounds(c->Left() * M / D, c->Top() * M / D, c->Width() * M / D, c->Height() * M / D);
      if (auto* w = Cast<TWinControl>(c)) w->ScaleBy(M, D);
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::ScrollBy(int dx, int dy) {
  DisableAlign();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
  EnableAlign();
  Invalidate();
}

// --- Focus ---
bool TWinControl::CanFocus() const {
  if (!qor::GetParentForm(this) && !Is<TCustomForm>(this)) return false;
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  TCustomForm* f = qor::GetParentForm(this);
  if (!f || !Screen || Screen->ActiveForm() != f) return false;
  return f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TCustomForm* f = qor::GetParentForm(this);
  if (!f) {
    if (FPeer) FPeer->SetFocus();
    return;
  }
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  f->FocusControl(this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* w : FTabList) {
    list.push_back(w);
    w->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward, bool checkTabStop, bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = int(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[std::size_t(i)] == cur) start = i;
  if (start < 0) start = forward ? n - 1 : 0;
  int i = start;
  for (int k = 0; k < n; ++k) {
    i = forward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[std::size_t(i)];
    if (c == cur) break;
    if ((!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* cur, bool forward, bool checkTabStop) {
  if (TWinControl* c = FindNextControl(cur, forward, checkTabStop, false)) c->SetFocus();
}

int TWinControl::TabOrder() const {
  if (!FParent) return FPendingTabOrder;
  auto& l = FParent->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : int(it - l.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!FParent) {
    FPendingTabOrder = v;
    return;
  }
  auto& l = FParent->FTabList;
  std::erase(l, this);
  if (v < 0 || v >= int(l.size())) l.push_back(this);
  else l.insert(l.begin() + v, this);
  Perform(CM_TABSTOPCHANGED);
}

// --- Keys ---
void TWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown.Assigned()) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp.Assigned()) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(std::string& Key) {
  if (OnKeyPress.Assigned()) OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
  if (OnEnter.Assigned()) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit.Assigned()) OnExit(this);
}

bool TWinControl::WantsKey(std::uint16_t Key, TShiftState) const {
  return Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE;
}

namespace {
bool KeyConsumed(const std::string& k) { return k.empty() || k == std::string(1, '\0'); }

// The user's keys and clicks reach a control only when it and every parent up to its window are
// enabled, even where the native widget hands the event to the model first.
bool TakesUserInput(const TControl* c) {
  for (; c; c = c->Parent())
    if (!c->Enabled()) return false;
  return true;
}

// A press or a key behind a wait (TWait: a modal form, a waiting statement) is turned away and
// brings the wait's window forward; a disabled control takes none either.
bool TurnedAway(const TControl* c) { return TWait::TurnedAway(c) || !TakesUserInput(c); }
}  // namespace

bool TWinControl::DoKeyDownPath(std::uint16_t& Key, TShiftState Shift) {
  if (TurnedAway(this)) return true;
  TCustomForm* form = qor::GetParentForm(this);
  TWeakRef self(this);
  if (form) {
    TWMKey m;
    m.CharCode = Key;
    m.KeyData = ShiftStateToKeys(Shift);
    if (form->IsShortCut(m)) return true;
    if (!self.Get()) return true;
    if (form != this && form->KeyPreview()) {
      form->KeyDown(Key, Shift);
      if (Key == 0 || !self.Get()) return true;
    }
  }
  KeyDown(Key, Shift);
  if (Key == 0 || !self.Get()) return true;
  if (form && !WantsKey(Key, Shift))
    if (form->Perform(CM_DIALOGKEY, Key, ShiftStateToKeys(Shift)) != 0) return true;
  return false;
}

bool TWinControl::DoKeyPressPath(std::string& Key) {
  if (TurnedAway(this)) return true;
  TCustomForm* form = qor::GetParentForm(this);
  TWeakRef self(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyPress(Key);
    if (KeyConsumed(Key) || !self.Get()) return true;
  }
  KeyPress(Key);
  if (KeyConsumed(Key) || !self.Get()) return true;
  // A letter nobody took goes to the form: a button it marks answers it ("&Нет" takes "н").
  if (form) {
    std::size_t pos = 0;
    const char32_t ch = NextChar(Key, pos);
    if (pos == Key.size() && ch >= U' ' && form->Perform(CM_DIALOGCHAR, ch, 0) != 0) return true;
  }
  return !self.Get();
}

bool TWinControl::DoKeyUpPath(std::uint16_t& Key, TShiftState Shift) {
  // The release of a key pressed behind a wait (or before it) reaches no handler there.
  if (TWait::Unheard(this)) return true;
  TCustomForm* form = qor::GetParentForm(this);
  TWeakRef self(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyUp(Key, Shift);
    if (Key == 0 || !self.Get()) return true;
  }
  KeyUp(Key, Shift);
  return Key == 0 || !self.Get();
}

// --- From the backend ---
namespace {

// Press bookkeeping, before anything hears the message: the press made, the release noted, and
// whether the message goes no further. Stop is true when it goes no further; then Hide is the
// answer for the native widget (a press that is over or turned away: it must not see it either).
struct TMouseGate {
  bool Stop = false;
  bool Hide = false;
};
TMouseGate GateMouse(TWinControl* C, std::uint32_t Msg, std::uint8_t Buttons, bool Press, bool Release) {
  // The rest of a press that is over (a wait interrupted or turned it away): its moves and its
  // release end it, and nothing else.
  const bool over = !Press && PressOver(Buttons);
  if (Release) NoteRelease(Buttons);
  // A press, a double click or a wheel turn behind a wait or on a disabled control does nothing.
  if ((Press || Msg == WM_MOUSEWHEEL) && TurnedAway(C)) {
    if (Press) NotePress(Buttons, true);
    return {true, true};
  }
  if (Press) NotePress(Buttons, false);
  // Behind a wait a move reaches nothing (a drag, a selection, a handler that would change what the
  // wait asks about); a release ends the press made before the wait without its effect.
  if (over || TWait::Unheard(C)) {
    if (Release) EndPress(C);
    return {true, over};
  }
  return {};
}

// A drag in progress sees the pointer first; one whose source is behind a wait goes nowhere while
// the wait lasts (no target behind it hears of it), and a release ends it without a drop. True
// when the drag took the message (nothing else hears it).
bool RouteMouseToDrag(TWinControl* C, std::uint32_t Msg, TPoint Screen, bool Release) {
  if (!gDrag.Source) return false;
  if (TWait::Unheard(gDrag.Source)) {
    if (Release) DragCancel();
    return false;
  }
  if (Msg == WM_MOUSEMOVE) {
    if (!gDrag.Started) {
      if (std::abs(Screen.X - gDrag.StartPos.X) > gDrag.Threshold ||
          std::abs(Screen.Y - gDrag.StartPos.Y) > gDrag.Threshold)
        DragStart();
    }
    if (gDrag.Started) {
      DragMoveTo(Screen);
      return true;
    }
  } else if ((Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP) && gDrag.Started) {
    // Either button drops: a drag may be begun from code while the right one is held. The
    // release ends the press it belongs to as well, which dropped and clicks nothing.
    TControl* captured = gCapture;
    TWeakRef self(C), capturedRef(captured);
    DragFinish(true, Screen);
    if (gCapture == captured) gCapture = nullptr;
    for (const TWeakRef& r : {self, capturedRef})
      if (auto* c = static_cast<TControl*>(static_cast<TObject*>(r.Get()))) c->CancelMode();
    return true;
  } else if (Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP) {
    DragFinish(false, Screen);
  } else if (Msg == WM_RBUTTONDOWN && gDrag.Started) {
    DragFinish(false, Screen);
    return true;
  }
  return false;
}

// The control the pointer message is for: a graphic child holding the capture, else the child
// under the pointer, else C itself.
TControl* MouseTarget(TWinControl* C, int X, int Y) {
  if (gCapture && gCapture != C && gCapture->Parent() == C && !Is<TWinControl>(gCapture)) return gCapture;
  if (TControl* child = C->ControlAtPos(Point(X, Y), false, false)) return child;
  return C;
}

// Hover: the graphic child of C under the pointer (MouseOver, C's own record) hears it enter and
// leave. False when nothing more is to be done: the pointer left C, or a handler freed C.
bool TrackHover(TWinControl* C, TControl*& MouseOver, std::uint32_t Msg, TControl* Target) {
  TWeakRef self(C);
  if (Msg == WM_MOUSEMOVE && Target != MouseOver) {
    TControl* old = MouseOver;
    MouseOver = Target == C ? nullptr : Target;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (!self.Get()) return false;
    if (MouseOver) MouseOver->Perform(CM_MOUSEENTER);
    if (!self.Get()) return false;
  }
  if (Msg == WM_MOUSELEAVE) {
    if (TControl* old = std::exchange(MouseOver, nullptr)) old->Perform(CM_MOUSELEAVE);
    return false;
  }
  return true;
}

// The wheel goes to the target as it is, the pointer in screen coordinates.
void SendWheel(TControl* Target, std::intptr_t Keys, int WheelDelta, TPoint Screen) {
  std::intptr_t w = (Keys & 0xFFFF) | (std::intptr_t(std::uint16_t(std::int16_t(WheelDelta))) << 16);
  Target->Perform(WM_MOUSEWHEEL, w, MakeLParam(Screen.X, Screen.Y));
}

// The message delivered to its target. A press (or a move with it) whose handlers opened a wait
// (a question) ends now, without its effect: no capture, mode or drag begun by the handlers stays
// armed, and what the button does until its release is the rest of a press that is over (the
// answer: the native widget must not see it). The same when its release came meanwhile (by a
// nested loop).
bool DeliverMouse(TControl* Target, std::uint32_t Msg, std::intptr_t Keys, int X, int Y, std::uint8_t Buttons,
                  bool Press) {
  const std::uint64_t released = ReleasesOf(Buttons), waits = TWait::Begun();
  TWeakRef targetRef(Target);
  Target->Perform(Msg, Keys, MakeLParam(X, Y));
  if (!Press && Msg != WM_MOUSEMOVE) return false;
  const bool interrupted = Buttons && TWait::Begun() != waits;
  if (!interrupted && ReleasesOf(Buttons) == released) return false;
  if (auto* t = static_cast<TControl*>(static_cast<TObject*>(targetRef.Get()))) EndPress(t);
  return interrupted;
}

}  // namespace

// A pointer message from the native widget, in turn: press bookkeeping, a drag in progress, the
// hint, hover (enter and leave), the wheel, then the message itself. The answer, whether the native
// widget must not see the message, comes only from the press bookkeeping (a press over or turned
// away) and from the delivery (a press its handlers interrupted); every other road answers false.
bool TWinControl::NativeMouse(std::uint32_t Msg, TShiftState Shift, int X, int Y, int WheelDelta) {
  const std::uint8_t buttons = ButtonsOf(Msg, Shift);
  const bool press = IsPressMessage(Msg), release = IsReleaseMessage(Msg);
  if (const TMouseGate gate = GateMouse(this, Msg, buttons, press, release); gate.Stop) return gate.Hide;
  const TPoint screen = ClientToScreen(Point(X, Y));
  if (Mouse) Mouse->NoteCursorPos(screen);
  if (RouteMouseToDrag(this, Msg, screen, release)) return false;
  if (Msg == WM_MOUSEMOVE && Application) Application->HintMouseMove(screen);
  TControl* target = MouseTarget(this, X, Y);
  if (!TrackHover(this, FMouseOver, Msg, target)) return false;
  const std::intptr_t keys = ShiftStateToKeys(Shift);
  if (Msg == WM_MOUSEWHEEL) {
    SendWheel(target, keys, WheelDelta, screen);
    return false;
  }
  if (target != this) {
    X -= target->Left();
    Y -= target->Top();
  }
  return DeliverMouse(target, Msg, keys, X, Y, buttons, press);
}

void TWinControl::NativeFocusIn() {
  TCustomForm* f = qor::GetParentForm(this);
  if (!f || f == this || f->FormState().Contains(fsShowing)) return;
  if (f->ActiveControl() == this) return;
  TWinControl* old = f->ActiveControl();
  try {
    f->FocusControl(this);
  } catch (...) {
    // OnExit refused: the focus goes back where it was.
    if (old && old->FPeer) old->FPeer->SetFocus();
    throw;
  }
}

void TWinControl::NativeResized(int W, int H) {
  if (W == Width() && H == Height()) return;
  SetBounds(Left(), Top(), W, H);
}

void TWinControl::NativeMoved(int L, int T) {
  if (L == Left() && T == Top()) return;
  SetBounds(L, T, Width(), Height());
}

void TWinControl::NativeTextChanged(const std::string& text) {
  if (FText == text) return;
  FText = text;
  Perform(CM_TEXTCHANGED);
}

// ---------------------------------------------------------------------------------------------
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) { FCanvas = New<TControlCanvas>(); }
TGraphicControl::~TGraphicControl() { FCanvas->Free(); }

void TGraphicControl::Invalidate() { TControl::Invalidate(); }

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) { FCanvas = New<TControlCanvas>(); }
TCustomControl::~TCustomControl() { FCanvas->Free(); }

}  // namespace qor
