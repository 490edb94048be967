#pragma once
// Column unions (COLSPAN): one heading cell over a range of adjacent columns. An end names a
// column by field ("A.X" or "X"), by number ("NUM:2") or by special field ("~"). A union over
// body fields of a cross is repeated for every heading value of that cross; a union over a
// cross's head field spans the body columns of all its heading values. The prepare pass binds
// unions to crosses, the cross layout resolves the bound ones per heading value, the column
// layout resolves the rest; the head rows place them (the page rows).

#include <cstdint>
#include <memory>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"
#include "reports/model/qordalvo_tildefields.h"

namespace qor {

class TRF;
class TCol;
class THor;
class THors;
class TFormatCommands;

enum TTypeUnionCol : std::uint8_t { ucSimple, ucCrossHead };

class TUnionCol : public TCollectionItem {
  QOR_CLASS(TUnionCol, TCollectionItem)
  explicit TUnionCol(TCollection* c);
  // The settings of source (references, caption text, styles, sub-rows, separator); ends and
  // the compiled caption are made again by the passes.
  void Assign(TPersistent* Source) override;

  // The ends as written, and their column numbers ("NUM:" n; -1 otherwise).
  DStr FirstRef, LastRef;
  std::int32_t FirstNum = -1, LastNum = -1;
  // Resolved ends (columns of the part's list; none until resolved) and whether the union is
  // shown (both ends resolved).
  TCol* FirstCol = nullptr;
  TCol* LastCol = nullptr;
  bool Usable = false;
  TTypeUnionCol Kind = ucSimple;
  // The cross whose heading values repeat the union (its place in the part's crosses); -1 none,
  // CopyCrossIndex for a copy made for another heading value.
  static constexpr std::int32_t CopyCrossIndex = -2;
  std::int32_t CrossIndex = -1;
  // The caption as written, and compiled by the prepare pass (nil: the text as it stands). A
  // union of a heading value shows the text its caption gave when the heading value was made.
  DStr CaptionText;
  std::shared_ptr<TFormatCommands> Caption;
  bool CaptionFixed = false;
  DStr FixedCaption;
  // Its own look (the COLSPAN style sub-keys) and the look its cell is written with.
  TCellProp Prop;
  TCellProp MergedProp;
  // SUBROWS, SEP (text output: the line under the union; empty: none) and a fixed height.
  std::int32_t SubRows = 1;
  DStr Sep = "--";
  std::int32_t Height = -1;
  // An end is a special-field reference ("~"): both ends are read as special fields and
  // resolved through them only.
  bool SpecEnds = false;
  TSpecFieldData FirstSpec, LastSpec;

  // The sub-rows the union takes in a head: SUBROWS held to what a head can show.
  static constexpr std::int32_t MaxSubRows = 64;
  int HeadSubRows() const;
};

class TUnionCols : public TCollection {
  QOR_CLASS(TUnionCols, TCollection)
  TUnionCols() : TCollection(TUnionCol::StaticClass()) {}
  TUnionCol* GetItem(int i) const { return static_cast<TUnionCol*>(Items(i)); }
  TUnionCol* Add() { return static_cast<TUnionCol*>(TCollection::Add()); }
  TUnionCol* InsertAt(int i) { return static_cast<TUnionCol*>(TCollection::Insert(i)); }
};

// The column number of an end: "NUM:" (any case) and an integer gives it, anything else -1.
std::int32_t ParseNumRef(DView text);

// Prepare pass: ends cleared and compiled captions made; unions over a cross's head field are
// shown, unions over body fields of one cross are bound to it until its heading values come.
void PrepareUnionCrossRefs(TRF* rf);
// The cross layout made heading value head of the cross at place crossIndex: every union bound
// to the cross is resolved over its body columns, a copy for each heading value after the first.
void SplitUnionsForCross(TRF* rf, int crossIndex, THor* head);
// The union's ends among the heading value's body columns (reversed ends swapped); its caption
// evaluated now, while the record that made the heading value is current.
void ResolveCrossUnion(TRF* rf, TUnionCol* u, THor* head);
// A copy of the union right after it, for the next heading value (ends cleared).
TUnionCol* DuplicateUnion(TRF* rf, TUnionCol* u);
// Column layout: the ends by name of the unions not yet resolved (a cross's head field: all its
// body columns); an end still open spans the first column.
void ResolveUnionCols(TRF* rf);
// Column layout: ends by number are the n-th present column of the current order.
void ResolveUnionNumRefs(TRF* rf);
// Ends given by special fields: the columns they designate at this layout; shown when both do.
void ResolveUnionSpecCols(TRF* rf);
// Both steps of the column layout for the current part.
void ResolveUnions(TRF* rf);

void InitDalvoUnionsUnit();

}  // namespace qor
