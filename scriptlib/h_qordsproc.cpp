/*
 * Connects scripts to the application layer: dataset parameters, the application object, values
 * kept per object root, and the data dictionary behind lists and fields. Calls from a script
 * arrive in handlers of one common shape, which check the bound object's class where they need it,
 * convert the Variant arguments, call the library routine and put any answer in Result. Calls in
 * the other direction go through the event packages, which pack native event arguments into
 * Variants and invoke the script handler. RegisterAppBindings ties both directions to their script
 * names and has to run before scripts use them.
 */
#include "scriptlib/h_qordsproc.h"

#include "controls/qortextstyles.h"
#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "core/qorsys.h"
#include "data/qordblists.h"
#include "data/qordbparams.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorfields.h"
#include "data/qorlookup.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/sql/zdataset.h"
#include "script/qorlib99.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Event packages and the step

void TQORListEventPackage::MQORListEventNotify(TDataSet* Sender, std::int32_t Event, std::intptr_t Info) {
  // The array order is the order in which the script handler receives its parameters. Info is cut
  // to 32 bits, so a handler sees only the low half of a 64-bit value. Whatever the handler
  // returns is dropped.
  Variant args[3];
  ObjectToVariant(Sender, args[0]);
  args[1] = Event;
  args[2] = std::int32_t(Info);
  Variant result;
  Invoke(args, result);
}

void TQORListEventPackage::MQORListFieldEventNotify(TObject* Sender, const std::string& FieldName) {
  Variant args[2];
  ObjectToVariant(Sender, args[0]);
  args[1] = FieldName;
  Variant result;
  Invoke(args, result);
}

// The handler's return value becomes the event's result in place of Res. Changing the third
// parameter has no effect, as the array is not read after the call; a handler that wants to keep
// Res must return it.
std::int32_t TYEventPackage::MYNotifyEvent(TY* Sender, TYA* Args, std::int32_t Res) {
  Variant args[3];
  ObjectToVariant(Sender, args[0]);
  ObjectToVariant(Args, args[1]);
  args[2] = Res;
  Variant result;
  Invoke(args, result);
  return result.AsInteger();
}

// The inherited step runs first and its result is passed on unchanged. The links are updated
// whatever that result is, but not when the inherited step throws.
std::int32_t tyUpdateLinks::DoAfterIt(TYA* Args) {
  std::int32_t result = TY::DoAfterIt(Args);
  GetDescList()->UpdateLinks();
  return result;
}

// Decides by the Variant's type, not its content: the number 2 is a position, while the text "2"
// is a name. Dates, Null and an empty Variant also fall to the default and count as names, and
// Index is then left untouched. The mask strips the by-reference flag, so a number passed by
// reference is still a position.
bool ParamKeyIsPosition(const Variant& Key, std::int32_t& Index) {
  switch (Key.VType() & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      Index = Key.AsInteger();
      return true;
    default:
      return false;
  }
}

namespace {

// ---------------------------------------------------------------------------------------------
// Dataset parameters

TDataSet* DataSetOf(TObject* Slf) { return static_cast<TDataSet*>(CheckClass(Slf, TDataSet::StaticClass())); }

// The parameter's value by position or name.
Variant ParamValue(TDataSet* DataSet, const Variant& Key) {
  std::int32_t index = 0;
  if (ParamKeyIsPosition(Key, index)) return GetParamValueByIndex(DataSet, index);
  return GetParamValue(DataSet, VarToStr(Key));
}

// A name the dataset's parameters do not hold raises their own error, as reading it does (setting
// alone would pass over it).
void SetNamedParam(TDataSet* DataSet, const std::string& Name, const Variant& Value) {
  // The value read is thrown away; the call is made only for the error it raises.
  if (!DataSetParamExists(DataSet, Name)) GetParamValue(DataSet, Name);
  SetDataParamValue(DataSet, Name, Value, ftUnknown);
}

// (key, value): the parameter's type follows the value's kind; an unknown name raises as reading it does.
void SetParValProc(TObject* Slf, Variant* Args, std::int32_t, Variant&) {
  TDataSet* ds = DataSetOf(Slf);
  std::int32_t index = 0;
  // Only the name branch checks that the parameter exists. A position goes to the setter as it is.
  if (ParamKeyIsPosition(Args[0], index)) SetDataParamValueByIndex(ds, index, Args[1], ftUnknown);
  else SetNamedParam(ds, VarToStr(Args[0]), Args[1]);
}

// (key field names separated by ";", values as a plain list): the dataset's key lookup.
void SetParValsProc(TObject* Slf, Variant* Args, std::int32_t, Variant&) {
  TDataSet* ds = DataSetOf(Slf);
  std::string fields = VarToStr(Args[0]);
  Variant values = Args[1];
  SetLookupKeys(ds, fields, values, Unassigned());
}

void GetDataSourceFunc(TObject* Slf, Variant*, std::int32_t, Variant& Result) {
  ObjectToVariant(GetDataSetDataSource(DataSetOf(Slf)), Result);
}

// (key) and (key, unused).
void GetParValFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  // Serves both GetParVal, registered with one argument, and GetParam, registered with two, so it
  // must not read Args[1].
  Result = ParamValue(DataSetOf(Slf), Args[0]);
}

// (name, value, refresh): re-read only when asked (and only an open dataset is).
void SetParamProc(TObject* Slf, Variant* Args, std::int32_t, Variant&) {
  TDataSet* ds = DataSetOf(Slf);
  // An unknown name raises here, before any refresh. To set several parameters with one re-read, a
  // script passes False for all but the last.
  SetNamedParam(ds, VarToStr(Args[0]), Args[1]);
  if (Args[2].AsBoolean()) RefreshDataSet(ds);
}

// The dataset framework's own parameters: an object of another class is refused as nil is, not
// taken for a dataset.
TZAbstractRODataset* ZDataSetOf(TObject* Slf) {
  return static_cast<TZAbstractRODataset*>(CheckClass(Slf, TZAbstractRODataset::StaticClass()));
}

// (name, unused)
void ZGetParamFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  Result = ZDataSetOf(Slf)->Params()->ParamByName(VarToStr(Args[0]))->Value();
}

// (name, value, reopen)
void ZSetParamProc(TObject* Slf, Variant* Args, std::int32_t, Variant&) {
  TZAbstractRODataset* ds = ZDataSetOf(Slf);
  ds->Params()->ParamByName(VarToStr(Args[0]))->SetValue(Args[1]);
  // Unlike SetParam above, this also opens a dataset that was closed. The value is set first so
  // that the new run uses it; if Open throws, the dataset has already been closed.
  if (Args[2].AsBoolean()) {
    ds->Close();
    ds->Open();
  }
}

// ---------------------------------------------------------------------------------------------
// The application object

void QORAppFunc(TObject*, Variant*, std::int32_t, Variant& Result) { ObjectToVariant(QORApp(), Result); }

TQORApp* AppOf(TObject* Slf) { return static_cast<TQORApp*>(CheckClass(Slf, TQORApp::StaticClass())); }

// (component, script name): the component made by the script.
void RunScriptFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  TQORApp* app = AppOf(Slf);
  // Both the application and the component are checked before the script starts, so a wrong object
  // raises an error without running any of it.
  auto* component = static_cast<TComponent*>(CheckClass(VariantToObject(Args[0]), TComponent::StaticClass()));
  ObjectToVariant(app->RunScript(component, VarToStr(Args[1])), Result);
}

void GetScriptTextFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  Result = AppOf(Slf)->GetScriptText(VarToStr(Args[0]));
}

// (component, script key, text, object): the global routine's rules (a key ending in "!" reuses
// an open root, one ending in a blank runs through the component's root, no text does nothing).
void RunObjScriptProc(TObject*, Variant* Args, std::int32_t, Variant&) {
  // A global procedure, so the bound object is ignored. The two objects are passed on without a
  // class check, and the script's own result is discarded.
  Variant result;
  RunObjScript(VariantToObject(Args[0]), VarToStr(Args[1]), VarToStr(Args[2]), VariantToObject(Args[3]), result);
}

// ---------------------------------------------------------------------------------------------
// Values kept per object root: the bound component's root becomes the current one first (the
// component is not checked; nil selects the last root).

void SelectRootOf(TObject* Slf) { QORApp()->FindComponentRoot(Cast<TComponent>(Slf)); }

// One handler body for all value types: Set is the store routine, Convert the reading of the
// argument. Set receives only a key and a value, so the root has to be selected before it. The
// selection is not put back afterwards, and it stays changed even when the conversion throws and
// nothing is stored.
template <auto Set, auto Convert>
void SetValueProc(TObject* Slf, Variant* Args, std::int32_t, Variant&) {
  SelectRootOf(Slf);
  Set(VarToStr(Args[0]), Convert(Args[1]));
}

// The getter's return type decides the kind of Variant a script receives, which is why the date
// getters are wrapped in DateValue.
template <auto Get>
void GetValueFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  SelectRootOf(Slf);
  Result = Get(VarToStr(Args[0]));
}

std::string AsText(const Variant& V) { return VarToStr(V); }
double AsNumber(const Variant& V) { return V.AsDouble(); }
std::int32_t AsInt(const Variant& V) { return V.AsInteger(); }
TDateTime AsDate(const Variant& V) { return V.AsDateTime(); }
bool AsBool(const Variant& V) { return V.AsBoolean(); }

// Dates and times reach scripts as date Variants.
template <TDateTime (*Get)(const std::string&)>
Variant DateValue(const std::string& Key) {
  return Variant::FromDateTime(Get(Key));
}

// ---------------------------------------------------------------------------------------------
// The data dictionary

void RefreshTempListsProc(TObject*, Variant*, std::int32_t, Variant&) { RefreshTempLists(); }

void FindListDescFunc(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  ObjectToVariant(GetDescList()->FindListDesc(VarToStr(Args[0])), Result);
}

TField* FieldOf(TObject* Slf) { return static_cast<TField*>(CheckClass(Slf, TField::StaticClass())); }

void PropControlFunc(TObject* Slf, Variant*, std::int32_t, Variant& Result) {
  ObjectToVariant(GetPropControl(FieldOf(Slf)), Result);
}

// A field without a control gives nil instead of an error, whereas a bound object that fails the
// TField check is refused in FieldOf.
TPropDesc* PropDescOfField(TObject* Slf) {
  TPropControl* control = GetPropControl(FieldOf(Slf));
  return control ? control->PropDesc() : nullptr;
}

void PropDescFunc(TObject* Slf, Variant*, std::int32_t, Variant& Result) { ObjectToVariant(PropDescOfField(Slf), Result); }

void PropDescOwnerFunc(TObject* Slf, Variant*, std::int32_t, Variant& Result) {
  TPropDesc* desc = PropDescOfField(Slf);
  // Follows field, control, descriptor and item component in turn; a missing control or descriptor
  // gives nil.
  ObjectToVariant(desc ? Cast<TQORPropDesc>(desc->ItemComponent()) : nullptr, Result);
}

// (parameter name, value text)
void FindFieldByParamFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  ObjectToVariant(FindFieldByParam(DataSetOf(Slf), VarToStr(Args[0]), VarToStr(Args[1])), Result);
}

}  // namespace

void RegisterAppBindings() {
  // The class definitions are made once per process, while the script registrations below are
  // repeated on each call. The flag is set before the definitions, so one that throws is not tried
  // again on the next call.
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TQORListEventPackage>()
        .Method("MQORListEventNotify", &TQORListEventPackage::MQORListEventNotify)
        .Method("MQORListFieldEventNotify", &TQORListEventPackage::MQORListFieldEventNotify);
    DefineClass<TYEventPackage>().Method("MYNotifyEvent", &TYEventPackage::MYNotifyEvent);
    DefineClass<tyUpdateLinks>();
  }
  RegisterFieldClasses();
  // The braces hold one mode per argument: 0 for an ordinary one, 3 for the list of values in
  // SetParVals, and a lone 2 where there are none. They must agree with the Args entries the
  // handler reads.
  SetItemCaption(RegisterScriptProc("TDataSet.SetParVal", &SetParValProc, {0, 0}), "Уcтановка параметра");
  SetItemCaption(RegisterScriptProc("TDataSet.SetParVals", &SetParValsProc, {0, 3}), "Уcтановка параметров");
  SetItemCaption(RegisterScriptFunc("TDataSet.GetDataSource", &GetDataSourceFunc, {2}), "Получение DataSource/MasterSource");
  SetItemCaption(RegisterScriptFunc("TDataSet.GetParVal", &GetParValFunc, {0}), "Получение параметра");
  RegisterScriptFunc("TDataSet.GetParam", &GetParValFunc, {0, 0});
  RegisterScriptProc("TDataSet.SetParam", &SetParamProc, {0, 0, 0});
  RegisterRootClasses({TQORZeosSPList::StaticClass()});
  RegisterScriptFunc("TZAbstractRODataset.GetParam", &ZGetParamFunc, {0, 0});
  RegisterScriptProc("TZAbstractRODataset.SetParam", &ZSetParamProc, {0, 0, 0});
  RegisterScriptFunc("QORApp:TQORApp", &QORAppFunc, {2});
  RegisterRootClasses({TQORApp::StaticClass(), TQORRoot::StaticClass()});
  RegisterRootClasses({TTextStyles::StaticClass(), TTextStyle::StaticClass()});
  RegisterScriptFunc("TQORApp.RunScript:TComponent", &RunScriptFunc, {0, 0});
  RegisterScriptFunc("TQORApp.GetScriptText:string", &GetScriptTextFunc, {0});
  SetItemCaption(RegisterScriptProc("RunObjScript", &RunObjScriptProc, {0, 0, 0, 0}), "Запуск SCRIPT'а");
  // The last letter of the name picks the store routine and the conversion: A text, N double, I
  // 32-bit integer, D and T date-time, L boolean. D and T share AsDate and differ only in the
  // routine that stores the value.
  RegisterScriptProc("TComponent.SetValueA", &SetValueProc<&SetDBValueA, &AsText>, {0, 0});
  RegisterScriptProc("TComponent.SetValueN", &SetValueProc<&SetDBValueN, &AsNumber>, {0, 0});
  RegisterScriptProc("TComponent.SetValueI", &SetValueProc<&SetDBValueI, &AsInt>, {0, 0});
  RegisterScriptProc("TComponent.SetValueD", &SetValueProc<&SetDBValueD, &AsDate>, {0, 0});
  RegisterScriptProc("TComponent.SetValueT", &SetValueProc<&SetDBValueT, &AsDate>, {0, 0});
  RegisterScriptProc("TComponent.SetValueL", &SetValueProc<&SetDBValueL, &AsBool>, {0, 0});
  RegisterScriptFunc("TComponent.GetValueA", &GetValueFunc<&GetDBValueA>, {0});
  RegisterScriptFunc("TComponent.GetValueN", &GetValueFunc<&GetDBValueN>, {0});
  RegisterScriptFunc("TComponent.GetValueI", &GetValueFunc<&GetDBValueI>, {0});
  RegisterScriptFunc("TComponent.GetValueD", &GetValueFunc<&DateValue<&GetDBValueD>>, {0});
  RegisterScriptFunc("TComponent.GetValueT", &GetValueFunc<&DateValue<&GetDBValueT>>, {0});
  RegisterScriptFunc("TComponent.GetValueL", &GetValueFunc<&GetDBValueL>, {0});
  RegisterRootClasses({TQORListDesc::StaticClass(), TQORPropDesc::StaticClass(), TQORDescList::StaticClass()});
  RegisterRootClasses({tyUpdateLinks::StaticClass()});
  RegisterScriptProc("RefreshTempLists", &RefreshTempListsProc, {2});
  SetItemCaption(RegisterScriptFunc("FindListDesc", &FindListDescFunc, {0}), "Поиск описателя списка по его коду");
  RegisterScriptFunc("TField.PropControl:TPropControl", &PropControlFunc, {2});
  RegisterScriptFunc("TField.PropDesc:TPropDesc", &PropDescFunc, {2});
  RegisterScriptFunc("TField.PropDescOwner:TQORPropDesc", &PropDescOwnerFunc, {2});
  RegisterScriptFunc("TDataSet.FindFieldByParam:TField", &FindFieldByParamFunc, {0, 0});
  RegisterEventPackage(TQORListEventPackage::StaticClass());
  RegisterRootClasses({TY::StaticClass()});
  RegisterEventPackage(TYEventPackage::StaticClass());
  RegisterRootClasses({TQORLookup::StaticClass()});
  RegisterRootClasses({TQORLookupZeos::StaticClass()});
}

}  // namespace qor
