/*
 * Drives the window where access rights are set on a tree of objects. Selecting a tree node puts
 * its identifiers into the parameters of the operations list and of the list for one operation,
 * then refreshes the operations; moving through users or operations updates what depends on them.
 * A click in the operations grid toggles a right, using the check box as an extra input. The tree
 * also supports a right-button drag that ends in a menu, whose handlers work on the two nodes
 * remembered during the drag.
 */
#include "shell/qoraccessf.h"

#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "controls/qorgroupbox.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordbparams.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/lists.h"
#include "platform/db/db.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/stdctrls.h"
#include "shell/formtexts.h"
#include "shell/qoraccessdm.h"
#include "shell/qoraccessfr.h"
#include "shell/qorgridfr.h"

namespace qor {

namespace {
TDataSet* DataSetOf(TDataSource* Source) { return Source ? Source->DataSet() : nullptr; }

// Null and unassigned values are both refused; zero counts as an identifier.
bool HasID(const Variant& ID) { return !ID.IsNull() && !ID.IsEmpty(); }

TDataSet* MakeList(TQORDataSource* Source, const char* Name, const char* ListID, const char* Params, const char* Keys,
                   TComponent* Master) {
  TDataSet* ds = CreateListDataSetFor(Source, Name, ListID, Params, Keys, Master);
  if (ds) ds->SetTag(-1);
  return ds;
}
}  // namespace

// The range is open below and closed above: -300000 and -300999 are controls, -301000 is not.
// IsFormPartType starts at the same top but reaches down to -399999, so every control type is also
// a form part.
bool IsControlInFormType(int TypeID) { return TypeID > -301000 && TypeID <= -300000; }
bool IsFormPartType(int TypeID) { return TypeID > -400000 && TypeID <= -300000; }

// A missing node, a node of another class or one without its object gives 0, which lies outside
// both form ranges.
int NodeTypeID(TTreeNode* Node) {
  auto* n = Cast<TDBTreeNode>(Node);
  return n && n->NodeObject() ? n->NodeObject()->TypeID : 0;
}

// Climbs from a control to the nearest node that is not one. For a control inside a control inside
// a form it returns the form; an ordinary node returns itself, and null stays null. A control with
// no parent is returned as it is, so the result is null only for a null argument.
TTreeNode* AccessOwnerNode(TTreeNode* Node) {
  while (Node && IsControlInFormType(NodeTypeID(Node)) && Node->Parent()) Node = Node->Parent();
  return Node;
}

void TAccessForm::AfterConstruction() {
  TBaseForm::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  // The grid frames' own texts name no data source of this form: each is bound to its list here
  // (loaded without one, a grid frame takes the opened object's).
  if (GridFrameUsers) GridFrameUsers->SetDataSource(UserDS);
  if (GridFrameTypeAccess) {
    GridFrameTypeAccess->SetDataSource(OperDS);
    // The handler is found by its name, so the string must match the one registered in
    // InitQorAccessFUnit.
    if (GridFrameTypeAccess->DBGrid)
      GridFrameTypeAccess->DBGrid->OnCellClick =
          TQORGridClickEvent(MethodOf(this, "GridFrameTypeAccessDBGridCellClick"));
  }
  if (GridFrameAccessUsers) GridFrameAccessUsers->SetDataSource(OneOperDS);
  MakeList(NodesDS, "NodesQ", "дерево_потомки_дост", ":Ident", "", nullptr);
  // The path ends at the access tree's top, though the tree hangs under the company's "Доступ".
  if (TDataSet* path = MakeList(PathDS, "PathQ", "дерево_путь", ":Root, :Ident", "", nullptr))
    SetDataParamValue(path, "Root", AccessTreeTop, ftInteger);
  MakeList(RootDS, "RootQ", "дерево_корни_доступ", ":Root", "", nullptr);
  TDataSet* users = MakeList(UserDS, "UserTable", "доступ_пользователи", ":ID, :FILTER, :ORDER", "UID", nullptr);
  TDataSet* oper =
      MakeList(OperDS, "OperTable", "доступ_операции_н", ":TRID, :UID, :FORMID, :FILTER", "TYPEID", UserDS);
  TDataSet* one = MakeList(OneOperDS, "OneOperTable", "доступ_операция_н", ":PARENTID, :TYPEID, :FORMID, :FILTER, :ORDER",
                           "PARENTID;TYPEID;SENDER", OperDS);
  if (one) SetMasterSource(one, OperDS, false);
  // Only UID is released to follow the user list. TRID and FORMID are filled by
  // DBTreeViewAfterChange from the selected node.
  FollowMaster(oper, {"UID"});
  // TYPEID comes from the current operation, while PARENTID and FORMID are set from the tree.
  FollowMaster(one, {"TYPEID"});
  if (users) users->AfterScroll = TDataSetNotifyEvent(MethodOf(this, "UserTableAfterScroll"));
  if (oper) oper->AfterScroll = TDataSetNotifyEvent(MethodOf(this, "OperTableAfterScroll"));
  // Opening comes last, after the parameters are prepared and the scroll handlers attached, so the
  // handlers already serve the first positioning. Users open before operations, and operations
  // before the list that depends on them.
  for (TDataSet* ds : {RootQ(), PathQ(), NodesQ(), UserTable(), OperTable(), OneOperTable()})
    if (ds) ds->Open();
}

// These accessors ask the data source each time and store nothing, so they give null when the
// source or its data set is missing.
TDataSet* TAccessForm::NodesQ() const { return DataSetOf(NodesDS); }
TDataSet* TAccessForm::PathQ() const { return DataSetOf(PathDS); }
TDataSet* TAccessForm::RootQ() const { return DataSetOf(RootDS); }
TDataSet* TAccessForm::UserTable() const { return DataSetOf(UserDS); }
TDataSet* TAccessForm::OperTable() const { return DataSetOf(OperDS); }
TDataSet* TAccessForm::OneOperTable() const { return DataSetOf(OneOperDS); }

// Made at the first request and then kept. Notification resets the field if the data set is
// removed, after which the next call makes a new one.
TDataSet* TAccessForm::LinkTable() {
  if (!FLinkTable) {
    FLinkTable = CreateListDataSet(this, "LinkTable", "дерево_элемент", ":Ident, :FILTER, :TOP, :ID", "ID", nullptr);
    if (FLinkTable) FLinkTable->SetTag(-1);
  }
  return FLinkTable;
}

void TAccessForm::FormShow(TObject* Sender) {
  TBaseForm::FormShow(Sender);
  if (DBTreeView) DBTreeView->SelectID(-1);
}

// Turns the selected node into list parameters. For an ordinary node 57, TRID and PARENTID are 57
// and FORMID is 0. For a control node 912 below form node 57, TRID is 57, the node that owns the
// control, while FORMID and PARENTID are 912.
void TAccessForm::DBTreeViewAfterChange(TDBTreeView*, const Variant&) {
  TDataSet* one = OneOperTable();
  // A pending setting is posted first: a refusal leaves the parameters as they were.
  if (one && (one->State() == dsEdit || one->State() == dsInsert)) one->Post();
  TTreeNode* sel = DBTreeView ? DBTreeView->Selected() : nullptr;
  if (!sel) return;
  const int type = NodeTypeID(sel);
  // The mark is cleared so that a choice made for the former node is not carried into a click on
  // the new one.
  if (ChildCheckBox) ChildCheckBox->SetChecked(false);
  if (ChildPanel) ChildPanel->SetVisible(!IsFormPartType(type));
  TTreeNode* owner = AccessOwnerNode(sel);
  const Variant ownerID = DBNodeID(owner);
  const Variant selID = DBNodeID(sel);
  // An owner equal to the selection means the node is not a control inside a form, or has no
  // parent to climb to; 0 then stands for "no control".
  const Variant formID = owner == sel ? Variant(0) : selID;
  if (TDataSet* oper = OperTable()) {
    SetDataParamValue(oper, "TRID", ownerID, ftInteger);
    SetDataParamValue(oper, "FORMID", formID, ftInteger);
  }
  if (one) {
    SetDataParamValue(one, "FORMID", formID, ftInteger);
    SetDataParamValue(one, "PARENTID", selID, ftInteger);
  }
  // The refresh comes after the parameters of both lists are set, so whatever the dependent list
  // loads as its master moves already belongs to the new node. A closed list only keeps the values
  // for its opening.
  if (TDataSet* oper = OperTable(); oper && oper->Active()) RefreshDataSet(oper);
}

// On Oracle the operations take their user from the field UIDT of the current row, set here in
// code; elsewhere UID is left to the master link. Without that field the operations list stays as
// it is.
void TAccessForm::UserTableAfterScroll(TDataSet* DataSet) {
  if (!IsOracle() || !DataSet) return;
  TDataSet* oper = OperTable();
  TField* uidt = DataSet->FindField("UIDT");
  if (!oper || !uidt) return;
  SetDataParamValue(oper, "UID", uidt->AsInteger(), ftInteger);
  if (oper->Active()) RefreshDataSet(oper);
}

// Shows the current operation's state in the check box: a missing or null CHILD counts as
// unchecked. The box is visible only for grant-only operations, and its mark is what the next cell
// click passes on.
void TAccessForm::OperTableAfterScroll(TDataSet* DataSet) {
  if (!DataSet || !ChildCheckBox) return;
  TField* child = DataSet->FindField("CHILD");
  TField* type = DataSet->FindField("TYPEID");
  ChildCheckBox->SetChecked(child && !child->IsNull() && child->AsBoolean());
  ChildCheckBox->SetVisible(type && !type->IsNull() && IsGrantOnlyOperation(type->AsInteger()));
}

// The column's field name tells ToggleAccessCell which setting was clicked. A column without a
// field gives an empty name, and a missing check box counts as unchecked.
void TAccessForm::GridFrameTypeAccessDBGridCellClick(TGridVector* Column) {
  auto* v = Cast<TQORDBVector>(Column);
  TField* f = v ? v->Field() : nullptr;
  const bool child = ChildCheckBox && ChildCheckBox->Checked();
  ToggleAccessCell(OperTable(), f ? f->FieldName() : std::string(), &child, true);
}

// ---------------------------------------------------------------------------------------------
// Right-button drag in the tree

void TAccessForm::DBTreeViewMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  // Moves arrive continuously while the button is held, so a drag already under way must not be
  // started again.
  if (!DBTreeView || !Shift.Contains(ssRight) || DBTreeView->Dragging()) return;
  FDragSource = DBTreeView->GetNodeAt(X, Y);
  if (!FDragSource) return;
  // The target of an earlier drag is dropped, so the menu handlers cannot pair it with the new
  // source.
  FDropTarget = nullptr;
  DBTreeView->SetDropTarget(FDragSource);
  DBTreeView->BeginDrag(true);
}

void TAccessForm::DBTreeViewDragOver(TObject*, TObject*, int X, int Y, TDragState, bool& Accept) {
  FDropTarget = DBTreeView ? DBTreeView->GetNodeAt(X, Y) : nullptr;
  // Empty space and the source node itself are refused as targets.
  Accept = FDragSource && FDropTarget && FDragSource != FDropTarget;
  if (Accept) DBTreeView->SetDropTarget(FDropTarget);
}

// The drop changes no data; it fixes the target under the pointer and opens the menu. The menu
// needs screen coordinates, hence the conversion of the tree's own X and Y.
void TAccessForm::DBTreeViewDragDrop(TObject*, TObject*, int X, int Y) {
  if (!DBTreeView) return;
  DBTreeView->SetDropTarget(nullptr);
  DBTreeView->Invalidate();
  FDropTarget = DBTreeView->GetNodeAt(X, Y);
  if (!FDragSource || !FDropTarget || FDragSource == FDropTarget || !TreeDragDropMenu) return;
  const TPoint p = DBTreeView->ClientToScreen(TPoint{X, Y});
  TreeDragDropMenu->Popup(p.X, p.Y);
}

// Only the highlight is removed. FDragSource and FDropTarget must survive the end of the drag,
// because TreeLinkMIClick reads them when the menu item is chosen.
void TAccessForm::DBTreeViewEndDrag(TObject*, TObject*, int, int) {
  if (!DBTreeView) return;
  DBTreeView->SetDropTarget(nullptr);
  DBTreeView->Invalidate();
}

// Adds a shortcut to the dragged node under the target. Dragging node 40 onto node 75 appends a
// row with BASEID 40 and PARENTID 75, then refreshes node 75 so that the new entry can appear.
void TAccessForm::TreeLinkMIClick(TObject*) {
  if (!DBTreeView || !FDragSource || !FDropTarget) return;
  const Variant base = DBNodeID(FDragSource), parent = DBNodeID(FDropTarget);
  TDataSet* link = LinkTable();
  if (!link || !HasID(base) || !HasID(parent)) return;
  SetDataParamValue(link, "Ident", parent, ftInteger);
  if (!link->Active()) link->Open();
  link->Append();
  try {
    link->FieldByName("BASEID")->SetValue(base);
    link->FieldByName("PARENTID")->SetValue(parent);
    link->Post();
  } catch (...) {
    link->Cancel();  // a refused shortcut leaves nothing behind
    throw;
  }
  DBTreeView->RefreshNode(parent, false);
}

// Rebuilds the tree below its first node while keeping its look: the expanded nodes are noted, the
// children discarded and loaded again, then the noted nodes are reopened and a selection restored.
// The tree is hidden meanwhile, and made visible again on failure too, before the exception goes
// on.
void TAccessForm::TreeReCreateMIClick(TObject*) {
  if (!DBTreeView) return;
  DBTreeView->SetVisible(false);
  // The list owns the identifier objects put into it and is itself freed on leaving the method,
  // also by an exception.
  TAutoFree<TObjectList> saved(New<TObjectList>(true));
  try {
    TTreeNode* top = DBTreeView->Items()->GetFirstNode();
    DBTreeView->SaveExpandedNodes(top, saved.get());
    Variant reselect;
    DBTreeView->SelectExistingAncestor(reselect);
    if (top) {
      top->DeleteChildren();
      // With the children gone, the node must count as not loaded, or they would not be read
      // again; the has-children mark keeps it expandable while it is empty.
      if (auto* n = Cast<TDBTreeNode>(top); n && n->NodeObject()) n->NodeObject()->Loaded = false;
      top->SetHasChildren(true);
    }
    DBTreeView->SelectID(AccessTreeTop);
    for (int i = 0; i < saved->Count(); ++i) {
      auto* id = Cast<TVarObject>(saved->Items(i));
      // A node that was expanded before but no longer exists is skipped.
      if (!id || !DBTreeView->NodeExists(id->Value)) continue;
      DBTreeView->SelectID(id->Value);
      // Expands this level alone; deeper nodes reopen only if they were noted themselves.
      if (TTreeNode* sel = DBTreeView->Selected()) sel->Expand(false);
    }
    DBTreeView->SelectID(reselect);
  } catch (...) {
    DBTreeView->SetVisible(true);
    throw;
  }
  DBTreeView->SetVisible(true);
}

// Resets the form's pointers as their components are removed, which the null tests in the handlers
// rely on. A new component field needs its own line here.
void TAccessForm::Notification(TComponent* AComponent, TOperation Operation) {
  TBaseForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLinkTable) FLinkTable = nullptr;
  // The field is taken by reference, so the form's own pointer is reset and not a copy; one lambda
  // serves all the pointer types.
  auto clear = [AComponent](auto*& Field) {
    if (Field == AComponent) Field = nullptr;
  };
  clear(DBTreeView);
  clear(GridFrameUsers);
  clear(GridFrameTypeAccess);
  clear(GridFrameAccessUsers);
  clear(ChildPanel);
  clear(ChildCheckBox);
  clear(TreeDragDropMenu);
  clear(TreeLinkMI);
  clear(TreeReCreateMI);
  clear(Splitter1);
  clear(Splitter2);
  clear(QORSplitter1);
  clear(NodesDS);
  clear(PathDS);
  clear(RootDS);
  clear(UserDS);
  clear(OperDS);
  clear(OneOperDS);
}

void InitQorAccessFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The handler names below are also used as strings in AfterConstruction, so a renamed handler
  // must be changed in both places.
  DefineClass<TAccessForm>()
      .Field("DBTreeView", &TAccessForm::DBTreeView)
      .Field("GridFrameUsers", &TAccessForm::GridFrameUsers)
      .Field("GridFrameTypeAccess", &TAccessForm::GridFrameTypeAccess)
      .Field("GridFrameAccessUsers", &TAccessForm::GridFrameAccessUsers)
      .Field("ChildPanel", &TAccessForm::ChildPanel)
      .Field("ChildCheckBox", &TAccessForm::ChildCheckBox)
      .Field("TreeDragDropMenu", &TAccessForm::TreeDragDropMenu)
      .Field("TreeLinkMI", &TAccessForm::TreeLinkMI)
      .Field("TreeReCreateMI", &TAccessForm::TreeReCreateMI)
      .Field("Splitter1", &TAccessForm::Splitter1)
      .Field("Splitter2", &TAccessForm::Splitter2)
      .Field("QORSplitter1", &TAccessForm::QORSplitter1)
      .Field("NodesDS", &TAccessForm::NodesDS)
      .Field("PathDS", &TAccessForm::PathDS)
      .Field("RootDS", &TAccessForm::RootDS)
      .Field("UserDS", &TAccessForm::UserDS)
      .Field("OperDS", &TAccessForm::OperDS)
      .Field("OneOperDS", &TAccessForm::OneOperDS)
      .Prop("NodesQ", &TAccessForm::NodesQ)
      .Prop("PathQ", &TAccessForm::PathQ)
      .Prop("RootQ", &TAccessForm::RootQ)
      .Prop("UserTable", &TAccessForm::UserTable)
      .Prop("OperTable", &TAccessForm::OperTable)
      .Prop("OneOperTable", &TAccessForm::OneOperTable)
      .Method("DBTreeViewAfterChange", &TAccessForm::DBTreeViewAfterChange)
      .Method("UserTableAfterScroll", &TAccessForm::UserTableAfterScroll)
      .Method("OperTableAfterScroll", &TAccessForm::OperTableAfterScroll)
      .Method("GridFrameTypeAccessDBGridCellClick", &TAccessForm::GridFrameTypeAccessDBGridCellClick)
      .Method("DBTreeViewMouseMove", &TAccessForm::DBTreeViewMouseMove)
      .Method("DBTreeViewDragOver", &TAccessForm::DBTreeViewDragOver)
      .Method("DBTreeViewDragDrop", &TAccessForm::DBTreeViewDragDrop)
      .Method("DBTreeViewEndDrag", &TAccessForm::DBTreeViewEndDrag)
      .Method("NoActionClick", &TAccessForm::NoActionClick)
      .Method("TreeLinkMIClick", &TAccessForm::TreeLinkMIClick)
      .Method("TreeReCreateMIClick", &TAccessForm::TreeReCreateMIClick);
  RegisterFormText(TAccessForm::StaticClass(), shellres::qoraccessf);
  // Created by name by the main data module's access action; no stored form text makes it.
  RegisterClassOnce(TAccessForm::StaticClass());
}

}  // namespace qor
