#pragma once
// A script engine root that records every registration made through it and forwards each call to
// the real root. The test main installs it for the program's start-up.

#include <cstdint>
#include <string>
#include <vector>

#include "core/qorcls.h"

namespace qor::testing {

struct TRegistration {
  std::string Kind;  // Class, Proc, Func, Prop, IProp, Const, Package
  std::string Name;  // as written; a class's or package's class name
  std::string Codes;  // "0 1"; empty for what takes none
  bool ReadOnly = false;
  Variant Value;
  ICompItem* Item = nullptr;  // what the engine returned (items live as long as the engine)
  bool GotItem = false;
  std::string Help() const { return Item ? Item->GetCaption() : std::string(); }
};

// The registrations made while the recorder was installed, in order.
const std::vector<TRegistration>& Registrations();

// Installs the recorder in front of the installed engine root / puts the real root back.
void StartRecording();
void StopRecording();
// Drops the records before the engine goes.
void ClearRecordings();

}  // namespace qor::testing
