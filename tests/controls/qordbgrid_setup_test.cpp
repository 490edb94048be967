#include <gtest/gtest.h>

#include <map>

#include "controls/qordbgrids.h"
#include "core/qorcls.h"
#include "data/qoraccessobj.h"
#include "data/qordblists.h"
#include "data/qorgridsetup.h"
#include "data/qorusersetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/typinfo.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "platform/classes/registry.h"
#include "tests/controls/accessfakes.h"
#include "tests/testing/handlers.h"

namespace qor::test {
namespace {

constexpr std::int32_t GridNumberCondition = -45160;

// A grid over an in-memory list bound to a dictionary list "клиенты" whose fields each have a
// property control; the dictionary keeps grid setups when it holds the setups' own list.
class DBGridSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::testing::ResetApplication();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 700, 300);
    Dict = New<TQORDescList>(nullptr);
    List = Dict->AddListDesc("клиенты");
    DS = New<TMemDataSet>(Form);
    for (const char* f : {"ID", "NAME", "CODE", "PHONE"})
      DS->FieldDefs()->Add(f, std::string(f) == "ID" ? ftInteger : ftString, 20);
    DS->CreateDataSet();
    for (int i = 1; i <= 4; ++i)
      DS->AppendRowValues({Variant(i), Variant("Клиент " + std::to_string(i)), Variant("К" + std::to_string(i)),
                           Variant("7900" + std::to_string(i))});
    DS->First();
    Ctl = TListControl::Create(DS);
    Ctl->SetDescList(Dict);
    Ctl->Bind("клиенты");
    for (const char* f : {"ID", "NAME", "CODE", "PHONE"}) Control(f);
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
  }
  void TearDown() override {
    RootAppIntf = nullptr;
    Form->Hide();
    FreeAndNil(Grid);
    FreeAndNil(DS);
    FreeAndNil(Dict);
    qor::testing::ResetApplication();
  }
  TPropControl* Control(const std::string& Field) {
    if (auto it = Controls.find(Field); it != Controls.end()) return it->second;
    TPropDesc* d = List->Props()->FindOrAdd(Field);
    auto* pc = TFieldControl::CreateFieldControl<TPropControl>(Ctl, DS->FieldByName(Field));
    pc->SetObjectDesc(d);
    return Controls[Field] = pc;
  }
  template <class G = TQORDBGrid>
  G* Show() {
    auto* g = New<G>(Form);
    Grid = g;
    g->SetParent(Form);
    g->SetBounds(0, 0, 660, 260);
    g->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
    return g;
  }
  // Setups are in use once the dictionary holds their own list; they count as read.
  void EnableSetups() {
    Dict->AddListDesc("фп_гриднастройки");
    SetGridSetupsLoaded(List, true);
    List->Views()->GetView(1);
  }
  // A stored setup for grid number N: the fields in Order, Hidden ones not shown.
  TGridSetup* AddSetup(int N, const std::vector<std::string>& Order, const std::vector<std::string>& Hidden = {}) {
    auto* s = New<TGridSetup>(List->Views());
    s->SetProp(GridNumberCondition, std::to_string(N));
    for (std::size_t i = 0; i < Order.size(); ++i) s->GetPropView(Order[i])->SetIndex(int(i));
    for (const std::string& h : Hidden) s->GetPropView(h)->SetPropertyVisible(false);
    return s;
  }
  std::vector<std::string> Columns() {
    std::vector<std::string> names;
    for (int i = 0; i < Grid->Columns()->Count(); ++i) names.push_back(Grid->Columns()->Items(i)->FieldName());
    return names;
  }
  std::vector<std::string> FieldOrder() {
    std::vector<std::string> names;
    for (int i = 0; i < DS->Fields()->Count(); ++i) names.push_back(DS->Fields()->Fields(i)->FieldName());
    return names;
  }
  using Names = std::vector<std::string>;

  TForm* Form = nullptr;
  TQORDescList* Dict = nullptr;
  TListDesc* List = nullptr;
  TMemDataSet* DS = nullptr;
  TListControl* Ctl = nullptr;
  TDataSource* Source = nullptr;
  TQORCustomDBGrid* Grid = nullptr;
  std::map<std::string, TPropControl*> Controls;
};

// The stored setup matching the grid's number decides the columns' order and which are shown.
TEST_F(DBGridSetup, SelectedSetupOrdersAndHidesColumns) {
  EnableSetups();
  TGridSetup* one = AddSetup(1, {"CODE", "NAME", "ID", "PHONE"}, {"PHONE"});
  TGridSetup* two = AddSetup(2, {"PHONE", "ID", "NAME", "CODE"});
  Show();
  const Names plain = Columns();
  struct Case {
    int number;
    TObject* setup;
    Names columns;
  } cases[] = {{1, one, {"CODE", "NAME", "ID"}}, {2, two, {"PHONE", "ID", "NAME", "CODE"}}, {7, nullptr, plain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Grid->GridSetupNumber = c.number;
    Grid->SelectGridSetup();
    EXPECT_EQ(Grid->GridSetup(), c.setup);
    EXPECT_EQ(Columns(), c.columns);
  }
  // A setup that goes while in force leaves the grid on the list's first view.
  Grid->GridSetupNumber = 1;
  Grid->SelectGridSetup();
  one->Free();
  EXPECT_EQ(Grid->GridSetup(), nullptr);
  Grid->LayoutChanged();
  EXPECT_EQ(Columns(), plain);
}

TEST_F(DBGridSetup, WithoutSetupsInUseNothingIsSelected) {
  SetGridSetupsLoaded(List, true);
  List->Views()->GetView(1);
  AddSetup(0, {"PHONE", "ID", "NAME", "CODE"});
  Show();
  Grid->SelectGridSetup();
  EXPECT_EQ(Grid->GridSetup(), nullptr);
}

// Access rights are read for the columns of the setup in force.
TEST_F(DBGridSetup, AccessRightsSelectTheSetupFirst) {
  EnableSetups();
  TGridSetup* setup = AddSetup(3, {"NAME", "ID", "CODE", "PHONE"});
  Show();
  Grid->GridSetupNumber = 3;
  TFakeAccess* access = InstallFakeAccess();
  Grid->ApplyAccessRights();
  EXPECT_EQ(access->Log, (std::vector<std::string>{"grid " + Grid->AccessIdent() + " -9997521"}));
  EXPECT_EQ(Grid->GridSetup(), setup);
  EXPECT_EQ(Columns(), (Names{"NAME", "ID", "CODE", "PHONE"}));
}

// A view by number: missing views are made (empty, every field in the list's order).
TEST_F(DBGridSetup, ViewByNumber) {
  Show();
  const Names plain = Columns();
  Grid->SelectGridSetupView(4);
  ASSERT_GE(List->Views()->Count(), 5);
  EXPECT_EQ(Grid->GridSetup(), List->Views()->Items(4));
  EXPECT_EQ(Columns(), plain);
  List->Views()->Items(4)->GetPropView("PHONE")->SetIndex(0);
  List->Views()->Items(4)->GetPropView("ID")->SetPropertyVisible(false);
  Grid->LayoutChanged();
  EXPECT_EQ(Columns(), (Names{"PHONE", "NAME", "CODE"}));
  Grid->SelectGridSetupView(-1);  // no such view: the setup stays
  EXPECT_EQ(Grid->GridSetup(), List->Views()->Items(4));
}

TEST_F(DBGridSetup, RebuildColumnsFollowsTheSetup) {
  Show();
  Grid->Columns()->RebuildColumns();
  EXPECT_EQ(Columns(), (Names{"ID", "NAME", "CODE", "PHONE"}));
  EXPECT_FALSE(Is<TQORDBPassthroughVector>(Grid->Columns()->Items(0)));
  EnableSetups();
  Grid->GridSetupNumber = 5;
  AddSetup(5, {"CODE", "PHONE", "NAME", "ID"});
  Grid->SelectGridSetup();
  Grid->Columns()->RebuildColumns();
  EXPECT_EQ(Columns(), (Names{"CODE", "PHONE", "NAME", "ID"}));
}

// A column the user moves carries its field (and the setup's record) along when setups are in
// use; the layout's own moves and grids without setups leave the dataset alone.
TEST_F(DBGridSetup, MovedColumnMovesItsFieldAndSetupRecord) {
  Show();
  ASSERT_EQ(Columns(), (Names{"ID", "NAME", "CODE", "PHONE"}));
  Grid->Columns()->Items(3)->SetIndex(0);
  EXPECT_EQ(FieldOrder(), (Names{"ID", "NAME", "CODE", "PHONE"})) << "no setups in use";

  Grid->Columns()->Items(0)->SetIndex(3);  // back
  EnableSetups();
  TGridSetup* setup = AddSetup(1, {"ID", "NAME", "CODE", "PHONE"});
  Grid->GridSetupNumber = 1;
  Grid->SelectGridSetup();
  ASSERT_EQ(Columns(), (Names{"ID", "NAME", "CODE", "PHONE"}));
  Grid->Columns()->Items(3)->SetIndex(1);
  EXPECT_EQ(Columns(), (Names{"ID", "PHONE", "NAME", "CODE"}));
  EXPECT_EQ(FieldOrder(), (Names{"ID", "PHONE", "NAME", "CODE"}));
  EXPECT_EQ(ViewFieldNames(List, setup), (Names{"ID", "PHONE", "NAME", "CODE"}));
  Grid->Columns()->Items(0)->SetIndex(2);
  EXPECT_EQ(FieldOrder(), (Names{"PHONE", "NAME", "ID", "CODE"}));
  EXPECT_EQ(ViewFieldNames(List, setup), (Names{"PHONE", "NAME", "ID", "CODE"}));
  // A relayout keeps the order the move made.
  Grid->LayoutChanged();
  EXPECT_EQ(Columns(), (Names{"PHONE", "NAME", "ID", "CODE"}));
}

// A setup in force keeps its own column widths in characters; a column the user resizes writes
// its width back into it, and the list's first view is left alone.
TEST_F(DBGridSetup, SetupWidthsBothWays) {
  EnableSetups();
  TGridSetup* setup = AddSetup(1, {"ID", "NAME", "CODE", "PHONE"});
  setup->GetPropView("NAME")->SetDisplayWidth(25);
  auto* g = Show<TQORDBGrid>();
  TCanvas* c = g->Canvas();
  c->Font()->Assign(g->Font());
  const int cw = c->TextWidth("0") + 1;
  auto name = [&] { return g->Columns()->Items(1); };
  const int before = name()->Width();
  g->GridSetupNumber = 1;
  g->SelectGridSetup();
  ASSERT_EQ(name()->FieldName(), "NAME");
  EXPECT_EQ(name()->GetDefaultWidth(), 25 * cw);
  EXPECT_NE(before, 25 * cw);
  g->SetColWidths(g->VectorToLine(1), 10 * cw + 1);
  EXPECT_EQ(name()->Width(), 10 * cw + 1);
  EXPECT_EQ(setup->GetPropView("NAME")->DisplayWidth(), 11) << "rounded up";
  // Without a stored setup in force nothing is written.
  g->GridSetupNumber = 0;
  g->SelectGridSetup();
  const int first = List->Props()->Find("CODE")->GetField()->DisplayWidth();
  g->SetColWidths(g->VectorToLine(2), 9 * cw);
  EXPECT_EQ(List->Props()->Find("CODE")->GetField()->DisplayWidth(), first);
}

// Titles from the data: NAME_ holds the caption of NAME, numbers and dates in the column's
// picture; a field its descriptor marks has no caption without a companion.
TEST_F(DBGridSetup, CompanionCaptions) {
  FreeAndNil(DS);
  DS = New<TMemDataSet>(Form);
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->FieldDefs()->Add("ID_", ftInteger);
  DS->FieldDefs()->Add("NAME", ftString, 20);
  DS->FieldDefs()->Add("NAME_", ftString, 20);
  DS->FieldDefs()->Add("AMOUNT", ftFloat);
  DS->FieldDefs()->Add("AMOUNT_", ftFloat);
  DS->FieldDefs()->Add("DAY", ftDateTime);
  DS->FieldDefs()->Add("DAY_", ftDateTime);
  DS->FieldDefs()->Add("CODE", ftString, 20);
  DS->FieldDefs()->Add("PHONE", ftString, 20);
  DS->CreateDataSet();
  DS->AppendRowValues({Variant(1), Variant(2024), Variant("a"), Variant("Имя"), Variant(1.0), Variant(12.5), Variant(),
                       Variant::FromDateTime(EncodeDate(2024, 3, 5)), Variant("c"), Variant("p")});
  DS->First();
  Ctl = TListControl::Create(DS);
  Ctl->SetDescList(Dict);
  Ctl->Bind("клиенты");
  Controls.clear();
  for (const char* f : {"ID", "NAME", "AMOUNT", "DAY", "CODE", "PHONE"}) Control(f);
  List->Props()->Find("CODE")->SetMarked(true);
  Cast<TFloatField>(DS->FieldByName("AMOUNT"))->SetDisplayFormat("0.00");
  Cast<TDateTimeField>(DS->FieldByName("DAY"))->SetDisplayFormat("dd.mm.yyyy");
  Source->SetDataSet(DS);
  auto* g = Show();
  g->SetHiddenFields("ID_;NAME_;AMOUNT_;DAY_");
  auto caption = [&](const std::string& name) {
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (g->Columns()->Items(i)->FieldName() == name) return g->Columns()->Items(i)->GetDefaultCaption();
    return std::string("?");
  };
  EXPECT_EQ(caption("NAME"), "NAME") << "the list takes no titles from the data";
  List->SetTitlesFromData(true);
  g->LayoutChanged();
  const std::pair<const char*, const char*> cases[] = {
      {"ID", "2024"}, {"NAME", "Имя"}, {"DAY", "05.03.2024"}, {"CODE", ""}};
  for (auto [name, want] : cases) EXPECT_EQ(caption(name), want) << name;
  EXPECT_EQ(caption("AMOUNT"), FormatFloat("0.00", 12.5));
  EXPECT_EQ(caption("PHONE"), g->GetFieldCaption(DS->FieldByName("PHONE"))) << "not marked: its usual caption";
}

// Typing into a lookup column finds the typed text in the lookup dataset and writes its key;
// NotKeyLocate leaves the typing to the editor.
TEST_F(DBGridSetup, TypedLookupKey) {
  auto* cities = New<TMemDataSet>(Form);
  cities->FieldDefs()->Add("CID", ftInteger);
  cities->FieldDefs()->Add("CNAME", ftString, 20);
  cities->CreateDataSet();
  for (auto [id, name] : {std::pair{1, "Тверь"}, {2, "Москва"}, {3, "Мурманск"}})
    cities->AppendRowValues({Variant(id), Variant(name)});
  auto* city = New<TStringField>(DS);
  city->SetFieldName("CITY");
  city->SetFieldKind(fkLookup);
  city->SetKeyFields("ID");
  city->SetLookupDataSet(cities);
  city->SetLookupKeyFields("CID");
  city->SetLookupResultField("CNAME");
  city->SetDataSet(DS);
  Control("CITY");
  auto* g = Show();
  int at = -1;
  for (int i = 0; i < g->Columns()->Count(); ++i)
    if (g->Columns()->Items(i)->FieldName() == "CITY") at = i;
  ASSERT_GE(at, 0);
  g->SelectVector(at);
  DS->First();
  auto type = [&](const std::string& ch) {
    std::string k = ch;
    g->KeyPress(k);
    return k;
  };
  EXPECT_EQ(type("м"), "");
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(type("У"), "");
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3) << "the typed text grows: «му»";
  EXPECT_EQ(g->IncrementalSearchText, "мУ");
  EXPECT_EQ(type("x"), "");
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3) << "no match keeps the key";
  DS->Cancel();
  g->NotKeyLocate = true;
  g->IncrementalSearchText.clear();
  type("м");
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1) << "no key written";
  EXPECT_EQ(g->IncrementalSearchText, "");
}

// The button of a cell: a pick list for lookups and linked descriptors, never for an editable
// file-path column, whose button is the ellipsis.
TEST_F(DBGridSetup, PickListsAndFilePathColumns) {
  FreeAndNil(DS);
  DS = New<TMemDataSet>(Form);
  for (const char* f : {"FILEPATH_DOC", "DOC_FILEPATH", "REGION", "NOTE"}) DS->FieldDefs()->Add(f, ftString, 40);
  DS->CreateDataSet();
  DS->AppendRowValues({Variant("a"), Variant("b"), Variant("c"), Variant("d")});
  Ctl = TListControl::Create(DS);
  Ctl->SetDescList(Dict);
  Ctl->Bind("клиенты");
  Controls.clear();
  Dict->AddListDesc("регионы");
  for (const char* f : {"FILEPATH_DOC", "DOC_FILEPATH", "REGION", "NOTE"}) {
    Control(f);
    if (std::string(f) != "NOTE") Cast<TLinkedPropDesc>(List->Props()->Find(f))->LinkDesc()->SetListID("регионы");
  }
  Source->SetDataSet(DS);
  auto* g = Show<TQORDBGrid>();
  struct Case {
    const char* field;
    bool readOnly;
    bool pickList, button;
  } cases[] = {{"FILEPATH_DOC", false, false, true},
               {"FILEPATH_DOC", true, true, false},
               {"DOC_FILEPATH", false, true, false},
               {"REGION", false, true, false},
               {"NOTE", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.readOnly ? " read-only" : ""));
    g->SetReadOnly(c.readOnly);
    int v = -1;
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (g->Columns()->Items(i)->FieldName() == c.field) v = i;
    ASSERT_GE(v, 0);
    const int col = g->VectorToLine(v);
    EXPECT_EQ(g->HasPickList(col, 1), c.pickList);
    EXPECT_EQ(g->HasEditButton(col - 1), c.button);
  }
}

// A title broken into lines gets a title line that tall; one-line titles keep the row height.
TEST_F(DBGridSetup, TitleLineAsTallAsItsLines) {
  auto* g = Show<TQORDBGrid>();
  const int plain = g->RowHeights(0);
  EXPECT_EQ(plain, g->DefaultRowHeight());
  List->Props()->Find("NAME")->SetDisplayLabel("Вид\rклиента");
  g->LayoutChanged();
  EXPECT_EQ(g->TitleLineCount(), 2);
  TCanvas* c = g->Canvas();
  c->Font()->Assign(g->TitleFont());
  const int line = c->TextHeight("Fj");
  EXPECT_GE(g->RowHeights(0), 2 * line);
  EXPECT_GT(g->RowHeights(0), plain);
  List->Props()->Find("NAME")->SetDisplayLabel("Вид\r\nклиента\rпо\rдоговору");
  g->LayoutChanged();
  EXPECT_EQ(g->TitleLineCount(), 4);
  EXPECT_GE(g->RowHeights(0), 4 * line);
  EXPECT_EQ(g->RowHeights(1), g->DefaultRowHeight()) << "data rows keep theirs";
  List->Props()->Find("NAME")->SetDisplayLabel("Вид клиента");
  g->LayoutChanged();
  EXPECT_EQ(g->RowHeights(0), g->DefaultRowHeight());
}

// The list's frozen columns decide for its flat grids; without them the grid's own count holds.
TEST_F(DBGridSetup, FrozenColumnsFromTheList) {
  auto* g = Show<TQORDBGrid>();
  g->SetFixedDataVecs(1);
  EXPECT_EQ(g->FixedVectorCount(), 2);
  List->SetFixedCols(2);
  g->LayoutChanged();
  EXPECT_EQ(g->FixedDataVecs(), 2);
  EXPECT_EQ(g->FixedVectorCount(), 3);
}

// The published grids list the properties forms store, and the column events fire on a move.
TEST_F(DBGridSetup, PublishedPropertiesAndColumnEvents) {
  for (const char* p : {"Align", "BorderStyle", "Color", "DataSource", "DefaultDrawing", "DefaultDrawingTitle",
                        "DragCursor", "DragMode", "Enabled", "FixedColor", "Font", "OnCellClick", "OnColEnter",
                        "OnColExit", "OnDblClick", "OnDragDrop", "OnDragOver", "OnDrawColumnCell",
                        "OnEditButtonClick", "OnEllipsisClick", "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown",
                        "OnKeyPress", "OnKeyUp", "OnMouseMove", "OnRowEnter", "OnRowExit", "OnStartDrag",
                        "OnTitleClick", "OnDrawTitleCell", "OnMouseUp", "OnMouseDown", "OnVectorMoved", "Options",
                        "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu", "ReadOnly", "ShowHint",
                        "TabOnReturn", "TabOrder", "TabStop", "TitleFont", "Visible", "Columns", "HiddenFields",
                        "ScrollBars", "AccessIdent", "NotKeyLocate", "FixedDataVecs"})
    EXPECT_NE(TQORDBGrid::StaticClassInfo()->FindProp(p), nullptr) << p;
  for (const char* p : {"BorderStyle", "DefaultDrawing", "OnColEnter", "ScrollBars", "FirstColWidth", "SecondColWidth"})
    EXPECT_NE(TQORDBRecGrid::StaticClassInfo()->FindProp(p), nullptr) << p;
  EXPECT_NE(TBookmarkDataSet::StaticClassInfo()->FindProp("Bookmark"), nullptr);
  EXPECT_NE(GetClass("TQORDBGrid"), nullptr);

  auto* g = Show<TQORDBGrid>();
  std::vector<std::string> log;
  g->OnColExit = Handler<TNotifyEvent>([&](TObject*) { log.push_back("exit " + std::to_string(g->VectorIndex())); });
  g->OnColEnter = Handler<TNotifyEvent>([&](TObject*) { log.push_back("enter " + std::to_string(g->VectorIndex())); });
  g->SelectVector(0);
  g->SelectVector(2);
  g->SelectVector(2);
  EXPECT_EQ(log, (std::vector<std::string>{"exit 0", "enter 2"}));
}

}  // namespace
}  // namespace qor::test
