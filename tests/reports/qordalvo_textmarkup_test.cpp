/*
 * Pins down the string routines behind report markup: escaping, styling and counting table rows,
 * reading tag attributes, cutting text to a width, and taking RTF words and call texts apart.
 * Results come back through reference arguments reused from call to call, so old content must be
 * replaced. Text positions count from 1, and a read that takes its position by reference moves it
 * on for the next call.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/classes/strings.h"
#include "reports/language/qordalvo_textmarkup.h"

namespace qor {
namespace {

TEST(ScriptText, EscapesForScriptsFormatsAndCss) {
  DStr r;
  EscapeScriptText("say \"hi\" /* #1 [x] \\ // */", r);
  EXPECT_EQ(r, "say #034hi#034 #047* ##1 \\[x\\] \\\\ #047#047 *#047");
  EscapeScriptText("", r);
  EXPECT_EQ(r, "");

  struct Case {
    const char* text;
    bool keep;
    const char* want;
  };
  // A backslash is doubled before a bracket, before another backslash or at the end, but not
  // before a letter. With keep, a pair already in the text stays two; without it, the pair becomes
  // four.
  const Case cases[] = {
      {"[", false, "\\["},
      {"a]b", false, "a\\]b"},
      {"end\\", false, "end\\\\"},
      {"\\[", false, "\\\\\\["},
      {"\\\\", true, "\\\\"},
      {"\\\\", false, "\\\\\\\\"},
      {"\\n", false, "\\n"},
      {"plain", false, "plain"},
  };
  for (const Case& c : cases) {
    EscapeFormatText(c.text, '\\', c.keep, r);
    EXPECT_EQ(r, c.want) << c.text;
  }
  EscapeFormatText("~[", '~', false, r);
  EXPECT_EQ(r, "~~~[");

  EscapeForCss("Arial \"Narrow\" (1.5/2);#[x]\\", r);
  EXPECT_EQ(r, "Arial \\0022Narrow\\0022 \\(1\\.5\\/2\\)\\;\\#\\[x\\]\\\\");
}

TEST(ScriptText, RowGroupStylesAndRowCounts) {
  DStr t = "<table><tr><td>1</td></tr><tr class=x><td>2</td></tr></table>";
  AddRowGroupStyle(t, 2, true);
  EXPECT_EQ(t,
            "<table><tr style='display:none;mso-outline-level:2;'><td>1</td></tr>"
            "<tr class=x style='display:none;mso-outline-level:2;'><td>2</td></tr></table>");
  t = "<tr><td>";
  AddRowGroupStyle(t, 0, false);
  EXPECT_EQ(t, "<tr style=''><td>");
  t = "<tr";
  AddRowGroupStyle(t, 1, false);  // no closing ">": left alone
  EXPECT_EQ(t, "<tr");

  EXPECT_EQ(CountOutputRows(false, "<tr><td>a</td></tr><TR style='mso-xlrowspan: 3'><td>b</td></TR>"), 4);
  EXPECT_EQ(CountOutputRows(false, "<tr style='mso-xlrowspan:1'>"), 1);
  EXPECT_EQ(CountOutputRows(false, ""), 0);
  // Huge spans add up in 64 bits and the count stops at the largest 32-bit number.
  const DStr span = "<tr style='mso-xlrowspan:999999999'>";
  // Two spans give 1999999998, still below 2147483647 and so exact; a third makes 2999999997,
  // which is cut to the limit.
  EXPECT_EQ(CountOutputRows(false, span + span), 2 * 999999999);
  EXPECT_EQ(CountOutputRows(false, span + span + span), INT32_MAX);
  EXPECT_EQ(CountOutputRows(true, "<table:table-row table:number-rows-repeated=\"5\"><table:table-cell/>"
                                  "</table:table-row>"),
            5);
  EXPECT_EQ(CountOutputRows(true, "<table:table-row a=\"1\"/><table:table-row b=\"2\"/>"), 2);
}

TEST(ScriptText, TagAttributes) {
  const char* tag = "<table x:num=\"12\" class='grid' width=100 data=\"a b/>c\"><tr>";
  DStr v;
  int end = 0;
  EXPECT_TRUE(FindTagAttr(tag, 7, "CLASS", v, end));
  EXPECT_EQ(v, "grid");
  // find counts from 0 and the routine from 1, so adding 1 gives the position of the tag's closing
  // ">" itself.
  EXPECT_EQ(end, static_cast<int>(std::string_view(tag).find("><tr")) + 1);  // not the quoted ">"
  EXPECT_TRUE(FindTagAttr(tag, 1, "x:num", v, end));  // from the tag's start
  EXPECT_EQ(v, "12");
  EXPECT_TRUE(FindTagAttr(tag, 7, "width", v, end));
  EXPECT_EQ(v, "100");
  EXPECT_TRUE(FindTagAttr(tag, 7, "data", v, end));  // a quoted value holds "/" and ">"
  EXPECT_EQ(v, "a b/>c");
  EXPECT_FALSE(FindTagAttr(tag, 7, "height", v, end));
  EXPECT_FALSE(FindTagAttr("<br>", 1, "x", v, end));

  DStr name;
  int pos = 1, start = 0;
  EXPECT_TRUE(ReadTagAttr("  a = 'q' b=2", pos, name, v, start));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(v, "q");
  // Position 7 is the opening quote: start includes it, although the value does not.
  EXPECT_EQ(start, 7);
  EXPECT_TRUE(ReadTagAttr("  a = 'q' b=2", pos, name, v, start));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(v, "2");
  EXPECT_FALSE(ReadTagAttr("  a = 'q' b=2", pos, name, v, start));
}

// Copies the pieces into a vector before the list is freed, so a case can compare them with ==;
// the returned count goes out through the pointer.
std::vector<std::string> Pieces(DView text, bool wrap, int limit, int* count) {
  TStringList* l = New<TStringList>();
  *count = SplitToWidthLines(l, text, "<BR>", wrap, limit);
  std::vector<std::string> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(l->Strings(i));
  l->Free();
  return r;
}

TEST(ScriptText, SplitToWidthLines) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    bool wrap;
    int limit;
    V pieces;
    int count;
  };
  // Separators split first, then a line over the limit is cut: "cdefg" at 3 gives "cde" and "fg",
  // which with "ab" makes 3. A cut at a blank leaves the blank on the earlier piece, so "one two "
  // fills its 8 exactly.
  const Case cases[] = {
      {"ab<BR>cdefg", false, 3, {"ab", "cde", "fg"}, 3},
      {"abc", false, 3, {}, 1},                         // fits: the caller keeps the text
      {"abcdefg", false, 3, {"abc", "def", "g"}, 3},
      {"abcdefg", false, 1, {}, 1},                     // no separator: cut only above 1
      {"one two three", true, 8, {"one two ", "three"}, 2},
      {"one two three", false, 8, {"one two ", "three"}, 2},
      {"abcdefghij", true, 4, {"abcd", "efgh", "ij"}, 3},   // no break byte: full chunks
      {"a<BR><BR>b", false, 5, {"a", "", "b"}, 3},
      {"abcdef<BR>gh", false, 0, {"abcdef", "gh"}, 2},  // no width: lines stay whole
      {"abcdef<BR>gh", false, -4, {"abcdef", "gh"}, 2},
      {"", false, 3, {}, 1},
  };
  for (const Case& c : cases) {
    int count = 0;
    EXPECT_EQ(Pieces(c.text, c.wrap, c.limit, &count), c.pieces) << c.text << " / " << c.limit;
    EXPECT_EQ(count, c.count) << c.text << " / " << c.limit;
  }
  EXPECT_EQ(SplitToWidthLines(nullptr, "ab<BR>cdefg", "<BR>", false, 3), 3);
}

TEST(ScriptText, RtfWordsAndCallTexts) {
  DStr v;
  int pos = 1;
  const char* rtf = "{\\colortbl\\red255\\green0 ;}\\f12 text\\cf3\\b";
  // The search runs forward from pos and leaves pos behind the value, so the words must be asked
  // for in text order; a later search for \red finds nothing.
  EXPECT_TRUE(ReadRtfWordValue("\\red", rtf, pos, v));
  EXPECT_EQ(v, "255");
  EXPECT_EQ(pos, 18);  // on the next backslash
  EXPECT_TRUE(ReadRtfWordValue("\\green", rtf, pos, v));
  EXPECT_EQ(v, "0");
  EXPECT_EQ(pos, 26);  // past the delimiter blank
  EXPECT_TRUE(ReadRtfWordValue("\\f", rtf, pos, v));
  EXPECT_EQ(v, "12");
  EXPECT_TRUE(ReadRtfWordValue("\\cf", rtf, pos, v));
  EXPECT_EQ(v, "3");
  EXPECT_FALSE(ReadRtfWordValue("\\red", rtf, pos, v));
  pos = 1;
  // A word without a number still counts as found, with an empty value and pos one past the 3
  // characters.
  EXPECT_TRUE(ReadRtfWordValue("\\b", "x\\b", pos, v));
  EXPECT_EQ(v, "");
  EXPECT_EQ(pos, 4);

  DStr name, args;
  // The name is trimmed and put in upper case, while the arguments keep their blanks and the
  // brackets inside the quotes.
  EXPECT_TRUE(SplitCallText("  fixed ( 10, 'a(b)' ) ", name, args));
  EXPECT_EQ(name, "FIXED");
  EXPECT_EQ(args, " 10, 'a(b)' ");
  EXPECT_TRUE(SplitCallText(" csv ", name, args));
  EXPECT_EQ(name, "CSV");
  EXPECT_EQ(args, "");
  EXPECT_FALSE(SplitCallText("date(dd.mm", name, args));
  EXPECT_EQ(name, "DATE");
  EXPECT_EQ(args, "");
  EXPECT_FALSE(SplitCallText("x)(", name, args));
}

}  // namespace
}  // namespace qor
