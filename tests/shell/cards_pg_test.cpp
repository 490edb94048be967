// The card modules and frames on the test cluster's demo database: the lists of the contract 106
// read through the modules that follow the opened document ("ObjDM.ObjDS"), the permissions of a
// proposed recipient's row, and the registration cards grouped by register in the frame, each
// frame grabbed into an image as a user sees it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "data/qordatasource.h"
#include "platform/widgets/actions.h"
#include "shell/qorbasef.h"
#include "shell/qorcardfr.h"
#include "shell/qormcarddm.h"
#include "shell/qorregcarddm.h"
#include "shell/qorregcardfr.h"
#include "tests/controls/pgfixture.h"

namespace qor::test {
namespace {

class PgCards : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories("grabs");
  }
  void TearDown() override {
    if (IsSkipped()) return;
    FreeAndNil(Host);
    while (!Modules.empty()) {
      Modules.back()->Free();
      Modules.pop_back();
    }
    PgListFixture::TearDown();
  }
  // The opened object: a module "ObjDM" whose "ObjDS" shows the list's rows under the condition.
  TDataSource* OpenedObject(const char* List, const std::string& Filter) {
    auto* dm = New<TDataModule>(Application, 0);
    dm->SetName("ObjDM");
    Modules.push_back(dm);
    auto* ds = Cast<TQORZeosSPList>(
        CreateListDataSet(dm, "Object", List, GetDescList()->FindListDesc(List)->Params(), "", nullptr));
    EXPECT_NE(ds, nullptr);
    ds->Params()->ParamByName("FILTER")->SetAsString(Filter);
    ds->Open();
    auto* source = New<TDataSource>(dm);
    source->SetName("ObjDS");
    source->SetDataSet(ds);
    return source;
  }
  template <class T>
  T* Card() {
    auto* dm = New<T>(Application);
    Modules.push_back(dm);
    return dm;
  }
  int Count(const std::string& SQL) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText(SQL);
    q->Open();
    return q->Fields()->Fields(0)->AsInteger();
  }
  void ShowHost(const char* Text) {
    Host = New<TBaseForm>(nullptr);
    Host->SetBounds(0, 0, 1100, 420);
    TextToComponent(Text, Host);
    Host->Show();
    qor::testing::ProcessEvents();
  }
  TBaseForm* Host = nullptr;
  std::vector<TComponent*> Modules;
};

TEST_F(PgCards, TheModulesReadTheOpenedDocumentsLists) {
  TDataSource* object = OpenedObject("документ", "id = 106");
  ASSERT_EQ(object->DataSet()->RecordCount(), 1);
  auto* dm = Card<TMCardDM>();
  ASSERT_EQ(dm->Master(), object);
  // The name the card frame's form text binds to.
  dm->SetName("CardDM");

  // The lists in force, as the dictionary knows them.
  std::vector<std::string> lists;
  for (TDataSet* ds : {dm->StatesTable(), dm->EventsTable(), dm->NextEventsTable(), dm->ChildTable(), dm->LinksTable(),
                       dm->StateDatesTable(), dm->SPCalcReglTable()})
    lists.push_back(GetDataSetListID(ds));
  EXPECT_EQ(lists, (std::vector<std::string>{"карточка_состояния", "карточка_резолюции", "карточка_резолюции_с",
                                             "карточка_приложения", "фп_перечень_предков", "фп_сост_окончания",
                                             "фп_расч_регламент"}));

  // The states, the current one first; the card positions itself on BASEID.
  TDataSet* states = dm->StatesTable();
  states->Open();
  EXPECT_EQ(states->RecordCount(), 3);
  EXPECT_EQ(states->FieldByName("ID")->AsInteger(), states->FieldByName("BASEID")->AsInteger());
  EXPECT_EQ(states->FieldByName("STATENAME")->AsString(), "На исполнении");
  EXPECT_EQ(states->FieldByName("GOTOADMIN")->AsString(), "T");
  EXPECT_EQ(states->FieldByName("SELRECEIV")->AsString(), "F");

  // The current state's resolution, unanswered, with its answer by lookup.
  TDataSet* events = dm->EventsTable();
  events->Open();
  // Made while the states were closed, the resolutions still follow the current state.
  ASSERT_EQ(events->RecordCount(), 1) << "ID " << VarToStr(GetParamValue(events, "ID"));
  EXPECT_EQ(events->FieldByName("RECIPIENT")->AsString(), "Кузнецов Дмитрий Андреевич");
  EXPECT_EQ(events->FieldByName("NEXTSTATE")->AsInteger(), 0);
  EXPECT_NE(events->FindField("EVENT_NAME"), nullptr);

  // The proposed recipients: rows with ID 0 that may only become rows, which the row's own
  // permissions say once the list has scrolled to it.
  TDataSet* next = dm->NextEventsTable();
  next->Open();
  ASSERT_EQ(next->RecordCount(), 2);
  EXPECT_EQ(next->FieldByName("ID")->AsInteger(), 0);
  EXPECT_FALSE(dm->NextEventDA->Enabled());
  EXPECT_FALSE(dm->NextEventEA->Enabled());
  EXPECT_TRUE(dm->NextEventIA->Enabled());

  // Attachments, links and deadlines of the document.
  dm->ChildTable()->Open();
  EXPECT_EQ(dm->ChildTable()->RecordCount(), Count("SELECT count(*) FROM doclinks WHERE indoc = 106"));
  EXPECT_GT(dm->ChildTable()->RecordCount(), 0);
  dm->LinksTable()->Open();
  EXPECT_EQ(dm->LinksTable()->RecordCount(), Count("SELECT count(*) FROM doclinks WHERE docid = 106"));
  EXPECT_NE(dm->LinksTable()->FindField("INDOCNAME"), nullptr);
  dm->StateDatesTable()->Open();
  EXPECT_EQ(dm->StateDatesTable()->RecordCount(), 3);

  // A state row is editable only while it is added.
  dm->StateEA->Update();
  EXPECT_FALSE(dm->StateEA->Enabled());
  states->Insert();
  dm->StateEA->Update();
  EXPECT_TRUE(dm->StateEA->Enabled());
  states->Cancel();
  dm->StateEA->Update();
  EXPECT_FALSE(dm->StateEA->Enabled());

  // The card frame over the module, as the document's view shows it.
  ShowHost("object F: TBaseForm\n"
           "  inline DocumentCard: TCardFrame\n    Align = alClient\n  end\n"
           "end\n");
  auto* frame = Cast<TCardFrame>(Host->FindComponent("DocumentCard"));
  ASSERT_NE(frame, nullptr);
  frame->SetParent(Host);
  qor::testing::ProcessEvents();
  EXPECT_EQ(frame->StatesDBGrid->DataSource(), dm->StateDS);
  EXPECT_EQ(frame->EventsDBGrid->DataSource(), dm->EventDS);
  qor::testing::SaveFormImage(Host, "grabs/cardframe_contract106.png");
}

TEST_F(PgCards, TheRegistrationCardsGroupedByRegisterAndAll) {
  OpenedObject("фп_реестры", "");
  auto* dm = Card<TRegCardDM>();
  ASSERT_EQ(dm->Name(), "RegCardDM");
  // The cards' list is the one in force after the component module's, read from the form text.
  EXPECT_EQ(GetDataSetListID(dm->ObjTable()), "фп_карточки");
  EXPECT_EQ(GetDataSetListID(dm->RegTable()), "фп_реестры");
  EXPECT_EQ(GetDataSetListID(dm->DocFileQuery()), "фп_документфайл");
  dm->RegTable()->Open();
  ASSERT_EQ(dm->RegTable()->RecordCount(), 4);
  TDataSet* cards = dm->ObjTable();
  cards->Open();
  const int all = Count("SELECT count(*) FROM documents");
  EXPECT_EQ(cards->RecordCount(), all);

  ShowHost("object F: TBaseForm\n"
           "  inline RegCards: TRegCardFrame\n    Align = alClient\n    Caption = 'Регистрационные карточки'\n"
           "    DataSource = RegCardDM.ObjDS\n  end\n"
           "end\n");
  auto* frame = Cast<TRegCardFrame>(Host->FindComponent("RegCards"));
  ASSERT_NE(frame, nullptr);
  frame->SetParent(Host);
  ASSERT_EQ(frame->DBGrid->DataSource(), dm->ObjDS);
  ASSERT_EQ(frame->RegDBGrid->DataSource(), dm->RegDS);
  // The kinds of the cards shown.
  auto kinds = [&] {
    std::set<int> r;
    for (cards->First(); !cards->Eof(); cards->Next()) r.insert(cards->FieldByName("DOCTYPEID")->AsInteger());
    cards->First();
    return r;
  };
  // Grouped from the start: the first register's cards (the incoming letters).
  dm->RegTable()->First();
  qor::testing::ProcessEvents();
  EXPECT_TRUE(frame->RegGroupBox->Visible());
  EXPECT_EQ(kinds(), std::set<int>{1});
  EXPECT_EQ(cards->RecordCount(), Count("SELECT count(*) FROM regentries WHERE regid = 1"));
  qor::testing::SaveFormImage(Host, "grabs/regcardframe_grouped.png");
  ASSERT_TRUE(dm->RegTable()->Locate("ID", 4, {}));
  EXPECT_EQ(kinds(), std::set<int>{4});
  // Grouping off: every card once.
  frame->RegViewAction->Execute();
  qor::testing::ProcessEvents();
  EXPECT_FALSE(frame->RegGroupBox->Visible());
  EXPECT_EQ(cards->RecordCount(), all);
  EXPECT_EQ(kinds(), (std::set<int>{1, 2, 3, 4}));
  qor::testing::SaveFormImage(Host, "grabs/regcardframe_all.png");
}

}  // namespace
}  // namespace qor::test
