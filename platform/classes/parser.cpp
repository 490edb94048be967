/*
 * Splits a text, held whole in memory, into tokens one at a time for a caller that reads a textual
 * object description. Construction already reads the first token, so callers look at the current
 * token, check it and then call NextToken to move on. NextToken skips blanks, then picks a scanner
 * by the first character; strings and numbers leave their decoded value in fields that stay until
 * the next token of that kind overwrites them. HexToBinary bypasses tokens and reads raw hex from
 * the same position. Errors are thrown with the line kept in FTokenLine.
 */
#include "platform/classes/parser.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

inline bool IsIdentStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Returns -1 for anything that is not a hex digit; the scanning loops use that as their stop.
inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Quoted(std::string_view text) {
  std::string s(1, '\'');
  s.append(text);
  s.push_back('\'');
  return s;
}

// Says what was found, for the second half of an "expected but found" message. Long text is cut so
// that a message stays short, and a byte outside printable ASCII is given by its number: a stray
// byte 7 reads "character #7".
std::string Describe(char token, std::string_view text) {
  switch (token) {
    case toEOF: return "end of text";
    case toSymbol: return Quoted(text.substr(0, 64));
    case toString:
    case toWString: return "a string";
    case toInteger:
    case toFloat: {
      std::string s = "the number ";
      s.append(text.substr(0, 32));
      return s;
    }
    default: {
      auto c = static_cast<unsigned char>(token);
      if (c < ' ' || c >= 0x7F) return "character #" + std::to_string(c);
      return Quoted(std::string_view(&token, 1));
    }
  }
}

std::string TokenName(char t) {
  switch (t) {
    case toSymbol: return "Identifier";
    case toString:
    case toWString: return "String";
    case toInteger: return "Integer";
    case toFloat: return "Number";
    case toEOF: return "End of text";
    default: return Quoted(std::string_view(&t, 1));
  }
}

}  // namespace

TParser::TParser(std::string_view Text) : FText(Text) {
  if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
  NextToken();
}

// Takes the stream from its current position to its end. With nothing left there, the first token
// is toEOF.
TParser::TParser(TStream* Stream) {
  if (!Stream) throw EInvalidArgument("TParser: no stream");
  std::int64_t n = Stream->Size() - Stream->Position();
  if (n > 0) {
    FOwned.resize(std::size_t(n));
    // Read may deliver fewer bytes than asked for; the second resize drops the unfilled tail,
    // which would otherwise be scanned as text.
    FOwned.resize(std::size_t(Stream->Read(FOwned.data(), n)));
  }
  FText = FOwned;
  if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
  NextToken();
}

void TParser::Error(const std::string& Msg) const {
  throw EParserError("Syntax error on line " + std::to_string(FTokenLine) + ": " + Msg);
}

// Every byte up to and including the space is a blank. A CR counts as a line only when no LF
// follows, so CR LF adds one line, at its LF.
void TParser::SkipBlanks() {
  const char* p = FText.data();
  std::size_t n = FText.size();
  while (FPos < n) {
    auto c = static_cast<unsigned char>(p[FPos]);
    if (c > ' ') return;
    if (c == '\n') ++FLine;
    else if (c == '\r' && (FPos + 1 >= n || p[FPos + 1] != '\n')) ++FLine;
    ++FPos;
  }
}

// At the end of the text this can be called again and keeps giving toEOF.
char TParser::NextToken() {
  SkipBlanks();
  FTokenStart = FPos;
  // Taken after the blanks, so an error names the line the token is on, not the one where the
  // previous token ended.
  FTokenLine = FLine;
  const char* p = FText.data();
  std::size_t n = FText.size();
  if (FPos >= n) {
    FTokenEnd = FPos;
    return FToken = toEOF;
  }
  auto c = static_cast<unsigned char>(p[FPos]);
  if (IsIdentStart(c)) {
    ++FPos;
    for (;;) {
      while (FPos < n && IsIdentChar(static_cast<unsigned char>(p[FPos]))) ++FPos;
      // Dotted names: "Font.Name", "DataModule1.Table1".
      if (FPos + 1 < n && p[FPos] == '.' && IsIdentStart(static_cast<unsigned char>(p[FPos + 1]))) {
        FPos += 2;
        continue;
      }
      break;
    }
    FTokenEnd = FPos;
    return FToken = toSymbol;
  }
  if (c == '\'' || c == '#') {
    ScanString();
    FTokenEnd = FPos;
    return FToken;
  }
  // A minus belongs to the number only when a digit or $ follows directly; otherwise it comes back
  // as a token of its own.
  if (IsDigit(c) || c == '$' || (c == '-' && FPos + 1 < n && (IsDigit(static_cast<unsigned char>(p[FPos + 1])) ||
                                                              p[FPos + 1] == '$'))) {
    ScanNumber();
    FTokenEnd = FPos;
    return FToken;
  }
  ++FPos;
  FTokenEnd = FPos;
  return FToken = char(c);
}

// Joins quoted runs and # codes that touch into one UTF-8 string: 'a'#13'b' is a single token of
// three characters. A blank ends the token.
void TParser::ScanString() {
  const char* p = FText.data();
  std::size_t n = FText.size();
  FStr.clear();
  FStrUtf8 = false;
  bool wide = false;
  // A high surrogate waiting for its low half. Whatever comes next that is not a low half, even an
  // opening quote, first turns it into U+FFFD.
  char16_t pendingHigh = 0;
  auto flushHigh = [&] {
    if (pendingHigh) {
      AppendUtf8(FStr, 0xFFFD);
      pendingHigh = 0;
    }
  };
  for (;;) {
    if (FPos >= n) break;
    char c = p[FPos];
    if (c == '\'') {
      flushHigh();
      ++FPos;
      for (;;) {
        const void* q = std::memchr(p + FPos, '\'', n - FPos);
        std::size_t end = q ? std::size_t(static_cast<const char*>(q) - p) : n;
        // A line break inside quotes means the closing quote is missing.
        for (std::size_t i = FPos; i < end; ++i) {
          auto b = static_cast<unsigned char>(p[i]);
          if (b == '\n' || b == '\r') {
            FTokenLine = FLine;
            Error("Unterminated string");
          }
          if (b >= 0x80) FStrUtf8 = true;
        }
        if (!q) {
          FTokenLine = FLine;
          Error("Unterminated string");
        }
        FStr.append(p + FPos, end - FPos);
        FPos = end + 1;
        if (FPos < n && p[FPos] == '\'') {  // '' is one quote
          FStr.push_back('\'');
          ++FPos;
          continue;
        }
        break;
      }
    } else if (c == '#') {
      ++FPos;
      std::uint32_t v = 0;
      std::size_t start = FPos;
      if (FPos < n && p[FPos] == '$') {
        ++FPos;
        start = FPos;
        int h;
        while (FPos < n && (h = HexValue(static_cast<unsigned char>(p[FPos]))) >= 0) {
          v = v * 16 + std::uint32_t(h);
          // Checked at each digit, so v cannot wrap round however many digits follow.
          if (v > 0xFFFF) Error("Invalid character code");
          ++FPos;
        }
      } else {
        while (FPos < n && IsDigit(static_cast<unsigned char>(p[FPos]))) {
          v = v * 10 + std::uint32_t(p[FPos] - '0');
          if (v > 0xFFFF) Error("Invalid character code");
          ++FPos;
        }
      }
      if (FPos == start) Error("Invalid character code");
      if (v >= 0x80) wide = true;
      // Codes are UTF-16 units: a surrogate pair makes one character.
      if (v >= 0xD800 && v <= 0xDBFF) {
        flushHigh();
        pendingHigh = char16_t(v);
      } else if (v >= 0xDC00 && v <= 0xDFFF) {
        if (pendingHigh) {
          // #$D83D#$DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character.
          AppendUtf8(FStr, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (v - 0xDC00));
          pendingHigh = 0;
        } else {
          AppendUtf8(FStr, 0xFFFD);
        }
      } else {
        flushHigh();
        AppendUtf8(FStr, char32_t(v));
      }
    } else {
      break;
    }
  }
  flushHigh();
  // Only a # code of 0x80 or more makes the token wide; such bytes inside quotes set FStrUtf8
  // instead.
  FToken = wide ? toWString : toString;
}

// Relies on NextToken having seen a digit or $ first, after the minus if there is one. The sign is
// kept apart in FNegative, and FUInt holds the magnitude alone.
void TParser::ScanNumber() {
  const char* p = FText.data();
  std::size_t n = FText.size();
  FNegative = false;
  FFloatType = 0;
  std::size_t start = FPos;
  if (p[FPos] == '-') {
    FNegative = true;
    ++FPos;
  }
  if (p[FPos] == '$') {
    ++FPos;
    std::size_t ds = FPos;
    std::uint64_t v = 0;
    int h;
    while (FPos < n && (h = HexValue(static_cast<unsigned char>(p[FPos]))) >= 0) {
      // With any of the top four bits in use, one more digit would shift them out. Sixteen
      // significant digits fit; leading zeros don't count.
      if (v >> 60) Error("Integer constant too large");
      v = v * 16 + std::uint64_t(h);
      ++FPos;
    }
    if (FPos == ds) Error("Invalid hexadecimal number");
    FUInt = v;
    FToken = toInteger;
    return;
  }
  std::size_t ds = FPos;
  while (FPos < n && IsDigit(static_cast<unsigned char>(p[FPos]))) ++FPos;
  bool isFloat = false;
  // The point needs a digit after it: "1." is the integer 1, and the point becomes the next token.
  if (FPos + 1 < n && p[FPos] == '.' && IsDigit(static_cast<unsigned char>(p[FPos + 1]))) {
    isFloat = true;
    ++FPos;
    while (FPos < n && IsDigit(static_cast<unsigned char>(p[FPos]))) ++FPos;
  }
  if (FPos < n && (p[FPos] == 'e' || p[FPos] == 'E')) {
    std::size_t e = FPos + 1;
    if (e < n && (p[e] == '+' || p[e] == '-')) ++e;
    // Without a digit the e is left unread, and the check for trailing letters below then rejects
    // "1e".
    if (e < n && IsDigit(static_cast<unsigned char>(p[e]))) {
      isFloat = true;
      FPos = e;
      while (FPos < n && IsDigit(static_cast<unsigned char>(p[FPos]))) ++FPos;
    }
  }
  std::size_t numEnd = FPos;
  if (FPos < n) {
    char s = p[FPos];
    char l = char(s | 0x20);
    // A suffix letter counts only when no identifier character follows: "12d" is a float of type
    // d, "12day" an error. The suffix lies past numEnd, so the conversion never sees it.
    if ((l == 's' || l == 'c' || l == 'd') && !(FPos + 1 < n && IsIdentChar(static_cast<unsigned char>(p[FPos + 1])))) {
      isFloat = true;
      FFloatType = l;
      ++FPos;
    }
  }
  if (FPos < n && IsIdentChar(static_cast<unsigned char>(p[FPos]))) Error("Invalid number");
  if (!isFloat) {
    std::uint64_t v = 0;
    auto r = std::from_chars(p + ds, p + numEnd, v);
    if (r.ec != std::errc()) Error("Integer constant too large");
    FUInt = v;
    // The magnitude of a negative may be one more than INT64_MAX, which is exactly INT64_MIN.
    if (FNegative && v > std::uint64_t(INT64_MAX) + 1) Error("Integer constant too large");
    FToken = toInteger;
    return;
  }
  long double f = 0;
  auto r = std::from_chars(p + start + (FNegative ? 1 : 0), p + numEnd, f);
  if (r.ec == std::errc::result_out_of_range) Error("Number out of range");
  if (r.ec != std::errc()) Error("Invalid number");
  FFloat = FNegative ? -f : f;
  FToken = toFloat;
}

std::string TParser::TokenString() const {
  if (FToken == toString || FToken == toWString) return FStr;
  return std::string(TokenText());
}

// Meaningful only while the token is toInteger. Unsigned values above INT64_MAX pass the scanner,
// so $FFFFFFFFFFFFFFFF is refused here, not there.
std::int64_t TParser::TokenInt() const {
  if (FNegative) {
    if (FUInt > std::uint64_t(INT64_MAX) + 1) Error("Integer constant too large");
    // 2^63 has no positive int64 counterpart to negate, so it is mapped to INT64_MIN directly.
    return FUInt == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(FUInt);
  }
  if (FUInt > std::uint64_t(INT64_MAX)) Error("Integer constant too large");
  return std::int64_t(FUInt);
}

// Compares without regard to ASCII case by setting bit 0x20 on both sides. A dotted name is one
// symbol and must match whole.
bool TParser::TokenSymbolIs(std::string_view S) const {
  if (FToken != toSymbol) return false;
  std::string_view t = TokenText();
  if (t.size() != S.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if ((t[i] | 0x20) != (S[i] | 0x20)) return false;
  return true;
}

void TParser::CheckToken(char T) const {
  if (FToken == T) return;
  // A wide string will do where a string is expected, but not the other way round.
  if (T == toString && FToken == toWString) return;
  Error(TokenName(T) + " expected but " + Describe(FToken, TokenText()) + " found");
}

void TParser::CheckTokenSymbol(std::string_view S) const {
  if (!TokenSymbolIs(S)) Error(Quoted(S) + " expected but " + Describe(FToken, TokenText()) + " found");
}

// Starts right after the current token, so call it while that token is the opening brace: one more
// NextToken would swallow the first digits. It stops with '}' as the current token. Out is cleared
// first and holds the bytes read so far if an error is thrown.
void TParser::HexToBinary(std::string& Out) {
  const char* p = FText.data();
  std::size_t n = FText.size();
  Out.clear();
  for (;;) {
    SkipBlanks();
    // Moves the error line along with the data, which may run over many lines.
    FTokenLine = FLine;
    if (FPos >= n) Error("'}' expected but end of text found");
    if (p[FPos] == '}') break;
    int hi = HexValue(static_cast<unsigned char>(p[FPos]));
    int lo = FPos + 1 < n ? HexValue(static_cast<unsigned char>(p[FPos + 1])) : -1;
    // Blanks may stand between pairs but not inside one: "4A 0D" gives bytes 74 and 13, while "4
    // A" or an odd digit before the brace is an error.
    if (hi < 0 || lo < 0) Error("Invalid binary value");
    Out.push_back(char(hi * 16 + lo));
    FPos += 2;
  }
  FTokenStart = FPos;
  ++FPos;
  FTokenEnd = FPos;
  FToken = '}';
}

}  // namespace qor
