#pragma once
// The small lists the key handlers and the writers share: the RTF colour table, named text
// inserts (frames), IFMORELINES rules, range-to-value lists, database links, spreadsheet sheet
// names and the key entries stored for the prepare pass.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_types.h"
#include "platform/rtl/variant.h"

namespace qor {

class TRF;
class TFormatCommands;
class TCompileCode;

// ---- colours

class TRepColorItem : public TCollectionItem {
  QOR_CLASS(TRepColorItem, TCollectionItem)
  explicit TRepColorItem(TCollection* c) : TCollectionItem(c) {}
  TRepColor Color = 0;
};

// A colour's RTF index is its position, from 0; no leading automatic entry.
class TRepColors : public TCollection {
  QOR_CLASS(TRepColors, TCollection)
  TRepColors() : TCollection(TRepColorItem::StaticClass()) {}
  TRepColorItem* GetItem(int i) const { return static_cast<TRepColorItem*>(Items(i)); }
  int IndexOf(TRepColor color) const;  // -1 when missing
  // The colour's entry, appended when missing; NoRepColor gives nil and adds nothing.
  TRepColorItem* FindOrAdd(TRepColor color);
  DStr IndexStr(TRepColor color);
  void AppendCf(DStr& text, TRepColor color);
  void BuildColorTable(DStr& text) const;
  void AppendCellBorders(DStr& text, const TBorders& borders);

 private:
  // colour → index, kept with the list (colours are only appended; a count that differs tells
  // that the list was changed otherwise and the index is made again).
  mutable std::unordered_map<TRepColor, int> FIndex;
};
// The RTF word of a border line style ("s", "dot" ...).
DView RTFLineStyleWord(TLineStyle style);

// ---- frames

class TReportFrame : public TCollectionItem {
  QOR_CLASS(TReportFrame, TCollectionItem)
  explicit TReportFrame(TCollection* c) : TCollectionItem(c) {}
  DStr Name, Text, Text2;
  bool Flag1 = false, Flag2 = false;
  TFormatCommands* Compiled = nullptr;  // not owned here: the format-string unit frees it
};

class TReportFrames : public TCollection {
  QOR_CLASS(TReportFrames, TCollection)
  TReportFrames() : TCollection(TReportFrame::StaticClass()) {}
  TReportFrame* GetItem(int i) const { return static_cast<TReportFrame*>(Items(i)); }
  TReportFrame* SetFrame(DView name, DView text, DView text2, bool flag1, bool flag2);
  TReportFrame* FindByName(DView name) const;
};

// ---- IFMORELINES

class TIfMoreLine : public TCollectionItem {
  QOR_CLASS(TIfMoreLine, TCollectionItem)
  explicit TIfMoreLine(TCollection* c) : TCollectionItem(c) {}
  void Assign(TPersistent* Source) override;
  DStr Pattern;
  bool Kind = false;
  std::int32_t LineCount = 0;
  DStr SepText1, SepText2;
};

class TIfMoreLines : public TCollection {
  QOR_CLASS(TIfMoreLines, TCollection)
  TIfMoreLines() : TCollection(TIfMoreLine::StaticClass()) {}
  TIfMoreLine* GetItem(int i) const { return static_cast<TIfMoreLine*>(Items(i)); }
  TIfMoreLine* AddRule(DView pattern, bool kind, int count, DView left, DView right);
  // From the last rule back, the first of the kind whose pattern names the column source.field.
  TIfMoreLine* FindFor(bool kind, DView source, DView field) const;
};

// ---- ranges

class TValOnDiap : public TCollectionItem {
  QOR_CLASS(TValOnDiap, TCollectionItem)
  explicit TValOnDiap(TCollection* c) : TCollectionItem(c) {}
  std::int32_t From = 0, To = 0, Value = 0;
};

class TValOnDiaps : public TCollection {
  QOR_CLASS(TValOnDiaps, TCollection)
  TValOnDiaps() : TCollection(TValOnDiap::StaticClass()) {}
  TValOnDiap* GetItem(int i) const { return static_cast<TValOnDiap*>(Items(i)); }
  TValOnDiap* AddRange(int from, int to, int value);
  TValOnDiap* InsertRange(int index, int from, int to, int value);
  // from..to takes value: the list stays ordered by range start without overlaps, the ranges it
  // covers go, those it reaches into are cut (one it lies inside is split around it).
  TValOnDiap* SetRange(int from, int to, int value);
  int ValueAt(int x, int def) const;
  int MaxTo() const;
};

// ---- database links (the DB key makes no connection; access goes through the data keys)

class TDBLink : public TCollectionItem {
  QOR_CLASS(TDBLink, TCollectionItem)
  explicit TDBLink(TCollection* c) : TCollectionItem(c) {}
  void BeforeDestruction() override;
};

class TDBLinks : public TCollection {
  QOR_CLASS(TDBLinks, TCollection)
  TDBLinks() : TCollection(TDBLink::StaticClass()) {}
  TDBLink* Current() const { return FCurrent ? FCurrent : FDefault; }
  bool IsCurrent(const TDBLink* link) const { return link && Current() == link; }
  TDBLink* Connect(DView alias, DView user, DView password, TRF* rf);
  TDBLink* SelectByName(DView name);
  TDBLink* FindByName(DView name) const;

 private:
  friend class TDBLink;
  TDBLink* FCurrent = nullptr;
  TDBLink* FDefault = nullptr;
};

// ---- sheet names

class TSheetNames {
 public:
  int CurSheetNum() const { return static_cast<int>(FNames.size()) + 1; }
  bool IsFree(DView name) const;
  DStr AddUnique(DView name);
  int Count() const { return static_cast<int>(FNames.size()); }
  const DStr& Name(int i) const { return FNames[static_cast<std::size_t>(i)]; }
  void Clear() { FNames.clear(); }

 private:
  std::vector<DStr> FNames;
};

// ---- key entries kept for the prepare pass

class TprepArgsKey : public TCollectionItem {
  QOR_CLASS(TprepArgsKey, TCollectionItem)
  explicit TprepArgsKey(TCollection* c) : TCollectionItem(c) {}
  TKeys Key{};
  int ArgCount = 0;
  std::array<DStr, 3> Args;
  std::int32_t Level = 0;
};

class TprepArgsKeys : public TCollection {
  QOR_CLASS(TprepArgsKeys, TCollection)
  TprepArgsKeys() : TCollection(TprepArgsKey::StaticClass()) {}
  TprepArgsKey* GetItem(int i) const { return static_cast<TprepArgsKey*>(Items(i)); }
  TprepArgsKey* Add1(TKeys key, DView a1);
  TprepArgsKey* Add2(TKeys key, DView a1, DView a2);
  TprepArgsKey* Add3(TKeys key, DView a1, DView a2, DView a3);
};

// Stores the key with its arguments in the current part's prepare entries: the first argument,
// then one or two more as the key table's argument count says; expanded through the
// format-string interpreter with expand, else as written.
TprepArgsKey* SavePrepArgsKey(TRF* rf, TKeys key, int level, bool expand);
// The last stored entry's level: the occurrence's layer and type bits (CELLFORMAT, CELLWRAP) or
// COLSIF's LEVEL.
void SetLastPrepArgsLevel(TRF* rf, std::int32_t level);

// ---- marks (MARK): conditional looks of cells and rows

// A CASE (or ELSE) of a mark: the values it matches, the columns, levels and layers it formats,
// what it sets, and the row action it asks for.
struct TMarkCaseRec {
  std::vector<Variant> Values;
  DStr Fields;
  std::vector<std::int32_t> Levels;
  TSGroupLayer Layers;
  TCellProp CellProp = DefaultCellProp;
  bool CurColOnly = false;  // the field list names CURCOL: only the column evaluated for
  TRowHideType RowHide = rhtNone;
  std::int32_t MarkLevel = -1;
};

class TMarkCase : public TCollectionItem {
  QOR_CLASS(TMarkCase, TCollectionItem)
  explicit TMarkCase(TCollection* c) : TCollectionItem(c) {}
  void Assign(TPersistent* Source) override;
  TMarkCaseRec Rec;
};

class TMarkCases : public TCollection {
  QOR_CLASS(TMarkCases, TCollection)
  TMarkCases() : TCollection(TMarkCase::StaticClass()) {}
  TMarkCase* GetItem(int i) const { return static_cast<TMarkCase*>(Items(i)); }
  TMarkCase* Add() { return static_cast<TMarkCase*>(TCollection::Add()); }
};

class TMark : public TCollectionItem {
  QOR_CLASS(TMark, TCollectionItem)
  explicit TMark(TCollection* c);
  ~TMark() override;
  void Assign(TPersistent* Source) override;
  std::int32_t ForLevel = -1;  // -1: a row mark; else the level of FORLEVEL
  // The compiled formula, compiled once when the key runs (shared by copies of the part).
  std::shared_ptr<TCompileCode> Code;
  DStr ForFields;
  TMarkCases* Cases;  // owned
  bool HasElse = false;
  TMarkCaseRec ElseCase;
};

class TMarks : public TCollection {
  QOR_CLASS(TMarks, TCollection)
  TMarks() : TCollection(TMark::StaticClass()) {}
  TMark* GetItem(int i) const { return static_cast<TMark*>(Items(i)); }
  TMark* Add() { return static_cast<TMark*>(TCollection::Add()); }
};

// A CASE's or ELSE's field argument: parts split at ";", "LEVELS:" (any case) the levels, "LAYERS:"
// the layers, the rest the field list. No levels: the mark's own level; "*": every level 0 ..
// levelCount - 1; else the comma-separated integers of 0 or more. No layers: the head and tail
// rows (HHead, HTotal, THead, TTotal); else "*" starts from those and Body, and each other
// comma-separated word adds its layer, or removes it with "-" (words naming no layer: ignored).
void ReadMarkFieldArg(TMarkCaseRec& rec, DView text, std::int32_t markLevel, std::int32_t levelCount);

void InitDalvoRepClassesUnit();

}  // namespace qor
