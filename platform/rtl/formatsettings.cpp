/*
 * Builds two complete sets of regional settings by value, starting from the type's defaults and
 * overwriting fields, and initializes the mutable process-wide default from the Russian set.
 */
#include "platform/rtl/formatsettings.h"

namespace qor {

TFormatSettings TFormatSettings::Russian() {
  // Only the names are assigned below; separators, date patterns and currency fields keep the
  // type's defaults, so changing those defaults changes this result too.
  TFormatSettings s;
  s.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
  s.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  // Days start at Sunday, so index 0 is Вс and index 1 is Пн; the long names must keep the same
  // order.
  s.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  s.LongDayNames = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
  return s;
}

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  s.DateSeparator = '/';
  s.ShortDateFormat = "MM/dd/yyyy";
  s.LongDateFormat = "dddd, dd MMMMM yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.CurrencyString = "\xC2\xA4";
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return s;
}

// Filled during static initialization, so initializers in other source files cannot rely on it
// being ready.
TFormatSettings FormatSettings = TFormatSettings::Russian();

}  // namespace qor
