#pragma once
// A developer's aid for objects created but never destroyed: creations and destructions counted per
// class in a small file of fixed records, and a text report of the counts.

#include <cstdint>
#include <string>

#include "platform/classes/collections.h"

namespace qor {

// The protocol file: 68-byte records in ascending order of class name (a short string of up to 59
// characters in 60 bytes, then the creations and the destructions as 32-bit integers).
extern std::string ProtocolFileName;

enum TDirType : std::uint8_t { dtDefault, dtTemp, dtExe, dtWork };

// A non-empty FileName replaces ProtocolFileName; for the other folder kinds only its name part is
// kept, placed in the temporary, the program's or the current folder. The file is made empty when
// Reset is set or it does not exist. File errors raise EFCreateError / EFOpenError.
void ProtocolStart(bool Reset, TDirType DirType, const std::string& FileName);
// One more creation (destruction) of the object's class; nil counts under an empty name.
void ProtocolCreate(const TObject* Obj);
// A destruction of a class never created is recorded and shown to the user.
void ProtocolDestroy(const TObject* Obj);
// Writes the text report of the protocol file ProtocolFile into TextFileName.
void ProtocolReport(const std::string& ProtocolFile, const std::string& TextFileName);

class TProtRecItem : public TCollectionItem {
  QOR_CLASS(TProtRecItem, TCollectionItem)
  explicit TProtRecItem(TCollection* Collection) : TCollectionItem(Collection) {}
  std::string Name;
  std::int32_t Created = 0;
  std::int32_t Destroyed = 0;
};

class TProtRecItems : public TCollection {
  QOR_CLASS(TProtRecItems, TCollection)
  TProtRecItems() : TCollection(TProtRecItem::StaticClass()) {}
  TProtRecItem* Items(int Index) const { return static_cast<TProtRecItem*>(TCollection::Items(Index)); }
};

// Unit start-up: registers the classes.
void InitQorProtocolUnit();

}  // namespace qor
