#include "tests/reports/refwalk.h"

#include <map>
#include <optional>
#include <random>

namespace qor::test::refwalk {

namespace {

int Pick(std::mt19937& g, int n) { return static_cast<int>(g() % static_cast<std::uint32_t>(n)); }

// A column's value: nothing when it is Empty (the row is another source's, or the first record
// has not come).
using TValue = std::optional<std::string>;

// A row of a table the walk reads: B's (MID, R, K, V), C's (MID, W), P's and O's (T).
struct TTableRow {
  int MainId = 0;
  std::string R, K, V;
};

bool MainKey(TKey k) { return k != kyV && k != kyCalcV && k != kyVarV; }

// Keys whose column names are known only when they run (VarVal) are drawn.
constexpr bool RunTimeKeys = true;

const char* const KeyRefs[] = {"A.R", "A.K", "@.KC", "@.KD", "@.KE", "B.V", "@.VF", "@.KL", "@.KG", "@.KW"};

// The row being walked: the source of its (first) record and the columns.
struct TRow {
  int Source = 0;
  std::map<std::string, TValue> Cols;  // "ID", "R", "K", "NAME", "V", "W", "C", "D", "E", "F", "L", "G", "X"
  std::vector<std::string> Names, Vs;  // packed: the records' names and nested values
  std::optional<int> IdSum;             // packed: the sum of its main records' ids
  TValue Get(const std::string& n) const {
    const auto it = Cols.find(n);
    return it == Cols.end() ? std::nullopt : it->second;
  }
};

TValue KeyValue(const TRow& r, TKey k) {
  static const char* const names[] = {"R", "K", "C", "D", "E", "V", "F", "L", "G", "X"};
  return r.Get(names[k]);
}

std::string Text(const TValue& v) { return v ? *v : std::string(); }

// Cell texts joined by single blanks, as the report rows are compared.
std::string Squeeze(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<TTableRow> BRows(const TCase& c) {
  std::vector<TTableRow> out;
  for (const TMain& m : c.Mains)
    for (const std::string& v : m.B) out.push_back({m.Id, m.R, m.K, v});
  return out;
}

std::string Arg(const std::string& sql, const std::string& name) {
  const std::size_t p = sql.find(" " + name + "=");
  if (p == std::string::npos) return {};
  const std::size_t from = p + name.size() + 2;
  return sql.substr(from, sql.find(' ', from) == std::string::npos ? std::string::npos : sql.find(' ', from) - from);
}

bool HasArg(const std::string& sql, const std::string& name) { return sql.find(" " + name + "=") != std::string::npos; }

// The tables' answers as the walker reads them (Answer gives the same to the engine).
std::vector<TTableRow> BAnswer(const TCase& c, const std::string& sql) {
  std::vector<TTableRow> out;
  for (const TTableRow& n : BRows(c)) {
    if (HasArg(sql, "id") && std::to_string(n.MainId) != Arg(sql, "id")) continue;
    if (HasArg(sql, "r") && n.R != Arg(sql, "r")) continue;
    if (HasArg(sql, "k") && n.K != Arg(sql, "k")) continue;
    out.push_back(n);
  }
  return out;
}

std::vector<TTableRow> CAnswer(const TCase& c, const std::string& sql) {
  std::vector<TTableRow> out;
  for (const TMain& m : c.Mains)
    if (std::to_string(m.Id) == Arg(sql, "id"))
      for (const std::string& w : m.C) out.push_back({m.Id, {}, {}, w});
  return out;
}

// P: "P" and the region and kind asked; O: "o" and the id asked (no row for none).
std::optional<std::string> TAnswer(const std::string& sql) {
  if (sql.rfind("p ", 0) == 0) return "P" + Arg(sql, "r") + Arg(sql, "k");
  if (sql.rfind("o ", 0) == 0 && !Arg(sql, "id").empty()) return "o" + Arg(sql, "id");
  return std::nullopt;
}

}  // namespace

TCase Generate(std::uint32_t seed) {
  std::mt19937 g(seed);
  TCase c;
  static const char* const regions[] = {"x", "y", ""};
  static const char* const kinds[] = {"a", "b"};
  const int mains = Pick(g, 12) == 0 ? 0 : 1 + Pick(g, 6);
  c.HasC = Pick(g, 3) == 0;
  c.Packing = Pick(g, 5) == 0;
  if (c.Packing) c.HasC = false;
  for (int i = 1; i <= mains; ++i) {
    TMain m{i, regions[Pick(g, Pick(g, 4) == 0 ? 3 : 2)], kinds[Pick(g, 2)], "m" + std::to_string(i), {}, {}};
    for (int j = 1, n = Pick(g, 4); j <= n; ++j) m.B.push_back("v" + std::to_string(i) + std::to_string(j));
    if (c.HasC)
      for (int j = 1, n = Pick(g, 3); j <= n; ++j) m.C.push_back("w" + std::to_string(i) + std::to_string(j));
    c.Mains.push_back(m);
  }
  const int levels = 1 + Pick(g, 3);
  bool eachRow = false;  // only the first EACHROW level breaks at every row; a second is a field name
  for (int l = 0; l < levels; ++l) {
    TLevel level;
    if (Pick(g, 10) == 0 && !eachRow) {
      level.EachRow = eachRow = true;
    } else {
      for (int k = 0, n = Pick(g, 3); k < n; ++k) {
        TKey key = static_cast<TKey>(Pick(g, kyKeyKinds));
        if (key == kyVarK && !RunTimeKeys) key = kyCalcK;
        if (c.Packing && !MainKey(key)) key = kyK;  // a packed row's nested values are lists
        bool dup = false;
        for (TKey have : level.Keys) dup = dup || have == key;
        if (!dup) level.Keys.push_back(key);
      }
    }
    if (Pick(g, 4) == 0) {
      level.Max = 1 + Pick(g, 3);
      level.Action = Pick(g, 2) == 0 ? maNewGroup : maHide;
    }
    if (Pick(g, 5) == 0) level.Min = 1 + Pick(g, 3);
    c.Levels.push_back(level);
  }
  // A second nested table takes the next link: the first one is linked then.
  c.Link = static_cast<TLink>(c.HasC ? 1 + Pick(g, 2) : Pick(g, 3));
  const int refresh = Pick(g, 3);
  c.BRefresh = refresh == 0 ? NotRead : refresh == 1 ? PerRecord : Pick(g, levels + 1);
  c.BStatement = c.BRefresh == NotRead ? bsAll : c.BRefresh == PerRecord ? bsId : static_cast<TBStatement>(Pick(g, 5));
  if (c.BStatement == bsId && c.BRefresh != PerRecord) c.BStatement = bsRegion;
  if (Pick(g, 3) == 0) c.PRefresh = Pick(g, levels + 1);
  c.HasO = Pick(g, 3) == 0;
  c.NewHead = Pick(g, 6) == 0 ? 1 : 0;
  return c;
}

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
  s += " -CalcField S integer \"1\" -Total @.S Sum -Width A.NAME 60 -Width B.V 200 -Width @.S 2";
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

TQueryAnswer Answer(const TCase& c, const std::string& sql) {
  if (sql.rfind("n ", 0) == 0) {
    TQueryAnswer a{{{"MID", ftInteger}, {"R", ftString}, {"K", ftString}, {"V", ftString}}, {}};
    for (const TTableRow& n : BAnswer(c, sql)) a.Rows.push_back({Variant(n.MainId), Variant(n.R), Variant(n.K), Variant(n.V)});
    return a;
  }
  if (sql.rfind("c ", 0) == 0) {
    TQueryAnswer a{{{"MID", ftInteger}, {"W", ftString}}, {}};
    for (const TTableRow& n : CAnswer(c, sql)) a.Rows.push_back({Variant(n.MainId), Variant(n.V)});
    return a;
  }
  TQueryAnswer a{{{"T", ftString}}, {}};
  if (const std::optional<std::string> t = TAnswer(sql)) a.Rows.push_back({Variant(*t)});
  return a;
}

namespace {

// One pass over the case, step by step.
class TWalker {
 public:
  TWalker(const TCase& c, const TSwitches& s) : C(c), S(s), L(static_cast<int>(c.Levels.size())) {}

  TWalk Run() {
    Count.assign(static_cast<std::size_t>(L) + 1, 0);
    Sum.assign(static_cast<std::size_t>(L) + 1, 0);
    HiddenByMax.assign(static_cast<std::size_t>(L) + 1, false);
    // The pass starts: the tables per record read for the main record the source stands on.
    if (C.BRefresh == NotRead) B = BRows(C);  // as the table was declared
    if (!S.NestedLevelTablesReadBeforeTheMove && C.BRefresh >= 0) ReadB(MainFields());
    PassStartO = C.HasO;
    if (!S.OpenedLevelTablesReadAtInnerGroups && C.PRefresh >= 0) ReadP(MainFields());
    Position();
    bool first = true;
    int rows = 0;
    do {
      // The written steps can walk a table bound to a level for ever (read again at every group
      // a row of its own begins).
      if (++rows > 500) {
        Out.Rows.push_back("(no end)");
        return Out;
      }
      RowAction = maNone;
      ActionLevel = -1;
      const TRow row = ReadNextRecord();
      int breakLevel = -1;
      if (first) {
        breakLevel = 0;
        if (S.OpenedLevelTablesReadAtInnerGroups && C.PRefresh >= 0 && !MainEmpty()) ReadP(row);
      } else {
        breakLevel = GroupChange(row);
      }
      first = false;
      if (C.HasO && !MainEmpty() && (!S.OpenedRecordTablesReadOnMainRows || row.Source == 0)) ReadO(row);
      const bool visible = !MainEmpty() && RowAction != maHide;
      if (breakLevel >= 0)
        for (int l = std::max(breakLevel, 1); l <= L; ++l)
          if (!HiddenByMax[static_cast<std::size_t>(l)]) Out.Rows.push_back(Head(l, row));
      if (visible) Out.Rows.push_back(Body(row));
      // A hidden row exists: MAX counts it, the totals add it. The row of no record an empty
      // main source reads counts nowhere and adds nothing.
      if (!MainEmpty())
        for (int l = 0; l <= L; ++l) {
          ++Count[static_cast<std::size_t>(l)];
          ++Sum[static_cast<std::size_t>(l)];
        }
      Last = row;
      if (row.Source == 0) LastMain = row;
    } while (!EndOfData || PackPending);
    for (int l = L; l >= 1; --l)
      if (!HiddenByMax[static_cast<std::size_t>(l)]) Out.Rows.push_back(Tail(l, Last, LastMain, S.MainValuesOverNestedRows));
    return Out;
  }

 private:
  const TCase& C;
  const TSwitches& S;
  const int L;
  TWalk Out;
  // The sources: the main one's position, the tables' rows and positions, matched flags.
  std::size_t MainPos = 0;
  std::vector<TTableRow> B, Cr;
  std::size_t BPos = 0, CPos = 0;
  int Current = 0, Previous = 0;
  bool EndOfData = false, PackPending = false;
  std::optional<TRow> Held;  // the record read ahead of the next packed row
  std::vector<int> Count;    // rows existing in the open group of every level (blank rows too)
  std::vector<int> Sum;      // its total of S (every row of data shows S = 1; blank rows none)
  std::vector<bool> HiddenByMax;  // the open group began on a row an outer level's MAX hides
  TRow Last, LastMain;
  TMaxAction RowAction = maNone;
  int ActionLevel = -1;
  // The opened tables' current T: as their declared statements (expanded without a record) left
  // them.
  std::string PT = "P", OT;
  bool FirstMainRecord = true;
  bool PassStartO = false;

  bool MainEmpty() const { return C.Mains.empty(); }
  bool MainAtEnd() const { return MainPos >= C.Mains.size(); }
  int Sources() const { return C.HasC ? 3 : 2; }

  // The fields of the main record the source stands on (past its end, its last record's).
  TRow MainFields() const {
    TRow r;
    if (MainEmpty()) return r;
    const TMain& m = C.Mains[std::min(MainPos, C.Mains.size() - 1)];
    r.Cols = {{"ID", std::to_string(m.Id)}, {"R", m.R}, {"K", m.K}, {"NAME", m.Name}};
    Calc(r);
    return r;
  }

  // The calculated columns of a row, from the columns it has.
  static void Calc(TRow& r) {
    r.Cols["C"] = r.Get("K");
    r.Cols["D"] = r.Get("C");
    r.Cols["E"] = r.Get("K");
    r.Cols["F"] = r.Get("V");
    r.Cols["L"] = r.Get("K");
    r.Cols["X"] = r.Get("V");
  }

  std::string Expand(const std::string& pattern, const TRow& r) {
    std::string s = pattern;
    for (const auto& [mark, col] : std::vector<std::pair<std::string, std::string>>{{"{ID}", "ID"}, {"{R}", "R"}, {"{K}", "K"}, {"{C}", "C"}})
      if (const std::size_t p = s.find(mark); p != std::string::npos) s.replace(p, mark.size(), Text(r.Get(col)));
    return s;
  }

  void Run(const std::string& sql) { Out.Statements.push_back(sql); }

  void ReadB(const TRow& r) {
    static const char* const patterns[] = {"n all", "n id={ID}", "n r={R}", "n r={R} k={K}", "n k={C}"};
    const std::string sql = Expand(patterns[C.BStatement], r);
    Run(sql);
    B = BAnswer(C, sql);
    BPos = 0;
  }
  void ReadC(const TRow& r) {
    const std::string sql = Expand("c id={ID}", r);
    Run(sql);
    Cr = CAnswer(C, sql);
    CPos = 0;
  }
  void ReadP(const TRow& r) {
    const std::string sql = Expand("p r={R} k={K}", r);
    Run(sql);
    PT = TAnswer(sql).value_or("");
  }
  void ReadO(const TRow& r) {
    const std::string sql = Expand("o id={ID}", r);
    Run(sql);
    OT = TAnswer(sql).value_or("");
  }

  // A nested table's current row belongs to the main record the main source stands on (by its
  // link's text values; past the main source's end, its last record).
  bool Matches(int source) const {
    const std::vector<TTableRow>& t = source == 1 ? B : Cr;
    const std::size_t pos = source == 1 ? BPos : CPos;
    if (pos >= t.size()) return false;
    const TLink link = source == 1 ? C.Link : lkId;
    if (link == lkNone) return true;
    const TRow m = MainFields();
    if (link == lkId) return Text(m.Get("ID")) == std::to_string(t[pos].MainId);
    return Text(m.Get("R")) == t[pos].R;
  }

  void Position() {
    Current = Previous = 0;
    EndOfData = PackPending = false;
  }

  void MainNext() {
    if (!MainAtEnd()) ++MainPos;
  }

  // A main record's row, before the sources move on: the tables per record read for it (the run
  // form's at the pass's first row), then the nested table bound to a level.
  void MainRecordTables(const TRow& record, const std::optional<TRow>& packedRow) {
    if (!MainEmpty() && !MainAtEnd()) {
      if (C.BRefresh == PerRecord) ReadB(MainFields());
      if (C.HasC) ReadC(MainFields());
    }
    if (PassStartO) {
      PassStartO = false;
      ReadO(MainFields());
    }
    NestedLevelTables(record, packedRow);
  }

  void AdvanceSources() {
    Previous = Current;
    int i = Current;
    bool advanceFirst = i > 0;
    if (i == 0) i = 1;
    for (; i < Sources(); ++i) {
      if (advanceFirst) ++(i == 1 ? BPos : CPos);
      advanceFirst = false;
      if (Matches(i)) {
        Current = i;
        return;
      }
    }
    Current = 0;
    MainNext();
  }

  // The record the current source stands on, as the row's columns read it.
  TRow Record() const {
    TRow r;
    r.Source = Current;
    if (Current == 0) {
      // An empty main source's one row is of no record: its fields are empty.
      if (!MainEmpty() && !MainAtEnd()) {
        const TMain& m = C.Mains[MainPos];
        r.Cols = {{"ID", std::to_string(m.Id)}, {"R", m.R}, {"K", m.K}, {"NAME", m.Name}};
        r.Names.push_back(m.Name);
        r.IdSum = m.Id;
      }
    } else if (Current == 1 && BPos < B.size()) {
      r.Cols = {{"V", B[BPos].V}};
      r.Vs.push_back(B[BPos].V);
    } else if (Current == 2 && CPos < Cr.size()) {
      r.Cols = {{"W", Cr[CPos].V}};
    }
    Calc(r);
    r.Cols["G"] = MainFields().Get("K");
    return r;
  }

  // The level whose group a main record begins by its keys or EACHROW, compared with `before`
  // (the row before, or the packed row being read); -1 for none.
  int KeyLevel(const TRow& r, const TRow& before, const TRow& beforeMain, bool afterNested) const {
    for (int l = 1; l <= L; ++l)
      if (C.Levels[static_cast<std::size_t>(l - 1)].EachRow || KeysBreak(l, r, before, beforeMain, afterNested)) return l;
    return -1;
  }

  bool KeysBreak(int l, const TRow& r, const TRow& before, const TRow& beforeMain, bool afterNested) const {
    const TLevel& level = C.Levels[static_cast<std::size_t>(l - 1)];
    bool followsMain = false;
    if (S.NestedRowsKeepTheirGroup)
      for (TKey k : level.Keys) followsMain = followsMain || MainKey(k);
    for (TKey k : level.Keys) {
      if (followsMain && MainKey(k) && r.Source != 0) continue;
      // Computed after the group change, the key is Empty when it is compared.
      if (k == kyLastK && !S.KeysCalculatedLastAreComputedForTheGroupChange) return true;
      const TValue prev = followsMain && MainKey(k) && afterNested ? KeyValue(beforeMain, k) : KeyValue(before, k);
      if (!prev || prev != KeyValue(r, k)) return true;
    }
    return false;
  }

  // The part's nested table bound to a level, as the walk leaves a main record.
  void NestedLevelTables(const TRow& record, const std::optional<TRow>& packedRow) {
    if (C.BRefresh < 0 || !S.NestedLevelTablesReadBeforeTheMove || MainEmpty() || MainAtEnd()) return;
    int level = -1;
    if (FirstMainRecord) {
      FirstMainRecord = false;
      level = 0;
    } else if (!C.Packing) {
      level = KeyLevel(record, Last, LastMain, Last.Source != 0);
    } else if (packedRow && Text(packedRow->Get("K")) != Text(record.Get("K"))) {
      level = KeyLevel(record, *packedRow, *packedRow, false);
    }
    if (level >= 0 && C.BRefresh >= level) ReadB(record);
  }

  TRow ReadNextRecord() {
    TRow row;
    std::optional<TRow> packed;
    int reads = 0;
    if (PackPending) {
      packed = *Held;
      row = *Held;
      reads = 1;
    }
    if (EndOfData) {
      PackPending = false;
      return RowColumns(row, packed ? *packed : row);
    }
    do {
      TRow record = Record();
      if (Current == 0) MainRecordTables(record, packed);
      AdvanceSources();
      EndOfData = MainAtEnd();
      PackPending = C.Packing;
      if (!C.Packing) return RowColumns(record, record);
      // A main record after a main record with another key starts the next row.
      if (reads >= 1 && Previous == 0 && Text(record.Get("K")) != Text(packed->Get("K"))) {
        Held = record;
        return RowColumns(row, *packed);
      }
      ++reads;
      if (!packed) {
        packed = record;
        row = record;
      } else {
        row.Names.insert(row.Names.end(), record.Names.begin(), record.Names.end());
        if (record.IdSum) row.IdSum = row.IdSum.value_or(0) + *record.IdSum;
        row.Vs.insert(row.Vs.end(), record.Vs.begin(), record.Vs.end());
        if (!row.Get("V")) row.Cols["V"] = record.Get("V");
      }
      PackPending = false;
    } while (!EndOfData);
    return RowColumns(row, *packed);
  }

  // The columns the row computes once it is read. Its FieldVal key: the record the row is about (on
  // a nested row, its main record's; packed, the row's first record's). A packed row's id is the
  // sum of its records' (what a statement naming it reads).
  TRow RowColumns(TRow row, const TRow& first) const {
    row.Cols["G"] = first.Get("G");
    if (C.Packing && row.IdSum) row.Cols["ID"] = std::to_string(*row.IdSum);
    return row;
  }

  // The group change before a row; answers the break level (-1 for none).
  int GroupChange(const TRow& row) {
    int b = -1;
    const bool afterNested = !C.Packing && Last.Source != 0;
    for (int l = 1; l <= L && b < 0; ++l) {
      const TLevel& level = C.Levels[static_cast<std::size_t>(l - 1)];
      bool breaks = level.EachRow;
      if (!breaks && level.Max > 0 && Count[static_cast<std::size_t>(l)] >= level.Max) {
        if (RowAction == maNone) {
          RowAction = level.Action;
          ActionLevel = l;
        }
        breaks = level.Action == maNewGroup;
      }
      if (!breaks) breaks = KeysBreak(l, row, Last, LastMain, afterNested);
      if (breaks) b = l;
    }
    if (b < 0) return -1;
    // A short group of the breaking level is padded: the blank rows exist (in every level's
    // count) and show and add nothing.
    if (const int missing = C.Levels[static_cast<std::size_t>(b - 1)].Min - Count[static_cast<std::size_t>(b)]; missing > 0)
      for (int l = 0; l <= L; ++l) Count[static_cast<std::size_t>(l)] += missing;
    if (ActionLevel >= b) RowAction = maNone;
    const bool mainValues = S.MainValuesOverNestedRows && afterNested;
    for (int l = L; l >= b; --l)
      if (!HiddenByMax[static_cast<std::size_t>(l)]) Out.Rows.push_back(Tail(l, Last, LastMain, mainValues));
    for (int l = b; l <= L; ++l) {
      Count[static_cast<std::size_t>(l)] = Sum[static_cast<std::size_t>(l)] = 0;
      HiddenByMax[static_cast<std::size_t>(l)] = RowAction == maHide;
    }
    if (C.PRefresh >= 0 && (S.OpenedLevelTablesReadAtInnerGroups ? C.PRefresh >= b : C.PRefresh == b)) ReadP(GroupValues(row));
    if (!S.NestedLevelTablesReadBeforeTheMove && C.BRefresh == b) ReadB(row);
    return b;
  }

  // The values a group begun at the row shows and reads with: on a nested row, the main
  // record's for the main columns when the switch says so.
  TRow GroupValues(const TRow& row) const {
    if (!S.MainValuesOverNestedRows || row.Source == 0 || C.Packing) return row;
    TRow r = row;
    for (const char* n : {"ID", "R", "K", "NAME", "C", "D", "E", "L", "G"}) r.Cols[n] = LastMain.Get(n);
    return r;
  }

  // A main key's value shown by a head or tail: the main record's when the row is a nested one's
  // and the switch says so.
  std::string Shown(TKey k, const TRow& r, const TRow& main, bool mainValues) const {
    return Text(mainValues && MainKey(k) ? KeyValue(main, k) : KeyValue(r, k));
  }

  std::string Head(int l, const TRow& row) const {
    const TLevel& level = C.Levels[static_cast<std::size_t>(l - 1)];
    const bool mainValues = S.MainValuesOverNestedRows && row.Source != 0 && !C.Packing;
    std::string s = "H" + std::to_string(l);
    for (TKey k : level.Keys) s += " " + Shown(k, row, LastMain, mainValues);
    if (C.PRefresh >= 0 && C.PRefresh <= l) s += " " + PT;
    return Squeeze(s);
  }

  std::string Tail(int l, const TRow& last, const TRow& main, bool mainValues) const {
    const TLevel& level = C.Levels[static_cast<std::size_t>(l - 1)];
    std::string s = "T" + std::to_string(l);
    for (TKey k : level.Keys) s += " " + Shown(k, last, main, mainValues && last.Source != 0);
    return Squeeze(s + ": " + std::to_string(Sum[static_cast<std::size_t>(l)]));
  }

  std::string Body(const TRow& row) const {
    std::string s;
    const auto join = [](const std::vector<std::string>& v) {
      std::string t;
      for (const std::string& x : v) t += (t.empty() ? "" : ",") + x;
      return t;
    };
    if (C.Packing) {
      s = (row.IdSum ? std::to_string(*row.IdSum) : std::string()) + " " + join(row.Names) + " " + join(row.Vs);
    } else {
      s = Text(row.Get("NAME")) + " " + Text(row.Get("V")) + " " + Text(row.Get("W"));
    }
    if (C.HasO) s += " " + OT;
    return Squeeze(s + " 1");
  }
};

}  // namespace

TWalk Walk(const TCase& c, const TSwitches& s) { return TWalker(c, s).Run(); }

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
  for (const TLevel& l : c.Levels) {
    s += " | keys";
    if (l.EachRow) s += " each";
    for (TKey k : l.Keys) s += std::string(" ") + KeyRefs[k];
    if (l.Max) s += " max " + std::to_string(l.Max) + (l.Action == maHide ? " hide" : l.Action == maShow ? " show" : l.Action == maDel ? " del" : "");
    if (l.Min) s += " min " + std::to_string(l.Min);
  }
  return s;
}

}  // namespace qor::test::refwalk
