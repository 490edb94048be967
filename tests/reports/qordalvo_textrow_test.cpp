#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "reports/output/qordalvo_virrow.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

// Golden files hold the rows as the document writer stores them, in UTF-8 for review: each row a
// piece followed by LF, its own lines joined by CR LF. QOR_UPDATE_GOLDEN=1 rewrites them (read the
// diff).
std::string Readable(DView written) { return FromDStr(written); }

void ExpectGolden(const std::string& name, DView written) { test::ExpectGoldenText(name, Readable(written)); }

// A page of text output: mask columns, rows and the texts and properties their cells point at.
struct Page {
  TAutoFree<TMaskSubCols> Mask{New<TMaskSubCols>()};
  std::deque<DStr> Texts;
  std::deque<TCellProp> Props;
  std::deque<PCellProp> PropRefs;
  std::vector<TAutoFree<TVirRow>> Rows;

  explicit Page(std::initializer_list<int> widths) {
    for (int w : widths) Mask->AddCol(w);
  }
  TVirRow* NewRow(DView topSep = "", DView bottomSep = "", bool layout = true) {
    Rows.emplace_back(New<TVirRow>(rtText, nullptr, Mask.get(), topSep, bottomSep, layout, nullptr,
                                   nullptr));
    return Rows.back().get();
  }
  // A cell showing text (UTF-8 here, Windows-1251 in the cell) with the given alignment.
  TVirCell* Cell(TVirRow* row, TVirCellArgs a, const char* text, THAlign h = haLeft,
                 TWrap wrap = wWrap, TVAlign v = vaTop) {
    Texts.push_back(ToDStr(text));
    TCellProp p = DefaultCellProp;
    p.HAlign = h;
    p.VAlign = v;
    p.Wrap = wrap;
    Props.push_back(p);
    PropRefs.push_back(&Props.back());
    a.Text = &Texts.back();
    a.Prop = &PropRefs.back();
    return row->AddCell(a);
  }
  static TVirCellArgs Cols(int from, int to, DView left = "|", DView right = "") {
    TVirCellArgs a;
    a.ColFrom = from;
    a.ColTo = to;
    a.LeftSide = DStr(left);
    a.RightSide = DStr(right);
    a.LeftExtra = static_cast<int>(left.size());
    a.RightExtra = static_cast<int>(right.size());
    return a;
  }
  static void Set(TVirCell* c, const char* text) { *const_cast<DStr*>(c->Text) = ToDStr(text); }
};

DStr Write(TVirRow* row) {
  DStr r;
  row->Write(r);
  return r;
}

TEST(TextRows, AReportTableWithWrappedCyrillicText) {
  Page page({4, 16, 11});
  TVirRow* head = page.NewRow("|-");
  head->HasTopSep = true;
  page.Cell(head, Page::Cols(0, 0), "№", haCenter);
  page.Cell(head, Page::Cols(1, 1), "Наименование", haCenter);
  page.Cell(head, Page::Cols(2, 2, "|", "|"), "Сумма", haCenter);
  head->FinishCells();

  TVirRow* body = page.NewRow("", "|-");
  body->HasBottomSep = false;
  TVirCell* n = page.Cell(body, Page::Cols(0, 0), "", haRight);
  TVirCell* name = page.Cell(body, Page::Cols(1, 1), "");
  TVirCell* sum = page.Cell(body, Page::Cols(2, 2, "|", "|"), "", haRight);
  body->FinishCells();

  TVirRow* tail = page.NewRow("|=", "-");
  tail->HasTopSep = tail->HasBottomSep = true;
  page.Cell(tail, Page::Cols(0, 1), "Итого", haRight);
  page.Cell(tail, Page::Cols(2, 2, "|", "|"), "3 578,50", haRight);
  tail->FinishCells();

  struct Rec {
    const char* n;
    const char* name;
    const char* sum;
  };
  const Rec recs[] = {
      {"1", "Болты стальные оцинкованные М8", "1 200,00"},
      {"2", "Гайки", "78,50"},
      {"3", "Шайбы пружинные для крепления опор", "2 300,00"},
  };
  DStr out = Write(head);
  for (const Rec& r : recs) {
    Page::Set(n, r.n);
    Page::Set(name, r.name);
    Page::Set(sum, r.sum);
    out += "\n" + Write(body);
  }
  out += "\n" + Write(tail);
  ExpectGolden("table", out);
}

TEST(TextRows, MultiLevelCellsSpreadTheExcess) {
  // A chtFix cell over sub-rows 0..2 with 7 lines; one-line cells in each sub-row: 2, 2, 3.
  Page page({6, 8});
  TVirRow* row = page.NewRow();
  TVirCellArgs fix = Page::Cols(0, 0);
  fix.SubRowFrom = 0;
  fix.SubRowTo = 2;
  fix.HeightType = chtFix;
  page.Cell(row, fix, "1\n2\n3\n4\n5\n6\n7");
  for (int s = 0; s < 3; ++s) {
    TVirCellArgs a = Page::Cols(1, 1, "|", "|");
    a.SubRowFrom = a.SubRowTo = s;
    a.HeightType = chtOneLevel;
    page.Cell(row, a, s == 0 ? "верх" : s == 1 ? "центр" : "низ", s == 1 ? haCenter : haLeft,
              wWrap, s == 2 ? vaBottom : vaTop);
  }
  row->FinishCells();
  EXPECT_FALSE(row->AllInFirstSubRow);
  EXPECT_TRUE(row->HasLevelCells);
  const DStr out = Write(row);
  EXPECT_EQ(row->SubRowHeights, (std::vector<std::int32_t>{2, 2, 3}));
  ExpectGolden("levels", out);
}

TEST(TextRows, RunningRowSpanOverThreeRecords) {
  Page page({10, 5});
  TVirRow* row = page.NewRow();
  TVirCellArgs span = Page::Cols(0, 0);
  span.RowSpanDone = 0;
  span.RowSpanCount = 3;
  TVirCell* group = page.Cell(row, span, "Склад № 1 на улице Заводской");
  TVirCell* v = page.Cell(row, Page::Cols(1, 1, "|", "|"), "");
  row->FinishCells();
  DStr out;
  for (const char* value : {"10", "20", "30"}) {
    Page::Set(v, value);
    if (!out.empty()) out += "\n";
    out += Write(row);
  }
  EXPECT_EQ(group->RowSpanDone, 3);
  EXPECT_TRUE(group->Lines.empty());
  ExpectGolden("rowspan", out);
}

TEST(TextRows, MaxLinesSeparatorsAndNoColumnFormatting) {
  Page page({8, 8});
  TVirRow* row = page.NewRow();
  TVirCellArgs a = Page::Cols(0, 0);
  a.MaxLines = 2;
  page.Cell(row, a, "раз два три четыре пять шесть семь восемь");
  TVirCellArgs b = Page::Cols(1, 1, "|", "|");
  b.SepThreshold = 1;
  b.SepTop = "=";
  b.SepBottom = "|.";
  b.AltSidesThreshold = 1;
  b.AltLeftSide = "!";
  b.AltRightSide = "!";
  TVirCell* long3 = page.Cell(row, b, "abc def ghi", haCenter);
  row->FinishCells();
  EXPECT_TRUE(row->HasSepCells);
  DStr out = Write(row);
  Page::Set(long3, "ab");  // one line: no separators, the usual sides
  out += "\n" + Write(row);

  TVirRow* raw = page.NewRow("", "", false);
  page.Cell(raw, Page::Cols(0, 0, "<", ">"), "без колонок");
  page.Cell(raw, Page::Cols(1, 1, "[", "]"), "x");
  raw->FinishCells();
  const DStr rawText = Write(raw);
  EXPECT_EQ(rawText.find('\n'), DStr::npos);
  out += "\n" + rawText;
  ExpectGolden("maxlines", out);
}

TEST(TextRows, EdgeCases) {
  Page page({3, 2});
  TVirRow* row = page.NewRow("|", "");
  EXPECT_EQ(row->AddCell(Page::Cols(-1, 0)), nullptr);
  TVirCellArgs fix = Page::Cols(0, 0);
  fix.SubRowFrom = 2;
  fix.SubRowTo = 1;  // below its start: the reach stays at 2
  fix.HeightType = chtFix;
  row->AddCell(fix);
  EXPECT_EQ(row->MaxSubRow, 2);
  // Sides wider than the columns: a negative text width, filled with nothing.
  TVirCell* narrow = row->AddCell(Page::Cols(1, 1, "<<", ">>"));
  EXPECT_EQ(narrow->TextWidth, -2);
  EXPECT_EQ(row->PageSeparator("|-"), "|--<<");   // cut to the page width
  EXPECT_EQ(row->PageSeparator("ab"), "ababa");
  EXPECT_EQ(row->PageSeparator(""), "");

  // Empty texts and no frame lines: one line of sides and blanks.
  Page p2({3, 4});
  TVirRow* empty = p2.NewRow();
  p2.Cell(empty, Page::Cols(0, 0), "");
  p2.Cell(empty, Page::Cols(1, 1, "|", "|"), "");
  empty->FinishCells();
  EXPECT_EQ(Write(empty), "|  |  |");
  // A "|" pattern narrower than the page is padded with its own fill.
  EXPECT_EQ(empty->PageSeparator("|-"), "|--|--|");
  // Odd padding: the smaller half on the left.
  Page p3({6});
  TVirRow* c = p3.NewRow();
  p3.Cell(c, Page::Cols(0, 0, "", ""), "ab", haCenter);
  c->FinishCells();
  EXPECT_EQ(Write(c), "  ab  ");
  Page p4({5});
  TVirRow* c5 = p4.NewRow();
  p4.Cell(c5, Page::Cols(0, 0, "", ""), "ab", haCenter);
  c5->FinishCells();
  EXPECT_EQ(Write(c5), " ab  ");

  // Formats without a writer write nothing.
  TAutoFree<TVirRow> none(New<TVirRow>(rtDalvo, nullptr, p4.Mask.get(), "", "", true, nullptr, nullptr));
  DStr r = "old";
  none->Write(r);
  EXPECT_EQ(r, "");
}

TEST(TextRows, AColumnPlaceWithoutACellEndsTheLine) {
  Page page({3, 3, 3});
  TVirRow* row = page.NewRow();
  auto byVal = [](int col, int subRow) {
    TVirCellArgs a = Page::Cols(col, col);
    a.SubRowFrom = a.SubRowTo = subRow;
    a.HeightType = chtByVal;
    return a;
  };
  page.Cell(row, byVal(0, 0), "a");
  page.Cell(row, byVal(1, 0), "b\nb\nb");
  page.Cell(row, byVal(2, 0), "c\nc");
  page.Cell(row, byVal(0, 1), "d");  // below "a": line 1 only
  row->FinishCells();
  // Line 2: nothing covers column 0, so the line ends there although "b" goes on.
  EXPECT_EQ(Write(row), "|a |b |c \r\n|d |b |c \r\n");
}

}  // namespace
}  // namespace qor
