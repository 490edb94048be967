#pragma once
// Calculated-field and numbering keys: CALCFIELD declares a calculated column computed at the
// moment its sub-key names; PP and GP declare numbering columns whose formulas call the counter
// functions of the grouping levels.

#include "platform/db/fieldtype.h"
#include "reports/language/dalvostr.h"

namespace qor {
class TRF;

// DATE, FLOAT, INTEGER, BOOLEAN, STRING (any case); any other word ends the run with
// recBadFieldType.
TFieldType TypeWordToFieldType(TRF* rf, DView word);
// Adds a declaration to the current part: computed with the row (rowLevel) or last.
void AddCalcFieldDef(TRF* rf, DView name, DView typeWord, DView formula, bool rowLevel);
// The formula a numbering occurrence generates (and the type word it ends with).
DStr NumberingFormula(const struct TNumberingKey& key, DStr& typeWord);

void DoCalcField(TRF* rf);
void DoCalcFieldForEachRec(TRF* rf);
void DoCalcFieldForAllRow(TRF* rf);
void DoCalcFieldAfterAll(TRF* rf);
void DoPP(TRF* rf);
void DoGP(TRF* rf);
void FinishNumbering(TRF* rf);
void DoNumberingName(TRF* rf);
void DoNumberingType(TRF* rf);
void DoNumberingFormula(TRF* rf);
void DoNumberingForRows(TRF* rf);
void DoNumberingCap(TRF* rf);
void DoNumberingAlign(TRF* rf);
void DoNumberingLeadZero(TRF* rf);

}  // namespace qor
