// The script library's registrations that the start-up makes (shell/qorlibreg): stored scripts
// reach the progress stack, the global variables and the panel classes by these names.

#include <gtest/gtest.h>

#include <string>

#include "core/qorcls.h"
#include "core/qorglobals.h"
#include "data/qorprgs.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/forms.h"

namespace qor {
namespace {

// What a statement run for it sees by name: a scope, an object and a variable component.
class TLibHost : public TComponent {
  QOR_CLASS(TLibHost, TComponent)
  using TComponent::TComponent;
  TComponent* Where = nullptr;
  TComponent* Obj = nullptr;
  TGV* GV = nullptr;
  TProgressItem* Item = nullptr;
  Variant Out;
};

class ScriptLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TLibHost>()
          .Prop("Where", &TLibHost::Where, &TLibHost::Where)
          .Prop("Obj", &TLibHost::Obj, &TLibHost::Obj)
          .Prop("GV", &TLibHost::GV, &TLibHost::GV)
          .Prop("Item", &TLibHost::Item, &TLibHost::Item)
          .Prop("Out", &TLibHost::Out, &TLibHost::Out);
      RegisterRootClasses({TLibHost::StaticClass()});
    }
    ClearProgress();
    Host = New<TLibHost>(nullptr);
  }
  void TearDown() override {
    Free(Host);
    ClearProgress();
    if (GlobalVariablesInstance) GlobalVariablesInstance->Free();
    GlobalVariablesInstance = nullptr;
  }
  // Runs the statement for the host and answers its Out.
  Variant Run(const std::string& Text) {
    Variant r;
    RootEnv->ClsRoot->Execute(Host, "begin " + Text + " end;", r);
    return Host->Out;
  }
  // The message of what the script text raises ("" when nothing).
  std::string ErrorOf(const std::string& Text) {
    try {
      Run(Text);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  TLibHost* Host = nullptr;
};

TEST_F(ScriptLibrary, ProgressItemsAreMadeSteppedBrokenAndFreedLastFirst) {
  Run("NewProgress('Загрузка', 10); NewProgress('Списки', 3).IncProgress;");
  ASSERT_EQ(ProgressItems()->Count(), 2);
  auto* outer = static_cast<TProgressItem*>(ProgressItems()->Items(0));
  auto* inner = static_cast<TProgressItem*>(ProgressItems()->Items(1));
  EXPECT_EQ(outer->Caption, "Загрузка");
  EXPECT_EQ(outer->MaxValue, 10);
  EXPECT_EQ(outer->Step, 1);
  EXPECT_EQ(inner->CurValue, 1);
  EXPECT_TRUE(IsProgressEnabled());
  // Breaking switches the display off and leaves the item as it is.
  Run("NewProgress('Ещё', 1).breakProgress;");
  EXPECT_FALSE(IsProgressEnabled());
  EXPECT_EQ(ProgressItems()->Count(), 3);
  Run("FreeProgress;");
  ASSERT_EQ(ProgressItems()->Count(), 2);
  Run("FreeProgress;");
  ASSERT_EQ(ProgressItems()->Count(), 1);
  EXPECT_EQ(ProgressItems()->Items(0), outer);
  Run("FreeProgress; FreeProgress;");  // the last one on an empty stack does nothing
  EXPECT_EQ(ProgressItems()->Count(), 0);
  // No item where one belongs: the class check's error, nothing stepped.
  std::string msg = ErrorOf("Item.IncProgress;");
  EXPECT_NE(msg.find("CheckClass"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Slf = nil"), std::string::npos) << msg;
}

TEST_F(ScriptLibrary, GlobalsKeepValuesAndObjectsPerScope) {
  TForm* form = New<TForm>(nullptr, 0);
  Host->Where = form;
  Run("SetGlobal('X', 5, nil); Out := GetGlobal('X', nil);");
  EXPECT_EQ(Host->Out.AsInteger(), 5);
  // Another scope has no X until it is set there; the global one keeps its own.
  Run("Out := GetGlobal('X', Where);");
  EXPECT_TRUE(Host->Out.IsEmpty());
  Run("SetGlobal('x', 7, Where); Out := GetGlobal('X', Where) * 10 + GetGlobal('X', nil);");
  EXPECT_EQ(Host->Out.AsInteger(), 75);
  Run("Out := GetGlobal('никогда', nil);");
  EXPECT_TRUE(Host->Out.IsEmpty());

  // An object variable goes with its object.
  auto* held = New<TComponent>(nullptr);
  held->SetName("Held");
  Host->Obj = held;
  Run("SetGlobalObject('O', Obj, nil); Obj := nil; Obj := GetGlobalObject('O', nil);");
  EXPECT_EQ(Host->Obj, held);
  Host->Obj = nullptr;
  held->Free();
  Run("Obj := GetGlobalObject('O', nil);");
  EXPECT_EQ(Host->Obj, nullptr);

  // The variable component publishes its parent under its name; scripts rename it and move it
  // into another scope.
  auto* published = New<TComponent>(form);
  auto* gv = New<TGV>(form);
  gv->SetName("First");
  gv->SetParentComponent(published);
  Host->GV = gv;
  Run("Out := GV.Name; GV.Name := 'Second'; Obj := GetGlobalObject('Second', nil);");
  EXPECT_EQ(VarToStr(Host->Out), "First");
  EXPECT_EQ(gv->Name(), "Second");
  EXPECT_EQ(Host->Obj, published);
  Run("GV.Scope := Where; Obj := GV.Scope;");
  EXPECT_EQ(gv->GetScope(), form);
  EXPECT_EQ(Host->Obj, form);
  Run("Obj := GetGlobalObject('Second', Where);");
  EXPECT_EQ(Host->Obj, published);
  Run("Obj := GetGlobalObject('Second', nil);");
  EXPECT_EQ(Host->Obj, nullptr);
  Host->GV = nullptr;
  Host->Obj = nullptr;
  Host->Where = nullptr;
  form->Free();
}

TEST_F(ScriptLibrary, PanelClassesAreKnownToScripts) {
  for (const char* name : {"TQORPanel", "TQORGroupBox", "TQORFilterGroupBox", "TSplitterPanel", "TProgressItem",
                           "TObjList", "TGV"})
    EXPECT_NE(FindRootClass(name), nullptr) << name;
}

}  // namespace
}  // namespace qor
