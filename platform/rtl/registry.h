#pragma once
// The registry-style settings store: keys holding named string values and sub-keys, under a root
// key per scope, kept in one XML file ("reg.xml"). Key paths are written as on Windows, with "\"
// between the parts ("Software\Velmark\QORDalvo\DefHistory\"); names ignore letter case. Every
// operation reads the file afresh and every change writes it whole through a temporary file
// renamed over it, so two stores in one process never lose each other's changes and a crash never
// leaves half a file.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace qor {

// A settings file that cannot be read or written.
QOR_DECLARE_EXCEPTION(ERegistryException, Exception);

enum THKey : unsigned { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// $XDG_CONFIG_HOME/qor/reg.xml, else ~/.config/qor/reg.xml, unless SetRegistryFileName chose one.
std::string RegistryFileName();
// Tests and hosts point the store elsewhere; an empty name restores the default.
void SetRegistryFileName(std::string_view fileName);

class TRegistry {
 public:
  explicit TRegistry(THKey root = HKEY_CURRENT_USER);
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  THKey RootKey() const noexcept { return FRoot; }
  void SetRootKey(THKey root);
  // A path starting with "\" is taken from the root, any other from the current key. With
  // canCreate missing keys are made; without it, false when the key does not exist.
  bool OpenKey(std::string_view key, bool canCreate);
  // Opens an existing key only.
  bool OpenKeyReadOnly(std::string_view key) { return OpenKey(key, false); }
  void CloseKey();
  bool HasCurrentKey() const noexcept { return FOpen; }
  // The current key's path from the root, parts joined by "\".
  std::string CurrentPath() const;

  bool KeyExists(std::string_view key) const;
  bool ValueExists(std::string_view name) const;
  // Empty when the value is missing.
  std::string ReadString(std::string_view name) const;
  // ERegistryException without an open key.
  void WriteString(std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view name);
  // The key with all its values and sub-keys; false when it does not exist. The root itself cannot
  // be deleted.
  bool DeleteKey(std::string_view key);
  void GetValueNames(std::vector<std::string>& names) const;
  void GetKeyNames(std::vector<std::string>& names) const;

 private:
  std::vector<std::string> Resolve(std::string_view key) const;

  THKey FRoot;
  bool FOpen = false;
  std::vector<std::string> FPath;
};

}  // namespace qor
