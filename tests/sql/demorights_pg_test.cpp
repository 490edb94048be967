// The rights the demo database's procedures hold on the server, checked on the demo's own roles:
// every procedure that runs as the owner (SECURITY DEFINER) has a row of the table below with its
// class, a call by a user who lacks the right and the refusal it gets, and a call by one who has
// it. A definer procedure the table does not know fails the test, so a new one is classed when it
// is written. The attacks that once went through follow as tests of their own.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/sql/pgdriver.h"
#include "tests/sql/pgenv.h"

using namespace qor;

namespace {

// A demo user's connection: his own role, his password (the demo's: his name).
TSqlConnectParams UserParams(const TSqlConnectParams& Owner, const std::string& User) {
  TSqlConnectParams p = Owner;
  p.User = User;
  p.Password = User;
  return p;
}

// What a statement gave: the error's message, or the first column of its first row ("" for none).
struct TOutcome {
  bool Failed = false;
  std::string Text;
};

TOutcome RunOn(TPgConnection& Db, const std::string& SQL) {
  TOutcome out;
  try {
    TSqlExecResult r = Db.Execute(SQL);
    if (r.ResultSet && r.ResultSet->Next()) out.Text = r.ResultSet->Value(0).AsString();
  } catch (const ESqlError& e) {
    out.Failed = true;
    out.Text = e.Message();
  }
  return out;
}

// One connection per demo user for the whole suite (a login costs a password hash).
std::map<std::string, std::unique_ptr<TPgConnection>>& UserConnections() {
  static std::map<std::string, std::unique_ptr<TPgConnection>> connections;
  return connections;
}

TPgConnection& UserConnection(const TSqlConnectParams& Owner, const std::string& User) {
  std::unique_ptr<TPgConnection>& db = UserConnections()[User];
  if (!db) {
    db = std::make_unique<TPgConnection>();
    db->Connect(UserParams(Owner, User));
  }
  return *db;
}

// A statement run as a user inside a transaction that is rolled back: nothing it did stays.
TOutcome RunAs(const TSqlConnectParams& Owner, const std::string& User, const std::string& SQL) {
  TPgConnection& db = UserConnection(Owner, User);
  db.StartTransaction();
  TOutcome out = RunOn(db, SQL);
  db.Rollback();
  return out;
}

// The same, committed.
TOutcome CommitAs(const TSqlConnectParams& Owner, const std::string& User, const std::string& SQL) {
  return RunOn(UserConnection(Owner, User), SQL);
}

// The classes of the definer procedures.
//   list:   a list's writer: the access right of the node its rows belong to, for the operation;
//   admin:  administrators only (the tree, rights, stored code, the workflow's corrections);
//   self:   the caller's own rows only (settings, grid setups, password, his part in the workflow);
//   any:    every program user (the login, the readers a check or a policy calls);
//   helper: called by the procedures alone, executable by no program role.
struct TRightCase {
  const char* Name;
  const char* Class;
  // Who lacks the right, what he calls, and the refusal's text (a text starting with "=" is instead
  // the value the call answers: what the caller may not reach is simply not there).
  const char* Refused;
  const char* RefusedCall;
  const char* Refusal;
  // Who has it and a call that goes through (nullptr: no call of the procedure is open to anyone
  // but the owner).
  const char* Allowed;
  const char* AllowedCall;
};

// "norights" is a program user the fixture denies creating, changing and deleting everywhere.
#define DENIED(op, node) "Недостаточно прав: операция «" op "» над объектом «" node
constexpr const char* kOwnTree = "Недостаточно прав: менять дерево объектов может только администратор";
constexpr const char* kCode =
    "Недостаточно прав: менять тексты заданий, отчётов, сценариев и форм может только администратор";
constexpr const char* kNotEmployee = " может только сотрудник";
constexpr const char* kSetup =
    "Недостаточно прав: настройку таблицы 991001 изменяет только её владелец или администратор";

// A list's three writers: insert, modify (of a row inserted in the same call) and delete (likewise).
#define LIST3(name, node, ins, upd, del)                                                                       \
  TRightCase{"fp_" name "_i", "list", "norights", "SELECT * FROM fp_" name "_i(" ins ")", DENIED("Создание", node), \
             "petrov", "SELECT * FROM fp_" name "_i(" ins ")"},                                              \
      TRightCase{"fp_" name "_u", "list", "norights", "SELECT * FROM fp_" name "_u(1, 1, " upd ")",            \
                 DENIED("Изменение", node), "petrov",                                                       \
                 "SELECT u.* FROM fp_" name "_i(" ins ") i, LATERAL fp_" name "_u(i.\"ID\", i.\"ID\", " upd ") u"}, \
      TRightCase{"fp_" name "_d", "list", "norights", "SELECT * FROM fp_" name "_d(1)", DENIED("Удаление", node),    \
                 del, "SELECT * FROM fp_" name "_d((SELECT \"ID\" FROM fp_" name "_i(" ins ")))"}

// A book only administrators write: the same three calls, refused to petrov, open to kwt.
#define ADMIN3(name, book, ins, upd)                                                                             \
  TRightCase{"fp_" name "_i", "admin", "petrov", "SELECT * FROM fp_" name "_i(" ins ")", kBook(book), "kwt",     \
             "SELECT * FROM fp_" name "_i(" ins ")"},                                                          \
      TRightCase{"fp_" name "_u", "admin", "petrov", "SELECT * FROM fp_" name "_u(1, 1, " upd ")", kBook(book),   \
                 "kwt",                                                                                        \
                 "SELECT u.* FROM fp_" name "_i(" ins ") i, LATERAL fp_" name "_u(i.\"ID\", i.\"ID\", " upd ") u"},   \
      TRightCase{"fp_" name "_d", "admin", "petrov", "SELECT * FROM fp_" name "_d(1)", kBook(book), "kwt",          \
                 "SELECT * FROM fp_" name "_d((SELECT \"ID\" FROM fp_" name "_i(" ins ")))"}
#define kBook(book) "Недостаточно прав: изменять справочник «" book "» может только администратор"

const std::vector<TRightCase>& RightCases() {
  static const std::vector<TRightCase> cases = {
      // Lists.
      {"fp_clients_i", "list", "ivanova", "SELECT * FROM fp_clients_i(NULL, 'Проба', 'П-1', 1)",
       DENIED("Создание", "Контрагенты"), "petrov", "SELECT * FROM fp_clients_i(NULL, 'Проба', 'П-1', 1)"},
      {"fp_clients_u", "list", "norights", "SELECT * FROM fp_clients_u(1, 1, 'Проба', 'П-1', 1)",
       DENIED("Изменение", "Контрагенты"), "ivanova", "SELECT * FROM fp_clients_u(1, 1, 'Проба', 'П-1', 1)"},
      {"fp_clients_d", "list", "ivanova", "SELECT * FROM fp_clients_d(21)", DENIED("Удаление", "Контрагенты"),
       "sokolova", "SELECT * FROM fp_clients_d(21)"},
      LIST3("countries", "Справочники", "NULL, 'Проба'", "'Проба'", "petrov"),
      LIST3("regions", "Справочники", "NULL, 1, 'Проба'", "1, 'Проба'", "petrov"),
      LIST3("cities", "Справочники", "NULL, 1, 'Проба'", "1, 'Проба'", "petrov"),
      LIST3("orders", "Итоги заказов", "NULL, 1, 'П-1', NULL, NULL, 0, ''", "1, 'П-2', NULL, NULL, 0, ''", "petrov"),
      LIST3("files", "ООО «Демо-Трейд»", "NULL, 'Проба', '', NULL", "'Проба', '', NULL", "petrov"),
      LIST3("departments", "Подразделения", "NULL, 'Проба', '', ''", "'Проба 2', '', ''", "petrov"),
      LIST3("employees", "Сотрудники", "NULL, 'Проба', '', 1, '', '', 0", "'Проба 2', '', 1, '', '', 0", "petrov"),
      // A node's parameters: its right; under the books only administrators write (a kind's
      // deadline, number template, responsible), the book's.
      {"fp_tree_params_i", "list", "norights",
       "SELECT * FROM fp_tree_params_i(NULL, 160, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)",
       DENIED("Создание", "Избранное"), "petrov",
       "SELECT * FROM fp_tree_params_i(NULL, 160, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)"},
      {"fp_tree_params_i", "list", "smirnov",
       "SELECT * FROM fp_tree_params_i(NULL, 311, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)", kBook("Виды документов"),
       "kwt", "SELECT * FROM fp_tree_params_i(NULL, 311, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)"},
      {"fp_tree_params_u", "list", "smirnov", "SELECT * FROM fp_tree_params_u(1, NULL, 12, NULL, NULL)",
       kBook("Виды документов"), "petrov",
       "SELECT u.* FROM fp_tree_params_i(NULL, 160, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL) i, "
       "LATERAL fp_tree_params_u(i.\"BASEID\", 'y', NULL, NULL, NULL) u"},
      {"fp_tree_params_d", "list", "smirnov", "SELECT * FROM fp_tree_params_d(1)", kBook("Виды документов"), "petrov",
       "SELECT * FROM fp_tree_params_d((SELECT \"BASEID\" FROM fp_tree_params_i(NULL, 160, 'ПРОБА', 'Проба', 'x', "
       "NULL, NULL, NULL)))"},
      // The document workflow's lists: the document's node.
      {"fp_card_document_i", "list", "ivanova", "SELECT * FROM fp_card_document_i(1, 'Проба', NULL)",
       DENIED("Создание", "Входящие"), "petrov", "SELECT * FROM fp_card_document_i(1, 'Проба', NULL)"},
      {"fp_card_document_u", "list", "petrov", "SELECT * FROM fp_card_document_u(7001, 'Проба', NULL)",
       DENIED("Изменение", "Исходящее письмо № ИСХ-0001"), "petrov",
       "SELECT * FROM fp_card_document_u(7004, 'Проба', NULL)"},
      {"fp_card_states_i", "list", "petrov", "SELECT * FROM fp_card_states_i(7004, 6)",
       DENIED("Перевод в архив", "Входящее письмо № ВХ-0001"), "kwt", "SELECT * FROM fp_card_states_i(7004, 6)"},
      {"fp_card_links_i", "list", "norights", "SELECT * FROM fp_card_links_i(7004, 7003)",
       DENIED("Изменение", "Входящее письмо № ВХ-0001"), "petrov", "SELECT * FROM fp_card_links_i(7004, 7003)"},
      {"fp_card_links_u", "list", "norights", "SELECT * FROM fp_card_links_u(7004, 7003, 7007)",
       DENIED("Изменение", "Входящее письмо № ВХ-0001"), "petrov",
       "SELECT u.* FROM fp_card_links_i(7004, 7003) i, LATERAL fp_card_links_u(7004, 7003, 7007) u"},
      {"fp_card_links_d", "list", "norights", "SELECT * FROM fp_card_links_d(7004, 7003)",
       DENIED("Изменение", "Входящее письмо № ВХ-0001"), "petrov",
       "SELECT d.* FROM fp_card_links_i(7004, 7003) i, LATERAL fp_card_links_d(7004, 7003) d"},
      {"fp_card_calc_schedule", "list", "norights", "SELECT * FROM fp_card_calc_schedule(7004)",
       DENIED("Изменение", "Входящее письмо № ВХ-0001"), "petrov", "SELECT * FROM fp_card_calc_schedule(7004)"},
      // Administrators only.
      {"fp_tree_item_i", "admin", "petrov", "SELECT * FROM fp_tree_item_i(160, NULL, 111, '')", kOwnTree, "kwt",
       "SELECT * FROM fp_tree_item_i(160, NULL, 111, '')"},
      {"fp_tree_item_u", "admin", "petrov", "SELECT * FROM fp_tree_item_u(161, 161, 120, 3, 111, '')", kOwnTree, "kwt",
       "SELECT * FROM fp_tree_item_u(161, 161, 120, 3, 111, '')"},
      {"fp_tree_item_d", "admin", "ivanova", "SELECT * FROM fp_tree_item_d(161)", kOwnTree, "kwt",
       "SELECT * FROM fp_tree_item_d(161)"},
      {"sp_movetreeitem", "admin", "petrov", "SELECT * FROM sp_movetreeitem(7001, 102)", kOwnTree, "kwt",
       "SELECT * FROM sp_movetreeitem(7001, 102)"},
      {"fp_access_opers_u", "admin", "petrov", "SELECT * FROM fp_access_opers_u(111, 5, 0, 3, true, false, false)",
       "Недостаточно прав: права доступа назначает только администратор", "kwt",
       "SELECT * FROM fp_access_opers_u(111, 5, 0, 3, true, false, false)"},
      {"fp_objtext_i", "admin", "petrov", "SELECT * FROM fp_objtext_i(136, 13, '-Mes \"x\"')", kCode, "kwt",
       "SELECT * FROM fp_objtext_i(136, 13, '-Mes \"x\"')"},
      {"fp_objtext_u", "admin", "petrov", "SELECT * FROM fp_objtext_u(137, 13, '-Mes \"x\"')", kCode, "kwt",
       "SELECT * FROM fp_objtext_u(137, 13, '-Mes \"x\"')"},
      {"fp_objtext_d", "admin", "petrov", "SELECT * FROM fp_objtext_d(137, 13)", kCode, "kwt",
       "SELECT * FROM fp_objtext_d(137, 13)"},
      {"fp_card_document_d", "admin", "petrov", "SELECT * FROM fp_card_document_d(7004)",
       "Недостаточно прав: удалить документ может только администратор документооборота", "kwt",
       "SELECT * FROM fp_card_document_d(7004)"},
      {"fp_card_states_u", "admin", "petrov", "SELECT * FROM fp_card_states_u(13, '2030-01-01')",
       "Недостаточно прав: срок состояния меняет администратор документооборота", "kwt",
       "SELECT * FROM fp_card_states_u(13, '2030-01-01')"},
      {"fp_card_states_d", "admin", "petrov", "SELECT * FROM fp_card_states_d(13)",
       "Недостаточно прав: вернуть документ в прежнее состояние может только администратор документооборота", "kwt",
       "SELECT * FROM fp_card_states_d(13)"},
      {"fp_letters_u", "admin", "petrov", "SELECT * FROM fp_letters_u(1, 'x@example', 'x')",
       "Недостаточно прав: написанное извещение исправляет только администратор", nullptr, nullptr},
      {"fp_letters_d", "admin", "petrov", "SELECT * FROM fp_letters_d(1)",
       "Недостаточно прав: удалить извещение может только администратор", nullptr, nullptr},
      // The books that define the workflow (the states an answer leads to, the flags the workflow obeys).
      ADMIN3("doctypes", "Виды документов", "NULL, 'Проба', 'ПБ-'", "'Проба 2', 'ПБ-'"),
      ADMIN3("states", "Состояния", "NULL, 'Проба', 1", "'Проба 2', 1"),
      ADMIN3("events", "События", "NULL, 'Проба', 1", "'Проба 2', 1"),
      // The caller's own rows.
      {"sp_changepassword", "self", "petrov", "SELECT * FROM sp_changepassword('kwt', 'kwt', 'x')",
       "Сменить пароль другого пользователя может только администратор", "petrov",
       "SELECT * FROM sp_changepassword('petrov', 'petrov', 'petrov')"},
      {"fp_session_u", "self", "petrov", "SELECT count(*) FROM fp_session_u('2020-01-01') WHERE \"USERID\" <> 5", "=0",
       "petrov", "SELECT * FROM fp_session_u('2020-01-01')"},
      {"fp_session", "self", "petrov", "SELECT \"USERID\" FROM fp_session()", "=5", "petrov", "SELECT * FROM fp_session()"},
      {"dp_usermenu", "self", "petrov", "SELECT count(*) FROM dp_usermenu(3)", "=0", "petrov",
       "SELECT * FROM dp_usermenu(5)"},
      {"sf_session_user", "self", "petrov", "SELECT \"UNAME\" FROM sf_session_user()", "=petrov", "petrov",
       "SELECT * FROM sf_session_user()"},
      // A new setup's number is one counter 0 handed out (the program draws it first).
      {"fp_gridsetup_u", "self", "petrov", "SELECT fp_gridsetup_u(NULL, 991001, 0, 0, NULL, 'клиенты')", kSetup,
       "petrov", "SELECT fp_gridsetup_u(NULL, c.\"VALUE\", 0, 0, NULL, 'клиенты') FROM sf_counter(0) c"},
      {"upf_code", "self", "petrov", "SELECT upf_code(991001, 'x', -41)", kSetup, "petrov",
       "SELECT upf_code(c.\"VALUE\", 'x', -41) FROM sf_counter(0) c"},
      {"upf_number", "self", "petrov", "SELECT upf_number(991001, 1, -44)", kSetup, "petrov",
       "SELECT upf_number(c.\"VALUE\", 1, -44) FROM sf_counter(0) c"},
      {"up_nbaseid", "self", "petrov", "SELECT up_nbaseid(991001, 1, -45)", kSetup, "petrov",
       "SELECT up_nbaseid(c.\"VALUE\", 1, -45) FROM sf_counter(0) c"},
      {"fp_gridsetupfield_i", "self", "petrov", "SELECT fp_gridsetupfield_i(991001, 'NAME', 0, 1, 10, 1)", kSetup,
       "petrov", "SELECT fp_gridsetupfield_i(c.\"VALUE\", 'NAME', 0, 1, 10, 1) FROM sf_counter(0) c"},
      {"fp_gridsetupfields_d", "self", "petrov", "SELECT fp_gridsetupfields_d(991001)", kSetup, "kwt",
       "SELECT fp_gridsetupfields_d(991001)"},
      {"fp_item_dr", "self", "petrov", "SELECT fp_item_dr(991001)", kSetup, "kwt", "SELECT fp_item_dr(991001)"},
      // The caller's own part in the workflow (the workflow's own rules follow in the card tests): a
      // recipient of a state may bring nobody in and answer nothing where he may not change the
      // document (petrov, a recipient of 7006's state 19, his resolution 18).
      {"fp_card_resolutions_i", "self", "petrov", "SELECT * FROM fp_card_resolutions_i(19, 31, 'x')",
       DENIED("Изменение", "Приказ № ПР-0002"), "sokolova",
       "SELECT r.* FROM docstates s, LATERAL fp_card_resolutions_i(s.id, 28, 'x') r WHERE s.docid = 7001 "
       "AND s.enddate IS NULL"},
      {"fp_card_resolutions_u", "self", "petrov", "SELECT * FROM fp_card_resolutions_u(18, 4, NULL)",
       DENIED("Изменение", "Приказ № ПР-0002"), nullptr, nullptr},
      {"fp_card_resolutions_d", "self", "norights", "SELECT * FROM fp_card_resolutions_d(13)", kNotEmployee, nullptr,
       nullptr},
      {"fp_card_nextres_i", "self", "norights", "SELECT * FROM fp_card_nextres_i(13, 2, 28, 'x')", kNotEmployee,
       nullptr, nullptr},
      {"fp_card_nextres_u", "self", "norights", "SELECT * FROM fp_card_nextres_u(1, 2, 28, 'x')", kNotEmployee, nullptr,
       nullptr},
      {"fp_card_nextres_d", "self", "norights", "SELECT * FROM fp_card_nextres_d(1)", kNotEmployee, nullptr, nullptr},
      {"fp_cardevents_create", "self", "norights", "SELECT * FROM fp_cardevents_create(13, 1, 1)", kNotEmployee,
       nullptr, nullptr},
      {"fp_setviewflag", "self", "norights", "SELECT * FROM fp_setviewflag(13)", kNotEmployee, "petrov",
       "SELECT * FROM fp_setviewflag(13)"},
      {"fp_letters_i", "self", "norights", "SELECT * FROM fp_letters_i('ivanova@velmark.example', 'x')", kNotEmployee,
       "petrov", "SELECT * FROM fp_letters_i('ivanova@velmark.example', 'x')"},
      // Every program user.
      {"xp_user", "any", "petrov", "SELECT \"ID\" FROM xp_user('kwt', 'kwt', 0, '')", "=0", "petrov",
       "SELECT * FROM xp_user('petrov', 'petrov', 0, '')"},
      {"sf_counter", "list", "norights", "SELECT * FROM sf_counter(1)", DENIED("Создание", ""), "petrov",
       "SELECT * FROM sf_counter(0)"},
      {"vallist_put", "self", "petrov",
       "SELECT * FROM vallist_put('ЧИСЛО_КОПИЙ', 'ЧИСЛО_КОПИЙ', NULL, 3, NULL, NULL, NULL, NULL)",
       "Недостаточно прав: значение «ЧИСЛО_КОПИЙ» общее для организации, его изменяет только администратор", "kwt",
       "SELECT * FROM vallist_put('ЧИСЛО_КОПИЙ', 'ЧИСЛО_КОПИЙ', NULL, 3, NULL, NULL, NULL, NULL)"},
      {"sf_access_admin", "any", "petrov", "SELECT sf_access_admin()::text", "=false", "kwt",
       "SELECT sf_access_admin()"},
      {"sf_access_people", "any", nullptr, nullptr, nullptr, "petrov", "SELECT * FROM sf_access_people()"},
      // The write guard's count of a session's transaction ids (its own temporary sequence).
      {"sf_write_guard_ids", "any", nullptr, nullptr, nullptr, "petrov", "SELECT sf_write_guard_ids()"},
      // The count of what each user stores: a row trigger, called by no one.
      {"sf_stored_count", "any", nullptr, nullptr, nullptr, nullptr, nullptr},
      {"sf_is_gridsetup", "any", "petrov", "SELECT sf_is_gridsetup(991001)::text", "=false", "kwt",
       "SELECT sf_is_gridsetup(991001)"},
      // Helpers.
      {"sf_users_roles", "helper", "kwt", "SELECT sf_users_roles()", "permission denied for function sf_users_roles",
       nullptr, nullptr},
      {"fp_clients_write", "helper", "kwt",
       "SELECT * FROM fp_clients_write(1, 1, 'x', '', 1, NULL, NULL, NULL, NULL, NULL, NULL, true, '{}')",
       "permission denied for function fp_clients_write", nullptr, nullptr},
      {"sf_next", "helper", "kwt", "SELECT sf_next(0)", "permission denied for function sf_next", nullptr, nullptr},
      {"sf_users_name", "helper", "kwt", "SELECT sf_users_name()", "permission denied for function sf_users_name",
       nullptr, nullptr},
      {"sf_gridsetup_own", "helper", "petrov", "SELECT sf_gridsetup_own(991003)",
       "permission denied for function sf_gridsetup_own", nullptr, nullptr},
  };
  return cases;
}

class PgDemoRights : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { UserConnections().clear(); }
  void SetUp() override { QOR_REQUIRE_PG(Params); }
  // For one test: a program user denied creating, changing and deleting under both trees, and a
  // grid setup of kwt's.
  struct TFixtureRows {
    PgDemoRights* Test;
    explicit TFixtureRows(PgDemoRights* T) : Test(T) {
      for (const char* sql : {
               "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\", \"ISADMIN\") VALUES "
               "(990, 'norights', crypt('norights', gen_salt('bf', 4)), 'Без прав', false) ON CONFLICT DO NOTHING",
               "INSERT INTO access_rights (uid, nodeid, formid, typeid, granted, denied, child) "
               "SELECT 990, n.id, 0, o.t, false, true, true FROM (VALUES (100), (1)) n(id), (VALUES (2), (3), (4)) o(t) "
               "ON CONFLICT DO NOTHING",
               "INSERT INTO gridsetupowners VALUES (991001, 3) ON CONFLICT DO NOTHING",
               "INSERT INTO codes VALUES (991001, -42, 'клиенты') ON CONFLICT DO NOTHING"})
        Test->Exec(sql);
    }
    ~TFixtureRows() {
      UserConnections().erase("norights");
      for (const char* sql : {"DELETE FROM codes WHERE id = 991001", "DELETE FROM gridsetupowners WHERE id = 991001",
                              "DELETE FROM users WHERE \"ID\" = 990", "DROP ROLE IF EXISTS norights"})
        Test->Exec(sql);
    }
  };
  std::string Read(const std::string& SQL) {
    TPgConnection db;
    db.Connect(Params);
    return RunOn(db, SQL).Text;
  }
  void Exec(const std::string& SQL) {
    TPgConnection db;
    db.Connect(Params);
    db.Execute(SQL);
  }

  TSqlConnectParams Params;
};

}  // namespace

// Every definer procedure of the demo has its row, and every row names a procedure that is there.
TEST_F(PgDemoRights, EveryDefinerProcedureHasItsClass) {
  std::set<std::string> known;
  for (const TRightCase& c : RightCases()) known.insert(c.Name);
  TPgConnection db;
  db.Connect(Params);
  TSqlExecResult r = db.Execute(
      "SELECT DISTINCT p.proname FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace AND p.prosecdef "
      "ORDER BY 1");
  int definers = 0;
  while (r.ResultSet->Next()) {
    const std::string name = r.ResultSet->Value(0).AsString();
    ++definers;
    EXPECT_TRUE(known.count(name)) << name << " runs as the owner and has no class in the rights table";
  }
  EXPECT_GT(definers, 0);
  for (const std::string& name : known)
    EXPECT_NE(Read("SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace AND proname = '" + name +
                   "'"),
              "0")
        << name << " is in the rights table but not in the database";
}

// What each trigger of the demo writes besides its own row: the tables its function changes. A
// trigger this catalogue does not know fails the test, and so does an entry its function's text
// contradicts, so that what a procedure's writes reach is known before it is allowed.
const std::map<std::string, std::set<std::string>>& TriggerReach() {
  static const std::map<std::string, std::set<std::string>> reach = {
      {"departments_item", {"items", "nodes", "book_items"}},  // the department's own item only
      {"nodes_items_parentid", {"items"}},                      // the folder column
      {"items_classid", {"nodes"}},                             // the places' class column
      {"nodes_typeid", {}},
      {"nodes_no_cycle", {}},
      {"items_keep_contents", {}},
      {"items_owned", {}},
      {"employees_uname", {}},
      {"objtexts_changed", {}},
      {"report_copies_check", {}},
      {"users_name", {}},   // trims and checks the new name
      {"value_bounds", {}},  // measures the row's texts and files
      {"users_roles", {}},  // server roles, no table
      {"zz_write_guard", {}},
      {"zz_stored", {"stored_rows", "stored_totals"}},  // what each user stores, counted
  };
  return reach;
}

// The tables whose rows decide rights, code or the workflow's rules (a kind's parameters among
// them): reached only by an
// administrators' procedure, or where an allowance below names what keeps the reach to the
// caller's own rows.
const std::set<std::string>& AdminTables() {
  static const std::set<std::string> tables = {
      "aliases", "lists", "listfld", "scripts", "users", "usermenu", "items", "nodes", "book_items", "access_rights",
      "access_opers", "objtexts", "doctypes", "states", "events", "doctypeflow", "doctemplates", "registers",
      "nodeparams"};
  return tables;
}

// A procedure of another class that reaches such a table, and the guard that keeps it to its own
// rows: a trigger of that name (on the table, or on the one whose rows it reaches it through), or
// a function the procedure's writes call.
struct TReachAllowance {
  const char* Procedure;
  const char* Table;
  const char* Guard;
};
const std::vector<TReachAllowance>& ReachAllowances() {
  static const std::vector<TReachAllowance> allowed = [] {
    std::vector<TReachAllowance> v;
    // A department's item and its parameters, owned through book_items: the tree's guard refuses
    // any other item beneath a trigger; an item with items under it goes by nobody's delete (the
    // places under it stay), one carrying rights entries or texts by an administrator's only.
    for (const char* p : {"fp_departments_i", "fp_departments_u", "fp_departments_d"}) {
      for (const char* t : {"items", "book_items", "nodeparams"}) v.push_back({p, t, "items_owned"});
      v.push_back({p, "nodes", "items_keep_contents"});
      v.push_back({p, "access_rights", "items_keep_contents"});
      v.push_back({p, "objtexts", "items_keep_contents"});
    }
    // A new document's own item, numbered by the server.
    v.push_back({"fp_card_document_i", "items", "sf_new_item_id"});
    v.push_back({"fp_card_document_i", "nodes", "sf_new_item_id"});
    // A node's parameters: those under the books only administrators write are the books'.
    for (const char* p : {"fp_tree_params_i", "fp_tree_params_u", "fp_tree_params_d"})
      v.push_back({p, "nodeparams", "sf_admin_books_check"});
    // His own password: the write guard lets a user's own change through, nothing else.
    v.push_back({"sp_changepassword", "users", "zz_write_guard"});
    return v;
  }();
  return allowed;
}

// The writes a function's text makes: (table, operation I/U/D) for every INSERT INTO, UPDATE and
// DELETE FROM naming a table. Statements built at run time (EXECUTE) are not seen: the demo's
// definer procedures build none that write a table.
std::set<std::pair<std::string, char>> WritesOf(const std::string& Source, const std::set<std::string>& Tables) {
  static const std::regex write(R"((insert\s+into|update|delete\s+from)\s+(?:only\s+)?(?:public\.)?\"?([a-z_][a-z0-9_]*))",
                                std::regex::icase);
  std::set<std::pair<std::string, char>> out;
  for (std::sregex_iterator m(Source.begin(), Source.end(), write), end; m != end; ++m) {
    std::string table = (*m)[2].str();
    for (char& c : table) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!Tables.count(table)) continue;
    const char op = static_cast<char>(std::toupper(static_cast<unsigned char>((*m)[1].str()[0])));
    out.insert({table, op});
  }
  return out;
}

// Every trigger is catalogued and its catalogue entry is what its function writes; every definer
// procedure of a class below the administrators' reaches, through the functions it calls, the
// triggers of what it writes and the cascades of the keys, no table of rights, code or workflow
// rules but where an allowance names the guard that keeps it to its own rows.
TEST_F(PgDemoRights, EveryWriteReachesOnlyWhatItsClassAllows) {
  TPgConnection db;
  db.Connect(Params);
  std::set<std::string> tables;
  for (TSqlExecResult r = db.Execute("SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace "
                                     "AND relkind IN ('r', 'p')");
       r.ResultSet->Next();)
    tables.insert(r.ResultSet->Value(0).AsString());
  std::map<std::string, std::string> source;  // function name -> its texts (all overloads)
  for (TSqlExecResult r = db.Execute("SELECT proname, prosrc FROM pg_proc WHERE pronamespace = 'public'::regnamespace "
                                     "AND prolang <> 13");
       r.ResultSet->Next();)
    source[r.ResultSet->Value(0).AsString()] += r.ResultSet->Value(1).AsString() + "\n";
  struct TTrigger {
    std::string Table, Name, Function;
    int Type;
  };
  std::vector<TTrigger> triggers;
  for (TSqlExecResult r = db.Execute(
           "SELECT c.relname, t.tgname, p.proname, t.tgtype FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
           "JOIN pg_proc p ON p.oid = t.tgfoid WHERE NOT t.tgisinternal AND c.relnamespace = 'public'::regnamespace");
       r.ResultSet->Next();)
    triggers.push_back({r.ResultSet->Value(0).AsString(), r.ResultSet->Value(1).AsString(),
                        r.ResultSet->Value(2).AsString(), r.ResultSet->Value(3).AsInteger()});
  ASSERT_FALSE(triggers.empty());

  // The catalogue against the database.
  std::set<std::string> seen;
  for (const TTrigger& t : triggers) {
    seen.insert(t.Name);
    auto known = TriggerReach().find(t.Name);
    if (known == TriggerReach().end()) {
      ADD_FAILURE() << "trigger " << t.Name << " on " << t.Table << " is not in the catalogue of what triggers reach";
      continue;
    }
    std::set<std::string> writes;
    for (const auto& w : WritesOf(source[t.Function], tables))
      if (w.first != t.Table || known->second.count(w.first)) writes.insert(w.first);
    EXPECT_EQ(writes, known->second) << "trigger " << t.Name << " (" << t.Function << ") writes other tables than catalogued";
  }
  for (const auto& k : TriggerReach()) EXPECT_TRUE(seen.count(k.first)) << k.first << " is catalogued but not there";

  // What a write sets off: the triggers of the operation (tgtype: 4 insert, 8 delete, 16 update)
  // and the keys' cascades (a delete cascades as a delete, a set null or default as an update).
  std::multimap<std::pair<std::string, char>, std::pair<std::string, char>> follows;
  for (const TTrigger& t : triggers)
    for (const auto& [bit, op] : {std::pair<int, char>{4, 'I'}, {8, 'D'}, {16, 'U'}})
      if (t.Type & bit)
        for (const auto& w : WritesOf(source[t.Function], tables)) follows.insert({{t.Table, op}, w});
  for (TSqlExecResult r = db.Execute("SELECT confrelid::regclass::text, conrelid::regclass::text, confdeltype, "
                                     "confupdtype FROM pg_constraint WHERE contype = 'f' "
                                     "AND connamespace = 'public'::regnamespace");
       r.ResultSet->Next();) {
    const std::string referenced = r.ResultSet->Value(0).AsString(), referencing = r.ResultSet->Value(1).AsString();
    const std::string del = r.ResultSet->Value(2).AsString(), upd = r.ResultSet->Value(3).AsString();
    if (del == "c") follows.insert({{referenced, 'D'}, {referencing, 'D'}});
    if (del == "n" || del == "d") follows.insert({{referenced, 'D'}, {referencing, 'U'}});
    if (upd == "c" || upd == "n" || upd == "d") follows.insert({{referenced, 'U'}, {referencing, 'U'}});
  }

  static const std::regex call(R"(\b([a-z_][a-z0-9_]*)\s*\()");
  for (const TRightCase& c : RightCases()) {
    const std::string cls = c.Class;
    if (cls == "admin" || cls == "helper") continue;
    SCOPED_TRACE(std::string(c.Name) + " (" + cls + ")");
    // The functions it runs, itself first, and their texts.
    std::set<std::string> called{c.Name};
    std::vector<std::string> todo{c.Name};
    std::string texts;
    while (!todo.empty()) {
      const std::string f = todo.back();
      todo.pop_back();
      texts += source[f];
      const std::string& src = source[f];
      for (std::sregex_iterator m(src.begin(), src.end(), call), end; m != end; ++m) {
        const std::string g = (*m)[1].str();
        if (source.count(g) && called.insert(g).second) todo.push_back(g);
      }
    }
    // Everything its writes reach.
    std::set<std::pair<std::string, char>> reached = WritesOf(texts, tables);
    std::vector<std::pair<std::string, char>> queue(reached.begin(), reached.end());
    while (!queue.empty()) {
      const auto w = queue.back();
      queue.pop_back();
      auto [from, to] = follows.equal_range(w);
      for (auto it = from; it != to; ++it)
        if (reached.insert(it->second).second) queue.push_back(it->second);
    }
    for (const auto& [table, op] : reached) {
      if (!AdminTables().count(table)) continue;
      const TReachAllowance* allowance = nullptr;
      for (const TReachAllowance& a : ReachAllowances())
        if (c.Name == std::string(a.Procedure) && table == a.Table) allowance = &a;
      if (!allowance) {
        ADD_FAILURE() << c.Name << " (" << cls << ") reaches " << table << " (" << op
                      << "), which only an administrators' procedure may";
        continue;
      }
      bool guarded = texts.find(allowance->Guard) != std::string::npos;
      for (const TTrigger& t : triggers) guarded = guarded || t.Name == allowance->Guard;
      EXPECT_TRUE(guarded) << c.Name << " reaches " << table << " and nothing named " << allowance->Guard
                           << " keeps it to its own rows";
    }
  }
}

// Each procedure refuses the user who lacks its right, with the server's Russian message, and lets
// the one who has it through.
TEST_F(PgDemoRights, EachProcedureRefusesWhoLacksItsRight) {
  TFixtureRows rows(this);
  for (const TRightCase& c : RightCases()) {
    SCOPED_TRACE(std::string(c.Name) + " (" + c.Class + ")");
    if (c.Refused) {
      TOutcome got = RunAs(Params, c.Refused, c.RefusedCall);
      const std::string want = c.Refusal;
      if (want[0] == '=') {
        EXPECT_FALSE(got.Failed) << got.Text;
        EXPECT_EQ(got.Text, want.substr(1));
      } else {
        EXPECT_TRUE(got.Failed) << c.Refused << " was let through: " << c.RefusedCall;
        EXPECT_NE(got.Text.find(want), std::string::npos) << got.Text;
      }
    }
    if (c.Allowed) {
      TOutcome got = RunAs(Params, c.Allowed, c.AllowedCall);
      EXPECT_FALSE(got.Failed) << c.Allowed << ": " << got.Text;
    }
  }
}

// A clerk's job text with an SQL and a command line is refused: the job kwt runs afterwards is the
// one kwt's administrators wrote.
TEST_F(PgDemoRights, AClerkCannotPlantCodeInAJob) {
  const std::string before = Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13");
  ASSERT_FALSE(before.empty());
  const std::string planted =
      "-Exec \"UPDATE users SET \"\"ISADMIN\"\" = true WHERE \"\"UNAME\"\" = 'petrov'\"\n-Do \"id -un\" \"\" Dos\n";
  for (const char* call : {"SELECT * FROM fp_objtext_u(137, 13, $t$%s$t$)", "SELECT * FROM fp_objtext_u(137, 13, $t$%s$t$, NULL)",
                           "SELECT * FROM fp_objtext_i(137, 13, $t$%s$t$)"}) {
    std::string sql = call;
    sql.replace(sql.find("%s"), 2, planted);
    TOutcome got = CommitAs(Params, "petrov", sql);
    EXPECT_TRUE(got.Failed);
    EXPECT_EQ(got.Text.substr(0, std::string(kCode).size()), kCode) << got.Text;
  }
  EXPECT_EQ(Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13"), before);
  EXPECT_EQ(Read("SELECT \"ISADMIN\"::text FROM users WHERE \"UNAME\" = 'petrov'"), "false");
}

// The tree is the administrators': a clerk cannot move a letter he may not change under a folder
// he may, and an executor cannot delete the node that carries her refusals, nor then the client.
TEST_F(PgDemoRights, OrdinaryUsersNeitherMoveNorDeleteTreeNodes) {
  struct TCase {
    const char* User;
    const char* Call;
  };
  for (const TCase& c : {TCase{"petrov", "SELECT * FROM sp_movetreeitem(7001, 102)"},
                         TCase{"petrov", "SELECT * FROM fp_tree_item_u(7001, 7001, 102, 4, NULL, '')"},
                         TCase{"ivanova", "SELECT * FROM fp_tree_item_d(161)"},
                         TCase{"ivanova", "SELECT * FROM fp_tree_item_d(111)"},
                         TCase{"ivanova", "SELECT * FROM fp_tree_item_i(111, NULL, 111, '')"}}) {
    TOutcome got = CommitAs(Params, c.User, c.Call);
    EXPECT_TRUE(got.Failed) << c.User << ": " << c.Call;
    EXPECT_EQ(got.Text.substr(0, std::string(kOwnTree).size()), kOwnTree) << got.Text;
  }
  EXPECT_EQ(Read("SELECT parentid FROM nodes WHERE itemid = 7001"), "103");
  EXPECT_EQ(Read("SELECT count(*) FROM items WHERE id IN (111, 161)"), "2");
  EXPECT_EQ(Read("SELECT count(*) FROM access_rights WHERE uid = 6 AND nodeid = 111"), "2");
  TOutcome del = CommitAs(Params, "ivanova", "SELECT * FROM fp_clients_d(7)");
  EXPECT_TRUE(del.Failed);
  EXPECT_NE(del.Text.find(DENIED("Удаление", "Контрагенты")), std::string::npos) << del.Text;
  TOutcome ins = CommitAs(Params, "ivanova", "SELECT * FROM fp_clients_i(NULL, 'Клиент Ивановой', '', 1)");
  EXPECT_TRUE(ins.Failed);
  EXPECT_NE(ins.Text.find(DENIED("Создание", "Контрагенты")), std::string::npos) << ins.Text;
  EXPECT_EQ(Read("SELECT count(*) FROM clients WHERE id = 7 OR name = 'Клиент Ивановой'"), "1");
}

// A node that carries rights entries is deleted by an administrator only, whatever deletes it: a
// department's item goes with the department.
TEST_F(PgDemoRights, ANodeWithRightsIsDeletedByAnAdministratorOnly) {
  Exec("INSERT INTO departments (id, name) VALUES (991, 'Отдел с правами') ON CONFLICT DO NOTHING");
  const std::string item = Read("SELECT itemid FROM book_items WHERE listid = 'подразделения' AND rowid = 991");
  ASSERT_FALSE(item.empty());
  Exec("INSERT INTO access_rights VALUES (7, " + item + ", 0, 2, false, true, false) ON CONFLICT DO NOTHING");
  TOutcome got = RunAs(Params, "sokolova", "SELECT * FROM fp_departments_d(991)");
  EXPECT_TRUE(got.Failed);
  EXPECT_NE(got.Text.find("Недостаточно прав: на объекте «Отдел с правами» заданы права доступа, удалить его может "
                          "только администратор"),
            std::string::npos)
      << got.Text;
  EXPECT_FALSE(RunAs(Params, "kwt", "SELECT * FROM fp_departments_d(991)").Failed);
  Exec("DELETE FROM departments WHERE id = 991");
  EXPECT_EQ(Read("SELECT count(*) FROM access_rights WHERE nodeid = " + item), "0");
}

// A deadline kwt set stays when an employee recalculates the schedule; kwt's own recalculation
// puts the states' deadline back.
TEST_F(PgDemoRights, AnAdministratorsDeadlineOutlivesAnEmployeesRecalculation) {
  const std::string was = Read("SELECT plandate::text FROM docstates WHERE id = 24");
  ASSERT_FALSE(CommitAs(Params, "kwt", "SELECT * FROM fp_card_states_u(24, '2031-03-03')").Failed);
  TOutcome petrov = CommitAs(Params, "petrov", "SELECT \"CNT\" FROM fp_card_calc_schedule(7008)");
  EXPECT_FALSE(petrov.Failed) << petrov.Text;
  EXPECT_EQ(Read("SELECT plandate::text FROM docstates WHERE id = 24"), "2031-03-03");
  TOutcome kwt = CommitAs(Params, "kwt", "SELECT \"CNT\" FROM fp_card_calc_schedule(7008)");
  EXPECT_EQ(kwt.Text, "1");
  EXPECT_EQ(Read("SELECT (plandate = sdate + (SELECT deadline FROM states WHERE id = typeid))::text FROM docstates "
                 "WHERE id = 24"),
            "true");
  Exec("UPDATE docstates SET plandate = " + (was.empty() ? std::string("NULL") : "'" + was + "'") +
       ", planfixed = false WHERE id = 24");
}

// A letter is read by its sender and its recipient: the clerk reads neither through the list nor
// from the table.
TEST_F(PgDemoRights, ALetterIsReadByItsSenderAndRecipientOnly) {
  TOutcome sent = CommitAs(Params, "sokolova", "SELECT \"ID\" FROM fp_letters_i('ivanova@velmark.example', 'Лично')");
  ASSERT_FALSE(sent.Failed) << sent.Text;
  const std::string id = sent.Text;
  const std::string byTable = "SELECT count(*) FROM letters WHERE id = " + id;
  const std::string byList = "SELECT count(*) FROM fp_letters(NULL, NULL) WHERE \"ID\" = " + id;
  for (const char* user : {"sokolova", "ivanova", "kwt"}) {
    EXPECT_EQ(RunAs(Params, user, byTable).Text, "1") << user;
    EXPECT_EQ(RunAs(Params, user, byList).Text, "1") << user;
  }
  EXPECT_EQ(RunAs(Params, "petrov", byTable).Text, "0");
  EXPECT_EQ(RunAs(Params, "petrov", byList).Text, "0");
  EXPECT_EQ(RunAs(Params, "petrov", "SELECT count(*) FROM fp_clients('EXISTS (SELECT 1 FROM letters WHERE id = " + id +
                                        ")', NULL)")
                .Text,
            "0");
  Exec("DELETE FROM letters WHERE id = " + id);
}

// Another user's name is refused before his password is looked at: a right guess and a wrong one
// get the same answer.
TEST_F(PgDemoRights, AnotherUsersPasswordIsNeverTried) {
  const std::string right = RunAs(Params, "petrov", "SELECT * FROM sp_changepassword('kwt', 'kwt', 'x')").Text;
  const std::string wrong = RunAs(Params, "petrov", "SELECT * FROM sp_changepassword('kwt', 'неверно', 'x')").Text;
  const std::string nobody = RunAs(Params, "petrov", "SELECT * FROM sp_changepassword('никто', 'x', 'x')").Text;
  EXPECT_NE(right.find("Сменить пароль другого пользователя может только администратор"), std::string::npos) << right;
  EXPECT_EQ(wrong, right);
  EXPECT_EQ(nobody, right);
}

// A client the rows of another table hold is not deleted, and the refusal names what holds it.
TEST_F(PgDemoRights, AClientsDeleteNamesWhatHoldsIt) {
  struct TCase {
    const char* Holder;
    const char* Reason;
  };
  for (const TCase& c :
       {TCase{"INSERT INTO orders (id, clientid, num, orderdate, amount) VALUES (99101, 9911, '1', current_date, 1)",
              "заказы"},
        TCase{"INSERT INTO payments (id, clientid, paid, amount) VALUES (99101, 9911, localtimestamp(0), 1)", "платежи"},
        TCase{"INSERT INTO documents (id, rootid, docdate, doctypeid, clientid) VALUES (99101, 'П-1', current_date, 1, "
              "9911)",
              "документы"}}) {
    SCOPED_TRACE(c.Reason);
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("INSERT INTO clients (id, name, code, kindid) VALUES (9911, 'Держатель', '', 1)");
    db.Execute(c.Holder);
    TOutcome got = RunOn(db, "SELECT * FROM fp_clients_d(9911)");
    db.Rollback();
    EXPECT_TRUE(got.Failed);
    EXPECT_NE(got.Text.find(std::string("У клиента 9911 есть ") + c.Reason + ": сначала удалите их"), std::string::npos)
        << got.Text;
  }
  TOutcome all = RunAs(Params, "sokolova", "SELECT * FROM fp_clients_d(1)");
  EXPECT_NE(all.Text.find("У клиента 1 есть заказы, платежи, документы: сначала удалите их"), std::string::npos)
      << all.Text;
}

// This unit's macros end with it (units compile together in batches).
#undef ADMIN3
#undef DENIED
#undef LIST3
#undef kBook
