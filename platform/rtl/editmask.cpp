/*
 * Compiles an input mask into a list of slots, one for each character of the edit text, and uses
 * it to turn stored values into edit text and back and to check what was typed. The constructor
 * parses the mask once; the other methods only read its slots and flags. Format builds the edit
 * text, Unformat reduces it to the stored value, and Invalid checks it with Accepts, the same test
 * Format uses to apply the case rule. As slots and characters match one to one, a slot index is
 * also a character position.
 */
#include "platform/rtl/editmask.h"

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {
bool IsDigitChar(char32_t c) { return c >= U'0' && c <= U'9'; }
// Letters are the characters that have a case (Latin and Cyrillic).
bool IsLetterChar(char32_t c) { return FoldCase(c) != c || ToUpperChar(c) != c; }
// LowerCase works on UTF-8 strings, so the character is encoded, lowered and decoded again; only
// the first character of the result is used.
char32_t ToLowerChar(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  std::string l = LowerCase(s);
  std::size_t p = 0;
  return NextChar(l, p);
}
}  // namespace

TEditMask::TEditMask(std::string_view Mask) {
  std::u32string m = Utf8ToUtf32(Mask);
  // The sections: the last two ";"-parts when they are one character each (or empty).
  std::u32string body = m;
  std::size_t s2 = std::u32string::npos;
  {
    // Find unescaped ';' separators.
    std::vector<std::size_t> seps;
    // The character after a backslash is skipped, so "0\;0;0" splits only at its last ";" into the
    // body "0\;0" and the section "0".
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (m[i] == U'\\') {
        ++i;
        continue;
      }
      if (m[i] == U';') seps.push_back(i);
    }
    if (!seps.empty()) {
      s2 = seps[0];
      body = m.substr(0, s2);
      std::u32string save = m.substr(s2 + 1, seps.size() > 1 ? seps[1] - s2 - 1 : std::u32string::npos);
      // An empty section keeps the default: "00;;*" sets the blank to "*" and still saves
      // literals.
      if (!save.empty()) FSaveLiterals = save[0] != U'0';
      if (seps.size() > 1) {
        std::u32string blank = m.substr(seps[1] + 1);
        if (!blank.empty()) FBlank = blank[0];
      }
    }
  }
  int caseRule = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char32_t c = body[i];
    TSlot s;
    // A continue bypasses the push below the switch, so "!", ">" and "<" take up no position; an
    // escaped character adds its own slot.
    switch (c) {
      case U'!': FLeading = true; continue;
      case U'>':
        if (i + 1 < body.size() && body[i + 1] == U'<') {
          caseRule = 0;
          ++i;
        } else {
          caseRule = 1;
        }
        continue;
      case U'<': caseRule = -1; continue;
      case U'\\':
        if (i + 1 < body.size()) {
          s.Literal = body[++i];
          FSlots.push_back(s);
        }
        continue;
      case U'0': s.Kind = mkDigit; s.Required = true; break;
      case U'9': s.Kind = mkDigit; break;
      case U'#': s.Kind = mkDigitSign; break;
      case U'L': s.Kind = mkLetter; s.Required = true; break;
      case U'l': s.Kind = mkLetter; break;
      case U'A': s.Kind = mkAlphaNum; s.Required = true; break;
      case U'a': s.Kind = mkAlphaNum; break;
      case U'C': s.Kind = mkAny; s.Required = true; break;
      case U'c': s.Kind = mkAny; break;
      case U'_': s.Literal = U' '; break;
      // The date and time separators of the mask stand for those of the current settings.
      case U'/': s.Literal = char32_t(static_cast<unsigned char>(FormatSettings.DateSeparator)); break;
      // Separators are read while the mask is built, so a later change of FormatSettings does not
      // reach an existing mask. The unsigned cast keeps a byte above 127 from being sign-extended.
      case U':': s.Literal = char32_t(static_cast<unsigned char>(FormatSettings.TimeSeparator)); break;
      default: s.Literal = c; break;
    }
    s.Case = caseRule;
    FSlots.push_back(s);
  }
}

std::string TEditMask::EmptyText() const {
  std::u32string r;
  for (const TSlot& s : FSlots) r.push_back(s.Kind == mkLiteral ? s.Literal : FBlank);
  return Utf32ToUtf8(r);
}

// Outside the mask converted is left untouched; on a rejected character it holds ch unchanged. A
// literal position takes just its own character and ignores the case rule.
bool TEditMask::Accepts(int i, char32_t ch, char32_t& converted) const {
  if (i < 0 || i >= Length()) return false;
  const TSlot& s = FSlots[std::size_t(i)];
  converted = ch;
  switch (s.Kind) {
    case mkLiteral: return ch == s.Literal;
    case mkDigit: if (!IsDigitChar(ch)) return false; break;
    case mkDigitSign: if (!IsDigitChar(ch) && ch != U'+' && ch != U'-') return false; break;
    case mkLetter: if (!IsLetterChar(ch)) return false; break;
    case mkAlphaNum: if (!IsLetterChar(ch) && !IsDigitChar(ch)) return false; break;
    case mkAny: if (ch < 32) return false; break;
  }
  if (s.Case > 0) converted = ToUpperChar(ch);
  else if (s.Case < 0) converted = ToLowerChar(ch);
  return true;
}

int TEditMask::NextInput(int i) const {
  while (i < Length() && FSlots[std::size_t(i)].Kind == mkLiteral) ++i;
  return i;
}

// Gives -1 when no input position lies at or before i; i must be below Length().
int TEditMask::PrevInput(int i) const {
  while (i >= 0 && FSlots[std::size_t(i)].Kind == mkLiteral) --i;
  return i;
}

std::string TEditMask::Format(std::string_view Value) const {
  std::u32string v = Utf8ToUtf32(Value);
  std::u32string r;
  std::size_t k = 0;
  int inputs = 0;
  for (const TSlot& s : FSlots)
    if (s.Kind != mkLiteral) ++inputs;
  // With "!", a short value fills the last input positions.
  std::size_t valueInputs = 0;
  for (char32_t c : v) (void)c, ++valueInputs;
  int skip = 0;
  // With "!999;0" and the value "12" there are 3 inputs and 2 characters, so one position is
  // skipped and the text is "_12".
  if (FLeading && !FSaveLiterals && int(valueInputs) < inputs) skip = inputs - int(valueInputs);
  for (const TSlot& s : FSlots) {
    if (s.Kind == mkLiteral) {
      // With "00/00" and "/" as the date separator, both "12.34" and "1234" give "12/34": the "."
      // is consumed here, while the digit "3" is left for the next input position.
      r.push_back(s.Literal);
      // A saved literal takes its place in the value; so does another separator ("." for "/").
      if (FSaveLiterals && k < v.size() && (v[k] == s.Literal || (!IsDigitChar(v[k]) && !IsLetterChar(v[k]))))
        ++k;
      continue;
    }
    if (skip > 0) {
      --skip;
      r.push_back(FBlank);
      continue;
    }
    if (k < v.size()) {
      char32_t c = v[k++];
      char32_t conv;
      // Each slot appends exactly one character, so r.size() is the index of the current slot. A
      // character the slot rejects is kept as it is, which lets Invalid report it later.
      if (c == U' ') r.push_back(FBlank);
      else r.push_back(Accepts(int(r.size()), c, conv) ? conv : c);
    } else {
      r.push_back(FBlank);
    }
  }
  return Utf32ToUtf8(r);
}

std::string TEditMask::Unformat(std::string_view EditText) const {
  std::u32string t = Utf8ToUtf32(EditText);
  std::u32string r;
  for (int i = 0; i < Length(); ++i) {
    const TSlot& s = FSlots[std::size_t(i)];
    char32_t c = std::size_t(i) < t.size() ? t[std::size_t(i)] : FBlank;
    if (s.Kind == mkLiteral) {
      if (FSaveLiterals) r.push_back(s.Literal);
      continue;
    }
    r.push_back(c == FBlank ? U' ' : c);
  }
  // Saved literals rule out trimming, so the stored text keeps one character per slot. Otherwise
  // "1_-__" under "99-99;0" is stored as "1"; blanks between typed characters stay as spaces.
  if (!FSaveLiterals) {
    // Blanks of optional positions are trimmed: trailing ones, or leading ones with "!".
    if (FLeading) {
      std::size_t a = r.find_first_not_of(U' ');
      r = a == std::u32string::npos ? std::u32string() : r.substr(a);
    } else {
      std::size_t b = r.find_last_not_of(U' ');
      r = b == std::u32string::npos ? std::u32string() : r.substr(0, b + 1);
    }
  }
  return Utf32ToUtf8(r);
}

int TEditMask::Invalid(std::string_view EditText) const {
  std::u32string t = Utf8ToUtf32(EditText);
  for (int i = 0; i < Length(); ++i) {
    const TSlot& s = FSlots[std::size_t(i)];
    if (s.Kind == mkLiteral) continue;
    char32_t c = std::size_t(i) < t.size() ? t[std::size_t(i)] : FBlank;
    // A space counts as missing input even where Accepts would take it, so it fails a required "C"
    // position. Text shorter than the mask is treated as blank at its end.
    bool blank = c == FBlank || c == U' ';
    if (blank) {
      if (s.Required) return i;
      continue;
    }
    char32_t conv;
    if (!Accepts(i, c, conv)) return i;
  }
  return -1;
}

void TEditMask::Validate(std::string_view EditText) const {
  int pos = Invalid(EditText);
  if (pos >= 0)
    throw EDBEditError("Invalid input value at position " + std::to_string(pos + 1) +
                       ". Use escape key to abandon changes");
}

std::string FormatMaskText(std::string_view EditMask, std::string_view Value) {
  TEditMask m(EditMask);
  if (m.Empty()) return std::string(Value);
  // Positions the value leaves empty show as blanks (spaces), not as the edit's blank character.
  std::u32string t = Utf8ToUtf32(m.Format(Value));
  // Only input positions are changed, so a literal equal to the blank character survives.
  for (int i = 0; i < m.Length() && std::size_t(i) < t.size(); ++i)
    if (m.Slot(i).Kind != TEditMask::mkLiteral && t[std::size_t(i)] == m.Blank()) t[std::size_t(i)] = U' ';
  return Utf32ToUtf8(t);
}

}  // namespace qor
