/*
 * Holds the run-time side of report columns: value totals per grouping level, measured widths,
 * positions on horizontal pages, hide conditions, and the grid of cells laid out over sub-rows.
 * Rows go in through TCols::AddRowToTotals, which adds the current Value to each level of a
 * column's Totals; GetTotal and ApplyHideIf read those sums, and MeasureTotalWidths clears them,
 * so readers must come before it. TCols also resolves which record a calculated column depends on,
 * and that result is what Origin answers for such columns. A cell layout is filled with AddCell,
 * then placed by Arrange, whose column numbers CalcWidths needs; CalcHeights works from rows
 * alone.
 */
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_hors.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/format.h"
#include "platform/db/fieldtype.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_libval.h"

namespace qor {

// ---- widths histogram

void TAutoWidths::AddWidth(int w) {
  int i = 0;
  for (; i < Count(); ++i) {
    TAutoWidth* e = GetItem(i);
    if (e->Width == w) {
      ++e->Count;
      return;
    }
    if (e->Width > w) break;
  }
  // Here i is the first wider entry, or Count() when there is none, so the insertion keeps the
  // ascending order that GetAutoWidth sums over. With entries 5 and 9, adding 7 stops at i = 1 and
  // puts 7 between them.
  auto* e = static_cast<TAutoWidth*>(Insert(i));
  e->Width = w;
  e->Count = 1;
}

// The code object must be released through Free, hence the custom deleter. A shared_ptr built from
// a null pointer with a deleter still calls that deleter, which is why it tests c first.
TSharedCode ShareCode(TCompileCode* code) {
  return TSharedCode(code, [](TCompileCode* c) {
    if (c) c->Free();
  });
}

// ---- columns

TCol::TCol(TCollection* c) : TCollectionItem(c) {
  // A column created inside a TCols takes that list's level count at once; under any other
  // collection it starts with the single whole-report level.
  auto* cols = Cast<TCols>(c);
  SizeLevels(cols ? cols->LevelCount : 1);
}

TCol::~TCol() { FreeAndNil(WidthStats); }

TCols* TCol::Cols() const { return Cast<TCols>(Collection()); }

// Brings the four per-level arrays to the same length, never below one, so level 0 can be indexed.
// Levels that remain keep their contents; added ones start with zero sums and default looks, and
// their heads have no reference.
void TCol::SizeLevels(int levels) {
  const auto n = static_cast<std::size_t>(std::max(levels, 1));
  Totals.resize(n);
  HeadProps.resize(n, TCellPropAndPointer{DefaultCellProp, nullptr});
  TailProps.resize(n, DefaultCellProp);
  TotalProps.resize(n, DefaultCellProp);
}

void TCol::Assign(TPersistent* Source) {
  auto* src = Cast<TCol>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  // Copies the whole TColFields part, vectors included. ValueRef, SavedValueRef and CurCellProp
  // are declared in TCol itself, so they are set separately below; copied as they are, they would
  // leave this column showing the source's values and looks.
  static_cast<TColFields&>(*this) = static_cast<const TColFields&>(*src);  // the code is shared
  // References into the source's own members point at the copies here.
  auto mapValue = [&](const Variant* p) -> Variant* {
    if (p == &src->PrevValue) return &PrevValue;
    if (p == &src->Value) return &Value;
    if (p == &src->RecValue) return &RecValue;
    if (p == &src->TotalValue) return &TotalValue;
    if (p == &src->MainValue) return &MainValue;
    // A reference to a Variant outside the five members above is kept, so both columns then read
    // the same one.
    return const_cast<Variant*>(p);
  };
  if (src->PackField.OwnerCol == src) PackField.OwnerCol = this;
  ValueRef = mapValue(src->ValueRef);
  SavedValueRef = mapValue(src->SavedValueRef);
  if (src->CurCellProp == &src->BodyProp)
    CurCellProp = &BodyProp;
  else if (src->CurCellProp == &src->MarkProp)
    CurCellProp = &MarkProp;
  else if (src->CurCellProp == &src->LayerProp)
    CurCellProp = &LayerProp;
  else if (src->CurCellProp == &src->RowSpanProp.RowProp)
    CurCellProp = &RowSpanProp.RowProp;
  else
    CurCellProp = src->CurCellProp;
  // A head whose Ref pointed at its own Prop still points into the source's vector after the copy,
  // so it is turned to the Prop at the same level here. Other references stay as copied.
  for (std::size_t i = 0; i < HeadProps.size(); ++i)
    if (src->HeadProps[i].Ref == &src->HeadProps[i].Prop) HeadProps[i].Ref = &HeadProps[i].Prop;
  FreeAndNil(WidthStats);  // measured anew
  ForMarks.clear();
  RowMarkCases.clear();
  Marks.clear();
  GroupMarkCases.clear();
}

// The first matching pair wins, and the returned pointer lies inside Replaces, so it lasts only
// while that list is unchanged. Integer, float, date and boolean columns compare by value; for
// other kinds the text of v is made once, before the loop. An empty or null v has no replacement.
const DStr* TColFields::ReplacementFor(const Variant& v) const {
  if (Replaces.empty() || v.IsEmpty() || v.IsNull()) return nullptr;
  const TFieldType kind = FieldTypeKind(FieldKind);
  const bool typed = kind == ftInteger || kind == ftFloat || kind == ftDateTime || kind == ftBoolean;
  const DStr text = typed ? DStr() : VarToText(v);
  for (const auto& [value, replacement] : Replaces) {
    // A text stands for a value of a typed column only as that value (the prepare pass converts it).
    if (value.IsEmpty() || value.IsNull() || (typed && value.IsString())) continue;
    bool same = false;
    switch (kind) {
      case ftInteger:
      case ftFloat:
        // Exactly equal, never rounded: an average of 4.5 of an integer column is not 4 or 5.
        if (value.IsPlainBoolean() || !VarIsNumeric(v)) break;
        // Two ordinals are compared as 64-bit integers because a double cannot tell large
        // neighbours apart, such as 9007199254740992 and 9007199254740993. Any other pair of
        // numbers is compared as doubles.
        same = VarIsOrdinal(value) && VarIsOrdinal(v) ? value.AsInt64() == v.AsInt64() : value.AsDouble() == v.AsDouble();
        break;
      case ftDateTime: same = !value.IsPlainBoolean() && value.AsDouble() == v.AsDouble(); break;
      case ftBoolean: same = value.IsPlainBoolean() && value.AsBoolean() == v.AsBoolean(); break;
      default: same = ToDStr(value.AsString()) == text; break;
    }
    if (same) return &replacement;
  }
  return nullptr;
}

// Only the first dot separates source from field, so "B.SUM" needs Alias 'B' and field "SUM",
// while plain "SUM" fits a column of any source. Several columns can therefore match a reference
// without a source.
bool TCol::MatchesRef(DView ref) const {
  const std::size_t dot = ref.find('.');
  if (dot == DView::npos) return DCompareText(FieldName, ref) == 0;
  const DView source = ref.substr(0, dot);
  return DCompareText(source, DView(&Alias, 1)) == 0 &&
         DCompareText(FieldName, ref.substr(dot + 1)) == 0;
}

int TCol::BodyIndex() const {
  if (!Hor) return -1;
  const auto& body = Hor->BodyCols;
  for (std::size_t i = 0; i < body.size(); ++i)
    if (body[i] == this) return static_cast<int>(i);
  return -1;
}

TCol* TCol::FindCrossBodyCol(DView ref) const {
  if (!Hor) return nullptr;
  // Declared outside the block because ref is made a view of its characters and is still read in
  // the loop below.
  DStr full;
  if (ref.find('.') == DView::npos) {
    full = "A.";
    full += ref;
    ref = full;
  }
  for (TCol* c : Hor->BodyCols)
    if (c->MatchesRef(ref)) return c;
  return nullptr;
}

// Positions count mask columns from 1, and 0 means the column is not on the page. With a page
// start of 3 and a CellCount of 2, the first cell is 4 and the last is 5.
int TCol::ColNumOnPage(int page, bool first) const {
  if (!IsOnPage(page)) return 0;
  const int start = page >= 0 && page < static_cast<int>(PageStartCells.size())
                        ? PageStartCells[static_cast<std::size_t>(page)]
                        : 0;
  return start + (first ? 1 : CellCount);
}

// A limit of -1 means no limit. With a minimum of 10 and a maximum of 30, a width of 5 becomes 10
// and 40 becomes 30. A width still at -1, with no minimum given, takes SetWidth.
void TCol::ClampWidth() {
  if (MinWidth >= 0 && MinWidth > Width)
    Width = MinWidth;  // the minimum is tested first
  else if (MaxWidth >= 0 && MaxWidth < Width)
    Width = MaxWidth;
  else if (Width < 0)
    Width = SetWidth;
}

// MeasuredMax has two meanings, chosen by AutoWidthPercent: at 100 or more it is the widest cell,
// below that it is the number of cells measured, while the widths themselves go into the
// histogram. GetAutoWidth makes the same choice, so the percentage must not change between
// measuring and reading.
void TCol::AddMeasuredWidth(int w) {
  if (AutoWidthPercent >= 100) {
    MeasuredMax = std::max(MeasuredMax, w);
    return;
  }
  ++MeasuredMax;
  if (!WidthStats) WidthStats = New<TAutoWidths>();
  WidthStats->AddWidth(w);
}

// Below 100 percent this gives the smallest width that holds the wanted share of the cells. With
// six cells of width 5, three of 8 and one of 40 at 90 percent, the running count reaches 6 (60%),
// then 9 (90%), so the answer is 8 and the one long cell has no effect.
int TCol::GetAutoWidth() const {
  if (AutoWidthPercent >= 100) return MeasuredMax;
  if (!WidthStats || WidthStats->Count() == 0 || MeasuredMax <= 0) return 0;
  std::int64_t running = 0;
  for (int i = 0; i < WidthStats->Count(); ++i) {
    running += WidthStats->GetItem(i)->Count;
    if (static_cast<double>(running) * 100.0 / MeasuredMax >= AutoWidthPercent)
      return WidthStats->GetItem(i)->Width;
  }
  return WidthStats->GetItem(WidthStats->Count() - 1)->Width;
}

int TCol::TextCellWidth(DView text) {
  int widest = 0;
  std::size_t i = 0;
  // The test is <= so that an empty text, or the empty line after a final line end, still gets a
  // pass. A CR LF pair yields an extra empty line of width 0, which cannot change the maximum.
  while (i <= text.size()) {
    std::size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t a = i, b = end;
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    widest = std::max(widest, static_cast<int>(b - a));
    if (end >= text.size()) break;
    i = end + 1;
  }
  return widest;
}

void TCol::MeasureCellWidth(DView text) {
  // A column that does not exist is not measured, except the body column of a heading value, which
  // is measured either way. Hidden is not tested.
  if (!AutoWidthBody || !(Exists || HorType == htHorBody)) return;
  AddMeasuredWidth(TextCellWidth(text));
}

int TCol::TotalTextWidth(int level, int rowCount) const {
  const double v = GetOwnTotal(level, rowCount);
  std::string s;
  // Whole values are written without decimals even when FloatFormat is set: 1200.0 measures as
  // "1200", 4 wide. The 1e15 limit keeps the conversion to a 64-bit integer exact.
  if (TotalType == ttCount || TotalType == ttCountExist || TotalType == ttCountNotNull ||
      TotalType == ttCountNotZero || (std::trunc(v) == v && std::fabs(v) < 1e15))
    s = std::to_string(static_cast<std::int64_t>(v));
  else if (!FloatFormat.empty())
    s = FormatFloat(FromDStr(FloatFormat), v);
  else
    s = FloatToStr(v);
  return static_cast<int>(s.size());  // digits, signs and separators: one byte each
}

// Measuring comes first because the same call then clears this level and the deeper ones. The
// clearing happens for unmeasured columns too, so whatever else needs these sums must have read
// them before.
void TCol::MeasureTotalWidths(int level, int rowCount) {
  if (Exists && TotalType != ttNone && TotalType != ttCalcNotShow && AutoWidthTotals && AutoWidth)
    AddMeasuredWidth(TotalTextWidth(level, rowCount));
  ClearTotalsFrom(level);
}

void TCol::AddToTotals(int breakLevel, bool rowExists, bool rowVisible) {
  // With TotalLevel -1 each row counts. Otherwise a row counts only when a level from 0 to
  // TotalLevel changed on it, so a value repeated through a group is added once: for TotalLevel 1,
  // a breakLevel of 0 or 1 adds, while 2 or -1 does not.
  if (TotalLevel != -1 && !(breakLevel >= 0 && breakLevel <= TotalLevel)) return;
  if (TotalType == ttSumExist && !rowExists) return;
  if (TotalType == ttSumVisible && !rowVisible) return;
  int exist = 0, notNull = 0, notZero = 0;
  double add = 0;
  if (Value.IsEmpty() || Value.IsNull()) {
    // An empty value that stands for packed records still counts as existing, though not as
    // non-null.
    if (PackField.Count > 0) exist = 1;
  } else if (IsNumeric) {
    double d = 0;
    bool number = true;
    try {
      d = Value.AsDouble();
    } catch (const Exception&) {
      number = false;  // a text in a numeric column counts, but adds nothing to the sum
    }
    exist = notNull = 1;
    if (!number || d != 0) {
      notZero = 1;
      add = number ? d : 0;
    }
  } else {
    exist = notNull = 1;
    // Read in place: only ASCII bytes are 32 or less, in UTF-8 as in the Windows-1251 form.
    if (!(Value.IsString() && std::all_of(Value.StringRef().begin(), Value.StringRef().end(),
                                          [](char c) { return static_cast<unsigned char>(c) <= 32; })))
      notZero = 1;
  }
  // The row goes into all levels at once, so an outer level never has to be summed up from inner
  // ones, and a level can be cleared without touching those above it.
  for (TTtlSum& t : Totals) {
    t.Sum += add;
    t.ExistCount += exist;
    t.NotNullCount += notNull;
    t.NotZeroCount += notZero;
  }
}

double TCol::GetTotal(int level, int type, int rowCount) const {
  if (level < 0 || level >= static_cast<int>(Totals.size())) return 0;
  const TTtlSum& t = Totals[static_cast<std::size_t>(level)];
  const auto kind = type < 0 ? TotalType : static_cast<TTtlType>(type);
  // A count of zero returns the sum undivided. For a sum of 30 over 4 rows, of which 3 are not
  // null and 2 not zero, the averages are 7.5, 10 and 15.
  auto avg = [&](std::int32_t n) { return n == 0 ? t.Sum : t.Sum / n; };
  switch (kind) {
    case ttSum:
    case ttSumExist:
    case ttSumVisible: return t.Sum;
    case ttAverage: return avg(rowCount);
    case ttAverageExist: return avg(t.ExistCount);
    case ttAverageNotNull: return avg(t.NotNullCount);
    case ttAverageNotZero: return avg(t.NotZeroCount);
    case ttCount: return rowCount;
    case ttCountExist: return t.ExistCount;
    case ttCountNotNull: return t.NotNullCount;
    case ttCountNotZero: return t.NotZeroCount;
    default: return 0;
  }
}

void TCol::ClearTotal(int level) {
  if (level >= 0 && level < static_cast<int>(Totals.size())) Totals[static_cast<std::size_t>(level)] = {};
}

void TCol::ClearTotalsFrom(int level) {
  for (int l = std::max(level, 0); l < static_cast<int>(Totals.size()); ++l) ClearTotal(l);
}

// The condition holds when the matching count of this level is zero, so it must run before the
// level's totals are cleared. The row count is passed as 0 because none of these three count kinds
// reads it.
void TCol::ApplyHideIf(int level) {
  if (HideIfCond == hicNone || (HideIfAction == rhtNone && HideIfLevel < 0)) return;
  const TTtlType kind = HideIfCond == hicAllNotExistVal ? ttCountExist
                        : HideIfCond == hicAllNullVal   ? ttCountNotNull
                                                        : ttCountNotZero;
  if (GetTotal(level, kind, 0) > 0) {
    // An earlier group may have hidden or removed the column, so a group that has values puts the
    // saved state back.
    Exists = SavedExists;
    Hidden = SavedHidden;
    OutlineLevel = SavedOutlineLevel;
    return;
  }
  switch (HideIfAction) {
    case rhtHide:
      Exists = true;
      Hidden = true;
      break;
    case rhtDel: Exists = false; break;
    case rhtShow:
      Exists = true;
      Hidden = false;
      break;
    default: break;  // rhtDelIfCantHide was resolved by the output format before
  }
  if (HideIfLevel >= 0) OutlineLevel = HideIfLevel;
}

// ---- the column list

void TCols::MakeRecordLists() {
  FLists.Own.clear();
  FLists.PackKeys.clear();
  for (int i = 0; i < Count(); ++i) {
    TCol* c = GetItem(i);
    // ListPos is what SortTakenByPlace sorts by, so that order is only as fresh as the last
    // rebuild of these lists.
    c->ListPos = i;
    if (c->HorType != htHorBody) FLists.Own.push_back(c);
    if (c->PackKey) FLists.PackKeys.push_back(c);
  }
  FListsStale = false;
}

void TCols::Notify(TCollectionItem* item, TCollectionNotification action) {
  // The lists hold plain pointers, so one kept past a column's removal would dangle; the mark
  // makes the next RecordLists call rebuild them.
  FListsStale = true;
  // A column that leaves takes its place in the taken list with it.
  if (action != cnAdded && static_cast<TCol*>(item)->InTakenList)
    KeepTaken([item](const TCol* c) { return c != item; });
}

// For a calculated column the answer is valid only after ResolveCalcOrigins has run; until then it
// is the initial voOwn. A data column with SourceIndex 0 that is not a plain field, such as a
// cross body column, counts as its own.
TValueOrigin TCol::Origin() const {
  if (CalcProps.Source != tsData) return CalcOrigin;
  if (SourceIndex > 0) return voNested;
  return SourceIndex == 0 && ReadsField() ? voMain : voOwn;
}

void TCols::ResolveCalcOrigins(int sourceCount) {
  // Columns that name each other in a loop read from what the loop as a whole names: each group of
  // such columns (a strongly connected one, Tarjan's walk) is resolved once, with what it names
  // outside itself already resolved, so every column is visited once whatever the chains.
  const int n = Count();
  // An index of -1 marks a column not yet visited. low is the earliest visit number known to be
  // reachable within the open walk, and a column whose low equals its own index closes a group.
  std::vector<int> index(static_cast<std::size_t>(n), -1), low(static_cast<std::size_t>(n), 0);
  std::vector<bool> onStack(static_cast<std::size_t>(n), false);
  std::vector<int> stack;
  int next = 0;
  // The origin a formula gives by the source fields it names.
  const auto fieldsOrigin = [sourceCount](const TCompileCode* code) {
    // A name known only when the formula runs is taken for the main record's: a key built so
    // keeps its group over the nested rows, as the literal key of the main record does.
    TValueOrigin origin = code->NamesAtRunTime ? voMain : voOwn;
    for (const DStr& ref : code->FieldRefs) {
      // A table opened apart is not walked.
      const int source = SourceOfLetter(ReadFieldRef(ref).Source, sourceCount);
      // std::max can merge origins because the enum rises from voOwn through voMain to voNested,
      // so one nested field outweighs any number of main ones.
      if (source >= 0) origin = std::max(origin, source > 0 ? voNested : voMain);
    }
    return origin;
  };
  const auto named = [this](const DStr& ref) { return FindByFieldRef(ref); };
  std::function<void(int)> visit = [&](int v) {
    index[static_cast<std::size_t>(v)] = low[static_cast<std::size_t>(v)] = next++;
    stack.push_back(v);
    onStack[static_cast<std::size_t>(v)] = true;
    TCol* c = GetItem(v);
    const TCompileCode* code = c->CalcProps.Code.get();
    c->CalcOrigin = code ? fieldsOrigin(code) : voOwn;
    if (code)
      for (const DStr& ref : code->ColRefs) {
        TCol* m = named(ref);
        if (!m) continue;
        // Data columns name nothing further, so their origin is known directly and they stay out
        // of the walk.
        if (m->CalcProps.Source == tsData) {
          c->CalcOrigin = std::max(c->CalcOrigin, m->Origin());
          continue;
        }
        const int w = m->Index();
        if (index[static_cast<std::size_t>(w)] < 0) {
          visit(w);
          low[static_cast<std::size_t>(v)] = std::min(low[static_cast<std::size_t>(v)], low[static_cast<std::size_t>(w)]);
        } else if (onStack[static_cast<std::size_t>(w)]) {
          low[static_cast<std::size_t>(v)] = std::min(low[static_cast<std::size_t>(v)], index[static_cast<std::size_t>(w)]);
          continue;  // in the loop being walked: its origin joins when the loop closes
        }
        c->CalcOrigin = std::max(c->CalcOrigin, m->CalcOrigin);
      }
    // Part of a loop that began earlier: v stays on the stack with a provisional origin until the
    // loop's first column closes it.
    if (low[static_cast<std::size_t>(v)] != index[static_cast<std::size_t>(v)]) return;
    // v closes a loop: the members on the stack above it share the most any of them reads.
    std::size_t from = stack.size();
    while (stack[from - 1] != v) --from;
    --from;
    TValueOrigin origin = voOwn;
    // If one column names a second, and the second names the first and a nested field, the second
    // returns with low 0 and stays stacked. The first then closes the group, and both become
    // voNested.
    for (std::size_t k = from; k < stack.size(); ++k) origin = std::max(origin, GetItem(stack[k])->CalcOrigin);
    for (std::size_t k = from; k < stack.size(); ++k) {
      GetItem(stack[k])->CalcOrigin = origin;
      onStack[static_cast<std::size_t>(stack[k])] = false;
    }
    stack.resize(from);
  };
  for (int i = 0; i < n; ++i)
    if (GetItem(i)->CalcProps.Source != tsData && index[static_cast<std::size_t>(i)] < 0) visit(i);
}

TCol* TCols::FindByFieldRef(DView ref) const { return FindByRef(ReadFieldRef(ref).Text()); }

TCol* TCols::FindByRef(DView ref) const {
  const int i = IndexOfRef(ref, 0);
  return i < 0 ? nullptr : GetItem(i);
}

// A caller can pass the last hit plus one as start to go on to the next match; a negative start
// searches from the beginning.
int TCols::IndexOfRef(DView ref, int start) const {
  for (int i = std::max(start, 0); i < Count(); ++i)
    if (GetItem(i)->MatchesRef(ref)) return i;
  return -1;
}

TCol* TCols::FindNear(DView alias, DView field, const TCol* col) const {
  DStr ref;
  if (!alias.empty()) {
    ref = alias;
    ref += '.';
  }
  ref += field;
  // The copies of a cross body column can share one reference, so the siblings under col's own
  // heading value are tried before the whole list, where the first copy would win.
  if (col && col->Hor)
    for (TCol* c : col->Hor->BodyCols)
      if (c->MatchesRef(ref)) return c;
  return FindByRef(ref);
}

// n counts from 1 among the columns on the page, and the result is a cell position, also from 1.
// With cell counts 1, 2 and 3, column 2 gives 2 for its first cell and 3 for its last. Unlike
// ColNumOnPage, no page start is added.
int TCols::ColPosOnPage(int n, int page, bool first) const {
  int seen = 0, cells = 0;
  for (int i = 0; i < Count(); ++i) {
    const TCol* c = GetItem(i);
    if (!c->IsOnPage(page)) continue;
    if (++seen == n) return cells + (first ? 1 : c->CellCount);
    cells += c->CellCount;
  }
  return 0;
}

TCol* TCols::NthOnPage(int n, int page) const {
  int seen = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->IsOnPage(page) && ++seen == n) return GetItem(i);
  return nullptr;
}

void TCols::ClampWidths(bool all) {
  for (int i = 0; i < Count(); ++i)
    if (all || !GetItem(i)->AutoWidth) GetItem(i)->ClampWidth();
}

void TCols::ApplyHideIfConds(int level) {
  // The hide conditions read Totals, so the saved sums must be in place before the loop and the
  // running ones put back after it. Either hook may be unset.
  if (LoadSavedTotals) LoadSavedTotals(level);
  for (int i = 0; i < Count(); ++i) {
    TCol* c = GetItem(i);
    // A plain field is looked at even when it does not exist, because an earlier group's rhtDel
    // may have switched it off and only ApplyHideIf brings it back here.
    if (c->Exists || c->HorType == htSimpleField) c->ApplyHideIf(level);
  }
  if (RestoreRunningTotals) RestoreRunningTotals(level);
}

void TCols::AddRowToTotals(int breakLevel, bool rowExists, bool rowVisible) {
  for (int i = 0; i < Count(); ++i) GetItem(i)->AddToTotals(breakLevel, rowExists, rowVisible);
}

// ---- calculated columns

TCalcCol* TCalcCols::Add(TCol* col) {
  auto* e = static_cast<TCalcCol*>(TCollection::Add());
  e->Col = col;
  return e;
}

TCalcCol* TCalcCols::InsertOrdered(TCol* col) {
  int i = 0;
  while (i < Count() && GetItem(i)->Col->CalcProps.CalcOrder <= col->CalcProps.CalcOrder) ++i;
  auto* e = static_cast<TCalcCol*>(Insert(i));
  e->Col = col;
  return e;
}

void TCalcCols::Remove(TCol* col) {
  // Goes backwards so that a deletion does not shift entries still to be checked; repeated entries
  // of the column all go.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Col == col) Delete(i);
}

// ---- cell descriptions

TCellDesc* TCellDescs::AddCell(std::intptr_t link1, std::intptr_t link2, int crossIndex, int row,
                               int colSpan, int rowSpan) {
  auto* d = static_cast<TCellDesc*>(Add());
  d->Link1 = link1;
  d->Link2 = link2;
  d->CrossIndex = crossIndex;
  d->Row = row;
  // A span below 1 would put EndCell before StartCell in Arrange.
  d->ColSpan = std::max(colSpan, 1);
  d->RowSpan = std::max(rowSpan, 1);
  return d;
}

void TCellDescs::Reset() {
  Clear();
  ColCount = TotalHeight = SubRows = 0;
  FRowHeights.clear();
}

int TCellDescs::RowHeight(int row) const {
  return row >= 0 && row < static_cast<int>(FRowHeights.size()) ? FRowHeights[static_cast<std::size_t>(row)] : 1;
}

// Works in two passes: cells are first placed on a raw grid by their spans, then the grid is
// reduced to the boundaries where some cell starts or ends. Cells must have been added in
// ascending Row order, since x returns to 0 only when the row number grows.
void TCellDescs::Arrange() {
  int x = 0, row = -1;
  for (int i = 0; i < Count(); ++i) {
    TCellDesc* d = GetItem(i);
    if (d->Row > row) {
      x = 0;
      row = d->Row;
    }
    int start = x;
    // Repeats until nothing moves, because stepping past one spanning cell can land on the start
    // of another. A cell at 0 with RowSpan 2 pushes the first cell of the next row to 1.
    for (bool moved = true; moved;) {  // past every earlier cell that spans down to here
      moved = false;
      for (int k = 0; k < i; ++k) {
        const TCellDesc* e = GetItem(k);
        if (e->Row < d->Row && e->Row + e->RowSpan - 1 >= d->Row && e->StartCell == start) {
          start = e->EndCell + 1;
          moved = true;
        }
      }
    }
    d->StartCell = start;
    x = start + d->ColSpan;
    d->EndCell = x - 1;
  }
  std::vector<int> bounds;
  for (int i = 0; i < Count(); ++i) {
    bounds.push_back(GetItem(i)->StartCell);
    bounds.push_back(GetItem(i)->EndCell + 1);
  }
  // Raw columns that no boundary separates merge into one: with boundaries 0, 2 and 5, a cell over
  // 0 to 4 becomes 0 to 1 and ColCount is 2. ColSpan keeps its original value, which CalcWidths
  // uses as the wanted width.
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  auto indexOf = [&](int v) {
    return static_cast<int>(std::lower_bound(bounds.begin(), bounds.end(), v) - bounds.begin());
  };
  ColCount = 0;
  for (int i = 0; i < Count(); ++i) {
    TCellDesc* d = GetItem(i);
    const int endBound = indexOf(d->EndCell + 1);
    d->StartCell = indexOf(d->StartCell);
    d->EndCell = endBound - 1;
    ColCount = std::max(ColCount, d->EndCell + 1);
  }
}

// A sub-row is one line high unless a cross cell in it needs more. With heights 1, 3 and 1, a cell
// in row 1 with RowSpan 2 gets Top 1 and Height 4; a span past the last row is cut there.
void TCellDescs::CalcHeights(const std::function<int(int)>& crossRows) {
  int rows = 0;
  for (int i = 0; i < Count(); ++i) rows = std::max(rows, GetItem(i)->Row + 1);
  FRowHeights.assign(static_cast<std::size_t>(rows), 1);
  for (int i = 0; i < Count(); ++i) {
    const TCellDesc* d = GetItem(i);
    if (d->CrossIndex >= 0 && d->Row >= 0)
      FRowHeights[static_cast<std::size_t>(d->Row)] =
          std::max(FRowHeights[static_cast<std::size_t>(d->Row)], crossRows(d->CrossIndex));
  }
  TotalHeight = 0;
  for (int h : FRowHeights) TotalHeight += h;
  for (int i = 0; i < Count(); ++i) {
    TCellDesc* d = GetItem(i);
    d->Top = 0;
    for (int r = 0; r < d->Row && r < rows; ++r) d->Top += FRowHeights[static_cast<std::size_t>(r)];
    d->Height = 0;
    for (int r = std::max(d->Row, 0); r < d->Row + d->RowSpan && r < rows; ++r)
      d->Height += FRowHeights[static_cast<std::size_t>(r)];
  }
}

void TCellDescs::CalcWidths(const std::function<int(int)>& crossWidth) {
  std::vector<int> widths(static_cast<std::size_t>(Count()));
  bool differs = false;
  for (int i = 0; i < Count(); ++i) {
    const TCellDesc* d = GetItem(i);
    widths[static_cast<std::size_t>(i)] = d->CrossIndex >= 0 ? crossWidth(d->CrossIndex) : d->ColSpan;
    if (d->CrossIndex >= 0 && widths[static_cast<std::size_t>(i)] != d->ColSpan) differs = true;
  }
  // When the crosses are as wide as their spans, the wanted widths already fit together and need
  // no solving.
  if (!differs) {
    for (int i = 0; i < Count(); ++i) GetItem(i)->WidthValue = widths[static_cast<std::size_t>(i)];
    return;
  }
  std::vector<int> col(static_cast<std::size_t>(std::max(ColCount, 0)), 1);
  // Columns are fixed from left to right, each getting what the neediest cell ending in it still
  // lacks after the columns before it. If column 0 is 2 wide and a cell over columns 0 and 1 wants
  // 5, column 1 gets 3.
  for (int c = 0; c < ColCount; ++c) {
    int need = 1;
    for (int i = 0; i < Count(); ++i) {
      const TCellDesc* d = GetItem(i);
      if (d->EndCell != c) continue;
      int before = 0;
      for (int k = d->StartCell; k < c; ++k) before += col[static_cast<std::size_t>(k)];
      need = std::max(need, widths[static_cast<std::size_t>(i)] - before);
    }
    col[static_cast<std::size_t>(c)] = need;
  }
  // The final width is summed from the solved columns, so a cell can come out wider than it asked
  // when a neighbour in another sub-row needed more.
  for (int i = 0; i < Count(); ++i) {
    TCellDesc* d = GetItem(i);
    d->WidthValue = 0;
    for (int k = std::max(d->StartCell, 0); k <= d->EndCell && k < ColCount; ++k)
      d->WidthValue += col[static_cast<std::size_t>(k)];
  }
}

void InitDalvoColsUnit() {
  DefineClass<TAutoWidth>();
  DefineClass<TAutoWidths>();
  DefineClass<TCol>();
  DefineClass<TCols>();
  DefineClass<TCalcCol>();
  DefineClass<TCalcCols>();
  DefineClass<TCellDesc>();
  DefineClass<TCellDescs>();
}

}  // namespace qor
