// The frames of the shell on test windows: the action and group-box frames in their placements,
// the grid frame's menu over a list dataset with a descriptor, and the parameter, record-grid and
// references frames over datasets made directly.

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/qoraccessctrls.h"
#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "controls/qorgroupbox.h"
#include "controls/qorrefs.h"
#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "platform/widgets/qt/testing.h"
#include "tests/testing/handlers.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbasef.h"
#include "shell/qorgridfr.h"
#include "shell/qorparamfr.h"
#include "shell/qorrecgridfr.h"

namespace qor {
namespace {

// A list dataset in memory: its descriptor answers IListDesc for it, as a list control does.
class TListDS : public TMemDataSet {
  QOR_CLASS(TListDS, TMemDataSet)
  explicit TListDS(TComponent* AOwner) : TMemDataSet(AOwner) {}
  void Attach() {
    List = New<TListDesc>(nullptr);
    SetVCLComObject(static_cast<IListDesc*>(List));
  }
  void BeforeDestruction() override {
    SetVCLComObject(nullptr);
    FreeAndNil(List);
    TMemDataSet::BeforeDestruction();
  }
  TListDesc* List = nullptr;
};

// A client window above the frames: what the go-to entries and the references frame ask of it.
class TFakeClient : public TForm, public IXQORClientForm {
  QOR_CLASS(TFakeClient, TForm)
  explicit TFakeClient(TComponent* AOwner) : TForm(AOwner, 0) {}
  QOR_IINTERFACE_FORWARD(TForm)
  TRootEnv* GetRootEnv() override { return RootEnv; }
  void HostHook1() override {}
  void HostHook2() override {}
  void HostHook3() override {}
  void HostHook4() override {}
  std::int64_t GetObjectID() override { return 5; }
  std::string GetObjectIdent() override { return Ident; }
  void RefreshView() override {}
  void RebuildTree() override {}
  void GoToNode(TMessage& M) { Nodes.push_back(M.WParam); }
  std::string Ident;
  std::vector<std::intptr_t> Nodes;
};

// A window answering the selection contract, recording what reaches it.
class TSelHost : public TForm, public IXQORSelection {
  QOR_CLASS(TSelHost, TForm)
  explicit TSelHost(TComponent* AOwner) : TForm(AOwner, 0) {}
  QOR_IINTERFACE_FORWARD(TForm)
  void Notification(TComponent* AComponent, TOperation Operation) override { TForm::Notification(AComponent, Operation); }
  void UpdateActions() override {}
  void SetSelectionSource(TObject* Source) override {
    Calls.push_back("source " + (Cast<TComponent>(Source) ? Cast<TComponent>(Source)->Name() : std::string()));
  }
  void ExecuteSelect() override { Calls.push_back("select"); }
  void Search() override { Calls.push_back("search"); }
  void CopyRecord() override { Calls.push_back("copy"); }
  void BuildExcel() override {}
  TAction* GetAction(int) override { return nullptr; }
  std::vector<std::string> Calls;
};

struct TFieldRow {
  const char* Name;
  const char* Caption;
  TFieldType Type;
};

// Titles as the dictionary writes them: "-1C" over CITY and STREET, "-2C" over PHONE, "-3C" (right
// after a title) over both.
const std::vector<TFieldRow> ClientRows = {
    {"ID", "Номер", ftInteger},      {"NAME", "Имя", ftString},       {"CITY", "Город", ftString},
    {"STREET", "Улица", ftString},   {"-1C", "Адрес", ftUnknown},     {"PHONE", "Телефон", ftString},
    {"-2C", "Контакт", ftUnknown},   {"-3C", "Клиент\rи связь", ftUnknown}, {"SALARY", "Оклад\r\nв месяц", ftFloat},
};

class Frames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool defined = [] {
      DefineClass<TListDS>();
      DefineClass<TFakeClient>().Implements<IXQORClientForm>();
      DefineClass<TSelHost>().Implements<IXQORSelection>();
      RegisterMessageHandler<TFakeClient>(WM_GOTONODE, &TFakeClient::GoToNode);
      return true;
    }();
    (void)defined;
  }
  void SetUp() override {
    testing::ResetApplication();
    SavedAdmin = IsAdmin;
    SavedBuiltIn = IsBuiltInUser;
    IsAdmin = true;
    IsBuiltInUser = true;
  }
  void TearDown() override {
    FreeAndNil(Host);
    IsAdmin = SavedAdmin;
    IsBuiltInUser = SavedBuiltIn;
    Clipboard()->Clear();
    testing::ResetApplication();
  }

  // A window with the selection of a base form.
  TBaseForm* MakeHost() {
    Host = New<TBaseForm>(nullptr);
    Host->SetBounds(0, 0, 1500, 360);
    return Host;
  }

  TListDS* MakeList(TComponent* Owner, const std::vector<TFieldRow>& Rows) {
    auto* ds = New<TListDS>(Owner);
    for (const TFieldRow& r : Rows)
      if (r.Type != ftUnknown) ds->FieldDefs()->Add(r.Name, r.Type, r.Type == ftString ? 30 : 0);
    ds->CreateDataSet();
    for (const TFieldRow& r : Rows)
      if (r.Type != ftUnknown) ds->FieldByName(r.Name)->SetDisplayLabel(r.Caption);
    ds->Attach();
    for (const TFieldRow& r : Rows) ds->List->Props()->FindOrAdd(r.Name)->SetDisplayName(r.Caption);
    return ds;
  }

  // A grid frame on the host over the clients: three rows, titles in three rows.
  TGridFrame* ClientsFrame() {
    MakeHost();
    auto* ds = MakeList(Host, ClientRows);
    ds->AppendRowValues({Variant(1), Variant("Иванов"), Variant("Тверь"), Variant("Советская"), Variant("1"),
                         Variant(1234.5678)});
    ds->AppendRowValues({Variant(2), Variant("Петров"), Variant("Псков"), Variant("Ленина"), Variant("2"),
                         Variant(2000.0)});
    ds->AppendRowValues({Variant(3), Variant("Сидоров"), Variant("Тула"), Variant("Мира"), Variant("3"),
                         Variant(-3.25)});
    ds->First();
    auto* source = New<TDataSource>(Host);
    source->SetDataSet(ds);
    auto* frame = New<TGridFrame>(Host);
    frame->SetParent(Host);
    frame->SetDataSource(source);
    Host->Show();
    testing::ProcessEvents();
    std::vector<TTitleLayoutItem> layout;
    for (const TFieldRow& r : ClientRows) layout.push_back({r.Name, r.Caption});
    frame->DBGrid->BeginVectorsUpdate();
    BuildLayoutTitles(frame->DBGrid, layout);
    frame->DBGrid->EndVectorsUpdate();
    testing::ProcessEvents();
    Data = ds;
    return frame;
  }

  int ColumnOf(TGridFrame* f, const std::string& Name) {
    for (int i = 0; i < f->DBGrid->Columns()->Count(); ++i)
      if (f->DBGrid->Columns()->Items(i)->FieldName() == Name) return i;
    return -1;
  }
  // The menu prepared as for a right click on the grid cell.
  void PopupAt(TGridFrame* f, int Col, int Row) {
    const TRect r = f->DBGrid->CellRect(Col, Row);
    f->PrepareMenuAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  static std::vector<std::string> Captions(TMenuItem* Menu) {
    std::vector<std::string> out;
    for (int i = 0; i < Menu->Count(); ++i) out.push_back(Menu->Items(i)->Caption());
    return out;
  }

  TBaseForm* Host = nullptr;
  TListDS* Data = nullptr;
  bool SavedAdmin = false, SavedBuiltIn = false;
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// The form texts read over their ancestors' and the construction steps.

TEST_F(Frames, GridFrameTextAndConstruction) {
  MakeHost();
  auto* frame = New<TGridFrame>(Host);
  ASSERT_NE(frame->DBGrid, nullptr);
  EXPECT_EQ(frame->Align(), alClient);
  EXPECT_EQ(frame->GroupBox->Caption(), "Перечень");
  EXPECT_EQ(frame->GroupBox->BorderWidth(), 4);
  EXPECT_EQ(frame->DBGrid->Options(), (TQORDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                                         dgRowLines, dgConfirmDelete}));
  EXPECT_EQ(frame->DBGrid->Color(), TColor(15138790));
  EXPECT_EQ(frame->DBGrid->PopupMenu(), frame->DBGridPopupMenu);
  EXPECT_TRUE(frame->DBGrid->TabOnReturn);
  ASSERT_NE(frame->ViewFrameAction, nullptr);
  EXPECT_EQ(frame->ViewFrameAction->Category(), "0\\Вид");
  EXPECT_EQ(frame->ViewFrameAction->Caption(), "&");
  EXPECT_FALSE(frame->ViewFrameAction->Visible());
  EXPECT_EQ(frame->ViewAllAction->Caption(), "Все поля");
  EXPECT_EQ(frame->ViewAllAction->ImageIndex(), 205);
  EXPECT_EQ(frame->RootPopupMenu->Items()->Items(0)->Action(), frame->ViewAllAction);
  EXPECT_TRUE(frame->OpenDataSets);
  // Every item in its order, hidden ones included.
  const Strings captions{"Отменить", "-", "Создать", "-", "Обновить (F9)", "-", "Копировать ячейку",
                         "Копировать всё c заголовками", "Копировать всё без заголовков", "Вставить",
                         "Вставить для всех", "-", "Скрыть", "Показать", "-", "Сохранить настройки",
                         "Настройки по умолчанию", "Сумма", "Показать значения округленными", "-",
                         "Выбрать всё (Ctrl+A)", "Отменить выбор (Ctrl+O)", "Инвертировать выбор (Ctrl+I)", "-",
                         "Перейти на ", "Перейти на", "-", "&Действия"};
  TMenuItem* menu = frame->DBGridPopupMenu->Items();
  EXPECT_EQ(Captions(menu), captions);
  std::string hidden;
  for (int i = 0; i < menu->Count(); ++i)
    if (!menu->Items(i)->Visible()) hidden += menu->Items(i)->Name() + " ";
  EXPECT_EQ(hidden, "N2 GridCreateItemMI SumColumnMI MIMSAll MIMSClear MIMSInv ActionsGridMI ");
  EXPECT_EQ(frame->CopyCellMI->ShortCut(), 16451);
  EXPECT_EQ(frame->PasteMI->ShortCut(), 16470);
  EXPECT_EQ(frame->PasteAllMI->ShortCut(), 16452);
  EXPECT_EQ(frame->MIMSAll->Tag(), 65);
  EXPECT_EQ(frame->MIMSClear->Tag(), 79);
  EXPECT_EQ(frame->MIMSInv->Tag(), 73);
  EXPECT_EQ(Captions(frame->OkruglDataMI), (Strings{"до целого", "до 0.1", "до 0.01", "до 0.001", "до 0.0001",
                                                    "до 0.00001", "до 0.000001"}));
  for (int i = 0, tag = 1; i < 7; ++i, tag *= 10) EXPECT_EQ(frame->OkruglDataMI->Items(i)->Tag(), tag);
  EXPECT_EQ(Captions(frame->ShowGridColumnsMI), (Strings{"Отменить", "-"}));
  EXPECT_EQ(frame->Refs()->Selection(), static_cast<IXQORSelection*>(Host->FormRefs()));
}

TEST_F(Frames, ViewAllActionIsForAdministrators) {
  for (bool admin : {true, false}) {
    IsAdmin = admin;
    TAutoFree<TForm> form(New<TForm>(nullptr, 0));
    auto* frame = New<TGridFrame>(form.get());
    EXPECT_EQ(frame->ViewAllAction->Enabled(), admin) << admin;
  }
  // Executed twice every grid's visible-field list goes to "*" and back to empty.
  IsAdmin = true;
  TAutoFree<TForm> form(New<TForm>(nullptr, 0));
  auto* frame = New<TGridFrame>(form.get());
  frame->DBGrid->SetVisibleFields("ID;NAME");
  frame->ViewAllAction->Execute();
  EXPECT_EQ(frame->DBGrid->VisibleFields(), "*");
  EXPECT_TRUE(frame->ViewAllAction->Checked());
  frame->ViewAllAction->Execute();
  EXPECT_EQ(frame->DBGrid->VisibleFields(), "");
  EXPECT_FALSE(frame->ViewAllAction->Checked());
}

// ---------------------------------------------------------------------------------------------
// Placements of a group-box frame and the view action on each.

TEST_F(Frames, GroupBoxFramePlacements) {
  MakeHost();
  auto* pages = New<TPageControl>(Host);
  pages->SetParent(Host);
  pages->SetBounds(0, 0, 400, 300);
  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  panel->SetBounds(400, 0, 300, 300);

  // A plain parent: the caption is the action's and the group box's; "&" hides the action.
  auto* plain = New<TGroupBoxFrame>(Host);
  plain->SetParent(panel);
  EXPECT_EQ(plain->Owner(), Host);
  plain->SetCaption("Сведения");
  EXPECT_TRUE(plain->ViewFrameAction->Visible());
  EXPECT_EQ(plain->ViewFrameAction->Caption(), "Сведения");
  EXPECT_EQ(plain->GroupBox->Caption(), "Сведения");
  plain->SetCaption("&");
  EXPECT_FALSE(plain->ViewFrameAction->Visible());
  plain->SetCaption("Сведения");
  // The view action toggles the parent and checks itself with the new visibility.
  plain->ViewFrameAction->Execute();
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(plain->ViewFrameAction->Checked());
  plain->ViewFrameAction->Execute();
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(plain->ViewFrameAction->Checked());

  // Made for a page control: a new visible tab owned by the page control's owner, the caption on
  // the tab, "&" in the group box; reading the caption gives the action's earlier one.
  auto* paged = New<TGroupBoxFrame>(pages);
  ASSERT_NE(paged->TabSheet(), nullptr);
  EXPECT_EQ(paged->Parent(), paged->TabSheet());
  EXPECT_EQ(paged->TabSheet()->PageControl(), pages);
  EXPECT_TRUE(paged->TabSheet()->TabVisible());
  EXPECT_EQ(paged->TabSheet()->Owner(), Host);
  EXPECT_EQ(paged->Owner(), Host);
  EXPECT_NE(Cast<TQORTabSheet>(paged->TabSheet()), nullptr);
  paged->SetCaption("Страница");
  EXPECT_EQ(paged->TabSheet()->Caption(), "Страница");
  EXPECT_EQ(paged->GroupBox->Caption(), "&");
  EXPECT_EQ(paged->Caption(), "&");
  EXPECT_FALSE(paged->ViewFrameAction->Visible());
  // An image index shows the action and goes to the tab too.
  paged->SetImageIndex(7);
  EXPECT_EQ(paged->TabSheet()->ImageIndex(), 7);
  EXPECT_TRUE(paged->ViewFrameAction->Visible());
  // Moved away, any caption change puts it back on its own sheet.
  paged->SetParent(panel);
  paged->SetCaption("Снова");
  EXPECT_EQ(paged->Parent(), paged->TabSheet());
  // The sheet freed by its page control is forgotten.
  paged->SetParent(panel);
  paged->TabSheet()->Free();
  EXPECT_EQ(paged->TabSheet(), nullptr);

  // A stored form places the frame on a page control: the same as being made for it.
  auto* stored = New<TGroupBoxFrame>(Host);
  stored->SetName("Stored");
  stored->SetParentComponent(pages);
  ASSERT_NE(stored->TabSheet(), nullptr);
  EXPECT_EQ(stored->TabSheet()->PageControl(), pages);
  EXPECT_EQ(stored->Parent(), stored->TabSheet());
  // A sheet that belongs to no page control is ignored.
  auto* loose = New<TTabSheet>(Host);
  auto* other = New<TGroupBoxFrame>(Host);
  other->SetName("Other");
  other->SetParentComponent(loose);
  EXPECT_EQ(other->TabSheet(), nullptr);
  EXPECT_EQ(other->Parent(), nullptr);

  // Shortcuts: a text that does not convert leaves none and raises nothing.
  struct {
    const char* Text;
    TShortCut Key;
  } keys[] = {{"Ctrl+F5", TShortCut(16500)}, {"", 0}, {"нет такой клавиши", 0}};
  for (auto& k : keys) {
    plain->SetShortCut("F2");
    EXPECT_NO_THROW(plain->SetShortCut(k.Text));
    EXPECT_EQ(plain->ViewFrameAction->ShortCut(), k.Key) << k.Text;
  }
}

// Switching pages: a frame that asks for it closes its datasets when its page is chosen and opens
// them again (a data-bound frame its group box's dataset even without OpenDataSets); choosing a
// frame's view action first closes the datasets of the frame on the page that was active.
TEST_F(Frames, PagesCloseAndOpenTheirDataSets) {
  MakeHost();
  auto* pages = New<TPageControl>(Host);
  pages->SetParent(Host);
  pages->SetBounds(0, 0, 600, 300);
  auto* ds1 = MakeList(Host, {{"ID", "Номер", ftInteger}});
  auto* ds2 = MakeList(Host, {{"ID", "Номер", ftInteger}});
  int closes1 = 0;
  ds1->AfterClose = test::Handler<TDataSetNotifyEvent>([&](TDataSet*) { ++closes1; });
  auto* src1 = New<TDataSource>(Host);
  src1->SetDataSet(ds1);
  auto* src2 = New<TDataSource>(Host);
  src2->SetDataSet(ds2);
  auto* first = New<TGridFrame>(pages);
  first->SetDataSource(src1);
  first->CloseDataSets = true;
  auto* second = New<TGridFrame>(pages);
  EXPECT_NE(first->Name(), second->Name());
  second->SetDataSource(src2);
  second->CloseDataSets = true;
  second->OpenDataSets = false;
  Host->Show();
  pages->SetActivePage(first->TabSheet());
  ds2->Close();
  closes1 = 0;
  pages->SetActivePage(second->TabSheet());
  EXPECT_TRUE(ds2->Active()) << "the data-bound frame opens its own list";
  EXPECT_TRUE(ds1->Active());
  // The first frame's view action: the second page's list closes, the first page comes back and
  // its list is closed and opened again.
  first->ViewFrameAction->Execute();
  EXPECT_EQ(pages->ActivePage(), first->TabSheet());
  EXPECT_FALSE(ds2->Active());
  EXPECT_TRUE(ds1->Active());
  EXPECT_EQ(closes1, 1);
}

// ---------------------------------------------------------------------------------------------
// The grid frame's menu.

TEST_F(Frames, GoToEntriesAndSettingsFollowTheUser) {
  auto* frame = ClientsFrame();
  SetDataSetListID(Data, "клиенты");
  IsBuiltInUser = true;
  PopupAt(frame, 1, 2);
  // Without a client window above the frame the script entry stays hidden.
  EXPECT_TRUE(frame->GoSetup->Visible());
  EXPECT_FALSE(frame->GoScript->Visible());
  EXPECT_EQ(frame->SaveSetupMI->Caption(), "Редактировать настройки");
  EXPECT_FALSE(frame->RestoreDefaultSetupMI->Visible());
  IsBuiltInUser = false;
  PopupAt(frame, 1, 2);
  EXPECT_FALSE(frame->GoSetup->Visible());
  EXPECT_FALSE(frame->GoScript->Visible());
  EXPECT_EQ(frame->SaveSetupMI->Caption(), "Сохранить настройки");
  EXPECT_TRUE(frame->RestoreDefaultSetupMI->Visible());
  // Without a main-form interface the go-to entries do nothing.
  EXPECT_NO_THROW(frame->GoSetup->Click());
  EXPECT_NO_THROW(frame->GoScript->Click());
  EXPECT_EQ(GoToListCaption("клиенты", "клиенты"), "Перейти на клиенты");
  EXPECT_EQ(GoToListCaption("клиенты", "клиенты_2"), "Перейти на клиенты(клиенты_2)");

  // Inside a client window with an object identifier the script entry shows it.
  TAutoFree<TFakeClient> client(New<TFakeClient>(nullptr));
  client->Ident = ".Контрагенты";
  auto* inner = New<TGridFrame>(client.get());
  inner->SetParent(client.get());
  auto* source = New<TDataSource>(client.get());
  source->SetDataSet(Data);
  inner->SetDataSource(source);
  IsBuiltInUser = true;
  inner->PrepareMenuAt(-1, -1);
  EXPECT_TRUE(inner->GoScript->Visible());
  EXPECT_EQ(inner->GoScript->Caption(), "Перейти на .Контрагенты");
  inner->SetDataSource(nullptr);
}

TEST_F(Frames, RightClickNamesTheColumnWithItsTitles) {
  auto* frame = ClientsFrame();
  TQORDBGrid* g = frame->DBGrid;
  // "Клиент и связь" on two rows over "Адрес" over the columns' own titles.
  ASSERT_EQ(g->FixedRecordCount(), 4);
  const int city = ColumnOf(frame, "CITY") + 1, salary = ColumnOf(frame, "SALARY") + 1;
  struct {
    int Col, Row;
    const char* Hide;
    bool Rounding;
  } cases[] = {
      // The bottom title row: every title over the column, the carriage return as a blank.
      {city, 3, "Скрыть \"Клиент и связь / Адрес / Город\"", false},
      // An upper title row: the titles from that row up; both rows of a two-line title are its.
      {city, 2, "Скрыть \"Клиент и связь / Адрес\"", false},
      {city, 1, "Скрыть \"Клиент и связь\"", false},
      {city, 0, "Скрыть \"Клиент и связь\"", false},
      {city, 4, "Скрыть \"Клиент и связь / Адрес / Город\"", false},
      // A column under no title keeps its own caption; the line feed goes.
      {salary, 0, "Скрыть \"Оклад в месяц\"", true},
      // The indicator column and outside the data: "Скрыть" disabled, no rounding.
      {0, 3, "Скрыть", false},
  };
  for (auto& c : cases) {
    PopupAt(frame, c.Col, c.Row);
    EXPECT_EQ(frame->HideGridColumnMI->Caption(), c.Hide) << c.Col << "," << c.Row;
    EXPECT_EQ(frame->HideGridColumnMI->Enabled(), c.Col > 0) << c.Col;
    EXPECT_EQ(frame->OkruglDataMI->Visible(), c.Rounding) << c.Col;
  }
  frame->PrepareMenuAt(5000, 5000);
  EXPECT_FALSE(frame->HideGridColumnMI->Enabled());
  EXPECT_EQ(frame->HideGridColumnMI->Caption(), "Скрыть");
  std::filesystem::create_directories("grabs");
  testing::SaveFormImage(Host, "grabs/gridframe_titles.png");
}

TEST_F(Frames, RoundingShowsTheChosenDigits) {
  auto* frame = ClientsFrame();
  EXPECT_EQ(RoundingFormat(1), "0");
  EXPECT_EQ(RoundingFormat(10), "0.0");
  EXPECT_EQ(RoundingFormat(1000000), "0.000000");
  PopupAt(frame, ColumnOf(frame, "SALARY") + 1, 3);
  ASSERT_TRUE(frame->OkruglDataMI->Visible());
  frame->OkruglDataMI->Items(2)->Click();  // "до 0.01"
  TField* f = Data->FieldByName("SALARY");
  EXPECT_EQ(Cast<TNumericField>(f)->DisplayFormat(), ",0.00");
  EXPECT_EQ(f->DisplayText(), "1 234.57");
  TPropDesc* p = Data->List->Props()->Find("SALARY");
  EXPECT_EQ(p->EditFormat(), "0.00");
  EXPECT_EQ(p->DisplayFormat(), ",0.00");
  frame->OkruglDataMI->Items(0)->Click();  // "до целого"
  EXPECT_EQ(f->DisplayText(), "1 235");
}

TEST_F(Frames, HiddenColumnsSubmenuFollowsTheTitleGroups) {
  auto* frame = ClientsFrame();
  TMenuItem* menu = frame->ShowGridColumnsMI;
  // Every column shown: nothing to offer.
  frame->DBGrid->SetVisibleFields("*");
  frame->ShowGridColumnsMIClick(menu);
  EXPECT_EQ(Captions(menu), (Strings{"Отменить"}));
  EXPECT_TRUE(menu->Items(0)->Default());
  EXPECT_EQ(menu->Tag(), -1);

  frame->DBGrid->SetVisibleFields("");
  frame->DBGrid->SetHiddenFields("CITY;STREET;PHONE;SALARY");
  frame->DBGrid->BeginVectorsUpdate();
  std::vector<TTitleLayoutItem> layout;
  for (const TFieldRow& r : ClientRows) layout.push_back({r.Name, r.Caption});
  BuildLayoutTitles(frame->DBGrid, layout);
  frame->DBGrid->EndVectorsUpdate();
  ASSERT_EQ(frame->DBGrid->FixedRecordCount(), 4);
  frame->ShowGridColumnsMIClick(menu);
  EXPECT_EQ(Captions(menu), (Strings{"Показать все", "-", "Клиент и связь", "Оклад в месяц"}));
  TMenuItem* group = menu->Items(2);
  EXPECT_EQ(Captions(group), (Strings{"Показать все", "-", "Адрес", "Контакт"}));
  EXPECT_EQ(Captions(group->Items(2)), (Strings{"Показать все", "-", "Город", "Улица"}));
  EXPECT_EQ(Captions(group->Items(3)), (Strings{"Телефон"}));
  // Columns carry their descriptor's index; "Показать все" its menu's Tag.
  EXPECT_EQ(group->Items(2)->Items(2)->Tag(), Data->List->Props()->Find("CITY")->Index());
  EXPECT_EQ(menu->Items(3)->Tag(), Data->List->Props()->Find("SALARY")->Index());
  EXPECT_TRUE(menu->Items(0)->Default());
  // A changed descriptor and one whose view is hidden are left out; a second opening rebuilds.
  Data->List->Props()->Find("SALARY")->SetChanged(true);
  Data->List->Props()->Find("PHONE")->GetField()->SetVisible(false);
  frame->ShowGridColumnsMIClick(menu);
  EXPECT_EQ(Captions(menu), (Strings{"Клиент и связь"}));
  EXPECT_EQ(Captions(menu->Items(0)), (Strings{"Адрес"}));
}

TEST_F(Frames, CopyAndPasteThroughTheMenu) {
  auto* frame = ClientsFrame();
  TQORDBGrid* g = frame->DBGrid;
  g->SelectVector(ColumnOf(frame, "NAME"));
  frame->CopyCellMI->Click();
  EXPECT_EQ(Clipboard()->AsText(), "Иванов");
  frame->CopyGridMI->Click();
  const std::string rows = Clipboard()->AsText();
  EXPECT_EQ(rows.rfind("1\tИванов\tТверь\tСоветская\t1\t1234.5678\t\r\n2\tПетров", 0), 0u) << rows;
  frame->CopyTGridMI->Click();
  const std::string titled = Clipboard()->AsText();
  EXPECT_EQ(titled.size() > rows.size() && titled.substr(titled.size() - rows.size()) == rows, true) << titled;
  EXPECT_EQ(titled.rfind(g->TitleLine(), 0), 0u);

  // One value into the current cell, then into the column of every row.
  Clipboard()->SetAsText("Смирнов");
  frame->PasteMI->Click();
  if (Data->State() == dsEdit) Data->Post();
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Смирнов");
  Clipboard()->SetAsText("Общий");
  std::string asked;
  testing::AnswerModal([&](TCustomForm* f) {
    asked = testing::DescribeForm(f);
    f->SetModalResult(mrYes);
  });
  frame->PasteAllMI->Click();
  EXPECT_NE(asked.find("Заменить значение поля «Имя» во всех записях (3) текстом из буфера обмена?"), std::string::npos)
      << asked;
  if (Data->State() == dsEdit) Data->Post();
  Strings names;
  for (Data->First(); !Data->Eof(); Data->Next()) names.push_back(Data->FieldByName("NAME")->AsString());
  EXPECT_EQ(names, (Strings{"Общий", "Общий", "Общий"}));
}

TEST_F(Frames, KeyboardSelectionItemsPressTheirKeys) {
  auto* frame = ClientsFrame();
  frame->DBGrid->SetOptions(frame->DBGrid->Options() + TQORDBGridOptions{dgMultiSelect});
  frame->MIMSAll->Click();
  EXPECT_EQ(frame->DBGrid->Bookmarks()->Count(), 3);
  frame->MIMSInv->Click();
  EXPECT_EQ(frame->DBGrid->Bookmarks()->Count(), 0);
  frame->MIMSAll->Click();
  frame->MIMSClear->Click();
  EXPECT_EQ(frame->DBGrid->Bookmarks()->Count(), 0);
}

TEST_F(Frames, DroppingATreeNodeAppendsItsIdentifier) {
  auto* frame = ClientsFrame();
  auto* tree = New<TDBTreeView>(Host);
  tree->SetParent(Host);
  auto* node = static_cast<TDBTreeNode*>(tree->Items()->Add(nullptr, "Узел"));
  SetNodeObject(node, New<TDBNodeObject>(Variant(42)));
  bool accept = true;
  // Without DropFieldName the drop is refused.
  frame->DBGridDragOver(frame->DBGrid, tree, 0, 0, dsDragMove, accept);
  EXPECT_FALSE(accept);
  frame->DropFieldName = "ID";
  frame->DBGridDragOver(frame->DBGrid, tree, 0, 0, dsDragMove, accept);
  EXPECT_FALSE(accept) << "no node selected";
  node->SetSelected(true);
  frame->DBGridDragOver(frame->DBGrid, tree, 0, 0, dsDragMove, accept);
  EXPECT_TRUE(accept);
  frame->DBGridDragOver(frame->DBGrid, frame, 0, 0, dsDragMove, accept);
  EXPECT_FALSE(accept) << "only a tree view is a source";
  // A new record takes the node's identifier, is posted, and the list is read again.
  std::vector<int> posted;
  int opens = 0;
  Data->BeforePost = test::Handler<TDataSetNotifyEvent>([&](TDataSet* ds) {
    posted.push_back(ds->FieldByName("ID")->AsInteger());
  });
  Data->AfterOpen = test::Handler<TDataSetNotifyEvent>([&](TDataSet*) { ++opens; });
  frame->DBGridDragDrop(frame->DBGrid, tree, 0, 0);
  EXPECT_EQ(posted, (std::vector<int>{42}));
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(Data->Active());
}

TEST_F(Frames, HideCellEditorMessageRepeats) {
  auto* frame = ClientsFrame();
  TQORDBGrid* g = frame->DBGrid;
  g->SelectVector(ColumnOf(frame, "NAME"));
  g->SetFocus();
  g->ShowEditor();
  ASSERT_TRUE(g->EditorMode());
  frame->Perform(WM_HIDECELLEDITOR, reinterpret_cast<std::intptr_t>(static_cast<TObject*>(g)), 2);
  EXPECT_FALSE(g->EditorMode());
  // Anything but a live grid of the frame is refused without being read: nil, a made-up number, a
  // freed grid's address, another component (ASan watches).
  EXPECT_NO_THROW(frame->Perform(WM_HIDECELLEDITOR, 0, 3));
  EXPECT_NO_THROW(frame->Perform(WM_HIDECELLEDITOR, 12345, 0));
  auto* gone = New<TQORDBGrid>(frame);
  const auto address = reinterpret_cast<std::intptr_t>(static_cast<TObject*>(gone));
  gone->Free();
  EXPECT_NO_THROW(frame->Perform(WM_HIDECELLEDITOR, address, 0));
  EXPECT_NO_THROW(frame->Perform(WM_HIDECELLEDITOR, reinterpret_cast<std::intptr_t>(static_cast<TObject*>(frame)), 0));
  // A huge count is a loop, not a call per count.
  g->ShowEditor();
  ASSERT_TRUE(g->EditorMode());
  frame->Perform(WM_HIDECELLEDITOR, reinterpret_cast<std::intptr_t>(static_cast<TObject*>(g)), 1 << 30);
  EXPECT_FALSE(g->EditorMode());
}

// The grid gestures of a frame reach the hosting window's selection.
TEST_F(Frames, GridGesturesReachTheHostSelection) {
  TAutoFree<TSelHost> host(New<TSelHost>(nullptr));
  auto* ds = MakeList(host.get(), {{"ID", "Номер", ftInteger}});
  auto* source = New<TDataSource>(host.get());
  source->SetDataSet(ds);
  auto* frame = New<TGridFrame>(host.get());
  frame->SetParent(host.get());
  frame->SetDataSource(source);
  ASSERT_EQ(frame->Refs()->Selection(), static_cast<IXQORSelection*>(host.get()));
  frame->DBGridEllipsisClick(frame->DBGrid);
  frame->DBGridSearchClick(frame->DBGrid);
  frame->DBGridCopyRecClick(frame->DBGrid);
  frame->SelectionChanged(frame->DBGrid);
  // The grid's own events were hooked by the frame's references when the text placed it.
  ASSERT_TRUE(frame->DBGrid->OnRowEnter.Assigned());
  frame->DBGrid->OnRowEnter(frame->DBGrid);
  frame->DBGrid->OnEllipsisClick(frame->DBGrid);
  EXPECT_EQ(host->Calls, (Strings{"select", "search", "copy", "source DBGrid", "source DBGrid", "select"}));
  // Without a selection the gestures do nothing.
  TAutoFree<TForm> bare(New<TForm>(nullptr, 0));
  auto* lone = New<TGridFrame>(bare.get());
  EXPECT_EQ(lone->Refs()->Selection(), nullptr);
  EXPECT_NO_THROW(lone->DBGridSearchClick(lone->DBGrid));
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// The environment's dataset factory for the list datasets of the frames: in-memory datasets with
// the columns of the node parameters and of the references.
class TMemDataSets : public TComponent, public IrDataSets {
  QOR_CLASS(TMemDataSets, TComponent)
  using TComponent::TComponent;
  QOR_IINTERFACE_FORWARD(TComponent)
  TDataSet* CreateDataSet(std::int32_t, TComponent* Owner) override {
    auto* ds = New<TMemDataSet>(Owner);
    for (const char* name : {"ROOTID", "VSTRING", "REF_NAME"}) ds->FieldDefs()->Add(name, ftString, 40);
    for (const char* name : {"ID", "PARENTID", "BASEID", "VINTEGER", "TreeEnabled"}) ds->FieldDefs()->Add(name, ftInteger, 0);
    ds->FieldDefs()->Add("VDATE", ftDate, 0);
    Made.push_back(ds);
    return ds;
  }
  std::vector<TDataSet*> Made;
};

class SmallFrames : public Frames {
 protected:
  static void SetUpTestSuite() {
    Frames::SetUpTestSuite();
    static const bool defined = [] {
      DefineClass<TMemDataSets>().Implements<IrDataSets>();
      return true;
    }();
    (void)defined;
  }
  void SetUp() override {
    Frames::SetUp();
    Factory = New<TMemDataSets>(nullptr);
    SavedDataSets = RootEnv->DataSets;
    RootEnv->DataSets = IPtr<IrDataSets>(static_cast<IrDataSets*>(Factory));
  }
  void TearDown() override {
    RootEnv->DataSets = SavedDataSets;
    Frames::TearDown();
    FreeAndNil(Factory);
  }
  TMemDataSets* Factory = nullptr;
  IPtr<IrDataSets> SavedDataSets;
};

TEST_F(SmallFrames, ParamFrameMakesTheNodeParametersTheRootsValues) {
  TQORRoot* root = New<TQORRoot>(nullptr);
  ASSERT_EQ(GetQORRoot(root), root);  // the last root now
  MakeHost();
  auto* panel = New<TPanel>(Host);
  panel->SetParent(Host);
  panel->SetBounds(0, 0, 500, 300);
  auto* frame = New<TParamFrame>(Host);
  frame->SetParent(panel);
  EXPECT_EQ(frame->GroupBox->Caption(), "Параметры");
  EXPECT_EQ(frame->DBGrid->DataSource(), frame->ParamDS);
  EXPECT_EQ(frame->GroupBox->DataSource(), frame->ParamDS);
  EXPECT_EQ(frame->DBGrid->ReadOnlyFields(), "*;VSTRING;VINTEGER;VDATE;REF_NAME");
  TDataSet* table = frame->ParamTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Name(), "ParamTable");
  EXPECT_EQ(table->Tag(), -1);
  EXPECT_EQ(table->Owner(), frame);
  EXPECT_EQ(root->ValuesDataSet(), table);
  // Rows may be edited and deleted, not inserted.
  EXPECT_TRUE(frame->ParamDA->Enabled());
  EXPECT_TRUE(frame->ParamEA->Enabled());
  EXPECT_FALSE(frame->ParamIA->Enabled());
  EXPECT_EQ(frame->ViewParamAction->Caption(), "Параметры");
  EXPECT_EQ(frame->ViewParamAction->Category(), "*\\Вид");
  // The view: the list opens, the panel toggles, the check follows.
  frame->ViewParamAction->Execute();
  EXPECT_TRUE(table->Active());
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(frame->ViewParamAction->Checked());
  frame->ViewParamAction->Execute();
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(frame->ViewParamAction->Checked());
  // The stored-value routines read the node's parameters from it.
  table->Append();
  table->FieldByName("ROOTID")->SetAsString("Шаблон номера");
  table->FieldByName("VSTRING")->SetAsString("НК-{N}");
  table->Post();
  EXPECT_EQ(GetDBValueA("Шаблон номера"), "НК-{N}");
  // Read-only columns in the grid: only the four value columns can be edited.
  TQORDBVector* rootid = nullptr;
  TQORDBVector* vstring = nullptr;
  for (int i = 0; i < frame->DBGrid->Columns()->Count(); ++i) {
    TQORDBVector* v = frame->DBGrid->Columns()->Items(i);
    if (v->FieldName() == "ROOTID") rootid = v;
    if (v->FieldName() == "VSTRING") vstring = v;
  }
  ASSERT_TRUE(rootid && vstring);
  EXPECT_FALSE(frame->DBGrid->CanEditVector(rootid->Index()));
  EXPECT_TRUE(frame->DBGrid->CanEditVector(vstring->Index()));
  root->SetValuesDataSet(nullptr);
  FreeAndNil(Host);
  root->Free();
}

TEST_F(SmallFrames, ParamViewIsForAdministratorsInAForm) {
  struct {
    bool InForm, Admin, Enabled;
  } cases[] = {{true, true, true}, {true, false, false}, {false, false, true}};
  for (auto& c : cases) {
    IsAdmin = c.Admin;
    TAutoFree<TComponent> owner(c.InForm ? static_cast<TComponent*>(New<TForm>(nullptr, 0)) : New<TComponent>(nullptr));
    auto* frame = New<TParamFrame>(owner.get());
    EXPECT_EQ(frame->ViewParamAction->Enabled(), c.Enabled) << c.InForm << c.Admin;
  }
}

TEST_F(SmallFrames, RecGridFrameOnTheObjectsDataSource) {
  // A data module "ObjDM" with "ObjDS", as the object data module offers it.
  auto* dm = New<TDataModule>(Application, 0);
  dm->SetName("ObjDM");
  auto* ds = MakeList(dm, {{"ID", "Номер", ftInteger}, {"NAME", "Наименование", ftString}});
  ds->AppendRowValues({Variant(7), Variant("Ромашка")});
  auto* objds = New<TDataSource>(dm);
  objds->SetName("ObjDS");
  objds->SetDataSet(ds);
  MakeHost();
  // Placed by a stored form: loaded without a data source it binds to the object's.
  TextToComponent("object F: TBaseForm\n  inline Card: TRecGridFrame\n  end\nend\n", Host);
  auto* card = Cast<TRecGridFrame>(Host->FindComponent("Card"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->DBGrid->DataSource(), objds);
  EXPECT_EQ(card->GroupBox->Caption(), "Элемент");
  EXPECT_FALSE(card->GroupBox->FilterVisible());
  EXPECT_FALSE(card->GroupBox->RecCountVisible());
  EXPECT_EQ(card->DBGrid->FirstColWidth(), 160);
  EXPECT_TRUE(card->DBGrid->ConfirmDelete());
  // The go-to entries for the built-in administrator only.
  for (bool builtIn : {true, false}) {
    IsBuiltInUser = builtIn;
    card->GridPopupMenuPopup(card->GridPopupMenu);
    EXPECT_EQ(card->GoSetupMI->Visible(), builtIn);
    EXPECT_FALSE(card->GoScriptMI->Visible()) << "no client window above";
  }
  Host->SetParent(nullptr);
  Host->Show();
  testing::ProcessEvents();
  std::filesystem::create_directories("grabs");
  testing::SaveFormImage(Host, "grabs/recgridframe.png");
  FreeAndNil(Host);
  dm->Free();
}

TEST_F(SmallFrames, BasedFrameMenuFollowsTheRow) {
  TAutoFree<TFakeClient> client(New<TFakeClient>(nullptr));
  auto* frame = New<TBasedFrame>(client.get());
  auto* panel = New<TPanel>(client.get());
  panel->SetParent(client.get());
  frame->SetParent(panel);
  EXPECT_EQ(Captions(frame->DBGridPopupMenu->Items()).at(0), "Открыть");
  EXPECT_EQ(Captions(frame->DBGridPopupMenu->Items()).at(3), "Открыть в новом окне");
  EXPECT_EQ(Captions(frame->DBGridPopupMenu->Items()).at(6), "Отменить");
  EXPECT_EQ(frame->GroupBox->Caption(), "Ссылки");
  EXPECT_TRUE(frame->DBGrid->GetReadOnly());
  TDataSet* table = frame->BasedTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Name(), "BasedTable");
  EXPECT_EQ(table->Tag(), -1);
  // Hidden: the view shows the panel and opens the list; an empty list disables the folder items.
  panel->SetVisible(false);
  frame->ViewRefsAction->Execute();
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(table->Active());
  EXPECT_TRUE(frame->ViewRefsAction->Checked());
  EXPECT_FALSE(frame->OpenParentItemMi->Enabled());
  EXPECT_FALSE(frame->OpenParentItemWinMi->Enabled());
  EXPECT_FALSE(frame->OpenItemMi->Enabled());
  // Rows: "TreeEnabled" decides both "Открыть" items.
  struct {
    int ID, Parent, Tree;
  } rows[] = {{11, 3, 1}, {12, 3, 0}};
  for (auto& r : rows) {
    table->Append();
    table->FieldByName("ID")->SetAsInteger(r.ID);
    table->FieldByName("PARENTID")->SetAsInteger(r.Parent);
    table->FieldByName("TreeEnabled")->SetAsInteger(r.Tree);
    table->Post();
  }
  table->First();
  EXPECT_TRUE(frame->OpenItemMi->Enabled());
  EXPECT_TRUE(frame->OpenItemWinMi->Enabled());
  EXPECT_TRUE(frame->OpenParentItemMi->Enabled());
  // Open in place: the client window goes to the item or its folder.
  frame->OpenItemMi->Click();
  frame->OpenParentItemMi->Click();
  frame->DBGridDblClick(frame->DBGrid);
  table->Next();
  EXPECT_FALSE(frame->OpenItemMi->Enabled());
  EXPECT_FALSE(frame->OpenItemWinMi->Enabled());
  frame->DBGridDblClick(frame->DBGrid);  // refused: the item cannot be opened
  EXPECT_EQ(client->Nodes, (std::vector<std::intptr_t>{11, 3, 11}));
  // The view again hides the panel and closes the list.
  frame->ViewRefsAction->Execute();
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(table->Active());
}

}  // namespace
}  // namespace qor
