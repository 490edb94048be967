#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "controls/qordbgrids.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/db/memds.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"

namespace qor::test {
namespace {

class PublishedGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::testing::ResetApplication();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 640, 300);
    DS = New<TMemDataSet>(Form);
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
  }
  void TearDown() override { qor::testing::ResetApplication(); }
  void Open(std::initializer_list<std::pair<const char*, TFieldType>> fields) {
    for (auto& [name, type] : fields) DS->FieldDefs()->Add(name, type, type == ftString ? 20 : 0);
    DS->CreateDataSet();
    DS->Append();
    DS->Post();
  }
  template <class G>
  G* Place() {
    auto* g = New<G>(Form);
    g->SetParent(Form);
    g->SetBounds(0, 0, 600, 260);
    g->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
    return g;
  }
  // The captions of an extended-title level, with each title's span.
  static std::vector<std::pair<std::string, int>> Level(TQORDBGrid* g, int level) {
    std::vector<std::pair<std::string, int>> out;
    TExtendedTitles* et = g->ExtendedTitles();
    for (int i = 0; i <= et->TitleCount(level); ++i) out.emplace_back(et->Title(level, i)->Caption, et->Title(level, i)->SubCount);
    return out;
  }

  TForm* Form = nullptr;
  TMemDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
};

using Titles = std::vector<std::pair<std::string, int>>;

// Titles as the dictionary writes them: a "-" field stands over the fields before it, a title
// right after titles over those titles; columns under no title keep cells over every level.
TEST_F(PublishedGrids, MultiLevelTitlesFromTheLayout) {
  Open({{"ID", ftInteger}, {"CITY", ftString}, {"STREET", ftString}, {"PHONE", ftString}});
  auto* g = Place<TQORDBGrid>();
  auto build = [&](const std::vector<TTitleLayoutItem>& layout) {
    g->BeginVectorsUpdate();
    const int levels = BuildLayoutTitles(g, layout);
    g->EndVectorsUpdate();
    return levels;
  };
  const std::vector<TTitleLayoutItem> layout{{"CITY", "Город"},   {"STREET", "Улица"},     {"-1C", "Адрес"},
                                             {"PHONE", "Телефон"}, {"-2C", "Контакт"}, {"ID", "Номер"}};
  EXPECT_EQ(build(layout), 1);
  EXPECT_EQ(g->FixedRecordCount(), 2);
  EXPECT_EQ(Level(g, 0), (Titles{{"", 1}, {"Адрес", 2}, {"Контакт", 1}}));

  std::vector<TTitleLayoutItem> upper = layout;
  upper.insert(upper.begin() + 5, {"-3C", "Клиент и связь"});
  EXPECT_EQ(build(upper), 2);
  EXPECT_EQ(g->FixedRecordCount(), 3);
  EXPECT_EQ(Level(g, 0), (Titles{{"", 1}, {"Адрес", 2}, {"Контакт", 1}}));
  EXPECT_EQ(Level(g, 1), (Titles{{"", 1}, {"Клиент и связь", 2}}));
  // The title line stays under the levels through a relayout.
  g->LayoutChanged();
  EXPECT_EQ(g->FixedRecordCount(), 3);
  std::filesystem::create_directories("grabs");
  qor::testing::SaveFormImage(Form, "grabs/dbgrid_titles.png");

  // A layout without titles builds no levels.
  EXPECT_EQ(build({{"ID", ""}, {"CITY", ""}}), 0);
  EXPECT_EQ(g->FixedRecordCount(), 1);
}

// Each line break of a title's caption adds a level over the title, without a caption of its own:
// the title's cell takes it in, so that every line of the caption has its room. Titles beside it
// without a break grow up over the level too.
TEST_F(PublishedGrids, LineBreaksInATitleAddLevelsOverIt) {
  Open({{"ID", ftInteger}, {"CITY", ftString}, {"STREET", ftString}, {"PHONE", ftString}});
  auto* g = Place<TQORDBGrid>();
  const struct {
    const char* Name;
    std::vector<TTitleLayoutItem> Layout;
    int Levels;
    std::vector<Titles> Expected;  // level by level
  } cases[] = {
      {"one line", {{"CITY", ""}, {"STREET", ""}, {"-1C", "Контакт"}}, 1, {{{"", 1}, {"Контакт", 2}, {"", 1}}}},
      {"one break",
       {{"CITY", ""}, {"STREET", ""}, {"-1C", "Контакт\rклиента"}},
       2,
       {{{"", 1}, {"Контакт\rклиента", 2}, {"", 1}}, {{"", 1}, {"", 1}, {"", 1}}}},
      {"CR LF is one break",
       {{"CITY", ""}, {"STREET", ""}, {"-1C", "Контакт\r\nклиента"}},
       2,
       {{{"", 1}, {"Контакт\r\nклиента", 2}, {"", 1}}, {{"", 1}, {"", 1}, {"", 1}}}},
      {"two breaks beside a title without",
       {{"CITY", ""}, {"STREET", ""}, {"-1C", "А\rБ\rВ"}, {"PHONE", ""}, {"-2C", "Телефон"}},
       3,
       {{{"", 1}, {"А\rБ\rВ", 2}, {"Телефон", 1}}, {{"", 1}, {"", 1}, {"", 1}}, {{"", 1}, {"", 1}, {"", 1}}}},
      // The upper title stands over the continuation of the lower one.
      {"a break under an upper title",
       {{"CITY", ""}, {"STREET", ""}, {"-1C", "Адрес\rклиента"}, {"-2C", "Клиент"}},
       3,
       {{{"", 1}, {"Адрес\rклиента", 2}, {"", 1}}, {{"", 1}, {"", 1}, {"", 1}}, {{"", 1}, {"Клиент", 1}, {"", 1}}}},
  };
  for (const auto& c : cases) {
    g->BeginVectorsUpdate();
    EXPECT_EQ(BuildLayoutTitles(g, c.Layout), c.Levels) << c.Name;
    g->EndVectorsUpdate();
    EXPECT_EQ(g->FixedRecordCount(), c.Levels + 1) << c.Name;
    for (int l = 0; l < int(c.Expected.size()); ++l) EXPECT_EQ(Level(g, l), c.Expected[std::size_t(l)]) << c.Name << " level " << l;
  }
  // What a user sees: the two lines of "Контакт клиента" over CITY and STREET in one cell of two
  // rows, the columns' own titles under it.
  g->BeginVectorsUpdate();
  BuildLayoutTitles(g, {{"CITY", ""}, {"STREET", ""}, {"-1C", "Контакт\rклиента"}, {"PHONE", ""}, {"-2C", "Телефон"}});
  g->EndVectorsUpdate();
  qor::testing::ProcessEvents();
  std::filesystem::create_directories("grabs");
  qor::testing::SaveFormImage(Form, "grabs/dbgrid_titles_breaks.png");
  // No grid line between the two rows of the title's cell.
  const TRect top = g->CellRect(g->VectorToLine(1), 0), low = g->CellRect(g->VectorToLine(1), 1);
  ASSERT_EQ(top.Bottom + g->GridLineWidth(), low.Top);
  QImage img = qor::testing::GrabForm(Form);
  const int x = g->Left() + (top.Left + top.Right) / 2 + 30, y = g->Top() + top.Bottom;
  EXPECT_EQ(img.pixelColor(x, y - 3), img.pixelColor(x, y)) << "a line splits the title's cell";
}

// A group title shows over the columns of its span that show, with the face and ink of a title:
// centred over what shows of them, also when the span runs past the grid's right edge; hidden
// columns take no room in it.
TEST_F(PublishedGrids, AGroupTitleShowsOverTheShownPartOfItsSpan) {
  Open({{"ID", ftInteger}, {"CITY", ftString}, {"STREET", ftString}, {"PHONE", ftString}});
  auto* g = Place<TQORDBGrid>();
  g->BeginVectorsUpdate();
  BuildLayoutTitles(g, {{"CITY", "Город"},
                        {"STREET", "Улица"},
                        {"-1C", "Адрес"},
                        {"PHONE", "Телефон"},
                        {"-2C", "Контакт"},
                        {"-3C", "Клиент и связь"},
                        {"ID", "Номер"}});
  g->EndVectorsUpdate();
  ASSERT_EQ(g->FixedRecordCount(), 3);
  ASSERT_EQ(g->Columns()->Items(1)->FieldName(), "CITY");
  g->SetWidth(440);  // narrower than the columns from CITY on, wide enough for those from STREET on
  const int city = g->VectorToLine(1), street = city + 1;
  // Row 0 holds "Клиент и связь" (over CITY, STREET and PHONE), row 1 "Адрес" (over CITY and
  // STREET), row 2 the columns' own titles, whose face the levels share.
  bool cut = false;  // "Адрес" runs past the grid's right edge
  auto look = [&](const std::string& grab, bool clipped) {
    qor::testing::ProcessEvents();
    QImage img = qor::testing::GrabForm(Form);
    std::filesystem::create_directories("grabs");
    img.save(("grabs/dbgrid_titles_" + grab + ".png").c_str());
    auto at = [&](int x, int y) { return img.pixelColor(g->Left() + x, g->Top() + y); };
    std::vector<std::string> faults;
    cut = false;
    for (int row = 0; row < 2; ++row) {
      const std::string name = "row " + std::to_string(row);
      // The shown cells of the span.
      int left = INT_MAX, right = INT_MIN, top = 0, bottom = 0, width = -g->GridLineWidth();
      for (int col = city; col < city + (row == 0 ? 3 : 2); ++col) {
        const TRect r = g->CellRect(col, row);
        if (r.Width() <= 0) continue;
        left = std::min(left, r.Left);
        right = std::max(right, r.Right);
        width += g->ColWidths(col) + g->GridLineWidth();
        top = r.Top;
        bottom = r.Bottom;
        const TRect own = g->CellRect(col, 2);
        if (at(r.Right - 4, r.Top + 3) != at(own.Right - 4, own.Top + 3))
          faults.push_back(name + " has not the title's face");
      }
      if (left > right) {
        faults.push_back(name + " not shown");
        continue;
      }
      int inkLeft = INT_MAX, inkRight = INT_MIN;
      for (int y = top + 2; y < bottom - 2; ++y)
        for (int x = left; x < right - 2; ++x)
          if (qGray(at(x, y).rgb()) < 100) {
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
          }
      // The cells are cut at the grid's edge: the middle of what shows.
      const int inkMiddle = (inkLeft + inkRight) / 2, spanMiddle = (left + right) / 2;
      if (row == 1 && right - left < width) cut = true;
      if (inkLeft > inkRight) {
        faults.push_back(name + " has no caption");
      } else if (!clipped && row == 1 && std::abs(inkMiddle - spanMiddle) > 3) {
        faults.push_back(name + " is not centred over its shown columns: " + std::to_string(inkMiddle) + " for " +
                         std::to_string(spanMiddle));
      }
    }
    return faults;
  };
  struct Case {
    std::string grab;
    int hidden;  // the vector hidden, -1 for none
    int frozen;  // the grid's frozen data columns
    int leftCol;
    int width = 440;
  };
  // "Адрес" cut at the grid's edge a third into STREET, as the clients' address at 1,280 pixels.
  const int cutWidth = g->CellRect(street, 2).Left + g->ColWidths(street) / 3 + 2 * g->GridLineWidth();
  const Case cases[] = {
      {"start", -1, 0, city - 1},  // "Адрес" runs past the grid's edge
      {"scrolled", -1, 0, street},  // ID and CITY scroll off
      {"first_hidden", 1, 0, city - 1},
      {"second_hidden", 2, 0, city - 1},
      // ID and CITY stay, STREET scrolls off: the titles over CITY take in nothing of STREET.
      {"frozen_scrolled", -1, 2, street + 1},
      {"cut", -1, 0, city - 1, cutWidth},
  };
  for (const Case& c : cases) {
    g->SetWidth(c.width);
    for (int i = 0; i < 4; ++i) g->Columns()->Items(i)->SetVisible(i != c.hidden);
    g->SetFixedDataVecs(c.frozen);
    g->SetLeftCol(c.leftCol);
    ASSERT_EQ(g->LeftCol(), c.leftCol) << c.grab;
    EXPECT_EQ(look(c.grab, g->CellRect(city, 0).Width() <= 0), std::vector<std::string>{}) << c.grab;
    if (c.width != 440) {
      EXPECT_TRUE(cut) << c.grab;
    }
  }
}

TEST_F(PublishedGrids, FilePathColumnsOfferTheEllipsis) {
  Open({{"FILEPATH_DOC", ftString}, {"DOC_FILEPATH", ftString}, {"filepath", ftString}, {"FILEPATHNO", ftInteger}});
  auto* g = Place<TQORDBGrid>();
  const std::vector<bool> expected{true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IsFilePathVector(g, g->Columns()->Items(i)), expected[std::size_t(i)]) << i;
  EXPECT_TRUE(g->HasEditButton(0));
  EXPECT_FALSE(g->HasEditButton(1));
  g->SetReadOnly(true);
  EXPECT_FALSE(g->HasEditButton(0));
  g->SetReadOnly(false);
  g->SetOptions(g->Options() - TQORDBGridOptions{dgEditing});
  EXPECT_FALSE(g->HasEditButton(0));
}

TEST(ObjGridOptions, Mapping) {
  struct Case {
    TGridOptions grid;
    TQORDBGridOptions db;
  };
  const Case cases[] = {
      {{goVertLine, goEditing}, {dgColLines, dgEditing}},
      {{goFixedVertLine}, {dgColLines}},
      {{goFixedHorzLine, goHorzLine}, {dgRowLines}},
      {{goColSizing}, {dgColumnResize}},
      {{goColMoving}, {dgColumnResize}},
      {{goTabs, goRowSelect, goAlwaysShowEditor}, {dgTabs, dgRowSelect, dgAlwaysShowEditor}},
      {{goRangeSelect, goRowSizing, goThumbTracking}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TQORObjGrid::MapGridOptions(c.grid).Bits(), c.db.Bits()) << c.grid.Bits();
}

// The platform options replace the grid's; dgTitles follows FirstColWidth; ConfirmDelete drops the
// indicator.
TEST_F(PublishedGrids, ObjGridOptions) {
  Open({{"ID", ftInteger}, {"NAME", ftString}});
  auto* g = Place<TQORObjGrid>();
  g->SetObjOptions({goVertLine, goEditing});
  EXPECT_EQ(g->Options(), (TQORDBGridOptions{dgColLines, dgEditing}));
  g->SetFirstColWidth(80);
  g->SetObjOptions({goHorzLine});
  EXPECT_EQ(g->Options(), (TQORDBGridOptions{dgRowLines, dgTitles}));
  g->SetOptions(g->Options() + TQORDBGridOptions{dgIndicator});
  g->SetConfirmDelete(true);
  EXPECT_TRUE(g->ConfirmDelete());
  EXPECT_FALSE(g->Options().Contains(dgIndicator));
  g->SetConfirmDelete(false);
  EXPECT_FALSE(g->ConfirmDelete());
  EXPECT_EQ(g->DBOptions(), g->Options());
}

// Form texts place the three grids; a stored object grid's platform Options load through the
// mapping and write back as one Options line.
TEST_F(PublishedGrids, FormTexts) {
  for (const char* name : {"TQORDBGrid", "TQORDBRecGrid", "TQORObjGrid"}) EXPECT_NE(GetClass(name), nullptr) << name;
  Open({{"ID", ftInteger}, {"NAME", ftString}});
  const std::string text =
      "object F: TForm\n"
      "  object List: TQORDBGrid\n"
      "    Left = 0\n    Top = 0\n    Width = 300\n    Height = 120\n"
      "    FixedDataVecs = 1\n"
      "  end\n"
      "  object Card: TQORDBRecGrid\n"
      "    Left = 0\n    Top = 130\n    Width = 300\n    Height = 120\n"
      "    SecondColWidth = 90\n"
      "  end\n"
      "  object Obj: TQORObjGrid\n"
      "    Left = 310\n    Top = 0\n    Width = 300\n    Height = 120\n"
      "    Options = [goVertLine, goEditing]\n"
      "  end\n"
      "end\n";
  TAutoFree<TForm> form(New<TForm>(nullptr, 0));
  ReadComponentFromText(text, form.get());
  auto* list = Cast<TQORDBGrid>(form->FindComponent("List"));
  auto* card = Cast<TQORDBRecGrid>(form->FindComponent("Card"));
  auto* obj = Cast<TQORObjGrid>(form->FindComponent("Obj"));
  ASSERT_TRUE(list && card && obj);
  EXPECT_EQ(list->FixedDataVecs(), 1);
  EXPECT_EQ(card->SecondColWidth(), 90);
  EXPECT_EQ(obj->Options(), (TQORDBGridOptions{dgColLines, dgEditing}));
  const std::string written = WriteComponentToText(obj);
  std::size_t lines = 0;
  for (std::size_t p = written.find("Options ="); p != std::string::npos; p = written.find("Options =", p + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << written;
  EXPECT_EQ(written.find("DBOptions"), std::string::npos) << written;
}

}  // namespace
}  // namespace qor::test
