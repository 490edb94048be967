// The tree and component data modules on the test cluster's demo database: the tree lists opened
// by a root's tree module, the object list following GoToIdent and RootIdent, the stored panels
// and form of the demo's nodes loaded onto a test form with a client panel (the document and
// register views with their card frames among them), and the component module following the
// object module of the last root.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/qorgroupbox.h"
#include "core/qorco.h"
#include "core/qormessages.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorlib99.h"
#include "controls/qordbgrids.h"
#include "shell/qorcardfr.h"
#include "shell/qorcompdm.h"
#include "shell/qorgridfr.h"
#include "shell/qorregcardfr.h"
#include "shell/qortreedm.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/shell/objview.h"
#include "tests/sql/pgenv.h"

namespace qor {
namespace {

// Counts the openings of a dataset it is hooked to.
class TOpenCounter : public TComponent {
  QOR_CLASS(TOpenCounter, TComponent)
  explicit TOpenCounter(TComponent* AOwner) : TComponent(AOwner) {}
  int Opens = 0;
  void Opened(TDataSet*) { ++Opens; }
};

class PgTreeModules : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<test::TAliasListOwner>().Implements<IAliasListRef>();
      DefineClass<TOpenCounter>().Method("Opened", &TOpenCounter::Opened);
      test::DefineClientTestForm();
    }
    testing::ResetApplication();
    SavedProc = DebugProc;  // a warning box switches the trace on
    Saved = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    Owner = test::LoadDemoSetup(P, SavedKind);
    // A second load in the process refuses to compile the setup's scripts again with a box.
    Boxes.clear();
    Root = test::NewObjectRoot();
    Counter = New<TOpenCounter>(nullptr);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    FreeAndNil(Form);
    FreeAndNil(Counter);
    TQORApp* app = QORAppOrNil();
    while (app && app->RootCount() > 0) app->GetRoot(0)->Free();
    test::UnloadDemoSetup(Owner, SavedKind);
    SetMessageBoxHandler(Saved);
    DebugProc = SavedProc;
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  TTreeDM* NewTree() {
    auto* dm = New<TTreeDM>(Root);
    dm->ObjTable()->BeforeOpen = TDataSetNotifyEvent(MethodOf(Counter, "Opened"));
    return dm;
  }
  Variant Param(TDataSet* DataSet, const std::string& Name) { return GetParamValue(DataSet, Name); }
  // A shown test form with a client panel, and a tree module over it on the company's root.
  TTreeDM* ShowTree(int Width, int Height) {
    Form = New<test::TClientTestForm>(nullptr);
    Form->SetBounds(0, 0, Width, Height);
    Form->SetCaption("Дерево");
    auto* client = New<TPanel>(Form);
    client->SetName("ClientPanel");
    client->SetParent(Form);
    client->SetAlign(alClient);
    Form->Show();
    TTreeDM* dm = NewTree();
    dm->SetClientControl(client);
    dm->SetRootIdent(100);
    testing::ProcessEvents();
    return dm;
  }

  TSqlConnectParams P;
  // Goes last: the connections the test made.
  test::TCachedConnectionsScope Connections;
  TDBKind SavedKind = dbkUnknown;
  test::TAliasListOwner* Owner = nullptr;
  TMessageBoxFunc Saved;
  TDebugProc SavedProc = nullptr;
  std::vector<std::string> Boxes;
  TQORRoot* Root = nullptr;
  TOpenCounter* Counter = nullptr;
  test::TClientTestForm* Form = nullptr;
};

TEST_F(PgTreeModules, TreeListsAndTheObjectListFollowTheIdentifier) {
  TTreeDM* dm = NewTree();
  EXPECT_EQ(TreeDM, dm);
  EXPECT_EQ(dm->Name(), "TreeDM");
  ASSERT_NE(dm->ObjTable(), nullptr);
  ASSERT_NE(dm->NodesQ(), nullptr);
  ASSERT_NE(dm->PathQ(), nullptr);
  ASSERT_NE(dm->RootQ(), nullptr);
  EXPECT_TRUE(dm->ViewClientAction->Checked());
  struct {
    TDataSet* DataSet;
    const char* List;
    const char* Params;
  } lists[] = {{dm->ObjTable(), "дерево_элемент", "Ident,FILTER,TOP,ID"},
               {dm->NodesQ(), "дерево_потомки", "Ident"},
               {dm->PathQ(), "дерево_путь", "Root,Ident"},
               {dm->RootQ(), "дерево_корни", "Root"}};
  for (auto& l : lists) {
    EXPECT_EQ(GetDataSetListID(l.DataSet), l.List);
    EXPECT_EQ(l.DataSet->Tag(), -1) << l.List;
    std::string names;
    for (int i = 0; i < GetParamCount(l.DataSet); ++i) names += (i ? "," : "") + GetParamName(l.DataSet, i);
    EXPECT_EQ(names, l.Params);
  }
  EXPECT_EQ(dm->ObjDS->DataSet(), dm->ObjTable());

  // GoToIdent: the same identifier re-opens only from code; 0 re-opens as it is; TOP always
  // cleared; an array sets the first parameters.
  TDataSet* obj = dm->ObjTable();
  struct Case {
    const char* What;
    Variant Ident;
    bool FromCode;
    int Opens;  // openings the step adds
    int Shown;  // the ID shown afterwards
  } cases[] = {
      {"a new identifier", Variant(111), false, 1, 111},
      {"the same one", Variant(111), false, 0, 111},
      {"the same one from code", Variant(111), true, 1, 111},
      {"0 re-opens the parameters as they are", Variant(0), false, 1, 111},
      {"an array of the first parameters", VarArrayOf({Variant(112), Variant("")}), false, 1, 112},
      {"the same array", VarArrayOf({Variant(112), Variant("")}), false, 0, 112},
      {"the same array from code", VarArrayOf({Variant(112), Variant("")}), true, 1, 112},
      {"an array longer than the parameters", VarArrayOf({1, 2, 3, 4, 5}), true, 0, 112},
  };
  for (const Case& c : cases) {
    SetDataParamValue(obj, "TOP", Variant(1), ftUnknown);
    const int before = Counter->Opens;
    dm->GoToIdent(c.Ident, c.FromCode);
    EXPECT_EQ(Counter->Opens - before, c.Opens) << c.What;
    EXPECT_TRUE(Param(obj, "TOP").IsNull()) << c.What;
    ASSERT_TRUE(obj->Active()) << c.What;
    EXPECT_EQ(obj->FieldByName("ID")->AsInteger(), c.Shown) << c.What;
  }
  // Null: nothing at all, TOP left as it is.
  SetDataParamValue(obj, "TOP", Variant(1), ftUnknown);
  const int before = Counter->Opens;
  dm->GoToIdent(Null(), false);
  EXPECT_EQ(Counter->Opens, before);
  EXPECT_EQ(Param(obj, "TOP").AsInteger(), 1);
  // The find: a filter with TOP 1 goes to the next matching item after the identifier.
  SetDataParamValue(obj, "FILTER", Variant("name like 'В%'"), ftUnknown);
  SetDataParamValue(obj, "TOP", Variant(1), ftUnknown);
  dm->GoToIdent(102, true);
  EXPECT_EQ(obj->FieldByName("NAME")->AsString(), "Виды");
  SetDataParamValue(obj, "FILTER", Variant(""), ftUnknown);

  // RootIdent: 0 with the roots list opened on no root; set, it moves both root parameters and
  // shows the root object; 0 keeps the root and re-opens the object list on it.
  EXPECT_EQ(dm->RootIdent(), 0);
  EXPECT_TRUE(dm->RootQ()->Active());
  dm->SetRootIdent(100);
  EXPECT_EQ(Param(dm->RootQ(), "Root").AsInteger(), 100);
  EXPECT_EQ(Param(dm->PathQ(), "Root").AsInteger(), 100);
  EXPECT_EQ(obj->FieldByName("NAME")->AsString(), "ООО «Демо-Трейд»");
  dm->GoToIdent(111, false);
  const int opens = Counter->Opens;
  dm->SetRootIdent(0);
  EXPECT_EQ(dm->RootIdent(), 100);
  EXPECT_EQ(Counter->Opens, opens + 1);
  EXPECT_EQ(obj->FieldByName("ID")->AsInteger(), 100);

  // The roots list on no root: its opening scroll changes nothing, a later scroll shows that root.
  SetDataParamValueByIndex(dm->RootQ(), 0, Null(), ftUnknown);
  dm->GoToIdent(111, false);
  dm->RootQ()->Close();
  dm->RootQ()->Open();
  EXPECT_EQ(obj->FieldByName("ID")->AsInteger(), 111);
  ASSERT_GE(dm->RootQ()->RecordCount(), 2);
  dm->RootQ()->Next();
  EXPECT_EQ(obj->FieldByName("ID")->AsInteger(), dm->RootQ()->FieldByName("ID")->AsInteger());

  // A second tree module takes the variable; freeing the first leaves it alone. In the same root
  // it is named apart. A third one freed (a wizard's own tree, gone with its view) gives the
  // variable back to the newest still alive, not to none.
  auto* second = New<TTreeDM>(Root);
  EXPECT_EQ(second->Name(), "TreeDM_1");
  EXPECT_EQ(TreeDM, second);
  auto* third = New<TTreeDM>(Root);
  EXPECT_EQ(TreeDM, third);
  third->Free();
  EXPECT_EQ(TreeDM, second);
  dm->Free();
  EXPECT_EQ(TreeDM, second);
  second->Free();
  EXPECT_EQ(TreeDM, nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(PgTreeModules, ChosenNodesLoadTheirStoredPanelsAndForm) {
  TTreeDM* dm = ShowTree(520, 360);
  ASSERT_GE(Form->Received, 1);
  ASSERT_NE(dm->PanelHost(), nullptr);
  auto names = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < dm->PanelHost()->ControlCount(); ++i) r.push_back(dm->PanelHost()->Controls(i)->Name());
    return r;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"ObjectHeading", "FolderNote", "ObjectFoot"}));
  auto* heading = Cast<TDBText>(testing::FindControl(dm->PanelHost(), "ObjectName"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->Caption(), "ООО «Демо-Трейд»");
  EXPECT_EQ(Root->MasterListID(), "фп_компоненты");

  // A list node: its form makes the object module over the node's own list in the root, and the
  // book's panel shows that list; the shortcut to the same list loads nothing again.
  dm->GoToIdent(111, false);
  testing::ProcessEvents();
  EXPECT_EQ(names(), (std::vector<std::string>{"ObjectHeading", "ClientsTabs", "ObjectFoot"}));
  EXPECT_EQ(heading = Cast<TDBText>(testing::FindControl(dm->PanelHost(), "ObjectName")), heading);
  auto* objectDM = Cast<TObjDM>(Root->FindComponent("ObjDM"));
  ASSERT_NE(objectDM, nullptr);
  EXPECT_EQ(Root->FindMemberOfClass(TObjDM::StaticClass()), objectDM);
  ASSERT_NE(objectDM->ObjTable(), nullptr);
  EXPECT_EQ(GetDataSetListID(objectDM->ObjTable()), "клиенты");
  EXPECT_TRUE(objectDM->ObjTable()->Active());
  EXPECT_NE(objectDM->ObjTable()->FindField("CODE"), nullptr);
  auto* clientsGrid = Cast<TGridFrame>(testing::FindControl(dm->PanelHost(), "ClientsGrid"));
  ASSERT_NE(clientsGrid, nullptr);
  EXPECT_EQ(clientsGrid->DBGrid->DataSource(), objectDM->ObjDS);
  // The tree's own object row stays with the tree.
  EXPECT_EQ(GetDataSetListID(dm->ObjTable()), "дерево_элемент");
  EXPECT_TRUE(testing::SaveFormImage(Form, "tree_object_view.png"));
  TControl* tabs = dm->PanelHost()->Controls(1);
  dm->GoToIdent(142, false);
  testing::ProcessEvents();
  EXPECT_EQ(dm->PanelHost()->Controls(1), tabs);
  EXPECT_EQ(Root->FindComponent("ObjDM"), objectDM);

  // The access-elements node shows the reference list whatever its row names.
  TWeakRef objectGone(objectDM);
  dm->GoToIdent(141, false);
  testing::ProcessEvents();
  // The object module goes with the view it was made for; the access elements' form makes one
  // over their list.
  EXPECT_EQ(objectGone.Get(), nullptr);
  auto* accessDM = Cast<TObjDM>(Root->FindComponent("ObjDM"));
  ASSERT_NE(accessDM, nullptr);
  EXPECT_EQ(GetDataSetListID(accessDM->ObjTable()), "фп_справочник");
  EXPECT_EQ(dm->CurrentIDs(), (TObjectIDs{"фп_справочник", "..ЭлементыДоступа", "Форма.Объект"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"ObjectHeading", "AccessElements", "ObjectFoot"}));

  // Hidden content: the list reads empty, so another node builds no view until the action shows
  // it again or a wizard opens an update.
  dm->ViewClientAction->SetChecked(false);
  dm->GoToIdent(112, false);
  testing::ProcessEvents();
  EXPECT_EQ(dm->CurrentIDs(), (TObjectIDs{"", "..Виды", "Форма.Объект"}));
  EXPECT_FALSE(dm->PanelHost()->Visible());
  dm->BeginViewUpdate();
  EXPECT_EQ(dm->CurrentIDs(), (TObjectIDs{"виды", "..Виды", "Форма.Объект"}));
  EXPECT_EQ(dm->PanelHost()->ControlCount(), 3);
  EXPECT_FALSE(dm->PanelHost()->Visible());
  dm->EndViewUpdate();
  EXPECT_EQ(dm->CurrentIDs(), (TObjectIDs{"", "..Виды", "Форма.Объект"}));
  EXPECT_FALSE(dm->PanelHost()->Visible());
  dm->ViewClientAction->Execute();  // checks itself, then shows the view
  EXPECT_TRUE(dm->ViewClientAction->Checked());
  EXPECT_TRUE(dm->ViewClientAction->Enabled());
  EXPECT_EQ(dm->CurrentIDs().ListID, "виды");
  EXPECT_TRUE(dm->PanelHost()->Visible());

  // The user's rights: every flag true in the demo.
  for (TAction* a : {dm->ObjDA, dm->ObjEA, dm->ObjIA}) {
    a->Update();
    EXPECT_TRUE(a->Visible()) << a->Name();
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(PgTreeModules, ComponentModuleFollowsTheObjectModuleOfTheLastRoot) {
  auto* objdm = New<TObjDM>(Root);
  ASSERT_EQ(objdm->Name(), "ObjDM");
  TDataSet* master = objdm->ObjTable();
  ASSERT_NE(master, nullptr);
  SetDataSetListID(master, "дерево_элемент");
  SetProcParams(master, ":Ident, :FILTER, :TOP, :ID");
  SetDataParamValueByIndex(master, 0, 100, ftUnknown);
  master->Open();
  ASSERT_EQ(QORAppOrNil()->LastRoot(), Root);

  auto* comp = New<TCompDM>(Root);
  EXPECT_EQ(comp->Name(), "CompDM");
  EXPECT_EQ(comp->Master(), objdm->ObjDS);
  TDataSet* table = comp->ObjTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->DataSource(), objdm->ObjDS);
  // The form text's binding is the one in force.
  EXPECT_EQ(GetDataSetListID(table), "фп_элементы");
  EXPECT_EQ(TCompDM::ListBindingText("CompDM"),
            "inherited CompDM: TComponent  inherited ObjTable: TDataSet  ListID = "
            "#1092#1087'_'#1101#1083#1077#1084#1077#1085#1090#1099  end end");
  // The list's ":ID" is the master object's identifier, at every opening.
  auto names = [&] {
    std::vector<std::string> r;
    for (table->First(); !table->Eof(); table->Next()) r.push_back(table->FieldByName("NAME")->AsString());
    return r;
  };
  table->Open();
  EXPECT_EQ(names(), (std::vector<std::string>{"Документы", "Справочники", "Реестры", "Отчёты", "Администрирование",
                                              "Избранное"}));
  master->Close();
  SetDataParamValueByIndex(master, 0, 110, ftUnknown);
  master->Open();
  table->Close();
  table->Open();
  // The counterparties first, the kinds and the reference books beside them (a move in a parallel
  // test may change the order of the rest).
  std::vector<std::string> books = names();
  ASSERT_FALSE(books.empty());
  EXPECT_EQ(books.front(), "Контрагенты");
  std::sort(books.begin(), books.end());
  EXPECT_EQ(books, (std::vector<std::string>{"Виды", "Виды документов", "Контрагенты", "Подразделения", "События",
                                             "Состояния", "Сотрудники"}));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// The demo's document workflow in the tree's view: a document's node shows its states and
// resolutions in the card frame over the card module its form makes; the register view shows the
// registration cards grouped by register, and all of them with grouping off.
TEST_F(PgTreeModules, DocumentAndRegisterViewsShowTheCardFrames) {
  std::filesystem::create_directories("grabs");
  TTreeDM* dm = ShowTree(1000, 480);
  ASSERT_NE(dm->PanelHost(), nullptr);
  auto names = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < dm->PanelHost()->ControlCount(); ++i) r.push_back(dm->PanelHost()->Controls(i)->Name());
    return r;
  };

  dm->GoToIdent(106, false);
  testing::ProcessEvents();
  EXPECT_EQ(names(), (std::vector<std::string>{"ObjectHeading", "DocumentCard", "ObjectFoot"}));
  auto* card = Cast<TCardFrame>(testing::FindControl(dm->PanelHost(), "DocumentCard"));
  ASSERT_NE(card, nullptr);
  TDataSet* states = card->StatesDBGrid->DataSource() ? card->StatesDBGrid->DataSource()->DataSet() : nullptr;
  TDataSet* events = card->EventsDBGrid->DataSource() ? card->EventsDBGrid->DataSource()->DataSet() : nullptr;
  ASSERT_TRUE(states && events);
  EXPECT_EQ(states->Owner()->Name(), "CardDM");
  // The object module follows the tree's node: the contract 106 and its three states.
  EXPECT_TRUE(states->Active());
  EXPECT_EQ(states->RecordCount(), 3);
  EXPECT_EQ(states->FieldByName("STATENAME")->AsString(), "На исполнении");
  EXPECT_EQ(events->RecordCount(), 1);
  EXPECT_TRUE(testing::SaveFormImage(Form, "grabs/view_document_card.png"));

  dm->GoToIdent(7101, false);
  testing::ProcessEvents();
  EXPECT_EQ(names(), (std::vector<std::string>{"ObjectHeading", "RegCards", "ObjectFoot"}));
  auto* regs = Cast<TRegCardFrame>(testing::FindControl(dm->PanelHost(), "RegCards"));
  ASSERT_NE(regs, nullptr);
  TDataSet* cards = regs->DBGrid->DataSource() ? regs->DBGrid->DataSource()->DataSet() : nullptr;
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(GetDataSetListID(cards), "фп_карточки");
  EXPECT_TRUE(regs->RegGroupBox->Visible());
  const int grouped = cards->RecordCount();
  EXPECT_GT(grouped, 0);
  EXPECT_TRUE(testing::SaveFormImage(Form, "grabs/view_registers_grouped.png"));
  regs->RegViewAction->Execute();
  testing::ProcessEvents();
  EXPECT_FALSE(regs->RegGroupBox->Visible());
  EXPECT_GT(cards->RecordCount(), grouped);
  EXPECT_TRUE(testing::SaveFormImage(Form, "grabs/view_registers_all.png"));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

}  // namespace
}  // namespace qor
