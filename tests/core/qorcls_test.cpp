/*
 * Checks the shared root environment, the packing of objects and methods into Variants, open
 * arrays, the detection of the database kind and the facade that passes script registrations to an
 * engine root. Much of this state is global, so a test that replaces RootEnv, the root hooks or
 * DBConnInfo saves the old value and puts it back at the end. The facade is run twice: with no
 * engine root, where registrations raise, and with the fake one, whose log is compared. Error
 * cases go through ErrorOf and compare the whole message.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/qorcls.h"
#include "core/qorrootptr.h"
#include "platform/classes/lists.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(RootPointer, HooksRouteReadsAndWritesToTheHost) {
  TObject* saved = RootObject;
  // Static so that the hook lambdas, which capture nothing, can reach it.
  static TObject* hostRoot = nullptr;
  auto oldGet = GetRootObjectHook;
  auto oldSet = SetRootObjectHook;
  GetRootObjectHook = [] { return hostRoot; };
  SetRootObjectHook = [](TObject* r) { hostRoot = r; };
  TPlainObj obj;
  SetRootObject(&obj);
  EXPECT_EQ(GetRootObject(), &obj);
  EXPECT_EQ(RootObject, saved);  // the default cell was not touched
  // Both hooks go, so that reads fall back to the default cell, which still holds the saved root.
  GetRootObjectHook = nullptr;
  SetRootObjectHook = nullptr;
  EXPECT_EQ(GetRootObject(), saved);  // no hook: the default
  GetRootObjectHook = oldGet;
  SetRootObjectHook = oldSet;
  // Being static, it would otherwise keep the address of obj after the test's stack is gone.
  hostRoot = nullptr;
}

TEST(RootEnv, CreatedAtStartUpAndStoredAsTheRootObject) {
  ASSERT_NE(RootEnv, nullptr);
  EXPECT_TRUE(OwnsRootEnv);
  EXPECT_EQ(GetRootObject(), RootEnv);
  // An environment without a master is its own root.
  EXPECT_EQ(RootEnv->Root, RootEnv);
  // The status text is a single space, not an empty text, and this environment drops what is set.
  EXPECT_EQ(RootEnv->GetStatusText(), " ");
  RootEnv->SetStatusText("ignored");
  EXPECT_EQ(RootEnv->GetStatusText(), " ");
  EXPECT_EQ(GetStatusText(), " ");
}

TEST(RootEnv, AttachJoinsOnceAndSharesTheRoot) {
  auto* a = New<TRootEnv>();
  auto* b = New<TRootEnv>();
  auto* c = New<TRootEnv>();
  a->Attach(b);
  EXPECT_EQ(a->EnvCount(), 1);
  EXPECT_EQ(a->GetEnv(0), b);
  EXPECT_EQ(a->GetEnv(1), nullptr);
  EXPECT_EQ(a->GetEnv(-1), nullptr);
  EXPECT_EQ(b->Master, a);
  // Master is the direct parent and Root the top of the chain. With one link both are a; for c
  // below, the root is a although b attached it.
  EXPECT_EQ(b->Root, a);
  b->Attach(c);
  EXPECT_EQ(c->Root, a);  // the top of the chain
  c->Attach(b);           // b already has a master: nothing
  EXPECT_EQ(c->EnvCount(), 0);
  // With the list itself gone, the count has to be 0 and a lookup null.
  FreeAndNil(c->Envs);
  EXPECT_EQ(c->EnvCount(), 0);
  EXPECT_EQ(c->GetEnv(0), nullptr);
  a->Free();  // the attached environments are not freed with it
  b->Free();
  c->Free();
}

// Freeing either end of a link leaves nothing dangling, and no chain of masters loops.
TEST(RootEnv, LinksAreDetachedOnFreeAndCyclesRefused) {
  auto* a = New<TRootEnv>();
  auto* b = New<TRootEnv>();
  auto* c = New<TRootEnv>();
  a->Attach(b);
  b->Attach(c);
  // a is above c by way of b, so this link would close the loop a, b, c, a. The checks below make
  // sure that the refused call left no half-made link on either side.
  EXPECT_EQ(ErrorOf<EInvalidOperation>([&] { c->Attach(a); }),
            "TRootEnv.Attach: the environment is a master of this one (a cycle)");
  EXPECT_EQ(a->Master, nullptr);
  EXPECT_EQ(c->EnvCount(), 0);
  b->Free();  // the middle goes: a forgets it, c stands alone
  EXPECT_EQ(a->EnvCount(), 0);
  EXPECT_EQ(c->Master, nullptr);
  EXPECT_EQ(c->Root, c);
  c->Attach(a);  // no longer a cycle
  // b's end left c without a master, so the chain can now run the other way, from c down to a.
  EXPECT_EQ(a->Root, c);
  c->Free();
  EXPECT_EQ(a->Master, nullptr);
  EXPECT_EQ(a->Root, a);
  a->Free();
}

TEST(RootEnv, FirstEngineRootStaysAndNilEmptiesTheEngineSlots) {
  auto* env = New<TRootEnv>();
  auto* first = New<TFakeClsRoot>(nullptr);
  auto* second = New<TFakeClsRoot>(nullptr);
  EXPECT_TRUE(env->ClsRootVariant.IsEmpty());
  env->SetClsRoot(first);
  // Ignored, because a root is already in place; the three checks that follow must all still show
  // first.
  env->SetClsRoot(second);
  EXPECT_EQ(env->ClsRoot.get(), static_cast<IClsRoot*>(first));
  EXPECT_EQ(env->ClsRootDispatch.get(), static_cast<IDispatch*>(first));
  EXPECT_EQ(env->ClsRootVariant.VType(), varDispatch);
  // Null is not ignored as second was: it empties the interface, the dispatch and the variant
  // together.
  env->SetClsRoot(nullptr);
  EXPECT_FALSE(env->ClsRoot);
  EXPECT_FALSE(env->ClsRootDispatch);
  EXPECT_TRUE(env->ClsRootVariant.IsEmpty());
  env->Free();
  // The environment does not free the engine roots it was given; the test does.
  first->Free();
  second->Free();
}

TEST(Packing, ObjectsAndMethodsRoundTripAndNumbersNeverBecomeReferences) {
  // Starts out as text so that packing has to replace the type as well as the value.
  Variant v = Variant("old text");
  ObjectToVariant(nullptr, v);
  EXPECT_EQ(v.VType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(VariantToObject(v), nullptr);

  auto* obj = New<TPlainObj>();
  ObjectToVariant(obj, v);
  EXPECT_EQ(v.VType(), varInteger);
  EXPECT_EQ(VariantToObject(v), obj);
  // The number equals the object's real address and still yields null: an address alone does not
  // make a reference.
  Variant forged = Variant(std::int64_t(reinterpret_cast<std::intptr_t>(obj)));
  EXPECT_EQ(VariantToObject(forged), nullptr);
  EXPECT_EQ(VariantToObject(Variant(12345)), nullptr);
  obj->Free();
  EXPECT_EQ(VariantToObject(v), nullptr);  // the packed reference outlived its object

  auto* host = New<TPropHost>(nullptr);
  TMethod m = MethodOf(host, "Click");
  ASSERT_TRUE(m.Assigned());
  Variant mv;
  MethodToVariant(m, mv);
  // A packed method travels as a double, a packed object as an integer.
  EXPECT_EQ(mv.VType(), varDouble);
  // Filled with non-null junk, so an unpack that writes nothing cannot pass.
  TMethod back{reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
  VariantToMethod(mv, back);
  EXPECT_EQ(back, m);
  // An ordinary number clears the target rather than leaving the previous method in it.
  VariantToMethod(Variant(3.5), back);
  EXPECT_EQ(back, TMethod{});
  host->Free();
}

TEST(Packing, NullConvertsQuietly) {
  // Null reads as 0, an empty text or false, and none of the three raises.
  EXPECT_EQ(Null().AsInteger(), 0);
  EXPECT_EQ(Null().AsString(), "");
  EXPECT_FALSE(Null().AsBoolean());
}

TEST(OpenArrays, CopiesTheValuesAndFreesThem) {
  // Element 0 is the count, 3, and the values follow it, so args[0] receives "a" and not 3.
  Variant v = VarArrayOf({Variant(3), Variant("a"), Variant(2.5), Variant(true)});
  std::array<TVarRec, 5> args{};
  std::int32_t n = -1;
  VariantToConstArray(v, args, n);
  ASSERT_EQ(n, 3);
  ASSERT_EQ(args[0].VType, vtVariant);
  EXPECT_EQ(args[0].VVariant->AsString(), "a");
  EXPECT_EQ(args[1].VVariant->AsDouble(), 2.5);
  EXPECT_TRUE(args[2].VVariant->AsBoolean());
  // Puts the slots back to vtPointer, the type a fresh TVarRec has.
  FreeConstArray(args, n);
  EXPECT_EQ(args[0].VType, vtPointer);

  std::array<std::string, 3> strs;
  VariantToStringArray(v, strs, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(strs[0], "a");
  // A boolean becomes the word "True", not a number.
  EXPECT_EQ(strs[2], "True");
}

TEST(OpenArrays, MoreValuesThanTheTargetHoldsAreRefused) {
  // Claims three values and holds three, so only the size of the target, 2, can cause the refusal.
  Variant v = VarArrayOf({Variant(3), Variant(1), Variant(2), Variant(3)});
  std::array<TVarRec, 2> args{};
  std::int32_t n = -1;
  EXPECT_EQ(ErrorOf<EInvalidArgument>([&] { VariantToConstArray(v, args, n); }),
            "VariantToConstArray: 3 values do not fit an argument list of 2");
  // Set to 0 from -1 even though the call raised, so freeing args by this count would touch no
  // slot.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(args[0].VType, vtPointer);  // nothing written
  std::array<std::string, 2> strs;
  EXPECT_EQ(ErrorOf<EInvalidArgument>([&] { VariantToStringArray(v, strs, n); }),
            "VariantToStringArray: 3 values do not fit an argument list of 2");
  // A count beyond the values the array holds, and a value that is no array.
  std::array<TVarRec, 10> big{};
  // big has room for ten, so this refusal comes from the claim of 5 against the one value present.
  EXPECT_EQ(ErrorOf<EInvalidArgument>([&] { VariantToConstArray(VarArrayOf({Variant(5), Variant(1)}), big, n); }),
            "VariantToConstArray: the open array claims 5 values but holds 1");
  EXPECT_EQ(ErrorOf<EInvalidArgument>([&] { VariantToConstArray(Variant(1), big, n); }),
            "VariantToConstArray: the value is not an open array");
}

TEST(DBKind, DetectedFromTheConnectionText) {
  // The result is true only for Oracle. In the second row both Oracle and Postgres appear, and
  // Oracle wins.
  struct Case {
    const char* text;
    TDBKind kind;
    bool odbc, oledb, result;
  };
  const Case cases[] = {
      {"Provider=MSDASQL;Driver={PostgreSQL Unicode}", dbkPGS, true, false, false},
      {"provider=msdasql;driver=oracle;x=postgres", dbkORA, true, false, true},
      {"Provider=SQLOLEDB;Data Source=srv", dbkMSS, false, true, false},
      {"Driver=Oracle in OraClient", dbkORA, false, false, true},
  };
  TDBConnInfo saved = DBConnInfo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts each row from the defaults. IsODBC is true there, so the rows that expect false show
    // that detection clears it.
    DBConnInfo = TDBConnInfo{};
    EXPECT_EQ(DetectDBKind(c.text), c.result);
    EXPECT_EQ(DBConnInfo.Kind, c.kind);
    EXPECT_EQ(DBConnInfo.IsODBC, c.odbc);
    EXPECT_EQ(DBConnInfo.IsOLEDB, c.oledb);
  }
  // An empty text keeps everything and answers whether the kind already is Oracle.
  EXPECT_TRUE(DetectDBKind(""));
  // Oracle is left over from the last table row; adding a row of another kind at the end would
  // break this check.
  EXPECT_TRUE(IsOracle());
  // Same empty text with another kind: the answer turns false, while kind and flag stay as they
  // are.
  DBConnInfo.Kind = dbkPGS;
  DBConnInfo.IsODBC = true;
  EXPECT_FALSE(DetectDBKind(""));
  EXPECT_EQ(DBConnInfo.Kind, dbkPGS);
  EXPECT_TRUE(DBConnInfo.IsODBC);
  DBConnInfo = saved;
}

TEST(UserFlags, NothingIsGrantedBeforeLogin) {
  EXPECT_FALSE(IsAdmin);
  EXPECT_FALSE(IsBuiltInUser);
  EXPECT_EQ(TDBConnInfo{}.ServerVersion, 10);
  EXPECT_TRUE(TDBConnInfo{}.IsODBC);
}

// One empty body will do for every registration, since the tests check what is registered and
// never run it.
void Wrapper(TObject*, Variant*, std::int32_t, Variant&) {}

// A registration before the engine root exists fails where it is made, naming what it registers;
// root classes and lookups quietly answer nil.
TEST(Facade, WithoutEngineRootRegistrationsRaise) {
  // Stops the test if an engine root is installed, as the calls below would then register instead
  // of raising.
  ASSERT_FALSE(RootEnv->ClsRoot);
  EXPECT_FALSE(RegisterRootClass(TPropHost::StaticClass()));
  RegisterRootClasses({TPropHost::StaticClass()});
  EXPECT_FALSE(FindRootClass("X"));
  EXPECT_EQ(GetRootNativeClass("TPropHost"), nullptr);
  TCallNotify handler;
  // message is only the part that differs; the loop adds the common ending. The handler comes in
  // as a parameter because lambdas used as plain function pointers cannot capture it.
  const struct {
    const char* message;
    void (*call)(const TCallNotify&);
  } cases[] = {
      {"RegisterScriptConst('qorX')", [](const TCallNotify&) { RegisterScriptConst("qorX", Variant(1)); }},
      {"RegisterScriptProc('P')", [](const TCallNotify&) { RegisterScriptProc("P", Wrapper, {0}); }},
      {"RegisterScriptFunc('F:Integer')", [](const TCallNotify&) { RegisterScriptFunc("F:Integer", Wrapper, {}); }},
      {"RegisterScriptProperty('Pr')", [](const TCallNotify&) { RegisterScriptProperty("Pr", Wrapper, nullptr); }},
      {"RegisterScriptArrayProperty('A')",
       [](const TCallNotify&) { RegisterScriptArrayProperty("A", 1, Wrapper, Wrapper); }},
      {"RegisterScriptObjProc('OP')", [](const TCallNotify& h) { RegisterScriptObjProc("OP", h, {0}); }},
      {"RegisterScriptObjFunc('OF')", [](const TCallNotify& h) { RegisterScriptObjFunc("OF", h, {0}); }},
      {"RegisterScriptObjProperty('OPr')", [](const TCallNotify& h) { RegisterScriptObjProperty("OPr", h, h); }},
      {"RegisterScriptObjArrayProperty('OA')",
       [](const TCallNotify& h) { RegisterScriptObjArrayProperty("OA", 1, h, h); }},
      {"DeclareRootClass('Float')", [](const TCallNotify&) { DeclareRootClass(nullptr, "Float"); }},
      {"RegisterEventPackage('TPlainObj')",
       [](const TCallNotify&) { RegisterEventPackage(TPlainObj::StaticClass()); }},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf<EInvalidOperation>([&] { c.call(handler); }),
              std::string(c.message) + ": no script engine root is installed");
}

TEST(Facade, ForwardsEachRegistrationToTheEngineRoot) {
  TFakeRootScope scope;
  auto* host = New<TPropHost>(nullptr);
  TCallNotify handler;
  IPtr<IComp> cls = RegisterRootClass(TPropHost::StaticClass());
  ASSERT_TRUE(cls);
  // Logged as one call for each class, in the order given.
  RegisterRootClasses({TPlainObj::StaticClass(), TIntfComp::StaticClass()});
  IPtr<ICompItem> c = RegisterScriptConst("qorDEBUG", Variant("Y"));
  ASSERT_TRUE(c);
  c->SetCaption("ParamStr(1) = 'DEBUG=Y'");
  EXPECT_EQ(scope.Root->FindItem("qorDEBUG")->Value.AsString(), "Y");
  EXPECT_EQ(scope.Root->FindItem("qorDEBUG")->GetCaption(), "ParamStr(1) = 'DEBUG=Y'");
  RegisterScriptProc("P", Wrapper, {0, 3, 1});
  RegisterScriptFunc("QORParams:TStringList", Wrapper, {2});
  RegisterScriptProperty("Prop:Integer", Wrapper, nullptr);
  RegisterScriptArrayProperty("Arr", 2, Wrapper, Wrapper);
  RegisterScriptObjProc("OP", handler, {0});
  RegisterScriptObjFunc("OF", handler, {0});
  RegisterScriptObjProperty("OPr", handler, handler);
  RegisterScriptObjArrayProperty("OA", 1, handler, handler);
  IPtr<IComp> declared = DeclareRootClass(nullptr, "Float");
  EXPECT_TRUE(declared);
  EXPECT_TRUE(FindRootClass("Float"));
  RegisterEventPackage(TPlainObj::StaticClass());
  EXPECT_EQ(GetRootNativeClass("TPropHost"), TPropHost::StaticClass());
  // Compared whole and in order, so a missing, extra or swapped call fails the test. The codes
  // show as digits: {2} becomes "func2".
  const std::vector<std::string> expected = {
      "class:TPropHost", "class:TPlainObj", "class:TIntfComp", "const:qorDEBUG", "proc031:P",
      "func2:QORParams:TStringList", "prop:Prop:Integer", "arrayprop2:Arr", "objproc:OP", "objfunc:OF",
      "objprop:OPr", "objarrayprop:OA", "declare:Float", "find:Float", "package:TPlainObj", "native:TPropHost"};
  EXPECT_EQ(scope.Root->Calls, expected);
  host->Free();
}

TEST(StartUp, AHostsEnvironmentIsSharedNotOwned) {
  TRootEnv* savedEnv = RootEnv;
  bool savedOwns = OwnsRootEnv;
  auto* hostEnv = New<TRootEnv>();
  // Emptied so that InitQorClsUnit has to take its environment from the root object.
  RootEnv = nullptr;
  SetRootObject(hostEnv);
  InitQorClsUnit();
  EXPECT_EQ(RootEnv, hostEnv);
  EXPECT_FALSE(OwnsRootEnv);
  // Without ownership this must leave hostEnv alive and installed; the test itself frees it at the
  // end.
  DoneQorClsUnit();  // not ours: stays
  EXPECT_EQ(GetRootObject(), hostEnv);
  // A host root of another class is refused.
  RootEnv = nullptr;
  TPlainObj notAnEnv;
  SetRootObject(&notAnEnv);
  EXPECT_EQ(ErrorOf<EInvalidCast>([&] { InitQorClsUnit(); }), "The host's root object is a TPlainObj, not a TRootEnv");
  // Environment, ownership flag and root object go back together, before hostEnv is freed, so that
  // no global is left pointing at it or at the local notAnEnv.
  RootEnv = savedEnv;
  OwnsRootEnv = savedOwns;
  SetRootObject(savedEnv);
  hostEnv->Free();
}

}  // namespace
}  // namespace qor::test
