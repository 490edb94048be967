/*
 * Fills one row-span setting per ROWSPAN key. DoRowSpan appends a setting and points CurRowSpan at
 * it, the sub-key handlers write through that pointer, and FinishRowSpan decides whether the
 * setting has a style of its own. Sub-key handlers read their argument before looking at the
 * target, so the argument position stays right even when there is nothing to write to.
 */
#include "reports/language/qordalvo_rowspankeys.h"

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

// The setting the sub-keys write to; nil outside a ROWSPAN occurrence (the value is read and
// dropped).
TRowSpanPrevProp* Target(TRF* rf) { return rf->CurRowSpan; }

// TERMINATE and EQUAL: "LAST" is the deepest level there can be, anything else an integer
// (converted strictly: the runner names the occurrence of a text that is none).
std::int32_t LevelArg(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  if (UpperStr(v) == "LAST") return 2147483647;
  return DStrToInt(v);
}

}  // namespace

void DoRowSpan(TRF* rf) {
  TRowSpanPrevProp s;
  s.Cols = rf->NextArg();
  // StrToRowSpanType fills HideBorders as well as returning the type.
  s.SpanType = StrToRowSpanType(TrimmedBlanks(rf->NextArg()), s.HideBorders);
  rf->RowSpanSettings.push_back(std::move(s));
  // Taken after the push, so it points at the stored element and not at the moved-from local.
  rf->CurRowSpan = &rf->RowSpanSettings.back();
}

void FinishRowSpan(TRF* rf) {
  // Worked out at the end because the style sub-keys fill Style one by one; a style still equal to
  // DefaultCellProp counts as none.
  if (TRowSpanPrevProp* s = Target(rf)) s->OwnStyle = !SameCellProp(s->Style, DefaultCellProp);
}

void DoRowSpanHiddenText(TRF* rf) {
  const DStr v = rf->NextArgRaw();
  if (TRowSpanPrevProp* s = Target(rf)) s->HiddenText = v;
}

void DoRowSpanChangeText(TRF* rf) {
  const bool v = IsTrueWord(TrimmedBlanks(rf->NextArg()));
  if (TRowSpanPrevProp* s = Target(rf)) s->ChangeText = v;
}

void DoRowSpanAlign(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  if (TRowSpanPrevProp* s = Target(rf)) StrToHVAlign(v, s->Style.HAlign, s->Style.VAlign);
}

void DoRowSpanWrap(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  // Any word but WRAP, an empty one included, turns wrapping off.
  if (TRowSpanPrevProp* s = Target(rf)) s->Style.Wrap = UpperStr(v) == "WRAP" ? wWrap : wNoWrap;
}

void DoRowSpanColor(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TRowSpanPrevProp* s = Target(rf)) SetCellPropColor(s->Style, v);
}

void DoRowSpanBgColor(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TRowSpanPrevProp* s = Target(rf)) SetCellPropBgColor(s->Style, v);
}

void DoRowSpanFont(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TRowSpanPrevProp* s = Target(rf)) SetCellPropFontName(s->Style, v);
}

void DoRowSpanSize(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  if (TRowSpanPrevProp* s = Target(rf)) SetCellPropFontSize(s->Style, v);
}

void DoRowSpanStyle(TRF* rf) {
  const DStr v = rf->NextArg();
  if (TRowSpanPrevProp* s = Target(rf)) SetCellPropFontStyle(s->Style, v);
}

void DoRowSpanRotate(TRF* rf) {
  const std::int32_t r = DStrToIntDef(TrimmedBlanks(rf->NextArg()), 0);
  // The remainder keeps the sign and fits 16 bits: 450 gives 90 and -450 gives -90. A text that is
  // no number gives 0.
  if (TRowSpanPrevProp* s = Target(rf)) s->Style.Rotation = static_cast<std::int16_t>(r % 360);
}

void DoRowSpanTerminate(TRF* rf) {
  const std::int32_t v = LevelArg(rf);
  if (TRowSpanPrevProp* s = Target(rf)) s->TerminateLevel = v;
}

void DoRowSpanEqual(TRF* rf) {
  const std::int32_t v = LevelArg(rf);
  if (TRowSpanPrevProp* s = Target(rf)) s->EqualLevel = v;
}

void DoRowSpanInclude(TRF* rf) {
  const DStr v = TrimmedBlanks(rf->NextArg());
  // Another word than NULL switches the inclusion off again.
  if (TRowSpanPrevProp* s = Target(rf)) s->IncludeNulls = UpperStr(v) == "NULL";
}

}  // namespace qor
