#pragma once
// The settings store of the current user: keys holding named string values and sub-keys, kept in
// one XML file ("reg.xml", owner-only). Key paths are written with "\" between the parts
// ("Software\Velmark\QORDalvo\DefHistory\"); names ignore letter case.
//
// Every operation reads the file afresh. Every change takes an exclusive lock on "reg.xml.lock"
// beside the store, reads the file again under it, and writes it whole through a temporary file
// renamed over it: two stores, in one process or in two, never lose each other's changes, and a
// crash never leaves half a file. Values may hold any bytes (what XML cannot carry is escaped);
// names with control characters or invalid UTF-8 are refused before anything is written.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace qor {

// A settings file that cannot be read or written, or a name the store cannot keep.
QOR_DECLARE_EXCEPTION(ESettingsStoreError, Exception);

// $XDG_CONFIG_HOME/qor/reg.xml, else <home>/.config/qor/reg.xml with the home folder from $HOME or
// the password database (ESettingsStoreError when neither names one), unless SetSettingsFileName
// chose a file.
std::string SettingsFileName();
// Tests and hosts point the store elsewhere; an empty name restores the default.
void SetSettingsFileName(std::string_view fileName);

class TSettingsStore {
 public:
  TSettingsStore() = default;
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // A path starting with "\" is taken from the top, any other from the current key. With
  // canCreate missing keys are made; without it, false when the key does not exist.
  bool OpenKey(std::string_view key, bool canCreate);
  // Opens an existing key only.
  bool OpenKeyReadOnly(std::string_view key) { return OpenKey(key, false); }
  void CloseKey();
  bool HasCurrentKey() const noexcept { return FOpen; }
  // The current key's path from the top, parts joined by "\".
  std::string CurrentPath() const;

  bool KeyExists(std::string_view key) const;
  bool ValueExists(std::string_view name) const;
  // Empty when the value is missing.
  std::string ReadString(std::string_view name) const;
  // ESettingsStoreError without an open key.
  void WriteString(std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view name);
  // The key with all its values and sub-keys; false when it does not exist. The top itself cannot
  // be deleted.
  bool DeleteKey(std::string_view key);
  void GetValueNames(std::vector<std::string>& names) const;
  void GetKeyNames(std::vector<std::string>& names) const;

 private:
  std::vector<std::string> Resolve(std::string_view key) const;

  bool FOpen = false;
  std::vector<std::string> FPath;
};

}  // namespace qor
