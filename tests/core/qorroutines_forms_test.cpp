/*
 * Tests the script routines that deal with forms, actions, control messages and drawing of aligned
 * text. Modal calls block, so a test first queues an answer and then calls the routine; the answer
 * runs inside the modal loop and sets the result. The fixture resets the application around each
 * test and turns unanswered or unexpected boxes into failures. Drawing is judged by the columns of
 * a bitmap that received ink.
 */
#include <gtest/gtest.h>

#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorroutines.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// A form class the application can make by class.
class TRoutinesForm : public TForm {
  QOR_CLASS(TRoutinesForm, TForm)
  explicit TRoutinesForm(TComponent* AOwner) : TForm(AOwner, 0) { SetCaption("Модальная"); }
};

class RoutineForms : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool defined = false;
    // SetUp runs before every test, while a class definition lasts for the whole process, so the
    // static flag lets DefineClass run once.
    if (!defined) DefineClass<TRoutinesForm>();
    defined = true;
    qor::testing::ResetApplication();
    LogFileName = "";  // no log files from these boxes
  }
  void TearDown() override {
    // Failures noted by the application layer do not stop a test by themselves; they are handed to
    // gtest here. An answer still queued means that an expected box never opened.
    for (const std::string& f : qor::testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(qor::testing::PendingAnswers(), 0);
    qor::testing::ResetApplication();
    LogFileName = " ";
  }
};

TEST_F(RoutineForms, ShowModalFormDisablesAndRestoresTheActiveForm) {
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Главная");
  auto* edit = New<TEdit>(main);
  edit->SetParent(main);
  auto* other = New<TEdit>(main);
  other->SetParent(main);
  main->Show();
  // Focus goes to the second edit, so finding it active after the dialog shows that focus was
  // restored and not just given to the first control.
  main->FocusControl(other);
  qor::testing::ProcessEvents();
  ASSERT_EQ(Screen->ActiveForm(), main);

  auto* dlg = New<TForm>(Application, 0);
  bool disabledMeanwhile = false;
  // The disabled state exists only while the dialog runs, so it has to be sampled inside the
  // answer.
  qor::testing::AnswerModal([&](TCustomForm* f) {
    disabledMeanwhile = !main->Enabled();
    f->SetModalResult(mrOk);
  });
  EXPECT_EQ(ShowModalForm(dlg), mrOk);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(main->Enabled());
  EXPECT_EQ(main->ActiveControl(), other);

  // The previous form freed while the modal one runs is skipped.
  qor::testing::AnswerModal([&](TCustomForm* f) {
    // ShowModalForm has noted main as the form to enable again, and must notice that it is gone
    // before touching it.
    main->Free();
    f->SetModalResult(mrCancel);
  });
  EXPECT_EQ(ShowModalForm(dlg), mrCancel);
  EXPECT_EQ(ErrorOf<EInvalidArgument>([] { ShowModalForm(nullptr); }), "ShowModalForm: форма не задана");
}

TEST_F(RoutineForms, RunModalFormOnceMakesAndFreesTheForm) {
  TCustomForm* form = nullptr;
  qor::testing::AnswerModal([](TCustomForm* f) { f->SetModalResult(mrOk); });
  EXPECT_EQ(RunModalForm(TRoutinesForm::StaticClass(), form), mrOk);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ClassName(), "TRoutinesForm");
  // RunModalForm leaves its form alive in the variable. The weak reference watches that same
  // object, so after ExecModalFormOnce both the cleared variable and the freed form can be
  // checked.
  TWeakRef kept(form);
  qor::testing::AnswerModal([](TCustomForm* f) { f->SetModalResult(mrCancel); });
  EXPECT_EQ(ExecModalFormOnce(TRoutinesForm::StaticClass(), form), mrCancel);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(kept.Get(), nullptr);  // freed
}

TEST_F(RoutineForms, DlgYNAnswersYes) {
  qor::testing::AnswerModalResult(mrYes);
  EXPECT_TRUE(DlgYN("Удалить?"));
  qor::testing::AnswerModalResult(mrNo);
  EXPECT_FALSE(DlgYN("Удалить?"));
}

TEST_F(RoutineForms, ActionsByTheirState) {
  auto* a = New<TAction>(nullptr);
  EXPECT_TRUE(IsActionEnabled(a));
  a->SetEnabled(false);
  EXPECT_FALSE(IsActionEnabled(a));
  EXPECT_TRUE(IsActionVisible(a));
  a->SetEnabled(true);
  a->SetVisible(false);
  EXPECT_FALSE(IsActionEnabled(a));  // hidden counts as not enabled
  EXPECT_FALSE(IsActionVisible(a));
  // No action at all counts as enabled and visible, so callers need no null test of their own.
  EXPECT_TRUE(IsActionEnabled(nullptr));
  EXPECT_TRUE(IsActionVisible(nullptr));
  a->Free();
}

// The columns of the image that hold any pixel other than white.
std::pair<int, int> InkColumns(TBitmap* bmp) {
  // Both ends stay at -1 when the image is blank, which is how a test recognises that nothing was
  // drawn.
  int first = -1, last = -1;
  for (int x = 0; x < bmp->Width(); ++x)
    for (int y = 0; y < bmp->Height(); ++y)
      if (bmp->Canvas()->Pixel(x, y) != clWhite) {
        if (first < 0) first = x;
        last = x;
        // One inked pixel settles the column. Scanning goes left to right, so last ends on the
        // rightmost inked one.
        break;
      }
  return {first, last};
}

// Every form of PerformMessage reaches the control's window procedure with its parameters; a
// watched reference whose control has gone (or was never set) answers 0 without a call.
TEST_F(RoutineForms, PerformMessageThroughPlainAndWatchedReferences) {
  auto* panel = New<TPanel>(static_cast<TComponent*>(nullptr));
  std::vector<TMessage> seen;
  panel->WindowProc = [&](TMessage& m) {
    // Lower message numbers belong to the system and may arrive at any moment; leaving them out
    // keeps the count of seen messages exact.
    if (m.Msg < WM_USER) return;
    seen.push_back(m);
    // LParam carries the address of the caller's rectangle, so this write must show up in rect
    // after the call returns.
    if (m.Msg == WM_USER + 3) reinterpret_cast<TRect*>(m.LParam)->Right = 99;
    m.Result = 7;
  };
  TWeakRef watched(panel);
  const char* text = "текст";
  TRect rect{1, 2, 3, 4};
  EXPECT_EQ(PerformMessage(panel, WM_USER, 1, 2), 7);
  EXPECT_EQ(PerformMessage(watched, WM_USER + 1, 3, 4), 7);
  EXPECT_EQ(PerformMessage(watched, WM_USER + 2, 5, text), 7);
  EXPECT_EQ(PerformMessage(watched, WM_USER + 3, 6, rect), 7);
  EXPECT_EQ(rect.Right, 99);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].WParam, 3);
  EXPECT_EQ(seen[1].LParam, 4);
  EXPECT_EQ(reinterpret_cast<const char*>(seen[2].LParam), text);
  EXPECT_EQ(seen[3].WParam, 6);
  panel->Free();
  // The panel is gone, and the watched reference knows it. The raw pointer is dangling from here
  // on and must not be passed.
  EXPECT_EQ(PerformMessage(watched, WM_USER, 9, 9), 0);
  EXPECT_EQ(PerformMessage(watched, WM_USER, 0, text), 0);
  EXPECT_EQ(PerformMessage(watched, WM_USER, 0, rect), 0);
  EXPECT_EQ(PerformMessage(TWeakRef(), WM_USER, 9, 9), 0);
  EXPECT_EQ(PerformMessage(static_cast<TControl*>(nullptr), WM_USER, 0, 0), 0);
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(RoutineForms, DrawAlignedTextKeepsTheCellMargin) {
  TBitmap* bmp = AcquireSharedBitmap();
  // Both calls hand out one shared bitmap. The release below pairs with this second call, the one
  // at the end with the first.
  EXPECT_EQ(AcquireSharedBitmap(), bmp);
  ReleaseSharedBitmap();
  bmp->SetSize(200, 30);
  TCanvas* c = bmp->Canvas();
  auto clear = [&] {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 200, 30));
  };
  const std::string text = "Итого";
  int width = c->TextWidth(text);

  clear();
  DrawAlignedText(c, Rect(0, 0, 200, 30), text, taLeftJustify, tlTop);
  auto [l1, r1] = InkColumns(bmp);
  // Glyphs may begin a little inside their own box, hence the tolerance of 2 columns.
  EXPECT_GE(l1, CellTextMargin);
  EXPECT_LE(l1, CellTextMargin + 2);

  clear();
  DrawAlignedText(c, Rect(0, 0, 200, 30), text, taRightJustify, tlCenter);
  auto [l2, r2] = InkColumns(bmp);
  // Columns run from 0 to 199, so the last one before the right margin is 200 - CellTextMargin -
  // 1.
  EXPECT_LE(r2, 200 - CellTextMargin - 1);
  EXPECT_GE(l2, 200 - CellTextMargin - 1 - width - 1);

  clear();
  DrawAlignedText(c, Rect(0, 0, 200, 30), text, taCenter, tlBottom);
  auto [l3, r3] = InkColumns(bmp);
  // The middle is expected half a margin to the left of column 100, with 3 columns of slack for
  // glyph shapes.
  EXPECT_NEAR((l3 + r3) / 2.0, (200 - CellTextMargin) / 2.0, 3);

  // A cell narrower than its margins draws nothing.
  clear();
  // The cell spans columns 10 to 12, just 3 wide.
  DrawAlignedText(c, Rect(10, 0, 13, 30), text, taLeftJustify, tlTop);
  EXPECT_EQ(InkColumns(bmp).first, -1);
  DrawAlignedText(nullptr, Rect(0, 0, 10, 10), text, taLeftJustify, tlTop);
  ReleaseSharedBitmap();
}

}  // namespace
}  // namespace qor::test
