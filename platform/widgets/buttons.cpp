/*
 * Lays out, paints and groups picture buttons, and registers their classes and properties. The bit
 * button hands its glyph, part count and layout to its peer, once when the peer is initialized and
 * again on later glyph changes. The speed button paints itself: state picks a glyph part,
 * LayoutGlyphAndCaption places it with the caption, and most setters just invalidate. Speed
 * buttons of one parent that share a nonzero GroupIndex coordinate by walking the parent's
 * controls, with no group object, so a button without a parent knows no siblings.
 */
#include "platform/widgets/buttons.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"

namespace qor {

// Glyph and caption are placed as one block along the layout axis and centred separately across
// it. With a client 100 wide at Left 0, a 16 wide glyph, spacing 4, a 40 wide caption and Margin
// -1, total is 60 and m is 20, so blGlyphLeft puts the glyph at 20 and the caption at 40.
void LayoutGlyphAndCaption(const TRect& Client, TSize Glyph, TSize Caption, TButtonLayout Layout, int Margin,
                           int Spacing, TPoint& GlyphPos, TRect& CaptionRect) {
  bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  // Spacing only separates two things; with one missing, it would push the other off centre.
  if (Glyph.cx == 0 || Caption.cx == 0) Spacing = 0;
  int total = horizontal ? Glyph.cx + Spacing + Caption.cx : Glyph.cy + Spacing + Caption.cy;
  int avail = horizontal ? Client.Width() : Client.Height();
  // A negative margin means centred. When the block is larger than the client, m goes negative and
  // the block sticks out on both sides.
  int m = Margin >= 0 ? Margin : (avail - total) / 2;
  switch (Layout) {
    case blGlyphLeft:
      GlyphPos = Point(Client.Left + m, Client.Top + (Client.Height() - Glyph.cy) / 2);
      CaptionRect = Bounds(GlyphPos.X + Glyph.cx + Spacing, Client.Top + (Client.Height() - Caption.cy) / 2,
                           Caption.cx, Caption.cy);
      break;
    case blGlyphRight:
      // Right and bottom layouts measure the margin from the far edge and put the caption before
      // the glyph. In the example above the glyph lands at 64 and the caption at 20.
      GlyphPos = Point(Client.Right - m - Glyph.cx, Client.Top + (Client.Height() - Glyph.cy) / 2);
      CaptionRect = Bounds(GlyphPos.X - Spacing - Caption.cx, Client.Top + (Client.Height() - Caption.cy) / 2,
                           Caption.cx, Caption.cy);
      break;
    case blGlyphTop:
      GlyphPos = Point(Client.Left + (Client.Width() - Glyph.cx) / 2, Client.Top + m);
      CaptionRect = Bounds(Client.Left + (Client.Width() - Caption.cx) / 2, GlyphPos.Y + Glyph.cy + Spacing,
                           Caption.cx, Caption.cy);
      break;
    case blGlyphBottom:
      GlyphPos = Point(Client.Left + (Client.Width() - Glyph.cx) / 2, Client.Bottom - m - Glyph.cy);
      CaptionRect = Bounds(Client.Left + (Client.Width() - Caption.cx) / 2, GlyphPos.Y - Spacing - Caption.cy,
                           Caption.cx, Caption.cy);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(New<TBitmap>()) {
  // SetGlyph only assigns into FGlyph, so this notice is what carries a new picture to the peer.
  FGlyph->OnChange = BindNotify<&TBitBtn::GlyphChanged>(this);
}

void TBitBtn::GlyphChanged(TObject*) {
  // Changes made before there is a peer are not lost: InitializePeer calls this again once it
  // exists.
  if (!FPeer) return;
  if (FGlyph->Empty()) FPeer->SetGlyph(nullptr, 1, int(FLayout));
  else FPeer->SetGlyph(&FGlyph->Image(), FNumGlyphs, int(FLayout));
}

void TBitBtn::InitializePeer() {
  TButton::InitializePeer();
  GlyphChanged(this);
}

void TBitBtn::SetLayout(TButtonLayout v) {
  FLayout = v;
  GlyphChanged(this);
}

void TBitBtn::SetNumGlyphs(int v) {
  // The peer gets a count of 1 to 4, whatever value is passed in.
  FNumGlyphs = std::clamp(v, 1, 4);
  GlyphChanged(this);
}

TBitBtn::~TBitBtn() { FGlyph->Free(); }

void TBitBtn::SetKind(TBitBtnKind v) {
  FKind = v;
  // Indexed by the kind's ordinal, so the order must follow TBitBtnKind: bkNo is 5 and finds mrNo.
  static const int results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo, mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
  // bkCustom keeps the modal result already set. Default and Cancel below are only switched on, so
  // going from bkOK to bkCustom leaves Default set.
  if (v != bkCustom) SetModalResult(results[v]);
  if (v == bkOK || v == bkYes) SetDefault(true);
  if (v == bkCancel || v == bkNo) SetCancel(true);
}

// ---------------------------------------------------------------------------------------------
TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(New<TBitmap>()) {
  FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csSetCaption, csClickEvents};
  SetBounds(0, 0, 23, 22);
  FGlyph->OnChange = BindNotify<&TSpeedButton::GlyphChanged>(this);
}

TSpeedButton::~TSpeedButton() { FGlyph->Free(); }

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::SetGlyph(TBitmap* v) {
  FGlyph->Assign(v);
  // A glyph of several parts side by side tells its own count.
  if (FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0) {
    // A 32x16 glyph gives 2 parts. An 80x16 one gives 5, which is out of range, so the previous
    // count stays.
    int n = FGlyph->Width() / FGlyph->Height();
    if (n >= 1 && n <= 4) FNumGlyphs = n;
  }
  Invalidate();
}
void TSpeedButton::SetLayout(TButtonLayout v) {
  FLayout = v;
  Invalidate();
}
void TSpeedButton::SetMargin(int v) {
  FMargin = v;
  Invalidate();
}
void TSpeedButton::SetSpacing(int v) {
  FSpacing = v;
  Invalidate();
}
void TSpeedButton::SetNumGlyphs(int v) {
  // The lower bound also keeps GlyphPart from dividing by zero.
  FNumGlyphs = std::clamp(v, 1, 4);
  Invalidate();
}
void TSpeedButton::SetFlat(bool v) {
  FFlat = v;
  Invalidate();
}
// SetDown consults only the button's own flag, so the whole group has to carry the same value.
// Group 0 means ungrouped and is not shared.
void TSpeedButton::SetAllowAllUp(bool v) {
  FAllowAllUp = v;
  if (TWinControl* p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* b = Cast<TSpeedButton>(p->Controls(i)); b && b->FGroupIndex == FGroupIndex && FGroupIndex)
        b->FAllowAllUp = v;
}

void TSpeedButton::SetDown(bool v) {
  // A button outside a group cannot stay down.
  if (FGroupIndex == 0) v = false;
  if (v == FDown) return;
  if (!v && !FAllowAllUp) {
    // The last button of a group stays down.
    bool other = false;
    if (TWinControl* p = Parent())
      for (int i = 0; i < p->ControlCount(); ++i)
        if (auto* b = Cast<TSpeedButton>(p->Controls(i)); b && b != this && b->FGroupIndex == FGroupIndex && b->FDown)
          other = true;
    // With no other button down, the request to go up is dropped without an error.
    if (!other) return;
  }
  FDown = v;
  if (v)
    if (TWinControl* p = Parent())
      for (int i = 0; i < p->ControlCount(); ++i)
        if (auto* b = Cast<TSpeedButton>(p->Controls(i)); b && b != this && b->FGroupIndex == FGroupIndex) {
          // Siblings are released through the field, so the rule about the last button down is not
          // run again for each of them.
          b->FDown = false;
          b->Invalidate();
        }
  Invalidate();
}

void TSpeedButton::Click() {
  // Without AllowAllUp a click on the button that is already down leaves it down. The state
  // changes before the inherited Click, so whatever that runs sees the new Down.
  if (FGroupIndex != 0) SetDown(FAllowAllUp ? !FDown : true);
  TGraphicControl::Click();
}

void TSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TGraphicControl::ActionChange(Sender, CheckDefaults);
  if (auto* a = Cast<TCustomAction>(Sender)) {
    // The group is taken over before the checked state, because SetDown refuses to go down in
    // group 0. With CheckDefaults, a group already set and a button already down are left alone.
    if (!CheckDefaults || FGroupIndex == 0) FGroupIndex = a->GroupIndex();
    if (!CheckDefaults || !FDown) {
      if (FGroupIndex) SetDown(a->Checked());
    }
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && Enabled()) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Cleared for any mouse button and even when disabled, so the pressed look cannot outlast the
  // release.
  FPressed = false;
  Invalidate();
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

TRect TSpeedButton::GlyphPart(int part) const {
  if (FGlyph->Empty()) return TRect{};
  int w = FGlyph->Width() / FNumGlyphs;
  // A state the glyph has no part for falls back to the last part, so a single part serves all
  // states. With four parts in a 64 wide glyph, part 3 starts at 48.
  part = std::min(part, FNumGlyphs - 1);
  return Bounds(part * w, 0, w, FGlyph->Height());
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  TThemedState st;
  st.Down = FDown || FPressed;
  st.Enabled = Enabled();
  st.Flat = FFlat;
  if (!FFlat) {
    // The style must be set again because drawing the caption leaves the brush clear.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  c->DrawButtonFace(r, st);
  std::string caption = StripHotkey(FText);
  // Measured without the hotkey marker, which takes no room on screen, while TextRect below gets
  // the raw FText to underline the letter.
  TSize cs = caption.empty() ? TSize{} : MeasureText(Font(), caption);
  // Disabled wins over pressed, and pressed wins over staying down.
  int part = !Enabled() ? 1 : (FPressed ? 2 : (FDown ? 3 : 0));
  TRect src = GlyphPart(part);
  TSize gs{src.Width(), src.Height()};
  TPoint gp;
  TRect cr;
  LayoutGlyphAndCaption(r, gs, cs, FLayout, FMargin, FSpacing, gp, cr);
  // A button that is down shifts its content one pixel right and down.
  int off = st.Down ? 1 : 0;
  if (gs.cx > 0) {
    auto* part_ = New<TBitmap>();
    try {
      part_->SetSize(gs.cx, gs.cy);
      // Drawing the whole glyph at a negative offset leaves just the wanted part on the small
      // bitmap: a part starting at 32 is drawn from -32.
      part_->Canvas()->Draw(-src.Left, 0, FGlyph);
      part_->SetTransparent(true);
      c->Draw(gp.X + off, gp.Y + off, part_);
    } catch (...) {
      part_->Free();
      throw;
    }
    part_->Free();
  }
  if (!caption.empty()) {
    c->Font()->Assign(Font());
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->Brush()->SetStyle(bsClear);
    TTextRectStyle ts;
    ts.ShowPrefix = true;
    cr.Left += off;
    cr.Top += off;
    cr.Right += off;
    cr.Bottom += off;
    c->TextRect(cr, cr.Left, cr.Top, FText, ts);
  }
}

// ---------------------------------------------------------------------------------------------
void InitButtonsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The names are listed in enum order and must be kept in step with the header.
  RegisterEnumType<TButtonLayout>("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
  RegisterEnumType<TBitBtnKind>("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                                "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
  // The defaults here and for TSpeedButton repeat the field initialisers in the header; change
  // both together.
  DefineClass<TBitBtn>()
      .Prop("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph)
      .Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom)
      .Prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft)
      .Prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1)
      .Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1)
      .Prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
  DefineClass<TSpeedButton>()
      .Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(0)
      .Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(0)
      .Prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(0)
      .Prop("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph)
      .Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0)
      .Prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft)
      .Prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1)
      .Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1)
      .Prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
  RegisterClasses({TBitBtn::StaticClass(), TSpeedButton::StaticClass()});
}

}  // namespace qor
