/*
 * Assignment is settled between two objects: Assign hands over to the source's AssignTo, and where
 * neither class overrides its part, control comes back to the target's AssignError, which raises
 * EConvertError with both class names.
 */
#include "platform/classes/persistent.h"

namespace qor {

void TPersistent::Assign(TPersistent* Source) {
  if (Source) Source->AssignTo(this);
  else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  if (Dest) Dest->AssignError(this);
  throw EConvertError("Cannot assign a " + ClassName() + " to a nil");
}

void TPersistent::AssignError(TPersistent* Source) {
  throw EConvertError("Cannot assign a " + (Source ? Source->ClassName() : std::string("nil")) + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*) {}

std::string TPersistent::GetNamePath() const {
  std::string r = ClassName();
  if (TPersistent* owner = GetOwner()) {
    std::string path = owner->GetNamePath();
    if (!path.empty()) r = path + "." + r;
  }
  return r;
}

}  // namespace qor
