// The independent model of report groups: what a part over a main table, nested tables and tables
// opened apart must show and run, worked out in three steps of its own rather than by stepping the
// engine's routines:
//   1. the rows: each main record's row, then the nested rows that belong to it (the nested table
//      as the last statement read for it left it, walked from where it stands while its rows
//      belong to the record), with the statements each main record's row reads the nested table
//      with (per record: every record; per level: a record whose keys begin a group of the level);
//      packed, the records whose pack keys agree joined into one row (their nested rows with them),
//      which shows its first records' values;
//   2. the groups: at every row, every key of every level compared (a main key at a main row
//      with the last main record's, a nested key at every row with the row before's), EACHROW,
//      MAX (a new group, or the rows past the maximum hidden or left out with the inner groups
//      begun on them; a row left out counts in no level);
//   3. the output and the tables opened apart: per row the closing tails, the table bound to a
//      level read for the group that begins, the heads, the table per record read for a main
//      record, the body; the totals by their kinds, MIN's blank rows counted (they show nothing).
// The case's script and the tables' answers (the data the engine reads) are at the end.
// Values are texts; nothing (std::nullopt) is an empty cell, told apart from an empty text.

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "tests/reports/refmodel.h"

namespace qor::test::refmodel {

namespace {

using TText = std::optional<std::string>;

int Draw(std::mt19937& g, int n) { return static_cast<int>(g() % static_cast<std::uint32_t>(n)); }

// A key read from the nested table's row (on a main row it is empty); every other key is the main
// record's, shown from it on its nested rows too.
bool NestedKey(TKey k) { return k == kyV || k == kyCalcV || k == kyVarV; }

struct TNested {
  int MainId;
  std::string R, K, V;
};

// One row of the part: a main record's, or a nested row of one.
struct TRowOf {
  bool Main = true;
  int M = -1;  // the main record it is about (-1: the one row of an empty main source)
  std::string V;
  std::string W;  // a row of the second nested table (C): its value
  // Packed: the main records that joined the row (M the first) and the nested rows' values.
  std::vector<int> Mains;
  std::vector<std::string> Vs, Ws;
};

// The arguments a statement gives ("n id=1 r=x"): name to text.
std::map<std::string, std::string> Args(const std::string& sql) {
  std::map<std::string, std::string> out;
  std::size_t at = sql.find(' ');
  while (at != std::string::npos) {
    const std::size_t eq = sql.find('=', at);
    if (eq == std::string::npos) break;
    const std::size_t end = sql.find(' ', eq);
    out[sql.substr(at + 1, eq - at - 1)] = sql.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
    at = end;
  }
  return out;
}

class TModel {
 public:
  TModel(const TCase& c, const TDepartures& d) : C(c), D(d), L(static_cast<int>(c.Levels.size())) {}

  TWalk Run() {
    if (C.BRefresh == NotRead) BTable = BRowsFor("n all");
    BuildRows();
    WalkGroups();
    return Out;
  }

 private:
  const TCase& C;
  const TDepartures& D;
  const int L;
  TWalk Out;
  std::vector<TRowOf> Rows;
  // The statements read while the rows are read (step 1), by row.
  std::vector<std::vector<std::string>> ReadAt;

  bool Empty() const { return C.Mains.empty(); }
  const TMain* MainOf(const TRowOf& r) const { return r.M >= 0 ? &C.Mains[static_cast<std::size_t>(r.M)] : nullptr; }

  // A key's value at a row: what its column holds there (nothing for a main key on a nested row,
  // a nested key on a main row).
  TText KeyAt(TKey k, const TRowOf& r) const {
    // A packed row's nested column holds its first record's value (an unpacked one's, and a packed
    // one's first value), nothing when no nested record joined the row.
    if (NestedKey(k) && C.Packing) return r.Vs.empty() ? TText{} : TText{r.Vs.front()};
    if (NestedKey(k)) return r.Main || !r.W.empty() ? TText{} : TText{r.V};
    const TMain* m = MainOf(r);
    if (!r.Main || !m) return {};
    return k == kyR ? m->R : m->K;
  }
  // The value a head or tail shows: a main key shows its main record's on a nested row.
  // A packed row's nested column shows its joined text in the head its row begins, and in a tail
  // (pointed at the closing row's value) its value, the first record's.
  std::string Shown(TKey k, const TRowOf& r, bool head = false) const {
    if (NestedKey(k) && C.Packing) {
      if (!head) return KeyAt(k, r).value_or("");
      std::string vs;
      for (const std::string& v : r.Vs) vs += (vs.empty() ? "" : ",") + v;
      return vs;
    }
    if (NestedKey(k)) return r.Main ? std::string() : r.V;
    const TMain* m = r.Main || D.MainValuesOverNestedRows ? MainOf(r) : nullptr;
    return !m ? std::string() : k == kyR ? m->R : m->K;
  }

  // Whether the level's keys begin a group at row i (> 0).
  bool KeysBreak(const TLevel& level, std::size_t i) const {
    const TRowOf& r = Rows[i];
    for (TKey k : level.Keys) {
      const bool nested = NestedKey(k);
      if (!nested && !r.Main && D.NestedRowsKeepTheirGroup) continue;  // a nested row's empty main values change nothing
      TText before;
      if (nested || !D.NestedRowsKeepTheirGroup) {
        before = KeyAt(k, Rows[i - 1]);
      } else {
        for (std::size_t j = i; j-- > 0;)
          if (Rows[j].Main) {
            before = KeyAt(k, Rows[j]);
            break;
          }
      }
      if (!before || before != KeyAt(k, r)) return true;
    }
    return false;
  }

  // The outermost level whose group row i begins by its keys or EACHROW (no MAX): -1 for none.
  int KeyLevel(std::size_t i) const {
    for (int l = 1; l <= L; ++l) {
      const TLevel& level = C.Levels[static_cast<std::size_t>(l - 1)];
      if (level.EachRow || KeysBreak(level, i)) return l;
    }
    return -1;
  }

  // The nested table's statement for a main record.
  std::string BStatement(const TMain& m) const {
    switch (C.BStatement) {
      case bsAll: return "n all";
      case bsId: return "n id=" + std::to_string(m.Id);
      case bsRegion: return "n r=" + m.R;
      case bsRegionKind: return "n r=" + m.R + " k=" + m.K;
      case bsCalc: return "n k=" + m.K;  // @.KC, computed for the row whatever its kind
    }
    return {};
  }
  // The nested table's rows for a statement: the records' rows its arguments select.
  std::vector<TNested> BRowsFor(const std::string& sql) const {
    const auto args = Args(sql);
    std::vector<TNested> out;
    for (const TMain& m : C.Mains)
      for (const std::string& v : m.B) {
        if (args.count("id") && args.at("id") != std::to_string(m.Id)) continue;
        if (args.count("r") && args.at("r") != m.R) continue;
        if (args.count("k") && args.at("k") != m.K) continue;
        out.push_back({m.Id, m.R, m.K, v});
      }
    return out;
  }
  bool Belongs(const TNested& n, const TMain& m) const {
    return C.Link == lkNone || (C.Link == lkId ? n.MainId == m.Id : n.R == m.R);
  }

  // The nested table: its rows and where it stands. A table never read again holds the rows its
  // declared statement gave; one read again starts on its first row.
  std::vector<TNested> BTable;
  std::size_t BAt = 0;
  void ReadB(const TMain& m, std::vector<std::string>& reads) {
    reads.push_back(BStatement(m));
    BTable = BRowsFor(reads.back());
    BAt = 0;
  }

  // Whether a main record starts the next packed row: a pack key differs from the row's.
  bool PackKeysDiffer(const TMain& m, const TMain& row) const { return m.K != row.K || (C.PackTwoKeys && m.R != row.R); }

  // Step 1, packed: a main record whose pack keys differ from the row's starts the next row (it is
  // read while the row before is: its tables too); nested rows join the row of their main record.
  void BuildPackedRows() {
    for (std::size_t m = 0; m < C.Mains.size(); ++m) {
      const TMain& main = C.Mains[m];
      const bool starts = m == 0 || PackKeysDiffer(main, *MainOf(Rows.back()));
      std::vector<std::string> reads;
      const auto read = [&] { ReadB(main, reads); };
      if (C.BRefresh == PerRecord) read();
      if (C.HasC) reads.push_back("c id=" + std::to_string(main.Id));
      if (m == 0 && C.HasO) reads.push_back("o id=" + std::to_string(main.Id));
      if (C.BRefresh >= 0 && starts) {
        // The level whose group the record begins, its keys against the row being read.
        int level = m == 0 ? 0 : -1;
        for (int l = 1; l <= L && level < 0 && m > 0; ++l) {
          const TLevel& lv = C.Levels[static_cast<std::size_t>(l - 1)];
          bool differs = lv.EachRow;
          for (TKey k : lv.Keys) differs = differs || (k == kyR ? main.R != MainOf(Rows.back())->R : main.K != MainOf(Rows.back())->K);
          if (differs) level = l;
        }
        if (level >= 0 && C.BRefresh >= level) read();
      }
      if (ReadAt.empty()) ReadAt.emplace_back();
      ReadAt.back().insert(ReadAt.back().end(), reads.begin(), reads.end());
      if (starts) {
        if (m > 0) ReadAt.emplace_back();
        Rows.push_back({true, static_cast<int>(m), {}, {}, {}, {}, {}});
      }
      Rows.back().Mains.push_back(static_cast<int>(m));
      for (; BAt < BTable.size() && Belongs(BTable[BAt], main); ++BAt) Rows.back().Vs.push_back(BTable[BAt].V);
      Rows.back().Ws.insert(Rows.back().Ws.end(), main.C.begin(), main.C.end());
    }
  }

  // Step 1.
  void BuildRows() {
    if (C.Packing && !Empty()) return BuildPackedRows();
    if (Empty()) {
      Rows.push_back({});
      // The pass's start reads the table per record for the first record: there is none.
      ReadAt.push_back(C.HasO ? std::vector<std::string>{"o id="} : std::vector<std::string>{});
      return;
    }
    for (std::size_t m = 0; m < C.Mains.size(); ++m) {
      const TMain& main = C.Mains[m];
      std::vector<std::string> reads;
      Rows.push_back({true, static_cast<int>(m), {}, {}, {}, {}, {}});
      const auto read = [&] { ReadB(main, reads); };
      if (C.BRefresh == PerRecord) read();
      // The second nested table, linked by id, read per record: the record's rows of C.
      std::vector<std::string> cRows;
      if (C.HasC) {
        reads.push_back("c id=" + std::to_string(main.Id));
        cRows = main.C;
      }
      if (m == 0 && C.HasO) reads.push_back("o id=" + std::to_string(main.Id));
      if (C.BRefresh >= 0) {
        const int level = m == 0 ? 0 : KeyLevel(Rows.size() - 1);
        if (level >= 0 && C.BRefresh >= level) read();
      }
      ReadAt.push_back(reads);
      for (; BAt < BTable.size() && Belongs(BTable[BAt], main); ++BAt) {
        Rows.push_back({false, static_cast<int>(m), BTable[BAt].V, {}, {}, {}, {}});
        ReadAt.emplace_back();
      }
      for (const std::string& w : cRows) {
        Rows.push_back({false, static_cast<int>(m), {}, w, {}, {}, {}});
        ReadAt.emplace_back();
      }
    }
  }

  // A packed row shows the sum of its records' ids, their names and their nested values.
  int IdSum(const TRowOf& r) const {
    int sum = 0;
    for (int m : r.Mains) sum += C.Mains[static_cast<std::size_t>(m)].Id;
    return sum;
  }
  std::string Joined(const TRowOf& r) const {
    std::string names, vs;
    for (int m : r.Mains) names += (names.empty() ? "" : ",") + C.Mains[static_cast<std::size_t>(m)].Name;
    for (const std::string& v : r.Vs) vs += (vs.empty() ? "" : ",") + v;
    return names + " " + vs;
  }

  // P's statement for the group row r begins: the main record's region; the kind, or @.NV as the
  // row has it (the nested table's value on its row, nothing elsewhere).
  std::string PStatement(const TRowOf& r) const {
    const TMain* m = r.Main || D.MainValuesOverNestedRows ? MainOf(r) : nullptr;
    return "p r=" + (m ? m->R : std::string()) + " k=" + (C.PNamesNested ? (!r.Main && r.W.empty() ? r.V : std::string()) : m ? m->K : std::string());
  }

  std::string Head(int l, const TRowOf& r, const std::string& pt) const {
    std::string s = "H" + std::to_string(l);
    for (TKey k : C.Levels[static_cast<std::size_t>(l - 1)].Keys) s += " " + Shown(k, r, true);
    if (C.PRefresh >= 0 && C.PRefresh <= l) s += " " + pt;
    return Squeezed(s);
  }
  // A tail shows P as the closing group read it.
  // The open groups' totals, by level: S's sum (every row of data adds 1), @.N's (by its kind),
  // and the rows a Count reads (every row counted by number: hidden, left out and blank ones too).
  struct TTotals {
    std::vector<int> Sum, N, Rows;
  };

  // A tail at a group change reads the closing row's values; at the end of the part, the last
  // row's as it shows them.
  std::string Tail(int l, const TRowOf& last, const TTotals& t, const std::string& pt, bool atEnd = false) const {
    std::string s = "T" + std::to_string(l);
    for (TKey k : C.Levels[static_cast<std::size_t>(l - 1)].Keys) s += " " + Shown(k, last, atEnd);
    if (C.TailShowsP && C.PRefresh >= 0 && C.PRefresh <= l) s += " " + pt;
    const auto i = static_cast<std::size_t>(l);
    s += ": " + std::to_string(t.Sum[i]);
    if (C.NTotal != tkNone) s += " " + std::to_string(C.NTotal == tkCount ? t.Rows[i] : t.N[i]);
    return Squeezed(s);
  }
  static std::string Squeezed(const std::string& s) {
    std::string out;
    for (char ch : s)
      if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  // Steps 2 and 3.
  void WalkGroups() {
    const auto n = static_cast<std::size_t>(L) + 1;
    std::vector<int> count(n, 0);
    TTotals t{std::vector<int>(n, 0), std::vector<int>(n, 0), std::vector<int>(n, 0)};
    std::vector<int>& sum = t.Sum;
    // Blank rows up to a level's minimum: they exist (every level counts them, by number too) and
    // show and add nothing.
    const auto pad = [&](int missing) {
      for (std::size_t l = 0; l < n; ++l) {
        count[l] += missing;
        t.Rows[l] += missing;
      }
    };
    std::vector<bool> hiddenGroup(n, false);
    // P as its declared statement (no record) left it; O likewise (no row for no id).
    std::string pt = "P", ot;
    const auto readP = [&](const std::string& sql) {
      Out.Statements.push_back(sql);
      const auto args = Args(sql);
      pt = "P" + args.at("r") + args.at("k");
    };
    // As written, the pass's start reads it for the record the main source stands on, the first.
    if (!D.OpenedLevelTablesReadAtInnerGroups && C.PRefresh >= 0)
      readP(Empty() ? "p r= k=" : "p r=" + C.Mains[0].R + " k=" + (C.PNamesNested ? std::string() : C.Mains[0].K));
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      const TRowOf& r = Rows[i];
      for (const std::string& s : ReadAt[i]) Out.Statements.push_back(s);
      if (i == 0 && C.HasO && !ReadAt[i].empty()) ot = Empty() ? std::string() : "o" + std::to_string(C.Mains[0].Id);
      int b = -1;
      TMaxAction action = maNone;
      int actionLevel = -1;
      if (i == 0) {
        b = 0;
      } else {
        for (int l = 1; l <= L && b < 0; ++l) {
          const TLevel& level = C.Levels[static_cast<std::size_t>(l - 1)];
          bool breaks = level.EachRow;
          if (!breaks && level.Max > 0 && count[static_cast<std::size_t>(l)] >= level.Max) {
            if (action == maNone) {
              action = level.Action;
              actionLevel = l;
            }
            breaks = level.Action == maNewGroup;
          }
          if (!breaks) breaks = KeysBreak(level, i);
          if (breaks) b = l;
        }
        if (actionLevel >= b && b >= 0) action = maNone;  // the row begins the level's group
      }
      // Past the maximum a hidden row exists (counts) and shows nothing; a left out (Del) one does
      // not exist: it counts in no level, only its sum adds.
      const bool hidden = action == maHide || action == maDel;
      // A short group of the breaking level is padded: the blank rows exist (in every level's
      // count) and show and add nothing.
      if (b >= 1)
        if (const int missing = C.Levels[static_cast<std::size_t>(b - 1)].Min - count[static_cast<std::size_t>(b)]; missing > 0) pad(missing);
      if (b >= 1) {
        for (int l = L; l >= b; --l)
          if (!hiddenGroup[static_cast<std::size_t>(l)]) Out.Rows.push_back(Tail(l, Rows[i - 1], t, pt));
        for (int l = b; l <= L; ++l) {
          count[static_cast<std::size_t>(l)] = sum[static_cast<std::size_t>(l)] = 0;
          t.N[static_cast<std::size_t>(l)] = t.Rows[static_cast<std::size_t>(l)] = 0;
          hiddenGroup[static_cast<std::size_t>(l)] = hidden;
        }
      }
      // The table opened apart and bound to a level: for every group of its level that begins.
      if (b >= 0 && (D.OpenedLevelTablesReadAtInnerGroups ? C.PRefresh >= b : C.PRefresh == b && b >= 1) && !Empty()) readP(PStatement(r));
      if (b >= 0)
        for (int l = std::max(b, 1); l <= L; ++l)
          if (!hiddenGroup[static_cast<std::size_t>(l)]) Out.Rows.push_back(Head(l, r, pt));
      // The table opened apart per record: for every main record's row.
      if (C.HasO && (r.Main || !D.OpenedRecordTablesReadOnMainRows) && !Empty()) {
        const std::string id = !r.Main ? std::string() : std::to_string(C.Packing ? IdSum(r) : MainOf(r)->Id);
        Out.Statements.push_back("o id=" + id);
        ot = id.empty() ? std::string() : "o" + id;
      }
      if (!Empty()) {
        if (!hidden) {
          const TMain& m = *MainOf(r);
          // Packed: C's W (unpacked) shows the row's first C record's.
          std::string s = C.Packing ? std::to_string(IdSum(r)) + " " + Joined(r) + " " + (r.Ws.empty() ? std::string() : r.Ws.front())
                                    : (r.Main ? m.Name : std::string()) + " " + r.V + " " + r.W;
          if (C.HasO) s += " " + ot;
          if (C.FieldBody) s += " " + m.Name;  // FieldVal: the record the row is about (packed: its first)
          Out.Rows.push_back(Squeezed(s + " 1" + (C.NTotal != tkNone ? " 1" : "")));
        }
        // A left out row exists in no count (it has a number: a Count counts it); a SumExist adds
        // the rows that exist, a SumVisible those shown (a left out row is not shown); the other
        // kinds every row.
        const bool shown = action != maDel && !hidden;
        const bool adds = C.NTotal == tkSumExist ? action != maDel : C.NTotal == tkSumVisible ? shown : true;
        for (std::size_t l = 0; l < n; ++l) {
          if (action != maDel) ++count[l];
          ++sum[l];
          ++t.Rows[l];
          if (adds) ++t.N[l];
        }
      }
    }
    // The end: the first level short of its minimum is padded (no other). Blank rows leave a
    // packed column's joined text to be made again: the tails then show its value.
    bool padded = false;
    for (int l = 1; l <= L && !padded; ++l)
      if (const int missing = C.Levels[static_cast<std::size_t>(l - 1)].Min - count[static_cast<std::size_t>(l)]; missing > 0) {
        pad(missing);
        padded = true;
      }
    for (int l = L; l >= 1; --l)
      if (!hiddenGroup[static_cast<std::size_t>(l)]) Out.Rows.push_back(Tail(l, Rows.back(), t, pt, !padded));
  }
};

}  // namespace

TCase GenerateWide(std::uint32_t seed) {
  std::mt19937 g(seed ^ 0x5bd1e995u);
  TCase c;
  static const char* const regions[] = {"x", "y", ""};  // "": a Null region
  static const char* const kinds[] = {"a", "b"};
  const int mains = Draw(g, 10) == 0 ? 0 : 1 + Draw(g, 6);
  for (int i = 1; i <= mains; ++i) {
    TMain m{i, regions[Draw(g, Draw(g, 4) == 0 ? 3 : 2)], kinds[Draw(g, 2)], "m" + std::to_string(i), {}, {}};
    for (int j = 1, k = Draw(g, 4); j <= k; ++j) m.B.push_back("v" + std::to_string(i) + std::to_string(j));
    c.Mains.push_back(m);
  }
  c.KCKind = static_cast<TCalcKind>(Draw(g, 3));
  c.Packing = Draw(g, 4) == 0;
  c.HasC = Draw(g, 3) == 0;
  if (c.HasC)
    for (TMain& m : c.Mains)
      for (int j = 1, k = Draw(g, 3); j <= k; ++j) m.C.push_back("w" + std::to_string(m.Id) + std::to_string(j));
  c.PackTwoKeys = c.Packing && Draw(g, 2) == 0;
  const int levels = 1 + Draw(g, 3);
  bool eachRow = false;
  for (int l = 0; l < levels; ++l) {
    TLevel level;
    if (Draw(g, 8) == 0 && !eachRow) {
      level.EachRow = eachRow = true;
    } else {
      for (int k = 0, keys = Draw(g, 3); k < keys; ++k) {
        auto key = static_cast<TKey>(Draw(g, kyKeyKinds));
        // @.KD reads @.KC when it runs: only a column of the row kind has its value then.
        if (key == kyCalcC && c.KCKind != ckRow) key = kyCalcK;
        bool dup = false;
        for (TKey have : level.Keys) dup = dup || have == key;
        if (!dup) level.Keys.push_back(key);
      }
    }
    if (Draw(g, 3) == 0) {
      level.Max = 1 + Draw(g, 3);
      level.Action = static_cast<TMaxAction>(1 + Draw(g, 4));
    }
    if (Draw(g, 3) == 0) level.Min = 1 + Draw(g, 4);
    // Minimums that meet the rows MAX leaves out, and a deeper level's longer than an outer one's
    // (several levels short at the end): drawn often, or seldom met.
    if (level.Action == maDel && Draw(g, 2) == 0) level.Min = level.Max + 1 + Draw(g, 2);
    if (!c.Levels.empty() && c.Levels.back().Min > 0 && Draw(g, 2) == 0) level.Min = c.Levels.back().Min + 1 + Draw(g, 2);
    c.Levels.push_back(level);
  }
  // A second nested table takes the link by id: the first one is linked then.
  c.Link = static_cast<TLink>(c.HasC ? 1 + Draw(g, 2) : Draw(g, 3));
  const int refresh = Draw(g, 3);
  c.BRefresh = refresh == 0 ? NotRead : refresh == 1 ? PerRecord : Draw(g, levels + 1);
  c.BStatement = c.BRefresh == NotRead ? bsAll : static_cast<TBStatement>(Draw(g, 5));
  // A packed part whose nested table is bound to a level: main keys only (a record read for the
  // next packed row has no nested value of its row yet).
  // A calculated nested key of a packed row without nested records shows "Null" (ColVal of a
  // column no record reached): left out of packed parts.
  if (c.Packing)
    for (TLevel& level : c.Levels) {
      std::vector<TKey> keys;
      for (TKey k : level.Keys)
        if (const TKey key = NestedKey(k) && (c.BRefresh >= 0 || k != kyV) ? kyK : k; std::find(keys.begin(), keys.end(), key) == keys.end())
          keys.push_back(key);
      level.Keys = keys;
    }
  if (Draw(g, 2) == 0) {
    c.PRefresh = Draw(g, levels + 1);
    c.PNamesCalc = Draw(g, 2) == 0;
    // A nested calculated column named (a packed row's nested values are lists: not then).
    c.PNamesNested = !c.Packing && Draw(g, 3) == 0;
    c.NVKind = static_cast<TCalcKind>(Draw(g, 3));
    c.TailShowsP = Draw(g, 2) == 0;
  }
  c.HasO = Draw(g, 3) == 0;
  c.FieldBody = Draw(g, 2) == 0;
  c.FBKind = static_cast<TCalcKind>(Draw(g, 3));
  // NEWHEADBY at any level: in HTML the texts of the levels outside it stand between the tables.
  c.NewHead = Draw(g, 6) == 0 ? 1 + Draw(g, levels) : 0;
  // A Count shows every row by number, MIN's blank rows and the rows left out too: drawn most.
  const int total = Draw(g, 8);
  c.NTotal = total < 2 ? tkNone : total < 5 ? tkCount : static_cast<TTotalKind>(1 + Draw(g, tkTotalKinds - 1));
  return c;
}

std::optional<TWalk> Model(const TCase& c, const TDepartures& d) {
  if (c.HasC && c.Link == lkNone) return std::nullopt;
  if (c.Packing && c.PNamesNested) return std::nullopt;  // a packed row's nested values are lists
  return TModel(c, d).Run();
}

// ---- the case as a script, and its tables' answers (the world the engine reads; no rule of the
// model is here)

namespace {

const char* const KeyRefs[] = {"A.R", "A.K", "@.KC", "@.KD", "@.KE", "B.V", "@.VF", "@.KL", "@.KG", "@.KW"};

}  // namespace

std::string Script(const TCase& c) {
  std::string s = " -Def \"KF,K\" -Def \"VN,B.V\" -RepQ \"\" Fields \"ID I,R,K,NAME\"";
  for (const TMain& m : c.Mains) s += " Vals \"" + std::to_string(m.Id) + "," + m.R + "," + m.K + "," + m.Name + "\"";
  // The main record's calculated columns come before the statement that may name one.
  static const char* const kinds[] = {" ForAllRow", "", " AfterAll"};
  s += std::string(" -CalcField KC string \"ColVal('K')\"") + kinds[c.KCKind] + " -CalcField KD string \"ColVal('@.KC')\" ForAllRow"
       " -CalcField KE string \"ColVal(VarVal('KF'))\" ForAllRow";
  if (c.Link == lkId) s += " -Link ID MID";
  if (c.Link == lkRegion) s += " -Link R R";
  static const char* const statements[] = {"n all", "n id=[*A.ID]", "n r=[*A.R]", "n r=[*A.R] k=[*A.K]", "n k=[?ColVal('@.KC')]"};
  s += std::string(" -RepQ \"") + statements[c.BStatement] + "\"";
  if (c.BRefresh == PerRecord) s += " RefreshBy EachRec";
  if (c.BRefresh >= 0) s += " RefreshBy " + std::to_string(c.BRefresh);
  if (c.HasC) s += " -Link ID MID -RepQ \"c id=[*A.ID]\" RefreshBy EachRec -Hide C.MID -Width C.W 4";
  // A nested calculated column P's statement names: it comes after the table it reads.
  if (c.PNamesNested) s += std::string(" -CalcField NV string \"ColVal('B.V')\"") + kinds[c.NVKind] + " -Hide @.NV";
  if (c.PRefresh >= 0)
    s += std::string(" -Open P \"p r=[*A.R] k=") + (c.PNamesNested ? "[?ColVal('@.NV')]" : c.PNamesCalc ? "[?ColVal('@.KC')]" : "[*A.K]") + "\" RefreshBy " +
         std::to_string(c.PRefresh);
  if (c.HasO) s += " -Open O \"o id=[*A.ID]\" RefreshBy EachRec";
  s += " -Hide \"A.ID,A.R,A.K,B.MID,B.R,B.K\" -NoTotal *"
       " -CalcField VF string \"ColVal('B.V')\" ForAllRow -CalcField KL string \"ColVal('K')\" AfterAll"
       " -CalcField KG string \"FieldVal('K')\" ForAllRow -CalcField KW string \"ColVal(VarVal('VN'))\" ForAllRow"
       " -Hide \"@.KC,@.KD,@.KE,@.VF,@.KL,@.KG,@.KW\"";
  if (c.HasO) s += " -CalcField OT string \"FieldVal('O.T')\" AfterAll -Width @.OT 3";
  if (c.FieldBody) s += std::string(" -CalcField FB string \"FieldVal('NAME')\"") + kinds[c.FBKind] + " -Width @.FB 60";
  s += " -CalcField S integer \"1\" -Total @.S Sum -Width A.NAME 60 -Width B.V 400 -Width @.S 4";
  static const char* const totals[] = {"", "Sum", "SumExist", "SumVisible", "Count", "CountExist"};
  if (c.NTotal != tkNone) s += std::string(" -CalcField N integer \"1\" -Total @.N ") + totals[c.NTotal] + " -Width @.N 4";
  // Packed, the row shows the sum of its records' ids.
  if (c.Packing)
    s += " -Pack A.NAME Between 1 \",\" -Pack B.V Between 1 \",\" -KeyFields " + std::string(c.PackTwoKeys ? "\"A.K,A.R\"" : "A.K") + " -Cols A.ID Show -Width A.ID 4 -Pack A.ID Sum";
  if (c.NewHead > 0) s += " -NewHeadBy " + std::to_string(c.NewHead);
  for (std::size_t l = 0; l < c.Levels.size(); ++l) {
    const TLevel& level = c.Levels[l];
    std::string keys, values;
    for (TKey k : level.Keys) {
      keys += std::string(keys.empty() ? "" : ",") + KeyRefs[k];
      values += std::string(" [*") + KeyRefs[k] + "]";
    }
    const std::string n = std::to_string(l + 1);
    const std::string p = c.PRefresh >= 0 && c.PRefresh <= static_cast<int>(l + 1) ? " [*P.T]" : "";
    s += " -GroupBy " + (level.EachRow ? std::string("EachRow") : "\"" + keys + "\"") + " Head Showing Off Texts \"H" + n + values + p + "\" \"\" Tail Legend \"T" + n + values + (c.TailShowsP ? p : "") + ":\"";
    if (level.Max > 0) s += " Max Rows " + std::to_string(level.Max) + (level.Action == maNewGroup ? " NewGroup" : level.Action == maShow ? " Show" : level.Action == maDel ? " Del" : " Hide");
    if (level.Min > 0) s += " Min Rows " + std::to_string(level.Min);
  }
  return s;
}

// The nested table B's rows ("n ..." selects by the main record's id, region and kind), C's ("c
// id=I": the record's), P's and O's T ("P" and the region and kind asked; "o" and the id asked, no
// row for none).
TQueryAnswer Answer(const TCase& c, const std::string& sql) {
  auto args = Args(sql);
  const auto asks = [&args](const char* name, const std::string& value) { return !args.count(name) || args.at(name) == value; };
  if (sql.rfind("n ", 0) == 0) {
    TQueryAnswer a{{{"MID", ftInteger}, {"R", ftString}, {"K", ftString}, {"V", ftString}}, {}};
    for (const TMain& m : c.Mains)
      if (asks("id", std::to_string(m.Id)) && asks("r", m.R) && asks("k", m.K))
        for (const std::string& v : m.B) a.Rows.push_back({Variant(m.Id), Variant(m.R), Variant(m.K), Variant(v)});
    return a;
  }
  if (sql.rfind("c ", 0) == 0) {
    TQueryAnswer a{{{"MID", ftInteger}, {"W", ftString}}, {}};
    for (const TMain& m : c.Mains)
      if (args.count("id") && args.at("id") == std::to_string(m.Id))
        for (const std::string& w : m.C) a.Rows.push_back({Variant(m.Id), Variant(w)});
    return a;
  }
  TQueryAnswer a{{{"T", ftString}}, {}};
  if (sql.rfind("p ", 0) == 0) a.Rows.push_back({Variant("P" + args["r"] + args["k"])});
  if (sql.rfind("o ", 0) == 0 && !args["id"].empty()) a.Rows.push_back({Variant("o" + args["id"])});
  return a;
}

int Passes(const TCase& c, const std::string& format) { return format == "HTML" || c.NewHead > 0 ? 2 : 1; }

std::vector<std::string> PassStatements(const std::vector<std::string>& all) {
  std::vector<std::string> out, seen;
  for (const std::string& s : all) {
    const std::string table = s.substr(0, 2);
    bool first = true;
    for (const std::string& t : seen) first = first && t != table;
    if (first) {
      seen.push_back(table);
      continue;
    }
    out.push_back(s);
  }
  return out;
}

std::string Describe(const TCase& c) {
  std::string s;
  for (const TMain& m : c.Mains) {
    s += m.Name + "(" + m.R + m.K + ")";
    for (const std::string& v : m.B) s += " " + v;
    for (const std::string& w : m.C) s += " " + w;
    s += "; ";
  }
  s += "link " + std::to_string(c.Link) + " B " + std::to_string(c.BRefresh) + "/" + std::to_string(c.BStatement);
  if (c.HasC) s += " C";
  if (c.PRefresh >= 0) s += " P " + std::to_string(c.PRefresh);
  if (c.HasO) s += " O";
  if (c.Packing) s += " pack";
  if (c.NewHead > 0) s += " newhead " + std::to_string(c.NewHead);
  if (c.KCKind != ckRow) s += c.KCKind == ckDefault ? " KC default" : " KC last";
  if (c.PNamesCalc) s += " P names KC";
  if (c.PNamesNested) s += " P names NV" + std::to_string(c.NVKind);
  if (c.FieldBody) s += " FB" + std::to_string(c.FBKind);
  if (c.TailShowsP) s += " tails show P";
  if (c.PackTwoKeys) s += " two pack keys";
  if (c.NTotal != tkNone) s += " N total " + std::to_string(c.NTotal);
  for (const TLevel& l : c.Levels) {
    s += " | keys";
    if (l.EachRow) s += " each";
    for (TKey k : l.Keys) s += std::string(" ") + KeyRefs[k];
    if (l.Max) s += " max " + std::to_string(l.Max) + (l.Action == maHide ? " hide" : l.Action == maShow ? " show" : l.Action == maDel ? " del" : "");
    if (l.Min) s += " min " + std::to_string(l.Min);
  }
  return s;
}

}  // namespace qor::test::refmodel
