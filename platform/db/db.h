#pragma once
// The dataset framework: TDataSet with its window of record buffers and its states, fields of every
// kind, field definitions, data sources and data links. Data access libraries and the in-memory
// dataset derive from TDataSet and supply the cursor (GetRecord, bookmarks, field data); the rest
// (navigation, editing, events in their classic order, calculated and lookup fields, the record
// window grids draw through) lives here.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "platform/db/fieldtype.h"
#include "platform/rtl/variant.h"

namespace qor {

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFields;
class TFieldDefs;
class TParam;
class TParams;
class TStream;
class TStrings;
class TMasterParamsLink;
class TFilterExpr;

enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState : std::uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
  dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// The data events; Info carries a field (deFieldChange, deFocusControl) or a count (deDataSetScroll).
enum TDataEvent : std::uint8_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
  deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl,
  deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};

enum TLocateOption : std::uint8_t { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeFlag : std::uint8_t { rmExact, rmCenter };
using TResyncMode = TSet<TResyncModeFlag>;
enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };
enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

// A bookmark: the cursor's bytes for one record; empty is no bookmark.
using TBookmark = std::string;

// Events.
struct TDataSetNotifyEvent : TEvent<void(TDataSet*)> {
  using TEvent::TEvent;
};
struct TDataSetErrorEvent : TEvent<void(TDataSet*, EDatabaseError&, TDataAction&)> {
  using TEvent::TEvent;
};
struct TFilterRecordEvent : TEvent<void(TDataSet*, bool&)> {
  using TEvent::TEvent;
};
struct TFieldNotifyEvent : TEvent<void(TField*)> {
  using TEvent::TEvent;
};
struct TFieldGetTextEvent : TEvent<void(TField*, std::string&, bool)> {
  using TEvent::TEvent;
};
struct TFieldSetTextEvent : TEvent<void(TField*, const std::string&)> {
  using TEvent::TEvent;
};
struct TDataChangeEvent : TEvent<void(TObject*, TField*)> {
  using TEvent::TEvent;
};

// Raises EDatabaseError; with a component, its name leads the message ("Query1: ...").
[[noreturn]] void DatabaseError(const std::string& message, TComponent* component = nullptr);

// How a field type's values travel through GetFieldData/SetFieldData (the native buffer form):
// texts and bytes as std::string; 32-bit integers (Smallint, Integer, Word, AutoInc); 64-bit
// integers; bool; double (Float, Currency, FMTBcd and every date/time type, as TDateTime);
// BCD as currency scaled by 10,000 in an int64; Variant for ftVariant.
enum class TNativeKind : std::uint8_t { None, Str, I32, I64, Bool, Dbl, Cur, Var };
TNativeKind NativeKindOf(TFieldType t) noexcept;
// The value of a native buffer of the type as a Variant (nil data: Null).
Variant NativeToVariant(TFieldType type, const void* data);
// "A;B; C" as trimmed names.
std::vector<std::string> SplitFieldNames(std::string_view names);
// True when the field's value (in the dataset's current state) matches a key by the rules of
// Locate: Null matches null; texts compare whole or by prefix, with or without letter case.
bool LocateMatches(TField* f, const Variant& key, TLocateOptions options);
// The same with the key's text made once by the caller (VarToStr of the key), for scans.
bool LocateMatches(TField* f, const Variant& key, const std::string& keyText, TLocateOptions options);

// ---------------------------------------------------------------------------------------------
// Field definitions: what the cursor offers, from which default fields are made.
class TFieldDef : public TCollectionItem {
  QOR_CLASS(TFieldDef, TCollectionItem)
  explicit TFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}
  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& v) { FName = v; }
  TFieldType DataType() const noexcept { return FDataType; }
  void SetDataType(TFieldType v) { FDataType = v; }
  int Size() const noexcept { return FSize; }
  void SetSize(int v) { FSize = v; }
  int Precision() const noexcept { return FPrecision; }
  void SetPrecision(int v) { FPrecision = v; }
  bool Required() const noexcept { return FRequired; }
  void SetRequired(bool v) { FRequired = v; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  int FieldNo() const { return Index() + 1; }
  std::string GetDisplayName() const override { return FName; }
  void Assign(TPersistent* Source) override;
  // A field of the class the dataset chooses for the type, owned by Owner.
  TField* CreateField(TComponent* Owner);

 private:
  std::string FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  bool FRequired = false;
  bool FReadOnly = false;
};

class TFieldDefs : public TOwnedCollection {
  QOR_CLASS(TFieldDefs, TOwnedCollection)
  explicit TFieldDefs(TPersistent* AOwner) : TOwnedCollection(AOwner, TFieldDef::StaticClass()) {}
  TFieldDef* Items(int index) const { return static_cast<TFieldDef*>(TOwnedCollection::Items(index)); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TOwnedCollection::Add()); }
  // A duplicate name raises EDatabaseError "Duplicate field name '%s'".
  TFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
  int IndexOf(std::string_view name) const;  // letter case ignored; -1 when absent
  TFieldDef* Find(std::string_view name) const;  // raises "Field '%s' not found"
  bool Updated() const noexcept { return FUpdated; }
  void SetUpdated(bool v) noexcept { FUpdated = v; }
  TDataSet* DataSet() const;

 private:
  bool FUpdated = false;
};

// ---------------------------------------------------------------------------------------------
// TFields: the dataset's ordered list of fields. The fields are components owned elsewhere (the
// dataset for default fields, a form or data module for persistent ones); the list only refers.
class TFields : public TObject {
  QOR_CLASS(TFields, TObject)
  explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  int Count() const noexcept { return int(FList.size()); }
  TField* Fields(int index) const;  // EListError out of range
  TField* operator[](int index) const { return Fields(index); }
  TField* FindField(std::string_view name) const;   // letter case ignored; nil when absent
  TField* FieldByName(std::string_view name) const;  // raises "Field '%s' not found"
  TField* FieldByNumber(int fieldNo) const;
  int IndexOf(const TField* f) const;
  TDataSet* DataSet() const noexcept { return FDataSet; }
  const std::vector<TField*>& List() const noexcept { return FList; }
  auto begin() const noexcept { return FList.begin(); }
  auto end() const noexcept { return FList.end(); }

 private:
  friend class TField;
  friend class TDataSet;
  void Add(TField* f);
  void Remove(TField* f);
  void Move(int from, int to);
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

// ---------------------------------------------------------------------------------------------
// TField: one column of the current record.
class TField : public TComponent {
  QOR_CLASS(TField, TComponent)
  explicit TField(TComponent* AOwner);
  ~TField() override;
  // Leaves its dataset while still whole.
  void BeforeDestruction() override;
  // Remembers the alignment and size its class sets up, the defaults of its form text.
  void AfterConstruction() override;
  // In form texts a persistent field stands inside its dataset's block.
  bool HasParent() const override { return true; }
  // A form text keeps only what differs from the class's own set-up.
  bool IsAlignmentStored() const noexcept { return FAlignment != FDefaultAlignment; }
  bool IsSizeStored() const noexcept { return FSize != FDefaultSize; }
  bool IsDisplayLabelStored() const noexcept { return !FDisplayLabel.empty(); }
  bool IsDisplayWidthStored() const noexcept { return FDisplayWidth > 0; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  TDataSet* DataSet() const noexcept { return FDataSet; }
  // Joins the dataset's field list. Data fields join a closed dataset only; calculated and lookup
  // fields may join an open one.
  void SetDataSet(TDataSet* Value);
  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& Value);
  TFieldType DataType() const noexcept { return FDataType; }
  TFieldKind FieldKind() const noexcept { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  bool Calculated() const noexcept { return FFieldKind == fkCalculated; }
  bool Lookup() const noexcept { return FFieldKind == fkLookup; }
  // The cursor's column number (1-based) for data fields once bound, 0 before, -1 for the others.
  int FieldNo() const noexcept { return FFieldNo; }
  int Size() const noexcept { return FSize; }
  virtual void SetSize(int Value);
  // The size of the classic native buffer of the type (a text: Size + 1).
  virtual int GetDataSize() const { return 0; }
  int DataSize() const { return GetDataSize(); }
  virtual bool IsBlob() const { return false; }
  bool FixedChar() const noexcept { return FFixedChar; }
  void SetFixedChar(bool v) { FFixedChar = v; }

  // ---- values of the current record
  bool IsNull() const;
  void Clear() { SetData(nullptr); }
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& v) { SetAsVariant(v); }
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariantValue(const Variant& v) { SetAsVariant(v); }
  std::string AsString() const { return GetAsString(); }
  void SetAsStringValue(const std::string& v) { SetAsString(v); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  double AsFloat() const { return GetAsFloat(); }
  std::int64_t AsCurrency() const { return GetAsCurrency(); }  // scaled by 10,000
  bool AsBoolean() const { return GetAsBoolean(); }
  double AsDateTime() const { return GetAsDateTime(); }

  virtual Variant GetAsVariant() const;
  virtual void SetAsVariant(const Variant& v);
  virtual std::string GetAsString() const;
  virtual void SetAsString(const std::string& v);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsInteger(std::int32_t v);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void SetAsLargeInt(std::int64_t v);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double v);
  virtual std::int64_t GetAsCurrency() const;
  virtual void SetAsCurrency(std::int64_t scaled);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool v);
  virtual double GetAsDateTime() const;
  virtual void SetAsDateTime(double v);

  // Text: the editing form; DisplayText: the display form. OnGetText/OnSetText replace them.
  std::string Text() const;
  void SetText(const std::string& v);
  std::string DisplayText() const;
  // The value at the dataset's old/new/current state (Null when there is none).
  Variant OldValue() const;
  Variant NewValue() const;
  Variant CurValue() const;

  // ---- presentation and rules
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v);
  bool Required() const noexcept { return FRequired; }
  void SetRequired(bool v) { FRequired = v; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool v);
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(int v);
  const std::string& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const std::string& v);
  std::string DisplayName() const { return DisplayLabel(); }
  const std::string& EditMask() const noexcept { return FEditMask; }
  void SetEditMask(const std::string& v) { FEditMask = v; }
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  const std::string& Origin() const noexcept { return FOrigin; }
  void SetOrigin(const std::string& v) { FOrigin = v; }
  // The position in the dataset's field list; setting moves the field.
  int Index() const;
  void SetIndex(int Value);
  // True when a control may write this field now.
  virtual bool CanModify() const;
  // True when the character may be typed into the field's editor.
  virtual bool IsValidChar(char32_t c) const;
  void FocusControl();
  // True when the dataset's current index orders by this field.
  bool IsIndexField() const;

  // ---- lookup fields
  const std::string& KeyFields() const noexcept { return FKeyFields; }
  void SetKeyFields(const std::string& v);
  TDataSet* LookupDataSet() const noexcept { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* v);
  const std::string& LookupKeyFields() const noexcept { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& v);
  const std::string& LookupResultField() const noexcept { return FLookupResultField; }
  void SetLookupResultField(const std::string& v);
  // Our lookup fields keep no list: each reads the lookup dataset when a record is read, so the
  // refresh reads the records held again (browsing only: no pending edit is touched).
  void RefreshLookupList();

  void Assign(TPersistent* Source) override;
  std::string GetNamePath() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // The native value of the current record (false for null); buffer: see TNativeKind.
  bool GetData(void* Buffer) const;
  // A text field's stored bytes in the current record, lent without a copy (valid until the record
  // or its buffer changes; Null sets IsNull); false where the dataset lends none: read the value.
  bool PeekText(std::string_view& Text, bool& IsNull) const;
  // nil writes null.
  void SetData(const void* Buffer);
  // Called by the dataset before a value is written; OnValidate reads the new value.
  virtual void Validate(const void* Buffer);
  // Called by the dataset after a value was written (OnChange).
  virtual void Change();

 protected:
  friend class TDataSet;
  friend class TFields;
  friend class TFieldDef;
  virtual void GetText(std::string& Text, bool DisplayText) const;
  virtual void SetTextValue(const std::string& Text);  // the classic SetText(Value)
  virtual int GetDefaultWidth() const { return 10; }
  void SetDataType(TFieldType v) noexcept { FDataType = v; }
  void CheckInactive() const;
  [[noreturn]] void AccessError(const char* typeName) const;
  [[noreturn]] void RangeError(double value, double min, double max) const;
  void PropertyChanged(bool layoutAffected);
  TNativeKind Native() const noexcept { return NativeKindOf(FDataType); }
  // Writes a value converted to the native kind (Null/Empty clear).
  void SetVariantNative(const Variant& v);
  Variant GetVariantNative() const;

 private:
  void SetLookupValue(const Variant& v);
  TDataSet* FDataSet = nullptr;
  std::string FFieldName;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  int FFieldNo = 0;
  int FCalcIndex = -1;  // slot in the buffers' calculated values
  int FSize = 0;
  int FDisplayWidth = 0;
  std::string FDisplayLabel;
  std::string FEditMask;
  std::string FOrigin;
  TAlignment FAlignment = taLeftJustify;
  TAlignment FDefaultAlignment = taLeftJustify;
  int FDefaultSize = 0;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  bool FFixedChar = false;
  std::string FKeyFields;
  TDataSet* FLookupDataSet = nullptr;
  std::string FLookupKeyFields;
  std::string FLookupResultField;
  Variant StateValue(TDataSetState state) const;
  // While OnValidate runs: the value about to be written (nil: null).
  const void* FValidating = nullptr;
  bool FInValidate = false;
};

class TStringField : public TField {
  QOR_CLASS(TStringField, TField)
  explicit TStringField(TComponent* AOwner);
  int GetDataSize() const override { return Size() + 1; }
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::int32_t GetAsInteger() const override;
  // With an EditMask the display form is the value laid into the mask.
  void GetText(std::string& Text, bool DisplayText) const override;
  std::int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  bool GetAsBoolean() const override;
  double GetAsDateTime() const override;
  void SetAsInteger(std::int32_t v) override { SetAsString(std::to_string(v)); }
  void SetAsLargeInt(std::int64_t v) override { SetAsString(std::to_string(v)); }
  void SetAsFloat(double v) override;
  void SetAsBoolean(bool v) override { SetAsString(v ? "True" : "False"); }
  void SetAsDateTime(double v) override;
  bool Transliterate() const noexcept { return FTransliterate; }
  void SetTransliterate(bool v) noexcept { FTransliterate = v; }

 protected:
  int GetDefaultWidth() const override { return Size() > 0 ? Size() : 20; }

 private:
  bool FTransliterate = true;
};

class TWideStringField : public TStringField {
  QOR_CLASS(TWideStringField, TStringField)
  explicit TWideStringField(TComponent* AOwner);
  int GetDataSize() const override { return (Size() + 1) * 2; }
};

// Numbers: display and edit pictures of FormatFloat, right alignment.
class TNumericField : public TField {
  QOR_CLASS(TNumericField, TField)
  explicit TNumericField(TComponent* AOwner);
  const std::string& DisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& v);
  const std::string& EditFormat() const noexcept { return FEditFormat; }
  void SetEditFormat(const std::string& v);

 private:
  std::string FDisplayFormat;
  std::string FEditFormat;
};

class TIntegerField : public TNumericField {
  QOR_CLASS(TIntegerField, TNumericField)
  explicit TIntegerField(TComponent* AOwner);
  int GetDataSize() const override { return 4; }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t v) override;
  std::int64_t GetAsLargeInt() const override { return GetAsInteger(); }
  void SetAsLargeInt(std::int64_t v) override;
  double GetAsFloat() const override { return GetAsInteger(); }
  void SetAsFloat(double v) override;
  bool GetAsBoolean() const override { return GetAsInteger() != 0; }
  void SetAsBoolean(bool v) override { SetAsInteger(v ? 1 : 0); }
  std::int64_t GetAsCurrency() const override { return std::int64_t(GetAsInteger()) * CurrencyScale; }
  // 0 and 0: the type's own range.
  std::int32_t MinValue() const noexcept { return FMinValue; }
  void SetMinValue(std::int32_t v) { FMinValue = v; }
  std::int32_t MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(std::int32_t v) { FMaxValue = v; }

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override { return 11; }
  std::int32_t FMinRange, FMaxRange;

 private:
  std::int32_t FMinValue = 0, FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
  QOR_CLASS(TSmallintField, TIntegerField)
  explicit TSmallintField(TComponent* AOwner);
  int GetDataSize() const override { return 2; }

 protected:
  int GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  QOR_CLASS(TWordField, TIntegerField)
  explicit TWordField(TComponent* AOwner);
  int GetDataSize() const override { return 2; }

 protected:
  int GetDefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
  QOR_CLASS(TAutoIncField, TIntegerField)
  explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TNumericField {
  QOR_CLASS(TLargeintField, TNumericField)
  explicit TLargeintField(TComponent* AOwner);
  int GetDataSize() const override { return 8; }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t v) override { SetAsLargeInt(v); }
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeInt(std::int64_t v) override;
  double GetAsFloat() const override { return double(GetAsLargeInt()); }
  void SetAsFloat(double v) override;
  bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
  void SetAsBoolean(bool v) override { SetAsLargeInt(v ? 1 : 0); }
  std::int64_t GetAsCurrency() const override;

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
  QOR_CLASS(TFloatField, TNumericField)
  explicit TFloatField(TComponent* AOwner);
  int GetDataSize() const override { return 8; }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t v) override { SetAsFloat(v); }
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeInt(std::int64_t v) override { SetAsFloat(double(v)); }
  double GetAsFloat() const override;
  void SetAsFloat(double v) override;
  std::int64_t GetAsCurrency() const override;
  void SetAsCurrency(std::int64_t scaled) override { SetAsFloat(double(scaled) / CurrencyScale); }
  bool GetAsBoolean() const override { return GetAsFloat() != 0; }
  double GetAsDateTime() const override { return GetAsFloat(); }
  void SetAsDateTime(double v) override { SetAsFloat(v); }
  bool Currency() const noexcept { return FCurrency; }
  void SetCurrency(bool v);
  int Precision() const noexcept { return FPrecision; }
  void SetPrecision(int v);
  double MinValue() const noexcept { return FMinValue; }
  void SetMinValue(double v) { FMinValue = v; }
  double MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(double v) { FMaxValue = v; }

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  bool FCurrency = false;
  int FPrecision = 15;
  double FMinValue = 0, FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
  QOR_CLASS(TCurrencyField, TFloatField)
  explicit TCurrencyField(TComponent* AOwner);
};

// A fixed-point number: the value is a currency (4 places); Size is the scale.
class TBCDField : public TNumericField {
  QOR_CLASS(TBCDField, TNumericField)
  explicit TBCDField(TComponent* AOwner);
  int GetDataSize() const override { return 34; }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t v) override { SetAsCurrency(std::int64_t(v) * CurrencyScale); }
  std::int64_t GetAsLargeInt() const override { return GetAsCurrency() / CurrencyScale; }
  void SetAsLargeInt(std::int64_t v) override;
  double GetAsFloat() const override { return double(GetAsCurrency()) / CurrencyScale; }
  void SetAsFloat(double v) override;
  std::int64_t GetAsCurrency() const override;
  void SetAsCurrency(std::int64_t scaled) override;
  bool GetAsBoolean() const override { return GetAsCurrency() != 0; }
  bool Currency() const noexcept { return FCurrency; }
  void SetCurrency(bool v);
  int Precision() const noexcept { return FPrecision; }
  void SetPrecision(int v);

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override { return FPrecision > 0 ? FPrecision + 2 : 10; }

 private:
  bool FCurrency = false;
  int FPrecision = 0;
};

// A large decimal, kept as a double here; Size is the scale.
class TFMTBCDField : public TFloatField {
  QOR_CLASS(TFMTBCDField, TFloatField)
  explicit TFMTBCDField(TComponent* AOwner);
  int GetDataSize() const override { return 34; }
};

class TBooleanField : public TField {
  QOR_CLASS(TBooleanField, TField)
  explicit TBooleanField(TComponent* AOwner);
  int GetDataSize() const override { return 2; }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool v) override;
  std::int32_t GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
  void SetAsInteger(std::int32_t v) override { SetAsBoolean(v != 0); }
  // "True text;False text"; empty: "True;False".
  const std::string& DisplayValues() const noexcept { return FDisplayValues; }
  void SetDisplayValues(const std::string& v);

 protected:
  int GetDefaultWidth() const override { return 5; }

 private:
  std::string FDisplayValues;
  std::string FTrue = "True", FFalse = "False";
};

class TDateTimeField : public TField {
  QOR_CLASS(TDateTimeField, TField)
  explicit TDateTimeField(TComponent* AOwner);
  int GetDataSize() const override { return 8; }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  double GetAsDateTime() const override;
  void SetAsDateTime(double v) override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  void SetAsFloat(double v) override { SetAsDateTime(v); }
  const std::string& DisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& v);

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
  int GetDefaultWidth() const override { return 19; }

 private:
  std::string FDisplayFormat;
};

class TDateField : public TDateTimeField {
  QOR_CLASS(TDateField, TDateTimeField)
  explicit TDateField(TComponent* AOwner);
  int GetDataSize() const override { return 4; }

 protected:
  int GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
  QOR_CLASS(TTimeField, TDateTimeField)
  explicit TTimeField(TComponent* AOwner);
  int GetDataSize() const override { return 4; }

 protected:
  int GetDefaultWidth() const override { return 8; }
};

// Bytes: the value is a byte string (a Variant text of the bytes).
class TBinaryField : public TField {
  QOR_CLASS(TBinaryField, TField)
  explicit TBinaryField(TComponent* AOwner);
  // Bytes have no number, truth or date reading.
  std::int32_t GetAsInteger() const override { AccessError("Integer"); }
  std::int64_t GetAsLargeInt() const override { AccessError("Largeint"); }
  double GetAsFloat() const override { AccessError("Float"); }
  std::int64_t GetAsCurrency() const override { AccessError("Currency"); }
  bool GetAsBoolean() const override { AccessError("Boolean"); }
  double GetAsDateTime() const override { AccessError("DateTime"); }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
};

class TBytesField : public TBinaryField {
  QOR_CLASS(TBytesField, TBinaryField)
  explicit TBytesField(TComponent* AOwner);
  int GetDataSize() const override { return Size(); }
};

class TVarBytesField : public TBytesField {
  QOR_CLASS(TVarBytesField, TBytesField)
  explicit TVarBytesField(TComponent* AOwner);
  int GetDataSize() const override { return Size() + 2; }
};

class TBlobField : public TField {
  QOR_CLASS(TBlobField, TField)
  explicit TBlobField(TComponent* AOwner);
  bool IsBlob() const override { return true; }
  // Bytes have no number, truth or date reading.
  std::int32_t GetAsInteger() const override { AccessError("Integer"); }
  std::int64_t GetAsLargeInt() const override { AccessError("Largeint"); }
  double GetAsFloat() const override { AccessError("Float"); }
  std::int64_t GetAsCurrency() const override { AccessError("Currency"); }
  bool GetAsBoolean() const override { AccessError("Boolean"); }
  double GetAsDateTime() const override { AccessError("DateTime"); }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  std::int64_t BlobSize() const;
  TFieldType BlobType() const noexcept { return DataType(); }
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
};

class TMemoField : public TBlobField {
  QOR_CLASS(TMemoField, TBlobField)
  explicit TMemoField(TComponent* AOwner);
};

class TWideMemoField : public TMemoField {
  QOR_CLASS(TWideMemoField, TMemoField)
  explicit TWideMemoField(TComponent* AOwner);
};

class TGraphicField : public TBlobField {
  QOR_CLASS(TGraphicField, TBlobField)
  explicit TGraphicField(TComponent* AOwner);
};

class TVariantField : public TField {
  QOR_CLASS(TVariantField, TField)
  explicit TVariantField(TComponent* AOwner);
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& v) override;
};

// The field class of each type (nil for types no field holds).
TClass DefaultFieldClass(TFieldType t);

// ---------------------------------------------------------------------------------------------
// A record buffer: the cursor's descendants add their data; the framework keeps the calculated
// values and the bookmark flag.
struct TRecBuffer {
  virtual ~TRecBuffer() = default;
  std::vector<Variant> Calc;
  TBookmarkFlag BookmarkFlag = bfCurrent;
};

// ---------------------------------------------------------------------------------------------
class TDataSet : public TComponent {
  QOR_CLASS(TDataSet, TComponent)
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;
  // Closes, detaches the data sources and frees the default fields while still whole.
  void BeforeDestruction() override;

  // ---- life cycle
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const noexcept { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool Value);
  TDataSetState State() const noexcept { return FState; }
  bool Modified() const noexcept { return FModified; }
  void Loaded() override;
  // The persistent fields that Root owns, for the form text writer.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // ---- navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int Distance);
  bool Bof() const noexcept { return FBOF; }
  bool Eof() const noexcept { return FEOF; }
  bool IsEmpty() const noexcept { return FActiveRecord >= FRecordCount; }
  // -1 when the cursor cannot tell.
  virtual int GetRecordCount() const { return -1; }
  int RecordCount() const { return GetRecordCount(); }
  // 1-based position; -1 when unknown. Setting moves there (sequenced cursors).
  virtual int GetRecNo() const { return -1; }
  virtual void SetRecNo(int) {}
  int RecNo() const { return GetRecNo(); }
  virtual bool IsSequenced() const { return false; }
  // The server's own text of a value the current record could not hold (a date past the year 9999
  // or before Christ): the field reads as Null and shows this text. Old: the value as fetched,
  // otherwise only while the field has not been set since.
  virtual bool GetServerText(const TField* Field, bool Old, std::string& Text) const {
    (void)Field, (void)Old, (void)Text;
    return false;
  }
  virtual bool IsUniDirectional() const { return false; }
  void Refresh();
  void Resync(TResyncMode Mode);
  void CheckBrowseMode();
  void UpdateRecord();

  // ---- editing
  void Edit();
  void Insert();
  void Append();
  // A row the server refuses for want of rights (SQLSTATE 42501) can never be saved by mending it:
  // Post gives it up (Cancel) and the refusal names the values the row held, so nothing stays
  // pending to be offered for saving again. Any other refusal leaves the row in edit to be mended.
  void Post();
  void Cancel();
  void Delete();
  // A row its owner holds (a wizard, until the user confirms it) is not posted while held: a move
  // off it or a save key leaves it in edit (silently: EAbort). Holds nest.
  void HoldPosts() { ++FPostHolds; }
  // A post asked for in so many words (a script's Post): a hold keeps what the user types from
  // reaching the server by a move or a key, never what a script saves on purpose.
  void PostAsked();
  void ReleasePosts() {
    if (FPostHolds > 0) --FPostHolds;
  }
  bool PostsHeld() const { return FPostHolds > 0; }
  // The values in field order (Null or Empty leave a field null); Post follows.
  void AppendRecord(std::initializer_list<Variant> Values) { AppendRecord(std::span<const Variant>(Values)); }
  void InsertRecord(std::initializer_list<Variant> Values) { InsertRecord(std::span<const Variant>(Values)); }
  void SetFields(std::initializer_list<Variant> Values) { SetFields(std::span<const Variant>(Values)); }
  void AppendRecord(std::span<const Variant> Values);
  void InsertRecord(std::span<const Variant> Values);
  // More values than fields raise "More values than fields" before anything is written.
  void SetFields(std::span<const Variant> Values);
  void ClearFields();
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v);
  virtual bool CanModify() const { return !FReadOnly; }

  // ---- bookmarks
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& Bookmark);
  virtual bool BookmarkValid(const TBookmark& Bookmark) const;
  // <0, 0, >0 by position in the cursor; an empty bookmark sorts first.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
  void FreeBookmark(TBookmark& Bookmark) const { Bookmark.clear(); }
  TBookmark Bookmark() const { return GetBookmark(); }
  void SetBookmark(const TBookmark& b) { GotoBookmark(b); }

  // ---- searching. KeyFields "A;B" with a Variant array of values for several fields.
  virtual bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options);
  // The result field's value (a Variant array for "A;B"); Null when no record matches.
  virtual Variant Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields);

  // ---- finding through the filter: the first, last, next or previous record that the Filter
  // text and OnFilterRecord accept, whether Filtered is on or not. Found tells whether the last
  // search moved to one; the cursor stays where it was when none is found.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  virtual bool FindRecord(bool Restart, bool GoForward);
  bool Found() const noexcept { return FFound; }

  // ---- fields
  // True when the current index orders by the field (the base has no index).
  virtual bool IsIndexField(const TField* Field) const { (void)Field; return false; }
  TFields* Fields() const noexcept { return FFields.get(); }
  // The names of the fields in order, into List (cleared first).
  void GetFieldNames(TStrings* List) const;
  int FieldCount() const noexcept { return FFields->Count(); }
  TFieldDefs* FieldDefs() const noexcept { return FFieldDefs; }
  TField* FindField(std::string_view name) const { return FFields->FindField(name); }
  TField* FieldByName(std::string_view name) const { return FFields->FieldByName(name); }
  // The fields named "A;B;C" (each must exist).
  std::vector<TField*> GetFieldList(std::string_view names) const;
  // One field's value, or a Variant array for "A;B"; writing sets each field.
  Variant FieldValues(std::string_view names) const;
  void SetFieldValues(std::string_view names, const Variant& values);
  bool DefaultFields() const noexcept { return FDefaultFields; }
  void SetDefaultFields(bool v) noexcept { FDefaultFields = v; }
  // Field class choice by type (virtual so a data layer can use its own classes).
  virtual TClass GetFieldClass(TFieldType FieldType) const;
  // Default fields from the field definitions (owned by the dataset).
  virtual void CreateFields();
  void DestroyFields();
  void InitFieldDefs() { InternalInitFieldDefs(); }
  bool AutoCalcFields() const noexcept { return FAutoCalcFields; }
  void SetAutoCalcFields(bool v) noexcept { FAutoCalcFields = v; }
  int CalcFieldsCount() const noexcept { return FCalcCount; }

  // ---- blobs: a stream over the field's value in the current record. A write stream stores
  // what was written when it is freed (Free).
  virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);

  // ---- filtering: the Filter text (filterexpr.h) and OnFilterRecord; a record shows while
  // Filtered is on when both accept it.
  bool Filtered() const noexcept { return FFiltered; }
  // Switching on reads the Filter text first: a text that cannot be read raises EDatabaseError
  // and filtering stays off.
  void SetFiltered(bool v);
  // The filter expression ("*" for any text), kept as written. While Filtered is on a text that
  // cannot be read raises EDatabaseError and the filter in force stays.
  const std::string& Filter() const noexcept { return FFilter; }
  void SetFilter(const std::string& v);
  // Filtered with a condition to test (a Filter text or an OnFilterRecord handler).
  bool FilterActive() const noexcept { return FFiltered && (FFilterExpr || OnFilterRecord.Assigned()); }

  // ---- controls and events
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const noexcept { return FDisableCount != 0; }
  int DisableCount() const noexcept { return FDisableCount; }
  // Sends the event to the data sources (and through them to every data link). Info: a field's
  // address for deFieldChange/deFocusControl, a count for deDataSetScroll.
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);
  void CursorPosChanged() noexcept { FCurrentRecord = -1; }
  // Puts the underlying cursor back on the active record.
  void UpdateCursorPos();

  // ---- the record window (data links and grids)
  int BufferCount() const noexcept { return FBufferCount; }
  int ActiveRecord() const noexcept { return FActiveRecord; }
  // How many buffers hold records.
  int BufferedRecords() const noexcept { return FRecordCount; }
  // The buffer of the current record (nil when empty), of the record window slot.
  TRecBuffer* ActiveBuffer() const noexcept {
    return FActiveRecord < FRecordCount ? FBuffers[FActiveRecord] : nullptr;
  }
  TRecBuffer* Buffer(int index) const { return FBuffers[index]; }
  void UpdateBufferCount();

  // ---- master link: the data source whose current record supplies this dataset's parameters
  virtual TDataSource* GetDataSource() const;
  TDataSource* DataSource() const { return GetDataSource(); }
  void SetDataSource(TDataSource* Value);
  // The parameters of the cursor (nil when it has none).
  virtual TParams* GetParams() const { return nullptr; }
  // Copies the master's fields into unbound parameters of the same name and reopens.
  virtual void RefreshParams();

  // ---- field data: native buffers (see TNativeKind); false for null
  virtual bool GetFieldData(TField* Field, void* Buffer) const;
  virtual void SetFieldData(TField* Field, const void* Buffer);
  // The record buffer fields read in the current state (nil when there is none).
  virtual TRecBuffer* GetActiveRecBuf() const;
  // Sets a temporary state (calculations, filtering, old values); answers the one to restore.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);

  // ---- published events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;
  TFilterRecordEvent OnFilterRecord;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  friend class TField;
  friend class TFields;
  friend class TDataLink;
  friend class TDataSource;
  friend class TBlobStream;

  // ---- steps that fire the published events; descendants override them and call inherited
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnNewRecord();
  virtual void DoOnCalcFields();
  // Tests the record in the buffer against the Filter text and OnFilterRecord (true when there
  // is neither).
  bool RecordFilter(TRecBuffer* Buffer);

  // ---- the cursor: what a descendant provides
  virtual TRecBuffer* AllocRecordBuffer() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // InternalOpen returned, but the open failed after it (its first records read into the window):
  // a dataset undoes here what its cursor's opening left behind. Runs once the cursor is closed;
  // what it raises goes in place of the failure.
  virtual void InternalOpenAbandoned() {}
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() {}
  virtual TGetResult GetRecord(TRecBuffer* Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // Positions the cursor on the buffer's record.
  virtual void InternalSetToRecord(TRecBuffer* Buffer) = 0;
  virtual void InternalInitRecord(TRecBuffer* Buffer) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost();  // checks required fields
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() {}
  virtual void InternalHandleException();
  virtual TBookmark GetBookmarkData(TRecBuffer* Buffer) const = 0;
  virtual void SetBookmarkData(TRecBuffer* Buffer, const TBookmark& Data) = 0;
  virtual void InternalGotoBookmark(const TBookmark& Bookmark) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecBuffer* Buffer) const { return Buffer->BookmarkFlag; }
  virtual void SetBookmarkFlag(TRecBuffer* Buffer, TBookmarkFlag Value) { Buffer->BookmarkFlag = Value; }
  // The data of a data field in a record buffer.
  virtual bool GetRecordData(TRecBuffer* Buffer, TField* Field, void* Data) const = 0;
  virtual void SetRecordData(TRecBuffer* Buffer, TField* Field, const void* Data) = 0;
  // GetRecordData's text lent as the bytes the buffer holds (Null: IsNull set), for scans that
  // compare texts; false where there are none to lend. A dataset that reads texts in its own way
  // in GetRecordData lends nothing here (the base lends nothing).
  virtual bool GetRecordText(TRecBuffer*, TField*, std::string_view&, bool&) const { return false; }
  // Called when the filter or its handler changes.
  virtual void FilterChanged();

  // ---- helpers for descendants
  void CheckActive() const;
  void CheckInactive() const;
  void CheckCanModify() const;
  void CheckBiDirectional() const;
  void SetState(TDataSetState Value);
  void SetModified(bool v) noexcept { FModified = v; }
  void ClearBuffers();
  void ActivateBuffers();
  // Computes the calculated and lookup fields of the buffer.
  void GetCalcFields(TRecBuffer* Buffer);
  virtual void CalculateFields(TRecBuffer* Buffer);
  void ClearCalcFields(TRecBuffer* Buffer);
  void InitRecord(TRecBuffer* Buffer);
  // Binds data fields to the field definitions (FieldNo, type checks).
  virtual void BindFields(bool Binding);
  // Reserves the calculated value slots after a change of the field list.
  void UpdateCalcSlots();
  bool InCalcOrFilter() const noexcept { return FState == dsCalcFields || FState == dsFilter; }
  TRecBuffer* CalcBuffer() const noexcept { return FCalcBuffer; }
  TRecBuffer* FilterBuffer() const noexcept { return FFilterBuffer; }
  void SetFilterBuffer(TRecBuffer* b) noexcept { FFilterBuffer = b; }

 private:
  void OpenCursor();
  void CloseCursor();
  void SetBufferCount(int Value);
  void FreeBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void MoveBuffer(int CurIndex, int NewIndex);
  void SetCurrentRecord(int Index);
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*Operation)(), TDataSetErrorEvent& ErrorEvent);
  void AddDataSource(TDataSource* ds);
  void RemoveDataSource(TDataSource* ds);
  void FieldListChanged();
  bool IsLinkedTo(TDataSource* ds) const;
  void NotifyDataSources(TDataEvent Event, std::intptr_t Info);
  // The record in the buffer against Expr (nil: none) and OnFilterRecord.
  bool AcceptRecord(TRecBuffer* Buffer, const TFilterExpr* Expr);

  TDataSetState FState = dsInactive;
  std::unique_ptr<TFields> FFields;
  TFieldDefs* FFieldDefs;
  std::vector<TRecBuffer*> FBuffers;  // FBufferCount + 1 once open (the last one is for fetching)
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FPostHolds = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FReadOnly = false;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FFiltered = false;
  bool FFound = false;
  std::string FFilter;
  std::shared_ptr<const TFilterExpr> FFilterExpr;  // the Filter text read, while Filtered is on
  bool FStreamedActive = false;
  bool FInternalOpenComplete = false;
  int FCalcCount = 0;
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  TRecBuffer* FCalcBuffer = nullptr;
  TRecBuffer* FFilterBuffer = nullptr;
  std::vector<TDataSource*> FDataSources;
  std::unique_ptr<TMasterParamsLink> FMasterLink;
};

// ---------------------------------------------------------------------------------------------
class TDataSource : public TComponent {
  QOR_CLASS(TDataSource, TComponent)
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;
  void BeforeDestruction() override;

  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool v);
  bool AutoEdit() const noexcept { return FAutoEdit; }
  void SetAutoEdit(bool v) noexcept { FAutoEdit = v; }
  TDataSetState State() const noexcept { return FState; }
  // Puts the dataset into edit mode when AutoEdit allows.
  void Edit();
  bool IsLinkedTo(TDataSet* ds) const;
  int DataLinkCount() const noexcept { return int(FDataLinks.size()); }
  TDataLink* DataLinks(int i) const { return FDataLinks.at(std::size_t(i)); }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  friend class TDataSet;
  friend class TDataLink;
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);
  void UpdateState();

 private:
  void SetState(TDataSetState Value);
  void NotifyDataLinks(TDataEvent Event, std::intptr_t Info);
  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

// ---------------------------------------------------------------------------------------------
// TDataLink: a control's (or a detail dataset's) connection to a data source, with a window of
// BufferCount records over the dataset's buffers. ActiveRecord selects the record fields read:
// switching it is a plain index move, with no event and no copy.
class TDataLink : public TPersistent {
  QOR_CLASS(TDataLink, TPersistent)
  TDataLink() = default;
  ~TDataLink() override;
  void BeforeDestruction() override;

  TDataSource* DataSource() const noexcept { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  bool DataSourceFixed() const noexcept { return FDataSourceFixed; }
  void SetDataSourceFixed(bool v) noexcept { FDataSourceFixed = v; }
  TDataSet* DataSet() const noexcept;
  bool Active() const noexcept { return FActive; }
  bool Editing() const noexcept { return FEditing; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v);
  int BufferCount() const noexcept { return FBufferCount; }
  void SetBufferCount(int Value);
  // The records of the window that hold data.
  int RecordCount() const noexcept;
  int ActiveRecord() const noexcept;
  // Points the dataset's current buffer at the window's slot (ERangeError outside the filled part).
  void SetActiveRecord(int Value);
  int FirstRecord() const noexcept { return FFirstRecord; }
  bool Edit();  // puts the dataset in edit mode (through the data source's AutoEdit)
  void UpdateRecord();
  bool ExecuteAction(TObject*) { return false; }

 protected:
  friend class TDataSource;
  friend class TDataSet;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int /*Distance*/) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* /*Field*/) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* /*Field*/) {}
  virtual void UpdateData() {}

 private:
  void UpdateState();
  void UpdateRange();
  void SetActive(bool v);
  void SetEditing(bool v);
  TDataSource* FDataSource = nullptr;
  int FBufferCount = 1;
  int FFirstRecord = 0;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
};

// The detail side of a master-detail pair: refreshes the detail's parameters on every master
// scroll or record change.
class TMasterParamsLink : public TDataLink {
  QOR_CLASS(TMasterParamsLink, TDataLink)
  explicit TMasterParamsLink(TDataSet* Detail) : FDetail(Detail) {}
  TDataSet* Detail() const noexcept { return FDetail; }

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* Field) override;
  void CheckBrowseMode() override;

 private:
  TDataSet* FDetail;
};

// The unit's start-up: registers the classes, their published properties and the type
// descriptions. Call after InitClassesUnit.
void InitDBUnit();

}  // namespace qor
