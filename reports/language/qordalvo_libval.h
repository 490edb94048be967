#pragma once
// The report library's values: literals and field texts to Variants, floats written with "."
// whatever the locale, durations in Russian words, dates typed freely into dialogs, the single-byte
// Cyrillic recode tables, and the little-endian readers of binary data files. Texts are DStr.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/fieldtype.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/dalvostr.h"

namespace qor {

class Variant;

// Called by InitDalvoLib: fills the two format-settings records below.
void InitDalvoValues();

// The data files' settings: "yyyy/mm/dd hh:nn:ss" and "yyyy/mm/dd" with "." and ":".
extern TFormatSettings DalvoDateTimeSettings;
extern TFormatSettings DalvoDateSettings;

// ---- numbers and literals

// "." as the decimal separator; EConvertError for a text that is not a number.
double StrToFloatDot(DView s);
bool TryStrToFloatDot(DView s, double& x);
DStr FloatToStrDot(double x);
void AppendFloatDot(DStr& s, double x);
// A literal of an argument list: NULL, TRUE, FALSE, DATE:d.m.y, 'text', an integer, a float with
// "."; anything else stays the text as given.
Variant TextToVariant(DView s);
// A text for a field of the given type (by its basic kind). EConvertError for an integer or float
// field whose text is not a number; Null for an empty text and for an unreadable date.
Variant TextToTypedVariant(DView s, TFieldType fieldType, bool trim);
// "b:", "d:", "f:", "i:" or "s:" in front choose the type; otherwise TextToTypedVariant.
Variant PrefixedTextToVariant(DView s, TFieldType fieldType, bool trim);
// Empty for Unassigned and Null, else the value's text.
DStr VarToText(const Variant& v);
// "a-b" or "a"; true only when every part is an integer.
bool ParseIntRange(DView s, int& a, int& b);

// ---- dates

extern const std::array<const char*, 7> DayNames;       // UTF-8, Sunday first
extern const std::array<const char*, 7> ShortDayNames;
extern const std::array<int, 12> MonthDays;
DStr DayOfWeekName(bool full, TDateTime date);
// "1 дн 2 ч 3 мин 4 сек", the zero parts left out; empty below one second.
DStr DurationToText(std::int64_t milliseconds);
// Free-form date entry. dayMode: a date (day first); otherwise a month (day 1). On failure the
// message (for a bad format or a date that does not exist) goes to *message when given, and to
// DalvoShowErrorHook when showErrors.
bool ParseDateText(DView text, bool dayMode, bool showErrors, TDateTime& date,
                   std::string* message = nullptr);
// Shows a report-library message to the user; the dialogs install it. Unset: nothing is shown.
extern void (*DalvoShowErrorHook)(const std::string& message);

// ---- code pages

enum TEncodingToEncoding : std::uint8_t {
  eeAnsiToKoi8R,
  eeAnsiToKoi8U,
  eeAnsiToDOS,
  eeKoi8RToAnsi,
  eeKoi8UToAnsi,
  eeOemDosToAnsi,
  eeIsoToAnsi,
};
constexpr int EncodingToEncodingCount = 7;

// Entry b of table e is the byte that source byte b becomes.
using TRecodeTable = std::array<std::uint8_t, 256>;
extern const std::array<TRecodeTable, EncodingToEncodingCount> RecodeTables;

TEncodingToEncoding StrToEncodingToEncoding(DView s);
DStr RecodeStr(DView s, TEncodingToEncoding encoding);

// ---- binary readers over the bytes of a data file (positions 1-based, values little-endian). A
// read past the buffer raises EConvertError.

DStr ReadUnicodeBytes(std::string_view buf, int from, int to);
std::int32_t ReadInt32At(std::string_view buf, int pos);
std::uint64_t ReadUIntLE(std::string_view buf, int from, int to);  // 0 when to < from; 8 bytes at most
double ReadDoubleAt(std::string_view buf, int pos);
TDateTime ReadFloat8Date(std::string_view buf, int pos, TDateTime base);
TDateTime ReadDaysSecs300Date(std::string_view buf, int pos, TDateTime base);
bool ReadBoolAt(std::string_view buf, int pos);

}  // namespace qor
