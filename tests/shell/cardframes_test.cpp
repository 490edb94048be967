// The card frames without a server, over lists in memory: the card frame's view action (the order
// in which it closes and opens its lists, its client registrations, its place on a tab frame's
// page) and the registration-card frame's grouping of the cards by register through their "REGID"
// parameter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "data/qordatasource.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorcardfr.h"
#include "shell/qorregcardfr.h"
#include "shell/qortabfr.h"
#include "tests/data/fixtures.h"

namespace qor {
namespace {

// Writes down the lists' openings and closings.
class TListTrace : public TComponent {
  QOR_CLASS(TListTrace, TComponent)
  explicit TListTrace(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<std::string> Log;
  void Opening(TDataSet* DS) { Log.push_back("open " + DS->Name()); }
  void Closing(TDataSet* DS) { Log.push_back("close " + DS->Name()); }
};

// The cards in memory, with a "REGID" parameter reached through IrParamDataSet; counts how often
// it was asked to apply its parameters again.
class TCardsDS : public TMemDataSet, public IrParamDataSet {
  QOR_CLASS(TCardsDS, TMemDataSet)
  explicit TCardsDS(TComponent* AOwner) : TMemDataSet(AOwner) {
    Control = test::TParamsControl::Create(this);
    Params()->CreateParam(ftUnknown, "REGID", ptInput);
  }
  void BeforeDestruction() override {
    FreeAndNil(Control);
    TMemDataSet::BeforeDestruction();
  }
  test::TParamsControl* Control;
  int Applied = 0;
  using TMemDataSet::GetParams;
  IPtr<IrDataParams> GetParams() override { return IPtr<IrDataParams>(static_cast<IrDataParams*>(Control)); }
  void RefreshParams() override { ++Applied; }
  void ParamsChanged() override {}
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

class CardFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool defined = [] {
      DefineClass<TListTrace>().Method("Opening", &TListTrace::Opening).Method("Closing", &TListTrace::Closing);
      DefineClass<test::TParamsControl>();
      DefineClass<TCardsDS>().Implements<IrParamDataSet>();
      return true;
    }();
    (void)defined;
  }
  void SetUp() override {
    testing::ResetApplication();
    Host = New<TForm>(nullptr, 0);
    Host->SetBounds(0, 0, 900, 400);
  }
  void TearDown() override {
    FreeAndNil(Host);
    for (TDataModule*& dm : Modules) FreeAndNil(dm);
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  // A module the frames' form texts name, with a data source per (name, dataset).
  TDataModule* Module(const std::string& Name) {
    auto* dm = New<TDataModule>(Application, 0);
    dm->SetName(Name);
    Modules.push_back(dm);
    return dm;
  }
  TQORDataSource* Source(TDataModule* DM, const std::string& Name, TDataSet* Data) {
    auto* s = New<TQORDataSource>(DM);
    s->SetName(Name);
    s->SetDataSet(Data);
    return s;
  }
  template <class T = TMemDataSet>
  T* Rows(TComponent* Owner, const std::string& Name, std::initializer_list<int> IDs) {
    auto* ds = New<T>(Owner);
    ds->SetName(Name);
    ds->FieldDefs()->Add("ID", ftInteger);
    ds->FieldDefs()->Add("NAME", ftString, 40);
    ds->CreateDataSet();
    for (int id : IDs) ds->AppendRowValues({id, "Строка " + std::to_string(id)});
    ds->First();
    return ds;
  }
  TForm* Host = nullptr;
  std::vector<TDataModule*> Modules;
};

TEST_F(CardFrames, TheViewActionClosesAndOpensTheListsInOrderAndHoldsThemAsAClient) {
  TDataModule* dm = Module("CardDM");
  auto* trace = New<TListTrace>(dm);
  TMemDataSet* states = Rows(dm, "StatesTable", {1, 2});
  TMemDataSet* events = Rows(dm, "EventsTable", {7});
  for (TDataSet* ds : {static_cast<TDataSet*>(states), static_cast<TDataSet*>(events)}) {
    ds->BeforeOpen = TDataSetNotifyEvent(MethodOf(trace, "Opening"));
    ds->BeforeClose = TDataSetNotifyEvent(MethodOf(trace, "Closing"));
  }
  TQORDataSource* stateDS = Source(dm, "StateDS", states);
  TQORDataSource* eventDS = Source(dm, "EventDS", events);

  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  panel->SetAlign(alClient);
  auto* frame = New<TCardFrame>(Host);
  frame->SetParent(panel);
  frame->SetAlign(alClient);
  // The form text binds the grids to the module by its global name.
  ASSERT_EQ(frame->StatesDBGrid->DataSource(), stateDS);
  ASSERT_EQ(frame->EventsDBGrid->DataSource(), eventDS);
  EXPECT_EQ(frame->EventsGroupBox->DataSource(), eventDS);
  ASSERT_NE(frame->ViewCardAction, nullptr);
  EXPECT_EQ(frame->ViewCardAction->Caption(), "Резолюции");
  EXPECT_EQ(frame->ViewCardAction->Hint(), "Скрыть/отобразить состояния и резолюции");
  EXPECT_EQ(frame->ViewCardAction->ImageIndex(), 501);
  EXPECT_EQ(frame->ViewFrameAction->ImageIndex(), 501);
  Host->Show();
  testing::ProcessEvents();
  testing::SaveFormImage(Host, "grabs/cardframe_memory.png");

  // Shown: hidden now, both lists closed (the resolutions first), no client left.
  frame->ViewCardAction->Execute();
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(frame->ViewCardAction->Checked());
  EXPECT_EQ(frame->EventsDBGrid->HiddenFields(), "SENDER_NAME");
  EXPECT_EQ(trace->Log, (std::vector<std::string>{"close EventsTable", "close StatesTable"}));
  EXPECT_FALSE(states->Active());
  EXPECT_FALSE(events->Active());
  EXPECT_EQ(stateDS->ClientCount(), 0);
  EXPECT_EQ(eventDS->ClientCount(), 0);

  // Hidden: shown again, the states opened before the resolutions, the frame a client of both.
  trace->Log.clear();
  frame->ViewCardAction->Execute();
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(frame->ViewCardAction->Checked());
  EXPECT_EQ(trace->Log, (std::vector<std::string>{"open StatesTable", "open EventsTable"}));
  EXPECT_TRUE(states->Active());
  EXPECT_TRUE(events->Active());
  EXPECT_EQ(stateDS->ClientCount(), 1);
  EXPECT_EQ(eventDS->ClientCount(), 1);
  // Held open by the frame: another client's leaving does not close them.
  stateDS->AddClient(Host);
  stateDS->RemoveClient(Host);
  EXPECT_TRUE(states->Active());
}

TEST_F(CardFrames, ACardFrameOnATabFramesPageLaysTheTabFrameOut) {
  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  panel->SetAlign(alTop);
  panel->SetHeight(200);
  auto* tabs = New<TTabFrame>(panel);
  ASSERT_EQ(tabs->PageControl->Style(), tsFlatButtons);
  auto* card = New<TCardFrame>(tabs);
  ASSERT_NE(card->TabSheet(), nullptr);
  EXPECT_EQ(card->Parent(), card->TabSheet());
  EXPECT_EQ(card->TabSheet()->PageControl(), tabs->PageControl);
  tabs->PageControl->SetActivePage(card->TabSheet());
  tabs->UpdateLayout();  // the page is remembered as the open one
  ASSERT_EQ(panel->Height(), 200);
  // The frame's own visibility: through the tab frame's layout, the open page again collapses
  // the strip.
  card->SetVisible(true);
  EXPECT_EQ(panel->Height(), CollapsedTabHeight);
  // The view action shows or hides its page and lays the tab frame out: the strip opens again.
  card->ViewCardAction->Execute();
  EXPECT_EQ(panel->Height(), 200);
}

TEST_F(CardFrames, TheCardsFollowTheRegisterWhileGroupedAndShowAllOtherwise) {
  TDataModule* dm = Module("RegCardDM");
  TMemDataSet* registers = Rows(dm, "RegTable", {11, 12, 13});
  Source(dm, "RegDS", registers);
  auto* cards = Rows<TCardsDS>(dm, "Cards", {101, 102});
  TQORDataSource* cardsDS = Source(dm, "ObjDS", cards);

  auto* frame = New<TRegCardFrame>(Host);
  frame->SetParent(Host);
  frame->SetAlign(alClient);
  frame->SetDataSource(cardsDS);
  ASSERT_NE(frame->RegDBGrid, nullptr);
  ASSERT_EQ(frame->RegDBGrid->DataSource()->DataSet(), registers);
  EXPECT_EQ(frame->RegGroupBox->Caption(), "Реестры");
  EXPECT_EQ(frame->RegViewAction->Hint(), "Группировать по реестрам");
  EXPECT_EQ(frame->RegViewAction->ImageIndex(), 62);
  EXPECT_TRUE(frame->RegDBGrid->OnEllipsisClick.Assigned());
  auto regid = [&] { return cards->Params()->ParamByName("REGID"); };

  // The frame hooked the registers when it was loaded; once its cards are bound, a move of the
  // registers groups them by the current register.
  registers->First();
  EXPECT_EQ(registers->AfterScroll, TDataSetNotifyEvent(MethodOf(frame, "RegAfterScroll")));
  EXPECT_TRUE(frame->RegViewAction->Enabled());
  EXPECT_TRUE(frame->RegGroupBox->Visible());
  EXPECT_TRUE(frame->RegSplitter->Visible());
  EXPECT_EQ(frame->RegSplitter->Left(), frame->RegGroupBox->Width());
  EXPECT_EQ(regid()->Value().AsInteger(), 11);
  EXPECT_EQ(regid()->DataType(), ftInteger);
  EXPECT_EQ(cards->Applied, 1);
  Host->Show();
  testing::ProcessEvents();
  testing::SaveFormImage(Host, "grabs/regcardframe_memory.png");

  // Another register: the cards follow; the same register again changes nothing.
  registers->Next();
  EXPECT_EQ(regid()->Value().AsInteger(), 12);
  EXPECT_EQ(cards->Applied, 2);
  frame->SyncRegisters(registers);
  EXPECT_EQ(cards->Applied, 2);

  // Grouping off: every card (NULL), the registers hidden; again off: nothing re-applied.
  frame->RegViewAction->Execute();
  EXPECT_FALSE(frame->RegViewAction->Checked());
  EXPECT_TRUE(regid()->Value().IsNull());
  EXPECT_FALSE(frame->RegGroupBox->Visible());
  EXPECT_FALSE(frame->RegSplitter->Visible());
  EXPECT_EQ(cards->Applied, 3);
  registers->Next();
  EXPECT_TRUE(regid()->Value().IsNull());
  EXPECT_EQ(cards->Applied, 3);
  frame->RegViewAction->Execute();
  EXPECT_EQ(regid()->Value().AsInteger(), 13);
  EXPECT_EQ(cards->Applied, 4);

  // No register at all: the action disabled, the box hidden, every card.
  registers->EmptyDataSet();
  frame->SyncRegisters(registers);
  EXPECT_FALSE(frame->RegViewAction->Enabled());
  EXPECT_TRUE(frame->RegViewAction->Checked());
  EXPECT_FALSE(frame->RegGroupBox->Visible());
  EXPECT_TRUE(regid()->Value().IsNull());
  EXPECT_EQ(cards->Applied, 5);
  // A closed card list takes the value and is not asked to apply it.
  cards->Close();
  registers->AppendRowValues({14, "Новый"});
  registers->First();
  frame->SyncRegisters(registers);
  EXPECT_EQ(regid()->Value().AsInteger(), 14);
  EXPECT_EQ(cards->Applied, 5);
}

}  // namespace
}  // namespace qor
