#pragma once
// Special fields: a column reference with "~" names the body column of a cross's body field under
// a heading value (by its head value, by its place among the present ones, the last one, or every
// one a formula holds for) before the cross's columns exist. A column key given with such a
// reference is kept here and applied to the designated columns at every layout of the part's
// columns, always over the looks the columns had before any special field.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"

namespace qor {

class TRF;
class TReportPart;
class TCompileCode;
class TCol;
class THors;

enum TSpecFieldType : std::uint8_t { sftByHeadVal, sftByNum, sftLast, sftByFormula };

struct TSpecFieldData {
  std::int32_t Key = -1;
  // The occurrence's layer and option bits (head 1, total 2, body 4; BORDER's sides 8 .. 64; the
  // value types of CELLFORMAT and CELLWRAP 8 .. 128).
  std::uint32_t Mask = 0;
  DStr Alias = "A", FieldName;  // upper case
  DStr Selector;                // the text before "~", as written
  TSpecFieldType Kind = sftByHeadVal;
  std::int32_t Number = 0;
  Variant Value;
  std::shared_ptr<TCompileCode> Code;  // shared by copies of the part
  std::vector<DStr> Args;              // the key's further arguments, expanded
  // COLORDER: the ordinary item before it (empty when first or after another "~" item) and
  // whether a "~" item stood right before it.
  DStr PrecedingItem;
  bool FollowsSpecItem = false;
};

class TSpecField : public TCollectionItem {
  QOR_CLASS(TSpecField, TCollectionItem)
  explicit TSpecField(TCollection* c) : TCollectionItem(c) {}
  void Assign(TPersistent* Source) override;
  TSpecFieldData Data;
};

class TSpecFields : public TCollection {
  QOR_CLASS(TSpecFields, TCollection)
  TSpecFields() : TCollection(TSpecField::StaticClass()) {}
  TSpecField* GetItem(int i) const { return static_cast<TSpecField*>(Items(i)); }
  TSpecField* Add() { return static_cast<TSpecField*>(TCollection::Add()); }
};

// A "~" item of the running key occurrence: the part's list is made when needed and a special
// field added with the occurrence's key, the parsed reference and the key's further arguments.
TSpecField* AddSpecField(TRF* rf, DView item);
// [option "?"] selector "~" [kind ":"] [alias "."] field: "L" the last, an integer the n-th, "="
// a formula, else a head value from the selector's second character on ("#2020", "#'янв'").
void ParseSpecFieldRef(TRF* rf, DView reference, TSpecFieldData& data);
// The cross and the body-field index the special field names (the last matching body field of
// the first heading value, crosses in order); false when none.
bool FindSpecBodyField(TReportPart* part, const TSpecFieldData& data, THors*& cross, int& bodyIndex);
// Designates the columns: with apply, the key is applied to each with it as the run form's
// current column; without, the search stops at the first column found (which stays current).
// True when some column was designated.
bool ResolveSpecField(TRF* rf, TReportPart* part, const TSpecFieldData& data, bool apply);
// The key on the run form's current column.
void ApplySpecFieldKey(TRF* rf, TReportPart* part, const TSpecFieldData& data);
// The looks of every column as before any special field (kept the first time).
void RestoreSpecStyles(TReportPart* part);
// Restores the looks, then applies every special field of a part with crosses. fromLayout: the
// columns are being laid out. Else (the record loop, for formulas that read the record) only the
// looks, and only once the part has been laid out since its model was made, so that heading
// values still coming in (preview) never take a key meant for the final ones.
void ApplySpecFields(TRF* rf, TReportPart* part, bool fromLayout);

void InitDalvoSpecFieldsUnit();

}  // namespace qor
