#include "data/qordb.h"

#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "platform/classes/object.h"
#include "platform/classes/streams.h"
#include "platform/db/params.h"
#include "script/qorroutines.h"

namespace qor {

namespace {

TDataSet* MasterOf(TDataSet* DataSet) {
  TDataSource* src = GetDataSetDataSource(DataSet);
  return src ? src->DataSet() : nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the script expression Key, through the engine root; Null without one.
Variant RunKeyFormula(const std::string& Key) {
  Variant v = Null();
  if (RootEnv && RootEnv->ClsRoot) RootEnv->ClsRoot->Execute(nullptr, "Result := " + Key + ";", v);
  return v;
}

}  // namespace

TField* FindFieldInMasters(TDataSet* DataSet, const std::string& FieldName, std::int32_t Depth) {
  TDataSet* ds = MasterOf(DataSet);
  for (std::int32_t level = 1; ds && level < Depth; ++level) ds = MasterOf(ds);
  return ds ? ds->FindField(FieldName) : nullptr;
}

TField* FindMasterField(TDataSet* DataSet, const std::string& Name) {
  TDataSet* master = MasterOf(DataSet);
  if (!master) return nullptr;
  if (!Name.empty() && Name[0] == '.') return FindMasterField(master, Name.substr(1));
  if (!Name.empty() && IsDigit(Name[0])) return master->FindField(FieldNameByTag(master, Name));
  return master->FindField(Name);
}

void AssignFieldToParam(TParam* Param, TField* Field, const Variant& Value) {
  if (!Param || !Field) return;
  TFieldType t = Field->DataType();
  if (t == ftString && Field->FixedChar())
    t = ftFixedChar;
  else if (t == ftMemo && Field->Size() > 255)
    t = ftString;
  Param->SetDataType(t);
  if (Value.IsNull() || Value.IsEmpty())
    Param->Clear();
  else
    Param->SetValue(Value);
  Param->SetSize(Field->DataSize());
  if (t == ftBCD || t == ftFMTBcd) Param->SetNumericScale(Field->Size());
}

void AssignFieldValueToParam(TParam* Param, TField* Field) {
  if (!Param || !Field) return;
  if (!Field->IsBlob()) {
    AssignFieldToParam(Param, Field, Field->Value());
    return;
  }
  Param->SetDataType(ftBlob);
  TAutoFree<TStream> stream(Field->DataSet()->CreateBlobStream(Field, bmRead));
  if (stream && stream->Size() > 0)
    Param->LoadFromStream(stream.get(), Field->DataType());
  else
    Param->Clear();
}

bool FillParamFromMaster(TDataSet* DataSet, TParam* Param) {
  if (!Param) return false;
  const std::string& name = Param->Name();
  if (name.empty()) return false;
  if (name[0] == '_') {
    const std::string key = name.substr(1);
    TComponent* owner = DataSet ? DataSet->Owner() : nullptr;
    Variant v;
    if (owner && owner->ComponentState().Contains(csDesigning)) {
      v = RunKeyFormula(key);
    } else {
      v = GetDBValue(key);
      if (v.IsNull() || v.IsEmpty()) v = RunKeyFormula(key);
    }
    if (v.IsNull() || v.IsEmpty())
      Param->Clear();
    else
      Param->SetValue(v);
    return true;
  }
  TField* f = nullptr;
  if (name[0] == '.' || IsDigit(name[0]))
    f = FindMasterField(DataSet, name);
  else if (name[0] == '+')
    f = FindMasterField(DataSet, name.substr(1, 100));
  if (!f) return false;
  AssignFieldValueToParam(Param, f);
  return true;
}

void SetFieldIndex(TField* Field, std::int32_t Index) {
  if (!Field || Index < 0 || !Field->DataSet()) return;
  std::int32_t last = Field->DataSet()->FieldCount() - 1;
  Field->SetIndex(Index > last ? last : Index);
}

}  // namespace qor
