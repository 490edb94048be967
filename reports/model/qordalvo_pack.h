#pragma once
// Packing of equal rows: what a packed column (PACK) or a pack variable (PACKVAR) makes of the
// values of the records that form one row: the first value, a sum or an average, and a joined
// text of items with separators, ranges and repeats left out.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TFormatCommands;
class TCol;

enum TPackFormType : std::uint8_t { ftFirst, ftSum, ftAverage };

// How items and the START and FINAL texts become text: the owner column's cell format and the
// format-string evaluator in a run; tests give their own.
struct TPackFormatter {
  virtual ~TPackFormatter() = default;
  // The value as an item: by the definition's item format, else the owner column's cell format.
  virtual DStr Item(const Variant& value, const TFormatCommands* itemFormat) = 0;
  // The total of a row without joined text.
  virtual DStr Total(const Variant& value) = 0;
  virtual DStr Eval(const TFormatCommands& text) = 0;
};

struct TPackField {
  // The definition, as the keys give it.
  DStr ColPattern;  // PACKVAR: the CLEARBY level instead
  DStr VarName;     // PACKVAR: the report variable the text goes to (looked up when written)
  DStr RangeCol;    // COL: the column whose values decide the ranges
  // START, FINAL and FORMAT as written: their field references name columns that exist only
  // once the prepare pass has made them, which compiles them into the three below.
  DStr StartSource, FinalSource, ItemFormatSource;
  TPackFormType Form = ftFirst;
  bool BuildText = false, Inverse = false;
  std::shared_ptr<TFormatCommands> StartText, FinalText, ItemFormat;  // compiled, shared read-only
  // BETWEEN n text: a separator before every item whose count of values before it divides by n;
  // the last entry that fits wins.
  struct TBetween {
    std::int32_t Every = 0;
    DStr Text;
  };
  std::vector<TBetween> Between;
  bool FirstAndLast = false;
  DStr RangeSep = "-";
  TEqualHideType EqualHide = ehNone;
  bool EmptyHide = false;
  bool Range = false;
  double RangeMax = 0;
  TCol* OwnerCol = nullptr;  // nil for a pack variable

  // The row being packed.
  Variant Total, Prev;
  DStr Text, LastItem;
  bool HasItem = false;
  std::vector<Variant> List;  // EQUALHIDE All: the values seen (growable)
  // Values collected for the row; totals read it as the cell's record count.
  std::int32_t Count = 0;
  std::int32_t RangeLen = 0;
};

// The defaults of a new definition (as a fresh TPackField).
void InitPackField(TPackField& f);
// A new row: nothing collected.
void ResetPackFieldValues(TPackField& f);
bool PackIsRepeat(const TPackField& f, const Variant& value);
// EQUALHIDE All: the value joins the values seen unless it is one of them already.
void PackListAdd(TPackField& f, const Variant& value);
// Whether value continues a range whose last value is prev (see the text rule inside).
bool PackInRange(const Variant& prev, const Variant& value, double max);
// First value, or the running sum (Empty and Null skipped).
void AccumulatePackValue(TPackField& f, const Variant& value);
// The value joins the row's text (when the definition builds one) and is counted.
void CollectPackValue(TPackField& f, const Variant& value, TPackFormatter& fmt);
// The row's cell text: the joined text between START and FINAL, else the total or average.
DStr PackFinishText(TPackField& f, TPackFormatter& fmt);

}  // namespace qor
