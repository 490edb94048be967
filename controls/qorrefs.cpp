/*
 * Connects data modules, frames and forms to their window's action lists, action bar and selection
 * operations. SetOwner collects the interfaces and actions and asks for free notifications;
 * Notification then drops whatever is being destroyed and hooks the data grids that are inserted.
 * A hooked grid reports its entry and row changes to SetSelectionSource, which binds the Select
 * action to a handler suited to the current column, and its ellipsis button executes that action.
 * The list script and the calculator and calendar dialogs hand their answer back through the
 * global NextRootArgs, which the handlers here clear once they have used it.
 */
#include "controls/qorrefs.h"

#include "controls/qordbgrid.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qordblists.h"
#include "data/qorlinkdesc.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/images.h"
#include "script/qorroutines.h"
#include "script/qorty.h"

namespace qor {

TClass CalcFormClass = nullptr;
TCustomForm** CalcFormRef = nullptr;
TClass DateFormClass = nullptr;
TCustomForm** DateFormRef = nullptr;
TClass SearchFormClass = nullptr;
TCustomForm** SearchFormRef = nullptr;

namespace {

// The component behind an interface a host answers (nil when it is no component's).
TComponent* ImplementingComponent(IInterface* Intf) {
  IPtr<IInterfaceComponentReference> ref;
  if (!Intf || !QueryIntf(Intf, ref)) return nullptr;
  return ref->GetComponent();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TXQORRefs::~TXQORRefs() {
  FActionLists = nullptr;
  FActionBar = nullptr;
  FreeAndNil(FItems);
}

TPersistent* TXQORRefs::GetOwner() const { return FOwner; }

// Compares the component behind the interface, since an interface pointer cannot be compared with
// a component directly. An interface that no component implements stays held unless AComponent is
// nil.
template <class I>
void TXQORRefs::ReleaseIf(IPtr<I>& Intf, TComponent* AComponent) {
  if (Intf && ImplementingComponent(Intf.get()) == AComponent) Intf = nullptr;
}

void TXQORRefs::SetOwner(TComponent* AOwner) {
  FOwner = AOwner;
  FForm = nullptr;
  if (!AOwner) return;
  AOwner->FreeNotification(GetComponent());
  TObject* form = nullptr;
  // The form is looked for only when the owner has an owner itself. If no TForm is found there,
  // the application root's master sender is taken, provided it is a TForm; otherwise there is no
  // form and no action lists are asked for.
  if (AOwner->Owner() && FindOwnerOfClass(AOwner, TForm::StaticClass(), form)) {
    FForm = static_cast<TForm*>(form);
  } else if (AOwner->Owner()) {
    IPtr<IrAppRoot> root;
    if (GetIntfEx(AOwner->Owner(), root)) FForm = Cast<TForm>(root->GetMasterSender());
  }
  if (FForm) FForm->FreeNotification(GetComponent());
  if (FForm) GetIntfEx(FForm, FActionLists);
  FindOwnerIntf(AOwner, FActionBar);
  // The bar may come from another component than the form registered above, so its removal has to
  // be heard separately.
  HearRemovalOf(FActionBar.get());
}

void TXQORRefs::HearRemovalOf(IInterface* Intf) {
  if (TComponent* c = ImplementingComponent(Intf)) c->FreeNotification(GetComponent());
}

// The item list is created on first use and shared by later calls, so the items of several action
// lists gather in one FItems.
void TXQORRefs::RegisterActions(TCustomActionList* List) {
  if (!List || !FActionLists || !FActionBar) return;
  if (!FItems) FItems = New<TObjectList>();
  for (int i = 0; i < List->ActionCount(); ++i) FActionBar->UpdateActionItem(List->Actions(i), FItems);
}

void TXQORRefs::UnregisterActions(TCustomActionList* List) {
  if (FActionLists && List) FActionLists->RemoveActionList(List);
}

// An inserted action list joins the window's lists at once. On removal the list is taken out while
// FActionLists is still held; releasing the interface first would leave nothing to take it out of.
void TXQORRefs::Notification(TComponent* AComponent, TOperation Operation) {
  auto* list = Cast<TCustomActionList>(AComponent);
  if (Operation == opInsert) {
    if (list && FActionLists) FActionLists->AddActionList(list);
    return;
  }
  if (AComponent == FForm) FForm = nullptr;
  if (AComponent == FOwner) FOwner = nullptr;
  if (list && FActionLists) FActionLists->RemoveActionList(list);
  ReleaseIf(FActionLists, AComponent);
  ReleaseIf(FActionBar, AComponent);
}

// Both interfaces are cleared before the search, so a nil owner leaves none of the former owner's
// behind.
void TXQORFrameRefs::SetOwner(TComponent* AOwner) {
  TXQORRefs::SetOwner(AOwner);
  FSelection = nullptr;
  FClientForm = nullptr;
  if (AOwner && FindOwnerIntf(AOwner, FSelection)) HearRemovalOf(FSelection.get());
  if (AOwner && FindOwnerIntf(AOwner, FClientForm)) HearRemovalOf(FClientForm.get());
}

// Replaces the handlers the grid had for these three events. The image list is looked up at the
// time of the call, so a grid hooked before that list exists keeps its own images.
void HookDataGrid(TQORCustomDBGrid* Grid, const TNotifyEvent& Enter, const TNotifyEvent& Ellipsis) {
  if (!Grid) return;
  Grid->OnEnter = Enter;
  Grid->OnRowEnter = Enter;
  Grid->OnEllipsisClick = Ellipsis;
  if (auto* images = Cast<TImageList>(FindComponentByPath(nullptr, BrowserHotImagesPath))) Grid->SetImages(images);
}

void TXQORFrameRefs::Notification(TComponent* AComponent, TOperation Operation) {
  TXQORRefs::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    ReleaseIf(FSelection, AComponent);
    ReleaseIf(FClientForm, AComponent);
  }
  // Other components become nil in the cast, which HookDataGrid ignores.
  if (Operation == opInsert)
    HookDataGrid(Cast<TQORCustomDBGrid>(AComponent), BindNotify<&TXQORFrameRefs::GridEntered>(this),
             BindNotify<&TXQORFrameRefs::GridEllipsisClick>(this));
}

void TXQORFrameRefs::GridEntered(TObject* Sender) {
  if (FSelection) FSelection->SetSelectionSource(Sender);
}

void TXQORFrameRefs::GridEllipsisClick(TObject*) {
  if (FSelection) FSelection->ExecuteSelect();
}

void TXQORFrameRefs::DBGridEllipsisClick(TObject* Sender) { GridEllipsisClick(Sender); }

void TXQORFrameRefs::DBGridSearchClick(TObject*) {
  if (FSelection) FSelection->Search();
}

void TXQORFrameRefs::DBGridCopyRecClick(TObject*) {
  if (FSelection) FSelection->CopyRecord();
}

void TXQORFrameRefs::SelectionChanged(TObject* Sender) { GridEntered(Sender); }

// ---------------------------------------------------------------------------------------------
TXQORFormRefs::~TXQORFormRefs() = default;

void TXQORFormRefs::SetOwner(TCustomForm* AForm) {
  FForm = AForm;
  FActions = {};
  if (!AForm) return;
  static const char* const names[] = {"SearchAction", "CopyRecAction", "SelectAction"};
  // The order of the names fixes the slots: 0 search, 1 copy record, 2 select. The other methods
  // address the actions by these numbers.
  for (int i = 0; i < 3; ++i) FActions[std::size_t(i)] = CheckClass<TAction>(AForm->FindComponent(names[i]));
  FActions[3] = Cast<TAction>(AForm->FindComponent("CopyContAction"));
  for (TAction* a : FActions)
    if (a) a->FreeNotification(GetComponent());
}

TAction* TXQORFormRefs::GetAction(int Index) {
  return Index >= 0 && Index < int(FActions.size()) ? FActions[std::size_t(Index)] : nullptr;
}

// Keeps a slot and its free notification in step, so a held component's destruction is reported.
// Setting the same value again skips the unregistering.
void TXQORFormRefs::Link(TComponent* C, TComponent*& Slot, TComponent* Value) {
  if (Slot && Slot != Value) Slot->RemoveFreeNotification(C);
  Slot = Value;
  if (Value) Value->FreeNotification(C);
}

// Two components are watched: the control's own and the one it is bound to. The second is kept in
// FPropComponent, so it can be compared and unregistered without asking the control.
void TXQORFormRefs::SetPropControl(TPropControl* Control) {
  TComponent* c = GetComponent();
  if (FPropControl && FPropControl != Control)
    if (TComponent* pc = FPropControl->GetComponent()) pc->RemoveFreeNotification(c);
  FPropControl = Control;
  if (Control)
    if (TComponent* pc = Control->GetComponent()) pc->FreeNotification(c);
  Link(c, FPropComponent, Control ? Control->Component() : nullptr);
}

void TXQORFormRefs::ClearSelection() {
  Link(GetComponent(), FSelectionSource, nullptr);
  SetPropControl(nullptr);
}

void TXQORFormRefs::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opInsert) {
    HookDataGrid(Cast<TQORCustomDBGrid>(AComponent), BindNotify<&TXQORFormRefs::GridEntered>(this),
             BindNotify<&TXQORFormRefs::GridEllipsisClick>(this));
    return;
  }
  bool propGone = FPropControl && (AComponent == FPropControl->GetComponent() || AComponent == FPropComponent);
  // The pointers to what is being destroyed are cleared before SetSelectionSource, which would
  // otherwise call into it while unregistering. That call then unregisters from the survivors and
  // disables Select. If the grid goes, for example, the property control is still released
  // properly.
  if (propGone) FPropControl = nullptr;
  if (propGone || (AComponent && AComponent == FSelectionSource)) {
    if (AComponent == FPropComponent) FPropComponent = nullptr;
    if (AComponent == FSelectionSource) FSelectionSource = nullptr;
    SetSelectionSource(nullptr);
  }
  // A removed TAction empties all four slots, whichever action it was; SetOwner is what fills them
  // again.
  if (Is<TAction>(AComponent)) FActions = {};
}

namespace {

// Accepts a nil grid, which lets callers pass the result of a failed cast.
TDataSet* GridDataSet(TQORCustomDBGrid* Grid) {
  TDataSource* src = Grid ? Grid->DataSource() : nullptr;
  return src ? src->DataSet() : nullptr;
}

bool GridEditable(TQORCustomDBGrid* Grid) { return !Grid->GetReadOnly() && Grid->GridOptions().Contains(goEditing); }

}  // namespace

TQORCustomDBGrid* TXQORFormRefs::ActiveDataGrid() const {
  auto* grid = FForm ? Cast<TQORCustomDBGrid>(FForm->ActiveControl()) : nullptr;
  return GridDataSet(grid) ? grid : nullptr;
}

// With the focus outside a data grid, Search is disabled while Copy record and the selection
// source stay as they were. With a grid, the source is bound again on each call, so Select follows
// the current column.
void TXQORFormRefs::UpdateActions() {
  if (!FForm) return;
  TAction *search = FActions[0], *copyRec = FActions[1];
  auto* grid = Cast<TQORCustomDBGrid>(FForm->ActiveControl());
  if (search) search->SetEnabled(grid != nullptr);
  if (grid) {
    TDataSet* data = GridDataSet(grid);
    if (search) search->SetEnabled(data != nullptr);
    if (copyRec) {
      bool enabled = data != nullptr;
      IPtr<IListControl> list;
      if (enabled) enabled = GetIntfEx(data, list);
      // Editability counts only while the action is visible. Over a read-only grid with a list, a
      // visible Copy record is disabled but a hidden one stays enabled, and Copy content takes
      // over that state below.
      if (enabled && copyRec->Visible()) enabled = GridEditable(grid);
      copyRec->SetEnabled(enabled);
    }
    SetSelectionSource(grid);
  }
  if (FActions[3] && copyRec) FActions[3]->SetEnabled(copyRec->Enabled());
}

// The old selection is cleared first, so a failed bind leaves none and Select ends up disabled.
void TXQORFormRefs::SetSelectionSource(TObject* Source) {
  ClearSelection();
  if (auto* grid = Cast<TQORCustomDBGrid>(Source)) BindSelect(grid);
  if (FActions[2]) FActions[2]->SetEnabled(FSelectionSource && FPropControl);
}

void TXQORFormRefs::ExecuteSelect() {
  if (FActions[2]) FActions[2]->Execute();
}

// A link to a list wins over the field's type: a numeric field with such a link is filled from the
// list, not by the calculator. The name test looks at the first eight characters in any case, so
// "FilePathDoc" matches and "DocFilePath" does not.
TSelectHandler TXQORFormRefs::ChooseSelectHandler(TField* ColumnField, TPropControl* Control) {
  if (Control && Control->HasStoredDesc())
    if (auto* p = Cast<TLinkedPropDesc>(Control->PropDesc()); p && p->LinkDesc() && p->LinkDesc()->ListDesc())
      return TSelectHandler::FromList;
  if (Is<TNumericField>(ColumnField)) return TSelectHandler::Number;
  if (Is<TDateTimeField>(ColumnField)) return TSelectHandler::Date;
  if (Is<TStringField>(ColumnField) && SameText(ColumnField->FieldName().substr(0, 8), "FILEPATH"))
    return TSelectHandler::FilePath;
  return TSelectHandler::None;
}

bool TXQORFormRefs::BindSelect(TQORCustomDBGrid* Grid) {
  auto* column = Grid ? Cast<TQORDBVector>(Grid->CurrentVector()) : nullptr;
  TField* field = column ? column->Field() : nullptr;
  if (!field || !FActions[2]) return false;
  TField* target = field;
  if (field->FieldKind() == fkLookup) {
    // For key fields "FIRM; ACC" the text after the last semicolon is trimmed to "ACC", and that
    // field's property control receives the value.
    const std::string& keys = field->KeyFields();
    std::size_t semi = keys.rfind(';');
    std::string last = Trim(semi == std::string::npos ? keys : keys.substr(semi + 1));
    target = field->DataSet() && !last.empty() ? field->DataSet()->FindField(last) : nullptr;
  }
  TPropControl* control = target ? GetPropControl(target) : nullptr;
  if (!control) return false;
  TNotifyEvent handler;
  // The handler is chosen by the column's own field, even when the control belongs to a lookup's
  // key field. Until here nothing has been changed, so returning False leaves the action and the
  // selection alone.
  switch (ChooseSelectHandler(field, control)) {
    case TSelectHandler::FromList: handler = BindNotify<&TXQORFormRefs::SelectFromList>(this); break;
    case TSelectHandler::Number: handler = BindNotify<&TXQORFormRefs::SelectNumber>(this); break;
    case TSelectHandler::Date: handler = BindNotify<&TXQORFormRefs::SelectDate>(this); break;
    case TSelectHandler::FilePath: handler = BindNotify<&TXQORFormRefs::SelectFilePath>(this); break;
    case TSelectHandler::None: return false;
  }
  FActions[2]->SetOnExecute(handler);
  SetPropControl(control);
  Link(GetComponent(), FSelectionSource, Grid);
  return true;
}

// Asked anew at the moment of writing, because the grid's current column can change after Select
// was bound.
TQORCustomDBGrid* TXQORFormRefs::EditableSource() {
  auto* grid = Cast<TQORCustomDBGrid>(FSelectionSource);
  TGridVector* column = grid ? grid->CurrentVector() : nullptr;
  return column && !column->GetReadOnly() ? grid : nullptr;
}

// Each pass fills one field and then moves on to the field named by the link, in the same dataset.
// The chain ends when no next field is named, it is not found or has no property control, or when
// nothing is chosen.
void TXQORFormRefs::SelectFromList(TObject*) {
  for (TPropControl* pc = FPropControl; pc;) {
    TDataSet* ds = pc->GetDataSet();
    auto* prop = Cast<TLinkedPropDesc>(pc->PropDesc());
    TLinkDesc* link = prop ? prop->LinkDesc() : nullptr;
    TLinkedListDesc* list = link ? link->ListDesc() : nullptr;
    if (!ds || !list) return;
    // The state is remembered so that an empty answer cancels only an edit begun in this pass. A
    // row already being edited or inserted keeps its changes, including values from earlier
    // passes.
    const TDataSetState before = ds->State();
    ds->Edit();
    auto* entries = Cast<TListDesc>(list);
    std::string key = entries ? entries->GetKey() : std::string();
    // A list key that begins with a space is itself the script to run, space included; any other
    // key, or none, runs the default one.
    std::string script = !key.empty() && key[0] == ' ' ? key : std::string(".Выбор");
    // What the selection window leaves behind is the answer: nothing from an earlier call counts.
    SetNextRootArgs(nullptr);
    Variant result;
    if (RootEnv && RootEnv->App) RootEnv->App->RunObjScript(this, script, link->ListID(), pc, result);
    TYA* chosen = NextRootArgs;
    if (!chosen || chosen->Count() == 0) {
      if (before != dsEdit && before != dsInsert) ds->Cancel();
      SetNextRootArgs(nullptr);
      return;
    }
    // The script has run since the selection was bound, so the target is checked again; without a
    // writable column the answer is dropped.
    if (!EditableSource()) {
      SetNextRootArgs(nullptr);
      return;
    }
    try {
      pc->Assign(chosen->LastArg());
    } catch (...) {
      SetNextRootArgs(nullptr);
      throw;
    }
    SetNextRootArgs(nullptr);
    TField* next = link->NextFieldName().empty() ? nullptr : ds->FindField(link->NextFieldName());
    IPtr<IrPropControl> nextControl;
    pc = next && FindPropControl(next, nextControl) ? Cast<TPropControl>(nextControl->GetPropControl()) : nullptr;
  }
}

// Opens the dialog only while the grid's selected field is the one the property control belongs to
// and the dialog is registered. The arguments are these references, the grid and the value; the
// answer is the last argument of the list the dialog leaves.
void TXQORFormRefs::SelectThroughDialog(TClass FormClass, TCustomForm** FormRef, const Variant& Value,
                                        bool WithFalse) {
  TQORCustomDBGrid* grid = EditableSource();
  TField* field = FPropControl ? FPropControl->GetField() : nullptr;
  if (!grid || !field || grid->SelectedField() != field || !FormClass || !FormRef) return;
  // Marked as the references' own: a list still owned by them afterwards was never taken.
  auto* args = New<TYA>(this, std::initializer_list<TVarRec>{static_cast<TObject*>(this), static_cast<TObject*>(grid), Value});
  if (WithFalse) args->AddVarRec(false);
  SetNextRootArgs(args);
  try {
    RunModalForm(FormClass, *FormRef);
  } catch (...) {
    // After a failure only the list made here is cleared; one that something else has put in its
    // place is left.
    if (NextRootArgs && NextRootArgs->ListOwner() == this) SetNextRootArgs(nullptr);
    throw;
  }
  TYA* chosen = NextRootArgs;
  // The owner tells an answer from the untouched request. If the calculator opens with 12.5 and
  // leaves its own list ending in 15, then 15 is assigned. If the request is still there, nothing
  // is; without the owner test its last argument, 12.5 or the calendar's False, would be written
  // to the field.
  bool confirmed = chosen && chosen->ListOwner() != this && chosen->Count() > 0;
  try {
    if (confirmed) FPropControl->Assign(chosen->LastArg());
  } catch (...) {
    SetNextRootArgs(nullptr);
    throw;
  }
  SetNextRootArgs(nullptr);
}

void TXQORFormRefs::SelectNumber(TObject*) {
  TField* field = FPropControl ? FPropControl->GetField() : nullptr;
  if (field) SelectThroughDialog(CalcFormClass, CalcFormRef, Variant(field->AsFloat()), false);
}

void TXQORFormRefs::SelectDate(TObject*) {
  TField* field = FPropControl ? FPropControl->GetField() : nullptr;
  // The date is passed as a plain double.
  if (field) SelectThroughDialog(DateFormClass, DateFormRef, Variant(double(field->AsDateTime())), true);
}

// Works on read-only grids too. No answer is read back, so the argument list needs no owner mark.
void TXQORFormRefs::Search() {
  TQORCustomDBGrid* grid = ActiveDataGrid();
  if (!grid || !SearchFormClass || !SearchFormRef) return;
  SetNextRootArgs(New<TYA>(nullptr, std::initializer_list<TVarRec>{static_cast<TObject*>(this), static_cast<TObject*>(grid)}));
  RunModalFormOnce(SearchFormClass, *SearchFormRef);
}

void TXQORFormRefs::CopyRecord() {
  TQORCustomDBGrid* grid = ActiveDataGrid();
  // A grid that cannot be edited is passed over silently, whereas a refused insert below is
  // reported in the status text.
  if (!grid || !GridEditable(grid)) return;
  // A copy is a new row: a list whose data source refuses creating gets none, and is told so.
  if (!DataSourceCanInsert(grid->DataSource())) {
    SetStatusText(RefusedInsertText);
    return;
  }
  // A dataset without a list control has no record copy: nothing to do.
  IPtr<IListControl> list;
  if (GetIntfEx(GridDataSet(grid), list)) list->InsertCopy();
}

// The index is one plus the number of bars before the match. "a.DOC" gives "*.doc|", found at
// position 6 after one bar, so 2. An unknown or empty extension counts both bars, so 3. The
// closing bar in the search text stops a shorter extension from matching part of a longer one. The
// order must agree with the filter set in SelectFilePath.
int TXQORFormRefs::FileFilterIndex(const std::string& FileName) {
  static const std::string patterns = "*.xls|*.doc|";
  std::string ext = ExtractFileExt(FileName);
  std::size_t pos = ext.empty() ? std::string::npos : patterns.find("*" + LowerCase(ext) + "|");
  if (pos == std::string::npos) pos = patterns.size();
  int index = 1;
  for (std::size_t i = 0; i < pos && i < patterns.size(); ++i)
    if (patterns[i] == '|') ++index;
  return index;
}

void TXQORFormRefs::SelectFilePath(TObject*) {
  TField* field = FPropControl ? FPropControl->GetField() : nullptr;
  if (!field) return;
  // A file dialog can change the process's current directory, which would redirect relative paths
  // elsewhere; it is restored on both the normal and the failing way out.
  std::string dir = GetCurrentDir();
  try {
    TAutoFree<TOpenDialog> dlg(New<TOpenDialog>(FForm));
    dlg->SetFilter("Файлы Excel (*.xls)|*.xls|Файлы Word (*.doc)|*.doc|Все файлы (*.*)|*.*");
    std::string text = field->AsString();
    dlg->SetFilterIndex(FileFilterIndex(text));
    dlg->SetFileName(text);
    if (dlg->Execute()) {
      // Editing starts after the dialog is confirmed, so a cancelled one leaves the dataset's
      // state alone. The name goes straight into the field, not through the property control.
      field->DataSet()->Edit();
      field->SetAsString(dlg->FileName());
    }
  } catch (...) {
    SetCurrentDir(dir);
    throw;
  }
  SetCurrentDir(dir);
}

// ---------------------------------------------------------------------------------------------
void InitQorRefsUnit() {
  // Repeated calls do nothing, so the classes are defined once.
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TXQORRefs>();
  DefineClass<TXQORFrameRefs>();
  DefineClass<TXQORFormRefs>().Implements<IXQORSelection>();
  DefineClass<TXQORFormXRefs>();
}

}  // namespace qor
