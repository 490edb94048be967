/*
 * Checks where controls end up inside their parent: alignment, anchors, size limits, coordinates,
 * handles and z-order. A test arranges controls in the model and compares their bounds, read
 * through R; several tests also show the form and read the Qt widgets through Geo, because both
 * sides must agree. Changes go in both directions: most start in the model, and one resizes the Qt
 * window and expects the model to follow. Two panel subclasses override alignment methods, one to
 * count the passes and one to replace the layout.
 */
#include <QWidget>

#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// A widget's geometry is relative to its parent widget, so it can be compared directly with the
// bounds in the model.
QRect Geo(TWinControl* c) { return WidgetOf(c)->geometry(); }
TRect R(TControl* c) { return c->BoundsRect(); }

// A form with a header, a footer, a left and a right bar and a client panel that holds its own
// aligned children: every rectangle is checked in the model and in the real widgets.
TEST_F(WidgetTest, AlignPlacesNestedPanelsAndTheWidgetsFollow) {
  TForm* f = NewForm("Раскладка", 400, 300);
  auto* top = Add<TPanel>(f, "Top");
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* bottom = Add<TPanel>(f, "Bottom");
  bottom->SetHeight(20);
  bottom->SetAlign(alBottom);
  auto* left = Add<TPanel>(f, "Left");
  left->SetWidth(50);
  left->SetAlign(alLeft);
  auto* right = Add<TPanel>(f, "Right");
  right->SetWidth(60);
  right->SetAlign(alRight);
  auto* client = Add<TPanel>(f, "Client");
  client->SetAlign(alClient);
  // Without the bevel only the border width of 5 insets the children.
  client->SetBevelOuter(bvNone);
  client->SetBorderWidth(5);
  auto* inner = Add<TPanel>(client, "Inner");
  inner->SetHeight(40);
  inner->SetAlign(alTop);
  auto* innerClient = Add<TPanel>(client, "InnerClient");
  innerClient->SetAlign(alClient);
  f->Show();

  // Top and bottom take the full width first, leaving 300 - 30 - 20 = 250 of height. Left and
  // right share that band, and the client panel gets the remaining 400 - 50 - 60 = 290 of width.
  EXPECT_EQ(R(top), Bounds(0, 0, 400, 30));
  EXPECT_EQ(R(bottom), Bounds(0, 280, 400, 20));
  EXPECT_EQ(R(left), Bounds(0, 30, 50, 250));
  EXPECT_EQ(R(right), Bounds(340, 30, 60, 250));
  EXPECT_EQ(R(client), Bounds(50, 30, 290, 250));
  // Inside the client panel the border takes 5 on each side: 290 - 10 = 280 wide, and below the 40
  // high panel 250 - 10 - 40 = 200 remain.
  EXPECT_EQ(R(inner), Bounds(5, 5, 280, 40));
  EXPECT_EQ(R(innerClient), Bounds(5, 45, 280, 200));
  EXPECT_EQ(Geo(client), QRect(50, 30, 290, 250));
  EXPECT_EQ(Geo(innerClient), QRect(5, 45, 280, 200));

  // The window resized by the user: the layout runs again and the widgets follow.
  WidgetOf(f)->resize(500, 400);
  // The resize starts in Qt, so pending events are handled before the model is read.
  ProcessEvents();
  EXPECT_EQ(f->Width(), 500);
  // The bars keep their sizes and the client panel takes the whole gain: 290 + 100 wide and 250 +
  // 100 high.
  EXPECT_EQ(R(client), Bounds(50, 30, 390, 350));
  EXPECT_EQ(Geo(innerClient), QRect(5, 45, 380, 300));
  EXPECT_EQ(Geo(bottom), QRect(0, 380, 500, 20));
}

TEST_F(WidgetTest, StackedTopPanelsKeepTheirOrderAndHiddenOnesLeaveNoGap) {
  TForm* f = NewForm("", 200, 200);
  auto* a = Add<TPanel>(f, "A");
  a->SetBounds(0, 50, 10, 10);
  a->SetAlign(alTop);
  auto* b = Add<TPanel>(f, "B");
  b->SetBounds(0, 0, 10, 20);
  b->SetAlign(alTop);
  // B was placed above A: the order follows the positions, not the creation.
  EXPECT_EQ(b->Top(), 0);
  // B is 20 high, so A starts at 20. While B is hidden A moves up to 0, and it makes room again
  // when B returns.
  EXPECT_EQ(a->Top(), 20);
  b->Hide();
  EXPECT_EQ(a->Top(), 0);
  b->Show();
  EXPECT_EQ(a->Top(), 20);
}

TEST_F(WidgetTest, AnchorsKeepDistancesWhenTheParentResizes) {
  TForm* f = NewForm("", 300, 200);
  auto* panel = Add<TPanel>(f, "P");
  panel->SetBounds(10, 10, 280, 180);
  // Anchored on four sides, the panel keeps its margin of 10 and stretches with the form.
  panel->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  auto* ok = Add<TButton>(panel, "OK");
  ok->SetBounds(190, 140, 80, 25);
  ok->SetAnchors(TAnchors{akRight, akBottom});
  auto* edit = Add<TEdit>(panel, "E");
  edit->SetBounds(10, 10, 260, 21);
  edit->SetAnchors(TAnchors{akLeft, akTop, akRight});
  auto* fixed = Add<TButton>(panel, "Fixed");
  fixed->SetBounds(10, 140, 80, 25);
  f->Show();

  // The form grows by 100 and 60. OK is held right and bottom, so it moves from (190, 140) to
  // (290, 200); the edit is held left and right, so it widens from 260 to 360; Fixed keeps its
  // place.
  f->SetBounds(f->Left(), f->Top(), 400, 260);
  EXPECT_EQ(R(panel), Bounds(10, 10, 380, 240));
  EXPECT_EQ(R(ok), Bounds(290, 200, 80, 25));
  EXPECT_EQ(R(edit), Bounds(10, 10, 360, 21));
  EXPECT_EQ(R(fixed), Bounds(10, 140, 80, 25));
  EXPECT_EQ(Geo(ok), QRect(290, 200, 80, 25));
  EXPECT_EQ(Geo(edit), QRect(10, 10, 360, 21));

  // Back to the first size: the same places again.
  f->SetBounds(f->Left(), f->Top(), 300, 200);
  // Shrinking back must give exactly the first bounds, with no drift from the earlier resize.
  EXPECT_EQ(R(ok), Bounds(190, 140, 80, 25));
  EXPECT_EQ(R(edit), Bounds(10, 10, 260, 21));
}

TEST_F(WidgetTest, ConstraintsLimitSizesAlsoInsideTheLayout) {
  TForm* f = NewForm("", 300, 200);
  auto* left = Add<TPanel>(f, "L");
  left->Constraints()->SetMinWidth(50);
  left->Constraints()->SetMaxWidth(100);
  left->SetAlign(alLeft);
  // A size outside the limits is brought to the nearest one without an error: 500 becomes 100, and
  // 10 becomes 50.
  left->SetWidth(500);
  EXPECT_EQ(left->Width(), 100);
  left->SetWidth(10);
  EXPECT_EQ(left->Width(), 50);
  auto* client = Add<TPanel>(f, "C");
  client->SetAlign(alClient);
  // The neighbour is laid out from the limited width: it starts at 50, not at the 10 that was
  // asked for.
  EXPECT_EQ(R(client), Bounds(50, 0, 250, 200));
}

// Counts finished alignment passes. Passes must point to a counter before the panel gets a parent,
// as placing it may already run a pass.
struct Counting : TPanel {
  QOR_CLASS(Counting, TPanel)
  using TPanel::TPanel;
  int* Passes = nullptr;
  void ControlsAligned() override { ++*Passes; }
};

TEST_F(WidgetTest, DisabledAlignRunsOnceWhenEnabledAgain) {
  TForm* f = NewForm("", 300, 200);
  int passes = 0;
  auto* p = New<Counting>(f);
  p->Passes = &passes;
  p->SetParent(f);
  p->SetBounds(0, 0, 200, 100);
  // Drops the passes that placing the panel may have caused.
  passes = 0;
  p->DisableAlign();
  for (int i = 0; i < 5; ++i) {
    auto* c = New<TPanel>(f);
    c->SetParent(p);
    c->SetAlign(alTop);
  }
  EXPECT_EQ(passes, 0);
  // The five children asked for alignment while it was off; they are all placed in one pass here.
  p->EnableAlign();
  EXPECT_EQ(passes, 1);
  // Four panels of the default height of 41 lie above the fifth, and the panel's bevel adds 1: it
  // starts at 165.
  EXPECT_EQ(p->Controls(4)->Top(), 4 * 41 + 1);
}

// A panel that replaces the alignment algorithm: children side by side in equal columns.
struct ColumnsPanel : TPanel {
  QOR_CLASS(ColumnsPanel, TPanel)
  using TPanel::TPanel;
  void AlignControls(TControl*, TRect& r) override {
    int n = ControlCount();
    // Multiplying before dividing keeps the column starts accurate: with a width of 300 and three
    // children, the last starts at 300 * 2 / 3 = 200. Without children the loop does not run, so
    // nothing is divided by zero.
    for (int i = 0; i < n; ++i)
      Controls(i)->SetBounds(r.Width() * i / n, 0, r.Width() / n, r.Height());
  }
};

TEST_F(WidgetTest, AlignControlsCanBeReplacedByAPanel) {
  TForm* f = NewForm("", 300, 200);
  auto* p = New<ColumnsPanel>(f);
  p->SetParent(f);
  p->SetBounds(0, 0, 300, 50);
  for (int i = 0; i < 3; ++i) New<TPanel>(f)->SetParent(p);
  // The children have no alignment of their own, so the pass is asked for explicitly.
  p->Realign();
  f->Show();
  EXPECT_EQ(R(p->Controls(2)), Bounds(200, 0, 100, 50));
  EXPECT_EQ(Geo(static_cast<TWinControl*>(p->Controls(1))), QRect(100, 0, 100, 50));
}

TEST_F(WidgetTest, ChildrenGeometryAndCoordinates) {
  TForm* f = NewForm("", 300, 200);
  auto* p = Add<TPanel>(f, "P");
  p->SetBounds(20, 30, 100, 100);
  auto* l = Add<TLabel>(p, "L");
  l->SetBounds(5, 6, 40, 15);
  // ControlCount sees direct children only, while ContainsControl also finds the label inside the
  // panel.
  EXPECT_EQ(f->ControlCount(), 1);
  EXPECT_TRUE(f->ContainsControl(l));
  EXPECT_FALSE(p->ContainsControl(f));
  // Offsets add up through the parents: the form is at (100, 100), the panel at (20, 30) and the
  // label at (5, 6), so the point (1, 1) becomes (126, 137).
  EXPECT_EQ(l->ClientToScreen(Point(1, 1)), Point(100 + 20 + 5 + 1, 100 + 30 + 6 + 1));
  EXPECT_EQ(l->ScreenToClient(l->ClientToScreen(Point(7, 8))), Point(7, 8));
  EXPECT_EQ(p->ControlAtPos(Point(10, 10)), l);
  // A control may not be placed in itself or in something it contains, as the parents would then
  // form a loop.
  EXPECT_THROW(p->SetParent(p), EInvalidOperation);
  EXPECT_THROW(f->SetParent(p), EInvalidOperation);
  EXPECT_THROW(f->Controls(5), EListError);
  p->RemoveControl(l);
  // Removing a control only detaches it; the label still exists and has no parent.
  EXPECT_EQ(l->Parent(), nullptr);
  EXPECT_EQ(p->ControlCount(), 0);
}

TEST_F(WidgetTest, HandlesAreMadeOnDemandAndDroppedWithTheControl) {
  TForm* f = NewForm();
  auto* p = Add<TPanel>(f, "P");
  auto* e = Add<TEdit>(p, "E");
  EXPECT_FALSE(f->HandleAllocated());
  EXPECT_FALSE(e->HandleAllocated());
  // Asking for the edit's handle also makes those of the panel and the form that contain it.
  e->HandleNeeded();
  EXPECT_TRUE(f->HandleAllocated());
  EXPECT_TRUE(p->HandleAllocated());
  EXPECT_TRUE(e->HandleAllocated());
  auto* orphan = New<TPanel>(f);
  // The form owns this panel, but it was given no parent, and a handle cannot be made without one.
  EXPECT_THROW(orphan->HandleNeeded(), EInvalidOperation);
  p->Free();
  EXPECT_EQ(f->ControlCount(), 0);  // the orphan is not placed; the panel took its edit along
  EXPECT_EQ(f->FindComponent("E"), nullptr);
}

TEST_F(WidgetTest, BringToFrontAndSendToBackChangeTheZOrder) {
  TForm* f = NewForm();
  auto* a = Add<TPanel>(f, "A");
  auto* b = Add<TPanel>(f, "B");
  f->Show();
  // Later in Controls means nearer the front, so the panel added last starts on top.
  EXPECT_EQ(f->Controls(1), b);
  a->BringToFront();
  EXPECT_EQ(f->Controls(1), a);
  a->SendToBack();
  EXPECT_EQ(f->Controls(0), a);
  QWidget* fw = WidgetOf(f);
  // Qt keeps sibling widgets in stacking order in the children list, so A must come before B there
  // as well.
  EXPECT_EQ(fw->children().indexOf(WidgetOf(a)) < fw->children().indexOf(WidgetOf(b)), true);
}

}  // namespace
}  // namespace qor::test
