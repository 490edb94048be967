#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/component.h"
#include "tests/core/fixtures.h"

namespace qor::test {
namespace {

// The main data module's two modes as the shell offers them.
class TFakeMainDM : public TComponent, public IrTrnCtrl, public IrVerCtrl {
  QOR_CLASS(TFakeMainDM, TComponent)
  explicit TFakeMainDM(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  bool GetActive() override { return Manual; }
  bool TurnOff() override { return false; }
  bool TurnOn() override { return false; }
  void SetShown(bool v) override { Shown = v; }
  bool Commit() override { return ++Commits > 0; }
  bool Rollback() override { return ++Rollbacks > 0; }
  void SetInTransaction(bool v) override { InTransaction = v; }
  bool Manual = true, Shown = false, InTransaction = false;
  int Commits = 0, Rollbacks = 0;
};

// A script class answering ICls, and so IComp under the same identifier.
class TFakeCls : public TComponent, public ICls {
  QOR_CLASS(TFakeCls, TComponent)
  explicit TFakeCls(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  std::string GetCaption() override { return "cls"; }
  void SetCaption(const std::string&) override {}
  bool ItemExists(const std::string& n) override { return n == "Count"; }
  void AddCallProperty(const std::string&, const TCallNotify&, const TCallNotify&, IPtr<ICompItem>& i) override {
    i = nullptr;
  }
  void AddNotifyProperty(const std::string&, const TGetValueNotify&, const TSetValueNotify&,
                         IPtr<ICompItem>& i) override {
    i = nullptr;
  }
};

// The two interfaces once carried the identifiers another class library gives its own interfaces
// of those names; an object of that library answering a query must never be taken for ours.
TEST(InterfaceIdentifiers, AreOurOwn) {
  const struct {
    const char* name;
    TGUID ours;
    const char* foreign;
  } cases[] = {
      {"IVCLComObject", IVCLComObject::IID, "{E07892A0-F52F-11CF-BD2F-0020AF0E5B81}"},
      {"IInterfaceComponentReference", IInterfaceComponentReference::IID, "{E28B1858-EC86-4559-8FCD-6B4F824151ED}"},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.ours == TGUID::Parse(c.foreign)) << c.name;
  EXPECT_FALSE(IVCLComObject::IID == IInterfaceComponentReference::IID);
}

TEST(EnvironmentInterfaces, TheMainDataModulesModesThroughTheRootEnvironment) {
  static bool registered = false;
  if (!registered) {
    DefineClass<TFakeMainDM>().Implements<IrTrnCtrl>().Implements<IrVerCtrl>();
    DefineClass<TFakeCls>().Implements<ICls>();
    registered = true;
  }
  auto* dm = New<TFakeMainDM>(nullptr);
  IPtr<IrTrnCtrl> trn;
  IPtr<IrVerCtrl> ver;
  ASSERT_TRUE(GetIntfEx(dm, trn));
  ASSERT_TRUE(GetIntfEx(dm, ver));
  RootEnv->TrnCtrl = trn;
  RootEnv->VerCtrl = ver;
  EXPECT_TRUE(RootEnv->TrnCtrl->GetActive());
  RootEnv->TrnCtrl->SetInTransaction(true);
  RootEnv->TrnCtrl->Commit();
  RootEnv->VerCtrl->SetShown(true);
  EXPECT_TRUE(dm->InTransaction);
  EXPECT_EQ(dm->Commits, 1);
  EXPECT_TRUE(dm->Shown);
  // Not counted: handing the interfaces around keeps nothing alive nor frees anything.
  EXPECT_EQ(RootEnv->TrnCtrl->_Release(), -1);
  RootEnv->TrnCtrl = nullptr;
  RootEnv->VerCtrl = nullptr;
  trn = nullptr;
  ver = nullptr;
  EXPECT_FALSE(RootEnv->MainF);  // only a host fills it

  auto* cls = New<TFakeCls>(nullptr);
  IPtr<IComp> comp;
  ASSERT_TRUE(GetIntf(cls, comp));
  EXPECT_TRUE(comp->ItemExists("Count"));
  comp = nullptr;
  cls->Free();
  dm->Free();
}

}  // namespace
}  // namespace qor::test
