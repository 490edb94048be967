/*
 * Checks a text grid whose data lies in records crossed with vectors, in a normal layout where
 * vectors are columns and a flipped one where they are rows. The test grids take their cells from
 * a table of strings in Rows, and a test sets the current, active and selected records by hand.
 * Logic tests work on a grid without a form and read back line numbers, captions and counters such
 * as Layouts. Drawing tests put grids on a form owned by Application, set the vectors and the
 * current cell, show the form, and then compare pixels of a grabbed image. The application and the
 * registered glyph resource outlive a single test, so the fixture resets the one and the test that
 * removes the other puts it back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>

#include "core/qorsys.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/dbgridoptions.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/fixture.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "platform/rtl/ustrings.h"

namespace qor::test {
namespace {

class GridTest : public ::testing::Test {
 protected:
  // Reset both before and after, so a form left by an earlier test cannot take the focus here, and
  // the forms of this test do not reach the next.
  void SetUp() override { qor::testing::ResetApplication(); }
  void TearDown() override { qor::testing::ResetApplication(); }
};

// The class library's grid and the system's grids share one option set, read by every name either
// knows: a form text's dgTabOnReturn is not lost to the option list registered first.
TEST(GridOptions, EveryOptionNameReadsAndWritesWhicheverUnitRegisteredFirst) {
  // The names go to bits and back: the text is read into a mask, the mask must equal the set built
  // from the enum constants, and writing the mask must give the same text again. A name lost on
  // the way in would show in both comparisons.
  const TTypeInfo* set = TypeInfo<TDBGridOptions>();
  ASSERT_NE(set, nullptr);
  const std::int64_t read = StringToSet(set, "[dgEditing,dgConfirmDelete,dgTabOnReturn]");
  EXPECT_EQ(read, std::int64_t((TDBGridOptions{dgEditing, dgConfirmDelete, dgTabOnReturn}).Bits()));
  EXPECT_EQ(SetToString(set, read), "[dgEditing,dgConfirmDelete,dgTabOnReturn]");
  EXPECT_EQ(GetEnumName(TypeInfo<TDBGridOption>(), dgTabOnReturn), "dgTabOnReturn");
}

// A grid of three vectors over four records.
template <class G = TTestGrid>
TAutoFree<G> SmallGrid() {
  // The grid has no owner, so the TAutoFree frees it; a test that wants it to outlive the call
  // keeps the returned holder.
  TAutoFree<G> g(New<G>(nullptr));
  g->Rows = {{"1", "Иванов", "a"}, {"2", "Петров", "b"}, {"3", "Сидоров", "c"}, {"4", "Орлов", "d"}};
  g->AddVector("№", 30);
  g->AddVector("Фамилия", 90);
  // No width is passed for this vector, unlike the other two, which makes it the one for looking
  // at default widths.
  g->AddVector("Код");
  return g;
}

// Every axis operation on both layouts: the normal grid answers from columns where the flipped
// one answers from rows and the other way round.
TEST_F(GridTest, AxisMappingOnBothLayouts) {
  for (bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "flipped" : "normal");
    TAutoFree<TTestGrid> g(flipped ? New<TTestFlippedGrid>(nullptr) : New<TTestGrid>(nullptr));
    g->SetColCount(7);
    g->SetRowCount(5);
    g->SetFixedCols(2);
    g->SetFixedRows(1);
    // Picks the number that belongs to the vector axis from a column and row pair: with 2 fixed
    // columns and 1 fixed row, vecAxis(2, 1) is 2 on the normal grid and 1 on the flipped one.
    // recAxis picks the other number.
    auto vecAxis = [&](int cols, int rows) { return flipped ? rows : cols; };
    auto recAxis = [&](int cols, int rows) { return flipped ? cols : rows; };
    EXPECT_EQ(g->FixedVectorCount(), vecAxis(2, 1));
    EXPECT_EQ(g->FixedRecordCount(), recAxis(2, 1));
    EXPECT_EQ(g->VectorLineCount(), vecAxis(7, 5));
    EXPECT_EQ(g->RecordLineCount(), recAxis(7, 5));
    EXPECT_EQ(g->LineToRecord(recAxis(2, 1)), 0);
    EXPECT_EQ(g->RecordToLine(0), recAxis(2, 1));
    // Counts leave out the fixed lines: 7 - 2 = 5 vectors and 5 - 1 = 4 records on the normal
    // grid, 4 vectors and 5 records on the flipped one.
    EXPECT_EQ(g->VectorCount(), vecAxis(7, 5) - vecAxis(2, 1));
    EXPECT_EQ(g->RecordCount(), recAxis(7, 5) - recAxis(2, 1));

    // Both lines are set to 3 so that Col and Row must be 3 on either layout; the indexes differ,
    // as the fixed lines come off: vector 1 and record 2 normally, vector 2 and record 1 when
    // flipped.
    g->SetVectorLine(3);
    g->SetRecordLine(3);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->VectorIndex(), 3 - vecAxis(2, 1));
    EXPECT_EQ(g->RecordIndex(), 3 - recAxis(2, 1));
    g->GoToVector(0);
    EXPECT_EQ(flipped ? g->Row() : g->Col(), vecAxis(2, 1));

    int v = 0, r = 0;
    // Takes a column and a row, whatever the layout. Cell (4, 2) is vector 2, record 1 on the
    // normal grid and vector 1, record 2 on the flipped one.
    g->CellToDataCoord(4, 2, v, r);
    EXPECT_EQ(v, vecAxis(4, 2) - vecAxis(2, 1));
    EXPECT_EQ(r, recAxis(4, 2) - recAxis(2, 1));

    // Setting a count of vectors or records adds the fixed lines again: 3 vectors make 5 columns
    // on the normal grid and 4 rows on the flipped one.
    g->SetVectorCount(3);
    EXPECT_EQ(g->VectorLineCount(), 3 + vecAxis(2, 1));
    EXPECT_EQ(flipped ? g->RowCount() : g->ColCount(), 3 + vecAxis(2, 1));
    g->SetRecordCount(6);
    EXPECT_EQ(flipped ? g->ColCount() : g->RowCount(), 6 + recAxis(2, 1));
    // A line count never leaves the axis without a non-fixed line.
    g->SetVectorLineCount(0);
    EXPECT_EQ(g->VectorLineCount(), vecAxis(2, 1) + 1);
    // Raising the fixed count to 4 pushes the line count up to 5, from 3 on the normal grid and 2
    // on the flipped one, so that one line stays free.
    g->SetFixedVectorCount(4);
    EXPECT_EQ(g->VectorLineCount(), 5);
    EXPECT_EQ(g->FixedVectorCount(), 4);
    g->SetFixedRecordCount(1);
    EXPECT_EQ(g->FixedRecordCount(), 1);
  }
}

TEST_F(GridTest, FrozenDataVectorsLieInTheFixedArea) {
  TAutoFree<TTestGrid> g(New<TTestGrid>(nullptr));
  g->SetColCount(6);
  g->SetFixedCols(2);
  g->SetFixedDataVecs(1);
  EXPECT_EQ(g->VectorToLine(0), 1);
  EXPECT_EQ(g->LineToVector(1), 0);
  EXPECT_EQ(g->VectorCount(), g->ColCount() - 1);
  // The same sum backwards: 4 vectors plus the one line without data give 5 columns, although two
  // columns are fixed.
  g->SetVectorCount(4);
  EXPECT_EQ(g->ColCount(), 5);
}

TEST_F(GridTest, FormatsComeFromTheStylesAndFontsFromTheGrid) {
  auto g = SmallGrid();
  ASSERT_EQ(g->Formats()->Count(), 7);
  // The order matters: the position of a name is the index that GridFormat and IsFormatStored
  // take. An index past the last one, 7, gives null and raises nothing.
  const char* names[] = {"BaseFormat", "FixedFormat", "GroupFormat", "GroupFixedFormat", "SunkFormat",
                         "SunkFixedFormat", "HighlightFormat"};
  for (int i = 0; i < 7; ++i) {
    TTextFormat* f = g->GridFormat(i);
    TTextFormat* s = TextStyles->FindStyle(names[i])->Format();
    EXPECT_TRUE(TTextFormat::SameFormat(f, s)) << names[i];
    // A format equal to its style is not stored, so a later change of the style is not overridden
    // by a form text that merely repeated it.
    EXPECT_FALSE(g->IsFormatStored(i)) << names[i];
  }
  EXPECT_EQ(g->GridFormat(7), nullptr);
  // TColor holds blue, green and red from the high byte down, so 0xE1FFFF is red 255, green 255,
  // blue 225, the background the image test looks for in its pixels.
  EXPECT_EQ(g->Format()->Color(), TColor(0xE1FFFF));
  // The grid's own colour is the colour of its base format, so setting it makes format 0 differ
  // from its style, and from then on it is stored.
  g->SetColor(clAqua);
  EXPECT_EQ(g->Format()->Color(), clAqua);
  EXPECT_TRUE(g->IsFormatStored(0));
  g->SetFixedColor(clLime);
  EXPECT_EQ(g->FixedFormat()->Color(), clLime);

  // A vector's font comes from the grid's Format, its title's from FixedFormat.
  g->Format()->Font()->SetName("Data Font");
  g->FixedFormat()->Font()->SetName("Title Font");
  // The vector is added after the fonts were renamed and gets no font of its own, so the names can
  // only have come from the two formats.
  TTestVector* v = g->AddVector("Новый");
  EXPECT_EQ(v->Font()->Name(), "Data Font");
  EXPECT_EQ(v->Title()->Font()->Name(), "Title Font");
  EXPECT_EQ(v->Title()->Alignment(), taCenter);
  EXPECT_EQ(v->Alignment(), taLeftJustify);
  // A title's unassigned colour follows its vector.
  v->SetColor(clRed);
  EXPECT_EQ(v->Title()->Color(), clRed);
}

TEST_F(GridTest, VectorWidthsAndTitles) {
  auto g = SmallGrid();
  TTestVector* v = g->Vectors()->Items(2) ? static_cast<TTestVector*>(g->Vectors()->Items(2)) : nullptr;
  ASSERT_NE(v, nullptr);
  // An index past the end gives null, not an exception, so callers can test the result.
  EXPECT_EQ(g->Vectors()->Items(3), nullptr);
  // Setting the default width leaves it unassigned, but the vector is still repainted.
  v->SetWidth(g->DefaultColWidth());
  EXPECT_FALSE(v->VectorValues().Contains(vvWidth));
  // Because the width stayed unassigned, the vector follows the new default. Had the earlier
  // SetWidth marked vvWidth as assigned, the width would still be the old default here.
  g->SetDefaultColWidth(80);
  EXPECT_EQ(v->Width(), 80);
  v->SetVisible(false);
  // On the normal grid a hidden vector is a column taken away, reported as width -1. On the
  // flipped grid the vector is a row, so hiding it leaves the width of 50 as it was.
  EXPECT_EQ(v->Width(), -1);
  TAutoFree<TTestGrid> f(New<TTestFlippedGrid>(nullptr));
  TTestVector* fv = f->AddVector("x", 50);
  fv->SetVisible(false);
  EXPECT_EQ(fv->Width(), 50);

  // A title without a caption shows the vector's default caption, centred.
  TTestVector* w = g->AddVector("");
  EXPECT_EQ(w->Title()->Caption(), "");
  w->Title()->SetCaption("Имя");
  EXPECT_TRUE(w->VectorValues().Contains(vvTitleCaption));
  // Restoring the defaults forgets the assignment itself, as the flag shows, and does not merely
  // set the caption to an empty text.
  w->RestoreDefaults();
  EXPECT_FALSE(w->VectorValues().Contains(vvTitleCaption));
  EXPECT_EQ(w->Title()->IndIndex(), -1);
  EXPECT_TRUE(g->Vectors()->HasCustomVectors());
}

TEST_F(GridTest, AddingAVectorLaysTheGridOutOnceWithTheVectorInIt) {
  auto g = SmallGrid();
  // SmallGrid has already laid itself out while it was built, so the counter is cleared before the
  // step under test.
  g->Layouts = 0;
  g->AddVector("Ещё");
  EXPECT_EQ(g->Layouts, 1);
  // The count of 4, not 3, shows that the one layout ran after the new vector had joined the
  // collection; a layout run too early would have missed it.
  EXPECT_EQ(g->LayoutVectors, 4);
  EXPECT_EQ(g->VectorCount(), 4);
  EXPECT_EQ(g->VectorsUpdateDepth(), 0);
  EXPECT_EQ(g->LayoutLock(), 0);
}

TEST_F(GridTest, NestedVectorsUpdatesRelayoutOnce) {
  auto g = SmallGrid();
  g->Layouts = 0;
  g->BeginVectorsUpdate();
  g->BeginVectorsUpdate();
  g->BeginVectorsUpdate();
  // Three requests for a layout come in at depth 3: a new vector, a direct LayoutChanged and a
  // change of visibility. They are folded into the single layout that the third EndVectorsUpdate
  // runs; the first two ends lower the depth to 1 and lay out nothing.
  g->AddVector("A");
  g->LayoutChanged();  // dropped inside an update
  g->Vectors()->Items(0)->SetVisible(false);
  g->EndVectorsUpdate();
  g->EndVectorsUpdate();
  EXPECT_EQ(g->Layouts, 0);
  g->EndVectorsUpdate();
  EXPECT_EQ(g->Layouts, 1);
  g->EndVectorsUpdate();  // none open: nothing
  EXPECT_EQ(g->Layouts, 1);
  g->LayoutChanged();
  EXPECT_EQ(g->Layouts, 2);

  // CancelVectorsUpdate ends the update without a relayout.
  g->BeginVectorsUpdate();
  g->CancelVectorsUpdate();
  EXPECT_EQ(g->Layouts, 2);
  EXPECT_EQ(g->VectorsUpdateDepth(), 0);

  // A failing relayout still ends the collection's update and restores the counters.
  g->FailLayout = true;
  g->BeginVectorsUpdate();
  // The exception reaches the caller, yet the depth, the lock and the collection's own update
  // count must all be back at 0. A count left raised would make the grid ignore later layouts.
  EXPECT_EQ(ErrorOf<Exception>([&] { g->EndVectorsUpdate(); }), "layout failed");
  EXPECT_EQ(g->VectorsUpdateDepth(), 0);
  EXPECT_EQ(g->LayoutLock(), 0);
  EXPECT_EQ(g->Vectors()->UpdateCount(), 0);
  g->FailLayout = false;
}

TEST_F(GridTest, WindowCreationDropsRelayoutAndHidesTheEditor) {
  auto g = SmallGrid();
  // While the lock is raised (as during window creation) nothing relays out and no editor shows.
  g->BeginVectorsUpdate();
  EXPECT_FALSE(g->CanShowEditorHook());
  // A refused attempt must not raise the depth: the single cancel below is enough to let the
  // editor show again.
  EXPECT_FALSE(g->TryBeginVectorsUpdate());
  g->CancelVectorsUpdate();
  EXPECT_TRUE(g->CanShowEditorHook());
}

TEST_F(GridTest, OptionsMapOntoTheGridOptions) {
  // Set is what is passed in, Stored what Options returns, Grid the flags derived for the
  // underlying grid, and Layouts how many relayouts the change causes.
  struct Case {
    TQORDBGridOptions Set;
    TQORDBGridOptions Stored;
    TGridOptions Grid;
    int Layouts;
  };
  const TQORDBGridOptions def = DefaultQORDBGridOptions;
  // The default is pinned as a bit mask because the next checks compare bits as well; a change in
  // the default set or in the numbering of its options shows up here first.
  EXPECT_EQ(def.Bits(), 3197u);
  // Row selection and editing exclude each other, so the first case loses dgEditing. Dropping
  // dgConfirmDelete changes neither the grid flags nor the layout. Dropping dgTitles leaves the
  // flags alone but takes a line away, hence one layout. Setting the same options again costs
  // none.
  const Case cases[] = {
      {TQORDBGridOptions{dgRowSelect, dgEditing}, TQORDBGridOptions{dgRowSelect}, TGridOptions{goRowSelect}, 1},
      {def, def, TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing}, 0},
      {def - TQORDBGridOptions{dgConfirmDelete}, def - TQORDBGridOptions{dgConfirmDelete},
       TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing}, 0},
      {def - TQORDBGridOptions{dgTitles}, def - TQORDBGridOptions{dgTitles},
       TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing}, 1},
      {TQORDBGridOptions{dgTabs, dgAlwaysShowEditor}, TQORDBGridOptions{dgTabs, dgAlwaysShowEditor},
       TGridOptions{goTabs, goAlwaysShowEditor}, 1},
  };
  for (const Case& k : cases) {
    auto g = SmallGrid();
    g->Layouts = 0;
    g->SetOptions(k.Set);
    EXPECT_EQ(g->Options().Bits(), k.Stored.Bits()) << k.Set.Bits();
    EXPECT_EQ(g->GridOptions().Bits(), k.Grid.Bits()) << k.Set.Bits();
    EXPECT_EQ(g->Layouts, k.Layouts) << k.Set.Bits();
  }
  // Switching multiple selection on keeps what is selected; switching it off must clear the
  // selection, as nothing could show or change it afterwards.
  auto g = SmallGrid();
  g->SetOptions(def + TQORDBGridOptions{dgMultiSelect});
  EXPECT_EQ(g->Clearings, 0);
  g->SetOptions(def);
  EXPECT_EQ(g->Clearings, 1);
}

// A bookmark list over numbers written as text.
class TTestBookmarks : public TQORBookmarkList {
  QOR_CLASS(TTestBookmarks, TQORBookmarkList)
  using TQORBookmarkList::TQORBookmarkList;
  bool IsValidBookmark(const std::string&) override { return true; }
  // The check comes before the record is noted, so Deleted lists the deletions that succeeded, in
  // the order they were made.
  void DeleteAt(const std::string& B) override {
    if (B == FailOn) throw Exception("cannot delete " + B);
    Deleted.push_back(B);
  }
  // Compares the numbers, not the texts: "10" comes after "9" here, while a comparison of
  // characters would put it first. The sign gives the order, and the counter shows whether a
  // lookup searched or was answered from the cache. Text that is not a number makes std::stoi
  // throw.
  int Compare(const std::string& A, const std::string& B) override {
    ++Compares;
    return std::stoi(A) - std::stoi(B);
  }
  // The base method runs first and its result is dropped. An exception it raises still leaves
  // before Current is returned.
  std::string CurrentRow() override {
    TQORBookmarkList::CurrentRow();
    return Current;
  }
  // Up at the start and down at the end: a value of 0 afterwards means each batch was closed,
  // after a failure as well.
  void BeginBatch() override { ++Batches; }
  void EndBatch() override { --Batches; }
  std::string Current;
  std::string FailOn;
  std::vector<std::string> Deleted;
  int Compares = 0;
  int Batches = 0;
};

TEST_F(GridTest, BookmarkListSearchesAndCaches) {
  auto g = SmallGrid();
  TAutoFree<TTestBookmarks> b(New<TTestBookmarks>(g.get()));
  int index = -1;
  // When nothing is found, the index says where the bookmark would be inserted; in an empty list
  // that is 0.
  EXPECT_FALSE(b->Find("7", index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ErrorOf<EFirstInvalidGridOperation>([&] { b->SetCurrentRowSelected(true); }),
            "No bookmark (data set closed)");
  b->SetLinkActive(true);
  for (const char* s : {"5", "1", "3"}) {
    b->Current = s;
    b->SetCurrentRowSelected(true);
  }
  b->Current = "4";
  b->SetCurrentRowSelected(true);
  ASSERT_EQ(b->Count(), 4);
  // Selected in the order 5, 1, 3, 4, the bookmarks are kept sorted as 1, 3, 4, 5, so "4" is at
  // index 2. The binary search in Find depends on this order.
  EXPECT_EQ(b->List->Strings(2), "4");
  // The same record twice keeps one bookmark; deselecting an unselected one changes nothing.
  b->SetCurrentRowSelected(true);
  EXPECT_EQ(b->Count(), 4);
  b->Current = "2";
  b->SetCurrentRowSelected(false);
  EXPECT_EQ(b->Count(), 4);
  // A repeated lookup answers from the cache.
  b->Compares = 0;
  EXPECT_TRUE(b->Find("3", index));
  EXPECT_EQ(index, 1);
  int compares = b->Compares;
  EXPECT_TRUE(b->Find("3", index));
  EXPECT_EQ(b->Compares, compares);
  b->Current = "3";
  b->SetCurrentRowSelected(false);  // the change empties the cache
  EXPECT_EQ(b->CacheIndex, -1);
  EXPECT_FALSE(b->Find("3", index));
  // With "3" gone the list is 1, 4, 5, and the index is again the place where "3" would go. A
  // cache that survived the change would have reported it as found at the same index.
  EXPECT_EQ(index, 1);
  // A failing deletion stops DeleteAll: those after it are gone, it and those before stay.
  b->FailOn = "4";
  // Deletion runs from the end: "5" goes, "4" fails, and "1" is not tried. That leaves 1 and 4, so
  // the count is 2.
  EXPECT_EQ(ErrorOf<Exception>([&] { b->DeleteAll(); }), "cannot delete 4");
  EXPECT_EQ(b->Deleted, std::vector<std::string>{"5"});
  EXPECT_EQ(b->Count(), 2);
  EXPECT_EQ(b->Batches, 0);
  b->SetLinkActive(false);
  EXPECT_EQ(b->Count(), 0);
}

TEST_F(GridTest, ExtendedTitleArithmetic) {
  auto g = SmallGrid();
  g->AddVector("4");
  g->AddVector("5");
  TExtendedTitles* et = g->ExtendedTitles();
  // The titles divide five vectors: the first spans fields 0 and 1, the second fields 2 to 4.
  et->AddTitle(0, 0, New<TExtendedTitle>("Первые", taCenter, 2));
  et->AddTitle(0, 1, New<TExtendedTitle>("Прочие", taCenter, 3));
  // FieldIndex gives the last field under a title, so 1 and 4. A title index past the end is taken
  // as the last title, which is why 9 also gives 4.
  EXPECT_EQ(et->FieldIndex(0, 0), 1);
  EXPECT_EQ(et->FieldIndex(0, 1), 4);
  EXPECT_EQ(et->FieldIndex(0, 9), 4);
  EXPECT_EQ(et->TitleIndex(0, 3), 1);
  EXPECT_EQ(et->TitleIndex(0, -1), -1);
  // Offset counts from 1 within the title. Field 3 is the second field of a title that starts at
  // field 2, so 2; field 0 is the first of its own, so 1.
  EXPECT_EQ(et->TitleAt(0, 3)->Offset, 2);
  EXPECT_EQ(et->TitleAt(0, 0)->Offset, 1);
  // A higher level with an automatic span covers every title below.
  et->AddTitle(1, 0, New<TExtendedTitle>("Все", taCenter, -1));
  // The span of -1 is worked out from the level below: 2 titles, and 2 + 3 = 5 fields.
  EXPECT_EQ(et->Title(1, 0)->SubCount, 2);
  EXPECT_EQ(et->Title(1, 0)->FieldCount, 5);
  // LevelCount and TitleCount return the highest index, not a quantity: levels 0 and 1 give 1, and
  // the single title on level 1 gives 0. A level that does not exist gives -1, so loops over these
  // must include the bound.
  EXPECT_EQ(et->LevelCount(), 1);
  EXPECT_EQ(et->TitleCount(1), 0);
  EXPECT_EQ(et->TitleCount(5), -1);
  EXPECT_EQ(et->Title(0, 2), nullptr);
  EXPECT_EQ(ErrorOf<Exception>([&] { et->FieldIndex(5, 0); }),
            "TExtendedTitles.FieldIndex: TitleIndex or Level out of bounds(0, 5)");
  EXPECT_EQ(ErrorOf<Exception>([&] { et->TitleIndex(2, 0); }),
            "TExtendedTitles.TitleIndex: Level out of bounds(2)");
  // Levels more than one beyond are refused.
  et->AddTitle(3, 0, New<TExtendedTitle>("x", taCenter, 1));
  EXPECT_EQ(et->LevelCount(), 1);

  std::string caption;
  TExtendedTitle* t = nullptr;
  // Title rows are numbered upwards from the data: -1 is the vectors' own titles, -2 is level 0
  // and -3 is level 1. A field under no title gives a null title, which callers must expect.
  et->GetTitleInfo(-2, 3, caption, t);
  EXPECT_EQ(caption, "Прочие");
  et->GetTitleInfo(-2, 9, caption, t);
  EXPECT_EQ(t, nullptr);
  // A caption that begins with "-" shows nothing and merges with the cell below.
  et->Title(1, 0)->Caption = "-скрыто";
  // Seen from row -2 there is one blank level above to merge with. Seen from row -1 there is none,
  // because the title directly above it has a visible caption.
  EXPECT_EQ(et->EmptyLevelsAbove(-2, 0), 1);
  EXPECT_EQ(et->EmptyLevelsAbove(-1, 0), 0);
  et->GetTitleInfo(-3, 0, caption, t);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(t->Caption, "");
  et->Title(1, 0)->SetFontSize(-4);
  EXPECT_EQ(et->Title(1, 0)->FontSize(), 0);
}

// Reads the captions in the present order of the vectors, which is how the move tests see where
// each one went.
std::vector<std::string> Captions(TTestGrid* g) {
  std::vector<std::string> out;
  for (int i = 0; i < g->Vectors()->Count(); ++i) out.push_back(g->Vectors()->Items(i)->Title()->Caption());
  return out;
}

TEST_F(GridTest, MovingVectorsFollowsTheTitles) {
  auto make = [] {
    auto g = SmallGrid();
    g->AddVector("4");
    g->AddVector("5");
    // Each caption is the vector's starting index, so after a move the list of captions reads as
    // the new order. Title A covers 0 and 1, title B covers 2, 3 and 4.
    for (int i = 0; i < 5; ++i) g->Vectors()->Items(i)->Title()->SetCaption(std::to_string(i));
    TExtendedTitles* et = g->ExtendedTitles();
    et->AddTitle(0, 0, New<TExtendedTitle>("A", taCenter, 2));
    et->AddTitle(0, 1, New<TExtendedTitle>("B", taCenter, 3));
    return g;
  };
  {
    auto g = make();
    int from = -1, to = -1;
    g->OnVectorMoved = Handler<TFirstMovedEvent>([&](TObject*, int a, int b) {
      from = a;
      to = b;
    });
    g->VectorMoved(3, 2);  // inside title B: only the vector moves
    EXPECT_EQ(Captions(g.get()), (std::vector<std::string>{"0", "1", "3", "2", "4"}));
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 2);
  }
  {
    auto g = make();
    // Moving one vector out of its title would split the title, so whole blocks change places: B
    // with 2, 3, 4 comes first, then A with 0, 1. B now ends at field 2.
    g->VectorMoved(0, 3);  // from A into B: the titles move, with their vectors
    EXPECT_EQ(Captions(g.get()), (std::vector<std::string>{"2", "3", "4", "0", "1"}));
    EXPECT_EQ(g->ExtendedTitles()->Title(0, 0)->Caption, "B");
    EXPECT_EQ(g->ExtendedTitles()->FieldIndex(0, 0), 2);
    EXPECT_TRUE(g->ExtendedTitles()->Changed());
  }
  {
    auto g = SmallGrid();
    g->VectorMoved(0, 2);  // no titles: the vector itself
    EXPECT_EQ(Captions(g.get()), (std::vector<std::string>{"Фамилия", "Код", "№"}));
  }
}

TEST_F(GridTest, FitTextCutsCharactersNotBytes) {
  auto g = SmallGrid();
  TCanvas* c = g->MeasuringCanvas();
  c->SetFont(g->Format()->Font());
  // The one-character-at-a-time rule, to compare the binary search with.
  auto reference = [&](const std::string& text, int width) {
    // Cutting is done on code points: a Cyrillic letter takes two bytes in UTF-8, and a cut by
    // bytes could leave half of one.
    std::u32string u = Utf8ToUtf32(text);
    // Gap and Extra are 0 here: a text that does not fit loses the 2 pixels of the gap rule.
    if (c->TextWidth(text) + 3 > width) width -= 2;
    // A text fits if its width plus 3 is within the column. One of 100 pixels in a column of 90
    // fails, the column then counts as 88, and characters are dropped until the text with its dots
    // is at most 85 wide.
    if (c->TextWidth(text) + 3 <= width) return text;
    std::size_t k = u.size();
    while (k > 1 && c->TextWidth(Utf32ToUtf8(u.substr(0, k)) + "...") > width - 3) --k;
    // At least one character is kept with the dots. If even that is too wide, characters are taken
    // off the end, the dots first, possibly down to nothing.
    std::u32string r = u.substr(0, k) + U"...";
    while (r.size() <= 4 && !r.empty() && c->TextWidth(Utf32ToUtf8(r)) > width - 3) r.pop_back();
    return Utf32ToUtf8(r);
  };
  // An empty text in a column narrower than the gap rule: cut to nothing, no character to keep.
  for (const std::string text : {"Сидоров Иван Петрович", "Ёж", "abc", "Очень длинная строка текста", "Щ", ""}) {
    for (int width : {1, 4, 10, 20, 35, 60, 90, 400}) {
      std::string out;
      bool truncated = false;
      int gap = 0;
      g->FitText(text, width, out, truncated, gap, 0);
      EXPECT_EQ(out, reference(text, width)) << text << " " << width;
      EXPECT_TRUE(IsValidUtf8(out)) << text << " " << width;
      // Very short results are left out: in a column of 1 pixel the limit is -2, which even an
      // empty text exceeds.
      if (truncated && out.size() > 4) {
        EXPECT_LE(c->TextWidth(out), width - 3);
      }
    }
  }
  std::string out;
  // Starts as true so that the call has to clear it; the gap of 10 must come back untouched when
  // nothing is cut.
  bool truncated = true;
  int gap = 10;
  g->FitText("Да", 400, out, truncated, gap, 0);
  EXPECT_FALSE(truncated);
  EXPECT_EQ(gap, 10);
  // A cut is kept for the next paint: the same text in a wider face is cut anew.
  for (TFontStyles style : {TFontStyles{fsBold}, TFontStyles{}}) {
    c->Font()->SetStyle(style);
    // The gap goes in as well as out and was 10 after the previous call, while the reference rule
    // holds for a gap of 0.
    gap = 0;
    g->FitText("Очень длинная строка текста", 90, out, truncated, gap, 0);
    EXPECT_EQ(out, reference("Очень длинная строка текста", 90)) << int(style.Contains(fsBold));
  }
}

TEST_F(GridTest, CellTextsPasswordsAndIndicatorGlyphs) {
  auto g = SmallGrid();
  auto* v = static_cast<TTestVector*>(g->Vectors()->Items(1));
  std::string text;
  g->Active = 0;
  g->GetCellText(v, 0, text, 1);
  EXPECT_EQ(text, "Иванов");
  v->Password = U'●';
  g->GetCellText(v, 0, text, 1);
  EXPECT_EQ(text, "●●●●●●");  // one mask per character

  g->Current = 1;
  // Record 1 is both current and selected, record 2 selected, record 3 neither, so the three
  // answers differ. Without a selection the current record falls back to the plain arrow.
  g->Selected = {1, 2};
  EXPECT_EQ(g->IndicatorGlyph(1), gGlyphMultiArrow);
  EXPECT_EQ(g->IndicatorGlyph(2), gGlyphMultiDot);
  EXPECT_EQ(g->IndicatorGlyph(3), -1);
  g->Selected.clear();
  EXPECT_EQ(g->IndicatorGlyph(1), gGlyphArrow);
  EXPECT_EQ(g->Active, 1) << "the active record is restored";
}

TEST_F(GridTest, AMissingGlyphFailsTheConstructionAndLeavesNothing) {
  // Copied before the resource is unregistered, since the pointer leads to the registered data
  // itself. The copy is registered again below, or grids built by later tests would fail in their
  // constructor.
  std::string saved = *FindResourceData("QORGEDIT");
  ASSERT_TRUE(UnregisterResource("QORGEDIT"));
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  EXPECT_EQ(ErrorOf<EResNotFound>([&] { New<TTestGrid>(owner.get()); }), "Resource QORGEDIT not found");
  // The failed grid had already been given its owner, so it must also have left the owner's list;
  // otherwise the owner would later free an object that no longer exists.
  EXPECT_EQ(owner->ComponentCount(), 0);
  RegisterResource("QORGEDIT", saved);
  TAutoFree<TTestGrid> g(New<TTestGrid>(owner.get()));
  EXPECT_EQ(g->Glyphs()->Count(), 10);
  EXPECT_EQ(g->Glyphs()->Width(), 12);
}

TEST_F(GridTest, TheGlyphsKeepTheirPicturesWithTheMaskColourLeftOut) {
  // The glyphs are drawn at start-up and kept as named resources, which every grid reads back.
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  TAutoFree<TTestGrid> g(New<TTestGrid>(owner.get()));
  struct Case {
    int Glyph, X, Y;
    TColor Drawn;
  };
  // clNone stands for a pixel left transparent. The corners must be transparent, while white
  // inside the plus and minus must stay white and not be taken for the mask.
  const Case cases[] = {{gGlyphPlus, 0, 0, clNone},   {gGlyphPlus, 1, 1, clBlack},   {gGlyphPlus, 6, 4, clBlack},
                        {gGlyphPlus, 4, 4, clWhite},  {gGlyphPlus, 11, 11, clNone},  {gGlyphMinus, 6, 4, clWhite},
                        {gGlyphMinus, 4, 6, clBlack}, {gGlyphArrow, 5, 6, clBlack},  {gGlyphArrow, 1, 1, clNone}};
  TAutoFree<TBitmap> b(New<TBitmap>());
  for (const Case& k : cases) {
    g->Glyphs()->GetBitmap(k.Glyph, b.get());
    EXPECT_EQ(b->Image().Pixel(k.X, k.Y), k.Drawn) << k.Glyph << " at " << k.X << "," << k.Y;
  }
}

TEST_F(GridTest, FormTextRoundTrip) {
  auto g = SmallGrid();
  g->SetName("Grid1");
  // Untouched: none of the formats is written.
  std::string plain = ComponentToText(g.get());
  for (const char* p : {"Format.", "FixedFormat", "SunkFormat", "HighlightFormat", "GroupFormat"})
    EXPECT_EQ(plain.find(p), std::string::npos) << p << "\n" << plain;

  g->Format()->SetAlignment(taRightJustify);
  g->HighlightFormat()->SetColor(clLime);
  g->SunkFormat()->Font()->SetColor(clRed);
  auto* v = g->Vectors()->Items(1);
  v->SetReadOnly(true);
  v->SetColor(clYellow);
  v->Title()->SetIndIndex(gGlyphSortedAZ);
  v->Title()->SetLayout(tlCenter);
  g->Vectors()->Items(2)->SetVisible(false);
  std::string text = ComponentToText(g.get());
  EXPECT_NE(text.find("HighlightFormat.Color = clLime"), std::string::npos) << text;
  EXPECT_NE(text.find("Caption = 'Фамилия'"), std::string::npos) << text;

  TAutoFree<TTestGrid> h(New<TTestGrid>(nullptr));
  TextToComponent(text, h.get());
  EXPECT_EQ(h->Vectors()->Count(), 3);
  EXPECT_EQ(h->Vectors()->Items(1)->Title()->IndIndex(), gGlyphSortedAZ);
  EXPECT_TRUE(h->Vectors()->Items(1)->GetReadOnly());
  EXPECT_FALSE(h->Vectors()->Items(2)->Visible());
  EXPECT_EQ(h->Format()->Alignment(), taRightJustify);
  // Writing the loaded grid again must give the same text, which also covers properties that are
  // not checked one by one above.
  EXPECT_EQ(ComponentToText(h.get()), text);
}

// A normal and a flipped grid over the same data, with two title levels and a merged cell, a sort
// glyph, the indicator with multi-selection glyphs, an edit button and the highlighted current cell.
TEST_F(GridTest, GrabbedGridsLookRight) {
  auto* f = New<TForm>(Application, 0);
  f->SetCaption("Сетки");
  f->SetBounds(50, 50, 720, 330);
  auto* g = New<TTestGrid>(f);
  g->SetParent(f);
  g->SetBounds(4, 4, 420, 200);
  g->Rows = {{"1", "Иванов Иван Иванович", "a", "10"}, {"2", "Петров", "b", "20"}, {"3", "Сидоров", "c", "30"},
             {"4", "Орлов", "d", "40"}};
  // Vectors and titles go in under one update, so no layout runs while the titles do not yet cover
  // the vectors.
  g->BeginVectorsUpdate();
  g->AddVector("№", 30);
  g->AddVector("Фамилия", 120)->Title()->SetIndIndex(gGlyphSortedAZ);
  g->AddVector("Код", 60);
  g->AddVector("Сумма", 70)->SetAlignment(taRightJustify);
  TExtendedTitles* et = g->ExtendedTitles();
  et->AddTitle(0, 0, New<TExtendedTitle>("", taCenter, 1));  // merges up and down
  et->AddTitle(0, 1, New<TExtendedTitle>("Человек", taCenter, 2));
  et->AddTitle(0, 2, New<TExtendedTitle>("Деньги", taCenter, 1));
  et->AddTitle(1, 0, New<TExtendedTitle>("", taCenter, 1));
  et->AddTitle(1, 1, New<TExtendedTitle>("Данные", taCenter, 2));
  g->EndVectorsUpdate();
  g->Current = 1;
  g->Selected = {1, 3};
  g->EditButtonLine = 1;  // the "Фамилия" column (its line less the indicator)
  g->SetCol(2);
  g->SetRow(g->RecordToLine(1));

  auto* fl = New<TTestFlippedGrid>(f);
  fl->SetParent(f);
  fl->SetBounds(430, 4, 280, 200);
  fl->Rows = g->Rows;
  fl->BeginVectorsUpdate();
  fl->AddVector("№");
  fl->AddVector("Фамилия");
  fl->AddVector("Код");
  fl->EndVectorsUpdate();
  fl->Current = 2;
  // On the flipped grid the record decides the column and the vector the row, the reverse of the
  // calls for the first grid.
  fl->SetCol(fl->RecordToLine(2));
  fl->SetRow(fl->VectorToLine(1));
  f->Show();
  g->SetFocus();

  // One row for the vectors' own titles and one for each of the two levels above them.
  EXPECT_EQ(g->FixedRows(), 3);
  EXPECT_EQ(g->VectorCount(), 4);
  EXPECT_EQ(fl->FixedCols(), 1);
  EXPECT_EQ(fl->VectorCount(), 3);
  QImage img = qor::testing::GrabForm(f);
  std::filesystem::create_directories("grabs");
  qor::testing::SaveFormImage(f, "grabs/grids.png");
  // The merged level-1 cell over "Человек": no grid line crosses it between the two rows.
  TRect upper = g->CellRect(2, 0);
  ASSERT_GT(upper.Height(), 0);
  // The point lies 3 pixels past the right edge of column 2, so inside column 3, which the title
  // "Данные" spans as well. It must show the plain title background.
  QColor sky = img.pixelColor(g->Left() + upper.Left + upper.Width() + 3, g->Top() + upper.Top + 3);
  EXPECT_EQ(sky, QColor(166, 202, 240));
  // The current cell of the focused grid is highlighted.
  TRect cur = g->CellRect(2, g->RecordToLine(1));
  // Sampled close to the cell's corner to stay clear of the text. ColorToRGB keeps red in the
  // lowest byte, hence the shifts by 8 and 16 for green and blue.
  QColor hi = img.pixelColor(g->Left() + cur.Left + 4, g->Top() + cur.Top + 2);
  EXPECT_EQ(hi, QColor(ColorToRGB(clHighlight) & 0xFF, (ColorToRGB(clHighlight) >> 8) & 0xFF,
                       (ColorToRGB(clHighlight) >> 16) & 0xFF));
}


// A title broken with CR, as dictionary labels are, in a one-line title row reads as its words
// joined by a blank, not run together.
TEST_F(GridTest, ATitleLineBreakInAOneLineTitleShowsAsABlank) {
  auto* f = New<TForm>(Application, 0);
  f->SetBounds(50, 50, 420, 120);
  auto make = [&](int top, const std::string& title) {
    auto* g = New<TTestGrid>(f);
    g->SetParent(f);
    g->SetBounds(4, top, 300, 50);
    g->Rows = {{"1"}};
    g->BeginVectorsUpdate();
    g->AddVector(title, 200);
    g->EndVectorsUpdate();
    return g;
  };
  TTestGrid* broken = make(4, "Вид\rклиента");
  TTestGrid* plain = make(60, "Вид клиента");
  f->Show();
  QImage img = qor::testing::GrabForm(f);
  // CellRect counts from the grid's own corner, so the grid's Left and Top are added to find the
  // cell in the image of the form.
  const TRect a = broken->CellRect(1, 0), b = plain->CellRect(1, 0);
  // A cell without height would make the comparison below pass or fail without having looked at a
  // title.
  ASSERT_GT(a.Height(), 0);
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_EQ(img.copy(broken->Left() + a.Left, broken->Top() + a.Top, a.Width(), a.Height()),
            img.copy(plain->Left() + b.Left, plain->Top() + b.Top, b.Width(), b.Height()));
}

// A title of two lines in a row tall enough shows both lines whole: its text pixels are those of
// the two lines drawn as one-line titles (a cut line loses its descenders, "договора").
TEST_F(GridTest, ATwoLineTitleShowsBothLinesWhole) {
  auto* f = New<TForm>(Application, 0);
  f->SetBounds(50, 50, 420, 260);
  auto make = [&](int top, const std::string& title) {
    auto* g = New<TTestGrid>(f);
    g->SetParent(f);
    g->SetBounds(4, top, 300, 70);
    g->Rows = {{"1"}};
    g->BeginVectorsUpdate();
    g->AddVector(title, 200);
    g->EndVectorsUpdate();
    // The canvas needs the title font before it measures, otherwise the row is sized for some
    // other font. "Fj" reaches both the top and the bottom of a line; the 6 pixels are room around
    // the two lines.
    g->Canvas()->SetFont(g->FixedFormat()->Font());
    g->SetRowHeights(0, 2 * g->Canvas()->TextHeight("Fj") + 6);
    return g;
  };
  TTestGrid* both = make(4, "Дата\rдоговора");
  TTestGrid* first = make(84, "Дата");
  TTestGrid* second = make(164, "договора");
  f->Show();
  QImage img = qor::testing::GrabForm(f);
  // Counts the dark pixels of the title cell. Two pixels on each side are skipped so that grid
  // lines are not counted as text.
  auto inked = [&](TTestGrid* g) {
    const TRect r = g->CellRect(1, 0);
    int n = 0;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x)
        if (qGray(img.pixel(g->Left() + x, g->Top() + y)) < 100) ++n;
    return n;
  };
  // Without this check the sum below would also hold if no title had been drawn at all: 0 = 0 + 0.
  ASSERT_GT(inked(second), 0);
  EXPECT_EQ(inked(both), inked(first) + inked(second));
}

// Records the cell kind each data cell was drawn with.
class TKindGrid : public TTestGrid {
  QOR_CLASS(TKindGrid, TTestGrid)
  using TTestGrid::TTestGrid;
  void DrawVectorCell(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect, TTextFormat* AFormat,
                      TGridDrawState State) override {
    // LastKind belongs to the vector and is overwritten for each record, so it is copied here
    // while it still holds the kind asked for this cell. The cast needs vectors made as
    // TKindVector, which is why the test creates them itself.
    Kinds[{R, V}] = static_cast<TKindVector*>(Vector)->LastKind;
    TTestGrid::DrawVectorCell(Vector, ACol, ARow, R, V, Rect, AFormat, State);
  }
  // Answers from a flag, so a test can have the cell count as edited without opening an editor
  // over it.
  bool IsEditingCell() override { return Editing; }
  struct TKindVector : TTestVector {
    using TTestVector::TTestVector;
    TTextFormat* GetCellFormat(int Kind) override {
      LastKind = Kind;
      return TTestVector::GetCellFormat(Kind);
    }
    int LastKind = -1;
  };
  TTextVectors* CreateVectors() override { return New<TQORGridVectors>(TTestVector::StaticClass(), this); }
  // Keyed by record, then vector. Reading a cell that was not drawn gives 0, a value none of the
  // checks expects, so a missing cell fails the test.
  std::map<std::pair<int, int>, int> Kinds;
  bool Editing = false;
};

TEST_F(GridTest, DataCellsTakeTheirKindFromFocusLayoutAndEditing) {
  for (bool flipped : {false, true}) {
    for (bool editing : {false, true}) {
      SCOPED_TRACE(std::string(flipped ? "flipped" : "normal") + (editing ? " editing" : ""));
      // Each of the four passes builds its own form, so the previous one has to go first or it
      // could keep the focus.
      qor::testing::ResetApplication();
      auto* f = New<TForm>(Application, 0);
      f->SetBounds(50, 50, 400, 250);
      auto* g = New<TKindGrid>(f);
      if (flipped) g->ForceFlipped();
      g->SetParent(f);
      g->SetBounds(0, 0, 380, 200);
      g->Rows = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
      g->BeginVectorsUpdate();
      for (const char* c : {"A", "B"}) {
        auto* v = New<TKindGrid::TKindVector>(g->Vectors());
        v->Title()->SetCaption(c);
      }
      g->EndVectorsUpdate();
      g->Current = 1;
      g->Editing = editing;
      g->GoToVector(1);
      g->SetRecordLine(g->RecordToLine(1));
      f->Show();
      g->SetFocus();
      // Showing and focusing may already have painted cells; they are forgotten so that the kinds
      // come from the grab alone.
      g->Kinds.clear();
      qor::testing::GrabForm(f);
      ASSERT_TRUE(g->Focused());
      // The focused current cell has kind 3. While it is being edited it drops back to the kind of
      // its neighbour in the same record: 1 on the normal grid, 2 on the flipped one, where the
      // current record is set apart from the others.
      EXPECT_EQ((g->Kinds[{1, 1}]), editing ? (flipped ? 2 : 1) : 3);
      EXPECT_EQ((g->Kinds[{1, 0}]), flipped ? 2 : 1);
      EXPECT_EQ((g->Kinds[{0, 1}]), 1);
      EXPECT_EQ((g->Kinds[{2, 0}]), 1);
    }
  }
}

TEST_F(GridTest, ImageDisplayShowsTheNumberedPicture) {
  auto* f = New<TForm>(Application, 0);
  f->SetBounds(50, 50, 300, 200);
  auto* images = New<TImageList>(f);
  images->SetSize(16, 16);
  const TColor colours[] = {clRed, clLime, clBlue, clFuchsia};
  for (TColor c : colours) {
    TAutoFree<TBitmap> b(New<TBitmap>());
    b->SetSize(16, 16);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(0, 0, 16, 16);
    images->Add(b.get(), nullptr);
  }
  auto* g = New<TTestGrid>(f);
  g->SetParent(f);
  g->SetBounds(0, 0, 280, 150);
  g->SetImages(images);
  // The three cases of a picture column: a number in the list, a text that is no number, and a
  // number past the last picture, which is 3.
  g->Rows = {{"3"}, {"x"}, {"9"}};
  g->AddVector("Картинка", 60)->SetImageDisplay(true);
  // No record is current, so the highlight does not cover the backgrounds that are compared.
  g->Current = -1;
  f->Show();
  QImage img = qor::testing::GrabForm(f);
  auto at = [&](int record, int dx) {
    // Samples halfway down the cell. An offset of 8 falls in the middle of a 16 pixel picture, and
    // 14 lies beyond the single letter "x".
    TRect r = g->CellRect(g->VectorToLine(0), g->RecordToLine(record));
    return img.pixelColor(g->Left() + r.Left + dx, g->Top() + (r.Top + r.Bottom) / 2);
  };
  EXPECT_EQ(at(0, 8), QColor(255, 0, 255)) << "image 3";
  EXPECT_EQ(at(1, 14), QColor(255, 255, 225)) << "text: the data format's background";
  EXPECT_EQ(at(2, 8), QColor(255, 255, 225)) << "no image 9: nothing drawn";
  // Freeing the image list clears the grid's reference.
  images->Free();
  EXPECT_EQ(g->Images(), nullptr);
}

TEST_F(GridTest, EnterTogglesTheEditorUnlessTheVectorIsReadOnly) {
  auto* f = New<TForm>(Application, 0);
  f->SetBounds(50, 50, 300, 200);
  auto* g = New<TTestGrid>(f);
  g->SetParent(f);
  g->SetBounds(0, 0, 280, 150);
  g->Rows = {{"1", "a"}, {"2", "b"}};
  g->AddVector("A");
  g->AddVector("B");
  g->GoToVector(1);
  f->Show();
  g->SetFocus();
  std::string key = "\r";
  g->KeyPress(key);
  EXPECT_TRUE(g->EditorMode());
  // The key is passed by reference, and an empty string tells the caller that the grid has used
  // it. That is why it is filled again before each press.
  EXPECT_TRUE(key.empty());
  key = "\r";
  g->KeyPress(key);
  EXPECT_FALSE(g->EditorMode());
  g->Vectors()->Items(1)->SetReadOnly(true);
  key = "\r";
  g->KeyPress(key);
  EXPECT_FALSE(g->EditorMode());
  // On a read-only vector Enter is used up as well, although no editor opens, so it does not go on
  // to other handling.
  EXPECT_TRUE(key.empty());
  EXPECT_FALSE(g->CanEditCell());
}

TEST_F(GridTest, CursorFollowsTheDataAndScrollingFreezesPendingVectors) {
  auto* f = New<TForm>(Application, 0);
  f->SetBounds(50, 50, 300, 200);
  auto* g = New<TTestGrid>(f);
  g->SetParent(f);
  g->SetBounds(0, 0, 200, 150);
  g->Rows = {{"1", "a", "x", "y", "z", "w"}, {"2", "b"}, {"3", "c"}, {"4", "d"}};
  g->BeginVectorsUpdate();
  // Six vectors of 60 pixels make 360 in a grid 200 wide, so there is something to scroll to.
  for (const char* c : {"A", "B", "C", "D", "E", "F"}) g->AddVector(c, 60);
  g->EndVectorsUpdate();
  f->Show();
  g->Current = 2;
  g->SyncWithData();
  EXPECT_EQ(g->RecordIndex(), 2);
  EXPECT_EQ(g->Vectors()->Items(0)->Title()->Caption(), "A") << "no line was reordered";

  g->PendingFixedDataVecs = 1;
  g->SetLeftCol(3);
  EXPECT_EQ(g->FixedDataVecs(), 1);
  EXPECT_EQ(g->FixedVectorCount(), 2);
  EXPECT_EQ(g->VectorToLine(0), 1);
  EXPECT_EQ(g->RecordIndex(), 2) << "the record line is kept";
}

}  // namespace
}  // namespace qor::test
