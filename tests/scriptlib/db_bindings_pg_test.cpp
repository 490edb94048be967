// A script walks and edits a list of the demo database on the test cluster through the dataset
// framework's bindings.

#include <gtest/gtest.h>

#include "core/qorglobals.h"
#include "tests/controls/pgfixture.h"
#include "tests/scriptlib/scriptrun.h"

namespace qor::test {
namespace {

// A script walks and edits a list of clients on a real server, and SQL queries supply the values
// its printed output is checked against. SetUp adds client 9062, the record the script edits, and
// Cleanup holds the statement that deletes it. The test opens the dataset, publishes it as the
// global object DS and then runs the script, which fetches it by that name.
class PgDBBindings : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    Output = New<TStringList>();
    Exec("INSERT INTO clients (id, name, code, kindid) VALUES (9062, 'Скрипт-62', 'СК-962', 1)");
  }
  void Cleanup() override { Exec("DELETE FROM clients WHERE id = 9062"); }
  void TearDown() override {
    PgListFixture::TearDown();
    // Output is still nullptr here if SetUp returned early on a skip.
    FreeAndNil(Output);
  }
  TStringList* Output = nullptr;
};

TEST_F(PgDBBindings, AScriptWalksAListSumsItsKeysAndEditsARecord) {
  const std::string where = "id <= 40 OR id = 9062";
  TDataSet* ds = OpenClients("ScriptClients", where);
  ASSERT_NE(ds, nullptr);
  TGlobalVariables::Instance()->SetObject("DS", ds, nullptr);
  // Both totals use the dataset's own condition, so the test needs no fixed demo contents. The
  // script adds up ID twice, through AsInteger and through F, hence the repeated sum.
  const std::string rows = Scalar("SELECT count(*) FROM clients WHERE " + where);
  const std::string sum = Scalar("SELECT sum(id) FROM clients WHERE " + where);
  EXPECT_EQ(testing::RunProgram(R"(
var ds: TDataSet; s1, s2: Double; n: Integer;
begin
  ds := GetGlobalObject('DS', nil);
  s1 := 0; s2 := 0; n := 0;
  ds.First;
  while not ds.Eof do begin
    s1 := s1 + ds.FieldByName('ID').AsInteger;
    s2 := s2 + ds.F['ID'];
    n := n + 1;
    ds.Next;
  end;
  Print([5, IntToStr(n), ' ', FloatToStr(s1), ' ', FloatToStr(s2)]);
  if ds.Locate('ID', 9062, 0) then begin
    ds.Edit;
    ds.FieldValues['NAME'] := ds.FieldValues['NAME'] + ' (изменён)';
    ds.Post;
  end;
  ds.Filter := 'NAME like ' + #39 + '*(изменён)' + #39;
  if ds.FindFirst then Print([1, ds.AsString['CODE']]);
  if not ds.FindNext then Print([1, 'one']);
end.)",
                                Output),
            rows + " " + sum + " " + sum + "\nСК-962\none\n");
  // A separate query shows that Post reached the table.
  EXPECT_EQ(Scalar("SELECT name FROM clients WHERE id = 9062"), "Скрипт-62 (изменён)");
}

}  // namespace
}  // namespace qor::test
