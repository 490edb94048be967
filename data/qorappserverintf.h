#pragma once
// The application-server mode read from the connection text, and the object that hands the login
// data (mode, user flags, database kind) to other modules.

#include <cstdint>
#include <string>

#include "core/qorcls.h"
#include "core/qorco.h"

namespace qor {

// 0 none; 1 "S...", 2 "D...", 3 "L..." (local) by the first letter of the APPSERVER value.
extern std::int32_t AppServerMode;

// The value after Key + "=" (Key in upper case; the text is searched upper-cased) up to the next
// ";"; Default when the key is absent or its value empty.
std::string GetConnTextValue(const std::string& Text, const std::string& Key, const std::string& Default);
std::int32_t ParseAppServerMode(const std::string& Text);
// Reads the mode before the login: from the connection text the login will use (LoginText, the
// command line's or the program's default), else from the command-line or stored connection text.
void InitAppServerMode(const std::string& LoginText = "");
bool IsAppServerMode();
// Mode 1 or 2: not the local one.
bool IsNonLocalAppServerMode();
// The application server (none is ever made).
IPtr<IInterface> GetAppServerIntf();

struct IXQORGetAppData : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{5C1E2F0A-7B3D-4E69-9A84-1D6F3B2C8E57}");
  static constexpr const char* Name = "IXQORGetAppData";
  virtual bool IsAppServerMode() = 0;
  virtual std::int32_t GetValue1() = 0;
  virtual IPtr<IInterface> GetModuleIntf() = 0;
  virtual IPtr<IInterface> GetAppServerIntf() = 0;
  virtual std::int32_t GetValue2() = 0;
  virtual bool GetIsBuiltInUser() = 0;
  virtual bool GetIsAdmin() = 0;
  virtual TDBKind GetDBKind() = 0;

 protected:
  ~IXQORGetAppData() = default;
};

class TQORAppData : public TCoObject, public IXQORGetAppData {
  QOR_CLASS(TQORAppData, TCoObject)
  TQORAppData() = default;
  bool IsAppServerMode() override { return qor::IsAppServerMode(); }
  std::int32_t GetValue1() override { return 0; }
  IPtr<IInterface> GetModuleIntf() override { return nullptr; }
  IPtr<IInterface> GetAppServerIntf() override { return qor::GetAppServerIntf(); }
  std::int32_t GetValue2() override { return 0; }
  bool GetIsBuiltInUser() override { return IsBuiltInUser; }
  bool GetIsAdmin() override { return IsAdmin; }
  TDBKind GetDBKind() override { return DBConnInfo.Kind; }
  QOR_IINTERFACE_FORWARD(TCoObject)
};

// The single TQORAppData, made on the first call.
IPtr<IXQORGetAppData> GetAppData();

// Unit start-up (installs the core's application-server hook) and its end (frees the object).
void InitQorAppServerIntfUnit();
void DoneQorAppServerIntfUnit();

}  // namespace qor
