#pragma once
// Value conversions the drivers share: parameters to the text a server parses (always with "." as
// the decimal point and ISO dates, whatever the user's format settings), and server texts back to
// Variants.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sql/sqltypes.h"

namespace qor {

enum class TSqlParamForm { Null, Text, Binary };

// The form and the bytes a parameter is sent as: Null for Null/Empty; Binary for a binary type
// hint or a byte array; Text for everything else (numbers as C-locale decimals, booleans as
// "true"/"false", currency with four decimals, dates as "yyyy-mm-dd[ hh:nn:ss.zzz]" or only the
// time for a Time hint). EDatabaseError naming the parameter for a value that cannot be sent
// (arrays, interfaces, a text with a zero byte).
TSqlParamForm SqlParamToText(const TSqlParam& param, std::string& out);

// The bytes of a byte string or of a Variant array of bytes.
std::string VariantBytes(const Variant& v, std::string_view paramName);

// ISO texts to TDateTime: "yyyy-mm-dd", "hh:nn:ss[.ffffff][+zz]" and both joined by a space or
// "T". An offset suffix is ignored (the server already gave the session's local time); "infinity"
// gives MaxDateTime and "-infinity" MinDateTime. False for anything else, dates "BC" and years
// beyond 9999 included.
bool TryParseIsoDate(std::string_view s, double& out);
bool TryParseIsoTime(std::string_view s, double& out);
bool TryParseIsoDateTime(std::string_view s, double& out);

// A decimal text ("-123.45") as a currency (scaled by 10,000). False when it has more than four
// decimals (unless they are zeros), is not a plain decimal, or does not fit.
bool TryDecimalToCurrency(std::string_view s, std::int64_t& scaled);

// A C-locale number text as a double ("NaN", "Infinity" and "-Infinity" included).
bool TryParseCDouble(std::string_view s, double& out);

// A decimal text as a Variant: currency when exact within four decimals, else double.
Variant DecimalTextToVariant(std::string_view s);

}  // namespace qor
