#pragma once
// The reusable output rows of a report page: a virtual row holds one virtual cell per visible
// column of the page (spanning mask columns and stacked sub-rows), and hands itself to the row
// writer of the output format. Cells read their text and properties through references at write
// time, so a row is laid out once and written for every record.

#include <cstdint>
#include <vector>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TCol;
class TRepColors;
class TRepStyles;
class TTextSizes;
class TVirRow;

class TMaskSubCol : public TCollectionItem {
  QOR_CLASS(TMaskSubCol, TCollectionItem)
  explicit TMaskSubCol(TCollection* c) : TCollectionItem(c) {}
  std::int32_t Width = 0;
  bool WidthSet = false;
  bool Visible = true;
  std::int32_t OutlineLevel = 0;
};

class TMaskSubCols : public TCollection {
  QOR_CLASS(TMaskSubCols, TCollection)
  TMaskSubCols() : TCollection(TMaskSubCol::StaticClass()) {}
  TMaskSubCol* GetItem(int i) const { return static_cast<TMaskSubCol*>(Items(i)); }
  TMaskSubCol* AddCol(int width, bool visible = true, int outlineLevel = 0);
  std::int64_t SumWidths() const;
  // The report's own mask widths win over computed ones (see the writers of spreadsheets).
  static void CopyWidths(TMaskSubCols* target, const TMaskSubCols* source, bool onlySet);
};

class TVirCell : public TCollectionItem {
  QOR_CLASS(TVirCell, TCollectionItem)
  explicit TVirCell(TCollection* c) : TCollectionItem(c) {}
  TVirRow* Row() const;

  bool UseAltSides = false;
  DStr LeftSide, RightSide, AltLeftSide, AltRightSide;
  std::int32_t LeftExtra = 0, RightExtra = 0;
  std::int32_t FirstLine = 0, LastLine = 0;
  std::vector<DStr> Lines;  // text lines of the current call (a running span keeps the rest)
  std::int32_t Top = 0, TextWidth = 0, Height = 0, VOffset = 0, SkipLines = 0;
  std::int32_t MaxLines = -1;
  DStr TopLinePattern, BottomLinePattern;
  bool HasTopLine = false, HasBottomLine = false;
  DStr TopLine, BottomLine;
  std::int32_t AltSidesThreshold = -1, SepThreshold = -1;
  DStr SepTop, SepBottom;
  std::int32_t SubRowFrom = 0, SubRowTo = 0, ColFrom = 0, ColTo = 0;
  std::int32_t RowSpanDone = -1, RowSpanCount = 0;
  TCellHeightType HeightType = chtToEnd;
  bool MultiLine = false;
  bool Visible = true;
  // Spreadsheet rows: the text was split into more than one line; a running span ends here.
  bool SeveralLines = false, SpanEnd = false;
  PPCellProp Prop = nullptr;      // the column's field holding the properties in force
  const DStr* Text = nullptr;     // the column's current output text
  TCellProp OwnProp = DefaultCellProp;
  PCellProp OwnPropRef = nullptr;
  TCol* Column = nullptr;

  int RowsSpanned() const;
  void LineRange();
  const TCellProp* CellProp() const { return Prop && *Prop ? *Prop : nullptr; }
  DView CellText() const { return Text ? DView(*Text) : DView(); }
};

// What a cell is added with: the arguments of TVirRow::AddCell by name.
struct TVirCellArgs {
  int ColFrom = 0, ColTo = 0, SubRowFrom = 0, SubRowTo = 0;
  int RowSpanDone = -1, RowSpanCount = 0;
  TCellHeightType HeightType = chtToEnd;
  TCol* Column = nullptr;
  PPCellProp Prop = nullptr;
  bool MultiLine = false;
  const DStr* Text = nullptr;
  int LeftExtra = 0, RightExtra = 0;
  DStr LeftSide, RightSide, TopLinePattern, BottomLinePattern;
  int MaxLines = -1;
  int AltSidesThreshold = -1;
  DStr AltLeftSide, AltRightSide;
  int SepThreshold = -1;
  DStr SepTop, SepBottom;
};

using TVirRowWriter = void (*)(TVirRow* row, DStr& result);

class TVirRow : public TCollection {
  QOR_CLASS(TVirRow, TCollection)
  TVirRow(TRepType format, TRepStyles* styles, TMaskSubCols* maskCols, DView topSep,
          DView bottomSep, bool layoutOn, TRepColors* colors, TTextSizes* textSizes);
  TVirCell* GetCell(int i) const { return static_cast<TVirCell*>(Items(i)); }
  TVirCell* AddCell(const TVirCellArgs& a);  // nil when ColFrom is negative
  void FinishCells();
  TVirCell* FindCellByColumn(const TCol* col) const;
  void ShowAllCells();
  // The row's text or markup by the format's writer; empty for formats without one.
  void Write(DStr& result) {
    result.clear();
    if (Writer) Writer(this, result);
  }
  // Sum of the mask column widths: the width of a text page.
  int PageWidth() const;
  // A page-width separator line from a pattern (text format).
  DStr PageSeparator(DView pattern) const;

  bool AllInFirstSubRow = true;
  bool LayoutOn = true;
  TRepColors* Colors = nullptr;
  TTextSizes* TextSizes = nullptr;
  std::vector<std::int32_t> SubRowHeights;
  bool HasLevelCells = false;
  // Spreadsheet rows: a plain full-width line of text (flat ODS writes it without a column span).
  bool PlainLine = false;
  std::int16_t MaxSubRow = 0;
  std::int16_t LineCount = -1;
  struct {
    std::int8_t Level = 0;
    bool Hidden = false;
  } Look;
  TVirRowWriter Writer = nullptr;
  TMaskSubCols* MaskCols = nullptr;
  TRepStyles* Styles = nullptr;
  TRepType OutputFormat = rtNone;
  bool HasSepCells = false;
  bool HasTopSep = false, HasBottomSep = false;
  DStr TopSep, BottomSep;
  int LineBytes = 0;  // the page width, kept by FinishCells for the text writer's buffer
};

// Inline: the row writers ask these of every cell of every row.
inline TVirRow* TVirCell::Row() const { return static_cast<TVirRow*>(Collection()); }

inline int TVirCell::RowsSpanned() const {
  if (RowSpanCount > 0) return RowSpanCount;
  if (HeightType == chtFix) return SubRowTo - SubRowFrom + 1;
  if (HeightType == chtToEnd) return Row()->MaxSubRow - SubRowFrom + 1;
  return 1;
}

inline void TVirCell::LineRange() {
  FirstLine = SubRowFrom;
  if (RowSpanCount > 0)
    LastLine = FirstLine + (Row()->MaxSubRow - SubRowFrom);
  else
    LastLine = FirstLine + (RowsSpanned() - 1);
}

// ---- the plain-text row writer

void WriteTextRow(TVirRow* row, DStr& result);
void PrepareTextCell(TVirCell* cell);
int CellTop(TVirRow* row, TVirCell* cell);
void AlignTextCell(TVirCell* cell);
void ConsumeRunningCell(TVirCell* cell);
int LayoutTextRow(TVirRow* row);
void RenderTextRow(TVirRow* row, DStr& result, int height);

void InitDalvoVirRowUnit();

}  // namespace qor
