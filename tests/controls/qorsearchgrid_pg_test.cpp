// The search grid on a form over the demo list "клиенты" on the test cluster: the rows are the
// searchable fields, each typed search applied with Enter re-reads the list with exactly the rows
// a plain query counts, and the history combo box brings an earlier search back into the grid.

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/qorsearchgrid.h"
#include "core/qormessages.h"
#include "platform/rtl/formatsettings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"
#include "tests/controls/pgfixture.h"
#include "tests/testing/handlers.h"

namespace qor::test {
namespace {

class PgSearchGrid : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    SavedSettings = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    FormatSettings.DateSeparator = '.';
    BoxSet = true;
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Warnings.push_back(Text);
      return 1;
    });
    // The demo has no numeric searchable field and no groups: the kind's number becomes one, and
    // the name and the code fall into two groups, for this test only.
    Desc = GetDescList()->FindListDesc("клиенты");
    ASSERT_NE(Desc, nullptr);
    Kind = static_cast<TPropDesc*>(Desc->Props()->Find("KINDID"));
    Name = static_cast<TPropDesc*>(Desc->Props()->Find("NAME"));
    Code = static_cast<TPropDesc*>(Desc->Props()->Find("CODE"));
    ASSERT_TRUE(Kind && Name && Code);
    Kind->SetSearch(true);
    // Clients of the test's own (the samples stay as other tests and the schema checks expect
    // them): three contract dates around a range's ends and three moments of entry around a
    // day's, a name with an apostrophe and no date.
    Exec("INSERT INTO clients (id, name, code, kindid, adate, created) VALUES "
         "(9032, 'Проба-31 первый', 'ПР-932', 2, DATE '2020-01-10', TIMESTAMP '2020-01-10 09:30'), "
         "(9033, 'Проба-31 второй', 'ПР-933', 2, DATE '2020-01-31', TIMESTAMP '2020-01-10 18:00'), "
         "(9034, 'Проба-31 третий', 'ПР-934', 2, DATE '2020-02-01', TIMESTAMP '2020-01-11 08:00')");
    Exec("INSERT INTO clients (id, name, code, kindid) VALUES (9031, 'ООО «Д''Артаньян»', 'ДАР-931', 1)");
  }
  void Cleanup() override {
    Exec("DELETE FROM orders WHERE id BETWEEN 9031 AND 9034");
    Exec("DELETE FROM clients WHERE id BETWEEN 9031 AND 9034");
  }
  void TearDown() override {
    PgListFixture::TearDown();
    if (Desc) Desc->SearchObjects()->SetFixFilter(false);
    if (Kind) Kind->SetSearch(false);
    if (Name) Name->SetRole(0);
    if (Code) Code->SetRole(0);
    if (!BoxSet) return;
    SetMessageBoxHandler(SavedBox);
    FormatSettings = SavedSettings;
  }
  void Exec(const std::string& Sql) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText(Sql);
    q->ExecSQL();
  }
  // The rows of the demo and of this fixture among those read: other tests may commit rows of
  // their own meanwhile. Ours is the condition that counts the same rows on the server.
  static constexpr const char* Ours = "(id <= 40 OR id BETWEEN 9031 AND 9034)";
  static int RowsOf(TDataSet* DS) {
    int n = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) {
      const int id = DS->FieldByName("ID")->AsInteger();
      if (id <= 40 || (id >= 9031 && id <= 9034)) ++n;
    }
    return n;
  }
  // A form with the history combo box above a search grid.
  static TQORSearchGrid* GridOnForm(const char* Caption, TForm*& Form, TComboBox*& Combo) {
    Form = New<TForm>(Application, 0);
    Form->SetCaption(Caption);
    Form->SetBounds(40, 40, 520, 260);
    Combo = New<TComboBox>(Form);
    Combo->SetParent(Form);
    Combo->SetBounds(4, 4, 500, 24);
    auto* g = New<TQORSearchGrid>(Form);
    g->SetParent(Form);
    g->SetBounds(4, 32, 500, 200);
    g->SetComboBox(Combo);
    return g;
  }
  int RowOf(TQORSearchGrid* G, const std::string& Field) {
    for (int i = 0; i < G->RowsCount(); ++i)
      if (G->SearchRow(i)->PropDesc->GetName() == Field) return i;
    ADD_FAILURE() << "no search row for " << Field;
    return 0;
  }

  TListDesc* Desc = nullptr;
  TPropDesc* Kind = nullptr;
  TPropDesc* Name = nullptr;
  TPropDesc* Code = nullptr;
  std::vector<std::string> Warnings;
  TFormatSettings SavedSettings;
  TMessageBoxFunc SavedBox;
  bool BoxSet = false;
};

TEST_F(PgSearchGrid, TypedSearchesReReadTheClientsAndComeBackFromTheHistory) {
  Name->SetRole(1);
  Code->SetRole(2);
  TDataSet* ds = OpenClients("Clients", "");
  ASSERT_NE(ds, nullptr);
  const std::string all = Scalar(std::string("SELECT count(*) FROM clients WHERE ") + Ours);
  EXPECT_EQ(std::to_string(RowsOf(ds)), all);

  TForm* form = nullptr;
  TComboBox* combo = nullptr;
  TQORSearchGrid* g = GridOnForm("Поиск клиентов", form, combo);
  g->SetDataSet(ds);

  // The searchable fields of the list, captioned by their titles.
  std::vector<std::string> fields;
  for (int i = 0; i < g->RowsCount(); ++i) fields.push_back(g->SearchRow(i)->PropDesc->GetName());
  EXPECT_EQ(fields, (std::vector<std::string>{"NAME", "CODE", "KINDID", "ISVIP", "ADATE", "CREATED"}));
  EXPECT_EQ(g->SearchRow(RowOf(g, "NAME"))->Title()->Caption(), "Наименование");
  const int name = RowOf(g, "NAME"), code = RowOf(g, "CODE"), kind = RowOf(g, "KINDID"),
            adate = RowOf(g, "ADATE"), created = RowOf(g, "CREATED");

  struct TCase {
    const char* Name;
    std::vector<std::tuple<int, int, std::string>> Cells;  // column, row, text
    std::string Where;                                     // the same search in plain SQL
  };
  const std::vector<TCase> cases = {
      {"a name with *", {{0, name, "ООО*"}}, "name LIKE 'ООО%'"},
      {"a name with an apostrophe", {{0, name, "*Д'Арт*"}}, "name LIKE '%Д''Арт%'"},
      {"a list of numbers", {{0, kind, "2;4"}}, "kindid IN (2, 4)"},
      {"NULL", {{0, adate, "NULL"}}, "adate IS NULL"},
      {"a date range", {{0, adate, "10.01.2020..31.01.2020"}}, "adate BETWEEN DATE '2020-01-10' AND DATE '2020-01-31'"},
      // The entry moment is shown with hours: days without a time compare whole days.
      {"whole days on a date-time field", {{0, created, "10.01.2020..10.01.2020"}},
       "created >= TIMESTAMP '2020-01-10' AND created < TIMESTAMP '2020-01-11'"},
      {"a time on the lower bound only", {{0, created, "10.01.2020 12:00..11.01.2020"}},
       "created >= TIMESTAMP '2020-01-10 12:00' AND created < TIMESTAMP '2020-01-12'"},
      {"times within one day", {{0, created, "10.01.2020 09:00..10:00"}},
       "created BETWEEN TIMESTAMP '2020-01-10 09:00' AND TIMESTAMP '2020-01-10 10:00'"},
      {"one day on a date-time field", {{0, created, "11.01.2020"}}, "created::date = DATE '2020-01-11'"},
      {"two conditions in one row", {{0, kind, "1"}, {1, kind, "3"}}, "kindid IN (1, 3)"},
      {"a condition in each of two groups", {{0, name, "ООО*"}, {0, code, "Б*"}},
       "name LIKE 'ООО%' AND code LIKE 'Б%'"},
  };
  std::vector<std::string> captions;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    g->ClearConditions();
    for (const auto& [col, row, text] : c.Cells) g->SetCellText(col, row, text);
    std::uint16_t key = VK_RETURN;
    g->KeyDown(key, TShiftState());
    EXPECT_FALSE(g->HasError());
    EXPECT_TRUE(ds->Active());
    const std::string expected = Scalar(std::string("SELECT count(*) FROM clients WHERE ") + Ours + " AND (" + c.Where + ")");
    EXPECT_NE(expected, "0");
    EXPECT_NE(expected, all);
    EXPECT_EQ(std::to_string(RowsOf(ds)), expected) << g->FilterText();
    captions.push_back(g->DisplayText());
  }
  EXPECT_EQ(Warnings, std::vector<std::string>{});

  // The history offers the earlier searches; choosing one (as the form does on the combo box's
  // change) loads its cells, and Enter reads its rows again.
  for (const std::string& c : captions) EXPECT_GE(combo->Items()->IndexOf(c), 0) << c;
  g->ClearConditions();
  g->SetDisplayText(captions[2]);
  EXPECT_EQ(g->GetCellText(0, kind), "2;4");
  EXPECT_EQ(g->GetCellText(0, name), "");
  std::uint16_t key = VK_RETURN;
  g->KeyDown(key, TShiftState());
  const std::string kinds = Scalar(std::string("SELECT count(*) FROM clients WHERE ") + Ours + " AND kindid IN (2, 4)");
  EXPECT_EQ(std::to_string(RowsOf(ds)), kinds);

  // A search the user fixed stays in force when the list opens again without a condition: the
  // server gets its condition, the list shows its description.
  Desc->SearchObjects()->SetFixFilter(true);
  ds->Close();
  Cast<TQORZeosSPList>(ds)->Params()->ParamByName("FILTER")->Clear();
  ListControlOf(ds)->SetFilterText("");
  ds->Open();
  EXPECT_EQ(std::to_string(RowsOf(ds)), kinds);
  EXPECT_EQ(Cast<TQORZeosSPList>(ds)->Params()->ParamByName("FILTER")->AsString(), g->FilterText());
  EXPECT_EQ(ListControlOf(ds)->FilterText(), captions[2]);
  Desc->SearchObjects()->SetFixFilter(false);

  // Three condition columns for the grab.
  g->SetDisplayText(captions[9]);  // two conditions in one row
  g->SetCellText(2, kind, "4");
  g->SetCellText(0, name, "ООО*");
  g->SetCellText(0, adate, "10.01.2020..31.01.2020");
  g->SetCellText(0, created, "10.01.2020 09:00..10:00");
  form->Show();
  g->SetFocus();
  qor::testing::ProcessEvents();
  EXPECT_EQ(g->ColCount(), 4);
  std::filesystem::create_directories("grabs");
  EXPECT_TRUE(qor::testing::SaveFormImage(form, "grabs/searchgrid_clients.png"));
}

// The demo's orders keep the default search "За месяц" of their options: the list opens on its
// condition and shows its name.
TEST_F(PgSearchGrid, TheOrdersOpenOnTheirDefaultSearch) {
  TListDesc* orders = GetDescList()->FindListDesc("заказы");
  ASSERT_NE(orders, nullptr);
  TQORSearchObject* month = orders->SearchObjects()->GetCurrent();
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->Caption(), "За месяц");
  // One order of today among the samples of years ago.
  Exec("INSERT INTO orders (id, clientid, num, orderdate) VALUES (9031, 9032, 'ПР-31', current_date)");
  auto* ds = Cast<TQORZeosSPList>(CreateListDataSet(Owner, "Orders", "заказы", orders->Params(), "", nullptr));
  ASSERT_NE(ds, nullptr);
  Lists.push_back("Orders");
  for (int i = 0; i < ds->Params()->Count(); ++i) ds->Params()->Items(i)->Clear();  // every client's
  ds->Open();
  const std::string expected = Scalar(std::string("SELECT count(*) FROM orders WHERE ") + Ours + " AND (" + month->Filter() + ")");
  EXPECT_EQ(expected, "1");
  EXPECT_EQ(std::to_string(RowsOf(ds)), expected);
  EXPECT_EQ(ds->Params()->ParamByName("FILTER")->AsString(), month->Filter());
  EXPECT_EQ(ListControlOf(ds)->FilterText(), "За месяц");

  // A search grid set on the list finds the search in force by its condition: the history shows
  // its name, and applying the empty grid keeps it without reading the list again.
  TForm* form = nullptr;
  TComboBox* combo = nullptr;
  TQORSearchGrid* g = GridOnForm("Поиск заказов", form, combo);
  int reads = 0;
  ds->AfterOpen = Handler<TDataSetNotifyEvent>([&reads](TDataSet*) { ++reads; });
  g->SetDataSet(ds);
  // (The list may hold the search twice: each reading of its options adds it once more.)
  TQORSearchObject* current = orders->SearchObjects()->GetCurrent();
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->Predefined());
  EXPECT_EQ(current->Filter(), month->Filter());
  EXPECT_EQ(g->CurrentSearchObject()->Filter(), month->Filter());
  EXPECT_EQ(g->DisplayText(), "За месяц");
  ASSERT_GE(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Items()->Strings(combo->ItemIndex()), "За месяц");
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(ds->Params()->ParamByName("FILTER")->AsString(), month->Filter());
}

// A typed value with an apostrophe and a backslash stays a value when the session reads a
// backslash in a literal as an escape (standard_conforming_strings off, which any code running
// SQL on the connection may set): the condition the grid writes finds the one client of that
// very name, where a plain literal would end at "\'" and let the rest select every row.
TEST_F(PgSearchGrid, ATypedValueStaysAValueWhenBackslashesEscape) {
  const std::string value = "Проба\\' OR true --";
  Exec("UPDATE clients SET name = 'Проба\\'' OR true --' WHERE id = 9034");
  TDataSet* ds = OpenClients("Clients", "");
  ASSERT_NE(ds, nullptr);
  TForm* form = nullptr;
  TComboBox* combo = nullptr;
  TQORSearchGrid* g = GridOnForm("Поиск клиентов", form, combo);
  g->SetDataSet(ds);
  g->SetCellText(0, RowOf(g, "NAME"), "=" + value);
  std::string filter;
  g->BuildFilter(filter);
  EXPECT_FALSE(g->HasError());
  // Off first: the fixture's own statements need the setting back on at the end.
  for (const char* setting : {"off", "on"}) {
    SCOPED_TRACE(setting);
    Exec(std::string("SET standard_conforming_strings = ") + setting);
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText("SELECT coalesce(string_agg(\"NAME\", '|'), '') FROM fp_clients(:F, 'ID')");
    q->Params()->ParamByName("F")->SetAsString(filter);
    q->Open();
    EXPECT_EQ(q->Fields()->Fields(0)->AsString(), value) << filter;
  }
}

}  // namespace
}  // namespace qor::test
