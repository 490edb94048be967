/*
 * Keeps an edit's text in the fixed positions of an input mask: typing overwrites a position and
 * deleting blanks it, so nothing shifts. FText holds the displayed form with its literals, and
 * GetText strips it to the stored form. Keys pass through KeyPress or KeyDown to Place, which
 * updates text, modified flag and caret. With an empty mask, the methods fall back to plain edit
 * behaviour or do nothing extra.
 */
#include "platform/widgets/mask.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"

namespace qor {

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const std::string& v) {
  // Read before FMask is replaced, because GetText needs the old mask to strip the old literals.
  std::string stored = GetText();
  FMaskText = v;
  FMask = TEditMask(v);
  if (FMask.Empty()) SetText(stored);
  else SetMaskedText(stored);
}

std::string TCustomMaskEdit::GetText() const {
  if (FMask.Empty()) return FText;
  return FMask.Unformat(FText);
}

void TCustomMaskEdit::SetMaskedText(const std::string& v) {
  if (FMask.Empty()) SetText(v);
  else TControl::SetText(FMask.Format(v));
}

void TCustomMaskEdit::SetEditText(const std::string& v) {
  if (FMask.Empty()) {
    SetText(v);
    return;
  }
  // Keep exactly the mask's length: what is missing becomes blanks, the rest is cut.
  std::u32string t = Utf8ToUtf32(v);
  std::u32string e = Utf8ToUtf32(FMask.EmptyText());
  // Positions must line up with the mask. With five positions and three characters given, 3 and 4
  // keep their blanks; with seven given, the last two are dropped. Literals always come from the
  // mask.
  for (std::size_t i = 0; i < e.size() && i < t.size(); ++i)
    if (FMask.Slot(int(i)).Kind != TEditMask::mkLiteral) e[i] = t[i];
  TControl::SetText(Utf32ToUtf8(e));
}

void TCustomMaskEdit::ValidateEdit() {
  if (FMask.Empty()) return;
  int pos = FMask.Invalid(FText);
  if (pos < 0) return;
  // The caret moves first, because Validate raises and ends the method.
  SetSelStart(pos);
  FMask.Validate(FText);
}

void TCustomMaskEdit::Place(int pos, const std::u32string& text, int caret) {
  (void)pos;
  TControl::SetText(Utf32ToUtf8(text));
  SetModified(true);
  SetSelStart(caret);
}

void TCustomMaskEdit::KeyPress(std::string& Key) {
  // The inherited handling comes first and may empty Key, which then stops the input here.
  TCustomEdit::KeyPress(Key);
  if (FMask.Empty() || Key.empty() || ReadOnly()) return;
  std::size_t p = 0;
  char32_t ch = NextChar(Key, p);
  if (ch < 32) return;  // control keys keep their meaning
  // Cleared before the character is judged, so the native edit inserts neither accepted nor
  // refused characters itself.
  Key.clear();
  std::u32string t = Utf8ToUtf32(FText);
  int start = FMask.NextInput(SelStart());
  // A typed literal jumps to it.
  for (int i = SelStart(); i < FMask.Length(); ++i) {
    // Only the run of literals at the caret counts. With ')' at 3 and '-' at 4, typing '-' at 3
    // moves the caret to the first input position from 5 on.
    if (FMask.Slot(i).Kind != TEditMask::mkLiteral) break;
    if (FMask.Slot(i).Literal == ch) {
      SetSelStart(FMask.NextInput(i + 1));
      return;
    }
  }
  char32_t conv;
  if (start >= FMask.Length() || !FMask.Accepts(start, ch, conv)) return;  // refused: nothing changes
  // Writes conv, the form Accepts returned, which may differ from the typed character.
  t[std::size_t(start)] = conv;
  Place(start, t, FMask.NextInput(start + 1));
}

void TCustomMaskEdit::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TCustomEdit::KeyDown(Key, Shift);
  if (FMask.Empty() || ReadOnly()) return;
  std::u32string t = Utf8ToUtf32(FText);
  if (Key == VK_BACK) {
    // Swallowed even when nothing can be blanked, or the native edit would remove a character and
    // shift the rest.
    Key = 0;
    // Literals are stepped over: with the caret at 4 and a literal at 3, position 2 is blanked and
    // gets the caret.
    int i = FMask.PrevInput(SelStart() - 1);
    if (i < 0) return;
    t[std::size_t(i)] = FMask.Blank();
    Place(i, t, i);
  } else if (Key == VK_DELETE) {
    Key = 0;
    int i = FMask.NextInput(SelStart());
    if (i >= FMask.Length()) return;
    t[std::size_t(i)] = FMask.Blank();
    Place(i, t, i);
  }
}

void TCustomMaskEdit::NativeTextChanged(const std::string& text) {
  if (FMask.Empty()) {
    TCustomEdit::NativeTextChanged(text);
    return;
  }
  // Only the model changes a masked text (a paste or cut from the widget's own menu is put back).
  if (text != FText && FPeer) {
    int caret = FPeer->SelStart();
    FPeer->SetText(FText);
    FPeer->SetSelection(caret, 0);
  }
}

void TCustomMaskEdit::DoExit() {
  // If validation raises, the inherited exit handling does not run.
  ValidateEdit();
  TCustomEdit::DoExit();
}

void InitMaskUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCustomMaskEdit>()
      .Prop("EditText", &TCustomMaskEdit::EditText, &TCustomMaskEdit::SetEditText).Stored(false)
      .Prop("IsMasked", &TCustomMaskEdit::IsMasked)
      .Method("ValidateEdit", &TCustomMaskEdit::ValidateEdit);
  // Text is read with GetText and written with SetMaskedText, so it carries the stored form both
  // ways.
  DefineClass<TMaskEdit>()
      .Prop("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask)
      .Prop("Text", &TMaskEdit::GetText, &TMaskEdit::SetMaskedText).Type("TCaption")
      .Prop("ReadOnly", &TMaskEdit::ReadOnly, &TMaskEdit::SetReadOnly).Default(0)
      .Prop("MaxLength", &TMaskEdit::MaxLength, &TMaskEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TMaskEdit::PasswordChar, &TMaskEdit::SetPasswordChar).Default(0)
      .Prop("BorderStyle", &TMaskEdit::BorderStyle, &TMaskEdit::SetBorderStyle).Default(bsSingle)
      .Prop("AutoSelect", &TMaskEdit::AutoSelect, &TMaskEdit::SetAutoSelect).Default(1)
      .Prop("AutoSize", &TMaskEdit::AutoSize, &TMaskEdit::SetAutoSize).Default(1)
      .Prop("CharCase", &TMaskEdit::CharCase, &TMaskEdit::SetCharCase).Default(ecNormal)
      .Prop("OnChange", &TMaskEdit::OnChange, &TMaskEdit::OnChange);
  RegisterClasses({TMaskEdit::StaticClass()});
}

}  // namespace qor
