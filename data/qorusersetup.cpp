/*
 * Stores a grid setup's numbered settings in two parallel arrays, searched by ID, and frees the
 * objects of a user-setup list when the list is destroyed.
 */
#include "data/qorusersetup.h"

#include "platform/classes/classbuilder.h"

namespace qor {

void TGridSetup::SetProp(std::int32_t ID, const std::string& Value) {
  for (std::int32_t i = 0; i < FPropCount; ++i)
    if (FPropIDs[std::size_t(i)] == ID) {
      FPropValues[std::size_t(i)] = Value;
      return;
    }
  if (FPropCount >= MaxProps) throw Exception("Превышено количество свойств пользовательских настроек");
  FPropIDs[std::size_t(FPropCount)] = ID;
  FPropValues[std::size_t(FPropCount)] = Value;
  ++FPropCount;
}

// The objects are freed first, then Clear drops their pointers, so the base class's teardown finds
// none of them.
void TQORUserSetupObjects::BeforeDestruction() {
  for (int i = 0; i < Count(); ++i) static_cast<TObject*>(Items(i))->Free();
  Clear();
  TList::BeforeDestruction();
}

void InitQorUserSetupUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TGridSetup>();
  DefineClass<TQORUserSetupObject>();
}

}  // namespace qor
