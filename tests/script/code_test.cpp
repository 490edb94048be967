/*
 * Builds small routines instruction by instruction, runs them, and checks results, stack
 * accounting and error texts. A test creates a routine in the fixture's scope, emits pushes,
 * operators, stores and jumps through its code writer, then runs the entry with an argument list.
 * Operands are pushed before the instruction that consumes them, so emission order is evaluation
 * order. Error checks depend on that order too: each script routine a failure passes through adds
 * a line with its name, the instruction's zero-based index and its class, so inserting an
 * instruction changes the expected texts.
 */
#include <gtest/gtest.h>

#include "platform/classes/classbuilder.h"
#include "script/qorcode1.h"
#include "script/qorcodef.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Returns a marker text when nothing is thrown, so a missing error shows up as a plain mismatch in
// the comparison. Only Exception and its descendants are caught; anything else escapes to the test
// framework.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(Frames, ErrorsCarryTheFrameClass) {
  // Room for two values: the third push must fail and leave the first two intact, which the
  // following Pop confirms.
  TStackFrame s(nullptr, 2, nullptr);
  s.Push(Variant(1));
  s.Push(Variant(2));
  EXPECT_EQ(MessageOf([&] { s.Push(Variant(3)); }), "TStackFrame! Stack overflow");
  EXPECT_EQ(s.Pop().AsInteger(), 2);
  EXPECT_EQ(s.Data[1].AsInteger(), 2);  // a popped slot keeps its value
  // Empties the stack. Both the underflow check and the parameter frame check below need it empty.
  s.Pop();
  EXPECT_EQ(MessageOf([&] { s.Pop(); }), "TStackFrame! Stack underflow");
  EXPECT_EQ(MessageOf([&] { s.FindValueFrame(&s); }), "TStackFrame.FindValueFrame: Parent = nil");
  EXPECT_EQ(MessageOf([&] { TInternalParamFrame p(nullptr, 1, &s); }), "TInternalParamFrame! Param's Stack Error");
  // Two slots, so index 2 is the first one out of range. The frame is created for &s, and
  // searching for that same owner must return the frame itself.
  TVarFrame v(&s, 2, nullptr);
  EXPECT_EQ(MessageOf([&] { v.SetValue(2, Variant(1)); }), "TVarFrame! Range Error");
  EXPECT_EQ(MessageOf([&] { v.FindValueFrame(nullptr); }), "TValueFrame.FindValueFrame(AOwner = nil)");
  EXPECT_EQ(v.FindValueFrame(&s), &v);
}

class Code : public ::testing::Test {
 protected:
  void SetUp() override {
    Scope = DeclareCls(TestRoot(), UniqueName("TCodeScope"));
    // Functions made from this signature take two arguments, so tests pass two values even when
    // the code ignores them.
    FuncCls = MakeRoutineCls(UniqueName("TFunc2_"), {{"A", 0}, {"B", 0}}, "Variant");
    ProcCls = MakeRoutineCls(UniqueName("TProc0_"), {});
  }
  void TearDown() override {
    Scope->Free();
    FuncCls->Free();
    ProcCls->Free();
  }
  // The arguments are held by value, so whatever a routine writes into them stays in this copy.
  // The result starts unassigned.
  Variant Call(TRoutine& r, std::vector<Variant> args, TObject* obj = nullptr) {
    Variant res;
    // The callee expects the index of the last argument, not the count: two arguments give 1, none
    // gives -1. Casting before the subtraction keeps the empty case from wrapping around as an
    // unsigned size.
    r.Entry->Call(obj, args.data(), std::int32_t(args.size()) - 1, res);
    return res;
  }
  TCls* Scope = nullptr;
  TEntryCls* FuncCls = nullptr;
  TEntryCls* ProcCls = nullptr;
};

TEST_F(Code, FunctionWithParametersAndResult) {
  TRoutine add = MakeRoutine(Scope, "Add", FuncCls);
  TCodeWriter* w = add.Code;
  w->EmitGet(add.Param(0));
  w->EmitGet(add.Param(1));
  w->EmitTwo(OpAdd);
  w->EmitSet(add.Code->ResultItem());
  // StackSize is the highest level reached, here both operands before the addition, while Depth is
  // what remains once the store has taken the sum.
  EXPECT_EQ(w->StackSize(), 2);
  EXPECT_EQ(w->Depth(), 0);
  // The same instructions add numbers and join texts, because the operator looks at the values it
  // meets at run time.
  EXPECT_EQ(Call(add, {Variant(2), Variant(40)}).AsInteger(), 42);
  EXPECT_EQ(Call(add, {Variant("a"), Variant("b")}).AsString(), "ab");
  // A host handing over fewer arguments than declared gets a range error.
  EXPECT_EQ(MessageOf([&] { Call(add, {Variant(1)}); }), "TExternalParamFrame! Range Error\nAdd.1:tiGetParam");
  // Self comes first among the locals of a class's routine, Result next.
  EXPECT_NE(add.Code->SelfItem(), nullptr);
  EXPECT_EQ(add.Code->SelfItem()->Cls(), Scope);
  EXPECT_EQ(add.Code->SelfItem()->ComponentIndex(), 0);
  EXPECT_EQ(add.Code->ResultItem()->SlotIndex(), 1);
  // Self and Result make two; the parameters A and B are not counted among the locals.
  EXPECT_EQ(add.Code->VarCount(), 2);
}

TEST_F(Code, ResultRules) {
  TRoutine f = MakeRoutine(Scope, "NoAssign", FuncCls);
  // A push and a pop give the routine something to run without ever storing into Result.
  f.Code->EmitValue(Variant(1));
  f.Code->EmitPop();
  Variant res("old");
  // The temporary vector lives until the end of this statement, so the pointer stays valid during
  // the call. The 1 is the last argument's index.
  f.Entry->Call(nullptr, std::vector<Variant>{Variant(1), Variant(2)}.data(), 1, res);
  EXPECT_TRUE(res.IsEmpty());  // a function that never sets Result answers unassigned
  TRoutine p = MakeRoutine(Scope, "Proc", ProcCls);
  EXPECT_EQ(p.Code->ResultItem(), nullptr);
  res = Variant("old");
  p.Entry->Call(nullptr, nullptr, -1, res);
  EXPECT_EQ(res.AsString(), "old");  // a procedure leaves it alone
  EXPECT_EQ(p.Code->Code()->Execute(nullptr), 0);  // no instructions: 0 at once
}

TEST_F(Code, LoopWithLocalsLabelsAndJumps) {
  // i := 1; s := 0; L: if not (i <= 10) goto E; s := s + i; i := i + 1; goto L; E: Result := s
  TRoutine r = MakeRoutine(Scope, "Sum", FuncCls);
  TVarItem* i = r.AddVar("i");
  TVarItem* s = r.AddVar("s");
  TCodeItem* c = r.Code;
  TLabelItem* top = c->NewLabel();
  TLabelItem* done = c->NewLabel();
  c->EmitValue(Variant(1));
  c->EmitSet(i);
  c->EmitValue(Variant(0));
  c->EmitSet(s);
  // Placed before the test of i, so each pass through the goto checks the limit again.
  top->Define();
  c->EmitGet(i);
  c->EmitValue(Variant(10));
  c->EmitTwo(OpLessEqual);
  // Leaves the loop when the comparison is false, that is when i reaches 11, after adding 1 to 10
  // for a sum of 55.
  c->EmitIf(done);
  c->EmitGet(s);
  c->EmitGet(i);
  c->EmitTwo(OpAdd);
  c->EmitSet(s);
  c->EmitGet(i);
  c->EmitOne(OpInc);
  c->EmitSet(i);
  c->EmitGoto(top);
  done->Define();
  c->EmitGet(s);
  c->EmitSet(c->ResultItem());
  EXPECT_TRUE(c->Link());
  EXPECT_EQ(Call(r, {Variant(0), Variant(0)}).AsInteger(), 55);
  EXPECT_EQ(Call(r, {Variant(0), Variant(0)}).AsInteger(), 55);  // locals start unassigned each call
  // Item 7 is the conditional jump: items 0 to 3 set the two locals and 4 to 6 make the
  // comparison. Linking has given the jump the place of its label.
  EXPECT_EQ(static_cast<tiJump*>(c->Code()->Items(7))->Place(), done->Place);
}

// A routine's calls learn once whether their frames fit the code's register form: code added
// after a call (a new local, a deeper stack) is run in full by the next call.
TEST_F(Code, CodeAddedAfterACallRunsInFull) {
  TRoutine r = MakeRoutine(Scope, "Grow", FuncCls);
  TCodeItem* c = r.Code;
  c->EmitGet(r.Param(0));
  c->EmitSet(c->ResultItem());
  EXPECT_EQ(Call(r, {Variant(3), Variant(4)}).AsInteger(), 3);
  // x := A + B; Result := Result * (x + (A * B))
  TVarItem* x = r.AddVar("x");
  c->EmitGet(r.Param(0));
  c->EmitGet(r.Param(1));
  c->EmitTwo(OpAdd);
  c->EmitSet(x);
  // Result is pushed first and waits at the bottom until the last multiplication. With x, A and B
  // above it the stack reaches the 4 checked below.
  c->EmitGet(c->ResultItem());
  c->EmitGet(x);
  c->EmitGet(r.Param(0));
  c->EmitGet(r.Param(1));
  c->EmitTwo(OpMul);
  c->EmitTwo(OpAdd);
  c->EmitTwo(OpMul);
  c->EmitSet(c->ResultItem());
  EXPECT_EQ(c->StackSize(), 4);
  // The two instructions emitted before the first call still run first, so Result already holds A
  // when the product is formed: 3 * 19 = 57.
  EXPECT_EQ(Call(r, {Variant(3), Variant(4)}).AsInteger(), 3 * (7 + 12));
  EXPECT_EQ(Call(r, {Variant(2), Variant(5)}).AsInteger(), 2 * (7 + 10));
}

TEST_F(Code, ValuesStayOnTheStackAcrossJumps) {
  // Result := A + (if B < 5 then 100 else 200): A's value waits on the stack while the comparison
  // jumps, and both paths join with it.
  TRoutine r = MakeRoutine(Scope, "Join", FuncCls);
  TCodeItem* c = r.Code;
  TLabelItem* other = c->NewLabel();
  TLabelItem* join = c->NewLabel();
  c->EmitGet(r.Param(0));
  c->EmitGet(r.Param(1));
  c->EmitValue(Variant(5));
  c->EmitTwo(OpLess);
  c->EmitIf(other);
  c->EmitValue(Variant(100));
  // Skips the other branch, so just one number lies above A at the join. Without this jump the
  // addition would take 100 and 200 and leave A behind.
  c->EmitGoto(join);
  other->Define();
  c->EmitValue(Variant(200));
  join->Define();
  c->EmitTwo(OpAdd);
  c->EmitSet(c->ResultItem());
  ASSERT_TRUE(c->Link());
  EXPECT_EQ(Call(r, {Variant(1), Variant(3)}).AsInteger(), 101);
  EXPECT_EQ(Call(r, {Variant(1), Variant(7)}).AsInteger(), 201);
}

TEST_F(Code, LabelsLinkOnlyWhenPlacedAndUsedTogether) {
  TRoutine r = MakeRoutine(Scope, "Labels", ProcCls);
  TCodeItem* c = r.Code;
  TLabelItem* unused = c->AddLabel("Unused");
  // Label names are found regardless of case.
  EXPECT_EQ(c->FindLabel("UNUSED"), unused);
  EXPECT_TRUE(c->Link());  // declared, never placed nor used
  TLabelItem* placed = c->AddLabel("Placed");
  placed->Define();
  EXPECT_FALSE(c->Link());  // placed but no goto
  EXPECT_EQ(c->LabelCount(), 2);
  // A goto to a label after the last instruction ends the routine normally.
  c->EmitGoto(placed);
  c->EmitValue(Variant(1));
  c->EmitPop();
  // Defining the label again moves it from 0 to the current end of the code.
  placed->Define();
  EXPECT_TRUE(c->Link());
  EXPECT_NO_THROW(Call(r, {}));
  // The goto, the push and the pop are items 0 to 2, so 3 is one past the last instruction.
  EXPECT_EQ(placed->Place, 3);
}

TEST_F(Code, IfJumpsOnFalseZeroAndNull) {
  for (auto [value, jumps] : {std::pair{Variant(0), true}, std::pair{Variant(1), false}, std::pair{Null(), true},
                              std::pair{Variant(false), true}, std::pair{Variant(true), false}}) {
    // The loop makes five routines in the same scope, so each needs a name of its own.
    TRoutine r = MakeRoutine(Scope, UniqueName("If"), FuncCls);
    TCodeItem* c = r.Code;
    TLabelItem* l = c->NewLabel();
    // Stored before the test, so this text is the answer when the jump is taken; otherwise the
    // second store replaces it.
    c->EmitValue(Variant("fell through"));
    c->EmitSet(c->ResultItem());
    c->EmitValue(value);
    c->EmitIf(l);
    c->EmitValue(Variant("not jumped"));
    c->EmitSet(c->ResultItem());
    l->Define();
    EXPECT_EQ(Call(r, {Variant(), Variant()}).AsString(), jumps ? "fell through" : "not jumped") << VarToStr(value);
  }
  TRoutine bad = MakeRoutine(Scope, "BadIf", ProcCls);
  TLabelItem* l = bad.Code->NewLabel();
  // A text that is no Boolean must raise an error rather than count as true or false.
  bad.Code->EmitValue(Variant("maybe"));
  bad.Code->EmitIf(l);
  l->Define();
  EXPECT_EQ(ErrorOf<EVariantError>([&] { Call(bad, {}); }), "Could not convert variant of type (String) into type (Boolean)\nBadIf.1:tiIf");
}

TEST_F(Code, ArraysAndSelf) {
  TRoutine r = MakeRoutine(Scope, "Arr", FuncCls);
  TCodeItem* c = r.Code;
  c->EmitValue(Variant("a"));
  c->EmitValue(Variant("b"));
  c->EmitValue(Variant("c"));
  // Takes the three values off the stack and leaves one array, zero-based and in the order they
  // were pushed.
  c->EmitArray(3);
  c->EmitSet(c->ResultItem());
  EXPECT_EQ(c->StackSize(), 4);  // the array's slot counts before the elements go
  Variant a = Call(r, {Variant(), Variant()});
  ASSERT_TRUE(a.IsArray());
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(a[0].AsString(), "a");
  EXPECT_EQ(a[2].AsString(), "c");

  TRoutine self = MakeRoutine(Scope, "Me", FuncCls);
  self.Code->EmitSelf();
  self.Code->EmitSet(self.Code->ResultItem());
  // Without an object, Self is still an object value, one holding nil, and not an unassigned
  // Variant.
  Variant nil = Call(self, {Variant(), Variant()});
  EXPECT_TRUE(nil.IsObject());
  EXPECT_EQ(VariantToObject(nil), nullptr);
  auto* host = New<TScriptHost>(nullptr);
  EXPECT_EQ(VariantToObject(Call(self, {Variant(), Variant()}, host)), host);
  host->Free();
}

TEST_F(Code, PublishedPropertiesOfTheBoundObject) {
  // Self.Count := Self.Count * 2 + 1; Self.Caption := 'done'
  TCls* hostCls = GetClsForClass(TScriptHost::StaticClass());
  TRoutine r = MakeRoutine(Scope, "Props", ProcCls);
  TCodeItem* c = r.Code;
  TCompItem* count = hostCls->ItemByNameDeep("Count");
  // Two pushes of Self: the upper one is consumed by reading Count, the lower one waits for the
  // store. Starting from 20 this gives 20 * 2 + 1 = 41.
  c->EmitSelf();
  c->EmitSelf();
  c->EmitGet(count);
  c->EmitValue(Variant(2));
  c->EmitTwo(OpMul);
  c->EmitValue(Variant(1));
  c->EmitTwo(OpAdd);
  c->EmitSet(count);
  c->EmitSelf();
  c->EmitValue(Variant("done"));
  c->EmitSet(hostCls->ItemByNameDeep("Caption"));
  EXPECT_EQ(c->Depth(), 0);
  auto* host = New<TScriptHost>(nullptr);
  host->Count = 20;
  Call(r, {}, host);
  EXPECT_EQ(host->Count, 41);
  EXPECT_EQ(host->Caption, "done");
  host->Free();
  // Without an object the property names itself and the place.
  EXPECT_EQ(MessageOf([&] { Call(r, {}); }), "TScriptHost.Count: no object (nil)\nProps.2:tiGetExt");
}

// Indexed property over the wrapper shape: Cells[i, j] reads i * 10 + j, writes keep the last.
Variant LastCell;
void CellGet(TObject*, Variant* Args, std::int32_t, Variant& R) { R = Variant(Args[0].AsInteger() * 10 + Args[1].AsInteger()); }
// On a write the new value follows the indexes, so it is the last argument; with two indexes High
// is 2.
void CellSet(TObject*, Variant* Args, std::int32_t High, Variant&) { LastCell = Args[High]; }

TEST_F(Code, IndexedPropertiesReadAndWrite) {
  // The variable is shared by the whole file; clearing it keeps a value from an earlier run from
  // satisfying the check at the end.
  LastCell.Clear();
  auto* cells = New<TArrayPropItem>(Scope);
  Scope->PutItem("Cells", cells);
  cells->DimCount = 2;
  cells->GetterWrapper = &CellGet;
  cells->SetterWrapper = &CellSet;
  TRoutine r = MakeRoutine(Scope, "UseCells", FuncCls);
  TCodeItem* c = r.Code;
  // A write needs the object, then the indexes, then the value on the stack; a read needs the same
  // without the value.
  c->EmitSelf();
  c->EmitValue(Variant(3));
  c->EmitValue(Variant(4));
  c->EmitValue(Variant("v"));
  c->EmitSetArray(cells);
  c->EmitSelf();
  c->EmitGet(r.Param(0));
  c->EmitGet(r.Param(1));
  c->EmitGetArray(cells);
  c->EmitSet(c->ResultItem());
  EXPECT_EQ(c->Depth(), 0);
  EXPECT_EQ(Call(r, {Variant(4), Variant(2)}).AsInteger(), 42);
  EXPECT_EQ(LastCell.AsString(), "v");
}

TEST_F(Code, NestedCallsPassArgumentsInPlaceAndErrorsGainALinePerRoutine) {
  // Inner(A, B) := A mod B; Outer(A, B) := Inner(A, B) + 1
  TRoutine inner = MakeRoutine(Scope, "Inner", FuncCls);
  inner.Code->EmitGet(inner.Param(0));
  inner.Code->EmitGet(inner.Param(1));
  inner.Code->EmitTwo(OpMod);
  inner.Code->EmitSet(inner.Code->ResultItem());
  TRoutine outer = MakeRoutine(Scope, "Outer", FuncCls);
  TCodeItem* c = outer.Code;
  // Self goes beneath the arguments of a call, also when the callee makes no use of it.
  c->EmitSelf();
  c->EmitGet(outer.Param(0));
  c->EmitGet(outer.Param(1));
  TI* call = c->EmitCall(inner.Entry);
  // The instruction class depends on the signature: no var parameters here, in contrast to the
  // tiVarEntry expected for IncBy.
  EXPECT_EQ(call->ClassType(), tiConstEntry::StaticClass());
  c->EmitValue(Variant(1));
  c->EmitTwo(OpAdd);
  c->EmitSet(c->ResultItem());
  EXPECT_EQ(c->Depth(), 0);
  // Self and two arguments are the peak. The call replaces them with one result, so the later push
  // of 1 reaches only two.
  EXPECT_EQ(c->StackSize(), 3);
  EXPECT_EQ(Call(outer, {Variant(17), Variant(5)}).AsInteger(), 3);
  std::string msg = MessageOf([&] { Call(outer, {Variant(17), Variant(0)}); });
  EXPECT_NE(msg.find("\nInner.2:tiTwo\nOuter.3:tiConstEntry"), std::string::npos) << msg;
  EXPECT_EQ(msg.find('\n'), msg.find("\nInner"));  // the error's own text comes first
  // A malformed list: a pop with nothing pushed.
  TRoutine bad = MakeRoutine(Scope, "Bad", ProcCls);
  // Emitting the unbalanced pop is accepted; the error appears only when the routine runs.
  bad.Code->EmitPop();
  EXPECT_EQ(MessageOf([&] { Call(bad, {}); }), "TStackFrame! Stack underflow\nBad.0:tiPop");
}

TEST_F(Code, RecursionKeepsSeparateLocals) {
  // Fact(A, B): L := A; if A <= 1 goto E; Result := L * Fact(A - 1, B); goto X; E: Result := 1; X:
  TRoutine f = MakeRoutine(Scope, "Fact", FuncCls);
  TVarItem* l = f.AddVar("L");
  TCodeItem* c = f.Code;
  TLabelItem* base = c->NewLabel();
  TLabelItem* done = c->NewLabel();
  TLabelItem* recurse = c->NewLabel();
  c->EmitGet(f.Param(0));
  c->EmitSet(l);
  c->EmitGet(f.Param(0));
  c->EmitValue(Variant(1));
  c->EmitTwo(OpGreater);
  c->EmitIf(base);
  recurse->Define();
  // L is pushed before the recursive call and read from this call's own frame, so the
  // multiplication uses the caller's value whatever the inner calls store in theirs.
  c->EmitGet(l);
  c->EmitSelf();
  c->EmitGet(f.Param(0));
  c->EmitOne(OpDec);
  c->EmitGet(f.Param(1));
  c->EmitCall(f.Entry);
  c->EmitTwo(OpMul);
  c->EmitSet(c->ResultItem());
  c->EmitGoto(done);
  base->Define();
  c->EmitValue(Variant(1));
  c->EmitSet(c->ResultItem());
  done->Define();
  // No jump targets this label, and a label that is placed but unused makes Link fail, so it is
  // marked as used by hand.
  recurse->Reference();
  EXPECT_TRUE(c->Link());
  EXPECT_EQ(Call(f, {Variant(10), Variant()}).AsInteger(), 3628800);
}

class TBox : public TObject {
  QOR_CLASS(TBox, TObject)
  Variant Value;
  // Get and Set have the shape of a value item's handlers; the object they receive is ignored, as
  // the value lives in the box.
  Variant Get(TObject*) { return Value; }
  void Set(TObject*, Variant V) { Value = V; }
};

// A native routine with one var parameter: adds its second argument to the first.
void IncBy(TObject*, Variant* Args, std::int32_t, Variant&) {
  // Thrown before the first argument is changed.
  if (Args[1].AsInteger() < 0) throw Exception("negative step");
  Args[0] = VarAdd(Args[0], Args[1]);
}

TEST_F(Code, VarParametersAreWrittenBackOnlyAfterANormalReturn) {
  TEntryCls* incCls = MakeRoutineCls(UniqueName("TIncCls"), {{"X", pfVar}, {"Step", 0}});
  auto* inc = New<TEntryItem>(Scope);
  Scope->PutItem("IncBy", inc);
  inc->SetCls(incCls);
  inc->Wrapper = &IncBy;
  // v := A; IncBy(v, B); Result := v
  TRoutine r = MakeRoutine(Scope, "UseInc", FuncCls);
  TVarItem* v = r.AddVar("v");
  TCodeItem* c = r.Code;
  c->EmitGet(r.Param(0));
  c->EmitSet(v);
  c->EmitSelf();
  Variant ref;
  // A var argument is passed as a reference to the item itself, wrapped in a Variant, and not as
  // the item's current value.
  ObjectToVariant(v, ref);
  c->EmitValue(ref);
  c->EmitGet(r.Param(1));
  EXPECT_EQ(c->EmitCall(inc)->ClassType(), tiVarEntry::StaticClass());
  // The call leaves a slot on the stack even though IncBy has no result type, so it is dropped
  // here.
  c->EmitPop();
  c->EmitGet(v);
  c->EmitSet(c->ResultItem());
  EXPECT_EQ(Call(r, {Variant(5), Variant(3)}).AsInteger(), 8);
  EXPECT_EQ(ErrorOf<Exception>([&] { Call(r, {Variant(5), Variant(-1)}); }), "negative step\nUseInc.5:tiVarEntry");

  // Any value item may be named: here one over a box the test can look into afterwards.
  static bool defined = false;
  // The class is defined once per process, also when the test is repeated.
  if (!defined) {
    DefineClass<TBox>().Method("Get", &TBox::Get).Method("Set", &TBox::Set);
    defined = true;
  }
  auto* box = New<TBox>();
  box->Value = Variant(10);
  auto* boxed = New<TValueItem>(Scope);
  Scope->PutItem("Boxed", boxed);
  // The item keeps no value of its own here: reads and writes go to the box, which must therefore
  // outlive the last call of WithBox.
  boxed->OnGetValue = TGetValueNotify(MethodOf(box, "Get"));
  boxed->OnSetValue = TSetValueNotify(MethodOf(box, "Set"));
  TRoutine w = MakeRoutine(Scope, "WithBox", FuncCls);
  w.Code->EmitSelf();
  Variant bref;
  ObjectToVariant(boxed, bref);
  w.Code->EmitValue(bref);
  w.Code->EmitGet(w.Param(0));
  w.Code->EmitCall(inc);
  w.Code->EmitPop();
  Call(w, {Variant(5), Variant()});
  // 10 from the box plus the step 5, written back through Set.
  EXPECT_EQ(box->Value.AsInteger(), 15);
  EXPECT_EQ(ErrorOf<Exception>([&] { Call(w, {Variant(-1), Variant()}); }), "negative step\nWithBox.3:tiVarEntry");
  EXPECT_EQ(box->Value.AsInteger(), 15);  // nothing written back after the failure
  box->Free();
  incCls->Free();
}

TEST_F(Code, InstructionsShowTheirLineAndIndex) {
  TRoutine r = MakeRoutine(Scope, "Lines", ProcCls);
  r.Code->Code()->NextLine();
  r.Code->EmitValue(Variant(1));
  r.Code->Code()->NextLine();
  r.Code->EmitPop();
  // The first number is the source line, raised by NextLine; the second is the index within the
  // whole routine, which does not restart on a new line.
  EXPECT_EQ(r.Code->Code()->Items(0)->GetDisplayName(), "1.0");
  EXPECT_EQ(r.Code->Code()->Items(1)->GetDisplayName(), "2.1");
  EXPECT_EQ(r.Code->CodeSize(), 2);
}

}  // namespace
}  // namespace qor::test
