/*
 * Feeds the object tree: it sets up the datasets for the roots, the path and the children, and
 * reopens the object dataset whenever another node or root is chosen. The ways to change the
 * object here, setting the root and scrolling the roots list, end in GoToIdent, which compares the
 * new identifier with the dataset's current parameters before it reopens anything. Live modules
 * are kept in a list so that the global TreeDM can fall back to an earlier one.
 */
#include "shell/qortreedm.h"

#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"
#include "shell/qorgbfr.h"

#include <algorithm>
#include <vector>

namespace qor {

TTreeDM* TreeDM = nullptr;

namespace {
TDataSet* TreeDataSet(TDataSource* Source) { return Source ? Source->DataSet() : nullptr; }

void Reopen(TDataSet* DataSet) {
  DataSet->Close();
  DataSet->Open();
}

// The tree modules alive, oldest first: when the newest goes (a wizard's own tree over a branch,
// freed with its view), the variable falls back to the one made before it instead of to none.
std::vector<TTreeDM*>& LiveTreeDMs() {
  static std::vector<TTreeDM*> live;
  return live;
}

// Runs twice for a module, from BeforeDestruction and again from the destructor; the second run
// finds nothing to erase and leaves TreeDM as it is. With A and B alive, the end of B makes A
// current.
void ForgetTreeDM(TTreeDM* DM) {
  auto& live = LiveTreeDMs();
  live.erase(std::remove(live.begin(), live.end(), DM), live.end());
  if (TreeDM == DM) TreeDM = live.empty() ? nullptr : live.back();
}
}  // namespace

TTreeDM::TTreeDM(TComponent* AOwner) : TObjDM(AOwner) {
  TreeDM = this;
  LiveTreeDMs().push_back(this);
}

TTreeDM::~TTreeDM() { ForgetTreeDM(this); }

void TTreeDM::AfterConstruction() {
  TObjDM::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  if (TDataSet* obj = ObjTable()) {
    obj->SetTag(-1);
    SetDataSetListID(obj, "дерево_элемент");
    // GoToIdent writes parameters by position, so :Ident has to stay first; an array of two values
    // fills :Ident and :FILTER.
    SetProcParams(obj, ":Ident, :FILTER, :TOP, :ID");
    SetStrPropByName("UniqueKeyFields", obj, "ID");
  }
  if (TDataSet* q = CreateListDataSetFor(NodesDS, "NodesQ", "дерево_потомки", ":Ident", "", nullptr)) q->SetTag(-1);
  if (TDataSet* q = CreateListDataSetFor(PathDS, "PathQ", "дерево_путь", ":Root, :Ident", "", nullptr)) q->SetTag(-1);
  if (TDataSet* q = CreateListDataSetFor(RootDS, "RootQ", "дерево_корни", ":Root", "", nullptr)) {
    q->SetTag(-1);
    // The handlers are found by name, so these strings must match the methods registered in
    // InitQorTreeDMUnit.
    q->BeforeScroll = TDataSetNotifyEvent(MethodOf(this, "RootQBeforeScroll"));
    q->AfterScroll = TDataSetNotifyEvent(MethodOf(this, "RootQAfterScroll"));
  }
}

void TTreeDM::BeforeDestruction() {
  ForgetTreeDM(this);
  TObjDM::BeforeDestruction();
}

TDataSet* TTreeDM::NodesQ() const { return TreeDataSet(NodesDS); }
TDataSet* TTreeDM::PathQ() const { return TreeDataSet(PathDS); }
TDataSet* TTreeDM::RootQ() const { return TreeDataSet(RootDS); }

void TTreeDM::GoToIdent(const Variant& Ident, bool FromCode) {
  TDataSet* obj = ObjTable();
  if (!ObjDS || !obj || VarIsAllNull(Ident)) return;
  // Cleared on every way out: a find's direction applies to one opening only.
  struct TClearTop {
    TDataSet* DataSet;
    ~TClearTop() { SetDataParamValue(DataSet, "TOP", Null(), ftUnknown); }
  } clearTop{obj};
  if (GetParamCount(obj) == 0 || GetParamName(obj, 0).empty()) return;
  if (!VarIsArray(Ident)) {
    // Zero names no object: the parameter keeps its value and the dataset is just reopened.
    if (!VarsEqual(Ident, Variant(0))) {
      if (!FromCode && VarsEqual(GetParamValueByIndex(obj, 0), Ident)) return;
      SetDataParamValueByIndex(obj, 0, Ident, ftUnknown);
    }
    Reopen(obj);
    return;
  }
  const std::int32_t low = VarArrayLowBound(Ident, 1), high = VarArrayHighBound(Ident, 1);
  // This is the last offset, not the count: bounds 0 to 2 give 2, and the dataset then needs three
  // parameters. With fewer the call does nothing.
  const std::int32_t n = high - low;
  if (GetParamCount(obj) < n + 1) return;
  std::vector<Variant> current;
  for (std::int32_t i = 0; i <= n; ++i) current.push_back(GetParamValueByIndex(obj, i));
  if (!FromCode && VarsEqual(VarArrayOf(std::span<const Variant>(current)), Ident)) return;
  // The parameters are counted from 0 whatever the array's lower bound is, hence low + i on the
  // right only.
  for (std::int32_t i = 0; i <= n; ++i) SetDataParamValueByIndex(obj, i, Ident[low + i], ftUnknown);
  Reopen(obj);
}

std::int32_t TTreeDM::RootIdent() {
  TDataSet* q = RootQ();
  if (!q) return 0;
  if (!q->Active()) q->Open();
  // The root is read from the list's first parameter, not from its current row.
  const Variant v = GetParamValueByIndex(q, 0);
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInteger();
}

void TTreeDM::SetRootIdent(std::int32_t Value) {
  // Zero means "keep the present root": the lists' parameters stay untouched and the root is read
  // back from them.
  if (Value != 0) {
    if (TDataSet* q = RootQ()) SetDataParamValueByIndex(q, 0, Value, ftUnknown);
    if (TDataSet* q = PathQ()) SetDataParamValueByIndex(q, 0, Value, ftUnknown);
  } else {
    Value = RootIdent();
  }
  // Without this reset GoToIdent would find the identifier unchanged and skip the reopening when
  // the same root is set again.
  if (TDataSet* obj = ObjTable()) SetDataParamValueByIndex(obj, 0, Null(), ftUnknown);
  GoToIdent(Value, false);
}

void TTreeDM::ViewClientActionExecute(TObject* Sender) {
  // The action has unchecked itself already.
  if (TWinControl* view = ClientView(); ViewClientAction && !ViewClientAction->Checked() && view && !ViewCanGo(view)) {
    ViewClientAction->SetChecked(true);
    return;
  }
  TObjDM::ViewClientActionExecute(Sender);
}

void TTreeDM::RootQBeforeScroll(TDataSet* DataSet) {
  TField* f = DataSet ? DataSet->FindField("ID") : nullptr;
  // The root left behind is noted here for RootQAfterScroll; 0 stands for no row or an empty ID.
  FScrollRoot = f && !f->IsNull() ? f->AsInteger() : 0;
}

void TTreeDM::RootQAfterScroll(TDataSet* DataSet) {
  TField* f = DataSet ? DataSet->FindField("ID") : nullptr;
  const std::int32_t id = f && !f->IsNull() ? f->AsInteger() : 0;
  // Moving from root 5 to root 7 opens object 7. A start from 0, as when no root was noted yet,
  // only records the new one.
  if (FScrollRoot != 0 && FScrollRoot != id) GoToIdent(id, false);
  FScrollRoot = id;
}

void TTreeDM::RefreshDataSetControls(TDataSet* DataSet) {
  // The object's own dataset is left out, so its controls stay disabled if they are; for another
  // dataset one call undoes one level of disabling.
  if (DataSet && DataSet != ObjTable() && DataSet->ControlsDisabled()) DataSet->EnableControls();
}

void InitQorTreeDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTreeDM>()
      .Field("RootDS", &TTreeDM::RootDS)
      .Field("PathDS", &TTreeDM::PathDS)
      .Field("NodesDS", &TTreeDM::NodesDS)
      .Prop("NodesQ", &TTreeDM::NodesQ)
      .Prop("PathQ", &TTreeDM::PathQ)
      .Prop("RootQ", &TTreeDM::RootQ)
      .Prop("RootIdent", &TTreeDM::RootIdent, &TTreeDM::SetRootIdent)
      .Method("ViewClientActionExecute", &TTreeDM::ViewClientActionExecute)
      .Method("RootQBeforeScroll", &TTreeDM::RootQBeforeScroll)
      .Method("RootQAfterScroll", &TTreeDM::RootQAfterScroll);
  RegisterFormText(TTreeDM::StaticClass(), shellres::qortreedm);
  RegisterRootClasses({TTreeDM::StaticClass()});
}

}  // namespace qor
