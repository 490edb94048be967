#include <gtest/gtest.h>
#include <unistd.h>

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
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutPassword(c.Text), c.Expected) << c.Text;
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
