#pragma once
// The options dialog of the running program: saving the open transaction automatically, refreshing
// the tree and the lookups after a save, and the three interval timers. The options live for the
// run only: every creation starts from the load table.

#include "platform/widgets/clock.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/stdctrls.h"
#include "shell/qorbasef.h"

namespace qor {

// Posted to the main window by the timers: refresh the tree, the lookups, save automatically.
constexpr std::uint32_t WM_QOR_REFRESHTREE = 11064;
constexpr std::uint32_t WM_QOR_REFRESHLOOKUPS = 11065;
constexpr std::uint32_t WM_QOR_AUTOSAVE = 11066;

class TOpForm : public TForm {
  QOR_CLASS(TOpForm, TForm)
  using TForm::TForm;
  void BeforeDestruction() override;

  TCheckBox* AutosaveCB = nullptr;
  TCheckBox* AutosaveConfirmCB = nullptr;
  TRadioGroup* AutosaveRG = nullptr;
  TCheckBox* RefreshTreeCB = nullptr;
  TRadioGroup* RefreshTreeRG = nullptr;
  TCheckBox* RefreshLookupsCB = nullptr;
  TRadioGroup* RefreshLookupsRG = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TTimer* RefreshTreeTimer = nullptr;
  TTimer* RefreshLookupsTimer = nullptr;
  TTimer* AutosaveTimer = nullptr;

  // What the main data module asks when it commits.
  bool RefreshTreeOnSave() const { return RefreshTreeCB && RefreshTreeCB->State() == cbChecked; }
  bool RefreshLookupsOnSave() const { return RefreshLookupsCB && RefreshLookupsCB->State() == cbChecked; }
  bool ConfirmAutosave() const { return !AutosaveConfirmCB || AutosaveConfirmCB->State() != cbUnchecked; }
  bool Autosave() const { return AutosaveCB && AutosaveCB->State() == cbChecked; }

  // The controls from the load table.
  void LoadOptions();
  // The controls' values as options (nothing keeps them).
  void SaveOptions();
  // The commit action's visibility and the timers from the controls.
  void ApplyOptions();

  void FormCreate(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
  void RefreshTreeTimerTimer(TObject* Sender);
  void RefreshLookupsTimerTimer(TObject* Sender);
  void AutosaveTimerTimer(TObject* Sender);
};

extern TOpForm* OpForm;

// The interval of an item of the interval groups in milliseconds: 0 for "Вручную" and for an index
// outside 1..5.
std::uint32_t OptionInterval(int ItemIndex);

void InitQorOpFUnit();

}  // namespace qor
