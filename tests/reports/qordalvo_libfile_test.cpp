#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>

#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/settingsstore.h"
#include "reports/language/qordalvo_libfile.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

class ReportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = fs::temp_directory_path().string() + "/qor-repfiles-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    SetSettingsFileName(dir + "reg.xml");
  }
  void TearDown() override {
    SetSettingsFileName("");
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
  std::string t;
  TempFolderPath(t);
  EXPECT_EQ(t, GetTempDir());
  EXPECT_EQ(t.back(), '/');
}

// Paths and environment values stay UTF-8: a letter outside Windows-1251 never turns into "?".
TEST(ReportPaths, NamesOutsideWindows1251ReachTheDiskAsGiven) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  const std::string base = fs::temp_directory_path().string() + "/qor-józef-" + std::to_string(::getpid()) + "/";
  fs::create_directories(base);
  ::setenv("TMPDIR", base.c_str(), 1);
  std::string t;
  TempFolderPath(t);
  EXPECT_EQ(t, base);
  std::string file;
  MakeTempFile(t, "QORDalvo", "dalvo", file, ".txt");
  EXPECT_EQ(file.rfind(base + "QORDalvo/dalvo", 0), 0u) << file;
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(file.find('?'), std::string::npos);
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  fs::remove_all(base);
}

TEST(ReportPaths, ExpandEnvVarsAndBlanksOutsideQuotes) {
  ::setenv("QOR_T_HOME", "/home/u", 1);
  ::setenv("QOR_T_RU", "Отчёты日本", 1);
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
      {"%QOR_T_RU%/файл", "Отчёты日本/файл"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    ExpandEnvVars(s);
    EXPECT_EQ(s, c.want) << c.in;
  }
  EXPECT_EQ(FirstBlankOutsideQuotes("prog arg"), 5);
  EXPECT_EQ(FirstBlankOutsideQuotes("\"my prog\" arg"), 10);
  EXPECT_EQ(FirstBlankOutsideQuotes("noblanks"), 9);
  EXPECT_EQ(FirstBlankOutsideQuotes("\"open quote"), 12);
}

TEST_F(ReportFiles, ReadWriteAndAccess) {
  const std::string name = dir + "данные.bin";
  const std::string bytes("a\0b\xff\r\n", 6);
  EXPECT_TRUE(WriteStrToFile(name, bytes));
  std::string s = "old";
  EXPECT_TRUE(ReadFileToStr(s, name));
  EXPECT_EQ(s, bytes);
  EXPECT_TRUE(WriteStrToFile(name, ""));
  EXPECT_TRUE(ReadFileToStr(s, name));
  EXPECT_EQ(s, "");
  s = "untouched";
  EXPECT_FALSE(ReadFileToStr(s, dir + "missing"));
  EXPECT_FALSE(ReadFileToStr(s, ""));
  EXPECT_FALSE(ReadFileToStr(s, dir));  // a folder
  // Only regular files: a pipe without a writer would wait for ever, /dev/zero never ends.
  const std::string fifo = dir + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileToStr(s, fifo));
  EXPECT_FALSE(ReadFileToStr(s, "/dev/zero"));
  EXPECT_EQ(s, "untouched");
  EXPECT_FALSE(FileAccessible(fifo, 2));  // and no wait for a reader either
  EXPECT_THROW(WriteStrToFile(dir + "no/such/folder/f", "x"), Exception);

  EXPECT_TRUE(FileAccessible(name, 0));
  EXPECT_TRUE(FileAccessible(name, 1));
  EXPECT_TRUE(FileAccessible(name, 3));
  EXPECT_FALSE(FileAccessible(name, 4));
  EXPECT_FALSE(FileAccessible(name, -1));
  EXPECT_FALSE(FileAccessible(dir + "missing", 0));
  if (::geteuid() != 0) {  // root opens anything
    ::chmod(name.c_str(), 0444);
    EXPECT_TRUE(FileAccessible(name, 0));
    EXPECT_FALSE(FileAccessible(name, 2));
  }
}

TEST_F(ReportFiles, MakeTempFileReservesNewNames) {
  std::string a, b;
  MakeTempFile(dir, "QORDalvo", "dalvo", a, ".html");
  MakeTempFile(dir, "QORDalvo", "dalvo", b, ".html");
  EXPECT_NE(a, b);
  for (const std::string& n : {a, b}) {
    EXPECT_TRUE(n.starts_with(dir + "QORDalvo/dalvo")) << n;
    EXPECT_TRUE(n.ends_with(".html")) << n;
    EXPECT_EQ(FileSize(n), 0);
    std::string hex = n.substr(dir.size() + 14, n.size() - dir.size() - 14 - 5);
    EXPECT_FALSE(hex.empty());
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    struct stat st;
    ASSERT_EQ(::stat(n.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  struct stat st;
  ASSERT_EQ(::stat((dir + "QORDalvo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // other users read no report
  Touch("file");
  std::string c;
  EXPECT_THROW(MakeTempFile(dir + "file", "sub", "p", c, ".x"), EFCreateError);
  // Without Sub the files go straight into Dir.
  MakeTempFile(dir, "", "p", c, ".x");
  EXPECT_TRUE(c.starts_with(dir + "p")) << c;
}

// The output folder may sit in the shared temporary folder: a link planted under its name, or a
// folder another user made first, must not receive the reports.
TEST_F(ReportFiles, MakeTempFileRefusesAFolderItDoesNotOwn) {
  fs::create_directories(dir + "elsewhere");
  fs::create_directory_symlink(dir + "elsewhere", dir + "QORDalvo");
  std::string f;
  try {
    MakeTempFile(dir, "QORDalvo", "dalvo", f, ".html");
    ADD_FAILURE() << "a link was followed to " << f;
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot open folder \"" + dir + "QORDalvo\": ", 0), 0u) << e.Message();
  }
  EXPECT_TRUE(fs::is_empty(dir + "elsewhere"));

  // A folder of ours that others could read is narrowed before it is used.
  fs::create_directories(dir + "open");
  ASSERT_EQ(::chmod((dir + "open").c_str(), 0755), 0);
  MakeTempFile(dir, "open", "dalvo", f, ".html");
  struct stat st;
  ASSERT_EQ(::stat((dir + "open").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  if (::geteuid() == 0) {  // only root can make a folder that belongs to someone else
    fs::create_directories(dir + "theirs");
    ASSERT_EQ(::chown((dir + "theirs").c_str(), 65534, 65534), 0);
    try {
      MakeTempFile(dir, "theirs", "dalvo", f, ".html");
      ADD_FAILURE() << "another user's folder was used";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "The folder \"" + dir + "theirs\" is not a folder of this user");
    }
    EXPECT_TRUE(fs::is_empty(dir + "theirs"));
  }
}

TEST_F(ReportFiles, DeleteTree) {
  fs::create_directories(dir + "t/sub/deeper");
  Touch("t/a.tmp");
  Touch("t/b.txt");
  Touch("t/sub/c.tmp");
  Touch("t/sub/deeper/d.tmp");
  // Only the matching files go; the folder keeps the others and cannot be removed.
  EXPECT_FALSE(DeleteTree(dir + "t", "*.tmp", "", true));
  EXPECT_FALSE(fs::exists(dir + "t/a.tmp"));
  EXPECT_TRUE(fs::exists(dir + "t/b.txt"));
  EXPECT_TRUE(fs::exists(dir + "t/sub/c.tmp"));
  EXPECT_TRUE(DeleteTree(dir + "t/", "*.tmp", "*", false));
  EXPECT_FALSE(fs::exists(dir + "t/sub"));
  EXPECT_TRUE(fs::exists(dir + "t/b.txt"));

  // A link inside the tree goes as an entry; the folder it points at is not walked.
  fs::create_directories(dir + "keep");
  Touch("keep/precious");
  fs::create_directories(dir + "t/inner");
  fs::create_directory_symlink(dir + "keep", dir + "t/link");
  fs::create_directory_symlink(dir + "keep", dir + "t/inner/link2");
  EXPECT_TRUE(DeleteTree(dir + "t/../t", "*", "*", true));  // any spelling of the folder
  EXPECT_FALSE(fs::exists(dir + "t"));
  EXPECT_TRUE(fs::exists(dir + "keep/precious"));
  // A link given as the folder itself is not followed either.
  fs::create_directory_symlink(dir + "keep", dir + "alias");
  EXPECT_FALSE(DeleteTree(dir + "alias", "*", "*", false));
  EXPECT_TRUE(fs::exists(dir + "keep/precious"));
  EXPECT_FALSE(DeleteTree(dir + "missing", "*", "*", true));
}

// The root and the user's home are refused however they are spelt; nothing in them is touched.
TEST_F(ReportFiles, DeleteTreeRefusesTheRootAndTheHome) {
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  fs::create_directories(dir + "home/docs");
  Touch("home/docs/letter.txt");
  ::setenv("HOME", (dir + "home").c_str(), 1);
  // The root spelt as the temporary folder and as many ".." as it is deep (TMPDIR may be deeper than /tmp).
  std::string up = fs::temp_directory_path().string();
  for (const auto& part : fs::temp_directory_path().relative_path())
    if (!part.empty()) up += "/..";
  for (const std::string& d : {std::string(""), std::string("/"), std::string("//"), std::string("/."),
                               std::string("/./"), up, up + "/", dir + "home", dir + "home/",
                               dir + "home/docs/..", dir + "./home"})
    EXPECT_FALSE(DeleteTree(d, "*.none", "*.none", false)) << d;
  EXPECT_TRUE(fs::exists(dir + "home/docs/letter.txt"));
  EXPECT_TRUE(DeleteTree(dir + "home/docs", "*", "*", true));  // below the home is allowed
  if (old) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
}

std::vector<std::string> History(const char* key, const char* prefix, int count) {
  TStringList* l = LoadRegHistory(key, prefix, count);
  std::vector<std::string> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(l->Strings(i));
  l->Free();
  return r;
}

TEST_F(ReportFiles, ValueHistories) {
  using V = std::vector<std::string>;
  const char* key = "Software\\Velmark\\QORDalvo\\DefHistory\\Rep";
  {
    TSettingsStore reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("Val1", "b");
    reg.WriteString("Val2", "a");
  }
  AddToRegHistory(key, "Val", 10, true, "a", "", false);
  EXPECT_EQ(History(key, "Val", 10), (V{"a", "b"}));
  AddToRegHistory(key, "Val", 10, true, "b", "", true);
  EXPECT_EQ(History(key, "Val", 10), (V{"a"}));
  {
    TSettingsStore reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_FALSE(reg.ValueExists("Val2"));  // not kept twice
  }
  AddToRegHistory(key, "Val", 10, true, "zzz", "", true);  // not stored: nothing
  EXPECT_EQ(History(key, "Val", 10), (V{"a"}));

  // Key parts before the separator, compared without case unless asked.
  AddToRegHistory(key, "Val", 10, false, "иванов=1", "=", false);
  AddToRegHistory(key, "Val", 10, false, "ИВАНОВ=2", "=", false);
  EXPECT_EQ(History(key, "Val", 10), (V{"ИВАНОВ=2", "a"}));
  AddToRegHistory(key, "Val", 10, true, "иванов=3", "=", false);
  EXPECT_EQ(History(key, "Val", 10), (V{"иванов=3", "ИВАНОВ=2", "a"}));
  EXPECT_EQ(History(key, "Val", 2), (V{"иванов=3", "ИВАНОВ=2"}));
  // Ё folds like every other letter; the values come back UTF-8, ready for any list search.
  AddToRegHistory(key, "Ёж", 10, false, "ёжик=1", "=", false);
  AddToRegHistory(key, "Ёж", 10, false, "ЁЖИК=2", "=", false);
  EXPECT_EQ(History(key, "Ёж", 10), (V{"ЁЖИК=2"}));

  // The dialogs' way: ReadCount 0 keeps only the last value.
  AddToRegHistory("Software\\Last", "Def", 0, true, "one", "", false);
  AddToRegHistory("Software\\Last", "Def", 0, true, "two", "", false);
  EXPECT_EQ(History("Software\\Last", "Def", 5), (V{"two"}));

  EXPECT_EQ(History("Software\\Nothing", "Val", 5), V{});
  EXPECT_TRUE(DeleteRegKey("Software\\Velmark"));
  EXPECT_FALSE(DeleteRegKey("Software\\Velmark"));
  EXPECT_EQ(History(key, "Val", 10), V{});

  // An unreadable store: no history, and no deleted key.
  WriteFileText(dir + "reg.xml", "garbage");
  EXPECT_EQ(History(key, "Val", 10), V{});
  EXPECT_FALSE(DeleteRegKey("Software"));
  EXPECT_THROW(AddToRegHistory(key, "Val", 1, true, "x", "", false), ESettingsStoreError);
  EXPECT_EQ(DTextBefore("a=b=c", "="), "a");
  EXPECT_EQ(DTextBefore("abc", ""), "abc");
  EXPECT_EQ(DTextBefore("abc", ";"), "abc");
}

}  // namespace
}  // namespace qor
