#pragma once
// Search objects of a list: the data half. The search dialogs complete this unit where it stands.

#include <cstdint>
#include <string>

#include "platform/classes/collections.h"

namespace qor {

class TQORSearchObject : public TCollectionItem {
  QOR_CLASS(TQORSearchObject, TCollectionItem)
  explicit TQORSearchObject(TCollection* Collection) : TCollectionItem(Collection) {}
  // The condition text: what the collection matches and selects its objects by.
  const std::string& Filter() const noexcept { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  // The filter text a list control takes over as its FilterText.
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // The current object of its collection.
  bool Current() const noexcept { return FCurrent; }
  void SetCurrent(bool Value) noexcept { FCurrent = Value; }
  bool Predefined() const noexcept { return FPredefined; }
  void SetPredefined(bool Value) noexcept { FPredefined = Value; }

 private:
  std::string FFilter;
  std::string FCaption;
  bool FCurrent = false;
  bool FPredefined = false;
};

class TQORSearchObjects : public TOwnedCollection {
  QOR_CLASS(TQORSearchObjects, TOwnedCollection)
  TQORSearchObjects(TPersistent* AOwner, TClass ItemClass = TQORSearchObject::StaticClass())
      : TOwnedCollection(AOwner, ItemClass) {}
  TQORSearchObject* Add() { return static_cast<TQORSearchObject*>(TOwnedCollection::Add()); }
  TQORSearchObject* Items(int Index) const { return static_cast<TQORSearchObject*>(TOwnedCollection::Items(Index)); }
  // The first object, in collection order, whose current flag is set; nil when none.
  TQORSearchObject* GetCurrent() const;
  // Set by the search dialog.
  bool FixFilter() const noexcept { return FFixFilter; }
  void SetFixFilter(bool Value) noexcept { FFixFilter = Value; }
  // The number of default objects (the list's options name one: 1).
  std::int32_t HasPredefined() const noexcept { return FHasPredefined; }
  void SetHasPredefined(std::int32_t Value) noexcept { FHasPredefined = Value; }

 private:
  bool FFixFilter = false;
  std::int32_t FHasPredefined = 0;
};

void InitQorSearchObjUnit();

}  // namespace qor
