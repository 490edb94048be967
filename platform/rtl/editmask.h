#pragma once
// The classic input-mask language of edits and fields: "mask;save literals;blank".
//   0 digit (required)   9 digit or blank   # digit, sign or blank
//   L letter             l letter or blank
//   A letter or digit    a letter, digit or blank
//   C any character      c any character or blank
//   > upper case after it, < lower case after it, <> no conversion
//   \ the next character is a literal     ! optional blanks lead rather than trail
//   any other character is a literal.
// The second section "0" keeps literals out of the stored text; the third is the blank character
// ("_" by default). Positions count characters (UTF-8 text).

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace qor {

QOR_DECLARE_EXCEPTION(EDBEditError, Exception);

class TEditMask {
 public:
  enum TKind : std::uint8_t { mkLiteral, mkDigit, mkDigitSign, mkLetter, mkAlphaNum, mkAny };
  struct TSlot {
    TKind Kind = mkLiteral;
    bool Required = false;
    int Case = 0;  // 1 upper, -1 lower
    char32_t Literal = 0;
  };

  TEditMask() = default;
  explicit TEditMask(std::string_view Mask);
  bool Empty() const noexcept { return FSlots.empty(); }
  int Length() const noexcept { return int(FSlots.size()); }
  const TSlot& Slot(int i) const { return FSlots[std::size_t(i)]; }
  bool SaveLiterals() const noexcept { return FSaveLiterals; }
  char32_t Blank() const noexcept { return FBlank; }
  bool LeadingBlanks() const noexcept { return FLeading; }

  // The text shown while nothing is typed: literals and blanks.
  std::string EmptyText() const;
  // Whether ch may stand at position i; converted is ch after the case rule.
  bool Accepts(int i, char32_t ch, char32_t& converted) const;
  // Position i or the next one that takes input (Length() when none).
  int NextInput(int i) const;
  int PrevInput(int i) const;
  // The edit text a stored value shows (the classic FormatMaskText): value characters fill the
  // input positions in order (its literals, when saved, match the mask's literals).
  std::string Format(std::string_view Value) const;
  // The stored text of an edit text: without literals unless saved, blanks as spaces (trailing
  // ones trimmed, or leading ones with "!").
  std::string Unformat(std::string_view EditText) const;
  // The first position whose required input is missing or invalid; -1 when the text is complete.
  int Invalid(std::string_view EditText) const;
  // Raises EDBEditError when Invalid finds a position.
  void Validate(std::string_view EditText) const;

 private:
  std::vector<TSlot> FSlots;
  bool FSaveLiterals = true;
  char32_t FBlank = U'_';
  bool FLeading = false;
};

// The value formatted with the mask: the mask's literals, spaces where the value has no input.
std::string FormatMaskText(std::string_view EditMask, std::string_view Value);

}  // namespace qor
