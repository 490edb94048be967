// The unit's start-up: the connection, query and update components with their published
// properties, so that form texts and scripts reach them by name.
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"

namespace qor {

// Binds text names to C++ types and accessors for the database components. The enums and the login
// event type are registered first, then each class is defined with its properties and methods, and
// at the end the three concrete classes are registered together. The shared members sit on the
// abstract connection and dataset classes, so the concrete connection and query definitions list
// none. A static flag makes every call after the first return without doing anything. The quoted
// names are the outside contract: renaming one breaks any text that uses it, even though the C++
// still compiles.
void InitSqlUnit() {
  static bool done = false;
  if (done) return;
  // Set before the registrations begin, so a call that comes back here while they are running
  // returns at once.
  done = true;

  // No ordinals are passed, only names, so the order of the list has to follow the order of the
  // enumerators.
  RegisterEnumType<TZTransactIsolationLevel>(
      "TZTransactIsolationLevel",
      {"tiNone", "tiReadUncommitted", "tiReadCommitted", "tiRepeatableRead", "tiSerializable"});
  RegisterEnumType<TZControlsCodePage>("TZControlsCodePage", {"cCP_UTF16", "cCP_UTF8", "cGET_ACP"});
  // The registered name is TUpdateKind, without the Z of the C++ type, so a lookup by text has to
  // use that spelling.
  RegisterEnumType<TZUpdateKind>("TUpdateKind", {"ukModify", "ukInsert", "ukDelete"});
  // Username and Password are pfVar parameters: a handler can replace them and the caller sees the
  // new values.
  RegisterMethodType<TZLoginEvent>(
      "TZLoginEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {pfVar, "Username", "String"}, {pfVar, "Password", "String"}});

  using C = TZAbstractConnection;
  // Default and Stored qualify the Prop just before them, so Default(1) here belongs to
  // AutoCommit; a Prop inserted between the two would take the default over. InTransaction,
  // LastServerError and DataSetCount are given a getter alone and cannot be set.
  DefineClass<TZAbstractConnection>()
      .Prop("AutoCommit", &C::AutoCommit, &C::SetAutoCommit)
      .Default(1)
      .Prop("AutoEncodeStrings", &C::AutoEncodeStrings, &C::SetAutoEncodeStrings)
      .Default(0)
      .Prop("Catalog", &C::Catalog, &C::SetCatalog)
      .Prop("ControlsCodePage", &C::ControlsCodePage, &C::SetControlsCodePage)
      .Default(cCP_UTF8)
      .Prop("Database", &C::Database, &C::SetDatabase)
      .Prop("DesignConnection", &C::DesignConnection, &C::SetDesignConnection)
      .Default(0)
      .Prop("HostName", &C::HostName, &C::SetHostName)
      .Prop("LibraryLocation", &C::LibraryLocation, &C::SetLibraryLocation)
      .Prop("LoginPrompt", &C::LoginPrompt, &C::SetLoginPrompt)
      .Default(0)
      .Prop("Password", &C::Password, &C::SetPassword)
      .Prop("Port", &C::Port, &C::SetPort)
      .Default(0)
      .Prop("Properties", &C::Properties, &C::SetProperties)
      .Prop("Protocol", &C::Protocol, &C::SetProtocol)
      .Prop("ReadOnly", &C::ReadOnly, &C::SetReadOnly)
      .Default(0)
      .Prop("SQLHourGlass", &C::SQLHourGlass, &C::SetSQLHourGlass)
      .Default(0)
      .Prop("TransactIsolationLevel", &C::TransactIsolationLevel, &C::SetTransactIsolationLevel)
      .Default(tiNone)
      .Prop("UseMetadata", &C::UseMetadata, &C::SetUseMetadata)
      .Default(1)
      .Prop("User", &C::User, &C::SetUser)
      // Last, so a form text connects once every setting is read.
      .Prop("Connected", &C::Connected, &C::SetConnected)
      .Default(0)
      .Prop("InTransaction", &C::InTransaction)
      .Prop("LastServerError", &C::LastServerError)
      .Prop("DataSetCount", &C::DataSetCount)
      .Prop("BeforeConnect", &C::BeforeConnect, &C::BeforeConnect)
      .Prop("AfterConnect", &C::AfterConnect, &C::AfterConnect)
      .Prop("BeforeDisconnect", &C::BeforeDisconnect, &C::BeforeDisconnect)
      .Prop("AfterDisconnect", &C::AfterDisconnect, &C::AfterDisconnect)
      .Prop("OnStartTransaction", &C::OnStartTransaction, &C::OnStartTransaction)
      .Prop("OnCommit", &C::OnCommit, &C::OnCommit)
      .Prop("OnRollback", &C::OnRollback, &C::OnRollback)
      .Prop("OnLogin", &C::OnLogin, &C::OnLogin)
      .Method("Connect", &C::Connect)
      .Method("Disconnect", &C::Disconnect)
      .Method("Reconnect", &C::Reconnect)
      .Method("StartTransaction", &C::StartTransaction)
      .Method("Commit", &C::Commit)
      .Method("Rollback", &C::Rollback);
  DefineClass<TZConnection>();

  using R = TZAbstractRODataset;
  // Prepared can be set but is marked Stored(false), which keeps it out of saved form texts.
  // RowsAffected has a getter alone.
  DefineClass<TZAbstractRODataset>()
      .Prop("Connection", &R::Connection, &R::SetConnection)
      .Prop("SQL", &R::SQL, &R::SetSQL)
      .Prop("ParamCheck", &R::ParamCheck, &R::SetParamCheck)
      .Default(1)
      .Prop("MasterFields", &R::MasterFields, &R::SetMasterFields)
      .Prop("MasterSource", &R::MasterSource, &R::SetMasterSource)
      .Prop("LinkedFields", &R::LinkedFields, &R::SetLinkedFields)
      .Prop("Prepared", &R::Prepared, &R::SetPrepared)
      .Stored(false)
      .Prop("RowsAffected", &R::RowsAffected)
      .Method("ExecSQL", &R::ExecSQL)
      .Method("Prepare", &R::Prepare)
      .Method("Unprepare", &R::Unprepare)
      .Method("RefreshParams", &R::RefreshParams);
  using D = TZAbstractDataset;
  // Holds what a dataset needs for writing changes back, apart from the members that a read-only
  // dataset shares.
  DefineClass<TZAbstractDataset>()
      .Prop("UpdateObject", &D::UpdateObject, &D::SetUpdateObject)
      .Prop("CachedUpdates", &D::CachedUpdates, &D::SetCachedUpdates)
      .Default(0)
      .Method("ApplyUpdates", &D::ApplyUpdates)
      .Method("CancelUpdates", &D::CancelUpdates)
      .Method("CommitUpdates", &D::CommitUpdates);
  DefineClass<TZQuery>();

  using U = TZUpdateSQL;
  // The four statements can be read and set, while Params and DataSet have getters alone. The
  // closing Stored(false) applies to DataSet, not to Params.
  DefineClass<TZUpdateSQL>()
      .Prop("DeleteSQL", &U::DeleteSQL, &U::SetDeleteSQL)
      .Prop("InsertSQL", &U::InsertSQL, &U::SetInsertSQL)
      .Prop("ModifySQL", &U::ModifySQL, &U::SetModifySQL)
      .Prop("RefreshSQL", &U::RefreshSQL, &U::SetRefreshSQL)
      .Prop("Params", &U::Params)
      .Prop("DataSet", &U::DataSet)
      .Stored(false);

  // The abstract classes are defined above but not listed here. A new component class needs its
  // own DefineClass and an entry in this list.
  RegisterClasses({TZConnection::StaticClass(), TZQuery::StaticClass(), TZUpdateSQL::StaticClass()});
}

}  // namespace qor
