#pragma once
// Search objects of a list: every search applied to the list, remembered with the conditions that
// made it, so that the search grid can offer it again and load it back. The list descriptor keeps
// the collection; nothing here is written anywhere.

#include <cstdint>
#include <string>

#include "platform/classes/collections.h"

namespace qor {

// One typed condition of a remembered search.
class TQORSearchObjectCell : public TCollectionItem {
  QOR_CLASS(TQORSearchObjectCell, TCollectionItem)
  explicit TQORSearchObjectCell(TCollection* Collection) : TCollectionItem(Collection) {}
  // The condition column of the search grid minus 1.
  std::int32_t DataIndex = 0;
  // The row of the search grid when the search was recorded.
  std::int32_t VectorIndex = 0;
  // The condition as typed.
  std::string Text;
  // The field of that row: finds the row again when the rows differ.
  std::string FieldName;
};

class TQORSearchObjectCells : public TCollection {
  QOR_CLASS(TQORSearchObjectCells, TCollection)
  TQORSearchObjectCells() : TCollection(TQORSearchObjectCell::StaticClass()) {}
  TQORSearchObjectCell* Add() { return static_cast<TQORSearchObjectCell*>(TCollection::Add()); }
  // Nil outside 0..Count-1.
  TQORSearchObjectCell* Items(int Index) const {
    return Index >= 0 && Index < Count() ? static_cast<TQORSearchObjectCell*>(TCollection::Items(Index)) : nullptr;
  }
};

class TQORSearchObject : public TCollectionItem {
  QOR_CLASS(TQORSearchObject, TCollectionItem)
  // Nil: a snapshot outside any collection.
  explicit TQORSearchObject(TCollection* Collection);
  ~TQORSearchObject() override;
  // The condition text: what the collection matches and selects its objects by.
  const std::string& Filter() const noexcept { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  // The readable description; a list control takes it over as its FilterText.
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // The current object of its collection.
  bool Current() const noexcept { return FCurrent; }
  void SetCurrent(bool Value) noexcept { FCurrent = Value; }
  bool Predefined() const noexcept { return FPredefined; }
  void SetPredefined(bool Value) noexcept { FPredefined = Value; }
  // "0"/"1" per state check box tag; empty: all states.
  const std::string& StateFlags() const noexcept { return FStateFlags; }
  void SetStateFlags(const std::string& Value) { FStateFlags = Value; }
  TQORSearchObjectCells* Cells() const noexcept { return FCells; }
  // The owner object of its collection; nil outside one.
  TPersistent* OwnerObject() const;

 private:
  std::string FFilter;
  std::string FCaption;
  std::string FStateFlags;
  bool FCurrent = false;
  bool FPredefined = false;
  TQORSearchObjectCells* FCells = nullptr;
};

class TQORSearchObjects : public TOwnedCollection {
  QOR_CLASS(TQORSearchObjects, TOwnedCollection)
  TQORSearchObjects(TPersistent* AOwner, TClass ItemClass = TQORSearchObject::StaticClass())
      : TOwnedCollection(AOwner, ItemClass) {}
  TQORSearchObject* Add() { return static_cast<TQORSearchObject*>(TOwnedCollection::Add()); }
  // Nil outside 0..Count-1.
  TQORSearchObject* Items(int Index) const {
    return Index >= 0 && Index < Count() ? static_cast<TQORSearchObject*>(TOwnedCollection::Items(Index)) : nullptr;
  }
  // The object that created the collection (the list descriptor); not owned.
  TPersistent* OwnerObject() const { return GetOwner(); }
  // The first object, in collection order, whose current flag is set; nil when none.
  TQORSearchObject* GetCurrent() const;
  // Takes the object over and makes it the only current one. An object with the filter of one
  // already held is freed and the held one answered in its place, where it stands; a new one
  // joins at position 1 (position 0 keeps the oldest).
  TQORSearchObject* AddSearchObject(TQORSearchObject* Object);
  // Makes current exactly the objects with this filter; the last of them moves to position 1 and
  // is answered. Nil when none has it.
  TQORSearchObject* SelectByFilter(const std::string& Filter);
  // Set by the search dialog.
  bool FixFilter() const noexcept { return FFixFilter; }
  void SetFixFilter(bool Value) noexcept { FFixFilter = Value; }
  // The number of default objects (the list's options name one: 1).
  std::int32_t HasPredefined() const noexcept { return FHasPredefined; }
  void SetHasPredefined(std::int32_t Value) noexcept { FHasPredefined = Value; }

 private:
  void MoveToSecond(TQORSearchObject* Object);
  bool FFixFilter = false;
  std::int32_t FHasPredefined = 0;
};

void InitQorSearchObjUnit();

}  // namespace qor
