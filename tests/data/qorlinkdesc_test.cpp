/*
 * Checks the descriptors that link a field of one list to another list. Setting a link's target
 * also files it in the target's Links collection, so many tests look at both ends after a change.
 * The fixture holds one collection of lists, and fields are made in it by name on first use. From
 * there the tests cover default names, chains of dependent fields, shared lookup datasets, and
 * what remains after a target is cleared or freed. The last test goes from the descriptors to a
 * script class that reads and writes real dataset fields.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "data/qordbclasses.h"
#include "data/qorlinkdesc.h"
#include "platform/db/memds.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// The default list collection for one test (link targets are looked up there).
class LinkTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Only one default collection may exist, since a link finds its target there by name. This
    // also catches a collection left over from an earlier test.
    ASSERT_EQ(DefaultDBDescList(), nullptr);
    Lists = New<TLinkedDescList>();
  }
  void TearDown() override {
    // Freed before the base fixture closes down, so the next SetUp finds no default collection.
    FreeAndNil(Lists);
    DataTest::TearDown();
  }
  TLinkedPropDesc* Field(const std::string& List, const std::string& Name) {
    // Both steps create what they don't find, so naming a field is enough to have it, and the same
    // names lead to the same descriptor again.
    return Lists->FindOrAdd(List)->Props()->FindOrAdd(Name);
  }
  TLinkedDescList* Lists = nullptr;
};

TEST_F(LinkTest, AChainFilesTheLinkUnderItsFirstListMadeOnDemand) {
  // The link exists from the start, with ROOTID as its lookup key and no target.
  TLinkDesc* l = Field("CITIES", "CITYID")->LinkDesc();
  EXPECT_EQ(l->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(l->ListDesc(), nullptr);
  // Only the first name of the chain selects the target, here COUNTRY; the whole chain is kept
  // beside it.
  l->SetListID("COUNTRY;REGION");
  ASSERT_NE(Lists->Find("COUNTRY"), nullptr);
  EXPECT_EQ(l->ListID(), "COUNTRY");
  EXPECT_EQ(l->ListIDChain(), "COUNTRY;REGION");
  EXPECT_EQ(l->ListDesc(), Lists->Find("COUNTRY"));
  EXPECT_EQ(Lists->Find("COUNTRY")->Links()->Count(), 1);
  EXPECT_EQ(l->SourceListDesc(), Lists->Find("CITIES"));
  EXPECT_EQ(Field("CITIES", "CITYID")->GetLinkDesc()->GetListID(), "COUNTRY");
  // Clearing the target also takes the link out of COUNTRY's Links, while the COUNTRY list itself
  // stays.
  l->SetListID("");
  EXPECT_EQ(l->ListDesc(), nullptr);
  EXPECT_EQ(Lists->Find("COUNTRY")->Links()->Count(), 0);
}

// A dataset factory of in-memory datasets that remembers the kinds and owners asked for.
class TLookupFactory : public TComponent, public IrDataSets {
  QOR_CLASS(TLookupFactory, TComponent)
  explicit TLookupFactory(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<std::pair<std::int32_t, TComponent*>> Asked;
  TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) override {
    Asked.emplace_back(Kind, Owner);
    return New<TMemDataSet>(Owner);
  }
  QOR_IINTERFACE_FORWARD(TComponent)
};

TEST_F(LinkTest, ATargetListSharesOneLookupDatasetAndOneLookupList) {
  ASSERT_NE(RootEnv, nullptr);
  // RootEnv outlives this test, so its factory is kept here and put back at the end.
  IPtr<IrDataSets> saved = RootEnv->DataSets;
  RootEnv->DataSets = nullptr;
  TLinkDesc* l = Field("CITIES", "REGIONID")->LinkDesc();
  EXPECT_EQ(l->LookupDataSet(), nullptr);  // outside a list
  l->SetListID("REGIONS");
  EXPECT_EQ(l->LookupDataSet(), nullptr);  // no factory
  // No owner, so the test has to free it after RootEnv has let go of it.
  auto* factory = New<TLookupFactory>(nullptr);
  RootEnv->DataSets = static_cast<IrDataSets*>(factory);
  TLinkedListDesc* regions = Lists->Find("REGIONS");
  TDataSet* ds = l->LookupDataSet();
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(factory->Asked.size(), 1u);
  EXPECT_EQ(factory->Asked[0].first, 5);
  // The target list's component owns the dataset, so the dataset lives as long as the list and not
  // as long as the link that asked first.
  EXPECT_EQ(factory->Asked[0].second, regions->GetComponent());
  TLinkDesc* l2 = Field("CLIENTS", "REGIONID")->LinkDesc();
  l2->SetListID("REGIONS");
  // A link from another list gets the same dataset, and the count of requests stays at one.
  EXPECT_EQ(l2->LookupDataSet(), ds);
  EXPECT_TRUE(regions->Links()->HasLookupDataSet());
  EXPECT_EQ(factory->Asked.size(), 1u);
  // Freed elsewhere: forgotten, and made anew on the next request.
  ds->Free();
  EXPECT_FALSE(regions->Links()->HasLookupDataSet());
  ASSERT_NE(l->LookupDataSet(), nullptr);
  EXPECT_EQ(factory->Asked.size(), 2u);

  TQORLookupList* lookup = regions->GetLookupList("ROOTID");
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->KeyFields(), "ROOTID");
  // The key fields count only on the first call: asking with OTHER returns the list already made
  // for ROOTID.
  EXPECT_EQ(regions->GetLookupList("OTHER"), lookup);  // made once
  EXPECT_EQ(regions->LookupList(), lookup);
  // Comes before the Free below, so that RootEnv never holds an interface of a destroyed factory.
  RootEnv->DataSets = saved;
  factory->Free();  // the datasets go with the lists in TearDown
}

TEST_F(LinkTest, SetLinkWithoutATargetOnlySetsTheLinkID) {
  TLinkDesc* l = Field("ORDERS", "CLIENTID")->LinkDesc();
  // With an empty target, every argument but the last is ignored, and the defaults checked below
  // remain.
  l->SetLink("", "ID", "K", "X", "NEXT", "L1");
  EXPECT_EQ(l->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(l->KeyFields(), "CLIENTID");
  EXPECT_EQ(l->ListIDFieldName(), "");
  EXPECT_EQ(l->NextFieldName(), "");
  EXPECT_EQ(l->LinkID(), "L1");
  // The empty lookup key leaves ROOTID in place. The key parameter is put in capitals and the
  // field's own name is added, which gives DOCID;KINDID;CLIENTID.
  l->SetLink("CLIENTS", "", "docId;KindId", "", "NEXT", "CLIENTID");
  EXPECT_EQ(l->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(l->KeyFields(), "DOCID;KINDID;CLIENTID");
  // The last name of the key parameter, in the case it was given.
  EXPECT_EQ(l->KeyField(), "KindId");
  EXPECT_EQ(l->KeyParam(), "docId;KindId");
  EXPECT_EQ(l->ListIDFieldName(), "CLIENTLISTID");
  EXPECT_EQ(l->NextFieldName(), "NEXT");
  // The link ID equals the field's own name here, so there is nothing to store.
  EXPECT_FALSE(l->IsLinkIDStored());
}

TEST_F(LinkTest, DefaultListIDFieldNames) {
  // By default a final ID is replaced by LISTID, so CLIENTID gives CLIENTLISTID. IDCLIENTID also
  // begins with ID and keeps its whole name before LISTID. A value that is set wins over the
  // default, and what follows its dot, without the closing bracket, names the display fields.
  struct Case { std::string Field, Value, Result, Display; } cases[] = {
      {"CLIENTID", "", "CLIENTLISTID", ""},
      {"CLIENT", "", "CLIENTLISTID", ""},
      {"IDCLIENTID", "", "IDCLIENTIDLISTID", ""},
      {"F", "KINDID", "KINDID", ""},
      {"F", "KINDID.NAME;CODE]", "KINDID.NAME;CODE]", "NAME;CODE"},
  };
  for (const auto& c : cases) {
    TLinkDesc* l = Field("L", c.Field)->LinkDesc();
    l->SetListIDFieldName(c.Value);
    EXPECT_EQ(l->ListIDFieldName(), c.Result) << c.Field << " " << c.Value;
    EXPECT_EQ(l->GetDisplayFieldNames(), c.Display) << c.Field << " " << c.Value;
  }
}

TEST_F(LinkTest, ChainsGiveKeyFieldsThroughTheirPriorFields) {
  TLinkedPropDesc* country = Field("CLIENTS", "COUNTRYID");
  TLinkedPropDesc* region = Field("CLIENTS", "REGIONID");
  TLinkedPropDesc* city = Field("CLIENTS", "CITYID");
  country->LinkDesc()->SetLink("COUNTRIES", "ID", "", "", "REGIONID", "");
  region->LinkDesc()->SetLink("REGIONS", "ID", "", "", "CITYID", "");
  city->LinkDesc()->SetLink("CITIES", "ID", "", "", "", "");
  // Joins the descriptors themselves and sets the way back too, which the PriorPropDesc check
  // relies on.
  country->LinkDesc()->SetNextPropDesc(region);
  region->LinkDesc()->SetNextPropDesc(city);
  EXPECT_EQ(city->LinkDesc()->PriorPropDesc(), region);
  EXPECT_EQ(city->LinkDesc()->PriorFieldName(), "REGIONID");
  // Collected by going back through the prior fields, and listed with the outermost first.
  EXPECT_EQ(city->LinkDesc()->KeyFields(), "COUNTRYID;REGIONID;CITYID");
  // A chain that comes back to its start ends instead of looping.
  city->LinkDesc()->SetNextPropDesc(country);
  // In a ring the order has no natural start, so the test asks only that the walk ends with some
  // result.
  EXPECT_FALSE(city->LinkDesc()->KeyFields().empty());
  // The asterisk matches any link, so the first linked field is returned.
  EXPECT_EQ(Lists->Find("CLIENTS")->FindLinkedProp("*"), country);
  EXPECT_EQ(Lists->Find("REGIONS")->Links()->FindLinkSource("*", 0), region);
  // REGIONS has a single link, so index 1 is past the end and gives null instead of raising.
  EXPECT_EQ(Lists->Find("REGIONS")->Links()->FindLinkSource("*", 1), nullptr);
}

TEST_F(LinkTest, LinkChainsAreCountedAndFoundByPrefix) {
  for (auto [name, chain] : {std::pair{"A", "KIND;X"}, {"B", "KIND"}, {"C", "OTHER"}}) {
    TLinkDesc* l = Field("DOCS", name)->LinkDesc();
    l->SetListID("KINDS");
    l->SetLinkIDChain(chain);
  }
  TLinkList* links = Lists->Find("KINDS")->Links();
  // KIND matches the chains "KIND;X" and "KIND", but not OTHER.
  EXPECT_EQ(links->CountLinks("KIND"), 2);
  EXPECT_EQ(links->CountLinks("*"), 3);
  // The index counts matching links only: A is 0 and B is 1.
  EXPECT_EQ(links->FindLinkSource("KIND", 1)->GetName(), "B");
  // The same search from the source side, over the fields of DOCS.
  EXPECT_EQ(Lists->Find("DOCS")->FindLinkedProp("OTHER")->GetName(), "C");
}

TEST_F(LinkTest, ClearingALinkListGivesItsFieldsFreshLinks) {
  TLinkedPropDesc* f = Field("ORDERS", "CLIENTID");
  f->LinkDesc()->SetLink("CLIENTS", "ID", "", "", "", "");
  TLinkDesc* before = f->LinkDesc();
  Lists->Find("CLIENTS")->Links()->Clear();
  ASSERT_NE(f->LinkDesc(), nullptr);
  // The old pointer is only compared and never followed, because Clear has replaced that link.
  EXPECT_NE(f->LinkDesc(), before);
  EXPECT_EQ(f->LinkDesc()->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(f->LinkDesc()->ListDesc(), nullptr);
  // Freeing the target list first, then the source: nothing dangles.
  f->LinkDesc()->SetListID("CLIENTS");
  Lists->Find("CLIENTS")->Free();
  // The link survives its target and just forgets it, so TearDown can still free ORDERS.
  EXPECT_EQ(f->LinkDesc()->ListDesc(), nullptr);
}

TEST_F(LinkTest, AssignCopiesTheTargetButNotTheKeyFields) {
  TLinkDesc* a = Field("L", "A")->LinkDesc();
  TLinkDesc* b = Field("L", "B")->LinkDesc();
  a->SetLink("T", "CODE", "K", "", "N", "LA");
  a->SetLinkIDChain("LA;X");
  // The list ID field name is copied as it stood in the source: ALISTID comes from field A, where
  // B by itself would give BLISTID. The key K is left behind, so B keeps its own name as key.
  b->Assign(a);
  EXPECT_EQ(b->ListID(), "T");
  EXPECT_EQ(b->LinkID(), "LA");
  EXPECT_EQ(b->LinkIDChain(), "LA;X");
  EXPECT_EQ(b->LookupKeyFields(), "CODE");
  EXPECT_EQ(b->NextFieldName(), "N");
  EXPECT_EQ(b->ListIDFieldName(), "ALISTID");
  EXPECT_EQ(b->KeyFields(), "B");
}

TEST_F(LinkTest, CheckedLookupKeysFallBackToThePrimaryFields) {
  TLinkedListDesc* t = Lists->FindOrAdd("T");
  t->Props()->FindOrAdd("ID");
  t->SetPrimaryFields("ID");
  TLinkDesc* l = Field("L", "A")->LinkDesc();
  l->SetListID("T");
  // T has no ROOTID field, so its primary field ID is taken instead.
  l->SetLookupKeyFieldsChecked("ROOTID");
  EXPECT_EQ(l->LookupKeyFields(), "ID");
  l->SetLookupKeyFieldsChecked("id");
  EXPECT_EQ(l->LookupKeyFields(), "ID");
  TLinkDesc* m = Field("L", "B")->LinkDesc();
  // This list has no fields and no primary fields to check against, so CODE is kept as given.
  m->SetListID("EMPTY");
  m->SetLookupKeyFieldsChecked("CODE");
  EXPECT_EQ(m->LookupKeyFields(), "CODE");
}

TEST_F(LinkTest, ParentFieldLevels) {
  // The level is 1 plus the number of leading dots, so "..REGION" gives 3 and a single dot gives 2
  // with no name. The rest of the value becomes the name, in capitals.
  struct Case { std::string Value, Name; int Level; } cases[] = {
      {"region", "REGION", 1}, {"..REGION", "REGION", 3}, {".", "", 2}, {"", "", 1}};
  TLinkedPropDesc* f = Field("L", "F");
  for (const auto& c : cases) {
    f->SetParentFieldName(c.Value);
    EXPECT_EQ(f->ParentFieldName(), c.Name) << c.Value;
    EXPECT_EQ(f->ParentFieldLevel(), c.Level) << c.Value;
  }
}

TEST_F(LinkTest, ScriptPropertiesReadAndWriteTheDatasetsFields) {
  TLinkedListDesc* list = Lists->FindOrAdd("CLIENTS");
  list->DeclareCls("TQORLIST", "TCLIENTS");
  ASSERT_TRUE(list->Cls());
  EXPECT_TRUE(FindRootClass("TQORLIST"));
  TLinkedPropDesc* id = list->Props()->FindOrAdd("X");
  TLinkedPropDesc* name = list->Props()->FindOrAdd("NAME");
  // Renamed after the script class was declared, so the component and the script item have to
  // follow.
  id->Rename("ID");
  EXPECT_EQ(id->GetName(), "ID");
  EXPECT_EQ(id->ItemComponent()->TComponent::Name(), "ID");
  ASSERT_TRUE(id->NameItem());
  EXPECT_TRUE(IPtr<IComp>(list->Cls())->ItemExists("ID"));
  // Equal to the field name, which the script class already offers, so no separate property item
  // is made and nothing is stored.
  id->SetPropertyName("ID");
  EXPECT_FALSE(id->PropertyItem());
  EXPECT_FALSE(id->IsPropertyNameStored());
  name->SetPropertyName("CAPTION");
  EXPECT_TRUE(name->PropertyItem());
  EXPECT_TRUE(IPtr<IComp>(list->Cls())->ItemExists("CAPTION"));

  TMemDataSet* ds = MakeDataSet(Root, {{"ID", ftLargeint}, {"NAME", ftString, 20}});
  ds->Append();
  // A double cannot hold this number and would round it to 9007199254740992, so the checks fail if
  // the value passes through floating point on its way.
  Variant big(std::int64_t(9007199254740993));  // 2^53 + 1
  Variant args[1] = {big};
  id->ScriptSet(ds, args);
  EXPECT_EQ(ds->FieldByName("ID")->AsLargeInt(), 9007199254740993);
  // A field may be passed in place of the dataset: ID is then read from the dataset that NAME
  // belongs to.
  Variant got = id->ScriptGet(ds->FieldByName("NAME"), {});
  EXPECT_EQ(got.AsInt64(), 9007199254740993);
  Variant text[1] = {Variant("Иванов")};
  name->ScriptSet(ds, text);
  EXPECT_EQ(name->ScriptGet(ds, {}).AsString(), "Иванов");
  // Root is neither a dataset nor a field, and the read gives an empty Variant instead of an
  // error.
  EXPECT_TRUE(name->ScriptGet(Root, {}).IsEmpty());
  TLinkedPropDesc* missing = list->Props()->FindOrAdd("NOFIELD");
  EXPECT_TRUE(missing->ScriptGet(ds, {}).IsEmpty());
  // Nothing is checked afterwards: the write to a field the dataset lacks only has to return
  // without raising.
  missing->ScriptSet(ds, text);
}

}  // namespace
}  // namespace qor::test
