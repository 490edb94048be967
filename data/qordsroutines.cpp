/*
 * Routes dataset work through interfaces that an object may or may not offer: parameters, the
 * selected procedure, statement text, transactions and list identity. Interface pointers live only
 * for the length of a call, so nothing is cached here. Parameter routines go from the dataset to
 * its collection through ParamsOf, then to one item through ItemAt, ItemNamed or FoundItem.
 * DBConnInfo.Kind decides how statement texts are rewritten, with SplitExecSQL taking procedure
 * calls apart. The Create... routines depend on RootEnv for the factory and build on one another,
 * from a bare dataset to one linked to a data source and a master.
 */
#include "data/qordsroutines.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/db/db.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// Null when the dataset lacks IrParamDataSet; the helpers below test for that before they touch
// the collection.
IPtr<IrDataParams> ParamsOf(TDataSet* DataSet) {
  IPtr<IrParamDataSet> pds;
  if (!GetIntfEx(DataSet, pds)) return nullptr;
  return pds->GetParams();
}

IPtr<IrDataItem> ItemAt(TDataSet* DataSet, std::int32_t Index) {
  IPtr<IrDataParams> p = ParamsOf(DataSet);
  return p ? p->GetItem(Index) : nullptr;
}

// Uses ItemByName, for callers that treat a missing name as an error. FoundItem uses FindItem
// instead, for callers that accept a missing name, so swapping the two changes what those callers
// do.
IPtr<IrDataItem> ItemNamed(TDataSet* DataSet, const std::string& Name) {
  IPtr<IrDataParams> p = ParamsOf(DataSet);
  return p ? p->ItemByName(Name) : nullptr;
}

IPtr<IrDataItem> FoundItem(TDataSet* DataSet, const std::string& Name) {
  IPtr<IrDataParams> p = ParamsOf(DataSet);
  return p ? p->FindItem(Name) : nullptr;
}

// Sets the type before the value, so the item already has its final type when the value arrives.
// An ftUnknown result keeps the item's present type, and an equal type is not set again. A null
// item is ignored, which lets callers pass a failed search straight in.
void SetItemValue(IrDataItem* Item, const Variant& Value, TFieldType DataType) {
  if (!Item) return;
  const TFieldType wanted = VarTypeToFieldType(Value, DataType);
  if (wanted != ftUnknown && wanted != Item->GetDataType()) Item->SetDataType(wanted);
  Item->SetValue(Value);
}

template <class I>
IPtr<I> IntfOf(TObject* Obj) {
  // The result of GetIntfEx is not needed: the pointer starts null, and callers test the pointer
  // itself.
  IPtr<I> i;
  GetIntfEx(Obj, i);
  return i;
}

// The length test comes first, so a text shorter than the prefix fails at once. Letter case is
// ignored: "exec p_x" starts with "EXEC ", but "EXEC" alone does not, as its blank is missing.
bool StartsWithText(const std::string& S, std::string_view Prefix) {
  return S.size() >= Prefix.size() && SameText(std::string_view(S).substr(0, Prefix.size()), Prefix);
}

// The statement list's text without the line break that ends its last line.
std::string StatementText(IQueryControl* Q) {
  // Works on a copy, so the query keeps its line break. ExecQuerySQL appends text to this result,
  // and the trimming keeps that addition on the statement's last line.
  std::string s = Q->GetSQLText();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

std::int32_t GetParamCount(TDataSet* DataSet) {
  IPtr<IrDataParams> p = ParamsOf(DataSet);
  // Zero also stands for a dataset without parameters support, so a loop over the indexes needs no
  // separate test.
  return p ? p->GetCount() : 0;
}

std::string GetParamName(TDataSet* DataSet, std::int32_t Index) {
  IPtr<IrDataItem> i = ItemAt(DataSet, Index);
  return i ? i->GetName() : std::string();
}

Variant GetParamValueByIndex(TDataSet* DataSet, std::int32_t Index) {
  IPtr<IrDataItem> i = ItemAt(DataSet, Index);
  return i ? i->GetValue() : Variant();
}

Variant GetParamValue(TDataSet* DataSet, const std::string& Name) {
  IPtr<IrDataItem> i = ItemNamed(DataSet, Name);
  return i ? i->GetValue() : Variant();
}

TFieldType GetParamDataTypeByIndex(TDataSet* DataSet, std::int32_t Index) {
  IPtr<IrDataItem> i = ItemAt(DataSet, Index);
  return i ? i->GetDataType() : ftUnknown;
}

TFieldType GetParamDataType(TDataSet* DataSet, const std::string& Name) {
  IPtr<IrDataItem> i = ItemNamed(DataSet, Name);
  return i ? i->GetDataType() : ftUnknown;
}

std::int32_t GetParamSizeByIndex(TDataSet* DataSet, std::int32_t Index) {
  IPtr<IrDataItem> i = ItemAt(DataSet, Index);
  return i ? i->GetSize() : 0;
}

void SetParamDataType(TDataSet* DataSet, const std::string& Name, TFieldType DataType) {
  if (IPtr<IrDataItem> i = ItemNamed(DataSet, Name)) i->SetDataType(DataType);
}

void SetParamDataTypeByIndex(TDataSet* DataSet, std::int32_t Index, TFieldType DataType) {
  if (IPtr<IrDataItem> i = ItemAt(DataSet, Index)) i->SetDataType(DataType);
}

void SetParamSizeByIndex(TDataSet* DataSet, std::int32_t Index, std::int32_t Size) {
  if (IPtr<IrDataItem> i = ItemAt(DataSet, Index)) i->SetSize(Size);
}

bool IsParamValueByIndex(TDataSet* DataSet, std::int32_t Index, const Variant& Value, TFieldType DataType) {
  IPtr<IrDataItem> i = ItemAt(DataSet, Index);
  return i && SameParamValue(i.get(), Value, DataType);
}

// A missing parameter answers false, the same as a different value. DataSetParamExists tells the
// two apart.
bool IsParamValue(TDataSet* DataSet, const std::string& Name, const Variant& Value, TFieldType DataType) {
  IPtr<IrDataItem> i = FoundItem(DataSet, Name);
  return i && SameParamValue(i.get(), Value, DataType);
}

bool DataSetParamExists(TDataSet* DataSet, const std::string& Name) { return FoundItem(DataSet, Name) != nullptr; }

void SetDataParamValueByIndex(TDataSet* DataSet, std::int32_t Index, const Variant& Value, TFieldType DataType) {
  IPtr<IrDataItem> i = ItemAt(DataSet, Index);
  SetItemValue(i.get(), Value, DataType);
}

// Looks the name up with FoundItem, so a name the dataset lacks ends as a null item and
// SetItemValue does nothing. The ...ByIndex form goes through ItemAt instead.
void SetDataParamValue(TDataSet* DataSet, const std::string& Name, const Variant& Value, TFieldType DataType) {
  IPtr<IrDataItem> i = FoundItem(DataSet, Name);
  SetItemValue(i.get(), Value, DataType);
}

void SetDataParamStream(TDataSet* DataSet, const std::string& ParamName, TStream* Stream) {
  if (IPtr<IrDataItem> i = ItemNamed(DataSet, ParamName)) i->LoadFromStream(Stream);
}

void SetDataSetParamText(TDataSet* DataSet, const std::string& Text) {
  if (IPtr<IrDataParams> p = ParamsOf(DataSet)) p->SetParamText(Text, true);
}

void ClearDataSetParams(TDataSet* DataSet) {
  if (IPtr<IrDataParams> p = ParamsOf(DataSet)) p->Clear();
}

void RefreshDataSetParams(TDataSet* DataSet) {
  if (auto i = IntfOf<IrParamDataSet>(DataSet)) i->RefreshParams();
}

void DataSetParamsChanged(TDataSet* DataSet) {
  if (auto i = IntfOf<IrParamDataSet>(DataSet)) i->ParamsChanged();
}

// KeyFields and KeyValues go to Lookup by reference and may come back changed; without
// ILookupDataSet both stay as the caller passed them.
void SetLookupKeys(TDataSet* DataSet, std::string& KeyFields, Variant& KeyValues, const Variant& Extra) {
  if (auto i = IntfOf<ILookupDataSet>(DataSet)) i->Lookup(KeyFields, KeyValues, Extra);
}

std::string GetProcText(TDataSet* DataSet) {
  auto i = IntfOf<ISelectProc>(DataSet);
  return i ? i->GetData() : std::string();
}

void SetProcText(TDataSet* DataSet, const std::string& Text) {
  if (auto i = IntfOf<ISelectProc>(DataSet)) i->SetData(Text);
}

std::string GetProcName(TDataSet* DataSet) {
  auto i = IntfOf<ISelectProc>(DataSet);
  return i ? i->GetName() : std::string();
}

void SetProcName(TDataSet* DataSet, const std::string& Name) {
  auto i = IntfOf<ISelectProc>(DataSet);
  if (!i) return;
  // Trimming first matters: a leading blank would otherwise be taken for the end of the name. "
  // p_list 1, 2" becomes "p_list 1, 2" and then "p_list". An empty name is still passed on.
  std::string n = Trim(Name);
  const std::size_t blank = n.find(' ');
  if (blank != std::string::npos) n.erase(blank);
  i->SetName(n);
}

std::string GetProcParams(TDataSet* DataSet) {
  auto i = IntfOf<ISelectProc>(DataSet);
  return i ? i->GetParams() : std::string();
}

void SetProcParams(TDataSet* DataSet, const std::string& Params) {
  if (auto i = IntfOf<ISelectProc>(DataSet)) i->SetParams(Params);
}

std::string GetDataSetProcParams(TDataSet* DataSet) { return GetProcParams(DataSet); }
void SetDataSetProcParams(TDataSet* DataSet, const std::string& Params) { SetProcParams(DataSet, Params); }

void ClearDataSetCache(TDataSet* DataSet) {
  if (auto i = IntfOf<IrDataSet>(DataSet)) i->ResetCache();
}

void RefreshDataSet(TDataSet* DataSet) {
  // A closed dataset is left closed; ClearDataSetCache and UpdateDataSetView make no such test.
  if (!DataSet || !DataSet->Active()) return;
  if (auto i = IntfOf<IrDataSet>(DataSet)) i->Requery();
}

void UpdateDataSetView(TDataSet* DataSet) {
  if (auto i = IntfOf<IrDataSet>(DataSet)) i->AfterReopen();
}

std::string GetQuerySQL(TDataSet* DataSet) {
  auto i = IntfOf<IQueryControl>(DataSet);
  return i ? i->GetSQLText() : std::string();
}

void SetQuerySQL(TDataSet* DataSet, const std::string& SQL) {
  if (auto i = IntfOf<IQueryControl>(DataSet)) i->SetSQLText(SQL);
}

void ExecQuerySQL(TDataSet* DataSet) {
  auto q = IntfOf<IQueryControl>(DataSet);
  if (!q) return;
  // Both rewrites start from this trimmed copy. For other server kinds, and for PostgreSQL texts
  // without "EXEC ", the query's own text is left untouched.
  const std::string sql = StatementText(q.get());
  if (DBConnInfo.Kind == dbkMSS) {
    // "delete t" becomes "BEGIN TRAN delete t COMMIT TRAN". The prefix is 11 characters long and
    // compared with exact letter case; finding it keeps a second run from wrapping the text again.
    if (sql.compare(0, 11, "BEGIN TRAN ") != 0) q->SetSQLText("BEGIN TRAN " + sql + " COMMIT TRAN");
  } else if (DBConnInfo.Kind == dbkPGS) {
    if (StartsWithText(sql, "EXEC ")) {
      std::string name, args;
      // The result is ignored because empty arguments are valid here: "EXEC p_x" gives "select *
      // from p_x()", and "EXEC p_x 1, 2" gives "select * from p_x(1, 2)".
      SplitExecSQL(sql, name, args);
      q->SetSQLText("select * from " + name + "(" + args + ")");
    }
  }
  q->PrepareSQL();
  q->ExecSQL();
}

void CommitTransactions(TObject* Object) {
  if (auto i = IntfOf<ITransactionControl>(Object)) i->Commit();
}

void RollbackTransactions(TObject* Object) {
  if (auto i = IntfOf<ITransactionControl>(Object)) i->Rollback();
}

std::string GetDataSetListID(TDataSet* DataSet) {
  auto i = IntfOf<ILocationControl>(DataSet);
  return i ? i->GetListID() : std::string();
}

void SetDataSetListID(TDataSet* DataSet, const std::string& ListID) {
  if (auto i = IntfOf<ILocationControl>(DataSet)) i->SetListID(ListID);
}

std::string GetDataSetListName(TDataSet* DataSet) {
  auto i = IntfOf<IrListDesc>(DataSet);
  // The list's name is the caption of its description, not the component's name.
  return i ? i->GetCaption() : std::string();
}

bool SplitExecSQL(const std::string& SQL, std::string& Name, std::string& Args) {
  // Drops five characters without looking at them, so the caller must already know that the text
  // begins with "EXEC ". A text of five characters or fewer gives an empty name.
  std::string s = SQL.size() > 5 ? SQL.substr(5) : std::string();
  // Line breaks turn into blanks before the split, so a name followed by a new line still ends
  // there: "EXEC p_x\r\n1, 2" gives "p_x" and "1, 2".
  s = StringReplace(s, "\r\n", " ", rfReplaceAll);
  s = Trim(s);
  // Removes a second "EXEC " when the word was doubled; otherwise it would be taken for the
  // procedure's name.
  if (StartsWithText(s, "EXEC ")) s = s.substr(5);
  const std::size_t blank = s.find(' ');
  if (blank == std::string::npos) {
    Name = s;
    Args.clear();
    return false;
  }
  Name = s.substr(0, blank);
  Args = s.substr(blank + 1);
  return true;
}

std::string DialectExecSQL(const std::string& SQL) {
  // An empty text or a single blank sorts no higher than " " and returns unchanged, as does any
  // text for another server.
  if (DBConnInfo.Kind != dbkPGS || CompareStr(SQL, " ") <= 0 || !StartsWithText(SQL, "EXEC ")) return SQL;
  std::string name, args;
  SplitExecSQL(SQL, name, args);
  // Keeps the first call of a batch: "EXEC p_a 1; EXEC p_b 2" splits into "p_a" and "1; EXEC p_b
  // 2", the cut leaves "1", and the result is "select * from p_a(1)".
  const std::size_t next = args.find("; EXEC");
  if (next != std::string::npos) args.erase(next);
  return "select * from " + name + "(" + args + ")";
}

namespace {

// Answers null rather than raising while the environment or its factory is absent, so callers of
// the Create... routines must test the result.
TDataSet* FactoryDataSet(std::int32_t Kind, TComponent* Owner) {
  if (!RootEnv || !RootEnv->DataSets) return nullptr;
  return RootEnv->DataSets->CreateDataSet(Kind, Owner);
}

}  // namespace

TDataSet* CreateQueryDataSet(TComponent* Owner) { return FactoryDataSet(3, Owner); }
TDataSet* CreateSelectProcDataSet(TComponent* Owner) { return FactoryDataSet(4, Owner); }
// The number must match the factory's own numbering; CreateListDataSet relies on this kind.
TDataSet* CreateSPListDataSet(TComponent* Owner) { return FactoryDataSet(5, Owner); }

TDataSet* CreateListDataSet(TComponent* Owner, const std::string& Name, const std::string& ListID,
                            const std::string& ProcParams, const std::string& UniqueKeyFields, TComponent* MasterSource) {
  if (!Owner) return nullptr;
  TDataSet* ds = CreateSPListDataSet(Owner);
  if (!ds) return nullptr;
  ds->SetName(Name);
  SetDataSetListID(ds, ListID);
  // Tries "DataSource" first and "MasterSource" only when that assignment answers false, since
  // dataset classes may name the link differently. A null master skips both.
  if (MasterSource && !SetObjectPropByName("DataSource", ds, MasterSource))
    SetObjectPropByName("MasterSource", ds, MasterSource);
  // Empty and single-blank texts count as not given, here and for the key fields, so the dataset
  // keeps its own setting.
  if (CompareStr(ProcParams, " ") > 0) SetProcParams(ds, ProcParams);
  if (CompareStr(UniqueKeyFields, " ") > 0) SetStrPropByName("UniqueKeyFields", ds, UniqueKeyFields);
  return ds;
}

TDataSet* CreateListDataSetFor(TDataSource* DataSource, const std::string& Name, const std::string& ListID,
                               const std::string& ProcParams, const std::string& UniqueKeyFields, TComponent* MasterSource) {
  if (!DataSource) return nullptr;
  // A data source without an owner yields no dataset, and its present dataset then stays linked.
  TDataSet* ds = CreateListDataSet(DataSource->Owner(), Name, ListID, ProcParams, UniqueKeyFields, MasterSource);
  if (ds) DataSource->SetDataSet(ds);
  return ds;
}

TDataSet* CreateListDataSetByPath(TDataSource* DataSource, const std::string& Name, const std::string& ListID,
                                  const std::string& ProcParams, const std::string& UniqueKeyFields,
                                  const std::string& MasterPath) {
  if (!RootEnv || !RootEnv->App) return nullptr;
  IPtr<IrAppRoot> root = RootEnv->App->GetLastRoot();
  IPtr<IInterfaceComponentReference> ref;
  // The root must expose a component to start the path search from; without one nothing is
  // created.
  if (!root || !QueryIntf(root.get(), ref)) return nullptr;
  TComponent* start = ref->GetComponent();
  if (!start) return nullptr;
  // A null master does not stop the creation: CreateListDataSet then makes the dataset without a
  // link.
  TComponent* master = FindComponentByPath(start, MasterPath);
  return CreateListDataSetFor(DataSource, Name, ListID, ProcParams, UniqueKeyFields, master);
}

TDataSet* GetSourceDataSet(TDataSource* DataSource) { return DataSource ? DataSource->DataSet() : nullptr; }

}  // namespace qor
