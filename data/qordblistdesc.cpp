/*
 * Turns the compact texts that describe a list (table text, three statements, option string) into
 * a list description bound to an alias and a table. The alias comes first, because a table is
 * looked up inside it; SetListSQL then splits the texts and, for Oracle, rewrites EXEC statements
 * into CALL form. PrepareProcSQL later replaces numbered parameter markers with field names, which
 * needs the fields and their item components in place. Field descriptions also fill parameters
 * with defaults or with values made from macro names. The first description list constructed
 * serves as the process-wide default until it is destroyed.
 */
#include "data/qordblistdesc.h"

#include <algorithm>

#include "core/qorcls.h"
#include "core/qorcounter.h"
#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "data/qorzeos.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"

namespace qor {

namespace {

// Not owned: the list registers itself in its constructor and withdraws in its destructor.
TDBDescList* GDefaultDBDescList = nullptr;

// Takes the first ","-element off Names (all of it when there is no ",").
std::string TakeFirst(std::string& Names) {
  auto p = Names.find(',');
  std::string first = Names.substr(0, p);
  Names = p == std::string::npos ? std::string() : Names.substr(p + 1);
  return first;
}

void ReplaceAll(std::string& S, const std::string& From, const std::string& To) {
  S = StringReplace(S, From, To, rfReplaceAll);
}

}  // namespace

// Null before the first list is constructed and after that list is destroyed; a second living list
// does not take its place.
TDBDescList* DefaultDBDescList() { return GDefaultDBDescList; }

// ---------------------------------------------------------------------------------------------
// Option texts

bool ExtractOption(const std::string& Key, std::string& Text, std::string& Value) {
  // Key must include its opening parenthesis, since the scan starts at depth 1 just behind it.
  // With the key "ORD=(", the text "ORD=(F(A),B)*" gives the value "F(A),B" and leaves "*".
  auto p = Text.find(Key);
  if (p == std::string::npos) return false;
  std::size_t start = p + Key.size(), i = start;
  int depth = 1;
  for (; i < Text.size(); ++i) {
    if (Text[i] == '(') ++depth;
    else if (Text[i] == ')' && --depth == 0) break;
  }
  Value = Text.substr(start, i - start);
  // Without a closing parenthesis the value runs to the end of the text, and everything from the
  // key onwards is removed.
  Text.erase(p, i < Text.size() ? i + 1 - p : std::string::npos);
  return true;
}

// Consumes one element of Names for each statement, so that successive calls stay in step with the
// name list. With Names "PKG,X", the statement "EXEC P_INS :1, :2;" becomes "CALL PKG.P_INS (:1,
// :2)" and Names is left as "X".
void ExecToCall(std::string& SQL, std::string& Names) {
  if (auto semi = SQL.find(';'); semi != std::string::npos) SQL.erase(semi);
  auto e = SQL.find("EXEC ");
  if (e == std::string::npos) {
    // A statement without EXEC still uses up its element; otherwise the next statement would get
    // the wrong name.
    TakeFirst(Names);
    return;
  }
  SQL.replace(e, 4, "CALL");
  std::size_t p = e + 5;
  std::size_t nb = p;
  while (nb < SQL.size() && SQL[nb] == ' ') ++nb;
  // Extra blanks after the keyword are dropped so that the procedure name starts exactly at p,
  // where the final replace expects it.
  SQL.erase(p, nb - p);
  std::string proc;
  auto blank = SQL.find(' ', p);
  if (blank != std::string::npos) {
    proc = SQL.substr(p, blank - p);
    // The parentheses go in behind the name, so p and the length of proc stay valid.
    SQL = SQL.substr(0, blank + 1) + "(" + SQL.substr(blank + 1) + ")";
  } else {
    proc = SQL.substr(p);
  }
  if (Names.empty()) return;
  std::string el = TakeFirst(Names);
  // An empty element keeps the procedure name as written.
  if (el.empty()) return;
  // An element without a dot is a prefix for the procedure, one with a dot replaces the whole
  // name, and a leading dot only marks a replacement without a prefix: ".P_NEW" gives "P_NEW".
  if (el.find('.') == std::string::npos) el += "." + proc;
  if (el[0] == '.') el.erase(0, 1);
  SQL.replace(p, proc.size(), el);
}

// A macro is "@", a number of days back, an optional M, Q or Y, and one ending character that is
// swallowed too. The earlier of the two dates wins: on 20 May, "@5M." gives 1 May because 15 May
// is later, while "@30M." gives 20 April. The quoted date contains no "@", so the loop ends.
std::string ReplaceSearchDateMacros(std::string Text, double Today) {
  for (auto at = Text.find('@'); at != std::string::npos; at = Text.find('@')) {
    std::size_t i = at + 1;
    std::int64_t n = 0;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && n < 1000000) n = n * 10 + (Text[i++] - '0');
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i;
    TDateTime d = Today - double(n);
    int y, m, dd;
    DecodeDate(Today, y, m, dd);
    char unit = i < Text.size() ? Text[i] : '\0';
    TDateTime candidate = d;
    bool hasUnit = true;
    switch (unit) {
      case 'M': candidate = EncodeDate(y, m, 1); break;
      // Integer division finds the first month of the quarter: for May, (5 - 1) / 3 * 3 + 1 = 4.
      case 'Q': candidate = EncodeDate(y, (m - 1) / 3 * 3 + 1, 1); break;
      case 'Y': candidate = EncodeDate(y, 1, 1); break;
      default: hasUnit = false;
    }
    if (hasUnit) ++i;
    d = std::min(d, candidate);
    ++i;  // the ending character
    // The clamp covers a macro at the very end of the text, where i has passed the last character.
    Text.replace(at, std::min(i, Text.size()) - at, "'" + FormatDateTime("yyyy-mm-dd", d) + "'");
  }
  return Text;
}

// ---------------------------------------------------------------------------------------------
// TDBPropDesc

void TDBPropDesc::SetParamName(const std::string& Value) {
  // A value starting with "=" is a type declaration and leaves the stored parameter name alone:
  // "=A20" sets a string type of size 20, and "=I" an integer type of size 0.
  if (Value.empty() || Value[0] != '=') {
    FParamName = Value;
    return;
  }
  char letter = Value.size() > 1 ? Value[1] : '\0';
  switch (letter) {
    case 'A': FFieldType = ftString; break;
    case 'I': FFieldType = ftInteger; break;
    case 'L': FFieldType = ftBoolean; break;
    case 'N': FFieldType = ftFloat; break;
    case 'D': FFieldType = ftDate; break;
    case 'T': FFieldType = ftTime; break;
    case '@': FFieldType = ftDateTime; break;
    default: FFieldType = ftUnknown;
  }
  // An unrecognised letter resets the type to unknown but keeps the previous size.
  if (FFieldType != ftUnknown) FDataSize = Value.size() > 2 ? StrToInt(Value.substr(2)) : 0;
}

// Reached through the owning collection; null when that is not a field description list or its
// owner is not a TDBListDesc.
TDBListDesc* TDBPropDesc::GetListDesc() const {
  auto* list = Cast<TFieldDescList>(Collection());
  return list ? Cast<TDBListDesc>(list->Owner()) : nullptr;
}

// A field receives only the default value. A parameter receives the default first and then, if the
// parameter name is a known macro, the macro's value on top; an unknown name leaves the default
// standing.
void TDBPropDesc::AssignTo(TPersistent* Dest) {
  if (auto* f = Cast<TField>(Dest)) {
    if (!FDefaultValue.empty()) f->SetAsString(FDefaultValue);
    return;
  }
  auto* p = Cast<TParam>(Dest);
  if (!p) {
    TFieldDesc::AssignTo(Dest);
    return;
  }
  if (!FDefaultValue.empty()) p->SetAsString(FDefaultValue);
  std::string macro = UpperCase(FParamName);
  std::string key;
  if (macro.rfind("COUNTER", 0) == 0) {
    // The digits after COUNTER choose the counter: "COUNTER12" gives 12, a bare "COUNTER" gives 0.
    std::int32_t id = macro.size() > 7 ? StrToInt(macro.substr(7, 10)) : 0;
    if (SharedCounter) SharedCounter->SetParamValue(id, p);
  } else if (macro == "CLEAR") {
    p->Clear();
    // Marks the null as a value that was supplied, not one still to be filled in.
    p->SetBound(true);
  } else if (macro == "SPACE") {
    p->SetAsString("");
  } else if (macro == "DATE") {
    // DATE and TIME act only on parameters of a matching type; with another type the default value
    // stays.
    if (p->DataType() == ftDate || p->DataType() == ftDateTime) p->SetAsDateTime(QORDefaultDate());
  } else if (macro == "TIME") {
    if (p->DataType() == ftTime || p->DataType() == ftDateTime) p->SetAsDateTime(Time());
  } else if (macro == "NOW") {
    if (p->DataType() == ftDateTime) {
      p->SetAsDateTime(Now());
    } else {
      // A parameter that is not a date-time gets a text key instead of the moment itself.
      TimeStampKey(0, key);
      p->SetAsString(key);
    }
  } else if (macro == "NOW0" || macro == "NOW16" || macro == "NOW41") {
    TimeStampKey(StrToInt(macro.substr(3)), key);
    p->SetAsString(key);
  }
}

// ---------------------------------------------------------------------------------------------
// TDBListDesc

TDBListDesc::TDBListDesc(TCollection* Collection) : TDataSetDesc(Collection) {
  // Owned by this description and freed in its destructor.
  FSearchObjects = New<TQORSearchObjects>(this, TQORSearchObject::StaticClass());
}

TDBListDesc::~TDBListDesc() {
  FreeAndNil(FSearchObjects);
  FreeAndNil(FIndexes);
}

void TDBListDesc::AfterConstruction() {
  TDataSetDesc::AfterConstruction();
  SetAliasID(MainAliasName);
}

// Makes the field items TDBPropDesc, the type PrepareProcSQL works with.
TFieldDescList* TDBListDesc::CreateProps() { return New<TDBPropDescList>(this, TDBPropDesc::StaticClass()); }

TAliasDesc* TDBListDesc::GetAliasDesc() const { return Cast<TAliasDesc>(AliasDesc()); }
TTableDesc* TDBListDesc::GetTableDesc() const { return Cast<TTableDesc>(TableDesc()); }

std::string TDBListDesc::AliasID() const { return AliasDesc() ? AliasDesc()->GetName() : std::string(); }

// An empty name or the setup alias name selects the first alias of the list, or none if the list
// is empty.
void TDBListDesc::SetAliasID(const std::string& Value) {
  TQORAliasList* list = GetAliasList(nullptr);
  TAliasDesc* alias = nullptr;
  if (!Value.empty() && Value != SetupAliasName)
    alias = list->FindAlias(Value);  // its error leaves the alias as it was
  else if (list && list->Count() > 0)
    alias = list->Items(0);
  SetAliasDesc(alias);
  // Must follow the alias change, because the table is looked up again by name in the new alias.
  RebindTable();
}

void TDBListDesc::RebindTable() {
  TAliasDesc* alias = GetAliasDesc();
  // A table belongs to its alias: without one it is dropped, otherwise the table of the same name
  // is taken from the new alias, and added there if absent.
  if (!alias) SetTableDesc(nullptr);
  else if (TableDesc()) SetTableDesc(alias->Tables()->FindOrAdd(TableDesc()->GetName()));
}

std::string TDBListDesc::TableName() const { return TableDesc() ? TableDesc()->GetName() : std::string(); }

void TDBListDesc::SetTableName(const std::string& Value) {
  TAliasDesc* alias = GetAliasDesc();
  // Without an alias the name is not kept anywhere, so the alias has to be set first.
  SetTableDesc(!alias || Value.empty() ? nullptr : alias->Tables()->FindOrAdd(Value));
}

TStrings* TDBListDesc::Indexes() const {
  TTableDesc* t = GetTableDesc();
  if (!t) return nullptr;
  if (!FIndexes) FIndexes = New<TStringList>();
  // The same list object is refilled on each call, so a caller must neither free it nor expect its
  // contents to survive the next call.
  FIndexes->Clear();
  for (int i = 0; i < t->Indexes()->Count(); ++i)
    FIndexes->Add(static_cast<TNamedCollectionItem*>(t->Indexes()->Items(i))->GetName());
  return FIndexes;
}

void TDBListDesc::SetPrimaryFields(const std::string& Value) {
  // An empty value does not erase key fields that are already known.
  if (Value.empty() && !FPrimaryFields.empty()) return;
  FPrimaryFields = Value;
  // The index is resolved only while a table is bound; otherwise the field names are stored alone.
  if (TTableDesc* t = GetTableDesc(); t && !Value.empty()) FPrimaryIndex = t->Indexes()->FindOrAdd(Value);
}

TNamedCollectionItem* TDBListDesc::FindPrimaryIndex(const std::string& Fields) const {
  // Compares leading text without regard to letter case: with the primary fields "ID;LINE", a
  // request for "id" finds the index.
  return !Fields.empty() && UpperCase(FPrimaryFields).rfind(UpperCase(Fields), 0) == 0 ? FPrimaryIndex : nullptr;
}

// Splits the texts in a fixed order: table and parameters, the ORD option, the Oracle names, then
// what remains of the options. Each step cuts its part out of FOptions, so the final tests see
// only the remainder. "P_LIST :A, :B" as TableText gives the table P_LIST and the parameters ":A,
// :B".
void TDBListDesc::SetListSQL(const std::string& TableText, const std::string& AInsertSQL, const std::string& AModifySQL,
                             const std::string& ADeleteSQL, const std::string& OptionsText) {
  if (auto blank = TableText.find(' '); blank == std::string::npos) {
    SetTableName(Trim(TableText));
    FParams.clear();
  } else {
    SetTableName(Trim(TableText.substr(0, blank)));
    FParams = Trim(TableText.substr(blank));
  }
  if (TableName() == GetName() && AliasID().empty()) SetAliasID(MainAliasName);
  FInsertSQL = AInsertSQL;
  FModifySQL = AModifySQL;
  FDeleteSQL = ADeleteSQL;
  FOptions = OptionsText;
  // Taken out before the test for a leading "*": "ORD=(*ID)*" yields the order "ID" as an
  // input-output parameter, and the "*" left over then counts as the asterisk option.
  if (std::string order; ExtractOption("ORD=(", FOptions, order)) {
    if (!order.empty() && order[0] == '*') {
      order.erase(0, 1);
      FOrderParamType = ptInputOutput;
    }
    FOrderBy = order;
  }
  FExecName.clear();
  if (IsOracle()) {
    if (auto op = FOptions.find("ORAPROC=("); op != std::string::npos) {
      std::size_t start = op + 9;
      auto close = FOptions.find(')', start);
      std::string names = FOptions.substr(start, close == std::string::npos ? std::string::npos : close - start);
      FOptions.erase(op, close == std::string::npos ? std::string::npos : close + 1 - op);
      // The first element concerns the table or package, the others the statements.
      // "PKG/TMP1/TMP2,,.P_UPD" gives the package PKG and the temporary tables "TMP1/TMP2", and
      // leaves ",.P_UPD" for insert, modify and delete.
      std::string first = TakeFirst(names);
      bool package = false;
      if (!first.empty()) {
        if (auto slash = first.find('/'); slash != std::string::npos) {
          FTempTableNames = first.substr(slash + 1);
          first.erase(slash);
        }
        if (first.find('.') != std::string::npos) {
          // A dotted first element replaces the table name outright and sets no package for the
          // statements.
          SetTableName(first[0] == '.' ? first.substr(1) : first);
        } else {
          package = true;
          SetTableName(first + "." + TableName());
        }
      }
      // Listed names are used up in the order insert, modify, delete; once they run out, the
      // package prefixes the rest. With ",.P_UPD" left and package PKG, the insert keeps its name,
      // the modify calls P_UPD and the delete is prefixed with PKG. With neither names nor package
      // the statement stays as it is.
      auto rewrite = [&](std::string& sql) {
        if (!names.empty()) {
          ExecToCall(sql, names);
        } else if (package) {
          // ExecToCall consumes its list, so it gets a copy and the package name remains for the
          // next statement.
          std::string one = first;
          ExecToCall(sql, one);
        }
      };
      rewrite(FInsertSQL);
      rewrite(FModifySQL);
      // This procedure already gets its ITEM prefix here, so it bypasses the package fallback,
      // which would put a second prefix in front.
      if (FDeleteSQL.find(" FP_ITEM_D ") != std::string::npos) {
        ReplaceAll(FDeleteSQL, " FP_ITEM_D ", " ITEM.FP_D ");
        ExecToCall(FDeleteSQL, names);
      } else {
        rewrite(FDeleteSQL);
      }
    }
  }
  // Also guards the access to the first character below.
  if (FOptions.empty()) return;
  if (FOptions[0] == '*') {
    FAsteriskOptions = true;
    FOptions.clear();
  } else if (auto t1 = FOptions.find('~'); t1 != std::string::npos) {
    auto t2 = FOptions.find('~', t1 + 1);
    // The text between the tildes is the default search, split at its first ";": "~QTY>0;In
    // stock~" gives the text "QTY>0" and the filter "In stock". Options around the tildes are
    // kept.
    FDefaultSearchText = FOptions.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1);
    FOptions.erase(t1, t2 == std::string::npos ? std::string::npos : t2 + 1 - t1);
    if (auto semi = FDefaultSearchText.find(';'); semi != std::string::npos) {
      FDefaultSearchFilter = FDefaultSearchText.substr(semi + 1);
      FDefaultSearchText.erase(semi);
    }
    AddDefaultSearch(FDefaultSearchText, FDefaultSearchFilter);
  }
}

// Text becomes the search object's filter, and the argument named Filter becomes its caption. Text
// is passed by value, so the description's own copy keeps its date macros.
void TDBListDesc::AddDefaultSearch(std::string Text, const std::string& Filter) {
  FSearchObjects->SetHasPredefined(1);
  // Has to happen before the comparison below, because stored filters hold the replaced dates.
  Text = ReplaceSearchDateMacros(std::move(Text), Now());
  // A list read again (the settings of a second alias) keeps one copy of its default search.
  for (int i = 0; i < FSearchObjects->Count(); ++i) {
    TQORSearchObject* old = FSearchObjects->Items(i);
    if (old->Predefined() && old->Filter() == Text && old->Caption() == Filter) {
      old->SetCurrent(true);
      return;
    }
  }
  TQORSearchObject* obj = FSearchObjects->Add();
  obj->SetFilter(Text);
  obj->SetCaption(Filter);
  obj->SetCurrent(true);
  obj->SetPredefined(true);
}

// Turns markers numbered by item component tag into field names: with tag 2 on the field QTY, ":2"
// becomes ":QTY" and ":-2" becomes ":OLD_QTY". The work is done once; later calls return
// immediately.
void TDBListDesc::PrepareProcSQL() {
  if (FSQLPrepared) return;
  std::string* texts[] = {&FInsertSQL, &FModifySQL, &FDeleteSQL};
  // A temporary terminator, so that a marker at the very end of a text is also followed by an
  // ending character.
  for (auto* t : texts) *t += ";";
  TDBPropDescList* props = Props();
  for (int i = 0; i < props->Count(); ++i) {
    TDBPropDesc* f = props->Items(i);
    // Fields without an item component or a positive tag have no number that a marker could refer
    // to.
    if (!f || !f->ItemComponent() || f->ItemComponent()->Tag() <= 0) continue;
    std::string tag = std::to_string(f->ItemComponent()->Tag());
    const std::string& name = f->GetName();
    for (auto* t : texts) {
      if (!(*t > " ")) continue;
      // Matching the ending character as well keeps ":1" from being replaced inside ":12".
      for (const char* end : {";", ",", " ", ")"}) ReplaceAll(*t, ":" + tag + end, ":" + name + end);
      for (const char* end : {";", ",", " ", ")"}) ReplaceAll(*t, ":-" + tag + end, ":OLD_" + name + end);
    }
  }
  // The replacements keep their ending character, so the last one is still the added ";".
  for (auto* t : texts) t->pop_back();
  FSQLPrepared = true;
}

// The names are separated by "/" and counted from 0: in "TMP1/TMP2", index 1 gives "TMP2" and
// index 2 an empty string.
std::string TDBListDesc::GetTempTableName(std::int32_t Index) const {
  std::string s = FTempTableNames;
  for (std::int32_t i = 0; i < Index; ++i) {
    auto slash = s.find('/');
    if (slash == std::string::npos) return {};
    s.erase(0, slash + 1);
  }
  return s.substr(0, s.find('/'));
}

// The target's type decides what identifies the list: a string gets its name, an integer its key.
// Other types and other targets go to the base class.
void TDBListDesc::AssignTo(TPersistent* Dest) {
  if (auto* f = Cast<TField>(Dest)) {
    if (f->DataType() == ftString) return f->SetAsString(GetName());
    if (f->DataType() == ftInteger) return f->SetAsInteger(FListKey);
  } else if (auto* p = Cast<TParam>(Dest)) {
    if (p->DataType() == ftString) return p->SetAsString(GetName());
    if (p->DataType() == ftInteger) return p->SetAsInteger(FListKey);
  }
  TDataSetDesc::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------------
// TDBDescList

TDBDescList::TDBDescList(TClass ItemClass) : TDataSetDescList(ItemClass) {
  // Only the first list registers; later ones leave the default unchanged.
  if (!GDefaultDBDescList) GDefaultDBDescList = this;
}

TDBDescList::~TDBDescList() {
  // A list that is not the default must not clear the pointer to the one that is.
  if (GDefaultDBDescList == this) GDefaultDBDescList = nullptr;
}

void InitQorDBListDescUnit() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a nested call returns at once.
  done = true;
  InitQorSearchObjUnit();
  RegisterEnumType<TQORListKind>("TQORListKind", {"lkTable", "lkSelectProc", "lkStoredProc", "lkSelectADOProc"});
  // DataSize and FieldType are published without setters; the "=" form of ParamName sets them.
  DefineClass<TDBPropDesc>()
      .Prop("DataSize", &TDBPropDesc::DataSize)
      .Prop("DefaultValue", &TDBPropDesc::DefaultValue, &TDBPropDesc::SetDefaultValue)
      .Prop("FieldType", &TDBPropDesc::FieldType)
      .Prop("ModifySQL", &TDBPropDesc::ModifySQL, &TDBPropDesc::SetModifySQL)
      .Prop("ParamName", &TDBPropDesc::ParamName, &TDBPropDesc::SetParamName)
      .Prop("Search", &TDBPropDesc::Search, &TDBPropDesc::SetSearch)
      .Implements<IrFieldDesc>()
      .Implements<IrSearchFieldDesc>();
  DefineClass<TDBPropDescList>();
  DefineClass<TDBListDesc>()
      .Prop("ListKey", &TDBListDesc::ListKey, &TDBListDesc::SetListKey)
      .Prop("ListKind", &TDBListDesc::ListKind)
      .Prop("Params", &TDBListDesc::Params, &TDBListDesc::SetParams)
      .Prop("PrimaryFields", &TDBListDesc::PrimaryFields, &TDBListDesc::SetPrimaryFields)
      .Prop("DeleteSQL", &TDBListDesc::DeleteSQL, &TDBListDesc::SetDeleteSQL)
      .Prop("InsertSQL", &TDBListDesc::InsertSQL, &TDBListDesc::SetInsertSQL)
      .Prop("ModifySQL", &TDBListDesc::ModifySQL, &TDBListDesc::SetModifySQL)
      .Prop("TempTableNames", &TDBListDesc::TempTableNames, &TDBListDesc::SetTempTableNames)
      .Prop("FilterParamType", &TDBListDesc::FilterParamType, &TDBListDesc::SetFilterParamType)
      .Prop("OrderParamType", &TDBListDesc::OrderParamType, &TDBListDesc::SetOrderParamType)
      .Prop("OrderBy", &TDBListDesc::OrderBy, &TDBListDesc::SetOrderBy)
      .Prop("ExecName", &TDBListDesc::ExecName, &TDBListDesc::SetExecName)
      .Prop("AliasID", &TDBListDesc::AliasID, &TDBListDesc::SetAliasID)
      .Prop("TableName", &TDBListDesc::TableName, &TDBListDesc::SetTableName)
      .Implements<ISearchObjects>();
  DefineClass<TDBDescList>();
}

}  // namespace qor
