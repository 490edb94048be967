// The card data modules without a server: the lists each module makes and what they follow, the
// permission actions of the states and of the recipients' rows, and the registration card
// module's binding to the cards, each module made with and without an object data module.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/db/memds.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "shell/qorcarddm.h"
#include "shell/qorlcarddm.h"
#include "shell/qormcarddm.h"
#include "shell/qorobjdm.h"
#include "shell/qorregcarddm.h"
#include "tests/shell/objview.h"

namespace qor {
namespace {

class CardModules : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    App = QORApp();
    Root = test::NewObjectRoot();
  }
  void TearDown() override {
    while (App->RootCount() > 0) App->GetRoot(0)->Free();
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  // The enclosing window's object module, as the object's form makes it.
  TObjDM* NewObjectModule() {
    auto* dm = New<TObjDM>(Root);
    EXPECT_EQ(dm->Name(), "ObjDM");
    return dm;
  }
  // A one-row dataset in memory with the given Boolean-like integer fields.
  TMemDataSet* Rows(TComponent* Owner, const std::vector<std::string>& Fields, std::initializer_list<Variant> Row) {
    auto* ds = New<TMemDataSet>(Owner);
    for (const std::string& f : Fields) ds->FieldDefs()->Add(f, ftInteger);
    ds->CreateDataSet();
    ds->AppendRowValues(Row);
    return ds;
  }
  TQORApp* App = nullptr;
  TQORRoot* Root = nullptr;
};

// What a module's list dataset is bound to (the list itself needs the dictionary: the suites on
// the test cluster check it).
struct TListBinding {
  std::string Name, Params, Keys;
  TComponent* Master;
  bool operator==(const TListBinding&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TListBinding& b) {
  return os << b.Name << " [" << b.Params << "] [" << b.Keys << "] "
            << (b.Master ? b.Master->Name() : std::string("nil"));
}
TListBinding Binding(TDataSet* DS) {
  if (!DS) return {};
  return {DS->Name(), GetProcParams(DS), GetStrPropByName("UniqueKeyFields", DS),
          DS->DataSource()};
}
std::vector<TListBinding> Lists(TComponent* DM) {
  std::vector<TListBinding> r;
  for (int i = 0; i < DM->ComponentCount(); ++i)
    if (auto* ds = Cast<TDataSet>(DM->Components(i))) r.push_back(Binding(ds));
  return r;
}

TEST_F(CardModules, TheListsFollowTheObjectModuleOrNoMasterWithoutOne) {
  for (bool withObject : {true, false}) {
    SCOPED_TRACE(withObject ? "with an object module" : "without one");
    TObjDM* obj = withObject ? NewObjectModule() : nullptr;
    TDataSource* master = obj ? obj->ObjDS : nullptr;
    auto* dm = New<TMCardDM>(Root);
    EXPECT_EQ(dm->Name(), "MCardDM");
    EXPECT_EQ(dm->Master(), master);
    const std::string ids = ":ID, :FOLDERBASEID, :FILTER, :ORDER";
    const std::string base = ":BASEID, :FILTER, :ORDER";
    // Seven list datasets: the four of the card, the links, the state deadlines and the schedule.
    EXPECT_EQ(Lists(dm), (std::vector<TListBinding>{
                             {"StatesTable", ids, "ID", master},
                             {"EventsTable", ids, "ID;SENDER;TYPEID", dm->StateDS},
                             {"NextEventsTable", ids, "ID;SENDER;TYPEID", dm->StateDS},
                             {"ChildTable", base, "ID", master},
                             {"LinksTable", base, "INDOC", master},
                             {"StateDatesTable", base, "ID", master},
                             // No key fields: the list's default key answers.
                             {"SPCalcReglTable", ":BASEID", "ID", master},
                         }));
    // The published tables are their data sources' datasets; the schedule has no data source.
    EXPECT_EQ(dm->StatesTable(), dm->StateDS->DataSet());
    EXPECT_EQ(dm->EventsTable(), dm->EventDS->DataSet());
    EXPECT_EQ(dm->NextEventsTable(), dm->NextEventsDS->DataSet());
    EXPECT_EQ(dm->ChildTable(), dm->ChildDS->DataSet());
    EXPECT_EQ(dm->LinksTable(), dm->LinkDS->DataSet());
    EXPECT_EQ(dm->StateDatesTable(), dm->StateDatesDS->DataSet());
    ASSERT_NE(dm->SPCalcReglTable(), nullptr);
    EXPECT_EQ(dm->SPCalcReglTable()->Name(), "SPCalcReglTable");
    // Nothing is opened by the module itself.
    for (int i = 0; i < dm->ComponentCount(); ++i)
      if (auto* ds = Cast<TDataSet>(dm->Components(i))) {
        EXPECT_FALSE(ds->Active()) << ds->Name();
      }
    // The master goes first: the lists forget it.
    if (obj) {
      obj->Free();
      EXPECT_EQ(dm->Master(), nullptr);
      EXPECT_EQ(dm->StatesTable()->DataSource(), nullptr);
    }
    dm->Free();
  }
}

TEST_F(CardModules, EachModuleMakesItsOwnListsOnly) {
  auto* card = New<TCardDM>(Root);
  auto* lcard = New<TLCardDM>(Root);
  EXPECT_EQ(card->Name(), "CardDM");
  EXPECT_EQ(lcard->Name(), "LCardDM");
  EXPECT_EQ(Lists(card).size(), 4u);
  EXPECT_EQ(Lists(lcard).size(), 5u);
  EXPECT_EQ(Lists(lcard).back().Name, "LinksTable");
  // The links' and the attachments' data sources share the resolutions' actions.
  for (TQORDataSource* ds : {lcard->ChildDS, lcard->LinkDS}) {
    EXPECT_EQ(ds->DeleteAction(), lcard->EventDA) << ds->TComponent::Name();
    EXPECT_EQ(ds->EditAction(), lcard->EventEA) << ds->TComponent::Name();
    EXPECT_EQ(ds->InsertAction(), lcard->EventIA) << ds->TComponent::Name();
  }
  EXPECT_EQ(lcard->StateDS->EditAction(), lcard->StateEA);
  EXPECT_EQ(lcard->NextEventsDS->InsertAction(), lcard->NextEventIA);
}

TEST_F(CardModules, AStateRowIsEditableOnlyWhileItIsAdded) {
  auto* dm = New<TCardDM>(Root);
  struct TRow {
    TAction* Action;
    bool Enabled;
  };
  auto states = [&] {
    std::vector<bool> r;
    for (TAction* a : {dm->StateDA, dm->StateEA, dm->StateIA}) {
      a->Update();
      r.push_back(a->Enabled());
    }
    return r;
  };
  // After construction only the insert of a state.
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  // The other actions as the module starts them: the resolutions may be edited, the recipients
  // deleted and edited.
  std::vector<bool> others;
  for (TAction* a : {dm->EventDA, dm->EventEA, dm->EventIA, dm->NextEventDA, dm->NextEventEA, dm->NextEventIA})
    others.push_back(a->Enabled());
  EXPECT_EQ(others, (std::vector<bool>{false, true, false, true, true, false}));
  for (TAction* a : {dm->StateDA, dm->StateEA, dm->EventDA, dm->NextEventIA}) EXPECT_EQ(a->Caption(), a->Name());

  TMemDataSet* rows = Rows(dm, {"ID", "TYPEID"}, {7, 2});
  dm->StateDS->SetDataSet(rows);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  rows->Edit();
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  rows->Cancel();
  rows->Insert();
  EXPECT_EQ(states(), (std::vector<bool>{false, true, true}));
  rows->Cancel();
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
}

TEST_F(CardModules, ARecipientRowCarriesItsOwnPermissions) {
  auto* dm = New<TCardDM>(Root);
  auto enabled = [&] {
    return std::vector<bool>{dm->NextEventDA->Enabled(), dm->NextEventEA->Enabled(), dm->NextEventIA->Enabled()};
  };
  struct TCase {
    Variant DA, EA, IA;
    std::vector<bool> Expected;
  };
  const TCase cases[] = {
      {0, 1, 0, {false, true, false}},
      {1, 1, 1, {true, true, true}},
      {1, 0, 0, {true, false, false}},
      // A NULL permission is no permission.
      {Null(), 1, Null(), {false, true, false}},
  };
  for (const TCase& c : cases) {
    TMemDataSet* rows = Rows(dm, {"ID", "DA", "EA", "IA"}, {0, c.DA, c.EA, c.IA});
    // The handler the module gave its recipients' list, run for this row.
    dm->NextEventsTable()->AfterScroll(rows);
    EXPECT_EQ(enabled(), c.Expected);
    rows->Free();
  }
  // Bound to the list the module made.
  EXPECT_EQ(dm->NextEventsTable()->AfterScroll, TDataSetNotifyEvent(MethodOf(dm, "NextEventsTableADOAfterScroll")));

  // A row without the permission fields is the list's error, not a silent denial.
  dm->NextEventDA->SetEnabled(true);
  TMemDataSet* bare = Rows(dm, {"ID", "EA", "IA"}, {0, 1, 1});
  bare->SetName("Recipients");
  try {
    dm->NextEventsTableADOAfterScroll(bare);
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_THAT(E.Message(), ::testing::HasSubstr("Field 'DA' not found"));
  }
  EXPECT_TRUE(dm->NextEventDA->Enabled());
}

TEST_F(CardModules, TheRegistrationCardModuleEndsOnTheCards) {
  for (bool withObject : {true, false}) {
    SCOPED_TRACE(withObject ? "with an object module" : "without one");
    TObjDM* obj = withObject ? NewObjectModule() : nullptr;
    TDataSource* master = obj ? obj->ObjDS : nullptr;
    auto* dm = New<TRegCardDM>(Root);
    EXPECT_EQ(dm->Name(), "RegCardDM");
    EXPECT_EQ(dm->Master(), master);
    TDataSet* cards = dm->ObjTable();
    ASSERT_NE(cards, nullptr);
    // The component module's binding is replaced: the cards' parameters (the list in force is
    // checked on the test cluster).
    EXPECT_EQ(GetProcParams(cards), ":ID, :REGID, :FILTER, :ORDER");
    EXPECT_EQ(cards->Tag(), -1);
    EXPECT_EQ(cards->DataSource(), master);
    EXPECT_EQ(dm->ObjDS->DataSet(), cards);
    EXPECT_EQ(TRegCardDM::CardsBindingText("RegCardDM"),
              "inherited RegCardDM: TComponent  inherited ObjTable: TDataSet  ListID = "
              "#1092#1087'_'#1082#1072#1088#1090#1086#1095#1082#1080  end end");
    EXPECT_EQ(Binding(dm->RegTable()),
              (TListBinding{"RegTable", ":ID, NULL, :FILTER, :ORDER", "ID", master}));
    EXPECT_EQ(Binding(dm->DocFileQuery()),
              (TListBinding{"DocFileQuery", ":ID, :DOCTYPEID", "ID", nullptr}));
    EXPECT_EQ(dm->RegDS->EditAction(), dm->ObjEA);

    // The file actions: enabled by a move of the cards, inert when run.
    ASSERT_NE(dm->FileOpenAction, nullptr);
    ASSERT_NE(dm->SelectFileAction, nullptr);
    EXPECT_EQ(dm->FileOpenAction->Caption(), "Файл");
    EXPECT_EQ(dm->FileOpenAction->Hint(), "Редактирование файла во внешнем окне");
    EXPECT_EQ(dm->FileOpenAction->ImageIndex(), 497);
    EXPECT_EQ(dm->FileOpenAction->ShortCut(), 16416);
    EXPECT_EQ(dm->SelectFileAction->Hint(), "Показать список файлов документа");
    EXPECT_EQ(dm->SelectFileAction->ImageIndex(), 423);
    EXPECT_EQ(dm->SelectFileAction->ShortCut(), 16460);
    EXPECT_EQ(dm->SelectFileAction->Category(), "*\\Операции");
    dm->FileOpenAction->SetEnabled(false);
    dm->SelectFileAction->SetEnabled(false);
    EXPECT_EQ(cards->AfterScroll, TDataSetNotifyEvent(MethodOf(dm, "ObjTableAfterScroll")));
    cards->AfterScroll(cards);
    EXPECT_TRUE(dm->FileOpenAction->Enabled());
    EXPECT_TRUE(dm->SelectFileAction->Enabled());
    EXPECT_TRUE(dm->SelectFileAction->Execute());

    // The view action hands its checked state to the file list's AutoCheck.
    dm->ViewClientAction->SetChecked(true);
    dm->ViewClientActionExecute(dm->ViewClientAction);
    EXPECT_TRUE(dm->SelectFileAction->AutoCheck());
    dm->ViewClientAction->SetChecked(false);
    dm->ViewClientActionExecute(dm->ViewClientAction);
    EXPECT_FALSE(dm->SelectFileAction->AutoCheck());
    dm->Free();
    if (obj) obj->Free();
  }
}

}  // namespace
}  // namespace qor
