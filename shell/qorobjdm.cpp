#include "shell/qorobjdm.h"

#include <algorithm>
#include <utility>

#include "controls/qorgroupbox.h"
#include "core/qorco.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qorappintf.h"
#include "data/qordatasource.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/ustrings.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"

namespace qor {

namespace {

std::string FieldText(TDataSet* DataSet, const char* Name) {
  TField* f = DataSet ? DataSet->FindField(Name) : nullptr;
  return f ? f->AsString() : std::string();
}

// A panel script of its own window: one leading point, not two.
bool OpensOwnWindow(const std::string& PanelScriptID) {
  return !PanelScriptID.empty() && PanelScriptID[0] == '.' && (PanelScriptID.size() < 2 || PanelScriptID[1] != '.');
}

// The hour-glass while the stored scripts load, the default cursor on every way out.
struct THourGlass {
  THourGlass() {
    if (Screen) Screen->SetCursor(crHourGlass);
  }
  ~THourGlass() {
    if (Screen) Screen->SetCursor(crDefault);
  }
};

// The application script object (the program keeps one for the whole run).
IrApp* App() {
  if (RootEnv && RootEnv->App) return RootEnv->App.get();
  return QORAppOrNil();
}

void ClearCallStack() {
  if (IrApp* app = App())
    if (TStrings* s = app->GetCallStack()) s->Clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
void TObjDM::AfterConstruction() {
  TActionDM::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  TDataSet* table = CreateSPListDataSet(this);
  if (!table) return;
  table->SetName("ObjTable");
  table->AfterOpen = TDataSetNotifyEvent(MethodOf(this, "ObjTableAfterOpen"));
  table->BeforeOpen = TDataSetNotifyEvent(MethodOf(this, "ObjTableBeforeOpen"));
  if (ObjDS) ObjDS->SetDataSet(table);
  SetObjTable(table);
}

void TObjDM::BeforeDestruction() {
  if (FPanelHost) {
    TSplitterPanel* host = FPanelHost;
    FPanelHost = nullptr;
    host->Free();
  }
  SetClientControl(nullptr);
  for (TComponent* c : std::exchange(FFormParts, {})) c->RemoveFreeNotification(this);
  if (FForm) FForm->RemoveFreeNotification(this);
  FForm = nullptr;
  TActionDM::BeforeDestruction();
}

void TObjDM::SetObjTable(TDataSet* Value) {
  if (FObjTable == Value) return;
  if (FObjTable) FObjTable->RemoveFreeNotification(this);
  FObjTable = Value;
  if (Value) Value->FreeNotification(this);
  FDA = FEA = FIA = TPermission{};
}

void TObjDM::SetClientControl(TWinControl* Control) {
  if (FClient == Control) return;
  if (FClient) FClient->RemoveFreeNotification(this);
  FClient = Control;
  if (Control) Control->FreeNotification(this);
  // The owning form is found again for the new control.
  if (FForm) FForm->RemoveFreeNotification(this);
  FForm = nullptr;
}

void TObjDM::SetParentComponent(TComponent* Value) {
  if (auto* c = Cast<TWinControl>(Value)) SetClientControl(c);
}

TCustomForm* TObjDM::OwningForm() {
  if (!FForm && FClient) {
    FForm = GetParentForm(FClient);
    TObject* owner = nullptr;
    if (!FForm && FindOwnerOfClass(FClient, TCustomForm::StaticClass(), owner)) FForm = static_cast<TCustomForm*>(owner);
    if (FForm) FForm->FreeNotification(this);
  }
  return FForm;
}

void TObjDM::Notification(TComponent* AComponent, TOperation Operation) {
  TActionDM::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FClient) FClient = nullptr;
  if (AComponent == FPanelHost) FPanelHost = nullptr;
  if (AComponent == FForm) FForm = nullptr;
  if (AComponent == FObjTable) SetObjTable(nullptr);
  std::erase(FFormParts, AComponent);
  if (AComponent == ObjDS) ObjDS = nullptr;
  if (AComponent == ObjDA) ObjDA = nullptr;
  if (AComponent == ObjEA) ObjEA = nullptr;
  if (AComponent == ObjIA) ObjIA = nullptr;
  if (AComponent == ViewClientAction) ViewClientAction = nullptr;
  for (TPermission* p : {&FDA, &FEA, &FIA})
    if (p->Field && AComponent == p->Field) *p = TPermission{.Field = nullptr, .Looked = false};
}

// ---------------------------------------------------------------------------------------------
TObjectIDs TObjDM::ReadObjectIDs(TDataSet* DataSet) const {
  TObjectIDs ids;
  if ((ViewClientAction && ViewClientAction->Checked()) || FUpdateDepth > 0) ids.ListID = FieldText(DataSet, "OBJLISTID");
  ids.ScriptID = FieldText(DataSet, "SCRIPTID");
  ids.PanelScriptID = FieldText(DataSet, "PANELSCRIPTID");
  return ids;
}

void TObjDM::ObjTableAfterOpen(TDataSet* DataSet) {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TCustomForm* form = OwningForm();
  if (!FClient || !form || !ViewClientAction) return;
  if (ReadObjectIDs(DataSet) == FCurrent) return;
  // The handler checks both are still alive when the message arrives.
  TrackObject(this);
  TrackObject(DataSet);
  const auto w = reinterpret_cast<std::intptr_t>(static_cast<TObject*>(this));
  const auto l = reinterpret_cast<std::intptr_t>(static_cast<TObject*>(DataSet));
  if (!form->HandleAllocated()) {
    form->Perform(WM_QOR_UPDATECLIENTS, w, l);
    return;
  }
  if (Application && !Application->IsMessagePosted(form, WM_QOR_UPDATECLIENTS))
    Application->PostMessage(form, WM_QOR_UPDATECLIENTS, w, l);
}

void TObjDM::ObjTableBeforeOpen(TDataSet* DataSet) {
  if (!DataSet || !Trim(GetProcParams(DataSet)).empty()) return;
  IPtr<IListDesc> list;
  if (!GetIntfEx(DataSet, list)) return;
  if (std::string params = Trim(list->GetParams()); !params.empty()) SetProcParams(DataSet, params);
}

void TObjDM::RefreshDataSetControls(TDataSet* DataSet) {
  if (!DataSet || !DataSet->Active() || DataSet->ControlsDisabled()) return;
  if (GetDataSetListID(DataSet) == "дерево_элемент") return;
  // The framework's enable at count 0 does nothing, so the refresh is sent here.
  DataSet->DataEvent(deDataSetChange, 0);
}

void TObjDM::UpdateOwnClients() {
  if (!FObjTable) return;
  // The last owned dataset that shares the object dataset's after-scroll handler; with the
  // handler unassigned only the object dataset itself (any dataset without one would match).
  TDataSet* target = FObjTable;
  if (FObjTable->AfterScroll.Code)
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* ds = Cast<TDataSet>(Components(i)); ds && ds->AfterScroll == FObjTable->AfterScroll) target = ds;
  UpdateClients(target, true);
}

void TObjDM::BeginViewUpdate() {
  ++FUpdateDepth;
  if (ViewClientAction && !ViewClientAction->Checked() && FUpdateDepth == 1) UpdateOwnClients();
}

void TObjDM::EndViewUpdate() {
  FUpdateDepth = 0;
  if (ViewClientAction && !ViewClientAction->Checked()) UpdateOwnClients();
}

TWinControl* TObjDM::ClientView() const {
  for (TComponent* c = FClient ? FClient->Owner() : nullptr; c; c = c->Owner())
    if (auto* view = Cast<TWinControl>(c)) return view;
  return nullptr;
}

void TObjDM::ViewClientActionExecute(TObject*) {
  if (!ViewClientAction) return;
  ViewClientAction->SetEnabled(false);
  struct TEnable {
    TObjDM* DM;
    ~TEnable() {
      if (DM->ViewClientAction) DM->ViewClientAction->SetEnabled(true);
    }
  } enable{this};
  UpdateOwnClients();
  if (TCustomForm* form = OwningForm()) UpdateAccessControls(form);
}

bool TObjDM::UpdateClients(TDataSet* DataSet, bool Refresh) {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return false;
  if (!FClient || !OwningForm() || !ViewClientAction) return false;
  const TObjectIDs ids = ReadObjectIDs(DataSet);
  IrApp* app = App();

  if (OpensOwnWindow(ids.PanelScriptID)) {
    if (!Refresh) return true;
    // The view of the object left goes as for an object without one: its parts would follow this
    // record, which is no object of theirs. Forgotten, it is built again when its object comes back.
    if (ManagesView() && FCurrent != TObjectIDs{}) {
      ClearView(false, false);
      FCurrent = {};
    }
    const std::string key = OwnWindowKey(DataSet, ids.PanelScriptID);
    if (app && !ShowOwnWindow(key)) {
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      TQORApp* qorApp = QORAppOrNil();
      // Weakly: a root the script closes may leave its address to the one it opens.
      std::vector<TWeakRef> before;
      for (int i = 0; qorApp && i < qorApp->RootCount(); ++i) before.emplace_back(qorApp->GetRoot(i));
      Variant result;
      app->RunObjScript(main, ids.PanelScriptID, ids.ListID, ObjDS, result);
      // The window is the one the script's own root holds: a box or another window that came up
      // meanwhile is not it.
      std::erase_if(FOwnWindows, [&key](const auto& w) { return w.first == key; });
      for (int i = 0; qorApp && i < qorApp->RootCount(); ++i)
        if (TQORRoot* r = qorApp->GetRoot(i);
            std::none_of(before.begin(), before.end(), [r](const TWeakRef& b) { return b.Get() == r; }))
          if (TCustomForm* f = r->FirstForm()) {
            FOwnWindows.emplace_back(key, TWeakRef(f));
            break;
          }
      if (main) main->Perform(WM_QOR_OBJWINDOWOPENED, 0, 0);
    }
    return true;
  }
  const bool hasForm = !ids.ListID.empty() && !ids.ScriptID.empty();
  const bool hasPanel = !ids.ListID.empty() && !ids.PanelScriptID.empty();
  RefreshDataSetControls(DataSet);

  if (!ManagesView() || ids == FCurrent) return false;
  TQORApp* qorApp = QORAppOrNil();
  TQORRoot* root = qorApp ? qorApp->FindQORRoot(this) : nullptr;
  if (!Refresh) return (hasForm || hasPanel) && root;

  TWinControl* locked = ClientView();
  TWeakRef rootRef(root);
  if (root && locked) root->LockControl(locked);
  struct TUnlock {
    TWeakRef& Root;
    TWinControl* Control;
    ~TUnlock() {
      auto* r = static_cast<TQORRoot*>(static_cast<TObject*>(Root.Get()));
      if (r && Control && !r->ComponentState().Contains(csDestroying)) r->UnlockControl(Control);
    }
  } unlock{rootRef, locked};

  ViewClientAction->SetVisible(true);
  TField* parent = DataSet ? DataSet->FindField("PARENTID") : nullptr;
  if (parent && !parent->IsNull() && parent->AsInteger() == -300000)
    // The access elements' own form (the object module over their list) is kept: the access
    // frame of their panel follows its objects.
    FCurrent = TObjectIDs{.ListID = "фп_справочник", .PanelScriptID = "..ЭлементыДоступа", .ScriptID = ids.ScriptID};
  else
    FCurrent = ids;

  auto* formPanel = Cast<TControl>(ClearView(hasForm, hasPanel));
  const bool namedFormHost = formPanel && !formPanel->Name().empty();
  const bool checked = ViewClientAction->Checked();
  if (!hasForm && !hasPanel) return false;
  if (!root) {
    if (FPanelHost) FPanelHost->SetVisible(hasPanel && checked);
    return false;
  }
  root->SetMasterListID(FCurrent.ListID);

  // The form first: it makes the object module over the object's list in the root, and the
  // panels bind to that module ("ObjDM.ObjDS") while they are read.
  if (hasForm) {
    try {
      ClearCallStack();
      if (app && rootRef.Get()) {
        const int before = root->ComponentCount();
        app->RunScript(root, FCurrent.ScriptID);
        for (int i = before; rootRef.Get() && i < root->ComponentCount(); ++i) {
          TComponent* c = root->Components(i);
          c->FreeNotification(this);
          FFormParts.push_back(c);
        }
      }
      if (namedFormHost && Is<TCustomPanel>(formPanel))
        formPanel->SetVisible(static_cast<TWinControl*>(formPanel)->ControlCount() > 0 && checked);
    } catch (const Exception& E) {
      ShowExceptionWarning("Ошибка загрузки формы:", &E);
    }
  }

  if (hasPanel) {
    if (!FPanelHost) {
      FPanelHost = New<TSplitterPanel>(FClient);
      FPanelHost->FreeNotification(this);
      FPanelHost->SetVisible(checked);
      FPanelHost->SetParent(FClient);
      FPanelHost->SetBevelOuter(bvNone);
      if (Is<TSplitterPanel>(FClient) && FClient->Align() == alClient) {
        FPanelHost->SetHeight(300);
        FPanelHost->SetAlign(alBottom);
      } else {
        FPanelHost->SetAlign(alClient);
      }
    }
    try {
      THourGlass cursor;
      ClearCallStack();
      if (app)
        for (const std::string& name : {std::string("..ПанельПеред"), FCurrent.PanelScriptID, std::string("..ПанельПосле")})
          if (FPanelHost) app->RunScript(FPanelHost, name);
      if (FPanelHost) FPanelHost->SetVisible(FPanelHost->ControlCount() > 0 && checked);
    } catch (const Exception& E) {
      ShowExceptionWarning("Ошибка загрузки панели:", &E);
    }
  }
  return true;
}

std::string TObjDM::OwnWindowKey(TDataSet* DataSet, const std::string& ScriptID) {
  // The object is its record's "ID"; the script's name in any letter case is one script.
  TField* id = DataSet ? DataSet->FindField("ID") : nullptr;
  return AnsiUpperCase(ScriptID) + '\n' + (id && !id->IsNull() ? id->AsString() : std::string());
}

bool TObjDM::ShowOwnWindow(const std::string& Key) {
  std::erase_if(FOwnWindows, [](const auto& w) { return !w.second.Get(); });
  for (const auto& [key, window] : FOwnWindows) {
    if (key != Key) continue;
    auto* form = static_cast<TCustomForm*>(static_cast<TObject*>(window.Get()));
    if (form->ComponentState().Contains(csDestroying)) return false;
    if (form->WindowState() == wsMinimized) form->SetWindowState(wsNormal);
    // Shown again (a hidden one runs its OnShow), raised and made the active window.
    form->Show();
    if (form->CanFocus()) form->SetFocus();
    return true;
  }
  return false;
}

bool TObjDM::ManagesView() const {
  TComponent* owner = Owner();
  return (owner && (SameText(owner->Name(), "CardsDM") || SameText(owner->Name(), "CardAttrsDM"))) ||
         (SameText(Name(), "TreeDM") && Is<TQORRoot>(owner));
}

TComponent* TObjDM::ClearView(bool HasForm, bool HasPanel) {
  if (!Is<TSplitterPanel>(FClient) && !SameText(FClient->Name(), "TreeListViewPanel"))
    for (int i = 0; i < FClient->ControlCount(); ++i)
      if (TControl* c = FClient->Controls(i); c->Owner() != FClient) c->SetVisible(!HasPanel);
  TComponent* formHost = nullptr;
  if (TComponent* clientOwner = FClient->Owner()) {
    if (TComponent* tvp = clientOwner->FindComponent("TreeViewPanel")) {
      formHost = tvp;
      if (tvp->ComponentCount() > 0) {
        TComponent* first = tvp->Components(0);
        if (!first->Name().empty() && Is<TCustomPanel>(first)) formHost = first;
      }
    }
  }
  auto freeOwned = [](TComponent* Host) {
    if (!Host) return;
    while (Host->ComponentCount() > 0) Host->Components(Host->ComponentCount() - 1)->Free();
  };
  freeOwned(FPanelHost);
  freeOwned(formHost);
  FreeFormParts();
  auto* formPanel = Cast<TControl>(formHost);
  if (!HasForm && formPanel && !formPanel->Name().empty()) formPanel->SetVisible(false);
  if (!HasForm && !HasPanel && FPanelHost) FPanelHost->SetVisible(false);
  return formHost;
}

void TObjDM::FreeFormParts() {
  // The last made first; one freed meanwhile has left the list through Notification. Each leaves
  // its root first: the application ends a root whose script-made component goes (its window
  // closed), and a view replaced is not the end of the tree's root.
  while (!FFormParts.empty()) {
    TComponent* c = FFormParts.back();
    FFormParts.pop_back();
    c->RemoveFreeNotification(this);
    if (auto* root = Cast<TQORRoot>(c->Owner())) {
      root->RemoveMember(c);
      ChangeOwner(c, nullptr);
    }
    c->Free();
  }
}

// ---------------------------------------------------------------------------------------------
void TObjDM::UpdatePermission(TObject* Sender, TPermission& P, const char* Name, bool FromMaster) {
  auto* action = Cast<TCustomAction>(Sender);
  if (!action) return;
  if (!P.Looked) {
    P.Looked = true;
    TDataSet* ds = FObjTable;
    if (FromMaster && ds) ds = ds->DataSource() ? ds->DataSource()->DataSet() : nullptr;
    for (int guard = 0; ds && !P.Field && guard < 64; ++guard) {
      P.Field = ds->FindField(Name);
      ds = ds->DataSource() ? ds->DataSource()->DataSet() : nullptr;
    }
    // A list under no parent that says it: its rows carry the right to create beside them (the
    // right on its node, the same on every row).
    if (FromMaster && !P.Field && FObjTable) P.Field = FObjTable->FindField(Name);
    if (P.Field) P.Field->FreeNotification(this);
  }
  if (!P.Field) {
    action->SetVisible(true);
    return;
  }
  // The row being added has no rights of its own yet (its fields are empty): the rights read
  // before it stay, so that the new row takes the typing its insert was allowed for. A list
  // without rows says nothing: the server decides.
  TDataSet* holder = P.Field->DataSet();
  if (holder && holder->State() == dsInsert) return;
  action->SetVisible((holder && holder->Active() && holder->IsEmpty()) || FieldAsBoolean(P.Field, true));
}

void TObjDM::ObjDAUpdate(TObject* Sender) { UpdatePermission(Sender, FDA, "DA", false); }
void TObjDM::ObjEAUpdate(TObject* Sender) { UpdatePermission(Sender, FEA, "EA", false); }
void TObjDM::ObjIAUpdate(TObject* Sender) { UpdatePermission(Sender, FIA, "IA", true); }

void InitQorObjDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The main window's update-clients message reaches the module through this.
  UpdateClientsHook = [](TObject* DM, TDataSet* DataSet, bool Refresh) {
    if (auto* dm = Cast<TObjDM>(DM)) dm->UpdateClients(DataSet, Refresh);
  };
  DefineClass<TObjDM>()
      .Field("ObjDS", &TObjDM::ObjDS)
      .Field("ObjDA", &TObjDM::ObjDA)
      .Field("ObjEA", &TObjDM::ObjEA)
      .Field("ObjIA", &TObjDM::ObjIA)
      .Field("ViewClientAction", &TObjDM::ViewClientAction)
      .Prop("ObjTable", &TObjDM::ObjTable)
      .Method("ObjTableAfterOpen", &TObjDM::ObjTableAfterOpen)
      .Method("ObjTableBeforeOpen", &TObjDM::ObjTableBeforeOpen)
      .Method("ViewClientActionExecute", &TObjDM::ViewClientActionExecute)
      .Method("ObjDAUpdate", &TObjDM::ObjDAUpdate)
      .Method("ObjEAUpdate", &TObjDM::ObjEAUpdate)
      .Method("ObjIAUpdate", &TObjDM::ObjIAUpdate)
      .Method("ObjActionExecute", &TObjDM::ObjActionExecute);
  RegisterFormText(TObjDM::StaticClass(), shellres::qorobjdm);
  RegisterRootClasses({TObjDM::StaticClass()});
}

}  // namespace qor
