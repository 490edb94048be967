/*
 * Walks live objects through their published type information and shows them as a tree beside
 * three property grids. FormShow makes the root nodes, expanding a node reads the level below its
 * children, and FNodeRefs holds the nodes' objects weakly. Selecting a node rebuilds FPropValues,
 * whose items format the values and link each row back to its property. An edit passes from
 * PropGridGetEditText through FEditText to PropGridKeyDown, which writes it. Freed components
 * arrive through Notification and lose their nodes in Forget.
 */
#include "shell/qorsysdesignf.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/collections.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/mask.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"
#include "shell/formtexts.h"
#include "shell/qorrootf.h"

namespace qor {

namespace {
constexpr const char* Stars = "****";

bool IsStringKind(TTypeKind k) {
  return k == tkSString || k == tkLString || k == tkAString || k == tkWString || k == tkUString;
}
bool IsOrdinalKind(TTypeKind k) {
  return k == tkInteger || k == tkInt64 || k == tkQWord || k == tkBool || k == tkEnumeration;
}
bool IsCharKind(TTypeKind k) { return k == tkChar || k == tkWChar || k == tkUChar; }

std::string TypeName(const TPropInfo* p) { return p->PropType ? p->PropType->Name : std::string(); }

// Encodes a code point as UTF-8, in one to four bytes by its size; zero and negative values give
// an empty text. 0x20AC falls in the three-byte range and becomes E2 82 AC.
std::string CodePointText(std::int64_t c) {
  if (c <= 0) return {};
  std::string s;
  const auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) s += char(u);
  else if (u < 0x800) {
    s += char(0xC0 | (u >> 6));
    s += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  } else {
    s += char(0xF0 | ((u >> 18) & 0x07));
    s += char(0x80 | ((u >> 12) & 0x3F));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  }
  return s;
}

// The first character of Text as a code point (one byte for an 8-bit char).
std::int64_t FirstChar(const std::string& Text, TTypeKind Kind) {
  if (Text.empty()) return 0;
  const auto b = static_cast<unsigned char>(Text[0]);
  if (Kind == tkChar || b < 0x80) return b;
  // n is the number of continuation bytes the lead byte announces, and 0x3F >> n keeps the lead's
  // payload bits. For E2 82 AC, n is 2 and c goes from 2 to 0x82 to 0x20AC. A text cut short ends
  // the loop early.
  const int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  std::uint32_t c = b & (0x3F >> n);
  for (int i = 1; i <= n && i < int(Text.size()); ++i) c = (c << 6) | (static_cast<unsigned char>(Text[i]) & 0x3F);
  return c;
}

// An edit that hides what is typed.
bool HasPasswordChar(TObject* Obj) {
  const TPropInfo* pc = GetPropInfo(Obj, "PasswordChar");
  if (!pc || !pc->CanRead() || !IsCharKind(pc->Kind())) return false;
  try {
    return GetOrdProp(Obj, *pc) != 0;
  } catch (Exception&) {
    return true;
  }
}

// A text property of such an edit (a control's Caption is its text too).
bool IsPasswordEditText(TObject* Obj, const TPropInfo* P) {
  const std::string n = LowerCase(P->Name);
  return (n.find("text") != std::string::npos || n.find("caption") != std::string::npos) && HasPasswordChar(Obj);
}

// A node's text: a password edit's caption (its text) is never shown, nor a password of a
// connection text in a caption.
std::string NodeText(const std::string& Name, const std::string& Caption, TObject* Obj) {
  return MaskPasswords(DescribeComponent(Name, Caption.empty() && HasPasswordChar(Obj) ? Stars : Caption, Obj));
}

TObject* WeakObject(const TWeakRef& Ref) { return static_cast<TObject*>(Ref.Get()); }
}  // namespace

bool IsPasswordName(std::string_view Name) {
  const std::string n = LowerCase(Name);
  return n.find("password") != std::string::npos || n.find("passwd") != std::string::npos || n == "pwd";
}

// Copies the text piecewise; copied marks the end of what out already covers. In
// "User=a;Password=x;DB=c" the second "=" is at 15 and its key starts at 7. The value runs from 16
// up to 17, so out takes the first 16 characters and the stars, and the rest from 17 follows at
// the end.
std::string MaskPasswords(const std::string& Text, bool* Masked) {
  if (Masked) *Masked = false;
  // A key runs back from its "=" to a separator; quotes end it too, so a key inside a quoted
  // value is found as well (masking too much is the safe side).
  auto isKeyStop = [](char c) { return c == ';' || c == ',' || c == '\n' || c == '\r' || c == '"' || c == '\''; };
  auto isValueEnd = [](char c) { return c == ';' || c == ',' || c == '\n' || c == '\r'; };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t eq = Text.find('='); eq != std::string::npos; eq = Text.find('=', eq + 1)) {
    // The walk back stops at copied, so a key cannot reach into a value already masked.
    std::size_t k = eq;
    while (k > copied && !isKeyStop(Text[k - 1])) --k;
    if (!IsPasswordName(Trim(std::string_view(Text).substr(k, eq - k)))) continue;
    std::size_t v = eq + 1;
    while (v < Text.size() && (Text[v] == ' ' || Text[v] == '\t')) ++v;
    std::size_t end = v;
    if (end < Text.size() && (Text[end] == '"' || Text[end] == '\'')) {
      // The quotes belong to the masked range, and a separator between them does not end it.
      const char q = Text[end++];
      // A doubled quote stands for one inside the value; an unclosed quote runs to the end.
      while (end < Text.size()) {
        if (Text[end] != q) ++end;
        else if (end + 1 < Text.size() && Text[end + 1] == q) end += 2;
        else {
          ++end;
          break;
        }
      }
    } else {
      while (end < Text.size() && !isValueEnd(Text[end])) ++end;
    }
    // An empty value has nothing to hide: it stays as it is and does not set Masked. An empty pair
    // of quotes does get the stars, as end has moved past it.
    if (end == v) continue;
    out.append(Text, copied, v - copied);
    out += Stars;
    copied = end;
    // The search goes on at end, so an "=" inside the masked value is not taken for another key.
    eq = end - 1;
    if (Masked) *Masked = true;
  }
  if (copied == 0) return Text;
  out.append(Text, copied, std::string::npos);
  return out;
}

// ---------------------------------------------------------------------------------------------
// TPropValue

void TPropValue::Bind(TObject* AInstance, const TPropInfo* Info) {
  FInstance = AInstance ? TWeakRef(AInstance) : TWeakRef();
  FInfo = Info;
  if (Info) SetName(Info->Name);
  Refresh();
}

TObject* TPropValue::Instance() const { return WeakObject(FInstance); }

// The first character of the value text matters: ShowProperties sends texts that start with "(" to
// MethodGrid or UnknownGrid and the others to PropGrid. Changing a format here can therefore move
// a property to another grid.
void TPropValue::Refresh() {
  FPassword = false;
  FMaskedPart = false;
  TObject* obj = Instance();
  if (!obj || !FInfo) {
    FValue.clear();
    return;
  }
  const TPropInfo& p = *FInfo;
  const TTypeKind kind = p.Kind();
  // Decided before the CanRead test, so a write-only password property is flagged too and PropGrid
  // hides what is typed for it.
  if (IsStringKind(kind)) FPassword = IsPasswordName(p.Name) || IsPasswordEditText(obj, &p);
  if (!p.CanRead()) {
    // Starts with a letter and not with "(", so the property lands in PropGrid, where it can still
    // be given a value.
    FValue = "Write Only !!! (" + TypeName(&p) + ")";
    return;
  }
  try {
    if (kind == tkInteger || kind == tkInt64 || kind == tkQWord || kind == tkBool) {
      FValue = IntToStr(GetOrdProp(obj, p));
    } else if (IsCharKind(kind)) {
      FValue = CodePointText(GetOrdProp(obj, p));
    } else if (kind == tkEnumeration) {
      FValue = GetEnumName(p.PropType, GetOrdProp(obj, p));
    } else if (kind == tkFloat) {
      FValue = FormatFloat(",0.00", GetFloatProp(obj, p));
    } else if (IsStringKind(kind)) {
      if (FPassword) {
        FValue = std::string("'") + Stars + "'";
      } else {
        bool masked = false;
        // The leading quote also keeps a string such as "(none)" in PropGrid, since the text then
        // does not start with the bracket.
        FValue = "'" + MaskPasswords(GetStrProp(obj, p), &masked) + "'";
        FMaskedPart = masked;
      }
    } else if (kind == tkClass) {
      FValue = "(" + TypeName(&p) + ")" + (GetObjectProp(obj, p) ? " <> nil" : " = nil");
    } else if (kind == tkMethod) {
      const TMethod m = GetMethodProp(obj, p);
      const char* state = !m.Code && !m.Data ? " = nil" : !m.Code ? ".Code = nil" : !m.Data ? ".Data = nil" : " <> nil";
      FValue = "(" + TypeName(&p) + ")" + state;
    } else {
      FValue = "(" + TypeName(&p) + ")";
    }
  } catch (Exception& E) {
    // A getter that fails shows its message among the other kinds; the password never does.
    FValue = "(" + TypeName(&p) + ") " + (FPassword ? std::string(Stars) : MaskPasswords(E.Message()));
  }
}

// Empty also for a freed object, an unreadable property, a kind without editable text and a getter
// that raises. An enumeration gives its number here, although the cell shows its name.
std::string TPropValue::EditText() const {
  TObject* obj = Instance();
  if (!obj || !FInfo || !FInfo->CanRead() || FPassword) return {};
  const TPropInfo& p = *FInfo;
  const TTypeKind kind = p.Kind();
  try {
    if (IsOrdinalKind(kind)) return IntToStr(GetOrdProp(obj, p));
    if (IsCharKind(kind)) return CodePointText(GetOrdProp(obj, p));
    if (kind == tkFloat) return FloatToStr(GetFloatProp(obj, p));
    if (IsStringKind(kind)) return MaskPasswords(GetStrProp(obj, p));
  } catch (Exception&) {
  }
  return {};
}

// Numbers are trimmed, while strings are written with their blanks, and an empty text sets a
// character property to 0. An enumeration expects its number, as EditText supplies it.
void TPropValue::Write(const std::string& Text) {
  TObject* obj = Instance();
  if (!obj || !FInfo || !FInfo->CanWrite()) return;
  const TPropInfo& p = *FInfo;
  const TTypeKind kind = p.Kind();
  if (IsOrdinalKind(kind)) SetOrdProp(obj, p, StrToInt64(Trim(Text)));
  else if (IsCharKind(kind)) SetOrdProp(obj, p, FirstChar(Text, kind));
  else if (kind == tkFloat) SetFloatProp(obj, p, StrToFloat(Trim(Text)));
  else if (IsStringKind(kind)) SetStrProp(obj, p, Text);
  else return;
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// TQORSysDesignerForm

TObject* TQORSysDesignerForm::Target() const { return WeakObject(FTarget); }

void TQORSysDesignerForm::SetTarget(TObject* Value) {
  if (auto* old = Cast<TComponent>(Target()); old && old != this) old->RemoveFreeNotification(this);
  FTarget = Value ? TWeakRef(Value) : TWeakRef();
  // Stays true after the target is freed, when Target() reads nil: a later FormShow then leaves
  // the tree empty and does not fall back to the standard roots.
  FTargetSet = Value != nullptr;
  if (auto* c = Cast<TComponent>(Value); c && c != this) c->FreeNotification(this);
}

TObject* TQORSysDesignerForm::NodeObject(TTreeNode* Node) const {
  if (!Node) return nullptr;
  // The lookup goes through the weak reference, as the node's Data pointer would still hold the
  // address of a freed object.
  auto it = FNodeRefs.find(Node);
  return it == FNodeRefs.end() ? nullptr : WeakObject(it->second);
}

TPropValue* TQORSysDesignerForm::RowValue(TStringGrid* Grid, int Row) const {
  if (!Grid || Row < 1 || Row >= Grid->RowCount()) return nullptr;
  auto* v = Cast<TPropValue>(Grid->Objects(0, Row));
  // Only an item of this form's list (a cleared list leaves no row behind, but be sure).
  if (!v || !FPropValues || v->Collection() != FPropValues) return nullptr;
  return v;
}

void TQORSysDesignerForm::FormCreate(TObject*) {
  if (!FPropValues) FPropValues = New<TNamedCollection>(TPropValue::StaticClass());
}

void TQORSysDesignerForm::FormDestroy(TObject*) {
  // The tree and the grids go after this body: none of their events may reach the form then.
  if (QORAppTreeView) {
    QORAppTreeView->OnChange = TTVChangedEvent();
    QORAppTreeView->OnExpanding = TTVExpandingEvent();
    QORAppTreeView->OnCollapsing = TTVExpandingEvent();
    QORAppTreeView->OnDeletion = TTVExpandedEvent();
  }
  FNodeRefs.clear();
  for (TStringGrid* g : {PropGrid, MethodGrid, UnknownGrid})
    if (g) {
      g->OnGetEditText = TGetEditEvent();
      g->OnSetEditText = TSetEditEvent();
      g->SetRowCount(1);
      g->SetCells(0, 0, "");
      g->SetObjects(0, 0, nullptr);
    }
  if (FPropValues) qor::Free(FPropValues);
  FPropValues = nullptr;
}

void TQORSysDesignerForm::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TQORSysDesignerForm::FormShow(TObject*) {
  FormCreate(nullptr);
  ClearShown();
  TTreeNodes* items = QORAppTreeView->Items();
  items->BeginUpdate();
  try {
    items->Clear();
    // One level: the root's children are made with it. For a target, Expand then runs the
    // expanding handler, which adds the children of those children.
    FDepth = 1;
    if (!FTargetSet) {
      AddStandardRoots();
    } else if (TTreeNode* node = AddNode(nullptr, "", Target())) {
      node->Expand(false);
    }
    FDepth = 0;
  } catch (...) {
    FDepth = 0;
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

void TQORSysDesignerForm::AddStandardRoots() { AddNode(nullptr, "", Application); }

TTreeNode* TQORSysDesignerForm::AddNode(TTreeNode* Parent, const std::string& Name, TObject* Obj,
                                        const std::string& Caption) {
  if (!Obj) return nullptr;
  TTreeNode* node = QORAppTreeView->Items()->AddChildObject(Parent, NodeText(Name, Caption, Obj), Obj);
  FNodeRefs[node] = TWeakRef(Obj);
  // A component reports its end through Notification. Collections and their items do not; their
  // weak references turn nil, and QORAppTreeViewExpanding removes such a node if it has no
  // children.
  if (auto* c = Cast<TComponent>(Obj); c && c != this) c->FreeNotification(this);
  AddChildren(node, Obj);
  return node;
}

void TQORSysDesignerForm::AddChildren(TTreeNode* Node, TObject* Obj) {
  if (FDepth <= 0 || !Obj) return;
  // AddNode calls back into AddChildren, and the depth ends that recursion: from 1 it drops to 0,
  // the children are added, and their own call returns at once. TRestore gives the level back on
  // an exception too.
  --FDepth;
  struct TRestore {
    int& Depth;
    ~TRestore() { ++Depth; }
  } restore{FDepth};
  if (auto* coll = Cast<TCollection>(Obj)) {
    for (int i = 0; i < coll->Count(); ++i) {
      TCollectionItem* item = coll->Items(i);
      AddNode(Node, item->DisplayName(), item);
    }
    return;
  }
  // The published collections that hold items.
  for (const TPropInfo* p : GetPropList(Obj)) {
    if (p->Kind() != tkClass || !p->CanRead() || !p->PropType) continue;
    TClass declared = p->PropType->ClassType;
    // A property whose declared class is no collection is passed over without calling its getter.
    // With no declared class known, the object itself decides through the Cast.
    if (declared && !declared->InheritsFrom(TCollection::StaticClass())) continue;
    TCollection* coll = nullptr;
    try {
      coll = Cast<TCollection>(GetObjectProp(Obj, *p));
    } catch (Exception&) {
    }
    if (coll && coll->Count() > 0) AddNode(Node, p->Name, coll);
  }
  auto* comp = Cast<TComponent>(Obj);
  if (!comp) return;
  // The controls it parents that its owner owns, then what it owns itself and parents (or
  // nothing parents).
  if (TComponent* owner = comp->Owner())
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      if (c != comp && c->GetParentComponent() == comp) AddNode(Node, c->Name(), c);
    }
  for (int i = 0; i < comp->ComponentCount(); ++i) {
    TComponent* c = comp->Components(i);
    TComponent* parent = c->GetParentComponent();
    // A button on a panel of a form is owned by the form. The first pass lists it under the panel,
    // and this one leaves it out under the form because its parent is the panel, so it appears
    // once.
    if (parent == comp || !parent) AddNode(Node, c->Name(), c);
  }
}

// The children of Node exist already; this gives them their own children, so the tree knows which
// of them can be opened before the user gets there.
void TQORSysDesignerForm::QORAppTreeViewExpanding(TObject*, TTreeNode* Node, bool&) {
  if (!Node) return;
  // Gathered first, because deleting a node during the sibling walk would break the walk.
  std::vector<TTreeNode*> children, dead;
  for (TTreeNode* c = Node->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
  TTreeNodes* items = QORAppTreeView->Items();
  items->BeginUpdate();
  try {
    for (TTreeNode* c : children) {
      if (c->Count() > 0) continue;
      TObject* obj = NodeObject(c);
      if (!obj) {
        dead.push_back(c);
        continue;
      }
      FDepth = 1;
      AddChildren(c, obj);
    }
    FDepth = 0;
    for (TTreeNode* c : dead) c->Delete();
  } catch (...) {
    FDepth = 0;
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

void TQORSysDesignerForm::QORAppTreeViewCollapsing(TObject*, TTreeNode* Node, bool&) {
  if (!Node) return;
  // Keeps the direct children, so the node can be opened again, and drops what lies below them.
  // The next expanding then reads that level afresh.
  for (TTreeNode* c = Node->GetFirstChild(); c; c = c->GetNextSibling()) c->DeleteChildren();
}

void TQORSysDesignerForm::QORAppTreeViewDeletion(TObject*, TTreeNode* Node) { FNodeRefs.erase(Node); }

void TQORSysDesignerForm::QORAppTreeViewChange(TObject*, TTreeNode* Node) {
  // Deleting nodes can move the selection. The newly selected object is not read in the middle of
  // a removal; the grids are only emptied.
  if (FForgetting) {
    ClearShown();
    return;
  }
  ShowProperties(Node);
}

void TQORSysDesignerForm::ResetGrid(TStringGrid* Grid, const std::string& Title) {
  if (!Grid) return;
  if (Grid->EditorMode()) Grid->HideEditor();
  // The fixed row goes before the grid shrinks to one row; ShowProperties sets it again once there
  // are rows below it.
  Grid->SetFixedRows(0);
  Grid->SetRowCount(1);
  Grid->SetObjects(0, 0, nullptr);
  Grid->SetObjects(1, 0, nullptr);
  // "Button1 (TButton)" is split into "Button1" and "(TButton)". A title without " (", such as the
  // bare "(TFont)" of an object that is no component, goes whole into the second column.
  const auto space = Title.find(" (");
  Grid->SetCells(0, 0, space == std::string::npos ? std::string() : Title.substr(0, space));
  Grid->SetCells(1, 0, space == std::string::npos ? Title : Title.substr(space + 1));
  const int w = std::max(Grid->ClientWidth() - 4, 90);
  Grid->SetColWidths(0, w / 3);
  // The second column takes the remainder of the division: a client width of 305 gives 301, then
  // 100 and 201. The floor of 90 gives 30 and 60.
  Grid->SetColWidths(1, w - w / 3);
}

void TQORSysDesignerForm::ClearShown() {
  FShown = TWeakRef();
  FTyped = false;
  FEditText.clear();
  // The grids let go of the items first: their cells point at them, and Clear frees them.
  for (TStringGrid* g : {PropGrid, MethodGrid, UnknownGrid}) ResetGrid(g, "");
  if (FPropValues) FPropValues->Clear();
  if (QORAppPath) QORAppPath->SetCaption("");
}

void TQORSysDesignerForm::ShowProperties(TTreeNode* Node) {
  ClearShown();
  if (!Node) return;
  TObject* obj = NodeObject(Node);
  // What the node stood for is gone: nothing to show (the node goes with its owner's removal).
  if (!obj) return;
  std::string path;
  std::vector<TTreeNode*> chain;
  for (TTreeNode* n = Node; n; n = n->Parent()) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += (*it)->Text() + " ... ";
  QORAppPath->SetCaption(path);
  FShown = TWeakRef(obj);
  std::string title = "(" + obj->ClassName() + ")";
  if (auto* c = Cast<TComponent>(obj)) title = c->Name() + " " + title;
  for (TStringGrid* g : {PropGrid, MethodGrid, UnknownGrid}) ResetGrid(g, title);
  const std::vector<const TPropInfo*> props = GetPropList(obj);
  if (props.empty()) return;
  // Every value first, then each grid sized once: a grid lays out again at every new row.
  struct TRow {
    TPropValue* Value;
    TObject* Held;
  };
  std::vector<TRow> rows[3];
  for (const TPropInfo* p : props) {
    auto* v = static_cast<TPropValue*>(FPropValues->Add());
    v->Bind(obj, p);
    TObject* held = nullptr;
    int grid = 0;
    // The first character sorts the rows: 0 is PropGrid, 1 MethodGrid, 2 UnknownGrid. A number
    // whose getter failed has a text that starts with its type in brackets, so it goes to
    // UnknownGrid and not to the grid with the editor.
    if (!v->Value().empty() && v->Value()[0] == '(') {
      if (p->Kind() == tkMethod) grid = 1;
      else {
        grid = 2;
        if (p->Kind() == tkClass && p->CanRead()) try {
            held = GetObjectProp(obj, *p);
          } catch (Exception&) {
          }
      }
    }
    rows[grid].push_back({v, held});
  }
  TStringGrid* grids[3] = {PropGrid, MethodGrid, UnknownGrid};
  for (int g = 0; g < 3; ++g) {
    if (rows[g].empty()) continue;
    TStringGrid* grid = grids[g];
    grid->SetRowCount(int(rows[g].size()) + 1);
    for (std::size_t i = 0; i < rows[g].size(); ++i) {
      const int r = int(i) + 1;
      grid->SetCells(0, r, rows[g][i].Value->GetName());
      grid->SetObjects(0, r, rows[g][i].Value);
      grid->SetCells(1, r, rows[g][i].Value->Value());
      grid->SetObjects(1, r, rows[g][i].Held);
    }
    grid->SetFixedRows(1);
  }
}

void TQORSysDesignerForm::PropGridGetEditText(TObject*, int, int ARow, std::string& Value) {
  TPropValue* v = RowValue(PropGrid, ARow);
  Value = v ? v->EditText() : std::string();
  FEditText = Value;
  // Set back for every new edit: Enter without typing must not write the starting text.
  FTyped = false;
  if (TInplaceEdit* e = PropGrid->InplaceEditor()) e->SetPasswordChar(v && v->IsPassword() ? u'*' : u'\0');
}

void TQORSysDesignerForm::PropGridSetEditText(TObject*, int, int ARow, const std::string& Value) {
  FEditText = Value;
  FTyped = true;
  // What is typed for a password stays out of the cell.
  if (TPropValue* v = RowValue(PropGrid, ARow); v && v->IsPassword()) PropGrid->SetCells(1, ARow, v->Value());
}

void TQORSysDesignerForm::PropGridKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN || !PropGrid->EditorMode()) return;
  Key = 0;
  const int row = PropGrid->Row();
  TPropValue* v = RowValue(PropGrid, row);
  // A failed write is kept until the cell is refreshed and the editor closed, then raised again;
  // otherwise the error would leave the editor open with the refused text.
  std::exception_ptr failure;
  if (v && v->Instance()) {
    // Only an administrator writes, and only what was typed (a write-only property or a password
    // starts from an empty text that is no value); a text shown with a masked part never (it would
    // write the stars).
    const bool write = IsAdmin && FTyped && v->PropInfo()->CanWrite() && !v->HasMaskedPart();
    if (write) try {
        v->Write(FEditText);
      } catch (...) {
        failure = std::current_exception();
      }
    // Runs without a write as well, so the cell shows what the property holds and not what was
    // typed.
    v->Refresh();
    PropGrid->SetCells(1, row, v->Value());
  }
  FEditText.clear();
  FTyped = false;
  PropGrid->HideEditor();
  PropGrid->Invalidate();
  if (failure) std::rethrow_exception(failure);
}

void TQORSysDesignerForm::UnknownGridDblClick(TObject*) {
  const int row = UnknownGrid->Row();
  TPropValue* v = RowValue(UnknownGrid, row);
  if (!v || !UnknownGrid->Objects(1, row)) return;
  // Read again: the cell's object may have been replaced (or freed) since the row was filled.
  TObject* obj = v->Instance();
  if (!obj || v->PropInfo()->Kind() != tkClass) return;
  TObject* held = GetObjectProp(obj, *v->PropInfo());
  if (!held) return;
  ShowInspectorModal(held, v->GetName() + v->Value());
}

void TQORSysDesignerForm::UnknownGridKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  Key = 0;
  UnknownGridDblClick(Sender);
}

void TQORSysDesignerForm::Forget(TObject* Obj) {
  // Collected first, since Delete runs the deletion handler, which erases from the map being
  // walked. Data is only compared here, not followed.
  std::vector<TTreeNode*> doomed;
  for (const auto& entry : FNodeRefs)
    if (entry.first->Data() == Obj) doomed.push_back(entry.first);
  TTreeNode* sel = QORAppTreeView->Selected();
  bool clear = FShown.Get() == Obj;
  FForgetting = true;
  try {
    for (TTreeNode* n : doomed) {
      if (!FNodeRefs.count(n)) continue;  // gone with a node above it
      // Tested before Delete, while the tree links still exist: the grids may show an object below
      // n, which loses its node although it is not Obj itself.
      if (sel && (sel == n || sel->HasAsParent(n))) clear = true;
      n->Delete();
    }
  } catch (...) {
    FForgetting = false;
    throw;
  }
  FForgetting = false;
  if (clear) ClearShown();
}

void TQORSysDesignerForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // While the form itself is being destroyed its tree is going too, so there is nothing left to
  // forget.
  if (Operation != opRemove || ComponentState().Contains(csDestroying) || !QORAppTreeView) return;
  if (AComponent == QORAppTreeView || AComponent->Owner() == this) return;
  if (Target() == AComponent) FTarget = TWeakRef();
  Forget(AComponent);
}

void InitQorSysDesignFUnit() {
  // Set before the work, so a repeated call does not define the classes twice.
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TPropValue>();
  DefineClass<TQORSysDesignerForm>()
      .Prop("Target", &TQORSysDesignerForm::Target, &TQORSysDesignerForm::SetTarget)
      .Field("QORAppTreeView", &TQORSysDesignerForm::QORAppTreeView)
      .Field("Splitter", &TQORSysDesignerForm::Splitter)
      .Field("PageControl", &TQORSysDesignerForm::PageControl)
      .Field("PropSheet", &TQORSysDesignerForm::PropSheet)
      .Field("MethodSheet", &TQORSysDesignerForm::MethodSheet)
      .Field("UnknownSheet", &TQORSysDesignerForm::UnknownSheet)
      .Field("ScriptSheet", &TQORSysDesignerForm::ScriptSheet)
      .Field("PropGrid", &TQORSysDesignerForm::PropGrid)
      .Field("MethodGrid", &TQORSysDesignerForm::MethodGrid)
      .Field("UnknownGrid", &TQORSysDesignerForm::UnknownGrid)
      .Field("ScriptMemo", &TQORSysDesignerForm::ScriptMemo)
      .Field("PathPanel", &TQORSysDesignerForm::PathPanel)
      .Field("QORAppPath", &TQORSysDesignerForm::QORAppPath)
      .Method("FormCreate", &TQORSysDesignerForm::FormCreate)
      .Method("FormDestroy", &TQORSysDesignerForm::FormDestroy)
      .Method("FormShow", &TQORSysDesignerForm::FormShow)
      .Method("FormClose", &TQORSysDesignerForm::FormClose)
      .Method("QORAppTreeViewChange", &TQORSysDesignerForm::QORAppTreeViewChange)
      .Method("QORAppTreeViewExpanding", &TQORSysDesignerForm::QORAppTreeViewExpanding)
      .Method("QORAppTreeViewCollapsing", &TQORSysDesignerForm::QORAppTreeViewCollapsing)
      .Method("QORAppTreeViewDeletion", &TQORSysDesignerForm::QORAppTreeViewDeletion)
      .Method("PropGridGetEditText", &TQORSysDesignerForm::PropGridGetEditText)
      .Method("PropGridSetEditText", &TQORSysDesignerForm::PropGridSetEditText)
      .Method("PropGridKeyDown", &TQORSysDesignerForm::PropGridKeyDown)
      .Method("UnknownGridDblClick", &TQORSysDesignerForm::UnknownGridDblClick)
      .Method("UnknownGridKeyDown", &TQORSysDesignerForm::UnknownGridKeyDown);
  RegisterFormText(TQORSysDesignerForm::StaticClass(), shellres::qorsysdesignf);
  DesignerFormClass = TQORSysDesignerForm::StaticClass();
}

}  // namespace qor
