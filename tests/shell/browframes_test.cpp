// The browser frames without a database: the tab frame's collapsible strip, the tool frame's strip
// toggle, and the placement of actions on the browser frame's tool bars and menus by category.

#include <gtest/gtest.h>

#include "controls/qorgroupbox.h"
#include "platform/classes/lists.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorclnfr.h"
#include "shell/qortabfr.h"
#include "shell/qorgridfr.h"
#include "core/qorsys.h"

namespace qor {
namespace {

class BrowFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    Host = New<TForm>(nullptr, 0);
    Host->SetBounds(0, 0, 640, 480);
  }
  void TearDown() override {
    FreeAndNil(Host);
    testing::ResetApplication();
  }
  TForm* Host = nullptr;
};

TEST_F(BrowFrames, TabStripCollapsesToItsTabsAndComesBack) {
  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  panel->SetAlign(alTop);
  panel->SetHeight(200);
  auto* tabs = New<TTabFrame>(panel);
  ASSERT_EQ(tabs->Parent(), panel);
  ASSERT_NE(tabs->PageControl, nullptr);
  // No host action lists: flat buttons, button-face colours.
  EXPECT_EQ(tabs->PageControl->Style(), tsFlatButtons);
  EXPECT_EQ(panel->Color(), clBtnFace);
  EXPECT_TRUE(tabs->ViewTabAction->Checked());
  for (const char* caption : {"Первая", "Вторая"}) {
    auto* sheet = New<TTabSheet>(tabs);
    sheet->SetCaption(caption);
    sheet->SetPageControl(tabs->PageControl);
  }
  tabs->PageControl->SetActivePage(tabs->PageControl->Pages(0));
  tabs->UpdateLayout();  // the first tab chosen: remembered, nothing collapses
  EXPECT_EQ(panel->Height(), 200);
  EXPECT_EQ(tabs->RememberedTab(), 0);
  tabs->UpdateLayout();  // the open tab was clicked again: collapsed to the strip
  EXPECT_EQ(panel->Height(), CollapsedTabHeight);
  EXPECT_EQ(tabs->RememberedHeight(), 200);
  tabs->PageControl->SetActivePage(tabs->PageControl->Pages(1));
  tabs->UpdateLayout();  // any tab of a collapsed strip: the height comes back
  EXPECT_EQ(panel->Height(), 200);
  tabs->PageControl->SetActivePage(tabs->PageControl->Pages(0));
  tabs->UpdateLayout();  // another tab of an open strip only switches
  EXPECT_EQ(panel->Height(), 200);
  // Exactly 32 counts as collapsed: restored to the remembered height.
  panel->SetHeight(CollapseThreshold);
  tabs->UpdateLayout();
  EXPECT_EQ(panel->Height(), 200);
  // A panel filling its parent never collapses.
  panel->SetAlign(alClient);
  const int h = panel->Height();
  tabs->UpdateLayout();
  tabs->UpdateLayout();
  EXPECT_EQ(panel->Height(), h);
  // The view action hides and shows the parent.
  tabs->ViewTabAction->Execute();
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(tabs->ViewTabAction->Checked());
  tabs->ViewTabAction->Execute();
  EXPECT_TRUE(panel->Visible());
}

TEST_F(BrowFrames, AStripCollapsedBeforeAnyHeightWasKeptComesBackAtZero) {
  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  panel->SetAlign(alTop);
  panel->SetHeight(30);
  auto* tabs = New<TTabFrame>(panel);
  EXPECT_EQ(tabs->RememberedHeight(), 0);
  EXPECT_EQ(panel->Height(), 0);
}

// A form text places group-box frames written inside a tab frame on pages of their own, captioned
// by the frames (the tab frame names its page control by a field, not a property).
TEST_F(BrowFrames, FramesWrittenInsideATabFrameBecomeItsPages) {
  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  TextToComponent(
      "object P: TPanel\n  object Tabs: TTabFrame\n    Align = alClient\n"
      "    inline ListGrid: TGridFrame\n      Caption = 'Список'\n    end\n"
      "    inline OtherGrid: TGridFrame\n      Caption = 'Карточка'\n    end\n  end\nend\n",
      panel);
  auto* tabs = Cast<TTabFrame>(panel->FindComponent("Tabs"));
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->PageControl->PageCount(), 2);
  EXPECT_EQ(tabs->PageControl->Pages(0)->Caption(), "Список");
  EXPECT_EQ(tabs->PageControl->Pages(1)->Caption(), "Карточка");
  auto* card = Cast<TGridFrame>(testing::FindControl(panel, "OtherGrid"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Parent(), tabs->PageControl->Pages(1));
  // Showing a page's frame chooses its page.
  card->ViewFrameAction->Execute();
  EXPECT_EQ(tabs->PageControl->ActivePage(), tabs->PageControl->Pages(1));
}

TEST_F(BrowFrames, ActionsArePlacedByCategory) {
  auto* frame = New<TClientForm>(Host);
  frame->SetParent(Host);
  auto* list = New<TActionList>(Host);
  auto make = [&](const char* name, const char* category) {
    auto* a = New<TAction>(Host);
    a->SetName(name);
    a->SetCaption(name);
    a->SetCategory(category);
    a->SetActionList(list);
    return a;
  };
  TAction* both = make("Both", "*\\Сценарии");
  TAction* right = make("Right", "1\\Вид");
  TAction* menuOnly = make("MenuOnly", "0\\Отчёты");
  TAction* none = make("None", "Права");
  const int left = frame->ToolBar->ControlCount();
  const int rightCount = frame->RightToolBar->ControlCount();
  TObjectList items(false);
  for (TAction* a : {both, right, menuOnly, none}) frame->UpdateActionItem(a, &items);
  EXPECT_EQ(frame->ToolBar->ControlCount(), left + 1);
  EXPECT_EQ(frame->RightToolBar->ControlCount(), rightCount + 1);
  auto find = [](TMenuItem* parent, const std::string& caption) -> TMenuItem* {
    for (int i = 0; i < parent->Count(); ++i)
      if (parent->Items(i)->Caption() == caption) return parent->Items(i);
    return nullptr;
  };
  ASSERT_NE(find(frame->ViewMI, "Right"), nullptr);
  TMenuItem* reports = find(frame->MainToolMenu->Items(), "Отчёты");
  ASSERT_NE(reports, nullptr);
  EXPECT_NE(find(reports, "MenuOnly"), nullptr);
  EXPECT_EQ(find(frame->MainToolMenu->Items(), "Права"), nullptr);
  // Placed twice: nothing twice.
  const int count = items.Count();
  frame->UpdateActionItem(both, &items);
  EXPECT_EQ(items.Count(), count);
  // The strip's toggle: the tool bars' panel, since the strip holds only it.
  frame->ToolBarViewAction->SetEnabled(true);
  frame->ToolBarViewActionExecute(nullptr);
  EXPECT_FALSE(frame->ToolFormPanel->Visible());
  EXPECT_FALSE(frame->ToolBarViewAction->Checked());
}

}  // namespace
}  // namespace qor
