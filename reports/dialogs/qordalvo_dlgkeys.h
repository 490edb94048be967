#pragma once
// The dialog keys: DIALOGSHOWING, DIALOG (and the old "?") with the window settings of FORM, the
// fields and their settings, the rules of ONCHANGE, the file and list buttons, SHOW and CLOSE.
// A screen or field key with no open DIALOG (or no field) ends the run with an error naming it.

#include "reports/language/qordalvo_keys.h"

namespace qor {

class TRF;

namespace dlgkeys {
void DoDialogShowing(TRF* rf);
void DoDialog(TRF* rf);
void DoForm(TRF* rf);
void FinishForm(TRF* rf);
void DoShow(TRF* rf);
void FinishShow(TRF* rf);
void DoClose(TRF* rf);
void DoLast(TRF* rf);
void DoBack(TRF* rf);
void DoNoBack(TRF* rf);
void DoNoForward(TRF* rf);
void DoNoExit(TRF* rf);
void DoKind(TRF* rf);
void DoFormSetting(TRF* rf);
void DoAddField(TRF* rf);
void DoFieldSetting(TRF* rf);
void DoOnChange(TRF* rf);
void DoWhen(TRF* rf);
void DoWhenElse(TRF* rf);
void DoWhenOper(TRF* rf);
void DoOpenFile(TRF* rf);
void DoOpenFileSetting(TRF* rf);
void DoLookupListId(TRF* rf);
void DoLookupSetting(TRF* rf);
}  // namespace dlgkeys

// The dialog keys' entries of the handler table.
template <class THandlers>
constexpr void AddDialogHandlers(THandlers& h) {
  using namespace dlgkeys;
  auto exec = [&h](int key, TKeyProcessor e, TKeyProcessor f = nullptr) { h[static_cast<std::size_t>(key)] = {e, f}; };
  exec(keyDialogShowing, DoDialogShowing);
  exec(keyDialog, DoDialog);
  exec(keyQuestion, DoDialog);
  exec(parQForm, DoForm, FinishForm);
  for (int k = parrFormStyle; k <= parrFormWrap; ++k) exec(k, DoFormSetting);
  for (int k : {parQEdit, parQRadioGroup, parQComboBox, parQCheckListBox, parQText, parQSeparator}) exec(k, DoAddField);
  for (int k = parrEditCap; k <= parrEditRestoreVal; ++k) exec(k, DoFieldSetting);
  exec(parrEditOnChange, DoOnChange);
  exec(parrOnChangeWhen, DoWhen);
  exec(parrOnChangeWhenElse, DoWhenElse);
  for (int k = parrWhenSetVal; k <= parrWhenSetDisables; ++k) exec(k, DoWhenOper);
  exec(parrEditOpenFile, DoOpenFile);
  for (int k = parrOpenFileOpenType; k <= parrOpenFileOption; ++k) exec(k, DoOpenFileSetting);
  exec(parrEditLookupListID, DoLookupListId);
  for (int k = parrLookupListIDParams; k <= parrLookupListIDFields; ++k) exec(k, DoLookupSetting);
  exec(parQClose, DoClose);
  exec(parQShow, DoShow, FinishShow);
  exec(parrShowLast, DoLast);
  exec(parrShowBack, DoBack);
  exec(parrShowNoBack, DoNoBack);
  exec(parrShowNoForward, DoNoForward);
  exec(parrShowNoExit, DoNoExit);
  exec(parrShowKind, DoKind);
}

}  // namespace qor
