// The dataset steps of stored forms on the data layer's datasets: actions guarded by the data
// source's actions, commit and rollback through the environment, walks over the records, and the
// copies and default values through the dataset's list control.

#include <gtest/gtest.h>

#include <vector>

#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "data/qordatasource.h"
#include "data/qordblists.h"
#include "data/qorsqlclasses.h"
#include "platform/widgets/actions.h"
#include "script/qorlib96.h"
#include "script/qorty.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

class DataSetSteps : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // The handler stands in for the message box: it records the text and answers 1 at once, so no
    // test waits for a user. It captures this, so TearDown has to put the earlier handler back
    // before the fixture goes.
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    DS = MakeDataSet(Root, {{"ID", ftInteger}, {"NAME", ftString, 20}});
    DS->AppendRecord({1, "a"});
    DS->AppendRecord({2, "b"});
    Source = New<TQORDataSource>(Root);
    Source->SetDataSet(DS);
    // Made without an owner, unlike the objects under Root, so TearDown frees it by hand.
    Args = New<TYA>(nullptr);
  }
  void TearDown() override {
    Args->Free();
    SetMessageBoxHandler(SavedBox);
    DataTest::TearDown();
  }
  TMessageBoxFunc SavedBox;
  std::vector<std::string> Boxes;
  TMemDataSet* DS = nullptr;
  TQORDataSource* Source = nullptr;
  TYA* Args = nullptr;
};

TEST_F(DataSetSteps, AHiddenActionRefusesItsDatasetAction) {
  auto* step = New<tyDS>(Root);
  step->SetDataSet(DS);
  // The step was given only the dataset and finds the data source that shows it by itself; the
  // guard below depends on this.
  EXPECT_EQ(step->DataSource(), Source);
  auto* del = New<TAction>(Root);
  Source->SetDeleteAction(del);
  del->SetVisible(false);
  step->Action = nbDelete;
  // 1 means refused: one message is shown and both records stay. Once the action is visible, the
  // same step returns 0 and one record is left.
  EXPECT_EQ(step->AcceptIt(Args), 1);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Удаление запрещено!"}));
  EXPECT_EQ(DS->RecordCount(), 2);
  del->SetVisible(true);
  EXPECT_EQ(step->AcceptIt(Args), 0);
  EXPECT_EQ(DS->RecordCount(), 1);
  step->Action = nbLast;
  step->AcceptIt(Args);
  EXPECT_TRUE(DS->Eof());
}

TEST_F(DataSetSteps, CommitAndRollbackAreTheEnvironmentsWithOrWithoutADataset) {
  auto* stub = New<TStubTrnCtrl>(Root);
  TEnvTrnScope scope(stub);
  auto* step = New<tyDS>(Root);
  step->Action = nbCommit;
  // No dataset is set yet, but the commit still reaches the stub, because the transaction control
  // comes from the environment and not from the step.
  step->AcceptIt(Args);
  step->SetDataSet(DS);
  step->AcceptIt(Args);
  step->Action = nbRollback;
  step->AcceptIt(Args);
  EXPECT_EQ(stub->Log, (std::vector<std::string>{"commit", "commit", "rollback"}));
  // Applying the changes posts a pending edit.
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("z");
  step->Action = nbApplyChanges;
  step->AcceptIt(Args);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "z");
}

// Counts the records it is run on.
class TCountStep : public TY {
  QOR_CLASS(TCountStep, TY)
  explicit TCountStep(TComponent* AOwner) : TY(AOwner) {}
  std::vector<std::int32_t> Seen;
  // Has to be set before the walk starts, since AcceptIt reads the current ID through it.
  TDataSet* Watched = nullptr;
  std::int32_t AcceptIt(TYA*) override {
    Seen.push_back(Watched->FieldByName("ID")->AsInteger());
    // Differs from the 0 of a walk over no records, so the test can tell that a nested result came
    // through.
    return 7;
  }
};

TEST_F(DataSetSteps, WalksRunTheNestedStepsOncePerRecord) {
  // Keeps the class definition to one call per process, even when the test is repeated.
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TCountStep>();
  }
  for (bool backward : {false, true}) {
    tyDSForward* walk = backward ? New<tyDSBackward>(Root) : New<tyDSForward>(Root);
    // Owning the step is what nests it: nothing else connects it to the walk.
    auto* count = New<TCountStep>(walk);
    count->Watched = DS;
    walk->SetDataSet(DS);
    walk->ControlsDisabled = true;
    EXPECT_EQ(walk->ScanIt(Args, 0), 7) << "the result of the last record";
    // Both walks visit both records, so each moves to its own starting end first: 1, 2 forward and
    // 2, 1 backward.
    EXPECT_EQ(count->Seen, backward ? (std::vector<std::int32_t>{2, 1}) : (std::vector<std::int32_t>{1, 2}));
    EXPECT_FALSE(DS->ControlsDisabled());
  }
  auto* empty = MakeDataSet(Root, {{"ID", ftInteger}});
  auto* walk = New<tyDSForward>(Root);
  auto* count = New<TCountStep>(walk);
  count->Watched = empty;
  walk->SetDataSet(empty);
  EXPECT_EQ(walk->ScanIt(Args, 0), 0) << "an empty dataset runs no nested step";
  EXPECT_TRUE(count->Seen.empty());
}

}  // namespace
}  // namespace qor::test
