#pragma once
// The generic layer of the data layer's descriptions (aliases, connections, datasets and their
// fields, with free name=value parameters) and of the controls that bind them to live objects:
// field, dataset, parameter, location and connection controls. Also the small lookup cache.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/qorclasses.h"
#include "data/qordbintf.h"

namespace qor {

class TStringList;
class TDataSetDesc;
class TConnectionDesc;
class TConnectionControls;
class TDataSetControl;
class TDBControl;

// ---------------------------------------------------------------------------------------------
// Descriptions.

// A description with free parameters, as name=value lines.
class TParametrizedObjectDesc : public TDisplayedObjectDesc {
  QOR_CLASS(TParametrizedObjectDesc, TDisplayedObjectDesc)
  explicit TParametrizedObjectDesc(TCollection* Collection) : TDisplayedObjectDesc(Collection) {}
  ~TParametrizedObjectDesc() override;
  // Made on first use.
  TStrings* ParamValues();
  // The lines as one text; empty (and nothing made) while the list was never made.
  std::string ParamValuesStr() const;
  bool HasParamValues() const noexcept { return FParamValues != nullptr; }
  std::string GetParamValue(const std::string& Name) const;
  // An empty value removes the line.
  void SetParamValue(const std::string& Name, const std::string& Value);

 private:
  TStringList* FParamValues = nullptr;
};

class TFieldDescList;

class TFieldDesc : public TParametrizedObjectDesc {
  QOR_CLASS(TFieldDesc, TParametrizedObjectDesc)
  explicit TFieldDesc(TCollection* Collection) : TParametrizedObjectDesc(Collection) {}
  TFieldDescList* Collection() const;
  // Every open dataset showing a field bound to this description gets deLayoutChange (when the
  // layout changed) or deDataSetChange, with Info.
  virtual void NotifyChanged(std::intptr_t Info, bool LayoutChanged);
};

class TDBAliasDesc : public TParametrizedObjectDesc {
  QOR_CLASS(TDBAliasDesc, TParametrizedObjectDesc)
  explicit TDBAliasDesc(TCollection* Collection) : TParametrizedObjectDesc(Collection) {}
  // Descendants may make the description on first read.
  virtual TConnectionDesc* ConnDesc() const { return FConnDesc; }
  void SetConnDesc(TConnectionDesc* Value) noexcept { FConnDesc = Value; }

 private:
  TConnectionDesc* FConnDesc = nullptr;
};

// A database object (table, view, procedure).
class TDBObjectDesc : public TObjectDesc {
  QOR_CLASS(TDBObjectDesc, TObjectDesc)
  explicit TDBObjectDesc(TCollection* Collection) : TObjectDesc(Collection) {}
};

class TFieldDescList : public TObjectDescList {
  QOR_CLASS(TFieldDescList, TObjectDescList)
  TFieldDescList(TDataSetDesc* AOwner, TClass ItemClass) : TObjectDescList(ItemClass), FOwner(AOwner) {}
  TDataSetDesc* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const override;
  TFieldDesc* Items(int Index) const { return static_cast<TFieldDesc*>(TObjectDescList::Items(Index)); }

 private:
  TDataSetDesc* FOwner;
};

class TDataSetDesc : public TDisplayedObjectDesc {
  QOR_CLASS(TDataSetDesc, TDisplayedObjectDesc)
  explicit TDataSetDesc(TCollection* Collection) : TDisplayedObjectDesc(Collection) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TDBAliasDesc* AliasDesc() const noexcept { return FAliasDesc; }
  void SetAliasDesc(TDBAliasDesc* Value) noexcept { FAliasDesc = Value; }
  TFieldDescList* Props() const noexcept { return FProps; }
  TDBObjectDesc* TableDesc() const noexcept { return FTableDesc; }
  void SetTableDesc(TDBObjectDesc* Value) noexcept { FTableDesc = Value; }

 protected:
  // Descendants give their own list and item classes.
  virtual TFieldDescList* CreateProps();

 private:
  TDBAliasDesc* FAliasDesc = nullptr;
  TFieldDescList* FProps = nullptr;
  TDBObjectDesc* FTableDesc = nullptr;
};

class TDataSetDescList : public TObjectDescList {
  QOR_CLASS(TDataSetDescList, TObjectDescList)
  explicit TDataSetDescList(TClass ItemClass = TDataSetDesc::StaticClass()) : TObjectDescList(ItemClass) {}
};

class TConnectionDesc : public TDisplayedObjectDesc {
  QOR_CLASS(TConnectionDesc, TDisplayedObjectDesc)
  explicit TConnectionDesc(TCollection* Collection) : TDisplayedObjectDesc(Collection) {}
  TConnectionControls* ObjectControls() const;
  // The connection of the first control (collection order) whose connection is of Cls.
  TComponent* FindConnectionOfClass(TClass Cls) const;
  // A control is bound to exactly that connection.
  bool HasConnection(TObject* Connection) const;

 protected:
  TObjectControls* CreateObjectControls() override;
};

// ---------------------------------------------------------------------------------------------
// Controls.

// The control of a field: found from the field through IFieldControl.
struct IFieldControl : IrFieldControl {
  static constexpr TGUID IID = TGUID::Parse("{B7722581-5C98-4CDC-B358-52671C26A6E9}");
  static constexpr const char* Name = "IFieldControl";
  virtual class TFieldControl* GetFieldControl() = 0;

 protected:
  ~IFieldControl() = default;
};

class TFieldControl : public TObjectControl, public IFieldControl {
  QOR_CLASS(TFieldControl, TObjectControl)
  explicit TFieldControl(TCollection* Collection) : TObjectControl(Collection) {}
  // Binds the field and registers the control with the dataset control under the field's name.
  static TFieldControl* Create(TDataSetControl* DataSetControl, TField* Field);
  template <class T>
  static T* CreateFieldControl(TDataSetControl* DataSetControl, TField* Field) {
    T* c = CreateFor<T>(Field);
    static_cast<TFieldControl*>(c)->Register(DataSetControl);
    return c;
  }

  TField* GetField() override;
  TDataSet* GetDataSet() override;
  std::string GetFieldName() override;
  bool IsBound() override;
  bool IsAvailable() override;
  TFieldControl* GetFieldControl() override { return this; }
  std::string FieldName() { return GetFieldName(); }

  TDataSetControl* DataSetControl() const noexcept { return FDataSetControl; }
  // Leaves its dataset control's list.
  void BeforeDestruction() override;

  void Assign(TPersistent* Source) override;
  QOR_IINTERFACE_FORWARD(TObjectControl)

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  friend class TDataSetControl;
  void Register(TDataSetControl* DataSetControl);
  TDataSetControl* FDataSetControl = nullptr;
  const TComponent* FRegisteredField = nullptr;  // compared only: it may be gone
};

// The field control of a field; nil when it has none.
TFieldControl* FindFieldControl(TField* Field);

class TDataSetControl : public TObjectControl {
  QOR_CLASS(TDataSetControl, TObjectControl)
  explicit TDataSetControl(TCollection* Collection);
  ~TDataSetControl() override;
  // Frees the field controls no description owns; the others only leave the list.
  void BeforeDestruction() override;
  static TDataSetControl* Create(TDataSet* DataSet) { return CreateFor<TDataSetControl>(DataSet); }

  TDataSet* GetDataSet() const;
  bool Active() const;
  TFastStringList* FieldControls() const noexcept { return FFieldControls; }
  TFieldControl* FindFieldControl(const std::string& FieldName) const;
  // A list event of the dataset (the list controls react).
  virtual void ListEvent(std::int32_t Event, std::intptr_t Info);
  // A field of the dataset that goes takes its field control with it.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TFieldControl;
  TFastStringList* FFieldControls;
};

// The parameter model: parameters are the items of a collection the descendant names, handed out
// as IrDataItem through TDataParam.
class TDBControl : public TDataSetControl, public IrDataParams {
  QOR_CLASS(TDBControl, TDataSetControl)
  explicit TDBControl(TCollection* Collection) : TDataSetControl(Collection) {}
  static TDBControl* Create(TDataSet* DataSet) { return CreateFor<TDBControl>(DataSet); }

  bool ParamsChanged() const noexcept { return FParamsChanged; }
  void SetParamsChanged(bool Value) noexcept { FParamsChanged = Value; }

  // The dataset's connection through its IConnectionRef; nil without one.
  virtual TComponent* GetConnection();
  // Binds the dataset to the alias's connection (descendants).
  virtual void Connect() {}
  virtual TFieldType GetParamDataType(TCollectionItem* Param);
  virtual std::string GetParamName(TCollectionItem* Param);
  virtual std::int32_t GetParamSize(TCollectionItem* Param);
  virtual Variant GetParamValue(TCollectionItem* Param);
  virtual void LoadParamFromStream(TCollectionItem* Param, TStream* Stream);
  virtual void SetParamDataType(TCollectionItem* Param, TFieldType Value);
  virtual void SetParamSize(TCollectionItem* Param, std::int32_t Value);
  virtual void SetParamName(TCollectionItem* Param, const std::string& Value);
  virtual void SetParamValue(TCollectionItem* Param, const Variant& Value);
  // The item at Index (the collection's index error outside it); nil without a collection.
  virtual TCollectionItem* GetParam(std::int32_t Index);
  // The dataset's parameter collection; nil here.
  virtual TCollection* GetParams();
  virtual std::int32_t GetParamCount();
  virtual IPtr<IrDataItem> GetItem(std::int32_t Index) override;
  virtual IPtr<IrDataItem> FindItem(const std::string& Name) override;
  virtual IPtr<IrDataItem> ItemByName(const std::string& Name) override;
  virtual void ClearParams();
  // Letter case ignored; nil when none.
  virtual TCollectionItem* FindParam(const std::string& Name);
  // The dataset framework's error for a missing parameter.
  virtual TCollectionItem* ParamByName(const std::string& Name);
  void SetParamText(const std::string& Text, bool DoCreate) override;
  virtual IPtr<IrDataItem> WrapParam(TCollectionItem* Param);

  // IrDataParams.
  std::int32_t GetCount() override { return GetParamCount(); }
  void Clear() override { ClearParams(); }
  TObject* GetDataControl() override { return this; }
  QOR_IINTERFACE_FORWARD(TDataSetControl)

 private:
  bool FParamsChanged = true;
};

// One parameter of a TDBControl as IrDataItem. Made on each request; it must not outlive its
// control.
class TDataParam : public TInterfacedObject, public IrDataItem {
  QOR_CLASS(TDataParam, TInterfacedObject)
  TDataParam(TDBControl* AControl, TCollectionItem* AParam) : FParam(AParam), FControl(AControl) {}
  TCollectionItem* Param() const noexcept { return FParam; }
  TDBControl* Control() const noexcept { return FControl; }

  TFieldType GetDataType() override { return FControl->GetParamDataType(FParam); }
  Variant GetValue() override { return FControl->GetParamValue(FParam); }
  void SetDataType(TFieldType Value) override { FControl->SetParamDataType(FParam, Value); }
  void SetValue(const Variant& Value) override;
  std::int32_t GetIndex() override { return FParam->Index(); }
  std::string GetName() override { return FControl->GetParamName(FParam); }
  std::int32_t GetSize() override { return FControl->GetParamSize(FParam); }
  void LoadFromStream(TStream* Stream) override { FControl->LoadParamFromStream(FParam, Stream); }
  void SetIndex(std::int32_t Value) override { FParam->SetIndex(Value); }
  void SetName(const std::string& Value) override { FControl->SetParamName(FParam, Value); }
  void SetSize(std::int32_t Value) override { FControl->SetParamSize(FParam, Value); }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)

 private:
  TCollectionItem* FParam;
  TDBControl* FControl;
};

enum TQORDBControlOption : std::uint8_t { dcoFixedObjectName, dcoFixedDatabaseName, dcoFixedSessionName };
using TQORDBControlOptions = TSet<TQORDBControlOption>;

// The bits of TLocationControl's flag set.
enum : std::int32_t {
  lcfRebinding = 0,       // a rebinding runs: binding requests meanwhile are ignored
  lcfModified = 1,        // the table changed inside the open transaction
  lcfNewRecord = 4,       // a new record is being filled
  lcfCanceling = 5,       // a cancel runs
  lcfCancelingInsert = 6  // a cancel of an inserted record runs
};

// Binds the dataset to an alias and, through the dataset description, to a database object.
class TLocationControl : public TDBControl, public ITableDesc {
  QOR_CLASS(TLocationControl, TDBControl)
  explicit TLocationControl(TCollection* Collection) : TDBControl(Collection) {}
  static TLocationControl* Create(TDataSet* DataSet) { return CreateFor<TLocationControl>(DataSet); }

  bool ActiveList() const noexcept { return FActiveList; }
  void SetActiveList(bool Value) noexcept { FActiveList = Value; }
  TQORDBControlOptions Options() const noexcept { return FOptions; }
  void SetOptions(TQORDBControlOptions Value) noexcept { FOptions = Value; }
  // The display name of the bound description; empty when unbound.
  std::string ListName() const;

  TDBAliasDesc* GetDBAliasDesc() const;
  TDataSetDesc* GetDataSetDesc() const;
  TConnectionDesc* GetConnDesc() const;
  virtual std::string GetObjectName();
  // Binds to the description of that name, then the dataset (opening it when it was open or
  // ActiveList is set); true when an alias description is then bound.
  virtual bool OpenList(const std::string& Name);
  // Rebinds the dataset without opening it, unless a rebinding runs.
  void RefreshBinding();
  // dePropertyChange with the dataset as info, unless a rebinding runs.
  void NotifyPropertyChange();
  // Binds the dataset to the bound alias and object; false (dataset closed) without an alias.
  bool BindDataSet(bool Open);
  // Gives the dataset the object name and the alias's connection where they differ.
  void RebindDataSet(const std::string& ObjectName, bool Open);

  void Assign(TPersistent* Source) override;

  // ICanceledDataSet and ITableDesc.
  bool GetCanceling() override { return HasFlag(lcfCanceling); }
  bool GetCancelingInsert() override { return HasFlag(lcfCancelingInsert); }
  void SetCanceling(bool Value) override { SetFlag(lcfCanceling, Value); }
  void SetCancelingInsert(bool Value) override { SetFlag(lcfCancelingInsert, Value); }
  bool GetModified() override { return HasFlag(lcfModified); }
  void SetModified(bool Value) override { SetFlag(lcfModified, Value); }
  std::int32_t GetFlags() override { return std::int32_t(FFlags); }
  bool HasFlag(std::int32_t Bit) override;
  void SetFlag(std::int32_t Bit, bool Value) override;
  bool IncludeFlag(std::int32_t Bit) override;
  bool ExcludeFlag(std::int32_t Bit) override;
  QOR_IINTERFACE_FORWARD(TDBControl)

 private:
  bool FActiveList = false;
  std::uint32_t FFlags = 0;
  TQORDBControlOptions FOptions;
};

// Binds a connection description to a live connection.
class TConnectionControl : public TObjectControl {
  QOR_CLASS(TConnectionControl, TObjectControl)
  explicit TConnectionControl(TCollection* Collection) : TObjectControl(Collection) {}
  TComponent* GetConnectionObject() const noexcept { return Component(); }
  bool HasConnectionObject() const noexcept { return HasComponent(); }
  // The connection's state and datasets: the concrete connection control answers them.
  virtual bool GetConnected();
  virtual TDataSet* GetDataSet(std::int32_t Index);
  virtual std::int32_t GetDataSetCount();

 protected:
  [[noreturn]] void AbstractError(const char* Method) const;
};

class TConnectionControls : public TObjectControls {
  QOR_CLASS(TConnectionControls, TObjectControls)
  TConnectionControls(TObjectDesc* AObjectDesc, TClass ControlClass) : TObjectControls(AObjectDesc, ControlClass) {}
  TConnectionControl* Items(int Index) const { return static_cast<TConnectionControl*>(TObjectControls::Items(Index)); }
};

// ---------------------------------------------------------------------------------------------
// The lookup cache: a key (one value, or a Variant array for a compound key) to the looked-up
// value(s), most recently used near the end, searched from the end.

struct TQORLookupEntry {
  Variant Key;
  Variant Value;  // written by the owner after Add
};

class TQORLookupList : public TObject {
  QOR_CLASS(TQORLookupList, TObject)
  // KeyFields: the key field names separated by ";".
  explicit TQORLookupList(const std::string& AKeyFields);
  ~TQORLookupList() override;

  TQORLookupEntry* Add(const Variant& Key);
  // Nil for an empty or Null key or a key not cached. A hit more than 50 places before the end
  // moves to the end.
  TQORLookupEntry* Find(const Variant& Key);
  void TryGetValue(const Variant& Key, bool& Found, Variant& Value);
  // The index of the value field; a new name clears the cache (the shape of the values changes).
  std::int32_t AddField(const std::string& Name);
  // Frees every entry unless KeepOnClear is set; resets KeepOnClear either way.
  void Clear();

  std::int32_t KeyCount() const noexcept { return FKeyCount; }
  const std::string& KeyFields() const noexcept { return FKeyFields; }
  const std::string& FieldNamesText() const noexcept { return FFieldNamesText; }
  TStrings* FieldNames() const;  // nil before the first AddField
  std::int32_t Count() const noexcept { return std::int32_t(FEntries.size()); }
  TQORLookupEntry* Entries(std::int32_t Index) const { return FEntries.at(std::size_t(Index)).get(); }
  bool KeepOnClear = false;

 private:
  bool SameKey(const Variant& A, const Variant& B) const;
  TStringList* FFieldNames = nullptr;
  std::int32_t FKeyCount;
  std::string FKeyFields;
  std::vector<std::unique_ptr<TQORLookupEntry>> FEntries;
  std::string FFieldNamesText;
};

class TQORCacheList : public TQORLookupList {
  QOR_CLASS(TQORCacheList, TQORLookupList)
  using TQORLookupList::TQORLookupList;
};

// Unit start-up: registers the classes.
void InitQorDBClassesUnit();

}  // namespace qor
