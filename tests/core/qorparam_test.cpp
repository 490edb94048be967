#include <gtest/gtest.h>
#include <unistd.h>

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
  EXPECT_EQ(VarToObject(result), args);
  p = nullptr;
  EXPECT_EQ(ParamsInstance, nullptr);
}

TEST(Params, ACommandLineRegWinsOverTheDefault) {
  IPtr<IrParams> p = MakeParams({"qor", "REG=TEST"});
  EXPECT_EQ(p->GetValue("reg"), "TEST");
}

TEST(Params, SettingsFileInTheCurrentFolderWinsOverTheOneBesideTheProgram) {
  std::string saved = GetCurrentDir();
  char pattern[] = "/tmp/qorparamXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  ASSERT_TRUE(SetCurrentDir(dir));
  {
    IPtr<IrParams> p = MakeParams({"qor"});
    if (TrParams::FindSettingsFile().empty()) {
      EXPECT_EQ(p->ReadString("Connection", "ConnectionString", "none"), "none");
      EXPECT_EQ(p->ReadInteger("CONNECTION", "NOCOUNT", 7), 7);
    }
  }
  const std::string besideProgram = ProgramDir() + "QOR.INI";
  bool madeBeside = !FileExists(besideProgram);
  if (madeBeside) WriteFileText(besideProgram, "[Connection]\nConnectionString=beside\n");
  {
    IPtr<IrParams> p = MakeParams({"qor"});
    if (madeBeside) {
      EXPECT_EQ(p->ReadString("Connection", "ConnectionString", ""), "beside");
    }
  }
  WriteFileText(dir + "/qor.ini", "[Connection]\nConnectionString=here\nNOCOUNT=abc\nN=12\n");
  {
    IPtr<IrParams> p = MakeParams({"qor"});
    EXPECT_EQ(p->ReadString("connection", "connectionstring", ""), "here");
    EXPECT_EQ(p->ReadInteger("CONNECTION", "NOCOUNT", 5), 5);
    EXPECT_EQ(p->ReadInteger("CONNECTION", "N", 5), 12);
    EXPECT_EQ(p->ReadString("Missing", "X", "def"), "def");
  }
  if (madeBeside) DeleteFile(besideProgram);
  DeleteFile(dir + "/qor.ini");
  SetCurrentDir(saved);
  RemoveDir(dir);
}

}  // namespace
}  // namespace qor::test
