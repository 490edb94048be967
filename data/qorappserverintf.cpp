/*
 * Derives the application-server mode from connection text and shares it through one global, which
 * the query functions and the lazily made TQORAppData read. InitAppServerMode should run before
 * anyone asks, because the mode stays 0 until then. The unit's end releases the shared object and
 * its hook.
 */
#include "data/qorappserverintf.h"

#include "data/qordb.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"

namespace qor {

std::int32_t AppServerMode = 0;

namespace {
TQORAppData* GAppData = nullptr;
}  // namespace

std::string GetConnTextValue(const std::string& Text, const std::string& Key, const std::string& Default) {
  // The upper-cased copy serves only to locate the key; the value is cut from Text and keeps its
  // letter case.
  const std::string upper = UpperCase(Text);
  const std::string marker = Key + "=";
  const std::size_t at = upper.find(marker);
  if (at == std::string::npos) return Default;
  const std::size_t from = at + marker.size();
  const std::size_t to = Text.find(';', from);
  std::string v = Text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  return v.empty() ? Default : v;
}

std::int32_t ParseAppServerMode(const std::string& Text) {
  // The one-space default keeps v[0] valid when the key is absent. "appserver=dcom;x=1" yields
  // "DCOM" and so mode 2.
  const std::string v = GetConnTextValue(UpperCase(Text), "APPSERVER", " ");
  switch (v[0]) {
    case 'S':
      return 1;
    case 'D':
      return 2;
    case 'L':
      return 3;
    default:
      return 0;
  }
}

void InitAppServerMode(const std::string& LoginText) {
  AppServerMode = ParseAppServerMode(LoginText);
  if (AppServerMode == 0) AppServerMode = ParseAppServerMode(CompleteConnectionString(""));
}

bool IsAppServerMode() { return AppServerMode != 0; }
bool IsNonLocalAppServerMode() { return AppServerMode == 1 || AppServerMode == 2; }
IPtr<IInterface> GetAppServerIntf() { return nullptr; }

IPtr<IXQORGetAppData> GetAppData() {
  if (!GAppData) GAppData = New<TQORAppData>();
  return IPtr<IXQORGetAppData>(static_cast<IXQORGetAppData*>(GAppData));
}

void InitQorAppServerIntfUnit() {
  static bool done = false;
  if (!done) {
    done = true;
    DefineClass<TQORAppData>().Implements<IXQORGetAppData>();
  }
  // Set outside the guard, so a start after DoneQorAppServerIntfUnit installs the hook again.
  NonLocalAppServerModeHook = &IsNonLocalAppServerMode;
}

void DoneQorAppServerIntfUnit() {
  if (NonLocalAppServerModeHook == &IsNonLocalAppServerMode) NonLocalAppServerModeHook = nullptr;
  if (GAppData) FreeAndNil(GAppData);
}

}  // namespace qor
