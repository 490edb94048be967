#pragma once
// TParser: the tokenizer of form texts. Line breaks are only blanks; errors raise EParserError
// whose message names the line ("Syntax error on line 3: ...").

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

class TStream;

// Token kinds; any other token is the punctuation character itself ('=', ':', '[', '(' ...).
constexpr char toEOF = 0;
constexpr char toSymbol = 1;   // an identifier, dotted parts included ("Font.Name", "DM.Table1")
constexpr char toString = 2;   // quoted and #nnn parts joined without blanks between them
constexpr char toInteger = 3;  // decimal (with a leading "-") or $hex
constexpr char toFloat = 4;    // with a point, an exponent or a type suffix (s, c, d)
constexpr char toWString = 5;  // a string with a #nnn code above 127

class TParser {
 public:
  explicit TParser(std::string_view Text);
  explicit TParser(TStream* Stream);  // the rest of the stream

  char Token() const noexcept { return FToken; }
  char NextToken();
  // Symbols and numbers as written; strings as their UTF-8 value.
  std::string TokenString() const;
  std::string_view TokenText() const noexcept { return FText.substr(FTokenStart, FTokenEnd - FTokenStart); }
  const std::string& TokenStringValue() const noexcept { return FStr; }
  // A string token that had a literal non-ASCII character (UTF-8 in the text).
  bool TokenHasUtf8() const noexcept { return FStrUtf8; }
  std::int64_t TokenInt() const;           // EParserError when the number is past Int64
  std::uint64_t TokenUInt() const noexcept { return FUInt; }
  bool TokenNegative() const noexcept { return FNegative; }
  bool TokenIsQWord() const noexcept { return !FNegative && FUInt > std::uint64_t(INT64_MAX); }
  long double TokenFloat() const noexcept { return FFloat; }
  char FloatType() const noexcept { return FFloatType; }  // 0, 's', 'c' or 'd'
  bool TokenSymbolIs(std::string_view S) const;
  void CheckToken(char T) const;
  void CheckTokenSymbol(std::string_view S) const;
  // The line of the current token, from 1.
  int SourceLine() const noexcept { return FTokenLine; }
  // Hex digits up to "}" (blanks and line breaks allowed between pairs), after a "{" token. The
  // parser then stands on the "}".
  void HexToBinary(std::string& Out);
  [[noreturn]] void Error(const std::string& Msg) const;

 private:
  void SkipBlanks();
  void ScanString();
  void ScanNumber();
  std::string FOwned;
  std::string_view FText;
  std::size_t FPos = 0;
  std::size_t FTokenStart = 0;
  std::size_t FTokenEnd = 0;
  int FLine = 1;
  int FTokenLine = 1;
  char FToken = toEOF;
  std::string FStr;
  bool FStrUtf8 = false;
  std::uint64_t FUInt = 0;
  bool FNegative = false;
  long double FFloat = 0;
  char FFloatType = 0;
};

}  // namespace qor
