/*
 * Checks how a script's text becomes a flat list of words, each with a nesting level and a key,
 * and how variables and error patterns serve that list. Most parser tests go through Parsed, which
 * owns the list; those that need variables beforehand, a second parse or a main script file create
 * and free the list themselves. Include files are spliced in where they are named, so the list
 * keeps a file for each word. Word texts are worked out when asked for, from the source and the
 * variables' current values, whereas keys and levels are read as the parse stored them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"

namespace qor {
namespace {

// A parsed script freed at the end of the test.
struct Parsed {
  // Starts null so that ParseDalvoScript supplies the list; one passed in would be appended to.
  // The destructor frees it, so a Parsed must not be copied.
  TDalvoPars* pars = nullptr;
  bool ok = false;
  explicit Parsed(const std::string& utf8Script) { ok = ParseDalvoScript(ToDStr(utf8Script), pars, "test"); }
  ~Parsed() {
    if (pars) pars->Free();
  }
  int Count() const { return pars->Count(); }
  std::string Text(int i) const { return FromDStr(pars->GetParText(i)); }
  // 0 is a main key and 1 or more a sub-key's depth; -1 is an argument and -2 a word that belongs
  // to no open key.
  int Level(int i) const { return pars->GetItem(i)->Level; }
  int Key(int i) const { return pars->GetItem(i)->Key; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (int i = 0; i < Count(); ++i) out.push_back(Text(i));
    return out;
  }
  std::vector<int> Levels() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i) out.push_back(Level(i));
    return out;
  }
};

using Words = std::vector<std::string>;

TEST(DalvoParser, KeysArgumentsAndQuotedWords) {
  Parsed p("-DB \"Основная база\" user \"\"  -RepFormat Excel");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.Texts(), (Words{"-DB", "Основная база", "user", "", "-RepFormat", "Excel"}));
  // The empty quoted word still counts as an argument. Dropping it would shift the positions of
  // those after it.
  EXPECT_EQ(p.Levels(), (std::vector<int>{0, -1, -1, -1, 0, -1}));
  EXPECT_EQ(p.Key(0), keyDB);
  EXPECT_EQ(p.Key(4), keyRepFormat);
  TDalvoPar* base = p.pars->GetItem(1);
  EXPECT_TRUE(base->Quoted);
  EXPECT_FALSE(base->NeedsClean);
  EXPECT_EQ(base->StartPos, 6);  // after the quote, 1-based
  EXPECT_TRUE(p.pars->GetItem(3)->Quoted);
  EXPECT_EQ(p.pars->GetParFileName(0), "test");
  // Texts outside the list are empty, a negative index included.
  EXPECT_EQ(p.pars->GetParText(99), "");
  EXPECT_EQ(p.pars->GetParText(-1), "");
  EXPECT_EQ(p.pars->GetParSourceText(-1), "");
  EXPECT_EQ(p.pars->GetParFileName(-1), "");
}

TEST(DalvoParser, WordsCommentsAndEscapes) {
  // The word is cut first and cleaned afterwards, so a comment inside a word joins its halves,
  // while blanks beside it still separate. A character code needs three digits, which leaves #12
  // as it is; #300 gives 300 - 256 = 44, the comma. A control character such as \x01 separates
  // words like a blank.
  struct Case {
    const char* script;
    Words words;
  } cases[] = {
      {"a/*x*/b", {"ab"}},
      {"a /*x*/ b", {"a", "b"}},
      {"a/*x*/ b", {"a", "b"}},
      {"a//rest of line\nb", {"a", "b"}},
      {"// only a comment\n/* and another", {}},
      {"\"x //c\"q\nz\"", {"x \nz"}},  // the comment and its quote are removed
      {"#035#035", {"##"}},
      {"###", {"##"}},
      {"ab#12", {"ab#12"}},
      {"#065#300x", {"A,x"}},  // codes are taken modulo 256
      {"line~`break", {"line\r\nbreak"}},
      {"say\"hello world\"now", {"sayhello worldnow"}},  // quotes group blanks, then go
      {"\"open quote to the end", {"open quote to the end"}},
      {"a\"b", {"ab"}},
      {"\t\r\n  spaced\x01words ", {"spaced", "words"}},
      {"Ёлка \"ёж\"", {"Ёлка", "ёж"}},
  };
  for (const Case& c : cases) {
    Parsed p(c.script);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.Texts(), c.words) << c.script;
  }
  // Taking the comment out keeps the blank on both sides, hence two in the result. The source text
  // stays untouched, and NeedsClean marks that the two differ.
  Parsed quoted("\"a /* b */ c\"");
  EXPECT_EQ(quoted.Texts(), (Words{"a  c"}));
  EXPECT_TRUE(quoted.pars->GetItem(0)->Quoted);
  EXPECT_TRUE(quoted.pars->GetItem(0)->NeedsClean);
  EXPECT_EQ(FromDStr(quoted.pars->GetParSourceText(0)), "a /* b */ c");
}

TEST(DalvoParser, CleanArgTextInPlaceAndAsCheck) {
  // One text with each kind of change: the quote goes, #035 becomes #, the line mark becomes CR
  // LF, and the // comment goes up to its line end, which stays.
  DStr t = "x\"y#035~`//c\nz";
  DStr copy = t;
  EXPECT_TRUE(CleanArgText(copy, 1, static_cast<int>(copy.size()), true));
  EXPECT_EQ(copy, t);  // a check changes nothing
  EXPECT_TRUE(CleanArgText(t, 1, static_cast<int>(t.size()), false));
  EXPECT_EQ(t, "xy#\r\n\nz");
  DStr plain = "nothing special";
  EXPECT_FALSE(CleanArgText(plain, 1, static_cast<int>(plain.size()), true));
  // Only the range is touched.
  DStr part = "\"a\"\"b\"";
  // Positions are 1-based: from the fourth character on, the quotes around b go, while those
  // around a lie before the range and stay.
  CleanArgText(part, 4, 6, false);
  EXPECT_EQ(part, "\"a\"b");
  // A comment left open runs to the end of the range.
  DStr out = "/*x";
  CleanArgText(out, 1, 3, false);
  EXPECT_EQ(out, "");
  DStr bad = "ab";
  // The result tells whether there was something to clean, and plain letters give false.
  EXPECT_FALSE(CleanArgText(bad, -5, 99, false));  // a range beyond the text is clipped
}

TEST(DalvoParser, SubParametersNestAndClose) {
  Parsed page("-Page Width 100 Header 2 For 3 Footer 1 -Mes done");
  // For is looked up under Header, the innermost open key, and gets depth 2. Footer is unknown
  // there, so Header closes and Footer is found under -Page at depth 1.
  EXPECT_EQ(page.Levels(), (std::vector<int>{0, 1, -1, 1, -1, 2, -1, 1, -1, 0, -1}));
  EXPECT_EQ(page.Key(0), keyPAGE);
  EXPECT_EQ(page.Key(1), parWIDTH);
  EXPECT_EQ(page.Key(5), parPageHeaderFor);
  EXPECT_EQ(page.Key(7), FindKey("Footer", keyPAGE));
  EXPECT_EQ(page.Key(9), keyMes);
  // A word that is no key closes all keys: the next Width is no key either.
  Parsed lost("-Page Width 100 xyz Width 5");
  EXPECT_EQ(lost.Levels(), (std::vector<int>{0, 1, -1, -2, -2, -2}));
  // Arguments are positional, whatever they look like.
  Parsed positional("-Mes -DB -Sleep -5");
  EXPECT_EQ(positional.Levels(), (std::vector<int>{0, -1, 0, -1}));
  // A realistic grouping: Head under GroupBy is written at depth 1, its Showing at depth 2, and
  // Level with its From reached through the reference to the later keys.
  Parsed group(
      "-RepQ \"select * from DOCS\"\n"
      "-GroupBy A.KIND\n"
      "  Head Showing Off Texts \"Вид: [A.KIND]\" \"\" HSequel\n"
      "  Max Rows 5 NewGroup\n"
      "  Level From HHead\n"
      "-Tail BorderColor A.SUM Red Left Top\n"
      "-Total A.SUM SumExist");
  ASSERT_TRUE(group.ok);
  EXPECT_EQ(group.Texts()[5], "Showing");
  // HSequel sits at depth 3, under Texts under Head. Max is found in neither of these, so the
  // search climbs back to -GroupBy and it gets depth 1. Its three words Rows, 5 and NewGroup are
  // arguments, not keys.
  EXPECT_EQ(group.Levels(), (std::vector<int>{0, -1, 0, -1, 1, 2, -1, 2, -1, -1, 3, 1, -1, -1, -1, 1, 2, -1,
                                              0, 1, -1, -1, 2, 2, 0, -1, -1}));
  EXPECT_EQ(group.Key(4), keyHead);
  // A sub-key is identified together with its parent, so the lookup has to go down the same path
  // as the script.
  EXPECT_EQ(group.Key(10), FindKey("HSequel", FindKey("Texts", keyHead)));
  EXPECT_EQ(group.Key(15), keyLevel);
  EXPECT_EQ(group.Key(22), parrBorderLeft);
  // The border sides are numbered one after the other, so Top is Left plus one; reordering those
  // constants breaks this.
  EXPECT_EQ(group.Key(23), parrBorderLeft + 1);
  EXPECT_EQ(group.Text(8), "Вид: [A.KIND]");
}

TEST(DalvoParser, VariablesAtParseTime) {
  TDalvoPars* pars = New<TDalvoPars>();
  // Must be set before the parse: the first word is recognised as a key through the value K has at
  // that moment.
  pars->Defs->SetDef("K", "-Mes", true, vkUser);
  ASSERT_TRUE(ParseDalvoScript("%K hello [%K]x", pars, "vars"));
  EXPECT_EQ(pars->GetItem(0)->Key, keyMes);
  EXPECT_TRUE(pars->GetItem(0)->HasVars);
  EXPECT_EQ(pars->GetParText(1), "hello");
  EXPECT_EQ(pars->GetParText(2), "-Mesx");
  // Texts are produced when asked: a later value shows.
  pars->Defs->SetDef("k", "-Stop", true, vkUser);
  EXPECT_EQ(pars->GetParText(0), "-Stop");
  EXPECT_EQ(pars->GetParSourceText(0), "%K");
  // A second parse appends and clears only the errors.
  pars->Errs->AddErr(0, recGeneralError, "old");
  ASSERT_TRUE(ParseDalvoScript("-Cls", pars, "more"));
  EXPECT_EQ(pars->Errs->Count(), 0);
  // Three words from the first parse and one from the second, which also carries its own file
  // name.
  EXPECT_EQ(pars->Count(), 4);
  EXPECT_EQ(pars->GetParFileName(3), "more");
  pars->Free();
}

class DalvoIncludes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folder.
    dir = std::filesystem::temp_directory_path() /
          ("qor_paramfile_" + std::to_string(GetProcessID()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  // Runs after a failed ASSERT as well, so the folder does not outlive the test.
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The file in Windows-1251, as scripts have long been kept.
  std::string Write(const std::string& name, const std::string& utf8) {
    std::string path = (dir / name).string();
    // ToDStr brings the text into the script's one-byte encoding, and those bytes are written as
    // they are. Writing utf8 directly would make a UTF-8 file instead.
    const DStr bytes = ToDStr(utf8);
    WriteFileText(path, std::string_view(bytes.data(), bytes.size()));
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(DalvoIncludes, ParamFileIsParsedInPlace) {
  std::string extra = Write("extra.txt", "-Def a,1 -Set b \"2+3\"");
  std::string empty = Write("empty.txt", "");
  Parsed p("-ParamFile " + extra + " -Mes Done -ParamFile \"" + empty + "\" -Cls");
  ASSERT_TRUE(p.ok);
  // Neither -ParamFile nor its file name stays in the list; the words of the file stand in their
  // place. The empty file adds no word and parsing goes on behind it.
  EXPECT_EQ(p.Texts(), (Words{"-Def", "a,1", "-Set", "b", "2+3", "-Mes", "Done", "-Cls"}));
  EXPECT_EQ(p.Levels(), (std::vector<int>{0, -1, 0, -1, -1, 0, -1, 0}));
  EXPECT_EQ(FromDStr(p.pars->GetParFileName(0)), extra);
  EXPECT_EQ(p.pars->GetParFileName(5), "test");
  // The script itself and both includes; a file counts even when it gives no words.
  EXPECT_EQ(p.pars->Files->Count(), 3);
  // As the last word it stays in the list.
  Parsed last("-Cls -ParamFile");
  EXPECT_TRUE(last.ok);
  EXPECT_EQ(last.Texts(), (Words{"-Cls", "-ParamFile"}));
}

TEST_F(DalvoIncludes, MissingAndRecursiveIncludesAreParseErrors) {
  Parsed missing("-Mes a -ParamFile " + (dir / "nope.txt").string() + " -Mes b");
  EXPECT_FALSE(missing.ok);
  ASSERT_EQ(missing.pars->Errs->Count(), 1);
  TDalvoErr* e = missing.pars->Errs->Last();
  EXPECT_EQ(e->Code, recNoFile);
  // The index the next word would have had: -Mes and a are 0 and 1. Parsing stops there, so the
  // second -Mes is missing from the list.
  EXPECT_EQ(e->ParIndex, 2);
  EXPECT_EQ(e->Message, "Не найден файл: " + (dir / "nope.txt").string());
  EXPECT_EQ(missing.Count(), 2);  // what was parsed stays

  // Existing files that include themselves get the general code, unlike a missing one.
  std::string self = Write("self.txt", "-Mes x -ParamFile " + (dir / "self.txt").string());
  Parsed direct("-ParamFile " + self);
  EXPECT_FALSE(direct.ok);
  ASSERT_EQ(direct.pars->Errs->Count(), 1);
  EXPECT_EQ(direct.pars->Errs->Last()->Code, recGeneralError);

  Write("a.txt", "-Cls -ParamFile " + (dir / "b.txt").string());
  // The "." spells the path to a.txt differently, so comparing the plain texts would miss the
  // loop. The list holds just the -Cls read before it closed.
  Write("b.txt", "-ParamFile " + (dir / "." / "a.txt").string());
  TDalvoPars* pars = New<TDalvoPars>();
  EXPECT_FALSE(ParseScriptText(pars, (dir / "a.txt").string(), {}, {}));
  EXPECT_EQ(pars->Errs->Count(), 1);
  EXPECT_EQ(pars->Count(), 1);
  // The main file unreadable: false without an error entry.
  EXPECT_FALSE(ParseScriptText(pars, (dir / "none.txt").string(), {}, {}));
  // Still the one entry from the loop above: this call neither adds an error nor clears the old
  // one.
  EXPECT_EQ(pars->Errs->Count(), 1);
  pars->Free();
}

// Includes are decoded by their content: a UTF-8 editor's file and a Windows-1251 one read alike.
TEST_F(DalvoIncludes, IncludesAreDecodedByTheirContent) {
  const std::string utf8 = (dir / "utf8.txt").string(), bom = (dir / "bom.txt").string();
  WriteFileText(utf8, "-Mes Итого");
  // The byte order mark must be dropped before the words are cut, or the first word would no
  // longer be the key -Mes.
  WriteFileText(bom, "\xEF\xBB\xBF-Mes Всего");
  const std::string cp1251 = Write("cp1251.txt", "-Mes Сумма");
  Parsed p("-ParamFile " + utf8 + " -ParamFile " + bom + " -ParamFile " + cp1251);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.Texts(), (Words{"-Mes", "Итого", "-Mes", "Всего", "-Mes", "Сумма"}));
  // The main file too.
  TDalvoPars* pars = New<TDalvoPars>();
  EXPECT_TRUE(ParseScriptText(pars, utf8, {}, {}));
  EXPECT_EQ(FromDStr(pars->GetParText(1)), "Итого");
  pars->Free();
}

// A letter the script's code page lacks becomes "?" in the script; such a name is never opened,
// and neither is anything but a regular file (a pipe would wait, a device never end).
TEST_F(DalvoIncludes, NoQuestionMarkPathAndNoPipeIsOpened) {
  std::filesystem::create_directories(dir / "józef");
  // The trap: a real folder with the name that "józef" turns into. Opening the path as converted
  // would succeed and read the wrong file.
  std::filesystem::create_directories(dir / "j?zef");
  WriteFileText((dir / "józef" / "inc.txt").string(), "-Mes found");
  WriteFileText((dir / "j?zef" / "inc.txt").string(), "-Mes wrong");
  const std::string name = (dir / "józef" / "inc.txt").string();
  Parsed p("-ParamFile " + name);
  EXPECT_FALSE(p.ok);
  ASSERT_EQ(p.pars->Errs->Count(), 1);
  EXPECT_EQ(p.pars->Errs->Last()->Code, recNoFile);
  EXPECT_EQ(p.pars->Errs->Last()->Message, "Не найден файл: " + (dir / "j?zef" / "inc.txt").string());
  EXPECT_EQ(p.Count(), 0);

  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The check for a regular file has to come before opening: a pipe without a writer blocks the
  // reader, so a wrong order would hang the test rather than fail it.
  for (const std::string& special : {fifo, std::string("/dev/zero"), dir.string()}) {
    Parsed q("-ParamFile " + special);
    EXPECT_FALSE(q.ok) << special;
    ASSERT_EQ(q.pars->Errs->Count(), 1) << special;
    EXPECT_EQ(q.pars->Errs->Last()->Message, "Не найден файл: " + special);
  }
}

TEST_F(DalvoIncludes, MoreFilesThanTheIndexHoldsIsAnError) {
  // Each file includes the next, so all stay open in one chain. The count of 300 must remain above
  // MaxDalvoFiles; otherwise the chain would end at the missing f300.txt with recNoFile instead of
  // the general error.
  for (int i = 0; i < 300; ++i)
    Write("f" + std::to_string(i) + ".txt",
          "-Cls -ParamFile " + (dir / ("f" + std::to_string(i + 1) + ".txt")).string());
  TDalvoPars* pars = New<TDalvoPars>();
  EXPECT_FALSE(ParseScriptText(pars, (dir / "f0.txt").string(), {}, {}));
  EXPECT_EQ(pars->Files->Count(), MaxDalvoFiles);
  ASSERT_EQ(pars->Errs->Count(), 1);
  EXPECT_EQ(pars->Errs->Last()->Code, recGeneralError);
  // The words read before the limit still find their file.
  for (int i = 0; i < pars->Count(); ++i) EXPECT_EQ(pars->GetParFileName(i).empty(), false);
  pars->Free();
}

TEST(DalvoDefs, OrderLookupAndReplace) {
  TDefs* defs = New<TDefs>();
  for (const char* n : {"B", "AB", "A", "abc", "Сумма"}) defs->SetDef(ToDStr(n), "v", true, vkUser);
  std::vector<std::string> order;
  for (int i = 0; i < defs->Count(); ++i) order.push_back(FromDStr(defs->GetItem(i)->DefName));
  // Longer names come first and equal lengths go by alphabet. A search from the front then meets
  // AB before A, which a reference such as %AB depends on.
  EXPECT_EQ(order, (std::vector<std::string>{"Сумма", "abc", "AB", "A", "B"}));
  // Setting an existing name in another case changes the value alone; the first spelling and the
  // kind stay. With the third argument false even the value is kept.
  TDef* ab = defs->SetDef("aB", "new", true, vkSystem);
  EXPECT_EQ(ab->DefName, "AB");
  EXPECT_EQ(ab->DefValue, "new");
  EXPECT_EQ(ab->DefKind, vkUser);
  defs->SetDef("ab", "kept?", false, vkUser);
  EXPECT_EQ(ab->DefValue, "new");
  EXPECT_EQ(defs->Count(), 5);
  EXPECT_EQ(defs->FindDef(ToDStr("СУММА")), defs->GetItem(0));
  EXPECT_EQ(defs->FindDef("ABCD"), nullptr);
  EXPECT_EQ(defs->GetValue("none"), "");
  // Deleting the variable that ChangedDef points to has to clear it, or it would be left pointing
  // at a freed object.
  defs->ChangedDef = ab;
  defs->Delete(ab->Index());
  EXPECT_EQ(defs->ChangedDef, nullptr);
  defs->Free();
}

TEST(DalvoDefs, Substitution) {
  TDefs* defs = New<TDefs>();
  defs->SetDef("A", "1", true, vkUser);
  defs->SetDef("AB", "2", true, vkUser);
  defs->SetDef("P", "%A", true, vkUser);  // an inserted value is not looked at again
  defs->SetDef("Q", "B", true, vkUser);   // but a "%" to its left reaches into it
  defs->SetDef(ToDStr("Имя"), ToDStr("Иван"), true, vkUser);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%AB", "2"},       {"%ab!", "2!"},     {"[%A]B", "1B"},    {"x[%AB]", "x2"},
      {"%", "%"},         {"50%", "50%"},     {"%Z", "%Z"},       {"[%Z]", "[%Z]"},
      {"[%AB", "[%AB"},   {"%P", "%A"},       {"%%P", "%%A"},     {"%A%Q", "2"},      {"%имя!", "Иван!"},
      {"[%A", "[%A"},     {"", ""},
  };
  // References are replaced from right to left. In "%A%Q" the Q goes first and gives "%AB", which
  // the left percent sign then reads as AB, hence 2. Brackets fix where a name ends: "[%A]B" is A
  // followed by B. An unknown name or a missing bracket leaves the text alone.
  for (const Case& c : cases) {
    DStr t = ToDStr(c.in);
    defs->Substitute(t);
    EXPECT_EQ(FromDStr(t), c.out) << c.in;
  }
  // A bracket more than 100 characters away is no bracket.
  DStr far = "[%" + DStr(101, 'x') + "]";
  // Defined so that the unchanged text shows the distance limit at work and not just an unknown
  // name.
  defs->SetDef(DStr(101, 'x'), "far", true, vkUser);
  DStr before = far;
  defs->Substitute(far);
  EXPECT_EQ(far, before);
  // A nameless variable (a -Def without a comma) is reached by no reference.
  defs->SetDef("", "nameless", true, vkUser);
  DStr pct = "100% [%]";
  defs->Substitute(pct);
  EXPECT_EQ(pct, "100% [%]");
  defs->Free();
}

TEST(DalvoErrors, MessagePatternsAsTheEngineShowsThem) {
  // The position is the error code, so a new code needs its pattern at the same place here.
  const char* expected[DalvoErrCodeCount] = {
      "Ошибка подготовки скрипта",
      "Неизвестный ключ \"%s\"",
      "В -GroupBy задано неизвестное имя поля: %s",
      "Индекс номера группировки %s в RefreshBy выходит за пределы массива",
      "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!",
      "Не найдено ни одно известное поле в ключе -Cross: %s",
      "Не найдено поле в ключе -Cross: %s",
      "Не найдено поле %s в OrderBy в ключе -Cross",
      "Поле %s, заданное в OrderBy в ключе -Cross, не явлется Head-полем",
      "В -Cross Case неверно задан знак попадания в строке \"%s\"",
      "Не удалось создать каталог: %s",
      "Не удалось создать файл: %s",
      "Файл отчета %s занят и не может быть использован!\rОсвободите файл для использования, или поменяйте имя файла отчета!",
      "Ошибка: Не открыт запрос отчета!",
      "Ошибка номер %s открытия файла: %s\r\nВозможно файл заблокирован другой программой.",
      "Неправильно задан ключ -ColSpan %s,%s",
      "Не найдено продолжение ключа -Switch",
      "Переполнен стек вызова вложенных процедур -Sub \"%s\"",
      "Не верно задан формат отчета: %s",
      "Для поля %s указан неизвестный тип %s",
      "Ошибка: %s",
      "Не верный тип поля: %s",
      "В форматированной строке не найдено поле %s",
      "В формулах форматированной строки не может быть вложенных конструкций",
      "В форматированной строке не найдено начало для конструкции [&...]",
      "Не найдена таблица с псевдонимом \"%s\" при определении свойств поля с именем \"%s\"",
      "Ошибка в формуле: %s",
      "Не найден файл: %s",
      "Не найдена метка для перехода по -GoTo: %s",
      "Неизвестное поле \"%s\" в -ColOrder",
      "Некорректный номер Cross:%d в -ColOrder. Должен быть от %d до %d",
      "В -ColOrder в Cross:%d указано не верное Body-поле \"%s\"",
  };
  for (int i = 0; i < DalvoErrCodeCount; ++i)
    EXPECT_STREQ(DalvoErrPattern(static_cast<TDalvoErrCode>(i)), expected[i]) << i;
  // A code outside the table falls back to the general pattern.
  EXPECT_EQ(DalvoErrPattern(static_cast<TDalvoErrCode>(99)), DalvoErrPattern(recGeneralError));
  EXPECT_EQ(Format(DalvoErrPattern(recBadNumInCross), {3, 1, 2}),
            "Некорректный номер Cross:3 в -ColOrder. Должен быть от 1 до 2");
}

}  // namespace
}  // namespace qor
