// A base form in small on the test cluster's demo database: the list "клиенты" in a data grid
// inside a filter group box, a splitter panel beside it that a splitter collapses and restores,
// a page control and a speed button following the application's access entries, and Select on
// the lookup column of the client's kind filling the kind through the list's selection script.

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/qordbgrids.h"
#include "controls/qoraccessctrls.h"
#include "controls/qordbgrid.h"
#include "controls/qorgroupbox.h"
#include "controls/qorrefs.h"
#include "data/qoraccessobj.h"
#include "platform/widgets/forms.h"
#include "script/qorty.h"
#include "tests/controls/pgfixture.h"
#include "tests/controls/stubapp.h"

namespace qor::test {
namespace {

// The form's references made before anything enters the form, as the base forms make them.
class TClientsForm : public TForm {
  QOR_CLASS(TClientsForm, TForm)
  TClientsForm(TComponent* AOwner, int Dummy) : TForm(AOwner, Dummy) {
    Refs = New<TXQORFormRefs>();
    Keep = IPtr<IXQORSelection>(static_cast<IXQORSelection*>(Refs));
    auto* list = New<TActionList>(this);
    for (const char* n : {"SearchAction", "CopyRecAction", "SelectAction", "CopyContAction"}) {
      auto* a = New<TAction>(this);
      a->SetName(n);
      a->SetActionList(list);
    }
    Refs->SetOwner(this);
  }
  ~TClientsForm() override { Keep = nullptr; }
  void Notification(TComponent* C, TOperation Op) override {
    TForm::Notification(C, Op);
    if (Keep) Keep->Notification(C, Op);
  }
  TXQORFormRefs* Refs = nullptr;
  IPtr<IXQORSelection> Keep;
};

class PgFormRefs : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    static bool defined = false;
    if (!defined) DefineClass<TClientsForm>();
    defined = true;
    DefineStubApp();
  }
};

TEST_F(PgFormRefs, ClientsFormGroupsSplitsFollowsAccessAndSelectsTheKind) {
  // The application's access list: the secret sheet hidden, deleting forbidden in the list's box.
  IPtr<IRootApp> savedRoot = RootAppIntf;
  RootAppIntf = IPtr<IRootApp>(static_cast<IRootApp*>(QORApp()));
  struct TRestoreRoot {
    IPtr<IRootApp>& Saved;
    ~TRestoreRoot() { RootAppIntf = Saved; }
  } restoreRoot{savedRoot};
  IPtr<IAccessObjects> access = RootAppIntf->GetAccessObjects();
  auto* entries = dynamic_cast<TQORAccessObjects*>(access.get());
  ASSERT_NE(entries, nullptr);
  const int entriesBefore = entries->Count();
  struct TDropEntries {
    TQORAccessObjects* List;
    int Keep;
    ~TDropEntries() {
      while (List->Count() > Keep) {
        List->Items(List->Count() - 1)->Free();
        List->Delete(List->Count() - 1);
      }
    }
  } drop{entries, entriesBefore};
  auto deny = [&](const std::string& Name, std::int32_t Type, std::int32_t Key, std::int32_t OwnerKey,
                  std::int32_t Op, bool Granted) {
    TQORAccessObject* e = entries->Add();
    e->Name = Name;
    e->TypeID = Type;
    e->Key = Key;
    e->OwnerKey = OwnerKey;
    e->Operation = Op;
    e->Granted = Granted;
  };
  deny("Секрет", atTabSheet, 0, 0, aoVisible, false);
  deny("Действия", atSpeedButton, 10, 11, 0, true);
  deny("Удал", atSpeedButton, 11, 0, aoVisible, false);

  // The search in force: its condition filters the rows, its description is shown.
  TDataSet* ds = OpenClients("Clients", "kindid IS NOT NULL", "Вид (номер) IS NOT NULL");
  ASSERT_NE(ds, nullptr);

  auto* form = New<TClientsForm>(Application, 0);
  form->SetBounds(0, 0, 820, 340);
  form->SetCaption("Клиенты");
  // The splitter panel on the left, made with a width of 1 so that it makes no splitter of its
  // own: the form's splitter stands beside it.
  auto* side = New<TSplitterPanel>(form);
  side->SetWidth(1);
  side->SetAlign(alLeft);
  side->SetWidth(220);
  side->SetCaption("");
  auto* split = New<TQORSplitter>(form);
  split->SetParent(form);
  split->SetWidth(6);
  split->SetLeft(300);
  split->SetAlign(alLeft);
  auto* box = New<TQORFilterGroupBox>(form);
  box->SetParent(form);
  box->SetAlign(alClient);
  box->SetCaption("Перечень");
  auto* src = New<TDataSource>(form);
  src->SetDataSet(ds);
  box->SetDataSource(src);
  auto* grid = New<TQORDBGrid>(form);
  grid->SetParent(box);
  grid->SetAlign(alClient);
  grid->SetDataSource(src);
  // The page control and the action buttons in the splitter panel.
  auto* pc = New<TQORPageControl>(form);
  pc->SetParent(side);
  pc->SetBounds(4, 4, 210, 200);
  for (const char* c : {"Общие", "Секретные"}) {
    auto* s = New<TQORTabSheet>(form);
    s->SetPageControl(pc);
    s->SetCaption(c);
  }
  auto* actions = New<TQORGroupBox>(form);
  actions->SetParent(side);
  actions->SetBounds(4, 210, 210, 70);
  actions->SetCaption("Действия");
  TQORSpeedButton* buttons[2];
  const char* captions[2] = {"Удалить", "Печать"};
  for (int i = 0; i < 2; ++i) {
    buttons[i] = New<TQORSpeedButton>(form);
    buttons[i]->SetParent(actions);
    buttons[i]->SetBounds(8 + i * 100, 24, 92, 26);
    buttons[i]->SetCaption(captions[i]);
  }
  UpdateAccessControls(form);
  form->Show();
  qor::testing::ProcessEvents();

  // Other tests may commit clients of their own meanwhile: the caption counts the rows the list
  // read, among which the demo's own are all there.
  const std::string count = std::to_string(ds->RecordCount());
  EXPECT_EQ(box->GetText(), "Перечень [" + count + "]  Вид (номер) IS NOT NULL");
  int demo = 0;
  for (ds->First(); !ds->Eof(); ds->Next())
    if (ds->FieldByName("ID")->AsInteger() <= 40) ++demo;
  ds->First();
  EXPECT_EQ(std::to_string(demo), Scalar("SELECT count(*) FROM clients WHERE kindid IS NOT NULL AND id <= 40"));
  EXPECT_EQ(side->Splitter(), nullptr);
  EXPECT_TRUE(pc->Pages(0)->TabVisible());
  EXPECT_FALSE(pc->Pages(1)->TabVisible());
  EXPECT_FALSE(buttons[0]->Enabled());
  EXPECT_TRUE(buttons[1]->Enabled());

  // The grid entered the form after its references: it reports to them.
  ASSERT_TRUE(grid->OnRowEnter.Assigned());
  TQORDBVector* kindName = nullptr;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->Items(i)->FieldName() == "KINDNAME") kindName = grid->Columns()->Items(i);
  ASSERT_NE(kindName, nullptr);
  ASSERT_TRUE(kindName->Field()->Lookup());
  form->SetActiveControl(grid);
  grid->SelectVector(kindName->Index());
  grid->OnRowEnter(grid);
  TAction* select = form->Refs->GetAction(2);
  EXPECT_TRUE(select->Enabled());
  ASSERT_NE(form->Refs->PropControl(), nullptr);
  EXPECT_EQ(form->Refs->PropControl()->GetField(), ds->FieldByName("KINDID"));
  form->Refs->UpdateActions();
  EXPECT_TRUE(form->Refs->GetAction(0)->Enabled());
  EXPECT_TRUE(form->Refs->GetAction(1)->Enabled());

  // Select on the kind's column: the list's selection script chooses a kind, the key is written
  // and the column shows the kind's name.
  const int before = ds->FieldByName("KINDID")->AsInteger();
  const int other = before == 2 ? 3 : 2;
  auto* chooser = New<TStubApp>();
  IPtr<IrApp> keep(static_cast<IrApp*>(chooser));
  IPtr<IrApp> saved = RootEnv->App;
  RootEnv->App = keep;
  chooser->Answers = {std::to_string(other)};
  form->Refs->ExecuteSelect();
  RootEnv->App = saved;
  EXPECT_EQ(chooser->Calls, (std::vector<std::string>{".Выбор виды"}));
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName("KINDID")->AsInteger(), other);
  EXPECT_EQ(ds->FieldByName("KINDNAME")->AsString(),
            Scalar("SELECT name FROM kinds WHERE id = " + std::to_string(other)));
  qor::testing::ProcessEvents();
  std::filesystem::create_directories("grabs");
  EXPECT_TRUE(qor::testing::SaveFormImage(form, "grabs/clients_form.png"));
  ds->Cancel();

  // The splitter's clicks near its top collapse the splitter panel and bring it back.
  split->MouseDown(mbLeft, TShiftState(), 2, 5);
  split->MouseUp(mbLeft, TShiftState(), 2, 5);
  EXPECT_EQ(split->Left(), 0);
  EXPECT_EQ(side->Width(), 0);
  qor::testing::ProcessEvents();
  EXPECT_TRUE(qor::testing::SaveFormImage(form, "grabs/clients_form_collapsed.png"));
  split->MouseDown(mbLeft, TShiftState(), 2, 5);
  split->MouseUp(mbLeft, TShiftState(), 2, 5);
  EXPECT_EQ(side->Width(), 220);
  EXPECT_EQ(split->Left(), 220);

  form->Free();
}

}  // namespace
}  // namespace qor::test
