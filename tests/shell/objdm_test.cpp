// The data modules that stored objects open, without a server: the action module's runners and
// host registration, the object module's view over a record of identifiers on a test form with a
// client panel (stored panels and form from a script source of the test), the update-clients
// message, the permission actions and the refresh of a dataset's controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/qorgroupbox.h"
#include "controls/qorrefs.h"
#include "core/qorco.h"
#include "core/qormessages.h"
#include "data/qordatasource.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/db/memds.h"
#include "platform/widgets/dbgrids.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcodes.h"
#include "script/qorlib99.h"
#include "shell/qoradm.h"
#include "shell/qorcompdm.h"
#include "shell/qordm.h"
#include "shell/qorobjdm.h"
#include "shell/qortreedm.h"
#include "shell/qorwizf.h"
#include "tests/shell/objview.h"

namespace qor {
namespace {

std::vector<std::string> Trace;
void RecordTrace(const char* Text) { Trace.emplace_back(Text); }

// A runner owned by a module: says that it was asked and answers when it has an answer.
class TAskedRunner : public TComponent, public IrRunner {
  QOR_CLASS(TAskedRunner, TComponent)
  explicit TAskedRunner(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  using TComponent::Name;
  Variant Answer;
  void RunObjScript(TObject*, const std::string& ScriptID, const std::string&, TObject*, Variant& Result) override {
    Trace.push_back(Name() + " " + ScriptID);
    if (!Answer.IsEmpty()) Result = Answer;
  }
};

// A list-bound dataset as the module holds it: answers IListControl, and its list control (a runner
// here) is what runs scripts.
class TListStandIn : public TComponent, public IListControl {
  QOR_CLASS(TListStandIn, TComponent)
  explicit TListStandIn(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  TObject* Control = nullptr;
  TField* FieldByName(const std::string&) override { return nullptr; }
  TField* FindField(const std::string&) override { return nullptr; }
  IPtr<IrListDesc> GetListDesc() override { return nullptr; }
  TObject* GetEventInfo() override { return nullptr; }
  void SetLinkedComponent(TComponent*) override {}
  void SetDefaults(const std::string&) override {}
  bool HasListDesc() override { return false; }
  void AppendCopy() override {}
  void InsertCopy() override {}
  TObject* GetEventInfo2() override { return nullptr; }
  void ListEvent(std::int32_t, std::intptr_t) override {}
  TObject* GetListControl() override { return Control; }
  TObject* GetListDescObject() override { return nullptr; }
};

// The hosting window's action lists.
class THostForm : public TForm, public IXQORActionLists, public IXQORActionBar {
  QOR_CLASS(THostForm, TForm)
  explicit THostForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  QOR_IINTERFACE_FORWARD(TForm)
  std::vector<TCustomActionList*> Lists;
  void AddActionList(TCustomActionList* List) override {
    if (std::find(Lists.begin(), Lists.end(), List) == Lists.end()) Lists.push_back(List);
  }
  void RemoveActionList(TCustomActionList* List) override { std::erase(Lists, List); }
  std::vector<std::string> Bar;
  void UpdateActionItem(TContainedAction* Action, TObjectList*) override {
    if (std::find(Bar.begin(), Bar.end(), Action->Name()) == Bar.end()) Bar.push_back(Action->Name());
  }
};

// A dataset with a master data source.
class TDetailRows : public TMemDataSet {
  QOR_CLASS(TDetailRows, TMemDataSet)
  explicit TDetailRows(TComponent* AOwner) : TMemDataSet(AOwner) {}
  TDataSource* Master = nullptr;
  TDataSource* GetDataSource() const override { return Master; }
};

using test::TScriptRows;

// Counts the whole-dataset changes its controls are told of.
class TCountingLink : public TDataLink {
 public:
  int Changes = 0;
  void DataSetChanged() override { ++Changes; }
};

// An application object whose named scripts fail: the runs it was asked for are recorded.
class TFailingApp : public TComponent, public IrApp {
  QOR_CLASS(TFailingApp, TComponent)
  explicit TFailingApp(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  using TComponent::Name;
  std::vector<std::string> Runs, Failing;
  TStringList* Stack = New<TStringList>();
  ~TFailingApp() override { Stack->Free(); }
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  std::string GetScriptText(const std::string&) override { return {}; }
  TStrings* GetCallStack() override { return Stack; }
  std::int32_t GetLastResult() override { return 0; }
  IPtr<IrAppRoot> GetLastRoot() override { return nullptr; }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return nullptr; }
  TComponent* RunScript(TComponent* Component, const std::string& ScriptName) override {
    Runs.push_back(ScriptName);
    Stack->Add(ScriptName);
    if (std::find(Failing.begin(), Failing.end(), ScriptName) != Failing.end())
      throw Exception("Скрипт " + ScriptName + " не выполнен");
    return Component;
  }
};

void InitClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TAskedRunner>().Implements<IrRunner>();
  DefineClass<TListStandIn>().Implements<IListControl>();
  DefineClass<THostForm>().Implements<IXQORActionLists>().Implements<IXQORActionBar>();
  test::DefineClientTestForm();
  DefineClass<TDetailRows>();
  test::DefineScriptRows();
  DefineClass<TFailingApp>().Implements<IrApp>().Implements<IrRunner>();
}

// The records of an object dataset: the three identifiers and the parent.
TMemDataSet* ObjectRows(TComponent* Owner, std::initializer_list<std::initializer_list<Variant>> Rows) {
  auto* ds = New<TMemDataSet>(Owner);
  ds->FieldDefs()->Add("NAME", ftString, 60);
  ds->FieldDefs()->Add("OBJLISTID", ftString, 60);
  ds->FieldDefs()->Add("SCRIPTID", ftString, 60);
  ds->FieldDefs()->Add("PANELSCRIPTID", ftString, 60);
  ds->FieldDefs()->Add("PARENTID", ftInteger);
  ds->Open();
  for (auto& r : Rows) ds->AppendRowValues(r);
  ds->First();
  return ds;
}

TEST(ActionDM, RunnersAskedInOrderUntilOneAnswers) {
  InitClasses();
  TDebugProc saved = DebugProc;
  DebugProc = RecordTrace;
  Trace.clear();
  TAutoFree<TActionDM> dm(New<TActionDM>(nullptr));
  Variant result = Variant(7);
  dm->RunObjScript(nullptr, "S", "L", nullptr, result);
  // Nobody ran it: unassigned, and only the trace written.
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(Trace, std::vector<std::string>{"TActionDM.RunObjScript:1"});

  auto* silent = New<TAskedRunner>(dm.get());
  silent->SetName("Silent");
  auto* first = New<TAskedRunner>(dm.get());
  first->SetName("First");
  first->Answer = Variant(1);
  auto* later = New<TAskedRunner>(dm.get());
  later->SetName("Later");
  later->Answer = Variant(2);
  Trace.clear();
  dm->RunObjScript(nullptr, "S", "L", nullptr, result);
  EXPECT_EQ(result.AsInteger(), 1);
  EXPECT_EQ(Trace, (std::vector<std::string>{"TActionDM.RunObjScript:1", "Silent S", "First S"}));

  // A list dataset before them: its list control is asked; one without a runner is passed over.
  TAutoFree<TActionDM> lists(New<TActionDM>(nullptr));
  auto* bare = New<TListStandIn>(lists.get());
  auto* list = New<TListStandIn>(lists.get());
  TAutoFree<TAskedRunner> control(New<TAskedRunner>(nullptr));
  control->SetName("ListControl");
  control->Answer = Variant(3);
  list->Control = control.get();
  bare->Control = nullptr;
  New<TAskedRunner>(lists.get())->SetName("After");
  Trace.clear();
  lists->RunObjScript(nullptr, "S", "L", nullptr, result);
  EXPECT_EQ(result.AsInteger(), 3);
  EXPECT_EQ(Trace, (std::vector<std::string>{"TActionDM.RunObjScript:1", "ListControl S"}));
  DebugProc = saved;
}

TEST(ActionDM, ActionsReachTheHostBarAndLeaveItsListsWithTheModule) {
  InitClasses();
  TAutoFree<THostForm> host(New<THostForm>(nullptr));
  auto* dm = New<TObjDM>(host.get());
  ASSERT_NE(dm->ActionList, nullptr);
  EXPECT_EQ(dm->Name(), "ObjDM");
  EXPECT_EQ(dm->Refs()->Form(), host.get());
  // Each action once on the bar, though the actions are registered at loading and after it.
  EXPECT_EQ(host->Bar, (std::vector<std::string>{"ObjDA", "ObjEA", "ObjIA", "ViewClientAction"}));
  host->Lists.push_back(dm->ActionList);
  dm->Free();
  EXPECT_TRUE(host->Lists.empty());
}

TEST(QORDataModule, StatusTextGoesToTheRootEnvironment) {
  TAutoFree<TQORDataModule> dm(New<TQORDataModule>(nullptr));
  EXPECT_EQ(dm->Name(), "QORDataModule");
  dm->SetStatusText("Готово");
  EXPECT_EQ(dm->StatusText(), RootEnv->GetStatusText());
}

// ---------------------------------------------------------------------------------------------
class ObjectView : public ::testing::Test {
 protected:
  void SetUp() override {
    InitClasses();
    testing::ResetApplication();
    SavedProc = DebugProc;  // a warning box switches the trace on
    App = QORApp();
    Saved = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    Scripts = test::NewScriptRows();
    Form = New<test::TClientTestForm>(nullptr);
    Form->SetBounds(0, 0, 480, 320);
    Form->SetCaption("Объект");
    Client = New<TPanel>(Form);
    Client->SetName("ClientPanel");
    Client->SetParent(Form);
    Client->SetAlign(alClient);
    Other = New<TLabel>(Form);
    Other->SetName("Other");
    Other->SetParent(Client);
    FormHost = New<TPanel>(Form);
    FormHost->SetName("TreeViewPanel");
    FormHost->SetParent(Form);
    FormHost->SetAlign(alRight);
    Root = test::NewObjectRoot();
    DM = New<TObjDM>(Root);
    DM->SetName("TreeDM");
    DM->SetClientControl(Client);
  }
  void TearDown() override {
    FreeAndNil(Form);
    while (App->RootCount() > 0) App->GetRoot(0)->Free();
    FreeAndNil(App->ScriptSources);  // frees the datasets it was given
    if (!Given) FreeAndNil(Scripts);
    App->CallStack->Clear();
    SetMessageBoxHandler(Saved);
    DebugProc = SavedProc;
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  void Source(std::initializer_list<std::pair<const char*, const char*>> Rows) {
    for (auto& [key, text] : Rows) Scripts->Rows.emplace_back(key, text);
    App->AddScriptDataSet(Scripts);
    Given = true;
  }
  std::vector<std::string> Children(TWinControl* Host) {
    std::vector<std::string> r;
    if (Host)
      for (int i = 0; i < Host->ControlCount(); ++i) r.push_back(Host->Controls(i)->Name());
    return r;
  }
  TQORApp* App = nullptr;
  TMessageBoxFunc Saved;
  TDebugProc SavedProc = nullptr;
  std::vector<std::string> Boxes;
  TScriptRows* Scripts = nullptr;
  bool Given = false;
  test::TClientTestForm* Form = nullptr;
  TPanel* Client = nullptr;
  TLabel* Other = nullptr;
  TPanel* FormHost = nullptr;
  TQORRoot* Root = nullptr;
  TObjDM* DM = nullptr;
};

// The stored panels of the tests: a heading, the object's own panel, a foot; the form script
// leaves a component in the root.
const std::pair<const char*, const char*> kPanels[] = {
    {"..ПанельПеред", ".:\n  object Head: TPanel\n    Align = alTop\n    Height = 24\n    Caption = 'Заголовок'\n  end\n"},
    {"..ПанельКлиенты", ".:\n  object Body: TPanel\n    Align = alClient\n    Caption = 'Клиенты'\n  end\n"},
    {"..ПанельПосле", ".:\n  object Foot: TPanel\n    Align = alBottom\n    Height = 20\n  end\n"},
    {"..ЭлементыДоступа", ".:\n  object Elements: TPanel\n    Align = alClient\n  end\n"},
    {"ФормаКлиенты", ".ClientsForm:TComponent\n  Tag = 5\n"},
    {".Отдельно", "!OwnWindow:TForm\n  Caption = 'Отдельно'\n  Tag = -999\n"},
};

TEST_F(ObjectView, StoredPanelsAndFormLoadOncePerIdentifiers) {
  Source({kPanels[0], kPanels[1], kPanels[2], kPanels[4]});
  auto* stale = New<TComponent>(FormHost);
  TWeakRef staleRef(stale);
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", "ФормаКлиенты", "..ПанельКлиенты", 110},
                                                 {"Клиенты 2", "клиенты", "ФормаКлиенты", "..ПанельКлиенты", 110},
                                                 {"Папка", Null(), Null(), Null(), 100}}));
  ASSERT_TRUE(DM->ViewClientAction);
  DM->ViewClientAction->SetChecked(true);
  // Asked only: a view would be built, nothing is built.
  EXPECT_TRUE(DM->UpdateClients(ds.get(), false));
  EXPECT_EQ(DM->PanelHost(), nullptr);
  EXPECT_TRUE(DM->CurrentIDs().ListID.empty());

  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  TSplitterPanel* host = DM->PanelHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(Children(host), (std::vector<std::string>{"Head", "Body", "Foot"}));
  EXPECT_TRUE(host->Visible());
  EXPECT_EQ(host->Align(), alClient);
  EXPECT_FALSE(Other->Visible());  // the client's other controls give way to the panel
  EXPECT_TRUE(DM->ViewClientAction->Visible());
  EXPECT_EQ(Root->MasterListID(), "клиенты");
  EXPECT_NE(Root->FindComponent("ClientsForm"), nullptr);
  EXPECT_EQ(staleRef.Get(), nullptr);  // the form host's old components went first
  EXPECT_EQ(DM->PanelScriptID(), "..ПанельКлиенты");
  Form->Show();
  testing::ProcessEvents();
  EXPECT_TRUE(testing::SaveFormImage(Form, "object_view.png"));

  // The next record names the same three: nothing loads again.
  TControl* head = host->Controls(0);
  ds->Next();
  EXPECT_FALSE(DM->UpdateClients(ds.get(), true));
  ASSERT_EQ(host->ControlCount(), 3);
  EXPECT_EQ(host->Controls(0), head);

  // A record without a list: the panel host and the named form host hidden, the action stays.
  ds->Next();
  EXPECT_FALSE(DM->UpdateClients(ds.get(), true));
  EXPECT_FALSE(host->Visible());
  EXPECT_EQ(host->ControlCount(), 0);
  EXPECT_FALSE(FormHost->Visible());
  EXPECT_TRUE(Other->Visible());
  EXPECT_TRUE(DM->ViewClientAction->Visible());
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(ObjectView, ModulesJoinTheirRootsMembersAndLeaveThem) {
  EXPECT_EQ(Root->Members->IndexOf(DM), 0);
  EXPECT_EQ(Root->FindMemberOfClass(TObjDM::StaticClass()), DM);
  auto* second = New<TActionDM>(Root);
  EXPECT_EQ(Root->Members->Count(), 2);
  DM->Free();
  EXPECT_EQ(Root->Members->Count(), 1);
  EXPECT_EQ(Root->Members->IndexOf(second), 0);
  // Outside a root nothing is joined.
  TAutoFree<TObjDM> alone(New<TObjDM>(nullptr));
  EXPECT_EQ(Root->Members->Count(), 1);
}

TEST_F(ObjectView, SplitterPanelClientTakesThePanelsAtItsBottom) {
  Source({kPanels[0], kPanels[1], kPanels[2]});
  auto* splitter = New<TSplitterPanel>(Form);
  splitter->SetParent(Form);
  splitter->SetAlign(alClient);
  auto* tree = New<TPanel>(Form);
  tree->SetParent(splitter);
  DM->SetClientControl(splitter);
  DM->ViewClientAction->SetChecked(true);
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", Null(), "..ПанельКлиенты", 110}}));
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  ASSERT_NE(DM->PanelHost(), nullptr);
  EXPECT_EQ(DM->PanelHost()->Parent(), splitter);
  EXPECT_EQ(DM->PanelHost()->Owner(), splitter);
  EXPECT_EQ(DM->PanelHost()->Align(), alBottom);
  EXPECT_EQ(DM->PanelHost()->Height(), 300);
  EXPECT_TRUE(tree->Visible());  // a splitter panel's other controls stay
  // The client goes first: the module forgets it and its panel host.
  splitter->Free();
  EXPECT_EQ(DM->ClientControl(), nullptr);
  EXPECT_EQ(DM->PanelHost(), nullptr);
  EXPECT_FALSE(DM->UpdateClients(ds.get(), true));
}

TEST_F(ObjectView, AccessElementsNodeShowsItsReferenceList) {
  Source({kPanels[0], kPanels[2], kPanels[3]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Элементы", "элементы", Null(), "..ПанельЭлементы", -300000}}));
  DM->ViewClientAction->SetChecked(true);
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(DM->CurrentIDs(), (TObjectIDs{"фп_справочник", "..ЭлементыДоступа", ""}));
  EXPECT_EQ(Root->MasterListID(), "фп_справочник");
  EXPECT_EQ(Children(DM->PanelHost()), (std::vector<std::string>{"Head", "Elements", "Foot"}));
}

// A main window that notes the messages it is sent and what became of them.
class TNotingMainForm : public TForm {
  QOR_CLASS(TNotingMainForm, TForm)
  explicit TNotingMainForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  std::vector<std::pair<std::uint32_t, std::intptr_t>> Sent;
  void WndProc(TMessage& Message) override {
    TForm::WndProc(Message);
    if (Message.Msg >= WM_USER && Message.Msg < CM_BASE) Sent.emplace_back(Message.Msg, Message.Result);
  }
};

// A panel script of one leading point opens a window of its own; the main window is then sent
// 22384, which nothing in the program answers.
TEST_F(ObjectView, SinglePointPanelScriptOpensItsOwnWindow) {
  TAutoFree<TNotingMainForm> main(New<TNotingMainForm>(nullptr));
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(main.get());
  struct TRestore {
    TCustomForm* Form;
    ~TRestore() { Application->SetMainForm(Form); }
  } restore{savedMain};
  Source({kPanels[0], kPanels[5]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Окно", "клиенты", Null(), ".Отдельно", 110}}));
  DM->ViewClientAction->SetChecked(true);
  const int roots = App->RootCount();
  EXPECT_TRUE(DM->UpdateClients(ds.get(), false));
  EXPECT_EQ(App->RootCount(), roots);  // asked only
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(DM->PanelHost(), nullptr);
  ASSERT_EQ(App->RootCount(), roots + 1);
  auto* own = Cast<TForm>(App->GetRoot(App->RootCount() - 1)->FindComponent("OwnWindow"));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->Visible());
  EXPECT_EQ(own->Caption(), "Отдельно");
  const std::vector<std::pair<std::uint32_t, std::intptr_t>> opened{{WM_QOR_OBJWINDOWOPENED, 0}};
  EXPECT_EQ(main->Sent, opened);
}

// Two objects with the same own-window script: each gets a window of its own, and going back to
// one brings its own window forward (no new one, not the other object's); a window closed is
// opened anew. Records without an "ID" are one object to the script.
TEST_F(ObjectView, EachObjectKeepsItsOwnWindowOfASharedScript) {
  Source({kPanels[5]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {}));
  ds->Close();
  ds->FieldDefs()->Add("ID", ftInteger);
  ds->Open();
  ds->AppendRowValues({"Первый", "клиенты", Null(), ".Отдельно", 110, 1});
  ds->AppendRowValues({"Второй", "клиенты", Null(), ".отдельно", 110, 2});
  DM->ViewClientAction->SetChecked(true);
  const int roots = App->RootCount();
  const auto windowOfLastRoot = [this] { return Cast<TForm>(App->GetRoot(App->RootCount() - 1)->FindComponent("OwnWindow")); };
  ds->First();
  ASSERT_TRUE(DM->UpdateClients(ds.get(), true));
  TForm* first = windowOfLastRoot();
  ASSERT_NE(first, nullptr);
  ds->Next();
  ASSERT_TRUE(DM->UpdateClients(ds.get(), true));
  ASSERT_EQ(App->RootCount(), roots + 2) << "the second object opens a window of its own";
  TForm* second = windowOfLastRoot();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Back on each: its own window, nothing new.
  for (auto [row, window] : {std::pair{1, first}, std::pair{2, second}}) {
    ds->Locate("ID", row, {});
    window->Hide();
    EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
    EXPECT_EQ(App->RootCount(), roots + 2) << row;
    EXPECT_TRUE(window->Visible()) << row;
  }
  // The first one's window closed: that object opens a new one, the second keeps its own.
  TWeakRef firstRef(first);
  App->GetRoot(roots)->Free();
  ASSERT_EQ(firstRef.Get(), nullptr);
  ds->Locate("ID", 1, {});
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(App->RootCount(), roots + 2);
  EXPECT_NE(windowOfLastRoot(), second);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// A record that opens a window of its own takes the view of the record before it away, as a
// record without a view does, and forgets it: the view comes back with its record.
TEST_F(ObjectView, AnOwnWindowTakesThePreviousViewAway) {
  Source({kPanels[0], kPanels[1], kPanels[2], kPanels[4], kPanels[5]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", "ФормаКлиенты", "..ПанельКлиенты", 110},
                                                 {"Окно", "клиенты", Null(), ".Отдельно", 110}}));
  DM->ViewClientAction->SetChecked(true);
  ASSERT_TRUE(DM->UpdateClients(ds.get(), true));
  TSplitterPanel* host = DM->PanelHost();
  ASSERT_NE(host, nullptr);
  ASSERT_NE(Root->FindComponent("ClientsForm"), nullptr);
  const int roots = App->RootCount();

  ds->Next();
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(App->RootCount(), roots + 1);  // the window opened
  EXPECT_EQ(DM->PanelHost(), host);
  EXPECT_EQ(host->ControlCount(), 0);
  EXPECT_FALSE(host->Visible());
  EXPECT_EQ(Root->FindComponent("ClientsForm"), nullptr);
  EXPECT_FALSE(FormHost->Visible());
  EXPECT_TRUE(Other->Visible());
  EXPECT_EQ(DM->CurrentIDs(), TObjectIDs{});

  ds->First();
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(Children(host), (std::vector<std::string>{"Head", "Body", "Foot"}));
  EXPECT_TRUE(host->Visible());
  EXPECT_NE(Root->FindComponent("ClientsForm"), nullptr);
  EXPECT_EQ(App->RootCount(), roots + 1);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(ObjectView, FailingPanelScriptWarnsAndTheFormStillLoads) {
  Source({{"..ПанельКлиенты", ".:\n  object Body: TNoSuchPanelClass\n  end\n"}, kPanels[4]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", "ФормаКлиенты", "..ПанельКлиенты", 110}}));
  DM->ViewClientAction->SetChecked(true);
  DM->UpdateClients(ds.get(), true);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_NE(Boxes[0].find("TNoSuchPanelClass"), std::string::npos) << Boxes[0];
  EXPECT_NE(Root->FindComponent("ClientsForm"), nullptr);
  // Nothing was placed: the panel host stays hidden.
  ASSERT_NE(DM->PanelHost(), nullptr);
  EXPECT_FALSE(DM->PanelHost()->Visible());
}

TEST_F(ObjectView, FailuresOfTheLoadingStepsAreShownWithTheirContext) {
  TAutoFree<TFailingApp> app(New<TFailingApp>(nullptr));
  // The program's own application object comes back after the test: tests that run later use it.
  struct TRestore {
    IPtr<IrApp> Saved = RootEnv->App;
    ~TRestore() { RootEnv->App = Saved; }
  } restore;
  RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(app.get()));
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", "ФормаКлиенты", "..ПанельКлиенты", 110},
                                                 {"Виды", "виды", "ФормаВиды", "..ПанельВиды", 110}}));
  DM->ViewClientAction->SetChecked(true);
  // The object's panel fails: the panel after it is not run; the form loaded first (it makes what
  // the panels bind to).
  app->Failing = {"..ПанельКлиенты", "ФормаВиды"};
  Screen->SetCursor(crDefault);
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(app->Runs, (std::vector<std::string>{"ФормаКлиенты", "..ПанельПеред", "..ПанельКлиенты"}));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Ошибка загрузки панели: Скрипт ..ПанельКлиенты не выполнен"});
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // Each step starts with an empty call stack: the panels' holds their two runs, not the form's.
  EXPECT_EQ(app->Stack->Count(), 2);
  // The form fails: shown with its own context, and the panels still load.
  app->Runs.clear();
  Boxes.clear();
  ds->Next();
  EXPECT_TRUE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(app->Runs, (std::vector<std::string>{"ФормаВиды", "..ПанельПеред", "..ПанельВиды", "..ПанельПосле"}));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Ошибка загрузки формы: Скрипт ФормаВиды не выполнен"});
}

TEST_F(ObjectView, ListReadOnlyWhileShownOrInAnUpdate) {
  Source({kPanels[0], kPanels[1], kPanels[2]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", Null(), "..ПанельКлиенты", 110}}));
  ASSERT_FALSE(DM->ViewClientAction->Checked());
  EXPECT_EQ(DM->ReadObjectIDs(ds.get()), (TObjectIDs{"", "..ПанельКлиенты", ""}));
  EXPECT_FALSE(DM->UpdateClients(ds.get(), false));
  DM->BeginViewUpdate();
  EXPECT_EQ(DM->ReadObjectIDs(ds.get()).ListID, "клиенты");
  DM->BeginViewUpdate();
  EXPECT_EQ(DM->UpdateDepth(), 2);
  DM->EndViewUpdate();
  EXPECT_EQ(DM->UpdateDepth(), 0);
  EXPECT_EQ(DM->ReadObjectIDs(ds.get()).ListID, "");
}

TEST_F(ObjectView, ModulesOfOtherOwnersBuildNoView) {
  Source({kPanels[0], kPanels[1], kPanels[2]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Клиенты", "клиенты", Null(), "..ПанельКлиенты", 110}}));
  DM->ViewClientAction->SetChecked(true);
  DM->SetName("ObjDM");  // not the tree's module
  EXPECT_FALSE(DM->UpdateClients(ds.get(), true));
  EXPECT_EQ(DM->PanelHost(), nullptr);
  // A card module's owner passes by its name.
  TAutoFree<TComponent> cards(New<TComponent>(nullptr));
  cards->SetName("CardsDM");
  auto* card = New<TObjDM>(cards.get());
  card->SetClientControl(Client);
  card->ViewClientAction->SetChecked(true);
  // Without a root the panel host is only shown or hidden.
  EXPECT_FALSE(card->UpdateClients(ds.get(), true));
  EXPECT_EQ(card->CurrentIDs().ListID, "клиенты");
  EXPECT_EQ(card->PanelHost(), nullptr);
}

TEST_F(ObjectView, UpdateMessagePostedOnceAndDroppedForAFreedModule) {
  Source({kPanels[0], kPanels[1], kPanels[2]});
  TMemDataSet* ds = ObjectRows(nullptr, {{"Клиенты", "клиенты", Null(), "..ПанельКлиенты", 110}});
  DM->ViewClientAction->SetChecked(true);
  // A form without a window gets the message at once.
  ASSERT_FALSE(Form->HandleAllocated());
  DM->ObjTableAfterOpen(ds);
  EXPECT_EQ(Form->Received, 1);
  EXPECT_EQ(DM->CurrentIDs().ListID, "клиенты");
  EXPECT_TRUE(IsObjectTracked(DM));
  EXPECT_TRUE(IsObjectTracked(ds));
  // The same identifiers post nothing.
  DM->ObjTableAfterOpen(ds);
  testing::ProcessEvents();
  EXPECT_EQ(Form->Received, 1);

  // With a window: posted once while one waits.
  ds->Edit();
  ds->FieldByName("PANELSCRIPTID")->SetAsString("..ПанельПосле");
  ds->Post();
  Form->HandleNeeded();
  DM->ObjTableAfterOpen(ds);
  DM->ObjTableAfterOpen(ds);
  EXPECT_TRUE(Application->IsMessagePosted(Form, WM_QOR_UPDATECLIENTS));
  testing::ProcessEvents();
  EXPECT_EQ(Form->Received, 2);
  EXPECT_EQ(DM->PanelScriptID(), "..ПанельПосле");

  // The dataset freed before the message arrives: the handler finds it no longer tracked.
  ds->Edit();
  ds->FieldByName("PANELSCRIPTID")->SetAsString("..ПанельКлиенты");
  ds->Post();
  DM->ObjTableAfterOpen(ds);
  ds->Free();
  EXPECT_FALSE(IsObjectTracked(ds));
  testing::ProcessEvents();
  EXPECT_EQ(Form->Received, 3);
  EXPECT_EQ(DM->PanelScriptID(), "..ПанельПосле");
}

// A document card opened from the object's panel runs modally while the tree moves on to
// another object (the refresh timer's rebuild): the update the tree posts to the window behind
// the card waits for the card's run to end; delivered inside it, it would free the panel, and
// with it the card's wizard, under the card's walk. So does an update that waits already when the
// card starts (the wizard's start lets the loop run before the walk).
TEST_F(ObjectView, AnUpdatePostedWhileACardRunsWaitsForTheCardsEnd) {
  Source({kPanels[0], kPanels[1], kPanels[2], kPanels[3]});
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Входящие", "входящие", Null(), "..ПанельКлиенты", 110},
                                                 {"Исходящие", "исходящие", Null(), "..ЭлементыДоступа", 110}}));
  DM->ViewClientAction->SetChecked(true);
  Form->Show();
  testing::ProcessEvents();
  DM->ObjTableAfterOpen(ds.get());
  testing::ProcessEvents();
  ASSERT_EQ(Form->Received, 1);
  // The tree goes to the other row.
  bool onFirst = true;
  auto move = [&] {
    if (onFirst) ds->Next();
    else ds->First();
    onFirst = !onFirst;
    DM->ObjTableAfterOpen(ds.get());
    EXPECT_TRUE(Application->IsMessagePosted(Form, WM_QOR_UPDATECLIENTS));
  };
  for (const bool postedBefore : {false, true}) {
    SCOPED_TRACE(postedBefore ? "posted before the start" : "posted inside the card");
    ASSERT_NE(DM->PanelHost(), nullptr);
    ASSERT_GT(DM->PanelHost()->ControlCount(), 0);
    const std::string panel = DM->PanelScriptID();
    auto* wiz = New<TWiz>(DM->PanelHost()->Controls(DM->PanelHost()->ControlCount() - 1));
    wiz->SetCaption("Карточка документа");
    New<TWizForm>(wiz)->SetWizCaption("Документ");
    TWeakRef wizRef(wiz);
    const int received = Form->Received;
    int receivedInside = -1;
    if (postedBefore) move();
    testing::AnswerModal([&](TCustomForm*) {
      if (!postedBefore) move();
    });
    testing::AnswerModal([&](TCustomForm* card) {
      receivedInside = Form->Received;
      testing::Click(static_cast<TWizForm*>(card)->OkSpeedBtn);
    });
    wiz->StartAction()->Execute();
    EXPECT_EQ(receivedInside, received);
    EXPECT_EQ(testing::PendingAnswers(), 0);
    EXPECT_EQ(DM->PanelScriptID(), panel);
    // After the card the view follows the tree: the panel of the other object, the card gone with
    // the old one.
    testing::ProcessEvents();
    EXPECT_EQ(Form->Received, received + 1);
    EXPECT_NE(DM->PanelScriptID(), panel);
    EXPECT_EQ(wizRef.Get(), nullptr);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(ObjectView, PermissionFieldsDriveTheActions) {
  // DA from the object's own row, EA missing everywhere, IA from the master's row although the
  // object's row has one too.
  TAutoFree<TMemDataSet> master(New<TMemDataSet>(nullptr));
  master->FieldDefs()->Add("IA", ftBoolean);
  master->FieldDefs()->Add("DA", ftBoolean);
  master->Open();
  master->AppendRowValues({Variant(false), Variant(true)});
  master->First();
  TAutoFree<TDataSource> masterDS(New<TDataSource>(nullptr));
  masterDS->SetDataSet(master.get());
  auto* obj = New<TDetailRows>(DM);
  obj->Master = masterDS.get();
  obj->FieldDefs()->Add("DA", ftBoolean);
  obj->FieldDefs()->Add("IA", ftBoolean);
  obj->Open();
  obj->AppendRowValues({Variant(false), Variant(true)});
  obj->First();
  DM->SetObjTable(obj);
  for (TAction* a : {DM->ObjDA, DM->ObjEA, DM->ObjIA}) a->Update();
  EXPECT_FALSE(DM->ObjDA->Visible());
  EXPECT_TRUE(DM->ObjEA->Visible());
  EXPECT_FALSE(DM->ObjIA->Visible());
  obj->Edit();
  obj->FieldByName("DA")->SetAsBoolean(true);
  obj->Post();
  master->Edit();
  master->FieldByName("IA")->SetAsBoolean(true);
  master->Post();
  for (TAction* a : {DM->ObjDA, DM->ObjIA}) a->Update();
  EXPECT_TRUE(DM->ObjDA->Visible());
  EXPECT_TRUE(DM->ObjIA->Visible());
}

// A list under no parent that says it reads the right to create from its own rows; a row being
// added (its rights still empty) leaves every permission as it was read before it; an empty list
// leaves creating to the server.
TEST_F(ObjectView, ARowBeingAddedKeepsThePermissionsAndATopListReadsItsOwnRight) {
  auto* obj = New<TMemDataSet>(DM);
  obj->FieldDefs()->Add("NAME", ftString, 20);
  obj->FieldDefs()->Add("DA", ftBoolean);
  obj->FieldDefs()->Add("EA", ftBoolean);
  obj->FieldDefs()->Add("IA", ftBoolean);
  obj->Open();
  obj->AppendRowValues({Variant("Первый"), Variant(false), Variant(true), Variant(false)});
  obj->First();
  DM->SetObjTable(obj);
  auto update = [&] {
    for (TAction* a : {DM->ObjDA, DM->ObjEA, DM->ObjIA}) a->Update();
  };
  update();
  EXPECT_FALSE(DM->ObjDA->Visible());
  EXPECT_TRUE(DM->ObjEA->Visible());
  EXPECT_FALSE(DM->ObjIA->Visible()) << "the list's own rows deny creating";
  obj->Edit();
  obj->FieldByName("IA")->SetAsBoolean(true);
  obj->Post();
  update();
  EXPECT_TRUE(DM->ObjIA->Visible());
  obj->Insert();
  update();
  EXPECT_FALSE(DM->ObjDA->Visible());
  EXPECT_TRUE(DM->ObjEA->Visible()) << "the new row's empty rights hid editing";
  EXPECT_TRUE(DM->ObjIA->Visible()) << "the new row's empty rights hid creating";
  obj->Cancel();
  obj->Delete();
  update();
  EXPECT_TRUE(DM->ObjIA->Visible()) << "an empty list";
}

TEST_F(ObjectView, RefreshRepaintsAGridOverTheDataSet) {
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Первый", "a", Null(), Null(), 1}}));
  TAutoFree<TDataSource> src(New<TDataSource>(nullptr));
  src->SetDataSet(ds.get());
  auto* grid = New<TDBGrid>(Form);
  grid->SetParent(Client);
  grid->SetAlign(alClient);
  grid->SetDataSource(src.get());
  TCountingLink link;
  link.SetDataSource(src.get());
  Form->Show();
  testing::ProcessEvents();
  const QImage before = testing::GrabForm(Form);
  // An enable without a matching disable sends nothing; the refresh does.
  ds->EnableControls();
  EXPECT_EQ(link.Changes, 0);
  DM->RefreshDataSetControls(ds.get());
  EXPECT_EQ(link.Changes, 1);
  testing::ProcessEvents();
  EXPECT_EQ(testing::GrabForm(Form), before);  // repainted from the same data
  // Nothing while the controls are disabled, nor for a closed dataset or the tree's object list.
  ds->DisableControls();
  DM->RefreshDataSetControls(ds.get());
  ds->EnableControls();
  link.Changes = 0;
  ds->Close();
  DM->RefreshDataSetControls(ds.get());
  EXPECT_EQ(link.Changes, 0);
}

TEST(TreeDM, RefreshEnablesControlsDisabledOnceMore) {
  TAutoFree<TTreeDM> dm(New<TTreeDM>(nullptr));
  EXPECT_EQ(TreeDM, dm.get());
  TAutoFree<TMemDataSet> ds(ObjectRows(nullptr, {{"Первый", "a", Null(), Null(), 1}}));
  ds->DisableControls();
  ds->DisableControls();
  dm->RefreshDataSetControls(ds.get());
  EXPECT_EQ(ds->DisableCount(), 1);
  dm->RefreshDataSetControls(ds.get());
  EXPECT_EQ(ds->DisableCount(), 0);
  dm->RefreshDataSetControls(ds.get());
  EXPECT_EQ(ds->DisableCount(), 0);
  // The object list itself is left alone.
  dm->SetObjTable(ds.get());
  ds->DisableControls();
  dm->RefreshDataSetControls(ds.get());
  EXPECT_EQ(ds->DisableCount(), 1);
  ds->EnableControls();
  dm->SetObjTable(nullptr);
  dm.reset();
  EXPECT_EQ(TreeDM, nullptr);
}

}  // namespace
}  // namespace qor
