/*
 * Checks the file-picking routines without opening a window. The fixture swaps the installed
 * dialog executor for a scripted one and puts the saved one back after the test. Each dialog takes
 * the next queued answer, and the test then compares the returned text with the options and filter
 * the dialog carried.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/widgets/commdlg.h"
#include "script/qorroutines.h"

namespace qor::test {
namespace {

// Answers open dialogs from a queue and remembers what each dialog was asked.
class TScriptedDialogs : public TDialogExecutor {
 public:
  std::deque<std::vector<std::string>> Answers;  // empty: cancel
  std::vector<TOpenOptions> Options;
  std::vector<std::string> Filters;
  bool Execute(TCommonDialog* Dialog) override {
    auto* d = static_cast<TOpenDialog*>(Dialog);
    Options.push_back(d->Options());
    Filters.push_back(d->Filter());
    // Queue one entry per expected dialog: front() on an empty deque is undefined. A cancel is an
    // empty list inside the queue, not an empty queue.
    std::vector<std::string> a = Answers.front();
    Answers.pop_front();
    for (const std::string& n : a) d->Files()->Add(n);
    return !a.empty();
  }
};

struct SelectFileTest : ::testing::Test {
  TScriptedDialogs Dialogs;
  TDialogExecutor* Saved = nullptr;
  void SetUp() override {
    Saved = DialogExecutor();
    SetDialogExecutor(&Dialogs);
  }
  void TearDown() override { SetDialogExecutor(Saved); }
};

TEST_F(SelectFileTest, OneNameSeveralNamesAsLinesOrNothingWhenCancelled) {
  Dialogs.Answers = {{"/tmp/a.txt"}, {"/tmp/a.txt", "/tmp/b.txt"}, {}};
  EXPECT_EQ(SelectFile("Тексты|*.txt"), "/tmp/a.txt");
  EXPECT_EQ(SelectFiles("Тексты|*.txt"), "/tmp/a.txt\r\n/tmp/b.txt\r\n");
  EXPECT_EQ(SelectFileDialog("Все|*.*", TOpenOptions{ofAllowMultiSelect}), "");
  ASSERT_EQ(Dialogs.Options.size(), 3u);
  EXPECT_EQ(Dialogs.Options[0], (TOpenOptions{ofHideReadOnly, ofEnableSizing}));
  EXPECT_EQ(Dialogs.Options[1], (TOpenOptions{ofAllowMultiSelect}));
  EXPECT_EQ(Dialogs.Filters[2], "Все|*.*");
}

}  // namespace
}  // namespace qor::test
