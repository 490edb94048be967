/*
 * Fills the options dialog's controls from fixed start values and turns their state into effects:
 * whether the transaction control shows, and which of three timers run. The controls themselves
 * hold the options, so they must be loaded before anything is applied. Applying picks each timer's
 * interval from its radio group, and each tick then sends the main form a message of its own.
 */
#include "shell/qoropf.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"

namespace qor {

// Null whenever no dialog is recorded, so test it before use.
TOpForm* OpForm = nullptr;

namespace {

// A switch's value as the options keep it: 0 unchecked, 2 checked, none for grayed.
struct TOptionValues {
  int AutosaveTran = 2, AutosaveConfirm = 0, ASRefreshTree = 0, ASRefreshLookups = 0;
  // Item indexes, not minutes: 3 selects ten minutes, and the 0 used here keeps the timer off.
  int AutosaveTemplateTime = 0, RefreshTreeTemplateTime = 0, RefreshLookupsTemplateTime = 0;
};

void LoadBox(TCheckBox* Box, int Value) {
  if (Box) Box->SetState(Value == 2 ? cbChecked : cbUnchecked);
}
void LoadGroup(TRadioGroup* Group, int Value) {
  if (!Group) return;
  // An index the group does not have falls back to item 0, which OptionInterval maps to no timer.
  Group->SetItemIndex(Value >= 0 && Value < Group->Items()->Count() ? Value : 0);
}
void ApplyTimer(TTimer* Timer, TRadioGroup* Group) {
  if (!Timer || !Group) return;
  const std::uint32_t ms = OptionInterval(Group->ItemIndex());
  // A zero interval only disables the timer; its previous interval stays set.
  if (ms) Timer->SetInterval(ms);
  Timer->SetEnabled(ms != 0);
}
void PostToMainWindow(std::uint32_t Msg) {
  // Nothing before the main window has a window handle.
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  // A tick that finds no main form or no handle is dropped, not kept for later.
  if (main && main->HandleAllocated()) main->Perform(Msg, 0, 0);
}

}  // namespace

std::uint32_t OptionInterval(int ItemIndex) {
  static constexpr std::uint32_t minutes[] = {0, 1, 5, 10, 30, 60};
  // Index 3 gives 10 * 60 * 1000 = 600000 ms. The range test also keeps -1, a group with nothing
  // selected, out of the array.
  return ItemIndex >= 1 && ItemIndex <= 5 ? minutes[ItemIndex] * 60 * 1000 : 0;
}

void TOpForm::BeforeDestruction() {
  // Another instance's pointer is left alone.
  if (OpForm == this) OpForm = nullptr;
  TForm::BeforeDestruction();
}

void TOpForm::LoadOptions() {
  const TOptionValues v;
  LoadBox(AutosaveCB, v.AutosaveTran);
  LoadBox(AutosaveConfirmCB, v.AutosaveConfirm);
  LoadBox(RefreshTreeCB, v.ASRefreshTree);
  LoadBox(RefreshLookupsCB, v.ASRefreshLookups);
  LoadGroup(AutosaveRG, v.AutosaveTemplateTime);
  LoadGroup(RefreshTreeRG, v.RefreshTreeTemplateTime);
  LoadGroup(RefreshLookupsRG, v.RefreshLookupsTemplateTime);
}

void TOpForm::SaveOptions() {
  // Where the options would be kept between runs is not settled: the next load gives the load
  // table again.
}

void TOpForm::ApplyOptions() {
  if (RootEnv && RootEnv->TrnCtrl) RootEnv->TrnCtrl->SetShown(!Autosave());
  // The timers depend on the radio groups alone; the check boxes do not switch them.
  ApplyTimer(RefreshTreeTimer, RefreshTreeRG);
  ApplyTimer(RefreshLookupsTimer, RefreshLookupsRG);
  ApplyTimer(AutosaveTimer, AutosaveRG);
}

void TOpForm::FormCreate(TObject*) {
  LoadOptions();
  ApplyOptions();
}

void TOpForm::OkBtnClick(TObject*) {
  SaveOptions();
  ApplyOptions();
}

void TOpForm::CancelBtnClick(TObject*) { LoadOptions(); }

void TOpForm::RefreshTreeTimerTimer(TObject*) { PostToMainWindow(WM_QOR_REFRESHTREE); }
void TOpForm::RefreshLookupsTimerTimer(TObject*) { PostToMainWindow(WM_QOR_REFRESHLOOKUPS); }
void TOpForm::AutosaveTimerTimer(TObject*) { PostToMainWindow(WM_QOR_AUTOSAVE); }

void InitQorOpFUnit() {
  static bool done = false;
  if (done) return;
  // Later calls return early, so the class is registered once.
  done = true;
  DefineClass<TOpForm>()
      .Field("AutosaveCB", &TOpForm::AutosaveCB)
      .Field("AutosaveConfirmCB", &TOpForm::AutosaveConfirmCB)
      .Field("AutosaveRG", &TOpForm::AutosaveRG)
      .Field("RefreshTreeCB", &TOpForm::RefreshTreeCB)
      .Field("RefreshTreeRG", &TOpForm::RefreshTreeRG)
      .Field("RefreshLookupsCB", &TOpForm::RefreshLookupsCB)
      .Field("RefreshLookupsRG", &TOpForm::RefreshLookupsRG)
      .Field("OkBtn", &TOpForm::OkBtn)
      .Field("CancelBtn", &TOpForm::CancelBtn)
      .Field("RefreshTreeTimer", &TOpForm::RefreshTreeTimer)
      .Field("RefreshLookupsTimer", &TOpForm::RefreshLookupsTimer)
      .Field("AutosaveTimer", &TOpForm::AutosaveTimer)
      .Method("FormCreate", &TOpForm::FormCreate)
      .Method("OkBtnClick", &TOpForm::OkBtnClick)
      .Method("CancelBtnClick", &TOpForm::CancelBtnClick)
      .Method("RefreshTreeTimerTimer", &TOpForm::RefreshTreeTimerTimer)
      .Method("RefreshLookupsTimerTimer", &TOpForm::RefreshLookupsTimerTimer)
      .Method("AutosaveTimerTimer", &TOpForm::AutosaveTimerTimer);
  RegisterFormText(TOpForm::StaticClass(), shellres::qoropf);
}

}  // namespace qor
