#include <gtest/gtest.h>

#include <map>

#include "core/qormessages.h"
#include "data/qorappserverintf.h"
#include "data/qordblists.h"
#include "data/qordocblobs.h"
#include "data/qorprgs.h"
#include "data/qortextconv.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "script/qorroutines.h"
#include "platform/db/memds.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/data/tempdir.h"

namespace qor::test {
namespace {

using TRow = std::vector<std::pair<std::string, Variant>>;

void AddRow(TMemDataSet* DS, const TRow& Row) {
  DS->Append();
  for (const auto& [name, value] : Row) DS->FieldByName(name)->SetValue(value);
  DS->Post();
}

// The required columns of the view of list fields, with the optional ones the tests use.
std::vector<TFieldSpec> PropColumns(std::initializer_list<TFieldSpec> Extra = {}, const std::string& Without = "") {
  std::vector<TFieldSpec> cols = {
      {"ROOTID", ftString, 40},       {"FIELDNAME", ftString, 40},     {"LINKLISTID", ftString, 40},
      {"LINKID", ftString, 40},       {"SEARCH", ftBoolean},           {"DISPLAYFORMAT", ftString, 40},
      {"EDITFORMAT", ftString, 40},   {"VISIBLE", ftBoolean},          {"PROPERTYVISIBLE", ftBoolean},
      {"DISPLAYWIDTH", ftInteger},    {"NAME", ftString, 80},          {"DISPLAYLABEL", ftString, 80},
      {"HINT", ftString, 80},         {"SELFFIELDNAME", ftString, 40}, {"PARENTFIELDNAME", ftString, 40},
      {"PARAMNAME", ftString, 40},    {"DEFAULTVALUE", ftString, 40},  {"INDEX", ftInteger},
      {"TAG", ftInteger},             {"NEXTFIELDNAME", ftString, 40}, {"LISTFIELDNAME", ftString, 40}};
  cols.insert(cols.end(), Extra.begin(), Extra.end());
  std::erase_if(cols, [&](const TFieldSpec& s) { return s.Name == Without; });
  return cols;
}

class DictionaryTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Dict = New<TQORDescList>(nullptr);
  }
  void TearDown() override {
    FreeAndNil(Dict);
    DataTest::TearDown();
  }
  TMemDataSet* ListView(std::initializer_list<TFieldSpec> Extra = {}) {
    std::vector<TFieldSpec> cols = {{"ROOTID", ftString, 40}, {"NAME", ftString, 80}, {"COMPONENTNAME", ftString, 40},
                                    {"PARENTID", ftInteger}, {"TTLALIASES", ftString, 200}};
    cols.insert(cols.end(), Extra.begin(), Extra.end());
    return MakeDataSet(Root, cols);
  }
  TRow Prop(const std::string& List, const std::string& Field, std::int32_t Index, TRow More = {}) {
    TRow r = {{"ROOTID", List}, {"FIELDNAME", Field}, {"INDEX", Index}, {"VISIBLE", true},
              {"SEARCH", false}, {"DISPLAYWIDTH", 10}, {"NAME", Field}};
    r.insert(r.end(), More.begin(), More.end());
    return r;
  }
  TQORDescList* Dict = nullptr;
};

TEST_F(DictionaryTest, ListRowsNameTheirRowComponents) {
  TMemDataSet* v = ListView({{"TABLE", ftString, 40}, {"TABLENAME", ftString, 40}});
  AddRow(v, {{"ROOTID", "клиенты"}, {"NAME", "Клиенты"}, {"TABLENAME", "CLIENTS"}});
  AddRow(v, {{"ROOTID", "шаблон"}, {"COMPONENTNAME", " ListA "}, {"TABLE", "T_A"}, {"PARENTID", 777}});
  Dict->LoadListsFrom(v);
  TListDesc* c = Dict->FindListDesc("КЛИЕНТЫ");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Caption(), "Клиенты");
  EXPECT_EQ(c->ItemComponent()->TComponent::Name(), "MD5_" + StrToMD5Hex("клиенты"));
  EXPECT_EQ(c->ItemComponent()->TComponent::Name().size(), 36u);
  EXPECT_EQ(c->ItemComponent()->Owner(), Dict);
  EXPECT_EQ(c->TableName(), "");  // TABLE comes first even when empty
  EXPECT_EQ(c->ClsParentName(), "TDataSet");
  EXPECT_FALSE(c->IsTemplate());
  TListDesc* t = Dict->FindListDesc("шаблон");
  EXPECT_EQ(t->ItemComponent()->TComponent::Name(), "ListA");
  EXPECT_EQ(Dict->FindComponent("ListA"), t->ItemComponent());
  EXPECT_TRUE(t->IsTemplate());
  EXPECT_TRUE(t->HasSumTitle());
  EXPECT_EQ(t->TableName(), "T_A");

  TMemDataSet* bad = MakeDataSet(Root, {{"ID", ftString, 10}});
  AddRow(bad, {{"ID", "X"}});
  try {
    Dict->LoadListsFrom(bad);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Field 'ROOTID' not found");
  }
}

TEST_F(DictionaryTest, FieldRowsFollowTheColumnRules) {
  TListDesc* l = Dict->AddListDesc("L");
  Cast<TQORDataListDesc>(l->ItemComponent())->FindOrAddProp("X");  // an earlier field
  TMemDataSet* v = MakeDataSet(Root, PropColumns({{"CUSTOMFIELD", ftBoolean}}));
  AddRow(v, Prop("L", "summ_", 3, {{"TAG", 2}, {"EDITFORMAT", ";;"}}));
  AddRow(v, Prop("L", "a_b_", 2, {{"NAME", "Две~'строки"}, {"PROPERTYVISIBLE", false}}));
  AddRow(v, Prop("L", "amount", 1, {{"SELFFIELDNAME", "-2xy"}, {"VISIBLE", false}}));
  AddRow(v, Prop("L", "id", 0, {}));
  AddRow(v, Prop("NOLIST", "f", 0, {}));
  AddRow(v, Prop("L", "name", 4, {{"CUSTOMFIELD", true}, {"DISPLAYLABEL", "Имя"}, {"PARAMNAME", "=A20"}}));
  Dict->LoadPropsFrom(v);
  TPropDescList* p = l->Props();
  ASSERT_EQ(p->Count(), 6);
  TPropDesc* summ = p->Items(1);
  EXPECT_EQ(summ->GetName(), "SUMM");
  EXPECT_EQ(summ->ItemComponent()->Tag(), 2);
  EXPECT_EQ(summ->ItemComponent()->Owner(), l->ItemComponent());
  EXPECT_TRUE(summ->ReadOnly());
  EXPECT_EQ(summ->LinkDesc()->LinkID(), "SUMM");
  EXPECT_FALSE(summ->CustomField());  // a NULL column falls back to the name rule
  TPropDesc* ab = p->Items(2);
  EXPECT_EQ(ab->GetName(), "A_B_");
  EXPECT_EQ(ab->Caption(), "Две\rстроки");
  EXPECT_FALSE(ab->DefaultView()->PropertyVisible());
  TPropDesc* amount = p->Items(3);
  EXPECT_EQ(amount->SelfFieldName(), "AMOUXY");
  EXPECT_FALSE(amount->DefaultView()->Visible());
  EXPECT_FALSE(amount->DefaultView()->PropertyVisible());  // NULL: as Visible
  EXPECT_TRUE(p->Items(4)->CustomField());
  EXPECT_TRUE(p->Items(4)->DefaultView()->PropertyVisible());
  TPropDesc* name = p->Items(5);
  EXPECT_EQ(name->DisplayLabel(), "Имя");
  EXPECT_EQ(name->FieldType(), ftString);
  EXPECT_EQ(name->DataSize(), 20);
  // The default view in (INDEX, name) order.
  TViewFields* vf = l->Views()->GetView(0)->ViewFields();
  std::string order;
  for (int i = 0; i < vf->Count(); ++i) order += vf->GetView(i)->FieldDesc()->GetName() + " ";
  EXPECT_EQ(order, "ID AMOUNT A_B_ SUMM NAME ");  // X never asked for its view
}

TEST_F(DictionaryTest, AViewWithoutARequiredColumnLoadsNothing) {
  Dict->AddListDesc("L");
  TMemDataSet* v = MakeDataSet(Root, PropColumns({}, "DISPLAYWIDTH"));
  AddRow(v, {{"ROOTID", "L"}, {"FIELDNAME", "F"}});
  try {
    Dict->LoadPropsFrom(v);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Field 'DISPLAYWIDTH' not found");
  }
  EXPECT_EQ(Dict->FindListDesc("L")->Props()->Count(), 0);
}

TEST_F(DictionaryTest, UpdateLinksChainsLookupsAndKeepsItsOrderPass) {
  for (const char* n : {"клиенты", "страны", "регионы", "города"}) Dict->AddListDesc(n);
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("клиенты", "NAME", 5));
  AddRow(v, Prop("клиенты", "COUNTRYID", 1, {{"LINKLISTID", "страны"}, {"NEXTFIELDNAME", "REGIONID"}, {"LINKID", "C"}}));
  AddRow(v, Prop("клиенты", "REGIONID", 3, {{"LINKLISTID", "регионы"}, {"NEXTFIELDNAME", "CITYID"}, {"LINKID", "R"}}));
  AddRow(v, Prop("клиенты", "CITYID", 2, {{"LINKLISTID", "города"}, {"NEXTFIELDNAME", "COUNTRYID"}, {"LINKID", "T"}}));
  Dict->LoadPropsFrom(v);
  Dict->UpdateLinks();
  EXPECT_TRUE(Dict->LinksUpdated());
  TPropDescList* p = Dict->FindListDesc("клиенты")->Props();
  TPropDesc* country = p->Find("COUNTRYID");
  TPropDesc* region = p->Find("REGIONID");
  TPropDesc* city = p->Find("CITYID");
  EXPECT_EQ(country->LinkDesc()->LinkIDChain(), "C;R;T");  // the chain back to COUNTRYID ends there
  EXPECT_EQ(country->LinkDesc()->NextPropDesc(), region);
  EXPECT_EQ(region->LinkDesc()->PriorPropDesc(), country);
  EXPECT_EQ(city->LinkDesc()->ListDesc(), Dict->FindListDesc("города"));
  EXPECT_EQ(Dict->FindListDesc("регионы")->Links()->FindLinkSource("*", 0), region);
  // The order pass: a field after a greater index takes the index of the place before it.
  std::vector<std::int32_t> keys;
  for (int i = 0; i < p->Count(); ++i) keys.push_back(p->Items(i)->DefaultView()->GetIndex());
  EXPECT_EQ(keys, (std::vector<std::int32_t>{5, 0, 3, 2}));
}

TEST_F(DictionaryTest, SumTitleListsGiveEveryFieldATitleCell) {
  TMemDataSet* lv = ListView();
  AddRow(lv, {{"ROOTID", "заказы"}, {"PARENTID", 777}});
  Dict->LoadListsFrom(lv);
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("заказы", "SUMM", 3, {{"NAME", "Сумма"}}));
  Dict->LoadPropsFrom(v);
  TPropDescList* p = Dict->FindListDesc("заказы")->Props();
  ASSERT_NE(p->Find("-6C"), nullptr);
  EXPECT_EQ(p->Find("-6C")->Caption(), "Сумма");
  EXPECT_EQ(p->Find("-6C")->DefaultView()->GetIndex(), 7);
  EXPECT_EQ(p->Find("SUMM")->DefaultView()->GetIndex(), 6);
}

// "summ" and "summ_" name one field: reading the view (twice, as a reload does) fills it, never a
// second SUMM that would clash with it at the same place.
TEST_F(DictionaryTest, ANameEndingInAnUnderscoreIsTheFieldWithoutIt) {
  TListDesc* l = Dict->AddListDesc("L");
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("L", "summ", 3, {{"NAME", "Сумма"}}));
  AddRow(v, Prop("L", "summ_", 3, {{"NAME", "Сумма со скидкой"}}));
  for (int pass = 0; pass < 2; ++pass) {
    Dict->LoadPropsFrom(v);
    ASSERT_EQ(l->Props()->Count(), 1);
    EXPECT_EQ(l->Props()->Items(0)->GetName(), "SUMM");
    EXPECT_EQ(l->Props()->Items(0)->Caption(), "Сумма со скидкой");
    EXPECT_EQ(l->Views()->GetView(0)->ViewFields()->Count(), 1);
  }
}

// A field that cannot take its place in a view (another of its name stands there) is refused,
// and the list is freed afterwards without touching what it freed first (ASan watches).
TEST_F(DictionaryTest, AFieldRefusedItsPlaceInAViewIsFreedWithItsList) {
  TListDesc* l = Dict->AddListDesc("L");
  for (int i = 0; i < 2; ++i) {
    auto* p = Cast<TPropDesc>(l->Props()->Add());
    p->Rename("SUMM");
    if (i == 0) {
      p->DefaultView()->SetIndex(3);
      continue;
    }
    try {
      p->DefaultView()->SetIndex(3);
      ADD_FAILURE() << "a second SUMM took the place";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Дублирование представления поля");
    }
  }
  Dict->Free();
  Dict = nullptr;
}

// The movement data of a list is what scripts set, read back through the published properties.
TEST_F(DictionaryTest, MovementDataOfAListIsStoredAsSet) {
  TListDesc* l = Dict->AddListDesc("движения");
  const char* names[] = {"PricePrefix", "PriceSuffix", "VCSDSTFieldNames", "VCSGRPFieldNames", "VCSSRCFieldNames",
                         "VCSSUMFieldNames"};
  for (const char* n : names) {
    EXPECT_EQ(GetPropValue(l, n).AsString(), "");
    SetPropValue(l, n, Variant(std::string(n) + "=x;y"));
  }
  for (const char* n : names) EXPECT_EQ(GetPropValue(l, n).AsString(), std::string(n) + "=x;y");
  EXPECT_EQ(l->VCSSUMFieldNames(), "VCSSUMFieldNames=x;y");
  EXPECT_EQ(l->PricePropDesc(), nullptr);
  EXPECT_EQ(l->PropDescGroups()->Count(), 0);
  EXPECT_EQ(l->Strings()->Count(), 0);
}

// The user interface reads the dictionary through IrLists, IrListDesc and IrPropDesc.
TEST_F(DictionaryTest, ListsAndFieldsAnswerTheirInterfaces) {
  for (const char* n : {"клиенты", "страны"}) Dict->AddListDesc(n);
  TListDesc* clients = Dict->FindListDesc("клиенты");
  clients->EntryDesc()->SetKey("CLIENTS");
  clients->SetListTag(7);
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("клиенты", "NAME", 0, {{"NAME", "Наименование"}, {"SEARCH", true}}));
  AddRow(v, Prop("клиенты", "COUNTRYID", 1,
                 {{"LINKLISTID", "страны"}, {"LISTFIELDNAME", "ID"}, {"PARENTFIELDNAME", ".OWNERID"}}));
  Dict->LoadPropsFrom(v);

  IPtr<IrLists> lists;
  ASSERT_TRUE(GetIntfEx(Dict, lists));
  EXPECT_EQ(lists->GetList("нет такого"), nullptr);
  IPtr<IrListDesc> l = lists->GetList("КЛИЕНТЫ");
  ASSERT_NE(l, nullptr);
  IPtr<IrListDesc> queried;
  ASSERT_TRUE(GetIntfEx(clients, queried));
  EXPECT_EQ(l, queried);
  EXPECT_EQ(l->GetKey(), "CLIENTS");
  EXPECT_EQ(l->GetListTag(), 7);
  EXPECT_EQ(l->GetName(), "клиенты");
  EXPECT_EQ(l->GetCaption(), "клиенты");
  EXPECT_FALSE(l->HasCaption());
  ASSERT_EQ(l->GetPropCount(), 2);
  EXPECT_EQ(l->GetProp(-1), nullptr);
  EXPECT_EQ(l->GetProp(2), nullptr);
  IPtr<IrPropDesc> name = l->GetProp(0);
  IPtr<IrPropDesc> country = l->GetProp(1);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(country, nullptr);
  EXPECT_EQ(name->GetName(), "NAME");
  EXPECT_EQ(name->GetCaption(), "Наименование");
  EXPECT_TRUE(name->GetSearch());
  EXPECT_EQ(name->GetLinkFieldName(), "");  // its link leads nowhere (the default key is ROOTID)
  name->SetMarked(true);
  name->SetChanged(true);
  EXPECT_TRUE(clients->Props()->Find("NAME")->Marked());
  EXPECT_TRUE(name->GetChanged());
  EXPECT_EQ(country->GetParentFieldName(), "OWNERID");  // the level dots are not kept
  EXPECT_EQ(country->GetLinkFieldName(), "ID");
  ASSERT_NE(country->GetLinkDesc(), nullptr);
  EXPECT_EQ(country->GetLinkDesc()->GetListID(), "страны");
}

// The process-wide dictionary is the root environment's Lists while it lives.
// A list declared in a stored form joins the dictionary under the name its ListName gives, else
// under the component's name, and writes that name back; its fields name their row components.
TEST(DescList, AListOfAStoredFormIsKnownByItsListNameOrItsComponentName) {
  TQORDescList* d = GetDescList();
  auto* named = Cast<TQORListDesc>(ReadComponentFromText("object BillsForm: TQORListDesc\r\n"
                                                         "  ListName = 'счета формы'\r\n"
                                                         "  Caption = 'Счета'\r\n"
                                                         "  object NUM: TQORPropDesc\r\n"
                                                         "  end\r\n"
                                                         "end\r\n",
                                                         nullptr));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Owner(), d);
  TListDesc* bills = d->FindListDesc("счета формы");
  ASSERT_NE(bills, nullptr);
  EXPECT_EQ(bills->ItemComponent(), named);
  EXPECT_EQ(bills->Caption(), "Счета");
  TPropDesc* num = bills->Props()->Find("NUM");
  ASSERT_NE(num, nullptr);
  EXPECT_EQ(GetObjectProp(num, "Owner"), num->ItemComponent());
  EXPECT_EQ(GetObjectProp(num, "Owner")->ClassType(), TQORPropDesc::StaticClass());
  EXPECT_NE(WriteComponentToText(named).find("ListName = 'счета формы'"), std::string::npos);

  TComponent* plain = ReadComponentFromText("object GoodsList: TQORListDesc\r\n  Caption = 'Товары'\r\nend\r\n", nullptr);
  TListDesc* goods = d->FindListDesc("GoodsList");
  ASSERT_NE(goods, nullptr);
  EXPECT_EQ(goods->ItemComponent(), plain);
  FreeDescList();
}

TEST(DescList, TheRootEnvironmentHoldsTheProcessWideDictionary) {
  ASSERT_NE(RootEnv, nullptr);
  FreeDescList();
  TQORDescList* d = GetDescList();
  EXPECT_EQ(RootEnv->Lists.get(), static_cast<IrLists*>(d));
  EXPECT_NE(RootEnv->Lists->GetList("DP_USERMENU"), nullptr);
  FreeDescList();
  EXPECT_EQ(RootEnv->Lists.get(), nullptr);
}

// A control looks lists up in the dictionary set on it, else in the one its dataset's owner hands
// out, else in the process-wide one; it hands out the same one itself.
TEST_F(DictionaryTest, ControlsUseTheDictionaryTheirDatasetsOwnerHandsOut) {
  TQORDescList* global = GetDescList();
  EXPECT_EQ(GetDescListRef(nullptr)->GetDescList(), global);
  EXPECT_EQ(GetDescListRef(Root)->GetDescList(), global);  // a component without one
  EXPECT_EQ(GetDescListRef(Dict)->GetDescList(), Dict);

  // The dictionary is itself a component that hands one out: datasets it owns use it.
  TMemDataSet* own = MakeDataSet(Dict, {{"ID", ftInteger}});
  TMemDataSet* plain = MakeDataSet(Root, {{"ID", ftInteger}});
  TListControl* ownCtl = TListControl::Create(own);
  TListControl* plainCtl = TListControl::Create(plain);
  EXPECT_EQ(ownCtl->DescList(), Dict);
  EXPECT_EQ(GetDescListRef(ownCtl)->GetDescList(), Dict);
  EXPECT_EQ(plainCtl->DescList(), global);
  plainCtl->SetDescList(Dict);
  EXPECT_EQ(GetDescListRef(plainCtl)->GetDescList(), Dict);
  ownCtl->Free();  // unbound controls are freed by nobody else
  plainCtl->Free();
  own->Free();
  plain->Free();
  FreeDescList();
}

TEST(DescList, TheProcessWideDictionaryStartsWithAliasesAndProcedureLists) {
  TQORDescList* d = GetDescList();
  EXPECT_EQ(GetDescList(), d);
  EXPECT_EQ(d->TComponent::Name(), "Lists");
  TListDesc* menu = d->FindListDesc("DP_USERMENU");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Caption(), "Пользовательское меню");
  EXPECT_EQ(menu->TableName(), "DP_USERMENU");
  EXPECT_NE(d->FindListDesc("QOR"), nullptr);
  // A list row component made for another owner (a stored form) joins this dictionary.
  auto* row = New<TQORListDesc>(nullptr);
  EXPECT_EQ(row->Owner(), d);
  EXPECT_EQ(row->ListDesc()->Collection(), d->Lists());
  FreeDescList();
  EXPECT_EQ(DefaultDBDescList(), nullptr);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST_F(DictionaryTest, TitleLevelsGetTheSameNumberOfLines) {
  struct TCase {
    std::vector<std::pair<std::string, std::string>> Fields;  // name, display label
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      // No titles: every label padded to the most lines.
      {{{"A", "A"}, {"B", "B\rB"}, {"C", "C"}}, {"A\r", "B\rB", "C\r"}},
      // The fields of a title level before a title: padded to that level's most lines.
      {{{"-T1", "T1"}, {"X", "X"}, {"Y", "Y\r\rY"}, {"-T2", "T2"}, {"Z", "Z\rZ"}},
       {"T1", "X\r\r", "Y\r\rY", "T2", "Z\rZ"}},
      // Titles only (none followed by a field) and one-line fields: nothing changes.
      {{{"-T", "T"}, {"-U", "U"}}, {"T", "U"}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::string name = "L" + std::to_string(c);
    Dict->AddListDesc(name);
    TListDesc* list = Dict->FindListDesc(name);
    for (const auto& [n, label] : cases[c].Fields) list->Props()->FindOrAdd(n)->SetDisplayLabel(label);
    list->EqualizeTitleLines();
    for (std::size_t i = 0; i < cases[c].Expected.size(); ++i)
      EXPECT_EQ(list->Props()->Items(int(i))->DisplayLabel(), cases[c].Expected[i]) << c << ":" << i;
  }
  TPropDescList* props = Dict->FindListDesc("L1")->Props();
  EXPECT_TRUE(props->FindProp("-T1")->IsTitle());
  EXPECT_FALSE(props->FindProp("X")->IsTitle());
  EXPECT_EQ(props->FindProp("NONE"), nullptr);
  EXPECT_EQ(props->GetProp(1), props->FindProp("X"));
  EXPECT_EQ(props->GetProp(5), nullptr);
  EXPECT_EQ(props->GetProp(-1), nullptr);
}

class ListControlTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    Dict->AddListDesc("клиенты");
    TMemDataSet* v = MakeDataSet(Root, PropColumns({{"REQUIRED", ftBoolean}}));
    AddRow(v, Prop("клиенты", "ID", 0, {{"PARAMNAME", "COUNTER"}, {"DISPLAYWIDTH", 6}, {"NAME", "Номер"}}));
    AddRow(v, Prop("клиенты", "NAME", 1, {{"REQUIRED", true}, {"NAME", "Наименование~'клиента"}}));
    AddRow(v, Prop("клиенты", "CODE", 2, {{"DEFAULTVALUE", "0000"}, {"NAME", "Код"}}));
    AddRow(v, Prop("клиенты", "ADATE", 4, {{"NAME", "Дата"}, {"DISPLAYFORMAT", "dd.mm.yyyy"}}));
    AddRow(v, Prop("клиенты", "NOTE", 3, {{"PARAMNAME", "@ПРИМЕЧАНИЕ_НЕТ"}, {"DEFAULTVALUE", "нет"}, {"VISIBLE", false}}));
    Dict->LoadPropsFrom(v);
    DS = MakeDataSet(Root, {{"EXTRA", ftString, 10}, {"ADATE", ftDate}, {"NOTE", ftString, 40}, {"NAME", ftString, 40},
                            {"CODE", ftString, 10}, {"ID", ftInteger}});
    Ctl = TListControl::Create(DS);
    Ctl->SetDescList(Dict);
  }
  TMemDataSet* DS = nullptr;
  TListControl* Ctl = nullptr;
};

TEST_F(ListControlTest, BindingByNameNumberAndSource) {
  EXPECT_EQ(Ctl->ListID(), " ");
  EXPECT_EQ(Ctl->ListName(), " ");
  Ctl->Bind("клиенты");
  EXPECT_EQ(Ctl->ListID(), "клиенты");
  Ctl->Bind("нет такого");
  EXPECT_EQ(Ctl->ListDesc(), nullptr);
  Dict->FindListDesc("клиенты")->SetListKey(12);
  Ctl->Bind(std::int32_t(12));
  EXPECT_EQ(Ctl->ListKey(), 12);
  Ctl->Bind(static_cast<TObject*>(nullptr));
  EXPECT_EQ(Ctl->ListDesc(), nullptr);
  Ctl->Bind(Dict->FindListDesc("клиенты")->ItemComponent());
  EXPECT_EQ(Ctl->ListDesc(), Dict->FindListDesc("клиенты"));
}

TEST_F(ListControlTest, TheDictionaryOrdersLabelsAndHidesTheDatasetsFields) {
  Ctl->Bind("клиенты");
  Ctl->ListEvent(8, reinterpret_cast<std::intptr_t>(static_cast<TDataSet*>(DS)));
  std::string listing;
  for (int i = 0; i < DS->FieldCount(); ++i) {
    TField* f = DS->Fields()->Fields(i);
    listing += f->FieldName() + "|" + f->DisplayLabel() + "|" + std::to_string(f->DisplayWidth()) + "|" +
               (f->Visible() ? "+" : "-") + "|" + std::to_string(f->Tag()) + "\n";
  }
  EXPECT_EQ(listing,
            "ID|Номер|6|+|0\n"
            "NAME|Наименование\rклиента|10|+|0\n"
            "CODE|Код|10|+|0\n"
            "NOTE|NOTE|10|-|0\n"
            "EXTRA|EXTRA|10|-|0\n"
            "ADATE|Дата|10|+|0\n");
  EXPECT_TRUE(DS->FieldByName("NAME")->Required());
}

TEST_F(ListControlTest, DefaultsAndMacrosFillNewRecords) {
  TNoSharedCounter noCounter;
  Ctl->Bind("клиенты");
  DS->Append();
  DS->FieldByName("NAME")->SetAsString("Иванов");
  Ctl->SetDefaults("*");
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Иванов");
  EXPECT_EQ(DS->FieldByName("CODE")->AsString(), "0000");
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "нет");
  EXPECT_EQ(DS->FieldByName("ADATE")->AsDateTime(), QORDefaultDate());
  EXPECT_TRUE(DS->FieldByName("ID")->IsNull());  // no counter in the process
  DS->FieldByName("CODE")->SetAsString("77");
  DS->FieldByName("NOTE")->SetAsString("есть");
  Ctl->SetDefaults("code;NAME");
  EXPECT_EQ(DS->FieldByName("CODE")->AsString(), "0000");
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "есть");

  Ctl->ApplyMacro(DS->FieldByName("NOTE"), "now");
  EXPECT_NE(DS->FieldByName("NOTE")->AsString(), "есть");
  DS->FieldByName("ADATE")->Clear();
  Ctl->ApplyMacro(DS->FieldByName("ADATE"), "PARENTDATE");
  EXPECT_EQ(DS->FieldByName("ADATE")->AsDateTime(), QORDefaultDate());
  Ctl->ApplyMacro(DS->FieldByName("CODE"), "CLEAR");
  EXPECT_TRUE(DS->FieldByName("CODE")->IsNull());
  try {
    Ctl->ApplyMacro(DS->FieldByName("ID"), "COUNTERx");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'X' is not a valid integer value");
  }
  DS->Cancel();
}

// A copy takes the current record's copyable fields: not ID, not a null one, not a custom field;
// an unbound control copies nothing.
TEST_F(ListControlTest, CopiesOfTheCurrentRecordTakeItsCopyableFields) {
  Ctl->Bind("клиенты");
  Dict->FindListDesc("клиенты")->Props()->Find("CODE")->SetCustomField(true);
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(5);
  DS->FieldByName("NAME")->SetAsString("Иванов");
  DS->FieldByName("CODE")->SetAsString("77");
  DS->FieldByName("EXTRA")->SetAsString("x");
  DS->FieldByName("ADATE")->SetAsDateTime(45000);
  DS->Post();
  for (bool append : {true, false}) {
    if (append)
      Ctl->AppendCopy();
    else
      Ctl->InsertCopy();
    EXPECT_EQ(DS->State(), dsInsert);
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Иванов");
    EXPECT_EQ(DS->FieldByName("EXTRA")->AsString(), "x");
    EXPECT_EQ(DS->FieldByName("ADATE")->AsDateTime(), 45000);
    EXPECT_TRUE(DS->FieldByName("CODE")->IsNull());
    EXPECT_TRUE(DS->FieldByName("ID")->IsNull());
    EXPECT_TRUE(DS->FieldByName("NOTE")->IsNull());
    EXPECT_FALSE(Ctl->GetCopyDataInProgress());
    DS->Cancel();
  }
  Ctl->Bind(static_cast<TObject*>(nullptr));
  Ctl->AppendCopy();
  EXPECT_EQ(DS->State(), dsInsert);
  EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
  DS->Cancel();
  Ctl->Bind("клиенты");  // bound again, the fixture's dictionary frees it
}

// Typed descriptors the dataset lacks become calculated fields (a default value is their text);
// fields the dataset has take Required; untyped missing ones are left out.
TEST_F(ListControlTest, CreateDescFieldsAddsTypedDescriptorsAsCalculatedFields) {
  Ctl->Bind("клиенты");
  TPropDescList* props = Dict->FindListDesc("клиенты")->Props();
  TPropDesc* total = props->FindOrAdd("TOTAL");
  total->SetParamName("=N");
  total->SetDefaultValue("0,00");
  props->FindOrAdd("WEIGHT")->SetParamName("=A12");
  props->FindOrAdd("UNTYPED");
  DS->Close();
  DS->FieldByName("NAME")->SetRequired(false);
  EXPECT_EQ(Ctl->CreateDescFields(), 2);
  EXPECT_TRUE(DS->FieldByName("NAME")->Required());
  EXPECT_FALSE(DS->FieldByName("CODE")->Required());
  EXPECT_EQ(DS->FindField("UNTYPED"), nullptr);
  TField* t = DS->FieldByName("TOTAL");
  TField* w = DS->FieldByName("WEIGHT");
  EXPECT_EQ(t->FieldKind(), fkCalculated);
  EXPECT_EQ(t->DataType(), ftFloat);
  EXPECT_EQ(w->DataType(), ftString);
  EXPECT_EQ(w->Size(), 12);
  EXPECT_EQ(t->Text(), "0,00");
  EXPECT_EQ(t->DisplayText(), "0,00");
  EXPECT_EQ(w->Text(), "");
  EXPECT_EQ(Ctl->CreateDescFields(), 0);  // once made, they are the dataset's
  // A new record's defaults pass the calculated fields by: they hold nothing to write.
  DS->Open();
  DS->Append();
  Ctl->SetDefaults("*");
  EXPECT_EQ(DS->FieldByName("CODE")->AsString(), "0000");
  EXPECT_EQ(t->Text(), "0,00");
  DS->Cancel();
}

// Lookup datasets of the link targets: ROOTID and a required NAME.
class TLookupFactory : public TComponent, public IrDataSets {
  QOR_CLASS(TLookupFactory, TComponent)
  explicit TLookupFactory(TComponent* AOwner) : TComponent(AOwner) {}
  TDataSet* CreateDataSet(std::int32_t, TComponent* Owner) override {
    TMemDataSet* ds = MakeDataSet(Owner, {{"ROOTID", ftInteger}, {"NAME", ftString, 30}});
    ds->Close();
    ds->FieldByName("NAME")->SetRequired(true);
    return ds;
  }
  QOR_IINTERFACE_FORWARD(TComponent)
};

TEST_F(ListControlTest, CreateDescFieldsAddsKeyResultLookupsOverTheLinksLookupDataset) {
  IPtr<IrDataSets> saved = RootEnv->DataSets;
  auto* factory = New<TLookupFactory>(Root);
  RootEnv->DataSets = static_cast<IrDataSets*>(factory);
  Dict->AddListDesc("страны");
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("клиенты", "EXTRA", 5, {{"LINKLISTID", "страны"}}));
  AddRow(v, Prop("клиенты", "COUNTRY", 6, {{"SELFFIELDNAME", "EXTRA.NAME"}}));
  AddRow(v, Prop("клиенты", "NORESULT", 7, {{"SELFFIELDNAME", "EXTRA.NOPE"}}));
  AddRow(v, Prop("клиенты", "NOTARGET", 8, {{"SELFFIELDNAME", "CODE.NAME"}}));
  AddRow(v, Prop("клиенты", "NOKEY", 9, {{"SELFFIELDNAME", "ABSENT.NAME"}}));
  Dict->LoadPropsFrom(v);
  Dict->UpdateLinks();
  Ctl->Bind("клиенты");
  DS->Close();
  EXPECT_EQ(Ctl->CreateDescFields(), 1);
  TField* f = DS->FieldByName("COUNTRY");
  TDataSet* lookup = Dict->FindListDesc("страны")->Links()->LookupDataSet();
  ASSERT_NE(lookup, nullptr);
  EXPECT_TRUE(lookup->Active());  // opened to find its field
  EXPECT_EQ(f->FieldKind(), fkLookup);
  EXPECT_EQ(f->KeyFields(), "EXTRA");
  EXPECT_EQ(f->LookupDataSet(), lookup);
  EXPECT_EQ(f->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(f->LookupResultField(), "NAME");
  EXPECT_EQ(f->DataType(), ftString);
  EXPECT_EQ(f->Size(), 30);
  EXPECT_TRUE(f->Required());
  for (const char* n : {"NORESULT", "NOTARGET", "NOKEY"}) EXPECT_EQ(DS->FindField(n), nullptr) << n;
  RootEnv->DataSets = saved;
}

TEST_F(ListControlTest, PropertyControlsAnswerFromTheirDescriptorAndFollowTheirLinks) {
  Ctl->Bind("клиенты");
  TField* name = DS->FieldByName("NAME");
  name->SetDisplayWidth(17);
  auto* pc = TFieldControl::CreateFieldControl<TPropControl>(Ctl, name);
  EXPECT_EQ(pc->GetCaption(), name->DisplayName());  // no descriptor yet
  EXPECT_FALSE(pc->HasStoredDesc());
  EXPECT_EQ(pc->GetPropDescObject(), nullptr);
  EXPECT_EQ(pc->GetDisplayWidth(""), 17);
  EXPECT_EQ(pc->GetVisible(), name->Visible());
  TPropDesc* d = Dict->FindListDesc("клиенты")->Props()->Find("NAME");
  pc->SetObjectDesc(d);
  EXPECT_TRUE(pc->HasStoredDesc());  // read from a row
  EXPECT_EQ(pc->GetPropDescObject(), d);
  EXPECT_EQ(pc->GetCaption(), d->Caption());
  EXPECT_EQ(pc->GetPropDesc().get(), static_cast<IrPropDesc*>(d));
  d->DefaultView()->SetDisplayWidth(9);
  EXPECT_EQ(pc->GetDisplayWidth(""), 9);
  d->DefaultView()->SetDisplayWidth(0);
  EXPECT_EQ(pc->GetDisplayWidth(""), 17);  // none in the record: the dataset field's
  d->DefaultView()->SetPropertyVisible(false);
  EXPECT_FALSE(pc->GetVisible());
  void* p = nullptr;
  ASSERT_EQ(pc->QueryInterface(IrPropControl::IID, &p), S_OK);
  EXPECT_EQ(static_cast<IrPropControl*>(p)->GetPropControl(), pc);

  auto* src = TFieldControl::CreateFieldControl<TPropControl>(Ctl, DS->FieldByName("CODE"));
  auto* tgt = TFieldControl::CreateFieldControl<TPropControl>(Ctl, DS->FieldByName("ID"));
  pc->SetSourceControl(src);
  pc->SetTargetControl(tgt);
  EXPECT_EQ(tgt->Dependents()->Count(), 1);
  EXPECT_EQ(tgt->Dependents()->GetItem(0), pc);
  src->Free();  // heard of through the item components
  EXPECT_EQ(pc->SourceControl(), nullptr);
  EXPECT_EQ(pc->TargetControl(), tgt);
  pc->Free();
  EXPECT_EQ(tgt->Dependents()->Count(), 0);
  tgt->Free();
  auto* none = TObjectControl::CreateFor<TPropControl>(nullptr);
  EXPECT_EQ(none->GetCaption(), "(Field = nil)");
  EXPECT_EQ(none->GetParentFieldName(), "");
  EXPECT_FALSE(none->GetSearch());
  none->Free();
}

// The opened object's root: its master list and master lists.
class TFakeRoot : public TInterfacedObject, public IrAppRoot {
  QOR_CLASS(TFakeRoot, TInterfacedObject)
 public:
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  TField* GetMasterField() override { return nullptr; }
  TObject* GetMasterSender() override { return nullptr; }
  TDataSet* GetValuesDataSet() override { return nullptr; }
  std::string GetMasterInfo(std::int32_t Index) override { return Index == 2 ? MasterListID : Index == 3 ? MasterListName : ""; }
  TStrings* GetMasterLists() override { return &Lists; }
  bool GetMasterListActive() override { return Active; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
  std::string MasterListID, MasterListName;
  TStringList Lists;
  bool Active = true;
};

class TFakeApp : public TComponent, public IrApp {
  QOR_CLASS(TFakeApp, TComponent)
 public:
  explicit TFakeApp(TComponent* AOwner) : TComponent(AOwner) {}
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetCallStack() override { return nullptr; }
  std::int32_t GetLastResult() override { return 0; }
  IPtr<IrAppRoot> GetLastRoot() override { return Root; }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return Root; }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  QOR_IINTERFACE_FORWARD(TComponent)
  IPtr<IrAppRoot> Root;
};

TEST_F(ListControlTest, OpenListTakesTheNameTheRootsMasterListsGiveAStreamedDataset) {
  for (const char* n : {"заказы", "счета", "накладные"}) Dict->AddListDesc(n);
  IPtr<IrApp> saved = RootEnv->App;
  auto* app = New<TFakeApp>(Root);
  auto* root = New<TFakeRoot>();
  app->Root = IPtr<IrAppRoot>(static_cast<IrAppRoot*>(root));
  RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(app));
  root->MasterListName = "Master";
  root->MasterListID = "заказы";
  root->Lists.Add("Docs=счета");
  root->Lists.Add("Bills=накладные");
  DS->Close();
  Ctl->Free();
  Ctl = TListControl::Create(DS, "Q");  // goes with the dataset, as the fixture's did
  TListControl* ctl = Ctl;
  ctl->SetDescList(Dict);
  struct TCase {
    std::string DataSetName;
    bool Loading;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {"MasterQ", true, "заказы"},    // the suffix cut: the master list
      {"DocsQ", true, "счета"},       // the name without the suffix in the master lists
      {"Docs", true, "счета"},        // the whole name
      {"BillsQ", false, "клиенты"},   // not being read: the name asked for
      {"Other", true, "клиенты"},     // in no master list
  };
  for (const TCase& c : cases) {
    DS->SetName(c.DataSetName);
    if (c.Loading) DS->IncludeState(csLoading); else DS->ExcludeState(csLoading);
    ctl->OpenList("клиенты");
    EXPECT_EQ(ctl->ListID(), c.Expected) << c.DataSetName;
  }
  // An inactive master list closes the dataset instead.
  DS->SetName("DocsQ");
  DS->IncludeState(csLoading);
  DS->Open();
  root->Active = false;
  EXPECT_FALSE(ctl->OpenList("клиенты"));
  EXPECT_FALSE(DS->Active());
  DS->ExcludeState(csLoading);
  RootEnv->App = saved;
  app->Root = nullptr;
  app->Free();
}

TEST_F(ListControlTest, FieldsKeysAndTheDefaultSearch) {
  Ctl->Bind("клиенты");
  EXPECT_EQ(Ctl->FieldByName("code"), DS->FieldByName("CODE"));
  try {
    Ctl->FieldByName("NOFIELD");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Поле/свойство 'NOFIELD' не найдено");
  }
  EXPECT_EQ(Ctl->GetKeyFieldNames("ROOTID"), "EXTRA");
  Dict->FindListDesc("клиенты")->SetPrimaryFields("ID");
  EXPECT_EQ(Ctl->GetKeyFieldNames("ROOTID"), "ID");
  // No saved search in force: the description a search grid wrote stays, nothing is sent.
  Ctl->SetFilterText("Код = '1'");
  EXPECT_EQ(Ctl->ApplyCurrentSearch(), "");
  EXPECT_EQ(Ctl->FilterText(), "Код = '1'");
  Dict->FindListDesc("клиенты")->SetListSQL("T", "", "", "", "~A>0;Положительные~");
  // The default search: its condition goes to the server, its description is shown.
  EXPECT_EQ(Ctl->ApplyCurrentSearch(), "A>0");
  EXPECT_EQ(Ctl->FilterText(), "Положительные");
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A dataset that says when it copies a record.
class TCopyingDataSet : public TMemDataSet {
  QOR_CLASS(TCopyingDataSet, TMemDataSet)
  explicit TCopyingDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  bool Copying = false;
  bool GetCopying() const { return Copying; }
};

TEST_F(DictionaryTest, ACopiedIncFieldCountsOneUp) {
  static bool registered = [] {
    DefineClass<TCopyingDataSet>().Prop("CopyDataInProgress", &TCopyingDataSet::GetCopying);
    return true;
  }();
  (void)registered;
  Dict->AddListDesc("заказы");
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("заказы", "NUM", 0, {{"PARAMNAME", "INC"}}));
  AddRow(v, Prop("заказы", "NO", 1, {{"PARAMNAME", "INC"}}));
  AddRow(v, Prop("заказы", "NAME", 2));
  Dict->LoadPropsFrom(v);
  auto* ds = New<TCopyingDataSet>(Root);
  MakeDataSet(Root, {{"NUM", ftString, 10}, {"NO", ftInteger}, {"NAME", ftString, 10}}, ds);
  auto* row = Cast<TQORDataListDesc>(Dict->FindListDesc("заказы")->ItemComponent());
  ds->Append();
  ds->FieldByName("NUM")->SetAsString("0042");
  ds->FieldByName("NO")->SetAsInteger(9);
  ds->FieldByName("NAME")->SetAsString("12");
  for (const char* f : {"NUM", "NO", "NAME"}) row->DoFieldChange(ds->FieldByName(f));
  EXPECT_EQ(ds->FieldByName("NUM")->AsString(), "0042");  // not copying
  ds->Copying = true;
  for (const char* f : {"NUM", "NO", "NAME"}) row->DoFieldChange(ds->FieldByName(f));
  EXPECT_EQ(ds->FieldByName("NUM")->AsString(), "0043");
  EXPECT_EQ(ds->FieldByName("NO")->AsInteger(), 10);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "12");
  ds->FieldByName("NUM")->SetAsString("A1");
  row->DoFieldChange(ds->FieldByName("NUM"));
  EXPECT_EQ(ds->FieldByName("NUM")->AsString(), "A1");
  ds->Cancel();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST_F(DictionaryTest, TheListIdFieldSwitchesTheList) {
  // A list added after another list's fields leaves those fields where they are.
  for (const char* n : {"A", "B"}) Cast<TQORDataListDesc>(Dict->AddListDesc(n)->ItemComponent())->FindOrAddProp("-LISTID-");
  EXPECT_EQ(Dict->FindListDesc("B")->Props()->Count(), 1);
  TMemDataSet* ds = MakeDataSet(Root, {{"-LISTID-", ftString, 10}, {"NAME", ftString, 10}});
  TListControl* c = TListControl::Create(ds);
  c->SetDescList(Dict);
  c->Bind("A");
  ASSERT_EQ(c->ListID(), "A");
  ASSERT_NE(Dict->FindListDesc("A")->Props()->Find("-LISTID-"), nullptr);
  c->ListEvent(9, 0);
  ASSERT_EQ(c->GetSubListField(), ds->FieldByName("-LISTID-"));
  EXPECT_EQ(Dict->FindListDesc("A")->Props()->ListIDProp(), Dict->FindListDesc("A")->Props()->Find("-LISTID-"));
  ds->Append();
  ds->FieldByName("-LISTID-")->SetAsString("A");
  EXPECT_FALSE(c->ReevaluateList());
  ds->FieldByName("-LISTID-")->SetAsString("B");
  EXPECT_TRUE(c->ReevaluateList());
  EXPECT_EQ(c->ListID(), "B");
  ds->FieldByName("-LISTID-")->SetAsString("нет");
  EXPECT_TRUE(c->ReevaluateList());
  EXPECT_EQ(c->ListDesc(), nullptr);
  ds->Cancel();
  c->Free();  // an unbound control lies in no collection and nobody frees it
}

TEST_F(DictionaryTest, LinksOfTheListFallBackToTheEmptyTail) {
  for (const char* n : {"M", "D"}) Dict->AddListDesc(n);
  TMemDataSet* v = MakeDataSet(Root, PropColumns({{"LISTIDFIELDNAME", ftString, 20}}));
  AddRow(v, Prop("D", "DOCID", 0, {{"LINKLISTID", "M"}, {"LINKID", "K"}, {"LISTIDFIELDNAME", "MLIST"}}));
  Dict->LoadPropsFrom(v);
  Dict->UpdateLinks();
  TMemDataSet* ds = MakeDataSet(Root, {{"MLIST", ftString, 10}, {"ROOTID", ftString, 10}});
  ds->Append();
  ds->FieldByName("MLIST")->SetAsString("M");
  ds->Post();
  TListControl* c = TListControl::Create(ds);
  c->SetDescList(Dict);
  c->Bind("D");
  EXPECT_EQ(c->FindMasterList(), nullptr);  // lbNone
  c->SetLinkBase(lbLinkID);
  c->SetLinkID("K");
  EXPECT_EQ(c->FindMasterList(), Dict->FindListDesc("M"));
  c->SetLinkIDTail("Y");
  TPropDesc* link = c->ListLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetName(), "DOCID");
  EXPECT_EQ(c->LinkIDTail(), "");
  try {
    c->SetLinkID("Источник");  // the control looks for its list at once
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Поле/свойство 'ROOTLISTID' не найдено");
  }
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST_F(DictionaryTest, LabelsHintsAndCellStylesOfAField) {
  TPropDesc* f = Cast<TQORDataListDesc>(Dict->AddListDesc("L")->ItemComponent())->FindOrAddProp("NAME");
  f->SetCaptions("Имя", "", "");
  EXPECT_EQ(f->DisplayLabel(), "Имя");
  EXPECT_EQ(f->FieldHint(), "Имя");
  EXPECT_FALSE(f->IsDisplayLabelStored());
  f->SetDisplayLabel("Метка");
  f->SetDisplayLabel("");  // an empty text keeps the label
  EXPECT_EQ(f->DisplayLabel(), "Метка");
  f->SetFieldHint("Имя");
  f->SetCaption("Фамилия");  // a hint that repeated the caption follows it; the label does not
  EXPECT_EQ(f->FieldHint(), "Фамилия");
  EXPECT_EQ(f->DisplayLabel(), "Метка");
  EXPECT_EQ(f->CellCaption(ckStandard), "Метка");
  EXPECT_EQ(f->CellCaption(ckFlipped), "Фамилия");
  f->SetStyleName(0, "Плоский;Жирный");
  EXPECT_EQ(f->CellStyle(ckFlipped, 0), "Плоский");
  EXPECT_EQ(f->CellStyle(ckStandard, 0), "Жирный");
  EXPECT_EQ(f->CellStyle(ckSearch, 0), "");
  f->SetEditFormat(";;");
  EXPECT_TRUE(f->ReadOnly());
  EXPECT_EQ(f->EditFormat(), "");
  f->SetEditFormat("0.00");
  EXPECT_FALSE(f->ReadOnly());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// Hears the events of a list's row.
class TRowWatch : public TObject {
  QOR_CLASS(TRowWatch, TObject)
 public:
  std::vector<std::string> Seen;
  TDataSet* Calculated = nullptr;
  void Changed(TField* F) { Seen.push_back(F->FieldName() + "=" + F->AsString()); }
  void Calc(TDataSet* D) { Calculated = D; }
  // The dataset's calculation handler of a stored-procedure list: the list control first.
  TListControl* Control = nullptr;
  void CalcThrough(TDataSet*) { Control->CalcFields(); }
  // A handler deciding a list control's link base when it is read.
  int Asked = 0;
  void LinkByID(TObject* Sender) {
    ++Asked;
    Cast<TDBListControl>(Sender)->SetLinkBase(lbLinkID);
  }
  static void Register() {
    static const bool done = [] {
      DefineClass<TRowWatch>()
          .Method("Changed", &TRowWatch::Changed)
          .Method("Calc", &TRowWatch::Calc)
          .Method("CalcThrough", &TRowWatch::CalcThrough)
          .Method("LinkByID", &TRowWatch::LinkByID);
      return true;
    }();
    (void)done;
  }
};

// A list whose fields copy values into one another and store files into a blob.
class PropControlTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    TRowWatch::Register();
    Dict->AddListDesc("файлы");
    TMemDataSet* v = MakeDataSet(Root, PropColumns());
    AddRow(v, Prop("файлы", "ID", 0));
    AddRow(v, Prop("файлы", "NAME", 1, {{"SELFFIELDNAME", "TITLE"}}));  // takes TITLE's changes
    AddRow(v, Prop("файлы", "TITLE", 2));
    AddRow(v, Prop("файлы", "FILEPATH", 3, {{"PARENTFIELDNAME", "BODY"}}));
    AddRow(v, Prop("файлы", "BODY", 4));
    AddRow(v, Prop("файлы", "CITY", 5, {{"SELFFIELDNAME", "CITYID.NAME"}, {"PARENTFIELDNAME", "CITYNAME"}}));
    AddRow(v, Prop("файлы", "CITYNAME", 6));
    AddRow(v, Prop("файлы", "TOTAL", 7, {{"DEFAULTVALUE", "12,50"}}));
    Dict->LoadPropsFrom(v);
    DS = MakeDataSet(Root, {{"ID", ftInteger}, {"NAME", ftString, 40}, {"TITLE", ftString, 40},
                            {"FILEPATH", ftString, 200}, {"BODY", ftBlob}, {"CITY", ftString, 40},
                            {"CITYNAME", ftString, 40}, {"EXTRA", ftString, 10}});
    Ctl = TListControl::Create(DS);
    Ctl->SetDescList(Dict);
    Ctl->Bind("файлы");
    Ctl->ListEvent(9, 0);
  }
  TListDesc* List() { return Dict->FindListDesc("файлы"); }
  TQORDataListDesc* Row() { return Cast<TQORDataListDesc>(List()->ItemComponent()); }
  TMemDataSet* DS = nullptr;
  TListControl* Ctl = nullptr;
};

// Every named dataset field gets its property control, bound to the list's field of its name;
// the lookups go from a field, a control or a dataset to the descriptors.
TEST_F(PropControlTest, TheFieldListEventGivesEveryFieldItsPropertyControl) {
  for (int i = 0; i < DS->FieldCount(); ++i) {
    TField* f = DS->Fields()->Fields(i);
    TPropControl* pc = GetPropControl(f);
    ASSERT_NE(pc, nullptr) << f->FieldName();
    EXPECT_EQ(pc->GetField(), f);
    EXPECT_EQ(Ctl->FindFieldControl(f->FieldName()), pc);
    EXPECT_EQ(GetControlPropDesc(f), List()->Props()->Find(f->FieldName())) << f->FieldName();
  }
  EXPECT_EQ(GetControlPropDesc(DS->FieldByName("EXTRA")), nullptr);
  EXPECT_EQ(GetPropControl(GetPropControl(DS->FieldByName("ID"))), GetPropControl(DS->FieldByName("ID")));
  EXPECT_EQ(GetPropControl(DS), nullptr);
  EXPECT_EQ(GetListDescOf(DS), List());
  EXPECT_EQ(GetListDescOf(Ctl), List());
  EXPECT_EQ(GetListDescOf(List()), List());
  EXPECT_EQ(GetListDescOf(Root), nullptr);
  EXPECT_EQ(GetControlPropDesc(DS->FieldByName("ID"))->GetListDesc(), List());
  // The events again: the same controls.
  TPropControl* id = GetPropControl(DS->FieldByName("ID"));
  Ctl->ListEvent(9, 0);
  Ctl->ListEvent(8, reinterpret_cast<std::intptr_t>(static_cast<TDataSet*>(DS)));
  EXPECT_EQ(GetPropControl(DS->FieldByName("ID")), id);
  // Another list: the controls follow it.
  TListDesc* other = Dict->AddListDesc("другой");
  Cast<TQORDataListDesc>(other->ItemComponent())->FindOrAddProp("ID");
  Ctl->Bind("другой");
  Ctl->ListEvent(9, 0);
  EXPECT_EQ(GetControlPropDesc(DS->FieldByName("ID")), other->Props()->Find("ID"));
  EXPECT_EQ(GetControlPropDesc(DS->FieldByName("NAME")), nullptr);
  Ctl->Bind("файлы");  // the fixture's dictionary frees the control with the list
}

// A field named by SELFFIELDNAME passes its changes on; a Key.Result field with a parent passes
// its own to the parent; a FILEPATH field stores the file into its parent blob; OnFieldChange
// follows the reactions.
TEST_F(PropControlTest, FieldChangesReachDependentFieldsAndDocuments) {
  TPropControl* name = GetPropControl(DS->FieldByName("NAME"));
  TPropControl* title = GetPropControl(DS->FieldByName("TITLE"));
  TPropControl* city = GetPropControl(DS->FieldByName("CITY"));
  TPropControl* cityName = GetPropControl(DS->FieldByName("CITYNAME"));
  EXPECT_EQ(name->TargetControl(), title);
  EXPECT_EQ(city->SourceControl(), cityName);
  EXPECT_EQ(cityName->TargetControl(), city);
  EXPECT_EQ(name->SourceControl(), nullptr);

  TAutoFree<TRowWatch> watch(New<TRowWatch>());
  Row()->OnFieldChange = MethodOf(watch.get(), "Changed");

  TTempDir dir;
  std::string file = dir.Path + "/договор.txt";
  { std::ofstream(file) << "Договор поставки"; }
  DS->Append();
  DS->FieldByName("TITLE")->SetAsString("Договор");
  Row()->DoFieldChange(DS->FieldByName("TITLE"));
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Договор");
  DS->FieldByName("CITY")->SetAsString("Тверь");
  Row()->DoFieldChange(DS->FieldByName("CITY"));
  EXPECT_EQ(DS->FieldByName("CITYNAME")->AsString(), "Тверь");
  DS->FieldByName("FILEPATH")->SetAsString(file);
  Row()->DoFieldChange(DS->FieldByName("FILEPATH"));
  EXPECT_EQ(ReadBlobText(DS->FieldByName("BODY")), "Договор поставки");
  DS->FieldByName("FILEPATH")->SetAsString(dir.Path + "/нет.txt");  // no such file: kept
  Row()->DoFieldChange(DS->FieldByName("FILEPATH"));
  EXPECT_FALSE(DS->FieldByName("BODY")->IsNull());
  DS->FieldByName("FILEPATH")->SetAsString("");
  Row()->DoFieldChange(DS->FieldByName("FILEPATH"));
  EXPECT_TRUE(DS->FieldByName("BODY")->IsNull());
  EXPECT_EQ(watch->Seen, (std::vector<std::string>{"TITLE=Договор", "CITY=Тверь", "FILEPATH=" + file,
                                                  "FILEPATH=" + dir.Path + "/нет.txt", "FILEPATH="}));
  Row()->OnFieldChange = TFieldNotifyEvent();
  DS->Cancel();
}

// The dataset answers the list-control table through its control: fields by their controls,
// the list, defaults, copies, the search filter; a changed field is marked in the dictionary.
TEST_F(PropControlTest, TheDatasetAnswersTheListControlTable) {
  IPtr<IListControl> lc;
  ASSERT_TRUE(GetIntfEx(DS, lc));
  EXPECT_EQ(lc->GetListControl(), Ctl);
  EXPECT_EQ(lc->GetListDescObject(), List());
  EXPECT_EQ(lc->GetListDesc().get(), static_cast<IrListDesc*>(List()));
  EXPECT_TRUE(lc->HasListDesc());
  EXPECT_EQ(lc->FieldByName("title"), DS->FieldByName("TITLE"));
  EXPECT_EQ(lc->FindField("NONE"), nullptr);
  try {
    lc->FieldByName("NONE");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Поле/свойство 'NONE' не найдено");
  }
  EXPECT_EQ(ListControlOf(DS), Ctl);
  EXPECT_EQ(ListControlOf(Root), nullptr);
  IPtr<IListDesc> ld;
  ASSERT_TRUE(GetIntfEx(DS, ld));
  EXPECT_EQ(ld->GetProps(), List()->Props());
  IPtr<ISearchDataSet> search;
  ASSERT_TRUE(GetIntfEx(DS, search));
  search->SetFilterText("NAME like 'Д%'");
  EXPECT_EQ(Ctl->FilterText(), "NAME like 'Д%'");
  IPtr<IrRunner> runner;
  ASSERT_TRUE(GetIntfEx(DS, runner));
  Variant result = 5;
  runner->RunObjScript(nullptr, "X", "", nullptr, result);
  EXPECT_TRUE(result.IsEmpty());

  TField* title = DS->FieldByName("TITLE");
  EXPECT_FALSE(List()->Props()->Find("TITLE")->Marked());
  Ctl->FieldChanged(title);
  EXPECT_TRUE(List()->Props()->Find("TITLE")->Marked());
  EXPECT_EQ(Ctl->LinkedComponent(), title);
  Ctl->FieldChanged(DS->FieldByName("EXTRA"));  // no descriptor: nothing to mark
  EXPECT_EQ(Ctl->LinkedComponent(), DS->FieldByName("EXTRA"));
}

// Calculated fields with a descriptor show its default value; the list's row hears its
// datasets' calculations.
TEST_F(PropControlTest, CalculatedFieldsShowTheirDefaultValue) {
  DS->Close();
  TField* total = DS->FieldDefs()->Add("TOTAL", ftString, 20)->CreateField(DS);
  total->SetFieldKind(fkCalculated);
  TField* other = DS->FieldDefs()->Add("OTHER", ftString, 20)->CreateField(DS);
  other->SetFieldKind(fkCalculated);
  Ctl->ListEvent(9, 0);
  TAutoFree<TRowWatch> watch(New<TRowWatch>());
  watch->Control = Ctl;
  DS->OnCalcFields = MethodOf(watch.get(), "CalcThrough");
  DS->Open();
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(1);
  DS->Post();
  EXPECT_EQ(total->AsString(), "12,50");
  EXPECT_TRUE(other->IsNull());
  DS->OnCalcFields = TDataSetNotifyEvent();

  Row()->DoCalcFields(DS);  // no handler: nothing
  Row()->OnCalcFields = MethodOf(watch.get(), "Calc");
  Row()->DoCalcFields(DS);
  EXPECT_EQ(watch->Calculated, DS);
  Row()->OnCalcFields = TDataSetNotifyEvent();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// An unbound control takes the list the opened object's root gives its dataset's name, at its
// first use; without a root it stays unbound.
TEST_F(ListControlTest, AnUnboundControlBindsItselfByTheRootsName) {
  Dict->AddListDesc("счета");
  DS->Close();
  DS->SetName("DocsQ");
  DS->IncludeState(csLoading);
  Ctl->Free();
  Ctl = TListControl::Create(DS, "Q");
  Ctl->SetDescList(Dict);
  IPtr<IListControl> lc;
  ASSERT_TRUE(GetIntfEx(DS, lc));
  EXPECT_EQ(lc->GetListDescObject(), nullptr);  // no application object: no root
  EXPECT_FALSE(lc->HasListDesc());

  IPtr<IrApp> saved = RootEnv->App;
  auto* app = New<TFakeApp>(Root);
  auto* root = New<TFakeRoot>();
  app->Root = IPtr<IrAppRoot>(static_cast<IrAppRoot*>(root));
  RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(app));
  root->Lists.Add("Docs=счета");
  EXPECT_EQ(lc->GetListDescObject(), Dict->FindListDesc("счета"));
  EXPECT_EQ(Ctl->ListID(), "счета");
  EXPECT_FALSE(DS->Active());  // bound, not opened
  EXPECT_TRUE(lc->HasListDesc());
  DS->ExcludeState(csLoading);
  RootEnv->App = saved;
  app->Root = nullptr;
  app->Free();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// Each grid reads a field's cell through its own interface: label or caption, and its word of
// each style name; the descriptor itself answers as a displayed field.
TEST_F(DictionaryTest, EachGridReadsItsOwnCellOfAField) {
  TPropDesc* f = Cast<TQORDataListDesc>(Dict->AddListDesc("L")->ItemComponent())->FindOrAddProp("NAME");
  f->SetCaptions("Имя", "Имя~клиента", "Подсказка");
  f->SetStyleName(0, "Плоский;Жирный;Поиск");
  f->SetStyleName(1, "Один");
  f->SetImageDisplay(true);
  struct TCase {
    TGUID IID;
    std::string Caption, Title0, Standard1;
  };
  for (const TCase& c : {TCase{IrCellDesc::IID, "Имя~клиента", "Жирный", ""},
                         TCase{IrFlippedCellDesc::IID, "Имя", "Плоский", "Один"},
                         TCase{IrSearchCellDesc::IID, "Имя", "Поиск", ""}}) {
    void* p = nullptr;
    ASSERT_TRUE(GetIntfEx(f, c.IID, &p)) << c.Caption;
    auto* cell = static_cast<IrCellDesc*>(p);
    EXPECT_EQ(cell->GetName(), "NAME");
    EXPECT_EQ(cell->GetCaption(), c.Caption);
    EXPECT_EQ(cell->GetTitle(), c.Caption);
    EXPECT_EQ(cell->GetCellStyle(0), c.Title0);
    EXPECT_EQ(cell->GetCellStyle(1), c.Standard1);
    // Back to the descriptor's other interfaces.
    IPtr<IrPropDesc> prop;
    ASSERT_EQ(cell->QueryInterface(IrPropDesc::IID, reinterpret_cast<void**>(&prop)), S_OK);
    EXPECT_EQ(prop.get(), static_cast<IrPropDesc*>(f));
  }
  IPtr<IrDisplayedFieldDesc> d;
  ASSERT_TRUE(GetIntfEx(f, d));
  EXPECT_EQ(d->GetCaption(), "Имя");
  EXPECT_EQ(d->GetFieldHint(), "Подсказка");
  EXPECT_EQ(d->GetImageDisplay(), 1);
  EXPECT_EQ(d->GetCellDesc(false)->GetCaption(), "Имя~клиента");
  EXPECT_EQ(d->GetCellDesc(true)->GetCaption(), "Имя");
  EXPECT_EQ(d->GetParamValues(), f->ParamValues());
  // The style names are published by index.
  SetPropValue(f, "SelectedCellStyleName", "Выбор");
  EXPECT_EQ(f->StyleName(3), "Выбор");
  EXPECT_EQ(GetPropValue(f, "TitleStyleName").AsString(), "Плоский;Жирный;Поиск");
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

std::vector<std::string>* TraceLines = nullptr;
void CollectTrace(const char* Text) { TraceLines->push_back(Text); }

// The loaders report through the innermost progress item and the debug trace.
TEST_F(DictionaryTest, LoadingShowsItsProgressAndTraces) {
  std::vector<std::string> lines;
  TraceLines = &lines;
  TDebugProc saved = DebugProc;
  DebugProc = CollectTrace;
  NewProgress("Загрузка", 0);
  TMemDataSet* lists = ListView();
  for (const char* id : {"а1", "а2", "Б1", "б2", "в"}) AddRow(lists, {{"ROOTID", id}});
  Dict->LoadListsFrom(lists);
  auto* item = static_cast<TProgressItem*>(ProgressItems()->Items(ProgressItems()->Count() - 1));
  EXPECT_EQ(item->Caption, "Списки загружены");
  TMemDataSet* v = MakeDataSet(Root, PropColumns());
  AddRow(v, Prop("а1", "NAME", 0));
  AddRow(v, Prop("нет", "X", 0));  // an unknown list: skipped
  Dict->LoadPropsFrom(v);
  EXPECT_EQ(item->Caption, "Поля загружены");
  FreeProgress();
  DebugProc = saved;
  TraceLines = nullptr;
  std::erase_if(lines, [](const std::string& l) { return l.find("AddListDesc('а1')") == std::string::npos &&
                                                          l.find("LoadPropsFrom") == std::string::npos; });
  EXPECT_EQ(lines, (std::vector<std::string>{"TQORDescList.AddListDesc('а1').1", "TQORDescList.AddListDesc('а1').2",
                                             "TQORDescList.LoadPropsFrom.1",
                                             "TQORDescList.LoadPropsFrom.2 ... 'а1', 'NAME'",
                                             "TQORDescList.LoadPropsFrom.3 ... complete"}));
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A component of an opened object: its root's values dataset.
class TValuesOwner : public TComponent, public IrAppRoot {
  QOR_CLASS(TValuesOwner, TComponent)
 public:
  explicit TValuesOwner(TComponent* AOwner) : TComponent(AOwner) {}
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  TField* GetMasterField() override { return nullptr; }
  TObject* GetMasterSender() override { return nullptr; }
  TDataSet* GetValuesDataSet() override { return Values; }
  std::string GetMasterInfo(std::int32_t) override { return ""; }
  TStrings* GetMasterLists() override { return nullptr; }
  bool GetMasterListActive() override { return true; }
  QOR_IINTERFACE_FORWARD(TComponent)
  TDataSet* Values = nullptr;
};

// "@key" reads the values dataset of the opened object the dataset belongs to (through its
// owners), and the default value where that has no such key.
TEST_F(ListControlTest, AtKeyDefaultsReadTheOpenedObjectsValues) {
  static const bool registered = [] {
    DefineClass<TValuesOwner>().Implements<IrAppRoot>();
    return true;
  }();
  (void)registered;
  Ctl->Bind("клиенты");  // the fixture's dictionary frees it
  auto* root = New<TValuesOwner>(Root);
  auto* form = New<TComponent>(root);
  root->Values = MakeDataSet(root, {{"ROOTID", ftString, 40}, {"VSTRING", ftString, 40}, {"VINTEGER", ftInteger},
                                    {"VDATE", ftDate}});
  AddRow(static_cast<TMemDataSet*>(root->Values), {{"ROOTID", "ПРИМЕЧАНИЕ_НЕТ"}, {"VSTRING", "из объекта"}});
  TMemDataSet* ds = MakeDataSet(form, {{"NOTE", ftString, 40}});
  TListControl* c = TListControl::Create(ds);
  c->SetDescList(Dict);
  c->Bind("клиенты");
  ds->Append();
  c->SetDefaults("*");
  EXPECT_EQ(ds->FieldByName("NOTE")->AsString(), "из объекта");
  ds->Cancel();
  root->Values->Delete();
  ds->Append();
  c->SetDefaults("*");
  EXPECT_EQ(ds->FieldByName("NOTE")->AsString(), "нет");
  ds->Cancel();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A list row component writes its fields' row components as children, in field order, and a
// stored form reads them back into a list of the dictionary.
TEST_F(DictionaryTest, ListRowsStreamTheirFieldsAsChildren) {
  TListDesc* l = Dict->AddListDesc("L");
  Dict->InitList(l, "ListL", "", "", "Список", "", "", 0, "", "", "", "", "", "", "");
  auto* row = Cast<TQORDataListDesc>(l->ItemComponent());
  TPropDesc* name = row->FindOrAddProp("NAME");
  name->SetCaptions("Имя", "Имя~клиента", "");
  name->DefaultView()->SetDisplayWidth(12);
  name->DefaultView()->SetVisible(false);
  row->FindOrAddProp("CODE")->SetCaptions("Код", "", "");
  name->DefaultView()->SetIndex(1);  // the view's order changes nothing of the field order
  std::string text = WriteComponentToText(row);
  EXPECT_LT(text.find("object NAME: TQORPropDesc"), text.find("object CODE: TQORPropDesc")) << text;
  EXPECT_NE(text.find("ObjectDesc.DisplayLabel = 'Имя~клиента'"), std::string::npos) << text;
  EXPECT_NE(text.find("ObjectDesc.Field.DisplayWidth = 12"), std::string::npos) << text;

  TListDesc* copy = Dict->AddListDesc("L2");
  ReadComponentFromText(StringReplace(text, "object ListL:", "object ListL2:", {}), copy->ItemComponent());
  ASSERT_EQ(copy->Props()->Count(), 2);
  TPropDesc* n2 = copy->Props()->Find("NAME");
  ASSERT_NE(n2, nullptr);
  EXPECT_EQ(n2->Caption(), "Имя");
  EXPECT_EQ(n2->DisplayLabel(), "Имя~клиента");
  EXPECT_EQ(n2->DefaultView()->DisplayWidth(), 12);
  EXPECT_FALSE(n2->DefaultView()->Visible());
  EXPECT_EQ(n2->ItemComponent()->Owner(), copy->ItemComponent());
  EXPECT_EQ(copy->Props()->Find("CODE")->Caption(), "Код");

  // A hand-written form: the list's and its entry's properties, the fields' write-through
  // properties and their links'; a field named in CustomFields is custom; unplaced fields go last.
  Dict->UpdateLinks();
  TListDesc* bills = Dict->AddListDesc("счета");
  ReadComponentFromText("object BillsList: TQORListDesc\r\n"
                        "  Caption = 'Счета'\r\n"
                        "  TableName = 'FP_BILLS'\r\n"
                        "  CustomFields = 'NOTE'\r\n"
                        "  Key = 'K1'\r\n"
                        "  object NUM: TQORPropDesc\r\n"
                        "    FieldCaption = 'Номер'\r\n"
                        "    DisplayWidth = 8\r\n"
                        "    Visible = False\r\n"
                        "    EditFormat = ';;'\r\n"
                        "    CustomField = False\r\n"
                        "    ListID = 'L'\r\n"
                        "  end\r\n"
                        "  object NOTE: TQORPropDesc\r\n"
                        "    CustomField = False\r\n"
                        "    PropertyVisible = False\r\n"
                        "  end\r\n"
                        "end\r\n",
                        bills->ItemComponent());
  EXPECT_EQ(bills->Caption(), "Счета");
  EXPECT_EQ(bills->TableName(), "FP_BILLS");
  EXPECT_EQ(bills->EntryDesc()->Key(), "K1");
  TPropDesc* num = bills->Props()->Find("NUM");
  TPropDesc* note = bills->Props()->Find("NOTE");
  ASSERT_TRUE(num && note);
  EXPECT_EQ(num->Caption(), "Номер");
  EXPECT_EQ(num->DefaultView()->DisplayWidth(), 8);
  EXPECT_FALSE(num->DefaultView()->Visible());
  EXPECT_TRUE(num->ReadOnly());
  EXPECT_FALSE(num->CustomField());
  EXPECT_EQ(num->LinkDesc()->ListID(), "L");
  EXPECT_FALSE(note->DefaultView()->PropertyVisible());
  EXPECT_EQ(note->DefaultView()->GetIndex(), 1);
  EXPECT_FALSE(Dict->LinksUpdated());  // read again: the links are resolved anew
  // An unknown property names itself.
  try {
    ReadComponentFromText("object BillsList: TQORListDesc\r\n  NoSuchThing = 1\r\nend\r\n", bills->ItemComponent());
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("NoSuchThing"), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A dataset over a selected procedure whose statement can be set.
class TProcQueryDS : public TMemDataSet, public ISelectProc, public IQueryControl {
  QOR_CLASS(TProcQueryDS, TMemDataSet)
 public:
  explicit TProcQueryDS(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::string Name_, Text, Args, SQL;
  std::string GetData() override { return Text; }
  void SetData(const std::string& V) override { Text = V; }
  std::string GetName() override { return Name_; }
  void SetName(const std::string& V) override { Name_ = V; }
  std::string GetParams() override { return Args; }
  void SetParams(const std::string& V) override { Args = V; }
  std::string GetSQLText() override { return SQL; }
  void SetSQLText(const std::string& V) override { SQL = V; }
  void SetParamCheck(bool) override {}
  void Prepare() override {}
  void ExecSQL() override {}
  void PrepareSQL() override {}
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// Only in application-server mode: Oracle selects from the table function the list names,
// the other servers execute the procedure text.
TEST_F(DictionaryTest, ProcedureQueriesOfTheApplicationServer) {
  static const bool registered = [] {
    DefineClass<TProcQueryDS>().Implements<ISelectProc>().Implements<IQueryControl>();
    return true;
  }();
  (void)registered;
  const std::int32_t savedMode = AppServerMode;
  auto* ds = New<TProcQueryDS>(Root);
  ds->Name_ = "FP_BILLS";
  ds->Text = "FP_BILLS :FILTER, :ORDER";
  ds->Args = ":FILTER, :ORDER";
  TQORDescList* process = GetDescList();
  process->AddListDesc("FP_BILLS")->SetListSQL("BILLS.LIST", "", "", "", "");
  struct TCase {
    std::int32_t Mode;
    TDBKind Kind;
    std::string Expected;
  };
  for (const TCase& c : {TCase{0, dbkORA, ""}, TCase{1, dbkPGS, "EXEC FP_BILLS :FILTER, :ORDER"},
                         TCase{1, dbkORA, "SELECT * FROM TABLE(BILLS.LIST(:FILTER, :ORDER))"}}) {
    TKindScope kind(c.Kind);
    AppServerMode = c.Mode;
    ds->SQL.clear();
    SetProcQueryText(ds);
    EXPECT_EQ(ds->SQL, c.Expected) << c.Mode << " " << int(c.Kind);
  }
  // A procedure no list names is called by its own name.
  TKindScope kind(dbkORA);
  AppServerMode = 1;
  ds->Name_ = "FP_OTHER";
  SetProcQueryText(ds);
  EXPECT_EQ(ds->SQL, "SELECT * FROM TABLE(FP_OTHER(:FILTER, :ORDER))");
  AppServerMode = savedMode;
  FreeDescList();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The process-wide dictionary belongs to the application object's component: made under it, or
// taken in by it once it exists; it goes with it.
TEST_F(DictionaryTest, TheProcessWideDictionaryBelongsToTheApplication) {
  FreeDescList();
  TQORDescList* loose = GetDescList();
  EXPECT_EQ(loose->Owner(), nullptr);
  IPtr<IrApp> saved = RootEnv->App;
  auto* app = New<TFakeApp>(nullptr);
  RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(app));
  EXPECT_EQ(GetDescList(), loose);
  EXPECT_EQ(loose->Owner(), app);
  RootEnv->App = saved;
  app->Free();  // the dictionary with it
  EXPECT_EQ(RootEnv->Lists.get(), nullptr);
  app = New<TFakeApp>(nullptr);
  RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(app));
  TQORDescList* owned = GetDescList();
  EXPECT_EQ(owned->Owner(), app);
  EXPECT_EQ(RootEnv->Lists.get(), static_cast<IrLists*>(owned));
  RootEnv->App = saved;
  app->Free();
  FreeDescList();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The link base is asked of its handler whenever it is read: a handler that says lbLinkID
// gives a control set to lbNone its master list.
TEST_F(DictionaryTest, TheLinkBaseHandlerDecidesTheMasterList) {
  TRowWatch::Register();
  for (const char* n : {"M", "D"}) Dict->AddListDesc(n);
  TMemDataSet* v = MakeDataSet(Root, PropColumns({{"LISTIDFIELDNAME", ftString, 20}}));
  AddRow(v, Prop("D", "DOCID", 0, {{"LINKLISTID", "M"}, {"LINKID", "K"}, {"LISTIDFIELDNAME", "MLIST"}}));
  Dict->LoadPropsFrom(v);
  Dict->UpdateLinks();
  TMemDataSet* ds = MakeDataSet(Root, {{"MLIST", ftString, 10}});
  AddRow(ds, {{"MLIST", "M"}});
  TListControl* c = TListControl::Create(ds);
  c->SetDescList(Dict);
  c->Bind("D");
  c->SetLinkID("K");
  EXPECT_EQ(c->FindMasterList(), nullptr);  // lbNone
  TAutoFree<TRowWatch> watch(New<TRowWatch>());
  c->OnGetLinkBase = MethodOf(watch.get(), "LinkByID");
  EXPECT_EQ(c->FindMasterList(), Dict->FindListDesc("M"));
  EXPECT_GT(watch->Asked, 0);
  c->OnGetLinkBase = TNotifyEvent();
}

}  // namespace
}  // namespace qor::test
