#pragma once
// A table-driven RTF lexer just deep enough to find control words that carry a number, so that
// the colour and font numbers inside an imported frame can be renumbered to the report's tables.

#include <array>
#include <cstdint>
#include <span>

#include "reports/language/dalvostr.h"

namespace qor {

enum TRTFState : std::uint8_t {
  rtfsText, rtfsSep, rtfsBracketOpen, rtfsBracketClose, rtfsSlash, rtfsKey, rtfsSkipKey, rtfsVal,
  rtfsSpecSymb, rtfsHexStart, rtfsHexChar1, rtfsHexChar2, rtfsTerminator,
};
constexpr int RTFStateCount = 13;

enum TRTFCharType : std::uint8_t {
  rtfctKey, rtfctBig, rtfctText, rtfctSpace, rtfctBreakLine, rtfctBracketOpen, rtfctBracketClose,
  rtfctSlash, rtfctDigit, rtfctBigHex, rtfctSmallHex, rtfctApostrophe, rtfctTerminator,
};
constexpr int RTFCharTypeCount = 13;

extern const std::array<TRTFCharType, 256> RTFCharTypes;
extern const TRTFState RTFTransitions[RTFStateCount][RTFCharTypeCount];

// The control words that take a colour number, ordered by length.
extern const std::array<DView, 14> RTFColorWords;

// The index in words (ordered by length) of the next listed control word that is followed by a
// number, or -1. On success number is the number's text and pos (1-based) the position of its
// last byte; state is the lexer state at pos.
int FindRTFControlWord(DStr& number, DView text, int& pos, std::span<const DView> words,
                       TRTFState& state);
// The index of the word of words (ordered by length) equal to the bytes from..to (1-based) of
// text, with regard to case; -1 when none.
int FindWordIndex(DView text, int from, int to, std::span<const DView> words);

}  // namespace qor
