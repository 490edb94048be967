/*
 * Gives scripts the dataset, field and parameter classes by way of one constant table that
 * RegisterDBBindings passes to RegisterLines. Rows bind a native member directly where its types
 * suit a script. Elsewhere they bind an adapter that checks object arguments for nil, converts
 * between Variant and the native type, or picks 32 or 64 bits by the data type. Record values and
 * bookmarks cross as Variant arrays and are unpacked here before the dataset sees them. Failures
 * reach the script as exceptions, except in TryPostFunc, which turns a failed post into false. The
 * adapters share no state, so they need no order among themselves.
 */
#include "scriptlib/h_db.h"

#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/forms.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// The most values INSERTRECORD and APPENDRECORD take.
constexpr std::size_t MaxRecordValues = 101;

// An object argument the member cannot do without.
template <class C>
C* Required(C* Obj, const char* Routine) {
  // The routine name opens the message, giving for example "TPARAMS.GETPARAMLIST: the object
  // argument is nil". Because the pointer is returned unchanged, the check can sit inside the
  // argument list of the native call, which is then not entered when the object is nil.
  if (!Obj) throw EInvalidArgument(std::string(Routine) + ": the object argument is nil");
  return Obj;
}

// Marks the number as a date-time, so that the script receives a date and not a bare float. The
// date getters of both fields and parameters go through it.
Variant DateOf(double D) { return Variant::FromDateTime(D); }

// ---- TDataSet

std::vector<Variant> RecordValues(const Variant& Values, const char* Routine) {
  // The count comes from the array helper, which is given the limit and the routine name along
  // with the array. The loop below relies on n being no larger than the number of elements that
  // follow the first one.
  const std::int32_t n = CountOfOpenArray(Values, Routine, MaxRecordValues);
  // The array's own lower bound is used, so the indexing below does not assume that it starts at
  // 0.
  const std::int32_t low = VarArrayLowBound(Values, 1);
  std::vector<Variant> v;
  // The count must not be negative here, since the cast to size_t would turn it into an enormous
  // reservation.
  v.reserve(std::size_t(n));
  // The values start one past the lower bound, and the element at the bound itself is not passed
  // on. With a lower bound of 0 and n = 3 the elements 1, 2 and 3 are copied, in that order; with
  // n = 0 the result is empty.
  for (std::int32_t i = 1; i <= n; ++i) v.push_back(Values[low + i]);
  return v;
}

// The vector is a temporary that lives until the end of the full statement, so the span stays
// valid for the whole AppendRecord call. Splitting this into a span variable and a later call
// would leave the span pointing at freed memory.
void AppendRecordProc(TDataSet* D, const Variant& Values) {
  D->AppendRecord(std::span<const Variant>(RecordValues(Values, "TDATASET.APPENDRECORD")));
}
// The same temporary vector and span as in AppendRecordProc, with the same lifetime rule. The
// routine name differs so that an error names the member the script called.
void InsertRecordProc(TDataSet* D, const Variant& Values) {
  D->InsertRecord(std::span<const Variant>(RecordValues(Values, "TDATASET.INSERTRECORD")));
}

void GetFieldNamesProc(TDataSet* D, TStrings* List) { D->GetFieldNames(Required(List, "TDATASET.GETFIELDNAMES")); }

// Exact match on the key fields and values; the third argument is not read.
bool LocateFunc(TDataSet* D, const std::string& KeyFields, const Variant& KeyValues, const Variant&) {
  return D->Locate(KeyFields, KeyValues, {});
}

// A failed post is shown through the application's exception hook; the script goes on. The
// exception is what is handed on, not the dataset: no object stands for it as the sender.
bool TryPostFunc(TDataSet* D) {
  // PostAsked is also what the plain POST row binds, so the two script members differ only in what
  // happens on failure: POST lets the exception out, while this one reports it and returns false.
  try {
    D->PostAsked();
    return true;
  } catch (const Exception&) {
    // This has to run inside the catch block, while the exception is still the current one,
    // because no exception object is passed along. With no Application the failure is not shown,
    // and the false result is all the script learns.
    if (Application) Application->HandleException(nullptr);
    // Only exceptions derived from Exception end up here; one of another type passes through to
    // the caller.
    return false;
  }
}

// The bookmark's bytes as a Variant byte array, and back.
Variant BookmarkGet(TDataSet* D) {
  const TBookmark b = D->GetBookmark();
  // The upper bound is the size less one: a bookmark of 4 bytes gives bounds 0 to 3. An empty
  // bookmark gives 0 to -1, an array without elements, which BookmarkSet accepts and ignores.
  Variant r = VarArrayCreate({0, std::int32_t(b.size()) - 1}, varByte);
  // The step through uint8_t keeps bytes above 127 positive where char is signed: the byte 0xFF is
  // stored as 255, not -1.
  for (std::size_t i = 0; i < b.size(); ++i) r.Put(std::int32_t(i), Variant(std::int32_t(std::uint8_t(b[i]))));
  return r;
}

// Takes back what BookmarkGet produced. The bytes are first gathered into a TBookmark, then
// checked by the dataset, and only then used to move it, so a refused value leaves the position as
// it was.
void BookmarkSet(TDataSet* D, const Variant& V) {
  TBookmark b;
  if (V.IsArray()) {
    // Both bounds are read from the array, so one that does not start at 0 works too. Only the low
    // 8 bits of each element are kept, which turns the 255 written by BookmarkGet back into the
    // byte 0xFF.
    for (std::int32_t i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i)
      b += char(std::uint8_t(V[i].AsInteger()));
  } else if (!V.IsEmpty() && !V.IsNull()) {
    // Empty and Null variants get past this and count as no bookmark; any other value that is not
    // an array is refused.
    throw EInvalidArgument("TDATASET.BOOKMARK: the value is not a byte array");
  }
  // An empty array, Empty and Null all end here without an error and without moving the dataset.
  if (b.empty()) return;
  // Only a bookmark the dataset recognises moves it: other bytes never reach the cursor.
  if (!D->BookmarkValid(b))
    DatabaseError("The bookmark is not a valid bookmark of this dataset", D);
  // Reached only with bytes that BookmarkValid accepted, since DatabaseError raises an exception.
  D->GotoBookmark(b);
}

// ---- TField

Variant FieldCurrencyGet(TField* F) { return Variant::Currency(F->AsCurrency()); }
// The Variant does the conversion to currency before the field is touched, so a value that cannot
// be converted leaves the field unchanged.
void FieldCurrencySet(TField* F, const Variant& V) { F->SetAsCurrency(V.AsCurrency()); }
Variant FieldDateTimeGet(TField* F) { return DateOf(F->AsDateTime()); }
// The counterpart of FieldDateTimeGet: the Variant is read as a date-time, and the field receives
// the plain date-time value.
void FieldDateTimeSet(TField* F, const Variant& V) { F->SetAsDateTime(V.AsDateTime()); }
// A large-integer field reads and writes 64 bits.
Variant FieldIntegerGet(TField* F) {
  // Both branches are wrapped in Variant on purpose. With bare integers the conditional would
  // widen both to the 64-bit type, and an ordinary integer field would then hand the script a
  // 64-bit value too.
  return F->DataType() == ftLargeint ? Variant(F->AsLargeInt()) : Variant(std::int32_t(F->AsInteger()));
}
// The field's type, not the value's, picks the conversion. For a large-integer field 5000000000 is
// read with AsInt64 and kept whole; the 32-bit route could not hold it.
void FieldIntegerSet(TField* F, const Variant& V) {
  if (F->DataType() == ftLargeint) F->SetAsLargeInt(V.AsInt64());
  else F->SetAsInteger(V.AsInteger());
}
// Our datasets keep no pending values apart: the new value is the value.
void FieldNewValueSet(TField* F, const Variant& V) { F->SetValue(V); }
// Setting true replaces whatever kind the field had, lookup included. Setting false returns the
// field to a data field only if it is calculated now, so writing false to a lookup field leaves it
// a lookup field.
void FieldCalculatedSet(TField* F, bool V) {
  if (V) F->SetFieldKind(fkCalculated);
  else if (F->Calculated()) F->SetFieldKind(fkData);
}
// Mirrors FieldCalculatedSet: true makes it a lookup field, while false on a calculated or data
// field changes nothing.
void FieldLookupSet(TField* F, bool V) {
  if (V) F->SetFieldKind(fkLookup);
  else if (F->Lookup()) F->SetFieldKind(fkData);
}

// ---- TParam

// The bound object is the class: the parameter is made by the collection's item factory, then
// given its type.
void ParamCreateFunc(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  // A nil collection gets through this class check so that the next line can refuse it with a
  // message naming the routine.
  TParams* params = CheckClassOrNil<TParams>(VariantToObject(Args[0]));
  if (!params) throw EInvalidArgument("TPARAM.CREATE: the parameter collection is nil");
  // The parameter comes from the collection passed as the first argument, and the bound object is
  // not used. The script supplies the parameter type as an ordinal, such as one of the pt
  // constants registered below.
  TParam* p = params->AddParameter();
  p->SetParamType(TParamType(Args[1].AsInteger()));
  ObjectToVariant(p, Result);
}

// Serves both ASCURRENCY and ASBCD, so a script reads a BCD parameter as a currency value.
Variant ParamCurrencyGet(TParam* P) { return Variant::Currency(P->AsCurrency()); }
void ParamCurrencySet(TParam* P, const Variant& V) { P->SetAsCurrency(V.AsCurrency()); }
// The value passes through currency on its way to the BCD setter, so it can carry no more decimals
// than currency holds.
void ParamBCDSet(TParam* P, const Variant& V) { P->SetAsBCD(V.AsCurrency()); }
// ASDATE, ASTIME and ASDATETIME all read through this one getter, so each returns the parameter's
// full date-time value. The three properties differ only when written.
Variant ParamDateTimeGet(TParam* P) { return DateOf(P->AsDateTime()); }
// Converts like the date-time setter but ends in SetAsDate; the choice of native setter is what
// sets ASDATE, ASTIME and ASDATETIME apart.
void ParamDateSet(TParam* P, const Variant& V) { P->SetAsDate(V.AsDateTime()); }
void ParamDateTimeSet(TParam* P, const Variant& V) { P->SetAsDateTime(V.AsDateTime()); }
void ParamTimeSet(TParam* P, const Variant& V) { P->SetAsTime(V.AsDateTime()); }
// Follows the rule of FieldIntegerGet: 64 bits for ftLargeint and 32 bits for every other data
// type, with both branches wrapped in Variant to keep the widths apart.
Variant ParamIntegerGet(TParam* P) {
  return P->DataType() == ftLargeint ? Variant(P->AsLargeInt()) : Variant(std::int32_t(P->AsInteger()));
}
// The data type the parameter has at this moment decides the width, so a script that wants 64 bits
// through ASINTEGER must set DATATYPE to large integer first, or write AsLargeInt instead.
void ParamIntegerSet(TParam* P, const Variant& V) {
  if (P->DataType() == ftLargeint) P->SetAsLargeInt(V.AsInt64());
  else P->SetAsInteger(V.AsInteger());
}
Variant ParamValueGet(TParam* P) { return P->Value(); }

// ---- TParams

// A new collection without owner, whatever the bound object is; the script frees it.
void ParamsCreateFunc(TObject*, Variant*, std::int32_t, Variant& Result) { ObjectToVariant(New<TParams>(), Result); }
void ParamsAssignValuesProc(TParams* P, TParams* Source) { P->AssignValues(Required(Source, "TPARAMS.ASSIGNVALUES")); }
// The list is the script's own object and must exist beforehand; nil is refused before the native
// call.
void ParamsGetParamListProc(TParams* P, TList* List, const std::string& Names) {
  P->GetParamList(Required(List, "TPARAMS.GETPARAMLIST"), Names);
}
int ParamsCountFunc(TParams* P) { return P->Count(); }
void ParamsClearProc(TParams* P) { P->Clear(); }

// Rows bound with Entry receive the raw argument array, while Method and the accessors bind typed
// functions. ASSMALLINT and ASWORD read through AsInteger but write through setters of their own.
// APPENDRECORD and INSERTRECORD have a single "0" because all the values travel in one array. The
// ft and pt constants take their numbers from the native enumerations and follow any change there,
// whereas the up, ix and uk ones are written out and must be kept in step by hand.
constexpr TBindLine Lines[] = {
    Classes<TDataSource, TField, TDataSet, TParams, TParam, TStringField, TIntegerField, TSmallintField, TWordField,
            TFloatField, TCurrencyField, TBCDField, TBooleanField, TDateTimeField, TDateField, TTimeField, TBlobField,
            TBytesField, TVarBytesField, TMemoField, TGraphicField>(),
    Proc("TDATASET.APPEND", "2", Method<&TDataSet::Append>),
    Proc("TDATASET.APPENDRECORD", "0", Method<&AppendRecordProc>),
    Proc("TDATASET.CANCEL", "2", Method<&TDataSet::Cancel>),
    Proc("TDATASET.CHECKBROWSEMODE", "2", Method<&TDataSet::CheckBrowseMode>),
    Proc("TDATASET.CLEARFIELDS", "2", Method<&TDataSet::ClearFields>),
    Proc("TDATASET.CLOSE", "2", Method<&TDataSet::Close>),
    Func("TDATASET.CONTROLSDISABLED", "2", Method<&TDataSet::ControlsDisabled>),
    Proc("TDATASET.DELETE", "2", Method<&TDataSet::Delete>),
    Proc("TDATASET.DISABLECONTROLS", "2", Method<&TDataSet::DisableControls>),
    Proc("TDATASET.EDIT", "2", Method<&TDataSet::Edit>),
    Proc("TDATASET.ENABLECONTROLS", "2", Method<&TDataSet::EnableControls>),
    Func("TDATASET.FIELDBYNAME:TField", "0", Method<&TDataSet::FieldByName>),
    Func("TDATASET.FINDFIELD:TField", "0", Method<&TDataSet::FindField>),
    Func("TDATASET.FINDFIRST", "2", Method<&TDataSet::FindFirst>),
    Func("TDATASET.FINDLAST", "2", Method<&TDataSet::FindLast>),
    Func("TDATASET.FINDNEXT", "2", Method<&TDataSet::FindNext>),
    Func("TDATASET.FINDPRIOR", "2", Method<&TDataSet::FindPrior>),
    Proc("TDATASET.FIRST", "2", Method<&TDataSet::First>),
    Proc("TDATASET.GETFIELDNAMES", "0", Method<&GetFieldNamesProc>),
    Proc("TDATASET.INSERT", "2", Method<&TDataSet::Insert>),
    Proc("TDATASET.INSERTRECORD", "0", Method<&InsertRecordProc>),
    Proc("TDATASET.LAST", "2", Method<&TDataSet::Last>),
    Func("TDATASET.LOCATE", "0 0 0", Method<&LocateFunc>),
    Func("TDATASET.LOOKUP", "0 0 0", Method<&TDataSet::Lookup>),
    Func("TDATASET.MOVEBY", "0", Method<&TDataSet::MoveBy>),
    Proc("TDATASET.NEXT", "2", Method<&TDataSet::Next>),
    Proc("TDATASET.OPEN", "2", Method<&TDataSet::Open>),
    Proc("TDATASET.POST", "2", Method<&TDataSet::PostAsked>),
    Func("TDATASET.tryPOST", "2", Method<&TryPostFunc>),
    Proc("TDATASET.PRIOR", "2", Method<&TDataSet::Prior>),
    Proc("TDATASET.REFRESH", "2", Method<&TDataSet::Refresh>),
    Proc("TDATASET.UPDATECURSORPOS", "2", Method<&TDataSet::UpdateCursorPos>),
    Proc("TDATASET.UPDATERECORD", "2", Method<&TDataSet::UpdateRecord>),
    Prop("TDATASET.BOF", Get<&TDataSet::Bof>),
    Prop("TDATASET.BOOKMARK", Get<&BookmarkGet>, Set<&BookmarkSet>),
    Prop("TDATASET.CANMODIFY", Get<&TDataSet::CanModify>),
    Prop("TDATASET.DATASOURCE:TDataSource", Get<&TDataSet::DataSource>),
    Prop("TDATASET.EOF", Get<&TDataSet::Eof>),
    Prop("TDATASET.FIELDCOUNT", Get<&TDataSet::FieldCount>),
    Prop("TDATASET.FOUND", Get<&TDataSet::Found>),
    Prop("TDATASET.MODIFIED", Get<&TDataSet::Modified>),
    Prop("TDATASET.RECORDCOUNT", Get<&TDataSet::RecordCount>),
    Prop("TDATASET.STATE", Get<&TDataSet::State>),
    Prop("TDATASET.ACTIVE", Get<&TDataSet::Active>, Set<&TDataSet::SetActive>),
    Prop("TDATASET.FILTER", Get<&TDataSet::Filter>, Set<&TDataSet::SetFilter>),
    Prop("TDATASET.FILTERED", Get<&TDataSet::Filtered>, Set<&TDataSet::SetFiltered>),
    IProp("TDataSet.FieldValues", Get<&TDataSet::FieldValues>, Set<&TDataSet::SetFieldValues>),
    Proc("TDATASOURCE.EDIT", "2", Method<&TDataSource::Edit>),
    Func("TDATASOURCE.ISLINKEDTO", "0", Method<&TDataSource::IsLinkedTo>),
    Prop("TDATASOURCE.DATASET:TDataSet", Get<&TDataSource::DataSet>, Set<&TDataSource::SetDataSet>),
    Proc("TFIELD.CLEAR", "2", Method<&TField::Clear>),
    Proc("TFIELD.FOCUSCONTROL", "2", Method<&TField::FocusControl>),
    Proc("TField.RefreshLookupList", "2", Method<&TField::RefreshLookupList>),
    Prop("TFIELD.ASBOOLEAN", Get<&TField::AsBoolean>, Set<&TField::SetAsBoolean>),
    Prop("TFIELD.ASCURRENCY", Get<&FieldCurrencyGet>, Set<&FieldCurrencySet>),
    Prop("TFIELD.ASDATETIME", Get<&FieldDateTimeGet>, Set<&FieldDateTimeSet>),
    Prop("TFIELD.ASFLOAT", Get<&TField::AsFloat>, Set<&TField::SetAsFloat>),
    Prop("TFIELD.ASINTEGER", Get<&FieldIntegerGet>, Set<&FieldIntegerSet>),
    Prop("TFIELD.AsLargeInt", Get<&TField::AsLargeInt>, Set<&TField::SetAsLargeInt>),
    Prop("TFIELD.ASSTRING", Get<&TField::AsString>, Set<&TField::SetAsString>),
    Prop("TFIELD.ASVARIANT", Get<&TField::AsVariant>, Set<&TField::SetAsVariant>),
    Prop("TFIELD.CANMODIFY", Get<&TField::CanModify>),
    Prop("TFIELD.DATASET:TDataSet", Get<&TField::DataSet>),
    Prop("TFIELD.DATASIZE", Get<&TField::DataSize>),
    Prop("TFIELD.DISPLAYNAME", Get<&TField::DisplayName>),
    Prop("TFIELD.DISPLAYTEXT", Get<&TField::DisplayText>),
    Prop("TFIELD.EDITMASK", Get<&TField::EditMask>, Set<&TField::SetEditMask>),
    Prop("TFIELD.FIELDNO", Get<&TField::FieldNo>),
    Prop("TFIELD.ISINDEXFIELD", Get<&TField::IsIndexField>),
    Prop("TFIELD.ISNULL", Get<&TField::IsNull>),
    Prop("TFIELD.SIZE", Get<&TField::Size>, Set<&TField::SetSize>),
    Prop("TFIELD.TEXT", Get<&TField::Text>, Set<&TField::SetText>),
    Prop("TFIELD.VALUE", Get<&TField::Value>, Set<&TField::SetValue>),
    Prop("TFIELD.NEWVALUE", Get<&TField::NewValue>, Set<&FieldNewValueSet>),
    Prop("TFIELD.OLDVALUE", Get<&TField::OldValue>),
    Prop("TFIELD.CALCULATED", Get<&TField::Calculated>, Set<&FieldCalculatedSet>),
    Prop("TFIELD.LOOKUP", Get<&TField::Lookup>, Set<&FieldLookupSet>),
    Func("TPARAM.CREATE", "0 0", Entry<&ParamCreateFunc>),
    Proc("TPARAM.ASSIGN", "0", Method<&TParam::Assign>),
    Proc("TPARAM.ASSIGNFIELD", "0", Method<&TParam::AssignField>),
    Proc("TPARAM.ASSIGNFIELDVALUE", "0 0", Method<&TParam::AssignFieldValue>),
    Proc("TPARAM.CLEAR", "2", Method<&TParam::Clear>),
    Func("TPARAM.GETDATASIZE", "2", Method<&TParam::GetDataSize>),
    Prop("TPARAM.ASBCD", Get<&ParamCurrencyGet>, Set<&ParamBCDSet>),
    Prop("TPARAM.ASBOOLEAN", Get<&TParam::AsBoolean>, Set<&TParam::SetAsBoolean>),
    Prop("TPARAM.ASCURRENCY", Get<&ParamCurrencyGet>, Set<&ParamCurrencySet>),
    Prop("TPARAM.ASDATE", Get<&ParamDateTimeGet>, Set<&ParamDateSet>),
    Prop("TPARAM.ASDATETIME", Get<&ParamDateTimeGet>, Set<&ParamDateTimeSet>),
    Prop("TPARAM.ASFLOAT", Get<&TParam::AsFloat>, Set<&TParam::SetAsFloat>),
    Prop("TPARAM.ASINTEGER", Get<&ParamIntegerGet>, Set<&ParamIntegerSet>),
    Prop("TPARAM.AsLargeInt", Get<&TParam::AsLargeInt>, Set<&TParam::SetAsLargeInt>),
    Prop("TPARAM.ASSMALLINT", Get<&TParam::AsInteger>, Set<&TParam::SetAsSmallInt>),
    Prop("TPARAM.ASSTRING", Get<&TParam::AsString>, Set<&TParam::SetAsString>),
    Prop("TPARAM.ASTIME", Get<&ParamDateTimeGet>, Set<&ParamTimeSet>),
    Prop("TPARAM.ASWORD", Get<&TParam::AsInteger>, Set<&TParam::SetAsWord>),
    Prop("TPARAM.BOUND", Get<&TParam::Bound>, Set<&TParam::SetBound>),
    Prop("TPARAM.DATATYPE", Get<&TParam::DataType>, Set<&TParam::SetDataType>),
    Prop("TPARAM.ISNULL", Get<&TParam::IsNull>),
    Prop("TPARAM.NAME", Get<&TParam::Name>, Set<&TParam::SetName>),
    Prop("TPARAM.PARAMTYPE", Get<&TParam::ParamType>, Set<&TParam::SetParamType>),
    Prop("TPARAM.TEXT", Get<&TParam::AsString>, Set<&TParam::SetText>),
    Prop("TPARAM.VALUE", Get<&ParamValueGet>, Set<&TParam::SetValue>),
    Func("TPARAMS.CREATE", "2", Entry<&ParamsCreateFunc>),
    Proc("TPARAMS.ASSIGN", "0", Method<&TParams::Assign>),
    Proc("TPARAMS.ASSIGNVALUES", "0", Method<&ParamsAssignValuesProc>),
    Proc("TPARAMS.ADDPARAM", "0", Method<&TParams::AddParam>),
    Proc("TPARAMS.REMOVEPARAM", "0", Method<&TParams::RemoveParam>),
    Func("TPARAMS.CREATEPARAM", "0 0 0", Method<&TParams::CreateParam>),
    Func("TPARAMS.COUNT", "2", Method<&ParamsCountFunc>),
    Proc("TPARAMS.CLEAR", "2", Method<&ParamsClearProc>),
    Proc("TPARAMS.GETPARAMLIST", "0 0", Method<&ParamsGetParamListProc>),
    Func("TPARAMS.ISEQUAL", "0", Method<&TParams::IsEqual>),
    Func("TPARAMS.PARAMBYNAME:TParam", "0", Method<&TParams::ParamByName>),
    Const("ftUnknown", int(ftUnknown)),
    Const("ftString", int(ftString)),
    Const("ftSmallint", int(ftSmallint)),
    Const("ftInteger", int(ftInteger)),
    Const("ftWord", int(ftWord)),
    Const("ftBoolean", int(ftBoolean)),
    Const("ftFloat", int(ftFloat)),
    Const("ftCurrency", int(ftCurrency)),
    Const("ftBCD", int(ftBCD)),
    Const("ftDate", int(ftDate)),
    Const("ftTime", int(ftTime)),
    Const("ftDateTime", int(ftDateTime)),
    Const("ftBytes", int(ftBytes)),
    Const("ftVarBytes", int(ftVarBytes)),
    Const("ftAutoInc", int(ftAutoInc)),
    Const("ftBlob", int(ftBlob)),
    Const("ftMemo", int(ftMemo)),
    Const("ftGraphic", int(ftGraphic)),
    Const("ftFmtMemo", int(ftFmtMemo)),
    Const("ftParadoxOle", int(ftParadoxOle)),
    Const("ftDBaseOle", int(ftDBaseOle)),
    Const("ftTypedBinary", int(ftTypedBinary)),
    Const("upWhereAll", 0),
    Const("upWhereChanged", 1),
    Const("upWhereKeyOnly", 2),
    Const("ptUnknown", int(ptUnknown)),
    Const("ptInput", int(ptInput)),
    Const("ptOutput", int(ptOutput)),
    Const("ptInputOutput", int(ptInputOutput)),
    Const("ptResult", int(ptResult)),
    Const("ixPrimary", 0),
    Const("ixUnique", 1),
    Const("ixDescending", 2),
    Const("ixCaseInsensitive", 3),
    Const("ixExpression", 4),
    Const("ukModify", 0),
    Const("ukInsert", 1),
    Const("ukDelete", 2),
};

}  // namespace

// The table is constant and has static storage, so its rows and the function addresses in them
// outlive this call.
void RegisterDBBindings() { RegisterLines(Lines); }

}  // namespace qor
