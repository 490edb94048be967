#pragma once
// Database connections made from the system's connection text (one line of name=value items
// separated by ";"), the process-wide list that keeps one connection per expanded text, the
// control that carries a connection's transactions into its connection description, and the
// counter that draws numbers from the server's counter procedure.

#include <cstdint>
#include <string>

#include "core/qorcounter.h"
#include "data/qordatasource.h"
#include "data/qordbdesc.h"
#include "platform/sql/zconnection.h"

namespace qor {

class TComponent;
class TDataSet;
class TZQuery;

// Configures the connection from the text: keys (letter case ignored) HostName / Data Source,
// Port, Database / Initial Catalog, User / User ID, Password, Protocol, Catalog and
// LibraryLocation; a value loses one pair of enclosing quotes (" or '), and an empty value takes
// the default. An "mssql" protocol switches the controls to UTF-16. A Port that is not a number
// raises EConvertError. Nothing for nil.
void ApplyConnectionText(TZAbstractConnection* Connection, const std::string& Text);
// Only for a text above " " and a connection component that is not connected.
void ApplyConnectionTextIfClosed(TComponent* Connection, const std::string& Text);
// The value of a key of the text (the first item of that name), with the enclosing quotes removed; Found
// tells whether the key was there.
std::string ConnectionTextValue(const std::string& Text, const std::string& Key, bool* Found = nullptr);
// The keys of the text that no connection reads (a misspelt "Host" for "HostName"), in their order
// and spelling, joined by ", "; empty when every key is known.
std::string UnknownConnectionKeys(const std::string& Text);

// A new connection's settings: the text, its own address in Tag, a login prompt for the password
// "?", and read-uncommitted isolation on SQL Server.
void PrepareZConnection(TZConnection* Connection, const std::string& Text);
// The connection for a connection text (expanded first): made, configured and connected on the
// first call for its text; later calls return the same object unchanged. A password "?" asks the
// login hook (a cancelled prompt raises EAbort); a failed connect raises and leaves nothing open.
TZConnection* GetZConnection(const std::string& ConnText);
// Whether GetZConnection keeps a connection for the text (expanded first).
bool IsZConnectionCached(const std::string& ConnText);
// Frees the connection GetZConnection keeps for the text, with its control (which unbinds it from
// its connection description) and the counter on it, and drops the entry: nothing finds it again.
void FreeCachedZConnection(const std::string& ConnText);
// As above, for the entry at Index of the process-wide connection list.
void FreeCachedZConnectionAt(int Index);

// The counter of the connection opened last (owned by that connection).
class TQORZeosCounter;
extern TQORZeosCounter* SharedCounter;

// A connection's transactions for its connection description (the connection's companion).
class TZConnectionControl : public TConnControl, public ITrnControl {
  QOR_CLASS(TZConnectionControl, TConnControl)
  explicit TZConnectionControl(TCollection* Collection) : TConnControl(Collection) {}
  static TZConnectionControl* Create(TZAbstractConnection* AConnection) {
    return CreateFor<TZConnectionControl>(AConnection);
  }
  TZAbstractConnection* Connection() const;

  bool GetConnected() override;
  TDataSet* GetDataSet(std::int32_t Index) override;
  std::int32_t GetDataSetCount() override;
  // ITrnControl: forwarded; nothing (false) without a connection.
  TComponent* GetConnection() override;
  void StartTransaction() override;
  void Commit() override;
  bool InTransaction() override;
  void Rollback() override;
  void Savepoint(const std::string& Name) override;
  void RollbackToSavepoint(const std::string& Name) override;
  void ReleaseSavepoint(const std::string& Name) override;
  // After the connection lost its transaction: the user's commit or rollback is the word that
  // ends it, so the connection is made again and the datasets that were open on it, whose rows
  // may show work the server never kept, are read anew in place, each on its record (a row still
  // being typed is dropped). Answers what the lost transaction said (with the error of a
  // reconnection that failed); empty when nothing was lost.
  std::string RecoverLostTransaction();
  QOR_IINTERFACE_FORWARD(TConnControl)
};

// The connection's companion control (made when it has none) bound to Desc, so that Desc's
// transactions reach the connection. Answers the control; nil for a nil connection or when the
// companion is another kind of control.
TZConnectionControl* BindZConnection(TZAbstractConnection* Connection, TConnDesc* Desc);

// Draws numbers through CounterQuery, whose statement follows the database kind.
class TQORZeosCounter : public TQORCounter {
  QOR_CLASS(TQORZeosCounter, TQORCounter)
  // Owned by the connection.
  explicit TQORZeosCounter(TComponent* AConnection);
  TZQuery* CounterQuery() const noexcept { return FCounterQuery; }
  // The dataset's error when the statement returns no row.
  std::int32_t GetNextValue(std::int32_t ID) override;

 private:
  TZQuery* FCounterQuery;
};

// The list control of one query dataset: its parameters are the query's, and binding finds the
// query a connection (one already bound to the connection description, else the alias's CONNSTR).
class TQORZeosControl : public TDBParamsControl {
  QOR_CLASS(TQORZeosControl, TDBParamsControl)
  explicit TQORZeosControl(TCollection* Collection) : TDBParamsControl(Collection) {}
  static TQORZeosControl* Create(TDataSet* DataSet) { return CreateFor<TQORZeosControl>(DataSet); }
  // The query's connection; nil without a query.
  TZAbstractConnection* Conn() const;
  TComponent* GetConnection() override { return Conn(); }
  void Connect() override;
  TCollection* GetParams() override;
  // The statement's ":name" references become parameters when DoCreate; answers the text with
  // the driver's markers.
  std::string ParamText(const std::string& Text, bool DoCreate);
  void SetParamText(const std::string& Text, bool DoCreate) override { ParamText(Text, DoCreate); }

};

// Unit start-up: registers the classes.
void InitQorZeosUnit();

}  // namespace qor
