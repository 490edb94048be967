#pragma once
// The lexer of the script language and what it shares with the whole compiler: the token record,
// the keyword codes, the character classes, the message table and the compile error.
//
// The lexer reads bytes of the source text and hands out one token at a time. There are no
// compound tokens (":=" is ":" and "="), two minus signs start a line comment anywhere, and a
// doubled apostrophe ends one string and starts the next: scripts stored over the years rely on
// these rules as they are.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"
#include "script/qorcodeh.h"

namespace qor {

class TStream;

QOR_DECLARE_EXCEPTION(ECompilerError, Exception);

// Token codes besides 1..255 (the byte of a single-character token) and the keywords.
constexpr std::int32_t tkEnd = 0;
constexpr std::int32_t tkIdent = 256;
constexpr std::int32_t tkString = 257;
constexpr std::int32_t tkNumber = 258;
constexpr std::int32_t tkHex = 262;

// Keyword codes.
enum : std::int32_t {
  kwProgram = 1000, kwLabel, kwGoto, kwVar, kwBegin, kwEnd, kwAnd, kwOr, kwXor, kwNot, kwShl, kwShr,
  kwDiv, kwMod, kwTrue, kwFalse, kwIf, kwThen, kwElse, kwWhile, kwRepeat, kwUntil, kwFor, kwTo,
  kwDownTo, kwDo,
  kwNil = 1027,
  kwInitialization = 1031, kwFinalization, kwClass, kwType, kwConstructor, kwDestructor, kwUses, kwUnit,
  kwInterface, kwImplementation, kwProcedure, kwPrivate, kwPublic, kwProtected, kwPublished, kwFunction,
  kwConst, kwProperty, kwVirtual, kwOverride, kwDynamic, kwRecord, kwForward, kwIndex, kwRead, kwWrite,
  kwStored, kwDefault, kwAbstract, kwInherited,
  kwStdcall = 1069,
  kwBreak = 1101, kwContinue, kwExit, kwReturn
};

inline bool IsKeywordCode(std::int32_t Code) noexcept { return Code >= 1000 && Code <= 1999; }

struct TToken {
  std::int32_t Code = tkEnd;
  // The text of words, strings and numbers; the integer 0 for single characters and the end.
  Variant Value = Variant(0);
  // The text of the token as the compiler names it in messages ("0" for a single character).
  std::string Text() const { return Value.AsString(); }
  bool Is(std::int32_t C) const noexcept { return Code == C; }
};

// Sets of byte values.
struct TCharSet {
  bool Bits[256] = {};
  bool Has(unsigned char C) const noexcept { return Bits[C]; }
};
extern const TCharSet BlankChars;
extern const TCharSet SingleChars;
extern const TCharSet WordDelimiters;
extern const TCharSet IdentStartChars;
extern const TCharSet IdentChars;
extern const TCharSet DecimalDigits;
extern const TCharSet HexDigits;

// The message table. The texts are kept exactly as users of stored scripts know them (double
// blanks and spellings included).
namespace qorcodec {
inline constexpr const char* synt_err = "Syntax error in  (%s): %s.";
inline constexpr const char* eofincom_err = "Unexpected EOF in comment block";
inline constexpr const char* eofinstring_err = "Unexpected EOF in string constant declaration";
inline constexpr const char* bad_idname = "Bad identifier name <%s>";
inline constexpr const char* bad_id = "Bad identifier <%s>";
inline constexpr const char* id_expected = "Identifier expected";
inline constexpr const char* p2_exp = "Colon expected";
inline constexpr const char* delimeter_expected = "Operator delimeter expected";
inline constexpr const char* need_clbr = ") expected";
inline constexpr const char* progname_exp = "Program name expected";
inline constexpr const char* err_declpart = "Error in declaration block";
inline constexpr const char* labname_exp = "Label name expected";
inline constexpr const char* label_already = "Label <%s> already defined";
inline constexpr const char* delim_or_coma = "Comma or delimeter expected";
inline constexpr const char* item_already = "Item <%s> already defined";
inline constexpr const char* bad_itemblock = "Error in item declaration block";
inline constexpr const char* bad_methparam = "Method parameters declaration error";
inline constexpr const char* need_par = "Parent name expected";
inline constexpr const char* only_class = "Only class declarations allowed";
inline constexpr const char* err_decl = "%s declaration  error";
inline constexpr const char* linker_error = "Link Error";
inline constexpr const char* need_opbr = "( expected";
inline constexpr const char* need_opsqbr = "[ expected";
inline constexpr const char* need_clsqbr = "] expected";
inline constexpr const char* comma_expected = "Comma expected";
inline constexpr const char* bad_hex = "Hex constant declaration error";
inline constexpr const char* bad_realconst = "Real constant declaration error";
inline constexpr const char* bad_charconst = "String constant declaration error";
inline constexpr const char* var_notdef = "Variable <%s> not defined";
inline constexpr const char* begin_expected = "BEGIN expected";
inline constexpr const char* end_expected = "END expected";
inline constexpr const char* unkn_id = "Unknown identifier: %s";
inline constexpr const char* lab_notdef = "Label <%s> not defined";
inline constexpr const char* then_exp = "THEN expected";
inline constexpr const char* else_exp = "ELSE expected";
inline constexpr const char* do_exp = "DO expected";
inline constexpr const char* until_exp = "UNTIL Expected";
inline constexpr const char* varname_exp = "Variable name expected";
inline constexpr const char* var_notsimple = "For loop control variable <%s> must be simple local variable";
inline constexpr const char* eq_exp = "= expected";
inline constexpr const char* down_to_exp = "TO or DOWNTO expected";
}  // namespace qorcodec

// True with the code when Word is a keyword (letter case ignored); else false and 0.
bool KeywordCode(std::string_view Word, std::int32_t& Code);
// Hexadecimal text (upper- or lower-case digits, an optional leading "$") as a 32-bit signed
// integer; text that does not convert gives 0.
std::int32_t HexToInt(std::string_view Text);

class TCodeReader : public TClsCompiler {
  QOR_CLASS(TCodeReader, TClsCompiler)
  // Reading starts at the stream's current position; the stream is not owned. The text is taken
  // in at once (a compiler reads the whole text anyway), and the stream is left where the reader
  // stopped when the reader goes.
  explicit TCodeReader(TStream* AStream);
  ~TCodeReader() override;

  // The next byte; 0 when none is left (the position then stays).
  char ReadChar() noexcept {
    return FPos < FBuf.size() ? FBuf[FPos++] : '\0';
  }
  char PeekChar() const noexcept { return FPos < FBuf.size() ? FBuf[FPos] : '\0'; }
  void UnreadChar() noexcept {
    if (FPos > 0) --FPos;
  }
  void ReadToken(TToken& T);
  void PeekToken(TToken& T);
  // The code of the next token without consuming it (the compiler's most common question).
  std::int32_t PeekCode();
  void NextToken() { ReadToken(Token); }
  // The 1-based line of the current position (line feeds counted).
  int LineNumber() const noexcept;
  // Raises ECompilerError "Syntax error in  (<line>): CR LF <Msg>."
  [[noreturn]] void Error(const std::string& Msg) const;

  bool AfterDollar = false;
  TToken Token;

 private:
  std::string FBuf;
  std::size_t FPos = 0;
  // The last token peeked: its position and the position after it.
  struct {
    std::size_t From = SIZE_MAX, To = 0;
    TToken Token;
  } FPeek;
};

void InitQorCoderUnit();

}  // namespace qor
