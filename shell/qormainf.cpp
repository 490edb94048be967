#include "shell/qormainf.h"

#include <algorithm>

#include "core/qorco.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "data/qorappserverintf.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqltypes.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"
#include "shell/qoropf.h"

namespace qor {

std::string LoginConnectionText;
std::string GivenLoginPassword;
TUpdateClientsProc UpdateClientsHook = nullptr;

namespace {

// The Russian defaults with the program's own separators, formats and names where they differ.
TFormatSettings ProgramFormatSettings() {
  TFormatSettings f = TFormatSettings::Russian();
  f.CurrencyFormat = 1;
  f.NegCurrFormat = 5;
  f.ThousandSeparator = ' ';
  f.DecimalSeparator = '.';
  f.CurrencyDecimals = 2;
  f.DateSeparator = '.';
  f.TimeSeparator = ':';
  f.ListSeparator = ',';
  f.CurrencyString = "";
  // Four-digit years: a date shown with two would lose its century when read back.
  f.ShortDateFormat = "dd/mm/yyyy";
  f.LongDateFormat = "dd\" \"mmmm\" \"yyyy";
  f.ShortTimeFormat = "hh:nn";
  f.LongTimeFormat = "hh:nn:ss";
  f.ShortMonthNames = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн", "Июл", "Авл", "Сен", "Окт", "Ноя", "Дек"};
  f.LongDayNames = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
  f.TwoDigitYearCenturyWindow = 50;
  return f;
}

void ReplaceFirstText(std::string& S, const std::string& Find, const std::string& Repl) {
  std::size_t p = S.find(Find);
  if (p != std::string::npos) S.replace(p, Find.size(), Repl);
}

// One parameter of the user procedure: its type (cleared first when the type changes), direction
// and size, then its value when one is given.
void SetUserParam(TDataSet* DataSet, const char* Name, TFieldType Type, TParamType Direction, int Size,
                  const Variant* Value) {
  auto* q = static_cast<TQORZeosSPList*>(DataSet);
  TParam* p = q->Params()->FindParam(Name);
  if (!p) return;
  if (p->DataType() != Type) {
    p->Clear();
    p->SetDataType(Type);
  }
  p->SetParamType(Direction);
  p->SetSize(Size);
  if (Value) p->SetValue(*Value);
}

void FreeAllRoots() {
  TQORApp* app = QORAppOrNil();
  while (app && app->LastRoot()) app->LastRoot()->Free();
}

}  // namespace

std::string DefaultLoginConnectionText() {
  return "Provider=MSDASQL.1;Password=;Persist Security Info=True;User ID=;Data Source=localhost;Initial Catalog=qor";
}

std::string FillLoginPlaceholders(const std::string& ConnText, const std::string& User, const std::string& Password) {
  std::string s = ConnText;
  if (s.find(";Password=;") == std::string::npos || s.find(";User ID=;") == std::string::npos) return s;
  // PostgreSQL keeps role names as written, and the roles of program users are made in lower case
  // (the user procedure finds a user by his name in any case): "KWT" connects as kwt.
  const bool pg = UpperCase(s).find("POSTGRES") != std::string::npos;
  ReplaceFirstText(s, ";User ID=;", ";User ID=" + (pg ? LowerCase(Trim(User)) : User) + ";");
  ReplaceFirstText(s, ";Password=;", ";Password=" + Password + ";");
  return s;
}

bool IsLoginRefusal(const ESqlError& E) { return E.SqlState().rfind("28", 0) == 0; }

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> args;
  if (!ParamsInstance) return args;
  TStringList* all = ParamsInstance->GetArgs();
  // The path first, the closing "REG=DEFAULT" last: neither is an argument.
  for (int i = 1; i + 1 < all->Count(); ++i) args.push_back(all->Strings(i));
  return args;
}

// ---------------------------------------------------------------------------------------------
TMainForm::TMainForm(TComponent* AOwner) : TPassForm(AOwner) { FLinkedComponent = nullptr; }

void TMainForm::AfterConstruction() {
  // The form text is read here; the hook follows at once, so a failure further on is shown by it.
  TPassForm::AfterConstruction();
  Application->OnException = TExceptionEvent(MethodOf(this, "ApplicationException"));
  FHooked = true;
  if (UserNameComboBox) UserNameComboBox->SetText(LowerCase(BuiltInUserName));
  if (BuildExcelAction) BuildExcelAction->SetVisible(false);
  if (SelectAction) SelectAction->SetOnExecute(TNotifyEvent(MethodOf(this, "SelectActionExecute")));
  if (MainDM) MainDM->PrepareCommitQ(this);
  if (!OpForm) Application->CreateForm(OpForm);
  ReadCommandLine(ProgramArguments());
  // Before the login: the mode decides whether datasets are made at all.
  InitAppServerMode(LoginConnectionText);
}

void TMainForm::BeforeDestruction() {
  if (AccessForm) FreeAndNil(AccessForm);
  // Before the window's components go: a list control it lost meanwhile would be made anew.
  FreeAndNil(FActiveQuery);
  // The dictionary read through the window's alias list goes before the window: its lists' controls
  // refer to the window.
  FreeDescList();
  if (FHooked && Application) Application->OnException = TExceptionEvent();
  FHooked = false;
  FSetupPanel = nullptr;
  TPassForm::BeforeDestruction();
  FreeDescList();
  FreeAndNil(FAliasList);
}

void TMainForm::Notification(TComponent* AComponent, TOperation Operation) {
  TPassForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLinkedComponent) FLinkedComponent = nullptr;
  if (AComponent == FActiveQuery) FActiveQuery = nullptr;
}

void TMainForm::ApplicationException(TObject*, Exception& E) {
  ShowExceptionWarning("", &E);
  // A transaction the server lost is told once, by this box: the connection and the lists open
  // on it come back at once (read anew, without the lost work), so that the next action works
  // instead of saying the same again. A server still away leaves the lists closed; F9 reads them.
  if (auto* sql = dynamic_cast<ESqlError*>(&E); sql && sql->SqlState() == "08006") {
    try {
      RecoverLostAliases(qor::GetAliasList(nullptr));
    } catch (const Exception&) {
      // The next action says what is wrong.
    }
  }
}

void TMainForm::ReadCommandLine(const std::vector<std::string>& Args) {
  // An argument with "=" is the connection text, the last one winning; but one of several keys
  // wins over a single Name=Value, which may be a program parameter given beside it (run.sh DEBUG=Y),
  // and an option ("--name=value") is the toolkit's or a test runner's, never a connection text.
  bool full = false;
  for (const std::string& a : Args) {
    if (!a.empty() && a[0] == '-') continue;
    if (a.find('=') != std::string::npos) {
      const bool several = a.find(';') != std::string::npos;
      if (several || !full) LoginConnectionText = a;
      full = full || several;
      continue;
    }
    std::size_t slash = a.find('/');
    if (slash == std::string::npos) continue;
    if (slash > 0 && UserNameComboBox) UserNameComboBox->SetText(a.substr(0, slash));
    if (PasswordEdit) PasswordEdit->SetText(Copy(a.substr(slash + 1), 1, 999));
  }
  if (!GivenLoginPassword.empty()) {
    if (PasswordEdit && PasswordEdit->GetText().empty()) PasswordEdit->SetText(Copy(GivenLoginPassword, 1, 999));
    std::fill(GivenLoginPassword.begin(), GivenLoginPassword.end(), '\0');
    GivenLoginPassword.clear();
  }
}

TQORAliasList* TMainForm::GetAliasList() {
  if (!FAliasList && !ComponentState().Contains(csDestroying)) FAliasList = New<TQORAliasList>();
  return FAliasList;
}

TQORZeosSPList* TMainForm::ActiveQuery() {
  if (!FActiveQuery) {
    FActiveQuery = New<TQORZeosSPList>(this);
    FActiveQuery->SetTag(-1);
    FActiveQuery->SetName("ActiveQuery");
  }
  return FActiveQuery;
}

int TMainForm::CallUserProc(const std::string& User, const std::string& Password, std::string& Flag,
                            TZAbstractConnection* Connection) {
  Flag = "0";
  const TDBKind kind = DBConnInfo.Kind;
  const bool mss = kind == dbkMSS;
  std::string proc = "XP_USER";
  std::string text = ":UNAME, :UPASS, :ID, :LICNAME";
  if (mss && !DBConnInfo.IsOLEDB) {
    proc = "SP_USER";
    text = ":UNAME, :UPASS";
  } else if (mss) {
    text = ":UNAME OUTPUT, :UPASS OUTPUT, :ID OUTPUT, :LICNAME OUTPUT";
  }
  TQORZeosSPList* q = ActiveQuery();
  // Before the procedure is named: naming it prepares the call, which would find a connection.
  if (Connection) {
    q->Close();
    q->SetConnection(Connection);
  }
  if (GetDataSetListID(q) != proc) {
    q->Close();
    SetProcParams(q, "");
    SetDataSetListID(q, proc);
    SetProcName(q, proc);
    SetProcParams(q, text);
  }
  q->Close();
  const Variant user(User), pass(Password), zero(0), empty{std::string()};
  const bool oracle = kind != dbkMSS && kind != dbkPGS;
  const TParamType nameDir = oracle ? ptInputOutput : ptInput;
  SetUserParam(q, "UNAME", ftWideString, nameDir, 255, &user);
  SetUserParam(q, "UPASS", ftWideString, nameDir, 255, &pass);
  if (kind == dbkPGS) {
    SetUserParam(q, "ID", ftInteger, ptInputOutput, -1, &zero);
    SetUserParam(q, "LICNAME", ftString, ptInputOutput, 1024, &empty);
  } else if (oracle) {
    SetUserParam(q, "ID", ftFloat, ptInputOutput, -1, &zero);
    SetUserParam(q, "LICNAME", ftString, ptInputOutput, 1024, &empty);
  }
  Variant id, flag;
  if (oracle) {
    q->ExecSQL();
    id = q->Params()->ParamByName("ID")->Value();
    flag = q->Params()->ParamByName("UPASS")->Value();
  } else {
    q->Open();
    if (kind == dbkPGS) {
      id = q->IsEmpty() ? Variant(0) : q->Fields()->Fields(0)->Value();
    } else {
      id = q->FieldByName("ID")->Value();
      flag = q->FieldByName("UPASS")->Value();
    }
    q->Close();
  }
  const int result = id.IsNull() || id.IsEmpty() ? 0 : int(id.AsInt64());
  if (result != 0 && kind != dbkPGS) Flag = VarToStr(flag) == "1" ? "1" : "0";
  return result;
}

void TMainForm::Refuse() {
  ++FFailureCount;
  if (FFailureCount < 3) {
    ShowWarning("Пользователь или пароль не определен!");
  } else {
    Sleep(7000);
    ShowUserWarning("Попытка взлома системы! Послано сообщение Главному системному администратору!");
  }
  SetModalResult(mrNone);
  // The refused password is not kept for another try: the box is emptied and waits for it.
  if (PasswordEdit) {
    PasswordEdit->SetText("");
    if (PasswordEdit->CanFocus()) PasswordEdit->SetFocus();
  }
}

void TMainForm::Login() {
  const std::string user = UserNameComboBox ? UserNameComboBox->GetText() : std::string();
  const std::string password = PasswordEdit ? PasswordEdit->GetText() : std::string();
  // A ";" would add keys to the connection text: such a name or password is never spliced in.
  if (user.find(';') != std::string::npos || password.find(';') != std::string::npos) {
    Refuse();
    return;
  }
  // Each attempt fills a copy: a corrected name or password counts at the next one, and every
  // attempt connects as what was typed in it.
  const std::string conn = FillLoginPlaceholders(LoginConnectionText, user, password);
  DetectDBKind(conn);
  // Only a connection the attempt made itself goes with its refusal; one cached before it (the same
  // text, so the same login) is another holder's.
  const bool cachedBefore = IsZConnectionCached(conn);
  auto dropConnection = [&] {
    if (FActiveQuery) {
      FActiveQuery->Close();
      FActiveQuery->SetConnection(nullptr);
    }
    if (!cachedBefore) FreeCachedZConnection(conn);
  };
  std::string flag;
  int id = 0;
  try {
    // The user is checked before the settings are read, on the attempt's own connection: the
    // settings compile the stored scripts once per process, so they are read only for the user
    // who is let in, and through his own session. The aliases, which give the call its server's
    // form, are all the check needs.
    TZConnection* c = GetZConnection(conn);
    LoadAliases(this, c);
    id = CallUserProc(user, password, flag, c);
  } catch (const ESqlError& E) {
    dropConnection();
    // Where each user connects as a database role of his own, the server refuses a wrong name or
    // password already at the connection: that is a refused login, counted and answered as one.
    if (IsLoginRefusal(E)) {
      Refuse();
      return;
    }
    // A server that cannot be reached: said in the user's words first, the server's own after
    // them, with the keys of the connection text that nothing reads (a misspelt one is the
    // likely cause).
    if (!StartsText("08", E.SqlState())) throw;
    std::string context = "Не удалось подключиться к серверу базы данных";
    const std::string unknown = UnknownConnectionKeys(conn);
    if (!unknown.empty()) context += " (неизвестные ключи строки подключения — " + unknown + ")";
    ShowServerErrorWarning(context, E.Message());
    return;
  } catch (...) {
    dropConnection();
    throw;
  }
  if (id == 0) {
    dropConnection();
    Refuse();
    return;
  }
  LoadSetup(this, GetZConnection(conn));
  IsAdmin = !flag.empty() && flag[0] == '1';
  Application->SetTitle(user + "@QOR");
  SetCaption(Application->Title());
  IsBuiltInUser = SameText(user, BuiltInUserName);
  IsAdmin = IsAdmin || IsBuiltInUser;
  OpenBrowserWindow();
}

void TMainForm::OKBtnClick(TObject*) { Login(); }

void TMainForm::OpenBrowserWindow() {
  if (RootEnv && RootEnv->App) {
    Variant result;
    RootEnv->App->RunObjScript(this, TreeScriptID, TreeScriptObject, nullptr, result);
  }
  SetCaption(Application->Title());
}

void TMainForm::NewWinActionExecute(TObject*) { OpenBrowserWindow(); }

void TMainForm::WMOpenWindow(TMessage&) { OpenBrowserWindow(); }

bool UpdateClientsTargets(const TMessage& Message, TObject*& ObjDM, TDataSet*& DataSet) {
  auto* dm = reinterpret_cast<TObject*>(Message.WParam);
  auto* ds = reinterpret_cast<TObject*>(Message.LParam);
  if (!dm || !IsObjectTracked(dm)) {
    LogText("ObjDM is not exists", "AMUpdateClients");
    return false;
  }
  if (!ds || !IsObjectTracked(ds)) {
    LogText("DataSet is not exists", "AMUpdateClients");
    return false;
  }
  ObjDM = dm;
  DataSet = static_cast<TDataSet*>(ds);
  return true;
}

void TMainForm::AMUpdateClients(TMessage& Message) {
  if (ComponentState().Contains(csDestroying)) return;
  TObject* dm = nullptr;
  TDataSet* ds = nullptr;
  if (UpdateClientsTargets(Message, dm, ds) && UpdateClientsHook) UpdateClientsHook(dm, ds, true);
}

void TMainForm::CancelBtnClick(TObject* Sender) {
  if (LoginShowing()) TPassForm::CancelBtnClick(Sender);
}

void TMainForm::FormClose(TObject*, TCloseAction& Action) {
  FreeAllRoots();
  Action = caFree;
}

// ---------------------------------------------------------------------------------------------
void TMainForm::SetSetupPanel(IrSetupFr* Panel) {
  if (!FSetupPanel) FSetupPanel = IPtr<IrSetupFr>(Panel);
}

void TMainForm::ClearSetupPanel(IrSetupFr* Panel) {
  if (FSetupPanel.get() == Panel) FSetupPanel = nullptr;
}

IPtr<IrSetupFr> TMainForm::GetSetupPanel() {
  if (!FSetupPanel) {
    NewWinActionExecute(this);
    if (TQORApp* app = QORAppOrNil())
      if (TQORRoot* root = app->LastRoot(); root && root->Members)
        for (int i = root->Members->Count() - 1; i >= 0; --i)
          if (auto* form = Cast<TControl>(root->Members->GetItem(i))) {
            form->Perform(WM_QOR_GOTONODE, std::intptr_t(-1609), 1);
            break;
          }
    Application->ProcessMessages();
  }
  return FSetupPanel;
}

IPtr<IrSetupFr> TMainForm::RequireSetupPanel() {
  IPtr<IrSetupFr> p = GetSetupPanel();
  if (!p) throw Exception("Панель настроек не найдена");
  return p;
}

TComponent* TMainForm::GetActiveWindow() { return MDIChildCount() > 0 ? ActiveMDIChild() : nullptr; }

void TMainForm::SetLinkedComponent(TComponent* Component) {
  if (Component == FLinkedComponent) return;
  FLinkedComponent = Component;
  if (Component) Component->FreeNotification(this);
}

// ---------------------------------------------------------------------------------------------
void InitQorMainFUnit() {
  if (RootEnv && RootEnv->Params && RootEnv->Params->GetValue("DEBUG") == "Y") DebugProc = DebugLog;
  MsgFormatSettings = ProgramFormatSettings();
  FormatSettings = MsgFormatSettings;
  LoginConnectionText = DefaultLoginConnectionText();
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TMainForm>()
      .Implements<IrMainF>()
      .Implements<IAliasListRef>()
      .Method("NewWinActionExecute", &TMainForm::NewWinActionExecute)
      .Method("SelectActionExecute", &TMainForm::SelectActionExecute)
      .Method("ApplicationException", &TMainForm::ApplicationException);
  RegisterMessageHandler<TMainForm>(WM_QOR_OPENWINDOW, &TMainForm::WMOpenWindow);
  RegisterMessageHandler<TMainForm>(WM_QOR_UPDATECLIENTS, &TMainForm::AMUpdateClients);
  RegisterFormText(TMainForm::StaticClass(), shellres::qormainf);
}

// The connection text goes with the unit.
void DoneQorMainFUnit() { LoginConnectionText.clear(); }

}  // namespace qor
