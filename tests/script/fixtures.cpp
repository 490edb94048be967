/*
 * Supplies what the script tests share: hand-built routine classes and entries, a captured output
 * list, a compile-and-run helper, an event package and a self-filling dataset. A script run by
 * RunProgram reaches native code through the procedures registered in InitScriptFixtures, and what
 * TestOut receives ends up in the list behind Out(). In the other direction, TTestEventPackage
 * packs native event arguments into Variants and hands them to the script handler. TScriptSandbox
 * notes the state of RootCls and ScriptClasses when built and frees the later additions when
 * destroyed, so RootCls must be set before a sandbox is made.
 */
#include "tests/script/fixtures.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "core/qorclasses.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "core/qorcls.h"
#include "script/qorcodeh.h"

namespace qor::test {

// A RootCls that is already set is returned as it is, whatever its class; a plain TCls is made
// only when there is none.
TCls* TestRoot() {
  if (!RootCls) {
    RootCls = New<TCls>(nullptr);
    RootCls->SetName("");
  }
  return RootCls;
}

// An empty Result selects a procedure class; other text becomes the result class name of a
// function class. Parameters keep the order of Params, so {{"A", 0}, {"B", 0}} puts A at index 0
// and B at index 1. The class is created under TestRoot(), not under the scope of the routine that
// will use it, so a test that wants it gone earlier frees it itself.
TEntryCls* MakeRoutineCls(const std::string& Name, const std::vector<std::pair<std::string, std::uint8_t>>& Params,
                          const std::string& Result) {
  TEntryCls* c;
  if (Result.empty()) {
    c = New<TProcedureCls>(TestRoot());
  } else {
    auto* f = New<TFunctionCls>(TestRoot());
    f->SetResultClsName(Result);
    c = f;
  }
  c->SetName(Name);
  for (const auto& [n, flags] : Params) c->AddParam(n, flags);
  return c;
}

// The item is created with the variable scope as its owner and also entered there under Name,
// which is what makes it findable.
TVarItem* TRoutine::AddVar(const std::string& Name) {
  TComp* vars = Code->GetVars();
  auto* v = New<TVarItem>(vars);
  vars->PutItem(Name, v);
  return v;
}

// The index counts from 0 in declaration order; at() throws std::out_of_range for an index past
// the last parameter.
TParamItem* TRoutine::Param(int Index) const { return Entry->EntryCls()->Params().at(std::size_t(Index)); }

// Scope is passed as the owner of the entry, and the entry as the owner of its code item. Cls is
// only assigned to the entry, so several routines can be given the same one.
TRoutine MakeRoutine(TComp* Scope, const std::string& Name, TEntryCls* Cls) {
  TRoutine r;
  r.Entry = New<TEntryItem>(Scope);
  r.Entry->SetCls(Cls);
  Scope->PutItem(Name, r.Entry);
  r.Code = New<TCodeItem>(r.Entry);
  r.Code->GetVars();
  return r;
}

// One counter serves all prefixes: UniqueName("A") followed by UniqueName("B") gives A1 and B2.
std::string UniqueName(const std::string& Prefix) {
  static int n = 0;
  return Prefix + std::to_string(++n);
}

std::vector<std::string>& Out() {
  static std::vector<std::string> out;
  return out;
}

// Takes the snapshot the destructor compares with: the length of the root's component list and the
// pointers of the registered classes. A null ScriptClasses counts as an empty registry.
TScriptSandbox::TScriptSandbox() : FRootCount(RootCls->ComponentList().size()) {
  Out().clear();
  for (int i = 0; ScriptClasses && i < ScriptClasses->Count(); ++i) FClasses.push_back(ScriptClasses->Objects(i));
}

// Root components are told apart by position, from FRootCount on, and registered classes by
// pointer. Components present at construction must therefore stay in the list while the sandbox
// lives, or the positions shift.
TScriptSandbox::~TScriptSandbox() {
  std::vector<TWeakRef> extra;
  for (std::size_t i = FRootCount; i < RootCls->ComponentList().size(); ++i)
    extra.emplace_back(RootCls->ComponentList()[i]);
  // A class may already have been collected from the root's list; the weak references make such a
  // duplicate harmless.
  for (int i = 0; ScriptClasses && i < ScriptClasses->Count(); ++i) {
    TObject* c = ScriptClasses->Objects(i);
    if (std::find(FClasses.begin(), FClasses.end(), c) == FClasses.end()) extra.emplace_back(c);
  }
  // Freeing starts only after both lists have been walked, because it can change them. Freeing one
  // object may also take others with it, and a weak reference to such an object then yields null
  // and is skipped.
  for (TWeakRef& r : extra)
    if (auto* o = static_cast<TObject*>(r.Get())) o->Free();
  Out().clear();
}

// The entry must have its class and its place in the root before the text is compiled into it. The
// compiler is declared after the stream and the entry it works on, so it is destroyed before both.
std::string RunProgram(const std::string& Text, TObject* Instance) {
  auto* root = static_cast<TRootCls*>(RootCls);
  TAutoFree<TEntryItem> entry(New<TEntryItem>(root));
  entry->SetCls(root->ProgramCls());
  root->PutItem("Program", entry.get());
  TStringStream stream(Text);
  TAutoFree<TClsCompiler> compiler(CompilerClass(&stream));
  try {
    compiler->CompileText(entry.get());
  } catch (const Exception& e) {
    // Only compile errors become the returned text. The call below is outside the try block, so an
    // exception raised while the program runs reaches the test.
    return e.Message();
  }
  Variant args[2], result;
  // The third argument is the index of the last argument, not a count: 0 passes one empty Variant.
  entry->Call(Instance, args, 0, result);
  return "";
}

std::string CompileMessage(const std::string& Text) {
  TStringStream stream(Text);
  std::string msg;
  RootEnv->ClsRoot->CompileProgram(&stream, msg);
  return msg;
}

namespace {
void TestOutProc(TObject*, Variant* Args, std::int32_t High, Variant&) {
  Out().push_back(High >= 0 ? Args[0].AsString() : std::string("<none>"));
}
// Writes into the argument slot itself, so 4 becomes 5 in place; without an argument nothing is
// touched.
void TestIncrProc(TObject*, Variant* Args, std::int32_t High, Variant&) {
  if (High >= 0) Args[0] = Variant(Args[0].AsInt64() + 1);
}
// Needs two arguments, hence High of at least 1; with fewer the slots are left alone.
void TestSwapProc(TObject*, Variant* Args, std::int32_t High, Variant&) {
  if (High >= 1) std::swap(Args[0], Args[1]);
}
// The hosts scripts make live for the process.
TComponent* HostOwner() {
  static TComponent* owner = New<TComponent>(nullptr);
  return owner;
}
// Each call makes a new host, whatever arguments it receives.
void TestHostFunc(TObject*, Variant*, std::int32_t, Variant& Result) {
  ObjectToVariant(New<TScriptHost>(HostOwner()), Result);
}
}  // namespace

void TTestEventPackage::MNotifyEvent(TObject* Sender) {
  Variant args[1];
  ObjectToVariant(Sender, args[0]);
  Variant r;
  Invoke(std::span<const Variant>(args, 1), r);
}

// The handler gets a copy of Value, and its function result is what comes back. With Value 3, a
// result of 8 stores 8, while an empty result leaves 3.
void TTestEventPackage::MTestValueEvent(TObject* Sender, std::int32_t& Value) {
  Variant args[2];
  ObjectToVariant(Sender, args[0]);
  args[1] = Variant(Value);
  Variant r;
  Invoke(std::span<const Variant>(args, 2), r);
  if (!r.IsEmpty()) Value = r.AsInteger();
}

std::int32_t TTestEventPackage::MYNotifyEvent(TY* Sender, TYA* Args, std::int32_t Res) {
  Variant args[3];
  ObjectToVariant(Sender, args[0]);
  ObjectToVariant(Args, args[1]);
  args[2] = Variant(Res);
  Variant r;
  Invoke(std::span<const Variant>(args, 3), r);
  return r.AsInteger();
}

void TTestEventPackage::MAcceptEvent(TObject* Sender, bool& Accept) {
  // The handler's var parameter comes back in the argument run.
  Variant args[3];
  ObjectToVariant(Sender, args[0]);
  args[1] = Variant(Accept);
  Variant r;
  // High 1 passes args[0] and args[1]. The other events use Invoke, which takes const Variants and
  // so offers no changed argument to read back.
  Call(ParentComponent(), args, 1, r);
  Accept = args[1].AsBoolean();
}

// Rows are appended on each opening, and Opens lets a test see how often that happened. First()
// moves the cursor back from the last appended row, and the base step runs last, with the data
// already in place.
void TScriptsDataSet::DoAfterOpen() {
  ++Opens;
  for (const auto& [key, text] : Rows) AppendRowValues({Variant(key), Variant(text)});
  First();
  TMemDataSet::DoAfterOpen();
}

// Rows are only stored here and reach the dataset when it opens. With a null Owner the caller has
// to free the result.
TScriptsDataSet* MakeScriptsDataSet(std::vector<std::pair<std::string, std::string>> Rows, TComponent* Owner) {
  auto* ds = New<TScriptsDataSet>(Owner);
  ds->FieldDefs()->Add("ROOTID", ftString, 60);
  ds->FieldDefs()->Add("SCRIPT", ftMemo);
  ds->Rows = std::move(Rows);
  return ds;
}

// The flag makes repeated calls harmless, so each test fixture can call this from its own set-up.
void InitTestEventPackage() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMethodType<TTestValueEvent>("TTestValueEvent", mkProcedure,
                                      {{0, "Sender", "TObject"}, {pfVar, "Value", "Integer"}});
  DefineClass<TTestEventPackage>()
      .Method("MNotifyEvent", &TTestEventPackage::MNotifyEvent)
      .Method("MTestValueEvent", &TTestEventPackage::MTestValueEvent)
      .Method("MYNotifyEvent", &TTestEventPackage::MYNotifyEvent)
      .Method("MAcceptEvent", &TTestEventPackage::MAcceptEvent);
  RegisterEventPackage(TTestEventPackage::StaticClass());
}

// The properties are bound straight to the public members of TScriptHost, so a test can compare
// what a script wrote with the native field. ReadOnly has a getter alone, and reading it gives 7.
void InitScriptFixtures() {
  RegisterEnumType<TShade>("TShade", {"shLight", "shMedium", "shDark"});
  DefineClass<TScriptHost>()
      .Prop("Count", &TScriptHost::Count, &TScriptHost::Count)
      .Prop("Big", &TScriptHost::Big, &TScriptHost::Big)
      .Prop("Small", &TScriptHost::Small, &TScriptHost::Small)
      .Prop("Flag", &TScriptHost::Flag, &TScriptHost::Flag)
      .Prop("Shade", &TScriptHost::Shade, &TScriptHost::Shade)
      .Prop("Ratio", &TScriptHost::Ratio, &TScriptHost::Ratio)
      .Prop("Caption", &TScriptHost::Caption, &TScriptHost::Caption)
      .Type("AnsiString")
      .Prop("Data", &TScriptHost::Data, &TScriptHost::Data)
      .Prop("Link", &TScriptHost::Link, &TScriptHost::Link)
      .Prop("OnChange", &TScriptHost::OnChange, &TScriptHost::OnChange)
      .Prop("ReadOnly", &TScriptHost::GetReadOnly)
      .Field("Button1", &TScriptHost::Button1);
  // A write-only property: a run-time record without getter.
  TScriptHost::StaticClassInfo()->AddProp(
      "WriteOnly", FindTypeInfo("String"),
      std::make_shared<TFuncPropAccessor<std::string>>(
          nullptr, [](TObject* o, const std::string& v) { static_cast<TScriptHost*>(o)->SetWriteOnly(v); }));
  DefineClass<TScriptHostEx>().Prop("Extra", &TScriptHostEx::Extra, &TScriptHostEx::Extra);
  // What the compiled scripts of the tests call.
  RegisterRootClasses({TComponent::StaticClass(), TScriptHost::StaticClass(), TScriptHostEx::StaticClass()});
  RegisterScriptProc("TestOut", &TestOutProc, {0});
  RegisterScriptProc("TestIncr", &TestIncrProc, {1});
  RegisterScriptProc("TestSwap", &TestSwapProc, {1, 1});
  RegisterScriptFunc("NewHost:TScriptHost", &TestHostFunc, {2});
}

}  // namespace qor::test
