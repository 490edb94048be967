#pragma once
// The contract of the controls that user rights govern. IRootApp and IAccessObjects, and the
// process-wide RootAppIntf, live in core/qorcls.h.

#include <cstdint>
#include <string>
#include <vector>

#include "core/qorcls.h"

namespace qor {

// Access type codes of the controls.
constexpr std::int32_t atDBGrid = -300200;
constexpr std::int32_t atPageControl = -300300;
constexpr std::int32_t atTabSheet = -300350;
constexpr std::int32_t atButtonPanel = -300480;
constexpr std::int32_t atSpeedButton = -300490;

struct IAccessControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{969F7753-73FD-4DD4-AEBA-1C89AAE18881}");
  static constexpr const char* Name = "IAccessControl";
  // Hides or disables the control (its tabs, its buttons) by the application's access objects.
  virtual void ApplyAccessRights() = 0;
  virtual std::int32_t GetAccessTypeID() = 0;

 protected:
  ~IAccessControl() = default;
};

class TControl;
class TWinControl;

// The control classes that count as containers for GetContainerCaption (filled by the unit of the
// access-controlled controls); made by the unit's start-up, freed by its end.
std::vector<TClass>& ContainerClasses();
// ApplyAccessRights of every child that answers IAccessControl, children of children included.
void UpdateAccessControls(TWinControl* Control);
// The visibility of the first parent of the class (or a descendant); nothing when none.
void SetParentVisible(TControl* Control, TClass Cls, bool Visible);
// The caption (its first "&" removed) of the nearest container parent with a caption; empty when
// none.
std::string GetContainerCaption(TControl* Control);

void InitQorAppIntfUnit();
// Clears RootAppIntf.
void DoneQorAppIntfUnit();

}  // namespace qor
