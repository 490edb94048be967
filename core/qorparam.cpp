/*
 * Turns the command line into Name=Value lines, publishes them to scripts as constants and opens
 * the optional settings file, so that values can be looked up by name. Both constructors store a
 * copy of the arguments and then run the same set-up, which ends by putting the object into
 * ParamsInstance, where the script function finds it. Scripts get a second list without login
 * passwords, while GetValue searches the full one. The free functions at the end blank passwords
 * in the memory the kernel exposes, which for argv has to happen after the arguments were copied.
 */
#include "core/qorparam.h"

#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>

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
  // ParamStr(0) is the program path, hence the inclusive bound: two arguments give three entries.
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
  // Set last, so an exception while the settings file is opened leaves the pointer as it was. A
  // later object simply takes the place of an earlier one.
  ParamsInstance = this;
}

TrParams::~TrParams() {
  FreeAndNil(FScriptArgs);
  FreeAndNil(FArgs);
  // A newer object may have taken the pointer over; then it must stay.
  if (ParamsInstance == this) ParamsInstance = nullptr;
}

TStringList* TrParams::GetArgs() {
  if (!FArgs) {
    FArgs = New<TStringList>();
    for (const std::string& a : FArgv) FArgs->Add(a);
    // Added after the real arguments, so a REG=... from the command line is found first by
    // GetValue and this one serves only as the fallback.
    FArgs->Add("REG=DEFAULT");
  }
  return FArgs;
}

void TrParams::PublishArgs() {
  TStringList* args = GetArgs();
  for (int i = 0; i < args->Count(); ++i) {
    std::string line = args->Strings(i);
    std::size_t eq = line.find('=');
    // "=x" and a plain word have no name to publish.
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = line.substr(0, eq);
    // A connection text (several keys) is published without its password: no stored script reads it.
    const bool conn = line.find(';') != std::string::npos;
    // GetValue returns the first line of that name: with A=1 and A=2 both registrations carry the
    // value 1, while each caption shows its own line.
    std::string value = GetValue(name);
    if (conn) {
      value = WithoutPassword(value);
      line = WithoutPassword(line);
    }
    SetItemCaption(RegisterScriptConst("qor" + name, Variant(value)),
                   "ParamStr(" + std::to_string(i) + ") = '" + line + "'");
  }
}

namespace {

// The keys whose value is a secret: ours and the ODBC one, and the key file's pass phrase of libpq.
bool IsPasswordKey(std::string_view Key) {
  std::string k = Trim(Key);
  // Removes one pair of matching quotes. The size test keeps a lone quote from counting as both
  // ends of a pair.
  if (k.size() >= 2 && (k.front() == '"' || k.front() == '\'') && k.back() == k.front()) k = k.substr(1, k.size() - 2);
  return SameText(k, "Password") || SameText(k, "PWD") || SameText(k, "sslpassword");
}

}  // namespace

// Built on the first call and kept; the destructor frees it. Entry 0 is copied whole, because
// WithoutLoginPassword would cut a path after its first slash.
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

// The "=" is tested before the "/", so DIR=/tmp stays whole, while scott/tiger becomes "scott/".
std::string WithoutLoginPassword(const std::string& Arg) {
  const std::size_t eq = Arg.find('=');
  if (eq != std::string::npos) return Arg.find(';') != std::string::npos ? WithoutPassword(Arg) : Arg;
  const std::size_t slash = Arg.find('/');
  return slash == std::string::npos ? Arg : Arg.substr(0, slash + 1);
}

std::string WithoutPassword(const std::string& ConnText) {
  std::string out;
  std::size_t start = 0;
  // The bound is inclusive because a text ending in ";" leaves start equal to the size, where an
  // empty last key is still handled; start is then one past it and the loop ends.
  while (start <= ConnText.size()) {
    std::size_t end = ConnText.find(';', start);
    if (end == std::string::npos) end = ConnText.size();
    const std::size_t eq = ConnText.find('=', start);
    // The "=" found may belong to a later key or be npos, the largest value; comparing it with end
    // rejects both.
    if (eq < end && IsPasswordKey(std::string_view(ConnText).substr(start, eq - start))) {
      out.append(ConnText, start, eq + 1 - start);
      // A quoted value may hold the separator: it goes up to its closing quote, or to the end.
      const std::size_t v = ConnText.find_first_not_of(' ', eq + 1);
      if (v < ConnText.size() && (ConnText[v] == '"' || ConnText[v] == '\'')) {
        const std::size_t close = ConnText.find(ConnText[v], v + 1);
        // For PWD='a;b';DB=c the search for ";" resumes behind the closing quote, which gives
        // PWD=;DB=c.
        end = close == std::string::npos ? ConnText.size() : ConnText.find(';', close + 1);
        if (end == std::string::npos) end = ConnText.size();
      }
    } else {
      out.append(ConnText, start, end - start);
    }
    // The separator returns only where one stood, so a text without passwords comes back byte for
    // byte, which HideCommandLinePasswords uses to detect "nothing to hide".
    if (end < ConnText.size()) out += ';';
    start = end + 1;
  }
  return out;
}

void HideCommandLinePasswords(int Argc, char** Argv) {
  for (int i = 1; i < Argc && Argv; ++i) {
    char* a = Argv[i];
    if (!a) continue;
    const std::string text(a);
    std::string kept = text;
    const std::size_t eq = text.find('='), slash = text.find('/');
    if (eq != std::string::npos) {
      kept = WithoutPassword(text);  // a connection text, or a lone Password=... parameter
    } else if (slash != std::string::npos) {
      kept = text.substr(0, slash + 1);  // user/password
    }
    if (kept == text) continue;
    // In place: the kernel shows these very bytes to every local user.
    std::memcpy(a, kept.data(), kept.size());
    std::memset(a + kept.size(), 0, text.size() - kept.size());
  }
}

void ProtectProcess(int Argc, char** Argv) {
  // A dump of a process holding a typed password would keep it on disk.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  HideCommandLinePasswords(Argc, Argv);
}

std::string TakePasswordFromEnvironment() {
  char* value = std::getenv(PasswordVariable);
  if (!value) return {};
  std::string password = value;
  // getenv points into the environment itself, so the copy is taken first and the bytes are
  // cleared before unsetenv, which would only drop the entry.
  std::memset(value, 0, password.size());
  ::unsetenv(PasswordVariable);
  return password;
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
    // Only the first "=" splits the line: DB=a=b gives "a=b". An empty value and a missing name
    // look the same to the caller.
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
  // The list stays the property of ParamsInstance, so a script may use it only while that object
  // lives; without one the script gets nil.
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
