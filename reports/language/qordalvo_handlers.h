#pragma once
// The report handler table: one entry (exec routine, finish routine) per key of the key table, in
// table order. Families not yet built have empty entries: their keys are walked (arguments passed
// over, sub-parameters recognised) and run nothing.

#include "reports/language/qordalvo_keys.h"

namespace qor {

// KeyCount entries.
const TKeyProc* DalvoHandlers();

// The text written by SAMPLE and ONSAMPLE: into the report's file (made when it has none),
// appended when APPEND is on and the file exists.
void WriteSampleText(TRF* rf, DView text);

}  // namespace qor
