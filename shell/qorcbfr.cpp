#include "shell/qorcbfr.h"

#include <algorithm>
#include <vector>

#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qorbasedfr.h"
#include "shell/qorcbf.h"
#include "shell/qorgbfr.h"
#include "shell/qormainf.h"
#include "shell/qormdm.h"
#include "shell/qortreedm.h"
#include "data/qorappintf.h"
#include "data/qordatasource.h"
#include "data/qordb.h"
#include "data/qordbintf.h"
#include "data/qordsroutines.h"

namespace qor {

namespace {
// The root the frame is being made for: the constructor's owner choice hands it to the body.
TQORRoot* DockingRoot = nullptr;

std::string NodeText(TTreeNode* Node) { return Node ? Node->Text() : std::string(); }
}  // namespace

TComponent* TCustomBrowFrame::DockOwner(TComponent* AOwner) {
  auto* root = Cast<TQORRoot>(AOwner);
  auto* form = Cast<TCustomBrowForm>(AOwner);
  // Opened from a window docked there (a browser frame's "Открыть"), the frame docks beside it.
  if (!form && root)
    for (auto* c = Cast<TComponent>(root->MasterSender()); c && !form; c = c->Owner()) form = Cast<TCustomBrowForm>(c);
  DockingRoot = root;
  if (!form || !form->PageControl) return AOwner;
  return New<TTabSheet>(form);
}

TCustomBrowFrame::TCustomBrowFrame(TComponent* AOwner) : TToolFrame(DockOwner(AOwner)), FRoot(DockingRoot) {
  DockingRoot = nullptr;
}

void TCustomBrowFrame::AfterConstruction() {
  TToolFrame::AfterConstruction();
  if (auto* page = Cast<TTabSheet>(Owner()))
    if (auto* form = Cast<TCustomBrowForm>(page->Owner())) {
      FHost = form;
      FPage = page;
      page->FreeNotification(this);
      // Its page's showing hands the frame's action lists to the window.
      form->DockWindow(this, TreeGroupBox ? TreeGroupBox->Caption() : TComponent::Name(), page);
    }
  if (TQORRoot* root = Root()) root->AddMember(this);
  FChangeState = 3;
  // The host of a node's own form, under the tree: the object data module looks for the first
  // named panel owned by the tree's panel, and would hide the tree's panel itself without one.
  if (TreeViewPanel && TreeViewPanel->ComponentCount() == 0) {
    auto* formPanel = New<TPanel>(TreeViewPanel);
    formPanel->SetName("TreeFormPanel");
    formPanel->SetVisible(false);
    formPanel->SetBevelOuter(bvNone);
    formPanel->SetHeight(200);
    formPanel->SetAlign(alBottom);
    formPanel->SetParent(TreeViewPanel);
  }
  BindTree();
  // The page showed before the tree module was bound: its list joins the window's now.
  if (FHost && FPage && FHost->PageControl && FHost->PageControl->ActivePage() == FPage)
    FHost->ShareActionLists(this, true);
  if (MainDM && MainDM->DesignAction) MainDM->DesignAction->SetEnabled(IsAdmin);
  for (const char* name : {"TreeGoClassMI", "TreeGoDocMI"})
    if (auto* item = Cast<TMenuItem>(FindComponent(name))) item->SetVisible(IsAdmin);
  if (!TreeChildTypeList) {
    TreeChildTypeList = CreateListDataSet(this, "TreeChildTypeList", "типы_потомков", ":PARENTID", "", nullptr);
    if (TreeChildTypeList) TreeChildTypeList->SetTag(-1);
  }
  // The first node: the one the opener passed (a property control's value, a tree node, a key
  // pair's second key), otherwise none in particular.
  std::intptr_t first = NoStartNode;
  if (TQORRoot* root = Root())
    if (TPersistent* master = root->MasterField()) {
      if (auto* node = Cast<TDBNodeObject>(master)) first = node->ID.IsNull() || node->ID.IsEmpty() ? NoStartNode : node->ID.AsInteger();
      else if (auto* field = Cast<TField>(master)) first = field->IsNull() ? NoStartNode : field->AsInteger();
    }
  Perform(WM_GOTONODE, first, 0);
}

void TCustomBrowFrame::BeforeDestruction() {
  if (TQORRoot* root = Root()) root->RemoveMember(this);
  if (FTreeDM && FTreeDM->ClientControl() == TreeListViewPanel) FTreeDM->SetClientControl(nullptr);
  if (DBTreeView) {
    DBTreeView->OnChange = {};
    DBTreeView->OnChanging = {};
  }
  TToolFrame::BeforeDestruction();
}

void TCustomBrowFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TToolFrame::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FTreeDM) FTreeDM = nullptr;
  if (AComponent == FPage) FPage = nullptr;
  if (AComponent == TreeChildTypeList) TreeChildTypeList = nullptr;
}

IrAppRoot* TCustomBrowFrame::AppRoot() const {
  for (TComponent* c = FTreeDM ? FTreeDM : TreeDM; c; c = c->Owner())
    if (auto* root = Cast<TQORRoot>(c)) return root;
  return nullptr;
}

TQORRoot* TCustomBrowFrame::Root() const { return static_cast<TQORRoot*>(static_cast<TObject*>(FRoot.Get())); }

TTreeDM* TCustomBrowFrame::TreeData() {
  if (!FTreeDM && TreeDM) {
    FTreeDM = TreeDM;
    FTreeDM->FreeNotification(this);
    FTreeDM->SetClientControl(TreeListViewPanel);
  }
  return FTreeDM;
}

TCustomActionList* TCustomBrowFrame::TreeActionList() const { return FTreeDM ? FTreeDM->ActionList : nullptr; }

void TCustomBrowFrame::BindTree() {
  TTreeDM* dm = TreeData();
  if (!dm || !DBTreeView) return;
  DBTreeView->SetRootSource(dm->RootDS);
  DBTreeView->SetNodeDataSource(dm->NodesDS);
  DBTreeView->SetDataSetSource(dm->PathDS);
}

// ---------------------------------------------------------------------------------------------
// Opening nodes

void TCustomBrowFrame::DBTreeViewChange(TObject* Sender, TTreeNode* Node) {
  TTreeDM* dm = TreeData();
  if (!dm) return;
  if (!Sender) Sender = DBTreeView;
  if (!Node && DBTreeView) Node = DBTreeView->Selected();
  if (FChangeState == 3) {
    FChangeState = 1;
    FPendingID = Null();
  }
  TWeakRef self(this);
  const TCursor cursor = Screen ? Screen->Cursor() : crDefault;
  TWeakRef rootRef(Root());
  if (TQORRoot* root = Root()) root->SetNowChangeNode(true);
  if (Node) {
    if (FPage) {
      FPage->SetCaption(Node->Text());
      FPage->SetImageIndex(Node->ImageIndex());
    }
    if (FHost) {
      FHost->SetCaption(Node->Text());
      if (TMenuItem* item = FHost->WindowMenuItem(this)) {
        item->SetCaption(Node->Text());
        item->SetImageIndex(Node->ImageIndex());
      }
    }
  }
  if (Screen) Screen->SetCursor(crSQLWait);
  std::string opening;
  try {
    IPtr<IInterface> guard;
    BeginDisableControls(dm->ObjTable(), true, guard);
    dm->GoToIdent(DBNodeID(Node), Sender == DBTreeView && !Node);
    FChangeState = 0;
    opening = "Открытие узла \"" + NodeText(Node) + "\"";
    SetStatusText(opening);
    Application->ProcessMessages();
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    ShowExceptionWarning("", &E);
  }
  if (auto* root = static_cast<TQORRoot*>(static_cast<TObject*>(rootRef.Get()))) root->SetNowChangeNode(false);
  if (!self.Get()) return;
  if (Screen) Screen->SetCursor(cursor);
  // The node has opened: its opening text leaves the status bar (the status window's log keeps it)
  // unless something said more meanwhile.
  if (!opening.empty() && StatusTextReceiver && StatusTextReceiver->GetText() == opening)
    StatusTextReceiver->SetPanelText(-1, "");
  if (!FPendingID.IsNull() && !FPendingID.IsEmpty()) {
    FChangeState = 2;
    Application->PostMessage(this, WM_DEFERREDNODE);
  } else {
    FChangeState = 3;
  }
  UpdateAccessControls(this);
}

void TCustomBrowFrame::DBTreeViewChanging(TObject*, TTreeNode* Node, bool& AllowChange) {
  // The frames of the node being left (an edited job script) are asked before it goes.
  // The new node's view replaces the one beside the tree: a row in edit there is posted or
  // cancelled first, and Cancel stays on the old node.
  if (FChangeState == 0) FPendingID = DBNodeID(Node);
  AllowChange = FChangeState == 3 && ViewCanGo(this);
}

void TCustomBrowFrame::WMDeferredNode(TMessage&) {
  if (FChangeState != 2 || FPendingID.IsNull() || FPendingID.IsEmpty()) return;
  FChangeState = 3;
  const Variant id = FPendingID;
  FPendingID = Null();
  if (DBTreeView && !(DBTreeView->Selected() && VarsEqual(DBNodeID(DBTreeView->Selected()), id)))
    DBTreeView->SelectID(id);
}

void TCustomBrowFrame::DBTreeViewDblClick(TObject*) { DBTreeViewChange(nullptr, nullptr); }

void TCustomBrowFrame::DBTreeViewCustomDrawItem(TObject*, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw) {
  if (DBTreeView) DBTreeView->DrawNodeStyle(Node, State, DefaultDraw);
}

void TCustomBrowFrame::WMGoToNode(TMessage& Msg) {
  if (Msg.WParam == 0 || !DBTreeView) return;
  // Going there replaces the view beside the tree as a click does: what is edited there is asked
  // about first, and Cancel stays.
  if (!ViewCanGo(this)) return;
  const Variant id(static_cast<std::int32_t>(Msg.WParam));
  // The tree selects its way there (an empty tree selects its first node on the way): only the
  // node reached at the end is opened.
  TTreeNode* before = DBTreeView->Selected();
  TTVChangedEvent change = DBTreeView->OnChange;
  TTVChangingEvent changing = DBTreeView->OnChanging;
  DBTreeView->OnChange = {};
  DBTreeView->OnChanging = {};
  try {
    DBTreeView->SelectID(id);
    // A tree built by that call stops on its first node: a second call walks the path down.
    if (Msg.WParam != NoStartNode && DBTreeView->Selected() && !VarsEqual(DBNodeID(DBTreeView->Selected()), id))
      DBTreeView->SelectID(id);
  } catch (...) {
    DBTreeView->OnChange = change;
    DBTreeView->OnChanging = changing;
    throw;
  }
  DBTreeView->OnChange = change;
  DBTreeView->OnChanging = changing;
  TTreeNode* sel = DBTreeView->Selected();
  if (sel && sel != before && change.Assigned()) change(DBTreeView, sel);
  if (Msg.WParam == NoStartNode && sel && VarsEqual(DBNodeID(sel), id)) sel->Collapse(false);
  if ((Msg.LParam & 1) && TreeListViewPanel && TreeListViewPanel->Visible()) TreeViewActionExecute(this);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

namespace {
bool HasID(const Variant& ID) { return !ID.IsNull() && !ID.IsEmpty(); }
}  // namespace

void TCustomBrowFrame::DBTreeViewMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (!IsAdmin || !DBTreeView || !Shift.Contains(ssRight) || DBTreeView->Dragging()) return;
  TTreeNode* node = DBTreeView->GetNodeAt(X, Y);
  if (!node) return;
  FDragID = DBNodeID(node);
  FMenuID = FDragID;
  FDropID = Variant();
  FDropped = false;
  DBTreeView->SetDropTarget(node);
  DBTreeView->BeginDrag(true);
}

void TCustomBrowFrame::DBTreeViewDragOver(TObject*, TObject*, int X, int Y, TDragState, bool& Accept) {
  TTreeNode* node = DBTreeView ? DBTreeView->GetNodeAt(X, Y) : nullptr;
  FDropID = node ? DBNodeID(node) : Variant();
  Accept = HasID(FDragID) && HasID(FDropID) && !VarsEqual(FDragID, FDropID);
  if (node) DBTreeView->SetDropTarget(node);
}

void TCustomBrowFrame::DBTreeViewDragDrop(TObject*, TObject*, int X, int Y) {
  FDropped = true;
  if (!HasID(FDragID) || !HasID(FDropID) || VarsEqual(FDragID, FDropID) || !TreeDragDropMenu) return;
  const TPoint p = DBTreeView->ClientToScreen(TPoint{X, Y});
  TreeDragDropMenu->Popup(p.X, p.Y);
}

void TCustomBrowFrame::DBTreeViewEndDrag(TObject*, TObject*, int, int) {
  if (!DBTreeView) return;
  DBTreeView->SetDropTarget(nullptr);
  DBTreeView->Invalidate();
}

void TCustomBrowFrame::TreeDragDropMenuPopup(TObject*) {
  if (!TreeDragDropMenu) return;
  TMenuItem* items = TreeDragDropMenu->Items();
  TTreeNode* sel = DBTreeView ? DBTreeView->Selected() : nullptr;
  for (int i = 0; i < items->Count(); ++i) {
    TMenuItem* item = items->Items(i);
    const std::string& name = item->Name();
    if (name == "TreeMoveMI" || name == "TreeLinkMI") item->SetEnabled(FDropped);
    else if (name == "TreeOpenMI") item->SetEnabled(sel && HasID(DBNodeID(sel)) && DBNodeID(sel).AsInteger() != 0);
    else if (name == "TreeGoClassMI" || name == "TreeGoDocMI") item->SetVisible(IsAdmin);
    else if (name.rfind("TreeProject", 0) == 0) item->SetVisible(false);
  }
  FillChildTypes();
}

void TCustomBrowFrame::FillChildTypes() {
  auto* menu = Cast<TMenuItem>(FindComponent("TreeCreateChildMI"));
  TTreeNode* sel = DBTreeView ? DBTreeView->Selected() : nullptr;
  if (!menu || !TreeChildTypeList) return;
  // The cancel item and its separator stay; the types are listed anew for the node. The item is
  // hidden in this window: no reading of the list for it then.
  while (menu->Count() > 2) menu->Items(menu->Count() - 1)->Free();
  if (!menu->Visible() || !sel || !HasID(DBNodeID(sel))) return;
  TreeChildTypeList->Close();
  SetDataParamValue(TreeChildTypeList, "PARENTID", DBNodeID(sel), ftInteger);
  TreeChildTypeList->Open();
  for (TreeChildTypeList->First(); !TreeChildTypeList->Eof(); TreeChildTypeList->Next()) {
    auto* item = New<TMenuItem>(this);
    item->SetCaption(TreeChildTypeList->FieldByName("NAME")->AsString());
    item->SetTag(TreeChildTypeList->FieldByName("ID")->AsInteger());
    item->OnClick = TNotifyEvent(MethodOf(this, "TreeChildTypeMIClick"));
    menu->Add(item);
  }
  TreeChildTypeList->Close();
}

void TCustomBrowFrame::TreeOpenMIClick(TObject*) { OpenNodeWindow(); }

void TCustomBrowFrame::OpenNodeWindow() {
  auto* node = Cast<TDBTreeNode>(DBTreeView ? DBTreeView->Selected() : nullptr);
  if (!node || !node->NodeObject() || !RootEnv || !RootEnv->App) return;
  Variant result;
  RootEnv->App->RunObjScript(this, TreeScriptID, TreeScriptObject, node->NodeObject(), result);
}

void TCustomBrowFrame::WMUpdateClients(TMessage& Msg) {
  if (ComponentState().Contains(csDestroying)) return;
  TObject* module = nullptr;
  TDataSet* ds = nullptr;
  if (!UpdateClientsTargets(Msg, module, ds)) return;
  auto* dm = Cast<TObjDM>(module);
  TQORRoot* root = Root();
  if (!dm || !root || !root->Members) return;
  bool member = false;
  for (int i = 0; i < root->Members->Count() && !member; ++i) member = root->Members->GetItem(i) == dm;
  // A module of another window is that window's business.
  if (!member || !dm->UpdateClients(ds, false)) return;
  OpenNodeWindow();
}

void TCustomBrowFrame::TreeMoveMIClick(TObject*) {
  TTreeDM* dm = TreeData();
  if (!dm || !DBTreeView || !HasID(FDragID) || !HasID(FDropID) || VarsEqual(FDragID, FDropID)) return;
  TTreeNode* drag = DBTreeView->FindNodeByID(FDragID);
  TTreeNode* drop = DBTreeView->FindNodeByID(FDropID);
  IPtr<IInterface> controls;
  BeginDisableControls(dm->ObjTable(), true, controls);
  TDataSet* obj = dm->ObjTable();
  if (drag && drag == DBTreeView->Selected() && obj && obj->Active()) {
    if (VarsEqual(obj->FieldByName("PARENTID")->Value(), FDropID)) return;
    PostObject(false, {{"PARENTID", FDropID}});
  } else {
    TAutoFree<TDataSet> q(CreateQueryDataSet(nullptr));
    if (!q) return;
    q->SetName("TreeMoveItem");
    SetDataSetListID(q.get(), "QOR");
    SetQuerySQL(q.get(), "EXEC SP_MOVETREEITEM :DRAG, :DROP");
    SetDataParamValue(q.get(), "DRAG", FDragID, ftInteger);
    SetDataParamValue(q.get(), "DROP", FDropID, ftInteger);
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(q.get(), guard);
    ExecQuerySQL(q.get());  // a failure releases the guard uncommitted: rolled back
    EndTrnAutoSave(guard);
  }
  if (drag && drop) drag->MoveTo(drop, naAddChild);
  FDropped = false;
}

void TCustomBrowFrame::PostObject(bool Append, std::initializer_list<std::pair<const char*, Variant>> Values) {
  TTreeDM* dm = TreeData();
  TDataSet* obj = dm ? dm->ObjTable() : nullptr;
  if (!obj || !obj->Active()) return;
  IPtr<IInterface> controls;
  BeginDisableControls(obj, true, controls);
  if (Append) obj->Append();
  else obj->Edit();
  try {
    for (const auto& [name, value] : Values) obj->FieldByName(name)->SetValue(value);
    obj->Post();
  } catch (...) {
    obj->Cancel();  // a refused record leaves the object as it was
    throw;
  }
}

void TCustomBrowFrame::AppendUnderDrop(const char* DragField) {
  TTreeDM* dm = TreeData();
  if (!dm || !DBTreeView || !HasID(FDragID) || !HasID(FDropID)) return;
  PostObject(true, {{DragField, FDragID}, {"PARENTID", FDropID}});
  // The list reads its record back by the node it stands on: back to the selected one.
  if (TTreeNode* sel = DBTreeView->Selected()) dm->GoToIdent(DBNodeID(sel), true);
  DBTreeView->RefreshNode(FDropID, true);
  FDropped = false;
}

void TCustomBrowFrame::TreeLinkMIClick(TObject*) { AppendUnderDrop("BASEID"); }
void TCustomBrowFrame::TreeCreateMIClick(TObject*) { AppendUnderDrop("TYPEID"); }

void TCustomBrowFrame::TreeChangeTypeMIClick(TObject*) {
  if (HasID(FMenuID)) PostObject(false, {{"TYPEID", FMenuID}});
}

void TCustomBrowFrame::TreeChangeLinkMIClick(TObject*) {
  if (HasID(FMenuID)) PostObject(false, {{"BASEID", FMenuID}});
}

void TCustomBrowFrame::TreeChildTypeMIClick(TObject* Sender) {
  TTreeDM* dm = TreeData();
  auto* item = Cast<TMenuItem>(Sender);
  TTreeNode* sel = DBTreeView ? DBTreeView->Selected() : nullptr;
  if (!dm || !item || !sel || !HasID(DBNodeID(sel))) return;
  const Variant parent = DBNodeID(sel);
  // The children known before: the new one is the child that was not there (the list reads its
  // record back by the node it stands on, not by the number the procedure gave).
  std::vector<Variant> before;
  auto children = [&](std::vector<Variant>& IDs) {
    if (TTreeNode* p = DBTreeView->FindNodeByID(parent))
      for (TTreeNode* n = p->GetFirstChild(); n; n = n->GetNextSibling()) IDs.push_back(DBNodeID(n));
  };
  if (TTreeNode* p = DBTreeView->FindNodeByID(parent)) p->Expand(false);
  children(before);
  PostObject(true, {{"TYPEID", Variant(static_cast<std::int32_t>(item->Tag()))}, {"PARENTID", parent}});
  DBTreeView->RefreshNode(parent, true);
  std::vector<Variant> after;
  children(after);
  Variant made;
  for (const Variant& id : after)
    if (std::none_of(before.begin(), before.end(), [&](const Variant& b) { return VarsEqual(b, id); })) made = id;
  // The tree goes there as a go-to-node request does, which opens the new child.
  if (HasID(made)) Perform(WM_GOTONODE, made.AsInteger(), 0);
}

void TCustomBrowFrame::TreeGoClassMIClick(TObject* Sender) {
  GoToStatement(Sender,
                "Select I1.ParentID, N.TypeID From Items I1, Nodes N, Items I2 where I1.ID = N.TypeID and N.ID = I2.BaseID "
                "and I2.ID = ");
}

void TCustomBrowFrame::TreeGoDocMIClick(TObject* Sender) {
  GoToStatement(Sender, "Select I1.ParentID, I1.BASEID From Items I1, Items I2 where I1.ID = I2.BASEID and I2.ID = ");
}

void TCustomBrowFrame::GoToStatement(TObject* Sender, const std::string& SQL) {
  TTreeNode* sel = DBTreeView ? DBTreeView->Selected() : nullptr;
  if (!sel || !HasID(DBNodeID(sel))) return;
  Variant parent, target;
  {
    TAutoFree<TDataSet> q(CreateQueryDataSet(nullptr));
    if (!q) return;
    SetDataSetListID(q.get(), "QOR");
    // The identifier is a number the tree read: nothing of the user's text enters the statement.
    SetQuerySQL(q.get(), SQL + std::to_string(DBNodeID(sel).AsInteger()));
    q->Open();
    if (q->Eof()) return;
    parent = q->Fields()->Fields(0)->Value();
    target = q->Fields()->Fields(1)->Value();
  }
  TControl* to = this;
  if (auto* item = Cast<TMenuItem>(Sender); item && item->Tag() == 1) {
    // The last form of a browser window opened for the purpose.
    if (!RootEnv || !RootEnv->App) return;
    Variant result;
    RootEnv->App->RunObjScript(this, TreeScriptID, TreeScriptObject, nullptr, result);
    TQORApp* app = QORAppOrNil();
    TQORRoot* root = app ? app->LastRoot() : nullptr;
    auto* frame = root ? Cast<TCustomBrowFrame>(root->FindMemberOfClass(TCustomBrowFrame::StaticClass())) : nullptr;
    if (!frame) return;
    to = frame;
  }
  TWeakRef alive(to);
  auto id = [](const Variant& V) -> std::intptr_t { return HasID(V) ? V.AsInteger() : 0; };
  to->Perform(WM_GOTONODE, id(parent), 0);
  Application->ProcessMessages();
  if (alive.Get()) to->Perform(WM_GOTONODE, id(target), 0);
}

// ---------------------------------------------------------------------------------------------
// Actions

void TCustomBrowFrame::TreeHomeActionExecute(TObject*) {
  if (DBTreeView) DBTreeView->SelectID(Variant(-1));
}

void TCustomBrowFrame::TreeUpActionExecute(TObject*) {
  TTreeNode* sel = DBTreeView ? DBTreeView->Selected() : nullptr;
  if (sel && sel->Parent()) DBTreeView->SetSelected(sel->Parent());
}

void TCustomBrowFrame::TreeViewActionExecute(TObject*) {
  if (!TreeViewPanel || !TreeListViewSplitter) return;
  TreeViewPanel->SetVisible(!TreeViewPanel->Visible());
  TreeListViewSplitter->SetVisible(!TreeListViewSplitter->Visible());
  if (TreeViewAction) TreeViewAction->SetChecked(TreeListViewSplitter->Visible());
}

void TCustomBrowFrame::TreeReCreateMIClick(TObject*) { RebuildTree(); }

void TCustomBrowFrame::TreeReCreateTimerTimer(TObject*) { SetStatusText(" ."); }

// "Обновить" (and a script's RebuildTree): the tree is built anew, the expanded nodes and the
// selected one come back; ticks in the status text show it works. What is typed beside the tree is
// asked about first, as another node asks: Cancel keeps it and rebuilds nothing.
void TCustomBrowFrame::RebuildTree() {
  if (!DBTreeView || !ViewCanGo(this)) return;
  TreeGroupBox->SetVisible(false);
  // Ticking from the first text on: a status window that lets time pass shows the ticks after it.
  if (TreeReCreateTimer) TreeReCreateTimer->SetEnabled(true);
  SetStatusText("Обновление дерева ...");
  TTVChangedEvent change = DBTreeView->OnChange;
  TTVChangingEvent changing = DBTreeView->OnChanging;
  DBTreeView->OnChange = {};
  DBTreeView->OnChanging = {};
  // The roots read again start on the first one: followed, that scroll would take the object list
  // and the view beside the tree to the top node.
  TDataSet* roots = DBTreeView->RootSource() ? DBTreeView->RootSource()->DataSet() : nullptr;
  TWeakRef rootsRef(roots);
  TDataSetNotifyEvent beforeScroll, afterScroll;
  if (roots) {
    beforeScroll = std::exchange(roots->BeforeScroll, {});
    afterScroll = std::exchange(roots->AfterScroll, {});
  }
  // What the user sees: after a rebuild that failed, what he saw before it (the half-built tree
  // holds its top node alone, and the view beside it still shows his node).
  TShownTree shown;
  if (FOwedTree) {
    shown = *FOwedTree;
  } else {
    for (TTreeNode* n = DBTreeView->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Expanded()) shown.Expanded.push_back(DBNodeID(n));
    if (DBTreeView->Selected()) shown.Selected = DBNodeID(DBTreeView->Selected());
  }
  const Variant& selected = shown.Selected;
  auto restore = [&] {
    DBTreeView->OnChange = change;
    DBTreeView->OnChanging = changing;
    if (auto* r = static_cast<TDataSet*>(static_cast<TObject*>(rootsRef.Get()))) {
      r->BeforeScroll = beforeScroll;
      r->AfterScroll = afterScroll;
    }
    if (TreeReCreateTimer) TreeReCreateTimer->SetEnabled(false);
    TreeGroupBox->SetVisible(true);
  };
  try {
    // The roots are read before the nodes go: a server that does not answer leaves the tree as it
    // was.
    if (roots) {
      roots->Close();
      roots->Open();
    }
    // From here the nodes go: should this fail, the next rebuild owes the user what he saw.
    FOwedTree = shown;
    DBTreeView->Items()->Clear();
    for (const Variant& id : shown.Expanded) {
      DBTreeView->SelectID(id);
      if (TTreeNode* n = DBTreeView->FindNodeByID(id)) n->Expand(false);
    }
    if (!selected.IsEmpty()) DBTreeView->SelectID(selected);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  FOwedTree.reset();
  SetStatusText(" Окончено.");
  // The node the user was on stays with its view; one that is gone leaves the tree on another,
  // which opens as a click opens it.
  TTreeNode* now = DBTreeView->Selected();
  if (now && !selected.IsEmpty() && !VarsEqual(DBNodeID(now), selected) && change.Assigned()) change(DBTreeView, now);
}

// A timer's tick (or the refresh after a save) asks nobody: while something typed waits beside
// the tree (a row in edit or insert: an open cell editor and a job's changed script are such rows)
// it rebuilds nothing; the next tick, save or "Обновить" does.
// A tick that meets the server away says so only when it is the first to meet it: the tree's
// connection found gone as the tick begins (an earlier tick, a save or a list's refresh met the
// loss and told it) fails silently, the tree staying as it was, until a session is made again.
void TCustomBrowFrame::WMRebuildTree(TMessage&) {
  if (TMainDM::HasRowsInEdit(this) || !DBTreeView) return;
  const bool told = ConnectionGone(DBTreeView->RootSource() ? DBTreeView->RootSource()->DataSet() : nullptr);
  try {
    RebuildTree();
  } catch (const Exception& E) {
    if (!told) throw;
    // The status line says it in the user's words, as the box did (libpq answers in English).
    SetStatusText(" " + ExceptionText("", &E));
  }
}

// ---------------------------------------------------------------------------------------------
// IXQORClientForm

std::int64_t TCustomBrowFrame::GetObjectID() {
  TTreeDM* dm = TreeData();
  TDataSet* obj = dm ? dm->ObjTable() : nullptr;
  TField* f = obj && obj->Active() ? obj->FindField("ID") : nullptr;
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

std::string TCustomBrowFrame::GetObjectIdent() {
  TTreeDM* dm = TreeData();
  return dm ? dm->PanelScriptID() : std::string();
}

void TCustomBrowFrame::RefreshView() {
  if (FPage && FPage->PageControl()) FPage->PageControl()->SetActivePage(FPage);
  BringToFront();
  Show();
  Repaint();
  Application->ProcessMessages();
}

// The category names the place: "*\" a button on the left tool bar too, "1\" on the right one, "0\"
// a menu item only; the rest names the menu ("Вид" the view item, others a submenu of that name,
// each further "\" part a submenu of the one before).
void TCustomBrowFrame::UpdateActionItem(TContainedAction* Action, TObjectList* Items) {
  auto* action = Cast<TAction>(Action);
  if (!action || action->Category().size() < 2 || action->Category()[1] != '\\') return;
  const char kind = action->Category()[0];
  if (kind != '*' && kind != '0' && kind != '1') return;
  for (int i = 0; Items && i < Items->Count(); ++i)
    if (auto* item = Cast<TMenuItem>(Items->Items(i)); item && item->Action() == action) return;
  std::vector<std::string> path;
  const std::string rest = action->Category().substr(2);
  for (std::size_t from = 0;;) {
    const std::size_t to = rest.find('\\', from);
    path.push_back(rest.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  const std::string menuName = path.empty() ? std::string() : path.front();
  TMenuItem* parent = nullptr;
  if (menuName == "Вид" && ViewMI) parent = ViewMI;
  else if (MainToolMenu) parent = MainToolMenu->Items();
  for (std::size_t level = 0; parent && parent != ViewMI && level < path.size(); ++level) {
    TMenuItem* found = nullptr;
    for (int i = 0; i < parent->Count() && !found; ++i)
      if (parent->Items(i)->Caption() == path[level]) found = parent->Items(i);
    if (!found) {
      found = New<TMenuItem>(this);
      found->SetCaption(path[level]);
      if (level == 0) parent->Insert(0, found);
      else parent->Add(found);
      if (Items) Items->Add(found);
    }
    parent = found;
  }
  if (parent) {
    auto* item = New<TMenuItem>(this);
    item->SetAction(action);
    parent->Add(item);
    if (Items) Items->Add(item);
  }
  TToolBar* bar = kind == '*' ? ToolBar : kind == '1' ? RightToolBar : nullptr;
  if (bar) {
    auto* button = New<TToolButton>(this);
    button->SetParent(bar);
    button->SetAction(action);
    if (Items) Items->Add(button);
  }
}

// ---------------------------------------------------------------------------------------------
void InitQorCBFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  using T = TCustomBrowFrame;
  TInterfaceEntry root;
  root.IID = IrAppRoot::IID;
  root.Name = IrAppRoot::Name;
  root.Get = [](TObject* o, void** out) -> IInterface* {
    IrAppRoot* r = static_cast<T*>(o)->AppRoot();
    *out = r;
    return r;
  };
  DefineClass<TCustomBrowFrame>().Class()->AddInterface(std::move(root));
  DefineClass<TCustomBrowFrame>()
      .Implements<IXQORClientForm>()
      .Implements<IXQORActionBar>()
      .Field("TreeGroupBox", &T::TreeGroupBox)
      .Field("DBTreeView", &T::DBTreeView)
      .Field("TreeViewPanel", &T::TreeViewPanel)
      .Field("TreeListViewSplitter", &T::TreeListViewSplitter)
      .Field("TreeListViewPanel", &T::TreeListViewPanel)
      .Field("StartMenuTB", &T::StartMenuTB)
      .Field("TreeViewTB", &T::TreeViewTB)
      .Field("MainMenuTB", &T::MainMenuTB)
      .Field("WinMenuTB", &T::WinMenuTB)
      .Field("MainToolMenu", &T::MainToolMenu)
      .Field("TreeDragDropMenu", &T::TreeDragDropMenu)
      .Field("TreeReCreateTimer", &T::TreeReCreateTimer)
      .Field("TreeHomeAction", &T::TreeHomeAction)
      .Field("TreeUpAction", &T::TreeUpAction)
      .Field("TreeViewAction", &T::TreeViewAction)
      .Field("TreeChildTypeList", &T::TreeChildTypeList)
      .Method("DBTreeViewChange", &T::DBTreeViewChange)
      .Method("DBTreeViewChanging", &T::DBTreeViewChanging)
      .Method("DBTreeViewDblClick", &T::DBTreeViewDblClick)
      .Method("DBTreeViewCustomDrawItem", &T::DBTreeViewCustomDrawItem)
      .Method("TreeHomeActionExecute", &T::TreeHomeActionExecute)
      .Method("TreeUpActionExecute", &T::TreeUpActionExecute)
      .Method("TreeViewActionExecute", &T::TreeViewActionExecute)
      .Method("TreeReCreateTimerTimer", &T::TreeReCreateTimerTimer)
      .Method("TreeReCreateMIClick", &T::TreeReCreateMIClick)
      .Method("NoActionClick", &T::NoActionClick)
      .Method("DBTreeViewMouseMove", &T::DBTreeViewMouseMove)
      .Method("DBTreeViewDragOver", &T::DBTreeViewDragOver)
      .Method("DBTreeViewDragDrop", &T::DBTreeViewDragDrop)
      .Method("DBTreeViewEndDrag", &T::DBTreeViewEndDrag)
      .Method("TreeDragDropMenuPopup", &T::TreeDragDropMenuPopup)
      .Method("TreeMoveMIClick", &T::TreeMoveMIClick)
      .Method("TreeOpenMIClick", &T::TreeOpenMIClick)
      .Method("TreeLinkMIClick", &T::TreeLinkMIClick)
      .Method("TreeCreateMIClick", &T::TreeCreateMIClick)
      .Method("TreeChangeTypeMIClick", &T::TreeChangeTypeMIClick)
      .Method("TreeChangeLinkMIClick", &T::TreeChangeLinkMIClick)
      .Method("TreeChildTypeMIClick", &T::TreeChildTypeMIClick)
      .Method("TreeGoClassMIClick", &T::TreeGoClassMIClick)
      .Method("TreeGoDocMIClick", &T::TreeGoDocMIClick);
  RegisterMessageHandler<T>(WM_GOTONODE, &T::WMGoToNode);
  RegisterMessageHandler<T>(WM_DEFERREDNODE, &T::WMDeferredNode);
  RegisterMessageHandler<T>(WM_REBUILDTREE, &T::WMRebuildTree);
  RegisterMessageHandler<T>(WM_QOR_UPDATECLIENTS, &T::WMUpdateClients);
  RegisterFormText(T::StaticClass(), shellres::qorcbfr);
}

}  // namespace qor
