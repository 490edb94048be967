/*
 * Checks how errors and questions reach the user and the log. Server texts are turned into Russian
 * sentences, boxes go through a replaceable handler, and an answered box adds an entry with its
 * flags and answer to the day's log file. The text tests call the explaining functions directly;
 * LogFixture gives the log a fresh folder and answers boxes from a queue, and RealBoxFixture
 * replaces that queue with real dialogs pressed by the harness. The log name, debug hook, box
 * handler and environment belong to the whole process, so the fixtures set them before a test and
 * put them back after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <future>

#include "core/qormessages.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "tests/testing/errors.h"
#include "tests/testing/timefactor.h"

namespace qor::test {
namespace {

// A fresh temporary folder for the log, scripted answers for the boxes, and the globals restored.
class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmp = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    char pattern[] = "qorlogXXXXXX";
    // mkdtemp writes the chosen letters over the six X's, so it needs a modifiable string, and Dir
    // is taken from it only after the call.
    std::string templ = IncludeTrailingPathDelimiter(tmp) + pattern;
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    Dir = templ;
    const char* old = std::getenv("TEMP");
    OldTemp = old ? old : "";
    // Kept apart from the value: a variable that was unset has to be removed again, not set to an
    // empty text.
    HadTemp = old != nullptr;
    ::setenv("TEMP", Dir.c_str(), 1);
    // Removed for the test because the tests expect the log's folder to be inside Dir.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    OldRuntime = runtime ? runtime : "";
    HadRuntime = runtime != nullptr;
    ::unsetenv("XDG_RUNTIME_DIR");
    // A single blank means that no name has been chosen yet; the first write puts the day's name
    // here. An empty string is different: it means no log for this run.
    LogFileName = " ";
    // Records each box and answers from the front of the queue, or with IDOK once the queue is
    // empty. It captures the fixture, so TearDown must put the former handler back before the
    // fixture goes.
    SavedBox = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, int flags) {
      Shown.push_back({text, caption, flags});
      if (Answers.empty()) return IDOK;
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(SavedBox);
    // Showing a failure switches the debug hook on for the whole process; later tests need it off.
    DebugProc = NoDebug;
    LogFileName = " ";
    if (HadTemp)
      ::setenv("TEMP", OldTemp.c_str(), 1);
    else
      ::unsetenv("TEMP");
    // Nothing to do when the variable was not there before, since SetUp has already removed it.
    if (HadRuntime) ::setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
    std::string cmd = "rm -rf '" + Dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // The name holds only the day of the month, such as QORLog05.Log on the fifth, so it comes round
  // again every month. That is why an old file under the same name has to be replaced rather than
  // continued.
  std::string ExpectedLogName() const {
    // In this user's own folder inside the temporary one.
    return UserTempDir() + "QORLog" + FormatDateTime("dd", Now()) + ".Log";
  }
  // Needs a write first, because LogFileName is only a blank until then. It returns lines of the
  // file, not entries: a logged text with a line break takes up two or more of them.
  std::vector<std::string> LogLines() const {
    TStringList l;
    l.LoadFromFile(LogFileName);
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i));
    return r;
  }
  // Moves both the access and the modification time back by a number of days, cut to whole
  // seconds: 5.0 days is 432000 seconds before now.
  static void SetAge(const std::string& file, double days) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - std::time_t(days * 86400.0);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }

  // One box exactly as the handler received it.
  struct Box {
    std::string text, caption;
    int flags;
  };
  std::string Dir, OldTemp, OldRuntime;
  bool HadTemp = false, HadRuntime = false;
  // Used from front to back; a test lists only the answers it cares about.
  std::deque<int> Answers;
  std::vector<Box> Shown;
  TMessageBoxFunc SavedBox;
};

// A context with a colon is cut after the one character that follows the colon, then a blank and
// the server's text are added. "Ошибка: при записи" becomes "Ошибка: ", then " X". Without a colon
// the two parts are joined by a line break, and if either is empty the other stands alone.
TEST(ServerErrors, ContextAndServerTextAreJoined) {
  EXPECT_EQ(ExplainServerError("Ошибка: при записи", "X"), "Ошибка:  X");  // the blank kept, a second added
  EXPECT_EQ(ExplainServerError("Запись", "X"), "Запись\r\nX");
  EXPECT_EQ(ExplainServerError("", "X"), "X");
  EXPECT_EQ(ExplainServerError("Запись", ""), "Запись");
  // The cut counts characters: a Cyrillic letter after the colon stays whole.
  EXPECT_EQ(ExplainServerError("Таблица:Ж остальное", "X"), "Таблица:Ж X");
  // A Cyrillic letter takes two bytes in UTF-8; a cut one byte after the colon would leave half of
  // it.
  EXPECT_TRUE(IsValidUtf8(ExplainServerError("Я:Я", "X")));
}

// The driver's bracketed prefixes become "Сервер БД: ", and a known phrase inside the text is
// replaced where it stands, so the user name after a failed login survives. Only the first
// occurrence of a phrase is replaced: the second "Timeout expired" stays in English.
TEST(ServerErrors, KnownPhrasesAreExplainedOnce) {
  EXPECT_EQ(ExplainServerError("", "[Microsoft][ODBC SQL Server Driver][SQL Server]Timeout expired"),
            "Сервер БД: Время ожидания истекло\r(возможно, задан слишком сложный запрос)");
  EXPECT_EQ(ExplainServerError("", "Lock request time out period exceeded"),
            "Время ожидания истекло\r(возможно, другой пользователь измененяет те же данные, что и Вы)");
  EXPECT_EQ(ExplainServerError("", "[Microsoft][ODBC SQL Server Driver]Login failed for user 'sa'"),
            "Сервер БД: Отказано в доступе пользователю 'sa'");
  EXPECT_EQ(ExplainServerError("", "[DBNETLIB]ConnectionWrite (send())."),
            "Ошибка связи, обратитесь к системному администратору.");
  EXPECT_EQ(ExplainServerError("", "Timeout expired; Timeout expired"),
            "Время ожидания истекло\r(возможно, задан слишком сложный запрос); Timeout expired");
  std::string s = "abcabc";
  // Changes the string in place and only once: the first "bc" of "abcabc" goes and the second
  // stays. Text that does not occur leaves the string as it was.
  ReplaceFirst(s, "bc", "X");
  EXPECT_EQ(s, "aXabc");
  ReplaceFirst(s, "zz", "Y");
  EXPECT_EQ(s, "aXabc");
  Exception e("Timeout expired");
  // With no exception there is nothing to explain, and the context comes back alone.
  EXPECT_EQ(ExceptionText("Ctx", nullptr), "Ctx");
  EXPECT_EQ(ExceptionText("", &e), "Время ожидания истекло\r(возможно, задан слишком сложный запрос)");
}

// libpq's words for a server that is down or a line that broke never reach the user: the box
// says it in Russian; what our own layer said before them (a lost transaction) stays.
TEST(ServerErrors, TheClientLibrarysConnectionTextsAreExplainedInRussianOnly) {
  const std::string down = "Сервер базы данных недоступен";
  const std::string broken = "Связь с сервером базы данных прервалась";
  const std::string lost = "Связь с сервером прервалась: сервер отменил незавершённую транзакцию";
  // Starts is only the beginning of the expected text; the loop checks the rest by the English
  // words that must be gone.
  struct Case {
    const char* Server;
    std::string Starts;
  } cases[] = {
      {"Cannot connect to PostgreSQL: connection to server on socket \"/tmp/db/.s.PGSQL.5432\" failed: No such "
       "file or directory\n\tIs the server running locally and accepting connections on that socket?",
       down},
      {"Cannot connect to PostgreSQL: connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n"
       "\tIs the server running on that host and accepting TCP/IP connections?",
       down},
      {"Cannot connect to PostgreSQL: connection to server on socket \"/s\" failed: FATAL:  the database system is "
       "shutting down",
       down},
      {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n\tbefore "
       "or while processing the request.",
       broken},
      {"terminating connection due to administrator command", broken},
      {"no connection to the server", broken},
      {"Связь с сервером прервалась: сервер отменил незавершённую транзакцию, ничего из неё не сохранено:\n"
       "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally",
       lost},
  };
  for (const Case& c : cases) {
    const std::string shown = ExplainServerError("", c.Server);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(shown.rfind(c.Starts, 0), 0u) << c.Server << "\n -> " << shown;
    for (const char* english : {"server", "PostgreSQL", "connection", "socket", "refused"})
      EXPECT_EQ(shown.find(english), std::string::npos) << shown;
  }
  // Joined with the caller's context as any server text.
  EXPECT_EQ(ExplainServerError("Не удалось подключиться к серверу базы данных", cases[1].Server),
            "Не удалось подключиться к серверу базы данных\r\n" + ExplainConnectionFailure(cases[1].Server));
  // Other server texts are left as they are.
  EXPECT_EQ(ExplainServerError("", "Нет прав на изменение"), "Нет прав на изменение");
  // An empty result says that the text is not about the connection, and such a text is then left
  // to the other explanations.
  EXPECT_EQ(ExplainConnectionFailure("duplicate key value violates unique constraint"), "");
}

// A server error of a kind the user can act on is told by its SQLSTATE in one Russian sentence
// naming what the server names; texts raised in Russian and unknown states pass as they came.
TEST(ServerErrors, PostgreSQLsOwnErrorsAreToldInRussianByTheirState) {
  // One state may lead to several sentences, chosen by the server's primary message. Under 23503
  // an insert or update means that the record referred to is missing, while an update or delete
  // means that other records still refer to this one. Likewise 57014 separates a timeout from a
  // user's request, and 53300 one role's limit from that of the whole server.
  struct Case {
    const char* State;
    const char* Primary;
    // These three names are optional: the second 23505 row leaves them empty, and its sentence
    // then drops both the quoted constraint and the table in brackets.
    const char* Table;
    const char* Column;
    const char* Constraint;
    const char* Shown;
  } cases[] = {
      {"23505", "duplicate key value violates unique constraint \"clients_name_key\"", "clients", "", "clients_name_key",
       "Такое значение уже есть: нарушено ограничение уникальности \"clients_name_key\" (таблица clients)."},
      {"23505", "duplicate key value violates unique constraint", "", "", "",
       "Такое значение уже есть: нарушено ограничение уникальности."},
      {"23503", "insert or update on table \"orders\" violates foreign key constraint \"orders_clientid_fkey\"",
       "orders", "", "orders_clientid_fkey",
       "Указанной записи нет: нарушено ограничение внешнего ключа \"orders_clientid_fkey\" (таблица orders)."},
      {"23503",
       "update or delete on table \"clients\" violates foreign key constraint \"orders_clientid_fkey\" on table "
       "\"orders\"",
       "orders", "", "orders_clientid_fkey",
       "Запись нельзя удалить или изменить: на неё ссылаются другие записи таблицы orders (ограничение "
       "\"orders_clientid_fkey\")."},
      {"23502", "null value in column \"name\" of relation \"clients\" violates not-null constraint", "clients", "name",
       "", "Не заполнено обязательное поле \"name\" (таблица clients)."},
      {"23514", "new row for relation \"clients\" violates check constraint \"clients_name_check\"", "clients", "",
       "clients_name_check",
       "Значение не прошло проверку: нарушено ограничение \"clients_name_check\" (таблица clients)."},
      {"42501", "permission denied for table payments", "", "", "",
       "Недостаточно прав: сервер отказал в доступе к таблице payments."},
      {"42501", "permission denied for function sf_next", "", "", "",
       "Недостаточно прав: сервер отказал в доступе к функции sf_next."},
      {"42501", "must be owner of table clients", "", "", "", "Недостаточно прав: сервер отказал в доступе."},
      {"57014", "canceling statement due to statement timeout", "", "", "",
       "Время ожидания истекло: запрос выполнялся слишком долго, и сервер прервал его."},
      {"57014", "canceling statement due to user request", "", "", "", "Выполнение запроса прервано."},
      // A login past the server's limits: the role's own, and the server's as a whole.
      {"53300",
       "connection to server on socket \"/run/qor/.s.PGSQL.5432\" failed: FATAL:  too many connections for role "
       "\"petrov\"",
       "", "", "",
       "Сервер отказал в подключении: у пользователя уже открыто столько сеансов, сколько сервер разрешает одному "
       "пользователю. Закройте лишние окна программы и повторите вход."},
      {"53300", "FATAL:  sorry, too many clients already", "", "", "",
       "Сервер отказал в подключении: к нему подключено столько пользователей, сколько он разрешает. Повторите вход "
       "позже."},
      {"55P03", "canceling statement due to lock timeout", "", "", "",
       "Время ожидания истекло: данные заняты другим пользователем (возможно, он изменяет те же данные, что и Вы). "
       "Повторите действие позже."},
      {"40P01", "deadlock detected", "", "", "",
       "Действие не выполнено: оно встретилось с действием другого пользователя над теми же данными (взаимная "
       "блокировка). Повторите его."},
      {"40001", "could not serialize access due to concurrent update", "", "", "",
       "Действие не выполнено: другой пользователь в это же время изменил те же данные. Повторите его."},
      {"22001", "value too long for type character varying(10)", "", "", "",
       "Слишком длинное значение: поле вмещает не более 10 символов."},
      {"22001", "value too long for type character varying", "", "", "", "Слишком длинное значение для поля."},
      {"22P02", "invalid input syntax for type integer: \"12а\"", "", "", "",
       "Неверное значение \"12а\": ожидается целое число."},
      {"22P02", "invalid input syntax for type numeric: \"\"", "", "", "", "Неверное значение \"\": ожидается число."},
      {"22P02", "invalid input syntax for type json", "", "", "", "Неверное значение."},
      {"22007", "invalid input syntax for type date: \"вчера\"", "", "", "",
       "Неверное значение \"вчера\": ожидается дата."},
      {"22007", "invalid input syntax for type timestamp: \"x\"", "", "", "",
       "Неверное значение \"x\": ожидается дата и время."},
      {"22008", "date/time field value out of range: \"31.02.2024\"", "", "", "",
       "Неверная дата или время \"31.02.2024\"."},
      {"22003", "value \"99999999999\" is out of range for type integer", "", "", "",
       "Число вне допустимых пределов для поля."},
      // The server's own text, and the drivers' when COMMIT of a failed transaction answers ROLLBACK.
      {"25P02", "current transaction is aborted, commands ignored until end of transaction block", "", "", "",
       "Изменения не сохранены: одна из команд транзакции завершилась ошибкой, и сервер отменил всю транзакцию. "
       "Повторите действие."},
      {"25P02", "The transaction was rolled back by the server because a statement in it failed; nothing was committed",
       "", "", "",
       "Изменения не сохранены: одна из команд транзакции завершилась ошибкой, и сервер отменил всю транзакцию. "
       "Повторите действие."},
  };
  for (const Case& c : cases) {
    // The row's values in the detail and the value the server quotes may well be Russian.
    ESqlError e(std::string(c.Primary) + "\nKey (name)=(Альфа) already exists.", c.State, c.Primary);
    // The names are handed over apart from the message, whose detail line holds Russian text that
    // must not make the whole error pass for a Russian one.
    e.SetObjects(c.Table, c.Column, c.Constraint, "");
    // The same sentence must come out by three ways: from the state alone, through ExceptionText
    // without a context, and after a context joined by a line break.
    EXPECT_EQ(ExplainSqlState(e), c.Shown) << c.State << " " << c.Primary;
    EXPECT_EQ(ExceptionText("", &e), c.Shown);
    EXPECT_EQ(ExceptionText("Ошибка сохранения", &e), std::string("Ошибка сохранения\r\n") + c.Shown);
  }
  // A value the server quotes is cut, on a character, past sixty characters.
  const std::string longValue(100, 'x');
  ESqlError wide("", "22P02", "invalid input syntax for type integer: \"ю" + longValue + "\"");
  // Sixty characters are kept: "ю" and 59 of the hundred x's, then the ellipsis. As "ю" is two
  // bytes long, counting bytes would have kept one x fewer.
  EXPECT_EQ(ExplainSqlState(wide), "Неверное значение \"ю" + longValue.substr(0, 59) + "…\": ожидается целое число.");

  // Our own procedures raise Russian texts, under their own state or a standard one: as they are.
  for (const char* state : {"P0001", "23505", "42501"}) {
    // A primary message in Russian wins over the state: even under 23505 the explanation is empty,
    // and the procedure's own words are shown.
    ESqlError own("Клиент с номером 7 уже есть", state, "Клиент с номером 7 уже есть");
    EXPECT_EQ(ExplainSqlState(own), "");
    EXPECT_EQ(ExceptionText("", &own), "Клиент с номером 7 уже есть");
  }
  ESqlError noPrimary("duplicate key value violates unique constraint \"k\"\nKey (name)=(Альфа) already exists.",
                      "23505");
  // Without a primary message the state still selects the sentence. The constraint "k" is not
  // picked out of the message, because no object names were set.
  EXPECT_EQ(ExplainSqlState(noPrimary), "Такое значение уже есть: нарушено ограничение уникальности.");
  // Unknown states, an error without one and any other exception keep their message.
  ESqlError unknown("relation \"nosuch\" does not exist", "42P01", "relation \"nosuch\" does not exist");
  EXPECT_EQ(ExceptionText("", &unknown), "relation \"nosuch\" does not exist");
  // The words match a known error, but with no SQLSTATE they are not recognised by their text.
  ESqlError stateless("duplicate key value violates unique constraint \"k\"");
  EXPECT_EQ(ExceptionText("", &stateless), stateless.Message());
  // The same words in an exception that is no ESqlError, and so carries no state, pass unchanged
  // as well.
  EDatabaseError plain("duplicate key value violates unique constraint \"k\"");
  EXPECT_EQ(ExceptionText("", &plain), plain.Message());
  EXPECT_EQ(ServerErrorText(plain), plain.Message());
}

// The box says it in Russian; the server's own words, detail and all, go to the log.
TEST_F(LogFixture, AnExplainedServerErrorIsLoggedAsItCame) {
  // The message is the primary text plus a detail line, and the primary text is given again on its
  // own, as the driver supplies it.
  ESqlError e("duplicate key value violates unique constraint \"clients_pkey\"\nKey (id)=(1) already exists.", "23505",
              "duplicate key value violates unique constraint \"clients_pkey\"");
  e.SetObjects("clients", "", "clients_pkey", "");
  ShowExceptionWarning("", &e);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].text, "Такое значение уже есть: нарушено ограничение уникальности \"clients_pkey\" (таблица clients).");
  auto lines = LogLines();  // the server's text keeps its line break
  // Two lines for the server's two-line text and one for the box.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(EndsText(" : Сервер БД : duplicate key value violates unique constraint \"clients_pkey\"", lines[0]))
      << lines[0];
  // An entry ends with its flags and answer in brackets, here after its second line. Both are 0
  // when a text is logged without a box.
  EXPECT_EQ(lines[1], "Key (id)=(1) already exists. (0 -> 0)");
  // 48 is 0x30, the warning icon with a single OK button, and 1 is IDOK.
  EXPECT_TRUE(EndsText(" : Внимание! : " + Shown[0].text + " (48 -> 1)", lines[2])) << lines[2];
  // A report's run log takes the text from the same place, and logs it the same way.
  EXPECT_EQ(ShownExceptionText(e), Shown[0].text);
  // The three lines from before and two more for the server's text; no box was shown, so there is
  // no box entry.
  EXPECT_EQ(LogLines().size(), 5u);
  // A text shown as it came is not written twice.
  ESqlError own("Клиент с номером 1 уже есть", "23505", "Клиент с номером 1 уже есть");
  EXPECT_EQ(ShownExceptionText(own), own.Message());
  // Still five: the text was shown unchanged, so there was no hidden original to keep.
  EXPECT_EQ(LogLines().size(), 5u);
}

// The library's own line goes to the log, beside the explained box.
TEST_F(LogFixture, AnExplainedConnectionTextIsLoggedAsItCame) {
  Exception e("server closed the connection unexpectedly");
  ShowExceptionWarning("", &e);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].text.find("server"), std::string::npos) << Shown[0].text;
  const auto lines = LogLines();
  // One line for the library's text, then one for the box: the original is written before the box
  // is answered.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(EndsText(" : Сервер БД : server closed the connection unexpectedly (0 -> 0)", lines[0])) << lines[0];
  EXPECT_TRUE(EndsText(" : Внимание! : " + Shown[0].text + " (48 -> 1)", lines[1])) << lines[1];
}

TEST_F(LogFixture, EachBoxWritesOneLineWithItsFlagsAndAnswer) {
  // Three answers for five boxes: the two warnings at the end find the queue empty and get IDOK.
  Answers = {IDYES, IDNO, IDCANCEL};
  EXPECT_EQ(AskYesNo("Сохранить?"), IDYES);
  EXPECT_EQ(AskYesNoCancel("Выйти?"), IDNO);
  EXPECT_EQ(MessageBoxLogged("t", "c", 0x23), IDCANCEL);
  EXPECT_EQ(ShowWarning("w"), IDOK);
  EXPECT_EQ(ShowUserWarning("u"), IDOK);
  ASSERT_EQ(Shown.size(), 5u);
  EXPECT_EQ(Shown[0].caption, "Вопрос пользователю");
  // The Yes/No style 4 plus the question icon 0x20, which the log prints in decimal as 36. With
  // Cancel the style is 3, giving 0x23, or 35.
  EXPECT_EQ(Shown[0].flags, 0x24);
  EXPECT_EQ(Shown[1].flags, 0x23);
  EXPECT_EQ(Shown[3].caption, "Внимание!");
  EXPECT_EQ(Shown[3].flags, 0x30);
  EXPECT_EQ(Shown[4].caption, "Предупреждение пользователю");
  EXPECT_EQ(LogFileName, ExpectedLogName());
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 5u);
  // Each entry starts with the number of the process, so lines written by several running programs
  // can be told apart.
  std::string head = "#" + std::to_string(GetProcessID()) + ". ";
  EXPECT_TRUE(StartsText(head, lines[0])) << lines[0];
  EXPECT_TRUE(EndsText(" : Вопрос пользователю : Сохранить? (36 -> 6)", lines[0])) << lines[0];
  EXPECT_TRUE(EndsText(" (35 -> 7)", lines[1]));
  EXPECT_TRUE(EndsText(" : Внимание! : w (48 -> 1)", lines[3]));
  // "dd.mm.yyyy hh:nn:ss.zzz" after the process number.
  TDateTime stamp = 0;
  // Nineteen characters cover "dd.mm.yyyy hh:nn:ss"; the milliseconds after them are left out of
  // the parse.
  EXPECT_TRUE(TryStrToDateTime(lines[0].substr(head.size(), 19), stamp));
  struct stat st {};
  ASSERT_EQ(::stat(LogFileName.c_str(), &st), 0);
  // The mask drops the file-type bits; what remains lets only the file's owner read and write the
  // log.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The debug hook starts as one that writes nothing, and the first failure actually shown replaces
// it with one that logs.
TEST_F(LogFixture, FailuresSwitchTheDebugHookOn) {
  EXPECT_FALSE(IsDebugOn());
  DebugProc("not logged");
  // An empty server text or a null exception means that there was no failure: no box, a result of
  // 0, and the hook stays off.
  EXPECT_EQ(ShowServerErrorWarning("Ctx", ""), 0);
  EXPECT_EQ(ShowExceptionWarning("Ctx", nullptr), 0);
  EXPECT_TRUE(Shown.empty());
  EXPECT_FALSE(IsDebugOn());
  Exception e("Login failed for user");
  ShowExceptionWarning("Вход:", &e);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].text, "Вход: Отказано в доступе пользователю");  // ":" then the next character (none)
  EXPECT_EQ(Shown[0].flags, 0x30);
  EXPECT_TRUE(IsDebugOn());
  DebugProc("trace");
  LogText("plain", "Cap");
  auto lines = LogLines();
  // The warning box, the trace and the plain text. The first DebugProc call left no line, because
  // the hook was still off.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(EndsText(" : Debug : trace (0 -> 0)", lines[1]));
  EXPECT_TRUE(EndsText(" : Cap : plain (0 -> 0)", lines[2]));
}

TEST_F(LogFixture, DecliningToContinueEndsTheApplication) {
  int terminated = 0;
  // The handler counts instead of ending the test program; the former one is returned and put back
  // at the end.
  TTerminateFunc saved = SetTerminateHandler([&] { ++terminated; });
  Exception e("сбой");
  Answers = {IDYES, IDNO};
  EXPECT_EQ(AskContinueAfterException("Ctx", &e), IDYES);
  EXPECT_EQ(terminated, 0);
  // IDYES left the counter at 0; only this IDNO asks for termination, and the answer is still
  // returned to the caller.
  EXPECT_EQ(AskContinueAfterException("Ctx", &e), IDNO);
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(Shown[0].text, "Ctx\r\nсбой\r\nПродолжить выполнение программы?");
  EXPECT_EQ(Shown[0].caption, "Прерывание!");
  EXPECT_EQ(Shown[0].flags, 0x24);
  SetTerminateHandler(saved);
}

// An internal error's English words (a component's name that clashed, a server's text that no
// explanation knows) reach the log, and the box says in Russian that the action failed; a text
// with Russian words, the user's own values quoted in an English one aside, is shown as it is.
TEST_F(LogFixture, AnInternalErrorIsToldInRussianAndItsEnglishLogged) {
  const std::string internal =
      "Внутренняя ошибка программы: действие не выполнено. Подробности записаны в журнал программы";
  const std::string server = "Сервер базы данных не выполнил действие. Подробности записаны в журнал программы";
  EComponentError clash("A component named MessageDlg already exists");
  ESqlError unknown("relation \"nosuch\" does not exist", "42P01", "relation \"nosuch\" does not exist");
  EDatabaseError quoted("Field \"ИМЯ\" not found");
  Exception own("Клиент с номером 7 уже есть");
  EConvertError typed("'abc' is not a valid integer value");
  EDatabaseError filter("People: Cannot read the filter 'A = = 1' at character 5: a field or a value expected");
  ESqlError missing("function fp_session_u(unknown) does not exist", "42883", "function fp_session_u(unknown) does not exist");
  // A Russian name inside the platform's English words: a list's required column, a typed value.
  EDatabaseError required("ObjTable: Field 'Наименование' must have a value");
  EConvertError typedRussian("'12абв' is not a valid floating point value");
  // Makes the log file exist. LogLines is called in the loop before the first box, when
  // LogFileName would otherwise still be a blank.
  LogText("начало", "Проба");
  struct Case {
    // Points to the exceptions declared above, which outlive the table.
    const Exception* e;
    // An empty logged text means that the message is shown as it is, so no separate line is
    // expected before the box's own.
    std::string context, box, logged;
  } cases[] = {
      {&clash, "", internal, "EComponentError: A component named MessageDlg already exists"},
      {&unknown, "Ошибка сохранения", "Ошибка сохранения\r\n" + server,
       "ESqlError: relation \"nosuch\" does not exist"},
      // A dataset's own text names what a stored text got wrong: it stands as it is.
      {&quoted, "", quoted.Message(), ""},
      {&own, "", own.Message(), ""},
      // What the user typed, and the name a stored text lacks, are kept in the Russian sentence.
      {&typed, "", "Неверное значение \"abc\": ожидается целое число.", "EConvertError: " + typed.Message()},
      {&filter, "", "Условие отбора \"A = = 1\" не удаётся разобрать.", "EDatabaseError: " + filter.Message()},
      {&missing, "",
       "Сервер не нашёл функцию fp_session_u(unknown): её нет с такими параметрами или она недоступна пользователю.",
       missing.Message()},
      {&required, "", "Поле \"Наименование\" должно быть заполнено.", "EDatabaseError: " + required.Message()},
      {&typedRussian, "", "Неверное значение \"12абв\": ожидается число.", "EConvertError: " + typedRussian.Message()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e->Message());
    Shown.clear();
    // Indexes start at 0, so the number of lines before the box is also the index of the first
    // line it adds.
    const std::size_t before = LogLines().size();
    ShowExceptionWarning(c.context, c.e);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].text, c.box);
    const auto lines = LogLines();
    // The English line before the box's own (a box's line breaks give lines of their own).
    ASSERT_GT(lines.size(), before);
    if (c.logged.empty()) {
      EXPECT_TRUE(EndsText(" : " + c.box + " (48 -> 1)", lines[before])) << lines[before];
    } else {
      EXPECT_TRUE(EndsText(" : " + c.logged + " (0 -> 0)", lines[before])) << lines[before];
    }
  }
  // The question of the exception hook says it the same way.
  Shown.clear();
  Answers = {IDYES};
  AskContinueAfterException("", &clash);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].text, internal + "\r\nПродолжить выполнение программы?");
}

// The age limit is checked from both sides: at 4.9 days the new line joins the old one, at 5.0 the
// file starts afresh.
TEST_F(LogFixture, AFileYoungerThanFiveDaysIsAppendedAnOlderOneReplaced) {
  const std::string name = ExpectedLogName();
  WriteFileText(name, "old line\n");
  ::chmod(name.c_str(), 0600);
  SetAge(name, 4.9);
  LogText("new", "c");
  EXPECT_EQ(LogLines().size(), 2u);

  // The blank makes the next write choose the name again, as a new run would, and look at the
  // file's age. The write above had made the file new, so its age has to be set back once more.
  LogFileName = " ";
  SetAge(name, 5.0);
  LogText("newer", "c");
  auto lines = LogLines();
  // One line only: both earlier lines went with the replaced file.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(EndsText(" : c : newer (0 -> 0)", lines[0]));
}

TEST_F(LogFixture, LinksAreNotFollowedAndLogErrorsAreSwallowed) {
  const std::string name = ExpectedLogName();
  const std::string target = Dir + "/target.txt";
  WriteFileText(target, "keep\n");
  ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
  LogText("x", "c");
  // The link stands at the day's log name, yet the file it points to keeps its text and gains no
  // line.
  EXPECT_EQ(ReadFileText(target), "keep\n");
  // No temporary folder at all: no log for the run.
  LogFileName = "";
  LogText("x", "c");
  // The folder does not exist, so the file cannot be opened; LogText must return without an
  // exception, which would fail the test.
  LogFileName = Dir + "/no/such/folder/QORLog01.Log";
  LogText("x", "c");
}

// Another local user may put a named pipe at the day's log name: the log skips it instead of
// waiting forever for a reader.
TEST_F(LogFixture, APipeAtTheLogNameDoesNotBlock) {
  const std::string name = ExpectedLogName();
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  // Opening a pipe for writing normally waits until someone opens it for reading, so the call runs
  // in a thread of its own and the test can notice a wait.
  auto done = std::async(std::launch::async, [] { LogText("x", "c"); });
  if (done.wait_for(test::ScaledSeconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the log blocked on a pipe";
    // Release the blocked open so the test can end.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    // The thread must end before the future is destroyed, because the destructor of a future from
    // std::async waits for it as well.
    done.wait();
    if (fd >= 0) ::close(fd);
  }
  struct stat st;
  // lstat looks at the name itself: the pipe is still there, neither removed nor replaced by a
  // file.
  ASSERT_EQ(::lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The day's log has a fixed name: it lives in a folder of this user's own, so a link planted at
// that folder's name in the shared temporary folder neither receives the log nor silences it.
TEST_F(LogFixture, TheLogFolderTakenFirstNeitherReceivesNorSilencesTheLog) {
  // The per-user folder name, "qor-" and the effective user's number, is taken in advance by a
  // link to another folder.
  const std::string planted = Dir + "/qor-" + std::to_string(::geteuid());
  const std::string target = Dir + "/elsewhere";
  ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
  ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
  LogText("x", "c");
  // The chosen folder is neither the link nor anything under it, but it is still inside the
  // temporary folder, as the next check shows.
  EXPECT_EQ(LogFileName.rfind(planted + "/", 0), std::string::npos) << LogFileName;
  EXPECT_EQ(LogFileName.rfind(Dir + "/", 0), 0u) << LogFileName;
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

// With no handler nobody can answer, so the call raises an error. Its message carries the caption
// and the text, which would otherwise be lost.
TEST(MessageBoxes, WithoutAHandlerABoxFailsLoudly) {
  TMessageBoxFunc saved = SetMessageBoxHandler(nullptr);
  try {
    ShowWarning("Текст");
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_NE(e.Message().find("Внимание!: Текст"), std::string::npos);
  }
  SetMessageBoxHandler(saved);
}

// The boxes as the program shows them: real dialogs answered by the harness.
class RealBoxFixture : public LogFixture {
 protected:
  // The base goes first: it saves the former handler and installs the scripted one, which the last
  // line then replaces with the real dialogs. The base TearDown still restores the saved handler.
  void SetUp() override {
    LogFixture::SetUp();
    testing::ResetApplication();
    SetMessageBoxHandler(ApplicationMessageBox);
  }
  // The reverse order of SetUp: harness failures are taken before the reset, and the base comes
  // last because it deletes the log folder.
  void TearDown() override {
    for (const auto& f : testing::TakeFailures()) ADD_FAILURE() << f;
    testing::ResetApplication();
    LogFixture::TearDown();
  }
  // Records the dialog (caption, message, "Name=Text" of each button in tab order) and presses
  // the named button.
  void Press(const std::string& button) {
    // Only queues the answer, so it must be called before the box is shown: a modal call does not
    // return until it is answered. The button's name is copied because the function runs later.
    testing::AnswerModal([this, button](TCustomForm* f) {
      Seen s;
      s.caption = f->Caption();
      s.text = Cast<TLabel>(testing::FindControl(f, "Message"))->Caption();
      std::vector<TWinControl*> order;
      // Buttons are listed as the Tab key visits them, so the expected texts also fix their order.
      f->GetTabOrderList(order);
      for (TWinControl* c : order)
        if (auto* b = Cast<TButton>(c)) s.buttons += (s.buttons.empty() ? "" : " ") + b->Name() + "=" + b->Caption();
      Dialogs.push_back(s);
      // Comes after the recording, since pressing the button ends the dialog.
      testing::Click(testing::FindControl(f, button));
    });
  }
  struct Seen {
    std::string caption, text, buttons;
  };
  std::vector<Seen> Dialogs;
};

TEST_F(RealBoxFixture, EachBoxShowsItsCaptionButtonsAndLogsTheAnswer) {
  Exception e("Timeout expired");
  struct Case {
    // A function rather than a result: the box must not open while the table is built, before its
    // answer is queued.
    std::function<int()> show;
    const char* press;
    int answer;
    const char* caption;
    const char* text;
    const char* buttons;
    // Only the end of the line is compared, as the process number and the time before it change
    // from run to run.
    const char* logTail;
  } cases[] = {
      {[] { return AskYesNo("Сохранить?"); }, "Yes", IDYES, "Вопрос пользователю", "Сохранить?",
       "Yes=&Да No=&Нет", " : Вопрос пользователю : Сохранить? (36 -> 6)"},
      {[] { return AskYesNoCancel("Выйти?"); }, "Cancel", IDCANCEL, "Вопрос пользователю", "Выйти?",
       "Yes=&Да No=&Нет Cancel=Отменить", " : Вопрос пользователю : Выйти? (35 -> 2)"},
      {[] { return ShowWarning("Осторожно"); }, "OK", IDOK, "Внимание!", "Осторожно", "OK=OK",
       " : Внимание! : Осторожно (48 -> 1)"},
      {[] { return ShowUserWarning("Нет прав"); }, "OK", IDOK, "Предупреждение пользователю", "Нет прав", "OK=OK",
       " : Предупреждение пользователю : Нет прав (48 -> 1)"},
      {[&] { return ShowExceptionWarning("Запрос", &e); }, "OK", IDOK, "Внимание!",
       "Запрос\r\nВремя ожидания истекло\r(возможно, задан слишком сложный запрос)", "OK=OK",
       "(возможно, задан слишком сложный запрос) (48 -> 1)"},  // the text's own breaks are kept
      {[] { return MessageBoxLogged("Повторить?", "Связь", MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON2); },
       "Retry", 4, "Связь", "Повторить?", "Cancel=Отменить Retry=&Повторить", " : Связь : Повторить? (309 -> 4)"},
  };
  // The flags in the log are a plain sum. For the last case MB_RETRYCANCEL is 5, MB_ICONWARNING
  // 0x30 and MB_DEFBUTTON2 0x100, so 5 + 48 + 256 = 309, and 4 is the answer for Retry.
  for (const Case& c : cases) {
    Dialogs.clear();
    Press(c.press);
    EXPECT_EQ(c.show(), c.answer) << c.text;
    ASSERT_EQ(Dialogs.size(), 1u) << c.text;
    EXPECT_EQ(Dialogs[0].caption, c.caption);
    EXPECT_EQ(Dialogs[0].text, c.text);
    EXPECT_EQ(Dialogs[0].buttons, c.buttons);
    // The last line is enough, since flags and answer end an entry. The timeout text has a break
    // of its own, so its expected tail begins with the bracketed part.
    EXPECT_TRUE(EndsText(c.logTail, LogLines().back())) << LogLines().back();
  }
  // Each queued press was used, so no case went by without showing its dialog.
  EXPECT_EQ(testing::PendingAnswers(), 0);
}

// Message dialogs take a type and a set of buttons instead of box flags, so their log entries show
// 0 for the flags, followed by the dialog's result: 7 for No, 2 for Cancel, 1 for OK.
TEST_F(RealBoxFixture, MessageDialogsUseTheUnitsCaptionsAndAreLogged) {
  Press("No");
  EXPECT_EQ(ConfirmYesNo("Удалить?"), mrNo);
  Press("Cancel");
  EXPECT_EQ(ConfirmYesNoCancel("Закрыть?"), mrCancel);
  Press("OK");
  // The caption comes from the dialog's type: mtError gives "Ошибка".
  EXPECT_EQ(MessageDialogLogged("Сбой", mtError, TMsgDlgButtons{mbOK, mbHelp}), mrOk);
  ASSERT_EQ(Dialogs.size(), 3u);
  EXPECT_EQ(Dialogs[0].caption, "Вопрос пользователю");
  EXPECT_EQ(Dialogs[0].buttons, "Yes=&Да No=&Нет");
  EXPECT_EQ(Dialogs[1].buttons, "Yes=&Да No=&Нет Cancel=Отменить");
  EXPECT_EQ(Dialogs[2].caption, "Ошибка");
  EXPECT_EQ(Dialogs[2].buttons, "OK=OK Help=&Помощь");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(EndsText(" : Вопрос пользователю : Удалить? (0 -> 7)", lines[0])) << lines[0];
  EXPECT_TRUE(EndsText(" : Вопрос пользователю : Закрыть? (0 -> 2)", lines[1])) << lines[1];
  EXPECT_TRUE(EndsText(" : Ошибка : Сбой (0 -> 1)", lines[2])) << lines[2];
  EXPECT_EQ(MsgDlgTypeText(mtWarning), "Предупреждение");
  EXPECT_EQ(MsgDlgTypeText(mtInformation), "Информация");
  EXPECT_EQ(MsgDlgButtonText(mbYesToAll), "Д&а для всех");
  EXPECT_EQ(MsgDlgButtonText(mbClose), "&Закрыть");
}

TEST_F(RealBoxFixture, AnUnansweredBoxFailsInsteadOfHangingAndIsNotLogged) {
  EXPECT_EQ(ErrorOf<testing::EModalNotAnswered>([&] { AskYesNo("Кто-нибудь?"); }),
            "A modal form nobody answered: 'Вопрос пользователю': Кто-нибудь? | Да | Нет");
  // The harness also records the unanswered form as a failure. It is taken here because TearDown
  // would otherwise report it and fail the test.
  auto failures = testing::TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Вопрос пользователю"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("Кто-нибудь?"), std::string::npos) << failures[0];
  // An entry needs the answer, so it is written after the box closes; the exception came first,
  // and not even the name was chosen.
  EXPECT_EQ(LogFileName, " ");  // nothing was written
}

TEST_F(RealBoxFixture, DecliningToContinueTerminatesTheApplication) {
  Exception e("сбой");
  Press("Yes");
  EXPECT_EQ(AskContinueAfterException("Расчёт", &e), IDYES);
  // The default terminate handler acts on Application, so the test reads its flag: still unset
  // after Yes, set after No.
  EXPECT_FALSE(Application->Terminated());
  Press("No");
  EXPECT_EQ(AskContinueAfterException("Расчёт", &e), IDNO);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Dialogs[1].caption, "Прерывание!");
  EXPECT_EQ(Dialogs[1].text, "Расчёт\r\nсбой\r\nПродолжить выполнение программы?");
  EXPECT_EQ(Dialogs[1].buttons, "Yes=&Да No=&Нет");
  // The flag would otherwise stay set on the shared Application after the test has made its point.
  Application->ClearTerminated();
}

}  // namespace
}  // namespace qor::test
