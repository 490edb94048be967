/*
 * Finds the first and last column of each heading cell that spans several columns, in passes that
 * depend on their order. PrepareUnionCrossRefs clears old results and binds unions to crosses,
 * SplitUnionsForCross settles the bound ones as heading values are made, and ResolveUnions
 * finishes the rest once the columns are laid out. The passes hand over through CrossIndex and the
 * two end pointers. Usable is kept apart from them, so a union can have both ends and still not be
 * shown.
 */
#include "reports/model/qordalvo_unions.h"

#include <algorithm>
#include <utility>

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

TUnionCol::TUnionCol(TCollection* c) : TCollectionItem(c) {
  Prop = DefaultCellProp;
  Prop.HAlign = haCenter;
  Prop.VAlign = vaNoSet;
  Prop.Wrap = wWrap;
  MergedProp = Prop;
}

void TUnionCol::Assign(TPersistent* Source) {
  auto* u = Cast<TUnionCol>(Source);
  if (!u) return TCollectionItem::Assign(Source);
  FirstRef = u->FirstRef;
  LastRef = u->LastRef;
  FirstNum = u->FirstNum;
  LastNum = u->LastNum;
  // The ends point into the source's column list, which the copy need not share, so they are not
  // taken over. The compiled caption is dropped too; DuplicateUnion compiles it again.
  FirstCol = LastCol = nullptr;
  Usable = false;
  Kind = u->Kind;
  CrossIndex = u->CrossIndex;
  CaptionText = u->CaptionText;
  Caption.reset();
  CaptionFixed = false;
  FixedCaption.clear();
  Prop = u->Prop;
  MergedProp = u->MergedProp;
  SubRows = u->SubRows;
  Sep = u->Sep;
  Height = u->Height;
  SpecEnds = u->SpecEnds;
  FirstSpec = u->FirstSpec;
  LastSpec = u->LastSpec;
}

int TUnionCol::HeadSubRows() const { return std::clamp(SubRows, 1, MaxSubRows); }

// "num: 2" gives 2. "NUM:0" gives 0, which still counts as an end by number but matches no column
// later.
std::int32_t ParseNumRef(DView text) {
  if (text.size() < 4 || !DStartsText("NUM:", text)) return -1;
  std::int32_t n = -1;
  return DTryStrToInt(TrimmedBlanks(text.substr(4)), n) ? n : -1;
}

namespace {

bool MarkupOutput(const TRF* rf) {
  return rf->RepType == rtExcel || rf->RepType == rtHTML || rf->RepType == rtRTF || rf->RepType == rtHExcel ||
         rf->RepType == rtFlatODS;
}

// Captions are compiled when they hold commands; plain ones are written as they stand.
void CompileCaption(TRF* rf, TUnionCol* u) {
  u->Caption.reset();
  u->CaptionFixed = false;
  u->FixedCaption.clear();
  const DStr& text = u->CaptionText;
  if (text.find('[') == DStr::npos && text.find('\\') == DStr::npos) return;
  if (TFormatCommands* list = CompileFormatString(text, rf, MarkupOutput(rf), false, false, true, false)) {
    list->Bind();
    u->Caption.reset(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
  }
}

// A negative number marks an end that was given by name.
bool ByName(const TUnionCol* u, bool first) { return (first ? u->FirstNum : u->LastNum) < 0; }

bool NamesAny(const std::vector<TCol*>& cols, DView ref) {
  return std::any_of(cols.begin(), cols.end(), [ref](const TCol* c) { return c && c->MatchesRef(ref); });
}

// The first of cols whose alias and field name are the reference's.
TCol* FirstMatching(const std::vector<TCol*>& cols, DView ref) {
  for (TCol* c : cols)
    if (c && c->MatchesRef(ref)) return c;
  return nullptr;
}

// The place of the first cross whose body fields name ref; -1 none.
int BodyCrossOf(TReportPart* part, DView ref) {
  for (int i = 0; i < part->Crosses.Count(); ++i)
    if (NamesAny(part->Crosses.Item(i)->BodyTemplates, ref)) return i;
  return -1;
}

}  // namespace

void PrepareUnionCrossRefs(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TUnionCols* unions = part->Unions;
  for (int i = 0; i < unions->Count(); ++i) {
    TUnionCol* u = unions->GetItem(i);
    // Copies made for heading values of an earlier build are not the script's.
    if (u->CrossIndex == TUnionCol::CopyCrossIndex) {
      // The next union slides into this place, so the index steps back to meet it.
      unions->Delete(i--);
      continue;
    }
    u->FirstCol = u->LastCol = nullptr;
    u->Kind = ucSimple;
    u->CrossIndex = -1;
    u->MergedProp = u->Prop;
    CompileCaption(rf, u);
    if (u->SpecEnds) {
      u->Usable = false;  // the special fields resolve it
      continue;
    }
    u->Usable = true;
    bool head = false;
    for (int k = 0; k < part->Crosses.Count() && !head; ++k) {
      const THors* x = part->Crosses.Item(k);
      head = (ByName(u, true) && NamesAny(x->HeadCols, u->FirstRef)) || (ByName(u, false) && NamesAny(x->HeadCols, u->LastRef));
    }
    if (head) {
      u->Kind = ucCrossHead;
      continue;
    }
    // Both ends must lie in the same cross. With the first in cross 0 and the last in cross 1 the
    // union stays unbound, and its ends are searched by name at the column layout.
    if (ByName(u, true) && ByName(u, false)) {
      const int cross = BodyCrossOf(part, u->FirstRef);
      if (cross >= 0 && cross == BodyCrossOf(part, u->LastRef)) {
        u->CrossIndex = cross;
        // A cross that gets no heading values never turns this on, so its union stays unshown.
        u->Usable = false;  // until the cross's heading values are laid out
      }
    }
  }
}

void ResolveCrossUnion(TRF* rf, TUnionCol* u, THor* head) {
  u->FirstCol = FirstMatching(head->BodyCols, u->FirstRef);
  u->LastCol = FirstMatching(head->BodyCols, u->LastRef);
  // Read now, as the heading value's own captions are: later records cannot change it (escaped
  // for the output when it is written).
  if (u->FirstCol && u->Caption) {
    // The caption is evaluated with the first end as written, before reversed ends are swapped, as
    // the current column.
    const TCurColScope current(rf, u->FirstCol);
    u->FixedCaption = EvaluateFormatString(u->CaptionText, rf, false, -1, u->FirstCol->Width, -1, false, false);
    u->CaptionFixed = true;
  }
  if (u->FirstCol && u->LastCol && u->LastCol->Index() < u->FirstCol->Index()) std::swap(u->FirstCol, u->LastCol);
  u->Usable = true;
}

// The steps are ordered: Assign copies the source's CrossIndex, so the copy mark has to come after
// it. That mark keeps the copy from being split again and lets the next prepare pass delete it.
TUnionCol* DuplicateUnion(TRF* rf, TUnionCol* u) {
  TUnionCol* copy = rf->CurPart->Unions->InsertAt(u->Index() + 1);
  copy->Assign(u);
  copy->CrossIndex = TUnionCol::CopyCrossIndex;
  CompileCaption(rf, copy);
  return copy;
}

// An end already set tells that an earlier heading value has taken the union, so this one gets a
// copy. Copies go right behind the original: after heading values 1, 2 and 3 the list holds those
// for 1, 3, 2.
void SplitUnionsForCross(TRF* rf, int crossIndex, THor* head) {
  TUnionCols* unions = rf->CurPart->Unions;
  for (int i = 0; i < unions->Count(); ++i) {
    TUnionCol* u = unions->GetItem(i);
    // A negative index must match nothing, since -1 marks unbound unions and -2 copies.
    if (u->CrossIndex != crossIndex || crossIndex < 0) continue;
    TUnionCol* target = u;
    if (u->FirstCol || u->LastCol) {
      target = DuplicateUnion(rf, u);
      ++i;  // the copy is this heading value's: not split again
    }
    ResolveCrossUnion(rf, target, head);
  }
}

void ResolveUnionCols(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TUnionCols* unions = part->Unions;
  TCols* cols = part->Cols;
  for (int i = 0; i < unions->Count(); ++i) {
    TUnionCol* u = unions->GetItem(i);
    // Ends kept from an earlier layout are not searched again.
    if ((u->FirstCol && u->LastCol) || u->SpecEnds) continue;
    const DStr first = ByName(u, true) ? UpperStr(TrimmedBlanks(u->FirstRef)) : DStr();
    const DStr last = ByName(u, false) ? UpperStr(TrimmedBlanks(u->LastRef)) : DStr();
    // A cross's head field: every heading value's body columns, a later cross over an earlier.
    for (int k = 0; k < part->Crosses.Count(); ++k) {
      const THors* x = part->Crosses.Item(k);
      // One end naming a head field is enough: both ends are then set to the cross's whole body
      // range.
      if (!(!first.empty() && NamesAny(x->HeadCols, first)) && !(!last.empty() && NamesAny(x->HeadCols, last))) continue;
      TCol* from = nullptr;
      TCol* to = nullptr;
      for (int c = 0; c < cols->Count(); ++c) {
        TCol* col = cols->GetItem(c);
        if (col->HorType != htHorBody || !col->Hor || col->Hor->Cross() != x) continue;
        if (!from) from = col;
        to = col;
      }
      if (from) {
        u->FirstCol = from;
        u->LastCol = to;
      }
    }
    for (int c = 0; c < cols->Count() && ((!u->FirstCol && !first.empty()) || (!u->LastCol && !last.empty())); ++c) {
      TCol* col = cols->GetItem(c);
      if (!u->FirstCol && !first.empty() && col->MatchesRef(first)) u->FirstCol = col;
      if (!u->LastCol && !last.empty() && col->MatchesRef(last)) u->LastCol = col;
    }
  }
  // Ends not found (and ends by number, set next) span the first column.
  TCol* firstCol = cols->Count() ? cols->GetItem(0) : nullptr;
  for (int i = 0; i < unions->Count(); ++i) {
    TUnionCol* u = unions->GetItem(i);
    if (u->SpecEnds || (u->FirstCol && u->LastCol)) continue;
    u->FirstCol = u->LastCol = firstCol;
  }
}

// Absent columns are not counted: with A, an absent B and C, "NUM:2" gives C. These ends are read
// anew at each layout, and a number out of range makes the union unusable until a layout where it
// fits.
void ResolveUnionNumRefs(TRF* rf) {
  TReportPart* part = rf->CurPart;
  std::vector<TCol*> present;
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (TCol* c = part->Cols->GetItem(i); c->Exists) present.push_back(c);
  auto nth = [&present](std::int32_t n) -> TCol* {
    return n >= 1 && static_cast<std::size_t>(n) <= present.size() ? present[static_cast<std::size_t>(n - 1)] : nullptr;
  };
  for (int i = 0; i < part->Unions->Count(); ++i) {
    TUnionCol* u = part->Unions->GetItem(i);
    if (u->SpecEnds || (u->FirstNum < 0 && u->LastNum < 0)) continue;
    if (u->FirstNum >= 0) u->FirstCol = nth(u->FirstNum);
    if (u->LastNum >= 0) u->LastCol = nth(u->LastNum);
    u->Usable = u->FirstCol && u->LastCol;
  }
}

void ResolveUnionSpecCols(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TCol* const saved = rf->CurCol;
  const auto designated = [rf, part](const TSpecFieldData& end) -> TCol* {
    rf->CurCol = nullptr;
    // Without apply the search stops at the first column found and changes no column; that column
    // is handed back through CurCol.
    return ResolveSpecField(rf, part, end, false) ? rf->CurCol : nullptr;
  };
  for (int i = 0; i < part->Unions->Count(); ++i) {
    TUnionCol* u = part->Unions->GetItem(i);
    if (!u->SpecEnds) continue;
    u->FirstCol = designated(u->FirstSpec);
    u->LastCol = designated(u->LastSpec);
    u->Usable = u->FirstCol && u->LastCol;
  }
  rf->CurCol = saved;
}

// Numbers come after names because ResolveUnionCols gives open ends the first column, which the
// number pass then replaces. Ends by special field are passed over by both.
void ResolveUnions(TRF* rf) {
  TReportPart* part = rf->CurPart;
  if (!part || part->Unions->Count() == 0) return;
  if (part->UnionsUseSpecFields) ResolveUnionSpecCols(rf);
  ResolveUnionCols(rf);
  if (part->NumberUnions) ResolveUnionNumRefs(rf);
}

void InitDalvoUnionsUnit() {
  DefineClass<TUnionCol>();
  DefineClass<TUnionCols>();
}

}  // namespace qor
