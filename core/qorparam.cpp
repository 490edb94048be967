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
  FreeAndNil(FScriptArgs);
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
    // A connection text (several keys) is published without its password: no stored script reads it.
    const bool conn = line.find(';') != std::string::npos;
    std::string value = GetValue(name);
    if (conn) {
      value = WithoutPassword(value);
      line = WithoutPassword(line);
    }
    SetItemCaption(RegisterScriptConst("qor" + name, Variant(value)),
                   "ParamStr(" + std::to_string(i) + ") = '" + line + "'");
  }
}

TStringList* TrParams::GetScriptArgs() {
  if (!FScriptArgs) {
    FScriptArgs = New<TStringList>();
    TStringList* args = GetArgs();
    // The first is the program's path, no argument the login reads.
    for (int i = 0; i < args->Count(); ++i)
      FScriptArgs->Add(i == 0 ? args->Strings(i) : WithoutLoginPassword(args->Strings(i)));
  }
  return FScriptArgs;
}

std::string WithoutLoginPassword(const std::string& Arg) {
  const std::size_t eq = Arg.find('=');
  if (eq != std::string::npos) return Arg.find(';') != std::string::npos ? WithoutPassword(Arg) : Arg;
  const std::size_t slash = Arg.find('/');
  return slash == std::string::npos ? Arg : Arg.substr(0, slash + 1);
}

std::string WithoutPassword(const std::string& ConnText) {
  std::string out;
  std::size_t start = 0;
  while (start <= ConnText.size()) {
    std::size_t end = ConnText.find(';', start);
    if (end == std::string::npos) end = ConnText.size();
    std::string part = ConnText.substr(start, end - start);
    std::size_t eq = part.find('=');
    if (eq != std::string::npos && SameText(Trim(part.substr(0, eq)), "Password")) part.resize(eq + 1);
    out += part;
    if (end < ConnText.size()) out += ';';
    start = end + 1;
  }
  return out;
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
  ObjectToVariant(ParamsInstance ? ParamsInstance->GetScriptArgs() : nullptr, Result);
}

void RegisterQORParamsFunc() { RegisterScriptFunc("QORParams:TStringList", QORParamsFunc, {2}); }

void InitQorParamUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TrParams>().Implements<IrParams>();
}

}  // namespace qor
