#include "platform/rtl/format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/rtl/exceptions.h"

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
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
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

[[maybe_unused]] void RoundSignificant(Decimal& d, int precision) { RoundDigits(d, precision); }
[[maybe_unused]] void RoundDecimals(Decimal& d, int decimals) { RoundDigits(d, d.exp + decimals); }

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

void AppendGrouped(std::string& out, std::string_view digits, char sep) {
  std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[i];
    std::size_t rest = n - 1 - i;
    if (sep != '\0' && rest > 0 && rest % 3 == 0) out += sep;
  }
}

// Fixed notation; the caller has rounded d to `decimals` places.
std::string FixedText(const Decimal& d, int decimals, char point, char thousand) {
  std::string out;
  std::string ip = IntegerDigits(d);
  if (ip.empty()) ip = "0";
  AppendGrouped(out, ip, thousand);
  if (decimals > 0) {
    out += point;
    out += FractionDigits(d, decimals);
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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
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
  if (digits > static_cast<int>(s.size()) && digits <= 64)
    s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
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

}  // namespace qor
