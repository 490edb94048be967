// The tab control (a tab bar over an area the program fills) and the notebook with its pages.

#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/formtext.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// Walks one tab control from no tabs through clicks, changes from code and deletions, with both
// events writing to a shared log.
TEST_F(WidgetTest, ATabControlsTabsAreLiveAndOnlyTheUsersChoiceFiresItsEvents) {
  TForm* f = NewForm("Закладки", 400, 300);
  auto* tc = Add<TTabControl>(f, "TC");
  tc->SetAlign(alClient);
  auto* inner = Add<TPanel>(f, "Inner");
  inner->SetParent(tc);
  // The panel fills the display area, so its Top shows how much room the tab bar takes.
  inner->SetAlign(alClient);
  std::vector<std::string> log;
  bool allow = true;
  // Runs before the index changes, so it logs the tab being left, and the answer in ok decides
  // whether the change goes ahead. The captured allow can be switched later without binding a new
  // handler.
  tc->OnChanging = Handler<TTabChangingEvent>([&](TObject*, bool& ok) {
    log.push_back("changing " + std::to_string(tc->TabIndex()));
    ok = allow;
  });
  // Runs after the change, so TabIndex is already the new tab.
  tc->OnChange = Handler<TNotifyEvent>([&](TObject*) { log.push_back("change " + std::to_string(tc->TabIndex())); });
  f->Show();
  EXPECT_EQ(tc->TabIndex(), -1);
  EXPECT_EQ(tc->TabHeight(), 0) << "no tabs, no bar";
  tc->Tabs()->Add("Входящие");
  EXPECT_EQ(tc->TabIndex(), 0) << "the first tab added is chosen";
  tc->Tabs()->Add("Исходящие");
  tc->Tabs()->Add("Внутренние");
  // The area below the tabs holds the children.
  EXPECT_GT(tc->TabHeight(), 0);
  EXPECT_EQ(tc->DisplayRect().Top, tc->TabHeight());
  EXPECT_EQ(inner->Top(), tc->TabHeight());
  // The borders left and right of the area take 4 pixels together.
  EXPECT_EQ(inner->Width(), tc->Width() - 4);

  ClickTab(tc, 2);
  EXPECT_EQ(tc->TabIndex(), 2);
  // The user moves from tab 0 to tab 2, so the first entry holds the old index and the second the
  // new one.
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 2"}));
  log.clear();
  allow = false;
  ClickTab(tc, 1);
  EXPECT_EQ(tc->TabIndex(), 2) << "OnChanging refused";
  // The question was asked, but after the refusal no "change" entry follows.
  EXPECT_EQ(log, (std::vector<std::string>{"changing 2"}));
  log.clear();
  // From code nothing fires; an index past the tabs chooses none.
  tc->SetTabIndex(1);
  // There are three tabs, 0 to 2, so 7 clears the choice instead of raising an error.
  tc->SetTabIndex(7);
  EXPECT_EQ(tc->TabIndex(), -1);
  tc->SetTabIndex(2);
  tc->Tabs()->Delete(2);
  EXPECT_EQ(tc->TabIndex(), 0) << "the chosen tab went: the first one is chosen as the bar does";
  tc->Tabs()->Clear();
  EXPECT_EQ(tc->TabIndex(), -1);
  EXPECT_EQ(inner->Top(), 0) << "without tabs the area takes the whole control";
  // The log was last cleared before the changes from code, so this covers SetTabIndex as well as
  // deleting and clearing the tabs.
  EXPECT_EQ(log, (std::vector<std::string>{}));
}

// Builds pages in three ways, by renaming the first one, through the Pages list and by parenting a
// TPage. It then checks that the list, the index and the visible page agree.
TEST_F(WidgetTest, ANotebookShowsOnePageAtATimeAndItsPagesFollowTheirNames) {
  TForm* f = NewForm("Блокнот", 400, 300);
  auto* nb = Add<TNotebook>(f, "NB");
  nb->SetBounds(10, 10, 200, 150);
  std::vector<std::string> log;
  nb->OnPageChanged = Handler<TNotifyEvent>([&](TObject*) { log.push_back("changed " + nb->ActivePage()); });
  f->Show();
  // A new notebook is not empty: it starts with one page named "Default".
  ASSERT_EQ(nb->PageCount(), 1);
  EXPECT_EQ(nb->ActivePage(), "Default");
  EXPECT_EQ(nb->PageIndex(), 0);
  TStrings* pages = nb->Pages();
  // Putting a string renames the page in place; the page count stays the same.
  pages->Put(0, "Реквизиты");
  pages->Add("Адрес");
  auto* third = New<TPage>(f);
  third->SetCaption("Счета");
  // Setting the parent is what adds the page to the notebook, at the end of the list. Its owner is
  // still the form.
  third->SetParent(nb);
  EXPECT_EQ(pages->CommaText(), "Реквизиты,Адрес,Счета");
  // The list's objects are the page controls themselves, in the same order as the names.
  EXPECT_EQ(pages->Objects(2), third);
  EXPECT_EQ(nb->Page(1)->Owner(), nb) << "a page made through Pages belongs to the notebook";
  // Every page fills the notebook; one shows.
  EXPECT_EQ(nb->Page(1)->BoundsRect(), nb->ClientRect());
  EXPECT_TRUE(nb->Page(0)->Visible());
  EXPECT_FALSE(nb->Page(1)->Visible());

  nb->SetPageIndex(1);
  EXPECT_TRUE(nb->Page(1)->Visible());
  EXPECT_FALSE(nb->Page(0)->Visible());
  nb->SetActivePage("Счета");
  EXPECT_EQ(nb->PageIndex(), 2);
  // Three calls that must change nothing: the page already shown, an index past the three pages,
  // and a name no page has.
  nb->SetPageIndex(2);
  nb->SetPageIndex(5);
  nb->SetActivePage("нет такой");
  EXPECT_EQ(log, (std::vector<std::string>{"changed Адрес", "changed Счета"})) << "the same page or none: nothing";
  EXPECT_EQ(nb->PageIndex(), 2);

  // The shown page freed: none shows until one is chosen.
  third->Free();
  // Freeing the page takes it out of the notebook, and no neighbour is chosen in its place.
  EXPECT_EQ(nb->PageIndex(), -1);
  EXPECT_EQ(nb->ActivePage(), "");
  // Two pages are left, "Реквизиты" and "Адрес"; moving index 1 to 0 swaps them.
  pages->Move(1, 0);
  EXPECT_EQ(pages->CommaText(), "Адрес,Реквизиты");
  pages->Delete(0);
  EXPECT_EQ(pages->CommaText(), "Реквизиты");
  EXPECT_EQ(ErrorOf<EListError>([&] { pages->Strings(3); }), "List index out of bounds (3)");
  // With one page left, only positions 0 and 1 could take an insert.
  EXPECT_EQ(ErrorOf<EListError>([&] { pages->Insert(4, "x"); }), "List index out of bounds (4)");
  pages->Clear();
  // Unlike a new notebook, a cleared one has no page at all.
  EXPECT_EQ(nb->PageCount(), 0);
}

// What the form designer writes: the notebook's pages as its unnamed children, their controls
// inside them; the tab control with its tabs.
const char* const BookText =
    "object BookForm: TForm\r\n"
    "  Left = 0\r\n"
    "  Top = 0\r\n"
    "  Width = 420\r\n"
    "  Height = 300\r\n"
    "  Caption = 'Книга'\r\n"
    "  Color = clBtnFace\r\n"
    "  ParentColor = False\r\n"
    "  Font.Height = -12\r\n"
    "  Font.Name = 'DejaVu Sans'\r\n"
    "  ParentFont = False\r\n"
    "  Visible = False\r\n"
    "  ClientWidth = 420\r\n"
    "  ClientHeight = 300\r\n"
    "  object Tabs: TTabControl\r\n"
    "    Left = 8\r\n"
    "    Top = 8\r\n"
    "    Width = 200\r\n"
    "    Height = 120\r\n"
    "    TabOrder = 0\r\n"
    "    Tabs.Strings = (\r\n"
    "      'Все'\r\n"
    "      'Мои'\r\n"
    "      'Чужие')\r\n"
    "    TabIndex = 1\r\n"
    "    object Filter: TPanel\r\n"
    "      Left = 4\r\n"
    "      Top = 30\r\n"
    "      Width = 120\r\n"
    "      Height = 21\r\n"
    "      Caption = 'фильтр'\r\n"
    "      Color = clBtnFace\r\n"
    "      ParentColor = False\r\n"
    "      TabOrder = 0\r\n"
    "    end\r\n"
    "  end\r\n"
    "  object Book: TNotebook\r\n"
    "    Left = 216\r\n"
    "    Top = 8\r\n"
    "    Width = 190\r\n"
    "    Height = 120\r\n"
    "    TabOrder = 1\r\n"
    "    PageIndex = 1\r\n"
    "    object TPage\r\n"
    "      Left = 0\r\n"
    "      Top = 0\r\n"
    "      Caption = 'Общие'\r\n"
    "      object Title: TPanel\r\n"
    "        Left = 8\r\n"
    "        Top = 8\r\n"
    "        Width = 60\r\n"
    "        Height = 17\r\n"
    "        Caption = 'Название'\r\n"
    "        Color = clBtnFace\r\n"
    "        ParentColor = False\r\n"
    "        TabOrder = 0\r\n"
    "      end\r\n"
    "    end\r\n"
    "    object TPage\r\n"
    "      Left = 0\r\n"
    "      Top = 0\r\n"
    "      Caption = 'Подробно'\r\n"
    "      object Details: TMemo\r\n"
    "        Left = 8\r\n"
    "        Top = 8\r\n"
    "        Width = 150\r\n"
    "        Height = 80\r\n"
    "        Caption = 'строка'\r\n"
    "        Color = clWindow\r\n"
    "        ParentColor = False\r\n"
    "        TabOrder = 0\r\n"
    "        TabStop = True\r\n"
    "        Lines.Strings = (\r\n"
    "          'строка')\r\n"
    "      end\r\n"
    "    end\r\n"
    "  end\r\n"
    "end\r\n";

// Reads BookText into an empty form, checks the objects it made, and writes them back before the
// form is shown.
TEST_F(WidgetTest, AFormTextPlacesATabControlAndANotebookAndWritesThemBackUnchanged) {
  auto* f = New<TForm>(Application, 0);
  ReadComponentFromText(BookText, f);
  auto* tabs = Cast<TTabControl>(f->FindComponent("Tabs"));
  auto* book = Cast<TNotebook>(f->FindComponent("Book"));
  // The casts give null for a missing or wrong object, so the test stops here before using them.
  ASSERT_TRUE(tabs && book);
  EXPECT_EQ(tabs->TabIndex(), 1) << "the index read before its tabs holds";
  EXPECT_EQ(tabs->Tabs()->CommaText(), "Все,Мои,Чужие");
  ASSERT_EQ(book->PageCount(), 2) << "the text's pages replace the notebook's own";
  // PageIndex = 1 stands in the text ahead of the pages it refers to, so it has to hold until they
  // are read.
  EXPECT_EQ(book->ActivePage(), "Подробно");
  EXPECT_TRUE(book->Page(1)->Visible());
  EXPECT_FALSE(book->Page(0)->Visible());
  EXPECT_EQ(f->FindComponent("Details")->Owner(), f) << "the pages' controls belong to the form";
  // The nesting in the text sets the parent: Details lies inside the second TPage, while its owner
  // is the form.
  EXPECT_EQ(Cast<TControl>(f->FindComponent("Details"))->Parent(), book->Page(1));
  EXPECT_EQ(Cast<TControl>(f->FindComponent("Filter"))->Parent(), tabs);
  // The comparison is exact, including property order, indents and CR LF. A change in which
  // properties are written, or in what order, needs the same change in BookText.
  EXPECT_EQ(WriteComponentToText(f), BookText);
  f->Show();
  // Filter is not aligned, so showing the form must leave it at the Top given in the text.
  EXPECT_EQ(Cast<TControl>(f->FindComponent("Filter"))->Top(), 30);
  EXPECT_EQ(tabs->DisplayRect().Top, tabs->TabHeight());
}

}  // namespace
}  // namespace qor::test
