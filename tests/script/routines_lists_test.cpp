#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classes/lists.h"
#include "platform/classes/strings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorroutines.h"

namespace qor::test {
namespace {

TEST(RoutineLists, BlocksOpenArraysAndTheirExpansion) {
  auto* list = New<TList>();
  for (int i = 0; i < 3; ++i) list->Add(std::malloc(16));
  FreeListWithBlocks(list);  // the sanitizer checks that every block and the list went
  FreeListWithBlocks(nullptr);

  TAutoFree<TStringList> lines(New<TStringList>());
  lines->SetText("a\nb");
  TAutoFree<TStringList> empty(New<TStringList>());
  std::string head = "head";
  TVarRec args[] = {head, lines.get(), 5, empty.get()};
  EXPECT_EQ(FirstVarRec(args).VType, vtAnsiString);
  EXPECT_EQ(FirstVarRec({}).VType, vtPointer);
  EXPECT_EQ(ArrayOfConstCount(args), 4);  // head, a, b, 5
  TExpandedConst e = ArrayOfConstExpand(args);
  ASSERT_EQ(e.Items.size(), 4u);
  EXPECT_EQ(*e.Items[0].VAnsiString, "head");
  EXPECT_EQ(*e.Items[1].VAnsiString, "a");
  EXPECT_EQ(*e.Items[2].VAnsiString, "b");
  EXPECT_EQ(e.Items[3].VInteger, 5);
  // The texts stay where the elements point when the result moves.
  TExpandedConst moved = std::move(e);
  EXPECT_EQ(*moved.Items[2].VAnsiString, "b");
}

TEST(RoutineLists, CaptionProgressShowsTitleTextAndShare) {
  TForm* main = New<TForm>(nullptr);
  Application->SetMainForm(main);
  std::string title = Application->Title();
  Application->SetTitle("Программа");
  ProgressCaptionStart(8);
  ProgressCaptionStep("Загрузка");
  // The share is formatted for the user: the Russian decimal comma.
  EXPECT_EQ(main->Caption(), "Программа Загрузка / 12,5% ");
  ProgressCaptionStep("Загрузка");
  EXPECT_EQ(main->Caption(), "Программа Загрузка - 25,0% ");
  Application->SetTitle(title);
  testing::ResetApplication();
}

}  // namespace
}  // namespace qor::test
