#include "reports/model/qordalvo_groups.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"

namespace qor {

TRowHideType ResolveRowHideType(TRepType format, TRowHideType h) {
  if (h != rhtDelIfCantHide) return h;
  return RepTypeProps[format].CanHideRows ? rhtHide : rhtDel;
}

namespace {

constexpr TGroupLayer HeadLayers[5] = {glHText1, glHHead, glHNumCols, glHTotal, glHText2};
constexpr TGroupLayer TailLayers[5] = {glTText1, glTHead, glTNumCols, glTTotal, glTText2};

TRowGrpConstrAction ResolveMaxAction(TRepType format, TRowGrpConstrAction a) {
  if (a != rgaDelIfCantHide) return a;
  return RepTypeProps[format].CanHideRows ? rgaHide : rgaDel;
}

}  // namespace

// ---- one level

void TGroupBy::SetDefaults() {
  for (auto& t : Texts) t.Empty();
  SaveTotals = ShowHead = ShowNumCols = ShowHeadTotal = false;
  ContinueNextPart = Outline = DefaultHeadText = HasTailTexts = ShowTail = false;
  ShowTailHead = UseTotals = LegendGiven = false;
  HeadSeps = {"--", "--"};
  TailSeps = {"--", "--"};
  NumColsSeps = {"", "--"};
  Legend.clear();
  LessConds.fill(TLessCond{});
  GP = ExistGP = VisibleGP = PP = ExistPP = VisiblePP = 0;
  GroupExists = GroupVisible = false;
  FromLayer = glBody;
  FromBodySkip = 0;
  ToLayer = glTText2;
  BreakProc = nullptr;
  HeadProp = DefaultCellProp;
  TailProp = DefaultCellProp;
  NumColsProp = LegendProp = DefaultCellProp;
  HeadStyleKeys.clear();
  TailStyleKeys.clear();
  KeyCols.clear();
}

void TGroupBy::Assign(TPersistent* Source) {
  auto* src = Cast<TGroupBy>(Source);
  if (!src) return inherited::Assign(Source);
  static_cast<TGroupByFields&>(*this) = static_cast<const TGroupByFields&>(*src);  // frames shared
  KeyCols.clear();  // the source's columns: bound again when the part is prepared
}

TFrmTextOrFrame& TGroupBy::Text(TGroupTextKind kind, TSequelType sequel) {
  const int s = std::clamp(static_cast<int>(sequel) - 1, 0, 2);
  return Texts[static_cast<std::size_t>(kind * 3 + s)];
}

void TGroupBy::FreeLayerText(TGroupTextKind kind, TSequelType sequel) {
  // The frame is counted: it goes when no other position of the kind holds it any more.
  Text(kind, sequel).Empty();
}

int TGroupBy::LastHeadLayer() const {
  auto anyText = [&](TGroupTextKind k) {
    for (int s = 0; s < 3; ++s)
      if (Texts[static_cast<std::size_t>(k * 3 + s)].IsSet()) return true;
    return false;
  };
  int last = -1;
  if (anyText(gtkBeforeHead)) last = glHText1;
  if (ShowHead) last = glHHead;
  if (ShowNumCols) last = glHNumCols;
  if (ShowHeadTotal) last = glHTotal;
  if (anyText(gtkAfterHead)) last = glHText2;
  return last;
}

bool TGroupBy::HasHeadLayer(TGroupLayer layer) const {
  auto anyText = [&](TGroupTextKind k) {
    for (int s = 0; s < 3; ++s)
      if (Texts[static_cast<std::size_t>(k * 3 + s)].IsSet()) return true;
    return false;
  };
  switch (layer) {
    case glHText1: return anyText(gtkBeforeHead);
    case glHHead: return ShowHead;
    case glHNumCols: return ShowNumCols;
    case glHTotal: return ShowHeadTotal;
    case glHText2: return anyText(gtkAfterHead);
    default: return false;
  }
}

bool TGroupBy::CheckRowsLess(TGroupPartState& st, int first, TSGroupLayer& layers,
                             TRowHideType& action) {
  const TLessCond* r = &LessConds[static_cast<std::size_t>(first)];  // exist1, exist2, visible1, visible2
  action = rhtNone;
  layers = {};
  if (r[0].HideType == rhtNone && r[2].HideType == rhtNone) return true;
  int exist = 0, visible = 0;
  if (st.Hooks.SavedRowCounts) st.Hooks.SavedRowCounts(Index(), exist, visible);
  const bool byExist = r[2].HideType == rhtNone;
  const TLessCond* pair = byExist ? r : r + 2;
  const int count = byExist ? exist : visible;
  const TLessCond* hit = nullptr;
  if (count < pair[0].RowCount)
    hit = &pair[0];
  else if (pair[1].HideType != rhtNone && count < pair[1].RowCount)
    hit = &pair[1];
  if (!hit) return true;
  action = hit->HideType;
  layers = hit->Layers;
  const TGroupLayer* all = first == 0 ? HeadLayers : TailLayers;
  if (action != rhtDel) return true;
  for (int i = 0; i < 5; ++i)
    if (!layers.Contains(all[i])) return true;
  return false;
}

bool TGroupBy::CheckHeadRowsLess(TGroupPartState& st, TSGroupLayer& layers, TRowHideType& action) {
  return CheckRowsLess(st, 0, layers, action);
}

bool TGroupBy::CheckTailRowsLess(TGroupPartState& st, TSGroupLayer& layers, TRowHideType& action) {
  return CheckRowsLess(st, 4, layers, action);
}

// ---- the levels

TGroupBys::TGroupBys(TObject* owner) : TCollection(TGroupBy::StaticClass()), Owner(owner) {
  Add();  // level 0: the whole report
}

void TGroupBys::DeleteFrom(int index) {
  for (int i = Count() - 1; i >= std::max(index, 0); --i) Delete(i);
}

namespace {

// The items of a comma-separated key list, trimmed.
std::vector<DStr> KeyItems(DView list) {
  std::vector<DStr> items;
  SplitToStrings(items, list, ',');
  for (DStr& s : items) TrimBlanks(s);
  items.erase(std::remove_if(items.begin(), items.end(), [](const DStr& s) { return s.empty(); }),
              items.end());
  return items;
}

bool SameKeyLists(DView a, DView b) {
  const std::vector<DStr> x = KeyItems(a), y = KeyItems(b);
  if (x.size() != y.size() || x.empty()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!SameColRef(x[i], y[i])) return false;
  return true;
}

}  // namespace

bool TGroupBys::StartsNewTable(const TGroupPartState& st, int level) const {
  if (st.NewTableLevel.empty() || level < 1 || level >= Count()) return false;
  std::int32_t n = -1;
  if (DTryStrToInt(st.NewTableLevel, n)) return n == level;
  return SameKeyLists(st.NewTableLevel, GetItem(level)->KeyFields);
}

int TGroupBys::NewTableLevelIndex(const TGroupPartState& st) const {
  for (int l = 1; l < Count(); ++l)
    if (StartsNewTable(st, l)) return l;
  return -1;
}

int TGroupBys::LevelNamed(DView text) const {
  const DStr trimmed = TrimmedBlanks(text);
  if (std::int32_t n = -1; DTryStrToInt(trimmed, n)) return n >= 0 && n < Count() ? n : -1;
  for (int l = 1; l < Count(); ++l)
    if (SameKeyLists(trimmed, GetItem(l)->KeyFields)) return l;
  return -1;
}


void TGroupBys::Prepare(TRF* rf, TGroupPartState& st, TCols* cols) {
  const bool sheets = st.Format == rtHExcel || st.Format == rtFlatODS;
  for (int l = 0; l < Count(); ++l) {
    TGroupBy* g = GetItem(l);
    if (g->BreakType != btNone) {
      g->BreakProc = st.Hooks.GetBreakWriter
                         ? st.Hooks.GetBreakWriter(st.Format, g->BreakType, g->SheetNameText != nullptr)
                         : nullptr;
      if (!sheets) g->SheetNameText.reset();
      if (g->BreakProc) {
        st.HasBreaks = true;
        if (g->BreakType == btFile) st.HasFileBreaks = true;
        if (sheets && g->BreakType == btSheet) st.UsesSheets = true;
        if (sheets && g->BreakType == btPage) st.UsesRowPageBreaks = true;
      }
    }
    g->HasTailTexts = false;
    for (TGroupTextKind k : {gtkBeforeTail, gtkAfterTail})
      for (TSequelType s : {stFirst, stSequel, stLast})
        if (g->Text(k, s).IsSet()) g->HasTailTexts = true;
  }
  // Which keys follow the nested rows, and which columns the main record gives.
  if (cols) cols->ResolveCalcOrigins(rf && rf->CurPart ? rf->CurPart->Datas->Count() : 1);
  st.LastLevel = Count() - 1;
  st.CurSavedTotal = st.CurSavedHead = -1;
  for (int l = 0; l < Count(); ++l)
    if (st.Hooks.BindPackVars) st.Hooks.BindPackVars(l);
  for (int l = 1; l < Count(); ++l) {
    if (!StartsNewTable(st, l)) continue;
    GetItem(l)->SaveTotals = true;
    st.SomeLevelSavesTotals = true;
    st.LastSaveTotalsLevel = l;
  }
  for (int l = 1; l < Count(); ++l) {
    if (l == EachRowLevel) continue;
    TGroupBy* g = GetItem(l);
    g->KeyCols.clear();
    for (const DStr& item : KeyItems(g->KeyFields)) {
      TCol* c = cols ? cols->FindByRef(item) : nullptr;
      if (!c) {
        ReportDalvoError(rf, recBadGroupFieldName, {FromDStr(item)}, false);
        return;  // not reached: the error is fatal
      }
      if (c->CalcProps.Source == tsCalcForAllRow_AfterGroup || c->CalcProps.Source == tsCalcLast) {
        // Its value must be there when the group change is tested: a key calculated last would
        // be compared empty, a group at every row.
        c->CalcProps.Source = tsCalcForAllRow_BeforeGroup;
        st.HasBeforeGroupCalcKeys = true;
      }
      g->KeyCols.push_back(c);
    }
  }
  ResolveVisibility(st);
  for (int l = 0; l < Count(); ++l) {
    TGroupBy* g = GetItem(l);
    if (!g->DefaultHeadText) continue;
    DStr text;
    for (const DStr& f : KeyItems(g->KeyFields)) {
      if (!text.empty()) text += "; ";
      text += "[Cap" + f + "]: [*" + f + "]";
    }
    for (TSequelType s : {stFirst, stSequel, stLast}) {
      TFrmTextOrFrame& slot = g->Text(gtkBeforeHead, s);
      if (slot.IsSet()) continue;
      slot.Text = text;
      if (st.Hooks.CompileFrame) slot.Frame = st.Hooks.CompileFrame(text);
    }
  }
}

void TGroupBys::ResolveVisibility(TGroupPartState& st) {
  st.HasLevelHideConds = false;
  int outline = 0;
  for (int l = 0; l < Count(); ++l) {
    TGroupBy* g = GetItem(l);
    if (!g->LevelHideConds.empty()) st.HasLevelHideConds = true;
    if (g->Outline) ++outline;
    for (const TGroupLayer* set : {HeadLayers, TailLayers})
      for (int i = 0; i < 5; ++i)
        if (g->LayerInLevel(set[i])) g->LayerOutline[static_cast<std::size_t>(TGroupBy::LayerSlot(set[i]))] = outline;
    for (TLevelHideCond& c : g->LevelHideConds)
      for (TLevelAndHide& p : c.Pairs) p.HideType = ResolveRowHideType(st.Format, p.HideType);
    g->MaxAction = ResolveMaxAction(st.Format, g->MaxAction);
  }
  TGroupBy* last = GetItem(Count() - 1);
  if (last->FromBodySkip > 0) {
    st.BodySkip = last->FromBodySkip;
    st.BodySkipOutline = last->Outline ? outline - 1 : outline;  // outside the last level's outline
  }
  st.OutlineCount = outline;
  ApplyLevelHide(st, 0, -1);
}

void TGroupBys::ApplyLevelHide(TGroupPartState& st, int fromLevel, int hideType) {
  auto setBody = [&](TRowHideType h) {
    st.BodyHidden = h == rhtHide;
    st.BodyRowsExist = h != rhtDel;
  };
  if (hideType < 0) {
    TRowHideType inherited = rhtNone;
    for (int l = std::max(fromLevel, 0); l < Count(); ++l) {
      TGroupBy* g = GetItem(l);
      for (const TGroupLayer* set : {HeadLayers, TailLayers})
        for (int i = 0; i < 5; ++i) {
          const bool own = g->LayerInLevel(set[i]) && g->RowsHide != rhtNone;
          g->LayerHide[static_cast<std::size_t>(TGroupBy::LayerSlot(set[i]))] = own ? g->RowsHide : inherited;
        }
      if (g->RowsHide != rhtNone) inherited = g->RowsHide;
    }
    setBody(inherited);
    return;
  }
  const auto h = static_cast<TRowHideType>(hideType);
  if (fromLevel >= 0)
    for (int l = fromLevel; l < Count(); ++l) {
      TGroupBy* g = GetItem(l);
      for (const TGroupLayer* set : {HeadLayers, TailLayers})
        for (int i = 0; i < 5; ++i)
          if (l > fromLevel || g->LayerInLevel(set[i]))
            g->LayerHide[static_cast<std::size_t>(TGroupBy::LayerSlot(set[i]))] = h;
    }
  setBody(h);
}

void TGroupBys::EvalLevelHideConds(TGroupPartState& st, int fromLevel) {
  if (!st.HasLevelHideConds) return;
  ApplyLevelHide(st, fromLevel, -1);
  for (int l = std::max(fromLevel, 0); l < Count(); ++l) {
    TGroupBy* g = GetItem(l);
    if (g->LevelHideConds.empty()) continue;
    if (st.Hooks.LoadSavedTotals) st.Hooks.LoadSavedTotals(l);
    const TCurrentLevelScope current(st, l);
    for (TLevelHideCond& c : g->LevelHideConds) {
      Variant r;
      if (c.Code) c.Code->Execute(r);
      c.Result = !r.IsEmpty() && !r.IsNull() && r.AsBoolean();
    }
    if (st.Hooks.RestoreRunningTotals) st.Hooks.RestoreRunningTotals(l);
  }
  // In level order and pair order: a later pair wins on the layers both reach.
  for (int l = 0; l < Count(); ++l)
    for (const TLevelHideCond& c : GetItem(l)->LevelHideConds)
      if (c.Result)
        for (const TLevelAndHide& p : c.Pairs) ApplyLevelHide(st, p.Level, p.HideType);
}

namespace {

// A key the main record gives: a field of the main source, or a calculated column whose formula
// names no nested source's field (on a nested row the main fields are empty, and so is a nested
// field on the main record's row). A key read from a nested source follows the nested rows.
bool MainRecordKey(const TCol* c) { return c->Origin() != voNested; }

// Every key of a level is compared at every row, main and nested alike, within one rule: a nested
// row's main values are empty, and that is no change of a main key (the row stays in the group of
// the main record before it). A main key is compared at a main record, against the last main
// record (kept over its nested rows); a nested key at every row, against the row before, so a
// level keyed on both breaks where either changes, as the same keys as two levels do.
bool KeysChange(const TGroupPartState& st, const TGroupBy* g, bool nestedRow, TGroupBys::TKeyComparison against) {
  // A Null key equals a Null key: Nulls do not break every row.
  for (const TCol* c : g->KeyCols) {
    const bool mainKey = MainRecordKey(c);
    if (mainKey && nestedRow) continue;
    const Variant& prev = against == TGroupBys::kcPackedRow                    ? c->Value
                          : mainKey && st.AfterNestedRow && c->HoldsMainValue() ? c->MainValue
                                                                                : c->PrevValue;
    const Variant& value = against == TGroupBys::kcPackedRow ? c->RecValue : c->Value;
    if (prev.IsEmpty() || !VarSameValue(prev, value)) return true;
  }
  return false;
}

bool KeysBreak(const TGroupPartState& st, const TGroupBy* g, bool nestedRow,
               TGroupBys::TKeyComparison against = TGroupBys::kcLastRow) {
  return KeysChange(st, g, nestedRow, against);
}

}  // namespace

int TGroupBys::KeyBreakLevel(const TGroupPartState& st, TKeyComparison against) const {
  for (int l = 1; l < Count(); ++l)
    if (l == EachRowLevel || KeysBreak(st, GetItem(l), false, against)) return l;
  return -1;
}

bool TGroupBys::FindBreakLevel(TGroupPartState& st) {
  bool found = false;
  for (int l = 1; l < Count() && !found; ++l) {
    TGroupBy* g = GetItem(l);
    bool breaks = l == EachRowLevel;
    if (!breaks && g->MaxCount > 0) {
      const int counted = g->MaxMeasure == rgmSubRows ? st.SubRowCounter : g->ExistPP;
      if (counted >= g->MaxCount) {
        // An outer level's action holds over a deeper one's: the rows past its maximum take it.
        if (!st.HasPendingAction) {
          st.HasPendingAction = true;
          st.PendingAction = g->MaxAction;
          st.PendingLevel = l;
        }
        breaks = g->MaxAction == rgaNewGroup;
      }
    }
    if (!breaks) breaks = KeysBreak(st, g, st.NestedRow);
    if (!breaks) continue;
    if (g->MinCount > 0) {
      const int counted = g->MinMeasure == rgmSubRows ? st.SubRowCounter : g->ExistPP;
      const int missing = g->MinCount - counted;
      if (missing > 0 && st.Hooks.AddBlankRows) st.Hooks.AddBlankRows(l, missing);
    }
    if (l <= st.SubRowLevel) st.SubRowCounter = 0;
    st.BreakLevel = l;
    // A break of an outer level starts a group (a new table) of the new-table level too.
    st.SavedTotalLevel = -1;
    for (int k = l; k < Count() && st.SavedTotalLevel < 0; ++k)
      if (GetItem(k)->SaveTotals) st.SavedTotalLevel = k;
    found = true;
  }
  if (!found) {
    st.BreakLevel = -1;
    st.SavedTotalLevel = -1;
  }
  return found;
}

void TGroupBys::CallBreakProc(TRF* rf, int level, bool isLastInPart) {
  if (level < 0 || level >= Count()) return;
  TGroupBy* g = GetItem(level);
  if (g->BreakProc) g->BreakProc(rf, g, isLastInPart);
}

void TGroupBys::ProcessGroupChange(TRF* rf, TGroupPartState& st, TCols* cols, bool nextRecord) {
  auto pointValues = [&](bool previous) {
    if (!cols) return;
    for (int i = 0; i < cols->Count(); ++i) {
      TCol* c = cols->GetItem(i);
      // A group that ends with a nested row shows its main record's fields.
      c->ValueRef = !previous                                     ? &c->Value
                    : st.AfterNestedRow && c->HoldsMainValue() ? &c->MainValue
                                                                  : &c->PrevValue;
    }
  };
  auto& h = st.Hooks;
  const int breakLevel = std::max(st.BreakLevel, 0);
  if (nextRecord) {
    if (!st.InOutput && st.SomeLevelSavesTotals && h.SaveCurrentTotals) h.SaveCurrentTotals();
    if (st.InOutput) pointValues(true);  // tails show the closing group's values
    ++st.GroupCounter;
    if (!st.InOutput && st.SavedTotalLevel >= 0) {
      if (st.HasCrosses && h.ClearCrossHeads) h.ClearCrossHeads();
      if (h.UpdateAutoWidths) h.UpdateAutoWidths();
      if (h.StartSavedHead) h.StartSavedHead();
    }
  }
  const int from = st.ResumeLevel >= 0 ? st.ResumeLevel : st.LastLevel;
  st.ResumeLevel = -1;
  for (int l = std::min(from, Count() - 1); l >= breakLevel; --l) {
    TGroupBy* g = GetItem(l);
    if (st.InOutput && st.HasFileBreaks && g->BreakType == btFile && h.EnsureRepFile) h.EnsureRepFile();
    if (g->SheetNameText && h.EvalSheetName) h.EvalSheetName(l);
    // Every tail written here closes its group, the inner ones an outer break closes too: written
    // as not closing they were head totals rows (shown without a tail, without their tail texts,
    // their totals not made the cells' values).
    if (h.WriteGroupTail) h.WriteGroupTail(l, true);
    if (cols)
      for (int i = 0; i < cols->Count(); ++i)
        if (cols->GetItem(i)->TotalType != ttNone) cols->GetItem(i)->ClearTotal(l);
    if (g->ContinueNextPart && st.InOutput) {
      if (st.HasBreaks) CallBreakProc(rf, breakLevel, false);
      st.StopAfterLevel = l - 1;
      st.ResumeLevel = l - 1;
      st.ContinueNextPart = true;
      return;
    }
  }
  if (st.InOutput && h.StartSavedGroups) h.StartSavedGroups(breakLevel);
  TGroupBy* b = GetItem(std::min(breakLevel, Count() - 1));
  if (!st.InOutput && h.SavePackVars) h.SavePackVars(breakLevel);
  if (st.InOutput && h.RestorePackVars) h.RestorePackVars(breakLevel);
  ++b->GP;
  if (b->GroupExists) ++b->ExistGP;
  if (b->GroupVisible) ++b->VisibleGP;
  for (int l = breakLevel; l < Count(); ++l) {
    TGroupBy* g = GetItem(l);
    if (l > breakLevel) g->GP = 1;
    g->PP = g->ExistPP = g->VisiblePP = 0;
    g->GroupExists = g->GroupVisible = false;
  }
  if (st.InOutput) pointValues(false);
  if (st.HasLevelSources && h.ReadOpenedGroupTables) h.ReadOpenedGroupTables(breakLevel);
  if (st.InOutput) EvalLevelHideConds(st, breakLevel);
  // A group of the level whose maximum the row passed (or of an outer one) begins here: the row is
  // its first. A deeper level's group leaves the action to the row: the outer group goes on past
  // its maximum.
  if (st.PendingLevel >= breakLevel) {
    st.HasPendingAction = false;
    st.PendingLevel = -1;
  }
  const bool hiddenByMax = st.HasPendingAction && (st.PendingAction == rgaHide || st.PendingAction == rgaDel);
  for (int l = breakLevel; l < Count(); ++l) GetItem(l)->HiddenByMax = hiddenByMax;
  if (st.InOutput && st.SavedTotalLevel >= 0) {
    if (h.MergeIntoFirstPage) h.MergeIntoFirstPage();
    if (h.NextSavedHead) h.NextSavedHead();
    if (st.SizesColumnsPerGroup && h.PrepareColumnsForOutput) h.PrepareColumnsForOutput();
  }
  if (st.HasBreaks && st.InOutput && nextRecord && st.BreakLevel >= 0)
    CallBreakProc(rf, st.BreakLevel, false);
}

void TGroupBys::FindLevelWithHeadLayer(int& level, TGroupLayer layer) const {
  if (level >= 0) return;
  for (int l = 0; l < Count(); ++l)
    if (GetItem(l)->LastHeadLayer() >= static_cast<int>(layer)) {
      level = l;
      return;
    }
}

void InitDalvoGroupsUnit() {
  DefineClass<TGroupBy>();
  DefineClass<TGroupBys>();
}

}  // namespace qor
