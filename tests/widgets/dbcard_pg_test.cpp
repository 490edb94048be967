// A card form read from a form text, with data-aware controls over the demo list "клиенты" of the
// test database: a record typed into the card is posted through the list's update functions and
// read back from a second connection.
#include <unistd.h>

#include "platform/classes/formtext.h"
#include "platform/db/params.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/dbgrids.h"
#include "tests/sql/pgenv.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// The two data sources come without a DataSet, because the text cannot name the fixture's queries;
// the test attaches them after reading. The names here are the ones the test looks up, so renaming
// a component breaks it at run time, not at compile time. CKind joins two datasets: it shows NAME
// of Kinds and stores the row's ROOTID in KINDID of Clients.
const char* const kCard = R"(object Card: TForm
  Caption = 'Клиент'
  ClientWidth = 460
  ClientHeight = 330
  object Clients: TDataSource
  end
  object Kinds: TDataSource
  end
  object Nav: TDBNavigator
    Left = 8
    Top = 8
    Width = 250
    Height = 25
    DataSource = Clients
  end
  object LName: TLabel
    Left = 8
    Top = 44
    Caption = 'Наименование'
  end
  object EName: TDBEdit
    Left = 110
    Top = 40
    Width = 340
    DataSource = Clients
    DataField = 'NAME'
  end
  object LCode: TLabel
    Left = 8
    Top = 72
    Caption = 'Код'
  end
  object ECode: TDBEdit
    Left = 110
    Top = 68
    Width = 120
    DataSource = Clients
    DataField = 'CODE'
  end
  object LKind: TLabel
    Left = 8
    Top = 100
    Caption = 'Вид'
  end
  object CKind: TDBLookupComboBox
    Left = 110
    Top = 96
    Width = 200
    DataSource = Clients
    DataField = 'KINDID'
    ListSource = Kinds
    KeyField = 'ROOTID'
    ListField = 'NAME'
  end
  object TId: TDBText
    Left = 330
    Top = 100
    Width = 100
    DataSource = Clients
    DataField = 'ID'
  end
  object Grid: TDBGrid
    Left = 8
    Top = 130
    Width = 444
    Height = 190
    DataSource = Clients
  end
end
)";

// The connection, the queries and the update object are created without an owner, so the fixture
// must free them itself. The form with the controls belongs to Application instead.
class PgDBCard : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // P has to be filled before Connect() reads it. If SetUp stops early, the pointers not yet
    // assigned are still null and TearDown skips them.
    QOR_REQUIRE_PG(P);
    Conn = Connect();
    Clients = New<TZQuery>(nullptr);
    Clients->SetConnection(Conn);
    Clients->SQL()->SetText("select * from fp_clients(:FILTER, :ORDER)");
    Clients->ParamByName("FILTER")->SetAsString("");
    Clients->ParamByName("ORDER")->SetAsString("NAME");
    Upd = New<TZUpdateSQL>(nullptr);
    Upd->InsertSQL()->SetText("select * from fp_clients_i(:ID, :NAME, :CODE, :KINDID)");
    // An OLD_ parameter carries the field's value from before the edit, so the row is still found
    // when ID itself was changed.
    Upd->ModifySQL()->SetText("select * from fp_clients_u(:OLD_ID, :ID, :NAME, :CODE, :KINDID)");
    Upd->DeleteSQL()->SetText("select * from fp_clients_d(:OLD_ID)");
    Clients->SetUpdateObject(Upd);
    Kinds = New<TZQuery>(nullptr);
    Kinds->SetConnection(Conn);
    Kinds->SQL()->SetText("select * from fp_kinds()");
  }
  // Application is reset while the datasets that its form's controls refer to still exist. After
  // that the queries go before the update object and the connection they use.
  void TearDown() override {
    qor::testing::ResetApplication();
    for (TObject* o : std::initializer_list<TObject*>{Clients, Kinds, Upd, Conn})
      if (o) o->Free();
    WidgetTest::TearDown();
  }
  // Used for the fixture's own connection and for the test's second one. The result has no owner:
  // the caller frees it.
  TZConnection* Connect() {
    auto* c = New<TZConnection>(nullptr);
    c->SetHostName(P.HostName);
    c->SetPort(P.Port);
    c->SetDatabase(P.Database);
    c->SetUser(P.User);
    c->SetPassword(P.Password);
    c->SetProtocol("postgresql-8");
    c->Connect();
    return c;
  }
  TSqlConnectParams P;
  TZConnection* Conn = nullptr;
  TZQuery* Clients = nullptr;
  TZQuery* Kinds = nullptr;
  TZUpdateSQL* Upd = nullptr;
};

// A missing name and a component of another class both end in the exception, so callers use the
// result without a null check.
template <class T>
T* Find(TComponent* root, const char* name) {
  auto* c = Cast<T>(root->FindComponent(name));
  if (!c) throw EInvalidOperation(std::string("No component ") + name + " of the expected class");
  return c;
}

TEST_F(PgDBCard, ACardTypedIntoIsPostedAndReadBackFromAnotherConnection) {
  auto* f = New<TForm>(Application, 0);
  ReadComponentFromText(kCard, f);
  Find<TDataSource>(f, "Clients")->SetDataSet(Clients);
  Find<TDataSource>(f, "Kinds")->SetDataSet(Kinds);
  Kinds->Open();
  Clients->Open();
  f->Show();
  auto* nav = Find<TDBNavigator>(f, "Nav");
  auto* name = Find<TDBEdit>(f, "EName");
  auto* code = Find<TDBEdit>(f, "ECode");
  auto* kind = Find<TDBLookupComboBox>(f, "CKind");
  auto* grid = Find<TDBGrid>(f, "Grid");
  // The test later picks item 0, so an empty list has to stop it here.
  ASSERT_GT(kind->Items()->Count(), 0);
  // The form text gives the grid no columns, so it makes one for each field of the query.
  EXPECT_EQ(grid->FieldCount(), Clients->FieldCount());
  EXPECT_TRUE(nav->Buttons(nbInsert)->Enabled());

  // The process id keeps apart the names written by test processes running at the same time on one
  // database.
  const std::string unique = "Карточка " + std::to_string(getpid());
  nav->BtnClick(nbInsert);
  ASSERT_EQ(Clients->State(), dsInsert);
  name->SetFocus();
  TypeText(name, unique);
  code->SetFocus();  // leaving the name writes it
  TypeText(code, "К-1");
  kind->SetItemIndex(0);
  kind->Select();
  // The key is taken from the control before the post, to be compared with what the table holds
  // afterwards.
  const Variant kindKey = kind->KeyValue();
  nav->BtnClick(nbPost);  // posting writes the focused code first
  ASSERT_EQ(Clients->State(), dsBrowse);
  // Nothing in the test enters an ID, so a positive one must have come back through the insert.
  const int id = Clients->FieldByName("ID")->AsInteger();
  EXPECT_GT(id, 0);
  SaveFormImage(f, "/tmp/wt25_card.png");

  // PostgreSQL shows a session only what others have committed, so finding the row here proves
  // that the post was committed.
  TZConnection* other = Connect();
  auto* check = New<TZQuery>(nullptr);
  check->SetConnection(other);
  check->SQL()->SetText("select name, code, kindid from clients where id = :ID");
  check->ParamByName("ID")->SetAsInteger(id);
  check->Open();
  EXPECT_EQ(check->FieldByName("name")->AsString(), unique);
  EXPECT_EQ(check->FieldByName("code")->AsString(), "К-1");
  EXPECT_EQ(check->FieldByName("kindid")->AsInteger(), kindKey.AsInteger());

  // The card's delete asks, then removes the row for every connection.
  AnswerModalResult(mrOk);
  nav->BtnClick(nbDelete);
  // The open result still holds the deleted row; only running the query again shows the table as
  // it is now.
  check->Close();
  check->Open();
  EXPECT_TRUE(check->IsEmpty());
  check->Free();
  other->Free();
}

}  // namespace
}  // namespace qor::test
