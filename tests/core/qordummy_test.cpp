/*
 * Checks the shim classes that lend published properties and methods to ordinary controls, and the
 * passing of an owner's unknown properties to an inner object. A property or method record is
 * taken from a shim class and applied to a live control of another class, so the call works only
 * if the control descends from the type the shim stands for. The fixture resets the application
 * around each test and turns failures gathered by the widget harness into test failures. The last
 * test reads component text into an owner that delegates to its inner options.
 */
#include <gtest/gtest.h>

#include "core/qordummy.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// A shim method record applied to an existing control, as a script binding calls it.
template <class F>
TEvent<F> ShimMethod(TClass Shim, const char* Name, TObject* Control) {
  // F has to be the method's own signature, for example void(TWinControl*) for SetParent. An
  // unpublished name is reported by the exception instead of giving an event with no code.
  const TMethodCode* code = Shim->FindMethod(Name);
  if (!code) throw EInvalidOperation(std::string("no shim method ") + Name);
  return TEvent<F>(TMethod{const_cast<TMethodCode*>(code), Control});
}

class TClickCounter : public TObject {
  // Counts the clicks it receives in an integer owned by the test; n must be set before Hit can
  // run.
  QOR_CLASS(TClickCounter, TObject)
  int* n = nullptr;
  void Hit(TObject*) { ++*n; }
};

class ShimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    // Application owns the form, so no test frees it.
    Form = New<TForm>(Application, 0);
    Form->SetName("Form");
    Form->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    // Failures are collected before the reset, so that they are reported against the test that
    // caused them.
    for (const auto& f : testing::TakeFailures()) ADD_FAILURE() << f;
    testing::ResetApplication();
  }
  template <class C>
  C* Add(TWinControl* Parent, const char* Name) {
    // The form owns each control while Parent only places it, so moving a control to another
    // parent leaves its lifetime alone.
    auto* c = New<C>(Form);
    c->SetName(Name);
    c->SetParent(Parent);
    return c;
  }
  TForm* Form = nullptr;
};

TEST_F(ShimTest, ShimsPublishWhatScriptsNeed) {
  struct Case {
    TClass shim;
    std::vector<const char*> props, methods;
  } cases[] = {
      {TDummyWinControl::StaticClass(),
       {"Align",       "Caption",     "Color",       "DragCursor",  "DragMode",   "Enabled",    "Font",
        "OnClick",     "OnDblClick",  "OnDragDrop",  "OnDragOver",  "OnEndDrag",  "OnEnter",    "OnExit",
        "OnKeyDown",   "OnKeyPress",  "OnMouseDown", "OnMouseMove", "OnMouseUp",  "OnStartDrag", "ParentColor",
        "ParentFont",  "ParentShowHint", "PopupMenu", "ShowHint",   "TabOrder",   "TabStop",    "Text",
        "Visible"},
       {"CreateHandle", "SelectNext"}},
      {TDummyGraphicControl::StaticClass(), {"OnDblClick"}, {}},
      {TDummyControl::StaticClass(), {"Caption", "Color"}, {"Click", "SetParent"}},
  };
  for (const Case& c : cases) {
    for (const char* p : c.props) EXPECT_NE(GetPropInfo(c.shim, p), nullptr) << c.shim->ClassName() << "." << p;
    for (const char* m : c.methods) EXPECT_NE(c.shim->FindMethod(m), nullptr) << c.shim->ClassName() << "." << m;
  }
  // Text carries the type name TCaption, not that of a plain string.
  EXPECT_EQ(GetPropInfo(TDummyWinControl::StaticClass(), "Text")->PropType->Name, "TCaption");
}

TEST_F(ShimTest, ShimPropertiesAndMethodsWorkOnExistingControls) {
  auto* panel = Add<TPanel>(Form, "Panel");
  auto* label = Add<TLabel>(Form, "Label");
  auto* button = Add<TButton>(Form, "Button");

  // Caption and Text through the shim's property information.
  SetStrProp(panel, *GetPropInfo(TDummyWinControl::StaticClass(), "Caption"), "Итоги");
  EXPECT_EQ(panel->Caption(), "Итоги");
  SetStrProp(panel, *GetPropInfo(TDummyWinControl::StaticClass(), "Text"), "Сумма");
  // Text and Caption are two names for one string: writing Text changed what Caption returns.
  EXPECT_EQ(panel->Caption(), "Сумма");
  EXPECT_EQ(GetStrProp(panel, *GetPropInfo(TDummyWinControl::StaticClass(), "Text")), "Сумма");
  // A shim of windowed controls refuses a graphic one.
  EXPECT_EQ(ErrorOf<EPropertyError>([&] { GetStrProp(label, *GetPropInfo(TDummyWinControl::StaticClass(), "Text")); }),
            "Property Text does not belong to a TLabel");
  // The lookup by name succeeds; it is the call on a label, which has no window, that raises the
  // cast error.
  EXPECT_EQ(ErrorOf<EInvalidCast>(
                [&] { ShimMethod<void()>(TDummyWinControl::StaticClass(), "CreateHandle", label)(); }),
            "Invalid class typecast: TLabel is not TWinControl");

  // Click fires OnClick.
  int clicks = 0;
  // Class registration outlasts the test, so the flag keeps a repeated run in the same process
  // from defining the class twice.
  static bool reg = false;
  if (!reg) {
    reg = true;
    DefineClass<TClickCounter>().Method("Hit", &TClickCounter::Hit);
  }
  TClickCounter counter;
  counter.n = &clicks;
  // MethodOf finds "Hit" by name, which is why the class had to be defined first.
  button->OnClick = MethodOf(&counter, "Hit");
  ShimMethod<void()>(TDummyControl::StaticClass(), "Click", button)();
  EXPECT_EQ(clicks, 1);

  // SetParent moves the label onto the panel.
  ShimMethod<void(TWinControl*)>(TDummyControl::StaticClass(), "SetParent", label)(panel);
  EXPECT_EQ(label->Parent(), panel);

  // CreateHandle makes the handle now.
  EXPECT_FALSE(panel->HandleAllocated());
  ShimMethod<void()>(TDummyWinControl::StaticClass(), "CreateHandle", panel)();
  EXPECT_TRUE(panel->HandleAllocated());
}

// The second argument of SelectNext gives the direction: true goes from First to Second, false
// from Second back to First. No tab order is set, so the order of creation counts.
TEST_F(ShimTest, SelectNextMovesTheFocusInTabOrder) {
  auto* first = Add<TEdit>(Form, "First");
  auto* second = Add<TEdit>(Form, "Second");
  first->SetBounds(10, 10, 100, 21);
  second->SetBounds(10, 40, 100, 21);
  // The form must be visible before a control on it can take the focus.
  Form->Show();
  first->SetFocus();
  ShimMethod<void(TWinControl*, bool, bool)>(TDummyWinControl::StaticClass(), "SelectNext", Form)(first, true, true);
  EXPECT_EQ(Form->ActiveControl(), second);
  ShimMethod<void(TWinControl*, bool, bool)>(TDummyWinControl::StaticClass(), "SelectNext", Form)(second, false, true);
  EXPECT_EQ(Form->ActiveControl(), first);
}

// Accepts the published properties of its inner options under its own name.
class TDelegating : public TComponent {
  QOR_CLASS(TDelegating, TComponent)
  explicit TDelegating(TComponent* AOwner) : TComponent(AOwner) {}
  // The inner options belong to this component and go with it.
  ~TDelegating() override { Inner->Free(); }
  // Runs when the reader meets a property that the class does not publish. The inherited call goes
  // first, then the inner object is offered the property; Taken counts the ones it accepted.
  void DefineProperties(TFiler* Filer) override {
    TComponent::DefineProperties(Filer);
    Taken += ReadDelegatedProperty(Filer, Inner) ? 1 : 0;
  }
  TInnerOpts* Inner = New<TInnerOpts>();
  int Taken = 0;
};

TEST(DelegatedProperties, AnOwnerAcceptsItsInnerObjectsProperties) {
  auto* d = New<TDelegating>(nullptr);
  TextToComponent("object D: TDelegating\r\n  Width = 140\r\n  Title = 'Остаток'\r\nend\r\n", d);
  EXPECT_EQ(d->Name(), "D");
  EXPECT_EQ(d->Inner->Width, 140);
  EXPECT_EQ(d->Inner->Title, "Остаток");
  // Width and Title were each taken once, by the inner object.
  EXPECT_EQ(d->Taken, 2);

  // A name the inner object does not know is still reported, with the line.
  try {
    // Width is accepted again and Height fails, so the error has to name Height.
    TextToComponent("object D: TDelegating\r\n  Width = 1\r\n  Height = 2\r\nend\r\n", d);
    ADD_FAILURE() << "an unknown property was accepted";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("Height"), std::string::npos) << e.Message();
  }
  // A value of the wrong kind is the reader's error too.
  EXPECT_EQ(ErrorOf<EReadError>([&] { TextToComponent("object D: TDelegating\r\n  Width = 'wide'\r\nend\r\n", d); }),
            "Invalid property value: an integer expected");

  // Writers, nil filers and nil targets take nothing.
  EXPECT_FALSE(ReadDelegatedProperty(nullptr, d->Inner));
  auto* ms = New<TMemoryStream>();
  {
    auto* w = New<TWriter>(ms);
    // A writer is a filer as well, but it has no property to read, so the answer is false.
    EXPECT_FALSE(ReadDelegatedProperty(w, d->Inner));
    // The writer goes before the stream it writes to.
    w->Free();
  }
  ms->Free();
  d->Free();
}

}  // namespace
}  // namespace qor::test
