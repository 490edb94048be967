#pragma once
// Cross-tabs: the settings a CROSS key leaves (head and body fields, cases, grid bounds) and the
// heading values a cross collects from the data or builds from its cases. A heading value is
// found by its conditions; automatic ones are kept in the order of their values, so that a record
// can look for its heading value by halving when nothing else decides.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/db/fieldtype.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"

namespace qor {

class TCol;
class TCompileCode;

enum TCrossDirection : std::uint8_t { cdRightDown, cdDownRight };

// The kinds of a heading value's condition; the signs of hsEqual .. hsInvInt01 are the texts of
// HorSignText, hsAutoEqual is "=" with one value, the last two stand for the ELSE cases.
enum THorSigns : std::uint8_t {
  hsAutoEqual, hsEqual, hsNoEqual, hsMore1, hsMore0, hsLess1, hsLess0,
  hsInt11, hsInt00, hsInt10, hsInt01, hsInvInt11, hsInvInt00, hsInvInt10, hsInvInt01,
  hsElse, hsElseAuto,
};
// "" for hsAutoEqual, "=" .. ")[" for the others up to hsInvInt01.
DView HorSignText(THorSigns sign);
// Signs hsMore1 .. hsInvInt01 that take an interval of two values.
inline bool IsIntervalSign(THorSigns s) { return s >= hsInt11 && s <= hsInvInt01; }

// A condition as a CASE gave it: the sign and the texts of its value (for "=" and "<>" a list
// separated by ",") and of an interval's second end.
struct TCrossCaseStringCond {
  THorSigns Sign = hsAutoEqual;
  DStr Value1, Value2;
};

// A CASE, CASESBYTABLE or ELSE of a cross: one condition per head value and the captions of the
// body columns (separated by ","). An ELSE has the single condition hsElse (AllInOne) or
// hsElseAuto (AutoCross).
struct TCrossCase {
  std::vector<TCrossCaseStringCond> Conds;
  DStr Captions;
  bool IsAutoElse() const { return Conds.size() == 1 && Conds[0].Sign == hsElseAuto; }
};

// Reads a CASE's conditions text: conditions separated by ";", each a sign, ":" and its value.
// False (conds unchanged) when a condition has no valid sign or there is none.
bool ParseCrossCaseConds(DView text, std::vector<TCrossCaseStringCond>& conds);

// A condition of a heading value with its values in the head field's type.
struct TCrossCaseCond {
  THorSigns Sign = hsAutoEqual;
  Variant Value1, Value2;
  std::vector<Variant> ValueList;  // "=" and "<>"
};
// The condition of a case with its values read for the head field's type (ftUnknown: the
// literals of an argument list); "=" with one value becomes hsAutoEqual.
TCrossCaseCond ConvertCrossCaseCond(const TCrossCaseStringCond& c, TFieldType type);

class THors;
struct THeadIndex;

// One heading value of a cross.
class THor : public TCollectionItem {
  QOR_CLASS(THor, TCollectionItem)
  explicit THor(TCollection* c) : TCollectionItem(c) {}
  THors* Cross() const;
  std::vector<TCrossCaseCond> Conds;
  // Its copies of the cross's body columns, in body-field order (columns of the part's list).
  std::vector<TCol*> BodyCols;
  bool Ready = true;  // false for a filler: it matches nothing
  bool IsCase = false;
  std::int32_t RecordCount = 0;  // above 0: the heading value is used
  bool HeadMark = false;
  // Takes the record of the row being read: set for the held-back heading value when a packed
  // row starts with the record that ended the row before.
  bool Receiving = false;
  // Whether value v meets condition c (hsElse and hsElseAuto are decided by the cross).
  static bool TestCond(const TCrossCaseCond& c, const Variant& v);
  // The head values 0 .. lastIndex against the conditions (see THors::SortsBefore).
  bool Matches(const std::vector<Variant>& values, int lastIndex);
  // The column unions bound to its cross were resolved over its body columns.
  bool UnionsSplit = false;
  // Records of the row being read it took (preview): listed in its cross's RowHeads while above 0.
  std::int32_t RowRecords = 0;
  // show: the body columns take back the presence the keys gave them; else they go.
  void ShowBodyCols(bool show);
  // The output cells its body columns take: the mask spans of those the keys let exist.
  int BodyColsWidth() const;
};

// One cross of a part: its key settings, its cases and its heading values (the items).
class THors : public TCollection {
  QOR_CLASS(THors, TCollection)
  THors() : TCollection(THor::StaticClass()) {}
  THor* GetItem(int i) const { return static_cast<THor*>(Items(i)); }
  // The key settings and the cases of source; no heading value.
  void AssignSettings(const THors& source);

  // ---- set by the keys
  DStr HeadFields, BodyFields, OrderByFields;
  std::int32_t CrossIndex = 0;
  bool OrderAsc = true, ArrangeXYXY = false, AutoCases = true;
  std::int32_t MainHeadCount = 1;
  std::int32_t MinCols = -1, MaxCols = -1, MinRows = -1, MaxRows = -1;
  TCrossDirection Direction = cdRightDown;
  bool FillEmpty = true;
  DStr HeadFormulaText;
  std::shared_ptr<TCompileCode> HeadFormula;
  std::vector<TCrossCase> Cases;
  bool SingleRow = true;
  // The CROSS finish: a cross whose only cases are AutoCross ones is automatic, SingleRow is
  // decided and FILLEMPTY goes when no grid bound is given.
  void FinishKeys();

  // ---- the heading values
  bool SortsBefore = false, Started = false, AwaitFirst = false;
  std::int32_t KeyHeadCount = 1;
  bool Exclusive = false, AutoElse = false, SortedSearch = false, Ordered = false, MixedCases = false;
  std::int32_t ElseIndex = -1;
  // The positions among the head values of the order-by fields ({0} without ORDERBY).
  std::vector<std::int32_t> OrderList{0};
  THor* CurrentHead = nullptr;
  // The heading value of the record held back at a packed row's end (its count taken back).
  THor* HeldBack = nullptr;
  // Set by the prepare pass: the source of the first head column (-1 before), the head columns
  // (one per head value: the key ones, then those read for ORDERBY only), the body columns the
  // heading values copy (in body-field order) and the head values of the current record.
  std::int32_t SourceIndex = -1;
  std::vector<TCol*> HeadCols, BodyTemplates;
  std::vector<Variant> Values;

  // Called for every heading value made by AddHead, with the reference it copies and where it
  // went (after it or before it): the column model inserts the body columns there.
  std::function<void(THor* made, THor* reference, bool after, bool filler)> OnHeadAdded;
  // Called when a heading value takes the record (its body columns read their values).
  std::function<void(THor* head)> OnTakeRecord;
  // Called when a record made a heading value that is no case, after it took the record: the
  // column unions bound to the cross are resolved over its body columns.
  std::function<void(THor* head)> OnSplitUnions;
  // The head texts of the body fields (one per field; empty: none) that automatic heading values
  // evaluate on their first record; beside cases, those the cases do not replace.
  std::vector<DStr> Captions;
  // The heading values that took a record of the row being read (the preview lists their body
  // columns in the group's saved head).
  std::vector<THor*> RowHeads;
  // Lists a body column in the part's current saved head (installed by the passes).
  std::function<void(TCol*)> ListInSavedHead;
  // The next heading value from pos on that received a record (pos moves past it); none at the end.
  THor* NextUsedHead(int& pos) const;
  // The body columns of every heading value that received a record, each given to add.
  void AddUsedColsToSavedHead(const std::function<void(TCol*)>& add) const;

  // The first heading value whose conditions hold; stops early for an automatic cross once the
  // record sorts before the heading value just tested.
  THor* FindMatching(const std::vector<Variant>& values, int lastIndex);
  // The heading value that takes the record, made when the cross makes one; none when the record
  // has no heading value in this cross.
  THor* FindOrCreateHead(const std::vector<Variant>& values, int lastIndex);
  THor* AddHead(THor* reference, bool after, const std::vector<Variant>& values, int lastIndex, bool takeRecord,
                bool filler, bool isCase);
  THor* AddAutoHeadAtElse(const std::vector<Variant>& values, int lastIndex);
  THor* AddFiller();
  void TakeRecord(THor* head);
  // The heading values from the cases (the template heading value, item 0, becomes the first);
  // types: the head fields' types, one per head value.
  void BuildCaseHeads(const std::vector<TFieldType>& types);
  void CheckExclusive();
  // Searching by halving needs heading values kept in the order of their values: an automatic,
  // exclusive cross with ORDERBY, without fillers and an automatic ELSE.
  void DecideSortedSearch() { SortedSearch = AutoCases && Exclusive && !FillEmpty && !AutoElse && Ordered; }
  bool HeadsOverlap(THor* a, THor* b);
  // The automatic cross's template heading value takes the first record.
  void TakeFirstRecord(const std::vector<Variant>& values);
  // The grid of n heading values under the bounds.
  void CalcGrid(int n, int& cols, int& rows) const;
  // Fillers up to the grid's places (only with FILLEMPTY and not in one row).
  void FillGrid();
  int UsedHeadCount() const;

  // Moves the body columns of the first heading value (the ones the column order knows) to the
  // places from pos on, in body-field order; one standing before pos closes up to it. Returns the
  // place after them.
  int PlaceBodyCols(int pos);
  const std::vector<TCol*>& FirstBodyCols() const;

  // An automatic cross without ORDERBY keeps its heading values in data order: a record finds its
  // own through an index of their head values instead of walking them all. Off: always walked
  // (the same heading values either way).
  bool IndexedSearch = true;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  std::shared_ptr<THeadIndex> FHeadIndex;
  // The index's answer; answered false when it cannot give one (then the walk decides).
  THor* FindByIndex(const std::vector<Variant>& values, int lastIndex, bool& answered);
  bool BelongsBefore() const { return OrderAsc == SortsBefore; }
  THor* FindBySearch(const std::vector<Variant>& values, int lastIndex);
  THor* FindByWalk(const std::vector<Variant>& values, int lastIndex);
};

// The crosses of a part, in CROSS order (owned).
class TCrossList {
 public:
  TCrossList() = default;
  TCrossList(const TCrossList&) = delete;
  TCrossList& operator=(const TCrossList&) = delete;
  ~TCrossList() { Clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  THors* Item(int i) const { return FItems[static_cast<std::size_t>(i)]; }
  THors* Add();
  void Clear();
  // Copies of the settings and cases of source's crosses.
  void AssignSettings(const TCrossList& source);

 private:
  std::vector<THors*> FItems;
};

void InitDalvoHorsUnit();

}  // namespace qor
