// The main road on the test cluster's demo database: "kwt" logs in, the stored ".Дерево" docks the
// browser frame into the main window with the company tree; nodes open, a node chosen while
// another opens waits, the tree is rebuilt with its expanded nodes; the counterparties open in a
// grid beside the tree with their card on a page of its own, edits in both are committed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/qordbnodeobject.h"
#include "controls/qordbtreelistview.h"
#include "controls/qordbtreeview.h"
#include "core/qorcls.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "shell/qorbrowf.h"
#include "controls/qordbgrids.h"
#include "shell/qorclnfr.h"
#include "shell/qorgridfr.h"
#include "shell/qormdm.h"
#include "shell/qorobjdm.h"
#include "shell/qoropf.h"
#include "shell/qorrecgridfr.h"
#include "shell/qortabfr.h"
#include "shell/qorshellinit.h"
#include "shell/qortreedm.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"

namespace qor {
namespace {

bool Grab(TCustomForm* Form, const std::string& Name) {
  std::filesystem::create_directories("grabs");
  return testing::SaveFormImage(Form, "grabs/" + Name);
}

class PgBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    testing::ResetApplication();
    SavedKind = DBConnInfo.Kind;
    SetupLoaded = false;
    FreeDescList();
    StartProgram();
    LoginConnectionText = test::PgConnectionText(P);
    Application->CreateForm(BrowForm);
    W = BrowForm;
    QORApp();
    W->Show();
    testing::ProcessEvents();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    if (TQORApp* app = QORAppOrNil()) {
      while (app->LastRoot()) app->LastRoot()->Free();
      if (app->ScriptSources) app->ScriptSources->Clear();
    }
    StopProgram();
    testing::ResetApplication();
    FreeDescList();
    SetupLoaded = false;
    DBConnInfo.Kind = SavedKind;
    IsAdmin = false;
    IsBuiltInUser = false;
  }
  void LogIn(const std::string& User) {
    W->UserNameComboBox->SetText(User);
    W->PasswordEdit->SetText(User);
    W->Login();
    testing::ProcessEvents();
  }
  TClientForm* Frame() const {
    if (!W->PageControl || W->PageControl->PageCount() == 0) return nullptr;
    TTabSheet* page = W->PageControl->Pages(W->PageControl->PageCount() - 1);
    return page->ControlCount() > 0 ? Cast<TClientForm>(page->Controls(0)) : nullptr;
  }
  // "kwt" logged in, the browser frame and its "Справочники" node found.
  bool LogInToBooks() {
    LogIn("kwt");
    F = Frame();
    Books = F ? Find(F, "Справочники") : nullptr;
    return Books != nullptr;
  }
  static std::string Selected(TClientForm* Form) {
    TTreeNode* n = Form->DBTreeView->Selected();
    return n ? n->Text() : std::string("-");
  }
  static TTreeNode* Find(TClientForm* Form, const std::string& Text) {
    for (TTreeNode* n = Form->DBTreeView->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == Text) return n;
    return nullptr;
  }

  TSqlConnectParams P;
  TDBKind SavedKind = dbkUnknown;
  test::TDismissRedefinedScripts Redefined;
  TBrowForm* W = nullptr;
  TClientForm* F = nullptr;
  TTreeNode* Books = nullptr;
};

// The clients the road edits: neither begins with "ООО" nor holds a code the search tests of other
// shards count, so a parallel reader of the demo's rows is not disturbed.
constexpr int kCardClient = 37, kGridClient = 36;

class PgMainRoad : public PgBrowser {
 protected:
  void SetUp() override {
    PgBrowser::SetUp();
    if (IsSkipped()) return;
    Check = New<TZConnection>(nullptr);
    ApplyConnectionText(Check, test::PgConnectionText(P));
    Check->Connect();
    Original = Read("name || '|' || code", kCardClient) + "|" + Read("name || '|' || code", kGridClient);
  }
  void TearDown() override {
    // The program goes first: an edit it left pending would hold the rows' locks.
    PgBrowser::TearDown();
    if (Check) {
      const auto part = [this](int i) {
        std::size_t from = 0;
        for (int k = 0; k < i; ++k) from = Original.find('|', from) + 1;
        return Original.substr(from, Original.find('|', from) - from);
      };
      for (auto [id, first] : {std::pair{kCardClient, 0}, std::pair{kGridClient, 2}})
        Check->ExecuteDirect("UPDATE clients SET name = '" + part(first) + "', code = '" + part(first + 1) +
                             "' WHERE id = " + std::to_string(id));
      FreeAndNil(Check);
    }
  }
  // A column of a client as the second connection reads it.
  std::string Read(const std::string& Column, int Id) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText("SELECT " + Column + " FROM clients WHERE id = " + std::to_string(Id));
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  }
  static TQORDBVector* Vector(TQORCustomDBGrid* Grid, const std::string& Field) {
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
      if (Grid->Columns()->Items(i)->FieldName() == Field) return Grid->Columns()->Items(i);
    return nullptr;
  }
  // The field's cell of the current record edited as a user does: F2, End, the text typed at the
  // end, Ctrl+S with the character a real window sends with it; false when the grid cannot edit.
  static bool TypeAndPost(TQORCustomDBGrid* Grid, const std::string& Field, const std::string& Tail) {
    TQORDBVector* v = Vector(Grid, Field);
    if (!v) return false;
    Grid->SetFocus();
    Grid->SelectVector(v->Index());
    if (!Grid->CanEditCell()) return false;
    testing::PressKey(Grid, VK_F2);
    TInplaceEdit* editor = Grid->InplaceEditor();
    if (!editor || !editor->Visible()) return false;
    testing::PressKey(editor, VK_END);
    testing::TypeText(editor, Tail);
    testing::PressKey(editor, 'S', {ssCtrl}, "\x13");
    return true;
  }
  // The demo's own clients in the list (other shards may add rows of their own meanwhile).
  static int DemoRows(TDataSet* DataSet) {
    int n = 0;
    TBookmark at = DataSet->GetBookmark();
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
      if (DataSet->FieldByName("ID")->AsInteger() <= 40) ++n;
    DataSet->GotoBookmark(at);
    DataSet->FreeBookmark(at);
    return n;
  }

  TZConnection* Check = nullptr;
  std::string Original;
};

// The road end to end: the login panel; "kwt" logged in, the company tree; "Справочники" /
// "Контрагенты" opened, the list in a grid beside the tree; a counterparty's card on its page;
// with manual saving, the name edited in the card and another counterparty's code in the grid,
// both posted; the commit from the tool button answered Yes; a second connection reads both.
TEST_F(PgMainRoad, ListCardEditsAndTheCommitEndToEnd) {
  EXPECT_TRUE(Grab(W, "mainroad_1_login.png"));
  ASSERT_TRUE(W->LoginShowing());
  ASSERT_TRUE(LogInToBooks());
  testing::ProcessEvents();
  EXPECT_TRUE(Grab(W, "mainroad_2_tree.png"));

  Books->Expand(false);
  TTreeNode* clients = Find(F, "Контрагенты");
  ASSERT_NE(clients, nullptr);
  F->DBTreeView->SetSelected(clients);
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), "Контрагенты");
  EXPECT_EQ(F->ChangeState(), 3);
  // The node's own object module over its list, beside the tree's.
  auto* list = Cast<TGridFrame>(testing::FindControl(W, "ClientsGrid"));
  auto* card = Cast<TRecGridFrame>(testing::FindControl(W, "ClientCard"));
  auto* tabs = Cast<TTabFrame>(testing::FindControl(W, "ClientsTabs"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(card, nullptr);
  ASSERT_NE(tabs, nullptr);
  TDataSource* source = list->DBGrid->DataSource();
  ASSERT_NE(source, nullptr);
  auto* objectDM = Cast<TObjDM>(source->Owner());
  ASSERT_NE(objectDM, nullptr);
  EXPECT_NE(objectDM, TreeDM);
  TDataSet* ds = source->DataSet();
  ASSERT_TRUE(ds && ds->Active());
  EXPECT_EQ(GetDataSetListID(ds), "клиенты");
  EXPECT_EQ(DemoRows(ds), 40);
  EXPECT_EQ(card->DBGrid->DataSource(), source);
  EXPECT_TRUE(list->DBGrid->Showing());
  EXPECT_EQ(tabs->PageControl->PageCount(), 2);
  EXPECT_EQ(tabs->PageControl->ActivePage()->Caption(), "Контрагенты");
  EXPECT_NE(Vector(list->DBGrid, "NAME"), nullptr);
  EXPECT_TRUE(Grab(W, "mainroad_3_clients.png"));

  // The card of a counterparty: chosen in the list, opened on its page by its tab.
  ASSERT_TRUE(ds->Locate("ID", kCardClient, {}));
  testing::ClickTab(tabs->PageControl, 1);
  testing::ProcessEvents();
  EXPECT_EQ(tabs->PageControl->ActivePage()->Caption(), "Карточка");
  EXPECT_TRUE(card->DBGrid->Showing());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), kCardClient);
  EXPECT_TRUE(Grab(W, "mainroad_4_card.png"));

  // Manual saving, chosen in the options: the user commits, and the commit button shows.
  ASSERT_NE(OpForm, nullptr);
  EXPECT_FALSE(F->CommitTB->Visible());
  testing::AnswerModal([](TCustomForm* f) {
    auto* options = Cast<TOpForm>(f);
    ASSERT_NE(options, nullptr);
    options->AutosaveCB->SetChecked(false);
    testing::Click(options->OkBtn);
  });
  MainDM->OpAction->Execute();
  testing::ProcessEvents();
  EXPECT_FALSE(OpForm->Autosave());
  EXPECT_TRUE(F->CommitTB->Visible());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  const std::string newName = ds->FieldByName("NAME")->AsString() + " (проверено)";
  ASSERT_TRUE(TypeAndPost(card->DBGrid, "NAME", " (проверено)"));
  EXPECT_EQ(ds->State(), dsBrowse);

  // Another counterparty's code in the grid.
  testing::ClickTab(tabs->PageControl, 0);
  testing::ProcessEvents();
  EXPECT_EQ(tabs->PageControl->ActivePage()->Caption(), "Контрагенты");
  ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
  const std::string newCode = ds->FieldByName("CODE")->AsString() + "-Р";
  ASSERT_TRUE(TypeAndPost(list->DBGrid, "CODE", "-Р"));
  EXPECT_EQ(ds->State(), dsBrowse);
  testing::ProcessEvents();
  // The list shows the new name; the edits wait for the user's commit.
  ASSERT_TRUE(ds->Locate("ID", kCardClient, {}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), newName);
  EXPECT_EQ(Vector(list->DBGrid, "NAME")->GetDisplayText(), newName);
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  EXPECT_TRUE(F->CommitTB->Enabled());
  EXPECT_NE(Read("name", kCardClient), newName) << "not committed yet";
  list->DBGrid->SelectVector(Vector(list->DBGrid, "NAME")->Index());
  testing::ProcessEvents();
  EXPECT_TRUE(Grab(W, "mainroad_5_edited.png"));

  // The commit from the tool button, answered Yes.
  std::string question;
  testing::AnswerModal([&question](TCustomForm* f) {
    question = testing::DescribeForm(f);
    f->SetModalResult(mrYes);
  });
  testing::Click(F->CommitTB);
  testing::ProcessEvents();
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Read("name", kCardClient), newName);
  EXPECT_EQ(Read("code", kGridClient), newCode);
  EXPECT_TRUE(Grab(W, "mainroad_6_committed.png"));
}

// Every book shows its own list in a grid, reached through the tree or a shortcut of
// "Избранное"; a folder chosen afterwards takes the book's object module away again.
TEST_F(PgBrowser, BooksAndShortcutsShowTheirListsInAGrid) {
  ASSERT_TRUE(LogInToBooks());
  Books->Expand(false);
  TTreeNode* favourites = Find(F, "Избранное");
  ASSERT_NE(favourites, nullptr);
  favourites->Expand(false);
  struct {
    const char* Node;
    const char* Grid;
    const char* List;
  } cases[] = {{"Виды", "KindsGrid", "виды"},
               {"Сотрудники (ярлык)", "EmployeesGrid", "сотрудники"},
               {"Контрагенты (ярлык)", "ClientsGrid", "клиенты"}};
  for (auto& c : cases) {
    TTreeNode* node = Find(F, c.Node);
    ASSERT_NE(node, nullptr) << c.Node;
    F->DBTreeView->SetSelected(node);
    testing::ProcessEvents();
    auto* grid = Cast<TGridFrame>(testing::FindControl(W, c.Grid));
    ASSERT_NE(grid, nullptr) << c.Node;
    TDataSet* ds = grid->DBGrid->DataSource() ? grid->DBGrid->DataSource()->DataSet() : nullptr;
    ASSERT_NE(ds, nullptr) << c.Node;
    EXPECT_TRUE(ds->Active()) << c.Node;
    EXPECT_EQ(GetDataSetListID(ds), c.List) << c.Node;
    EXPECT_GT(ds->RecordCount(), 3) << c.Node;
    EXPECT_TRUE(grid->DBGrid->Showing()) << c.Node;
  }
  EXPECT_TRUE(Grab(W, "mainroad_shortcut.png"));
  TWeakRef objectDM(Cast<TGridFrame>(testing::FindControl(W, "ClientsGrid"))->DBGrid->DataSource());
  F->DBTreeView->SetSelected(favourites);
  testing::ProcessEvents();
  EXPECT_EQ(objectDM.Get(), nullptr);
  EXPECT_EQ(testing::FindControl(W, "ClientsGrid"), nullptr);
  EXPECT_NE(testing::FindControl(W, "FolderNote"), nullptr);
  EXPECT_EQ(F->ChangeState(), 3);
}

TEST_F(PgBrowser, KwtLogsInToTheCompanyTree) {
  EXPECT_TRUE(Grab(W, "road_1_login.png"));
  LogIn("kwt");
  EXPECT_FALSE(W->LoginShowing());
  ASSERT_EQ(W->PageControl->PageCount(), 1);
  TClientForm* f = Frame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Owner(), W->PageControl->Pages(0));
  EXPECT_EQ(f->ChangeState(), 3);
  EXPECT_TRUE(MainDM->DesignAction->Enabled());
  // The company's root and its sections.
  TTreeNode* top = f->DBTreeView->Items()->GetFirstNode();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Text(), "ООО «Демо-Трейд»");
  ASSERT_NE(Find(f, "Справочники"), nullptr);
  // The window menu entry follows the page.
  EXPECT_NE(W->WindowMenuItem(f), nullptr);
  testing::ProcessEvents();
  EXPECT_TRUE(Grab(W, "road_2_tree.png"));
}

TEST_F(PgBrowser, NodesOpenAndTheWindowFollows) {
  ASSERT_TRUE(LogInToBooks());
  TClientForm* f = F;
  TTreeNode* books = Books;
  f->DBTreeView->SetSelected(books);
  testing::ProcessEvents();
  EXPECT_EQ(Selected(f), "Справочники");
  EXPECT_EQ(f->ChangeState(), 3);
  EXPECT_EQ(W->PageControl->Pages(0)->Caption(), "Справочники");
  EXPECT_EQ(W->Caption(), "Справочники");
  EXPECT_EQ(W->WindowMenuItem(f)->Caption(), "Справочники");
  EXPECT_EQ(f->GetObjectID(), DBNodeID(books).AsInteger());
  // The list beside the tree shows the section's children.
  std::vector<std::string> items;
  for (int i = 0; i < f->DBTreeListView->Items()->Count(); ++i) items.push_back(f->DBTreeListView->Items()->Item(i)->Caption());
  EXPECT_NE(std::find(items.begin(), items.end(), "Контрагенты"), items.end()) << ::testing::PrintToString(items);
  // Up goes to the parent, home to the top.
  f->TreeUpAction->Execute();
  EXPECT_EQ(Selected(f), "ООО «Демо-Трейд»");
  EXPECT_TRUE(f->TreeViewAction->Enabled());
  EXPECT_TRUE(f->TreeViewAction->Checked());
  EXPECT_TRUE(f->TreeViewAction->Execute());
  EXPECT_FALSE(f->TreeViewPanel->Visible());
  EXPECT_FALSE(f->TreeViewAction->Checked());
  f->TreeViewAction->Execute();
  EXPECT_TRUE(f->TreeViewPanel->Visible());
  testing::ProcessEvents();
  EXPECT_TRUE(Grab(W, "road_3_books.png"));
}

// The keys of a real window: arrows walk and open the tree, F11 (an action of the frame, which
// sits on a page and not on the window) hides it.
TEST_F(PgBrowser, KeysWalkTheTreeAndF11HidesIt) {
  ASSERT_TRUE(LogInToBooks());
  TTreeNode* top = F->DBTreeView->Items()->GetFirstNode();
  F->DBTreeView->SetFocus();
  testing::ProcessEvents();
  testing::PressKey(F->DBTreeView, VK_RIGHT);
  testing::ProcessEvents();
  EXPECT_TRUE(top->Expanded());
  EXPECT_EQ(Selected(F), "ООО «Демо-Трейд»");
  TTreeNode* target = top->GetFirstChild() ? top->GetFirstChild()->GetNextSibling() : nullptr;
  ASSERT_NE(target, nullptr);
  testing::PressKey(F->DBTreeView, VK_DOWN);
  testing::ProcessEvents();
  testing::PressKey(F->DBTreeView, VK_DOWN);
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), target->Text());
  EXPECT_EQ(F->ChangeState(), 3);
  EXPECT_EQ(F->GetObjectID(), DBNodeID(target).AsInteger());
  EXPECT_EQ(W->Caption(), target->Text());
  // The object view's heading shows the node reached.
  auto* heading = Cast<TCustomLabel>(testing::FindControl(W, "ObjectName"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->Caption(), target->Text());
  EXPECT_TRUE(top->Expanded());
  EXPECT_TRUE(F->TreeViewPanel->Visible());
  testing::PressKey(F->DBTreeView, VK_F11);
  testing::ProcessEvents();
  EXPECT_FALSE(F->TreeViewPanel->Visible());
  EXPECT_FALSE(F->TreeViewAction->Checked());
}

TEST_F(PgBrowser, ANodeChosenWhileAnotherOpensWaitsAndOnlyTheLastIsKept) {
  ASSERT_TRUE(LogInToBooks());
  TClientForm* f = F;
  TTreeNode* books = Books;
  books->Expand(false);
  TTreeNode* clients = Find(f, "Контрагенты");
  TTreeNode* docs = Find(f, "Документы");
  ASSERT_NE(clients, nullptr);
  ASSERT_NE(docs, nullptr);
  // While the first node's scripts run (state 0), two more are chosen: both refused, the last kept.
  std::vector<int> states;
  // The status text step processes messages: choose the others there.
  IrStatusPanel* saved = StatusTextReceiver;
  struct TChooser : IrStatusPanel {
    std::function<void()> Step;
    std::int32_t GetPanelCount() override { return 0; }
    std::string GetPanelText(std::int32_t) override { return {}; }
    void SetPanelText(std::int32_t, const std::string&) override {}
    std::string GetText() override { return {}; }
    void SetText(const std::string&) override {
      if (Step) {
        auto s = std::move(Step);
        Step = nullptr;
        s();
      }
    }
    HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }
  } chooser;
  chooser.Step = [&] {
    states.push_back(f->ChangeState());
    f->DBTreeView->SetSelected(docs);
    f->DBTreeView->SetSelected(books);
    states.push_back(f->ChangeState());
  };
  StatusTextReceiver = &chooser;
  f->DBTreeView->SetSelected(clients);
  StatusTextReceiver = saved;
  EXPECT_EQ(states, (std::vector<int>{0, 0}));
  EXPECT_EQ(Selected(f), "Контрагенты");
  EXPECT_EQ(f->ChangeState(), 2);
  EXPECT_EQ(DBNodeID(books).AsInteger(), f->PendingID().AsInteger());
  // The deferred message opens the last one.
  testing::ProcessEvents();
  EXPECT_EQ(f->ChangeState(), 3);
  EXPECT_EQ(Selected(f), "Справочники");
}

TEST_F(PgBrowser, RebuildKeepsExpandedNodesAndTicksInTheLog) {
  ASSERT_TRUE(LogInToBooks());
  TClientForm* f = F;
  TTreeNode* books = Books;
  books->Expand(false);
  f->DBTreeView->SetSelected(Find(f, "Контрагенты"));
  testing::ProcessEvents();
  f->RebuildTree();
  ASSERT_NE(Find(f, "Справочники"), nullptr);
  EXPECT_TRUE(Find(f, "Справочники")->Expanded());
  EXPECT_EQ(Selected(f), "Контрагенты");
  EXPECT_TRUE(f->TreeGroupBox->Visible());
  EXPECT_FALSE(f->TreeReCreateTimer->Enabled());
}

TEST_F(PgBrowser, OpenDocksANewWindowAndClosingItsTabFreesIt) {
  ASSERT_TRUE(LogInToBooks());
  TClientForm* first = F;
  first->DBTreeView->SetSelected(Books);
  testing::ProcessEvents();
  first->TreeOpenMIClick(nullptr);
  testing::ProcessEvents();
  ASSERT_EQ(W->PageControl->PageCount(), 2);
  TClientForm* second = Frame();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Owner(), W->PageControl->Pages(1));
  EXPECT_EQ(W->PageControl->ActivePage(), W->PageControl->Pages(1));
  EXPECT_NE(W->WindowMenuItem(second), nullptr);
  // The new window starts on the node it was opened for: a tree just built reaches a node below
  // its top through the tree data module's path list.
  EXPECT_EQ(Selected(second), "Справочники");
  EXPECT_EQ(second->GetObjectID(), DBNodeID(Books).AsInteger());
  // A page closed by a click on its tab's close button frees its frame; the first window stays.
  TWeakRef gone(second);
  testing::ClickTabCloseButton(W->PageControl, 1);
  testing::ProcessEvents();
  EXPECT_EQ(gone.Get(), nullptr);
  EXPECT_EQ(W->PageControl->PageCount(), 1);
  EXPECT_EQ(W->WindowMenuItem(second), nullptr);
  EXPECT_EQ(Selected(first), "Справочники");
}

TEST_F(PgBrowser, KwtMovesANodeByDragAndDropAndAnotherUserCannotDrag) {
  ASSERT_TRUE(LogInToBooks());
  Books->Expand(false);
  TTreeNode* kinds = Find(F, "Виды");
  TTreeNode* registers = Find(F, "Реестры");
  ASSERT_NE(kinds, nullptr);
  ASSERT_NE(registers, nullptr);
  const Variant kindsID = DBNodeID(kinds), registersID = DBNodeID(registers), booksID = DBNodeID(Books);
  // The children of a node as a second connection reads them.
  auto children = [&](const Variant& ID) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(GetZConnection(test::PgConnectionText(P)));
    q->SQL()->SetText("SELECT string_agg(\"NAME\", ',' ORDER BY \"NAME\") FROM fp_tree_children(" +
                      std::to_string(ID.AsInteger()) + ")");
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  };
  // The drop menu: the move offered right after a drop.
  F->SetDragDrop(kindsID, registersID);
  F->TreeDragDropMenuPopup(nullptr);
  auto* move = Cast<TMenuItem>(F->FindComponent("TreeMoveMI"));
  ASSERT_NE(move, nullptr);
  EXPECT_TRUE(move->Enabled());
  F->TreeMoveMIClick(nullptr);
  EXPECT_EQ(kinds->Parent(), registers);
  EXPECT_NE(children(registersID).find("Виды"), std::string::npos);
  EXPECT_EQ(children(booksID).find("Виды"), std::string::npos);
  // Into its own branch: refused by the server with its text, nothing moves.
  F->SetDragDrop(DBNodeID(Find(F, "ООО «Демо-Трейд»")), registersID);
  try {
    F->TreeMoveMIClick(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.Message()).find("собственную ветвь"), std::string::npos) << E.Message();
  }
  // Back where it was.
  F->SetDragDrop(kindsID, booksID);
  F->TreeMoveMIClick(nullptr);
  EXPECT_NE(children(booksID).find("Виды"), std::string::npos);
  EXPECT_EQ(kinds->Parent(), Books);

  // Without administrator rights a right-button move starts no drag.
  IsAdmin = false;
  const TRect r = Books->DisplayRect(true);
  F->DBTreeViewMouseMove(F->DBTreeView, TShiftState{ssRight}, r.Left + 2, r.Top + 2);
  EXPECT_FALSE(F->DBTreeView->Dragging());
}

}  // namespace
}  // namespace qor
