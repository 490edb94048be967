/*
 * Makes and answers the datasets that turn a key into values of a list. The factory's
 * CreateDataSet sends a list's row component to CreateLookupDataSet, with DefaultLookup as owner,
 * and maps other requests to a dataset class by kind. A new lookup dataset is bound by SetList and
 * named after its list, and DoBeforeOpen can find the list again from that name. A lookup runs
 * from LookupValue to LookupDirect, which passes the key to the inherited Lookup, opens the
 * dataset if needed and reads the answer.
 */
#include "data/qorlookup.h"

#include "core/qorsys.h"
#include "data/qorappserverintf.h"
#include "data/qordblists.h"
#include "data/qorlinkdesc.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/forms.h"

namespace qor {

TQORLookup* DefaultLookup = nullptr;

TQORLookup::TQORLookup(TComponent* AOwner) : TComponent(AOwner) {
  // A later instance does not replace the first.
  if (!DefaultLookup) DefaultLookup = this;
}

TQORLookup::~TQORLookup() {
  // Once cleared, the next CreateDataSet for a list row makes a new holder; another living
  // instance is not promoted.
  if (DefaultLookup == this) DefaultLookup = nullptr;
}

// ---------------------------------------------------------------------------------------------

namespace {

void SetInputParamTypes(TParams* Params) {
  for (int i = 0; i < Params->Count(); ++i)
    if (Params->Items(i)->ParamType() == ptUnknown) Params->Items(i)->SetParamType(ptInput);
}

// An empty string counts as null, and an array is null when all its elements are: [Null, ""] gives
// true, [Null, 5] gives false at the second element.
bool KeyValuesAllNull(const Variant& V) {
  if (!VarIsArray(V)) return V.IsNull() || V.IsEmpty() || (V.IsString() && VarToStr(V).empty());
  for (std::int32_t i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i)
    if (!KeyValuesAllNull(V[i])) return false;
  return true;
}

}  // namespace

void TQORLookupZeos::SetList(const std::string& ListID) {
  TQORZeosQLocation::SetListID(ListID);
  TListDesc* l = ListControl()->ListDesc();
  if (!l) return;
  ListControl()->SetAssignTitles(false);
  // A list without argument text leaves the executor's own text in place.
  if (!l->Params().empty() && l->Params() != SPExec()->Params()) SPExec()->SetParams(l->Params());
  if (TConnDesc* cd = ListControl()->ConnDesc())
    if (auto* c = Cast<TZAbstractConnection>(cd->FindConnectionOfClass(TZAbstractConnection::StaticClass())))
      SetConnection(c);
  // Runs after SetParams, so it works on the parameters as that call leaves them; types already
  // known are kept.
  if (!l->Params().empty()) SetInputParamTypes(Params());
  TDataSet::SetReadOnly(true);
}

void TQORLookupZeos::RestoreListFromName() {
  // A single space as list ID is the one state in which the name is consulted.
  if (ListID() != " ") return;
  const std::string name = TComponent::Name();
  if (name.rfind("LU_", 0) != 0) return;
  auto* l = Cast<TDBListDesc>(StrToObj(name.substr(3)));
  if (!l) return;
  TQORZeosQLocation::SetListID(l->GetName());
  if (l->Params() != SPExec()->Params()) SPExec()->SetParams(l->Params());
  SetInputParamTypes(Params());
}

void TQORLookupZeos::DoBeforeOpen() {
  // Comes first so that the inherited step sees the restored list ID and parameters.
  RestoreListFromName();
  TQORZeosSPList::DoBeforeOpen();
}

Variant TQORLookupZeos::LookupValue(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  if (KeyValues.IsNull() || KeyValues.IsEmpty()) return Null();
  return LookupDirect(KeyFields, KeyValues, ResultFields);
}

Variant TQORLookupZeos::LookupDirect(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  std::string fields = KeyFields;
  Variant values = KeyValues;
  // Takes copies by reference and may change them; fields still named afterwards are searched in
  // the rows.
  TQORZeosSPList::Lookup(fields, values, Variant());
  if (!Active()) Open();
  if (!fields.empty()) {
    if (KeyValuesAllNull(values)) return Null();
    return TZQuery::Lookup(fields, values, ResultFields);
  }
  // With no field left to match, the current row is the answer.
  return IsEmpty() ? Null() : FieldValues(ResultFields);
}

void TQORLookupZeos::RequeryIfFields() {
  if (Params()->Count() > 0) Requery();
}

// ---------------------------------------------------------------------------------------------

TDataSet* CreateLookupDataSet(TDBListDesc* ListDesc, TComponent* Owner) {
  if (!ListDesc) return nullptr;
  // Tested before the server mode, so a linked dataset is answered in that mode too.
  if (auto* linked = Cast<TLinkedListDesc>(ListDesc))
    if (linked->Links()->HasLookupDataSet()) return linked->Links()->LookupDataSet();
  if (IsAppServerMode()) return nullptr;
  auto* ds = New<TQORLookupZeos>(Owner);
  if (!ListDesc->GetName().empty()) ds->SetList(ListDesc->GetName());
  // RestoreListFromName cuts these three characters off and resolves the rest.
  ds->SetName("LU_" + ObjToStr(ListDesc));
  return ds;
}

TDataSet* TDataSetFactory::CreateDataSet(std::int32_t Kind, TComponent* Owner) {
  if (auto* row = Cast<TQORDataListDesc>(Owner)) {
    if (!DefaultLookup) {
      TComponent* owner = Application && Application->MainForm() ? static_cast<TComponent*>(Application->MainForm())
                                                                   : static_cast<TComponent*>(GetDescList());
      // The result can be dropped because the constructor sets DefaultLookup.
      New<TQORLookup>(owner);
    }
    return CreateLookupDataSet(row->ListDesc(), DefaultLookup);
  }
  if (IsAppServerMode()) return nullptr;
  switch (Kind) {
    case 0:
      return New<TQORZeosTLocation>(Owner);
    // The report runtime's stored procedure, named through IDataSetControl.
    case 1:
    case 4:
      return New<TQORZeosSelectProc>(Owner);
    case 2:
    case 5:
      return New<TQORZeosSPList>(Owner);
    case 3:
      return New<TQORZeosQLocation>(Owner);
    default:
      return nullptr;
  }
}

void InitQorLookupUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORLookup>();
  DefineClass<TQORLookupZeos>()
      .Implements<ISmartLookupDataSet>()
      .Implements<IHidenDataSet>()
      .Implements<ILookupQuery>();
  DefineClass<TDataSetFactory>().Implements<IrDataSets>();
  RegisterRootClasses({TQORLookup::StaticClass(), TQORLookupZeos::StaticClass()});
  RootEnv->SetDataSets(New<TDataSetFactory>());
}

}  // namespace qor
