#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace qor {
namespace {

// A fresh folder per test, removed with everything in it afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/qor-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old, FHad = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (FHad)
      ::setenv(FName, FOld.c_str(), 1);
    else
      ::unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

TEST(FileNames, PartsOfAName) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* path;
    const char* dir;
    const char* ext;
  };
  const Case cases[] = {
      {"/home/user/отчёт.xls", "отчёт.xls", "/home/user/", "/home/user", ".xls"},
      {"a.tar.gz", "a.tar.gz", "", "", ".gz"},
      {"dir.d/file", "file", "dir.d/", "dir.d", ""},
      {"/file.txt", "file.txt", "/", "/", ".txt"},
      {"/", "", "/", "/", ""},
      {"dir/", "", "dir/", "dir", ""},
      {"", "", "", "", ""},
      {".profile", ".profile", "", "", ".profile"},
      {"C:\\Docs\\Письмо.doc", "Письмо.doc", "C:\\Docs\\", "C:\\Docs", ".doc"},  // names from Windows clients
      {"mixed\\sub/x.y", "x.y", "mixed\\sub/", "mixed\\sub", ".y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.name), c.fileName) << c.name;
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
}

TEST(FileNames, ChangeExtensionAndTrailingDelimiters) {
  EXPECT_EQ(ChangeFileExt("dir/a.tar.gz", ".bz2"), "dir/a.tar.bz2");
  EXPECT_EQ(ChangeFileExt("dir.x/readme", ".txt"), "dir.x/readme.txt");
  EXPECT_EQ(ChangeFileExt("report.frf", ""), "report");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");  // the root, not the current folder
}

TEST_F(FilesTest, ExpandFileNameResolvesByText) {
  const std::string cwd = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir));
  const std::string here = GetCurrentDir();
  EXPECT_EQ(ExpandFileName("a/./b/../c.txt"), here + "/a/c.txt");
  EXPECT_EQ(ExpandFileName("sub\\x.ini"), here + "/sub/x.ini");
  EXPECT_EQ(ExpandFileName("/x//y/../../../z"), "/z");
  EXPECT_EQ(ExpandFileName("/x/y/"), "/x/y/");
  EXPECT_EQ(ExpandFileName("."), here);
  EXPECT_EQ(ExpandFileName(""), here);
  {
    ScopedEnv home("HOME", "/home/тест");
    EXPECT_EQ(ExpandFileName("~/qor.ini"), "/home/тест/qor.ini");
    EXPECT_EQ(ExpandFileName("~"), "/home/тест");
    EXPECT_EQ(ExpandFileName("~x"), here + "/~x");
  }
  ASSERT_TRUE(SetCurrentDir(cwd));
  EXPECT_FALSE(SetCurrentDir(dir + "missing"));
}

TEST_F(FilesTest, FilesAndFolders) {
  const std::string deep = dir + "а/б/в";
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_FALSE(FileExists(deep));  // a folder is not a file

  const std::string f = deep + "/файл.txt";
  EXPECT_FALSE(FileExists(f));
  EXPECT_EQ(FileSize(f), -1);
  WriteFileText(f, "строка\n");
  EXPECT_TRUE(FileExists(f));
  EXPECT_FALSE(DirectoryExists(f));
  EXPECT_EQ(FileSize(f), 13);
  EXPECT_EQ(ReadFileText(f), "строка\n");
  EXPECT_FALSE(ForceDirectories(f + "/x"));  // a file is in the way

  const std::string g = dir + "moved.txt";
  EXPECT_TRUE(RenameFile(f, g));
  EXPECT_FALSE(FileExists(f));
  EXPECT_TRUE(FileExists(g));
  EXPECT_FALSE(RenameFile(f, g));
  EXPECT_FALSE(DeleteFile(deep));  // folders are not deleted as files
  EXPECT_TRUE(DeleteFile(g));
  EXPECT_FALSE(DeleteFile(g));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
}

TEST_F(FilesTest, FindFileNoCase) {
  WriteFileText(dir + "qor.ini", "x");
  ASSERT_TRUE(ForceDirectories(dir + "Отчёты.D"));
  WriteFileText(dir + "Отчёты.D/Счёт.frf", "x");
  EXPECT_EQ(FindFileNoCase(dir, "QOR.INI"), dir + "qor.ini");
  EXPECT_EQ(FindFileNoCase(ExcludeTrailingPathDelimiter(dir), "qor.ini"), dir + "qor.ini");
  EXPECT_EQ(FindFileNoCase(dir + "отчёты.d", "СЧЁТ.FRF"), "");  // the folder itself must be exact
  EXPECT_EQ(FindFileNoCase(dir + "Отчёты.D", "СЧЁТ.FRF"), dir + "Отчёты.D/Счёт.frf");
  EXPECT_EQ(FindFileNoCase(dir, "Отчёты.D"), "");  // folders are not files
  EXPECT_EQ(FindFileNoCase(dir, "other.ini"), "");
  EXPECT_EQ(FindFileNoCase(dir, ""), "");
  EXPECT_EQ(FindFileNoCase(dir, "../qor.ini"), "");
  EXPECT_EQ(FindFileNoCase(dir + "missing", "qor.ini"), "");
}

TEST_F(FilesTest, WritingReplacesTheWholeFileAndKeepsItsMode) {
  const std::string f = dir + "settings.ini";
  WriteFileText(f, "first version, longer than the second");
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  WriteFileText(f, "second");
  EXPECT_EQ(ReadFileText(f), "second");
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Through a link the target is rewritten and the link stays a link.
  const std::string link = dir + "link.ini";
  ASSERT_EQ(::symlink(f.c_str(), link.c_str()), 0);
  WriteFileText(link, "third");
  EXPECT_EQ(ReadFileText(f), "third");
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);

  const auto errorOf = [](auto f) -> std::string {
    try {
      f();
    } catch (const EStreamError& e) {
      return e.Message();
    }
    return "no exception";
  };
  EXPECT_EQ(errorOf([&] { WriteFileText(dir + "missing/x.txt", "x"); }),
            "Cannot create file \"" + dir + "missing/x.txt\": No such file or directory");
  EXPECT_EQ(errorOf([] { WriteFileText("", "x"); }), "Cannot create file \"\": empty file name");
  EXPECT_EQ(errorOf([&] { ReadFileText(dir + "missing.txt"); }),
            "Cannot open file \"" + dir + "missing.txt\": No such file or directory");
  // A folder, a named pipe nobody writes to and an endless device are refused at once.
  EXPECT_EQ(errorOf([&] { ReadFileText(dir); }), "Cannot open file \"" + dir + "\": not a regular file");
  const std::string fifo = dir + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(errorOf([&] { ReadFileText(fifo); }), "Cannot open file \"" + fifo + "\": not a regular file");
  EXPECT_EQ(errorOf([] { ReadFileText("/dev/zero"); }), "Cannot open file \"/dev/zero\": not a regular file");
}

// Another user may put a link where the writer's temporary file used to be named; the temporary
// file is now made exclusively under an unforeseeable name, so the link's target is left alone.
TEST_F(FilesTest, APlantedLinkAtTheTemporaryNameIsNeverWrittenThrough) {
  const std::string f = dir + "report.txt";
  const std::string victim = dir + "victim";
  WriteFileText(victim, "keep");
  const std::string predictable = f + ".~" + std::to_string(::getpid()) + "~";
  ASSERT_EQ(::symlink(victim.c_str(), predictable.c_str()), 0);
  WriteFileText(f, "new");
  EXPECT_EQ(ReadFileText(victim), "keep");
  EXPECT_EQ(ReadFileText(f), "new");
  struct stat st;
  ASSERT_EQ(::lstat(f.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(::lstat(predictable.c_str(), &st), 0);  // untouched, still the planted link
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FilesTest, ANewFileTakesTheAskedModeLessTheUmask) {
  const mode_t old = ::umask(022);
  WriteFileText(dir + "plain", "x");
  WriteFileText(dir + "private", "x", {.CreateMode = 0600});
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat((dir + "plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((dir + "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Names in a folder other users write to: a link is replaced, not followed, and only a regular
// file of this user is read or replaced.
TEST_F(FilesTest, OwnFilesRefuseLinksAndPipesWithoutBlocking) {
  const std::string victim = dir + "victim";
  WriteFileText(victim, "keep");
  const std::string link = dir + "link";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  const std::string fifo = dir + "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {link, fifo}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(OpenOwnFile(name, O_RDONLY), -1);  // a pipe without a writer would block here
    try {
      ReadOwnFileText(name);
      ADD_FAILURE() << "read";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\": not a regular file of this user");
    }
  }
  for (const std::string& name : {link, fifo}) {
    SCOPED_TRACE(name);
    try {
      WriteFileText(name, "x", {.FollowLink = false, .OwnFileOnly = true});
      ADD_FAILURE() << "write";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + name + "\": not a regular file of this user");
    }
  }
  EXPECT_EQ(ReadFileText(victim), "keep");
  // Not following without the ownership check: the link itself is replaced by a file.
  WriteFileText(link, "mine", {.FollowLink = false});
  EXPECT_EQ(ReadFileText(victim), "keep");
  EXPECT_EQ(ReadOwnFileText(link), "mine");
  const int fd = OpenOwnFile(dir + "fresh", O_WRONLY | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // cleared after the checks
  ::close(fd);
}

TEST_F(FilesTest, FileAgeIsLocalTime) {
  ScopedEnv tz("TZ", "MSK-3");
  ::tzset();
  const std::string f = dir + "dated";
  WriteFileText(f, "x");
  // 14.11.2023 22:13:20.250 UTC is 15.11.2023 01:13:20.250 in Moscow.
  const timespec times[2] = {{1700000000, 250000000}, {1700000000, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  TDateTime age = 0;
  ASSERT_TRUE(FileAge(f, age));
  EXPECT_NEAR(age, 45245.0 + (1 * 3600 + 13 * 60 + 20.25) / 86400.0, 1e-8);
  EXPECT_DOUBLE_EQ(FileAge(f), age);
  EXPECT_FALSE(FileAge(dir + "missing", age));
  EXPECT_EQ(FileAge(dir + "missing"), -1);
  ::unsetenv("TZ");
  ::tzset();
}

// The folder for the program's fixed names in the temporary folder: another local user who takes
// "qor-<uid>" first (a folder of theirs, a link, a file) neither blocks nor receives what we write.
TEST_F(FilesTest, TheUsersOwnTemporaryFolderCannotBeTakenFirst) {
  const std::string own = dir + "qor-" + std::to_string(::geteuid());
  const std::string elsewhere = dir + "elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* Name;
    std::function<bool()> Plant;  // false: this case cannot be set up here
    bool Taken;                   // the name is not ours: another folder is made
  } cases[] = {
      {"nothing there", [] { return true; }, false},
      {"our own folder left open", [&] { return ::mkdir(own.c_str(), 0755) == 0; }, false},
      {"a link", [&] { return ::symlink(elsewhere.c_str(), own.c_str()) == 0; }, true},
      {"a file", [&] { return ::close(::open(own.c_str(), O_CREAT | O_WRONLY, 0600)) == 0; }, true},
      {"another user's folder",
       [&] {
         // Made by "nobody", as another local user would; only root can act as them here.
         if (!root || ::chmod(dir.c_str(), 01777) != 0) return false;
         const std::string cmd = "runuser -u nobody -- mkdir -m 0777 '" + own + "' 2>/dev/null";
         return std::system(cmd.c_str()) == 0;
       },
       true},
  };
  ScopedEnv temp("TEMP", dir.c_str()), runtime("XDG_RUNTIME_DIR", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(own);
    if (!c.Plant()) {
      std::cout << "[ SKIPPED  ] " << c.Name << ": needs root and runuser to act as another user\n";
      continue;
    }
    struct stat before {};
    const bool planted = ::lstat(own.c_str(), &before) == 0;
    const std::string got = UserTempDir();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got == own + "/", !c.Taken) << got;
    struct stat st {};
    ASSERT_EQ(::lstat(ExcludeTrailingPathDelimiter(got).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Asked again, the same folder; what was planted is left as it was.
    EXPECT_EQ(UserTempDir(), got);
    if (c.Taken && planted) {
      struct stat after {};
      ASSERT_EQ(::lstat(own.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // The session's runtime folder serves when it is ours and closed to others.
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", elsewhere.c_str());
    EXPECT_EQ(UserTempDir(), elsewhere + "/");
    ::chmod(elsewhere.c_str(), 0755);
    EXPECT_NE(UserTempDir(), elsewhere + "/");
  }
}

TEST(Process, TempDirAndEnvironment) {
  ScopedEnv temp("TEMP", nullptr), tmp("TMP", nullptr), tmpdir("TMPDIR", nullptr);
  EXPECT_EQ(GetTempDir(), "/tmp/");
  {
    ScopedEnv t("TMPDIR", "/var/tmp");
    EXPECT_EQ(GetTempDir(), "/var/tmp/");
    ScopedEnv t2("TMP", "/scratch/");
    EXPECT_EQ(GetTempDir(), "/scratch/");
    ScopedEnv t3("TEMP", "/первый");
    EXPECT_EQ(GetTempDir(), "/первый/");
  }
  ScopedEnv v("QOR_TEST_VALUE", "значение");
  EXPECT_EQ(GetEnvironmentVariable("QOR_TEST_VALUE"), "значение");
  EXPECT_EQ(GetEnvironmentVariable("QOR_TEST_NOT_SET"), "");
  EXPECT_EQ(GetEnvironmentVariable(""), "");
  EXPECT_EQ(GetEnvironmentVariable("A=B"), "");
  EXPECT_EQ(GetProcessID(), static_cast<int>(::getpid()));
}

TEST(Process, CommandLine) {
  EXPECT_TRUE(FileExists(ParamStr(0)));
  EXPECT_EQ(ParamStr(0).front(), '/');
  EXPECT_EQ(ExtractFileName(ParamStr(0)), "rtl_tests");
  EXPECT_EQ(ProgramDir(), ExtractFilePath(ParamStr(0)));
  EXPECT_EQ(ProgramDir().back(), '/');

  char a0[] = "qor", a1[] = "DEBUG=Y", a2[] = "@'Provider=x; Data Source=y'";
  char* argv[] = {a0, a1, a2, nullptr};
  SetCommandLine(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "DEBUG=Y");
  EXPECT_EQ(ParamStr(2), "@'Provider=x; Data Source=y'");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");
  EXPECT_EQ(CmdLineArgs(), "DEBUG=Y @'Provider=x; Data Source=y'");
  EXPECT_EQ(ExtractFileName(ParamStr(0)), "rtl_tests");  // the real program, not argv[0]
  SetCommandLine(0, nullptr);
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(CmdLineArgs(), "");
}

}  // namespace
}  // namespace qor
