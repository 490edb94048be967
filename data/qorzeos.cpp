#include "data/qorzeos.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/qorcls.h"
#include "core/qorco.h"
#include "data/qordb.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zdataset.h"

namespace qor {

TQORZeosCounter* SharedCounter = nullptr;

namespace {

// The built-in server endpoint: the local machine.
constexpr const char* LoopbackHost = "127.0.0.1";
constexpr const char* DefaultProtocol = "postgresql-8";

// One pair of enclosing quotes goes; a quote inside the value (a password may hold one) stays.
std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string ConnectionTextValue(const std::string& Text, const std::string& Key, bool* Found) {
  if (Found) *Found = false;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    const std::string item = Text.substr(start, end - start);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos && SameText(Trim(item.substr(0, eq)), Key)) {
      if (Found) *Found = true;
      return Unquote(Trim(item.substr(eq + 1)));
    }
    start = end + 1;
  }
  return {};
}

std::string UnknownConnectionKeys(const std::string& Text) {
  // What ApplyConnectionText reads, and what the classic provider texts carry along.
  static const char* const known[] = {"HostName",  "Data Source", "Port",     "Database",        "Initial Catalog",
                                      "User",      "User ID",     "Password", "Protocol",        "Catalog",
                                      "LibraryLocation", "Provider", "Persist Security Info"};
  std::string out;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    const std::string item = Text.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = item.find('=');
    const std::string key = Trim(item.substr(0, eq));
    if (key.empty()) continue;
    if (std::none_of(std::begin(known), std::end(known), [&key](const char* k) { return SameText(key, k); }))
      out += (out.empty() ? "" : ", ") + key;
  }
  return out;
}

void ApplyConnectionText(TZAbstractConnection* Connection, const std::string& Text) {
  if (!Connection) return;
  auto value = [&Text](const char* Key) { return ConnectionTextValue(Text, Key); };
  // The synonym wins when both are there; its default is the first key's value.
  auto pair = [&value](const char* Key, const char* Synonym, const std::string& Default) {
    std::string v = value(Key);
    if (v.empty()) v = Default;
    std::string s = value(Synonym);
    return s.empty() ? v : s;
  };
  auto orCurrent = [](std::string v, const std::string& Current) { return v.empty() ? Current : v; };

  Connection->SetAutoEncodeStrings(true);
  Connection->SetHostName(pair("HostName", "Data Source", LoopbackHost));
  const std::string port = value("Port");
  if (!port.empty()) Connection->SetPort(StrToInt(port));
  Connection->SetDatabase(pair("Database", "Initial Catalog", "qor"));
  Connection->SetUser(pair("User", "User ID", "postgres"));
  Connection->SetPassword(orCurrent(value("Password"), Connection->Password()));
  Connection->SetProtocol(orCurrent(value("Protocol"), DefaultProtocol));
  if (ContainsText(Connection->Protocol(), "mssql")) {
    Connection->SetControlsCodePage(cCP_UTF16);
    Connection->Properties()->Add("controls_cp=CP_UTF16");
    Connection->Properties()->Add("AutoEncodeStrings=ON");
  }
  Connection->SetCatalog(orCurrent(value("Catalog"), Connection->Catalog()));
  Connection->SetLibraryLocation(orCurrent(value("LibraryLocation"), Connection->LibraryLocation()));
}

void ApplyConnectionTextIfClosed(TComponent* Connection, const std::string& Text) {
  if (CompareStr(Text, " ") <= 0) return;
  auto* c = Cast<TZConnection>(Connection);
  if (!c || c->Connected()) return;
  ApplyConnectionText(c, Text);
}

void PrepareZConnection(TZConnection* Connection, const std::string& Text) {
  Connection->SetTag(reinterpret_cast<std::intptr_t>(Connection));
  ApplyConnectionText(Connection, Text);
  if (Connection->Password() == "?") {
    Connection->SetLoginPrompt(true);
    Connection->SetPassword("");
  } else {
    Connection->SetLoginPrompt(false);
  }
  if (ContainsText(Connection->Protocol(), "mssql") && Connection->TransactIsolationLevel() != tiReadUncommitted)
    Connection->SetTransactIsolationLevel(tiReadUncommitted);
}

TZConnection* GetZConnection(const std::string& ConnText) {
  const std::string text = CompleteConnectionString(ConnText);
  TStringList* list = ConnectionList();
  int index = -1;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Strings(i) == text) {
      index = i;
      break;
    }
  if (index >= 0 && list->Objects(index)) return Cast<TZConnection>(list->Objects(index));

  auto* conn = New<TZConnection>(nullptr);
  try {
    PrepareZConnection(conn, text);
    // The kind follows the protocol the connection really uses (the default one included).
    bool hasProtocol = false;
    ConnectionTextValue(text, "Protocol", &hasProtocol);
    DetectDBKind(hasProtocol ? text : text + ";Protocol=" + DefaultProtocol);
    conn->Connect();
  } catch (...) {
    // Nothing is cached for a text that did not connect.
    qor::Free(conn);
    if (index >= 0) list->Delete(index);
    throw;
  }
  if (index < 0)
    list->AddObject(text, conn);
  else
    list->PutObject(index, conn);
  SharedCounter = New<TQORZeosCounter>(conn);
  return conn;
}

bool IsZConnectionCached(const std::string& ConnText) {
  const int index = ConnectionList() ? ConnectionList()->IndexOf(CompleteConnectionString(ConnText)) : -1;
  return index >= 0 && ConnectionList()->Objects(index);
}

void FreeCachedZConnection(const std::string& ConnText) {
  if (!ConnectionList()) return;
  FreeCachedZConnectionAt(ConnectionList()->IndexOf(CompleteConnectionString(ConnText)));
}

void FreeCachedZConnectionAt(int Index) {
  TStringList* list = ConnectionList();
  if (!list || Index < 0 || Index >= list->Count()) return;
  TObject* conn = list->Objects(Index);
  list->Delete(Index);
  if (!conn) return;
  if (SharedCounter && SharedCounter->Owner() == conn) SharedCounter = nullptr;
  if (TConnControl* control = ConnControlOf(conn)) qor::Free(control);
  qor::Free(conn);
}

// ---------------------------------------------------------------------------------------------
// TZConnectionControl

TZAbstractConnection* TZConnectionControl::Connection() const { return Cast<TZAbstractConnection>(GetConnectionObject()); }

bool TZConnectionControl::GetConnected() {
  TZAbstractConnection* c = Connection();
  return c && c->Connected();
}

TDataSet* TZConnectionControl::GetDataSet(std::int32_t Index) {
  TZAbstractConnection* c = Connection();
  return c ? c->DataSets(Index) : nullptr;
}

std::int32_t TZConnectionControl::GetDataSetCount() {
  TZAbstractConnection* c = Connection();
  return c ? c->DataSetCount() : -1;
}

TComponent* TZConnectionControl::GetConnection() { return Connection(); }

void TZConnectionControl::StartTransaction() {
  if (TZAbstractConnection* c = Connection()) c->StartTransaction();
}

void TZConnectionControl::Commit() {
  if (TZAbstractConnection* c = Connection()) c->Commit();
}

bool TZConnectionControl::InTransaction() {
  TZAbstractConnection* c = Connection();
  return c && c->InTransaction();
}

void TZConnectionControl::Rollback() {
  if (TZAbstractConnection* c = Connection()) c->Rollback();
}

void TZConnectionControl::Savepoint(const std::string& Name) {
  if (TZAbstractConnection* c = Connection()) c->Savepoint(Name);
}

void TZConnectionControl::RollbackToSavepoint(const std::string& Name) {
  if (TZAbstractConnection* c = Connection()) c->RollbackToSavepoint(Name);
}

void TZConnectionControl::ReleaseSavepoint(const std::string& Name) {
  if (TZAbstractConnection* c = Connection()) c->ReleaseSavepoint(Name);
}

std::string TZConnectionControl::RecoverLostTransaction() {
  TZAbstractConnection* c = Connection();
  if (!c || !c->TransactionLost()) return {};
  std::string text = c->LostText();
  const std::uint64_t lost = c->TransactionSerial();
  // Tracked: a refresh handler may free a dataset. The lists that a refresh met the loss in (closed
  // by it) are read again with the open ones.
  std::vector<TDataSet*> open, unread = c->TakeUnread();
  for (TDataSet* ds : unread) TrackObject(ds);
  for (int i = 0; i < c->DataSetCount(); ++i)
    if (TDataSet* ds = c->DataSets(i); ds && ds->Active()) {
      TrackObject(ds);
      open.push_back(ds);
    }
  bool renewed = false;
  try {
    c->Renew();
    renewed = true;
  } catch (const Exception& e) {
    text += "\n" + e.Message();
  }
  // Each on its own: one that cannot be read again is closed, never left showing rows the server
  // rolled back, and the others are read all the same. Without a new session none can be read:
  // the lists the lost work changed, and every list read or written inside the lost transaction
  // (its rows may hold that work: a lookup could offer a row the server no longer has), are closed
  // (the next F9 reads them); the others (read before it: lookups, the tree's object, its heading)
  // keep the rows they read, which the server still holds.
  // Read again in place, each on its record: closed and opened, the tree module's datasets would
  // scroll to their first rows and take the tree and the view beside it to another node. A row
  // still being typed belonged to the lost work.
  for (TDataSet* ds : open) {
    if (!IsObjectTracked(ds) || !ds->Active()) continue;
    try {
      if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
      if (!renewed) {
        IPtr<ITableDesc> td;
        const bool modified = GetIntfEx(ds, td) && td->GetModified();
        if (modified) td->SetModified(false);
        auto* z = Cast<TZAbstractRODataset>(ds);
        const bool readLost = z && lost && z->TouchedInTransaction() == lost;
        if (!modified && !readLost) continue;
        Abort();
      }
      ds->Refresh();
    } catch (const Exception&) {
      if (IsObjectTracked(ds)) {
        try {
          ds->Close();
        } catch (const Exception&) {
        }
      }
    }
  }
  for (TDataSet* ds : unread) {
    if (!renewed || !IsObjectTracked(ds) || ds->Active()) continue;
    try {
      ds->Open();
    } catch (const Exception&) {
      // Still closed: the list's own refresh reads it when asked.
    }
  }
  return text;
}

TZConnectionControl* BindZConnection(TZAbstractConnection* Connection, TConnDesc* Desc) {
  if (!Connection) return nullptr;
  TConnControl* control = ConnControlOf(Connection);
  if (!control) control = TZConnectionControl::Create(Connection);
  auto* z = control->ClassType() == TZConnectionControl::StaticClass() ? static_cast<TZConnectionControl*>(control) : nullptr;
  if (z) z->SetObjectDesc(Desc);
  return z;
}

// ---------------------------------------------------------------------------------------------
// TQORZeosCounter

TQORZeosCounter::TQORZeosCounter(TComponent* AConnection)
    : TQORCounter(AConnection), FCounterQuery(New<TZQuery>(this)) {
  FCounterQuery->SetConnection(Cast<TZAbstractConnection>(AConnection));
  switch (DBConnInfo.Kind) {
    case dbkMSS:
      FCounterQuery->SQL()->SetText("EXEC dbo.SP_COUNTER :ID");
      break;
    case dbkORA:
      FCounterQuery->SQL()->SetText("SELECT * FROM TABLE(COUNTER.SP(:ID))");
      break;
    case dbkPGS:
      FCounterQuery->SQL()->SetText("SELECT * FROM sf_counter(0)");
      break;
    default:
      break;
  }
}

std::int32_t TQORZeosCounter::GetNextValue(std::int32_t ID) {
  FCounterQuery->Close();
  if (DBConnInfo.Kind == dbkPGS) {
    FCounterQuery->SQL()->SetText("SELECT * FROM sf_counter(" + std::to_string(ID) + ")");
  } else if (DBConnInfo.Kind == dbkMSS || DBConnInfo.Kind == dbkORA) {
    if (FCounterQuery->Params()->Count() > 0) FCounterQuery->Params()->Items(0)->SetValue(ID);
  }
  FCounterQuery->Open();
  if (FCounterQuery->Eof() || FCounterQuery->Fields()->Count() == 0)
    DatabaseError("The counter " + std::to_string(ID) + " returned no number", FCounterQuery);
  return FCounterQuery->Fields()->Fields(0)->AsInteger();
}

// ---------------------------------------------------------------------------------------------
// TQORZeosControl

TZAbstractConnection* TQORZeosControl::Conn() const {
  auto* q = Cast<TZAbstractRODataset>(GetDataSet());
  return q ? q->Connection() : nullptr;
}

TCollection* TQORZeosControl::GetParams() {
  auto* q = Cast<TZAbstractRODataset>(GetDataSet());
  return q ? q->Params() : nullptr;
}

std::string TQORZeosControl::ParamText(const std::string& Text, bool DoCreate) {
  auto* q = Cast<TZAbstractRODataset>(GetDataSet());
  return q ? q->Params()->ParseSQL(Text, DoCreate) : Text;
}

void TQORZeosControl::Connect() {
  TDBParamsControl::Connect();
  auto* q = Cast<TZAbstractRODataset>(GetDataSet());
  if (!q) return;
  TZAbstractConnection* conn = q->Connection();
  if (!Options().Contains(dcoFixedDatabaseName) && !conn) {
    if (TConnectionDesc* cd = GetConnDesc())
      conn = Cast<TZAbstractConnection>(cd->FindConnectionOfClass(TZAbstractConnection::StaticClass()));
    if (!conn) {
      TDBAliasDesc* alias = GetDBAliasDesc();
      conn = GetZConnection(alias ? alias->GetParamValue("CONNSTR") : std::string());
    }
    q->SetConnection(conn);
  }
  if (conn) BindZConnection(conn, Cast<TConnDesc>(GetConnDesc()));
}

void InitQorZeosUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TZConnectionControl>().Implements<ITrnControl>().Implements<IConnectionRef>();
  DefineClass<TQORZeosControl>().Prop("Conn", &TQORZeosControl::Conn);
  DefineClass<TQORZeosCounter>().Prop("CounterQuery", &TQORZeosCounter::CounterQuery);
}

}  // namespace qor
