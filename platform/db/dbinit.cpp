// The unit's start-up: type descriptions, classes and their published properties, so that form
// texts and scripts reach datasets, fields and data sources by name.
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"

namespace qor {

namespace {

// Every field class that is also listed in RegisterClasses at the end of InitDBUnit is defined
// through this wrapper. TField, TNumericField and TBinaryField go to DefineClass directly and are
// not in that list. The split is a convention of this unit, not something the compiler enforces.
template <class T>
TClassBuilder<T> DefineField() {
  // Forwards with nothing added, so both spellings give the same builder and the same chain of
  // Prop, Stored and Default calls can follow either one.
  return DefineClass<T>();
}

}  // namespace

// Works in three stages: enum, set and method types first, then each class with its properties,
// and last the list of classes registered by name. Calling it again is harmless, because
// everything after the first call returns at the flag. A new class or property has to be added
// here by hand; nothing in this function discovers them.
void InitDBUnit() {
  // Local static, so the flag outlives the call and is shared by all callers of this function.
  static bool done = false;
  if (done) return;
  // Set before the work rather than after it, so a call that comes back here while registration is
  // still running returns at once instead of registering everything a second time.
  done = true;

  // Filled from FieldTypeName instead of a literal list, so the names used here and those the rest
  // of the unit gets from that function cannot drift apart.
  std::vector<std::string> types;
  // The loop index is cast straight to the enum, so TFieldType has to run without gaps from 0 to
  // FieldTypeCount - 1. The name of ordinal 5, for example, lands in types[5], which keeps
  // position and ordinal equal.
  for (int i = 0; i < FieldTypeCount; ++i) types.push_back(FieldTypeName(TFieldType(i)));
  RegisterEnumType<TFieldType>("TFieldType", types);
  // A literal list carries no ordinals, only positions: fkData is at 0, fkLookup at 2 and
  // fkAggregate at 4. Keep the order the same as in the enum's declaration. The Default(0) on
  // TField's FieldKind below relies on the same numbering and means fkData.
  RegisterEnumType<TFieldKind>("TFieldKind", {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"});
  // Thirteen names, from dsInactive at position 0 to dsOpening at 12. A state inserted in the
  // middle of the enum has to be inserted at the same place here, or each later name shifts by
  // one.
  RegisterEnumType<TDataSetState>(
      "TDataSetState", {"dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey", "dsCalcFields", "dsFilter",
                        "dsNewValue", "dsOldValue", "dsCurValue", "dsBlockRead", "dsInternalCalc", "dsOpening"});
  RegisterEnumType<TParamType>("TParamType", {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"});
  RegisterEnumType<TLocateOption>("TLocateOption", {"loCaseInsensitive", "loPartialKey"});
  // Only the set's own name is passed. The names of its elements are given in the TLocateOption
  // registration just above, so keep the two together and in this order.
  RegisterSetType<TLocateOptions>("TLocateOptions");

  // Each parameter is a triple of flags, name and type name, with 0 for a plain parameter. The
  // type is given as text, so the compiler does not notice a misspelling, and a class such as
  // TDataSet can be named here although it is defined further down.
  RegisterMethodType<TDataSetNotifyEvent>("TDataSetNotifyEvent", mkProcedure, {{0, "DataSet", "TDataSet"}});
  // Action is marked pfVar, so it is the one parameter through which a handler can pass its
  // decision back; DataSet and E are plain inputs.
  RegisterMethodType<TDataSetErrorEvent>(
      "TDataSetErrorEvent", mkProcedure,
      {{0, "DataSet", "TDataSet"}, {0, "E", "EDatabaseError"}, {pfVar, "Action", "TDataAction"}});
  // The handler has no result, as mkProcedure shows. Its verdict on the record travels back
  // through the var parameter Accept.
  RegisterMethodType<TFilterRecordEvent>("TFilterRecordEvent", mkProcedure,
                                         {{0, "DataSet", "TDataSet"}, {pfVar, "Accept", "Boolean"}});
  RegisterMethodType<TFieldNotifyEvent>("TFieldNotifyEvent", mkProcedure, {{0, "Sender", "TField"}});
  // Text is var because the handler supplies it, while DisplayText is a plain input. In
  // TFieldSetTextEvent below the text flows the other way, so there it is pfConst.
  RegisterMethodType<TFieldGetTextEvent>(
      "TFieldGetTextEvent", mkProcedure,
      {{0, "Sender", "TField"}, {pfVar, "Text", "String"}, {0, "DisplayText", "Boolean"}});
  RegisterMethodType<TFieldSetTextEvent>("TFieldSetTextEvent", mkProcedure,
                                         {{0, "Sender", "TField"}, {pfConst, "Text", "String"}});
  RegisterMethodType<TDataChangeEvent>("TDataChangeEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {0, "Field", "TField"}});

  // Fields.
  DefineClass<TField>()
      .Prop("Alignment", &TField::Alignment, &TField::SetAlignment)
      .Stored(&TField::IsAlignmentStored)
      .Prop("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
      .Stored(&TField::IsDisplayLabelStored)
      .Prop("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
      .Stored(&TField::IsDisplayWidthStored)
      .Prop("EditMask", &TField::EditMask, &TField::SetEditMask)
      .Prop("FieldKind", &TField::FieldKind, &TField::SetFieldKind)
      .Default(0)
      .Prop("FieldName", &TField::FieldName, &TField::SetFieldName)
      .Prop("Index", &TField::Index, &TField::SetIndex)
      .Stored(false)
      .Prop("KeyFields", &TField::KeyFields, &TField::SetKeyFields)
      .Prop("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet)
      .Prop("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields)
      .Prop("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField)
      .Prop("Origin", &TField::Origin, &TField::SetOrigin)
      .Prop("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly)
      .Default(0)
      .Prop("Required", &TField::Required, &TField::SetRequired)
      .Default(0)
      .Prop("Size", &TField::Size, &TField::SetSize)
      .Stored(&TField::IsSizeStored)
      .Prop("Visible", &TField::Visible, &TField::SetVisible)
      .Default(1)
      .Prop("DataType", &TField::DataType)
      .Prop("FieldNo", &TField::FieldNo)
      .Prop("IsNull", &TField::IsNull)
      .Prop("DataSet", &TField::DataSet, &TField::SetDataSet)
      .Stored(false)
      .Prop("Value", &TField::GetAsVariant, &TField::SetAsVariant)
      .Stored(false)
      .Prop("AsString", &TField::GetAsString, &TField::SetAsString)
      .Stored(false)
      .Prop("Text", &TField::Text, &TField::SetText)
      .Stored(false)
      .Prop("DisplayText", &TField::DisplayText)
      .Stored(false)
      .Prop("OnChange", &TField::OnChange, &TField::OnChange)
      .Prop("OnGetText", &TField::OnGetText, &TField::OnGetText)
      .Prop("OnSetText", &TField::OnSetText, &TField::OnSetText)
      .Prop("OnValidate", &TField::OnValidate, &TField::OnValidate);
  // Stored and Default carry no property name; they qualify the Prop written just before them.
  // Here Default(0) belongs to FixedChar and Default(1) to Transliterate, so a new Prop must not
  // be slipped between a property and its qualifier.
  DefineField<TStringField>()
      .Prop("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar)
      .Default(0)
      .Prop("Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate)
      .Default(1);
  // The returned builder is dropped, as no properties are added for this class. The call itself is
  // still needed to describe it.
  DefineField<TWideStringField>();
  DefineClass<TNumericField>()
      .Prop("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat)
      .Prop("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
  // Both limits have a default of 0, unlike those of TFloatField below, which are published
  // without one.
  DefineField<TIntegerField>()
      .Prop("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue)
      .Default(0)
      .Prop("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue)
      .Default(0);
  DefineField<TSmallintField>();
  DefineField<TWordField>();
  DefineField<TAutoIncField>();
  DefineField<TLargeintField>();
  // Precision defaults to 15 here but to 0 in TBCDField, so the two chains are not
  // interchangeable.
  DefineField<TFloatField>()
      .Prop("Currency", &TFloatField::Currency, &TFloatField::SetCurrency)
      .Default(0)
      .Prop("Precision", &TFloatField::Precision, &TFloatField::SetPrecision)
      .Default(15)
      .Prop("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue)
      .Prop("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
  DefineField<TCurrencyField>();
  DefineField<TBCDField>()
      .Prop("Currency", &TBCDField::Currency, &TBCDField::SetCurrency)
      .Default(0)
      .Prop("Precision", &TBCDField::Precision, &TBCDField::SetPrecision)
      .Default(0);
  DefineField<TFMTBCDField>();
  DefineField<TBooleanField>().Prop("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
  DefineField<TDateTimeField>().Prop("DisplayFormat", &TDateTimeField::DisplayFormat,
                                     &TDateTimeField::SetDisplayFormat);
  DefineField<TDateField>();
  DefineField<TTimeField>();
  DefineClass<TBinaryField>();
  DefineField<TBytesField>();
  DefineField<TVarBytesField>();
  // BlobType is given a getter and no setter, so it can be read but not assigned through the
  // property.
  DefineField<TBlobField>().Prop("BlobType", &TBlobField::BlobType);
  DefineField<TMemoField>();
  DefineField<TWideMemoField>();
  DefineField<TGraphicField>();
  DefineField<TVariantField>();

  // Name and DataType have no Default, while Size, Precision and Required all default to 0, which
  // for Required means false.
  DefineClass<TFieldDef>()
      .Prop("Name", &TFieldDef::Name, &TFieldDef::SetName)
      .Prop("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType)
      .Prop("Size", &TFieldDef::Size, &TFieldDef::SetSize)
      .Default(0)
      .Prop("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision)
      .Default(0)
      .Prop("Required", &TFieldDef::Required, &TFieldDef::SetRequired)
      .Default(0);
  DefineClass<TFieldDefs>();
  // Count has a getter only; the number of fields cannot be changed by assigning it.
  DefineClass<TFields>().Prop("Count", &TFields::Count);

  // Datasets and data sources.
  DefineClass<TDataSet>()
      .Prop("Active", &TDataSet::Active, &TDataSet::SetActive)
      .Default(0)
      .Prop("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields)
      .Default(1)
      .Prop("DataSource", &TDataSet::GetDataSource, &TDataSet::SetDataSource)
      .Prop("Filter", &TDataSet::Filter, &TDataSet::SetFilter)
      .Prop("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered)
      .Default(0)
      .Prop("ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly)
      .Default(0)
      .Prop("FieldDefs", &TDataSet::FieldDefs)
      .Prop("Fields", &TDataSet::Fields)
      .Stored(false)
      .Prop("State", &TDataSet::State)
      .Prop("RecordCount", &TDataSet::RecordCount)
      .Prop("RecNo", &TDataSet::RecNo, &TDataSet::SetRecNo)
      .Stored(false)
      .Prop("Eof", &TDataSet::Eof)
      .Prop("Bof", &TDataSet::Bof)
      .Prop("Modified", &TDataSet::Modified)
      .Prop("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen)
      .Prop("AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen)
      .Prop("BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose)
      .Prop("AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose)
      .Prop("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::BeforeInsert)
      .Prop("AfterInsert", &TDataSet::AfterInsert, &TDataSet::AfterInsert)
      .Prop("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::BeforeEdit)
      .Prop("AfterEdit", &TDataSet::AfterEdit, &TDataSet::AfterEdit)
      .Prop("BeforePost", &TDataSet::BeforePost, &TDataSet::BeforePost)
      .Prop("AfterPost", &TDataSet::AfterPost, &TDataSet::AfterPost)
      .Prop("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::BeforeCancel)
      .Prop("AfterCancel", &TDataSet::AfterCancel, &TDataSet::AfterCancel)
      .Prop("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::BeforeDelete)
      .Prop("AfterDelete", &TDataSet::AfterDelete, &TDataSet::AfterDelete)
      .Prop("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll)
      .Prop("AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll)
      .Prop("BeforeRefresh", &TDataSet::BeforeRefresh, &TDataSet::BeforeRefresh)
      .Prop("AfterRefresh", &TDataSet::AfterRefresh, &TDataSet::AfterRefresh)
      .Prop("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::OnNewRecord)
      .Prop("OnCalcFields", &TDataSet::OnCalcFields, &TDataSet::OnCalcFields)
      .Prop("OnFilterRecord", &TDataSet::OnFilterRecord, &TDataSet::OnFilterRecord)
      .Prop("OnPostError", &TDataSet::OnPostError, &TDataSet::OnPostError)
      .Prop("OnEditError", &TDataSet::OnEditError, &TDataSet::OnEditError)
      .Prop("OnDeleteError", &TDataSet::OnDeleteError, &TDataSet::OnDeleteError)
      .Method("Open", &TDataSet::Open)
      .Method("Close", &TDataSet::Close)
      .Method("First", &TDataSet::First)
      .Method("Last", &TDataSet::Last)
      .Method("Next", &TDataSet::Next)
      .Method("Prior", &TDataSet::Prior)
      .Method("Edit", &TDataSet::Edit)
      .Method("Insert", &TDataSet::Insert)
      .Method("Append", &TDataSet::Append)
      .Method("Post", &TDataSet::PostAsked)
      .Method("Cancel", &TDataSet::Cancel)
      .Method("Delete", &TDataSet::Delete)
      .Method("Refresh", &TDataSet::Refresh)
      .Method("DisableControls", &TDataSet::DisableControls)
      .Method("EnableControls", &TDataSet::EnableControls);
  // Params has no setter, so the object it yields cannot be replaced through the property.
  DefineClass<TMemDataSet>()
      .Prop("IndexFieldNames", &TMemDataSet::IndexFieldNames, &TMemDataSet::SetIndexFieldNames)
      .Prop("MasterFields", &TMemDataSet::MasterFields, &TMemDataSet::SetMasterFields)
      .Prop("Params", &TMemDataSet::Params);
  // The event properties pass the same member name twice, first for reading and then for writing.
  // State passes it once and is therefore read-only.
  DefineClass<TDataSource>()
      .Prop("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit)
      .Default(1)
      .Prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
      .Prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled)
      .Default(1)
      .Prop("State", &TDataSource::State)
      .Prop("OnStateChange", &TDataSource::OnStateChange, &TDataSource::OnStateChange)
      .Prop("OnDataChange", &TDataSource::OnDataChange, &TDataSource::OnDataChange)
      .Prop("OnUpdateData", &TDataSource::OnUpdateData, &TDataSource::OnUpdateData);
  // Described without properties and also left out of the list below, so it is not among the
  // classes registered by name.
  DefineClass<TDataLink>();

  // Parameters.
  DefineClass<TParam>()
      .Prop("Name", &TParam::Name, &TParam::SetName)
      .Prop("DataType", &TParam::DataType, &TParam::SetDataType)
      .Prop("ParamType", &TParam::ParamType, &TParam::SetParamType)
      .Prop("Size", &TParam::Size, &TParam::SetSize)
      .Default(0)
      .Prop("NumericScale", &TParam::NumericScale, &TParam::SetNumericScale)
      .Default(0)
      .Prop("Precision", &TParam::Precision, &TParam::SetPrecision)
      .Default(0)
      .Prop("Value", &TParam::Value, &TParam::SetValue)
      .Prop("Bound", &TParam::Bound, &TParam::SetBound)
      .Stored(false)
      .Prop("IsNull", &TParam::IsNull)
      .Prop("AsString", &TParam::AsString, &TParam::SetAsString)
      .Stored(false);
  DefineClass<TParams>();

  // Holds the 22 classes defined through DefineField, plus TDataSource, TMemDataSet, TParam and
  // TParams. TField, TNumericField, TBinaryField and TDataSet are described above but not listed.
  // The list is not derived from the definitions, so a new field class needs an entry here as well
  // as its DefineField line.
  RegisterClasses({TStringField::StaticClass(),   TWideStringField::StaticClass(), TSmallintField::StaticClass(),
                   TIntegerField::StaticClass(),  TWordField::StaticClass(),       TAutoIncField::StaticClass(),
                   TLargeintField::StaticClass(), TBooleanField::StaticClass(),    TFloatField::StaticClass(),
                   TCurrencyField::StaticClass(), TBCDField::StaticClass(),        TFMTBCDField::StaticClass(),
                   TDateField::StaticClass(),     TTimeField::StaticClass(),       TDateTimeField::StaticClass(),
                   TBytesField::StaticClass(),    TVarBytesField::StaticClass(),   TBlobField::StaticClass(),
                   TMemoField::StaticClass(),     TWideMemoField::StaticClass(),   TGraphicField::StaticClass(),
                   TVariantField::StaticClass(),  TDataSource::StaticClass(),      TMemDataSet::StaticClass(),
                   TParam::StaticClass(),         TParams::StaticClass()});
}

}  // namespace qor
