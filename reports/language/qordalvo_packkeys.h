#pragma once
// PACK and PACKVAR with their sub-keys: the pack definitions of columns (run form) and the pack
// variables (part) that the record reading and the passes apply.

namespace qor {
class TRF;

void DoPack(TRF* rf);
void DoPackVar(TRF* rf);
void DoPackSum(TRF* rf);
void DoPackAverage(TRF* rf);
void DoPackInverse(TRF* rf);
void DoPackStart(TRF* rf);
void DoPackBetween(TRF* rf);
void DoPackFinal(TRF* rf);
void DoPackEqualHide(TRF* rf);
void DoPackEmptyHide(TRF* rf);
void DoPackFirstAndLast(TRF* rf);
void DoPackRange(TRF* rf);
void DoPackInRangeBetween(TRF* rf);
void DoPackFormat(TRF* rf);
void DoPackClearBy(TRF* rf);
void DoPackCol(TRF* rf);
}  // namespace qor
