/*
 * Holds the base containers of the program: sorted string lists, collections searched by name,
 * ident or place, lists that own objects, and the binding of controls to descriptions. A named
 * item keeps one line in the name index of its collection, and renaming, moving and destroying it
 * all update that line. The index belongs to a TNamedCollection; sub-collections made with a
 * master share it and are cut off before it is freed. A TObjectControl joins the collection of its
 * TObjectDesc and links itself into its component's chain of COM objects, so that interface
 * queries pass from one to the next.
 */
#include "core/qorclasses.h"

#include <algorithm>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"

namespace qor {

// ---------------------------------------------------------------------------------------------

TFastStringList::TFastStringList() {
  SetSorted(true);
  SetCaseSensitive(false);
}

int TFastStringList::AddObject(const std::string& S, TObject* Obj) {
  int i = 0;
  // Under dupIgnore the line already there wins: its index is returned and Obj is not stored. As
  // the constructor turns case off, adding 'ab' to a list that holds 'AB' ends here.
  if (Duplicates() == dupIgnore && Find(S, i)) return i;
  // In a sorted list Find gave the line's place: Add would only look for it again.
  if (Sorted() && Duplicates() == dupIgnore)
    InsertItem(i, S, nullptr);
  else
    i = Add(S);
  PutObject(i, Obj);
  return i;
}

TObject* TFastStringList::FindObject(std::string_view S) const {
  int i = 0;
  return Find(S, i) ? GetObject(i) : nullptr;
}

TObject* TFastStringList::ItemByName(std::string_view S) const {
  TObject* o = FindObject(S);
  // A line that exists but holds no object also ends here, since FindObject answers nil for both
  // cases.
  if (!o) throw Exception(ClassName() + ".ItemByName('" + std::string(S) + "') = nil");
  return o;
}

bool TFastStringList::Remove(std::string_view S) {
  int i = 0;
  if (!Find(S, i)) return false;
  Delete(i);
  return true;
}

void TObjectStringList::BeforeDestruction() {
  FreeObjects();
  TFastStringList::BeforeDestruction();
}

// The owned objects freed here are those the slots stored and that still live: one freed while the
// list held it (by a script, by native code) is not freed again.
void TObjectStringList::PutSlot(int index, const TObjectSlot& slot) {
  // The old object is read before the slot changes and freed after it, so the slot no longer leads
  // to an object that is going. Storing the same object again frees nothing.
  TObject* old = HeldObject(index);
  TFastStringList::PutSlot(index, slot);
  if (FOwnsObjects && old && old != slot.Held()) old->Free();
}

int TObjectStringList::AddObject(const std::string& S, TObject* Obj) {
  int i = 0;
  if (Duplicates() == dupIgnore && Find(S, i)) {
    // An owning list takes charge of Obj even when it refuses the line: Obj is freed here unless
    // the line already holds that very object. The caller must not go on using a refused Obj.
    if (FOwnsObjects && Obj && Obj != GetObject(i)) Obj->Free();
    return i;
  }
  return TFastStringList::AddObject(S, Obj);
}

void TObjectStringList::Delete(int index) {
  if (FOwnsObjects && index >= 0 && index < Count()) {
    if (TObject* old = HeldObject(index)) {
      // The base PutSlot empties the slot without freeing, so the line holds nothing while the
      // object is destroyed and when the line itself goes.
      TFastStringList::PutSlot(index, {});
      old->Free();
    }
  }
  TFastStringList::Delete(index);
}

void TObjectStringList::Clear() {
  FreeObjects();
  TFastStringList::Clear();
}

void TObjectStringList::FreeObjects() {
  for (int i = 0; i < Count(); ++i) PutObject(i, nullptr);
}

// ---------------------------------------------------------------------------------------------

TFastStringList* TNamedCollectionItem::NameIndex() const {
  // Without a named collection around the item, or once that collection has been cut off from its
  // index, there is no index and the callers skip their index work.
  auto* c = Cast<TNamedSubCollection>(Collection());
  return c ? c->Names() : nullptr;
}

namespace {

// An item is indexed under its current name only, so its line lies among the lines equal to the
// name: a binary search instead of a scan of the whole index (naming N items stays N log N).
int LineIn(const TNamedCollectionItem* item, TFastStringList* idx) {
  // An unsorted list has no order to search by, so it is scanned by object.
  if (!idx->Sorted()) return idx->IndexOfObject(item);
  const std::string& name = item->GetName();
  int i = 0;
  if (!idx->Find(name, i)) return -1;
  // Find may land anywhere among equal lines, so both directions are walked. With equal lines at
  // 4..7 and a hit at 5, this loop tries 5 and 4, the next one 6 and 7.
  for (int j = i; j >= 0 && idx->CompareStrings(idx->Strings(j), name) == 0; --j)
    if (idx->GetObject(j) == item) return j;
  for (int j = i + 1; j < idx->Count() && idx->CompareStrings(idx->Strings(j), name) == 0; ++j)
    if (idx->GetObject(j) == item) return j;
  return -1;
}

}  // namespace

int TNamedCollectionItem::IndexInNames() const {
  TFastStringList* idx = NameIndex();
  return idx ? LineIn(this, idx) : -1;
}

// The result tells whether the index was touched, not whether the name differs. Without an index
// the name is stored and false comes back, so SetName does not call Changed.
bool TNamedCollectionItem::UpdateName(const std::string& NewName) {
  bool changed = false;
  if (TFastStringList* idx = NameIndex()) {
    int i = LineIn(this, idx);
    if (i < 0) {
      idx->AddObject(NewName, this);
      changed = true;
    } else if (FName != NewName) {
      // The old line must go before the new one is added. From 'abc' to 'ABC' the index sees equal
      // names, and under dupIgnore AddObject would keep the old spelling.
      idx->Delete(i);
      idx->AddObject(NewName, this);
      changed = true;
    }
  }
  // FName changes last, because LineIn finds the old line by the current name.
  FName = NewName;
  return changed;
}

void TNamedCollectionItem::SetName(const std::string& NewName) {
  if (UpdateName(NewName)) Changed(false);
}

void TNamedCollectionItem::Assign(TPersistent* Source) {
  if (auto* src = Cast<TNamedCollectionItem>(Source)) {
    // From a named source just the name is taken here, and without Changed; a descendant copies
    // its own fields.
    UpdateName(src->GetName());
    return;
  }
  TCoCollectionItem::Assign(Source);
}

void TNamedCollectionItem::BeforeDestruction() {
  // The line is removed while Collection() still leads to the index; left there, it would point at
  // a destroyed item.
  if (TFastStringList* idx = NameIndex()) {
    int i = LineIn(this, idx);
    if (i >= 0) idx->Delete(i);
  }
  TCoCollectionItem::BeforeDestruction();
}

void TNamedCollectionItem::SetCollection(TCollection* Value) {
  TFastStringList* oldIdx = NameIndex();
  auto* next = Cast<TNamedSubCollection>(Value);
  TFastStringList* newIdx = next ? next->Names() : nullptr;
  // Collections that share an index return the same Names, so a move between them leaves the line
  // as it is.
  if (oldIdx && oldIdx != newIdx) {
    // A line left behind would point at the item after it moved on (or was freed).
    int i = LineIn(this, oldIdx);
    if (i >= 0) oldIdx->Delete(i);
  }
  TCoCollectionItem::SetCollection(Value);
  // An item without a name stays out of the index until UpdateName enters it.
  if (newIdx && newIdx != oldIdx && HasName() && LineIn(this, newIdx) < 0) newIdx->AddObject(FName, this);
}

// ---------------------------------------------------------------------------------------------

TNamedSubCollection::TNamedSubCollection(TNamedSubCollection* Master, TClass ItemClass)
    : TCoCollection(ItemClass), FNames(Master ? Master->Names() : nullptr) {
  // The unchecked casts in Add, FindItem and GetItem rely on this test.
  if (!ItemClass->InheritsFrom(TNamedCollectionItem::StaticClass()))
    throw EInvalidArgument("A named collection needs a TNamedCollectionItem class, not " + ItemClass->ClassName());
  if (FNames) {
    // A sharer signs up with the collection at the root, not with its direct master. If B shares
    // the index of A and C is made with B as master, C is listed with A, so A can cut off both.
    FIndexOwner = Master->FIndexOwner ? Master->FIndexOwner : Master;
    FIndexOwner->FSharers.push_back(this);
  }
}

TNamedSubCollection::~TNamedSubCollection() { LeaveIndexOwner(); }

void TNamedSubCollection::BeforeDestruction() {
  TCoCollection::BeforeDestruction();
  LeaveIndexOwner();
}

void TNamedSubCollection::LeaveIndexOwner() {
  // This runs from both BeforeDestruction and the destructor; clearing FIndexOwner makes the
  // second call do nothing.
  if (!FIndexOwner) return;
  auto& list = FIndexOwner->FSharers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  FIndexOwner = nullptr;
}

void TNamedSubCollection::DetachSharers() {
  std::vector<TNamedSubCollection*> sharers;
  // The sharers can outlive the index. With FNames nil their lookups answer nil, and with
  // FIndexOwner nil they do not reach back into this collection when they go.
  sharers.swap(FSharers);
  for (TNamedSubCollection* s : sharers) {
    s->FNames = nullptr;
    s->FIndexOwner = nullptr;
  }
}

TNamedCollectionItem* TNamedSubCollection::Add() { return static_cast<TNamedCollectionItem*>(TCollection::Add()); }

// The search covers the whole index, so where it is shared the item found may belong to another of
// the sharing collections.
TNamedCollectionItem* TNamedSubCollection::FindItem(std::string_view Name) const {
  TFastStringList* idx = Names();
  return idx ? static_cast<TNamedCollectionItem*>(idx->FindObject(Name)) : nullptr;
}

TNamedCollectionItem* TNamedSubCollection::ItemByName(std::string_view Name) const {
  TNamedCollectionItem* item = FindItem(Name);
  if (!item) throw Exception(ClassName() + ".ItemByName('" + std::string(Name) + "') = nil");
  return item;
}

TNamedCollectionItem* TNamedSubCollection::FindOrAdd(const std::string& Name) {
  if (TNamedCollectionItem* item = FindItem(Name)) return item;
  // The item is added without a name first; SetName then enters it in the index. Where there is no
  // index FindItem answers nil, so each call adds an item.
  TNamedCollectionItem* item = Add();
  item->SetName(Name);
  return item;
}

TNamedCollectionItem* TNamedSubCollection::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return static_cast<TNamedCollectionItem*>(Items(Index));
}

bool TNamedSubCollection::FindIndex(std::string_view Name, int& Index) const {
  TNamedCollectionItem* item = FindItem(Name);
  Index = item ? item->Index() : -1;
  return item != nullptr;
}

int TNamedSubCollection::IndexOfName(std::string_view Name) const {
  int i = -1;
  FindIndex(Name, i);
  return i;
}

TNamedCollection::TNamedCollection(TClass ItemClass) : TNamedSubCollection(nullptr, ItemClass) {
  FNames = New<TFastStringList>();
}

TNamedCollection::~TNamedCollection() {
  // A set FNames means that BeforeDestruction, which clears it, has not run.
  if (FNames) {
    // Freed without Free: the items go first (they read the index), then the index.
    TCollection::Clear();
    DetachSharers();
    FreeAndNil(FNames);
  }
}

void TNamedCollection::BeforeDestruction() {
  // The order matters: the base step may still need the index, the sharers must drop their
  // pointers to it, and then it can be freed.
  TNamedSubCollection::BeforeDestruction();
  DetachSharers();
  FreeAndNil(FNames);
}

// ---------------------------------------------------------------------------------------------

void TIndexedCollectionItem::SetCollection(TCollection* Value) {
  TCollection* cur = Collection();
  if (Value == cur) {
    if (!cur) FStoredIndex = -1;
    return;
  }
  if (cur) {
    // The items behind this one move up by one place. When the item at place 1 of 4 leaves, those
    // at 2 and 3 store 1 and 2.
    for (int i = Index() + 1; i < cur->Count(); ++i)
      if (auto* s = Cast<TIndexedCollectionItem>(cur->Items(i))) s->FStoredIndex = i - 1;
  }
  TCoCollectionItem::SetCollection(Value);
  // An item joins at the end of its new collection, so the last place is its own.
  FStoredIndex = Collection() ? Collection()->Count() - 1 : -1;
}

void TIndexedCollectionItem::SetIndex(int Value) {
  TCollection* cur = Collection();
  if (!cur || FStoredIndex == Value) return;
  TCoCollectionItem::SetIndex(Value);
  // A move also shifts the items between the old and the new place, so the stored places of the
  // whole collection are written again.
  for (int i = 0; i < cur->Count(); ++i)
    if (auto* s = Cast<TIndexedCollectionItem>(cur->Items(i))) s->FStoredIndex = i;
}

std::string TDateCollectionItem::GetDisplayName() const { return FormatDateTimeLocal("dd.mm.yyyy", Ident()); }

// A scan from the front: of several items with the same ident the first is returned, and nil when
// none has it.
TIntCollectionItem* TIntCollection::FindByIdent(std::int32_t Value) const {
  for (int i = 0; i < Count(); ++i)
    if (auto* item = Cast<TIntCollectionItem>(TCollection::Items(i)); item && item->Ident() == Value) return item;
  return nullptr;
}

TIntCollectionItem* TIntCollection::FindItem(const TIntCollectionItem* Item) const {
  return Item ? FindByIdent(Item->Ident()) : nullptr;
}

// ---------------------------------------------------------------------------------------------

void TObjList::BeforeDestruction() {
  Clear();
  TItemList::BeforeDestruction();
}

int TObjList::FreeItem(TObject* Obj) {
  if (!Obj) return -1;
  // Every entry of it taken out before it goes, so no entry is left should its notification not
  // come, and an object held twice is not freed twice.
  int former = TList::Remove(Obj);
  while (TList::Remove(Obj) >= 0) {
  }
  // The companion is asked for while the object still lives. The answer is the place of the first
  // entry removed, or -1 when the object has a companion component.
  int result = HasCompanionComponent(Obj) ? -1 : former;
  Obj->Free();
  return result;
}

void TObjList::FreeItemAt(int Index) { FreeItem(GetItem(Index)); }

void TObjList::Clear() {
  // Going backwards keeps the places below i valid as entries are taken out. Nil entries pass
  // through FreeItem untouched and go with the TList::Clear at the end.
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;  // a freed object may take others with it
    FreeItem(static_cast<TObject*>(Items(i)));
  }
  TList::Clear();
}

// The number itself is kept in the pointer slot, with nothing allocated. It is widened through
// intptr_t and narrowed again in Pop, so -1 comes back as -1.
void TIntStack::Push(std::int32_t Value) { TList::Add(reinterpret_cast<void*>(std::intptr_t(Value))); }

std::int32_t TIntStack::Pop() {
  if (Count() == 0) throw Exception("Стек пуст!!!");
  auto v = std::int32_t(reinterpret_cast<std::intptr_t>(TList::Items(Count() - 1)));
  Delete(Count() - 1);
  return v;
}

int TIntList::Add(std::int32_t Value) { return TList::Add(reinterpret_cast<void*>(std::intptr_t(Value))); }

std::int32_t TIntList::Items(int Index) const {
  return std::int32_t(reinterpret_cast<std::intptr_t>(TList::Items(Index)));
}

void TIntList::SetItems(int Index, std::int32_t Value) {
  TList::SetItems(Index, reinterpret_cast<void*>(std::intptr_t(Value)));
}

// In this base class any two objects compare as equal; an order has to come from a descendant.
std::int32_t TCompared::Compare(TCompared*) { return 0; }

// ---------------------------------------------------------------------------------------------

void TObjectDesc::AfterConstruction() {
  // A collection that is already set is kept.
  if (!FObjectControls) FObjectControls = CreateObjectControls();
  TNamedCollectionItem::AfterConstruction();
}

void TObjectDesc::BeforeDestruction() {
  // The controls go first, while the description still has its name and its collection.
  FreeAndNil(FObjectControls);
  TNamedCollectionItem::BeforeDestruction();
}

TObjectControls* TObjectDesc::CreateObjectControls() {
  return New<TObjectControls>(this, TObjectControl::StaticClass());
}

std::string TDisplayedObjectDesc::GetDisplayName() const { return FCaption.empty() ? GetName() : FCaption; }

void TDisplayedObjectDesc::SetDisplayName(const std::string& Value) {
  if (UpdateCaption(Value)) Changed(false);
}

bool TDisplayedObjectDesc::UpdateCaption(const std::string& NewCaption) {
  if (FCaption == NewCaption) return false;
  FCaption = NewCaption;
  return true;
}

// A caption equal to the name need not be stored: on a fresh item both are empty, so SetName fills
// the caption from the name.
bool TDisplayedObjectDesc::IsCaptionStored() const { return !FCaption.empty() && FCaption != GetName(); }

void TDisplayedObjectDesc::SetName(const std::string& NewName) {
  // A caption that matches the old name follows the new one: 'Sum' and 'Sum' both become 'Total',
  // while the caption 'Sum of sales' stays. The test must come before the base changes the name.
  if (FCaption == GetName()) SetDisplayName(NewName);
  TObjectDesc::SetName(NewName);
}

TObjectDesc* TObjectDescList::FindItem(std::string_view Name) const {
  return Cast<TObjectDesc>(TNamedSubCollection::FindItem(Name));
}

TObjectDesc* TObjectDescList::Items(int Index) const { return Cast<TObjectDesc>(GetItem(Index)); }

// ---------------------------------------------------------------------------------------------

void TObjectControl::AttachComponent(TComponent* AComponent) {
  FComponent = AComponent;
  if (!AComponent) return;
  FreeNotifyObjectComponent(this, AComponent);
  // The control puts itself at the head of the component's chain and remembers the former head.
  // After A and then B attach, the chain runs B, A, then whatever was there before. The former
  // head must be read before it is replaced.
  FPrevComObject = AComponent->VCLComObject();
  AComponent->SetVCLComObject(ComLink());
}

void TObjectControl::DetachComponent() {
  if (TComponent* comp = std::exchange(FComponent, nullptr)) {
    // Walk the chain from the newest control: whoever links to this control takes its saved link.
    TObjectControl* newer = nullptr;
    for (IInterface* cur = comp->VCLComObject(); cur;) {
      auto* ctl = dynamic_cast<TObjectControl*>(cur);
      if (!ctl) break;
      if (ctl == this) {
        // In a chain C, B, A, detaching B makes C lead to A, while detaching C, the head, makes
        // the component lead to B.
        if (newer)
          newer->FPrevComObject = FPrevComObject;
        else
          comp->SetVCLComObject(FPrevComObject);
        break;
      }
      newer = ctl;
      cur = ctl->FPrevComObject;
    }
  }
  FPrevComObject = nullptr;
}

void TObjectControl::BeforeDestruction() {
  DetachComponent();
  FObjectDesc = nullptr;
  TCoCollectionItem::BeforeDestruction();
}

// Being bound means being a member: the control moves into the ObjectControls of Desc, and nil
// takes it out of its collection. Binding to the same description again changes nothing.
void TObjectControl::SetObjectDesc(TObjectDesc* Desc) {
  if (Desc == FObjectDesc) return;
  FObjectDesc = Desc;
  if (!Desc) {
    SetCollection(nullptr);
    return;
  }
  FreeNotifyObjects(Desc, this);
  SetCollection(Desc->ObjectControls());
}

// This class has nowhere to look up an id or a name, so both unbind the control. A source binds
// when it is a TObjectDesc and otherwise unbinds too.
void TObjectControl::SetObjectDescID(std::int32_t) { SetObjectDesc(nullptr); }
void TObjectControl::SetObjectDescName(const std::string&) { SetObjectDesc(nullptr); }
void TObjectControl::SetObjectDescSource(TObject* Source) { SetObjectDesc(Cast<TObjectDesc>(Source)); }

// Picks the way of binding from the type of the value. A nil string pointer is passed on as an
// empty name, and a value of another type unbinds the control.
void TObjectControl::Bind(const TVarRec& Value) {
  switch (Value.VType) {
    case vtInteger:
      SetObjectDescID(Value.VInteger);
      break;
    case vtObject:
      SetObjectDescSource(Value.VObject);
      break;
    case vtAnsiString:
      SetObjectDescName(Value.VAnsiString ? *Value.VAnsiString : std::string());
      break;
    case vtPChar:
      SetObjectDescName(Value.VPChar ? std::string(Value.VPChar) : std::string());
      break;
    default:
      SetObjectDesc(nullptr);
      break;
  }
}

bool TObjectControl::BindByID(std::int32_t ID) {
  SetObjectDescID(ID);
  return IsBound();
}

bool TObjectControl::BindByName(const std::string& Name) {
  SetObjectDescName(Name);
  return IsBound();
}

bool TObjectControl::BindBySource(TObject* Source) {
  SetObjectDescSource(Source);
  return IsBound();
}

std::string TObjectControl::GetDisplayName() const {
  if (!FComponent) return {};
  if (!FComponent->Owner()) return FComponent->Name();
  // A component Edit1 owned by a TMainForm shows as 'TMainForm.Edit1'.
  return FComponent->Owner()->ClassName() + "." + FComponent->Name();
}

void TObjectControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCoCollectionItem::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // The component may still be asked for its interfaces while it goes: it must not lead here
  // any more, for this control may go before it.
  if (AComponent == FComponent) DetachComponent();
  // The pointer is just dropped; unlike SetObjectDesc(nullptr), this does not touch the
  // collection.
  if (FObjectDesc && ComponentIsObject(AComponent, FObjectDesc)) FObjectDesc = nullptr;
}

// Asks the control itself, then its description, then the link that headed the component's chain
// before it; the first S_OK wins. The last failure is returned when none of them has the
// interface.
HRESULT TObjectControl::QueryInterface(const TGUID& iid, void** obj) {
  HRESULT r = TCoCollectionItem::QueryInterface(iid, obj);
  if (r == S_OK) return r;
  if (FObjectDesc) {
    r = FObjectDesc->QueryInterface(iid, obj);
    if (r == S_OK) return r;
  }
  if (FPrevComObject) r = FPrevComObject->QueryInterface(iid, obj);
  return r;
}

// ---------------------------------------------------------------------------------------------

void InitQorClassesUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TFastStringList>();
  DefineClass<TObjectStringList>();
  DefineClass<TNamedCollectionItem>().Prop("Name", &TNamedCollectionItem::GetName, &TNamedCollectionItem::SetName);
  DefineClass<TNamedSubCollection>();
  DefineClass<TNamedCollection>();
  DefineClass<TIndexedCollectionItem>();
  DefineClass<TIntCollectionItem>().Prop("Ident", &TIntCollectionItem::Ident, &TIntCollectionItem::SetIdent);
  DefineClass<TDateCollectionItem>();
  DefineClass<TIntCollection>();
  DefineClass<TObjList>();
  DefineClass<TIntStack>();
  DefineClass<TIntList>();
  DefineClass<TCompared>();
  DefineClass<TItemComponent>();
  DefineClass<TComponentItem>();
  DefineClass<TObjectDesc>().Prop("ObjectControls", [](TObjectDesc* d) { return d->ObjectControls(); });
  DefineClass<TDisplayedObjectDesc>()
      .Prop("Caption", &TDisplayedObjectDesc::Caption, &TDisplayedObjectDesc::SetCaption)
      .Stored(&TDisplayedObjectDesc::IsCaptionStored);
  DefineClass<TObjectDescList>();
  DefineClass<TObjectControl>().Implements<IVCLComObject>();
  DefineClass<TObjectControls>();
}

}  // namespace qor
