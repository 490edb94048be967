/*
 * Runs the find operations over the opened object's list by setting three dataset parameters,
 * Ident (the record to start from), TOP (the direction) and FILTER (the condition), and reopening
 * it. Find first shows a modal dialog over the list and remembers the condition it leaves; find
 * next and previous start at the current record and lend that condition to a list with no filter
 * of its own. Such a list has TOP and FILTER cleared afterwards, on success and on an exception
 * alike. The registration at the end publishes the handlers by name.
 */
#include "shell/qorclnfr.h"

#include "controls/qorrefs.h"
#include "core/qormessages.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"
#include "shell/qortreedm.h"
#include "data/qorappserverintf.h"
#include "data/qordatasource.h"

namespace qor {

// Asked again for each operation, because TreeData binds the tree module on first need; null until
// one exists, and the callers then back out.
TDataSet* TClientFrame::FindList() {
  TTreeDM* dm = TreeData();
  return dm ? dm->ObjTable() : nullptr;
}

namespace {
// A missing list, a closed one and one without an ID field all give an unassigned Variant, so
// callers need not check the dataset's state first.
Variant CurrentID(TDataSet* List) {
  TField* f = List && List->Active() ? List->FindField("ID") : nullptr;
  return f ? f->Value() : Variant();
}
// A numeric 0 has the text "0" and is therefore not blank here, although FindCheck rejects it as
// an ID.
bool NoText(const Variant& V) { return V.IsNull() || V.IsEmpty() || VarToStr(V).empty(); }
}  // namespace

// The current record alone decides: an ID of 57 is a hit, while Null, an unassigned value and 0
// are misses.
bool TClientFrame::FindCheck(bool Reopened) {
  TDataSet* list = FindList();
  if (!list) return false;
  if (!Reopened) {
    list->Close();
    list->Open();
  }
  const Variant id = CurrentID(list);
  const bool found = !id.IsNull() && !id.IsEmpty() && id.AsInteger() != 0;
  if (!found) {
    ShowUserWarning("Элемент не найден!");
    SetDataParamValue(list, "TOP", Null(), ftUnknown);
    // Only the dialog's search reads the list again after a miss, now without a direction; a step
    // leaves it as its own reopening did.
    if (Reopened) {
      list->Close();
      list->Open();
    }
  }
  return found;
}

void TClientFrame::FindFirstActionExecute(TObject*) {
  TDataSet* list = FindList();
  if (!list || !SearchFormClass || !SearchFormRef) return;
  // An existing form is reused. Finish frees it through the same reference, so the next find makes
  // a new one.
  if (!*SearchFormRef)
    Application->CreateForm(SearchFormClass, [](TComponent* Made) { *SearchFormRef = Cast<TCustomForm>(Made); });
  TCustomForm* form = *SearchFormRef;
  // Read before the dialog can change it: this earlier value tells finish whether the filter is
  // the list's own and has to stay.
  const Variant filter = GetParamValue(list, "FILTER");
  // Runs once on either way out. Without an initial filter, the current ID goes into Ident before
  // TOP and FILTER are cleared, keeping the found record as the starting point.
  auto finish = [&] {
    if (*SearchFormRef) FreeAndNil(*SearchFormRef);
    if (NoText(filter)) {
      SetDataParamValue(list, "Ident", CurrentID(list), ftUnknown);
      SetDataParamValue(list, "TOP", Null(), ftUnknown);
      SetDataParamValue(list, "FILTER", Null(), ftUnknown);
    }
  };
  try {
    if (TComponent* grid = form ? form->FindComponent("SearchGrid") : nullptr)
      if (GetPropInfo(grid, "DataSet")) SetObjectProp(grid, "DataSet", list);
    SetDataParamValue(list, "Ident", Variant(0), ftUnknown);
    SetDataParamValue(list, "TOP", Variant(0), ftUnknown);
    if (form) ShowModalForm(form);
    // Passing true keeps the list from being reopened before the check, so the record the dialog
    // left current is the one judged.
    const bool found = FindCheck(true);
    // The condition the dialog left: next and previous look for it again.
    const Variant applied = GetParamValue(list, "FILTER");
    // A miss or a blank condition empties the remembered text, so later steps have no stale
    // condition to lend.
    FFindFilter = found && !NoText(applied) ? VarToStr(applied) : std::string();
    if (FindNextAction) FindNextAction->SetEnabled(found);
    if (FindPrevAction) FindPrevAction->SetEnabled(found);
    std::string condition;
    // Copied out while the form still exists, since finish destroys it. After a miss the status
    // text becomes empty.
    if (found && form)
      if (auto* combo = Cast<TComboBox>(form->FindComponent("ConditionComboBox"))) condition = combo->GetText();
    SetStatusText(condition);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TClientFrame::FindStep(int Top) {
  TDataSet* list = FindList();
  if (!list) return;
  // A find first on a list without a filter of its own gave the filter back when it ended (the
  // tree opens its nodes through the same list): the step takes the find's condition again and
  // gives it back the same way, or it would read the same item and call it found.
  const bool borrowed = NoText(GetParamValue(list, "FILTER")) && !FFindFilter.empty();
  if (borrowed) SetDataParamValue(list, "FILTER", Variant(FFindFilter), ftString);
  auto giveBack = [&] {
    if (!borrowed) return;
    // Stepping from record 40 to 57 leaves Ident at 57; if the step lands on no record, Ident
    // keeps the 40 set before it.
    const Variant id = CurrentID(list);
    if (!NoText(id)) SetDataParamValue(list, "Ident", id, ftUnknown);
    SetDataParamValue(list, "TOP", Null(), ftUnknown);
    SetDataParamValue(list, "FILTER", Null(), ftUnknown);
  };
  SetDataParamValue(list, "Ident", CurrentID(list), ftUnknown);
  SetDataParamValue(list, "TOP", Variant(Top), ftUnknown);
  try {
    FindCheck(false);
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
}

void TClientFrame::FindNextActionExecute(TObject*) { FindStep(1); }
void TClientFrame::FindPrevActionExecute(TObject*) { FindStep(-1); }

void InitQorClnFrUnit() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a repeated or nested call returns at once.
  done = true;
  using T = TClientFrame;
  TInterfaceEntry data;
  data.IID = IXQORGetAppData::IID;
  data.Name = IXQORGetAppData::Name;
  data.Get = [](TObject*, void** out) -> IInterface* {
    // The object lives as long as the process's data: the slot keeps its own reference.
    IXQORGetAppData* d = GetAppData().get();
    *out = d;
    return d;
  };
  DefineClass<TClientFrame>().Class()->AddInterface(std::move(data));
  DefineClass<TClientFrame>()
      .Implements<IrRunner>()
      .Field("SearchTB", &T::SearchTB)
      .Field("SelectTB", &T::SelectTB)
      .Field("BuildExcelTB", &T::BuildExcelTB)
      .Field("CopyTB", &T::CopyTB)
      .Field("CommitTB", &T::CommitTB)
      .Field("RollbackTB", &T::RollbackTB)
      .Field("CopyContTB", &T::CopyContTB)
      .Field("WizDivMI", &T::WizDivMI)
      .Field("WizMI", &T::WizMI)
      .Field("PrintDivMI", &T::PrintDivMI)
      .Field("PrintMI", &T::PrintMI)
      .Method("FindFirstActionExecute", &T::FindFirstActionExecute)
      .Method("FindNextActionExecute", &T::FindNextActionExecute)
      .Method("FindPrevActionExecute", &T::FindPrevActionExecute)
      .Method("CopyActionExecute", &T::CopyActionExecute)
      .Method("CutActionExecute", &T::CutActionExecute)
      .Method("PasteActionExecute", &T::PasteActionExecute)
      .Method("PrintSetupActionExecute", &T::PrintSetupActionExecute)
      .Method("SearchAllActionExecute", &T::SearchAllActionExecute)
      .Method("XActionExecute", &T::XActionExecute);
  DefineClass<TClientForm>();
  RegisterFormText(T::StaticClass(), shellres::qorclnfr);
  // The registered name adds nothing to the client frame's text.
  RegisterFormText(TClientForm::StaticClass(), "inherited ClientForm: TClientForm\nend\n");
  RegisterRootClasses({TClientForm::StaticClass(), TToolButton::StaticClass()});
}

}  // namespace qor
