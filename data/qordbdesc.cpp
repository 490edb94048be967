/*
 * Turns alias records into description objects and drives transactions over the connections bound
 * to them. A record passes from TAliasDescList::LoadFromDataSet into a TAliasDesc, which hands the
 * database and driver names to its TConnDesc and then applies its prefix, a step that may change
 * how procedures are called. TConnDesc starts, ends and marks transactions by walking its controls
 * for ITrnControl, and shares the open or closed state with the root environment's transaction
 * control. InitQorDBDescUnit has to run first: it registers the classes and makes the ConnDescs
 * list, from which an alias without a connection description takes the shared one.
 */
#include "data/qordbdesc.h"

#include <vector>

#include "core/qorco.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

TConnDescList* ConnDescs = nullptr;

namespace {

// A connection outside autocommit starts the next transaction as soon as one ends; a bounded loop
// keeps such a connection from spinning for ever.
constexpr int MaxEndCalls = 16;

// Null without a root environment or when it holds no transaction control, so callers test the
// result.
IrTrnCtrl* EnvTrnCtrl() { return RootEnv ? RootEnv->TrnCtrl.get() : nullptr; }

void ReportInTransaction(bool Value) {
  if (IrTrnCtrl* t = EnvTrnCtrl()) t->SetInTransaction(Value);
}

// Label for the error text: an unnamed component goes by its class name, a control without a
// connection by a placeholder.
std::string ConnectionName(ITrnControl* Trn) {
  TComponent* c = Trn->GetConnection();
  if (!c) return "(none)";
  return c->Name().empty() ? c->ClassName() : c->Name();
}

}  // namespace

void EndConnTransaction(ITrnControl* Trn, bool Commit) {
  for (int calls = 0; Trn->InTransaction(); ++calls) {
    // The limit is tested after InTransaction and before the next call, so exactly 16 calls are
    // made (calls 0 to 15). A connection that leaves its transaction on the 16th ends the loop
    // normally; one that is still in it throws.
    if (calls == MaxEndCalls)
      throw EDatabaseError(Format("Connection %s still reports a transaction after %d %s",
                                  {ConnectionName(Trn), MaxEndCalls, std::string(Commit ? "commits" : "rollbacks")}));
    if (Commit)
      Trn->Commit();
    else
      Trn->Rollback();
  }
}

namespace {

// Keeps the control beside its interface: transactions go through Trn, while savepoints need the
// control itself to cast it to TConnControl.
struct TBoundConnection {
  TConnectionControl* Control;
  IPtr<ITrnControl> Trn;
};

// The controls that answer ITrnControl through their own table, in collection order (a copy: a
// transaction event may rebind controls).
std::vector<TBoundConnection> TrnControls(const TConnectionDesc* Desc) {
  std::vector<TBoundConnection> list;
  TConnectionControls* controls = Desc->ObjectControls();
  // With no controls the list is empty, and the callers' loops do nothing.
  if (!controls) return list;
  for (int i = 0; i < controls->Count(); ++i) {
    TConnectionControl* c = controls->Items(i);
    IPtr<ITrnControl> trn;
    if (GetIntf(c, trn)) list.push_back({c, trn});
  }
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TConnDesc

TObjectControls* TConnDesc::CreateObjectControls() {
  return New<TConnectionControls>(this, TConnControl::StaticClass());
}

void TConnDesc::SetName(const std::string& NewName) {
  const std::string upper = UpperCase(NewName);
  // Compared before the base sees the name, as only the upper-cased form is stored: "Sales"
  // becomes "SALES" and sets the flag, "SALES" leaves it false.
  FCaseSensitive = upper != NewName;
  TConnectionDesc::SetName(upper);
}

void TConnDesc::SetSelectProcKind(TSelectProcKind Value) {
  // spkUnknown is resolved only once Setup has stored a database name; before that it is kept as
  // it is. A driver other than the two named, or an empty one, gives spkSelect.
  if (Value == spkUnknown && !FInternalDatabaseName.empty()) {
    if (FDriverName == "ORACLE")
      Value = spkCursor;
    else if (FDriverName == "ADO")
      Value = spkExec;
    else
      Value = spkSelect;
  }
  FSelectProcKind = Value;
  // The parameter prefix depends on the kind alone, so the two change together here; setting
  // FSelectProcKind elsewhere would leave them out of step.
  FParamPrefix = Value == spkExec ? "@" : "";
}

void TConnDesc::Setup(const std::string& DatabaseName, const std::string& ADriverName) {
  FInternalDatabaseName = Trim(DatabaseName);
  FDriverName = ADriverName;
  if (FDriverName.empty()) {
    struct TMarker {
      const char* Marker;
      const char* Driver;
      TDBKind Kind;
      bool SetsKind;
    };
    static const TMarker markers[] = {
        {"_ORA", "ORACLE", dbkORA, true},    {"_IB", "INTERBASE", dbkUnknown, false}, {"_MSS", "MSSQL", dbkMSS, true},
        {"_SYB", "SYBASE", dbkUnknown, false}, {"_INF", "INFORMIX", dbkUnknown, false}, {"_DB2", "DB2", dbkUnknown, false},
        {"_ADO", "ADO", dbkMSS, true},       {"_PGS", "PGS", dbkPGS, true},          {"_MYS", "MYS", dbkUnknown, false},
    };
    // The order of the table decides, not the place in the name: "X_IB_ORA" gives ORACLE because
    // "_ORA" is tried first. The search is case-sensitive, and a name without a marker leaves the
    // driver name empty.
    for (const TMarker& m : markers) {
      if (DatabaseName.find(m.Marker) == std::string::npos) continue;
      FDriverName = m.Driver;
      // Entries with SetsKind false leave DBConnInfo.Kind as it was. The kind is not a member of
      // this description, so SetObjectPrefix reads the same value later.
      if (m.SetsKind) DBConnInfo.Kind = m.Kind;
      break;
    }
  }
  // Runs after the marker search because that may just have set the kind. Blanks around the name
  // force transactions too: " MAIN" is stored as "MAIN" and so differs from what was given.
  FForceTransactions = DBConnInfo.Kind == dbkORA || FInternalDatabaseName != DatabaseName;
  // Derives the kind afresh from the new driver name, dropping whatever kind was set earlier.
  SetSelectProcKind(spkUnknown);
}

void TConnDesc::StartTransaction() {
  for (TBoundConnection& b : TrnControls(this)) {
    // A connection already in a transaction goes on in it, forced or not: no driver nests them.
    if (!b.Trn->InTransaction()) b.Trn->StartTransaction();
    ReportInTransaction(b.Trn->InTransaction());
  }
}

void TConnDesc::Commit() {
  IrTrnCtrl* env = EnvTrnCtrl();
  // An active environment control holds this commit back unless FForceTransactions is set;
  // CommitAll skips this test.
  if (!FForceTransactions && env && env->GetActive()) return;
  // The environment commits before the connections. An exception here or from one connection
  // leaves the connections after it, in collection order, uncommitted.
  if (env) env->Commit();
  for (TBoundConnection& b : TrnControls(this)) {
    EndConnTransaction(b.Trn.get(), true);
    ReportInTransaction(b.Trn->InTransaction());
  }
}

// Neither asks the environment's control nor reports the new state to it.
void TConnDesc::CommitAll() {
  for (TBoundConnection& b : TrnControls(this)) EndConnTransaction(b.Trn.get(), true);
}

void TConnDesc::Rollback() {
  for (TBoundConnection& b : TrnControls(this)) EndConnTransaction(b.Trn.get(), false);
  // Another description's connection may still hold work (a row refused here began only this
  // one's transaction): the environment hears whether any transaction is still open.
  bool open = InTransaction();
  // Stops at the first open transaction. For a description outside a collection only its own state
  // counts.
  for (int i = 0; !open && Collection() && i < Collection()->Count(); ++i)
    if (auto* other = Cast<TConnDesc>(Collection()->Items(i)); other && other != this) open = other->InTransaction();
  ReportInTransaction(open);
}

// One open connection is enough, even when others bound here are idle.
bool TConnDesc::InTransaction() {
  for (TBoundConnection& b : TrnControls(this))
    if (b.Trn->InTransaction()) return true;
  return false;
}

// Only connections in a transaction at the time of the call are reached, and a control that is not
// a TConnControl is passed over although Commit and Rollback do reach it.
void TConnDesc::Savepoint(const std::string& Name) {
  for (TBoundConnection& b : TrnControls(this))
    if (b.Trn->InTransaction())
      if (auto* c = Cast<TConnControl>(b.Control)) c->Savepoint(Name);
}

void TConnDesc::RollbackToSavepoint(const std::string& Name) {
  for (TBoundConnection& b : TrnControls(this))
    if (b.Trn->InTransaction())
      if (auto* c = Cast<TConnControl>(b.Control)) c->RollbackToSavepoint(Name);
}

void TConnDesc::ReleaseSavepoint(const std::string& Name) {
  for (TBoundConnection& b : TrnControls(this))
    if (b.Trn->InTransaction())
      if (auto* c = Cast<TConnControl>(b.Control)) c->ReleaseSavepoint(Name);
}

// ---------------------------------------------------------------------------------------------
// TConnControl

TConnDesc* TConnControl::GetConnDesc() { return Cast<TConnDesc>(ObjectDesc()); }

// A derived control has to override these three before savepoints are used, since TConnDesc calls
// them on every TConnControl whose connection is in a transaction.
void TConnControl::Savepoint(const std::string&) { AbstractError("Savepoint"); }
void TConnControl::RollbackToSavepoint(const std::string&) { AbstractError("RollbackToSavepoint"); }
void TConnControl::ReleaseSavepoint(const std::string&) { AbstractError("ReleaseSavepoint"); }

TConnControl* ConnControlOf(TObject* Obj) {
  IPtr<IConnControl> c;
  if (!GetIntfEx(Obj, c)) return nullptr;
  return c->GetConnControl();
}

// ---------------------------------------------------------------------------------------------
// Lists

TConnDescList::TConnDescList(TClass ItemClass) : TObjectDescList(ItemClass) {
  if (!ConnDescs) ConnDescs = this;
}

void TConnDescList::BeforeDestruction() {
  // Freeing a second list leaves the global one alone. The pointer is cleared before the base
  // tears down, so code running during that step no longer finds this list.
  if (ConnDescs == this) ConnDescs = nullptr;
  TObjectDescList::BeforeDestruction();
}

TConnDesc* TConnDescList::FindOrAdd(const std::string& Name) {
  // Upper-cased to match the form in which TConnDesc::SetName stores names.
  return Cast<TConnDesc>(TObjectDescList::FindOrAdd(UpperCase(Name)));
}

TConnDesc* TConnDescList::FindItem(const std::string& Name) const {
  return Cast<TConnDesc>(TObjectDescList::FindItem(Name));
}

TTableDesc::TTableDesc(TCollection* Collection)
    : TDBObjectDesc(Collection), FIndexes(New<TNamedCollection>(TNamedCollectionItem::StaticClass())) {}

// The index collection made in the constructor belongs to this table; Indexes() only lends the
// pointer.
TTableDesc::~TTableDesc() { qor::Free(FIndexes); }

TAliasDesc* TTableDesc::AliasDesc() const {
  auto* list = Cast<TTableDescList>(Collection());
  return list ? list->Owner() : nullptr;
}

// Not a pure read: an alias without a connection description gets the shared one on the way,
// through TAliasDesc::ConnDesc.
TConnDesc* TTableDesc::ConnDesc() const {
  TAliasDesc* a = AliasDesc();
  return a ? a->GetConnDesc() : nullptr;
}

TPersistent* TTableDescList::GetOwner() const { return FOwner; }
TTableDesc* TTableDescList::FindOrAdd(const std::string& Name) { return Cast<TTableDesc>(TObjectDescList::FindOrAdd(Name)); }
TTableDesc* TTableDescList::FindItem(const std::string& Name) const { return Cast<TTableDesc>(TObjectDescList::FindItem(Name)); }
TTableDesc* TTableDescList::Add() { return Cast<TTableDesc>(TObjectDescList::Add()); }
TTableDesc* TTableDescList::Items(int Index) const { return Cast<TTableDesc>(TObjectDescList::Items(Index)); }

// ---------------------------------------------------------------------------------------------
// TAliasDesc

void TAliasDesc::AfterConstruction() {
  TDBAliasDesc::AfterConstruction();
  // Made here and not in the constructor, where a virtual call would not reach a derived class's
  // CreateTables.
  FTables = CreateTables();
}

void TAliasDesc::BeforeDestruction() {
  // The tables go first because their list points back to this alias as its owner.
  FreeAndNil(FTables);
  TDBAliasDesc::BeforeDestruction();
}

void TAliasDesc::Notification(TComponent* AComponent, TOperation Operation) {
  TDBAliasDesc::Notification(AComponent, Operation);
  // Drops the pointer before it can dangle; LoadFromDataSet asks for this notice when it stores
  // the dataset.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

TTableDescList* TAliasDesc::CreateTables() { return New<TTableDescList>(this, TTableDesc::StaticClass()); }

TConnectionDesc* TAliasDesc::ConnDesc() const {
  TConnectionDesc* d = TDBAliasDesc::ConnDesc();
  if (!d && ConnDescs) {
    d = ConnDescs->FindOrAdd("");
    // Binds the default to the alias despite the const getter, so that later reads find it there.
    // Without ConnDescs the result stays null.
    const_cast<TAliasDesc*>(this)->SetConnDesc(d);
  }
  return d;
}

TConnDesc* TAliasDesc::GetConnDesc() const { return Cast<TConnDesc>(ConnDesc()); }

void TAliasDesc::SetObjectPrefix(const std::string& Value) {
  // An unchanged prefix returns before the kind is touched, so a new alias whose record has no
  // prefix keeps the kind that Setup derived.
  if (Value == FObjectPrefix) return;
  FObjectPrefix = Value;
  TConnDesc* cd = GetConnDesc();
  if (!cd) return;
  // Found anywhere and in any letter case, "DBO." outranks the database kind: "sales.dbo." gives
  // spkExec and with it the "@" parameter prefix.
  if (UpperCase(Value).find("DBO.") != std::string::npos) {
    cd->SetSelectProcKind(spkExec);
    return;
  }
  switch (DBConnInfo.Kind) {
    case dbkMSS:
      cd->SetSelectProcKind(spkExec);
      break;
    case dbkORA:
      cd->SetSelectProcKind(spkCall);
      break;
    case dbkPGS:
      cd->SetSelectProcKind(spkSelect);
      break;
    // Other kinds fall back to the choice by driver name in SetSelectProcKind.
    default:
      cd->SetSelectProcKind(spkUnknown);
      break;
  }
}

void TAliasDesc::SetObjectSuffix(const std::string& Value) { FObjectSuffix = Value; }

void TAliasDesc::LoadFromDataSet(TDataSet* ADataSet) {
  if (!ADataSet) return;
  // A missing column reads as an empty string.
  auto text = [ADataSet](const char* Name) -> std::string {
    TField* f = ADataSet->FindField(Name);
    return f ? f->AsString() : std::string();
  };
  // The presence of the first column decides, not its content: if it exists but is empty, the
  // second is not consulted.
  auto either = [ADataSet, &text](const char* First, const char* Second) -> std::string {
    return ADataSet->FindField(First) ? text(First) : text(Second);
  };
  TComponent* owner = ADataSet->Owner();
  // A dataset whose owner is being designed is read but not remembered; one without an owner is
  // remembered.
  if (!(owner && owner->ComponentState().Contains(csDesigning)) && FDataSet != ADataSet) {
    FDataSet = ADataSet;
    FreeNotifyObjectComponent(this, ADataSet);
  }
  if (ADataSet->FindField("ROOTID")) SetName(text("ROOTID"));
  if (ADataSet->FindField("NAME")) SetCaption(text("NAME"));
  // Has to come before SetObjectPrefix, because Setup resets the procedure kind. With the ORACLE
  // driver and kind dbkORA, Setup chooses spkCursor and a new non-empty prefix without "DBO." then
  // turns it into spkCall.
  if (TConnDesc* cd = GetConnDesc()) cd->Setup(either("DATABASE", "DATABASENAME"), text("DRIVERNAME"));
  SetObjectPrefix(either("TablePrefix", "ObjectPrefix"));
  SetObjectSuffix(either("TableSuffix", "ObjectSuffix"));
  TFields* fields = ADataSet->Fields();
  for (int i = 0; i < fields->Count(); ++i) {
    TField* f = fields->Fields(i);
    // Every column is also kept as a parameter under its upper-cased name, including those read
    // above.
    SetParamValue(UpperCase(f->FieldName()), f->AsString());
  }
}

// ---------------------------------------------------------------------------------------------
// TAliasDescList

TAliasDesc* TAliasDescList::FindOrAdd(const std::string& Name) { return Cast<TAliasDesc>(TObjectDescList::FindOrAdd(Name)); }
TAliasDesc* TAliasDescList::FindItem(const std::string& Name) const { return Cast<TAliasDesc>(TObjectDescList::FindItem(Name)); }
TAliasDesc* TAliasDescList::Items(int Index) const { return Cast<TAliasDesc>(TObjectDescList::Items(Index)); }

TAliasDesc* TAliasDescList::FindAlias(const std::string& Name) {
  if (!FLoaded && !Trim(Name).empty()) return FindOrAdd(Name);
  return Cast<TAliasDesc>(ItemByName(Name));
}

void TAliasDescList::LoadFromDataSet(TDataSet* DataSet, bool UseFirstForBlank) {
  if (FLoaded || !DataSet) return;
  // Looked up before the loop, so a missing column raises before any alias is made.
  TField* root = DataSet->FieldByName("ROOTID");
  DataSet->First();
  while (!DataSet->Eof()) {
    const std::string name = root->AsString();
    // A blank ROOTID goes to the first alias in the list; while the list is still empty, such a
    // record is skipped.
    if (!name.empty())
      FindOrAdd(name)->LoadFromDataSet(DataSet);
    else if (UseFirstForBlank && Count() > 0)
      Items(0)->LoadFromDataSet(DataSet);
    DataSet->Next();
  }
  // Set only after the last record: an exception on the way leaves the list unloaded, so a later
  // call reads again. A dataset without records still counts as loaded.
  FLoaded = true;
}

// ---------------------------------------------------------------------------------------------

void InitQorDBDescUnit() {
  static bool done = false;
  if (!done) {
    done = true;
    RegisterEnumType<TSelectProcKind>("TSelectProcKind", {"spkUnknown", "spkExec", "spkSelect", "spkCursor", "spkCall"});
    DefineClass<TConnDesc>()
        .Prop("CaseSensitive", &TConnDesc::CaseSensitive)
        .Prop("DriverName", &TConnDesc::DriverName)
        .Prop("InternalDatabaseName", &TConnDesc::InternalDatabaseName)
        .Prop("ParamPrefix", &TConnDesc::ParamPrefix)
        .Prop("SelectProcKind", &TConnDesc::SelectProcKind, &TConnDesc::SetSelectProcKind)
        .Implements<ITransactionControl>()
        .Implements<ITrnSavepoints>();
    DefineClass<TConnControl>().Implements<IConnControl>();
    DefineClass<TConnDescList>();
    DefineClass<TTableDesc>()
        .Prop("Indexes", &TTableDesc::Indexes)
        .Prop("SubList", &TTableDesc::SubList, &TTableDesc::SetSubList);
    HandOutConnDescInterfaces<TTableDesc>();
    DefineClass<TTableDescList>();
    DefineClass<TAliasDesc>()
        .Prop("ObjectPrefix", &TAliasDesc::ObjectPrefix, &TAliasDesc::SetObjectPrefix)
        .Prop("ObjectSuffix", &TAliasDesc::ObjectSuffix, &TAliasDesc::SetObjectSuffix)
        .Prop("Tables", &TAliasDesc::Tables)
        .Prop("ConnDesc", &TAliasDesc::GetConnDesc);
    DefineClass<TAliasDescList>();
  }
  // Outside the once-only block, so a start-up after DoneQorDBDescUnit makes a new list without
  // registering the classes again. The result needs no assignment, as the constructor stores
  // itself in ConnDescs.
  if (!ConnDescs) New<TConnDescList>(TConnDesc::StaticClass());
}

void DoneQorDBDescUnit() {
  // BeforeDestruction clears ConnDescs, which makes a second call harmless.
  if (ConnDescs) qor::Free(ConnDescs);
}

}  // namespace qor
