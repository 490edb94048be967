#pragma once
// The contracts through which datasets, data sources, descriptions and their live controls talk to
// each other without knowing each other's classes, and the free routines that reach a dataset
// through them, falling back to the plain dataset framework when an object offers none. Also the
// transaction guard and the delivery of a data event to any dataset.
//
// ITransactionControl, IrDataSets, IrLists, IrAliases, IrFieldList, IrListControl, IrEntryDesc and
// IrListDesc live in core/qorcls.h (the environment and script code use them); the disabled-
// controls guard lives in core/qorsys.h (the dataset steps of scripts take it too).

#include <cstdint>
#include <string>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/db/db.h"

namespace qor {

class TComponent;
class TDataSet;
class TDataSource;
class TField;
class TStream;
class TStrings;
class TParams;

// ---------------------------------------------------------------------------------------------
// Datasets and their connections.

// Shares its identifier with ISelectProc: a query for it answers the select-procedure table.
struct IMasterControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{3CC2C6BA-0588-43C7-9DA5-5C4C18E9402A}");
  static constexpr const char* Name = "IMasterControl";

 protected:
  ~IMasterControl() = default;
};

struct IConnectionRef : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{E3727C0C-5B2A-48D9-A5A7-38A55F88F9B2}");
  static constexpr const char* Name = "IConnectionRef";
  // The connection component the dataset uses; nil when none.
  virtual TComponent* GetConnection() = 0;

 protected:
  ~IConnectionRef() = default;
};

struct IDataSetRef : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{A9634E54-3D1F-4A48-A23F-51D2E62E3372}");
  static constexpr const char* Name = "IDataSetRef";
  virtual TDataSet* GetDataSet() = 0;

 protected:
  ~IDataSetRef() = default;
};

// Never queried, only inherited (no identifier).
struct IFieldRef : IDataSetRef {
  static constexpr TGUID IID = TGUID{};
  static constexpr const char* Name = "IFieldRef";
  virtual TField* GetField() = 0;

 protected:
  ~IFieldRef() = default;
};

// The stored procedure a dataset selects from: its text, name and argument text.
struct ISelectProc : IMasterControl {
  static constexpr TGUID IID = IMasterControl::IID;
  static constexpr const char* Name = "ISelectProc";
  virtual std::string GetData() = 0;
  virtual void SetData(const std::string& Value) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual std::string GetParams() = 0;
  virtual void SetParams(const std::string& Value) = 0;

 protected:
  ~ISelectProc() = default;
};

// The transaction of one connection.
struct ITrnControl : IConnectionRef {
  static constexpr TGUID IID = TGUID::Parse("{72FE3045-DFEC-4998-9FE0-7E8849A24533}");
  static constexpr const char* Name = "ITrnControl";
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual bool InTransaction() = 0;
  virtual void Rollback() = 0;

 protected:
  ~ITrnControl() = default;
};

// Declared for the identifier only: no object answers it.
struct IConnName : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{211B7972-4B89-4EE6-9C54-0BE77C4EF087}");
  static constexpr const char* Name = "IConnName";
  virtual std::string GetConnName() = 0;
  virtual void SetConnName(const std::string& Value) = 0;

 protected:
  ~IConnName() = default;
};

struct ILocationControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{84F00BF5-5A7B-40DD-B077-419AF0168AB3}");
  static constexpr const char* Name = "ILocationControl";
  virtual std::string GetListID() = 0;
  virtual void SetListID(const std::string& Value) = 0;

 protected:
  ~ILocationControl() = default;
};

// A dataset over a named database object (table, view or procedure).
struct IDataSetControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{37F1F376-6ED8-424C-B8FA-25DEB6256233}");
  static constexpr const char* Name = "IDataSetControl";
  virtual std::string GetObjectName() = 0;
  virtual void SetObjectName(const std::string& Value) = 0;

 protected:
  ~IDataSetControl() = default;
};

struct IQueryControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{67754654-A9B8-4260-B2C0-213FE8630B92}");
  static constexpr const char* Name = "IQueryControl";
  virtual std::string GetSQLText() = 0;
  virtual void SetSQLText(const std::string& Value) = 0;
  virtual void SetParamCheck(bool Value) = 0;
  virtual void Prepare() = 0;
  virtual void ExecSQL() = 0;
  virtual void PrepareSQL() = 0;

 protected:
  ~IQueryControl() = default;
};

// ---------------------------------------------------------------------------------------------
// Parameters.

// Shares its identifier with IrDataItem: a query for it answers the item's table.
struct IrDataValue : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{AD273A5E-3F43-44DA-A523-8BD90981CEC1}");
  static constexpr const char* Name = "IrDataValue";
  virtual TFieldType GetDataType() = 0;
  virtual Variant GetValue() = 0;
  virtual void SetDataType(TFieldType Value) = 0;
  virtual void SetValue(const Variant& Value) = 0;

 protected:
  ~IrDataValue() = default;
};

struct IrDataItem : IrDataValue {
  static constexpr TGUID IID = IrDataValue::IID;
  static constexpr const char* Name = "IrDataItem";
  // The position in the parameter list.
  virtual std::int32_t GetIndex() = 0;
  virtual std::string GetName() = 0;
  // -1 where the owning control keeps no sizes.
  virtual std::int32_t GetSize() = 0;
  // The value as a blob read from the stream.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SetIndex(std::int32_t Value) = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual void SetSize(std::int32_t Value) = 0;

 protected:
  ~IrDataItem() = default;
};

struct IrDataItems : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{55AF4178-CBCE-4079-BDB2-0BC53736CBF6}");
  static constexpr const char* Name = "IrDataItems";
  virtual std::int32_t GetCount() = 0;
  virtual IPtr<IrDataItem> GetItem(std::int32_t Index) = 0;
  // Nil when absent.
  virtual IPtr<IrDataItem> FindItem(const std::string& Name) = 0;
  // Raises when absent.
  virtual IPtr<IrDataItem> ItemByName(const std::string& Name) = 0;
  virtual void Clear() = 0;
  // Parses the parameters out of a statement text (creating them when DoCreate is set).
  virtual void SetParamText(const std::string& Text, bool DoCreate) = 0;

 protected:
  ~IrDataItems() = default;
};

struct IrDataParams : IrDataItems {
  static constexpr TGUID IID = TGUID::Parse("{9D072730-9017-4B59-B09A-9BC806F6FA3F}");
  static constexpr const char* Name = "IrDataParams";
  // The object that owns the parameters.
  virtual TObject* GetDataControl() = 0;

 protected:
  ~IrDataParams() = default;
};

struct IrParamDataSet : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{12C8922F-D477-4F3C-AF00-6C10356EDEA0}");
  static constexpr const char* Name = "IrParamDataSet";
  virtual IPtr<IrDataParams> GetParams() = 0;
  virtual void RefreshParams() = 0;
  virtual void ParamsChanged() = 0;

 protected:
  ~IrParamDataSet() = default;
};

// ---------------------------------------------------------------------------------------------
// Dataset behaviours.

struct IrDataSet : IDataSetRef {
  static constexpr TGUID IID = TGUID::Parse("{DD44C20A-0EFF-444A-B1DE-70CBCD050B02}");
  static constexpr const char* Name = "IrDataSet";
  virtual void CancelUpdates() = 0;
  virtual void Requery() = 0;
  virtual void AfterReopen() = 0;
  virtual void ResetCache() = 0;

 protected:
  ~IrDataSet() = default;
};

struct IBatchUpdateControl : IrDataSet {
  static constexpr TGUID IID = TGUID::Parse("{3B4AE39B-E577-41C3-AB85-0C342D8C2916}");
  static constexpr const char* Name = "IBatchUpdateControl";
  virtual bool GetBatchUpdate() = 0;
  virtual void SetBatchUpdate(bool Value) = 0;
  virtual void SetAfterBatchUpdate(const TDataSetNotifyEvent& Value) = 0;
  virtual bool HasPendingUpdates() = 0;

 protected:
  ~IBatchUpdateControl() = default;
};

// Two state flags of a table in the open transaction: a cancel runs; a cancel of an inserted
// record runs.
struct ICanceledDataSet : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{938C7866-90A3-4A3E-ADE4-86F6D1769F36}");
  static constexpr const char* Name = "ICanceledDataSet";
  virtual bool GetCanceling() = 0;
  virtual bool GetCancelingInsert() = 0;
  virtual void SetCanceling(bool Value) = 0;
  virtual void SetCancelingInsert(bool Value) = 0;

 protected:
  ~ICanceledDataSet() = default;
};

struct IPrimaryKeyControl : IrDataSet {
  static constexpr TGUID IID = TGUID::Parse("{96E725C7-B0C4-445B-8256-2582E06370DC}");
  static constexpr const char* Name = "IPrimaryKeyControl";
  // The key field names separated by ";" (empty without a key).
  virtual std::string GetKeyFields() = 0;
  // Stores the current key values into KeyValues.
  virtual void Relocate(Variant& KeyValues) = 0;
  virtual void RefreshRecord() = 0;
  // Reopens and returns to the current record.
  virtual void ReopenAtBookmark() = 0;
  virtual void KeyChanged() = 0;

 protected:
  ~IPrimaryKeyControl() = default;
};

struct ISearchDataSet : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{0D3E3B5A-5C3F-48A1-BF13-D97954F393D4}");
  static constexpr const char* Name = "ISearchDataSet";
  virtual std::string GetFilterText() = 0;
  virtual void SetFilterText(const std::string& Value) = 0;

 protected:
  ~ISearchDataSet() = default;
};

struct ILookupDataSet : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{D3FECFFB-8E5E-45FF-AD37-F5B5309B51ED}");
  static constexpr const char* Name = "ILookupDataSet";
  // Pushes the key values that are procedure parameters and re-reads when they changed.
  virtual void Lookup(std::string& KeyFields, Variant& KeyValues, const Variant& Extra) = 0;

 protected:
  ~ILookupDataSet() = default;
};

struct ISmartLookupDataSet : ILookupDataSet {
  static constexpr TGUID IID = TGUID::Parse("{CE9FCDFC-447A-406D-875F-E739FA97FADC}");
  static constexpr const char* Name = "ISmartLookupDataSet";
  virtual Variant LookupValue(const std::string& KeyFields, const Variant& KeyValues,
                              const std::string& ResultFields) = 0;
  virtual void EnsureKey(const std::string& KeyFields, const Variant& KeyValues, const Variant& Value) = 0;
  virtual void SetList(const std::string& ListName) = 0;

 protected:
  ~ISmartLookupDataSet() = default;
};

struct ISortedDataSet : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{C7FE0693-8A01-4671-BC2A-B9F104751680}");
  static constexpr const char* Name = "ISortedDataSet";
  virtual std::string GetIndexFieldNames() = 0;
  virtual void SetIndexFieldNames(const std::string& Value) = 0;

 protected:
  ~ISortedDataSet() = default;
};

// What a data source, grid or navigator allows.
struct IDataActions : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{77C248CC-EA24-44B2-8E62-807F3B211198}");
  static constexpr const char* Name = "IDataActions";
  virtual bool CanDelete() = 0;
  virtual bool CanEdit() = 0;
  virtual bool CanInsert() = 0;

 protected:
  ~IDataActions() = default;
};

struct ILookupQuery : IrDataSet {
  static constexpr TGUID IID = TGUID::Parse("{C7FCE721-40C4-4E3D-A2AF-D54F6DAB826F}");
  static constexpr const char* Name = "ILookupQuery";
  virtual void RequeryIfFields() = 0;

 protected:
  ~ILookupQuery() = default;
};

// ---------------------------------------------------------------------------------------------
// Descriptions of the data dictionary.

struct IrLinkDesc : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{9AF68C93-51AF-4072-BDDA-9066BAAEF902}");
  static constexpr const char* Name = "IrLinkDesc";
  virtual std::string GetDisplayFieldNames() = 0;
  virtual std::string GetListID() = 0;

 protected:
  ~IrLinkDesc() = default;
};

struct IrFieldDesc : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{CD54CAFA-6569-4A66-9A30-0EA09AAB5678}");
  static constexpr const char* Name = "IrFieldDesc";
  virtual std::string GetName() = 0;
  virtual std::string GetCaption() = 0;

 protected:
  ~IrFieldDesc() = default;
};

struct IrCellDesc : IrFieldDesc {
  static constexpr TGUID IID = TGUID::Parse("{D65C544C-88BC-464F-8CA1-D628F1EC6936}");
  static constexpr const char* Name = "IrCellDesc";
  virtual std::string GetTitle() = 0;
  virtual std::string GetCellStyle(std::int32_t StyleIndex) = 0;

 protected:
  ~IrCellDesc() = default;
};

struct IrFlippedCellDesc : IrCellDesc {
  static constexpr TGUID IID = TGUID::Parse("{F9298C42-F8EA-448B-BCA1-D7F8CF408E24}");
  static constexpr const char* Name = "IrFlippedCellDesc";

 protected:
  ~IrFlippedCellDesc() = default;
};

struct IrSearchCellDesc : IrCellDesc {
  static constexpr TGUID IID = TGUID::Parse("{11E2733E-3D45-411B-8CD9-B082A3BB7827}");
  static constexpr const char* Name = "IrSearchCellDesc";

 protected:
  ~IrSearchCellDesc() = default;
};

// Declared for the identifiers only: no class answers them.
struct IrViewDesc : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{494BCE63-76C9-4A2E-AC20-12735C6DC665}");
  static constexpr const char* Name = "IrViewDesc";

 protected:
  ~IrViewDesc() = default;
};

struct IrColumnDesc : IrViewDesc {
  static constexpr TGUID IID = TGUID::Parse("{F7CE4728-4AE9-4FFB-8843-B3E11AA5935A}");
  static constexpr const char* Name = "IrColumnDesc";

 protected:
  ~IrColumnDesc() = default;
};

struct IrDisplayedFieldDesc : IrFieldDesc {
  static constexpr TGUID IID = TGUID::Parse("{282D0068-D311-4AF1-87A1-2EC84F0DC637}");
  static constexpr const char* Name = "IrDisplayedFieldDesc";
  // The description itself as IrFlippedCellDesc when Flipped, else as IrCellDesc.
  virtual IPtr<IrCellDesc> GetCellDesc(bool Flipped) = 0;
  virtual std::string GetFieldHint() = 0;
  virtual std::int32_t GetImageDisplay() = 0;
  // The description's name=value parameters.
  virtual TStrings* GetParamValues() = 0;

 protected:
  ~IrDisplayedFieldDesc() = default;
};

struct IrSearchFieldDesc : IrFieldDesc {
  static constexpr TGUID IID = TGUID::Parse("{5798AAF2-796E-47D9-8568-AF6B20FB40FE}");
  static constexpr const char* Name = "IrSearchFieldDesc";
  virtual bool GetSearch() = 0;

 protected:
  ~IrSearchFieldDesc() = default;
};

struct IrPropDesc : IrSearchFieldDesc {
  static constexpr TGUID IID = TGUID::Parse("{5FFC8C15-CB68-45A9-AAFC-9F1B1F2EAF1C}");
  static constexpr const char* Name = "IrPropDesc";
  virtual bool GetChanged() = 0;
  virtual void SetChanged(bool Value) = 0;
  virtual bool GetMarked() = 0;
  virtual void SetMarked(bool Value) = 0;
  virtual IPtr<IrLinkDesc> GetLinkDesc() = 0;
  virtual std::string GetParentFieldName() = 0;
  virtual std::string GetLinkFieldName() = 0;

 protected:
  ~IrPropDesc() = default;
};

// ---------------------------------------------------------------------------------------------
// Field and property controls.

struct IrFieldControl : IFieldRef {
  static constexpr TGUID IID = TGUID::Parse("{93817017-9951-430C-BB6E-173FB77C19D9}");
  static constexpr const char* Name = "IrFieldControl";
  // "(Field = nil)" when no field is bound.
  virtual std::string GetFieldName() = 0;
  virtual bool IsBound() = 0;
  virtual bool IsAvailable() = 0;

 protected:
  ~IrFieldControl() = default;
};

struct IrPropControl : IrFieldControl {
  static constexpr TGUID IID = TGUID::Parse("{4244F259-8FB5-4A96-93EF-A589ADD4C697}");
  static constexpr const char* Name = "IrPropControl";
  virtual std::string GetCaption() = 0;
  virtual std::string GetParentFieldName() = 0;
  virtual IPtr<IrPropDesc> GetPropDesc() = 0;
  virtual bool GetSearch() = 0;
  virtual IPtr<IrFieldDesc> GetFieldDesc() = 0;
  virtual bool HasStoredDesc() = 0;
  virtual std::int32_t GetDisplayWidth(const std::string& AView) = 0;
  virtual TObject* GetPropControl() = 0;
  virtual TObject* GetPropDescObject() = 0;
  virtual bool GetVisible() = 0;
  virtual bool GetReadOnly() = 0;

 protected:
  ~IrPropControl() = default;
};

// The state of a table in the open transaction: ICanceledDataSet's flags and the whole flag set.
struct ITableDesc : ICanceledDataSet {
  static constexpr TGUID IID = TGUID::Parse("{B6957986-C38D-4351-B3ED-9904CE85A932}");
  static constexpr const char* Name = "ITableDesc";
  // Changed inside the open transaction.
  virtual bool GetModified() = 0;
  virtual void SetModified(bool Value) = 0;
  virtual std::int32_t GetFlags() = 0;
  virtual bool HasFlag(std::int32_t Bit) = 0;
  virtual void SetFlag(std::int32_t Bit, bool Value) = 0;
  // True when the bit was clear before.
  virtual bool IncludeFlag(std::int32_t Bit) = 0;
  // True when the bit was set before.
  virtual bool ExcludeFlag(std::int32_t Bit) = 0;

 protected:
  ~ITableDesc() = default;
};

// ISmartLookupDataSet's four methods under an identifier of their own.
struct IHidenDataSet : ISmartLookupDataSet {
  static constexpr TGUID IID = TGUID::Parse("{50197DAB-02B9-44CD-823F-6828FE772C3E}");
  static constexpr const char* Name = "IHidenDataSet";

 protected:
  ~IHidenDataSet() = default;
};

// ---------------------------------------------------------------------------------------------
// Savepoints of an object's connections, so that a guarded operation that fails inside a
// transaction the user keeps open undoes only its own work. The connection description answers it
// beside ITransactionControl.
struct ITrnSavepoints : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6B0E5C52-3F1D-4C8A-9E27-0D4A58C1B7E3}");
  static constexpr const char* Name = "ITrnSavepoints";
  // A transaction is open on the object's connections.
  virtual bool InTransaction() = 0;
  virtual void Savepoint(const std::string& Name) = 0;
  virtual void RollbackToSavepoint(const std::string& Name) = 0;
  virtual void ReleaseSavepoint(const std::string& Name) = 0;

 protected:
  ~ITrnSavepoints() = default;
};

// The transaction guard's own operation: the guarded work succeeded.
struct ITrnAutoSave : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{9D3A7B14-6E02-4F5B-A1C8-27E4B6D05F91}");
  static constexpr const char* Name = "ITrnAutoSave";
  // Commits (an error goes to the caller, and the guard then undoes as after any failure).
  virtual void Commit() = 0;

 protected:
  ~ITrnAutoSave() = default;
};

// A transaction started for one operation. Commit ends it; released without a commit (the
// operation failed), it undoes that operation's work: the transaction it started is rolled back;
// inside a transaction that was already open, the work is rolled back to the savepoint taken at
// the start (without ITrnSavepoints, which would tell the two apart, the transaction is rolled
// back). Nothing leaves its destructor.
class TTrnAutoSave : public TInterfacedObject, public ITrnAutoSave {
  QOR_CLASS(TTrnAutoSave, TInterfacedObject)
  // Starts the transaction (and takes the savepoint) at once.
  explicit TTrnAutoSave(ITransactionControl* ATrn, ITrnSavepoints* ASavepoints);
  ~TTrnAutoSave() override;
  void Commit() override;
  bool Committed() const noexcept { return FDone; }
  const std::string& SavepointName() const noexcept { return FSavepoint; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)

 private:
  IPtr<ITransactionControl> FTrn;
  IPtr<ITrnSavepoints> FSavepoints;
  std::string FSavepoint;  // empty: the guard started the transaction itself
  bool FDone = false;
};

// ---------------------------------------------------------------------------------------------
// Routines.

// False for nil; the dataset's (data source's) IDataActions when offered; else true (the data
// source routines then ask its dataset).
bool DataSetCanDelete(TDataSet* DataSet);
bool DataSetCanEdit(TDataSet* DataSet);
bool DataSetCanInsert(TDataSet* DataSet);
bool DataSourceCanDelete(TDataSource* DataSource);
// An empty dataset is editable only where a record may be inserted.
bool DataSourceCanEdit(TDataSource* DataSource);
bool DataSourceCanInsert(TDataSource* DataSource);

bool FindListControl(TObject* Obj, IPtr<IrListControl>& Intf);
bool FindPropControl(TObject* Obj, IPtr<IrPropControl>& Intf);

// Default when it is not ftUnknown; else the field type of the Variant's type.
TFieldType VarTypeToFieldType(const Variant& V, TFieldType Default);
// The parameter's type is VarTypeToFieldType(V, DataType) and its value equals V (arrays element
// by element).
bool SameParamValue(IrDataValue* Param, const Variant& V, TFieldType DataType);

// Delivers the data event through the dataset's own dispatch; nothing for nil.
void DataSetDataEvent(TDataSet* DataSet, TDataEvent Event, std::intptr_t Info);
void DataSetDataEvent(TDataSet* DataSet, TDataEvent Event, TObject* Info);
// The dataset's master data source; nil for nil.
TDataSource* GetDataSetDataSource(TDataSet* DataSet);
// Through the dataset's IrListControl when offered, else the dataset's own.
TField* FindDataSetField(TDataSet* DataSet, const std::string& FieldName);
TField* DataSetFieldByName(TDataSet* DataSet, const std::string& FieldName);
// The first field whose description carries the parameter Name with the value Value (letter case
// ignored); nil when none.
TField* FindFieldByParam(TDataSet* DataSet, const std::string& Name, const std::string& Value);
// The named parameter through IrParamDataSet; nil without the interface or the parameter.
bool GetDataSetParam(TDataSet* DataSet, const std::string& Name, IPtr<IrDataItem>& Item);
// Writes the dataset's named parameter into the field; false (field untouched) without it.
bool AssignParamToField(TField* Field, TDataSet* DataSet, const std::string& Name);

// With ITransactionControl on the object (or reached from it through GetIntfEx): starts the
// transaction and hands out the guard; else Guard is nil and nothing starts.
void BeginTrnAutoSave(TObject* Obj, IPtr<ITrnAutoSave>& Guard);
// Commits through the guard and drops it; nothing for a nil guard.
void EndTrnAutoSave(IPtr<ITrnAutoSave>& Guard);
// A guard is open on Trn: work done inside it is one unit, so a dataset's own commit after each
// posted or deleted record waits for the guard's, and its own undo is the guard's.
bool InTrnAutoSave(ITransactionControl* Trn);

// The hint of a procedure statement cell of the list editor (field, list, tag, number); nil until
// the parameter helpers install theirs.
using TParamHintFunc = std::string (*)(TField* CallField, const std::string& ListID, std::int32_t Tag, std::int32_t Number);
extern TParamHintFunc ParamHintHook;

// Unit start-up: registers the classes.
void InitQorDBIntfUnit();

}  // namespace qor
