// The independent model of the reference walk: what a part over a main table, a nested table and
// tables opened apart must show and run, worked out in three steps of its own rather than by
// stepping the engine's routines:
//   1. the rows: each main record's row, then the nested rows that belong to it (the nested table
//      as the last statement read for it left it, walked from where it stands while its rows
//      belong to the record), with the statements each main record's row reads the nested table
//      with (per record: every record; per level: a record whose keys begin a group of the level);
//   2. the groups: at every row, every key of every level compared (a main key at a main row
//      with the last main record's, a nested key at every row with the row before's), EACHROW,
//      MAX (a new group, or the rows past the maximum hidden or left out with the inner groups
//      begun on them; a row left out counts in no level);
//   3. the output and the tables opened apart: per row the closing tails, the table bound to a
//      level read for the group that begins, the heads, the table per record read for a main
//      record, the body.
// Values are texts; nothing (std::nullopt) is an empty cell, told apart from an empty text.

#include <map>
#include <optional>
#include <random>

#include "tests/reports/refwalk.h"

namespace qor::test::refwalk {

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
  std::vector<std::string> Vs;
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
  explicit TModel(const TCase& c) : C(c), L(static_cast<int>(c.Levels.size())) {}

  TWalk Run() {
    if (C.BRefresh == NotRead) BTable = BRowsFor("n all");
    BuildRows();
    WalkGroups();
    return Out;
  }

 private:
  const TCase& C;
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
    if (NestedKey(k)) return r.Main || !r.W.empty() ? TText{} : TText{r.V};
    const TMain* m = MainOf(r);
    if (!r.Main || !m) return {};
    return k == kyR ? m->R : m->K;
  }
  // The value a head or tail shows: a main key shows its main record's on a nested row.
  std::string Shown(TKey k, const TRowOf& r) const {
    if (NestedKey(k)) return r.Main ? std::string() : r.V;
    const TMain* m = MainOf(r);
    return !m ? std::string() : k == kyR ? m->R : m->K;
  }

  // Whether the level's keys begin a group at row i (> 0).
  bool KeysBreak(const TLevel& level, std::size_t i) const {
    const TRowOf& r = Rows[i];
    for (TKey k : level.Keys) {
      const bool nested = NestedKey(k);
      if (!nested && !r.Main) continue;  // a nested row's empty main values change nothing
      TText before;
      if (nested) {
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
        Rows.push_back({true, static_cast<int>(m), {}, {}, {}, {}});
      }
      Rows.back().Mains.push_back(static_cast<int>(m));
      for (; BAt < BTable.size() && Belongs(BTable[BAt], main); ++BAt) Rows.back().Vs.push_back(BTable[BAt].V);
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
      Rows.push_back({true, static_cast<int>(m), {}, {}, {}, {}});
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
        Rows.push_back({false, static_cast<int>(m), BTable[BAt].V, {}, {}, {}});
        ReadAt.emplace_back();
      }
      for (const std::string& w : cRows) {
        Rows.push_back({false, static_cast<int>(m), {}, w, {}, {}});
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
    const TMain& m = *MainOf(r);
    return "p r=" + m.R + " k=" + (C.PNamesNested ? (!r.Main && r.W.empty() ? r.V : std::string()) : m.K);
  }

  std::string Head(int l, const TRowOf& r, const std::string& pt) const {
    std::string s = "H" + std::to_string(l);
    for (TKey k : C.Levels[static_cast<std::size_t>(l - 1)].Keys) s += " " + Shown(k, r);
    if (C.PRefresh >= 0 && C.PRefresh <= l) s += " " + pt;
    return Squeezed(s);
  }
  // A tail shows P as the closing group read it.
  std::string Tail(int l, const TRowOf& last, int sum, const std::string& pt) const {
    std::string s = "T" + std::to_string(l);
    for (TKey k : C.Levels[static_cast<std::size_t>(l - 1)].Keys) s += " " + Shown(k, last);
    if (C.TailShowsP && C.PRefresh >= 0 && C.PRefresh <= l) s += " " + pt;
    return Squeezed(s + ": " + std::to_string(sum));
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
    std::vector<int> count(n, 0), sum(n, 0);
    std::vector<bool> hiddenGroup(n, false);
    // P as its declared statement (no record) left it; O likewise (no row for no id).
    std::string pt = "P", ot;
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
        if (const int missing = C.Levels[static_cast<std::size_t>(b - 1)].Min - count[static_cast<std::size_t>(b)]; missing > 0)
          for (int& k : count) k += missing;
      if (b >= 1) {
        for (int l = L; l >= b; --l)
          if (!hiddenGroup[static_cast<std::size_t>(l)]) Out.Rows.push_back(Tail(l, Rows[i - 1], sum[static_cast<std::size_t>(l)], pt));
        for (int l = b; l <= L; ++l) {
          count[static_cast<std::size_t>(l)] = sum[static_cast<std::size_t>(l)] = 0;
          hiddenGroup[static_cast<std::size_t>(l)] = hidden;
        }
      }
      // The table opened apart and bound to a level: for every group of its level that begins.
      if (b >= 0 && C.PRefresh >= b && !Empty()) {
        const std::string sql = PStatement(r);
        Out.Statements.push_back(sql);
        const auto args = Args(sql);
        pt = "P" + args.at("r") + args.at("k");
      }
      if (b >= 0)
        for (int l = std::max(b, 1); l <= L; ++l)
          if (!hiddenGroup[static_cast<std::size_t>(l)]) Out.Rows.push_back(Head(l, r, pt));
      // The table opened apart per record: for every main record's row.
      if (C.HasO && r.Main && !Empty()) {
        const std::string id = std::to_string(C.Packing ? IdSum(r) : MainOf(r)->Id);
        Out.Statements.push_back("o id=" + id);
        ot = "o" + id;
      }
      if (!Empty()) {
        if (!hidden) {
          const TMain& m = *MainOf(r);
          std::string s = C.Packing ? std::to_string(IdSum(r)) + " " + Joined(r) : (r.Main ? m.Name : std::string()) + " " + r.V + " " + r.W;
          if (C.HasO) s += " " + ot;
          if (C.FieldBody) s += " " + m.Name;  // FieldVal: the record the row is about
          Out.Rows.push_back(Squeezed(s + " 1"));
        }
        for (std::size_t l = 0; l < n; ++l) {
          if (action != maDel) ++count[l];
          ++sum[l];
        }
      }
    }
    for (int l = L; l >= 1; --l)
      if (!hiddenGroup[static_cast<std::size_t>(l)]) Out.Rows.push_back(Tail(l, Rows.back(), sum[static_cast<std::size_t>(l)], pt));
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
  c.HasC = !c.Packing && Draw(g, 3) == 0;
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
        // A packed row's nested values are lists; its FieldVal reads where the source stands.
        if (c.Packing && (NestedKey(key) || key == kyFieldK)) key = kyK;
        bool dup = false;
        for (TKey have : level.Keys) dup = dup || have == key;
        if (!dup) level.Keys.push_back(key);
      }
    }
    if (Draw(g, 3) == 0) {
      level.Max = 1 + Draw(g, 3);
      level.Action = static_cast<TMaxAction>(1 + Draw(g, 4));
    }
    if (Draw(g, 5) == 0) level.Min = 1 + Draw(g, 3);
    c.Levels.push_back(level);
  }
  // A second nested table takes the link by id: the first one is linked then.
  c.Link = static_cast<TLink>(c.HasC ? 1 + Draw(g, 2) : Draw(g, 3));
  const int refresh = Draw(g, 3);
  c.BRefresh = refresh == 0 ? NotRead : refresh == 1 ? PerRecord : Draw(g, levels + 1);
  c.BStatement = c.BRefresh == NotRead ? bsAll : static_cast<TBStatement>(Draw(g, 5));
  if (Draw(g, 2) == 0) {
    c.PRefresh = Draw(g, levels + 1);
    c.PNamesCalc = Draw(g, 2) == 0;
    // A nested calculated column named (a packed row's nested values are lists: not then).
    c.PNamesNested = !c.Packing && Draw(g, 3) == 0;
    c.NVKind = static_cast<TCalcKind>(Draw(g, 3));
    c.TailShowsP = Draw(g, 2) == 0;
  }
  c.HasO = Draw(g, 3) == 0;
  c.FieldBody = !c.Packing && Draw(g, 2) == 0;
  c.FBKind = static_cast<TCalcKind>(Draw(g, 3));
  // NEWHEADBY at any level: in HTML the texts of the levels outside it stand between the tables.
  c.NewHead = Draw(g, 6) == 0 ? 1 + Draw(g, levels) : 0;
  return c;
}

std::optional<TWalk> Model(const TCase& c) {
  if (c.HasC && (c.Packing || c.Link == lkNone)) return std::nullopt;
  if (c.Packing && (c.FieldBody || c.PNamesNested)) return std::nullopt;  // a packed row's FieldVal, lists: not modelled
  for (const TLevel& l : c.Levels)
    for (TKey k : l.Keys)
      if (c.Packing && (NestedKey(k) || k == kyFieldK)) return std::nullopt;
  return TModel(c).Run();
}

}  // namespace qor::test::refwalk
