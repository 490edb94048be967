#include "shell/qormdm.h"

#include <algorithm>
#include <vector>

#include "controls/qorrefs.h"
#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/clock.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "shell/formtexts.h"
#include "shell/qoropf.h"
#include "shell/qorrootf.h"

namespace qor {

TMainDM* MainDM = nullptr;
TCustomForm* AccessForm = nullptr;
TCustomForm* CalculatorForm = nullptr;
TCustomForm* CalendarForm = nullptr;

namespace {
TCustomForm* DesignerForm = nullptr;

// Clears a flag on every way out.
struct TFlagScope {
  explicit TFlagScope(bool& f) : F(f) { F = true; }
  ~TFlagScope() { F = false; }
  bool& F;
};
bool IsEditing(TDataSet* DataSet) {
  return DataSet && DataSet->Active() && (DataSet->State() == dsEdit || DataSet->State() == dsInsert);
}

TDataSet* AliveDataSet(const TWeakRef& Ref) { return static_cast<TDataSet*>(static_cast<TObject*>(Ref.Get())); }

// The datasets in edit or insert that the data-aware controls under Control show, each once.
void CollectEditing(TControl* Control, std::vector<TWeakRef>& Out) {
  if (const TPropInfo* p = GetPropInfo(Control, "DataSource"); p && p->Kind() == tkClass)
    if (auto* source = Cast<TDataSource>(GetObjectProp(Control, *p)))
      if (TDataSet* ds = source->DataSet(); IsEditing(ds) && std::find(Out.begin(), Out.end(), TWeakRef(ds)) == Out.end())
        Out.emplace_back(ds);
  if (auto* w = Cast<TWinControl>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) CollectEditing(w->Controls(i), Out);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
bool TMainTrnCtrl::GetActive() { return !OpForm || !OpForm->Autosave(); }

void TMainTrnCtrl::SetShown(bool Value) {
  if (!DM || !DM->CommitAction) return;
  // Pending changes are saved first, as the commit action saves them: the user is asked.
  if (DM->CommitAction->Enabled()) DM->CommitActionExecute(DM->CommitAction);
  DM->CommitAction->SetVisible(Value);
}

bool TMainTrnCtrl::Commit() {
  // Nothing pending: nothing done, and nothing to report as committed.
  if (!DM || !DM->CommitAction || !DM->CommitAction->Enabled()) return false;
  DM->ExecuteHere(DM->CommitAction);
  return !DM->CommitAction->Enabled();
}

bool TMainTrnCtrl::Rollback() {
  if (!DM || !DM->RollbackAction || !DM->RollbackAction->Enabled()) return false;
  DM->ExecuteHere(DM->RollbackAction);
  return !DM->RollbackAction->Enabled();
}

void TMainTrnCtrl::SetInTransaction(bool Value) {
  if (!DM) return;
  if (DM->CommitAction) DM->CommitAction->SetEnabled(Value);
  if (DM->RollbackAction) DM->RollbackAction->SetEnabled(Value);
  if (DM->VerCtrlAction) DM->VerCtrlAction->SetEnabled(!Value);
}

bool TMainVerCtrl::GetActive() { return DM && DM->VerCtrlAction && DM->VerCtrlAction->Checked(); }

bool TMainVerCtrl::TurnOff() {
  if (!DM || !DM->VerCtrlAction) return false;
  if (!DM->VerCtrlAction->Checked()) DM->ExecuteHere(DM->VerCtrlAction);
  return DM->VerCtrlAction->Checked();
}

bool TMainVerCtrl::TurnOn() {
  if (!DM || !DM->VerCtrlAction) return false;
  if (DM->VerCtrlAction->Checked()) DM->ExecuteHere(DM->VerCtrlAction);
  return !DM->VerCtrlAction->Checked();
}

void TMainVerCtrl::SetShown(bool Value) {
  if (DM && DM->VerCtrlAction) DM->VerCtrlAction->SetChecked(Value);
}

// ---------------------------------------------------------------------------------------------
TMainDM::TMainDM(TComponent* AOwner) : TDataModule(AOwner) {
  FTrn = New<TMainTrnCtrl>(nullptr);
  FTrn->DM = this;
  FVer = New<TMainVerCtrl>(nullptr);
  FVer->DM = this;
}

TMainDM::~TMainDM() {
  qor::Free(FTrn);
  qor::Free(FVer);
}

void TMainDM::AfterConstruction() {
  TDataModule::AfterConstruction();
  // Held for the whole run: the alias list made later keeps its placeholders to itself.
  if (RootEnv) {
    RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(FTrn);
    RootEnv->VerCtrl = static_cast<IrVerCtrl*>(FVer);
  }
}

void TMainDM::BeforeDestruction() {
  if (RootEnv) {
    if (RootEnv->TrnCtrl.get() == static_cast<IrTrnCtrl*>(FTrn)) RootEnv->TrnCtrl = nullptr;
    if (RootEnv->VerCtrl.get() == static_cast<IrVerCtrl*>(FVer)) RootEnv->VerCtrl = nullptr;
  }
  if (AccessForm) {
    TCustomForm* f = AccessForm;
    AccessForm = nullptr;
    f->Free();
  }
  FTrn->DM = nullptr;
  FVer->DM = nullptr;
  if (MainDM == this) MainDM = nullptr;
  TDataModule::BeforeDestruction();
}

void TMainDM::Notification(TComponent* AComponent, TOperation Operation) {
  TDataModule::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FCommitQ) FCommitQ = nullptr;
  if (AComponent == AccessForm) AccessForm = nullptr;
}

void TMainDM::PrepareCommitQ(TComponent* Owner) {
  if (!FCommitQ) {
    FCommitQ = CreateQueryDataSet(Owner);
    if (!FCommitQ) return;
    FCommitQ->SetName("CommitQ");
    FCommitQ->FreeNotification(this);
    return;
  }
  if (FCommitQ->Owner() == Owner) return;
  if (FCommitQ->Owner()) FCommitQ->Owner()->RemoveComponent(FCommitQ);
  if (Owner) Owner->InsertComponent(FCommitQ);
}

std::string TMainDM::CommitTextFor(const std::string& SQL, bool MSSQL) {
  if (MSSQL) return SQL;
  std::string s = StringReplace(SQL, "while @@trancount > 0 commit transaction", "COMMIT", rfReplaceAll | rfIgnoreCase);
  return StringReplace(s, "EXEC XP_AFTER_SAVE_TRAN", "", rfReplaceAll | rfIgnoreCase);
}

void TMainDM::ExecuteHere(TAction* Action) {
  if (!Action) return;
  if (Action->OnExecute().Assigned())
    Action->OnExecute()(this);
  else
    Action->Execute();
}

// Posted: a save made inside a card (a modal form, a box) refreshes the windows behind it once it
// closes, not under it.
void TMainDM::SendRefreshMessages() {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || !OpForm) return;
  if (OpForm->RefreshLookupsOnSave()) Application->PostMessage(main, WM_QOR_REFRESHLOOKUPS);
  if (OpForm->RefreshTreeOnSave()) Application->PostMessage(main, WM_QOR_REFRESHTREE);
}

void TMainDM::CommitActionExecute(TObject* Sender) {
  if (FCommitting) return;
  bool ask = false;
  if (Is<TBasicAction>(Sender))
    ask = true;
  else if (Is<TTimer>(Sender))
    ask = !OpForm || OpForm->ConfirmAutosave();
  else if (Sender && Sender != this)
    return;
  TFlagScope committing(FCommitting), step(FInTranStep);
  if (ask && AskYesNo("Сохранить изменения?") != mrYes) return;
  try {
    // A lost transaction is said first (its commit script would fail on it); not when the data
    // layer asks from inside a dataset's post, which the reconnection would close.
    if (Sender != this) CheckAliasesNotLost(GetAliasList(nullptr));
    if (FCommitQ) {
      // The script's commit text after the dialect's replacement; a text left blank runs nothing.
      const std::string own = GetQuerySQL(FCommitQ);
      const std::string text = CommitTextFor(own, DBConnInfo.Kind == dbkMSS);
      if (!Trim(text).empty()) {
        SetQuerySQL(FCommitQ, text);
        try {
          ExecQuerySQL(FCommitQ);
        } catch (...) {
          SetQuerySQL(FCommitQ, own);
          throw;
        }
        SetQuerySQL(FCommitQ, own);
      }
    }
    // The data layer asking through IrTrnCtrl commits its connections itself.
    if (Sender != this) CommitAliases(GetAliasList(nullptr));
  } catch (EAbort&) {
    throw;
  } catch (Exception& E) {
    // Asked from inside a dataset's post, a lost transaction goes on to the exception hook, which
    // tells it once and brings the connection back when the post is over.
    const auto* sql = dynamic_cast<const ESqlError*>(&E);
    if (Sender == this && sql && sql->SqlState() == "08006") throw;
    // A line that broke under the commit: the connection and its lists come back.
    if (Sender != this) RecoverLostAliases(GetAliasList(nullptr));
    ShowExceptionWarning("Ошибка сохранения", &E);
    // Told here, with what failed: the failure goes on silently, so that the exception hook does
    // not say it a second time.
    throw EAbort(E.Message());
  }
  if (Sender && Sender != this) SendRefreshMessages();
}

void TMainDM::RollbackActionExecute(TObject* Sender) {
  TFlagScope step(FInTranStep);
  if (Is<TBasicAction>(Sender) && AskYesNo("Отменить изменения?") != mrYes) return;
  RollbackAliases(GetAliasList(nullptr));
  SetQORDefaultDate(0);
  if (Sender) SendRefreshMessages();
  if (RootEnv)
    for (std::int32_t i = 0; i < RootEnv->EnvCount(); ++i)
      if (TRootEnv* env = RootEnv->GetEnv(i))
        if (env->Aliases) env->Aliases->RollbackAll();
}

void TMainDM::CloseAllActionExecute(TObject*) {
  if (CommitAction && CommitAction->Enabled()) {
    const int answer = AskYesNoCancel("Сохранить изменения?");
    if (answer == mrCancel) return;
    if (answer == mrYes)
      CommitActionExecute(nullptr);
    else
      RollbackActionExecute(nullptr);
  } else if (AskYesNo("Закрыть все окна?") != mrYes) {
    return;
  }
  TQORApp* app = QORAppOrNil();
  while (app && app->LastRoot()) app->LastRoot()->Free();
}

bool TMainDM::SaveAnswered(bool Save) {
  // Sender nil: committed or rolled back without a question; the windows then refresh as after
  // the user's own action.
  try {
    if (Save)
      CommitActionExecute(nullptr);  // shows its own failure
    else
      RollbackActionExecute(nullptr);
  } catch (Exception& E) {
    if (!Save) ShowExceptionWarning("", &E);
    return false;
  }
  if (CommitAction && CommitAction->Enabled()) {
    ShowUserWarning("Необходимо сохранить или отменить сделанные изменения!");
    return false;
  }
  SendRefreshMessages();
  return true;
}

namespace {
// A row in edit or insert that holds a change: the edit boxes' text reaches the fields first; text
// a field refuses is a change too, for the user to save (and be told) or give up.
bool RowChanged(TDataSet* DataSet) {
  if (!IsEditing(DataSet)) return false;
  try {
    DataSet->UpdateRecord();
  } catch (const Exception&) {
    return true;
  }
  return DataSet->Modified();
}
}  // namespace

bool TMainDM::HasChangedRows(TWinControl* Scope) {
  std::vector<TWeakRef> rows;
  if (Scope) CollectEditing(Scope, rows);
  for (const TWeakRef& r : rows)
    if (RowChanged(AliveDataSet(r))) return true;
  return false;
}

bool TMainDM::HasRowsInEdit(TWinControl* Scope) {
  std::vector<TWeakRef> rows;
  if (Scope) CollectEditing(Scope, rows);
  return !rows.empty();
}

int TMainDM::AskAndPostRows(TWinControl* Scope, bool Pending) {
  std::vector<TWeakRef> rows;
  if (Scope)
    CollectEditing(Scope, rows);
  else if (Screen)
    for (int i = 0; i < Screen->FormCount(); ++i) CollectEditing(Screen->Forms(i), rows);
  // A row opened and left as it was (a cell opened, a new row not typed into) holds nothing to
  // save: it is given up without a question.
  const bool changed = std::any_of(rows.begin(), rows.end(), [](const TWeakRef& r) { return RowChanged(AliveDataSet(r)); });
  if (!changed && !Pending) {
    for (const TWeakRef& r : rows)
      if (TDataSet* ds = AliveDataSet(r); IsEditing(ds)) ds->Cancel();
    return mrNone;
  }
  const int answer = AskYesNoCancel("Сохранить изменения?");
  if (answer == mrCancel) return mrCancel;
  const bool save = answer == mrYes;
  // Posting stores what the open cell editors and edit boxes hold, as Enter in them would. A row
  // the server refuses for want of rights can never be saved: its post gave it up, the refusal is
  // told and the other rows go on; one refused for its values stays for the user to mend.
  try {
    for (const TWeakRef& r : rows)
      if (TDataSet* ds = AliveDataSet(r); IsEditing(ds)) {
        if (!save) {
          ds->Cancel();
          continue;
        }
        try {
          ds->Post();
        } catch (const ESqlError& E) {
          // Only a row given up goes on; one left in edit (its handler refused) stays to be saved.
          if (E.SqlState() != "42501" || IsEditing(ds)) throw;
          ShowExceptionWarning("Ошибка сохранения", &E);
        }
      }
  } catch (Exception& E) {
    ShowExceptionWarning("Ошибка сохранения", &E);
    return mrCancel;
  }
  return save ? mrYes : mrNo;
}

bool TMainDM::SaveBeforeClosing(TWinControl* Scope, bool Transaction) {
  const int answer = AskAndPostRows(Scope, Transaction && CommitAction && CommitAction->Enabled());
  if (answer == mrNone) return true;
  if (answer == mrCancel) return false;
  // Automatic saving committed each posted row already; manual saving commits them with the rest.
  if (!Transaction || !CommitAction || !CommitAction->Enabled()) return true;
  return SaveAnswered(answer == mrYes);
}

void TMainDM::VerCtrlActionExecute(TObject*) {
  if (!VerCtrlAction) return;
  if (CommitAction && CommitAction->Enabled()) {
    ShowUserWarning("Необходимо сохранить или отменить сделанные изменения!");
    return;
  }
  VerCtrlAction->SetChecked(!VerCtrlAction->Checked());
}

void TMainDM::DesignActionExecute(TObject*) {
  if (DesignerForm) return;
  TClass cls = FindDesignerFormClass();
  if (!cls) return;
  DesignerForm = Cast<TCustomForm>(CreateComponent(cls, Application));
  if (!DesignerForm) return;
  TAutoFree<TCustomForm> keep(DesignerForm);
  struct TClear {
    ~TClear() { DesignerForm = nullptr; }
  } clear;
  DesignerForm->ShowModal();
}

void TMainDM::AccessFormActionExecute(TObject*) {
  if (!AccessForm) {
    TClass cls = GetClass("TAccessForm");
    if (!cls) return;
    AccessForm = Cast<TCustomForm>(CreateComponent(cls, this));
    if (!AccessForm) return;
  }
  AccessForm->Show();
}

void TMainDM::HelpActionExecute(TObject*) {
  if (Application) Application->HelpContext(0);
}

void TMainDM::RunUtilityDialog(TObject* Sender, const char* ClassName, TCustomForm*& Form) {
  if (Sender) SetNextRootArgs(nullptr);
  TClass cls = Form ? Form->ClassType() : GetClass(ClassName);
  if (!cls) return;
  RunModalForm(cls, Form);
}

void TMainDM::CalcActionExecute(TObject* Sender) {
  RunUtilityDialog(Sender, CalcFormClass ? CalcFormClass->ClassName().c_str() : "TCalculatorForm", CalculatorForm);
}

void TMainDM::CalendarActionExecute(TObject* Sender) {
  RunUtilityDialog(Sender, DateFormClass ? DateFormClass->ClassName().c_str() : "TCalendarForm", CalendarForm);
}

void TMainDM::OpActionExecute(TObject*) {
  if (OpForm) ShowModalForm(OpForm);
}

void InitQorMDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TMainTrnCtrl>().Implements<IrTrnCtrl>();
  DefineClass<TMainVerCtrl>().Implements<IrVerCtrl>();
  DefineClass<TMainDM>()
      .Field("ActionList", &TMainDM::ActionList)
      .Field("DesignAction", &TMainDM::DesignAction)
      .Field("RefreshSetupAction", &TMainDM::RefreshSetupAction)
      .Field("CommitAction", &TMainDM::CommitAction)
      .Field("RollbackAction", &TMainDM::RollbackAction)
      .Field("VerCtrlAction", &TMainDM::VerCtrlAction)
      .Field("SaveTranBeforePrint", &TMainDM::SaveTranBeforePrint)
      .Field("AccessFormAction", &TMainDM::AccessFormAction)
      .Field("AboutAction", &TMainDM::AboutAction)
      .Field("HelpAction", &TMainDM::HelpAction)
      .Field("CalcAction", &TMainDM::CalcAction)
      .Field("CalendarAction", &TMainDM::CalendarAction)
      .Field("OpAction", &TMainDM::OpAction)
      .Field("JScriptAction", &TMainDM::JScriptAction)
      .Method("DesignActionExecute", &TMainDM::DesignActionExecute)
      .Method("RefreshSetupActionExecute", &TMainDM::RefreshSetupActionExecute)
      .Method("CommitActionExecute", &TMainDM::CommitActionExecute)
      .Method("RollbackActionExecute", &TMainDM::RollbackActionExecute)
      .Method("VerCtrlActionExecute", &TMainDM::VerCtrlActionExecute)
      .Method("AccessFormActionExecute", &TMainDM::AccessFormActionExecute)
      .Method("AboutActionExecute", &TMainDM::AboutActionExecute)
      .Method("HelpActionExecute", &TMainDM::HelpActionExecute)
      .Method("CalcActionExecute", &TMainDM::CalcActionExecute)
      .Method("CalendarActionExecute", &TMainDM::CalendarActionExecute)
      .Method("OpActionExecute", &TMainDM::OpActionExecute)
      .Method("JScriptActionExecute", &TMainDM::JScriptActionExecute)
      .Method("CloseAllActionExecute", &TMainDM::CloseAllActionExecute);
  RegisterFormText(TMainDM::StaticClass(), shellres::qormdm);
}

}  // namespace qor
