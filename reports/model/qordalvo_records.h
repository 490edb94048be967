#pragma once
// Record navigation of a report part over its main source and the nested sources linked to it:
// which source gives the current row, how the columns read it, when the data ends, and which
// sources are re-opened per record or per group. Packing and crosses are reached through the
// part's empty places until their models come.

#include "reports/language/dalvostr.h"

namespace qor {

class TRF;
class TReportPart;
class TDalvoData;

void ReadNextRecord(TRF* rf);
void AdvanceSources(TRF* rf);
void PositionNestedSources(TRF* rf);
bool MatchesMaster(TRF* rf, int sourceIndex);
void BeginRecordRead(TRF* rf);
bool PackBoundaryReached(TReportPart* part);
// The record just read joins the row being packed.
void PackRecordColumns(TRF* rf);
// Tables read again while a part is walked (REFRESHBY). A pass starts: the main source's own
// statement and the tables bound per record read for the first record; the next main record is
// the pass's first (the tables bound to a level read for it: ReadNextRecord). Per record: the
// part's nested tables when the main source moves on; the run form's (OPEN) for every row, with
// the row's columns (preferColumns) or, at the pass's start, the first record's fields.
void StartPassTables(TRF* rf);
// At a group change: the run form's tables bound to a level whose group the row's main record
// begins (the one rule: see DecideGroupTables).
void ReadGroupTables(TRF* rf);
void ReadRecordTables(TRF* rf);
void ReadRowTables(TRF* rf, bool preferColumns);
void ResolveSourceLinks(TRF* rf);
int FindSourceFieldIndex(TRF* rf, int sourceIndex, DView name);

// The run form's record reads (its build steps): calculated columns of one kind, the internal
// ones, the constant ones.
void CalcColumns(TRF* rf, int sourceKind);
// The part's kinds of calculated columns (CalcKinds) from the columns made: a declaration whose
// kind a later sub-key changed, or a group key whose calculation the grouping code moved before the
// group test, leaves the declared bits behind.
void DetectCalcKinds(TReportPart* part);
void CalcInternalColumns(TRF* rf);
void SetConstColumns(TRF* rf);

}  // namespace qor
