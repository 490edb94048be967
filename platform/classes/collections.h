#pragma once
// TCollection and TCollectionItem: owned, ordered items of one class, with update brackets and
// change notification.

#include <string>
#include <vector>

#include "platform/classes/persistent.h"

namespace qor {

class TCollection;

class TCollectionItem : public TPersistent {
  QOR_CLASS(TCollectionItem, TPersistent)
  // The item enters the collection in AfterConstruction (through the virtual SetCollection):
  // make items with TCollection::Add, New<T>(collection) or the class record's factory.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;
  void AfterConstruction() override;
  // Leaves the collection (through the virtual SetCollection) while the item is still whole.
  void BeforeDestruction() override;

  TCollection* Collection() const noexcept { return FCollection; }
  // Moves the item to another collection (nil: into none). The base joins at the end.
  virtual void SetCollection(TCollection* Value);
  int Index() const;  // -1 in no collection
  virtual void SetIndex(int Value);
  int ID() const noexcept { return FID; }
  // The text editors show: the class name unless a descendant knows better.
  virtual std::string GetDisplayName() const { return ClassName(); }
  virtual void SetDisplayName(const std::string& Value);
  std::string DisplayName() const { return GetDisplayName(); }
  TPersistent* GetOwner() const override;
  std::string GetNamePath() const override;

 protected:
  // Tells the collection that this item (false) or all items (true) changed.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  TCollection* FPendingCollection = nullptr;
  int FID = 0;
};

enum TCollectionNotification : std::uint8_t { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
  QOR_CLASS(TCollection, TPersistent)
  explicit TCollection(TClass ItemClass);
  ~TCollection() override;
  // Frees the items while the collection is still whole.
  void BeforeDestruction() override;

  TClass ItemClass() const noexcept { return FItemClass; }
  int Count() const noexcept { return int(FItems.size()); }
  // EListError out of range. Inline: row loops of the report writers read items per cell.
  TCollectionItem* Items(int index) const {
    if (static_cast<unsigned>(index) >= FItems.size()) [[unlikely]] IndexError(index);
    return FItems[static_cast<std::size_t>(index)];
  }
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  void Exchange(int a, int b);
  TCollectionItem* FindItemID(int id) const;
  void Assign(TPersistent* Source) override;

  void BeginUpdate();
  void EndUpdate();  // the last one reports the change of all items
  int UpdateCount() const noexcept { return FUpdateCount; }

  // The owner that stores the collection (nil here; TOwnedCollection answers its owner).
  TPersistent* GetOwner() const override { return nullptr; }
  std::string GetNamePath() const override;
  // The published property of the owner that holds this collection ("" when none does).
  std::string PropName() const;

 protected:
  friend class TCollectionItem;
  // Item (or nil for all) changed; called unless updates are held.
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();

 private:
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  [[noreturn]] static void IndexError(int index);
  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
};

// A collection stored by an owner.
class TOwnedCollection : public TCollection {
  QOR_CLASS(TOwnedCollection, TCollection)
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace qor
