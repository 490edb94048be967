#pragma once
// Record navigation of a report part over its main source and the nested sources linked to it:
// which source gives the current row, how the columns read it, when the data ends, and which
// sources are re-opened per record or per group. Packing and crosses are reached through the
// part's empty places until their models come.
//
// When a calculated column is computed, one rule for every column whatever the statements say:
// - An unpacked row computes its row columns (FORALLROW) with its record, before the sources move
//   on; the default kind after the group change, AFTERALL last. A packed row computes its row
//   columns once its records joined.
// - A statement read again (a nested table per record or per level, a table opened apart per
//   record or per level, the pass's start) that names a calculated column, itself or through the
//   columns its formula names, runs with the value that column has for the row it is read for:
//   what it names is computed with the record, before the move, whatever its kind, and its own
//   time skips it. So every such statement runs after the row's record is read: the tables per
//   record, and the pass's start, at a main record's row before the move.
// - FieldVal reads the record the row is about (a nested row: its own record, and its main
//   record for the main source's fields), also once the sources moved on. A packed row is about
//   its first records, as its unpacked columns show them: the first record of every source that
//   joined it; a key computed before the move reads the record being read.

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
// Tables read again while a part is walked (REFRESHBY); which reads when is told in one place,
// beside them (qordalvo_records.cpp). A pass starts: the main source's own statement; the next
// main record is the pass's first (the tables per record, the run form's (OPEN) too, and those
// bound to a level read for it: ReadNextRecord).
void ReadTablesAtPassStart(TRF* rf);
// A group of the level (and of every deeper one) begins at the row: the run form's tables bound to
// those levels, with the row's values (also at the part's first row, level 0).
void ReadOpenedGroupTables(TRF* rf, int level);
// A main record's row, before the sources move on: the part's nested tables bound per record.
void ReadNestedRecordTables(TRF* rf);
// A row begins: the run form's tables bound per record, when a main record begins the row.
void ReadOpenedRecordTables(TRF* rf);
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
