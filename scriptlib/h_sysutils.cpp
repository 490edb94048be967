/*
 * Gives scripts number, text and date conversions, text comparison, Val and Abort. Many of the
 * functions only adapt types and forward to the runtime library; the integer formatters, the
 * collated comparison and ValProc hold logic of their own. Dates go out as date Variants through
 * DateVariant, and routines that take a date read it through DateArg, so a script may pass a date
 * or its text. RegisterSysUtilsBindings registers the whole table at once.
 */
#include "scriptlib/h_sysutils.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "scriptlib/qorbind.h"

namespace qor {

int AnsiCompareStrCollated(std::string_view A, std::string_view B) noexcept {
  // Any difference beyond case is settled here, so the loop only breaks ties between texts that
  // differ in case: "Abc" against "abc" gives -1.
  if (int r = CompareText(A, B)) return r;
  std::size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const char32_t a = NextChar(A, i), b = NextChar(B, j);
    if (a == b) continue;
    // A character that folding changes counts as a capital. When both or neither are capitals,
    // code point order decides.
    const bool aCapital = FoldCase(a) != a, bCapital = FoldCase(b) != b;
    if (aCapital != bCapital) return aCapital ? -1 : 1;
    return a < b ? -1 : 1;
  }
  return 0;
}

namespace {

// 64-bit values (type codes 20 and 21) whole, anything else as a 32-bit integer.
std::string IntToHexFunc(const Variant& V, int Digits) {
  switch (VarType(V)) {
    case varInt64: return IntToHex(V.AsInt64(), Digits);
    case varQWord: return IntToHex(std::int64_t(V.AsQWord()), Digits);
    // The step through uint32 stops sign extension: a 32-bit -1 becomes FFFFFFFF, while an Int64
    // -1 becomes sixteen F digits.
    default: return IntToHex(std::int64_t(std::uint32_t(V.AsInteger())), Digits);
  }
}

std::string IntToStrFunc(const Variant& V) {
  switch (VarType(V)) {
    case varInt64: return IntToStr(V.AsInt64());
    // Printed unsigned; going through Int64 would turn values of 2 to the power 63 and more
    // negative.
    case varQWord: return std::to_string(V.AsQWord());
    default: return IntToStr(V.AsInteger());
  }
}

std::string AnsiUpperCaseFunc(std::string_view S) { return AnsiUpperCase(S); }
std::string AnsiLowerCaseFunc(std::string_view S) { return AnsiLowerCase(S); }
// The double as given: its shortest text that reads back the same.
std::string FloatToStrFunc(double X) { return FloatToStr(X); }
int AnsiCompareStrFunc(std::string_view A, std::string_view B) { return AnsiCompareStrCollated(A, B); }
int AnsiCompareTextFunc(std::string_view A, std::string_view B) { return AnsiCompareText(A, B); }
std::string TrimFunc(std::string_view S) { return Trim(S); }
std::string TrimLeftFunc(std::string_view S) { return TrimLeft(S); }
std::string TrimRightFunc(std::string_view S) { return TrimRight(S); }

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The number at the start of the text (leading blanks skipped; sign, digits, decimal point,
// exponent). Code: the 1-based position of the first character that does not belong to it, 0 when
// the whole text is the number. A whole number is an integer (64-bit when beyond 32 bits).
void ValProc(std::string_view S, Variant& Value, int& Code) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
  // Counts the digits on both sides of the point, so "5." and ".5" are numbers, but "." or a lone
  // sign is not.
  std::size_t digits = 0;
  while (i < S.size() && IsDigit(S[i])) ++i, ++digits;
  if (i < S.size() && S[i] == '.') {
    ++i;
    while (i < S.size() && IsDigit(S[i])) ++i, ++digits;
  }
  if (digits > 0 && i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < S.size() && IsDigit(S[i])) ++i, ++exp;
    // For "12e" the scan ends at i = 3, the text's size, and would pass as complete. Moving i to 4
    // makes the test below fail, and the min there brings Code to 3 + 1 = 4, just past the end.
    if (exp == 0 && i == S.size()) i = S.size() + 1;  // an exponent without digits at the end
  }
  // Both var arguments are set on failure too: "12x" stops at i = 2 and gives Code 3 and Value 0;
  // an empty text gives Code 1.
  if (digits == 0 || i != S.size()) {
    Code = int(std::min(i, S.size())) + 1;
    Value = Variant(std::int32_t(0));
    return;
  }
  Code = 0;
  std::string_view text = S.substr(start);
  // std::from_chars accepts a leading minus but no plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  // The value picks the type, not the spelling: "1e3" and "1000.0" both give the 32-bit 1000,
  // "3000000000" a 64-bit integer and "2.5" a double. The 9.2e18 bound lies below 2 to the power
  // 63, so the 64-bit cast cannot overflow.
  if (x == std::trunc(x) && std::fabs(x) <= 2147483647.0) Value = Variant(std::int32_t(x));
  else if (x == std::trunc(x) && std::fabs(x) < 9.2e18) Value = Variant(std::int64_t(x));
  else Value = Variant(x);
}

// Keeps the result a date Variant; a bare double would reach the script as a plain number.
Variant DateVariant(TDateTime D) { return Variant::FromDateTime(D); }

// A date argument: a text (type code 256) is read with StrToDate first.
TDateTime DateArg(const Variant& V) { return VarType(V) == varString ? StrToDate(V.AsString()) : V.AsDateTime(); }

Variant DateFunc() { return DateVariant(Date()); }
Variant TimeFunc() { return DateVariant(Time()); }
Variant NowFunc() { return DateVariant(Now()); }
Variant StrToDateFunc(std::string_view S) { return DateVariant(StrToDate(S)); }
Variant StrToDateTimeFunc(std::string_view S) { return DateVariant(StrToDateTime(S)); }
Variant StrToTimeFunc(std::string_view S) { return DateVariant(StrToTime(S)); }
std::string DateToStrFunc(const Variant& D) { return DateToStr(DateArg(D)); }
void DecodeDateProc(const Variant& D, int& Year, int& Month, int& Day) { DecodeDate(DateArg(D), Year, Month, Day); }
// Each part as a 16-bit unsigned number, as the classic routine takes it.
Variant EncodeDateFunc(int Year, int Month, int Day) {
  // The casts wrap instead of failing: -1 reaches EncodeDate as 65535.
  return DateVariant(EncodeDate(std::uint16_t(Year), std::uint16_t(Month), std::uint16_t(Day)));
}
std::string FormatDateTimeFunc(std::string_view Format, const Variant& D) { return FormatDateTime(Format, DateArg(D)); }
int StrToIntFunc(std::string_view S) { return StrToInt(S); }
double StrToFloatFunc(std::string_view S) { return StrToFloat(S); }
std::string FormatFloatFunc(std::string_view Format, double X) { return FormatFloat(Format, X); }
// Leaves by exception, so the wrapper has no result to pack and the script routine does not
// continue past the call normally.
[[noreturn]] void AbortProc() { throw EAbort("Operation aborted"); }

constexpr TBindLine Lines[] = {
    Func("IntToHex", "0 0", Routine<&IntToHexFunc>),
    Func("IntToStr", "0", Routine<&IntToStrFunc>),
    Func("AnsiUpperCase", "0", Routine<&AnsiUpperCaseFunc>),
    Func("AnsiLowerCase", "0", Routine<&AnsiLowerCaseFunc>),
    Func("FloatToStr", "0", Routine<&FloatToStrFunc>),
    Func("AnsiCompareStr", "0 0", Routine<&AnsiCompareStrFunc>),
    Func("AnsiCompareText", "0 0", Routine<&AnsiCompareTextFunc>),
    Func("Trim", "0", Routine<&TrimFunc>),
    Func("TrimLeft", "0", Routine<&TrimLeftFunc>),
    Func("TrimRight", "0", Routine<&TrimRightFunc>),
    Proc("Val", "0 1 1", Routine<&ValProc>),
    Func("Date", "2", Routine<&DateFunc>),
    Func("Time", "2", Routine<&TimeFunc>),
    Func("Now", "2", Routine<&NowFunc>),
    Func("StrToDate", "0", Routine<&StrToDateFunc>),
    Func("StrToDateTime", "0", Routine<&StrToDateTimeFunc>),
    Func("StrToTime", "0", Routine<&StrToTimeFunc>),
    Func("DateToStr", "0", Routine<&DateToStrFunc>),
    Proc("DecodeDate", "0 1 1 1", Routine<&DecodeDateProc>),
    Func("EncodeDate", "0 0 0", Routine<&EncodeDateFunc>),
    Func("FormatDateTime", "0 0", Routine<&FormatDateTimeFunc>),
    Func("StrToInt", "0", Routine<&StrToIntFunc>),
    Func("StrToFloat", "0", Routine<&StrToFloatFunc>),
    Func("FormatFloat", "0 0", Routine<&FormatFloatFunc>),
    Proc("Abort", "2", Routine<&AbortProc>),
};

}  // namespace

void RegisterSysUtilsBindings() { RegisterLines(Lines); }

}  // namespace qor
