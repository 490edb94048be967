/*
 * Implements the model side of the standard controls, from labels, buttons and edits to combo
 * boxes, list boxes and scroll bars. Each control keeps its state in its own fields; where a
 * native peer exists, setters store the value first and then push it through FPeer, and
 * InitializePeer pushes the stored state again for a new peer. User input comes the other way, as
 * messages or NativeTextChanged, and updates the fields before events fire. While csLoading is
 * set, many setters only store values or hold back events, and Loaded settles the result. Event
 * handlers may destroy the control, so code that continues after one checks a TWeakRef first.
 * InitStdCtrlsUnit registers the types, properties and message handlers.
 */
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/borderinset.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
}

// A repaint is enough here, because alignment doesn't change the measured size. It does decide
// which edge stays put the next time AdjustSize changes the width.
void TCustomLabel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout v) {
  if (FLayout == v) return;
  FLayout = v;
  Invalidate();
}
// Turning auto-size on resizes the label at once. Turning it off makes AdjustSize return early, so
// the label keeps the size it last had.
void TCustomLabel::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  AdjustSize();
}
void TCustomLabel::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  AdjustSize();
  // Needed besides AdjustSize: with FAutoSize off that call does nothing, and even with it on the
  // size may come out the same while the line breaks differ.
  Invalidate();
}
void TCustomLabel::SetTransparent(bool v) {
  if (FTransparent == v) return;
  FTransparent = v;
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool v) {
  if (FShowAccelChar == v) return;
  FShowAccelChar = v;
  AdjustSize();
  Invalidate();
}
// The label doesn't own the control it points to. FreeNotification asks that control to report its
// removal, which Notification uses to clear the pointer.
void TCustomLabel::SetFocusControl(TWinControl* v) {
  // The old subscription goes first, so passing the same control again removes and then renews it
  // instead of ending up with none.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = v;
  if (v) v->FreeNotification(this);
}
// Without the reset, FFocusControl would still point at the control after its destruction, and the
// next SetFocusControl would call into freed memory.
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

namespace {
// The text a label shows: "&x" marks an accelerator, "&&" is "&".
std::string DisplayText(const std::string& s, bool accel) { return accel ? StripHotkey(s) : s; }
}  // namespace

// Fits the bounds to the text. With word wrap the width stays and only the height follows;
// otherwise both follow and the alignment picks the fixed edge. Left 50, width 100 and a new text
// width of 60 give Left 90 when right-aligned, so the right edge stays at 150, and Left 70 when
// centred.
void TCustomLabel::AdjustSize() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  std::string text = DisplayText(FText, FShowAccelChar);
  // An empty text is measured as one blank, which keeps the label one line high; the unwrapped
  // branch still sets its width to 0.
  TSize sz = MeasureText(Font(), text.empty() ? " " : text);
  if (FWordWrap) {
    int w = Width();
    // A MaxWidth of 0 means no limit, so only a positive one may narrow the label.
    if (Constraints()->MaxWidth() > 0) w = std::min(w, Constraints()->MaxWidth());
    TSize wrapped = MeasureWrappedText(Font(), text, w);
    SetBounds(Left(), Top(), w, wrapped.cy);
  } else {
    int w = text.empty() ? 0 : sz.cx;
    // Right-aligned and centred labels grow to the left or both ways around their anchor.
    int l = Left();
    if (FAlignment == taRightJustify) l = Left() + Width() - w;
    else if (FAlignment == taCenter) l = Left() + (Width() - w) / 2;
    SetBounds(l, Top(), w, sz.cy);
  }
}

// Calls to AdjustSize during loading return at once, since text, font and alignment may not all be
// there yet. This call does the fitting for all of them.
void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustSize();
}

void TCustomLabel::TextChanged() {
  TGraphicControl::TextChanged();
  AdjustSize();
}

// The font feeds MeasureText just as the text does, so a new one needs a new fit.
void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

// ---------------------------------------------------------------------------------------------
TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  // Clicks come from the native button (CN_COMMAND), not from the mouse messages.
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csDoubleClicks);
  SetBounds(0, 0, 75, 25);
}

// The form's modal result is set before the inherited Click, so whatever that call runs finds the
// result in place and can still replace it. The weak reference covers the button being destroyed
// while the result is being set.
void TButton::Click() {
  TWeakRef self(this);
  if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
  if (self.Get()) TButtonControl::Click();
}

// Return is refused as an ordinary key, which leaves it to the dialog route, where CMDialogKey
// decides which button it answers.
bool TButton::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_RETURN) return false;
  return TButtonControl::WantsKey(Key, Shift);
}

// Enabled is tested against the model, so a native click that arrives after the button was
// disabled is dropped.
void TButton::CNCommand(TMessage&) {
  if (Enabled()) Click();
}

// Return presses the focused button, or the default one when no other button has the focus. Escape
// presses a button with FCancel wherever the focus is.
void TButton::CMDialogKey(TMessage& m) {
  // A focused button takes Return from the default one: after Tab to "Нет", Return answers "Нет".
  bool returnHit = Focused();
  if (!returnHit && FDefault) {
    TCustomForm* f = GetParentForm();
    // The default button gives way only to an active control that is a TButton and really has the
    // focus. With an edit active, or with no parent form, it takes Return.
    returnHit = !(f && Cast<TButton>(f->ActiveControl()) && f->ActiveControl()->Focused());
  }
  bool hit = (m.WParam == VK_RETURN && returnHit) || (m.WParam == VK_ESCAPE && FCancel);
  // Alt rules the key out, so Alt+Return and Alt+Escape press nothing here.
  if (hit && Showing() && Enabled() && !KeysToShiftState(m.LParam).Contains(ssAlt)) {
    Click();
    // A non-zero result tells the sender that the key is used up. The message belongs to the
    // caller, so writing it is fine even if Click destroyed the button.
    m.Result = 1;
  }
}

// The letter after a single "&" of the caption ("&&" is a plain "&"), folded; 0 when none.
namespace {
// Trace for "A&&B&Cd": the first "&" is followed by another, so both are skipped; the next one
// stands before "C", and the result is the folded "C".
char32_t AccelChar(std::string_view caption) {
  // The bound i + 1 < size leaves a lone "&" at the end without effect and also copes with an
  // empty caption, where size - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    std::size_t pos = i + 1;
    return FoldCase(NextChar(caption, pos));
  }
  return 0;
}
}  // namespace

// Unlike Return, an accelerator works without the focus. Both sides are folded, so the case of the
// typed letter doesn't matter.
void TButton::CMDialogChar(TMessage& m) {
  const char32_t accel = AccelChar(Caption());
  // The test against 0 comes first because AccelChar returns 0 for a caption without an
  // accelerator, and that must not match a character code of 0.
  if (accel != 0 && accel == FoldCase(char32_t(m.WParam)) && Showing() && Enabled()) {
    Click();
    m.Result = 1;
  }
}

// Ties the three messages to their methods. A new handler in this class needs its own line here,
// or the message won't reach it.
void TButton::RegisterHandlers() {
  RegisterMessageHandler<TButton>(CN_COMMAND, &TButton::CNCommand);
  RegisterMessageHandler<TButton>(CM_DIALOGCHAR, &TButton::CMDialogChar);
  RegisterMessageHandler<TButton>(CM_DIALOGKEY, &TButton::CMDialogKey);
}

// ---------------------------------------------------------------------------------------------
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clWindow;
  // Turned off so that the parent's colour doesn't replace the window colour set above.
  SetParentColor(false);
  SetTabStop(true);
  // With csSetCaption a control takes its name as its caption; an edit should start without such
  // text.
  FControlStyle.Exclude(csSetCaption);
  SetBounds(0, 0, 121, 21);
}

// Recases the text already there. SetText is called only when that alters something, so choosing a
// case that already fits raises no change event.
void TCustomEdit::SetCharCase(TEditCharCase v) {
  FCharCase = v;
  std::string t = ApplyCharCase(FText);
  if (t != FText) SetText(t);
}

// Shared by SetCharCase, SetSelText and NativeTextChanged, so text set by code and typed text
// follow the same rule. A case other than upper or lower returns the string untouched.
std::string TCustomEdit::ApplyCharCase(const std::string& s) const {
  if (FCharCase == ecUpperCase) return AnsiUpperCase(s);
  if (FCharCase == ecLowerCase) return AnsiLowerCase(s);
  return s;
}

void TCustomEdit::SetAutoSize(bool v) {
  FAutoSize = v;
  AdjustHeight();
}

// Sizes a single-line edit to its font. A text height of 15 gives 23 with a single border and 17
// without. Widgets of another kind, such as a multi-line one, keep their height.
void TCustomEdit::AdjustHeight() {
  if (!FAutoSize || ComponentState().Contains(csLoading) || WidgetKind() != TWidgetKind::Edit) return;
  // A fixed sample with a capital and a descender is measured, so the height doesn't depend on
  // what the edit holds.
  int h = MeasureText(Font(), "Wg").cy + (FBorderStyle == bsSingle ? 8 : 2);
  // Skipping an equal height avoids a needless resize.
  if (h != Height()) SetHeight(h);
}

void TCustomEdit::FontChanged() {
  TWinControl::FontChanged();
  AdjustHeight();
}

// AdjustHeight does nothing during loading, so the font and border read from the form take effect
// here.
void TCustomEdit::Loaded() {
  TWinControl::Loaded();
  AdjustHeight();
}

// Replaces the selection, or inserts at the caret when nothing is selected. Copy counts from 1:
// with "abcdef", start 2, length 3 and "XY" it joins "ab", "XY" and the part from position 6,
// giving "abXYf" with the caret at 4.
void TCustomEdit::SetSelText(const std::string& v) {
  // Read before SetText, because replacing the text may move the peer's selection.
  int start = SelStart(), len = SelLength();
  std::string t = Copy(FText, 1, start) + v + Copy(FText, start + len + 1, int(Length(FText)));
  SetText(ApplyCharCase(t));
  // The caret goes behind the inserted part, after SetText, so that the new text is in place when
  // the position reaches the peer.
  FSelStart = start + int(Length(v));
  FSelLength = 0;
  if (FPeer) FPeer->SetSelection(FSelStart, 0);
}

void TCustomEdit::CopyToClipboard() {
  if (FPasswordChar) return;  // a password never leaves the edit
  std::string t = SelText();
  // With nothing selected the clipboard keeps its present content.
  if (!t.empty()) Clipboard()->SetAsText(t);
}

void TCustomEdit::CutToClipboard() {
  // The password test can't be left to CopyToClipboard: it would return without copying, and
  // ClearSelection would then delete text that is stored nowhere.
  if (FPasswordChar || FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}

// Cuts the pasted text to what fits. The selection will be replaced, so its length counts as free
// room: limit 10, text length 8 and 3 selected leave 10 - (8 - 3) = 5 characters.
void TCustomEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  std::string t = Clipboard()->AsText();
  if (FMaxLength > 0) {
    int room = FMaxLength - (int(Length(FText)) - SelLength());
    // Room is negative when the text already exceeds the limit. Raised to 0 it yields an empty
    // string, and SetSelText then only removes the selection.
    t = Copy(t, 1, std::max(room, 0));
  }
  SetSelText(t);
}

// Hands a new peer the values that were set before it existed. The inherited call comes first,
// because FPeer is used without a test afterwards.
void TCustomEdit::InitializePeer() {
  TWinControl::InitializePeer();
  FPeer->SetReadOnly(FReadOnly);
  FPeer->SetMaxLength(FMaxLength);
  FPeer->SetPasswordChar(FPasswordChar);
}

void TCustomEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  if (FPeer) FPeer->SetReadOnly(v);
}
void TCustomEdit::SetMaxLength(int v) {
  // A negative limit is stored as 0, which PasteFromClipboard takes as no limit.
  FMaxLength = std::max(v, 0);
  if (FPeer) FPeer->SetMaxLength(FMaxLength);
}
void TCustomEdit::SetPasswordChar(char16_t v) {
  FPasswordChar = v;
  if (FPeer) FPeer->SetPasswordChar(v);
}

// The user can move the selection in the peer without the fields hearing of it, so the peer is
// asked whenever there is one. The fields serve only while there is none.
int TCustomEdit::SelStart() const { return FPeer ? FPeer->SelStart() : FSelStart; }
int TCustomEdit::SelLength() const { return FPeer ? FPeer->SelLength() : FSelLength; }

// Positions count from 0 and are clamped to the text. The length is reset, so a range is set with
// SelStart first and SelLength second.
void TCustomEdit::SetSelStart(int v) {
  int len = int(Length(FText));
  FSelStart = std::clamp(v, 0, len);
  FSelLength = 0;
  if (FPeer) FPeer->SetSelection(FSelStart, 0);
}

// Keeps the current start and clamps the length to the rest of the text: length 10, start 7 and a
// request of 5 select 3.
void TCustomEdit::SetSelLength(int v) {
  int len = int(Length(FText));
  int start = SelStart();
  // The start may come from the peer, so it is stored to keep both fields describing the same
  // selection.
  FSelStart = start;
  FSelLength = std::clamp(v, 0, len - start);
  if (FPeer) FPeer->SetSelection(start, FSelLength);
}

// SelStart counts from 0 and Copy from 1, hence the + 1.
std::string TCustomEdit::SelText() const { return Copy(FText, SelStart() + 1, SelLength()); }

void TCustomEdit::SelectAll() {
  FSelStart = 0;
  FSelLength = int(Length(FText));
  if (FPeer) FPeer->SetSelection(0, FSelLength);
}

void TCustomEdit::TextChanged() {
  TWinControl::TextChanged();
  // Values read from a form are not edits, so OnChange stays quiet while loading.
  if (!ComponentState().Contains(csLoading)) Change();
}

// Entry point for text changed in the native widget. The field is assigned directly instead of
// through SetText, since the peer already shows the text.
void TCustomEdit::NativeTextChanged(const std::string& typed) {
  std::string text = ApplyCharCase(typed);
  if (text != typed && FPeer) {
    // Setting the peer's text may move its caret, so the position is read before and restored
    // after. Otherwise each recased letter could throw the caret out of place while typing.
    int pos = FPeer->SelStart();
    FPeer->SetText(text);
    FPeer->SetSelection(pos, 0);
  }
  // An equal text, for instance an echo of one the model has just set, must neither mark the edit
  // as modified nor raise an event.
  if (FText == text) return;
  FText = text;
  FModified = true;
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // Assigns the whole set, so flags given by the base constructor don't survive unless they are
  // listed here.
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable};
  FColor = clBtnFace;
  SetParentColor(false);
  SetBounds(0, 0, 185, 41);
}

// The bevel is part of the inset in AdjustClientRect, so the children must be laid out again
// before the repaint.
void TCustomPanel::SetBevelInner(TGraphicsBevelCut v) {
  if (FBevelInner == v) return;
  FBevelInner = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TGraphicsBevelCut v) {
  if (FBevelOuter == v) return;
  FBevelOuter = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelWidth(int v) {
  // Clamped before the comparison, so asking for 0 when the width is already 1 counts as no
  // change.
  v = std::max(v, 1);
  if (FBevelWidth == v) return;
  FBevelWidth = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  Realign();
  Invalidate();
}
// Alignment doesn't enter AdjustClientRect, so no Realign is needed.
void TCustomPanel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Invalidate();
}

// Keeps aligned children off the border and bevels. A single border with both bevels at width 2
// gives 1 + 2 + 2 = 5 on each side, so a 185 by 41 area shrinks to 175 by 31.
void TCustomPanel::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  int inset = 0;
  if (FBorderStyle == bsSingle) inset += 1;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  r.Left += inset;
  r.Top += inset;
  r.Right -= inset;
  r.Bottom -= inset;
}

// ---------------------------------------------------------------------------------------------
// Memo lines: the memo's text is the truth; the lines split and join it.
std::vector<std::string> TMemoStrings::Split() const {
  // CR LF, a lone CR and a lone LF each end a line. "a", CR LF, CR LF, "b" gives three lines with
  // an empty one in the middle, while a break at the very end adds none: "a" and CR LF give one
  // line.
  std::vector<std::string> r;
  const std::string& t = FMemo->FText;
  if (t.empty()) return r;
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t e = t.find_first_of("\r\n", start);
    if (e == std::string::npos) {
      if (start < t.size()) r.push_back(t.substr(start));
      break;
    }
    r.push_back(t.substr(start, e - start));
    // A CR LF pair is stepped over as one break; moving by 1 would read its LF as the end of
    // another, empty line.
    start = e + ((t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n') ? 2 : 1);
  }
  return r;
}

// Puts CR LF between lines and none after the last. Writing through the memo's SetText lets the
// change follow the same path as any other text assignment.
void TMemoStrings::Join(const std::vector<std::string>& lines) {
  std::string t;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) t += "\r\n";
    t += lines[i];
  }
  FMemo->SetText(t);
}

// Nothing is cached: counting, reading and changing lines each split the whole text afresh. A loop
// that reads each line by index therefore splits once per turn, so copy the lines out first for
// long texts.
int TMemoStrings::GetCount() const { return int(Split().size()); }

std::string TMemoStrings::Get(int index) const {
  auto l = Split();
  // IndexError has to leave the method by throwing, because the next line uses the index
  // unchecked.
  if (index < 0 || index >= int(l.size())) IndexError(index);
  return l[std::size_t(index)];
}

// A string that itself contains line breaks becomes several lines at the next split, which shifts
// the indexes of those after it.
void TMemoStrings::Put(int index, const std::string& s) {
  auto l = Split();
  if (index < 0 || index >= int(l.size())) IndexError(index);
  l[std::size_t(index)] = s;
  Join(l);
}

void TMemoStrings::Insert(int index, const std::string& s) {
  auto l = Split();
  // The upper bound is one looser than in Put and Delete: an index equal to the count appends.
  if (index < 0 || index > int(l.size())) IndexError(index);
  l.insert(l.begin() + index, s);
  Join(l);
}

void TMemoStrings::Delete(int index) {
  auto l = Split();
  if (index < 0 || index >= int(l.size())) IndexError(index);
  l.erase(l.begin() + index);
  Join(l);
}

void TMemoStrings::Clear() { FMemo->SetText(""); }

// Each line gets a break here, including the last one, whereas the memo's own text has breaks only
// between lines. Two lines "a" and "b" come back with two breaks.
std::string TMemoStrings::GetText() const {
  std::string t;
  for (const std::string& l : Split()) t += l + LineBreak();
  return t;
}

// Counterpart of GetText: removing one final break lets its result be assigned back without the
// text growing by a line. Just one goes, so a text ending in two breaks keeps the first.
void TMemoStrings::SetText(std::string_view text) {
  std::string t(text);
  // A trailing line break ends the last line rather than starting an empty one.
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
  else if (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  FMemo->SetText(t);
}

void TMemoStrings::SetUpdateState(bool Updating) {
  // A counter rather than a flag, so each call with true needs its call with false to bring the
  // memo back to 0.
  if (Updating) ++FMemo->FLinesUpdating;
  else --FMemo->FLinesUpdating;
}

// The line list is created with a pointer to this memo and reads its text through it, so it holds
// no text of its own.
TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(New<TMemoStrings>(this)) {
  // The height rule of the edit is made for one line; switched off, it leaves the size set below
  // alone.
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 89);
}

// The memo created the list and frees it here. Its back pointer ends with the memo, so nobody may
// keep Lines for longer.
TCustomMemo::~TCustomMemo() { FLines->Free(); }

void TCustomMemo::SetAlignment(TAlignment v) {
  FAlignment = v;
  if (FPeer) FPeer->SetAlignment(int(v));
}

void TCustomMemo::SetWordWrap(bool v) {
  FWordWrap = v;
  if (FPeer) FPeer->SetWordWrap(v);
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  FScrollBars = v;
  PushScrollBars();
}

// Bar 0 is the horizontal one and bar 1 the vertical one; both are sent each time, so changing the
// style also hides a bar no longer wanted. Without a peer nothing happens, and InitializePeer
// calls this again later.
void TCustomMemo::PushScrollBars() {
  if (!FPeer) return;
  TScrollBarInfo h, vb;
  h.Visible = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  vb.Visible = FScrollBars == ssVertical || FScrollBars == ssBoth;
  vb.Vertical = true;
  // The memo's own widget scrolls itself; the bars only follow the style.
  FPeer->SetScrollBar(0, h);
  FPeer->SetScrollBar(1, vb);
}

void TCustomMemo::InitializePeer() {
  TCustomEdit::InitializePeer();
  FPeer->SetWordWrap(FWordWrap);
  FPeer->SetAlignment(int(FAlignment));
  PushScrollBars();
}

// True means the memo keeps the key instead of leaving it to the form. Ctrl+Return is kept even
// with FWantReturns off, so a line break can still be typed where plain Return goes to the dialog.
bool TCustomMemo::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_RETURN) return FWantReturns || Shift.Contains(ssCtrl);
  if (Key == VK_TAB) return FWantTabs;
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT) return true;
  return TCustomEdit::WantsKey(Key, Shift);
}

void TCustomMemo::NativeTextChanged(const std::string& text) {
  // The widget breaks lines with LF; the model keeps CR LF.
  std::string t;
  for (char ch : text) {
    // Each LF becomes CR LF while CRs in the input are dropped, so a text that already has CR LF
    // doesn't end up with a doubled CR.
    if (ch == '\n') t += "\r\n";
    else if (ch != '\r') t += ch;
  }
  TCustomEdit::NativeTextChanged(t);
}

// ---------------------------------------------------------------------------------------------
TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  // Click is raised by SetState, so the mouse messages must not raise it a second time.
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csDoubleClicks);
  SetBounds(0, 0, 97, 17);
}

// Assigning a state from code raises Click just as a user's click does, except while loading.
// Field and peer are updated first, because the handler should see the new state and may destroy
// the control.
void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (FState == v) return;
  FState = v;
  if (FPeer) FPeer->SetCheckState(int(v));
  if (!ComponentState().Contains(csLoading)) Click();
}

// With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it gray is passed
// over, yet a gray state set by code still moves on to checked.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::InitializePeer() {
  TButtonControl::InitializePeer();
  FPeer->SetCheckState(int(FState));
}

void TCustomCheckBox::CNCommand(TMessage&) {
  if (!Enabled()) return;
  TWeakRef self(this);
  Toggle();
  // The widget toggled itself its own way; the model's state is the one shown.
  if (self.Get() && FPeer) FPeer->SetCheckState(int(FState));
}

void TCustomCheckBox::RegisterHandlers() {
  RegisterMessageHandler<TCustomCheckBox>(CN_COMMAND, &TCustomCheckBox::CNCommand);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csDoubleClicks);
  SetBounds(0, 0, 113, 17);
}

// Keeps at most one button checked among the radio buttons directly on the same parent. This one
// is marked first; then each sibling gets false, which returns before the loop and raises no
// Click. When B replaces A, only B reports a click.
void TRadioButton::SetChecked(bool v) {
  if (FChecked == v) return;
  FChecked = v;
  if (FPeer) FPeer->SetCheckState(v ? 1 : 0);
  // Unchecking ends here: no sibling takes over, so code can leave a group with none checked.
  if (!v) return;
  if (TWinControl* p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* r = Cast<TRadioButton>(p->Controls(i)); r && r != this) r->SetChecked(false);
  if (!ComponentState().Contains(csLoading)) Click();
}

void TRadioButton::InitializePeer() {
  TButtonControl::InitializePeer();
  FPeer->SetCheckState(FChecked ? 1 : 0);
}

// Clicking a button that is already checked changes nothing in SetChecked and raises no Click; the
// peer is still set again to match the model.
void TRadioButton::CNCommand(TMessage&) {
  if (!Enabled()) return;
  TWeakRef self(this);
  SetChecked(true);
  if (self.Get() && FPeer) FPeer->SetCheckState(FChecked ? 1 : 0);
}

void TRadioButton::RegisterHandlers() {
  RegisterMessageHandler<TRadioButton>(CN_COMMAND, &TRadioButton::CNCommand);
}

// ---------------------------------------------------------------------------------------------
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // Unlike the panel's set this one has no csOpaque, because Paint fills only the strip behind the
  // caption and the parent's background has to show elsewhere.
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                csReplicatable, csParentBackground};
  SetBounds(0, 0, 185, 105);
}

// Reserves a line for the caption plus 2 pixels on the other sides. The fixed "0" is measured
// rather than the caption, so the children don't move when the caption changes or is empty.
void TCustomGroupBox::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  int h = MeasureText(Font(), "0").cy;
  r.Top += h;
  r.Left += 2;
  r.Right -= 2;
  r.Bottom -= 2;
}

// A repaint is enough, since the client area depends on the font and not on the text.
void TCustomGroupBox::TextChanged() {
  TCustomControl::TextChanged();
  Invalidate();
}

void TCustomGroupBox::FontChanged() {
  TCustomControl::FontChanged();
  // The top inset comes from the font height, so the children need a new layout.
  Realign();
}

// Draws the frame first and lets the caption interrupt its upper edge. The frame starts at half
// the text height: a caption 16 high puts that edge at 8, behind the middle of the letters.
void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  // The width is taken without the accelerator marks, since they aren't shown. For an empty
  // caption "0" supplies a height to place the frame.
  TSize ts = MeasureText(Font(), FText.empty() ? "0" : DisplayText(FText, true));
  TRect r = Rect(0, ts.cy / 2, Width(), Height());
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  TRect fr = r;
  // Each call moves fr inwards, so the second frame lies inside the first with its colours
  // swapped, and the two look like an engraved line.
  Frame3D(c, fr, clBtnShadow, clBtnHighlight, 1);
  Frame3D(c, fr, clBtnHighlight, clBtnShadow, 1);
  if (FText.empty()) return;
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // One pixel of room on either side: the strip is the text width plus 2 and the text starts at
  // tr.Left + 1. Filling it wipes the frame line behind the caption.
  TRect tr = Rect(8, 0, 8 + ts.cx + 2, ts.cy);
  c->FillRect(tr);
  c->Brush()->SetStyle(bsClear);
  TTextRectStyle style;
  style.ShowPrefix = true;
  c->TextRect(tr, tr.Left + 1, 0, FText, style);
}

// ---------------------------------------------------------------------------------------------
std::string TItemStrings::Get(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return FItems[std::size_t(index)].S;
}

TObjectSlot TItemStrings::GetSlot(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return FItems[std::size_t(index)].Obj;
}

void TItemStrings::Put(int index, const std::string& s) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  FItems[std::size_t(index)].S = s;
  // An index with both flags false means that one entry changed its text while the positions stay
  // as they are.
  Notify(index, false, false);
}

// Replacing the attached object sends no notification, since the displayed text stays the same.
void TItemStrings::PutSlot(int index, const TObjectSlot& slot) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  FItems[std::size_t(index)].Obj = slot;
}

// The entry starts with an empty object slot, and an index equal to the count appends. FSorted
// isn't consulted here: Add finds the place first and then calls this.
void TItemStrings::Insert(int index, const std::string& s) {
  if (index < 0 || index > GetCount()) IndexError(index);
  FItems.insert(FItems.begin() + index, TItem{s, {}});
  Notify(index, true, false);
}

// In a sorted list the new entry goes behind those that compare equal, so duplicates keep the
// order they were added in. Adding "b" to "a", "b", "b", "c" returns 3.
int TItemStrings::Add(const std::string& s) {
  if (!FSorted) return TStrings::Add(s);
  int i = 0;
  while (i < GetCount() && CompareStrings(FItems[std::size_t(i)].S, s) <= 0) ++i;
  Insert(i, s);
  return i;
}

void TItemStrings::Delete(int index) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  FItems.erase(FItems.begin() + index);
  Notify(index, false, true);
}

void TItemStrings::Clear() {
  // Clearing an empty list is no change, so the owner hears nothing.
  if (FItems.empty()) return;
  FItems.clear();
  Notify(-1, false, true);
}

void TItemStrings::Exchange(int a, int b) {
  if (a < 0 || a >= GetCount()) IndexError(a);
  if (b < 0 || b >= GetCount()) IndexError(b);
  std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
  // Index -1 without a flag tells the owner that the order as a whole may be different.
  Notify(-1, false, false);
}

// Switching sorting off leaves the entries in their present order. The sort is stable, so equal
// strings keep their sequence, and each entry moves together with its object.
void TItemStrings::SetSorted(bool v) {
  FSorted = v;
  if (!v) return;
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& a, const TItem& b) { return CompareStrings(a.S, b.S) < 0; });
  Notify(-1, false, false);
}

void TItemStrings::SetUpdateState(bool Updating) {
  if (!Updating && FPending) {
    // Reset before the callback, so a change made from inside it can request another refresh. The
    // owner's ItemsChanged skips its redraw while UpdateCount is above 0, so the count has to be
    // back at 0 by now.
    FPending = false;
    if (OnChanged) OnChanged(-1, false, false);
  }
}

// Tells the owner what happened: an index with one flag is a single insertion or deletion, -1 with
// the deleted flag is a clear, and -1 without flags is a reorder or the refresh at the end of an
// update block.
void TItemStrings::Notify(int index, bool inserted, bool deleted) {
  if (UpdateCount() > 0) {
    // Structure changes still reach the owner (selection indexes shift); redraws wait.
    if ((inserted || deleted) && OnChanged) OnChanged(index, inserted, deleted);
    FPending = true;
    return;
  }
  if (OnChanged) OnChanged(index, inserted, deleted);
}

// ---------------------------------------------------------------------------------------------
TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(New<TItemStrings>(this)) {
  FColor = clWindow;
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  FControlStyle.Exclude(csClickEvents);
  SetBounds(0, 0, 145, 23);
  // The callback captures this. The list belongs to the combo, which frees it in its destructor.
  FItems->OnChanged = [this](int i, bool ins, bool del) { ItemsChanged(i, ins, del); };
}

TCustomComboBox::~TCustomComboBox() { FItems->Free(); }

// Keeps FItemIndex on the same entry while others come and go. From 3, an insertion at 1 or at 3
// gives 4, a deletion at 1 gives 2, and deleting 3 itself gives -1.
void TCustomComboBox::ItemsChanged(int index, bool inserted, bool deleted) {
  if (ComponentState().Contains(csLoading)) return;  // Loaded applies the index given
  if (index < 0 && deleted) FItemIndex = -1;
  else if (inserted && FItemIndex >= index && index >= 0) ++FItemIndex;
  else if (deleted && index >= 0) {
    if (FItemIndex == index) FItemIndex = -1;
    else if (FItemIndex > index) --FItemIndex;
  }
  // The index had to be corrected even inside an update block, where later changes build on it;
  // only the peer can wait.
  if (FItems->UpdateCount() > 0) return;
  if (FPeer) {
    // The whole list is sent for each change. Adding 100 entries one by one passes 1 + 2 + ... +
    // 100 = 5050 strings, while an update block sends the list once at its end.
    std::vector<std::string> v;
    for (int i = 0; i < FItems->Count(); ++i) v.push_back(FItems->Get(i));
    FPeer->SetItems(v);
    FPeer->SetItemIndex(FItemIndex);
    // An editable combo may hold text that matches no entry, so it is sent again after items and
    // index.
    if (FStyle == csDropDown || FStyle == csSimple) FPeer->SetText(FText);
  }
}

// During loading FItemIndex holds the raw number from the form. It is parked and reset, then
// passed through SetItemIndex, which can now check it: 5 with three entries ends as -1.
void TCustomComboBox::Loaded() {
  TWinControl::Loaded();
  int i = FItemIndex;
  // Saved because SetItemIndex overwrites FText, or empties it when the index is out of range.
  std::string text = FText;
  FItemIndex = -1;
  if (i >= 0) SetItemIndex(i);
  // An editable combo keeps a text of its own when no entry is chosen.
  if (FItemIndex < 0 && FStyle != csDropDownList) FText = text;
  if (FPeer) FPeer->SetText(FText);
}

// The order matters: the index refers to the items, so they go first, and the text comes last so
// that choosing an entry can't replace it.
void TCustomComboBox::InitializePeer() {
  TWinControl::InitializePeer();
  FPeer->SetEditable(FStyle == csDropDown || FStyle == csSimple);
  std::vector<std::string> v;
  for (int i = 0; i < FItems->Count(); ++i) v.push_back(FItems->Get(i));
  FPeer->SetItems(v);
  FPeer->SetItemIndex(FItemIndex);
  FPeer->SetMaxLength(FMaxLength);
  FPeer->SetText(FText);
}

void TCustomComboBox::SetItemIndex(int v) {
  // A form text gives ItemIndex before the items: it waits for Loaded.
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  // An index outside the list means no selection here, not an error.
  if (v < -1 || v >= FItems->Count()) v = -1;
  FItemIndex = v;
  // The entry's text without OnChange: selecting by code fires nothing.
  FText = v >= 0 ? FItems->Get(v) : (FStyle == csDropDownList ? std::string() : FText);
  // With no entry chosen the text ends up empty in the other styles too; the line above did so for
  // csDropDownList alone.
  if (v < 0 && FStyle != csDropDownList) FText.clear();
  if (FPeer) {
    FPeer->SetItemIndex(v);
    FPeer->SetText(FText);
  }
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  // Whether the peer is editable is passed on only in InitializePeer, so an existing window has to
  // be built anew.
  if (FPeer) RecreateWnd();
}

bool TCustomComboBox::DroppedDown() const { return FPeer ? FPeer->DroppedDown() : FDropped; }

// With a peer, its CBN_DROPDOWN and CBN_CLOSEUP messages raise the events through CNCommand.
// Raising them here as well would report the same opening twice, so that is done only without a
// peer.
void TCustomComboBox::SetDroppedDown(bool v) {
  if (FPeer) FPeer->SetDroppedDown(v);
  if (FDropped == v) return;
  FDropped = v;
  if (!FPeer) {
    if (v) DropDown();
    else CloseUp();
  }
}

void TCustomComboBox::SetMaxLength(int v) {
  FMaxLength = std::max(v, 0);
  if (FPeer) FPeer->SetMaxLength(FMaxLength);
}

int TCustomComboBox::SelStart() const { return FPeer ? FPeer->SelStart() : FSelStart; }
int TCustomComboBox::SelLength() const { return FPeer ? FPeer->SelLength() : FSelLength; }
// Works as in the edit: the start is clamped and the length cleared, so SelLength has to be set
// afterwards.
void TCustomComboBox::SetSelStart(int v) {
  FSelStart = std::clamp(v, 0, int(Length(FText)));
  FSelLength = 0;
  if (FPeer) FPeer->SetSelection(FSelStart, 0);
}
void TCustomComboBox::SetSelLength(int v) {
  int start = SelStart();
  FSelStart = start;
  FSelLength = std::clamp(v, 0, int(Length(FText)) - start);
  if (FPeer) FPeer->SetSelection(start, FSelLength);
}
std::string TCustomComboBox::SelText() const { return Copy(FText, SelStart() + 1, SelLength()); }
void TCustomComboBox::SetSelText(const std::string& v) {
  int start = SelStart(), len = SelLength();
  SetText(Copy(FText, 1, start) + v + Copy(FText, start + len + 1, int(Length(FText))));
  // Comes after SetText, because the position is clamped against the length of the new text.
  SetSelStart(start + int(Length(v)));
}
void TCustomComboBox::SelectAll() {
  FSelStart = 0;
  FSelLength = int(Length(FText));
  if (FPeer) FPeer->SetSelection(0, FSelLength);
}

// Clearing the items resets FItemIndex through ItemsChanged but leaves an editable combo's text,
// so that is emptied separately.
void TCustomComboBox::Clear() {
  FItems->Clear();
  SetText("");
}

void TCustomComboBox::Change() {
  if (OnChange.Assigned()) OnChange(this);
}
// OnSelect takes the place of OnChange for a choice from the list; OnChange is called only when no
// OnSelect is assigned.
void TCustomComboBox::Select() {
  if (OnSelect.Assigned()) OnSelect(this);
  else Change();
}
void TCustomComboBox::DropDown() {
  if (OnDropDown.Assigned()) OnDropDown(this);
}
void TCustomComboBox::CloseUp() {
  if (OnCloseUp.Assigned()) OnCloseUp(this);
}

// Typing changes the text and leaves FItemIndex as it was. An equal text returns early, so an echo
// of the model's own text raises nothing.
void TCustomComboBox::NativeTextChanged(const std::string& text) {
  if (FText == text) return;
  FText = text;
  Perform(CM_TEXTCHANGED);
  Change();
}

bool TCustomComboBox::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  // While the list is open, Return and Escape belong to it; otherwise they would go to the form's
  // default and cancel buttons.
  if (DroppedDown() && (Key == VK_RETURN || Key == VK_ESCAPE)) return true;
  if (Key == VK_UP || Key == VK_DOWN) return true;
  return TWinControl::WantsKey(Key, Shift);
}

// WParam holds the notification code and, for a selection, LParam the new index. The fields are
// updated before the events, so handlers read the new choice.
void TCustomComboBox::CNCommand(TMessage& m) {
  TWeakRef self(this);
  switch (int(m.WParam)) {
    case CBN_SELCHANGE: {
      int i = int(m.LParam);
      // An index that no longer fits the items is ignored, which protects the read below.
      if (i < 0 || i >= FItems->Count()) return;
      FItemIndex = i;
      FText = FItems->Get(i);
      Click();
      // Click may have destroyed the combo, so Select runs only if it is still there.
      if (self.Get()) Select();
      break;
    }
    case CBN_DROPDOWN:
      FDropped = true;
      DropDown();
      break;
    case CBN_CLOSEUP:
      FDropped = false;
      CloseUp();
      break;
    default: break;
  }
}

void TCustomComboBox::RegisterHandlers() {
  RegisterMessageHandler<TCustomComboBox>(CN_COMMAND, &TCustomComboBox::CNCommand);
}

// ---------------------------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(New<TItemStrings>(this)) {
  FColor = clWindow;
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  FControlStyle.Exclude(csClickEvents);
  SetBounds(0, 0, 121, 97);
  // Derived from the font with 2 pixels of spacing and never below 13: a text height of 15 gives
  // rows of 17.
  FItemHeight = std::max(MeasureText(Font(), "Wg").cy + 2, 13);
  FItems->OnChanged = [this](int i, bool ins, bool del) { ItemsChanged(i, ins, del); };
}

TCustomListBox::~TCustomListBox() { FItems->Free(); }

// Keeps FSelected at one flag per entry and FItemIndex on its entry. With FItemIndex 2, an
// insertion at 0 gives 3 and a deletion at 0 gives 1, and the flags shift alike.
void TCustomListBox::ItemsChanged(int index, bool inserted, bool deleted) {
  if (index < 0 && (deleted || !inserted)) {
    // After a clear or a reorder the old positions mean nothing, so the flags start again from
    // false. In single selection the current entry gets its flag back below.
    FSelected.assign(std::size_t(FItems->Count()), false);
    if (deleted) FItemIndex = -1;
    else if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  } else if (inserted) {
    // The bound keeps the insert position inside the vector even if it is shorter than the item
    // list.
    FSelected.insert(FSelected.begin() + std::min<std::size_t>(std::size_t(index), FSelected.size()), false);
    if (FItemIndex >= index) ++FItemIndex;
  } else if (deleted) {
    if (std::size_t(index) < FSelected.size()) FSelected.erase(FSelected.begin() + index);
    if (FItemIndex == index) FItemIndex = -1;
    else if (FItemIndex > index) --FItemIndex;
  }
  // Makes the sizes agree whichever branch ran, since other methods index FSelected after checking
  // only against Count.
  FSelected.resize(std::size_t(FItems->Count()), false);
  if (FItemIndex >= 0 && !FMultiSelect) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    FSelected[std::size_t(FItemIndex)] = true;
  }
  // Flags and index had to be corrected at once, but scroll bar and repaint can wait for the end
  // of the update block.
  if (FItems->UpdateCount() > 0) return;
  // Deletions may leave the top row beyond the end; an empty list gives 0.
  FTopIndex = std::clamp(FTopIndex, 0, std::max(FItems->Count() - 1, 0));
  UpdateScrollBar();
  Invalidate();
}

// Selects by code and raises no event; UserSelect does that for user actions. An index out of
// range means no selection.
void TCustomListBox::SetItemIndex(int v) {
  // A form text gives ItemIndex before the items: it waits for Loaded.
  if (ComponentState().Contains(csLoading)) {
    FPendingIndex = v;
    return;
  }
  if (v < -1 || v >= Count()) v = -1;
  FItemIndex = v;
  // In a multi-select list -1 drops only the current entry and leaves the flags; in other cases
  // the old selection goes.
  if (!FMultiSelect || v >= 0) std::fill(FSelected.begin(), FSelected.end(), false);
  if (v >= 0) {
    FSelected[std::size_t(v)] = true;
    // Keep it in view.
    if (FColumns == 0) {
      // Scrolls just far enough: with 5 rows and top 0, choosing 7 sets the top to 7 - 5 + 1 = 3,
      // so rows 3 to 7 show. Rows of variable height aren't scrolled downwards, as a count of rows
      // doesn't fit them.
      int rows = std::max(VisibleRows(), 1);
      if (v < FTopIndex) SetTopIndex(v);
      else if (FStyle != lbOwnerDrawVariable && v >= FTopIndex + rows) SetTopIndex(v - rows + 1);
    }
  }
  // The anchor is the fixed end of a later Shift selection.
  FAnchor = v;
  Invalidate();
}

void TCustomListBox::Loaded() {
  TCustomControl::Loaded();
  if (FPendingIndex >= 0) SetItemIndex(FPendingIndex);
  // Used up here, so a stored index is applied only once.
  FPendingIndex = -1;
  UpdateScrollBar();
}

// The limit is the last entry, so even that one can be scrolled to the top. The scroll handlers
// rely on this clamp and pass values that may lie outside the list.
void TCustomListBox::SetTopIndex(int v) {
  v = std::clamp(v, 0, std::max(Count() - 1, 0));
  if (v == FTopIndex) return;
  FTopIndex = v;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetMultiSelect(bool v) {
  FMultiSelect = v;
  // Going back to single selection keeps only the entry at FItemIndex.
  if (!v) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (FItemIndex >= 0) FSelected[std::size_t(FItemIndex)] = true;
  }
  Invalidate();
}

bool TCustomListBox::Selected(int index) const {
  // Reading outside the list throws, whereas SetItemIndex turns such an index into -1.
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FSelected[std::size_t(index)];
}

void TCustomListBox::SetSelected(int index, bool v) {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  // In a single-select list the flag is just another view of ItemIndex: true selects the entry,
  // and false has an effect only on the current one.
  if (!FMultiSelect) {
    if (v) SetItemIndex(index);
    else if (FItemIndex == index) SetItemIndex(-1);
    return;
  }
  // With multiple selection only the flag changes; FItemIndex and the anchor stay.
  FSelected[std::size_t(index)] = v;
  Invalidate();
}

int TCustomListBox::SelCount() const {
  // A single-select list has no count to offer, and -1 tells that apart from an empty selection.
  if (!FMultiSelect) return -1;
  return int(std::count(FSelected.begin(), FSelected.end(), true));
}

void TCustomListBox::SelectAll() {
  if (!FMultiSelect) return;
  std::fill(FSelected.begin(), FSelected.end(), true);
  Invalidate();
}

void TCustomListBox::ClearSelection() {
  std::fill(FSelected.begin(), FSelected.end(), false);
  FItemIndex = -1;
  Invalidate();
}

void TCustomListBox::SetColumns(int v) {
  FColumns = std::max(v, 0);
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  FStyle = v;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetItemHeight(int v) {
  // Refusing 0 and negative heights keeps the row divisions meaningful.
  if (v <= 0) return;
  FItemHeight = v;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  Realign();
  Invalidate();
}

void TCustomListBox::Clear() {
  FItems->Clear();
  FTopIndex = 0;
}

int TCustomListBox::MeasuredHeight(int Index) const {
  // The handler receives the default height by reference and may leave it alone. It is called
  // whenever geometry is needed, so it should be quick and give the same answer for the same
  // entry.
  int h = FItemHeight;
  if (FStyle == lbOwnerDrawVariable && OnMeasureItem.Assigned())
    OnMeasureItem(const_cast<TCustomListBox*>(this), Index, h);
  return h;
}

TRect TCustomListBox::Inner() const { return InsideBorder(ClientRect(), FBorderStyle); }

void TCustomListBox::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  r = Inner();
}

// At least 1, because callers divide by it even when the box is lower than a single row.
int TCustomListBox::RowsPerColumn() const { return std::max(Inner().Height() / std::max(FItemHeight, 1), 1); }

// Fixed rows count only when they fit entirely, while with variable heights a cut-off last row
// counts too. In 50 pixels with rows of 20 the results are 2 and 3. It can be 0, so callers that
// need a page raise it to 1.
int TCustomListBox::VisibleRows() const {
  if (FStyle != lbOwnerDrawVariable) return Inner().Height() / std::max(FItemHeight, 1);
  int h = Inner().Height(), n = 0;
  for (int i = FTopIndex; i < Count() && h > 0; ++i, ++n) h -= MeasuredHeight(i);
  return n;
}

// Gives the rectangle relative to the scroll position, possibly outside the visible area. An index
// equal to Count is allowed and yields the place just after the last entry.
TRect TCustomListBox::ItemRect(int Index) const {
  TRect in = Inner();
  if (Index < 0 || Index > Count()) return TRect{};
  if (FColumns > 0) {
    int rows = RowsPerColumn();
    int colW = std::max(in.Width() / FColumns, 1);
    int rel = Index - FTopIndex;
    // Division rounded down for entries before the top one, where plain integer division would
    // round towards 0. With 5 rows, rel -1 gives column -1 and row 4, and rel -6 gives column -2
    // and row 4.
    int col = rel >= 0 ? rel / rows : -1 - (-rel - 1) / rows;
    int row = rel - col * rows;
    int x = in.Left + col * colW;
    int y = in.Top + row * FItemHeight;
    return Rect(x, y, x + colW, y + FItemHeight);
  }
  int y = in.Top;
  if (Index >= FTopIndex) {
    // Heights can differ, so they are added up from the top entry; an entry above it is reached by
    // subtracting in the other branch.
    for (int i = FTopIndex; i < Index; ++i) y += MeasuredHeight(i);
  } else {
    for (int i = Index; i < FTopIndex; ++i) y -= MeasuredHeight(i);
  }
  // The place after the last entry has nothing to measure, so the default height is used.
  return Rect(in.Left, y, in.Right, y + (Index < Count() ? MeasuredHeight(Index) : FItemHeight));
}

// Inverse of ItemRect for points inside the border. Outside it the result is -1; on free space it
// is -1 with Existing and otherwise Count, the position for appending.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
  TRect in = Inner();
  if (!in.Contains(Pos)) return -1;
  if (FColumns > 0) {
    int rows = RowsPerColumn();
    int colW = std::max(in.Width() / FColumns, 1);
    // Entries run down a column and then on to the next. With top 0, 5 rows, columns 60 wide and
    // rows 16 high, an offset of (70, 35) gives 1 * 5 + 2 = 7.
    int i = FTopIndex + ((Pos.X - in.Left) / colW) * rows + (Pos.Y - in.Top) / std::max(FItemHeight, 1);
    if (i < Count()) return i;
    return Existing ? -1 : Count();
  }
  int y = in.Top;
  for (int i = FTopIndex; i < Count(); ++i) {
    int h = MeasuredHeight(i);
    if (Pos.Y >= y && Pos.Y < y + h) return i;
    y += h;
    if (y >= in.Bottom) break;
  }
  return Existing ? -1 : Count();
}

void TCustomListBox::UpdateScrollBar() {
  // Layout calls can still arrive during destruction, when the native bar must not be touched.
  if (ComponentState().Contains(csDestroying)) return;
  TScrollBarInfo info;
  int n = Count();
  if (FColumns > 0) {
    int rows = RowsPerColumn();
    // Rounded up, so a partly filled column counts: 12 entries in 5 rows make 3 columns. With
    // several columns the horizontal bar is used, and it counts columns, not entries.
    int cols = (n + rows - 1) / rows;
    info.Visible = cols > FColumns;
    info.Max = std::max(cols - 1, 0);
    info.PageSize = FColumns;
    info.Position = FTopIndex / rows;
    // A bar that was hidden and stays hidden needs no call; a visible one is sent again because
    // range or position may have changed.
    if (info.Visible != NativeScrollBar(0).Visible || info.Visible) SetNativeScrollBar(0, info);
    return;
  }
  int rows = FStyle == lbOwnerDrawVariable ? VisibleRows() : Inner().Height() / std::max(FItemHeight, 1);
  info.Visible = n > rows;
  info.Max = std::max(n - 1, 0);
  info.PageSize = std::max(rows, 1);
  info.Position = FTopIndex;
  info.LargeChange = std::max(rows, 1);
  if (info.Visible != NativeScrollBar(1).Visible || info.Visible) SetNativeScrollBar(1, info);
}

void TCustomListBox::BoundsChanged() {
  TCustomControl::BoundsChanged();
  // A new size changes how many rows fit, and with that the page size and whether a bar is needed.
  UpdateScrollBar();
}

// The handler only computes the wanted top row; SetTopIndex clamps it, updates the bar and
// repaints.
void TCustomListBox::WMVScroll(TMessage& m) {
  int rows = std::max(VisibleRows(), 1);
  switch (ScrollCode(m.WParam)) {
    case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
    case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
    case SB_PAGEUP: SetTopIndex(FTopIndex - rows); break;
    case SB_PAGEDOWN: SetTopIndex(FTopIndex + rows); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTopIndex(ScrollPos(m.WParam)); break;
    case SB_TOP: SetTopIndex(0); break;
    // Shows the last full page: 20 entries with 5 rows give a top of 15.
    case SB_BOTTOM: SetTopIndex(Count() - rows); break;
    default: break;
  }
}

// Has a meaning only with columns, and works in whole ones: with 5 rows and the top at 5, one step
// right goes to column 2 and so to entry 10.
void TCustomListBox::WMHScroll(TMessage& m) {
  if (FColumns == 0) return;
  int rows = RowsPerColumn();
  int col = FTopIndex / rows;
  switch (ScrollCode(m.WParam)) {
    case SB_LINELEFT: case SB_PAGELEFT: --col; break;
    case SB_LINERIGHT: case SB_PAGERIGHT: ++col; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: col = ScrollPos(m.WParam); break;
    case SB_LEFT: col = 0; break;
    case SB_RIGHT: col = Count() / rows; break;
    default: return;
  }
  SetTopIndex(std::max(col, 0) * rows);
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas();
  // An assigned handler replaces the default drawing entirely, including the background, but only
  // in a style other than lbStandard. Paint has already set font, brush and clipping for it.
  if (FStyle != lbStandard && OnDrawItem.Assigned()) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  c->FillRect(Rect);
  TTextRectStyle st;
  st.Layout = tlCenter;
  c->TextRect(Rect, Rect.Left + 2, Rect.Top, FItems->Get(Index), st);
}

// Draws background and border, then the entries from the top one until one starts beyond the inner
// area.
void TCustomListBox::Paint() {
  TCanvas* c = Canvas();
  TRect all = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(all);
  if (FBorderStyle == bsSingle) {
    TRect fr = all;
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    Frame3D(c, fr, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, fr, clWindowFrame, clBtnFace, 1);
  }
  TRect in = Inner();
  TWeakRef self(this);
  for (int i = FTopIndex; i < Count(); ++i) {
    TRect r = ItemRect(i);
    if (r.Top >= in.Bottom || r.Left >= in.Right) break;
    TOwnerDrawState st;
    bool sel = FSelected[std::size_t(i)];
    if (sel) st.Include(odSelected);
    if (!Enabled()) st.Include(odDisabled);
    if (i == FItemIndex && Focused()) st.Include(odFocused);
    // Set again for each entry, because a draw handler may have changed the canvas during the
    // previous one.
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(sel ? clHighlight : Color());
    c->Font()->SetColor(sel ? clHighlightText : Font()->Color());
    // Keeps a partly visible row from painting over the border.
    c->SetClipRect(in);
    DrawItem(i, r, st);
    // The draw handler may have destroyed the list; neither its fields nor its canvas may be used
    // then.
    if (!self.Get()) return;
    // Comes last so that neither the default drawing nor a handler covers the focus frame.
    if (st.Contains(odFocused)) c->DrawFocusRect(r);
  }
  c->SetClipRect(TRect{});
}

// Applies a user's choice and raises the events. Shift selects from the anchor to the entry and
// leaves the anchor: from 2, Shift with 5 selects 2 to 5, and then Shift with 0 selects 0 to 2.
// Ctrl, or a list without extended selection, toggles one entry and moves the anchor. Otherwise
// the entry becomes the only selected one.
void TCustomListBox::UserSelect(int index, TShiftState Shift) {
  if (index < 0 || index >= Count()) return;
  if (FMultiSelect && FExtendedSelect && Shift.Contains(ssShift) && FAnchor >= 0) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    for (int i = std::min(FAnchor, index); i <= std::max(FAnchor, index); ++i) FSelected[std::size_t(i)] = true;
    FItemIndex = index;
  } else if (FMultiSelect && (!FExtendedSelect || Shift.Contains(ssCtrl))) {
    FSelected[std::size_t(index)] = !FSelected[std::size_t(index)];
    FItemIndex = index;
    FAnchor = index;
  } else {
    SetItemIndex(index);
  }
  Invalidate();
  TWeakRef self(this);
  Click();
  if (self.Get() && OnSelectionChange.Assigned()) OnSelectionChange(this);
}

// The selection changes before the inherited MouseDown, so what that raises sees the new state. A
// click on free space selects nothing.
void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus() && !Focused()) SetFocus();
  TWeakRef self(this);
  if (Button == mbLeft) {
    int i = ItemAtPos(Point(X, Y), true);
    if (i >= 0) UserSelect(i, Shift);
  }
  if (self.Get()) TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomListBox::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT) return true;
  return TCustomControl::WantsKey(Key, Shift);
}

void TCustomListBox::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // The inherited call goes first, so a handler can change the key or set it to 0, in which case
  // the switch below does nothing.
  TCustomControl::KeyDown(Key, Shift);
  if (Count() == 0) return;
  int i = FItemIndex;
  // With columns, Left and Right move by a whole column; with one column they act like Up and
  // Down. When nothing is selected the index is -1, and Up as well as Down lead to entry 0.
  int step = FColumns > 0 ? RowsPerColumn() : 1;
  switch (Key) {
    case VK_UP: i = std::max(i - 1, 0); break;
    case VK_DOWN: i = std::min(i + 1, Count() - 1); break;
    case VK_LEFT: i = std::max(i - step, 0); break;
    case VK_RIGHT: i = std::min(i + step, Count() - 1); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = Count() - 1; break;
    case VK_PRIOR: i = std::max(i - std::max(VisibleRows(), 1), 0); break;
    case VK_NEXT: i = std::min(i + std::max(VisibleRows(), 1), Count() - 1); break;
    default: return;
  }
  // Marks the key as used, even if the selection is already at the end.
  Key = 0;
  // No shift state is passed on, so moving with Shift held doesn't extend a range.
  if (i != FItemIndex) UserSelect(i, {});
}

void TCustomListBox::RegisterHandlers() {
  RegisterMessageHandler<TCustomListBox>(WM_VSCROLL, &TCustomListBox::WMVScroll);
  RegisterMessageHandler<TCustomListBox>(WM_HSCROLL, &TCustomListBox::WMHScroll);
}

// ---------------------------------------------------------------------------------------------
TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  SetBounds(0, 0, 121, 17);
}

void TScrollBar::SetKind(TScrollBarKind v) {
  if (FKind == v) return;
  FKind = v;
  // Swaps width and height, so the default 121 by 17 becomes 17 by 121. While loading, the form
  // supplies the final size, and a swap would spoil it.
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  Push();
}

void TScrollBar::SetPageSize(int v) {
  FPageSize = std::max(v, 0);
  Push();
}

// Sets range and position together. A reversed range throws before a field is touched, so the old
// values survive; a position outside the range is clamped, for example 150 to 100 with a range of
// 0 to 100.
void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (ComponentState().Contains(csLoading)) {
    // Min, Max and Position arrive one by one; they are checked once all are there.
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    return;
  }
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  APosition = std::clamp(APosition, AMin, AMax);
  // Compared after clamping, so narrowing the range can raise OnChange too when it forces the
  // position to move.
  bool changed = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  Push();
  if (changed && !ComponentState().Contains(csLoading)) Change();
}

// Sends the complete state each time. The widget has a single bar, number 0, and Vertical carries
// its direction.
void TScrollBar::Push() {
  if (!FPeer) return;
  TScrollBarInfo info;
  info.Visible = true;
  info.Vertical = FKind == sbVertical;
  info.Min = FMin;
  info.Max = FMax;
  info.PageSize = FPageSize;
  info.Position = FPosition;
  info.SmallChange = FSmallChange;
  info.LargeChange = FLargeChange;
  FPeer->SetScrollBar(0, info);
}

void TScrollBar::Loaded() {
  TWinControl::Loaded();
  // Must come before the clamp, since std::clamp requires that the lower bound doesn't exceed the
  // upper one.
  if (FMax < FMin) FMax = FMin;
  FPosition = std::clamp(FPosition, FMin, FMax);
  Push();
}

void TScrollBar::InitializePeer() {
  TWinControl::InitializePeer();
  Push();
}

void TScrollBar::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

// The position is passed by reference, so a handler can replace it before CNScroll applies it.
void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
  if (OnScroll.Assigned()) OnScroll(this, ScrollCode, ScrollPos);
}

// Computes the new position from the scroll code, offers it to OnScroll and applies what comes
// back. An end-of-scroll code leaves the position as it is but still reaches the handler.
void TScrollBar::CNScroll(TMessage& m) {
  int code = ScrollCode(m.WParam);
  int pos = FPosition;
  switch (code) {
    case SB_LINEUP: pos -= FSmallChange; break;
    case SB_LINEDOWN: pos += FSmallChange; break;
    case SB_PAGEUP: pos -= FLargeChange; break;
    case SB_PAGEDOWN: pos += FLargeChange; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = ScrollPos(m.WParam); break;
    case SB_TOP: pos = FMin; break;
    case SB_BOTTOM: pos = FMax; break;
    default: break;
  }
  pos = std::clamp(pos, FMin, FMax);
  TWeakRef self(this);
  // Codes above scEndScroll are folded into it, so the cast can't go beyond the last value.
  Scroll(TScrollCode(std::min(code, int(scEndScroll))), pos);
  // The position moves only after OnScroll, and only if the handler left the scroll bar alive.
  if (self.Get()) SetPosition(pos);
}

void TScrollBar::RegisterHandlers() {
  // One handler serves both messages; the arithmetic is the same in either direction.
  RegisterMessageHandler<TScrollBar>(CN_HSCROLL, &TScrollBar::CNScroll);
  RegisterMessageHandler<TScrollBar>(CN_VSCROLL, &TScrollBar::CNScroll);
}

// ---------------------------------------------------------------------------------------------
void InitStdCtrlsUnit() {
  // Makes repeated calls harmless, so the types and handlers are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  // Names are matched to values by position alone, so each list must follow the order of its
  // enum's declaration. A new value in the middle of an enum needs its name at the same place.
  RegisterEnumType<TScrollStyle>("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  RegisterEnumType<TCheckBoxState>("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
  RegisterEnumType<TComboBoxStyle>("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList",
                                                      "csOwnerDrawFixed", "csOwnerDrawVariable"});
  RegisterEnumType<TListBoxStyle>("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable",
                                                    "lbVirtual", "lbVirtualOwnerDraw"});
  RegisterEnumType<TOwnerDrawStateFlag>(
      "TOwnerDrawStateFlag", {"odSelected", "odGrayed", "odDisabled", "odChecked", "odFocused", "odDefault",
                              "odHotLight", "odInactive", "odNoAccel", "odNoFocusRect", "odReserved1",
                              "odReserved2", "odComboBoxEdit"});
  RegisterSetType<TOwnerDrawState>("TOwnerDrawState");
  RegisterEnumType<TScrollBarKind>("TScrollBarKind", {"sbHorizontal", "sbVertical"});
  RegisterEnumType<TScrollCode>("TScrollCode", {"scLineUp", "scLineDown", "scPageUp", "scPageDown", "scPosition",
                                                "scTrack", "scTop", "scBottom", "scEndScroll"});
  // Marks parameters passed by reference, the ones a handler may write to, such as Height and
  // ScrollPos.
  const TParamFlags V = pfVar;
  RegisterMethodType<TDrawItemEvent>("TDrawItemEvent", mkProcedure,
                                     {{0, "Control", "TWinControl"}, {0, "Index", "Integer"}, {0, "Rect", "TRect"},
                                      {0, "State", "TOwnerDrawState"}});
  RegisterMethodType<TMeasureItemEvent>(
      "TMeasureItemEvent", mkProcedure,
      {{0, "Control", "TWinControl"}, {0, "Index", "Integer"}, {V, "Height", "Integer"}});
  RegisterMethodType<TScrollEvent>(
      "TScrollEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "ScrollCode", "TScrollCode"}, {V, "ScrollPos", "Integer"}});

  DefineClass<TMemoStrings>();
  DefineClass<TItemStrings>();
  DefineClass<TCustomMemo>()
      .Prop("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines)
      .Method("CopyToClipboard", &TCustomMemo::CopyToClipboard);
  // A default should equal what a new object holds: a property at its default need not be written
  // to the form, so a mismatch would lose the value on the way back.
  DefineClass<TMemo>()
      .Prop("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify)
      .Prop("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(1)
      .Prop("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone)
      .Prop("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(1)
      .Prop("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(0)
      .Prop("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(0)
      .Prop("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0)
      .Prop("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).Default(bsSingle)
      .Prop("OnChange", &TMemo::OnChange, &TMemo::OnChange);
  DefineClass<TCustomCheckBox>();
  // Checked isn't stored because State carries the same information and can also express gray.
  DefineClass<TCheckBox>()
      .Prop("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify)
      .Prop("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(0)
      .Prop("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Stored(false)
      .Prop("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
  DefineClass<TRadioButton>()
      .Prop("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify)
      .Prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(0);
  DefineClass<TCustomGroupBox>();
  DefineClass<TGroupBox>();
  // The items and the chosen index are saved, while the open list and the text selection exist
  // only at run time and are marked as not stored.
  DefineClass<TCustomComboBox>()
      .Prop("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems)
      .Prop("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1)
      .Prop("DroppedDown", &TCustomComboBox::DroppedDown, &TCustomComboBox::SetDroppedDown).Stored(false)
      .Prop("SelStart", &TCustomComboBox::SelStart, &TCustomComboBox::SetSelStart).Stored(false)
      .Prop("SelLength", &TCustomComboBox::SelLength, &TCustomComboBox::SetSelLength).Stored(false)
      .Prop("SelText", &TCustomComboBox::SelText, &TCustomComboBox::SetSelText).Stored(false)
      .Method("SelectAll", &TCustomComboBox::SelectAll)
      .Method("Clear", &TCustomComboBox::Clear);
  DefineClass<TComboBox>()
      .Prop("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown)
      .Prop("Text", &TComboBox::GetText, &TComboBox::SetText).Type("TCaption")
      .Prop("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(0)
      .Prop("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0)
      .Prop("ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight).Default(16)
      .Prop("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8)
      .Prop("AutoComplete", &TComboBox::AutoComplete, &TComboBox::SetAutoComplete).Default(1)
      .Prop("CharCase", &TComboBox::CharCase, &TComboBox::SetCharCase).Default(ecNormal)
      .Prop("OnChange", &TComboBox::OnChange, &TComboBox::OnChange)
      .Prop("OnSelect", &TComboBox::OnSelect, &TComboBox::OnSelect)
      .Prop("OnDropDown", &TComboBox::OnDropDown, &TComboBox::OnDropDown)
      .Prop("OnCloseUp", &TComboBox::OnCloseUp, &TComboBox::OnCloseUp)
      .Prop("OnDrawItem", &TComboBox::OnDrawItem, &TComboBox::OnDrawItem)
      .Prop("OnMeasureItem", &TComboBox::OnMeasureItem, &TComboBox::OnMeasureItem);
  // Count and SelCount have no setter, so they can only be read; both follow from the items and
  // flags.
  DefineClass<TCustomListBox>()
      .Prop("Items", &TCustomListBox::Items, &TCustomListBox::SetItems)
      .Prop("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex).Default(-1)
      .Prop("TopIndex", &TCustomListBox::TopIndex, &TCustomListBox::SetTopIndex).Stored(false)
      .Prop("Count", &TCustomListBox::Count)
      .Prop("SelCount", &TCustomListBox::SelCount)
      .Method("Clear", &TCustomListBox::Clear)
      .Method("SelectAll", &TCustomListBox::SelectAll)
      .Method("ClearSelection", &TCustomListBox::ClearSelection)
      .Method("ItemAtPos", &TCustomListBox::ItemAtPos)
      .Method("ItemRect", &TCustomListBox::ItemRect)
      .Method("Selected", &TCustomListBox::Selected)
      .Method("SetSelected", &TCustomListBox::SetSelected);
  // ItemHeight has no default because the constructor derives it from the font, so no fixed number
  // would be right.
  DefineClass<TListBox>()
      .Prop("BorderStyle", &TListBox::BorderStyle, &TListBox::SetBorderStyle).Default(bsSingle)
      .Prop("Columns", &TListBox::Columns, &TListBox::SetColumns).Default(0)
      .Prop("ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect).Default(1)
      .Prop("IntegralHeight", &TListBox::IntegralHeight, &TListBox::SetIntegralHeight).Default(0)
      .Prop("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight)
      .Prop("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(0)
      .Prop("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(0)
      .Prop("Style", &TListBox::Style, &TListBox::SetStyle).Default(lbStandard)
      .Prop("OnDrawItem", &TListBox::OnDrawItem, &TListBox::OnDrawItem)
      .Prop("OnMeasureItem", &TListBox::OnMeasureItem, &TListBox::OnMeasureItem);
  DefineClass<TScrollBar>()
      .Prop("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal)
      .Prop("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0)
      .Prop("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100)
      .Prop("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0)
      .Prop("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0)
      .Prop("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1)
      .Prop("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1)
      .Prop("OnChange", &TScrollBar::OnChange, &TScrollBar::OnChange)
      .Prop("OnScroll", &TScrollBar::OnScroll, &TScrollBar::OnScroll)
      .Method("SetParams", &TScrollBar::SetParams);
  TCustomCheckBox::RegisterHandlers();
  TRadioButton::RegisterHandlers();
  TCustomComboBox::RegisterHandlers();
  TCustomListBox::RegisterHandlers();
  TScrollBar::RegisterHandlers();
  // Only the ready-to-use classes are listed; the TCustom bases are defined above but not
  // registered as classes to create.
  RegisterClasses({TMemo::StaticClass(), TCheckBox::StaticClass(), TRadioButton::StaticClass(),
                   TGroupBox::StaticClass(), TComboBox::StaticClass(), TListBox::StaticClass(),
                   TScrollBar::StaticClass()});
}

}  // namespace qor
