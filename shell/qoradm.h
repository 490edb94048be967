#pragma once
// A data module with actions: its action list reaches the hosting window's tool bar through the
// action references, and running an object script is delegated to the components it owns.

#include <string>

#include "core/qorcls.h"
#include "platform/widgets/actions.h"
#include "shell/qordm.h"

namespace qor {

class TXQORRefs;

class TActionDM : public TQORDataModule, public IrRunner {
  QOR_CLASS(TActionDM, TQORDataModule)
  explicit TActionDM(TComponent* AOwner);
  ~TActionDM() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;
  QOR_IINTERFACE_FORWARD(TQORDataModule)
  using TComponent::Name;

  TActionList* ActionList = nullptr;
  TXQORRefs* Refs() const noexcept { return FRefs; }

  // IrRunner: the first owned runner (or list control) that answers assigns Result; unassigned
  // when nobody ran the script.
  void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain, TObject* MasterObject,
                    Variant& Result) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TXQORRefs* FRefs = nullptr;
};

void InitQorADMUnit();

}  // namespace qor
