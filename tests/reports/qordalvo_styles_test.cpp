/*
 * Checks how report output turns cell properties into shared named styles, and how it imports the
 * styles, colours and fonts of a frame. A TCellProp record is compared and hashed by SameCellProp
 * and CellPropHash, merged or turned for rotation, and looked up in a TRepStyles list that adds a
 * style when none matches. The frame tests pass a text through ImportFrameStyles, which changes it
 * in place and fills the colour, font size and style lists handed to it. Those lists are stateful:
 * names and numbers come from positions, so the order of the calls within a test decides the
 * expected values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_rtfout.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {
namespace {

// Changes one compared field of the defaults, so two calls with one size give separate but equal
// records, and different sizes need different styles.
TCellProp WithSize(int size) {
  TCellProp p = DefaultCellProp;
  p.FontSize = size;
  return p;
}

// A calculated style is named "r" plus its position in the list in upper-case hexadecimal:
// position 10 gives rA and position 16 gives r10.
TEST(RepStyles, CalculatedStyleNamesFollowTheList) {
  TAutoFree<TRepStyles> s(New<TRepStyles>(rtHTML));
  for (int i = 0; i < 17; ++i) s->FindCellStyle(WithSize(10 + i));
  EXPECT_EQ(s->GetItem(10)->Name, "rA");
  EXPECT_EQ(s->GetItem(16)->Name, "r10");
  EXPECT_EQ(s->FindCellStyle(WithSize(15))->Name, "r5");  // found again, nothing added
  EXPECT_EQ(s->Count(), 17);

  TAutoFree<TRepStyles> f(New<TRepStyles>(rtHTML));
  // Fixed styles are added even when their texts are equal, so the calculated ones start at
  // position 3. The last of the 17 lands at 19, which is 13 in hexadecimal. The search by text
  // returns the first of the three.
  for (const char* n : {"a", "b", "c"}) f->AddFixStyle(n, "color:red", true);
  for (int i = 0; i < 17; ++i) f->FindCellStyle(WithSize(10 + i));
  EXPECT_EQ(f->GetItem(19)->Name, "r13");
  EXPECT_EQ(f->IndexOfName("r13"), 19);
  // Names are matched with case.
  EXPECT_EQ(f->IndexOfName("R13"), -1);
  EXPECT_EQ(f->FindByText("color:red")->Name, "a");
}

TEST(RepStyles, SameFormattingSharesAStyle) {
  TAutoFree<TRepStyles> s(New<TRepStyles>(rtHTML));
  TCellProp a = WithSize(20), b = WithSize(20);
  a.AuxText = "Sum(1)";  // formula and value fields are not compared
  b.AuxText = "Sum(2)";
  b.CellFieldType = ftInteger;
  EXPECT_EQ(s->FindCellStyle(a), s->FindCellStyle(b));
  // Style bits count only when the style is set.
  TCellProp c = WithSize(20);
  // Sets the bit alone; FontStyleSet stays false, so the record still counts as equal to a.
  c.FontStyle.Include(dfsBold);
  EXPECT_EQ(s->FindCellStyle(c), s->FindCellStyle(a));
  // The letters set the flag along with the bits and are taken in either case: "b" here, "B" in
  // the merge test.
  SetCellPropFontStyle(c, "b");
  TRepStyle* bold = s->FindCellStyle(c);
  EXPECT_NE(bold, s->FindCellStyle(a));
  TCellProp d = WithSize(20);
  SetCellPropFontStyle(d, "I");
  EXPECT_NE(s->FindCellStyle(d), bold);
  // The three are plain, bold and italic; the repeated lookups added nothing.
  EXPECT_EQ(s->Count(), 3);
}

TEST(RepStyles, FirstMatchWinsAfterDeletingNonFrameStyles) {
  TAutoFree<TRepStyles> s(New<TRepStyles>(rtHTML));
  s->FindCellStyle(WithSize(1));
  s->AddFrameStyle("f0", "x", true);
  s->FindCellStyle(WithSize(2));
  // Answers remembered for the deleted styles must go with them. The size 2 style stood at
  // position 2 before; the lookup below must add a new one at position 1, named r1, instead of
  // returning the old pointer.
  s->DeleteNonFrameStyles();
  ASSERT_EQ(s->Count(), 1);
  EXPECT_EQ(s->GetItem(0)->Name, "f0");
  TRepStyle* r = s->FindCellStyle(WithSize(2));
  EXPECT_EQ(r->Name, "r1");
  EXPECT_EQ(s->FindCellStyle(WithSize(2)), r);
  // FindCellStyle looks at calculated styles first, then AddCellStyle gives the first style of
  // any kind: a frame style of the same properties before a new calculated one.
  TRepStyle* frameLike = s->GetItem(0);
  // The frame style matches by its properties although it was not calculated, so the count stays
  // at 2.
  EXPECT_EQ(s->FindCellStyle(frameLike->Prop), frameLike);
  EXPECT_EQ(s->Count(), 2);
}

// The lookups remember answers per record: rows that ask for more records than are remembered,
// in another order, or after a record changed in place, still get the style of what the record
// holds now, and a style per distinct formatting only.
TEST(RepStyles, RememberedAnswersFollowTheRecords) {
  TAutoFree<TRepStyles> s(New<TRepStyles>(rtHTML));
  std::vector<TCellProp> row(100, DefaultCellProp);
  // Sizes run from 10 to 16 and repeat every seven records, so the 100 records hold 7 distinct
  // formattings.
  for (std::size_t i = 0; i < row.size(); ++i) row[i].FontSize = static_cast<int>(10 + i % 7);
  auto askAll = [&](bool backwards) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      const TCellProp& p = row[backwards ? row.size() - 1 - k : k];
      const TRepStyle* st = s->FindCellStyle(p);
      // ASSERT_TRUE leaves only the lambda, so after a failure the test goes on with the next
      // statement. Comparing the style's properties with the record catches an answer remembered
      // for other contents.
      ASSERT_TRUE(st && SameCellProp(st->Prop, p)) << k;
    }
  };
  for (int pass = 0; pass < 3; ++pass) askAll(pass == 1);
  EXPECT_EQ(s->Count(), 7);
  // Record 3 had size 13. The new size and the new font name are two formattings not seen before,
  // which takes the count from 7 to 9.
  row[3].FontSize = 40;  // changed in place, as marks change a column's properties
  row[50].FontName = "Courier";
  askAll(false);
  EXPECT_EQ(s->FindCellStyle(row[3])->Prop.FontSize, 40);
  EXPECT_EQ(s->Count(), 9);
  // Record 10 has size 10 + 10 % 7 = 13, so both records must give one style. The style made for
  // size 40 stays in the list, hence still 9.
  row[3].FontSize = 13;  // back to a formatting that has its style
  EXPECT_EQ(s->FindCellStyle(row[3]), s->FindCellStyle(row[10]));
  EXPECT_EQ(s->Count(), 9);
}

TEST(CellProps, SameCellPropTable) {
  // Each row changes one field of a copy of the base and says whether the two still count as
  // equal. A field that joins or leaves the comparison needs the same change in the hash, as both
  // are checked against the same flag.
  struct Case {
    const char* what;
    void (*change)(TCellProp&);
    bool same;
  };
  const Case cases[] = {
      {"font colour", [](TCellProp& p) { p.FontColor = 5; }, false},
      {"border width", [](TCellProp& p) { p.Borders.Widths.Right = 3; }, false},
      {"border width left", [](TCellProp& p) { p.Borders.Widths.Left = 3; }, false},
      {"border width bottom", [](TCellProp& p) { p.Borders.Widths.Bottom = 3; }, false},
      {"border colour left", [](TCellProp& p) { p.Borders.Colors[0] = 0x102030; }, false},
      {"border colour bottom", [](TCellProp& p) { p.Borders.Colors[3] = 0x102030; }, false},
      {"border style", [](TCellProp& p) { p.Borders.Styles[2] = lsDouble; }, false},
      {"border style left", [](TCellProp& p) { p.Borders.Styles[0] = lsDouble; }, false},
      {"margin", [](TCellProp& p) { p.Margins.Bottom = 0; }, false},
      {"margin left", [](TCellProp& p) { p.Margins.Left = 0; }, false},
      {"number format", [](TCellProp& p) { p.FormatText = "0.00"; }, false},
      {"font name case", [](TCellProp& p) { p.FontName = "arial"; }, false},
      {"rotation", [](TCellProp& p) { p.Rotation = 90; }, false},
      {"split limit", [](TCellProp& p) { p.SplitLimit = 3; }, false},
      {"style set, no bits", [](TCellProp& p) { p.FontStyleSet = true; }, false},
      {"bits without the flag", [](TCellProp& p) { p.FontStyle.Include(dfsItalic); }, true},
      {"aux text", [](TCellProp& p) { p.AuxText2 = "x"; }, true},
      {"field type", [](TCellProp& p) { p.CellFieldType = ftFloat; }, true},
  };
  TCellProp base = DefaultCellProp;
  // Gives the font name row a text to differ from by case alone.
  base.FontName = "Arial";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCellProp p = base;
    c.change(p);
    EXPECT_EQ(SameCellProp(base, p), c.same);
    // Equal records must hash equal, or a lookup by hash would miss them. The other direction is
    // stricter than a hash has to be: a different hash function may fail a row through a mere
    // collision.
    EXPECT_EQ(CellPropHash(base) == CellPropHash(p), c.same);
  }
}

// Names and format texts are compared in words: a difference in any byte counts, at either end
// and between the words of a longer text, whatever the length.
TEST(CellProps, TextsDifferingInOneByte) {
  // The lengths lie around 4 and 8 bytes and go beyond 16, so both full words and leftover tails
  // are compared.
  for (const char* text : {"A", "Ari", "Aria", "Arial C", "Arial Cy", "Arial Cyr", "Times New Roman C", "# ##0.00;-# ##0.00"}) {
    const DStr base = text;
    for (std::size_t at = 0; at < base.size(); ++at) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(at));
      TCellProp a = DefaultCellProp, b = DefaultCellProp;
      a.FontName = b.FontName = base;
      a.FormatText = b.FormatText = base;
      EXPECT_TRUE(SameCellProp(a, b));
      // Flips one bit and keeps the length: a letter changes case, and a space becomes a zero
      // byte, which must count like any other byte.
      b.FontName[at] = static_cast<char>(b.FontName[at] ^ 0x20);
      EXPECT_FALSE(SameCellProp(a, b));
      // Restores the name so that the format text is the only difference left.
      b.FontName = base;
      b.FormatText[at] = 'x' == b.FormatText[at] ? 'y' : 'x';
      EXPECT_FALSE(SameCellProp(a, b));
    }
  }
}

TEST(CellProps, MergeTakesTheOverlayUnlessUnset) {
  TCellProp base = DefaultCellProp, over = DefaultCellProp, r;
  base.FontSize = 20;
  base.FontName = "Arial";
  base.BgColor = 0xFF;
  base.Margins.Left = 40;
  base.SplitType = cstBreak;
  SetCellPropFontStyle(base, "B");
  over.FontSize = 0;  // below 1: unset
  over.BgColor = 0x00FF00;
  over.Margins.Top = 10;
  over.HAlign = haRight;
  // The result comes first, then the overlay, then the base. Margins merge side by side, so the
  // left 40 comes from the base and the top 10 from the overlay. The font style comes from the
  // base because the overlay's FontStyleSet is false, whatever its bits are.
  MergeCellProps(rtHTML, nullptr, r, over, base);
  EXPECT_EQ(r.FontSize, 20);
  EXPECT_EQ(r.FontName, "Arial");
  EXPECT_EQ(r.BgColor, 0x00FF00);
  EXPECT_EQ(r.Margins.Left, 40);
  EXPECT_EQ(r.Margins.Top, 10);
  EXPECT_EQ(r.HAlign, haRight);
  EXPECT_TRUE(r.FontStyleSet);
  EXPECT_TRUE(r.FontStyle.Contains(dfsBold));
  EXPECT_EQ(r.SplitType, cstBreak);
  // For RTF the split fields are not merged: the base's stay.
  over.SplitType = cstWrap;
  MergeCellProps(rtRTF, nullptr, r, over, base);
  EXPECT_EQ(r.SplitType, cstBreak);
  // The same inputs with another output kind, so the kind alone decides whether the overlay's
  // split type gets through.
  MergeCellProps(rtHTML, nullptr, r, over, base);
  EXPECT_EQ(r.SplitType, cstWrap);
}

// For RTF, margins and alignments belong to the direction of the text, so they move to other sides
// when base and overlay differ in rotation. An overlay with rotation 0 or -32768 counts as
// unrotated: the base's rotation stays and the overlay's values are turned to fit it. A rotated
// overlay wins, and the base's values are turned by the difference before the overlay's own are
// laid over them.
TEST(CellProps, RTFRotationRule) {
  struct Case {
    const char* what;
    // Held as int for plain literals and narrowed in the loop; -32768 is the lowest value that
    // fits std::int16_t.
    int baseRotation, overRotation;
    TMargs overMargins;
    THAlign overH;
    TVAlign overV;
    // With a difference of 90, the base's 1, 2, 3, 4 become 4, 1, 2, 3: the bottom moves to the
    // left, the left to the top, and so on. With -90 they become 2, 3, 4, 1, and the overlay's
    // right margin of 50 then replaces the 4 without being turned itself.
    TMargs wantMargins;
    THAlign wantH;
    TVAlign wantV;
    int wantRotation;
  };
  // The base: margins 1, 2, 3, 4 (left, top, right, bottom), left and top aligned.
  const Case cases[] = {
      {"unrotated over 90: left margin to top", 90, -32768, {100, -1, -1, -1}, haNoSet, vaNoSet,
       {1, 100, 3, 4}, haLeft, vaTop, 90},
      {"unrotated over 90: horizontal becomes vertical", 90, 0, {-1, -1, -1, -1}, haRight, vaBottom,
       {1, 2, 3, 4}, haLeft, vaBottom, 90},
      {"unrotated over -90: left and right exchanged", -90, -32768, {-1, 7, -1, -1}, haRight,
       vaBottom, {7, 2, 3, 4}, haRight, vaTop, -90},
      {"same rotation: field by field", 90, 90, {9, -1, -1, -1}, haCenter, vaNoSet, {9, 2, 3, 4},
       haCenter, vaTop, 90},
      {"rotated over unrotated, diff 90", 0, 90, {-1, -1, -1, -1}, haNoSet, vaNoSet, {4, 1, 2, 3},
       haRight, vaTop, 90},
      {"diff -90", 0, -90, {-1, -1, 50, -1}, haNoSet, vaNoSet, {2, 3, 50, 1}, haLeft, vaBottom, -90},
      {"diff 180", -90, 90, {-1, -1, -1, -1}, haNoSet, vaNoSet, {3, 4, 1, 2}, haRight, vaBottom, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCellProp base = DefaultCellProp, over = DefaultCellProp, r;
    base.Rotation = static_cast<std::int16_t>(c.baseRotation);
    base.Margins = {1, 2, 3, 4};
    base.HAlign = haLeft;
    base.VAlign = vaTop;
    over.Rotation = static_cast<std::int16_t>(c.overRotation);
    over.Margins = c.overMargins;
    over.HAlign = c.overH;
    over.VAlign = c.overV;
    MergeCellProps(rtRTF, nullptr, r, over, base);
    EXPECT_EQ(r.Margins.Left, c.wantMargins.Left);
    EXPECT_EQ(r.Margins.Top, c.wantMargins.Top);
    EXPECT_EQ(r.Margins.Right, c.wantMargins.Right);
    EXPECT_EQ(r.Margins.Bottom, c.wantMargins.Bottom);
    EXPECT_EQ(r.HAlign, c.wantH);
    EXPECT_EQ(r.VAlign, c.wantV);
    EXPECT_EQ(r.Rotation, c.wantRotation);
  }
  // Outside RTF the layout fields merge one by one whatever the rotation.
  TCellProp base = DefaultCellProp, over = DefaultCellProp, r;
  base.Rotation = 90;
  over.Margins.Left = 100;
  MergeCellProps(rtHTML, nullptr, r, over, base);
  // The left margin stays on the left, where the RTF rule would have moved it to the top; the top
  // keeps -1, the unset value.
  EXPECT_EQ(r.Margins.Left, 100);
  EXPECT_EQ(r.Margins.Top, -1);
}

// At 90 the left alignment becomes top and the bottom becomes left; at -90 the left becomes bottom
// and the bottom becomes right. Margins move round by one side in the matching direction.
TEST(CellProps, TurnForRotation) {
  TCellProp p = DefaultCellProp;
  p.Margins = {1, 2, 3, 4};
  p.HAlign = haLeft;
  p.VAlign = vaBottom;
  p.Rotation = 90;
  TurnPropForRotation(p);
  EXPECT_EQ(p.VAlign, vaTop);
  EXPECT_EQ(p.HAlign, haLeft);
  EXPECT_EQ(p.Margins, (TMargs{4, 1, 2, 3}));
  // The turn works in place, so the record is built anew before the second case.
  p = DefaultCellProp;
  p.Margins = {1, 2, 3, 4};
  p.HAlign = haLeft;
  p.VAlign = vaBottom;
  p.Rotation = -90;
  TurnPropForRotation(p);
  EXPECT_EQ(p.VAlign, vaBottom);
  EXPECT_EQ(p.HAlign, haRight);
  EXPECT_EQ(p.Margins, (TMargs{2, 3, 4, 1}));
  // An angle of 45 leaves the margins as the previous turn left them.
  p.Rotation = 45;
  TurnPropForRotation(p);
  EXPECT_EQ(p.Margins, (TMargs{2, 3, 4, 1}));
}

// Needs a run where fonts can't be measured. Entries are still made and found, with zero widths
// and height, so the font table can be written without a display.
TEST(TextSizes, HeadlessRunMeasuresNothingAndRaisesNothing) {
  TAutoFree<TTextSizes> t;
  ASSERT_NO_THROW(t.reset(New<TTextSizes>()));
  EXPECT_FALSE(t->CanMeasure());
  TTextSize* e = t->FindTextSize("Arial", 20, {}, false, false);
  EXPECT_EQ(e->Widths[static_cast<unsigned char>('A')], 0);
  EXPECT_EQ(e->Height, 0);
  EXPECT_FALSE(e->Duplicate);
  // Another size of the same name: a measured duplicate, left out of the font table.
  TTextSize* big = t->FindTextSize("Arial", 28, {}, false, false);
  EXPECT_TRUE(big->Duplicate);
  // The same name and size give the same entry, even after others were added.
  EXPECT_EQ(t->FindTextSize("Arial", 20, {}, false, false), e);
  TTextSize* named = t->FindTextSizeByName("Times");
  EXPECT_TRUE(named->NameOnly);
  // A name-only entry after a measured one of the same name: the font is listed once.
  EXPECT_TRUE(t->FindTextSizeByName("Arial")->NameOnly);
  // Must come before the table and the numbers are asked for, since moving an entry to the front
  // shifts the fonts behind it.
  EXPECT_EQ(t->FindTextSize("Courier", 20, {}, false, true)->Index(), 0);  // moved first
  EXPECT_EQ(RTFFontTable(*t), "{\\fonttbl\\f0 Courier;\\f1 Arial;\\f2 Times;}");
  // Numbers count the listed names, not the entries: the duplicate Arial takes no number, so Times
  // is 2. A name that has no entry gives an empty text.
  EXPECT_EQ(RTFFontNumber(*t, "Times"), "2");
  EXPECT_EQ(RTFFontNumberOf(t.get(), "Times"), "2");
  EXPECT_EQ(RTFFontNumber(*t, "Verdana"), "");
}

TEST(FrameStyles, RTFColourAndFontNumbersRewritten) {
  TAutoFree<TRepColors> colors(New<TRepColors>());
  TAutoFree<TTextSizes> sizes(New<TTextSizes>());
  colors->FindOrAdd(0x123456);         // the report has a colour already
  sizes->FindTextSizeByName("Arial");  // and a font
  // The frame: its colour 0 is red, 1 blue; its font 0 is Times, 1 Arial.
  DStr text = "{\\f0\\cf0 red}{\\af1\\cf1\\cb0 blue}{\\CF1 \\fs20}";
  // The report's colour takes index 0, so red becomes 1 and blue 2; Arial is font 0 already and
  // Times is added as 1. Each control word must be rewritten once: if the result were read again,
  // \cf0 turned into \cf1 would go on to \cf2. Control words match by case and as a whole, so \CF1
  // and \fs20 stay.
  ImportFrameStyles(rtRTF, text, "$0000FFFF0000 'Times,Arial'", colors.get(), sizes.get(), nullptr);
  EXPECT_EQ(text, "{\\f1\\cf1 red}{\\af0\\cf2\\cb1 blue}{\\CF1 \\fs20}");
  EXPECT_EQ(colors->Count(), 3);
  // Indexes equal to the frame's own positions leave the text alone.
  TAutoFree<TRepColors> fresh(New<TRepColors>());
  TAutoFree<TTextSizes> freshSizes(New<TTextSizes>());
  DStr same = "\\cf1 x\\f0 y";
  // Both lists start empty, so the frame's entries get the positions they had in the frame.
  ImportFrameStyles(rtRTF, same, "$0000FF00FF00 'Times'", fresh.get(), freshSizes.get(), nullptr);
  EXPECT_EQ(same, "\\cf1 x\\f0 y");
  DStr plain = "\\cf1 x";
  // For plain text output the same control word is ordinary text and is kept.
  ImportFrameStyles(rtText, plain, "$0000FF", colors.get(), sizes.get(), nullptr);
  EXPECT_EQ(plain, "\\cf1 x");
}

// The name attribute is skipped in either case and with either quote. An applied style name is
// skipped too, even when just one side has it, while other attributes still count.
TEST(DataStyles, ComparedWithoutTheirNames) {
  EXPECT_TRUE(SameDataStyleText("<number:number-style style:name=\"N1\"><x/>",
                                "<number:number-style STYLE:NAME='N7'><x/>"));
  EXPECT_TRUE(SameDataStyleText("<s style:apply-style-name=\"a\" b=\"1\"/>", "<s b=\"1\"/>"));
  EXPECT_FALSE(SameDataStyleText("<s b=\"1\"/>", "<s b=\"2\"/>"));
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

TEST(FrameStyles, HTMLRulesBecomeNumberedFrameStyles) {
  TAutoFree<TRepStyles> styles(New<TRepStyles>(rtHTML));
  styles->FindCellStyle(DefaultCellProp);  // one style in the report already
  DStr text = "<td class=x1>a</td><td class=\"base\">b</td><td class='other'>c</td>";
  // Imported names are "f" plus the position in the list, so with one style present the rules
  // become f1 and f2. The parent's text is put in front of the child's own and the parent
  // reference is dropped. An escaped brace does not end the rule and loses its backslash.
  ImportFrameStyles(rtHTML, text,
                    ".base {color:red;}\r\n.x1 {mso-style-parent:base; font-weight:700; content:\"\\}\";}",
                    nullptr, nullptr, styles.get());
  // An assertion that ends the test, as the items read below would not exist with a smaller count.
  ASSERT_EQ(styles->Count(), 3);
  EXPECT_EQ(styles->GetItem(1)->Name, "f1");
  EXPECT_EQ(styles->GetItem(1)->Kind, rstFrame);
  EXPECT_TRUE(styles->GetItem(1)->IsClass);
  EXPECT_EQ(styles->GetItem(1)->Text, "color:red;");
  EXPECT_EQ(styles->GetItem(2)->Name, "f2");
  EXPECT_EQ(styles->GetItem(2)->Text, "color:red; font-weight:700; content:\"}\";");
  // Class values are replaced with or without quotes; a class that has no rule keeps its name.
  EXPECT_EQ(text, "<td class=f2>a</td><td class=\"f1\">b</td><td class='other'>c</td>");
}

TEST(FrameStyles, FlatODSElementsRenamedWithTheirReferences) {
  TAutoFree<TRepStyles> styles(New<TRepStyles>(rtFlatODS));
  TAutoFree<TTextSizes> sizes(New<TTextSizes>());
  DStr text = "<table:table-cell table:style-name=\"ce1\"/><table:table-cell table:style-name=\"ce9\"/>";
  // The number style comes first and becomes f0, so the cell style's reference to N1 must be
  // changed to f0 along with its own name, ce1 to f1. The cell that refers to ce9 has no
  // definition here and stays as it is.
  ImportFrameStyles(rtFlatODS, text,
                    "<number:number-style style:name=\"N1\"><number:number/></number:number-style>"
                    "<style:style style:name=\"ce1\" style:data-style-name=\"N1\">"
                    "<style:text-properties style:font-name=\"Arial\"/></style:style>",
                    nullptr, sizes.get(), styles.get());
  ASSERT_EQ(styles->Count(), 2);
  EXPECT_EQ(styles->GetItem(0)->Text,
            "<number:number-style style:name=\"f0\"><number:number/></number:number-style>");
  EXPECT_EQ(styles->GetItem(1)->Text,
            "<style:style style:name=\"f1\" style:data-style-name=\"f0\">"
            "<style:text-properties style:font-name=\"Arial\"/></style:style>");
  // The 25 bytes up to and including the opening quote come before it.
  EXPECT_EQ(styles->GetItem(1)->NamePos, 26);  // 1-based, the name's first byte
  EXPECT_EQ(text, "<table:table-cell table:style-name=\"f1\"/><table:table-cell table:style-name=\"ce9\"/>");
  // The font named inside the style is entered by name alone, without being measured.
  EXPECT_EQ(sizes->Count(), 1);
  EXPECT_TRUE(sizes->GetItem(0)->NameOnly);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

TEST(TextWidths, MarkupSkippedWidestLineAndRotation) {
  TAutoFree<TTextSizes> sizes(New<TTextSizes>());
  TTextSize* t = sizes->FindTextSize("Any", 20, {}, false, false);
  // Widths are set by hand because a headless run gives zeros. Letters not set here stay at 0, and
  // a blank is made wide so that one counted by mistake shows in the sum.
  t->Widths['a'] = 10;
  t->Widths['b'] = 20;
  t->Widths['\\'] = 5;
  t->Widths['{'] = 7;
  t->Widths[' '] = 100;
  t->Height = 3;
  struct Case {
    const char* text;
    std::int64_t want;
  };
  const Case rtf[] = {
      {"ab", 30},
      {"ab  ", 30},                   // trailing blanks dropped
      {"{\\b ab}\\par a", 30},          // control words and group braces skipped
      {"a\\par\\fs20 bb\\par", 40},     // the widest line
      {"a\\\\b\\{", 10 + 5 + 20 + 7},  // escaped backslash and brace are text
  };
  // In the second line of the widest-line case, two b's give 40 against 10 for the first; the
  // blank that ends \fs20 belongs to the control word and adds nothing.
  for (const Case& c : rtf) EXPECT_EQ(RtfTextWidth(t, 0, c.text), c.want) << c.text;
  const Case html[] = {
      {"ab", 30},
      {"<b class=\"x>y\">ab</b> ", 30},  // a ">" inside a quoted value ends no tag
      {"a<BR>bb<br/>b", 40},
      {"a<bra>b", 30},                    // not a line break
  };
  for (const Case& c : html) EXPECT_EQ(HtmlTextWidth(t, 0, c.text), c.want) << c.text;
  // Turned text takes room by its number of lines, not by its letters: 3 lines of height 3 times
  // 20 give 180, and the two lines below give 120.
  EXPECT_EQ(RtfTextWidth(t, 90, "a\\par b\\par c"), 3 * 3 * 20);
  EXPECT_EQ(HtmlTextWidth(t, -90, "a<br>b"), 2 * 3 * 20);
  // Without a size entry the width is 0.
  EXPECT_EQ(HtmlTextWidth(nullptr, 0, "a"), 0);
}

}  // namespace
}  // namespace qor
