/*
 * Pins the exact markup that a report row becomes on a spreadsheet page, in Excel-flavoured HTML
 * and in flat ODS, along with the column tags, sheet options, protection, print titles and sheet
 * file names around it. The row tests are tables of cases: each case's cell specs go through
 * WriteRecords, which builds a new SheetPage, adds the cells, finishes the row, writes it once per
 * record and hands back the texts and the style borders. Since every case has a page of its own,
 * style numbering restarts at r0 and cases cannot affect each other through the style list. The
 * ExcelHead tests call the head and path functions directly.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_fods.h"
#include "reports/output/qordalvo_hexcel.h"
#include "reports/output/qordalvo_sheetrow.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

// A sheet page made by hand: mask columns, the report's styles and the texts and properties the
// cells point at.
struct SheetPage {
  TAutoFree<TMaskSubCols> Mask{New<TMaskSubCols>()};
  TAutoFree<TRepStyles> Styles{New<TRepStyles>(rtHExcel)};
  TAutoFree<TRepColors> Colors{New<TRepColors>()};
  TAutoFree<TTextSizes> Sizes{New<TTextSizes>()};
  // Deques, because push_back on a deque leaves references to its existing elements valid. Cells
  // are given addresses into Texts and PropRefs, and PropRefs points into Props, so a vector that
  // moved its elements while growing would leave the earlier cells with dangling pointers.
  std::deque<DStr> Texts;
  std::deque<TCellProp> Props;
  // A cell argument takes the address of a property pointer, not of the property itself, so each
  // pointer needs a place of its own that lasts as long as the row.
  std::deque<PCellProp> PropRefs;
  // Declared last so that it is destroyed first, while the mask, styles, texts and properties it
  // was given still exist.
  TAutoFree<TVirRow> Row;

  // The row is made in the body, not in its member initializer, so that the mask already has its
  // columns when the row receives it.
  explicit SheetPage(std::initializer_list<int> widths, TRepType format = rtHExcel) {
    for (int w : widths) Mask->AddCol(w);
    Row.reset(New<TVirRow>(format, Styles.get(), Mask.get(), "", "", true, Colors.get(), Sizes.get()));
  }
};

// One cell of a case, filled by position in the tables below: a field inserted in the middle would
// shift the values of the long initializers. Column and sub-row bounds are zero-based and
// inclusive, so 0, 2 covers three columns and 0, 0 a single one.
struct CellSpec {
  int ColFrom, ColTo, SubRowFrom, SubRowTo;
  const char* Text;
  TCellHeightType Height = chtFix;
  THAlign HAlign = haNoSet;
  TVAlign VAlign = vaNoSet;
  TCellSplitType Split = cstNoSet;
  const char* Format = "";
  int Border = -1;  // every side
  // Describes a row span running over several records: 3, 0 is a span of three records of which
  // none is written yet. The default of 0, -1 means that the cell has no such span.
  int RowSpanCount = 0, RowSpanDone = -1;
  bool Visible = true;
  const char* Formula = "";
  // Longest piece of a split text. The default is too large to cut anything here, while 3 turns
  // "abcdefgh" into "abc", "def" and "gh".
  int Limit = 0x7FFFFFFF;
};

struct StyleSpec {
  int Left, Top, Right, Bottom;  // border widths of the style named
};

// The rows a record's row gives (one string per record) and the border widths of the styles made,
// in the order they were made.
struct SheetResult {
  std::vector<std::string> Records;
  std::vector<std::vector<int>> Borders;
};

// Builds one row from the specs and writes that same row `records` times. Nothing is added or
// reset between the writes, so a case can show how output changes from record to record.
SheetResult WriteRecords(std::initializer_list<int> mask, const std::vector<CellSpec>& cells, int records,
                         TRepType format = rtHExcel) {
  SheetPage page(mask, format);
  for (const CellSpec& s : cells) {
    page.Texts.push_back(ToDStr(s.Text));
    // Starts from the default property, so whatever a spec does not name keeps its default.
    TCellProp p = DefaultCellProp;
    p.HAlign = s.HAlign;
    p.VAlign = s.VAlign;
    p.SplitType = s.Split;
    p.SplitLimit = s.Limit;
    p.FormatText = ToDStr(s.Format);
    p.AuxText = ToDStr(s.Formula);
    // A negative Border leaves the default widths alone. They show up as -1 on all four sides in
    // the expected borders, which keeps "not set" distinct from a width of 0, the mark of a side
    // removed between two pieces.
    if (s.Border >= 0)
      p.Borders.Widths = {static_cast<std::int16_t>(s.Border), static_cast<std::int16_t>(s.Border),
                          static_cast<std::int16_t>(s.Border), static_cast<std::int16_t>(s.Border)};
    page.Props.push_back(p);
    page.PropRefs.push_back(&page.Props.back());
    TVirCellArgs a;
    a.ColFrom = s.ColFrom;
    a.ColTo = s.ColTo;
    a.SubRowFrom = s.SubRowFrom;
    a.SubRowTo = s.SubRowTo;
    a.HeightType = s.Height;
    a.RowSpanCount = s.RowSpanCount;
    a.RowSpanDone = s.RowSpanDone;
    a.Text = &page.Texts.back();
    a.Prop = &page.PropRefs.back();
    // Visibility is not among the arguments filled above, so it is set on the cell that AddCell
    // returns, before FinishCells sees the row.
    page.Row->AddCell(a)->Visible = s.Visible;
  }
  // Called once, after the last cell and before the first Write.
  page.Row->FinishCells();
  SheetResult r;
  // Each record gets an empty string of its own, so its entry holds that record's markup alone.
  // With a span of 3, 0 the first entry has RowSpan=3 and the next two leave the cell out.
  for (int i = 0; i < records; ++i) {
    DStr out;
    page.Row->Write(out);
    r.Records.push_back(FromDStr(out));
  }
  // Read after the last record, so that a style made at any point of the work above is included.
  // Entry i holds the borders of class r followed by i, in the order left, top, right, bottom.
  for (int i = 0; i < page.Styles->Count(); ++i) {
    const TBorders& b = page.Styles->GetItem(i)->Prop.Borders;
    r.Borders.push_back({b.Widths.Left, b.Widths.Top, b.Widths.Right, b.Widths.Bottom});
  }
  return r;
}

// The sheet row writer's cases: what a record's row gives in Excel-flavoured HTML, and the
// borders the pieces keep.
TEST(SheetRows, RowCasesInExcelHTML) {
  struct Case {
    const char* name;
    // The numbers behind this list live as long as the `cases` array, whose brace initializer they
    // belong to. A Case copied out of the test would refer to numbers that are gone.
    std::initializer_list<int> mask;
    std::vector<CellSpec> cells;
    int records;
    // One string per record, not per sheet row: a record whose text is split holds several tr
    // elements in its one string. The vectors are compared whole, so the count must equal
    // `records`.
    std::vector<std::string> rows;
    std::vector<std::vector<int>> borders;  // empty: not checked
  };
  // Cells with equal properties share a style: three plain cells are all r0, and in the head case
  // x and y reuse the r0 of N. Pieces get styles of their own when their borders differ. The text
  // cut into three gives {15, 15, 15, 0}, {15, 0, 15, 0} and {15, 0, 15, 15}, so only the outer
  // frame remains; the spread text does the same from left to right.
  const Case cases[] = {
      {"three single cells",
       {100, 200, 300},
       {{0, 0, 0, 0, "A"}, {1, 1, 0, 0, "B"}, {2, 2, 0, 0, "C"}},
       1,
       {"<tr><td class=r0>A<td class=r0>B<td class=r0>C</tr>"},
       {}},
      {"a split text of two lines beside a text of one: two sheet rows, the pieces lose the border between them",
       {100, 100},
       {{0, 0, 0, 0, "A", chtFix, haLeft, vaTop},
        {1, 1, 0, 0, "b1<BR>b2", chtFix, haLeft, vaTop, cstBreak, "", 15}},
       1,
       {"<tr><td class=r0 RowSpan=2>A<td class=r1>b1</tr><tr><td class=r2>b2</tr>"},
       {{-1, -1, -1, -1}, {15, 15, 15, 0}, {15, 0, 15, 15}}},
      {"the one-line text sits at the bottom when not aligned to the top",
       {100, 100},
       {{0, 0, 0, 0, "A"}, {1, 1, 0, 0, "b1<BR>b2", chtFix, haLeft, vaTop, cstBreak}},
       1,
       {"<tr><td class=r0 RowSpan=2>A<td class=r1>b1</tr><tr><td class=r2>b2</tr>"},
       {}},
      {"a text cut at its length limit: a first, a middle and a last piece",
       {100},
       {{0, 0, 0, 0, "abcdefgh", chtFix, haLeft, vaTop, cstBreak, "", 15, 0, -1, true, "", 3}},
       1,
       {"<tr><td class=r0>abc</tr><tr><td class=r1>def</tr><tr><td class=r2>gh</tr>"},
       {{15, 15, 15, 0}, {15, 0, 15, 0}, {15, 0, 15, 15}}},
      {"a right-aligned text in the text format over three columns is written spread, the text in the last",
       {100, 100, 100},
       {{0, 2, 0, 0, "T", chtFix, haRight, vaTop, cstNoSet, "\\@", 15}},
       1,
       {"<tr><td class=r0><td class=r1><td class=r2>T</tr>"},
       {{15, 15, 0, 15}, {0, 15, 0, 15}, {0, 15, 15, 15}}},
      {"a right-aligned number over three columns is one spanning cell",
       {100, 100, 100},
       {{0, 2, 0, 0, "7", chtFix, haRight, vaTop, cstNoSet, "0"}},
       1,
       {"<tr><td class=r0 ColSpan=3>7</tr>"},
       {}},
      {"a centred text over two columns is centred across them",
       {100, 100},
       {{0, 1, 0, 0, "T", chtFix, haCenter}},
       1,
       {"<tr><td class=r0 ColSpan=2 style=\"mso-ignore:colspan;text-align:center-across\" >T</tr>"},
       {}},
      {"a left-aligned text over two columns does not wrap",
       {100, 100},
       {{0, 1, 0, 0, "T", chtFix, haLeft}},
       1,
       {"<tr><td class=r0 ColSpan=2 style=\"mso-ignore:colspan;white-space:nowrap\" >T</tr>"},
       {}},
      {"head cells to the end of the row continue under a second sub-row",
       {100, 100, 100},
       {{0, 0, 0, 0, "N", chtToEnd}, {1, 2, 0, 0, "Group", chtFix, haCenter}, {1, 1, 1, 1, "x"}, {2, 2, 1, 1, "y"}},
       1,
       {"<tr><td class=r0 RowSpan=2>N<td class=r1 ColSpan=2 style=\"mso-ignore:colspan;text-align:center-across\" "
        ">Group</tr><tr><td class=r0>x<td class=r0>y</tr>"},
       {}},
      {"a running row span over three records is written once",
       {100, 100},
       {{0, 0, 0, 0, "S", chtFix, haLeft, vaTop, cstNoSet, "", -1, 3, 0}, {1, 1, 0, 0, "v"}},
       3,
       {"<tr><td class=r0 RowSpan=3>S<td class=r1>v</tr>", "<tr><td class=r1>v</tr>", "<tr><td class=r1>v</tr>"},
       {}},
      {"a cell hidden in the row keeps its column empty",
       {100, 100},
       {{0, 0, 0, 0, "A", chtFix, haNoSet, vaNoSet, cstNoSet, "", -1, 0, -1, false}, {1, 1, 0, 0, "B"}},
       1,
       {"<tr><td class=r0><td class=r0>B</tr>"},
       {}},
      {"a formula is escaped for its attribute",
       {100},
       {{0, 0, 0, 0, "3", chtFix, haNoSet, vaNoSet, cstNoSet, "", -1, 0, -1, true, "=IF(A1=\"a&b\";1;2)"}},
       1,
       {"<tr><td class=r0 x:fmla=\"=IF(A1=&quot;a&amp;b&quot;;1;2)\">3</tr>"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SheetResult r = WriteRecords(c.mask, c.cells, c.records);
    EXPECT_EQ(r.Records, c.rows);
    if (!c.borders.empty()) {
      EXPECT_EQ(r.Borders, c.borders);
    }
  }
}

// The cell covers two sub-rows but is hidden, and the record still yields an entry, an empty one
// without any tr. A hidden cell beside a visible one, in the table above, gives an empty td
// instead.
TEST(SheetRows, ARowWithoutVisibleCellsWritesNothing) {
  const SheetResult r = WriteRecords({100}, {{0, 0, 0, 1, "A", chtFix, haNoSet, vaNoSet, cstNoSet, "", -1, 0, -1, false}}, 1);
  EXPECT_EQ(r.Records, std::vector<std::string>{""});
}

// Widths scale by one factor: 1440 gives 3510.12528 and 720 exactly half of it. The second
// argument false adds display:none, the third the outline level, and a width of -1 gives a bare
// col tag that still holds the column's place.
TEST(ExcelHead, ColumnTagsGiveHiddenOutlinedAndWidths) {
  TAutoFree<TMaskSubCols> mask(New<TMaskSubCols>());
  mask->AddCol(1440);
  mask->AddCol(720, false, 2);
  mask->AddCol(-1);
  DStr out;
  WriteColumnTags(mask.get(), out);
  EXPECT_EQ(FromDStr(out),
            "<col style='mso-width-source:userset;mso-width-alt:3510.12528;'>"
            "<col style='display:none;mso-outline-level:2;mso-width-source:userset;mso-width-alt:1755.06264;'><col>");
}

TEST(ExcelHead, SheetOptionsPanesProtectionAndPrintTitles) {
  test::TRunFixture f;
  TRF* rf = f.RF;
  TExcelSheet sheet;
  // FREEZEROWS 2 alone: the active pane is the lower one.
  rf->FreezeRowsCount = 2;
  const std::string rows = FromDStr(SheetOptionsText(rf, sheet));
  EXPECT_NE(rows.find("<x:FreezePanes/><x:SplitHorizontal>2</x:SplitHorizontal><x:TopRowBottomPane>2</x:TopRowBottomPane>"
                      "<x:ActivePane>2</x:ActivePane><x:Panes>\r\n<x:Pane><x:Number>2</x:Number>"),
            std::string::npos)
      << rows;
  // The row count of 2 is still set, so both directions are now frozen and the active pane is 0.
  // Clearing the rows below leaves the column alone, with pane 1. These steps build on each other
  // and cannot be reordered.
  rf->CurPart->FreezeColsCount = 1;
  EXPECT_NE(FromDStr(SheetOptionsText(rf, sheet)).find("<x:LeftColumnRightPane>1</x:LeftColumnRightPane><x:ActivePane>0<"),
            std::string::npos);
  rf->FreezeRowsCount = 0;
  EXPECT_NE(FromDStr(SheetOptionsText(rf, sheet)).find("<x:ActivePane>1<"), std::string::npos);
  rf->ShowGrid = false;
  rf->Zoom = 80;
  // rfind with position 0 can match only at the start, so this checks a prefix and ignores the
  // text after it. The column count is still 1 here.
  EXPECT_EQ(FromDStr(SheetOptionsText(rf, TExcelSheet{})).rfind(
                "<x:Print><x:ValidPrinterInfo/></x:Print><x:Zoom>80</x:Zoom><x:DoNotDisplayGridlines/>"
                "<x:NoSummaryRowsBelowDetail/><x:NoSummaryColumnsRightDetail/>",
                0),
            0u);

  // Both selection options: no selection at all wins.
  TProtectRepOptions o;
  o.Include(proSelectUnlock);
  o.Include(proNoSelection);
  // Only contents are protected, yet objects and scenarios are written out as False. A permission
  // such as sorting is a bare tag, and the ones not included leave no tag at all.
  o.Include(proContents);
  o.Include(proAllowSort);
  EXPECT_EQ(FromDStr(SheetProtectionText(o)),
            "<x:ProtectContents>True</x:ProtectContents><x:ProtectObjects>False</x:ProtectObjects>"
            "<x:ProtectScenarios>False</x:ProtectScenarios><x:EnableSelection>NoSelection</x:EnableSelection>"
            "<x:AllowSort/>");

  // Print titles of a named sheet: the name before the columns and again before the rows.
  sheet.PrintTitleCols = "$A:$B";
  sheet.PrintTitleRows = "$1:$3";
  AddPrintTitles(sheet, ToDStr("Итоги"), 2);
  EXPECT_EQ(FromDStr(sheet.ExtraNames),
            "<x:ExcelName><x:Name>Print_Titles</x:Name><x:SheetIndex>2</x:SheetIndex>"
            "<x:Formula>='Итоги'!$A:$B,'Итоги'!$1:$3</x:Formula></x:ExcelName>");
  // A quote or "&" in a sheet name never breaks the XML.
  sheet.ExtraNames.clear();
  // Without title columns the formula holds the rows alone, with no comma. The names were cleared
  // first so that the search sees just the text of this call.
  sheet.PrintTitleCols.clear();
  AddPrintTitles(sheet, ToDStr("A&B"), 1);
  EXPECT_NE(FromDStr(sheet.ExtraNames).find("<x:Formula>='A&amp;B'!$1:$3</x:Formula>"), std::string::npos);
}

// The same writer in flat ODS: spans as attributes with their covered cells, no spread writing
// nor centring across (the spreadsheet spans), texts as paragraphs, escaped "]]>".
TEST(SheetRows, RowCasesInFlatODS) {
  InstallODSRowWriter();
  struct Case {
    const char* name;
    std::initializer_list<int> mask;
    std::vector<CellSpec> cells;
    int records;
    std::vector<std::string> rows;
  };
  // Opens every expected sheet row. A record that gives two sheet rows joins two of these in one
  // string.
  const std::string row = "<table:table-row table:style-name=\"RD\">";
  // Unlike the HTML, a position hidden by a span still gets an element here: one covered cell for
  // a span of two columns, a single one repeated twice for three columns, and one in each later
  // row under a row span. Leaving it out would move the following cells to the left.
  const Case cases[] = {
      {"three single cells",
       {100, 200, 300},
       {{0, 0, 0, 0, "A"}, {1, 1, 0, 0, "B"}, {2, 2, 0, 0, ""}},
       1,
       {row + "<table:table-cell table:style-name=\"r0\"><text:p>A</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r0\"><text:p>B</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r0\"></table:table-cell></table:table-row>"}},
      {"a split text of two lines beside a text of one",
       {100, 100},
       {{0, 0, 0, 0, "A", chtFix, haLeft, vaTop},
        {1, 1, 0, 0, "b1<BR>b2", chtFix, haLeft, vaTop, cstBreak, "", 15}},
       1,
       {row + "<table:table-cell table:style-name=\"r0\" table:number-rows-spanned=\"2\"><text:p>A</text:p>"
              "</table:table-cell><table:table-cell table:style-name=\"r1\"><text:p>b1</text:p></table:table-cell>"
              "</table:table-row>" +
        row + "<table:covered-table-cell /><table:table-cell table:style-name=\"r2\"><text:p>b2</text:p>"
              "</table:table-cell></table:table-row>"}},
      {"a right-aligned text over three columns spans them",
       {100, 100, 100},
       {{0, 2, 0, 0, "T]]>", chtFix, haRight, vaTop, cstNoSet, "\\@", 15}},
       1,
       {row + "<table:table-cell table:style-name=\"r0\" table:number-columns-spanned=\"3\"><text:p>T]]&gt;</text:p>"
              "</table:table-cell><table:covered-table-cell table:number-columns-repeated=\"2\"/></table:table-row>"}},
      {"head cells to the end of the row continue under a second sub-row",
       {100, 100, 100},
       {{0, 0, 0, 0, "N", chtToEnd}, {1, 2, 0, 0, "Group", chtFix, haCenter}, {1, 1, 1, 1, "x"}, {2, 2, 1, 1, "y"}},
       1,
       {row + "<table:table-cell table:style-name=\"r0\" table:number-rows-spanned=\"2\"><text:p>N</text:p>"
              "</table:table-cell><table:table-cell table:style-name=\"r1\" table:number-columns-spanned=\"2\">"
              "<text:p>Group</text:p></table:table-cell><table:covered-table-cell/></table:table-row>" +
        row + "<table:covered-table-cell /><table:table-cell table:style-name=\"r0\"><text:p>x</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r0\"><text:p>y</text:p></table:table-cell></table:table-row>"}},
      {"a running row span over three records: covered in the records after its first",
       {100, 100},
       {{0, 0, 0, 0, "S", chtFix, haLeft, vaTop, cstNoSet, "", -1, 3, 0}, {1, 1, 0, 0, "v"}},
       3,
       {row + "<table:table-cell table:style-name=\"r0\" table:number-rows-spanned=\"3\"><text:p>S</text:p>"
              "</table:table-cell><table:table-cell table:style-name=\"r1\"><text:p>v</text:p></table:table-cell>"
              "</table:table-row>",
        row + "<table:covered-table-cell /><table:table-cell table:style-name=\"r1\"><text:p>v</text:p></table:table-cell>"
              "</table:table-row>",
        row + "<table:covered-table-cell /><table:table-cell table:style-name=\"r1\"><text:p>v</text:p></table:table-cell>"
              "</table:table-row>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteRecords(c.mask, c.cells, c.records, rtFlatODS).Records, c.rows);
  }
}

// The path keeps its directory and raw letters because it names a file on disk. The reference
// keeps just the last folder and encodes it byte by byte: each Cyrillic letter is two bytes in
// UTF-8, so "О" becomes %D0%9E, and the space becomes %20. The folder reference also drops the
// leading "./" and the final slash.
TEST(ExcelHead, SheetFileReferencesArePercentEncodedUtf8) {
  EXPECT_EQ(SheetFilePath("/tmp/x/Отчёт.files", 3), "/tmp/x/Отчёт.files/f3.htm");
  EXPECT_EQ(FromDStr(SheetFileReference("/tmp/x/Отчёт 1.files", 3)), "%D0%9E%D1%82%D1%87%D1%91%D1%82%201.files/f3.htm");
  EXPECT_EQ(FromDStr(SheetFolderReference("./a.files/")), "a.files");
}

}  // namespace
}  // namespace qor
