#pragma once
// Grouping, head and tail keys: GROUPBY adds a level, HEAD and TAIL act on the last one.

namespace qor {
class TRF;
void DoGroupBy(TRF* rf);
void DoHead(TRF* rf);
void DoTail(TRF* rf);
void DoBreak(TRF* rf);
void DoMin(TRF* rf);
}  // namespace qor
