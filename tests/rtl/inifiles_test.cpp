/*
 * Checks TIniFile against real files: a test writes raw text or starts with no file, works through
 * the class, then compares the values read or the whole text left on disk. A second TIniFile on
 * the same path shows what was stored, as opposed to what the first object holds in memory. Every
 * test gets its own empty folder, so a test that needs content must write the file before
 * constructing its TIniFile.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/rtl/codepages.h"
#include "platform/rtl/files.h"
#include "platform/rtl/inifiles.h"

namespace qor {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside tmpl itself, so the string must be writable, and dir and
    // name can be built only after the call succeeds.
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/qor-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    name = dir + "QOR.INI";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir, name;
};

// Holds the awkward cases on purpose: a section repeated in other case, a trailing blank, a quoted
// value, a duplicate name, numbers that do not parse, and a line without "=".
const char* const kSample =
    "; settings of the workstation\n"
    "[Connection]\n"
    "ConnectionString = Provider=MSDASQL; Data Source=Склад \n"
    "IgnoreCmdLine=1\n"
    "\n"
    "[CONNECTION]\n"
    "NOCOUNT=1\n"
    "[Справочники]\n"
    "Путь=\"  с пробелами  \"\n"
    "Ёлка=ель\n"
    "Число=$1F\n"
    "Дробь=1,5\n"
    "Флаг=yes\n"
    "Плохое=12abc\n"
    "Большое=99999999999\n"
    "a line without a value\n"
    "# another comment\n"
    "Ёлка=second one is hidden\n";

TEST_F(IniFileTest, ReadsSectionsAndNamesWithoutRegardToCase) {
  WriteFileText(name, kSample);
  TIniFile ini(name);
  // Only the first "=" splits the line and ";" inside a value starts no comment, so the rest
  // survives whole; the blank after the last word is trimmed.
  EXPECT_EQ(ini.ReadString("connection", "connectionstring", ""), "Provider=MSDASQL; Data Source=Склад");
  EXPECT_EQ(ini.ReadInteger("Connection", "IgnoreCmdLine", 0), 1);
  // A repeated section is read through its first occurrence.
  EXPECT_EQ(ini.ReadInteger("CONNECTION", "NOCOUNT", 0), 0);
  // The surrounding quotes are removed, but the blanks they enclose are kept.
  EXPECT_EQ(ini.ReadString("СПРАВОЧНИКИ", "путь", ""), "  с пробелами  ");
  // Ignoring case must work for Cyrillic too, and of two equal names the first wins.
  EXPECT_EQ(ini.ReadString("справочники", "ЁЛКА", ""), "ель");
  EXPECT_EQ(ini.ReadString("справочники", "нет", "по умолчанию"), "по умолчанию");
  EXPECT_EQ(ini.ReadString("нет", "Ёлка", "d"), "d");

  EXPECT_TRUE(ini.SectionExists("справочники"));
  EXPECT_FALSE(ini.SectionExists("Справочник"));
  EXPECT_TRUE(ini.ValueExists("Справочники", "флаг"));
  EXPECT_FALSE(ini.ValueExists("Справочники", "a line without a value"));
  EXPECT_FALSE(ini.ValueExists("Справочники", "# another comment"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Connection", "Справочники"}));
  // The duplicate name is listed once, and lines without a value do not appear.
  EXPECT_EQ(ini.ReadSection("справочники"),
            (std::vector<std::string>{"Путь", "Ёлка", "Число", "Дробь", "Флаг", "Плохое", "Большое"}));
  // Blanks around "=" are gone here, and NOCOUNT is absent because it stands in the repeated
  // section.
  EXPECT_EQ(ini.ReadSectionValues("connection"),
            (std::vector<std::string>{"ConnectionString=Provider=MSDASQL; Data Source=Склад", "IgnoreCmdLine=1"}));
  EXPECT_TRUE(ini.ReadSection("нет").empty());
}

TEST_F(IniFileTest, TypedValuesFallBackToTheDefault) {
  WriteFileText(name, kSample);
  TIniFile ini(name);
  struct IntCase {
    const char* ident;
    int def;
    int expected;
  };
  // "$1F" is hexadecimal: 1*16 + 15 = 31. "12abc" gives the default, not 12, and 99999999999 does
  // not fit an int, so it gives the default 5.
  const IntCase ints[] = {{"Число", 0, 31}, {"Плохое", -7, -7}, {"Большое", 5, 5}, {"Ёлка", 3, 3}, {"нет", 9, 9}};
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("Справочники", c.ident, c.def), c.expected) << c.ident;
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Справочники", "Дробь", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Справочники", "Плохое", 2.5), 2.5);
  EXPECT_TRUE(ini.ReadBool("Справочники", "Флаг", false));
  // The word is neither true nor false, so the default comes back; asking with both defaults tells
  // this from a fixed answer.
  EXPECT_FALSE(ini.ReadBool("Справочники", "Ёлка", false));
  EXPECT_TRUE(ini.ReadBool("Справочники", "Ёлка", true));
  EXPECT_TRUE(ini.ReadBool("Connection", "IgnoreCmdLine", false));
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsCreatedOnWrite) {
  TIniFile ini(name);
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(ini.ReadString("Confirm", "FileDocExists", "0"), "0");
  EXPECT_EQ(ini.ReadInteger("Connection", "NOCOUNT", 7), 7);
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_FALSE(FileExists(name));  // reading never creates the file

  // Without cached updates each write reaches the disk at once. A new section goes to the end,
  // after a blank line.
  ini.WriteString("Confirm", "FileDocExists", "1");
  ini.WriteInteger("Connection", "NOCOUNT", -12);
  ini.WriteBool("Connection", "IgnoreCmdLine", true);
  ini.WriteFloat("Connection", "Scale", 0.1);
  EXPECT_EQ(ReadFileText(name),
            "[Confirm]\nFileDocExists=1\n\n[Connection]\nNOCOUNT=-12\nIgnoreCmdLine=1\nScale=0.1\n");
  TIniFile again(name);
  EXPECT_EQ(again.ReadInteger("connection", "nocount", 0), -12);
  EXPECT_DOUBLE_EQ(again.ReadFloat("connection", "scale", 0), 0.1);
}

TEST_F(IniFileTest, WritingKeepsOrderCommentsAndUnrelatedLines) {
  const std::string original =
      "; head comment\n"
      "stray=before any section\n"
      "[A]\n"
      "one=1\n"
      "  Two = 2  ; not a comment\n"
      "\n"
      "; comment before B\n"
      "[B]\n"
      "x=y\n";
  WriteFileText(name, original);
  TIniFile ini(name);
  // The whole line is rewritten: its indent, the blanks around "=" and the "; not a comment" text,
  // which was part of the value, all go.
  ini.WriteString("a", "TWO", "два");    // the name keeps its spelling in the file
  ini.WriteString("A", "three", "3");    // after the last value of the section
  ini.WriteString("b", "x", "z");
  EXPECT_EQ(ReadFileText(name),
            "; head comment\n"
            "stray=before any section\n"
            "[A]\n"
            "one=1\n"
            "Two=два\n"
            "three=3\n"
            "\n"
            "; comment before B\n"
            "[B]\n"
            "x=z\n");
  ini.DeleteKey("A", "ONE");
  // Erasing takes the header and its values; the comment above the header belongs to the lines of
  // the section before and stays.
  ini.EraseSection("b");
  EXPECT_EQ(ReadFileText(name),
            "; head comment\n"
            "stray=before any section\n"
            "[A]\n"
            "Two=два\n"
            "three=3\n"
            "\n"
            "; comment before B\n");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_FALSE(ini.ValueExists("A", "one"));
}

TEST_F(IniFileTest, ValuesReadBackExactly) {
  TIniFile ini(name);
  // Reading trims blanks and strips a pair of quotes, so such values need protection when written;
  // otherwise "quoted" would come back without its quotes.
  const char* values[] = {"  blanks at the ends  ", "\"quoted\"", "'single'", "", "a=b=c", "; not a comment",
                          "\"half", "Ёлка № 5"};
  for (const char* v : values) ini.WriteString("S", "key", v);
  for (const char* v : values) {
    ini.WriteString("S", "key", v);
    // A fresh object has to parse the file, so a value merely remembered by the writer cannot
    // pass.
    TIniFile reread(name);
    EXPECT_EQ(reread.ReadString("S", "key", "?"), v);
  }
}

TEST_F(IniFileTest, RefusesWritesThatWouldBreakTheFile) {
  TIniFile ini(name);
  // Written as it is, this value would become a new [Other] section on the next read.
  EXPECT_THROW(ini.WriteString("S", "k", "line\n[Other]\nx=y"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S\r", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S]x", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "", "v"), EIniFileException);
  // The name "a=b" would read back as name "a" with value "b=v", and ";k" below as a comment.
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
  // A refused write leaves no trace, either on disk or in the object's memory.
  EXPECT_FALSE(FileExists(name));
  EXPECT_FALSE(ini.SectionExists("S"));
  // A missing folder is not created for the file, so the write fails.
  TIniFile nowhere(dir + "missing/QOR.INI");
  EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EFCreateError);
}

TEST_F(IniFileTest, CachedUpdatesWaitForUpdateFile) {
  TIniFile ini(name);
  ini.SetCacheUpdates(true);
  ini.WriteString("S", "k", "v");
  EXPECT_TRUE(ini.Modified());
  EXPECT_FALSE(FileExists(name));
  ini.UpdateFile();
  EXPECT_FALSE(ini.Modified());
  // The temporary object reads the file separately, after UpdateFile has written it.
  EXPECT_EQ(TIniFile(name).ReadString("S", "k", ""), "v");
}

TEST_F(IniFileTest, KeepsWindowsLineEndsByteOrderMarkAndCodePage) {
  // A file written on Windows: CR LF line ends and Windows-1251 text.
  WriteFileText(name, Utf8ToAnsi("[Пользователь]\r\nИмя=Иванов\r\n"));
  {
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("пользователь", "имя", ""), "Иванов");
    // The added line must take the file's own CR LF ending and code page; UTF-8 here would leave a
    // file of mixed encodings.
    ini.WriteString("Пользователь", "Отдел", "Бухгалтерия");
  }
  EXPECT_EQ(ReadFileText(name), Utf8ToAnsi("[Пользователь]\r\nИмя=Иванов\r\nОтдел=Бухгалтерия\r\n"));

  // The mark comes right before "[", so the section is found only if those three bytes are
  // skipped; after the write they must still be there, once.
  WriteFileText(name, "\xEF\xBB\xBF[S]\nk=значение\n");
  TIniFile bom(name);
  EXPECT_EQ(bom.ReadString("S", "k", ""), "значение");
  bom.WriteString("S", "n", "1");
  EXPECT_EQ(ReadFileText(name), "\xEF\xBB\xBF[S]\nk=значение\nn=1\n");
}

TEST_F(IniFileTest, OddLinesNeverBreakReading) {
  // "[]" opens a section with an empty name, which owns k. Headers without "]" open none, so
  // neither "unclosed" nor "S2" is listed.
  WriteFileText(name, "[unclosed\n=value without name\n[]\n k = v \n[S]\r\nq=\r\n\n\n[S2");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("", "k", ""), "v");
  // A name with nothing after "=" exists with an empty value, so the default is not used, and the
  // CR is no part of the value.
  EXPECT_EQ(ini.ReadString("S", "q", "d"), "");
  EXPECT_TRUE(ini.ValueExists("S", "q"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"", "S"}));
}

}  // namespace
}  // namespace qor
