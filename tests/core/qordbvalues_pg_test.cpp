// Stored values against the demo database: a query over VALLIST with its update object is the
// values dataset, as the settings load lists it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "core/qorclasses.h"
#include "core/qordbvalues.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/sql/sqldriver.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "script/qorroutines.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TDateTime FixedPgNow() { return EncodeDate(2025, 3, 14) + EncodeTime(15, 30, 0, 0); }

class PgDBValues : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(Params);
    SetDateTimeSource(FixedPgNow);
    ValuesDataSets->Clear();
    Conn = NewConnection();
    Values = NewValues(Conn);
    AddValuesDataSet(Values);
  }
  void TearDown() override {
    ValuesDataSets->Clear();
    SetDateTimeSource(nullptr);
    if (Conn) {
      // The keys this process wrote; the demo rows stay as loaded.
      TSqlParams p{{"P", Prefix()}};
      Conn->Execute("delete from vallist where starts_with(\"ROOTID\", :P)", p);
    }
    for (TComponent* c : Owned) c->Free();
    for (TComponent* c : Conns) c->Free();
  }

  TZConnection* NewConnection() {
    auto* c = New<TZConnection>(nullptr);
    c->SetHostName(Params.HostName);
    c->SetPort(Params.Port);
    c->SetDatabase(Params.Database);
    c->SetUser(Params.User);
    c->SetPassword(Params.Password);
    c->SetProtocol("postgresql-8");
    c->Connect();
    Conns.push_back(c);
    return c;
  }
  // The values dataset the data layer's PostgreSQL dialect gives: rows through vallist_put.
  TZQuery* NewValues(TZConnection* c) {
    auto* upd = New<TZUpdateSQL>(nullptr);
    upd->InsertSQL()->SetText(
        "select * from vallist_put(:OLD_ROOTID, :ROOTID, :VSTRING, :VINTEGER, :VFLOAT, :VDATE, "
        ":VTIME, :VBOOLEAN)");
    upd->ModifySQL()->SetText(upd->InsertSQL()->Text());
    upd->DeleteSQL()->SetText("delete from vallist where \"ROOTID\" = :OLD_ROOTID");
    auto* q = New<TZQuery>(nullptr);
    q->SetConnection(c);
    q->SQL()->SetText("select * from vallist");
    q->SetUpdateObject(upd);
    Owned.push_back(q);
    Owned.push_back(upd);
    return q;
  }
  // What the server holds, read apart from the values dataset.
  Variant Stored(const std::string& key, const std::string& column) {
    TSqlParams p{{"K", key}};
    auto r = Conn->Execute("select \"" + column + "\" from vallist where \"ROOTID\" = :K", p);
    if (!r.ResultSet || !r.ResultSet->Next()) return Unassigned();
    return r.ResultSet->Value(0);
  }
  int RowsOf(const std::string& key) {
    TSqlParams p{{"K", key}};
    auto r = Conn->Execute("select count(*) from vallist where lower(\"ROOTID\") = lower(:K)", p);
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsInteger();
  }
  static std::string Prefix() { return "Тест" + std::to_string(getpid()) + "_"; }

  TSqlConnectParams Params;
  TZConnection* Conn = nullptr;
  TZQuery* Values = nullptr;
  std::vector<TComponent*> Owned;  // datasets and update objects, freed before the connections
  std::vector<TComponent*> Conns;
};

TEST_F(PgDBValues, ReadsTheDemoValuesUnderCyrillicKeysInAnyLetterCase) {
  EXPECT_EQ(GetDBValueA("Организация"), "ООО «Северная звезда»");
  EXPECT_EQ(GetDBValueN("ставка_ндс"), 20.0);
  EXPECT_EQ(GetDBValueI("Число_Копий"), 2);
  EXPECT_EQ(GetDBValueD("НАЧАЛО_ПЕРИОДА"), EncodeDate(2024, 1, 1));
  EXPECT_NEAR(GetDBValueT("начало_дня"), EncodeTime(9, 0, 0, 0), 1e-9);
  EXPECT_TRUE(GetDBValueL("ПОКАЗЫВАТЬ_СОВЕТЫ"));

  const Variant copies = GetDBValue("ЧИСЛО_КОПИЙ");
  EXPECT_EQ(copies.VType(), varInteger);
  EXPECT_EQ(copies.AsInteger(), 2);
  EXPECT_EQ(GetDBValue("ОРГАНИЗАЦИЯ").AsString(), "ООО «Северная звезда»");
  EXPECT_EQ(GetDBValueText(nullptr, "НАЧАЛО_ПЕРИОДА", "-"), "01.01.2024");
  EXPECT_EQ(GetDBValueText(Values, "ЧИСЛО_КОПИЙ", "-"), "2");

  struct Case {
    const char* what;
    Variant got, expected;
  } cases[] = {
      {"absent text", GetDBValueA("НЕТ_ТАКОГО"), ""},
      {"absent float", GetDBValueN("НЕТ_ТАКОГО"), 0.0},
      {"absent integer", GetDBValueI("НЕТ_ТАКОГО"), 0},
      {"absent date is today", GetDBValueD("НЕТ_ТАКОГО"), EncodeDate(2025, 3, 14)},
      {"absent time is now", GetDBValueT("НЕТ_ТАКОГО"), EncodeTime(15, 30, 0, 0)},
      {"absent Boolean", GetDBValueL("НЕТ_ТАКОГО"), false},
      {"absent Variant is Null", GetDBValue("НЕТ_ТАКОГО"), Null()},
      {"absent display text", GetDBValueText(nullptr, "НЕТ_ТАКОГО", "-"), "-"},
      // ОРГАНИЗАЦИЯ fills VSTRING only: its other columns are NULL.
      {"NULL float gives the default", GetDBValueNDef("ОРГАНИЗАЦИЯ", 9.5), 9.5},
      {"NULL integer gives 0", GetDBValueI("ОРГАНИЗАЦИЯ"), 0},
      {"NULL date gives 0, not today", GetDBValueD("ОРГАНИЗАЦИЯ"), 0.0},
      {"NULL time gives 0", GetDBValueT("ОРГАНИЗАЦИЯ"), 0.0},
      {"NULL Boolean gives False", GetDBValueLDef("ОРГАНИЗАЦИЯ", true), false},
      {"NULL text gives empty", GetDBValueA("СТАВКА_НДС"), ""},
  };
  for (const Case& c : cases) EXPECT_TRUE(VarSameValue(c.got, c.expected)) << c.what << ": " << c.got.AsString();
}

// Each kind goes to its own column, comes back after a reopen and through another connection.
TEST_F(PgDBValues, EachKindSurvivesAReopenAndASecondConnection) {
  const std::string k = Prefix();
  const std::string text = "Ёлка «зимняя» — 'кавычки' и \\ черта";
  const TDateTime day = EncodeDate(2024, 2, 29);
  const TDateTime time = EncodeTime(23, 59, 58, 0);
  EXPECT_EQ(SetDBValueA(k + "строка", text), text);
  EXPECT_EQ(SetDBValueI(k + "целое", -2147483647 - 1), -2147483647 - 1);
  EXPECT_EQ(SetDBValueN(k + "дробное", 1234.5678), 1234.5678);
  EXPECT_EQ(SetDBValueD(k + "дата", day), day);
  EXPECT_EQ(SetDBValueT(k + "время", time), time);
  EXPECT_TRUE(SetDBValueL(k + "флаг", true));
  EXPECT_EQ(Values->State(), dsBrowse);

  // Written as typed columns, the others NULL.
  EXPECT_EQ(Stored(k + "строка", "VSTRING").AsString(), text);
  EXPECT_TRUE(Stored(k + "строка", "VINTEGER").IsNull());
  EXPECT_EQ(Stored(k + "целое", "VINTEGER").AsInteger(), -2147483647 - 1);
  EXPECT_EQ(Stored(k + "дробное", "VFLOAT").AsDouble(), 1234.5678);
  EXPECT_EQ(Stored(k + "дата", "VDATE").AsDateTime(), day);
  EXPECT_NEAR(Stored(k + "время", "VTIME").AsDateTime(), time, 1e-9);
  EXPECT_TRUE(Stored(k + "флаг", "VBOOLEAN").AsBoolean());

  auto expectAll = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(GetDBValueA(k + "СТРОКА"), text);
    EXPECT_EQ(GetDBValueI(k + "ЦЕЛОЕ"), -2147483647 - 1);
    EXPECT_EQ(GetDBValueN(k + "ДРОБНОЕ"), 1234.5678);
    EXPECT_EQ(GetDBValueD(k + "ДАТА"), day);
    EXPECT_NEAR(GetDBValueT(k + "ВРЕМЯ"), time, 1e-9);
    EXPECT_TRUE(GetDBValueL(k + "ФЛАГ"));
    EXPECT_EQ(GetDBValue(k + "дата").AsDateTime(), day);
    EXPECT_EQ(GetDBValueText(nullptr, k + "дата", "-"), "29.02.2024");
  };
  expectAll("same dataset");
  Values->Close();
  expectAll("reopened");

  ValuesDataSets->Clear();
  TZConnection* other = NewConnection();
  AddValuesDataSet(NewValues(other));
  expectAll("second connection");
}

// A key written again in another letter case changes its one row; the key keeps its spelling.
TEST_F(PgDBValues, RewritingAKeyChangesItsRow) {
  const std::string k = Prefix() + "Ключ";
  SetDBValueI(k, 1);
  SetDBValueI(Prefix() + "КЛЮЧ", 2);
  SetDBValueA(Prefix() + "ключ", "текст");
  SetDBValueL(Prefix() + "кЛЮЧ", false);
  EXPECT_EQ(RowsOf(k), 1);
  EXPECT_EQ(Stored(k, "ROOTID").AsString(), k);
  EXPECT_EQ(Stored(k, "VINTEGER").AsInteger(), 2);
  EXPECT_EQ(Stored(k, "VSTRING").AsString(), "текст");
  EXPECT_FALSE(Stored(k, "VBOOLEAN").AsBoolean());
  EXPECT_FALSE(Stored(k, "VBOOLEAN").IsNull());
  // The first non-NULL column in the reader's order: VSTRING before VINTEGER.
  EXPECT_EQ(GetDBValue(k).AsString(), "текст");
}

// The field writer stores a float within 0.0001 of zero as NULL unless the field is Required; the
// values writer assigns the value as given.
TEST_F(PgDBValues, AFloatNearZeroIsStoredAsNullInANonRequiredField) {
  struct Case {
    const char* what;
    double value;
    bool required;
    bool null;
  } cases[] = {
      {"tiny positive", 0.00005, false, true},
      {"tiny negative", -0.0000999, false, true},
      {"exact zero", 0.0, false, true},
      {"just past the tolerance", 0.0002, false, false},
      {"required keeps the tiny value", 0.00005, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string k = Prefix() + "около_нуля" + std::to_string(++n);
    SetDBValueN(k, 5);
    TField* f = GetValueFieldForWrite(k, "VFLOAT");
    f->SetRequired(c.required);
    EXPECT_TRUE(SetFieldFloat(f, c.value));
    PostValuesDataSets();
    f->SetRequired(false);
    EXPECT_EQ(Stored(k, "VFLOAT").IsNull(), c.null);
    if (!c.null) {
      EXPECT_EQ(Stored(k, "VFLOAT").AsDouble(), c.value);
    }
    // NULL reads as 0 and leaves the Variant reader with nothing.
    EXPECT_EQ(GetDBValueN(k), c.null ? 0.0 : c.value);
    EXPECT_EQ(GetDBValue(k).IsNull(), c.null);
  }
  const std::string k = Prefix() + "напрямую";
  SetDBValueN(k, 0.00005);
  EXPECT_EQ(Stored(k, "VFLOAT").AsDouble(), 0.00005);
}

// Two sessions keep values in one table: what one of them holds may be stale.
TEST_F(PgDBValues, StaleRowsOfAnotherSessionLoseNoValue) {
  const std::string k = Prefix() + "общий";
  Values->Open();  // before the other session writes
  TZConnection* otherConn = NewConnection();
  TZQuery* other = NewValues(otherConn);

  ValuesDataSets->Clear();
  AddValuesDataSet(other);
  SetDBValueA(k, "из второго сеанса");
  // The first session has not seen the key: its new row joins the existing one.
  ValuesDataSets->Clear();
  AddValuesDataSet(Values);
  SetDBValueI(k, 7);
  EXPECT_EQ(RowsOf(k), 1);
  EXPECT_EQ(Stored(k, "VSTRING").AsString(), "из второго сеанса");
  EXPECT_EQ(Stored(k, "VINTEGER").AsInteger(), 7);
  EXPECT_EQ(GetDBValueA(k), "из второго сеанса");  // the record shows the row as stored

  // A row the other session deleted is written anew.
  TSqlParams p{{"K", k}};
  otherConn->Execute("delete from vallist where \"ROOTID\" = :K", p);
  SetDBValueI(k, 8);
  EXPECT_EQ(Stored(k, "VINTEGER").AsInteger(), 8);
}

// A refused write raises and leaves the values dataset usable for the next reads and writes.
TEST_F(PgDBValues, ARefusedWriteRaisesAndLeavesTheDataSetUsable) {
  EXPECT_EQ(ErrorOf<ESqlError>([] { SetDBValueA(" ", "пустой ключ"); }), "Не задан ключ значения");
  EXPECT_EQ(Values->State(), dsBrowse);
  EXPECT_EQ(GetDBValueI("ЧИСЛО_КОПИЙ"), 2);
  const std::string k = Prefix() + "после_отказа";
  SetDBValueI(k, 3);
  EXPECT_EQ(Stored(k, "VINTEGER").AsInteger(), 3);
}

}  // namespace
}  // namespace qor::test
