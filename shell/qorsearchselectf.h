#pragma once
// The pick list of the search form: one column of values under a heading, a marker on the
// current row, and a search by typing that selects the first value beginning with what was
// typed (a pause of over two seconds starts a new search).

#include <cstdint>

#include "platform/widgets/grids.h"
#include "shell/qorresf.h"

namespace qor {

class TCustomImageList;
class TQORFilterGroupBox;
class TStringGrid;
class TStrings;
struct TMessage;

// Posted to the pick form when the current row changes: WParam the old row, LParam the new one.
constexpr std::uint32_t WM_SEARCHSELECT_ROWMOVED = 11104;

class TSearchSelectForm : public TResultForm {
  QOR_CLASS(TSearchSelectForm, TResultForm)
  using TResultForm::TResultForm;
  void AfterConstruction() override;

  TQORFilterGroupBox* DBGroupBox = nullptr;
  TStringGrid* SearchGrid = nullptr;

  // Row i holds value i: the first value is the heading in the title row.
  void SetValues(TStrings* Values);
  std::string GetSelectedValue() const;
  // The first row from 1 on holding exactly this text becomes current, at the top.
  void SelectValue(const std::string& Text);

  const std::string& SearchText() const noexcept { return FSearchText; }
  int StartRow() const noexcept { return FStartRow; }
  TCustomImageList* Markers() const noexcept { return FMarkers; }

  void SearchGridKeyPress(TObject* Sender, std::string& Key);
  void SearchGridDrawCell(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State);
  void SearchGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void SearchGridDblClick(TObject* Sender);
  void WizCancelMIClick(TObject* Sender) override;
  void RowMoved(TMessage& Message);

 private:
  // Current, start and top row; the top limited so that the last page stays full.
  void GoToRow(int Row, int Limit);
  TCustomImageList* FMarkers = nullptr;
  std::string FSearchText;
  int FStartRow = 1;
};

// The moment of the last search key (milliseconds of GetTickCount), for every pick form.
extern std::uint32_t SearchSelectLastKey;

void InitQorSearchSelectFUnit();

}  // namespace qor
