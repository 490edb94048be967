/*
 * Keeps a collection and its items linked both ways: InsertItem and RemoveItem change FItems and
 * the item's FCollection together, and SetCollection is how items reach them. An item joins in
 * AfterConstruction and leaves in BeforeDestruction; the destructors only clean up when that step
 * was skipped. Changes end in Update, which a non-zero FUpdateCount holds back, while Notify is
 * sent regardless.
 */
#include "platform/classes/collections.h"

#include <algorithm>

namespace qor {

void TCollection::IndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// ---------------------------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) : FPendingCollection(Collection) {}

TCollectionItem::~TCollectionItem() {
  // Freed without Free: leave the collection without the virtual hooks.
  if (FCollection) {
    // RemoveItem calls hooks that may raise, which a destructor must not let out; the fallback
    // takes the item off the list by hand so that no dangling pointer stays.
    try {
      FCollection->RemoveItem(this);
    } catch (...) {
      auto& v = FCollection->FItems;
      v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
  }
}

void TCollectionItem::AfterConstruction() {
  TPersistent::AfterConstruction();
  // Cleared before the call so that the item joins once. The join waits until here because a
  // virtual call in the constructor would miss the overrides.
  if (TCollection* c = std::exchange(FPendingCollection, nullptr)) SetCollection(c);
}

void TCollectionItem::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& v = FCollection->FItems;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int cur = Index();
  if (cur < 0 || cur == Value) return;
  auto& v = FCollection->FItems;
  if (Value < 0 || Value >= int(v.size())) TCollection::IndexError(Value);
  // Value is the final place: with A B C D, moving A to 2 leaves B C D and then gives B C A D.
  v.erase(v.begin() + cur);
  v.insert(v.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

std::string TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

// ---------------------------------------------------------------------------------------------

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {
  if (!ItemClass || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidArgument("A collection needs a collection item class");
}

TCollection::~TCollection() {
  // Freed without Free: let the items go without the virtual hooks.
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back();
    FItems.pop_back();
    // With the link cut first, the base SetCollection(nullptr) finds nothing to leave and does not
    // touch the list again.
    item->FCollection = nullptr;
    try {
      item->Free();
    } catch (...) {
      delete item;
    }
  }
}

void TCollection::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  // Clear raises the count to 2 and drops it back to 1, so it does not call Update on a collection
  // that is going.
  FUpdateCount = 1;
  Clear();
}

TCollectionItem* TCollection::Add() {
  TObject* obj = FItemClass->Construct(this);
  auto* item = static_cast<TCollectionItem*>(obj);
  // An override of SetCollection may decline to join; such an item would belong to nobody, so it
  // is freed here.
  if (item->FCollection != this) {
    item->Free();
    throw EInvalidOperation(FItemClass->ClassName() + " did not join its collection");
  }
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) IndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // Free sends cnExtracting as well, so Delete gives two notices for its item and Clear gives one.
  Notify(item, cnDeleting);
  item->Free();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    while (!FItems.empty()) FItems.back()->Free();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Exchange(int a, int b) {
  if (a < 0 || a >= Count()) IndexError(a);
  if (b < 0 || b >= Count()) IndexError(b);
  std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
  Changed();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* i : FItems)
    if (i->FID == id) return i;
  return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
  auto* src = Cast<TCollection>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* i : src->FItems) Add()->Assign(i);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // Nested brackets report once: the count goes 2, 1, 0 and Update runs at 0. An extra call stays
  // at 0 and still reports.
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}
void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* Item) {
  if (!Item->InheritsFrom(FItemClass))
    throw EInvalidCast("A " + Item->ClassName() + " cannot join a collection of " + FItemClass->ClassName());
  FItems.push_back(Item);
  Item->FCollection = this;
  // FNextID is not set back by Clear, so IDs are not reused; an item that comes from another
  // collection gets a new one.
  Item->FID = FNextID++;
  Notify(Item, cnAdded);
  Changed();
}

// cnExtracting goes out while the item still has its index and collection.
void TCollection::RemoveItem(TCollectionItem* Item) {
  Notify(Item, cnExtracting);
  // From the back: Clear frees the last item first, so freeing a collection stays linear.
  auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
  // next(it).base() is the forward iterator to the same element; it.base() would point one past
  // it.
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
  Item->FCollection = nullptr;
  Changed();
}

std::string TCollection::PropName() const {
  TPersistent* owner = GetOwner();
  if (!owner) return {};
  for (const TPropInfo* p : GetPropList(owner))
    if (p->Kind() == tkClass && p->CanRead() && p->Access->GetObject(owner) == this) return p->Name;
  return {};
}

std::string TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  std::string s = owner->GetNamePath();
  if (s.empty()) return ClassName();
  std::string p = PropName();
  if (p.empty()) return ClassName();
  // An owner path Grid1 and a property Columns give Grid1.Columns, and the item at index 2 adds
  // [2].
  return s + "." + p;
}

}  // namespace qor
