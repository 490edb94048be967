#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <numeric>

#include <filesystem>

#include "core/qorparam.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "tests/core/fixtures.h"

namespace qor::test {
namespace {

IPtr<IrParams> MakeParams(std::vector<std::string> args) {
  return IPtr<IrParams>(static_cast<IrParams*>(New<TrParams>(std::move(args))));
}

TEST(Params, ArgumentsAreLookedUpAndPublishedToScripts) {
  TFakeRootScope scope;
  IPtr<IrParams> p = MakeParams({"/opt/qor/qor", "DEBUG=Y", "user/secret", "Srv=a=b"});
  ASSERT_NE(ParamsInstance, nullptr);
  EXPECT_EQ(p->GetValue("debug"), "Y");
  EXPECT_EQ(p->GetValue("REG"), "DEFAULT");
  EXPECT_EQ(p->GetValue("srv"), "a=b");
  EXPECT_EQ(p->GetValue("user/secret"), "");
  EXPECT_EQ(p->GetValue("missing"), "");
  TStringList* args = ParamsInstance->GetArgs();
  ASSERT_EQ(args->Count(), 5);
  EXPECT_EQ(args->Strings(2), "user/secret");
  EXPECT_EQ(args->Strings(4), "REG=DEFAULT");

  TFakeItem* debug = scope.Root->FindItem("qorDEBUG");
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(debug->Value.AsString(), "Y");
  EXPECT_EQ(debug->GetCaption(), "ParamStr(1) = 'DEBUG=Y'");
  EXPECT_EQ(scope.Root->FindItem("qorREG")->GetCaption(), "ParamStr(4) = 'REG=DEFAULT'");
  const std::vector<std::string> published = {"const:qorDEBUG", "const:qorSrv", "const:qorREG"};
  EXPECT_EQ(scope.Root->Calls, published);  // the argument without "=" publishes nothing

  RegisterQORParamsFunc();
  EXPECT_EQ(scope.Root->Calls.back(), "func2:QORParams:TStringList");
  Variant result;
  QORParamsFunc(nullptr, nullptr, -1, result);
  // Scripts get a copy of their own: the login argument without its password.
  auto* scriptArgs = static_cast<TStringList*>(VarToObject(result));
  ASSERT_EQ(scriptArgs, ParamsInstance->GetScriptArgs());
  EXPECT_EQ(scriptArgs->CommaText(), "/opt/qor/qor,DEBUG=Y,user/,Srv=a=b,REG=DEFAULT");
  EXPECT_EQ(args->Strings(2), "user/secret");
  p = nullptr;
  EXPECT_EQ(ParamsInstance, nullptr);
}

// A connection text on the command line is published with an empty password: stored scripts read
// the constant, the login reads the whole text from the arguments.
TEST(Params, AConnectionTextIsPublishedWithoutItsPassword) {
  TFakeRootScope scope;
  const std::string conn = "HostName=/run/qor;Database=qor;User=qor;Password=geheim;Protocol=postgresql";
  IPtr<IrParams> p = MakeParams({"qor", conn, "DEBUG=Y"});
  EXPECT_EQ(p->GetValue("HostName"), "/run/qor;Database=qor;User=qor;Password=geheim;Protocol=postgresql");
  TFakeItem* item = scope.Root->FindItem("qorHostName");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Value.AsString(), "/run/qor;Database=qor;User=qor;Password=;Protocol=postgresql");
  EXPECT_EQ(item->GetCaption(),
            "ParamStr(1) = 'HostName=/run/qor;Database=qor;User=qor;Password=;Protocol=postgresql'");
  EXPECT_EQ(scope.Root->FindItem("qorDEBUG")->Value.AsString(), "Y");
  EXPECT_EQ(ParamsInstance->GetArgs()->Strings(1), conn);
  p = nullptr;

  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"a=1;password=x;b=2", "a=1;password=;b=2"},
      {"Password=x", "Password="},
      {"a=1; PASSWORD =x;", "a=1; PASSWORD =;"},
      {"a=1;Password=;User ID=", "a=1;Password=;User ID="},
      {"PasswordHint=x;b", "PasswordHint=x;b"},
      // The ODBC and libpq secrets, any case, the key quoted or not.
      {"DSN=qor;UID=u;PWD=geheim", "DSN=qor;UID=u;PWD="},
      {"dsn=qor; pwd = geheim ;x=1", "dsn=qor; pwd =;x=1"},
      {"Host=h;SSLPassword=geheim", "Host=h;SSLPassword="},
      {"\"Password\"=geheim;b=1", "\"Password\"=;b=1"},
      {"'pwd'=geheim", "'pwd'="},
      // A quoted value goes to its closing quote, separators inside it included.
      {"a=1;Password=\"ge;heim\";b=2", "a=1;Password=;b=2"},
      {"a=1;PWD= 'ge;he;im' ;b=2", "a=1;PWD=;b=2"},
      {"a=1;Password=\"ge;heim", "a=1;Password="},
      {"Password==;x", "Password=;x"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutPassword(c.Text), c.Expected) << c.Text;
}

// The kernel shows the command line's own bytes in /proc/PID/cmdline: once copied, the passwords
// are overwritten there, while the copy the program reads keeps them.
TEST(Params, PasswordsLeaveTheCommandLineOnceItWasRead) {
  const std::vector<std::string> given = {"/opt/qor/qor", "kwt/kwt", "HostName=h;User=u;Password=geheim;Protocol=p",
                                          "DEBUG=Y", "DSN=x;PWD=\"a;b\";UID=u", "pwd=geheim"};
  // One block, as the kernel lays the arguments out.
  std::string block;
  for (const std::string& a : given) block.append(a).push_back('\0');
  std::vector<char*> argv;
  for (std::size_t at = 0; at < block.size(); at += std::strlen(block.data() + at) + 1) argv.push_back(block.data() + at);
  std::vector<std::string> savedArgs;
  for (int i = 0; i <= ParamCount(); ++i) savedArgs.push_back(ParamStr(i));
  SetCommandLine(int(argv.size()), argv.data());
  ProtectProcess(int(argv.size()), argv.data());
  EXPECT_EQ(block.find("geheim"), std::string::npos);
  EXPECT_EQ(block.find("kwt/kwt"), std::string::npos);
  EXPECT_EQ(block.find("a;b"), std::string::npos);
  EXPECT_STREQ(argv[0], "/opt/qor/qor");
  EXPECT_STREQ(argv[1], "kwt/");
  EXPECT_STREQ(argv[2], "HostName=h;User=u;Password=;Protocol=p");
  EXPECT_STREQ(argv[3], "DEBUG=Y");
  EXPECT_STREQ(argv[4], "DSN=x;PWD=;UID=u");
  EXPECT_STREQ(argv[5], "pwd=");
  EXPECT_EQ(block.size(), std::accumulate(given.begin(), given.end(), std::size_t(0),
                                          [](std::size_t n, const std::string& a) { return n + a.size() + 1; }));
  EXPECT_EQ(ParamStr(1), "kwt/kwt");
  EXPECT_EQ(ParamStr(2), given[2]);
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  std::vector<char*> back;
  for (std::string& a : savedArgs) back.push_back(a.data());
  SetCommandLine(int(back.size()), back.data());
}

// The login's password reaches the program in its environment, never on a command line: taken
// once, its bytes wiped where the environment held them, the variable gone for what the program
// starts.
TEST(Params, ThePasswordIsTakenFromTheEnvironmentAndLeavesIt) {
  ::unsetenv(PasswordVariable);
  EXPECT_EQ(TakePasswordFromEnvironment(), "");
  ASSERT_EQ(::setenv(PasswordVariable, "секрет kwt", 1), 0);
  char* held = std::getenv(PasswordVariable);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(TakePasswordFromEnvironment(), "секрет kwt");
  EXPECT_EQ(std::getenv(PasswordVariable), nullptr);
  EXPECT_EQ(std::string(held, std::strlen("секрет kwt")), std::string(std::strlen("секрет kwt"), '\0'));
  EXPECT_EQ(TakePasswordFromEnvironment(), "");
}

TEST(Params, ACommandLineRegWinsOverTheDefault) {
  TFakeRootScope scope;  // the arguments are published to scripts
  IPtr<IrParams> p = MakeParams({"qor", "REG=TEST"});
  EXPECT_EQ(p->GetValue("reg"), "TEST");
}

// Two throw-away folders stand for the current folder and the program's; nothing is written
// beside the test program.
TEST(Params, SettingsFileInTheCurrentFolderWinsOverTheOneBesideTheProgram) {
  TFakeRootScope scope;
  std::string dirs[2];
  for (std::string& d : dirs) {
    char pattern[] = "/tmp/qorparamXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    d = std::string(pattern) + "/";
  }
  const std::string& here = dirs[0];
  const std::string& program = dirs[1];
  EXPECT_EQ(TrParams::FindSettingsFile(here, program), "");
  WriteFileText(program + "Qor.Ini", "[Connection]\nConnectionString=beside\n");
  EXPECT_EQ(TrParams::FindSettingsFile(here, program), program + "Qor.Ini");
  WriteFileText(here + "qor.ini", "[Connection]\nConnectionString=here\nNOCOUNT=abc\nN=12\n");
  EXPECT_EQ(TrParams::FindSettingsFile(here, program), here + "qor.ini");
  // Several spellings in one folder: the exact name, else the first in byte order.
  WriteFileText(here + "qor.INI", "x");
  EXPECT_EQ(TrParams::FindSettingsFile(here, program), here + "qor.INI");
  WriteFileText(here + "QOR.INI", "[Connection]\nConnectionString=exact\n");
  EXPECT_EQ(TrParams::FindSettingsFile(here, program), here + "QOR.INI");
  DeleteFile(here + "QOR.INI");
  DeleteFile(here + "qor.INI");

  const std::string saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(here));
  {
    IPtr<IrParams> p = MakeParams({"qor"});
    EXPECT_EQ(p->ReadString("connection", "connectionstring", ""), "here");
    EXPECT_EQ(p->ReadInteger("CONNECTION", "NOCOUNT", 5), 5);  // not a number
    EXPECT_EQ(p->ReadInteger("CONNECTION", "N", 5), 12);
    EXPECT_EQ(p->ReadString("Missing", "X", "def"), "def");
  }
  DeleteFile(here + "qor.ini");
  // No file here; the program's folder (the build folder) holds none either.
  ASSERT_EQ(TrParams::FindSettingsFile(), "") << "a settings file beside the test program";
  {
    IPtr<IrParams> p = MakeParams({"qor"});
    EXPECT_EQ(p->ReadString("Connection", "ConnectionString", "none"), "none");
    EXPECT_EQ(p->ReadInteger("CONNECTION", "NOCOUNT", 7), 7);
  }
  ASSERT_TRUE(SetCurrentDir(saved));
  for (const std::string& d : dirs) std::filesystem::remove_all(d);
}

}  // namespace
}  // namespace qor::test
