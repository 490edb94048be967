// The document card as the clerk petrov reaches it in the browser: the third incoming letter
// chosen in the tree shows its states beside it with the card wizard's button, the wizard's
// shortcut typed in the tree starts the card, whose tabs take clicks, and the states beside the tree
// still show after the card.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <string>

#include "controls/qordbgrids.h"
#include "controls/qordbtreeview.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbasedfr.h"
#include "shell/qorclnfr.h"
#include "shell/qorcbfr.h"
#include "shell/qorwizmcardf.h"
#include "tests/shell/pgbrowserbase.h"

namespace qor::test {
namespace {

// "Входящее письмо № ВХ-0003": its registration waits for petrov's answer.
constexpr int kLetter = 7012;

class PgWizCardRoad : public PgBrowserBase {
 protected:
  TClientForm* Frame() const {
    if (!BrowForm->PageControl || BrowForm->PageControl->PageCount() == 0) return nullptr;
    TTabSheet* page = BrowForm->PageControl->Pages(BrowForm->PageControl->PageCount() - 1);
    return page->ControlCount() > 0 ? Cast<TClientForm>(page->Controls(0)) : nullptr;
  }
  // petrov's browser on the letter, its view opened.
  TClientForm* OpenLetter() {
    LogIn("petrov");
    TClientForm* f = Frame();
    if (!f) return nullptr;
    f->Perform(WM_GOTONODE, kLetter, 0);
    for (int i = 0; i < 5; ++i) qor::testing::ProcessEvents();
    return f;
  }
  // The button the action bar made for the wizard's start action.
  static TToolButton* WizardButton(TClientForm* F, const std::string& Caption) {
    for (int i = 0; i < F->ToolBar->ButtonCount(); ++i)
      if (auto* a = Cast<TAction>(F->ToolBar->Buttons(i)->Action()); a && a->Caption() == Caption) return F->ToolBar->Buttons(i);
    return nullptr;
  }
};

// The card saves an answer as it is given, also when its wizard runs it: the walk holds no list of
// the card's (a wizard step whose lists stay the wizard's until its end would swallow the post).
TEST_F(PgWizCardRoad, TheCardStartedByItsWizardPostsAnAnswerAsItIsGiven) {
  TClientForm* f = OpenLetter();
  ASSERT_NE(f, nullptr);
  TToolButton* button = WizardButton(f, "Карточка документа");
  ASSERT_NE(button, nullptr);
  std::string outcome = "the card did not show";
  qor::testing::AnswerModal([&](TCustomForm* form) {
    auto* card = Cast<TWizCardForm>(form);
    ASSERT_NE(card, nullptr) << form->ClassName();
    TDataSet* events = card->EventsTable();
    ASSERT_TRUE(events && events->Active() && events->Locate("TYPEID", 27, {}));
    events->Edit();
    events->FieldByName("ETYPEID")->Clear();  // no answer: it leads nowhere, no question
    try {
      events->Post();
      outcome = events->State() == dsBrowse ? "posted" : "left in edit";
    } catch (const EAbort&) {
      outcome = "held by the walk";
    }
    card->SetModalResult(mrCancel);
  });
  Cast<TAction>(button->Action())->Execute();
  qor::testing::ProcessEvents();
  EXPECT_EQ(outcome, "posted");
}

TEST_F(PgWizCardRoad, TheShortcutStartsTheCardFromTheTreeAndItsTabsTakeClicks) {
  LogIn("petrov");
  TClientForm* f = Frame();
  ASSERT_NE(f, nullptr);
  f->Perform(WM_GOTONODE, kLetter, 0);
  for (int i = 0; i < 5; ++i) qor::testing::ProcessEvents();
  TToolButton* button = WizardButton(f, "Карточка документа");
  ASSERT_NE(button, nullptr) << "the letter's panel put no card button on the bar";
  auto* start = Cast<TAction>(button->Action());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->ShortCut(), TextToShortCut("Ctrl+K"));
  EXPECT_TRUE(start->Enabled());

  bool expanded = false, resolution = false;
  std::string caption;
  TWeakRef states, events;
  qor::testing::AnswerModal([&](TCustomForm* form) {
    auto* card = Cast<TWizMCardForm>(form);
    ASSERT_NE(card, nullptr) << form->ClassName();
    caption = card->Caption();
    // Open on the resolutions; a click on their tab collapses them, another brings them back.
    expanded = card->Expanded() && card->CardPageControl->ActivePage() == card->EventsTabSheet;
    qor::testing::ClickTab(card->CardPageControl, 0);
    qor::testing::ProcessEvents();
    expanded = expanded && !card->Expanded();
    qor::testing::ClickTab(card->CardPageControl, 0);
    qor::testing::ProcessEvents();
    expanded = expanded && card->Expanded() && card->CardPageControl->ActivePage() == card->EventsTabSheet;
    TDataSet* list = card->EventsTable();
    resolution = list && list->Active() && list->Locate("TYPEID", 27, {});
    states = TWeakRef(card->StatesTable());
    events = TWeakRef(list);
    card->SetModalResult(mrCancel);
  });
  f->DBTreeView->SetFocus();
  qor::testing::ProcessEvents();
  qor::testing::PressKey(f->DBTreeView, 'K', TShiftState{ssCtrl});
  qor::testing::ProcessEvents();
  EXPECT_EQ(qor::testing::PendingAnswers(), 0) << "Ctrl+K did not start the card";
  EXPECT_EQ(caption.rfind("Карточка документа", 0), 0u) << caption;
  EXPECT_TRUE(expanded) << "the tab's click did not open the resolutions";
  EXPECT_TRUE(resolution) << "no resolution to petrov on the page";
  EXPECT_TRUE(start->Enabled()) << "the start action is enabled again after the run";
  // The states frame beside the tree showed the states and resolutions before the card and still
  // does: the card's close left open what it found open.
  for (TWeakRef* r : {&states, &events}) {
    auto* ds = static_cast<TDataSet*>(static_cast<TObject*>(r->Get()));
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(ds->Active()) << ds->Name();
  }
}

// While the card is open the main window behind it takes nothing: a click on another letter in the
// tree leaves the tree and the card on this letter, and the main window's close box neither closes
// it nor frees the roots under the card (the program once freed the card it was running and
// crashed). After the card the tree takes clicks again.
TEST_F(PgWizCardRoad, TheMainWindowBehindTheCardTakesNoClicksAndDoesNotClose) {
  LogIn("petrov");
  TClientForm* f = Frame();
  ASSERT_NE(f, nullptr);
  f->Perform(WM_GOTONODE, kLetter, 0);
  for (int i = 0; i < 5; ++i) qor::testing::ProcessEvents();
  TTreeNode* letter = f->DBTreeView->Selected();
  ASSERT_NE(letter, nullptr);
  TTreeNode* other = letter->GetPrevSibling() ? letter->GetPrevSibling() : letter->GetNextSibling();
  ASSERT_NE(other, nullptr) << "no second letter beside " << letter->Text();
  const std::string letterText = letter->Text(), otherText = other->Text();
  TQORRoot* root = QORApp()->LastRoot();
  TWeakRef rootRef(root), browser(BrowForm);

  std::string selected, shownID;
  bool cardAlive = false, rootAlive = false, closed = true;
  TWeakRef cardRef;
  qor::testing::AnswerModal([&](TCustomForm* form) {
    auto* card = Cast<TWizCardForm>(form);
    ASSERT_NE(card, nullptr) << form->ClassName();
    cardRef = TWeakRef(card);
    const TRect r = other->DisplayRect(true);
    qor::testing::ClickAt(f->DBTreeView, Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    for (int i = 0; i < 3; ++i) qor::testing::ProcessEvents();
    // The window manager's close box on the main window.
    QCloseEvent close;
    QCoreApplication::sendEvent(WidgetOf(BrowForm), &close);
    qor::testing::ProcessEvents();
    cardAlive = cardRef.Get() != nullptr;
    rootAlive = rootRef.Get() != nullptr && QORApp()->LastRoot() == root;
    closed = !browser.Get() || !BrowForm->Visible() || Application->Terminated();
    if (!cardAlive) return;
    selected = f->DBTreeView->Selected() ? f->DBTreeView->Selected()->Text() : std::string();
    TDataSet* obj = card->ObjTable();
    shownID = obj && obj->Active() ? obj->FieldByName("ID")->AsString() : std::string();
    card->SetModalResult(mrCancel);
  });
  f->DBTreeView->SetFocus();
  qor::testing::ProcessEvents();
  qor::testing::PressKey(f->DBTreeView, 'K', TShiftState{ssCtrl});
  qor::testing::ProcessEvents();
  ASSERT_EQ(qor::testing::PendingAnswers(), 0) << "Ctrl+K did not start the card";
  EXPECT_TRUE(cardAlive) << "the card was freed under its own loop";
  EXPECT_FALSE(closed) << "the main window closed under the card";
  ASSERT_TRUE(rootAlive) << "the roots were freed under the card";
  ASSERT_TRUE(browser.Get());
  EXPECT_EQ(selected, letterText) << "a click behind the card chose " << otherText;
  EXPECT_EQ(shownID, std::to_string(kLetter)) << "the card went to another letter";
  // The card answered, the tree is the user's again.
  const TRect r = other->DisplayRect(true);
  qor::testing::ClickAt(f->DBTreeView, Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  for (int i = 0; i < 3; ++i) qor::testing::ProcessEvents();
  ASSERT_NE(f->DBTreeView->Selected(), nullptr);
  EXPECT_EQ(f->DBTreeView->Selected()->Text(), otherText);
}

// The card fills its window: with nothing in the step's client panel, the resolutions' grids take
// the height above the buttons (the upper half was an empty blue panel over squeezed grids), also
// after the window grows; collapsed, only the tabs stay.
TEST_F(PgWizCardRoad, TheCardsGridsFillItsWindow) {
  TClientForm* f = OpenLetter();
  ASSERT_NE(f, nullptr);
  bool answered = false;
  qor::testing::AnswerModal([&](TCustomForm* form) {
    auto* card = Cast<TWizMCardForm>(form);
    ASSERT_NE(card, nullptr) << form->ClassName();
    answered = true;
    qor::testing::ProcessEvents();
    EXPECT_TRUE(Grab(card, "wizcard-layout.png"));
    const int buttons = card->ButtomPanel->Height();
    EXPECT_LE(card->ClientPanel->Height(), 8) << "an empty panel over the grids";
    EXPECT_GE(card->OperPanel->Top() + card->OperPanel->Height() + buttons, card->ClientHeight() - 8);
    EXPECT_GT(card->EventsDBGrid->Height(), (card->ClientHeight() - buttons) / 2) << "the grids squeezed";
    card->SetBounds(card->Left(), card->Top(), card->Width(), card->Height() + 200);
    qor::testing::ProcessEvents();
    EXPECT_LE(card->ClientPanel->Height(), 8) << "after the window grew";
    EXPECT_GE(card->OperPanel->Top() + card->OperPanel->Height() + buttons, card->ClientHeight() - 8);
    EXPECT_TRUE(Grab(card, "wizcard-layout-taller.png"));
    card->SetModalResult(mrCancel);
  });
  f->DBTreeView->SetFocus();
  qor::testing::ProcessEvents();
  qor::testing::PressKey(f->DBTreeView, 'K', TShiftState{ssCtrl});
  qor::testing::ProcessEvents();
  EXPECT_TRUE(answered) << "Ctrl+K did not start the card";
}

}  // namespace
}  // namespace qor::test
