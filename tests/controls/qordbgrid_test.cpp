#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <QImage>

#include "controls/qordbgrids.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordatasource.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/testing.h"
#include "tests/shell/statusspy.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"

namespace qor::test {
namespace {

using A = TGridKeyAction;
const char* const Nbsp = "\xC2\xA0";

TDateTime FixedToday() { return EncodeDate(2024, 6, 10) + 0.5; }

class TFakeParams : public TInterfacedObject, public IrParams {
  QOR_CLASS(TFakeParams, TInterfacedObject)
  std::string Command, Ini = "Y";
  std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default) override {
    return Section == "SYSTEM" && Name == "FASTSCROLL" ? Ini : Default;
  }
  std::string GetValue(const std::string& Name) override { return Name == "FASTSCROLL" ? Command : std::string(); }
  std::int32_t ReadInteger(const std::string&, const std::string&, std::int32_t Default) override { return Default; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// A list dataset as the grid sees it: its key control and its cancel flags, each call logged.
class TKeyedDataSet : public TMemDataSet, public IPrimaryKeyControl, public ICanceledDataSet {
  QOR_CLASS(TKeyedDataSet, TMemDataSet)
  explicit TKeyedDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::vector<std::string> Log;
  TDataSet* GetDataSet() override { return this; }
  void CancelUpdates() override {}
  void Requery() override {}
  void AfterReopen() override {}
  void ResetCache() override {}
  std::string GetKeyFields() override { return "ID"; }
  void Relocate(Variant&) override {}
  void RefreshRecord() override {}
  void ReopenAtBookmark() override { Log.push_back("reopen@" + std::to_string(RecNo())); }
  void KeyChanged() override { Log.push_back("reset"); }
  bool GetCanceling() override { return false; }
  bool GetCancelingInsert() override { return false; }
  void SetCanceling(bool v) override { Log.push_back(std::string("canceling ") + (v ? "on" : "off")); }
  void SetCancelingInsert(bool v) override { Log.push_back(std::string("insert ") + (v ? "on" : "off")); }
  void DoBeforeCancel() override {
    Log.push_back("cancel");
    TMemDataSet::DoBeforeCancel();
  }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// A form with a grid over an in-memory list of clients.
class DBGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::testing::ResetApplication();
    SetDateTimeSource(&FixedToday);
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 640, 300);
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TKeyedDataSet>().Implements<IPrimaryKeyControl>().Implements<ICanceledDataSet>();
    }
    DS = Keyed = New<TKeyedDataSet>(Form);
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 30);
    DS->FieldDefs()->Add("AMOUNT", ftFloat);
    DS->FieldDefs()->Add("DAY", ftDateTime);
    DS->FieldDefs()->Add("PHONE", ftString, 20);
    DS->FieldDefs()->Add("PASSWORD", ftString, 20);
    DS->FieldDefs()->Add("TEXTCOLOR", ftInteger);
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
    Grid = New<TQORDBGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 260);
  }
  void TearDown() override {
    qor::testing::ResetApplication();
    SetDateTimeSource(nullptr);
    TQORCustomDBGrid::ResetFastScrollSetting();
  }

  void Fill(int n) {
    if (DS->Active()) DS->EmptyDataSet();
    else DS->CreateDataSet();
    // A shown grid would lay itself out again at every row: it sees the rows once, at the end.
    DS->DisableControls();
    for (int i = 1; i <= n; ++i)
      DS->AppendRowValues({Variant(i), Variant("Клиент " + std::to_string(i)), Variant(i * 1.5),
                           Variant::FromDateTime(EncodeDate(2024, 1, 1) + i), Variant("7900" + std::to_string(i)),
                           Variant("тайна"), Variant(0)});
    DS->EnableControls();
    DS->First();
  }
  void Open(int n = 5) {
    Fill(n);
    Grid->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
  }
  // A list of the names given, numbered from 1, on its first row.
  void FillNames(const std::vector<std::string>& Names) {
    Fill(0);
    DS->DisableControls();
    for (std::size_t i = 0; i < Names.size(); ++i)
      DS->AppendRowValues({Variant(int(i) + 1), Variant(Names[i]), Variant(1.5), Null(), Variant("p"), Variant(""),
                           Variant(0)});
    DS->EnableControls();
    DS->First();
  }
  // The name of row Row copied alone goes into the first row's name whole, as one value: no
  // record is added to the Records there are.
  void ExpectOneNamePastesBack(int Row, const std::string& Name, int Records) {
    DS->First();
    DS->MoveBy(Row);
    GoToColumn("NAME");
    Grid->CopyToClipboard(false, false, false, '.');
    DS->First();
    Grid->PasteFromClipboard({});
    EXPECT_EQ(DS->RecordCount(), Records) << Clipboard()->AsText();
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), Name) << Clipboard()->AsText();
    DS->Cancel();
  }
  TQORDBVector* Col(const std::string& name) {
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
      if (Grid->Columns()->Items(i)->FieldName() == name) return Grid->Columns()->Items(i);
    return nullptr;
  }
  std::vector<std::string> ColumnNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Grid->Columns()->Count(); ++i) names.push_back(Grid->Columns()->Items(i)->FieldName());
    return names;
  }
  void Press(std::uint16_t key, TShiftState shift = {}) { Grid->PressKey(key, shift); }
  void GoToColumn(const std::string& name) { Grid->SelectVector(Col(name)->Index()); }

  TForm* Form = nullptr;
  TMemDataSet* DS = nullptr;
  TKeyedDataSet* Keyed = nullptr;
  TDataSource* Source = nullptr;
  TQORDBGrid* Grid = nullptr;
};

// The key table: what each key does before the dataset's state decides.
TEST(DBGridKeys, KeyTable) {
  struct Row {
    std::uint16_t key;
    TShiftState shift;
    bool tabOnReturn;
    A action;
  };
  const TShiftState C{ssCtrl}, S{ssShift}, Al{ssAlt}, N{};
  const Row rows[] = {
      {VK_INSERT, S, false, A::Paste},        {'V', C, false, A::Paste},
      {VK_PRIOR, C, false, A::WindowFirst},   {VK_UP, C, false, A::WindowFirst},
      {VK_NEXT, C, false, A::WindowLast},     {VK_DOWN, C, false, A::WindowLast},
      {VK_END, C, false, A::LastRecord},      {VK_HOME, C, false, A::FirstRecord},
      {VK_LEFT, C, false, A::FirstVector},    {VK_RIGHT, C, false, A::LastVector},
      {VK_INSERT, C, false, A::CopyCell},     {'C', C, false, A::CopyCell},
      {VK_DELETE, C, false, A::Delete},       {'A', C, false, A::SelectAll},
      {'I', C, false, A::InvertSelection},    {'O', C, false, A::DeselectAll},
      {'D', C, false, A::PasteAllRows},       {'S', C, false, A::Post},
      {'X', C, false, A::None},               {VK_TAB, N, false, A::NextVector},
      {VK_TAB, S, false, A::PriorVector},     {VK_TAB, Al, false, A::None},
      {VK_RETURN, N, false, A::None},         {VK_RETURN, N, true, A::NextVector},
      {VK_ESCAPE, N, false, A::Cancel},       {VK_PRIOR, N, false, A::PageUp},
      {VK_NEXT, N, false, A::PageDown},       {VK_END, N, false, A::End},
      {VK_HOME, N, false, A::Home},           {VK_LEFT, N, false, A::Left},
      {VK_RIGHT, N, false, A::Right},         {VK_UP, N, false, A::Prior},
      {VK_DOWN, N, false, A::Next},           {VK_DOWN, Al, false, A::OpenEditor},
      {VK_INSERT, N, false, A::Insert},       {VK_F2, N, false, A::OpenEditor},
      {'Q', N, false, A::None},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "key " << r.key);
    EXPECT_EQ(GridKeyAction(r.key, r.shift, r.tabOnReturn), r.action);
  }
}

// The effects of the moving keys, by dataset state and options: the insert and cancel rules.
TEST_F(DBGridTest, KeysByDatasetState) {
  struct Case {
    const char* name;
    int startRecNo;          // 0: append first
    bool readOnly;
    std::vector<std::uint16_t> keys;
    TDataSetState state;     // afterwards
    int recNo;               // afterwards (-1: not checked)
    int records;
  };
  const Case cases[] = {
      {"Down on the last record appends", 5, false, {VK_DOWN}, dsInsert, -1, 5},
      {"then Up cancels the unchanged record", 5, false, {VK_DOWN, VK_UP}, dsBrowse, 5, 5},
      {"Down again stays on the new record", 5, false, {VK_DOWN, VK_DOWN}, dsInsert, -1, 5},
      {"read-only grid: Down on the last record stays", 5, true, {VK_DOWN}, dsBrowse, 5, 5},
      {"Down in the middle moves", 2, false, {VK_DOWN}, dsBrowse, 3, 5},
      {"Insert inserts", 2, false, {VK_INSERT}, dsInsert, -1, 5},
      {"Insert then Escape cancels", 2, false, {VK_INSERT, VK_ESCAPE}, dsBrowse, 2, 5},
      {"Insert then Down cancels away from the end", 2, false, {VK_INSERT, VK_DOWN}, dsBrowse, -1, 5},
      {"read-only grid: Insert does nothing", 2, true, {VK_INSERT}, dsBrowse, 2, 5},
  };
  Open(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (DS->State() != dsBrowse) DS->Cancel();
    Grid->SetReadOnly(c.readOnly);
    DS->SetRecNo(c.startRecNo);
    for (std::uint16_t k : c.keys) Press(k);
    EXPECT_EQ(DS->State(), c.state);
    if (c.recNo >= 0) {
      EXPECT_EQ(DS->RecNo(), c.recNo);
    }
    EXPECT_EQ(DS->RecordCount(), c.records);
  }
  DS->Cancel();
  Grid->SetReadOnly(false);

  // The navigation keys, from the second record.
  struct Nav {
    std::uint16_t key;
    TShiftState shift;
    int recNo;
  };
  Fill(100);
  qor::testing::ProcessEvents();
  const int page = Grid->DataLink()->BufferCount();
  ASSERT_GT(page, 3);
  const Nav navs[] = {{VK_NEXT, {}, 2 + page}, {VK_END, {ssCtrl}, 100}, {VK_HOME, {ssCtrl}, 1}, {VK_UP, {}, 1}};
  for (const Nav& n : navs) {
    DS->SetRecNo(2);
    Press(n.key, n.shift);
    EXPECT_EQ(DS->RecNo(), n.recNo) << n.key;
  }
  // Editing, then Escape: the record goes back.
  DS->SetRecNo(3);
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("правка");
  Press(VK_ESCAPE);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 3");
  // Tab walks the columns and wraps onto the next record.
  GoToColumn("PASSWORD");
  Press(VK_TAB);
  EXPECT_EQ(Grid->VectorIndex(), 0);
  EXPECT_EQ(DS->RecNo(), 4);
  Press(VK_TAB, {ssShift});
  EXPECT_EQ(Grid->VectorIndex(), Grid->Columns()->Count() - 1);
  EXPECT_EQ(DS->RecNo(), 3);
}

// F9 reads the list again through its key control (Ctrl: its cached state first); Escape cancels
// inside the dataset's cancel flags.
TEST_F(DBGridTest, RefreshAndCancelThroughTheListsControls) {
  Open(10);
  DS->SetRecNo(4);
  Keyed->Log.clear();
  std::uint16_t key = VK_F9;
  Grid->KeyUp(key, {});
  EXPECT_EQ(key, 0);
  key = VK_F9;
  Grid->KeyUp(key, {ssCtrl});
  EXPECT_EQ(Keyed->Log, (std::vector<std::string>{"reopen@4", "reset", "reopen@4"}));
  DS->Edit();
  key = VK_F9;
  Grid->KeyUp(key, {});
  EXPECT_EQ(key, VK_F9) << "not while editing";
  DS->Cancel();
  Keyed->Log.clear();
  Press(VK_INSERT);
  Press(VK_ESCAPE);
  EXPECT_EQ(Keyed->Log, (std::vector<std::string>{"canceling on", "insert on", "cancel", "canceling off", "insert off"}));
}

// The grid's rows are the link's window: as many records as rows fit, the current row following
// the dataset's position wherever it is.
TEST_F(DBGridTest, RecordWindowWhileScrolling) {
  Open(1000);
  TQORGridDataLink* link = Grid->DataLink();
  const int rows = link->BufferCount();
  EXPECT_GT(rows, 3);
  EXPECT_LT(rows, 20);
  EXPECT_EQ(Grid->RecordCount(), rows);
  for (int step = 0; step < 30; ++step) {
    Press(step % 7 == 6 ? VK_PRIOR : VK_NEXT);
    SCOPED_TRACE(step);
    EXPECT_EQ(Grid->RecordCount(), rows);
    EXPECT_EQ(Grid->RecordIndex(), link->ActiveRecord());
    // The drawn row of the current record shows the current record.
    const int keep = link->ActiveRecord();
    Grid->SetActiveRecord(Grid->RecordIndex());
    EXPECT_EQ(Col("ID")->GetDisplayText(), std::to_string(DS->RecNo()));
    Grid->SetActiveRecord(keep);
  }
  DS->SetRecNo(500);
  qor::testing::ProcessEvents();
  EXPECT_EQ(Grid->RecordIndex(), link->ActiveRecord());
  Grid->SetActiveRecord(Grid->RecordIndex());
  EXPECT_EQ(Col("ID")->GetDisplayText(), "500");

  // The scroll bar shows the dataset's position; the thumb sets it.
  Grid->SetScrollBars(ssVertical);
  Grid->UpdateScrollBar();
  EXPECT_TRUE(Grid->NativeScrollBar(1).Visible);
  EXPECT_EQ(Grid->NativeScrollBar(1).Max, 999);
  EXPECT_EQ(Grid->NativeScrollBar(1).Position, 499);
  Grid->Perform(WM_VSCROLL, SB_THUMBPOSITION | (900 << 16), 0);
  EXPECT_EQ(DS->RecNo(), 901);
  // Past 32,767 records the 16-bit thumb maps proportionally.
  Fill(100000);
  DS->SetRecNo(50001);
  Grid->UpdateScrollBar();
  EXPECT_EQ(Grid->NativeScrollBar(1).Max, 32767);
  EXPECT_EQ(Grid->NativeScrollBar(1).Position, 16383);
  Grid->Perform(WM_VSCROLL, SB_THUMBPOSITION | (32767 << 16), 0);
  EXPECT_EQ(DS->RecNo(), 100000);
  Grid->Perform(WM_VSCROLL, SB_THUMBPOSITION | (16384 << 16), 0);
  EXPECT_EQ(DS->RecNo(), 50002);
}

// A click on a data cell moves the dataset by the row distance and makes the column current; the
// grid's current line follows inside the window too, so the editor opens on the clicked cell
// (it opened on the line left behind, over another record's value).
TEST_F(DBGridTest, AClickMovesToTheRecordAndColumn) {
  Open(20);
  const int first = DS->RecNo() - Grid->DataLink()->ActiveRecord();
  TRect r = Grid->CellRect(Grid->VectorToLine(Col("NAME")->Index()), Grid->RecordToLine(3));
  ASSERT_GT(r.Width(), 0);
  qor::testing::ClickAt(Grid, TPoint{r.Left + 4, r.Top + 4});
  EXPECT_EQ(DS->RecNo(), first + 3);
  EXPECT_EQ(Grid->VectorIndex(), Col("NAME")->Index());
  EXPECT_EQ(Grid->SelectedField(), DS->FieldByName("NAME"));
  EXPECT_EQ(Grid->RecordLine(), Grid->RecordToLine(3));
  Grid->PressKey(VK_F2, {});
  ASSERT_NE(Grid->InplaceEditor(), nullptr);
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), r);
  // Back up by a click as well.
  TRect up = Grid->CellRect(Grid->VectorToLine(Col("NAME")->Index()), Grid->RecordToLine(1));
  qor::testing::ClickAt(Grid, TPoint{up.Left + 4, up.Top + 4});
  EXPECT_EQ(DS->RecNo(), first + 1);
  EXPECT_EQ(Grid->RecordLine(), Grid->RecordToLine(1));
}

// A record grid (fields as rows) edited through its cell editor with the keys of a real window,
// whose Ctrl+S carries its character "\x13": Ctrl+S posts; text typed and then Down (the next
// field) stays with the field it was typed for (it was stored into the field moved to).
TEST_F(DBGridTest, EditorKeysPostAndKeepTheTextWithItsField) {
  Open(5);
  Grid->SetVisible(false);
  auto* card = New<TQORDBRecGrid>(Form);
  card->SetParent(Form);
  card->SetBounds(0, 0, 600, 260);
  card->SetDataSource(Source);
  qor::testing::ProcessEvents();
  auto vectorOf = [&](const char* Field) {
    for (int i = 0; i < card->Columns()->Count(); ++i)
      if (card->Columns()->Items(i)->FieldName() == Field) return i;
    return -1;
  };
  auto type = [&](const char* Field, const char* Text) {
    card->SetFocus();
    card->SelectVector(vectorOf(Field));
    card->PressKey(VK_F2, {});
    ASSERT_NE(card->InplaceEditor(), nullptr);
    qor::testing::PressKey(card->InplaceEditor(), VK_END);
    qor::testing::TypeText(card->InplaceEditor(), Text);
  };
  ASSERT_GE(vectorOf("NAME"), 0);
  type("NAME", " изм");
  qor::testing::PressKey(card->InplaceEditor(), 'S', {ssCtrl});
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 1 изм");

  type("PHONE", "99");
  qor::testing::PressKey(card->InplaceEditor(), VK_DOWN);
  EXPECT_EQ(card->VectorIndex(), vectorOf("PHONE") + 1);
  EXPECT_EQ(DS->FieldByName("PHONE")->AsString(), "7900199");
  DS->Post();
  EXPECT_EQ(DS->FieldByName("PHONE")->AsString(), "7900199");
  EXPECT_EQ(DS->FieldByName("PASSWORD")->AsString(), "тайна");
}

// Text typed into a cell's editor and then Escape, as in a real window: the editor's Escape closes
// it, the grid's first one takes the values back, the next leaves the record (a reset of a link
// marked modified kept the mark, so Escape never left it). The same after a save the dataset
// refused, whose edit stays open so that the user can leave it and read the list again.
TEST_F(DBGridTest, EscapeLeavesAnEditMadeInTheCellEditor) {
  Open(5);
  auto typeInto = [&](const char* Text) {
    Grid->SetFocus();
    GoToColumn("NAME");
    Press(VK_F2);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    qor::testing::PressKey(Grid->InplaceEditor(), VK_END);
    qor::testing::TypeText(Grid->InplaceEditor(), Text);
  };
  auto escape = [&] {
    qor::testing::PressKey(Grid->InplaceEditor(), VK_ESCAPE);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
  };
  DS->SetRecNo(2);
  typeInto(" изм");
  escape();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 2");

  DS->SetRecNo(3);
  typeInto(" изм");
  DS->FieldByName("AMOUNT")->SetRequired(true);
  DS->FieldByName("AMOUNT")->Clear();
  // Ctrl+S as the editor hands it to the grid; the refusal goes on to the caller.
  EXPECT_THROW(Press('S', {ssCtrl}), Exception);
  DS->FieldByName("AMOUNT")->SetRequired(false);
  ASSERT_EQ(DS->State(), dsEdit) << "the refused edit stays";
  escape();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 3");
  EXPECT_DOUBLE_EQ(DS->FieldByName("AMOUNT")->AsFloat(), 4.5);
}

TEST_F(DBGridTest, AnEmptyDatasetStillGivesOneRow) {
  Open(0);
  EXPECT_EQ(Grid->RecordCount(), 1);
  EXPECT_EQ(Col("NAME")->GetDisplayText(), "");
  QImage img = qor::testing::GrabForm(Form);
  EXPECT_FALSE(img.isNull());
}

// Default columns follow the shown fields and the lists; stored columns are kept as they are.
TEST_F(DBGridTest, ColumnLayout) {
  Open(3);
  const std::vector<std::string> all{"ID", "NAME", "AMOUNT", "DAY", "PHONE", "PASSWORD"};
  EXPECT_EQ(ColumnNames(), all);  // TEXTCOLOR colours the rows instead
  EXPECT_TRUE(Is<TQORDBPassthroughVector>(Grid->Columns()->Items(0)));

  Grid->SetHiddenFields("amount;Phone");
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"ID", "NAME", "DAY", "PASSWORD"}));
  Grid->SetVisibleFields("PHONE");
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"ID", "NAME", "DAY", "PHONE", "PASSWORD"}));
  DS->FieldByName("ID")->SetVisible(false);
  Grid->SetHiddenFields("");
  Grid->SetVisibleFields("*");
  EXPECT_EQ(ColumnNames(), all) << "\"*\" shows hidden fields too";
  SetGridsVisibleFields(Form, "");
  EXPECT_EQ(Grid->VisibleFields(), "");
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"NAME", "AMOUNT", "DAY", "PHONE", "PASSWORD"}));
  DS->FieldByName("ID")->SetVisible(true);
  Grid->Columns()->Reset();

  // Passthrough columns pass their settings to the field.
  Col("NAME")->SetAlignment(taRightJustify);
  EXPECT_EQ(DS->FieldByName("NAME")->Alignment(), taRightJustify);
  Col("NAME")->Title()->SetCaption("Клиент");
  EXPECT_EQ(DS->FieldByName("NAME")->DisplayLabel(), "Клиент");
  EXPECT_EQ(Col("NAME")->Title()->Caption(), "Клиент");

  // A stored column: the passthrough ones go, the map becomes sparse, a missing field shows empty.
  Grid->BeginVectorsUpdate();
  auto* v = New<TQORDBVector>(Grid->Columns());
  v->SetFieldName("PHONE");
  auto* missing = New<TQORDBVector>(Grid->Columns());
  missing->SetFieldName("NOSUCH");
  Grid->EndVectorsUpdate();
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"PHONE", "NOSUCH"}));
  EXPECT_TRUE(Grid->DataLink()->SparseMap);
  EXPECT_EQ(Grid->DataLink()->MappedIndex(1), -1);
  EXPECT_EQ(missing->GetDisplayText(), "(пусто)");
  EXPECT_EQ(missing->GetDefaultCaption(), "NOSUCH");
  EXPECT_FALSE(missing->CanEdit());
  EXPECT_EQ(v->GetDisplayText(), "79001");
}

TEST_F(DBGridTest, CaptionsAndWidths) {
  Open(3);
  TField* name = DS->FieldByName("NAME");
  name->SetDisplayLabel("ФИО");
  EXPECT_EQ(Col("NAME")->GetDefaultCaption(), "ФИО");
  // Width: the larger of display width and title length, in widths of "0" plus one.
  name->SetDisplayWidth(10);
  TCanvas* c = Grid->MeasuringCanvas();
  c->Font()->Assign(Grid->Font());
  const int zero = c->TextWidth("0") + 1;
  Grid->SetOptions(Grid->Options() - TQORDBGridOptions{dgTitles});
  EXPECT_EQ(Col("NAME")->GetDefaultWidth(), 10 * zero);
  name->SetDisplayLabel("Очень длинный заголовок");
  EXPECT_EQ(Col("NAME")->GetDefaultWidth(), 23 * zero);
}

// Read-only by field, by the list (with "*" the listed names are the exceptions), by the grid.
TEST_F(DBGridTest, ReadOnlyRules) {
  Open(3);
  struct Case {
    const char* list;
    bool nameRO, phoneRO;
  };
  const Case cases[] = {{"", false, false}, {"NAME", true, false}, {"*", true, true}, {"*;name", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.list);
    Grid->SetReadOnlyFields(k.list);
    EXPECT_EQ(Col("NAME")->GetReadOnly(), k.nameRO);
    EXPECT_EQ(Col("PHONE")->GetReadOnly(), k.phoneRO);
  }
  Grid->SetReadOnlyFields("");
  DS->FieldByName("PHONE")->SetReadOnly(true);
  EXPECT_TRUE(Col("PHONE")->GetReadOnly());
  EXPECT_FALSE(Grid->CanEditVector(Col("PHONE")->Index()));
  EXPECT_TRUE(Grid->CanEditVector(Col("NAME")->Index()));
  Grid->SetReadOnly(true);
  EXPECT_FALSE(Grid->CanEditVector(Col("NAME")->Index()));
}

// Date entry with today fixed at 10 June 2024.
TEST_F(DBGridTest, DateEntry) {
  struct Case {
    const char* typed;
    const char* written;  // nullptr: refused
  };
  const Case cases[] = {
      {"05.03.", "05.03.2024 00:00:00"},   {"5.3.24 14:30", "05.03.2024 14:30:00"},
      {"5.3", "05.06.2003 00:00:00"},      {"31.12.1999 23:59:59", "31.12.1999 23:59:59"},
      {"31.2.2024", nullptr},              {"1.1.2024 25:00", nullptr},
      {" 7 . 8 . 2025", "07.08.2025 00:00:00"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    std::string out;
    EXPECT_EQ(NormaliseDateText(k.typed, out), k.written != nullptr);
    if (k.written) {
      EXPECT_EQ(out, k.written);
    }
  }
  // Through the column: a refused date leaves the field and says so; the mask's empty template
  // clears it.
  Open(2);
  TField* day = DS->FieldByName("DAY");
  day->SetEditMask("!99.99.9999;1;_");
  const std::string before = day->AsString();
  DS->Edit();
  std::string said;
  qor::testing::AnswerModal([&](TCustomForm* f) {
    said = qor::testing::DescribeForm(f);
    f->SetModalResult(mrOk);
  });
  Col("DAY")->SetEditText("31.2.2024");
  EXPECT_NE(said.find("Такой даты не существует"), std::string::npos) << said;
  EXPECT_EQ(day->AsString(), before);
  Col("DAY")->SetEditText("5.3.24 14:30");
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", day->AsDateTime()), "05.03.2024 14:30:00");
  Col("DAY")->SetEditText("  .  .    ");
  EXPECT_TRUE(day->IsNull());
}

// A wrong number is refused as a wrong date is: the letters typed into a number's cell stay in
// its editor (none dropped unseen), the value is not written, and the box says why in Russian.
TEST_F(DBGridTest, AWrongNumberIsRefusedWithItsMessageAndKeptInTheCell) {
  Open(2);
  std::vector<std::string> boxes;
  Application->OnException = Handler<TExceptionEvent>([&](TObject*, Exception& E) {
    qor::testing::AnswerModal([&](TCustomForm* f) {
      boxes.push_back(qor::testing::DescribeForm(f));
      f->SetModalResult(mrOk);
    });
    ShowExceptionWarning("", &E);
  });
  Grid->SetFocus();
  GoToColumn("AMOUNT");
  Grid->PressKey(VK_F2, {});
  TWinControl* editor = Grid->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  const std::string shown = editor->Caption();
  qor::testing::PressKey(editor, VK_END);
  qor::testing::TypeText(editor, "abc");
  EXPECT_EQ(editor->Caption(), shown + "abc") << "the letters were dropped";
  qor::testing::PressKey(editor, VK_RETURN);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Неверное значение \"" + shown + "abc\": ожидается число."), std::string::npos) << boxes[0];
  EXPECT_EQ(DS->FieldByName("AMOUNT")->AsFloat(), 1.5);
  EXPECT_TRUE(Grid->EditorMode()) << "the typed text was lost";
  EXPECT_EQ(Grid->InplaceEditor()->Caption(), shown + "abc");
  Application->OnException = TExceptionEvent();
  qor::testing::PressKey(Grid->InplaceEditor(), VK_ESCAPE);
  qor::testing::PressKey(Grid, VK_ESCAPE);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("AMOUNT")->AsFloat(), 1.5);
}

TEST(DBGridColours, TextColourTable) {
  const int rgb[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},     {0, 255, 255},
                          {255, 0, 0},     {128, 0, 128}, {128, 0, 0},     {192, 192, 192},
                          {128, 128, 128}, {0, 0, 255},   {0, 255, 0},     {0, 255, 255},
                          {255, 136, 136}, {255, 0, 255}, {255, 255, 0},   {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    const TColor want = TColor(rgb[i][0] | rgb[i][1] << 8 | rgb[i][2] << 16);
    EXPECT_EQ(RecordTextColor(i), want) << i;
    if (i > 1) {
      EXPECT_EQ(RecordTextColor(-i), want) << -i;
    }
  }
  EXPECT_EQ(RecordTextColor(3), RecordTextColor(11));
  EXPECT_EQ(RecordTextColor(-1), TColor(-1));
  EXPECT_EQ(RecordTextColor(16), TColor(16));
  EXPECT_EQ(RecordTextColor(0x00FF00), TColor(0x00FF00));
  EXPECT_EQ(RecordTextColor(-20), RecordTextColor(4));
}

TEST_F(DBGridTest, RecordColourAndRedNegatives) {
  Open(3);
  DS->Edit();
  DS->FieldByName("TEXTCOLOR")->SetAsInteger(4);
  DS->Post();
  EXPECT_EQ(Grid->GetCellFontColor(Col("NAME")), TColor(0x0000FF));
  DS->Edit();
  DS->FieldByName("AMOUNT")->SetAsFloat(-2);
  DS->FieldByName("TEXTCOLOR")->SetAsInteger(2);
  DS->Post();
  EXPECT_EQ(Grid->GetCellFontColor(Col("NAME")), RecordTextColor(2));
  EXPECT_EQ(Grid->GetCellFontColor(Col("AMOUNT")), TColor(255));
  Grid->SummaRedColor = false;
  EXPECT_EQ(Grid->GetCellFontColor(Col("AMOUNT")), RecordTextColor(2));
}

// A password column masks one character per character, and copies the mask.
TEST_F(DBGridTest, PasswordColumns) {
  Open(2);
  TQORDBVector* p = Col("PASSWORD");
  EXPECT_EQ(p->GetPasswordChar(), U'*');
  std::string shown;
  Grid->GetCellText(p, 0, shown, p->Index());
  EXPECT_EQ(shown, "*****");
  GoToColumn("PASSWORD");
  Grid->CopyToClipboard(false, false, false, '.');
  EXPECT_EQ(Clipboard()->AsText(), "*****");
  p->SetFieldName("password2");
  EXPECT_EQ(p->GetPasswordChar(), 0u);
  p->SetFieldName("Password");
  EXPECT_EQ(p->GetPasswordChar(), U'*');
}

TEST_F(DBGridTest, CopyOneCellAllRowsAndTitles) {
  Open(0);
  DS->AppendRowValues({Variant(1), Variant("Один"), Variant(1234.5), Null(), Variant("123456789012"), Variant("x"),
                       Variant(0)});
  DS->AppendRowValues({Variant(2), Variant("Два"), Variant(-2.25), Null(), Variant("12345678901"), Variant("yy"),
                       Variant(0)});
  DS->First();
  qor::testing::ProcessEvents();
  GoToColumn("NAME");
  Grid->CopyToClipboard(false, false, false, '.');
  EXPECT_EQ(Clipboard()->AsText(), "Один");

  Grid->CopyToClipboard(true, false, false, ',');
  EXPECT_EQ(Clipboard()->AsText(), std::string("1\tОдин\t1234,5\t\t123456789012") + Nbsp +
                                       "\t*\t\r\n2\tДва\t-2,25\t\t12345678901\t**\t\r\n");
  Grid->CopyToClipboard(true, true, false, '.');
  EXPECT_EQ(Clipboard()->AsText().rfind("ID\tNAME\tAMOUNT\tDAY\tPHONE\tPASSWORD\t\r\n1\tОдин\t", 0), 0u);
  Grid->CopyToClipboard(true, false, true, '.');
  EXPECT_EQ(Clipboard()->AsText(), "") << "selected rows without multi-selection: none";
}

// A title of two lines is copied as the grid draws it, its lines joined by a blank; a word broken
// with a hyphen at the line's end is joined whole.
TEST_F(DBGridTest, CopiedTitlesJoinTheirLinesWithABlank) {
  Open(1);
  Col("NAME")->Title()->SetCaption("Вид\rклиента");
  Col("AMOUNT")->Title()->SetCaption("Дата\r\nдоговора");
  Col("DAY")->Title()->SetCaption("Сум-\rма");
  Grid->CopyToClipboard(true, true, false, '.');
  EXPECT_EQ(Clipboard()->AsText().rfind("ID\tВид клиента\tДата договора\tСумма\tPHONE\t", 0), 0u) << Clipboard()->AsText();
}

// Rows copied from another grid are appended and posted one by one; a refused row stops the paste
// with the dataset's message, the rows before it posted, and the dataset's controls back on.
TEST_F(DBGridTest, PasteRowsFromAnotherGrid) {
  Open(2);
  Grid->CopyToClipboard(true, true, false, '.');
  const std::string copied = Clipboard()->AsText();
  DS->BeforePost = TDataSetNotifyEvent();
  Grid->PasteFromClipboard({});
  EXPECT_EQ(DS->RecordCount(), 4);
  DS->Last();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 2");

  // One value: the current cell takes it.
  GoToColumn("NAME");
  Clipboard()->SetAsText("Новое");
  Grid->PasteFromClipboard({ssShift});
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Новое");
  DS->Cancel();

  int posts = 0;
  DS->BeforePost = Handler<TDataSetNotifyEvent>([&](TDataSet* ds) {
    if (++posts == 2) throw EDatabaseError("Строка отклонена: " + ds->FieldByName("NAME")->AsString());
  });
  Clipboard()->SetAsText(copied + "9\tТретий\t1\t\t\t\t\r\n");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Grid->PasteFromClipboard({}); }),
            "Строка отклонена: Клиент 2\nВставка остановлена на строке 2 из 3: вставлена строка 1; не вставлены "
            "строки 2–3.");
  EXPECT_EQ(DS->RecordCount(), 5);
  EXPECT_EQ(DS->State(), dsBrowse) << "the refused row was left in insert";
  EXPECT_FALSE(DS->ControlsDisabled());
  DS->BeforePost = TDataSetNotifyEvent();
}

// A row refused in the middle of a paste (the program's own check, as the client book's "no name"
// is) stops it: the rows before it are in, the refused one is not left half-made in insert, the
// rows after it are not pasted, and the words say so; a check that aborts silently is told too.
// A trailing blank line begins no row.
TEST_F(DBGridTest, ARefusedMiddleRowStopsThePasteWithWordsAndATrailingBlankLineAddsNoRow) {
  Open(2);
  int posted = 0;
  bool silent = false;
  DS->BeforePost = Handler<TDataSetNotifyEvent>([&](TDataSet* ds) {
    if (ds->FieldByName("NAME")->AsString().empty()) {
      if (silent) Abort();
      throw EDatabaseError("Не задано наименование клиента");
    }
  });
  DS->AfterPost = Handler<TDataSetNotifyEvent>([&](TDataSet*) { ++posted; });
  Clipboard()->SetAsText("31\tСредний 1\r\n32\t\r\n33\tСредний 3\r\n");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Grid->PasteFromClipboard({}); }),
            "Не задано наименование клиента\nВставка остановлена на строке 2 из 3: вставлена строка 1; не "
            "вставлены строки 2–3.");
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(DS->RecordCount(), 3);
  EXPECT_EQ(DS->State(), dsBrowse);
  silent = true;
  Clipboard()->SetAsText("41\t\r\n42\tПосле\r\n");
  EXPECT_EQ(ErrorOf<Exception>([&] { Grid->PasteFromClipboard({}); }),
            "Вставка остановлена на строке 1 из 2: ни одна строка не вставлена; не вставлены строки 1–2.");
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(DS->RecordCount(), 3);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_FALSE(DS->ControlsDisabled());

  Clipboard()->SetAsText("51\tХвост 1\r\n52\tХвост 2\r\n\r\n");
  Grid->PasteFromClipboard({});
  EXPECT_EQ(posted, 3);
  EXPECT_EQ(DS->RecordCount(), 5);
  EXPECT_EQ(DS->State(), dsBrowse) << "a row was begun for the blank line";
  DS->Last();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Хвост 2");
}

// The rows of a pasted table, whichever line ends the program that copied them wrote (CR LF, LF,
// CR alone), a row with or without its line end, a tab at the end leaving an empty last cell.
// Quotes are text (ditto marks, inch marks, a lone opening quote, a name in quotes) and never join
// rows; a spreadsheet's quoting is read where it is certain: one quoted cell holding a line break,
// a rectangle whose every quote is quoted and whose lines are no table of that width as they stand.
TEST(DBGridPaste, PastedRowsSplitLinesFirstAndReadOnlyCertainQuoting) {
  using TRows = std::vector<std::vector<std::string>>;
  const struct {
    const char* text;
    TRows rows;
  } cases[] = {
      {"Один", {{"Один"}}},
      {"", {}},
      {"1\tОдин\r\n2\tДва\r\n", {{"1", "Один"}, {"2", "Два"}}},
      {"1\tОдин\n2\tДва", {{"1", "Один"}, {"2", "Два"}}},
      {"1\tОдин\r2\tДва\r", {{"1", "Один"}, {"2", "Два"}}},
      {"Один\r\n", {{"Один"}}},
      {"7\tСедьмой\t", {{"7", "Седьмой", ""}}},
      {"1\r\n\n2\n", {{"1"}, {""}, {"2"}}},
      // Ditto marks: the grid's own copy before it quoted, a column, rows of unequal width.
      {"1\tТруба\t\r\n2\t\"\t\r\n3\t\"\t\r\n", {{"1", "Труба", ""}, {"2", "\"", ""}, {"3", "\"", ""}}},
      {"\"\r\n\"\r\n", {{"\""}, {"\""}}},
      {"1\tТруба\tшт\r\n2\t\"\r\n3\t\"\tм\r\n", {{"1", "Труба", "шт"}, {"2", "\""}, {"3", "\"", "м"}}},
      // Inch marks, alone and closing a lone opening quote of an earlier row.
      {"1\tТруба 1/2\"\t\r\n2\tТруба 3/4\"\t\r\n", {{"1", "Труба 1/2\"", ""}, {"2", "Труба 3/4\"", ""}}},
      // A lone opening quote closed by an inch mark of a later row is a spreadsheet's quoting of
      // one row as it stands: it reads so, whatever the widths of the plain lines.
      {"1\t\"Труба\t\r\n2\tТруба 1/2\"\t\r\n", {{"1", "Труба\t\r\n2\tТруба 1/2", ""}}},
      // A lone opening quote with a ditto mark below it: between them lie a tab and a line end.
      {"1\t\"Ромашка\t\r\n2\t\"\t\r\n", {{"1", "\"Ромашка", ""}, {"2", "\"", ""}}},
      {"1\tТруба 1/2\"\t\"a\r\nb\"\r\n", {{"1", "Труба 1/2\"", "\"a"}, {"b\""}}},
      // Quotes that would leave the rows of unequal width.
      {"\"a\r\nb\"\tx\r\nc\r\n", {{"\"a"}, {"b\"", "x"}, {"c"}}},
      // A lone opening quote; a name in quotes.
      {"\"не закрыта\nстрока", {{"\"не закрыта"}, {"строка"}}},
      {"1\t\"Ромашка\t\r\n2\tx\t\r\n", {{"1", "\"Ромашка", ""}, {"2", "x", ""}}},
      {"\"Ромашка\"", {{"\"Ромашка\""}}},
      {"\"Ромашка\" и сыновья\t2", {{"\"Ромашка\" и сыновья", "2"}}},
      // A spreadsheet's own quoting: one cell of two lines, a rectangle with a cell of two lines,
      // doubled quotes alone.
      {"\"Строка 1\nСтрока 2\"\r\n", {{"Строка 1\nСтрока 2"}}},
      {"7\t\"Улица,\r\nдом 1\"\t\"ООО \"\"Ромашка\"\"\"\r\n8\tВосьмой\t\r\n",
       {{"7", "Улица,\r\nдом 1", "ООО \"Ромашка\""}, {"8", "Восьмой", ""}}},
      {"1\t\"ООО \"\"Ромашка\"\"\"\r\n", {{"1", "ООО \"Ромашка\""}}},
      {"\"a\tb\"\tc\r\n", {{"a\tb", "c"}}},
      // Spreadsheet quoting whatever the widths of the plain lines: a cell whose tabs make its two
      // plain lines as wide as a row (LibreOffice's own copy, CR LF and LF); one column of cells
      // with a line break; CR alone ending the lines and breaking a cell; a cell ending in a tab;
      // a cell of tabs around a line break in the grid's own copy (each row ended by a tab).
      {"\"Ячейка\tс табом\r\nи строкой\"\tП-G1\r\n", {{"Ячейка\tс табом\r\nи строкой", "П-G1"}}},
      {"Первая\tП-G3\n\"Ячейка\tс табом\nи строкой\"\tП-G4\n",
       {{"Первая", "П-G3"}, {"Ячейка\tс табом\nи строкой", "П-G4"}}},
      {"\"a\r\nb\"\r\nc\r\n", {{"a\r\nb"}, {"c"}}},
      {"7\t\"Улица,\rдом 1\"\r8\tВосьмой\r", {{"7", "Улица,\rдом 1"}, {"8", "Восьмой"}}},
      {"a\t\"b\rc\"\rd\te\r", {{"a", "b\rc"}, {"d", "e"}}},
      {"\"x\ty\rz\"\tw\r", {{"x\ty\rz", "w"}}},
      {"1\t\"конец\t\"\t\r\n2\tx\t\r\n", {{"1", "конец\t", ""}, {"2", "x", ""}}},
      {"1\t\"a\t\tb\r\nc\"\t\r\n", {{"1", "a\t\tb\r\nc", ""}}},
      // The grid's own copy of a list with a cell whose quoted bytes alone are ditto marks': every
      // cell quoted, each row closed by an empty quoted cell; the cell copied alone. Not so
      // closed, with no such cell, or with a cell unquoted (ditto marks beside cells of two
      // quotes), the quotes are text.
      {"\"1\"\t\"\tЯ\r\nк\"\t\"\"\r\n\"2\"\t\"x\"\t\"\"\r\n", {{"1", "\tЯ\r\nк", ""}, {"2", "x", ""}}},
      {"\"ID\"\t\"\r\nЯ\"\t\"\"\r\n\"1\"\t\"Я\nк\t\"\t\"\"\r\n", {{"ID", "\r\nЯ", ""}, {"1", "Я\nк\t", ""}}},
      {"\"\tЯ\r\nк\"", {{"\tЯ\r\nк"}}},
      {"\"1\"\t\"\tЯ\r\nк\"\t\r\n", {{"\"1\"", "\"", "Я"}, {"к\"", ""}}},
      {"\"Ромашка\"\t\"\"\r\n", {{"\"Ромашка\"", "\"\""}}},
      {"\"\t\r\n\"\t\r\n", {{"\"", ""}, {"\"", ""}}},
      {"1\t\"\t\"\"\r\n2\t\"\t\"\"\r\n", {{"1", "\"", "\"\""}, {"2", "\"", "\"\""}}},
      // Blank lines at the end add no row, whatever the line ends; one in the middle is a row.
      {"Хвост 1\tП-F1\r\nХвост 2\tП-F2\r\n\r\n", {{"Хвост 1", "П-F1"}, {"Хвост 2", "П-F2"}}},
      {"Хвост\tП\n\n\n", {{"Хвост", "П"}}},
      {"Хвост\tП\r\r", {{"Хвост", "П"}}},
      {"Один\r\n\r\n", {{"Один"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PastedRows(c.text), c.rows);
  }
}

// The grid's own copy of all rows pastes back to the same rows and values, whatever quotes, tabs
// and line breaks its cells hold; one cell copied goes into a cell whole.
TEST_F(DBGridTest, OwnCopyPastesBackToTheSameRows) {
  const std::vector<std::string> names = {
      "\"",           "Труба 1/2\"",     "\"Ромашка\"",  "ООО \"Ромашка\"", "a\tb",      "Улица,\r\nдом 1",
      "строка\n",     "\"\"",            "\"a\"\"b\"",    "x\"\ty",          "\"\r\n\"", "1\r2",
      "конец\t\"",    "Труба 3/4\"\r\n\"", "",
  };
  FillNames(names);
  Grid->SetDataSource(Source);
  Form->Show();
  qor::testing::ProcessEvents();
  Grid->CopyToClipboard(true, true, false, '.');
  const std::string copied = Clipboard()->AsText();
  const auto rows = PastedRows(copied);
  ASSERT_EQ(rows.size(), names.size() + 1) << copied;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_GE(rows[i + 1].size(), 2u);
    EXPECT_EQ(rows[i + 1][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i + 1][1], names[i]);
  }
  // Pasted into the grid: the title line skipped, every row a record with its name as it was.
  DS->BeforePost = TDataSetNotifyEvent();
  Grid->PasteFromClipboard({});
  ASSERT_EQ(DS->RecordCount(), int(2 * names.size()));
  DS->First();
  DS->MoveBy(int(names.size()));
  for (const std::string& name : names) {
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), name);
    DS->Next();
  }
  // One cell: into the current cell whole, not as rows.
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ExpectOneNamePastesBack(int(i), names[i], int(2 * names.size()));
  }
}

// The names of the rows of a list, as the grid's own copy of them with titles reads back: the
// title line skipped, each row as wide as the grid's columns and one more (the tab that ends a
// row), or a note of what differs.
std::vector<std::string> CopiedNames(const std::string& Copied, std::size_t Columns, std::size_t At) {
  const auto rows = PastedRows(Copied);
  std::vector<std::string> names;
  for (std::size_t i = 1; i < rows.size(); ++i)
    names.push_back(rows[i].size() == Columns + 1 ? rows[i][At] : "(a row " + std::to_string(rows[i].size()) + " wide)");
  return names;
}

// The grid's own copy pastes back to the same rows for a single odd cell in an otherwise ordinary
// list, where nothing else keeps the plain lines ragged: tabs before and after a line break, as
// many as make both plain lines as wide as a row (CR LF, LF, CR alone), a line broken by CR alone,
// a cell that ends or begins with a tab, a spreadsheet's cell of a tab and a line break; and a cell
// holding a line break that begins with a tab or a line break or ends with a tab, whose quoted
// bytes alone are those of ditto marks. The cell copied alone goes back into one cell.
TEST_F(DBGridTest, OwnCopyOfOneOddCellAmongOrdinaryRowsPastesBack) {
  Open(1);
  const int columns = Grid->Columns()->Count();
  const int k = Col("NAME")->Index();
  auto tabs = [](int N) { return std::string(std::size_t(N), '\t'); };
  const std::vector<std::string> odd = {
      "Я" + tabs(columns - k) + "д\r\nп" + tabs(k) + "к",
      "Я" + tabs(columns - k) + "д\nп" + tabs(k) + "к",
      "Я" + tabs(columns - k) + "д\rп" + tabs(k) + "к",
      "Первая\rвторая",
      "конец\t",
      "\tначало",
      "Я\tс табом\r\nи строкой",
      "\tЯ\r\nк",
      "\r\nЯ",
      "\nЯ\tк",
      "\rЯ",
      "Я\r\nк\t",
      "Я\nк\t",
      "\tЯ\rк\t",
      "\r\n",
      "\t\n\t",
      "\"\r\n\t",
  };
  for (const std::string& name : odd) {
    SCOPED_TRACE(name);
    DS->BeforePost = TDataSetNotifyEvent();
    const std::vector<std::string> names = {"Обычный 1", "Обычный 2", name, "Обычный 4"};
    FillNames(names);
    qor::testing::ProcessEvents();
    Grid->CopyToClipboard(true, true, false, '.');
    const std::string copied = Clipboard()->AsText();
    ASSERT_EQ(CopiedNames(copied, std::size_t(columns), std::size_t(k)), names) << copied;
    Grid->PasteFromClipboard({});
    ASSERT_EQ(DS->RecordCount(), int(2 * names.size()));
    EXPECT_EQ(DS->State(), dsBrowse);
    DS->First();
    DS->MoveBy(int(names.size()));
    for (const std::string& n : names) {
      EXPECT_EQ(DS->FieldByName("NAME")->AsString(), n);
      DS->Next();
    }
    ExpectOneNamePastesBack(2, name, int(2 * names.size()));
  }
}

// The same over random cells of tabs, line ends, quotes and text, one or two of them among
// ordinary names: every list copied reads back to its rows, and every cell copied alone reads back
// as one value.
TEST_F(DBGridTest, OwnCopyOfRandomOddCellsReadsBack) {
  Open(1);
  const std::size_t columns = std::size_t(Grid->Columns()->Count());
  const std::size_t k = std::size_t(Col("NAME")->Index());
  std::mt19937 random(126);
  auto pick = [&random](int N) { return std::uniform_int_distribution<int>(0, N - 1)(random); };
  const char* const pieces[] = {"\t", "\r", "\n", "\r\n", "\"", "\"\"", "Я", "x", " "};
  auto oddCell = [&] {
    std::string cell;
    for (int n = pick(7); n > 0; --n) cell += pieces[pick(9)];
    return cell;
  };
  for (int list = 0; list < 300; ++list) {
    std::vector<std::string> names;
    for (int i = 0, rows = 2 + pick(3); i < rows; ++i) names.push_back("Обычный " + std::to_string(i));
    for (int i = 0, odd = 1 + pick(2); i < odd; ++i) names[std::size_t(pick(int(names.size())))] = oddCell();
    SCOPED_TRACE(::testing::PrintToString(names));
    FillNames(names);
    Grid->CopyToClipboard(true, true, false, '.');
    ASSERT_EQ(CopiedNames(Clipboard()->AsText(), columns, k), names) << ::testing::PrintToString(Clipboard()->AsText());
    GoToColumn("NAME");
    for (const std::string& name : names) {
      Grid->CopyToClipboard(false, false, false, '.');
      const auto one = PastedRows(Clipboard()->AsText());
      EXPECT_EQ(one, name.empty() ? decltype(one){} : decltype(one){{name}})
          << ::testing::PrintToString(Clipboard()->AsText());
      DS->Next();
    }
  }
}

// Lines copied from a Linux program (ended by LF) are rows as CR LF ones are: each a new record,
// none into the current cell.
TEST_F(DBGridTest, LinesEndedByLfArePastedAsRows) {
  Open(2);
  GoToColumn("NAME");
  DS->BeforePost = TDataSetNotifyEvent();
  Clipboard()->SetAsText("7\tСедьмой\n8\tВосьмой\n");
  Grid->PasteFromClipboard({});
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 4);
  DS->First();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 1") << "the lines went into the current cell";
  DS->Last();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Восьмой");
  DS->Prior();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 7);

  // One cell copied from a spreadsheet (its line end with it) goes into the current cell.
  DS->First();
  GoToColumn("NAME");
  Clipboard()->SetAsText("Первый\n");
  Grid->PasteFromClipboard({});
  EXPECT_EQ(DS->RecordCount(), 4) << "no new record";
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Первый");
  DS->Cancel();

  // A spreadsheet's cell holding a line break comes quoted: one value, not two rows.
  Clipboard()->SetAsText("\"Первая строка\nвторая\"\r\n");
  Grid->PasteFromClipboard({});
  EXPECT_EQ(DS->RecordCount(), 4) << "no new record";
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Первая строка\nвторая");
  DS->Cancel();
}

// Ctrl+D writes the clipboard into one column of every record: asked first where a delete is
// asked; No changes nothing, Yes every row; a grid that asks nothing before a delete writes at once.
TEST_F(DBGridTest, PasteIntoAllRowsAsksFirst) {
  Open(3);
  GoToColumn("PHONE");
  Col("PHONE")->Title()->SetCaption("Теле-\rфон");
  auto phones = [&] {
    std::string all;
    for (DS->First(); !DS->Eof(); DS->Next()) all += DS->FieldByName("PHONE")->AsString() + ";";
    DS->First();
    return all;
  };
  const std::string before = phones();
  Clipboard()->SetAsText("555\n");
  for (int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer);
    std::string asked;
    qor::testing::AnswerModal([&](TCustomForm* f) {
      asked = qor::testing::DescribeForm(f);
      f->SetModalResult(answer);
    });
    qor::testing::PressKey(Grid, 'D', TShiftState{ssCtrl});
    EXPECT_NE(asked.find("Заменить значение поля «Телефон» во всех записях (3) текстом из буфера обмена?"),
              std::string::npos)
        << asked;
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(phones(), answer == mrNo ? before : "555;555;555;");
  }
  Grid->SetOptions(Grid->Options() - TQORDBGridOptions{dgConfirmDelete});
  Clipboard()->SetAsText("777");
  qor::testing::PressKey(Grid, 'D', TShiftState{ssCtrl});
  EXPECT_EQ(phones(), "777;777;777;");
}

// A paste follows the list's rights as the keys do: rows are new records, refused with the user's
// right to create (no row begun, the box and the status line say why); a value into the current
// cell and Ctrl+D are edits, refused with the right to edit.
TEST_F(DBGridTest, PasteFollowsTheRightsOfTheList) {
  Open(2);
  GoToColumn("NAME");
  auto* insert = New<TAction>(Form);
  auto* edit = New<TAction>(Form);
  auto* source = New<TQORDataSource>(Form);
  source->SetDataSet(DS);
  source->SetInsertAction(insert);
  source->SetEditAction(edit);
  Grid->SetDataSource(source);
  qor::testing::ProcessEvents();
  GoToColumn("NAME");
  std::string told;
  qor::test::TStatusSpy spy(false);
  spy.Step = [&](const std::string& T) { told = T; };
  insert->SetEnabled(false);
  int appended = 0;
  DS->BeforeInsert = Handler<TDataSetNotifyEvent>([&](TDataSet*) { ++appended; });
  std::string box;
  qor::testing::AnswerModal([&](TCustomForm* f) {
    box = qor::testing::DescribeForm(f);
    f->SetModalResult(mrOk);
  });
  Clipboard()->SetAsText("7\tСедьмой\r\n8\tВосьмой\r\n");
  Grid->PasteFromClipboard({});
  EXPECT_EQ(appended, 0) << "a row was begun";
  EXPECT_EQ(DS->RecordCount(), 2);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_NE(box.find(RefusedInsertText), std::string::npos) << box;
  EXPECT_EQ(told, RefusedInsertText);
  // The edits, with the right to edit taken away.
  insert->SetEnabled(true);
  edit->SetEnabled(false);
  for (TShiftState mode : {TShiftState{}, TShiftState{ssAlt, ssCtrl}}) {
    told.clear();
    Clipboard()->SetAsText("Новое");
    Grid->PasteFromClipboard(mode);
    EXPECT_EQ(told, RefusedEditText);
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 1");
  }
  // A row copied without its line end is a row: under the right to create, not typed into the
  // current cell (its tab with it) under the right to edit.
  insert->SetEnabled(false);
  edit->SetEnabled(true);
  told.clear();
  box.clear();
  qor::testing::AnswerModal([&](TCustomForm* f) {
    box = qor::testing::DescribeForm(f);
    f->SetModalResult(mrOk);
  });
  Clipboard()->SetAsText("7\tСедьмой");
  Grid->PasteFromClipboard({});
  EXPECT_EQ(appended, 0) << "a row was begun";
  EXPECT_EQ(told, RefusedInsertText);
  EXPECT_NE(box.find(RefusedInsertText), std::string::npos) << box;
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Клиент 1");
  insert->SetEnabled(true);
  Grid->PasteFromClipboard({});
  EXPECT_EQ(appended, 1);
  EXPECT_EQ(DS->RecordCount(), 3);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Седьмой");
  DS->BeforeInsert = TDataSetNotifyEvent();
  Grid->SetDataSource(Source);
}

// FASTSCROLL, read once; a burst of moves disables the dataset's controls once until the interval
// passes without a move, the grid loses focus or goes away.
TEST_F(DBGridTest, FastScroll) {
  IPtr<IrParams> saved = RootEnv->Params;
  IPtr<TFakeParams> params(New<TFakeParams>());
  RootEnv->Params = IPtr<IrParams>(params.get());
  struct Case {
    const char* command;
    const char* ini;
    int stored;   // assigned 150
    int setting;
  };
  const Case cases[] = {{"", "Y", 150, 1}, {"N", "Y", 0, -1}, {"", "0", 0, -1}, {"300", "N", 300, 300},
                        {"", "1", 150, 1}, {"x", "", 150, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + "/" + c.ini);
    TQORCustomDBGrid::ResetFastScrollSetting();
    params->Command = c.command;
    params->Ini = c.ini;
    TAutoFree<TQORDBGrid> g(New<TQORDBGrid>(nullptr));
    g->SetScrollDisableInterval(150);
    EXPECT_EQ(g->ScrollDisableInterval(), c.stored);
    EXPECT_EQ(TQORCustomDBGrid::FastScrollSetting(), c.setting);
    params->Command = "N";  // read once: a later change is not seen
    EXPECT_EQ(TQORCustomDBGrid::FastScrollSetting(), c.setting);
  }
  TQORCustomDBGrid::ResetFastScrollSetting();
  params->Command = "";
  params->Ini = "Y";

  Open(100);
  Grid->SetScrollDisableInterval(200);
  Press(VK_NEXT);
  Press(VK_DOWN);
  EXPECT_TRUE(DS->ControlsDisabled());
  qor::testing::TestClock().Advance(150);
  Press(VK_DOWN);
  qor::testing::TestClock().Advance(150);
  EXPECT_TRUE(DS->ControlsDisabled()) << "each move restarts the interval";
  qor::testing::TestClock().Advance(60);
  EXPECT_FALSE(DS->ControlsDisabled());
  EXPECT_EQ(Grid->RecordIndex(), Grid->DataLink()->ActiveRecord());
  // One level only: a single EnableControls ends it.
  Press(VK_DOWN);
  Grid->DoExit();
  EXPECT_FALSE(DS->ControlsDisabled());
  Press(VK_DOWN);
  Grid->Free();
  Grid = nullptr;
  EXPECT_FALSE(DS->ControlsDisabled());
  RootEnv->Params = saved;
}

// Cell hints through CM_HINTSHOW: the cell's text over the cell's rectangle, asked anew per cell.
TEST_F(DBGridTest, CellHints) {
  Open(3);
  EXPECT_TRUE(Grid->Hint().empty());
  auto ask = [&](int col, int row) {
    THintInfo info;
    info.HintControl = Grid;
    TRect r = Grid->CellRect(col, row);
    info.CursorPos = TPoint{r.Left + 3, r.Top + 3};
    const std::intptr_t refused = Grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<std::intptr_t>(&info));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(info.CursorRect, r);
    return info.HintStr;
  };
  const int name = Grid->VectorToLine(Col("NAME")->Index());
  EXPECT_EQ(ask(name, 2), "Клиент 2");
  EXPECT_EQ(Grid->LastHintRow, 2);
  EXPECT_EQ(ask(name, 3), "Клиент 3");
  EXPECT_EQ(ask(name, 0), "NAME");
  Grid->HintRequest = Handler<THintRequestEvent>([](TObject*, int c, int r, std::string& h) {
    h = std::to_string(c) + ":" + std::to_string(r);
  });
  EXPECT_EQ(ask(2, 1), "2:1");
}

// The pointer resting over a grid without a Hint of its own: the cell's text after HintPause on the
// test clock, asked again on another cell and not on the same one.
TEST_F(DBGridTest, CellHintsOnPointerRest) {
  Open(3);
  Grid->SetShowHint(true);
  int asked = 0;
  Grid->HintRequest = Handler<THintRequestEvent>([&](TObject*, int c, int r, std::string& h) {
    ++asked;
    h = "ячейка " + std::to_string(c) + ":" + std::to_string(r);
  });
  auto at = [&](int col, int row, int dx = 3) {
    TRect r = Grid->CellRect(col, row);
    return TPoint{r.Left + dx, r.Top + 3};
  };
  qor::testing::MouseMoveTo(Grid, at(2, 1));
  EXPECT_EQ(Application->CurrentHint(), "");
  qor::testing::TestClock().Advance(Application->HintPause - 1);
  EXPECT_EQ(Application->CurrentHint(), "") << "not before the pause";
  qor::testing::TestClock().Advance(1);
  EXPECT_EQ(Application->CurrentHint(), "ячейка 2:1");
  EXPECT_EQ(Application->HintControl(), Grid);
  qor::testing::MouseMoveTo(Grid, at(2, 1, 6));
  EXPECT_EQ(asked, 1) << "the same cell";
  qor::testing::MouseMoveTo(Grid, at(3, 2));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Application->CurrentHint(), "ячейка 3:2");
  Application->CancelHint();
}

// Freeing what the grid refers to clears the reference (run under AddressSanitizer).
TEST_F(DBGridTest, FreeNotification) {
  Open(3);
  auto* setup = New<TComponent>(nullptr);
  Grid->SetGridSetup(setup);
  setup->Free();
  EXPECT_EQ(Grid->GridSetup(), nullptr);

  Grid->BeginVectorsUpdate();
  auto* v = New<TQORDBVector>(Grid->Columns());
  v->SetFieldName("NAME");
  Grid->EndVectorsUpdate();
  ASSERT_EQ(v->GetField(), DS->FieldByName("NAME"));
  DS->Close();  // the default fields go with it
  EXPECT_EQ(v->BoundField(), nullptr);
  EXPECT_EQ(v->DisplayField(), nullptr);

  Source->Free();
  Source = nullptr;
  EXPECT_EQ(Grid->DataSource(), nullptr);
  QImage img = qor::testing::GrabForm(Form);
  EXPECT_FALSE(img.isNull());
}

// The form grabbed into an image for a look.
TEST_F(DBGridTest, FormImage) {
  Open(30);
  DS->SetRecNo(3);
  DS->Edit();
  DS->FieldByName("TEXTCOLOR")->SetAsInteger(4);
  DS->FieldByName("AMOUNT")->SetAsFloat(-7.5);
  DS->Post();
  qor::testing::ProcessEvents();
  QImage img = qor::testing::GrabForm(Form);
  ASSERT_FALSE(img.isNull());
  std::filesystem::create_directories("grabs");
  img.save("grabs/dbgrid.png");
}

}  // namespace
}  // namespace qor::test
