/*
 * Fills pack definitions from the script's keys. PACK and PACKVAR each append a new definition and
 * make it current through CurPackField; the sub-keys write into that one, so they must run after
 * it. Arguments are taken from the run form in script order. The start, final and item format
 * sources are stored raw here and not expanded.
 */
#include "reports/language/qordalvo_packkeys.h"

#include <memory>

#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_pack.h"

namespace qor {

namespace {
TPackField& Cur(TRF* rf) {
  // A sub-key runs only under PACK or PACKVAR, which made the definition.
  return *rf->CurPackField;
}

// The list holds shared pointers, so the returned address stays valid when the vector grows and
// moves its elements.
TPackField* NewDefinition(std::vector<std::shared_ptr<TPackField>>& list) {
  list.push_back(std::make_shared<TPackField>());
  return list.back().get();
}
}  // namespace

void DoPack(TRF* rf) {
  rf->CurPackField = NewDefinition(rf->PackDefs);
  rf->CurPackField->ColPattern = rf->NextArg();
}

void DoPackVar(TRF* rf) {
  TReportPart* part = rf->CurPart;
  rf->CurPackField = NewDefinition(part->PackVars);
  rf->CurPackField->VarName = TrimmedBlanks(rf->NextArg());
  // Defines the variable with an empty value at once, so its name exists from this key on.
  rf->Pars->Defs->SetDef(rf->CurPackField->VarName, DStr(), true, vkUser);
}

void DoPackSum(TRF* rf) { Cur(rf).Form = ftSum; }

void DoPackAverage(TRF* rf) {
  Cur(rf).Form = ftAverage;
  rf->CurPart->HasPackAverages = true;
}

void DoPackInverse(TRF* rf) { Cur(rf).BuildText = Cur(rf).Inverse = true; }

void DoPackStart(TRF* rf) { Cur(rf).StartSource = rf->NextArgRaw(); }
void DoPackFinal(TRF* rf) { Cur(rf).FinalSource = rf->NextArgRaw(); }
void DoPackFormat(TRF* rf) { Cur(rf).ItemFormatSource = rf->NextArgRaw(); }

// Every BETWEEN adds a separator rule; there is no limit of three.
void DoPackBetween(TRF* rf) {
  TPackField& f = Cur(rf);
  // The count is read before the separator, in script order; a bad count stops here, before any
  // rule is added.
  const std::int32_t every = DStrToInt(TrimmedBlanks(rf->NextArg()));  // EConvertError ends the run
  f.BuildText = true;
  f.Between.push_back({every, rf->NextArg()});
}

void DoPackEqualHide(TRF* rf) {
  const DStr word = UpperStr(TrimmedBlanks(rf->NextArg()));
  TPackField& f = Cur(rf);
  // The words of the value list, in either language; another word changes nothing.
  if (word == "NEAR" || word == UpperStr(ToDStr("Соседние"))) f.EqualHide = ehNear;
  else if (word == "ALL" || word == UpperStr(ToDStr("Все"))) f.EqualHide = ehAll;
  else if (word == "NONE" || word == UpperStr(ToDStr("Нет"))) f.EqualHide = ehNone;
}

void DoPackEmptyHide(TRF* rf) { Cur(rf).EmptyHide = true; }
void DoPackFirstAndLast(TRF* rf) { Cur(rf).FirstAndLast = Cur(rf).Range = true; }

void DoPackRange(TRF* rf) {
  TPackField& f = Cur(rf);
  double max = 0;
  // A missing or unreadable limit becomes 0, and Range is still switched on.
  if (!TryStrToFloatDot(TrimmedBlanks(rf->NextArg()), max)) max = 0;
  f.RangeMax = max;
  f.Range = true;
}

void DoPackInRangeBetween(TRF* rf) { Cur(rf).RangeSep = rf->NextArg(); }
// Writes the same ColPattern field that PACK fills from its own argument, so the later of the two
// stands.
void DoPackClearBy(TRF* rf) { Cur(rf).ColPattern = TrimmedBlanks(rf->NextArg()); }
void DoPackCol(TRF* rf) { Cur(rf).RangeCol = TrimmedBlanks(rf->NextArg()); }

}  // namespace qor
