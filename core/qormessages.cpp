#include "core/qormessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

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

int ShowBox(const std::string& Text, const std::string& Caption, int Flags) {
  if (!BoxHandler()) throw EInvalidOperation("A message box nobody can answer: " + Caption + ": " + Text);
  return BoxHandler()(Text, Caption, Flags);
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

void ShowMessage(const std::string& Text) { ShowBox(Text, "", MB_OK); }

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

int ShowExceptionWarning(const std::string& Context, const Exception* E) {
  if (!E) return 0;
  DebugProc = DebugLog;
  return MessageBoxLogged(ExceptionText(Context, E), kAttention, MB_ICONEXCLAMATION);
}

int ShowServerErrorWarning(const std::string& Context, const std::string& ServerText) {
  if (ServerText.empty()) return 0;
  DebugProc = DebugLog;
  return MessageBoxLogged(ExplainServerError(Context, ServerText), kAttention, MB_ICONEXCLAMATION);
}

int AskContinueAfterException(const std::string& Context, const Exception* E) {
  int answer = MessageBoxLogged(ExceptionText(Context, E) + "\r\nПродолжить выполнение программы?", "Прерывание!",
                                MB_YESNO | MB_ICONQUESTION);
  if (answer == IDNO) {
    if (TerminateHandler())
      TerminateHandler()();
    else
      std::exit(1);
  }
  return answer;
}

std::string ExceptionText(const std::string& Context, const Exception* E) {
  return E ? ExplainServerError(Context, E->Message()) : Context;
}

void ReplaceFirst(std::string& S, const std::string& Find, const std::string& Repl) {
  if (Find.empty()) return;
  std::size_t p = S.find(Find);
  if (p != std::string::npos) S.replace(p, Find.size(), Repl);
}

std::string ExplainServerError(const std::string& Context, const std::string& ServerText) {
  std::string r = Context;
  if (ServerText.empty()) return r;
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

void WriteLog(const std::string& Text, const std::string& Caption, int Code, int Answer) {
  try {
    if (LogFileName == " ") {
      std::string dir = GetTempDir();
      if (dir.empty()) {
        LogFileName.clear();
      } else {
        LogStartTime = Now();
        LogFileName = IncludeTrailingPathDelimiter(dir) + "QORLog" + FormatDateTime("dd", LogStartTime) + ".Log";
      }
    }
    if (LogFileName.empty()) return;
    int fd = ::open(LogFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      ::close(fd);  // not ours to write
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
  MsgFormatSettings = FormatSettings;
}

}  // namespace qor
