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

// The owner's: for setting up and restoring rows only, never a connection the program acts on.
inline std::string PgConnectionText(const TSqlConnectParams& p) {
  return "HostName=" + p.HostName + ";Port=" + std::to_string(p.Port) + ";Database=" + p.Database +
         ";User=" + p.User + ";Password=" + p.Password + ";Protocol=postgresql";
}

// The demo's own login text: the login fills "User ID=" and "Password=", so each program user
// connects as his own role and acts with his rights, not the owner's.
inline std::string PgLoginConnectionText(const TSqlConnectParams& p) {
  return "HostName=" + p.HostName + ";Port=" + std::to_string(p.Port) + ";Database=" + p.Database +
         ";User ID=;Password=;Protocol=postgresql";
}

// That text as the login fills it for a demo user (each one's password is his login name).
inline std::string PgUserConnectionText(const TSqlConnectParams& p, const std::string& User = "kwt") {
  return "HostName=" + p.HostName + ";Port=" + std::to_string(p.Port) + ";Database=" + p.Database +
         ";User ID=" + User + ";Password=" + User + ";Protocol=postgresql";
}

// What every user's text begins with, up to his name.
inline std::string PgUsersPrefix(const TSqlConnectParams& p) {
  const std::string text = PgLoginConnectionText(p);
  return text.substr(0, text.find(";User ID=") + 9);
}

// The connection the program logged its latest user in on (the users' texts are cached in the
// order they connected); nil while no login reached the server.
inline TZConnection* ProgramUserConnection(const TSqlConnectParams& p) {
  const std::string prefix = PgUsersPrefix(p);
  if (TStringList* list = ConnectionList())
    for (int i = list->Count() - 1; i >= 0; --i)
      if (list->Strings(i).rfind(prefix, 0) == 0 && list->Objects(i)) return Cast<TZConnection>(list->Objects(i));
  return nullptr;
}

// Ends a program user's session as a server restart does, from another connection of his own
// role: a role may end its own sessions, the owner may not end another role's.
inline void KillUserSession(TZAbstractConnection* Victim, const TSqlConnectParams& p, const std::string& User = "kwt") {
  auto* killer = New<TZConnection>(nullptr);
  try {
    ApplyConnectionText(killer, PgUserConnectionText(p, User));
    killer->Connect();
    KillSession(Victim, killer);
  } catch (...) {
    Free(killer);
    throw;
  }
  Free(killer);
}

// An owner with an alias list of its own, the database kind PostgreSQL (the kind in force before
// goes to Saved) and the cluster's settings loaded through it as the program loads them after User
// logged in, on his own role's connection (an empty User: the owner's); Before runs just ahead of
// the load (components the load fills, an answer to a box it shows).
inline TAliasListOwner* LoadDemoSetup(const TSqlConnectParams& p, TDBKind& Saved,
                                      const std::function<void(TAliasListOwner*)>& Before = {},
                                      const std::string& User = "kwt") {
  Saved = DBConnInfo.Kind;
  DBConnInfo.Kind = dbkPGS;
  SetupLoaded = false;
  FreeDescList();
  auto* owner = New<TAliasListOwner>(nullptr);
  owner->List = New<TQORAliasList>();
  if (Before) Before(owner);
  TDismissRedefinedScripts redefined;
  LoadSetupForConnection(owner, User.empty() ? PgConnectionText(p) : PgUserConnectionText(p, User));
  return owner;
}

// The dictionary first (its lists' controls refer to the owner's alias list), then the owner, its
// list and the environment's alias slot; the database kind back to Saved. The connection the load
// opened goes too (any user's, and the owner's a test may have asked for), and the counter on it,
// so no later test reaches the cluster through them.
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
  if (PgTestParams(p)) {
    FreeCachedConnection(PgConnectionText(p));
    const std::string prefix = PgUsersPrefix(p);
    if (TStringList* list = ConnectionList())
      for (int i = list->Count() - 1; i >= 0; --i)
        if (list->Strings(i).rfind(prefix, 0) == 0) FreeCachedConnectionAt(i);
  }
  DBConnInfo.Kind = Saved;
}

}  // namespace qor::test
