/*
 * Ties a query dataset to a list of the data dictionary through a list control it owns, and keeps
 * that tie over opens, closes and data events. Opening refreshes the control's binding and saves
 * the statement; closing puts the saved statement back if it was altered meanwhile. Data events go
 * to the base dataset first and then to the control, and an edited field is also reported to the
 * handler and to the list's row description. On Oracle a statement is rewritten and its large
 * parameters staged before it runs. The table variant only builds its SELECT and refuses changes.
 */
#include "data/qorsqlclasses.h"

#include "core/qorco.h"
#include "core/qorcls.h"
#include "core/qordummy.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zconnection.h"

namespace qor {

// Null Strings answers false, the same as an equal text.
bool SetSQLTextIfChanged(TStrings* Strings, const std::string& Text) {
  if (!Strings || Strings->Text() == Text) return false;
  Strings->SetText(Text);
  return true;
}

TQORZeosQLocation::TQORZeosQLocation(TComponent* AOwner) : TInterfacedZQuery(AOwner), FListControl(nullptr) {
  MakeListControl();
}

// FreeAndNil clears the pointer before it frees, so a Notification or DataEvent set off by the
// freeing finds no control and makes no new one.
TQORZeosQLocation::~TQORZeosQLocation() { FreeAndNil(FListControl); }

// Runs from the constructor and again from Notification once the old control has gone. The free
// notification asked for here is what lets Notification hear of that.
void TQORZeosQLocation::MakeListControl() {
  FListControl = TQORZeosControl::Create(this);
  FreeNotifyObjectComponent(FListControl, this);
  // An owner with an alias list of its own binds the dataset's aliases in it.
  IPtr<IAliasListRef> ref;
  if (Owner() && GetIntfEx(Owner(), ref)) FListControl->SetAliasListRef(ref);
}

void TQORZeosQLocation::Notification(TComponent* AComponent, TOperation Operation) {
  TInterfacedZQuery::Notification(AComponent, Operation);
  // A bound control belongs to its list's description and goes with it (a dictionary freed
  // first): the dataset takes a new, unbound one.
  if (Operation == opRemove && FListControl && ComponentIsObject(AComponent, FListControl)) {
    // The old control is already going, so it is only forgotten, not freed. A dataset being
    // destroyed gets no replacement, and FListControl then stays null.
    FListControl = nullptr;
    if (!ComponentState().Contains(csDestroying)) MakeListControl();
  }
}

// Null and the owned control itself are ignored. FListControl keeps pointing to the same object,
// so its free notification stays in force.
void TQORZeosQLocation::SetListControl(TQORZeosControl* Value) {
  if (Value && Value != FListControl) FListControl->Assign(Value);
}

std::string TQORZeosQLocation::ListID() const { return FListControl->ListID(); }

void TQORZeosQLocation::SetListID(const std::string& Value) { FListControl->OpenList(Value); }

void TQORZeosQLocation::DoListEvent(std::int32_t Event, std::intptr_t Info) {
  if (OnListEvent.Assigned()) OnListEvent(this, Event, Info);
}

bool TQORZeosQLocation::HasListDesc() { return FListControl->GetDBAliasDesc() != nullptr; }

IPtr<IrDataParams> TQORZeosQLocation::GetParams() { return IPtr<IrDataParams>(static_cast<IrDataParams*>(FListControl)); }

void TQORZeosQLocation::DefineProperties(TFiler* Filer) {
  TInterfacedZQuery::DefineProperties(Filer);
  ReadDelegatedProperty(Filer, FListControl);
}

void TQORZeosQLocation::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // Without a control, as after its removal during destruction, only the base hears the event.
  if (!FListControl) {
    TInterfacedZQuery::DataEvent(Event, Info);
    return;
  }
  if (Event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(Info);
    // Handlers run by the base or by FireFieldChange may free the field, so it is tracked and
    // checked after each of them before it is used again.
    TrackObject(field);
    TInterfacedZQuery::DataEvent(Event, Info);
    if (!IsObjectTracked(field)) return;
    // Only a change in a record being edited or inserted is fired, and none while lcfNewRecord is
    // set. IncludeFlag(2) stands last so that the flag is taken only when the other conditions
    // hold.
    if (Active() && (State() == dsEdit || State() == dsInsert) && !FListControl->HasFlag(lcfNewRecord) &&
        FListControl->IncludeFlag(2)) {
      // A change the handlers make meanwhile does not fire again.
      struct TClear {
        TQORZeosControl* C;
        // Clears the flag on every way out, an exception from a handler included; left set, it
        // would silence later edits.
        ~TClear() { C->ExcludeFlag(2); }
      } clear{FListControl};
      FireFieldChange(field);
    }
    if (IsObjectTracked(field)) FListControl->ListEvent(Event, Info);
    return;
  }
  TInterfacedZQuery::DataEvent(Event, Info);
  FListControl->ListEvent(Event, Info);
  if (Event == dePropertyChange && Info != 0) DoListEvent(Event, Info);
}

// The dataset's handler comes first and hears data fields only. The row description then hears a
// field of any kind, provided the handler has not freed it.
void TQORZeosQLocation::FireFieldChange(TField* Field) {
  if (Field->FieldKind() == fkData && OnFieldChange.Assigned()) OnFieldChange(Field);
  if (!IsObjectTracked(Field)) return;
  if (TListDesc* l = FListControl->ListDesc())
    if (auto* row = Cast<TQORDataListDesc>(l->ItemComponent())) row->DoFieldChange(Field);
}

void TQORZeosQLocation::DoBeforeOpen() {
  TInterfacedZQuery::DoBeforeOpen();
  FListControl->RefreshBinding();
  // Taken after the base and RefreshBinding have run, so whatever they did to the text is part of
  // what DoAfterClose puts back.
  FSQLText = SQL()->Text();
}

void TQORZeosQLocation::DoAfterOpen() {
  TInterfacedZQuery::DoAfterOpen();
  FListControl->NotifyPropertyChange();
}

void TQORZeosQLocation::DoAfterClose() {
  TInterfacedZQuery::DoAfterClose();
  SetSQLTextIfChanged(SQL(), FSQLText);
}

void TQORZeosQLocation::PrepareSQL() {
  if (DBConnInfo.Kind != dbkORA || ListID() != "QOR") return;
  const std::string text = SQL()->Text();
  // A text that already starts with CALL is left alone, so preparing the same statement again does
  // not rewrite it twice.
  if (!StartsText("CALL ", Trim(text))) {
    std::string name, args;
    SplitExecSQL(text, name, args);
    // With a list X whose table name is T, "EXEC X 1,2" becomes "CALL T(1,2)". A name the
    // dictionary does not know leaves the text as it is.
    if (TListDesc* l = FListControl->DescList()->FindListDesc(name))
      SetSQLTextIfChanged(SQL(), "CALL " + l->TableName() + "(" + Trim(args) + ")");
  }
  StageBlobParams(this, nullptr);
}

void StageBlobParams(TDataSet* DataSet, TQORZeosQLocation* StagingQuery) {
  if (DBConnInfo.Kind != dbkORA || !DataSet || !DataSet->GetParams()) return;
  TParams* params = DataSet->GetParams();
  TAutoFree<TQORZeosQLocation> own(nullptr);
  for (int i = 0; i < params->Count(); ++i) {
    TParam* p = params->Items(i);
    if (p->DataType() != ftBlob && p->DataType() != ftMemo) continue;
    // The staging query is made at the first blob or memo parameter, so a statement without one
    // costs nothing. It shares the dataset's connection, and own frees it even when an insert
    // raises.
    if (!StagingQuery) {
      StagingQuery = New<TQORZeosQLocation>(nullptr);
      own.reset(StagingQuery);
      StagingQuery->SetListID(MainAliasName);
      if (auto* q = Cast<TZAbstractRODataset>(DataSet)) StagingQuery->SetConnection(q->Connection());
    }
    SetSQLTextIfChanged(StagingQuery->SQL(), p->DataType() == ftBlob ? "Insert Into ImagesTemp Values(:TYPEID,:DATA)"
                                                                     : "Insert Into TextsTemp Values(:TYPEID,:DATA)");
    // A parameter named "12" is stored under TYPEID 12; a name that is not a number is stored
    // under 0.
    StagingQuery->Params()->ParamByName("TYPEID")->SetValue(StrToIntDef(p->Name(), 0));
    TParam* data = StagingQuery->Params()->ParamByName("DATA");
    data->SetDataType(p->DataType());
    data->SetValue(p->Value());
    data->SetSize(p->Size());
    StagingQuery->ExecSQL();
    // Cleared only after the insert succeeded, so a failed insert leaves the parameter's value in
    // place.
    p->Clear();
  }
}

// ---------------------------------------------------------------------------------------------

TQORZeosTLocation::TQORZeosTLocation(TComponent* AOwner) : TQORZeosQLocation(AOwner) { TDataSet::SetReadOnly(true); }

// The statement is built when a different name is set, with the order IndexFieldNames holds at
// that moment. For the index "Name ASC;Code DESC" it ends in " ORDER BY Name,Code DESC".
void TQORZeosTLocation::SetTableName(const std::string& Value) {
  if (Value == FTableName) return;
  FTableName = Value;
  std::string s = "SELECT * FROM " + ListControl()->FullObjectName(Value);
  if (DBConnInfo.Kind == dbkMSS) s += " WITH (NOLOCK)";
  const std::string index = Trim(IndexFieldNames());
  if (CompareStr(index, " ") > 0) {
    std::string order = StringReplace(index, ";", ",", rfReplaceAll);
    order = StringReplace(order, " ASC", "", rfReplaceAll | rfIgnoreCase);
    s += " ORDER BY " + order;
  }
  SetSQLTextIfChanged(SQL(), s);
}

// Repeated calls do nothing. The two event types are registered before the class that publishes
// properties of them.
void InitQorSQLClassesUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMethodType<TQORListEventNotify>("TQORListEventNotify", mkProcedure,
                                         {{0, "DataSet", "TDataSet"}, {0, "Event", "Integer"}, {0, "Info", "Integer"}});
  RegisterMethodType<TQORListFieldEventNotify>("TQORListFieldEventNotify", mkProcedure,
                                              {{0, "Sender", "TObject"}, {pfConst, "FieldName", "string"}});
  DefineClass<TQORZeosQLocation>()
      .Implements<ILocationControl>()
      .Implements<IrDataParams>()
      .Implements<IrParamDataSet>()
      .Prop("ListControl", &TQORZeosQLocation::ListControl, &TQORZeosQLocation::SetListControl)
      .Prop("ListID", &TQORZeosQLocation::ListID, [](TQORZeosQLocation* Self, const std::string& V) { Self->SetListID(V); })
      .Prop("LoadParams", &TQORZeosQLocation::LoadParams, &TQORZeosQLocation::SetLoadParams)
      .Prop("OnFieldChange", &TQORZeosQLocation::OnFieldChange, &TQORZeosQLocation::OnFieldChange)
      .Prop("OnListEvent", &TQORZeosQLocation::OnListEvent, &TQORZeosQLocation::OnListEvent);
  DefineClass<TQORZeosTLocation>()
      .Prop("TableName", &TQORZeosTLocation::TableName, &TQORZeosTLocation::SetTableName)
      .Prop("ReadOnly", &TQORZeosTLocation::GetReadOnly, &TQORZeosTLocation::SetReadOnlyProp);
  RegisterRootClasses({TQORZeosQLocation::StaticClass(), TQORZeosTLocation::StaticClass()});
}

}  // namespace qor
