#include "reports/language/qordalvo_groupkeys.h"

#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_groups.h"

namespace qor {

namespace {
TGroupBy* LastLevel(TRF* rf) {
  TGroupBys* g = rf->CurPart->GroupBys;
  return g->GetItem(g->Count() - 1);
}
}  // namespace

void DoGroupBy(TRF* rf) {
  TGroupBy* level = rf->CurPart->GroupBys->Add();
  level->KeyFields = rf->NextArg();
}

// HEAD sets the standard group text ("caption: value" of the key fields) of its level.
void DoHead(TRF* rf) {
  TGroupBy* level = LastLevel(rf);
  level->ShowHead = true;
  level->DefaultHeadText = true;
}

void DoTail(TRF* rf) { LastLevel(rf)->ShowTail = true; }

// MIN <measure> <count>: a group of the last level shorter than count is padded with blank rows.
void DoMin(TRF* rf) {
  const DStr measure = rf->NextArg();
  const DStr count = rf->NextArg();
  TGroupBy* level = LastLevel(rf);
  level->MinMeasure = KeyArgWordOrInt(keyMin, 0, measure) == 1 ? rgmSubRows : rgmRows;
  level->MinCount = DStrToIntDef(count, 0);
  if (level->MinCount < 0) level->MinCount = 0;
}

// BREAK <when> <how>: the kind of break written after each group of the last level.
void DoBreak(TRF* rf) {
  const DStr when = rf->NextArg();
  const DStr how = rf->NextArg();
  DStr rest;
  (void)KeyArgWordOrPrefix(keyBreak, 0, when, rest);
  const int kind = KeyArgWordOrPrefix(keyBreak, 1, how, rest);
  TGroupBy* level = LastLevel(rf);
  level->BreakType = kind >= btNone && kind <= btFile ? static_cast<TBreakType>(kind) : btNone;
}

}  // namespace qor
