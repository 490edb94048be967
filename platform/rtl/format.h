#pragma once
// Number texts and Format: the classic directives and pictures, with the separators of a
// TFormatSettings (the process default unless one is handed in).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/tvarrec.h"

namespace qor {

// The Variant unit sets this so that Format's %s can show a Variant argument (its text as
// VarToStr gives it). While it is unset a Variant argument raises EConvertError.
extern std::string (*FormatVariantHook)(const Variant&);

// Format: %[index:][-][width][.precision]type with d u x e f g n m p s, "*" for width or precision
// taken from the arguments, %% for a percent sign. A wrong argument kind raises EConvertError.
std::string Format(std::string_view fmt, TConstArray args);
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args);
std::string Format(std::string_view fmt, TConstArray args, const TFormatSettings& fs);

std::string IntToStr(std::int64_t v);
std::string IntToHex(std::int64_t v, int digits);
std::int32_t StrToInt(std::string_view s);                     // EConvertError on failure
std::int32_t StrToIntDef(std::string_view s, std::int32_t def);
bool TryStrToInt(std::string_view s, std::int32_t& out);
std::int64_t StrToInt64(std::string_view s);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
bool TryStrToInt64(std::string_view s, std::int64_t& out);

// Floats. StrToFloat accepts the settings' decimal separator, an exponent, "NaN" and "INF"/"-INF".
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TFormatSettings& fs);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& out);
bool TryStrToFloat(std::string_view s, double& out, const TFormatSettings& fs);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// The shortest text that reads back to the same double, in the classic look ("1,5", "1E20", "-1,5E-7").
std::string FloatToStr(double v);
std::string FloatToStr(double v, const TFormatSettings& fs);
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);
// The picture language: 0 # . , E+ E- e+ e- quoted literals and up to three sections ";".
std::string FormatFloat(std::string_view picture, double v);
std::string FormatFloat(std::string_view picture, double v, const TFormatSettings& fs);

// Currency: a 64-bit integer scaled by 10,000.
std::string CurrToStr(std::int64_t scaled);
std::string CurrToStr(std::int64_t scaled, const TFormatSettings& fs);
// Text to currency, read as a decimal (no binary detour): the settings' decimal separator, an
// exponent; places beyond the fourth round half away from zero. EConvertError on failure.
bool TryStrToCurr(std::string_view s, std::int64_t& scaled);
bool TryStrToCurr(std::string_view s, std::int64_t& scaled, const TFormatSettings& fs);
std::int64_t StrToCurr(std::string_view s);
std::int64_t StrToCurr(std::string_view s, const TFormatSettings& fs);
std::int64_t StrToCurrDef(std::string_view s, std::int64_t def);
// A double as currency, rounded half away from zero at the fourth place; NaN, infinities and
// amounts beyond the currency range raise EConvertError (TryFloatToCurr returns false).
bool TryFloatToCurr(double v, std::int64_t& scaled);
std::int64_t FloatToCurr(double v);
// FormatFloat for a currency amount.
std::string FormatCurr(std::string_view picture, std::int64_t scaled);
std::string FormatCurr(std::string_view picture, std::int64_t scaled, const TFormatSettings& fs);

// Str(x:width:decimals): fixed notation with "." as the point, right-aligned in width.
std::string StrFixed(double v, int width, int decimals);
// Str(x:width): the exponent notation of Str without decimals.
std::string StrFloat(double v, int width);

}  // namespace qor
