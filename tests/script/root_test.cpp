/*
 * Drives the script engine's root class through its IClsRoot interface: native routines and
 * constants are registered, expressions and programs compiled and run, routines called by
 * dispatch, and form events bound to script handlers. Each test works inside a TScriptSandbox,
 * held as a local in the plain tests and as a member in the Events fixture. The event tests follow
 * one path: Pending puts a placeholder method into an event property, Bind compiles the form's
 * code and resolves the waiting names, and firing the event shows in Out() what ran. Many error
 * texts are compared in full, so a change of wording or of a reported line number fails here.
 */
#include <gtest/gtest.h>

#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "script/qorcodeh.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Borrowed pointer, fetched again on each call so that it follows whatever root RootEnv holds at
// that moment; do not free it.
IClsRoot* Root() { return RootEnv->ClsRoot.get(); }

// The downcast is unchecked, so pass only items that really are a TEntryItem. An empty interface
// gives nullptr, which most callers here would dereference at once.
TEntryItem* EntryOf(const IPtr<IEntryItem>& I) {
  return I ? static_cast<TEntryItem*>(I.get()) : nullptr;
}

// Registration tests compare entries and never call them, so a body that does nothing is enough.
// The int is the index of the last argument, as FreeArgProc below uses it.
void Nop(TObject*, Variant*, std::int32_t, Variant&) {}

// An entry's class is chosen by its parameter codes together with its result type; routines that
// agree in both share one class object.
TEST(EngineRoot, RoutineRegistrationSharesClassesBySignature) {
  TScriptSandbox sandbox;
  // The owner must be declared before its routines: the part before the dot is looked up by name,
  // and an unknown owner yields no entry, as TNOSUCHCLASS shows below.
  DeclareRootClass(nullptr, "TSTEPLIST");
  IPtr<IEntryItem> first;
  Root()->AddFunc("TSTEPLIST.FIRST:TObject", &Nop, std::vector<std::uint8_t>{2}, first);
  ASSERT_TRUE(first);
  TEntryItem* e = EntryOf(first);
  EXPECT_EQ(e->Master(), FindCls("TSTEPLIST"));
  // The class name is built from the code list and the result type. The lone code 2 shows up in
  // the name but adds no parameter, hence the count of 0 below.
  EXPECT_EQ(e->Cls()->Name(), "TFunctionCls_2_TObject");
  EXPECT_EQ(e->EntryCls()->ParamCount(), 0);
  EXPECT_EQ(static_cast<TFunctionCls*>(e->Cls())->ResultCls()->Name(), "TObject");

  IPtr<IEntryItem> again, last, other, unknownOwner;
  // Names match without regard to case, so this is a duplicate of TSTEPLIST.FIRST and the out
  // parameter stays empty.
  Root()->AddFunc("tsteplist.first:TObject", &Nop, std::vector<std::uint8_t>{2}, again);
  EXPECT_FALSE(again);  // the first registration stays
  Root()->AddFunc("TSTEPLIST.LAST:TObject", &Nop, std::vector<std::uint8_t>{2}, last);
  EXPECT_EQ(EntryOf(last)->Cls(), e->Cls());
  // Same code list, other result type: Integer instead of TObject is enough to need a separate
  // class.
  Root()->AddFunc("TSTEPLIST.COUNT:Integer", &Nop, std::vector<std::uint8_t>{2}, other);
  EXPECT_NE(EntryOf(other)->Cls(), e->Cls());
  Root()->AddProc("TNOSUCHCLASS.P", &Nop, std::vector<std::uint8_t>{0}, unknownOwner);
  EXPECT_FALSE(unknownOwner);

  IPtr<IEntryItem> p, v0, v4;
  // Each code becomes one parameter here, named by its position: 0 carries no flag, 3 gives
  // pfArray and 1 gives pfVar. The text after the colon does not keep a procedure from being
  // registered.
  Root()->AddProc("TSTEPLIST.MIX:Ignored", &Nop, std::vector<std::uint8_t>{0, 3, 1}, p);
  auto params = EntryOf(p)->EntryCls()->Params();
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0]->Name() + params[1]->Name() + params[2]->Name(), "_0_1_2");
  EXPECT_EQ(int(params[0]->Flags), 0);
  EXPECT_EQ(int(params[1]->Flags), int(pfArray));
  EXPECT_EQ(int(params[2]->Flags), int(pfVar));
  Root()->AddProc("TSTEPLIST.V0", &Nop, std::vector<std::uint8_t>{0}, v0);
  Root()->AddProc("TSTEPLIST.V4", &Nop, std::vector<std::uint8_t>{4}, v4);
  // Codes 0 and 4 must not share a class, although 4 also describes a single parameter; the codes
  // themselves tell signatures apart, not their number.
  EXPECT_NE(EntryOf(v0)->Cls(), EntryOf(v4)->Cls());
  EXPECT_EQ(EntryOf(v4)->EntryCls()->ParamCount(), 1);

  // This overload raises instead of registering. The expected text is compared exactly as it
  // stands, open parenthesis included.
  EXPECT_EQ(ErrorOf<Exception>([] {
              IPtr<IEntryItem> i;
              Root()->AddProcOverload("X", &Nop, i);
            }),
            "AddProc(...,TClsProcEntry");
  // Float is a script type without a native class and answers nullptr, whereas TComponent leads
  // back to its own class object.
  EXPECT_EQ(Root()->GetNativeClass("Float"), nullptr);
  EXPECT_EQ(Root()->GetNativeClass("TComponent"), TComponent::StaticClass());
}

TEST(EngineRoot, ConstantsPropertiesAndEvaluation) {
  TScriptSandbox sandbox;
  IPtr<ICompItem> c1, c2;
  Root()->AddConst("TestAnswer:Integer", Variant(42), c1);
  // The type after the colon is not part of the name, so this finds the constant added above. The
  // new value 7 is dropped.
  Root()->AddConst("TestAnswer", Variant(7), c2);
  EXPECT_EQ(c1.get(), c2.get());  // an existing constant is answered, its value kept
  Variant r;
  Root()->Evaluate("1+2", r);
  EXPECT_EQ(r.AsInteger(), 3);
  Root()->Evaluate("TestAnswer * 2 + TestAnswer", r);
  // 42 * 2 + 42 = 126; had the second AddConst replaced the value, 7 * 2 + 7 would give 21.
  EXPECT_EQ(r.AsInteger(), 126);
  // A decimal comma is read as a point on the second try.
  Root()->Evaluate("1,5 + 1", r);
  EXPECT_DOUBLE_EQ(r.AsDouble(), 2.5);
  // Only the fact of an error counts here; ErrorOf answers "no exception" when nothing was raised.
  EXPECT_NE(ErrorOf<Exception>([&] { Root()->Evaluate("1 +", r); }), "no exception");
  EXPECT_EQ(ErrorOf<Exception>([&] { Root()->Evaluate("NoSuchName", r); }),
            "Syntax error in  (1): \r\nNoSuchName not found.");

  // The temporary entries go, also when their compile fails; CompileFormula's stays.
  const std::size_t before = RootCls->ComponentList().size();
  // Repeated so that an entry left behind by either a good or a failing evaluation adds up in the
  // component count checked after the loop.
  for (int i = 0; i < 20; ++i) {
    Root()->Evaluate("TestAnswer + 1", r);
    EXPECT_EQ(ErrorOf<Exception>([&] { Root()->Evaluate("TestAnswer +", r); }), "Syntax error in  (1): \r\nExpression expected (0).");
  }
  EXPECT_EQ(RootCls->ComponentList().size(), before);
  // An evaluation started from within another one: the outer expression calls CalcFormula, which
  // evaluates its own text, 2 * 21.
  Root()->Evaluate("CalcFormula('2 * 21')", r);
  EXPECT_EQ(r.AsInteger(), 42);
  IPtr<IEntryItem> formula;
  Root()->CompileEntry(nullptr, "Result := TestAnswer - 2;", formula);
  ASSERT_TRUE(formula);
  Variant args[2];
  // The span covers one argument, the formula's Slf parameter, and leaves the second slot of the
  // array outside the call. The result is 42 - 2 = 40.
  formula->Call(nullptr, std::span<Variant>(args, 1), r);
  EXPECT_EQ(r.AsInteger(), 40);
  // Exactly one more than before: the entry of CompileEntry stays, and the nested CalcFormula
  // above has left nothing.
  EXPECT_EQ(RootCls->ComponentList().size(), before + 1);
}

// A compile error does not leave CompileProgram as an exception; it comes back in the message, and
// an empty message means success.
TEST(EngineRoot, CompileProgramReportsErrorsInItsMessage) {
  TScriptSandbox sandbox;
  TStringStream bad("begin\n  x := ;\nend.");
  std::string msg;
  EXPECT_NO_THROW(Root()->CompileProgram(&bad, msg));
  // The line number is that of the faulty statement, the second line of the text. The unknown x is
  // reported before the missing expression after it.
  EXPECT_EQ(msg, "Syntax error in  (2): \r\nx not found.");
  TStringStream good("function TestTwice(X: Integer): Integer; begin Result := X * 2 end;\nbegin end.");
  // msg still holds the earlier error at this point, so the check below also proves that a
  // successful compile clears it.
  Root()->CompileProgram(&good, msg);
  EXPECT_EQ(msg, "");
  Variant r;
  // Routines of a compiled program stay known to later evaluations in the same sandbox.
  Root()->Evaluate("TestTwice(21)", r);
  EXPECT_EQ(r.AsInteger(), 42);
}

TEST(EngineRoot, CreateComponentNamesItsFailures) {
  TScriptSandbox sandbox;
  // Registered so that TStringList is a known class that is still no component, a different
  // failure from the wholly unknown TNoSuchThing.
  RegisterRootClass(TStringList::StaticClass());
  Variant r;
  Root()->Evaluate("CreateComponent('TScriptHost')", r);
  // The script call hands over an object without an owner, so the test takes it and frees it.
  TAutoFree<TObject> made(VariantToObject(r));
  EXPECT_TRUE(Is<TScriptHost>(made.get()));
  for (const char* name : {"TNoSuchThing", "Float", "TStringList"}) {
    std::string msg = ErrorOf<TQORError>([&] { Root()->Evaluate(std::string("CreateComponent('") + name + "')", r); });
    EXPECT_NE(msg.find(name), std::string::npos) << msg;
  }
}

TEST(EngineRoot, DispatchResolvesRoutinesAndPropertiesByName) {
  TScriptSandbox sandbox;
  std::string msg = CompileMessage(
      "function TestRoundSum(Value: Double; Limit: Double; Mode: Integer): Variant;\n"
      "begin Result := Value * 2 + Limit + Mode end;\nbegin end.");
  ASSERT_EQ(msg, "");
  std::vector<Variant> args{Variant(1.5), Variant(10.0), Variant(3)};
  // 1.5 * 2 + 10 + 3 = 16: the three arguments arrive in declaration order, and swapping any two
  // of them would change the result.
  EXPECT_DOUBLE_EQ(CallRootRoutine("TestRoundSum", args).AsDouble(), 16.0);
  // By-reference arguments of natives come back to the caller.
  std::vector<Variant> one{Variant(5)};
  CallRootRoutine("TestIncr", one);
  EXPECT_EQ(one[0].AsInteger(), 6);
  // An unknown name is reported as EScriptDispatchError, so callers can tell a failed lookup from
  // an error inside the routine.
  EXPECT_EQ(ErrorOf<EScriptDispatchError>([] {
              std::vector<Variant> none;
              CallRootRoutine("NoSuchRoutine", none);
            }),
            "Unknown name: NoSuchRoutine");
  // An object's bridge reads and writes its properties.
  TAutoFree<TScriptHost> host(New<TScriptHost>(nullptr));
  IPtr<IDispatch> d;
  Root()->GetDispatch(host.get(), d);
  std::vector<Variant> put{Variant(9)};
  // For a property put the new value travels as the argument; a get passes an empty list.
  DispatchInvoke(d.get(), "Count", DISPATCH_PROPERTYPUT, put);
  EXPECT_EQ(host->Count, 9);
  std::vector<Variant> none;
  EXPECT_EQ(DispatchInvoke(d.get(), "ReadOnly", DISPATCH_PROPERTYGET, none).AsInteger(), 7);
  // The bridge outliving its object answers nil as the object, never a freed one.
  host.reset();
  // d still holds the bridge although its object is freed, so the query below runs on a live
  // interface whose target is gone.
  IPtr<IClsIntf> ci;
  ASSERT_TRUE(Supports(static_cast<IInterface*>(d.get()), ci));
  EXPECT_EQ(ci->GetCls(), nullptr);
}

// Compiles Program with CompileProgram and runs "Result := RunCase;" the way the system runs a
// formula: the message of the error raised, or "= " and the result.
std::string RunCase(const std::string& Program, TObject* Instance = nullptr) {
  // Compile errors carry a prefix, so an expected text shows whether the program failed to compile
  // or failed while running.
  std::string msg = CompileMessage(Program);
  if (!msg.empty()) return "compile: " + msg;
  Variant r;
  try {
    Root()->Execute(Instance, "Result := RunCase;", r);
  } catch (const Exception& e) {
    return e.Message();
  }
  // An empty result is spelled out, as otherwise it would look the same as an empty string.
  return "= " + (r.IsEmpty() ? std::string("<empty>") : r.AsString());
}

TEST(EngineRoot, ErrorsOfFormulasEndWithTheirUnnamedEntry) {
  TScriptSandbox sandbox;
  std::string msg = RunCase("function RunCase: Variant; begin Result := CreateComponent('NoSuchClass') end; begin end.");
  // The places are listed from the inside out: first RunCase, then the formula that called it. The
  // formula's entry has no name, which is why the last line starts with a dot.
  const std::string places = "\nRunCase.2:tiConstEntry\n.1:tiConstEntry";
  // Without this check a shorter message would make the unsigned subtraction below wrap round and
  // substr throw.
  ASSERT_GE(msg.size(), places.size());
  EXPECT_EQ(msg.substr(msg.size() - places.size()), places) << msg;
  // The same error reads the same on every run.
  Variant r;
  // A second run must give the identical text: places gathered for the first error may not pile up
  // onto the next one.
  EXPECT_EQ(ErrorOf<Exception>([&] { Root()->Execute(nullptr, "Result := RunCase;", r); }), msg);
}

TEST(EngineRoot, FormulasReadTheirSlfParameterAndTheNamesOfTheirInstance) {
  TScriptSandbox sandbox;
  // RunFormula is called without an argument for Slf, and the name still compiles; it simply reads
  // as empty.
  EXPECT_EQ(RunCase("function RunCase: Variant; begin Result := RunFormula('Result := Slf;') end; begin end."),
            "= <empty>");
  TAutoFree<TScriptHost> host(New<TScriptHost>(nullptr));
  host->Count = 41;
  Variant r;
  // Count is not declared in the script: it resolves against the instance passed in, giving 41 +
  // 1.
  Root()->Execute(host.get(), "Result := Count + 1;", r);
  EXPECT_EQ(r.AsInteger(), 42);
  // The instance supplies names only. It is not handed over as Slf, which stays empty even though
  // host is set.
  Root()->Execute(host.get(), "if Slf = Nil then Result := 'empty' else Result := 'set';", r);
  EXPECT_EQ(r.AsString(), "empty");
  // A compiled formula is called with its argument as Slf.
  IPtr<IEntryItem> e;
  Root()->CompileEntry(nullptr, "Result := Slf * 2;", e);
  std::vector<Variant> args{Variant(21), Variant()};
  e->Call(nullptr, std::span<Variant>(args.data(), 1), r);
  EXPECT_EQ(r.AsInteger(), 42);
}

TEST(EngineRoot, TheClassOfTObjectMirrorsItsNativeClass) {
  TScriptSandbox sandbox;
  EXPECT_EQ(Root()->GetNativeClass("TObject"), TObject::StaticClass());
  Variant r;
  // TObject has a native class, yet creation is refused because that class is not a component; the
  // message must say so and name it.
  std::string msg = ErrorOf<TQORError>([&] { Root()->Evaluate("CreateComponent('TObject')", r); });
  EXPECT_NE(msg.find("TObject"), std::string::npos) << msg;
  EXPECT_NE(msg.find("is not component class"), std::string::npos) << msg;
}

TEST(EngineRoot, TheProgramAndUnitClassesAreNoItemsOfAnyScope) {
  TScriptSandbox sandbox;
  auto* root = static_cast<TRootCls*>(RootCls);
  // Script code must not reach these classes by name, so the use of TProgramCls already fails when
  // compiling.
  EXPECT_EQ(RunCase("function RunCase: Variant; begin Result := TProgramCls end; begin end."),
            "compile: Syntax error in  (1): \r\nTProgramCls not found.");
  EXPECT_EQ(root->ProgramCls()->Name(), "TProgramCls");
  EXPECT_EQ(root->UnitCls()->Name(), "TUnitCls");
  // No master means that no scope owns the class, which is why the name lookup in the script above
  // cannot find it.
  EXPECT_EQ(root->ProgramCls()->Master(), nullptr);
  // A lookup by name answers the mirror of the native class.
  EXPECT_NE(FindCls("TProgramCls"), root->ProgramCls());
  EXPECT_EQ(FindCls("TProgramCls")->NativeClass(), TProgramCls::StaticClass());
}

TEST(EngineRoot, TheDispatchBridgeWritesBackByReferenceArgumentsOnly) {
  TScriptSandbox sandbox;
  ASSERT_EQ(CompileMessage("function TestByValue(V: Integer): Integer; begin V := V + 1; Result := V * 10 end;\n"
                           "begin end."),
            "");
  std::vector<Variant> args{Variant(5)};
  // The routine changes its own copy of V: (5 + 1) * 10 = 60, while the caller's 5 must survive
  // the call.
  EXPECT_EQ(CallRootRoutine("TestByValue", args).AsInteger(), 60);
  EXPECT_EQ(args[0].AsInteger(), 5);
  std::vector<Variant> both{Variant(1), Variant(2)};
  CallRootRoutine("TestSwap", both);
  // Both values are checked in one number: swapped they read 2 * 10 + 1 = 21, unswapped they would
  // read 12.
  EXPECT_EQ(both[0].AsInteger() * 10 + both[1].AsInteger(), 21);
}

TEST(EngineRoot, ReservedConstantsAssignToFieldsAndParameters) {
  TScriptSandbox sandbox;
  IPtr<ICompItem> text, number;
  Root()->AddConst("TestText", Variant("12"), text);
  Root()->AddConst("TestNumber", Variant(3.25), number);
  // The interface is cast to TCompItem first and then down to the constant's class. Neither step
  // is checked, so both rely on AddConst creating a TReservedConstItem.
  auto* t = static_cast<TReservedConstItem*>(static_cast<TCompItem*>(text.get()));
  auto* n = static_cast<TReservedConstItem*>(static_cast<TCompItem*>(number.get()));

  TAutoFree<TParams> params(New<TParams>());
  TParam* p = params->CreateParam(ftInteger, "P", ptInput);
  // The parameter already has a type, so the text constant "12" must be readable as the integer
  // 12. The ftUnknown parameter below has no type of its own before it takes its value.
  p->Assign(t);
  EXPECT_EQ(p->AsInteger(), 12);
  TParam* q = params->CreateParam(ftUnknown, "Q", ptInput);
  q->Assign(n);
  EXPECT_DOUBLE_EQ(q->AsFloat(), 3.25);

  TAutoFree<TMemDataSet> ds(New<TMemDataSet>(nullptr));
  ds->FieldDefs()->Add("NAME", ftString, 10);
  ds->FieldDefs()->Add("AMOUNT", ftFloat);
  ds->CreateDataSet();
  // Field values can be set only while the dataset is inserting or editing. Nothing is posted, so
  // the checks below read the pending record.
  ds->Append();
  ds->FieldByName("NAME")->Assign(t);
  ds->FieldByName("AMOUNT")->Assign(n);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "12");
  EXPECT_DOUBLE_EQ(ds->FieldByName("AMOUNT")->AsFloat(), 3.25);
  // Anything else cannot take a constant.
  TAutoFree<TStringList> list(New<TStringList>());
  EXPECT_EQ(ErrorOf<Exception>([&] { list->Assign(t); }), "Cannot assign a TReservedConstItem to a TStringList");
}

// ---------------------------------------------------------------------------------------------
// Events.


class TEventHost : public TComponent {
  QOR_CLASS(TEventHost, TComponent)
  explicit TEventHost(TComponent* AOwner) : TComponent(AOwner) {}
  // The three events are ordinary members that DefineClass publishes below, so that event names
  // can be bound to them through their properties.
  TNotifyEvent OnClick;
  TTestValueEvent OnValue;
  TNotifyEvent OnOther;
  void NativeClick(TObject*) { ++NativeClicks; }
  int NativeClicks = 0;
  void Click() {
    if (OnClick.Assigned()) OnClick(this);
  }
  // With no handler assigned V comes back unchanged, which the tests use to show that a
  // placeholder has no effect.
  std::int32_t Value(std::int32_t V) {
    if (OnValue.Assigned()) OnValue(this, V);
    return V;
  }
};

// SetUp calls this before each test, but the class definitions must be made only once per process.
// The flag is set before the work starts, so a nested call would return at once.
void InitEventClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTestEventPackage();
  // Publishing under a name is what lets SetMethodProp find the event properties and lets binding
  // find NativeClick; the members alone are not visible by name.
  DefineClass<TEventHost>()
      .Prop("OnClick", &TEventHost::OnClick, &TEventHost::OnClick)
      .Prop("OnValue", &TEventHost::OnValue, &TEventHost::OnValue)
      .Prop("OnOther", &TEventHost::OnOther, &TEventHost::OnOther)
      .Method("NativeClick", &TEventHost::NativeClick);
  RegisterRootClass(TEventHost::StaticClass());
}

class Events : public ::testing::Test {
 protected:
  // The ShowPlainMessage callback captures nothing, so it can reach the current fixture's Boxes
  // only through this static pointer. SetUp must set it before the callback is installed.
  static std::vector<std::string>* Plain;
  void SetUp() override {
    InitEventClasses();
    Boxes.clear();
    Plain = &Boxes;
    PreviousPlain = std::exchange(ShowPlainMessage, [](const std::string& Text) { Plain->push_back(Text); });
    // Both kinds of message land in Boxes in the order they appear. Answering 1 at once keeps a
    // test from waiting for a user.
    Previous = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
  }
  // Both handlers must be put back before the fixture dies: one has captured this and the other
  // writes through Plain into Boxes.
  void TearDown() override {
    SetMessageBoxHandler(Previous);
    ShowPlainMessage = PreviousPlain;
  }
  TShowTextProc PreviousPlain = nullptr;
  // Reads an event name the way a form reader does: a placeholder in the property.
  void Pending(TComponent* Comp, const std::string& Prop, TComponent* Root, const std::string& Name) {
    auto* h = static_cast<TMethodNameHolder*>(RootEnv->ClsRoot->AddPendingEvent(Root, Name));
    SetMethodProp(Comp, Prop, h->Placeholder());
  }
  // Returns the compile message, while names that cannot be bound are reported through Boxes.
  // Empty code is passed as nullptr, not as an empty list. The lines are freed on return.
  std::string Bind(TComponent* Instance, const std::string& Code, bool BindNow = true) {
    TAutoFree<TStringList> lines(New<TStringList>());
    lines->SetText(Code);
    std::string msg;
    RootEnv->ClsRoot->BindEvents(Code.empty() ? nullptr : lines.get(), Instance, BindNow, "", msg);
    return msg;
  }
  // As a member the sandbox exists before SetUp runs and outlives TearDown, so class registration
  // and the handlers always work inside it.
  TScriptSandbox Sandbox;
  std::vector<std::string> Boxes;
  TMessageBoxFunc Previous;
};

std::vector<std::string>* Events::Plain = nullptr;

TEST_F(Events, PackagesServeEventTypesByName) {
  // The event type is found as a class of its own, which points to the package class and to that
  // package's method MNotifyEvent.
  auto* cls = Cast<TEntryCls>(FindCls("TNotifyEvent"));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->EventClass, TTestEventPackage::StaticClass());
  EXPECT_EQ(cls->EventCode, TTestEventPackage::StaticClassInfo()->FindMethod("MNotifyEvent"));
}

TEST_F(Events, ScriptHandlersRunThroughPackagesWithTheRootAsSelf) {
  TAutoFree<TEventHost> form(New<TEventHost>(nullptr));
  form->SetName("Form1");
  // Owned by the form, so the script can name it as Button1, and it is freed together with the
  // form.
  auto* button = New<TEventHost>(form.get());
  button->SetName("Button1");
  Pending(button, "OnClick", form.get(), "Button1Click");
  Pending(button, "OnValue", form.get(), "Button1Value");
  Pending(form.get(), "OnOther", form.get(), "NativeClick");
  // Before binding the placeholders do nothing.
  button->Click();
  EXPECT_EQ(button->Value(5), 5);
  // The headings say TForm1 although the native class is TEventHost, and other tests write just T:
  // the prefix need not match the class being bound.
  std::string msg = Bind(form.get(), R"(
procedure TForm1.Button1Click(Sender: TComponent);
begin TestOut(Sender.Name); TestOut(Self.Name); TestOut(Button1.Name) end;
procedure TForm1.Button1Value(Sender: TObject; Value: Integer);
begin TestOut(Value); end;
begin end.)");
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(Boxes.empty());
  button->Click();
  // Sender is the component that fired, Self is the form the code was bound to, and Button1 is
  // found by name among the form's components.
  EXPECT_EQ(Out(), (std::vector<std::string>{"Button1", "Form1", "Button1"}));
  Out().clear();
  button->Value(12);
  EXPECT_EQ(Out(), (std::vector<std::string>{"12"}));
  // An event whose type has no package binds to the native method of that name.
  EXPECT_TRUE(form->OnOther.Assigned());
  // A second reading into the same instance reuses its class.
  TCls* own = FindInstanceCls(form.get());
  ASSERT_NE(own, nullptr);
  // The second program adds Extra to the class made by the first one; Button1Click must not be
  // lost.
  EXPECT_EQ(Bind(form.get(), "procedure TForm1.Extra; begin end;\nbegin end."), "");
  EXPECT_EQ(FindInstanceCls(form.get()), own);
  EXPECT_NE(own->FindItem("Extra"), nullptr);
  EXPECT_NE(own->FindItem("Button1Click"), nullptr);
}

TEST_F(Events, UnknownNamesAreReportedAndPlaceholdersStayInert) {
  TAutoFree<TEventHost> form(New<TEventHost>(nullptr));
  form->SetName("Form2");
  auto* button = New<TEventHost>(form.get());
  button->SetName("B");
  TAutoFree<TEventHost> elsewhere(New<TEventHost>(nullptr));
  // One unknown name sits on a component of the form, and three more wait for the same form on a
  // component it does not own. The two groups are reported differently.
  Pending(button, "OnClick", form.get(), "NoSuchHandler");
  for (const char* n : {"Lost1", "Lost2", "Lost3"}) Pending(elsewhere.get(), "OnClick", form.get(), n);
  Bind(form.get(), "begin end.");
  // The form's own component gets a message of its own, and the three names outside the form are
  // gathered into a single one, in the order they were added.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Загрузка: Метод \"TEventHost.NoSuchHandler\" не найден");
  EXPECT_EQ(Boxes[1], "Form2: TEventHost has 3 unknown event(s): Lost1, Lost2, Lost3");
  // Binding clears the property on the form's component. The ones on elsewhere are not touched and
  // keep their placeholder.
  EXPECT_FALSE(button->OnClick.Assigned());
  // The holders are gone; the placeholder left in an unbound property does nothing.
  ASSERT_NE(static_cast<TRootCls*>(RootCls)->PendingEvents(), nullptr);
  EXPECT_TRUE(static_cast<TRootCls*>(RootCls)->PendingEvents()->empty());
  EXPECT_NO_THROW(elsewhere->Click());
}

TEST_F(Events, APlaceholderLeftBehindNeverMatchesALaterHolder) {
  TAutoFree<TEventHost> form(New<TEventHost>(nullptr));
  form->SetName("Form4");
  auto* button = New<TEventHost>(form.get());
  button->SetName("B");
  TAutoFree<TEventHost> elsewhere(New<TEventHost>(nullptr));
  Pending(elsewhere.get(), "OnClick", form.get(), "Lost");
  Bind(form.get(), "begin end.");  // reported, its holder freed; the placeholder stays
  // Copied while the property still holds the placeholder, since the holder it came from has
  // already been freed.
  const TMethod stale = GetMethodProp(elsewhere.get(), "OnClick");
  ASSERT_TRUE(TMethodNameHolder::IsPlaceholder(stale));
  // Each holder is freed at the end of its round, which invites the allocator to hand out old
  // addresses again. A placeholder identified only by its holder's address could then match the
  // stale one.
  for (int i = 0; i < 1000; ++i) {
    TAutoFree<TMethodNameHolder> h(New<TMethodNameHolder>(form.get(), "H"));
    ASSERT_NE(h->Placeholder().Data, stale.Data);
  }
}

// A per-instance class that lacks a name its instance owns (a component made after binding).
TEST_F(Events, ANameTheInstanceOwnsButItsClassLacksIsNotFound) {
  TAutoFree<TEventHost> module(New<TEventHost>(nullptr));
  module->SetName("Module5");
  // Binding fixes which component names the module's class knows; Late is made after this and is
  // therefore missing from it.
  ASSERT_EQ(Bind(module.get(), "begin end."), "");
  auto* late = New<TEventHost>(module.get());
  late->SetName("Late");
  Variant r;
  EXPECT_EQ(ErrorOf<Exception>([&] { Root()->Execute(module.get(), "Result := Late.Name;", r); }),
            "Syntax error in  (1): \r\nLate not found.");
  // Form code naming a sibling form that the module owns.
  auto* form = New<TEventHost>(module.get());
  form->SetName("Form5");
  // The same miss seen from another instance: code of Form5 reaches for a name through the owning
  // module and must get a plain compile error.
  EXPECT_EQ(Bind(form, "procedure T.Show; begin TestOut(Late.Name) end;\nbegin end."),
            "Syntax error in  (1): \r\nLate not found.");
}

TEST_F(Events, FormCodeReadsTheComponentsOfItsModule) {
  TAutoFree<TEventHost> module(New<TEventHost>(nullptr));
  module->SetName("Module6");
  // Must exist before the module is bound, because a component made later would not become a name
  // of the module's class.
  New<TScriptHost>(module.get())->SetName("Query1");
  ASSERT_EQ(Bind(module.get(), "begin end."), "");
  auto* form = New<TEventHost>(module.get());
  form->SetName("Form6");
  // Self is the form, while Query1 belongs to the module that owns it, so the lookup has to go on
  // from the form to its owner.
  ASSERT_EQ(Bind(form, "procedure T.Show; begin TestOut(Self.Name); TestOut(Query1.Name) end;\nbegin end."), "");
  Variant r;
  Root()->Execute(form, "Show;", r);
  EXPECT_EQ(Out(), (std::vector<std::string>{"Form6", "Query1"}));
}

namespace {
// High is the index of the last argument and negative when there is none, so it is checked before
// Args[0] is read.
void FreeArgProc(TObject*, Variant* Args, std::int32_t High, Variant&) {
  if (High >= 0) Free(VariantToObject(Args[0]));
}
}  // namespace

TEST_F(Events, AHandlerMayFreeItsOwnForm) {
  RegisterScriptProc("TestFree", &FreeArgProc, {0});
  const std::string code = R"(
procedure T.Bye;
begin TestOut('before'); TestFree(Self); TestOut('after') end;
procedure T.Outer;
var Local: Integer;
begin Local := 1; Bye; Local := 2; TestOut('outer after') end;
begin end.)";
  // The form dies in a directly called procedure, below a caller that still has a local variable,
  // and with formula code still to run. In each case only "before" may come out.
  for (const char* text : {"Bye;", "Outer;", "Bye; TestOut('formula after');"}) {
    // Held by a raw pointer because the script frees the form; an owning TAutoFree would free it a
    // second time.
    auto* form = New<TEventHost>(nullptr);
    form->SetName("Form7");
    ASSERT_EQ(Bind(form, code), "");
    TWeakRef alive(form);
    Variant r;
    Root()->Execute(form, text, r);
    EXPECT_EQ(alive.Get(), nullptr);
    // The code of a freed form stops after the instruction that freed it.
    EXPECT_EQ(Out(), (std::vector<std::string>{"before"})) << text;
    Out().clear();
  }
  // A handler run by an event of a component of the form.
  auto* form = New<TEventHost>(nullptr);
  form->SetName("Form8");
  // The button dies with its form while its own Click is still on the stack, so Click must not
  // touch a member after the handler returns.
  auto* button = New<TEventHost>(form);
  button->SetName("Button1");
  Pending(button, "OnClick", form, "Button1Click");
  ASSERT_EQ(Bind(form, "procedure T.Button1Click(Sender: TComponent);\nbegin TestOut(Sender.Name); TestFree(Self); TestOut('after') end;\nbegin end."), "");
  TWeakRef alive(form);
  button->Click();
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(Out(), (std::vector<std::string>{"Button1"}));
}

TEST_F(Events, HandlerPathsAndComponentDeclarations) {
  TAutoFree<TEventHost> app(New<TEventHost>(nullptr));
  auto* module = New<TEventHost>(app.get());
  module->SetName("Module");
  auto* form = New<TEventHost>(app.get());
  form->SetName("Form3");
  ASSERT_EQ(Bind(module, "procedure T.Hello(Sender: TObject); begin TestOut(Self.Name) end;\nbegin end."), "");
  auto* button = New<TEventHost>(form);
  button->SetName("Btn");
  // A dotted name is a path: the handler is looked up in the sibling Module, and Self inside it is
  // that module and not the form with the button.
  Pending(button, "OnClick", form, "Module.Hello");
  EXPECT_EQ(Bind(form, "begin end."), "");
  button->Click();
  EXPECT_EQ(Out(), (std::vector<std::string>{"Module"}));
  // Binding with no code and without binding only names the class again.
  EXPECT_EQ(Bind(module, "", false), "");
  EXPECT_NE(FindInstanceCls(module), nullptr);

  // Components become names of the native class's script class.
  auto* child = New<TScriptHost>(form);
  child->SetName("Child1");
  // Unlike binding, this adds the names to the script class shared by the native class TEventHost,
  // which is why they are looked up there and not in FindInstanceCls.
  RootEnv->ClsRoot->DeclareComponents(form);
  TCompItem* item = GetClsForClass(TEventHost::StaticClass())->FindItem("Child1");
  ASSERT_TRUE(Is<TComponentFieldItem>(item));
  EXPECT_EQ(item->Cls(), GetClsForClass(TScriptHost::StaticClass()));
  // Taken out by hand, as the names would otherwise stay on the class shared by TEventHost
  // instances. Btn was declared by the same call, being a component of the form too.
  item->Free();
  GetClsForClass(TEventHost::StaticClass())->FindItem("Btn")->Free();

  // The module owns the handler's package: once it is gone the form's button has no handler.
  Out().clear();
  // Freed ahead of its owner app, while the button lives on, to show that the button's event is
  // cleared and does not point at a dead handler.
  module->Free();
  EXPECT_FALSE(button->OnClick.Assigned());
  button->Click();
  EXPECT_EQ(Out(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::test
