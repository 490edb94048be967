#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/files.h"
#include "platform/rtl/settingsstore.h"

namespace qor {
namespace {

// Each test gets its own store file in a fresh folder (which does not exist yet: the store makes it).
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/qor-reg-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    file = dir + "/conf/reg.xml";
    SetSettingsFileName(file);
  }
  void TearDown() override {
    SetSettingsFileName("");
    std::filesystem::remove_all(dir);
  }
  std::string dir, file;
};

TEST_F(SettingsStoreTest, ValuesSurviveInTheFileAndComeBackByteForByte) {
  const std::string values[] = {"простой текст", "", "  blanks around  ", "<tag a=\"1\"> & 'q'",
                                "two\r\nlines\n", "tab\there %41 100%", std::string("ctl\x01\x1f", 5),
                                "ёЁ №"};
  {
    TSettingsStore reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Velmark\\QORDalvo\\DefHistory\\", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Velmark\\QORDalvo\\DefHistory");
    int i = 0;
    for (const std::string& v : values) reg.WriteString("Val" + std::to_string(++i), v);
  }
  ASSERT_TRUE(FileExists(file));
  EXPECT_NE(ReadFileText(file).find("<settings>"), std::string::npos);
  // No temporary file is left beside the store and its lock file; both are the owner's only.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir + "/conf")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"reg.xml", "reg.xml.lock"}));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((file + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TSettingsStore reg;  // another store reads what the first wrote
  ASSERT_TRUE(reg.OpenKey("\\software\\VELMARK\\QORDalvo\\DefHistory", false));  // names ignore case
  int i = 0;
  for (const std::string& v : values) EXPECT_EQ(reg.ReadString("val" + std::to_string(++i)), v) << i;
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_TRUE(reg.ValueExists("Val2"));
  EXPECT_FALSE(reg.ValueExists("Val99"));
}

TEST_F(SettingsStoreTest, KeysOpenRelativeOrFromTheRootAndDeleteAsTrees) {
  TSettingsStore reg;
  EXPECT_FALSE(reg.OpenKey("A\\B", false));
  EXPECT_FALSE(FileExists(file));  // looking does not create the file
  ASSERT_TRUE(reg.OpenKey("A", true));
  ASSERT_TRUE(reg.OpenKey("B\\C", true));  // relative to A
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  reg.WriteString("x", "1");
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  reg.WriteString("y", "2");
  std::vector<std::string> names;
  reg.GetKeyNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"B"});
  reg.GetValueNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"y"});

  EXPECT_TRUE(reg.DeleteValue("y"));
  EXPECT_FALSE(reg.DeleteValue("y"));
  EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", false));
  EXPECT_TRUE(reg.DeleteKey("\\A\\B"));  // the whole tree, the current key with it
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(reg.KeyExists("\\A\\B"));
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("\\A"));
  EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // never the root
  EXPECT_THROW(reg.WriteString("z", "no key open"), ESettingsStoreError);
}

TEST_F(SettingsStoreTest, TwoStoresInOneProcessKeepEachOthersChanges) {
  TSettingsStore a, b;
  ASSERT_TRUE(a.OpenKey("K", true));
  ASSERT_TRUE(b.OpenKey("K", true));
  a.WriteString("from a", "1");
  b.WriteString("from b", "2");
  EXPECT_EQ(a.ReadString("from b"), "2");
  EXPECT_EQ(b.ReadString("from a"), "1");
}

TEST_F(SettingsStoreTest, AFileThatIsNoStoreIsAnError) {
  std::filesystem::create_directories(dir + "/conf");
  for (const char* text : {"not xml at all", "<other/>", "<settings><key name="}) {
    WriteFileText(file, text);
    TSettingsStore reg;
    EXPECT_THROW(reg.OpenKey("A", true), ESettingsStoreError) << text;
    EXPECT_EQ(ReadFileText(file), text);  // left as it was
  }
}

TEST(SettingsFile, LivesInTheUsersConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(SettingsFileName(), "/home/u/.cfg/qor/reg.xml");
  SetSettingsFileName("/tmp/x/reg.xml");
  EXPECT_EQ(SettingsFileName(), "/tmp/x/reg.xml");
  SetSettingsFileName("");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFileName().substr(SettingsFileName().size() - 20), "/.config/qor/reg.xml");
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// A name with a control character would make the file unreadable for good: it is refused before
// anything is written, and every value (controls, broken UTF-8, XML's non-characters) comes back.
TEST_F(SettingsStoreTest, NamesXmlCannotCarryAreRefusedAndTheFileStaysReadable) {
  TSettingsStore reg;
  ASSERT_TRUE(reg.OpenKey("Hist", true));
  reg.WriteString("Val1", "kept");
  const std::string before = ReadFileText(file);
  const struct {
    std::string key, value;
  } bad[] = {{"", std::string("bell\x07", 5)}, {"", "tab\there"}, {"", "cr\rname"}, {"", "\x7F"},
             {"", "\xC3"}, {std::string("k\x01y", 3), ""}, {"ok\\new\nline", ""}};
  for (const auto& b : bad) {
    try {
      if (!b.key.empty()) {
        TSettingsStore other;
        other.OpenKey(b.key, true);
      } else {
        reg.WriteString(b.value, "x");
      }
      ADD_FAILURE() << "accepted " << b.key << b.value;
    } catch (const ESettingsStoreError& e) {
      EXPECT_NE(std::string(e.Message()).find("holds a control character or invalid UTF-8"), std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(ReadFileText(file), before);
  }
  const std::string values[] = {std::string("\x00\x01\x02\x1f", 4), "\xEF\xBF\xBF and \xEF\xBF\xBE",
                                "\xFF\xFE broken", "%%41%"};
  int i = 0;
  for (const std::string& v : values) reg.WriteString("V" + std::to_string(++i), v);
  TSettingsStore again;
  ASSERT_TRUE(again.OpenKey("\\Hist", false));
  EXPECT_EQ(again.ReadString("Val1"), "kept");
  i = 0;
  for (const std::string& v : values) EXPECT_EQ(again.ReadString("V" + std::to_string(++i)), v) << i;
}

// Two processes changing the store at once: each change is made under the lock on the file read
// afresh, so none of the 80 values is lost.
TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  {
    TSettingsStore reg;
    ASSERT_TRUE(reg.OpenKey("Race", true));
  }
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      int rc = 0;
      try {
        TSettingsStore reg;
        if (!reg.OpenKey("Race", false)) rc = 2;
        for (int i = 0; i < 40 && rc == 0; ++i) reg.WriteString("P" + std::to_string(c) + "_" + std::to_string(i), "v");
      } catch (...) {
        rc = 3;
      }
      ::_exit(rc);
    }
  }
  for (pid_t p : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(p, &status, 0), p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  TSettingsStore reg;
  ASSERT_TRUE(reg.OpenKey("Race", false));
  std::vector<std::string> names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.size(), 80u);
}

// A store readable by others (made by an older version or by hand) is narrowed on its next change.
TEST_F(SettingsStoreTest, AStoreOthersCanReadBecomesTheOwnersOnly) {
  std::filesystem::create_directories(dir + "/conf");
  WriteFileText(file, "<settings/>");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  TSettingsStore reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The program's folder in the user's home (and a config folder it has to make above it) is the
// user's alone, whatever the umask; one an earlier version left open to others is closed.
TEST_F(SettingsStoreTest, TheFolderInTheHomeIsTheOwnersOnly) {
  const char* was = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = was ? was : "";
  const mode_t mask = ::umask(022);
  SetSettingsFileName("");
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  auto mode = [](const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
  };
  {
    TSettingsStore reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
  }
  EXPECT_EQ(mode(dir + "/config/qor"), 0700u);
  EXPECT_EQ(mode(dir + "/config"), 0700u);
  ASSERT_EQ(::chmod((dir + "/config/qor").c_str(), 0755), 0);
  {
    TSettingsStore reg;
    ASSERT_TRUE(reg.OpenKey("K2", true));
  }
  EXPECT_EQ(mode(dir + "/config/qor"), 0700u);
  ::umask(mask);
  if (was) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsFile, WithoutHomeTheHomeFolderComesFromThePasswordDatabase) {
  auto save = [](const char* name) {
    const char* v = std::getenv(name);
    return std::pair<bool, std::string>(v != nullptr, v ? v : "");
  };
  const auto xdg = save("XDG_CONFIG_HOME"), home = save("HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(SettingsFileName(), IncludeTrailingPathDelimiter(pw->pw_dir) + ".config/qor/reg.xml");
  EXPECT_EQ(SettingsFileName().rfind(GetTempDir(), 0), std::string::npos);
  if (xdg.first) ::setenv("XDG_CONFIG_HOME", xdg.second.c_str(), 1);
  if (home.first) ::setenv("HOME", home.second.c_str(), 1);
}

}  // namespace
}  // namespace qor
