#pragma once
// Small modal utility dialogs: a client area, a button strip and the argument list the caller
// left in NextRootArgs for the dialog.

#include "platform/widgets/stdctrls.h"
#include "script/qorty.h"
#include "shell/qorbasef.h"

namespace qor {

class TUtilForm : public TBaseForm {
  QOR_CLASS(TUtilForm, TBaseForm)
  using TBaseForm::TBaseForm;
  void BeforeDestruction() override;

  TPanel* ClientPanel = nullptr;
  TPanel* ButtomPanel = nullptr;

  // The arguments of the current showing (never nil once shown).
  TYA* Args() const noexcept { return FArgs; }

  // Takes over the argument list waiting in NextRootArgs, or starts an empty one.
  void FormShow(TObject* Sender) override;
  // Drops an argument list still waiting for the next dialog.
  void OkBtnClick(TObject* Sender);

 private:
  TYA* FArgs = nullptr;
};

void InitQorUtilFUnit();

}  // namespace qor
