/*
 * Checks the report text helpers: case tables, searching, comparing, padding, token splitting and
 * line wrapping. Positions count from 1, and the searches give 0 for no match. Expected texts with
 * Cyrillic go through D, so that a letter is one Windows-1251 byte and positions and widths can be
 * counted in bytes. The tests mostly run tables of cases through one loop, and the checks after
 * the tables often carry one string or position on from call to call, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/classes/strings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"
#include "tests/reports/dstr.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {
namespace {

// Cyrillic in tests is written in UTF-8 and crosses into the engine's bytes here.
using test::D;

TEST(UpperTable, IsTheWindows1251CaseMapOfThePlatform) {
  // Every byte: upper case through the Unicode case map and back into the code page, where the
  // code page has the capital; otherwise the byte itself.
  for (int b = 0; b < 256; ++b) {
    char32_t c = CodePageCharToUnicode(static_cast<unsigned char>(b), CP_WIN1251);
    std::string u8;
    AppendUtf8(u8, ToUpperChar(c));
    std::string back = Utf8ToCodePage(u8, CP_WIN1251);
    // A capital missing from the code page shows up as "?", and then the byte must map to itself,
    // as µ does below. Without the "?" test such bytes would be expected to turn into question
    // marks.
    unsigned char want = back.size() == 1 && back != "?" ? static_cast<unsigned char>(back[0]) : b;
    if (b == '?') want = '?';
    EXPECT_EQ(UpperTable[static_cast<std::size_t>(b)], want) << "byte " << b;
    // Both tables must agree on the letter pairs: lowering a byte and then raising it has to give
    // the same as raising it at once, so 'A' goes to 'a' and back to 'A'.
    EXPECT_EQ(UpperTable[LowerTable[static_cast<std::size_t>(b)]], UpperTable[static_cast<std::size_t>(b)]) << b;
  }
  // é has no place in Windows-1251, so both sides hold whatever D makes of it; UpperStr must leave
  // that alone and still raise the a right after it.
  EXPECT_EQ(UpperStr(D("ёжик éa мир")), D("ЁЖИК éA МИР"));
  // These letters lie outside the regular А to я block, where the two cases are 32 apart. Ё and Ї
  // are 16 away from their small letters and Ґ is 15 away, so a fixed offset would fail here.
  EXPECT_EQ(LowerStr(D("ЁЖИК ЇҐ")), D("ёжик їґ"));
  EXPECT_EQ(UpperStr(D("µ")), D("µ"));  // its capital is Greek
}

TEST(ReportText, SearchTable) {
  struct Case {
    const char* name;
    // got is computed while the table is being built, so every call has already run when the loop
    // starts comparing.
    int got, want;
  };
  // In bytes the three words start at 1, 10 and 17. A search from 2 must therefore skip the first
  // and find the second at 10, though its case differs.
  const DStr s = D("Отчёт по отчёту ОТЧЁТ");
  // A start below 1 counts as 1. The end given to BackPosFrom is the last byte a match may cover:
  // "ab" at 4 to 5 needs 5, and with 4 only the match at 1 is left. CountOccurrences ignores case
  // and goes on after each match, so "aAaa" holds "aa" at 1 and 3, not at 2. CompareTextFrom with
  // a start past the end compares with an empty text, so "x" is greater.
  const Case cases[] = {
      {"PosFrom first", PosFrom("ab", "xxabab", 1), 3},
      {"PosFrom from start", PosFrom("ab", "xxabab", 4), 5},
      {"PosFrom empty never matches", PosFrom("", "abc", 1), 0},
      {"PosFrom start past end", PosFrom("c", "abc", 4), 0},
      {"PosFrom start below 1", PosFrom("a", "abc", -5), 1},
      {"CharPosFrom", CharPosFrom('b', "abcb", 3), 4},
      {"CharPosFrom none", CharPosFrom('z', "abc", 1), 0},
      {"TextPosFrom Cyrillic", TextPosFrom(D("ОТЧЁТ"), s, 2), 10},
      {"TextPosFrom empty", TextPosFrom("", "abc", 1), 0},
      {"BackPos", BackPos("ab", "abxab"), 4},
      {"BackPos empty", BackPos("", "abxab"), 0},
      {"BackPosFrom ends at last", BackPosFrom("ab", "abxab", 4), 1},
      {"BackPosFrom ends exactly", BackPosFrom("ab", "abxab", 5), 4},
      {"PosInRange case", PosInRange("AB", "xxabAB", 1, 6, true), 5},
      {"PosInRange no case", PosInRange("AB", "xxabAB", 1, 6, false), 3},
      {"PosInRange outside range", PosInRange("ab", "xxab", 1, 2, true), 0},
      {"PosInRange must lie inside", PosInRange("abc", "xxab", 1, 10, true), 0},
      {"CountOccurrences non-overlapping", CountOccurrences("aa", "aAaa"), 2},
      {"CountOccurrences Cyrillic", CountOccurrences(D("отчёт"), s), 3},
      {"CountOccurrences empty", CountOccurrences("", "abc"), 0},
      {"CompareText equal", DCompareText(D("ёж"), D("ЁЖ")), 0},
      {"CompareText shorter", DCompareText("ab", "abc"), -1},
      {"CompareText byte difference", DCompareText("b", "A"), 1},
      {"CompareTextFrom", CompareTextFrom("CD", "abcd", 3), 0},
      {"CompareTextFrom past end", CompareTextFrom("x", "ab", 9), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ReportText, PredicateTable) {
  struct Case {
    const char* name;
    bool got, want;
  };
  // The UpText functions fold only their second argument; the first must already be in upper case,
  // or even two identical texts differ. RangesEqual takes a position and a length: 3 and 3 in
  // "xabc" would need a fifth byte, so the answer is false instead of a shorter comparison.
  const Case cases[] = {
      {"EqualText case", EqualText(D("Ёлка"), D("ёЛКА")), true},
      {"EqualText prefix is not equal", EqualText("abc", "ab"), false},
      {"EqualUpText", EqualUpText(D("ЁЛКА"), D("ёлка")), true},
      {"EqualUpText needs upper A", EqualUpText(D("ёлка"), D("ёлка")), false},
      {"StartsUpText", StartsUpText("REP", "RepNew"), true},
      {"StartsUpText longer prefix", StartsUpText("REPNEWX", "RepNew"), false},
      {"StartsText", DStartsText("rEp", "RepNew"), true},
      {"SubstrAt", SubstrAt("cd", "abcd", 3), true},
      {"SubstrAt case", SubstrAt("CD", "abcd", 3), false},
      {"SubstrAt past end", SubstrAt("de", "abcd", 4), false},
      {"SubstrAt position 0", SubstrAt("a", "abcd", 0), false},
      {"TextAtPos", TextAtPos("CD", "abcd", 3), true},
      // An empty search text never matches, wherever it is looked for.
      {"StartsUpText empty", StartsUpText("", "RepNew"), false},
      {"StartsUpText empty in empty", StartsUpText("", ""), false},
      {"StartsText empty", DStartsText("", "RepNew"), false},
      {"SubstrAt empty", SubstrAt("", "abcd", 1), false},
      {"SubstrAt empty at the end", SubstrAt("", "abcd", 5), false},
      {"TextAtPos empty", TextAtPos("", "abcd", 2), false},
      {"RangesEqual", RangesEqual("xabc", 2, 2, "ab", 1), true},
      {"RangesEqual past end", RangesEqual("xabc", 3, 3, "bcd", 1), false},
      {"IsBlank", IsBlank(" \t\r\n"), true},
      {"IsBlank empty", IsBlank(""), true},
      {"IsBlank text", IsBlank(" a "), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}


TEST(ReportText, BuildingTable) {
  struct Case {
    const char* name;
    DStr got, want;
  };
  DStr d;
  int first = 0, last = 0;
  const Case cases[] = {
      {"RepeatToLength", RepeatToLength("abc", 7), "abcabca"},
      {"RepeatToLength one byte", RepeatToLength("-", 4), "----"},
      {"RepeatToLength empty text", RepeatToLength("", 5), ""},
      {"RepeatToLength zero", RepeatToLength("ab", 0), ""},
      {"AlignLeft pads", AlignLeft("ab", 4), "ab  "},
      {"AlignLeft cuts", AlignLeft("abcdef", 3), "abc"},
      {"AlignLeft negative width", AlignLeft("ab", -2), ""},
      {"AlignRight pads", AlignRight("ab", 4), "  ab"},
      {"AlignRight cuts to the first bytes", AlignRight("abcdef", 3), "abc"},
      {"AlignCenter 3 in 8", AlignCenter("abc", 8), "  abc   "},
      {"AlignCenter 3 in 2", AlignCenter("abc", 2), "ab"},
      {"LeftCenterRight centred", LeftCenterRight("L", "C", "R", 9), "L   C   R"},
      {"LeftCenterRight no centre", LeftCenterRight("Left", "", "Right", 12), "Left   Right"},
      {"LeftCenterRight no centre, left too long", LeftCenterRight("abcdef", "", "x", 4), "abcd"},
      {"LeftCenterRight centre wider", LeftCenterRight("a", "centre", "b", 4), "cent"},
      {"LeftCenterRight long left", LeftCenterRight("long left part", "C", "R", 20), "long left part C   R"},
      {"LeftCenterRight long right", LeftCenterRight("L", "C", "long right part", 20), "L  C long right part"},
      {"IfEmptyStr", IfEmptyStr("", "def"), "def"},
      {"IfEmptyStr kept", IfEmptyStr("x", "def"), "x"},
      {"TrimmedBlanks", TrimmedBlanks("\t a b \r\n"), "a b"},
      {"FillMask", FillMask("F?" "?-?" "?", 0xAB, 4), "F00-AB"},
      {"FillMask more digits than marks", FillMask("x??", 0x12345, 1), "x12"},
      {"FillMask more marks than digits", FillMask("???", 0xF, 1), "F??"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

  d = "a";
  AppendWithSpace(d, "b");
  EXPECT_EQ(d, "a b");
  // The blank goes only between two texts, so an empty start must not leave one in front.
  d.clear();
  AppendWithSpace(d, "b");
  EXPECT_EQ(d, "b");
  AppendLine(d, "c");
  EXPECT_EQ(d, "b\r\nc");
  ReplaceAll(d, "aXbXXc", "X", "XX");  // scanning on after the inserted text
  EXPECT_EQ(d, "aXXbXXXXc");
  ReplaceAll(d, "abc", "", "z");  // an empty old text replaces nothing
  EXPECT_EQ(d, "abc");
  // The numbers are the first and last position, both included, not a position and a length: 2 to
  // 2 replaces only the b. A last position past the end stops at the end, so 4 to 99 below removes
  // "Zc".
  ReplaceRange(d, 2, 2, "XYZ");
  EXPECT_EQ(d, "aXYZc");
  ReplaceRange(d, 4, 99, "");
  EXPECT_EQ(d, "aXY");
  ReplaceRange(d, 9, 12, "!");  // past the end appends
  EXPECT_EQ(d, "aXY!");
  d = D("  ёлка ");
  TrimBlanks(d);
  UpperInPlace(d);
  EXPECT_EQ(d, D("ЁЛКА"));
  AssignLower(d, D("ЁЛКА"));
  EXPECT_EQ(d, D("ёлка"));
  // The result is the position of the value's last byte: "12" covers 7 and 8, and the semicolon at
  // 9 ends it. With nothing after the value to end it, the result is -1.
  EXPECT_EQ(AttrValueEnd("width=12;x", 7), 8);
  EXPECT_EQ(AttrValueEnd("a=1 b", 3), 3);
  EXPECT_EQ(AttrValueEnd("a=12", 3), -1);
  EXPECT_EQ(MaskCount("a?b??", first, last), 3);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(MaskCount("abc", first, last), 0);
  // The call must also reset the positions; otherwise 2 and 5 from the mask before would still be
  // here.
  EXPECT_EQ(first + last, 0);
}

TEST(ReportText, TokensUndoEscapesOnlyBeforeSeparators) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;  // the last one ended by the end of the text
  };
  // Backslashes before a separator count in pairs, each pair leaving one. An odd one left over
  // escapes the separator: with three, one backslash and the comma stay in the token.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a\\,b,c", {"a,b", "c"}},            // an escaped separator stays in the token
      {"a\\\\,b", {"a\\", "b"}},            // two backslashes: one stays, the comma ends it
      {"a\\\\\\,b", {"a\\,b"}},             // three: one backslash and the comma
      {"c:\\dir\\x,y", {"c:\\dir\\x", "y"}},  // backslashes elsewhere unchanged
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    DStr token;
    // NextToken moves pos on by reference, so it has to start at 1 for each text and stay
    // untouched between calls.
    int pos = 1;
    while (NextToken(token, c.text, pos, ',')) got.push_back(FromDStr(token));
    // False means that the end of the text closed the token, not that there is none. Without this
    // line the last piece would be lost, such as the empty one after "a,".
    got.push_back(FromDStr(token));
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_EQ(pos, static_cast<int>(std::strlen(c.text)) + 1) << c.text;
    // Called again at the end: an empty token and false.
    EXPECT_FALSE(NextToken(token, c.text, pos, ','));
    EXPECT_EQ(token, "");
  }
  DStr token;
  int pos = 1;
  EXPECT_TRUE(NextTokenEsc(token, "a!;b;c", pos, '!', ';'));
  EXPECT_EQ(token, "a;b");
  pos = 1;
  // The plain form treats a backslash as an ordinary byte, so the semicolon after it still
  // separates.
  EXPECT_TRUE(NextTokenPlain(token, "a\\;b", pos, ';'));
  EXPECT_EQ(token, "a\\");
  EXPECT_FALSE(NextTokenPlain(token, "a\\;b", pos, ';'));
  EXPECT_EQ(token, "b");
  // The given position is itself counted: the backslashes stand at 3 and 4, so 4 gives 2, while 5
  // is the c and gives 0. A position past the end, as in the 99 below, starts from the last byte.
  EXPECT_EQ(CountBackslashesBefore("ab\\\\c", 4), 2);
  EXPECT_EQ(CountBackslashesBefore("ab\\\\c", 5), 0);
  EXPECT_EQ(CountCharsBefore("x##", 3, '#'), 2);
  EXPECT_EQ(CountCharsBefore("x##", 99, '#'), 2);

  DStr part, rest = "one\\,two,three\\,four";
  EXPECT_TRUE(CutToSeparator(part, rest, ','));
  EXPECT_EQ(part, "one,two");
  EXPECT_EQ(rest, "three\\,four");  // the rest keeps its escapes
  // This works only because the first cut left the escape in rest; had it been undone there, this
  // call would split "three" from "four".
  EXPECT_FALSE(CutToSeparator(part, rest, ','));
  EXPECT_EQ(part, "three,four");
  EXPECT_EQ(rest, "");

  std::vector<DStr> parts;
  // Unlike the NextToken loop, a separator at the end adds no empty last part, and an empty text
  // gives no parts at all.
  EXPECT_EQ(SplitToStrings(parts, "a,b\\,c,", ','), 2);
  EXPECT_EQ(parts, (std::vector<DStr>{"a", "b,c"}));
  EXPECT_EQ(SplitToStrings(parts, "", ','), 0);

  std::vector<Variant> values;
  // The limit of 5 drops "more". Each part gets its type from its spelling, and quotes mark a
  // string and are removed. The count is asserted because the lines below index up to 4.
  ASSERT_EQ(SplitToArray(values, "12;1.5;'x';NULL;text;more", ';', 5), 5);
  EXPECT_EQ(VarType(values[0]), varInteger);
  EXPECT_EQ(values[0], Variant(12));
  EXPECT_EQ(values[1], Variant(1.5));
  EXPECT_EQ(VarToStr(values[2]), "x");
  EXPECT_TRUE(VarIsNull(values[3]));
  EXPECT_EQ(VarToStr(values[4]), "text");

  // Names match without regard to case and the first match wins, so the later name=2 is not
  // reached. Escapes are undone in the value found.
  EXPECT_EQ(FindNamedValue("a=1;Name=x\\;y\\=z;name=2", "NAME", '=', "def", '\\', ';'), "x;y=z");
  EXPECT_EQ(FindNamedValue("a=1;b=2", "c", '=', "def", '\\', ';'), "def");
  // The whole name must match: "ab" does not answer for "a".
  EXPECT_EQ(FindNamedValue("ab=1;a=2", "a", '=', "", '\\', ';'), "2");
  EXPECT_EQ(FindNamedValue("", "a", '=', "none", '\\', ';'), "none");
}

TEST(ReportText, WordWrapTo) {
  struct Case {
    const char* prefix;
    const char* text;
    int width;
    const char* want;
  };
  // The width includes the prefix: "Name: " takes 6 of 10, which leaves 4 underscores. For "one
  // two three" in 8 the window ends on the blank after "two", and that blank is dropped. Text that
  // is empty or blank gets a line to write on.
  const Case cases[] = {
      {"", "short", 10, "short"},
      {"", "one two three", 8, "one two\r\nthree"},
      {"", "a,b,c,d,e,f", 4, "a,b,\r\nc,d,\r\ne,f"},        // a separator other than blank stays
      {"", "abcdefghij", 4, "abcd\r\nefgh\r\nij"},         // no separator: hard break
      {"", "word     next", 6, "word \r\nnext"},           // the blank at the break goes, and the rest's leading ones
      {"", "", 5, "_____"},                                 // a fill-in line
      {"Name: ", "", 10, "Name: ____"},                     // the whole line, prefix included
      {"Name: ", "", 5, "Name:\r\n"},                       // a prefix wider than the line leaves no fill
      {"", "  ", 4, "  __"},
      {"", "one two three", 0, "one two three"},            // no width: lines stay whole
      {"", "one two three", -3, "one two three"},
  };
  for (const Case& c : cases) {
    DStr d;
    WordWrapTo(d, c.prefix, c.text, c.width);
    EXPECT_EQ(d, c.want) << c.text << " / " << c.width;
  }
}

// Copies the wrapped lines into a vector for easy comparison and frees the list it made. A
// maxLines of 0 sets no limit.
std::vector<std::string> Lines(DView text, int width, bool byWords, int maxLines = 0) {
  TStringList* l = New<TStringList>();
  WrapToLines(l, text, width, byWords, maxLines);
  std::vector<std::string> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(l->Strings(i));
  l->Free();
  return r;
}

TEST(ReportText, WrapToLines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("", 5, true), V{""});
  // A width of 0 gives one empty line here, whereas WordWrapTo keeps the text whole.
  EXPECT_EQ(Lines("abc", 0, true), V{""});
  EXPECT_EQ(Lines("one two three", 7, true), (V{"one two", "three"}));
  EXPECT_EQ(Lines("one two three", 5, true), (V{"one", "two", "three"}));
  EXPECT_EQ(Lines("alpha,beta", 8, true), (V{"alpha,", "beta"}));  // after punctuation, kept
  EXPECT_EQ(Lines("abcdefgh", 3, true), (V{"abc", "def", "gh"}));
  EXPECT_EQ(Lines("ab\r\ncd\nef", 10, true), (V{"ab", "cd", "ef"}));  // CR LF counts once
  EXPECT_EQ(Lines("abcdef\r\ngh", 4, false), (V{"abcd", "ef", "gh"}));
  // Text beyond the line limit is dropped, not joined to the last line.
  EXPECT_EQ(Lines("one two three four", 4, true, 2), (V{"one", "two"}));
  EXPECT_EQ(Lines("   lead", 10, true), V{"lead"});
}

TEST(ReportText, CutLine) {
  struct Case {
    const char* text;
    int width;
    bool byWords;
    const char* line;
    const char* rest;
    // CutLine takes the width by reference and may change it. With a line break inside the window
    // it comes back as 5, where the CR stands in that text; the other rows keep their width.
    int widthAfter;
  };
  const Case cases[] = {
      {"short", 10, true, "short", "", 10},
      {"one two three", 8, true, "one two", "three", 8},
      {"one two three", 7, true, "one two", "three", 7},   // the byte after the window breaks
      {"ab  \r\n  cd", 8, true, "ab", "cd", 5},            // a line break inside the window
      {"abcdefghij", 4, true, "abcd", "efghij", 4},        // no break byte: hard cut
      {"one two three", 8, false, "one two ", "three", 8},
      {"a,bcdefgh", 4, true, "a,", "bcdefgh", 4},
      {"first\nsecond", 0, true, "first", "second", 0},    // no width: the whole line
  };
  for (const Case& c : cases) {
    DStr line, text = c.text;
    // A copy, since the call may write to it and the table is const.
    int width = c.width;
    CutLine(line, text, width, c.byWords);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
    EXPECT_EQ(width, c.widthAfter) << c.text;
  }
  // Cutting a text to pieces always ends, whatever the width.
  for (int w : {-1, 0, 1, 3}) {
    DStr line, text = "a long text,with\r\nbreaks and   blanks";
    int n = 0;
    // The bound of 100 turns a call that cuts nothing into a failure instead of an endless loop.
    // The text has 37 bytes, so even one byte per call finishes in time.
    while (!text.empty() && n < 100) {
      // Set anew on each pass, because the line break in the text could otherwise alter the width
      // for the cuts that follow.
      int width = w;
      CutLine(line, text, width, true);
      ++n;
    }
    EXPECT_TRUE(text.empty()) << w;
  }
}

}  // namespace
}  // namespace qor
