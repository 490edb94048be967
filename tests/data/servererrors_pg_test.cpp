// The server's own errors met for real on the test cluster (throw-away temporary tables in
// transactions that are rolled back, or rows of the demo touched without change) and what the
// user is shown for each: one Russian sentence naming what the server names, while the server's
// English goes to the log. Texts our own procedures raise in Russian pass as they are.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/qormessages.h"
#include "platform/rtl/sqlerror.h"
#include "platform/sql/zconnection.h"
#include "platform/widgets/msgboxflags.h"
#include "tests/data/demosetup.h"
#include "tests/data/tempdir.h"
#include "tests/sql/pgenv.h"

namespace qor::test {
namespace {

class PgServerErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    A = Connected(PgConnectionText(P));
    B = Connected(PgConnectionText(P));
  }
  void TearDown() override {
    for (TZConnection* c : {A, B})
      if (c && c->InTransaction()) c->Rollback();
    FreeAndNil(A);
    FreeAndNil(B);
  }
  static TZConnection* Connected(const std::string& Text) {
    auto* c = New<TZConnection>(nullptr);
    ApplyConnectionText(c, Text);
    c->Connect();
    return c;
  }
  // The error the last statement meets, after the others ran, in a transaction rolled back after.
  static ESqlError Meet(TZConnection* C, const std::vector<std::string>& Statements) {
    C->StartTransaction();
    ESqlError met("no error");
    std::size_t i = 0;
    try {
      for (const std::string& s : Statements) {
        ++i;
        C->ExecuteDirect(s);
      }
    } catch (const ESqlError& e) {
      met = e;
      if (i != Statements.size()) ADD_FAILURE() << "statement " << i << " failed: " << e.Message();
    }
    C->Rollback();
    return met;
  }
  // The last statement on a temporary table "probe" with a unique name, a limited code, a checked
  // quantity and a reference to "probe_parent"; one row in each.
  static ESqlError MeetOnProbe(TZConnection* C, const std::string& Statement) {
    return Meet(C, {"CREATE TEMP TABLE probe_parent (id integer PRIMARY KEY)",
                    "CREATE TEMP TABLE probe (id integer, name text NOT NULL CONSTRAINT probe_name_key UNIQUE, "
                    "code varchar(3), qty integer CONSTRAINT probe_qty_check CHECK (qty > 0), "
                    "parentid integer CONSTRAINT probe_parentid_fkey REFERENCES probe_parent (id))",
                    "INSERT INTO probe_parent VALUES (1)", "INSERT INTO probe (id, name, parentid) VALUES (1, 'Альфа', 1)",
                    Statement});
  }
  // The box the program shows for E (its warning of a failure) and the log the showing wrote.
  struct TShown {
    std::string Box, Log;
  };
  static TShown Show(const ESqlError& E) {
    TTempDir dir;
    TShown shown;
    const TDebugProc debug = DebugProc;
    TMessageBoxFunc saved = SetMessageBoxHandler([&shown](const std::string& Text, const std::string&, int) {
      shown.Box = Text;
      return IDOK;
    });
    ShowExceptionWarning("", &E);
    SetMessageBoxHandler(saved);
    DebugProc = debug;
    if (LogFileName.size() > 1) shown.Log = TTempDir::Read(LogFileName);
    return shown;
  }

  TSqlConnectParams P;
  TZConnection* A = nullptr;
  TZConnection* B = nullptr;
};

TEST_F(PgServerErrors, EachKindIsShownInOneRussianSentenceAndLoggedAsTheServerSaidIt) {
  struct Case {
    std::string Statement, State, Shown;
  } cases[] = {
      {"INSERT INTO probe (id, name) VALUES (2, 'Альфа')", "23505",
       "Такое значение уже есть: нарушено ограничение уникальности \"probe_name_key\" (таблица probe)."},
      {"INSERT INTO probe (id, name, parentid) VALUES (2, 'Бета', 7)", "23503",
       "Указанной записи нет: нарушено ограничение внешнего ключа \"probe_parentid_fkey\" (таблица probe)."},
      {"DELETE FROM probe_parent", "23503",
       "Запись нельзя удалить или изменить: на неё ссылаются другие записи таблицы probe (ограничение "
       "\"probe_parentid_fkey\")."},
      {"INSERT INTO probe (id) VALUES (2)", "23502", "Не заполнено обязательное поле \"name\" (таблица probe)."},
      {"UPDATE probe SET qty = 0", "23514",
       "Значение не прошло проверку: нарушено ограничение \"probe_qty_check\" (таблица probe)."},
      {"UPDATE probe SET code = 'Четыре'", "22001", "Слишком длинное значение: поле вмещает не более 3 символов."},
      {"UPDATE probe SET qty = 'двенадцать'", "22P02", "Неверное значение \"двенадцать\": ожидается целое число."},
      {"UPDATE probe SET qty = 99999999999", "22003", "Число вне допустимых пределов для поля."},
      {"SELECT 'вчера'::date", "22007", "Неверное значение \"вчера\": ожидается дата."},
      {"SELECT '2024-02-31'::date", "22008", "Неверная дата или время \"2024-02-31\"."},
  };
  for (const Case& c : cases) {
    const ESqlError e = MeetOnProbe(A, c.Statement);
    EXPECT_EQ(e.SqlState(), c.State) << c.Statement << ": " << e.Message();
    const TShown shown = Show(e);
    EXPECT_EQ(shown.Box, c.Shown) << c.Statement << ": " << e.Message();
    // The server's English stays in the log, first, under the server's caption.
    EXPECT_NE(shown.Log.find(" : Сервер БД : " + e.Message()), std::string::npos) << shown.Log;
    EXPECT_LT(shown.Log.find(e.Message()), shown.Log.find(c.Shown)) << shown.Log;
  }
}

// After a failed statement the server ignores the rest of the transaction and commits nothing:
// the next statement and the commit each say so in Russian.
TEST_F(PgServerErrors, AFailedTransactionIsToldInRussianByTheNextStatementAndTheCommit) {
  const std::string told =
      "Изменения не сохранены: одна из команд транзакции завершилась ошибкой, и сервер отменил всю транзакцию. "
      "Повторите действие.";
  A->StartTransaction();
  EXPECT_THROW(A->ExecuteDirect("SELECT 1 / 0"), ESqlError);
  ESqlError next("no error"), commit("no error");
  try {
    A->ExecuteDirect("SELECT 1");
  } catch (const ESqlError& e) {
    next = e;
  }
  try {
    A->Commit();
  } catch (const ESqlError& e) {
    commit = e;
  }
  for (const ESqlError* e : {&next, &commit}) {
    EXPECT_EQ(e->SqlState(), "25P02") << e->Message();
    const TShown shown = Show(*e);
    EXPECT_EQ(shown.Box, told) << e->Message();
    EXPECT_NE(shown.Log.find(e->Message()), std::string::npos) << shown.Log;
  }
}

// A statement the server stops for its time limit, a row another session holds past the lock
// limit, a row another session changed under a repeatable read, and two sessions waiting for each
// other.
TEST_F(PgServerErrors, TimeOutsAndConflictsWithAnotherSessionAreShownInRussian) {
  const ESqlError timeout = Meet(A, {"SET LOCAL statement_timeout = 50", "SELECT pg_sleep(5)"});
  EXPECT_EQ(timeout.SqlState(), "57014") << timeout.Message();
  EXPECT_EQ(Show(timeout).Box, "Время ожидания истекло: запрос выполнялся слишком долго, и сервер прервал его.");

  B->StartTransaction();
  B->ExecuteDirect("SELECT id FROM clients WHERE id = 1 FOR UPDATE");
  const ESqlError locked = Meet(A, {"SET LOCAL lock_timeout = 50", "SELECT id FROM clients WHERE id = 1 FOR UPDATE"});
  B->Rollback();
  EXPECT_EQ(locked.SqlState(), "55P03") << locked.Message();
  EXPECT_EQ(Show(locked).Box,
            "Время ожидания истекло: данные заняты другим пользователем (возможно, он изменяет те же данные, что и "
            "Вы). Повторите действие позже.");

  A->StartTransaction();
  A->ExecuteDirect("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
  A->ExecuteDirect("SELECT note FROM clients WHERE id = 1");
  B->ExecuteDirect("UPDATE clients SET note = note WHERE id = 1");  // a new version of the same row
  std::string serialization;
  try {
    A->ExecuteDirect("UPDATE clients SET note = note WHERE id = 1");
  } catch (const ESqlError& e) {
    EXPECT_EQ(e.SqlState(), "40001") << e.Message();
    serialization = Show(e).Box;
  }
  A->Rollback();
  EXPECT_EQ(serialization, "Действие не выполнено: другой пользователь в это же время изменил те же данные. Повторите его.");

  // A waits for B's row on a thread of its own while B asks for A's: the server breaks one of
  // them, and the other goes on once the broken one's locks are gone.
  A->StartTransaction();
  B->StartTransaction();
  A->ExecuteDirect("UPDATE clients SET note = note WHERE id = 1");
  B->ExecuteDirect("UPDATE clients SET note = note WHERE id = 2");
  std::string stateA, stateB;
  ESqlError deadlockA("no error"), deadlockB("no error");
  std::thread waiter([&] {
    try {
      A->ExecuteDirect("UPDATE clients SET note = note WHERE id = 2");
    } catch (const ESqlError& e) {
      stateA = e.SqlState();
      deadlockA = e;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  try {
    B->ExecuteDirect("UPDATE clients SET note = note WHERE id = 1");
  } catch (const ESqlError& e) {
    stateB = e.SqlState();
    deadlockB = e;
  }
  waiter.join();
  A->Rollback();
  B->Rollback();
  EXPECT_EQ(stateA + stateB, "40P01");
  EXPECT_EQ(Show(stateA.empty() ? deadlockB : deadlockA).Box,
            "Действие не выполнено: оно встретилось с действием другого пользователя над теми же данными (взаимная "
            "блокировка). Повторите его.");
}

// A program user past the connections the server gives his role is refused at the login, and told
// so in Russian rather than as a server that cannot be reached. (The demo's limit is 20 sessions;
// here the role is given none.)
TEST_F(PgServerErrors, ALoginPastTheRolesConnectionLimitIsToldInRussian) {
  A->ExecuteDirect("INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\") VALUES "
                   "(9121, 'se_limited', crypt('se_limited', gen_salt('bf', 4)), 'Проба') ON CONFLICT DO NOTHING");
  A->ExecuteDirect("ALTER ROLE se_limited CONNECTION LIMIT 0");
  ESqlError refused("no error");
  auto* c = New<TZConnection>(nullptr);
  ApplyConnectionText(c, PgUserConnectionText(P, "se_limited"));
  try {
    c->Connect();
  } catch (const ESqlError& e) {
    refused = e;
  }
  Free(c);
  A->ExecuteDirect("DELETE FROM users WHERE \"ID\" = 9121");
  EXPECT_EQ(refused.SqlState(), "53300") << refused.Message();
  EXPECT_EQ(Show(refused).Box,
            "Сервер отказал в подключении: у пользователя уже открыто столько сеансов, сколько сервер разрешает "
            "одному пользователю. Закройте лишние окна программы и повторите вход.");
}

// A program user's role may not write a table itself: the refusal names the table.
TEST_F(PgServerErrors, ARefusalOfRightsNamesWhatWasRefused) {
  TZConnection* user = Connected(PgUserConnectionText(P, "petrov"));
  const ESqlError refused = Meet(user, {"UPDATE payments SET note = 'x' WHERE id = 0"});
  Free(user);
  EXPECT_EQ(refused.SqlState(), "42501") << refused.Message();
  EXPECT_EQ(Show(refused).Box, "Недостаточно прав: сервер отказал в доступе к таблице payments.");
}

// Russian texts raised by our procedures, under any state, and errors of a kind not explained are
// shown as the server gave them, and nothing is logged for them.
// Our procedures' Russian texts pass as they are; a kind no explanation knows, in the server's
// English, is told by a Russian sentence, the server's words going to the log.
TEST_F(PgServerErrors, OurOwnRussianTextsPassAndUnknownKindsAreToldInRussian) {
  struct Case {
    std::string Statement, State, Shown;
    bool Logged;
  } cases[] = {
      {"DO $$ BEGIN RAISE EXCEPTION 'Клиент с номером % уже есть', 1 USING ERRCODE = 'unique_violation'; END $$",
       "23505", "Клиент с номером 1 уже есть", false},
      {"DO $$ BEGIN RAISE EXCEPTION 'Нет прав на изменение \"%\"', 'клиенты'; END $$", "P0001",
       "Нет прав на изменение \"клиенты\"", false},
      {"SELECT * FROM probe_nosuch", "42P01",
       "Сервер базы данных не выполнил действие. Подробности записаны в журнал программы", true},
  };
  for (const Case& c : cases) {
    const ESqlError e = Meet(A, {c.Statement});
    EXPECT_EQ(e.SqlState(), c.State) << e.Message();
    const TShown shown = Show(e);
    EXPECT_EQ(shown.Box, c.Shown);
    if (c.Logged) {
      EXPECT_NE(shown.Log.find("Сервер БД : ESqlError: relation \"probe_nosuch\" does not exist"), std::string::npos)
          << shown.Log;
    } else {
      EXPECT_EQ(shown.Log.find("Сервер БД"), std::string::npos) << shown.Log;
    }
  }
}

}  // namespace
}  // namespace qor::test
