#pragma once
// The control model: TControl (geometry, appearance, mouse, drag and drop, messages),
// TWinControl (children, handles, focus, keys, Align and Anchors layout), TGraphicControl and
// TCustomControl (painted through a canvas). Toolkit-free: a windowed control's handle is a peer
// made by the installed backend (backend.h).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/widgets/backend.h"
#include "platform/widgets/messages.h"

namespace qor {

class TControl;
class TWinControl;
class TCustomForm;
class TBasicAction;
class TBasicActionLink;
class TControlActionLink;
class TCanvas;
class TPopupMenu;
class TFiler;

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAlignSet = TSet<TAlign>;
enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum TDragMode : std::uint8_t { dmManual, dmAutomatic };
enum TDragKind : std::uint8_t { dkDrag, dkDock };
enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

enum TControlStyleFlag : std::uint8_t {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csParentBackground
};
using TControlStyle = TSet<TControlStyleFlag>;
enum TControlStateFlag : std::uint8_t {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating, csPaintCopy,
  csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateFlag>;

// Cursors.
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;

// Events.
struct TMouseEvent : TEvent<void(TObject*, TMouseButton, TShiftState, int, int)> {
  using TEvent::TEvent;
};
struct TMouseMoveEvent : TEvent<void(TObject*, TShiftState, int, int)> {
  using TEvent::TEvent;
};
struct TMouseWheelEvent : TEvent<void(TObject*, TShiftState, int, TPoint, bool&)> {
  using TEvent::TEvent;
};
// Key: a virtual key code; a handler consumes it by setting it to 0.
struct TKeyEvent : TEvent<void(TObject*, std::uint16_t&, TShiftState)> {
  using TEvent::TEvent;
};
// Key: one character as UTF-8; a handler consumes it by setting it to "" (or "\0").
struct TKeyPressEvent : TEvent<void(TObject*, std::string&)> {
  using TEvent::TEvent;
};
struct TDragOverEvent : TEvent<void(TObject*, TObject*, int, int, TDragState, bool&)> {
  using TEvent::TEvent;
};
struct TDragDropEvent : TEvent<void(TObject*, TObject*, int, int)> {
  using TEvent::TEvent;
};
struct TStartDragEvent : TEvent<void(TObject*, TObject*&)> {
  using TEvent::TEvent;
};
struct TEndDragEvent : TEvent<void(TObject*, TObject*, int, int)> {
  using TEvent::TEvent;
};
// Before a control's pop-up menu appears (MousePos in client coordinates; (-1, -1) from the
// keyboard); Handled keeps the menu away.
struct TContextPopupEvent : TEvent<void(TObject*, TPoint, bool&)> {
  using TEvent::TEvent;
};
// The docking events: published so that form texts and their handler names load; no dock manager
// exists, so they never fire.
struct TStartDockEvent : TEvent<void(TObject*, TObject*&)> {
  using TEvent::TEvent;
};
struct TUnDockEvent : TEvent<void(TObject*, TControl*, TWinControl*, bool&)> {
  using TEvent::TEvent;
};

// Properties that stored form texts carry and that mean nothing in this library (bi-di modes,
// docking layout, design-time density, version stamps): read and dropped. Each class keeps its own
// table; a newly met name is one more entry.
void DefineIgnoredProperties(TFiler* Filer, std::initializer_list<const char*> Names);

// What a windowed control asks of its native window, for subclasses to inspect or change.
struct TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  std::uint32_t WindowClassStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  TWinControl* WndParent = nullptr;
};

// Minimum and maximum sizes of a control (0: no limit).
class TSizeConstraints : public TPersistent {
  QOR_CLASS(TSizeConstraints, TPersistent)
  explicit TSizeConstraints(TControl* control = nullptr) : FControl(control) {}
  void Assign(TPersistent* Source) override;
  int MinWidth() const noexcept { return FMinWidth; }
  int MinHeight() const noexcept { return FMinHeight; }
  int MaxWidth() const noexcept { return FMaxWidth; }
  int MaxHeight() const noexcept { return FMaxHeight; }
  void SetMinWidth(int v);
  void SetMinHeight(int v);
  void SetMaxWidth(int v);
  void SetMaxHeight(int v);
  void Apply(int& w, int& h) const;

 private:
  void Changed();
  TControl* FControl;
  int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// What a control shows as its hint; CM_HINTSHOW handlers may change it (a grid's cell under the
// pointer), and answering non-zero suppresses the hint.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;       // screen
  TPoint CursorPos;     // in the control's client coordinates
  TRect CursorRect;     // the hint stays while the pointer is inside
  std::string HintStr;
  int HideTimeout = 0;
};

// The object a drag carries: made by OnStartDrag or, by default, a plain one naming the source.
class TDragObject : public TObject {
  QOR_CLASS(TDragObject, TObject)
  TControl* Source = nullptr;
  TPoint DragPos;  // screen
  bool Dropped = false;
};

// A message handler of a class: registered by number in the unit's init routine.
using TMessageHandler = std::function<void(TObject*, TMessage&)>;
void RegisterMessageHandler(TClass cls, std::uint32_t msg, TMessageHandler handler);
template <class T>
void RegisterMessageHandler(std::uint32_t msg, void (T::*pm)(TMessage&)) {
  RegisterMessageHandler(T::StaticClass(), msg, [pm](TObject* o, TMessage& m) { (static_cast<T*>(o)->*pm)(m); });
}
// The handler for msg in cls or its nearest ancestor; nil when none.
const TMessageHandler* FindMessageHandler(TClass cls, std::uint32_t msg);

using TWndMethod = std::function<void(TMessage&)>;

class TControl : public TComponent {
  QOR_CLASS(TControl, TComponent)
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  // --- Geometry ---
  TWinControl* Parent() const noexcept { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  int Left() const noexcept { return FLeft; }
  int Top() const noexcept { return FTop; }
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int v) { SetWidth(v + (FWidth - ClientWidth())); }
  void SetClientHeight(int v) { SetHeight(v + (FHeight - ClientHeight())); }
  // The client origin on the screen (forms: their position).
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TPoint ClientToParent(TPoint p, TWinControl* AParent = nullptr) const;

  TAlign Align() const noexcept { return FAlign; }
  // Overridable: a descendant may act after the inherited change (the splitter panel does).
  virtual void SetAlign(TAlign v);
  TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors v);
  TSizeConstraints* Constraints() const noexcept { return FConstraints; }
  void SetConstraints(TSizeConstraints* v) { FConstraints->Assign(v); }

  // --- State and appearance ---
  bool Visible() const noexcept { return FVisible; }
  // Overridable: a descendant may react to (or veto) a change of visibility.
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent up to a shown form.
  virtual bool Showing() const;
  bool Enabled() const noexcept { return FEnabled; }
  virtual void SetEnabled(bool v);
  const std::string& Caption() const noexcept { return FText; }
  void SetCaption(const std::string& v) { SetText(v); }
  virtual std::string GetText() const { return FText; }
  void SetText(const std::string& v);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor v);
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool v);
  TFont* Font() const noexcept { return FFont; }
  void SetFont(TFont* v) { FFont->Assign(v); }
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool v);
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& v) { FHint = v; }
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool v);
  bool ParentShowHint() const noexcept { return FParentShowHint; }
  void SetParentShowHint(bool v);
  TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* v);
  TCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TCursor v);
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int v) { FHelpContext = v; }
  TControlStyle ControlStyle() const noexcept { return FControlStyle; }
  void SetControlStyle(TControlStyle v) { FControlStyle = v; }
  TControlState ControlState() const noexcept { return FControlState; }
  void SetControlState(TControlState v) { FControlState = v; }

  // --- Actions ---
  TBasicAction* Action() const;
  void SetAction(TBasicAction* v);
  TControlActionLink* ActionLink() const noexcept { return FActionLink; }

  // --- Drag and drop inside the application ---
  TDragMode DragMode() const noexcept { return FDragMode; }
  void SetDragMode(TDragMode v) { FDragMode = v; }
  TCursor DragCursor() const noexcept { return FDragCursor; }
  void SetDragCursor(TCursor v) { FDragCursor = v; }
  TDragKind DragKind() const noexcept { return FDragKind; }
  void SetDragKind(TDragKind v) { FDragKind = v; }
  // Immediate: the drag starts now; else once the pointer moved Threshold pixels with the button down.
  void BeginDrag(bool Immediate, int Threshold = -1);
  // Ends the drag of this control; Drop: over the current target (when it accepts).
  void EndDrag(bool Drop);
  bool Dragging() const;

  // --- Painting and order ---
  virtual void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  virtual void Update();
  void BringToFront();
  void SendToBack();
  // Makes the control's z-order in its parent (0 = bottom).
  void SetZOrder(bool TopMost);

  // --- Messages ---
  // Sends the message through WindowProc now and answers its Result.
  std::intptr_t Perform(std::uint32_t Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);
  // The entry of every message; replaceable to subclass a control (keep the old one to chain).
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  // The class's handler for the number (nearest class first), else DefaultHandler.
  void Dispatch(TMessage& Message);
  // Handlers call this to reach the handler an ancestor of `from` has for the same number.
  void InheritedMessage(TClass from, TMessage& Message);
  // Messages nobody handles answer 0.
  virtual void DefaultHandler(TMessage& Message);

  // --- Published events ---
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  TContextPopupEvent OnContextPopup;
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

  // --- Virtuals behind the events ---
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual void Resize();
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  // A press that ends behind a wait (TWait::Unheard) ends here, without its effect: no click, no
  // drop, no handler; what the press set going (a mode, a mark) is dropped.
  virtual void CancelMode();
  // OnContextPopup; true when it handled the request.
  virtual bool DoContextPopup(TPoint MousePos);
  // The visibility hook: called before Visible changes.
  virtual void VisibleChanging() {}

  // The form the control is on (nil when none).
  TCustomForm* GetParentForm() const;
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  // Hit test in client coordinates (graphic controls inside a windowed one use it too).
  virtual bool HitTest(TPoint p) const { return p.X >= 0 && p.Y >= 0 && p.X < FWidth && p.Y < FHeight; }
  // Form texts store Color and Font only when they are the control's own.
  bool IsColorStored() const noexcept { return !FParentColor; }
  bool IsFontStored() const noexcept { return !FParentFont; }
  bool IsShowHintStored() const noexcept { return !FParentShowHint; }
  // Recomputes the distances Anchors keep to the parent's right and bottom edges.
  void UpdateAnchorRules();

 protected:
  friend class TWinControl;
  friend class TControlActionLink;
  // State pushes from setters; windowed controls forward them to their peer.
  virtual void BoundsChanged() {}
  virtual void TextChanged();
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  // The link a new action gets (a descendant shows more of the action through its own link).
  virtual TControlActionLink* CreateActionLink();
  // The parent's layout, when this control takes part in it.
  void RequestAlign();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // Mouse messages to the virtuals.
  void WMMouseDown(TMessage& m, TMouseButton b);
  void WMMouseUp(TMessage& m, TMouseButton b);
  void WMLButtonDown(TMessage& m) { WMMouseDown(m, mbLeft); }
  void WMRButtonDown(TMessage& m) { WMMouseDown(m, mbRight); }
  void WMMButtonDown(TMessage& m) { WMMouseDown(m, mbMiddle); }
  void WMLButtonUp(TMessage& m) { WMMouseUp(m, mbLeft); }
  void WMRButtonUp(TMessage& m) { WMMouseUp(m, mbRight); }
  void WMMButtonUp(TMessage& m) { WMMouseUp(m, mbMiddle); }
  void WMLButtonDblClk(TMessage& m);
  void WMMouseMove(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMParentFontChanged(TMessage& m);
  void CMParentColorChanged(TMessage& m);
  void CMParentShowHintChanged(TMessage& m);
  void CMHintShow(TMessage&) {}
  // A right button released: the pop-up menu of this control or the nearest parent that has one.
  void WMContextMenu(TMessage& m);
  void DefineProperties(TFiler* Filer) override;

 public:
  static void RegisterHandlers();

 protected:

  TColor FColor = clBtnFace;
  std::string FText;
  // The caption came from a form text: an action linked while loading leaves it, even empty.
  bool FTextRead = false;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;

  void SetBoundsCore(int l, int t, int w, int h, bool fromLayout);
  void FontChange(TObject* Sender);
  void ParentFontChanged();
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // Anchor rules: distances to the parent's right and bottom edges, centres as fractions.
  int FAnchorRight = 0, FAnchorBottom = 0;
  double FAnchorCX = 0.5, FAnchorCY = 0.5;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  TSizeConstraints* FConstraints;
  bool FVisible = true;
  bool FEnabled = true;
  bool FParentColor = true;
  TFont* FFont;
  bool FParentFont = true;
  bool FFontFromParent = false;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TPopupMenu* FPopupMenu = nullptr;
  TCursor FCursor = crDefault;
  int FHelpContext = 0;
  TDragMode FDragMode = dmManual;
  TCursor FDragCursor = crDrag;
  TDragKind FDragKind = dkDrag;
  TControlActionLink* FActionLink = nullptr;
  friend class TBasicAction;
};

class TWinControl : public TControl {
  QOR_CLASS(TWinControl, TControl)
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;

  // --- Children: graphic controls first, then windowed ones, each in z-order (bottom first) ---
  int ControlCount() const noexcept { return int(FGraphic.size() + FWindowed.size()); }
  TControl* Controls(int index) const;  // EListError out of range
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // True when AControl is this control or lies inside it.
  bool ContainsControl(const TControl* AControl) const;
  // Streamed: the children that Root owns, in the order they were made.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  // The child (graphic or windowed, visible and enabled unless told) at a client point; nil when none.
  TControl* ControlAtPos(TPoint p, bool AllowDisabled = false, bool AllowWinControls = false) const;
  TControl* FindChildControl(std::string_view ControlName) const;

  // --- Handles ---
  bool HandleAllocated() const noexcept { return FPeer != nullptr; }
  // Makes the peer (and the parents' first) when a backend is installed.
  void HandleNeeded();
  // The peer, made on demand; nil without a backend.
  TWidgetPeer* Handle();
  TWidgetPeer* Peer() const noexcept { return FPeer; }
  // Drops the handles of this control and its children; they come back on demand.
  void DestroyHandle();
  void RecreateWnd();

  // --- Focus ---
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  // Focus to the next (or previous) control in tab order after CurControl inside this one.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  // The windowed controls inside, in tab order (depth first).
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  int TabOrder() const;
  void SetTabOrder(int v);
  bool TabStop() const noexcept { return FTabStop; }
  void SetTabStop(bool v) { FTabStop = v; }

  // --- Native scroll bars (bar 0 horizontal, 1 vertical): the client area leaves room for the
  // visible ones; their actions arrive as WM_HSCROLL / WM_VSCROLL through Dispatch.
  const TScrollBarInfo& NativeScrollBar(int bar) const { return FScrollBars[bar & 1]; }
  void SetNativeScrollBar(int bar, const TScrollBarInfo& info);
  TRect ClientRect() const override;

  // --- Docking, accepted for form texts only (no dock manager: these never act) ---
  bool DockSite() const noexcept { return FDockSite; }
  void SetDockSite(bool v) { FDockSite = v; }
  bool UseDockManager() const noexcept { return FUseDockManager; }
  void SetUseDockManager(bool v) { FUseDockManager = v; }
  TDragDropEvent OnDockDrop;
  TDragOverEvent OnDockOver;
  TUnDockEvent OnUnDock;

  // --- Layout ---
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const noexcept { return FAlignLevel > 0; }
  // Lays out the children now (unless disabled).
  void Realign();
  // The same, for a child whose place or alignment changed: at a tie it keeps the first place.
  void RealignFor(TControl* AControl);
  int BorderWidth() const noexcept { return FBorderWidth; }
  void SetBorderWidth(int v);
  virtual void AdjustSize() {}
  void ScaleBy(int M, int D);
  void ScrollBy(int DeltaX, int DeltaY);

  // --- Keys ---
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(std::string& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // The whole classic key path of a native key press (shortcuts, the form's preview, this
  // control, Tab and dialog keys); true when the key was consumed and the widget must not see it.
  bool DoKeyDownPath(std::uint16_t& Key, TShiftState Shift);
  bool DoKeyPressPath(std::string& Key);
  bool DoKeyUpPath(std::uint16_t& Key, TShiftState Shift);
  // Whether the control keeps arrow keys, Tab or Enter for itself instead of the dialog.
  virtual bool WantsKey(std::uint16_t Key, TShiftState Shift) const;

  // --- Calls from the backend ---
  // A native mouse event at a client point of this control's widget: routed to the graphic
  // child under it (or the one that has the mouse captured) as a numbered message. True when the
  // native widget must not see it either: the press was turned away or a wait its handlers opened
  // ended it, or it belongs to a press that is over.
  bool NativeMouse(std::uint32_t Msg, TShiftState Shift, int X, int Y, int WheelDelta = 0);
  void NativeFocusIn();
  void NativeResized(int W, int H);
  void NativeMoved(int L, int T);
  // The user changed the text in the widget (edits).
  virtual void NativeTextChanged(const std::string& text);
  // The native window asks to close (forms).
  virtual void NativeClose() {}

 protected:
  // What kind of native widget this control needs.
  virtual TWidgetKind WidgetKind() const { return TWidgetKind::Container; }
  // The native window's parameters, asked once per handle before it is made.
  virtual void CreateParams(TCreateParams& Params);
  // Makes the peer and pushes the model's state into it.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // Pushes every kind of state to the peer (after CreateWnd).
  virtual void InitializePeer();
  void BoundsChanged() override;
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void EnabledChanged() override;
  void VisibleChanged() override;
  // The layout: Rect is the client area AdjustClientRect leaves; AControl the child that asked.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  // alCustom children: the position is the handler's (the base leaves it).
  virtual void CustomAlignPosition(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight,
                                   TRect& AlignRect);
  // The peer's parent changes when this control's handle or visibility does.
  // Called after every layout pass.
  virtual void ControlsAligned() {}
  // A child moved or resized by code (not by the layout).
  virtual void ControlBoundsChanged(TControl*) {}
  void Loaded() override;
  void DoAnchors(TControl* Control, int ParentW, int ParentH);
  void CMEnabledChanged(TMessage&);
  void CMShowingChanged(TMessage&);
  friend class TControl;
  friend class TCustomForm;
  std::vector<TWinControl*> FTabList;

 private:
  void Insert(TControl* c);
  void Remove(TControl* c);
  void CreateChildHandles();
  std::vector<TControl*> FGraphic;
  std::vector<TWinControl*> FWindowed;

 protected:
  TWidgetPeer* FPeer = nullptr;

 private:
  int FAlignLevel = 0;
  int FBorderWidth = 0;
  bool FTabStop = false;
  bool FDockSite = false;
  bool FUseDockManager = false;
  TScrollBarInfo FScrollBars[2];
  int FPendingTabOrder = -1;
  bool FAligning = false;
  TControl* FMouseCapture = nullptr;
  TControl* FMouseOver = nullptr;
};

// A control without a handle, drawn on its parent's surface.
class TGraphicControl : public TControl {
  QOR_CLASS(TGraphicControl, TControl)
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  // The surface while the backend paints the parent (origin at this control's corner).
  TCanvas* Canvas() const noexcept { return FCanvas; }
  virtual void Paint() {}
  void Invalidate() override;

 protected:
  friend class TWinControl;
  TCanvas* FCanvas = nullptr;
};

// A windowed control that paints itself through its canvas.
class TCustomControl : public TWinControl {
  QOR_CLASS(TCustomControl, TWinControl)
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  // The surface while the backend paints the control (no drawing outside a paint).
  TCanvas* Canvas() const noexcept { return FCanvas; }
  virtual void Paint() {}

 protected:
  TCanvas* FCanvas = nullptr;
};

// The control that has the mouse captured (graphic controls capture through their parent).
TControl* GetCaptureControl();
// A press the input filter dropped behind a wait, before any control heard it: its moves and its
// release, should the wait end first, are the rest of a press that is over.
void MousePressTurnedAway(TMouseButton Button);
void SetCaptureControl(TControl* c);
// The deepest visible control under a screen point, across the shown forms; nil when none.
TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled);
TControl* FindControlAtScreen(TPoint ScreenPos);
// The drag in progress (nil when none).
TDragObject* DragObject();

// Key and mouse state helpers.
TShiftState KeysToShiftState(std::intptr_t Keys);
std::intptr_t ShiftStateToKeys(TShiftState Shift);


}  // namespace qor
