/*
 * Checks the helpers that turn a cell's text and style words into output markup. The escaping,
 * alignment and property helpers rewrite the variable passed to them, so each check reads that
 * variable after the call. StyledSpan returns its markup instead, and for RTF and flat ODS it also
 * works with tables the caller hands in, to whose entries the markup refers by number.
 */
#include <gtest/gtest.h>

#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {
namespace {

TEST(CellText, EscapingForHTMLAndRTF) {
  struct Case {
    const char* text;
    bool nbsp;
    const char* want;
  };
  // A CR LF pair makes one break, while a lone CR or LF makes one each; the flag changes the
  // spaces alone.
  const Case cases[] = {
      {"a < b & c", true, "a&nbsp;&lt;&nbsp;b&nbsp;&amp;&nbsp;c"},
      {"a < b & c", false, "a &lt; b &amp; c"},
      {"1\r\n2\r3\n4", false, "1<br/>2<br/>3<br/>4"},
      {"\"q\" > 'x'", false, "\"q\" > 'x'"},
  };
  for (const Case& c : cases) {
    DStr t = c.text;
    EscapeHTMLText(t, "<br/>", c.nbsp);
    EXPECT_EQ(t, c.want) << c.text;
  }
  // The backslashes put before the braces must not be escaped again, so the text's own backslash
  // is the single one doubled.
  DStr r = "{a\\b}\r\nc\nd";
  EscapeRTFText(r);
  EXPECT_EQ(r, "\\{a\\\\b\\}\\par c\\par d");
}

TEST(CellText, CutEntitiesRepaired) {
  struct Case {
    const char* text;
    const char* want;
  };
  // A cut entity is completed when its letters begin a known one ("&nbs"); otherwise the tail
  // goes, "&" included, as with "&q".
  const Case cases[] = {
      {"x &am", "x &amp;"},   {"x &l", "x &lt;"},    {"x &nbs", "x &nbsp;"},
      {"x &q", "x "},         {"x &", "x "},          {"x &amp;", "x &amp;"},
      {"&lt;abcdef", "&lt;abcdef"},  // the "&" lies further back than five characters
  };
  for (const Case& c : cases) {
    DStr t = c.text;
    FixCutEntity(t);
    EXPECT_EQ(t, c.want) << c.text;
  }
}

TEST(CellText, LineBreaksAndAlignment) {
  bool use = false, br = false;
  DStr m;
  GetLineBreakMarkup(rtFlatODS, true, use, m, br);
  EXPECT_TRUE(use);
  EXPECT_EQ(m, "</text:p><text:p>");
  EXPECT_FALSE(br);
  GetLineBreakMarkup(rtRTF, true, use, m, br);
  EXPECT_EQ(m, "<br/>");
  EXPECT_TRUE(br);
  GetLineBreakMarkup(rtText, true, use, m, br);
  EXPECT_FALSE(use);
  EXPECT_EQ(m, "");
  GetLineBreakMarkup(rtHTML, false, use, m, br);
  EXPECT_FALSE(use);

  DStr a = "keep";
  HTMLAlignTag(a, "");
  EXPECT_EQ(a, "keep");
  HTMLAlignTag(a, "c");
  EXPECT_EQ(a, "<Center>");
  HTMLAlignTag(a, "R");
  EXPECT_EQ(a, "<p Align=Right>");
  HTMLAlignTag(a, "x");
  EXPECT_EQ(a, "<p Align=Left>");
  RTFAlignWord(a, "j");
  EXPECT_EQ(a, "\\qj ");
  RTFAlignWord(a, "L");
  EXPECT_EQ(a, "\\ql ");
}

TEST(CellText, SpansByFormat) {
  // The colour's bytes run blue, green, red, so $FF0000 comes out as the HTML colour #0000FF.
  const DView style = "'Times New Roman' 10 B $FF0000";
  EXPECT_EQ(StyledSpan(rtHTML, style, "x", nullptr, nullptr, nullptr),
            "<span style=\"color:#0000FF;font-family:Times New Roman;font-size:10pt;\"><b>x</b></span>");
  EXPECT_EQ(StyledSpan(rtHTML, "iu", "x", nullptr, nullptr, nullptr),
            "<span style=\"\"><i><u>x</u></i></span>");
  EXPECT_EQ(StyledSpan(rtHTML, "", "x", nullptr, nullptr, nullptr), "x");  // nothing set
  EXPECT_EQ(StyledSpan(rtText, "B", "x", nullptr, nullptr, nullptr), "x");

  // A word that is not only B, I, U is read as a colour name.
  TCellProp p;
  DStr name;
  EXPECT_TRUE(ParseSpanStyle(nullptr, p, "bold", name, rtHTML, nullptr, nullptr, false));
  EXPECT_FALSE(p.FontStyleSet);
  EXPECT_EQ(p.FontColor, NoRepColor);
  EXPECT_TRUE(ParseSpanStyle(nullptr, p, "bUi 10.5", name, rtHTML, nullptr, nullptr, false));
  EXPECT_TRUE(p.FontStyle.Contains(dfsUnderline));
  EXPECT_EQ(p.FontSize, 21);

  TAutoFree<TRepColors> colors(New<TRepColors>());
  TAutoFree<TTextSizes> sizes(New<TTextSizes>());
  colors->FindOrAdd(0x111111);
  // With one colour registered beforehand this span gets \cf1. RTF sizes are in half points, so 12
  // becomes \fs24.
  EXPECT_EQ(StyledSpan(rtRTF, "'Arial' 12 $00FF00", "{a}", colors.get(), sizes.get(), nullptr),
            "{\\f0\\fs24\\cf1 \\{a\\}}");
  EXPECT_EQ(sizes->Count(), 1);

  TAutoFree<TRepStyles> textStyles(New<TRepStyles>(rtFlatODS));
  EXPECT_EQ(StyledSpan(rtFlatODS, "B", "x", nullptr, nullptr, textStyles.get()),
            "<text:span text:style-name=\"t0\">x</text:span>");
  // The shared table gives a new style the next name; "b" below finds the entry made for "B", as
  // case is ignored.
  EXPECT_EQ(StyledSpan(rtFlatODS, "I", "y", nullptr, nullptr, textStyles.get()),
            "<text:span text:style-name=\"t1\">y</text:span>");
  EXPECT_EQ(StyledSpan(rtFlatODS, "b", "z", nullptr, nullptr, textStyles.get()),
            "<text:span text:style-name=\"t0\">z</text:span>");
}

TEST(CellText, PropertySetters) {
  TCellProp p = DefaultCellProp;
  SetCellPropColor(p, "$0000FF");
  EXPECT_EQ(p.FontColor, 0x0000FF);
  SetCellPropBgColor(p, "nonsense");
  EXPECT_EQ(p.BgColor, NoRepColor);
  SetCellPropFontSize(p, "9.5");
  EXPECT_EQ(p.FontSize, 19);
  // The last argument is a mask of sides: 1 left, 2 top, 4 right, 8 bottom. Width "1" is stored as
  // 20, and the top, not in the mask, stays at -1 (unset).
  SetCellPropBorderWidth(p, "1", 1 | 8);
  EXPECT_EQ(p.Borders.Widths.Left, 20);
  EXPECT_EQ(p.Borders.Widths.Top, -1);
  EXPECT_EQ(p.Borders.Widths.Bottom, 20);
  // Lengths are kept in twentieths of a point: 2 / 25.4 * 1440 = 113.4, stored as 113.
  SetCellPropMargins(p, "2mm", 2);
  EXPECT_EQ(p.Margins.Top, 113);
  SetCellPropBorderStyle(p, "double", 4);
  EXPECT_EQ(p.Borders.Styles[2], lsDouble);
  SetCellPropBorderColor(p, "255", 15);
  EXPECT_EQ(p.Borders.Colors[3], 255);
  EXPECT_TRUE(TextToFontStyles("xbU").Contains(dfsBold));
  EXPECT_FALSE(TextToFontStyles("xbU").Contains(dfsItalic));
}

}  // namespace
}  // namespace qor
