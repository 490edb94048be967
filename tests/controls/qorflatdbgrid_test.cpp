#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <vector>

#include "controls/qorflatdbgrid.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/testing.h"

namespace qor::test {
namespace {

// One parameter of the list below.
class TFakeParam : public TInterfacedObject, public IrDataItem {
  QOR_CLASS(TFakeParam, TInterfacedObject)
  TFieldType GetDataType() override { return ftString; }
  Variant GetValue() override { return Value; }
  void SetDataType(TFieldType) override {}
  void SetValue(const Variant& V) override { Value = V; }
  std::int32_t GetIndex() override { return 0; }
  std::string GetName() override { return "ORDER"; }
  std::int32_t GetSize() override { return -1; }
  void LoadFromStream(TStream*) override {}
  void SetIndex(std::int32_t) override {}
  void SetName(const std::string&) override {}
  void SetSize(std::int32_t) override {}
  Variant Value = Variant("");
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// A list as the flat grid sorts it: an "ORDER" parameter, a key, and a re-open that reads the
// rows again in that order (the test's stand-in for the server's ORDER BY).
class TOrderedList : public TMemDataSet,
                     public IPrimaryKeyControl,
                     public ISortedDataSet,
                     public IrParamDataSet,
                     public IrDataParams {
  QOR_CLASS(TOrderedList, TMemDataSet)
  explicit TOrderedList(TComponent* AOwner) : TMemDataSet(AOwner) {
    Order = New<TFakeParam>();
    KeepOrder = IPtr<IrDataItem>(Order);
  }
  std::vector<std::vector<Variant>> Rows;
  TFakeParam* Order;
  IPtr<IrDataItem> KeepOrder;
  int Opens = 0;
  // A name the stand-in server refuses in an order, as a list's function refuses a column it
  // cannot sort by.
  std::string Refused;

  void InternalOpen() override {
    if (!Refused.empty() && ContainsText(Order->Value.AsString(), Refused))
      throw EDatabaseError("Неверный порядок сортировки: " + Order->Value.AsString());
    TMemDataSet::InternalOpen();
  }

  void DoAfterOpen() override {
    ++Opens;
    ReloadRows([this] {
      for (auto& r : Rows) AppendRowValues(std::span<const Variant>(r.data(), r.size()));
    });
    std::string index = Order->Value.AsString();
    std::replace(index.begin(), index.end(), ',', ';');
    SetIndexFieldNames(index);
    First();
    TMemDataSet::DoAfterOpen();
  }
  // IPrimaryKeyControl
  TDataSet* GetDataSet() override { return this; }
  void CancelUpdates() override {}
  void Requery() override {}
  void AfterReopen() override {}
  void ResetCache() override {}
  std::string GetKeyFields() override { return "ID"; }
  void Relocate(Variant&) override {}
  void RefreshRecord() override {}
  void ReopenAtBookmark() override {}
  void KeyChanged() override {}
  // ISortedDataSet
  std::string GetIndexFieldNames() override { return IndexFieldNames(); }
  void SetIndexFieldNames(const std::string& v) override { TMemDataSet::SetIndexFieldNames(v); }
  // IrParamDataSet
  IPtr<IrDataParams> GetParams() override { return IPtr<IrDataParams>(static_cast<IrDataParams*>(this)); }
  void RefreshParams() override {}
  void ParamsChanged() override {}
  // IrDataParams
  std::int32_t GetCount() override { return 1; }
  IPtr<IrDataItem> GetItem(std::int32_t) override { return KeepOrder; }
  IPtr<IrDataItem> FindItem(const std::string& Name) override { return SameText(Name, "ORDER") ? KeepOrder : nullptr; }
  IPtr<IrDataItem> ItemByName(const std::string& Name) override { return FindItem(Name); }
  void Clear() override {}
  void SetParamText(const std::string&, bool) override {}
  TObject* GetDataControl() override { return this; }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

class FlatDBGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::testing::ResetApplication();
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TFakeParam>().Implements<IrDataItem>();
      DefineClass<TOrderedList>()
          .Implements<IPrimaryKeyControl>()
          .Implements<ISortedDataSet>()
          .Implements<IrParamDataSet>()
          .Implements<IrDataParams>();
    }
    ResetIncrementalSearchClock();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 640, 300);
    DS = New<TOrderedList>(Form);
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 30);
    DS->FieldDefs()->Add("CODE", ftString, 10);
    const char* names[] = {"Волков", "Анисимов", "волна", "Борисов", "Ёлкин", "Абрамов", "Вол"};
    const char* codes[] = {"B", "A", "C", "A", "B", "C", "A"};
    for (int i = 0; i < 7; ++i) DS->Rows.push_back({Variant(i + 1), Variant(names[i]), Variant(codes[i])});
    DS->Open();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
    Grid = New<TQORFlatDBGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 260);
    Grid->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
  }
  void TearDown() override {
    qor::testing::ResetApplication();
    ResetIncrementalSearchClock();
  }
  TQORDBVector* Col(const std::string& name) {
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
      if (Grid->Columns()->Items(i)->FieldName() == name) return Grid->Columns()->Items(i);
    return nullptr;
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    const std::string at = DS->Bookmark();
    DS->DisableControls();
    for (DS->First(); !DS->Eof(); DS->Next()) ids.push_back(DS->FieldByName("ID")->AsInteger());
    DS->SetBookmark(at);
    DS->EnableControls();
    return ids;
  }
  void Type(const std::string& text) {
    for (char32_t c : Utf8ToUtf32(text)) {
      std::string k = Utf32ToUtf8(std::u32string(1, c));
      Grid->KeyPress(k);
    }
  }
  std::string Name() { return DS->FieldByName("NAME")->AsString(); }

  TForm* Form = nullptr;
  TOrderedList* DS = nullptr;
  TDataSource* Source = nullptr;
  TQORFlatDBGrid* Grid = nullptr;
};

TEST(FlatDBGridOrder, NextOrder) {
  struct Case {
    const char* order;
    const char* name;
    bool desc, ctrl;
    const char* result;
  };
  const Case cases[] = {
      {"", "NAME", false, false, "NAME"},
      {"NAME", "NAME", true, false, "NAME DESC"},
      {"NAME DESC", "CODE", false, true, "NAME DESC,CODE"},
      {"NAME DESC,CODE", "NAME", false, true, "NAME,CODE"},
      {"NAME,CODE", "CODE", true, true, "NAME,CODE DESC"},
      {"NAME,CODE DESC", "ID", false, false, "ID"},
      {"name desc", "NAME", false, true, "NAME"},
  };
  for (const Case& c : cases) EXPECT_EQ(TQORFlatDBGrid::NextOrder(c.order, c.name, c.desc, c.ctrl), c.result) << c.order;
}

// A title click re-opens the list with the new order and stays on the record; Ctrl+click adds a
// key; the sort marks follow the order text; a click right after a layout is ignored.
TEST_F(FlatDBGrid, SortingByTitleClicks) {
  DS->Locate("ID", Variant(4), {});
  qor::testing::TestClock().Advance(100);
  Grid->SortByVector(Col("NAME"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "NAME");
  EXPECT_EQ(DS->Opens, 2);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(Ids(), (std::vector<int>{6, 2, 4, 7, 1, 3, 5}));
  EXPECT_EQ(Col("NAME")->Title()->IndIndex(), 8);
  EXPECT_EQ(Col("NAME")->Title()->IndOffset(), 0);
  // Right after the layout the click does nothing.
  qor::testing::TestClock().Advance(99);
  Grid->SortByVector(Col("NAME"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "NAME");
  qor::testing::TestClock().Advance(1);
  Grid->SortByVector(Col("NAME"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "NAME DESC");
  EXPECT_EQ(Col("NAME")->Title()->IndIndex(), 9);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  qor::testing::TestClock().Advance(100);
  Grid->SortByVector(Col("CODE"), true);
  EXPECT_EQ(DS->Order->Value.AsString(), "NAME DESC,CODE");
  EXPECT_EQ(Col("NAME")->Title()->IndIndex(), 9);
  EXPECT_EQ(Col("CODE")->Title()->IndIndex(), 8);
  EXPECT_EQ(Col("ID")->Title()->IndIndex(), -1);
  // A plain click on another column starts over.
  qor::testing::TestClock().Advance(100);
  Grid->SortByVector(Col("CODE"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "CODE DESC");
  EXPECT_EQ(Col("NAME")->Title()->IndIndex(), -1);
  // Editing: no sort.
  qor::testing::TestClock().Advance(100);
  DS->Edit();
  Grid->SortByVector(Col("ID"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "CODE DESC");
  DS->Cancel();
}

// A title the list cannot sort by does nothing: a calculated column has no column on the server
// to sort by (no read, no mark). An order the server refuses leaves the list read again in its
// former order, on the same record with the same marks, and the refusal goes to the caller; the
// next click sorts as usual.
TEST_F(FlatDBGrid, TitlesTheListCannotSortChangeNothing) {
  // Fields of its own (kept over the re-opens), one of them calculated, as a list's dictionary
  // adds them.
  DS->Close();
  auto* id = New<TIntegerField>(Form);
  id->SetFieldName("ID");
  id->SetDataSet(DS);
  for (const char* name : {"NAME", "CODE", "STATUS"}) {
    auto* f = New<TStringField>(Form);
    f->SetFieldName(name);
    f->SetSize(30);
    if (std::string(name) == "STATUS") f->SetFieldKind(fkCalculated);
    f->SetDataSet(DS);
  }
  DS->Open();
  qor::testing::ProcessEvents();
  qor::testing::ProcessEvents();
  ASSERT_NE(Col("STATUS"), nullptr);
  EXPECT_FALSE(TQORFlatDBGrid::CanSortVector(Col("STATUS")));
  EXPECT_TRUE(TQORFlatDBGrid::CanSortVector(Col("NAME")));
  DS->Locate("ID", Variant(4), {});
  qor::testing::TestClock().Advance(100);
  Grid->SortByVector(Col("NAME"), false);
  ASSERT_EQ(DS->Order->Value.AsString(), "NAME");
  const int opens = DS->Opens;

  qor::testing::TestClock().Advance(100);
  Grid->SortByVector(Col("STATUS"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "NAME");
  EXPECT_EQ(DS->Opens, opens);
  EXPECT_EQ(Col("STATUS")->Title()->IndIndex(), -1);
  EXPECT_EQ(Col("NAME")->Title()->IndIndex(), 8);

  DS->Refused = "CODE";
  qor::testing::TestClock().Advance(100);
  try {
    Grid->SortByVector(Col("CODE"), true);
    ADD_FAILURE() << "the refusal was not passed on";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.Message()), "Неверный порядок сортировки: NAME,CODE");
  }
  EXPECT_EQ(DS->Order->Value.AsString(), "NAME");
  EXPECT_TRUE(DS->Active());
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(Ids(), (std::vector<int>{6, 2, 4, 7, 1, 3, 5}));
  EXPECT_EQ(Col("NAME")->Title()->IndIndex(), 8);
  EXPECT_EQ(Col("CODE")->Title()->IndIndex(), -1);

  qor::testing::TestClock().Advance(100);
  Grid->SortByVector(Col("ID"), false);
  EXPECT_EQ(DS->Order->Value.AsString(), "ID");
  EXPECT_EQ(Col("ID")->Title()->IndIndex(), 8);
}

// Typing into a read-only string column finds the first record starting with the text (any case,
// Cyrillic included); a pause over 2 s starts again; the text stops at 31 characters.
TEST_F(FlatDBGrid, IncrementalSearch) {
  Col("NAME")->SetReadOnly(true);
  Grid->SelectVector(Col("NAME")->Index());
  struct Step {
    const char* typed;
    std::uint64_t pauseBefore;
    const char* name;  // the current record afterwards
    const char* text;  // the search text afterwards
  };
  const Step steps[] = {
      {"в", 0, "Волков", "в"},
      {"ол", 10, "Волков", "вол"},
      {"н", 10, "волна", "волн"},
      {"x", 10, "волна", "волн"},  // no match: the text stays
      {"а", 2001, "Анисимов", "а"},  // after the pause a new search
      {"б", 2000, "Абрамов", "аб"},  // 2000 ms exactly is no pause
      {"\b", 10, "Абрамов", ""},
      {"ЁЛ", 10, "Ёлкин", "ёл"},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << ++n);
    qor::testing::TestClock().Advance(s.pauseBefore);
    Type(s.typed);
    EXPECT_EQ(Name(), s.name);
    EXPECT_TRUE(SameText(Grid->SearchText(), s.text)) << Grid->SearchText();
  }
  // The 32nd character is ignored.
  DS->Rows.push_back({Variant(8), Variant(std::string(31, 'z') + "q"), Variant("A")});
  DS->Close();
  DS->Open();
  // The re-open made new fields: the column is made read-only again.
  Col("NAME")->SetReadOnly(true);
  Grid->SelectVector(Col("NAME")->Index());
  Type("\x1b");
  Type(std::string(31, 'z'));
  EXPECT_EQ(Utf8ToUtf32(Grid->SearchText()).size(), 31u);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 8);
  Type("q");
  EXPECT_EQ(Utf8ToUtf32(Grid->SearchText()).size(), 31u);
  // An editable column takes the character as input instead.
  Type("\x1b");
  Col("NAME")->SetReadOnly(false);
  DS->First();
  std::string k = "в";
  Grid->KeyPress(k);
  EXPECT_EQ(Grid->SearchText(), "");
}

// A list the user cannot edit searches by typing although its columns carry no read-only mark of
// their own (the registration journal once took the keys and did nothing); an editable one keeps
// taking them as input.
TEST_F(FlatDBGrid, TypingSearchesInAListThatCannotBeEdited) {
  struct Case {
    const char* Why;
    std::function<void()> Make;
  } cases[] = {
      {"the grid is read-only", [&] { Grid->SetReadOnly(true); }},
      {"the grid takes no edits", [&] {
         TQORDBGridOptions o = Grid->Options();
         o.Exclude(dgEditing);
         Grid->SetOptions(o);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    Grid->SetReadOnly(false);
    TQORDBGridOptions o = Grid->Options();
    o.Include(dgEditing);
    Grid->SetOptions(o);
    c.Make();
    DS->First();
    Grid->SelectVector(Col("NAME")->Index());
    Type("\x1b");
    qor::testing::TestClock().Advance(3000);
    Type("бо");
    EXPECT_EQ(Name(), "Борисов");
    EXPECT_EQ(Grid->SearchText(), "бо");
    EXPECT_NE(DS->State(), dsEdit);
  }
  // Editable: the character is input for the cell, not a search.
  Grid->SetReadOnly(false);
  TQORDBGridOptions o = Grid->Options();
  o.Include(dgEditing);
  Grid->SetOptions(o);
  DS->First();
  const std::string first = Name(), searched = Grid->SearchText();
  Type("в");
  EXPECT_EQ(Grid->SearchText(), searched) << "no search";
  EXPECT_EQ(Name(), first) << "no search moved the record";
}

// FixedDataVecs 2 freezes the indicator and the first two data columns; the indicator is 11 wide.
TEST_F(FlatDBGrid, FrozenColumnsAndWidths) {
  Grid->SetFixedDataVecs(2);
  EXPECT_EQ(Grid->FixedCols(), 3);
  EXPECT_EQ(Grid->TTextGrid::FixedDataVecs(), 2);
  EXPECT_EQ(Grid->VectorCount(), 3);
  EXPECT_EQ(Grid->VectorToLine(0), 1);
  EXPECT_EQ(Grid->ColWidths(0), 11);
  EXPECT_EQ(Grid->ColWidths(Grid->VectorToLine(1)), Col("NAME")->Width());
  // Kept over a relayout.
  Grid->LayoutChanged();
  EXPECT_EQ(Grid->FixedCols(), 3);
  // A column resized by the user keeps its width in its vector.
  Grid->SetColWidths(Grid->VectorToLine(2), 77);
  EXPECT_EQ(Col("CODE")->Width(), 77);
}

}  // namespace
}  // namespace qor::test
