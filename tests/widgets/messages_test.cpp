/*
 * Checks how window messages reach a control: sent at once with Perform, produced by mouse clicks,
 * or queued with PostMessage until the loop runs. Interceptor registers handlers by message number
 * and records what arrives, and InterceptorChild adds none, so it shows the lookup through the
 * parent class. Tests that use Interceptor call RegisterInterceptor first, because its handlers
 * are found only after registration.
 */
#include "platform/classes/classbuilder.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

constexpr std::uint32_t WM_PING = WM_USER + 1;

// A grid-like control that takes the left button for itself and counts scroll messages.
struct Interceptor : TCustomControl {
  QOR_CLASS(Interceptor, TCustomControl)
  using TCustomControl::TCustomControl;
  int Downs = 0;
  std::vector<int> Scrolls;
  // When false the press ends in WMLButtonDown; when true the inherited handling sees it as well.
  bool PassOn = false;
  void WMLButtonDown(TMessage& m) {
    ++Downs;
    // Names the class this handler belongs to, not the object's actual class, so the search
    // continues above Interceptor even for an InterceptorChild.
    if (PassOn) InheritedMessage(Interceptor::StaticClass(), m);
  }
  // The low word of WParam is the scroll code; the thumb position in the high word is dropped.
  void WMVScroll(TMessage& m) { Scrolls.push_back(int(m.WParam & 0xFFFF)); }
  // Any result other than 0 would do, since an unhandled message gives 0.
  void WMPing(TMessage& m) { m.Result = 42; }
};

struct InterceptorChild : Interceptor {
  QOR_CLASS(InterceptorChild, Interceptor)
  using Interceptor::Interceptor;
};

// The flag keeps the handlers from being registered twice when several tests call this.
void RegisterInterceptor() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMessageHandler<Interceptor>(WM_LBUTTONDOWN, &Interceptor::WMLButtonDown);
  RegisterMessageHandler<Interceptor>(WM_VSCROLL, &Interceptor::WMVScroll);
  RegisterMessageHandler<Interceptor>(WM_PING, &Interceptor::WMPing);
}

TEST_F(WidgetTest, PerformDispatchesByNumberThroughTheClassChain) {
  RegisterInterceptor();
  TForm* f = NewForm();
  auto* c = New<InterceptorChild>(f);
  c->SetParent(f);
  EXPECT_EQ(c->Perform(WM_PING), 42);  // inherited from the parent class
  EXPECT_EQ(c->Perform(WM_USER + 77, 1, 2), 0);  // nobody handles it
  EXPECT_EQ(f->Perform(WM_PING), 0);
}

struct Sink : TComponent {
  QOR_CLASS(Sink, TComponent)
  using TComponent::TComponent;
  // Points at a counter in the test and must be set before the first event, as Down writes through
  // it unchecked.
  int* N = nullptr;
  void Down(TObject*, TMouseButton, TShiftState, int, int) { ++*N; }
};

TEST_F(WidgetTest, MousePressesReachTheNumberedHandlerBeforeTheEvents) {
  RegisterInterceptor();
  TForm* f = NewForm();
  auto* c = New<Interceptor>(f);
  c->SetParent(f);
  c->SetBounds(0, 0, 100, 100);
  int downs = 0;
  std::vector<int> seen;
  static bool reg = false;
  if (!reg) {
    reg = true;
    DefineClass<Sink>().Method("Down", &Sink::Down);
  }
  auto* sink = New<Sink>(f);
  sink->N = &downs;
  c->OnMouseDown = MethodOf(sink, "Down");
  f->Show();
  ClickAt(c, Point(10, 10));
  EXPECT_EQ(c->Downs, 1);
  EXPECT_EQ(downs, 0);  // the handler kept the press
  c->PassOn = true;
  ClickAt(c, Point(10, 10));
  EXPECT_EQ(c->Downs, 2);
  // With PassOn set, the same click is counted by the handler and then fires OnMouseDown.
  EXPECT_EQ(downs, 1);
  // The right button is the classic 516 and goes the default way.
  ClickAt(c, Point(10, 10), mbRight);
  EXPECT_EQ(downs, 2);
  c->Perform(WM_VSCROLL, SB_PAGEDOWN);
  // 17 is a thumb position in the high word; only SB_THUMBTRACK may reach Scrolls.
  c->Perform(WM_VSCROLL, SB_THUMBTRACK | (17 << 16));
  EXPECT_EQ(c->Scrolls, (std::vector<int>{SB_PAGEDOWN, SB_THUMBTRACK}));
  EXPECT_EQ(SliderActionToScrollCode(1), SB_LINEDOWN);
}

TEST_F(WidgetTest, WindowProcCanBeSubclassed) {
  TForm* f = NewForm();
  auto* p = Add<TPanel>(f, "P");
  int seen = 0;
  TWndMethod old = p->WindowProc;
  // The old procedure is captured by value, because reading p->WindowProc inside the lambda would
  // call the lambda itself again.
  p->WindowProc = [&, old](TMessage& m) {
    if (m.Msg == WM_PING) {
      ++seen;
      m.Result = 7;
      return;
    }
    old(m);
  };
  EXPECT_EQ(p->Perform(WM_PING), 7);
  EXPECT_EQ(seen, 1);
  // Any message but WM_PING goes on to the old procedure.
  EXPECT_EQ(p->Perform(CM_TEXTCHANGED), 0);
}

TEST_F(WidgetTest, PostedMessagesWaitForTheLoopAndSkipFreedControls) {
  RegisterInterceptor();
  TForm* f = NewForm();
  auto* a = New<Interceptor>(f);
  a->SetParent(f);
  auto* b = New<Interceptor>(f);
  b->SetParent(f);
  Application->PostMessage(a, WM_VSCROLL, SB_LINEDOWN);
  Application->PostMessage(b, WM_VSCROLL, SB_LINEUP);
  Application->PostMessage(a, WM_VSCROLL, SB_PAGEUP);
  EXPECT_TRUE(Application->IsMessagePosted(a, WM_VSCROLL));
  EXPECT_FALSE(Application->IsMessagePosted(a, WM_HSCROLL));
  // Posting only queues; nothing is delivered before ProcessEvents.
  EXPECT_TRUE(a->Scrolls.empty());
  b->Free();
  EXPECT_FALSE(Application->IsMessagePosted(b, WM_VSCROLL));
  ProcessEvents();
  // The two messages for a arrive in posting order, and the one for the freed b between them is
  // dropped.
  EXPECT_EQ(a->Scrolls, (std::vector<int>{SB_LINEDOWN, SB_PAGEUP}));
  EXPECT_FALSE(Application->IsMessagePosted(a, WM_VSCROLL));
  EXPECT_THROW(Application->PostMessage(nullptr, WM_PING), EInvalidArgument);
}

TEST_F(WidgetTest, ReleaseFreesTheFormFromTheLoop) {
  TForm* f = NewForm();
  TWeakRef ref(f);
  f->Release();
  // Release only schedules the freeing, so the weak reference still finds the form until the loop
  // runs.
  EXPECT_NE(ref.Get(), nullptr);
  ProcessEvents();
  EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace
}  // namespace qor::test
