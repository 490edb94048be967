/*
 * Converts values to parameter types a server accepts, links a detail dataset to its master source
 * through published properties, and asks a dataset for its key through IPrimaryKeyControl.
 * SetQueryParamValue chains the two value steps: ConvertParamValue changes the value, then
 * SetParamValueTyped settles the type and stores it. ParamHintByTag opens a temporary list to
 * build a hint, and is reached through ParamHintHook once InitQorDBParamsUnit has run.
 */
#include "data/qordbparams.h"

#include <cstdlib>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "platform/classes/typinfo.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ustrings.h"

namespace qor {

Variant ConvertParamValue(const Variant& Value, TFieldType FieldType) {
  if (DBConnInfo.Kind != dbkORA) return Value;
  if (Value.VType() == varBoolean) return std::int32_t(Value.AsBoolean() ? 1 : 0);
  if (Value.IsString() && FieldType == ftDateTime) {
    // Empty text goes through unchanged; SetParamValueTyped then clears the parameter if the type
    // it settles on is not a text type.
    const std::string s = VarToStr(Value);
    if (!s.empty()) return Variant::FromDateTime(StrToDateTime(s));
  }
  return Value;
}

void SetParamValueTyped(TParam* Param, const Variant& Value, TFieldType FieldType) {
  // The type is set before the value. An undetermined type keeps the parameter's own type and
  // counts as text below, so an empty string is then stored, not cleared.
  const TFieldType t = VarTypeToFieldType(Value, FieldType);
  if (t != ftUnknown && t != Param->DataType()) Param->SetDataType(t);
  // An empty text cannot be a date or a number: the parameter is left empty (Null) instead.
  const bool text = t == ftString || t == ftMemo || t == ftFixedChar || t == ftWideString || t == ftUnknown;
  if (!text && Value.IsString() && VarToStr(Value).empty())
    Param->Clear();
  else
    Param->SetValue(Value);
}

void SetQueryParamValue(TDataSet* DataSet, const std::string& Name, const Variant& Value, TFieldType FieldType) {
  TParams* params = DataSet ? DataSet->GetParams() : nullptr;
  if (!params) DatabaseError("Parameter '" + Name + "' not found", DataSet);
  TParam* p = params->ParamByName(Name);
  SetParamValueTyped(p, ConvertParamValue(Value, FieldType), FieldType);
}

void SetMasterSource(TDataSet* DataSet, TDataSource* DataSource, bool ClearMasterFields) {
  if (!DataSet) return;
  if (ClearMasterFields && IsPublishedProp(DataSet, "MasterFields")) SetStrProp(DataSet, "MasterFields", "");
  if (IsPublishedProp(DataSet, "DataSource"))
    SetObjectProp(DataSet, "DataSource", DataSource);
  else if (IsPublishedProp(DataSet, "MasterSource"))
    SetObjectProp(DataSet, "MasterSource", DataSource);
}

Variant GetPrimaryKeyValues(TDataSet* DataSet) {
  Variant v = Null();
  IPtr<IPrimaryKeyControl> pk;
  if (GetIntfEx(DataSet, pk)) pk->Relocate(v);
  return v;
}

std::string GetPrimaryKeyFields(TDataSet* DataSet) {
  IPtr<IPrimaryKeyControl> pk;
  return GetIntfEx(DataSet, pk) ? pk->GetKeyFields() : std::string();
}

void RefreshTempLists() {}

std::string ParamHintByTag(TField* CallField, const std::string& ListID, std::int32_t Tag, std::int32_t Number) {
  std::string result;
  TAutoFree<TDataSet> ds(CreateSPListDataSet(nullptr));
  auto* list = Cast<TQORZeosSPList>(ds.get());
  if (!list) return result;
  list->SetListID("поле_по_тэгу");
  list->SPExec()->SetParams(":ROOTID, :TAG, :PROC, :NUMBER");
  std::string proc = CallField ? Trim(CallField->AsString()) : std::string();
  // Takes the second word of the field's text: "EXEC dbo.GetList :A" gives "dbo.GetList", and a
  // single word gives an empty name.
  const std::size_t blank = proc.find(' ');
  proc = blank == std::string::npos ? std::string() : Trim(proc.substr(blank + 1));
  proc = proc.substr(0, proc.find(' '));
  TParams* params = list->Params();
  params->ParamByName("ROOTID")->SetAsString(ListID);
  // The lookup uses the tag without its sign, while the hint shows the tag as passed: -5 searches
  // for 5 and prints ":-5".
  params->ParamByName("TAG")->SetAsInteger(std::abs(Tag));
  params->ParamByName("PROC")->SetAsString(proc);
  params->ParamByName("NUMBER")->SetAsInteger(Number);
  list->Open();
  if (!list->IsEmpty()) {
    std::string n = list->FieldByName("PARMNAME")->AsString();
    if (n.empty()) n = "?";
    const std::string tag = std::to_string(Tag);
    result = ":" + tag + "   " + list->FieldByName("FIELDNAME")->AsString() + ", параметр № " + tag + " - " + n;
  }
  list->Close();
  return result;
}

void InitQorDBParamsUnit() { ParamHintHook = &ParamHintByTag; }

}  // namespace qor
