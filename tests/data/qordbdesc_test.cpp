// Connection descriptions, aliases and tables: the driver and dialect an alias row gives, the
// ALIASES load, and the transactions and savepoints of a description over fake connections.

#include <gtest/gtest.h>

#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "core/qorsys.h"
#include "data/qorzeos.h"
#include "platform/db/memds.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// One row of the Setup table: the first three fields are inputs, the others the state expected
// afterwards. A description and the global DBConnInfo are both checked, because Setup may change
// the two of them.
struct TSetupCase {
  const char* DatabaseName;
  const char* Driver;  // given
  // Kind in DBConnInfo before Setup runs. It shows whether a name changed the kind: "srv_ORA"
  // moves dbkPGS to dbkORA, while "srv_pgs" matches no marker and leaves dbkMSS standing.
  TDBKind KindBefore;
  const char* DriverName;
  TDBKind Kind;
  TSelectProcKind ProcKind;
  const char* Prefix;
  bool Force;
};

TEST(ConnDesc, SetupDerivesDriverKindAndDialect) {
  const TSetupCase cases[] = {
      {"demo_PGS", "", dbkUnknown, "PGS", dbkPGS, spkSelect, "", false},
      {"srv_ADO", "", dbkPGS, "ADO", dbkMSS, spkExec, "@", false},
      {"srv_ORA", "", dbkPGS, "ORACLE", dbkORA, spkCursor, "", true},
      {"srv_MSS", "", dbkPGS, "MSSQL", dbkMSS, spkSelect, "", false},
      {"srv_IB", "", dbkPGS, "INTERBASE", dbkPGS, spkSelect, "", false},
      // The markers are searched case-sensitively and in table order.
      {"srv_pgs", "", dbkMSS, "", dbkMSS, spkSelect, "", false},
      {"a_ORA_PGS", "", dbkPGS, "ORACLE", dbkORA, spkCursor, "", true},
      // A given driver name wins over the markers.
      {"x_PGS", "ADO", dbkPGS, "ADO", dbkPGS, spkExec, "@", false},
      // Blanks around the name are trimmed and force transactions.
      {" SRV ", "", dbkPGS, "", dbkPGS, spkSelect, "", true},
      {"", "", dbkPGS, "", dbkPGS, spkUnknown, "", false},
  };
  // Each row gets a fresh fixture, so no driver, prefix or force flag carries over from the row
  // before. For "srv_ADO" the empty driver becomes "ADO", the kind goes from dbkPGS to dbkMSS, and
  // procedures are called by spkExec with "@" before parameter names.
  for (const TSetupCase& c : cases) {
    SCOPED_TRACE(c.DatabaseName);
    TKindScope kind(c.KindBefore);
    TConnDescFixture f;
    f.Desc->Setup(c.DatabaseName, c.Driver);
    EXPECT_EQ(f.Desc->DriverName(), c.DriverName);
    EXPECT_EQ(DBConnInfo.Kind, c.Kind);
    EXPECT_EQ(f.Desc->SelectProcKind(), c.ProcKind);
    EXPECT_EQ(f.Desc->ParamPrefix(), c.Prefix);
    EXPECT_EQ(f.Desc->ForceTransactions(), c.Force);
    // The stored name is the trimmed one, so " SRV " is kept as "SRV". The outer blanks must
    // therefore be noticed before the trim, as they are what turns ForceTransactions on.
    EXPECT_EQ(f.Desc->InternalDatabaseName(), Trim(c.DatabaseName));
  }
}

TEST(ConnDesc, NameIsStoredUpperCased) {
  TConnDescFixture f;
  f.Desc->SetName("Main");
  EXPECT_EQ(f.Desc->GetName(), "MAIN");
  // CaseSensitive is derived from the name as given: "Main" differs from its upper-case form and
  // sets it, "MAIN" does not and clears it again. Each SetName decides it anew.
  EXPECT_TRUE(f.Desc->CaseSensitive());
  f.Desc->SetName("MAIN");
  EXPECT_FALSE(f.Desc->CaseSensitive());
  // The lookup ignores case. If it did not, FindOrAdd would quietly add a second description for
  // "main".
  EXPECT_EQ(f.List->FindOrAdd("main"), f.Desc);
}

TEST(AliasDesc, PrefixDecidesHowProceduresAreCalled) {
  // The kind matters here: under dbkPGS a new prefix changes the call kind, under dbkORA at the
  // end of the test it does not.
  TKindScope kind(dbkPGS);
  TAliasDescList list;
  TAliasDesc* a = list.FindOrAdd("A");
  TConnDesc* cd = a->GetConnDesc();
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cd, ConnDescs->FindItem("")) << "every alias shares the description with the empty name";
  // The prefix is set on the alias but takes effect on the shared connection description:
  // "dbo.SETUP_" gives spkExec and "@", and "X_" later goes back to spkSelect.
  a->SetObjectPrefix("dbo.SETUP_");
  EXPECT_EQ(cd->SelectProcKind(), spkExec);
  EXPECT_EQ(cd->ParamPrefix(), "@");
  // The same two values read by property name, so the published properties have to stay in step
  // with the getters.
  EXPECT_EQ(GetOrdPropByName("SelectProcKind", cd), spkExec);
  EXPECT_EQ(GetStrPropByName("ParamPrefix", cd), "@");
  a->SetObjectPrefix("X_");
  EXPECT_EQ(cd->SelectProcKind(), spkSelect);
  // An unchanged prefix leaves a kind set meanwhile alone.
  cd->SetSelectProcKind(spkCall);
  a->SetObjectPrefix("X_");
  EXPECT_EQ(cd->SelectProcKind(), spkCall);
  // With this kind even a changed prefix, "X_" to "Y_", leaves spkCall alone.
  DBConnInfo.Kind = dbkORA;
  a->SetObjectPrefix("Y_");
  EXPECT_EQ(cd->SelectProcKind(), spkCall);
}

class AliasLoad : public DataTest {};

TEST_F(AliasLoad, RowsBecomeAliasesWithTheirColumnsAsParameters) {
  TKindScope kind(dbkPGS);
  TMemDataSet* ds = MakeDataSet(Root, {{"ROOTID", ftString, 20}, {"NAME", ftString, 40}, {"DATABASENAME", ftString, 20},
                                       {"CONNSTR", ftString, 60}});
  ds->AppendRecord({"QOR", "Основные", "qor_PGS", "Protocol=fake"});
  ds->AppendRecord({"", "пустой", "x", ""});
  ds->AppendRecord({"VALS", "Значения", "vals", "Protocol=fake;Database=v"});
  TAliasDescList list;
  // An alias that exists before the load. It would take the caption of the blank row if that row
  // were applied to the first alias instead of being skipped.
  list.FindOrAdd("FIRST");
  list.LoadFromDataSet(ds, false);
  // FIRST plus the two rows with a ROOTID; the blank row adds nothing.
  ASSERT_EQ(list.Count(), 3);
  TAliasDesc* qor = list.FindItem("QOR");
  ASSERT_NE(qor, nullptr);
  EXPECT_EQ(qor->Caption(), "Основные");
  EXPECT_EQ(qor->GetParamValue("CONNSTR"), "Protocol=fake");
  // The alias keeps its own column value although the shared description has already moved on to
  // the database of a later row.
  EXPECT_EQ(qor->GetParamValue("DATABASENAME"), "qor_PGS");
  EXPECT_EQ(qor->GetParamValue("ROOTID"), "QOR");
  EXPECT_EQ(qor->DataSet(), ds);
  EXPECT_EQ(list.FindItem("FIRST")->Caption(), "FIRST") << "a blank ROOTID is skipped without UseFirstForBlank";
  // Rows are applied in dataset order, so "vals" replaces "qor_PGS" in the description.
  EXPECT_EQ(list.FindItem("VALS")->GetConnDesc()->InternalDatabaseName(), "vals")
      << "the last row's database: the aliases share one description";

  // Loaded once; afterwards a missing alias is an error.
  ds->AppendRecord({"NEW", "новый", "n", ""});
  list.LoadFromDataSet(ds, false);
  // FindItem answers null for an unknown name, whereas FindAlias raises once the list is loaded.
  EXPECT_EQ(list.FindItem("NEW"), nullptr);
  try {
    list.FindAlias("NEW");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TAliasDescList.ItemByName('NEW') = nil");
  }
  // The dataset going clears the alias's reference.
  Free(ds);
  // The alias belongs to the list and outlives the dataset, so a kept pointer would dangle here.
  EXPECT_EQ(qor->DataSet(), nullptr);
}

TEST_F(AliasLoad, BlankRowLoadsTheFirstAliasWhenAsked) {
  // Only two columns are present: a load needs neither DATABASENAME nor CONNSTR.
  TMemDataSet* ds = MakeDataSet(Root, {{"ROOTID", ftString, 20}, {"NAME", ftString, 40}});
  ds->AppendRecord({"", "Первый"});
  TAliasDescList list;
  list.FindOrAdd("A");
  // With the second argument true, the row with the blank ROOTID fills item 0, here alias A,
  // rather than being passed over.
  list.LoadFromDataSet(ds, true);
  EXPECT_EQ(list.Items(0)->Caption(), "Первый");
}

TEST_F(AliasLoad, MissingRootIdRaises) {
  TMemDataSet* ds = MakeDataSet(Root, {{"NAME", ftString, 40}});
  // The dataset's name becomes the prefix of the error text checked below.
  ds->SetName("Aliases");
  TAliasDescList list;
  try {
    list.LoadFromDataSet(ds, false);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Aliases: Field 'ROOTID' not found");
  }
  // A failed load does not count as one, so names may still be made on demand in the next check.
  EXPECT_FALSE(list.Loaded());
  // Before a load a name is made on demand; a blank one never is.
  EXPECT_NE(list.FindAlias("ANY"), nullptr);
  // The message quotes the name untrimmed, with both blanks.
  EXPECT_EQ(ErrorOf<Exception>([&] { list.FindAlias("  "); }), "TAliasDescList.ItemByName('  ') = nil");
}

TEST(TableDesc, HandsOutItsAliasTransactions) {
  TAliasDescList list;
  TAliasDesc* a = list.FindOrAdd("A");
  // The table list hangs on the alias, which is how the table finds its way back to it and on to
  // the connection description.
  TTableDesc* t = a->Tables()->FindOrAdd("ORDERS");
  EXPECT_EQ(t->AliasDesc(), a);
  IPtr<ITransactionControl> trn;
  ASSERT_TRUE(GetIntf(t, trn));
  // The table passes the query on: the pointer received is the alias's connection description
  // itself, not a wrapper around it.
  EXPECT_EQ(trn.get(), static_cast<ITransactionControl*>(a->GetConnDesc()));
  IPtr<ITrnSavepoints> sp;
  EXPECT_TRUE(GetIntf(t, sp));
  // Outside an alias there is nothing to hand out.
  TTableDescList loose(nullptr, TTableDesc::StaticClass());
  EXPECT_FALSE(GetIntf(loose.FindOrAdd("T"), trn));
}

// ---------------------------------------------------------------------------------------------
// Transactions of a description over fake connections.

class ConnDescTrn : public ::testing::Test {
 protected:
  void SetUp() override {
    Stub = New<TStubTrnCtrl>(nullptr);
    // The scope makes the stub the environment's transaction control, so starts and ends made
    // below are written to its Log.
    Scope = new TEnvTrnScope(Stub);
    C1 = F.AddConnection("C1");
    C2 = F.AddConnection("C2");
  }
  void TearDown() override {
    // The scope was given the stub, so it goes before the stub is freed. F is a member and is
    // destroyed only after TearDown, with its connections.
    delete Scope;
    Free(Stub);
  }
  // Its Log holds what the environment was told; its Active flag switches the tests to manual
  // mode.
  TStubTrnCtrl* Stub = nullptr;
  TEnvTrnScope* Scope = nullptr;
  TConnDescFixture F;
  TZConnection* C1 = nullptr;
  TZConnection* C2 = nullptr;
};

TEST_F(ConnDescTrn, StartAndCommitInAutomaticMode) {
  // C2 is opened directly first, so the description's start finds one connection open and one
  // idle, and must begin a transaction on C1 alone.
  C2->StartTransaction();
  F.Desc->StartTransaction();
  EXPECT_TRUE(C1->InTransaction());
  EXPECT_TRUE(C2->InTransaction());
  EXPECT_EQ(FakeOf(C2).StatementTexts(), std::vector<std::string>{"START TRANSACTION"}) << "an open one is kept";
  EXPECT_EQ(Stub->Log, (std::vector<std::string>{"in", "in"}));
  Stub->Log.clear();
  F.Desc->Commit();
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_FALSE(C2->InTransaction());
  // The commit is announced before the two reports that transactions have ended.
  EXPECT_EQ(Stub->Log, (std::vector<std::string>{"commit", "out", "out"}));
}

// Forced transactions (Oracle, a database name with outer blanks) start only where none is open:
// a post inside an open transaction goes on in it.
TEST_F(ConnDescTrn, ForcedTransactionsDoNotNest) {
  F.Desc->SetForceTransactions(true);
  C1->StartTransaction();
  F.Desc->StartTransaction();
  EXPECT_TRUE(C1->InTransaction());
  EXPECT_TRUE(C2->InTransaction());
  EXPECT_EQ(FakeOf(C1).StatementTexts(), std::vector<std::string>{"START TRANSACTION"});
  EXPECT_EQ(FakeOf(C2).StatementTexts(), std::vector<std::string>{"START TRANSACTION"});
  // Both connections are open by now, so this call sends nothing and C2 still has a single START
  // TRANSACTION.
  F.Desc->StartTransaction();
  EXPECT_EQ(FakeOf(C2).StatementTexts(), std::vector<std::string>{"START TRANSACTION"});
  // This also ends the transaction that C1 had opened on its own before the description was asked.
  F.Desc->Commit();
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_FALSE(C2->InTransaction());
}

TEST_F(ConnDescTrn, ManualModeKeepsTheTransactionUntilTheUsersCommit) {
  Stub->Active = true;
  F.Desc->StartTransaction();
  // In manual mode this leaves both transactions open; CommitAll below is the user's own commit.
  F.Desc->Commit();
  EXPECT_TRUE(C1->InTransaction());
  EXPECT_TRUE(C2->InTransaction());
  F.Desc->CommitAll();
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_FALSE(C2->InTransaction());
  // One COMMIT for two calls: the first call sent no statement to the connection.
  EXPECT_EQ(FakeOf(C1).StatementTexts(), (std::vector<std::string>{"START TRANSACTION", "COMMIT"}));
  // ForceTransactions commits whatever the mode.
  F.Desc->StartTransaction();
  // The flag is set after the start and still counts, because it is looked at when the commit is
  // made.
  F.Desc->SetForceTransactions(true);
  F.Desc->Commit();
  EXPECT_FALSE(C1->InTransaction());
}

TEST_F(ConnDescTrn, RollbackEndsEveryTransactionAndReportsIt) {
  C1->StartTransaction();
  Stub->Log.clear();
  F.Desc->Rollback();
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_EQ(FakeOf(C1).StatementTexts(), (std::vector<std::string>{"START TRANSACTION", "ROLLBACK"}));
  // C2 had nothing open, so no ROLLBACK is sent to it.
  EXPECT_TRUE(FakeOf(C2).StatementTexts().empty());
  EXPECT_EQ(Stub->Log, std::vector<std::string>{"out"});
}

// A rollback of one description (a refused row's, which began its transaction) while another
// description's connection holds the user's work: the environment still hears a transaction open.
TEST_F(ConnDescTrn, ARollbackReportsTheTransactionsOfTheOtherDescriptions) {
  TConnDesc* other = F.List->FindOrAdd("U");
  TZConnection* c3 = NewFakeConnection();
  BindZConnection(c3, other);
  C1->StartTransaction();
  other->StartTransaction();
  Stub->Log.clear();
  other->Rollback();
  EXPECT_FALSE(c3->InTransaction());
  EXPECT_TRUE(C1->InTransaction());
  // "in" although a rollback has just ended: C1, bound to another description of the list, is
  // still open. Reporting "out" here would hide the user's unsaved work.
  EXPECT_EQ(Stub->Log, std::vector<std::string>{"in"});
  F.Desc->Rollback();
  EXPECT_EQ(Stub->Log, (std::vector<std::string>{"in", "out"}));
  // The control is freed before the connection it serves. The fixture did not make this pair, so
  // the test releases it.
  Free(ConnControlOf(c3));
  Free(c3);
}

TEST_F(ConnDescTrn, ConnectionThatNeverLeavesItsTransactionStopsTheLoop) {
  // Outside autocommit the connection opens the next transaction as soon as one ends.
  C2->SetAutoCommit(false);
  ASSERT_TRUE(C2->InTransaction());
  try {
    // Each commit is followed at once by a new transaction, so waiting for InTransaction to turn
    // false would never end. The loop gives up after 16 attempts and names the connection.
    F.Desc->CommitAll();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Connection C2 still reports a transaction after 16 commits");
  }
  try {
    // The rollback loop has the same limit and its own wording.
    F.Desc->Rollback();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Connection C2 still reports a transaction after 16 rollbacks");
  }
}

TEST_F(ConnDescTrn, GuardInsideTheUsersTransactionUndoesOnlyItsOwnWork) {
  Stub->Active = true;
  F.Desc->StartTransaction();
  // Drops the user's START TRANSACTION from both logs, so that only the guard's statements are
  // compared.
  FakeOf(C1).ClearLog();
  FakeOf(C2).ClearLog();
  std::string name;
  {
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(F.Desc, guard);
    ASSERT_TRUE(guard);
    // The guard makes up the savepoint name, so it has to be read while the guard exists; the
    // block's end destroys it.
    name = static_cast<TTrnAutoSave*>(guard.get())->SavepointName();
    ASSERT_FALSE(name.empty());
    // released without a commit: the work failed
  }
  // Rolling back to a savepoint leaves the savepoint itself in place, so it is released
  // afterwards. Both connections use the same name.
  const std::vector<std::string> expected{"SAVEPOINT " + name, "ROLLBACK TO SAVEPOINT " + name,
                                          "RELEASE SAVEPOINT " + name};
  EXPECT_EQ(FakeOf(C1).StatementTexts(), expected);
  EXPECT_EQ(FakeOf(C2).StatementTexts(), expected);
  EXPECT_TRUE(C1->InTransaction());
  EXPECT_TRUE(F.Desc->InTransaction());
}

TEST_F(ConnDescTrn, GuardThatStartedTheTransactionCommitsOrRollsBack) {
  {
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(F.Desc, guard);
    EXPECT_TRUE(C1->InTransaction());
    // Marks the work as done, which commits. Without this call the block's end would roll back, as
    // the second guard shows.
    EndTrnAutoSave(guard);
  }
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_EQ(FakeOf(C1).StatementTexts(), (std::vector<std::string>{"START TRANSACTION", "COMMIT"}));
  {
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(F.Desc, guard);
  }
  EXPECT_FALSE(C2->InTransaction());
  // Only the last statement is compared, since C2's log still holds the first guard's pair.
  EXPECT_EQ(FakeOf(C2).StatementTexts().back(), "ROLLBACK");
}

TEST(ZConnectionSavepoints, OutsideATransactionOrUnconnectedRaise) {
  TZConnection* c = NewFakeConnection();
  c->SetName("Conn1");
  try {
    c->Savepoint("S1");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Conn1: Savepoint \"S1\" outside a transaction");
  }
  c->StartTransaction();
  // A name with a blank in it is refused before anything is sent: the statement list below has no
  // trace of it.
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { c->Savepoint("bad name"); }), "Invalid savepoint name \"bad name\"");
  c->Savepoint("S1");
  c->RollbackToSavepoint("S1");
  c->ReleaseSavepoint("S1");
  EXPECT_EQ(FakeOf(c).StatementTexts(), (std::vector<std::string>{"START TRANSACTION", "SAVEPOINT S1",
                                                                  "ROLLBACK TO SAVEPOINT S1", "RELEASE SAVEPOINT S1"}));
  // After this the error speaks of the closed connection, not of a missing transaction.
  c->Disconnect();
  try {
    c->ReleaseSavepoint("S1");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Conn1: Savepoint \"S1\": the connection is not open");
  }
  Free(c);
}

TEST(ZConnectionControl, WithoutConnectionDoesNothing) {
  TZConnectionControl* c = TZConnectionControl::Create(nullptr);
  EXPECT_FALSE(c->InTransaction());
  EXPECT_FALSE(c->GetConnected());
  // Minus one, not zero, so the caller can tell a missing connection from one without datasets.
  EXPECT_EQ(c->GetDataSetCount(), -1);
  EXPECT_EQ(c->GetDataSet(0), nullptr);
  // These calls return silently. On a connection outside a transaction, by contrast, Savepoint
  // raises.
  c->StartTransaction();
  c->Commit();
  c->Rollback();
  c->Savepoint("S");
  Free(c);
}

}  // namespace
}  // namespace qor::test
