#pragma once
// What the tests of connections, aliases and their transactions share: an environment
// transaction control that records its calls, scopes that restore the database kind and the
// environment's slots, and fake-driver connections bound to a connection description.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/qorcls.h"
#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "data/qorzeos.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "tests/sql/zfixtures.h"

namespace qor::test {

// No process-wide counter for the scope: a connection another test opened may have left one.
class TNoSharedCounter {
 public:
  TNoSharedCounter() : FSaved(std::exchange(SharedCounter, nullptr)) {}
  ~TNoSharedCounter() { SharedCounter = FSaved; }
  TNoSharedCounter(const TNoSharedCounter&) = delete;
  TNoSharedCounter& operator=(const TNoSharedCounter&) = delete;

 private:
  TQORZeosCounter* FSaved;
};

// The main data module's IrTrnCtrl as the data layer sees it: Active is the manual mode.
class TStubTrnCtrl : public TComponent, public IrTrnCtrl {
  QOR_CLASS(TStubTrnCtrl, TComponent)
  explicit TStubTrnCtrl(TComponent* AOwner) : TComponent(AOwner) {}
  bool Active = false;
  std::vector<std::string> Log;
  bool GetActive() override { return Active; }
  bool TurnOff() override { return false; }
  bool TurnOn() override { return false; }
  void SetShown(bool) override {}
  bool Commit() override {
    Log.push_back("commit");
    return true;
  }
  bool Rollback() override {
    Log.push_back("rollback");
    return true;
  }
  void SetInTransaction(bool Value) override { Log.push_back(Value ? "in" : "out"); }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// Installs a stub as the environment's IrTrnCtrl for the scope.
class TEnvTrnScope {
 public:
  explicit TEnvTrnScope(TStubTrnCtrl* Stub) : FSaved(RootEnv->TrnCtrl) { RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(Stub); }
  ~TEnvTrnScope() { RootEnv->TrnCtrl = FSaved; }

 private:
  IPtr<IrTrnCtrl> FSaved;
};

// An owner that hands an alias list of its own to what it owns, as the login form does.
class TAliasListOwner : public TComponent, public IAliasListRef {
  QOR_CLASS(TAliasListOwner, TComponent)
  explicit TAliasListOwner(TComponent* AOwner) : TComponent(AOwner) {}
  TQORAliasList* List = nullptr;
  TQORAliasList* GetAliasList() override { return List; }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// The connection GetZConnection keeps at Index, or for Text, goes with its control and counter: a
// later test would otherwise find it bound to the connection description of an alias (and reach
// the server, or a role, instead of what it expects) or count through it.
inline void FreeCachedConnectionAt(int Index) { FreeCachedZConnectionAt(Index); }
inline void FreeCachedConnection(const std::string& Text) { FreeCachedZConnection(Text); }

// The connections GetZConnection made during the scope go with it: a login as another role, a
// second text, each stays cached for the process and bound to the alias's connection
// description, where a later test's list or login procedure would find it first.
class TCachedConnectionsScope {
 public:
  TCachedConnectionsScope() {
    if (TStringList* list = ConnectionList())
      for (int i = 0; i < list->Count(); ++i) FBefore.push_back(list->Strings(i));
  }
  ~TCachedConnectionsScope() {
    TStringList* list = ConnectionList();
    if (!list) return;
    for (int i = list->Count() - 1; i >= 0; --i)
      if (std::find(FBefore.begin(), FBefore.end(), list->Strings(i)) == FBefore.end()) FreeCachedConnectionAt(i);
  }
  TCachedConnectionsScope(const TCachedConnectionsScope&) = delete;
  TCachedConnectionsScope& operator=(const TCachedConnectionsScope&) = delete;

 private:
  std::vector<std::string> FBefore;
};

class TKindScope {
 public:
  explicit TKindScope(TDBKind Kind) : FSaved(DBConnInfo.Kind) { DBConnInfo.Kind = Kind; }
  ~TKindScope() { DBConnInfo.Kind = FSaved; }

 private:
  TDBKind FSaved;
};

// A connection description of its own (not in ConnDescs' shared name space) and the fake
// connections bound to it; everything goes with the fixture.
class TConnDescFixture {
 public:
  TConnDescFixture() : List(New<TConnDescList>(TConnDesc::StaticClass())), Desc(List->FindOrAdd("T")) {}
  ~TConnDescFixture() {
    for (TZConnection* c : Connections) {
      Free(ConnControlOf(c));
      Free(c);
    }
    Free(List);
  }
  TZConnection* AddConnection(const std::string& Name) {
    TZConnection* c = NewFakeConnection();
    c->SetName(Name);
    BindZConnection(c, Desc);
    Connections.push_back(c);
    return c;
  }
  TConnDescList* List;
  TConnDesc* Desc;
  std::vector<TZConnection*> Connections;
};

// What every statement says after the server ended the session inside a transaction.
inline constexpr const char* LostText =
    "Связь с сервером прервалась: сервер отменил незавершённую транзакцию, ничего из неё не "
    "сохранено";

// Ends Victim's server session from Killer's, as a server restart does, and waits until it is gone.
inline void KillSession(TZAbstractConnection* Victim, TZAbstractConnection* Killer) {
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Victim);
  q->SQL()->SetText("SELECT pg_backend_pid()");
  q->Open();
  const std::string pid = q->Fields()->Fields(0)->AsString();
  q->Close();
  Killer->ExecuteDirect("SELECT pg_terminate_backend(" + pid + ", 10000)");
}

}  // namespace qor::test
