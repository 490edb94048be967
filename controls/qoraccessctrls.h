#pragma once
// Controls that follow the user's rights: a page control and a button panel that hide themselves,
// a tab sheet that hides its tab, a speed button that disables itself. The system's own form texts
// place them as the declared classes of published fields; no unit registers them by name.

#include <cstdint>
#include <string>

#include "controls/qorgroupbox.h"
#include "data/qorappintf.h"
#include "platform/widgets/comctrls.h"

namespace qor {

// The operation every check asks for: may the user see (use) the control.
constexpr std::int32_t aoVisible = -9997521;

class TQORPageControl : public TPageControl, public IAccessControl {
  QOR_CLASS(TQORPageControl, TPageControl)
  explicit TQORPageControl(TComponent* AOwner) : TPageControl(AOwner) {}
  const std::string& AccessIdent() const noexcept { return FAccessIdent; }
  // Taken once: only a first non-empty value is stored, and the rights apply at once.
  void SetAccessIdent(const std::string& v);
  // Hidden by the rights, it hides the splitter panel around it as well.
  void ApplyAccessRights() override;
  std::int32_t GetAccessTypeID() override { return atPageControl; }
  QOR_IINTERFACE_FORWARD(TPageControl)

 private:
  std::string FAccessIdent;
};

class TQORTabSheet : public TTabSheet, public IAccessControl {
  QOR_CLASS(TQORTabSheet, TTabSheet)
  explicit TQORTabSheet(TComponent* AOwner) : TTabSheet(AOwner) {}
  // Write-only: True shows this page; False, on the active page, moves to the next one.
  void SetActive(bool v);
  void ApplyAccessRights() override;
  std::int32_t GetAccessTypeID() override { return atTabSheet; }
  QOR_IINTERFACE_FORWARD(TTabSheet)
};

class TQORButtonPanel : public TQORPanel, public IAccessControl {
  QOR_CLASS(TQORButtonPanel, TQORPanel)
  explicit TQORButtonPanel(TComponent* AOwner) : TQORPanel(AOwner) {}
  const std::string& AccessIdent() const noexcept { return FAccessIdent; }
  void SetAccessIdent(const std::string& v);
  void ApplyAccessRights() override;
  std::int32_t GetAccessTypeID() override { return atButtonPanel; }
  QOR_IINTERFACE_FORWARD(TQORPanel)

 private:
  std::string FAccessIdent;
};

class TQORSpeedButton : public TAlignedSpeedButton, public IAccessControl {
  QOR_CLASS(TQORSpeedButton, TAlignedSpeedButton)
  explicit TQORSpeedButton(TComponent* AOwner) : TAlignedSpeedButton(AOwner) {}
  // Enabled by the entries under its container's entry.
  void ApplyAccessRights() override;
  std::int32_t GetAccessTypeID() override { return atSpeedButton; }
  QOR_IINTERFACE_FORWARD(TAlignedSpeedButton)
};

// Defines the classes (once), registers the group box unit's classes by name and puts the
// container classes into the data layer's list.
void InitQorAccessCtrlsUnit();

}  // namespace qor
