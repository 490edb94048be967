// The main road on the test cluster's demo database: "kwt" logs in, the stored ".Дерево" docks the
// browser frame into the main window with the company tree; nodes open, a node chosen while
// another opens waits, the tree is rebuilt with its expanded nodes; the counterparties open in a
// grid beside the tree with their card on a page of its own, edits in both are committed.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/stdctrls.h"
#include "data/qordsroutines.h"
#include "core/qormessages.h"
#include "controls/qorrefs.h"
#include "controls/qorsearchgrid.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/comctrls.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "controls/qordbtreelistview.h"
#include "controls/qordbtreeview.h"
#include "core/qorcls.h"
#include "core/qorco.h"
#include "data/qorappintf.h"
#include "data/qorappserverintf.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorlib99.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbrowf.h"
#include "controls/qordbgrids.h"
#include "shell/qorclnfr.h"
#include "shell/qorgridfr.h"
#include "shell/qormainf.h"
#include "shell/qormdm.h"
#include "shell/qorobjdm.h"
#include "shell/qoropf.h"
#include "shell/qorrecgridfr.h"
#include "shell/qorcalcf.h"
#include "shell/qordatef.h"
#include "shell/qorsearchf.h"
#include "shell/qorsearchselectf.h"
#include "shell/qorselectf.h"
#include "shell/qortabfr.h"
#include "shell/qorshellinit.h"
#include "shell/qorstatf.h"
#include "shell/qortreedm.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"
#include "tests/shell/pgbrowserbase.h"
#include "tests/shell/statusspy.h"

namespace qor {
namespace {

// A panel the access rights govern; it counts the requests to apply them.
class TRightsPanel : public TPanel, public IAccessControl {
  QOR_CLASS(TRightsPanel, TPanel)
  explicit TRightsPanel(TComponent* AOwner) : TPanel(AOwner) {}
  int Applied = 0;
  void ApplyAccessRights() override { ++Applied; }
  std::int32_t GetAccessTypeID() override { return 0; }
  QOR_IINTERFACE_FORWARD(TPanel)
};

// A search dialog for the search slot: its "grid" takes the list (a data source has the DataSet
// the frame sets), its condition box the text the status bar shows.
class TFindTestForm : public TForm {
  QOR_CLASS(TFindTestForm, TForm)
  explicit TFindTestForm(TComponent* AOwner) : TForm(AOwner, 0) {
    SearchGrid = New<TDataSource>(this);
    SearchGrid->SetName("SearchGrid");
    Condition = New<TComboBox>(this);
    Condition->SetName("ConditionComboBox");
    Condition->SetParent(this);
  }
  TDataSource* SearchGrid = nullptr;
  TComboBox* Condition = nullptr;
};

// The search slot holding the test dialog while it lives (empty until Fill), as it was afterwards.
struct TFindSlot {
  TClass Class = SearchFormClass;
  TCustomForm** Ref = SearchFormRef;
  TCustomForm* Form = nullptr;
  TFindSlot() {
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TFindTestForm>();
    }
    SearchFormClass = nullptr;
    SearchFormRef = nullptr;
  }
  void Fill() {
    SearchFormClass = TFindTestForm::StaticClass();
    SearchFormRef = &Form;
  }
  // The dialog's OK as the search dialog gives it: the condition set and the list read again.
  static void Answer(const std::string& Condition, const std::string& Caption = {}) {
    testing::AnswerModal([=](TCustomForm* M) {
      auto* form = Cast<TFindTestForm>(M);
      TDataSet* list = form->SearchGrid->DataSet();
      form->Condition->SetText(Caption);
      SetDataParamValue(list, "FILTER", Variant(Condition), ftString);
      list->Close();
      list->Open();
      M->SetModalResult(mrOk);
    });
  }
  ~TFindSlot() {
    SearchFormClass = Class;
    SearchFormRef = Ref;
  }
};

using test::TStatusSpy;

using test::Grab;
using test::TAtEnd;

class PgBrowser : public test::PgBrowserBase {
 protected:
  void SetUp() override {
    PgBrowserBase::SetUp();
    W = BrowForm;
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

  // The tree goes to a node as a go-to-node message asks.
  static void GoTo(TClientForm* Form, int ID) {
    Form->Perform(WM_GOTONODE, ID, 0);
    testing::ProcessEvents();
  }
  TMenuItem* Item(const char* Name) const { return Cast<TMenuItem>(F->FindComponent(Name)); }
  // "Открыть" on "Справочники": a second window docked beside the first (nil when none came).
  TClientForm* OpenSecondWindow() {
    F->DBTreeView->SetSelected(Books);
    testing::ProcessEvents();
    F->TreeOpenMIClick(nullptr);
    testing::ProcessEvents();
    return W->PageControl->PageCount() == 2 ? Frame() : nullptr;
  }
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
  // end; the cell editor, still open (nil when the grid cannot edit).
  static TInplaceEdit* TypeIntoCell(TQORCustomDBGrid* Grid, const std::string& Field, const std::string& Tail) {
    TQORDBVector* v = Vector(Grid, Field);
    if (!v) return nullptr;
    Grid->SetFocus();
    Grid->SelectVector(v->Index());
    if (!Grid->CanEditCell()) return nullptr;
    testing::PressKey(Grid, VK_F2);
    TInplaceEdit* editor = Grid->InplaceEditor();
    if (!editor || !editor->Visible()) return nullptr;
    testing::PressKey(editor, VK_END);
    testing::TypeText(editor, Tail);
    return editor;
  }
  // TypeIntoCell, then Ctrl+S with the character a real window sends with it; false when the grid
  // cannot edit.
  static bool TypeAndPost(TQORCustomDBGrid* Grid, const std::string& Field, const std::string& Tail) {
    TInplaceEdit* editor = TypeIntoCell(Grid, Field, Tail);
    if (editor) testing::PressKey(editor, 'S', {ssCtrl});
    return editor != nullptr;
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

  // The user logged in and "Справочники" / "Контрагенты" opened: the list's frame (nil when none).
  TGridFrame* OpenClients(const char* User) { return OpenBook(User, "Контрагенты", "ClientsGrid"); }
  // A book under "Справочники" opened: its list's frame of that name (nil when none).
  TGridFrame* OpenBook(const char* User, const char* Node, const char* FrameName) {
    LogIn(User);
    F = Frame();
    TTreeNode* books = F ? Find(F, "Справочники") : nullptr;
    if (!books) return nullptr;
    books->Expand(false);
    TTreeNode* book = Find(F, Node);
    if (!book) return nullptr;
    F->DBTreeView->SetSelected(book);
    testing::ProcessEvents();
    return Cast<TGridFrame>(testing::FindControl(W, FrameName));
  }
  // Ctrl+N in the first window's tree, "Избранное" / "Сотрудники (ярлык)" chosen in the second
  // window it docks: that window's list of employees (nil when none); F is the second window.
  TGridFrame* OpenEmployeesInASecondWindow() {
    TClientForm* first = F;
    testing::PressKey(first->DBTreeView, 'N', {ssCtrl});
    testing::ProcessEvents();
    F = W->PageControl->PageCount() == 2 ? Frame() : nullptr;
    TTreeNode* favourites = F && F != first ? Find(F, "Избранное") : nullptr;
    if (!favourites) return nullptr;
    favourites->Expand(false);
    TTreeNode* employees = Find(F, "Сотрудники (ярлык)");
    if (!employees) return nullptr;
    F->DBTreeView->SetSelected(employees);
    testing::ProcessEvents();
    return Cast<TGridFrame>(testing::FindControl(F, "EmployeesGrid"));
  }
  // The button clicked and the question it asks answered Yes: the question's text.
  static std::string ClickAnsweringYes(TControl* Button) {
    std::string question;
    testing::AnswerModal([&question](TCustomForm* f) {
      question = testing::DescribeForm(f);
      f->SetModalResult(mrYes);
    });
    testing::Click(Button);
    testing::ProcessEvents();
    return question;
  }
  // Manual saving chosen in the options.
  void ManualSaving() {
    testing::AnswerModal([](TCustomForm* f) {
      auto* options = Cast<TOpForm>(f);
      ASSERT_NE(options, nullptr);
      options->AutosaveCB->SetChecked(false);
      testing::Click(options->OkBtn);
    });
    MainDM->OpAction->Execute();
    testing::ProcessEvents();
  }
  // "Сохранить" clicked and its question answered Yes: the boxes it showed besides (a failure's,
  // answered OK).
  std::vector<std::string> SaveAnsweringYes() {
    std::vector<std::string> boxes;
    testing::AnswerModalResult(mrYes);
    testing::AnswerModal([&boxes](TCustomForm* f) {
      boxes.push_back(testing::DescribeForm(f));
      f->SetModalResult(mrOk);
    });
    testing::Click(F->CommitTB);
    testing::ProcessEvents();
    for (const std::string& f : testing::TakeFailures()) boxes.push_back(f);
    return boxes;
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
  const std::string question = ClickAnsweringYes(F->CommitTB);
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
  // The opening's status text goes when the node has opened; the log keeps it.
  EXPECT_EQ(W->GetPanelText(-1), "");
  const auto& log = W->StatusForm()->Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("Открытие узла \"Справочники\"") != std::string::npos; }));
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
  {
    TStatusSpy chooser(false);
    chooser.Step = [&](const std::string&) {
      chooser.Step = nullptr;  // the first text only
      states.push_back(f->ChangeState());
      f->DBTreeView->SetSelected(docs);
      f->DBTreeView->SetSelected(books);
      states.push_back(f->ChangeState());
    };
    f->DBTreeView->SetSelected(clients);
  }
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
  // The status texts reach the window; a second passes (two ticks) while the tree is rebuilt.
  {
    TStatusSpy slow(true);
    slow.Step = [](const std::string& T) {
      if (T == "Обновление дерева ...") testing::TestClock().Advance(1000);
    };
    Item("TreeReCreateMI")->Click();
  }
  ASSERT_NE(Find(f, "Справочники"), nullptr);
  EXPECT_TRUE(Find(f, "Справочники")->Expanded());
  EXPECT_EQ(Selected(f), "Контрагенты");
  EXPECT_TRUE(f->TreeGroupBox->Visible());
  EXPECT_FALSE(f->TreeReCreateTimer->Enabled());
  // The log, newest first: the end, two ticks, the start.
  ASSERT_NE(W->StatusForm(), nullptr);
  std::vector<std::string> texts;
  for (const std::string& line : W->StatusForm()->Log()) {
    texts.push_back(line.substr(line.find(" : ") + 3));
    if (texts.size() == 4) break;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{" Окончено.", " .", " .", "Обновление дерева ..."}));
  EXPECT_EQ(W->GetPanelText(-1), " Окончено.");
}

TEST_F(PgBrowser, OpenDocksANewWindowAndClosingItsTabFreesIt) {
  ASSERT_TRUE(LogInToBooks());
  TClientForm* first = F;
  TClientForm* second = OpenSecondWindow();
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
    q->SetConnection(OwnerConn());
    q->SQL()->SetText("SELECT string_agg(\"NAME\", ',' ORDER BY \"NAME\") FROM fp_tree_children(" +
                      std::to_string(ID.AsInteger()) + ")");
    q->Open();
    // Each name between commas, so that one name is not found inside another ("Виды документов").
    return "," + q->Fields()->Fields(0)->AsString() + ",";
  };
  // The drop menu: the move offered right after a drop.
  F->SetDragDrop(kindsID, registersID);
  F->TreeDragDropMenuPopup(nullptr);
  auto* move = Cast<TMenuItem>(F->FindComponent("TreeMoveMI"));
  ASSERT_NE(move, nullptr);
  EXPECT_TRUE(move->Enabled());
  F->TreeMoveMIClick(nullptr);
  EXPECT_EQ(kinds->Parent(), registers);
  EXPECT_NE(children(registersID).find(",Виды,"), std::string::npos);
  EXPECT_EQ(children(booksID).find(",Виды,"), std::string::npos);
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

// The frame of a book placed beside the company tree: its grid's F7 reaches the main window's
// Select through the frames above it, and the dialog answers as in any other window.
TEST_F(PgBrowser, F7InAFrameBesideTheTreeOpensTheSelectionDialog) {
  LogIn("kwt");
  TClientForm* frame = Frame();
  ASSERT_NE(frame, nullptr);
  auto* panel = New<TPanel>(frame);
  panel->SetParent(frame->TreeListViewPanel);
  panel->SetAlign(alClient);
  QORApp()->RunScript(panel, "..Контрагенты");
  auto* clientsGrid = Cast<TGridFrame>(testing::FindControl(panel, "ClientsGrid"));
  ASSERT_NE(clientsGrid, nullptr);
  auto* source = New<TDataSource>(panel);
  TDataSet* clients =
      CreateListDataSet(panel, "Clients", "клиенты", GetDescList()->FindListDesc("клиенты")->Params(), "", nullptr);
  ASSERT_NE(clients, nullptr);
  clients->Open();
  source->SetDataSet(clients);
  clientsGrid->SetDataSource(source);
  TQORDBGrid* grid = clientsGrid->DBGrid;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->Items(i)->FieldName() == "KINDNAME") grid->SelectVector(i);
  grid->SetFocus();
  testing::ProcessEvents();
  Application->Idle();
  const int before = clients->FieldByName("KINDID")->AsInteger();
  int shownOn = 0, chosen = 0;
  testing::AnswerModal([&](TCustomForm* f) {
    TSelectForm* d = Cast<TSelectForm>(f);
    ASSERT_NE(d, nullptr) << testing::DescribeForm(f);
    shownOn = d->ObjTable()->FieldByName("ROOTID")->AsInteger();
    d->ObjTable()->Last();
    if (d->ObjTable()->FieldByName("ROOTID")->AsInteger() == before) d->ObjTable()->Prior();
    chosen = d->ObjTable()->FieldByName("ROOTID")->AsInteger();
    testing::Click(d->OkBtn);
  });
  testing::PressKey(grid, VK_F7);
  testing::ProcessEvents();
  EXPECT_EQ(shownOn, before);
  EXPECT_NE(chosen, before);
  EXPECT_EQ(clients->State(), dsEdit);
  EXPECT_EQ(clients->FieldByName("KINDID")->AsInteger(), chosen);
  clients->Cancel();
}

// Administrators go from a node to its class and to its document's description, in this window or
// in a new one; the statements' rows are the demo's (a contract, its description, its shortcut).
TEST_F(PgBrowser, GoToClassAndDocumentDescription) {
  ASSERT_TRUE(LogInToBooks());
  F->SetDragDrop(Variant(181), Variant(120));
  F->TreeDragDropMenuPopup(nullptr);
  EXPECT_TRUE(Item("TreeGoClassMI")->Visible());
  EXPECT_TRUE(Item("TreeGoDocMI")->Visible());
  // From the contract's shortcut: the contracts' class, then the contract's description.
  GoTo(F, 181);
  ASSERT_EQ(Selected(F), "Договор № 7 (ярлык)");
  Item("TreeGoClassHereMI")->Click();
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), "Класс «Договор»");
  EXPECT_EQ(F->GetObjectID(), 186);
  EXPECT_EQ(F->ChangeState(), 3);
  GoTo(F, 181);
  Item("TreeGoDocHereMI")->Click();
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), "Описание договора");
  EXPECT_EQ(F->GetObjectID(), 189);
  // The contract itself leads to its class through its description's place.
  GoTo(F, 106);
  Item("TreeGoClassHereMI")->Click();
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), "Класс «Договор»");
  // A folder has no class: nothing moves.
  GoTo(F, 101);
  Item("TreeGoClassHereMI")->Click();
  EXPECT_EQ(Selected(F), "Документы");
  // In a new window: it docks beside and goes there; this one stays.
  GoTo(F, 181);
  TClientForm* first = F;
  Item("TreeGoDocNewMI")->Click();
  testing::ProcessEvents();
  ASSERT_EQ(W->PageControl->PageCount(), 2);
  TClientForm* second = Frame();
  ASSERT_NE(second, first);
  EXPECT_EQ(Selected(second), "Описание договора");
  EXPECT_EQ(second->GetObjectID(), 189);
  EXPECT_EQ(Selected(first), "Договор № 7 (ярлык)");
  // Others do not see the items.
  IsAdmin = false;
  first->TreeDragDropMenuPopup(nullptr);
  EXPECT_FALSE(Item("TreeGoClassMI")->Visible());
  EXPECT_FALSE(Item("TreeGoDocMI")->Visible());
}

// "Обновить" after the node the user was on went from the server (another user removed it): the
// tree stands on another node, and the object beside it is that node's, not the removed one's.
// Made under "Отчёты" and removed as the test below does.
TEST_F(PgBrowser, ARebuildWithoutTheUsersNodeOpensTheNodeTheTreeStandsOn) {
  ASSERT_TRUE(LogInToBooks());
  TAtEnd cleanUp{[this] { Exec("DELETE FROM items WHERE id IN (SELECT itemid FROM nodes WHERE parentid = 130) AND id > 1000"); }};
  cleanUp.Run();
  GoTo(F, 130);
  ASSERT_EQ(Selected(F), "Отчёты");
  F->SetDragDrop(Variant(111), Variant(130));
  F->TreeDragDropMenuPopup(nullptr);
  Item("TreeLinkMI")->Click();
  const int made = std::stoi(Read("SELECT max(itemid) FROM nodes WHERE parentid = 130"));
  ASSERT_GT(made, 1000);
  GoTo(F, made);
  ASSERT_EQ(F->GetObjectID(), made);
  cleanUp.Run();
  Item("TreeReCreateMI")->Click();
  testing::ProcessEvents();
  for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
  TTreeNode* now = F->DBTreeView->Selected();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(DBNodeID(now).AsInteger(), made);
  EXPECT_EQ(F->GetObjectID(), DBNodeID(now).AsInteger()) << Selected(F);
}

// The drop menu's records go to the server through the object list's procedures before the tree
// shows them; the object list comes back to the selected node. Made under "Отчёты" (read by no
// other test; its demo nodes stay, the records come after them) and removed afterwards.
TEST_F(PgBrowser, DropMenuRecordsArePostedBeforeTheBranchIsReloaded) {
  ASSERT_TRUE(LogInToBooks());
  TAtEnd cleanUp{[this] { Exec("DELETE FROM items WHERE id IN (SELECT itemid FROM nodes WHERE parentid = 130) AND id > 1000"); }};
  cleanUp.Run();  // what a run that crashed may have left
  GoTo(F, 130);
  ASSERT_EQ(Selected(F), "Отчёты");
  TTreeNode* reports = Find(F, "Отчёты");
  ASSERT_NE(reports, nullptr);
  auto childrenOnTree = [&] {
    std::vector<std::string> r;
    for (TTreeNode* n = reports->GetFirstChild(); n; n = n->GetNextSibling()) r.push_back(n->Text());
    return r;
  };
  // The demo's own nodes under "Отчёты", in their order.
  std::vector<std::string> demo;
  {
    const std::string names = Read("SELECT string_agg(i.name, '|' ORDER BY n.ord) FROM items i "
                                   "JOIN nodes n ON n.itemid = i.id WHERE n.parentid = 130");
    for (std::size_t from = 0; !names.empty() && from <= names.size();) {
      std::size_t bar = names.find('|', from);
      if (bar == std::string::npos) bar = names.size();
      demo.push_back(names.substr(from, bar - from));
      from = bar + 1;
    }
  }
  // "Создать ярлык": a shortcut to the dragged "Контрагенты" under the node dropped on.
  F->SetDragDrop(Variant(111), Variant(130));
  F->TreeDragDropMenuPopup(nullptr);
  ASSERT_TRUE(Item("TreeLinkMI")->Enabled());
  Item("TreeLinkMI")->Click();
  EXPECT_EQ(Read("SELECT string_agg(name || '/' || baseid, ',') FROM items i JOIN nodes n ON n.itemid = i.id "
                 "WHERE n.parentid = 130"),
            "Контрагенты/111");
  std::vector<std::string> expected = demo;
  expected.push_back("Контрагенты");
  EXPECT_EQ(childrenOnTree(), expected);
  EXPECT_EQ(F->GetObjectID(), 130);
  // "Создать": an object of the dragged node's type.
  F->SetDragDrop(Variant(112), Variant(130));
  Item("TreeCreateMI")->Click();
  EXPECT_EQ(Read("SELECT count(*) FROM items i JOIN nodes n ON n.itemid = i.id WHERE n.parentid = 130 AND i.typeid = 112"),
            "1");
  EXPECT_EQ(childrenOnTree().size(), demo.size() + 2);
  EXPECT_EQ(F->GetObjectID(), 130);
  // "Создать потомка": the node's child types, from "типы_потомков" (the item is hidden in this
  // window; shown, it lists them).
  TMenuItem* child = Item("TreeCreateChildMI");
  F->TreeDragDropMenuPopup(nullptr);
  EXPECT_EQ(child->Count(), 2);
  child->SetVisible(true);
  F->TreeDragDropMenuPopup(nullptr);
  ASSERT_GT(child->Count(), 2);
  EXPECT_EQ(child->Items(0)->Caption(), "Отменить");
  EXPECT_EQ(child->Count() - 2, std::stoi(Read("SELECT count(*) FROM fp_tree_child_types(130)")));
  // A second popup lists them once.
  const int types = child->Count();
  F->TreeDragDropMenuPopup(nullptr);
  EXPECT_EQ(child->Count(), types);
  TMenuItem* listType = nullptr;
  for (int i = 2; i < child->Count(); ++i)
    if (child->Items(i)->Tag() == 3) listType = child->Items(i);
  ASSERT_NE(listType, nullptr);
  EXPECT_EQ(listType->Caption(), Read("SELECT \"NAME\" FROM fp_tree_child_types(130) WHERE \"ID\" = 3"));
  listType->Click();
  testing::ProcessEvents();
  const std::string made = Read("SELECT max(i.id) FROM items i JOIN nodes n ON n.itemid = i.id WHERE n.parentid = 130");
  EXPECT_EQ(Read("SELECT typeid FROM items WHERE id = " + made), "3");
  EXPECT_EQ(childrenOnTree().size(), demo.size() + 3);
  // The next items edit the selected object: stop unless it is the new one.
  ASSERT_EQ(std::to_string(F->GetObjectID()), made);
  EXPECT_EQ(Selected(F), Read("SELECT name FROM items WHERE id = " + made));
  EXPECT_EQ(F->ChangeState(), 3);
  // "Изменить тип" and "Изменить ярлык": the selected object takes the menu node's number.
  F->SetDragDrop(Variant(112), Variant(130));
  Item("TreeChangeTypeMI")->Click();
  EXPECT_EQ(Read("SELECT typeid FROM items WHERE id = " + made), "112");
  // (The base item is disabled in the menu; its handler is what an enabled one runs.)
  EXPECT_FALSE(Item("TreeChangeLinkMI")->Enabled());
  F->TreeChangeLinkMIClick(Item("TreeChangeLinkMI"));
  EXPECT_EQ(Read("SELECT baseid FROM items WHERE id = " + made), "112");
  // A refused record: the server's text, nothing made, the object list on its node again.
  F->SetDragDrop(Variant(111), Variant(999999));
  F->TreeDragDropMenuPopup(nullptr);
  try {
    Item("TreeLinkMI")->Click();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.Message()).find("Папка с номером 999999 не найдена"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Read("SELECT count(*) FROM nodes WHERE parentid = 130"), std::to_string(demo.size() + 3));
  EXPECT_EQ(std::to_string(F->GetObjectID()), made);
}

// The frame speaks for its root and hands out the application's data; the update-clients message
// of a module of its own root opens the node in a new window, of a freed one only logs.
TEST_F(PgBrowser, TheFrameAnswersForItsRootAndOpensUpdatedClients) {
  ASSERT_TRUE(LogInToBooks());
  IPtr<IrAppRoot> root;
  ASSERT_TRUE(GetIntfEx(F, root));
  TTreeDM* dm = F->TreeData();
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(root.get(), static_cast<IrAppRoot*>(Cast<TQORRoot>(dm->Owner())));
  IPtr<IXQORGetAppData> data;
  ASSERT_TRUE(GetIntfEx(F, data));
  EXPECT_TRUE(data->GetIsAdmin());
  EXPECT_EQ(data.get(), GetAppData().get());
  // Opening a node marks the root as changing while it opens, and applies the rights after.
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TRightsPanel>().Implements<IAccessControl>();
  }
  auto* rights = New<TRightsPanel>(F);
  rights->SetParent(F->TreeViewPanel);
  std::vector<bool> marks;
  auto* qroot = Cast<TQORRoot>(dm->Owner());
  ASSERT_NE(qroot, nullptr);
  {
    TStatusSpy watch(false);
    watch.Step = [&](const std::string&) { marks.push_back(qroot->NowChangeNode()); };
    F->DBTreeView->SetSelected(Books);
  }
  EXPECT_EQ(marks, std::vector<bool>{true});
  EXPECT_FALSE(qroot->NowChangeNode());
  EXPECT_EQ(rights->Applied, 1);
  // A module of this root that would build another view (its object list moved on, its view not
  // yet): a new window on the selected node.
  GoTo(F, 111);
  ASSERT_EQ(Selected(F), "Контрагенты");
  dm->GoToIdent(Variant(112), true);
  TrackObject(dm);
  TrackObject(dm->ObjTable());
  F->Perform(WM_QOR_UPDATECLIENTS, reinterpret_cast<std::intptr_t>(static_cast<TObject*>(dm)),
             reinterpret_cast<std::intptr_t>(static_cast<TObject*>(dm->ObjTable())));
  testing::ProcessEvents();
  ASSERT_EQ(W->PageControl->PageCount(), 2);
  EXPECT_EQ(Selected(Frame()), "Контрагенты");
  // A module that is gone: the log says so, nothing opens.
  F->Perform(WM_QOR_UPDATECLIENTS, 0, 0);
  EXPECT_EQ(W->PageControl->PageCount(), 2);
}

// With two windows docked, the keys act on the window in front: F11 hides the tree of the page
// shown, not of the first one.
TEST_F(PgBrowser, KeysActOnTheWindowInFront) {
  ASSERT_TRUE(LogInToBooks());
  TClientForm* first = F;
  TClientForm* second = OpenSecondWindow();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(W->PageControl->ActivePage(), W->PageControl->Pages(1));
  second->DBTreeView->SetFocus();
  testing::ProcessEvents();
  testing::PressKey(second->DBTreeView, VK_F11);
  testing::ProcessEvents();
  EXPECT_FALSE(second->TreeViewPanel->Visible());
  EXPECT_TRUE(first->TreeViewPanel->Visible());
  // Back on the first page its own keys work again.
  W->PageControl->SetActivePage(W->PageControl->Pages(0));
  testing::ProcessEvents();
  first->DBTreeView->SetFocus();
  testing::ProcessEvents();
  testing::PressKey(first->DBTreeView, VK_F11);
  testing::ProcessEvents();
  EXPECT_FALSE(first->TreeViewPanel->Visible());
  EXPECT_FALSE(second->TreeViewPanel->Visible());
}

// The client frame's buttons and the main tool menu reach the window's and the main module's
// actions by name.
TEST_F(PgBrowser, ToolButtonsAndMainMenuReachTheirActions) {
  LogIn("kwt");
  TClientForm* f = Frame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->SearchTB->Action(), W->SearchAction);
  EXPECT_EQ(f->SelectTB->Action(), W->SelectAction);
  EXPECT_EQ(f->BuildExcelTB->Action(), W->BuildExcelAction);
  EXPECT_EQ(f->SearchTB->Caption(), "Отбор");
  // The export is hidden in the main window, and so is its button.
  EXPECT_FALSE(f->BuildExcelTB->Visible());
  EXPECT_EQ(f->CommitTB->Action(), MainDM->CommitAction);
  EXPECT_EQ(f->CopyContTB->Action(), W->CopyContAction);
  auto* help = Cast<TMenuItem>(f->FindComponent("HelpMI"));
  auto* about = Cast<TMenuItem>(f->FindComponent("AboutMI"));
  auto* exit = Cast<TMenuItem>(f->FindComponent("ExitMI"));
  ASSERT_TRUE(help && about && exit);
  EXPECT_EQ(help->Action(), MainDM->HelpAction);
  EXPECT_EQ(about->Action(), MainDM->AboutAction);
  EXPECT_EQ(exit->Action(), W->ExitAction);
  EXPECT_EQ(exit->Caption(), "Выйти");
}

// The drag as a user makes it: "kwt" holds the right button on "Отчёты", moves onto "Реестры" and
// lets go; the drop menu's "Переместить" moves it on the server. (A folder: a list node would open
// its own window over the tree.)
TEST_F(PgBrowser, ARightButtonDragMovesANodeForKwt) {
  ASSERT_TRUE(LogInToBooks());
  TAtEnd cleanUp{[this] {
    // Back in its place among the sections, which other tests read in order.
    Exec("DELETE FROM nodes WHERE itemid = 130 AND parentid <> 100");
    Exec("INSERT INTO nodes (parentid, itemid, ord) VALUES (100, 130, 4) ON CONFLICT (parentid, itemid) DO UPDATE SET ord = 4");
  }};
  F->DBTreeView->Items()->GetFirstNode()->Expand(false);
  testing::ProcessEvents();
  TTreeNode* reports = Find(F, "Отчёты");
  TTreeNode* registers = Find(F, "Реестры");
  ASSERT_TRUE(reports && registers);
  auto at = [this](TTreeNode* N) {
    int row = 0;
    for (TTreeNode* n = F->DBTreeView->Items()->GetFirstNode(); n && n != N; n = n->GetNextVisible()) ++row;
    const int h = F->DBTreeView->ItemHeight();
    return TPoint{40, row * h + h / 2};
  };
  const TPoint from = at(reports), to = at(registers);
  ASSERT_EQ(F->DBTreeView->GetNodeAt(from.X, from.Y), reports);
  ASSERT_EQ(F->DBTreeView->GetNodeAt(to.X, to.Y), registers);
  testing::MouseDownAt(F->DBTreeView, from, mbRight);
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), "Отчёты");  // a right click selects
  testing::MouseMoveTo(F->DBTreeView, TPoint{from.X + 3, from.Y}, TShiftState{ssRight});
  EXPECT_TRUE(F->DBTreeView->Dragging());
  EXPECT_TRUE(VarsEqual(F->DragID(), Variant(130)));
  testing::MouseMoveTo(F->DBTreeView, to, TShiftState{ssRight});
  EXPECT_TRUE(VarsEqual(F->DropID(), Variant(120)));
  testing::AnswerMenu("Переместить");
  testing::MouseUpAt(F->DBTreeView, to, mbRight);
  testing::ProcessEvents();
  EXPECT_FALSE(F->DBTreeView->Dragging());
  EXPECT_EQ(Read("SELECT min(parentid) FROM nodes WHERE itemid = 130"), "120");
  EXPECT_EQ(Find(F, "Отчёты")->Parent(), Find(F, "Реестры"));
}

TEST_F(PgBrowser, AnotherUsersRightButtonDragNeverStarts) {
  LogIn("petrov");
  F = Frame();
  ASSERT_NE(F, nullptr);
  EXPECT_FALSE(IsAdmin);
  EXPECT_FALSE(MainDM->DesignAction->Enabled());
  TTreeNode* top = F->DBTreeView->Items()->GetFirstNode();
  ASSERT_NE(top, nullptr);
  top->Expand(false);
  testing::ProcessEvents();
  TTreeNode* books = Find(F, "Справочники");
  ASSERT_NE(books, nullptr);
  const int h = F->DBTreeView->ItemHeight();
  const TPoint from{40, 2 * h + h / 2};  // the second section, "Справочники"
  ASSERT_EQ(F->DBTreeView->GetNodeAt(from.X, from.Y), books);
  testing::MouseDownAt(F->DBTreeView, from, mbRight);
  testing::MouseMoveTo(F->DBTreeView, TPoint{from.X + 3, from.Y + h}, TShiftState{ssRight});
  EXPECT_FALSE(F->DBTreeView->Dragging());
  EXPECT_TRUE(F->DragID().IsNull() || F->DragID().IsEmpty());
  // Letting go is a plain right click: the window's context menu, dismissed.
  testing::AnswerMenuDismiss();
  testing::MouseUpAt(F->DBTreeView, TPoint{from.X + 3, from.Y + h}, mbRight);
  testing::ProcessEvents();
  // Nor are the administrators' go-to items offered.
  EXPECT_FALSE(Item("TreeGoClassMI")->Visible());
}

// Find first, next and previous over the opened object's list, with a dialog in the search slot:
// its OK sets the condition and reads the list again, as the search dialog does.
TEST_F(PgBrowser, FindFirstNextAndPreviousWithADialogInTheSearchSlot) {
  ASSERT_TRUE(LogInToBooks());
  TFindSlot find;
  TCustomForm*& slot = find.Form;
  std::vector<std::string> boxes;
  TMessageBoxFunc savedBoxes = SetMessageBoxHandler([&](const std::string& Text, const std::string&, int) {
    boxes.push_back(Text);
    return 1;
  });
  struct TBoxes {
    TMessageBoxFunc Saved;
    ~TBoxes() { SetMessageBoxHandler(Saved); }
  } restoreBoxes{savedBoxes};
  TAutoFree<TAction> next(New<TAction>(nullptr)), prev(New<TAction>(nullptr));
  F->FindNextAction = next.get();
  F->FindPrevAction = prev.get();
  TDataSet* list = F->TreeData()->ObjTable();
  ASSERT_NE(list, nullptr);

  // An empty slot: nothing happens.
  const std::int64_t shown = F->GetObjectID();
  F->FindFirstActionExecute(nullptr);
  EXPECT_EQ(F->GetObjectID(), shown);
  EXPECT_TRUE(GetParamValue(list, "FILTER").IsNull());

  find.Fill();
  TDataSet* searched = nullptr;
  testing::AnswerModal([&](TCustomForm* M) {
    auto* form = Cast<TFindTestForm>(M);
    searched = form->SearchGrid->DataSet();
    // The dialog finds from the start: Ident 0, TOP 0.
    EXPECT_EQ(GetParamValue(searched, "TOP").AsInteger(), 0);
    EXPECT_EQ(GetParamValue(searched, "Ident").AsInteger(), 0);
    form->Condition->SetText("Наименование = Договор № 7*");
    SetDataParamValue(searched, "FILTER", Variant("name LIKE 'Договор № 7%'"), ftString);
    searched->Close();
    searched->Open();
    M->SetModalResult(mrOk);
  });
  F->FindFirstActionExecute(nullptr);
  EXPECT_EQ(searched, list);
  EXPECT_EQ(F->GetObjectID(), 106);
  EXPECT_TRUE(next->Enabled());
  EXPECT_TRUE(prev->Enabled());
  EXPECT_EQ(W->GetPanelText(-1), "Наименование = Договор № 7*");
  // The dialog is gone and the list is back on its own terms: no filter, on the item found.
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(GetParamValue(list, "FILTER").IsNull());
  EXPECT_TRUE(GetParamValue(list, "TOP").IsNull());
  EXPECT_EQ(GetParamValue(list, "Ident").AsInteger(), 106);

  F->FindNextActionExecute(nullptr);
  EXPECT_EQ(F->GetObjectID(), 181);
  F->FindPrevActionExecute(nullptr);
  EXPECT_EQ(F->GetObjectID(), 106);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(GetParamValue(list, "FILTER").IsNull());
  // Before the first match: the warning, the direction forgotten, the list not read again.
  F->FindPrevActionExecute(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Элемент не найден!"});
  EXPECT_TRUE(GetParamValue(list, "TOP").IsNull());
  EXPECT_EQ(F->GetObjectID(), 0);

  // Nothing matches: the warning, the next and previous steps switched off.
  boxes.clear();
  TFindSlot::Answer("name = 'Нет такого'");
  F->FindFirstActionExecute(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Элемент не найден!"});
  EXPECT_FALSE(next->Enabled());
  EXPECT_FALSE(prev->Enabled());
  EXPECT_EQ(slot, nullptr);
}

// A filter of the list's own stays as the search left it, and the steps use it as it is.
TEST_F(PgBrowser, FindWithAFilterSetBeforeKeepsIt) {
  ASSERT_TRUE(LogInToBooks());
  TFindSlot find;
  find.Fill();
  TDataSet* list = F->TreeData()->ObjTable();
  SetDataParamValue(list, "FILTER", Variant("name LIKE 'Договор%'"), ftString);
  TFindSlot::Answer("name LIKE 'Договор № 7%'");
  F->FindFirstActionExecute(nullptr);
  EXPECT_EQ(F->GetObjectID(), 106);
  EXPECT_EQ(VarToStr(GetParamValue(list, "FILTER")), "name LIKE 'Договор № 7%'");
  EXPECT_EQ(GetParamValue(list, "TOP").AsInteger(), 0);
  EXPECT_EQ(GetParamValue(list, "Ident").AsInteger(), 0);
  F->FindNextActionExecute(nullptr);
  EXPECT_EQ(F->GetObjectID(), 181);
  SetDataParamValue(list, "FILTER", Null(), ftUnknown);
}


// The counterparties' list sorted by clicks on its titles, as the user sees it first after the
// login: the "ORDER" text from the column's field name, the list read again on the same record,
// the marks.
class PgSortedList : public PgMainRoad {
 protected:
  void SortClients(const char* user) {
    TGridFrame* list = OpenClients(user);
    ASSERT_NE(list, nullptr);
    TQORCustomDBGrid* grid = list->DBGrid;
    TDataSet* ds = grid->DataSource()->DataSet();
    ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
    // A click on a column's title, as the mouse gives it (after the grid's last layout).
    const auto clickTitle = [&](const std::string& Field, TShiftState Shift = {}) {
      testing::TestClock().Advance(200);
      TQORDBVector* v = Vector(grid, Field);
      ASSERT_NE(v, nullptr) << Field;
      const TRect r = grid->CellRect(grid->VectorToLine(v->Index()), grid->FixedRows() - 1);
      testing::ClickAt(grid, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, mbLeft, Shift);
      testing::ProcessEvents();
    };
    const auto shown = [&] {
      std::string ids;
      for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->FieldByName("ID")->AsInteger() <= 40) ids += ds->FieldByName("ID")->AsString() + ",";
      return ids;
    };
    const auto server = [&](const std::string& Order) {
      TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
      q->SetConnection(Check);
      q->SQL()->SetText("SELECT string_agg(id::text || ',', '' ORDER BY " + Order + ") FROM clients WHERE id <= 40");
      q->Open();
      return q->Fields()->Fields(0)->AsString();
    };
    clickTitle("NAME");
    EXPECT_EQ(VarToStr(GetParamValue(ds, "ORDER")), "NAME");
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), kGridClient);
    EXPECT_EQ(Vector(grid, "NAME")->Title()->IndIndex(), 8);
    EXPECT_EQ(shown(), server("name, id"));
    clickTitle("NAME");
    EXPECT_EQ(VarToStr(GetParamValue(ds, "ORDER")), "NAME DESC");
    EXPECT_EQ(Vector(grid, "NAME")->Title()->IndIndex(), 9);
    EXPECT_EQ(shown(), server("name DESC, id"));
    clickTitle("CODE", TShiftState{ssCtrl});
    EXPECT_EQ(VarToStr(GetParamValue(ds, "ORDER")), "NAME DESC,CODE");
    EXPECT_EQ(Vector(grid, "CODE")->Title()->IndIndex(), 8);
    EXPECT_EQ(shown(), server("name DESC, code, id"));
    // A looked-up column sorts by the text it shows, not by its hidden key, and shows its mark
    // (the column brought into sight first).
    grid->SelectVector(Vector(grid, "KINDNAME")->Index());
    testing::ProcessEvents();
    clickTitle("KINDNAME");
    EXPECT_EQ(VarToStr(GetParamValue(ds, "ORDER")), "KINDNAME");
    EXPECT_EQ(Vector(grid, "KINDNAME")->Title()->IndIndex(), 8);
    EXPECT_EQ(Vector(grid, "NAME")->Title()->IndIndex(), -1);
    EXPECT_EQ(shown(), server("(SELECT k.name FROM kinds k WHERE k.id = clients.kindid), id"));
    // "Номер" sorted: its title keeps room for the mark at its right edge (it was cut to "Номе").
    grid->SelectVector(Vector(grid, "ID")->Index());
    testing::ProcessEvents();
    clickTitle("ID");
    EXPECT_EQ(VarToStr(GetParamValue(ds, "ORDER")), "ID");
    TQORDBVector* number = Vector(grid, "ID");
    ASSERT_EQ(number->Title()->IndIndex(), 8);
    ASSERT_NE(grid->Glyphs(), nullptr);
    TCanvas* canvas = grid->MeasuringCanvas();
    canvas->Font()->Assign(grid->TitleFont());
    // The caption is drawn left of the mark (its width and a pixel each side) and of the grid
    // line, within the cell text's margins.
    EXPECT_GE(number->Width() - grid->Glyphs()->Width() - 2 - 1 - 2 * CellTextMargin,
              canvas->TextWidth(number->Title()->Caption()))
        << number->Title()->Caption() << " in " << number->Width();
    EXPECT_TRUE(Grab(W, std::string("mainroad_sorted_id_") + user + ".png"));
    // "Состояние" is the dictionary's own (a calculated column, nothing on the server sorts it):
    // its title reads nothing and says nothing, and the order stays.
    grid->SelectVector(Vector(grid, "STATUS")->Index());
    testing::ProcessEvents();
    clickTitle("STATUS");
    EXPECT_EQ(VarToStr(GetParamValue(ds, "ORDER")), "ID");
    EXPECT_EQ(Vector(grid, "STATUS")->Title()->IndIndex(), -1);
    EXPECT_EQ(Vector(grid, "ID")->Title()->IndIndex(), 8);
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(testing::PendingAnswers(), 0);
    grid->SelectVector(Vector(grid, "KINDNAME")->Index());
    testing::ProcessEvents();
    clickTitle("KINDNAME");
    EXPECT_TRUE(Grab(W, std::string("mainroad_sorted_") + user + ".png"));
  }
};

TEST_F(PgSortedList, ByKwt) { SortClients("kwt"); }
TEST_F(PgSortedList, ByPetrov) { SortClients("petrov"); }

// "Обновить (F9)" of the grid's menu reads the list again as the key does: a change another user
// committed shows, on the same record.
TEST_F(PgMainRoad, TheMenusRefreshReadsTheListAgain) {
  TGridFrame* list = OpenClients("kwt");
  ASSERT_NE(list, nullptr);
  TDataSet* ds = list->DBGrid->DataSource()->DataSet();
  ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
  const std::string changed = Read("code", kGridClient) + "-Д";
  Check->ExecuteDirect("UPDATE clients SET code = '" + changed + "' WHERE id = " + std::to_string(kGridClient));
  EXPECT_NE(ds->FieldByName("CODE")->AsString(), changed);
  auto* refresh = Cast<TMenuItem>(list->FindComponent("RefreshGridMI"));
  ASSERT_NE(refresh, nullptr);
  refresh->Click();
  testing::ProcessEvents();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), kGridClient);
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), changed);
}

// The record number, the list's key, and the creation time the dictionary marks read-only take no
// typing in the list; the name beside them does.
TEST_F(PgMainRoad, TheKeyAndReadOnlyColumnsTakeNoTyping) {
  TGridFrame* list = OpenClients("kwt");
  ASSERT_NE(list, nullptr);
  TQORCustomDBGrid* grid = list->DBGrid;
  TDataSet* ds = grid->DataSource()->DataSet();
  ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
  for (const char* field : {"ID", "CREATED"}) {
    SCOPED_TRACE(field);
    TQORDBVector* v = Vector(grid, field);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->GetReadOnly());
    grid->SetFocus();
    grid->SelectVector(v->Index());
    EXPECT_FALSE(grid->CanEditCell());
    testing::TypeText(grid, "15");
    testing::ProcessEvents();
    EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
    EXPECT_EQ(ds->State(), dsBrowse);
  }
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), kGridClient);
  TQORDBVector* name = Vector(grid, "NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->GetReadOnly());
  grid->SelectVector(name->Index());
  EXPECT_TRUE(grid->CanEditCell());
}


// The list's context menu as kwt sees it: the go-to item names the list by its caption, and the
// titles copied with the rows read as the grid draws them.
TEST_F(PgMainRoad, TheListsMenuNamesTheListAndCopiesItsTitles) {
  TGridFrame* list = OpenClients("kwt");
  ASSERT_NE(list, nullptr);
  list->PrepareMenuAt(10, 40);
  auto* goSetup = Cast<TMenuItem>(list->FindComponent("GoSetup"));
  ASSERT_NE(goSetup, nullptr);
  EXPECT_EQ(goSetup->Caption(), "Перейти на Клиенты(клиенты)");
  auto* copy = Cast<TMenuItem>(list->FindComponent("CopyTGridMI"));
  ASSERT_NE(copy, nullptr);
  copy->Click();
  const std::string text = Clipboard()->AsText();
  const std::string titles = text.substr(0, text.find("\r\n"));
  EXPECT_NE(titles.find("\tВид клиента\t"), std::string::npos) << titles;
  EXPECT_EQ(titles.find("Видклиента"), std::string::npos) << titles;
}


// A second window opened with Ctrl+N while the counterparties are open in the first: a node chosen
// in it shows its own list, and the first window keeps its own.
TEST_F(PgMainRoad, ASecondWindowShowsItsOwnList) {
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TClientForm* first = F;
  auto* grid = OpenEmployeesInASecondWindow();
  ASSERT_NE(grid, nullptr);
  TClientForm* second = F;
  TDataSet* ds = grid->DBGrid->DataSource() ? grid->DBGrid->DataSource()->DataSet() : nullptr;
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(GetDataSetListID(ds), "сотрудники");
  EXPECT_NE(ds->FindField("FULLNAME"), nullptr);
  EXPECT_EQ(W->Caption(), "Сотрудники (ярлык)");
  // Each window's heading names its own node.
  auto* heading = Cast<TDBText>(testing::FindControl(second, "ObjectName"));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->GetText(), "Сотрудники (ярлык)");
  auto* firstHeading = Cast<TDBText>(testing::FindControl(first, "ObjectName"));
  ASSERT_NE(firstHeading, nullptr);
  EXPECT_EQ(firstHeading->GetText(), "Контрагенты");
  EXPECT_TRUE(Grab(W, "mainroad_second_window.png"));
  // The first window still shows the counterparties.
  TDataSet* list = clients->DBGrid->DataSource()->DataSet();
  EXPECT_EQ(GetDataSetListID(list), "клиенты");
  EXPECT_EQ(DemoRows(list), 40);
}

// A cell edited and closed with Enter, in the card and in the list: the record holds the text at
// once and the cell shows it; the next Ctrl+S saves it.
TEST_F(PgMainRoad, EnterStoresWhatWasTypedIntoTheRecord) {
  TGridFrame* list = OpenClients("kwt");
  ASSERT_NE(list, nullptr);
  auto* card = Cast<TRecGridFrame>(testing::FindControl(W, "ClientCard"));
  auto* tabs = Cast<TTabFrame>(testing::FindControl(W, "ClientsTabs"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(tabs, nullptr);
  TDataSet* ds = list->DBGrid->DataSource()->DataSet();
  const struct {
    int Tab;
    TQORCustomDBGrid* Grid;
    int Client;
    const char* Field;
    const char* Column;
  } cases[] = {
      {1, card->DBGrid, kCardClient, "NAME", "name"},
      {1, card->DBGrid, kCardClient, "CODE", "code"},
      {0, list->DBGrid, kGridClient, "NAME", "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + (c.Tab ? " in the card" : " in the list"));
    testing::ClickTab(tabs->PageControl, c.Tab);
    testing::ProcessEvents();
    ASSERT_TRUE(ds->Locate("ID", c.Client, {}));
    TQORDBVector* v = Vector(c.Grid, c.Field);
    ASSERT_NE(v, nullptr);
    const std::string typed = ds->FieldByName(c.Field)->AsString() + " 3";
    c.Grid->SetFocus();
    c.Grid->SelectVector(v->Index());
    testing::PressKey(c.Grid, VK_F2);
    TInplaceEdit* editor = c.Grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible());
    testing::PressKey(editor, VK_END);
    testing::TypeText(editor, " 3");
    testing::PressKey(editor, VK_RETURN);
    testing::ProcessEvents();
    EXPECT_FALSE(c.Grid->EditorMode());
    EXPECT_EQ(ds->FieldByName(c.Field)->AsString(), typed);
    EXPECT_EQ(v->GetDisplayText(), typed);
    testing::PressKey(c.Grid, 'S', {ssCtrl});
    testing::ProcessEvents();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Read(c.Column, c.Client), typed);
  }
}

// The server ends the user's session (as a restart does) while an edit waits for the commit
// (manual saving), with the counterparties open and the employees in a second window. The first
// action that meets the broken line, F9 or a typed name saved with Ctrl+S, tells the loss in one
// box; each window stays on its node with its list, read anew as the server holds it (the view
// beside the tree once went to the tree's first node), nothing is pending, F9 in either list says
// nothing more, and the next edit is saved.
TEST_F(PgMainRoad, ALostTransactionIsToldOnce) {
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TClientForm* first = F;
  TGridFrame* employees = OpenEmployeesInASecondWindow();
  ASSERT_NE(employees, nullptr);
  TClientForm* second = F;
  TDataSet* staff = employees->DBGrid->DataSource()->DataSet();
  TDataSet* rows = clients->DBGrid->DataSource()->DataSet();
  // The lists as the windows show them now (a view rebuilt beside the tree makes them anew).
  const auto lists = [&] {
    clients = Cast<TGridFrame>(testing::FindControl(first, "ClientsGrid"));
    employees = Cast<TGridFrame>(testing::FindControl(second, "EmployeesGrid"));
    rows = clients ? clients->DBGrid->DataSource()->DataSet() : nullptr;
    staff = employees ? employees->DBGrid->DataSource()->DataSet() : nullptr;
    return clients && employees && rows && staff;
  };
  auto* conn = Cast<TZAbstractRODataset>(rows) ? Cast<TZAbstractRODataset>(rows)->Connection() : nullptr;
  ASSERT_NE(conn, nullptr);
  testing::ClickTab(W->PageControl, 0);
  testing::ProcessEvents();
  ManualSaving();
  const std::string name = Read("name", kGridClient), code = Read("code", kCardClient);
  // The boxes an action shows, with their texts: the one a loss is told by answered OK, any other
  // left unanswered (the test failing with its text).
  std::vector<std::string> boxes;
  const auto act = [&boxes](bool Told, const std::function<void()>& Action) {
    if (Told)
      testing::AnswerModal([&boxes](TCustomForm* f) {
        boxes.push_back(testing::DescribeForm(f));
        f->SetModalResult(mrOk);
      });
    Action();
    testing::ProcessEvents();
    for (const std::string& f : testing::TakeFailures()) boxes.push_back(f);
  };
  const auto all = [&boxes] {
    std::string text;
    for (const std::string& b : boxes) text += "[" + b + "] ";
    return text;
  };
  // F9 in the list on the window's Page-th tab.
  const auto f9 = [this](int Page, TGridFrame* List) {
    testing::ClickTab(W->PageControl, Page);
    testing::ProcessEvents();
    List->DBGrid->SetFocus();
    testing::PressKey(List->DBGrid, VK_F9);
  };

  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "Ctrl+S meets the broken line" : "F9 meets the broken line");
    testing::ClickTab(W->PageControl, 0);
    testing::ProcessEvents();
    ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
    ASSERT_TRUE(TypeAndPost(clients->DBGrid, "CODE", "-потеря"));
    testing::ProcessEvents();
    ASSERT_TRUE(MainDM->CommitAction->Enabled()) << "the edit waits for the commit";
    test::KillUserSession(conn, P);

    boxes.clear();
    act(true, [&] {
      if (!post) return f9(0, clients);
      ASSERT_TRUE(rows->Locate("ID", kGridClient, {}));
      TypeAndPost(clients->DBGrid, "NAME", " (потеря)");
    });
    ASSERT_EQ(boxes.size(), 1u) << all();
    EXPECT_NE(boxes[0].find(test::LostText), std::string::npos) << boxes[0];
    EXPECT_FALSE(MainDM->CommitAction->Enabled()) << "nothing is pending any more";
    EXPECT_EQ(Selected(first), "Контрагенты");
    EXPECT_EQ(Selected(second), "Сотрудники (ярлык)");
    ASSERT_TRUE(lists()) << "each window shows its list";
    // The list whose own F9 met the broken line (closed by it) is read again with the connection.
    EXPECT_TRUE(rows->Active()) << "the list stays empty behind the box";
    EXPECT_TRUE(staff->Active());
    if (post) {
      EXPECT_EQ(rows->State(), dsBrowse) << "the row typed went with the lost work";
      ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
      EXPECT_EQ(rows->FieldByName("CODE")->AsString(), code) << "the list is read as the server kept it";
    }

    boxes.clear();
    act(false, [&] { f9(0, clients); });
    act(false, [&] { f9(1, employees); });
    EXPECT_TRUE(boxes.empty()) << all();
    ASSERT_TRUE(lists());
    ASSERT_TRUE(rows->Active());
    EXPECT_TRUE(staff->Active());
    EXPECT_EQ(DemoRows(rows), 40);
    ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
    EXPECT_EQ(rows->FieldByName("CODE")->AsString(), code);
    EXPECT_EQ(Read("code", kCardClient), code);
    EXPECT_EQ(Read("name", kGridClient), name);
  }
  // The connection is back: an edit is saved by the commit.
  testing::ClickTab(W->PageControl, 0);
  testing::ProcessEvents();
  ASSERT_TRUE(rows->Locate("ID", kGridClient, {}));
  ASSERT_TRUE(TypeAndPost(clients->DBGrid, "NAME", " (после)"));
  testing::ProcessEvents();
  testing::AnswerModalResult(mrYes);
  MainDM->CommitAction->Execute();
  testing::ProcessEvents();
  EXPECT_EQ(Read("name", kGridClient), name + " (после)");
}

// Refuses every new session while Away, as a stopped server does.
class TServerAway : public TComponent {
  QOR_CLASS(TServerAway, TComponent)
  using TComponent::TComponent;
  bool Away = true;
  void Refuse(TObject*) {
    // As the driver raises it: libpq's own English words.
    if (Away)
      throw ESqlError(
          "Cannot connect to PostgreSQL: connection to server on socket \"/nowhere/.s.PGSQL.5432\" failed: "
          "No such file or directory",
          "08001");
  }
  // A dataset's open refused while Away, as a server that went between two statements refuses it.
  void RefuseOpen(TDataSet*) {
    if (Away) throw ESqlError("server closed the connection unexpectedly", "08006");
  }
  static TServerAway* Make() {
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TServerAway>().Method("Refuse", &TServerAway::Refuse).Method("RefuseOpen", &TServerAway::RefuseOpen);
    }
    return New<TServerAway>(nullptr);
  }
};

// Manual saving, a code posted, the server stopped: "Сохранить" → "Да" tells the loss in one box,
// and the list, which held the lost work, is closed (no session to read it on). The server back,
// F9 reads the list, and the looked-up columns and the object's heading show with its rows, also
// at a second F9.
TEST_F(PgMainRoad, ARecoveryWithTheServerAwayKeepsTheLookedUpColumnsAndTheHeading) {
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TDataSet* rows = clients->DBGrid->DataSource()->DataSet();
  auto* conn = Cast<TZAbstractRODataset>(rows) ? Cast<TZAbstractRODataset>(rows)->Connection() : nullptr;
  ASSERT_NE(conn, nullptr);
  auto* heading = Cast<TDBText>(testing::FindControl(W, "ObjectName"));
  ASSERT_NE(heading, nullptr);
  ASSERT_EQ(heading->Caption(), "Контрагенты");
  ManualSaving();
  // The looked-up columns of the current row as the list shows them; empty ones left out.
  const auto lookedUp = [&] {
    std::vector<std::string> values;
    for (TField* f : rows->Fields()->List())
      if (f->FieldKind() == fkLookup && !f->AsString().empty()) values.push_back(f->DisplayName() + "=" + f->AsString());
    return values;
  };
  // A demo client with every looked-up column filled.
  std::size_t lookups = 0;
  for (TField* f : rows->Fields()->List()) lookups += f->FieldKind() == fkLookup;
  ASSERT_GE(lookups, 4u);
  int full = 0;
  for (rows->First(); !rows->Eof() && !full; rows->Next())
    if (lookedUp().size() == lookups) full = rows->FieldByName("ID")->AsInteger();
  ASSERT_NE(full, 0);
  const auto looked = [&] {
    return rows->Active() && rows->Locate("ID", full, {}) ? lookedUp() : std::vector<std::string>{};
  };
  const std::vector<std::string> before = looked();
  ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
  const std::string code = Read("code", kCardClient);
  ASSERT_TRUE(TypeAndPost(clients->DBGrid, "CODE", "-сервер"));
  testing::ProcessEvents();
  ASSERT_TRUE(MainDM->CommitAction->Enabled());

  TServerAway* server = TServerAway::Make();
  TAtEnd back{[&] {
    conn->BeforeConnect = {};
    Free(server);
  }};
  conn->BeforeConnect = TNotifyEvent(MethodOf(server, "Refuse"));
  test::KillUserSession(conn, P);
  const std::vector<std::string> boxes = SaveAnsweringYes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(test::LostText), std::string::npos) << boxes[0];
  EXPECT_FALSE(rows->Active()) << "the list held the lost work";
  EXPECT_FALSE(MainDM->CommitAction->Enabled());

  server->Away = false;
  for (int f9 = 1; f9 <= 2; ++f9) {
    SCOPED_TRACE(f9);
    clients->DBGrid->SetFocus();
    testing::PressKey(clients->DBGrid, VK_F9);
    testing::ProcessEvents();
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    ASSERT_TRUE(rows->Active());
    EXPECT_EQ(DemoRows(rows), 40);
    EXPECT_EQ(looked(), before);
    ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
    EXPECT_EQ(rows->FieldByName("CODE")->AsString(), code) << "read as the server kept it";
    EXPECT_EQ(heading->Caption(), "Контрагенты");
  }
  EXPECT_EQ(Selected(F), "Контрагенты");
}

// The server stopped across a tree refresh tick: the tick tells it in one box and the tree stays
// as it was; a tick while the server is still away tells nothing more and keeps the tree; the
// server back, "Обновить" rebuilds the tree with the node the user was on. A later outage is a new
// one: its first tick tells it again, and the next tick after the server is back is silent.
TEST_F(PgMainRoad, AnOutageAcrossATreeTickKeepsTheTreeAndIsToldOnce) {
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TDataSet* rows = clients->DBGrid->DataSource()->DataSet();
  auto* conn = Cast<TZAbstractRODataset>(rows) ? Cast<TZAbstractRODataset>(rows)->Connection() : nullptr;
  ASSERT_NE(conn, nullptr);
  TServerAway* server = TServerAway::Make();
  TAtEnd back{[&] {
    conn->BeforeConnect = {};
    Free(server);
  }};
  std::vector<std::string> boxes;
  const auto tick = [&](int Answers) {
    for (int i = 0; i < Answers; ++i)
      testing::AnswerModal([&boxes](TCustomForm* f) {
        boxes.push_back(testing::DescribeForm(f));
        f->SetModalResult(mrOk);
      });
    Application->PostMessage(W, WM_QOR_REFRESHTREE);
    testing::ProcessEvents();
    for (const std::string& f : testing::TakeFailures()) boxes.push_back(f);
  };
  conn->BeforeConnect = TNotifyEvent(MethodOf(server, "Refuse"));
  test::KillUserSession(conn, P);
  tick(1);
  tick(0);
  EXPECT_EQ(W->GetPanelText(-1).rfind(" Сервер базы данных недоступен", 0), 0u)
      << "the silent tick's reason is the user's words: " << W->GetPanelText(-1);
  ASSERT_EQ(boxes.size(), 1u) << (boxes.size() > 1 ? boxes[1] : std::string());
  EXPECT_NE(boxes[0].find("Связь с сервером базы данных прервалась"), std::string::npos) << boxes[0];
  EXPECT_EQ(Selected(F), "Контрагенты") << "the tree stays as it was";
  ASSERT_NE(Find(F, "Справочники"), nullptr);

  server->Away = false;
  Item("TreeReCreateMI")->Click();
  testing::ProcessEvents();
  for (const std::string& f : testing::TakeFailures()) boxes.push_back(f);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Selected(F), "Контрагенты");
  ASSERT_NE(Find(F, "Справочники"), nullptr);
  EXPECT_TRUE(Find(F, "Справочники")->Expanded());
  EXPECT_EQ(W->GetPanelText(-1), " Окончено.");

  server->Away = true;
  test::KillUserSession(conn, P);
  tick(1);
  ASSERT_EQ(boxes.size(), 2u) << "the second outage's first tick is told";
  EXPECT_NE(boxes[1].find("Связь с сервером базы данных прервалась"), std::string::npos) << boxes[1];
  EXPECT_EQ(Selected(F), "Контрагенты");

  server->Away = false;
  tick(0);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Selected(F), "Контрагенты");
  ASSERT_NE(Find(F, "Справочники"), nullptr);
  EXPECT_TRUE(Find(F, "Справочники")->Expanded());
  EXPECT_EQ(W->GetPanelText(-1), " Окончено.");
}

// Manual saving, a code posted, then the server stopped (the session killed, new ones refused) and
// a tree refresh tick beside "Сохранить" → "Да", in either order: the outage is told in one box,
// no box opens over another, every box is answered; ticks while the server is away keep the tree
// and tell nothing more. The server back, a tick rebuilds the tree, F9 reads the list, and a code
// posted then is saved by "Сохранить".
TEST_F(PgMainRoad, AnOutageWithManualSavingIsToldOnceAndSavingWorksAfterIt) {
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TDataSet* rows = clients->DBGrid->DataSource()->DataSet();
  auto* conn = Cast<TZAbstractRODataset>(rows) ? Cast<TZAbstractRODataset>(rows)->Connection() : nullptr;
  ASSERT_NE(conn, nullptr);
  ManualSaving();
  TServerAway* server = TServerAway::Make();
  TAtEnd back{[&] {
    conn->BeforeConnect = {};
    Free(server);
  }};
  conn->BeforeConnect = TNotifyEvent(MethodOf(server, "Refuse"));
  // Every box answered (the save question Да, any other OK), its text kept; a box opened while
  // another is open is a fault of its own.
  std::vector<std::string> boxes;
  const auto act = [&](const std::function<void()>& Action) {
    for (int i = 0; i < 4; ++i)
      testing::AnswerModal([&](TCustomForm* f) {
        const std::string text = testing::DescribeForm(f);
        int modal = 0;
        for (int k = 0; k < Screen->FormCount(); ++k) modal += Screen->Forms(k)->FormState().Contains(fsModal);
        if (modal > 1) boxes.push_back("over another box: " + text);
        if (text.find("Сохранить изменения?") != std::string::npos) {
          f->SetModalResult(mrYes);
          return;
        }
        boxes.push_back(text);
        f->SetModalResult(mrOk);
      });
    Action();
    testing::ProcessEvents();
    testing::DropModalAnswers();
    for (const std::string& f : testing::TakeFailures()) boxes.push_back("unanswered: " + f);
  };
  const auto all = [&boxes] {
    std::string text;
    for (const std::string& b : boxes) text += "[" + b + "] ";
    return text;
  };
  const auto tick = [&] { act([&] { Application->PostMessage(W, WM_QOR_REFRESHTREE); }); };
  const auto save = [&] { act([&] { testing::Click(F->CommitTB); }); };
  const std::string code = Read("code", kCardClient);

  for (const bool saveFirst : {true, false}) {
    SCOPED_TRACE(saveFirst ? "Сохранить, then the tick" : "the tick, then Сохранить");
    ASSERT_TRUE(rows->Active());
    ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
    ASSERT_TRUE(TypeAndPost(clients->DBGrid, "CODE", "-сбой"));
    testing::ProcessEvents();
    ASSERT_TRUE(MainDM->CommitAction->Enabled()) << "the edit waits for the commit";
    server->Away = true;
    test::KillUserSession(conn, P);
    boxes.clear();
    if (saveFirst) save();
    tick();
    if (!saveFirst && MainDM->CommitAction->Enabled()) save();
    tick();
    ASSERT_EQ(boxes.size(), 1u) << all();
    EXPECT_NE(boxes[0].find("Связь с сервером прервалась"), std::string::npos) << boxes[0];
    EXPECT_FALSE(MainDM->CommitAction->Enabled()) << "nothing is pending any more";
    EXPECT_EQ(Selected(F), "Контрагенты") << "the tree stays as it was";
    ASSERT_NE(Find(F, "Справочники"), nullptr);
    EXPECT_EQ(Read("code", kCardClient), code);

    server->Away = false;
    tick();
    EXPECT_TRUE(boxes.size() == 1u) << all();
    EXPECT_EQ(Selected(F), "Контрагенты");
    ASSERT_NE(Find(F, "Справочники"), nullptr);
    EXPECT_TRUE(Find(F, "Справочники")->Expanded());
    EXPECT_EQ(W->GetPanelText(-1), " Окончено.");
    // The list that held the lost work is read again by F9; saving works again.
    act([&] {
      clients->DBGrid->SetFocus();
      testing::PressKey(clients->DBGrid, VK_F9);
    });
    ASSERT_TRUE(rows->Active()) << all();
    ASSERT_TRUE(rows->Locate("ID", kCardClient, {}));
    EXPECT_EQ(rows->FieldByName("CODE")->AsString(), code);
    act([&] { TypeAndPost(clients->DBGrid, "CODE", "-после"); });
    ASSERT_TRUE(MainDM->CommitAction->Enabled()) << "the edit made after the outage waits for the commit; " << all();
    save();
    EXPECT_TRUE(boxes.size() == 1u) << all();
    EXPECT_FALSE(MainDM->CommitAction->Enabled());
    EXPECT_EQ(Read("code", kCardClient), code + "-после");
    Check->ExecuteDirect("UPDATE clients SET code = '" + code + "' WHERE id = " + std::to_string(kCardClient));
    act([&] { testing::PressKey(clients->DBGrid, VK_F9); });
  }
}

// "Обновить" that fails after the roots were read, the nodes already gone (the node list refused):
// the failure is told, and the next "Обновить" brings back what the tree showed before the failed
// one (its expanded section, the node the user was on), not what the failed one half built.
TEST_F(PgMainRoad, ARebuildThatFailsAfterTheNodesWentIsMadeGoodByTheNext) {
  ASSERT_NE(OpenClients("kwt"), nullptr);
  TDataSet* nodes = F->DBTreeView->NodeDataSource() ? F->DBTreeView->NodeDataSource()->DataSet() : nullptr;
  ASSERT_NE(nodes, nullptr);
  ASSERT_TRUE(Find(F, "Справочники")->Expanded());
  TServerAway* server = TServerAway::Make();
  TAtEnd back{[&] {
    nodes->BeforeOpen = {};
    Free(server);
  }};
  nodes->BeforeOpen = TDataSetNotifyEvent(MethodOf(server, "RefuseOpen"));
  // The failures the click raises (the exception hook tells them).
  std::vector<std::string> failures;
  const auto refresh = [&] {
    try {
      Item("TreeReCreateMI")->Click();
    } catch (const Exception& E) {
      failures.push_back(E.Message());
    }
    testing::ProcessEvents();
    for (const std::string& f : testing::TakeFailures()) failures.push_back(f);
  };
  refresh();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "server closed the connection unexpectedly");
  EXPECT_TRUE(F->DBTreeView->Visible());
  // Twice: a second failed one must not take the half-built tree for what the user saw.
  refresh();
  ASSERT_EQ(failures.size(), 2u);
  server->Away = false;
  refresh();
  EXPECT_EQ(failures.size(), 2u);
  ASSERT_NE(Find(F, "Справочники"), nullptr);
  EXPECT_TRUE(Find(F, "Справочники")->Expanded());
  EXPECT_EQ(Selected(F), "Контрагенты");
  EXPECT_EQ(W->GetPanelText(-1), " Окончено.");
}

// With manual saving the rollback button undoes what the lists show: an edit posted in the list is
// read again as the server holds it. A name the server refused in the card while a code posted in
// the list waits for the save leaves that transaction open; given up with Escape, the rollback
// brings both back as the server holds them. A refusal with nothing else pending ends the
// transaction it began: there is nothing to roll back.
TEST_F(PgMainRoad, ARollbackShowsTheServersDataAgain) {
  TGridFrame* list = OpenClients("kwt");
  ASSERT_NE(list, nullptr);
  auto* card = Cast<TRecGridFrame>(testing::FindControl(W, "ClientCard"));
  auto* tabs = Cast<TTabFrame>(testing::FindControl(W, "ClientsTabs"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(tabs, nullptr);
  ManualSaving();
  TDataSet* ds = list->DBGrid->DataSource()->DataSet();
  const auto rollback = [this] {
    const std::string question = ClickAnsweringYes(F->RollbackTB);
    EXPECT_NE(question.find("Отменить изменения?"), std::string::npos) << question;
  };

  // The list: a code posted, then rolled back.
  ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
  const std::string code = Read("code", kGridClient);
  ASSERT_TRUE(TypeAndPost(list->DBGrid, "CODE", "-О"));
  testing::ProcessEvents();
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), code + "-О");
  rollback();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), kGridClient);
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), code);
  EXPECT_EQ(Vector(list->DBGrid, "CODE")->GetDisplayText(), code);
  EXPECT_EQ(Read("code", kGridClient), code);

  // The card: the name emptied, refused by the server, given up with Escape twice; with a code
  // posted in the list before, and with nothing else pending.
  const std::string name = Read("name", kCardClient);
  TQORCustomDBGrid* grid = card->DBGrid;
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "a code pending" : "nothing else pending");
    testing::ClickTab(tabs->PageControl, 0);
    testing::ProcessEvents();
    if (pending) {
      ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
      ASSERT_TRUE(TypeAndPost(list->DBGrid, "CODE", "-О"));
      testing::ProcessEvents();
    }
    testing::ClickTab(tabs->PageControl, 1);
    testing::ProcessEvents();
    ASSERT_TRUE(ds->Locate("ID", kCardClient, {}));
    grid->SetFocus();
    grid->SelectVector(Vector(grid, "NAME")->Index());
    testing::PressKey(grid, VK_F2);
    TInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible());
    testing::PressKey(editor, VK_DELETE);
    EXPECT_EQ(editor->GetText(), "");
    std::string refusal;
    testing::AnswerModal([&refusal](TCustomForm* f) {
      refusal = testing::DescribeForm(f);
      f->SetModalResult(mrOk);
    });
    testing::PressKey(editor, 'S', {ssCtrl});
    testing::ProcessEvents();
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(Read("name", kCardClient), name);
    EXPECT_EQ(MainDM->RollbackAction->Enabled(), pending) << "only the code waits to be saved or undone";
    for (int i = 0; i < 2; ++i) {
      TWinControl* focused = grid->EditorMode() && grid->InplaceEditor()
                                 ? static_cast<TWinControl*>(grid->InplaceEditor())
                                 : static_cast<TWinControl*>(grid);
      testing::PressKey(focused, VK_ESCAPE);
      testing::ProcessEvents();
    }
    if (pending) rollback();
    EXPECT_FALSE(MainDM->CommitAction->Enabled());
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), kCardClient);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), name);
    EXPECT_EQ(Vector(grid, "NAME")->GetDisplayText(), name);
    EXPECT_EQ(Read("code", kGridClient), code);
    ASSERT_TRUE(ds->Locate("ID", kGridClient, {}));
    EXPECT_EQ(ds->FieldByName("CODE")->AsString(), code);
  }
}

// ---------------------------------------------------------------------------------------------
// Closing with a typed value still open: the main window closed as the window manager closes it
// (a close event: Alt+F4, the title bar's close box), a tree node chosen while the view beside the
// tree holds a row in edit.

class PgClosing : public PgMainRoad {
 protected:
  void SetUp() override {
    PgMainRoad::SetUp();
    if (IsSkipped()) return;
    List = OpenClients("kwt");
    ASSERT_NE(List, nullptr);
    Rows = List->DBGrid->DataSource()->DataSet();
  }
  // Client's NAME typed at its end in the list, the cell editor left open or closed with Enter
  // (the row is in edit then, nothing posted): the text the field is to hold.
  std::string TypeName(int Client, const std::string& Tail, bool Enter) {
    EXPECT_TRUE(Rows->Locate("ID", Client, {}));
    const std::string typed = Rows->FieldByName("NAME")->AsString() + Tail;
    TInplaceEdit* editor = TypeIntoCell(List->DBGrid, "NAME", Tail);
    EXPECT_NE(editor, nullptr);
    if (editor && Enter) testing::PressKey(editor, VK_RETURN);
    testing::ProcessEvents();
    EXPECT_EQ(Rows->State(), dsEdit);
    return typed;
  }
  // The next question answered Answer: its text goes into Question ("-" until one is asked).
  void AnswerNext(int Answer) {
    Question = "-";
    testing::AnswerModal([this, Answer](TCustomForm* f) {
      Question = testing::DescribeForm(f);
      f->SetModalResult(Answer);
    });
  }
  // The main window closed by the window manager, the question answered Answer: its text.
  std::string CloseAnswering(int Answer) {
    AnswerNext(Answer);
    QCloseEvent close;
    QCoreApplication::sendEvent(WidgetOf(W), &close);
    testing::ProcessEvents();
    return Question;
  }
  // "Да" to closing with a name in the list's row in edit: the server keeps it, the window goes.
  void RowInEditSavedOnYes(bool Manual, bool Enter) {
    if (Manual) ManualSaving();
    const std::string typed = TypeName(kGridClient, " (закрыто)", Enter);
    const std::string question = CloseAnswering(mrYes);
    EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
    EXPECT_TRUE(Application->Terminated()) << "the program ends";
    EXPECT_EQ(Read("name", kGridClient), typed);
  }

  TGridFrame* List = nullptr;
  TDataSet* Rows = nullptr;
  std::string Question;
};

// "Да" keeps the text still being typed in the cell editor as well as a row posted before.
TEST_F(PgClosing, YesKeepsTheTextStillInTheCellEditor) {
  ManualSaving();
  ASSERT_TRUE(Rows->Locate("ID", kCardClient, {}));
  const std::string code = Rows->FieldByName("CODE")->AsString() + "-З";
  ASSERT_TRUE(TypeAndPost(List->DBGrid, "CODE", "-З"));
  testing::ProcessEvents();
  const std::string typed = TypeName(kGridClient, " и последнее слово", false);
  ASSERT_TRUE(List->DBGrid->EditorMode());
  const std::string question = CloseAnswering(mrYes);
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Read("code", kCardClient), code);
  EXPECT_EQ(Read("name", kGridClient), typed);
}

// A row left in edit by Enter, nothing posted: closing asks and "Да" saves it, with either saving.
TEST_F(PgClosing, ManualSavingSavesARowInEditOnYes) { RowInEditSavedOnYes(true, true); }
TEST_F(PgClosing, AutomaticSavingSavesARowInEditOnYes) { RowInEditSavedOnYes(false, true); }
TEST_F(PgClosing, AutomaticSavingSavesAnOpenCellEditorOnYes) { RowInEditSavedOnYes(false, false); }

// "Отмена" keeps the window with the row still in edit and nothing saved; "Нет" then cancels the
// row and the window goes with the server's value kept.
TEST_F(PgClosing, CancelKeepsTheWindowAndNoDropsTheRow) {
  ManualSaving();
  const std::string name = Read("name", kGridClient);
  const std::string typed = TypeName(kGridClient, " (отменено)", true);
  std::string question = CloseAnswering(mrCancel);
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  ASSERT_FALSE(Application->Terminated()) << "the window stays";
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(Rows->State(), dsEdit);
  EXPECT_EQ(Rows->FieldByName("NAME")->AsString(), typed);
  EXPECT_EQ(Read("name", kGridClient), name);
  question = CloseAnswering(mrNo);
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Read("name", kGridClient), name);
}

// Another node chosen while the list beside the tree has a row in edit: "Отмена" stays on the
// list with the row in edit, "Да" saves it (automatic saving) and the new node opens.
TEST_F(PgClosing, ANewNodeAsksForTheRowInEditBesideTheTree) {
  const std::string typed = TypeName(kGridClient, " (узел)", true);
  TTreeNode* clients = F->DBTreeView->Selected();
  ASSERT_NE(clients, nullptr);
  TTreeNode* other = Find(F, "Справочники");
  ASSERT_NE(other, nullptr);
  AnswerNext(mrCancel);
  F->DBTreeView->SetSelected(other);
  testing::ProcessEvents();
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_EQ(F->DBTreeView->Selected(), clients);
  EXPECT_EQ(Rows->State(), dsEdit);
  EXPECT_NE(Read("name", kGridClient), typed);
  AnswerNext(mrYes);
  F->DBTreeView->SetSelected(other);
  testing::ProcessEvents();
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_EQ(Selected(F), "Справочники");
  EXPECT_EQ(Read("name", kGridClient), typed);
}

// A node reached by the go-to message (a link, the tree's Home) asks as a click does.
TEST_F(PgClosing, AGoToNodeAsksForTheRowInEditBesideTheTree) {
  const std::string typed = TypeName(kGridClient, " (goto)", true);
  TTreeNode* clients = F->DBTreeView->Selected();
  ASSERT_NE(clients, nullptr);
  TTreeNode* other = Find(F, "Справочники");
  ASSERT_NE(other, nullptr);
  const std::intptr_t id = DBNodeID(other).AsInteger();
  AnswerNext(mrCancel);
  F->Perform(WM_GOTONODE, id, 0);
  testing::ProcessEvents();
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_EQ(F->DBTreeView->Selected(), clients);
  EXPECT_EQ(Rows->State(), dsEdit);
  AnswerNext(mrYes);
  F->Perform(WM_GOTONODE, id, 0);
  testing::ProcessEvents();
  EXPECT_EQ(Selected(F), "Справочники");
  EXPECT_EQ(Read("name", kGridClient), typed);
}

// ---------------------------------------------------------------------------------------------
// The tree rebuilt (the refresh timers of "Параметры", "Обновить") while a name is typed in the
// list beside the tree.

class PgRefresh : public PgClosing {
 protected:
  void SetUp() override {
    PgClosing::SetUp();
    if (IsSkipped()) return;
    Spy.emplace(true);
    Spy->Step = [this](const std::string& T) { Rebuilds += T == "Обновление дерева ..."; };
  }
  void TearDown() override {
    Spy.reset();  // before the window it forwards to goes
    PgClosing::TearDown();
  }
  // What the user sees of the name he typed: the open editor's text, else the record's.
  std::string ShownName() const {
    TInplaceEdit* editor = List->DBGrid->InplaceEditor();
    return List->DBGrid->EditorMode() && editor ? editor->GetText() : Rows->FieldByName("NAME")->AsString();
  }
  std::optional<test::TStatusSpy> Spy;
  int Rebuilds = 0;
};

// A tick of either timer while the name is typed rebuilds nothing: the cell editor stays open
// with the text, the row in edit, the list and its node stay; closed with Enter, the row in edit
// still waits. Saved, the next tick rebuilds the tree and the user stays on his node with the same
// list.
TEST_F(PgRefresh, ATimersTickWaitsForWhatIsTypedAndKeepsTheNode) {
  RefreshEveryMinute();
  const std::string name = Read("name", kGridClient);
  const std::string typed = TypeName(kGridClient, " (timer)", false);
  TWeakRef list(List);
  for (const bool enter : {false, true}) {
    SCOPED_TRACE(enter ? "the row in edit" : "the cell editor open");
    if (enter) testing::PressKey(List->DBGrid->InplaceEditor(), VK_RETURN);
    PassAMinute();
    EXPECT_EQ(Rebuilds, 0);
    ASSERT_NE(list.Get(), nullptr) << "the list beside the tree stays";
    EXPECT_EQ(Selected(F), "Контрагенты");
    EXPECT_EQ(List->DBGrid->EditorMode(), !enter);
    EXPECT_EQ(Rows->State(), dsEdit);
    EXPECT_EQ(ShownName(), typed);
    EXPECT_EQ(Read("name", kGridClient), name);
  }
  testing::PressKey(List->DBGrid, 'S', {ssCtrl});
  testing::ProcessEvents();
  ASSERT_EQ(Rows->State(), dsBrowse);
  EXPECT_EQ(Read("name", kGridClient), typed);
  PassAMinute();
  EXPECT_EQ(Rebuilds, 1) << "nothing waits: the next tick rebuilds the tree";
  EXPECT_EQ(Selected(F), "Контрагенты");
  EXPECT_EQ(list.Get(), static_cast<TObject*>(List)) << "the same list, on its record";
  EXPECT_EQ(Rows->FieldByName("ID")->AsInteger(), kGridClient);
}

// "Обновить" asks as another node does: "Отменить" keeps the typed name and rebuilds nothing;
// "Да" saves it, rebuilds the tree and stays on the node with the same list; with nothing typed it
// asks nothing.
TEST_F(PgRefresh, ObnovitAsksForWhatIsTypedAndStaysOnTheNode) {
  const std::string typed = TypeName(kGridClient, " (обновить)", false);
  TWeakRef list(List);
  TMenuItem* refresh = Item("TreeReCreateMI");
  ASSERT_NE(refresh, nullptr);
  AnswerNext(mrCancel);
  refresh->Click();
  testing::ProcessEvents();
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_EQ(Rebuilds, 0);
  EXPECT_EQ(Rows->State(), dsEdit);
  EXPECT_EQ(ShownName(), typed);
  AnswerNext(mrYes);
  refresh->Click();
  testing::ProcessEvents();
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_EQ(Rebuilds, 1);
  EXPECT_EQ(Read("name", kGridClient), typed);
  EXPECT_EQ(Selected(F), "Контрагенты");
  EXPECT_EQ(list.Get(), static_cast<TObject*>(List));
  Question = "-";
  refresh->Click();
  testing::ProcessEvents();
  EXPECT_EQ(Question, "-") << "nothing typed: nothing asked";
  EXPECT_EQ(Rebuilds, 2);
  EXPECT_EQ(Selected(F), "Контрагенты");
}

// A script's RebuildTree asks as "Обновить" does: "Отменить" keeps the typed name and the view
// beside the tree and rebuilds nothing (the rebuild once replaced the view without a question).
TEST_F(PgRefresh, AScriptsRebuildAsksForWhatIsTyped) {
  const std::string typed = TypeName(kGridClient, " (сценарий)", false);
  TWeakRef list(List);
  AnswerNext(mrCancel);
  F->RebuildTree();
  testing::ProcessEvents();
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_EQ(Rebuilds, 0);
  EXPECT_EQ(Rows->State(), dsEdit);
  EXPECT_EQ(ShownName(), typed);
  EXPECT_EQ(list.Get(), static_cast<TObject*>(List));
  Rows->Cancel();
}

// Alt+Y as an X11 keyboard sends it (with the text "y"), pressed in the list's name cell: the
// tree module's action, hidden, hides the content beside the tree and types nothing; pressed again
// (in the tree) it shows the list again. No other key with Alt or Ctrl held types into a cell or
// opens its editor, and moving down afterwards saves nothing.
TEST_F(PgClosing, AltYTogglesTheContentAndAltOrCtrlKeysTypeNothing) {
  TTreeDM* tree = F->TreeData();
  ASSERT_NE(tree, nullptr);
  TAction* view = tree->ViewClientAction;
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->Checked());
  const std::string name = Read("name", kGridClient);
  ASSERT_TRUE(Rows->Locate("ID", kGridClient, {}));
  TQORCustomDBGrid* grid = List->DBGrid;
  grid->SetFocus();
  grid->SelectVector(Vector(grid, "NAME")->Index());
  testing::PressQtKey(grid, Qt::Key_Y, Qt::AltModifier, "y");
  testing::ProcessEvents();
  EXPECT_FALSE(view->Checked()) << "Alt+Y hides the content";
  EXPECT_EQ(testing::FindControl(W, "ClientsGrid"), nullptr);
  EXPECT_TRUE(Grab(W, "closing_alt_y_hidden.png"));
  F->DBTreeView->SetFocus();
  testing::PressQtKey(F->DBTreeView, Qt::Key_Y, Qt::AltModifier, "y");
  testing::ProcessEvents();
  EXPECT_TRUE(view->Checked()) << "Alt+Y shows it again";
  List = Cast<TGridFrame>(testing::FindControl(W, "ClientsGrid"));
  ASSERT_NE(List, nullptr);
  grid = List->DBGrid;
  Rows = grid->DataSource()->DataSet();
  ASSERT_TRUE(Rows && Rows->Active());
  EXPECT_EQ(Read("name", kGridClient), name);

  ASSERT_TRUE(Rows->Locate("ID", kGridClient, {}));
  grid->SetFocus();
  grid->SelectVector(Vector(grid, "NAME")->Index());
  const struct {
    int Key;
    Qt::KeyboardModifiers Mods;
    const char* Text;
  } keys[] = {
      {Qt::Key_1, Qt::AltModifier, "1"},
      {Qt::Key_1, Qt::ControlModifier, "1"},
      {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, "z"},
      {0x0436, Qt::AltModifier, "ж"},  // Alt and Ctrl with a Russian layout's letter
      {0x0436, Qt::ControlModifier, "ж"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Text);
    testing::PressQtKey(grid, k.Key, k.Mods, QString::fromUtf8(k.Text));
    testing::ProcessEvents();
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(Rows->State(), dsBrowse);
    EXPECT_EQ(Rows->FieldByName("NAME")->AsString(), name);
  }
  testing::PressKey(grid, VK_DOWN);
  testing::ProcessEvents();
  EXPECT_EQ(Read("name", kGridClient), name);
  // A plain letter still starts the editor with it.
  testing::PressQtKey(grid, Qt::Key_Y, Qt::NoModifier, "y");
  testing::ProcessEvents();
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(Rows->State(), dsEdit);
  Rows->Cancel();
}

// Alt+Y hiding the content beside the tree while a name typed into the list is not saved asks as
// closing does: "Отмена" keeps the list shown with the row in edit and the editor's text, "Нет"
// hides it with the server's value kept, "Да" saves the row (left in edit by Enter, or still in
// the open editor) and hides it. Each time Alt+Y in the tree shows the list again.
TEST_F(PgClosing, AltYAsksForTheRowInEditBeforeHidingTheContent) {
  TAction* view = F->TreeData() ? F->TreeData()->ViewClientAction : nullptr;
  ASSERT_NE(view, nullptr);
  const std::string name = Read("name", kGridClient);
  const auto altY = [](TWinControl* Target) {
    testing::PressQtKey(Target, Qt::Key_Y, Qt::AltModifier, "y");
    testing::ProcessEvents();
  };
  const auto showAgain = [&] {
    F->DBTreeView->SetFocus();
    altY(F->DBTreeView);
    ASSERT_TRUE(view->Checked());
    List = Cast<TGridFrame>(testing::FindControl(W, "ClientsGrid"));
    ASSERT_NE(List, nullptr);
    Rows = List->DBGrid->DataSource()->DataSet();
    ASSERT_TRUE(Rows && Rows->Active());
  };
  // The key where the user is: the open editor, else the grid.
  const auto focused = [this]() -> TWinControl* {
    TInplaceEdit* editor = List->DBGrid->InplaceEditor();
    return editor && List->DBGrid->EditorMode() ? static_cast<TWinControl*>(editor) : List->DBGrid;
  };

  std::string typed = TypeName(kGridClient, " (Alt+Y)", false);
  AnswerNext(mrCancel);
  altY(focused());
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_TRUE(view->Checked()) << "Отмена keeps the content shown";
  ASSERT_EQ(testing::FindControl(W, "ClientsGrid"), List) << "the list and its row are gone";
  EXPECT_EQ(Rows->State(), dsEdit);
  EXPECT_TRUE(List->DBGrid->EditorMode());
  EXPECT_EQ(List->DBGrid->InplaceEditor()->GetText(), typed);
  EXPECT_EQ(Read("name", kGridClient), name);

  AnswerNext(mrNo);
  altY(focused());
  EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
  EXPECT_FALSE(view->Checked()) << "Нет hides the content";
  EXPECT_EQ(testing::FindControl(W, "ClientsGrid"), nullptr);
  EXPECT_EQ(Read("name", kGridClient), name);
  showAgain();

  for (const bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "row left in edit by Enter" : "text in the open editor");
    typed = TypeName(kGridClient, enter ? " (Alt+Y, Enter)" : " (Alt+Y, editor)", enter);
    AnswerNext(mrYes);
    altY(focused());
    EXPECT_NE(Question.find("Сохранить изменения?"), std::string::npos) << Question;
    EXPECT_FALSE(view->Checked()) << "Да hides the content";
    EXPECT_EQ(testing::FindControl(W, "ClientsGrid"), nullptr);
    EXPECT_EQ(Read("name", kGridClient), typed);
    showAgain();
  }
}

// ---------------------------------------------------------------------------------------------
// The utility dialogs in the program on the demo database: the calendar and the session date,
// the calculator and the calendar from a grid's Select (F7), and the search form (F4).

TDateTime FixedNow() { return EncodeDate(2026, 3, 10) + 0.5; }

class PgDialogs : public PgMainRoad {
 protected:
  void SetUp() override {
    PgMainRoad::SetUp();
    if (IsSkipped()) return;
    SetDateTimeSource(&FixedNow);
    SetQORDefaultDate(0);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      SetDateTimeSource(nullptr);
      SetQORDefaultDate(0);
      Exec("UPDATE users SET \"ACTIVE\" = true WHERE \"UNAME\" = 'orlova'");
      Exec("UPDATE sessiondates SET spdate = NULL");
    }
    PgMainRoad::TearDown();
  }
  // The user's session date as the server keeps it ("NULL", or "-" without a row).
  std::string SessionDate(const std::string& User) {
    return PgBrowser::Read("SELECT coalesce(to_char(s.spdate, 'DD.MM.YYYY'), 'NULL') FROM sessiondates s "
                           "JOIN users u ON u.\"ID\" = s.userid WHERE u.\"UNAME\" = '" + User + "'");
  }
  // The column of the field current in a focused grid whose actions are up to date.
  static void SelectField(TQORCustomDBGrid* Grid, const std::string& Field) {
    if (TQORDBVector* v = Vector(Grid, Field)) Grid->SelectVector(v->Index());
    Grid->SetFocus();
    testing::ProcessEvents();
    Application->Idle();
  }
  static int SearchRowOf(TQORSearchGrid* Grid, const std::string& Field) {
    for (int r = 0; r < Grid->RowsCount(); ++r)
      if (Grid->SearchRow(r)->PropDesc && Grid->SearchRow(r)->PropDesc->GetName() == Field) return r;
    return -1;
  }
};

// Ctrl+Shift+D: another day is stored as the session date and becomes the default date; the
// calendar opens on it next time; today clears both.
TEST_F(PgDialogs, TheSessionDateIsKeptByTheServerAndIsTheDefaultDate) {
  LogIn("kwt");
  std::vector<TDateTime> shown;
  auto choose = [&](TDateTime Day, const char* Png) {
    testing::AnswerModal([&shown, Day, Png](TCustomForm* f) {
      auto* cal = Cast<TCalendarForm>(f);
      ASSERT_NE(cal, nullptr) << testing::DescribeForm(f);
      EXPECT_EQ(cal->Caption(), "Календарь");
      shown.push_back(cal->MonthCalendar->Date());
      cal->MonthCalendar->SetDate(Day);
      if (Png) Grab(cal, Png);
      testing::Click(cal->OkBtn);
    });
    testing::PressKey(W, 'D', {ssCtrl, ssShift});
    testing::ProcessEvents();
  };
  choose(EncodeDate(2026, 3, 5), "calendar-session.png");
  EXPECT_EQ(SessionDate("kwt"), "05.03.2026");
  EXPECT_EQ(QORDefaultDate(), EncodeDate(2026, 3, 5));
  SetNextRootArgs(nullptr);
  choose(EncodeDate(2026, 3, 10), nullptr);
  EXPECT_EQ(shown, (std::vector<TDateTime>{EncodeDate(2026, 3, 10), EncodeDate(2026, 3, 5)}));
  EXPECT_EQ(SessionDate("kwt"), "NULL");
  EXPECT_EQ(QORDefaultDate(), Date()) << "today: the default date is cleared";
}

// A post the server refuses: its message is shown, the calendar stays open and the default date
// stays as it was.
TEST_F(PgDialogs, ARefusedSessionDateLeavesTheDefaultDateAsItWas) {
  LogIn("orlova");
  SetQORDefaultDate(EncodeDate(2026, 1, 1));
  std::string box;
  bool stayed = false;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* cal = Cast<TCalendarForm>(f);
    ASSERT_NE(cal, nullptr) << testing::DescribeForm(f);
    // No longer a user the server serves (his role leaves the program's users): the post is refused.
    Exec("UPDATE users SET \"ACTIVE\" = false WHERE \"UNAME\" = 'orlova'");
    cal->MonthCalendar->SetDate(EncodeDate(2026, 3, 6));
    testing::AnswerModal([&box](TCustomForm* b) {
      box = testing::DescribeForm(b);
      b->SetModalResult(mrOk);
    });
    testing::Click(cal->OkBtn);
    testing::ProcessEvents();
    stayed = cal->ModalResult() == mrNone;
    testing::Click(cal->CancelBtn);
  });
  MainDM->CalendarAction->Execute();
  testing::ProcessEvents();
  EXPECT_NE(box.find("Внимание!"), std::string::npos) << box;
  EXPECT_NE(box.find("fp_session_u"), std::string::npos) << "the server's message: " << box;
  EXPECT_TRUE(stayed);
  EXPECT_EQ(QORDefaultDate(), EncodeDate(2026, 1, 1));
  EXPECT_NE(SessionDate("orlova"), "06.03.2026");
}

// F7 on the clients' contract date (the Select action passes False last): the calendar shows
// the session date and the chosen day is written into the record. Opened with an integer last,
// it shows the date before it; one before 1900 is replaced by today.
TEST_F(PgDialogs, TheCalendarShowsTheSessionDateOrTheCallersDate) {
  Exec("INSERT INTO sessiondates (userid, spdate) VALUES (3, '2026-02-20') "
       "ON CONFLICT (userid) DO UPDATE SET spdate = EXCLUDED.spdate");
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TQORDBGrid* grid = clients->DBGrid;
  TDataSet* list = grid->DataSource()->DataSet();
  SelectField(grid, "ADATE");
  TDateTime shown = 0;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* cal = Cast<TCalendarForm>(f);
    ASSERT_NE(cal, nullptr) << testing::DescribeForm(f);
    shown = cal->MonthCalendar->Date();
    cal->MonthCalendar->SetDate(EncodeDate(2026, 2, 25));
    testing::Click(cal->OkBtn);
  });
  testing::PressKey(grid, VK_F7);
  testing::ProcessEvents();
  EXPECT_EQ(shown, EncodeDate(2026, 2, 20));
  EXPECT_EQ(list->State(), dsEdit);
  EXPECT_EQ(list->FieldByName("ADATE")->AsDateTime(), EncodeDate(2026, 2, 25));
  list->Cancel();
  EXPECT_EQ(SessionDate("kwt"), "20.02.2026") << "a caller's choice is no session date";

  TAutoFree<TComponent> caller(New<TComponent>(nullptr));
  for (auto [given, expected] : {std::pair{EncodeDate(2020, 1, 31), EncodeDate(2020, 1, 31)},
                                 std::pair{EncodeDate(1800, 1, 1), Date()}}) {
    SetNextRootArgs(New<TYA>(caller.get(), std::initializer_list<TVarRec>{static_cast<TObject*>(caller.get()),
                                                                           static_cast<TObject*>(grid), given, 0}));
    testing::AnswerModal([&](TCustomForm* f) {
      shown = Cast<TCalendarForm>(f)->MonthCalendar->Date();
      testing::Click(Cast<TCalendarForm>(f)->OkBtn);
    });
    EXPECT_EQ(RunModalForm(DateFormClass, *DateFormRef), mrOk);
    EXPECT_EQ(shown, expected);
    ASSERT_NE(NextRootArgs, nullptr);
    EXPECT_EQ(NextRootArgs->LastArg()->GetAsFloat(), expected);
    SetNextRootArgs(nullptr);
  }
}

// F7 on the employees' salary (a float): the calculator shows it with six decimals, grouped; the
// confirmed result is written into the record and posted to the server.
TEST_F(PgDialogs, TheCalculatorEditsTheSalaryOfAnEmployee) {
  TGridFrame* employees = OpenBook("kwt", "Сотрудники", "EmployeesGrid");
  ASSERT_NE(employees, nullptr);
  TQORDBGrid* grid = employees->DBGrid;
  TDataSet* list = grid->DataSource()->DataSet();
  const int id = list->FieldByName("ID")->AsInteger();
  const double salary = list->FieldByName("SALARY")->AsFloat();
  SelectField(grid, "SALARY");
  std::string shown, formula;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* calc = Cast<TCalculatorForm>(f);
    ASSERT_NE(calc, nullptr) << testing::DescribeForm(f);
    shown = calc->ResultValue->Caption();
    formula = calc->CalcComboBox->GetText();
    testing::TypeText(calc->CalcComboBox, "+1000");
    testing::PressKey(calc->CalcComboBox, VK_RETURN);
    testing::ProcessEvents();
    Grab(calc, "calculator-salary.png");
    testing::Click(calc->OkBtn);
  });
  testing::PressKey(grid, VK_F7);
  testing::ProcessEvents();
  EXPECT_EQ(shown, FormatFloat(",0.000000", salary));
  EXPECT_EQ(formula, FloatToStr(salary));
  EXPECT_EQ(list->FieldByName("SALARY")->AsFloat(), salary + 1000);
  list->Post();
  testing::ProcessEvents();
  EXPECT_EQ(StrToFloat(PgBrowser::Read("SELECT salary FROM employees WHERE id = " + std::to_string(id))),
            salary + 1000);
  Exec("UPDATE employees SET salary = " + FloatToStr(salary) + " WHERE id = " + std::to_string(id));
}

// F4 over the clients: the searchable fields with the cell's value; the calendar on a range; the
// pick list; OK re-reads the list with the matching rows; the search is offered next time and
// the fixed filter survives reopening.
TEST_F(PgDialogs, TheSearchFormFiltersTheClients) {
  TGridFrame* clients = OpenClients("kwt");
  ASSERT_NE(clients, nullptr);
  TQORDBGrid* grid = clients->DBGrid;
  TDataSet* list = grid->DataSource()->DataSet();
  SelectField(grid, "NAME");
  const std::string current = list->FieldByName("NAME")->AsString();
  std::string prefilled, range, picked, firstPick;
  std::vector<std::string> titles;
  int pickCount = 0;
  bool keptRecord = false;
  std::vector<bool> dropped;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* form = Cast<TSearchForm>(f);
    ASSERT_NE(form, nullptr) << testing::DescribeForm(f);
    TQORSearchGrid* g = form->SearchGrid;
    EXPECT_EQ(form->Caption(), "Поиск");
    for (int r = 0; r < g->RowsCount(); ++r) titles.push_back(g->SearchRow(r)->PropDesc->GetName());
    const int name = SearchRowOf(g, "NAME"), adate = SearchRowOf(g, "ADATE");
    ASSERT_GE(name, 0);
    ASSERT_GE(adate, 0);
    EXPECT_EQ(g->Row(), name);
    prefilled = g->GetCellText(0, name);
    Grab(form, "search-prefilled.png");
    // The calendar on a range starts on its end; the day chosen replaces its start.
    testing::Click(form->ClearBtn);
    g->SetCellText(0, adate, "01.01.2020..31.01.2020");
    g->SetRow(adate);
    TDateTime startedOn = 0;
    testing::AnswerModal([&](TCustomForm* c) {
      auto* cal = Cast<TCalendarForm>(c);
      ASSERT_NE(cal, nullptr) << testing::DescribeForm(c);
      startedOn = cal->MonthCalendar->Date();
      cal->MonthCalendar->SetDate(EncodeDate(2020, 1, 15));
      testing::Click(cal->OkBtn);
    });
    testing::PressKey(g, VK_F7);
    EXPECT_EQ(startedOn, EncodeDate(2020, 1, 31));
    range = g->GetCellText(0, adate);
    g->SetCellText(0, adate, "");
    // The pick list of the names: the heading, then the loaded values.
    g->SetRow(name);
    testing::AnswerModal([&](TCustomForm* p) {
      auto* pick = Cast<TSearchSelectForm>(p);
      ASSERT_NE(pick, nullptr) << testing::DescribeForm(p);
      firstPick = pick->SearchGrid->Cells(1, 0);
      pickCount = pick->SearchGrid->RowCount();
      pick->SearchGrid->SetRow(1);
      Grab(pick, "search-picklist.png");
      testing::Click(pick->OkBtn);
    });
    const Variant before = list->FieldByName("ID")->Value();
    form->WizSelectedFieldMIClick(nullptr);
    keptRecord = VarsEqual(list->FieldByName("ID")->Value(), before);
    picked = g->GetCellText(0, name);
    // F2 in the condition box opens its list, F2 again closes it.
    form->ConditionComboBox->SetFocus();
    testing::PressKey(form->ConditionComboBox, VK_F2);
    dropped.push_back(form->ConditionComboBox->DroppedDown());
    testing::PressKey(form->ConditionComboBox, VK_F2);
    dropped.push_back(form->ConditionComboBox->DroppedDown());
    Grab(form, "search-typed.png");
    testing::Click(form->OkBtn);
  });
  testing::PressKey(grid, VK_F4);
  testing::ProcessEvents();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "ADATE"), 1);
  EXPECT_NE(prefilled.find(current), std::string::npos) << prefilled << " / " << current;
  EXPECT_EQ(range, "15.01.2020..31.01.2020");
  EXPECT_EQ(firstPick, "Наименование");
  EXPECT_GT(pickCount, 20);
  EXPECT_TRUE(keptRecord) << "the list has key fields: back on the record that was current";
  EXPECT_EQ(dropped, (std::vector<bool>{true, false}));
  ASSERT_FALSE(picked.empty());
  ASSERT_GT(list->RecordCount(), 0);
  for (list->First(); !list->Eof(); list->Next())
    EXPECT_TRUE(StartsWithFolded(list->FieldByName("NAME")->AsString(), LowerCase(picked)))
        << list->FieldByName("NAME")->AsString();

  // Next time: the search is in the history; the fixed filter is kept over reopening.
  std::vector<std::string> history;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* form = Cast<TSearchForm>(f);
    ASSERT_NE(form, nullptr);
    for (int i = 0; i < form->ConditionComboBox->Items()->Count(); ++i)
      history.push_back(form->ConditionComboBox->Items()->Strings(i));
    form->SaveFilterCheckBox->SetChecked(true);
    testing::Click(form->CancelBtn);
  });
  testing::PressKey(grid, VK_F4);
  testing::ProcessEvents();
  EXPECT_GE(history.size(), 2u);
  bool fixed = false;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* form = Cast<TSearchForm>(f);
    ASSERT_NE(form, nullptr);
    fixed = form->SaveFilterCheckBox->Checked();
    form->SaveFilterCheckBox->SetChecked(false);
    testing::Click(form->CancelBtn);
  });
  testing::PressKey(grid, VK_F4);
  testing::ProcessEvents();
  EXPECT_TRUE(fixed);
}

// A wrong condition keeps the form open with the editor on the wrong cell; "NaN" in a number
// cell gives the number warning and no calculator.
TEST_F(PgDialogs, AWrongConditionKeepsTheSearchFormOpen) {
  TGridFrame* employees = OpenBook("kwt", "Сотрудники", "EmployeesGrid");
  ASSERT_NE(employees, nullptr);
  TQORDBGrid* grid = employees->DBGrid;
  SelectField(grid, "SALARY");
  std::string warning, nanWarning;
  bool open = false, editing = false;
  int wrongRow = -1, rowAfter = -2;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* form = Cast<TSearchForm>(f);
    ASSERT_NE(form, nullptr) << testing::DescribeForm(f);
    TQORSearchGrid* g = form->SearchGrid;
    testing::Click(form->ClearBtn);
    wrongRow = SearchRowOf(g, "SALARY");
    g->SetCellText(0, wrongRow, "NaN");
    g->SetRow(wrongRow);
    testing::AnswerModal([&nanWarning](TCustomForm* b) {
      nanWarning = testing::DescribeForm(b);
      b->SetModalResult(mrOk);
    });
    testing::PressKey(g, VK_F7);  // no calculator follows: nothing else is answered
    g->SetRow(0);
    g->SetCellText(0, wrongRow, "12..abc");
    testing::AnswerModal([&warning](TCustomForm* b) {
      warning = testing::DescribeForm(b);
      b->SetModalResult(mrOk);
    });
    testing::Click(form->OkBtn);
    testing::ProcessEvents();
    open = form->ModalResult() == mrNone;
    rowAfter = g->Row();
    editing = g->InplaceEditor() && g->InplaceEditor()->Visible();
    testing::Click(form->CancelBtn);
  });
  testing::PressKey(grid, VK_F4);
  testing::ProcessEvents();
  EXPECT_NE(nanWarning.find("Неверное числовое значение"), std::string::npos) << nanWarning;
  EXPECT_FALSE(warning.empty());
  EXPECT_TRUE(open);
  EXPECT_EQ(rowAfter, wrongRow);
  EXPECT_TRUE(editing);
}

// The client frame's find first runs the real form: its grid gets the tree's list, and the
// condition applied there finds the node.
TEST_F(PgDialogs, TheTreesFindRunsTheRealSearchForm) {
  ASSERT_TRUE(LogInToBooks());
  bool hadList = false;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* form = Cast<TSearchForm>(f);
    ASSERT_NE(form, nullptr) << testing::DescribeForm(f);
    hadList = form->SearchGrid->DataSet() != nullptr;
    const int name = SearchRowOf(form->SearchGrid, "NAME");
    ASSERT_GE(name, 0);
    form->SearchGrid->SetCellText(0, name, "Договор № 7*");
    testing::Click(form->OkBtn);
  });
  F->FindFirstActionExecute(nullptr);
  testing::ProcessEvents();
  EXPECT_TRUE(hadList);
  EXPECT_EQ(F->GetObjectID(), 106);
  EXPECT_EQ(SearchForm, nullptr) << "freed by its opener";
}

}  // namespace
}  // namespace qor
