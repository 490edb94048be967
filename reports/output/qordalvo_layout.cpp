/*
 * Works out which sub-rows and mask columns the cell of each body column takes in a composite
 * layout. ComputeCompositeLayout first gives the columns their LayoutRow, LayoutRowTo and height
 * type, either from the cell descriptions or from the grids of the crosses alone.
 * AddCompositeBodyCells then walks them with NextLayoutColumn, sub-row by sub-row, adds the mask
 * columns they need and returns the places. The start cell of a column depends on the starts
 * stored in PageStartCells for columns before it, so each start must be stored before the next
 * column is asked for.
 */
#include "reports/output/qordalvo_layout.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {

// Stands in LayoutRowTo for a cell that runs to the end of the block. ReachesSubRow compares it as
// a number, so it must not be lower than a real sub-row.
constexpr int ToEnd = TColFields::LayoutToEnd;

// The heading values that take grid places: those that received a record, and the fillers
// FILLEMPTY added to close the grid (a filler receives none).
bool TakesGridPlace(const THor* h) { return h->RecordCount > 0 || !h->Ready; }

// Leaves pos just behind the value returned, so repeated calls go through the placed values in
// order. Null means there are no more.
THor* NextPlacedHead(const THors* x, int& pos) {
  for (; pos >= 0 && pos < x->Count(); ++pos)
    if (THor* h = x->GetItem(pos); TakesGridPlace(h)) {
      ++pos;
      return h;
    }
  return nullptr;
}

// Uses the same test as NextPlacedHead, so the count equals the number of values that function can
// hand out.
int PlacedHeadCount(const THors* x) {
  int n = 0;
  for (int i = 0; i < x->Count(); ++i)
    if (TakesGridPlace(x->GetItem(i))) ++n;
  return n;
}

// The size of a cross's grid and the number of values placed in it, which may be lower than Cols *
// Rows.
struct TGrid {
  int Cols = 1, Rows = 1, Used = 0;
};

std::vector<TGrid> CrossGrids(TReportPart* part) {
  std::vector<TGrid> grids(static_cast<std::size_t>(part->Crosses.Count()));
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    TGrid& g = grids[static_cast<std::size_t>(i)];
    // The size comes from UsedHeadCount, while Used below also counts the fillers, since they take
    // places too.
    x->CalcGrid(x->UsedHeadCount(), g.Cols, g.Rows);
    g.Used = PlacedHeadCount(x);
  }
  return grids;
}

void ClearLayout(TCols* cols) {
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    // A column left at -1 matches no sub-row, so the walk passes it by.
    c->LayoutRow = c->LayoutRowTo = -1;
  }
}

// The cells of one heading value of a description's cross: its body columns whose keys let them
// exist (body index -1), or the one body column's.
int HeadingValueCells(const THors* x, int bodyIndex) {
  if (x->Count() == 0) return 0;
  // The first heading value stands for the others of its cross. A cross without values, or a body
  // index past its columns, has no cells.
  const THor* first = x->GetItem(0);
  if (bodyIndex < 0) return first->BodyColsWidth();
  if (bodyIndex >= static_cast<int>(first->BodyCols.size())) return 0;
  return first->BodyCols[static_cast<std::size_t>(bodyIndex)]->SavedCellCount;
}

void LayoutFromDescriptions(TReportPart* part) {
  TCellDescs* descs = part->CellDescs;
  ClearLayout(part->Cols);
  std::vector<TGrid> grids;
  const int crossCount = part->Crosses.Count();
  auto grid = [&grids](int i) -> const TGrid& { return grids[static_cast<std::size_t>(i)]; };
  auto knownCross = [crossCount](int i) { return i >= 0 && i < crossCount; };
  if (crossCount > 0) {
    grids = CrossGrids(part);
    // Descriptions of a cross depend on its grid: the height is its number of rows, the width the
    // cells of one value times the grid columns, so 2 cells in 3 columns give 6. An unknown cross
    // number counts as 1.
    descs->CalcHeights([&](int i) { return knownCross(i) ? grid(i).Rows : 1; });
    descs->CalcWidths([&](int i) { return knownCross(i) ? HeadingValueCells(part->Crosses.Item(i), -1) * grid(i).Cols : 1; });
  } else {
    // Without crosses nothing grows, so the positions and spans of the descriptions are final as
    // they stand.
    descs->TotalHeight = descs->SubRows;
    for (int i = 0; i < descs->Count(); ++i) {
      TCellDesc* d = descs->GetItem(i);
      d->Top = d->Row;
      d->WidthValue = d->ColSpan;
      d->Height = d->RowSpan;
    }
  }
  for (int i = 0; i < descs->Count(); ++i) {
    const TCellDesc* d = descs->GetItem(i);
    if (d->CrossIndex < 0) {
      // Without a cross, Link1 holds the address of the column itself; with one, Link2 below holds
      // the body column index, negative for all of them.
      auto* c = reinterpret_cast<TCol*>(d->Link1);
      if (!c) continue;
      c->CellCount = std::clamp(d->WidthValue, 1, TCol::MaxCellCount);
      c->LayoutRow = d->Top;
      // A cell ending on the last sub-row is made open-ended. With TotalHeight 3 and Top 1, height
      // 1 gives 2 < 3 and the cell keeps to sub-row 1, while height 2 gives 3 and runs to the end.
      // The sum is taken in 64 bits so that it cannot overflow.
      if (std::int64_t{d->Top} + d->Height < descs->TotalHeight) {
        c->LayoutRowTo = d->Top + d->Height - 1;
        c->LayoutHeightType = d->Height > 1 ? chtFix : chtOneLevel;
      } else {
        c->LayoutRowTo = ToEnd;
        c->LayoutHeightType = chtToEnd;
      }
      continue;
    }
    if (!knownCross(d->CrossIndex)) continue;
    THors* x = part->Crosses.Item(d->CrossIndex);
    const TGrid& g = grid(d->CrossIndex);
    // The width the grid has by itself; PlaceHeadingValue compares it with the description's width
    // to find what is left over.
    const int w = g.Cols * HeadingValueCells(x, static_cast<int>(d->Link2));
    PlaceCrossGrid(x, static_cast<int>(d->Link2), w, g.Rows, g.Cols, g.Used, d->Top, d->WidthValue, d->Height,
                   descs->TotalHeight);
  }
}

void LayoutCrossGrids(TReportPart* part) {
  if (part->Crosses.Count() > 0) ClearLayout(part->Cols);
  const std::vector<TGrid> grids = CrossGrids(part);
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    const TGrid& g = grids[static_cast<std::size_t>(i)];
    // A width of -1 turns the widening off. With a total height of 0 the test for a bounded end
    // fails, so the bottom row of each grid runs to the end of the block.
    PlaceCrossGrid(part->Crosses.Item(i), -1, -1, g.Rows, g.Cols, g.Used, 0, g.Cols, g.Rows, 0);
  }
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    // These columns belong to a cross and keep what PlaceCrossGrid gave them. The others stand
    // beside the grids over the full height.
    if (c->HorType == htHorBody) continue;
    c->LayoutRow = 0;
    c->LayoutRowTo = ToEnd;
    c->LayoutHeightType = chtToEnd;
  }
}

bool ReachesSubRow(const TCol* c, int r) { return c->LayoutRow >= 0 && c->LayoutRow <= r && r <= c->LayoutRowTo; }

// Gives -1 for a page without a stored start, which LayoutStartCell takes as no cell there.
int PageStart(const TCol* c, int page) {
  return page >= 0 && static_cast<std::size_t>(page) < c->PageStartCells.size()
             ? c->PageStartCells[static_cast<std::size_t>(page)]
             : -1;
}

}  // namespace

bool UsesCompositeLayout(const TReportPart* part) { return part->CompositeOrder || part->HasBoundedCrosses; }

void ComputeCompositeLayout(TReportPart* part) {
  // When both conditions of UsesCompositeLayout hold, the descriptions decide.
  if (part->CompositeOrder) LayoutFromDescriptions(part);
  else LayoutCrossGrids(part);
}

void PlaceCrossGrid(THors* x, int bodyIndex, int w, int gridRows, int gridCols, int used, int top, int width,
                    int height, int totalHeight) {
  gridRows = std::max(gridRows, 1);
  gridCols = std::max(gridCols, 1);
  // The product is taken in 64 bits, and the number of values caps it: a grid of 2 by 3 with 5
  // values fills 5 places.
  const std::int64_t places = std::min<std::int64_t>(std::int64_t{gridRows} * gridCols, used);
  int gx = 1, gy = 1, pos = 0;
  for (std::int64_t n = 0; n < places; ++n) {
    THor* h = NextPlacedHead(x, pos);
    if (!h) return;
    PlaceHeadingValue(h, bodyIndex, top, w, totalHeight, width, height, gridCols, gx, gridRows, gy);
    // Grid positions count from 1. In 2 rows and 3 columns the fourth value lands in column 1 of
    // row 2 when going right first, and in column 2 of row 2 when going down first.
    if (x->Direction == cdRightDown) {
      if (++gx > gridCols) {
        gx = 1;
        if (++gy > gridRows) return;
      }
    } else if (++gy > gridRows) {
      gy = 1;
      if (++gx > gridCols) return;
    }
  }
}

void PlaceHeadingValue(THor* h, int bodyIndex, int top, int w, int totalHeight, int width, int height, int gridCols,
                       int gx, int gridRows, int gy) {
  std::vector<TCol*> cols;
  if (bodyIndex < 0) cols = h->BodyCols;
  else if (bodyIndex < static_cast<int>(h->BodyCols.size())) cols.push_back(h->BodyCols[static_cast<std::size_t>(bodyIndex)]);
  if (cols.empty()) return;
  // The right edge of the grid takes up what the description is wider than the grid.
  TCol* last = nullptr;
  if (gx == gridCols) {
    // The extra width goes to the last column that exists, as one that does not exist could not
    // show it. If none exists the last of the list takes it.
    for (TCol* c : cols)
      if (c->Exists) last = c;
    if (!last) last = cols.back();
  }
  for (TCol* c : cols) {
    c->LayoutRow = top + gy - 1;
    // The bottom grid row takes up the height left over. With top 0, height 3 and 2 grid rows, a
    // value in row 2 covers sub-rows 1 to 2 if the block goes on below, and runs to the end
    // otherwise.
    if (gy == gridRows) {
      if (std::int64_t{top} + height < totalHeight) {
        c->LayoutRowTo = top + height - 1;
        c->LayoutHeightType = c->LayoutRowTo == c->LayoutRow ? chtOneLevel : chtFix;
      } else {
        c->LayoutRowTo = ToEnd;
        c->LayoutHeightType = chtToEnd;
      }
    } else {
      c->LayoutRowTo = c->LayoutRow;
      c->LayoutHeightType = chtOneLevel;
    }
    // Starting again from the saved count keeps a repeated layout from widening the column twice.
    c->CellCount = c->SavedCellCount;
    if (c == last && w >= 0) {
      // With 2 saved cells, a description 8 wide and a grid 6 wide, the column gets 2 + 8 - 6 = 4
      // cells. A result of 0 or less leaves the saved count.
      const std::int64_t widened = std::int64_t{c->SavedCellCount} + width - w;
      if (widened > 0) c->CellCount = static_cast<std::int32_t>(std::min<std::int64_t>(widened, TCol::MaxCellCount));
    }
  }
}

bool NextLayoutColumn(TCols* cols, int page, TLayoutWalk& walk, TCol*& col, int& startCell, int& lastSubRow,
                      TCellHeightType& type) {
  auto find = [&](int from) {
    for (int i = std::max(from, 0); i < cols->Count(); ++i) {
      const TCol* c = cols->GetItem(i);
      if (c->LayoutRow == walk.SubRow && c->IsOnPage(page)) return i;
    }
    return -1;
  };
  int at = find(walk.Position);
  // When no column from the position on starts in this sub-row, the search begins again at the
  // first column for the next one. The walk ends at the first sub-row where no column starts on
  // this page.
  if (at < 0) {
    ++walk.SubRow;
    at = find(0);
    if (at < 0) return false;
  }
  col = cols->GetItem(at);
  // Reads the stored starts of the columns before this one, so the caller must have stored them
  // already.
  startCell = LayoutStartCell(cols, page, at, walk.SubRow);
  walk.Position = at + 1;
  lastSubRow = col->LayoutRowTo;
  type = col->LayoutHeightType;
  return true;
}

int LayoutStartCell(TCols* cols, int page, int index, int subRow) {
  // The cells before it that reach into the sub-row, by their start (the first in list order).
  std::unordered_map<int, int> taken;
  for (int i = 0; i < index && i < cols->Count(); ++i) {
    const TCol* c = cols->GetItem(i);
    const int start = PageStart(c, page);
    if (start < 0 || !c->IsOnPage(page) || !ReachesSubRow(c, subRow)) continue;
    // emplace keeps the first entry when two columns share a start. A count of at least 1 makes
    // the search below move forward each time.
    taken.emplace(start, std::max(c->CellCount, 1));
  }
  int p = 0;
  // Steps over cells that adjoin each other from 0 on. Starts 0, 2 and 5 with 2, 1 and 1 cells
  // lead from 0 to 2 to 3, and 3 is the answer, as the cell at 5 leaves a gap before it.
  for (auto it = taken.find(p); it != taken.end(); it = taken.find(p)) {
    p += it->second;
    taken.erase(it);
  }
  return p;
}

// A width below 1 counts as 1, and the separators add their length: width 10 with one character on
// each side gives 12.
int ColumnMaskWidth(const TCol* c) {
  return (c->Width < 1 ? 1 : c->Width) + static_cast<int>(c->SepLeftText.size() + c->SepRightText.size());
}

void ExtendMaskCols(const TReportPart* part, TMaskSubCols* mask) {
  const TValOnDiaps* levels = part->MaskLevels;
  const TValOnDiaps* shown = part->MaskShown;
  if (!levels && !shown) return;
  // No further than a sheet's last column: a range up to a huge number adds no more.
  const int upTo = std::min(std::max(levels ? levels->MaxTo() : 0, shown ? shown->MaxTo() : 0), TCol::MaxCellCount);
  // Adds the columns that just the ranges mention: with 5 in the mask and a range up to 7, columns
  // 6 and 7 are added.
  while (mask->Count() < upTo) {
    const int n = mask->Count() + 1;
    mask->AddCol(-1, shown ? shown->ValueAt(n, 1) != 0 : true, levels ? levels->ValueAt(n, 0) : 0);
  }
}

std::vector<TCellPlace> AddCompositeBodyCells(TReportPart* part, int page, TMaskSubCols* mask) {
  ComputeCompositeLayout(part);
  TCols* cols = part->Cols;
  const TValOnDiaps* levels = part->MaskLevels;
  const TValOnDiaps* shown = part->MaskShown;
  std::vector<TCellPlace> places;
  TLayoutWalk walk;
  TCol* c = nullptr;
  int s = 0, t = 0;
  TCellHeightType h = chtToEnd;
  while (NextLayoutColumn(cols, page, walk, c, s, t, h)) {
    const int count = std::clamp(c->CellCount, 1, TCol::MaxCellCount);
    // A sheet has no more columns: a cell that would start past them gets none.
    if (s >= TCol::MaxCellCount) continue;
    const int m = mask->Count();
    // The mask grows only when the cell reaches past it. With 5 mask columns, a cell of 3 from
    // column 4 has d = 1 and makes 2 more; a cell of 2 from column 7 has d = -2 and makes 4, gap
    // included.
    if (s + count - 1 >= m) {
      const int d = m - s;  // its cells made already (negative: a gap before it is made too)
      std::int64_t before = 0;
      // Mask columns shared with earlier cells already give part of the width: a column 12 wide
      // over a shared one of 5 leaves 7 for the new ones, and never less than 0.
      for (int k = s; k < m; ++k) before += mask->GetItem(k)->Width;
      const std::int64_t rest = std::max<std::int64_t>(0, std::int64_t{ColumnMaskWidth(c)} - before);
      const int made = count - d;
      const std::vector<int> widths = THDalvoPages::MaskColWidths(static_cast<int>(std::min<std::int64_t>(rest, INT32_MAX)),
                                                                  made, m, part->MaskWidthes);
      for (int k = 0; k < made; ++k) {
        const int at = m + k;
        const int n = at + 1;  // MASKLEVELS and MASKCOLS number mask columns from 1
        // The ranges win where they cover the column; elsewhere its own hidden state and outline
        // level apply, a negative level counting as 0.
        TMaskSubCol* mc = mask->AddCol(widths[static_cast<std::size_t>(k)],
                                       shown ? shown->ValueAt(n, c->Hidden ? 0 : 1) != 0 : !c->Hidden,
                                       levels ? levels->ValueAt(n, std::max(c->OutlineLevel, 0)) : std::max(c->OutlineLevel, 0));
        // MaskWidthes is indexed from 0, unlike the ranges, and a negative entry in it means no
        // width was given.
        mc->WidthSet = static_cast<std::size_t>(at) < part->MaskWidthes.size() && part->MaskWidthes[static_cast<std::size_t>(at)] >= 0;
      }
    }
    TCellPlace p;
    p.Column = c;
    p.ColFrom = s;
    p.ColTo = s + count - 1;
    p.SubRowFrom = walk.SubRow;
    p.SubRowTo = t;
    p.HeightType = h;
    places.push_back(p);
    // The next calls of LayoutStartCell need this start to place the cells that follow.
    if (static_cast<std::size_t>(page) < c->PageStartCells.size()) c->PageStartCells[static_cast<std::size_t>(page)] = s;
  }
  // Comes after the walk, so that the ranges add columns only behind those the cells have made.
  ExtendMaskCols(part, mask);
  return places;
}

}  // namespace qor
