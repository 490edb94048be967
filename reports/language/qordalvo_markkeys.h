#pragma once
// MARK and its sub-keys: the marks of the current part, their cases and what each case sets.

namespace qor {
class TRF;

void DoMark(TRF* rf);
void FinishMark(TRF* rf);
void DoMarkFor(TRF* rf);
void DoMarkForLevel(TRF* rf);
void DoMarkCase(TRF* rf);
void DoMarkElse(TRF* rf);
void DoMarkColor(TRF* rf);
void DoMarkBgColor(TRF* rf);
void DoMarkFont(TRF* rf);
void DoMarkSize(TRF* rf);
void DoMarkStyle(TRF* rf);
void DoMarkRotate(TRF* rf);
void DoMarkRow(TRF* rf);

}  // namespace qor
