#pragma once
// The composite body layout: a body row of several sub-rows, made by a column order with ";" (its
// cell descriptions) or by crosses whose heading values stand in a grid. Every layout of the pages
// works out each column's sub-rows, height type and cells; the page's body row is then built by
// walking the columns sub-row by sub-row, each cell at the first free cell of its sub-row, the
// page's mask columns made as the cells need them.

#include <vector>

#include "reports/language/qordalvo_types.h"

namespace qor {

class TCol;
class TCols;
class THor;
class THors;
class TMaskSubCols;
class TReportPart;

// The part's body row has several sub-rows: a composite order, or some cross with a grid.
bool UsesCompositeLayout(const TReportPart* part);

// LayoutRow, LayoutRowTo and LayoutHeightType of every column of the part, and CellCount of every
// column that a description or a grid place sizes.
void ComputeCompositeLayout(TReportPart* part);
// The heading values of cross x (those that received a record, and the fillers after them) at the
// places of a grid of gridCols × gridRows, at most used of them (the rest get no place). w: the
// cells of the grid's own width (-1: no widening), width and height: the description's.
void PlaceCrossGrid(THors* x, int bodyIndex, int w, int gridRows, int gridCols, int used, int top, int width,
                    int height, int totalHeight);
// One heading value at grid place (gx, gy), counted from 1.
void PlaceHeadingValue(THor* h, int bodyIndex, int top, int w, int totalHeight, int width, int height, int gridCols,
                       int gx, int gridRows, int gy);

// The walk over the columns of a page, sub-row by sub-row, each sub-row in column-list order.
struct TLayoutWalk {
  int Position = 0, SubRow = 0;
};
// The next column to place: its start cell, last sub-row and height type; false at the end (the
// first sub-row in which no column of the page starts).
bool NextLayoutColumn(TCols* cols, int page, TLayoutWalk& walk, TCol*& col, int& startCell, int& lastSubRow,
                      TCellHeightType& type);
// The first cell of sub-row subRow not taken by the cells of the columns before index (those of
// the page whose sub-rows reach into it).
int LayoutStartCell(TCols* cols, int page, int index, int subRow);

// The place of one body cell on a page.
struct TCellPlace {
  TCol* Column = nullptr;
  int ColFrom = 0, ColTo = 0, SubRowFrom = 0, SubRowTo = 0;
  TCellHeightType HeightType = chtToEnd;
};
// The body cells of one page in the order they are added, with the page's mask columns made for
// them (widths by MASKWIDTHES and the columns' widths, levels and visibility by MASKLEVELS and
// MASKCOLS); every placed column's PageStartCells entry for the page is set.
std::vector<TCellPlace> AddCompositeBodyCells(TReportPart* part, int page, TMaskSubCols* mask);

// The width a column's mask columns share: its width (at least 1) with its side separators.
int ColumnMaskWidth(const TCol* c);
// The mask columns MASKLEVELS and MASKCOLS name beyond those the page has (numbered from 1).
void ExtendMaskCols(const TReportPart* part, TMaskSubCols* mask);

}  // namespace qor
