#pragma once
// The search dialog: conditions typed by example into a search grid over the opener's list,
// the searches already applied to that list, a check box fixing the current one, and pickers
// (the calculator, the calendar, a pick list of the loaded values) for a cell.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/qorresf.h"

namespace qor {

class TCheckBox;
class TComboBox;
class TField;
class TLabel;
class TQORSearchGrid;

class TSearchForm : public TResultForm {
  QOR_CLASS(TSearchForm, TResultForm)
  using TResultForm::TResultForm;
  // The form variable forgets a form that goes.
  void BeforeDestruction() override;

  TQORSearchGrid* SearchGrid = nullptr;
  TComboBox* ConditionComboBox = nullptr;
  TLabel* ComboBoxLabel = nullptr;
  TButton* ClearBtn = nullptr;
  TCheckBox* SaveFilterCheckBox = nullptr;

  void FormShow(TObject* Sender) override;
  void ConditionComboBoxChange(TObject* Sender);
  void ConditionComboBoxKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void ClearBtnClick(TObject* Sender);
  void SaveFilterCheckBoxClick(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  void SearchGridEnterKeyDown(TQORSearchGrid* Sender, TShiftState Shift);
  void SearchGridSelectCellValue(TQORSearchGrid* Sender, int DataIndex, int Row, TField* Field);
  void WizSelectedFieldMIClick(TObject* Sender) override;

 private:
  void PickNumber(int DataIndex, int Row, const std::string& Text);
  void PickDates(int DataIndex, int Row, const std::string& Text);
};

// The values of a field in the records of its dataset, as a pick list shows them: sorted by
// CompareText, one entry (the first met) for texts equal under it. The dataset is walked with
// its controls disabled and left on the record of the remembered key (the last record without
// key fields).
void CollectFieldValues(TField* Field, std::vector<std::string>& Values);

extern TCustomForm* SearchForm;

void InitQorSearchFUnit();

}  // namespace qor
