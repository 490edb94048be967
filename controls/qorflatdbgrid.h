#pragma once
// The ordinary list grid: one row per record, frozen leading columns, incremental search by
// typing into a read-only string column, and sorting by a title click, which re-opens the list
// with a new "ORDER" parameter built only from the columns' field names.

#include <cstdint>
#include <string>

#include "controls/qordbgrid.h"

namespace qor {

class TQORFlatDBGrid : public TQORCustomDBGrid {
  QOR_CLASS(TQORFlatDBGrid, TQORCustomDBGrid)
  explicit TQORFlatDBGrid(TComponent* AOwner);
  void AfterConstruction() override;

  int FixedDataVecs() const noexcept { return FFixedDataVecs; }
  void SetFixedDataVecs(int Value);
  const std::string& SearchText() const noexcept { return FSearchText; }
  std::uint32_t LastLayoutTime() const noexcept { return FLastLayoutTime; }

  // The sort of a title click (Ctrl: the column joins the order or changes its place's direction).
  // An order the list refuses leaves the list read again in its former order, and the refusal
  // goes to the caller.
  void SortByVector(TGridVector* Vector, bool Ctrl);
  // Whether a title click on the vector sorts: its field is read or looked up by the list.
  static bool CanSortVector(TGridVector* Vector);
  // The sort marks of the titles from an order text ("NAME DESC,CODE").
  void ShowSortOrder(const std::string& Order);

  void IncrementalSearch(const std::string& Ch) override;
  void UpdateLayout() override;
  void UpdateVectorWidths() override;
  void DoTitleClick(TGridVector* Vector) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void ColWidthsChanged() override;
  // The list's setting (off without a list).
  bool TitlesFromData() override;

  // The order text after a click on a column named Name: alone, or with Ctrl kept in place.
  static std::string NextOrder(const std::string& Order, const std::string& Name, bool Descending, bool Ctrl);

  static constexpr int MaxSearchText = 31;
  static constexpr std::uint32_t SearchPause = 2000;
  static constexpr std::uint32_t LayoutGuard = 99;

 private:
  void ApplyFixedDataVecs();
  int FFixedDataVecs = 0;
  bool FFixedApplied = false;
  std::uint32_t FLastLayoutTime = 0;
  std::string FSearchText;
  bool FClickCtrl = false;
  bool FStoringWidths = false;
};

void InitQorFlatDBGridUnit();
// Forgets the time of the last search character (tests).
void ResetIncrementalSearchClock();

}  // namespace qor
