// The search grid over a list dataset: the grammar of condition cells, groups and states, the
// applied filter reaching the list's "FILTER" parameter, the history of searches, and the
// condition columns that follow the cursor.

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qorsearchgrid.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qorappserverintf.h"
#include "data/qordatainit.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qordblists.h"
#include "data/qorfields.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/qt/testing.h"
#include "tests/data/fixtures.h"
#include "tests/testing/handlers.h"

namespace qor::test {
namespace {

// A list dataset: its fields described by a list descriptor (which keeps the search objects), a
// "FILTER" parameter, and a log of what re-reads it.
class TSearchDS : public TMemDataSet, public IrParamDataSet, public IrDataSet, public ISearchDataSet {
  QOR_CLASS(TSearchDS, TMemDataSet)
  explicit TSearchDS(TComponent* AOwner) : TMemDataSet(AOwner) {}
  void Attach() {
    Control = TParamsControl::Create(this);
    List = New<TListDesc>(nullptr);
    // The descriptor answers IListDesc for the dataset, as the list control does.
    SetVCLComObject(static_cast<IListDesc*>(List));
  }
  void BeforeDestruction() override {
    FreeAndNil(Control);
    SetVCLComObject(nullptr);
    FreeAndNil(List);
    TMemDataSet::BeforeDestruction();
  }
  TParamsControl* Control = nullptr;
  TListDesc* List = nullptr;
  std::vector<std::string> Log;
  std::string FilterCaption;
  using TMemDataSet::GetParams;
  IPtr<IrDataParams> GetParams() override { return IPtr<IrDataParams>(static_cast<IrDataParams*>(Control)); }
  void RefreshParams() override {}
  void ParamsChanged() override {}
  TDataSet* GetDataSet() override { return this; }
  void CancelUpdates() override {}
  void Requery() override { Log.push_back("requery"); }
  void AfterReopen() override { Log.push_back("view"); }
  void ResetCache() override { Log.push_back("cache"); }
  std::string GetFilterText() override { return FilterCaption; }
  void SetFilterText(const std::string& V) override { FilterCaption = V; }
  Variant FilterParam() { return Params()->ParamByName("FILTER")->Value(); }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

struct TFieldRow {
  std::string Name, Caption;
  TFieldType Type;
  std::string Format;
};

// Rows in this order: A number, B string, D date, T date-time shown with hours, F float, E
// date-time shown without hours; X is in the dataset but not searchable.
const std::vector<TFieldRow> StdRows = {{"A", "CA", ftInteger, ""},          {"B", "CB", ftString, ""},
                                        {"D", "CD", ftDate, "dd.mm.yyyy"},   {"T", "CT", ftDateTime, "dd.mm.yyyy hh:nn"},
                                        {"F", "CF", ftFloat, ""},            {"E", "CE", ftDateTime, "dd.mm.yyyy"}};

class SearchGridTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool defined = [] {
      InitDataUnits();
      DefineClass<TParamsControl>();
      DefineClass<TSearchDS>().Implements<IrParamDataSet>().Implements<IrDataSet>().Implements<ISearchDataSet>();
      return true;
    }();
    (void)defined;
  }
  void SetUp() override {
    qor::testing::ResetApplication();
    Root = New<TComponent>(nullptr);
    SavedSettings = FormatSettings;
    // The program's settings: "." is the decimal sign.
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    FormatSettings.DateSeparator = '.';
    FormatSettings.TimeSeparator = ':';
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Warnings.push_back(Text);
      return 1;
    });
    SavedAdmin = IsAdmin;
    SavedKind = DBConnInfo.Kind;
  }
  void TearDown() override {
    SetMessageBoxHandler(SavedBox);
    FormatSettings = SavedSettings;
    IsAdmin = SavedAdmin;
    DBConnInfo.Kind = SavedKind;
    AppServerMode = 0;
    FreeAndNil(Root);
    qor::testing::ResetApplication();
  }

  TSearchDS* MakeDataSet(const std::vector<TFieldRow>& Rows, bool WithFilter = true) {
    auto* ds = New<TSearchDS>(Root);
    for (const TFieldRow& r : Rows) {
      auto* f = static_cast<TField*>(FieldClassForType(r.Type)->Construct(Root));
      f->SetFieldName(r.Name);
      if (r.Type == ftString) f->SetSize(40);
      f->SetDataSet(ds);
    }
    auto* x = static_cast<TField*>(FieldClassForType(ftInteger)->Construct(Root));
    x->SetFieldName("X");
    x->SetDataSet(ds);
    ds->CreateDataSet();
    ds->Attach();
    if (WithFilter) ds->Params()->CreateParam(ftString, "FILTER", ptInput);
    for (const TFieldRow& r : Rows) {
      TPropDesc* p = ds->List->Props()->FindOrAdd(r.Name);
      p->SetSearch(true);
      p->SetDisplayName(r.Caption);
      p->SetDisplayFormat(r.Format);
    }
    ds->List->Props()->FindOrAdd("X");  // not searchable
    ds->List->Props()->FindOrAdd("GONE")->SetSearch(true);  // not in the dataset
    return ds;
  }
  // A data grid over the dataset in a shown window (the grid's owner).
  TQORDBGrid* ShowDataGrid(TDataSet* DS) {
    auto* form = New<TForm>(Application, 0);
    form->SetBounds(0, 0, 640, 300);
    auto* source = New<TDataSource>(form);
    source->SetDataSet(DS);
    auto* data = New<TQORDBGrid>(form);
    data->SetParent(form);
    data->SetBounds(0, 0, 600, 260);
    data->SetDataSource(source);
    form->Show();
    return data;
  }
  TQORSearchGrid* MakeGrid(TDataSet* DS, TComponent* Owner = nullptr) {
    auto* g = New<TQORSearchGrid>(Owner ? Owner : Root);
    g->SetDataSet(DS);
    return g;
  }

  TComponent* Root = nullptr;
  std::vector<std::string> Warnings;
  TFormatSettings SavedSettings;
  TMessageBoxFunc SavedBox;
  bool SavedAdmin = false;
  TDBKind SavedKind = dbkUnknown;
};

// The rows are the searchable descriptors the dataset has, captioned by their display names.
TEST_F(SearchGridTest, RowsAreTheSearchableFieldsOfTheDataset) {
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORSearchGrid* g = MakeGrid(ds);
  ASSERT_EQ(g->RowsCount(), 6);
  EXPECT_EQ(g->RowCount(), 6);
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->FixedCols(), 1);
  EXPECT_EQ(g->FixedRows(), 0);
  EXPECT_EQ(g->ColWidths(0), 100);
  EXPECT_EQ(g->ColWidths(1), 100);
  EXPECT_EQ(g->SearchRow(3)->Title()->Caption(), "CT");
  EXPECT_EQ(g->SearchRow(3)->PropDesc->GetName(), "T");
  EXPECT_EQ(g->SearchRow(6), nullptr);
  // A new width rebuilds the rows and drops the typed conditions.
  g->SetCellText(0, 1, "x");
  g->SetTitleColumnWidth(140);
  EXPECT_EQ(g->ColWidths(0), 140);
  EXPECT_EQ(g->GetCellText(0, 1), "");
  // No dataset: no rows, and an empty filter that leaves the last one.
  g->SetCellText(0, 1, "x");
  std::string filter;
  g->BuildFilter(filter);
  EXPECT_EQ(g->FilterText(), "( B  like 'x')");
  g->SetDataSet(nullptr);
  EXPECT_EQ(g->RowsCount(), 0);
  g->BuildFilter(filter);
  EXPECT_EQ(filter, "");
  EXPECT_EQ(g->FilterText(), "( B  like 'x')");
}

struct TCellText {
  int Row, Index;
  std::string Text;
};

struct TGrammarCase {
  const char* Name;
  std::vector<TCellText> Cells;
  std::string S, D;                 // the filter and the description (unchecked after an error)
  std::vector<int> Roles = {};      // per row; 0 when absent
  int States = 0;                   // 0 none; 1 "Новый" and "Закрыт" checked; 2 none checked; 3 all
  bool Admin = false;
  TDBKind Kind = dbkUnknown;
  int ErrCol = -1, ErrRow = -1;     // the cursor after an error
  std::vector<std::string> Warnings = {};
  std::string Flags = "";           // StateFlags
};

const char* const Cast_T = "cast(cast(cast(T as float) as int) as datetime)";

// Rows: 0 A number, 1 B string, 2 D date, 3 T date-time with hours, 4 F float, 5 E date-time.
const std::vector<TGrammarCase> GrammarCases = {
    {"the example", {{0, 0, "5"}, {0, 1, ">7"}, {1, 0, "Ива*"}},
     "( A  = 5 or  A  > 7) and ( B  like 'Ива%')", "(CA = 5 или CA > 7) и (CB = 'Ива*')"},
    {"date range", {{2, 0, "01.01.2020..31.01.2020"}},
     "( D  >= '2020-01-01' and D <= '2020-01-31')", "(CD >= '01.01.2020' и CD <= '31.01.2020')"},
    {"null", {{0, 0, "null"}}, "( A IS NULL)", "(CA IS NULL)"},
    {"is null", {{1, 0, "Is Null"}}, "( B IS NULL)", "(CB IS NULL)"},
    {"NULL after a blank is a value", {{1, 0, " NULL"}}, "( B  like ' NULL')", "(CB = ' NULL')"},
    {"NULL after a blank in a number", {{0, 0, " NULL"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \" NULL\""}},
    {"raw condition of an administrator", {{0, 0, "\\in (1,2)"}}, "( A in (1,2))", "(CAin (1,2))", {}, 0, true},
    {"raw condition of a user is a value", {{1, 0, "\\in (1,2)"}}, "( B  like '\\in (1,2)')",
     "(CB = '\\in (1,2)')"},
    {"raw condition of a user in a number", {{0, 0, "\\in (1,2)"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"\\in (1.2)\""}},
    {"operators",
     {{0, 0, "#5"}, {0, 1, "<>5"}, {0, 2, "<5"}, {0, 3, "<=5"}, {0, 4, ">5"}, {0, 5, ">=5"}, {0, 6, "=5"}},
     "( A  <> 5 or  A  <> 5 or  A  < 5 or  A  <= 5 or  A  > 5 or  A  >= 5 or  A  = 5)",
     "(CA <> 5 или CA <> 5 или CA < 5 или CA <= 5 или CA > 5 или CA >= 5 или CA = 5)"},
    {"a blank after the operator stays", {{0, 0, "> 5"}, {1, 0, "= x"}}, "( A  >  5) and ( B  = ' x')",
     "(CA >  5) и (CB = ' x')"},
    {"operator before a wildcard", {{1, 0, "=Ива*"}}, "( B  = 'Ива%')", "(CB = 'Ива*')"},
    {"apostrophes", {{1, 0, "O'Neil"}}, "( B  like 'O''Neil')", "(CB = 'O'Neil')"},
    {"decimal comma", {{0, 0, "1,5"}}, "( A  = 1.5)", "(CA = 1,5)"},
    {"thousands blanks in a float", {{4, 0, "1 000,5"}}, "( F  = 1000.5)", "(CF = 1000,5)"},
    {"number range", {{0, 0, "1,5..2,5"}}, "( A  >= 1.5 and A <= 2.5)", "(CA >= 1,5 и CA <= 2,5)"},
    {"number list", {{0, 0, "1;2;3"}}, "( A  IN (1,2,3))", "(CA из (1,2,3))"},
    {"date list", {{2, 0, "01.01.2020;02.01.2020"}}, "( D  IN ('2020-01-01','2020-01-02'))",
     "(CD из ('01.01.2020','02.01.2020'))"},
    {"string list", {{1, 0, "a;b'c"}}, "( B  IN ('a','b''c'))", "(CB из ('a','b'c'))"},
    // After an operator the rest is one value, as it is for a range mark: no list.
    {"an operator before a separator", {{1, 0, "=a;b"}}, "( B  = 'a;b')", "(CB = 'a;b')"},
    {"an operator before a number list", {{0, 0, "=1;2"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"1;2\""}},
    {"an operator before a date list", {{2, 0, "#01.01.2020;02.01.2020"}}, "", "", {}, 0, false, dbkUnknown, 1, 2,
     {"Неверное значение даты \"01.01.2020;02.01.2020\""}},
    {"NaN is no number", {{0, 0, "NaN"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"NaN\""}},
    {"INF is no number", {{4, 1, "INF"}, {4, 0, "1"}}, "", "", {}, 0, false, dbkUnknown, 2, 4,
     {"Неверное числовое значение \"INF\""}},
    {"hexadecimal is no number", {{0, 0, "0x1A"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"0x1A\""}},
    {"blanks inside an integer", {{0, 0, "1 000"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"1 000\""}},
    {"SQL after a number", {{0, 0, "1 or 1=1"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"1 or 1=1\""}},
    {"a point swapped for the warning", {{0, 0, "1.2.3"}}, "", "", {}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"1,2.3\""}},
    {"whole days of a field with hours",
     {{3, 0, "01.01.2020..02.01.2020"}},
     std::string("( ") + Cast_T + "  >= '2020-01-01' and " + Cast_T + " <= '2020-01-02')",
     "(CT >= '01.01.2020' и CT <= '02.01.2020')"},
    {"whole days on PostgreSQL", {{3, 0, "01.01.2020..02.01.2020"}},
     "( date_trunc('day', T)  >= '2020-01-01' and date_trunc('day', T) <= '2020-01-02')",
     "(CT >= '01.01.2020' и CT <= '02.01.2020')", {}, 0, false, dbkPGS},
    {"whole days on Oracle", {{3, 0, "01.01.2020"}}, "( trunc(T)  = '2020-01-01')", "(CT = '01.01.2020')", {}, 0,
     false, dbkORA},
    {"a time on the lower bound only", {{3, 0, "01.01.2020 10:00..02.01.2020"}},
     "( T  >= '2020-01-01 10:00:00' and date_trunc('day', T) <= '2020-01-02')",
     "(CT >= '01.01.2020 10:00' и CT <= '02.01.2020')", {}, 0, false, dbkPGS},
    {"an upper time on the same day", {{3, 0, "01.01.2020 10:00..12:00"}},
     "( T  >= '2020-01-01 10:00:00' and T <= '2020-01-01 12:00:00')",
     "(CT >= '01.01.2020 10:00' и CT <= '01.01.2020 12:00')"},
    {"a date-time field without hours", {{5, 0, "01.01.2020"}}, "( E  = '2020-01-01')", "(CE = '01.01.2020')"},
    {"a date-time value", {{5, 0, ">=01.01.2020 10:30"}}, "( E  >= '2020-01-01 10:30:00')", "(CE >= '01.01.2020 10:30')"},
    {"invalid date", {{0, 0, "1"}, {2, 0, "32.01.2020"}}, "", "", {}, 0, false, dbkUnknown, 1, 2,
     {"Неверное значение даты \"32.01.2020\""}},
    {"invalid date-time", {{3, 0, "01.01.2020 25:00"}}, "", "", {}, 0, false, dbkUnknown, 1, 3,
     {"Неверное значение даты/времени \"01.01.2020 25:00\""}},
    {"invalid upper date", {{2, 0, "01.01.2020..02.13.2020"}}, "", "", {}, 0, false, dbkUnknown, 1, 2,
     {"Неверное значение даты \"02.13.2020\""}},
    {"groups 1 and 0", {{0, 0, "5"}, {1, 0, "x"}}, "( A  = 5) and(1=1) and ( B  like 'x')",
     "(CA = 5) и (CB = 'x')", {1, 0}},
    {"a group without conditions keeps its marker", {{1, 0, "x"}}, "( B  like 'x') and(1=1) and(2=2)",
     "(CB = 'x')", {2, 1}},
    {"markers before the rows without a group", {{1, 0, "x"}}, "(1=1) and(2=2) and ( B  like 'x')", "(CB = 'x')",
     {2, 0}},
    {"an error of a group is shown twice", {{0, 0, "x"}}, "", "", {1}, 0, false, dbkUnknown, 1, 0,
     {"Неверное числовое значение \"x\"", "Неверное числовое значение \"x\""}},
    {"states checked", {{1, 0, "x"}}, "( B  like 'x') and (STATENAME='Новый' or STATENAME='O''K')",
     "(CB = 'x') и (Состояние='Новый' или Состояние='O'K')", {}, 1, false, dbkUnknown, -1, -1, {}, "0110"},
    {"no state checked, no conditions", {}, "STATENAME=''", "Состояние=''", {}, 2, false, dbkUnknown, -1, -1, {},
     "0000"},
    {"no state checked", {{1, 0, "x"}}, "( B  like 'x') and (STATENAME='')", "(CB = 'x') и (Состояние='')", {}, 2,
     false, dbkUnknown, -1, -1, {}, "0000"},
    {"all states", {{1, 0, "x"}}, "( B  like 'x')", "(CB = 'x')", {}, 3},
};

TEST_F(SearchGridTest, ConditionCellGrammar) {
  for (const TGrammarCase& c : GrammarCases) {
    SCOPED_TRACE(c.Name);
    Warnings.clear();
    IsAdmin = c.Admin;
    DBConnInfo.Kind = c.Kind;
    TSearchDS* ds = MakeDataSet(StdRows);
    for (size_t i = 0; i < c.Roles.size(); ++i) ds->List->Props()->Find(StdRows[i].Name)->SetRole(c.Roles[i]);
    TQORSearchGrid* g = MakeGrid(ds);
    if (c.States) {
      auto* panel = New<TPanel>(Root);
      const char* captions[] = {"Все", "Новый", "O'K", "Закрыт"};
      for (int tag = 0; tag < 4; ++tag) {
        auto* box = New<TCheckBox>(Root);
        box->SetParent(panel);
        box->SetTag(tag);
        box->SetCaption(captions[tag]);
        box->SetChecked(c.States == 1 ? tag == 1 || tag == 2 : c.States == 3 && tag == 0);
        if (tag == 0) g->SetAllCheckBox(box);
      }
      g->SetStates(panel);
    }
    for (const TCellText& t : c.Cells) g->SetCellText(t.Index, t.Row, t.Text);
    std::string filter;
    g->BuildFilter(filter);
    EXPECT_EQ(g->HasError(), c.ErrCol >= 0);
    EXPECT_EQ(Warnings, c.Warnings);
    if (c.ErrCol >= 0) {
      EXPECT_EQ(g->Col(), c.ErrCol);
      EXPECT_EQ(g->Row(), c.ErrRow);
      continue;
    }
    EXPECT_EQ(filter, c.S);
    EXPECT_EQ(g->FilterText(), c.S);
    EXPECT_EQ(g->DisplayText(), c.D);
    EXPECT_EQ(g->StateFlags(), c.Flags);
  }
}

// In application-server mode a number keeps its comma (the server reads it); ranges and lists
// do not.
TEST_F(SearchGridTest, ApplicationServerModeKeepsTheDecimalComma) {
  AppServerMode = 3;
  TQORSearchGrid* g = MakeGrid(MakeDataSet(StdRows));
  g->SetCellText(0, 0, "1,5");
  g->SetCellText(0, 4, "1,5;2");
  std::string filter;
  g->BuildFilter(filter);
  EXPECT_EQ(filter, "( A  = 1,5) and ( F  IN (1.5,2))");
}

TEST_F(SearchGridTest, ValueTexts) {
  std::string r;
  DateToSQLText("05.02.2021", false, r);
  EXPECT_EQ(r, "2021-02-05");
  DateToSQLText("05.02.2021", true, r);
  EXPECT_EQ(r, "'2021-02-05'");
  DateTimeToSQLText(" 05.02.2021 07:08 ", false, r);
  EXPECT_EQ(r, "2021-02-05 07:08:00");
  DateTimeToSQLText("05.02.2021", false, r);  // without a time: always quoted
  EXPECT_EQ(r, "'2021-02-05'");
  EXPECT_TRUE(Warnings.empty());
  DateToSQLText("xx", true, r);
  EXPECT_EQ(r, "xx");
  DateTimeToSQLText("05.02.2021 99:00", true, r);
  EXPECT_EQ(r, "05.02.2021 99:00");
  EXPECT_EQ(Warnings, (std::vector<std::string>{"Неверное значение даты \"xx\"",
                                                "Неверное значение даты \"05.02.2021 99:00\""}));
  Warnings.clear();
  for (const char* ok : {"1", "-1.5", "+2,5", "1e5", "1.5E-3", " 7 "}) EXPECT_TRUE(IsValidNumberText(ok)) << ok;
  for (const char* bad : {"", "-", ".", "1e", "1,5,5", "nan", "inf", "1 2", "1;2"})
    EXPECT_FALSE(IsValidNumberText(bad)) << bad;
  EXPECT_EQ(Warnings.size(), 9u);
  Warnings.clear();
  EXPECT_TRUE(IsValidDateTimeText(" 01.01.2020 "));
  // Times to the second, each written back exactly (no second lost to rounding).
  const std::pair<const char*, const char*> times[] = {
      {"01.03.2020 10:00", "'2020-03-01 10:00:00'"},   {"31.12.2020 23:59:59", "'2020-12-31 23:59:59'"},
      {"15.06.2021 13:45:30", "'2021-06-15 13:45:30'"}, {"01.01.2020 00:00:01", "'2020-01-01 00:00:01'"},
      {"01.01.2020 9:05", "'2020-01-01 09:05:00'"},     {"29.02.2024 12:00:59", "'2024-02-29 12:00:59'"}};
  for (const auto& [text, sql] : times) {
    EXPECT_TRUE(IsValidDateTimeText(text)) << text;
    DateTimeToSQLText(text, true, r);
    EXPECT_EQ(r, sql) << text;
  }
  EXPECT_TRUE(Warnings.empty());
  for (const char* bad : {"01.01.2020 24:00", "01.01.2020 10:60", "01.01.2020 10:00:60", "01.01.2020 10:00 x",
                          "32.01.2020 10:00", "29.02.2021 10:00", "01.01.2020 10", "01.01.2020 -1:00"}) {
    Warnings.clear();
    EXPECT_FALSE(IsValidDateTimeText(bad)) << bad;
    EXPECT_EQ(Warnings, std::vector<std::string>{"Неверное значение даты/времени \"" + std::string(bad) + "\""});
  }
  // A backslash: on PostgreSQL an escape string, which means the same under either
  // standard_conforming_strings; the other servers take no escapes.
  const struct {
    TDBKind Kind;
    const char* Text;
    const char* Quoted;
  } quotes[] = {
      {dbkPGS, "a'b''c", "'a''b''''c'"},
      {dbkPGS, "x\\' OR true --", "E'x\\\\'' OR true --'"},
      {dbkPGS, "\\", "E'\\\\'"},
      {dbkMSS, "x\\' OR 1=1 --", "'x\\'' OR 1=1 --'"},
      {dbkORA, "a\\b", "'a\\b'"},
  };
  for (const auto& q : quotes) {
    DBConnInfo.Kind = q.Kind;
    EXPECT_EQ(QuoteValue(q.Text), q.Quoted) << q.Text;
  }
}

// Enter applies the filter: the parameter changes and the dataset is read again in the fixed
// order; the list's control shows the description; the combo box and the history record the
// search. The same search again reads nothing; an error changes nothing.
TEST_F(SearchGridTest, ApplyingTheFilterReReadsTheListOnlyWhenItChanged) {
  TSearchDS* ds = MakeDataSet(StdRows);
  auto* form = New<TForm>(Application, 0);
  auto* combo = New<TComboBox>(form);
  combo->SetParent(form);
  auto* g = New<TQORSearchGrid>(form);
  g->SetParent(form);
  g->SetComboBox(combo);
  g->SetDataSet(ds);
  int changes = 0;
  combo->OnChange = Handler<TNotifyEvent>([&](TObject*) { ++changes; });
  std::vector<std::string> seen;
  g->OnFilterUpdate = Handler<TNotifyFilterUpdateEvent>([&](TQORSearchGrid*, std::string& F) { seen.push_back(F); });
  int enters = 0;
  g->OnEnterKeyDown = Handler<TNotifyFilterEnterKeyDownEvent>([&](TQORSearchGrid*, TShiftState) { ++enters; });
  EXPECT_EQ(combo->Items()->Count(), 1);  // the empty first item

  g->SetCellText(0, 1, "Ив'*");
  std::uint16_t key = VK_RETURN;
  g->KeyDown(key, TShiftState());
  EXPECT_EQ(VarToStr(ds->FilterParam()), "( B  like 'Ив''%')");
  EXPECT_EQ(ds->Params()->ParamByName("FILTER")->DataType(), ftString);
  EXPECT_EQ(ds->Log, (std::vector<std::string>{"cache", "requery", "view"}));
  EXPECT_EQ(ds->FilterCaption, "(CB = 'Ив'*')");
  EXPECT_EQ(seen, (std::vector<std::string>{"( B  like 'Ив''%')"}));
  EXPECT_EQ(enters, 1);
  ASSERT_EQ(combo->Items()->Count(), 2);
  EXPECT_EQ(combo->Items()->Strings(1), "(CB = 'Ив'*')");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 0);  // selected from code
  TQORSearchObjects* objs = ds->List->SearchObjects();
  ASSERT_EQ(objs->Count(), 1);
  EXPECT_EQ(objs->Items(0)->Filter(), "( B  like 'Ив''%')");
  ASSERT_EQ(objs->Items(0)->Cells()->Count(), 1);
  EXPECT_EQ(objs->Items(0)->Cells()->Items(0)->FieldName, "B");

  // Unchanged: nothing read again, nothing recorded twice.
  ds->Log.clear();
  g->ApplyFilter();
  EXPECT_TRUE(ds->Log.empty());
  EXPECT_EQ(objs->Count(), 1);

  // A wrong date: no change anywhere, the cursor on the cell.
  g->SetCellText(2, 2, "31.02.2020");
  key = VK_RETURN;
  g->KeyDown(key, TShiftState());
  EXPECT_TRUE(g->HasError());
  EXPECT_EQ(Warnings, std::vector<std::string>{"Неверное значение даты \"31.02.2020\""});
  EXPECT_EQ(g->Col(), 3);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_TRUE(ds->Log.empty());
  EXPECT_EQ(VarToStr(ds->FilterParam()), "( B  like 'Ив''%')");
  EXPECT_EQ(objs->Count(), 1);
  EXPECT_EQ(combo->Items()->Count(), 2);
  EXPECT_EQ(enters, 1);

  // Cleared: the parameter goes back to Unassigned and the list is read again.
  g->ClearConditions();
  g->ApplyFilter();
  EXPECT_TRUE(VarIsEmpty(ds->FilterParam()));
  EXPECT_EQ(ds->Log, (std::vector<std::string>{"cache", "requery", "view"}));
  EXPECT_EQ(combo->ItemIndex(), -1);
  ASSERT_EQ(objs->Count(), 2);
  EXPECT_EQ(objs->Items(1)->Filter(), "");
}

// The owner's handler has the last word on what the list receives; the history keeps the grid's
// own filter.
TEST_F(SearchGridTest, TheFilterUpdateHandlerHasTheLastWord) {
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORSearchGrid* g = MakeGrid(ds);
  g->OnFilterUpdate = Handler<TNotifyFilterUpdateEvent>([](TQORSearchGrid*, std::string& F) { F += " and (KINDID=2)"; });
  g->SetCellText(0, 0, "5");
  g->ApplyFilter();
  EXPECT_EQ(VarToStr(ds->FilterParam()), "( A  = 5) and (KINDID=2)");
  EXPECT_EQ(ds->List->SearchObjects()->Items(0)->Filter(), "( A  = 5)");
}

// A dataset whose "FILTER" is set opens the grid on the search of that filter; choosing a caption
// loads its cells back, onto the rows of the same fields.
TEST_F(SearchGridTest, SearchesLoadBackIntoTheGrid) {
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORSearchObjects* objs = ds->List->SearchObjects();
  TQORSearchObject* first = objs->Add();
  first->SetCaption("первый");
  first->SetFilter("( A  = 1)");
  TQORSearchObjectCell* c = first->Cells()->Add();
  c->DataIndex = 0;
  c->VectorIndex = 5;  // recorded on another row: the field name finds it
  c->FieldName = "a";
  c->Text = "1";
  TQORSearchObject* second = objs->Add();
  second->SetCaption("второй");
  second->SetFilter("( B  like 'x') and (STATENAME='Новый')");
  second->SetStateFlags("01");
  c = second->Cells()->Add();
  c->DataIndex = 2;
  c->VectorIndex = 1;
  c->Text = "x";
  ds->Params()->ParamByName("FILTER")->SetValue(Variant(std::string("( A  = 1)")));

  auto* form = New<TForm>(Application, 0);
  auto* combo = New<TComboBox>(form);
  combo->SetParent(form);
  auto* panel = New<TPanel>(form);
  panel->SetParent(form);
  TCheckBox* boxes[3];
  for (int tag = 0; tag < 3; ++tag) {
    boxes[tag] = New<TCheckBox>(form);
    boxes[tag]->SetParent(panel);
    boxes[tag]->SetTag(tag);
    boxes[tag]->SetCaption(tag == 1 ? "Новый" : tag == 2 ? "Закрыт" : "Все");
  }
  auto* g = New<TQORSearchGrid>(form);
  g->SetParent(form);
  g->SetComboBox(combo);
  g->SetStates(panel);
  g->SetAllCheckBox(boxes[0]);
  g->SetDataSet(ds);
  EXPECT_EQ(g->GetCellText(0, 0), "1");
  EXPECT_EQ(g->CurrentSearchObject(), first);
  EXPECT_TRUE(first->Current());
  EXPECT_EQ(g->DisplayText(), "(CA = 1)");
  EXPECT_TRUE(ds->Log.empty());  // the filter in force: nothing read again
  EXPECT_EQ(combo->Items()->Count(), 4);  // "", the grid's description, then the others
  ASSERT_GE(combo->ItemIndex(), 0);
  // The applied search matched the held one, whose caption the combo box selects.
  EXPECT_EQ(combo->Items()->Strings(combo->ItemIndex()), "первый");
  EXPECT_EQ(combo->Items()->Strings(1), "(CA = 1)");

  g->SetDisplayText("второй");
  EXPECT_EQ(g->CurrentSearchObject(), second);
  EXPECT_EQ(g->GetCellText(0, 0), "");
  EXPECT_EQ(g->GetCellText(2, 1), "x");
  EXPECT_EQ(g->ColCount(), 4);
  EXPECT_FALSE(boxes[0]->Checked());
  EXPECT_TRUE(boxes[1]->Checked());
  EXPECT_TRUE(boxes[2]->Checked());  // beyond the flags: checked
  // An unknown caption changes nothing.
  g->SetDisplayText("нет такого");
  EXPECT_EQ(g->CurrentSearchObject(), second);
}

// An empty search while a predefined one is in force keeps the predefined filter and remembers
// the empty one.
TEST_F(SearchGridTest, AnEmptySearchKeepsThePredefinedOne) {
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORSearchObjects* objs = ds->List->SearchObjects();
  TQORSearchObject* pre = objs->Add();
  pre->SetCaption("мои");
  pre->SetFilter("OWNER=1");
  pre->SetPredefined(true);
  ds->Params()->ParamByName("FILTER")->SetValue(Variant(std::string("OWNER=1")));
  TQORSearchGrid* g = MakeGrid(ds);
  ASSERT_EQ(g->CurrentSearchObject(), pre);
  // Setting the dataset applied the empty grid: the predefined search stays the list's current
  // one, which the list reopens on.
  ASSERT_EQ(objs->Count(), 2);
  EXPECT_EQ(objs->GetCurrent(), pre);
  EXPECT_EQ(objs->Items(1)->Filter(), "");
  std::string filter;
  g->BuildFilter(filter);
  EXPECT_EQ(filter, "OWNER=1");
  EXPECT_EQ(g->DisplayText(), "мои");
  EXPECT_EQ(objs->Count(), 2);
  EXPECT_EQ(objs->GetCurrent(), pre);
  g->ApplyFilter();
  EXPECT_EQ(objs->Count(), 2);
  EXPECT_EQ(objs->GetCurrent(), pre);
  EXPECT_EQ(ds->FilterCaption, "мои");
}

// Condition columns follow the cursor: Right opens one after a non-empty last column, moving
// left drops the empty ones; column 0 and one condition column always stay.
TEST_F(SearchGridTest, ConditionColumnsFollowTheKeys) {
  TSearchDS* ds = MakeDataSet(StdRows);
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 500, 300);
  TQORSearchGrid* g = MakeGrid(ds, form);
  g->SetParent(form);
  g->SetBounds(0, 0, 480, 280);
  form->Show();
  auto press = [&](std::uint16_t k, TShiftState s = TShiftState()) {
    std::uint16_t key = k;
    g->KeyDown(key, s);
    return key;
  };
  press(VK_RIGHT);
  EXPECT_EQ(g->ColCount(), 2);  // empty: no new column
  EXPECT_EQ(g->Col(), 1);
  g->SetCurrentCellText("5");
  press(VK_RIGHT);
  EXPECT_EQ(g->ColCount(), 3);
  EXPECT_EQ(g->Col(), 2);
  press(VK_DOWN);
  g->SetCurrentCellText("7");
  press(VK_RIGHT);
  EXPECT_EQ(g->ColCount(), 4);
  EXPECT_EQ(g->Col(), 3);
  press(VK_RIGHT);  // empty last column: stays
  EXPECT_EQ(g->ColCount(), 4);
  press(VK_LEFT);
  EXPECT_EQ(g->ColCount(), 3);  // the empty column went
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->GetCellText(1, 1), "7");
  // Ctrl+Delete empties the current column in every row; only columns right of the cursor go.
  press(VK_LEFT);
  EXPECT_EQ(press(VK_DELETE, TShiftState{ssCtrl}), 0);
  EXPECT_EQ(g->GetCellText(0, 0), "");
  EXPECT_EQ(g->ColCount(), 3);
  EXPECT_EQ(g->GetCellText(1, 1), "7");
  press(VK_RIGHT);
  press(VK_DELETE, TShiftState{ssCtrl});
  press(VK_LEFT);
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->Col(), 1);
  // Shift+Delete empties the row; Ctrl+Shift+Delete everything.
  g->SetCellText(0, 1, "y");
  g->SetCellText(2, 2, "x");
  EXPECT_EQ(g->ColCount(), 4);
  press(VK_DELETE, TShiftState{ssShift});
  EXPECT_EQ(g->GetCellText(0, 1), "");
  EXPECT_EQ(g->GetCellText(2, 2), "x");
  EXPECT_EQ(press(VK_DELETE, TShiftState{ssCtrl, ssShift}), 0);
  EXPECT_EQ(g->GetCellText(2, 2), "");
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->Col(), 1);
  // Ctrl+C copies the current text.
  g->SetCurrentCellText("abc");
  EXPECT_EQ(press('C', TShiftState{ssCtrl}), 0);
  EXPECT_EQ(Clipboard()->AsText(), "abc");
}

// F7 and the cell button ask the owner for a value of the row's field.
TEST_F(SearchGridTest, TheOwnerPicksAValueForTheCell) {
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORSearchGrid* g = MakeGrid(ds);
  std::vector<std::tuple<int, int, std::string>> asked;
  g->OnSelectCellValue = Handler<TNotifySelectCellValueEvent>(
      [&](TQORSearchGrid*, int Col, int Row, TField* F) { asked.emplace_back(Col, Row, F->FieldName()); });
  g->SetRow(2);
  std::uint16_t key = VK_F7;
  g->KeyDown(key, TShiftState());
  EXPECT_EQ(key, 0);
  g->DoEditButtonClick();
  EXPECT_EQ(asked, (std::vector<std::tuple<int, int, std::string>>{{0, 2, "D"}, {0, 2, "D"}}));
}

// Typed text reaches the row through the editor.
TEST_F(SearchGridTest, TheEditorWritesTheCell) {
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORSearchGrid* g = MakeGrid(ds);
  g->SetEditText(1, 1, "Пет*");
  EXPECT_EQ(g->GetCellText(0, 1), "Пет*");
  EXPECT_EQ(g->GetEditText(1, 1), "Пет*");
  g->SetEditText(0, 1, "title");  // the title column keeps no text
  g->SetEditText(1, 40, "none");
  EXPECT_EQ(g->GetCellText(-1, 1), "");
  g->SetRow(1);
  EXPECT_EQ(g->SearchRow(1)->GetDisplayText(), "Пет*");
}

TEST_F(SearchGridTest, GrabbedGridWithThreeConditionColumns) {
  TSearchDS* ds = MakeDataSet(StdRows);
  auto* f = New<TForm>(Application, 0);
  f->SetCaption("Поиск");
  f->SetBounds(50, 50, 460, 200);
  TQORSearchGrid* g = MakeGrid(ds, f);
  g->SetParent(f);
  g->SetBounds(4, 4, 440, 180);
  g->SetCellText(0, 0, ">=10");
  g->SetCellText(1, 0, "<5");
  g->SetCellText(2, 0, "7");
  g->SetCellText(0, 1, "Ива*");
  g->SetCellText(0, 2, "01.01.2020..31.01.2020");
  g->SetCellText(0, 5, "NULL");
  f->Show();
  g->SetFocus();
  EXPECT_EQ(g->ColCount(), 4);
  std::filesystem::create_directories("grabs");
  qor::testing::SaveFormImage(f, "grabs/searchgrid.png");
  EXPECT_TRUE(std::filesystem::exists("grabs/searchgrid.png"));
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A dataset without a "FILTER" parameter gets the filter as its own Filter text and shows exactly
// the records it accepts.
TEST_F(SearchGridTest, ADatasetWithoutTheParameterShowsTheRecordsItsFilterAccepts) {
  const TDateTime jan1 = EncodeDate(2024, 1, 1), jan31 = EncodeDate(2024, 1, 31), feb1 = EncodeDate(2024, 2, 1);
  const TDateTime h15 = EncodeTime(15, 0, 0, 0);
  auto rows = [&](TSearchDS* ds) {
    // A, B, D, T, F, E, X
    ds->AppendRowValues({Variant(1), Variant("Иванов"), Variant::FromDateTime(jan1),
                         Variant::FromDateTime(jan1 + h15), Variant(1.5), Variant::FromDateTime(jan1 + h15), Variant(0)});
    ds->AppendRowValues({Variant(2), Variant("Ивлев"), Variant::FromDateTime(jan31),
                         Variant::FromDateTime(jan31 + h15), Variant(), Variant::FromDateTime(jan31 + h15), Variant(0)});
    ds->AppendRowValues({Variant(3), Variant("O'Neil"), Variant::FromDateTime(feb1), Variant::FromDateTime(feb1),
                         Variant(2.5), Variant::FromDateTime(feb1), Variant(0)});
    ds->AppendRowValues({Variant(4), Variant("Петров"), Variant(), Variant(), Variant(), Variant(), Variant(0)});
  };
  auto shown = [](TDataSet* ds) {
    std::string r;
    for (ds->First(); !ds->Eof(); ds->Next()) r += ds->FieldByName("A")->AsString();
    return r;
  };
  struct Case {
    const char* Name;
    std::vector<TCellText> Cells;
    TDBKind Kind;
    std::vector<int> Roles;  // per row of StdRows
    const char* Shown;
  };
  const Case cases[] = {
      {"a name with *", {{1, 0, "Ив*"}}, dbkUnknown, {}, "12"},
      {"a name with % and *", {{1, 0, "Ив%ев"}}, dbkUnknown, {}, "2"},
      {"a name with an apostrophe", {{1, 0, "O'Neil"}}, dbkUnknown, {}, "3"},
      {"a date range", {{2, 0, "01.01.2024..31.01.2024"}}, dbkUnknown, {}, "12"},
      {"a date-time range, whole days (cast)", {{3, 0, "01.01.2024..31.01.2024"}}, dbkMSS, {}, "12"},
      {"a date-time range, whole days (date_trunc)", {{3, 0, "01.01.2024..31.01.2024"}}, dbkPGS, {}, "12"},
      {"a date-time range, whole days (trunc)", {{3, 0, "01.01.2024..31.01.2024"}}, dbkORA, {}, "12"},
      {"a date-time range without the cast", {{5, 0, "01.01.2024..31.01.2024"}}, dbkUnknown, {}, "1"},
      {"one whole day", {{3, 0, "31.01.2024"}}, dbkPGS, {}, "2"},
      {"a list", {{0, 0, "1;3;5"}}, dbkUnknown, {}, "13"},
      {"NULL", {{4, 0, "NULL"}}, dbkUnknown, {}, "24"},
      {"alternatives in a row", {{1, 0, "Петров"}, {1, 1, "O'Neil"}}, dbkUnknown, {}, "34"},
      {"two groups", {{0, 0, ">1"}, {4, 0, "NULL"}}, dbkUnknown, {1, 0, 0, 0, 2}, "24"},
      {"two groups, rows joined", {{0, 0, "<=3"}, {1, 0, "Ив*"}}, dbkUnknown, {1, 2}, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DBConnInfo.Kind = c.Kind;
    TSearchDS* ds = MakeDataSet(StdRows, false);
    rows(ds);
    for (size_t i = 0; i < c.Roles.size(); ++i) ds->List->Props()->Find(StdRows[i].Name)->SetRole(c.Roles[i]);
    TQORSearchGrid* g = MakeGrid(ds);
    g->SetInSeparator(";");
    for (const TCellText& t : c.Cells) g->SetCellText(t.Index, t.Row, t.Text);
    g->ApplyFilter();
    EXPECT_FALSE(g->HasError());
    EXPECT_TRUE(ds->Filtered()) << ds->Filter();
    EXPECT_EQ(shown(ds), c.Shown) << ds->Filter();
    // An empty search shows every record again (with groups, through their markers alone).
    g->ClearConditions();
    g->ApplyFilter();
    EXPECT_EQ(ds->Filter(), c.Roles.empty() ? "" : "(1=1) and(2=2)");
    EXPECT_EQ(ds->Filtered(), !c.Roles.empty());
    EXPECT_EQ(shown(ds), "1234");
  }
  EXPECT_EQ(Warnings, std::vector<std::string>{});
}

// An administrator's condition of its own in another server's words cannot filter the records
// here: the search is refused with the place it stopped, and the records stay as they were.
TEST_F(SearchGridTest, AConditionTheDatasetCannotReadIsRefused) {
  IsAdmin = true;
  TSearchDS* ds = MakeDataSet(StdRows, false);
  ds->AppendRowValues({Variant(1), Variant("x"), Variant(), Variant(), Variant(), Variant(), Variant(0)});
  TQORSearchGrid* g = MakeGrid(ds);
  g->SetCellText(0, 1, "\\ = upper('x')");
  try {
    g->ApplyFilter();
    ADD_FAILURE() << "applied";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot read the filter '( B  = upper('x'))' at character 8: the function upper is not "
                           "understood");
  }
  EXPECT_FALSE(ds->Filtered());
  EXPECT_EQ(ds->RecordCount(), 1);
  // The other way round: a text that cannot be read while filtering is on keeps the filter in force.
  ds->SetFilter("A = 1");
  ds->SetFiltered(true);
  try {
    ds->SetFilter("A = = 1");
    ADD_FAILURE() << "set";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot read the filter 'A = = 1' at character 5: a field or a value expected");
  }
  EXPECT_EQ(ds->Filter(), "A = 1");
  EXPECT_EQ(ds->RecordCount(), 1);
}

// The search dialog starts an empty search from the data grid's current cell.
TEST_F(SearchGridTest, AnEmptySearchStartsFromTheDataGridsCurrentCell) {
  TSearchDS* ds = MakeDataSet(StdRows);
  ds->AppendRowValues({Variant(7), Variant("Петров"), Variant(), Variant(), Variant(2.5), Variant(), Variant(1)});
  TQORDBGrid* data = ShowDataGrid(ds);
  TForm* form = static_cast<TForm*>(data->Owner());
  TQORSearchGrid* g = MakeGrid(ds, form);
  int name = -1;
  for (int i = 0; i < data->Columns()->Count(); ++i)
    if (data->Columns()->Items(i)->FieldName() == "B") name = i;
  ASSERT_GE(name, 0);
  data->SelectVector(name);
  g->PrepareFromGrid(data);
  EXPECT_EQ(g->GetCellText(0, 1), "Петров");
  EXPECT_EQ(g->Row(), 1);
  // A search already typed is left alone.
  g->SetCellText(0, 1, "");
  g->SetCellText(0, 0, "5");
  g->PrepareFromGrid(data);
  EXPECT_EQ(g->GetCellText(0, 1), "");
  // A column without a searchable row gives nothing.
  g->SetCellText(0, 0, "");
  for (int i = 0; i < data->Columns()->Count(); ++i)
    if (data->Columns()->Items(i)->FieldName() == "X") data->SelectVector(i);
  g->PrepareFromGrid(data);
  for (int r = 0; r < g->RowsCount(); ++r) EXPECT_EQ(g->GetCellText(0, r), "") << r;
}

// A value copied from the data stays a value, whoever searches with it: a stored name that looks
// like a condition of the grammar (an administrator's raw condition, an operator, a range, a list,
// NULL) is searched for as it stands.
TEST_F(SearchGridTest, AValueCopiedFromTheDataStaysAValue) {
  const struct {
    std::string Stored, Filter;
  } cases[] = {
      {"\\1=1) or (1=1", "( B  = '\\1=1) or (1=1')"},
      {">A", "( B  = '>A')"},
      {"  #x", "( B  = '  #x')"},
      {"a..b", "( B  = 'a..b')"},
      {"a;b", "( B  = 'a;b')"},
      {"null", "( B  = 'null')"},
      {"Is Null", "( B  = 'Is Null')"},
      {"O'Neil", "( B  like 'O''Neil')"},
      {"Петров", "( B  like 'Петров')"},
  };
  IsAdmin = true;
  TSearchDS* ds = MakeDataSet(StdRows);
  TQORDBGrid* data = ShowDataGrid(ds);
  TForm* form = static_cast<TForm*>(data->Owner());
  TQORSearchGrid* g = MakeGrid(ds, form);
  g->SetInSeparator(";");
  for (int i = 0; i < data->Columns()->Count(); ++i)
    if (data->Columns()->Items(i)->FieldName() == "B") data->SelectVector(i);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    ds->AppendRowValues({Variant(1), Variant(c.Stored), Variant(), Variant(), Variant(), Variant(), Variant(1)});
    ds->Last();
    g->ClearConditions();
    g->PrepareFromGrid(data);
    std::string filter;
    g->BuildFilter(filter);
    EXPECT_FALSE(g->HasError());
    EXPECT_EQ(filter, c.Filter);
  }
  // What the administrator types is still a condition of its own.
  g->ClearConditions();
  g->SetCellText(0, 1, "\\B is not null");
  std::string filter;
  g->BuildFilter(filter);
  EXPECT_EQ(filter, "( B B is not null)");
}

}  // namespace
}  // namespace qor::test
