#pragma once
// Page and width-constraint keys: PAGE with its paper, margin, width, repeated-column and header
// sub-keys, CONSTRAINT's limits, ASCII and CHARWIDTH. They only store settings: the horizontal
// pages of the run form and the writers read them.

#include <cstdint>

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {
class TRF;

// A length of a key in defUnit unless a unit suffix is given, in toUnit, truncated.
std::int32_t KeyLength(TRF* rf, DView text, TMeasUnit defUnit, TMeasUnit toUnit);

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
// MASKWIDTHES, MASKLEVELS, MASKCOLS: the widths, outline levels and visibility of mask columns.
void DoMaskWidthes(TRF* rf);
void DoMaskLevels(TRF* rf);
void DoMaskCols(TRF* rf);
// IFMORELINES with HORSEP and VERSEP: separator rules for cells of more lines (text output).
void DoIfMoreLines(TRF* rf);
void DoHorSep(TRF* rf);
void DoVerSep(TRF* rf);
// ROWHEIGHT (its FOR is DoOutputFormatFor): a row-height rule for the report's own format.
void DoRowHeight(TRF* rf);
void FinishRowHeight(TRF* rf);
void DoAscii(TRF* rf);
void DoCharWidth(TRF* rf);
}  // namespace qor
