#pragma once
// Grid setups of a list: view 0 is the dictionary's setup, later views are setups users saved on
// the server; a saved setup also keeps up to ten named settings of the grid. Also the container of
// user-setup objects a list owns.

#include <array>
#include <cstdint>
#include <string>

#include "core/qorco.h"
#include "data/qorlistdesc.h"
#include "platform/classes/lists.h"

namespace qor {

class TGridSetup : public TListDescView {
  QOR_CLASS(TGridSetup, TListDescView)
  explicit TGridSetup(TCollection* Collection) : TListDescView(Collection) {}
  static constexpr std::int32_t MaxProps = 10;

  std::int32_t PropCount() const noexcept { return FPropCount; }
  std::int32_t SetupID() const noexcept { return FSetupID; }
  void SetSetupID(std::int32_t Value) noexcept { FSetupID = Value; }
  bool UserSetup() const noexcept { return FUserSetup; }
  void SetUserSetup(bool Value) noexcept { FUserSetup = Value; }
  // Replaces the value of a setting held; a new one beyond the tenth raises and changes nothing.
  void SetProp(std::int32_t ID, const std::string& Value);
  // Index from 0 to PropCount - 1.
  std::int32_t GetPropID(std::int32_t Index) const { return FPropIDs.at(std::size_t(Index)); }
  const std::string& GetPropValue(std::int32_t Index) const { return FPropValues.at(std::size_t(Index)); }

 private:
  std::int32_t FPropCount = 0;
  std::int32_t FSetupID = 0;
  bool FUserSetup = false;
  std::array<std::int32_t, 11> FPropIDs{};
  std::array<std::string, 11> FPropValues;
};

class TGridSetups : public TListDescViews {
  QOR_CLASS(TGridSetups, TListDescViews)
  explicit TGridSetups(TViewedListDesc* AListDesc) : TListDescViews(AListDesc, TGridSetup::StaticClass()) {}
  TGridSetup* Add() { return static_cast<TGridSetup*>(TListDescViews::Add()); }
  // Adds empty setups until Index exists.
  TGridSetup* Items(int Index) { return Cast<TGridSetup>(GetView(Index)); }
};

class TQORUserSetupObject : public TObject {
  QOR_CLASS(TQORUserSetupObject, TObject)
};

// Owns its objects; the list descriptor it belongs to is its context.
class TQORUserSetupObjects : public TList {
  QOR_CLASS(TQORUserSetupObjects, TList)
  explicit TQORUserSetupObjects(TObject* AContext = nullptr) : FContext(AContext) {}
  void BeforeDestruction() override;
  TObject* Context() const noexcept { return FContext; }

 private:
  TObject* FContext;
};

void InitQorUserSetupUnit();

}  // namespace qor
