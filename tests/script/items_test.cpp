/*
 * Checks how the items of a script class are read, written and called, from constants and
 * properties to frame slots, fields and entries. Each test gets a fresh class Cls and a handler
 * object H; NewItem puts items into Cls. Calls arrive either at the native wrapper Record, which
 * leaves its arguments in the global Seen, or at the methods of H. Seen describes the last wrapper
 * call only, apart from its running count, so a test checks it before making the next call.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "script/qorcodef.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// What the wrappers saw in their last call.
struct TSeen {
  TObject* Slf = nullptr;
  std::vector<Variant> Args;
  int Calls = 0;
};
TSeen Seen;

// High is the index of the last argument, so High + 1 values are copied and -1 leaves the list
// empty. The copies stay readable after the caller's array is gone.
void Record(TObject* Slf, Variant* Args, std::int32_t High, Variant& Result) {
  Seen.Slf = Slf;
  Seen.Args.assign(Args, Args + (High + 1));
  ++Seen.Calls;
  Result = Variant("wrapped");
}

// The handlers give answers that tell them apart from the wrapper: OnCall returns the number of
// arguments it got, Get a fixed text, and SetV stores the value for the test to read.
class THandlers : public TObject {
  QOR_CLASS(THandlers, TObject)
  int Calls = 0;
  Variant OnCall(TObject*, std::span<Variant> Args) {
    ++Calls;
    return Variant(std::int32_t(Args.size()));
  }
  Variant Get(TObject*) { return Variant("notified"); }
  Variant Value;
  void SetV(TObject*, Variant V) { Value = V; }
};

class Items : public ::testing::Test {
 protected:
  // The methods of THandlers must be defined before a test looks them up with MethodOf, and once
  // per process is enough. Cls gets a unique name each time.
  void SetUp() override {
    Seen = TSeen();
    static bool defined = false;
    if (!defined) {
      DefineClass<THandlers>().Method("OnCall", &THandlers::OnCall).Method("Get", &THandlers::Get).Method(
          "SetV", &THandlers::SetV);
      defined = true;
    }
    Cls = DeclareCls(TestRoot(), UniqueName("TItems"));
    H = New<THandlers>();
  }
  // Items made by NewItem have Cls as their owner, so tests do not free them one by one.
  void TearDown() override {
    Cls->Free();
    H->Free();
  }
  // Creating the item with Cls as owner does not name it; PutItem enters it under the name that
  // FindItem looks for.
  template <class T>
  T* NewItem(const std::string& name) {
    auto* it = New<T>(Cls);
    Cls->PutItem(name, it);
    return it;
  }
  TCls* Cls = nullptr;
  THandlers* H = nullptr;
};

TEST_F(Items, ConstantsAndTheCallPath) {
  auto* k = NewItem<TReservedConstItem>("K");
  k->SetValue(Variant(3.5));
  Variant v;
  k->GetValue(nullptr, v);
  EXPECT_DOUBLE_EQ(v.AsDouble(), 3.5);

  // Without any handler an item answers the instance itself (nil gives the nil reference).
  auto* bare = NewItem<TConstItem>("Bare");
  bare->GetValue(H, v);
  EXPECT_EQ(VariantToObject(v), H);
  bare->GetValue(nullptr, v);
  EXPECT_EQ(VariantToObject(v), nullptr);
  // A nil reference is still a Variant of object kind, not an empty one.
  EXPECT_TRUE(v.IsObject());

  // The wrapper wins over a call method; a scalar getter gets one empty argument.
  auto* p = NewItem<TPropItem>("P");
  p->OnGetValueCall = TCallNotify(MethodOf(H, "OnCall"));
  p->GetterWrapper = &Record;
  p->GetValue(H, v);
  EXPECT_EQ(v.AsString(), "wrapped");
  ASSERT_EQ(Seen.Args.size(), 1u);
  EXPECT_TRUE(Seen.Args[0].IsEmpty());
  EXPECT_EQ(H->Calls, 0);
  // With the wrapper gone the same read reaches OnCall, whose answer 1 counts the single empty
  // argument.
  p->GetterWrapper = nullptr;
  p->GetValue(H, v);
  EXPECT_EQ(H->Calls, 1);
  EXPECT_EQ(v.AsInteger(), 1);
  // A scalar setter gets exactly the value.
  p->SetterWrapper = &Record;
  p->SetValue(H, Variant(8));
  ASSERT_EQ(Seen.Args.size(), 1u);
  EXPECT_EQ(Seen.Args[0].AsInteger(), 8);
  // A setter without handler does nothing.
  auto* quiet = NewItem<TValueItem>("Quiet");
  EXPECT_NO_THROW(quiet->SetValue(H, Variant(1)));
}

// The text before the colon names the property and the text after it gives its class; without a
// colon the class is "Variant".
TEST_F(Items, ClassPropertiesMadeThroughTheInterface) {
  IPtr<ICls> icls;
  ASSERT_TRUE(Supports(static_cast<TObject*>(Cls), icls));
  IPtr<ICompItem> item;
  icls->AddNotifyProperty("Notified:Integer", TGetValueNotify(MethodOf(H, "Get")), TSetValueNotify(MethodOf(H, "SetV")),
                          item);
  auto* p = Cast<TPropItem>(Cls->FindItem("Notified"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetClsName(), "Integer");
  Variant v;
  // The handlers are bound to H, so the property works even for a nil instance.
  p->GetValue(nullptr, v);
  EXPECT_EQ(v.AsString(), "notified");
  p->SetValue(nullptr, Variant(4));
  EXPECT_EQ(H->Value.AsInteger(), 4);
  icls->AddCallProperty("Called", TCallNotify(MethodOf(H, "OnCall")), TCallNotify(), item);
  EXPECT_EQ(Cast<TPropItem>(Cls->FindItem("Called"))->GetClsName(), "Variant");
  // Item names are matched without regard to case.
  EXPECT_TRUE(icls->ItemExists("called"));
  // The second Add call has replaced the content of item, so the caption goes to "Called" and not
  // to "Notified".
  item->SetCaption("help");
  EXPECT_EQ(Cls->FindItem("Called")->Caption(), "help");
}

// A read passes the indexes alone, here 1 and "b". A write puts the value after them, so the
// wrapper sees three arguments: 1, "b" and 9.
TEST_F(Items, ArrayItemsPassTheirIndexes) {
  auto* a = NewItem<TArrayPropItem>("Cells");
  a->DimCount = 2;
  a->GetterWrapper = &Record;
  a->SetterWrapper = &Record;
  Variant idx[2] = {Variant(1), Variant("b")};
  Variant v;
  a->GetValue(H, std::span<const Variant>(idx, 2), v);
  ASSERT_EQ(Seen.Args.size(), 2u);
  EXPECT_EQ(Seen.Args[1].AsString(), "b");
  a->SetValue(H, std::span<const Variant>(idx, 2), Variant(9));
  ASSERT_EQ(Seen.Args.size(), 3u);
  EXPECT_EQ(Seen.Args[0].AsInteger(), 1);
  EXPECT_EQ(Seen.Args[2].AsInteger(), 9);
  EXPECT_EQ(idx[0].AsInteger(), 1);  // the caller's indexes are copies, untouched
  IPtr<IVarArrayItem> ia;
  ASSERT_TRUE(Supports(static_cast<TObject*>(a), ia));
  EXPECT_EQ(ia->GetDimCount(), 2);
}

// Parameter P is the third one, so its value sits in slot 2. The frame vf belongs to Cls and not
// to the routine class, so the search moves on to its parent pf and finds 30 there.
TEST_F(Items, FrameItemsReadTheirSlotInTheFrameOfTheirMaster) {
  TEntryCls* rc = MakeRoutineCls(UniqueName("TRoutineCls"), {{"A", 0}, {"B", 0}, {"P", 0}});
  TParamItem* p = rc->Params()[2];
  Variant args[3] = {Variant(10), Variant(20), Variant(30)};
  TExternalParamFrame pf(rc, args, 2, nullptr);
  TVarFrame vf(Cls, 1, &pf);
  Variant v;
  p->GetValue(&vf, v);  // found up the chain by its owner
  EXPECT_EQ(v.AsInteger(), 30);
  // The external frame works on the caller's own array, so the write shows up in args[2].
  p->SetValue(&pf, Variant(31));
  EXPECT_EQ(args[2].AsInteger(), 31);

  // Fewer arguments than parameters: a range error, never a read past them.
  TExternalParamFrame shortFrame(rc, args, 0, nullptr);
  try {
    p->GetValue(&shortFrame, v);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TExternalParamFrame! Range Error");
  }
  // The next three cases each break the search differently: no frame at all, an object that is not
  // a frame, and a chain that ends without a frame of the routine class. ADD_FAILURE is reached
  // only when nothing was thrown.
  try {
    p->GetValue(nullptr, v);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "P! TFrameItem.FindValueFrame(Slf = nil)");
  }
  try {
    p->GetValue(H, v);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "P! TFrameItem.FindValueFrame(Slf is not TValueFrame)");
  }
  try {
    TVarFrame lone(Cls, 1, nullptr);
    p->GetValue(&lone, v);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TValueFrame.FindValueFrame = nil");
  }
  // The routine class was made under the test root, so freeing Cls in TearDown would not remove
  // it.
  rc->Free();
}

// For a var parameter the slot holds a reference to the caller's item, not a value. Reading X goes
// from the slot to item T, then through the caller's frame to localSlots[0], giving 5; writing 6
// takes the same way back.
TEST_F(Items, VarParametersInACompiledCallReachTheCallersItem) {
  TEntryCls* rc = MakeRoutineCls(UniqueName("TVarCls"), {{"X", pfVar}});
  TParamItem* x = rc->Params()[0];
  TComp* locals = New<TComp>(Cls);
  auto* target = New<TVarItem>(locals);
  locals->PutItem("T", target);
  Variant localSlots[1] = {Variant(5)};
  TVarFrame callerLocals(locals, 1, nullptr, localSlots);
  TStackFrame stack(nullptr, 2, &callerLocals);
  Variant ref;
  ObjectToVariant(target, ref);
  stack.Push(ref);
  TInternalParamFrame pf(rc, 1, &stack);
  Variant v;
  x->GetValue(&pf, v);
  EXPECT_EQ(v.AsInteger(), 5);
  x->SetValue(&pf, Variant(6));
  EXPECT_EQ(localSlots[0].AsInteger(), 6);
  // A plain number in place of the reference leaves no item to follow, which must raise an error
  // rather than yield 1.
  pf.Data[0] = Variant(1);  // not an item
  try {
    x->GetValue(&pf, v);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "X! TValueFrame(VF)[0] = nil");
  }
  localSlots[0].Clear();
  rc->Free();
}

// The field item finds the component by its own name among those the instance owns. It also
// remembers a component, so the steps below change instance, name and owner in turn to show that a
// remembered one is not answered once it no longer fits.
TEST_F(Items, ComponentFieldsAnswerTheInstancesOwnComponent) {
  auto* field = NewItem<TComponentFieldItem>("Edit1");
  auto* formA = New<TScriptHost>(nullptr);
  auto* formB = New<TScriptHost>(nullptr);
  Variant v;
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), nullptr);
  auto* editA = New<TComponent>(formA);
  editA->SetName("Edit1");
  auto* editB = New<TComponent>(formB);
  editB->SetName("Edit1");
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), editA);
  field->GetValue(formB, v);  // never the cached component of another instance
  EXPECT_EQ(VariantToObject(v), editB);
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), editA);
  // The item must let go of a freed component, or the next read would return a dangling pointer.
  editA->Free();
  EXPECT_NE(field->Component(), editA);
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), nullptr);
  auto* again = New<TComponent>(formA);
  // The different case of the name must not matter to the search.
  again->SetName("EDIT1");
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), again);
  // The same instance read again after its component was renamed, or moved to another owner.
  again->SetName("Other1");
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), nullptr);
  again->SetName("Edit1");
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), again);
  // RemoveComponent only ends the ownership and frees nothing. Taking editB out first leaves the
  // name Edit1 free in formB for the component moved there; editB then has no owner and is freed
  // by hand.
  formA->RemoveComponent(again);
  formB->RemoveComponent(editB);
  formB->InsertComponent(again);
  field->GetValue(formA, v);
  EXPECT_EQ(VariantToObject(v), nullptr);
  field->GetValue(formB, v);
  EXPECT_EQ(VariantToObject(v), again);
  editB->Free();
  // A nil instance answers nil here, while published and script fields raise an error for it.
  field->GetValue(nullptr, v);
  EXPECT_EQ(VariantToObject(v), nullptr);
  formA->Free();
  formB->Free();
  EXPECT_EQ(field->Component(), nullptr);
}

// Published fields are found by item name in the native class information, so Button1 has to be
// registered for TScriptHost, as InitScriptFixtures does.
TEST_F(Items, PublishedAndScriptFields) {
  auto* sys = NewItem<TSysFieldItem>("Button1");
  auto* form = New<TScriptHost>(nullptr);
  auto* button = New<TComponent>(form);
  Variant v;
  ObjectToVariant(button, v);
  sys->SetValue(form, v);
  EXPECT_EQ(form->Button1, button);
  sys->GetValue(form, v);
  EXPECT_EQ(VariantToObject(v), button);
  EXPECT_EQ(ErrorOf<Exception>([&] { sys->GetValue(nullptr, v); }), "Field Button1: no object (nil)");
  auto* missing = NewItem<TSysFieldItem>("NoField");
  EXPECT_EQ(ErrorOf<Exception>([&] { missing->GetValue(form, v); }), "Field NoField: TScriptHost publishes no such field");

  // Script fields live per object, as long as the object.
  auto* f = NewItem<TFieldItem>("FCount");
  auto* other = New<TScriptHost>(nullptr);
  f->SetValue(form, Variant(1));
  f->SetValue(other, Variant(2));
  f->GetValue(form, v);
  EXPECT_EQ(v.AsInteger(), 1);
  f->GetValue(other, v);
  EXPECT_EQ(v.AsInteger(), 2);
  // Script fields also work on an object that is not a component, and read as empty until first
  // set.
  auto* plain = New<THandlers>();
  f->GetValue(plain, v);
  EXPECT_TRUE(v.IsEmpty());
  f->SetValue(plain, Variant("p"));
  f->GetValue(plain, v);
  EXPECT_EQ(v.AsString(), "p");
  plain->Free();
  other->Free();
  auto* fresh = New<TScriptHost>(nullptr);  // may take a freed object's address
  // A value kept beyond its object, such as the 2 of other or the "p" of plain, could surface here
  // under a reused address.
  f->GetValue(fresh, v);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(ErrorOf<Exception>([&] { f->GetValue(nullptr, v); }), "Field FCount: no object (nil)");
  fresh->Free();
  form->Free();
}

// Handlers are added in rising order of precedence. With none the call answers the instance, with
// OnCall it answers the argument count 2, and with a wrapper it answers "wrapped" while the count
// in H stays at 1.
TEST_F(Items, EntriesCallThroughTheOnePath) {
  auto* e = NewItem<TEntryItem>("E");
  Variant r;
  e->Call(H, nullptr, -1, r);
  EXPECT_EQ(VariantToObject(r), H);
  e->OnCall = TCallNotify(MethodOf(H, "OnCall"));
  Variant args[2] = {Variant(1), Variant(2)};
  e->Call(H, args, 1, r);
  EXPECT_EQ(r.AsInteger(), 2);
  e->Wrapper = &Record;
  IPtr<IEntryItem> ie;
  ASSERT_TRUE(Supports(static_cast<TObject*>(e), ie));
  // The interface takes a span, so its size stands in for the last index that the direct call
  // passes.
  ie->Call(nullptr, std::span<Variant>(args, 2), r);
  EXPECT_EQ(r.AsString(), "wrapped");
  EXPECT_EQ(Seen.Args.size(), 2u);
  EXPECT_EQ(H->Calls, 1);
  EXPECT_EQ(ErrorOf<EInvalidCast>([&] { e->SetCls(Cls); }), "Invalid class typecast: TCls is not TEntryCls");  // an entry's class is a routine class
}

}  // namespace
}  // namespace qor::test
