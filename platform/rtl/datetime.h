#pragma once
// TDateTime: a double counting days from 30.12.1899, the fraction being the time of day.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/formatsettings.h"

namespace qor {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr int DateDelta = 693594;  // days from 01.01.0001 to 30.12.1899

TDateTime EncodeDate(int year, int month, int day);  // EConvertError on an invalid date
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
// Decoding rounds the value to a millisecond once, so date and time agree (23:59:59.9999 is the next
// day's midnight). A value that is not finite or lies outside 0001..9999 raises EConvertError.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 Sunday .. 7 Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
TDateTime IncMonth(TDateTime dt, int months = 1);
// Joins a date and a time of day by the classic rule: before 30.12.1899 the time counts away from
// zero, so -1.25 is 29.12.1899 06:00.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

constexpr TDateTime MinDateTime = -693593.0;  // 01.01.0001
constexpr TDateTime MaxDateTime = 2958465.99999999;  // 31.12.9999 23:59:59.999

TDateTime Now();
TDateTime Date();
TDateTime Time();
// Where Now, Date and Time (and the current year of two-digit years) come from. Tests install a
// fixed source; nullptr restores the system clock in local time.
using TDateTimeSource = TDateTime (*)();
void SetDateTimeSource(TDateTimeSource source);

std::string FormatDateTime(std::string_view fmt, TDateTime dt);
std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);  // the time is left out at midnight
std::string DateToStr(TDateTime dt, const TFormatSettings& fs);
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs);
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs);

TDateTime StrToDate(std::string_view s);  // EConvertError on failure
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs);
TDateTime StrToTime(std::string_view s);
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs);
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs);
bool TryStrToDate(std::string_view s, TDateTime& out);
bool TryStrToDate(std::string_view s, TDateTime& out, const TFormatSettings& fs);
bool TryStrToTime(std::string_view s, TDateTime& out);
bool TryStrToTime(std::string_view s, TDateTime& out, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& out);
bool TryStrToDateTime(std::string_view s, TDateTime& out, const TFormatSettings& fs);

}  // namespace qor
