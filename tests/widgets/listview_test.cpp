/*
 * Drives a TListView on a form and checks where the view styles put their items, how clicks and
 * keys move the selection, and when the items' Data is freed. The fixture builds a form and a
 * ListLog for every test. The log's handlers are bound by name, so the names registered in SetUp
 * and those passed to MethodOf must agree. Filled supplies a view with predictable captions,
 * images and sub-items, which the tests then click, paint or free. OwningList keeps a second log,
 * and comparing the two shows whether a method or an event ran.
 */
#include <QImage>

#include "platform/classes/classbuilder.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/listview.h"
#include "platform/widgets/shortcuts.h"
#include "tests/testing/errors.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// An object an item's Data holds; counts the ones alive.
struct Payload : TObject {
  QOR_CLASS(Payload, TObject)
  Payload() { ++Alive; }
  ~Payload() override { --Alive; }
  // Static, so the count outlives a test; a test that reads it sets it to 0 first.
  static inline int Alive = 0;
};

// A view that owns its items' Data and replaces DblClick and KeyDown without the inherited ones.
struct OwningList : TListView {
  QOR_CLASS(OwningList, TListView)
  using TListView::TListView;
  std::vector<std::string> Log;
  // Data is freed and cleared before the inherited call, so the item never carries a dangling
  // pointer into it. An item without Data is passed straight on.
  void Delete(TListItem* item) override {
    if (item->Data()) item->Data()->Free();
    item->SetData(nullptr);
    TListView::Delete(item);
  }
  void DblClick() override { Log.push_back("own dblclick"); }
  void KeyDown(std::uint16_t& key, TShiftState) override { Log.push_back("own key " + std::to_string(key)); }
};

struct ListLog : TComponent {
  QOR_CLASS(ListLog, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  // Both start at clNone, so a paint that never reaches a selected item fails the colour checks.
  TColor FontColor = clNone, BrushColor = clNone;
  // One entry per change, such as "Отчёт 1 off", so the log also shows the order of deselecting
  // and selecting.
  void Select(TObject*, TListItem* item, bool selected) {
    Log.push_back(item->Caption() + (selected ? " on" : " off"));
  }
  void Dbl(TObject*) { Log.push_back("OnDblClick"); }
  void Key(TObject*, std::uint16_t&, TShiftState) { Log.push_back("OnKeyDown"); }
  void Draw(TObject* s, TListItem*, TCustomDrawState st, bool&) {
    // Rows that are not selected leave the recorded colours alone; otherwise the last row painted
    // would overwrite them.
    if (!st.Contains(cdsSelected)) return;
    auto* lv = static_cast<TCustomListView*>(s);
    FontColor = lv->Canvas()->Font()->Color();
    BrushColor = lv->Canvas()->Brush()->Color();
  }
};

class ListViewTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // SetUp runs before each test, but the classes are defined once per process.
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<OwningList>();
      DefineClass<ListLog>()
          .Method("Select", &ListLog::Select)
          .Method("Dbl", &ListLog::Dbl)
          .Method("Key", &ListLog::Key)
          .Method("Draw", &ListLog::Draw);
    }
    form = NewForm("Список", 640, 400);
    log = New<ListLog>(form);
  }
  // Makes three square images, each a coloured block inside a white edge two pixels wide. White is
  // the mask colour, so the edge becomes transparent: at size 16 the block covers pixels 2 to 13
  // both ways.
  TImageList* Images(int size) {
    auto* images = New<TImageList>(form);
    images->SetSize(size, size);
    const TColor colours[] = {clYellow, clBlue, clGreen};
    for (TColor col : colours) {
      TAutoFree<TBitmap> bmp(New<TBitmap>());
      bmp->SetSize(size, size);
      bmp->Canvas()->Brush()->SetColor(clWhite);
      bmp->Canvas()->FillRect(Rect(0, 0, size, size));
      bmp->Canvas()->Brush()->SetColor(col);
      bmp->Canvas()->FillRect(Rect(2, 2, size - 2, size - 2));
      images->AddMasked(bmp.get(), clWhite);
    }
    return images;
  }
  // Item i gets the caption number i + 1, image i % 3 and the sub-item (i + 1) * 100. The sixth
  // item is therefore "Отчёт 6" with image 2 and "600".
  template <class T = TListView>
  T* Filled(TViewStyle style, int n = 6) {
    auto* lv = Add<T>(form);
    lv->SetViewStyle(style);
    for (int i = 0; i < n; ++i) {
      TListItem* it = lv->Items()->Add();
      it->SetCaption("Отчёт " + std::to_string(i + 1));
      it->SetImageIndex(i % 3);
      it->SubItems()->Add(std::to_string((i + 1) * 100));
    }
    return lv;
  }
  TForm* form = nullptr;
  ListLog* log = nullptr;
};

// One view is switched through six combinations of style and arrangement, so the items must be
// laid out again each time without being added again.
TEST_F(ListViewTest, EachStyleLaysTheItemsOutAndFindsThemAgain) {
  auto* lv = Filled(vsIcon);
  lv->SetBounds(0, 0, 400, 300);
  form->Show();
  struct Case {
    TViewStyle style;
    TIconArrangement arrangement;
    bool secondBeside;  // item 1 to the right of item 0 (else below it)
  };
  for (const Case& c : std::vector<Case>{{vsIcon, iaTop, true},
                                         {vsIcon, iaLeft, false},
                                         {vsSmallIcon, iaTop, true},
                                         {vsSmallIcon, iaLeft, false},
                                         {vsList, iaTop, false},
                                         {vsReport, iaTop, false}}) {
    lv->SetViewStyle(c.style);
    lv->IconOptions()->SetArrangement(c.arrangement);
    std::string what = std::to_string(int(c.style)) + "/" + std::to_string(int(c.arrangement));
    TRect a = lv->ItemRect(0), b = lv->ItemRect(1);
    // Neighbours must touch exactly: the edge of item 1 equals the facing edge of item 0, with no
    // gap or overlap.
    if (c.secondBeside) {
      EXPECT_EQ(b.Top, a.Top) << what;
      EXPECT_EQ(b.Left, a.Right) << what;
    } else {
      EXPECT_EQ(b.Left, a.Left) << what;
      EXPECT_EQ(b.Top, a.Bottom) << what;
    }
    for (int i = 0; i < lv->Items()->Count(); ++i) {
      TRect r = lv->ItemRect(i);
      // The middle of each item's rectangle must lead back to the same item, which ties ItemRect
      // and GetItemAt together.
      EXPECT_EQ(lv->GetItemAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), lv->Items()->Item(i))
          << what << " item " << i;
    }
  }
  // The view is still in vsReport here, the last case of the loop.
  EXPECT_GT(lv->ItemRect(0).Top, 2) << "the report's rows start under the column headers";
  // This point is inside the 400 by 300 view but beyond the six items.
  EXPECT_EQ(lv->GetItemAt(390, 290), nullptr);
  EXPECT_EQ(ErrorOf<EListError>([&] { lv->Items()->Item(6); }), "List index out of bounds (6)");
}

TEST_F(ListViewTest, ClicksSelectAndCustomDrawingSeesTheSelectionColours) {
  auto* lv = Filled(vsReport);
  lv->SetBounds(0, 0, 400, 300);
  lv->Columns()->Add()->SetCaption("Имя");
  lv->Columns()->Add()->SetCaption("Размер");
  lv->OnSelectItem = MethodOf(log, "Select");
  lv->OnCustomDrawItem = MethodOf(log, "Draw");
  form->Show();
  TRect r0 = lv->ItemRect(0), r2 = lv->ItemRect(2);
  ClickAt(lv, Point(r0.Left + 5, r0.Top + 3));
  ClickAt(lv, Point(r2.Left + 5, r2.Top + 3));
  // The first click has nothing to deselect. The second logs the old item going off before the new
  // one comes on.
  EXPECT_EQ(log->Log, (std::vector<std::string>{"Отчёт 1 on", "Отчёт 1 off", "Отчёт 3 on"}));
  EXPECT_EQ(lv->ItemIndex(), 2);
  EXPECT_TRUE(lv->Items()->Item(2)->Selected());
  PressKey(lv, VK_DOWN);
  EXPECT_EQ(lv->ItemIndex(), 3);
  // Grabbing paints the form, which runs the Draw handler while item 3 is selected.
  GrabForm(form);
  EXPECT_EQ(log->FontColor, clHighlightText);
  EXPECT_EQ(log->BrushColor, clHighlight);
}

TEST_F(ListViewTest, ReplacedDblClickAndKeyDownSuppressTheEventsAndOwnedDataIsFreed) {
  Payload::Alive = 0;
  auto* lv = Filled<OwningList>(vsList, 3);
  lv->SetBounds(0, 0, 300, 200);
  for (int i = 0; i < 3; ++i) lv->Items()->Item(i)->SetData(New<Payload>());
  lv->OnDblClick = MethodOf(log, "Dbl");
  lv->OnKeyDown = MethodOf(log, "Key");
  form->Show();
  lv->SetFocus();
  DblClick(lv);
  PressKey(lv, VK_DOWN);
  // The overrides do not call the inherited methods, so the bound events stay silent.
  EXPECT_TRUE(log->Log.empty());
  EXPECT_EQ(lv->Log, (std::vector<std::string>{"own dblclick", "own key 40"}));
  EXPECT_EQ(Payload::Alive, 3);
  // Removing one item goes through OwningList::Delete and frees one Payload. Freeing the view
  // below does the same for the two that remain.
  lv->Items()->Delete(0);
  EXPECT_EQ(Payload::Alive, 2);
  lv->Free();
  EXPECT_EQ(Payload::Alive, 0) << "the view's own items go with it";
}

TEST_F(ListViewTest, TheStylesAreGrabbed) {
  TImageList* large = Images(32);
  TImageList* small = Images(16);
  const TViewStyle styles[] = {vsIcon, vsSmallIcon, vsList, vsReport};
  for (int k = 0; k < 4; ++k) {
    auto* lv = Filled(styles[k], 7);
    // Places the views in a two by two grid. For k = 3 the corner is (320, 200), and the view ends
    // at (625, 385), inside the 640 by 400 form.
    lv->SetBounds((k % 2) * 315 + 5, (k / 2) * 195 + 5, 305, 185);
    lv->SetLargeImages(large);
    lv->SetSmallImages(k == 0 ? large : small);
    if (styles[k] == vsReport) {
      lv->Columns()->Add()->SetCaption("Отчёт");
      lv->Columns()->Items(0)->SetWidth(150);
      lv->Columns()->Add()->SetCaption("Размер");
      lv->Columns()->Items(1)->SetAlignment(taRightJustify);
      lv->Columns()->Items(1)->SetWidth(80);
    }
    // Only one view can have the focus, so the selection has to stay visible without it to appear
    // in all four.
    lv->SetHideSelection(false);
    lv->SetItemIndex(1);
  }
  form->Show();
  EXPECT_TRUE(SaveFormImage(form, "list_views.png"));
  // The image lists are freed while the form and the views using them are still alive.
  large->Free();
  small->Free();
}

}  // namespace
}  // namespace qor::test
