/*
 * Runs lists that are read from stored procedures. An executor holds a procedure name and
 * parameter text, and each change makes it rebuild the SELECT, EXEC or CALL statement of the
 * dataset that owns it, or postpone that while the dataset is open. Opening then completes the
 * parameters, filter and order. TQORZeosSPList adds editing: update statements are prepared before
 * a write, the write runs in the connection's transaction, and the list is then reopened and put
 * back on the same record by its unique key.
 */
#include "data/qordsproc.h"

#include <utility>
#include <vector>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "data/qorfields.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zdataset.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Executors.

void TCustomSPExec::SetData(const std::string& Value) {
  // Splits the text at the first blank after the name: "  GetList :A, :B" gives the name "GetList"
  // and the parameters ":A, :B". Text without such a blank is all name, and the parameters become
  // empty.
  FData = Value;
  std::string name, params;
  // Leading blanks are not the separator: they would leave the name empty.
  const std::size_t start = FData.find_first_not_of(' ');
  const std::size_t blank = start == std::string::npos ? std::string::npos : FData.find(' ', start);
  if (blank == std::string::npos) {
    name = Trim(FData);
  } else {
    name = Trim(FData.substr(0, blank));
    params = Trim(FData.substr(blank));
  }
  std::uint8_t parts = 0;
  if (name != FName) parts |= spcName;
  if (params != FParams) parts |= spcParams;
  FName = name;
  FParams = params;
  // Called even when neither part differs, so assigning the same data again still makes TZSPExec
  // rebuild its statement.
  Changed(parts);
}

void TCustomSPExec::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  // FData is kept in step with the two parts because Assign copies an executor through Data alone.
  FData = FName + " " + FParams;
  Changed(spcName);
}

void TCustomSPExec::SetParams(const std::string& Value) {
  if (Value == FParams) return;
  FParams = Value;
  FData = FName + " " + FParams;
  Changed(spcParams);
}

void TCustomSPExec::Assign(TPersistent* Source) {
  if (auto* src = Cast<TCustomSPExec>(Source)) {
    SetData(src->Data());
    return;
  }
  TCoPersistent::Assign(Source);
}

void TZSPExec::Changed(std::uint8_t) {
  auto* d = Cast<TQORZeosSelectProc>(Owner());
  if (!d) return;
  // A change on an open dataset waits for the next open: the statement of the open cursor stays.
  if (d->Active()) {
    d->SetRebuildPending(true);
    return;
  }
  Rebuild();
}

namespace {

std::string RemoveAll(std::string S, std::initializer_list<const char*> Parts) {
  for (const char* p : Parts) S = StringReplace(S, p, "", rfReplaceAll);
  return S;
}

}  // namespace

void TZSPExec::Rebuild() {
  auto* d = Cast<TQORZeosSelectProc>(Owner());
  if (!d || d->Active()) return;
  TQORZeosControl* lc = d->ListControl();
  if (!lc || !lc->GetDBAliasDesc() || Name().empty()) return;
  // Cleared only past the checks above: while the list has no alias description or the executor no
  // name, the request stays pending for a later opening.
  d->SetRebuildPending(false);
  TListDesc* l = lc->ListDesc();
  std::string stmt;
  bool built = false;
  // An empty name and a single blank both fail this comparison and mean that the description names
  // no statement of its own. When it does name one, a statement is built on PostgreSQL only; on
  // other servers the SQL stays as it is.
  if (l && CompareStr(l->ExecName(), " ") > 0) {
    if (DBConnInfo.Kind == dbkPGS) {
      const std::string& e = l->ExecName();
      // A mark in the name separates the procedure to run from the source to read, and decides
      // which parameters are passed. With parameters ":A, :ORDER, :FILTER", "fill?v_list" gives
      // "SELECT fill(:A, :FILTER) ; SELECT * FROM v_list", while "fill/v_list" gives "SELECT
      // fill(:A) ; SELECT * FROM v_list". The marks are removed together with their leading comma,
      // so one standing first in the list stays.
      const std::string a1 = RemoveAll(Params(), {",:ORDER", ", :ORDER"});
      const std::string a2 = RemoveAll(a1, {",:FILTER", ", :FILTER"});
      if (e.find('?') != std::string::npos)
        stmt = "SELECT " + StringReplace(e, "?", "(" + a1 + ") ; SELECT * FROM ", rfReplaceAll);
      else if (e.find('/') != std::string::npos)
        stmt = "SELECT " + StringReplace(e, "/", "(" + a2 + ") ; SELECT * FROM ", rfReplaceAll);
      else
        stmt = "SELECT * FROM " + e + "(" + Params() + ")";
      built = true;
    }
  } else if (Name()[0] == '*') {
    // The name after the asterisk is used as written, without FullObjectName: "*calc" with ":A"
    // gives "SELECT * FROM calc(:A)".
    stmt = "SELECT * FROM " + Name().substr(1) + "(" + Params() + ")";
    built = true;
  } else {
    std::string p = lc->FullObjectName(Name());
    TConnDesc* cd = lc->ConnDesc();
    switch (cd ? cd->SelectProcKind() : spkUnknown) {
      case spkExec:
        stmt = "EXEC " + p + " " + Params();
        built = true;
        break;
      case spkSelect:
        stmt = "SELECT * FROM " + p + "(" + Params() + ")";
        built = true;
        break;
      case spkCursor: {
        if (d->ListID() == MainAliasName)
          if (TListDesc* named = lc->DescList()->FindListDesc(p)) p = named->TableName();
        // With a temporary table the procedure is only called here; on Oracle,
        // TQORZeosSPList::DoBeforeOpen executes that call and then selects from the table.
        if (l && !l->GetTempTableName(0).empty()) {
          stmt = "CALL " + p + "(" + Params() + ")";
        } else {
          stmt = "SELECT * FROM TABLE(" + p + "(" + Params() + "))";
          // The FILTER value becomes part of the statement's text, so it must be an SQL condition:
          // "ID > 5" appends " RES where ID > 5". The value is read from the current parameters
          // before the new statement replaces the old one, and only the first parameter of that
          // name counts.
          TParams* params = d->Params();
          for (int i = 0; i < params->Count(); ++i) {
            TParam* f = params->Items(i);
            if (!SameText(f->Name(), "FILTER")) continue;
            if (!f->IsNull() && !f->AsString().empty()) stmt += " RES where " + f->AsString();
            break;
          }
        }
        built = true;
        break;
      }
      default:
        break;
    }
  }
  // When no branch produced a statement the existing SQL is kept, but its parameters still get
  // their defaults.
  if (built) SetSQLTextIfChanged(d->SQL(), stmt);
  DefaultUntypedParams(d);
}

// Gives parameters nobody has set a type and a source of value, so that the dataset can be opened.
// Names starting with "_" are filled from the master each time. Of the others, those that are both
// typed and bound are left alone.
void DefaultUntypedParams(TDataSet* DataSet) {
  TParams* params = DataSet ? DataSet->GetParams() : nullptr;
  if (!params) return;
  for (int i = 0; i < params->Count(); ++i) {
    TParam* p = params->Items(i);
    if (!p->Name().empty() && p->Name()[0] == '_') {
      FillParamFromMaster(DataSet, p);
    } else if (p->DataType() == ftUnknown || !p->Bound()) {
      // Named like a field of an open master: left unbound, so every opening takes the master's
      // current value (binding it to Null here would cut the detail off its master).
      TDataSource* src = DataSet->DataSource();
      TDataSet* master = src ? src->DataSet() : nullptr;
      if (TField* f = master && master->Active() ? master->FindField(p->Name()) : nullptr) {
        // The field supplies the type; clearing the bound mark afterwards is what lets the
        // master's value replace this one at each opening.
        p->AssignField(f);
        p->SetBound(false);
        continue;
      }
      // An unbound parameter that already has a type keeps it; only an untyped one becomes an
      // integer Null.
      if (p->DataType() != ftUnknown) continue;
      p->SetDataType(ftInteger);
      p->SetValue(Null());
      // A master that is closed now (a list built before its master opened): Null for this
      // opening only, and the first opening after the master's takes its value.
      if (master) p->SetBound(false);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TQORZeosSelectProc

TQORZeosSelectProc::TQORZeosSelectProc(TComponent* AOwner) : TQORZeosQLocation(AOwner), FSPExec(New<TZSPExec>(this)) {}

TQORZeosSelectProc::~TQORZeosSelectProc() { FreeAndNil(FSPExec); }

// The value is copied, not adopted: the dataset keeps the executor it created in its constructor
// and frees in its destructor.
void TQORZeosSelectProc::SetSPExec(TZSPExec* Value) {
  if (Value && Value != FSPExec) FSPExec->Assign(Value);
}

std::string TQORZeosSelectProc::ObjectName() const { return FSPExec ? FSPExec->Name() : std::string(" "); }

void TQORZeosSelectProc::SetObjectName(const std::string& Value) {
  if (FSPExec && Value != FSPExec->Name()) FSPExec->SetName(Value);
}

std::string TQORZeosSelectProc::ProcExec() const { return FSPExec ? FSPExec->Data() : std::string(" "); }

void TQORZeosSelectProc::SetProcExec(const std::string& Value) {
  if (FSPExec) FSPExec->SetData(Value);
}

TClass TQORZeosSelectProc::GetFieldClass(TFieldType FieldType) const {
  if (TClass c = FieldClassForType(FieldType)) return c;
  return TQORZeosQLocation::GetFieldClass(FieldType);
}

void TQORZeosSelectProc::DoBeforeOpen() {
  TQORZeosQLocation::DoBeforeOpen();
  if (!ListControl()->GetDBAliasDesc()) return;
  // The pending rebuild must come first, because a new statement can bring new parameters, which
  // the next call then completes.
  if (FRebuildPending) FSPExec->Rebuild();
  DefaultUntypedParams(this);
}

// ---------------------------------------------------------------------------------------------
// TQORZeosSPList

TQORZeosSPList::TQORZeosSPList(TComponent* AOwner) : TQORZeosSelectProc(AOwner) {}

void TQORZeosSPList::Notification(TComponent* AComponent, TOperation Operation) {
  TQORZeosSelectProc::Notification(AComponent, Operation);
  // Drops the pointer when the other list is destroyed; SetMasterDataSetUpdate asks for this
  // notice.
  if (Operation == opRemove && AComponent == FMasterDataSetUpdate) FMasterDataSetUpdate = nullptr;
}

void TQORZeosSPList::SetMasterDataSetUpdate(TQORZeosSPList* Value) {
  if (FMasterDataSetUpdate == Value) return;
  if (FMasterDataSetUpdate) FMasterDataSetUpdate->RemoveFreeNotification(this);
  FMasterDataSetUpdate = Value;
  if (Value) Value->FreeNotification(this);
}

std::string TQORZeosSPList::UniqueKeyFields() const { return FUniqueKeyFields.empty() ? DefaultKeyFields() : FUniqueKeyFields; }

std::string TQORZeosSPList::DefaultKeyFields() const { return ListControl()->GetKeyFieldNames("ID"); }

bool TQORZeosSPList::HasListDesc() { return ListControl()->ListDesc() != nullptr; }

bool TQORZeosSPList::CanModify() const {
  if (TZQuery::CanModify() || UpdateObject()) return true;
  // The update object is made at the first edit, from the list's three statements.
  TListDesc* l = ListControl()->ListDesc();
  return l && !l->InsertSQL().empty() && !l->ModifySQL().empty() && !l->DeleteSQL().empty();
}

void TQORZeosSPList::DoListEvent(std::int32_t Event, std::intptr_t Info) {
  TQORZeosSelectProc::DoListEvent(Event, Info);
  TListDesc* l = ListControl()->ListDesc();
  // Info carries the changed object's address. Both sides are compared as TObject pointers,
  // because a cast between base classes may shift the address. Clearing the flag makes the next
  // edit, insert, post or delete prepare the update statements again.
  if (Event == dePropertyChange && l && Info == reinterpret_cast<std::intptr_t>(static_cast<TObject*>(l)))
    FUpdatePrepared = false;
}

// Finishes the statement just before the cursor opens. It restores commented lines, lets the base
// class rebuild and default the parameters, and notes the FILTER and ORDER texts. On Oracle it
// then fills the temporary table if there is one, and last writes the where and order by clauses
// into the SQL. The noted texts are needed because replacing the statement can replace its
// parameters.
void TQORZeosSPList::DoBeforeOpen() {
  TStrings* sql = SQL();
  // Turns a commented first line back into a statement when more lines follow: "-- SELECT f(1)"
  // becomes "SELECT f(1);".
  if (sql->Count() > 1 && StartsText("-- SELECT ", sql->Strings(0))) sql->Put(0, sql->Strings(0).substr(3) + ";");
  const std::uint64_t start = GetTickCount64();
  const std::string line = "before " + TComponent::Name() + ".DoBeforeOpen: ";
  DebugProc((line + sql->Text()).c_str());
  TQORZeosSelectProc::DoBeforeOpen();
  TListDesc* l = ListControl()->ListDesc();
  std::string filterText, orderText;
  // The statement parser makes input parameters where no direction was given: those take the
  // list's direction as untyped ones would.
  auto untyped = [](TParam* P) { return P->ParamType() == ptUnknown || P->ParamType() == ptInput; };
  TParam* filter = nullptr;
  TParam* order = nullptr;
  for (int i = 0; i < Params()->Count(); ++i) {
    TParam* p = Params()->Items(i);
    if (SameText(p->Name(), "FILTER")) {
      filter = p;
      filterText = p->IsNull() ? std::string() : p->AsString();
      if (l && untyped(p)) p->SetParamType(l->FilterParamType());
    } else if (SameText(p->Name(), "ORDER")) {
      order = p;
      orderText = p->IsNull() ? std::string() : p->AsString();
      if (l && untyped(p)) p->SetParamType(l->OrderParamType());
    }
  }
  // The second line loses only its comment mark: "-- ; SELECT 1" becomes "; SELECT 1".
  if (sql->Count() > 1 && StartsText("-- ; ", sql->Strings(1))) sql->Put(1, sql->Strings(1).substr(3));
  bool staged = false;
  if (DBConnInfo.Kind == dbkORA && l) {
    const std::string temp = l->GetTempTableName(0);
    if (!temp.empty()) {
      if (order && order->ParamType() == ptInputOutput && order->Size() == -1) order->SetSize(999);
      // The procedure has to run before the SQL is changed to read the table it fills. An
      // input-output ORDER may come back with another text, so it is read again right after the
      // call and before the statement is replaced.
      ExecSQL();
      if (order && order->ParamType() == ptInputOutput) orderText = order->IsNull() ? std::string() : order->AsString();
      std::string s = "SELECT * FROM " + temp + " RES";
      if (!filterText.empty()) s += " where " + filterText;
      SetSQLTextIfChanged(sql, s);
      staged = true;
    }
    // The description's own order applies only when neither the parameter nor the procedure gave
    // one.
    if (orderText.empty()) orderText = l->OrderBy();
  }
  if (l) {
    // UID is a reserved word in Oracle, so a key set under that name is looked up as UIDT from
    // here on.
    if (DBConnInfo.Kind == dbkORA && FUniqueKeyFields == "UID") FUniqueKeyFields = "UIDT";
    // In the designer the opening goes on without the saved search, the Oracle clauses and the
    // closing log line.
    if (ComponentState().Contains(csDesigning)) return;
    // The saved search's condition, never the description the list control shows for it.
    const std::string search = ListControl()->ApplyCurrentSearch();
    if (!search.empty()) {
      filterText = search;
      // A saved search takes precedence over the FILTER value. After staging, the parameter noted
      // above belongs to the replaced statement and is not touched; the search then acts through
      // the where clause below.
      if (filter && !staged && (filter->IsNull() || filter->AsString() != search)) filter->SetAsString(search);
    }
  }
  if (DBConnInfo.Kind == dbkORA) {
    if (!filterText.empty()) {
      const std::string trimmed = Trim(sql->Text());
      std::string s = trimmed;
      // An earlier condition is cut off before the new one is added, so reopening does not pile
      // them up: "SELECT * FROM T RES where A=1" with the filter "B=2" becomes "SELECT * FROM T
      // RES where B=2". The search is for lower-case " where ", the form this code writes, and
      // everything after it goes as well.
      const std::size_t where = s.find(" where ");
      if (where != std::string::npos) s.erase(where);
      s += " where " + filterText;
      if (s != trimmed) SetSQLTextIfChanged(sql, s);
    }
    if (!orderText.empty()) SetSQLTextIfChanged(sql, Trim(sql->Text()) + " order by " + orderText);
  }
  TFormatSettings fs;
  fs.DecimalSeparator = '.';
  // The duration covers the preparation, including a staging procedure, but not the opening of the
  // cursor itself.
  const double seconds = double(GetTickCount64() - start) / 1000.0;
  DebugProc((line + sql->Text() + "( duration = " + FormatFloat("0.000", seconds, fs) + "s)").c_str());
}

void TQORZeosSPList::CreateFields() {
  TQORZeosSelectProc::CreateFields();
  // Outside SQL Server the read-only marks set by the base class are lifted, and only then does
  // the description create its fields.
  if (DBConnInfo.Kind != dbkMSS)
    for (int i = 0; i < FieldCount(); ++i) Fields()->Fields(i)->SetReadOnly(false);
  ListControl()->CreateDescFields();
}

void TQORZeosSPList::InternalOpen() {
  TQORZeosSelectProc::InternalOpen();
  // The fields made now stay for later opens.
  if (DefaultFields()) SetDefaultFields(false);
}

// Fills the update object from the list description once, until DoListEvent clears the flag. All
// three statements are needed for that; a list without one of them gets no update object here.
void TQORZeosSPList::PrepareUpdateSQL() {
  if (FUpdatePrepared) return;
  if (TListDesc* l = ListControl()->ListDesc()) {
    if (!l->InsertSQL().empty() && !l->ModifySQL().empty() && !l->DeleteSQL().empty()) {
      if (!UpdateObject()) SetUpdateObject(New<TZUpdateSQL>(this));
      l->PrepareProcSQL();
      SetSQLTextIfChanged(UpdateObject()->InsertSQL(), DialectExecSQL(l->InsertSQL()));
      SetSQLTextIfChanged(UpdateObject()->ModifySQL(), DialectExecSQL(l->ModifySQL()));
      SetSQLTextIfChanged(UpdateObject()->DeleteSQL(), DialectExecSQL(l->DeleteSQL()));
    } else if (!l->InsertSQL().empty() && !l->Params().empty()) {
      // The dataset is normally open at this point, so the executor only marks a rebuild, and the
      // new parameters take effect at the next opening.
      SPExec()->SetParams(l->Params());
    }
  }
  FUpdatePrepared = true;
}

// A write the server refuses undoes only its own statement. One that began the transaction leaves
// nothing else in it, so the transaction ends too: left open, it would have the user asked to save
// what was never stored. The write's own failure is what the user hears.
void TQORZeosSPList::WriteInDescTransaction(const std::function<void()>& Write) {
  TConnDesc* cd = ListControl()->ConnDesc();
  // Noted before StartTransaction, since afterwards it could not be told who began the
  // transaction. Without a connection description there is nothing to roll back, so that case
  // counts as already open.
  const bool open = !cd || cd->InTransaction();
  if (cd) cd->StartTransaction();
  try {
    Write();
  } catch (...) {
    if (!open) {
      try {
        cd->Rollback();
      } catch (const Exception&) {
        // A lost connection: its recovery ends the transaction.
      }
    }
    throw;
  }
}

void TQORZeosSPList::InternalPost() {
  WriteInDescTransaction([this] { TQORZeosSelectProc::InternalPost(); });
}

void TQORZeosSPList::InternalDelete() {
  WriteInDescTransaction([this] { TQORZeosSelectProc::InternalDelete(); });
}

void TQORZeosSPList::DoBeforeEdit() {
  TQORZeosSelectProc::DoBeforeEdit();
  PrepareUpdateSQL();
  ListControl()->AfterCopyHook();
}

void TQORZeosSPList::DoBeforeInsert() {
  TQORZeosSelectProc::DoBeforeInsert();
  PrepareUpdateSQL();
  ListControl()->BeginCopyRecord();
}

void TQORZeosSPList::DoBeforePost() {
  TQORZeosSelectProc::DoBeforePost();
  // Asked for again although the edit or insert did it already: a change of the description in
  // between clears the flag.
  PrepareUpdateSQL();
}

void TQORZeosSPList::DoBeforeDelete() {
  TQORZeosSelectProc::DoBeforeDelete();
  PrepareUpdateSQL();
}

// Sends the cached changes to the server and commits them, or rolls back and passes the error on.
// Within a guard neither is done here.
void TQORZeosSPList::ApplyAndCommit() {
  TConnDesc* cd = ListControl()->ConnDesc();
  if (!cd) {
    ApplyUpdates();
    return;
  }
  // Inside a guard the record is part of a larger unit: the guard commits or undoes all of it.
  const bool unit = InTrnAutoSave(cd);
  try {
    ApplyUpdates();
    if (!unit) cd->Commit();
  } catch (...) {
    if (!unit) cd->Rollback();
    throw;
  }
  // A change the transaction still holds (manual saving, a guard): a rollback re-reads this list.
  if (cd->InTransaction()) {
    IPtr<ITableDesc> td;
    if (GetIntfEx(this, td) && td) td->SetModified(true);
  }
}

void TQORZeosSPList::DoAfterPost() {
  ApplyAndCommit();
  TQORZeosSelectProc::DoAfterPost();
  // Comes last because it closes and reopens the list: the handlers of the base class still see
  // the record as it was posted.
  RelocateAfterPost();
}

void TQORZeosSPList::DoAfterDelete() {
  ApplyAndCommit();
  TQORZeosSelectProc::DoAfterDelete();
}

void TQORZeosSPList::DoOnNewRecord() { ListControl()->InitNewRecord(); }

namespace {

// The values of Fields of the current record (one value, or an array for "A;B").
bool SameKeyValues(const Variant& A, const Variant& B) {
  if (VarIsArray(A) != VarIsArray(B)) return false;
  if (!VarIsArray(A)) return VarSameValue(A, B);
  const std::int32_t high = VarArrayHighBound(A, 1);
  if (high != VarArrayHighBound(B, 1)) return false;
  for (std::int32_t i = 0; i <= high; ++i)
    if (!VarSameValue(A[i], B[i])) return false;
  return true;
}

bool EmptyKey(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

}  // namespace

// Reports the key of the current record and remembers it; it does not move the cursor. A closed or
// empty list, or one without key fields, gives Null.
void TQORZeosSPList::Relocate(Variant& KeyValues) {
  const std::string k = UniqueKeyFields();
  FKeyValues = k.empty() || !Active() || IsEmpty() ? Null() : FieldValues(k);
  KeyValues = FKeyValues;
}

void TQORZeosSPList::RelocateAfterPost() {
  std::string k = UniqueKeyFields();
  if (k.empty()) return;
  IPtr<IInterface> guard;
  BeginDisableControls(this, true, guard);
  Variant v;
  // The key has to be read before Close, which loses the current record.
  Relocate(v);
  CancelUpdates();
  Close();
  Open();
  AfterReopen();
  if (Locate(k, v, {})) return;
  const std::size_t last = k.rfind(';');
  if (last == std::string::npos || !VarIsArray(v)) return;
  // The key without its last field, and its values without the last one.
  k.erase(last);
  std::vector<Variant> rest;
  // The bound is left out on purpose to drop the last value. With the key "ID;LINE" and the values
  // 7 and 3, a row that is gone leads to a search for ID = 7, which lands on a neighbour from the
  // same group.
  for (std::int32_t i = 0; i < VarArrayHighBound(v, 1); ++i) rest.push_back(v[i]);
  if (k.find(';') != std::string::npos)
    TZQuery::Locate(k, VarArrayOf(std::span<const Variant>(rest)), {});
  else if (!rest.empty())
    TZQuery::Locate(k, rest.front(), {});
}

// For the unique key the result of the framework's search is not taken on trust: the row found is
// compared with the values, and if it differs the rows are walked one by one. Other fields get the
// framework's answer as it is. An empty key finds nothing, and an error during the search counts
// as not found.
bool TQORZeosSPList::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  if (EmptyKey(KeyValues)) return false;
  const bool unique = KeyFields == UniqueKeyFields();
  auto current = [&] { return Active() && !IsEmpty() && SameKeyValues(FieldValues(KeyFields), KeyValues); };
  if (unique && current()) return true;
  bool found = false;
  try {
    found = TZQuery::Locate(KeyFields, KeyValues, Options);
  } catch (const Exception&) {
    found = false;
  }
  if (!unique) return found;
  if (found) {
    if (current()) return true;
    // With a partial key the beginning is enough, without regard to case: "ab" accepts "ABC". This
    // applies to one text field only.
    if (Options.Contains(loPartialKey) && KeyFields.find(';') == std::string::npos &&
        (KeyValues.IsString() || KeyValues.IsEmpty()) &&
        StartsText(VarToStr(KeyValues), VarToStr(FieldValues(KeyFields))))
      return true;
  }
  if (!Active()) return false;
  // The walk may read the whole list. If no row matches, the cursor is left on the first record,
  // not where it was before the call.
  First();
  while (!Eof()) {
    if (SameKeyValues(FieldValues(KeyFields), KeyValues)) return true;
    Next();
  }
  First();
  return false;
}

void TQORZeosSPList::InternalRefresh() {
  // The rows are read again in place (closing inside a refresh would leave the framework's
  // refresh on a closed cursor); then the record with the same key is current again.
  const std::string k = UniqueKeyFields();
  Variant v;
  if (!k.empty()) Relocate(v);
  TQORZeosSelectProc::InternalRefresh();
  if (!k.empty() && !EmptyKey(v)) Locate(k, v, {});
}

// Refreshes the remembered key after the cursor has been reopened; the local copy is not used.
void TQORZeosSPList::AfterReopen() {
  Variant v;
  Relocate(v);
}

void TQORZeosSPList::RefreshRecord() {
  Reopen();
  AfterReopen();
}

void TQORZeosSPList::ReopenAtBookmark() {
  const std::string master = MasterFields();
  Close();
  SetMasterFields("");
  // The destructor puts the master fields back when the method ends, also when Open raises.
  struct TRestore {
    TQORZeosSPList* Self;
    std::string Fields;
    ~TRestore() { Self->SetMasterFields(Fields); }
  } restore{this, master};
  Open();
}

// Only switching from on to off does work: the event is fired, and then the list is read again
// while keeping what the user is typing.
void TQORZeosSPList::SetBatchUpdate(bool Value) {
  if (Value == FBatchUpdate) return;
  FBatchUpdate = Value;
  if (Value) return;
  if (AfterBatchUpdate.Assigned()) AfterBatchUpdate(this);
  // The re-read closes the cursor: a row being typed is kept and put back, a new one into a new
  // record, an edited one into its own row found again by its key (only what was typed in it).
  const TDataSetState was = State();
  std::vector<std::pair<std::string, Variant>> typed;
  if (was == dsInsert || was == dsEdit)
    for (int i = 0; i < Fields()->Count(); ++i)
      if (TField* f = Fields()->Fields(i); f->FieldKind() == fkData && !f->ReadOnly())
        if (was == dsInsert || !VarSameValue(f->Value(), f->OldValue())) typed.emplace_back(f->FieldName(), f->Value());
  const std::string keys = UniqueKeyFields();
  Variant key;
  if (was == dsEdit && !keys.empty()) {
    const std::vector<TField*> k = GetFieldList(keys);
    // Old values are used because the user may have typed into a key field, and the row can only
    // be found under the key it was read with.
    key = k.size() == 1 ? k[0]->OldValue() : VarArrayCreate({0, int(k.size()) - 1}, varVariant);
    if (k.size() > 1)
      for (std::size_t i = 0; i < k.size(); ++i) key.Put(int(i), k[i]->OldValue());
  }
  Requery();
  // An unchanged state means that there is nothing to put back: either no row was being typed or
  // it is still being edited.
  if (!Active() || State() == was) return;
  if (was == dsInsert) Append();
  else if (was == dsEdit && !typed.empty() && !VarIsEmpty(key) && Locate(keys, key, {})) Edit();
  else return;
  for (auto& [name, value] : typed)
    if (TField* f = FindField(name)) f->SetValue(value);
}

// Moves the leading key fields that are also query parameters into those parameters and returns
// the rest for an ordinary search. With "A;B;C", the values 1, 2, 3 and parameters A and B, the
// list is read for 1 and 2, and the caller gets back "C" and 3. The first name without a parameter
// ends this, even if later ones have one. When all values are used, KeyFields returns empty and
// KeyValues stays as passed.
void TQORZeosSPList::Lookup(std::string& KeyFields, Variant& KeyValues, const Variant&) {
  std::vector<std::string> names;
  {
    std::string rest = KeyFields;
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      names.push_back(Trim(rest.substr(0, semi)));
      rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
    }
  }
  const bool array = VarIsArray(KeyValues);
  std::vector<Variant> values;
  if (array)
    for (std::int32_t i = 0; i <= VarArrayHighBound(KeyValues, 1); ++i) values.push_back(KeyValues[i]);
  std::size_t used = 0;
  std::vector<Variant> pushed;
  while (used < names.size()) {
    TParam* p = Params()->FindParam(names[used]);
    if (!p) break;
    // Names beyond the end of the array get Null. A single value that is not an array serves the
    // first name only.
    const Variant v = array ? (used < values.size() ? values[used] : Null()) : KeyValues;
    const TFieldType derived = VarTypeToFieldType(v, ftUnknown);
    if (p->DataType() != ftUnknown && derived != ftUnknown && derived != p->DataType()) p->SetDataType(derived);
    p->SetValue(v);
    pushed.push_back(v);
    ++used;
    if (!array) break;
  }
  if (used == 0) return;
  std::string remaining;
  for (std::size_t i = used; i < names.size(); ++i) remaining += (remaining.empty() ? "" : ";") + names[i];
  KeyFields = remaining;
  if (array) {
    std::vector<Variant> left(values.begin() + std::min(used, values.size()), values.end());
    if (left.size() == 1)
      KeyValues = left.front();
    else if (!left.empty())
      KeyValues = VarArrayOf(std::span<const Variant>(left));
  }
  const Variant now = pushed.size() == 1 ? pushed.front() : VarArrayOf(std::span<const Variant>(pushed));
  // The same values as in the previous lookup do not cause another read. A closed list only takes
  // the new parameters and is not opened here.
  if (!FLookupValues.IsEmpty() && SameKeyValues(FLookupValues, now)) return;
  FLookupValues = now;
  if (Active()) {
    Close();
    Open();
  }
}

namespace {

void AddDelegatedSelectProc(TClassInfo* Info) {
  TInterfaceEntry e;
  e.IID = ISelectProc::IID;
  e.Name = "ISelectProc";
  // The interface is answered by the dataset's executor, not by the dataset itself. The cast
  // relies on this entry being added to the class information of TQORZeosSelectProc, so that the
  // object is of that class or a descendant. The output pointer must be an ISelectProc.
  e.Get = [](TObject* o, void** out) -> IInterface* {
    ISelectProc* i = static_cast<TQORZeosSelectProc*>(o)->SPExec();
    *out = i;
    return i;
  };
  Info->AddInterface(std::move(e));
}

}  // namespace

void InitQorDSProcUnit() {
  // A repeated call must not register the classes and the delegated interface a second time.
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCustomSPExec>()
      .Implements<ISelectProc>()
      .Prop("Data", &TCustomSPExec::Data, [](TCustomSPExec* S, const std::string& V) { S->SetData(V); })
      .Prop("Name", &TCustomSPExec::Name, [](TCustomSPExec* S, const std::string& V) { S->SetName(V); })
      .Prop("Params", &TCustomSPExec::Params, [](TCustomSPExec* S, const std::string& V) { S->SetParams(V); });
  DefineClass<TCustomSQLExec>();
  DefineClass<TZSPExec>();
  DefineClass<TQORZeosSelectProc>()
      .Implements<IDataSetControl>()
      .Prop("SPExec", &TQORZeosSelectProc::SPExec, &TQORZeosSelectProc::SetSPExec)
      .Prop("ObjectName", &TQORZeosSelectProc::ObjectName, [](TQORZeosSelectProc* S, const std::string& V) { S->SetObjectName(V); })
      .Prop("ProcExec", &TQORZeosSelectProc::ProcExec, &TQORZeosSelectProc::SetProcExec)
      .Prop("SQL", &TQORZeosSelectProc::GetSQL, &TQORZeosSelectProc::SetSQLProp);
  AddDelegatedSelectProc(TQORZeosSelectProc::StaticClassInfo());
  DefineClass<TQORZeosSPList>()
      .Implements<IBatchUpdateControl>()
      .Implements<IPrimaryKeyControl>()
      .Implements<ISortedDataSet>()
      .Implements<ILookupDataSet>()
      .Prop("MasterDataSetUpdate", &TQORZeosSPList::MasterDataSetUpdate, &TQORZeosSPList::SetMasterDataSetUpdate)
      .Prop("UniqueKeyFields", &TQORZeosSPList::UniqueKeyFields, &TQORZeosSPList::SetUniqueKeyFields)
      .Prop("GroupByColumns", &TQORZeosSPList::GroupByColumns, &TQORZeosSPList::SetGroupByColumns)
      .Prop("AfterBatchUpdate", &TQORZeosSPList::AfterBatchUpdate, &TQORZeosSPList::AfterBatchUpdate)
      .Prop("Parameters", &TQORZeosSPList::Parameters, &TQORZeosSPList::SetParameters);
  RegisterRootClasses({TQORZeosSelectProc::StaticClass(), TQORZeosSPList::StaticClass()});
}

}  // namespace qor
