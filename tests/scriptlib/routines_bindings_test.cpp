// Scripts print dates and amounts in words and call the system's own small routines.

#include <gtest/gtest.h>

#include <string>

#include "core/qorglobals.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorroutines.h"
#include "tests/scriptlib/scriptrun.h"

namespace qor {
namespace {

// 5 March 2024, 10:30.
TDateTime FixedNow() { return EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0); }

// Pins the clock for each test and then clears it. A script's `Print` list starts with the count
// of values after it, and `Run` returns the printed lines followed by the error text, if any. A
// failing call therefore has to come last in its script: whatever follows it would not run.
class RoutineBindings : public testing::ScriptRun {
 protected:
  void SetUp() override {
    ScriptRun::SetUp();
    // Date and Now in the scripts read this source, so the expected texts don't depend on the day
    // the tests run.
    SetDateTimeSource(&FixedNow);
  }
  void TearDown() override {
    SetDateTimeSource(nullptr);
    // The default date outlives a script run, so a date set by one test would reach the next. Zero
    // makes QORDefaultDate follow today's date again.
    SetQORDefaultDate(0);
    ScriptRun::TearDown();
  }
};

// The noun follows the last digits: 21 takes "рубль", but 11 takes "рублей". With False,
// `BuildCurrencyString` leaves out the kopecks of 123.45; with True it appends them as "Коп. 45".
// Zero still yields the currency word, while -1 yields an empty text. `BuildCurrencyNumString`
// shows 1234.7 as 1234-70 with True and rounds it to 1235= with False. The brackets make padding
// and double spaces visible in the comparison.
TEST_F(RoutineBindings, AmountsInWordsAndInDigits) {
  EXPECT_EQ(Run(R"(
begin
  Print([1, BuildCurrencyString(1, False)]);
  Print([1, BuildCurrencyString(21, False)]);
  Print([1, BuildCurrencyString(1000, False)]);
  Print([3, '[', BuildCurrencyString(1000005, False), ']']);
  Print([1, BuildCurrencyString(0, False)]);
  Print([1, BuildCurrencyString(11, False)]);
  Print([3, '[', BuildCurrencyString(2000000, False), ']']);
  Print([1, BuildCurrencyString(123.45, False)]);
  Print([1, BuildCurrencyString(123.45, True)]);
  Print([3, '[', BuildCurrencyString(0, True), ']']);
  Print([3, '[', BuildCurrencyString(-1, True), ']']);
  Print([3, '[', BuildCurrencyNumString(1234.5, True), ']']);
  Print([3, '[', BuildCurrencyNumString(1234.7, True), ']']);
  Print([3, '[', BuildCurrencyNumString(1234.7, False), ']']);
  Print([1, BuildCurrencyString(1000000000000, False)]);
end.)"),
            "Один рубль\n"
            "Двадцать один рубль\n"
            "Одна тысяча рублей\n"
            "[Один миллион  пять рублей]\n"
            "Рублей\n"
            "Одиннадцать рублей\n"
            "[Два миллиона  рублей]\n"
            "Сто двадцать три рубля\n"
            "Руб. Сто двадцать три Коп. 45\n"
            "[Руб.  Коп. 00]\n"
            "[]\n"
            "[        1234-50]\n"
            "[        1234-70]\n"
            "[        1235=]\n"
            "error: Сумма прописью: сумма 1000000000000.00 больше 999 999 999 999,99\nProgram.146:tiConstEntry");
}

// The default date carries no time: it prints 00:00 although the clock stands at 10:30. Month ends
// are tried where they are easily missed: 10 February 2024 gives the 29th in a leap year, a date
// already on the last day stays put, and 15 December leads to 1 January 2025.
TEST_F(RoutineBindings, DatesForAFixedTodayAndTheMonthEnds) {
  EXPECT_EQ(Run(R"(
var d: Variant;
begin
  Print([1, BuildDateString(Date)]);
  Print([1, GetMonthStr(Date)]);
  Print([1, FormatDateTime('dd.mm.yyyy hh:nn', QORDefaultDate)]);
  SetQORDefaultDate(EncodeDate(2023, 12, 31));
  Print([1, FormatDateTime('dd.mm.yyyy', QORDefaultDate)]);
  SetQORDefaultDate(0);
  Print([1, FormatDateTime('dd.mm.yyyy', QORDefaultDate)]);
  d := EncodeDate(2024, 2, 10);
  Print([1, FormatDateTime('dd.mm.yyyy', EndOfMonth(d))]);
  Print([1, FormatDateTime('dd.mm.yyyy', EndOfMonth(EncodeDate(2024, 2, 29)))]);
  Print([1, FormatDateTime('dd.mm.yyyy', EndOfMonth(EncodeDate(2024, 1, 31)))]);
  Print([1, FormatDateTime('dd.mm.yyyy', EndOfPrevMonth(EncodeDate(2024, 3, 1)))]);
  Print([1, FormatDateTime('dd.mm.yyyy', BeginOfNextMonth(EncodeDate(2024, 12, 15)))]);
  Print([1, FormatDateTime('dd.mm.yyyy', EndOfMonth(EncodeDate(2024, 12, 15)))]);
  Print([1, FormatDateTime('dd.mm.yyyy', BeginOfMonth(d))]);
  Print([1, FormatDateTime('dd.mm.yyyy hh:nn', BeginOfYear(Now))]);
  Print([1, BuildDateString(EncodeDate(2024, 1, 5))]);
  Print([1, GetMonthStr(EncodeDate(2024, 12, 5))]);
end.)"),
            "5 марта 2024 г.\n"
            "март 2024\n"
            "05.03.2024 00:00\n"
            "31.12.2023\n"
            "05.03.2024\n"
            "29.02.2024\n"
            "29.02.2024\n"
            "31.01.2024\n"
            "29.02.2024\n"
            "01.01.2025\n"
            "31.12.2024\n"
            "01.02.2024\n"
            "01.01.2024 00:00\n"
            "5 января 2024 г.\n"
            "декабрь 2024\n");
}

// `GetWord` counts from 1 and answers an empty text past the last word. `CheckNameList` ignores
// case, ё included, but doesn't trim: ' A' is not found in 'A;B'. An empty name matches an empty
// list.
TEST_F(RoutineBindings, NamesWordsListsDigestsAndCodePages) {
  // The 80-character digest input needs more than one 64-byte MD5 block. The `tooem` result keeps
  // its length of 5 but reads as other letters, since its OEM codes are shown as Windows Cyrillic:
  // п becomes code AF, displayed as Ї. The euro sign has no OEM code and comes back as a question
  // mark.
  EXPECT_EQ(Run(R"(
var s: String;
begin
  Print([1, fname2name('Иванов Иван Иванович')]);
  Print([1, fname2name('Иванов Иван')]);
  Print([1, fname2name('Иванов')]);
  Print([5, GetWord('один;два;три', ';', 1), ',', GetWord('один;два;три', ';', 3), ',', GetWord('один', ';', 2)]);
  Print([1, VarToStr(CheckNameList('ёлка', 'сосна;ЁЛКА;пихта'))]);
  Print([1, VarToStr(CheckNameList('ёлка', 'ЁЛКА'))]);
  Print([1, VarToStr(CheckNameList(' A', 'A;B'))]);
  Print([1, VarToStr(CheckNameList('', ''))]);
  Print([1, str2md5('')]);
  Print([1, str2md5('abc')]);
  Print([1, str2md5('message digest')]);
  Print([1, str2md5('abcdefghijklmnopqrstuvwxyz')]);
  Print([1, str2md5('12345678901234567890123456789012345678901234567890123456789012345678901234567890')]);
  s := tooem('Шапка');
  Print([3, IntToStr(Length(s)), ' ', s]);
  Print([1, fromoem(tooem('Шапка Ёжик, №1'))]);
  Print([1, fromoem(tooem('€ ok'))]);
  Print([1, VarToStr(SqrPow(0, 2))]);
  SqrPow(0, 0);
end.)"),
            "Иванов И.И.\n"
            "Иванов И.\n"
            "Иванов\n"
            "один,три,\n"
            "True\n"
            "True\n"
            "False\n"
            "True\n"
            "d41d8cd98f00b204e9800998ecf8427e\n"
            "900150983cd24fb0d6963f7d28e17f72\n"
            "f96b697d7cb7938d525a2f31aaf161d0\n"
            "c3fcd3d76192e4007dfb496cca67e13b\n"
            "57edf4a22be3c955ac49da2e2107b67a\n"
            "5 \u0098\u00a0ЇЄ\u00a0\n"
            "Шапка Ёжик, №1\n"
            "? ok\n"
            "0\n"
            "error: SqrPow: логарифм числа 0 не определен\nProgram.180:tiConstEntry");
}

// `CheckFieldNameList` compares the field's name without regard to case, and answers False rather
// than raising an error when given a data set or nil. `dsp` is stricter: nil ends the script with
// the CheckNil error. The printed 9 is the variant type of a dispatch reference.
TEST_F(RoutineBindings, FieldsInNameListsAndTheDispatchBridge) {
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  auto* ds = New<TMemDataSet>(root.get());
  ds->FieldDefs()->Add("NAME", ftString, 10);
  // The definitions must be added before this call, which builds the NAME field that the script
  // looks up.
  ds->CreateDataSet();
  TGlobalVariables::Instance()->SetObject("DS", ds, nullptr);
  EXPECT_EQ(Run(R"(
var ds: TDataSet; v: Variant;
begin
  ds := GetGlobalObject('DS', nil);
  Print([1, VarToStr(CheckFieldNameList(ds.FieldByName('NAME'), 'ID;name'))]);
  Print([1, VarToStr(CheckFieldNameList(ds.FieldByName('NAME'), 'ID'))]);
  Print([1, VarToStr(CheckFieldNameList(ds, 'NAME'))]);
  Print([1, VarToStr(CheckFieldNameList(nil, 'NAME'))]);
  v := dsp(ds);
  Print([1, IntToStr(VarType(v))]);
  RefreshLookups(ds.FieldByName('NAME'));
  v := dsp(nil);
end.)"),
            "True\nFalse\nFalse\nFalse\n9\n"
            "error:  ... \"CheckNil\" ... \"Slf = nil\"\nProgram.75:tiConstEntry");
}

TEST_F(RoutineBindings, TheQuestionAndTheFileDialogsAreAnsweredAsScripted) {
  // Answers are queued before the script runs, in the order of its five dialog calls: yes, no, one
  // file, two files, cancel.
  qor::testing::AnswerModalResult(mrYes);
  qor::testing::AnswerModalResult(mrNo);
  qor::testing::AnswerFiles({"/tmp/a.txt"});
  qor::testing::AnswerFiles({"/tmp/a.txt", "/tmp/b.txt"});
  qor::testing::AnswerDialogCancel();
  // `SelectFiles` ends every path with CR LF, so the line break added by `Print` leaves an empty
  // line after the second path. A cancelled `SelectFile` gives an empty text, seen as [].
  EXPECT_EQ(Run(R"(
begin
  Print([1, VarToStr(DlgYN('Удалить?'))]);
  Print([1, VarToStr(DlgYN('Удалить?'))]);
  Print([1, SelectFile('Тексты|*.txt')]);
  Print([1, SelectFiles('Тексты|*.txt')]);
  Print([3, '[', SelectFile('Тексты|*.txt'), ']']);
end.)"),
            "True\nFalse\n/tmp/a.txt\n/tmp/a.txt\r\n/tmp/b.txt\r\n\n[]\n");
  // `ScriptRun` doesn't check the queue in its `TearDown`, so the test itself confirms that every
  // answer was used.
  EXPECT_EQ(qor::testing::PendingAnswers(), 0);
  EXPECT_EQ(qor::testing::TakeFailures(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor
