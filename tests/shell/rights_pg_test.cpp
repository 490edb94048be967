// A user's rights before his typing, on the test cluster's demo database: ivanova, whom the demo
// denies "Создание" on "Контрагенты", presses Insert on the counterparties' list and types a name;
// no row of the server changes, and she is told why in Russian.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "data/qordatasource.h"
#include "platform/db/db.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbrowf.h"
#include "shell/qorgridfr.h"
#include "shell/qormdm.h"
#include "shell/qorrecgridfr.h"
#include "shell/qortabfr.h"
#include "tests/shell/pgbrowserbase.h"
#include "tests/shell/statusspy.h"

namespace qor {
namespace {

using test::Grab;
using test::TAtEnd;

class PgRights : public test::PgBrowserBase {
 protected:
  void SetUp() override {
    test::PgBrowserBase::SetUp();
    if (IsSkipped()) return;
    LastClient = Read("SELECT coalesce(max(id), 0) FROM clients");
    // Every name as it was, as statements that put it back (dollar-quoted).
    Restore = Read("SELECT string_agg(format('UPDATE clients SET name = $n$%s$n$ WHERE id = %s AND name <> $n$%s$n$',"
                   " name, id, name), '; ') FROM clients");
  }
  // The clients a test made go again; a name a failing test changed comes back.
  void TearDown() override {
    Status.reset();  // before the window whose status line it stood in for goes
    if (!IsSkipped() && !LastClient.empty()) {
      Exec("DELETE FROM clients WHERE id > " + LastClient);
      if (!Restore.empty()) Exec("DO $do$ BEGIN " + Restore + "; END $do$");
    }
    test::PgBrowserBase::TearDown();
  }
  std::string LastClient, Restore;
  std::string Box;  // the last box a scripted answer saw
  std::string Told;  // the status line's last text, once ClientsGridTold stood a spy in
  std::optional<test::TStatusSpy> Status;
  // Every client as the server holds it.
  std::string Clients() const {
    return Read("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM clients");
  }
  // Typed as a user types: each character to the control that has the keys, the cell editor once
  // the grid opened it.
  static void Type(TQORCustomDBGrid* Grid, const std::string& Text) {
    for (std::size_t i = 0; i < Text.size();) {
      std::size_t n = 1;
      while (i + n < Text.size() && (static_cast<unsigned char>(Text[i + n]) & 0xC0) == 0x80) ++n;
      TWinControl* target = Grid;
    if (Grid->EditorMode() && Grid->InplaceEditor()) target = Grid->InplaceEditor();
      testing::TypeText(target, Text.substr(i, n));
      testing::ProcessEvents();
      i += n;
    }
  }
  // A key pressed where the keys go.
  static void Press(TQORCustomDBGrid* Grid, std::uint16_t Key, TShiftState Shift = {}) {
    TWinControl* target = Grid;
    if (Grid->EditorMode() && Grid->InplaceEditor()) target = Grid->InplaceEditor();
    testing::PressKey(target, Key, Shift);
    testing::ProcessEvents();
  }
  // Insert on the name column and Text typed into the new row, which takes every key.
  static void TypeNewRow(TQORCustomDBGrid* Grid, const std::string& Text) {
    TDataSet* ds = Grid->DataSource()->DataSet();
    Grid->SelectVector(1);  // "Наименование"
    Press(Grid, VK_INSERT);
    ASSERT_EQ(int(ds->State()), int(dsInsert));
    Type(Grid, Text);
    testing::ProcessEvents();
    EXPECT_EQ(int(ds->State()), int(dsInsert)) << "the new row left at a key";
  }
  // ClientsGrid, with the status line's texts read into Told.
  TQORCustomDBGrid* ClientsGridTold(const std::string& User) {
    Status.emplace(true);
    Status->Step = [this](const std::string& T) { Told = T; };
    return ClientsGrid(User);
  }
  // The counterparties' grid of User's browser, focused on its first row.
  TQORCustomDBGrid* ClientsGrid(const std::string& User) {
    LogIn(User);
    if (!BrowForm->PageControl || BrowForm->PageControl->PageCount() == 0) return nullptr;
    TTabSheet* page = BrowForm->PageControl->Pages(BrowForm->PageControl->PageCount() - 1);
    if (page->ControlCount() == 0) return nullptr;
    page->Controls(0)->Perform(WM_GOTONODE, 111, 0);
    testing::ProcessEvents();
    auto* frame = Cast<TGridFrame>(testing::FindControl(BrowForm, "ClientsGrid"));
    if (!frame || !frame->DBGrid->DataSource() || !frame->DBGrid->DataSource()->DataSet()) return nullptr;
    TDataSet* ds = frame->DBGrid->DataSource()->DataSet();
    if (!ds->Active()) return nullptr;
    ds->First();
    frame->DBGrid->SetFocus();
    testing::ProcessEvents();
    return frame->DBGrid;
  }
};

// The reported fault: the new row vanished at the first key and the rest of the name went into the
// next client, which was saved. Now Insert adds no row she may not create and a box says why. The
// box takes her typing until the blank closes it; the rest of the name and Enter reach no record.
// A move ends that: her next typing edits the row she moved to, as her right to edit allows.
TEST_F(PgRights, AnExecutorDeniedCreatingGetsNoNewRowAndIsTold) {
  const std::string before = Clients();
  TQORCustomDBGrid* grid = ClientsGridTold("ivanova");
  ASSERT_NE(grid, nullptr);
  TDataSet* ds = grid->DataSource()->DataSet();
  grid->SelectVector(1);  // "Наименование"
  const std::string name = ds->FieldByName("NAME")->AsString();
  std::string box;
  bool inserting = true;
  testing::AnswerModal([&](TCustomForm* F) {
    box = testing::DescribeForm(F);
    inserting = ds->State() == dsInsert;
    testing::TypeText(F, "Тест");
    F->SetModalResult(mrOk);  // the blank
  });
  Press(grid, VK_INSERT);
  EXPECT_FALSE(inserting) << "a row she may not create was added";
  EXPECT_NE(box.find(RefusedInsertText), std::string::npos) << box;
  EXPECT_EQ(Told, RefusedInsertText);
  Type(grid, "Иванова");
  Press(grid, VK_RETURN);
  EXPECT_EQ(int(ds->State()), int(dsBrowse)) << "her typing went into the current client";
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), name);
  EXPECT_TRUE(Grab(BrowForm, "rights-ivanova-insert.png"));
  EXPECT_EQ(Clients(), before);
  Press(grid, VK_DOWN);
  Type(grid, "Я");
  EXPECT_TRUE(grid->EditorMode()) << "typing after a move edits again";
  Press(grid, VK_ESCAPE);
  Press(grid, VK_ESCAPE);
  EXPECT_EQ(int(ds->State()), int(dsBrowse));
  EXPECT_EQ(Clients(), before);
}

// A right taken away after the list was read: the client offers the new row, the server refuses it
// for want of rights at the post. Whatever posts it (Ctrl+S, Down, a paste, Ctrl+S on the record
// card "Карточка" on the list's other tab) the row is given up: the box gives the server's Russian
// text and what the row held, nothing stays pending in the list or its card, and closing asks
// nothing.
TEST_F(PgRights, ARowTheServerRefusesForRightsIsGivenUpWithItsTextInTheMessage) {
  const std::string before = Clients();
  const std::string grant =
      "UPDATE access_rights SET granted = true, denied = false WHERE uid = 6 AND nodeid = 111 AND typeid = 4";
  const std::string revoke =
      "UPDATE access_rights SET granted = false, denied = true WHERE uid = 6 AND nodeid = 111 AND typeid = 4";
  TAtEnd restore{[this, revoke] { Exec(revoke); }};
  Exec(grant);
  TQORCustomDBGrid* grid = ClientsGrid("ivanova");
  ASSERT_NE(grid, nullptr);
  TDataSet* ds = grid->DataSource()->DataSet();
  const int rows = ds->RecordCount();
  // The list read while she may create, the right taken away behind it: the client offers the row
  // (a refusal read back with the list would spare her the post).
  auto offer = [&] {
    Exec(grant);
    ds->Close();
    ds->Open();
    ds->First();
    testing::ProcessEvents();
    EXPECT_TRUE(ds->FieldByName("IA")->AsBoolean());
    Exec(revoke);
  };
  const std::string refusal = "Недостаточно прав: операция «Создание» над объектом «Контрагенты» вам запрещена";
  std::string box;
  auto answer = [&box] {
    box.clear();
    testing::AnswerModal([&box](TCustomForm* F) {
      box = testing::DescribeForm(F);
      F->SetModalResult(mrOk);
    });
  };
  // The card on the list's other tab, over the same list.
  auto* card = Cast<TRecGridFrame>(testing::FindControl(BrowForm, "ClientCard"));
  auto* tabs = Cast<TTabFrame>(testing::FindControl(BrowForm, "ClientsTabs"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(card->DBGrid->DataSource(), nullptr);
  EXPECT_EQ(card->DBGrid->DataSource()->DataSet(), ds) << "the card shows the list's row";
  auto toPage = [&](TQORCustomDBGrid* on) {
    for (int i = 0; i < tabs->PageControl->PageCount(); ++i)
      if (testing::FindControl(tabs->PageControl->Pages(i), static_cast<TComponent*>(on)->Name()) == on)
        tabs->PageControl->SetActivePage(tabs->PageControl->Pages(i));
    testing::ProcessEvents();
    on->SetFocus();
  };
  struct Road {
    const char* what;
    std::function<void()> post;
    const char* typed;
    TQORCustomDBGrid* on;  // where the row is typed (nil: the paste makes its own)
  };
  const Road roads[] = {
      {"Ctrl+S", [&] { Press(grid, 'S', TShiftState{ssCtrl}); }, "Тест Иванова", grid},
      {"Down", [&] { Press(grid, VK_DOWN); }, "Тест Иванова", grid},
      {"the card's Ctrl+S", [&] { Press(card->DBGrid, 'S', TShiftState{ssCtrl}); }, "Карточка Ивановой", card->DBGrid},
      // A paste: its first row refused, the paste stops there and leaves nothing.
      {"paste",
       [&] {
         Clipboard()->SetAsText("Вставленный 1\t\r\nВставленный 2\t\r\n");
         grid->SelectVector(1);
         try {
           grid->PasteFromClipboard(TShiftState{ssCtrl});
         } catch (const Exception& E) {
           box = E.Message();
         }
       },
       "Вставленный 1", nullptr},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    box.clear();
    offer();
    toPage(road.on ? road.on : grid);
    if (road.on) {
      TypeNewRow(road.on, road.typed);
      answer();
    }
    road.post();
    EXPECT_NE(box.find(refusal), std::string::npos) << box;
    EXPECT_NE(box.find(road.typed), std::string::npos) << "the row's text is gone: " << box;
    EXPECT_EQ(int(ds->State()), int(dsBrowse)) << "the refused row stays pending";
    EXPECT_EQ(ds->RecordCount(), rows);
    if (std::string(road.what) == "Down") {
      EXPECT_TRUE(Grab(BrowForm, "rights-refused-insert.png"));
    }
    if (road.on == card->DBGrid) {
      // Nothing of the row that went stays in the card's cell: it closed, and Enter, Enter there
      // changes no client.
      EXPECT_FALSE(card->DBGrid->EditorMode()) << card->DBGrid->InplaceEditor()->GetText();
      Press(card->DBGrid, VK_RETURN);
      Press(card->DBGrid, VK_RETURN);
      Press(card->DBGrid, VK_ESCAPE);
      EXPECT_EQ(Clients(), before);
      EXPECT_TRUE(Grab(BrowForm, "rights-refused-card.png"));
    }
  }
  EXPECT_FALSE(TMainDM::HasRowsInEdit(BrowForm));
  EXPECT_EQ(TMainDM::AskAndPostRows(nullptr, false), mrNone) << "closing asked about a refused row";
  EXPECT_EQ(Clients(), before);
}

// Paste follows the right to create as Insert does: ivanova's rows on the clipboard, copied on
// Windows (CR LF) or on Linux (LF), make no row and spend no counter; the box and the status line
// say why in Russian. Nothing changed, so closing the window asks nothing.
TEST_F(PgRights, APasteAsAnExecutorDeniedCreatingAddsNoRowAndSpendsNoCounter) {
  const std::string before = Clients();
  const std::string countersQuery = "SELECT string_agg(\"ID\" || ':' || \"VALUE\", ',' ORDER BY \"ID\") FROM counters";
  const std::string counters = Read(countersQuery);
  TQORCustomDBGrid* grid = ClientsGridTold("ivanova");
  ASSERT_NE(grid, nullptr);
  TDataSet* ds = grid->DataSource()->DataSet();
  const int rows = ds->RecordCount();
  grid->SelectVector(1);  // "Наименование"
  const std::string name = ds->FieldByName("NAME")->AsString();
  for (const char* text : {"Первый вставленный\t\r\nВторой вставленный\t\r\n",
                           "Первый вставленный\nВторой вставленный\n"}) {
    SCOPED_TRACE(text);
    Told.clear();
    Box.clear();
    // Only what lives as long as the fixture: an answer no box took is used as the test ends.
    testing::AnswerModal([this, list = TWeakRef(ds)](TCustomForm* F) {
      Box = testing::DescribeForm(F);
      if (auto* d = static_cast<TDataSet*>(static_cast<TObject*>(list.Get())); d && d->State() == dsInsert)
        Box += " (a row begun)";
      F->SetModalResult(mrOk);
    });
    Clipboard()->SetAsText(text);
    Press(grid, 'V', TShiftState{ssCtrl});
    EXPECT_EQ(Box.find("(a row begun)"), std::string::npos) << "a row she may not create was begun";
    EXPECT_NE(Box.find(RefusedInsertText), std::string::npos) << Box;
    EXPECT_EQ(Told, RefusedInsertText);
    EXPECT_EQ(int(ds->State()), int(dsBrowse));
    EXPECT_EQ(ds->RecordCount(), rows);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), name) << "the lines went into the current client";
  }
  EXPECT_TRUE(Grab(BrowForm, "rights-ivanova-paste.png"));
  EXPECT_EQ(Clients(), before);
  EXPECT_EQ(Read(countersQuery), counters) << "a counter was spent";
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_TRUE(MainDM->SaveBeforeClosing(nullptr, true)) << "closing asked";
}

// The clerk, who may create counterparties, types a new one in: the row takes every key (the rights
// of a row being added are those read before it) and is saved.
TEST_F(PgRights, AClerkAllowedToCreateTypesANewClient) {
  TQORCustomDBGrid* grid = ClientsGrid("petrov");
  ASSERT_NE(grid, nullptr);
  TDataSet* ds = grid->DataSource()->DataSet();
  const std::string before = Clients();
  TypeNewRow(grid, "Тест Петрова");
  Press(grid, 'S', TShiftState{ssCtrl});
  EXPECT_EQ(int(ds->State()), int(dsBrowse));
  EXPECT_EQ(Read("SELECT count(*) FROM clients WHERE name = 'Тест Петрова'"), "1");
  // No other client changed.
  EXPECT_EQ(Read("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM clients WHERE name <> 'Тест Петрова'"),
            before);
}

// A refused delete or edit says so in the status line instead of doing nothing: ivanova may not
// delete counterparties (the demo's rights), and here not edit them either; no box, no row changed.
struct TRefusedCase {
  const char* Name;
  std::uint16_t Key;
  TShiftState Shift;
  const char* Told;
  friend void PrintTo(const TRefusedCase& C, std::ostream* Out) { *Out << C.Name; }
};

class PgRightsRefused : public PgRights, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(PgRightsRefused, TheStatusLineSaysWhy) {
  TAtEnd restore{[this] { Exec("DELETE FROM access_rights WHERE uid = 6 AND nodeid = 111 AND typeid = 2"); }};
  Exec("INSERT INTO access_rights (uid, nodeid, formid, typeid, granted, denied, child) "
       "VALUES (6, 111, 0, 2, false, true, false) ON CONFLICT DO NOTHING");
  const std::string before = Clients();
  TQORCustomDBGrid* grid = ClientsGridTold("ivanova");
  ASSERT_NE(grid, nullptr);
  TDataSet* ds = grid->DataSource()->DataSet();
  ASSERT_FALSE(ds->FieldByName("DA")->AsBoolean());
  ASSERT_FALSE(ds->FieldByName("EA")->AsBoolean());
  grid->SelectVector(1);
  Press(grid, GetParam().Key, GetParam().Shift);
  EXPECT_EQ(Told, GetParam().Told);
  EXPECT_EQ(int(ds->State()), int(dsBrowse));
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(Clients(), before);
}

INSTANTIATE_TEST_SUITE_P(PgKeys, PgRightsRefused,
                         ::testing::Values(TRefusedCase{"Delete", VK_DELETE, TShiftState{ssCtrl}, RefusedDeleteText},
                                           TRefusedCase{"F2", VK_F2, TShiftState{}, RefusedEditText}),
                         [](const ::testing::TestParamInfo<TRefusedCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace qor
