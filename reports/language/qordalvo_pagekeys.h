#pragma once
// Page and width-constraint keys: PAGE with its paper, margin, width, repeated-column and header
// sub-keys, CONSTRAINT's limits, ASCII and CHARWIDTH. They only store settings: the horizontal
// pages of the run form and the writers read them.

namespace qor {
class TRF;

void FinishPage(TRF* rf);
void DoPageWidth(TRF* rf);
void DoPageConstraint(TRF* rf);
void DoPaper(TRF* rf);
void DoPaperWidth(TRF* rf);
void DoPaperHeight(TRF* rf);
void DoLandscape(TRF* rf);
void DoThrough(TRF* rf);
void DoTogether(TRF* rf);
void DoEmpty(TRF* rf);
void DoMirror(TRF* rf);
void DoHeader(TRF* rf);
void FinishHeader(TRF* rf);
void DoFooter(TRF* rf);
void FinishFooter(TRF* rf);
// FOR: the pending output-format filter of the occurrence being run.
void DoOutputFormatFor(TRF* rf);
void DoHeaderSpace(TRF* rf);
void DoMaxWidth(TRF* rf);
void DoMaxCols(TRF* rf);
void DoMaxMaskCols(TRF* rf);
void DoAscii(TRF* rf);
void DoCharWidth(TRF* rf);
// MARG with its side sub-keys: exec takes the pending width (points unless a unit is given, in
// twips) and clears the side bits; finish gives it to the chosen sides (all four when none) of
// the target of the occurrence's top-level key: PAGE's margins.
void DoPendingMargin(TRF* rf);
void FinishPendingMargin(TRF* rf);

}  // namespace qor
