/*
 * Remembers a list's searches, with the filter text as their identity and a flag marking the
 * current one. AddSearchObject and SelectByFilter both reset the flags and move the chosen new or
 * found object to position 1.
 */
#include "data/qorsearchobj.h"

#include "platform/classes/classbuilder.h"

namespace qor {

TQORSearchObject::TQORSearchObject(TCollection* Collection)
    : TCollectionItem(Collection), FCells(New<TQORSearchObjectCells>()) {}

TQORSearchObject::~TQORSearchObject() { FreeAndNil(FCells); }

TPersistent* TQORSearchObject::OwnerObject() const {
  auto* c = Cast<TQORSearchObjects>(Collection());
  return c ? c->OwnerObject() : nullptr;
}

TQORSearchObject* TQORSearchObjects::GetCurrent() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Current()) return Items(i);
  return nullptr;
}

void TQORSearchObjects::MoveToSecond(TQORSearchObject* Object) {
  // A lone object has no position 1 to go to.
  if (Count() > 1) Object->SetIndex(1);
}

TQORSearchObject* TQORSearchObjects::AddSearchObject(TQORSearchObject* Object) {
  if (!Object) return nullptr;
  for (int i = 0; i < Count(); ++i) Items(i)->SetCurrent(false);
  for (int i = 0; i < Count(); ++i) {
    TQORSearchObject* held = Items(i);
    // The first test keeps an object already in the collection from matching, and freeing, itself.
    if (held != Object && held->Filter() == Object->Filter()) {
      // The caller's pointer is dead from here on; the returned one must be used.
      Object->Free();
      held->SetCurrent(true);
      return held;
    }
  }
  Object->SetCurrent(true);
  Object->SetCollection(this);
  // Adding C to A, B gives A, C, B; the first object ever added stays at 0.
  MoveToSecond(Object);
  return Object;
}

TQORSearchObject* TQORSearchObjects::SelectByFilter(const std::string& Filter) {
  TQORSearchObject* found = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TQORSearchObject* o = Items(i);
    o->SetCurrent(o->Filter() == Filter);
    if (o->Current()) found = o;
  }
  // Moved after the loop, so that no index shifts during the scan. Without a match, no object
  // stays current.
  if (found) MoveToSecond(found);
  return found;
}

void InitQorSearchObjUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORSearchObjectCell>();
  DefineClass<TQORSearchObjectCells>();
  DefineClass<TQORSearchObject>()
      .Prop("Filter", &TQORSearchObject::Filter, &TQORSearchObject::SetFilter)
      .Prop("Caption", &TQORSearchObject::Caption, &TQORSearchObject::SetCaption)
      .Prop("Current", &TQORSearchObject::Current, &TQORSearchObject::SetCurrent)
      .Prop("Predefined", &TQORSearchObject::Predefined, &TQORSearchObject::SetPredefined)
      .Prop("StateFlags", &TQORSearchObject::StateFlags, &TQORSearchObject::SetStateFlags);
  DefineClass<TQORSearchObjects>();
}

}  // namespace qor
