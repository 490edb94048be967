#include "reports/language/qordalvo_groupkeys.h"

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

}  // namespace qor
