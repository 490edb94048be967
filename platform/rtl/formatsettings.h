#pragma once
// TFormatSettings: the separators, date and time patterns and names that number and date texts
// follow. One process default (FormatSettings) serves every routine that is not handed its own.

#include <array>
#include <string>

namespace qor {

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = ' ';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongDateFormat = "d mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "р.";
  int CurrencyFormat = 3;      // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int NegCurrFormat = 8;       // classic codes 0..15
  int CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;
  std::array<std::string, 12> ShortMonthNames;  // UTF-8
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;     // Sunday first, as DayOfWeek counts
  std::array<std::string, 7> LongDayNames;

  // The Russian defaults the program starts with.
  static TFormatSettings Russian();
  // Neutral settings with "." as the point, for texts that machines read (SQL, files).
  static TFormatSettings Invariant();
};

// The process default; the program's start-up may overwrite it.
extern TFormatSettings FormatSettings;

}  // namespace qor
