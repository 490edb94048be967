// The data-aware grid end to end on the test cluster's demo database: the list "клиенты" opened
// through its list dataset in a grid on a form, scrolled, appended to with Down on the last row,
// cancelled with Escape, edited and posted through the list's functions, pasted into from another
// grid, and a paste stopped at a row the server refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include <QImage>

#include "controls/qordbgrids.h"
#include "core/qormessages.h"
#include "data/qoraccessobj.h"
#include "data/qorappintf.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordbintf.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/msgboxflags.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "tests/controls/pgfixture.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// The application object as far as the grid asks it: the access entries the test puts in.
class TEntriesApp : public TInterfacedObject, public IRootApp {
  QOR_CLASS(TEntriesApp, TInterfacedObject)
  IPtr<IAccessObjects> GetAccessObjects() override { return IPtr<IAccessObjects>(&Entries); }
  TQORAccessObjects Entries;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

class PgDBGrid : public PgListFixture {
 protected:
  static void SetUpTestSuite() {
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TEntriesApp>().Implements<IRootApp>();
    }
    PgListFixture::SetUpTestSuite();
  }
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 700, 320);
  }
  void Cleanup() override {
    Check->ExecuteDirect("DELETE FROM orders WHERE clientid IN (SELECT id FROM clients WHERE name LIKE 'Проба-29%')");
    Check->ExecuteDirect("DELETE FROM clients WHERE name LIKE 'Проба-29%'");
  }
  std::int64_t Count(const std::string& Where) {
    return std::stoll(Scalar("SELECT count(*) AS N FROM clients WHERE " + Where));
  }
  TDataSet* OpenList(const char* Name, const std::string& Filter) { return OpenClients(Name, Filter); }
  // The whole clients list in a grid on the form, shown.
  TQORDBGrid* ShownClients(TDataSet*& ds) {
    ds = OpenList("Clients", "");
    TQORDBGrid* grid = GridOn(ds, 0);
    Form->Show();
    qor::testing::ProcessEvents();
    return grid;
  }
  TQORDBGrid* GridOn(TDataSet* ds, int top) {
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(ds);
    auto* grid = New<TQORDBGrid>(Form);
    grid->SetParent(Form);
    grid->SetBounds(0, top, 690, 150);
    grid->SetDataSource(source);
    return grid;
  }
  static TQORDBVector* Col(TQORDBGrid* g, const std::string& name) {
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (g->Columns()->Items(i)->FieldName() == name) return g->Columns()->Items(i);
    return nullptr;
  }

  TForm* Form = nullptr;
};

// The server ends the session under an open list (as a restart does): the refresh that meets the
// broken line fails with the line's error; the next one connects again and reads the list (the
// grid once stayed empty until a new window was opened).
TEST_F(PgDBGrid, AListOutlivesALostConnectionAndF9ReadsItAgain) {
  TDataSet* ds = nullptr;
  TQORDBGrid* grid = ShownClients(ds);
  const int records = ds->RecordCount();
  ASSERT_GT(records, 3);
  auto* conn = Cast<TZAbstractRODataset>(ds) ? Cast<TZAbstractRODataset>(ds)->Connection() : nullptr;
  ASSERT_NE(conn, nullptr);
  KillUserSession(conn, P);
  const std::string error = ErrorOf<ESqlError>([&] { grid->Reread(false); });
  EXPECT_NE(ExplainServerError("", error).find("Связь с сервером базы данных прервалась"), std::string::npos) << error;
  Exec("UPDATE clients SET note = note WHERE id = 1");  // the server is there
  EXPECT_TRUE(grid->Reread(false));
  EXPECT_TRUE(ds->Active());
  EXPECT_TRUE(conn->Connected());
  EXPECT_EQ(ds->RecordCount(), records);
  // A list that was closed meanwhile is opened by F9.
  ds->Close();
  EXPECT_TRUE(grid->Reread(false));
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->RecordCount(), records);
}

TEST_F(PgDBGrid, TheClientsListScrollsEditsAppendsAndPastesInAGrid) {
  TDataSet* ds = nullptr;
  TQORDBGrid* grid = ShownClients(ds);
  const int records = ds->RecordCount();
  ASSERT_GT(records, 3);
  ASSERT_NE(Col(grid, "NAME"), nullptr);
  std::vector<std::string> columns;
  for (int i = 0; i < grid->Columns()->Count(); ++i) columns.push_back(grid->Columns()->Items(i)->FieldName());
  EXPECT_EQ(columns, (std::vector<std::string>{"ID", "NAME", "CODE", "KINDNAME", "ISVIP", "COUNTRYNAME", "REGIONNAME",
                                               "CITYNAME", "ADATE", "NOTE", "CREATED", "STATUS"}))
      << "the list's view, shown fields";
  EXPECT_EQ(Col(grid, "NAME")->Title()->Caption(), "Наименование");
  EXPECT_TRUE(Col(grid, "STATUS")->GetReadOnly()) << "a calculated field";

  // Scrolling keeps the current row on the current record.
  grid->PressKey(VK_NEXT, {});
  EXPECT_GT(ds->RecNo(), 1);
  EXPECT_EQ(grid->RecordIndex(), grid->DataLink()->ActiveRecord());

  // Down on the last row appends; Escape takes the untouched record back.
  grid->PressKey(VK_END, {ssCtrl});
  grid->PressKey(VK_DOWN, {});
  ASSERT_EQ(ds->State(), dsInsert);
  grid->PressKey(VK_ESCAPE, {});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), records);

  // A new row typed into the grid is posted through the list's insert function.
  grid->PressKey(VK_DOWN, {});
  ASSERT_EQ(ds->State(), dsInsert);
  grid->SelectVector(Col(grid, "NAME")->Index());
  Col(grid, "NAME")->SetEditText("Проба-29 новый");
  ds->FieldByName("KINDID")->SetAsInteger(2);
  grid->PressKey('S', {ssCtrl});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Count("name = 'Проба-29 новый' AND kindid = 2"), 1);

  // A cell edited in place goes through the modify function.
  ASSERT_TRUE(grid->CanEditCell());
  EXPECT_EQ(ds->State(), dsEdit);
  Col(grid, "NAME")->SetEditText("Проба-29 изменён");
  grid->PressKey('S', {ssCtrl});
  EXPECT_EQ(Count("name = 'Проба-29 изменён'"), 1);

  // Rows copied from another grid over the same list: appended and posted one by one.
  TDataSet* others = OpenList("Others", "name LIKE 'Проба-29%'");
  TQORDBGrid* source = GridOn(others, 160);
  qor::testing::ProcessEvents();
  ASSERT_EQ(others->RecordCount(), 1);
  source->CopyToClipboard(true, true, false, '.');
  std::string copied = Clipboard()->AsText();
  const std::string from = "Проба-29 изменён";
  copied.replace(copied.find(from), from.size(), "Проба-29 вставлен");
  Clipboard()->SetAsText(copied);
  grid->SelectVector(0);
  grid->SetReadOnlyFields("ID");  // the new rows take new numbers
  grid->PasteFromClipboard({});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Count("name = 'Проба-29 вставлен'"), 1);

  // The second of three pasted rows has a blank name: the paste stops with the server's message
  // and words naming the rows that went in and those that did not; the first row posted, the
  // refused one not left in insert, the third never begun; batch mode and the controls back.
  const std::string titles = copied.substr(0, copied.find("\r\n") + 2);
  const std::string row = copied.substr(titles.size());
  std::string first = row, second = row, third = row;
  first.replace(first.find("Проба-29 вставлен"), std::string("Проба-29 вставлен").size(), "Проба-29 первый");
  second.replace(second.find("Проба-29 вставлен"), std::string("Проба-29 вставлен").size(), " ");
  third.replace(third.find("Проба-29 вставлен"), std::string("Проба-29 вставлен").size(), "Проба-29 третий");
  Clipboard()->SetAsText(titles + first + second + third);
  const int rows = ds->RecordCount();
  const std::string error = ErrorOf<Exception>([&] { grid->PasteFromClipboard({}); });
  EXPECT_NE(error.find("Не задано наименование клиента"), std::string::npos) << error;
  EXPECT_NE(error.find("Вставка остановлена на строке 2 из 3: вставлена строка 1; не вставлены строки 2–3."),
            std::string::npos)
      << error;
  EXPECT_EQ(Count("name = 'Проба-29 первый'"), 1);
  EXPECT_EQ(Count("name = 'Проба-29 третий'"), 0);
  EXPECT_EQ(ds->State(), dsBrowse) << "the refused row stayed half-made";
  EXPECT_EQ(ds->RecordCount(), rows + 1);
  EXPECT_FALSE(ds->ControlsDisabled());
  IPtr<IBatchUpdateControl> batch;
  if (GetIntfEx(ds, batch) && batch) {
    EXPECT_FALSE(batch->GetBatchUpdate());
  }

  qor::testing::ProcessEvents();
  QImage img = qor::testing::GrabForm(Form);
  ASSERT_FALSE(img.isNull());
  std::filesystem::create_directories("grabs");
  img.save("grabs/clients.png");
}

// A row the server refuses in its own words (another session holds it past the list connection's
// lock limit) leaves the grid as the server's error with its kind, and the warning the program
// shows for it (the main window's exception hook) is Russian; a refusal the list's writer words
// itself (a number another row holds: its draw was that row's) is shown as it is, and the row,
// refused for rights, is given up with its values named.
TEST_F(PgDBGrid, ARowTheServerRefusesIsShownInRussian) {
  // Both numbers are ones the clients' counter handed out, and each is spent on its row. The
  // first is the list's first row, the one edited.
  const std::string first = Scalar("SELECT sf_counter(0)");
  const std::string taken = Scalar("SELECT sf_counter(0)");
  Check->ExecuteDirect("INSERT INTO clients (id, name) VALUES (" + first + ", 'Проба-29 один'), (" + taken +
                       ", 'Проба-29 два')");
  TDataSet* ds = OpenList("Clients", "name LIKE 'Проба-29%'");
  TQORDBGrid* grid = GridOn(ds, 0);
  Form->Show();
  qor::testing::ProcessEvents();
  ASSERT_EQ(ds->RecordCount(), 2);
  auto* conn = Cast<TZAbstractRODataset>(ds) ? Cast<TZAbstractRODataset>(ds)->Connection() : nullptr;
  ASSERT_NE(conn, nullptr);
  std::vector<std::string> shown;
  TMessageBoxFunc saved = SetMessageBoxHandler([&shown](const std::string& Text, const std::string&, int) {
    shown.push_back(Text);
    return IDOK;
  });
  const TDebugProc debug = DebugProc;
  auto post = [&](const char* Field, const std::string& Value) {
    ds->Edit();
    ds->FieldByName(Field)->SetAsString(Value);
    std::string state;
    try {
      grid->PressKey('S', {ssCtrl});
    } catch (const Exception& e) {
      if (auto* sql = dynamic_cast<const ESqlError*>(&e)) state = sql->SqlState();
      ShowExceptionWarning("", &e);
    }
    ds->Cancel();
    return state;
  };
  ds->First();
  conn->ExecuteDirect("SET lock_timeout = 100");
  Check->StartTransaction();
  Check->ExecuteDirect("SELECT id FROM clients WHERE id = " + first + " FOR UPDATE");
  EXPECT_EQ(post("CODE", "П-29"), "55P03");
  Check->Rollback();
  conn->ExecuteDirect("RESET lock_timeout");
  EXPECT_EQ(post("ID", taken), "42501");
  SetMessageBoxHandler(saved);
  DebugProc = debug;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0],
            "Время ожидания истекло: данные заняты другим пользователем (возможно, он изменяет те же "
            "данные, что и Вы). Повторите действие позже.");
  EXPECT_EQ(shown[1].substr(0, shown[1].find("; Заведён:")),
            "Недостаточно прав: номер " + taken + " счётчика 0 выдан не вам\n"
            "Запись отменена, её значения: Номер: " + taken + "; Наименование: Проба-29 один; VIP: Нет");
  EXPECT_EQ(Count("id = " + first + " AND code = ''"), 1);
}

// Three clients selected and deleted with automatic saving while the server refuses the middle
// one (it has an order): one "Yes" is one unit of work, so none goes; the list shows all three
// again, still selected, on the refused client. Without the refusal all three go in one commit.
TEST_F(PgDBGrid, DeletingTheSelectionIsOneUnitOfWork) {
  for (const char* id : {"92901", "92902", "92903"})
    Check->ExecuteDirect(std::string("INSERT INTO clients (id, name) VALUES (") + id + ", 'Проба-29 удаляемый " + id + "')");
  Check->ExecuteDirect("INSERT INTO orders (id, clientid, num) VALUES (92901, 92902, 'П-29')");
  TDataSet* ds = OpenList("Clients", "name LIKE 'Проба-29 удаляемый%'");
  TQORDBGrid* grid = GridOn(ds, 0);
  grid->SetOptions(grid->Options() + TQORDBGridOptions{dgMultiSelect, dgConfirmDelete});
  Form->Show();
  qor::testing::ProcessEvents();
  ASSERT_EQ(ds->RecordCount(), 3);
  grid->SelectAll();
  ASSERT_EQ(grid->Bookmarks()->Count(), 3);
  const std::string selected = "id IN (92901, 92902, 92903)";

  std::string asked;
  qor::testing::AnswerModal([&asked](TCustomForm* f) {
    asked = qor::testing::DescribeForm(f);
    f->SetModalResult(mrYes);
  });
  const std::string error = ErrorOf<Exception>([&] { grid->DeleteRecords(); });
  EXPECT_NE(asked.find("Удалить элементы?"), std::string::npos) << asked;
  EXPECT_NE(error.find("У клиента 92902 есть заказы"), std::string::npos) << error;
  EXPECT_EQ(Count(selected), 3) << "the records deleted before the refusal are back on the server";
  EXPECT_EQ(std::count(Stub->Log.begin(), Stub->Log.end(), "commit"), 0);
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(grid->Bookmarks()->Count(), 3);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 92902) << "the refused record is current";
  EXPECT_FALSE(ds->ControlsDisabled());

  Check->ExecuteDirect("DELETE FROM orders WHERE id = 92901");
  Stub->Log.clear();
  qor::testing::AnswerModal([](TCustomForm* f) { f->SetModalResult(mrYes); });
  grid->DeleteRecords();
  EXPECT_EQ(Count(selected), 0);
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  EXPECT_EQ(std::count(Stub->Log.begin(), Stub->Log.end(), "commit"), 1) << "one commit for the three";
  EXPECT_FALSE(ds->ControlsDisabled());
}

// The list grid over "клиенты": a title click sorts (the list re-opens with the new ORDER and
// stays on the record), Ctrl+click adds a key, typing finds a name, two columns freeze, and access
// entries hide one column and make another read-only.
TEST_F(PgDBGrid, TheClientsListSortsSearchesFreezesAndFollowsAccessRights) {
  TDataSet* ds = OpenList("Clients", "");
  TQORDBGrid* grid = GridOn(ds, 0);
  grid->SetBounds(0, 0, 690, 300);
  Form->Show();
  qor::testing::ProcessEvents();
  ASSERT_GT(ds->RecordCount(), 5);
  ds->SetRecNo(4);
  const int id = ds->FieldByName("ID")->AsInteger();
  auto clickTitle = [&](const char* name, TShiftState shift) {
    qor::testing::TestClock().Advance(100);
    const TRect r = grid->CellRect(grid->VectorToLine(Col(grid, name)->Index()), 0);
    qor::testing::ClickAt(grid, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, mbLeft, shift);
    qor::testing::ProcessEvents();
  };
  auto order = [&] {
    IPtr<IrDataItem> item;
    return GetDataSetParam(ds, "ORDER", item) ? item->GetValue().AsString() : std::string("(none)");
  };
  auto names = [&] {
    std::vector<std::string> out;
    ds->DisableControls();
    const std::string at = ds->Bookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(ds->FieldByName("NAME")->AsString());
    ds->SetBookmark(at);
    ds->EnableControls();
    return out;
  };

  clickTitle("NAME", {});
  EXPECT_EQ(order(), "NAME");
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), id) << "the same record after the re-open";
  EXPECT_EQ(Col(grid, "NAME")->Title()->IndIndex(), 8);
  const std::vector<std::string> ascending = names();
  clickTitle("NAME", {});
  EXPECT_EQ(order(), "NAME DESC");
  std::vector<std::string> descending = names();
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(descending.front(), ascending.front());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), id);
  clickTitle("CODE", {ssCtrl});
  EXPECT_EQ(order(), "NAME DESC,CODE");
  EXPECT_EQ(Col(grid, "NAME")->Title()->IndIndex(), 9);
  EXPECT_EQ(Col(grid, "CODE")->Title()->IndIndex(), 8);

  // Typing the first letters of a name in its read-only column finds it.
  const std::string wanted = ascending[ascending.size() / 2];
  Col(grid, "NAME")->SetReadOnly(true);
  grid->SelectVector(Col(grid, "NAME")->Index());
  ds->First();
  qor::testing::TestClock().Advance(3000);
  const std::u32string letters = Utf8ToUtf32(LowerCase(wanted)).substr(0, 4);
  for (char32_t c : letters) {
    std::string k = Utf32ToUtf8(std::u32string(1, c));
    grid->KeyPress(k);
  }
  EXPECT_TRUE(StartsText(Utf32ToUtf8(letters), ds->FieldByName("NAME")->AsString())) << ds->FieldByName("NAME")->AsString();
  EXPECT_EQ(grid->SearchText(), Utf32ToUtf8(letters));

  // Two frozen columns beside the indicator.
  grid->SetFixedDataVecs(2);
  EXPECT_EQ(grid->FixedCols(), 3);

  // Access entries: the grid's entry and, under it, one column hidden and one read-only.
  IPtr<IRootApp> saved = RootAppIntf;
  auto* app = New<TEntriesApp>();
  RootAppIntf = IPtr<IRootApp>(app);
  auto entry = [&](const std::string& name, std::int32_t op, bool granted, std::int32_t key, std::int32_t owner) {
    TQORAccessObject* e = app->Entries.Add();
    e->Name = name;
    e->TypeID = -300200;
    e->Operation = op;
    e->Granted = granted;
    e->Key = key;
    e->OwnerKey = owner;
  };
  entry("Клиенты", -9997521, true, 1, 7);
  entry(Col(grid, "NOTE")->GetDefaultCaption() + "@NOTE", -9997521, false, 7, 0);
  entry(Col(grid, "CODE")->GetDefaultCaption() + "@CODE", -9997526, false, 7, 0);
  grid->SetAccessIdent("Клиенты");
  EXPECT_TRUE(grid->Visible());
  EXPECT_EQ(Col(grid, "NOTE"), nullptr);
  ASSERT_NE(Col(grid, "CODE"), nullptr);
  EXPECT_TRUE(Col(grid, "CODE")->GetReadOnly());
  // The key and the creation time the dictionary marks read-only are read-only of their own.
  EXPECT_TRUE(Col(grid, "ID")->GetReadOnly() && Col(grid, "CREATED")->GetReadOnly());
  qor::testing::ProcessEvents();
  QImage img = qor::testing::GrabForm(Form);
  std::filesystem::create_directories("grabs");
  img.save("grabs/dbgrid_flat.png");
  RootAppIntf = saved;
}

// The record grid over the same list: a card of one record, then several side by side; a list
// grid with a heading put into the list's descriptor shows it over its columns.
TEST_F(PgDBGrid, RecordGridAndDescriptorHeadings) {
  TDataSet* ds = OpenList("Clients", "");
  auto* source = New<TDataSource>(Form);
  source->SetDataSet(ds);
  auto* card = New<TQORDBRecGrid>(Form);
  card->SetParent(Form);
  card->SetBounds(0, 0, 690, 300);
  card->SetDataSource(source);
  Form->Show();
  qor::testing::ProcessEvents();
  EXPECT_EQ(card->RecordCount(), 1);
  EXPECT_GT(card->VectorCount(), 5);
  EXPECT_EQ(card->Columns()->Items(1)->FieldName(), "NAME");
  std::filesystem::create_directories("grabs");
  qor::testing::GrabForm(Form).save("grabs/dbgrid_card.png");
  card->SetSecondColWidth(150);
  qor::testing::ProcessEvents();
  EXPECT_GT(card->RecordCount(), 2);
  const int first = ds->FieldByName("ID")->AsInteger();
  card->PressKey(VK_RIGHT, {});
  EXPECT_NE(ds->FieldByName("ID")->AsInteger(), first);
  std::filesystem::create_directories("grabs");
  qor::testing::GrabForm(Form).save("grabs/dbgrid_cards.png");
  card->Free();

  // The list's dictionary titles: "Клиент" over ID to CODE, "Вид и статус" over the kind and VIP,
  // both under "Сведения о клиенте" (on two rows: its line break adds a level), "Адрес" over the
  // country, the region and the city only (a title stands over the fields back to the title before
  // it); the contract's date, the note, the creation and the state under no title, each with a
  // cell over every level.
  TQORDBGrid* grid = GridOn(ds, 0);
  grid->SetBounds(0, 0, 690, 300);
  qor::testing::ProcessEvents();
  EXPECT_EQ(grid->TitleLevels(), 3);
  EXPECT_EQ(grid->FixedRecordCount(), 4);
  TExtendedTitles* et = grid->ExtendedTitles();
  std::vector<std::pair<std::string, int>> level0, level1, level2;
  for (int i = 0; i <= et->TitleCount(0); ++i) level0.emplace_back(et->Title(0, i)->Caption, et->Title(0, i)->SubCount);
  for (int i = 0; i <= et->TitleCount(1); ++i) level1.emplace_back(et->Title(1, i)->Caption, et->Title(1, i)->SubCount);
  for (int i = 0; i <= et->TitleCount(2); ++i) level2.emplace_back(et->Title(2, i)->Caption, et->Title(2, i)->SubCount);
  using Level = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(level2, (Level{{"", 1}, {"", 1}, {"", 1}, {"", 1}, {"", 1}, {"", 1}}));
  EXPECT_EQ(level0, (Level{{"Клиент", 3}, {"Вид и статус", 2}, {"Адрес", 3}, {"", 1}, {"", 1}, {"", 1}, {"", 1}}));
  ASSERT_EQ(level1.size(), 6u);
  EXPECT_EQ(level1[0].second, 2);
  EXPECT_NE(level1[0].first.find("Сведения"), std::string::npos);
  EXPECT_EQ(level1[1], (std::pair<std::string, int>{"", 1}));
  std::filesystem::create_directories("grabs");
  qor::testing::GrabForm(Form).save("grabs/dbgrid_headings.png");
  // The whole heading, as a wide window shows it.
  Form->SetBounds(0, 0, 1500, 320);
  grid->SetBounds(0, 0, 1490, 300);
  qor::testing::ProcessEvents();
  qor::testing::GrabForm(Form).save("grabs/dbgrid_headings_wide.png");
  grid->Free();
}

}  // namespace
}  // namespace qor::test
