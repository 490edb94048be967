// Cross heading values: conditions, matching, exclusivity, the order of automatic values by the
// walk and by halving, and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "reports/model/qordalvo_hors.h"

namespace qor {
namespace {

// Ties one THors to a test scope: it is created with the holder and released through Free when the
// scope ends, also when an ASSERT leaves the test early. Helpers that take a bare pointer are
// given X.
struct TCrossHolder {
  THors* X = New<THors>();
  ~TCrossHolder() { X->Free(); }
  THors* operator->() const { return X; }
};

// Converts only the first parsed condition, to the given head field type. A failed parse is
// reported together with its text but does not stop the test, so an empty list has to yield a
// default condition instead of reading conds[0].
TCrossCaseCond Cond(const char* text, TFieldType type = ftInteger) {
  std::vector<TCrossCaseStringCond> conds;
  EXPECT_TRUE(ParseCrossCaseConds(text, conds)) << text;
  return conds.empty() ? TCrossCaseCond{} : ConvertCrossCaseCond(conds[0], type);
}

// Runs each sign over 0 to 6, so that the bounds and the values on either side of them are all
// tried. Reversed brackets take what lies outside the bounds, and a square one keeps its own
// bound: "](:2,4" takes 2 but not 4, while ")[:2,4" takes 4 but not 2.
TEST(CrossHeads, EverySignOnItsEdges) {
  const struct {
    const char* Cond;
    std::vector<int> Taken;  // of 0 .. 6
  } cases[] = {
      {"=:3", {3}},          {"=:1,3,5", {1, 3, 5}}, {"<>:1,3,5", {0, 2, 4, 6}},
      {">=:3", {3, 4, 5, 6}}, {">:3", {4, 5, 6}},      {"<=:3", {0, 1, 2, 3}},
      {"<:3", {0, 1, 2}},    {"[]:2,4", {2, 3, 4}},  {"():2,4", {3}},
      {"[):2,4", {2, 3}},    {"(]:2,4", {3, 4}},     {"][:2,4", {0, 1, 2, 4, 5, 6}},
      {")(:2,4", {0, 1, 5, 6}}, {"](:2,4", {0, 1, 2, 5, 6}}, {")[:2,4", {0, 1, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cond);
    const TCrossCaseCond cond = Cond(c.Cond);
    // Filled in ascending order, so the expected lists must be ascending too: the vectors are
    // compared element by element.
    std::vector<int> taken;
    for (int v = 0; v <= 6; ++v)
      if (THor::TestCond(cond, Variant(v))) taken.push_back(v);
    EXPECT_EQ(taken, c.Taken);
  }
  // "=" with one value is the automatic kind; values take the head field's type.
  EXPECT_EQ(Cond("=:3").Sign, hsAutoEqual);
  // The blank after the colon is accepted, and an integer record value is compared with a float
  // bound: 3 is not below 2.5.
  EXPECT_TRUE(THor::TestCond(Cond(">=: 2.5", ftFloat), Variant(3)));
  EXPECT_TRUE(THor::TestCond(Cond("=:b", ftString), Variant("b")));
}

TEST(CrossHeads, MalformedConditions) {
  // The list starts with one condition so that a rejected text can be seen to leave it as it was,
  // neither cleared nor extended. All texts share this list.
  std::vector<TCrossCaseStringCond> conds{{hsMore0, "kept", ""}};
  for (const char* text : {"", "x:1", "1", "=1", ">=:1;2", "=>:1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseCrossCaseConds(text, conds));
    // Must be an ASSERT, because the next line reads conds[0].
    ASSERT_EQ(conds.size(), 1u);
    EXPECT_EQ(conds[0].Sign, hsMore0);
  }
}

// A cross with cases over one integer head field.
void BuildCases(THors* x, const std::vector<const char*>& conds) {
  for (const char* c : conds) {
    TCrossCase cc;
    // ELSE and AUTO are words of this helper only. They bypass the parser and set the sign
    // directly, with empty values.
    if (std::string(c) == "ELSE") cc.Conds = {{hsElse, "", ""}};
    else if (std::string(c) == "AUTO") cc.Conds = {{hsElseAuto, "", ""}};
    else EXPECT_TRUE(ParseCrossCaseConds(c, cc.Conds)) << c;
    x->Cases.push_back(cc);
  }
  x->AutoCases = false;
  x->BuildCaseHeads({ftInteger});
  // Called once the case heads exist, just as StartAuto calls it after the first record.
  x->DecideSortedSearch();
}

// Heading values' first conditions as text: the value of automatic ones, "case n" for cases.
std::string Heads(THors* x) {
  std::string s;
  for (int i = 0; i < x->Count(); ++i) {
    const THor* h = x->GetItem(i);
    if (!s.empty()) s += ' ';
    // The number after "c" is the position in the whole list, not among the cases, so automatic
    // values placed earlier shift it. A heading value that is no case and has no conditions prints
    // "-".
    s += h->IsCase ? "c" + std::to_string(i) : h->Conds.empty() ? "-" : h->Conds[0].Value1.AsString();
    // A zero count is left out: "c0*1 c1" means that the second case took nothing.
    if (h->RecordCount) s += "*" + std::to_string(h->RecordCount);
  }
  return s;
}

// A record may be counted in several cases when they overlap, and the call then returns the last
// of them: 7 in 1..10 and 5..20 gives index 1. In this table only crosses of equal lists without a
// shared value are expected to be exclusive, with or without an else.
TEST(CrossHeads, CasesTakeTheirRecords) {
  const struct {
    const char* Name;
    std::vector<const char*> Cases;
    std::vector<int> Records;
    const char* Heads;
    bool Exclusive;
    int CurrentHead;  // of the last record; -1 none
  } cases[] = {
      {"closed then half-open: 10 in the first only", {"[]:1,10", "(]:10,20"}, {10}, "c0*1 c1", false, 0},
      {"overlapping intervals: 7 in both", {"[]:1,10", "[]:5,20"}, {7}, "c0*1 c1*1", false, 1},
      {"equal lists", {"=:1,2,3", "=:4"}, {2, 4}, "c0*1 c1*1", true, 1},
      {"no case takes it, no else", {"=:1", "=:2"}, {3}, "c0 c1", true, -1},
      {"else AllInOne", {"=:1", "=:2", "ELSE"}, {3, 4, 1}, "c0*1 c1 c2*2", true, 0},
      {"else AutoCross at its place", {"=:1", "AUTO", "=:2"}, {3, 4, 3, 2}, "c0 3*2 4*1 c3*1", true, 3},
      {"an equal list overlapping a later one", {"=:1,2", "=:2"}, {2}, "c0*1 c1*1", false, 1},
      {"a first interval makes the cross inexclusive", {"<:0", "=:1"}, {1}, "c0 c1*1", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCrossHolder x;
    BuildCases(x.X, c.Cases);
    EXPECT_EQ(x->Exclusive, c.Exclusive);
    THor* last = nullptr;
    // For the AUTO row, 3 creates a value at index 1, 4 one at index 2, the second 3 finds the
    // first again, and 2 goes to the last case, by now at index 3. A record that nothing takes
    // sets last back to null.
    for (int v : c.Records) last = x->FindOrCreateHead({Variant(v)}, 0);
    EXPECT_EQ(Heads(x.X), c.Heads);
    EXPECT_EQ(last ? last->Index() : -1, c.CurrentHead);
    // After a refused record CurrentHead is left unchecked.
    if (last) {
      EXPECT_EQ(x->CurrentHead, last);
    }
  }
}

// An automatic cross over one integer head field after its first record, searched by halving
// or walked.
void StartAuto(THors* x, bool ordered, bool asc, bool halving, int first) {
  x->Ordered = ordered;
  x->OrderAsc = asc;
  x->FillEmpty = false;
  x->Exclusive = true;
  x->AwaitFirst = true;
  // The first record enters through this call while AwaitFirst is set, and it is counted; later
  // ones go through FindOrCreateHead.
  x->TakeFirstRecord({Variant(first)});
  x->Started = true;
  x->DecideSortedSearch();
  // Only switches halving off. Asking for it does not force it: an unordered cross stays with the
  // decision made above.
  if (!halving) x->SortedSearch = false;
}

// The records are 5, 2, 9, 5, 2, the first one coming from StartAuto, hence the count of 2 for 5.
// Without ordering, the descending direction puts each new value in front: 5, then 2 5, then 9 2
// 5.
TEST(CrossHeads, AutomaticValuesInDataOrOrderedByValue) {
  const struct {
    bool Ordered, Asc;
    const char* Heads;
  } cases[] = {
      {true, true, "2*2 5*2 9*1"},
      {true, false, "9*1 5*2 2*2"},
      {false, true, "5*2 2*2 9*1"},
      {false, false, "9*1 2*2 5*2"},
  };
  for (const auto& c : cases)
    for (bool halving : {true, false}) {
      SCOPED_TRACE(std::string(c.Heads) + (halving ? " halving" : " walk"));
      TCrossHolder x;
      StartAuto(x.X, c.Ordered, c.Asc, halving, 5);
      // Halving needs sorted values, so it must be off for the unordered rows even when it was
      // asked for.
      EXPECT_EQ(x->SortedSearch, halving && c.Ordered);
      for (int v : {2, 9, 5, 2}) x->FindOrCreateHead({Variant(v)}, 0);
      EXPECT_EQ(Heads(x.X), c.Heads);
    }
}

TEST(CrossHeads, HalvingAndWalkGiveTheSameOrderOnRandomValues) {
  // The fixed seed repeats the same sequence on every run with the same standard library.
  std::mt19937 random(73);
  std::uniform_int_distribution<int> value(0, 999);
  // 3000 draws from 1000 possible values must repeat many of them, so both inserting and finding
  // again are exercised.
  std::vector<int> values(3000);
  for (int& v : values) v = value(random);
  for (bool asc : {true, false}) {
    SCOPED_TRACE(asc ? "asc" : "desc");
    TCrossHolder halving, walk;
    StartAuto(halving.X, true, asc, true, values[0]);
    StartAuto(walk.X, true, asc, false, values[0]);
    // Without this the test could pass by comparing the walk with itself.
    ASSERT_TRUE(halving->SortedSearch);
    // Starts with the first value already counted, since StartAuto has fed it to both crosses. The
    // map also keeps its keys ascending, which gives the expected order.
    std::map<int, int> counts{{values[0], 1}};
    for (std::size_t i = 1; i < values.size(); ++i) {
      THor* a = halving->FindOrCreateHead({Variant(values[i])}, 0);
      THor* b = walk->FindOrCreateHead({Variant(values[i])}, 0);
      ASSERT_TRUE(a && b);
      // The two results belong to different crosses, so their positions are compared and not the
      // pointers.
      ASSERT_EQ(a->Index(), b->Index()) << values[i];
      ++counts[values[i]];
    }
    // Guards the indexing of expected below, which has one entry for each distinct value.
    ASSERT_EQ(halving->Count(), static_cast<int>(counts.size()));
    EXPECT_EQ(Heads(halving.X), Heads(walk.X));
    std::vector<std::pair<int, int>> expected(counts.begin(), counts.end());
    if (!asc) std::reverse(expected.begin(), expected.end());
    for (int i = 0; i < halving->Count(); ++i) {
      const THor* h = halving->GetItem(i);
      EXPECT_EQ(h->Conds[0].Value1.AsInteger(), expected[static_cast<std::size_t>(i)].first);
      EXPECT_EQ(h->RecordCount, expected[static_cast<std::size_t>(i)].second);
    }
  }
}

// Every heading value with the types and texts of its conditions and its count.
std::string Describe(THors* x) {
  std::string s;
  for (int i = 0; i < x->Count(); ++i) {
    const THor* h = x->GetItem(i);
    s += h->Ready ? "" : "filler";
    // The type is written as well as the text, because an integer 5 and a string "5" print alike;
    // a difference in which record created the value would otherwise be hidden.
    for (const TCrossCaseCond& c : h->Conds) s += std::to_string(c.Value1.VType()) + ":" + c.Value1.AsString() + ";";
    s += "*" + std::to_string(h->RecordCount) + " ";
  }
  return s;
}

// Automatic crosses without ORDERBY keep their heading values in data order: the index of head
// values answers as the walk does, on values of one type (with Null), on values of several types
// that equal each other by conversion (there the walk decides), on two head values, and after
// fillers were added.
TEST(CrossHeads, IndexAndWalkGiveTheSameHeadingValues) {
  std::mt19937 random(77);
  std::uniform_int_distribution<int> number(0, 300), kind(0, 3);
  // Makes one random head value: 0 becomes Null, and any other number is an integer when kinds is
  // 1, or else one of four types chosen at random.
  const auto one = [&](int kinds) {
    const int k = number(random);
    if (k == 0) return Null();
    switch (kinds == 1 ? 0 : kind(random)) {
      case 0: return Variant(k);
      case 1: return Variant(static_cast<double>(k));
      case 2: return Variant(std::to_string(k));
      default: return Variant(static_cast<std::int64_t>(k));
    }
  };
  const struct {
    const char* Name;
    int Kinds, HeadValues;
  } cases[] = {{"integers", 1, 1}, {"mixed", 4, 1}, {"two head values", 1, 2}, {"two mixed", 4, 2}};
  for (const auto& c : cases)
    for (bool asc : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (asc ? " asc" : " desc"));
      // All records are made before the crosses, so both see the same sequence.
      std::vector<std::vector<Variant>> records(3000);
      // With two head values the first is only 0, 1 or 2, so many records agree in it and the
      // second has to tell them apart.
      for (auto& r : records)
        for (int i = 0; i < c.HeadValues; ++i) r.push_back(c.HeadValues == 2 && i == 0 ? Variant(number(random) % 3) : one(c.Kinds));
      TCrossHolder indexed, walked;
      for (THors* x : {indexed.X, walked.X}) {
        x->MainHeadCount = x->KeyHeadCount = c.HeadValues;
        x->OrderAsc = asc;
        x->FillEmpty = false;
        x->Exclusive = x->AwaitFirst = true;
        x->TakeFirstRecord(records[0]);
        x->Started = true;
        x->DecideSortedSearch();
        // The index is meant for crosses that are not searched by halving, so this must hold
        // before the comparison means anything.
        ASSERT_FALSE(x->SortedSearch);
      }
      // Turned off in one cross only, which makes it the reference for the other.
      walked->IndexedSearch = false;
      const int last = c.HeadValues - 1;
      for (std::size_t i = 1; i < records.size(); ++i) {
        // Halfway through, both grids are filled, so the remaining records are searched with
        // fillers in the list.
        if (i == records.size() / 2) {
          // The count is taken from one cross and used for both; they have agreed on every record
          // so far.
          const int places = indexed->UsedHeadCount() + 3;  // one row of them: three fillers
          for (THors* x : {indexed.X, walked.X}) {
            x->MinCols = x->MaxCols = places;
            x->FillEmpty = true;
            x->SingleRow = false;
            x->FillGrid();
          }
          ASSERT_FALSE(indexed->GetItem(indexed->Count() - 1)->Ready);
        }
        THor* a = indexed->FindOrCreateHead(records[i], last);
        THor* b = walked->FindOrCreateHead(records[i], last);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->Index(), b->Index()) << i;
        // The value found must also become the current one, not merely be returned.
        ASSERT_EQ(indexed->CurrentHead, a);
      }
      EXPECT_EQ(Describe(indexed.X), Describe(walked.X));
    }
}

TEST(CrossHeads, KeyAndOrderHeadValues) {
  // Two head values, the second read for ORDERBY only: it orders, the first decides.
  TCrossHolder x;
  // The head counts and the order list are set before StartAuto, since the first record and the
  // choice of search come there.
  x->MainHeadCount = 2;
  x->KeyHeadCount = 1;
  x->OrderList = {1};
  StartAuto(x.X, true, true, true, 0);
  // StartAuto supplied a single integer, so the conditions of the first heading value are replaced
  // by a full pair, "b" with order value 2.
  x->GetItem(0)->Conds.assign(2, TCrossCaseCond{});
  x->GetItem(0)->Conds[0].Value1 = Variant("b");
  x->GetItem(0)->Conds[1].Value1 = Variant(2);
  x->FindOrCreateHead({Variant("a"), Variant(3)}, 1);
  x->FindOrCreateHead({Variant("c"), Variant(1)}, 1);
  // Found by its key alone: 99 neither creates a value nor moves "b", and the order values 1, 2, 3
  // give c, b, a.
  x->FindOrCreateHead({Variant("b"), Variant(99)}, 1);  // "b" is there already
  EXPECT_EQ(Heads(x.X), "c*1 b*2 a*1");
  // Only the first head value compared (ColValByHeadVal's search).
  EXPECT_EQ(x->FindMatching({Variant("a"), Variant(0)}, 0), x->GetItem(2));
  // A miss returns null. The order value 0 passed here belongs to no heading value, so it cannot
  // help a match.
  EXPECT_EQ(x->FindMatching({Variant("z"), Variant(0)}, 0), nullptr);
}

// A limit of -1 is unset. Seven values in three fixed columns need three rows; a maximum of two
// rows holds the grid at 3 by 2, fewer places than values, and a minimum of four gives 3 by 4. No
// values at all still give a grid of 1 by 1.
TEST(CrossHeads, GridAndFillers) {
  const struct {
    int MinCols, MaxCols, MinRows, MaxRows, N, Cols, Rows;
  } cases[] = {
      {3, 3, -1, -1, 7, 3, 3},  {3, 3, -1, 2, 7, 3, 2},  {3, 3, 4, -1, 7, 3, 4},
      {-1, -1, 2, 2, 7, 4, 2},  {2, -1, 2, 2, 1, 2, 2},  {-1, -1, -1, -1, 7, 7, 1},
      {-1, 3, -1, -1, 7, 1, 7}, {-1, 3, -1, 2, 7, 3, 2}, {-1, -1, -1, -1, 0, 1, 1},
  };
  // Without fixed columns the columns are n div rows: MAXCOLSCOUNT 3 alone lays 7 values in one
  // column of 7 rows, as the grid rule has it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.MinCols) + "," + std::to_string(c.MaxCols) + "," + std::to_string(c.MinRows) +
                 "," + std::to_string(c.MaxRows) + " n=" + std::to_string(c.N));
    TCrossHolder x;
    x->MinCols = c.MinCols;
    x->MaxCols = c.MaxCols;
    x->MinRows = c.MinRows;
    x->MaxRows = c.MaxRows;
    int cols = 0, rows = 0;
    x->CalcGrid(c.N, cols, rows);
    EXPECT_EQ(cols, c.Cols);
    EXPECT_EQ(rows, c.Rows);
  }
  TCrossHolder x;
  x->MinCols = x->MaxCols = 3;
  x->FinishKeys();
  StartAuto(x.X, false, true, false, 1);
  // Set after StartAuto, which switches it off.
  x->FillEmpty = true;
  for (int v = 2; v <= 7; ++v) x->FindOrCreateHead({Variant(v)}, 0);
  std::vector<THor*> added;
  // Attached after the seven values are in, so added can receive only what FillGrid creates.
  x->OnHeadAdded = [&added](THor* h, THor*, bool, bool filler) {
    if (filler) added.push_back(h);
  };
  x->FillGrid();
  // Seven values in three columns take three rows, which is nine places, so two fillers are added.
  EXPECT_EQ(x->Count(), 9);
  EXPECT_EQ(added.size(), 2u);
  EXPECT_FALSE(x->GetItem(8)->Ready);
  EXPECT_EQ(x->FindOrCreateHead({Variant(7)}, 0), x->GetItem(6));  // a filler takes nothing
}

}  // namespace
}  // namespace qor
