#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorcodeh.h"
#include "script/qorlib99.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// The data dictionary as RunObjScript sees it: one list whose entry key is given.
class TTestListDesc : public TInterfacedObject, public IrListDesc {
  QOR_CLASS(TTestListDesc, TInterfacedObject)
  TTestListDesc() = default;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
  std::string Key;
  std::string GetKey() override { return Key; }
  std::int32_t GetListTag() override { return 0; }
  std::int32_t GetPropCount() override { return 0; }
  // The field descriptions come with the data layer: this list has none to hand out.
  IPtr<IrPropDesc> GetProp(std::int32_t) override { throw Exception("no fields"); }
  std::string GetName() override { return "list"; }
  std::string GetCaption() override { return "list"; }
  bool HasCaption() override { return false; }
};

class TTestLists : public TInterfacedObject, public IrLists {
  QOR_CLASS(TTestLists, TInterfacedObject)
  TTestLists() = default;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
  std::map<std::string, std::string> Keys;
  IPtr<IrListDesc> GetList(const std::string& Name) override {
    auto it = Keys.find(Name);
    if (it == Keys.end()) return nullptr;
    auto* d = New<TTestListDesc>();
    d->Key = it->second;
    return IPtr<IrListDesc>(d);
  }
  void ListsChanged() override {}
};

// A member that answers IrRunner: object scripts run through it.
class TRunnerMember : public TComponent, public IrRunner {
  QOR_CLASS(TRunnerMember, TComponent)
  explicit TRunnerMember(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  using TComponent::Name;
  std::string Answer;
  void RunObjScript(TObject*, const std::string& ScriptID, const std::string&, TObject*, Variant& Result) override {
    Out().push_back(Name() + " asked for " + ScriptID);
    if (!Answer.empty()) Result = Variant(Answer);
  }
};

void InitAppTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTestListDesc>().Implements<IrEntryDesc>().Implements<IrListDesc>();
  DefineClass<TTestLists>().Implements<IrLists>();
  DefineClass<TRunnerMember>().Implements<IrRunner>();
}

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAppTestClasses();
    InitTestEventPackage();
    Out().clear();
    ScriptErrorFlag = false;
    ScriptErrorLine = 0;
    A = QORApp();
    Previous = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    Owner = New<TComponent>(nullptr);
  }
  void TearDown() override {
    Owner->Free();
    while (A->RootCount() > 0) A->GetRoot(0)->Free();
    FreeAndNil(A->ScriptSources);
    A->CallStack->Clear();
    RootEnv->Lists = nullptr;
    SetMessageBoxHandler(Previous);
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  TScriptsDataSet* Source(std::vector<std::pair<std::string, std::string>> Rows) {
    auto* ds = MakeScriptsDataSet(std::move(Rows));
    A->AddScriptDataSet(ds);
    return ds;
  }
  std::vector<std::string> Stack() const {
    std::vector<std::string> r;
    for (int i = 0; i < A->CallStack->Count(); ++i) r.push_back(A->CallStack->Strings(i));
    return r;
  }
  static std::string Lines(TStrings* L) {
    if (!L) return "<none>";
    std::string r;
    for (int i = 0; i < L->Count(); ++i) r += L->Strings(i) + "\n";
    return r;
  }
  TScriptSandbox Sandbox;
  TQORApp* A = nullptr;
  TComponent* Owner = nullptr;
  std::vector<std::string> Boxes;
  TMessageBoxFunc Previous;
};

TEST_F(App, TheApplicationObjectIsPublished) {
  EXPECT_EQ(A->Name(), "QORApp");
  EXPECT_EQ(QORApp(), A);
  EXPECT_EQ(RootAppIntf, static_cast<IRootApp*>(A));
  EXPECT_EQ(RootEnv->App.get(), static_cast<IrApp*>(A));
  EXPECT_EQ(A->GetAccessObjects(), nullptr);
  EXPECT_EQ(A->LastRoot(), nullptr);
  EXPECT_EQ(A->RootCount(), 0);
  EXPECT_EQ(ErrorOf<TQORError>([&] { GetQORRoot(Owner); }).rfind("GetQORRoot = nil", 0), 0u);
  EXPECT_EQ(FindQORRoot(Owner), nullptr);
}

TEST_F(App, StoredTextsAreAdaptedBeforeTheContainerReadsThem) {
  Source({{"Inc1", "Tag = 1\n..Inc2"}, {"Inc2", "Left = 2"}, {"Loop", "Top = 3\n..Loop"}});
  auto adapted = [&](const std::string& Text) {
    TAutoFree<TStringList> lines(New<TStringList>());
    lines->SetText(Text);
    TAutoFree<TQORScript> s(New<TQORScript>(A, lines.get()));
    return s->Count() ? Lines(s->Desc(0)->Item(0)->FormText) : "<empty>";
  };
  struct Case {
    const char* what;
    const char* text;
    const char* form;
  } cases[] = {
      {"older class names", "!X\nobject Q: TADOQuery\nobject P: tqoradosplist\n",
       "object Q: TZQuery\nobject P: TQORZeosSPList\n"},
      {"null values disarmed, nullable attributes dropped", "!X\nValue = NULL\n  Attributes = [paNullable]\nWidth = 1\n",
       "Width = 1\n"},
      {"an undefined symbol keeps the else part", "!X\n{$IFDEF NoSuchRoutine}\nA = 1\n{$ELSE}\nB = 2\n{$ENDIF}\n",
       "B = 2\n"},
      {"a defined symbol keeps the first part", "!X\n{$IFDEF TestOut}\nA = 1\n{$ELSE}\nB = 2\n{$ENDIF}\n", "A = 1\n"},
      {"a class of no member is not defined", "!X\n{$IFDEF TNoSuchClass.Member}\nA = 1\n{$ENDIF}\nC = 3\n", "C = 3\n"},
      {"includes nest", "!X\n..Inc1\nHeight = 9\n", "Tag = 1\nLeft = 2\nHeight = 9\n"},
      {"inside a brace comment nothing is included", "!X\n{\n..Inc1\n}\nHeight = 9\n", "Height = 9\n"},
      {"a missing include adds nothing", "!X\n..Nothing\nHeight = 9\n", "Height = 9\n"},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    EXPECT_EQ(adapted(c.text), c.form) << c.what;
    EXPECT_TRUE(Boxes.empty()) << c.what;
  }
  // An include of itself is refused instead of looping.
  EXPECT_EQ(adapted("!X\n..Loop\n"), "Top = 3\n");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Ошибка загрузки: включение \"Loop\" включает само себя");
  EXPECT_TRUE(ScriptErrorFlag);
}

TEST_F(App, NamedScriptsRunFromTheLaterSourceAndTheStackUnwinds) {
  // Includes come from the first source.
  Source({{"Card", "!FromFirst:TForm\nTag = -999\n"}, {"!", "!BangFirst:TForm\nTag = -999\n"},
          {"Part", "Caption = 'from part'"}});
  Source({{"card", "!FromSecond:TForm\nTag = -999\n"}, {"!", "!BangSecond:TForm\nTag = -999\n..Part"}});
  EXPECT_EQ(A->RunScript(Owner, " Card "), Owner);
  EXPECT_NE(Owner->FindComponent("FromSecond"), nullptr);
  EXPECT_EQ(Owner->FindComponent("FromFirst"), nullptr);
  EXPECT_TRUE(Stack().empty());
  A->RunScript(Owner, "!");
  EXPECT_NE(Owner->FindComponent("BangFirst"), nullptr);
  auto* second = Cast<TForm>(Owner->FindComponent("BangSecond"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Caption(), "from part");
  // A clean run pops its own name and the names its includes pushed.
  EXPECT_TRUE(Stack().empty());
  A->RunScript(Owner, "Nowhere");
  EXPECT_TRUE(Stack().empty());

  // After an error the names stay, with the failing line, until the next top-level run.
  Source({{"Broken", "\n.Bad:TForm\nTag = = 1\n"}});
  A->RunScript(Owner, "Broken");
  EXPECT_EQ(Stack(), std::vector<std::string>{"Broken"});
  EXPECT_EQ(A->GetLastResult(), 2);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes[0].rfind("Ошибка загрузки: ", 0), 0u) << Boxes[0];
  A->RunScript(Owner, "Nowhere");
  EXPECT_TRUE(Stack().empty());
}

TEST_F(App, ObjectsOpenInRootsWithTheirMasterValues) {
  auto* lists = New<TTestLists>();
  lists->Keys["L1"] = "KeyScript;Other";
  RootEnv->Lists = IPtr<IrLists>(lists);
  Source({{"KeyScript", "!Card:TForm\nTag = -999\n"}, {"Second", "!Card2:TForm\nTag = -999\n"}});
  TAutoFree<TMemDataSet> master(MakeScriptsDataSet({}));
  master->Open();
  TField* field = master->FieldByName("ROOTID");

  Variant result;
  A->RunObjScript(Owner, "", "L1", field, result);
  ASSERT_EQ(A->RootCount(), 1);
  TQORRoot* r1 = A->LastRoot();
  EXPECT_EQ(r1->Name(), "QORRoot_1");
  EXPECT_EQ(r1->Owner(), A);
  EXPECT_EQ(r1->MasterSender(), Owner);
  EXPECT_EQ(r1->GetMasterField(), field);
  EXPECT_EQ(r1->MasterListID(), "L1");
  EXPECT_EQ(r1->MasterListName(), "ObjTable");
  EXPECT_EQ(r1->MasterScriptID(), "KeyScript");
  EXPECT_EQ(r1->MasterListChain(), "L1;KeyScript;Other");
  EXPECT_EQ(r1->MasterScriptChain(), "KeyScript;Other");
  EXPECT_EQ(Lines(r1->MasterScripts()), "KeyScript\nOther\n");
  EXPECT_EQ(r1->Master(), nullptr);  // the master dataset has no owner
  auto* card = Cast<TForm>(r1->FindComponent("Card"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(r1->FormCount(), 1);

  // An empty script id with a chain of two items runs the second, with the first as list id.
  A->RunObjScript(Owner, "", "L9;Second", nullptr, result);
  ASSERT_EQ(A->RootCount(), 2);
  TQORRoot* r2 = A->LastRoot();
  EXPECT_EQ(r2->Name(), "QORRoot_2");
  EXPECT_EQ(r2->MasterListID(), "L9");
  EXPECT_NE(r2->FindComponent("Card2"), nullptr);
  // A list without description opens nothing; RootFor makes the root of a component the last.
  A->RunObjScript(Owner, "", "Unknown", nullptr, result);
  EXPECT_EQ(A->RootCount(), 2);
  EXPECT_EQ(A->RootFor(card), r1);
  EXPECT_EQ(A->LastRoot(), r1);
  A->SetLastRoot(nullptr);
  EXPECT_EQ(A->LastRoot(), r1);

  // Global names of stored forms resolve against the last root.
  EXPECT_EQ(FindGlobalComponent("QORApp"), A);
  EXPECT_EQ(FindGlobalComponent("Card"), card);
  TRunnerMember* member = New<TRunnerMember>(nullptr);
  member->SetName("Runner");
  r1->AddMember(member);
  EXPECT_EQ(FindGlobalComponent("runner"), member);
  // The text styles are the controls' to answer; nil until they install their answer.
  EXPECT_EQ(ResolveGlobalName("TEXTSTYLES"), nullptr);
  TextStylesHook = [] { return static_cast<TComponent*>(QORApp()); };
  EXPECT_EQ(ResolveGlobalName("TextStyles"), A);
  TextStylesHook = nullptr;

  // Object scripts ending in a blank run through the sender's root and its members.
  member->Answer = "done";
  RunObjScript(card, "Obj ", "L1", nullptr, result);
  EXPECT_EQ(result.AsString(), "done");
  EXPECT_EQ(Out(), std::vector<std::string>{"Runner asked for Obj "});
  member->Free();

  // Closing the last form of a root frees the root from the event loop, and only then.
  card->Free();
  EXPECT_EQ(A->RootCount(), 2);
  Application->ProcessMessages();
  EXPECT_EQ(A->RootCount(), 1);
  EXPECT_EQ(A->LastRoot(), r2);
  // A root opened after another was closed never takes a live root's name.
  A->RunObjScript(Owner, "Second", "L1", nullptr, result);
  EXPECT_EQ(A->LastRoot()->Name(), "QORRoot_3");
  // An id ending in "!" opens its object once; open, with no MDI child, it changes nothing.
  RunObjScript(Owner, "Second!", "L1", nullptr, result);
  ASSERT_EQ(A->RootCount(), 3);
  EXPECT_EQ(A->LastRoot()->MasterScriptID(), "Second!");
  RunObjScript(Owner, "Second!", "L1", nullptr, result);
  EXPECT_EQ(A->RootCount(), 3);
}

TEST_F(App, RootsPacksAndMembers) {
  SetNextRootArgs(nullptr);
  auto* root = New<TQORRoot>(Owner);  // the owner is not used
  EXPECT_EQ(root->Owner(), A);
  EXPECT_EQ(root->MasterSender(), nullptr);
  EXPECT_EQ(root->MasterListID(), "");
  EXPECT_EQ(root->MasterLists()->Count(), 0);
  root->SetMasterListID("x");  // no such record: nothing
  EXPECT_EQ(root->MasterListID(), "");
  EXPECT_EQ(root->Master(), Application->MainForm());
  EXPECT_TRUE(root->MasterListActive);
  IPtr<IrAppRoot> intf;
  EXPECT_TRUE(GetIntf(root, intf));

  auto* named = New<TQORPack>(Owner);
  named->SetName("Wizard");
  root->AddMember(named);
  auto* form = New<TForm>(named);
  EXPECT_EQ(named->FormCount(), 1);
  EXPECT_EQ(named->FirstForm(), form);
  EXPECT_EQ(named->NextForm(form), nullptr);
  EXPECT_EQ(named->IndexOfForm(form), 0);
  // A pack named like a pack member of its root shares that member's list; an unnamed one keeps
  // its own.
  auto* twin = New<TQORPack>(root);
  twin->SetName("wizard");
  EXPECT_EQ(twin->SharedPack(), named);
  auto* form2 = New<TForm>(twin);
  EXPECT_EQ(named->FormCount(), 2);
  EXPECT_EQ(twin->FormCount(), 0);
  EXPECT_EQ(named->PriorForm(form2), form);
  auto* unnamed = New<TQORPack>(root);
  EXPECT_EQ(unnamed->SharedPack(), unnamed);
  form2->Free();
  EXPECT_EQ(named->FormCount(), 1);
  // A pack member of the root resolves to nothing in a stored form's names.
  TScriptsDataSet* dummy = MakeScriptsDataSet({});
  dummy->SetName("Values");
  root->AddMember(dummy);
  TAutoFree<TStringList> none(New<TStringList>());
  TAutoFree<TQORScript> s(New<TQORScript>(A, none.get()));
  EXPECT_EQ(s->ResolveName("Wizard", nullptr, Owner), named);  // the default's own component first
  EXPECT_EQ(s->ResolveName("Wizard", nullptr, nullptr), nullptr);
  EXPECT_EQ(s->ResolveName("Values", nullptr, nullptr), dummy);
  EXPECT_EQ(s->ResolveName("QORRoot", nullptr, Owner), root);
  EXPECT_EQ(s->ResolveName("", nullptr, Owner), Owner);
  EXPECT_EQ(s->ResolveName("Application", nullptr, nullptr), Application);
  dummy->Free();
  EXPECT_EQ(root->FindMember("Values"), nullptr);

  // Locking: NowChangeNode forgets the locked control without resuming it.
  auto* control = New<TForm>(nullptr);
  root->LockControl(control);
  EXPECT_EQ(root->LockedControl(), control);
  root->SetNowChangeNode(true);
  EXPECT_EQ(root->LockedControl(), nullptr);
  root->SetNowChangeNode(false);
  root->LockControl(control);
  control->Free();
  EXPECT_EQ(root->LockedControl(), nullptr);
}

TEST_F(App, ScriptsComposedFromFilesBesideTheProgram) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qor_compose_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    std::ofstream pas("Card.PAS");
    pas << "unit Card;\ninterface\nimplementation\nprocedure TCard.Go;\nbegin end;\n\nend.\ntrailing\n";
  }
  std::string formText = "object Card: TForm\n  Tag = -999\n  Width = 222\nend\n";
  {
    TAutoFree<TStringStream> in(New<TStringStream>(formText));
    TAutoFree<TFileStream> dfm(New<TFileStream>("Card.DFM", fmCreate));
    ObjectTextToResource(in.get(), dfm.get());
  }
  {
    std::ofstream pas("OnlyUnit.PAS");
    pas << "unit OnlyUnit;\nimplementation\nprocedure X;\nbegin end;\ninitialization\nX;\nend.\n";
    std::ofstream none("NoImpl.PAS");
    none << "unit NoImpl;\ninterface\nend.\n";
  }
  std::string card = ComposeScriptFromFiles("Card");
  std::string unit = ComposeScriptFromFiles("OnlyUnit");
  std::string noImpl = ComposeScriptFromFiles("NoImpl");
  std::string outside = ComposeScriptFromFiles("../" + dir.filename().string() + "/Card");
  std::string missing = ComposeScriptFromFiles("Missing");
  // A name found in no source runs the composed script (a source must exist for any run).
  Source({});
  auto* target = New<TForm>(Owner);
  target->SetName("Card");
  A->RunScript(target, "Card");
  fs::current_path(old);
  fs::remove_all(dir);
  auto norm = [](std::string s) {
    std::string r;
    for (char c : s)
      if (c != '\r') r += c;
    return r;
  };
  EXPECT_EQ(norm(card), ".:\n  Tag = -999\n  Width = 222\n::::\nprocedure TCard.Go;\nbegin end;\n::::\n");
  // The line copied before the terminator gives way to the section's end.
  EXPECT_EQ(norm(unit), ".:\n::::\nprocedure X;\n::::\n");
  EXPECT_EQ(norm(noImpl), "");
  EXPECT_EQ(outside, "");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(target->Tag(), -999);  // the composed form text was read into the component
  EXPECT_EQ(target->Width(), 222);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(App, ProgramScriptsCompileOnce) {
  Source({{":Lib", "procedure LibHello; begin TestOut('hello') end;"}, {"Plain", "not compiled at all ("}});
  A->CompileScripts();
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(RunProgram("begin LibHello end."), "");
  EXPECT_EQ(Out(), std::vector<std::string>{"hello"});
  Source({{":Bad", "procedure Broken; begin x := ; end;"}});
  A->CompileScripts();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Компиляция: ", 0), 0u) << Boxes[0];
  EXPECT_TRUE(ScriptErrorFlag);
  EXPECT_FALSE(A->Compiling);
}

}  // namespace
}  // namespace qor::test
