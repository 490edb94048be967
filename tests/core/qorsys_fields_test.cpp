/*
 * Tests how components and raw streams move into and out of dataset fields, and how fields are
 * looked up by name. A component is stored as form text in a memo and in binary form in a blob,
 * and both read back through the same binary stream. The lookup routines come in a lenient form
 * that yields null or -1 for a missing name and a strict form that raises. The fixture supplies an
 * in-memory dataset and a component with known values.
 */
#include <gtest/gtest.h>

#include "core/qorsys.h"
#include "platform/classes/streams.h"
#include "platform/db/db.h"
#include "platform/db/memds.h"
#include "platform/rtl/ustrings.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// One row with a memo, a binary blob, a text and a number.
class FieldTest : public ::testing::Test {
 protected:
  // The second row gives the cursor somewhere to go, so that Bof can turn false in the cache test.
  // First brings it back to row 1, which the other tests work on.
  void SetUp() override {
    Ds = New<TMemDataSet>(nullptr);
    Ds->SetName("Forms");
    Ds->FieldDefs()->Add("ID", ftInteger);
    Ds->FieldDefs()->Add("NAME", ftString, 30);
    Ds->FieldDefs()->Add("FORM", ftMemo);
    Ds->FieldDefs()->Add("DATA", ftBlob);
    Ds->CreateDataSet();
    Ds->AppendRecord({1, "первая", Variant(), Variant()});
    Ds->AppendRecord({2, "вторая", Variant(), Variant()});
    Ds->First();
    Host = New<TPropHost>(nullptr);
    Host->SetName("Host");
    Host->Count = 7;
    Host->Caption = "Счёт";
  }
  void TearDown() override {
    Host->Free();
    Ds->Free();
  }
  TMemDataSet* Ds = nullptr;
  TPropHost* Host = nullptr;
};

TEST_F(FieldTest, AComponentGoesIntoAMemoAsTextAndIntoABlobAsBinary) {
  struct Case {
    const char* field;
    const char* starts;
  } cases[] = {{"FORM", "object Host: TPropHost"}, {"DATA", "TPF0"}};
  for (const Case& c : cases) {
    TField* f = Ds->FieldByName(c.field);
    SaveComponentToField(Host, f);
    // SaveComponentToField switches a browsing dataset to edit by itself, but posting is left to
    // the caller.
    EXPECT_EQ(Ds->State(), dsEdit) << c.field;  // put into edit mode, not posted
    EXPECT_TRUE(StartsText(c.starts, f->AsString())) << c.field;
    Ds->Post();

    TAutoFree<TMemoryStream> ms(New<TMemoryStream>());
    EXPECT_TRUE(FieldToComponentStream(f, ms.get()));
    // ReadString starts at the current position, so the stream is rewound to look at its first
    // four bytes. They are the binary signature even when the field held text.
    ms->SetPosition(0);
    EXPECT_EQ(ms->ReadString(4), "TPF0");

    auto* copy = New<TPropHost>(nullptr);
    LoadComponentFromField(f, copy);
    EXPECT_EQ(copy->Name(), "Host");
    EXPECT_EQ(copy->Count, 7);
    EXPECT_EQ(copy->Caption, "Счёт");
    copy->Free();
  }
}

TEST_F(FieldTest, OtherFieldsEmptyFieldsAndBadContent) {
  TField* name = Ds->FieldByName("NAME");
  TField* memo = Ds->FieldByName("FORM");
  TAutoFree<TMemoryStream> ms(New<TMemoryStream>());

  // Not a blob field, or nothing given: left alone.
  SaveComponentToField(Host, name);
  SaveComponentToField(nullptr, memo);
  SaveComponentToField(Host, nullptr);
  // Had any of the three calls begun an edit, the state would be dsEdit by now.
  EXPECT_EQ(Ds->State(), dsBrowse);
  EXPECT_EQ(name->AsString(), "первая");
  EXPECT_FALSE(FieldToComponentStream(name, ms.get()));
  EXPECT_FALSE(FieldToComponentStream(nullptr, ms.get()));
  LoadComponentFromField(name, Host);
  LoadComponentFromField(nullptr, Host);

  // An empty memo holds no component.
  EXPECT_TRUE(FieldToComponentStream(memo, ms.get()));
  EXPECT_EQ(ms->Size(), 0);
  LoadComponentFromField(memo, Host);
  EXPECT_EQ(Host->Count, 7);

  // Text that is no form text: an error, never a half-read component.
  Ds->Edit();
  memo->SetAsString("это не форма");
  Ds->Post();
  EXPECT_FALSE(FieldToComponentStream(memo, ms.get()));
  // The error names the field and the first offending byte: the letter "э" is D1 8D in UTF-8, and
  // 0xD1 is 209.
  EXPECT_EQ(ErrorOf<EReadError>([&] { LoadComponentFromField(memo, Host); }),
            "Field FORM: Syntax error on line 1: 'object' expected but character #209 found");
  EXPECT_EQ(Host->Count, 7);
}

TEST_F(FieldTest, BlobCopiesReportErrorsAsText) {
  TField* data = Ds->FieldByName("DATA");
  // The old text must vanish on success, so a caller can judge the outcome by the string alone.
  std::string error = "stale";
  TAutoFree<TStringStream> in(New<TStringStream>("\x01\x02байты"));
  Ds->Edit();
  StreamToBlobField(in.get(), data, error);
  EXPECT_EQ(error, "");
  Ds->Post();
  TAutoFree<TStringStream> out(New<TStringStream>());
  BlobFieldToStream(data, out.get(), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(out->DataString(), "\x01\x02байты");

  // No stream; a dataset not in edit mode; a non-blob field is left alone.
  BlobFieldToStream(data, nullptr, error);
  EXPECT_NE(error, "");
  // Post has ended the edit, and this routine does not start one itself as SaveComponentToField
  // does. The failure comes back as text.
  StreamToBlobField(in.get(), data, error);
  EXPECT_NE(error.find("edit"), std::string::npos) << error;
  StreamToBlobField(in.get(), Ds->FieldByName("NAME"), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Ds->FieldByName("NAME")->AsString(), "первая");

  // A store that fails is not passed over in silence.
  data->SetReadOnly(true);
  // SaveComponentToField has no error string to fill, so the failure reaches the caller as an
  // exception.
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { SaveComponentToField(Host, data); }),
            "Forms: Field 'DATA' cannot be modified");
  // Drops any edit the failed store may have left open, before TearDown frees the dataset.
  Ds->Cancel();
}

TEST_F(FieldTest, FieldsByNamesAndTheRowCache) {
  TField* id = Ds->FieldByName("ID");
  TField* name = Ds->FieldByName("NAME");
  std::vector<TField*> fields{name};
  // The old contents are replaced by one entry per name, in the order of the names and without
  // regard to letter case. A missing field leaves a null in its place, so positions still match.
  FindFieldsByNames(Ds, fields, {"id", "MISSING", "Name"});
  EXPECT_EQ(fields, (std::vector<TField*>{id, nullptr, name}));
  // Without a dataset the list still gets one null per name, so indexing it by name position stays
  // within bounds.
  FindFieldsByNames(nullptr, fields, {"ID"});
  EXPECT_EQ(fields, (std::vector<TField*>{nullptr}));

  fields = {name};
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { FieldsByNames(Ds, fields, {"ID", "MISSING"}); }),
            "Forms: Field 'MISSING' not found");
  EXPECT_EQ(fields, (std::vector<TField*>{name}));  // untouched by the failure
  FieldsByNames(Ds, fields, {"NAME", "ID"});
  EXPECT_EQ(fields, (std::vector<TField*>{name, id}));

  std::vector<int> indexes;
  // Fields are numbered from 0 in order of definition: ID 0, NAME 1, FORM 2, DATA 3.
  FieldIndexesByNames(Ds, indexes, {"FORM", "MISSING", "ID"});
  EXPECT_EQ(indexes, (std::vector<int>{2, -1, 0}));

  // Refilled on the first row or while the first reference is nil; kept while scrolling.
  std::vector<TField*> cache;
  const std::vector<std::string> names{"NAME", "ID"};
  ASSERT_TRUE(Ds->Bof());
  // The result tells whether the list was filled anew, not whether the fields exist.
  EXPECT_TRUE(ResolveFieldCache(Ds, cache, names));
  EXPECT_EQ(cache, (std::vector<TField*>{name, id}));
  Ds->Next();
  ASSERT_FALSE(Ds->Bof());
  EXPECT_FALSE(ResolveFieldCache(Ds, cache, names));
  // Even an impossible name raises nothing here, because off the first row a filled cache is taken
  // as it is. A caller who changes the names must empty the cache first.
  EXPECT_FALSE(ResolveFieldCacheStrict(Ds, cache, {"MISSING"}));  // not looked up again
  // Only the first entry is tested for null, so clearing it is enough to force a new lookup in the
  // middle of the data.
  cache[0] = nullptr;
  EXPECT_TRUE(ResolveFieldCache(Ds, cache, names));
  EXPECT_EQ(cache[0], name);
  // An empty list has no first reference and is looked up again, which lets the strict form raise.
  cache.clear();
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { ResolveFieldCacheStrict(Ds, cache, {"MISSING"}); }),
            "Forms: Field 'MISSING' not found");
  Ds->First();
  EXPECT_TRUE(ResolveFieldCacheStrict(Ds, cache, names));
}

}  // namespace
}  // namespace qor::test
