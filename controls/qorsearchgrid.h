#pragma once
// The query-by-example search grid: one row per searchable field of a list dataset, a fixed
// column of field captions and any number of condition columns. Typed conditions turn into the
// SQL condition the list's "FILTER" parameter carries and into a readable Russian description;
// every applied search is remembered by the list's search objects and can be loaded back.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/qorgrid.h"
#include "platform/db/fieldtype.h"
#include "data/qorsearchobj.h"

namespace qor {

class TDataSet;
class TField;
class TPropDesc;
class TCustomComboBox;
class TCustomCheckBox;
class TWinControl;
class TQORSearchGrid;
class TQORCustomDBGrid;

struct TNotifyFilterEnterKeyDownEvent : TEvent<void(TQORSearchGrid*, TShiftState)> {
  using TEvent::TEvent;
};
struct TNotifyFilterUpdateEvent : TEvent<void(TQORSearchGrid*, std::string&)> {
  using TEvent::TEvent;
};
struct TNotifySelectCellValueEvent : TEvent<void(TQORSearchGrid*, int, int, TField*)> {
  using TEvent::TEvent;
};

// One condition cell and what the grammar needs of its row.
struct TSearchCell {
  std::string Text, Name, Caption;
  TFieldType Type = ftUnknown;
  bool WholeDay = false;     // the field shows a time: a date alone compares the field's day
  bool Admin = false;        // a leading backslash makes the rest a condition of its own
  std::string InSeparator;   // between the items of a list
};
// Appends the cell's condition to the filter S and its description to D; false when a value
// fails its check (S and D are then left unfinished).
bool AppendCellCondition(const TSearchCell& Cell, bool FirstInRow, std::string& S, std::string& D);
// A value of the data as a cell text that the grammar reads back as that one value.
std::string ValueAsCellText(const std::string& Value, const std::string& InSeparator);

class TQORSearchVectorTitle : public TTextTitle {
  QOR_CLASS(TQORSearchVectorTitle, TTextTitle)
  using TTextTitle::TTextTitle;
};

// One row: a searchable field and the conditions typed for it, by data index.
class TQORSearchVector : public TQORVector {
  QOR_CLASS(TQORSearchVector, TQORVector)
  explicit TQORSearchVector(TCollection* ACollection) : TQORVector(ACollection) {}
  TTextTitle* CreateTitle(TCollection* ACollection) override;
  // The text at the grid's current condition column.
  std::string GetDisplayText() override;
  bool IsNull() override { return GetDisplayText().empty(); }
  Variant GetValue() override { return Variant(GetDisplayText()); }
  TQORSearchGrid* SearchGrid() const;

  TPropDesc* PropDesc = nullptr;  // not owned
  std::vector<std::string> Conditions;
};

class TQORSearchGridVectors : public TQORGridVectors {
  QOR_CLASS(TQORSearchGridVectors, TQORGridVectors)
  TQORSearchGridVectors(TClass ItemClass, TTextGrid* AGrid) : TQORGridVectors(ItemClass, AGrid) {}
  // The rows again from the dataset's list descriptor: its searchable fields the dataset has.
  void CreateDefaultVectors() override;
  TQORSearchVector* Items(int I) const { return Cast<TQORSearchVector>(TTextVectors::GetItem(I)); }
};

class TQORSearchGrid : public TQORCustomGrid {
  QOR_CLASS(TQORSearchGrid, TQORCustomGrid)
  explicit TQORSearchGrid(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TTextVectors* CreateVectors() override;
  TQORSearchGridVectors* Columns() const { return Cast<TQORSearchGridVectors>(TTextGrid::Vectors()); }
  int RowsCount() const;
  TQORSearchVector* SearchRow(int Index) const;

  // Properties.
  TCustomCheckBox* AllCheckBox() const noexcept { return FAllCheckBox; }
  void SetAllCheckBox(TCustomCheckBox* Value);
  TCustomComboBox* ComboBox() const noexcept { return FComboBox; }
  void SetComboBox(TCustomComboBox* Value);
  int DataColumnWidth() const noexcept { return FDataColumnWidth; }
  void SetDataColumnWidth(int Value);
  int TitleColumnWidth() const noexcept { return FTitleColumnWidth; }
  void SetTitleColumnWidth(int Value);
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  const std::string& DisplayText() const noexcept { return FDisplayText; }
  // Loads the dataset's search object of that caption, when there is one.
  void SetDisplayText(const std::string& Value);
  const std::string& InSeparator() const noexcept { return FInSeparator; }
  void SetInSeparator(const std::string& Value) { FInSeparator = Value; }
  TWinControl* States() const noexcept { return FStates; }
  void SetStates(TWinControl* Value);

  // Results of the last build.
  const std::string& FilterText() const noexcept { return FFilterText; }
  bool HasError() const noexcept { return FHasError; }
  const std::string& StateFlags() const noexcept { return FStateFlags; }
  const std::string& StatesFilter() const noexcept { return FStatesFilter; }
  const std::string& StatesDisplay() const noexcept { return FStatesDisplay; }
  TQORSearchObject* CurrentSearchObject() const noexcept { return FCurrentSearchObject; }
  // The remembered searches of the dataset's list, nil without them.
  TQORSearchObjects* SearchObjects() const;

  // Cells by data index (condition column - 1) and row.
  std::string GetCellText(int DataIndex, int Row) const;
  void SetCellText(int DataIndex, int Row, const std::string& Text);
  void ClearConditions();
  void ClearColumnConditions();
  void ClearRowConditions();
  bool IsCurrentColumnEmpty() const;
  void SetCurrentCellText(const std::string& Text);
  void OpenEditor();
  // The current condition column - 1.
  int CurrentDataIndex() const { return Col() - 1; }

  void BuildGroupCondition(int Group, std::string& Text);
  void BuildFilter(std::string& Filter);
  void ApplyFilter();
  void LoadSearchObject(TQORSearchObject* Object);
  // A snapshot outside any collection; nil after an error.
  TQORSearchObject* CreateSearchObject();
  void SelectSearchObjectByFilter(const std::string& Filter);
  void FillConditionComboBox();
  // An empty search starts from the data grid's current cell: its field's row gets the value.
  void PrepareFromGrid(TQORCustomDBGrid* Grid);

  // Grid hooks.
  bool SelectCell(int ACol, int ARow) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoEditButtonClick() override;
  bool HasData() override;
  int GetCurrentRecord() override { return CurrentDataIndex(); }
  bool HasEditButton(int) override { return true; }
  int GetRecordState() override { return 0; }
  void ClearSelection() override {}
  void UpdateLayout() override;
  void GetCellText(TGridVector* Vector, int Record, std::string& Text, int VectorIndex) override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TNotifyFilterEnterKeyDownEvent OnEnterKeyDown;
  TNotifyFilterUpdateEvent OnFilterUpdate;
  TNotifySelectCellValueEvent OnSelectCellValue;

 private:
  struct TPass;
  // Translates one non-empty cell into the pass; false after a failed check.
  bool TranslateCell(TPass& P, TQORSearchVector* Row, int DataIndex, bool FirstInRow);
  void BuildStates();
  void FailAt(int DataIndex, int Row);
  void RebuildRows();
  void DropEmptyColumnsRightOf(int ACol);
  void SelectCellValue();
  void ComboSelect(const std::string& Caption);

  TCustomCheckBox* FAllCheckBox = nullptr;
  TCustomComboBox* FComboBox = nullptr;
  TDataSet* FDataSet = nullptr;
  TWinControl* FStates = nullptr;
  int FDataColumnWidth = 100;
  int FTitleColumnWidth = 100;
  std::string FInSeparator = ";";
  std::string FDisplayText;
  std::string FFilterText;
  std::string FStateFlags, FStatesFilter, FStatesDisplay;
  bool FHasError = false;
  // The last BuildFilter kept the predefined search in force for an empty grid.
  bool FKeptPredefined = false;
  TQORSearchObject* FCurrentSearchObject = nullptr;
};

void InitQorSearchGridUnit();

}  // namespace qor
