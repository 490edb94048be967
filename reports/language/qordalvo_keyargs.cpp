// Value lists of the declared key arguments. The position of an item is its value unless the
// item carries one; the Russian captions and hints are what an editing shell shows.

#include "reports/language/qordalvo_keyargs.h"

namespace qor {

namespace {

// Takes the element count from the array's type, so it works on a true array only; a pointer would
// give a wrong count. The lists below can grow without a number to correct by hand.
#define QOR_COUNT(a) static_cast<std::int32_t>(sizeof(a) / sizeof((a)[0]))

constexpr const char* kTrueHint = "Истинное значение";
constexpr const char* kFalseHint = "Ложное значение";

// KeyArgWordToOrd returns the position of the matched word: None is 0, Next is 1, First is 2. A
// word put in the middle renumbers those after it, so the code that reads the ordinal must change
// with it.
const TArgCodeItem RecWords[] = {
    {"None", "Нет", "Не перемещать запись"},
    {"Next", "Следующая", "Перейти к следующей записи"},
    {"First", "Первая", "Перейти к первой записи"},
};
const TArgCodeIntData RecData = {QOR_COUNT(RecWords), 0, RecWords};

// These items carry their own values. A word is tried before a number, so All gives -2 and 3 gives
// 3; the negative values keep the words apart from ordinary non-negative numbers.
const TArgCodeOrIntItem RepDelWords[] = {
    {-1, "Current", "Текущий", "Последний построенный отчет"},
    {-2, "All", "Все", "Все построенные отчеты"},
    {-3, "AllBefore", "Все предыдущие", "Все отчеты, кроме последнего"},
};
// Text that is neither a listed word nor a number gives -4, a value that none of the three words
// uses.
const TArgCodeOrIntData RepDelData = {QOR_COUNT(RepDelWords), -4, RepDelWords};

const TArgCodeBoolItem OrderWords[] = {
    {true, "Asc", "По возрастанию", "Сортировка по возрастанию"},
    {false, "Desc", "По убыванию", "Сортировка по убыванию"},
};
// In a Boolean list the middle number is the index of the default item, not a value: 0 picks Asc,
// so an unknown word reads as true.
const TArgCodeBoolData OrderData = {QOR_COUNT(OrderWords), 0, OrderWords};

// The flag marks a prefix item, which matches the start of the text and hands back what follows.
// AllInOne:Other gives 2 with the rest Other, while AutoCross must match whole and leaves the rest
// empty.
const TArgCodeOrPrefItem HorElseWords[] = {
    {1, false, "AutoCross", "Автоматически", "Каждое значение без случая получает свой заголовок"},
    {2, true, "AllInOne:", "Все в одном", "Все значения без случая попадают в один заголовок"},
};
// Here the default is a value, not an index. Text that matches no item gives 2 as well, with the
// whole text as the rest, so a bare Other reads like AllInOne:Other.
const TArgCodeOrPrefData HorElseData = {QOR_COUNT(HorElseWords), 2, HorElseWords};

const TArgCodeItem EqualHideWords[] = {
    {"None", "Нет", "Не скрывать повторы"},
    {"Near", "Соседние", "Скрывать повторы, идущие подряд"},
    {"All", "Все", "Скрывать все повторы"},
};
const TArgCodeIntData EqualHideData = {QOR_COUNT(EqualHideWords), 0, EqualHideWords};

// A list for comma-separated words, where each position is a bit number: Head,Total sets bits 0
// and 1. There is no default; with no word matched the set stays empty.
const TArgCodeItem ExcludeWords[] = {
    {"Head", "Заголовок", "Не учитывать заголовок"},
    {"Total", "Итоги", "Не учитывать итоги"},
};
const TArgCodesData ExcludeData = {QOR_COUNT(ExcludeWords), ExcludeWords};

const TArgCodeBoolItem AutoWidthStyleWords[] = {
    {true, "ChangeMaskSpan", "Менять объединение", "Менять число объединяемых колонок маски"},
    {false, "ChangeWidth", "Менять ширину", "Менять ширину колонки"},
};
// Index 1 picks ChangeWidth, so an unknown word reads as false.
const TArgCodeBoolData AutoWidthStyleData = {QOR_COUNT(AutoWidthStyleWords), 1, AutoWidthStyleWords};

// The second item is also the default, so text that does not match Null reads as false.
const TArgCodeBoolItem IncludeWords[] = {
    {true, "Null", "Null", "Пустое значение продолжает объединение"},
    {false, "", "Нет", "Пустое значение прерывает объединение"},
};
const TArgCodeBoolData IncludeData = {QOR_COUNT(IncludeWords), 1, IncludeWords};

// The position is the ordinal, from None at 0 and Sum at 1 to CalcNotShow at 12. An unknown word
// falls back to 0, which means no total, and KeyArgWordToOrd reports nothing about it.
const TArgCodeItem TotalWords[] = {
    {"None", "Нет", "Без итога"},
    {"Sum", "Сумма", "Сумма значений"},
    {"SumExist", "Сумма существующих", "Сумма по существующим строкам"},
    {"SumVisible", "Сумма видимых", "Сумма по видимым строкам"},
    {"Average", "Среднее", "Среднее значение"},
    {"AverageExist", "Среднее существующих", "Среднее по существующим строкам"},
    {"AverageNotNull", "Среднее непустых", "Среднее по непустым значениям"},
    {"AverageNotZero", "Среднее ненулевых", "Среднее по ненулевым значениям"},
    {"Count", "Количество", "Количество строк"},
    {"CountExist", "Количество существующих", "Количество существующих строк"},
    {"CountNotNull", "Количество непустых", "Количество непустых значений"},
    {"CountNotZero", "Количество ненулевых", "Количество ненулевых значений"},
    {"CalcNotShow", "Считать, не показывать", "Итог считается, но не показывается"},
};
const TArgCodeIntData TotalData = {QOR_COUNT(TotalWords), 0, TotalWords};

const TArgCodeItem ColsIfCondWords[] = {
    {"None", "Нет", "Без условия"},
    {"AllNotExist", "Все отсутствуют", "Все значения колонки отсутствуют"},
    {"AllNull", "Все пустые", "Все значения колонки пустые"},
    {"AllZero", "Все нулевые", "Все значения колонки нулевые"},
};
const TArgCodeIntData ColsIfCondData = {QOR_COUNT(ColsIfCondWords), 0, ColsIfCondWords};

// Hide, DelIfCantHide, Del and Show stand at 1 to 4 here and in MaxActionWords as well; the two
// lists differ in the word at 0. Moving a word in one list alone would break that match.
const TArgCodeItem HideActionWords[] = {
    {"None", "Нет", "Ничего не делать"},
    {"Hide", "Скрыть", "Скрыть"},
    {"DelIfCantHide", "Удалить, если нельзя скрыть", "Скрыть, а где формат не умеет скрывать, удалить"},
    {"Del", "Удалить", "Удалить"},
    {"Show", "Показать", "Показать"},
};
const TArgCodeIntData HideActionData = {QOR_COUNT(HideActionWords), 0, HideActionWords};

// Bit numbers again, so the order is part of the meaning: Contents,AllowSort sets bits 0 and 16.
// New words belong at the end, where they leave the existing bits alone.
const TArgCodeItem ProtectWords[] = {
    {"Contents", "Содержимое", "Защита содержимого"},
    {"ReadOnly", "Только чтение", "Документ только для чтения"},
    {"Remarks", "Примечания", "Разрешены только примечания"},
    {"ChangeStyles", "Стили", "Запрет изменения стилей"},
    {"Structure", "Структура", "Защита структуры книги"},
    {"Windows", "Окна", "Защита окон книги"},
    {"SelectUnlock", "Выбор незащищенных", "Выбор только незащищенных ячеек"},
    {"NoSelection", "Без выбора", "Запрет выбора ячеек"},
    {"AllowFormatCells", "Формат ячеек", "Разрешить формат ячеек"},
    {"AllowSizeCols", "Ширина колонок", "Разрешить менять ширину колонок"},
    {"AllowSizeRows", "Высота строк", "Разрешить менять высоту строк"},
    {"AllowInsertCols", "Вставка колонок", "Разрешить вставку колонок"},
    {"AllowInsertRows", "Вставка строк", "Разрешить вставку строк"},
    {"AllowInsertHyperlinks", "Вставка ссылок", "Разрешить вставку гиперссылок"},
    {"AllowDeleteCols", "Удаление колонок", "Разрешить удаление колонок"},
    {"AllowDeleteRows", "Удаление строк", "Разрешить удаление строк"},
    {"AllowSort", "Сортировка", "Разрешить сортировку"},
    {"AllowFilter", "Фильтр", "Разрешить фильтр"},
    {"AllowUsePivotTables", "Сводные таблицы", "Разрешить сводные таблицы"},
    {"AllowObjects", "Объекты", "Разрешить изменение объектов"},
    {"AllowScenarios", "Сценарии", "Разрешить изменение сценариев"},
};
const TArgCodesData ProtectData = {QOR_COUNT(ProtectWords), ProtectWords};

// AfterAll is a prefix item without a separator, so AfterAll-2 gives 1 with the rest -2, and
// AfterAll alone gives 1 with an empty rest. The caller has to read the offset out of the rest.
const TArgCodeOrPrefItem BreakWhenWords[] = {
    {0, false, "None", "Нет", "Без разрыва"},
    {1, true, "AfterAll", "После всего", "Разрыв после группы; за словом может стоять смещение"},
};
const TArgCodeOrPrefData BreakWhenData = {QOR_COUNT(BreakWhenWords), 0, BreakWhenWords};

// Two items share the value 2: the plain word must match whole, and the one with the colon takes a
// name. Sheet:Sales fails the first, matches the second and leaves Sales as the rest; the rest is
// what tells the two forms apart.
const TArgCodeOrPrefItem BreakHowWords[] = {
    {0, false, "None", "Нет", "Без разрыва"},
    {1, false, "Page", "Страница", "Новая страница"},
    {2, false, "Sheet", "Лист", "Новый лист"},
    {2, true, "Sheet:", "Лист с именем", "Новый лист; за двоеточием имя листа"},
    {3, false, "File", "Файл", "Новый файл"},
};
const TArgCodeOrPrefData BreakHowData = {QOR_COUNT(BreakHowWords), 0, BreakHowWords};

const TArgCodeBoolItem BreakPageWords[] = {
    {true, "MayBeNext", "Может быть далее", "Разрывы страниц могут встретиться в следующих частях"},
    {false, "", "Нет", "Разрывов далее нет"},
};
const TArgCodeBoolData BreakPageData = {QOR_COUNT(BreakPageWords), 1, BreakPageWords};

const TArgCodeItem MeasureWords[] = {
    {"Rows", "Строки", "Считать строки"},
    {"SubRows", "Подстроки", "Считать подстроки"},
};
// The default -4 is neither Rows (0) nor SubRows (1), so a caller can tell an unknown word from a
// chosen measure.
const TArgCodeIntData MeasureData = {QOR_COUNT(MeasureWords), -4, MeasureWords};

const TArgCodeItem MaxActionWords[] = {
    {"NewGroup", "Новая группа", "Начать новую группу"},
    {"Hide", "Скрыть", "Скрыть лишние строки"},
    {"DelIfCantHide", "Удалить, если нельзя скрыть", "Скрыть, а где нельзя, удалить"},
    {"Del", "Удалить", "Удалить лишние строки"},
    {"Show", "Показать", "Показать"},
};
// An unknown action word gives 0, which here is NewGroup and not a do-nothing choice as in
// HideActionData.
const TArgCodeIntData MaxActionData = {QOR_COUNT(MaxActionWords), 0, MaxActionWords};

const TArgCodeBoolItem ContinueWords[] = {
    {true, "NextPart", "В следующей части", "Группа продолжается в следующей части отчета"},
    {false, "", "Нет", "Группа не продолжается"},
};
const TArgCodeBoolData ContinueData = {QOR_COUNT(ContinueWords), 1, ContinueWords};

const TArgCodeItem DlgKindWords[] = {
    {"ShowModal", "Модально", "Показать модально"},
    {"ShowAndGo", "Показать и продолжить", "Показать и продолжить выполнение"},
    {"KeepAfterShow", "Оставить", "Оставить окно после показа"},
    {"OkAndBack", "Ок и назад", "Принять и вернуться"},
    {"OkAndForward", "Ок и вперед", "Принять и идти дальше"},
    {"OkAndExit", "Ок и выход", "Принять и выйти"},
};
const TArgCodeIntData DlgKindData = {QOR_COUNT(DlgKindWords), 0, DlgKindWords};

const TArgCodeBoolItem TestModeWords[] = {
    {true, "Hidden", "Скрыто", "Не показывать окно проверки"},
    {false, "", "Нет", "Показывать окно проверки"},
};
const TArgCodeBoolData TestModeData = {QOR_COUNT(TestModeWords), 1, TestModeWords};

// Describes an argument without a value list. ArgOfKind returns null for it, so the word lookups
// fall back to their result for a missing list.
constexpr TPropKeyArg Plain(TKeyArgType t, bool composite = false) {
  return {composite, t, TArgValuesKind::None, nullptr};
}
// This helper and the next keep the values kind and the structure type in step. The lookups cast
// Values by ValuesKind alone, so a mismatched pair would be read as the wrong structure.
constexpr TPropKeyArg CodeInt(const TArgCodeIntData* d) {
  return {false, katCodeInt, TArgValuesKind::CodeInt, d};
}
constexpr TPropKeyArg CodeBool(const TArgCodeBoolData* d) {
  return {false, katCodeBool, TArgValuesKind::CodeBool, d};
}

}  // namespace

// Outside the unnamed namespace because the header declares it for other units. BoolArgWordToBool
// walks this array directly, without a key or a descriptor.
const TArgCodeBoolItem BoolArgWords[6] = {
    {true, "On", "Да", kTrueHint},   {true, "True", "Да", kTrueHint},   {true, "Yes", "Да", kTrueHint},
    {false, "Off", "Нет", kFalseHint}, {false, "False", "Нет", kFalseHint}, {false, "No", "Нет", kFalseHint},
};
// The default index 0 picks On, so KeyArgWordToBool reads an unknown word as true for arguments
// with this list, while BoolArgWordToBool returns the default its caller passed.
const TArgCodeBoolData BoolArgData = {6, 0, BoolArgWords};

const TPropKeyArg ArgsProgress[1] = {Plain(katFloat)};
const TPropKeyArg ArgsBool[1] = {{false, katBool, TArgValuesKind::CodeBool, &BoolArgData}};
const TPropKeyArg ArgsInt[1] = {Plain(katInt)};
const TPropKeyArg ArgsFields[1] = {Plain(katFields)};
const TPropKeyArg ArgsRec[2] = {Plain(katFields), CodeInt(&RecData)};
const TPropKeyArg ArgsRepDel[1] = {{false, katCodeOrInt, TArgValuesKind::CodeOrInt, &RepDelData}};
const TPropKeyArg ArgsHorOrder[1] = {CodeBool(&OrderData)};
const TPropKeyArg ArgsCasesByTable[3] = {Plain(katStrRun), Plain(katStr, true), Plain(katStr, true)};
// Written out in full because neither helper covers the prefix kind or sets the composite flag.
const TPropKeyArg ArgsHorElse[1] = {{true, katCodeOrPref, TArgValuesKind::CodeOrPref, &HorElseData}};
const TPropKeyArg ArgsEqualHide[1] = {CodeInt(&EqualHideData)};
const TPropKeyArg ArgsAutoWidthExclude[1] = {{false, katCodes, TArgValuesKind::Codes, &ExcludeData}};
const TPropKeyArg ArgsAutoWidthStyle[1] = {CodeBool(&AutoWidthStyleData)};
const TPropKeyArg ArgsMaskLevels[2] = {Plain(katStrRun, true), Plain(katInt)};
const TPropKeyArg ArgsMaskCols[2] = {Plain(katStrRun, true),
                                     {false, katBool, TArgValuesKind::CodeBool, &BoolArgData}};
const TPropKeyArg ArgsRowSpanInclude[1] = {CodeBool(&IncludeData)};
const TPropKeyArg ArgsTotal[2] = {Plain(katFields), CodeInt(&TotalData)};
const TPropKeyArg ArgsTotalLevel[2] = {Plain(katFields), Plain(katInt)};
// Argument numbers count from 0, so the condition word is looked up with argNo 1 and the action
// word with argNo 2. Argument 0 has no list.
const TPropKeyArg ArgsColsIf[3] = {Plain(katFields), CodeInt(&ColsIfCondData), CodeInt(&HideActionData)};
const TPropKeyArg ArgsProtect[1] = {{false, katCodes, TArgValuesKind::Codes, &ProtectData}};
// Both arguments use prefix lists: argument 0 may carry an offset after its word and argument 1 a
// sheet name, each returned through the rest parameter of KeyArgWordOrPrefix.
const TPropKeyArg ArgsBreak[2] = {{false, katCodeOrPref, TArgValuesKind::CodeOrPref, &BreakWhenData},
                                  {false, katCodeOrPref, TArgValuesKind::CodeOrPref, &BreakHowData}};
const TPropKeyArg ArgsBreakPage[1] = {CodeBool(&BreakPageData)};
const TPropKeyArg ArgsMin[2] = {CodeInt(&MeasureData), Plain(katInt)};
// The action list of the third argument goes with an integer kind: the handler reads it by word.
const TPropKeyArg ArgsMax[3] = {CodeInt(&MeasureData), Plain(katInt),
                                {false, katInt, TArgValuesKind::CodeInt, &MaxActionData}};
const TPropKeyArg ArgsContinue[1] = {CodeBool(&ContinueData)};
const TPropKeyArg ArgsDlgKind[1] = {CodeInt(&DlgKindData)};
const TPropKeyArg ArgsTestMode[1] = {CodeBool(&TestModeData)};
const TPropKeyArg ArgsParam[2] = {Plain(katStrRun), Plain(katStrRun, true)};
const TPropKeyArg ArgsFileOps[2] = {Plain(katStrRun, true), Plain(katStrRun, true)};

}  // namespace qor

// This unit's macros end with it (units compile together in batches).
#undef QOR_COUNT
