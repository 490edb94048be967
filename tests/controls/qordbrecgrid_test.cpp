/*
 * Checks a grid that shows dataset records turned on their side, with fields running down and
 * records across. Two plain tests feed tables of cases to the key translation and to the lookup of
 * a numbered parameter in a statement text. The others share a fixture that links a twenty-record
 * in-memory dataset through a data source to a shown grid. They press keys, change column widths
 * or act on the scroll bars, then compare the grid's layout and the dataset's current ID.
 */
#include <gtest/gtest.h>

#include "controls/qordbrecgrid.h"
#include "platform/db/memds.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/testing.h"

namespace qor::test {
namespace {

// IDs run from 1 to 20 in append order, so Id() doubles as the record's position. The form belongs
// to Application and owns the other components, which is why resetting the application is the
// whole teardown.
class DBRecordGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::testing::ResetApplication();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 640, 300);
    DS = New<TMemDataSet>(Form);
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 30);
    DS->FieldDefs()->Add("CITY", ftString, 30);
    DS->FieldDefs()->Add("PHONE", ftString, 20);
    DS->CreateDataSet();
    for (int i = 1; i <= 20; ++i)
      DS->AppendRowValues({Variant(i), Variant("Клиент " + std::to_string(i)), Variant("Город"), Variant("7900")});
    DS->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
    Grid = New<TQORDBRecordGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 260);
    Grid->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
  }
  void TearDown() override { qor::testing::ResetApplication(); }
  int Id() { return DS->FieldByName("ID")->AsInteger(); }

  TForm* Form = nullptr;
  TMemDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TQORDBRecordGrid* Grid = nullptr;
};

// MapKey returns the translated key and edits the shift state through its reference argument, so
// both are compared. In the card a plain Down becomes VK_RIGHT, which steps to the next field,
// while Ctrl+Down stays VK_DOWN, loses its Ctrl and moves to the next record. A result of 0 means
// the key does nothing.
TEST(DBRecordGridKeys, MapKey) {
  struct Case {
    std::uint16_t key;
    TShiftState shift;
    bool sideBySide;
    std::uint16_t mapped;
    TShiftState after;
  };
  const TShiftState N{}, C{ssCtrl}, S{ssShift};
  const Case cases[] = {
      {VK_PRIOR, N, true, VK_HOME, N},   {VK_NEXT, N, true, VK_END, N},     {VK_LEFT, N, true, VK_UP, N},
      {VK_RIGHT, N, true, VK_DOWN, N},   {VK_LEFT, N, false, 0, N},         {VK_RIGHT, N, false, 0, N},
      {VK_UP, N, false, VK_LEFT, N},     {VK_DOWN, N, false, VK_RIGHT, N},  {VK_PRIOR, C, true, VK_HOME, N},
      {VK_NEXT, C, true, VK_END, N},     {VK_UP, C, false, VK_UP, N},       {VK_DOWN, C, false, VK_DOWN, N},
      {VK_HOME, C, false, VK_HOME, C},   {VK_DOWN, S, false, VK_DOWN, S},   {'A', C, false, 'A', C},
  };
  for (const Case& c : cases) {
    TShiftState s = c.shift;
    EXPECT_EQ(TQORDBRecordGrid::MapKey(c.key, s, c.sideBySide), c.mapped) << c.key;
    EXPECT_EQ(s, c.after) << c.key;
  }
}

// Offsets are zero-based: 14 is the last character of the first text. Position counts within one
// statement, so :4 at offset 27 is third after EXEC B, although it is the fourth parameter in the
// text.
TEST(DBRecordGridHints, ParamAtChar) {
  struct Case {
    const char* text;
    int at;
    bool found;
    int number, position;
  };
  const std::string exec = "EXEC X :12, :-3";
  const Case cases[] = {
      {"EXEC X :12, :-3", int(exec.size()) - 1, true, -3, 2},
      {"EXEC X :12, :-3", 8, true, 12, 1},
      {"EXEC X :12, :-3", 3, false, 0, 0},
      {"EXEC A :1; EXEC B :2, :3, :4", 27, true, 4, 3},
      {"SELECT :0", 8, true, 0, 0},
      {"EXEC Я :5", 8, true, 5, 1},
      {"EXEC X :1", 40, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Both start at -1, which no case expects, so the zeros required for a miss must have been
    // written by the call.
    int n = -1, p = -1;
    EXPECT_EQ(ParamAtChar(c.text, c.at, n, p), c.found) << c.text << " @" << c.at;
    EXPECT_EQ(n, c.number) << c.text << " @" << c.at;
    EXPECT_EQ(p, c.position) << c.text << " @" << c.at;
  }
}

// The card: one record filling the grid; Up and Down walk the fields, Left and Right do nothing.
TEST_F(DBRecordGrid, CardOfOneRecord) {
  EXPECT_TRUE(Grid->Flipped());
  EXPECT_EQ(Grid->RecordCount(), 1);
  EXPECT_EQ(Grid->DataLink()->BufferCount(), 1);
  EXPECT_EQ(Grid->VectorCount(), 4);
  EXPECT_EQ(Grid->FixedCols(), 1);
  // Two columns cost 2 pixels plus four line widths; the single column in WithoutCaptions costs 2
  // plus two.
  const int lines = 2 + 4 * Grid->GridLineWidth();
  EXPECT_EQ(Grid->ColWidths(0) + Grid->ColWidths(1) + lines, Grid->ClientWidth());
  DS->SetRecNo(5);
  Grid->SelectVector(0);
  Grid->PressKey(VK_DOWN, {});
  EXPECT_EQ(Grid->VectorIndex(), 1);
  EXPECT_EQ(Id(), 5);
  Grid->PressKey(VK_RIGHT, {});
  Grid->PressKey(VK_LEFT, {});
  EXPECT_EQ(Id(), 5);
  Grid->PressKey(VK_DOWN, TShiftState{ssCtrl});
  EXPECT_EQ(Id(), 6);
  // Page Down acts as End: the last field first, then the last record.
  Grid->PressKey(VK_NEXT, {});
  EXPECT_EQ(Grid->VectorIndex(), 3);
  EXPECT_EQ(Id(), 6);
  Grid->PressKey(VK_NEXT, {});
  EXPECT_EQ(Id(), 20);
  Grid->PressKey(VK_PRIOR, TShiftState{ssCtrl});
  EXPECT_EQ(Grid->VectorIndex(), 0);
  Grid->PressKey(VK_PRIOR, TShiftState{ssCtrl});
  EXPECT_EQ(Id(), 1);
  // A hidden field keeps its row with no height.
  DS->FieldByName("CITY")->SetVisible(false);
  qor::testing::ProcessEvents();
  EXPECT_EQ(Grid->VectorCount(), 3);
}

// FirstColWidth -1: no caption column, the values take the whole width.
TEST_F(DBRecordGrid, WithoutCaptions) {
  Grid->SetFirstColWidth(-1);
  qor::testing::ProcessEvents();
  EXPECT_FALSE(Grid->Options().Contains(dgTitles));
  EXPECT_EQ(Grid->FixedCols(), 0);
  EXPECT_EQ(Grid->ColWidths(0), Grid->ClientWidth() - 2 - 2 * Grid->GridLineWidth());
  Grid->SetFirstColWidth(90);
  qor::testing::ProcessEvents();
  EXPECT_TRUE(Grid->Options().Contains(dgTitles));
  EXPECT_EQ(Grid->ColWidths(0), 90);
}

// SecondColWidth 100: records side by side; Left and Right move between them, and a scroll-bar
// line moves the window by one record.
TEST_F(DBRecordGrid, RecordsSideBySide) {
  Grid->SetSecondColWidth(100);
  qor::testing::ProcessEvents();
  // How many records fit depends on the width, so the number is taken from the grid and the link's
  // buffer must match it.
  const int shown = Grid->RecordCount();
  EXPECT_GT(shown, 2);
  EXPECT_EQ(Grid->DataLink()->BufferCount(), shown);
  EXPECT_EQ(Grid->DefaultColWidth(), 100);
  Grid->PressKey(VK_RIGHT, {});
  EXPECT_EQ(Id(), 2);
  Grid->PressKey(VK_LEFT, {});
  EXPECT_EQ(Id(), 1);
  // The window starts on records 1 to shown, so one line down brings in record shown + 1 and makes
  // it current.
  qor::testing::ScrollBarAction(Grid, 0, SB_LINEDOWN);
  qor::testing::ProcessEvents();
  EXPECT_EQ(Id(), shown + 1);
  qor::testing::ScrollBarAction(Grid, 0, SB_TOP);
  EXPECT_EQ(Id(), 1);
  qor::testing::ScrollBarAction(Grid, 1, SB_BOTTOM);
  EXPECT_EQ(Id(), 20);
}

}  // namespace
}  // namespace qor::test
