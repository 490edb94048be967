/*
 * Answers whether an operation on a control is granted, by searching a flat list of entries for
 * the first one that fits. The component leads to its form through AccessForm and to a type code
 * through TypeCodeOf, and these two narrow the search before the name is compared. The container
 * queries find the container's entry first, then climb the owner keys from it with IsAncestor.
 * List order matters throughout, since each search stops at its first match.
 */
#include "data/qoraccessobj.h"

#include <algorithm>
#include <vector>

#include "core/qorsys.h"
#include "data/qorappintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"

namespace qor {

// The list owns what Add created and holds bare pointers, so the entries are freed here, before
// the base destructor drops the array.
TQORAccessObjects::~TQORAccessObjects() {
  for (int i = 0; i < Count(); ++i) Items(i)->Free();
}

TQORAccessObject* TQORAccessObjects::Add() {
  auto* e = New<TQORAccessObject>();
  TList::Add(e);
  return e;
}

TComponent* AccessForm(TComponent* Component, std::int64_t& FormID) {
  FormID = 0;
  for (TComponent* c = Component; c; c = c->Owner())
    if (Is<TCustomForm>(c)) {
      IPtr<IXQORClientForm> client;
      void* p = nullptr;
      if (FindIntfInOwners(c, IXQORClientForm::IID, &p)) {
        client = IPtr<IXQORClientForm>::Adopt(static_cast<IXQORClientForm*>(p));
        FormID = client->GetObjectID();
      }
      return c;
    }
  return nullptr;
}

namespace {

std::int32_t TypeCodeOf(TComponent* Component) {
  IPtr<IAccessControl> access;
  return GetIntfEx(Component, access) ? access->GetAccessTypeID() : 0;
}

}  // namespace

// A component outside any form finds nothing. Names match by prefix: an entry named "Edit" placed
// before "EditPrice" also answers for "EditPrice", so more specific entries must come first.
TObject* TQORAccessObjects::FindAccess(TComponent* Component, const std::string& Ident, std::int32_t Operation) {
  std::int64_t form = 0;
  if (!AccessForm(Component, form)) return nullptr;
  const std::int32_t type = TypeCodeOf(Component);
  for (int i = 0; i < Count(); ++i) {
    TQORAccessObject* e = Items(i);
    if (e->FormID == form && e->TypeID == type && e->Operation == Operation && e->Matches(Ident)) return e;
  }
  return nullptr;
}

bool TQORAccessObjects::IsGranted(TComponent* Component, const std::string& Ident, std::int32_t Operation) {
  auto* e = static_cast<TQORAccessObject*>(FindAccess(Component, Ident, Operation));
  return !e || e->Granted;
}

// Looks one level up: the result's Key equals Entry's OwnerKey. An Entry of another class gives
// null.
TObject* TQORAccessObjects::FindByKey(TObject* Entry, const std::string& Ident, std::int32_t Operation) {
  auto* entry = Cast<TQORAccessObject>(Entry);
  if (!entry) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TQORAccessObject* e = Items(i);
    if (e->Key == entry->OwnerKey && e->Operation == Operation && e->Matches(Ident)) return e;
  }
  return nullptr;
}

// Compares keys, not pointers. With A owned by key 5, entry 5 owned by key 2 and B's key 2, the
// first round queues entry 5 and the second returns true.
bool TQORAccessObjects::IsAncestor(TQORAccessObject* B, TQORAccessObject* A) const {
  // Breadth over the owners of A, each entry once, so keys that form a cycle end the search.
  std::vector<TQORAccessObject*> seen{A}, todo{A};
  while (!todo.empty()) {
    TQORAccessObject* cur = todo.back();
    todo.pop_back();
    if (cur->OwnerKey == B->Key) return true;
    for (int i = 0; i < Count(); ++i) {
      TQORAccessObject* e = Items(i);
      if (e->Key != cur->OwnerKey || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
      seen.push_back(e);
      todo.insert(todo.begin(), e);
    }
  }
  return false;
}

// Every missing piece (form, caption, container entry) grants. The deciding entry must lie above
// the container's entry in the owner chain, and its type is not compared.
bool TQORAccessObjects::IsGrantedInContainer(TComponent* Component, const std::string& Ident, std::int32_t Operation) {
  std::int64_t form = 0;
  if (!AccessForm(Component, form)) return true;
  const std::string caption = GetContainerCaption(Cast<TControl>(Component));
  if (caption.empty()) return true;
  const std::int32_t type = TypeCodeOf(Component);
  TQORAccessObject* container = nullptr;
  for (int i = 0; i < Count() && !container; ++i) {
    TQORAccessObject* e = Items(i);
    if (e->FormID == form && e->TypeID == type && e->Matches(caption)) container = e;
  }
  if (!container) return true;
  for (int i = 0; i < Count(); ++i) {
    TQORAccessObject* e = Items(i);
    if (e->FormID == form && e->Operation == Operation && e->Matches(Ident) && IsAncestor(e, container)) return e->Granted;
  }
  return true;
}

// Unlike IsGrantedInContainer, no form is compared, so the first container entry of that type and
// name on any form is taken.
bool TQORAccessObjects::IsGrantedByName(const std::string& ContainerIdent, const std::string& Ident,
                                        std::int32_t Operation, std::int32_t TypeCode) {
  if (ContainerIdent.empty()) return true;
  TQORAccessObject* container = nullptr;
  for (int i = 0; i < Count() && !container; ++i)
    if (Items(i)->TypeID == TypeCode && Items(i)->Matches(ContainerIdent)) container = Items(i);
  if (!container) return true;
  for (int i = 0; i < Count(); ++i) {
    TQORAccessObject* e = Items(i);
    if (e->Operation == Operation && e->Matches(Ident) && IsAncestor(e, container)) return e->Granted;
  }
  return true;
}

void InitQorAccessObjUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORAccessObject>();
  DefineClass<TQORAccessObjects>().Implements<IAccessObjects>();
  AccessObjectsFactory = []() -> TObject* { return New<TQORAccessObjects>(); };
}

}  // namespace qor
