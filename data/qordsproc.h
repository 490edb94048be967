#pragma once
// Datasets read through stored procedures that return rows. The executor keeps the procedure's
// name and argument text in a dialect-neutral form ("NAME :A, :B") and writes the statement of
// the connection's dialect whenever either changes; the select-procedure dataset owns one. The
// stored-procedure list reads a list of the dictionary through its procedure and writes its rows
// through the list's insert, modify and delete statements, each applied at Post inside a
// transaction of the alias's connection description, then finds the posted row again.

#include <cstdint>
#include <functional>
#include <string>

#include "core/qorco.h"
#include "data/qorsqlclasses.h"

namespace qor {

class TQORZeosSelectProc;

// Changed parts of an executor: 1 the name, 2 the arguments.
enum : std::uint8_t { spcName = 1, spcParams = 2 };

class TCustomSPExec : public TCoPersistent, public ISelectProc {
  QOR_CLASS(TCustomSPExec, TCoPersistent)
  explicit TCustomSPExec(TComponent* AOwner = nullptr) : FOwner(AOwner) {}
  TComponent* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  const std::string& Data() const noexcept { return FData; }
  const std::string& Name() const noexcept { return FName; }
  const std::string& Params() const noexcept { return FParams; }
  // The name is the part before the first blank, the arguments the rest, both trimmed; Changed
  // runs even when nothing differs.
  virtual void SetData(const std::string& Value) override;
  // Only a different value: Data becomes Name + " " + Params, then Changed.
  virtual void SetName(const std::string& Value) override;
  virtual void SetParams(const std::string& Value) override;
  virtual void Changed(std::uint8_t ChangedParts) { (void)ChangedParts; }
  void Assign(TPersistent* Source) override;

  std::string GetData() override { return FData; }
  std::string GetName() override { return FName; }
  std::string GetParams() override { return FParams; }
  QOR_IINTERFACE_FORWARD(TCoPersistent)

 private:
  TComponent* FOwner;
  std::string FData, FName, FParams;
};

class TCustomSQLExec : public TCustomSPExec {
  QOR_CLASS(TCustomSQLExec, TCustomSPExec)
  using TCustomSPExec::TCustomSPExec;
};

// Rebuilds its dataset's statement; a change made while the dataset is open is applied before the
// next open.
class TZSPExec : public TCustomSQLExec {
  QOR_CLASS(TZSPExec, TCustomSQLExec)
  using TCustomSQLExec::TCustomSQLExec;
  void Changed(std::uint8_t ChangedParts) override;
  // The statement for the owner dataset now; nothing unless it is closed and bound to an alias.
  void Rebuild();
};

class TQORZeosSelectProc : public TQORZeosQLocation, public IDataSetControl {
  QOR_CLASS(TQORZeosSelectProc, TQORZeosQLocation)
  explicit TQORZeosSelectProc(TComponent* AOwner);
  ~TQORZeosSelectProc() override;

  TZSPExec* SPExec() const noexcept { return FSPExec; }
  void SetSPExec(TZSPExec* Value);
  std::string ObjectName() const;
  void SetObjectName(const std::string& Value) override;
  std::string ProcExec() const;
  void SetProcExec(const std::string& Value);
  TStrings* GetSQL() const { return SQL(); }
  void SetSQLProp(TStrings* Value) { SetSQL(Value); }
  // The executor changed while the dataset was open.
  bool RebuildPending() const noexcept { return FRebuildPending; }
  void SetRebuildPending(bool Value) noexcept { FRebuildPending = Value; }

  std::string GetObjectName() override { return ObjectName(); }
  TClass GetFieldClass(TFieldType FieldType) const override;
  QOR_IINTERFACE_FORWARD(TQORZeosQLocation)

 protected:
  void DoBeforeOpen() override;

 private:
  TZSPExec* FSPExec;
  bool FRebuildPending = false;
};

// Parameters named "_KEY" take the stored value or the script expression KEY; any other
// parameter without a type becomes an integer Null, unless an open master has a field of its name:
// then it takes that field's value and stays unbound, so every opening takes it again.
void DefaultUntypedParams(TDataSet* DataSet);

class TQORZeosSPList : public TQORZeosSelectProc,
                       public IBatchUpdateControl,
                       public IPrimaryKeyControl,
                       public ISortedDataSet,
                       public ILookupDataSet {
  QOR_CLASS(TQORZeosSPList, TQORZeosSelectProc)
  explicit TQORZeosSPList(TComponent* AOwner);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TQORZeosSPList* MasterDataSetUpdate() const noexcept { return FMasterDataSetUpdate; }
  void SetMasterDataSetUpdate(TQORZeosSPList* Value);
  // Empty: DefaultKeyFields.
  std::string UniqueKeyFields() const;
  void SetUniqueKeyFields(const std::string& Value) { FUniqueKeyFields = Value; }
  // The list's key fields, else ID when the dataset has that field, else its first field.
  std::string DefaultKeyFields() const;
  const std::string& GroupByColumns() const noexcept { return FGroupByColumns; }
  void SetGroupByColumns(const std::string& Value) { FGroupByColumns = Value; }
  TDataSetNotifyEvent AfterBatchUpdate;
  TParams* Parameters() const { return Params(); }
  void SetParameters(TParams* Value) { Params()->Assign(Value); }

  // The list's insert, modify and delete texts into the update object (once, until the list
  // changes); a list with only an insert text gives the executor its arguments.
  void PrepareUpdateSQL();
  // Reads the data again and goes back to the posted row by its key (without the last key field
  // when the whole key is not found).
  void RelocateAfterPost();
  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  using TZQuery::Lookup;
  bool CanModify() const override;
  void DoListEvent(std::int32_t Event, std::intptr_t Info) override;
  bool HasListDesc() override;

  // IrDataSet (for each interface that begins with it).
  TDataSet* GetDataSet() override { return this; }
  void CancelUpdates() override { TInterfacedZQuery::CancelUpdates(); }
  void Requery() override { TInterfacedZQuery::Requery(); }
  void AfterReopen() override;
  void ResetCache() override {}
  // IBatchUpdateControl: rows are applied at Post, so nothing is ever pending.
  bool GetBatchUpdate() override { return FBatchUpdate; }
  void SetBatchUpdate(bool Value) override;
  void SetAfterBatchUpdate(const TDataSetNotifyEvent& Value) override { AfterBatchUpdate = Value; }
  bool HasPendingUpdates() override { return false; }
  // IPrimaryKeyControl.
  std::string GetKeyFields() override { return UniqueKeyFields(); }
  void Relocate(Variant& KeyValues) override;
  void RefreshRecord() override;
  void ReopenAtBookmark() override;
  void KeyChanged() override {}
  // ISortedDataSet.
  std::string GetIndexFieldNames() override { return IndexFieldNames(); }
  void SetIndexFieldNames(const std::string& Value) override { TZQuery::SetIndexFieldNames(Value); }
  // ILookupDataSet: the leading key fields that are parameters take their values (re-reading the
  // data when they changed); KeyFields and KeyValues keep the rest for the caller to locate.
  void Lookup(std::string& KeyFields, Variant& KeyValues, const Variant& Extra) override;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TQORZeosSelectProc::QueryInterface(iid, obj); }
  std::int32_t _AddRef() override { return TQORZeosSelectProc::_AddRef(); }
  std::int32_t _Release() override { return TQORZeosSelectProc::_Release(); }

 protected:
  void DoBeforeOpen() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void DoBeforePost() override;
  void DoBeforeDelete() override;
  void DoAfterPost() override;
  void DoAfterDelete() override;
  void DoOnNewRecord() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalOpen() override;
  void InternalRefresh() override;
  void CreateFields() override;
  // Applies what is pending and commits through the connection description (rolled back and
  // re-raised when either fails); inside a transaction guard on that description the guard does
  // both.
  void ApplyAndCommit();

 private:
  // Write (a row's post or delete) inside the connection description's transaction, begun for it
  // when none is open; a write that began it and failed ends it again.
  void WriteInDescTransaction(const std::function<void()>& Write);
  TQORZeosSPList* FMasterDataSetUpdate = nullptr;
  std::string FUniqueKeyFields;
  std::string FGroupByColumns;
  Variant FLookupValues;
  Variant FKeyValues;
  bool FBatchUpdate = false;
  bool FUpdatePrepared = false;
};

void InitQorDSProcUnit();

}  // namespace qor
