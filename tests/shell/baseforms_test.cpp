// The base forms: the selection bound to the window's actions, the grids' "all fields" switch,
// freeing components by Tag, the utility dialog's arguments and the result form's title panel.

#include <gtest/gtest.h>

#include <QImage>

#include "controls/qordbgrids.h"
#include "core/qorsys.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbasef.h"
#include "shell/qorresf.h"
#include "shell/qorutilf.h"
#include "tests/testing/errors.h"

namespace qor {
namespace {

using test::ErrorOf;

// Checks the base window, the utility dialog and the result form by building each one afresh and
// driving it through clicks, mouse moves and modal answers. The application is reset before and
// after each test, and the teardown also empties the shared NextRootArgs slot. That slot links the
// dialog tests: a list put there is picked up by the next utility dialog shown, so a leftover
// would change a later test's arguments. Modal answers have to be queued before ShowModal, because
// that call returns only once the dialog has a result.
class BaseForms : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetApplication(); }
  void TearDown() override {
    SetNextRootArgs(nullptr);
    testing::ResetApplication();
  }
};

TEST_F(BaseForms, SelectionIsBoundToTheWindowsActions) {
  TAutoFree<TBaseForm> f(New<TBaseForm>(nullptr));
  ASSERT_NE(f->Selection(), nullptr);
  // Declared after the form, so the interface references are destroyed before the form they point
  // into.
  IPtr<IXQORSelection> sel;
  ASSERT_TRUE(GetIntfEx(f.get(), sel));
  EXPECT_EQ(sel.get(), f->Selection()) << "the window answers with its selection, not itself";
  IPtr<IQORPanelList> panels;
  ASSERT_TRUE(GetIntfEx(f.get(), panels));
  EXPECT_EQ(panels.get(), f->PanelList());
  EXPECT_EQ(sel->GetAction(0), f->SearchAction);
  EXPECT_EQ(sel->GetAction(1), f->CopyRecAction);
  EXPECT_EQ(sel->GetAction(2), f->SelectAction);
  // One past the three bound actions: the answer is null, not an error.
  EXPECT_EQ(sel->GetAction(3), nullptr);
  // The actions as the text makes them.
  struct {
    TAction* A;
    const char* Caption;
    const char* Hint;
    int Image;
    // Key code plus modifier bits, 16384 standing for Ctrl: the "Ctrl+Enter" of the hint is 16384
    // + 13 = 16397, and "Ctrl+F4" is 16384 + 115 = 16499.
    TShortCut Key;
    bool Enabled, Visible;
  } rows[] = {
      {f->SelectAction, "Выбрать", "Выбрать элемент из справочника или указать значение", 12, 118, false, true},
      {f->WizBackAction, "Назад", "Вернуться назад", 47, 16392, false, false},
      {f->WizNextAction, "Далее", "Далее >> (Ctrl+Enter)", 48, 16397, false, false},
      {f->WizCancelAction, "Выход", "Выход (Ctrl+F4)", 49, 16499, false, false},
      {f->SearchAction, "Отбор", "Отобрать элементы из перечня", 451, 115, true, true},
      {f->CopyRecAction, "Копировать", "Копировать текущий элемент", 6, 116, true, true},
      {f->BuildExcelAction, "Выгрузить", "Выгрузить в Excel", 589, 0, true, true},
  };
  for (auto& r : rows) {
    // Fatal on purpose, since the checks below dereference the action.
    ASSERT_NE(r.A, nullptr) << r.Caption;
    EXPECT_EQ(r.A->Caption(), r.Caption);
    EXPECT_EQ(r.A->Hint(), r.Hint);
    EXPECT_EQ(r.A->ImageIndex(), r.Image) << r.Caption;
    EXPECT_EQ(r.A->ShortCut(), r.Key) << r.Caption;
    EXPECT_EQ(r.A->Enabled(), r.Enabled) << r.Caption;
    EXPECT_EQ(r.A->Visible(), r.Visible) << r.Caption;
    EXPECT_EQ(r.A->Category(), r.A == f->SearchAction ? "Поиск" : "Операции");
  }
  EXPECT_EQ(f->RootPopupMenu->Items()->Count(), 10);
  // The selection hears the window's components go.
  f->SearchAction->Free();
  // The selection has to drop its pointer when the action is freed; otherwise this call would
  // return a dangling address.
  EXPECT_EQ(sel->GetAction(0), nullptr);
}

TEST_F(BaseForms, WindowWithoutSelectActionFailsToConstruct) {
  // Free runs only if construction unexpectedly succeeds, so the form does not leak when the test
  // fails.
  const std::string e = ErrorOf<Exception>([] { New<TBaseForm>(nullptr, 0)->Free(); });
  EXPECT_NE(e.find("CheckClass"), std::string::npos) << e;
}

TEST_F(BaseForms, AllFieldsSwitchesEveryGridOfTheWindow) {
  TAutoFree<TBaseForm> f(New<TBaseForm>(nullptr));
  auto* g1 = New<TQORDBGrid>(f.get());
  auto* g2 = New<TQORDBGrid>(f.get());
  // One grid starts with its own field list and the other with its default, so the switch is seen
  // to override both.
  g2->SetVisibleFields("NAME");
  TMenuItem* item = f->PopUpShowAllFields;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), "Все поля");
  EXPECT_EQ(item->ShortCut(), 16507);
  item->Click();
  EXPECT_TRUE(item->Checked());
  EXPECT_EQ(g1->VisibleFields(), "*");
  EXPECT_EQ(g2->VisibleFields(), "*");
  item->Click();
  EXPECT_FALSE(item->Checked());
  EXPECT_EQ(g1->VisibleFields(), "");
  // Switching off clears the list and does not bring back the "NAME" set earlier.
  EXPECT_EQ(g2->VisibleFields(), "");
}

TEST_F(BaseForms, DestroyTagComponentsFreesOnlyThatTag) {
  TAutoFree<TBaseForm> f(New<TBaseForm>(nullptr));
  auto* panel = New<TPanel>(f.get());
  panel->SetParent(f.get());
  panel->SetTag(5);
  auto* inner = New<TPanel>(f.get());  // goes with its tagged parent
  inner->SetParent(panel);
  inner->SetTag(5);
  auto* timer = New<TComponent>(f.get());
  timer->SetTag(5);
  auto* kept = New<TComponent>(f.get());
  kept->SetTag(7);
  // The form may own components of its own, so later counts are compared with this baseline and
  // not with fixed numbers.
  const int before = f->ComponentCount();
  f->SetDestroyTagComponents(9);
  EXPECT_EQ(f->ComponentCount(), before);
  // The property works as a command: it reads 0 again after each assignment, even when no
  // component had the tag.
  EXPECT_EQ(f->DestroyTagComponents(), 0);
  f->SetDestroyTagComponents(5);
  // The panel, the inner panel and the timer. The inner panel has the tag too but dies with its
  // parent, so the pass must not free it a second time.
  EXPECT_EQ(f->ComponentCount(), before - 3);
  EXPECT_EQ(kept->Owner(), f.get());
  EXPECT_EQ(f->DestroyTagComponents(), 0);
}

TEST_F(BaseForms, UtilityDialogTakesItsArgumentsEachShowing) {
  TAutoFree<TUtilForm> f(New<TUtilForm>(nullptr));
  EXPECT_EQ(f->ClientWidth(), 480);
  EXPECT_EQ(f->ClientHeight(), 270);
  EXPECT_EQ(f->ButtomPanel->Height(), 37);
  EXPECT_EQ(f->BorderStyle(), fbsSingle);
  EXPECT_TRUE(f->BorderIcons().Empty());
  EXPECT_FALSE(f->ShowInTaskBar());
  testing::AnswerModal([](TCustomForm* m) { m->SetModalResult(mrCancel); });
  f->ShowModal();
  ASSERT_NE(f->Args(), nullptr);
  EXPECT_EQ(f->Args()->Count(), 0);
  // A marker in the current list: if the next showing reused that list, the count would be 1 and
  // not 0.
  f->Args()->AddVariant(Variant(std::string("old")));
  testing::AnswerModal([](TCustomForm* m) { m->SetModalResult(mrCancel); });
  f->ShowModal();
  EXPECT_EQ(f->Args()->Count(), 0) << "a fresh empty list without NextRootArgs";
  // A list waiting in NextRootArgs is taken over and the slot emptied.
  auto* args = New<TYA>();
  args->AddVariant(Variant(42));
  SetNextRootArgs(args);
  testing::AnswerModal([](TCustomForm* m) { m->SetModalResult(mrCancel); });
  f->ShowModal();
  // Compares pointers: the dialog adopts the very list that was waiting, not a copy.
  EXPECT_EQ(f->Args(), args);
  EXPECT_EQ(NextRootArgs, nullptr);
  // OK drops a list left waiting for the next dialog.
  SetNextRootArgs(New<TYA>());
  // Calls the handler directly, without a modal loop, so only its effect on the slot is seen.
  f->OkBtnClick(nullptr);
  EXPECT_EQ(NextRootArgs, nullptr);
}

TEST_F(BaseForms, ResultFormTitleDragsAndMaximisesAndComesBack) {
  TAutoFree<TResultForm> f(New<TResultForm>(nullptr));
  // Keeps Show from placing the window itself, which would override the bounds set next.
  f->SetPosition(poDesigned);
  f->SetBounds(100, 80, f->Width(), f->Height());
  f->Show();
  ASSERT_NE(f->TopPanel, nullptr);
  EXPECT_EQ(f->TopPanel->Height(), 37);
  EXPECT_EQ(f->OkBtn->Caption(), "OK");
  EXPECT_EQ(f->OkBtn->ModalResult(), mrOk);
  EXPECT_EQ(f->CancelBtn->Caption(), "Отмена");
  EXPECT_EQ(f->CancelBtn->ModalResult(), mrCancel);
  // (-1, -1) means no drag is running; the release must restore it.
  EXPECT_EQ(f->PressPoint(), Point(-1, -1));
  const TRect start = f->BoundsRect();
  testing::MouseDownAt(f->TopPanel, Point(10, 10));
  testing::MouseMoveTo(f->TopPanel, Point(30, 25));
  testing::MouseUpAt(f->TopPanel, Point(30, 25));
  // The form moves by the distance from the press point: 30 - 10 = 20 across and 25 - 10 = 15
  // down, so from (100, 80) to (120, 95). The release at the same panel point adds nothing.
  EXPECT_EQ(f->Left(), start.Left + 20);
  EXPECT_EQ(f->Top(), start.Top + 15);
  EXPECT_EQ(f->PressPoint(), Point(-1, -1));
  testing::MouseMoveTo(f->TopPanel, Point(50, 50));  // no drag runs
  EXPECT_EQ(f->Left(), start.Left + 20);
  // Taken after the drag, so the second double click must restore the dragged position and not the
  // first one.
  const TRect moved = f->BoundsRect();
  testing::DblClick(f->TopPanel);
  EXPECT_EQ(f->WindowState(), wsMaximized);
  EXPECT_EQ(f->Width(), Screen->Width());
  testing::DblClick(f->TopPanel);
  EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_EQ(f->BoundsRect(), moved) << "back to its former size and position";

  f->SetResultCaption("Выбор значения");
  EXPECT_EQ(f->Caption(), "Выбор значения");
  EXPECT_EQ(f->TopPanel->Caption(), "Выбор значения");
  EXPECT_TRUE(testing::SaveFormImage(f.get(), "result_form.png"));
  // From here on the panel takes its parent's font, which makes SetResultCaption leave the panel's
  // text alone.
  f->TopPanel->SetParentFont(true);
  f->SetResultCaption("Другое");
  EXPECT_EQ(f->TopPanel->Caption(), "Выбор значения") << "a title panel with its parent's font keeps its text";
}

TEST_F(BaseForms, UtilityDialogGrabbed) {
  TAutoFree<TUtilForm> f(New<TUtilForm>(nullptr));
  f->Show();
  QImage img = testing::GrabForm(f.get());
  // Equals the dialog's client width, so the picture is neither scaled nor widened by a frame.
  EXPECT_EQ(img.width(), 480);
  EXPECT_TRUE(testing::SaveFormImage(f.get(), "util_form.png"));
}

}  // namespace
}  // namespace qor
