// The standard event package: every event type the program publishes has a package once it has
// started, and a stored form's events named after routines of its code run them, with what a
// routine leaves in a by-reference parameter handed back to the event's caller.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/qormessages.h"
#include "data/qorsqlclasses.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/memds.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "core/qorglobals.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcodes.h"
#include "script/qorlib99.h"
#include "script/qorty.h"
#include "scriptlib/h_qordsproc.h"
#include "scriptlib/h_stdevents.h"
#include "scriptlib/h_system.h"
#include "tests/scriptlib/scriptrun.h"

namespace qor::test {
namespace {

// A component of the test's own that publishes a list field event.
class TFieldEventSource : public TComponent {
  QOR_CLASS(TFieldEventSource, TComponent)
  explicit TFieldEventSource(TComponent* AOwner) : TComponent(AOwner) {}
  TQORListFieldEventNotify OnFieldEvent;
};

void InitStdEventTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TFieldEventSource>().Prop("OnFieldEvent", &TFieldEventSource::OnFieldEvent,
                                        &TFieldEventSource::OnFieldEvent);
  RegisterClass(TFieldEventSource::StaticClass());
  // Stored forms of the program name no in-memory dataset; this form does, for its AfterScroll.
  RegisterClass(TMemDataSet::StaticClass());
}

std::vector<TClass> PublishingClasses() {
  std::vector<TClass> classes = RegisteredClasses();
  for (int i = 0; ScriptClasses && i < ScriptClasses->Count(); ++i)
    if (auto* c = Cast<TCls>(ScriptClasses->Objects(i)); c && c->NativeClass()) classes.push_back(c->NativeClass());
  return classes;
}

TClass PackageOf(const std::string& Type) {
  auto* c = Cast<TEntryCls>(FindCls(Type));
  return c ? c->EventClass : nullptr;
}

// After the program's start-up every event type a registered class publishes has a package: the
// two types of the application bindings keep theirs, the standard package serves the rest.
TEST(StdEvents, EveryPublishedEventTypeHasAPackage) {
  std::set<std::string> types;
  for (TClass c : PublishingClasses()) {
    for (const TPropInfo* p : c->PropList()) {
      if (p->Kind() != tkMethod || !p->PropType || IsEngineCallType(p->PropType->Name)) continue;
      auto* cls = Cast<TEntryCls>(GetMethodTypeCls(p->PropType));
      ASSERT_NE(cls, nullptr) << p->PropType->Name;
      if (!cls->EventCode)
        ADD_FAILURE() << "no event package serves " << p->PropType->Name << ", published by " << c->ClassName()
                      << "." << p->Name;
      types.insert(p->PropType->Name);
    }
  }
  for (const char* t : {"TNotifyEvent", "TKeyPressEvent", "TKeyEvent", "TCloseQueryEvent", "TCloseEvent",
                        "TDataSetNotifyEvent", "TFieldNotifyEvent", "TMouseEvent", "TTVChangedEvent", "TAcceptEvent"})
    EXPECT_TRUE(types.count(t)) << t;
  EXPECT_EQ(PackageOf("TYNotifyEvent"), TYEventPackage::StaticClass());
  EXPECT_EQ(PackageOf("TQORListEventNotify"), TQORListEventPackage::StaticClass());
  EXPECT_EQ(PackageOf("TNotifyEvent"), TQORStdEventPackage::StaticClass());
  EXPECT_EQ(PackageOf("TCloseQueryEvent"), TQORStdEventPackage::StaticClass());
  // The engine's call types are no events.
  EXPECT_EQ(PackageOf("TGetValueNotify"), nullptr);
}

class StdEventForms : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStdEventTestClasses();
    Output = New<TStringList>();
    PrintOutputHook = Output;
    ScriptErrorFlag = false;
    Previous = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    Owner = New<TComponent>(nullptr);
    Owner->SetName("Host");
  }
  void TearDown() override {
    Owner->Free();
    SetMessageBoxHandler(Previous);
    PrintOutputHook = nullptr;
    Output->Free();
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  // Brings the container text to life as stored scripts are.
  TComponent* Run(const std::string& Text) {
    TAutoFree<TStringList> lines(New<TStringList>());
    lines->SetText(Text);
    TAutoFree<TQORScript> s(New<TQORScript>(QORApp(), lines.get()));
    return s->CreateComponents(Owner, nullptr);
  }
  std::vector<std::string> Out() {
    std::vector<std::string> r;
    for (int i = 0; i < Output->Count(); ++i) r.push_back(Output->Strings(i));
    Output->Clear();
    return r;
  }
  TStringList* Output = nullptr;
  TComponent* Owner = nullptr;
  std::vector<std::string> Boxes;
  TMessageBoxFunc Previous;
};

const char* const EventsForm = R"(!Events:TForm
Caption = 'События'
Tag = -999
Width = 360
Height = 180
OnShow = FormShow
OnCloseQuery = FormCloseQuery
object Edit1: TEdit
  Left = 8
  Top = 8
  Width = 200
  Height = 24
  OnKeyPress = Edit1KeyPress
end
object Button1: TButton
  Left = 8
  Top = 40
  Width = 100
  Height = 25
  Caption = 'Нажать'
  OnClick = Button1Click
end
object CloseButton: TButton
  Left = 120
  Top = 40
  Width = 100
  Height = 25
  Caption = 'Закрыть'
  OnClick = CloseButtonClick
end
object Data: TMemDataSet
  AfterScroll = DataAfterScroll
end
object Step: TY
  AfterIt = StepAfterIt
end
object Source: TFieldEventSource
  OnFieldEvent = SourceFieldEvent
end
:
procedure TEvents.FormShow(Sender: TComponent);
begin Print([2, 'show ', Sender.Name]) end;
procedure TEvents.Button1Click(Sender: TComponent);
begin Print([4, 'click ', Sender.Name, ' in ', Self.Name]) end;
procedure TEvents.Edit1KeyPress(Sender: TComponent; var Key: Char);
begin
  Print([2, 'key ', Key]);
  if Key = '#' then Key := #0;
  if Key = 'ж' then Key := 'Ж';
end;
procedure TEvents.FormCloseQuery(Sender: TObject; var CanClose: Boolean);
begin
  CanClose := Edit1.Text <> '';
  if CanClose then Print([1, 'may close']) else Print([1, 'stays open']);
end;
procedure TEvents.DataAfterScroll(DataSet: TDataSet);
begin Print([2, 'scroll ', DataSet.FieldByName('N').AsString]) end;
function TEvents.StepAfterIt(Sender: TY; Args: TYA; Res: Integer): Integer;
begin Result := Res + 40 end;
procedure TEvents.SourceFieldEvent(Sender: TComponent; FieldName: string);
begin Print([4, 'field ', FieldName, ' of ', Sender.Name]) end;
procedure TEvents.CloseButtonClick(Sender: TObject);
begin Self.Free end;
begin end.
:
)";

TEST_F(StdEventForms, AStoredFormsEventsRunTheRoutinesOfItsCode) {
  auto* form = Cast<TForm>(Run(EventsForm));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Boxes, std::vector<std::string>{});
  EXPECT_FALSE(ScriptErrorFlag);
  EXPECT_EQ(Out(), (std::vector<std::string>{"show Events"}));

  testing::Click(testing::FindControl(form, "Button1"));
  EXPECT_EQ(Out(), (std::vector<std::string>{"click Button1 in Events"}));

  // Typed Cyrillic text reaches OnKeyPress; "#" is swallowed, "ж" comes back as "Ж".
  auto* edit = Cast<TEdit>(form->FindComponent("Edit1"));
  ASSERT_NE(edit, nullptr);
  testing::TypeText(edit, "д#ж");
  EXPECT_EQ(Out(), (std::vector<std::string>{"key д", "key #", "key ж"}));
  EXPECT_EQ(edit->GetText(), "дЖ");

  // A handler answering False keeps the form open.
  edit->SetText("");
  form->Close();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Out(), (std::vector<std::string>{"stays open"}));

  // A scroll runs AfterScroll.
  auto* data = Cast<TMemDataSet>(form->FindComponent("Data"));
  ASSERT_NE(data, nullptr);
  data->FieldDefs()->Add("N", ftInteger);
  data->CreateDataSet();
  for (int n : {1, 2}) data->AppendRowValues({Variant(n)});
  Out();
  data->First();
  data->Next();
  EXPECT_EQ(Out(), (std::vector<std::string>{"scroll 1", "scroll 2"}));

  // The step's AfterIt result becomes the step's.
  auto* step = Cast<TY>(form->FindComponent("Step"));
  ASSERT_NE(step, nullptr);
  TAutoFree<TYA> args(New<TYA>(nullptr));
  EXPECT_EQ(step->RunIt(args.get()), 40);

  // A list field event binds through its own package.
  EXPECT_EQ(PackageOf("TQORListFieldEventNotify"), TQORListEventPackage::StaticClass());
  auto* source = Cast<TFieldEventSource>(form->FindComponent("Source"));
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->OnFieldEvent.Assigned());
  source->OnFieldEvent(source, "AMOUNT");
  EXPECT_EQ(Out(), (std::vector<std::string>{"field AMOUNT of Source"}));

  // A Close button whose routine frees the form: nothing is touched afterwards.
  TWeakRef ref(form);
  testing::Click(testing::FindControl(form, "CloseButton"));
  testing::ProcessEvents();
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(StdEventForms, AHandlerNamedAfterNoRoutineWarnsAndTheOthersStillFire) {
  std::string text = EventsForm;
  text.replace(text.find("OnClick = Button1Click"), 22, "OnClick = NoSuchRoutine");
  auto* form = Cast<TForm>(Run(text));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Загрузка: Метод \"TForm.NoSuchRoutine\" не найден"}));
  EXPECT_EQ(Out(), (std::vector<std::string>{"show Events"}));
  testing::Click(testing::FindControl(form, "Button1"));
  EXPECT_EQ(Out(), std::vector<std::string>{});
  testing::TypeText(Cast<TEdit>(form->FindComponent("Edit1")), "я");
  EXPECT_EQ(Out(), (std::vector<std::string>{"key я"}));
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A script copies a stored form's handler to a button of its own, keeps it in a Variant too, and
// frees the form (which owns the handler's package): the copied event and the kept value then
// act as an unassigned event, whatever object has taken the package's place since.
TEST_F(StdEventForms, AnEventCopiedFromAFreedFormActsAsUnassigned) {
  auto* form = Cast<TForm>(Run(EventsForm));
  ASSERT_NE(form, nullptr);
  Out();
  TGlobalVariables::Instance()->SetObject("B1", form->FindComponent("Button1"), nullptr);
  TGlobalVariables::Instance()->SetObject("F1", form, nullptr);
  EXPECT_EQ(testing::RunProgram(R"(
var a, b, c: TButton; f: TForm; g: TForm; m, n: Variant;
begin
  a := GetGlobalObject('B1', nil);
  f := GetGlobalObject('F1', nil);
  g := TForm.Create(nil);
  b := TButton.Create(g);
  c := TButton.Create(g);
  b.Name := 'Copy';
  b.OnClick := a.OnClick;
  m := a.OnClick;
  n := m;
  b.Click;
  if m = n then Print([1, 'same']);
  if m = a.OnClick then Print([1, 'same as the field']);
  f.Free;
  b.Click;
  Print([1, 'after']);
  if m = n then Print([1, 'still same']);
  c.OnClick := m;
  c.Click;
  Print([1, 'kept after']);
  g.Free;
end.)", Output),
            "click Copy in Events\nsame\nsame as the field\nafter\nstill same\nkept after\n");
}

}  // namespace
}  // namespace qor::test
