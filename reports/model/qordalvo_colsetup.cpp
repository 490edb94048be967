#include "reports/model/qordalvo_colsetup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "platform/db/fieldtype.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/language/qordalvo_textmarkup.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_numformat.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_tildefields.h"

namespace qor {

// The dataset framework's display width of a string field without a size.
constexpr int DefaultStringDisplayWidth = 20;

void RecordColumnKeyOf(TRF* rf, int key) {
  TColKeyOcc occ;
  occ.Key = key;
  const int n = KeyDefs[key].ArgCount > 0 ? KeyDefs[key].ArgCount : 0;
  // A spreadsheet formula stays as written: the prepare pass compiles it, and its field
  // references read the row of every cell, not the record current when the key runs.
  for (int i = 0; i < n; ++i) occ.Args.push_back(key == keyCellFormula && i == 1 ? rf->NextArgRaw() : rf->NextArg());
  if (rf->Pars)
    if (const TIndOfKeys* f = rf->Pars->TopFrame()) occ.ParIndex = f->ParIndex;
  rf->CurPart->ColKeys.push_back(std::move(occ));
}

template <int Key>
void RecordColumnKey(TRF* rf) {
  RecordColumnKeyOf(rf, Key);
}

// The handler table takes the instances it names.
template void RecordColumnKey<keyWidth>(TRF*);
template void RecordColumnKey<keyMinWidth>(TRF*);
template void RecordColumnKey<keyMaxWidth>(TRF*);
template void RecordColumnKey<keyAutoWidth>(TRF*);
template void RecordColumnKey<keyAddWidth>(TRF*);
template void RecordColumnKey<keyCap>(TRF*);
template void RecordColumnKey<keyColTitle>(TRF*);
template void RecordColumnKey<keyReplace>(TRF*);
template void RecordColumnKey<keyDate>(TRF*);
template void RecordColumnKey<keyFloat>(TRF*);
template void RecordColumnKey<keyTrue>(TRF*);
template void RecordColumnKey<keyFalse>(TRF*);
template void RecordColumnKey<keyNoTotal>(TRF*);
template void RecordColumnKey<keyNoRed>(TRF*);
template void RecordColumnKey<keySepLeft>(TRF*);
template void RecordColumnKey<keySepRight>(TRF*);
template void RecordColumnKey<keySepBottom>(TRF*);
template void RecordColumnKey<keyMaskSpan>(TRF*);
template void RecordColumnKey<keyMaxLines>(TRF*);
template void RecordColumnKey<keySkipNull>(TRF*);
template void RecordColumnKey<keyNull>(TRF*);
template void RecordColumnKey<keyHide>(TRF*);
template void RecordColumnKey<keyNoVisible>(TRF*);
template void RecordColumnKey<keyCols>(TRF*);
template void RecordColumnKey<keyColsLevel>(TRF*);
template void RecordColumnKey<keyKeyFields>(TRF*);
template void RecordColumnKey<keyNoKeyFields>(TRF*);

namespace {

TIndOfKeys* KeyFrame(TRF* rf) { return rf->Pars ? rf->Pars->TopFrame() : nullptr; }

// The frame's state becomes the mask of the occurrence being run; the same sub-keys under other
// keys (COLSPAN's sides) write no column key.
void WriteColumnKeyMask(TRF* rf) {
  auto& keys = rf->CurPart->ColKeys;
  const TIndOfKeys* f = KeyFrame(rf);
  if (f && !keys.empty() && keys.back().ParIndex == f->ParIndex) keys.back().Mask = static_cast<std::uint32_t>(f->State);
}

void FillUnsetBits(TRF* rf, std::int32_t group, std::int32_t fill) {
  TIndOfKeys* f = KeyFrame(rf);
  if (!f) return;
  if (!(f->State & group)) f->State |= fill;
  WriteColumnKeyMask(rf);
}

}  // namespace

void RegisterKeySpecFields(TRF* rf) {
  rf->NewSpecFieldCount = 0;
  const DStr list = rf->ArgAt(1);
  if (list.find('~') == DStr::npos) return;
  DStr lastOrdinary;
  bool afterSpec = false;
  auto take = [&](const DStr& item) {
    if (item.find('~') == DStr::npos) {
      afterSpec = false;
      lastOrdinary = item;
      return;
    }
    TSpecFieldData& spec = AddSpecField(rf, item)->Data;
    spec.Mask = 0;
    spec.FollowsSpecItem = afterSpec;
    if (!afterSpec) spec.PrecedingItem = lastOrdinary;
    afterSpec = true;
    ++rf->NewSpecFieldCount;
  };
  DStr item;
  if (rf->Pars->ExecKey == keyColOrder) {
    int pos = 1, group = 0, cells = 0, rows = 0, cross = 0;
    while (NextColListItem(list, pos, group, cells, rows, cross, item)) take(item);
    return;
  }
  DStr rest = list;
  for (bool more = true; more;) {
    more = CutToSeparator(item, rest, ',');
    take(item);
  }
}

void StampSpecFieldMasks(TRF* rf) {
  TSpecFields* fields = rf->CurPart->SpecFields;
  const TIndOfKeys* f = KeyFrame(rf);
  if (!f || !fields || rf->NewSpecFieldCount <= 0) return;
  const int n = std::min(fields->Count(), static_cast<int>(rf->NewSpecFieldCount));
  for (int i = fields->Count() - n; i < fields->Count(); ++i)
    fields->GetItem(i)->Data.Mask = static_cast<std::uint32_t>(f->State);
}

template <int Key>
void DoColumnMaskKey(TRF* rf) {
  RegisterKeySpecFields(rf);
  if (TIndOfKeys* f = KeyFrame(rf)) f->State = 0;
  RecordColumnKeyOf(rf, Key);
}

template <int Key>
void DoVisibilityKey(TRF* rf) {
  RegisterKeySpecFields(rf);
  RecordColumnKeyOf(rf, Key);
}

template <int Bit>
void SetColumnKeyBit(TRF* rf) {
  if (TIndOfKeys* f = KeyFrame(rf)) f->State |= Bit;
  WriteColumnKeyMask(rf);
}

void FinishColumnStyleKey(TRF* rf) {
  FillUnsetBits(rf, 7, 7);
  StampSpecFieldMasks(rf);
}
void FinishCellFormulaKey(TRF* rf) {
  FillUnsetBits(rf, 7, 4);
  StampSpecFieldMasks(rf);
}
void FinishColumnBorderKey(TRF* rf) {
  FillUnsetBits(rf, 7, 7);
  FillUnsetBits(rf, 120, 120);
  StampSpecFieldMasks(rf);
}
void FinishNullKey(TRF* rf) {
  FillUnsetBits(rf, 31, 31);
  StampSpecFieldMasks(rf);
}

template <int Key>
void DoCellFormatKey(TRF* rf) {
  RegisterKeySpecFields(rf);
  SavePrepArgsKey(rf, static_cast<TKeys>(Key), 0, true);
  if (TIndOfKeys* f = KeyFrame(rf)) f->State = 0;
}

// Heads get no cell format unless HEAD is given.
void FinishCellFormatKey(TRF* rf) {
  TIndOfKeys* f = KeyFrame(rf);
  if (!f) return;
  if (!(f->State & 7)) f->State |= 6;
  if (!(f->State & 248)) f->State |= 248;
  SetLastPrepArgsLevel(rf, f->State);
  StampSpecFieldMasks(rf);
}

void DoCellSplitKey(TRF* rf) {
  if (TIndOfKeys* f = KeyFrame(rf)) f->State = 0;
  RecordColumnKeyOf(rf, keyCellSplit);
}

void FinishCellSplitKey(TRF* rf) {
  FillUnsetBits(rf, 7, 7);
  FillUnsetBits(rf, 248, 248);
}

void DoColsIfKey(TRF* rf) {
  SavePrepArgsKey(rf, keyColsIf, 0, true);
  rf->CurPart->HasColsIf = true;
}

void DoColsIfLevel(TRF* rf) { SetLastPrepArgsLevel(rf, DStrToIntDef(TrimmedBlanks(rf->NextArg()), -1)); }

void DoAutoWidthKey(TRF* rf) {
  RecordColumnKeyOf(rf, keyAutoWidth);
  if (TIndOfKeys* f = KeyFrame(rf)) f->State = 3;
  WriteColumnKeyMask(rf);
}

void DoAutoWidthExclude(TRF* rf) {
  TKeyArgSet layers;
  const bool known = KeyArgWordsToSet(parAutoWidthExclude, 0, TrimmedBlanks(rf->NextArg()), layers);
  TIndOfKeys* f = KeyFrame(rf);
  if (!f || !known) return;  // a word outside the list leaves the layers as they are
  if (layers.test(0)) f->State ^= 1;
  if (layers.test(1)) f->State ^= 2;
  WriteColumnKeyMask(rf);
}

void DoAutoWidthStyle(TRF* rf) {
  const bool maskSpan = KeyArgWordToBool(parAutoWidthStyle, 0, TrimmedBlanks(rf->NextArg()));
  TIndOfKeys* f = KeyFrame(rf);
  if (!f) return;
  f->State = maskSpan ? (f->State | 4) : (f->State & ~4);
  WriteColumnKeyMask(rf);
}

template void DoColumnMaskKey<keyColor>(TRF*);
template void DoColumnMaskKey<keyBgColor>(TRF*);
template void DoColumnMaskKey<keyFont>(TRF*);
template void DoColumnMaskKey<keySize>(TRF*);
template void DoColumnMaskKey<keyStyle>(TRF*);
template void DoColumnMaskKey<keyRotate>(TRF*);
template void DoColumnMaskKey<keyAlign>(TRF*);
template void DoColumnMaskKey<keyFormat>(TRF*);
template void DoColumnMaskKey<keyCellFormula>(TRF*);
template void DoColumnMaskKey<keyBorder>(TRF*);
template void DoColumnMaskKey<keyBorderColor>(TRF*);
template void DoColumnMaskKey<keyBorderStyle>(TRF*);
template void DoColumnMaskKey<keyMarg>(TRF*);
template void DoColumnMaskKey<keyNull>(TRF*);
template void DoCellFormatKey<keyCellFormat>(TRF*);
template void DoCellFormatKey<keyCellWrap>(TRF*);
template void DoVisibilityKey<keyHide>(TRF*);
template void DoVisibilityKey<keyNoVisible>(TRF*);
template void DoVisibilityKey<keyCols>(TRF*);
template void DoVisibilityKey<keyColsLevel>(TRF*);
template void SetColumnKeyBit<1>(TRF*);
template void SetColumnKeyBit<2>(TRF*);
template void SetColumnKeyBit<4>(TRF*);
template void SetColumnKeyBit<8>(TRF*);
template void SetColumnKeyBit<16>(TRF*);
template void SetColumnKeyBit<32>(TRF*);
template void SetColumnKeyBit<64>(TRF*);
template void SetColumnKeyBit<128>(TRF*);
template void SetColumnKeyBit<256>(TRF*);

namespace {

DStr SourceOf(const TCol* col) { return DStr(1, col->Alias); }

// The last HORSEP and the last VERSEP rule that name the column, looked up once.
void ColumnIfMoreLines(TRF* rf, TCol* col) {
  const TIfMoreLines* rules = rf->CurPart->IfMoreLines;
  const DStr source = SourceOf(col), field = UpperStr(col->FieldName);
  const TIfMoreLine* sides = rules->FindFor(true, source, field);
  col->MoreLinesSides = sides ? sides->LineCount : TCol::NoMoreLinesRule;
  col->AltLeftSide = sides ? sides->SepText1 : DStr();
  col->AltRightSide = sides ? sides->SepText2 : DStr();
  const TIfMoreLine* seps = rules->FindFor(false, source, field);
  col->MoreLinesSeps = seps ? seps->LineCount : TCol::NoMoreLinesRule;
  col->MoreLinesTop = seps ? seps->SepText1 : DStr();
  col->MoreLinesBottom = seps ? seps->SepText2 : DStr();
}

bool Names(const TCol* col, DView list, bool& include) {
  return FindInColRefList(0, col->ColNumber, SourceOf(col), include, list, UpperStr(col->FieldName)) >= 0;
}

}  // namespace

bool ListNamesColumn(const TCol* col, DView list) {
  bool include = false;
  return Names(col, list, include) && include;
}

namespace {

int ToInt(DView s, int fallback) {
  int v = fallback;
  return DTryStrToInt(TrimmedBlanks(s), v) ? v : fallback;
}

// A length in the script's unit, as the part's width unit; -1 when it does not convert.
int ToWidth(TRF* rf, DStr text) {
  TrimBlanks(text);
  if (!text.empty() && text.back() == '%') text.pop_back();
  if (text.empty()) return -1;
  const double w = StrToMeasure(text, rf->ScriptUnit, rf->OutputUnit, rf->CurPart->CharWidth);
  return std::isfinite(w) && w >= 0 ? static_cast<int>(std::lround(w)) : -1;
}

bool IsNumericType(TFieldType t) {
  const TFieldType k = FieldTypeKind(t);
  return k == ftInteger || k == ftFloat;
}


// Layer bits: head 1, total 2, body 4. A head and a total layer has one record per level.
template <class F>
void ForLayer(TCol* col, int layer, F f) {
  if (layer == 1)
    for (auto& h : col->HeadProps) f(h.Prop);
  else if (layer == 2)
    for (auto& t : col->TotalProps) f(t);
  else
    f(col->BodyProp);
}

constexpr int Layers[3] = {1, 2, 4};
// Side bits: left 8, top 16, right 32, bottom 64; in the records' order L T R B.
constexpr int Sides[4] = {8, 16, 32, 64};

std::int16_t& MargSide(TMargs& m, int side) {
  switch (side) {
    case 0: return m.Left;
    case 1: return m.Top;
    case 2: return m.Right;
    default: return m.Bottom;
  }
}

std::uint32_t NullTypeBit(const TCol* col) {
  switch (FieldTypeKind(col->FieldKind)) {
    case ftFloat: return 2;
    case ftInteger: return 4;
    case ftBoolean: return 8;
    case ftDateTime: return 16;
    default: return 1;
  }
}

// The second argument of the latest occurrence of key naming the column whose mask holds every
// bit of allMask; false when none.
bool MaskedArg(TRF* rf, const TCol* col, int key, std::uint32_t allMask, DStr& arg) {
  const int i = FindKeyForColumn(rf, 0, allMask, col, 0, key);
  if (i < 0) return false;
  const TColKeyOcc& o = rf->CurPart->ColKeys[static_cast<std::size_t>(i)];
  if (o.Args.size() < 2) return false;
  arg = o.Args[1];
  return true;
}

}  // namespace

// A colour found is set; no key leaves the layer without colour.
void ColumnColors(TRF* rf, TCol* col) {
  DStr arg;
  for (int layer : Layers) {
    if (MaskedArg(rf, col, keyColor, static_cast<std::uint32_t>(layer), arg)) {
      const TRepColor c = StrToRepColor(arg);
      ForLayer(col, layer, [&](TCellProp& p) { p.FontColor = c; });
    }
    if (MaskedArg(rf, col, keyBgColor, static_cast<std::uint32_t>(layer), arg)) {
      const TRepColor c = StrToRepColor(arg);
      ForLayer(col, layer, [&](TCellProp& p) { p.BgColor = c; });
    }
  }
}

// Name, size (twice the points, rounded), style letters and rotation in degrees; a layer without
// a key keeps the unset values, which the writers read as the report's defaults.
void ColumnFonts(TRF* rf, TCol* col) {
  DStr arg;
  for (int layer : Layers) {
    const auto mask = static_cast<std::uint32_t>(layer);
    if (MaskedArg(rf, col, keyFont, mask, arg)) {
      const DStr name = TrimmedBlanks(arg);
      ForLayer(col, layer, [&](TCellProp& p) { p.FontName = name; });
    }
    if (MaskedArg(rf, col, keySize, mask, arg)) {
      double pt = 0;
      const int half = TryStrToFloatDot(TrimmedBlanks(arg), pt) && std::isfinite(pt) && pt > 0 && pt < 10000
                           ? static_cast<int>(std::lround(pt * 2)) : -1;
      ForLayer(col, layer, [&](TCellProp& p) { p.FontSize = half; });
    }
    if (MaskedArg(rf, col, keyStyle, mask, arg)) {
      const TDalvoFontStyles st = TextToFontStyles(arg);
      ForLayer(col, layer, [&](TCellProp& p) {
        p.FontStyle = st;
        p.FontStyleSet = true;
      });
    }
    if (MaskedArg(rf, col, keyRotate, mask, arg)) {
      const auto deg = static_cast<std::int16_t>(ToInt(arg, 0) % 360);
      ForLayer(col, layer, [&](TCellProp& p) { p.Rotation = deg; });
    }
  }
}

void ColumnBorderSide(TRF* rf, TCol* col, int layer, int side) {
  DStr arg;
  const auto mask = static_cast<std::uint32_t>(layer | Sides[side]);
  if (MaskedArg(rf, col, keyBorder, mask, arg)) {
    const int w = ToWidth(rf, arg);
    const auto v = static_cast<std::int16_t>(std::clamp(w, -1, 32767));
    ForLayer(col, layer, [&](TCellProp& p) { MargSide(p.Borders.Widths, side) = v; });
  }
  if (MaskedArg(rf, col, keyBorderColor, mask, arg)) {
    const TRepColor c = StrToRepColor(arg);
    ForLayer(col, layer, [&](TCellProp& p) { p.Borders.Colors[static_cast<std::size_t>(side)] = c; });
  }
  if (MaskedArg(rf, col, keyBorderStyle, mask, arg)) {
    const TLineStyle ls = StrToLineStyle(TrimmedBlanks(arg));
    ForLayer(col, layer, [&](TCellProp& p) { p.Borders.Styles[static_cast<std::size_t>(side)] = ls; });
  }
}

void ColumnBorders(TRF* rf, TCol* col) {
  for (int layer : Layers)
    for (int side = 0; side < 4; ++side) ColumnBorderSide(rf, col, layer, side);
}

void ColumnMarginSide(TRF* rf, TCol* col, int layer, int side) {
  DStr arg;
  if (MaskedArg(rf, col, keyMarg, static_cast<std::uint32_t>(layer | Sides[side]), arg)) {
    const auto v = static_cast<std::int16_t>(std::clamp(ToWidth(rf, arg), -1, 32767));
    ForLayer(col, layer, [&](TCellProp& p) { MargSide(p.Margins, side) = v; });
  }
}

void ColumnMargins(TRF* rf, TCol* col) {
  for (int layer : Layers)
    for (int side = 0; side < 4; ++side) ColumnMarginSide(rf, col, layer, side);
}

namespace {
// A numbering column's (PP, GP) caption entry; nil for other columns.
const TNumberingCaption* NumberingCaptionOf(TRF* rf, const TCol* col) {
  if (col->SourceIndex >= 0) return nullptr;
  const DStr field = "@." + col->FieldName;
  for (const TNumberingCaption& c : rf->NumberingCaptions)
    if (EqualText(c.Field, field)) return &c;
  return nullptr;
}
}  // namespace

// The defaults by layer and type (numbering columns' bodies: their own alignments), then the latest ALIGN of the layer with a horizontal bit (left 8,
// centre 128, right 32) and the latest with a vertical one (top 16, middle 256, bottom 64).
void ColumnAlign(TRF* rf, TCol* col) {
  const auto& keys = rf->CurPart->ColKeys;
  for (int layer : Layers) {
    THAlign h = layer == 1 ? haCenter : col->IsNumeric ? haRight : haLeft;
    TVAlign v = vaTop;
    if (layer == 4)
      if (const TNumberingCaption* n = NumberingCaptionOf(rf, col)) h = n->HAlign, v = n->VAlign;
    const auto lm = static_cast<std::uint32_t>(layer);
    if (const int i = FindKeyForColumn(rf, 8 | 128 | 32, lm, col, 0, keyAlign); i >= 0) {
      const std::uint32_t m = keys[static_cast<std::size_t>(i)].Mask;
      h = (m & 8) ? haLeft : (m & 128) ? haCenter : haRight;
    }
    if (const int i = FindKeyForColumn(rf, 16 | 256 | 64, lm, col, 0, keyAlign); i >= 0) {
      const std::uint32_t m = keys[static_cast<std::size_t>(i)].Mask;
      v = (m & 16) ? vaTop : (m & 256) ? vaMiddle : vaBottom;
    }
    ForLayer(col, layer, [&](TCellProp& p) {
      p.HAlign = h;
      p.VAlign = v;
    });
  }
}

// The body and total display formats, compiled once per column (the run form's registry owns the
// lists; the total levels share theirs).
void ColumnValueFormats(TRF* rf, TCol* col) {
  DStr arg;
  const bool escape = rf->RepType == rtHTML || rf->RepType == rtRTF;
  for (int layer : {4, 2}) {
    if (!MaskedArg(rf, col, keyFormat, static_cast<std::uint32_t>(layer), arg)) continue;
    TFormatCommands* list = CompileFormatString(arg, rf, escape, escape, false, false, false);
    ForLayer(col, layer, [&](TCellProp& p) {
      p.FormatText = arg;
      p.FormatSections = list;
    });
    if (layer == 2) rf->CurPart->HasFormattedTotals = true;
  }
}

// HIDE and NOVISIBLE leave a column out; COLS (latest) shows, hides or leaves it out; COLSLEVEL
// gives its outline level.
void ColumnVisibility(TRF* rf, TCol* col) {
  DStr arg;
  col->Exists = !KeyNamesColumn(rf, col, keyHide) && !KeyNamesColumn(rf, col, keyNoVisible);
  col->Hidden = false;
  if (KeyArgForColumn(rf, col, keyCols, arg)) {
    switch (ResolveRowHideType(rf->RepType, StrToRowHideType(TrimmedBlanks(arg)))) {
      case rhtHide: col->Exists = true, col->Hidden = true; break;
      case rhtShow: col->Exists = true, col->Hidden = false; break;
      case rhtDel: col->Exists = false; break;
      default: break;
    }
  }
  col->OutlineLevel = KeyArgForColumn(rf, col, keyColsLevel, arg) ? ToInt(arg, -1) : -1;
  col->SavedExists = col->Exists;
  col->SavedHidden = col->Hidden;
  col->SavedOutlineLevel = col->OutlineLevel;
}

void ColumnNullText(TRF* rf, TCol* col) {
  DStr arg;
  col->NullText = MaskedArg(rf, col, keyNull, NullTypeBit(col), arg) ? arg : DStr("Null");
}

// The prepared COLSIF rule naming the column: condition, action and level.
void ColumnHideIf(TRF* rf, TCol* col) {
  col->HideIfCond = hicNone;
  col->HideIfAction = rhtNone;
  col->HideIfLevel = -1;
  const int i = FindPreparedKeyForColumn(rf, col, keyColsIf);
  if (i < 0) return;
  const TprepArgsKey* k = rf->CurPart->PrepArgs->GetItem(i);
  const int cond = KeyArgWordToOrd(keyColsIf, 1, k->Args[1]);
  const int action = KeyArgWordToOrd(keyColsIf, 2, k->Args[2]);
  col->HideIfCond = cond > 0 ? static_cast<THideIfColCond>(cond) : hicNone;
  col->HideIfAction = action > 0 ? ResolveRowHideType(rf->RepType, static_cast<TRowHideType>(action)) : rhtNone;
  col->HideIfLevel = k->Level;
  if (col->HideIfCond != hicNone && (col->HideIfAction != rhtNone || k->Level > 0)) {
    rf->CurPart->HasLevelBoundHide = true;
    // The condition reads the totals: kept, not shown.
    if (col->TotalType == ttNone) col->TotalType = ttCalcNotShow;
  }
}

namespace {

// A REPLACE value as a value of the column's type. Numbers are read with the point, or as the
// column shows them (the decimal separator of the format settings: "1,5"); dates as the column
// shows them; Booleans as True or False or the column's own texts for them. A value that is none
// of these stands for nothing: the run log warns, naming the key and the column, and the run goes
// on (a key value that does not convert takes the converter's fallback; it fails nothing).
Variant ReplaceValue(TRF* rf, const TCol* col, DView given) {
  const TFieldType kind = FieldTypeKind(col->FieldKind);
  if (kind != ftInteger && kind != ftFloat && kind != ftDateTime && kind != ftBoolean)
    return Variant(FromDStr(given));  // a text stands for itself
  const DStr t = TrimmedBlanks(given);
  const DStr up = UpperStr(t);
  if (up.empty() || up == "NULL") return Null();  // nulls show the NULL text, not a replacement
  switch (kind) {
    case ftInteger:
    case ftFloat: {
      std::int64_t i = 0;
      if (kind == ftInteger && DTryStrToInt64(t, i)) return Variant(i);
      double x = 0;
      if (TryStrToFloatDot(t, x)) return Variant(x);
      DStr shown = t;
      if (FormatSettings.DecimalSeparator != '.' && shown.find('.') == DStr::npos) {
        std::replace(shown.begin(), shown.end(), FormatSettings.DecimalSeparator, '.');
        if (TryStrToFloatDot(shown, x)) return Variant(x);
      }
      break;
    }
    case ftDateTime: {
      TDateTime d = 0;
      if (TryStrToDateTime(FromDStr(t), d)) return Variant::FromDateTime(d);
      break;
    }
    default:  // ftBoolean
      if (up == "TRUE" || t == col->TrueText) return Variant(true);
      if (up == "FALSE" || t == col->FalseText) return Variant(false);
      break;
  }
  const std::string ref = std::string(1, col->Alias) + "." + FromDStr(col->FieldName);
  rf->LogMessage("Предупреждение: -Replace " + ref + ": значение \"" + FromDStr(given) +
                     "\" не является значением типа столбца",
                 true, true);
  return Variant();
}

// REPLACE: every occurrence naming the column, latest first.
void ColumnReplaces(TRF* rf, TCol* col) {
  col->Replaces.clear();
  for (int skip = 0;; ++skip) {
    const int i = FindKeyForColumn(rf, 0, 0, col, skip, keyReplace);
    if (i < 0) break;
    const TColKeyOcc& o = rf->CurPart->ColKeys[static_cast<std::size_t>(i)];
    Variant value = ReplaceValue(rf, col, o.Args.size() > 1 ? DView(o.Args[1]) : DView());
    col->Replaces.emplace_back(std::move(value), o.Args.size() > 2 ? o.Args[2] : DStr());
  }
}

void ReadColumnKeys(TRF* rf, TCol* col, bool& hasTotal) {
  TReportPart* part = rf->CurPart;
  DStr arg;
  // totals
  col->TotalType = ttNone;
  col->TotalLevel = -1;
  if (part->KeepsTotals) {
    if (const int i = FindPreparedKeyForColumn(rf, col, keyTotal); i >= 0) {
      const int ord = KeyArgWordToOrd(keyTotal, 1, part->PrepArgs->GetItem(i)->Args[1]);
      col->TotalType = ord >= 0 ? static_cast<TTtlType>(ord) : ttNone;
    } else if (col->IsNumeric && !KeyNamesColumn(rf, col, keyNoTotal) && !NumberingCaptionOf(rf, col)) {
      col->TotalType = ttSum;
    }
    // Sums and averages need numbers; counts stay.
    if (!col->IsNumeric && col->TotalType >= ttSum && col->TotalType <= ttAverageNotZero) col->TotalType = ttNone;
    if (const int i = FindPreparedKeyForColumn(rf, col, keyTotalLevel); i >= 0)
      col->TotalLevel = ToInt(part->PrepArgs->GetItem(i)->Args[1], -1);
  }
  if (col->TotalType != ttNone) hasTotal = true;
  // texts
  ColumnNullText(rf, col);
  const TFieldType kind = FieldTypeKind(col->FieldKind);
  col->DateFormat.clear();
  col->FloatFormat.clear();
  if (kind == ftDateTime && KeyArgForColumn(rf, col, keyDate, arg)) col->DateFormat = arg;
  if (kind == ftFloat && KeyArgForColumn(rf, col, keyFloat, arg)) col->FloatFormat = arg;
  col->TrueText = KeyArgForColumn(rf, col, keyTrue, arg) ? arg : DStr("True");
  col->FalseText = KeyArgForColumn(rf, col, keyFalse, arg) ? arg : DStr("False");
  ColumnReplaces(rf, col);
  if (KeyArgForColumn(rf, col, keyCap, arg) || KeyArgForColumn(rf, col, keyColTitle, arg)) col->Caption = arg;
  else if (const TNumberingCaption* n = NumberingCaptionOf(rf, col)) col->Caption = n->Caption;
  col->TotalBackup = TTtlSum{};
  // widths
  col->SetWidth = KeyArgForColumn(rf, col, keyWidth, arg) ? ToWidth(rf, arg) : -1;
  col->AutoWidth = false;
  col->AutoWidthPercent = 100;
  col->AutoWidthBody = col->AutoWidthTotals = true;
  col->RoundToMask = false;
  if (KeyArgForColumn(rf, col, keyAutoWidth, arg) || KeyNamesColumn(rf, col, keyAutoWidth)) {
    // A fixed width wins over the automatic one.
    col->AutoWidth = col->SetWidth < 0;
    // The occurrence's options: EXCLUDE Head and Total clear their layers, ChangeMaskSpan rounds.
    const std::uint32_t options = part->ColKeys[static_cast<std::size_t>(FindKeyForColumn(rf, 0, 0, col, 0, keyAutoWidth))].Mask;
    col->AutoWidthBody = (options & 1) != 0;
    col->AutoWidthTotals = (options & 2) != 0;
    col->RoundToMask = (options & 4) != 0;
    TrimBlanks(arg);
    if (!arg.empty() && arg.back() == '%') arg.pop_back();
    const std::string pctText(arg.begin(), arg.end());
    char* end = nullptr;
    const double pct = std::strtod(pctText.c_str(), &end);
    if (!pctText.empty() && end && *end == 0 && pct > 0) col->AutoWidthPercent = pct;
  }
  col->MinWidth = KeyArgForColumn(rf, col, keyMinWidth, arg) ? ToWidth(rf, arg) : -1;
  col->MaxWidth = KeyArgForColumn(rf, col, keyMaxWidth, arg) ? ToWidth(rf, arg) : -1;
  col->AddWidth = KeyArgForColumn(rf, col, keyAddWidth, arg) ? std::max(0, ToWidth(rf, arg)) : 0;
  col->MaxLines = KeyArgForColumn(rf, col, keyMaxLines, arg) ? ToInt(arg, -1) : -1;
  col->SepLeftWidth = col->SepRightWidth = 0;
  if (KeyArgForColumn(rf, col, keySepLeft, arg)) col->SepLeftText = arg, col->SepLeftWidth = static_cast<int>(arg.size());
  col->SepRightGiven = KeyArgForColumn(rf, col, keySepRight, arg);
  if (col->SepRightGiven) col->SepRightText = arg, col->SepRightWidth = static_cast<int>(arg.size());
  col->SepBottomText = KeyArgForColumn(rf, col, keySepBottom, arg) ? arg : DStr();
  ColumnIfMoreLines(rf, col);
  ColumnColors(rf, col);
  ColumnFonts(rf, col);
  ColumnBorders(rf, col);
  ColumnMargins(rf, col);
  // visibility and the rest
  ColumnVisibility(rf, col);
  col->RedNegatives = col->IsNumeric && !KeyNamesColumn(rf, col, keyNoRed);
  col->CellCount = KeyArgForColumn(rf, col, keyMaskSpan, arg) ? std::clamp(ToInt(arg, 1), 1, TCol::MaxCellCount) : 1;
  col->SavedCellCount = col->CellCount;
  col->HorType = htSimpleField;
  ColumnHideIf(rf, col);
  if (col->TotalType != ttNone) hasTotal = true;
  ColumnAlign(rf, col);
  ColumnValueFormats(rf, col);
  col->SkipNull = KeyNamesColumn(rf, col, keySkipNull);
  if (col->SkipNull) part->HasSkipNull = true;
  PrepareLayerCellFormat(rf, col, col->BodyProp, 4);
  for (auto& head : col->HeadProps) PrepareLayerCellFormat(rf, col, head.Prop, 1);
  for (auto& total : col->TotalProps) PrepareLayerCellFormat(rf, col, total, 2);
  AssignPackFieldToCol(rf, col);
  col->Together = 0;
  AttachColumnMarks(rf, col);
}

}  // namespace

int FindKeyForColumn(TRF* rf, std::uint32_t anyMask, std::uint32_t allMask, const TCol* col, int skip, int key) {
  const auto& keys = rf->CurPart->ColKeys;
  for (int i = static_cast<int>(keys.size()) - 1; i >= 0; --i) {
    const TColKeyOcc& o = keys[static_cast<std::size_t>(i)];
    if (o.Key != key || o.Args.empty()) continue;
    if (allMask && (o.Mask & allMask) != allMask) continue;
    if (anyMask && !(o.Mask & anyMask)) continue;
    bool include = false;
    if (!Names(col, o.Args[0], include)) continue;
    if (skip-- > 0) continue;
    return include ? i : -1;
  }
  return -1;
}

bool KeyNamesColumn(TRF* rf, const TCol* col, int key) { return FindKeyForColumn(rf, 0, 0, col, 0, key) >= 0; }

bool KeyArgForColumn(TRF* rf, const TCol* col, int key, DStr& arg) {
  const int i = FindKeyForColumn(rf, 0, 0, col, 0, key);
  if (i < 0) return false;
  const TColKeyOcc& o = rf->CurPart->ColKeys[static_cast<std::size_t>(i)];
  if (o.Args.size() < 2) {
    arg.clear();
    return false;
  }
  arg = o.Args[1];
  return true;
}

int FindPreparedKeyForColumn(TRF* rf, const TCol* col, int key) {
  TprepArgsKeys* prep = rf->CurPart->PrepArgs;
  for (int i = prep->Count() - 1; i >= 0; --i) {
    const TprepArgsKey* k = prep->GetItem(i);
    if (k->Key != key) continue;
    bool include = false;
    if (Names(col, k->Args[0], include)) return include ? i : -1;
  }
  return -1;
}

void AddSourceColumns(TRF* rf, int sourceIndex, TDalvoData* source, bool& hasTotal) {
  TReportPart* part = rf->CurPart;
  const char alias = static_cast<char>(65 + sourceIndex);
  const int count = sourceIndex >= 0 ? (source ? source->Fields->Count() : 0)
                                     : static_cast<int>(part->CalcFieldDefs.size());
  for (int i = 0; i < count; ++i) {
    TCol* col = part->Cols->Add();
    col->Alias = alias;
    col->SourceIndex = sourceIndex;
    col->FieldIndex = i;
    col->ColNumber = part->Cols->Count();
    int chars;
    if (sourceIndex >= 0) {
      TDalvoField* f = source->Fields->GetItem(i);
      col->Field = f;
      col->FieldName = f->Name;
      col->FieldKind = FieldTypeKind(f->DataType);
      // A string without a size has the framework's default display width, never 0.
      chars = f->DisplayWidth > 0 ? f->DisplayWidth
              : FieldTypeKind(f->DataType) == ftString ? DefaultStringDisplayWidth : f->DisplayWidth;
    } else {
      const TCalcFieldDef& def = part->CalcFieldDefs[static_cast<std::size_t>(i)];
      col->FieldName = def.Name;
      col->FieldKind = FieldTypeKind(def.Type);
      chars = static_cast<int>(def.Name.size());
      if (DStartsText("CONST:", def.Text)) {
        DStr text = TrimmedBlanks(DView(def.Text).substr(6));
        if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
          text = text.substr(1, text.size() - 2);
        col->CalcProps.Source = tsCalcConst;
        col->CalcProps.ConstValue = TextToTypedVariant(text, def.Type, true);
        part->HasConstColumns = true;
      } else {
        col->CalcProps.Source = def.Source;
        col->CalcProps.Code = ShareCode(CompileExpression(rf, def.Text));
        part->CalcCols->InsertOrdered(col);
      }
    }
    col->IsNumeric = IsNumericType(col->FieldKind);
    col->Width = static_cast<int>(std::lround(ConvertMeasure(muChar, rf->OutputUnit, rf->CurPart->CharWidth, chars)));
    ReadColumnKeys(rf, col, hasTotal);
  }
}

int ColumnTypeBit(const TCol* col) {
  switch (FieldTypeKind(col->FieldKind)) {
    case ftInteger: return 32;
    case ftBoolean: return 64;
    case ftFloat: return 16;
    case ftDateTime: return 128;
    default: return 8;
  }
}

namespace {

bool HasPrefix(DView text, DView prefix) {
  return text.size() >= prefix.size() && UpperStr(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

void ResolveCellFormat(TCellProp& style, TRF* rf, const TCol* col, int typeMask, int layer) {
  style.FormatText.clear();
  const bool ods = rf->RepType == rtFlatODS;
  const std::uint32_t want = static_cast<std::uint32_t>(layer | typeMask);
  TprepArgsKeys* prep = rf->CurPart->PrepArgs;
  for (int i = prep->Count() - 1; i >= 0; --i) {
    const TprepArgsKey* k = prep->GetItem(i);
    if (k->Key != keyCellFormat || (static_cast<std::uint32_t>(k->Level) & want) != want || k->Args.size() < 2) continue;
    bool include = false;
    if (!Names(col, k->Args[0], include)) continue;
    if (!include) break;
    DView text = k->Args[1];
    bool excel = true, xml = false;
    if (HasPrefix(text, "EXCEL:")) {
      text.remove_prefix(6);
    } else if (HasPrefix(text, "XML:")) {
      text.remove_prefix(4);
      excel = false;
      xml = true;
    } else if (HasPrefix(text, "FORMAT:")) {
      text.remove_prefix(7);
      excel = false;
    }
    // A format for the other kind of spreadsheet is passed over; flat ODS reads its own.
    if (excel == ods) continue;
    if (excel) {
      EscapeForCss(text, style.FormatText);
      return;
    }
    if (xml) {
      style.FormatText = RegisterXmlStyle(rf->DataStyles, text);
      return;
    }
    const std::size_t open = text.find('(');
    const DView function = text.substr(0, open);
    const DView args = open == DView::npos ? DView() : text.substr(open + 1);
    if (HasPrefix(function, "DATE")) {
      MakeDateStyle(rf->DataStyles, args.substr(0, args.find(')')), style.FormatText);
      return;
    }
    if (HasPrefix(function, "FLOAT")) {
      DStr format = TrimmedBlanks(args);
      if (!format.empty() && format.back() == ')') format.pop_back();
      MakeFloatStyle(rf->DataStyles, format, style.FormatText);
      return;
    }
    // Another function has no style to give: the lookup goes on with the next occurrence.
  }
  if (ods) {
    switch (col->FieldKind) {
      case ftDate: case ftTime: case ftDateTime: MakeDateStyle(rf->DataStyles, "DD.MM.YYYY", style.FormatText); break;
      case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
        // Registered for the integer columns, which show their numbers without it.
        DStr unused;
        MakeFloatStyle(rf->DataStyles, "dec=0,sep=1|dec=0,sep=1,textBefore=-,color=Red", unused);
        break;
      }
      default: break;
    }
    return;
  }
  if (layer == 1) {
    style.FormatText = "\\@";
    return;
  }
  switch (col->FieldKind) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: style.FormatText = "0"; break;
    case ftFloat: style.FormatText = "General"; break;
    default: style.FormatText = "\\@"; break;
  }
}

void PrepareLayerCellFormat(TRF* rf, TCol* col, TCellProp& style, int layer) {
  if (rf->RepType == rtHTML || rf->RepType == rtRTF) return;
  const int type = ColumnTypeBit(col);
  style.Wrap = layer == 2 ? wNoWrap : layer == 4 ? (col->IsNumeric ? wNoWrap : wWrap) : wWrap;
  const std::uint32_t want = static_cast<std::uint32_t>(layer | type);
  TprepArgsKeys* prep = rf->CurPart->PrepArgs;
  for (int i = prep->Count() - 1; i >= 0; --i) {
    const TprepArgsKey* k = prep->GetItem(i);
    if (k->Key != keyCellWrap || (static_cast<std::uint32_t>(k->Level) & want) != want) continue;
    bool include = false;
    if (!Names(col, k->Args[0], include)) continue;
    if (include) style.Wrap = UpperStr(TrimmedBlanks(k->Args[1])) == "WRAP" ? wWrap : wNoWrap;
    break;
  }
  if (rf->RepType != rtHExcel && rf->RepType != rtFlatODS) return;
  if (const int i = FindKeyForColumn(rf, 0, want, col, 0, keyCellSplit); i >= 0) {
    const TColKeyOcc& o = rf->CurPart->ColKeys[static_cast<std::size_t>(i)];
    const DStr kind = o.Args.size() > 1 ? UpperStr(TrimmedBlanks(o.Args[1])) : DStr();
    style.SplitType = kind == "BREAK" ? cstBreak : kind == "WRAP" ? cstWrap : cstNone;
    std::int32_t limit = 0x7FFFFFFF;
    style.SplitLimit = o.Args.size() > 2 && DTryStrToInt(TrimmedBlanks(o.Args[2]), limit) ? limit : 0x7FFFFFFF;
  }
  // CELLFORMULA: a text without field references is the formula; one with references is
  // evaluated for every cell of its layer written (the head and totals layers compile it once,
  // whatever number of levels share it).
  style.AuxText.clear();
  if (const int i = FindKeyForColumn(rf, 0, static_cast<std::uint32_t>(layer), col, 0, keyCellFormula); i >= 0) {
    const TColKeyOcc& o = rf->CurPart->ColKeys[static_cast<std::size_t>(i)];
    const DStr text = o.Args.size() > 1 ? o.Args[1] : DStr();
    TFormatCommands* list = CompileFormatString(text, rf, false, false, false, false, false);
    if (!list || list->Count() < 2) {
      style.AuxText = text;
      if (list) ReleaseFormatCommands(list);
    } else {
      std::shared_ptr<TFormatCommands>& code = layer == 4 ? col->BodyFormula : layer == 1 ? col->HeadFormula : col->TotalFormula;
      if (code) ReleaseFormatCommands(list);
      else code = std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
      rf->CurPart->EvalFormulas = true;
    }
  }
  ResolveCellFormat(style, rf, col, type, layer);
}

std::shared_ptr<TFormatCommands> CompilePackText(TRF* rf, const DStr& text) {
  if (text.empty()) return nullptr;
  TFormatCommands* list = CompileFormatString(text, rf, false, false, false, false, false);
  if (!list) return nullptr;
  return std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
}

// The first PACK definition that names the column becomes its own, with its START, FINAL and
// FORMAT texts compiled now that the columns they name exist. (The part's packing flag is the
// record reading's: DetectPacking sets it.)
void AssignPackFieldToCol(TRF* rf, TCol* col) {
  col->IsPacked = false;
  col->PackField = TPackField();
  for (const auto& def : rf->PackDefs) {
    bool include = true;
    if (!Names(col, def->ColPattern, include) || !include) continue;
    col->PackField = *def;
    col->PackField.OwnerCol = col;
    col->PackField.StartText = CompilePackText(rf, def->StartSource);
    col->PackField.FinalText = CompilePackText(rf, def->FinalSource);
    col->PackField.ItemFormat = CompilePackText(rf, def->ItemFormatSource);
    col->IsPacked = true;
    return;
  }
}
void DetectPacking(TReportPart* part) {
  part->Packing = false;
  // A cross puts several records into one row as well.
  for (int i = 0; i < part->Cols->Count(); ++i) {
    const TCol* c = part->Cols->GetItem(i);
    if (c->IsPacked || c->HorType != htSimpleField) part->Packing = true;
  }
}

void MarkPackKeyColumns(TRF* rf, TReportPart* part) {
  bool listed = false;
  for (const TColKeyOcc& o : part->ColKeys)
    if (o.Key == keyKeyFields) listed = true;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (!part->Packing) {
      c->PackKey = false;
      continue;
    }
    c->PackKey = listed ? KeyNamesColumn(rf, c, keyKeyFields)
                        : c->CalcProps.Source == tsData && c->HorType == htSimpleField && !c->IsPacked;
    if (c->PackKey && KeyNamesColumn(rf, c, keyNoKeyFields)) c->PackKey = false;
  }
  // The last of the set-up steps that give columns their kinds (heading values' body columns,
  // pack keys): the record loop's lists are made again from them once, not at every record.
  part->Cols->RecordListsChanged();
}

void AttachColumnMarks(TRF*, TCol*) {}

namespace {

// The numbering columns made for the part that no item of the list names, as references in front
// of the list; count: how many. (The run form's list stays as written: every part of the run
// starts from it.)
DStr PrependNumberingCols(TRF* rf, TReportPart* part, DView list, int& count) {
  count = 0;
  DStr refs;
  DStr rest = rf->NumberingFields, ref;
  for (bool more = !rest.empty(); more;) {
    more = CutToSeparator(ref, rest, ',');
    if (ref.empty()) continue;
    const TCol* col = part->Cols->FindByRef(ref);
    if (!col) continue;
    bool named = false;
    int at = 1, group = 0, cells = 0, rows = 0, cross = 0;
    DStr item;
    while (!named && NextColListItem(list, at, group, cells, rows, cross, item))
      named = cross < 1 && !item.empty() && col->MatchesRef(item);
    if (named) continue;
    refs += DStr(1, col->Alias) + "." + col->FieldName + ",";
    ++count;
  }
  return refs + DStr(list);
}

// Where the column order put a cross's body columns.
enum TCrossPlacement : std::uint8_t { cpNone, cpAfterHead, cpByItem };

using TPlacedCols = std::unordered_set<const TCol*>;

// The body columns of cross x from pos on, placed.
int PlaceCrossBody(THors* x, int pos, TPlacedCols& placed) {
  pos = x->PlaceBodyCols(pos);
  for (const TCol* c : x->FirstBodyCols()) placed.insert(c);
  return pos;
}

// "Cross:" n, with a body field only that body column, else all of them; the cross's body columns
// are placed by the item, not after its head column. A number beyond the crosses and a body field
// that is no body column of the cross end the run.
void PlaceCrossItem(TRF* rf, TReportPart* part, DView field, int crossNo, int& pos, TPlacedCols& placed,
                    std::vector<TCrossPlacement>& crosses) {
  const int count = part->Crosses.Count();
  if (crossNo > count) {
    ReportDalvoError(rf, recBadNumInCross, {crossNo, 1, count}, false);
    return;
  }
  THors* x = part->Crosses.Item(crossNo - 1);
  crosses[static_cast<std::size_t>(crossNo - 1)] = cpByItem;
  const DStr name = TrimmedBlanks(field);
  if (name.empty()) {
    pos = PlaceCrossBody(x, pos, placed);
    return;
  }
  const std::vector<TCol*>& body = x->FirstBodyCols();
  const auto at = std::find_if(body.begin(), body.end(), [&name](const TCol* c) { return c->MatchesRef(name); });
  if (at == body.end()) {
    ReportDalvoError(rf, recBadBodyColInCross, {crossNo, FromDStr(name)}, false);
    return;
  }
  if (placed.count(*at)) return;
  (*at)->SetIndex(std::min(pos, part->Cols->Count() - 1));
  placed.insert(*at);
  ++pos;
}

// An item: its column (when there is one and it is not placed yet) moves to pos, followed by the
// body columns of every cross it heads that no "Cross:" item placed.
void PlaceOrderItem(TRF* rf, TReportPart* part, DView item, int crossNo, int& pos, TPlacedCols& placed,
                    std::vector<TCrossPlacement>& crosses) {
  if (crossNo >= 1) {
    PlaceCrossItem(rf, part, item, crossNo, pos, placed, crosses);
    return;
  }
  // A "~" item is a special field's: it places its column at every layout.
  if (item.empty() || item.find('~') != DView::npos) return;
  TCols* cols = part->Cols;
  TCol* col = cols->FindByRef(item);
  if (!col || placed.count(col)) return;
  col->SetIndex(std::min(pos, cols->Count() - 1));
  placed.insert(col);
  ++pos;
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    if (crosses[static_cast<std::size_t>(i)] == cpByItem || x->HeadCols.empty() || x->HeadCols[0] != col) continue;
    pos = PlaceCrossBody(x, pos, placed);
    crosses[static_cast<std::size_t>(i)] = cpAfterHead;
  }
}

// Crosses the order did not place: their body columns right after their head column.
void PlaceRemainingCrosses(TReportPart* part, const std::vector<TCrossPlacement>& crosses) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    if (crosses[static_cast<std::size_t>(i)] != cpNone || x->HeadCols.empty()) continue;
    x->PlaceBodyCols(x->HeadCols[0]->Index() + 1);
  }
}

}  // namespace

void ApplyColumnOrder(TRF* rf, TReportPart* part) {
  TCols* cols = part->Cols;
  int numbering = 0;
  const DStr list = PrependNumberingCols(rf, part, rf->ColumnOrderText, numbering);
  part->NumberingColsFirst = numbering;
  std::vector<TCrossPlacement> crosses(static_cast<std::size_t>(part->Crosses.Count()), cpNone);
  const bool listed = !TrimmedBlanks(list).empty();
  TPlacedCols placed;
  int pos = 0, star = -1;
  if (listed) {
    int at = 1, group = 0, cells = 0, rows = 0, cross = 0;
    DStr item;
    while (NextColListItem(list, at, group, cells, rows, cross, item)) {
      if (cross < 1 && item == "*") star = pos;
      PlaceOrderItem(rf, part, item, cross, pos, placed, crosses);
    }
    // The unlisted columns, in their present order, take the star's place.
    if (star >= 0)
      for (int i = pos, to = star; i < cols->Count(); ++i, ++to) cols->GetItem(i)->SetIndex(to);
  }
  PlaceRemainingCrosses(part, crosses);
  // Left out: every column the list did not place (by column, not by place: a listed body column
  // may have followed its unlisted head column to the back).
  if (listed && star < 0 && !part->AddUnlistedCols) {
    for (int i = 0; i < cols->Count(); ++i) {
      TCol* c = cols->GetItem(i);
      if (placed.count(c)) continue;
      c->Exists = c->SavedExists = false;
    }
  }
  part->CompositeOrder = listed && list.find(';') != DStr::npos;
  part->CellDescs->Reset();
  if (part->CompositeOrder) BuildCellLayout(rf, part, list);
}

namespace {
// The cross whose heading values a body column belongs to, or whose first head column it is.
int CrossOfColumn(TReportPart* part, const TCol* c) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    const THors* x = part->Crosses.Item(i);
    if (c->HorType == htHorBody && c->Hor && c->Hor->Cross() == x) return i;
    if (c->HorType == htHorBody && !c->Hor) {
      const std::vector<TCol*>& body = x->BodyTemplates;
      if (std::find(body.begin(), body.end(), c) != body.end()) return i;
    }
    if (!x->HeadCols.empty() && x->HeadCols[0] == c) return i;
  }
  return -1;
}
}  // namespace

void BuildCellLayout(TRF* rf, TReportPart* part, DView list) {
  TCellDescs* descs = part->CellDescs;
  TCols* cols = part->Cols;
  descs->Reset();
  const int crossCount = part->Crosses.Count();
  std::unordered_set<const TCol*> described;
  std::vector<bool> crossDescribed(static_cast<std::size_t>(crossCount), false);
  // The first "*": where the unlisted columns' cells go, with its sub-row and spans.
  int starAt = -1, starRow = 0, starCells = 1, starRows = ColListRowsToEnd;
  int at = 1, group = 0, cells = 1, rows = ColListRowsToEnd, cross = 0;
  DStr item;
  while (NextColListItem(list, at, group, cells, rows, cross, item)) {
    if (cross >= 1) {
      // ApplyColumnOrder has ended the run for a number beyond the crosses or a wrong body field.
      if (cross > crossCount) continue;
      const THors* x = part->Crosses.Item(cross - 1);
      const DStr field = TrimmedBlanks(item);
      TCol* col = nullptr;
      int body = -1;
      if (!field.empty()) {
        const std::vector<TCol*>& bodyCols = x->FirstBodyCols();
        for (std::size_t k = 0; k < bodyCols.size() && !col; ++k)
          if (bodyCols[k]->MatchesRef(field)) {
            col = bodyCols[k];
            body = static_cast<int>(k);
          }
        if (!col) continue;
      }
      descs->AddCell(reinterpret_cast<std::intptr_t>(col), body, cross - 1, group, cells, rows);
      crossDescribed[static_cast<std::size_t>(cross - 1)] = true;
      continue;
    }
    const DStr name = TrimmedBlanks(item);
    if (name == "*") {
      if (starAt < 0) {
        starAt = descs->Count();
        starRow = group;
        starCells = cells;
        starRows = rows;
      }
      continue;
    }
    if (name.empty()) continue;  // "A,,B" or a list ending in a separator
    // A "~" item is a special field's: its column is placed at every layout, not described here.
    if (name.find('~') != DStr::npos) continue;
    TCol* col = cols->FindByRef(name);
    if (!col) {
      ReportDalvoError(rf, recNoFieldInSchemeBody, {FromDStr(name)}, false);
      return;
    }
    descs->AddCell(reinterpret_cast<std::intptr_t>(col), col->BodyIndex(), -1, group, cells, rows);
    described.insert(col);
  }
  descs->SubRows = group + 1;
  if (descs->SubRows >= 2 && crossCount > 0) descs->Arrange();
  if (!part->AddUnlistedCols && starAt < 0) return;
  // The unlisted columns: at the star, else after the cells of the first sub-row.
  int insertAt = starAt;
  if (insertAt < 0) {
    insertAt = 0;
    while (insertAt < descs->Count() && descs->GetItem(insertAt)->Row == 0) ++insertAt;
    starRow = 0;
    starCells = 1;
    starRows = ColListRowsToEnd;
  }
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (described.count(c)) continue;
    const int x = c->HorType == htHorBody || c->HorType == htHorHead ? CrossOfColumn(part, c) : -1;
    if (x >= 0) {
      if (crossDescribed[static_cast<std::size_t>(x)]) continue;
      crossDescribed[static_cast<std::size_t>(x)] = true;
      descs->AddCell(0, -1, x, starRow, starCells, starRows)->SetIndex(insertAt++);
      continue;
    }
    if (!c->Exists || c->HorType != htSimpleField) continue;
    descs->AddCell(reinterpret_cast<std::intptr_t>(c), c->BodyIndex(), -1, starRow, starCells, starRows)
        ->SetIndex(insertAt++);
  }
}

}  // namespace qor
