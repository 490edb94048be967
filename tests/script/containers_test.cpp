#include <gtest/gtest.h>

#include <cstdlib>

#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/db/memds.h"
#include "platform/rtl/files.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcodes.h"
#include "script/qorlib99.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Steps created by a container are run by its finishing pass: this one records the run.
class TFinishProbe : public TY {
  QOR_CLASS(TFinishProbe, TY)
  explicit TFinishProbe(TComponent* AOwner) : TY(AOwner) {}
  std::int32_t DoAfterIt(TYA* Args) override {
    Out().push_back("step " + Name() + " with " + std::to_string(Args->Count()) + " argument(s)");
    return 0;
  }
};

// A root-like component that publishes AfterReadComponent.
class TReadWatcher : public TComponent {
  QOR_CLASS(TReadWatcher, TComponent)
  explicit TReadWatcher(TComponent* AOwner) : TComponent(AOwner) {}
  TNotifyEvent AfterReadComponent;
  int Calls = 0;
  void Seen(TObject* Sender) {
    ++Calls;
    SenderWasList = Is<TList>(Sender);
  }
  bool SenderWasList = false;  // the list lives for the run only
};

void InitContainerTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTestEventPackage();
  DefineClass<TFinishProbe>();
  DefineClass<TReadWatcher>()
      .Prop("AfterReadComponent", &TReadWatcher::AfterReadComponent, &TReadWatcher::AfterReadComponent)
      .Method("Seen", &TReadWatcher::Seen);
  RegisterClass(TFinishProbe::StaticClass());
  RegisterClass(TReadWatcher::StaticClass());
  RegisterRootClasses({TFinishProbe::StaticClass(), TReadWatcher::StaticClass()});
}

class Containers : public ::testing::Test {
 protected:
  void SetUp() override {
    InitContainerTestClasses();
    Out().clear();
    ScriptErrorFlag = false;
    ScriptErrorLine = 0;
    ScriptLineIndex = 0;
    Previous = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    PreviousPlain = std::exchange(ShowPlainMessage, [](const std::string& Text) { Plain().push_back(Text); });
    Plain().clear();
    Owner = New<TComponent>(nullptr);
    Owner->SetName("Host");
  }
  void TearDown() override {
    Owner->Free();
    SetMessageBoxHandler(Previous);
    ShowPlainMessage = PreviousPlain;
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  static std::vector<std::string>& Plain() {
    static std::vector<std::string> v;
    return v;
  }
  // A container (of the adapting kind, as stored scripts are run) over Text.
  TQORCustomScript* Read(const std::string& Text, bool Adapting = false) {
    TAutoFree<TStringList> lines(New<TStringList>());
    lines->SetText(Text);
    if (Adapting) return New<TQORScript>(QORApp(), lines.get());
    return New<TQORCustomScript>(QORApp(), lines.get());
  }
  TComponent* Run(const std::string& Text, TComponent* Existing = nullptr) {
    TAutoFree<TQORCustomScript> s(Read(Text, true));
    return s->CreateComponents(Owner, Existing);
  }
  static std::string Lines(TStrings* L) {
    if (!L) return "<none>";
    std::string r;
    for (int i = 0; i < L->Count(); ++i) r += L->Strings(i) + "\n";
    return r;
  }
  static std::string FormText(TQORScriptItem* Item) { return Lines(Item->FormText); }
  static std::string Code(TQORScriptItem* Item) { return Lines(Item->Code); }
  TScriptSandbox Sandbox;
  TComponent* Owner = nullptr;
  std::vector<std::string> Boxes;
  TMessageBoxFunc Previous;
  TShowTextProc PreviousPlain = nullptr;
};

TEST_F(Containers, LinesFallIntoObjectsCodeAndComments) {
  TAutoFree<TQORCustomScript> s(Read(
      "  Left = 1  // raw form before any header\n"
      ": code with no object\n"
      "ignored code line\n"
      ":\n"
      "!Form1:TForm:First:Second\n"
      "Caption = 'a // b'\n"
      "Top = 2 { a comment\n"
      "still comment\n"
      "} Width = 3\n"
      "// Height = 4 {\n"
      "Height = 5 }  Tag = 6\n"
      ":\n"
      "procedure A;\n"
      ":\n"
      ":TAG\n"
      "other code\n"
      ":\n"
      ".Panel:TPanel.Second.TForm\n"
      "::\n"
      "x := 1;\n"
      ":\n"));
  ASSERT_EQ(s->Count(), 3);
  TQORScriptItem* raw = s->Desc(0)->Item(0);
  EXPECT_TRUE(raw->IsRawForm);
  EXPECT_EQ(FormText(raw), "Left = 1\n");
  // A section belongs to the last object; one whose tag does not begin with ":" gets no "END.".
  EXPECT_EQ(Code(raw), "ignored code line\n");
  EXPECT_EQ(raw->CodeTag, " code with no object");

  TQORScriptItem* form = s->Desc(1)->Item(0);
  EXPECT_TRUE(form->IsMain);
  EXPECT_EQ(form->ObjectName, "Form1");
  EXPECT_EQ(form->ComponentClass, GetClass("TForm"));
  ASSERT_NE(form->Params, nullptr);
  EXPECT_EQ(Lines(form->Params), "First\nSecond\n");
  // "//" cuts even inside quotes; "{" opens a comment even after "//".
  EXPECT_EQ(FormText(form), "Caption = 'a\nTop = 2\nWidth = 3\nTag = 6\n");
  // Two sections add to one list; the later tag ("TAG") decides, so the last one got no "END.".
  EXPECT_EQ(Code(form), "procedure A;\nEND.\nother code\n");
  EXPECT_EQ(form->CodeTag, "TAG");

  TQORScriptDesc* d = s->Desc(2);
  ASSERT_EQ(d->Count(), 3);
  EXPECT_FALSE(d->Item(0)->IsMain);
  EXPECT_EQ(d->Item(0)->ObjectName, "Panel");
  EXPECT_EQ(d->Item(0)->ComponentClass, GetClass("TPanel"));
  EXPECT_EQ(d->Item(1)->ObjectName, "Second");
  EXPECT_EQ(d->Item(2)->ComponentClass, GetClass("TForm"));
  EXPECT_EQ(Code(d->Item(2)), "x := 1;\nEND.\n");
}

TEST_F(Containers, HeaderPartsTellNamesClassesAndScripts) {
  struct Case {
    const char* header;
    const char* name;
    const char* cls;
    const char* scripts;
  } cases[] = {
      {"!Name", "Name", "", ""},
      {"!TForm", "", "TForm", ""},
      {"!Name:TForm", "Name", "TForm", ""},
      {"!TForm:S1:S2", "", "TForm", "S1,S2"},
      {"!Name:TForm:S1", "Name", "TForm", "S1"},
      {"!Name:S1", "Name", "", "S1"},
      {"!Name:S1:S2", "Name", "", "S1,S2"},
      {"! Name : TForm ", "Name", "TForm", ""},
  };
  for (const Case& c : cases) {
    TAutoFree<TQORCustomScript> s(Read(c.header));
    TQORScriptItem* item = s->Desc(0)->Item(0);
    EXPECT_EQ(item->ObjectName, c.name) << c.header;
    EXPECT_EQ(item->ComponentClass ? item->ComponentClass->ClassName() : "", c.cls) << c.header;
    EXPECT_EQ(item->Params ? item->Params->CommaText() : "", c.scripts) << c.header;
  }
}

TEST_F(Containers, AFormWithCodeComesAliveAndItsEventsBind) {
  // Tag -999: shown without a modal loop, and the finishing pass stops there, so it stays.
  auto* made = Run(
      "!Form1:TForm\n"
      "Caption = 'Проба'\n"
      "Tag = -999\n"
      "Width = 240\n"
      "Height = 120\n"
      "object Button1: TButton\n"
      "  Left = 20\n  Top = 30\n  Width = 120\n  Height = 30\n"
      "  Caption = 'Нажать'\n"
      "  OnClick = Button1Click\n"
      "end\n"
      "object Label1: TLabel\n  Left = 20\n  Top = 8\n  Caption = 'Текст'\nend\n"
      ":\n"
      "procedure TForm1.Button1Click(Sender: TComponent);\n"
      "begin\n"
      "  TestOut(Sender.Name + ' in ' + Self.Name);\n"
      "  Label1.Caption := 'Нажато';\n"
      "end;\n"
      "begin end.\n"
      ":\n");
  auto* form = Cast<TForm>(made);
  ASSERT_NE(form, nullptr) << (made ? made->ClassName() : "nil");
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Owner(), Owner);
  EXPECT_TRUE(form->Visible());
  auto* button = Cast<TButton>(form->FindComponent("Button1"));
  ASSERT_NE(button, nullptr);
  testing::Click(button);
  EXPECT_EQ(Out(), (std::vector<std::string>{"Button1 in Form1"}));
  EXPECT_EQ(Cast<TLabel>(form->FindComponent("Label1"))->Caption(), "Нажато");
  // Looked at: tests/script/containers_form.png (the build folder of the test).
  EXPECT_TRUE(testing::SaveFormImage(form, "containers_form.png"));
  QImage image = testing::GrabForm(form);
  EXPECT_EQ(image.width(), form->ClientWidth());
}

TEST_F(Containers, AMainFormIsShownModallyAndFreedAfterwards) {
  testing::AnswerModal([](TCustomForm* f) {
    testing::Click(testing::FindControl(f, "Ok"));
  });
  Run("!Dialog:TForm\n"
      "object Ok: TButton\n  ModalResult = 1\n  OnClick = OkClick\nend\n"
      ":\n"
      "procedure TDialog.OkClick(Sender: TObject); begin TestOut('ok pressed') end;\n"
      "begin end.\n"
      ":\n");
  EXPECT_EQ(Out(), (std::vector<std::string>{"ok pressed"}));
  EXPECT_EQ(Owner->FindComponent("Dialog"), nullptr);  // freed by the finishing pass
  EXPECT_EQ(testing::PendingAnswers(), 0);
}

TEST_F(Containers, ItemsNestFramesInlineAndStepsRunAtTheEnd) {
  TWeakRef stepRef;
  // Not main ("."): nothing finishes the form, so it stays for the test to look at.
  auto* made = Run(
      ".Panel1:TForm.Frame1:TFrame\n"
      "object Inner: TLabel\n  Caption = 'в рамке'\nend\n");
  auto* form = Cast<TForm>(Owner->FindComponent("Panel1"));
  ASSERT_NE(form, nullptr);
  auto* frame = Cast<TFrame>(form->FindComponent("Frame1"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(made, frame);
  EXPECT_TRUE(frame->ComponentState().Contains(csInline));
  EXPECT_NE(frame->FindComponent("Inner"), nullptr);

  // A main step is run with the container as its one argument, then freed with what was made.
  Run("!Go:TFinishProbe\n");
  EXPECT_EQ(Out(), (std::vector<std::string>{"step Go with 1 argument(s)"}));
  EXPECT_EQ(Owner->FindComponent("Go"), nullptr);
  // A header without marker of a main object makes nothing that is finished.
  Out().clear();
  Run(".Kept:TFinishProbe\n");
  EXPECT_TRUE(Out().empty());
  EXPECT_NE(Owner->FindComponent("Kept"), nullptr);
}

TEST_F(Containers, StepEventsBindToScriptHandlers) {
  auto* made = Run(
      ".Flow:TForm\n"
      "object Step1: TY\n"
      "  BeforeIt = StepBefore\n"
      "  OnAccept = StepAccept\n"
      "  AfterIt = StepAfter\n"
      "  object Yes: tyFloat\n    Value = 3\n  end\n"
      "  object No: tyFloat\n    OnResult = -1\n    Value = 4\n  end\n"
      "end\n"
      ":\n"
      "function TFlow.StepBefore(Sender: TY; Args: TYA; Res: Integer): Integer;\n"
      "begin TestOut('before ' + Sender.Name); Result := 0 end;\n"
      "procedure TFlow.StepAccept(Sender: TObject; var Accept: Boolean);\n"
      "begin TestOut(Accept); Accept := False end;\n"
      "function TFlow.StepAfter(Sender: TY; Args: TYA; Res: Integer): Integer;\n"
      "begin TestOut('after'); Result := 7 end;\n"
      "begin end.\n"
      ":\n");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  auto* step = Cast<TY>(made->FindComponent("Step1"));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->ComponentCount(), 2);  // the nested steps belong to it
  TAutoFree<TYA> args(New<TYA>(nullptr));
  // Accept turned False by the script: the refusing branch (-1) runs, then the after step.
  EXPECT_EQ(step->RunIt(args.get()), 7);
  EXPECT_EQ(Out(), (std::vector<std::string>{"before Step1", "True", "after"}));
  ASSERT_EQ(args->Count(), 1);
  EXPECT_DOUBLE_EQ(args->GetArg(0)->GetAsFloat(), 4);
}

TEST_F(Containers, AfterReadComponentGetsTheListOfMainObjects) {
  auto* watcher = New<TReadWatcher>(Owner);
  watcher->SetName("W");
  watcher->AfterReadComponent = MethodOf(watcher, "Seen");
  // The base container resolves no name of another class: the text is read into the owner.
  TAutoFree<TQORCustomScript> base(Read(".W\nTag = 5\n"));
  EXPECT_EQ(base->CreateComponents(Owner, nullptr), Owner);
  EXPECT_EQ(Owner->Tag(), 5);
  EXPECT_EQ(watcher->Calls, 0);
  // Stored scripts find the owner's component by name.
  TAutoFree<TQORCustomScript> into(Read(".W\nTag = 7\n", true));
  EXPECT_EQ(into->CreateComponents(Owner, nullptr), watcher);
  EXPECT_EQ(watcher->Tag(), 7);
  EXPECT_EQ(watcher->Calls, 1);
  EXPECT_TRUE(watcher->SenderWasList);
  // A main object found so is finished with the run: freed, as it is neither form nor step.
  TAutoFree<TQORCustomScript> main(Read("!W\nTag = 8\n", true));
  main->CreateComponents(Owner, nullptr);
  EXPECT_EQ(Owner->FindComponent("W"), nullptr);
}

TEST_F(Containers, ErrorsNameTheirStageAndLine) {
  struct Case {
    const char* what;
    const char* text;
    const char* box;
    int line;
  } cases[] = {
      {"creation", "\n.1bad:TForm\n", "Ошибка создания: ", 1},
      {"conversion", "\n\n.Conv:TFinishProbe\nOnResult = 1\nOnResult = = 2\n", "Ошибка загрузки: ", 4},
      {"reading", ".Rd:TFinishProbe\nNoSuchProperty = 1\n", "Ошибка чтения: ", 0},
      {"compiling", "\n.Cmp:TFinishProbe\n:\nprocedure TCmp.X; begin y := ; end;\n:\n", "Компиляция: ", 1},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    ScriptErrorFlag = false;
    ScriptErrorLine = 0;
    Run(c.text);
    ASSERT_FALSE(Boxes.empty()) << c.what;
    EXPECT_EQ(Boxes[0].rfind(c.box, 0), 0u) << c.what << ": " << Boxes[0];
    EXPECT_TRUE(ScriptErrorFlag) << c.what;
    EXPECT_EQ(ScriptErrorLine, c.line) << c.what;
  }
}

TEST_F(Containers, EventNamesBecomePlaceholdersUntilBound) {
  // Read alone, the form's event carries a placeholder: nothing fires, nothing is called.
  TAutoFree<TForm> form(New<TForm>(nullptr));
  form->SetName("Loose");
  TMemoryStream stream;
  std::string bin = ObjectTextToBinary(
      "object Loose: TForm\n  object B: TButton\n    OnClick = Missing\n  end\nend\n");
  stream.Write(bin.data(), std::int64_t(bin.size()));
  stream.SetPosition(0);
  ReadWithReader(&stream, form.get());
  auto* b = Cast<TButton>(form->FindComponent("B"));
  ASSERT_NE(b, nullptr);
  TMethod m = GetMethodProp(b, "OnClick");
  EXPECT_TRUE(TMethodNameHolder::IsPlaceholder(m));
  EXPECT_NO_THROW(b->Click());
  // Bound with code that lacks the handler: reported, still never called.
  auto* made = Run(".Late:TForm\nobject C: TButton\n  OnClick = NotThere\nend\n:\nbegin end.\n:\n");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("NotThere"), std::string::npos) << Boxes[0];
  auto* c = Cast<TButton>(made->FindComponent("C"));
  EXPECT_FALSE(c->OnClick.Assigned());
  EXPECT_NO_THROW(c->Click());
  EXPECT_TRUE(Out().empty());
  // Without the pending events the plain reader refuses the unknown name.
  TAutoFree<TForm> plain(New<TForm>(nullptr));
  stream.SetPosition(0);
  EXPECT_NE(ErrorOf<Exception>([&] { ReadComponent(&stream, plain.get()); }).find("Missing"), std::string::npos);
}

TEST_F(Containers, FieldsAsSources) {
  TAutoFree<TMemDataSet> ds(New<TMemDataSet>(nullptr));
  ds->FieldDefs()->Add("TEXT", ftMemo);
  ds->FieldDefs()->Add("BIN", ftBlob);
  ds->FieldDefs()->Add("N", ftInteger);
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName("TEXT")->SetAsStringValue(".Probe\nOnResult = 2\n");
  ds->FieldByName("BIN")->SetAsStringValue(ObjectTextToBinary("object P: TFinishProbe\n  OnResult = 3\nend\n"));
  ds->FieldByName("N")->SetAsVariantValue(Variant(5));
  ds->Post();
  TAutoFree<TQORCustomScript> text(New<TQORCustomScript>(QORApp(), ds->FieldByName("TEXT")));
  ASSERT_EQ(text->Count(), 1);
  EXPECT_EQ(text->Desc(0)->Item(0)->ObjectName, "Probe");
  TAutoFree<TQORCustomScript> number(New<TQORCustomScript>(QORApp(), ds->FieldByName("N")));
  EXPECT_EQ(number->Count(), 0);
  // A blob is a binary form read into the component given.
  TAutoFree<TQORCustomScript> bin(New<TQORCustomScript>(QORApp(), ds->FieldByName("BIN")));
  ASSERT_EQ(bin->Count(), 1);
  auto* probe = New<TFinishProbe>(Owner);
  EXPECT_EQ(bin->CreateComponents(probe, nullptr), probe);
  EXPECT_EQ(probe->OnResult, 3);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(Containers, StoredScriptsOfADataSetByKey) {
  TAutoFree<TScriptDataSet> src(New<TScriptDataSet>());
  EXPECT_EQ(src->FindScript("A"), nullptr);  // no dataset: nothing
  auto* ds = MakeScriptsDataSet({{"Alpha", "first"}, {"ALPHA", "second"}, {"Beta", "b1\nb2"}});
  src->SetDataSet(ds);
  ASSERT_NE(src->FindScript("alpha"), nullptr);
  EXPECT_EQ(Lines(src->FindScript("alpha")), "first\n");  // the second under that key is dropped
  std::string text;
  src->GetScriptText("BETA", text);
  EXPECT_EQ(text, "b1\r\nb2\r\n");
  src->GetScriptText("Gamma", text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ds->Opens, 1);
  src->FindScript("Beta");
  EXPECT_EQ(ds->Opens, 1);  // read once per opening
  // A dataset freed elsewhere is forgotten.
  ds->Free();
  EXPECT_EQ(src->DataSet(), nullptr);
}

}  // namespace
}  // namespace qor::test
