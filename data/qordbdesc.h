#pragma once
// Aliases, their tables and the connection description whose transactions span every connection
// of the aliases: the model an ALIASES table turns into, with the process-wide list of connection
// descriptions.

#include <cstdint>
#include <string>

#include "data/qordbclasses.h"
#include "platform/classes/typinfo.h"

namespace qor {

class TConnControl;
class TConnDesc;
class TAliasDesc;
class TTableDescList;

// A connection control and the description it is bound to. (A property control answers the same
// identifier with its own interface.)
struct IConnControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{DCDEEF25-7031-47AB-81C9-F40915C3A4D3}");
  static constexpr const char* Name = "IConnControl";
  virtual TConnControl* GetConnControl() = 0;
  virtual TConnDesc* GetConnDesc() = 0;

 protected:
  ~IConnControl() = default;
};

// How a procedure that returns rows is called.
enum TSelectProcKind : std::uint8_t { spkUnknown, spkExec, spkSelect, spkCursor, spkCall };

// The connection of one logical database; its transaction control reaches every connection bound
// to it (each through its control's ITrnControl), and so do its savepoints (ITrnSavepoints, which
// the transaction guard asks for).
class TConnDesc : public TConnectionDesc, public ITransactionControl, public ITrnSavepoints {
  QOR_CLASS(TConnDesc, TConnectionDesc)
  explicit TConnDesc(TCollection* Collection) : TConnectionDesc(Collection) {}

  bool CaseSensitive() const noexcept { return FCaseSensitive; }
  const std::string& DriverName() const noexcept { return FDriverName; }
  const std::string& InternalDatabaseName() const noexcept { return FInternalDatabaseName; }
  bool ForceTransactions() const noexcept { return FForceTransactions; }
  void SetForceTransactions(bool Value) noexcept { FForceTransactions = Value; }
  const std::string& ParamPrefix() const noexcept { return FParamPrefix; }
  TSelectProcKind SelectProcKind() const noexcept { return FSelectProcKind; }
  // spkUnknown derives the kind from the driver name.
  void SetSelectProcKind(TSelectProcKind Value);

  // Stored upper-cased; CaseSensitive tells whether the given name had lower-case letters.
  void SetName(const std::string& NewName) override;
  // Fills the description from an alias row: the driver name (and the database kind) from the
  // markers of the database name when none is given.
  void Setup(const std::string& DatabaseName, const std::string& ADriverName);

  // ITransactionControl. Commit and Rollback repeat while a connection still reports a
  // transaction (a connection outside autocommit opens the next one at once), at most 16 times:
  // then EDatabaseError names the connection.
  void StartTransaction() override;
  // Nothing in the manual-transaction mode (unless ForceTransactions).
  void Commit() override;
  // Rolls back every connection in a transaction and reports the state to the environment.
  void Rollback() override;
  // Commits every connection in a transaction, whatever the mode (the user's commit).
  void CommitAll();

  // ITrnSavepoints: over the connections in a transaction.
  bool InTransaction() override;
  void Savepoint(const std::string& Name) override;
  void RollbackToSavepoint(const std::string& Name) override;
  void ReleaseSavepoint(const std::string& Name) override;
  QOR_IINTERFACE_FORWARD(TConnectionDesc)

 protected:
  TObjectControls* CreateObjectControls() override;

 private:
  bool FCaseSensitive = false;
  std::string FDriverName;
  std::string FInternalDatabaseName;
  bool FForceTransactions = false;
  std::string FParamPrefix;
  TSelectProcKind FSelectProcKind = spkUnknown;
};

// The control that binds a connection to a connection description; the database component
// pack's control derives from it and answers the connection's state, datasets and savepoints.
class TConnControl : public TConnectionControl, public IConnControl {
  QOR_CLASS(TConnControl, TConnectionControl)
  explicit TConnControl(TCollection* Collection) : TConnectionControl(Collection) {}
  TConnControl* GetConnControl() override { return this; }
  TConnDesc* GetConnDesc() override;
  // Savepoints of the connection's open transaction (the concrete control forwards them).
  virtual void Savepoint(const std::string& Name);
  virtual void RollbackToSavepoint(const std::string& Name);
  virtual void ReleaseSavepoint(const std::string& Name);
  QOR_IINTERFACE_FORWARD(TConnectionControl)
};

// Commits (rolls back) the connection as long as it reports a transaction, at most 16 times: a
// connection outside autocommit opens the next transaction at once. Then EDatabaseError names the
// connection.
void EndConnTransaction(ITrnControl* Trn, bool Commit);

// The TConnControl behind an object that answers IConnControl (its own table or its companion
// control); nil otherwise.
TConnControl* ConnControlOf(TObject* Obj);

class TConnDescList : public TObjectDescList {
  QOR_CLASS(TConnDescList, TObjectDescList)
  // The first list made becomes ConnDescs; freeing it clears ConnDescs.
  explicit TConnDescList(TClass ItemClass = TConnDesc::StaticClass());
  void BeforeDestruction() override;
  TConnDesc* FindOrAdd(const std::string& Name);
  TConnDesc* FindItem(const std::string& Name) const;
};

// The process-wide connection descriptions (made by the unit's start-up).
extern TConnDescList* ConnDescs;

class TTableDesc : public TDBObjectDesc {
  QOR_CLASS(TTableDesc, TDBObjectDesc)
  explicit TTableDesc(TCollection* Collection);
  ~TTableDesc() override;
  TNamedCollection* Indexes() const noexcept { return FIndexes; }
  bool SubList() const noexcept { return FSubList; }
  void SetSubList(bool Value) noexcept { FSubList = Value; }
  // The alias that owns the table's list; nil outside one.
  TAliasDesc* AliasDesc() const;
  // The alias's connection description (whose ITransactionControl the table hands out).
  TConnDesc* ConnDesc() const;

 private:
  TNamedCollection* FIndexes;
  bool FSubList = false;
};

class TTableDescList : public TObjectDescList {
  QOR_CLASS(TTableDescList, TObjectDescList)
  TTableDescList(TAliasDesc* AOwner, TClass ItemClass) : TObjectDescList(ItemClass), FOwner(AOwner) {}
  TAliasDesc* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const override;
  TTableDesc* FindOrAdd(const std::string& Name);
  TTableDesc* FindItem(const std::string& Name) const;
  TTableDesc* Add();
  TTableDesc* Items(int Index) const;

 private:
  TAliasDesc* FOwner;
};

class TAliasDesc : public TDBAliasDesc {
  QOR_CLASS(TAliasDesc, TDBAliasDesc)
  explicit TAliasDesc(TCollection* Collection) : TDBAliasDesc(Collection) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Made on first read: the shared connection description with the empty name.
  TConnectionDesc* ConnDesc() const override;
  TConnDesc* GetConnDesc() const;
  const std::string& ObjectPrefix() const noexcept { return FObjectPrefix; }
  // A changed prefix also decides how the connection calls procedures.
  void SetObjectPrefix(const std::string& Value);
  const std::string& ObjectSuffix() const noexcept { return FObjectSuffix; }
  void SetObjectSuffix(const std::string& Value);
  TDataSet* DataSet() const noexcept { return FDataSet; }
  TTableDescList* Tables() const noexcept { return FTables; }
  // Reads the dataset's current record (columns by name, missing ones read as their defaults).
  void LoadFromDataSet(TDataSet* ADataSet);

 protected:
  virtual TTableDescList* CreateTables();

 private:
  std::string FObjectPrefix;
  std::string FObjectSuffix;
  TDataSet* FDataSet = nullptr;
  TTableDescList* FTables = nullptr;
};

class TAliasDescList : public TObjectDescList {
  QOR_CLASS(TAliasDescList, TObjectDescList)
  explicit TAliasDescList(TClass ItemClass = TAliasDesc::StaticClass()) : TObjectDescList(ItemClass) {}
  bool Loaded() const noexcept { return FLoaded; }
  TAliasDesc* FindOrAdd(const std::string& Name);
  TAliasDesc* FindItem(const std::string& Name) const;
  TAliasDesc* Items(int Index) const;
  // Before the first load a non-blank name is made on demand; afterwards (or for a blank name)
  // it must exist: the list's lookup error otherwise.
  TAliasDesc* FindAlias(const std::string& Name);
  // Once: every record with a ROOTID becomes an alias (a blank one loads the first alias when
  // UseFirstForBlank). The dataset's error when ROOTID is missing.
  void LoadFromDataSet(TDataSet* DataSet, bool UseFirstForBlank);

 private:
  bool FLoaded = false;
};

// The connection description's ITransactionControl and ITrnSavepoints, handed out by a class
// that stands for it (T::ConnDesc() answers it; nil: the query fails). Called once at start-up.
template <class T>
void HandOutConnDescInterfaces() {
  auto add = []<class I>(I*) {
    TInterfaceEntry e;
    e.IID = I::IID;
    e.Name = I::Name;
    e.Get = [](TObject* o, void** out) -> IInterface* {
      TConnDesc* cd = static_cast<T*>(o)->ConnDesc();
      I* i = cd;
      *out = i;
      return i;
    };
    T::StaticClassInfo()->AddInterface(std::move(e));
  };
  add(static_cast<ITransactionControl*>(nullptr));
  add(static_cast<ITrnSavepoints*>(nullptr));
}

// Unit start-up: registers the classes and makes ConnDescs; DoneQorDBDescUnit frees it.
void InitQorDBDescUnit();
void DoneQorDBDescUnit();

}  // namespace qor
