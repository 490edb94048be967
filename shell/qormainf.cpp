#include "shell/qormainf.h"

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/rtl/formatsettings.h"

namespace qor {

namespace {

// The Russian defaults with the program's own separators, formats and names where they differ.
TFormatSettings ProgramFormatSettings() {
  TFormatSettings f = TFormatSettings::Russian();
  f.CurrencyFormat = 1;
  f.NegCurrFormat = 5;
  f.ThousandSeparator = ' ';
  f.DecimalSeparator = '.';
  f.CurrencyDecimals = 2;
  f.DateSeparator = '.';
  f.TimeSeparator = ':';
  f.ListSeparator = ',';
  f.CurrencyString = "";
  // Four-digit years: a date shown with two would lose its century when read back.
  f.ShortDateFormat = "dd/mm/yyyy";
  f.LongDateFormat = "dd\" \"mmmm\" \"yyyy";
  f.ShortTimeFormat = "hh:nn";
  f.LongTimeFormat = "hh:nn:ss";
  f.ShortMonthNames = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн", "Июл", "Авл", "Сен", "Окт", "Ноя", "Дек"};
  f.LongDayNames = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
  f.TwoDigitYearCenturyWindow = 50;
  return f;
}

}  // namespace

void InitQorMainFUnit() {
  if (RootEnv && RootEnv->Params && RootEnv->Params->GetValue("DEBUG") == "Y") DebugProc = DebugLog;
  MsgFormatSettings = ProgramFormatSettings();
  FormatSettings = MsgFormatSettings;
}

void DoneQorMainFUnit() {}

}  // namespace qor
