/*
 * Ties datasets to the program's aliases and moves data between master datasets, parameters and
 * new records. Parameter filling climbs the chain of data sources and copies a field or a keyed
 * value. The alias list, kept in globals and in RootEnv, leads commit and rollback to the
 * connection descriptions; both first recover connections that lost their transaction, and on
 * success report that none is open. A location control saves the current record before an
 * insertion and restores it into the new one. DoneQorDBUnit frees the default alias list and the
 * connection list.
 */
#include "data/qordb.h"

#include <algorithm>

#include "core/qorcls.h"
#include "core/qorco.h"
#include "core/qorcounter.h"
#include "core/qorsys.h"
#include "data/qorzeos.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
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
  // One step is already done, so the loop makes Depth - 1 more: with Depth 3 it runs for levels 1
  // and 2 and ends three masters up. Too short a chain leaves ds null.
  for (std::int32_t level = 1; ds && level < Depth; ++level) ds = MasterOf(ds);
  return ds ? ds->FindField(FieldName) : nullptr;
}

TField* FindMasterField(TDataSet* DataSet, const std::string& Name) {
  TDataSet* master = MasterOf(DataSet);
  if (!master) return nullptr;
  // A dot is one recursion with the master as the new start: "..NAME" is sought three masters up,
  // one for the plain name and one more for each dot.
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
  // For BCD fields Size is the number of decimals, not a length, so it goes to the numeric scale.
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

// The first character picks the rule; a plain "NAME" matches none, leaves f null and gives false.
// "+NAME" reads the nearest master and ".NAME" the one above it. "+.NAME" means the same as
// ".NAME", since the plus is merely cut off.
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
    // A key rule counts as handled even when no value was found: the parameter is cleared and the
    // result is true, so a value from an earlier filling does not stay.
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


// ---------------------------------------------------------------------------------------------
// The alias list.

namespace {

TQORAliasList* GCurrentAliasList = nullptr;
TQORAliasList* GDefaultAliasList = nullptr;
TStringList* GConnectionList = nullptr;

}  // namespace

// Through the dataset's IPrimaryKeyControl (none: left alone).
void RefreshKeepingPosition(TDataSet* DataSet) {
  IPtr<IPrimaryKeyControl> pk;
  if (!GetIntfEx(DataSet, pk)) return;
  IPtr<IInterface> guard;
  BeginDisableControls(DataSet, true, guard);
  const std::string keys = pk->GetKeyFields();
  Variant values;
  // Relocate gets values before the reopen and Locate uses them after it. Without key fields both
  // are skipped, and ReopenAtBookmark alone decides the position.
  if (!keys.empty()) pk->Relocate(values);
  pk->ReopenAtBookmark();
  if (!keys.empty()) DataSet->Locate(keys, values, {});
}

TQORAliasList::TQORAliasList() : TAliasDescList(TQORAliasDesc::StaticClass()) {}

// The newest list takes over the Aliases slot, but takes TrnCtrl and VerCtrl just when they are
// empty, so a controller installed earlier stays in place.
void TQORAliasList::AfterConstruction() {
  TAliasDescList::AfterConstruction();
  if (RootEnv) {
    RootEnv->Aliases = static_cast<IrAliases*>(this);
    // Placeholders only: the main data module, when there is one, holds these slots for the run.
    if (!RootEnv->TrnCtrl) RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(this);
    if (!RootEnv->VerCtrl) RootEnv->VerCtrl = static_cast<IrVerCtrl*>(this);
  }
  const bool mss = DBConnInfo.Kind == dbkMSS;
  TAliasDesc* setup = FindOrAdd(SetupAliasName);
  // FullObjectName puts this prefix before a short name: with dbkMSS "ITEMS" becomes
  // "dbo.SETUP_ITEMS" here and "dbo.ITEMS" under the main alias, otherwise "SETUP_ITEMS" and
  // "ITEMS", followed by the alias's suffix.
  setup->SetObjectPrefix(mss ? "dbo.SETUP_" : "SETUP_");
  setup->SetCaption("Основные настройки");
  TAliasDesc* main = FindOrAdd(MainAliasName);
  main->SetObjectPrefix(mss ? "dbo." : "");
  main->SetCaption("Основные данные");
}

// TrnCtrl and VerCtrl are emptied just when they still hold this list, so controllers installed by
// others outlive it. The globals are cleared too, or GetAliasList would hand out a destroyed list.
void TQORAliasList::BeforeDestruction() {
  if (RootEnv) {
    if (RootEnv->VerCtrl.get() == static_cast<IrVerCtrl*>(this)) RootEnv->VerCtrl = nullptr;
    if (RootEnv->TrnCtrl.get() == static_cast<IrTrnCtrl*>(this)) RootEnv->TrnCtrl = nullptr;
    RootEnv->Aliases = nullptr;
  }
  if (GCurrentAliasList == this) GCurrentAliasList = nullptr;
  if (GDefaultAliasList == this) GDefaultAliasList = nullptr;
  TAliasDescList::BeforeDestruction();
}

void TQORAliasList::RollbackAll() { RollbackAliases(this); }

// Asking has a side effect: a list found through the owner becomes the current one, and a later
// call with null returns it. The component itself is not asked. The result is not null, as a
// default list is made in the last resort.
TQORAliasList* GetAliasList(TComponent* Component) {
  IPtr<IAliasListRef> ref;
  if (Component && Component->Owner() && GetIntfEx(Component->Owner(), ref))
    if (TQORAliasList* list = ref->GetAliasList()) {
      GCurrentAliasList = list;
      return list;
    }
  if (GCurrentAliasList) return GCurrentAliasList;
  // A current list that went falls back to the default one.
  if (!GDefaultAliasList) GDefaultAliasList = New<TQORAliasList>();
  GCurrentAliasList = GDefaultAliasList;
  return GDefaultAliasList;
}

IPtr<IAliasListRef> GetAliasListRef(TComponent* Component) {
  IPtr<IAliasListRef> ref;
  if (Component && GetIntfEx(Component, ref)) return ref;
  return IPtr<IAliasListRef>(static_cast<IAliasListRef*>(GetAliasList(nullptr)));
}

TQORAliasList* CurrentAliasList() { return GCurrentAliasList; }
TQORAliasList* DefaultAliasList() { return GDefaultAliasList; }

namespace {

// Each connection description once, in the order the aliases name them.
std::vector<TConnDesc*> AliasConnDescs(TQORAliasList* List) {
  // Aliases may share a description; the duplicate test keeps it from being committed or rolled
  // back twice in one pass. A null List gives an empty vector.
  std::vector<TConnDesc*> list;
  for (int i = 0; List && i < List->Count(); ++i)
    if (TConnDesc* cd = List->Items(i)->GetConnDesc())
      if (std::find(list.begin(), list.end(), cd) == list.end()) list.push_back(cd);
  return list;
}

void TellNoTransaction() {
  if (RootEnv && RootEnv->TrnCtrl) RootEnv->TrnCtrl->SetInTransaction(false);
}

}  // namespace

std::string RecoverLostAliases(TQORAliasList* List) {
  std::string lost;
  bool recovered = false;
  for (TConnDesc* cd : AliasConnDescs(List)) {
    TConnectionControls* controls = cd->ObjectControls();
    std::vector<TZConnectionControl*> zs;
    for (int i = 0; controls && i < controls->Count(); ++i)
      if (auto* z = Cast<TZConnectionControl>(controls->Items(i))) zs.push_back(z);
    for (TZConnectionControl* z : zs) {
      std::string text = z->RecoverLostTransaction();
      // An empty text means nothing was lost here. The loop goes on after a loss: with two lost
      // connections both are recovered, though the first text alone is returned.
      if (text.empty()) continue;
      recovered = true;
      if (lost.empty()) lost = std::move(text);
    }
  }
  // Nothing is pending any more: what the user did went with the server's rollback.
  if (recovered) TellNoTransaction();
  return lost;
}

bool ConnectionGone(TDataSet* DataSet) {
  auto* z = Cast<TZAbstractRODataset>(DataSet);
  TZAbstractConnection* c = z ? z->Connection() : nullptr;
  return c && !c->Connected();
}

void CheckAliasesNotLost(TQORAliasList* List) {
  // Recovery comes before the error, so the connections are already dealt with when the caller
  // hears of the loss.
  const std::string lost = RecoverLostAliases(List);
  if (!lost.empty()) throw ESqlError(lost, "08006");
}

void CommitAliases(TQORAliasList* List) {
  // A lost transaction is said before anything else is committed: the user decides on the rest
  // knowing it.
  CheckAliasesNotLost(List);
  // Descriptions are committed one after another, not as one unit: if the second of three fails,
  // the first stays committed and the third is not tried.
  try {
    for (TConnDesc* cd : AliasConnDescs(List)) cd->CommitAll();
  } catch (...) {
    // The commit itself found the line broken: its error says so; the connection comes back.
    RecoverLostAliases(List);
    // The error leaves before the last line, so here the environment hears that no transaction is
    // open just when the recovery found a loss.
    throw;
  }
  TellNoTransaction();
}

void RollbackAliases(TQORAliasList* List) {
  // The server rolled a lost transaction back already; the user's rollback acknowledges it.
  RecoverLostAliases(List);
  for (TConnDesc* cd : AliasConnDescs(List)) {
    TConnectionControls* controls = cd->ObjectControls();
    std::vector<TConnectionControl*> trnControls;
    for (int i = 0; controls && i < controls->Count(); ++i) {
      IPtr<ITrnControl> t;
      if (GetIntf(controls->Items(i), t)) trnControls.push_back(controls->Items(i));
    }
    for (TConnectionControl* control : trnControls) {
      IPtr<ITrnControl> trn;
      GetIntf(control, trn);
      // The datasets changed in the transaction, tracked so that one freed by a rollback handler
      // is skipped.
      std::vector<TDataSet*> changed;
      const std::int32_t count = control->GetDataSetCount();
      for (std::int32_t i = 0; i < count; ++i) {
        TDataSet* ds = control->GetDataSet(i);
        IPtr<ITableDesc> td;
        // The modified marks are read before the rollback and choose what is refreshed after it.
        if (ds && ds->Active() && GetIntfEx(ds, td) && td->GetModified()) {
          TrackObject(ds);
          changed.push_back(ds);
        }
      }
      try {
        EndConnTransaction(trn.get(), false);
      } catch (...) {
        // The rollback found the line broken: the server rolled back, as the user asked.
        auto* z = Cast<TZConnectionControl>(control);
        // A control of another class, or an empty recovery text, means the rollback failed for
        // another reason. The error then goes on, and the refreshes and the final notice are
        // skipped.
        if (!z || z->RecoverLostTransaction().empty()) throw;
      }
      for (TDataSet* ds : changed) {
        if (!IsObjectTracked(ds)) continue;
        RefreshKeepingPosition(ds);
        if (!IsObjectTracked(ds)) continue;
        if (auto* master = Cast<TDataSet>(GetObjectPropByName("MasterDataSetUpdate", ds, TDataSet::StaticClass())))
          RefreshKeepingPosition(master);
      }
      // Counted again because the refreshes may have changed the number. Marks are cleared on the
      // unrefreshed datasets too, so the next rollback does not pick them up.
      const std::int32_t after = control->GetDataSetCount();
      for (std::int32_t i = 0; i < after; ++i) {
        IPtr<ITableDesc> td;
        if (GetIntfEx(control->GetDataSet(i), td)) td->SetModified(false);
      }
    }
  }
  TellNoTransaction();
}

TStringList* ConnectionList() { return GConnectionList; }

std::string CompleteConnectionString(const std::string& Text) {
  if (!GConnectionList) GConnectionList = New<TStringList>();
  std::string text = Text;
  if (text.empty()) {
    const std::string cmd = CmdLineArgs();
    const std::size_t at = cmd.find("@'");
    if (at != std::string::npos) {
      // Both characters of "@'" are skipped: @'Provider=X;Data Source=Y' gives Provider=X;Data
      // Source=Y. Without a closing quote the text is empty and the setting is used.
      const std::size_t from = at + 2;
      const std::size_t to = cmd.find('\'', from);
      text = to == std::string::npos ? std::string() : cmd.substr(from, to - from);
    }
    IrParams* params = RootEnv ? RootEnv->Params.get() : nullptr;
    const std::string ignore = params ? params->ReadString("Connection", "IgnoreCmdLine", "0") : "0";
    // The command line wins when IgnoreCmdLine is "0", its default, and the text contains
    // "PROVIDER=" in upper or lower case. Otherwise the setting replaces it, even with an empty
    // text.
    if (!(ignore == "0" && UpperCase(text).find("PROVIDER=") != std::string::npos))
      text = params ? params->ReadString("Connection", "ConnectionString", "") : std::string();
  }
  if (text.find("Persist Security Info=") != std::string::npos) return text;
  // The tail makes the match exact: "Provider=X" does not fit a line that begins "Provider=X;Data
  // Source=Y". The first fitting line wins, whatever user it names.
  const std::string longer = text + ";Persist Security Info=True;User ID=";
  for (int i = 0; i < GConnectionList->Count(); ++i) {
    const std::string& line = GConnectionList->Strings(i);
    if (line.compare(0, longer.size(), longer) == 0) return line;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// TQORLocationControl

TQORLocationControl::~TQORLocationControl() { FreeCopyBuffer(); }

TQORLocationControl* TQORLocationControl::Create(TDataSet* DataSet) {
  auto* c = CreateFor<TQORLocationControl>(DataSet);
  c->FAliasListRef = GetAliasListRef(DataSet ? DataSet->Owner() : nullptr);
  return c;
}

void TQORLocationControl::SetCopyRecord(bool Value) {
  if (Value)
    FTableOptions.Include(toCopyRecord);
  else
    FTableOptions.Exclude(toCopyRecord);
}

std::string TQORLocationControl::AliasID() const {
  TDBAliasDesc* a = GetDBAliasDesc();
  return a ? a->GetName() : std::string();
}

std::string TQORLocationControl::FullObjectName(const std::string& ShortName) const {
  auto* a = Cast<TAliasDesc>(GetDBAliasDesc());
  if (ShortName.empty() || !a || Options().Contains(dcoFixedDatabaseName)) return ShortName;
  return a->ObjectPrefix() + ShortName + a->ObjectSuffix();
}

TConnDesc* TQORLocationControl::ConnDesc() const { return Cast<TConnDesc>(GetConnDesc()); }

TQORAliasList* TQORLocationControl::GetAliasList() {
  return FAliasListRef ? FAliasListRef->GetAliasList() : nullptr;
}

void TQORLocationControl::SetObjectDescName(const std::string& Name) {
  TQORAliasList* list = GetAliasList();
  // The qor:: qualifier is needed because the member of the same name hides the free function.
  if (!list) list = qor::GetAliasList(nullptr);
  SetObjectDesc(list->FindAlias(Name));
}

// A field named ID is left out so that the copy does not take over its source's ID. A type outside
// the switch, ftFMTBcd for one, is skipped unless the field is a blob.
bool TQORLocationControl::IsCopyableField(TField* Field) {
  if (!Field || Field->FieldKind() != fkData || Field->ReadOnly() || SameText(Field->FieldName(), "ID")) return false;
  if (Field->IsBlob()) return true;
  switch (Field->DataType()) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return true;
    default:
      return false;
  }
}

bool TQORLocationControl::AssignCounterValue(TField* Field) {
  if (!SharedCounter || !Field || !Field->IsNull()) return false;
  return SharedCounter->SetFieldValue(0, Field);
}

void TQORLocationControl::FreeCopyBuffer() { FreeRecordCopy(FCopyBuffer); }

namespace {

bool RecordIsNull(TDataSet* DataSet) {
  TFields* fields = DataSet->Fields();
  for (int i = 0; i < fields->Count(); ++i)
    if (!fields->Fields(i)->IsNull()) return false;
  return true;
}

}  // namespace

void TQORLocationControl::SaveRecordCopy(std::vector<TQORRegularFieldData>& Buffer) {
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  TFields* fields = ds->Fields();
  // An entry stands at its field's index, so the restore can match by position. Buffer must arrive
  // empty, as BeginCopyRecord sees to: resize would keep older entries and their streams.
  Buffer.resize(std::size_t(fields->Count()));
  for (int i = 0; i < fields->Count(); ++i) {
    TField* f = fields->Fields(i);
    if (!IsCopyableField(f)) continue;
    TQORRegularFieldData& d = Buffer[std::size_t(i)];
    d.Empty = false;
    if (auto* blob = Cast<TBlobField>(f)) {
      d.Blob = New<TMemoryStream>();
      blob->SaveToStream(d.Blob);
    } else {
      d.Value = f->IsNull() ? Null() : f->Value();
    }
  }
}

void TQORLocationControl::FreeRecordCopy(std::vector<TQORRegularFieldData>& Buffer) {
  for (TQORRegularFieldData& d : Buffer) qor::Free(d.Blob);
  Buffer.clear();
}

void TQORLocationControl::RestoreRecordCopy(std::vector<TQORRegularFieldData>& Buffer) {
  // The entries move to a local buffer first, so GetCopyDataInProgress is already false while
  // fields are being set. The clear is needed because a moved-from vector has no promised content;
  // freeBuffer releases the streams even when an assignment raises.
  std::vector<TQORRegularFieldData> buffer = std::move(Buffer);
  Buffer.clear();
  struct TFreeBuffer {
    std::vector<TQORRegularFieldData>& B;
    ~TFreeBuffer() { FreeRecordCopy(B); }
  } freeBuffer{buffer};
  TDataSet* ds = GetDataSet();
  if (!ds || buffer.empty() || std::size_t(ds->Fields()->Count()) != buffer.size()) return;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    TQORRegularFieldData& d = buffer[i];
    if (d.Empty) continue;
    TField* f = ds->Fields()->Fields(int(i));
    if (d.Blob) {
      if (auto* blob = Cast<TBlobField>(f)) {
        // Saving left the position at the end, so the stream is rewound before it is read.
        d.Blob->SetPosition(0);
        blob->LoadFromStream(d.Blob);
      }
    } else if (!VarIsClear(d.Value) && !d.Value.IsNull()) {
      f->SetValue(d.Value);
    }
  }
}

void TQORLocationControl::BeginCopyRecord() {
  TDataSet* ds = GetDataSet();
  // A filled buffer is kept, so the first saved record wins until InitNewRecord uses it. A record
  // of nulls gives no copy, and the restore then does nothing.
  if (!ds || !FCopyBuffer.empty() || !CopyRecord() || RecordIsNull(ds)) return;
  SaveRecordCopy(FCopyBuffer);
}

void TQORLocationControl::InitNewRecord() {
  if (!IncludeFlag(lcfNewRecord)) return;
  // Cleared on every exit, a failing counter or default included.
  struct TClearFlag {
    TQORLocationControl* Self;
    ~TClearFlag() { Self->ExcludeFlag(lcfNewRecord); }
  } clear{this};
  TDataSet* ds = GetDataSet();
  IPtr<IInterface> guard;
  if (FDCOptions.Contains(dcOnNewRecord)) BeginDisableControls(ds, true, guard);
  // The order matters: defaults go in first, the copy overwrites them where it has values, and the
  // event handler runs last and sees the result. In copy mode defaults are set just while the new
  // record is entirely null.
  if (!CopyRecord() || (ds && RecordIsNull(ds))) SetDefaults("*");
  if (CopyRecord()) RestoreRecordCopy(FCopyBuffer);
  if (ds && ds->OnNewRecord.Assigned()) ds->OnNewRecord(ds);
}

// ---------------------------------------------------------------------------------------------

void InitQorDBUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumType<TQORTableOption>("TQORTableOption", {"toCopyRecord", "toSeparateIndex", "toDefaultIndex"});
  RegisterSetType<TQORTableOptions>("TQORTableOptions");
  RegisterEnumType<TDCOption>("TDCOption", {"dcOnNewRecord", "dcOnRefreshParams"});
  RegisterSetType<TDCOptions>("TDCOptions");
  DefineClass<TQORAliasDesc>();
  DefineClass<TQORAliasList>()
      .Implements<IrAliases>()
      .Implements<IrTrnCtrl>()
      .Implements<IrVerCtrl>()
      .Implements<IAliasListRef>();
  DefineClass<TQORLocationControl>()
      .Prop("TableOptions", &TQORLocationControl::TableOptions, &TQORLocationControl::SetTableOptions)
      .Prop("DCOptions", &TQORLocationControl::DCOptions, &TQORLocationControl::SetDCOptions)
      .Prop("CopyRecord", &TQORLocationControl::CopyRecord, &TQORLocationControl::SetCopyRecord)
      .Prop("CopyDataInProgress", &TQORLocationControl::GetCopyDataInProgress)
      // Written values are ignored; stored only for a fixed database name, so a form keeps it.
      .Prop("AliasID", &TQORLocationControl::AliasID, [](TQORLocationControl*, const std::string&) {})
      .Stored(&TQORLocationControl::IsAliasIDStored)
      .Implements<IAliasListRef>();
  HandOutConnDescInterfaces<TQORLocationControl>();
}

void DoneQorDBUnit() {
  if (GConnectionList) {
    // The connections have no owner: they end with the list.
    for (int i = 0; i < GConnectionList->Count(); ++i) {
      TObject* conn = GConnectionList->Objects(i);
      if (!conn) continue;
      // The control goes first, as it is found through the connection.
      if (TConnControl* control = ConnControlOf(conn)) qor::Free(control);
      qor::Free(conn);
    }
    FreeAndNil(GConnectionList);
  }
  SharedCounter = nullptr;
  // Freeing runs BeforeDestruction, which sets GDefaultAliasList to null itself. The current list
  // may belong to someone else, so it is just forgotten.
  if (GDefaultAliasList) qor::Free(GDefaultAliasList);
  GCurrentAliasList = nullptr;
}

}  // namespace qor
