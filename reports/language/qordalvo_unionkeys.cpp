#include "reports/language/qordalvo_unionkeys.h"

#include <cstdint>
#include <utility>

#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {
// The sub-keys run inside a COLSPAN occurrence (the parser places them there), which made the
// current union; a look written without one goes to a scratch record.
TCellProp& Prop(TRF* rf) {
  static thread_local TCellProp scratch;
  return rf->CurUnion ? rf->CurUnion->Prop : scratch = DefaultCellProp;
}
}  // namespace

void ParseUnionSpecRefs(TRF* rf, TUnionCol* u) {
  if (u->FirstRef.find('~') == DStr::npos && u->LastRef.find('~') == DStr::npos) return;
  u->SpecEnds = true;
  ParseSpecFieldRef(rf, u->FirstRef, u->FirstSpec);
  ParseSpecFieldRef(rf, u->LastRef, u->LastSpec);
  rf->CurPart->UnionsUseSpecFields = true;
}

// "first,last" split at the first two commas not escaped by a backslash; one reference is both
// ends. An end "NUM:" n is the n-th column; otherwise the ends may be special fields.
void DoColSpan(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TUnionCol* u = part->Unions->Add();
  rf->CurUnion = u;
  if (TIndOfKeys* f = rf->Pars->TopFrame()) f->State = 0;
  DStr rest = rf->NextArg();
  DStr first, last;
  if (CutToSeparator(first, rest, ',')) CutToSeparator(last, rest, ',');
  else last = first;
  u->FirstRef = TrimmedBlanks(first);
  u->LastRef = TrimmedBlanks(last);
  u->FirstNum = ParseNumRef(u->FirstRef);
  u->LastNum = ParseNumRef(u->LastRef);
  if (u->FirstNum >= 0 || u->LastNum >= 0) part->NumberUnions = true;
  else ParseUnionSpecRefs(rf, u);
  u->CaptionText = rf->NextArgRaw();
}

void DoColSpanSubRows(TRF* rf) {
  const std::int32_t n = DStrToInt(TrimmedBlanks(rf->NextArg()));  // EConvertError ends the run
  if (rf->CurUnion) rf->CurUnion->SubRows = n;
}
void DoColSpanSep(TRF* rf) {
  DStr sep = rf->NextArg();
  if (rf->CurUnion) rf->CurUnion->Sep = std::move(sep);
}
void DoColSpanWrap(TRF* rf) { Prop(rf).Wrap = wWrap; }
void DoColSpanCut(TRF* rf) { Prop(rf).Wrap = wNoWrap; }
void DoColSpanLeft(TRF* rf) { Prop(rf).HAlign = haLeft; }
void DoColSpanCenter(TRF* rf) { Prop(rf).HAlign = haCenter; }
void DoColSpanRight(TRF* rf) { Prop(rf).HAlign = haRight; }
void DoColSpanTop(TRF* rf) { Prop(rf).VAlign = vaTop; }
void DoColSpanMiddle(TRF* rf) { Prop(rf).VAlign = vaMiddle; }
void DoColSpanBottom(TRF* rf) { Prop(rf).VAlign = vaBottom; }
void DoColSpanColor(TRF* rf) { SetCellPropColor(Prop(rf), rf->NextArg()); }
void DoColSpanBgColor(TRF* rf) { SetCellPropBgColor(Prop(rf), rf->NextArg()); }
void DoColSpanFont(TRF* rf) { SetCellPropFontName(Prop(rf), rf->NextArg()); }
void DoColSpanSize(TRF* rf) { SetCellPropFontSize(Prop(rf), TrimmedBlanks(rf->NextArg())); }
void DoColSpanStyle(TRF* rf) { SetCellPropFontStyle(Prop(rf), DView(rf->NextArg())); }
void DoColSpanRotate(TRF* rf) {
  Prop(rf).Rotation = static_cast<std::int16_t>(DStrToIntDef(TrimmedBlanks(rf->NextArg()), 0) % 360);
}

}  // namespace qor
