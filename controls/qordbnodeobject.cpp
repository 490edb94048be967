/*
 * Ties tree nodes to key-holding objects that several nodes can share, and offers helpers for
 * keys, parameters and condition texts. Each object lists its nodes and each node points back;
 * attaching and destroying nodes keep both sides in step, and the last node to leave frees the
 * object. A key change travels from the object through its links to the tree views. Other helpers
 * turn a key into data set parameters or a lookup text, and check or convert typed dates and
 * numbers, warning the user when they fail.
 */
#include "controls/qordbnodeobject.h"

#include <algorithm>
#include <utility>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
TDBNodeObject::TDBNodeObject() : ID(Null()) {}

TDBNodeObject::TDBNodeObject(const Variant& AID) : ID(AID) {}

// Links are not copied: the new object starts without nodes, so setting the ID here notifies no
// view.
TDBNodeObject::TDBNodeObject(TDBNodeObject* Source) : ID(Null()) { Assign(Source); }

TDBNodeObject::~TDBNodeObject() = default;

void TDBNodeObject::BeforeDestruction() {
  // Freed with links left (only past FreeNodeObject's check, by an owner's teardown): the nodes
  // must not keep a pointer to what goes.
  if (FLinks)
    for (TTreeNode* n : *FLinks)
      if (auto* dn = Cast<TDBTreeNode>(n)) dn->FNodeObject = nullptr;
  FLinks.reset();
  TCoPersistent::BeforeDestruction();
}

void TDBNodeObject::Assign(TPersistent* Source) {
  auto* src = Cast<TDBNodeObject>(Source);
  if (!src) return;
  Enabled = src->Enabled;
  Loaded = src->Loaded;
  IsRoot = src->IsRoot;
  TextStyle = src->TextStyle;
  // Comes last so that the tree views, when notified, already see the other copied values.
  SetID(src->ID);
}

void TDBNodeObject::SetID(const Variant& Value) {
  ID = Value;
  IDChanged();
}

void TDBNodeObject::IDChanged() {
  if (!FLinks) return;
  for (TTreeNode* n : *FLinks)
    if (auto* tv = Cast<TCustomDBTreeView>(n->TreeView())) tv->NodeIDChanged(n);
}

void TDBNodeObject::AddLink(TTreeNode* Node) {
  if (!FLinks) FLinks = std::make_unique<std::vector<TTreeNode*>>();
  // A node is listed once at most, so a single RemoveLink fully detaches it.
  if (std::find(FLinks->begin(), FLinks->end(), Node) == FLinks->end()) FLinks->push_back(Node);
}

void TDBNodeObject::RemoveLink(TTreeNode* Node) {
  if (!FLinks) return;
  auto it = std::find(FLinks->begin(), FLinks->end(), Node);
  if (it != FLinks->end()) FLinks->erase(it);
}

void FreeNodeObject(TDBNodeObject* Obj) {
  if (!Obj) return;
  if (Obj->HasLinks()) throw Exception("TDBNodeObject.Links.Count > 0");
  Obj->Free();
}

// ---------------------------------------------------------------------------------------------
namespace {

void FreeCompanion(TCoComponent*& Comp) noexcept {
  // The pointer is cleared before the free, so a repeated call, as from BeforeDestruction and then
  // the destructor, finds nothing to do.
  if (TCoComponent* c = std::exchange(Comp, nullptr)) {
    try {
      c->Free();
    } catch (...) {
      // Nothing is thrown out of a teardown.
    }
  }
}

}  // namespace

TCoTreeNode::~TCoTreeNode() { FreeCompanion(FCoComponent); }

void TCoTreeNode::BeforeDestruction() {
  FreeCompanion(FCoComponent);
  TTreeNode::BeforeDestruction();
}

// Created on first request. Its callback captures this node, so the companion must not outlive it;
// the node's teardown frees it.
TCoComponent* TCoTreeNode::GetCoComponent() {
  if (!FCoComponent)
    FCoComponent = New<TCoComponent>(this, [this](TComponent* c, TOperation op) { Notification(c, op); });
  return FCoComponent;
}

void TCoTreeNode::Notification(TComponent*, TOperation) {}

// ---------------------------------------------------------------------------------------------
TDBTreeNode::TDBTreeNode(TTreeNodes* AOwner) : TCoTreeNode(AOwner) { SetNodeObject(this, New<TDBNodeObject>()); }

TDBTreeNode::TDBTreeNode(TTreeNodes* AOwner, TDBNodeObject* ANodeObject, const std::string& AText)
    : TCoTreeNode(AOwner) {
  // The text goes in first, because SetNodeObject notifies the tree view, which may then read it.
  SetText(AText);
  SetNodeObject(this, ANodeObject);
}

void TDBTreeNode::BeforeDestruction() {
  if (auto* tv = Cast<TCustomDBTreeView>(TreeView())) {
    auto& path = tv->FPathNodes;
    // The path list holds plain pointers, so a dying node has to leave it.
    path.erase(std::remove(path.begin(), path.end(), this), path.end());
    // Called while the object is still attached, so the view can still read the node's ID.
    tv->NodeDestroying(this);
  }
  // The node is one of its object's links, so unlinking never meets an unlinked object here.
  if (TDBNodeObject* obj = std::exchange(FNodeObject, nullptr)) {
    obj->RemoveLink(this);
    if (!obj->HasLinks()) obj->Free();
  }
  TCoTreeNode::BeforeDestruction();
}

void TDBTreeNode::Assign(TPersistent* Source) {
  TCoTreeNode::Assign(Source);
  if (Deleting()) return;
  // Values are copied into this node's own object; the nodes do not come to share one. Other nodes
  // linked to that object see the change too.
  if (auto* src = Cast<TDBTreeNode>(Source))
    if (FNodeObject && src->FNodeObject) FNodeObject->Assign(src->FNodeObject);
}

// Moves a node to another object, or to none if Obj is null. If nodes A and B share X, moving A to
// Y leaves X alive for B; moving B as well frees X, so callers must not keep using it.
void SetNodeObject(TDBTreeNode* Node, TDBNodeObject* Obj) {
  if (!Node || Node->FNodeObject == Obj) return;
  if (TDBNodeObject* old = Node->FNodeObject) {
    if (!old->HasLinks()) throw Exception("Неиспользуемый элемент дерева");
    old->RemoveLink(Node);
    Node->FNodeObject = nullptr;
    if (!old->HasLinks()) FreeNodeObject(old);
  }
  Node->FNodeObject = Obj;
  if (Obj) Obj->AddLink(Node);
  if (auto* tv = Cast<TCustomDBTreeView>(Node->TreeView())) tv->NodeIDChanged(Node);
}

// A missing object gives Unassigned, while an object that has no key yet gives Null.
Variant NodeObjectID(TDBNodeObject* Obj) { return Obj ? Obj->ID : Unassigned(); }

Variant NodeID(TTreeNode* Node) {
  // The cast is unchecked, so the node must be a TDBTreeNode; DBNodeID takes nodes of other kinds.
  return Node ? NodeObjectID(static_cast<TDBTreeNode*>(Node)->NodeObject()) : Unassigned();
}

Variant DBNodeID(TTreeNode* Node) {
  auto* n = Cast<TDBTreeNode>(Node);
  return n ? NodeObjectID(n->NodeObject()) : Unassigned();
}

Variant ListItemID(TListItem* Item) {
  return Item ? NodeObjectID(Cast<TDBNodeObject>(Item->Data())) : Unassigned();
}

void ExpandParents(TTreeNode* Node) {
  if (!Node || !Node->Parent()) return;
  // Recursing first opens the branches from the root downwards; the node itself is not expanded.
  ExpandParents(Node->Parent());
  Node->Parent()->Expand(false);
}

bool IsOnSelectedPath(TTreeNode* Node) {
  if (!Node || !Node->TreeView()) return false;
  TTreeNode* sel = Node->TreeView()->Selected();
  return sel && (sel == Node || sel->HasAsParent(Node));
}

void SetPathFlag(TTreeNode* Node, bool Flag) {
  if (!Node) return;
  auto* dbtv = Cast<TCustomDBTreeView>(Node->TreeView());
  if (dbtv) {
    // The remembered path spares a walk over the whole tree. The cast holds because only
    // TDBTreeNode objects are added below.
    for (TTreeNode* n : dbtv->FPathNodes) static_cast<TDBTreeNode*>(n)->InPath = false;
    dbtv->FPathNodes.clear();
  } else if (TCustomTreeView* tv = Node->TreeView()) {
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      if (auto* dn = Cast<TDBTreeNode>(n)) dn->InPath = false;
  }
  for (TTreeNode* n = Node; n; n = n->Parent()) {
    auto* dn = Cast<TDBTreeNode>(n);
    if (!dn) break;
    dn->InPath = Flag;
    if (dbtv && Flag) dbtv->FPathNodes.push_back(dn);
  }
}

// ---------------------------------------------------------------------------------------------
void ReadIntField(TDataSet* DataSet, const std::string& FieldName, int& Value) {
  if (FieldName.empty()) return;
  Variant v = DataSet->FieldByName(FieldName)->Value();
  // Any other kind of value, Null included, leaves Value as it was.
  if (v.VType() == varInteger) Value = v.AsInteger();
}

int ReadIntFieldDef(TDataSet* DataSet, const std::string& FieldName, int Default) {
  if (FieldName.empty()) return Default;
  Variant v = DataSet->FieldByName(FieldName)->Value();
  // A double is accepted only when IsOracle() holds; otherwise even 3.0 gives Default.
  if (v.VType() == varInteger) return v.AsInteger();
  // The Variant conversion rounds, as the Variant conversions of the classic runtime do.
  if (v.VType() == varDouble && IsOracle()) return v.AsInteger();
  return Default;
}

bool ReadBoolField(TDataSet* DataSet, const std::string& FieldName, bool Default) {
  if (FieldName.empty()) return Default;
  Variant v = DataSet->FieldByName(FieldName)->Value();
  switch (v.VType()) {
    case varBoolean: return v.AsBoolean();
    case varSmallint:
    case varInteger: return v.AsInteger() != 0;
    case varDouble: return v.AsInt64() != 0;
    default: return Default;
  }
}

void ReadBoolFieldTo(TDataSet* DataSet, const std::string& FieldName, bool& B, bool Default) {
  B = ReadBoolField(DataSet, FieldName, Default);
}

namespace {

void SetParamIfChanged(TDataSet* DataSet, std::int32_t Index, const Variant& Value) {
  const Variant old = GetParamValueByIndex(DataSet, Index);
  bool same = false;
  try {
    // The types must match too, so integer 5 against double 5.0 counts as a change. A comparison
    // that throws leaves same false and is treated as a change.
    same = old.VType() == Value.VType() && VarSameValue(old, Value);
  } catch (const Exception&) {
  }
  if (same) return;
  // The data set closes only for a real change; with equal values it stays open.
  DataSet->Close();
  SetDataParamValueByIndex(DataSet, Index, Value, ftUnknown);
}

}  // namespace

// A key fills the last parameters and leaves the leading ones alone. With five parameters and a
// two-item key, items 0 and 1 go to indexes 3 and 4; a single value goes to index 4. There must be
// at least as many parameters as key items.
void SetParamsFromID(TDataSet* DataSet, const Variant& ID) {
  const std::int32_t n = GetParamCount(DataSet);
  if (!ID.IsArray()) {
    SetParamIfChanged(DataSet, n - 1, ID);
    return;
  }
  const std::int32_t low = VarArrayLowBound(ID, 1);
  const std::int32_t k = VarArrayHighBound(ID, 1) - low + 1;
  for (std::int32_t i = 0; i < k; ++i) {
    Variant v = ID[low + i];
    if (v.VType() == varOleStr) v = Variant(v.AsString());
    SetParamIfChanged(DataSet, n - k + i, v);
  }
}

// Builds a lookup text, not a proof of equality: lower-casing lets different keys give the same
// text. The separator keeps ("ab", "c") apart from ("a", "bc").
std::string IDKey(const Variant& ID) {
  std::string key;
  const std::int32_t n = VarItemCount(ID);
  for (std::int32_t i = 0; i < n; ++i) {
    if (i) key += '\x1F';
    Variant v = GetVarItem(ID, i);
    if (v.IsArray()) continue;  // no text: confirmed by VarsEqual alone
    try {
      key += LowerCase(VarToStr(v));
    } catch (const Exception&) {
    }
  }
  return key;
}

// ---------------------------------------------------------------------------------------------
// Value texts of conditions

namespace {

// An optional sign, digits with at most one ".", an optional exponent; blanks around allowed.
bool IsPlainDecimal(const std::string& Text) {
  const std::string t = Trim(Text);
  size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (t[i] >= '0' && t[i] <= '9') ++digits;
    else if (t[i] == '.' && !point) point = true;
    else break;
  }
  // So "5." and ".5" pass, while "." or a lone sign fails.
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp = 0;
    for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i) ++exp;
    if (exp == 0) return false;
  }
  // Anything left over, as in "12a", makes the text invalid.
  return i == n;
}

}  // namespace

bool IsValidDateText(const std::string& Text) {
  TDateTime d;
  if (TryStrToDate(Text, d)) return true;
  ShowWarning(Format("Неверное значение даты \"%s\"", {Text}));
  return false;
}

bool IsValidDateTimeText(const std::string& Text) {
  const std::string t = Trim(Text);
  // Without a blank between its parts the text is judged as a date alone.
  if (t.find(' ') == std::string::npos) return IsValidDateText(t);
  TDateTime d;
  if (TryStrToDateTime(t, d)) return true;
  ShowWarning(Format("Неверное значение даты/времени \"%s\"", {t}));
  return false;
}

bool IsValidNumberText(const std::string& Text) {
  if (IsPlainDecimal(Text)) return true;
  std::string tried = Text;
  // Swaps the first decimal sign for a second try, so "1,5" passes as "1.5". The caller's text is
  // not rewritten, and a warning shows the swapped form.
  if (auto p = tried.find(','); p != std::string::npos) tried[p] = '.';
  else if (auto q = tried.find('.'); q != std::string::npos) tried[q] = ',';
  if (IsPlainDecimal(tried)) return true;
  ShowWarning(Format("Неверное числовое значение \"%s\"", {tried}));
  return false;
}

void DateToSQLText(const std::string& Text, bool Quoted, std::string& Result) {
  TDateTime d;
  if (!TryStrToDate(Text, d)) {
    ShowWarning(Format("Неверное значение даты \"%s\"", {Text}));
    // On failure the text is handed back as typed, without quotes, after the warning.
    Result = Text;
    return;
  }
  // Year first, so 5 March 2024 becomes 2024-03-05, whatever format it was typed in.
  Result = FormatDateTime("yyyy-mm-dd", d);
  if (Quoted) Result = QuoteText(Result, '\'', false);
}

void DateTimeToSQLText(const std::string& Text, bool Quoted, std::string& Result) {
  const std::string t = Trim(Text);
  if (t.find(' ') == std::string::npos) return DateToSQLText(t, true, Result);
  TDateTime d;
  if (!TryStrToDateTime(t, d)) {
    ShowWarning(Format("Неверное значение даты \"%s\"", {t}));
    Result = Text;
    return;
  }
  // Here nn means minutes, since mm is the month.
  Result = FormatDateTime("yyyy-mm-dd hh:nn:ss", d);
  if (Quoted) Result = QuoteText(Result, '\'', false);
}

std::string QuoteValue(const std::string& Text) { return QuoteSQLValue(Text); }

void InitQorDBNodeObjectUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TDBNodeObject>();
  DefineClass<TCustomDBTreeView>();
  DefineClass<TCoTreeNode>();
  DefineClass<TDBTreeNode>();
}

}  // namespace qor
