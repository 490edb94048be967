// The list-bound datasets over the scripted fake driver: the statement each dialect gets from a
// procedure name and its arguments, when it is rebuilt, the table location's statement, the
// stored-procedure list's key, relocation, lookups and batch switch, the lookup datasets and the
// dataset factory.

#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/menus.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordbparams.h"
#include "data/qordsproc.h"
#include "data/qorlookup.h"
#include "data/qorsqlclasses.h"
#include "data/qorzeossetup.h"
#include "platform/classes/formtext.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/sql/zfixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// A dictionary of its own owning the datasets (so their list controls look lists up in it), the
// main alias's connection description with a procedure form set per test, and a fake connection.
class ListDataSetTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Kind = new TKindScope(dbkPGS);
    Dict = New<TQORDescList>(nullptr);
    Desc = GetAliasList(nullptr)->FindAlias(MainAliasName)->GetConnDesc();
    SavedKind = Desc->SelectProcKind();
    Conn = NewFakeConnection(Root);
  }
  void TearDown() override {
    FreeAndNil(Dict);
    Desc->SetSelectProcKind(SavedKind);
    delete Kind;
    DataTest::TearDown();
  }
  TListDesc* AddList(const std::string& Name, const std::string& Table = "", const std::string& Ins = "",
                     const std::string& Mod = "", const std::string& Del = "") {
    TListDesc* l = Dict->AddListDesc(Name);
    Dict->InitList(l, "", "", "", Name, "", "", 0, MainAliasName, Table, "", "", Ins, Mod, Del);
    return l;
  }
  template <class T>
  T* NewDataSet(const std::string& ListID) {
    auto* ds = New<T>(Dict);
    ds->SetConnection(Conn);
    if (!ListID.empty()) ds->SetListID(ListID);
    return ds;
  }
  TFakeConnection& Fake() { return FakeOf(Conn); }
  TKindScope* Kind = nullptr;
  TQORDescList* Dict = nullptr;
  TConnDesc* Desc = nullptr;
  TSelectProcKind SavedKind = spkUnknown;
  TZConnection* Conn = nullptr;
};

TEST_F(ListDataSetTest, TheProcedureCallFollowsTheDialect) {
  AddList("L");
  struct TCase {
    TDBKind Kind;
    TSelectProcKind Form;
    std::string Exec, Filter, Expected;
  };
  const TCase cases[] = {
      {dbkMSS, spkExec, "LIST_X :ID, :FILTER", "", "EXEC LIST_X :ID, :FILTER"},
      {dbkPGS, spkSelect, "LIST_X :ID, :FILTER", "", "SELECT * FROM LIST_X(:ID, :FILTER)"},
      {dbkORA, spkCursor, "LIST_X :ID, :FILTER", "NAME LIKE 'A%'",
       "SELECT * FROM TABLE(LIST_X(:ID, :FILTER)) RES where NAME LIKE 'A%'"},
      {dbkORA, spkCursor, "LIST_X :ID, :FILTER", "", "SELECT * FROM TABLE(LIST_X(:ID, :FILTER))"},
      // No blank: no arguments, and the trailing blank stays.
      {dbkMSS, spkExec, "LIST_X", "", "EXEC LIST_X "},
      // A starred name reads as a function on every kind.
      {dbkMSS, spkExec, "*FN :A", "", "SELECT * FROM FN(:A)"},
  };
  for (const TCase& c : cases) {
    DBConnInfo.Kind = c.Kind;
    Desc->SetSelectProcKind(c.Form);
    auto* ds = NewDataSet<TQORZeosSelectProc>("L");
    ds->SetProcExec("LIST_X :ID, :FILTER");
    if (!c.Filter.empty()) ds->Params()->ParamByName("FILTER")->SetAsString(c.Filter);
    ds->SetProcExec(c.Exec);
    EXPECT_EQ(ds->SQL()->Text(), c.Expected + "\r\n") << c.Exec << " / " << int(c.Form);
    ds->Free();
  }
  // Unknown and CALL forms build nothing: the statement stays.
  Desc->SetSelectProcKind(spkCall);
  auto* ds = NewDataSet<TQORZeosSelectProc>("L");
  ds->SQL()->SetText("KEPT");
  ds->SetProcExec("LIST_X :ID");
  EXPECT_EQ(Trim(ds->SQL()->Text()), "KEPT");
}

TEST_F(ListDataSetTest, AListWithItsOwnExpressionReadsThroughItOnPostgreSQL) {
  TListDesc* l = AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  const std::pair<std::string, std::string> cases[] = {
      {"prepare?result", "SELECT prepare(:ID, :FILTER) ; SELECT * FROM result"},
      {"fill/result", "SELECT fill(:ID) ; SELECT * FROM result"},
      {"plain", "SELECT * FROM plain(:ID, :FILTER, :ORDER)"},
  };
  for (const auto& [expr, expected] : cases) {
    l->SetExecName(expr);
    auto* ds = NewDataSet<TQORZeosSelectProc>("L");
    ds->SetProcExec("LIST_X :ID, :FILTER, :ORDER");
    EXPECT_EQ(Trim(ds->SQL()->Text()), expected) << expr;
    ds->Free();
  }
  DBConnInfo.Kind = dbkMSS;
  auto* ds = NewDataSet<TQORZeosSelectProc>("L");
  ds->SetProcExec("LIST_X :ID");
  EXPECT_EQ(Trim(ds->SQL()->Text()), "") << "no statement form on the other kinds";
}

TEST_F(ListDataSetTest, TheExecutorSplitsItsTextAndRebuildsOnlyOnChange) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  auto* ds = NewDataSet<TQORZeosSelectProc>("L");
  ds->SetProcExec("  P_A   :X, :Y  ");
  EXPECT_EQ(ds->ObjectName(), "P_A");
  EXPECT_EQ(ds->SPExec()->Params(), ":X, :Y");
  ds->SQL()->SetText("CHANGED");
  ds->SetObjectName("P_A");
  EXPECT_EQ(Trim(ds->SQL()->Text()), "CHANGED") << "the same name does not rebuild";
  ds->SetProcExec(ds->ProcExec());
  EXPECT_EQ(Trim(ds->SQL()->Text()), "SELECT * FROM P_A(:X, :Y)") << "the same text does";
  // A parameter without a type reaches the server as an integer Null.
  EXPECT_EQ(ds->Params()->ParamByName("X")->DataType(), ftInteger);
  EXPECT_TRUE(ds->Params()->ParamByName("X")->IsNull());
  // ISelectProc is the executor's.
  IPtr<ISelectProc> sp;
  ASSERT_TRUE(GetIntfEx(ds, sp));
  EXPECT_EQ(sp->GetName(), "P_A");
}

// A change of name or arguments on an open dataset keeps the open statement and is built before
// the next open.
TEST_F(ListDataSetTest, AChangeWhileOpenIsBuiltBeforeTheNextOpen) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  Fake().AddAnswer({.Match = "", .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer)}, .Rows = {{1}}, .Persistent = true});
  auto* ds = NewDataSet<TQORZeosSelectProc>("L");
  ds->SetProcExec("P_A :X");
  ds->Open();
  ds->SetObjectName("P_B");
  EXPECT_EQ(Trim(ds->SQL()->Text()), "SELECT * FROM P_A(:X)");
  ds->Close();
  Fake().ClearLog();
  ds->Open();
  EXPECT_EQ(Fake().StatementTexts(), (std::vector<std::string>{"SELECT * FROM P_B(:X)\r\n"}));
}

// A stored form writes the list control's settings on the dataset itself.
TEST_F(ListDataSetTest, AStoredFormSetsTheListControlThroughTheDataset) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  const std::string text =
      "object Root: TComponent\n"
      "  object Clients: TQORZeosSPList\n"
      "    ProcExec = 'P_L :ID'\n"
      "    UniqueKeyFields = 'ID;SUB'\n"
      "    CopyRecord = True\n"
      "  end\n"
      "end\n";
  ReadComponentFromText(text, Dict);
  auto* ds = Cast<TQORZeosSPList>(Dict->FindComponent("Clients"));
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->ProcExec(), "P_L :ID");
  EXPECT_EQ(ds->UniqueKeyFields(), "ID;SUB");
  EXPECT_TRUE(ds->ListControl()->CopyRecord()) << "read into the list control";
}

TEST_F(ListDataSetTest, ATableLocationOrdersByItsIndexFields) {
  AddList("L");
  for (TDBKind kind : {dbkPGS, dbkMSS}) {
    DBConnInfo.Kind = kind;
    auto* t = NewDataSet<TQORZeosTLocation>("L");
    t->SetIndexFieldNames("NAME ASC;ID DESC");
    t->SetTableName("T");
    EXPECT_EQ(Trim(t->SQL()->Text()), kind == dbkMSS ? "SELECT * FROM T WITH (NOLOCK) ORDER BY NAME,ID DESC"
                                                      : "SELECT * FROM T ORDER BY NAME,ID DESC");
    t->SQL()->SetText("X");
    t->SetTableName("T");
    EXPECT_EQ(Trim(t->SQL()->Text()), "X") << "the same table leaves the statement";
    EXPECT_TRUE(t->ReadOnly());
    EXPECT_FALSE(t->CanModify());
    t->Free();
  }
}

TEST_F(ListDataSetTest, AFieldChangeMadeByTheHandlerDoesNotFireAgain) {
  auto* ds = New<TQORZeosQLocation>(Root);
  ds->SetConnection(Conn);
  Fake().AddAnswer({.Match = "", .Columns = {TFakeAnswer::Col("A", TSqlType::Integer), TFakeAnswer::Col("B", TSqlType::Integer)},
                    .Rows = {{1, 2}}, .Persistent = true});
  ds->SQL()->SetText("SELECT A, B FROM T");
  ds->SetUpdateObject(New<TZUpdateSQL>(Root));
  ds->Open();
  int calls = 0;
  ds->OnFieldChange = Handler<TFieldNotifyEvent>([&](TField* F) {
    ++calls;
    if (F->FieldName() == "A") F->DataSet()->FieldByName("B")->SetAsInteger(F->AsInteger() * 10);
  });
  ds->Edit();
  ds->FieldByName("A")->SetAsInteger(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds->FieldByName("B")->AsInteger(), 30);
  ds->Cancel();
}

class SPListTest : public ListDataSetTest {
 protected:
  // The rows the list's procedure answers, once or every time it is read.
  void AnswerRows(std::vector<std::vector<Variant>> Rows, bool Persistent = false) {
    Fake().AddAnswer({.Match = "SELECT * FROM P_L",
                      .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("SUB", TSqlType::String, 10),
                                  TFakeAnswer::Col("NAME", TSqlType::String, 20)},
                      .Rows = std::move(Rows), .Persistent = Persistent});
  }
  TQORZeosSPList* OpenList(std::vector<std::vector<Variant>> Rows) {
    AnswerRows(std::move(Rows));
    auto* ds = NewDataSet<TQORZeosSPList>("L");
    ds->SetProcExec("P_L :ID");
    ds->Open();
    return ds;
  }
};

TEST_F(SPListTest, TheKeyDefaultsToIDThenTheFirstField) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  TQORZeosSPList* ds = OpenList({{1, "a", "x"}});
  EXPECT_EQ(ds->UniqueKeyFields(), "ID");
  ds->SetUniqueKeyFields("SUB");
  EXPECT_EQ(ds->UniqueKeyFields(), "SUB");
  EXPECT_EQ(GetPrimaryKeyFields(ds), "SUB");
}

TEST_F(SPListTest, APostedRowIsFoundByItsKeyOrByTheKeyWithoutItsLastField) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  TQORZeosSPList* ds = OpenList({{1, "a", "x"}, {5, "b", "y"}});
  ds->SetUniqueKeyFields("ID;SUB");
  auto* upd = New<TZUpdateSQL>(Root);
  upd->ModifySQL()->SetText("UPD :ID, :SUB, :NAME");
  ds->SetUpdateObject(upd);
  // The server changes the row's second key field: the full key is gone after the re-read.
  Fake().AddAnswer({.Match = "SELECT * FROM P_L",
                    .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("SUB", TSqlType::String, 10),
                                TFakeAnswer::Col("NAME", TSqlType::String, 20)},
                    .Rows = {{1, "a", "x"}, {3, "q", "q"}, {5, "c", "z"}}});
  ASSERT_TRUE(ds->Locate("ID;SUB", VarArrayOf({5, "b"}), {}));
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("z");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("SUB")->AsString(), "c");
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_FALSE(ds->Locate("ID;SUB", Null(), {}));
  EXPECT_FALSE(ds->Locate("ID;SUB", VarArrayOf({9, "z"}), {}));
  EXPECT_EQ(ds->RecNo(), 1) << "a key not found goes back to the first row";
}

// A row's write refused by the server (a post or a delete): one that began the transaction ends it
// (nothing else is in it: the commit action would offer a save of nothing); inside a transaction
// that already holds work (manual saving, a row posted before) the transaction and that work stay
// for the user's save. The refusal goes on with its own words.
TEST_F(SPListTest, ARefusedWriteEndsOnlyTheTransactionItBegan) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  auto* stub = New<TStubTrnCtrl>(Root);
  TEnvTrnScope scope(stub);
  BindZConnection(Conn, Desc);
  struct TUnbind {
    TZConnection* C;
    ~TUnbind() { Free(ConnControlOf(C)); }
  } unbind{Conn};
  struct TCase {
    const char* Name;
    bool Manual, Pending, Delete;
    std::vector<std::string> Sent;
    const char* Reported;  // what the environment heard last: in a transaction or not
  };
  const TCase cases[] = {
      {"a post, automatic saving", false, false, false, {"START TRANSACTION", "UPD :ID", "ROLLBACK"}, "out"},
      {"a delete, automatic saving", false, false, true, {"START TRANSACTION", "DEL :ID", "ROLLBACK"}, "out"},
      {"a post, manual saving, nothing pending", true, false, false, {"START TRANSACTION", "UPD :ID", "ROLLBACK"}, "out"},
      {"a post, manual saving, a row pending", true, true, false, {"UPD :ID"}, "in"},
      {"a delete, manual saving, a row pending", true, true, true, {"DEL :ID"}, "in"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    stub->Active = c.Manual;
    TQORZeosSPList* ds = OpenList({{1, "a", "x"}, {5, "b", "y"}});
    auto* upd = New<TZUpdateSQL>(ds);
    upd->ModifySQL()->SetText("UPD :ID");
    upd->DeleteSQL()->SetText("DEL :ID");
    ds->SetUpdateObject(upd);
    Fake().AddAnswer({.Match = "SELECT * FROM P_L",
                      .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("SUB", TSqlType::String, 10),
                                  TFakeAnswer::Col("NAME", TSqlType::String, 20)},
                      .Rows = {{1, "a", "x"}, {5, "b", "y"}},
                      .Persistent = true});
    if (c.Pending) {
      ds->Edit();
      ds->FieldByName("NAME")->SetAsString("posted");
      ds->Post();
    }
    ASSERT_EQ(Conn->InTransaction(), c.Pending);
    Fake().AddAnswer({.Match = c.Delete ? "DEL" : "UPD", .Error = "permission denied for p_l", .SqlState = "42501"});
    const auto sent = Fake().StatementTexts().size();
    stub->Log.clear();
    ASSERT_TRUE(ds->Locate("ID", 5, {}));
    const std::string error = ErrorOf<ESqlError>([&] {
      if (c.Delete) return ds->Delete();
      ds->Edit();
      ds->FieldByName("NAME")->SetAsString("refused");
      ds->Post();
    });
    EXPECT_NE(error.find("permission denied for p_l"), std::string::npos) << error;
    if (ds->State() != dsBrowse) ds->Cancel();
    std::vector<std::string> texts = Fake().StatementTexts();
    texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(sent));
    std::erase_if(texts, [](const std::string& t) { return t.find("SAVEPOINT") != std::string::npos || t.find("P_L") != std::string::npos; });
    for (std::string& t : texts) t = Trim(t);
    EXPECT_EQ(texts, c.Sent);
    // (Other connections of the description, not in a transaction, may be heard first.)
    EXPECT_EQ(stub->Log.empty() ? "" : stub->Log.back(), std::string(c.Reported));
    EXPECT_EQ(Conn->InTransaction(), c.Pending) << "the work posted before stays for the save";
    if (Conn->InTransaction()) Conn->Rollback();
    Free(ds);
  }
}

// On Oracle a list with a staging table runs its procedure into it first, then reads the table
// with the list's search condition and the order the procedure returned.
TEST_F(SPListTest, OracleReadsTheStagingTableInTheReturnedOrder) {
  DBConnInfo.Kind = dbkORA;
  TListDesc* l = AddList("L");
  l->SetTempTableNames("TMP_L");
  l->SetOrderParamType(ptInputOutput);
  Desc->SetSelectProcKind(spkCursor);
  auto* ds = NewDataSet<TQORZeosSPList>("L");
  ds->SetProcExec("P_L :FILTER, :ORDER");
  EXPECT_EQ(Trim(ds->SQL()->Text()), "CALL P_L(:FILTER, :ORDER)");
  ds->Params()->ParamByName("FILTER")->SetAsString("ID > 1");
  ds->Params()->ParamByName("ORDER")->SetAsString("");
  Fake().AddAnswer({.Match = "CALL P_L", .Outputs = {{"ORDER", std::string("NAME DESC")}}});
  Fake().AddAnswer({.Match = "TMP_L", .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer)}, .Rows = {{5}}});
  ds->Open();
  const std::vector<std::string> sent = Fake().StatementTexts();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Trim(sent[1]), "SELECT * FROM TMP_L RES where ID > 1 order by NAME DESC");
  ds->Close();
  EXPECT_EQ(Trim(ds->SQL()->Text()), "CALL P_L(:FILTER, :ORDER)") << "the procedure form again after closing";
}

TEST_F(SPListTest, ARefreshKeepsTheRecordWithTheSameKey) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  TQORZeosSPList* ds = OpenList({{1, "a", "x"}, {5, "b", "y"}});
  ASSERT_TRUE(ds->Locate("ID", 5, {}));
  Fake().AddAnswer({.Match = "SELECT * FROM P_L",
                    .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("SUB", TSqlType::String, 10),
                                TFakeAnswer::Col("NAME", TSqlType::String, 20)},
                    .Rows = {{5, "b", "y2"}, {0, "n", "new"}, {1, "a", "x"}}});
  ds->Refresh();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "y2");
  EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(SPListTest, LookupsPushLeadingParametersAndReadOnlyOnChange) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  TQORZeosSPList* ds = OpenList({{1, "a", "x"}});
  Fake().AddAnswer({.Match = "SELECT * FROM P_L",
                    .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("SUB", TSqlType::String, 10),
                                TFakeAnswer::Col("NAME", TSqlType::String, 20)},
                    .Rows = {{7, "s", "x"}}, .Persistent = true});
  Fake().ClearLog();
  std::string fields = "ID;NAME";
  Variant values = VarArrayOf({7, "x"});
  ds->Lookup(fields, values, Variant());
  EXPECT_EQ(fields, "NAME");
  EXPECT_EQ(VarToStr(values), "x");
  EXPECT_EQ(ds->Params()->ParamByName("ID")->AsInteger(), 7);
  fields = "ID";
  values = 7;
  ds->Lookup(fields, values, Variant());
  EXPECT_EQ(fields, "");
  EXPECT_EQ(Fake().Statements().size(), 1u) << "the same values read once";
  // Switching the batch off reads again, with or without a handler.
  ds->SetBatchUpdate(true);
  ds->SetBatchUpdate(false);
  EXPECT_EQ(Fake().Statements().size(), 2u);
  EXPECT_FALSE(ds->HasPendingUpdates());
}

// Ending the batch re-reads the list; a row being typed survives it with its values.
TEST_F(SPListTest, EndingTheBatchKeepsTheRowBeingInserted) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  TQORZeosSPList* ds = OpenList({{1, "a", "x"}});
  AnswerRows({{1, "a", "x"}, {2, "b", "y"}}, true);
  auto* upd = New<TZUpdateSQL>(Root);
  upd->InsertSQL()->SetText("INS :ID, :SUB, :NAME");
  ds->SetUpdateObject(upd);
  ds->SetBatchUpdate(true);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(9);
  ds->FieldByName("NAME")->SetAsString("typed");
  Fake().ClearLog();
  ds->SetBatchUpdate(false);
  EXPECT_EQ(Fake().Statements().size(), 1u) << "read again";
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 9);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "typed");
  EXPECT_TRUE(ds->FieldByName("SUB")->IsNull());
  ds->Cancel();
  EXPECT_EQ(ds->RecordCount(), 2) << "the rows read again";
}

// A row being edited (a refused paste leaves one so) survives the end of the batch: found again by
// its key after the re-read, with only what was typed in it put back over the row as read.
TEST_F(SPListTest, EndingTheBatchKeepsTheRowBeingEdited) {
  AddList("L");
  Desc->SetSelectProcKind(spkSelect);
  TQORZeosSPList* ds = OpenList({{1, "a", "x"}, {2, "b", "y"}});
  ds->SetUniqueKeyFields("ID");
  AnswerRows({{2, "b2", "y"}, {1, "a", "x"}}, true);
  auto* upd = New<TZUpdateSQL>(Root);
  upd->ModifySQL()->SetText("UPD :ID, :SUB, :NAME");
  ds->SetUpdateObject(upd);
  ds->SetBatchUpdate(true);
  ASSERT_TRUE(ds->Locate("ID", 2, {}));
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("typed");
  Fake().ClearLog();
  ds->SetBatchUpdate(false);
  EXPECT_EQ(Fake().Statements().size(), 1u) << "read again";
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "typed");
  EXPECT_EQ(ds->FieldByName("SUB")->AsString(), "b2") << "what was not typed is the row as read again";
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "y");
}

TEST_F(ListDataSetTest, TheFactoryMakesEachKindAndListsGetTheirLookupDataSet) {
  IPtr<IrDataSets> f = RootEnv->DataSets;
  ASSERT_NE(f.get(), nullptr);
  const std::pair<int, TClass> kinds[] = {{0, TQORZeosTLocation::StaticClass()}, {1, TQORZeosSelectProc::StaticClass()},
                                          {2, TQORZeosSPList::StaticClass()},    {3, TQORZeosQLocation::StaticClass()},
                                          {4, TQORZeosSelectProc::StaticClass()}, {5, TQORZeosSPList::StaticClass()}};
  for (const auto& [kind, cls] : kinds) {
    TDataSet* ds = f->CreateDataSet(kind, Root);
    ASSERT_NE(ds, nullptr) << kind;
    EXPECT_EQ(ds->ClassType(), cls) << kind;
    EXPECT_EQ(ds->Owner(), Root);
  }
  EXPECT_EQ(f->CreateDataSet(6, Root), nullptr);

  // Lookup datasets belong to the process-wide dictionary's lists and take the connection bound to
  // the alias's connection description.
  BindZConnection(Conn, Desc);
  Desc->SetSelectProcKind(spkSelect);
  TQORDescList* global = GetDescList();
  TListDesc* kinds2 = global->AddListDesc("виды_26");
  global->InitList(kinds2, "", "", "", "виды", "", "", 0, MainAliasName, "FP_KINDS", "", "", "", "", "");
  TDataSet* lookup = f->CreateDataSet(5, kinds2->ItemComponent());
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->ClassType(), TQORLookupZeos::StaticClass());
  EXPECT_EQ(lookup->Owner(), DefaultLookup);
  EXPECT_EQ(lookup->Name(), "LU_" + ObjToStr(kinds2));
  EXPECT_TRUE(lookup->ReadOnly());
  auto* lz = static_cast<TQORLookupZeos*>(lookup);
  EXPECT_TRUE(lz->LookupValue("ROOTID", Null(), "NAME").IsNull());
  EXPECT_FALSE(lookup->Active()) << "a Null key touches nothing";
  Fake().ClearLog();
  lz->RequeryIfFields();
  EXPECT_TRUE(Fake().Statements().empty()) << "no parameters: nothing read";
  // A key that is the procedure's parameter answers from the first row and reads again only when
  // it changes; all-Null remaining keys answer Null without searching.
  lz->SPExec()->SetParams(":ROOTID");
  Fake().AddAnswer({.Match = "FP_KINDS", .Columns = {TFakeAnswer::Col("ROOTID", TSqlType::Integer), TFakeAnswer::Col("NAME", TSqlType::String, 20)},
                    .Rows = {{2, "Поставщик"}}, .Persistent = true});
  Fake().ClearLog();
  EXPECT_EQ(VarToStr(lz->LookupValue("ROOTID", 2, "NAME")), "Поставщик");
  EXPECT_EQ(VarToStr(lz->LookupValue("ROOTID", 2, "NAME")), "Поставщик");
  EXPECT_EQ(Fake().Statements().size(), 1u) << "the same key reads once";
  EXPECT_EQ(lz->Params()->ParamByName("ROOTID")->ParamType(), ptInput);
  EXPECT_TRUE(lz->LookupValue("ROOTID;NAME", VarArrayOf({3, Null()}), "NAME").IsNull());
  EXPECT_EQ(Fake().Statements().size(), 2u);
  lookup->Free();
  kinds2->Free();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST_F(ListDataSetTest, SqlServerReadsADictionaryViewOnlyWhenItExists) {
  DBConnInfo.Kind = dbkMSS;
  Fake().AddAnswer({.Match = "SETUP_LISTS_V", .Columns = {TFakeAnswer::Col("TABLE_NAME", TSqlType::String, 40)}, .Rows = {{"SETUP_LISTS_V"}}});
  Fake().AddAnswer({.Match = "SETUP_LISTFLD_V", .Columns = {TFakeAnswer::Col("TABLE_NAME", TSqlType::String, 40)}});
  // The name checked is the one that will be read: the alias's prefix without its owner.
  EXPECT_EQ(DescViewName(Conn, "LISTS", "dbo.SETUP_"), "LISTS_V");
  EXPECT_EQ(DescViewName(Conn, "LISTFLD", "dbo.SETUP_"), "LISTFLD") << "no row: the table itself";
  EXPECT_EQ(Fake().StatementTexts()[1], "EXEC SP_TABLES 'SETUP_LISTFLD_V','dbo',NULL,\"'VIEW'\"\r\n");
  Fake().AddAnswer({.Match = "'LISTS_V'", .Columns = {TFakeAnswer::Col("TABLE_NAME", TSqlType::String, 40)}});
  EXPECT_EQ(DescViewName(Conn, "LISTS", "dbo."), "LISTS") << "the main alias has no view of that name";
  DBConnInfo.Kind = dbkPGS;
  EXPECT_EQ(DescViewName(Conn, "LISTS"), "LISTS_V");
  EXPECT_EQ(DescViewName(Conn, "LISTS_V"), "LISTS_V") << "named once, however often opened";
}

TEST_F(ListDataSetTest, TheAliasesStatementFollowsTheConnectionText) {
  auto* t = New<TQORAliasesTable>(Root);
  EXPECT_EQ(Trim(t->SQL()->Text()), "select * from ALIASES");
  EXPECT_EQ(t->Name(), "_" + ObjToStr(t));
  EXPECT_TRUE(t->ReadOnly());
  t->SetConnection(Conn);
  t->SetConnectionString("Protocol=mssql;Provider=SQLOLEDB;Database=x");
  t->PrepareSQL();
  EXPECT_EQ(Trim(t->SQL()->Text()), "set nocount on; set dateformat ymd; set ansi_warnings off; select * from ALIASES");
  t->SetConnectionString("Protocol=mssql;Database=x");
  t->PrepareSQL();
  EXPECT_EQ(Trim(t->SQL()->Text()), "set dateformat ymd; set ansi_warnings off; select * from ALIASES");
}

// Writes every component it owns, as a form writes its non-visual ones.
class TOwningRoot : public TComponent {
  QOR_CLASS(TOwningRoot, TComponent)
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

// Lookup datasets and aliases tables that keep the name they were made with are made at run time:
// a written form leaves them out.
TEST_F(ListDataSetTest, DataSetsMadeAtRunTimeAreNotWritten) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TOwningRoot>();
  }
  auto* holder = New<TOwningRoot>(Root);
  holder->SetName("Holder");
  New<TQORLookupZeos>(holder)->SetName("LU_1");
  auto* automatic = New<TQORAliasesTable>(holder);
  New<TQORAliasesTable>(holder)->SetName("Aliases");
  New<TMemDataSet>(holder)->SetName("Plain");
  const std::string text = WriteComponentToText(holder);
  EXPECT_EQ(text.find("LU_1"), std::string::npos) << text;
  EXPECT_EQ(text.find(automatic->Name()), std::string::npos) << text;
  EXPECT_NE(text.find("object Aliases: TQORAliasesTable"), std::string::npos) << text;
  EXPECT_NE(text.find("object Plain: TMemDataSet"), std::string::npos) << text;
}

TEST_F(ListDataSetTest, OracleCallsKnownListsAndStagesBlobs) {
  DBConnInfo.Kind = dbkORA;
  TListDesc* l = AddList("X", "PKG.X");
  ASSERT_EQ(l->TableName(), "PKG.X");
  AddList(MainAliasName);
  auto* q = NewDataSet<TQORZeosQLocation>(MainAliasName);
  q->SQL()->SetText("EXEC X 1,2");
  q->PrepareSQL();
  EXPECT_EQ(Trim(q->SQL()->Text()), "CALL PKG.X(1,2)");
  q->SQL()->SetText("CALL Y(:7, :8)");
  q->Params()->ParamByName("7")->SetAsBlob("bytes");
  q->Params()->ParamByName("8")->SetAsMemo("text");
  Fake().ClearLog();
  q->PrepareSQL();
  EXPECT_EQ(Trim(q->SQL()->Text()), "CALL Y(:7, :8)");
  ASSERT_EQ(Fake().Statements().size(), 2u);
  EXPECT_EQ(Fake().Statements()[0].Sql, "Insert Into ImagesTemp Values(:TYPEID,:DATA)\r\n");
  EXPECT_EQ(Fake().Statements()[1].Sql, "Insert Into TextsTemp Values(:TYPEID,:DATA)\r\n");
  EXPECT_EQ(VarToStr(Fake().Statements()[1].Params[0].Value), "8");
  EXPECT_TRUE(q->Params()->ParamByName("7")->IsNull());
  // The staging query looked its list up in the process-wide dictionary, made here for Oracle.
  FreeDescList();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {


// A settings load that fails shows why and raises to the login, which then fails: nothing counts
// as loaded, and the next login tries again.
TEST(SettingsLoad, AFailureIsShownAndRaisedAndLeavesTheSettingsUnloaded) {
  TKindScope kind(dbkPGS);
  std::vector<std::string> boxes;
  TMessageBoxFunc saved = SetMessageBoxHandler([&](const std::string& Text, const std::string&, int) {
    boxes.push_back(Text);
    return 1;
  });
  SetupLoaded = false;
  TAutoFree<TAliasListOwner> owner(New<TAliasListOwner>(nullptr));
  TAutoFree<TQORAliasList> list(New<TQORAliasList>());
  owner->List = list.get();
  auto* system = New<TMenuItem>(owner.get());
  system->SetName("SystemMI");
  TZConnection* conn = NewFakeConnection(owner.get());
  FakeOf(conn).AddAnswer({.Match = "from ALIASES",
                          .Columns = {TFakeAnswer::Col("ROOTID", TSqlType::String, 40), TFakeAnswer::Col("NAME", TSqlType::String, 40),
                                      TFakeAnswer::Col("DATABASE", TSqlType::String, 40)},
                          .Rows = {{" СКРЫТЫЙ", "Скрытый", "x_PGS"}, {"ДАННЫЕ", "Данные", "x_PGS"}},
                          .Persistent = true});
  FakeOf(conn).AddAnswer({.Match = "LISTS_V", .Error = "relation \"lists_v\" does not exist", .Persistent = true});
  try {
    LoadSetup(owner.get(), conn);
    FAIL() << "the load went on";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("lists_v"), std::string::npos) << e.what();
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("lists_v"), std::string::npos);
  EXPECT_FALSE(SetupLoaded);
  ASSERT_EQ(system->Count(), 1) << "the load stopped at the first alias";
  EXPECT_EQ(system->Items(0)->Caption(), "+ Основные данные ");
  // The next login tries again.
  FakeOf(conn).ClearLog();
  EXPECT_EQ(ErrorOf<Exception>([&] { LoadSetup(owner.get(), conn); }), "relation \"lists_v\" does not exist");
  EXPECT_FALSE(FakeOf(conn).Statements().empty());
  SetMessageBoxHandler(saved);
  FreeDescList();
  RootEnv->Aliases = nullptr;
  RootEnv->TrnCtrl = nullptr;
  RootEnv->VerCtrl = nullptr;
}

// The login reads the aliases to check the user; the settings load after it takes them from the
// list instead of reading the table again.
TEST(SettingsLoad, AfterTheLoginsAliasesTheTableIsNotReadAgain) {
  TKindScope kind(dbkPGS);
  TMessageBoxFunc saved = SetMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
  SetupLoaded = false;
  TAutoFree<TAliasListOwner> owner(New<TAliasListOwner>(nullptr));
  TAutoFree<TQORAliasList> list(New<TQORAliasList>());
  owner->List = list.get();
  TZConnection* conn = NewFakeConnection(owner.get());
  FakeOf(conn).AddAnswer({.Match = "from ALIASES",
                          .Columns = {TFakeAnswer::Col("ROOTID", TSqlType::String, 40), TFakeAnswer::Col("NAME", TSqlType::String, 40),
                                      TFakeAnswer::Col("DATABASE", TSqlType::String, 40)},
                          .Rows = {{"ДАННЫЕ", "Данные", "x_PGS"}},
                          .Persistent = true});
  FakeOf(conn).AddAnswer({.Match = "LISTS_V", .Error = "relation \"lists_v\" does not exist", .Persistent = true});
  LoadAliases(owner.get(), conn);
  ASSERT_EQ(FakeOf(conn).Statements().size(), 1u);
  ASSERT_TRUE(list->Loaded());
  FakeOf(conn).ClearLog();
  // The settings' own failure still reaches the login.
  EXPECT_EQ(ErrorOf<Exception>([&] { LoadSetup(owner.get(), conn); }), "relation \"lists_v\" does not exist");
  ASSERT_FALSE(FakeOf(conn).Statements().empty());
  for (const TFakeStatement& st : FakeOf(conn).Statements())
    EXPECT_EQ(st.Sql.find("ALIASES"), std::string::npos) << st.Sql;
  EXPECT_NE(FakeOf(conn).Statements()[0].Sql.find("LISTS_V"), std::string::npos) << FakeOf(conn).Statements()[0].Sql;
  EXPECT_FALSE(SetupLoaded);
  SetMessageBoxHandler(saved);
  FreeDescList();
  RootEnv->Aliases = nullptr;
  RootEnv->TrnCtrl = nullptr;
  RootEnv->VerCtrl = nullptr;
}

}  // namespace
}  // namespace qor::test
