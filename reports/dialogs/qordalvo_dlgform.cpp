/*
 * Builds and runs the real window of one dialog screen. BuildWindow turns the engine's fields into
 * controls, each in its own panel, then lays out the panels, the separators and the buttons;
 * RunWindow shows the window, and CloseWindow and FreeWindow end it. User events arrive at the
 * form's handlers, which find the field by the tag of the control and pass the change to the field
 * or the engine. In the other direction DlgWriteCellControls copies a field's state into its
 * control, with the form's Writing flag raised so that this does not come back as user input.
 * InitDalvoDlgUnit must run first: it registers the handler names the controls are wired by and
 * hands these functions to the engine through DlgWindowOps.
 */
#include "reports/dialogs/qordalvo_dlgform.h"

#include <algorithm>

#include "controls/panelgrad.h"
#include "controls/qorutilslib.h"
#include "controls/radiogroupex.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/checklst.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/mask.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"
#include "reports/dialogs/formtexts.h"
#include "reports/dialogs/qordalvo_dlg.h"
#include "reports/dialogs/qordalvo_libctrls.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"

namespace qor {

namespace {

TColor Col(TRepColor c) { return static_cast<TColor>(c); }
// DlgNoColor marks a colour that was not given. It has to be tested before Col is used, because
// Col casts whatever it gets.
bool HasColor(TRepColor c) { return c != DlgNoColor; }
std::string U(DView s) { return FromDStr(s); }

TFontStyles StylesOf(std::uint8_t bits) {
  // Each bit is tested on its own, so styles combine: 5 is DlgBold (1) plus DlgUnderline (4).
  TFontStyles s;
  if (bits & DlgBold) s.Include(fsBold);
  if (bits & DlgItalic) s.Include(fsItalic);
  if (bits & DlgUnderline) s.Include(fsUnderline);
  if (bits & DlgStrikeOut) s.Include(fsStrikeOut);
  return s;
}

void SetBold(TFont* f, bool bold) {
  // Works on a copy of the style set and puts it back, so italic, underline and strikeout survive
  // a change of bold.
  TFontStyles s = f->Style();
  if (bold) s.Include(fsBold);
  else s.Exclude(fsBold);
  f->SetStyle(s);
}

// An empty text is measured as "A", which gives an empty line a real height. The width is then not
// zero either, so a caller that needs nothing for an empty text must clear the size itself, as
// MakeCaptionLabel does.
TSize Measure(const TFont* font, const std::string& text) { return MeasureText(font, text.empty() ? "A" : text); }

// The window colour of the screen.
TColor WindowColorOf(TDlgRep* rep) {
  // The screen's own background goes first, then the style's window colour, then the system face
  // colour. BuildWindow picks the form's colour from the same settings, so the field panels blend
  // into the window.
  const TAStyle& s = rep->Mem->Style;
  if (HasColor(s.BgColor)) return Col(s.BgColor);
  if (s.StyleColors) return Col(s.WindowColor);
  return clBtnFace;
}

// Both the field's own Enabled flag and the control's must be set. A field without a control fails
// the cast and counts as not ready.
bool IsInputReady(TDlgCell* c) {
  auto* w = dynamic_cast<TWinControl*>(c->Ctl.Control);
  return c->Input && w && c->Enabled && w->Enabled();
}

// Counts input fields whether or not they are enabled now. FormKeyDown uses the number to decide
// if Enter goes on to another field or presses Forward at once.
int InputCount(TDlgRep* rep) {
  int n = 0;
  for (int i = 0; i < rep->Cells.Count(); ++i)
    if (rep->Cells.Item(i)->Input) ++n;
  return n;
}

// A field takes the focus only when its control can take it and the window is on screen.
// The window is on screen, or appearing (its show action runs just before it is visible).
bool WindowUp(TDlgForm* form) { return form && (form->Visible() || form->FormState().Contains(fsShowing)); }

// Focuses w, or makes it the control the appearing window focuses.
void FocusControlOf(TDlgForm* form, TWinControl* w) {
  // While the show action runs the window is not visible yet, so the control is only recorded as
  // the active one and gets the focus when the window appears.
  if (form->Visible()) w->SetFocus();
  else form->SetActiveControl(w);
}

bool CanTakeFocus(TDlgForm* form, TWinControl* w) {
  // A control can be focused only if its parents are visible and enabled too. The walk stops
  // before the form itself, which may still be invisible while it is being shown.
  for (const TControl* c = w; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// A field takes the focus only when its control can take it and the window is on screen.
bool FocusCell(TDlgRep* rep, TDlgCell* c, bool forward) {
  auto* w = dynamic_cast<TWinControl*>(c->Ctl.Control);
  TDlgForm* form = rep->Form;
  if (!w || !IsInputReady(c) || !WindowUp(form) || !CanTakeFocus(form, w)) return false;
  // Recorded before the focus moves, because FocusNext and FormKeyDown start from this index.
  rep->Cells.FocusedIndex = c->Index;
  if (auto* rg = dynamic_cast<TCustomRadioGroup*>(w)) {
    // A group with nothing chosen gets its first button chosen, since the focus goes to a single
    // radio button and not to the group. An empty group falls through to the plain focus call
    // below.
    if (rg->ItemIndex() < 0 && rg->ButtonCount() > 0) rg->SetItemIndex(0);
    if (rg->ItemIndex() >= 0 && rg->ItemIndex() < rg->ButtonCount()) {
      FocusControlOf(form, rg->Buttons(rg->ItemIndex()));
      return true;
    }
  }
  // Coming from above the first item is selected, coming from below the last one, so that the same
  // arrow key carries on through the list instead of leaving it at once.
  if (auto* cl = dynamic_cast<TCheckListBox*>(w))
    if (cl->Items()->Count() > 0) cl->SetItemIndex(forward ? 0 : cl->Items()->Count() - 1);
  FocusControlOf(form, w);
  return true;
}

bool FocusButton(TDlgRep* rep, TButType kind) {
  // Returns false when the screen has no such button or it cannot take the focus now; FocusNext
  // then falls back to moving between fields.
  TDlgButton* b = rep->FindButton(kind);
  if (!b || !b->Control || !WindowUp(rep->Form) || !CanTakeFocus(rep->Form, b->Control)) return false;
  FocusControlOf(rep->Form, b->Control);
  return true;
}

// The next (or previous) input field, wrapping around; Enter on the last one focuses Forward.
void FocusNext(TDlgRep* rep, bool forward, bool fromEnter) {
  const int n = rep->Cells.Count();
  if (n == 0) return;
  int cur = rep->Cells.FocusedIndex;
  if (fromEnter && forward) {
    bool later = false;
    // Looks for a field after the current one that could take the focus. Only when there is none
    // does Enter go to the Forward button; the arrow keys skip this and wrap around.
    for (int i = cur + 1; i < n; ++i)
      if (IsInputReady(rep->Cells.Item(i))) later = true;
    if (!later && FocusButton(rep, buttForward)) return;
  }
  for (int step = 1; step <= n; ++step) {
    // With three fields, forward from index 2 gives 3 % 3 = 0, and backward from 0 gives -1, which
    // the next line lifts to 2. With no current field (-1) forward starts at 0 and backward at the
    // last one. The n-th step comes back to the current field, so the loop ends even when no other
    // field is ready.
    int i = ((cur < 0 ? (forward ? -1 : 0) : cur) + (forward ? step : -step)) % n;
    if (i < 0) i += n;
    if (FocusCell(rep, rep->Cells.Item(i), forward)) return;
  }
}

// Our own glyphs: a folder (open), a disk (save), a list (selection).
void DrawGlyph(TImage* image, int kind) {
  // Kind 0 is the folder, 1 the disk, and other values give the list, whose lines lie at y = 5, 8
  // and 11. The bitmaps must be drawn before CreateControls copies them to the file and list
  // buttons.
  if (!image) return;
  TBitmap* bmp = image->Picture()->Bitmap();
  bmp->SetSize(16, 16);
  TCanvas* cv = bmp->Canvas();
  cv->Brush()->SetColor(clBtnFace);
  cv->FillRect(Rect(0, 0, 16, 16));
  cv->Pen()->SetColor(0x404040);
  if (kind == 0) {
    cv->Brush()->SetColor(0x4FC8F0);
    cv->Rectangle(1, 4, 15, 14);
    cv->Rectangle(1, 2, 7, 5);
  } else if (kind == 1) {
    cv->Brush()->SetColor(0xB06020);
    cv->Rectangle(2, 2, 14, 14);
    cv->Brush()->SetColor(0xFFFFFF);
    cv->Rectangle(4, 2, 12, 7);
  } else {
    cv->Brush()->SetColor(0xFFFFFF);
    cv->Rectangle(2, 2, 14, 14);
    for (int y = 5; y <= 11; y += 3) {
      cv->MoveTo(4, y);
      cv->LineTo(12, y);
    }
  }
}


// ---- making a field's controls

TLabel* MakeCaptionLabel(TDlgCell* c, TWinControl* panel, const TFont* base) {
  auto* l = New<TLabel>(panel);
  l->SetParent(panel);
  l->SetAutoSize(false);
  l->Font()->Assign(const_cast<TFont*>(base));
  SetBold(l->Font(), c->CapBoldSet ? c->CapBold : true);
  if (HasColor(c->CapColor)) l->Font()->SetColor(Col(c->CapColor));
  if (!c->CapFont.empty()) l->Font()->SetName(U(c->CapFont));
  if (c->CapSize > 0) l->Font()->SetSize(c->CapSize);
  l->SetWordWrap(true);
  const std::string text = U(c->Cap);
  l->SetCaption(text);
  // Word-wrapped within 250, as narrow as its text.
  TSize one = Measure(l->Font(), text);
  // A text 120 wide gives a label 120 wide and one line high; one 400 wide gives 250 and the
  // height of the wrapped text.
  int w = std::min(one.cx, 250);
  int h = one.cx > 250 ? MeasureWrappedText(l->Font(), text, 250).cy : one.cy;
  // Measure gave the size of "A" for an empty caption; without this reset it would push the
  // control aside and leave a gap.
  if (text.empty()) w = h = 0;
  l->SetBounds(0, 0, w, h);
  // Just one of the two pairs of sizes is filled, the left one or the top one, and the other is
  // zero. The position formulas in CreateControls rely on this to serve both placements without a
  // case for each. A place other than plLeft is treated as top.
  if (c->CapPlace == plLeft) {
    l->SetAlignment(taRightJustify);
    c->LCapWidth = w;
    c->LCapHeight = h;
    c->TCapWidth = c->TCapHeight = 0;
  } else {
    l->SetAlignment(taCenter);
    c->TCapWidth = w;
    c->TCapHeight = h;
    c->LCapWidth = c->LCapHeight = 0;
  }
  return l;
}

// Only settings that were given replace the inherited font. An explicit bold setting, on or off,
// wins over boldByDefault.
void ApplyFieldFont(TDlgCell* c, TControl* ctl, bool boldByDefault) {
  TFont* f = ctl->Font();
  if (HasColor(c->FontColor)) f->SetColor(Col(c->FontColor));
  if (!c->FontName.empty()) f->SetName(U(c->FontName));
  if (c->FontSize > 0) f->SetSize(c->FontSize);
  if (c->BoldSet) SetBold(f, c->Bold);
  else if (boldByDefault) SetBold(f, true);
}

// A negative maximum means no limit, while 0 is a real limit.
void LimitSize(TDlgCell* c, int& w, int& h) {
  if (c->MaxWidth >= 0) w = std::min(w, c->MaxWidth);
  if (c->MaxHeight >= 0) h = std::min(h, c->MaxHeight);
}

// Makes the controls of one field and its panel in steps: button, main control, positions inside
// the panel, then the panel's size and edges. Control and caption sizes must be known before the
// positions are worked out. The vertical place is final here, while LayoutCells sets the
// horizontal one later from the edges stored at the end.
void CreateControls(TDlgForm* form, TDlgCell* c, int top) {
  TDlgRep* rep = form->Rep;
  auto* panel = New<TPanelGrad>(form);
  panel->SetParent(form);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(WindowColorOf(rep));
  panel->SetColor1(WindowColorOf(rep));
  panel->SetColor2(WindowColorOf(rep));
  panel->SetCaption("");
  panel->SetTop(top);
  c->Ctl.Panel = panel;
  // Caption sizes are set only by MakeCaptionLabel, which is not called for each type: a radio
  // group shows its caption in its own frame. Those types need zeros here, or the positions below
  // would leave room for a label that does not exist.
  c->LCapWidth = c->LCapHeight = c->TCapWidth = c->TCapHeight = 0;
  c->CtlBaseX = c->CtlBaseY = c->LCapBase = c->TCapBase = 0;
  // The tag is the index plus one, so that 0, the tag of a control nobody marked, means no field.
  // CellOf takes the one off again.
  const std::intptr_t tag = c->Index + 1;
  const TFont* base = form->Font();
  int bw = 0, bh = 0;
  // 1. the file or list button
  if (c->FileButtonShown) {
    auto* b = New<TSpeedButton>(form);
    b->SetParent(panel);
    b->SetTag(tag);
    // A list id takes precedence over the file dialog settings, here for the picture and below for
    // the click handler.
    TImage* glyph = !c->ListId.empty() ? form->imSelectForm : c->SaveDialog ? form->imSaveFile : form->imOpenFile;
    if (glyph && glyph->Picture()->Bitmap()) b->SetGlyph(glyph->Picture()->Bitmap());
    b->SetFlat(c->Flat);
    if (!c->ButtonHint.empty()) {
      b->SetHint(U(c->ButtonHint));
      b->SetShowHint(true);
    }
    // Handlers are looked up by name, so each name used here must be registered with the same
    // spelling in InitDalvoDlgUnit.
    b->OnClick = TNotifyEvent(MethodOf(form, c->ListId.empty() ? "FileButtonClick" : "ListButtonClick"));
    bw = c->ButtonWidth >= 0 ? c->ButtonWidth : 22;
    bh = c->ButtonHeight >= 0 ? c->ButtonHeight : 21;
    c->Ctl.FileButton = b;
  }
  // 2. the main control
  TControl* ctl = nullptr;
  int w = 0, h = 0;
  switch (c->Type) {
    case dctEdit: {
      c->Ctl.CapLabel = MakeCaptionLabel(c, panel, base);
      auto* e = New<TMaskEdit>(form);
      e->SetParent(panel);
      ApplyFieldFont(c, e, true);
      if (!c->Mask.empty()) e->SetEditMask(U(c->Mask));
      if (c->Border == dcbNone) e->SetBorderStyle(bsNone);
      // The background is settled now because DlgWriteCellControls switches between the valid and
      // the invalid colour each time it writes the field.
      c->ValidBgColor = HasColor(c->BgColor) ? c->BgColor : 0xFFFFFF;
      c->InvalidBgColor = 0xDFDFFF;
      w = c->Width >= 0 ? c->Width : 200;
      h = c->Height >= 0 ? c->Height : Measure(e->Font(), "Wg").cy + 8;
      // The limits apply before the date hint's height is added, so MaxHeight restricts the edit
      // alone.
      LimitSize(c, w, h);
      e->OnChange = TNotifyEvent(MethodOf(form, "CellChange"));
      e->OnEnter = TNotifyEvent(MethodOf(form, "CellEnter"));
      e->OnExit = TNotifyEvent(MethodOf(form, "CellExit"));
      e->OnKeyPress = TKeyPressEvent(MethodOf(form, "CellKeyPress"));
      ctl = e;
      e->SetBounds(0, 0, w, h);
      if (c->DateHint && c->IsDateType()) {
        auto* hl = New<TLabel>(form);
        hl->SetParent(panel);
        hl->SetAutoSize(false);
        hl->Font()->Assign(const_cast<TFont*>(base));
        hl->Font()->SetSize(8);
        SetBold(hl->Font(), false);
        hl->SetTransparent(false);
        hl->SetVisible(false);
        c->HintHeight = Measure(hl->Font(), "1").cy;
        hl->SetHeight(c->HintHeight);
        c->Ctl.HintLabel = hl;
        // Moves the caption's centre from the middle of hint and edit together to the middle of
        // the edit. For a hint 13 high the shift is 6.
        c->CtlBaseY = c->HintHeight / 2;
        // The hint overlaps the top of the edit by one pixel: a hint of 13 and an edit of 24 take
        // 36 together. The placing step below undoes this sum to get the edit's own height back.
        h = c->HintHeight + h - 1;
      }
      break;
    }
    case dctRadioGroup: {
      auto* rg = New<TRadioGroupEx>(form);
      rg->SetParent(panel);
      rg->SetCaption(U(c->Cap));
      ApplyFieldFont(c, rg, false);
      rg->SetColumns(std::max(1, c->Cols));
      for (const TDlgItem& it : c->Items) rg->Items()->Add(U(it.Name));
      w = c->Width >= 0 ? c->Width : 400;
      // Rounds up: five items in two columns give (5 + 2 - 1) / 2 = 3 rows. With text 16 high the
      // default height is then 24 for the caption, 3 * 24 for the rows and 6 more, 102 in all.
      // Columns below 1 count as 1, which also keeps the division valid.
      const int rows = (static_cast<int>(c->Items.size()) + std::max(1, c->Cols) - 1) / std::max(1, c->Cols);
      h = c->Height >= 0 ? c->Height : Measure(rg->Font(), "Wg").cy * 3 / 2 + rows * (Measure(rg->Font(), "Wg").cy + 8) + 6;
      LimitSize(c, w, h);
      rg->SetBounds(0, 0, w, h);
      rg->OnClick = TNotifyEvent(MethodOf(form, "CellChange"));
      rg->OnEnter = TNotifyEvent(MethodOf(form, "CellEnter"));
      ctl = rg;
      break;
    }
    case dctComboBox: {
      c->Ctl.CapLabel = MakeCaptionLabel(c, panel, base);
      auto* cb = New<TComboBox>(form);
      cb->SetParent(panel);
      ApplyFieldFont(c, cb, false);
      // In list mode the user can only pick an item; in edit mode the box also takes free text,
      // which is why DlgWriteCellControls writes the text back in that mode alone.
      cb->SetStyle(c->Mode == dcmList ? csDropDownList : csDropDown);
      for (const TDlgItem& it : c->Items) cb->Items()->Add(U(it.Name));
      c->ValidBgColor = HasColor(c->BgColor) ? c->BgColor : 0xFFFFFF;
      c->InvalidBgColor = 0xDFDFFF;
      w = c->Width >= 0 ? c->Width : 200;
      h = c->Height >= 0 ? c->Height : Measure(cb->Font(), "Wg").cy + 8;
      LimitSize(c, w, h);
      cb->SetBounds(0, 0, w, h);
      cb->OnChange = TNotifyEvent(MethodOf(form, "CellChange"));
      cb->OnEnter = TNotifyEvent(MethodOf(form, "CellEnter"));
      cb->OnKeyDown = TKeyEvent(MethodOf(form, "ComboKeyDown"));
      cb->OnDropDown = TNotifyEvent(MethodOf(form, "ComboDropDown"));
      ctl = cb;
      if (c->FileButtonShown && !c->ListId.empty()) {
        // Beside a combo box the list button follows the box's height and is one pixel narrower
        // than high, unless the field gives its own button size.
        if (c->ButtonHeight < 0) bh = h;
        if (c->ButtonWidth < 0) bw = h - 1;
      }
      break;
    }
    case dctCheckListBox: {
      c->Ctl.CapLabel = MakeCaptionLabel(c, panel, base);
      auto* cl = New<TCheckListBox>(form);
      cl->SetParent(panel);
      cl->SetParentColor(true);
      ApplyFieldFont(c, cl, true);
      cl->SetStyle(lbOwnerDrawVariable);
      cl->OnMeasureItem = TMeasureItemEvent(MethodOf(form, "MeasureItem"));
      if (c->Cols > 1) cl->SetColumns(c->Cols);
      cl->SetBorderStyle(c->Border == dcbSingle ? bsSingle : bsNone);
      for (const TDlgItem& it : c->Items) cl->Items()->Add(U(it.Name));
      w = c->Width >= 0 ? c->Width : 200;
      h = c->Height >= 0 ? c->Height : ListItemsHeight(cl);
      // The cap is MaxHeight, else the given Height, else 300. A list that needs 420 is therefore
      // cut to 300 and scrolls, while an explicit Height of 500 stays 500.
      const int maxH = c->MaxHeight >= 0 ? c->MaxHeight : c->Height >= 0 ? c->Height : 300;
      h = std::min(h, maxH);
      if (c->MaxWidth >= 0) w = std::min(w, c->MaxWidth);
      cl->SetBounds(0, 0, w, h);
      cl->OnClickCheck = TNotifyEvent(MethodOf(form, "CheckClick"));
      cl->OnEnter = TNotifyEvent(MethodOf(form, "CellEnter"));
      ctl = cl;
      break;
    }
    case dctText: {
      auto* m = New<TRichEdit>(form);
      // Before it gets a native widget: the frame is made with it.
      m->SetBorderStyle(c->Border == dcbSingle ? bsSingle : bsNone);
      m->SetParent(panel);
      m->SetReadOnly(true);
      m->SetTabStop(false);
      ApplyFieldFont(c, m, false);
      SetBold(m->Font(), false);
      m->SetColor(HasColor(c->BgColor) ? Col(c->BgColor) : panel->Color());
      m->SetWordWrap(c->WordWrap);
      m->SetAlignment(c->Alignment == dtaLeftJustify ? taLeftJustify
                      : c->Alignment == dtaRightJustify ? taRightJustify
                                                        : taCenter);
      m->SetBorderStyle(c->Border == dcbSingle ? bsSingle : bsNone);
      // Measured in the bold variant: the widest line + 2 + 10, the lines' heights + 2 each + 10.
      TFont bold;
      // The bold copy serves only the measuring; the shown font had bold taken off above, so the
      // result leaves some spare width.
      bold.Assign(m->Font());
      SetBold(&bold, true);
      const std::string text = U(c->Def);
      int maxW = 0, sumH = 0;
      std::size_t start = 0;
      while (true) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Lines are split at the line feed, so a carriage return before it is dropped and does not
        // count towards the width. A text that ends in a line break gets one more, empty line,
        // measured like "A".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TSize s = Measure(&bold, line.empty() ? "A" : line);
        maxW = std::max(maxW, s.cx);
        sumH += s.cy + 2;
        // The last line has no break after it, so the loop tests for the end only after adding
        // that line. Two lines of 16 give 2 * 18, and with the 10 below a height of 46.
        if (end == std::string::npos) break;
        start = end + 1;
      }
      w = c->Width >= 0 ? c->Width : maxW + 2 + 10;
      h = c->Height >= 0 ? c->Height : sumH + 10;
      LimitSize(c, w, h);
      m->SetBounds(0, 0, w, h);
      ctl = m;
      break;
    }
    case dctSeparator: {
      auto* line = New<TShape>(form);
      line->SetParent(panel);
      const TColor lc = HasColor(c->BgColor) ? Col(c->BgColor) : LightenColor(panel->Color(), -60);
      line->Pen()->SetColor(lc);
      line->Brush()->SetColor(lc);
      w = h = 1;
      if (!c->Cap.empty()) {
        auto* l = New<TLabel>(form);
        l->SetParent(panel);
        l->SetAutoSize(false);
        l->Font()->Assign(const_cast<TFont*>(base));
        if (HasColor(c->CapColor)) l->Font()->SetColor(Col(c->CapColor));
        else if (HasColor(c->FontColor)) l->Font()->SetColor(Col(c->FontColor));
        if (!c->CapFont.empty()) l->Font()->SetName(U(c->CapFont));
        else if (!c->FontName.empty()) l->Font()->SetName(U(c->FontName));
        if (c->CapSize > 0) l->Font()->SetSize(c->CapSize);
        else if (c->FontSize > 0) l->Font()->SetSize(c->FontSize);
        SetBold(l->Font(), c->CapBoldSet ? c->CapBold : c->BoldSet ? c->Bold : true);
        l->SetCaption(U(c->Cap));
        TSize s = Measure(l->Font(), U(c->Cap));
        l->SetBounds(0, 0, s.cx, s.cy);
        c->Ctl.CapLabel = l;
        // The caption is placed 16 from the left end of the line, so 32 more than its width lets
        // the line show equally on both sides.
        w = std::max(w, s.cx + 32);
        h = std::max(h, s.cy);
      }
      if (c->Width >= 0) w = c->Width;
      if (c->Height >= 0) h = c->Height;
      LimitSize(c, w, h);
      ctl = line;
      break;
    }
    default:
      break;
  }
  c->Ctl.Control = ctl;
  if (ctl) ctl->SetTag(tag);
  c->CtlWidth = w;
  c->CtlHeight = h;
  // 4. positions inside the panel
  if (c->LCapWidth > 0) c->LCapWidth += 4;
  // The gap is added only where there is a caption: 4 beside it, 2 below it. MakeCaptionLabel gave
  // the label itself the size without the gap.
  if (c->TCapHeight > 0) c->TCapHeight += 2;
  const int x0 = c->LCapWidth, y0 = c->TCapHeight;
  c->LCapLeft = 0;
  c->TCapTop = 0;
  // Centres the left caption and the control on each other, moving whichever is lower. For a
  // caption of 16 beside a hinted edit of 36 with a base shift of 6, d is -20 and the caption's
  // top becomes 10 + 6 = 16: its middle is at 24, as is that of the edit, which runs from 12 to
  // 36.
  int d = c->LCapHeight - c->CtlHeight;
  if (d > 0) {
    c->LCapTop = y0;
    c->CtlTop = d / 2 + y0 - c->CtlBaseY + c->LCapBase;
  } else {
    c->LCapTop = -d / 2 + y0 + c->CtlBaseY - c->LCapBase;
    c->CtlTop = y0;
  }
  // The same centring across: a top caption 300 wide over a control of 200 moves the control 50 to
  // the right, and a narrower caption is moved instead.
  d = c->TCapWidth - c->CtlWidth;
  if (d > 0) {
    c->TCapLeft = x0;
    c->CtlLeft = d / 2 + x0 - c->CtlBaseX + c->TCapBase;
  } else {
    c->TCapLeft = -d / 2 + x0 + c->CtlBaseX - c->TCapBase;
    c->CtlLeft = x0;
  }
  if (c->FileButtonShown && c->Type != dctSeparator) {
    // The button's width is added only after the centring, so a top caption stays centred over the
    // main control and the button sticks out to the right. Separators are left out because
    // StretchSeparators makes the room for their button.
    c->CtlWidth += bw;
    c->CtlHeight = std::max(c->CtlHeight, bh);
  }
  // 5. placing
  if (ctl) {
    // Takes the button's width off again: CtlWidth now covers control and button, while the
    // control must end where the button begins.
    const int mainW = c->CtlWidth - (c->FileButtonShown && c->Type != dctSeparator ? bw : 0);
    if (c->Type == dctEdit && c->Ctl.HintLabel) {
      // Reverses the sum made when the edit was created: 36 - 13 + 1 gives back 24.
      const int eh = c->CtlHeight - c->HintHeight + 1;
      ctl->SetBounds(c->CtlLeft, c->HintHeight + c->CtlTop - 1, mainW, eh);
      c->Ctl.HintLabel->SetBounds(c->CtlLeft + 4, c->CtlTop, 10, c->HintHeight);
    } else if (c->Type == dctEdit) {
      ctl->SetBounds(c->CtlLeft, c->CtlTop, mainW, c->CtlHeight);
    } else if (c->Type == dctSeparator) {
      ctl->SetBounds(c->CtlLeft, c->CtlHeight / 2 + c->CtlTop, c->CtlWidth, 1);
      if (c->Ctl.CapLabel) c->Ctl.CapLabel->SetBounds(c->CtlLeft + 16, c->CtlTop, c->Ctl.CapLabel->Width(), c->Ctl.CapLabel->Height());
    } else {
      // Keeps the control's own height, since CtlHeight may have grown to that of a taller button.
      ctl->SetBounds(c->CtlLeft, c->CtlTop, mainW, ctl->Height());
    }
  }
  if (c->Ctl.CapLabel && c->Type != dctSeparator) {
    TLabel* l = c->Ctl.CapLabel;
    // The label gets its width without the gap of 4, so its right-aligned text ends before the gap
    // and does not touch the control.
    if (c->CapPlace == plLeft) l->SetBounds(c->LCapLeft, c->LCapTop, c->LCapWidth - (c->LCapWidth > 0 ? 4 : 0), l->Height());
    else l->SetBounds(c->TCapLeft, c->TCapTop, l->Width(), l->Height());
  }
  if (c->Ctl.FileButton && c->Type != dctSeparator)
    c->Ctl.FileButton->SetBounds(c->CtlLeft + c->CtlWidth - bw, c->CtlTop, bw, bh);
  // 6. enabled state and hint
  if (ctl && !c->Hint.empty()) {
    ctl->SetHint(U(c->Hint));
    ctl->SetShowHint(true);
  }
  // 7. the panel
  c->PanelWidth = c->LCapWidth + std::max(c->CtlWidth, c->TCapWidth);
  c->PanelHeight = std::max(c->CtlTop + c->CtlHeight, c->LCapTop + c->LCapHeight);
  panel->SetBounds(0, top, c->PanelWidth, c->PanelHeight);
  // These edges are what LayoutCells lines up between fields. By base they enclose the control and
  // its button without the left caption; otherwise they are those of the whole panel. RightEdge is
  // inclusive, hence the -1 here and the +1 there.
  if (c->RelateByBase) {
    c->LeftEdge = c->CtlLeft;
    c->RightEdge = c->CtlLeft + c->CtlWidth - 1;
  } else {
    c->LeftEdge = 0;
    c->RightEdge = c->PanelWidth - 1;
  }
  if (c->EnablesGiven && (c->Type == dctCheckListBox || c->Type == dctRadioGroup))
    c->SetItemsEnabled(c->EnablesList, c->EnablesFlag, -1, true);
}

void ApplyWidthLimits(TDlgForm* form, const TAStyle& s, TLabel* title) {
  int w = form->ClientWidth();
  // The order sets the precedence: the maximum is applied after the minimum and wins if they
  // contradict (300 and 200 give 200), and a fixed Width overrides both. The title follows the
  // result.
  w = std::max(w, s.MinWidth);
  w = std::min(w, s.MaxWidth);
  if (s.Width >= 0) w = s.Width;
  form->SetClientWidth(w);
  if (title) title->SetWidth(w);
}

// Places the panels across the window. Related fields are lined up with each other by their edges
// and moved as one group, the others are aligned to the window one by one. Needs the panel sizes
// and edges from CreateControls, and may widen the window.
void LayoutCells(TDlgRep* rep) {
  TDlgForm* form = rep->Form;
  const TAStyle& s = rep->Mem->Style;
  int W = 0;
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    if (c->Relate) W = std::max(W, c->RightEdge - c->LeftEdge + 1);
  }
  bool anyRelated = false;
  int M = 0;
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    if (!c->Relate) continue;
    const int bw = c->RightEdge - c->LeftEdge + 1;
    int off = c->Align == 0 ? 0 : c->Align == 1 ? W - bw : (W - bw) / 2;
    // Subtracting LeftEdge turns the place of the control into the place of its panel. Take two
    // centred fields, one with edges 60 to 259 and one with 100 to 199: W is 200 and the offsets
    // are 0 - 60 = -60 and 50 - 100 = -50.
    off -= c->LeftEdge;
    c->RelOffset = off;
    M = anyRelated ? std::min(M, off) : off;
    anyRelated = true;
  }
  int E = 0, G = 0;
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    if (c->Relate) {
      // Shifts the group so that its leftmost panel starts at 0. With offsets -60 and -50, M is
      // -60 and they become 0 and 10; the controls then span 60 to 259 and 110 to 209, with the
      // same centre.
      c->RelOffset -= M;
      const int ext = c->RelOffset + c->PanelWidth;
      E = std::max(E, ext);
      G = std::max(G, ext);
    } else {
      E = std::max(E, c->PanelWidth);
    }
  }
  // The window only grows to fit the widest field or group. The limits come after this, so a fixed
  // or maximum width can still make it narrower than the fields ask for.
  if (form->ClientWidth() - s.MargLeft - s.MargRight < E) form->SetClientWidth(s.MargLeft + E + s.MargRight);
  ApplyWidthLimits(form, s, rep->TitleLabel);
  const int cw = form->ClientWidth();
  // The width is read again after the limits, since right and centre alignment depend on the final
  // one. G is the width of the related group alone; E also covers the fields outside it.
  const int origin = s.GroupAlign == 0 ? s.MargLeft : s.GroupAlign == 1 ? cw - G - s.MargRight : (cw - G) / 2;
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    if (c->Relate) c->PanelLeft = origin + c->RelOffset;
    else if (c->Align == 0) c->PanelLeft = s.MargLeft;
    else if (c->Align == 1) c->PanelLeft = cw - c->PanelWidth - s.MargRight;
    else c->PanelLeft = (cw - s.MargLeft - s.MargRight - c->PanelWidth) / 2 + s.MargLeft;
    if (c->Ctl.Panel) c->Ctl.Panel->SetLeft(c->PanelLeft);
  }
}

// Runs after LayoutCells and gives separators without a Width of their own the full extent of the
// fields. S is measured inside each panel, from its own left side to the end of the control or the
// top caption.
void StretchSeparators(TDlgRep* rep) {
  const TAStyle& s = rep->Mem->Style;
  int S = 0;
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    S = std::max({S, c->CtlLeft + c->CtlWidth, c->TCapLeft + c->TCapWidth});
  }
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    if (c->Type != dctSeparator || c->Width >= 0 || !c->Ctl.Panel) continue;
    c->LCapWidth = c->LCapHeight = c->TCapWidth = c->TCapHeight = 0;
    c->CtlWidth = S;
    c->PanelLeft = s.MargLeft;
    c->PanelWidth = S;
    c->Ctl.Panel->SetBounds(s.MargLeft, c->Ctl.Panel->Top(), S, c->Ctl.Panel->Height());
    // A separator's button sits at the right end, and the line is shortened by its width so that
    // it stops where the button begins.
    int lineW = S;
    if (TSpeedButton* b = c->Ctl.FileButton) {
      lineW -= b->Width();
      b->SetLeft(S - b->Width());
    }
    c->Ctl.Control->SetBounds(0, c->Ctl.Control->Top(), lineW, 1);
  }
}

// With alNone the given bounds stand. With another alignment the parent stretches the line along
// one side, so a size of 1 by 1 is enough to set its thickness.
TShape* FrameLine(TDlgForm* form, TWinControl* parent, int x, int y, int w, int h, TAlign align) {
  auto* l = New<TShape>(form);
  l->SetParent(parent);
  l->Pen()->SetColor(0x800000);
  l->Brush()->SetColor(0x800000);
  l->SetBounds(x, y, w, h);
  if (align != alNone) l->SetAlign(align);
  return l;
}

void LayoutButtons(TDlgRep* rep) {
  TDlgForm* form = rep->Form;
  TPanelGrad* panel = rep->ButtonPanel;
  int need = 0;
  for (TDlgButton& b : rep->Buttons) {
    auto* btn = New<TButton>(form);
    btn->SetParent(panel);
    btn->SetCaption(b.Caption);
    btn->SetName(b.Kind == buttBack ? "buttBack" : b.Kind == buttForward ? "buttForward" : "buttClose");
    btn->SetEnabled(b.Enabled);
    btn->OnClick = TNotifyEvent(MethodOf(form, "ButtonClick"));
    // One is added so that no button has tag 0; ButtonClick subtracts it to get the kind back.
    btn->SetTag(static_cast<std::intptr_t>(b.Kind) + 1);
    b.Control = btn;
    b.TextWidth = Measure(btn->Font(), b.Caption).cx + 10;
    // Sums the buttons exactly as they are placed below, each at least 75 wide plus both gaps. A
    // change to one calculation has to be made in the other.
    need += std::max(b.TextWidth, 75) + b.LeftGap + b.RightGap;
  }
  if (form->ClientWidth() < need) {
    form->SetClientWidth(need);
    ApplyWidthLimits(form, rep->Mem->Style, rep->TitleLabel);
  }
  panel->SetWidth(form->ClientWidth());
  const int pw = panel->ClientWidth();
  const int top = (panel->ClientHeight() - 25) / 2;
  // A single button is centred and its gaps are ignored; several are lined up at the right side.
  if (rep->Buttons.size() == 1) {
    TDlgButton& b = rep->Buttons[0];
    const int w = std::max(b.TextWidth, 75);
    b.Control->SetBounds((pw - w) / 2, top, w, 25);
    return;
  }
  // Goes from the last button to the first. In a panel of 400, with two buttons of 75 and gaps of
  // 5, the last one starts at 400 - 75 - 5 = 320, x becomes 315 and the other starts at 235.
  int x = pw;
  for (auto it = rep->Buttons.rbegin(); it != rep->Buttons.rend(); ++it) {
    const int w = std::max(it->TextWidth, 75);
    const int left = x - w - it->RightGap;
    it->Control->SetBounds(left, top, w, 25);
    x = left - it->LeftGap;
  }
}

// The order matters: fields first, as their sizes decide the width and height, then the layout
// across, separators, buttons and last the frame lines, which need the final width. The form and
// its controls stay linked to the engine until FreeWindow.
void BuildWindow(TDlgRep* rep) {
  const TAStyle& s = rep->Mem->Style;
  auto* form = New<TDlgForm>(Application);
  DrawGlyph(form->imOpenFile, 0);
  DrawGlyph(form->imSaveFile, 1);
  DrawGlyph(form->imSelectForm, 2);
  // Both links must be set before the fields are made: CreateControls reaches the engine through
  // form->Rep, and the event handlers do nothing without it.
  form->Rep = rep;
  rep->Form = form;
  rep->AllowClose = true;
  form->OnShow = TNotifyEvent(MethodOf(form, "FormShow"));
  form->OnCloseQuery = TCloseQueryEvent(MethodOf(form, "FormCloseQuery"));
  form->OnKeyDown = TKeyEvent(MethodOf(form, "FormKeyDown"));
  // Lets FormKeyDown see each key before the focused control does, which its movement between
  // fields depends on.
  form->SetKeyPreview(true);
  form->SetBorderStyle(s.BorderStyle == dbNone ? fbsNone : fbsDialog);
  if (HasColor(s.BgColor)) form->SetColor(Col(s.BgColor));
  if (s.FontSize >= 0) form->Font()->SetSize(s.FontSize);
  if (!s.FontName.empty()) form->Font()->SetName(U(s.FontName));
  if (s.FontStyleSet) form->Font()->SetStyle(StylesOf(s.FontStyle));
  // The screen's font colour: fields without a colour of their own show it.
  if (HasColor(s.FontColor)) form->Font()->SetColor(Col(s.FontColor));
  form->SetPosition(poScreenCenter);
  // Only a starting width: LayoutCells and LayoutButtons widen the window as needed, within the
  // screen's limits.
  form->SetWidth(250);
  form->SetCaption(s.CaptionSet && s.BorderStyle != dbNone ? U(s.Caption) : "");
  // the title
  auto* title = New<TLabel>(form);
  title->SetName("lbTop");
  title->SetParent(form);
  title->SetAlign(alTop);
  title->SetTransparent(false);
  title->Font()->Assign(form->Font());
  SetBold(title->Font(), true);
  title->Font()->SetColor(0xF0FBFF);
  title->Font()->SetSize(12);
  title->SetAlignment(taCenter);
  title->SetLayout(tlCenter);
  title->SetAutoSize(false);
  title->SetHeight(s.TitleHeight);
  if (s.StyleColors) title->SetColor(Col(s.TitleColor));
  // A window without a border has no caption bar, so the caption goes into the title label
  // instead; with a dialog border it was given to the form above.
  if (s.CaptionSet && s.BorderStyle == dbNone) {
    title->SetCaption(U(s.Caption));
    title->Font()->SetColor(Col(s.TitleFontColor));
  }
  rep->TitleLabel = title;
  // the button panel
  auto* panel = New<TPanelGrad>(form);
  panel->SetName("pnBottom");
  panel->SetParent(form);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  panel->SetHeight(s.PanelHeight);
  if (s.StyleColors) {
    panel->SetColor(Col(s.PanelColor));
    panel->SetColor1(Col(s.PanelColor));
    panel->SetColor2(Col(s.PanelColor));
  }
  rep->ButtonPanel = panel;
  if (s.StyleColors) form->SetColor(HasColor(s.BgColor) ? Col(s.BgColor) : Col(s.WindowColor));
  // the fields, top to bottom
  int total = s.TitleHeight + s.PanelHeight + s.MargTop + s.MargBottom;
  // The first field starts below the title and the top margin. With the default sizes and two
  // fields of 24 spaced by 10, total is 138 + 34 + 24 = 196 and the fields start at 69 and 103.
  // The last field adds no space, as the bottom margin follows it.
  int y = s.MargTop + s.TitleHeight;
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    CreateControls(form, c, y);
    int step = c->PanelHeight;
    if (i + 1 < rep->Cells.Count()) step += c->Space;
    total += step;
    y += step;
  }
  LayoutCells(rep);
  form->SetClientHeight(total);
  StretchSeparators(rep);
  // Set both before and after LayoutButtons: the buttons are centred by the panel's height, so it
  // must be right first, and the call may widen the window, which the second time takes up.
  panel->SetBounds(0, form->ClientHeight() - s.PanelHeight, form->ClientWidth(), s.PanelHeight);
  LayoutButtons(rep);
  panel->SetBounds(0, form->ClientHeight() - s.PanelHeight, form->ClientWidth(), s.PanelHeight);
  if (s.FrameLines) {
    // Read last, when no later step changes the width any more; the right-hand line stands at the
    // width minus 1.
    const int cw = form->ClientWidth();
    rep->FrameLines = {FrameLine(form, form, 0, 0, 1, s.TitleHeight, alNone),
                       FrameLine(form, form, 0, 0, cw, 1, alNone),
                       FrameLine(form, form, cw - 1, 0, 1, s.TitleHeight, alNone),
                       FrameLine(form, form, 0, s.TitleHeight - 1, cw, 1, alNone),
                       FrameLine(form, panel, 0, 0, 1, 1, alLeft),
                       FrameLine(form, panel, 0, 0, 1, 1, alTop),
                       FrameLine(form, panel, 0, 0, 1, 1, alRight),
                       FrameLine(form, panel, 0, 0, 1, 1, alBottom)};
  }
}

void RunWindow(TDlgRep* rep) {
  TDlgForm* form = rep->Form;
  if (!form) return;
  const TDlgShowKind k = rep->Mem->ShowKind;
  // These windows do not block: the run goes on behind them, so they stay on top, and Update
  // paints them now because the caller may not return to the message loop soon.
  if (k == skShowAndGo || (k == skKeepAfterShow && !form->Modal && form->Tag() == 1)) {
    form->SetFormStyle(fsStayOnTop);
    form->Show();
    form->Update();
    return;
  }
  // The form's tag remembers whether a kept window was shown before: 0 leads to the blocking first
  // showing, 1 to the branch above.
  if (k == skKeepAfterShow && form->Tag() == 0) {
    form->SetTag(1);  // the second call shows it again, without blocking
    form->Modal = true;
    form->ShowModal();
    form->Modal = false;
    return;
  }
  // Modal is up for just as long as ShowModal runs, because CloseWindow reads it to choose how to
  // end the window.
  form->Modal = true;
  form->ShowModal();
  form->Modal = false;
}

void CloseWindow(TDlgRep* rep) {
  TDlgForm* form = rep->Form;
  if (!form) return;
  // Removed first: the engine has already decided to close, and the query would ask it again and
  // could refuse.
  form->OnCloseQuery = {};
  // A modal window is ended by its result, which makes ShowModal in RunWindow return; one shown
  // without blocking is only hidden. Neither frees the form, which is left to FreeWindow.
  if (form->Modal) form->SetModalResult(mrOk);
  else form->Hide();
}

void FreeWindow(TDlgRep* rep) {
  TDlgForm* form = rep->Form;
  if (!form) return;
  // The fields and buttons outlive the window, so their pointers to its controls are cleared
  // before the form goes. From then on the fields work from their own state, as on a run without a
  // window.
  for (int i = 0; i < rep->Cells.Count(); ++i) rep->Cells.Item(i)->Ctl = {};
  for (TDlgButton& b : rep->Buttons) b.Control = nullptr;
  rep->TitleLabel = nullptr;
  rep->ButtonPanel = nullptr;
  rep->FrameLines.clear();
  // Both links are cut before Free, so that events raised while the form is destroyed find no
  // engine and the destructor has nothing to reset.
  form->Rep = nullptr;
  rep->Form = nullptr;
  form->Free();
}

void UpdateButtonControl(TDlgRep*, TDlgButton& b) {
  if (b.Control) b.Control->SetEnabled(b.Enabled);
}

void FocusButtonControl(TDlgRep*, TDlgButton& b) {
  if (b.Control && b.Control->CanFocus()) b.Control->SetFocus();
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// the window

TDlgForm::TDlgForm(TComponent* AOwner) : TForm(AOwner) {}

TDlgForm::~TDlgForm() {
  // Covers a form destroyed by other means than FreeWindow, for instance by its owner; the engine
  // would otherwise keep a pointer to it.
  if (Rep) Rep->Form = nullptr;
}

TDlgCell* TDlgForm::CellOf(TObject* Sender) const {
  auto* comp = dynamic_cast<TComponent*>(Sender);
  if (!Rep || !comp) return nullptr;
  TControl* ctl = dynamic_cast<TControl*>(comp);
  // A radio button reports through its group.
  std::intptr_t tag = comp->Tag();
  // The buttons of a radio group carry no tag of their own, so the tag of the parent, the group,
  // is used. A sender with no tag at all gives index -1 and so no field.
  if (tag <= 0 && ctl && ctl->Parent()) tag = ctl->Parent()->Tag();
  const int i = static_cast<int>(tag) - 1;
  return i >= 0 && i < Rep->Cells.Count() ? Rep->Cells.Item(i) : nullptr;
}

void TDlgForm::CellChange(TObject* Sender) {
  // Leaves out changes that do not come from the user: Writing is set while the field's state is
  // copied into its control, and Loading while the screen is being filled.
  if (Writing || !Rep || Rep->Loading) return;
  if (TDlgCell* c = CellOf(Sender)) c->Changed();
}

void TDlgForm::CellEnter(TObject* Sender) {
  if (!Rep) return;
  if (TDlgCell* c = CellOf(Sender)) {
    // Keeps the index right when the user clicks or tabs into a field, so the arrow keys and Enter
    // go on from there.
    Rep->Cells.FocusedIndex = c->Index;
    if (c->Type == dctEdit) c->Validate();
  }
}

void TDlgForm::CellExit(TObject* Sender) {
  if (!Rep) return;
  TDlgCell* c = CellOf(Sender);
  if (!c || c->Type != dctEdit) return;
  // The text is read from the control first, since the date check and the validation work on the
  // field's state.
  c->ReadControls();
  if (c->IsDateType()) {
    TDateTime d = 0;
    if (ParseDateText(c->Text, c->WithDay, false, d)) {
      // A text that can be read as a date is rewritten in full form, so a one-digit day or month
      // gets its leading zero. A text that cannot be read stays as typed for Validate to judge,
      // and an already full one is not set again.
      const DStr text = ToDStr(FormatDateTime("dd.mm.yyyy", d));
      if (text != c->Text) c->SetValue(text, -1, false, false, false);
    }
  }
  c->Validate();
}

void TDlgForm::CellKeyPress(TObject* Sender, std::string& Key) {
  TDlgCell* c = CellOf(Sender);
  // Only fields of a fractional number type are changed; elsewhere a comma or slash is ordinary
  // input. Key is a UTF-8 string, so a Cyrillic letter is compared as a whole and not byte by
  // byte.
  if (!c || FieldTypeKind(c->ValueType) != ftFloat) return;
  // The comma, the slash and the letters on the Russian layout's comma and point keys.
  if (Key == "," || Key == "/" || Key == "б" || Key == "Б" || Key == "ю" || Key == "Ю") Key = ".";
}

void TDlgForm::CheckClick(TObject* Sender) {
  if (Writing || !Rep) return;
  TDlgCell* c = CellOf(Sender);
  if (!c) return;
  if (auto* cl = dynamic_cast<TCheckListBox*>(c->Ctl.Control)) {
    c->FocusedItem = cl->ItemIndex();
    // A disabled item keeps its state.
    if (c->FocusedItem >= 0 && !cl->ItemEnabled(c->FocusedItem)) {
      // The control has already flipped the check mark when this runs, so it is flipped back, with
      // Writing up to keep that from counting as a click. Writing was false on entry, so false is
      // the right value to put back.
      Writing = true;
      cl->SetChecked(c->FocusedItem, !cl->Checked(c->FocusedItem));
      Writing = false;
      return;
    }
  }
  c->Changed();
}

void TDlgForm::ComboKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  // F7 asks for the list selection, which this system does not have.
  if (Key == VK_F7) Key = 0;
}

void TDlgForm::ComboDropDown(TObject*) {}
void TDlgForm::ListButtonClick(TObject*) {}

void TDlgForm::ButtonClick(TObject* Sender) {
  if (!Rep) return;
  auto* b = dynamic_cast<TComponent*>(Sender);
  if (!b) return;
  switch (static_cast<TButType>(b->Tag() - 1)) {
    case buttForward: Rep->ForwardAction(); break;
    case buttBack: Rep->BackAction(); break;
    case buttClose: Rep->ExitAction(); break;
    default: break;
  }
}

void TDlgForm::FileButtonClick(TObject* Sender) {
  TDlgCell* c = CellOf(Sender);
  if (!c) return;
  TOpenDialog* dlg = c->SaveDialog ? New<TSaveDialog>(this) : New<TOpenDialog>(this);
  // Frees the dialog on each way out, including the return after a cancel, which leaves the
  // field's value as it was.
  TAutoFree<TOpenDialog> guard(dlg);
  dlg->SetDefaultExt(U(c->DefaultExt));
  dlg->SetFileName(U(c->FileName));
  dlg->SetFilter(U(c->Filter));
  if (c->FilterIndex >= 0) dlg->SetFilterIndex(c->FilterIndex);
  dlg->SetInitialDir(U(c->InitialDir));
  if (c->Options) {
    TOpenOptions o;
    // Bit i stands for the option with number i, so a value of 5 switches on options 0 and 2. A
    // value of 0 skips this block and keeps the dialog's own defaults.
    for (int i = 0; i <= static_cast<int>(ofForceShowHidden); ++i)
      if (c->Options & (1u << i)) o.Include(static_cast<TOpenOption>(i));
    dlg->SetOptions(o);
  }
  if (!dlg->Execute()) return;
  // File names stay UTF-8 up to the field's value.
  c->SetValue(ToDStr(OpenFileResultText(c->OpenResult, dlg->FileName())), -1, false, false, false);
}

void TDlgForm::FormShow(TObject*) {
  if (!Rep) return;
  bool anyInput = false;
  for (int i = 0; i < Rep->Cells.Count(); ++i)
    if (Rep->Cells.Item(i)->Input) anyInput = true;
  // A screen that only shows texts starts on the Forward button, so that Enter moves on at once.
  if (!anyInput) {
    FocusButton(Rep, buttForward);
    return;
  }
  // The field that had the focus before is tried first, and only if it cannot take it now does the
  // first ready field get it. This works before the window is visible because WindowUp also
  // accepts a window that is being shown.
  const int f = Rep->Cells.FocusedIndex;
  if (f >= 0 && f < Rep->Cells.Count() && FocusCell(Rep, Rep->Cells.Item(f), true)) return;
  for (int i = 0; i < Rep->Cells.Count(); ++i)
    if (FocusCell(Rep, Rep->Cells.Item(i), true)) return;
}

void TDlgForm::FormCloseQuery(TObject*, bool& CanClose) {
  // Without an engine nothing can object and the form may close.
  CanClose = Rep ? Rep->CloseQuery() : true;
}

void TDlgForm::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState Shift) {
  if (!Rep) return;
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
  if ((ctrl && Key == VK_RETURN) || (alt && Key == VK_RIGHT)) {
    // A key that was used is set to 0, here and below, so that the focused control does not act on
    // it a second time.
    Key = 0;
    Rep->PressButton(buttForward);
    return;
  }
  if ((ctrl && Key == VK_BACK) || (alt && Key == VK_LEFT)) {
    Key = 0;
    Rep->PressButton(buttBack);
    return;
  }
  // A focused button answers Enter itself.
  if (dynamic_cast<TButton*>(ActiveControl())) return;
  const int fi = Rep->Cells.FocusedIndex;
  TDlgCell* c = fi >= 0 && fi < Rep->Cells.Count() ? Rep->Cells.Item(fi) : nullptr;
  if (c && c->Type == dctCheckListBox) {
    auto* cl = dynamic_cast<TCheckListBox*>(c->Ctl.Control);
    if (!cl || Key == VK_RETURN) {
      if (cl && Key == VK_RETURN) {
        if (InputCount(Rep) <= 1) Rep->PressButton(buttForward);
        else FocusNext(Rep, true, true);
        Key = 0;
      }
      return;
    }
    const int n = cl->Items()->Count();
    if (cl->ItemIndex() < 0 && n > 0) cl->SetItemIndex(0);
    // The arrow keys leave a check list only when all its items fit, with 2 pixels of tolerance,
    // and the selection is at the end in that direction: among four items Down leaves from index 3
    // and Up from index 0. A list that scrolls keeps the arrows for itself.
    const bool allShown = ListItemsHeight(cl) <= cl->ClientHeight() + 2;
    if (allShown && Key == VK_UP && cl->ItemIndex() == 0) {
      Key = 0;
      FocusNext(Rep, false, false);
    } else if (allShown && Key == VK_DOWN && cl->ItemIndex() == n - 1) {
      Key = 0;
      FocusNext(Rep, true, false);
    }
    return;
  }
  if (!c || !c->Input) {
    // When no input field is current, only Enter is handled and the arrow keys pass through.
    if (Key != VK_RETURN) return;
  }
  // A combo box needs Up and Down to change its own choice, so they do not move between fields
  // there.
  if (c && c->Type == dctComboBox && (Key == VK_UP || Key == VK_DOWN)) return;
  if (Key == VK_RETURN) {
    Key = 0;
    // With a single input field Enter presses Forward directly. With more it goes to the next
    // ready one, and after the last FocusNext puts the focus on the Forward button.
    if (InputCount(Rep) <= 1) Rep->PressButton(buttForward);
    else FocusNext(Rep, true, true);
  } else if (Key == VK_DOWN) {
    Key = 0;
    FocusNext(Rep, true, false);
  } else if (Key == VK_UP) {
    Key = 0;
    FocusNext(Rep, false, false);
  }
}

void TDlgForm::SelectFormTimerTimer(TObject*) {
  if (SelectFormTimer) SelectFormTimer->SetEnabled(false);
  // No step of this system starts a list selection: without its object there is nothing to ask.
  if (SelectObject.IsEmpty()) return;
}

void TDlgForm::MeasureItem(TWinControl*, int, int&) {}

// ------------------------------------------------------------------------------------------------
// a field's state and its controls

void TDlgCell::ReadControls() {
  TControl* ctl = Ctl.Control;
  // Without a control the field's own state is the value and stays as it is.
  if (!ctl) return;
  switch (Type) {
    case dctEdit:
      if (auto* e = dynamic_cast<TCustomEdit*>(ctl)) Text = ToDStr(e->GetText());
      break;
    case dctComboBox:
      if (auto* cb = dynamic_cast<TCustomComboBox*>(ctl)) {
        Chosen = cb->ItemIndex();
        Text = ToDStr(cb->GetText());
      }
      break;
    case dctRadioGroup:
      if (auto* rg = dynamic_cast<TCustomRadioGroup*>(ctl)) Chosen = rg->ItemIndex();
      break;
    case dctCheckListBox:
      if (auto* cl = dynamic_cast<TCheckListBox*>(ctl)) {
        // There is one flag per item, and flags that are added start unchecked. The loop also
        // stops at the control's own count, so a list with fewer lines is not read past its end.
        Checked.resize(Items.size(), false);
        for (std::size_t i = 0; i < Items.size() && int(i) < cl->Items()->Count(); ++i) Checked[i] = cl->Checked(int(i));
      }
      break;
    default:
      break;
  }
}

void TDlgCell::WriteControls() {
  // Writes the whole state of the field, as ApplyItemEnabled and SetEnabledState do too, because
  // the value, the item states and the colours are all set in one function.
  if (Ctl.Control) DlgWriteCellControls(this);
}

void TDlgCell::ApplyItemEnabled() {
  if (Ctl.Control) DlgWriteCellControls(this);
}

void TDlgCell::SetEnabledState(bool enabled) {
  // The flag is stored before the control is looked at, so the state also holds on a run without a
  // window.
  Enabled = enabled;
  if (Ctl.Control) DlgWriteCellControls(this);
}

void DlgWriteCellControls(TDlgCell* c) {
  TControl* ctl = c->Ctl.Control;
  TDlgForm* form = c->Rep ? c->Rep->Form : nullptr;
  if (!ctl || !form) return;
  // The old value is kept because this call can come while Writing is already up; setting it to
  // false at the end would let the outer writer's changes through as user input.
  const bool saved = form->Writing;
  form->Writing = true;
  struct TDone {
    TDlgForm* F;
    bool S;
    // The destructor restores the flag on each way out, also on the early return for separators
    // and if a control raises an exception.
    ~TDone() { F->Writing = S; }
  } done{form, saved};
  const TColor panelColor = c->Ctl.Panel ? c->Ctl.Panel->Color() : clBtnFace;
  // A field without a colour of its own shows the screen's (FORM COLOR).
  const TRepColor screenFont = c->Rep->Mem ? c->Rep->Mem->Style.FontColor : DlgNoColor;
  const TColor normalFont = HasColor(c->FontColor) ? Col(c->FontColor) : HasColor(screenFont) ? Col(screenFont) : clBlack;
  switch (c->Type) {
    case dctEdit:
      if (auto* e = dynamic_cast<TCustomEdit*>(ctl)) {
        const std::string t = U(c->Text);
        // An equal text is not written again, so a write-back while the user is typing leaves the
        // edit alone.
        if (e->GetText() != t) e->SetText(t);
      }
      break;
    case dctText:
      if (auto* m = dynamic_cast<TCustomMemo*>(ctl)) {
        const std::string t = U(c->Text);
        if (m->GetText() != t) SetRichEditText(m, t, false);
      }
      break;
    case dctComboBox:
      if (auto* cb = dynamic_cast<TCustomComboBox*>(ctl)) {
        // The index is set before the text, because choosing an item replaces the text of the box;
        // in the other order free text in edit mode would be lost.
        if (cb->ItemIndex() != c->Chosen) cb->SetItemIndex(c->Chosen);
        if (c->Mode == dcmEdit && cb->GetText() != U(c->Text)) cb->SetText(U(c->Text));
      }
      break;
    case dctRadioGroup:
      if (auto* rg = dynamic_cast<TCustomRadioGroup*>(ctl)) {
        // A choice beyond the last button is ignored, while -1 passes the test and clears the
        // group.
        if (rg->ItemIndex() != c->Chosen && c->Chosen < rg->ButtonCount()) rg->SetItemIndex(c->Chosen);
        for (int i = 0; i < rg->ButtonCount() && i < static_cast<int>(c->ItemEnabled.size()); ++i)
          rg->Buttons(i)->SetEnabled(c->ItemEnabled[std::size_t(i)]);
      }
      break;
    case dctCheckListBox:
      if (auto* cl = dynamic_cast<TCheckListBox*>(ctl)) {
        for (int i = 0; i < cl->Items()->Count(); ++i) {
          // Items without a stored flag count as unchecked, while those without a stored enabled
          // state keep what the control has.
          const bool on = i < static_cast<int>(c->Checked.size()) && c->Checked[std::size_t(i)];
          if (cl->Checked(i) != on) cl->SetChecked(i, on);
          if (i < static_cast<int>(c->ItemEnabled.size())) cl->SetItemEnabled(i, c->ItemEnabled[std::size_t(i)]);
        }
      }
      break;
    default:
      break;
  }
  // enabled state and colours
  if (c->Type == dctSeparator) {
    // A separator holds no value, so its caption shows the disabled state; the return below keeps
    // the line out of the colouring for other fields.
    ctl->SetEnabled(c->Enabled);
    if (c->Ctl.CapLabel)
      c->Ctl.CapLabel->Font()->SetColor(c->Enabled ? (HasColor(c->CapColor) ? Col(c->CapColor) : normalFont)
                                                   : LightenColor(panelColor, -50));
    return;
  }
  ctl->SetEnabled(c->Enabled);
  if (c->Ctl.CapLabel) {
    if (c->Enabled) {
      if (HasColor(c->CapColor)) c->Ctl.CapLabel->Font()->SetColor(Col(c->CapColor));
    } else {
      c->Ctl.CapLabel->Font()->SetColor(LightenColor(panelColor, -50));
    }
  }
  if (!c->Enabled) {
    ctl->SetColor(panelColor);
    ctl->Font()->SetColor(LightenColor(panelColor, -50));
  } else if (c->Type == dctEdit || c->Type == dctComboBox) {
    // The background shows whether the answer is valid. FontRed applies to edits only and
    // overrides the normal colour.
    ctl->SetColor(Col(c->Valid ? c->ValidBgColor : c->InvalidBgColor));
    ctl->Font()->SetColor(c->Type == dctEdit && c->FontRed ? clRed : normalFont);
  } else if (c->Type != dctText && c->Type != dctCheckListBox) {
    if (HasColor(c->BgColor)) ctl->SetColor(Col(c->BgColor));
    if (HasColor(c->FontColor)) ctl->Font()->SetColor(Col(c->FontColor));
  }
  if (TLabel* hint = c->Ctl.HintLabel) {
    hint->SetVisible(c->HintShown);
    if (c->HintShown) {
      const std::string t = U(c->HintText);
      hint->SetCaption(t);
      // The label was made 10 wide, before its text was known, so it is fitted to the text at each
      // write.
      hint->SetWidth(Measure(hint->Font(), t).cx + 4);
      hint->SetColor(panelColor);
      auto* w = dynamic_cast<TWinControl*>(ctl);
      hint->Font()->SetColor(LightenColor(panelColor, w && w->Focused() ? -120 : -60));
    }
  }
}

void InitDalvoDlgUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitPanelGradUnit();
  InitRadioGroupExUnit();
  InitQorUtilsLibUnit();
  // Binds names to members. The method names must equal those passed to MethodOf in this unit.
  DefineClass<TDlgForm>()
      .Field("imOpenFile", &TDlgForm::imOpenFile)
      .Field("imSaveFile", &TDlgForm::imSaveFile)
      .Field("imSelectForm", &TDlgForm::imSelectForm)
      .Field("SelectFormTimer", &TDlgForm::SelectFormTimer)
      .Method("CellChange", &TDlgForm::CellChange)
      .Method("CellEnter", &TDlgForm::CellEnter)
      .Method("CellExit", &TDlgForm::CellExit)
      .Method("CellKeyPress", &TDlgForm::CellKeyPress)
      .Method("CheckClick", &TDlgForm::CheckClick)
      .Method("ComboKeyDown", &TDlgForm::ComboKeyDown)
      .Method("ComboDropDown", &TDlgForm::ComboDropDown)
      .Method("ButtonClick", &TDlgForm::ButtonClick)
      .Method("FileButtonClick", &TDlgForm::FileButtonClick)
      .Method("ListButtonClick", &TDlgForm::ListButtonClick)
      .Method("FormShow", &TDlgForm::FormShow)
      .Method("FormCloseQuery", &TDlgForm::FormCloseQuery)
      .Method("FormKeyDown", &TDlgForm::FormKeyDown)
      .Method("SelectFormTimerTimer", &TDlgForm::SelectFormTimerTimer)
      .Method("MeasureItem", &TDlgForm::MeasureItem);
  RegisterFormText(TDlgForm::StaticClass(), reportsres::DlgForm);
  // The engine reaches the window through these pointers, which are null until this point, so the
  // form class and its text are registered first.
  DlgWindowOps.Build = BuildWindow;
  DlgWindowOps.Run = RunWindow;
  DlgWindowOps.Close = CloseWindow;
  DlgWindowOps.Free = FreeWindow;
  DlgWindowOps.UpdateButton = UpdateButtonControl;
  DlgWindowOps.FocusButton = FocusButtonControl;
}

}  // namespace qor
