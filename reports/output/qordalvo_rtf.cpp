/*
 * Runs a state table over RTF bytes to find listed control words and the numbers behind them.
 * FindRTFControlWord maps each byte to a character type, takes the next state from RTFTransitions,
 * and has FindWordIndex compare a word once its number begins. The caller keeps pos and state
 * between calls and goes on from pos + 1.
 */
#include "reports/output/qordalvo_rtf.h"

namespace qor {

namespace {

constexpr std::array<TRTFCharType, 256> MakeCharTypes() {
  std::array<TRTFCharType, 256> t{};
  for (auto& c : t) c = rtfctText;
  for (int c = 'g'; c <= 'z'; ++c) t[c] = rtfctKey;
  for (int c = 'G'; c <= 'Z'; ++c) t[c] = rtfctBig;
  for (int c = 'a'; c <= 'f'; ++c) t[c] = rtfctSmallHex;
  for (int c = 'A'; c <= 'F'; ++c) t[c] = rtfctBigHex;
  for (int c = '0'; c <= '9'; ++c) t[c] = rtfctDigit;
  // A minus opens a number as a digit does, so \li-5 carries the number -5.
  t['-'] = rtfctDigit;
  t[' '] = rtfctSpace;
  t['\n'] = rtfctBreakLine;
  t['\r'] = rtfctBreakLine;
  t['{'] = rtfctBracketOpen;
  t['}'] = rtfctBracketClose;
  t['\\'] = rtfctSlash;
  t['\''] = rtfctApostrophe;
  return t;
}

}  // namespace

const std::array<TRTFCharType, 256> RTFCharTypes = MakeCharTypes();

// In \cf12; the states run Slash, Key, Key, Val, Val, Text. An escaped brace or backslash goes to
// SpecSymb and so opens no group or word. After \' the next two bytes are taken whatever they are,
// so hex digits are not read as text or a word. A capital letter sends a word to SkipKey, where
// its number is ignored.
#define T_ rtfsText
#define S_ rtfsSep
#define BO rtfsBracketOpen
#define BC rtfsBracketClose
#define SL rtfsSlash
#define K_ rtfsKey
#define SK rtfsSkipKey
#define V_ rtfsVal
#define SS rtfsSpecSymb
#define HS rtfsHexStart
#define H1 rtfsHexChar1
#define H2 rtfsHexChar2
#define TE rtfsTerminator
// Columns: Key Big Text Space BreakLine BracketOpen BracketClose Slash Digit BigHex SmallHex
// Apostrophe Terminator.
const TRTFState RTFTransitions[RTFStateCount][RTFCharTypeCount] = {
    /* Text */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
    /* Sep */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
    /* BracketOpen */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
    /* BracketClose */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
    /* Slash */ {K_, SK, S_, S_, S_, SS, SS, SS, S_, SK, K_, HS, TE},
    /* Key */ {K_, SK, SK, S_, S_, BO, BC, SL, V_, SK, K_, T_, TE},
    /* SkipKey */ {SK, SK, T_, S_, S_, BO, BC, SL, SK, SK, SK, T_, TE},
    /* Val */ {T_, T_, T_, S_, S_, BO, BC, SL, V_, T_, T_, T_, TE},
    /* SpecSymb */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
    /* HexStart */ {H1, H1, H1, H1, H1, H1, H1, H1, H1, H1, H1, H1, TE},
    /* HexChar1 */ {H2, H2, H2, H2, H2, H2, H2, H2, H2, H2, H2, H2, TE},
    /* HexChar2 */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
    /* Terminator */ {T_, T_, T_, T_, S_, BO, BC, SL, T_, T_, T_, T_, TE},
};
#undef T_
#undef S_
#undef BO
#undef BC
#undef SL
#undef K_
#undef SK
#undef V_
#undef SS
#undef HS
#undef H1
#undef H2
#undef TE

// FindWordIndex relies on the order by length: an eight-letter word would have to go between
// chcbpat and highlight.
const std::array<DView, 14> RTFColorWords = {
    "cb",      "cf",      "acf",     "pncf",      "cfpat",      "cbpat",     "brdrcf",
    "clcbpat", "clcfpat", "chcfpat", "chcbpat",   "highlight",  "clcbpatraw", "clcfpatraw",
};

int FindWordIndex(DView text, int from, int to, std::span<const DView> words) {
  const int len = to - from + 1;
  if (words.empty() || len < 1 || from < 1 || to > static_cast<int>(text.size())) return -1;
  // The first word is the shortest and the last the longest, so a piece outside these lengths
  // needs no comparing.
  if (static_cast<int>(words.front().size()) > len || static_cast<int>(words.back().size()) < len)
    return -1;
  const DView piece = text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(len));
  for (std::size_t k = 0; k < words.size(); ++k) {
    const int wl = static_cast<int>(words[k].size());
    if (wl > len) return -1;
    if (wl == len && words[k] == piece) return static_cast<int>(k);
  }
  return -1;
}

int FindRTFControlWord(DStr& number, DView text, int& pos, std::span<const DView> words,
                       TRTFState& state) {
  int index = -1;
  const int n = static_cast<int>(text.size());
  for (int i = pos < 1 ? 1 : pos; i <= n; ++i) {
    // The cast keeps bytes above 127 from becoming a negative index.
    const TRTFState next =
        RTFTransitions[state][RTFCharTypes[static_cast<unsigned char>(text[i - 1])]];
    if (next == state) continue;
    const TRTFState old = state;
    state = next;
    if (old == rtfsVal) {
      // For \cf12; scanned from 1, pos is 2 at the word and 4 at the number. The semicolon at 6
      // ends it: number is 12, pos 5 and the result 1, the place of cf in RTFColorWords.
      if (index != -1) {
        number = DStr(text.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(i - pos)));
        pos = i - 1;
        state = old;  // the state at pos, so a caller scanning on from pos + 1 sees the number end
        return index;
      }
    }
    // pos holds the word's start until its number begins, then the number's start if the word is
    // listed. An unlisted word leaves index at -1 and the scan goes on.
    if (next == rtfsKey) {
      pos = i;
    } else if (next == rtfsVal) {
      index = FindWordIndex(text, pos, i - 1, words);
      if (index != -1) pos = i;
    }
  }
  return -1;
}

}  // namespace qor
