#pragma once
// The data module that stored objects open: it joins the member list of the opened object's root,
// so the root finds it and frees it with the view.

#include <string>

#include "platform/widgets/forms.h"

namespace qor {

class TQORDataModule : public TDataModule {
  QOR_CLASS(TQORDataModule, TDataModule)
  using TDataModule::TDataModule;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Reads and writes the root environment's status text.
  std::string StatusText() const;
  void SetStatusText(const std::string& Value);
};

void InitQorDMUnit();

}  // namespace qor
