#pragma once
// The columns of a report table with their totals per grouping level, automatic-width
// statistics, visibility and cell properties; the ordered list of calculated columns; and the
// cell descriptions that lay a column set out over several sub-rows.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/language/qordalvo_types.h"
#include "reports/model/qordalvo_pack.h"

namespace qor {
class TMark;
struct TMarkCaseRec;

class TDalvoField;
class TVirCell;
class TCols;
class THor;

// A mark's case as a column lists it. Listed through CURCOL, it formats the column only while the
// column is the one its mark is evaluated for.
struct TColMarkCase {
  const TMarkCaseRec* Case = nullptr;
  bool CurColOnly = false;
};
// A level mark's case as a column lists it, with its mark's level and the look it gives while it
// applies to the column's current group (nil otherwise).
struct TGrpMarkCase : TColMarkCase {
  std::int32_t MarkLevel = -1;
  const TCellProp* Prop = nullptr;
};

struct TTtlSum {
  double Sum = 0;
  std::int32_t ExistCount = 0, NotNullCount = 0, NotZeroCount = 0;
};

class TAutoWidth : public TCollectionItem {
  QOR_CLASS(TAutoWidth, TCollectionItem)
  explicit TAutoWidth(TCollection* c) : TCollectionItem(c) {}
  std::int32_t Width = 0, Count = 0;
};

// A histogram of measured widths in ascending order of width.
class TAutoWidths : public TCollection {
  QOR_CLASS(TAutoWidths, TCollection)
  TAutoWidths() : TCollection(TAutoWidth::StaticClass()) {}
  TAutoWidth* GetItem(int i) const { return static_cast<TAutoWidth*>(Items(i)); }
  void AddWidth(int w);
};

// A compiled formula shared by several columns (the copies of a cross-body column): freed with
// the last column that refers to it.
using TSharedCode = std::shared_ptr<TCompileCode>;
TSharedCode ShareCode(TCompileCode* code);  // takes ownership

struct TCalcProps {
  TTypeSource Source = tsData;
  std::int32_t CalcOrder = 0;
  TSharedCode Code;
  Variant ConstValue;
};

// The spans of one row-spanning column, recorded by the preview in row order and read in the
// same order by the build: the lines a span covers in the output, the records it takes and
// whether it starts at the start of a grouping level's group.
struct TSaveRowSpan {
  std::int32_t RowCount = 0;
  std::int32_t RecordCount = 1;
  bool LevelStart = false;
};
class TSaveRowSpans {
 public:
  // The new entry (one record of rows lines) becomes current.
  TSaveRowSpan& Add(bool levelStart, std::int32_t rows) {
    Items.push_back({rows, 1, levelStart});
    Current = static_cast<int>(Items.size()) - 1;
    return Items.back();
  }
  TSaveRowSpan& GetItem(int i) { return Items[static_cast<std::size_t>(i)]; }
  int Count() const { return static_cast<int>(Items.size()); }
  // The current entry; nil when there is none.
  TSaveRowSpan* CurrentItem() { return Current >= 0 && Current < Count() ? &GetItem(Current) : nullptr; }
  void Clear() {
    Items.clear();
    Current = -1;
  }
  int Current = -1;

 private:
  std::vector<TSaveRowSpan> Items;
};

// ROWSPAN as it applies to a column (copied from the last setting that names it), with the state
// of the column's spans during the passes.
struct TRowSpanProp {
  TRowSpanType SpanType = rstNoSet;
  bool HideBorders = false;
  // HIDDENTEXT: the text a hidden cell shows (compiled; nil without one).
  bool HasText = false;
  std::shared_ptr<TFormatCommands> HiddenText;
  bool ChangeText = false;
  // The span cell style: merged over the cell's style where a span starts (OwnStyle: it sets
  // something).
  TCellProp Style = DefaultCellProp;
  bool OwnStyle = false;
  // A change of a level at or above the outer level starts a span; below the second level no
  // values are compared; a Null value continues a span (HideTextNull); a change at or above the
  // inner level starts a span at a level start.
  std::int32_t OuterLevel = -1, SecondLevel = -1, InnerLevel = -1;
  bool HideTextNull = false;
  // The current row starts a span, or starts one at a level start; the records left in the span.
  bool SpanStart = false, LevelStart = false;
  std::int32_t RowsLeft = 0;
  // Made at the column's first row of the preview (absent before).
  bool HasSaved = false;
  TSaveRowSpans Saved;
  // HideTextAndBorders: the row's own copy of the cell style with the borders inside a span off.
  TCellProp RowProp = DefaultCellProp;
};

// Whose record a column's value is: the main record's, a nested source's record's, or its own (a
// calculated column that names no field or column: a constant, a counter, a variable).
enum TValueOrigin : std::uint8_t { voOwn, voMain, voNested };

// Everything of a column that TCol::Assign copies as it is.
struct TColFields {
  // identity
  char Alias = 'A';
  DStr FieldName;
  std::int32_t SourceIndex = 0;
  std::int32_t FieldIndex = -1;
  TDalvoField* Field = nullptr;
  bool HasRecordValue = false;
  TFieldType FieldKind = ftUnknown;
  bool IsNumeric = false;
  // values
  Variant PrevValue, Value, RecValue, TotalValue;
  // A main-source field over the nested rows that follow its record: that record's value (a
  // nested row leaves the field empty; the tails of a group ending there read this).
  Variant MainValue;
  // visibility
  bool Exists = true, Hidden = false, SavedExists = true, SavedHidden = false;
  THideIfColCond HideIfCond = hicNone;
  TRowHideType HideIfAction = rhtNone;
  std::int32_t HideIfLevel = -1;
  std::int32_t OutlineLevel = -1, SavedOutlineLevel = -1;
  // totals
  TTtlType TotalType = ttNone;
  std::int32_t TotalLevel = -1;
  std::vector<TTtlSum> Totals;
  TTtlSum TotalBackup;
  // texts and formats of the column keys
  DStr NullText, DateFormat, FloatFormat, TrueText, FalseText, Caption;
  // The caption compiled by the prepare pass when it holds commands (nil: the text as it stands).
  std::shared_ptr<TFormatCommands> CaptionCode;
  // CELLFORMULA with field references: the spreadsheet formula of the body, evaluated for every
  // row, and of the head and totals cells, evaluated for every head and totals row written.
  std::shared_ptr<TFormatCommands> BodyFormula, HeadFormula, TotalFormula;
  // REPLACE: values of the column's type and the texts they show as (latest key first). A value
  // that did not convert is Unassigned and stands for nothing.
  std::vector<std::pair<Variant, DStr>> Replaces;
  // The text REPLACE gives the value, compared as a value of the column's type (1.5 is the float
  // shown "1,5", 01 the integer 1); nil when none does.
  const DStr* ReplacementFor(const Variant& v) const;
  bool RedNegatives = false, SkipNull = false;
  std::int32_t MaxLines = -1;
  std::int32_t SepLeftWidth = 0, SepRightWidth = 0;
  DStr SepLeftText, SepRightText;
  bool SepRightGiven = false;  // SEPRIGHT named the column
  DStr SepBottomText;  // the pattern of the line under the column's body cells (text output)
  // IFMORELINES (text output): a cell of more lines than MoreLinesSides takes the alternate side
  // separators; of more than MoreLinesSeps, the lines above and below its row. 32000: no rule.
  static constexpr std::int32_t NoMoreLinesRule = 32000;
  std::int32_t MoreLinesSides = NoMoreLinesRule, MoreLinesSeps = NoMoreLinesRule;
  DStr AltLeftSide, AltRightSide, MoreLinesTop, MoreLinesBottom;
  // The cell text of the current row, made by the passes for the writers.
  DStr OutText;
  std::int32_t ColNumber = 0;
  // widths
  std::int32_t SetWidth = 0, MinWidth = -1, MaxWidth = -1, AddWidth = 0, Width = -1;
  bool AutoWidth = false;
  double AutoWidthPercent = 100;
  bool AutoWidthBody = true, AutoWidthTotals = true;
  std::int32_t MeasuredMax = 0;
  // pages in width
  bool OnAllPages = false;
  std::int32_t HPage = 0, CellCount = 1, SavedCellCount = 1;
  // The most mask columns a cell takes, and mask columns a page has: a sheet's columns (A to XFD).
  static constexpr std::int32_t MaxCellCount = 16384;
  std::vector<std::int32_t> PageStartCells;
  std::int32_t Together = 0;  // 1 first column of a TOGETHER range, 2 a following one
  // The composite layout (several sub-rows): the first and last sub-row of the column's body cell
  // (-1: no place, no cell; LayoutToEnd: down to the end of the block) and how its height is found.
  static constexpr std::int32_t LayoutToEnd = 1000000;
  std::int32_t LayoutRow = -1, LayoutRowTo = -1;
  TCellHeightType LayoutHeightType = chtToEnd;
  bool RoundToMask = false;    // the width is rounded to whole mask columns
  std::int32_t VisibleNumber = 0;
  std::vector<Variant> EmptyValues;  // EMPTY: values by which a row counts as empty
  bool EmptyMatched = true;          // the current value is one of them (or there are none)
  // The column is printed on the horizontal page being written; its cell of the current row is
  // not written yet (the row writers clear it).
  bool OnPage = false, Unwritten = false;
  // cell properties: per level the head (with its reference), the tail and the head total
  std::vector<TCellPropAndPointer> HeadProps;
  std::vector<TCellProp> TailProps, TotalProps;
  TCellProp BodyProp = DefaultCellProp, MarkProp = DefaultCellProp, LayerProp = DefaultCellProp;
  // The head, total and body looks before any special field, kept the first time special fields
  // are applied and put back before every application (a copy keeps its original's).
  bool SpecStylesSaved = false;
  std::vector<TCellProp> SpecHeadProps, SpecTotalProps;
  TCellProp SpecBodyProp = DefaultCellProp;
  // cross-tab
  THorType HorType = htSimpleField;
  bool CaseHead = false;
  // The heading value whose body column this is (nil for every other column); not copied.
  THor* Hor = nullptr;
  // calculation and packing
  TCalcProps CalcProps;
  // A calculated column's record, told by the fields and columns its formula names (set by
  // TCols::ResolveCalcOrigins).
  TValueOrigin CalcOrigin = voOwn;
  bool IsPacked = false, PackKey = false;
  // PACK: the column's definition and the row being packed (Count: the records packed, read by
  // the totals as the cell's record count).
  TPackField PackField;
  // A packed column's cell text of the current row (unescaped), made once per row when the row's
  // cell texts are: while it is ready, the column's body text is this text.
  DStr PackText;
  bool PackTextReady = false;
  TRowSpanProp RowSpanProp;
  // A row-spanning column's body cell on every horizontal page (nil where it has none).
  std::vector<TVirCell*> VirCells;
};

class TCol : public TCollectionItem, public TColFields {
  QOR_CLASS(TCol, TCollectionItem)
  explicit TCol(TCollection* c);
  ~TCol() override;
  void Assign(TPersistent* Source) override;
  TCols* Cols() const;

  // The Variant the cell shows (normally Value) and the property record in force.
  Variant* ValueRef = &Value;
  Variant* SavedValueRef = &Value;
  // Kept by the column list for the record loop (never copied): the position when its lists were
  // last made, and whether the column is among the body columns that took a record.
  std::int32_t ListPos = 0;
  bool InTakenList = false;
  PCellProp CurCellProp = &BodyProp;
  TAutoWidths* WidthStats = nullptr;  // made on first use; never copied
  // The marks that name the column: row marks evaluated for it (FOR), the row marks' case records
  // (CASE, ELSE) that format it, the level marks evaluated for it, and the level marks' cases with
  // the look each gives while it applies to the current group. They point into the part's marks
  // and are attached by the prepare pass; a copy of the column starts without them.
  std::vector<TMark*> ForMarks;
  std::vector<TColMarkCase> RowMarkCases;
  std::vector<TMark*> Marks;
  std::vector<TGrpMarkCase> GroupMarkCases;

  void SizeLevels(int levels);
  // "S.FIELD" must match both; "FIELD" the field of any source; without case.
  bool MatchesRef(DView ref) const;
  // A cross-body column: its index among its heading value's body columns; -1 otherwise.
  int BodyIndex() const;
  // "S.FIELD" (without a letter source A) among the body columns of this column's heading value.
  TCol* FindCrossBodyCol(DView ref) const;

  bool IsOnPage(int page) const { return Exists && (OnAllPages || HPage == page); }
  // A plain field of its source: the record's value is read into it.
  bool ReadsField() const { return CalcProps.Source == tsData && HorType == htSimpleField; }
  // Whose record gives the column its value: a field of the main source, a nested source's
  // column, or a calculated column by what its formula names.
  TValueOrigin Origin() const;
  // The main record gives it (a nested row leaves it empty or wrong): its record's value is kept
  // in MainValue over the nested rows.
  bool HoldsMainValue() const { return Origin() == voMain; }
  int ColNumOnPage(int page, bool first) const;

  void ClampWidth();
  void AddMeasuredWidth(int w);
  int GetAutoWidth() const;
  // A text-like cell: the longest line in characters, leading blanks and line ends skipped,
  // trailing blanks not counted.
  static int TextCellWidth(DView text);
  void MeasureCellWidth(DView text);
  void MeasureTotalWidths(int level, int rowCount);
  int TotalTextWidth(int level, int rowCount) const;

  // One row into every level's sums; breakLevel: the outermost level that changed (-1 none).
  void AddToTotals(int breakLevel, bool rowExists, bool rowVisible);
  double GetTotal(int level, int type, int rowCount) const;  // type -1: the column's own
  double GetOwnTotal(int level, int rowCount) const { return GetTotal(level, -1, rowCount); }
  void ClearTotal(int level);
  void ClearTotalsFrom(int level);
  void ApplyHideIf(int level);
};

class TCols : public TCollection {
  QOR_CLASS(TCols, TCollection)
  explicit TCols(TObject* owner = nullptr) : TCollection(TCol::StaticClass()), Owner(owner) {}
  TCol* GetItem(int i) const { return static_cast<TCol*>(Items(i)); }
  TCol* Add() { return static_cast<TCol*>(TCollection::Add()); }
  TCol* Insert(int i) { return static_cast<TCol*>(TCollection::Insert(i)); }
  TCol* FindByRef(DView ref) const;
  int IndexOfRef(DView ref, int start) const;
  // The column of source alias (empty: any) and field: first among the body columns of col's
  // heading value, then among all columns.
  TCol* FindNear(DView alias, DView field, const TCol* col) const;
  int ColPosOnPage(int n, int page, bool first) const;
  TCol* NthOnPage(int n, int page) const;
  void ClampWidths(bool all);
  void ApplyHideIfConds(int level);
  void AddRowToTotals(int breakLevel, bool rowExists, bool rowVisible);
  // The record of every calculated column (CalcOrigin) of a part with sourceCount sources: nested
  // when its formula names a nested source's field or a column of a nested record, else the main
  // record when it names one of the main record's, else its own.
  void ResolveCalcOrigins(int sourceCount);
  // The column a formula's "S.FIELD" (A when no source is written) names.
  TCol* FindByFieldRef(DView ref) const;

  TObject* Owner;

  // The record loop's lists, kept beside the columns so that a record costs its own columns and
  // the body columns of the heading value that takes it, not those of every heading value. Made
  // again after any change of the list (a heading value's body columns come in during the run).
  struct TRecordLists {
    std::vector<TCol*> Own;       // every column but the heading values' body columns, in order
    std::vector<TCol*> PackKeys;  // the pack key columns, in order
  };
  // What the lists read of a column (its place among the heading values' body columns, its pack
  // key) changed without the list changing: the set-up steps that set them say so.
  void RecordListsChanged() { FListsStale = true; }
  const TRecordLists& RecordLists() {
    if (FListsStale) MakeRecordLists();
    return FLists;
  }
  // The body columns that took a record since the record loop last emptied them, each once.
  const std::vector<TCol*>& TakenBodyCols() const { return FTaken; }
  void NoteTaken(TCol* c) {
    if (c->InTakenList) return;
    c->InTakenList = true;
    FTaken.push_back(c);
  }
  // Keeps the taken columns for which keep answers true.
  template <class F>
  void KeepTaken(F keep) {
    std::size_t n = 0;
    for (TCol* c : FTaken)
      if (keep(c))
        FTaken[n++] = c;
      else
        c->InTakenList = false;
    FTaken.resize(n);
  }
  // In their places in the list (as RecordLists last found them).
  const std::vector<TCol*>& SortTakenByPlace() {
    std::sort(FTaken.begin(), FTaken.end(), [](const TCol* a, const TCol* b) { return a->ListPos < b->ListPos; });
    return FTaken;
  }
  void ClearTaken() {
    for (TCol* c : FTaken) c->InTakenList = false;
    FTaken.clear();
  }

  // The number of grouping levels every per-level array has (level 0 is the whole report).
  int LevelCount = 1;
  // Hooks of the saved totals (filled with that model): load the level's saved totals into the
  // columns before the hide conditions read them, and put the running ones back.
  std::function<void(int level)> LoadSavedTotals;
  std::function<void(int level)> RestoreRunningTotals;

 protected:
  void Update(TCollectionItem*) override { FListsStale = true; }
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  void MakeRecordLists();
  TRecordLists FLists;
  std::vector<TCol*> FTaken;
  bool FListsStale = true;
};

class TCalcCol : public TCollectionItem {
  QOR_CLASS(TCalcCol, TCollectionItem)
  explicit TCalcCol(TCollection* c) : TCollectionItem(c) {}
  TCol* Col = nullptr;
};

// Calculated columns in ascending CalcOrder; equal orders keep the order they came in.
class TCalcCols : public TCollection {
  QOR_CLASS(TCalcCols, TCollection)
  TCalcCols() : TCollection(TCalcCol::StaticClass()) {}
  TCalcCol* GetItem(int i) const { return static_cast<TCalcCol*>(Items(i)); }
  TCalcCol* Add(TCol* col);
  TCalcCol* InsertOrdered(TCol* col);
  void Remove(TCol* col);
};

class TCellDesc : public TCollectionItem {
  QOR_CLASS(TCellDesc, TCollectionItem)
  explicit TCellDesc(TCollection* c) : TCollectionItem(c) {}
  std::intptr_t Link1 = 0, Link2 = 0;
  std::int32_t CrossIndex = -1;
  std::int32_t Row = 0, StartCell = 0, EndCell = 0, ColSpan = 1, RowSpan = 1;
  std::int32_t Top = 0, WidthValue = 0, Height = 0;
};

class TCellDescs : public TCollection {
  QOR_CLASS(TCellDescs, TCollection)
  TCellDescs() : TCollection(TCellDesc::StaticClass()) {}
  TCellDesc* GetItem(int i) const { return static_cast<TCellDesc*>(Items(i)); }
  TCellDesc* AddCell(std::intptr_t link1, std::intptr_t link2, int crossIndex, int row, int colSpan,
                     int rowSpan);
  int LastRow() const { return Count() ? GetItem(Count() - 1)->Row : -1; }
  int RowHeight(int row) const;
  void Arrange();
  // crossRows: the rows of a cross's heading grid.
  void CalcHeights(const std::function<int(int crossIndex)>& crossRows);
  // crossWidth: the cells of one heading value's body columns times the heading grid's columns.
  void CalcWidths(const std::function<int(int crossIndex)>& crossWidth);

  std::int32_t ColCount = 0;
  std::int32_t TotalHeight = 0;
  // The sub-rows the order list has (set with the descriptions).
  std::int32_t SubRows = 0;
  // The descriptions and everything worked out of them go.
  void Reset();

 private:
  std::vector<std::int32_t> FRowHeights;
};

void InitDalvoColsUnit();

}  // namespace qor
