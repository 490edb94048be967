// The report functions of formulas: the registrations, the general helpers, the failure answers
// without a run, the row and cross functions over a model set up by hand, and the functions in
// built reports (levels, hidden and deleted rows, packed rows, report-wide tables).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "core/qorcls.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_funcs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_pages.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// The value a formula gives, as its type and its text.
struct TWant {
  // The kind KindOf gives, so an integer of whatever width is wanted as varInteger and a string as
  // varString. It is what tells Null from Empty, since both have the text "".
  TVarType Type;
  // The text TextOf gives: True or False for a boolean, a dot as the decimal separator for a
  // double, nothing for Null and Empty.
  std::string Text;
};
// The four makers build the wanted side in the normalized form directly; the wanted value is not
// passed through KindOf or TextOf, so a new maker must use a type that KindOf returns.
TWant Str(const char* s) { return {varString, s}; }
TWant Int(std::int64_t n) { return {varInteger, std::to_string(n)}; }
TWant Bool(bool b) { return {varBoolean, b ? "True" : "False"}; }
// Takes text and not a number, so the case states the exact digits the formula's result must
// print, as in 0.75 or 7 for a whole double.
TWant Dbl(const char* s) { return {varDouble, s}; }
// These two differ in Type alone. A function that answered Empty where Null is wanted would pass
// the text comparison and fail the type comparison.
const TWant kNull{varNull, ""};
const TWant kEmpty{varEmpty, ""};

// One formula in report syntax with the value it must give. The formula is written here as UTF-8
// and turned into report text by ExpectCases just before it is evaluated.
struct TCase {
  const char* Formula;
  TWant Want;
};

// Null and Empty are answered first, before the value is asked for a string. The comma is replaced
// only in doubles: a text result keeps its commas, which matters for formulas that return number
// texts or lists such as 'a,b'.
std::string TextOf(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return "";
  if (v.VType() == varBoolean) return v.AsBoolean() ? "True" : "False";
  std::string text = v.AsString();
  if (v.VType() == varDouble) std::replace(text.begin(), text.end(), ',', '.');  // whatever the locale
  return text;
}

// Integers of any width read as one kind: the engine may widen them.
TVarType KindOf(TVarType t) {
  // Types outside the two groups pass through unchanged, so varDouble stays distinct from
  // varInteger and a case can tell Dbl("5") from Int(5). A wide string counts as a plain string.
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return varInteger;
    case varOleStr: return varString;
    default: return t;
  }
}

// Evaluates the formulas in order against the state the test has set up in the run form: the
// current column, the current level, the counters. The checks do not stop the list, so one run
// shows each formula that differs, named by its trace.
void ExpectCases(TRF* rf, std::initializer_list<TCase> cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Formula);
    Variant got;
    try {
      // A formula error leaves the evaluation as EAbort. It is turned into a failure of this case
      // alone and the loop goes on; without the catch the first bad formula would end the whole
      // test.
      got = EvalExpression(rf, ToDStr(c.Formula));
    } catch (const EAbort&) {
      ADD_FAILURE() << "formula error";
      continue;
    }
    EXPECT_EQ(KindOf(got.VType()), c.Want.Type);
    EXPECT_EQ(TextOf(got), c.Want.Text);
  }
}

// Values a formula cannot write: Null, a date, a text outside Windows-1251 (a formula's own text
// is report text).
void NullFunc(TObject*, Variant*, std::int32_t, Variant& result) { result = Null(); }
// The arguments come in the order year, month, day, so TestDate(2024,3,5) is 5 March 2024. The
// result is a real date value, which lets the date helpers be tried both with dates and with texts
// such as '05.03.2024'.
void DateFunc(TObject*, Variant* args, std::int32_t, Variant& result) {
  result = Variant::FromDateTime(EncodeDate(args[0].AsInteger(), args[1].AsInteger(), args[2].AsInteger()));
}
void WideTextFunc(TObject*, Variant*, std::int32_t, Variant& result) { result = Variant("日本-語"); }
void RegisterTestValues() {
  // A local static is initialized at the first call and kept after that, so the three functions
  // are registered once however often this is called. The lambda returns a value just to have
  // something to initialize with.
  static const bool done = [] {
    RegisterScriptFunc("TestNull", &NullFunc, {2});
    RegisterScriptFunc("TestDate", &DateFunc, {0, 0, 0});
    RegisterScriptFunc("TestWideText", &WideTextFunc, {2});
    return true;
  }();
  (void)done;
}

// The message of the formula error a formula raises.
std::string FormulaError(TRunFixture& f, const char* formula) {
  // Evaluates the formula for its error alone and drops the value. A formula that succeeds gives
  // "no error", and an abort that left nothing in the list gives "no error listed", so neither can
  // pass for an expected message.
  try {
    EvalExpression(f.RF, ToDStr(formula));
  } catch (const EAbort&) {
    // The last entry is the newest one. Errors listed earlier in the same run are passed over,
    // which is why the caller may use one fixture for several attempts at a formula.
    const auto errors = f.Errors();
    return errors.empty() ? "no error listed" : errors.back();
  }
  return "no error";
}

// Compares the registered functions with a full copy of their names, argument codes and help
// texts. A change to a registration has to be made here too, down to the spaces and punctuation of
// its help.
TEST(DalvoFuncs, RegistrationsMatchTheTable) {
  struct Want {
    const char* Name;
    std::vector<std::uint8_t> Codes;
    std::string Help;
  };
  // The order of the rows is part of the check, since row i is compared with registration i. Help
  // texts are split into adjacent literals that the language joins without a separator, so the
  // space that opens a continued piece belongs to the text.
  const Want want[] = {
      {"Sum", {0},
       "Dalvo. ('<имя поля>'). Сумма всех полей в строке таблицы с именем <имя поля>"},
      {"NotNullCount", {0},
       "Dalvo. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, имеющих"
       " значение не равное Null"},
      {"NullCount", {0},
       "Dalvo. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, имеющих"
       " значение равное Null"},
      {"EmptyCount", {0},
       "Dalvo. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, в которых"
       " отсутствуют какие-либо значения"},
      {"CheckEqualCols", {0, 0, 0},
       "Dalvo. ('<имя поля>',<пустые>,<упакованные>). Проверяет на одинаковость значения всех"
       " полей с именем <имя поля>. Если признак <пустые> равно True, то при сравнении"
       " пробрасываются поля со значением Null. <упакованные> = True - сравнивать не значения"
       " колонок, а их упакованные строки"},
      {"CheckEqualCurCols", {0, 0},
       "Dalvo. (<пустые>,<упакованные>). Проверяет на одинаковость значения всех полей с тем же"
       " именем что и текущее поле. Если признак <пустые> равно True, то при сравнении"
       " пробрасываются поля со значением Null. <упакованные> = True - сравнивать не значения"
       " колонок, а их упакованные строки"},
      {"GetEqualMassCurCols", {0, 0},
       "Dalvo. (<пустые>,<упакованные>). Аналогично CheckEqualCurCols, но возвращает не True/False, а весовой"
       " коэффициент значений совпадающих с текущем по сравнению со всеми значениями. Если"
       " все значения совпадают, то результат будет 1. <упакованные> = True - сравнивать не"
       " значения колонок, а их упакованные строки"},
      {"CheckMaxEqualCurCols", {0, 0},
       "Dalvo. аналогично CheckEqualCurCols, но возвращает  True, только в том случае, если есть поля"
       " совпадающие по значению с текущим полем. И эта группа полей является самой"
       " многочисленной в строке отчета. <пустые> = True - пробрасывать значения Null,"
       " <упакованные> = True - сравнивать не значения колонок, а их упакованные строки (для"
       " упакованных полей)."},
      {"FieldVal", {0},
       "Dalvo. ('<имя поля>'). Значение указанного поля из таблицы, открытой по ключу  Open или -RepQ."},
      {"ColVal", {0},
       "Dalvo. ('<имя поля>'). Значение указанного поля из таблицы отчета, открытой по ключу -RepQ."},
      {"CurColVal", {2},
       "Dalvo. Значение текущего поля."},
      {"ColString", {0, 0},
       "Dalvo. ('<имя поля>',<номер группировки>). Возвращает строковое представление поля так,"
       " как оно печаталось бы при выводе значения в колонке. <номер группировки> = -1, если"
       " требуется вернуть строковое представление из тела отчета, больше либо равно 0, если"
       " требуется вернуть строковое представление для итогов соответствующего уровня"},
      {"CurColString", {0},
       "Dalvo. (<номер группировки>). Аналогично ColString возвращает строковое значение текущего"
       " поля."},
      {"BodyColVal", {0},
       "Dalvo. ('<имя поля>'). Аналогично функции ColVal, но возвращает значение Body поля из текущего"
       " очередного разложения в ширину. Данную функцию можно использовать только в"
       " вычисляемых Body-полях."},
      {"DisplaceBodyColVal", {0, 0},
       "Dalvo. (<смещение>,'<имя поля>'). Аналогично функции BodyColVal, но возвращает значение Body поля"
       " не из текущего Cross-случая, а из указанного в <смещение>."},
      {"ColValByHeadVal", {0, 0, 0},
       "Dalvo. (<номер>,<Head-значение>,'<имя поля>'). Возвращает значение указанного поля из"
       " таблицы отчета, открытой по ключу -RepQ. Данная функция предназначена для выбора"
       " значения Cross-колонок. <номер> - индекс, начиная с 0, Cross-разворота"},
      {"CurRowCount", {2},
       "Dalvo. Для текущего уровня группировки ввозвращает количество всех строк отчета в"
       " группе (включая скрытые строки и удаленные из отчета)"},
      {"CurRowExistCount", {2},
       "Dalvo. Для текущего уровня группировки ввозвращает количество не удаленных строк"
       " отчета в группе"},
      {"CurRowVisibleCount", {2},
       "Dalvo. Для текущего уровня группировки ввозвращает количество видимых строк отчета в"
       " группе"},
      {"CurLevel", {2},
       "Dalvo. Возвращает текущий уровень группировки"},
      {"CurColName", {2},
       "Dalvo. Возвращает имя поля текущей колонки."},
      {"CurColIsNull", {2},
       "Dalvo. Возвращает True, если текущая колонка в отчете содержит Null-значение"},
      {"CurColIsEmpty", {2},
       "Dalvo. Возвращает True, если в текущую колонку отчета не попало ни одно значение"},
      {"CurColValPrior", {2},
       "Dalvo. Значение текущего поля в предыдущей записи. Аналогично формуле CurColVal."},
      {"CurColValNext", {2},
       "Dalvo. Значение текущего поля в следующей записи. Аналогично формуле CurColVal."},
      {"CurColHeadVal", {0},
       "Dalvo. (<индекс>). Head-значение текущего поля (нумерация начинается с 0)."},
      {"CurColNum", {0},
       "Dalvo. (<целое число>). Возвращает порядковый номер текущей колонки в таблице. <целое"
       " число>: 0 - сквозной порядковый номер колонки; 1 - сквозной порядковый номер"
       " горизонтальной колонки; 2 - порядковый номер горизонтальной Head-колонки."},
      {"PP", {0},
       "Dalvo. (<номер группировки>). Значение пункта по порядку, <номер группировки>"
       " соответствует номеру в -GroupBy."},
      {"GP", {0},
       "Dalvo. (<номер группировки>). Тоже, что PP, но функция возвращает не номер строки в группе,"
       " а номер самой группы."},
      {"ExistPP", {0},
       "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие в"
       " отчете строки."},
      {"ExistGP", {0},
       "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие в"
       " отчете группы."},
      {"VisiblePP", {0},
       "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие и"
       " видимые в отчете строки."},
      {"VisibleGP", {0},
       "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие и"
       " видимые в отчете группы."},
      {"LeadZero", {0, 0},
       "Dalvo. (<кол-во знаков>,<число>). Возвращает строку, содержащую число с лидирующими"
       " нулями."},
      {"QnRecs", {0},
       "Dalvo. ('<имя поля>'). Если <имя поля> пусто, то возвращает количество физических записей,"
       " вошедших в строку отчета. Иначе, аналогично CurColQnRecs возвращает количество записей"
       " вошедших в указанную колонку отчета."},
      {"CurColQnRecs", {2},
       "Dalvo. Возвращает количество физических записей, вошедших в колонку отчета"},
      {"RecordCount", {0},
       "Dalvo. ('<псевдоним таблицы>'). Возвращает количество записей в указанной таблице."
       " <псевдоним таблицы>."},
      {"TableBOF", {0},
       "Dalvo. ('<псевдоним таблицы>'). Возвращает True, если закончилось скроллирование до начала"
       " указанной таблицы."},
      {"TableEOF", {0},
       "Dalvo. ('<псевдоним таблицы>'). Возвращает True, если закончилось скроллирование до конца"
       " указанной таблицы."},
      {"WdTab", {0},
       "Dalvo. (<номер страницы в ширину>). Возвращает ширину таблицы"},
      {"SheetNum", {2},
       "Dalvo. Возвращает номер текущего листа книги Excel"},
      {"ReportNum", {2},
       "Dalvo. Возвращает номер по порядку текущего формируемого отчета"},
      {"CurColExistVals", {2},
       "Dalvo. Для текущего уровня группировки возвращает количество существующих значений"
       " текущей Cross-колонки"},
      {"ColExistVals", {0},
       "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество"
       " существующих значений указанной Cross-колонки"},
      {"CurColNotNullVals", {2},
       "Dalvo. Для текущего уровня группировки возвращает количество не Null-значений текущей"
       " колонки"},
      {"ColNotNullVals", {0},
       "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не"
       " Null-значений указанной колонки"},
      {"CurColNotZeroVals", {2},
       "Dalvo. Для текущего уровня группировки возвращает количество не Null и не 0-значений"
       " текущей колонки"},
      {"ColNotZeroVals", {0},
       "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не Null и не"
       " 0-значений указанной колонки"},
      {"BodyColExistVals", {0},
       "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество"
       " существующих значений указанной Cross-колонки из текущего Cross-случая"},
      {"BodyColNotNullVals", {0},
       "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не"
       " Null-значений указанной Cross-колонки из текущего Cross-случая"},
      {"BodyColNotZeroVals", {0},
       "Dalvo. ('<имя поля>'). Для текущего уровня группировки возвращает количество не Null и не"
       " 0-значений указанной Cross-колонки из текущего Cross-случая"},
      {"VarExist", {0},
       "Dalvo. ('<имя переменной>'). Возвращает значение True, если переменная существует, иначе"
       " False."},
      {"VarVal", {0},
       "Dalvo. ('<имя переменной>'). Возвращает значение переменной, если переменная не"
       " существует, то возвращается пустая строка."},
      {"ChangedVar", {2},
       "Dalvo. Может использоваться в OnChange диалогов, для того чтобы узнать, какой элемент"
       " диалога был изменен пользователем непосредственно. Возвращает имя переменной"
       " отвечающий за данный элемент диалога."},
      {"InvDate", {0},
       "Dalvo-источник. ('<дата в формате дд.мм.гггг>'). Строка даты меняется на строку в формате"
       " \"гггг.мм.дд\""},
      {"GetDay", {0},
       "Dalvo-источник. (<дата>). Возвращает целое число - день указанной даты."},
      {"GetMonth", {0},
       "Dalvo-источник. (<дата>). Возвращает целое число - месяц указанной даты."},
      {"GetYear", {0},
       "Dalvo-источник. (<дата>). Возвращает целое число - год указанной даты."},
      {"GetDifMonth", {0, 0},
       "Dalvo-источник. (<дата1>,<дата2>). Возвращает целое число - разницу между двумя датами в"
       " месяцах (дни не учитываются)."},
      {"DayOfYear", {0},
       "Dalvo-источник. (<дата>). Возвращает порядковый номер дня в году"},
      {"IfIs", {0, 0, 0},
       "Dalvo-источник. (<значение>,<значение для сравнения>,<подстановка>). Если <значение>"
       " равно <значение для сравнения>, то результат - <подстановка>, иначе результат -"
       " <значение>. При сравнении значения сравниваются в строковом виде."},
      {"IsNull", {0, 0},
       "Dalvo-источник. (<значение>,<подстановка>). Если <значение> является Null или Empty, то"
       " результат - <подстановка>, иначе результат - <значение>."},
      {"Odd", {0},
       "Dalvo-источник. (<целое число>). Возвращает True, если <целое число> нечетно, иначе - False."},
      {"Sign", {0},
       "Dalvo-источник. (<число>). Возвращает -1, если <число> меньше нуля, 1 - если больше нуля, 0 -"
       " если равно нулю."},
      {"BuildSumString", {0, 0, 0, 0, 0, 0, 0, 0},
       "Dalvo-источник. (<сумма>,'<Руб.>','<Коп.>','<рубль>','<рубля>','<рублей>',<выводить"
       " копейки>,<мужской род>). Сумма прописью."},
      {"Replace", {0, 0, 0},
       "Dalvo-источник. (<строка>,<найти>,<заменить>). В <строка> заменяются все подстроки <найти>"
       " на <заменить>."},
      {"GetNextWord", {0, 0, 0},
       "Dalvo-источник. (<список>,<предыдущее слово>,<разделитель>). Возвращает слово из списка"
       " слов <список>, следующее за словом <предыдущее слово>. Если <предыдущее слово> -"
       " пустая строка, то возвращает первое слово. <разделитель> - строка"
       " признак-разделитель между словами (кусками текста). <список> - строка, в которой"
       " отдельные куски текста (слова) разделены строкой <разделитель>."},
      {"GetWordByOrder", {0, 0, 0},
       "Dalvo-источник. (<список>,<индекс слова>,<разделитель>). Возвращает слово из списка слов"
       " <список>, с индексом по порядку <индекс слова> (нумерация начинается с 1). Если индекс"
       " превышает количество слов, то возвращается пустая строка. <разделитель> - строка"
       " признак-разделитель между словами (кусками текста). <список> - строка, в которой"
       " отдельные куски текста (слова) разделены строкой <разделитель>."},
      {"Trunc", {0},
       "Dalvo-источник. (<число>). Возвращает целую часть числа."},
      {"Round", {0},
       "Dalvo-источник. (<число>). Возвращает <число>, округленное до ближайшего целого числа."},
      {"IntToBinInt", {0},
       "Dalvo-источник. (<целое число>). Преобразует целое число в 4 байта его бинарной записи."
       " Причем первыми идут старшие байты числа."},
      {"FileExists", {0},
       "Dalvo-источник. (<имя файла>). Возвращает True, если указанный файл существует."},
      {"DirectoryExists", {0},
       "Dalvo-источник. (<имя каталога>). Возвращает True, если указанный каталог существует."},
      {"ExtractFilePath", {0},
       "Dalvo-источник. (<имя файла>). Вырезает из входной строки и возвращает каталог файла."},
      {"ExtractFileName", {0},
       "Dalvo-источник. (<имя файла>). Вырезает из входной строки и возвращает имя файла и"
       " расширение."},
      {"FileAccess", {0, 0},
       "Dalvo-источник. (<имя файла>,<флаг доступа>). Проверяет указанный файл на возможность"
       " доступа. <флаг доступа> - указывает проверяемый тип доступа к файлу: 0 - просто"
       " получить свойства файла, 1 - чтение, 2 - запись, 3 - чтение и запись"},
  };
  const auto& infos = DalvoFuncInfos();
  // This one must stop the test: the loop below indexes both lists with the same i and would read
  // past the end of the shorter one if their sizes differed.
  ASSERT_EQ(infos.size(), std::size(want));
  for (std::size_t i = 0; i < infos.size(); ++i) {
    // Names the function in the failure output. When a row is inserted in one list only, the names
    // show where the two lists part.
    SCOPED_TRACE(want[i].Name);
    EXPECT_EQ(infos[i].Name, want[i].Name);
    EXPECT_EQ(infos[i].ArgCodes, want[i].Codes);
    EXPECT_EQ(infos[i].Help, want[i].Help);
  }
}

TEST(DalvoFuncs, CountersReadTheLevelOfTheRunningPart) {
  TRunFixture f;
  // Levels are added up to three, so the indexes 0 to 2 exist and 3 is the first one that does
  // not, which the ExistPP(3) case needs.
  TGroupBys* levels = f.RF->CurPart->GroupBys;
  while (levels->Count() < 3) levels->Add();
  // The six counters of level 1 get six different numbers, 7, 2, 5, 3, 4 and 1. A function that
  // read the wrong counter would therefore give a wrong number and not pass by coincidence.
  TGroupBy* g1 = levels->GetItem(1);
  g1->PP = 7, g1->GP = 2, g1->ExistPP = 5, g1->ExistGP = 3, g1->VisiblePP = 4, g1->VisibleGP = 1;
  // Level 2 has another value for the same counter, 9 against 5, which shows that the argument
  // selects the level.
  levels->GetItem(2)->ExistPP = 9;
  // The width of LeadZero counts digits and leaves the sign out: width 4 and -7 give "-0007", five
  // characters. A width below the number's own length cuts nothing, so width 1 and 42 give "42".
  ExpectCases(f.RF, {
                        {"PP(1)", Int(7)},
                        {"GP(1)", Int(2)},
                        {"ExistPP(1)", Int(5)},
                        {"ExistGP(1)", Int(3)},
                        {"VisiblePP(1)", Int(4)},
                        {"VisibleGP(1)", Int(1)},
                        {"ExistPP(2)", Int(9)},
                        // a level the part does not have reads 0, never another level's counter
                        {"ExistPP(3)", Int(0)},
                        {"PP(-1)", Int(0)},
                        {"LeadZero(5,42)", Str("00042")},
                        {"LeadZero(1,42)", Str("42")},
                        {"LeadZero(3,ExistPP(1))", Str("005")},
                        {"LeadZero(4,-7)", Str("-0007")},
                    });
  // The current level's row counts: the level's own counters while no saved totals are shown.
  f.RF->CurPart->GroupState->CurrentLevel = 1;
  // With level 1 current, the three row counts are the same numbers as PP(1), ExistPP(1) and
  // VisiblePP(1) above: 7, 5 and 4. The group counters GP and its kin play no part in them.
  ExpectCases(f.RF, {{"CurLevel", Int(1)}, {"CurRowCount", Int(7)}, {"CurRowExistCount", Int(5)}, {"CurRowVisibleCount", Int(4)}});
  // With -1 there is no current level. CurLevel hands the -1 through as it is, while the row count
  // answers 0 and does not use -1 as an index.
  f.RF->CurPart->GroupState->CurrentLevel = -1;
  ExpectCases(f.RF, {{"CurLevel", Int(-1)}, {"CurRowCount", Int(0)}});
}

TEST(DalvoFuncs, LeadZeroWidths) {
  // Calls the helper directly, which allows widths and numbers that are awkward to write in a
  // formula. Zero and negative widths add nothing, and the number 0 counts as one digit, so width
  // 2 gives "00".
  EXPECT_EQ(LeadZeroText(5, 42), "00042");
  EXPECT_EQ(LeadZeroText(0, 42), "42");
  EXPECT_EQ(LeadZeroText(-3, 42), "42");
  EXPECT_EQ(LeadZeroText(2, 0), "00");
  // The smallest 64-bit integer has no positive counterpart in the same type, so a plain negation
  // to drop the sign would overflow. Its 19 digits must come out intact behind the minus. At the
  // other end, the largest width is held to a text of 64 characters.
  EXPECT_EQ(LeadZeroText(3, INT64_MIN), "-9223372036854775808");
  // a huge width is no allocation
  EXPECT_EQ(LeadZeroText(INT64_MAX, 1).size(), 64u);
}

// The general helpers, through formulas as a report writes them.
TEST(DalvoFuncs, GeneralHelpers) {
  // Has to come before the formulas below, which call TestNull, TestDate and TestWideText by name.
  RegisterTestValues();
  TRunFixture f;
  // GetDifMonth works on years and months alone: 31 January to 1 February 2020 is 1 month, and a
  // Null date counts as year 0, month 0, so up to February 2020 it is 2020 * 12 + 2 = 24242. Round
  // takes halves to the even neighbour, 2.5 to 2 and 3.5 to 4, while Trunc cuts toward zero.
  // Replace does not scan what it has inserted, so 'aa' with 'a' to 'aa' ends at four letters. An
  // empty word between two separators still has its number in GetWordByOrder.
  ExpectCases(f.RF, {
                        {"InvDate('05.03.2024')", Str("2024.03.05")},
                        {"InvDate(TestDate(2024,3,5))", Str("2024.03.05")},
                        {"GetDay('05.03.2024')", Int(5)},
                        {"GetMonth('05.03.2024')", Int(3)},
                        {"GetYear('05.03.2024')", Int(2024)},
                        {"GetDay(TestDate(2024,3,5))", Int(5)},
                        {"GetDay(TestNull)", Int(0)},
                        {"GetYear(TestNull)", Int(0)},
                        {"GetDifMonth('31.01.2020','01.02.2020')", Int(1)},
                        {"GetDifMonth('01.02.2020','31.01.2020')", Int(-1)},
                        {"GetDifMonth(TestNull,'01.02.2020')", Int(24242)},
                        {"DayOfYear('31.12.2024')", Int(366)},
                        {"DayOfYear('01.03.2023')", Int(60)},
                        {"DayOfYear(TestNull)", Int(0)},
                        {"IfIs(5,'5','пять')", Str("пять")},
                        {"IfIs('a','b','x')", Str("a")},
                        {"IsNull(TestNull,0)", Int(0)},
                        {"IsNull(3,0)", Int(3)},
                        {"IsNull('',0)", Str("")},
                        {"Odd(3)", Bool(true)},
                        {"Odd(-2)", Bool(false)},
                        {"Odd(-3)", Bool(true)},
                        {"Sign(-0.5)", Int(-1)},
                        {"Sign(0)", Int(0)},
                        {"Sign(7)", Int(1)},
                        {"BuildSumString(1234.5,'Руб. ','Коп. ','','','',True,True)",
                         Str("Руб. Одна тысяча двести тридцать четыре Коп. 50")},
                        {"BuildSumString(21,'','',' рубль',' рубля',' рублей',False,True)", Str("Двадцать один рубль")},
                        {"BuildSumString(2,'','',' копейка',' копейки',' копеек',False,False)", Str("Две копейки")},
                        {"Replace('a-b-c','-','--')", Str("a--b--c")},
                        {"Replace('aa','a','aa')", Str("aaaa")},
                        {"Replace('abc','','x')", Str("abc")},
                        // characters outside Windows-1251 are kept
                        {"Replace(TestWideText,'-','+')", Str("日本+語")},
                        {"GetNextWord('a,b,c','b',',')", Str("c")},
                        {"GetNextWord('a,b,c','c',',')", Str("")},
                        {"GetNextWord('a,b,c','',',')", Str("a")},
                        {"GetNextWord('a,b,c','x',',')", Str("")},
                        // a whole word: "b" is not the end of "ab"
                        {"GetNextWord('ab,c,b,d','b',',')", Str("d")},
                        {"GetWordByOrder('один;;два;;три',1,';;')", Str("один")},
                        {"GetWordByOrder('один;;два;;три',2,';;')", Str("два")},
                        {"GetWordByOrder('один;;два;;три',3,';;')", Str("три")},
                        {"GetWordByOrder('один;;два;;три',4,';;')", Str("")},
                        {"GetWordByOrder('один;;два;;три',0,';;')", Str("")},
                        {"GetWordByOrder('a,,c',2,',')", Str("")},
                        {"Trunc(2.7)", Int(2)},
                        {"Trunc(-2.7)", Int(-2)},
                        {"Round(2.5)", Int(2)},
                        {"Round(3.5)", Int(4)},
                        {"Round(-2.5)", Int(-2)},
                        {"ExtractFilePath('отчёты/2024/итог.txt')", Str("отчёты/2024/")},
                        {"ExtractFileName('отчёты/2024/итог.txt')", Str("итог.txt")},
                    });
  // The four characters of the bytes 0, 0, 1, 2: the same bytes again at the report's boundary.
  const Variant bin = EvalExpression(f.RF, "IntToBinInt(258)");
  // 258 is 1 * 256 + 2, hence the bytes 0, 0, 1, 2 with the highest first. The wanted text is
  // built with its length of 4, because it begins with zero bytes and would be empty if read as a
  // C string.
  EXPECT_EQ(ToDStr(bin.AsString()), DStr("\0\0\1\2", 4));
  // A negative number goes out in two's complement: -104 is FFFFFF98 in hexadecimal, the last byte
  // being 256 - 104 = 152. These bytes lie above 127, so the conversion to text and back must keep
  // them too.
  EXPECT_EQ(ToDStr(EvalExpression(f.RF, "IntToBinInt(-104)").AsString()), DStr("\xFF\xFF\xFF\x98", 4));
}

TEST(DalvoFuncs, BadDatesAmountsAndNumbersAreFormulaErrors) {
  // The amount is the first whole number above the limit of 999 999 999 999,99 that the message
  // names. The number for Trunc, 10 to the power 20, lies beyond the 64-bit range, which ends near
  // 9.22 * 10 to the power 18.
  const struct {
    const char* Formula;
    const char* Message;
  } cases[] = {
      {"InvDate('abc')", "Ошибка в формуле: 'abc' is not a valid date"},
      {"GetDay('32.01.2020')", "Ошибка в формуле: '32.01.2020' is not a valid date"},
      {"BuildSumString(1000000000000,'','','','','',False,True)",
       "Ошибка в формуле: Сумма прописью: сумма 1000000000000.00 больше 999 999 999 999,99"},
      {"Trunc(100000000000000000000.0)", "Ошибка в формуле: Trunc: the number is outside the integer range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Formula);
    // A run for each case, so the newest error in the list comes from this formula and not from
    // the case before.
    TRunFixture f;
    // Searching backwards from position 0 can match at the start only, so this checks that the
    // error begins with the message and leaves open what follows it. The formula after the << is
    // evaluated again only when the check has failed.
    EXPECT_EQ(FormulaError(f, c.Formula).rfind(c.Message, 0), 0u) << FormulaError(f, c.Formula);
  }
}

TEST(DalvoFuncs, FilesAndTheirAccess) {
  test::TTempDir dir;
  // The Cyrillic file name makes the path go through the conversion to report text and back to a
  // name the system knows; an ASCII name would not show a missing conversion.
  const std::string file = dir / "файл.txt", pipe = dir / "pipe";
  { std::ofstream(file) << "x"; }
  // A plain open of a pipe waits until the other end is opened too. The pipe is here to show that
  // FileAccess does not wait; if it did, the test would hang rather than fail.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TRunFixture f;
  f.RF->Pars->Defs->SetDef("F", ToDStr(file), true, vkUser);
  // Evaluates a formula built from a path and reads its answer as a boolean. An EAbort is not
  // caught here, so a formula error ends the test.
  const auto is = [&](const std::string& formula) { return EvalExpression(f.RF, ToDStr(formula)).AsBoolean(); };
  // The paths are put in quotes to stand as text literals in the formulas. The missing one lies in
  // a directory that does exist, so it is the last part of the path alone that is not found.
  const std::string q = "'" + file + "'", d = "'" + dir.Path + "'", missing = "'" + dir.Path + "/нет'";
  EXPECT_TRUE(is("FileExists(" + q + ")"));
  // A directory is no file for FileExists, and in the cases below a file is no directory for
  // DirectoryExists: each checks the kind of the entry and not merely that the name is taken.
  EXPECT_FALSE(is("FileExists(" + d + ")"));
  EXPECT_FALSE(is("FileExists(" + missing + ")"));
  EXPECT_TRUE(is("DirectoryExists(" + d + ")"));
  EXPECT_FALSE(is("DirectoryExists(" + q + ")"));
  EXPECT_TRUE(is("FileAccess(" + q + ",0)"));
  EXPECT_TRUE(is("FileAccess(" + q + ",1)"));
  EXPECT_TRUE(is("FileAccess(" + q + ",3)"));
  // The flags run from 0 to 3. A number outside that range gives False even for a file that can be
  // read and written, as the cases before this one have shown.
  EXPECT_FALSE(is("FileAccess(" + q + ",4)"));
  EXPECT_FALSE(is("FileAccess(" + q + ",-1)"));
  // For a missing file each of the four flags gives False, including 0, which asks for no more
  // than the file's properties.
  for (int flag = 0; flag <= 3; ++flag) EXPECT_FALSE(is("FileAccess(" + missing + "," + std::to_string(flag) + ")"));
  // A pipe without a reader answers at once: it opens for reading, not for writing.
  EXPECT_TRUE(is("FileAccess('" + pipe + "',1)"));
  // Opening a pipe for writing without waiting fails while nobody reads from it, so the answer is
  // False although the permissions would allow writing.
  EXPECT_FALSE(is("FileAccess('" + pipe + "',2)"));
}

// Without a run every report function gives its failure answer; none reaches a freed run form.
TEST(DalvoFuncs, WithoutARunTheReportFunctionsGiveTheirFailureAnswers) {
  TRunFixture f;
  // The run form itself lives on in the fixture and is still handed to the evaluation; what is
  // taken away is the global pointer through which the report functions look for their run.
  CurrentRF = nullptr;
  // The answers keep the type of the normal result wherever there is one: a count is 0, a name is
  // "", a column's value is Null. Others differ by meaning: RecordCount gives -1, since 0 would be
  // an empty table, both ends of a table read as reached, and sheets and reports are numbered from
  // 1. CurColNum gives 0 for a known kind of number and Empty for an unknown one.
  ExpectCases(f.RF, {
                        {"Sum('SUMMA')", Dbl("0")},
                        {"NotNullCount('SUMMA')", Int(0)},
                        {"NullCount('SUMMA')", Int(0)},
                        {"EmptyCount('SUMMA')", Int(0)},
                        {"CheckEqualCols('SUMMA',False,False)", Bool(true)},
                        {"CheckEqualCurCols(False,False)", Bool(true)},
                        {"GetEqualMassCurCols(False,False)", Dbl("0")},
                        {"CheckMaxEqualCurCols(False,False)", Bool(false)},
                        {"FieldVal('SPR.NAME')", kEmpty},
                        {"ColVal('NAME')", kNull},
                        {"CurColVal", kNull},
                        {"ColString('NAME',-1)", Str("")},
                        {"CurColString(-1)", Str("")},
                        {"BodyColVal('QTY')", kNull},
                        {"DisplaceBodyColVal(1,'QTY')", kNull},
                        {"ColValByHeadVal(0,'a','QTY')", kNull},
                        {"CurRowCount", Int(0)},
                        {"CurRowExistCount", Int(0)},
                        {"CurRowVisibleCount", Int(0)},
                        {"CurLevel", Int(0)},
                        {"CurColName", Str("")},
                        {"CurColIsNull", Bool(false)},
                        {"CurColIsEmpty", Bool(false)},
                        {"CurColValPrior", kNull},
                        {"CurColValNext", kNull},
                        {"CurColHeadVal(0)", kNull},
                        {"CurColNum(0)", Int(0)},
                        {"CurColNum(-1)", kEmpty},
                        {"QnRecs('')", Int(0)},
                        {"QnRecs('SUMMA')", Int(0)},
                        {"CurColQnRecs", Int(0)},
                        {"RecordCount('SPR')", Int(-1)},
                        {"TableBOF('SPR')", Bool(true)},
                        {"TableEOF('SPR')", Bool(true)},
                        {"WdTab(1)", Int(0)},
                        {"SheetNum", Int(1)},
                        {"ReportNum", Int(1)},
                        {"CurColExistVals", Int(0)},
                        {"ColExistVals('SUMMA')", Int(0)},
                        {"BodyColNotZeroVals('SUMMA')", Int(0)},
                        {"VarExist('X')", Bool(false)},
                        {"VarVal('X')", Str("")},
                        {"ChangedVar", Str("")},
                    });
  // Puts the global back before the fixture goes out of scope. The checks above do not stop the
  // test on a mismatch, so this line is reached even after failed cases.
  CurrentRF = f.RF;
}

// A cross by hand, as a built report holds it: the columns NAME and KIND, and under the heading
// values "a", "b" and "c" the copies of SUMMA and QTY. The row of Север: (a, 2, 1) and (c, 5, 3),
// nothing under "b".
struct TCrossModel {
  // Must stay the first member: Part is initialized from F, and members are initialized in the
  // order of their declaration.
  TRunFixture F;
  TReportPart* Part = F.RF->CurPart;
  THors* Cross = nullptr;
  // Both lists are indexed by heading value: 0 is "a", 1 is "b", 2 is "c". Tests pick a cell with
  // them, as in Summa[2] for SUMMA under "c".
  std::vector<TCol*> Summa, Qty;
  TCol* Name = nullptr;

  // Appends a column to the part, so the order of the calls is the order in which columns are
  // numbered. With a heading the column also joins that heading's body columns; a null heading
  // makes a column outside the body of the cross.
  TCol* AddCol(const char* field, THor* hor) {
    TCol* c = Part->Cols->Add();
    c->FieldName = field;
    c->Hor = hor;
    // Two levels, in step with the LevelCount set in the constructor. Tests write Totals[1], which
    // needs the second entry to be there.
    c->SizeLevels(2);
    if (hor) hor->BodyCols.push_back(c);
    return c;
  }
  TCrossModel() {
    Part->GroupBys->Add();
    Part->Cols->LevelCount = 2;
    // NAME and KIND come before the cross columns, and the numbering cases rely on it.
    Name = AddCol("NAME", nullptr);
    Name->Value = Variant("Север");
    AddCol("KIND", nullptr)->Exists = false;  // the head column is not shown
    // The first and only cross of the part, so index 0 in CurColHeadVal and ColValByHeadVal finds
    // it and index 1 finds nothing.
    Cross = Part->Crosses.Add();
    const char* heads[] = {"a", "b", "c"};
    for (const char* h : heads) {
      auto* hor = static_cast<THor*>(Cross->Add());
      // The heading's condition holds the value it stands for; it is what CurColHeadVal returns
      // and what ColValByHeadVal searches for.
      hor->Conds.push_back({hsAutoEqual, Variant(h), Variant(), {}});
      // SUMMA and QTY are added in turn under each heading, which gives the column order SUMMA a,
      // QTY a, SUMMA b, QTY b, SUMMA c, QTY c.
      Summa.push_back(AddCol("SUMMA", hor));
      Qty.push_back(AddCol("QTY", hor));
    }
    Part->Packing = true;
    // The row as a whole was packed from two records, the answer of QnRecs(''). The columns below
    // keep counts of their own, one each under "a" and "c" and none under "b".
    Part->PackReadCount = 2;
    // SUMMA holds doubles and QTY integers, so a case that reads the wrong field fails on the type
    // as well as on the value.
    const Variant summa[] = {Variant(2.0), Null(), Variant(5.0)}, qty[] = {Variant(1), Null(), Variant(3)};
    const int records[] = {1, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
      Summa[i]->Value = summa[i], Qty[i]->Value = qty[i];
      // A count of 0 beside a Null value is what makes the cell under "b" empty, not merely Null:
      // no record ever reached it.
      Summa[i]->PackField.Count = Qty[i]->PackField.Count = records[i];
      // The earlier and the later value are set apart from the current one and from each other:
      // under "c" they are 12 and 22 beside the current 5. This shows which of the three fields
      // CurColValPrior and CurColValNext read.
      Summa[i]->PrevValue = Variant(10.0 + static_cast<double>(i));
      Summa[i]->RecValue = Variant(20.0 + static_cast<double>(i));
    }
    Name->PackField.Count = 2;
  }
  // Sets the column that the CurCol and BodyCol functions work on. It stays set until the next
  // call, and a null pointer stands for no current column.
  void At(TCol* c) { F.RF->CurCol = c; }
};

TEST(DalvoFuncs, RowFunctionsWorkAcrossTheCopiesOfACrossBodyField) {
  TCrossModel m;
  // Under "c", the last heading, a step of -2 reaches "a", a step of -1 reaches the empty "b", and
  // a step of 1 leaves the cross.
  m.At(m.Summa[2]);
  // Sum skips the Null under "b": 2 + 5 = 7. The prefix A names this report's table, and with B
  // nothing matches, so the sum is 0. The steps of DisplaceBodyColVal count headings and not
  // columns: -2 from "c" gives SUMMA 2 under "a". In the numbering, SUMMA under "c" is the sixth
  // column that exists and the fifth within the cross, since the hidden KIND takes no number.
  ExpectCases(m.F.RF, {
                          {"Sum('SUMMA')", Dbl("7")},
                          {"Sum('A.SUMMA')", Dbl("7")},
                          {"Sum('B.SUMMA')", Dbl("0")},
                          {"NotNullCount('SUMMA')", Int(2)},
                          {"NullCount('SUMMA')", Int(1)},
                          {"EmptyCount('SUMMA')", Int(1)},
                          {"EmptyCount('NOSUCH')", Int(0)},
                          {"CheckEqualCols('NOSUCH',False,False)", Bool(true)},
                          {"ColVal('NAME')", Str("Север")},
                          {"ColVal('NOSUCH')", kNull},
                          {"CurColVal", Dbl("5")},
                          {"CurColName", Str("SUMMA")},
                          {"CurColValPrior", Dbl("12")},
                          {"CurColValNext", Dbl("22")},
                          {"BodyColVal('QTY')", Int(3)},
                          {"BodyColVal('NOSUCH')", kNull},
                          {"DisplaceBodyColVal(-2,'SUMMA')", Dbl("2")},
                          {"DisplaceBodyColVal(-1,'SUMMA')", kNull},
                          {"DisplaceBodyColVal(1,'SUMMA')", kNull},
                          {"DisplaceBodyColVal(-2,'QTY')", Int(1)},
                          {"ColValByHeadVal(0,'c','SUMMA')", Dbl("5")},
                          {"ColValByHeadVal(0,'z','SUMMA')", kNull},
                          {"ColValByHeadVal(0,'a','NOSUCH')", kNull},
                          {"ColValByHeadVal(1,'a','SUMMA')", kNull},
                          {"CurColHeadVal(0)", Str("c")},
                          {"CurColHeadVal(1)", kNull},
                          {"QnRecs('')", Int(2)},
                          {"QnRecs('SUMMA')", Int(1)},
                          {"QnRecs('NOSUCH')", Int(0)},
                          {"CurColQnRecs", Int(1)},
                          // NAME, the three SUMMA and the three QTY copies exist; KIND does not
                          {"CurColNum(0)", Int(6)},
                          {"CurColNum(1)", Int(5)},
                          {"CurColNum(2)", Int(0)},
                          {"CurColNum(-1)", kEmpty},
                      });
  // The copy under "b" is both Null and empty, with no record of its own, although the row has
  // two.
  m.At(m.Summa[1]);
  ExpectCases(m.F.RF, {{"CurColIsNull", Bool(true)}, {"CurColIsEmpty", Bool(true)}, {"CurColQnRecs", Int(0)}});
  // The first column of the cross has the number 1 there, so that count starts from 1 and leaves
  // out NAME before it.
  m.At(m.Summa[0]);
  ExpectCases(m.F.RF, {{"CurColIsNull", Bool(false)}, {"CurColIsEmpty", Bool(false)}, {"CurColNum(1)", Int(1)}});
  // A float's text in full, not a single-precision rounding; a total at a level of a column with a total.
  const std::string point(1, FormatSettings.DecimalSeparator);
  // ColString and its kin print a value as the column would, so the column needs its field kind
  // and the numeric flag before the value is set to a float.
  m.Summa[0]->FieldKind = ftFloat;
  m.Summa[0]->IsNumeric = true;
  // Ten significant digits, more than the seven or so a single-precision number can hold, so a
  // narrowing on the way would change the text.
  m.Summa[0]->Value = Variant(12345678.91);
  m.Summa[0]->TotalType = ttSum;
  // In binary this sum is slightly above 0.3, about 0.30000000000000004. The text wanted below is
  // 0.3, so the rest must be rounded away in printing.
  m.Summa[0]->Totals[1].Sum = 0.1 + 0.2;
  // The argument -1 asks for the body's text, here the value itself, and 1 asks for the text of
  // the total at level 1. The separator is the locale's, as these are finished texts that TextOf
  // would not touch.
  EXPECT_EQ(EvalExpression(m.F.RF, "CurColString(-1)").AsString(), "12345678" + point + "91");
  EXPECT_EQ(EvalExpression(m.F.RF, "ColString('SUMMA',-1)").AsString(), "12345678" + point + "91");
  EXPECT_EQ(EvalExpression(m.F.RF, "CurColString(1)").AsString(), "0" + point + "3");
  EXPECT_EQ(EvalExpression(m.F.RF, "ColString('NOSUCH',-1)").AsString(), "");
  // NAME lies outside the cross: it has no heading value and no body column beside it, and its
  // number within the cross is 0, while its overall number is 1.
  m.At(m.Name);
  ExpectCases(m.F.RF, {{"BodyColVal('QTY')", kNull}, {"CurColHeadVal(0)", kNull}, {"CurColNum(0)", Int(1)}, {"CurColNum(1)", Int(0)}});
}

TEST(DalvoFuncs, ComparisonsOfTheCurrentColumnsCopies) {
  TCrossModel m;
  // Gives the copies of SUMMA new values in heading order. The list may not be longer than Summa,
  // as the index is not checked.
  const auto values = [&](std::initializer_list<Variant> vs) {
    std::size_t i = 0;
    for (const Variant& v : vs) m.Summa[i++]->Value = v;
  };
  // A fourth heading value for the case of four copies.
  auto* d = static_cast<THor*>(m.Cross->Add());
  d->Conds.push_back({hsAutoEqual, Variant("d"), Variant(), {}});
  // Has to come before the first list of four values. The heading "d" gets a copy of SUMMA and
  // none of QTY, which is enough for comparisons within one field.
  m.Summa.push_back(m.AddCol("SUMMA", d));
  values({Variant(1), Variant(1), Variant(2), Variant(1)});
  m.At(m.Summa[0]);
  // Three of the four copies hold the current value 1, so its weight is 3 / 4 = 0.75 and its group
  // is the largest in the row. The 2 among them is enough to make the plain equality check False.
  ExpectCases(m.F.RF, {{"GetEqualMassCurCols(False,False)", Dbl("0.75")}, {"CheckMaxEqualCurCols(False,False)", Bool(true)},
                       {"CheckEqualCurCols(False,False)", Bool(false)}});
  m.At(m.Summa[2]);
  // From the copy holding the 2 the same row gives 1 / 4 = 0.25, and its group of one is not the
  // largest.
  ExpectCases(m.F.RF, {{"GetEqualMassCurCols(False,False)", Dbl("0.25")}, {"CheckMaxEqualCurCols(False,False)", Bool(false)}});
  values({Variant(3), Null(), Variant(3), Variant(3)});
  m.At(m.Summa[0]);
  // The first flag decides about Null. Counted, it differs from the three 3s and the check is
  // False; skipped, it leaves both sides of the weight, so the result is 3 / 3 = 1 and not 3 / 4.
  ExpectCases(m.F.RF, {{"CheckEqualCols('SUMMA',False,False)", Bool(false)},
                       {"CheckEqualCols('SUMMA',True,False)", Bool(true)},
                       {"CheckEqualCurCols(True,False)", Bool(true)},
                       {"GetEqualMassCurCols(True,False)", Dbl("1")}});
  // A tie is no majority; every copy skipped as Null compares nothing.
  values({Variant(1), Variant(2), Variant(1), Variant(2)});
  ExpectCases(m.F.RF, {{"CheckMaxEqualCurCols(False,False)", Bool(false)}});
  values({Null(), Null(), Null(), Null()});
  // With all copies skipped the weight is 0, so no division by a zero count may take place. The
  // equality check stays True, since no two values were found to differ.
  ExpectCases(m.F.RF, {{"GetEqualMassCurCols(True,False)", Dbl("0")}, {"CheckEqualCurCols(True,False)", Bool(true)}});
  // The packed texts instead of the values.
  values({Variant(1), Variant(2), Variant(3), Variant(4)});
  // The same packed text in each copy while the values 1 to 4 differ, so the second flag alone
  // decides the answer.
  for (TCol* c : m.Summa) c->PackText = "1,2";
  ExpectCases(m.F.RF, {{"CheckEqualCurCols(False,False)", Bool(false)}, {"CheckEqualCurCols(False,True)", Bool(true)}});
  // A lone column is the most frequent value of its row.
  m.At(m.Name);
  ExpectCases(m.F.RF, {{"CheckMaxEqualCurCols(False,False)", Bool(true)}, {"GetEqualMassCurCols(False,False)", Dbl("1")}});
  m.At(nullptr);
  // Without a current column the answers are the ones given without a run: equal, and a weight of
  // 0.
  ExpectCases(m.F.RF, {{"CheckEqualCurCols(False,False)", Bool(true)}, {"GetEqualMassCurCols(False,False)", Dbl("0")}});
}

// The counts of the current group of the body columns under the current heading value.
TEST(DalvoFuncs, CountsOfTheGroupUnderTheCurrentHeadingValue) {
  TCrossModel m;
  // The counting functions read the totals entry of the current level, so this makes them use
  // Totals[1], filled in below.
  m.Part->GroupState->CurrentLevel = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    const int n = i == 1 ? 0 : 1;
    // The three counts after the sum are those of existing, not Null and not zero values. For
    // SUMMA they are 1 under "a" and "c" and 0 under "b".
    m.Summa[i]->Totals[1] = TTtlSum{7, n, n, n};
    // For QTY the three counts differ under "a", 2, 1 and 0, so an exchange of two of them would
    // be seen.
    m.Qty[i]->Totals[1] = TTtlSum{4, n + 1, n, 0};
  }
  // The current column is QTY under "a", yet BodyColExistVals('SUMMA') gives 1: it goes through
  // the heading to the SUMMA beside it. ColExistVals('QTY') gives 2, the count of one copy and not
  // the 5 of the three copies together.
  m.At(m.Qty[0]);
  ExpectCases(m.F.RF, {{"BodyColExistVals('SUMMA')", Int(1)}, {"BodyColNotNullVals('SUMMA')", Int(1)},
                       {"BodyColNotZeroVals('SUMMA')", Int(1)}, {"CurColExistVals", Int(2)},
                       {"CurColNotNullVals", Int(1)}, {"CurColNotZeroVals", Int(0)}, {"ColExistVals('QTY')", Int(2)}});
  // The same functions under "b" give 0, so the heading of the current column is what selects the
  // copy; the first SUMMA of the row would give 1.
  m.At(m.Qty[1]);
  ExpectCases(m.F.RF, {{"BodyColExistVals('SUMMA')", Int(0)}, {"BodyColNotNullVals('SUMMA')", Int(0)},
                       {"BodyColNotZeroVals('SUMMA')", Int(0)}});
  // Outside a level's head, tail or condition the current level is none.
  m.Part->GroupState->CurrentLevel = -1;
  ExpectCases(m.F.RF, {{"BodyColExistVals('SUMMA')", Int(0)}, {"CurColExistVals", Int(0)}});
}

TEST(DalvoFuncs, VariablesPagesSheetsAndReports) {
  TRunFixture f;
  TDefs* defs = f.RF->Pars->Defs;
  // Names of variables are told apart by case: 'Город' is found and 'город' is not. A missing
  // variable reads as an empty text, so only VarExist can tell it from an empty one.
  defs->SetDef(ToDStr("Город"), ToDStr("Минск"), true, vkUser);
  TDef* city = defs->SetDef("CITY", "x", true, vkUser);
  ExpectCases(f.RF, {{"VarExist('Город')", Bool(true)}, {"VarExist('город')", Bool(false)}, {"VarVal('Город')", Str("Минск")},
                     {"VarVal('Село')", Str("")}, {"ChangedVar", Str("")}});
  // Marks the variable a dialog's user has changed; ChangedVar answers with its name, not with its
  // value.
  defs->ChangedDef = city;
  ExpectCases(f.RF, {{"ChangedVar", Str("CITY")}});
  // The changed variable is deleted while it is still marked. ChangedVar must then answer "" and
  // not follow the pointer to the deleted one, so the deletion has to clear the mark. The pointer
  // city is not valid after this line.
  defs->Delete(city->Index());
  ExpectCases(f.RF, {{"ChangedVar", Str("")}});

  while (f.RF->HPages->Count() < 2) f.RF->HPages->AddPage();
  // The page numbers in WdTab start from 1, the items here from 0. The widths differ, so the cases
  // show that a number outside the pages, 0 or 9, falls back to the first page's 80.
  f.RF->HPages->GetItem(0)->Width = 80;
  f.RF->HPages->GetItem(1)->Width = 50;
  ExpectCases(f.RF, {{"WdTab(1)", Int(80)}, {"WdTab(2)", Int(50)}, {"WdTab(9)", Int(80)}, {"WdTab(0)", Int(80)},
                     {"SheetNum", Int(1)}, {"ReportNum", Int(1)}});
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

std::string BuildText(TRunFixture& f, const test::TTempDir& dir, const std::string& keys) {
  // The given keys stand between the output file and the build, so they define the report that is
  // built here. The path goes into the key line without quotes.
  f.Run("-RepFormat Text -File " + (dir / "out.txt") + " " + keys + " -RepBuild");
  // Read as bytes, since the file holds report text and not UTF-8. Carriage returns are dropped
  // and the rest converted, so expected texts can use plain line feeds. If no file was written the
  // result is an empty text.
  std::ifstream in(dir / "out.txt", std::ios::binary);
  std::string out(std::istreambuf_iterator<char>(in), {});
  std::erase(out, '\r');
  return FromDStr(DView(out.data(), out.size()));
}

// R2: grouped by KIND; of the three rows of "a" a mark deletes the second and hides the third.
const char* kR2 = "-RepQ \"\" Fields \"NAME,KIND,SUMMA F,QTY I\" Vals \"Север,a,2,1\" Vals \"Юг,a,,0\" "
                  "Vals \"Запад,a,5,3\" Vals \"Восток,b,0.1,4\" Vals \"Дом,b,0.2,5\" -Width * 8 ";

TEST(DalvoFuncsBuilt, TheTailOfALevelCountsItsRows) {
  const std::string point(1, FormatSettings.DecimalSeparator);
  // The second text is the tail's, and its values come in the order of the expected lines. For "a"
  // without marks: three rows in each count, level 1, three SUMMA values of which two are not
  // Null, two QTY values that are not zero (1 and 3), and 2 + 5 = 7. In the marks, PP(0) counts
  // from 0 over the whole report, so the cases 1 and 2 meet the second and third rows and none in
  // group "b". An unknown field adds nothing before the closing bar.
  const std::string tail =
      "-GroupBy A.KIND Tail Showing Off Texts \"\" \"[?CurRowCount] [?CurRowExistCount] [?CurRowVisibleCount] "
      "L[?CurLevel] [?ColExistVals('SUMMA')] [?ColNotNullVals('SUMMA')] [?ColNotZeroVals('QTY')] "
      "[?ColString('SUMMA',1)] [?ColString('SUMMA',-1)] [?ColString('NOSUCH',-1)]|\" -Total A.SUMMA Sum ";
  const struct {
    const char* Name;
    std::string Keys, Want;
  } cases[] = {
      // The tail shows the totals: SUMMA's shown value is its total. Deleted and hidden rows
      // count in the sums (text leaves the hidden row out, as it has no hidden rows); a Null
      // that came with its record exists.
      {"marks", tail + "-Mark \"PP(0)\" Case 1 NAME Row Del Case 2 NAME Row Hide",
       "Север    a               2        1\n"
       "3 2 1 L1 3 2 2 7 7 |\n"
       "Восток   b             0" + point + "1        4\n"
       "Дом      b             0" + point + "2        5\n"
       "2 2 2 L1 2 2 2 0" + point + "3 0" + point + "3 |\n"},
      {"no marks", tail,
       "Север    a               2        1\n"
       "Юг       a            Null        0\n"
       "Запад    a               5        3\n"
       "3 3 3 L1 3 2 2 7 7 |\n"
       "Восток   b             0" + point + "1        4\n"
       "Дом      b             0" + point + "2        5\n"
       "2 2 2 L1 2 2 2 0" + point + "3 0" + point + "3 |\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    TRunFixture f;
    const std::string out = BuildText(f, dir, std::string(kR2) + c.Keys);
    // Stops before the texts are compared, as a failed run would only add a confusing difference.
    // The first error is read for the message alone, so an empty list is not indexed.
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(out, c.Want);
  }
}

// A formula's view of the run where it is evaluated: TestNote keeps the text of its argument.
std::vector<std::string> gNotes;
// Works by its side effect: the argument was evaluated at the place where the engine calls the
// mark or condition, so the list shows when and for which column that happened. The False it
// returns is just a value for the caller.
void NoteFunc(TObject*, Variant* args, std::int32_t, Variant& result) {
  gNotes.push_back(TextOf(args[0]));
  result = Variant(false);
}
void RegisterNote() {
  // The comma operator lets a call whose result is not needed stand in an initializer, so the
  // registration happens once.
  static const bool done = (RegisterScriptFunc("TestNote", &NoteFunc, {0}), true);
  (void)done;
  // The notes are global and shared by tests and cases. Each user calls this first, or the notes
  // of the run before would stand in front of its own.
  gNotes.clear();
}

TEST(DalvoFuncsBuilt, FormulasSeeTheLevelAndColumnTheyAreEvaluatedFor) {
  const struct {
    const char* Name;
    std::string Keys;
    // The order of the notes is checked as well as their number. In the FOR case the mark for
    // SUMMA runs first in each row although it is written second, as SUMMA stands before QTY. Its
    // notes are the SUMMA of the row before: nothing, 2, Null, 5, 0.1. "QTY:400" is the name, the
    // overall number 4, and two zeros for a column outside a cross.
    std::vector<std::string> Notes;
  } cases[] = {
      // a level condition of level 2, once per group of that level
      {"level condition", "-GroupBy A.KIND -GroupBy A.NAME Level RowsIf \"TestNote(CurLevel)\" InLevel Body Hide",
       {"2", "2", "2", "2", "2"}},
      // a FOR mark: the column's value of the row before, its value now, its name
      // a level mark, once per group of its level
      {"level mark", "-GroupBy A.KIND -Mark \"TestNote(CurLevel)\" ForLevel 1 Case 1 KIND Color Red", {"1", "1"}},
      // FOR marks: the column's value of the row before; its name and numbers (no cross column)
      {"for mark",
       "-Mark \"TestNote(CurColName + ':' + IntToStr(CurColNum(0)) + IntToStr(CurColNum(1)) + IntToStr(CurColNum(2)))\" "
       "For QTY Case 1 QTY Color Red -Mark \"TestNote(CurColValPrior)\" For SUMMA Case 1 SUMMA Color Red",
       {"", "QTY:400", "2", "QTY:400", "", "QTY:400", "5", "QTY:400", "0.1", "QTY:400"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Inside the loop, so that each case starts with an empty list.
    RegisterNote();
    test::TTempDir dir;
    TRunFixture f;
    BuildText(f, dir, std::string(kR2) + c.Keys);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    std::vector<std::string> notes = gNotes;
    // A note made from text may carry the locale's decimal comma, which TextOf leaves alone in
    // strings. Here it becomes a dot so the lists compare in any locale.
    for (std::string& n : notes) std::replace(n.begin(), n.end(), ',', '.');
    EXPECT_EQ(notes, c.Notes);
  }
}

// Packed rows: the records of the row, the record held back for the next row, the head shown
// with saved totals.
TEST(DalvoFuncsBuilt, PackedRowsAndSavedTotals) {
  RegisterNote();
  test::TTempDir dir;
  TRunFixture f;
  // The key field KIND makes one row of the three records of "a" and one of the two of "b". The
  // first mark notes three record counts at SUMMA, the second the following value at QTY, so there
  // are two notes per row.
  const std::string out = BuildText(
      f, dir,
      std::string(kR2) +
          "-Pack A.SUMMA Sum -Pack A.NAME Between 1 \",\" -KeyFields A.KIND "
          "-Mark \"TestNote(IntToStr(QnRecs('')) + ' ' + IntToStr(QnRecs('SUMMA')) + ' ' + IntToStr(CurColQnRecs))\" "
          "For SUMMA Case 1 SUMMA Color Red -Mark \"TestNote(CurColValNext)\" For QTY Case 1 QTY Color Red");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  std::vector<std::string> notes = gNotes;
  for (std::string& n : notes) std::replace(n.begin(), n.end(), ',', '.');
  // The row of "a" packs three records; the record of Восток waits for the next row.
  EXPECT_EQ(notes, (std::vector<std::string>{"3 3 3", "4", "2 2 2", "5"}));
  // SUMMA is summed to 7 over the Null. QTY has no packing and keeps the 1 of the first record,
  // and the joined names are cut at the column's width of 8. Only the start of the output is
  // compared.
  EXPECT_EQ(out.rfind("Север,   a               7        1\n", 0), 0u) << out;
}

TEST(DalvoFuncsBuilt, AHeadShowingSavedTotalsCountsTheLoadedRows) {
  test::TTempDir dir;
  TRunFixture f;
  // The marks are those of the tail test, so the counts must be the same, 3 2 1 and 2 2 2, though
  // they are printed before the rows. Here the first text, the head's, is filled and the tail's is
  // empty.
  const std::string out = BuildText(
      f, dir,
      std::string(kR2) +
          "-GroupBy A.KIND Head Showing Off ShowTotal Texts \"[?CurRowCount] [?CurRowExistCount] [?CurRowVisibleCount] "
          "L[?CurLevel]|\" \"\" -Total A.SUMMA Sum -Mark \"PP(0)\" Case 1 NAME Row Del Case 2 NAME Row Hide");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // Before its rows the group's counters are not counted yet: the head reads the saved ones.
  EXPECT_EQ(out.rfind("3 2 1 L1|\n", 0), 0u) << out;
  // The second group's head is looked for anywhere after the first line, since the rows of "a"
  // stand between the two.
  EXPECT_NE(out.find("\n2 2 2 L1|\n"), std::string::npos) << out;
}

// R1 built: a cross over KIND, rows packed by NAME and grouped by it. Each case runs in a FOR mark
// of the columns it names, or in a cell formula of the tail of its level, and leaves its answer under
// the row's NAME, the current column's heading value and the case's number.
std::map<std::string, Variant> gAnswers;
// The key is built from the row's name, the heading value and the case number, as in "Север/c/5".
// A Null heading gives an empty part, which is why a case for NAME has "Север/" as its place. The
// answer is kept as a Variant so that its type can be checked later.
void AnswerFunc(TObject*, Variant* args, std::int32_t, Variant& result) {
  gAnswers[TextOf(args[0]) + "/" + TextOf(args[1]) + "/" + TextOf(args[2])] = args[3];
  result = Variant(false);
}

TEST(DalvoFuncsBuilt, RowFunctionsOverTheCopiesOfABuiltCross) {
  static const bool registered = (RegisterScriptFunc("TestAnswer", &AnswerFunc, {0, 0, 0, 0}), true);
  (void)registered;
  // The map is global, so answers left by an earlier run of this test would otherwise satisfy a
  // case whose formula was not evaluated.
  gAnswers.clear();
  const struct {
    const char* Where;  // the row and the heading value of the current column
    const char* For;    // the columns the mark runs for
    bool Tail;          // in the QTY copies' cells of the tail of level 1 instead
    // Passed as the fourth argument of TestAnswer, so it is evaluated in the same place as the row
    // name and heading value that make up its key.
    const char* Formula;
    TWant Want;
  } cases[] = {
      {"Север/c", "SUMMA", false, "Sum('SUMMA')", Dbl("7")},
      {"Север/c", "SUMMA", false, "NotNullCount('SUMMA')", Int(2)},
      {"Север/c", "SUMMA", false, "NullCount('SUMMA')", Int(1)},
      {"Север/c", "SUMMA", false, "EmptyCount('SUMMA')", Int(1)},
      {"Север/c", "SUMMA", false, "EmptyCount('NOSUCH')", Int(0)},
      {"Север/c", "SUMMA", false, "CurColVal", Dbl("5")},
      {"Север/a", "SUMMA", false, "CurColName", Str("SUMMA")},
      {"Север/c", "SUMMA", false, "BodyColVal('QTY')", Int(3)},
      {"Север/", "NAME", false, "BodyColVal('QTY')", kNull},
      {"Север/c", "SUMMA", false, "DisplaceBodyColVal(-2,'SUMMA')", Dbl("2")},
      {"Север/c", "SUMMA", false, "DisplaceBodyColVal(-1,'SUMMA')", kNull},
      {"Север/c", "SUMMA", false, "DisplaceBodyColVal(1,'SUMMA')", kNull},
      {"Север/c", "SUMMA", false, "ColValByHeadVal(0,'c','SUMMA')", Dbl("5")},
      {"Север/c", "SUMMA", false, "ColValByHeadVal(0,'z','SUMMA')", kNull},
      {"Север/c", "SUMMA", false, "ColValByHeadVal(0,'a','NOSUCH')", kNull},
      // nothing came under "b": the cell reads as Null
      {"Север/b", "SUMMA", false, "CurColVal", kNull},
      {"Север/b", "SUMMA", false, "CurColIsNull", Bool(true)},
      {"Север/a", "SUMMA", false, "CurColIsNull", Bool(false)},
      {"Север/b", "SUMMA", false, "CurColIsEmpty", Bool(true)},
      {"Север/a", "SUMMA", false, "CurColIsEmpty", Bool(false)},
      {"Север/c", "SUMMA", false, "CurColHeadVal(0)", Str("c")},
      // the copy of SUMMA under "a" is the first cross-body column
      {"Север/a", "SUMMA", false, "CurColNum(1)", Int(1)},
      {"Север/c", "SUMMA", false, "QnRecs('')", Int(2)},
      {"Север/c", "SUMMA", false, "QnRecs('SUMMA')", Int(1)},
      {"Север/c", "SUMMA", false, "QnRecs('NOSUCH')", Int(0)},
      {"Север/b", "SUMMA", false, "CurColQnRecs", Int(0)},
      {"Север/c", "SUMMA", false, "CurColQnRecs", Int(1)},
      {"Юг/b", "SUMMA", false, "CurColQnRecs", Int(1)},
      {"Север/a", "QTY", true, "BodyColExistVals('SUMMA')", Int(1)},
      {"Север/b", "QTY", true, "BodyColExistVals('SUMMA')", Int(0)},
      {"Север/a", "QTY", true, "BodyColNotNullVals('SUMMA')", Int(1)},
      {"Север/b", "QTY", true, "BodyColNotNullVals('SUMMA')", Int(0)},
      {"Север/a", "QTY", true, "BodyColNotZeroVals('SUMMA')", Int(1)},
      {"Север/b", "QTY", true, "BodyColNotZeroVals('SUMMA')", Int(0)},
  };
  // The records repeat the row of Север from TCrossModel, (a, 2, 1) and (c, 5, 3), so most answers
  // can be compared with the hand-made cross. The second row, Юг, has its record under "b": it
  // brings that heading into the cross and leaves the cell of Север there empty.
  std::string marks, tail;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // The case number is written into the formula, so many cases can share one cell and still have
    // answers of their own.
    const std::string answer =
        std::string("TestAnswer(ColVal('NAME'),CurColHeadVal(0),") + std::to_string(i) + "," + c.Formula + ")";
    // The formulas for the tail are joined into a single cell formula, while each of the others
    // becomes a mark of its own. This way one build answers the whole table.
    if (c.Tail)
      tail += "[?" + answer + "]";
    else
      marks += "-Mark \"" + answer + "\" For " + c.For + " Case 1 " + c.For + " Color Red ";
  }
  test::TTempDir dir;
  TRunFixture f;
  // The flat spreadsheet evaluates cell formulas.
  f.Run("-RepFormat FlatODS -File " + (dir / "out.fods") + " " +
            "-RepQ \"\" Fields \"NAME,KIND,SUMMA F,QTY I\" Vals \"Север,a,2,1\" Vals \"Север,c,5,3\" "
            "Vals \"Юг,b,4,2\" -GroupBy A.NAME Tail -KeyFields A.NAME -Cross A.KIND \"A.SUMMA,A.QTY\" OrderBy A.KIND "
            "-Total A.QTY Sum -CellFormula A.QTY \"" + tail + "\" Total " + marks + " -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.Where) + " " + c.Formula);
    // A mark also runs for the other rows and headings, so the map holds more answers than are
    // wanted; the place named in the case picks the one to check.
    const auto it = gAnswers.find(std::string(c.Where) + "/" + std::to_string(i));
    // Must stop the test, as the iterator is used right after it. A missing answer means the
    // formula was not evaluated for that row and heading.
    ASSERT_NE(it, gAnswers.end());
    EXPECT_EQ(KindOf(it->second.VType()), c.Want.Type);
    EXPECT_EQ(TextOf(it->second), c.Want.Text);
  }
}

// A report-wide table stepped by REC, variables, and the numbers of reports and sheets.
TEST(DalvoFuncsBuilt, TablesVariablesAndReportNumbers) {
  test::TTempDir dir;
  TRunFixture f;
  // The keys take effect from left to right, and each Def stores what its formulas gave at that
  // moment. The variables A1 to A5 are therefore snapshots between the steps of the table and can
  // be checked after the run. The bars keep a place for empty answers at the end of a part.
  f.Run("-Open SPR \"\" Fields \"ID I,NAME\" Vals \"1,один\" Vals \"5,пять\" Vals \"7,семь\" "
        "-Def Город,Минск "
        "-Def A1,[?RecordCount('spr')];[?RecordCount('NOSUCH')];[?TableBOF('SPR')];[?TableEOF('SPR')];[?FieldVal('SPR.NAME')] "
        "-Rec SPR Next "
        "-Def A2,[?TableBOF('SPR')];[?TableEOF('SPR')];[?FieldVal('SPR.NAME')];[?FieldVal('SPR.NOSUCH')]|;[?TableBOF('NOSUCH')] "
        "-Rec SPR Next -Rec SPR Next "
        "-Def A3,[?TableEOF('SPR')];[?VarExist('Город')];[?VarExist('город')];[?VarVal('Город')]|[?VarVal('Село')]|;[?ReportNum];[?SheetNum] "
        "-RepFormat Text -File " + (dir / "out.txt") + " -RepQ \"\" Fields \"A\" Vals x -RepBuild -RepNew "
        "-Def A4,[?ReportNum] "
        // before the columns of the next report exist: the row functions over an empty set
        "-Def A5,[?Sum('A')];[?ColVal('A')]|;[?CheckEqualCols('A',False,False)];[?QnRecs('A')];[?ColString('A',-1)]|");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // Opened on its first record: at the start, not at the end. The alias 'spr' finds SPR whatever
  // the case, unlike the names of variables, and an unknown alias gives -1.
  EXPECT_EQ(f.Var("A1"), "3;-1;True;False;один");
  // One step leads to the middle record, where neither end is reached. An unknown field reads as
  // empty, and an unknown table counts as being at its start.
  EXPECT_EQ(f.Var("A2"), "False;False;пять;|;True");
  // Of the two further steps the first reaches the last record and the second goes past it, which
  // is what makes TableEOF True. The first report and the first sheet both have the number 1.
  EXPECT_EQ(f.Var("A3"), "True;True;False;Минск||;1;1");
  // Starting a new report raises the number at once, before that report has any table.
  EXPECT_EQ(f.Var("A4"), "2");
  // Over no columns the answers are the neutral ones: a sum of 0, no value, equal, no records and
  // an empty text. None of them is a formula error, as the empty error list above has shown.
  EXPECT_EQ(f.Var("A5"), "0;|;True;0;|");
}

}  // namespace
}  // namespace qor
