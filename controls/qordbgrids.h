#pragma once
// The grids that forms and stored form texts place: the list grid with multi-level titles from
// the list descriptor and file-path columns, the record grid, and the record grid whose options
// are given in the platform grid's terms.

#include <string>
#include <utility>
#include <vector>

#include "controls/qordbrecgrid.h"
#include "controls/qorflatdbgrid.h"
#include "platform/widgets/grids.h"

namespace qor {

// One entry of a list descriptor's property list: a field, or a title when the name begins with
// "-" (its caption the title's text).
struct TTitleLayoutItem {
  std::string Name;
  std::string Caption;
};

// Builds the extended titles of Grid from the layout, as the dictionary writes it: a title stands
// over the fields before it back to the previous title; a title right after other titles is the
// upper level over every earlier title that has none yet. Each line break of a title's caption
// adds a level over the title for its further lines. Columns under no title get title cells over
// every level. Returns the number of title levels.
int BuildLayoutTitles(TQORCustomDBGrid* Grid, const std::vector<TTitleLayoutItem>& Layout);

class TQORDBGrid : public TQORFlatDBGrid {
  QOR_CLASS(TQORDBGrid, TQORFlatDBGrid)
  using TQORFlatDBGrid::TQORFlatDBGrid;
  void UpdateLayout() override;
  bool HasEditButton(int Line) override;
  // The heading levels the last layout built.
  int TitleLevels() const noexcept { return FTitleLevels; }

 private:
  int FTitleLevels = 0;
  bool FBuildingTitles = false;
};

// The system's grid under the class name stored forms may give it; it adds nothing.
class TFDBGrid : public TQORDBGrid {
  QOR_CLASS(TFDBGrid, TQORDBGrid)
  using TQORDBGrid::TQORDBGrid;
};

class TQORDBRecGrid : public TQORDBRecordGrid {
  QOR_CLASS(TQORDBRecGrid, TQORDBRecordGrid)
  using TQORDBRecordGrid::TQORDBRecordGrid;
};

class TQORObjGrid : public TQORDBRecGrid {
  QOR_CLASS(TQORObjGrid, TQORDBRecGrid)
  using TQORDBRecGrid::TQORDBRecGrid;

  bool ConfirmDelete() const { return Options().Contains(dgConfirmDelete); }
  // Always drops the indicator as well.
  void SetConfirmDelete(bool Value);
  TQORDBGridOptions DBOptions() const { return Options(); }
  void SetDBOptions(TQORDBGridOptions Value) { SetOptions(Value); }
  TGridOptions ObjOptions() const { return GridOptions(); }
  // The platform options mapped onto the grid's: the new set replaces them all.
  void SetObjOptions(TGridOptions Value);
  static TQORDBGridOptions MapGridOptions(TGridOptions Value);
};

// A plain platform grid, declared for the code that expects it; it adds nothing.
class TDummyCustomGrid : public TCustomGrid {
  QOR_CLASS(TDummyCustomGrid, TCustomGrid)
  using TCustomGrid::TCustomGrid;
};

void InitQorDBGridsUnit();

}  // namespace qor
