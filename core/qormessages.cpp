#include "core/qormessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"

namespace qor {

std::string LogFileName = " ";
double LogStartTime = 0;
TDebugProc DebugProc = NoDebug;
TFormatSettings MsgFormatSettings;

namespace {

TMessageBoxFunc& BoxHandler() {
  static TMessageBoxFunc handler;
  return handler;
}

TTerminateFunc& TerminateHandler() {
  static TTerminateFunc handler;
  return handler;
}

[[noreturn]] void RaiseUnanswerable(const std::string& Text, const std::string& Caption) {
  throw EInvalidOperation("A message box nobody can answer: " + Caption + ": " + Text);
}

int ShowBox(const std::string& Text, const std::string& Caption, int Flags) {
  if (!BoxHandler()) RaiseUnanswerable(Text, Caption);
  return BoxHandler()(Text, Caption, Flags);
}

// Shows a dialog made by CreateMessageDialog and frees it, whatever happens.
int RunDialog(TForm* Dialog) {
  TAutoFree<TForm> dialog(Dialog);
  return dialog->ShowModal();
}

void TerminateApplication() {
  if (Application)
    Application->Terminate();
  else
    std::exit(1);
}

constexpr const char* kAttention = "Внимание!";

// The local time of a file's last modification, as FileAge gives it for a name.
double ModificationTime(const struct stat& st) {
  std::tm local{};
  const std::time_t t = st.st_mtim.tv_sec;
  if (!::localtime_r(&t, &local)) return 0;
  const double secs = double(t) + double(local.tm_gmtoff) + double(st.st_mtim.tv_nsec / 1000000) / 1000.0;
  return 25569.0 + secs / 86400.0;
}

void WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

}  // namespace

// The box shows the explanation only: the client library's own lines are kept for the
// administrator in the log.
void LogLibraryLines(const std::string& ServerText) {
  if (!ExplainConnectionFailure(ServerText).empty()) WriteLog(ServerText, "Сервер БД", 0, 0);
}

void LogLibraryLines(const Exception& E) {
  if (ServerErrorText(E) != E.Message())
    WriteLog(E.Message(), "Сервер БД", 0, 0);
  else
    LogLibraryLines(E.Message());
}

std::string ShownExceptionText(const Exception& E) {
  LogLibraryLines(E);
  return ExceptionText("", &E);
}

TMessageBoxFunc SetMessageBoxHandler(TMessageBoxFunc Handler) {
  TMessageBoxFunc old = std::move(BoxHandler());
  BoxHandler() = std::move(Handler);
  return old;
}

TTerminateFunc SetTerminateHandler(TTerminateFunc Handler) {
  TTerminateFunc old = std::move(TerminateHandler());
  TerminateHandler() = std::move(Handler);
  return old;
}

int MessageBoxLogged(const std::string& Text, const std::string& Caption, int Flags) {
  int answer = ShowBox(Text, Caption, Flags);
  WriteLog(Text, Caption, Flags, answer);
  return answer;
}

int AskYesNoCancel(const std::string& Text) {
  return MessageBoxLogged(Text, msgtexts::smsgdlgconfirm, MB_YESNOCANCEL | MB_ICONQUESTION);
}

int AskYesNo(const std::string& Text) {
  return MessageBoxLogged(Text, msgtexts::smsgdlgconfirm, MB_YESNO | MB_ICONQUESTION);
}

int ShowWarning(const std::string& Text) { return MessageBoxLogged(Text, kAttention, MB_OK | MB_ICONEXCLAMATION); }

int ShowUserWarning(const std::string& Text) {
  return MessageBoxLogged(Text, "Предупреждение пользователю", MB_OK | MB_ICONEXCLAMATION);
}

namespace {
bool SaysInRussian(const std::string& S);

constexpr const char* kInternalError =
    "Внутренняя ошибка программы: действие не выполнено. Подробности записаны в журнал программы";
constexpr const char* kServerError =
    "Сервер базы данных не выполнил действие. Подробности записаны в журнал программы";

// The class library's own failures: a clash of component names, a list's index, an invalid
// operation or cast, a fault of memory or of a stream; their words tell the user nothing.
bool Internal(const Exception& E) {
  return dynamic_cast<const EComponentError*>(&E) || dynamic_cast<const EListError*>(&E) ||
         dynamic_cast<const EStringListError*>(&E) || dynamic_cast<const EInvalidOperation*>(&E) ||
         dynamic_cast<const EInvalidCast*>(&E) || dynamic_cast<const EExternal*>(&E) ||
         dynamic_cast<const EOutOfMemory*>(&E) || dynamic_cast<const EStreamError*>(&E) ||
         dynamic_cast<const EPropertyError*>(&E) || dynamic_cast<const EClassNotFound*>(&E);
}

// The text of E as a box shows it: an internal error's English words (the platform's and the
// engine's own, a server's text that no explanation knows) are no words for the user; he reads a
// Russian sentence, and the English one goes to the log for the administrator.
std::string BoxExceptionText(const std::string& Context, const Exception& E) {
  const std::string text = ExceptionText("", &E);
  const bool latin = std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
  if (!latin) return ExceptionText(Context, &E);
  // The platform's words that name what the user typed or what a stored text lacks: told in
  // Russian around the name, also when the name itself is Russian (a field's title, a typed
  // value).
  struct TKnown {
    const char *Head, *Tail, *Before, *After;
  };
  static const TKnown known[] = {
      {"'", "' is not a valid integer value", "Неверное значение \"", "\": ожидается целое число."},
      {"'", "' is not a valid floating point value", "Неверное значение \"", "\": ожидается число."},
      {"'", "' is not a valid currency value", "Неверное значение \"", "\": ожидается денежная сумма."},
      {"'", "' is not a valid date and time", "Неверное значение \"", "\": ожидаются дата и время."},
      {"'", "' is not a valid date", "Неверное значение \"", "\": ожидается дата."},
      {"'", "' is not a valid time", "Неверное значение \"", "\": ожидается время."},
      {"'", "' is not a valid GUID value", "Неверное значение \"", "\": ожидается идентификатор."},
      {"Cannot read the filter '", "' at character", "Условие отбора \"", "\" не удаётся разобрать."},
      {"Class ", " not found", "Неизвестный класс ", " в тексте формы или сценария."},
      {"Resource ", " not found", "Не найден текст формы ", "."},
      {"Field '", "' must have a value", "Поле \"", "\" должно быть заполнено."},
  };
  const std::string& m = E.Message();
  for (const TKnown& k : known) {
    const std::size_t head = m.find(k.Head);
    if (head == std::string::npos) continue;
    const std::size_t from = head + std::strlen(k.Head);
    const std::size_t tail = m.find(k.Tail, from);
    if (tail == std::string::npos || tail == from) continue;
    WriteLog(std::string(E.ClassName()) + ": " + m, "Внутренняя ошибка", 0, 0);
    return ExplainServerError(Context, k.Before + m.substr(from, tail - from) + k.After);
  }
  if (SaysInRussian(text)) return ExceptionText(Context, &E);
  const bool server = dynamic_cast<const ESqlError*>(&E) != nullptr;
  // The system's own texts (a script's run error, a dataset's, a conversion's) name what a
  // stored text got wrong and stand as they are; only the class library's inner workings and a
  // server's unexplained words are no words for the user.
  if (!server && !Internal(E)) return ExceptionText(Context, &E);
  WriteLog(std::string(E.ClassName()) + ": " + E.Message(), server ? "Сервер БД" : "Внутренняя ошибка", 0, 0);
  return ExplainServerError(Context, server ? kServerError : kInternalError);
}
}  // namespace

int ShowExceptionWarning(const std::string& Context, const Exception* E) {
  if (!E) return 0;
  DebugProc = DebugLog;
  LogLibraryLines(*E);
  return MessageBoxLogged(BoxExceptionText(Context, *E), kAttention, MB_ICONEXCLAMATION);
}

int ShowServerErrorWarning(const std::string& Context, const std::string& ServerText) {
  if (ServerText.empty()) return 0;
  DebugProc = DebugLog;
  LogLibraryLines(ServerText);
  return MessageBoxLogged(ExplainServerError(Context, ServerText), kAttention, MB_ICONEXCLAMATION);
}

int AskContinueAfterException(const std::string& Context, const Exception* E) {
  if (E) LogLibraryLines(*E);
  int answer = MessageBoxLogged((E ? BoxExceptionText(Context, *E) : Context) + "\r\nПродолжить выполнение программы?", "Прерывание!",
                                MB_YESNO | MB_ICONQUESTION);
  if (answer == IDNO) {
    if (TerminateHandler())
      TerminateHandler()();
    else
      TerminateApplication();
  }
  return answer;
}

std::string MsgDlgTypeText(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return msgtexts::smsgdlgwarning;
    case mtError: return msgtexts::smsgdlgerror;
    case mtInformation: return msgtexts::smsgdlginformation;
    case mtConfirmation: return msgtexts::smsgdlgconfirm;
    default: return Application ? Application->Title() : std::string();
  }
}

std::string MsgDlgButtonText(TMsgDlgBtn Button) {
  static const char* const texts[] = {
      msgtexts::smsgdlgyes,   msgtexts::smsgdlgno,    msgtexts::smsgdlgok,     msgtexts::smsgdlgcancel,
      msgtexts::smsgdlgabort, msgtexts::smsgdlgretry, msgtexts::smsgdlgignore, msgtexts::smsgdlgall,
      msgtexts::smsgdlgnotoall, msgtexts::smsgdlgyestoall, msgtexts::smsgdlghelp, msgtexts::smsgdlgclose};
  std::size_t i = std::size_t(Button);
  return i < std::size(texts) ? texts[i] : std::string();
}

void ApplyMsgDlgTexts(TForm* Dialog) {
  if (!Dialog) return;
  // The dialog names each button after its kind, in the order of the button type.
  static const char* const names[] = {"Yes", "No",       "OK",       "Cancel", "Abort", "Retry",
                                      "Ignore", "All", "NoToAll", "YesToAll", "Help", "Close"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (auto* c = Dialog->FindComponent(names[i]); c && c->InheritsFrom(TControl::StaticClass()))
      static_cast<TControl*>(c)->SetCaption(MsgDlgButtonText(TMsgDlgBtn(i)));
}

int ApplicationMessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  if (!Application) RaiseUnanswerable(Text, Caption);
  std::vector<TMsgDlgBtn> order;
  switch (Flags & 0xF) {
    case MB_OKCANCEL: order = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: order = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: order = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: order = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: order = {mbRetry, mbCancel}; break;
    default: order = {mbOK}; break;
  }
  TMsgDlgButtons buttons;
  for (auto b : order) buttons.Include(b);
  TMsgDlgType type = mtCustom;
  switch (Flags & 0xF0) {
    case MB_ICONSTOP: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case MB_ICONINFORMATION: type = mtInformation; break;
    default: break;
  }
  std::size_t defIndex = std::size_t((Flags >> 8) & 0xF);
  TForm* f = CreateMessageDialog(Text, type, buttons, order[defIndex < order.size() ? defIndex : 0]);
  f->SetCaption(Caption);
  ApplyMsgDlgTexts(f);
  FitMessageDialog(f);
  int r = RunDialog(f);
  return r == mrNone ? IDCANCEL : r;  // closed without a button
}

int MessageDialogLogged(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  if (!Application) RaiseUnanswerable(Msg, MsgDlgTypeText(DlgType));
  TForm* f = CreateMessageDialog(Msg, DlgType, Buttons);
  if (DlgType != mtCustom) f->SetCaption(MsgDlgTypeText(DlgType));
  ApplyMsgDlgTexts(f);
  FitMessageDialog(f);
  const std::string caption = f->Caption();
  int r = RunDialog(f);
  WriteLog(Msg, caption, 0, r);
  return r;
}

int ConfirmYesNoCancel(const std::string& Msg) { return MessageDialogLogged(Msg, mtConfirmation, mbYesNoCancel); }

int ConfirmYesNo(const std::string& Msg) { return MessageDialogLogged(Msg, mtConfirmation, mbYesNo); }

std::string ExceptionText(const std::string& Context, const Exception* E) {
  return E ? ExplainServerError(Context, ServerErrorText(*E)) : Context;
}

std::string ServerErrorText(const Exception& E) {
  if (const auto* sql = dynamic_cast<const ESqlError*>(&E))
    if (std::string explained = ExplainSqlState(*sql); !explained.empty()) return explained;
  return E.Message();
}

void ReplaceFirst(std::string& S, const std::string& Find, const std::string& Repl) {
  if (Find.empty()) return;
  std::size_t p = S.find(Find);
  if (p != std::string::npos) S.replace(p, Find.size(), Repl);
}

namespace {

constexpr const char* kServerUnreachable =
    "Сервер базы данных недоступен: он остановлен или связь с ним нарушена. Повторите действие позже; "
    "если это не поможет, обратитесь к системному администратору";
constexpr const char* kConnectionBroken =
    "Связь с сервером базы данных прервалась. Повторите действие: соединение будет восстановлено";

// The client library's words (PostgreSQL's libpq answers in English whatever the user's language)
// for a server that cannot be reached and for a line that broke under work.
const std::pair<const char*, const char*> kConnectionPhrases[] = {
    {"failed: Connection refused", kServerUnreachable},
    {"failed: No such file or directory", kServerUnreachable},
    {"could not connect to server", kServerUnreachable},
    {"the database system is shutting down", kServerUnreachable},
    {"the database system is starting up", kServerUnreachable},
    {"the database system is in recovery mode", kServerUnreachable},
    {"the database system is not", kServerUnreachable},
    {"could not translate host name", kServerUnreachable},
    {"No route to host", kServerUnreachable},
    {"Network is unreachable", kServerUnreachable},
    {"server closed the connection unexpectedly", kConnectionBroken},
    {"terminating connection due to", kConnectionBroken},
    {"terminating connection because of", kConnectionBroken},
    {"no connection to the server", kConnectionBroken},
    {"could not receive data from server", kConnectionBroken},
    {"could not send data to server", kConnectionBroken},
    {"SSL connection has been closed unexpectedly", kConnectionBroken},
    {"SSL SYSCALL error", kConnectionBroken},
    {"connection to server was lost", kConnectionBroken},
    {"The server did not answer", kConnectionBroken},
};

}  // namespace

std::string ExplainConnectionFailure(const std::string& ServerText) {
  std::size_t first = std::string::npos;
  const char* explanation = nullptr;
  for (auto [phrase, text] : kConnectionPhrases)
    if (std::size_t p = ServerText.find(phrase); p < first) {
      first = p;
      explanation = text;
    }
  if (!explanation) return {};
  // What stands on lines before the library's own is ours and already says what happened (a
  // lost transaction, a save whose outcome is unknown); the library's lines are dropped.
  const std::size_t line = ServerText.rfind('\n', first);
  std::string head = line == std::string::npos ? std::string() : ServerText.substr(0, line);
  while (!head.empty() && (head.back() == ':' || head.back() == ' ' || head.back() == '\r' || head.back() == '\n'))
    head.pop_back();
  return head.empty() ? std::string(explanation) : head;
}

std::string ExplainServerError(const std::string& Context, const std::string& Text) {
  std::string r = Context;
  if (Text.empty()) return r;
  const std::string connection = ExplainConnectionFailure(Text);
  const std::string& ServerText = connection.empty() ? Text : connection;
  if (r.empty()) {
    r = ServerText;
  } else {
    std::size_t p = Pos(":", r);
    if (p == 0)
      r = r + "\r\n" + ServerText;
    else
      r = Copy(r, 1, std::ptrdiff_t(p + 1)) + " " + ServerText;  // characters, not bytes
  }
  static const std::pair<const char*, const char*> phrases[] = {
      {"[Microsoft][ODBC SQL Server Driver][SQL Server]", "Сервер БД: "},
      {"[Microsoft][ODBC SQL Server Driver]", "Сервер БД: "},
      {"Timeout expired", "Время ожидания истекло\r(возможно, задан слишком сложный запрос)"},
      {"Lock request time out period exceeded",
       "Время ожидания истекло\r(возможно, другой пользователь измененяет те же данные, что и Вы)"},
      {"Login failed for user", "Отказано в доступе пользователю"},
      {"[DBNETLIB]ConnectionWrite (send())", "Ошибка связи, обратитесь к системному администратору"},
  };
  for (auto [find, repl] : phrases) ReplaceFirst(r, find, repl);
  return r;
}

namespace {

// The server's own words in Russian: the values it quotes (a name, what the user typed) are the
// user's, and may be Russian in an English message.
bool SaysInRussian(const std::string& S) {
  bool quoted = false;
  for (std::size_t i = 0; i + 1 < S.size(); ++i) {
    const auto lead = static_cast<unsigned char>(S[i]), next = static_cast<unsigned char>(S[i + 1]);
    if (lead == '"') quoted = !quoted;
    else if (!quoted && lead >= 0xD0 && lead <= 0xD3 && (next & 0xC0) == 0x80) return true;  // U+0400..U+04FF
  }
  return false;
}

// " \"name\"" when the server named it.
std::string Quoted(const std::string& Name) { return Name.empty() ? std::string() : " \"" + Name + "\""; }

// " (таблица name)" when the server named it.
std::string OfTable(const std::string& Table) { return Table.empty() ? std::string() : " (таблица " + Table + ")"; }

// The server quotes the value it could not take after the message's colon; a long one is cut.
std::string QuotedValue(const std::string& Primary) {
  const std::size_t open = Primary.find(": \"");
  const std::size_t close = Primary.rfind('"');
  if (open == std::string::npos || close == std::string::npos || close < open + 3) return {};
  std::string value = Primary.substr(open + 3, close - open - 3);
  const std::string cut = Copy(value, 1, 60);
  return " \"" + (cut.size() < value.size() ? cut + "…" : cut) + "\"";
}

// What the server's type name ("for type integer: ...", "... for type integer") asks for.
std::string ExpectedKind(const std::string& Primary) {
  const std::size_t p = Primary.find("for type ");
  if (p == std::string::npos) return {};
  std::string type = Primary.substr(p + 9);
  type = type.substr(0, type.find(':'));
  static const std::pair<const char*, const char*> kinds[] = {
      {"smallint", "целое число"}, {"integer", "целое число"}, {"bigint", "целое число"},
      {"numeric", "число"}, {"real", "число"}, {"double precision", "число"}, {"money", "число"},
      {"date", "дата"}, {"timestamp", "дата и время"}, {"time", "время"}, {"interval", "промежуток времени"},
      {"boolean", "логическое значение (да или нет)"}, {"uuid", "идентификатор"},
  };
  for (auto [name, kind] : kinds)
    if (type.rfind(name, 0) == 0) return kind;
  return {};
}

// The character limit of "value too long for type character varying(10)".
std::string LengthLimit(const std::string& Primary) {
  const std::size_t close = Primary.rfind(')');
  const std::size_t open = Primary.rfind('(', close);
  if (close == std::string::npos || open == std::string::npos || close == open + 1) return {};
  const std::string n = Primary.substr(open + 1, close - open - 1);
  return n.find_first_not_of("0123456789") == std::string::npos && n.size() < 10 ? n : std::string();
}

// "permission denied for table payments": the object, in Russian, when its kind is one we know.
std::string RefusedObject(const std::string& Primary) {
  static const std::string head = "permission denied for ";
  if (Primary.rfind(head, 0) != 0) return {};
  const std::string rest = Primary.substr(head.size());
  static const std::pair<const char*, const char*> kinds[] = {
      {"table ", "к таблице "},     {"view ", "к представлению "},      {"materialized view ", "к представлению "},
      {"sequence ", "к последовательности "}, {"function ", "к функции "}, {"procedure ", "к процедуре "},
      {"routine ", "к процедуре "}, {"schema ", "к схеме "},            {"database ", "к базе данных "},
  };
  for (auto [kind, russian] : kinds)
    if (rest.rfind(kind, 0) == 0 && rest.size() > std::strlen(kind)) return std::string(" ") + russian + rest.substr(std::strlen(kind));
  return {};
}

}  // namespace

std::string ExplainSqlState(const ESqlError& E) {
  const std::string& state = E.SqlState();
  // The detail that follows the main line quotes the row's values unquoted ("Key (name)=(...)").
  const std::string primary =
      E.ServerMessage().empty() ? E.Message().substr(0, E.Message().find('\n')) : E.ServerMessage();
  if (state.size() != 5 || SaysInRussian(primary)) return {};
  if (state == "23505")
    return "Такое значение уже есть: нарушено ограничение уникальности" + Quoted(E.Constraint()) + OfTable(E.Table()) + ".";
  if (state == "23503") {
    // A row still referred to, or a reference to a row that is not there.
    if (primary.rfind("update or delete", 0) == 0)
      return "Запись нельзя удалить или изменить: на неё ссылаются другие записи" +
             (E.Table().empty() ? std::string() : " таблицы " + E.Table()) +
             (E.Constraint().empty() ? std::string() : " (ограничение \"" + E.Constraint() + "\")") + ".";
    return "Указанной записи нет: нарушено ограничение внешнего ключа" + Quoted(E.Constraint()) + OfTable(E.Table()) + ".";
  }
  if (state == "23502") return "Не заполнено обязательное поле" + Quoted(E.Column()) + OfTable(E.Table()) + ".";
  if (state == "23514")
    return "Значение не прошло проверку: нарушено ограничение" + Quoted(E.Constraint()) + OfTable(E.Table()) + ".";
  if (state == "42501") return "Недостаточно прав: сервер отказал в доступе" + RefusedObject(primary) + ".";
  if (state == "42883") {
    // "function fp_session_u(unknown) does not exist": the name the client called.
    static const std::string head = "function ", tail = " does not exist";
    std::string name;
    if (primary.rfind(head, 0) == 0 && primary.size() > head.size() + tail.size() &&
        primary.compare(primary.size() - tail.size(), tail.size(), tail) == 0)
      name = " " + primary.substr(head.size(), primary.size() - head.size() - tail.size());
    return "Сервер не нашёл функцию" + name + ": её нет с такими параметрами или она недоступна пользователю.";
  }
  if (state == "57014")
    return primary.find("timeout") != std::string::npos
               ? "Время ожидания истекло: запрос выполнялся слишком долго, и сервер прервал его."
               : "Выполнение запроса прервано.";
  // A login past the connections the server gives one user, or all users together.
  if (state == "53300")
    return primary.find("for role") != std::string::npos
               ? "Сервер отказал в подключении: у пользователя уже открыто столько сеансов, сколько сервер "
                 "разрешает одному пользователю. Закройте лишние окна программы и повторите вход."
               : "Сервер отказал в подключении: к нему подключено столько пользователей, сколько он "
                 "разрешает. Повторите вход позже.";
  if (state == "55P03")
    return "Время ожидания истекло: данные заняты другим пользователем (возможно, он изменяет те же данные, что и "
           "Вы). Повторите действие позже.";
  if (state == "40P01")
    return "Действие не выполнено: оно встретилось с действием другого пользователя над теми же данными "
           "(взаимная блокировка). Повторите его.";
  if (state == "40001")
    return "Действие не выполнено: другой пользователь в это же время изменил те же данные. Повторите его.";
  if (state == "22001") {
    const std::string n = LengthLimit(primary);
    return n.empty() ? "Слишком длинное значение для поля."
                     : "Слишком длинное значение: поле вмещает не более " + n + " символов.";
  }
  if (state == "22P02" || state == "22007") {
    const std::string kind = ExpectedKind(primary);
    return "Неверное значение" + QuotedValue(primary) + (kind.empty() ? std::string() : ": ожидается " + kind) + ".";
  }
  if (state == "22008") return "Неверная дата или время" + QuotedValue(primary) + ".";
  if (state == "22003") return "Число вне допустимых пределов для поля.";
  // A statement of the transaction failed before: the server ignores the rest and commits nothing.
  if (state == "25P02")
    return "Изменения не сохранены: одна из команд транзакции завершилась ошибкой, и сервер отменил всю "
           "транзакцию. Повторите действие.";
  return {};
}

void WriteLog(const std::string& Text, const std::string& Caption, int Code, int Answer) {
  try {
    if (LogFileName == " ") {
      // Not in the shared folder itself: another user could take the fixed name first.
      std::string dir = UserTempDir();
      if (dir.empty()) {
        LogFileName.clear();
      } else {
        LogStartTime = Now();
        LogFileName = IncludeTrailingPathDelimiter(dir) + "QORLog" + FormatDateTime("dd", LogStartTime) + ".Log";
      }
    }
    if (LogFileName.empty()) return;
    // In the shared temporary folder: a link, a named pipe or another user's file at the name is
    // not ours to write (and a pipe must not block the program).
    int fd = OpenOwnFile(LogFileName, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return;
    }
    if (LogStartTime - ModificationTime(st) >= 5.0 && ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return;
    }
    std::string line = Format("#%d. %s : %s : %s (%d -> %d)",
                              {GetProcessID(), FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", Now()), Caption, Text,
                               Code, Answer}) +
                       "\n";
    WriteAll(fd, line);
    ::close(fd);
  } catch (...) {
    // Logging never raises.
  }
}

void NoDebug(const char*) {}

void DebugLog(const char* Text) { WriteLog(Text ? Text : "", "Debug", 0, 0); }

void LogText(const std::string& Text, const std::string& Caption) { WriteLog(Text, Caption, 0, 0); }

bool IsDebugOn() { return DebugProc != NoDebug; }

void InitQorMessagesUnit() {
  DebugProc = NoDebug;
  SetMessageBoxHandler(ApplicationMessageBox);
  SetTerminateHandler(TerminateApplication);
  MsgFormatSettings = FormatSettings;
}

}  // namespace qor
