#pragma once
// Bindings of the system's own routines: the Yes/No question, file selection, name lists, the
// default date and month arithmetic, dates and amounts in words, initials, words of a text, lookup
// refresh, the MD5 digest, the dispatch bridge, the DOS code page, and the dataset's fields by
// name (TDataSet.F and its five kin).

namespace qor {

void RegisterRoutineBindings();

}  // namespace qor
