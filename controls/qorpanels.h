#pragma once
// The system's panel and the list of panels a base form keeps, the buttons that republish Align
// and the panel variants stored form and panel texts place.

#include <string>
#include <vector>

#include "platform/classes/object.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

class TQORPanel;

// The panels of one form; a panel leaves it when it is destroyed.
struct IQORPanelList : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{F37B72C2-C1A0-4952-84E4-BF9F9E375338}");
  static constexpr const char* Name = "IQORPanelList";
  virtual void Add(TQORPanel* Panel) = 0;
  virtual void Remove(TQORPanel* Panel) = 0;
  // nil outside 0..Count-1.
  virtual TQORPanel* GetItem(int Index) = 0;
  virtual int GetCount() = 0;

 protected:
  ~IQORPanelList() = default;
};

// The declared type of a panel's hosted control; nothing creates one.
class TQORxForm : public TWinControl {
  QOR_CLASS(TQORxForm, TWinControl)
  explicit TQORxForm(TComponent* AOwner) : TWinControl(AOwner) {}
};

// Stored panels carry script and hosted-control identifiers; the object data module runs the
// scripts, the panel only keeps the values so that such texts load.
class TQORPanel : public TPanel {
  QOR_CLASS(TQORPanel, TPanel)
  explicit TQORPanel(TComponent* AOwner) : TPanel(AOwner) {}
  // Leaves the panel list of the first owner above its own owner that offers one.
  void BeforeDestruction() override;

  const std::string& ActiveClassID() const noexcept { return FActiveClassID; }
  void SetActiveClassID(const std::string& v) { FActiveClassID = v; }
  const std::string& ActiveEventIID() const noexcept { return FActiveEventIID; }
  void SetActiveEventIID(const std::string& v) { FActiveEventIID = v; }
  bool Gradient() const noexcept { return FGradient; }
  void SetGradient(bool v) { FGradient = v; }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; }
  TQORxForm* ActivePanel() const noexcept { return nullptr; }
  // Write-only; accepted from stored texts and kept nowhere.
  void SetScriptID(const std::string&) {}

 private:
  std::string FActiveClassID, FActiveEventIID;
  bool FGradient = false;
  bool FTransparent = false;
};

class TTransparentPanel : public TQORPanel {
  QOR_CLASS(TTransparentPanel, TQORPanel)
  using TQORPanel::TQORPanel;
};

class TAlignedButton : public TButton {
  QOR_CLASS(TAlignedButton, TButton)
  using TButton::TButton;
};
class TAlignedBitBtn : public TBitBtn {
  QOR_CLASS(TAlignedBitBtn, TBitBtn)
  using TBitBtn::TBitBtn;
};
class TAlignedSpeedButton : public TSpeedButton {
  QOR_CLASS(TAlignedSpeedButton, TSpeedButton)
  using TSpeedButton::TSpeedButton;
};

// Holds references only; the panels belong to their owners.
class TQORPanelList : public TInterfacedObject, public IQORPanelList {
  QOR_CLASS(TQORPanelList, TInterfacedObject)
  TQORPanelList() = default;
  void Add(TQORPanel* Panel) override { FItems.push_back(Panel); }
  void Remove(TQORPanel* Panel) override;
  TQORPanel* GetItem(int Index) override;
  int GetCount() override { return int(FItems.size()); }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)

 private:
  std::vector<TQORPanel*> FItems;
};

void InitQorPanelsUnit();

}  // namespace qor
