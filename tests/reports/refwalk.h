#pragma once
// The reference walk of report groups: small seeded cases of a part over a main table and a nested
// one (links, REFRESHBY, one or two grouping levels keyed on main, nested or calculated columns,
// MAX), the script that builds each, and the rows it must show, worked out step by step from the
// record walk's and the grouping's rules by a walker of its own (it shares no code with the
// report engine). The tests and the fuzz target compare the engine's text and HTML with it.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/reports/dalvo_queries.h"

namespace qor::test::refwalk {

struct TMain {
  int Id;
  std::string R, K, Name;
  std::vector<std::string> Nested;  // the values V of its nested rows
};

enum TRefresh { rfNone, rfEachRec, rfLevel0, rfLevel1, rfLevel2 };
enum TLinkShape { lkNone, lkId, lkRegion };
enum TScope { scAll, scRegion, scRegionKind };  // the rows a level-bound statement reads
// A.R, A.K, a column calculated from K, one calculated from that column, B.V.
enum TKey { kyR, kyK, kyCalcK, kyV, kyCalcC };

struct TLevel {
  std::vector<TKey> Keys;  // empty: a level without keys
  int Max = 0;             // MAX Rows n NewGroup when above 0
};

struct TCase {
  std::vector<TMain> Mains;
  TRefresh Refresh = rfNone;
  TLinkShape Link = lkId;
  TScope Scope = scAll;
  std::vector<TLevel> Levels;
};

TCase Generate(std::uint32_t seed);
// The report script of the case (without the format and file keys and -RepBuild).
std::string Script(const TCase& c);
// The nested table's answer to a statement of the case.
TQueryAnswer Answer(const TCase& c, const std::string& sql);
// The rows the case must show.
std::vector<std::string> Walk(const TCase& c);
// A line telling the case, for failure messages.
std::string Describe(const TCase& c);

}  // namespace qor::test::refwalk
