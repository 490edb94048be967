#pragma once
// The program's start-up parameters: the command line as Name=Value lines and the optional
// settings file "QOR.INI". Read by every subsystem through IrParams in the root environment; each
// Name=Value argument is also published to scripts as a constant "qor<Name>".

#include <memory>
#include <string>
#include <vector>

#include "core/qorcls.h"

namespace qor {

class TStringList;
class TIniFile;

class TrParams : public TInterfacedObject, public IrParams {
  QOR_CLASS(TrParams, TInterfacedObject)
  // The process's own command line.
  TrParams();
  // Args[0] is the program path, then the arguments in order.
  explicit TrParams(std::vector<std::string> Args);
  ~TrParams() override;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)

  // The default when the file is absent or holds no such key.
  std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default) override;
  // The value of the first line Name=Value, names compared without regard to letter case.
  std::string GetValue(const std::string& Name) override;
  // The default when the file is absent, the key missing or not a number.
  std::int32_t ReadInteger(const std::string& Section, const std::string& Name, std::int32_t Default) override;

  // The program path, each argument, then "REG=DEFAULT" (made on first use).
  TStringList* GetArgs();
  // The arguments as scripts see them (QORParams): the program's path, then each argument through
  // WithoutLoginPassword.
  TStringList* GetScriptArgs();
  TIniFile* Ini() const noexcept { return FIni.get(); }
  // "QOR.INI" in the current folder, else beside the program; empty when neither exists. The name's
  // letter case does not matter; of several spellings in one folder "QOR.INI" itself wins, then the
  // first in byte order.
  static std::string FindSettingsFile();
  static std::string FindSettingsFile(const std::string& CurrentDir, const std::string& ProgramFolder);

 private:
  void Init();
  void PublishArgs();
  std::vector<std::string> FArgv;
  TStringList* FArgs = nullptr;
  TStringList* FScriptArgs = nullptr;
  std::unique_ptr<TIniFile> FIni;
};

// The connection text with the value of every password key ("Password", "PWD", "sslpassword", any
// case, the key quoted or not) emptied, a quoted value up to its closing quote; keys and order kept.
std::string WithoutPassword(const std::string& ConnText);

// Overwrites in place the passwords the command line carries (the password keys of a connection
// text or of a lone Name=Value, the part after "/" of user/password), so that /proc/PID/cmdline
// no longer shows them; argument 0 is the program. Call it once the arguments were copied
// (SetCommandLine).
void HideCommandLinePasswords(int Argc, char** Argv);
// Start-up: no core dump (the process may hold a typed password), then HideCommandLinePasswords.
void ProtectProcess(int Argc, char** Argv);

// The environment variable that hands the program the login's password (scripts/run.sh passes
// "USER/PASSWORD" so): no process's arguments, which every local user reads, ever hold it.
inline constexpr const char* PasswordVariable = "QOR_PASSWORD";
// Its value, taken out of the environment: the bytes the environment held are overwritten and the
// variable removed, so that /proc/PID/environ no longer shows it and nothing the program starts
// inherits it. Empty when it is not set. Call it at start-up, before any thread starts.
std::string TakePasswordFromEnvironment();

// An argument the login reads a password from, without it: a connection text (it holds "=" and
// ";") through WithoutPassword, a login argument (no "=", a "/" in it) without the text after its
// first "/". Any other argument is returned as it is.
std::string WithoutLoginPassword(const std::string& Arg);

// The last created TrParams; nil after its destruction.
extern TrParams* ParamsInstance;

// The script function "QORParams:TStringList": the argument list of ParamsInstance as scripts see
// it (GetScriptArgs), as an object.
void QORParamsFunc(TObject* Slf, Variant* Args, std::int32_t ArgsHigh, Variant& Result);
void RegisterQORParamsFunc();

// Unit start-up: registers the class.
void InitQorParamUnit();

}  // namespace qor
