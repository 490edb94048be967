/*
 * Walks the control tree for access rights: downward to have controls apply them, upward to find a
 * container's caption or change its visibility. The list of container classes is shared by the
 * whole process and made on first use. Upward searches start at the parent, so the control itself
 * is never considered.
 */
#include "data/qorappintf.h"

#include "core/qorsys.h"
#include "platform/widgets/controls.h"

namespace qor {

namespace {
std::vector<TClass>* GContainerClasses = nullptr;
}  // namespace

std::vector<TClass>& ContainerClasses() {
  if (!GContainerClasses) GContainerClasses = new std::vector<TClass>();
  return *GContainerClasses;
}

void UpdateAccessControls(TWinControl* Control) {
  if (!Control) return;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* child = Control->Controls(i);
    IPtr<IAccessControl> access;
    if (GetIntfEx(child, access)) access->ApplyAccessRights();
    if (auto* win = Cast<TWinControl>(child)) UpdateAccessControls(win);
  }
}

void SetParentVisible(TControl* Control, TClass Cls, bool Visible) {
  for (TWinControl* p = Control ? Control->Parent() : nullptr; p; p = p->Parent())
    if (p->InheritsFrom(Cls)) {
      p->SetVisible(Visible);
      return;
    }
}

std::string GetContainerCaption(TControl* Control) {
  for (TWinControl* p = Control ? Control->Parent() : nullptr; p; p = p->Parent())
    for (TClass cls : ContainerClasses())
      if (p->InheritsFrom(cls)) {
        std::string caption = p->Caption();
        // Just one "&" goes: "&Orders" gives "Orders", "A&&B" gives "A&B".
        if (const std::size_t amp = caption.find('&'); amp != std::string::npos) caption.erase(amp, 1);
        if (!caption.empty()) return caption;
        // Leaves the class loop only; a container without a caption passes the search on to its
        // next parent.
        break;
      }
  return {};
}

void InitQorAppIntfUnit() { ContainerClasses(); }

void DoneQorAppIntfUnit() {
  RootAppIntf = nullptr;
  delete GContainerClasses;
  GContainerClasses = nullptr;
}

}  // namespace qor
