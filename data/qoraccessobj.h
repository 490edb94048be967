#pragma once
// The list of access entries the application object owns, and its queries. Nothing in the system
// fills it yet, so every query answers as for a missing entry (granted, none found); the queries
// still follow their contract for entries put there.

#include <cstdint>
#include <string>

#include "core/qorco.h"
#include "core/qorcls.h"

namespace qor {

class TQORAccessObject : public TObject {
  QOR_CLASS(TQORAccessObject, TObject)
  std::int32_t FormID = 0;
  std::int32_t Operation = 0;
  bool Granted = false;
  std::int32_t OwnerKey = 0;
  std::int32_t Key = 0;
  std::int32_t TypeID = 0;
  // Matches every identifier that begins with it (letter case counts).
  std::string Name;
  bool Matches(const std::string& Ident) const { return Ident.compare(0, Name.size(), Name) == 0; }
};

class TQORAccessObjects : public TCoList, public IAccessObjects {
  QOR_CLASS(TQORAccessObjects, TCoList)
  TQORAccessObjects() = default;
  ~TQORAccessObjects() override;
  TQORAccessObject* Add();
  TQORAccessObject* Items(int Index) const { return static_cast<TQORAccessObject*>(TList::Items(Index)); }

  TObject* FindAccess(TComponent* Component, const std::string& Ident, std::int32_t Operation) override;
  bool IsGranted(TComponent* Component, const std::string& Ident, std::int32_t Operation) override;
  TObject* FindByKey(TObject* Entry, const std::string& Ident, std::int32_t Operation) override;
  bool IsGrantedInContainer(TComponent* Component, const std::string& Ident, std::int32_t Operation) override;
  bool IsGrantedByName(const std::string& ContainerIdent, const std::string& Ident, std::int32_t Operation,
                       std::int32_t TypeCode) override;
  // B is an ancestor of A (through OwnerKey and Key; a cycle of keys ends the search).
  bool IsAncestor(TQORAccessObject* B, TQORAccessObject* A) const;
  QOR_IINTERFACE_FORWARD(TCoList)
};

// The form of the component (itself or its first owner that is a form) and its object identifier
// (0 without a client form).
TComponent* AccessForm(TComponent* Component, std::int64_t& FormID);

void InitQorAccessObjUnit();

}  // namespace qor
