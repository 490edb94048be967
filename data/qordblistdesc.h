#pragma once
// Database list descriptions: a list of the data dictionary (its alias, table or select
// procedure, procedure texts, order and default search) and the database side of its fields.

#include <cstdint>
#include <string>

#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qorsearchobj.h"
#include "platform/db/fieldtype.h"
#include "platform/db/params.h"

namespace qor {

class TAliasDesc;
class TTableDesc;
class TDBListDesc;

enum TQORListKind : std::uint8_t { lkTable, lkSelectProc, lkStoredProc, lkSelectADOProc };

// The search objects of a list.
struct ISearchObjects : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{B1F0D6E2-4A37-4C85-9E1B-63D2A7C05F48}");
  static constexpr const char* Name = "ISearchObjects";
  virtual TQORSearchObjects* GetSearchObjects() = 0;

 protected:
  ~ISearchObjects() = default;
};

class TDBPropDesc : public TFieldDesc, public IrSearchFieldDesc {
  QOR_CLASS(TDBPropDesc, TFieldDesc)
  explicit TDBPropDesc(TCollection* Collection) : TFieldDesc(Collection) {}

  std::int32_t DataSize() const noexcept { return FDataSize; }
  const std::string& DefaultValue() const noexcept { return FDefaultValue; }
  void SetDefaultValue(const std::string& Value) { FDefaultValue = Value; }
  TFieldType FieldType() const noexcept { return FFieldType; }
  const std::string& ModifySQL() const noexcept { return FModifySQL; }
  void SetModifySQL(const std::string& Value) { FModifySQL = Value; }
  const std::string& ParamName() const noexcept { return FParamName; }
  // "=" letter [size] gives the parameter a type (ParamName unchanged); anything else is stored.
  void SetParamName(const std::string& Value);
  bool Search() const noexcept { return FSearch; }
  void SetSearch(bool Value) noexcept { FSearch = Value; }

  TDBListDesc* GetListDesc() const;
  // A field or a parameter gets the default value; a parameter also the macro of ParamName.
  void AssignTo(TPersistent* Dest) override;

  std::string GetName() override { return TFieldDesc::GetName(); }
  std::string GetCaption() override { return GetDisplayName(); }
  bool GetSearch() override { return FSearch; }
  QOR_IINTERFACE_FORWARD(TFieldDesc)

 private:
  std::int32_t FDataSize = 0;
  std::string FDefaultValue;
  TFieldType FFieldType = ftUnknown;
  std::string FModifySQL;
  std::string FParamName;
  bool FSearch = false;
};

class TDBPropDescList : public TFieldDescList {
  QOR_CLASS(TDBPropDescList, TFieldDescList)
  TDBPropDescList(TDataSetDesc* AOwner, TClass ItemClass) : TFieldDescList(AOwner, ItemClass) {}
  TDBPropDesc* Items(int Index) const { return Cast<TDBPropDesc>(TFieldDescList::Items(Index)); }
  TDBPropDesc* FindOrAdd(const std::string& Name) { return Cast<TDBPropDesc>(TFieldDescList::FindOrAdd(Name)); }
  TDBPropDesc* Find(const std::string& Name) const { return Cast<TDBPropDesc>(TFieldDescList::FindItem(Name)); }
};

class TDBListDesc : public TDataSetDesc, public ISearchObjects {
  QOR_CLASS(TDBListDesc, TDataSetDesc)
  explicit TDBListDesc(TCollection* Collection);
  ~TDBListDesc() override;
  void AfterConstruction() override;

  std::int32_t ListKey() const noexcept { return FListKey; }
  void SetListKey(std::int32_t Value) noexcept { FListKey = Value; }
  TQORListKind ListKind() const noexcept { return FListKind; }
  void SetListKind(TQORListKind Value) noexcept { FListKind = Value; }
  const std::string& Params() const noexcept { return FParams; }
  void SetParams(const std::string& Value) { FParams = Value; }
  const std::string& PrimaryFields() const noexcept { return FPrimaryFields; }
  // An empty value never clears a set one.
  void SetPrimaryFields(const std::string& Value);
  TNamedCollectionItem* PrimaryIndex() const noexcept { return FPrimaryIndex; }
  TQORSearchObjects* SearchObjects() const noexcept { return FSearchObjects; }
  const std::string& DeleteSQL() const noexcept { return FDeleteSQL; }
  void SetDeleteSQL(const std::string& Value) { FDeleteSQL = Value; }
  const std::string& InsertSQL() const noexcept { return FInsertSQL; }
  void SetInsertSQL(const std::string& Value) { FInsertSQL = Value; }
  const std::string& ModifySQL() const noexcept { return FModifySQL; }
  void SetModifySQL(const std::string& Value) { FModifySQL = Value; }
  const std::string& TempTableNames() const noexcept { return FTempTableNames; }
  void SetTempTableNames(const std::string& Value) { FTempTableNames = Value; }
  TParamType FilterParamType() const noexcept { return FFilterParamType; }
  void SetFilterParamType(TParamType Value) noexcept { FFilterParamType = Value; }
  TParamType OrderParamType() const noexcept { return FOrderParamType; }
  void SetOrderParamType(TParamType Value) noexcept { FOrderParamType = Value; }
  const std::string& OrderBy() const noexcept { return FOrderBy; }
  void SetOrderBy(const std::string& Value) { FOrderBy = Value; }
  bool AsteriskOptions() const noexcept { return FAsteriskOptions; }
  const std::string& Options() const noexcept { return FOptions; }
  const std::string& DefaultSearchText() const noexcept { return FDefaultSearchText; }
  const std::string& DefaultSearchFilter() const noexcept { return FDefaultSearchFilter; }
  bool SQLPrepared() const noexcept { return FSQLPrepared; }
  const std::string& ExecName() const noexcept { return FExecName; }
  void SetExecName(const std::string& Value) { FExecName = Value; }

  std::string AliasID() const;
  // Empty or "  SETUP  ": the first alias of the current list; else that list's alias of the name.
  void SetAliasID(const std::string& Value);
  TAliasDesc* GetAliasDesc() const;
  std::string TableName() const;
  void SetTableName(const std::string& Value);
  TTableDesc* GetTableDesc() const;
  void SetTableDescOf(TDBObjectDesc* Value) { SetTableDesc(Value); }
  // The index names of the table (nil without one).
  TStrings* Indexes() const;
  TDBPropDescList* Props() const { return static_cast<TDBPropDescList*>(TDataSetDesc::Props()); }

  void SetListSQL(const std::string& TableText, const std::string& AInsertSQL, const std::string& AModifySQL,
                  const std::string& ADeleteSQL, const std::string& OptionsText);
  // Once: the numbered parameter marks of the three procedure texts become field names.
  void PrepareProcSQL();
  std::string GetTempTableName(std::int32_t Index) const;
  std::string GetName() const { return TDataSetDesc::GetName(); }
  std::string GetParams() const { return FParams; }
  TNamedCollectionItem* FindPrimaryIndex(const std::string& Fields) const;
  // A text field or parameter gets the Name, an integer one the ListKey.
  void AssignTo(TPersistent* Dest) override;

  TQORSearchObjects* GetSearchObjects() override { return FSearchObjects; }
  QOR_IINTERFACE_FORWARD(TDataSetDesc)

 protected:
  TFieldDescList* CreateProps() override;
  // The search object of the options' "~text;filter~" clause.
  void AddDefaultSearch(std::string Text, const std::string& Filter);

 private:
  void RebindTable();
  std::int32_t FListKey = 0;
  TQORListKind FListKind = lkTable;
  std::string FParams;
  std::string FPrimaryFields;
  TNamedCollectionItem* FPrimaryIndex = nullptr;
  TQORSearchObjects* FSearchObjects = nullptr;
  std::string FDeleteSQL, FInsertSQL, FModifySQL;
  std::string FTempTableNames;
  TParamType FFilterParamType = ptInput;
  TParamType FOrderParamType = ptInput;
  std::string FOrderBy;
  bool FAsteriskOptions = false;
  std::string FOptions;
  std::string FDefaultSearchText, FDefaultSearchFilter;
  bool FSQLPrepared = false;
  std::string FExecName;
  mutable TStrings* FIndexes = nullptr;
};

class TDBDescList : public TDataSetDescList {
  QOR_CLASS(TDBDescList, TDataSetDescList)
  explicit TDBDescList(TClass ItemClass = TDBListDesc::StaticClass());
  ~TDBDescList() override;
  TDBListDesc* Items(int Index) const { return Cast<TDBListDesc>(TDataSetDescList::Items(Index)); }
  TDBListDesc* FindOrAdd(const std::string& Name) { return Cast<TDBListDesc>(TDataSetDescList::FindOrAdd(Name)); }
  TDBListDesc* Find(const std::string& Name) const { return Cast<TDBListDesc>(TDataSetDescList::FindItem(Name)); }
};

// The first list collection made in the process (until it goes); nil when none lives.
TDBDescList* DefaultDBDescList();

// "KEY(" ... ")" cut out of Text (parentheses nested); false and nothing changed without Key.
bool ExtractOption(const std::string& Key, std::string& Text, std::string& Value);
// «EXEC name args» as an Oracle call «CALL name (args)»; Names' first element qualifies the name.
void ExecToCall(std::string& SQL, std::string& Names);
// The "@N[unit]x" date macros of a default search condition, as of Today.
std::string ReplaceSearchDateMacros(std::string Text, double Today);

void InitQorDBListDescUnit();

}  // namespace qor
