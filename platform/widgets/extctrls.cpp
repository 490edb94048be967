/*
 * Implements the radio group, the drawn controls (bevel, shape, image, paint box), the splitter,
 * the scrolling containers and the paged notebook, and registers their properties and classes.
 * Setters of the drawn controls store a value and invalidate; owned pens, brushes and pictures
 * report changes through handlers bound in the constructors. Controls that change their own
 * children use an updating flag, so that the notices this raises do not start the work again.
 * While a form is loading, item and page indexes are stored unchecked, and Loaded applies them
 * once the items or pages are there.
 */
#include "platform/widgets/extctrls.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/forms.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(New<TItemStrings>(this)) {
  // The group's buttons come from Items alone, so it does not take controls dropped on it.
  FControlStyle.Exclude(csAcceptsControls);
  SetTabStop(true);
  // One button stands for each item, so every change of the list brings the buttons back in step.
  FItems->OnChanged = [this](int, bool, bool) { UpdateButtons(); };
}

TCustomRadioGroup::~TCustomRadioGroup() { FItems->Free(); }

TRadioButton* TCustomRadioGroup::Buttons(int i) const {
  if (i < 0 || i >= ButtonCount()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FButtons[std::size_t(i)];
}

// Selects an item from code; -1 clears the choice. While loading, the value is only kept, as the
// items it refers to may not be there yet, and UpdateButtons applies it from Loaded. Afterwards a
// bad index raises an error, and a real change ends in Click just as a user's choice does.
void TCustomRadioGroup::SetItemIndex(int v) {
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  if (v < -1 || v >= FItems->Count()) throw EListError("List index out of bounds (" + std::to_string(v) + ")");
  if (FItemIndex == v) return;
  FItemIndex = v;
  // The flag makes ButtonClicked ignore any click these SetChecked calls raise, so Click runs
  // once, below.
  FUpdating = true;
  for (int i = 0; i < ButtonCount(); ++i) FButtons[std::size_t(i)]->SetChecked(i == v);
  FUpdating = false;
  Click();
}

void TCustomRadioGroup::SetColumns(int v) {
  // Besides limiting the layout, the lower bound keeps ArrangeButtons from dividing by zero.
  v = std::clamp(v, 1, 16);
  if (FColumns == v) return;
  FColumns = v;
  ArrangeButtons();
}

// Turns a button's click into a new ItemIndex. Clicks from a button that is not checked, or from
// the item already chosen, are dropped, so Click runs once per change.
void TCustomRadioGroup::ButtonClicked(TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  auto* b = static_cast<TRadioButton*>(Sender);
  if (!b->Checked()) return;
  int i = int(it - FButtons.begin());
  if (i == FItemIndex) return;
  FItemIndex = i;
  // The user's choice: the other buttons are already cleared by the button itself.
  Click();
}

// Matches the buttons to the items by trimming or adding at the end, then rewrites every caption
// and check. A button therefore belongs to a position, not to an item: deleting the first item
// frees the last button. The check on csDestroying keeps a late list change from making buttons in
// a dying group.
void TCustomRadioGroup::UpdateButtons() {
  if (ComponentState().Contains(csDestroying)) return;
  int n = FItems->Count();
  while (ButtonCount() > n) {
    TRadioButton* b = FButtons.back();
    // Taken off the list before it is freed, so the list does not hold a dead button if the free
    // calls back.
    FButtons.pop_back();
    b->Free();
  }
  while (ButtonCount() < n) {
    auto* b = New<TRadioButton>(this);
    b->OnClick = BindNotify<&TCustomRadioGroup::ButtonClicked>(this);
    b->SetParent(this);
    FButtons.push_back(b);
  }
  FUpdating = true;
  for (int i = 0; i < n; ++i) {
    TRadioButton* b = FButtons[std::size_t(i)];
    b->SetCaption(FItems->Get(i));
    b->SetChecked(i == FItemIndex);
  }
  FUpdating = false;
  // A choice beyond a shortened list is dropped silently, without Click.
  if (FItemIndex >= n) FItemIndex = -1;
  ArrangeButtons();
}

// Fills the columns downwards, one after another, and does nothing until there are buttons.
void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  TRect r = ClientRect();
  AdjustClientRect(r);
  // Rounds up: seven buttons in three columns need (7 + 2) / 3 = 3 rows, and button 4 lands in
  // column 1, row 1.
  int rows = (ButtonCount() + FColumns - 1) / FColumns;
  int colW = std::max((r.Width() - 8) / FColumns, 1);
  int rowH = std::max(r.Height() / std::max(rows, 1), 1);
  // A button is as tall as a line of text plus 4, or the row if that is less, and sits in the
  // middle of its row: height 17 in a row of 30 starts 6 down.
  int bh = std::min(rowH, MeasureText(Font(), "Wg").cy + 4);
  for (int i = 0; i < ButtonCount(); ++i) {
    int col = i / rows, row = i % rows;
    FButtons[std::size_t(i)]->SetBounds(r.Left + 6 + col * colW, r.Top + row * rowH + (rowH - bh) / 2, colW - 2, bh);
  }
}

void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  UpdateButtons();
}

void TCustomRadioGroup::BoundsChanged() {
  TCustomGroupBox::BoundsChanged();
  ArrangeButtons();
}

void TCustomRadioGroup::ControlsAligned() { TCustomGroupBox::ControlsAligned(); }

// ---------------------------------------------------------------------------------------------
TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) {
  FShape = v;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle v) {
  FStyle = v;
  Invalidate();
}

// Colour a goes on the upper or left line and b on the lower or right one. Lowered puts the shadow
// first and raised the highlight, which makes the same lines look sunken or standing out.
void TBevel::Paint() {
  TCanvas* c = Canvas();
  TColor a = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor b = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  TRect r = ClientRect();
  int w = Width(), h = Height();
  switch (FShape) {
    case bsBox: Frame3D(c, r, a, b, 1); break;
    case bsFrame: {
      // Two one-pixel frames set one pixel apart make a groove: at 50 by 50 they span 0 to 49 in a
      // and 1 to 50 in b. The second is drawn over the first where they cross.
      TRect r1 = Rect(0, 0, w - 1, h - 1), r2 = Rect(1, 1, w, h);
      Frame3D(c, r1, a, a, 1);
      Frame3D(c, r2, b, b, 1);
      break;
    }
    case bsTopLine:
      c->Pen()->SetColor(a); c->MoveTo(0, 0); c->LineTo(w, 0);
      c->Pen()->SetColor(b); c->MoveTo(0, 1); c->LineTo(w, 1);
      break;
    case bsBottomLine:
      // The pair takes the last two pixel rows: 48 and 49 for a height of 50.
      c->Pen()->SetColor(a); c->MoveTo(0, h - 2); c->LineTo(w, h - 2);
      c->Pen()->SetColor(b); c->MoveTo(0, h - 1); c->LineTo(w, h - 1);
      break;
    case bsLeftLine:
      c->Pen()->SetColor(a); c->MoveTo(0, 0); c->LineTo(0, h);
      c->Pen()->SetColor(b); c->MoveTo(1, 0); c->LineTo(1, h);
      break;
    case bsRightLine:
      c->Pen()->SetColor(a); c->MoveTo(w - 2, 0); c->LineTo(w - 2, h);
      c->Pen()->SetColor(b); c->MoveTo(w - 1, 0); c->LineTo(w - 1, h);
      break;
    case bsSpacer: break;
  }
}

// ---------------------------------------------------------------------------------------------
TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner), FPen(New<TPen>()), FBrush(New<TBrush>()) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 65);
  // The shape owns its pen and brush; a change made directly on either one repaints it through
  // StyleChanged.
  FPen->OnChange = BindNotify<&TShape::StyleChanged>(this);
  FBrush->OnChange = BindNotify<&TShape::StyleChanged>(this);
}

TShape::~TShape() {
  FPen->Free();
  FBrush->Free();
}

void TShape::SetShape(TShapeType v) {
  FShape = v;
  Invalidate();
}

void TShape::StyleChanged(TObject*) { Invalidate(); }

// Draws with copies of the shape's pen and brush. A pen wider than one pixel spreads to both sides
// of the outline, so the outline moves in by half the pen to stay within the control: with a pen
// of 3 and a width of 65, x is 1 and w is 63.
void TShape::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->Assign(FPen);
  c->Brush()->Assign(FBrush);
  int pw = FPen->Width();
  int x = pw / 2, y = pw / 2;
  int w = Width() - pw + 1, h = Height() - pw + 1;
  // For width 0 the formula above gives one pixel more than the control has, so it is taken back.
  if (pw == 0) {
    --w;
    --h;
  }
  if (w < 1 || h < 1) return;
  // The equal-sided shapes use the shorter side and centre it: 65 by 41 with a pen of 1 gives a
  // side of 41 starting at x = 12.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    int s = std::min(w, h);
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
    case stRoundRect:
    case stRoundSquare: c->Rectangle(x, y, x + w, y + h); break;
    case stEllipse:
    case stCircle: c->Ellipse(x, y, x + w, y + h); break;
  }
}

// ---------------------------------------------------------------------------------------------
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(New<TPicture>()) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 105, 105);
  FPicture->OnChange = BindNotify<&TImage::PictureChanged>(this);
}

TImage::~TImage() { FPicture->Free(); }

// Runs on each change of the picture and when AutoSize is set. An empty picture has no size to
// follow, so the control keeps its bounds.
void TImage::PictureChanged(TObject*) {
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  Invalidate();
}

// Gives code a surface to draw on. With no picture yet, a bitmap of the control's size is made
// first; a picture of another kind can't be drawn on and raises an error.
TCanvas* TImage::GetCanvas() {
  if (!FPicture->Graphic() || FPicture->Graphic()->Empty()) {
    TBitmap* b = FPicture->Bitmap();
    b->SetSize(Width(), Height());
  }
  auto* b = Cast<TBitmap>(FPicture->Graphic());
  if (!b) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  return b->Canvas();
}

void TImage::SetStretch(bool v) {
  FStretch = v;
  Invalidate();
}
void TImage::SetCenter(bool v) {
  FCenter = v;
  Invalidate();
}
void TImage::SetProportional(bool v) {
  FProportional = v;
  Invalidate();
}
void TImage::SetTransparent(bool v) {
  FTransparent = v;
  // The graphic holds its own flag, so the setting is passed on to the one present now.
  if (FPicture->Graphic()) FPicture->Graphic()->SetTransparent(v);
  Invalidate();
}
void TImage::SetAutoSize(bool v) {
  FAutoSize = v;
  // Applies the new setting to the picture already loaded, rather than waiting for its next
  // change.
  PictureChanged(this);
}

// Works out where the picture is drawn, in the control's coordinates. Without Stretch,
// Proportional only shrinks a picture that is too large; with both, it also enlarges a small one.
// An empty picture gives an empty rectangle, which also keeps the divisions below from a zero
// size.
TRect TImage::DestRect() const {
  int pw = FPicture->Width(), ph = FPicture->Height();
  int cw = Width(), ch = Height();
  if (pw <= 0 || ph <= 0) return Rect(0, 0, 0, 0);
  int w = pw, h = ph;
  if (FStretch || (FProportional && (pw > cw || ph > ch))) {
    if (FProportional) {
      // The smaller ratio makes both sides fit: 210 by 100 in 105 by 105 gives k = 0.5 and a size
      // of 105 by 50, which Center puts at y = 27.
      double k = std::min(double(cw) / pw, double(ch) / ph);
      w = int(pw * k);
      h = int(ph * k);
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (FCenter) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return Bounds(x, y, w, h);
}

void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (!g || g->Empty()) return;
  Canvas()->StretchDraw(DestRect(), g);
}

// ---------------------------------------------------------------------------------------------
TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
  // The canvas takes the control's font and colour before each paint, so what a handler set last
  // time does not carry over into these two.
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetColor(Color());
  if (OnPaint.Assigned()) OnPaint(this);
}

// ---------------------------------------------------------------------------------------------
TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool v) {
  FBeveled = v;
  Invalidate();
}

// Finds the control the splitter resizes, or nil when the alignment gives no side or nothing
// visible touches it. A left-aligned splitter at Left 100 has its edge at 99 and so matches a
// neighbour whose Right is 100.
TControl* TSplitter::FindControl() const {
  TWinControl* p = Parent();
  if (!p || Align() == alNone || Align() == alClient || Align() == alCustom) return nullptr;
  // The neighbour: aligned on the same side and touching the splitter's edge that faces inwards.
  TPoint edge;
  switch (Align()) {
    case alLeft: edge = Point(Left() - 1, Top()); break;
    case alRight: edge = Point(Left() + Width(), Top()); break;
    case alTop: edge = Point(Left(), Top() - 1); break;
    case alBottom: edge = Point(Left(), Top() + Height()); break;
    default: return nullptr;
  }
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    TRect r = c->BoundsRect();
    if (Vertical()) {
      if (r.Right == edge.X + 1 && Align() == alLeft) return c;
      if (r.Left == edge.X && Align() == alRight) return c;
    } else {
      if (r.Bottom == edge.Y + 1 && Align() == alTop) return c;
      if (r.Top == edge.Y && Align() == alBottom) return c;
    }
  }
  return nullptr;
}

// A handler may change NewSize as well as refuse it through Accept; with no handler, every size
// passes.
bool TSplitter::CanResize(int& NewSize) {
  bool accept = true;
  if (OnCanResize.Assigned()) OnCanResize(this, NewSize, accept);
  return accept;
}

// Starts a drag: finds the neighbour and notes the press point, its size and its limit. These are
// fixed until the button is released.
void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  FControl = FindControl();
  if (!FControl) return;
  FDownPos = Point(X, Y);
  FStartSize = Vertical() ? FControl->Width() : FControl->Height();
  FNewSize = FStartSize;
  // The most the neighbour may take: all the room the other controls leave.
  TWinControl* p = Parent();
  // Along the drag axis, each other visible control aligned to either side takes its share. In a
  // parent 400 wide with a right panel of 100 and a splitter of 3, the neighbour may grow to 297.
  int room = Vertical() ? p->ClientWidth() : p->ClientHeight();
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == FControl || c == this || !c->Visible()) continue;
    if (Vertical() && (c->Align() == alLeft || c->Align() == alRight)) room -= c->Width();
    if (!Vertical() && (c->Align() == alTop || c->Align() == alBottom)) room -= c->Height();
  }
  FMaxSize = std::max(room - (Vertical() ? Width() : Height()), 0);
  FSizing = true;
}

void TSplitter::UpdateSize(int X, int Y) {
  // X and Y are the splitter's own coordinates; with rsUpdate it moves along with the neighbour's
  // edge, so the offset counts from the neighbour's present size.
  int delta = Vertical() ? X - FDownPos.X : Y - FDownPos.Y;
  // On the right or bottom, the neighbour lies past the splitter, so moving towards it makes it
  // smaller.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  int current = FResizeStyle == rsUpdate ? (Vertical() ? FControl->Width() : FControl->Height()) : FStartSize;
  int s = current + delta;
  // With a minimum of 30 and AutoSnap, 20 becomes 30 while 14, below half, collapses to 0. The
  // maximum is applied afterwards, so it wins where the two conflict.
  if (s < FMinSize) s = FAutoSnap && s < FMinSize / 2 ? 0 : FMinSize;
  s = std::min(s, FMaxSize);
  // A refused size leaves FNewSize at the last accepted one. The handler runs after the limits, so
  // a value it puts in is taken as it stands.
  if (CanResize(s)) FNewSize = s;
}

void TSplitter::ApplySize() {
  if (!FControl) return;
  if (Vertical()) FControl->SetWidth(FNewSize);
  else FControl->SetHeight(FNewSize);
  // A neighbour collapsed to nothing is hidden as well.
  if (FNewSize == 0) FControl->SetVisible(false);
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FSizing || !FControl) return;
  UpdateSize(X, Y);
  // The other styles only track the size here; the neighbour changes on release.
  if (FResizeStyle == rsUpdate) ApplySize();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FSizing) return;
  // The size the last move settled on (the release point adds nothing of its own).
  if (FControl) ApplySize();
  StopSizing();
}

// The drag state is cleared before OnMoved, so a handler that moves things or pumps messages finds
// no drag in progress. The event comes after every drag, even one that left the size alone.
void TSplitter::StopSizing() {
  FSizing = false;
  FControl = nullptr;
  if (OnMoved.Assigned()) OnMoved(this);
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  TRect r = ClientRect();
  c->FillRect(r);
  if (FBeveled) Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
}

// ---------------------------------------------------------------------------------------------
void TControlScrollBar::SetRange(int v) {
  // With AutoScroll on, UpdateScrollBars computes the range from the children and puts it in place
  // of this one.
  FRange = std::max(v, 0);
  FControl->UpdateScrollBars();
}

// Scrolls the children to match a new position, kept within what the client area leaves: a range
// of 500 with 200 visible allows 0 to 300. Going from 0 to 40 gives a delta of -40, which moves
// the children up or left.
void TControlScrollBar::SetPosition(int v) {
  int client = FBar == 1 ? FControl->ClientHeight() : FControl->ClientWidth();
  v = std::clamp(v, 0, std::max(FRange - client, 0));
  if (v == FPosition) return;
  int delta = FPosition - v;
  // Stored before the children move, so that an extent computed during ScrollBy adds the new
  // position.
  FPosition = v;
  if (FBar == 1) FControl->ScrollBy(0, delta);
  else FControl->ScrollBy(delta, 0);
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool v) {
  FVisible = v;
  FControl->UpdateScrollBars();
}

// Asks the window's bar rather than FVisible, since an allowed bar still stays hidden while the
// content fits.
bool TControlScrollBar::IsScrollBarVisible() const { return FControl->NativeScrollBar(FBar).Visible; }

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner), FHorz(New<TControlScrollBar>(this, 0)), FVert(New<TControlScrollBar>(this, 1)) {}

TScrollingWinControl::~TScrollingWinControl() {
  FHorz->Free();
  FVert->Free();
}

void TScrollingWinControl::SetAutoScroll(bool v) {
  FAutoScroll = v;
  UpdateScrollBars();
}

// Recomputes the ranges if AutoScroll is on and passes both bars' state to the window. Setting a
// bar can resize the client area and lead back here, which FUpdating stops.
void TScrollingWinControl::UpdateScrollBars() {
  if (FUpdating || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FUpdating = true;
  if (FAutoScroll) {
    // The children's extent, in unscrolled coordinates.
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Visible()) continue;
      // Alignment decides which way a child counts. One aligned left or right adds only its
      // height, one aligned top or bottom only its width, and a client-aligned child neither,
      // since it follows the client area. Adding the position undoes the scroll: a Top of -40 at
      // position 40 with height 100 reaches 100.
      if (c->Align() == alNone || c->Align() == alLeft || c->Align() == alRight)
        bottom = std::max(bottom, c->Top() + c->Height() + FVert->FPosition);
      if (c->Align() == alNone || c->Align() == alTop || c->Align() == alBottom)
        right = std::max(right, c->Left() + c->Width() + FHorz->FPosition);
    }
    FHorz->FRange = right;
    FVert->FRange = bottom;
  }
  // One bar takes room from the other, so a second pass looks again at the client size. Content
  // 195 wide fits in 200, but once a vertical bar takes 17 it needs the horizontal bar too.
  for (int pass = 0; pass < 2; ++pass)
    for (int bar = 0; bar < 2; ++bar) {
      TControlScrollBar* sb = bar ? FVert : FHorz;
      int client = bar ? ClientHeight() : ClientWidth();
      TScrollBarInfo info;
      info.Visible = sb->FVisible && sb->FRange > client;
      info.Min = 0;
      // The maximum is inclusive: a range of 500 gives 0 to 499, and with a page of 200 the last
      // position is 300, the same limit SetPosition uses.
      info.Max = std::max(sb->FRange - 1, 0);
      info.PageSize = std::max(client, 1);
      info.Position = sb->FPosition;
      info.SmallChange = sb->FIncrement;
      info.LargeChange = std::max(client, 1);
      SetNativeScrollBar(bar, info);
    }
  FUpdating = false;
}

void TScrollingWinControl::ControlsAligned() {
  TWinControl::ControlsAligned();
  UpdateScrollBars();
}

// A child that moves, changes size, comes or goes can change the extent.
void TScrollingWinControl::ControlBoundsChanged(TControl*) { UpdateScrollBars(); }
void TScrollingWinControl::CMControlListChange(TMessage&) { UpdateScrollBars(); }

void TScrollingWinControl::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateScrollBars();
}

// Scrolls just far enough on each axis. With a client height of 200, a control at Top 250 and 20
// high moves the position on by 70. When the control starts above the view, its top edge decides
// and the bottom is not looked at.
void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl) || AControl == this) return;
  if (AControl->Top() < 0) FVert->SetPosition(FVert->FPosition + AControl->Top());
  else if (AControl->Top() + AControl->Height() > ClientHeight())
    FVert->SetPosition(FVert->FPosition + AControl->Top() + AControl->Height() - ClientHeight());
  if (AControl->Left() < 0) FHorz->SetPosition(FHorz->FPosition + AControl->Left());
  else if (AControl->Left() + AControl->Width() > ClientWidth())
    FHorz->SetPosition(FHorz->FPosition + AControl->Left() + AControl->Width() - ClientWidth());
}

// Serves both bars, with 0 horizontal and 1 vertical. Each scroll code becomes a wanted position,
// which may lie out of range: SB_BOTTOM asks for the whole range, and SetPosition cuts it back to
// the last valid place. Other codes change nothing.
void TScrollingWinControl::ScrollBarMessage(int bar, TMessage& m) {
  TControlScrollBar* sb = bar ? FVert : FHorz;
  int page = bar ? ClientHeight() : ClientWidth();
  int pos = sb->FPosition;
  switch (ScrollCode(m.WParam)) {
    case SB_LINEUP: pos -= sb->FIncrement; break;
    case SB_LINEDOWN: pos += sb->FIncrement; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = ScrollPos(m.WParam); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = sb->FRange; break;
    default: return;
  }
  sb->SetPosition(pos);
}

void TScrollingWinControl::WMHScroll(TMessage& m) { ScrollBarMessage(0, m); }
void TScrollingWinControl::WMVScroll(TMessage& m) { ScrollBarMessage(1, m); }

void TScrollingWinControl::RegisterHandlers() {
  RegisterMessageHandler<TScrollingWinControl>(WM_HSCROLL, &TScrollingWinControl::WMHScroll);
  RegisterMessageHandler<TScrollingWinControl>(WM_VSCROLL, &TScrollingWinControl::WMVScroll);
  RegisterMessageHandler<TScrollingWinControl>(CM_CONTROLLISTCHANGE, &TScrollingWinControl::CMControlListChange);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  SetBounds(0, 0, 185, 41);
}

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
TPage::TPage(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  // A page starts hidden; ShowPage reveals the one that is chosen.
  SetVisible(false);
}

// Leaves the notebook while the page is still whole, so the page list and PageIndex do not refer
// to a destroyed page.
void TPage::BeforeDestruction() {
  if (FNotebook) FNotebook->RemovePage(this);
  TCustomControl::BeforeDestruction();
}

// The parent decides which notebook a page belongs to. It leaves the old one before the parent
// changes and joins the new one afterwards, so InsertPage can realign with the page already a
// child.
void TPage::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  if (FNotebook) FNotebook->RemovePage(this);
  TCustomControl::SetParent(AParent);
  if (auto* nb = Cast<TNotebook>(AParent)) nb->InsertPage(this);
}

// ---------------------------------------------------------------------------------------------
int TNotebookPages::GetCount() const { return FNotebook->PageCount(); }
// The strings are not kept anywhere else: each line is a view of a page's caption, and a bad index
// raises the error from Page.
std::string TNotebookPages::Get(int index) const { return FNotebook->Page(index)->Caption(); }
// The notebook's pages live while they are its pages: each line's object is its page as it is now.
TObjectSlot TNotebookPages::GetSlot(int index) const { return TObjectSlot::Of(FNotebook->Page(index)); }
void TNotebookPages::Put(int index, const std::string& s) { FNotebook->Page(index)->SetText(s); }

void TNotebookPages::Insert(int index, const std::string& s) {
  if (index < 0 || index > Count()) FNotebook->Page(index);  // raises the list's error
  // Setting the parent appends the page through InsertPage, and only then can MovePage take it to
  // its place. An index equal to the count leaves it last.
  auto* p = New<TPage>(FNotebook);
  p->SetText(s);
  p->SetParent(FNotebook);
  FNotebook->MovePage(p, index);
}

// Freeing is enough, as the page takes itself off the notebook's list in BeforeDestruction.
void TNotebookPages::Delete(int index) { FNotebook->Page(index)->Free(); }

// Deletes from the end until no page is left, and closes the update even when a deletion throws,
// so the list does not stay locked.
void TNotebookPages::Clear() {
  BeginUpdate();
  try {
    while (Count() > 0) Delete(Count() - 1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TNotebookPages::Move(int CurIndex, int NewIndex) {
  // Called for its error alone: MovePage would clamp a bad index instead of refusing it.
  if (NewIndex < 0 || NewIndex >= Count()) FNotebook->Page(NewIndex);
  FNotebook->MovePage(FNotebook->Page(CurIndex), NewIndex);
}

// ---------------------------------------------------------------------------------------------
TNotebook::TNotebook(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  SetBounds(0, 0, 150, 150);
  FAccess = New<TNotebookPages>(this);
  // Adding the line makes a real page through Insert, so the list has a front to remember.
  // FDefaultPage marks it as replaceable by pages read from a form.
  FAccess->Add("Default");
  FDefaultPage = FPages.front();
  SetPageIndex(0);
}

TNotebook::~TNotebook() { FAccess->Free(); }

TPage* TNotebook::Page(int index) const {
  if (index < 0 || index >= PageCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FPages[std::size_t(index)];
}

void TNotebook::InsertPage(TPage* Page) {
  // A form text's pages replace the one the notebook was made with.
  if (ComponentState().Contains(csLoading) && FDefaultPage && FDefaultPage != Page) {
    TPage* d = FDefaultPage;
    // Cleared before the free, since the page's destruction comes back through RemovePage.
    FDefaultPage = nullptr;
    d->Free();
  }
  FPages.push_back(Page);
  Page->FNotebook = this;
  Page->SetVisible(false);
  // A page added when none is shown becomes the shown one; otherwise the current page stays.
  if (!ComponentState().Contains(csLoading) && FPageIndex < 0) SetPageIndex(PageCount() - 1);
  Realign();
}

void TNotebook::RemovePage(TPage* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  int index = int(it - FPages.begin());
  FPages.erase(it);
  Page->FNotebook = nullptr;
  if (Page == FDefaultPage) FDefaultPage = nullptr;
  // While loading, PageIndex is the text's own and Loaded checks it against the pages read.
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading)) return;
  if (index == FPageIndex) {
    // The shown page went: none is shown until one is chosen.
    FPageIndex = -1;
  } else if (index < FPageIndex) {
    // The shown page moved one place down: showing 2 and removing 0 leaves PageIndex at 1.
    --FPageIndex;
  }
}

// Changes a page's place without changing what is shown. The shown page is remembered by pointer
// and its index looked up again: moving the last of three pages to the front while it is shown
// turns PageIndex from 2 to 0, with no OnPageChanged. Index counts in the list with the page
// already taken out.
void TNotebook::MovePage(TPage* Page, int Index) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  TPage* shown = FPageIndex >= 0 ? FPages[std::size_t(FPageIndex)] : nullptr;
  FPages.erase(it);
  Index = std::clamp(Index, 0, int(FPages.size()));
  FPages.insert(FPages.begin() + Index, Page);
  if (shown) FPageIndex = int(std::find(FPages.begin(), FPages.end(), shown) - FPages.begin());
}

// An index that matches no page, such as -1, hides them all.
void TNotebook::ShowPage(int Index) {
  for (int i = 0; i < PageCount(); ++i) {
    TPage* p = FPages[std::size_t(i)];
    if (i == Index) {
      p->SetVisible(true);
      p->BringToFront();
    } else {
      p->SetVisible(false);
    }
  }
  Realign();
}

// Switches pages, ignoring an index out of range instead of raising an error. While loading, the
// value is only kept for Loaded to check.
void TNotebook::SetPageIndex(int v) {
  if (ComponentState().Contains(csLoading)) {
    FPageIndex = v;
    return;
  }
  if (v == FPageIndex || v < 0 || v >= PageCount()) return;
  // The focus leaves the page that goes away.
  if (TCustomForm* f = GetParentForm())
    if (f->ActiveControl() && ContainsControl(f->ActiveControl()) && CanFocus()) f->SetActiveControl(this);
  // Set before the page is shown and the event runs, so a handler reads the new page.
  FPageIndex = v;
  ShowPage(v);
  if (OnPageChanged.Assigned()) OnPageChanged(this);
}

std::string TNotebook::ActivePage() const {
  return FPageIndex >= 0 && FPageIndex < PageCount() ? FPages[std::size_t(FPageIndex)]->Caption() : std::string();
}

// A caption no page has gives -1, which SetPageIndex ignores, so the current page stays.
void TNotebook::SetActivePage(const std::string& v) { SetPageIndex(FAccess->IndexOf(v)); }

void TNotebook::Loaded() {
  TCustomControl::Loaded();
  // A text without pages leaves none, as one with pages leaves only its own.
  if (FDefaultPage) {
    TPage* d = FDefaultPage;
    FDefaultPage = nullptr;
    d->Free();
  }
  // An index the pages read do not cover falls back to the first page, or to -1 with no pages.
  // ShowPage is called directly because SetPageIndex would see no change and return; OnPageChanged
  // therefore does not run on load.
  if (FPageIndex < 0 || FPageIndex >= PageCount()) FPageIndex = PageCount() > 0 ? 0 : -1;
  ShowPage(FPageIndex);
}

void TNotebook::AlignControls(TControl* AControl, TRect& Rect) {
  // Every page fills the notebook; other children align as usual.
  TRect r = ClientRect();
  AdjustClientRect(r);
  for (TPage* p : FPages) p->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
  TCustomControl::AlignControls(AControl, Rect);
}

// Hands out the pages first, in page order, which the order of the controls need not match, as
// ShowPage brings pages to the front. The copy lets Proc change the page list. Other children go
// out only when Root owns them.
void TNotebook::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TPage* p : std::vector<TPage*>(FPages)) Proc(p);
  for (int i = 0; i < ControlCount(); ++i)
    if (!Is<TPage>(Controls(i)) && Controls(i)->Owner() == Root) Proc(Controls(i));
}

// Registers types, properties and message handlers once; later calls return at the flag. Names in
// each enum list stand by position, so they must keep the order of the enum's values.
void InitExtCtrlsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumType<TBevelStyle>("TBevelStyle", {"bsLowered", "bsRaised"});
  RegisterEnumType<TBevelShape>("TBevelShape",
                                {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"});
  RegisterEnumType<TShapeType>("TShapeType",
                               {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"});
  RegisterEnumType<TResizeStyle>("TResizeStyle", {"rsNone", "rsLine", "rsUpdate", "rsPattern"});
  // The two pfVar parameters are passed by reference, which lets a handler give back a size and a
  // refusal.
  RegisterMethodType<TCanResizeEvent>(
      "TCanResizeEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {pfVar, "NewSize", "Integer"}, {pfVar, "Accept", "Boolean"}});
  DefineClass<TCustomRadioGroup>()
      .Prop("Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems)
      .Prop("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1)
      .Prop("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).Default(1);
  DefineClass<TRadioGroup>();
  DefineClass<TBevel>()
      .Prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox)
      .Prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
  DefineClass<TShape>()
      .Prop("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle)
      .Prop("Pen", &TShape::Pen, &TShape::SetPen)
      .Prop("Brush", &TShape::Brush, &TShape::SetBrush)
      .Method("StyleChanged", &TShape::StyleChanged);
  DefineClass<TImage>()
      .Prop("Picture", &TImage::Picture, &TImage::SetPicture)
      .Prop("Canvas", &TImage::GetCanvas)
      .Prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(0)
      .Prop("Center", &TImage::Center, &TImage::SetCenter).Default(0)
      .Prop("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(0)
      .Prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(0)
      .Prop("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(0);
  DefineClass<TPaintBox>()
      .Prop("Canvas", &TPaintBox::Canvas)
      .Prop("OnPaint", &TPaintBox::OnPaint, &TPaintBox::OnPaint);
  DefineClass<TSplitter>()
      .Prop("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern)
      .Prop("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30)
      .Prop("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(0)
      .Prop("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(1)
      .Prop("OnCanResize", &TSplitter::OnCanResize, &TSplitter::OnCanResize)
      .Prop("OnMoved", &TSplitter::OnMoved, &TSplitter::OnMoved);
  DefineClass<TControlScrollBar>()
      .Prop("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0)
      .Prop("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0)
      .Prop("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8)
      .Prop("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(1);
  DefineClass<TScrollingWinControl>()
      .Prop("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(1)
      .Prop("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar)
      .Prop("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar)
      .Method("ScrollInView", &TScrollingWinControl::ScrollInView);
  DefineClass<TScrollBox>()
      .Prop("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
  // A page's place and size are the notebook's; its visibility follows PageIndex.
  DefineClass<TPage>()
      .Prop("Width", &TPage::Width, &TPage::SetWidth).Stored(false)
      .Prop("Height", &TPage::Height, &TPage::SetHeight).Stored(false)
      .Prop("Visible", &TPage::Visible, &TPage::SetVisible).Stored(false)
      .Prop("TabOrder", &TPage::TabOrder, &TPage::SetTabOrder).Stored(false);
  DefineClass<TNotebookPages>();
  // ActivePage and Pages are not stored: both can be had from the pages themselves and PageIndex.
  DefineClass<TNotebook>()
      .Prop("ActivePage", &TNotebook::ActivePage, &TNotebook::SetActivePage).Stored(false)
      .Prop("PageIndex", &TNotebook::PageIndex, &TNotebook::SetPageIndex).Default(0)
      .Prop("Pages", &TNotebook::Pages, &TNotebook::SetPages).Stored(false)
      .Prop("OnPageChanged", &TNotebook::OnPageChanged, &TNotebook::OnPageChanged);
  TScrollingWinControl::RegisterHandlers();
  RegisterClasses({TPage::StaticClass(), TNotebook::StaticClass(), TRadioGroup::StaticClass(), TBevel::StaticClass(), TShape::StaticClass(), TImage::StaticClass(),
                   TPaintBox::StaticClass(), TSplitter::StaticClass(), TScrollBox::StaticClass()});
}

}  // namespace qor
