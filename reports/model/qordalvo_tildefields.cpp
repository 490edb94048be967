/*
 * Turns column keys aimed at a cross's body field by a "~" reference into changes of real columns,
 * once those columns exist. AddSpecField stores key, arguments and parsed reference in the part;
 * ApplySpecFields later puts the saved looks back, resolves each stored field and applies its key.
 * The steps talk through the run form's current column: ResolveSpecField sets it,
 * ApplySpecFieldKey reads it. Fields act in list order, so one that hides or moves a column
 * changes what a position means for those after it.
 */
#include "reports/model/qordalvo_tildefields.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/language/qordalvo_textmarkup.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"

namespace qor {

// Data is copied whole, so source and copy share one compiled formula. A source of another class
// is left to the base.
void TSpecField::Assign(TPersistent* Source) {
  if (auto* s = Cast<TSpecField>(Source)) {
    Data = s->Data;
    return;
  }
  TCollectionItem::Assign(Source);
}

// Key and arguments come from the running call, so call this while that occurrence is current.
// Mask and the COLORDER fields keep their defaults; with a mask of 0 the style keys change
// nothing, so the caller has to fill it through the returned item.
TSpecField* AddSpecField(TRF* rf, DView item) {
  TReportPart* part = rf->CurPart;
  if (!part->SpecFields) part->SpecFields = New<TSpecFields>();
  TSpecField* f = part->SpecFields->Add();
  part->HasSpecFields = true;
  TSpecFieldData& d = f->Data;
  d.Key = rf->Pars ? rf->Pars->ExecKey : -1;
  ParseSpecFieldRef(rf, item, d);
  const int count = d.Key >= 0 ? KeyDefs[d.Key].ArgCount : 0;
  for (int i = 2; i <= count; ++i) d.Args.push_back(rf->ArgAt(i));
  return f;
}

void ParseSpecFieldRef(TRF* rf, DView reference, TSpecFieldData& data) {
  const TColRef ref = ParseColRef(reference);
  data.Alias = ref.Source.empty() ? DStr("A") : ref.Source;
  data.FieldName = ref.Field;
  data.Selector = ref.Prefix;
  data.Code.reset();
  data.Value = Variant();
  data.Number = 0;
  const DStr selector = TrimmedBlanks(ref.Prefix);
  const DStr upper = UpperStr(selector);
  std::int32_t n = 0;
  // The order of the tests matters: a bare 2020 is taken as a position, so a numeric head value
  // needs a character before it, as in "#2020", which is dropped to leave 2020.
  if (upper == "L") {
    data.Kind = sftLast;
  } else if (DTryStrToInt(upper, n)) {
    data.Kind = sftByNum;
    data.Number = n;
  } else if (!selector.empty() && selector[0] == '=') {
    // The text after "=" is the expression (an assignment cannot start with "="); compiled as
    // written, so that its texts keep their case.
    data.Kind = sftByFormula;
    data.Code.reset(CompileExpression(rf, DView(selector).substr(1)));
  } else {
    // The head value as written: a text keeps its case, as the heading values do.
    data.Kind = sftByHeadVal;
    data.Value = selector.size() > 1 ? TextToVariant(TrimmedBlanks(DView(selector).substr(1))) : Variant(std::string());
  }
}

// The search does not stop at a match, so a later body field or cross replaces an earlier one. The
// index found in the first heading value's columns then serves for the cross's other heading
// values too.
bool FindSpecBodyField(TReportPart* part, const TSpecFieldData& data, THors*& cross, int& bodyIndex) {
  cross = nullptr;
  bodyIndex = -1;
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    if (x->Count() == 0) continue;
    const std::vector<TCol*>& body = x->GetItem(0)->BodyCols;
    for (std::size_t b = 0; b < body.size(); ++b) {
      const TCol* c = body[b];
      if (!c || DCompareText(DView(&c->Alias, 1), data.Alias) != 0 || DCompareText(c->FieldName, data.FieldName) != 0)
        continue;
      cross = x;
      bodyIndex = static_cast<int>(b);
    }
  }
  return cross != nullptr;
}

namespace {

// The heading value's body column of that index; nil when it has none.
TCol* BodyColOf(const THor* h, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < h->BodyCols.size() ? h->BodyCols[static_cast<std::size_t>(index)]
                                                                             : nullptr;
}

// A present body column of the cross that is its heading value's body column of that index.
bool IsCrossBodyCol(const TCol* c, const THors* cross, int index) {
  return c->Exists && c->Hor && c->Hor->Cross() == cross && BodyColOf(c->Hor, index) == c;
}

// Conds must not be empty; the search by head value tests that before calling. A list of equal
// values is represented by its first.
Variant HeadValueOf(const THor* h) {
  const TCrossCaseCond& cond = h->Conds.front();
  return cond.Sign == hsEqual && !cond.ValueList.empty() ? cond.ValueList.front() : cond.Value1;
}

bool FormulaHolds(const TSpecFieldData& data) {
  if (!data.Code) return false;
  Variant r;
  data.Code->Execute(r);
  return !r.IsEmpty() && !r.IsNull() && r.AsBoolean();
}

}  // namespace

bool ResolveSpecField(TRF* rf, TReportPart* part, const TSpecFieldData& data, bool apply) {
  THors* cross = nullptr;
  int index = -1;
  if (!FindSpecBodyField(part, data, cross, index)) return false;
  bool found = false;
  // CurCol is set first because ApplySpecFieldKey takes its column from there.
  auto designate = [&](TCol* c) {
    rf->CurCol = c;
    found = true;
    if (apply) ApplySpecFieldKey(rf, part, data);
  };
  TCols* cols = part->Cols;
  switch (data.Kind) {
    case sftByHeadVal:
      // Walks the heading values, not the column list, so a COLORDER that moves columns does not
      // upset the loop. Unless the cross is exclusive, applying goes on after a match and reaches
      // each equal heading value.
      for (int i = 0; i < cross->Count(); ++i) {
        const THor* h = cross->GetItem(i);
        TCol* c = BodyColOf(h, index);
        if (!c || h->Conds.empty() || !VarSameValue(HeadValueOf(h), data.Value)) continue;
        designate(c);
        if (!apply || cross->Exclusive) break;
      }
      break;
    case sftByNum: {
      int n = 0;
      for (int i = 0; i < cols->Count(); ++i) {
        TCol* c = cols->GetItem(i);
        // Only present body columns raise the count, as the first test cuts the expression short.
        // With such columns at places 2, 4 and 6 and the one at 4 absent, number 2 gives place 6;
        // number 0 gives none.
        if (!IsCrossBodyCol(c, cross, index) || ++n != data.Number) continue;
        designate(c);
        break;
      }
      break;
    }
    case sftLast:
      for (int i = cols->Count() - 1; i >= 0; --i) {
        TCol* c = cols->GetItem(i);
        if (!IsCrossBodyCol(c, cross, index)) continue;
        designate(c);
        break;
      }
      break;
    case sftByFormula:
      for (int i = 0; i < cross->Count(); ++i) {
        TCol* c = BodyColOf(cross->GetItem(i), index);
        if (!c) continue;
        rf->CurCol = c;
        if (!FormulaHolds(data)) continue;
        designate(c);
        if (!apply) break;
      }
      // Without a designation the column tried last is not the answer.
      if (!found) rf->CurCol = nullptr;
      break;
  }
  return found;
}

namespace {

// Layers of the mask: body 4, head 1 (every level), total 2 (every level).
template <class F>
void ForSpecLayers(TCol* c, std::uint32_t mask, F f) {
  if (mask & 4) f(c->BodyProp);
  if (mask & 1)
    for (TCellPropAndPointer& h : c->HeadProps) f(h.Prop);
  if (mask & 2)
    for (TCellProp& t : c->TotalProps) f(t);
}

std::int16_t* SideOf(TMargs& m, int side) {
  switch (side) {
    case 0: return &m.Left;
    case 1: return &m.Top;
    case 2: return &m.Right;
    default: return &m.Bottom;
  }
}

// COLORDER: the designated column moves after the ordinary item before its "~" item, after the
// column the previous "~" item placed, or behind the numbering columns put first.
// A special field designating several columns keeps them in the order designated.
void MoveSpecColumn(TReportPart* part, const TSpecFieldData& data, TCol* c) {
  TCols* cols = part->Cols;
  // The target place, counted with the column still in the list; -1 leaves it where it stands. To
  // put B after D in A B C D E, p is 4 and B stands at 1, so it goes to 3, giving A C D B E.
  int p = -1;
  if (data.FollowsSpecItem || part->SpecOrderOwner == &data) {
    p = part->SpecOrderPos >= 0 ? part->SpecOrderPos + 1 : -1;
  } else if (!data.PrecedingItem.empty()) {
    const int i = cols->IndexOfRef(data.PrecedingItem, 0);
    p = i >= 0 ? i + 1 : cols->Count();
  } else {
    p = part->NumberingColsFirst;
  }
  // The owner is known by the address of its data, so the next column of the same field continues
  // behind this one; a copy of the data would not be recognised.
  part->SpecOrderOwner = &data;
  // Taking the column out shifts the ones after it: one standing before p goes to p - 1.
  if (const int at = c->Index(); p >= 0 && at != p) c->SetIndex(std::clamp(at < p ? p - 1 : p, 0, cols->Count() - 1));
  part->SpecOrderPos = c->Index();
}

}  // namespace

void ApplySpecFieldKey(TRF* rf, TReportPart* part, const TSpecFieldData& data) {
  TCol* c = rf->CurCol;
  if (!c) return;
  const DStr value = data.Args.empty() ? DStr() : data.Args[0];
  const std::uint32_t mask = data.Mask;
  switch (data.Key) {
    case keyCellFormat: {
      // For this key the bits above the layers are value types: a designated column of a type not
      // asked for keeps its format.
      if (!(mask & static_cast<std::uint32_t>(ColumnTypeBit(c)))) return;
      // The whole text, prefix and all; the HTML writers take it inside a quoted CSS value.
      DStr format;
      if (rf->RepType == rtFlatODS) format = value;
      else EscapeForCss(value, format);
      ForSpecLayers(c, mask, [&](TCellProp& p) { p.FormatText = format; });
      return;
    }
    case keyCellWrap: {
      if (!(mask & static_cast<std::uint32_t>(ColumnTypeBit(c)))) return;
      const TWrap w = StrToWrap(TrimmedBlanks(value));
      ForSpecLayers(c, mask, [&](TCellProp& p) { p.Wrap = w; });
      return;
    }
    case keyColOrder:
      MoveSpecColumn(part, data, c);
      return;
    case keyHide:
      // Live and saved flag are set alike, so both give the same answer. A later field by position
      // or "L" passes over this column.
      c->Exists = c->SavedExists = false;
      return;
    case keyCols:
      // The outcome also depends on the report type. Hiding keeps the column present, so positions
      // still count it; deleting takes it out of the count.
      switch (ResolveRowHideType(rf->RepType, StrToRowHideType(TrimmedBlanks(value)))) {
        case rhtHide:
          c->Exists = c->SavedExists = true;
          c->Hidden = c->SavedHidden = true;
          return;
        case rhtShow:
          c->Exists = c->SavedExists = true;
          c->Hidden = c->SavedHidden = false;
          return;
        case rhtDel:
          c->Exists = c->SavedExists = false;
          return;
        default:
          return;
      }
    case keyColsLevel: {
      std::int32_t level = -1;
      if (!DTryStrToInt(TrimmedBlanks(value), level)) level = -1;
      c->OutlineLevel = c->SavedOutlineLevel = level;
      return;
    }
    case keyColor: {
      const TRepColor color = StrToRepColor(TrimmedBlanks(value));
      ForSpecLayers(c, mask, [&](TCellProp& p) { p.FontColor = color; });
      return;
    }
    case keyBgColor: {
      const TRepColor color = StrToRepColor(TrimmedBlanks(value));
      ForSpecLayers(c, mask, [&](TCellProp& p) { p.BgColor = color; });
      return;
    }
    case keyBorder: {
      const DStr text = TrimmedBlanks(value);
      if (text.empty()) return;
      const double w = StrToMeasure(text, rf->ScriptUnit, rf->OutputUnit, part->CharWidth);
      // NaN would pass through the clamp, and converting it to an integer is undefined, so it has
      // to stop here. Other widths are rounded, then held to the 16-bit range: 40000 becomes
      // 32767, -5 becomes -1.
      if (!std::isfinite(w)) return;
      const auto width = static_cast<std::int16_t>(std::clamp<double>(std::round(w), -1, 32767));
      for (int side = 0; side < 4; ++side) {
        // The side bits are left 8, top 16, right 32 and bottom 64. A mask of 44 (4 + 8 + 32) sets
        // the body's left and right borders only.
        if (!(mask & (8u << side))) continue;
        ForSpecLayers(c, mask, [&](TCellProp& p) { *SideOf(p.Borders.Widths, side) = width; });
      }
      return;
    }
    default:
      return;
  }
}

void RestoreSpecStyles(TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    // A column's first pass only records its looks, so it must come before a special field changes
    // them; later passes write the record back. Presence, hiding, outline level and order are not
    // part of the record.
    if (!c->SpecStylesSaved) {
      c->SpecStylesSaved = true;
      c->SpecBodyProp = c->BodyProp;
      c->SpecHeadProps.clear();
      for (const TCellPropAndPointer& h : c->HeadProps) c->SpecHeadProps.push_back(h.Prop);
      c->SpecTotalProps = c->TotalProps;
      continue;
    }
    c->BodyProp = c->SpecBodyProp;
    for (std::size_t l = 0; l < c->HeadProps.size() && l < c->SpecHeadProps.size(); ++l)
      c->HeadProps[l].Prop = c->SpecHeadProps[l];
    for (std::size_t l = 0; l < c->TotalProps.size() && l < c->SpecTotalProps.size(); ++l)
      c->TotalProps[l] = c->SpecTotalProps[l];
  }
}

namespace {

// Keys that place, hide or outline columns act at the layout only: applied again for a record, a
// column left out would make "L" or a position designate the next one, row by row.
bool ChangesLayout(int key) { return key == keyHide || key == keyCols || key == keyColsLevel || key == keyColOrder; }

}  // namespace

void ApplySpecFields(TRF* rf, TReportPart* part, bool fromLayout) {
  if (!part->HasSpecFields || !part->SpecFields) return;
  if (fromLayout) part->SpecFieldsLaidOut = true;
  else if (!part->SpecFieldsLaidOut) return;
  RestoreSpecStyles(part);
  if (part->Crosses.Count() == 0) return;
  TCol* saved = rf->CurCol;
  // Placing starts afresh in each pass; an owner or place left from the last one would make a
  // field continue behind a column placed then.
  part->SpecOrderPos = -1;
  part->SpecOrderOwner = nullptr;
  for (int i = 0; i < part->SpecFields->Count(); ++i) {
    const TSpecFieldData& d = part->SpecFields->GetItem(i)->Data;
    if (!fromLayout && ChangesLayout(d.Key)) continue;
    rf->CurCol = nullptr;
    ResolveSpecField(rf, part, d, true);
  }
  // Gives the caller back the current column that the fields replaced.
  rf->CurCol = saved;
}

void InitDalvoSpecFieldsUnit() {
  DefineClass<TSpecField>();
  DefineClass<TSpecFields>();
}

}  // namespace qor
