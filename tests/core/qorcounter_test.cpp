/*
 * Checks how a counter writes its next number into dataset fields and query parameters: which
 * types it accepts, how the number is padded as text, and what it refuses. A test subclass
 * supplies predictable numbers and logs draws separately from uses, so a test can tell a number
 * that was asked for from one that was stored. The fixture gives each of its tests a new in-memory
 * record with empty fields and a new counter starting at 42. Order matters within a test, because
 * every draw moves the sequence on.
 */
#include <gtest/gtest.h>

#include "core/qorcounter.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/classes/object.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Hands out 42, 43, ... and records the calls.
class TTestCounter : public TQORCounter {
  QOR_CLASS(TTestCounter, TQORCounter)
  using TQORCounter::TQORCounter;
  std::int32_t GetNextValue(std::int32_t ID) override {
    ++Calls;
    LastID = ID;
    return Next++;
  }
  // Kept apart from Calls because the two can differ: a number too wide for its field is drawn but
  // never reaches this list.
  void ValueUsed(std::int32_t ID) override { Used.push_back(ID); }
  std::int32_t Next = 42;
  int Calls = 0;
  std::int32_t LastID = 0;
  std::vector<std::int32_t> Used;
};

class Counter : public ::testing::Test {
 protected:
  void SetUp() override {
    Ds = New<TMemDataSet>(nullptr);
    Ds->FieldDefs()->Add("S6", ftString, 6);
    Ds->FieldDefs()->Add("S20", ftString, 20);
    Ds->FieldDefs()->Add("S1", ftString, 1);
    Ds->FieldDefs()->Add("I", ftInteger);
    Ds->FieldDefs()->Add("F", ftFloat);
    Ds->FieldDefs()->Add("D", ftDate);
    Ds->CreateDataSet();
    // Leaves the data set on a new record, so the fields start out null and can be written.
    Ds->Append();
    // Created without an owner, as the data set is, so TearDown has to free both.
    C = New<TTestCounter>(nullptr);
  }
  void TearDown() override {
    C->Free();
    Ds->Free();
  }
  TField* F(const char* n) { return Ds->FieldByName(n); }
  TMemDataSet* Ds = nullptr;
  TTestCounter* C = nullptr;
};

// Text is zero-padded to the field size but to no more than ten digits: size 6 gives 000042, size
// 20 gives 0000000043. Numeric fields take the bare number. The rows share one counter, so
// reordering them changes the expected texts.
TEST_F(Counter, NumbersEmptyFieldsByType) {
  struct Case {
    const char* field;
    const char* text;
  } cases[] = {{"S6", "000042"}, {"S20", "0000000043"}, {"I", "44"}, {"F", "45"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(C->SetFieldValue(7, F(c.field))) << c.field;
    EXPECT_EQ(F(c.field)->AsString(), c.text) << c.field;
  }
  EXPECT_EQ(C->Used, (std::vector<std::int32_t>{7, 7, 7, 7}));
  EXPECT_EQ(C->LastID, 7);
}

TEST_F(Counter, LeavesFilledAndOtherFieldsAlone) {
  F("S6")->SetAsString("x");
  EXPECT_FALSE(C->SetFieldValue(1, F("S6")));
  EXPECT_FALSE(C->SetFieldValue(1, F("D")));
  EXPECT_FALSE(C->SetFieldValue(1, nullptr));
  // Zero calls shows that the refusal comes before the draw, so a skipped field leaves no gap in
  // the numbering.
  EXPECT_EQ(C->Calls, 0);
  EXPECT_TRUE(C->Used.empty());
  EXPECT_EQ(F("S6")->AsString(), "x");
}

// 42 needs two characters and S1 holds one: the call raises instead of cutting the number, and the
// field stays null.
TEST_F(Counter, ANumberWiderThanItsFieldIsAnError) {
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { C->SetFieldValue(1, F("S1")); }),
            "Номер 42 не помещается в поле S1 (размер 1)");
  EXPECT_TRUE(F("S1")->IsNull());
  EXPECT_TRUE(C->Used.empty());
}

// Only where every 32-bit number fits without loss: unbounded text (size 0, as the SQL layer reads
// text and varchar) takes ten digits; 16-bit integers are no counter's place and draw no number.
TEST(CounterTypes, EachFieldTypeTakesTheNumberOnlyWhereItFitsWhole) {
  struct Case {
    TFieldType type;
    int size;
    bool numbered;
    const char* text;
  } cases[] = {
      {ftString, 0, true, "0000000042"},    {ftString, 12, true, "0000000042"}, {ftWideString, 4, true, "0042"},
      {ftFixedChar, 10, true, "0000000042"}, {ftInteger, 0, true, "42"},        {ftLargeint, 0, true, "42"},
      {ftFloat, 0, true, "42"},              {ftCurrency, 0, true, "42"},       {ftBCD, 4, true, "42"},
      {ftFMTBcd, 4, true, "42"},             {ftSmallint, 0, false, ""},        {ftWord, 0, false, ""},
      {ftDate, 0, false, ""},                {ftBoolean, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " " + std::to_string(c.size));
    TAutoFree<TMemDataSet> ds(New<TMemDataSet>(nullptr));
    ds->FieldDefs()->Add("X", c.type, c.size);
    ds->CreateDataSet();
    ds->Append();
    // A new counter for each row, so every accepted type is expected to show 42 whatever ran
    // before it.
    TAutoFree<TTestCounter> counter(New<TTestCounter>(nullptr));
    EXPECT_EQ(counter->SetFieldValue(5, ds->FieldByName("X")), c.numbered);
    EXPECT_EQ(counter->Calls, c.numbered ? 1 : 0);  // a refused field draws no number
    if (c.numbered) {
      EXPECT_EQ(ds->FieldByName("X")->AsString(), c.text);
    }
  }
}

// Unlike a filled field, a parameter that already holds "old" is overwritten. The type check still
// applies: a date or null parameter returns false and uses no number.
TEST_F(Counter, ParametersAlwaysTakeANumber) {
  TAutoFree<TParams> params(New<TParams>());
  TParam* s = params->CreateParam(ftString, "S", ptInput);
  TParam* i = params->CreateParam(ftInteger, "I", ptInput);
  TParam* d = params->CreateParam(ftDate, "D", ptInput);
  s->SetAsString("old");
  EXPECT_TRUE(C->SetParamValue(3, s));
  EXPECT_EQ(s->AsString(), "0000000042");
  EXPECT_TRUE(C->SetParamValue(3, i));
  EXPECT_EQ(i->AsInteger(), 43);
  EXPECT_FALSE(C->SetParamValue(3, d));
  EXPECT_FALSE(C->SetParamValue(3, nullptr));
  EXPECT_EQ(C->Used.size(), 2u);
}

// The base class raises only once a number is really needed, so an unsuitable date field still
// returns false quietly.
TEST_F(Counter, TheBaseCounterKnowsNoNumbers) {
  auto* base = New<TQORCounter>(nullptr);
  TAutoFree<TParams> params(New<TParams>());
  TParam* s = params->CreateParam(ftString, "S", ptInput);
  EXPECT_EQ(ErrorOf<Exception>([&] { base->SetFieldValue(1, F("I")); }), "Счетчик не определен");
  EXPECT_EQ(ErrorOf<Exception>([&] { base->SetParamValue(1, s); }), "Счетчик не определен");
  EXPECT_FALSE(base->SetFieldValue(1, F("D")));  // nothing to number, nothing asked
  base->Free();
}

}  // namespace
}  // namespace qor::test
