#include "platform/rtl/format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"

namespace qor {

std::string (*FormatVariantHook)(const Variant&) = nullptr;

namespace {

// ---------------------------------------------------------------------------------------------
// Decimal digits of a double. Every float text is built from the shortest digits that read back
// to the same double, so that 2.675 rounds like the 2.675 the user typed and not like its binary
// neighbour 2.67499999...

// value = 0.d1d2d3... * 10^exp; digits carry no leading or trailing zeros; empty digits = zero.
struct Decimal {
  bool neg = false;
  std::string digits;
  int exp = 0;

  bool IsZero() const { return digits.empty(); }
};

Decimal ToDecimal(double v) {
  Decimal d;
  d.neg = std::signbit(v);
  if (v == 0) return d;
  // Most numbers of data have a few decimals: the first k whose k-decimal rounding reads back
  // exactly is the shortest form (below 2^50 the decimal steps of 10^-k lie more than four units
  // in the last place apart, so that rounding is the only one that reads back).
  const double a = std::fabs(v);
  if (a < 0x1p50) {
    static constexpr double Powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    for (int k = 0; k < static_cast<int>(std::size(Powers)); ++k) {
      const double m = std::nearbyint(a * Powers[k]);
      if (m >= 0x1p50) break;
      if (m / Powers[k] != a) continue;
      char buf[24];
      const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(m)).ptr;
      const int len = static_cast<int>(end - buf);
      d.exp = len - k;
      d.digits.assign(buf, static_cast<std::size_t>(len));
      while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
      return d;
    }
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));  // "d.ddde+XX"
  std::size_t e = t.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (t[i] != '.') d.digits += t[i];
  int x = 0;
  std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), x);
  d.exp = x + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the decimal digits.
void RoundDigits(Decimal& d, int keep) {
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exp += 1;
    } else {
      d.digits[static_cast<std::size_t>(i)] += 1;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

void RoundSignificant(Decimal& d, int precision) { RoundDigits(d, precision); }
void RoundDecimals(Decimal& d, int decimals) { RoundDigits(d, d.exp + decimals); }

char DigitAt(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// The digits left of the point, without leading zeros ("" for a value below one).
std::string IntegerDigits(const Decimal& d) {
  std::string s;
  for (int i = 0; i < d.exp; ++i) s += DigitAt(d, i);
  return s;
}

std::string FractionDigits(const Decimal& d, int decimals) {
  std::string s;
  for (int i = 0; i < decimals; ++i) s += DigitAt(d, d.exp + i);
  return s;
}

// Fixed notation; the caller has rounded d to `decimals` places. Every number a report or a grid
// shows comes here: the text is sized once and its digits written in place.
std::string FixedText(const Decimal& d, int decimals, char point, char thousand) {
  const int whole = std::max(d.exp, 1);  // "0" for a value below one
  const int separators = thousand != '\0' ? (whole - 1) / 3 : 0;
  std::string out(static_cast<std::size_t>(whole + separators + (decimals > 0 ? decimals + 1 : 0)), '0');
  char* p = out.data();
  for (int i = 0; i < whole; ++i) {
    *p++ = d.exp > 0 ? DigitAt(d, i) : '0';
    const int rest = whole - 1 - i;
    if (separators > 0 && rest > 0 && rest % 3 == 0) *p++ = thousand;
  }
  if (decimals > 0) {
    *p++ = point;
    for (int i = 0; i < decimals; ++i) *p++ = DigitAt(d, d.exp + i);
  }
  return out;
}

// d.ddd E exp; `mantissa` digits shown (trailing zeros kept unless trim); the sign of the
// exponent always ("E+003") or only when negative ("E20", "E-7").
std::string ExponentText(const Decimal& d, int mantissa, bool trim, bool alwaysSign, int expDigits, char point) {
  std::string m;
  for (int i = 0; i < mantissa; ++i) m += DigitAt(d, i);
  if (trim)
    while (m.size() > 1 && m.back() == '0') m.pop_back();
  std::string out(1, m[0]);
  if (m.size() > 1) {
    out += point;
    out.append(m, 1);
  }
  int e = d.IsZero() ? 0 : d.exp - 1;
  out += 'E';
  if (e < 0)
    out += '-';
  else if (alwaysSign)
    out += '+';
  std::string ed = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(ed.size()) < expDigits) ed.insert(0, static_cast<std::size_t>(expDigits) - ed.size(), '0');
  return out + ed;
}

// The special values, spelled as the classic routines spell them; empty for a finite value.
std::string NonFiniteText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  return {};
}

// ffGeneral on digits already rounded to at most `precision` significant places: fixed while the
// integer part fits the precision and the value is not below 0.00001, otherwise the exponent.
std::string GeneralText(const Decimal& d, int precision, int expDigits, char point) {
  if (d.IsZero()) return "0";
  std::string out = d.neg ? "-" : "";
  if (d.exp > precision || d.exp < -4) {
    out += ExponentText(d, static_cast<int>(d.digits.size()), true, false, expDigits, point);
  } else {
    int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exp);
    out += FixedText(d, decimals, point, '\0');
  }
  return out;
}

// UTF-16 to UTF-8 of a terminated text; a lone surrogate becomes U+FFFD.
std::string Utf16Text(const char16_t* p) { return p ? Utf16ToUtf8(std::u16string_view(p)) : std::string(); }

// The first `count` characters of s: widths and precisions a user sees count characters, not bytes.
std::string_view FirstChars(std::string_view s, std::size_t count) { return s.substr(0, CharToByteIndex(s, count + 1)); }

std::string PadText(std::string s, int width, bool left) {
  std::size_t n = Length(s);
  if (width > 0 && static_cast<std::size_t>(width) > n) {
    std::size_t pad = static_cast<std::size_t>(width) - n;
    if (left)
      s.append(pad, ' ');
    else
      s.insert(0, pad, ' ');
  }
  return s;
}

// The currency placement of the settings: CurrencyFormat for positive amounts, NegCurrFormat
// (the sixteen classic patterns) for negative ones.
std::string CurrencyText(const std::string& number, bool neg, const TFormatSettings& fs) {
  const std::string& c = fs.CurrencyString;
  const std::string& n = number;
  if (!neg) {
    switch (fs.CurrencyFormat) {
      case 0: return c + n;
      case 1: return n + c;
      case 2: return c + " " + n;
      default: return n + " " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return "(" + c + n + ")";
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " " + "-" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "-" + n + " " + c;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal in text, read digit by digit: blanks around, a sign, the settings' separator, an
// exponent. False when the text is no number.
bool DecimalFromText(std::string_view s, char point, Decimal& d) {
  s = TrimBlanks(s);
  d = Decimal();
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    d.neg = s[i] == '-';
    ++i;
  }
  int count = 0, intDigits = 0;
  bool seenPoint = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      ++count;
      if (!seenPoint) ++intDigits;
      if (d.digits.size() < 40) d.digits += c;  // more never matter to a currency amount
    } else if (c == point && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (count == 0) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (eneg) exponent = -exponent;
  }
  if (i != s.size()) return false;
  // digits = the first 40 read; intDigits of all of them stood before the point.
  d.exp = intDigits + static_cast<int>(exponent);
  std::size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.exp -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return true;
}

// The decimal as currency units of 1/10,000; false beyond the 64-bit range.
bool DecimalToCurrency(Decimal d, std::int64_t& scaled) {
  RoundDecimals(d, 4);
  if (d.IsZero()) {
    scaled = 0;
    return true;
  }
  int places = d.exp + 4;
  if (places > 19) return false;
  std::uint64_t u = 0;
  for (int i = 0; i < places; ++i) u = u * 10 + static_cast<std::uint64_t>(DigitAt(d, i) - '0');
  if (u > (d.neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
  scaled = d.neg ? static_cast<std::int64_t>(0ull - u) : static_cast<std::int64_t>(u);
  return true;
}

// FloatToStrF's work.
std::string FloatText(double v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  std::string special = NonFiniteText(v);
  if (!special.empty()) return special;
  // Rounding to more digits than a double holds changes nothing; the raw precision still decides
  // when a fixed text turns to the exponent.
  precision = std::max(precision, 1);
  digits = std::clamp(digits, 0, 18);
  Decimal d = ToDecimal(v);
  switch (format) {
    case TFloatFormat::ffGeneral:
      RoundSignificant(d, precision);
      return GeneralText(d, precision, std::min(digits, 4), fs.DecimalSeparator);
    case TFloatFormat::ffExponent: {
      precision = std::min(precision, 18);
      RoundSignificant(d, precision);
      std::string out = d.neg && !d.IsZero() ? "-" : "";
      return out + ExponentText(d, precision, false, true, std::min(digits, 4), fs.DecimalSeparator);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      // An integer part longer than the precision cannot be shown in fixed notation.
      if (format != TFloatFormat::ffCurrency && d.exp > precision) {
        precision = std::min(precision, 18);
        RoundSignificant(d, precision);
        std::string out = d.neg && !d.IsZero() ? "-" : "";
        return out + ExponentText(d, precision, false, true, 3, fs.DecimalSeparator);
      }
      RoundDecimals(d, digits);
      char thousand = format == TFloatFormat::ffFixed ? '\0' : fs.ThousandSeparator;
      std::string number = FixedText(d, digits, fs.DecimalSeparator, thousand);
      bool neg = d.neg && !d.IsZero();
      if (format == TFloatFormat::ffCurrency) return CurrencyText(number, neg, fs);
      return neg ? "-" + number : number;
    }
  }
  return {};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The integer text of the classic routines: leading blanks, a sign, decimal digits or hex after
// "$", "0x" or "x"; nothing may follow. Hex fills the whole width, so "$FFFFFFFF" is -1 for 32
// bits. `bits` is 32 or 64.
bool ParseInteger(std::string_view s, int bits, std::int64_t& out) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  }
  if (i >= s.size()) return false;
  std::uint64_t limit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  std::uint64_t v = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      int h = HexValue(s[i]);
      if (h < 0) return false;
      if (v > (limit >> 4)) return false;
      v = (v << 4) | static_cast<std::uint64_t>(h);
    }
    std::int64_t sv = bits == 32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v))
                                 : static_cast<std::int64_t>(v);
    if (neg) sv = static_cast<std::int64_t>(0ull - static_cast<std::uint64_t>(sv));
    if (bits == 32) sv = static_cast<std::int32_t>(static_cast<std::uint32_t>(sv));
    out = sv;
    return true;
  }
  std::uint64_t maxMagnitude = bits == 32 ? (neg ? 0x80000000ull : 0x7FFFFFFFull)
                                          : (neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    std::uint64_t dgt = static_cast<std::uint64_t>(c - '0');
    if (v > (maxMagnitude - dgt) / 10) return false;
    v = v * 10 + dgt;
  }
  out = neg ? static_cast<std::int64_t>(0ull - v) : static_cast<std::int64_t>(v);
  return true;
}

[[noreturn]] void RaiseInvalidInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

[[noreturn]] void RaiseInvalidFloat(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Integers

std::string IntToStr(std::int64_t v) { return std::to_string(v); }

std::string IntToHex(std::int64_t v, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  std::uint64_t u = static_cast<std::uint64_t>(v);
  std::string s;
  do {
    s.insert(s.begin(), hex[u & 15]);
    u >>= 4;
  } while (u != 0);
  digits = std::min(digits, 64);
  if (digits > static_cast<int>(s.size())) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

bool TryStrToInt(std::string_view s, std::int32_t& out) {
  std::int64_t v = 0;
  if (!ParseInteger(s, 32, v)) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t StrToInt(std::string_view s) {
  std::int32_t v = 0;
  if (!TryStrToInt(s, v)) RaiseInvalidInteger(s);
  return v;
}

std::int32_t StrToIntDef(std::string_view s, std::int32_t def) {
  std::int32_t v = 0;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, std::int64_t& out) { return ParseInteger(s, 64, out); }

std::int64_t StrToInt64(std::string_view s) {
  std::int64_t v = 0;
  if (!TryStrToInt64(s, v)) RaiseInvalidInteger(s);
  return v;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def) {
  std::int64_t v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

// ---------------------------------------------------------------------------------------------
// Floats from text

bool TryStrToFloat(std::string_view s, double& out, const TFormatSettings& fs) {
  s = TrimBlanks(s);
  {
    std::string_view t = s;
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
      neg = t[0] == '-';
      t.remove_prefix(1);
    }
    if (EqualsNoCase(t, "INF") || EqualsNoCase(t, "INFINITY")) {
      out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      return true;
    }
    if (EqualsNoCase(s, "NAN")) {
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
  }
  // Normalise to the text from_chars reads: digits, "." and an exponent, no "+" sign.
  std::string n;
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  int mantissaDigits = 0;
  int leadPos = 0;  // decimal exponent of the first significant digit, for the underflow case
  bool seenNonZero = false, seenPoint = false;
  int intDigits = 0, zerosAfterPoint = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      ++mantissaDigits;
      if (c != '0') seenNonZero = true;
      if (!seenPoint && seenNonZero) ++intDigits;
      if (seenPoint && !seenNonZero) ++zerosAfterPoint;
      n += c;
    } else if (c == fs.DecimalSeparator && !seenPoint) {
      seenPoint = true;
      n += '.';
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return false;
  leadPos = intDigits > 0 ? intDigits : -zerosAfterPoint;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c < '0' || c > '9') return false;
      if (exponent < 100000) exponent = exponent * 10 + (c - '0');
    }
    if (eneg) exponent = -exponent;
    n += 'e';
    n += std::to_string(exponent);
  }
  if (i != s.size()) return false;
  double v = 0;
  auto r = std::from_chars(n.data(), n.data() + n.size(), v);
  if (r.ptr != n.data() + n.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large to hold is an error.
    if (!seenNonZero || leadPos + exponent < 0)
      v = 0;
    else
      return false;
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

bool TryStrToFloat(std::string_view s, double& out) { return TryStrToFloat(s, out, FormatSettings); }

double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(s, v, fs)) RaiseInvalidFloat(s);
  return v;
}

double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings); }

double StrToFloatDef(std::string_view s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}

// ---------------------------------------------------------------------------------------------
// Floats to text

std::string FloatToStr(double v, const TFormatSettings& fs) {
  std::string special = NonFiniteText(v);
  if (!special.empty()) return special;
  return GeneralText(ToDecimal(v), 15, 0, fs.DecimalSeparator);
}

std::string FloatToStr(double v) { return FloatToStr(v, FormatSettings); }

std::string CurrToStr(std::int64_t scaled, const TFormatSettings& fs) {
  bool neg = scaled < 0;
  std::uint64_t u = neg ? 0ull - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string out = neg ? "-" : "";
  out += std::to_string(u / 10000);
  std::string frac = std::to_string(u % 10000 + 10000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) {
    out += fs.DecimalSeparator;
    out += frac;
  }
  return out;
}

std::string CurrToStr(std::int64_t scaled) { return CurrToStr(scaled, FormatSettings); }

std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  return FloatText(v, format, precision, digits, fs);
}

std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits) {
  return FloatText(v, format, precision, digits, FormatSettings);
}

// ---------------------------------------------------------------------------------------------
// FormatFloat: the picture language

namespace {

// One section of a picture, as far as the digits are concerned.
struct Picture {
  std::string_view text;
  int intPlaces = 0;      // 0 and # before the point
  int intZeroFrom = -1;   // index of the first 0 among them, -1 when only #
  int decPlaces = 0;      // 0 and # after the point
  int decZeros = 0;       // places after the point up to the last 0
  bool thousands = false;
  bool scientific = false;
};

// Splits at ";" outside quotes.
std::vector<std::string_view> PictureSections(std::string_view picture) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(picture.substr(start));
  return out;
}

bool IsExponentAt(std::string_view t, std::size_t i) {
  return (t[i] == 'E' || t[i] == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-');
}

Picture AnalysePicture(std::string_view text) {
  Picture p;
  p.text = text;
  bool afterPoint = false;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.decPlaces;
        if (c == '0') p.decZeros = p.decPlaces;
      } else {
        if (c == '0' && p.intZeroFrom < 0) p.intZeroFrom = p.intPlaces;
        ++p.intPlaces;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      if (!afterPoint) p.thousands = true;
    } else if (IsExponentAt(text, i)) {
      p.scientific = true;
      break;  // what follows the exponent are its digits and literals
    }
  }
  return p;
}

// Writes the value, already rounded, through the section: placeholders take digits, literals
// stay where they stand, the first integer placeholder takes every digit that has no place.
std::string ApplyPicture(const Picture& p, const Decimal& d, int exponent, const TFormatSettings& fs) {
  std::string ip = IntegerDigits(d);
  std::size_t minInt = p.intZeroFrom < 0 ? 0 : static_cast<std::size_t>(p.intPlaces - p.intZeroFrom);
  if (ip.size() < minInt) ip.insert(0, minInt - ip.size(), '0');
  std::string fp = FractionDigits(d, p.decPlaces);
  while (static_cast<int>(fp.size()) > p.decZeros && fp.back() == '0') fp.pop_back();

  const int len = static_cast<int>(ip.size());
  const int offset = len - p.intPlaces;
  const char sep = p.thousands && !p.scientific ? fs.ThousandSeparator : '\0';
  std::string out;
  auto putInt = [&](int k) {
    out += ip[static_cast<std::size_t>(k)];
    int rest = len - 1 - k;
    if (sep != '\0' && rest > 0 && rest % 3 == 0) out += sep;
  };
  bool intDone = false;
  auto flushInt = [&]() {
    if (intDone) return;
    intDone = true;
    for (int k = 0; k < len; ++k) putInt(k);
  };

  int intIndex = 0, decIndex = 0;
  bool afterPoint = false;
  const std::string_view t = p.text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\'' || c == '"') {
      std::size_t close = t.find(c, i + 1);
      if (close == std::string_view::npos) close = t.size();
      out.append(t.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (decIndex < static_cast<int>(fp.size())) out += fp[static_cast<std::size_t>(decIndex)];
        ++decIndex;
      } else {
        if (intIndex == 0)
          for (int k = 0; k < offset; ++k) putInt(k);
        int k = intIndex + offset;
        if (k >= 0) putInt(k);
        ++intIndex;
        if (intIndex == p.intPlaces) intDone = true;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        flushInt();
        afterPoint = true;
        if (!fp.empty()) out += fs.DecimalSeparator;
      }
    } else if (c == ',') {
      // marks grouping; writes nothing itself
    } else if (p.scientific && IsExponentAt(t, i)) {
      flushInt();
      out += c;
      if (exponent < 0)
        out += '-';
      else if (t[i + 1] == '+')
        out += '+';
      i += 2;
      int minDigits = 0;
      while (i < t.size() && t[i] == '0' && minDigits < 4) {
        ++minDigits;
        ++i;
      }
      --i;
      std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
      if (static_cast<int>(e.size()) < minDigits) e.insert(0, static_cast<std::size_t>(minDigits) - e.size(), '0');
      out += e;
    } else {
      out += c;
    }
  }
  return out;
}

// Rounds the magnitude of v for the section; returns the exponent for scientific sections.
Decimal RoundForPicture(const Picture& p, double v, int& exponent) {
  Decimal d = ToDecimal(std::fabs(v));
  d.neg = false;
  exponent = 0;
  if (p.scientific) {
    int lead = std::max(p.intPlaces, 1);
    RoundSignificant(d, lead + p.decPlaces);
    if (!d.IsZero()) {
      exponent = d.exp - lead;
      d.exp = lead;
    }
  } else {
    RoundDecimals(d, p.decPlaces);
  }
  return d;
}

}  // namespace

std::string FormatFloat(std::string_view picture, double v, const TFormatSettings& fs) {
  std::string special = NonFiniteText(v);
  if (!special.empty()) return special;
  if (picture.empty()) return FloatToStr(v, fs);
  std::vector<std::string_view> sections = PictureSections(picture);
  auto usable = [&](std::size_t i) { return i < sections.size() && !sections[i].empty(); };

  std::size_t chosen = 0;
  if (v < 0 && usable(1)) chosen = 1;
  if (v == 0 && usable(2)) chosen = 2;
  Picture p = AnalysePicture(sections[chosen]);
  int exponent = 0;
  Decimal d = RoundForPicture(p, v, exponent);
  if (d.IsZero() && chosen != 2 && usable(2)) {
    chosen = 2;
    p = AnalysePicture(sections[2]);
    d = RoundForPicture(p, 0.0, exponent);
  }
  std::string out = ApplyPicture(p, d, exponent, fs);
  // A section of its own for negatives writes its own sign; a value that rounds to zero has none.
  if (v < 0 && chosen == 0 && !d.IsZero()) out.insert(0, 1, '-');
  return out;
}

std::string FormatFloat(std::string_view picture, double v) { return FormatFloat(picture, v, FormatSettings); }

// ---------------------------------------------------------------------------------------------
// Str(x:w:d) and Str(x:w)

// Widths and decimals stop at 255, the limit of the classic short string Str writes into.
std::string StrFixed(double v, int width, int decimals) {
  if (decimals < 0) return StrFloat(v, width);
  width = std::min(width, 255);
  decimals = std::min(decimals, 255);
  std::string special = NonFiniteText(v);
  if (!special.empty()) return PadText(special, width, false);
  Decimal d = ToDecimal(v);
  RoundDecimals(d, decimals);
  std::string out = d.neg && !d.IsZero() ? "-" : "";
  out += FixedText(d, decimals, '.', '\0');
  return PadText(out, width, false);
}

std::string StrFloat(double v, int width) {
  width = std::min(width, 255);
  std::string special = NonFiniteText(v);
  if (!special.empty()) return PadText(special, width, false);
  // A sign place, d.ddd, "E", the exponent's sign and three digits: the width left decides how
  // many significant digits fit, from 2 up to the 17 a double holds.
  int mantissa = std::clamp(width - 7, 2, 17);
  Decimal d = ToDecimal(v);
  RoundSignificant(d, mantissa);
  std::string out = d.neg && !d.IsZero() ? "-" : " ";
  out += ExponentText(d, mantissa, false, true, 3, '.');
  return PadText(out, width, false);
}

// ---------------------------------------------------------------------------------------------
// Format

namespace {

[[noreturn]] void RaiseFormatError(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void RaiseNoArgument(std::string_view fmt) {
  throw EConvertError("No argument for format '" + std::string(fmt) + "'");
}

class Formatter {
 public:
  Formatter(std::string_view fmt, TConstArray args, const TFormatSettings& fs) : F(fmt), A(args), S(fs) {}

  std::string Run() {
    std::string out;
    std::size_t i = 0;
    while (i < F.size()) {
      std::size_t pct = F.find('%', i);
      if (pct == std::string_view::npos) {
        out.append(F.substr(i));
        break;
      }
      out.append(F.substr(i, pct - i));
      i = pct + 1;
      if (i >= F.size()) RaiseFormatError(F);
      if (F[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      out += Directive(i);
    }
    return out;
  }

 private:
  std::string_view F;
  TConstArray A;
  const TFormatSettings& S;
  std::size_t Next = 0;

  const TVarRec& TakeArg() {
    if (Next >= A.size()) RaiseNoArgument(F);
    return A[Next++];
  }

  // Digits or "*" (the next argument, an integer); false when neither is there.
  bool ReadNumber(std::size_t& i, int& n) {
    if (i < F.size() && F[i] == '*') {
      ++i;
      const TVarRec& a = TakeArg();
      std::int64_t v = a.VType == vtInteger ? a.VInteger : a.VType == vtInt64 ? a.VInt64 : INT64_MAX;
      if (v < -100000 || v > 100000) RaiseFormatError(F);  // not an integer, or no sane width
      n = static_cast<int>(v);
      return true;
    }
    if (i >= F.size() || F[i] < '0' || F[i] > '9') return false;
    long v = 0;
    while (i < F.size() && F[i] >= '0' && F[i] <= '9') {
      v = v * 10 + (F[i] - '0');
      if (v > 100000) RaiseFormatError(F);  // no sane width is that wide
      ++i;
    }
    n = static_cast<int>(v);
    return true;
  }

  // %[index:][-][width][.precision]type
  std::string Directive(std::size_t& i) {
    std::size_t j = i;
    while (j < F.size() && F[j] >= '0' && F[j] <= '9') ++j;
    if (j == i && j < F.size() && F[j] == '*') ++j;
    if (j > i && j < F.size() && F[j] == ':') {
      int index = 0;
      ReadNumber(i, index);
      if (index < 0) RaiseFormatError(F);
      Next = static_cast<std::size_t>(index);
      ++i;  // the ":"
    }
    bool left = false;
    if (i < F.size() && F[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (ReadNumber(i, width) && width < 0) {
      // A negative width from the arguments aligns to the left.
      left = true;
      width = -width;
    }
    int precision = -1;
    if (i < F.size() && F[i] == '.') {
      ++i;
      if (!ReadNumber(i, precision) || precision < 0) precision = -1;
    }
    if (i >= F.size()) RaiseFormatError(F);
    char type = F[i++];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
    return PadText(Convert(type, precision), width, left);
  }

  static bool IntegerKind(const TVarRec& a) {
    return a.VType == vtInteger || a.VType == vtInt64 || a.VType == vtQWord;
  }

  // Zero-pads the digits (after any minus sign) to the precision.
  static std::string MinDigits(std::string digits, int precision) {
    bool neg = digits.starts_with('-');
    std::size_t have = digits.size() - (neg ? 1 : 0);
    if (precision > 0 && static_cast<std::size_t>(precision) > have)
      digits.insert(neg ? 1 : 0, static_cast<std::size_t>(precision) - have, '0');
    return digits;
  }

  bool FloatArg(const TVarRec& a, double& v) {
    if (a.VType == vtExtended) {
      v = a.VExtended;
      return true;
    }
    if (a.VType == vtCurrency) {
      v = static_cast<double>(a.VCurrency) / 10000.0;
      return true;
    }
    return false;
  }

  std::string Convert(char type, int precision) {
    const TVarRec& a = TakeArg();
    switch (type) {
      case 'd': {
        if (!IntegerKind(a)) break;
        std::int64_t i = a.VType == vtInteger ? a.VInteger : a.VInt64;
        return MinDigits(a.VType == vtQWord ? std::to_string(a.VQWord) : std::to_string(i), precision);
      }
      case 'u': {
        if (!IntegerKind(a)) break;
        std::uint64_t u = a.VType == vtInteger ? static_cast<std::uint32_t>(a.VInteger)
                          : a.VType == vtInt64 ? static_cast<std::uint64_t>(a.VInt64)
                                               : a.VQWord;
        return MinDigits(std::to_string(u), precision);
      }
      case 'x': {
        if (!IntegerKind(a)) break;
        // A 32-bit argument shows its 32 bits, so -1 is FFFFFFFF.
        std::string t = a.VType == vtInteger
                            ? IntToHex(static_cast<std::int64_t>(static_cast<std::uint32_t>(a.VInteger)), 1)
                            : IntToHex(static_cast<std::int64_t>(a.VType == vtInt64 ? static_cast<std::uint64_t>(a.VInt64)
                                                                                     : a.VQWord),
                                       1);
        return MinDigits(std::move(t), precision);
      }
      case 'e': case 'f': case 'g': case 'n': case 'm': {
        double v = 0;
        if (!FloatArg(a, v)) break;
        switch (type) {
          case 'e': return FloatText(v, TFloatFormat::ffExponent, precision < 0 ? 15 : precision, 3, S);
          case 'g': return FloatText(v, TFloatFormat::ffGeneral, precision < 0 ? 15 : precision, 0, S);
          case 'f': return FixedArg(v, TFloatFormat::ffFixed, precision < 0 ? 2 : precision);
          case 'n': return FixedArg(v, TFloatFormat::ffNumber, precision < 0 ? 2 : precision);
          default: return FixedArg(v, TFloatFormat::ffCurrency, precision < 0 ? S.CurrencyDecimals : precision);
        }
      }
      case 'p': {
        const void* p = nullptr;
        switch (a.VType) {
          case vtPointer: case vtPChar: case vtPWideChar: case vtObject: case vtClass: case vtInterface:
            p = a.VPointer;
            break;
          default:
            RaiseFormatError(F);
        }
        return IntToHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p)), 16);
      }
      case 's': {
        std::string t;
        if (!StringArg(a, t)) break;
        if (precision >= 0) t = std::string(FirstChars(t, static_cast<std::size_t>(precision)));
        return t;
      }
      default:
        break;
    }
    RaiseFormatError(F);
  }

  // %f, %n and %m stay in fixed notation at any size: a Format text never hides digits.
  std::string FixedArg(double v, TFloatFormat format, int decimals) {
    std::string special = NonFiniteText(v);
    if (!special.empty()) return special;
    return FloatText(v, format, std::numeric_limits<int>::max(), decimals, S);
  }

  bool StringArg(const TVarRec& a, std::string& t) {
    switch (a.VType) {
      case vtString: case vtAnsiString: case vtUnicodeString: case vtWideString:
        t = a.VAnsiString ? *a.VAnsiString : std::string();
        return true;
      case vtChar:
        t.assign(1, a.VChar);
        return true;
      case vtWideChar: {
        char16_t buf[2] = {a.VWideChar, 0};
        t = Utf16Text(buf);
        return true;
      }
      case vtPChar:
        t = a.VPChar ? std::string(a.VPChar) : std::string();
        return true;
      case vtPWideChar:
        t = Utf16Text(a.VPWideChar);
        return true;
      case vtVariant:
        if (!FormatVariantHook || !a.VVariant) return false;
        t = FormatVariantHook(*a.VVariant);
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

std::string Format(std::string_view fmt, TConstArray args, const TFormatSettings& fs) {
  return Formatter(fmt, args, fs).Run();
}

std::string Format(std::string_view fmt, TConstArray args) { return Format(fmt, args, FormatSettings); }

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
  return Format(fmt, TConstArray(args.begin(), args.size()), FormatSettings);
}

// ---------------------------------------------------------------------------------------------
// Currency from text and from doubles

bool TryStrToCurr(std::string_view s, std::int64_t& scaled, const TFormatSettings& fs) {
  Decimal d;
  std::int64_t v = 0;
  if (!DecimalFromText(s, fs.DecimalSeparator, d) || !DecimalToCurrency(d, v)) return false;
  scaled = v;
  return true;
}

bool TryStrToCurr(std::string_view s, std::int64_t& scaled) { return TryStrToCurr(s, scaled, FormatSettings); }

std::int64_t StrToCurr(std::string_view s, const TFormatSettings& fs) {
  std::int64_t v = 0;
  if (!TryStrToCurr(s, v, fs)) RaiseInvalidFloat(s);
  return v;
}

std::int64_t StrToCurr(std::string_view s) { return StrToCurr(s, FormatSettings); }

std::int64_t StrToCurrDef(std::string_view s, std::int64_t def) {
  std::int64_t v = 0;
  return TryStrToCurr(s, v) ? v : def;
}

bool TryFloatToCurr(double v, std::int64_t& scaled) {
  if (!std::isfinite(v)) return false;
  std::int64_t r = 0;
  if (!DecimalToCurrency(ToDecimal(v), r)) return false;
  scaled = r;
  return true;
}

std::int64_t FloatToCurr(double v) {
  std::int64_t r = 0;
  if (!TryFloatToCurr(v, r)) throw EConvertError("'" + FloatToStr(v) + "' is not a valid currency value");
  return r;
}

std::string FormatCurr(std::string_view picture, std::int64_t scaled, const TFormatSettings& fs) {
  return FormatFloat(picture, static_cast<double>(scaled) / 10000.0, fs);
}

std::string FormatCurr(std::string_view picture, std::int64_t scaled) {
  return FormatCurr(picture, scaled, FormatSettings);
}

}  // namespace qor
