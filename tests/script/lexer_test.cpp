/*
 * Checks the script lexer by turning short texts into a printable token list and comparing that
 * with an expected string. A table feeds one parameterized test, whose helper drives a compiler
 * object over an in-memory stream up to the end token. A lexer error replaces the list by its
 * message, so good and failing inputs share the table. A separate test covers keyword lookup, hex
 * conversion, peeking and line counting directly.
 */
#include <gtest/gtest.h>

#include "platform/classes/streams.h"
#include "script/qorcode2.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// The tokens of a text as "code:value" separated by blanks (the end token included), or the
// message of the error the lexer raises.
std::string Tokens(const std::string& Text) {
  TStringStream s(Text);
  TCodeCompiler r(&s);
  std::string out;
  try {
    for (;;) {
      r.NextToken();
      if (!out.empty()) out += ' ';
      // A one-character token has its character code as code, so a colon prints as "58:0".
      out += std::to_string(r.Token.Code) + ":" + r.Token.Text();
      if (r.Token.Code == tkEnd) break;
    }
  } catch (const ECompilerError& e) {
    // Tokens gathered before the error are dropped: "a (* b *" gives the message alone, without
    // "256:a".
    return e.Message();
  }
  return out;
}

// Compared to the character, so the double blank before the parenthesis and the CR LF before the
// message matter.
std::string Err(int Line, const std::string& Msg) { return "Syntax error in  (" + std::to_string(Line) + "): \r\n" + Msg + "."; }

struct TLexCase {
  const char* Name;
  std::string Text;
  std::string Expect;
};

class Lexer : public ::testing::TestWithParam<TLexCase> {};

TEST_P(Lexer, Tokens) { EXPECT_EQ(Tokens(GetParam().Text), GetParam().Expect) << GetParam().Name; }

// In the first row ":=" comes out as 58 and 61, so joining compound operators is left to the
// reader of the tokens. The row with the zero byte passes its length of 3, because a string built
// from the bare literal would already end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Table, Lexer,
    ::testing::Values(
        TLexCase{"no compound tokens", "a:=b <= c<>d", "256:a 58:0 61:0 256:b 60:0 61:0 256:c 60:0 62:0 256:d 0:0"},
        TLexCase{"two minus signs start a comment after a name", "a--b\nc", "256:a 256:c 0:0"},
        TLexCase{"slash comment", "x // y z\r\nw", "256:x 256:w 0:0"},
        TLexCase{"a tab ends a line comment", "x // y\tz", "256:x 256:z 0:0"},
        TLexCase{"brace comment between keywords", "begin{x}end", "1004:begin 1005:end 0:0"},
        TLexCase{"paren-star and slash-star comments", "a (* b *) c /* d ** */ e", "256:a 256:c 256:e 0:0"},
        TLexCase{"unclosed brace", "a { b", Err(1, "Unexpected EOF in comment block")},
        TLexCase{"unclosed paren-star", "a (* b *", Err(1, "Unexpected EOF in comment block")},
        TLexCase{"doubled apostrophe gives two strings", "'it''s'", "257:it 257:s 0:0"},
        TLexCase{"double quotes keep the apostrophe", "\"it's\"", "257:it's 0:0"},
        TLexCase{"line breaks stay in strings", "'a\nb'", "257:a\nb 0:0"},
        TLexCase{"unclosed string", "x := 'abc", Err(1, "Unexpected EOF in string constant declaration")},
        TLexCase{"back-quoted name with blanks and keywords", "`begin end x`", "256:begin end x 0:0"},
        TLexCase{"keywords ignore letter case", "BEGIN Begin begin Break", "1004:BEGIN 1004:Begin 1004:begin 1101:Break 0:0"},
        TLexCase{"A..O words are checked", "Abc\xD0\x96", Err(1, "Bad identifier name <Abc\xD0\x96>")},
        TLexCase{"lower-case and Cyrillic words are not", "abc\xD0\x96 \xD0\x96x!", "256:abc\xD0\x96 256:\xD0\x96x! 0:0"},
        TLexCase{"P and above are not checked", "Px!y _a!", "256:Px!y 256:_a! 0:0"},
        TLexCase{"digits followed by letters", "12ab", Err(1, "Bad identifier <12ab>")},
        TLexCase{"after a dollar: capital hex digits", "$1F", "36:0 258:1F 0:0"},
        TLexCase{"after a dollar: a letter starts a name", "$FF", "36:0 256:FF 0:0"},
        TLexCase{"after a dollar: lower-case digits fail", "$0ff", Err(1, "Bad identifier <0ff>")},
        TLexCase{"hex words", "0xff 1x7 0x", "262:ff 262:7 262: 0:0"},
        TLexCase{"a real is three tokens", "3.14", "258:3 46:0 258:14 0:0"},
        TLexCase{"a word at the very end", "abc", "256:abc 0:0"},
        TLexCase{"a zero byte ends the text", std::string("a\0b", 3), "256:a 0:0"},
        TLexCase{"the line of an error counts line feeds", "a\r\nb\nc 12z", Err(3, "Bad identifier <12z>")}));

TEST(LexerParts, KeywordsHexAndPeek) {
  std::int32_t code = 0;
  EXPECT_TRUE(KeywordCode("downto", code));
  EXPECT_EQ(code, kwDownTo);
  // A failed lookup also resets the code: it held kwDownTo from the call before and must now be 0.
  EXPECT_FALSE(KeywordCode("Downtown", code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(HexToInt("1F"), 31);
  EXPECT_EQ(HexToInt("$ff"), 255);
  // Eight hex digits fill all 32 bits, so the result is read as signed. Text that is not hex gives
  // 0 below, which a caller cannot tell from a real zero.
  EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexToInt("xyz"), 0);
  EXPECT_EQ(HexToInt(""), 0);

  TStringStream s("a\nb");
  TCodeCompiler r(&s);
  TToken t;
  r.PeekToken(t);
  EXPECT_EQ(t.Text(), "a");
  // Peeking consumed nothing, so the first token read is again "a".
  r.NextToken();
  EXPECT_EQ(r.Token.Text(), "a");
  EXPECT_EQ(r.LineNumber(), 1);
  r.NextToken();
  // The line feed is counted only once the token behind it has been read.
  EXPECT_EQ(r.LineNumber(), 2);
}

}  // namespace
}  // namespace qor::test
