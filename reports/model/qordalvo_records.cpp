#include "reports/model/qordalvo_records.h"

#include <algorithm>
#include <vector>

#include "data/qordbintf.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_crosses.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

namespace {

TDalvoDatas* Sources(TRF* rf) { return rf->CurPart->Datas; }
TDalvoData* Source(TRF* rf, int i) { return Sources(rf)->GetItem(i); }

bool AtEnd(TDalvoData* d) { return !d || !d->Active() || d->Eof(); }

// Recomputes the matched flag of nested source i (and tells it).
bool Rematch(TRF* rf, int i) {
  TDalvoData* d = Source(rf, i);
  d->HasRecord = !AtEnd(d) && MatchesMaster(rf, i);
  return d->HasRecord;
}

void MainNext(TRF* rf) {
  TDalvoData* m = Source(rf, 0);
  if (m && m->Active() && !m->Eof()) m->Next();
  if (m) m->HasRecord = !AtEnd(m);
  ++rf->CurPart->MainRecordsRead;
}

void ReadColumn(TRF* rf, TCol* c) {
  TDalvoData* d = Source(rf, c->SourceIndex);
  TDalvoField* f = c->Field;
  if (!f && d) f = d->FieldByName(c->FieldName);
  // An empty main source's one row is of no record: its fields are empty, not Null.
  if (f && !AtEnd(d))
    f->GetValue(*c->ValueRef);
  else
    *c->ValueRef = Variant();
  c->HasRecordValue = true;
  // An unpacked row's cell received this record, Null or not (its totals count it as existing);
  // a packed row counts its records as they join it.
  if (!rf->CurPart->Packing) c->PackField.Count = 1;
}

bool CalcBeforeMove(const TReportPart* part, const TCol* c) {
  const std::vector<TCol*>& early = part->CalcBeforeMove;
  return std::find(early.begin(), early.end(), c) != early.end();
}

// One calculated column for the record: the formula's current column is the one it computes. The
// record it follows (CalcOrigin, told before the walk from the names its formula quotes) grows with
// what it read: a formula that names its column only when it runs (VarVal, a name built with "+"),
// or reads a column that does, follows a nested record once it read one, as the literal name does.
void CalcColumn(TRF* rf, TCol* c, bool countRecord) {
  rf->CurCol = c;
  struct TStopTelling {
    TRF* RF;
    ~TStopTelling() { RF->ReadOrigin = -1; }
  } const stop{rf};
  rf->ReadOrigin = c->CalcOrigin;
  c->CalcProps.Code->Execute(*c->ValueRef);
  c->CalcOrigin = static_cast<TValueOrigin>(std::max<int>(c->CalcOrigin, rf->ReadOrigin));
  if (countRecord)
    ++c->PackField.Count;
  else
    c->HasRecordValue = true;
}

// The caller's current column comes back, also when a formula ends the run.
struct TCurColGuard {
  TRF* RF;
  TCol* Saved;
  ~TCurColGuard() { RF->CurCol = Saved; }
};

// The columns computed with the record, before the sources move on (CollectCalcBeforeMove: an
// unpacked row's row columns, what the statements read again name, the keys a level-bound table's
// group test reads), in calculation order; their own time skips them, so a key and what it read
// are of one record, and a statement reads what it names for its row.
void CalcColumnsBeforeMove(TRF* rf) {
  TReportPart* part = rf->CurPart;
  const TCurColGuard guard{rf, rf->CurCol};
  for (TCol* c : part->CalcBeforeMove) {
    // A heading value's body column computes once its heading value has a record.
    if (c->Hor && c->Hor->RecordCount == 0 && part->GroupState->HasCrosses) continue;
    CalcColumn(rf, c, true);
  }
}

void RunCalc(TRF* rf, int kind, bool countRecord) {
  TReportPart* part = rf->CurPart;
  const TCurColGuard guard{rf, rf->CurCol};
  const bool early = !part->CalcBeforeMove.empty();
  for (int i = 0; i < part->CalcCols->Count(); ++i) {
    TCol* c = part->CalcCols->GetItem(i)->Col;
    if (!c || c->CalcProps.Source != kind || !c->CalcProps.Code) continue;
    if (early && CalcBeforeMove(part, c)) continue;
    // A heading value's body column computes once its heading value has a record.
    if (c->Hor && c->Hor->RecordCount == 0 && part->GroupState->HasCrosses) continue;
    CalcColumn(rf, c, countRecord);
  }
}

bool HasCalcKind(TRF* rf, int kind) { return rf->CurPart->HasCalcKind(kind); }

}  // namespace

int FindSourceFieldIndex(TRF* rf, int sourceIndex, DView name) {
  TDalvoData* d = Source(rf, sourceIndex);
  if (!d) return -1;
  if (const std::size_t dot = name.find('.'); dot != DView::npos) name = name.substr(dot + 1);
  for (int i = 0; i < d->Fields->Count(); ++i)
    if (EqualText(d->Fields->GetItem(i)->Name, name)) return i;
  return -1;
}

void ResolveSourceLinks(TRF* rf) {
  TReportPart* part = rf->CurPart;
  const std::size_t n = part->LinkFieldsMain.size();
  part->LinkIndexMain.assign(n, {});
  part->LinkIndexLinked.assign(n, {});
  for (std::size_t i = 1; i < n; ++i) {
    const auto& mains = part->LinkFieldsMain[i];
    const auto& linked = part->LinkFieldsLinked[i];
    const std::size_t count = linked.size();
    for (std::size_t k = 0; k < count; ++k) {
      part->LinkIndexMain[i].push_back(k < mains.size() ? FindSourceFieldIndex(rf, 0, mains[k]) : -1);
      part->LinkIndexLinked[i].push_back(FindSourceFieldIndex(rf, static_cast<int>(i), linked[k]));
    }
  }
}

bool MatchesMaster(TRF* rf, int sourceIndex) {
  TReportPart* part = rf->CurPart;
  const std::size_t i = static_cast<std::size_t>(sourceIndex);
  if (i >= part->LinkIndexLinked.size()) return true;
  TDalvoData* main = Source(rf, 0);
  TDalvoData* nested = Source(rf, sourceIndex);
  for (std::size_t k = 0; k < part->LinkIndexLinked[i].size(); ++k) {
    const int mi = part->LinkIndexMain[i][k], ni = part->LinkIndexLinked[i][k];
    // An unresolved name reads as an empty text on its side.
    const DStr a = mi >= 0 ? main->Fields->GetItem(mi)->AsString() : DStr();
    const DStr b = ni >= 0 ? nested->Fields->GetItem(ni)->AsString() : DStr();
    if (a != b) return false;
  }
  return true;
}

void PositionNestedSources(TRF* rf) {
  TDalvoDatas* list = Sources(rf);
  if (list->Count() == 0) return;
  list->GetItem(0)->HasRecord = !AtEnd(list->GetItem(0));
  for (int i = 1; i < list->Count(); ++i) Rematch(rf, i);
}

namespace {

// Tables read again while the part is walked (REFRESHBY): what each kind reads, when, and with
// which values. Nothing else runs their statements. Every one runs with the row's calculated
// columns its statement names already computed (CollectCalcBeforeMove): a main record's row reads
// after its columns are read and computed, before the sources move on.
// - The part's nested table bound per record: at every main record's row, with the record's
//   fields, before the sources move on to its nested rows (ReadNestedRecordTables).
// - The part's nested table bound to level L: at a main record that starts a row (every main
//   record; packed, the row's first record) and begins a group of L, or of a level outside it, by
//   its keys or EACHROW (the pass's first record begins every level); before the sources move on,
//   with the record's fields, so that the record's nested rows are the new group's
//   (ReadNestedGroupTables). A later record of the group reads nothing, whatever its statement
//   would say. A MAX cut continues the group it cuts (the rows the table served would show
//   twice); a group a nested key begins on a nested row has no main record to read for: the table
//   keeps its rows until a main record begins a group of its level.
// - The run form's table (OPEN) bound per record: at every row a main record begins, with the
//   row's values, never on a nested row, whose main values are empty (ReadOpenedRecordTables); for
//   the pass's start, at its first record's row before the move, with its fields (the part's head
//   may show the table).
// - The run form's table bound to level L: at every group of L, whatever begins it (the part's
//   first row, keys, EACHROW, a MAX cut, a nested key): at the group change, after the closing
//   group's tails (which may show it), with the row's values (ReadOpenedGroupTables).
// An empty main source reads nothing for a record.

// The values a table's statement is expanded with: the fields of the main record the walk stands
// on, or the row's columns (the main source may have moved on).
enum TStatementValues { svMainRecord, svRow };

// Runs the table's statement and opens it again. The data layer's query takes back, when it
// closes, the statement it was opened with: it is closed before it gets the new one, or the old
// one would run again.
void RunTable(TDalvoData* d, TStatementValues values) {
  if (!d || !d->DataSet || !d->RefreshSQL) return;
  const DStr sql = d->RefreshSQL->Evaluate(0, 10, 0, values == svRow, nullptr, -1);
  d->DataSet->Close();
  if (IPtr<IQueryControl> q = d->GetQueryControl()) q->SetSQLText(FromDStr(sql));
  d->Reopen();
}

bool BoundPerRecord(const TDalvoData* d) { return d->RefreshSQL && d->RefreshLevel == -1; }
bool BoundFromLevel(const TDalvoData* d, int level) { return d->RefreshSQL && d->RefreshLevel >= level; }

// A main record that would start the next packed row: a key column of the main source differs
// from the row being read (PackBoundaryReached's test, before the sources move on).
bool PackKeysDiffer(const TReportPart* part) {
  for (const TCol* c : part->Cols->RecordLists().PackKeys)
    if (c->SourceIndex == 0 && !VarSameValue(c->RecValue, c->Value)) return true;
  return false;
}

// At a main record, before the sources move on: the part's nested tables bound to a level whose
// group the record begins.
void ReadNestedGroupTables(TRF* rf) {
  TReportPart* part = rf->CurPart;
  if (AtEnd(Source(rf, 0))) return;  // an empty main source: no record to read for
  TGroupPartState& st = *part->GroupState;
  int level = -1;
  if (part->FirstMainRecord) {
    part->FirstMainRecord = false;
    level = 0;
  } else if (!part->Packing) {
    st.AfterNestedRow = part->AfterNestedRow;
    level = part->GroupBys->KeyBreakLevel(st, TGroupBys::kcLastRow);
  } else if (part->PackReadCount >= 1 && PackKeysDiffer(part)) {
    // The record starts the next packed row: its group is told against the row being read.
    level = part->GroupBys->KeyBreakLevel(st, TGroupBys::kcPackedRow);
  }
  if (level < 0) return;  // a later record of the group, or one that joins the packed row
  TDalvoDatas* list = Sources(rf);
  for (int i = 1; i < list->Count(); ++i)
    if (TDalvoData* d = list->GetItem(i); BoundFromLevel(d, level)) RunTable(d, svMainRecord);
}

void ReadOpenedTables(TRF* rf, bool (*bound)(const TDalvoData*, int), int level, TStatementValues values) {
  for (int i = 0; i < rf->OpenDatas->Count(); ++i)
    if (TDalvoData* d = rf->OpenDatas->GetItem(i); bound(d, level)) RunTable(d, values);
}

bool PerRecord(const TDalvoData* d, int) { return BoundPerRecord(d); }

// A main record's row was read and computed; the sources have not moved on: the tables read for the
// record (see above).
void ReadMainRecordTables(TRF* rf) {
  TReportPart* part = rf->CurPart;
  if (part->ReopenPerRecord && !AtEnd(Source(rf, 0))) {
    ReadNestedRecordTables(rf);
    for (int i = 1; i < Sources(rf)->Count(); ++i) Rematch(rf, i);
  }
  if (part->PassStartTablesPending) {
    part->PassStartTablesPending = false;
    if (part->ExtraReopenPerRecord) ReadOpenedTables(rf, PerRecord, -1, svMainRecord);
  }
  if (part->ReopenPerLevel) ReadNestedGroupTables(rf);
}

}  // namespace

void AdvanceSources(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TDalvoDatas* list = Sources(rf);
  if (list->Count() < 2) {
    MainNext(rf);
    return;
  }
  part->PreviousSource = part->CurrentSource;
  int i = part->CurrentSource;
  bool advanceFirst = i > 0;
  if (i == 0) i = 1;
  for (; i < list->Count(); ++i) {
    TDalvoData* d = list->GetItem(i);
    if (advanceFirst && !AtEnd(d)) d->Next();
    advanceFirst = false;
    if (!AtEnd(d)) {
      if (Rematch(rf, i)) {
        part->CurrentSource = i;
        return;
      }
    } else {
      d->HasRecord = false;
    }
  }
  part->CurrentSource = 0;
  MainNext(rf);
  for (int k = 1; k < list->Count(); ++k) Rematch(rf, k);
}

namespace {

// The column takes part in the record of source: its own, or computed with every record.
bool BelongsTo(const TCol* c, int source) {
  return c->SourceIndex == source || c->CalcProps.Source == tsCalcInternal ||
         (c->CalcProps.Source == tsCalcInCrossBodyForEachRec && c->Hor && c->Hor->Cross()->SourceIndex == source);
}

// A record value joins the row: a packed column adds it up (the row value is its first value or
// its sum so far) and joins it to the row's text, any other keeps the row's first.
void PackValue(TRF* rf, TCol* c) {
  TPackField& f = c->PackField;
  if (!c->IsPacked) {
    if (f.Count < 1) c->Value = c->RecValue;
    ++f.Count;
    return;
  }
  AccumulatePackValue(f, c->RecValue);
  TColPackFormatter fmt(rf, c, -1);
  CollectPackValue(f, c->RecValue, fmt);
  c->Value = f.Total;
}

// A packed row's keys computed before the move are its first record's (as its other unpacked
// columns are): the next record's group test compares with them, and their own time skips them.
void KeepEarlyCalcValues(TReportPart* part) {
  for (TCol* c : part->CalcBeforeMove) c->Value = c->RecValue;
}

// The field values of the record a source stands on; none when it stands on no record (a nested
// source past its rows).
std::vector<Variant> StandingRecord(TDalvoData* d, bool nested) {
  std::vector<Variant> out;
  if (!d->Active() || (d->Eof() && d->Bof()) || (nested && AtEnd(d))) return out;
  out.reserve(static_cast<std::size_t>(d->Fields->Count()));
  for (int k = 0; k < d->Fields->Count(); ++k) out.push_back(d->Fields->GetItem(k)->AsVariant());
  return out;
}

// FieldVal reads the record the row is about, also once the sources moved on: each source's field
// values as the row was read (an unpacked row; the main record's, and the row's own source's; other
// nested sources have no record for the row).
void KeepRowRecord(TRF* rf) {
  TReportPart* part = rf->CurPart;
  if (part->Packing) return;
  TDalvoDatas* list = Sources(rf);
  for (int i = 0; i < list->Count(); ++i) {
    TDalvoData* d = list->GetItem(i);
    d->RowRecordKept = true;
    d->RowRecord.clear();
    if (i == 0 || i == part->CurrentSource) d->RowRecord = StandingRecord(d, i != 0);
  }
}

// A packed row is about its first records, as its unpacked columns show them: FieldVal reads the
// first record of every source that joined the row (the main one: the record held back at the row
// before's boundary, when there was one). While the row's records are read it reads the record
// being read, so a key computed before the move is its record's own.
void StartPackedRowRecord(TReportPart* part, TDalvoDatas* list) {
  for (int i = 0; i < list->Count(); ++i) {
    TDalvoData* d = list->GetItem(i);
    d->RowRecordKept = false;
    d->RowRecord.clear();
    if (i == 0 && part->PackPending) d->RowRecord = std::move(part->HeldRecord);
  }
  part->HeldRecord.clear();
}

// The record just read (of PreviousSource) joins the packed row, or waits for the next one.
void JoinPackedRowRecord(TRF* rf, std::vector<Variant> record, bool waits) {
  TReportPart* part = rf->CurPart;
  if (waits) {
    part->HeldRecord = std::move(record);
    return;
  }
  if (TDalvoData* d = Sources(rf)->GetItem(part->PreviousSource); d->RowRecord.empty()) d->RowRecord = std::move(record);
}

}  // namespace

void BeginRecordRead(TRF* rf) {
  TReportPart* part = rf->CurPart;
  if (part->GroupState->HasCrosses) MarkHeldBackCrossHeads(part);
  TCols* cols = part->Cols;
  // A main record that nested rows follow: its fields' values are kept over them.
  const bool keepMain = !part->Packing && part->PreviousSource == 0 && part->CurrentSource > 0;
  part->AfterNestedRow = !part->Packing && part->PreviousSource > 0;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (keepMain && c->HoldsMainValue()) c->MainValue = c->Value;
    c->PrevValue = std::move(c->Value);  // the value leaves Empty (no copy of its text)
    c->PackText.clear();
    c->PackTextReady = false;
    if (part->Packing) {
      ResetPackFieldValues(c->PackField);
      c->ValueRef = &c->RecValue;
    } else {
      c->ValueRef = &c->Value;
      c->PackField.Count = 0;  // the row's record, when it comes, is the cell's one record
    }
  }
  // The record held back at the last row's boundary starts this one; its values stay in every
  // column meanwhile, so the items' formats read the same record as those of the records after.
  if (part->Packing && part->PackPending) {
    for (int i = 0; i < cols->Count(); ++i)
      if (TCol* c = cols->GetItem(i); c->HasRecordValue && BelongsTo(c, part->PreviousSource)) PackValue(rf, c);
    KeepEarlyCalcValues(part);
  }
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (part->Packing) *c->ValueRef = Variant();
    c->HasRecordValue = false;
  }
  cols->ClearTaken();
  if (part->Packing) StartPackedRowRecord(part, Sources(rf));
  part->PackReadCount = part->PackPending || !part->Packing ? 1 : 0;
}

bool PackBoundaryReached(TReportPart* part) {
  if (part->PreviousSource != 0) return false;
  for (const TCol* c : part->Cols->RecordLists().PackKeys) {
    if (c->SourceIndex == 0 && !VarSameValue(c->RecValue, c->Value)) {
      if (part->GroupState->HasCrosses) UndoCrossHeadCounts(part);
      return true;
    }
  }
  return false;
}

// Runs after AdvanceSources: the record just read is of the source it left (PreviousSource), not
// of the one it moved to, or a nested record would be lost and the main one packed twice.
void PackRecordColumns(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TCols* cols = part->Cols;
  const std::vector<TCol*>& own = cols->RecordLists().Own;
  // The body columns that took a record join in their places among the others.
  const std::vector<TCol*>& taken = cols->SortTakenByPlace();
  std::size_t k = 0;
  auto pack = [&](TCol* c) {
    if (c->HasRecordValue && BelongsTo(c, part->PreviousSource)) PackValue(rf, c);
  };
  for (TCol* c : own) {
    for (; k < taken.size() && taken[k]->ListPos < c->ListPos; ++k) pack(taken[k]);
    pack(c);
  }
  for (; k < taken.size(); ++k) pack(taken[k]);
}

void ReadNextRecord(TRF* rf) {
  TReportPart* part = rf->CurPart;
  // A held-back record starts a packed row; it is a main record's (PackBoundaryReached).
  part->RowSource = part->Packing && part->PackPending ? part->PreviousSource : part->CurrentSource;
  BeginRecordRead(rf);
  if (part->EndOfData) {
    part->PackPending = false;
  } else {
    TCols* cols = part->Cols;
    const bool hasInternal = HasCalcKind(rf, tsCalcInternal);
    // The column's value of the last record leaves unless the record is of another source; a
    // field of the record's source reads it. Answers whether the column keeps a record value.
    auto readOrEmpty = [&](TCol* c) {
      if (c->SourceIndex == part->CurrentSource) {
        if (c->ReadsField()) {
          ReadColumn(rf, c);
          return true;
        }
        if (c->CalcProps.Source == tsCalcConst) return c->HasRecordValue;
      } else if (c->CalcProps.Source != tsCalcInCrossBodyForEachRec) {
        return c->HasRecordValue;
      }
      *c->ValueRef = Variant();
      c->HasRecordValue = false;
      return false;
    };
    do {
      for (TCol* c : cols->RecordLists().Own) readOrEmpty(c);
      // A heading value's body columns hold a value only when it took a record (then they are
      // listed); the others are empty already.
      cols->KeepTaken(readOrEmpty);
      KeepRowRecord(rf);
      if (part->GroupState->HasCrosses) DetermineCrossHeads(rf, part);
      if (hasInternal) CalcInternalColumns(rf);
      // (never with packing)
      // Every row's, a nested one's too: their own time skips them.
      if (!part->CalcBeforeMove.empty()) {
        const TTickScope timed(rf->CalcTime);
        SetConstColumns(rf);  // a key may read them
        CalcColumnsBeforeMove(rf);
      }
      if (part->CurrentSource == 0) ReadMainRecordTables(rf);
      std::vector<Variant> record;
      if (part->Packing) record = StandingRecord(Source(rf, part->CurrentSource), part->CurrentSource != 0);
      AdvanceSources(rf);
      TDalvoData* main = Source(rf, 0);
      part->EndOfData = AtEnd(main);
      part->PackPending = part->Packing;
      if (!part->Packing) break;
      const bool waits = part->PackReadCount >= 1 && PackBoundaryReached(part);
      JoinPackedRowRecord(rf, std::move(record), waits);
      if (waits) break;  // the record waits
      ++part->PackReadCount;
      PackRecordColumns(rf);
      if (part->PackReadCount == 1) KeepEarlyCalcValues(part);
      part->PackPending = false;
    } while (!part->EndOfData);
  }
  if (part->Packing) {
    TDalvoDatas* list = Sources(rf);
    for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->RowRecordKept = true;
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      c->ValueRef = &c->Value;
      // AVERAGE: the sum over the records of the row, empty ones counted.
      if (c->IsPacked && c->PackField.Form == ftAverage && c->PackField.Count > 0 && !c->Value.IsEmpty() && !c->Value.IsNull())
        c->Value = VarDiv(c->Value, Variant(c->PackField.Count));
    }
  }
  SetConstColumns(rf);
  if (HasCalcKind(rf, tsCalcForAllRow_BeforeGroup)) {
    const TTickScope timed(rf->CalcTime);
    RunCalc(rf, tsCalcForAllRow_BeforeGroup, true);
  }
}

void ReadTablesAtPassStart(TRF* rf) {
  TReportPart* part = rf->CurPart;
  part->FirstMainRecord = true;
  part->PassStartTablesPending = true;
  TDalvoDatas* list = Sources(rf);
  for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->RowRecordKept = false;
  part->HeldRecord.clear();
  // The main source's own statement; the tables per record read at the first record's row.
  if (TDalvoData* d = list->Count() > 0 ? list->GetItem(0) : nullptr;
      d && (part->ReopenPerRecord || part->ReopenPerLevel) && d->RefreshSQL && d->RefreshLevel >= -1) {
    RunTable(d, svMainRecord);
    d->HasRecord = !AtEnd(d);
  }
}

void ReadOpenedGroupTables(TRF* rf, int level) {
  if (!rf->CurPart->ExtraReopenPerLevel || rf->CurPart->MainSourceEmpty) return;
  ReadOpenedTables(rf, BoundFromLevel, std::max(level, 0), svRow);
}

void ReadNestedRecordTables(TRF* rf) {
  TDalvoDatas* list = Sources(rf);
  for (int i = 1; i < list->Count(); ++i)
    if (TDalvoData* d = list->GetItem(i); BoundPerRecord(d)) RunTable(d, svMainRecord);
}

void ReadOpenedRecordTables(TRF* rf) {
  TReportPart* part = rf->CurPart;
  if (!part->ExtraReopenPerRecord || part->MainSourceEmpty || part->RowSource != 0) return;
  ReadOpenedTables(rf, PerRecord, -1, svRow);
}

void CalcColumns(TRF* rf, int sourceKind) {
  const TTickScope timed(rf->CalcTime);
  RunCalc(rf, sourceKind, true);
}
void DetectCalcKinds(TReportPart* part) {
  part->CalcKinds = 0;
  for (int i = 0; i < part->CalcCols->Count(); ++i)
    if (const TCol* c = part->CalcCols->GetItem(i)->Col) part->CalcKinds |= 1u << c->CalcProps.Source;
}

void CalcInternalColumns(TRF* rf) { RunCalc(rf, tsCalcInternal, false); }

void SetConstColumns(TRF* rf) {
  TReportPart* part = rf->CurPart;
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (TCol* c = part->Cols->GetItem(i); c->CalcProps.Source == tsCalcConst) *c->ValueRef = c->CalcProps.ConstValue;
}

}  // namespace qor
