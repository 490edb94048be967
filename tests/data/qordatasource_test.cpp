// The data source with actions and clients, the parameter control over TParam objects, and the
// parameter helpers (dialect types, master source, key values).

#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "data/qordatasource.h"
#include "data/qordbparams.h"
#include "data/qordsproc.h"
#include "platform/db/params.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/actions.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// MakeDataSet hands over an open dataset, so it is closed again here. The tests can then see
// whether a client or an explicit Open opened it.
class DataSourceTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    DS = MakeDataSet(Root, {{"ID", ftInteger}});
    DS->Close();
    Source = New<TQORDataSource>(Root);
    Source->SetDataSet(DS);
  }
  TMemDataSet* DS = nullptr;
  TQORDataSource* Source = nullptr;
};

// The dataset is open as long as one client is left: with two clients, removing the first changes
// nothing and removing the second closes it. A null argument to RemoveClient removes nobody but
// still makes the source check its clients, which closes a dataset that has none.
TEST_F(DataSourceTest, TheDataSetIsOpenWhileAClientNeedsIt) {
  Source->RemoveClient(nullptr);
  EXPECT_FALSE(DS->Active()) << "a data source that never had a client closes";
  auto* a = New<TComponent>(Root);
  auto* b = New<TComponent>(Root);
  TQORDataSource::OpenForClient(Source, a);
  Source->SetClient(b, true);
  EXPECT_TRUE(DS->Active());
  Source->RemoveClient(a);
  EXPECT_TRUE(DS->Active());
  TQORDataSource::CloseForClient(Source, b);
  EXPECT_FALSE(DS->Active());
  // A freed client leaves the list; the dataset keeps its state until the next call.
  Source->AddClient(a);
  a->Free();
  EXPECT_EQ(Source->ClientCount(), 0);
  EXPECT_TRUE(DS->Active());
  Source->RemoveClient(nullptr);
  EXPECT_FALSE(DS->Active());
  TQORDataSource::OpenForClient(nullptr, b);  // nothing for no data source
}

TEST_F(DataSourceTest, ActionsDecideWhatTheGridsMayDo) {
  DS->Open();
  DS->AppendRecord({1});
  EXPECT_TRUE(Source->CanDelete()) << "no action: as the dataset allows";
  auto* del = New<TAction>(Root);
  Source->SetDeleteAction(del);
  EXPECT_TRUE(Source->CanDelete());
  del->SetVisible(false);
  EXPECT_FALSE(Source->CanDelete());
  // Visible is put back before Enabled is cleared, so the refusal below comes from Enabled alone.
  // An action must be both visible and enabled to allow the operation.
  del->SetVisible(true);
  del->SetEnabled(false);
  EXPECT_FALSE(Source->CanDelete());
  auto* ins = New<TAction>(Root);
  Source->SetInsertAction(ins);
  // Freeing the action clears the source's reference to it, and CanInsert goes back to what the
  // dataset allows.
  ins->Free();
  EXPECT_EQ(Source->InsertAction(), nullptr);
  EXPECT_TRUE(Source->CanInsert());
  IPtr<IDataActions> actions;
  EXPECT_TRUE(GetIntf(Source, actions));
}

TEST(DBParams, ParameterControlAndTypedValues) {
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  auto* q = New<TZQuery>(root.get());
  q->SQL()->SetText("SELECT :A, :B");
  auto* c = TObjectControl::CreateFor<TDBParamsControl>(q);
  ASSERT_EQ(c->GetParamCount(), 2);
  c->SetParamValue(c->GetParam(0), 5);
  c->SetParamSize(c->GetParam(0), 12);
  EXPECT_EQ(c->GetParamDataType(c->GetParam(0)), ftInteger);
  EXPECT_EQ(c->GetParamSize(c->GetParam(0)), 12);
  EXPECT_EQ(c->ItemByName("b")->GetName(), "B");

  struct TCase {
    TDBKind Kind;
    Variant Value;
    TFieldType Type;
    TFieldType ExpectedType;
    std::string ExpectedText;
  };
  const TCase cases[] = {
      {dbkORA, true, ftUnknown, ftInteger, "1"},
      {dbkMSS, true, ftUnknown, ftBoolean, "True"},
      {dbkORA, std::string(""), ftDateTime, ftDateTime, ""},
  };
  // The first two cases pass the same true: under dbkORA it becomes the integer 1, under dbkMSS it
  // stays a boolean with the text True. In the third an empty string for a date keeps the date
  // type and gives empty text, not a conversion error.
  for (const TCase& t : cases) {
    TKindScope kind(t.Kind);
    // The parameter is shared by the cases, so its value and type are reset; otherwise the type
    // from one case could decide the next.
    q->Params()->ParamByName("A")->Clear();
    q->Params()->ParamByName("A")->SetDataType(ftUnknown);
    SetQueryParamValue(q, "A", t.Value, t.Type);
    EXPECT_EQ(q->Params()->ParamByName("A")->DataType(), t.ExpectedType) << int(t.Kind);
    EXPECT_EQ(q->Params()->ParamByName("A")->AsString(), t.ExpectedText) << int(t.Kind);
  }
  try {
    SetQueryParamValue(q, "NONE", 1, ftInteger);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Parameter 'NONE' not found");
  }
  c->Free();
}

// A detail list built while its master is still closed keeps following the master: its parameter
// named like a master field is Null for that opening only, and the next opening takes the master's
// value. A parameter with no master stays a bound Null, as before.
TEST(DBParams, AnUntypedParameterOfAClosedMasterFollowsTheMasterOnceItOpens) {
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  TMemDataSet* master = MakeDataSet(root.get(), {{"ID", ftInteger}});
  master->Close();
  auto* src = New<TDataSource>(root.get());
  src->SetDataSet(master);
  auto* q = New<TZQuery>(root.get());
  q->SQL()->SetText("SELECT :ID");
  q->SetDataSource(src);
  DefaultUntypedParams(q);
  TParam* id = q->Params()->ParamByName("ID");
  EXPECT_TRUE(id->IsNull());
  EXPECT_FALSE(id->Bound());
  master->Open();
  master->AppendRecord({Variant(std::int32_t(7))});
  DefaultUntypedParams(q);  // the next opening
  // The parameter stays unbound even after it has been given 7, so it can follow the master again
  // at a later opening. Bound would mean a value fixed by hand or by default, as with the query
  // below that has no data source.
  EXPECT_FALSE(id->Bound());
  EXPECT_EQ(id->AsInteger(), 7);

  auto* alone = New<TZQuery>(root.get());
  alone->SQL()->SetText("SELECT :ID");
  DefaultUntypedParams(alone);
  EXPECT_TRUE(alone->Params()->ParamByName("ID")->IsNull());
  EXPECT_TRUE(alone->Params()->ParamByName("ID")->Bound());
  EXPECT_EQ(alone->Params()->ParamByName("ID")->DataType(), ftInteger);
}

TEST(DBParams, MasterSourceAndKeysOfTheCurrentRecord) {
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  auto* q = New<TZQuery>(root.get());
  auto* src = New<TDataSource>(root.get());
  q->SetMasterFields("ID");
  SetMasterSource(q, src, true);
  EXPECT_EQ(q->MasterFields(), "");
  EXPECT_EQ(q->DataSource(), src);
  EXPECT_EQ(q->MasterSource(), nullptr) << "a dataset with DataSource never gets MasterSource";
  // A query that is not open and has no key gives Null and an empty field list, not an error.
  EXPECT_TRUE(GetPrimaryKeyValues(q).IsNull());
  EXPECT_EQ(GetPrimaryKeyFields(q), "");
}

}  // namespace
}  // namespace qor::test
