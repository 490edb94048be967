#include "reports/language/qordalvo_markkeys.h"

#include <vector>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

bool NamesCurCol(DView fields) {
  std::vector<DStr> items;
  SplitToStrings(items, fields, ',');
  for (const DStr& i : items)
    if (UpperStr(TrimmedBlanks(i)) == "CURCOL") return true;
  return false;
}

// The case's field argument, with the mark's level and the part's level count.
void ReadCaseFields(TRF* rf, TMarkCaseRec& rec, DView text) {
  const std::int32_t level = rf->CurMark ? rf->CurMark->ForLevel : -1;
  ReadMarkFieldArg(rec, text, level, rf->CurPart->GroupBys->Count());
  rec.CurColOnly = NamesCurCol(rec.Fields);
  rec.MarkLevel = level;
  rec.CellProp = DefaultCellProp;
}

}  // namespace

void DoMark(TRF* rf) {
  TReportPart* part = rf->CurPart;
  part->HasMarks = true;
  TMark* m = part->Marks->Add();
  rf->CurMark = m;
  rf->CurMarkCase = nullptr;
  rf->MarkCellProp = nullptr;
  // Compiled once here; the build runs the code for every record or group.
  m->Code = ShareCode(CompileExpression(rf, rf->NextArg()));
}

void FinishMark(TRF* rf) {
  const TMark* m = rf->CurMark;
  if (!m) return;
  TReportPart* part = rf->CurPart;
  if (m->ForLevel < 0) {
    part->HasRowMarks = true;
    if (m->ForFields.empty()) part->HasWholeRowMarks = true;
  } else if (m->ForFields.empty()) {
    part->HasLevelMarksNoFor = true;
  }
}

void DoMarkFor(TRF* rf) {
  rf->CurPart->HasForMarks = true;
  const DStr fields = TrimmedBlanks(rf->NextArg());
  if (rf->CurMark) rf->CurMark->ForFields = fields;
}

void DoMarkForLevel(TRF* rf) {
  rf->CurPart->HasLevelMarks = true;
  const std::int32_t level = DStrToInt(TrimmedBlanks(rf->NextArg()));
  if (rf->CurMark) rf->CurMark->ForLevel = level;
}

void DoMarkCase(TRF* rf) {
  const DStr values = rf->NextArg();
  const DStr fields = rf->NextArg();
  if (!rf->CurMark) return;
  TMarkCaseRec& rec = rf->CurMark->Cases->Add()->Rec;
  // Any number of values: the limit of the old record is none of the script's business.
  SplitToArray(rec.Values, values, ',', 0x7FFFFFFF);
  ReadCaseFields(rf, rec, fields);
  rec.RowHide = rhtNone;
  rf->CurMarkCase = &rec;
  rf->MarkCellProp = &rec.CellProp;
}

void DoMarkElse(TRF* rf) {
  const DStr fields = rf->NextArg();
  if (!rf->CurMark) return;
  TMark* m = rf->CurMark;
  m->HasElse = true;
  ReadCaseFields(rf, m->ElseCase, fields);
  m->ElseCase.RowHide = rhtNone;
  // ROW after ELSE acts on the ELSE record, the one being defined.
  rf->CurMarkCase = &m->ElseCase;
  rf->MarkCellProp = &m->ElseCase.CellProp;
}

namespace {
// The cell properties a formatting sub-key writes to; nil outside a CASE or ELSE (the value is
// read and dropped).
TCellProp* Target(TRF* rf) { return rf->MarkCellProp; }
}  // namespace

void DoMarkColor(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TCellProp* p = Target(rf)) SetCellPropColor(*p, v);
}
void DoMarkBgColor(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TCellProp* p = Target(rf)) SetCellPropBgColor(*p, v);
}
void DoMarkFont(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TCellProp* p = Target(rf)) SetCellPropFontName(*p, v);
}
void DoMarkSize(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  if (TCellProp* p = Target(rf)) SetCellPropFontSize(*p, v);
}
void DoMarkStyle(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TCellProp* p = Target(rf)) {
    p->FontStyle = TextToFontStyles(v);
    p->FontStyleSet = true;
  }
}
void DoMarkRotate(TRF* rf) {
  const std::int32_t r = DStrToIntDef(TrimmedBlanks(rf->NextArg()), 0);
  if (TCellProp* p = Target(rf)) p->Rotation = static_cast<std::int16_t>(r % 360);
}
void DoMarkRow(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  if (rf->CurMarkCase) rf->CurMarkCase->RowHide = ResolveRowHideType(rf->RepType, StrToRowHideType(v));
}

}  // namespace qor
