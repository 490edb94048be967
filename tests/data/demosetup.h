#pragma once
// The demo database's settings on the test cluster, loaded once for a suite as the program loads
// them once after login (the scripts they compile cannot be declared twice), and taken down again.

#include <functional>
#include <string>

#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qorzeossetup.h"
#include "platform/widgets/msgboxflags.h"
#include "script/qorlib99.h"
#include "tests/data/connfixtures.h"
#include "tests/sql/pgenv.h"

namespace qor::test {

// The stored scripts of the demo settings compile into the process-wide script root once: a
// second load in the same test program (another suite's, in any order) is refused with a warning
// naming the method already defined. For its life the scope dismisses that warning, and only it.
class TDismissRedefinedScripts {
 public:
  TDismissRedefinedScripts() {
    FSaved = SetMessageBoxHandler([this](const std::string& Text, const std::string& Caption, int Flags) {
      if (Text.find("Такой метод уже определен") != std::string::npos) return IDOK;
      return FSaved(Text, Caption, Flags);
    });
  }
  ~TDismissRedefinedScripts() { SetMessageBoxHandler(FSaved); }
  TDismissRedefinedScripts(const TDismissRedefinedScripts&) = delete;
  TDismissRedefinedScripts& operator=(const TDismissRedefinedScripts&) = delete;

 private:
  TMessageBoxFunc FSaved;
};

inline std::string PgConnectionText(const TSqlConnectParams& p) {
  return "HostName=" + p.HostName + ";Port=" + std::to_string(p.Port) + ";Database=" + p.Database +
         ";User=" + p.User + ";Password=" + p.Password + ";Protocol=postgresql";
}

// An owner with an alias list of its own, the database kind PostgreSQL (the kind in force before
// goes to Saved) and the cluster's settings loaded through it; Before runs just ahead of the load
// (components the load fills, an answer to a box it shows).
inline TAliasListOwner* LoadDemoSetup(const TSqlConnectParams& p, TDBKind& Saved,
                                      const std::function<void(TAliasListOwner*)>& Before = {}) {
  Saved = DBConnInfo.Kind;
  DBConnInfo.Kind = dbkPGS;
  SetupLoaded = false;
  FreeDescList();
  auto* owner = New<TAliasListOwner>(nullptr);
  owner->List = New<TQORAliasList>();
  if (Before) Before(owner);
  TDismissRedefinedScripts redefined;
  LoadSetupForConnection(owner, PgConnectionText(p));
  return owner;
}

// The dictionary first (its lists' controls refer to the owner's alias list), then the owner, its
// list and the environment's alias slot; the database kind back to Saved. The connection the load
// opened goes too, and the counter on it, so no later test reaches the cluster through them.
inline void UnloadDemoSetup(TAliasListOwner*& Owner, TDBKind Saved) {
  if (TQORApp* app = QORAppOrNil())
    if (app->ScriptSources) app->ScriptSources->Clear();
  TQORAliasList* list = Owner->List;
  FreeDescList();
  FreeAndNil(Owner);
  Free(list);
  RootEnv->Aliases = nullptr;
  FreeDescList();
  SetupLoaded = false;
  TSqlConnectParams p;
  if (PgTestParams(p)) FreeCachedConnection(PgConnectionText(p));
  DBConnInfo.Kind = Saved;
}

}  // namespace qor::test
