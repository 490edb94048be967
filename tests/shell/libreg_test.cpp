// The script library's registrations that the start-up makes (shell/qorlibreg): stored scripts
// reach the progress stack, the global variables and the panel classes by these names.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/qorcls.h"
#include "core/qorglobals.h"
#include "data/qorprgs.h"
#include "data/qordsproc.h"
#include "data/qorsqlclasses.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "script/qorlib99.h"
#include "scriptlib/h_qordsproc.h"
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
  TDataSet* DS = nullptr;
  TZAbstractRODataset* ZDS = nullptr;
  TField* Fld = nullptr;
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
          .Prop("DS", &TLibHost::DS, &TLibHost::DS)
          .Prop("ZDS", &TLibHost::ZDS, &TLibHost::ZDS)
          .Prop("Fld", &TLibHost::Fld, &TLibHost::Fld)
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

TEST_F(ScriptLibrary, ClassesAndEventPackagesAreKnownToScripts) {
  for (const char* name : {"TQORPanel", "TQORGroupBox", "TQORFilterGroupBox", "TSplitterPanel", "TProgressItem",
                           "TObjList", "TGV", "TQORZeosSPList", "TQORApp", "TQORRoot", "TTextStyles", "TTextStyle",
                           "TQORListDesc", "TQORPropDesc", "TQORDescList", "tyUpdateLinks", "TY", "TQORLookup",
                           "TQORLookupZeos"})
    EXPECT_NE(FindRootClass(name), nullptr) << name;
  for (TClass package : {TQORListEventPackage::StaticClass(), TYEventPackage::StaticClass()})
    EXPECT_NE(std::find(EventPackages.begin(), EventPackages.end(), package), EventPackages.end())
        << package->ClassName();
}

// A parameter key of a number kind is a position, anything else a name.
TEST_F(ScriptLibrary, ParameterKeysAddressPositionsOrNames) {
  struct {
    Variant Key;
    bool Position;
    std::int32_t Index;
  } rows[] = {
      {Variant(2), true, 2},         {Variant(2.0), true, 2},
      {Variant(true), true, -1},     {Variant(std::int64_t(1)), true, 1},
      {Variant("2"), false, 0},      {Variant::FromDateTime(EncodeDate(2024, 3, 5)), false, 0},
      {Null(), false, 0},
  };
  for (auto& r : rows) {
    std::int32_t index = 0;
    EXPECT_EQ(ParamKeyIsPosition(r.Key, index), r.Position) << VarToStr(r.Key);
    if (r.Position) {
      EXPECT_EQ(index, r.Index) << VarToStr(r.Key);
    }
  }

  auto* ds = New<TQORZeosQLocation>(Host);
  ds->SQL()->SetText("SELECT * FROM T WHERE A = :A AND B = :B");
  Host->DS = ds;
  Host->ZDS = ds;
  Run("DS.SetParVal(1, 5); DS.SetParVal('A', 'текст'); Out := DS.GetParVal(1.0);");
  EXPECT_EQ(Host->Out.AsInteger(), 5);
  EXPECT_EQ(VarToStr(ds->Params()->ParamByName("A")->Value()), "текст");
  Run("DS.SetParam('B', 9, False); Out := DS.GetParam('B', 0);");
  EXPECT_EQ(Host->Out.AsInteger(), 9);
  // The text '1' is a name: no parameter is called so.
  std::string msg = ErrorOf("Out := DS.GetParVal('1');");
  EXPECT_NE(msg.find("Parameter '1' not found"), std::string::npos) << msg;
  // Setting a parameter that is not there raises as reading it does; nothing else is touched.
  for (const char* text : {"DS.SetParVal('C', 1);", "DS.SetParVal('1', 1);", "DS.SetParam('C', 1, True);"}) {
    msg = ErrorOf(text);
    const std::string name = std::string(text).substr(std::string(text).find('\'') + 1, 1);
    EXPECT_NE(msg.find("Parameter '" + name + "' not found"), std::string::npos) << text << ": " << msg;
  }
  EXPECT_EQ(ds->Params()->Count(), 2);
  EXPECT_EQ(ds->Params()->ParamByName("B")->Value().AsInteger(), 9);
  // The dataset framework's own parameters.
  Run("ZDS.SetParam('A', 7, False); Out := ZDS.GetParam('A', 0);");
  EXPECT_EQ(Host->Out.AsInteger(), 7);
  msg = ErrorOf("ZDS.SetParam('C', 1, False);");
  EXPECT_NE(msg.find("Parameter 'C' not found"), std::string::npos) << msg;
  Host->ZDS = nullptr;
  msg = ErrorOf("Out := ZDS.GetParam('A', 0);");
  EXPECT_NE(msg.find("Slf = nil"), std::string::npos) << msg;
  // The key lookup of a procedure list: the i-th value to the i-th key field's parameter.
  auto* list = New<TQORZeosSPList>(Host);
  list->Params()->CreateParam(ftUnknown, "A", ptInput);
  list->Params()->CreateParam(ftUnknown, "B", ptInput);
  Host->DS = list;
  Run("DS.SetParVals('A;B', [1, 2]);");
  EXPECT_EQ(list->Params()->ParamByName("A")->Value().AsInteger(), 1);
  EXPECT_EQ(list->Params()->ParamByName("B")->Value().AsInteger(), 2);
  Host->DS = nullptr;
  msg = ErrorOf("DS.SetParVal(0, 1);");
  EXPECT_NE(msg.find("Slf = nil"), std::string::npos) << msg;
}

// A script routine handles a step's after-event through the steps' event package; the step that
// resolves the dictionary's links runs it first and keeps its result.
TEST_F(ScriptLibrary, StepEventsRunScriptRoutines) {
  Host->SetName("Form1");
  auto* step = New<tyUpdateLinks>(Host);
  step->SetName("Step1");
  auto* holder = static_cast<TMethodNameHolder*>(RootEnv->ClsRoot->AddPendingEvent(Host, "Step1After"));
  SetMethodProp(step, "AfterIt", holder->Placeholder());
  TAutoFree<TStringList> code(New<TStringList>());
  code->SetText(R"(
function TForm1.Step1After(Sender: TY; Args: TYA; Res: Integer): Integer;
begin Out := Sender.Name; Result := Res + 40 end;
begin end.)");
  std::string msg;
  RootEnv->ClsRoot->BindEvents(code.get(), Host, true, "", msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(step->DoAfterIt(nullptr), 40);
  EXPECT_EQ(VarToStr(Host->Out), "Step1");
}

TEST_F(ScriptLibrary, DictionaryAndApplicationReachScripts) {
  // A field without a property control has no descriptor: nil, not an error.
  auto* field = New<TStringField>(Host);
  Host->Fld = field;
  Host->Obj = Host;
  Run("Obj := Fld.PropDesc;");
  EXPECT_EQ(Host->Obj, nullptr);
  Host->Obj = Host;
  Run("Obj := Fld.PropControl;");
  EXPECT_EQ(Host->Obj, nullptr);
  Host->Obj = Host;
  Run("Obj := FindListDesc('нет такого списка');");
  EXPECT_EQ(Host->Obj, nullptr);
  // A value never stored: today's date, and empty text.
  Run("Out := GetValueD('нет_такого_значения');");
  EXPECT_EQ(Host->Out.VType(), varDate);
  EXPECT_EQ(Host->Out.AsDateTime(), Date());
  Run("Out := GetValueA('нет_такого_значения');");
  EXPECT_EQ(VarToStr(Host->Out), "");
  Run("Obj := QORApp;");
  EXPECT_EQ(Host->Obj, QORApp());
  Host->Obj = nullptr;
  Host->Fld = nullptr;
}

}  // namespace
}  // namespace qor
