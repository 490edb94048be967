/*
 * Builds the crosses of the current part from the CROSS key and its sub-keys. DoCross adds a THors
 * to the part and makes it rf->CurCross; the sub-keys then take their arguments from rf and write
 * them into that cross, so none of them may run before DoCross. Cases from DoCrossCase,
 * DoCrossCasesByTable and DoCrossElse are appended in the order they are read, and the first one
 * turns AutoCases off. FinishCross runs last, since it reads the grid bounds the sub-keys left.
 */
#include "reports/language/qordalvo_crosskeys.h"

#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

namespace {
// A sub-key runs only under CROSS or HORIZONTAL, which made the cross.
THors& Cur(TRF* rf) { return *rf->CurCross; }

std::int32_t Count(TRF* rf, std::int32_t def) { return DStrToIntDef(TrimmedBlanks(rf->NextArg()), def); }

// A case's conditions and captions; a condition without a valid sign ends the run.
void AddCase(TRF* rf, DView conds, DView captions) {
  TCrossCase c;
  if (!ParseCrossCaseConds(conds, c.Conds))
    ReportDalvoError(rf, recBadDetermineCrossPar, {FromDStr(DStr(conds))}, false);
  c.Captions = DStr(captions);
  THors& x = Cur(rf);
  x.AutoCases = false;
  x.Cases.push_back(std::move(c));
}
}  // namespace

void DoCross(TRF* rf) {
  TReportPart* part = rf->CurPart;
  THors* x = part->Crosses.Add();
  x->CrossIndex = part->Crosses.Count() - 1;
  part->GroupState->HasCrosses = true;
  x->HeadFields = TrimmedBlanks(rf->NextArg());
  x->BodyFields = TrimmedBlanks(rf->NextArg());
  rf->CurCross = x;
}

void FinishCross(TRF* rf) {
  THors* x = rf->CurCross;
  if (!x) return;
  x->FinishKeys();
  TReportPart* part = rf->CurPart;
  // A bound of 0 or -1 does not count as one; -1 is what the bound keys store for a text that is
  // no number.
  if (x->MinCols > 0 || x->MaxCols > 0 || x->MinRows > 0 || x->MaxRows > 0) part->HasBoundedCrosses = true;
  // Several records can fall into one cross cell.
  part->CrossPacking = true;
}

void DoCrossMainHeadCount(TRF* rf) { Cur(rf).MainHeadCount = Count(rf, 1); }

void DoCrossFormula(TRF* rf) {
  THors& x = Cur(rf);
  x.HeadFormulaText = rf->NextArg();
  x.HeadFormula = ShareCode(CompileExpression(rf, x.HeadFormulaText));
}

void DoCrossArrange(TRF* rf) {
  if (UpperStr(TrimmedBlanks(rf->NextArg())) == "XYXY") Cur(rf).ArrangeXYXY = true;
}

void DoCrossOrderBy(TRF* rf) { Cur(rf).OrderByFields = TrimmedBlanks(rf->NextArg()); }

void DoCrossOrder(TRF* rf) {
  const DStr word = UpperStr(TrimmedBlanks(rf->NextArg()));
  // Any other word sorts ascending. The Cyrillic word goes through ToDStr because the argument is
  // Windows-1251 and the two are compared byte by byte.
  Cur(rf).OrderAsc = !(word == "DESC" || word == UpperStr(ToDStr("По убыванию")));
}

void DoCrossFixColsCount(TRF* rf) {
  THors& x = Cur(rf);
  // One argument sets both bounds; a second Count call would take the next argument.
  x.MinCols = x.MaxCols = Count(rf, -1);
}

void DoCrossFixRowsCount(TRF* rf) {
  THors& x = Cur(rf);
  x.MinRows = x.MaxRows = Count(rf, -1);
}

void DoCrossMinColsCount(TRF* rf) { Cur(rf).MinCols = Count(rf, -1); }
void DoCrossMaxColsCount(TRF* rf) { Cur(rf).MaxCols = Count(rf, -1); }
void DoCrossMinRowsCount(TRF* rf) { Cur(rf).MinRows = Count(rf, -1); }
void DoCrossMaxRowsCount(TRF* rf) { Cur(rf).MaxRows = Count(rf, -1); }

void DoCrossDirection(TRF* rf) {
  Cur(rf).Direction = UpperStr(TrimmedBlanks(rf->NextArg())) == "DOWNRIGHT" ? cdDownRight : cdRightDown;
}

void DoCrossFillEmpty(TRF* rf) {
  const DStr word = UpperStr(TrimmedBlanks(rf->NextArg()));
  Cur(rf).FillEmpty = word == "TRUE" || word == "ON" || word == "YES";
}

void DoCrossCase(TRF* rf) {
  const DStr conds = rf->NextArg();
  const DStr captions = rf->NextArg();
  AddCase(rf, conds, captions);
}

void DoCrossCasesByTable(TRF* rf) {
  const DStr alias = UpperStr(TrimmedBlanks(rf->NextArg()));
  const DStr condsFormat = rf->NextArgRaw();
  const DStr captionsFormat = rf->NextArgRaw();
  bool byLetter = false;
  TDalvoData* table = rf->FindDataSource(alias, byLetter);
  // The three arguments are already taken here, so an unknown alias adds no cases but leaves no
  // argument behind.
  if (!table) return;
  // Each record gives one case, in table order; an empty table adds none and leaves AutoCases as
  // it was.
  for (table->First(); !table->Eof(); table->Next()) {
    const DStr conds = EvaluateFormatString(condsFormat, rf, false, -1, 10, -1, false, false);
    const DStr captions = EvaluateFormatString(captionsFormat, rf, false, -1, 10, -1, false, false);
    AddCase(rf, conds, captions);
  }
}

void DoCrossElse(TRF* rf) {
  const DStr arg = TrimmedBlanks(rf->NextArg());
  const DStr upper = UpperStr(arg);
  TCrossCase c;
  c.Conds.resize(1);
  if (upper == "AUTOCROSS" || upper == UpperStr(ToDStr("Автоматически"))) {
    c.Conds[0].Sign = hsElseAuto;
    rf->CurPart->HasAutoElseCrosses = true;
  } else {
    c.Conds[0].Sign = hsElse;
    // The captions follow the prefix, which may be left out.
    const DStr prefix = "ALLINONE:";
    // The prefix is looked for in the upper-case copy but cut from arg, so the captions keep their
    // letter case: "AllInOne:Rest" gives "Rest".
    c.Captions = upper.rfind(prefix, 0) == 0 ? arg.substr(prefix.size()) : arg;
  }
  THors& x = Cur(rf);
  x.AutoCases = false;
  x.Cases.push_back(std::move(c));
}

}  // namespace qor
