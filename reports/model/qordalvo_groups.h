#pragma once
// Grouping levels of a report part: level 0 is the whole report, each GROUPBY adds the next
// with the fields whose change starts a group. A level carries its key columns, texts, shown
// and hidden layers, row limits, break, rows-less rules, hide conditions and the counters the
// numbering functions read; the group-change step runs for every record.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"
#include "reports/model/qordalvo_cols.h"

namespace qor {

class TRF;
class TGroupBy;

enum TInTableType : std::uint8_t { ittNoTableNoRow, ittInTableInRow, ittInTableNoRow };

// A group text, or its compiled frame; several sequel positions may share one frame (counted).
struct TFrmTextOrFrame {
  DStr Text;
  std::shared_ptr<TFormatCommands> Frame;
  bool IsFrameName = false;  // Text names a report frame (FRAMES), resolved by the prepare pass
  void Empty() {
    Text.clear();
    Frame.reset();
    IsFrameName = false;
  }
  bool IsSet() const { return !Text.empty() || Frame; }
};
// The four text kinds of a level, each for the first, a continuing and the last piece.
enum TGroupTextKind : std::uint8_t { gtkBeforeHead, gtkAfterHead, gtkBeforeTail, gtkAfterTail };

struct TLevelAndHide {
  TRowHideType HideType = rhtNone;
  std::int32_t Level = -1;  // -1: the body
};

struct TLevelHideCond {
  std::vector<TLevelAndHide> Pairs;
  TSharedCode Code;
  bool Result = false;
};

struct TGrpProp {
  std::int32_t Key = 0;
  std::int32_t Value = 0;
  std::uint8_t Small = 0;
};

// The part's state that the grouping steps read and write, with the calls into the models and
// writers of later parts: one place each, empty until the part that owns it fills it.
struct TGroupPartState {
  TRepType Format = rtText;
  bool InOutput = false;  // the build pass (false: the preview pass)
  std::int32_t BreakLevel = -1, SavedTotalLevel = -1, LastLevel = 0;
  std::int32_t CurSavedTotal = -1, CurSavedHead = -1;
  // MAX with a row action: the action and the level whose maximum the row passed (the outermost
  // one; a group change of a deeper level leaves it to the row).
  bool HasPendingAction = false;
  TRowGrpConstrAction PendingAction = rgaNewGroup;
  std::int32_t PendingLevel = -1;
  std::int32_t SubRowCounter = 0, SubRowLevel = 0;
  // MIN or MAX counts SubRows: in the spreadsheet formats a body row adds the sheet rows it takes.
  bool CountSubRows = false;
  bool HasBreaks = false, HasFileBreaks = false, UsesRowPageBreaks = false;
  bool UsesSheets = false;  // kept by the run form
  bool SomeLevelSavesTotals = false;
  std::int32_t LastSaveTotalsLevel = -1;
  bool HasBeforeGroupCalcKeys = false;
  bool HasLevelHideConds = false;
  std::int32_t OutlineCount = 0, BodySkip = 0, BodySkipOutline = 0;
  bool BodyHidden = false, BodyRowsExist = true;
  std::int32_t GroupCounter = 0;
  std::int32_t ResumeLevel = -1, StopAfterLevel = -1;
  bool ContinueNextPart = false;
  DStr NewTableLevel;  // NEWHEADBY: a level number or the key fields of a level
  bool HasLevelSources = false, HasCrosses = false, SizesColumnsPerGroup = false;
  std::int32_t CurrentLevel = -1;
  // The row is a nested source's record (its main columns are empty), set before the break test;
  // the row before it was one: the main record before it is in the columns' MainValue (the next
  // main record is compared with it, the closing group's tails read it).
  bool NestedRow = false, AfterNestedRow = false;

  struct THooks {
    std::function<TPageBreakProc(TRepType, TBreakType, bool hasSheetName)> GetBreakWriter;
    std::function<void(int level, int rows)> AddBlankRows;
    std::function<void()> SaveCurrentTotals, ClearCrossHeads, UpdateAutoWidths, StartSavedHead;
    std::function<void()> EnsureRepFile;
    std::function<void(int level)> EvalSheetName;
    std::function<void(int level, bool closing)> WriteGroupTail;
    std::function<void(int level)> SavePackVars, RestorePackVars, BindPackVars;
    // A group of the level (and of every deeper one) begins at the row: the run form's tables
    // (OPEN) bound to those levels read with the row's values.
    std::function<void(int level)> ReadOpenedGroupTables;
    std::function<void()> MergeIntoFirstPage, NextSavedHead, PrepareColumnsForOutput;
    std::function<void(int level)> LoadSavedTotals, RestoreRunningTotals;
    // Output: the closing groups' tails are written; the saved totals of the groups that start
    // from the level on are read from here.
    std::function<void(int level)> StartSavedGroups;
    // The current saved total of a group: its existing and visible rows.
    std::function<void(int level, int& exist, int& visible)> SavedRowCounts;
    std::function<std::shared_ptr<TFormatCommands>(DView text)> CompileFrame;
  } Hooks;
};

// The current level of the grouping state for the time of an evaluation that belongs to a level
// (a level mark, a sheet name): formulas read it; the level before comes back after, also when
// the evaluation ends the run.
class TCurrentLevelScope {
 public:
  TCurrentLevelScope(TGroupPartState& st, int level) : FState(st), FSaved(st.CurrentLevel) { st.CurrentLevel = level; }
  ~TCurrentLevelScope() { FState.CurrentLevel = FSaved; }
  TCurrentLevelScope(const TCurrentLevelScope&) = delete;
  TCurrentLevelScope& operator=(const TCurrentLevelScope&) = delete;

 private:
  TGroupPartState& FState;
  const int FSaved;
};

// A cell-style sub-key of HEAD or TAIL (COLOR ... MARG): the resolved key, where its arguments
// stand in the script and the sides it names (1 left, 2 top, 4 right, 8 bottom). The prepare pass
// reads the arguments and applies them.
struct TLevelStyleKey {
  std::int32_t Key = 0;
  std::int32_t ArgPos = 0;
  std::int32_t Sides = 0;
};

// Everything of a level that TGroupBy::Assign copies (key columns are bound again by Prepare).
struct TGroupByFields {
  DStr KeyFields;
  std::vector<TCol*> KeyCols;
  bool SaveTotals = false;
  bool ShowHead = false, ShowNumCols = false, ShowHeadTotal = false;
  // Head: existing rows (two), visible rows (two); then the same for the tail.
  std::array<TLessCond, 8> LessConds{};
  bool ContinueNextPart = false;
  bool Outline = false;
  TRowGrpConstrMeasure MinMeasure = rgmRows, MaxMeasure = rgmRows;
  std::int32_t MinCount = 0, MaxCount = 0;
  TRowGrpConstrAction MaxAction = rgaNewGroup;
  TRowHideType RowsHide = rhtNone;
  std::vector<TLevelHideCond> LevelHideConds;
  TGroupLayer FromLayer = glBody, ToLayer = glTText2;
  std::int32_t FromBodySkip = 0;
  std::array<std::int32_t, 10> LayerOutline{};
  std::array<TRowHideType, 10> LayerHide{};
  std::array<TFrmTextOrFrame, 12> Texts;
  bool DefaultHeadText = false;
  TCellProp HeadProp = DefaultCellProp, TailProp = DefaultCellProp;
  // The column-number row's and the totals legend's cells (NC and LEG keys of HEAD and TAIL).
  TCellProp NumColsProp = DefaultCellProp, LegendProp = DefaultCellProp;
  // The cell-style sub-keys given inside HEAD and inside TAIL, in script order.
  std::vector<TLevelStyleKey> HeadStyleKeys, TailStyleKeys;
  std::int32_t GP = 0, ExistGP = 0, VisibleGP = 0, PP = 0, ExistPP = 0, VisiblePP = 0;
  bool GroupExists = false, GroupVisible = false;
  // The group began on a row an outer level's MAX hides (or deletes): its head and tail go with
  // the rows, left out in every format.
  bool HiddenByMax = false;
  std::vector<std::int32_t> PackVars;
  TBreakType BreakType = btNone;
  std::int32_t BreakOffset = 0;
  TPageBreakProc BreakProc = nullptr;
  std::shared_ptr<TFormatCommands> SheetNameText;
  bool HasTailTexts = false;
  // TAIL was given: the level writes its tail (its totals row) when a group ends.
  bool ShowTail = false;
  bool ShowTailHead = false, UseTotals = false;
  // Separator patterns of text output above and below the head row, the totals row of the tail.
  std::array<DStr, 2> HeadSeps{"--", "--"}, TailSeps{"--", "--"}, NumColsSeps{"", "--"};
  // The totals legend as written (a format string) and whether LEGEND gave it.
  DStr Legend;
  bool LegendGiven = false;
  std::vector<TGrpProp> GivenKeys;
  // The totals legend: FROM-th and TO-th existing columns (TO below 1: up to the first totals
  // column), found by the layout.
  std::int32_t LegendFrom = 1, LegendTo = 0;
  TCol* LegendFirst = nullptr;
  TCol* LegendLast = nullptr;
};

class TGroupBy : public TCollectionItem, public TGroupByFields {
  QOR_CLASS(TGroupBy, TCollectionItem)
  explicit TGroupBy(TCollection* c) : TCollectionItem(c) { SetDefaults(); }
  void Assign(TPersistent* Source) override;
  void SetDefaults();
  bool LayerInLevel(TGroupLayer layer) const { return FromLayer <= layer && layer <= ToLayer; }
  // Rows-less rules: false only for a delete whose layers hold the whole head (tail).
  bool CheckHeadRowsLess(TGroupPartState& st, TSGroupLayer& layers, TRowHideType& action);
  bool CheckTailRowsLess(TGroupPartState& st, TSGroupLayer& layers, TRowHideType& action);
  int LastHeadLayer() const;
  bool HasHeadLayer(TGroupLayer layer) const;
  TFrmTextOrFrame& Text(TGroupTextKind kind, TSequelType sequel);
  // Empties the slot; its frame goes with the last slot that holds it.
  void FreeLayerText(TGroupTextKind kind, TSequelType sequel);
  static int LayerSlot(TGroupLayer layer) { return layer < glBody ? layer : layer - 1; }


 private:
  bool CheckRowsLess(TGroupPartState& st, int first, TSGroupLayer& layers, TRowHideType& action);
};

class TGroupBys : public TCollection {
  QOR_CLASS(TGroupBys, TCollection)
  explicit TGroupBys(TObject* owner = nullptr);
  TGroupBy* GetItem(int i) const { return static_cast<TGroupBy*>(Items(i)); }
  TGroupBy* Add() { return static_cast<TGroupBy*>(TCollection::Add()); }
  void DeleteFrom(int index);

  void Prepare(TRF* rf, TGroupPartState& st, TCols* cols);
  bool FindBreakLevel(TGroupPartState& st);
  // The outermost level whose group a main record begins by its keys (or EACHROW), as
  // FindBreakLevel finds it without MAX: -1 when none. Read before the sources move on, with the
  // record's keys in the columns: against the row before (kcLastRow, st.AfterNestedRow telling
  // the row before's kind), or, for a record that starts the next packed row, against the packed
  // row being read (kcPackedRow: the record is in RecValue, the row in Value).
  enum TKeyComparison { kcLastRow, kcPackedRow };
  int KeyBreakLevel(const TGroupPartState& st, TKeyComparison against) const;
  void ProcessGroupChange(TRF* rf, TGroupPartState& st, TCols* cols, bool nextRecord);
  void CallBreakProc(TRF* rf, int level, bool isLastInPart);
  void EvalLevelHideConds(TGroupPartState& st, int fromLevel);
  // hideType < 0: from the levels' own settings.
  void ApplyLevelHide(TGroupPartState& st, int fromLevel, int hideType);
  void ResolveVisibility(TGroupPartState& st);
  void FindLevelWithHeadLayer(int& level, TGroupLayer layer) const;
  // NEWHEADBY: whether the level's groups start a new table (a level number or the level's key
  // fields), and the first such level (-1: none).
  bool StartsNewTable(const TGroupPartState& st, int level) const;
  int NewTableLevelIndex(const TGroupPartState& st) const;
  // The level a text names: its number, or the first level whose key fields are the same column
  // references; -1 when none.
  int LevelNamed(DView text) const;

  TObject* Owner;
  std::int32_t EachRowLevel = -1;
};

// rhtDelIfCantHide becomes hide where the format can hide rows, else delete.
TRowHideType ResolveRowHideType(TRepType format, TRowHideType h);

void InitDalvoGroupsUnit();

}  // namespace qor
