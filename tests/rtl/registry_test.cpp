/*
 * Checks TRegistry, a tree of keys and string values kept in an XML file whose path
 * SetRegistryFileName sets for the whole process. The fixture points that path into a new folder,
 * so the tests do not touch the user's own store. Tests open a key, write or delete below it, and
 * look at the result through the same object, a second one or the file itself. Reads and writes of
 * values need a key opened first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"

namespace qor {
namespace {

// Each test gets its own store file in a fresh folder (which does not exist yet: the store makes it).
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/qor-reg-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    file = dir + "/conf/reg.xml";
    SetRegistryFileName(file);
  }
  void TearDown() override {
    // An empty name brings back the default path, so later tests do not inherit a path into the
    // deleted folder.
    SetRegistryFileName("");
    std::filesystem::remove_all(dir);
  }
  std::string dir, file;
};

TEST_F(RegistryTest, ValuesSurviveInTheFileAndComeBackByteForByte) {
  // The explicit length 5 covers "ctl" and the two control bytes; those, like the CR and the edge
  // blanks, must survive the XML.
  const std::string values[] = {"простой текст", "", "  blanks around  ", "<tag a=\"1\"> & 'q'",
                                "two\r\nlines\n", "tab\there %41 100%", std::string("ctl\x01\x1f", 5),
                                "ёЁ №"};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Velmark\\QORDalvo\\DefHistory\\", true));
    // The trailing backslash given to OpenKey is not part of the path.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Velmark\\QORDalvo\\DefHistory");
    int i = 0;
    for (const std::string& v : values) reg.WriteString("Val" + std::to_string(++i), v);
  }
  ASSERT_TRUE(FileExists(file));
  EXPECT_NE(ReadFileText(file).find("<registry>"), std::string::npos);
  // No temporary file is left beside the store.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir + "/conf")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);

  TRegistry reg;  // another store reads what the first wrote
  ASSERT_TRUE(reg.OpenKey("\\software\\VELMARK\\QORDalvo\\DefHistory", false));  // names ignore case
  int i = 0;
  for (const std::string& v : values) EXPECT_EQ(reg.ReadString("val" + std::to_string(++i)), v) << i;
  EXPECT_EQ(reg.ReadString("Missing"), "");
  // Val2 holds the empty string, which reads just like a missing value; only ValueExists tells
  // them apart.
  EXPECT_TRUE(reg.ValueExists("Val2"));
  EXPECT_FALSE(reg.ValueExists("Val99"));
}

TEST_F(RegistryTest, KeysOpenRelativeOrFromTheRootAndDeleteAsTrees) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("A\\B", false));
  EXPECT_FALSE(FileExists(file));  // looking does not create the file
  ASSERT_TRUE(reg.OpenKey("A", true));
  ASSERT_TRUE(reg.OpenKey("B\\C", true));  // relative to A
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  reg.WriteString("x", "1");
  // The leading backslash starts from the root, so this leaves A\B\C for A.
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  reg.WriteString("y", "2");
  std::vector<std::string> names;
  // Only direct children are listed, so C is not there. The next call reuses the vector and must
  // replace its content.
  reg.GetKeyNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"B"});
  reg.GetValueNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"y"});

  EXPECT_TRUE(reg.DeleteValue("y"));
  EXPECT_FALSE(reg.DeleteValue("y"));
  EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));
  // Opened so that the deletion below removes an ancestor of the current key, which must then be
  // closed.
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", false));
  EXPECT_TRUE(reg.DeleteKey("\\A\\B"));  // the whole tree, the current key with it
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(reg.KeyExists("\\A\\B"));
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("\\A"));
  EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // never the root
  EXPECT_THROW(reg.WriteString("z", "no key open"), ERegistryException);

  // The roots are separate trees.
  TRegistry machine(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(machine.KeyExists("\\A"));
}

TEST_F(RegistryTest, TwoStoresInOneProcessKeepEachOthersChanges) {
  // Both objects open the key before either writes, so a store working from its own old copy would
  // miss or overwrite the other's value.
  TRegistry a, b;
  ASSERT_TRUE(a.OpenKey("K", true));
  ASSERT_TRUE(b.OpenKey("K", true));
  a.WriteString("from a", "1");
  b.WriteString("from b", "2");
  EXPECT_EQ(a.ReadString("from b"), "2");
  EXPECT_EQ(b.ReadString("from a"), "1");
}

TEST_F(RegistryTest, AFileThatIsNoStoreIsAnError) {
  std::filesystem::create_directories(dir + "/conf");
  // Three ways to fail: no XML, a wrong root element, and a store cut off in the middle of a tag.
  for (const char* text : {"not xml at all", "<other/>", "<registry><key name="}) {
    WriteFileText(file, text);
    TRegistry reg;
    EXPECT_THROW(reg.OpenKey("A", true), ERegistryException) << text;
    EXPECT_EQ(ReadFileText(file), text);  // left as it was
  }
}

TEST(RegistryFile, LivesInTheUsersConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(RegistryFileName(), "/home/u/.cfg/qor/reg.xml");
  SetRegistryFileName("/tmp/x/reg.xml");
  EXPECT_EQ(RegistryFileName(), "/tmp/x/reg.xml");
  SetRegistryFileName("");
  ::unsetenv("XDG_CONFIG_HOME");
  // The expected ending is 20 characters long; the part before it depends on the user's home.
  EXPECT_EQ(RegistryFileName().substr(RegistryFileName().size() - 20), "/.config/qor/reg.xml");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace qor
