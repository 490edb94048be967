#pragma once
// COLSPAN and its sub-keys: each occurrence adds a column union to the current part and makes it
// current; the sub-keys set its sub-rows, separator and look. Its border sub-keys are the shared
// pending-border keys, whose finish gives the value to the current union.

namespace qor {
class TRF;
class TUnionCol;

void DoColSpan(TRF* rf);
void DoColSpanSubRows(TRF* rf);
void DoColSpanSep(TRF* rf);
void DoColSpanWrap(TRF* rf);
void DoColSpanCut(TRF* rf);
void DoColSpanLeft(TRF* rf);
void DoColSpanCenter(TRF* rf);
void DoColSpanRight(TRF* rf);
void DoColSpanTop(TRF* rf);
void DoColSpanMiddle(TRF* rf);
void DoColSpanBottom(TRF* rf);
void DoColSpanColor(TRF* rf);
void DoColSpanBgColor(TRF* rf);
void DoColSpanFont(TRF* rf);
void DoColSpanSize(TRF* rf);
void DoColSpanStyle(TRF* rf);
void DoColSpanRotate(TRF* rf);
// The ends that are special-field references ("~"): the union is resolved through the special
// fields, and the part notes that unions use them.
void ParseUnionSpecRefs(TRF* rf, TUnionCol* u);

}  // namespace qor
