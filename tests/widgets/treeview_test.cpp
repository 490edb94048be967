/*
 * Drives a tree view through clicks, keys, drags and direct calls, then compares what it reports
 * with expected lists. Two logs record the traffic: the view subclass writes down its virtual
 * methods, and a separate component writes down the events it is bound to. The fixture builds a
 * shown form with an empty tree for each test, which adds its own nodes and binds just the events
 * it needs. Message processing between steps lets painting happen before results are read.
 */
#include <QImage>

#include "platform/classes/classbuilder.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/treeview.h"
#include "tests/testing/errors.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// The node class of a view, with a constructor of its own besides the collection's.
struct KeyedNode : TTreeNode {
  QOR_CLASS(KeyedNode, TTreeNode)
  explicit KeyedNode(TTreeNodes* AOwner) : TTreeNode(AOwner) {}
  KeyedNode(TTreeNodes* AOwner, int key) : TTreeNode(AOwner), Key(key) {}
  // Stays 0 in nodes the view creates, so a non-zero key proves that the object built by the
  // caller is the one in the tree.
  int Key = 0;
};

// A view that loads children when a node first opens and logs its virtuals.
struct LazyTree : TTreeView {
  QOR_CLASS(LazyTree, TTreeView)
  using TTreeView::TTreeView;
  std::vector<std::string> Log;
  int Made = 0;
  // Made counts the nodes the collection asks for; a node handed over through AddNode does not
  // pass here.
  TTreeNode* CreateNode() override {
    ++Made;
    return New<KeyedNode>(Items());
  }
  // Children are added before the base call, so the node already has them when the base decides
  // and OnExpanding fires. The Count test keeps a second opening from loading them twice.
  bool CanExpand(TTreeNode* n) override {
    Log.push_back("canexpand " + n->Text());
    if (n->Count() == 0 && n->Text() == "Папка") {
      Items()->AddChild(n, "Загружен 1");
      Items()->AddChild(n, "Загружен 2");
    }
    return TTreeView::CanExpand(n);
  }
  // The node may be null, which is logged as "nil".
  void Change(TTreeNode* n) override {
    Log.push_back("change " + (n ? n->Text() : std::string("nil")));
    TTreeView::Change(n);
  }
  void Delete(TTreeNode* n) override {
    Log.push_back("delete " + n->Text());
    TTreeView::Delete(n);
  }
  // A right press is seen here before the view selects anything.
  void WMRButtonDown(TMessage& m) {
    // 516 is the decimal value of WM_RBUTTONDOWN. The entry is written before the inherited
    // handler runs, so it shows the selection as it was before the press.
    Log.push_back("516 with " + (Selected() ? Selected()->Text() : std::string("nil")));
    InheritedMessage(LazyTree::StaticClass(), m);
  }
};

struct TreeLog : TComponent {
  QOR_CLASS(TreeLog, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  // Copied into the event's allow argument; false refuses the new selection.
  bool Allow = true;
  // Both remain clNone until a selected node is drawn.
  TColor FontColor = clNone, BrushColor = clNone;
  void Expanding(TObject*, TTreeNode* n, bool&) { Log.push_back("expanding " + n->Text()); }
  void Changing(TObject*, TTreeNode* n, bool& allow) {
    Log.push_back("changing " + (n ? n->Text() : std::string("nil")));
    allow = Allow;
  }
  void Deletion(TObject*, TTreeNode* n) { Log.push_back("deletion " + n->Text()); }
  // The selection's colours are read before the handler sets any of its own, so they are those the
  // view prepared for the row.
  void CustomDraw(TObject* s, TTreeNode* n, TCustomDrawState st, bool&) {
    auto* tv = static_cast<TCustomTreeView*>(s);
    if (st.Contains(cdsSelected)) {
      FontColor = tv->Canvas()->Font()->Color();
      BrushColor = tv->Canvas()->Brush()->Color();
    }
    if (n->Text() == "Красный") tv->Canvas()->Brush()->SetColor(clRed);
    if (n->Text() == "Жирный") tv->Canvas()->Font()->SetStyle(TFontStyles{fsBold});
  }
  // Accepting tree views alone is what lets GridDrop cast the source without a test.
  void GridOver(TObject*, TObject* src, int, int, TDragState, bool& accept) { accept = Is<TCustomTreeView>(src); }
  void GridDrop(TObject* s, TObject* src, int x, int y) {
    auto* g = static_cast<TStringGrid*>(s);
    TGridCoord cell = g->MouseCoord(x, y);
    // Needs a selected node in the source; the press that begins the drag provides it.
    g->SetCells(cell.X, cell.Y, static_cast<TCustomTreeView*>(src)->Selected()->Text());
  }
};

class TreeTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<KeyedNode>();
      DefineClass<LazyTree>();
      // Binds the message to the subclass's method; the method is not virtual, so the override
      // depends on this call.
      RegisterMessageHandler<LazyTree>(WM_RBUTTONDOWN, &LazyTree::WMRButtonDown);
      DefineClass<TreeLog>()
          .Method("Expanding", &TreeLog::Expanding)
          .Method("Changing", &TreeLog::Changing)
          .Method("Deletion", &TreeLog::Deletion)
          .Method("CustomDraw", &TreeLog::CustomDraw)
          .Method("GridOver", &TreeLog::GridOver)
          .Method("GridDrop", &TreeLog::GridDrop);
    }
    form = NewForm("Дерево", 420, 300);
    log = New<TreeLog>(form);
    tree = Add<LazyTree>(form, "Tree");
    tree->SetBounds(0, 0, 200, 250);
    // The form is shown and its messages handled before a test asks for row rectangles or sends
    // clicks.
    form->Show();
    ProcessEvents();
  }
  // The centre of a node's row, x at its text.
  TPoint At(TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    return Point(r.Left + 3, (r.Top + r.Bottom) / 2);
  }
  TForm* form = nullptr;
  TreeLog* log = nullptr;
  LazyTree* tree = nullptr;
};

// A view on a panel (its parent is no form) paints again when its nodes change: a control with a
// window of its own is redrawn through that window.
struct PaintCountTree : TTreeView {
  QOR_CLASS(PaintCountTree, TTreeView)
  using TTreeView::TTreeView;
  int Paints = 0;
  void Paint() override {
    ++Paints;
    TTreeView::Paint();
  }
};

TEST_F(TreeTest, AViewOnAPanelPaintsAgainWhenItsNodesChange) {
  auto* panel = Add<TPanel>(form, "Panel");
  panel->SetBounds(210, 0, 200, 250);
  auto* view = Add<PaintCountTree>(panel, "Counted");
  view->SetBounds(5, 5, 180, 200);
  TTreeNode* top = view->Items()->Add(nullptr, "Верх");
  view->Items()->AddChild(top, "Низ");
  ProcessEvents();
  // Paints caused by adding the nodes were handled just above, so the count from here on belongs
  // to Expand.
  view->Paints = 0;
  top->Expand(false);
  ProcessEvents();
  EXPECT_GT(view->Paints, 0);
  view->Paints = 0;
  // The child is in view by now because its parent was opened, and the selection alone must cause
  // the new paint.
  view->SetSelected(top->GetFirstChild());
  ProcessEvents();
  EXPECT_GT(view->Paints, 0);
}

TEST_F(TreeTest, NodesComeFromTheFactoryAndAreCountedInDisplayOrder) {
  TTreeNodes* items = tree->Items();
  TTreeNode* a = items->Add(nullptr, "A");
  // Add takes a node only to find the level: B becomes a sibling of A at the end, not its child.
  // Insert below puts AB right before B.
  TTreeNode* b = items->Add(a, "B");
  TTreeNode* a1 = items->AddChild(a, "A1");
  items->AddChildFirst(a, "A0");
  items->Insert(b, "AB");
  // A node the caller made with its own constructor.
  auto* own = New<KeyedNode>(items, 42);
  // Made stays at 5, for the five nodes added above; this sixth one came ready-made.
  EXPECT_EQ(items->AddNode(own, a1, "A1x", nullptr, naAddChild), own);
  EXPECT_EQ(tree->Made, 5);
  ASSERT_TRUE(Is<KeyedNode>(a));
  std::vector<std::string> order;
  for (int i = 0; i < items->Count(); ++i) order.push_back(items->Item(i)->Text());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "A0", "A1", "A1x", "AB", "B"}));
  EXPECT_EQ(own->Level(), 2);
  // Counted from 0 in display order, closed branches included: A 0, A0 1, A1 2, A1x 3.
  EXPECT_EQ(own->AbsoluteIndex(), 3);
  EXPECT_EQ(static_cast<KeyedNode*>(items->Item(3))->Key, 42);
  EXPECT_EQ(a1->Index(), 1);
  EXPECT_EQ(b->GetPrev()->Text(), "AB");
  EXPECT_EQ(own->GetNext()->Text(), "AB");
  EXPECT_TRUE(a->HasChildren());
  EXPECT_EQ(tree->VisibleCount(), 3) << "A, AB and B while A is closed";
  // Deleting during a walk: the walk goes on from the node after the deleted one.
  tree->OnDeletion = MethodOf(log, "Deletion");
  for (TTreeNode* n = items->GetFirstNode(); n;) {
    TTreeNode* next = n->GetNext();
    if (n->Text().starts_with("A1")) {
      // GetNext of A1 is its child A1x, which is deleted along with it, so the walk must step over
      // the whole branch. A1 has no next sibling, so the next node is the one after its parent A,
      // which is AB. This is worked out before Delete, while n can still be asked.
      next = n->GetNextSibling() ? n->GetNextSibling() : n->Parent()->GetNextSibling();
      items->Delete(n);
    } else {
      n = next;
      continue;
    }
    n = next;
  }
  EXPECT_EQ(log->Log, (std::vector<std::string>{"deletion A1x", "deletion A1"})) << "children first";
  EXPECT_EQ(items->Count(), 4);
  // A node freed directly still reaches the view.
  b->Free();
  EXPECT_EQ(tree->Log.back(), "delete B");
  // Three nodes are left after B is freed, so the valid indexes are 0 to 2.
  EXPECT_EQ(ErrorOf<EListError>([&] { items->Item(4); }), "List index out of bounds (4)");
  EXPECT_EQ(ErrorOf<EInvalidOperation>([&] { a->MoveTo(a->GetFirstChild(), naAddChild); }),
            "Cannot move a node into itself");
}

TEST_F(TreeTest, ANodeWithoutLoadedChildrenShowsItsButtonAndLoadsThemInCanExpand) {
  tree->OnExpanding = MethodOf(log, "Expanding");
  TTreeNode* folder = tree->Items()->Add(nullptr, "Папка");
  TTreeNode* empty = tree->Items()->Add(nullptr, "Пустая");
  // Sets the flag without adding a node: the button shows while Count is still 0.
  folder->SetHasChildren(true);
  empty->SetHasChildren(true);
  EXPECT_EQ(folder->Count(), 0);
  // A click on the expand button (left of the text).
  TRect r = folder->DisplayRect(false);
  int indent = tree->Indent();
  // The point is half an indent in from the row's left edge, at mid-height, where a top-level node
  // has its button.
  ClickAt(tree, Point(r.Left + 2 + indent / 2, (r.Top + r.Bottom) / 2));
  EXPECT_TRUE(folder->Expanded());
  EXPECT_EQ(folder->Count(), 2);
  EXPECT_EQ(tree->Log.front(), "canexpand Папка");
  EXPECT_EQ(log->Log, (std::vector<std::string>{"expanding Папка"})) << "the default CanExpand fires OnExpanding";
  // The folder, its two loaded children and the empty node.
  EXPECT_EQ(tree->VisibleCount(), 4);
  // Nothing to load: the button goes.
  tree->SetSelected(empty);
  tree->SetFocus();
  // The plus key asks the selected node to open. CanExpand adds nothing to this one, so it stays
  // closed and loses its flag.
  TypeText(tree, "+");
  EXPECT_FALSE(empty->Expanded());
  EXPECT_FALSE(empty->HasChildren());
  EXPECT_EQ(log->Log.back(), "expanding Пустая");
  // Collapsing moves a selection inside up to the node.
  tree->SetSelected(folder->GetFirstChild());
  // Up takes the selection from the first child to the folder, so that Left then closes the
  // folder.
  PressKey(tree, VK_UP);
  PressKey(tree, VK_LEFT);
  EXPECT_FALSE(folder->Expanded());
  tree->FullExpand();
  EXPECT_TRUE(folder->Expanded());
  tree->FullCollapse();
  EXPECT_FALSE(folder->Expanded());
}

TEST_F(TreeTest, OnChangingMayVetoAndNilHandlersSwitchTheEventsOff) {
  TTreeNode* a = tree->Items()->Add(nullptr, "A");
  TTreeNode* b = tree->Items()->Add(nullptr, "B");
  tree->OnChanging = MethodOf(log, "Changing");
  ClickAt(tree, At(a));
  EXPECT_EQ(tree->Selected(), a);
  // The second click is still put to the handler, hence "changing B" in the log, but the selection
  // stays on A.
  log->Allow = false;
  ClickAt(tree, At(b));
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(log->Log, (std::vector<std::string>{"changing A", "changing B"}));
  // A default-constructed event holds no handler, so nothing can refuse the next selection
  // although Allow is still false.
  tree->OnChanging = TTVChangingEvent();
  tree->SetSelected(b);
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_EQ(tree->Log.back(), "change B");
  EXPECT_EQ(tree->GetNodeAt(At(b).X, At(b).Y), b);
  // Two rows end well above y 240, so the point is inside the view but on no node.
  EXPECT_EQ(tree->GetNodeAt(5, 240), nullptr);
}

TEST_F(TreeTest, ARightPressReachesTheSubclassFirstThenSelects) {
  TTreeNode* a = tree->Items()->Add(nullptr, "A");
  TTreeNode* b = tree->Items()->Add(nullptr, "B");
  tree->SetSelected(a);
  MouseDownAt(tree, At(b), mbRight);
  MouseUpAt(tree, At(b), mbRight);
  EXPECT_EQ(tree->Selected(), a) << "RightClickSelect is off";
  tree->SetRightClickSelect(true);
  MouseDownAt(tree, At(b), mbRight);
  EXPECT_EQ(tree->Selected(), b);
  MouseUpAt(tree, At(b), mbRight);
  std::vector<std::string> presses;
  for (const std::string& s : tree->Log)
    if (s.starts_with("516")) presses.push_back(s);
  // The second press did select B, yet its entry also names A, since the subclass logs before the
  // base selects.
  EXPECT_EQ(presses, (std::vector<std::string>{"516 with A", "516 with A"}));
}

TEST_F(TreeTest, TheCustomDrawHandlerGetsTheSelectionColoursAndItsChangesAreDrawn) {
  TTreeNode* red = tree->Items()->Add(nullptr, "Красный");
  TTreeNode* sel = tree->Items()->Add(nullptr, "Выбранный");
  tree->Items()->Add(nullptr, "Жирный");
  // Keeps the selection drawn in a view without focus; the test sets no focus, and the handler
  // records colours only for a selected row.
  tree->SetHideSelection(false);
  tree->SetSelected(sel);
  tree->OnCustomDrawItem = MethodOf(log, "CustomDraw");
  // Grabbing draws the form, which calls the handler, so the recorded colours are read after it.
  QImage img = GrabForm(form);
  EXPECT_EQ(log->FontColor, clHighlightText);
  EXPECT_EQ(log->BrushColor, clHighlight);
  // The text of the red node is drawn on the brush the handler chose.
  TRect r = red->DisplayRect(true);
  // One pixel in from the corner of the text rectangle, to read the background and not a letter.
  QColor c = img.pixelColor(r.Left + 1, r.Top + 1);
  EXPECT_EQ(c.red(), 255);
  EXPECT_EQ(c.green(), 0);
}

TEST_F(TreeTest, ANodeIsDraggedFromTheTreeOntoAGrid) {
  auto* grid = Add<TStringGrid>(form, "Grid");
  grid->SetBounds(210, 0, 200, 150);
  grid->OnDragOver = MethodOf(log, "GridOver");
  grid->OnDragDrop = MethodOf(log, "GridDrop");
  TTreeNode* a = tree->Items()->Add(nullptr, "Перетаскиваемый");
  tree->SetDragMode(dmAutomatic);
  ProcessEvents();
  MouseDownAt(tree, At(a));
  EXPECT_EQ(tree->Selected(), a) << "the press selects before the drag starts";
  // A short move with the left button held comes first, then the jump to the grid.
  MouseMoveTo(tree, Point(At(a).X + 20, At(a).Y), TShiftState{ssLeft});
  // Over the grid's cell (1, 1): grid x 210 + 2 + 65 + 10, y 2 + 25 + 10.
  MouseMoveTo(tree, Point(287, 37), TShiftState{ssLeft});
  EXPECT_TRUE(tree->Dragging());
  // The release is sent to the tree, though x 287 lies beyond its width of 200; the drop still has
  // to reach the grid under that point.
  MouseUpAt(tree, Point(287, 37));
  EXPECT_EQ(grid->Cells(1, 1), "Перетаскиваемый");
  EXPECT_EQ(tree->DropTarget(), nullptr);
}

TEST_F(TreeTest, ATreeWithLinesButtonsAndImagesIsGrabbed) {
  auto* images = New<TImageList>(form);
  const TColor colours[] = {clYellow, clBlue, clGreen};
  for (TColor col : colours) {
    TAutoFree<TBitmap> bmp(New<TBitmap>());
    bmp->SetSize(16, 16);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(Rect(0, 0, 16, 16));
    bmp->Canvas()->Brush()->SetColor(col);
    // A box of 12 by 10 pixels on a white field; white is passed as the mask colour, so the margin
    // is left transparent.
    bmp->Canvas()->FillRect(Rect(2, 3, 14, 13));
    images->AddMasked(bmp.get(), clWhite);
  }
  tree->SetImages(images);
  TTreeNodes* items = tree->Items();
  TTreeNode* docs = items->Add(nullptr, "Документы");
  docs->SetImageIndex(0);
  for (int i = 1; i <= 3; ++i) {
    TTreeNode* d = items->AddChild(docs, "Накладная " + std::to_string(i));
    d->SetImageIndex(1);
    // Shown in place of image 1 while the node is selected. The first child is selected below, so
    // the picture has both cases.
    d->SetSelectedIndex(2);
    if (i == 2) {
      items->AddChild(d, "Строки")->SetImageIndex(2);
      // Opened after its child is added, and before its parent is opened further down.
      d->Expand(false);
    }
  }
  TTreeNode* refs = items->Add(nullptr, "Справочники");
  refs->SetImageIndex(0);
  // Gives a closed node with a button but no children for the picture.
  refs->SetHasChildren(true);
  docs->Expand(false);
  tree->SetFocus();
  tree->SetSelected(docs->GetFirstChild());
  // Only the success of saving is checked; the image is not compared with another.
  EXPECT_TRUE(SaveFormImage(form, "tree_view.png"));
  // The list is freed while the tree still uses it, so the tree must drop its pointer by itself.
  images->Free();
  EXPECT_EQ(tree->Images(), nullptr) << "a freed image list is let go";
}

}  // namespace
}  // namespace qor::test
