/*
 * Handles the report keys that add calculated columns to the current part. DoCalcField pushes a
 * declaration at once, and its sub-keys then change the Source of the last one pushed, so they
 * must run after it and before another declaration. Numbering goes the other way: DoPP and DoGP
 * start a fresh rf->Numbering, the sub-keys overwrite its members, and FinishNumbering turns the
 * result into a calculated field through AddCalcFieldDef and records its caption and alignment.
 * Both paths note the sources they declare as bits of part->CalcKinds.
 */
#include "reports/language/qordalvo_calckeys.h"

#include <vector>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"

namespace qor {

namespace {

DStr WithoutFieldPrefix(DView name) {
  const DStr n = TrimmedBlanks(name);
  return DStartsText("@.", n) ? n.substr(2) : n;
}

void SetSource(TRF* rf, TTypeSource source) {
  TReportPart* part = rf->CurPart;
  if (part->CalcFieldDefs.empty()) return;  // a sub-key without its key: nothing to change
  part->CalcFieldDefs.back().Source = source;
  // CalcKinds only gains bits: the one AddCalcFieldDef set for the earlier source stays, so the
  // set may name a kind that no field has any more.
  part->CalcKinds |= 1u << source;
}

std::vector<DStr> CommaItems(DView text) {
  std::vector<DStr> items;
  SplitToStrings(items, text, ',');
  for (DStr& s : items) TrimBlanks(s);
  return items;
}

}  // namespace

TFieldType TypeWordToFieldType(TRF* rf, DView word) {
  const DStr up = UpperStr(TrimmedBlanks(word));
  if (up == "DATE") return ftDateTime;
  if (up == "FLOAT") return ftFloat;
  if (up == "INTEGER") return ftInteger;
  if (up == "BOOLEAN") return ftBoolean;
  if (up == "STRING") return ftString;
  ReportDalvoError(rf, recBadFieldType, {FromDStr(word)}, false);
  return ftString;
}

void AddCalcFieldDef(TRF* rf, DView name, DView typeWord, DView formula, bool rowLevel) {
  TReportPart* part = rf->CurPart;
  TCalcFieldDef def;
  def.Name = WithoutFieldPrefix(name);
  def.Type = TypeWordToFieldType(rf, typeWord);
  def.Text = DStr(formula);
  def.Source = rowLevel ? tsCalcForAllRow_AfterGroup : tsCalcLast;
  part->CalcKinds |= 1u << def.Source;
  part->HasCalcFields = true;
  part->CalcFieldDefs.push_back(std::move(def));
}

void DoCalcField(TRF* rf) {
  // Three statements, since C++ does not fix the order in which call arguments are evaluated and
  // the key's arguments must be taken in turn.
  const DStr name = rf->NextArgRaw();
  const DStr type = rf->NextArgRaw();
  const DStr formula = rf->NextArgRaw();
  AddCalcFieldDef(rf, name, type, formula, true);
}
void DoCalcFieldForEachRec(TRF* rf) { SetSource(rf, tsCalcInternal); }
void DoCalcFieldForAllRow(TRF* rf) { SetSource(rf, tsCalcForAllRow_BeforeGroup); }
void DoCalcFieldAfterAll(TRF* rf) { SetSource(rf, tsCalcLast); }

namespace {

void StartNumbering(TRF* rf, bool group) {
  TNumberingKey& k = rf->Numbering;
  // A fresh key drops what the previous numbering left, such as its formula or its leading zeros.
  k = TNumberingKey{};
  k.Group = group;
  k.Levels = TrimmedBlanks(rf->NextArg());
  if (group) {
    k.TypeWord = "STRING";
    DStr digits;
    // Levels "0,1" give the name GP01, as the commas are left out.
    for (char c : k.Levels)
      if (c != ',') digits += c;
    k.Name = "GP" + digits;
  } else {
    k.TypeWord = "INTEGER";
    k.Name = "PP" + k.Levels;
  }
  k.Caption = ToDStr("П/п");
}

}  // namespace

void DoPP(TRF* rf) { StartNumbering(rf, false); }
void DoGP(TRF* rf) { StartNumbering(rf, true); }
void DoNumberingName(TRF* rf) { rf->Numbering.Name = rf->NextArg(); }
void DoNumberingType(TRF* rf) { rf->Numbering.TypeWord = rf->NextArg(); }
void DoNumberingFormula(TRF* rf) {
  rf->Numbering.Formula = rf->NextArg();
  rf->Numbering.FormulaGiven = true;
}
void DoNumberingForRows(TRF* rf) {
  const DStr w = UpperStr(TrimmedBlanks(rf->NextArg()));
  // Any other word, an empty one too, selects nrExist.
  rf->Numbering.Rows = w == "ALL" ? nrAll : w == "VISIBLE" ? nrVisible : nrExist;
}
void DoNumberingCap(TRF* rf) { rf->Numbering.Caption = rf->NextArg(); }
void DoNumberingAlign(TRF* rf) {
  const DStr w = UpperStr(TrimmedBlanks(rf->NextArg()));
  if (w == "LEFT" || w == "CENTER" || w == "RIGHT") rf->Numbering.HAlignWord = w;
  else if (w == "TOP" || w == "MIDDLE" || w == "BOTTOM") rf->Numbering.VAlignWord = w;
}
void DoNumberingLeadZero(TRF* rf) {
  rf->Numbering.LeadZero = TrimmedBlanks(rf->NextArg());
  rf->Numbering.LeadZeroGiven = true;
}

DStr NumberingFormula(const TNumberingKey& key, DStr& typeWord) {
  const char* row = key.Rows == nrAll ? "PP" : key.Rows == nrVisible ? "VisiblePP" : "ExistPP";
  const char* group = key.Rows == nrAll ? "GP" : key.Rows == nrVisible ? "VisibleGP" : "ExistGP";
  auto call = [](const char* fn, DView level) { return DStr(fn) + "(" + DStr(level) + ")"; };
  if (!key.Group) {
    DStr f = call(row, key.Levels);
    if (key.LeadZeroGiven) {
      // A digit count that is no integer ends the run as a conversion error.
      f = "LeadZero(" + DIntToStr(DStrToInt(key.LeadZero)) + "," + f + ")";
      typeWord = "STRING";
    }
    return f;
  }
  const std::vector<DStr> levels = CommaItems(key.Levels);
  std::vector<DStr> counts;
  if (key.LeadZeroGiven) counts = CommaItems(key.LeadZero);
  auto number = [&](const DStr& call, std::size_t i) {
    if (counts.empty()) return call;
    // With fewer digit counts than levels, the last count serves the rest.
    const DStr& n = counts[std::min(i, counts.size() - 1)];
    return "LeadZero(" + DIntToStr(DStrToInt(n)) + "," + call + ")";
  };
  DStr f;
  // Levels "0,1" with nrAll give IntToStr(GP(0))+'.'+IntToStr(PP(1)): the group counter for each
  // level but the last, the row counter for the last.
  for (std::size_t i = 0; i + 1 < levels.size(); ++i)
    f += "IntToStr(" + number(call(group, levels[i]), i) + ")+'.'+";
  const DStr last = levels.empty() ? DStr() : levels.back();
  const std::size_t lastIndex = levels.empty() ? 0 : levels.size() - 1;
  // A single level has no outer one to show, so its own group number stands in front: "0" gives
  // IntToStr(GP(0))+'.'+IntToStr(PP(0)).
  if (levels.size() == 1) f += "IntToStr(" + number(call(group, last), 0) + ")+'.'+";
  f += "IntToStr(" + number(call(row, last), lastIndex) + ")";
  return f;
}

void FinishNumbering(TRF* rf) {
  TNumberingKey& k = rf->Numbering;
  DStr type = k.TypeWord;
  // NumberingFormula may change type to STRING, so it must run before the field is added.
  const DStr formula = k.FormulaGiven ? k.Formula : NumberingFormula(k, type);
  AddCalcFieldDef(rf, k.Name, type, formula, k.Rows == nrAll);
  const DStr field = "@." + WithoutFieldPrefix(k.Name);
  rf->NumberingFields += field + ",";
  rf->NumberingCaptions.push_back({field, k.Caption, StrToHAlign(k.HAlignWord), StrToVAlign(k.VAlignWord)});
}

}  // namespace qor
