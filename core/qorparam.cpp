#include "core/qorparam.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/ustrings.h"

namespace qor {

TrParams* ParamsInstance = nullptr;

namespace {

std::vector<std::string> ProcessArgs() {
  std::vector<std::string> r;
  for (int i = 0; i <= ParamCount(); ++i) r.push_back(ParamStr(i));
  return r;
}

}  // namespace

TrParams::TrParams() : FArgv(ProcessArgs()) { Init(); }

TrParams::TrParams(std::vector<std::string> Args) : FArgv(std::move(Args)) { Init(); }

void TrParams::Init() {
  GetArgs();
  PublishArgs();
  std::string ini = FindSettingsFile();
  if (!ini.empty()) FIni = std::make_unique<TIniFile>(ini);
  ParamsInstance = this;
}

TrParams::~TrParams() {
  FreeAndNil(FArgs);
  if (ParamsInstance == this) ParamsInstance = nullptr;
}

TStringList* TrParams::GetArgs() {
  if (!FArgs) {
    FArgs = New<TStringList>();
    for (const std::string& a : FArgv) FArgs->Add(a);
    FArgs->Add("REG=DEFAULT");
  }
  return FArgs;
}

void TrParams::PublishArgs() {
  TStringList* args = GetArgs();
  for (int i = 0; i < args->Count(); ++i) {
    std::string line = args->Strings(i);
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = line.substr(0, eq);
    IPtr<ICompItem> item = RegisterScriptConst("qor" + name, Variant(GetValue(name)));
    if (item) item->SetCaption("ParamStr(" + std::to_string(i) + ") = '" + line + "'");
  }
}

std::string TrParams::FindSettingsFile() { return FindSettingsFile(GetCurrentDir(), ProgramDir()); }

std::string TrParams::FindSettingsFile(const std::string& CurrentDir, const std::string& ProgramFolder) {
  std::string f = FindFileNoCase(CurrentDir, "QOR.INI");
  if (f.empty()) f = FindFileNoCase(ProgramFolder, "QOR.INI");
  return f;
}

std::string TrParams::GetValue(const std::string& Name) {
  TStringList* args = GetArgs();
  for (int i = 0; i < args->Count(); ++i) {
    std::string line = args->Strings(i);
    std::size_t eq = line.find('=');
    if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), Name)) return line.substr(eq + 1);
  }
  return {};
}

std::string TrParams::ReadString(const std::string& Section, const std::string& Name, const std::string& Default) {
  return FIni ? FIni->ReadString(Section, Name, Default) : Default;
}

std::int32_t TrParams::ReadInteger(const std::string& Section, const std::string& Name, std::int32_t Default) {
  return FIni ? FIni->ReadInteger(Section, Name, Default) : Default;
}

void QORParamsFunc(TObject*, Variant*, std::int32_t, Variant& Result) {
  ObjectToVariant(ParamsInstance ? ParamsInstance->GetArgs() : nullptr, Result);
}

void RegisterQORParamsFunc() { RegisterScriptFunc("QORParams:TStringList", QORParamsFunc, {2}); }

void InitQorParamUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TrParams>().Implements<IrParams>();
}

}  // namespace qor
