#pragma once
// The reference walk of report groups: small seeded parts over a main table (maybe empty), a nested
// table and maybe a second one (links, REFRESHBY per record or per level), tables opened apart (per
// record, per level), packing (over no data too), one to three grouping levels (main, nested and
// calculated keys, keys calculated last, read with FieldVal, or naming their column only when they
// run; EACHROW, MAX with NewGroup or Hide, MIN), with the script that builds each, and what it
// must show and run: the rows (a hidden one shows in no format), and the
// statements of every table in order. A walker of its own works them out from the record walk's
// and the grouping's steps as they are written down for the passes (read a record, move the
// sources, the group change, the tables read, heads, body, tails); it shares no code with the
// report engine. Where the engine departs from those steps on purpose, the walker follows it
// through a named switch (TSwitches), so each departure is one place, and a test shows that the
// steps as written give other rows or statements there. An independent model (refmodel.cpp), in a
// structure of its own (rows first, then groups by key tuples, then the statements and the output),
// judges a wider grammar (GenerateWide) and the walker's cases its grammar holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/reports/dalvo_queries.h"

namespace qor::test::refwalk {

struct TMain {
  int Id;
  std::string R, K, Name;               // R may be empty: a Null key
  std::vector<std::string> B, C;        // the values of its rows in the nested tables
};

// A.R, A.K, @.C (ColVal('K')), @.D (ColVal('@.C')), @.E (ColVal(VarVal('KF')), the variable naming
// K), B.V, @.F (ColVal('B.V')), @.L (ColVal('K') calculated last, AFTERALL), @.G (FieldVal('K'):
// the main source's field where the source stands when the row's columns are computed), @.W
// (ColVal(VarVal('VN')), the variable naming B.V).
enum TKey { kyR, kyK, kyCalcK, kyCalcC, kyVarK, kyV, kyCalcV, kyLastK, kyFieldK, kyVarV, kyKeyKinds };
// Del: the rows past the maximum are left out (they exist in no count, their sums still add).
enum TMaxAction { maNone, maNewGroup, maHide, maShow, maDel };
// The kind of a calculated column: with the row (FORALLROW), after the group change (the
// default), last (AFTERALL).
enum TCalcKind { ckRow, ckDefault, ckLast };

struct TLevel {
  bool EachRow = false;
  std::vector<TKey> Keys;  // empty (and not EachRow): a level without keys
  int Max = 0;
  TMaxAction Action = maNone;
  int Min = 0;  // MIN Rows: a shorter group is padded with blank rows (they count, show nothing)
};

enum TLink { lkNone, lkId, lkRegion };
// The nested table B's statement: "n all", "n id=I", "n r=R", "n r=R k=K", "n k=C" (a calculated
// column).
enum TBStatement { bsAll, bsId, bsRegion, bsRegionKind, bsCalc };

constexpr int NotRead = -2, PerRecord = -1;

struct TCase {
  std::vector<TMain> Mains;  // none: an empty main source
  TLink Link = lkId;
  int BRefresh = NotRead;  // REFRESHBY of B: NotRead, PerRecord or a level
  TBStatement BStatement = bsAll;
  bool HasC = false;          // a second nested table, linked by ID, read per record
  int PRefresh = NotRead;     // OPEN P "p r=R k=K" bound to a level
  bool HasO = false;          // OPEN O "o id=I" read per record, shown by a column
  bool Packing = false;       // A.NAME and B.V packed, A.K the key
  int NewHead = 0;            // NEWHEADBY: the level whose groups start a new table (0: none)
  std::vector<TLevel> Levels;
  // The wider grammar (GenerateWide draws it; Generate leaves it as it stands):
  TCalcKind KCKind = ckRow;    // the kind of @.KC, which "n k=" and P's statement may name
  bool PNamesCalc = false;     // P's statement "p r=[*A.R] k=[?ColVal('@.KC')]"
  bool PNamesNested = false;   // P's statement "p r=[*A.R] k=[?ColVal('@.NV')]", @.NV = ColVal('B.V')
  TCalcKind NVKind = ckRow;    // the kind of @.NV
  bool FieldBody = false;      // a body column FieldVal('NAME') (@.FB), after O's
  TCalcKind FBKind = ckRow;    // its kind
  bool TailShowsP = false;     // the tails of P's level and deeper show P's T too
  bool PackTwoKeys = false;    // packed by A.K and A.R
};

// The engine's departures from the steps as written. Each is on in the engine; off, the walker
// follows the written steps there.
struct TSwitches {
  // A level with a key of the main record does not break on a nested row (its main columns are
  // empty there); its main keys are compared with the last main record's. Off: every key compares
  // with the row before, Empty breaking.
  bool NestedRowsKeepTheirGroup = true;
  // Heads begun on a nested row and tails closing after one show the main record's values.
  // Off: the row's (and the row before's) values, the main ones empty.
  bool MainValuesOverNestedRows = true;
  // The part's nested table bound to level L reads when the walk leaves a main record that
  // begins a group of L or of a level outside it by its keys or EACHROW (the pass's first
  // record begins all), before the sources move on, with the record's values; a packed row
  // decides at its first record. Off: at the pass's start, and at every group change of exactly
  // its level, after the sources moved on, with the row's values.
  bool NestedLevelTablesReadBeforeTheMove = true;
  // A table opened apart and bound to level L reads at every group of L, one an outer level
  // begins too, with the row's values, the part's first row included. Off: at the pass's start
  // (the first record's fields) and at group changes of exactly its level.
  bool OpenedLevelTablesReadAtInnerGroups = true;
  // A table opened apart and read per record reads at rows a main record begins. Off: at every
  // row, a nested one's too, with its (empty) main values.
  bool OpenedRecordTablesReadOnMainRows = true;
  // A key calculated last (AFTERALL) is computed when the group change compares it, as a key
  // calculated with the row is. Off: it is computed after the group change, so it is Empty there
  // and begins a group at every row it is compared at.
  bool KeysCalculatedLastAreComputedForTheGroupChange = true;
};

struct TWalk {
  std::vector<std::string> Rows;
  std::vector<std::string> Statements;  // of one pass, every table's, in order
};

TCase Generate(std::uint32_t seed);
// A case of the grammar the independent model covers (refmodel.cpp): no packing, no second nested
// table, no MIN; every key kind, mixed levels, every table kind, statements naming a calculated
// column of every kind (a main one, or a nested one by an opened table), FieldVal columns, MAX
// with NewGroup, Hide, Show or Del, NEWHEADBY at any level.
TCase GenerateWide(std::uint32_t seed);
// The independent model's rows and statements of one pass; nothing for a case outside its grammar.
std::optional<TWalk> Model(const TCase& c);
// The report script of the case (without the format and file keys and -RepBuild).
std::string Script(const TCase& c);
// A table's answer to a statement of the case.
TQueryAnswer Answer(const TCase& c, const std::string& sql);
// What the case must show and run.
TWalk Walk(const TCase& c, const TSwitches& s = {});
// The passes that walk the records in a format ("Text" or "HTML").
int Passes(const TCase& c, const std::string& format);
// The statements the engine ran in the passes: every table's first statement (expanded when the
// table is declared) left out.
std::vector<std::string> PassStatements(const std::vector<std::string>& all);
// A line telling the case, for failure messages.
std::string Describe(const TCase& c);

}  // namespace qor::test::refwalk
