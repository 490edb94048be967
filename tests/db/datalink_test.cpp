// The record window of data links: what grids draw through while the dataset scrolls.
#include <gtest/gtest.h>

#include "tests/db/fixtures.h"

namespace qor::test {
namespace {

using Steps = std::vector<std::string>;

// Fixture with ten people on a dataset, one data source, and a four-row grid link attached to it.
// The link and the dataset both journal their notifications, so a test can check the order of
// calls as well as the resulting window.
class DataLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = New<TComponent>(nullptr);
    ds = New<TJournalDataSet>(root);
    MakePeople(root, 10, ds);
    src = New<TDataSource>(root);
    src->SetDataSet(ds);
    grid.SetBufferCount(4);
    grid.SetDataSource(src);
    // Attaching to an open dataset already journals "Active", and filling it leaves steps in its
    // own journal; both are emptied so that tests see only what they cause.
    grid.Journal.clear();
    ds->Journal.clear();
  }
  void TearDown() override {
    // The grid is a member and outlives the components root owns, so it lets go of the source
    // before they are freed.
    grid.SetDataSource(nullptr);
    root->Free();
  }
  // The IDs of the window's records, read by switching the active record as a grid draws rows.
  std::vector<int> Window() {
    std::vector<int> ids;
    const int old = grid.ActiveRecord();
    for (int i = 0; i < grid.RecordCount(); ++i) {
      grid.SetActiveRecord(i);
      ids.push_back(ds->FieldByName("ID")->AsInteger());
    }
    // Field reads follow the active row, so without this the dataset would go on reading the last
    // row of the window instead of its current record.
    grid.SetActiveRecord(old);
    return ids;
  }
  TComponent* root;
  TJournalDataSet* ds;
  TDataSource* src;
  TJournalLink grid;
};

TEST_F(DataLinkTest, WindowFollowsTheCurrentRecordWhileScrolling) {
  EXPECT_EQ(ds->BufferCount(), 4);
  EXPECT_EQ(Window(), (std::vector<int>{1, 2, 3, 4}));
  for (int i = 0; i < 4; ++i) ds->Next();
  // Records 2, 3 and 4 are already in the window, so only the active row moves; record 5 lies
  // below it and shifts the window by one.
  EXPECT_EQ(grid.Journal, (Steps{"Scrolled 0", "Scrolled 0", "Scrolled 0", "Scrolled 1"}));
  EXPECT_EQ(grid.ActiveRecord(), 3);
  EXPECT_EQ(Window(), (std::vector<int>{2, 3, 4, 5}));
  grid.Journal.clear();
  EXPECT_EQ(ds->MoveBy(2), 2);
  EXPECT_EQ(grid.Journal, (Steps{"Scrolled 2"}));
  // From 5 to 7 the window shifts by two, once, with the current record kept on the bottom row.
  EXPECT_EQ(Window(), (std::vector<int>{4, 5, 6, 7}));
  ds->Last();
  EXPECT_EQ(Window(), (std::vector<int>{7, 8, 9, 10}));
  EXPECT_EQ(grid.ActiveRecord(), 3);
  for (int i = 0; i < 4; ++i) ds->Prior();
  // Going up from 10, records 9, 8 and 7 are still in the window; the fourth step reaches 6, which
  // becomes the top row.
  EXPECT_EQ(grid.ActiveRecord(), 0);
  EXPECT_EQ(Window(), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  ds->SetRecNo(9);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 9);
  const std::vector<int> w = Window();
  EXPECT_EQ(w.size(), 4u);
  // A direct jump promises only that the current record is in the window and that the active row
  // points at it, not which row that is.
  EXPECT_EQ(w[std::size_t(grid.ActiveRecord())], 9);
}

TEST_F(DataLinkTest, SwitchingTheActiveRecordIsSilentAndBoundsChecked) {
  ds->Next();
  grid.Journal.clear();
  ds->Journal.clear();
  for (int i = 0; i < 4; ++i) {
    grid.SetActiveRecord(i);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), i + 1);
    EXPECT_EQ(ds->FieldByName("NAME")->DisplayText(), "Имя " + std::to_string(i + 1));
  }
  // Row 1 holds record 2, the current one after Next, so the dataset is back where it was before
  // the bounds checks.
  grid.SetActiveRecord(1);
  EXPECT_TRUE(grid.Journal.empty());
  EXPECT_TRUE(ds->Journal.empty());  // no scroll steps either
  EXPECT_THROW(grid.SetActiveRecord(4), ERangeError);
  EXPECT_THROW(grid.SetActiveRecord(-1), ERangeError);
  // A refused index leaves the active row as it was.
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
}

TEST_F(DataLinkTest, LinksOfDifferentSizesShareTheBuffers) {
  TJournalLink edit;  // a single-record control
  edit.SetDataSource(src);
  EXPECT_EQ(edit.BufferCount(), 1);
  // The dataset keeps as many buffers as its largest link asks for, here 4 and not 1.
  EXPECT_EQ(ds->BufferCount(), 4);
  ds->MoveBy(5);
  EXPECT_EQ(edit.ActiveRecord(), 0);
  EXPECT_EQ(edit.RecordCount(), 1);
  EXPECT_EQ(grid.ActiveRecord(), 3);
  // Moving by five from record 1 reaches 6, the bottom row for the grid; the single-record link
  // sees the same record as its row 0.
  EXPECT_EQ(Window(), (std::vector<int>{3, 4, 5, 6}));
  // A larger grid widens the dataset's window around the current record.
  grid.SetBufferCount(8);
  EXPECT_EQ(ds->BufferCount(), 8);
  EXPECT_EQ(grid.RecordCount(), 8);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  EXPECT_EQ(Window()[std::size_t(grid.ActiveRecord())], 6);
  // Shrinking must keep the current record among the two rows left.
  grid.SetBufferCount(2);
  EXPECT_EQ(ds->BufferCount(), 2);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  EXPECT_EQ(Window().size(), 2u);
  edit.SetDataSource(nullptr);
  grid.SetDataSource(nullptr);
  // With no links left the dataset still holds one buffer, for its current record.
  EXPECT_EQ(ds->BufferCount(), 1);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
}

TEST_F(DataLinkTest, ShortDatasetFillsPartOfTheWindow) {
  ds->Close();
  // Reopening starts with empty storage, so only the two rows appended below exist.
  ds->Open();
  ds->AppendRowValues({Variant(1), Variant("a"), Null(), Null()});
  ds->AppendRowValues({Variant(2), Variant("b"), Null(), Null()});
  EXPECT_EQ(grid.RecordCount(), 2);
  ds->Last();
  EXPECT_EQ(grid.ActiveRecord(), 1);
  ds->Insert();  // inside the window
  // The unposted row counts at once: it takes row 1 and pushes record 2 down to row 2.
  EXPECT_EQ(grid.RecordCount(), 3);
  EXPECT_EQ(grid.ActiveRecord(), 1);
  ds->FieldByName("ID")->SetAsInteger(9);
  ds->Post();
  EXPECT_EQ(Window(), (std::vector<int>{1, 9, 2}));
  ds->EmptyDataSet();
  EXPECT_EQ(grid.RecordCount(), 0);
  EXPECT_TRUE(ds->IsEmpty());
}

TEST_F(DataLinkTest, DataSourceReportsChangesAndUpdatesAndCanBeDisabled) {
  std::vector<std::string> log;
  src->OnDataChange = Handler<TDataChangeEvent>(
      [&](TObject*, TField* f) { log.push_back("data " + (f ? f->FieldName() : std::string("nil"))); });
  src->OnUpdateData = Handler<TNotifyEvent>([&](TObject*) { log.push_back("update"); });
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("x");
  ds->Post();
  // In order: the scroll, the start of editing, the field write, then Post, which asks controls
  // for pending input before it reports the changed record.
  EXPECT_EQ(log, (Steps{"data nil", "data nil", "data NAME", "update", "data nil"}));
  // AutoEdit lets a control start editing; a disabled source stops the traffic.
  src->Edit();
  EXPECT_EQ(ds->State(), dsEdit);
  ds->Cancel();
  src->SetAutoEdit(false);
  src->Edit();
  EXPECT_EQ(ds->State(), dsBrowse);
  src->SetEnabled(false);
  // The link counts as inactive although the dataset itself stays open.
  EXPECT_FALSE(grid.Active());
  log.clear();
  ds->Next();
  EXPECT_TRUE(log.empty());
  src->SetEnabled(true);
  EXPECT_TRUE(grid.Active());
  // Published by name for forms.
  EXPECT_EQ(GetObjectProp(src, "DataSet"), ds);
  EXPECT_EQ(GetEnumProp(src, "State"), "dsBrowse");
}

TEST_F(DataLinkTest, FreeingEitherSideLeavesNoDanglingLinks) {
  auto* other = New<TDataSource>(root);
  other->SetDataSet(ds);
  TJournalLink link;
  link.SetDataSource(other);
  other->Free();
  // Freeing a source clears the pointer in its links, so the link can safely go out of scope
  // later.
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_FALSE(link.Active());
  ds->Free();
  EXPECT_EQ(src->DataSet(), nullptr);
  EXPECT_FALSE(grid.Active());
  EXPECT_EQ(grid.Journal.back(), "Inactive");
  {
    TJournalLink scoped;  // a link that goes out of scope detaches itself
    scoped.SetDataSource(src);
  }
  // Only the grid is left: it stays attached to its source even though the dataset is gone.
  EXPECT_EQ(src->DataLinkCount(), 1);
}

}  // namespace
}  // namespace qor::test
