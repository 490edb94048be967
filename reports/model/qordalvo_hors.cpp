/*
 * Sorts records into the heading values of a cross, making new heading values where the cross is
 * automatic. Case texts are parsed and converted to typed conditions, from which BuildCaseHeads
 * makes the fixed heading values; automatic ones arise as records come in. FindOrCreateHead
 * searches by bisection, hash index or plain walk, and a record that is taken is counted in
 * TakeRecord. The steps share state in THors: Matches leaves SortsBefore for the caller that
 * places a new value, and Exclusive tells whether the first match is enough. FillGrid relies on
 * the record counts, so it belongs after the records.
 */
#include "reports/model/qordalvo_hors.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/model/qordalvo_cols.h"

namespace qor {

namespace {
// Indexed by THorSigns, so the texts must stand in the order of the enum; the size ties the table
// to its last sign that has a text.
constexpr std::array<const char*, hsInvInt01 + 1> SignTexts = {
    "", "=", "<>", ">=", ">", "<=", "<", "[]", "()", "[)", "(]", "][", ")(", "](", ")[",
};

// A relationship that is none of the three satisfies no condition, whatever flags are passed.
bool Holds(TVariantRelationship r, bool equal, bool less, bool greater) {
  return (r == vrEqual && equal) || (r == vrLessThan && less) || (r == vrGreaterThan && greater);
}
}  // namespace

// Signs beyond the table, such as hsElse, have no text and give an empty view.
DView HorSignText(THorSigns sign) { return sign <= hsInvInt01 ? DView(SignTexts[sign]) : DView(); }

// Reads conditions of the form sign, colon, value, separated by semicolons. "[):10,20" gives the
// sign "[)" with Value1 "10" and Value2 "20".
bool ParseCrossCaseConds(DView text, std::vector<TCrossCaseStringCond>& conds) {
  std::vector<DStr> items;
  // A case without a condition would take every value: it is as malformed as a missing sign.
  if (SplitToStrings(items, text, ';') == 0) return false;
  // Collected apart from conds, so the caller's conditions stay as they were when a later item
  // turns out malformed.
  std::vector<TCrossCaseStringCond> read;
  for (const DStr& item : items) {
    const DStr cond = TrimmedBlanks(item);
    TCrossCaseStringCond c;
    bool found = false;
    // In table order; with the ":" after it no sign is the start of another.
    for (int s = hsEqual; s <= hsInvInt01 && !found; ++s) {
      const DView sign = SignTexts[static_cast<std::size_t>(s)];
      // The size must exceed the sign's, or there would be no character to test for the colon. For
      // "<=:5" the sign "<" cannot match, as "=" follows it and not ":".
      if (cond.size() > sign.size() && DView(cond).substr(0, sign.size()) == sign && cond[sign.size()] == ':') {
        c.Sign = static_cast<THorSigns>(s);
        found = true;
      }
    }
    if (!found) return false;
    // Blanks after the colon are kept here; ConvertCrossCaseCond trims them for untyped values.
    const DStr rest = cond.substr(HorSignText(c.Sign).size() + 1);
    if (IsIntervalSign(c.Sign)) {
      std::vector<DStr> ends;
      SplitToStrings(ends, rest, ',');
      // An end that is not given leaves its value at the default; parts after the second are
      // ignored.
      if (!ends.empty()) c.Value1 = ends[0];
      if (ends.size() > 1) c.Value2 = ends[1];
    } else {
      c.Value1 = rest;
    }
    read.push_back(std::move(c));
  }
  conds = std::move(read);
  return true;
}

// Turns the condition texts into values of the field's type. Without a known type the trimmed text
// itself is converted; a typed text is passed on untrimmed.
TCrossCaseCond ConvertCrossCaseCond(const TCrossCaseStringCond& c, TFieldType type) {
  auto value = [type](DView text) {
    return type == ftUnknown ? TextToVariant(TrimmedBlanks(text)) : TextToTypedVariant(text, type, true);
  };
  TCrossCaseCond r;
  r.Sign = c.Sign;
  if (c.Sign == hsEqual || c.Sign == hsNoEqual) {
    std::vector<DStr> items;
    SplitToStrings(items, c.Value1, ',');
    for (const DStr& i : items) r.ValueList.push_back(value(i));
    // One listed value, as in "=:5", takes the form an automatic heading value has, with the value
    // in Value1 and no list. "=:5,6" keeps the list, and so does "<>" even with a single value.
    if (c.Sign == hsEqual && r.ValueList.size() == 1) {
      r.Sign = hsAutoEqual;
      r.Value1 = r.ValueList[0];
      r.ValueList.clear();
    }
  } else if (c.Sign != hsElse && c.Sign != hsElseAuto) {
    r.Value1 = value(c.Value1);
    if (IsIntervalSign(c.Sign)) r.Value2 = value(c.Value2);
  }
  return r;
}

// ---- heading values

THors* THor::Cross() const { return static_cast<THors*>(Collection()); }

// The comparisons are lambdas, so the second end is compared only when the first has not settled
// the answer. With ends 10 and 20, hsInt10 takes 10 and refuses 20, while hsInvInt10 takes 10,
// refuses 20 and takes 21.
bool THor::TestCond(const TCrossCaseCond& c, const Variant& v) {
  auto inList = [&v](const std::vector<Variant>& list) {
    return std::any_of(list.begin(), list.end(), [&v](const Variant& x) { return VarSameValue(v, x); });
  };
  const auto a = [&] { return VarCompareValue(v, c.Value1); };
  const auto b = [&] { return VarCompareValue(v, c.Value2); };
  switch (c.Sign) {
    case hsAutoEqual: return VarSameValue(v, c.Value1);
    case hsEqual: return inList(c.ValueList);
    case hsNoEqual: return !inList(c.ValueList);
    case hsMore1: return Holds(a(), true, false, true);
    case hsMore0: return Holds(a(), false, false, true);
    case hsLess1: return Holds(a(), true, true, false);
    case hsLess0: return Holds(a(), false, true, false);
    case hsInt11: return Holds(a(), true, false, true) && Holds(b(), true, true, false);
    case hsInt00: return Holds(a(), false, false, true) && Holds(b(), false, true, false);
    case hsInt10: return Holds(a(), true, false, true) && Holds(b(), false, true, false);
    case hsInt01: return Holds(a(), false, false, true) && Holds(b(), true, true, false);
    case hsInvInt11: return Holds(a(), true, true, false) || Holds(b(), true, false, true);
    case hsInvInt00: return Holds(a(), false, true, false) || Holds(b(), false, false, true);
    case hsInvInt10: return Holds(a(), true, true, false) || Holds(b(), false, false, true);
    case hsInvInt01: return Holds(a(), false, true, false) || Holds(b(), true, false, true);
    case hsElse:
    case hsElseAuto: return true;
  }
  return false;
}

// Tells whether this heading value takes the record, and on a mismatch in an ordered cross leaves
// in SortsBefore whether the record's value sorts before it. Callers clear SortsBefore first and
// ask BelongsBefore afterwards, so a call in between would disturb the placing of a new value.
bool THor::Matches(const std::vector<Variant>& values, int lastIndex) {
  if (!Ready) return false;
  THors* x = Cross();
  // Compares only places that all four limits allow: with 3 conditions, KeyHeadCount 2 and
  // lastIndex 0, just the first place counts. With no place left the heading value takes the
  // record.
  const std::size_t k = std::min({Conds.size(), static_cast<std::size_t>(std::max(x->KeyHeadCount, 0)),
                                  static_cast<std::size_t>(std::max(lastIndex + 1, 0)), values.size()});
  for (std::size_t i = 0; i < k; ++i) {
    const TCrossCaseCond& c = Conds[i];
    if (c.Sign == hsElse) {
      // The ELSE takes what no other heading value takes; another ELSE is no other value.
      const bool sortsBefore = x->SortsBefore;
      bool other = false;
      for (int h = 0; h < x->Count() && !other; ++h) {
        THor* o = x->GetItem(h);
        if (o == this || (!o->Conds.empty() && o->Conds[0].Sign == hsElse)) continue;
        other = o->Matches(values, lastIndex);
      }
      x->SortsBefore = sortsBefore;
      return !other;
    }
    if (TestCond(c, values[i])) continue;
    // Case heading values have no place in the sort order, so they leave SortsBefore alone.
    if (x->Ordered && !IsCase) {
      x->SortsBefore = false;
      // The first differing place in OrderList decides. With OrderList 1, 0, record values (3, 7)
      // and heading values (5, 7), place 1 is equal and place 0 gives 3 < 5, so SortsBefore
      // becomes true.
      for (const std::int32_t pos : x->OrderList) {
        const auto p = static_cast<std::size_t>(pos);
        // Only the values compared (a search by the first head value alone orders by nothing else).
        if (pos < 0 || pos > lastIndex || p >= Conds.size() || p >= values.size() || Conds[p].Sign != hsAutoEqual)
          continue;
        if (VarSameValue(values[p], Conds[p].Value1)) continue;
        x->SortsBefore = VarCompareValue(values[p], Conds[p].Value1) == vrLessThan;
        break;
      }
    }
    return false;
  }
  return true;
}

// ---- one cross

void THors::AssignSettings(const THors& s) {
  // Copies settings only. Heading values, the index and working state such as KeyHeadCount,
  // OrderList, Exclusive and ElseIndex are not taken over.
  HeadFields = s.HeadFields;
  BodyFields = s.BodyFields;
  OrderByFields = s.OrderByFields;
  CrossIndex = s.CrossIndex;
  OrderAsc = s.OrderAsc;
  ArrangeXYXY = s.ArrangeXYXY;
  AutoCases = s.AutoCases;
  MainHeadCount = s.MainHeadCount;
  MinCols = s.MinCols;
  MaxCols = s.MaxCols;
  MinRows = s.MinRows;
  MaxRows = s.MaxRows;
  Direction = s.Direction;
  FillEmpty = s.FillEmpty;
  HeadFormulaText = s.HeadFormulaText;
  HeadFormula = s.HeadFormula;  // shared: compiled once by the key
  Cases = s.Cases;
  SingleRow = s.SingleRow;
}

// Completes the settings once the keys are read. A cross without cases, or whose cases are all
// automatic ELSEs, becomes a plain automatic cross, since all_of also holds for an empty list.
void THors::FinishKeys() {
  if (!AutoCases && std::all_of(Cases.begin(), Cases.end(), [](const TCrossCase& c) { return c.IsAutoElse(); })) {
    AutoCases = true;
    Cases.clear();
  }
  SingleRow = MinRows <= 1 && MaxRows <= 1 && MinCols <= 0 && MaxCols <= 0;
  // Without limits CalcGrid gives one row of as many columns as there are used heading values,
  // which leaves nothing to fill.
  if (MinRows <= 0 && MaxRows <= 0 && MinCols <= 0 && MaxCols <= 0) FillEmpty = false;
}

// The count and CurrentHead are set before the callback, so the callback already sees this record
// included.
void THors::TakeRecord(THor* head) {
  ++head->RecordCount;
  CurrentHead = head;
  if (OnTakeRecord) OnTakeRecord(head);
}

// Inserts a heading value beside the reference, or at the end when there is none. The callbacks
// run in a fixed order: OnHeadAdded before the record is counted, OnSplitUnions last and only for
// an automatic value that took a record.
THor* THors::AddHead(THor* reference, bool after, const std::vector<Variant>& values, int lastIndex,
                     bool takeRecord, bool filler, bool isCase) {
  const int index = !reference ? Count() : reference->Index() + (after ? 1 : 0);
  auto* h = static_cast<THor*>(Insert(index));
  h->HeadMark = reference && reference->HeadMark;
  h->IsCase = isCase;
  if (filler) {
    // Matches refuses a heading value that is not ready, so a filler never takes a record.
    h->Ready = false;
  } else if (!isCase) {
    // Places beyond lastIndex still get a condition, with its default value. A case heading value
    // gets none here; BuildCaseHeads fills them in after this call.
    h->Conds.resize(static_cast<std::size_t>(std::max(MainHeadCount, 0)));
    for (std::size_t i = 0; i < h->Conds.size(); ++i)
      if (static_cast<int>(i) <= lastIndex && i < values.size()) h->Conds[i].Value1 = values[i];
  }
  if (OnHeadAdded) OnHeadAdded(h, reference, after, filler);
  if (takeRecord) TakeRecord(h);
  if (takeRecord && !isCase && OnSplitUnions) OnSplitUnions(h);
  return h;
}

// Places the first automatic value where the automatic ELSE stands among the cases. That ELSE
// makes no heading value of its own, so with cases A, B, ELSE, C the ElseIndex 2 is C's position
// and the new value goes before C. An ELSE in last place has no item at its index, and the value
// is appended.
THor* THors::AddAutoHeadAtElse(const std::vector<Variant>& values, int lastIndex) {
  THor* h = ElseIndex >= 0 && ElseIndex < Count()
                ? AddHead(GetItem(ElseIndex), false, values, lastIndex, true, false, false)
                : AddHead(Count() ? GetItem(Count() - 1) : nullptr, true, values, lastIndex, true, false, false);
  AwaitFirst = false;
  return h;
}

THor* THors::AddFiller() {
  return AddHead(Count() ? GetItem(Count() - 1) : nullptr, true, {}, -1, false, true, false);
}

// Only looks: it neither counts the record nor adds a heading value.
THor* THors::FindMatching(const std::vector<Variant>& values, int lastIndex) {
  SortsBefore = false;
  for (int i = 0; i < Count(); ++i) {
    THor* h = GetItem(i);
    if (h->Matches(values, lastIndex)) return h;
    // Ordered automatic values: none further on can match.
    if (AutoCases && Ordered && BelongsBefore()) return nullptr;
  }
  return nullptr;
}

// Tries the searches in turn. The answered flag is needed because the index may decline a record,
// and then the walk must decide.
THor* THors::FindOrCreateHead(const std::vector<Variant>& values, int lastIndex) {
  SortsBefore = false;
  if (SortedSearch) return FindBySearch(values, lastIndex);
  bool answered = false;
  THor* h = FindByIndex(values, lastIndex, answered);
  return answered ? h : FindByWalk(values, lastIndex);
}

// Bisection, which needs the heading values to stand in sort order. The last one probed and the
// side taken there give the insertion place: among 10, 20, 30 ascending, 25 goes after 20, then
// before 30, and is added before 30. A cross without heading values gives null.
THor* THors::FindBySearch(const std::vector<Variant>& values, int lastIndex) {
  int low = 0, high = Count() - 1;
  THor* last = nullptr;
  bool after = true;
  while (low <= high) {
    const int mid = (low + high) / 2;
    THor* h = GetItem(mid);
    SortsBefore = false;
    if (h->Matches(values, lastIndex)) {
      TakeRecord(h);
      return h;
    }
    last = h;
    after = !BelongsBefore();
    if (after) low = mid + 1;
    else high = mid - 1;
  }
  return last ? AddHead(last, after, values, lastIndex, true, false, false) : nullptr;
}

// Cases may overlap, so one record can be taken by several heading values; the last of them is
// returned.
THor* THors::FindByWalk(const std::vector<Variant>& values, int lastIndex) {
  // Over the heading values that exist now: taking the record adds none during the walk.
  std::vector<THor*> heads;
  heads.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) heads.push_back(GetItem(i));
  THor* result = nullptr;
  THor* before = nullptr;
  THor* afterPlace = nullptr;
  for (THor* h : heads) {
    SortsBefore = false;
    if (h->Matches(values, lastIndex)) {
      TakeRecord(h);
      result = h;
      // No other heading value can match, so the rest of the walk is saved.
      if (Exclusive) return h;
      continue;
    }
    // The first place found is kept; later heading values are still tested for a match. Beside an
    // automatic ELSE the case heading values give no place, so new values gather among the
    // automatic ones.
    if (before || (AutoElse && h->IsCase)) continue;
    if (BelongsBefore()) before = h;
    else if (AutoElse) afterPlace = h;
  }
  if (result) return result;
  // A new value is made only when no heading value took the record: a later one may match.
  if (AutoElse) {
    if (before) return AddHead(before, false, values, lastIndex, true, false, false);
    if (afterPlace) return AddHead(afterPlace, true, values, lastIndex, true, false, false);
    return AddAutoHeadAtElse(values, lastIndex);
  }
  // Without automatic values an unmatched record belongs to no heading value, and the caller gets
  // null.
  if (!AutoCases || heads.empty()) return nullptr;
  return before ? AddHead(before, false, values, lastIndex, true, false, false)
                : AddHead(heads.back(), true, values, lastIndex, true, false, false);
}

// Gives the first record to the heading value that already exists, or to a new one if there is
// none, overwriting its conditions with the record's values.
void THors::TakeFirstRecord(const std::vector<Variant>& values) {
  THor* h = Count() ? GetItem(0) : static_cast<THor*>(Add());
  h->Conds.assign(values.size(), TCrossCaseCond{});
  for (std::size_t i = 0; i < values.size(); ++i) h->Conds[i].Value1 = values[i];
  if (FHeadIndex) Notify(h, cnAdded);  // its conditions changed in place
  TakeRecord(h);
  AwaitFirst = false;
}

// Makes one heading value per case, the first from the existing item when there is one. An
// automatic ELSE makes none; it only switches on automatic values and records its position.
void THors::BuildCaseHeads(const std::vector<TFieldType>& types) {
  bool templateUsed = false;
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    const TCrossCase& c = Cases[i];
    if (c.IsAutoElse()) {
      AutoCases = true;
      // Set only when other cases stand beside the ELSE, as new values must then be placed among
      // case heading values.
      AutoElse = Cases.size() > 1;
      ElseIndex = static_cast<std::int32_t>(i);
      continue;
    }
    THor* h;
    if (!templateUsed) {
      h = Count() ? GetItem(0) : static_cast<THor*>(Add());
      h->IsCase = true;
      templateUsed = Started = true;
    } else {
      // OnHeadAdded runs inside this call, while the new heading value has no conditions yet.
      h = AddHead(GetItem(Count() - 1), true, {}, -1, false, false, true);
    }
    h->Conds.clear();
    for (std::size_t j = 0; j < c.Conds.size(); ++j)
      h->Conds.push_back(ConvertCrossCaseCond(c.Conds[j], j < types.size() ? types[j] : ftUnknown));
  }
  // Must follow the loop, since it compares the finished conditions of the heading values with
  // each other.
  CheckExclusive();
}

// Tells whether one record could match both, answering true when in doubt. A first-place ELSE
// takes only what others leave, so it overlaps nothing. Only the values of a are tried against b:
// "=:1,2" against ">:5" is separate, but a range in a counts as overlapping without a closer look.
bool THors::HeadsOverlap(THor* a, THor* b) {
  if (a->Conds.empty() || b->Conds.empty() || a->Conds[0].Sign == hsElse || b->Conds[0].Sign == hsElse)
    return false;
  for (std::size_t i = 0; i < a->Conds.size(); ++i) {
    const TCrossCaseCond& c = a->Conds[i];
    if (i >= b->Conds.size()) continue;  // b sets no condition there: it takes every value
    const TCrossCaseCond& other = b->Conds[i];
    if (c.Sign == hsAutoEqual) {
      // One place where they cannot both match is enough to keep the two apart.
      if (!THor::TestCond(other, c.Value1)) return false;
    } else if (c.Sign == hsEqual) {
      if (std::none_of(c.ValueList.begin(), c.ValueList.end(),
                       [&other](const Variant& v) { return THor::TestCond(other, v); }))
        return false;
    } else {
      return true;
    }
  }
  return true;
}

// Exclusive lets FindByWalk stop at the first match and is required by the index. A false answer
// costs only speed, a wrong true would lose records for overlapping cases.
void THors::CheckExclusive() {
  Exclusive = false;
  // The first heading value is only ever passed as b below, so its own signs are tested here.
  if (Count()) {
    for (const TCrossCaseCond& c : GetItem(0)->Conds)
      if (c.Sign != hsAutoEqual && c.Sign != hsEqual) return;
  }
  for (int i = 1; i < Count(); ++i)
    for (int j = 0; j < i; ++j)
      if (HeadsOverlap(GetItem(i), GetItem(j))) return;
  Exclusive = true;
}

// Finds columns and rows for n heading values within the limits, where a limit of 0 or less is no
// limit. A fixed column count of 3 with n = 7 gives 3 rows; a fixed row count of 2 gives 4
// columns.
void THors::CalcGrid(int n, int& cols, int& rows) const {
  auto bound = [](int v, int lo, int hi) {
    if (lo > 0) v = std::max(v, lo);
    // Applied last, so the upper limit wins where the two conflict.
    if (hi > 0) v = std::min(v, hi);
    return v;
  };
  auto up = [](int a, int b) { return b > 0 ? (a + b - 1) / b : a; };
  if (MinCols >= 1 && MinCols == MaxCols) {
    cols = MinCols;
    rows = bound(up(n, cols), MinRows, MaxRows);
  } else if (MinRows >= 1 && MinRows == MaxRows) {
    rows = MinRows;
    cols = bound(up(n, rows), MinCols, MaxCols);
  } else {
    rows = MinRows > 0 ? MinRows : 1;
    // Adds rows until the cells suffice. With n = 7 and 3 to 5 columns, one row holds 5, two rows
    // of 3 hold 6, and three rows of 3 hold 9, which ends the search.
    for (;;) {
      cols = bound(std::max(n / rows, 1), MinCols, MaxCols);
      if (cols * rows >= n) break;
      ++rows;
      if (MaxRows > 0 && rows > MaxRows) {
        // The row limit is reached, so both sizes go to what the limits allow. The grid may then
        // have fewer cells than n: 10 values in at most 2 rows and 3 columns give 6.
        rows = bound(n, MinRows, MaxRows);
        cols = bound(n, MinCols, MaxCols);
        break;
      }
    }
  }
  // With n = 0 the divisions can give 0, but a grid has at least one cell.
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
}

int THors::UsedHeadCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->RecordCount > 0) ++n;
  return n;
}

// Fills the grid's free cells, such as 2 for 7 used values in a grid of 9. Fillers have no records
// and are not counted in n, so a second call would add them again.
void THors::FillGrid() {
  if (!FillEmpty || SingleRow) return;
  const int n = UsedHeadCount();
  int cols = 1, rows = 1;
  CalcGrid(n, cols, rows);
  for (int i = n; i < cols * rows; ++i) AddFiller();
}

// ---- the body columns in the column order

const std::vector<TCol*>& THors::FirstBodyCols() const { return Count() ? GetItem(0)->BodyCols : BodyTemplates; }

// Moves the body columns to stand together from pos on and returns the position after them. In X,
// A, Y, B with pos 3, A moves to index 2 and pos stays 3, then B keeps index 3 and 4 is returned.
int THors::PlaceBodyCols(int pos) {
  for (TCol* c : FirstBodyCols()) {
    const int last = c->Collection()->Count() - 1;
    // Taking out a column that stands before pos moves pos's column one place up.
    if (c->Index() < pos) {
      c->SetIndex(std::min(pos - 1, last));
    } else {
      c->SetIndex(std::min(pos, last));
      ++pos;
    }
  }
  return pos;
}

// ---- the index of an automatic cross's head values

namespace {
// Head values of the variant types the index takes: within one of them (and Null) VarSameValue is
// an equality whose equal values hash alike below.
bool IndexableType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varBoolean: case varSingle: case varDouble: case varCurrency: case varDate:
    case varString: case varOleStr:
      return true;
    default:
      return false;
  }
}

// Values that compare equal must hash alike, or the index would miss an existing heading value and
// add a duplicate. This holds only within one variant type, which Accepts ensures.
std::size_t HashValue(const Variant& v) {
  switch (v.VType()) {
    case varNull: return 0x51ed27u;
    case varSingle: case varDouble: case varCurrency: case varDate: {
      const double d = v.AsDouble();
      return std::hash<double>{}(d == 0 ? 0.0 : d);  // -0 is 0
    }
    case varString: case varOleStr: return std::hash<std::string_view>{}(v.StringRef());
    default: return std::hash<std::int64_t>{}(v.AsInt64());
  }
}

using THeadKey = std::span<const Variant>;

// With is_transparent here and in THeadKeyEqual, find takes a span over the caller's values
// without building a vector key.
struct THeadKeyHash {
  using is_transparent = void;
  std::size_t operator()(THeadKey k) const {
    std::size_t h = k.size();
    for (const Variant& v : k) h = h * 1000003u ^ HashValue(v);
    return h;
  }
};

// The report engine's one comparison decides, as in the walk.
struct THeadKeyEqual {
  using is_transparent = void;
  bool operator()(THeadKey a, THeadKey b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!VarSameValue(a[i], b[i])) return false;
    return true;
  }
};
}  // namespace

// The heading values by their first KeyCount head values. Usable only while every one of them is
// automatic and the values at each place are of one variant type (or Null); any change of the
// heading values that the index did not make itself marks it stale.
struct THeadIndex {
  // Starts stale, so the first search builds the index. Indexed is the number of heading values it
  // last knew, a second check beside Stale. The pointers in Heads are not owned.
  bool Stale = true, Usable = false;
  int Indexed = 0;
  std::size_t KeyCount = 0;
  std::vector<TVarType> Types;  // per place; varNull: no value yet
  std::unordered_map<std::vector<Variant>, THor*, THeadKeyHash, THeadKeyEqual> Heads;

  // Whether the values at the places are of the places' types (a new type may start a place).
  bool Accepts(THeadKey key) const {
    for (std::size_t i = 0; i < key.size(); ++i) {
      const TVarType t = key[i].VType();
      // Null fits any place. A place without a type takes any indexable type; afterwards the type
      // must be exactly the same. Nothing is changed here, Add sets the types.
      if (t != varNull && (Types[i] == varNull ? !IndexableType(t) : t != Types[i])) return false;
    }
    return true;
  }

  void Add(THeadKey key, THor* h) {
    for (std::size_t i = 0; i < key.size(); ++i)
      if (Types[i] == varNull) Types[i] = key[i].VType();
    Heads.emplace(std::vector<Variant>(key.begin(), key.end()), h);  // the first one stays
  }

  void Rebuild(const THors* x, std::size_t keyCount) {
    Heads.clear();
    Types.assign(keyCount, varNull);
    KeyCount = keyCount;
    // Set before the outcome is known, so an unusable index is not rebuilt for every record but
    // only after the heading values change.
    Indexed = x->Count();
    Stale = false;
    Usable = true;
    std::vector<Variant> key(keyCount);
    for (int i = 0; i < x->Count() && Usable; ++i) {
      THor* h = x->GetItem(i);
      if (!h->Ready) continue;  // a filler takes nothing
      // Too few conditions mean this heading value takes records regardless of the missing places,
      // which a key lookup cannot express.
      if (h->Conds.size() < keyCount) {
        Usable = false;
        break;
      }
      for (std::size_t k = 0; k < keyCount; ++k) {
        if (h->Conds[k].Sign != hsAutoEqual) Usable = false;
        key[k] = h->Conds[k].Value1;
      }
      Usable = Usable && Accepts(key);
      if (Usable) Add(key, h);
    }
    if (!Usable) Heads.clear();
  }
};

void THors::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  if (FHeadIndex) FHeadIndex->Stale = true;
}

THor* THors::FindByIndex(const std::vector<Variant>& values, int lastIndex, bool& answered) {
  answered = false;
  // The index answers only where one equal key settles the match: ordered crosses need a sorted
  // place, and automatic ELSEs bring case heading values with them.
  if (!IndexedSearch || !AutoCases || AutoElse || Ordered || !Exclusive || !Count()) return nullptr;
  // The same limits as in Matches; the number of conditions is checked by Rebuild.
  const std::size_t keyCount = std::min({static_cast<std::size_t>(std::max(KeyHeadCount, 0)),
                                         static_cast<std::size_t>(std::max(lastIndex + 1, 0)), values.size()});
  if (!keyCount) return nullptr;
  if (!FHeadIndex) FHeadIndex = std::make_shared<THeadIndex>();
  THeadIndex& ix = *FHeadIndex;
  if (ix.Stale || ix.Indexed != Count() || ix.KeyCount != keyCount) ix.Rebuild(this, keyCount);
  if (!ix.Usable) return nullptr;
  const THeadKey key(values.data(), keyCount);
  // A value of another type may equal one of them by conversion: the walk compares it.
  if (!ix.Accepts(key)) return nullptr;
  answered = true;
  if (const auto at = ix.Heads.find(key); at != ix.Heads.end()) {
    TakeRecord(at->second);
    return at->second;
  }
  // Where the walk puts a value it has not seen: last in data order, first with ORDER Desc.
  const std::vector<Variant> kept(key.begin(), key.end());
  const int count = Count();
  THor* h = OrderAsc ? AddHead(GetItem(count - 1), true, values, lastIndex, true, false, false)
                     : AddHead(GetItem(0), false, values, lastIndex, true, false, false);
  // AddHead has marked the index stale through Notify. If exactly this one heading value was added
  // and the index was not rebuilt meanwhile, it is entered directly; otherwise the index stays
  // stale and the next search rebuilds it.
  if (Count() == count + 1 && ix.Indexed == count) {
    ix.Add(kept, h);
    ix.Indexed = Count();
    ix.Stale = false;
  }
  return h;
}

// ---- the body columns of heading values

void THor::ShowBodyCols(bool show) {
  // Showing restores the saved states, so these must be set beforehand. Hiding clears only Exists
  // and leaves Hidden as it is.
  for (TCol* c : BodyCols) {
    if (show) {
      c->Exists = c->SavedExists;
      c->Hidden = c->SavedHidden;
    } else {
      c->Exists = false;
    }
  }
}

// Reads the saved states, so the width is the same while the columns are switched off by
// ShowBodyCols.
int THor::BodyColsWidth() const {
  int n = 0;
  for (const TCol* c : BodyCols)
    if (c->SavedExists) n += c->SavedCellCount;
  return n;
}

// Walks the heading values that took records. The caller starts with pos 0 and passes it back
// unchanged; it is left just after the one returned.
THor* THors::NextUsedHead(int& pos) const {
  for (; pos >= 0 && pos < Count(); ++pos)
    if (THor* h = GetItem(pos); h->RecordCount > 0) {
      ++pos;
      return h;
    }
  return nullptr;
}

void THors::AddUsedColsToSavedHead(const std::function<void(TCol*)>& add) const {
  int pos = 0;
  while (THor* h = NextUsedHead(pos))
    for (TCol* c : h->BodyCols) add(c);
}

// ---- the crosses of a part

THors* TCrossList::Add() {
  FItems.push_back(New<THors>());
  return FItems.back();
}

// The list owns its crosses and frees them here, so pointers returned by Add end with it.
void TCrossList::Clear() {
  for (THors* x : FItems) x->Free();
  FItems.clear();
}

// The source must be another list, since this one is emptied first.
void TCrossList::AssignSettings(const TCrossList& source) {
  Clear();
  for (const THors* x : source.FItems) Add()->AssignSettings(*x);
}

void InitDalvoHorsUnit() {
  DefineClass<THor>();
  DefineClass<THors>();
}

}  // namespace qor
