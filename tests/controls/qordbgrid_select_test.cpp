/*
 * Drives a multi-select data grid over an in-memory dataset and checks its selection, its deletes,
 * its data-action contracts and its access rights. The fixture builds form, dataset, source and
 * grid anew for a test, and a test then calls Open to fill the dataset and show the form. Keys and
 * clicks go in through the grid, and results are read back from its bookmarks, the dataset's
 * cursor and the dataset's log of deletes. Access tests put entries into a fake application object
 * reached through the global RootAppIntf, which has to be reset afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "controls/qordbgrids.h"
#include "core/qorcls.h"
#include "data/qoraccessobj.h"
#include "data/qorappintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/accessfakes.h"

namespace qor::test {
namespace {

// Records which record each delete removed, in order.
class TLoggedDataSet : public TMemDataSet {
  QOR_CLASS(TLoggedDataSet, TMemDataSet)
  explicit TLoggedDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::vector<int> Deleted;
  // Makes the next delete fail before anything is logged, so a test can see how the grid leaves
  // the dataset after an error.
  bool RefuseDelete = false;
  void DoBeforeDelete() override {
    if (RefuseDelete) throw EDatabaseError("Удаление запрещено");
    // The ID is read here, before the delete goes on, because the record is still the current one;
    // afterwards the cursor would stand on another.
    Deleted.push_back(FieldByName("ID")->AsInteger());
    TMemDataSet::DoBeforeDelete();
  }
};

// Shared set-up for the grid tests: the dataset, source and grid are created with Form as owner,
// and the dataset has its field definitions but stays closed until Open.
class DBGridSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::testing::ResetApplication();
    static bool defined = false;
    // The flag is static because the class registration outlives a single test; it has to be done
    // before the first New of that class.
    if (!defined) {
      defined = true;
      DefineClass<TLoggedDataSet>();
    }
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 640, 300);
    DS = New<TLoggedDataSet>(Form);
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 30);
    DS->FieldDefs()->Add("CODE", ftString, 10);
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
    Grid = New<TQORDBGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 260);
    Grid->SetOptions(Grid->Options() + TQORDBGridOptions{dgMultiSelect});
  }
  void TearDown() override {
    // The global outlives the test, so an access fake left in it would go on deciding rights for
    // the grids of the next test.
    RootAppIntf = nullptr;
    qor::testing::ResetApplication();
  }
  // Creates n records with IDs 1 to n in that order, so record number and ID coincide and tests
  // can call SetRecNo(5) to reach ID 5. That holds until a record is deleted or the index order
  // changes.
  void Open(int n) {
    DS->CreateDataSet();
    for (int i = 1; i <= n; ++i)
      DS->AppendRowValues({Variant(i), Variant("Клиент " + std::to_string(i)), Variant("К" + std::to_string(i))});
    DS->First();
    // Attached again here because a test may have detached the grid or replaced it with a new one
    // that has no source yet.
    Grid->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
  }
  // The selected records by ID; the cursor stays where it was.
  std::set<int> Selected() {
    std::set<int> ids;
    // The bookmark list answers for the current record, so the dataset has to be walked; the
    // position is kept first and put back before the controls are enabled, so the grid does not
    // follow the walk.
    const std::string at = DS->Bookmark();
    DS->DisableControls();
    for (DS->First(); !DS->Eof(); DS->Next())
      if (Grid->Bookmarks()->CurrentRowSelected()) ids.insert(DS->FieldByName("ID")->AsInteger());
    DS->SetBookmark(at);
    DS->EnableControls();
    return ids;
  }
  std::set<int> Ids() {
    std::set<int> ids;
    for (DS->First(); !DS->Eof(); DS->Next()) ids.insert(DS->FieldByName("ID")->AsInteger());
    return ids;
  }
  void Press(std::uint16_t key, TShiftState shift = {}) { Grid->PressKey(key, shift); }
  TFakeAccess* InstallAccess() { return InstallFakeAccess(); }

  TForm* Form = nullptr;
  TLoggedDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TQORDBGrid* Grid = nullptr;
};

const TShiftState S{ssShift}, N{};

// Shift moves grow the selection from the anchor and shrink it on the way back; a plain move
// clears it and drops the anchor.
TEST_F(DBGridSelection, ShiftSelectionWalk) {
  // One key press with what must hold after it: the selected IDs and the ID of the current record.
  struct Step {
    std::uint16_t key;
    TShiftState shift;
    std::set<int> selected;
    int at;
  };
  // Starting on 5, three Shift+Downs reach {5..8}, three Shift+Ups come back to {5}, and two more
  // cross the anchor to {3, 4, 5}. The plain Down from 4 lands on 5 with nothing selected, so the
  // next Shift+Down starts from a new anchor at 5. The last step presses Shift+Up on the first
  // record, which cannot move but still selects it.
  const Step steps[] = {
      {VK_DOWN, S, {5, 6}, 6},          {VK_DOWN, S, {5, 6, 7}, 7}, {VK_DOWN, S, {5, 6, 7, 8}, 8},
      {VK_UP, S, {5, 6, 7}, 7},         {VK_UP, S, {5, 6}, 6},      {VK_UP, S, {5}, 5},
      {VK_UP, S, {4, 5}, 4},            {VK_UP, S, {3, 4, 5}, 3},   {VK_DOWN, S, {4, 5}, 4},
      {VK_DOWN, N, {}, 5},              {VK_DOWN, S, {5, 6}, 6},     {VK_HOME, TShiftState{ssCtrl}, {}, 1},
      {VK_UP, S, {1}, 1},
  };
  Open(10);
  DS->SetRecNo(5);
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << ++n);
    Press(s.key, s.shift);
    EXPECT_EQ(Selected(), s.selected);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), s.at);
  }
  // Without dgMultiSelect Shift moves only move.
  Grid->SetOptions(Grid->Options() - TQORDBGridOptions{dgMultiSelect});
  // The table ended on record 1, hence the expected ID of 2 after this move.
  Press(VK_DOWN, S);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_FALSE(Grid->Selecting());
  // Shift+Down on the last record appends nothing.
  Grid->SetOptions(Grid->Options() + TQORDBGridOptions{dgMultiSelect});
  // A plain Down on the last record would start a new one, so the state and the count are checked
  // along with the selection.
  DS->Last();
  Press(VK_DOWN, S);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 10);
  EXPECT_EQ(Selected(), (std::set<int>{10}));
}

// Ctrl+A, Ctrl+I and Ctrl+O walk the whole dataset and leave it on its first record with its
// controls enabled; clicks select one record or, with Ctrl, toggle it.
TEST_F(DBGridSelection, WalksAndClicks) {
  struct Case {
    const char* name;
    std::set<int> before;
    std::uint16_t key;
    bool multi;
    std::set<int> after;
  };
  const Case cases[] = {
      {"select all", {2}, 'A', true, {1, 2, 3, 4, 5, 6}},
      {"invert", {2, 5}, 'I', true, {1, 3, 4, 6}},
      {"invert nothing", {}, 'I', true, {1, 2, 3, 4, 5, 6}},
      {"deselect all", {1, 3, 6}, 'O', true, {}},
      {"select all needs dgMultiSelect", {}, 'A', false, {}},
  };
  Open(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid->SetOptions(Grid->Options() + TQORDBGridOptions{dgMultiSelect});
    Grid->ClearSelection();
    for (int id : c.before) {
      DS->SetRecNo(id);
      Grid->Bookmarks()->SetCurrentRowSelected(true);
    }
    if (!c.multi) Grid->SetOptions(Grid->Options() - TQORDBGridOptions{dgMultiSelect});
    // Record 4 is neither the first nor the last, so a cursor found on 1 shows that the walk ran,
    // and one still on 4 shows that the key was ignored.
    DS->SetRecNo(4);
    Press(c.key, TShiftState{ssCtrl});
    Grid->SetOptions(Grid->Options() + TQORDBGridOptions{dgMultiSelect});
    EXPECT_EQ(Selected(), c.after);
    EXPECT_EQ(DS->RecNo(), c.multi ? 1 : 4);
    EXPECT_FALSE(DS->ControlsDisabled());
  }

  // A walk in another order than the bookmarks' (a descending index) inverts the same.
  DS->SetIndexFieldNames("ID DESC");
  Grid->ClearSelection();
  for (int id : {2, 5}) {
    // Found by ID because record numbers run the other way now: with six records in descending
    // order, ID 2 is record 5.
    DS->Locate("ID", Variant(id), {});
    Grid->Bookmarks()->SetCurrentRowSelected(true);
  }
  Press('I', TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), (std::set<int>{1, 3, 4, 6}));
  // Inverting twice must give the starting set back: {2, 5} becomes {1, 3, 4, 6} and then {2, 5}
  // again.
  Press('I', TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), (std::set<int>{2, 5}));
  DS->SetIndexFieldNames("");

  // Clicks on the data rows: the first row is the title line.
  Grid->ClearSelection();
  // With the first record at the top, grid row k shows record k, since row 0 is the title.
  DS->First();
  qor::testing::ProcessEvents();
  const int h = Grid->DefaultRowHeight() + 1;
  auto clickRow = [&](int row, TShiftState shift) {
    // Aims at the middle of the row: if h were 18, row 2 would be clicked at y = 45.
    qor::testing::ClickAt(Grid, TPoint{60, h * row + h / 2}, mbLeft, shift);
    qor::testing::ProcessEvents();
  };
  clickRow(2, N);
  EXPECT_EQ(Selected(), (std::set<int>{2}));
  clickRow(4, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), (std::set<int>{2, 4}));
  clickRow(2, TShiftState{ssCtrl});
  EXPECT_EQ(Selected(), (std::set<int>{4}));
  clickRow(3, N);
  EXPECT_EQ(Selected(), (std::set<int>{3}));
}

// Ctrl+Delete: the question by the number selected, the answer, and the records deleted last first.
TEST_F(DBGridSelection, DeletingTheSelection) {
  // The deleted list is compared in order, so {4, 2} also checks that the later record goes first.
  struct Case {
    const char* name;
    std::set<int> selected;
    bool confirm;
    int answer;  // 0: nothing asked
    const char* question;
    std::vector<int> deleted;
  };
  const Case cases[] = {
      {"two selected, Yes", {2, 4}, true, mrYes, "Удалить элементы?", {4, 2}},
      {"three selected, No", {1, 2, 3}, true, mrNo, "Удалить элементы?", {}},
      {"one selected", {5}, true, mrYes, "Удалить элемент?", {5}},
      {"none selected: the current record", {}, true, mrYes, "Удалить элемент?", {3}},
      {"without dgConfirmDelete nothing is asked", {1, 6}, false, 0, "", {6, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case has removed records, so the dataset is closed, the grid detached and the
    // log emptied before Open builds six fresh ones.
    if (DS->Active()) DS->Close();
    Grid->SetDataSource(nullptr);
    DS->Deleted.clear();
    Open(6);
    Grid->SetOptions(c.confirm ? Grid->Options() + TQORDBGridOptions{dgConfirmDelete} : Grid->Options() - TQORDBGridOptions{dgConfirmDelete});
    for (int id : c.selected) {
      DS->SetRecNo(id);
      Grid->Bookmarks()->SetCurrentRowSelected(true);
    }
    // The cursor is put on 3 whatever is selected: with {2, 4} selected record 3 must survive, and
    // with nothing selected it is the one deleted.
    DS->SetRecNo(3);
    std::string asked;
    // The answer is queued before the key press, because the question is modal and the press does
    // not return until it is closed.
    if (c.answer)
      qor::testing::AnswerModal([&asked, answer = c.answer](TCustomForm* f) {
        asked = qor::testing::DescribeForm(f);
        f->SetModalResult(answer);
      });
    Press(VK_DELETE, TShiftState{ssCtrl});
    // No answer left over means the question was really asked when one was expected.
    EXPECT_EQ(qor::testing::PendingAnswers(), 0);
    if (c.answer) {
      EXPECT_NE(asked.find(c.question), std::string::npos) << asked;
    }
    EXPECT_EQ(DS->Deleted, c.deleted);
    EXPECT_EQ(DS->RecordCount(), 6 - int(c.deleted.size()));
    // A "No" keeps the selection, so three stay selected; after a delete none do.
    EXPECT_EQ(Grid->Bookmarks()->Count(), c.deleted.empty() ? int(c.selected.size()) : 0);
    EXPECT_FALSE(Grid->Selecting());
    EXPECT_FALSE(DS->ControlsDisabled());
  }

  // A refused delete raises the dataset's error with the controls enabled again.
  Grid->SetOptions(Grid->Options() - TQORDBGridOptions{dgConfirmDelete});
  for (int id : {1, 2}) {
    // These are record numbers and no longer IDs: the last case deleted 6 and 1, so records 1 and
    // 2 hold IDs 2 and 3.
    DS->SetRecNo(id);
    Grid->Bookmarks()->SetCurrentRowSelected(true);
  }
  DS->RefuseDelete = true;
  try {
    Press(VK_DELETE, TShiftState{ssCtrl});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Удаление запрещено");
  }
  EXPECT_FALSE(DS->ControlsDisabled());
  // Lifted so that the read-only check below depends on the grid and not on the dataset's refusal.
  DS->RefuseDelete = false;

  // A read-only grid deletes nothing.
  Grid->ClearSelection();
  Grid->SetReadOnly(true);
  const int before = DS->RecordCount();
  Press(VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(DS->RecordCount(), before);
}

// The grid's contracts: the access type, the always empty selected text, a ClearSelection of the
// contract that leaves the selection alone, and the data actions.
TEST_F(DBGridSelection, Interfaces) {
  Open(4);
  IPtr<IAccessControl> ac;
  ASSERT_TRUE(GetIntfEx(Grid, ac));
  EXPECT_EQ(ac->GetAccessTypeID(), -300200);
  Grid->Bookmarks()->SetCurrentRowSelected(true);
  IPtr<IrMultiSelect> ms;
  ASSERT_TRUE(GetIntfEx(Grid, ms));
  // Starts non-empty so that the empty result proves the call wrote to it.
  std::string text = "x";
  ms->GetSelectedText(text);
  EXPECT_EQ(text, "");
  ms->ClearSelection();
  EXPECT_EQ(Grid->Bookmarks()->Count(), 1);
  IPtr<IDataActions> da;
  ASSERT_TRUE(GetIntfEx(Grid, da));
  EXPECT_TRUE(da->CanDelete());
  EXPECT_TRUE(da->CanEdit());
  EXPECT_TRUE(da->CanInsert());
  Grid->SetOptions(Grid->Options() - TQORDBGridOptions{dgEditing});
  EXPECT_FALSE(da->CanInsert());
  Grid->SetReadOnly(true);
  EXPECT_FALSE(da->CanDelete());
  // Read-only is taken off again so that the next refusal comes from the empty dataset alone.
  Grid->SetReadOnly(false);
  DS->EmptyDataSet();
  EXPECT_FALSE(da->CanDelete());
  Grid->SetDataSource(nullptr);
  EXPECT_FALSE(da->CanEdit());
  EXPECT_FALSE(da->CanDelete());
}

// Access entries: the grid by its identifier, its columns by "caption@FIELD".
TEST_F(DBGridSelection, AccessRights) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::int32_t, bool>> entries;
    bool gridVisible;
    std::vector<std::string> columns;
    std::vector<std::string> readOnly;
    bool canDelete;
  };
  // As the cases show, a denied V hides the grid or a column, a denied E makes a column read-only
  // and a denied D stops deleting.
  const std::int32_t V = -9997521, E = -9997526, D = -9997527;
  // The fixture sets no captions, so a column's key repeats its field name, as in "NAME@NAME".
  // Denying the grid itself leaves its columns as they were.
  const Case cases[] = {
      {"no entry: everything stays", {}, true, {"ID", "NAME", "CODE"}, {}, true},
      {"the grid denied", {{"Клиенты", V, false}}, false, {"ID", "NAME", "CODE"}, {}, true},
      {"a column hidden, another read-only",
       {{"Клиенты", V, true}, {"NAME@NAME", V, false}, {"CODE@CODE", E, false}},
       true, {"ID", "CODE"}, {"CODE"}, true},
      {"a granted column stays", {{"Клиенты", V, true}, {"ID@ID", V, true}, {"ID@ID", E, true}}, true,
       {"ID", "NAME", "CODE"}, {}, true},
      {"column entries without the grid's entry do nothing", {{"NAME@NAME", V, false}}, true, {"ID", "NAME", "CODE"},
       {}, true},
      {"deleting denied", {{"Клиенты", D, false}}, true, {"ID", "NAME", "CODE"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new grid is needed for each case, since a grid keeps the first identifier it is given and
    // a hidden column is gone from its Columns list.
    Grid->Free();
    if (DS->Active()) DS->Close();
    Grid = New<TQORDBGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 260);
    Open(3);
    TFakeAccess* access = InstallAccess();
    // The entries go in before SetAccessIdent, which applies the rights as it takes the
    // identifier.
    for (auto& [name, op, granted] : c.entries) access->Put(name, op, granted);
    Grid->SetAccessIdent("Клиенты");
    EXPECT_EQ(Grid->Visible(), c.gridVisible);
    std::vector<std::string> names, readOnly;
    for (int i = 0; i < Grid->Columns()->Count(); ++i) {
      names.push_back(Grid->Columns()->Items(i)->FieldName());
      if (Grid->Columns()->Items(i)->GetReadOnly()) readOnly.push_back(Grid->Columns()->Items(i)->FieldName());
    }
    EXPECT_EQ(names, c.columns);
    EXPECT_EQ(readOnly, c.readOnly);
    EXPECT_EQ(Grid->CanDelete(), c.canDelete);
    // Later identifiers are ignored.
    Grid->SetAccessIdent("Другое");
    EXPECT_EQ(Grid->AccessIdent(), "Клиенты");
    RootAppIntf = nullptr;
  }
}

// The column key follows the title: a renamed caption makes another entry apply.
TEST_F(DBGridSelection, ColumnKeyFollowsTheCaption) {
  Open(3);
  TFakeAccess* access = InstallAccess();
  access->Put("Клиенты", -9997521, true);
  access->Put("Имя@NAME", -9997526, false);
  Grid->SetAccessIdent("Клиенты");
  // The caption is still "NAME", so the entry under "Имя@NAME" does not match yet.
  EXPECT_FALSE(Grid->Columns()->Items(1)->GetReadOnly());
  Grid->Columns()->Items(1)->Title()->SetCaption("Имя");
  // Drops the lookups made by SetAccessIdent, leaving those of the explicit call below.
  access->Log.clear();
  Grid->ApplyAccessRights();
  EXPECT_TRUE(Grid->Columns()->Items(1)->GetReadOnly());
  // The grid is asked about first, then the columns in order, with the read-only right looked up
  // before the visibility right.
  const std::vector<std::string> expected{"grid Клиенты -9997521", "column ID@ID -9997526",  "column ID@ID -9997521",
                                          "column Имя@NAME -9997526", "column Имя@NAME -9997521",
                                          "column CODE@CODE -9997526", "column CODE@CODE -9997521"};
  EXPECT_EQ(access->Log, expected);
  // Without access objects nothing changes.
  RootAppIntf = nullptr;
  // Hidden by hand first, so that a call that reset visibility without access objects would show
  // up.
  Grid->SetVisible(false);
  Grid->ApplyAccessRights();
  EXPECT_FALSE(Grid->Visible());
}

}  // namespace
}  // namespace qor::test
