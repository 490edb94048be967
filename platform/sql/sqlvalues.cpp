/*
 * Turns parameter values into the text or raw bytes a driver sends, and reads a server's dates,
 * times and decimals back into numbers. On the way out, the value's own variant type picks the
 * text form, while the parameter's declared type can switch it to binary or narrow a date. On the
 * way in, small readers share a position that moves through the text, and a public parser succeeds
 * only if the whole text is used up. Unsendable values raise an exception, whereas the Try parsers
 * return false. No state is kept between calls.
 */
#include "platform/sql/sqlvalues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace qor {

namespace {

// Never returns, so callers need no return or break after it.
[[noreturn]] void CannotSend(const TSqlParam& p, std::string_view why) {
  throw EDatabaseError(Format("Parameter \"%s\": %s", {p.Name, std::string(why)}));
}

// Gives the shortest digits that read back as the same double, with a "." whatever the locale. The
// three special spellings are the ones TryParseCDouble accepts.
std::string CDoubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// The amount counts ten-thousandths: -12345 becomes "-1.2345". The sign is written separately
// because -5000 has a whole part of 0, which could not carry it: "-0.5000".
std::string CurrencyText(std::int64_t scaled) {
  const bool neg = scaled < 0;
  // Magnitude in unsigned arithmetic: the most negative currency has no positive counterpart.
  const std::uint64_t mag = neg ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", neg ? "-" : "", static_cast<unsigned long long>(mag / 10000),
                static_cast<unsigned long long>(mag % 10000));
  return buf;
}

// A Time parameter drops the date and a Date parameter drops the time. With any other type, a
// value at exactly midnight is sent as a bare date.
std::string DateText(const TSqlParam& p, double dt) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  try {
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
  } catch (const Exception& e) {
    CannotSend(p, "the date is out of range (" + e.Message() + ")");
  }
  char buf[48];
  if (p.DataType == TSqlType::Time)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, mi, s, ms);
  else if (p.DataType == TSqlType::Date || (h == 0 && mi == 0 && s == 0 && ms == 0))
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
  return buf;
}

// Reads exactly `digits` decimal digits.
bool ReadFixed(std::string_view s, std::size_t& i, int digits, int& out) {
  // On failure i stays at the offending character and out holds a partial number, so callers give
  // up at once.
  out = 0;
  for (int k = 0; k < digits; ++k, ++i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool ParseDatePart(std::string_view s, std::size_t& i, double& out) {
  int y = 0, mo = 0, d = 0;
  if (!ReadFixed(s, i, 4, y)) return false;
  if (i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!ReadFixed(s, i, 2, mo)) return false;
  if (i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!ReadFixed(s, i, 2, d)) return false;
  return TryEncodeDate(y, mo, d, out);
}

// The time of day as a fraction of a day; an offset after it is skipped.
bool ParseTimePart(std::string_view s, std::size_t& i, double& out) {
  int h = 0, m = 0, sec = 0;
  if (!ReadFixed(s, i, 2, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadFixed(s, i, 2, m)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadFixed(s, i, 2, sec)) return false;
  }
  // Each digit adds a tenth of the previous one's weight: ".25" gives 0.2 + 0.05. Any number of
  // digits is read; the rounding below cuts them to milliseconds.
  double frac = 0, scale = 0.1;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      frac += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
  }
  // Hour 24 and second 60 pass, so "24:00:00" yields 1.0, a full day.
  if (h > 24 || m > 59 || sec > 60) return false;
  // The offset does not shift the result: "10:00:00+02" still reads as 10:00.
  if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == 'Z')) {
    ++i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ':')) ++i;
  }
  // Whole milliseconds, as a TDateTime keeps them.
  const double msecs = std::round((h * 3600.0 + m * 60.0 + sec + frac) * 1000.0);
  out = msecs / MSecsPerDay;
  return true;
}

// Matches the lower-case words exactly and maps them to the ends of the date range; for other text
// out is untouched.
bool Infinity(std::string_view s, double& out) {
  if (s == "infinity") {
    out = MaxDateTime;
    return true;
  }
  if (s == "-infinity") {
    out = MinDateTime;
    return true;
  }
  return false;
}

}  // namespace

// An array must be one-dimensional and of bytes; one whose high bound is below its low bound gives
// an empty string.
std::string VariantBytes(const Variant& v, std::string_view paramName) {
  if (v.IsString()) return v.StringRef();
  if (v.IsArray() && (v.VType() & varTypeMask) == varByte && VarArrayDimCount(v) == 1) {
    std::string out;
    const int lo = VarArrayLowBound(v, 1), hi = VarArrayHighBound(v, 1);
    out.reserve(hi >= lo ? std::size_t(hi - lo + 1) : 0);
    for (int i = lo; i <= hi; ++i) out.push_back(static_cast<char>(v[i].AsInteger()));
    return out;
  }
  throw EDatabaseError(Format("Parameter \"%s\": a value of type %s is not binary data",
                              {std::string(paramName), VarTypeAsText(v.VType())}));
}

// The order of the checks matters. Null comes first, so a null in a binary parameter is still
// Null, with out left empty. Arrays come next, before the declared type is looked at.
TSqlParamForm SqlParamToText(const TSqlParam& p, std::string& out) {
  const Variant& v = p.Value;
  const TVarType t = v.VType();
  out.clear();
  if (t == varEmpty || t == varNull) return TSqlParamForm::Null;
  if (v.IsArray()) {
    if ((t & varTypeMask) == varByte) {
      out = VariantBytes(v, p.Name);
      return TSqlParamForm::Binary;
    }
    CannotSend(p, "an array cannot be sent as a value");
  }
  // Returns before the switch, so zero bytes are allowed here, unlike in the text case below.
  if (IsBinarySqlType(p.DataType)) {
    if (!v.IsString()) CannotSend(p, "binary data must be a byte string, not " + VarTypeAsText(t));
    out = v.StringRef();
    return TSqlParamForm::Binary;
  }
  if (v.IsObject() || v.IsMethod()) CannotSend(p, "an object reference cannot be sent as a value");
  switch (t) {
    case varBoolean:
      out = v.AsBoolean() ? "true" : "false";
      break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      out = std::to_string(v.AsInt64());
      break;
    // Kept apart from the signed types because values above 2^63 - 1 do not fit an Int64.
    case varQWord:
      out = std::to_string(v.AsQWord());
      break;
    case varSingle:
    case varDouble:
      out = CDoubleText(v.AsDouble());
      break;
    case varCurrency:
      out = CurrencyText(v.AsCurrency());
      break;
    case varDate:
      out = DateText(p, v.AsDateTime());
      break;
    case varString:
    case varOleStr:
      out = v.StringRef();
      // A text parameter ends at its first zero byte in every client library: refuse rather than
      // store a cut value.
      if (out.find('\0') != std::string::npos)
        CannotSend(p, "a text value contains a zero byte; send binary data with a binary type");
      break;
    default:
      CannotSend(p, "a value of type " + VarTypeAsText(t) + " cannot be sent");
  }
  return TSqlParamForm::Text;
}

// May write out and still return false, when a valid date is followed by more text.
bool TryParseIsoDate(std::string_view s, double& out) {
  if (Infinity(s, out)) return true;
  std::size_t i = 0;
  return ParseDatePart(s, i, out) && i == s.size();
}

bool TryParseIsoTime(std::string_view s, double& out) {
  std::size_t i = 0;
  return ParseTimePart(s, i, out) && i == s.size();
}

// A date alone means midnight. Otherwise one space or "T" must separate the parts.
bool TryParseIsoDateTime(std::string_view s, double& out) {
  if (Infinity(s, out)) return true;
  std::size_t i = 0;
  double date = 0, time = 0;
  if (!ParseDatePart(s, i, date)) return false;
  if (i == s.size()) {
    out = date;
    return true;
  }
  if (s[i] != ' ' && s[i] != 'T') return false;
  ++i;
  if (!ParseTimePart(s, i, time) || i != s.size()) return false;
  out = ComposeDateTime(date, time);
  return true;
}

// Collects all digits as one integer, then pads to four decimals: "-1.5" gives 15, then 15000,
// then -15000. scaled is set only on success.
bool TryDecimalToCurrency(std::string_view s, std::int64_t& scaled) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // The magnitude in unsigned arithmetic, so the most negative currency reads too.
  const std::uint64_t limit = neg ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
  std::uint64_t v = 0;
  auto push = [&](char c) {
    // The overflow checks catch wrapping past 64 bits, and the limit then keeps the magnitude
    // within the signed range.
    return !__builtin_mul_overflow(v, 10u, &v) && !__builtin_add_overflow(v, std::uint64_t(c - '0'), &v) && v <= limit;
  };
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    digits = true;
    if (!push(s[i])) return false;
  }
  int decimals = 0;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      digits = true;
      // Past the fourth decimal only zeros are accepted, so nothing is rounded: "1.23450" reads as
      // 12345, "1.23456" is refused.
      if (decimals == 4) {
        if (s[i] != '0') return false;
        continue;
      }
      ++decimals;
      if (!push(s[i])) return false;
    }
  }
  // Accepts ".5" and "5.", but not a lone sign or point, nor an exponent.
  if (!digits || i != s.size()) return false;
  for (; decimals < 4; ++decimals)
    if (!push('0')) return false;
  // Negating before the cast lets a magnitude of 2^63 become the lowest Int64.
  scaled = neg ? std::int64_t(std::uint64_t(0) - v) : std::int64_t(v);
  return true;
}

bool TryParseCDouble(std::string_view s, double& out) {
  if (s == "NaN") {
    out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (s == "Infinity") {
    out = std::numeric_limits<double>::infinity();
    return true;
  }
  if (s == "-Infinity") {
    out = -std::numeric_limits<double>::infinity();
    return true;
  }
  std::string_view t = s;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  // from_chars takes no leading "+", hence its removal above. A number outside the range of a
  // double returns false.
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Currency is tried first because it is exact. "1.23456", "1e3" and "NaN" fail there and become
// doubles.
Variant DecimalTextToVariant(std::string_view s) {
  std::int64_t scaled = 0;
  if (TryDecimalToCurrency(s, scaled)) return Variant::Currency(scaled);
  double d = 0;
  if (TryParseCDouble(s, d)) return Variant(d);
  throw EConvertError(Format("\"%s\" is not a valid decimal number", {std::string(s)}));
}

}  // namespace qor
