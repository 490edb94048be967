#pragma once
// The reference model of report groups: small seeded parts over a main table (maybe empty), a nested
// table and maybe a second one (links, REFRESHBY per record or per level), tables opened apart (per
// record, per level), packing (over no data too), one to three grouping levels (main, nested and
// calculated keys of every kind, keys read with FieldVal, or naming their column only when they run;
// EACHROW, MAX with NewGroup, Hide, Show or Del, MIN, NEWHEADBY), totals of several kinds, with the
// script that builds each, and what it must show and run: the rows (a hidden one shows in no
// format), and the statements of every table in order. An independent model (refmodel.cpp), in a
// structure of its own (rows first, then groups by key tuples, then the statements and the output),
// works them out from the rules as written; it shares no code with the report engine. Where the
// engine departs from the written steps on purpose, the model follows it through a named switch
// (TDepartures), and a test shows the steps as written give other rows or statements there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/reports/dalvo_queries.h"

namespace qor::test::refmodel {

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
// The kind of total of a second column @.N (1 on every row of data); tkNone: no such column.
enum TTotalKind { tkNone, tkSum, tkSumExist, tkSumVisible, tkCount, tkCountExist, tkTotalKinds };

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
    TCalcKind KCKind = ckRow;    // the kind of @.KC, which "n k=" and P's statement may name
  bool PNamesCalc = false;     // P's statement "p r=[*A.R] k=[?ColVal('@.KC')]"
  bool PNamesNested = false;   // P's statement "p r=[*A.R] k=[?ColVal('@.NV')]", @.NV = ColVal('B.V')
  TCalcKind NVKind = ckRow;    // the kind of @.NV
  bool FieldBody = false;      // a body column FieldVal('NAME') (@.FB), after O's
  TCalcKind FBKind = ckRow;    // its kind
  bool TailShowsP = false;     // the tails of P's level and deeper show P's T too
  bool PackTwoKeys = false;    // packed by A.K and A.R
  TTotalKind NTotal = tkNone;  // @.N's total
};

struct TWalk {
  std::vector<std::string> Rows;
  std::vector<std::string> Statements;  // of one pass, every table's, in order
};

// A seeded case of the whole grammar above.
TCase GenerateWide(std::uint32_t seed);
// The engine's deliberate departures from the written steps that the model follows, each a named
// switch: on as the engine does; off, the model follows the steps as written there (a test shows
// that the seeds then differ, so each departure is the engine's).
struct TDepartures {
  // A nested row does not break a level on its empty main values: a main key is compared at main
  // rows with the last main record's. Written: every key with the row before's, an Empty one
  // breaking (the break test as written).
  bool NestedRowsKeepTheirGroup = true;
  // Heads begun on a nested row, tails closing after one, and a table opened per level read for a
  // group begun on one show and read the main record's values. Written: the row's own (on a nested
  // row the main source's columns are empty).
  bool MainValuesOverNestedRows = true;
  // A table opened apart and bound to level L reads at every group of L and of an outer level,
  // the part's first row included. Written: at the pass's start and at group changes of exactly
  // its level ("re-opened for the level").
  bool OpenedLevelTablesReadAtInnerGroups = true;
  // A table opened apart per record reads at the rows a main record begins. Written: after every
  // group change step, so on nested rows too, with their empty main values.
  bool OpenedRecordTablesReadOnMainRows = true;
};

// The independent model's rows and statements of one pass; nothing for a case outside its grammar.
std::optional<TWalk> Model(const TCase& c, const TDepartures& d = {});
// The report script of the case (without the format and file keys and -RepBuild).
std::string Script(const TCase& c);
// A table's answer to a statement of the case.
TQueryAnswer Answer(const TCase& c, const std::string& sql);
// The passes that walk the records in a format ("Text" or "HTML").
int Passes(const TCase& c, const std::string& format);
// The statements the engine ran in the passes: every table's first statement (expanded when the
// table is declared) left out.
std::vector<std::string> PassStatements(const std::vector<std::string>& all);
// A line telling the case, for failure messages.
std::string Describe(const TCase& c);

}  // namespace qor::test::refmodel
