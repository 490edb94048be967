/*
 * Builds table rows by hand and compares the HTML and RTF written for them character by character,
 * together with the CSS, RTF cell words, font table and style sheet behind them. A page object
 * owns what the rows share: mask columns, styles, colours and fonts. A row gets its cells first,
 * is finished once, and is then written once per record, because its cells carry running spans
 * from one write to the next. Class names such as r0 and r1 follow the order in which styles are
 * first met, so that order is part of the expected text.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_html.h"
#include "reports/output/qordalvo_rtfout.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {
namespace {

// A page of markup output made by hand: mask columns, the report's styles, colours and fonts,
// and the texts and properties the cells point at.
struct MarkupPage {
  TAutoFree<TMaskSubCols> Mask{New<TMaskSubCols>()};
  TAutoFree<TRepStyles> Styles{New<TRepStyles>(rtHTML)};
  TAutoFree<TRepColors> Colors{New<TRepColors>()};
  TAutoFree<TTextSizes> Sizes{New<TTextSizes>()};
  // Cells keep pointers to these elements. A deque leaves its elements in place when one is added
  // at the end, whereas a growing vector would move them.
  std::deque<DStr> Texts;
  std::deque<TCellProp> Props;
  // A cell takes the address of a pointer to its properties, so the pointers themselves need a
  // lasting place too.
  std::deque<PCellProp> PropRefs;
  // Declared last and so destroyed first, while the styles, colours and fonts the rows point at
  // still exist.
  std::vector<TAutoFree<TVirRow>> Rows;

  MarkupPage(std::initializer_list<int> widths) {
    for (int w : widths) Mask->AddCol(w);
  }
  TVirRow* NewRow(TRepType format) {
    Rows.emplace_back(New<TVirRow>(format, Styles.get(), Mask.get(), "", "", true, Colors.get(), Sizes.get()));
    return Rows.back().get();
  }
  struct CellSpec {
    int ColFrom, ColTo, SubRowFrom, SubRowTo;
    const char* Text;
    TCellHeightType Height = chtFix;
    // RowSpanDone counts the records a running span has already covered: 0 starts one, and -1
    // means the cell has none.
    int RowSpanCount = 0, RowSpanDone = -1;
    // This value has to style the same as the rotation in DefaultCellProp, or plain cells would
    // not come out as class r0.
    std::int16_t Rotation = -32768;
  };
  TVirCell* Cell(TVirRow* row, const CellSpec& s) {
    Texts.push_back(ToDStr(s.Text));
    TCellProp p = DefaultCellProp;
    p.Rotation = s.Rotation;
    Props.push_back(p);
    PropRefs.push_back(&Props.back());
    TVirCellArgs a;
    a.ColFrom = s.ColFrom;
    a.ColTo = s.ColTo;
    a.SubRowFrom = s.SubRowFrom;
    a.SubRowTo = s.SubRowTo;
    a.HeightType = s.Height;
    a.RowSpanCount = s.RowSpanCount;
    a.RowSpanDone = s.RowSpanDone;
    a.Text = &Texts.back();
    a.Prop = &PropRefs.back();
    return row->AddCell(a);
  }
  // The row written once per record (cells keep their running spans between the writes).
  std::vector<std::string> Write(TRepType format, const std::vector<CellSpec>& cells, int records = 1) {
    TVirRow* row = NewRow(format);
    for (const CellSpec& c : cells) Cell(row, c);
    // Called once, after the last cell and before the first write.
    row->FinishCells();
    std::vector<std::string> out;
    for (int r = 0; r < records; ++r) {
      DStr s;
      row->Write(s);
      out.push_back(FromDStr(s));
    }
    return out;
  }
};

// The row cases of both writers as one table: what a record's row gives in HTML and in RTF.
TEST(MarkupRows, RowCasesInHTMLAndRTF) {
  // One set of cells is written in both formats. HTML gives a spanning cell once with its counts,
  // while RTF repeats it in each row it covers, as \clvmgf at the start and \clvmrg after that.
  struct Case {
    const char* name;
    std::initializer_list<int> mask;
    std::vector<MarkupPage::CellSpec> cells;
    int records;
    std::vector<std::string> html, rtf;
  };
  // The \cellx words hold right edges, summed from the mask widths: 100, 200 and 300 give 100, 300
  // and 600. Empty leading sub-rows appear in HTML but not in RTF. A rotation of 45 gets a class
  // of its own in HTML but no word in RTF, which has words here only for 90 and -90.
  const Case cases[] = {
      {"three single cells",
       {100, 200, 300},
       {{0, 0, 0, 0, "A"}, {1, 1, 0, 0, "B"}, {2, 2, 0, 0, "C"}},
       1,
       {"<tr><td class=r0>A<td class=r0>B<td class=r0>C</tr>"},
       {"{\\qc A\\cell}{\\qc B\\cell}{\\qc C\\cell}{\\trowd \\clvertalc \\cellx100 \\clvertalc \\cellx300 "
        "\\clvertalc \\cellx600 \\row}"}},
      {"a first cell in sub-row 2",
       {100},
       {{0, 0, 2, 2, "X"}},
       1,
       {"<tr></tr><tr></tr><tr><td class=r0>X</tr>"},
       {"{\\qc X\\cell}{\\trowd \\clvertalc \\cellx100 \\row}"}},
      {"a cell over three mask columns and two sub-rows",
       {100, 100, 100, 100},
       {{0, 2, 0, 1, "A"}, {3, 3, 0, 0, "B"}, {3, 3, 1, 1, "C"}},
       1,
       {"<tr><td class=r0 ColSpan=3 RowSpan=2>A<td class=r0>B</tr><tr><td class=r0>C</tr>"},
       {"{\\qc A\\cell}{\\qc B\\cell}{\\trowd \\clvmgf\\clvertalc \\cellx300 \\clvertalc \\cellx400 \\row}\r\n"
        "{\\qc \\cell}{\\qc C\\cell}{\\trowd \\clvmrg\\clvertalc \\cellx300 \\clvertalc \\cellx400 \\row}"}},
      {"a running row span over four records",
       {100, 100},
       {{0, 0, 0, 0, "S", chtFix, 4, 0}, {1, 1, 0, 0, "v"}},
       4,
       {"<tr><td class=r0 RowSpan=4>S<td class=r0>v</tr>", "<tr><td class=r0>v</tr>", "<tr><td class=r0>v</tr>",
        "<tr><td class=r0>v</tr>"},
       {"{\\qc S\\cell}{\\qc v\\cell}{\\trowd \\clvmgf\\clvertalc \\cellx100 \\clvertalc \\cellx200 \\row}",
        "{\\qc S\\cell}{\\qc v\\cell}{\\trowd \\clvmrg\\clvertalc \\cellx100 \\clvertalc \\cellx200 \\row}",
        "{\\qc S\\cell}{\\qc v\\cell}{\\trowd \\clvmrg\\clvertalc \\cellx100 \\clvertalc \\cellx200 \\row}",
        "{\\qc S\\cell}{\\qc v\\cell}{\\trowd \\clvmrg\\clvertalc \\cellx100 \\clvertalc \\cellx200 \\row}"}},
      {"head cells to the end of the row continue under a second sub-row",
       {100, 100, 100},
       {{0, 0, 0, 0, "N", chtToEnd}, {1, 2, 0, 0, "Group", chtFix}, {1, 1, 1, 1, "x", chtFix}, {2, 2, 1, 1, "y", chtFix}},
       1,
       {"<tr><td class=r0 RowSpan=2>N<td class=r0 ColSpan=2>Group</tr><tr><td class=r0>x<td class=r0>y</tr>"},
       {"{\\qc N\\cell}{\\qc Group\\cell}{\\trowd \\clvmgf\\clvertalc \\cellx100 \\clvertalc \\cellx300 \\row}\r\n"
        "{\\qc \\cell}{\\qc x\\cell}{\\qc y\\cell}{\\trowd \\clvmrg\\clvertalc \\cellx100 \\clvertalc \\cellx200 "
        "\\clvertalc \\cellx300 \\row}"}},
      {"rotation words and an empty cell",
       {100, 100, 100},
       {{0, 0, 0, 0, "up", chtFix, 0, -1, 90}, {1, 1, 0, 0, "down", chtFix, 0, -1, -90},
        {2, 2, 0, 0, "  ", chtFix, 0, -1, 45}},
       1,
       {"<tr><td class=r1>up<td class=r2>down<td class=r3><BR></tr>"},
       {"{\\qc up\\cell}{\\qc down\\cell}{\\qc   \\cell}{\\trowd \\cltxbtlr\\clvertalc \\cellx100 "
        "\\cltxtbrl\\clvertalc \\cellx200 \\clvertalc \\cellx300 \\row}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each format gets a fresh page, so class numbers and running spans start anew.
    MarkupPage html(c.mask);
    // r0 is the plain cell's style in every case; the rotated cells come after it.
    html.Styles->FindCellStyle(DefaultCellProp);
    EXPECT_EQ(html.Write(rtHTML, c.cells, c.records), c.html);
    MarkupPage rtf(c.mask);
    EXPECT_EQ(rtf.Write(rtRTF, c.cells, c.records), c.rtf);
  }
}

TEST(MarkupRows, EqualFormattingSharesAClassAndATdStyleGivesNone) {
  MarkupPage page({100, 100});
  TVirRow* row = page.NewRow(rtHTML);
  page.Cell(row, {0, 0, 0, 0, "a"});
  page.Cell(row, {1, 1, 0, 0, "b"});
  row->FinishCells();
  DStr s;
  row->Write(s);
  EXPECT_EQ(FromDStr(s), "<tr><td class=r0>a<td class=r0>b</tr>");
  // The two cells have separate property objects, so styles are matched by their values and not by
  // address.
  EXPECT_EQ(page.Styles->Count(), 1);
  // A style named after the element itself applies without a class, so the attribute is dropped.
  // The rename comes after the first write and still takes effect, so the name is read anew at
  // each write.
  page.Styles->GetItem(0)->Name = "td";
  // The string still holds the first row, yet only the new one is expected: Write replaces the
  // contents and does not append.
  row->Write(s);
  EXPECT_EQ(FromDStr(s), "<tr><td>a<td>b</tr>");
}

TEST(MarkupRows, HiddenAndOutlinedRowStarts) {
  struct Case {
    bool hidden;
    int level;
    const char* start;
  } cases[] = {
      {false, 0, "<tr>"},
      {true, 0, "<tr style='display:none;'>"},
      {false, 2, "<tr style='mso-outline-level:2;'>"},
      {true, 1, "<tr style='display:none;mso-outline-level:1;'>"},
  };
  for (const Case& c : cases) {
    DStr s;
    WriteRowStart(s, c.hidden, c.level);
    EXPECT_EQ(s, c.start);
  }
}

TEST(MarkupCells, CellCSSWritesEveryDeclarationInItsOrder) {
  TCellProp p = DefaultCellProp;
  p.HAlign = haCenter;
  p.VAlign = vaBottom;
  // Sides run left, top, right, bottom, in twips: 20, 15 and 30 give 1, 0.75 and 1.5 points.
  p.Borders.Widths = {20, 0, 15, 30};
  p.Borders.Styles = {lsSolid, lsNone, lsDouble, lsDotted};
  // Colours keep red in the lowest byte, so 0x0000FF is written as #FF0000. A side that has a line
  // but no colour is written as Black.
  p.Borders.Colors = {0x0000FF, NoRepColor, NoRepColor, 0xFF0000};
  // CSS lists padding from the top clockwise, so left 20, top 40, right 60 and bottom 0 come out
  // as 2, 3, 0 and 1 points.
  p.Margins = {20, 40, 60, 0};
  p.FontName = "Arial";
  p.FontSize = 24;
  p.FontColor = 0x0000FF;
  p.BgColor = 0x00FF00;
  p.FontStyleSet = true;
  p.FontStyle = TDalvoFontStyles{dfsBold, dfsItalic};
  p.FormatText = "0.00";
  p.Wrap = wWrap;
  p.Rotation = 90;
  DStr css;
  CellCSS(css, p);
  EXPECT_EQ(css,
            "text-align:center;vertical-align:Bottom;border-left:solid #FF0000 1PT;border-top:none;"
            "border-right:double Black 0.75PT;border-bottom:dotted #0000FF 1.5PT;padding:2PT 3PT 0PT 1PT;"
            "font-family:Arial;font-size:12pt;color:#FF0000;background:#00FF00;font-weight:700;"
            "font-style:italic;text-decoration:none;mso-number-format:\"0.00\";white-space:normal;mso-rotate:90;");
  // Nothing set: left, top, no borders, no padding, the window's colours.
  DStr plain;
  // Font, weight, number format, wrapping and rotation are left out when unset, while alignment,
  // borders, padding and colours are written regardless.
  CellCSS(plain, DefaultCellProp);
  EXPECT_EQ(plain,
            "text-align:left;vertical-align:Top;border-left:none;border-top:none;border-right:none;"
            "border-bottom:none;padding:0PT 0PT 0PT 0PT;color:windowtext;background:window;");
}

TEST(MarkupCells, RTFCellWordsOfAStyledCell) {
  MarkupPage page({1000});
  TVirRow* row = page.NewRow(rtRTF);
  // The fonts join the list before the cell is written, which makes Arial number 1 and gives the
  // \f1 expected below.
  page.Sizes->FindTextSizeByName("Times");
  page.Sizes->FindTextSizeByName("Arial");
  TCellProp p = DefaultCellProp;
  p.HAlign = haRight;
  p.VAlign = vaTop;
  // A zero margin gives no word: left, right and bottom appear as \li30, \ri40 and \sa10, and the
  // top is missing.
  p.Margins = {30, 0, 40, 10};
  p.FontColor = 0x0000FF;
  p.BgColor = 0xC0C0C0;
  p.FontStyleSet = true;
  p.FontStyle = TDalvoFontStyles{dfsBold, dfsUnderline};
  p.FontName = "Arial";
  p.FontSize = 20;
  // Sides with width -1 are left out of the RTF definition altogether.
  p.Borders.Widths = {10, -1, -1, 30};
  p.Borders.Styles = {lsSolid, lsNone, lsNone, lsDouble};
  DStr texts, defs;
  // Contents and definitions go to separate strings because a row lists all its cell texts before
  // \trowd and the definitions. The text arrives already escaped and is written unchanged.
  WriteRTFCell(row, texts, defs, p, "1\\{2\\}", 1000);
  EXPECT_EQ(texts, "{\\qr\\li30\\ri40\\sa10 \\cf0\\b\\ul\\f1\\fs20 1\\{2\\}\\cell}");
  EXPECT_EQ(defs, "\\clvertalt\\clcbpat1\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrdb\\brdrw30 \\cellx1000 ");
  // The font number comes from an index that follows the list as fonts join it.
  EXPECT_EQ(RTFFontNumberOf(page.Sizes.get(), "Arial"), "1");
  // Asking for a font not yet in the list adds it, so the number is 2 and the table below has
  // three entries.
  EXPECT_EQ(RTFFontNumberOf(page.Sizes.get(), "Courier New"), "2");
  EXPECT_EQ(RTFFontTable(*page.Sizes), "{\\fonttbl\\f0 Times;\\f1 Arial;\\f2 Courier New;}");
}

TEST(MarkupCells, StyleSheetListsClassesAndFixedStyles) {
  TAutoFree<TRepStyles> styles(New<TRepStyles>(rtHTML));
  // Without styles there is no empty style element, just an empty string.
  EXPECT_EQ(BuildStyleSheet(styles.get()), "");
  TCellProp p = DefaultCellProp;
  styles->FindCellStyle(p);
  // A fixed style is written under its selector as given, while a cell style gets a dot before its
  // name.
  styles->AddFixStyle("@page", "margin:1in 1in 1in 1in;", false);
  EXPECT_EQ(BuildStyleSheet(styles.get()),
            "<style><!--.r0{text-align:left;vertical-align:Top;border-left:none;border-top:none;border-right:none;"
            "border-bottom:none;padding:0PT 0PT 0PT 0PT;color:windowtext;background:window;}\r\n"
            "@page{margin:1in 1in 1in 1in;}\r\n--></style>");
  // Twenty twips make a point, and trailing zeros are not written: 15 gives 0.75 and 40 gives 2.
  EXPECT_EQ(TwipsToPoints(15), "0.75");
  EXPECT_EQ(TwipsToPoints(40), "2");
}

}  // namespace
}  // namespace qor
