#pragma once
// The main window's logic of the process's start: the command line read into the login panel and
// the connection text, the application's exception hook, the login through the server's user
// procedure in the server's dialect, the first browser window; the IrMainF services. Also the
// unit's start-up: the debug switch and the program's format settings over the process default.

#include <string>
#include <vector>

#include "core/qorcls.h"
#include "data/qordb.h"
#include "platform/widgets/messages.h"
#include "shell/qorpassf.h"

namespace qor {

class TDataSet;
class TQORAliasList;
class TQORZeosSPList;
class TZAbstractConnection;

// Application messages of the main window.
constexpr std::uint32_t WM_QOR_OPENWINDOW = 22369;
constexpr std::uint32_t WM_QOR_GOTONODE = 22371;
constexpr std::uint32_t WM_QOR_UPDATECLIENTS = 22374;

// The connection text of the login: the initial one, replaced by a command-line argument that is a
// connection text. Its empty "User ID=" and "Password=" are placeholders each attempt fills.
extern std::string LoginConnectionText;
std::string DefaultLoginConnectionText();
// The login's password the program was given in its environment (TakePasswordFromEnvironment):
// the command line's "USER/" takes it (a password on the command line itself wins), once.
extern std::string GivenLoginPassword;
// The built-in administrator's name, compared without regard to letter case.
inline constexpr const char* BuiltInUserName = "KWT";
// The stored object script that opens a browser window, and its object.
inline constexpr const char* TreeScriptID = ".Дерево";
inline constexpr const char* TreeScriptObject = "дерево_элемент";

// Update clients (22374): the object data module's unit installs what asks it to update the clients
// of a dataset (with the refresh flag); nil: nothing is asked.
using TUpdateClientsProc = void (*)(TObject* ObjDM, TDataSet* DataSet, bool Refresh);
extern TUpdateClientsProc UpdateClientsHook;
// The module and dataset an update-clients message names, when both still exist; otherwise the
// log says which is gone ("ObjDM is not exists", "DataSet is not exists") and the answer is false.
struct TMessage;
bool UpdateClientsTargets(const TMessage& Message, TObject*& ObjDM, TDataSet*& DataSet);

// The text with ";User ID=;" and ";Password=;" filled when it holds both, else unchanged.
std::string FillLoginPlaceholders(const std::string& ConnText, const std::string& User, const std::string& Password);

// True for a connection the server refused for its login (an invalid authorization, SQLSTATE
// class 28): the login answers it as a refused name or password.
class ESqlError;
bool IsLoginRefusal(const ESqlError& E);

class TMainForm : public TPassForm, public IrMainF, public IAliasListRef {
  QOR_CLASS(TMainForm, TPassForm)
  explicit TMainForm(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  QOR_IINTERFACE_FORWARD(TPassForm)
  using TComponent::Name;

  // Refused logins of this window (never reset).
  int FailureCount() const noexcept { return FFailureCount; }
  // The dataset that calls the user procedure, made on first use.
  TQORZeosSPList* ActiveQuery();

  // Fills the connection text and the login panel from the program's arguments, in order: an
  // argument with "=" and ";" is a connection text (a later one wins), "user/password" fills the
  // boxes ("/password" the password alone); the rest (Name=Value parameters) are left.
  void ReadCommandLine(const std::vector<std::string>& Args);
  // The user procedure of the current database kind: the identifier (0: refused) and the flag text;
  // called on Connection when one is given, else on the dataset's own.
  int CallUserProc(const std::string& User, const std::string& Password, std::string& Flag,
                   TZAbstractConnection* Connection = nullptr);
  // The whole login of the OK button: refused, or accepted and the first browser window opened.
  void Login();
  // Runs the stored object script that builds a new root whose tree frame docks here.
  void OpenBrowserWindow();

  void CancelBtnClick(TObject* Sender) override;
  void OKBtnClick(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void NewWinActionExecute(TObject* Sender);
  void SelectActionExecute(TObject*) {}
  void ApplicationException(TObject* Sender, Exception& E);

  // The window's own alias list, which the settings of its login fill (made on first use); it goes
  // with the window, after the dictionary read through it.
  TQORAliasList* GetAliasList() override;

  // IrMainF
  void SetSetupPanel(IrSetupFr* Panel) override;
  void ClearSetupPanel(IrSetupFr* Panel) override;
  bool HasSetupPanel() override { return FSetupPanel.get() != nullptr; }
  IPtr<IrSetupFr> GetSetupPanel() override;
  IPtr<IrSetupFr> RequireSetupPanel() override;
  TComponent* GetActiveWindow() override;
  TComponent* GetLinkedComponent() override { return FLinkedComponent; }
  void SetLinkedComponent(TComponent* Component) override;

  void WMOpenWindow(TMessage& Message);
  void AMUpdateClients(TMessage& Message);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A refused login: the count, the warning (from the third on after the wait), no modal result.
  void Refuse();

 private:
  int FFailureCount = 0;
  IPtr<IrSetupFr> FSetupPanel;
  TComponent* FLinkedComponent = nullptr;
  TQORZeosSPList* FActiveQuery = nullptr;
  TQORAliasList* FAliasList = nullptr;
  bool FHooked = false;
};

// The program's arguments as the login reads them: those of the program parameters, without the
// program's path and the closing "REG=DEFAULT".
std::vector<std::string> ProgramArguments();

// With the program parameter DEBUG exactly "Y" the debug trace goes to the log; then the program's
// format settings (MsgFormatSettings) are filled and copied over the process default, whatever the
// machine's locale.
void InitQorMainFUnit();
void DoneQorMainFUnit();

}  // namespace qor
