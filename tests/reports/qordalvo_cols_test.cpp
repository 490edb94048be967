/*
 * Checks the report's column model: how a column gathers totals and widths, how a column list
 * finds, places and orders its columns, and how heading cells are laid out on a grid. Values go in
 * through a column's Value, AddToTotals adds them to one total per level, and GetTotal or a
 * hide-if condition reads the result until a level is cleared. Widths are measured first and
 * clamped afterwards. Lists derived from the columns hold plain pointers, so they have to follow
 * each insertion and deletion.
 */
#include <gtest/gtest.h>

#include "reports/model/qordalvo_cols.h"

namespace qor {
namespace {

// NewCol appends to Cols, which owns the column; the returned pointer is good until the column is
// deleted or the list goes.
struct ColsFixture : ::testing::Test {
  TAutoFree<TCols> Cols{New<TCols>()};
  TCol* NewCol(DView field, bool numeric, TTtlType type = ttSum) {
    TCol* c = Cols->Add();
    c->FieldName = DStr(field);
    c->IsNumeric = numeric;
    c->TotalType = type;
    return c;
  }
};

TEST_F(ColsFixture, TotalsAndAveragesOfFourRows) {
  TCol* c = NewCol("SUM", true);
  struct Row {
    Variant value;
    int records;
  };
  // Traced: the sum is 0 + 5 + 7 = 12. Four rows received a record, three of them hold a value (0,
  // 5, 7) and two a value other than zero (5, 7).
  const Row rows[] = {{Variant(0), 1}, {Variant(5), 1}, {Null(), 1}, {Variant(7), 1},
                      {Null(), 0}};  // the last row's cell received no record
  for (const Row& r : rows) {
    c->Value = r.value;
    c->PackField.Count = r.records;
    c->AddToTotals(-1, true, true);
  }
  const TTtlSum& t = c->Totals[0];
  EXPECT_EQ(t.Sum, 12);
  EXPECT_EQ(t.ExistCount, 4);
  EXPECT_EQ(t.NotNullCount, 3);
  EXPECT_EQ(t.NotZeroCount, 2);
  struct Case {
    TTtlType type;
    int rowCount;
    double want;
  };
  // Each average divides the sum by its own counter: 12/4, 12/3, 12/2. Plain ttAverage and ttCount
  // use the row count passed in, so ttCount returns 9 although four rows were counted.
  const Case cases[] = {
      {ttSum, 4, 12},          {ttAverageExist, 4, 3},  {ttAverageNotNull, 4, 4},
      {ttAverageNotZero, 4, 6}, {ttAverage, 4, 3},       {ttAverage, 0, 12},  // no division by 0
      {ttCount, 9, 9},          {ttCountExist, 0, 4},    {ttCountNotNull, 0, 3},
      {ttCountNotZero, 0, 2},   {ttNone, 4, 0},          {ttCalcNotShow, 4, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(c->GetTotal(0, k.type, k.rowCount), k.want) << int(k.type);
  EXPECT_EQ(c->GetTotal(5, ttSum, 0), 0);  // no such level
}

TEST_F(ColsFixture, TextColumnsLevelsAndWhichRowsCount) {
  Cols->LevelCount = 3;
  TCol* text = NewCol("NAME", false, ttCountNotZero);
  for (const char* v : {"  ", "abc"}) {
    text->Value = Variant(std::string(v));
    text->AddToTotals(-1, true, true);
  }
  EXPECT_EQ(text->Totals.size(), 3u);
  EXPECT_EQ(text->Totals[2].ExistCount, 2);
  EXPECT_EQ(text->Totals[2].NotNullCount, 2);  // a blank text is there, but not "not zero"
  EXPECT_EQ(text->Totals[2].NotZeroCount, 1);
  EXPECT_EQ(text->Totals[0].Sum, 0);

  // TOTALLEVEL 1: added once per group of level 1, at its first record.
  TCol* lvl = NewCol("N", true);
  // A break at an outer level also starts a new group of level 1, so 10 is added at breaks 1 and
  // 0. Break 2 lies deeper and -1 is no break, which leaves 20.
  lvl->TotalLevel = 1;
  lvl->Value = Variant(10);
  for (int breakLevel : {1, -1, -1, 0, -1, 2})
    lvl->AddToTotals(breakLevel, true, true);
  EXPECT_EQ(lvl->Totals[0].Sum, 20);

  TCol* visible = NewCol("V", true, ttSumVisible);
  TCol* exist = NewCol("E", true, ttSumExist);
  for (TCol* c : {visible, exist}) c->Value = Variant(1);
  // The first row exists but is not visible, so it counts for ttSumExist alone; the second does
  // not exist and counts for neither.
  Cols->AddRowToTotals(-1, true, false);
  Cols->AddRowToTotals(-1, false, false);
  EXPECT_EQ(visible->Totals[0].Sum, 0);
  EXPECT_EQ(exist->Totals[0].Sum, 1);

  exist->ClearTotalsFrom(1);
  EXPECT_EQ(exist->Totals[0].Sum, 1);
  EXPECT_EQ(exist->Totals[1].Sum, 0);
  EXPECT_EQ(exist->Totals[2].ExistCount, 0);
}

TEST_F(ColsFixture, AutomaticWidthsAndClamping) {
  TCol* c = NewCol("A", false);
  c->AutoWidthPercent = 90;
  // Sorted, these are 3 3 4 4 4 5 5 5 5 20: nine of ten fit in 5, which meets the 90 percent. The
  // histogram has four entries, one per distinct width, and MeasuredMax equals the number of
  // measurements here, not the widest one.
  for (int w : {5, 3, 20, 4, 5, 3, 4, 5, 4, 5}) c->AddMeasuredWidth(w);
  EXPECT_EQ(c->GetAutoWidth(), 5);  // the widest tenth overflows
  EXPECT_EQ(c->MeasuredMax, 10);
  EXPECT_EQ(c->WidthStats->Count(), 4);
  c->AutoWidthPercent = 100;
  TCol* full = NewCol("B", false);
  for (int w : {5, 3, 20, 4}) full->AddMeasuredWidth(w);
  EXPECT_EQ(full->GetAutoWidth(), 20);
  EXPECT_EQ(full->WidthStats, nullptr);
  TCol* none = NewCol("C", false);
  none->AutoWidthPercent = 50;
  EXPECT_EQ(none->GetAutoWidth(), 0);

  struct Case {
    int min, max, width, set, want;
  };
  // A limit of -1 means none. A width of -1 takes SetWidth as it is, so the last case gives 7 in
  // spite of its maximum of 5.
  const Case cases[] = {
      {10, 8, 9, 0, 10},  // the minimum is tested first
      {-1, 8, 9, 0, 8},   {-1, -1, -1, 7, 7}, {3, 20, 9, 0, 9}, {-1, 5, -1, 7, 7},
  };
  for (const Case& k : cases) {
    c->MinWidth = k.min;
    c->MaxWidth = k.max;
    c->Width = k.width;
    c->SetWidth = k.set;
    c->ClampWidth();
    EXPECT_EQ(c->Width, k.want) << k.min << " " << k.max << " " << k.width;
  }
  // ClampWidths(false) leaves automatic columns alone.
  c->AutoWidth = true;
  c->Width = -1;
  full->Width = -1;
  full->SetWidth = 4;
  Cols->ClampWidths(false);
  EXPECT_EQ(c->Width, -1);
  EXPECT_EQ(full->Width, 4);

  EXPECT_EQ(TCol::TextCellWidth("  ab  \r\nabcd  \nx"), 4);
  EXPECT_EQ(TCol::TextCellWidth(""), 0);
  TCol* m = NewCol("M", true);
  m->AutoWidth = true;
  m->TotalType = ttSum;
  m->Value = Variant(-1234.5);
  m->AddToTotals(-1, true, true);
  // The total is wider than the cell text and decides the width; it has to be measured before its
  // level is cleared.
  m->MeasureCellWidth(" 12 ");
  m->MeasureTotalWidths(0, 1);
  EXPECT_EQ(m->MeasuredMax, 7);  // "-1234.5"
  EXPECT_EQ(m->Totals[0].Sum, 0);  // cleared from the level on
}

TEST_F(ColsFixture, HideIfConditions) {
  TCol* c = NewCol("A", true);
  c->HideIfCond = hicAllZeroVal;
  c->HideIfAction = rhtDel;
  c->HideIfLevel = 2;
  c->Value = Variant(0);
  c->AddToTotals(-1, true, true);
  int loads = 0;
  Cols->LoadSavedTotals = [&](int) { ++loads; };
  Cols->ApplyHideIfConds(0);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(c->Exists);
  EXPECT_EQ(c->OutlineLevel, 2);
  // The totals now hold 0 and 3, so "all zero" fails and the deletion made above is undone.
  c->Value = Variant(3);
  c->AddToTotals(-1, true, true);
  c->ApplyHideIf(0);  // a value: the saved state comes back
  EXPECT_TRUE(c->Exists);
  EXPECT_EQ(c->OutlineLevel, -1);
  c->ClearTotal(0);
  for (auto [action, exists, hidden] : {std::tuple{rhtHide, true, true}, {rhtShow, true, false}}) {
    c->HideIfAction = action;
    // Starts from the opposite state, so the check passes only if ApplyHideIf really writes
    // Hidden.
    c->Hidden = !hidden;
    c->ApplyHideIf(0);
    EXPECT_EQ(c->Exists, exists);
    EXPECT_EQ(c->Hidden, hidden);
  }
}

TEST_F(ColsFixture, ReferencesPagesAndAssign) {
  TCol* a = NewCol("NAME", false);
  TCol* b = NewCol("Name", false);
  b->Alias = 'B';
  EXPECT_EQ(Cols->FindByRef("b.name"), b);
  EXPECT_EQ(Cols->FindByRef("name"), a);
  EXPECT_EQ(Cols->IndexOfRef("NAME", 1), 1);
  EXPECT_EQ(Cols->FindByRef("C.NAME"), nullptr);

  b->CellCount = 2;
  a->HPage = 1;
  b->HPage = 1;
  TCol* all = NewCol("X", false);
  all->OnAllPages = true;
  EXPECT_EQ(Cols->NthOnPage(2, 1), b);
  EXPECT_EQ(Cols->NthOnPage(4, 1), nullptr);
  EXPECT_EQ(Cols->ColPosOnPage(2, 1, true), 2);
  EXPECT_EQ(Cols->ColPosOnPage(2, 1, false), 3);
  EXPECT_EQ(Cols->ColPosOnPage(3, 1, true), 4);
  // Page 1 starts after 5 cells, so b, second on the page with two cells, would end there at 5 + 2
  // = 7.
  b->PageStartCells = {0, 5};
  EXPECT_EQ(b->ColNumOnPage(1, false), 7);
  EXPECT_EQ(b->ColNumOnPage(0, true), 0);  // not on page 0

  // Assign copies references, never owned objects twice: the formula is shared and outlives
  // the first copy; the widths histogram starts empty.
  a->CalcProps.Code = ShareCode(New<TCompileCode>());
  a->AutoWidthPercent = 50;
  a->AddMeasuredWidth(3);
  // Points into the column itself: a copy that kept this address would refer to a's memory after a
  // is deleted below.
  a->ValueRef = &a->RecValue;
  TCol* copy = Cols->Add();
  copy->Assign(a);
  EXPECT_EQ(copy->CalcProps.Code.get(), a->CalcProps.Code.get());
  EXPECT_EQ(copy->WidthStats, nullptr);
  EXPECT_EQ(copy->ValueRef, &copy->RecValue);
  EXPECT_EQ(copy->CurCellProp, &copy->BodyProp);
  TCompileCode* code = copy->CalcProps.Code.get();
  Cols->Delete(a->Index());
  EXPECT_EQ(copy->CalcProps.Code.get(), code);
  EXPECT_EQ(copy->CalcProps.Code.use_count(), 1);
}

TEST(CalcCols, EqualOrdersKeepTheirKeyOrder) {
  TAutoFree<TCols> cols(New<TCols>());
  TAutoFree<TCalcCols> calc(New<TCalcCols>());
  const int orders[] = {5, 1, 5, 3, 1};
  std::vector<TCol*> made;
  for (int o : orders) {
    TCol* c = cols->Add();
    c->CalcProps.CalcOrder = o;
    made.push_back(c);
    calc->InsertOrdered(c);
  }
  // Orders 1, 1, 3, 5, 5 belong to the columns made at 1, 4, 3, 0, 2; equal orders stay as
  // inserted.
  const int want[] = {1, 4, 3, 0, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(calc->GetItem(i)->Col, made[std::size_t(want[i])]) << i;
  calc->Remove(made[3]);
  EXPECT_EQ(calc->Count(), 4);
}

// The record loop's lists follow the column list: a body column inserted ahead moves the others'
// places, and a taken column that leaves is no longer listed (nothing points at a freed column).
TEST_F(ColsFixture, RecordListsFollowInsertionAndDeletion) {
  TCol* key = NewCol("KEY", false);
  key->PackKey = true;
  TCol* qty = NewCol("QTY", true);
  EXPECT_EQ(Cols->RecordLists().Own, (std::vector<TCol*>{key, qty}));
  TCol* body = Cols->Insert(1);
  body->HorType = htHorBody;
  TCol* second = Cols->Insert(3);
  second->HorType = htHorBody;
  // HorType was set after Insert, so the lists, already built once above, must be told to sort the
  // columns anew.
  Cols->RecordListsChanged();
  const TCols::TRecordLists& lists = Cols->RecordLists();
  EXPECT_EQ(lists.Own, (std::vector<TCol*>{key, qty}));
  EXPECT_EQ(lists.PackKeys, (std::vector<TCol*>{key}));
  EXPECT_EQ(qty->ListPos, 2);
  Cols->NoteTaken(second);
  Cols->NoteTaken(body);
  Cols->NoteTaken(second);  // listed once
  EXPECT_EQ(Cols->SortTakenByPlace(), (std::vector<TCol*>{body, second}));
  // Deleting body must also drop it from the taken list; second moves from place 3 to 2.
  Cols->Delete(1);
  EXPECT_EQ(Cols->TakenBodyCols(), (std::vector<TCol*>{second}));
  EXPECT_EQ(Cols->RecordLists().Own, (std::vector<TCol*>{key, qty}));
  EXPECT_EQ(second->ListPos, 2);
  Cols->ClearTaken();
  EXPECT_TRUE(Cols->TakenBodyCols().empty());
  EXPECT_FALSE(second->InTakenList);
}

TEST(CellDescs, ArrangeAroundCellsSpanningDown) {
  TAutoFree<TCellDescs> d(New<TCellDescs>());
  d->AddCell(1, 0, -1, 0, 1, 2);  // spans rows 0 and 1 at x = 0
  // The last three arguments are row, columns spanned and rows spanned. This cell takes columns 1
  // and 2, as column 0 is occupied in both rows.
  d->AddCell(2, 0, -1, 0, 2, 1);
  d->AddCell(3, 0, -1, 1, 1, 1);  // pushed past the spanning cell
  d->AddCell(4, 0, -1, 1, 1, 1);
  d->Arrange();
  struct Want {
    int start, end;
  };
  const Want want[] = {{0, 0}, {1, 2}, {1, 1}, {2, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d->GetItem(i)->StartCell, want[i].start) << i;
    EXPECT_EQ(d->GetItem(i)->EndCell, want[i].end) << i;
  }
  EXPECT_EQ(d->ColCount, 3);
  EXPECT_EQ(d->LastRow(), 1);

  // A cross in row 1 with a heading grid of 3 rows and 4 cells' width.
  d->GetItem(3)->CrossIndex = 0;
  // The cross makes row 1 three high; row 0 stays at 1, so the cell spanning both gets 1 + 3 = 4.
  d->CalcHeights([](int) { return 3; });
  EXPECT_EQ(d->TotalHeight, 4);
  EXPECT_EQ(d->RowHeight(1), 3);
  EXPECT_EQ(d->GetItem(0)->Height, 4);
  EXPECT_EQ(d->GetItem(2)->Top, 1);
  d->CalcWidths([](int) { return 4; });
  EXPECT_EQ(d->GetItem(3)->WidthValue, 4);
  EXPECT_EQ(d->GetItem(1)->WidthValue, 5);  // over grid columns 1 and 2 (1 + 4)
  EXPECT_EQ(d->GetItem(0)->WidthValue, 1);
}

}  // namespace
}  // namespace qor
