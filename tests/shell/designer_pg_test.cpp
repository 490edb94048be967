// The run-time inspector on the main window logged in on the test cluster: the design action's
// standard roots with the cluster's aliases, and every node of the main window, the script
// application and the aliases opened, down to the connections, without the user's password in any
// text the inspector shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/qordb.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zconnection.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"
#include "shell/qordesignf.h"
#include "shell/qormdm.h"
#include "tests/shell/designerwalk.h"
#include "tests/shell/pgbrowserbase.h"

namespace qor::test {
namespace {

class PgInspector : public PgBrowserBase {};

TEST_F(PgInspector, NoPasswordDownToTheConnectionsAndTheClustersAliases) {
  LogIn("kwt");
  ASSERT_FALSE(BrowForm->LoginShowing());
  // kwt's password is his name: it shows nowhere as a password's value.
  std::vector<std::string> leaks;
  int texts = 0;
  auto seen = [&](const std::string& Where, const std::string& Text) {
    ++texts;
    const std::string low = LowerCase(Text);
    for (const char* bad : {"password=kwt", "pwd=kwt", "password=\"kwt", "password='kwt"})
      if (low.find(bad) != std::string::npos) leaks.push_back(Where + ": " + Text);
  };
  std::vector<std::string> aliases, shown, nested;
  testing::AnswerModal([&](TCustomForm* Form) {
    auto* f = Cast<TQORDesignerForm>(Form);
    ASSERT_NE(f, nullptr);
    TTreeNode* app = f->QORAppTreeView->Items()->GetFirstNode();
    ASSERT_NE(app, nullptr);
    TTreeNode* list = nullptr;
    for (TTreeNode* n = app; n; n = n->GetNextSibling())
      if (f->NodeObject(n) == GetAliasList(nullptr)) list = n;
    ASSERT_NE(list, nullptr);
    for (TTreeNode* n = list->GetFirstChild(); n; n = n->GetNextSibling()) aliases.push_back(n->Text());
    WalkInspector(f, list, seen);
    // The main window (its login panel's password box among its controls) and the script
    // application with its roots.
    TTreeNode* main = nullptr;
    app->Expand(false);
    for (TTreeNode* n = app->GetFirstChild(); n; n = n->GetNextSibling())
      if (f->NodeObject(n) == BrowForm) main = n;
    ASSERT_NE(main, nullptr);
    WalkInspector(f, main, seen);
    WalkInspector(f, app->GetNextSibling(), seen);
    // The password box.
    for (TTreeNode* n = main; n; n = n->GetNext())
      if (f->NodeObject(n) == BrowForm->PasswordEdit) {
        f->QORAppTreeView->SetSelected(n);
        shown.push_back(Cell(f->PropGrid, "Text"));
        break;
      }
    // A dataset's connection, opened from "Прочее", and its properties from there.
    for (TTreeNode* n = app; n && nested.empty(); n = n->GetNext()) {
      if (n != app && !n->HasAsParent(app)) break;
      if (!n->Expanded() && n->HasChildren()) n->Expand(false);
      f->QORAppTreeView->SetSelected(n);
      const int row = RowOf(f->UnknownGrid, "Connection");
      if (row < 0 || !Cast<TZConnection>(f->UnknownGrid->Objects(1, row))) continue;
      testing::AnswerModal([&](TCustomForm* Inner) {
        auto* g = Cast<TQORSysDesignerForm>(Inner);
        ASSERT_NE(g, nullptr);
        nested.push_back(g->Caption());
        g->QORAppTreeView->SetSelected(g->QORAppTreeView->Items()->GetFirstNode());
        nested.push_back(Cell(g->PropGrid, "User"));
        nested.push_back(Cell(g->PropGrid, "Password"));
        testing::AnswerModal([&](TCustomForm* Props) {
          auto* h = Cast<TQORSysDesignerForm>(Props);
          ASSERT_NE(h, nullptr);
          WalkInspector(h, h->QORAppTreeView->Items()->GetFirstNode(), seen);
          h->Close();
        });
        ASSERT_GT(RowOf(g->UnknownGrid, "Properties"), 0);
        g->UnknownGrid->SetRow(RowOf(g->UnknownGrid, "Properties"));
        testing::PressKey(g->UnknownGrid, VK_RETURN);
        testing::ProcessEvents();
        WalkInspector(g, g->QORAppTreeView->Items()->GetFirstNode(), seen);
        g->Close();
      });
      f->UnknownGrid->SetRow(row);
      testing::PressKey(f->UnknownGrid, VK_RETURN);
      testing::ProcessEvents();
      break;
    }
    EXPECT_TRUE(Grab(f, "inspector-pg.png"));
    f->Close();
  });
  MainDM->DesignAction->Execute();
  EXPECT_TRUE(leaks.empty()) << leaks.size() << " leaks, first: " << (leaks.empty() ? "" : leaks.front());
  EXPECT_GT(texts, 1000);
  // The two built-in aliases (the main one with the caption the cluster gives it) and the
  // cluster's values alias.
  EXPECT_EQ(aliases, (std::vector<std::string>{"Основные настройки: TQORAliasDesc // Основные настройки",
                                               "Основные данные: TQORAliasDesc // Основные данные",
                                               "Значения: TQORAliasDesc // Значения"}));
  EXPECT_EQ(shown, std::vector<std::string>{"'****'"});
  ASSERT_EQ(nested.size(), 3u) << ::testing::PrintToString(nested);
  EXPECT_EQ(nested[0], "Connection(TZAbstractConnection) <> nil");
  EXPECT_EQ(nested[1], "'kwt'");
  EXPECT_EQ(nested[2], "'****'");
}

}  // namespace
}  // namespace qor::test
