#include "reports/language/qordalvo_groupkeys.h"

#include <algorithm>

#include "reports/language/qordalvo_pagekeys.h"
#include "reports/output/qordalvo_pages.h"

#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runner.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

// A key written at the top of the script acts on level 0; inside GROUPBY on the level it added.
bool AtTopLevel(TRF* rf) {
  const TDalvoPar* p = CurrentPar(rf->Pars);
  return !p || p->Level == 0;
}

TGroupBy* CurLevel(TRF* rf) {
  TGroupBys* g = rf->CurPart->GroupBys;
  if (rf->KeyLevel < 0 || rf->KeyLevel >= g->Count()) rf->KeyLevel = g->Count() - 1;
  return g->GetItem(rf->KeyLevel);
}

TGroupBy* ChooseLevel(TRF* rf) {
  if (AtTopLevel(rf)) rf->KeyLevel = 0;
  return CurLevel(rf);
}

bool OnOff(TRF* rf) { return BoolArgWordToBool(rf->NextArg(), true); }

void ReadSeps(TRF* rf, std::array<DStr, 2>& seps) {
  seps[0] = rf->NextArg();
  seps[1] = rf->NextArg();
}

int ReadInt(TRF* rf) { return DStrToInt(rf->NextArg()); }

}  // namespace

void DoGroupBy(TRF* rf) {
  TGroupBys* levels = rf->CurPart->GroupBys;
  TGroupBy* level = levels->Add();
  rf->KeyLevel = level->Index();
  level->KeyFields = rf->NextArg();
  if (levels->EachRowLevel < 0 && EqualText(level->KeyFields, "EACHROW")) levels->EachRowLevel = level->Index();
  level->SetDefaults();
}

void DoHead(TRF* rf) {
  TGroupBy* level = ChooseLevel(rf);
  rf->KeyLayerKind = 0;
  level->ShowHead = true;
  level->ShowHeadTotal = level->ShowNumCols = false;
  level->DefaultHeadText = true;
  level->HeadSeps = {"--", "--"};
  level->NumColsSeps = {"", "--"};
  level->NumColsProp = DefaultCellProp;
  level->HeadStyleKeys.clear();
}

void DoTail(TRF* rf) {
  TGroupBy* level = ChooseLevel(rf);
  rf->KeyLayerKind = 1;
  level->ShowTail = true;
  level->ShowTailHead = false;
  level->TailSeps = {"--", "--"};
  level->LegendProp = DefaultCellProp;
  rf->TailTextsGiven = false;
}

namespace {
template <bool Legend>
TCellProp& StyleTarget(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  return Legend ? level->LegendProp : level->NumColsProp;
}
}  // namespace

template <bool Legend> void DoStyleColor(TRF* rf) { SetCellPropColor(StyleTarget<Legend>(rf), rf->NextArg()); }
template <bool Legend> void DoStyleBgColor(TRF* rf) { SetCellPropBgColor(StyleTarget<Legend>(rf), rf->NextArg()); }
template <bool Legend> void DoStyleFont(TRF* rf) { SetCellPropFontName(StyleTarget<Legend>(rf), rf->NextArg()); }
template <bool Legend> void DoStyleSize(TRF* rf) { SetCellPropFontSize(StyleTarget<Legend>(rf), TrimmedBlanks(rf->NextArg())); }

template <bool Legend> void DoStyleFontStyle(TRF* rf) {
  TCellProp& p = StyleTarget<Legend>(rf);
  p.FontStyle = TextToFontStyles(rf->NextArg());
  p.FontStyleSet = true;
}

template <bool Legend> void DoStyleRotate(TRF* rf) {
  StyleTarget<Legend>(rf).Rotation = static_cast<std::int16_t>(DStrToIntDef(TrimmedBlanks(rf->NextArg()), 0) % 360);
}

template void DoStyleColor<false>(TRF*);
template void DoStyleColor<true>(TRF*);
template void DoStyleBgColor<false>(TRF*);
template void DoStyleBgColor<true>(TRF*);
template void DoStyleFont<false>(TRF*);
template void DoStyleFont<true>(TRF*);
template void DoStyleSize<false>(TRF*);
template void DoStyleSize<true>(TRF*);
template void DoStyleFontStyle<false>(TRF*);
template void DoStyleFontStyle<true>(TRF*);
template void DoStyleRotate<false>(TRF*);
template void DoStyleRotate<true>(TRF*);

// A vertical word sets the legend's vertical alignment, any other its horizontal one.
void DoLegendAlign(TRF* rf) {
  const DStr w = UpperStr(TrimmedBlanks(rf->NextArg()));
  TCellProp& p = CurLevel(rf)->LegendProp;
  if (w == "TOP") p.VAlign = vaTop;
  else if (w == "MIDDLE") p.VAlign = vaMiddle;
  else if (w == "BOTTOM") p.VAlign = vaBottom;
  else if (w == "CENTER") p.HAlign = haCenter;
  else if (w == "RIGHT") p.HAlign = haRight;
  else p.HAlign = haLeft;
}

void DoLegendWrap(TRF* rf) {
  CurLevel(rf)->LegendProp.Wrap = UpperStr(TrimmedBlanks(rf->NextArg())) == "WRAP" ? wWrap : wNoWrap;
}

// ---- border sub-keys: the side sub-keys (LEFT, TOP, RIGHT, BOTTOM) OR left 8, top 16, right 32,
// bottom 64 into the occurrence's state, as under the column keys.

namespace {

TIndOfKeys* KeyFrame(TRF* rf) { return rf->Pars ? rf->Pars->TopFrame() : nullptr; }

void ClearSides(TRF* rf) {
  if (TIndOfKeys* f = KeyFrame(rf)) f->State &= ~120;
}

// The sides given, as the cell-property setters count them (1 left, 2 top, 4 right, 8 bottom):
// all four when none was.
int ChosenSides(TRF* rf) {
  const TIndOfKeys* f = KeyFrame(rf);
  const int sides = f ? (f->State >> 3) & 15 : 0;
  return sides ? sides : 15;
}

int TopLevelKey(TRF* rf) {
  const TIndOfKeys* f = KeyFrame(rf);
  if (!f || f->ParIndex < 0 || f->ParIndex >= rf->Pars->Count()) return -1;
  return rf->Pars->GetItem(f->ParIndex)->Key;
}

std::int16_t PendingTwips(TRF* rf) { return static_cast<std::int16_t>(std::clamp(rf->PendingBorderValue, -1, 32767)); }

enum TBorderValueKind { bvWidth, bvMargin, bvColor, bvStyle };

TBorderValueKind BorderValueKind(int key) {
  switch (key) {
    case parColSpanMarg:
    case parrNumColsNCMarg:
    case parrLegendLegMarg:
    case parrCaseMarg:
      return bvMargin;
    case parColSpanBorderColor:
    case parrNumColsNCBorderColor:
    case parrLegendLegBorderColor:
    case parrCaseBorderColor:
      return bvColor;
    case parColSpanBorderStyle:
    case parrNumColsNCBorderStyle:
    case parrLegendLegBorderStyle:
    case parrCaseBorderStyle:
      return bvStyle;
    default:
      return bvWidth;
  }
}

// The border rule: the pending value to the chosen sides of the cell style.
void ApplyPendingBorder(TRF* rf, TCellProp& p) {
  const int sides = ChosenSides(rf);
  switch (BorderValueKind(rf->Pars->ExecKey)) {
    case bvWidth: SetSides(p.Borders.Widths, PendingTwips(rf), sides); break;
    case bvMargin: SetSides(p.Margins, PendingTwips(rf), sides); break;
    case bvColor: SetBorderColors(p, rf->PendingBorderValue, sides); break;
    case bvStyle: SetBorderStyles(p, static_cast<TLineStyle>(rf->PendingBorderValue), sides); break;
  }
}

// The target by the occurrence's top-level key: PAGE's margins, COLSPAN's current union, the
// current row-span setting's cell style under ROWSPAN, the legend of the current level otherwise.
void FinishPendingBorder(TRF* rf) {
  switch (TopLevelKey(rf)) {
    case keyPAGE:
      if (BorderValueKind(rf->Pars->ExecKey) == bvMargin)
        SetSides(rf->HPages->PageMargins, PendingTwips(rf), ChosenSides(rf));
      return;
    case keyColSpan:
      if (rf->CurUnion) ApplyPendingBorder(rf, rf->CurUnion->Prop);
      return;
    case keyRowSpan:
      if (rf->CurRowSpan) ApplyPendingBorder(rf, rf->CurRowSpan->Style);
      return;
    case keyMark:
      // a case's (or ELSE's) cell properties; nothing before the first CASE
      if (rf->MarkCellProp) ApplyPendingBorder(rf, *rf->MarkCellProp);
      return;
    default:
      ApplyPendingBorder(rf, CurLevel(rf)->LegendProp);
  }
}

}  // namespace

void DoPendingBorderWidth(TRF* rf) {
  rf->PendingBorderValue = KeyLength(rf, rf->NextArg(), muPoint, muTwip);
  ClearSides(rf);
}

void DoPendingBorderColor(TRF* rf) {
  rf->PendingBorderValue = StrToRepColor(rf->NextArg());
  ClearSides(rf);
}

void DoPendingBorderStyle(TRF* rf) {
  rf->PendingBorderValue = StrToLineStyle(TrimmedBlanks(rf->NextArg()));
  ClearSides(rf);
}

void FinishPendingBorderWidth(TRF* rf) { FinishPendingBorder(rf); }
void FinishPendingBorderColor(TRF* rf) { FinishPendingBorder(rf); }
void FinishPendingBorderStyle(TRF* rf) { FinishPendingBorder(rf); }

void FinishNumColsBorder(TRF* rf) { ApplyPendingBorder(rf, CurLevel(rf)->NumColsProp); }

// ---- cell-style sub-keys of HEAD and TAIL: kept with their place in the script, applied by the
// prepare pass.

namespace {
std::vector<TLevelStyleKey>& LevelStyleKeys(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  return rf->KeyLayerKind == 0 ? level->HeadStyleKeys : level->TailStyleKeys;
}
}  // namespace

void DoLevelStyleKey(TRF* rf) {
  LevelStyleKeys(rf).push_back({rf->Pars->ExecKey, rf->Pos() + 1, 0});
  ClearSides(rf);
  SkipKeyArgs(rf->Pars);
}

void FinishLevelStyleBorder(TRF* rf) {
  auto& keys = LevelStyleKeys(rf);
  if (!keys.empty()) keys.back().Sides = ChosenSides(rf);
}

void FinishTail(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  if (!level->LegendGiven) level->Legend = ToDStr("Итого:");
}

namespace {
void DefaultLegend(TGroupBy* level) {
  if (!level->LegendGiven) level->Legend = ToDStr("Итого:");
}
void SetCountMeasure(TRF* rf, TGroupBy* level, TRowGrpConstrMeasure measure) {
  TGroupPartState& st = *rf->CurPart->GroupState;
  st.SubRowLevel = level->Index();
  if (measure == rgmSubRows) st.CountSubRows = true;
}
}  // namespace

void DoHeadShowing(TRF* rf) { CurLevel(rf)->ShowHead = OnOff(rf); }
void DoHeadHide(TRF* rf) { CurLevel(rf)->ShowHead = false; }
void DoHeadShowingTotal(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  level->ShowHeadTotal = OnOff(rf);
  if (level->ShowHeadTotal) DefaultLegend(level);
}
void DoHeadShowTotal(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  level->ShowHeadTotal = true;
  DefaultLegend(level);
}
void DoHeadSeps(TRF* rf) { ReadSeps(rf, CurLevel(rf)->HeadSeps); }
void DoHeadNumCols(TRF* rf) { CurLevel(rf)->ShowNumCols = true; }
void FinishHeadNumCols(TRF* rf) {
  const DStr& font = CurLevel(rf)->NumColsProp.FontName;
  rf->TextSizes->FindTextSizeByName(font.empty() ? rf->DefFontName : font);
}
void DoNumColsSeps(TRF* rf) { ReadSeps(rf, CurLevel(rf)->NumColsSeps); }

// COPY <level>: the groups of the level are written again, DOWN times in all.
void DoCopy(TRF* rf) {
  TReportPart* part = rf->CurPart;
  part->CopyOn = true;
  part->CopyLevel = ReadInt(rf);
  part->CopyCount = 2;
  part->CopyTextFirst.clear();
  part->CopyTextBetween.clear();
  part->CopyTextLast.clear();
}
void DoCopyDown(TRF* rf) { rf->CurPart->CopyCount = ReadInt(rf); }
void DoCopyTextFirst(TRF* rf) { rf->CurPart->CopyTextFirst = rf->NextArgRaw(); }
void DoCopyTextBetween(TRF* rf) { rf->CurPart->CopyTextBetween = rf->NextArgRaw(); }
void DoCopyTextLast(TRF* rf) { rf->CurPart->CopyTextLast = rf->NextArgRaw(); }
void DoHeadShowingGroup(TRF* rf) { CurLevel(rf)->DefaultHeadText = OnOff(rf); }
void DoHeadShowGroup(TRF* rf) { CurLevel(rf)->DefaultHeadText = true; }
void DoHeadHideGroup(TRF* rf) { CurLevel(rf)->DefaultHeadText = false; }
void DoHeadUseTotal(TRF* rf) {
  const DStr w = UpperStr(rf->NextArg());
  CurLevel(rf)->UseTotals = w == "TRUE" || w == "ON" || w == "YES";
}

void DoTailShowing(TRF* rf) { CurLevel(rf)->ShowTail = OnOff(rf); }
void DoTailHide(TRF* rf) { CurLevel(rf)->ShowTail = false; }
void DoTailSeps(TRF* rf) { ReadSeps(rf, CurLevel(rf)->TailSeps); }
void DoTailShowingHead(TRF* rf) { CurLevel(rf)->ShowTailHead = OnOff(rf); }
void DoTailShowHead(TRF* rf) { CurLevel(rf)->ShowTailHead = true; }

void DoLegend(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  level->Legend = rf->NextArgRaw();
  level->LegendGiven = true;
  level->LegendFrom = level->LegendTo = 0;
}
void DoLegendFrom(TRF* rf) { CurLevel(rf)->LegendFrom = ReadInt(rf); }
void DoLegendTo(TRF* rf) { CurLevel(rf)->LegendTo = ReadInt(rf); }

// TEXTS and FRAMES: the before and after texts of the head or tail at the chosen sequel positions.
void DoTexts(TRF* rf) {
  rf->PendingSequel = 0;
  rf->PendingBefore = rf->NextArgRaw();
  rf->PendingAfter = rf->NextArgRaw();
}
void DoSequelFirst(TRF* rf) { rf->PendingSequel |= 1; }
void DoSequelNext(TRF* rf) { rf->PendingSequel |= 2; }
void DoSequelLast(TRF* rf) { rf->PendingSequel |= 4; }

void PutTexts(TRF* rf, bool frames) {
  TGroupBy* level = CurLevel(rf);
  const bool head = rf->KeyLayerKind == 0;
  const int mask = rf->PendingSequel == 0 ? 7 : rf->PendingSequel;
  const TGroupTextKind before = head ? gtkBeforeHead : gtkBeforeTail;
  const TGroupTextKind after = head ? gtkAfterHead : gtkAfterTail;
  for (int bit = 0; bit < 3; ++bit) {
    if (!(mask & (1 << bit))) continue;
    const auto sequel = static_cast<TSequelType>(stFirst + bit);
    for (const auto& [kind, text] : {std::pair{before, &rf->PendingBefore}, std::pair{after, &rf->PendingAfter}}) {
      if (text->empty()) continue;
      TFrmTextOrFrame& slot = level->Text(kind, sequel);
      slot.Empty();
      slot.Text = *text;
      slot.IsFrameName = frames;
    }
  }
  if (head)
    level->DefaultHeadText = false;
  else if (!frames || !rf->PendingBefore.empty() || !rf->PendingAfter.empty())
    rf->TailTextsGiven = true;
}
void FinishTexts(TRF* rf) { PutTexts(rf, false); }
void FinishFrames(TRF* rf) { PutTexts(rf, true); }

// ROWSLESS <count> <hide type>, with FORROWS and FORPARTS: a rule of the head or the tail.
void DoRowsLess(TRF* rf) {
  rf->PendingLessKind = rekVisible;
  rf->PendingLess = TLessCond{};
  rf->PendingLess.RowCount = ReadInt(rf);
  rf->PendingLess.HideType = ResolveRowHideType(rf->RepType, StrToRowHideType(rf->NextArg()));
}
void DoRowsLessForRows(TRF* rf) {
  rf->PendingLessKind = StrToRowExistKind(rf->NextArg()) == rekExist ? rekExist : rekVisible;
}
void DoRowsLessForParts(TRF* rf) {
  std::vector<DStr> words;
  SplitToStrings(words, rf->NextArg(), ',');
  for (DStr& w : words) {
    TrimBlanks(w);
    int offset = 0;
    const TGroupLayer layer = StrToGroupLayer(w, offset);
    if (layer != glNone) rf->PendingLess.Layers.Include(layer);
  }
}
void FinishRowsLess(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  // Head: existing rows (two slots), visible rows (two); then the same for the tail.
  const std::size_t first = (rf->KeyLayerKind == 0 ? 0 : 4) + (rf->PendingLessKind == rekVisible ? 2 : 0);
  TLessCond& a = level->LessConds[first];
  (a.HideType == rhtNone ? a : level->LessConds[first + 1]) = rf->PendingLess;
}

// MIN and MAX: Rows or SubRows and a count (MAX: and an action); the level restarts the sub-row
// counter.

void DoMax(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  level->MaxMeasure = KeyArgWordToOrd(parGroupByMax, 0, rf->NextArg()) == 1 ? rgmSubRows : rgmRows;
  level->MaxCount = ReadInt(rf);
  const int action = KeyArgWordToOrd(parGroupByMax, 2, rf->NextArg());
  level->MaxAction = action >= rgaNewGroup && action <= rgaShow ? static_cast<TRowGrpConstrAction>(action) : rgaNewGroup;
  SetCountMeasure(rf, level, level->MaxMeasure);
}

void DoContinue(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  level->ContinueNextPart = KeyArgWordToBool(parGroupByContinue, 0, rf->NextArg());
  if (level->ContinueNextPart) rf->GroupContinuation = rf->ContinuedPart = true;
}

// LEVEL and its sub-keys: the outline flag, the hide type of the level's rows, the conditions that
// hide rows of chosen levels, and the range of the level's layers.
void DoLevel(TRF* rf) { ChooseLevel(rf)->Outline = true; }
void DoLevelRows(TRF* rf) {
  CurLevel(rf)->RowsHide = ResolveRowHideType(rf->RepType, StrToRowHideType(rf->NextArg()));
}
void DoLevelHide(TRF* rf) { CurLevel(rf)->RowsHide = rhtHide; }
void DoLevelRowsIf(TRF* rf) {
  TLevelHideCond cond;
  cond.Code = ShareCode(CompileExpression(rf, rf->NextArg()));
  CurLevel(rf)->LevelHideConds.push_back(std::move(cond));
  rf->CurPart->GroupState->HasLevelHideConds = true;
}
void DoRowsIfInLevel(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  const DStr which = rf->NextArg();
  TLevelAndHide pair;
  if (EqualText(which, "BODY"))
    pair.Level = -1;
  else if (EqualText(which, "CURLEVEL"))
    pair.Level = level->Index();
  else
    pair.Level = DStrToIntDef(which, -2);
  pair.HideType = ResolveRowHideType(rf->RepType, StrToRowHideType(rf->NextArg()));
  if (!level->LevelHideConds.empty()) level->LevelHideConds.back().Pairs.push_back(pair);
}
void DoLevelFrom(TRF* rf) {
  TGroupBy* level = CurLevel(rf);
  DStr word = rf->NextArg();
  TrimBlanks(word);
  // "Body:n": the first n body rows of each group stay outside the level's outline.
  if (DStartsText("BODY:", word)) {
    level->FromLayer = glBody;
    level->FromBodySkip = DStrToIntDef(word.substr(5), 0);
    return;
  }
  int offset = 0;
  const TGroupLayer layer = StrToGroupLayer(word, offset);
  if (layer != glNone) level->FromLayer = layer;
  level->FromBodySkip = layer == glBody ? offset : 0;
}
void DoLevelTo(TRF* rf) {
  int offset = 0;
  const TGroupLayer layer = StrToGroupLayer(rf->NextArg(), offset);
  if (layer != glNone) CurLevel(rf)->ToLayer = layer;
}

// FRAME, FRAMECOVER, FRAMENO, FRAMECOVERNO <name> <style> <text>: a named text insert that heads,
// tails and samples use (the text first, the style second; the old keys and the cover marked).
void SetFrameKey(TRF* rf, bool oldKey, bool cover) {
  const DStr name = rf->NextArg();
  const DStr style = rf->NextArgRaw();
  const DStr text = rf->NextArgRaw();
  rf->Frames->SetFrame(name, text, style, oldKey, cover);
}
void DoFrame(TRF* rf) { SetFrameKey(rf, true, false); }
void DoFrameCover(TRF* rf) { SetFrameKey(rf, true, true); }
void DoFrameNo(TRF* rf) { SetFrameKey(rf, false, false); }
void DoFrameCoverNo(TRF* rf) { SetFrameKey(rf, false, true); }

// BREAKPAGE MayBeNext: a later part of the file may break its sheet into pages.
void DoBreakPage(TRF* rf) { rf->BreakPageMayFollow = KeyArgWordToBool(keyBreakPage, 0, rf->NextArg()); }

void DoNewHeadBy(TRF* rf) { rf->CurPart->GroupState->NewTableLevel = UpperStr(rf->NextArg()); }

void DoMin(TRF* rf) {
  TGroupBy* level = ChooseLevel(rf);
  level->MinMeasure = KeyArgWordToOrd(keyMin, 0, rf->NextArg()) == 1 ? rgmSubRows : rgmRows;
  level->MinCount = ReadInt(rf);
  SetCountMeasure(rf, level, level->MinMeasure);
}

// BREAK <when> <how>: None, or AfterAll with an offset, and the kind of break after each group.
void DoBreak(TRF* rf) {
  TGroupBy* level = ChooseLevel(rf);
  level->SheetNameText.reset();
  DStr rest;
  const int when = KeyArgWordOrPrefix(keyBreak, 0, rf->NextArg(), rest);
  if (when != 1) {
    level->BreakType = btNone;
    rf->SkipArgs(1);
    return;
  }
  TrimBlanks(rest);
  int sign = 1;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    sign = rest[0] == '-' ? -1 : 1;
    rest.erase(0, 1);
    TrimBlanks(rest);
  }
  // A bare number is taken as positive.
  level->BreakOffset = sign * DStrToIntDef(rest, 0);
  DStr name;
  const DStr how = rf->NextArgRaw();
  const int kind = KeyArgWordOrPrefix(keyBreak, 1, how, name);
  level->BreakType = kind >= btNone && kind <= btFile ? static_cast<TBreakType>(kind) : btNone;
  if (level->BreakType != btSheet) return;
  // The sheet name is compiled when the key runs: the build's hooks come only with the prepare.
  // Without a name the text is empty: the sheet writer names the sheet "Лист" with its number,
  // as "Лист[?SheetNum]" would.
  if (name.empty()) {
    level->SheetNameText = std::make_shared<TFormatCommands>(rf);
    return;
  }
  if (const auto& compile = rf->CurPart->GroupState->Hooks.CompileFrame) {
    level->SheetNameText = compile(name);
    return;
  }
  TFormatCommands* list = CompileFormatString(name, rf, false, false, false, false, false);
  if (list)
    level->SheetNameText =
        std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
}

}  // namespace qor
