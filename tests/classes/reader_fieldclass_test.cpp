// A form text may place a class that no unit registers, as long as its root declares it in a
// published field: the reader asks the root class's fields (nearest class first) before the
// class registry.
#include <gtest/gtest.h>

#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"

namespace qor::test {
namespace {

// Three classes of one name: two declared by roots, one registered by name.
namespace base {
class TThing : public TComponent {
  QOR_CLASS(TThing, TComponent)
  using TComponent::TComponent;
};
}  // namespace base
namespace derived {
class TThing : public TComponent {
  QOR_CLASS(TThing, TComponent)
  using TComponent::TComponent;
};
}  // namespace derived
namespace registered {
class TThing : public TComponent {
  QOR_CLASS(TThing, TComponent)
  using TComponent::TComponent;
};
}  // namespace registered

class TBaseRoot : public TComponent {
  QOR_CLASS(TBaseRoot, TComponent)
  using TComponent::TComponent;
  base::TThing* One = nullptr;
};
class TDerivedRoot : public TBaseRoot {
  QOR_CLASS(TDerivedRoot, TBaseRoot)
  using TBaseRoot::TBaseRoot;
  derived::TThing* Two = nullptr;
};

class FieldClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool done = false;
    if (done) return;
    done = true;
    DefineClass<base::TThing>();
    DefineClass<derived::TThing>();
    DefineClass<registered::TThing>();
    DefineClass<TBaseRoot>().Field("One", &TBaseRoot::One);
    DefineClass<TDerivedRoot>().Field("Two", &TDerivedRoot::Two);
  }
};

TEST_F(FieldClasses, NearestDeclaredClassComesBeforeTheRegistry) {
  RegisterClass(registered::TThing::StaticClass());
  const char* text = "object R: TDerivedRoot\n  object Two: TThing\n  end\nend\n";
  TAutoFree<TDerivedRoot> d(New<TDerivedRoot>(nullptr));
  ReadComponentFromText(text, d.get());
  EXPECT_NE(d->Two, nullptr);
  EXPECT_TRUE(Is<derived::TThing>(d->FindComponent("Two")));
  // The base root knows its own declared class only.
  TAutoFree<TBaseRoot> b(New<TBaseRoot>(nullptr));
  ReadComponentFromText("object R: TBaseRoot\n  object One: TThing\n  end\nend\n", b.get());
  EXPECT_TRUE(Is<base::TThing>(b->FindComponent("One")));
  // A root that declares none gets the registered class.
  TAutoFree<TComponent> plain(New<TComponent>(nullptr));
  ReadComponentFromText("object R: TComponent\n  object X: TThing\n  end\nend\n", plain.get());
  EXPECT_TRUE(Is<registered::TThing>(plain->FindComponent("X")));
  UnRegisterClass(registered::TThing::StaticClass());
  TAutoFree<TComponent> none(New<TComponent>(nullptr));
  try {
    ReadComponentFromText("object R: TComponent\n  object X: TThing\n  end\nend\n", none.get());
    FAIL() << "read a class nobody declares or registers";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Class TThing not found"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qor::test
