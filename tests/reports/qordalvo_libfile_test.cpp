#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "reports/language/qordalvo_libfile.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

DStr D(std::string_view utf8) { return ToDStr(utf8); }

class ReportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = fs::temp_directory_path().string() + "/qor-repfiles-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    SetRegistryFileName(dir + "reg.xml");
  }
  void TearDown() override {
    SetRegistryFileName("");
    fs::remove_all(dir);
  }
  void Touch(const std::string& name, std::string_view content = "x") { WriteFileText(dir + name, content); }
  std::string dir;
};

TEST(ReportPaths, JoinPathWithSlashes) {
  struct Case {
    const char* dir;
    const char* sub;
    const char* want;
  };
  const Case cases[] = {
      {"/a", "b", "/a/b/"}, {"/a/", "b/", "/a/b/"}, {"/a", "", "/a"},
      {"", "b", "b/"},      {"", "", ""},           {"/tmp/", "QORDalvo", "/tmp/QORDalvo/"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, c.sub), c.want) << c.dir << " + " << c.sub;
  DStr t;
  TempFolderPath(t);
  EXPECT_EQ(t, ToDStr(GetTempDir()));
  EXPECT_EQ(t.back(), '/');
}

TEST(ReportPaths, ExpandEnvVarsAndBlanksOutsideQuotes) {
  ::setenv("QOR_T_HOME", "/home/u", 1);
  ::setenv("QOR_T_RU", "Отчёты", 1);
  ::setenv("QOR_T_SELF", "%QOR_T_HOME%", 1);
  ::unsetenv("QOR_T_UNSET");
  ::setenv("QOR_T_EMPTY", "", 1);
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"%QOR_T_HOME%/x", "/home/u/x"},
      {"%QOR_T_UNSET%%QOR_T_HOME%", "%QOR_T_UNSET%/home/u"},
      {"%QOR_T_EMPTY%", "%QOR_T_EMPTY%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%QOR_T_SELF%!", "%QOR_T_HOME%!"},  // an inserted value is not scanned again
      {D("%QOR_T_RU%\\файл"), D("Отчёты\\файл")},
  };
  for (const Case& c : cases) {
    DStr s = c.in;
    ExpandEnvVars(s);
    EXPECT_EQ(s, c.want) << c.in;
  }
  EXPECT_EQ(FirstBlankOutsideQuotes("prog arg"), 5);
  EXPECT_EQ(FirstBlankOutsideQuotes("\"my prog\" arg"), 10);
  EXPECT_EQ(FirstBlankOutsideQuotes("noblanks"), 9);
  EXPECT_EQ(FirstBlankOutsideQuotes("\"open quote"), 12);
}

TEST_F(ReportFiles, ReadWriteAndAccess) {
  const DStr name = ToDStr(dir) + D("данные.bin");
  const std::string bytes("a\0b\xff\r\n", 6);
  EXPECT_TRUE(WriteStrToFile(name, bytes));
  EXPECT_TRUE(FileExists(dir + "данные.bin"));  // UTF-8 on disk
  DStr s = "old";
  EXPECT_TRUE(ReadFileToStr(s, name));
  EXPECT_EQ(s, bytes);
  EXPECT_TRUE(WriteStrToFile(name, ""));
  EXPECT_TRUE(ReadFileToStr(s, name));
  EXPECT_EQ(s, "");
  s = "untouched";
  EXPECT_FALSE(ReadFileToStr(s, ToDStr(dir) + "missing"));
  EXPECT_FALSE(ReadFileToStr(s, ""));
  EXPECT_FALSE(ReadFileToStr(s, ToDStr(dir)));  // a folder
  EXPECT_EQ(s, "untouched");
  EXPECT_THROW(WriteStrToFile(ToDStr(dir) + "no/such/folder/f", "x"), Exception);

  EXPECT_TRUE(FileAccessible(name, 0));
  EXPECT_TRUE(FileAccessible(name, 1));
  EXPECT_TRUE(FileAccessible(name, 3));
  EXPECT_FALSE(FileAccessible(name, 4));
  EXPECT_FALSE(FileAccessible(name, -1));
  EXPECT_FALSE(FileAccessible(ToDStr(dir) + "missing", 0));
  if (::geteuid() != 0) {  // root opens anything
    ::chmod((dir + "данные.bin").c_str(), 0444);
    EXPECT_TRUE(FileAccessible(name, 0));
    EXPECT_FALSE(FileAccessible(name, 2));
  }
}

TEST_F(ReportFiles, MakeTempFileReservesNewNames) {
  DStr a, b;
  MakeTempFile(ToDStr(dir), "QORDalvo", "dalvo", a, ".html");
  MakeTempFile(ToDStr(dir), "QORDalvo", "dalvo", b, ".html");
  EXPECT_NE(a, b);
  for (const DStr& n : {a, b}) {
    EXPECT_TRUE(n.starts_with(ToDStr(dir) + "QORDalvo/dalvo")) << n;
    EXPECT_TRUE(n.ends_with(".html")) << n;
    EXPECT_EQ(FileSize(FromDStr(n)), 0);
    std::string hex = n.substr(dir.size() + 14, n.size() - dir.size() - 14 - 5);
    EXPECT_FALSE(hex.empty());
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  }
  Touch("file");
  DStr c;
  EXPECT_THROW(MakeTempFile(ToDStr(dir) + "file", "sub", "p", c, ".x"), EFCreateError);
}

TEST_F(ReportFiles, DeleteTree) {
  fs::create_directories(dir + "t/sub/deeper");
  Touch("t/a.tmp");
  Touch("t/b.txt");
  Touch("t/sub/c.tmp");
  Touch("t/sub/deeper/d.tmp");
  // Only the matching files go; the folder keeps the others and cannot be removed.
  EXPECT_FALSE(DeleteTree(ToDStr(dir) + "t", "*.tmp", "", true));
  EXPECT_FALSE(fs::exists(dir + "t/a.tmp"));
  EXPECT_TRUE(fs::exists(dir + "t/b.txt"));
  EXPECT_TRUE(fs::exists(dir + "t/sub/c.tmp"));
  EXPECT_TRUE(DeleteTree(ToDStr(dir) + "t/", "*.tmp", "*", false));
  EXPECT_FALSE(fs::exists(dir + "t/sub"));
  EXPECT_TRUE(fs::exists(dir + "t/b.txt"));

  // A link inside the tree goes as an entry; the folder it points at is not walked.
  fs::create_directories(dir + "keep");
  Touch("keep/precious");
  fs::create_directories(dir + "t/inner");
  fs::create_directory_symlink(dir + "keep", dir + "t/link");
  fs::create_directory_symlink(dir + "keep", dir + "t/inner/link2");
  EXPECT_TRUE(DeleteTree(ToDStr(dir) + "t", "*", "*", true));
  EXPECT_FALSE(fs::exists(dir + "t"));
  EXPECT_TRUE(fs::exists(dir + "keep/precious"));
  // A link given as the folder itself is not followed either.
  fs::create_directory_symlink(dir + "keep", dir + "alias");
  EXPECT_FALSE(DeleteTree(ToDStr(dir) + "alias", "*", "*", false));
  EXPECT_TRUE(fs::exists(dir + "keep/precious"));

  EXPECT_FALSE(DeleteTree("", "*", "*", true));
  EXPECT_FALSE(DeleteTree("/", "*", "*", false));
  EXPECT_FALSE(DeleteTree("//", "*", "*", false));
  EXPECT_FALSE(DeleteTree(ToDStr(dir) + "missing", "*", "*", true));
}

std::vector<std::string> History(const char* key, const char* prefix, int count) {
  TStringList* l = LoadRegHistory(HKEY_CURRENT_USER, key, prefix, count);
  std::vector<std::string> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(FromDStr(l->Strings(i)));
  l->Free();
  return r;
}

TEST_F(ReportFiles, ValueHistories) {
  using V = std::vector<std::string>;
  const char* key = "Software\\Velmark\\QORDalvo\\DefHistory\\Rep";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("Val1", "b");
    reg.WriteString("Val2", "a");
  }
  AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 10, true, "a", "", false);
  EXPECT_EQ(History(key, "Val", 10), (V{"a", "b"}));
  AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 10, true, "b", "", true);
  EXPECT_EQ(History(key, "Val", 10), (V{"a"}));
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_FALSE(reg.ValueExists("Val2"));  // not kept twice
  }
  AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 10, true, "zzz", "", true);  // not stored: nothing
  EXPECT_EQ(History(key, "Val", 10), (V{"a"}));

  // Key parts before the separator, compared without case unless asked.
  AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 10, false, D("иванов=1").c_str(), "=", false);
  AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 10, false, D("ИВАНОВ=2").c_str(), "=", false);
  EXPECT_EQ(History(key, "Val", 10), (V{"ИВАНОВ=2", "a"}));
  AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 10, true, D("иванов=3").c_str(), "=", false);
  EXPECT_EQ(History(key, "Val", 10), (V{"иванов=3", "ИВАНОВ=2", "a"}));
  EXPECT_EQ(History(key, "Val", 2), (V{"иванов=3", "ИВАНОВ=2"}));

  // The dialogs' way: ReadCount 0 keeps only the last value.
  AddToRegHistory(HKEY_CURRENT_USER, "Software\\Last", "Def", 0, true, "one", "", false);
  AddToRegHistory(HKEY_CURRENT_USER, "Software\\Last", "Def", 0, true, "two", "", false);
  EXPECT_EQ(History("Software\\Last", "Def", 5), (V{"two"}));

  EXPECT_EQ(History("Software\\Nothing", "Val", 5), V{});
  EXPECT_TRUE(DeleteRegKey(HKEY_CURRENT_USER, "Software\\Velmark"));
  EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, "Software\\Velmark"));
  EXPECT_EQ(History(key, "Val", 10), V{});

  // An unreadable store: no history, and no deleted key.
  WriteFileText(dir + "reg.xml", "garbage");
  EXPECT_EQ(History(key, "Val", 10), V{});
  EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, "Software"));
  EXPECT_THROW(AddToRegHistory(HKEY_CURRENT_USER, key, "Val", 1, true, "x", "", false), ERegistryException);
  EXPECT_EQ(TextBefore("a=b=c", "="), "a");
  EXPECT_EQ(TextBefore("abc", ""), "abc");
  EXPECT_EQ(TextBefore("abc", ";"), "abc");
}

}  // namespace
}  // namespace qor
