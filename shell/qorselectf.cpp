/*
 * Lets the user pick a record from a lookup list and hands its key back through NextRootArgs.
 * Construction attaches a list dataset to the grid; showing the form reads the control being
 * filled, sets the list's parameters and lookup keys, opens it and finds the current value. OK
 * first posts a pending edit and then shares the double click's path, which builds the answer and
 * ends the dialog. The control is found through the owning root's master field, so without such a
 * root the list is not opened and no answer is made. A failed post sets a flag that FormClose uses
 * to refuse one close.
 */
#include "shell/qorselectf.h"

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorlinkdesc.h"
#include "platform/classes/classbuilder.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"

namespace qor {

namespace {
// The lookup link of a property control's field, or nil.
TLinkDesc* LinkOf(TPropControl* Control) {
  // Nil also when the control's property description is not a linked one, so callers have to test
  // the result.
  auto* prop = Control ? Cast<TLinkedPropDesc>(Control->PropDesc()) : nullptr;
  return prop ? prop->LinkDesc() : nullptr;
}

// The root above a component, nil outside any (a dialog made on its own shows an empty list).
TQORRoot* OwningRoot(const TComponent* Component) {
  // The walk begins at the owner, so a component that is itself a root is not taken for its own
  // owning root.
  for (TComponent* c = Component ? Component->Owner() : nullptr; c; c = c->Owner())
    if (auto* root = Cast<TQORRoot>(c)) return root;
  return nullptr;
}
}  // namespace

void TSelectForm::AfterConstruction() {
  TResultForm::AfterConstruction();
  if (!ObjDS) return;
  // The grid is connected even in design, where the method then stops before making a dataset.
  if (DBGrid) DBGrid->SetDataSource(ObjDS);
  if (ComponentState().Contains(csDesigning)) return;
  TDataSet* table = CreateSPListDataSet(this);
  if (!table) return;
  table->SetTag(-1);
  table->SetName("ObjTable");
  ObjDS->SetDataSet(table);
  // The list ID comes from the root, so a form outside any root keeps a dataset without one.
  if (TQORRoot* root = OwningRoot(this)) SetDataSetListID(table, root->MasterListID());
}

TDataSet* TSelectForm::ObjTable() const { return ObjDS ? ObjDS->DataSet() : nullptr; }

// Looked up afresh on each call; nil without a root or when its master field is not a property
// control.
TPropControl* TSelectForm::MasterControl() const {
  TQORRoot* root = OwningRoot(this);
  return root ? Cast<TPropControl>(root->MasterField()) : nullptr;
}

// The search for the interface starts at the field behind the master control, not at this form.
IXQORClientForm* TSelectForm::ClientForm() const {
  TPropControl* control = MasterControl();
  TField* field = control ? control->GetField() : nullptr;
  void* found = nullptr;
  if (!field || !FindIntfInOwners(field, IXQORClientForm::IID, &found)) return nullptr;
  return static_cast<IXQORClientForm*>(found);
}

// Parameters and lookup keys are set before Open, so the list is opened with them in place.
// Without a control, a dataset or its list interface, the form appears with nothing loaded.
void TSelectForm::FormShow(TObject* Sender) {
  TResultForm::FormShow(Sender);
  TPropControl* control = MasterControl();
  TDataSet* table = ObjTable();
  IPtr<IListDesc> list;
  if (!control || !table || !GetIntfEx(table, list)) return;
  // Keeps the grid from following the opening and the search; both ways out of the block enable
  // the controls again, as the calls must balance.
  table->DisableControls();
  try {
    const std::string params = Trim(list->GetParams());
    // Parameters are written only when they differ from those already set.
    if (params != GetProcParams(table)) SetProcParams(table, params);
    TLinkDesc* link = LinkOf(control);
    std::string lookupKeys = link ? link->LookupKeyFields() : std::string();
    const std::string keyFields = link ? link->KeyFields() : std::string();
    TDataSet* source = control->GetDataSet();
    // The current values of the link's key fields in the record being filled; an empty variant
    // when there is no source dataset or no key fields.
    Variant keyValues = source && !keyFields.empty() ? source->FieldValues(keyFields) : Variant();
    if (auto* spl = Cast<TQORZeosSPList>(table)) spl->SetUniqueKeyFields("");
    // SetLookupKeys gets copies, so whatever it does to them, Locate below still has the full key
    // names and values.
    std::string remaining = lookupKeys;
    Variant values = keyValues;
    SetLookupKeys(table, remaining, values, Variant());
    // Titled after the list the value is picked from (the kinds of clients), not the list whose
    // field is filled.
    if (TListDesc* picked = list->GetListDesc()) SetResultCaption(picked->GetDisplayName());
    table->Open();
    // If no record matches, Locate reports it by its result, which is not needed here: the list
    // simply stays open without the value found.
    if (!lookupKeys.empty()) table->Locate(lookupKeys, keyValues, {loCaseInsensitive, loPartialKey});
  } catch (...) {
    table->EnableControls();
    throw;
  }
  table->EnableControls();
}

// Builds the answer from the list's current record. Without a control, a lookup link or a dataset
// nothing happens and the dialog stays.
void TSelectForm::DBGridDblClick(TObject* Sender) {
  TPropControl* control = MasterControl();
  TLinkDesc* link = LinkOf(control);
  TDataSet* table = ObjTable();
  if (!control || !link || !table) return;
  // Of several lookup keys the last one is the answer: "A;B" yields the value of field B.
  const std::string key = GetLastWord(link->LookupKeyFields(), ";");
  const Variant value = table->FieldByName(Trim(key))->Value();
  // Owned by nobody: the caller takes it over once the dialog is gone.
  SetNextRootArgs(New<TYA>(nullptr, std::initializer_list<TVarRec>{static_cast<TObject*>(this), Sender, value}));
  SetModalResult(mrOk);
  // A modal showing ends on the result itself: closing it would turn the answer into Cancel.
  if (!FormState().Contains(fsModal)) Close();
}

void TSelectForm::OkBtnClick(TObject* Sender) {
  TResultForm::OkBtnClick(Sender);
  TDataSet* table = ObjTable();
  // Only a record being edited or inserted needs posting; in any other state OK goes straight on
  // to the answer.
  if (table && (table->State() == dsEdit || table->State() == dsInsert)) {
    try {
      table->Post();
    } catch (const Exception& E) {
      ShowExceptionWarning("Ошибка обновления данных !", &E);
      // Set after the warning; the return keeps the answer from being built, and the flag makes
      // FormClose refuse the next close.
      FError = true;
      return;
    }
  }
  DBGridDblClick(Sender);
}

void TSelectForm::FormClose(TObject*, TCloseAction& Action) {
  // The flag is cleared whether or not it was set, so after one refusal the user can still leave
  // with a further attempt.
  if (FError) Action = caNone;
  FError = false;
}

void TSelectForm::WizNextMIClick(TObject* Sender) {
  TResultForm::WizNextMIClick(Sender);
  // Goes through the button, so the menu item and the button share one path; the cancel item below
  // does the same.
  if (OkBtn) OkBtn->Click();
}

void TSelectForm::WizCancelMIClick(TObject* Sender) {
  TResultForm::WizCancelMIClick(Sender);
  if (CancelBtn) CancelBtn->Click();
}

void InitQorSelectFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The window answers as the client window of the field it fills.
  TInterfaceEntry client;
  client.IID = IXQORClientForm::IID;
  client.Name = IXQORClientForm::Name;
  // The client form is worked out at each request, since it depends on the master field of the
  // moment. The cast holds because the entry is added to TSelectForm's class, and a nil result is
  // passed on through both the out pointer and the return value.
  client.Get = [](TObject* o, void** out) -> IInterface* {
    IXQORClientForm* c = static_cast<TSelectForm*>(o)->ClientForm();
    *out = c;
    return c;
  };
  auto b = DefineClass<TSelectForm>();
  b.Class()->AddInterface(std::move(client));
  b.Field("DBGrid", &TSelectForm::DBGrid)
      .Field("ObjDS", &TSelectForm::ObjDS)
      .Prop("ObjTable", &TSelectForm::ObjTable)
      .Method("FormShow", &TSelectForm::FormShow)
      .Method("OkBtnClick", &TSelectForm::OkBtnClick)
      .Method("DBGridDblClick", &TSelectForm::DBGridDblClick)
      .Method("FormClose", &TSelectForm::FormClose)
      .Method("WizNextMIClick", &TSelectForm::WizNextMIClick)
      .Method("WizCancelMIClick", &TSelectForm::WizCancelMIClick);
  RegisterRootClasses({TSelectForm::StaticClass()});
  RegisterFormText(TSelectForm::StaticClass(), shellres::qorselectf);
}

}  // namespace qor
