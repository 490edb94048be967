/*
 * Turns the values of one packed row into a joined text, or into a first value, sum or average. A
 * row begins with ResetPackFieldValues. For each record AccumulatePackValue goes before
 * CollectPackValue, since the first-value form tests Count, which CollectPackValue raises.
 * PackFinishText then closes the open range and gives the cell text. The row's state lives in the
 * TPackField between calls.
 */
#include "reports/model/qordalvo_pack.h"

#include "reports/language/qordalvo_libval.h"

namespace qor {

void InitPackField(TPackField& f) { f = TPackField(); }

void ResetPackFieldValues(TPackField& f) {
  f.Count = 0;
  f.List.clear();
  f.Total = Variant();
  f.Prev = Variant();
  f.Text.clear();
  f.LastItem.clear();
  f.HasItem = false;
  f.RangeLen = 0;
}

bool PackIsRepeat(const TPackField& f, const Variant& value) {
  switch (f.EqualHide) {
    case ehNear:
      return VarSameValue(value, f.Prev);
    case ehAll:
      for (const Variant& v : f.List)
        if (VarSameValue(value, v)) return true;
      return false;
    default:
      return false;
  }
}

void PackListAdd(TPackField& f, const Variant& value) {
  if (f.EqualHide == ehAll && !PackIsRepeat(f, value)) f.List.push_back(value);
}

namespace {

bool Blank(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

DStr TextOf(const Variant& v) { return Blank(v) ? DStr() : ToDStr(v.AsString()); }

// A number of a value: Empty and Null are 0; a text must read as a number.
bool NumberOf(const Variant& v, double& x) {
  if (Blank(v)) return x = 0, true;
  if (v.IsString()) return TryStrToFloatDot(TextOf(v), x);
  if (!VarIsNumeric(v) && !v.IsPlainBoolean()) {
    // dates and the like count by their number
    try {
      x = v.AsDouble();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  x = v.AsDouble();
  return true;
}

bool DifferenceInRange(double prev, double value, double max) {
  const double d = value - prev;
  // A max of 0 accepts only equal numbers; a negative max describes a falling range, so with -2
  // the step from 5 to 3 fits.
  return max > 0 ? d >= 0 && d <= max : d >= max && d <= 0;
}

}  // namespace

bool PackInRange(const Variant& prev, const Variant& value, double max) {
  if (prev.IsString() || (Blank(prev) && value.IsString())) {
    const DStr p = TextOf(prev), v = TextOf(value);
    // Texts of different length never share a range, so "9" to "10" breaks it while "09" to "10"
    // can continue.
    if (p.size() != v.size()) return false;
    double pn = 0, vn = 0;
    if (TryStrToFloatDot(p, pn)) return TryStrToFloatDot(v, vn) && DifferenceInRange(pn, vn, max);
    // The running difference of the character codes: the one before, unsigned and shifted right
    // by 8 bits, plus this position's difference.
    std::int32_t diff = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      // "A7" to "A9" gives 0, then 2, which fits a max of 2. A difference of -1 carries into the
      // next position as 16777215.
      diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(diff) >> 8) +
             (static_cast<unsigned char>(v[i]) - static_cast<unsigned char>(p[i]));
      if (max > 0 ? diff > max : diff < max) return false;
    }
    return true;
  }
  if (VarSameValue(prev, value)) return true;
  double pn = 0, vn = 0;
  return NumberOf(prev, pn) && NumberOf(value, vn) && DifferenceInRange(pn, vn, max);
}

void AccumulatePackValue(TPackField& f, const Variant& value) {
  if (f.Form == ftFirst) {
    if (f.Count == 0) f.Total = value;
    return;
  }
  if (Blank(value)) return;
  f.Total = Blank(f.Total) ? value : VarAdd(f.Total, value);
}

namespace {

DStr Joined(const TPackField& f, const DStr& sep, const DStr& item) {
  return f.Inverse ? item + sep + f.Text : f.Text + sep + item;
}

// The separator before an item with count values before it: the last BETWEEN entry it fits.
DStr SeparatorAt(const TPackField& f, std::int32_t count) {
  // With entries 1 "," and then 3 ";", a count of 3 gives ";" and a count of 2 gives ",".
  for (auto b = f.Between.rbegin(); b != f.Between.rend(); ++b)
    if (b->Every > 0 && count % b->Every == 0) return b->Text;
  return DStr();
}

void PackAddItem(TPackField& f, const Variant& value, TPackFormatter& fmt) {
  f.Prev = value;
  PackListAdd(f, value);
  f.LastItem = fmt.Item(value, f.ItemFormat.get());
  if (f.FirstAndLast && f.RangeLen >= 2) return;  // the last item waits for the range to close
  // HasItem stays false here, so the next visible item still starts the text without a separator.
  if (f.EmptyHide && f.LastItem.empty()) return;
  if (!f.HasItem) {
    f.Text = f.LastItem;
    f.HasItem = true;
    return;
  }
  f.Text = Joined(f, SeparatorAt(f, f.Count), f.LastItem);
}

void CloseRange(TPackField& f) {
  // A range of one value already stands in Text; a longer one still lacks its end.
  if (f.RangeLen > 1) f.Text = Joined(f, f.RangeSep, f.LastItem);
  f.RangeLen = 0;
}

}  // namespace

void CollectPackValue(TPackField& f, const Variant& value, TPackFormatter& fmt) {
  if (f.BuildText) {
    if (f.FirstAndLast) {
      ++f.RangeLen;
      PackAddItem(f, value, fmt);
    } else if (f.Count > 0 && PackIsRepeat(f, value)) {
      f.Prev = value;
    } else if (!f.Range) {
      PackAddItem(f, value, fmt);
    } else if (f.RangeLen > 0 && PackInRange(f.Prev, value, f.RangeMax)) {
      // The range's last item is replaced: only its end shows when it closes.
      ++f.RangeLen;
      f.Prev = value;
      PackListAdd(f, value);
      f.LastItem = fmt.Item(value, f.ItemFormat.get());
    } else {
      // With RangeMax 1 and "," between items, 1, 2, 3, 7 becomes "1-3" here, then "1-3,7".
      CloseRange(f);
      f.RangeLen = 1;
      PackAddItem(f, value, fmt);
    }
  }
  ++f.Count;
}

DStr PackFinishText(TPackField& f, TPackFormatter& fmt) {
  CloseRange(f);
  // Total is divided in place, so this runs once per row. Count includes blanks the sum skipped:
  // 10, Null, 20 averages 10.
  if (f.Form == ftAverage && f.Count > 0 && !Blank(f.Total)) f.Total = VarDiv(f.Total, Variant(f.Count));
  if (!f.BuildText || f.Count == 0) return fmt.Total(f.Total);
  DStr text;
  if (f.StartText) text = fmt.Eval(*f.StartText);
  text += f.Text;
  if (f.FinalText) text += fmt.Eval(*f.FinalText);
  return text;
}

}  // namespace qor
