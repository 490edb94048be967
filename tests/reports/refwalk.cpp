#include "tests/reports/refwalk.h"

#include <optional>
#include <random>

namespace qor::test::refwalk {

namespace {

const char* const Regions[] = {"x", "y"};
const char* const Kinds[] = {"a", "b"};

int Pick(std::mt19937& g, int n) { return static_cast<int>(g() % static_cast<std::uint32_t>(n)); }

// A row of the nested table: the main record it was made for and its values.
struct TNested {
  int MainId;
  std::string R, K, V;
};

std::vector<TNested> AllNested(const TCase& c) {
  std::vector<TNested> out;
  for (const TMain& m : c.Mains)
    for (const std::string& v : m.Nested) out.push_back({m.Id, m.R, m.K, v});
  return out;
}

int RefreshLevel(TRefresh r) { return r == rfLevel0 ? 0 : r == rfLevel1 ? 1 : r == rfLevel2 ? 2 : -1; }
bool LevelBound(TRefresh r) { return r == rfLevel0 || r == rfLevel1 || r == rfLevel2; }

// A row of the part: a main record's, or a nested one's (whose main fields are empty).
struct TRow {
  const TMain* Main = nullptr;
  std::string V;
};

// A key's value on a row; nothing when the row leaves it empty.
std::optional<std::string> KeyValue(const TRow& row, TKey key) {
  if (key == kyV) return row.Main ? std::nullopt : std::optional<std::string>(row.V);
  if (!row.Main) return std::nullopt;
  return key == kyR ? row.Main->R : row.Main->K;
}

bool MainKey(TKey k) { return k != kyV; }

}  // namespace

TCase Generate(std::uint32_t seed) {
  std::mt19937 g(seed);
  TCase c;
  const int mains = 2 + Pick(g, 5);
  for (int i = 1; i <= mains; ++i) {
    TMain m{i, Regions[Pick(g, 2)], Kinds[Pick(g, 2)], "m" + std::to_string(i), {}};
    const int nested = Pick(g, 4);
    for (int j = 1; j <= nested; ++j) m.Nested.push_back("v" + std::to_string(i) + std::to_string(j));
    c.Mains.push_back(m);
  }
  const int levels = 1 + Pick(g, 2);
  for (int l = 0; l < levels; ++l) {
    TLevel level;
    const int keys = Pick(g, 3);  // none, one or two keys
    for (int k = 0; k < keys; ++k) {
      const TKey key = static_cast<TKey>(Pick(g, 5));
      bool dup = false;
      for (TKey have : level.Keys) dup = dup || have == key;
      if (!dup) level.Keys.push_back(key);
    }
    if (Pick(g, 4) == 0) level.Max = 2 + Pick(g, 2);
    c.Levels.push_back(level);
  }
  c.Refresh = static_cast<TRefresh>(Pick(g, levels == 2 ? 5 : 4));
  c.Link = static_cast<TLinkShape>(Pick(g, 3));
  c.Scope = static_cast<TScope>(Pick(g, 3));
  return c;
}

std::string Script(const TCase& c) {
  std::string s = " -RepQ \"\" Fields \"ID I,R,K,NAME\"";
  for (const TMain& m : c.Mains) s += " Vals \"" + std::to_string(m.Id) + "," + m.R + "," + m.K + "," + m.Name + "\"";
  if (c.Link == lkId) s += " -Link ID MID";
  if (c.Link == lkRegion) s += " -Link R R";
  std::string statement = "n all";
  if (c.Refresh == rfEachRec) statement = "n id=[*A.ID]";
  if (LevelBound(c.Refresh) && c.Scope == scRegion) statement = "n r=[*A.R]";
  if (LevelBound(c.Refresh) && c.Scope == scRegionKind) statement = "n r=[*A.R] k=[*A.K]";
  s += " -RepQ \"" + statement + "\"";
  if (c.Refresh == rfEachRec) s += " RefreshBy EachRec";
  if (LevelBound(c.Refresh)) s += " RefreshBy " + std::to_string(RefreshLevel(c.Refresh));
  // D reads C: a key computed with the column it reads.
  s += " -Hide \"A.ID,A.R,A.K,B.MID,B.R,B.K\" -NoTotal * -CalcField C string \"ColVal('K')\" ForAllRow"
       " -CalcField D string \"ColVal('@.C')\" ForAllRow -Hide \"@.C,@.D\""
       " -CalcField S integer \"1\" -Total @.S Sum -Width A.NAME 3 -Width B.V 4 -Width @.S 2";
  for (std::size_t l = 0; l < c.Levels.size(); ++l) {
    std::string keys;
    for (TKey k : c.Levels[l].Keys)
      keys += std::string(keys.empty() ? "" : ",") + (k == kyR ? "A.R" : k == kyK ? "A.K" : k == kyCalcK ? "@.C" : k == kyCalcC ? "@.D" : "B.V");
    const std::string n = std::to_string(l + 1);
    s += " -GroupBy \"" + keys + "\" Head Showing Off Texts \"H" + n + "\" \"\" Tail Legend \"T" + n + ":\"";
    if (c.Levels[l].Max > 0) s += " Max Rows " + std::to_string(c.Levels[l].Max) + " NewGroup";
  }
  return s;
}

TQueryAnswer Answer(const TCase& c, const std::string& sql) {
  TQueryAnswer a{{{"MID", ftInteger}, {"R", ftString}, {"K", ftString}, {"V", ftString}}, {}};
  // "n all", "n id=I", "n r=R", "n r=R k=K".
  std::optional<int> id;
  std::optional<std::string> r, k;
  if (sql.rfind("n id=", 0) == 0) id = std::atoi(sql.c_str() + 5);
  if (const std::size_t p = sql.find("r="); p != std::string::npos) r = sql.substr(p + 2, sql.find(' ', p) - p - 2);
  if (const std::size_t p = sql.find(" k="); p != std::string::npos) k = sql.substr(p + 3);
  for (const TNested& n : AllNested(c))
    if ((!id || n.MainId == *id) && (!r || n.R == *r) && (!k || n.K == *k))
      a.Rows.push_back({Variant(n.MainId), Variant(n.R), Variant(n.K), Variant(n.V)});
  return a;
}

std::vector<std::string> Walk(const TCase& c) {
  const int levels = static_cast<int>(c.Levels.size());
  // The nested table as its statement last read it, and where it stands.
  std::vector<TNested> table;
  std::size_t pos = 0;
  const auto read = [&](const TMain& m) {
    table.clear();
    pos = 0;
    for (const TNested& n : AllNested(c)) {
      bool in = true;
      if (c.Refresh == rfEachRec) in = n.MainId == m.Id;
      if (LevelBound(c.Refresh) && c.Scope != scAll) in = n.R == m.R && (c.Scope == scRegion || n.K == m.K);
      if (in) table.push_back(n);
    }
  };
  const auto matches = [&](const TNested& n, const TMain& m) {
    return c.Link == lkNone || (c.Link == lkId ? n.MainId == m.Id : n.R == m.R);
  };
  // The table is opened when it is declared (for the first record) and at the pass's start.
  read(c.Mains[0]);
  std::vector<TRow> rows;
  // Nested rows follow a main record while the table's current row belongs to it: a row of another
  // record stops the table there.
  const TMain* lastMain = nullptr;
  std::optional<TRow> previous;
  // A level's keys change at the row: for a level keyed on a main record's value, the record is
  // compared with the last main record and nested rows never change it; else with the row before.
  const auto keysBreak = [&](const TLevel& level, const TRow& row) {
    bool followsMain = false;
    for (TKey k : level.Keys) followsMain = followsMain || MainKey(k);
    if (followsMain && !row.Main) return false;
    for (TKey k : level.Keys) {
      if (followsMain && !MainKey(k)) continue;
      std::optional<std::string> before;
      if (followsMain && lastMain) before = KeyValue(TRow{lastMain, ""}, k);
      if (!followsMain && previous) before = KeyValue(*previous, k);
      if (!before || before != KeyValue(row, k)) return true;
    }
    return false;
  };
  // Group rows of every level so far (the totals of S: one a row).
  std::vector<int> count(static_cast<std::size_t>(levels) + 1, 0);
  std::vector<std::string> out;
  bool first = true;
  const auto put = [&](const TRow& row) {
    if (first) {
      for (int l = 1; l <= levels; ++l) out.push_back("H" + std::to_string(l));
    } else {
      int b = -1;
      for (int l = 1; l <= levels && b < 0; ++l) {
        const TLevel& level = c.Levels[static_cast<std::size_t>(l - 1)];
        if ((level.Max > 0 && count[static_cast<std::size_t>(l)] >= level.Max) || keysBreak(level, row)) b = l;
      }
      if (b > 0) {
        for (int l = levels; l >= b; --l)
          out.push_back("T" + std::to_string(l) + ": " + std::to_string(count[static_cast<std::size_t>(l)]));
        for (int l = b; l <= levels; ++l) {
          out.push_back("H" + std::to_string(l));
          count[static_cast<std::size_t>(l)] = 0;
        }
      }
    }
    for (int& n : count) ++n;
    out.push_back((row.Main ? row.Main->Name : row.V) + " 1");
    first = false;
    previous = row;
    if (row.Main) lastMain = row.Main;
  };
  for (std::size_t i = 0; i < c.Mains.size(); ++i) {
    const TMain& m = c.Mains[i];
    const TRow row{&m, ""};
    // A table bound to a level reads for the main record that begins a group of its level: the
    // first one, or one whose keys (not MAX) break that level or one outside it.
    if (LevelBound(c.Refresh)) {
      int begins = -1;
      if (i == 0) {
        begins = 0;
      } else {
        for (int l = 1; l <= levels && begins < 0; ++l)
          if (keysBreak(c.Levels[static_cast<std::size_t>(l - 1)], row)) begins = l;
      }
      if (begins >= 0 && RefreshLevel(c.Refresh) >= begins) read(m);
    }
    put(row);
    for (; pos < table.size() && matches(table[pos], m); ++pos) put(TRow{nullptr, table[pos].V});
    // A table read per record reads for the next one when the main table moves on.
    if (c.Refresh == rfEachRec && i + 1 < c.Mains.size()) read(c.Mains[i + 1]);
  }
  for (int l = levels; l >= 1; --l) out.push_back("T" + std::to_string(l) + ": " + std::to_string(count[static_cast<std::size_t>(l)]));
  return out;
}

std::string Describe(const TCase& c) {
  std::string s;
  for (const TMain& m : c.Mains) {
    s += m.Name + "(" + m.R + m.K + ")";
    for (const std::string& v : m.Nested) s += " " + v;
    s += "; ";
  }
  s += "refresh " + std::to_string(c.Refresh) + " link " + std::to_string(c.Link) + " scope " + std::to_string(c.Scope);
  for (const TLevel& l : c.Levels) {
    s += " | keys";
    for (TKey k : l.Keys) s += " " + std::to_string(k);
    if (l.Max) s += " max " + std::to_string(l.Max);
  }
  return s;
}

}  // namespace qor::test::refwalk
