/*
 * Holds the functions that report formulas can call and registers them with the script engine.
 * Each one gets its arguments as an array with the index of the last, and writes its answer to
 * result. What a formula is about comes from the global CurrentRF, through its current part,
 * column and grouping level, so an answer depends on when the formula runs. Entries pairs the
 * names and help texts with the functions, and both RegisterDalvoFuncs and DalvoFuncInfos read
 * that one table. The text routines at the end work on their arguments alone.
 */
#include "reports/language/qordalvo_funcs.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "core/qorcls.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_build.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_pages.h"
#include "script/qorroutines.h"

namespace qor {

namespace {

// ---- arguments

const Variant& Arg(const Variant* args, std::int32_t high, int i) {
  // high is the index of the last argument, so -1 means that none were given. A missing argument
  // reads as a shared Empty value, which the converters below turn into 0, false or an empty text;
  // the value is static because a reference to it is returned.
  static const Variant none;
  return i <= high ? args[i] : none;
}

// Empty and Null are taken as one kind of absence; CellValue, where they differ, tests IsEmpty
// itself.
bool IsNullish(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

// A number argument; Empty and Null read as 0.
std::int64_t IntArg(const Variant& v) { return IsNullish(v) ? 0 : v.AsInt64(); }
// The test comes first so that AsBoolean is not asked to convert an Empty or Null value; a flag
// left out is false.
bool BoolArg(const Variant& v) { return !IsNullish(v) && v.AsBoolean(); }
std::string TextArg(const Variant& v) { return IsNullish(v) ? std::string() : v.AsString(); }

// UTF-8 bytes seen as report text: the byte-wise routines of the report library work on them
// unchanged, and no character is lost to a code page.
DView Bytes(std::string_view s) { return DView(s.data(), s.size()); }
// The way back from Bytes. The bytes are copied as they are; FromDStr would take them for
// Windows-1251 and encode the UTF-8 text a second time.
std::string Utf8Bytes(DView s) { return std::string(s.data(), s.size()); }

// ---- the run form being built

TReportPart* Part() {
  // nullptr outside a run, or while the run form has no part. A non-null answer also proves that
  // CurrentRF is set, which FieldValFunc and SourceNamed rely on before they use it.
  TRF* rf = CurrentRF;
  return rf ? rf->CurPart : nullptr;
}

TCol* CurCol() { return CurrentRF ? CurrentRF->CurCol : nullptr; }

// A calculated column being run is told what it read (a name known only when the formula runs
// reads a record no one could tell before).
void NoteRead(TValueOrigin origin) {
  // A negative ReadOrigin means that no reads are being watched. Otherwise the highest origin read
  // is kept, so a later read of a lower one does not hide it.
  if (TRF* rf = CurrentRF; rf && rf->ReadOrigin >= 0) rf->ReadOrigin = std::max<int>(rf->ReadOrigin, origin);
}

// A column reference of a formula: "S.FIELD", or "FIELD" of source A.
DStr ColRef(const Variant& v) { return ReadFieldRef(ToDStr(TextArg(v))).Text(); }

// The reference that names col's own field.
DStr OwnRef(const TCol* c) {
  DStr ref(1, c->Alias);
  ref += '.';
  ref += c->FieldName;
  return ref;
}

// Every column of the current part with that reference: the copies of a cross-body field under
// all its heading values among them.
std::vector<TCol*> ColsNamed(DView ref) {
  // The vector borrows the columns, which stay with the part, and keeps their order. Without a
  // part it is empty, so the row functions then answer as for a name no column has.
  std::vector<TCol*> found;
  if (TReportPart* part = Part())
    for (int i = 0; i < part->Cols->Count(); ++i)
      if (TCol* c = part->Cols->GetItem(i); c->MatchesRef(ref)) found.push_back(c);
  return found;
}

TCol* FirstColNamed(DView ref) {
  TReportPart* part = Part();
  return part ? part->Cols->FindByRef(ref) : nullptr;
}

// The records that went into a column's cell: counted per cell while rows are packed (a cross
// packs); an unpacked row is one record in every cell.
int CellRecords(const TCol* c) {
  // Only a packed row has a count for each cell. The fixed 1 for an unpacked row means that its
  // cells do not pass for empty, even when their value is Null.
  const TReportPart* part = Part();
  return part && part->Packing ? c->PackField.Count : 1;
}

// A packed cell into which no record came is left Empty by the row's start; a formula reads it as
// Null, the value of a cell without a record. The one row an empty main source reads is of no
// record at all: its cells are empty, packed or not, as the row shows them.
Variant CellValue(const TCol* c) {
  // The stored value becomes Null only if it is Empty, no record came into the cell and the part's
  // main source is not empty. An Empty value in a cell with a record stays Empty. The result is a
  // copy, so callers may keep it when the row moves on.
  const Variant& v = *c->ValueRef;
  const TReportPart* part = Part();
  return v.IsEmpty() && CellRecords(c) < 1 && !(part && part->MainSourceEmpty) ? Null() : v;
}

// The current grouping level (-1 outside heads, tails and level conditions).
int CurrentLevel() { return CurrentRF ? CurrentRF->CurLevel() : -1; }

// ---- row functions

void SumFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // Null and Empty cells add nothing: 3, Null and 4 give 7. A name without a column gives 0, not
  // an error.
  double sum = 0;
  for (const TCol* c : ColsNamed(ColRef(Arg(args, high, 0))))
    if (!IsNullish(CellValue(c))) sum += CellValue(c).AsDouble();
  result = Variant(sum);
}

// One body serves both counts: the false form counts cells with a value, the true form those that
// are Null or Empty. A packed cell without a record reads as Null or Empty, so the true form
// counts it too.
template <bool Nulls>
void CountNullsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  int n = 0;
  for (const TCol* c : ColsNamed(ColRef(Arg(args, high, 0))))
    if (IsNullish(CellValue(c)) == Nulls) ++n;
  result = Variant(n);
}

// Counts by records, not by value: a packed cell that received a record holding Null is not empty
// here, though NullCount counts it. In an unpacked row the answer is 0.
void EmptyCountFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  int n = 0;
  for (const TCol* c : ColsNamed(ColRef(Arg(args, high, 0))))
    if (CellRecords(c) < 1) ++n;
  result = Variant(n);
}

// The columns a comparison takes (Null and Empty ones left out when skipNulls) and how two of
// them compare: by value, or by their packed texts.
struct TColCompare {
  bool SkipNulls = false, Packed = false;
  bool Takes(const TCol* c) const { return !(SkipNulls && IsNullish(CellValue(c))); }
  bool Same(const TCol* a, const TCol* b) const {
    return Packed ? a->PackText == b->PackText : VarSameValue(CellValue(a), CellValue(b));
  }
};

// first is the position of the two flags: 1 where a column name comes before them, 0 where the
// function works on the current column.
TColCompare CompareArgs(const Variant* args, std::int32_t high, int first) {
  return {BoolArg(Arg(args, high, first)), BoolArg(Arg(args, high, first + 1))};
}

// Each column is compared with the first one taken, not with its neighbour. With fewer than two
// columns taken there is nothing to differ and the answer is true. Values 5, Null, 5 are equal
// under SkipNulls, as the Null is passed over.
bool AllEqual(const std::vector<TCol*>& cols, const TColCompare& cmp) {
  const TCol* first = nullptr;
  for (const TCol* c : cols) {
    if (!cmp.Takes(c)) continue;
    if (!first) first = c;
    else if (!cmp.Same(first, c)) return false;
  }
  return true;
}

// Without a current column the list is empty, which GetEqualMassCurColsFunc depends on: its loop
// uses cur without a test of its own.
std::vector<TCol*> CurColsNamed() {
  const TCol* cur = CurCol();
  return cur ? ColsNamed(OwnRef(cur)) : std::vector<TCol*>();
}

void CheckEqualColsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(AllEqual(ColsNamed(ColRef(Arg(args, high, 0))), CompareArgs(args, high, 1)));
}

void CheckEqualCurColsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(AllEqual(CurColsNamed(), CompareArgs(args, high, 0)));
}

void GetEqualMassCurColsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // Trace: the row holds 5, 5, 7 and Null, the current value is 5 and Nulls are skipped. Three
  // columns are compared, two are equal, and the answer is 2/3.
  const TColCompare cmp = CompareArgs(args, high, 0);
  const TCol* cur = CurCol();
  int compared = 0, equal = 0;
  for (const TCol* c : CurColsNamed()) {
    if (!cmp.Takes(c)) continue;
    ++compared;
    // When Nulls are skipped and the current value is Null, nothing can equal it: the others still
    // count in compared, and the share is 0.
    if (cmp.Takes(cur) && cmp.Same(cur, c)) ++equal;
  }
  // Nothing compared is no share of anything.
  result = Variant(compared == 0 ? 0.0 : static_cast<double>(equal) / compared);
}

// The current column's value is the one the row holds most often: more often than any other.
void CheckMaxEqualCurColsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TColCompare cmp = CompareArgs(args, high, 0);
  const TCol* cur = CurCol();
  std::vector<TCol*> cols = CurColsNamed();
  // The columns left out must go before the counting, or skipped Nulls could form the largest
  // group and win.
  std::erase_if(cols, [&](const TCol* c) { return !cmp.Takes(c); });
  if (!cur || !cmp.Takes(cur)) {
    result = Variant(false);
    return;
  }
  const auto countOf = [&](const TCol* of) {
    return std::count_if(cols.begin(), cols.end(), [&](const TCol* c) { return cmp.Same(of, c); });
  };
  const auto own = countOf(cur);
  // A tie is not enough: 5, 5, 7 is true for a current 5, but 5, 5, 7, 7 is false, as the count of
  // 7 reaches own. Each differing column is counted afresh against the whole list, so the work can
  // grow with the square of its length.
  bool most = own > 0;
  for (const TCol* c : cols)
    if (most && !cmp.Same(cur, c) && countOf(c) >= own) most = false;
  result = Variant(most);
}

// ---- values of fields and columns

void FieldValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // Empty is the answer for the early ways out below: no part, a source without records, an
  // unknown source or field.
  result = Variant();
  if (!Part()) return;
  const TFieldRef ref = ReadFieldRef(ToDStr(TextArg(Arg(args, high, 0))));
  bool byLetter = false;
  TDalvoData* d = CurrentRF->FindDataSource(ref.Source, byLetter);
  // The place in Datas tells what was read: place 0 is the main source, any later one a nested
  // source. The search is made only while a calculated column is being watched.
  if (d && CurrentRF->ReadOrigin >= 0)
    for (int i = 0; i < Part()->Datas->Count(); ++i)
      if (Part()->Datas->GetItem(i) == d) NoteRead(i > 0 ? voNested : voMain);
  // A source of no record (an empty main source) has empty fields, as its row shows them.
  if (d && d->Active() && d->Eof() && d->Bof()) return;
  const TDalvoField* f = d ? d->FieldByName(ref.Field) : nullptr;
  if (!f) return;
  // The record the row is about, though the sources moved on.
  if (d->RowRecordKept) {
    // A field index beyond the kept record leaves the result Empty instead of reading outside the
    // vector; a negative index becomes a huge one in the cast and is caught by the same test.
    if (const auto k = static_cast<std::size_t>(f->Index()); k < d->RowRecord.size()) result = d->RowRecord[k];
    return;
  }
  result = f->AsVariant();
}

void ColValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TCol* c = FirstColNamed(ColRef(Arg(args, high, 0)));
  // The column's origin is reported, so a calculated column learns which kind of record it depends
  // on. Unlike FieldVal, an unknown name gives Null here, not Empty.
  if (c) NoteRead(c->Origin());
  result = c ? CellValue(c) : Null();
}

void CurColValFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TCol* c = CurCol();
  result = c ? CellValue(c) : Null();
}

// The text a column shows: its body text (level -1) or its total at a level.
std::string ColText(TCol* c, const Variant& levelArg) {
  if (!c) return std::string();
  // A level left out reads as 0, the total of level 0, and not as the body; the body needs an
  // explicit -1. Anything below -1 is taken as -1, and the clamp keeps a large number within int.
  const int level = static_cast<int>(std::clamp<std::int64_t>(IntArg(levelArg), -1, 0x7FFFFFFF));
  // A row number is worked out only for a total; for the body text 0 is passed.
  const int rows = level >= 0 ? PartRowNumber(Part(), level, 0) : 0;
  return FromDStr(ColValueText(CurrentRF, c, DView(), c->Width, -1, false, level, rows));
}

void ColStringFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  TCol* c = FirstColNamed(ColRef(Arg(args, high, 0)));
  if (c) NoteRead(c->Origin());
  result = Variant(ColText(c, Arg(args, high, 1)));
}

void CurColStringFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(ColText(CurCol(), Arg(args, high, 0)));
}

// ---- crosses

// The body column of ref under the heading value offset places from the current column's.
const TCol* DisplacedBodyCol(std::int64_t offset, DView ref) {
  const TCol* cur = CurCol();
  if (!cur || !cur->Hor) return nullptr;
  const THors* cross = cur->Hor->Cross();
  // At heading value 2 an offset of -1 leads to value 1, while -3 leads to -1 and so to nullptr:
  // the edges do not wrap round. The sum is tested as a 64-bit number before it is narrowed for
  // GetItem.
  const std::int64_t i = cur->Hor->Index() + offset;
  if (i < 0 || i >= cross->Count()) return nullptr;
  for (const TCol* c : cross->GetItem(static_cast<int>(i))->BodyCols)
    if (c->MatchesRef(ref)) return c;
  return nullptr;
}

void BodyColValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TCol* c = DisplacedBodyCol(0, ColRef(Arg(args, high, 0)));
  result = c ? CellValue(c) : Null();
}

void DisplaceBodyColValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TCol* c = DisplacedBodyCol(IntArg(Arg(args, high, 0)), ColRef(Arg(args, high, 1)));
  result = c ? CellValue(c) : Null();
}

void ColValByHeadValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Null();
  TReportPart* part = Part();
  const std::int64_t index = IntArg(Arg(args, high, 0));
  if (!part || index < 0 || index >= part->Crosses.Count()) return;
  THors* cross = part->Crosses.Item(static_cast<int>(index));
  // The search leaves its order flag behind; the record being read must not see it.
  const bool sortsBefore = cross->SortsBefore;
  const THor* head = cross->FindMatching({Arg(args, high, 1)}, 0);
  cross->SortsBefore = sortsBefore;
  if (!head) return;
  const DStr ref = ColRef(Arg(args, high, 2));
  for (const TCol* c : head->BodyCols)
    if (c->MatchesRef(ref)) {
      result = CellValue(c);
      return;
    }
}

void CurColHeadValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Null();
  const TCol* cur = CurCol();
  const std::int64_t i = IntArg(Arg(args, high, 0));
  if (!cur || !cur->Hor || i < 0 || i >= static_cast<std::int64_t>(cur->Hor->Conds.size())) return;
  const TCrossCaseCond& cond = cur->Hor->Conds[static_cast<std::size_t>(i)];
  // An hsEqual condition with a value list answers with the first value of the list; any other
  // condition, and an hsEqual one with an empty list, answers with Value1.
  result = cond.Sign == hsEqual && !cond.ValueList.empty() ? cond.ValueList.front() : cond.Value1;
}

void CurColNumFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const std::int64_t mode = IntArg(Arg(args, high, 0));
  // A mode other than 0, 1 or 2 gives Empty, while a valid mode without a current column gives 0.
  result = Variant();
  if (mode < 0 || mode > 2) return;
  const TCol* cur = CurCol();
  TReportPart* part = Part();
  int n = 0;
  if (cur && part && mode < 2) {
    for (int i = 0; i < part->Cols->Count(); ++i) {
      const TCol* c = part->Cols->GetItem(i);
      // The current column is counted before the loop stops, so the first existing column has
      // number 1. If the second of three columns does not exist, the third has number 2 in mode 0;
      // mode 1 also leaves out columns outside a cross.
      if (c->Exists && (mode == 0 || c->Hor)) ++n;
      if (c == cur) break;
    }
  } else if (cur && cur->Hor) {
    const THors* cross = cur->Hor->Cross();
    // Mode 2 counts the marked heading values of the current cross up to and including the current
    // one, not columns.
    for (int i = 0; i <= cur->Hor->Index(); ++i)
      if (cross->GetItem(i)->HeadMark) ++n;
  }
  result = Variant(n);
}

// ---- rows and levels

template <int Kind>
void CurRowCountFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  // Kind goes to PartRowNumber unchanged; the table below ties 0 to CurRowCount, 1 to
  // CurRowExistCount and 2 to CurRowVisibleCount.
  result = Variant(PartRowNumber(Part(), CurrentLevel(), Kind));
}

void CurLevelFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  // Without a run form the level is 0, though CurrentLevel itself would say -1, its answer outside
  // heads and tails.
  result = Variant(CurrentRF ? CurrentLevel() : 0);
}

void CurColNameFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TCol* c = CurCol();
  result = Variant(c ? FromDStr(c->FieldName) : std::string());
}

void CurColIsNullFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TCol* c = CurCol();
  // True also for a packed cell that got no record, because CellValue does not give it a value;
  // CurColIsEmpty tells the two apart.
  result = Variant(c && IsNullish(CellValue(c)));
}

void CurColIsEmptyFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TCol* c = CurCol();
  result = Variant(c && CellRecords(c) < 1);
}

void CurColValPriorFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  // PrevValue and, in the next function, RecValue are handed over as they stand, without the Null
  // that CellValue puts in place of an unfilled cell.
  const TCol* c = CurCol();
  result = c ? c->PrevValue : Null();
}

void CurColValNextFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TCol* c = CurCol();
  result = c ? c->RecValue : Null();
}

void QnRecsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TReportPart* part = Part();
  const std::string name = TextArg(Arg(args, high, 0));
  // An empty or missing name asks about the row as a whole; a name that no column has gives 0.
  if (name.empty()) {
    result = Variant(part ? part->PackReadCount : 0);
    return;
  }
  const TCol* c = FirstColNamed(ColRef(Arg(args, high, 0)));
  result = Variant(c ? CellRecords(c) : 0);
}

void CurColQnRecsFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TCol* c = CurCol();
  result = Variant(c ? CellRecords(c) : 0);
}

// ---- tables, pages, sheets, reports

TDalvoData* SourceNamed(const Variant& alias) {
  if (!Part()) return nullptr;
  bool byLetter = false;
  // The alias is raised to upper case here, so formulas may write it in any letter case.
  return CurrentRF->FindDataSource(UpperStr(ToDStr(TextArg(alias))), byLetter);
}

void RecordCountFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TDalvoData* d = SourceNamed(Arg(args, high, 0));
  // -1 marks an unknown source, so it is not mistaken for a source of 0 records.
  result = Variant(d ? d->RecordCount() : -1);
}

void TableBOFFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TDalvoData* d = SourceNamed(Arg(args, high, 0));
  // An unknown source stands at both ends at once, so a script loop that waits for TableEOF stops
  // at the first test.
  result = Variant(!d || d->Bof());
}

void TableEOFFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TDalvoData* d = SourceNamed(Arg(args, high, 0));
  result = Variant(!d || d->Eof());
}

// The table width of the horizontal page asked for (from 1); the first page's for a number
// outside the pages.
void WdTabFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const THDalvoPages* pages = CurrentRF ? CurrentRF->HPages : nullptr;
  if (!pages || pages->Count() == 0) {
    result = Variant(0);
    return;
  }
  std::int64_t page = IntArg(Arg(args, high, 0));
  // Of 3 pages, page 5 and a missing argument, which reads as 0, both give page 1. GetItem counts
  // from 0, hence the subtraction below.
  if (page < 1 || page > pages->Count()) page = 1;
  result = Variant(pages->GetItem(static_cast<int>(page - 1))->Width);
}

void SheetNumFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TSheetNames* names = CurrentRF ? CurrentRF->SheetNames : nullptr;
  result = Variant(names ? names->CurSheetNum() : 1);
}

void ReportNumFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  result = Variant(NextReportNum(CurrentRF ? CurrentRF->Reports : nullptr));
}

// ---- counts of the current group

int LevelCount(const TCol* c, TTtlType type) {
  return c ? static_cast<int>(c->GetTotal(CurrentLevel(), type, 0)) : 0;
}

// The kind of count is fixed in the table by the template argument, so the three functions of each
// family differ only there.
template <TTtlType Type>
void CurColValsFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  result = Variant(LevelCount(CurCol(), Type));
}

template <TTtlType Type>
void ColValsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(LevelCount(FirstColNamed(ColRef(Arg(args, high, 0))), Type));
}

template <TTtlType Type>
void BodyColValsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(LevelCount(DisplacedBodyCol(0, ColRef(Arg(args, high, 0))), Type));
}

// ---- variables

// The variable of exactly that name, letter case compared.
const TDef* VarNamed(const Variant& name) {
  const TRF* rf = CurrentRF;
  if (!rf || !rf->Pars) return nullptr;
  const DStr wanted = ToDStr(TextArg(name));
  const TDefs* defs = rf->Pars->Defs;
  // TDefs::FindDef would not do here, as it ignores letter case. SetDef keeps one entry for all
  // spellings of a name, so a variable stored as "Year" is not found as "YEAR".
  for (int i = 0; i < defs->Count(); ++i)
    if (defs->GetItem(i)->DefName == wanted) return defs->GetItem(i);
  return nullptr;
}

void VarExistFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(VarNamed(Arg(args, high, 0)) != nullptr);
}

void VarValFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TDef* d = VarNamed(Arg(args, high, 0));
  result = Variant(d ? FromDStr(d->DefValue) : std::string());
}

void ChangedVarFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  const TRF* rf = CurrentRF;
  // A freed variable is not met here: TDef::BeforeDestruction sets ChangedDef to nullptr when it
  // points to the variable being destroyed.
  const TDef* d = rf && rf->Pars ? rf->Pars->Defs->ChangedDef : nullptr;
  result = Variant(d ? FromDStr(d->DefName) : std::string());
}

// ---- dates

// A date argument: a date value, or a text written day.month.year whatever the locale.
TDateTime DateArg(const Variant& v) {
  if (v.IsString()) {
    static const TFormatSettings dayFirst;
    return StrToDate(v.AsString(), dayFirst);
  }
  return v.AsDateTime();
}

// Year, month and day of a date argument; Empty and Null are year 0, month 0, day 0.
void DecodeDateArg(const Variant& v, int& year, int& month, int& day) {
  // The zeros are no real date and must not be encoded again, which is why DayOfYearFunc tests for
  // Empty and Null itself before it encodes anything.
  year = month = day = 0;
  if (!IsNullish(v)) DecodeDate(DateArg(v), year, month, day);
}

void InvDateFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  result = Variant(IsNullish(v) ? std::string() : FormatDateTime("yyyy.mm.dd", DateArg(v)));
}

template <int Index>
void DatePartFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // parts holds year, month and day in that order, so the table asks for Index 2 for GetDay and 0
  // for GetYear.
  int parts[3];
  DecodeDateArg(Arg(args, high, 0), parts[0], parts[1], parts[2]);
  result = Variant(parts[Index]);
}

void GetDifMonthFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  int y1, m1, d1, y2, m2, d2;
  DecodeDateArg(Arg(args, high, 0), y1, m1, d1);
  DecodeDateArg(Arg(args, high, 1), y2, m2, d2);
  // The second date minus the first, negative when the second is in an earlier month. From month
  // 11 of one year to month 2 of the next: 12 + (2 - 11) = 3. An absent date counts as year 0,
  // month 0, so against a real date the difference becomes very large.
  result = Variant((y2 - y1) * 12 + (m2 - m1));
}

void DayOfYearFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  if (IsNullish(v)) {
    result = Variant(0);
    return;
  }
  int y, m, d;
  const TDateTime date = DateArg(v);
  DecodeDate(date, y, m, d);
  // Encoding the date again drops its time of day, so the difference is whole days. The 1 makes
  // January 1 day 1, and February 1 is 31 + 1 = 32.
  result = Variant(static_cast<int>(EncodeDate(y, m, d) - EncodeDate(y, 1, 1)) + 1);
}

// ---- values and numbers

void IfIsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  // The number 5 and the text "5" are equal here, and Null equals an empty text. When the two
  // differ, the value is returned as it came, not as text.
  result = TextArg(v) == TextArg(Arg(args, high, 1)) ? Arg(args, high, 2) : v;
}

void IsNullFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  result = IsNullish(v) ? Arg(args, high, 1) : v;
}

void OddFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // The lowest bit is right for negative numbers too, where the remainder of -3 by 2 would be -1
  // and not 1.
  result = Variant((IntArg(Arg(args, high, 0)) & 1) != 0);
}

void SignFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  const double d = IsNullish(v) ? 0 : v.AsDouble();
  result = Variant(d < 0 ? -1 : d > 0 ? 1 : 0);
}

// A whole number made of a float: one outside the 64-bit integers is an error, not a wrap.
Variant WholeNumber(double d, const char* what) {
  // The upper limit is 2 to the power 63 and is excluded, being one more than the largest integer;
  // the lower limit is itself an integer and allowed. Outside them the cast would be undefined.
  if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
    throw EInvalidOp(std::string(what) + ": the number is outside the integer range");
  return Variant(static_cast<std::int64_t>(d));
}

void TruncFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  result = WholeNumber(IsNullish(v) ? 0 : std::trunc(v.AsDouble()), "Trunc");
}

void RoundFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& v = Arg(args, high, 0);
  // The default rounding mode: halves go to the even neighbour.
  result = WholeNumber(IsNullish(v) ? 0 : std::nearbyint(v.AsDouble()), "Round");
}

void IntToBinIntFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // Only the low 32 bits are kept, so -1 becomes four bytes of 255.
  const auto n = static_cast<std::uint32_t>(IntArg(Arg(args, high, 0)));
  DStr bytes(4, '\0');
  // The shifts are 24, 16, 8 and 0, which puts the highest byte first: 258 gives the bytes 0, 0,
  // 1, 2.
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
  result = Variant(FromDStr(bytes));
}

void BuildSumStringFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const Variant& amount = Arg(args, high, 0);
  // Arguments 3 to 5 are the three word forms of the currency unit and 6 and 7 the flags, while 1
  // and 2 go to AmountToWords as texts. An absent amount is spelled as 0.
  const TWordForms forms{TextArg(Arg(args, high, 3)), TextArg(Arg(args, high, 4)), TextArg(Arg(args, high, 5))};
  result = Variant(AmountToWords(IsNullish(amount) ? 0 : amount.AsDouble(), TextArg(Arg(args, high, 1)),
                                 TextArg(Arg(args, high, 2)), forms, BoolArg(Arg(args, high, 6)),
                                 BoolArg(Arg(args, high, 7))));
}

// ---- texts

void ReplaceFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const std::string text = TextArg(Arg(args, high, 0)), find = TextArg(Arg(args, high, 1)),
                    by = TextArg(Arg(args, high, 2));
  // The search runs on UTF-8 bytes. The bytes of a whole character do not match in the middle of
  // another, so no character is split, and those outside Windows-1251 survive.
  DStr out;
  ReplaceAll(out, Bytes(text), Bytes(find), Bytes(by));
  result = Variant(Utf8Bytes(out));
}

void GetNextWordFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(NextWordText(TextArg(Arg(args, high, 0)), TextArg(Arg(args, high, 1)), TextArg(Arg(args, high, 2))));
}

void GetWordByOrderFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(WordByOrderText(TextArg(Arg(args, high, 0)), IntArg(Arg(args, high, 1)), TextArg(Arg(args, high, 2))));
}

// ---- files

void FileExistsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // The file functions pass the name on as UTF-8 and keep it out of DStr, where a character
  // outside the code page would become "?" and name another file.
  result = Variant(FileExists(TextArg(Arg(args, high, 0))));
}

void DirectoryExistsFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(DirectoryExists(TextArg(Arg(args, high, 0))));
}

void ExtractFilePathFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(ExtractFilePath(TextArg(Arg(args, high, 0))));
}

void ExtractFileNameFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  result = Variant(ExtractFileName(TextArg(Arg(args, high, 0))));
}

void FileAccessFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const std::int64_t flag = IntArg(Arg(args, high, 1));
  // The flag is tested as a 64-bit number before the cast, and one outside 0 to 3 gives false
  // without a look at the file. A flag left out reads as 0.
  result = Variant(flag >= 0 && flag <= 3 && FileAccessible(TextArg(Arg(args, high, 0)), static_cast<int>(flag)));
}

// ---- the counters of the grouping levels

// The grouping level of the running report's current part with that number; nil outside a run
// or for a number the part has no level for (the counters then read 0).
TGroupBy* LevelOf(const Variant& number) {
  TReportPart* part = Part();
  // Null is refused before the conversion, unlike in IntArg, which would read it as level 0 and so
  // give that level's counters.
  if (!part || IsNullish(number)) return nullptr;
  const std::int64_t level = number.AsInt64();
  TGroupBys* levels = part->GroupBys;
  if (level < 0 || level >= levels->Count()) return nullptr;
  return levels->GetItem(static_cast<int>(level));
}

template <std::int32_t TGroupByFields::*Counter>
void CounterFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // Counter names the member to read, so six functions share this body: PP, GP and their Exist and
  // Visible forms. NumberingFormula writes calls to these names, so a name changed in the table
  // would break the numbering keys.
  const TGroupBy* g = high >= 0 ? LevelOf(args[0]) : nullptr;
  result = Variant(g ? g->*Counter : 0);
}

void LeadZeroFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  // Both arguments are needed, width first; with fewer the answer is an empty text, not an error.
  // They are read straight from args below, which this test makes valid.
  if (high < 1) {
    result = Variant(std::string());
    return;
  }
  result = Variant(LeadZeroText(IntArg(args[0]), IntArg(args[1])));
}

// Info is what the listing and the registration read, Proc the function called; one entry for both
// keeps a name from drifting away from its code.
struct TFuncEntry {
  TDalvoFuncInfo Info;
  TClsProcEntry Proc;
};

// In the order of the report functions' table; the help texts as the users have always read
// them, misprints included.
const std::vector<TFuncEntry>& Entries() {
  // Built on the first call and kept until the program ends, so references and spans into it stay
  // valid. A list of codes has one 0 for each argument the function takes, or a single 2 where it
  // takes none, and must be changed together with the function.
  static const std::vector<TFuncEntry> entries{
      {{"Sum", {0},
         "Dalvo. ('<имя поля>'). Сумма всех полей в строке таблицы с именем <имя поля>"},
       &SumFunc},
      {{"NotNullCount", {0},
         "Dalvo. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, имеющих"
         " значение не равное Null"},
       &CountNullsFunc<false>},
      {{"NullCount", {0},
         "Dalvo. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, имеющих"
         " значение равное Null"},
       &CountNullsFunc<true>},
      {{"EmptyCount", {0},
         "Dalvo. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, в которых"
         " отсутствуют какие-либо значения"},
       &EmptyCountFunc},
      {{"CheckEqualCols", {0, 0, 0},
         "Dalvo. ('<имя поля>',<пустые>,<упакованные>). Проверяет на одинаковость значения всех"
         " полей с именем <имя поля>. Если признак <пустые> равно True, то при сравнении"
         " пробрасываются поля со значением Null. <упакованные> = True - сравнивать не значения"
         " колонок, а их упакованные строки"},
       &CheckEqualColsFunc},
      {{"CheckEqualCurCols", {0, 0},
         "Dalvo. (<пустые>,<упакованные>). Проверяет на одинаковость значения всех полей с тем же"
         " именем что и текущее поле. Если признак <пустые> равно True, то при сравнении"
         " пробрасываются поля со значением Null. <упакованные> = True - сравнивать не значения"
         " колонок, а их упакованные строки"},
       &CheckEqualCurColsFunc},
      {{"GetEqualMassCurCols", {0, 0},
         "Dalvo. (<пустые>,<упакованные>). Аналогично CheckEqualCurCols, но возвращает не True/False, а весовой"
         " коэффициент значений совпадающих с текущем по сравнению со всеми значениями. Если"
         " все значения совпадают, то результат будет 1. <упакованные> = True - сравнивать не"
         " значения колонок, а их упакованные строки"},
       &GetEqualMassCurColsFunc},
      {{"CheckMaxEqualCurCols", {0, 0},
         "Dalvo. аналогично CheckEqualCurCols, но возвращает  True, только в том случае, если есть поля"
         " совпадающие по значению с текущим полем. И эта группа полей является самой"
         " многочисленной в строке отчета. <пустые> = True - пробрасывать значения Null,"
         " <упакованные> = True - сравнивать не значения колонок, а их упакованные строки (для"
         " упакованных полей)."},
       &CheckMaxEqualCurColsFunc},
      {{"FieldVal", {0},
         "Dalvo. ('<имя поля>'). Значение указанного поля из таблицы, открытой по ключу  Open или -RepQ."},
       &FieldValFunc},
      {{"ColVal", {0},
         "Dalvo. ('<имя поля>'). Значение указанного поля из таблицы отчета, открытой по ключу -RepQ."},
       &ColValFunc},
      {{"CurColVal", {2},
         "Dalvo. Значение текущего поля."},
       &CurColValFunc},
      {{"ColString", {0, 0},
         "Dalvo. ('<имя поля>',<номер группировки>). Возвращает строковое представление поля так,"
         " как оно печаталось бы при выводе значения в колонке. <номер группировки> = -1, если"
         " требуется вернуть строковое представление из тела отчета, больше либо равно 0, если"
         " требуется вернуть строковое представление для итогов соответствующего уровня"},
       &ColStringFunc},
      {{"CurColString", {0},
         "Dalvo. (<номер группировки>). Аналогично ColString возвращает строковое значение текущего"
         " поля."},
       &CurColStringFunc},
      {{"BodyColVal", {0},
         "Dalvo. ('<имя поля>'). Аналогично функции ColVal, но возвращает значение Body поля из текущего"
         " очередного разложения в ширину. Данную функцию можно использовать только в"
         " вычисляемых Body-полях."},
       &BodyColValFunc},
      {{"DisplaceBodyColVal", {0, 0},
         "Dalvo. (<смещение>,'<имя поля>'). Аналогично функции BodyColVal, но возвращает значение Body поля"
         " не из текущего Cross-случая, а из указанного в <смещение>."},
       &DisplaceBodyColValFunc},
      {{"ColValByHeadVal", {0, 0, 0},
         "Dalvo. (<номер>,<Head-значение>,'<имя поля>'). Возвращает значение указанного поля из"
         " таблицы отчета, открытой по ключу -RepQ. Данная функция предназначена для выбора"
         " значения Cross-колонок. <номер> - индекс, начиная с 0, Cross-разворота"},
       &ColValByHeadValFunc},
      {{"CurRowCount", {2},
         "Dalvo. Для текущего уровня группировки ввозвращает количество всех строк отчета в"
         " группе (включая скрытые строки и удаленные из отчета)"},
       &CurRowCountFunc<0>},
      {{"CurRowExistCount", {2},
         "Dalvo. Для текущего уровня группировки ввозвращает количество не удаленных строк"
         " отчета в группе"},
       &CurRowCountFunc<1>},
      {{"CurRowVisibleCount", {2},
         "Dalvo. Для текущего уровня группировки ввозвращает количество видимых строк отчета в"
         " группе"},
       &CurRowCountFunc<2>},
      {{"CurLevel", {2},
         "Dalvo. Возвращает текущий уровень группировки"},
       &CurLevelFunc},
      {{"CurColName", {2},
         "Dalvo. Возвращает имя поля текущей колонки."},
       &CurColNameFunc},
      {{"CurColIsNull", {2},
         "Dalvo. Возвращает True, если текущая колонка в отчете содержит Null-значение"},
       &CurColIsNullFunc},
      {{"CurColIsEmpty", {2},
         "Dalvo. Возвращает True, если в текущую колонку отчета не попало ни одно значение"},
       &CurColIsEmptyFunc},
      {{"CurColValPrior", {2},
         "Dalvo. Значение текущего поля в предыдущей записи. Аналогично формуле CurColVal."},
       &CurColValPriorFunc},
      {{"CurColValNext", {2},
         "Dalvo. Значение текущего поля в следующей записи. Аналогично формуле CurColVal."},
       &CurColValNextFunc},
      {{"CurColHeadVal", {0},
         "Dalvo. (<индекс>). Head-значение текущего поля (нумерация начинается с 0)."},
       &CurColHeadValFunc},
      {{"CurColNum", {0},
         "Dalvo. (<целое число>). Возвращает порядковый номер текущей колонки в таблице. <целое"
         " число>: 0 - сквозной порядковый номер колонки; 1 - сквозной порядковый номер"
         " горизонтальной колонки; 2 - порядковый номер горизонтальной Head-колонки."},
       &CurColNumFunc},
      {{"PP", {0},
         "Dalvo. (<номер группировки>). Значение пункта по порядку, <номер группировки>"
         " соответствует номеру в -GroupBy."},
       &CounterFunc<&TGroupByFields::PP>},
      {{"GP", {0},
         "Dalvo. (<номер группировки>). Тоже, что PP, но функция возвращает не номер строки в группе,"
         " а номер самой группы."},
       &CounterFunc<&TGroupByFields::GP>},
      {{"ExistPP", {0},
         "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие в"
         " отчете строки."},
       &CounterFunc<&TGroupByFields::ExistPP>},
      {{"ExistGP", {0},
         "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие в"
         " отчете группы."},
       &CounterFunc<&TGroupByFields::ExistGP>},
      {{"VisiblePP", {0},
         "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие и"
         " видимые в отчете строки."},
       &CounterFunc<&TGroupByFields::VisiblePP>},
      {{"VisibleGP", {0},
         "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие и"
         " видимые в отчете группы."},
       &CounterFunc<&TGroupByFields::VisibleGP>},
      {{"LeadZero", {0, 0},
         "Dalvo. (<кол-во знаков>,<число>). Возвращает строку, содержащую число с лидирующими"
         " нулями."},
       &LeadZeroFunc},
      {{"QnRecs", {0},
         "Dalvo. ('<имя поля>'). Если <имя поля> пусто, то возвращает количество физических записей,"
         " вошедших в строку отчета. Иначе, аналогично CurColQnRecs возвращает количество записей"
         " вошедших в указанную колонку отчета."},
       &QnRecsFunc},
      {{"CurColQnRecs", {2},
         "Dalvo. Возвращает количество физических записей, вошедших в колонку отчета"},
       &CurColQnRecsFunc},
      {{"RecordCount", {0},
         "Dalvo. ('<псевдоним таблицы>'). Возвращает количество записей в указанной таблице."
         " <псевдоним таблицы>."},
       &RecordCountFunc},
      {{"TableBOF", {0},
         "Dalvo. ('<псевдоним таблицы>'). Возвращает True, если закончилось скроллирование до начала"
         " указанной таблицы."},
       &TableBOFFunc},
      {{"TableEOF", {0},
         "Dalvo. ('<псевдоним таблицы>'). Возвращает True, если закончилось скроллирование до конца"
         " указанной таблицы."},
       &TableEOFFunc},
      {{"WdTab", {0},
         "Dalvo. (<номер страницы в ширину>). Возвращает ширину таблицы"},
       &WdTabFunc},
      {{"SheetNum", {2},
         "Dalvo. Возвращает номер текущего листа книги Excel"},
       &SheetNumFunc},
      {{"ReportNum", {2},
         "Dalvo. Возвращает номер по порядку текущего формируемого отчета"},
       &ReportNumFunc},
      {{"CurColExistVals", {2},
         "Dalvo. Для текущего уровня группировки возвращает количество существующих значений"
         " текущей Cross-колонки"},
       &CurColValsFunc<ttCountExist>},
      {{"ColExistVals", {0},
         "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество"
         " существующих значений указанной Cross-колонки"},
       &ColValsFunc<ttCountExist>},
      {{"CurColNotNullVals", {2},
         "Dalvo. Для текущего уровня группировки возвращает количество не Null-значений текущей"
         " колонки"},
       &CurColValsFunc<ttCountNotNull>},
      {{"ColNotNullVals", {0},
         "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не"
         " Null-значений указанной колонки"},
       &ColValsFunc<ttCountNotNull>},
      {{"CurColNotZeroVals", {2},
         "Dalvo. Для текущего уровня группировки возвращает количество не Null и не 0-значений"
         " текущей колонки"},
       &CurColValsFunc<ttCountNotZero>},
      {{"ColNotZeroVals", {0},
         "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не Null и не"
         " 0-значений указанной колонки"},
       &ColValsFunc<ttCountNotZero>},
      {{"BodyColExistVals", {0},
         "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество"
         " существующих значений указанной Cross-колонки из текущего Cross-случая"},
       &BodyColValsFunc<ttCountExist>},
      {{"BodyColNotNullVals", {0},
         "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не"
         " Null-значений указанной Cross-колонки из текущего Cross-случая"},
       &BodyColValsFunc<ttCountNotNull>},
      {{"BodyColNotZeroVals", {0},
         "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не Null и не"
         " 0-значений указанной Cross-колонки из текущего Cross-случая"},
       &BodyColValsFunc<ttCountNotZero>},
      {{"VarExist", {0},
         "Dalvo. ('<имя переменной>'). Возвращает значение True, если переменная существует, иначе"
         " False."},
       &VarExistFunc},
      {{"VarVal", {0},
         "Dalvo. ('<имя переменной>'). Возвращает значение переменной, если переменная не"
         " существует, то возвращается пустая строка."},
       &VarValFunc},
      {{"ChangedVar", {2},
         "Dalvo. Может использоваться в OnChange диалогов, для того чтобы узнать, какой элемент"
         " диалога был изменен пользователем непосредственно. Возвращает имя переменной"
         " отвечающий за данный элемент диалога."},
       &ChangedVarFunc},
      {{"InvDate", {0},
         "Dalvo-источник. ('<дата в формате дд.мм.гггг>'). Строка даты меняется на строку в формате"
         " \"гггг.мм.дд\""},
       &InvDateFunc},
      {{"GetDay", {0},
         "Dalvo-источник. (<дата>). Возвращает целое число - день указанной даты."},
       &DatePartFunc<2>},
      {{"GetMonth", {0},
         "Dalvo-источник. (<дата>). Возвращает целое число - месяц указанной даты."},
       &DatePartFunc<1>},
      {{"GetYear", {0},
         "Dalvo-источник. (<дата>). Возвращает целое число - год указанной даты."},
       &DatePartFunc<0>},
      {{"GetDifMonth", {0, 0},
         "Dalvo-источник. (<дата1>,<дата2>). Возвращает целое число - разницу между двумя датами в"
         " месяцах (дни не учитываются)."},
       &GetDifMonthFunc},
      {{"DayOfYear", {0},
         "Dalvo-источник. (<дата>). Возвращает порядковый номер дня в году"},
       &DayOfYearFunc},
      {{"IfIs", {0, 0, 0},
         "Dalvo-источник. (<значение>,<значение для сравнения>,<подстановка>). Если <значение>"
         " равно <значение для сравнения>, то результат - <подстановка>, иначе результат -"
         " <значение>. При сравнении значения сравниваются в строковом виде."},
       &IfIsFunc},
      {{"IsNull", {0, 0},
         "Dalvo-источник. (<значение>,<подстановка>). Если <значение> является Null или Empty, то"
         " результат - <подстановка>, иначе результат - <значение>."},
       &IsNullFunc},
      {{"Odd", {0},
         "Dalvo-источник. (<целое число>). Возвращает True, если <целое число> нечетно, иначе - False."},
       &OddFunc},
      {{"Sign", {0},
         "Dalvo-источник. (<число>). Возвращает -1, если <число> меньше нуля, 1 - если больше нуля, 0 -"
         " если равно нулю."},
       &SignFunc},
      {{"BuildSumString", {0, 0, 0, 0, 0, 0, 0, 0},
         "Dalvo-источник. (<сумма>,'<Руб.>','<Коп.>','<рубль>','<рубля>','<рублей>',<выводить"
         " копейки>,<мужской род>). Сумма прописью."},
       &BuildSumStringFunc},
      {{"Replace", {0, 0, 0},
         "Dalvo-источник. (<строка>,<найти>,<заменить>). В <строка> заменяются все подстроки <найти>"
         " на <заменить>."},
       &ReplaceFunc},
      {{"GetNextWord", {0, 0, 0},
         "Dalvo-источник. (<список>,<предыдущее слово>,<разделитель>). Возвращает слово из списка"
         " слов <список>, следующее за словом <предыдущее слово>. Если <предыдущее слово> -"
         " пустая строка, то возвращает первое слово. <разделитель> - строка"
         " признак-разделитель между словами (кусками текста). <список> - строка, в которой"
         " отдельные куски текста (слова) разделены строкой <разделитель>."},
       &GetNextWordFunc},
      {{"GetWordByOrder", {0, 0, 0},
         "Dalvo-источник. (<список>,<индекс слова>,<разделитель>). Возвращает слово из списка слов"
         " <список>, с индексом по порядку <индекс слова> (нумерация начинается с 1). Если индекс"
         " превышает количество слов, то возвращается пустая строка. <разделитель> - строка"
         " признак-разделитель между словами (кусками текста). <список> - строка, в которой"
         " отдельные куски текста (слова) разделены строкой <разделитель>."},
       &GetWordByOrderFunc},
      {{"Trunc", {0},
         "Dalvo-источник. (<число>). Возвращает целую часть числа."},
       &TruncFunc},
      {{"Round", {0},
         "Dalvo-источник. (<число>). Возвращает <число>, округленное до ближайшего целого числа."},
       &RoundFunc},
      {{"IntToBinInt", {0},
         "Dalvo-источник. (<целое число>). Преобразует целое число в 4 байта его бинарной записи."
         " Причем первыми идут старшие байты числа."},
       &IntToBinIntFunc},
      {{"FileExists", {0},
         "Dalvo-источник. (<имя файла>). Возвращает True, если указанный файл существует."},
       &FileExistsFunc},
      {{"DirectoryExists", {0},
         "Dalvo-источник. (<имя каталога>). Возвращает True, если указанный каталог существует."},
       &DirectoryExistsFunc},
      {{"ExtractFilePath", {0},
         "Dalvo-источник. (<имя файла>). Вырезает из входной строки и возвращает каталог файла."},
       &ExtractFilePathFunc},
      {{"ExtractFileName", {0},
         "Dalvo-источник. (<имя файла>). Вырезает из входной строки и возвращает имя файла и"
         " расширение."},
       &ExtractFileNameFunc},
      {{"FileAccess", {0, 0},
         "Dalvo-источник. (<имя файла>,<флаг доступа>). Проверяет указанный файл на возможность"
         " доступа. <флаг доступа> - указывает проверяемый тип доступа к файлу: 0 - просто"
         " получить свойства файла, 1 - чтение, 2 - запись, 3 - чтение и запись"},
       &FileAccessFunc},
  };
  return entries;
}

}  // namespace

const std::vector<TDalvoFuncInfo>& DalvoFuncInfos() {
  static const std::vector<TDalvoFuncInfo> infos = [] {
    std::vector<TDalvoFuncInfo> v;
    for (const TFuncEntry& e : Entries()) v.push_back(e.Info);
    return v;
  }();
  return infos;
}

void RegisterDalvoFuncs() {
  for (const TFuncEntry& e : Entries()) {
    // The span points into the static table, so the codes outlive this call.
    IPtr<IEntryItem> item = RegisterScriptFunc(e.Info.Name, e.Proc, std::span<const std::uint8_t>(e.Info.ArgCodes));
    if (item) item->SetCaption(e.Info.Help);
  }
}

std::string LeadZeroText(std::int64_t width, std::int64_t number) {
  const bool negative = number < 0;
  // The magnitude as unsigned: the most negative number has no positive counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  // The sign is set apart and does not count towards the width: width 5 and number -42 give three
  // zeros before 42 and then the minus, "-00042".
  std::string digits = std::to_string(magnitude);
  if (width > static_cast<std::int64_t>(digits.size())) {
    // A width beyond any number's digits adds nothing a report could show; it is not a size to allocate.
    const std::int64_t limit = 64;
    // A width of 100 with a number of 2 digits gives 62 zeros, 64 digits in all.
    const std::int64_t pad = std::min(width, limit) - static_cast<std::int64_t>(digits.size());
    if (pad > 0) digits.insert(0, static_cast<std::size_t>(pad), '0');
  }
  return negative ? "-" + digits : digits;
}

std::string NextWordText(std::string_view list, std::string_view previous, std::string_view separator) {
  if (previous.empty() || separator.empty()) {
    // No separator means no words to step through: after a previous word there is no next one, and
    // without a previous word the whole list is the first.
    if (!previous.empty()) return std::string();
    // Without a previous word the first one is wanted: "a;b" gives "a". std::min turns the npos of
    // a list without a separator into its length.
    return std::string(list.substr(0, separator.empty() ? list.size() : std::min(list.find(separator), list.size())));
  }
  // The word is whole: a separator stands before it (one is put in front of the list) and after it.
  std::string text(separator);
  text += list;
  std::string word(separator);
  word += previous;
  word += separator;
  // List "a;b;c" after "b": the text is ";a;b;c", the word ";b;" is found at 2, reading starts at
  // 5 and gives "c". After "c" nothing is found, since no separator follows the last word, and the
  // empty answer ends the list. A word that occurs twice is found at its first place, so stepping
  // through such a list goes round.
  const std::size_t at = text.find(word);
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + word.size();
  const std::size_t end = std::min(text.find(separator, from), text.size());
  return text.substr(from, end - from);
}

std::string WordByOrderText(std::string_view list, std::int64_t index, std::string_view separator) {
  // Words are numbered from 1, so 0 and negative numbers, and a missing argument read as 0, give
  // an empty text.
  if (index < 1) return std::string();
  // An empty separator would be found at from itself and never move it forward, so the list counts
  // as one word.
  if (separator.empty()) return index == 1 ? std::string(list) : std::string();
  std::size_t from = 0;
  for (std::int64_t i = 1; i < index; ++i) {
    const std::size_t next = list.find(separator, from);
    // Too few separators means that the index is past the last word. Returning here also ends the
    // loop early for a huge index.
    if (next == std::string_view::npos) return std::string();
    from = next + separator.size();
  }
  // "a;b;c" with index 2: from is 2, the next separator is at 3, and one character, "b", is
  // returned. For the last word std::min puts the end of the list in place of npos.
  return std::string(list.substr(from, std::min(list.find(separator, from), list.size()) - from));
}

}  // namespace qor
