#pragma once
// CROSS (and its older name HORIZONTAL) with its sub-keys: the crosses of the current part, their
// head and body fields, cases, order and grid bounds.

namespace qor {
class TRF;

void DoCross(TRF* rf);
void FinishCross(TRF* rf);
void DoCrossMainHeadCount(TRF* rf);
void DoCrossFormula(TRF* rf);
void DoCrossArrange(TRF* rf);
void DoCrossOrderBy(TRF* rf);
void DoCrossOrder(TRF* rf);
void DoCrossFixColsCount(TRF* rf);
void DoCrossFixRowsCount(TRF* rf);
void DoCrossMinColsCount(TRF* rf);
void DoCrossMaxColsCount(TRF* rf);
void DoCrossMinRowsCount(TRF* rf);
void DoCrossMaxRowsCount(TRF* rf);
void DoCrossDirection(TRF* rf);
void DoCrossFillEmpty(TRF* rf);
void DoCrossCase(TRF* rf);
void DoCrossCasesByTable(TRF* rf);
void DoCrossElse(TRF* rf);
}  // namespace qor
