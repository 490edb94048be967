// A script builds a card over a list of the demo database on the test cluster, edits a client
// through it and posts with the navigator.

#include <gtest/gtest.h>

#include "core/qorglobals.h"
#include "platform/db/memds.h"
#include "platform/rtl/files.h"
#include "platform/widgets/forms.h"
#include "tests/controls/pgfixture.h"
#include "tests/scriptlib/scriptrun.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// A script builds a form of data-aware controls over one client record, changes the record through
// them and drives the navigator's buttons. The test supplies two data sources as global objects:
// one over client 9066 on the server, one over a small in-memory list of kinds for the lookup box.
// What the script prints shows the controls' view, and a query afterwards shows what was stored.
// Root owns both sources and the list of kinds.
class PgScriptCard : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    Output = New<TStringList>();
    Root = New<TComponent>(nullptr);
    Exec("INSERT INTO clients (id, name, code, kindid) VALUES (9066, 'Карточка-66', 'КА-966', 1)");
  }
  void Cleanup() override { Exec("DELETE FROM clients WHERE id = 9066"); }
  void TearDown() override {
    PgListFixture::TearDown();
    // Root and Output are still nullptr if SetUp returned early on a skip.
    FreeAndNil(Root);
    FreeAndNil(Output);
  }
  TStringList* Output = nullptr;
  TComponent* Root = nullptr;
};

TEST_F(PgScriptCard, AScriptEditsAClientOfTheDatabaseThroughACardAndItsNavigator) {
  TDataSet* ds = OpenClients("ScriptCardClients", "id = 9066");
  ASSERT_NE(ds, nullptr);
  auto* source = New<TDataSource>(Root);
  source->SetDataSet(ds);
  auto* kinds = New<TMemDataSet>(Root);
  kinds->FieldDefs()->Add("ID", ftInteger);
  kinds->FieldDefs()->Add("NAME", ftString, 40);
  kinds->CreateDataSet();
  // The client starts with kind 1, so the lookup box first shows 'Покупатель'; setting its key
  // value to 3 turns that into 'Партнёр'.
  for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{{1, "Покупатель"}, {3, "Партнёр"}})
    kinds->AppendRowValues({Variant(id), Variant(name)});
  auto* kindSource = New<TDataSource>(Root);
  kindSource->SetDataSet(kinds);
  TGlobalVariables::Instance()->SetObject("CardSource", source, nullptr);
  TGlobalVariables::Instance()->SetObject("KindSource", kindSource, nullptr);
  // Queued before the script runs, because the navigator's delete button asks for confirmation
  // while the script is waiting. Cancel keeps the record, hence 'records 1' at the end.
  AnswerButton("Cancel");
  // Post comes before Refresh so that the values printed after it are read again rather than left
  // over from editing. KEYVALUE and Text change two fields of the same record, and one nbPost
  // stores both.
  EXPECT_EQ(RunProgram(R"(
var f: TForm; src, ks: TDataSource; ds: TDataSet; name, code: TDBEdit; lc: TDBLookupComboBox;
    nav: TDBNavigator;
begin
  src := GetGlobalObject('CardSource', nil);
  ks := GetGlobalObject('KindSource', nil);
  ds := src.DataSet;
  f := TForm.CreateNew(Application);
  f.Caption := 'Клиент из базы';
  f.ClientWidth := 300;
  f.ClientHeight := 130;
  nav := TDBNavigator.Create(f);
  nav.Parent := f;
  nav.DataSource := src;
  nav.SETBOUNDS(8, 8, 250, 25);
  nav.HINTS[nbDelete] := 'Удалить клиента';
  name := TDBEdit.Create(f);
  name.Parent := f;
  name.SetBounds(8, 40, 284, 24);
  name.DataSource := src;
  name.DataField := 'NAME';
  code := TDBEdit.Create(f);
  code.Parent := f;
  code.SetBounds(8, 70, 120, 24);
  code.DataSource := src;
  code.DataField := 'CODE';
  lc := TDBLookupComboBox.Create(f);
  lc.Parent := f;
  lc.SetBounds(136, 70, 156, 24);
  lc.ListSource := ks;
  lc.KeyField := 'ID';
  lc.ListField := 'NAME';
  lc.DataSource := src;
  lc.DataField := 'KINDID';
  f.Show;
  Print([6, 'shown ', name.Text, ' ', code.Text, ' ', lc.TEXT]);
  lc.KEYVALUE := 3;
  name.Text := 'Карточка-66 (из скрипта)';
  nav.BTNCLICK(nbPost);
  nav.BTNCLICK(nbRefresh);
  Print([4, 'refreshed ', name.FIELD.AsString, ' ', lc.TEXT]);
  nav.BTNCLICK(nbDelete);
  Print([2, 'records ', IntToStr(ds.RecordCount)]);
end.)",
                       Output),
            "shown Карточка-66 КА-966 Покупатель\nrefreshed Карточка-66 (из скрипта) Партнёр\nrecords 1\n");
  // Read by a query of its own, past the controls and the dataset.
  EXPECT_EQ(Scalar("SELECT name || ' ' || kindid FROM clients WHERE id = 9066"), "Карточка-66 (из скрипта) 3");
  // The script does not free its form, so it can still be found among the screen's forms by its
  // caption and saved as an image.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (Screen->Forms(i)->Caption() == "Клиент из базы") {
      EXPECT_TRUE(SaveFormImage(Screen->Forms(i), GetTempDir() + "qor-script-card-pg.png"));
    }
  }
  // Zero shows that the delete question really appeared and used up the Cancel answer.
  EXPECT_EQ(PendingAnswers(), 0);
  for (const std::string& failure : TakeFailures()) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace qor::test
