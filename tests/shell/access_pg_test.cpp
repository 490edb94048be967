// The access rights on the test cluster's demo database: "kwt" opens the access window with
// Ctrl+Shift+U and grants and denies on the server; the node types decide what the operations list
// asks for; "Обновить" keeps the expanded nodes; a shortcut is made through the drop menu; a user
// who is not an administrator is refused by the server; the component access module and frame
// over the counterparties; the executor the administrator gave the right deletes, another does not.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "controls/qorgroupbox.h"
#include "core/qorcls.h"
#include "data/qordatasource.h"
#include "data/qordb.h"
#include "data/qordsroutines.h"
#include "platform/db/db.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorlib99.h"
#include "shell/qoraccessdm.h"
#include "shell/qoraccessf.h"
#include "shell/qoraccessfr.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbasef.h"
#include "shell/qorbrowf.h"
#include "shell/qorgridfr.h"
#include "shell/qoropf.h"
#include "shell/qormainf.h"
#include "shell/qormdm.h"
#include "shell/qorshellinit.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"
#include "tests/shell/pgbrowserbase.h"

namespace qor {
namespace {

using test::Grab;
using test::TAtEnd;

class PgAccess : public test::PgBrowserBase {
 protected:
  // An entry of the user on the object as the server holds it: "granted,denied,child" or "-".
  std::string Entry(int Uid, int Node, int Form, int Oper) const {
    return Read("SELECT concat_ws(',', granted, denied, child) FROM access_rights WHERE uid = " + std::to_string(Uid) +
                " AND nodeid = " + std::to_string(Node) + " AND formid = " + std::to_string(Form) +
                " AND typeid = " + std::to_string(Oper));
  }
  // The access window as Ctrl+Shift+U opens it.
  TAccessForm* OpenAccessForm() {
    testing::PressKey(BrowForm, 'U', TShiftState{ssCtrl, ssShift});
    testing::ProcessEvents();
    return Cast<TAccessForm>(AccessForm);
  }
  static TTreeNode* FindNode(TDBTreeView* Tree, const Variant& ID) {
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
      if (VarsEqual(DBNodeID(n), ID)) return n;
    return nullptr;
  }
  static TGridVector* Column(TQORCustomDBGrid* Grid, const std::string& FieldName) {
    for (int i = 0; Grid->Vectors() && i < Grid->Vectors()->Count(); ++i) {
      auto* v = Cast<TQORDBVector>(Grid->Vectors()->GetItem(i));
      if (v && v->Field() && v->Field()->FieldName() == FieldName) return v;
    }
    return nullptr;
  }
  static bool Locate(TDataSet* DataSet, const char* Field, int Value) {
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
      if (DataSet->FieldByName(Field)->AsInteger() == Value) return true;
    return false;
  }
  // "kwt" logged in, the window opened on the user Uid and the node Node.
  TAccessForm* FormOn(const char* User, int Uid, int Node) {
    LogIn(User);
    TAccessForm* f = OpenAccessForm();
    if (!f) return nullptr;
    f->DBTreeView->SelectID(Node);
    testing::ProcessEvents();
    EXPECT_TRUE(Locate(f->UserTable(), "UID", Uid));
    testing::ProcessEvents();
    return f;
  }
};

TEST_F(PgAccess, KwtOpensTheAccessWindowWithCtrlShiftU) {
  LogIn("kwt");
  TAccessForm* f = OpenAccessForm();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->Caption(), "Настройка доступа");
  EXPECT_EQ(f->Owner(), MainDM);
  // The lists open in the Part's order, the tree on the access tree's top.
  for (TDataSet* ds : {f->RootQ(), f->PathQ(), f->NodesQ(), f->UserTable(), f->OperTable(), f->OneOperTable()}) {
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(ds->Active()) << ds->Name();
  }
  TTreeNode* top = f->DBTreeView->Items()->GetFirstNode();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Text(), "Права доступа");
  f->DBTreeView->SelectID(-1111);
  testing::ProcessEvents();
  ASSERT_TRUE(Locate(f->UserTable(), "UID", 6));
  testing::ProcessEvents();
  EXPECT_EQ(f->OperTable()->RecordCount(), 8);
  EXPECT_TRUE(Grab(f, "access-form.png"));
}

// The node's type decides the operations' owner (TRID), the control (FORMID) and the panel of the
// check box "- распространить на потомков".
TEST_F(PgAccess, TheNodeTypeDecidesTheOwnerTheControlAndTheChildPanel) {
  TAccessForm* f = FormOn("kwt", 6, -131);
  ASSERT_NE(f, nullptr);
  struct {
    int Node, Type, Owner, Form;
    bool ChildPanel;
  } cases[] = {
      {-135, -300350, -134, -135, false},  // a tab sheet inside a form: the form's operations
      {-137, -300200, -134, -137, false},  // a grid on that tab sheet: still the form's
      {-134, -350000, -134, 0, false},     // the form itself
      {-133, -400000, -133, 0, true},      // the forms' folder passes rights on
      {-1111, 3, -1111, 0, true},          // an object
  };
  for (const auto& c : cases) {
    f->DBTreeView->SelectID(c.Node);
    testing::ProcessEvents();
    ASSERT_TRUE(VarsEqual(DBNodeID(f->DBTreeView->Selected()), Variant(c.Node))) << c.Node;
    EXPECT_EQ(NodeTypeID(f->DBTreeView->Selected()), c.Type) << c.Node;
    EXPECT_EQ(GetParamValue(f->OperTable(), "TRID").AsInteger(), c.Owner) << c.Node;
    EXPECT_EQ(GetParamValue(f->OperTable(), "FORMID").AsInteger(), c.Form) << c.Node;
    EXPECT_EQ(GetParamValue(f->OneOperTable(), "FORMID").AsInteger(), c.Form) << c.Node;
    EXPECT_EQ(GetParamValue(f->OneOperTable(), "PARENTID").AsInteger(), c.Node) << c.Node;
    EXPECT_EQ(f->ChildPanel->Visible(), c.ChildPanel) << c.Node;
    EXPECT_FALSE(f->ChildCheckBox->Checked()) << c.Node;
    // The controls' operations inside a form, the objects' elsewhere.
    EXPECT_EQ(f->OperTable()->RecordCount(), c.Form != 0 ? 3 : 8) << c.Node;
  }
}

// Clicks on "GRANTED" and "DENIED" as the server stores them, read back on a connection of its own:
// each excludes the other, a second click clears, "CHILD" follows the check box, a grant-only
// operation never toggles "DENIED".
TEST_F(PgAccess, GrantAndDenyClicksAreStoredOnTheServer) {
  TAtEnd restore{[this] {
    Exec("DELETE FROM access_rights WHERE uid = 7 AND nodeid IN (112, 110)");
  }};
  TAccessForm* f = FormOn("kwt", 7, -1112);
  ASSERT_NE(f, nullptr);
  TQORCustomDBGrid* grid = f->GridFrameTypeAccess->DBGrid;
  TGridVector* granted = Column(grid, "GRANTED");
  TGridVector* denied = Column(grid, "DENIED");
  TGridVector* name = Column(grid, "NAME");
  ASSERT_TRUE(granted && denied && name);
  TDataSet* oper = f->OperTable();
  struct {
    int Oper;
    TGridVector* Cell;
    bool Child;
    const char* Stored;
  } steps[] = {
      {3, denied, false, "f,t,f"},   // denied
      {3, granted, false, "t,f,f"},  // granted clears denied
      {3, granted, false, "-"},      // a second click clears it
      {3, name, false, "-"},         // another column changes nothing
      {2, denied, true, "f,t,t"},    // "CHILD" from the check box
      {-311001, granted, false, "t,f,f"},
      {-311001, denied, false, "-"},  // a grant-only operation: granted cleared, never denied
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(Locate(oper, "TYPEID", s.Oper));
    testing::ProcessEvents();
    f->ChildCheckBox->SetChecked(s.Child);
    f->GridFrameTypeAccessDBGridCellClick(s.Cell);
    testing::ProcessEvents();
    EXPECT_EQ(oper->State(), dsBrowse);
    EXPECT_EQ(Entry(7, 112, 0, s.Oper), s.Stored) << s.Oper;
  }
  // "Права установлены для": the user's setting of the operation on the node, re-read.
  ASSERT_TRUE(Locate(oper, "TYPEID", 2));
  testing::ProcessEvents();
  ASSERT_TRUE(Locate(f->OneOperTable(), "SENDER", 7));
  EXPECT_TRUE(f->OneOperTable()->FieldByName("DENIED")->AsBoolean());
  // Read as the columns "Разрешено", "Запрещено" and "Потомкам" show them: Да and Нет.
  for (const auto& [ds, field, shown] : {std::tuple{oper, "GRANTED", "Нет"}, std::tuple{oper, "DENIED", "Да"},
                                         std::tuple{oper, "CHILD", "Да"},
                                         std::tuple{f->OneOperTable(), "DENIED", "Да"},
                                         std::tuple{f->OneOperTable(), "GRANTED", "Нет"}}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(ds->FieldByName(field)->DisplayText(), shown);
  }
  EXPECT_TRUE(Grab(f, "access-yes-no.png"));
}

// A user who is not an administrator gets the server's refusal: nothing is stored, and the row,
// which held nothing but the refused click, is given up with it; nothing is pending for the save
// either (the commit action stays off), so that closing asks nothing (the access window hidden,
// the main window's close finds nothing to offer). With automatic saving and with manual saving.
TEST_F(PgAccess, ANonAdministratorsClickIsRefusedByTheServer) {
  TAccessForm* f = FormOn("petrov", 6, -1111);
  ASSERT_NE(f, nullptr);
  TDataSet* oper = f->OperTable();
  const std::string before = Entry(6, 111, 0, 3);
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual saving" : "automatic saving");
    if (manual) {
      testing::AnswerModal([](TCustomForm* o) {
        Cast<TOpForm>(o)->AutosaveCB->SetChecked(false);
        testing::Click(Cast<TOpForm>(o)->OkBtn);
      });
      MainDM->OpAction->Execute();
      testing::ProcessEvents();
    }
    f->Show();
    testing::ProcessEvents();
    ASSERT_TRUE(Locate(oper, "TYPEID", 3));
    const std::string shown = oper->FieldByName("GRANTED")->DisplayText();
    ASSERT_FALSE(MainDM->CommitAction->Enabled());
    for (const char* field : {"GRANTED", "DENIED"}) {
      SCOPED_TRACE(field);
      try {
        f->GridFrameTypeAccessDBGridCellClick(Column(f->GridFrameTypeAccess->DBGrid, field));
        ADD_FAILURE() << "no refusal";
      } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("Недостаточно прав: права доступа назначает только администратор"), std::string::npos)
            << e.Message();
      }
      EXPECT_EQ(oper->State(), dsBrowse);
      EXPECT_EQ(oper->FieldByName("GRANTED")->DisplayText(), shown);
      EXPECT_EQ(Entry(6, 111, 0, 3), before);
      EXPECT_FALSE(MainDM->CommitAction->Enabled()) << "nothing waits for the save";
    }
    f->Close();
    testing::ProcessEvents();
    EXPECT_EQ(TMainDM::AskAndPostRows(nullptr, false), mrNone) << "no row to offer";
    EXPECT_TRUE(MainDM->SaveBeforeClosing(nullptr, true)) << "closing asks nothing";
    for (const std::string& failure : testing::TakeFailures()) ADD_FAILURE() << failure;
  }
}

// "Обновить" reads the tree anew and expands again what was expanded; the selection stays.
TEST_F(PgAccess, RefreshKeepsTheExpandedNodes) {
  TAccessForm* f = FormOn("kwt", 6, -135);
  ASSERT_NE(f, nullptr);
  for (int id : {-131, -133, -134}) {
    TTreeNode* n = FindNode(f->DBTreeView, id);
    ASSERT_NE(n, nullptr) << id;
    n->Expand(false);
  }
  testing::ProcessEvents();
  f->TreeReCreateMIClick(nullptr);
  testing::ProcessEvents();
  EXPECT_TRUE(f->DBTreeView->Visible());
  for (int id : {-131, -133, -134}) {
    TTreeNode* n = FindNode(f->DBTreeView, id);
    ASSERT_NE(n, nullptr) << id;
    EXPECT_TRUE(n->Expanded()) << id;
  }
  ASSERT_NE(f->DBTreeView->Selected(), nullptr);
  EXPECT_TRUE(VarsEqual(DBNodeID(f->DBTreeView->Selected()), Variant(-135)));
}

// The right-button drag: a drop on another node offers the menu, whose "Создать ярлык" makes the
// shortcut on the server; a drop on the node itself or on empty space shows no menu.
TEST_F(PgAccess, AShortcutThroughTheDropMenuAndNoMenuOnItselfOrEmptySpace) {
  TAtEnd restore{[this] {
    Exec("DELETE FROM nodes WHERE parentid = -132 AND itemid IN (SELECT id FROM items WHERE baseid = -133)");
    Exec("DELETE FROM items WHERE baseid = -133");
  }};
  TAccessForm* f = FormOn("kwt", 6, -131);
  ASSERT_NE(f, nullptr);
  for (int id : {-131, -132, -133}) FindNode(f->DBTreeView, id)->Expand(false);
  testing::ProcessEvents();
  TDBTreeView* tree = f->DBTreeView;
  auto at = [tree](TTreeNode* N) {
    int row = 0;
    for (TTreeNode* n = tree->Items()->GetFirstNode(); n && n != N; n = n->GetNextVisible()) ++row;
    const int h = tree->ItemHeight();
    return TPoint{40, row * h + h / 2};
  };
  TTreeNode* forms = FindNode(tree, -133);
  TTreeNode* objects = FindNode(tree, -132);
  ASSERT_TRUE(forms && objects);
  auto drag = [&](TPoint From, TPoint To) {
    testing::MouseDownAt(tree, From, mbRight);
    testing::MouseMoveTo(tree, TPoint{From.X + 3, From.Y}, TShiftState{ssRight});
    EXPECT_TRUE(tree->Dragging());
    testing::MouseMoveTo(tree, To, TShiftState{ssRight});
    testing::MouseUpAt(tree, To, mbRight);
    testing::ProcessEvents();
  };
  // On itself, and below the last node: no menu (one would fail the test unanswered).
  drag(at(forms), at(forms));
  EXPECT_EQ(f->DragSource(), forms);
  EXPECT_EQ(f->DropTarget(), forms);
  drag(at(forms), TPoint{40, tree->ClientHeight() - 3});
  EXPECT_EQ(f->DropTarget(), nullptr);
  // On "Объекты": the shortcut.
  testing::AnswerMenu("Создать ярлык");
  drag(at(forms), at(objects));
  EXPECT_FALSE(tree->Dragging());
  EXPECT_EQ(Read("SELECT count(*) FROM items i JOIN nodes n ON n.itemid = i.id WHERE i.baseid = -133 AND n.parentid = -132"),
            "1");
  bool shown = false;
  for (int i = 0; i < objects->Count(); ++i) shown = shown || objects->Item(i)->Text() == "Формы";
  EXPECT_TRUE(shown);
}

// On Oracle the user row's "UIDT" gives the operations list its "UID"; elsewhere the master link
// does.
TEST_F(PgAccess, OnOracleTheUserRowsUidtFeedsTheOperations) {
  TAccessForm* f = FormOn("kwt", 8, -1111);
  ASSERT_NE(f, nullptr);
  // Elsewhere the master link supplies it: the row change sets nothing.
  SetDataParamValue(f->OperTable(), "UID", 0, ftInteger);
  f->UserTableAfterScroll(f->UserTable());
  EXPECT_EQ(GetParamValue(f->OperTable(), "UID").AsInteger(), 0);
  const TDBKind saved = DBConnInfo.Kind;
  DBConnInfo.Kind = dbkORA;
  TAtEnd back{[saved] { DBConnInfo.Kind = saved; }};
  ASSERT_TRUE(IsOracle());
  f->UserTableAfterScroll(f->UserTable());
  EXPECT_EQ(GetParamValue(f->OperTable(), "UID").AsInteger(), 8);
}

// The component access module and frame in the view of "Элементы доступа" (141): hidden until
// Ctrl+U, the users of the chosen object ("Контрагенты", 111) above, switched to for whom the
// operation is set and back; the space key grants; an empty operations list disables the view and
// the main window's access action.
TEST_F(PgAccess, TheComponentAccessFrameInTheViewOfTheAccessElements) {
  TAtEnd restore{[this] {
    Exec("UPDATE access_rights SET granted = false, denied = true WHERE uid = 8 AND nodeid = 111 AND typeid = 3");
  }};
  LogIn("kwt");
  ASSERT_TRUE(BrowForm->PageControl && BrowForm->PageControl->PageCount() > 0);
  TTabSheet* page = BrowForm->PageControl->Pages(BrowForm->PageControl->PageCount() - 1);
  ASSERT_GT(page->ControlCount(), 0);
  page->Controls(0)->Perform(WM_GOTONODE, 141, 0);
  testing::ProcessEvents();
  auto* frame = Cast<TCompAccessFrame>(testing::FindControl(BrowForm, "CompAccessFrame"));
  ASSERT_NE(frame, nullptr);
  TDataSource* operDS = frame->OperDBGrid ? frame->OperDBGrid->DataSource() : nullptr;
  auto* dm = Cast<TCompAccessDM>(operDS ? operDS->Owner() : nullptr);
  ASSERT_NE(dm, nullptr);
  ASSERT_EQ(frame->UserDBGrid->DataSource(), dm->UserDS);
  // The master: the view's object list, the objects whose rights are set.
  ASSERT_NE(dm->Master(), nullptr);
  TDataSet* objects = dm->Master()->DataSet();
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(GetDataSetListID(objects), "фп_справочник");
  EXPECT_EQ(GetParamValue(dm->OperTable(), "UID").AsInteger(), NoAccessUser);
  EXPECT_FALSE(dm->OperDA->Enabled());
  EXPECT_TRUE(dm->OperEA->Enabled());
  EXPECT_FALSE(dm->OperIA->Enabled());
  TWinControl* panel = frame->Parent();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(dm->UserTable()->Active());
  EXPECT_FALSE(dm->OperTable()->Active());
  EXPECT_EQ(frame->ViewAccessAction->ShortCut(), 16469);
  ASSERT_TRUE(Locate(objects, "ID", 111));
  testing::ProcessEvents();
  // Ctrl+U: shown, both lists open.
  frame->ViewAccessAction->Execute();
  testing::ProcessEvents();
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(frame->ViewAccessAction->Checked());
  EXPECT_TRUE(dm->UserTable()->Active());
  EXPECT_TRUE(dm->OperTable()->Active());
  EXPECT_TRUE(frame->ViewAccessAction->Enabled());
  EXPECT_TRUE(frame->OneOperViewAction->Visible());
  EXPECT_TRUE(frame->OneOperViewAction->Enabled());
  EXPECT_TRUE(MainDM->AccessFormAction->Enabled());
  // orlova (8): "Удаление" granted with the space key on its cell.
  ASSERT_TRUE(Locate(dm->UserTable(), "UID", 8));
  testing::ProcessEvents();
  ASSERT_TRUE(Locate(dm->OperTable(), "TYPEID", 3));
  testing::ProcessEvents();
  EXPECT_TRUE(dm->OperTable()->FieldByName("DENIED")->AsBoolean());
  TGridVector* granted = Column(frame->OperDBGrid, "GRANTED");
  ASSERT_NE(granted, nullptr);
  frame->OperDBGrid->SetVectorIndex(granted->Index());
  ASSERT_EQ(frame->OperDBGrid->CurrentVector(), granted);
  std::string key = " ";
  frame->OperDBGridKeyPress(frame->OperDBGrid, key);
  EXPECT_EQ(key, " ");  // not consumed
  EXPECT_EQ(Entry(8, 111, 0, 3), "t,f,f");
  EXPECT_TRUE(Grab(BrowForm, "access-frame-users.png"));
  // "Операция": for whom the operation is set, and back.
  frame->OneOperViewAction->Execute();
  testing::ProcessEvents();
  EXPECT_EQ(frame->UserDBGrid->DataSource(), dm->OneOperDS);
  EXPECT_EQ(frame->Caption(), "Типы и группы");
  EXPECT_TRUE(dm->OneOperTable()->Active());
  EXPECT_TRUE(Locate(dm->OneOperTable(), "SENDER", 8));
  EXPECT_TRUE(Grab(BrowForm, "access-frame-operation.png"));
  frame->OneOperViewAction->Execute();
  testing::ProcessEvents();
  EXPECT_EQ(frame->UserDBGrid->DataSource(), dm->UserDS);
  EXPECT_EQ(frame->Caption(), "Пользователи");
  // Hidden again: the lists close.
  frame->ViewAccessAction->Execute();
  testing::ProcessEvents();
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(dm->OperTable()->Active());
  EXPECT_FALSE(dm->UserTable()->Active());
  EXPECT_FALSE(frame->OneOperViewAction->Visible());
  // An operations list that opens empty (no user chosen yet) disables the view and the main
  // window's access action; the operation view shows only while the view is enabled and checked.
  frame->ViewAccessAction->SetChecked(true);
  dm->OperTable()->SetDataSource(nullptr);
  SetDataParamValue(dm->OperTable(), "ID", Null(), ftInteger);
  dm->OperTable()->Open();
  testing::ProcessEvents();
  EXPECT_EQ(dm->OperTable()->RecordCount(), 0);
  EXPECT_FALSE(frame->ViewAccessAction->Enabled());
  EXPECT_FALSE(MainDM->AccessFormAction->Enabled());
  EXPECT_FALSE(frame->OneOperViewAction->Visible());
  EXPECT_FALSE(frame->OneOperViewAction->Enabled());
}

// End to end: "kwt" grants "Удаление" on "Контрагенты" to ivanova in the access window; she, on her
// own role, reads DA true and deletes through the list's procedure; kuznetsov reads DA false and
// the server refuses his delete with its message.
TEST_F(PgAccess, AGrantedExecutorDeletesAnotherIsRefused) {
  TAtEnd restore{[this] {
    Exec("UPDATE access_rights SET granted = false, denied = true WHERE uid = 6 AND nodeid = 111 AND typeid = 3");
    Exec("DELETE FROM clients WHERE name = 'Удаляемый контрагент'");
  }};
  TAccessForm* f = FormOn("kwt", 6, -1111);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Locate(f->OperTable(), "TYPEID", 3));
  testing::ProcessEvents();
  ASSERT_TRUE(f->OperTable()->FieldByName("DENIED")->AsBoolean());
  f->GridFrameTypeAccessDBGridCellClick(Column(f->GridFrameTypeAccess->DBGrid, "GRANTED"));
  EXPECT_EQ(Entry(6, 111, 0, 3), "t,f,f");
  Exec("INSERT INTO clients (id, name, code, kindid) VALUES (9061, 'Удаляемый контрагент', 'УД-61', 1)");
  auto asUser = [this](const std::string& User, const std::string& SQL) {
    TAutoFree<TZConnection> c(New<TZConnection>(nullptr));
    ApplyConnectionText(c.get(), test::PgUserConnectionText(P, User));
    c->Connect();
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(c.get());
    q->SQL()->SetText("SELECT * FROM xp_user('" + User + "', '" + User + "', 0, '')");
    q->Open();
    q->Close();
    q->SQL()->SetText(SQL);
    q->Open();
    return q->Eof() ? std::string("-") : q->Fields()->Fields(0)->AsString();
  };
  EXPECT_EQ(asUser("kuznetsov", "SELECT \"DA\" FROM fp_clients('id = 9061', NULL)"), "False");
  try {
    asUser("kuznetsov", "SELECT * FROM fp_clients_d(9061)");
    ADD_FAILURE() << "kuznetsov deleted";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Недостаточно прав: операция «Удаление» над объектом «Контрагенты» вам запрещена"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(Read("SELECT count(*) FROM clients WHERE id = 9061"), "1");
  EXPECT_EQ(asUser("ivanova", "SELECT \"DA\" FROM fp_clients('id = 9061', NULL)"), "True");
  EXPECT_EQ(asUser("ivanova", "SELECT \"ID\" FROM fp_clients_d(9061)"), "9061");
  EXPECT_EQ(Read("SELECT count(*) FROM clients WHERE id = 9061"), "0");
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// The rights reach the counterparties' grid in the running program: ivanova, whom the
// administrator granted "Удаление", gets the grid's delete; kuznetsov, an executor without the
// grant, does not (the object module reads DA from the clients list); both still edit. (The suite's
// name begins with "Pg": it runs in the shards on the test cluster.)
struct TGridRightsCase {
  const char* User;
  bool Deletes;
};

class PgAccessGrid : public PgAccess, public ::testing::WithParamInterface<TGridRightsCase> {};

TEST_P(PgAccessGrid, TheCounterpartiesGridOffersDeleteOnlyToWhomTheServerGrantsIt) {
  TAtEnd restore{[this] {
    Exec("UPDATE access_rights SET granted = false, denied = true WHERE uid = 6 AND nodeid = 111 AND typeid = 3");
  }};
  Exec("UPDATE access_rights SET granted = true, denied = false WHERE uid = 6 AND nodeid = 111 AND typeid = 3");
  LogIn(GetParam().User);
  ASSERT_TRUE(BrowForm->PageControl && BrowForm->PageControl->PageCount() > 0);
  TTabSheet* page = BrowForm->PageControl->Pages(BrowForm->PageControl->PageCount() - 1);
  ASSERT_GT(page->ControlCount(), 0);
  page->Controls(0)->Perform(WM_GOTONODE, 111, 0);
  testing::ProcessEvents();
  auto* grid = Cast<TGridFrame>(testing::FindControl(BrowForm, "ClientsGrid"));
  ASSERT_NE(grid, nullptr);
  auto* source = Cast<TQORDataSource>(grid->DBGrid->DataSource());
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->DataSet() && source->DataSet()->Active());
  EXPECT_EQ(source->DataSet()->FieldByName("DA")->AsBoolean(), GetParam().Deletes);
  EXPECT_EQ(source->CanDelete(), GetParam().Deletes);
  EXPECT_TRUE(source->CanEdit());
  EXPECT_TRUE(Grab(BrowForm, std::string("access-grid-") + GetParam().User + ".png"));
}

INSTANTIATE_TEST_SUITE_P(PgExecutors, PgAccessGrid,
                         ::testing::Values(TGridRightsCase{"ivanova", true}, TGridRightsCase{"kuznetsov", false}),
                         [](const ::testing::TestParamInfo<TGridRightsCase>& I) { return std::string(I.param.User); });

}  // namespace
}  // namespace qor
