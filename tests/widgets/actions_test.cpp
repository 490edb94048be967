#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

struct ActionLog : TComponent {
  QOR_CLASS(ActionLog, TComponent)
  using TComponent::TComponent;
  int Executed = 0, Updated = 0, Clicked = 0;
  bool EnableOnUpdate = true;
  void Execute(TObject*) { ++Executed; }
  void Update(TObject* s) {
    ++Updated;
    static_cast<TAction*>(s)->SetEnabled(EnableOnUpdate);
  }
  void Click(TObject*) { ++Clicked; }
};

class ActionTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<ActionLog>()
          .Method("Execute", &ActionLog::Execute)
          .Method("Update", &ActionLog::Update)
          .Method("Click", &ActionLog::Click);
    }
    form = NewForm("Действия");
    log = New<ActionLog>(form);
    list = New<TActionList>(form);
    copy = New<TAction>(form);
    copy->SetName("CopyAction");
    copy->SetActionList(list);
    copy->SetCaption("Копировать");
    copy->SetHint("Копировать в буфер");
    copy->SetShortCut(TextToShortCut("Ctrl+C"));
    copy->SetOnExecute(MethodOf(log, "Execute"));
    copy->OnUpdate = MethodOf(log, "Update");
    edit = Add<TEdit>(form, "Edit");
    button = Add<TButton>(form, "Button");
    button->SetAction(copy);
    form->Show();
  }
  TForm* form = nullptr;
  ActionLog* log = nullptr;
  TActionList* list = nullptr;
  TAction* copy = nullptr;
  TEdit* edit = nullptr;
  TButton* button = nullptr;
};

TEST_F(ActionTest, TheLinkKeepsTheButtonInStepAndItsClickExecutes) {
  EXPECT_EQ(copy->ShortCut(), 16451);
  EXPECT_EQ(button->Caption(), "Копировать");
  EXPECT_EQ(button->Hint(), "Копировать в буфер");
  copy->SetCaption("Копия");
  copy->SetEnabled(false);
  EXPECT_EQ(button->Caption(), "Копия");
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(WidgetOf(button)->isEnabled());
  copy->SetEnabled(true);
  Click(button);
  EXPECT_EQ(log->Executed, 1);
  // A click handler of its own wins over the action's.
  button->OnClick = MethodOf(log, "Click");
  Click(button);
  EXPECT_EQ(log->Executed, 1);
  EXPECT_EQ(log->Clicked, 1);
  // The action goes: the button keeps its state and clicks do nothing more.
  button->OnClick = TNotifyEvent();
  copy->Free();
  EXPECT_EQ(button->Action(), nullptr);
  EXPECT_EQ(list->ActionCount(), 0);
  Click(button);
  EXPECT_EQ(log->Executed, 1);
}

// A new caption or hint of the action reaches a control only where it still shows the action's;
// one of its own, stored in a form text (an empty caption keeps a tool button bare) or set in code,
// stays.
TEST_F(WidgetTest, ACaptionOrHintOfItsOwnStaysWhenTheActionsChanges) {
  auto* f = New<TForm>(Application, 0);
  ReadComponentFromText(R"(object LinkForm: TForm
  Caption = 'Связи'
  object Follows: TButton
    Action = CopyAction
  end
  object Bare: TButton
    Action = CopyAction
    Caption = ''
  end
  object Own: TButton
    Action = CopyAction
    Caption = 'Своя'
    Hint = 'Своя подсказка'
  end
  object Same: TButton
    Action = CopyAction
    Caption = 'Копировать'
  end
  object FollowsBlank: TButton
    Action = BlankAction
  end
  object BareBlank: TButton
    Action = BlankAction
    Caption = ''
  end
  object Actions: TActionList
    object CopyAction: TAction
      Caption = 'Копировать'
      Hint = 'Копировать в буфер'
    end
    object BlankAction: TAction
    end
  end
end
)",
                        f);
  auto* copy = Cast<TAction>(f->FindComponent("CopyAction"));
  ASSERT_NE(copy, nullptr);
  auto* late = Add<TButton>(f, "Late");  // linked in code: shows the action's caption
  late->SetAction(copy);
  auto* renamed = Add<TButton>(f, "Renamed");  // linked in code, then given its own caption and hint
  renamed->SetAction(copy);
  renamed->SetCaption("Другая");
  renamed->SetHint("");
  copy->SetCaption("Копия");
  copy->SetHint("Копия в буфер");
  Cast<TAction>(f->FindComponent("BlankAction"))->SetCaption("Пусто");
  struct Case {
    const char* button;
    const char* caption;
    const char* hint;
  };
  const Case cases[] = {
      {"Follows", "Копия", "Копия в буфер"}, {"Bare", "", "Копия в буфер"},
      {"Own", "Своя", "Своя подсказка"},     {"Same", "Копия", "Копия в буфер"},
      {"Late", "Копия", "Копия в буфер"},    {"Renamed", "Другая", ""},
      {"FollowsBlank", "Пусто", ""},         {"BareBlank", "", ""},
  };
  for (const Case& c : cases) {
    auto* b = Cast<TButton>(f->FindComponent(c.button));
    ASSERT_NE(b, nullptr) << c.button;
    EXPECT_EQ(b->Caption(), c.caption) << c.button;
    EXPECT_EQ(b->Hint(), c.hint) << c.button;
  }
}

TEST_F(ActionTest, ShortcutsRunEnabledActionsAlsoUnderARussianLayout) {
  PressKey(edit, VK_C, TShiftState{ssCtrl});
  EXPECT_EQ(log->Executed, 1);
  EXPECT_EQ(log->Updated, 1);  // updated right before
  EXPECT_EQ(edit->GetText(), "");
  // The same key with a Russian layout reports the letter С.
  PressQtKey(edit, 0x0421, Qt::ControlModifier, QString(QChar(0x0441)));
  EXPECT_EQ(log->Executed, 2);
  // A disabled action leaves the key to the control.
  log->EnableOnUpdate = false;
  PressKey(edit, VK_C, TShiftState{ssCtrl});
  EXPECT_EQ(log->Executed, 2);
  // Other keys and shift states are not this shortcut.
  log->EnableOnUpdate = true;
  PressKey(edit, VK_C, TShiftState{ssCtrl, ssShift});
  PressKey(edit, VK_V, TShiftState{ssCtrl});
  EXPECT_EQ(log->Executed, 2);
}

TEST_F(ActionTest, IdleTimeUpdatesTheActionsOfShownForms) {
  log->EnableOnUpdate = false;
  Application->Idle();
  EXPECT_GE(log->Updated, 1);
  EXPECT_FALSE(copy->Enabled());
  EXPECT_FALSE(button->Enabled());
  form->Hide();
  int before = log->Updated;
  Application->Idle();
  EXPECT_EQ(log->Updated, before);
}

TEST_F(ActionTest, AutoCheckAndGroupsAndTheListHandler) {
  auto* a = New<TAction>(form);
  a->SetActionList(list);
  a->SetGroupIndex(1);
  a->SetAutoCheck(true);
  auto* b = New<TAction>(form);
  b->SetActionList(list);
  b->SetGroupIndex(1);
  b->SetAutoCheck(true);
  a->Execute();
  EXPECT_TRUE(a->Checked());
  b->Execute();
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(list->ActionCount(), 3);
  EXPECT_EQ(b->Index(), 2);
  b->SetIndex(0);
  EXPECT_EQ(list->Actions(0), b);
  EXPECT_THROW(list->Actions(3), EListError);
}

}  // namespace
}  // namespace qor::test
