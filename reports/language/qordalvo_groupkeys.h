#pragma once
// Grouping, head and tail keys: GROUPBY adds a level and makes it current; HEAD, TAIL, MIN and
// BREAK act on level 0 at the top of the script and on the current level inside GROUPBY.

namespace qor {
class TRF;

void DoGroupBy(TRF* rf);
void DoHead(TRF* rf);
void DoTail(TRF* rf);
void FinishTail(TRF* rf);
// The cell properties of the column-number row (Legend false: NC keys) or of the totals legend
// (LEG keys) of the current level.
template <bool Legend> void DoStyleColor(TRF* rf);
template <bool Legend> void DoStyleBgColor(TRF* rf);
template <bool Legend> void DoStyleFont(TRF* rf);
template <bool Legend> void DoStyleSize(TRF* rf);
template <bool Legend> void DoStyleFontStyle(TRF* rf);
template <bool Legend> void DoStyleRotate(TRF* rf);
// The shared pending border value of NCBORDER, NCMARG, LEGBORDER, LEGMARG, MARG under PAGE (and
// the colour and line-style keys): exec reads it and clears the side bits; finish gives it to the
// chosen sides (all four when none) of the target the occurrence's top-level key picks.
void DoPendingBorderWidth(TRF* rf);
void DoPendingBorderColor(TRF* rf);
void DoPendingBorderStyle(TRF* rf);
void FinishPendingBorderWidth(TRF* rf);
void FinishPendingBorderColor(TRF* rf);
void FinishPendingBorderStyle(TRF* rf);
// The finish of the four NC border keys: the column-number row's cell style.
void FinishNumColsBorder(TRF* rf);
// COLOR ... MARG under HEAD and TAIL: an entry of the level's HeadStyleKeys or TailStyleKeys;
// the finish of the border-like ones takes the sides given (all four when none).
void DoLevelStyleKey(TRF* rf);
void FinishLevelStyleBorder(TRF* rf);
void DoLegendAlign(TRF* rf);
void DoLegendWrap(TRF* rf);
void DoBreak(TRF* rf);
void DoMin(TRF* rf);
void DoMax(TRF* rf);
void DoContinue(TRF* rf);
void DoNewHeadBy(TRF* rf);
void DoBreakPage(TRF* rf);
void DoFrame(TRF* rf);
void DoFrameCover(TRF* rf);
void DoFrameNo(TRF* rf);
void DoFrameCoverNo(TRF* rf);
void DoLevel(TRF* rf);
void DoLevelRows(TRF* rf);
void DoLevelHide(TRF* rf);
void DoLevelRowsIf(TRF* rf);
void DoRowsIfInLevel(TRF* rf);
void DoLevelFrom(TRF* rf);
void DoLevelTo(TRF* rf);
void DoHeadShowing(TRF* rf);
void DoHeadHide(TRF* rf);
void DoHeadShowingTotal(TRF* rf);
void DoHeadShowTotal(TRF* rf);
void DoHeadSeps(TRF* rf);
void DoHeadNumCols(TRF* rf);
// The column-number font's character widths exist once NUMCOLS and its NC keys have run.
void FinishHeadNumCols(TRF* rf);
void DoNumColsSeps(TRF* rf);
void DoCopy(TRF* rf);
void DoCopyDown(TRF* rf);
void DoCopyTextFirst(TRF* rf);
void DoCopyTextBetween(TRF* rf);
void DoCopyTextLast(TRF* rf);
void DoHeadShowingGroup(TRF* rf);
void DoHeadShowGroup(TRF* rf);
void DoHeadHideGroup(TRF* rf);
void DoHeadUseTotal(TRF* rf);
void DoTexts(TRF* rf);
void FinishTexts(TRF* rf);
void FinishFrames(TRF* rf);
void DoSequelFirst(TRF* rf);
void DoSequelNext(TRF* rf);
void DoSequelLast(TRF* rf);
void DoRowsLess(TRF* rf);
void FinishRowsLess(TRF* rf);
void DoRowsLessForRows(TRF* rf);
void DoRowsLessForParts(TRF* rf);
void DoTailShowing(TRF* rf);
void DoTailHide(TRF* rf);
void DoTailSeps(TRF* rf);
void DoTailShowingHead(TRF* rf);
void DoTailShowHead(TRF* rf);
void DoLegend(TRF* rf);
void DoLegendFrom(TRF* rf);
void DoLegendTo(TRF* rf);
}  // namespace qor
