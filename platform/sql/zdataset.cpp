#include "platform/sql/zdataset.h"

#include <utility>
#include <algorithm>
#include <cstring>

#include "platform/classes/filer.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqldriver.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/zconnection.h"

namespace qor {

namespace {

// The driver's type hint for a field or parameter type.
TSqlType SqlTypeOf(TFieldType t) {
  switch (t) {
    case ftString: return TSqlType::String;
    case ftSmallint: return TSqlType::Smallint;
    case ftInteger: return TSqlType::Integer;
    case ftWord: return TSqlType::Word;
    case ftBoolean: return TSqlType::Boolean;
    case ftFloat: return TSqlType::Float;
    case ftCurrency: return TSqlType::Currency;
    case ftBCD: return TSqlType::BCD;
    case ftDate: return TSqlType::Date;
    case ftTime: return TSqlType::Time;
    case ftDateTime:
    case ftTimeStamp: return TSqlType::DateTime;
    case ftBytes: return TSqlType::Bytes;
    case ftVarBytes: return TSqlType::VarBytes;
    case ftAutoInc: return TSqlType::AutoInc;
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob: return TSqlType::Blob;
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftOraClob: return TSqlType::Memo;
    case ftGraphic: return TSqlType::Graphic;
    case ftFixedChar:
    case ftFixedWideChar: return TSqlType::FixedChar;
    case ftWideString: return TSqlType::WideString;
    case ftLargeint: return TSqlType::Largeint;
    case ftGuid: return TSqlType::Guid;
    case ftFMTBcd: return TSqlType::FMTBcd;
    default: return TSqlType::Unknown;
  }
}

// The field type of a result column; the driver's types carry the classic ordinals.
TFieldType FieldTypeOf(const TSqlColumn& c) {
  switch (c.DataType) {
    case TSqlType::Unknown: return ftString;
    default: return static_cast<TFieldType>(FieldTypeOrdinal(c.DataType));
  }
}

TSqlParamDirection DirectionOf(TParamType t) {
  switch (t) {
    case ptOutput: return TSqlParamDirection::Output;
    case ptInputOutput: return TSqlParamDirection::InputOutput;
    case ptResult: return TSqlParamDirection::Result;
    default: return TSqlParamDirection::Input;
  }
}

// Takes what a statement run in its savepoint returned: a failure undoes the statement (its
// savepoint still open) before it is raised, so that a refused open or row leaves nothing behind;
// one that another statement followed (a handler's) is told to stay.
template <class Take>
void TakeResult(TZAbstractConnection* connection, std::uint64_t statement, Take take) {
  try {
    take();
  } catch (...) {
    if (connection) connection->UndoFailedStatement(statement);
    throw;
  }
}

const char* KindName(TZUpdateKind k) {
  switch (k) {
    case ukInsert: return "insert";
    case ukModify: return "modify";
    case ukDelete: return "delete";
  }
  return "update";
}

}  // namespace

// The statement lines: every change reaches the dataset.
class TZAbstractRODataset::TSQLLines : public TStringList {
  QOR_CLASS(TSQLLines, TStringList)
  explicit TSQLLines(TZAbstractRODataset* Owner) : FDataSetOwner(Owner) {}
  TZAbstractRODataset* FDataSetOwner;

 protected:
  void Changed() override {
    TStringList::Changed();
    if (FDataSetOwner && UpdateCount() == 0) FDataSetOwner->SQLChanged();
  }
};

// ---- TZAbstractRODataset ------------------------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TComponent* AOwner)
    : TMemDataSet(AOwner), FSQL(New<TSQLLines>(this)) {}

TZAbstractRODataset::~TZAbstractRODataset() {
  try {
    static_cast<TSQLLines*>(FSQL)->FDataSetOwner = nullptr;
    FreeAndNil(FSQL);
  } catch (...) {
  }
}

void TZAbstractRODataset::BeforeDestruction() {
  // Closes first (the inherited step), the connection still at hand; the free notifications
  // then take the dataset off the connection's list.
  TMemDataSet::BeforeDestruction();
  static_cast<TSQLLines*>(FSQL)->FDataSetOwner = nullptr;
}

void TZAbstractRODataset::Notification(TComponent* AComponent, TOperation Operation) {
  TMemDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FConnection) {
    if (Active() && !ComponentState().Contains(csDestroying)) {
      try {
        Close();
      } catch (...) {
      }
    }
    FConnection = nullptr;
  }
  if (AComponent == FMasterSource) FMasterSource = nullptr;
}

void TZAbstractRODataset::SetConnection(TZAbstractConnection* Value) {
  if (Value == FConnection) return;
  if (Active()) Close();
  FPrepared = false;
  if (FConnection) {
    FConnection->UnregisterDataSet(this);
    FConnection->RemoveFreeNotification(this);
  }
  FConnection = Value;
  if (Value) {
    Value->RegisterDataSet(this);
    Value->FreeNotification(this);
  }
}

void TZAbstractRODataset::SetSQL(TStrings* Value) { FSQL->Assign(Value); }

void TZAbstractRODataset::SetParamCheck(bool Value) {
  if (FParamCheck == Value) return;
  FParamCheck = Value;
  SQLChanged();
}

TParam* TZAbstractRODataset::ParamByName(std::string_view Name) const { return Params()->ParamByName(Name); }

void TZAbstractRODataset::SetMasterSource(TDataSource* Value) {
  if (Value == FMasterSource) return;
  if (FMasterSource) FMasterSource->RemoveFreeNotification(this);
  FMasterSource = Value;
  if (Value) Value->FreeNotification(this);
}

void TZAbstractRODataset::SQLChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  if (Active()) Close();
  FPrepared = false;
  if (!FParamCheck) return;
  // The parameters follow the text; those that stay keep their values and types.
  TParams* old = New<TParams>();
  try {
    old->Assign(Params());
    Params()->BeginUpdate();
    try {
      Params()->Clear();
      Params()->ParseSQL(FSQL->Text(), true);
      Params()->AssignValues(old);
    } catch (...) {
      Params()->EndUpdate();
      throw;
    }
    Params()->EndUpdate();
  } catch (...) {
    old->Free();
    throw;
  }
  old->Free();
}

void TZAbstractRODataset::Prepare() {
  CheckConnection();
  FPrepared = true;
}

void TZAbstractRODataset::Unprepare() { FPrepared = false; }

void TZAbstractRODataset::SetPrepared(bool Value) {
  if (Value)
    Prepare();
  else
    Unprepare();
}

void TZAbstractRODataset::CheckConnection() const {
  if (!FConnection) DatabaseError("Database connection component is not assigned", const_cast<TZAbstractRODataset*>(this));
  // Not Connect: that is the application's word after a lost transaction, which a dataset must
  // never give on its behalf (its statements would run in autocommit).
  FConnection->CheckConnected();
}

TSqlParams TZAbstractRODataset::BuildParams() const {
  TSqlParams out;
  TParams* ps = Params();
  out.reserve(std::size_t(ps->Count()));
  for (int i = 0; i < ps->Count(); ++i) {
    TParam* p = ps->Items(i);
    TSqlParam& sp = out.emplace_back(p->Name(), p->Value(), SqlTypeOf(p->DataType()), DirectionOf(p->ParamType()));
    sp.Size = p->Size();
  }
  return out;
}

void TZAbstractRODataset::ReturnParams(const TSqlParams& Values) {
  TParams* ps = Params();
  for (const TSqlParam& sp : Values) {
    if (sp.Direction == TSqlParamDirection::Input) continue;
    if (TParam* p = ps->FindParam(sp.Name)) {
      p->SetValue(sp.Value);
      p->SetBound(true);
    }
  }
}

void TZAbstractRODataset::ExecSQL() {
  CheckConnection();
  TSqlParams params = BuildParams();
  FRowsAffected = -1;
  TSqlExecResult r = FConnection->Execute(FSQL->Text(), params);
  FRowsAffected = r.RowsAffected;
  ReturnParams(params);
}

void TZAbstractRODataset::DefineFields(const ISqlResultSet& Rows) {
  TFieldDefs* defs = FieldDefs();
  defs->Clear();
  const int n = Rows.ColumnCount();
  for (int i = 0; i < n; ++i) {
    const TSqlColumn& c = Rows.Column(i);
    std::string base = c.Name.empty() ? "COLUMN" + std::to_string(i + 1) : c.Name;
    // Two columns of one name (a join) become NAME and NAME_1.
    std::string name = base;
    for (int k = 1; defs->IndexOf(name) >= 0; ++k) name = base + "_" + std::to_string(k);
    const TFieldType t = FieldTypeOf(c);
    int size = 0;
    switch (t) {
      case ftString:
      case ftFixedChar:
      case ftWideString:
      case ftBytes:
      case ftVarBytes:
        size = std::max(c.Size, 0);
        break;
      case ftGuid: size = 38; break;
      case ftBCD:
      case ftFMTBcd: size = c.Scale; break;
      default: break;
    }
    TFieldDef* d = defs->Add(name, t, size, false);
    if (c.Precision > 0) d->SetPrecision(c.Precision);
  }
}

void TZAbstractRODataset::LoadRows(ISqlResultSet& Rows) {
  // The driver's values go straight into the record being loaded. A driver hands a date it cannot
  // convert as the server's text: the record holds Null and the text is kept aside (shown, and
  // written back while the field is unchanged).
  class TLoader final : public ISqlRowWriter {
   public:
    TLoader(TZAbstractRODataset& ds, const ISqlResultSet& rows) : FDs(ds), FDated(std::size_t(rows.ColumnCount()), 0) {
      for (std::size_t i = 0; i < FDated.size(); ++i) {
        const TSqlType t = rows.Column(int(i)).DataType;
        FDated[i] = t == TSqlType::Date || t == TSqlType::DateTime || t == TSqlType::Time;
      }
    }
    void Row(const ISqlResultSet& rows) {
      FDs.BeginLoadRow();
      rows.ReadRowTo(*this);
      FDs.EndLoadRow();
      if (!FTexts.empty()) {
        for (auto& [i, text] : FTexts) FDs.SetServerText(i, std::move(text));
        FTexts.clear();
      }
    }
    void Null(int) override {}
    void Integer(int c, std::int32_t v) override { FDs.LoadInteger(c, v); }
    void Largeint(int c, std::int64_t v) override { FDs.LoadLargeint(c, v); }
    void Float(int c, double v) override { FDs.LoadFloat(c, v); }
    void DateTime(int c, double v) override { FDs.LoadDateTime(c, v); }
    void Currency(int c, std::int64_t v) override { FDs.LoadCurrency(c, v); }
    void Boolean(int c, bool v) override { FDs.LoadBoolean(c, v); }
    void Text(int c, std::string_view v) override {
      if (Dated(c))
        FTexts.emplace_back(c, std::string(v));
      else
        FDs.LoadText(c, v);
    }
    void Value(int c, const Variant& v) override {
      if (Dated(c) && v.IsString())
        FTexts.emplace_back(c, v.AsString());
      else
        FDs.LoadValue(c, v);
    }

   private:
    bool Dated(int c) const { return std::size_t(c) < FDated.size() && FDated[std::size_t(c)]; }
    TZAbstractRODataset& FDs;
    std::vector<char> FDated;
    std::vector<std::pair<int, std::string>> FTexts;
  } loader(*this, Rows);
  // A driver that streams rows meets a broken line or the statement's failure here, after the
  // statement began.
  auto next = [&] {
    try {
      return Rows.Next();
    } catch (...) {
      if (FConnection) FConnection->FetchFailed();
      throw;
    }
  };
  while (next()) loader.Row(Rows);
}

void TZAbstractRODataset::InternalInitFieldDefs() {
  // While opening, the definitions come from the rows just fetched.
  if (FOpening) return;
  CheckConnection();
  TSqlParams params = BuildParams();
  TSqlExecResult r = FConnection->ExecuteInSavepoint(FSQL->Text(), params);
  TakeResult(FConnection, r.KeptStatement, [&] {
    if (!r.ResultSet) DatabaseError("Can not open a Resultset", this);
    DefineFields(*r.ResultSet);
  });
}

void TZAbstractRODataset::InternalOpen() {
  try {
    OpenRows();
  } catch (...) {
    if (FConnection) FConnection->OpenFailed(this);
    throw;
  }
}

void TZAbstractRODataset::OpenRows() {
  CheckConnection();
  if (Trim(FSQL->Text()).empty()) DatabaseError("The query has no statement", this);
  TSqlParams params = BuildParams();
  // The rows are read through at once: the driver may hand them as they arrive. A read inside the
  // user's open transaction that the server refuses is undone alone: his unsaved work stays and
  // can still be saved.
  TSqlExecResult r = FConnection->ExecuteInSavepoint(FSQL->Text(), params, true);
  NoteTouched();
  FOpenedStatement = r.KeptStatement;
  // Until its rows are loaded the statement stays in its savepoint: an open that fails on the
  // client (a field or a value the dataset refuses) leaves none of its work behind.
  TakeResult(FConnection, r.KeptStatement, [&] {
    if (!r.ResultSet) DatabaseError("Can not open a Resultset", this);
    ReturnParams(params);
    FOpening = r.ResultSet.get();
    try {
      DefineFields(*r.ResultSet);
      TMemDataSet::InternalOpen();
      LoadRows(*r.ResultSet);
    } catch (...) {
      FOpening = nullptr;
      throw;
    }
    FOpening = nullptr;
  });
}

void TZAbstractRODataset::InternalClose() { TMemDataSet::InternalClose(); }

void TZAbstractRODataset::InternalOpenAbandoned() {
  if (FConnection) FConnection->UndoFailedStatement(std::exchange(FOpenedStatement, 0));
}

void TZAbstractRODataset::NoteTouched() noexcept { FTouchedIn = FConnection ? FConnection->TransactionSerial() : 0; }

void TZAbstractRODataset::InternalRefresh() {
  CheckConnection();
  TSqlParams params = BuildParams();
  // Fetched whole before the records go: a statement that fails leaves the records as they were
  // (and the user's open transaction as it was).
  TSqlExecResult r = FConnection->ExecuteInSavepoint(FSQL->Text(), params);
  TakeResult(FConnection, r.KeptStatement, [&] {
    if (!r.ResultSet) DatabaseError("Can not open a Resultset", this);
    ReturnParams(params);
    NoteTouched();
    // The fields are bound to the columns read at the open; other columns need a reopen. A list's
    // dictionary adds its lookup and calculated fields' definitions after the columns: they read no
    // column.
    const TFieldDefs* defs = FieldDefs();
    const int n = r.ResultSet->ColumnCount();
    bool same = n <= defs->Count();
    for (int i = 0; same && i < n; ++i) same = FieldTypeOf(r.ResultSet->Column(i)) == defs->Items(i)->DataType();
    for (int i = n; same && i < defs->Count(); ++i) {
      const TField* f = FindField(defs->Items(i)->Name());
      same = f && f->FieldKind() != fkData;
    }
    if (!same) DatabaseError("The statement now returns other columns; close and open the query again", this);
    ReloadRows([&] { LoadRows(*r.ResultSet); });
  });
}

void TZAbstractRODataset::DefineProperties(TFiler* Filer) {
  TMemDataSet::DefineProperties(Filer);
  // Older form texts keep the parameters as "ParamData"; ours write them as Params.
  Filer->DefineProperty(
      "ParamData",
      [this](TReader* r) {
        r->CheckValue(vaCollection);
        r->ReadCollection(Params());
      },
      nullptr, false);
}

// ---- TZAbstractDataset --------------------------------------------------------------------------

void TZAbstractDataset::BeforeDestruction() {
  // Let go of the update object first: one the dataset owns is freed with its components below.
  if (TZUpdateSQL* upd = std::exchange(FUpdateObject, nullptr)) {
    if (upd->DataSet() == this) upd->SetDataSet(nullptr);
    upd->RemoveFreeNotification(this);
  }
  TZAbstractRODataset::BeforeDestruction();
}

void TZAbstractDataset::Notification(TComponent* AComponent, TOperation Operation) {
  TZAbstractRODataset::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

void TZAbstractDataset::SetUpdateObject(TZUpdateSQL* Value) {
  if (Value == FUpdateObject) return;
  if (FUpdateObject) {
    if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
    FUpdateObject->RemoveFreeNotification(this);
  }
  FUpdateObject = Value;
  if (Value) {
    // One update object serves one dataset.
    if (auto* other = Cast<TZAbstractDataset>(Value->DataSet()); other && other != this) other->SetUpdateObject(nullptr);
    Value->SetDataSet(this);
    Value->FreeNotification(this);
  }
}

bool TZAbstractDataset::CanModify() const { return !ReadOnly() && FUpdateObject != nullptr; }

void TZAbstractDataset::ApplyUpdates() {
  if (Active() && (State() == dsEdit || State() == dsInsert)) Post();
}

void TZAbstractDataset::CancelUpdates() {
  if (Active() && (State() == dsEdit || State() == dsInsert)) Cancel();
}

void TZAbstractDataset::InternalPost() {
  // Required fields are checked before anything goes to the server.
  TDataSet::InternalPost();
  if (FUpdateObject) ApplyRow(State() == dsInsert ? ukInsert : ukModify);
  TZAbstractRODataset::InternalPost();
}

void TZAbstractDataset::InternalDelete() {
  if (FUpdateObject) ApplyRow(ukDelete);
  TZAbstractRODataset::InternalDelete();
}

namespace {

// Writes a server value into a record buffer in the native form of the field's type.
template <class Write>
void WriteNativeValue(TField* f, const Variant& v, Write write) {
  if (v.IsNull() || v.IsEmpty()) {
    write(nullptr);
    return;
  }
  switch (NativeKindOf(f->DataType())) {
    case TNativeKind::Str: {
      const std::string s = v.IsString() ? v.StringRef() : v.AsString();
      write(&s);
      break;
    }
    case TNativeKind::I32: {
      const std::int32_t x = v.AsInteger();
      write(&x);
      break;
    }
    case TNativeKind::I64: {
      const std::int64_t x = v.AsInt64();
      write(&x);
      break;
    }
    case TNativeKind::Cur: {
      const std::int64_t x = v.AsCurrency();
      write(&x);
      break;
    }
    case TNativeKind::Bool: {
      const bool x = v.AsBoolean();
      write(&x);
      break;
    }
    case TNativeKind::Dbl: {
      const double x = v.VType() == varDate ? v.AsDateTime() : v.AsDouble();
      write(&x);
      break;
    }
    default: break;
  }
}

}  // namespace

void TZAbstractDataset::ApplyRow(TZUpdateKind Kind) {
  const std::string sql = FUpdateObject->SQL(Kind)->Text();
  if (Trim(sql).empty())
    DatabaseError(Format("The update object has no %s statement: the row cannot be written", {KindName(Kind)}), this);
  CheckConnection();

  // Each name once, in order of first use; the driver binds by name.
  TSqlParams params;
  for (const std::string& name : ParseSqlParams(sql, TSqlMarkerStyle::Question).Names) {
    if (FindSqlParam(params, name)) continue;
    Variant value;
    TSqlType type = TSqlType::Unknown;
    TField* f = nullptr;
    std::string serverText;
    if (name.size() > 4 && StartsText("OLD_", name) && (f = FindField(std::string_view(name).substr(4)))) {
      // A new row has no old values; a deleted one's are its current ones.
      value = Kind == ukInsert ? Null() : Kind == ukDelete ? f->Value() : f->OldValue();
      type = SqlTypeOf(f->DataType());
      // A value the record could not hold goes back as the server's own text, untyped: the
      // server reads it as it wrote it.
      if (Kind != ukInsert && GetServerText(f, true, serverText)) {
        value = Variant(serverText);
        type = TSqlType::Unknown;
      }
    } else if ((f = FindField(name))) {
      value = f->Value();
      type = SqlTypeOf(f->DataType());
      if (Kind != ukInsert && GetServerText(f, Kind == ukDelete, serverText)) {
        value = Variant(serverText);
        type = TSqlType::Unknown;
      }
    } else if (TParam* p = FUpdateObject->Params()->FindParam(name)) {
      value = p->Value();
      type = SqlTypeOf(p->DataType());
    } else if (TParam* q = Params()->FindParam(name)) {
      value = q->Value();
      type = SqlTypeOf(q->DataType());
    } else {
      DatabaseError(Format("Parameter \"%s\" of the %s statement names no field", {name, KindName(Kind)}), this);
    }
    params.emplace_back(name, std::move(value), type);
  }

  TSqlExecResult result = Connection()->ExecuteInSavepoint(sql, params);
  // A row written in a transaction: the list shows that transaction's work even if it was read
  // before it.
  if (Connection()->TransactionSerial()) NoteTouched();

  // The row as the server stored it (a number drawn by the server, trimmed texts) is what the
  // record keeps.
  if (Kind == ukDelete || !result.ResultSet) return;
  TakeResult(Connection(), result.KeptStatement, [&] {
    if (!result.ResultSet->Next()) return;
    ISqlResultSet& row = *result.ResultSet;
    TRecBuffer* buf = ActiveBuffer();
    for (int i = 0; i < row.ColumnCount(); ++i) {
      TField* f = FindField(row.Column(i).Name);
      if (!f || f->FieldKind() != fkData || f->FieldNo() <= 0) continue;
      const Variant v = row.Value(i);
      // A date the record cannot hold (the server's text) stays as the record has it.
      if (v.IsString() && NativeKindOf(f->DataType()) == TNativeKind::Dbl) continue;
      WriteNativeValue(f, v, [&](const void* data) { SetRecordData(buf, f, data); });
    }
  });
}

// ---- TZUpdateSQL --------------------------------------------------------------------------------

TZUpdateSQL::TZUpdateSQL(TComponent* AOwner)
    : TComponent(AOwner),
      FInsertSQL(New<TStringList>()),
      FModifySQL(New<TStringList>()),
      FDeleteSQL(New<TStringList>()),
      FRefreshSQL(New<TStringList>()),
      FParams(New<TParams>(this)) {}

TZUpdateSQL::~TZUpdateSQL() {
  try {
    FreeAndNil(FInsertSQL);
    FreeAndNil(FModifySQL);
    FreeAndNil(FDeleteSQL);
    FreeAndNil(FRefreshSQL);
    FreeAndNil(FParams);
  } catch (...) {
  }
}

void TZUpdateSQL::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void TZUpdateSQL::SetInsertSQL(TStrings* v) { FInsertSQL->Assign(v); }
void TZUpdateSQL::SetModifySQL(TStrings* v) { FModifySQL->Assign(v); }
void TZUpdateSQL::SetDeleteSQL(TStrings* v) { FDeleteSQL->Assign(v); }
void TZUpdateSQL::SetRefreshSQL(TStrings* v) { FRefreshSQL->Assign(v); }

TStrings* TZUpdateSQL::SQL(TZUpdateKind Kind) const {
  switch (Kind) {
    case ukInsert: return FInsertSQL;
    case ukDelete: return FDeleteSQL;
    default: return FModifySQL;
  }
}

void TZUpdateSQL::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (Value) Value->FreeNotification(this);
}

}  // namespace qor
