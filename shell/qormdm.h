#pragma once
// The main data module: the application-wide actions (commit, rollback, version control, the
// designer, access rights, calculator, calendar, options, help) and the environment's transaction
// and version control for the whole run. The alias list does the real commit and rollback; this
// module decides when, asks the user, runs the script's commit statement and tells the windows.

#include "core/qorcls.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/forms.h"

namespace qor {

class TDataSet;
class TMainDM;

// The environment's two slots answered for the module (IrTrnCtrl and IrVerCtrl share the names of
// their operations, so each has an object of its own).
class TMainTrnCtrl : public TComponent, public IrTrnCtrl {
  QOR_CLASS(TMainTrnCtrl, TComponent)
  explicit TMainTrnCtrl(TComponent* AOwner) : TComponent(AOwner) {}
  TMainDM* DM = nullptr;
  bool GetActive() override;
  bool TurnOff() override { return false; }
  bool TurnOn() override { return false; }
  void SetShown(bool Value) override;
  bool Commit() override;
  bool Rollback() override;
  void SetInTransaction(bool Value) override;
  QOR_IINTERFACE_FORWARD(TComponent)
};

class TMainVerCtrl : public TComponent, public IrVerCtrl {
  QOR_CLASS(TMainVerCtrl, TComponent)
  explicit TMainVerCtrl(TComponent* AOwner) : TComponent(AOwner) {}
  TMainDM* DM = nullptr;
  bool GetActive() override;
  bool TurnOff() override;
  bool TurnOn() override;
  void SetShown(bool Value) override;
  QOR_IINTERFACE_FORWARD(TComponent)
};

class TMainDM : public TDataModule {
  QOR_CLASS(TMainDM, TDataModule)
  explicit TMainDM(TComponent* AOwner);
  ~TMainDM() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TActionList* ActionList = nullptr;
  TAction* DesignAction = nullptr;
  TAction* RefreshSetupAction = nullptr;
  TAction* CommitAction = nullptr;
  TAction* RollbackAction = nullptr;
  TAction* VerCtrlAction = nullptr;
  TAction* SaveTranBeforePrint = nullptr;
  TAction* AccessFormAction = nullptr;
  TAction* AboutAction = nullptr;
  TAction* HelpAction = nullptr;
  TAction* CalcAction = nullptr;
  TAction* CalendarAction = nullptr;
  TAction* OpAction = nullptr;
  TAction* JScriptAction = nullptr;

  IrTrnCtrl* TrnCtrl() const noexcept { return FTrn; }
  IrVerCtrl* VerCtrl() const noexcept { return FVer; }
  TDataSet* CommitQ() const noexcept { return FCommitQ; }
  // Makes the commit query on the first call (owned by Owner), moves it to Owner later.
  void PrepareCommitQ(TComponent* Owner);
  // The commit text as it runs on a server other than SQL Server.
  static std::string CommitTextFor(const std::string& SQL, bool MSSQL);

  void DesignActionExecute(TObject* Sender);
  void RefreshSetupActionExecute(TObject*) {}
  void CommitActionExecute(TObject* Sender);
  void RollbackActionExecute(TObject* Sender);
  void VerCtrlActionExecute(TObject* Sender);
  void AccessFormActionExecute(TObject* Sender);
  void AboutActionExecute(TObject*) {}
  void HelpActionExecute(TObject* Sender);
  void CalcActionExecute(TObject* Sender);
  void CalendarActionExecute(TObject* Sender);
  void OpActionExecute(TObject* Sender);
  void JScriptActionExecute(TObject*) {}
  void CloseAllActionExecute(TObject* Sender);
  // The user's answer to "Сохранить изменения?" asked elsewhere (closing the window): Save commits
  // as the commit action does, else everything is undone as the rollback action does, neither
  // asking again. True when nothing is pending afterwards; a failure has been shown then.
  bool SaveAnswered(bool Save);
  // Before a window or the program goes: rows in edit or insert in the data-aware controls under
  // Scope (every window when nil) and, with Transaction, the changes pending in the transaction.
  // When any is there, "Сохранить изменения?": Yes stores each open cell editor's text into its
  // field and posts the rows (automatic saving then saves them), and with Transaction commits;
  // No cancels the rows, and with Transaction rolls back; Cancel changes nothing. True when the
  // window may go; a failure has been shown then.
  bool SaveBeforeClosing(TWinControl* Scope, bool Transaction);
  // The rows' half of it, which needs no main module: mrNone when nothing was asked, mrCancel
  // when the user kept the window or a post failed (shown), else mrYes or mrNo, done.
  static int AskAndPostRows(TWinControl* Scope, bool Pending);
  // A row in edit or insert under Scope holds a value its controls or the user changed.
  static bool HasChangedRows(TWinControl* Scope);
  // A data-aware control under Scope shows a row in edit or insert; nothing is stored or asked.
  static bool HasRowsInEdit(TWinControl* Scope);

  // Runs the action's handler with this module as Sender, or lets the action run itself.
  void ExecuteHere(TAction* Action);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Commit step 6 and rollback step 5: the windows refresh what the options ask for.
  void SendRefreshMessages();
  void RunUtilityDialog(TObject* Sender, const char* ClassName, TCustomForm*& Form);
  TMainTrnCtrl* FTrn = nullptr;
  TMainVerCtrl* FVer = nullptr;
  TDataSet* FCommitQ = nullptr;
  bool FCommitting = false;
  bool FInTranStep = false;
};

extern TMainDM* MainDM;
extern TCustomForm* AccessForm;
extern TCustomForm* CalculatorForm;
extern TCustomForm* CalendarForm;

void InitQorMDMUnit();

}  // namespace qor
