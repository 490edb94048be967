/*
 * Checks how published properties of native classes appear to scripts. A native class is mirrored
 * by a script class whose items read and write the properties of a given object through Variants.
 * The tests look up an item by name, pass values through it and compare with the object's own
 * fields. They also cover error texts, inherited properties and the property kinds that get no
 * item.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Gives the tests a fresh host object and the mirror of its class. Get and Set go through Item and
// use the result unchecked, so they need a name that exists; tests that want to check an item's
// presence call Item themselves.
class Props : public ::testing::Test {
 protected:
  void SetUp() override {
    TestRoot();
    Host = GetClsForClass(TScriptHost::StaticClass());
    Obj = New<TScriptHost>(nullptr);
  }
  // Only the object is freed; the mirror class in Host is not released here.
  void TearDown() override { Obj->Free(); }
  // Searches the given class and its parents, or the host's mirror when no class is passed.
  TSysPropItem* Item(const std::string& name, TCls* cls = nullptr) {
    return Cast<TSysPropItem>((cls ? cls : Host)->ItemByNameDeep(name));
  }
  Variant Get(const std::string& name, TObject* obj) {
    Variant v;
    Item(name)->GetValue(obj, v);
    return v;
  }
  void Set(const std::string& name, TObject* obj, const Variant& v) { Item(name)->SetValue(obj, v); }
  TCls* Host = nullptr;
  TScriptHost* Obj = nullptr;
};

// The kind of a property decides which item class handles it, while the item's own class names the
// declared type. So Count, Small, Flag and Shade share the ordinal item but report four different
// types.
TEST_F(Props, ItemClassFollowsThePropertyKind) {
  struct Row {
    const char* Prop;
    TClass ItemClass;
    const char* TypeCls;
  };
  for (const Row& r : {Row{"Count", TOrdSysPropItem::StaticClass(), "Integer"},
                       Row{"Small", TOrdSysPropItem::StaticClass(), "Byte"},
                       Row{"Flag", TOrdSysPropItem::StaticClass(), "Boolean"},
                       Row{"Shade", TOrdSysPropItem::StaticClass(), "TShade"},
                       Row{"Big", TInt64SysPropItem::StaticClass(), "Int64"},
                       Row{"Ratio", TFloatSysPropItem::StaticClass(), "Double"},
                       Row{"Caption", TStrSysPropItem::StaticClass(), "AnsiString"},
                       Row{"Data", TVariantSysPropItem::StaticClass(), "Variant"},
                       Row{"Link", TClassSysPropItem::StaticClass(), "TComponent"},
                       Row{"OnChange", TMethodSysPropItem::StaticClass(), "TNotifyEvent"}}) {
    TSysPropItem* it = Item(r.Prop);
    ASSERT_NE(it, nullptr) << r.Prop;
    // Compares the exact class, so an item of a derived class would not pass.
    EXPECT_EQ(it->ClassType(), r.ItemClass) << r.Prop;
    ASSERT_NE(it->Cls(), nullptr) << r.Prop;
    EXPECT_EQ(it->Cls()->Name(), r.TypeCls) << r.Prop;
  }
  // "AnsiString" was made as an empty class under the root.
  EXPECT_EQ(FindCls("AnsiString")->Owner(), RootCls);
  // The class-typed property's type is the mirror of its class.
  EXPECT_EQ(Item("Link")->Cls(), GetClsForClass(TComponent::StaticClass()));
  // The event type gives a routine class made from its type information, with "Sender".
  auto* ev = Cast<TProcedureCls>(Item("OnChange")->Cls());
  // Stops here on null, because the lines below use the pointer.
  ASSERT_NE(ev, nullptr);
  ASSERT_EQ(ev->ParamCount(), 1);
  EXPECT_EQ(ev->Params()[0]->Name(), "Sender");
  EXPECT_EQ(ev->Params()[0]->GetClsName(), "TObject");
  EXPECT_EQ(GetMethodTypeCls(FindTypeInfo("TNotifyEvent")), ev);  // shared by the type name
}

TEST_F(Props, ReadsAndWritesThroughTheItems) {
  // The text is converted to the property's type on writing; the Caption check further down does
  // the reverse and turns 15 into "15".
  Set("Count", Obj, Variant("12"));
  EXPECT_EQ(Obj->Count, 12);
  // A plain integer is written as it is, its sign kept; an Int64 property takes it too.
  Set("Count", Obj, Variant(-5));
  EXPECT_EQ(Obj->Count, -5);
  Set("Big", Obj, Variant(-7));
  EXPECT_EQ(Get("Big", Obj).AsInt64(), -7);
  Set("Shade", Obj, Variant(2));
  EXPECT_EQ(Obj->Shade, shDark);
  Variant shade = Get("Shade", Obj);  // an ordinal, not a name
  // It was written as a 32-bit 2 but is read back as an Int64, so code that looks at the type must
  // expect the wide one.
  EXPECT_EQ(VarType(shade), varInt64);
  EXPECT_EQ(shade.AsInteger(), 2);
  Set("Flag", Obj, Variant(true));
  EXPECT_TRUE(Obj->Flag);
  // This value needs more than 32 bits, so a path that narrows it on the way in or out would show
  // up.
  Set("Big", Obj, Variant(std::int64_t(1) << 40));
  EXPECT_EQ(Get("Big", Obj).AsInt64(), std::int64_t(1) << 40);
  Set("Ratio", Obj, Variant(0.25));
  EXPECT_DOUBLE_EQ(Get("Ratio", Obj).AsDouble(), 0.25);
  Set("Caption", Obj, Variant(15));
  EXPECT_EQ(Obj->Caption, "15");
  EXPECT_EQ(Get("Caption", Obj).AsString(), "15");
  Set("Data", Obj, Variant("any"));
  EXPECT_EQ(Obj->Data.AsString(), "any");

  auto* other = New<TScriptHost>(Obj);
  Variant ov;
  // Object references travel inside a Variant and are unpacked by VariantToObject on the way back.
  ObjectToVariant(other, ov);
  Set("Link", Obj, ov);
  EXPECT_EQ(Obj->Link, other);
  EXPECT_EQ(VariantToObject(Get("Link", Obj)), other);
  // An unassigned Variant clears the reference to null and does not raise an error.
  Set("Link", Obj, Unassigned());
  EXPECT_EQ(Obj->Link, nullptr);

  TMethod m = MethodOf(Obj, "NoSuchMethod");
  EXPECT_FALSE(m.Assigned());
  Variant mv = Get("OnChange", Obj);
  TMethod back;
  // An event that was never set still reads as a Variant, which must convert back to an unassigned
  // method.
  VariantToMethod(mv, back);
  EXPECT_FALSE(back.Assigned());
  EXPECT_EQ(Get("ReadOnly", Obj).AsInteger(), 7);
}

TEST_F(Props, FailuresNameThePropertyAndTouchNothing) {
  struct Row {
    const char* Prop;
    TObject* Obj;
    bool Write;
    Variant Value;
    const char* Expect;
  };
  // Written once through the item first: the range is still checked for an object whose class
  // passed the other checks before.
  Set("Small", Obj, Variant(9));
  // Expect is only the start of a message. The class and property prefix is fixed, and where the
  // row ends after the colon the rest of the wording is left open. A Byte holds 0 to 255, so 300
  // and -1 fail on either side.
  for (const Row& r : {Row{"Count", nullptr, false, {}, "TScriptHost.Count: no object (nil)"},
                       Row{"Caption", nullptr, true, Variant("x"), "TScriptHost.Caption: no object (nil)"},
                       Row{"Small", Obj, true, Variant(300), "TScriptHost.Small: "},
                       Row{"Small", Obj, true, Variant(-1), "TScriptHost.Small: "},
                       Row{"ReadOnly", Obj, true, Variant(1), "TScriptHost.ReadOnly: "},
                       Row{"WriteOnly", Obj, false, {}, "TScriptHost.WriteOnly: "},
                       Row{"Count", Obj, true, Variant("abc"), "TScriptHost.Count: "}}) {
    TSysPropItem* it = Item(r.Prop);
    ASSERT_NE(it, nullptr) << r.Prop;
    try {
      Variant v;
      if (r.Write)
        it->SetValue(r.Obj, r.Value);
      else
        it->GetValue(r.Obj, v);
      // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << r.Prop << " did not fail";
    } catch (const Exception& e) {
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test.
      EXPECT_EQ(e.Message().rfind(r.Expect, 0), 0u) << e.Message();
    }
  }
  // The refused 300 and -1 must leave the 9 written before, with no truncated value such as 44
  // stored.
  EXPECT_EQ(Obj->Small, 9);
  // A property of another class's record on this object is refused by the class library, also
  // after the item read and wrote it for an object of its own class.
  Set("Count", Obj, Variant(3));
  EXPECT_EQ(Get("Count", Obj).AsInteger(), 3);
  // The item belongs to the host's class, and a plain component lacks that property. Having just
  // worked for the host object must not let the item skip this check.
  auto* plain = New<TComponent>(nullptr);
  Variant v;
  EXPECT_EQ(ErrorOf<Exception>([&] { Item("Count")->GetValue(plain, v); }),
            "TScriptHost.Count: Property Count does not belong to a TComponent");
  EXPECT_EQ(ErrorOf<Exception>([&] { Item("Count")->SetValue(plain, Variant(4)); }),
            "TScriptHost.Count: Property Count does not belong to a TComponent");
  // The refused write of 4 must not have reached the earlier object either.
  EXPECT_EQ(Get("Count", Obj).AsInteger(), 3);
  plain->Free();
  // The write-only property still writes.
  Set("WriteOnly", Obj, Variant("w"));
  EXPECT_EQ(Obj->Written, "w");
}

TEST_F(Props, SubclassesFindInheritedPropertiesThroughTheirParent) {
  TCls* ex = GetClsForClass(TScriptHostEx::StaticClass());
  EXPECT_EQ(ex->ClsParent(), Host);
  EXPECT_NE(ex->FindItem("Extra"), nullptr);
  // FindItem looks only at the class itself, while ItemByNameDeep goes on to the parents.
  EXPECT_EQ(ex->FindItem("Count"), nullptr);  // not declared again
  // The lookup ignores letter case and returns the parent's own item, not a copy of it.
  EXPECT_EQ(ex->ItemByNameDeep("count"), Host->FindItem("Count"));
  auto* o = New<TScriptHostEx>(nullptr);
  // The inherited item works on an object of the subclass, unlike on the unrelated component in
  // the test before.
  Item("Count", ex)->SetValue(o, Variant(5));
  EXPECT_EQ(o->Count, 5);
  o->Free();
}

TEST_F(Props, KindsWithoutItemAreSkippedAndStoredFollowsTheDeclaration) {
  // A null class means that a property of this kind gets no item, so callers must check for it
  // before creating one.
  EXPECT_EQ(SysPropItemClass(tkRecord), nullptr);
  EXPECT_EQ(SysPropItemClass(tkArray), nullptr);
  EXPECT_EQ(SysPropItemClass(tkPointer), nullptr);
  EXPECT_EQ(SysPropItemClass(tkUString), TStrSysPropItem::StaticClass());
  EXPECT_TRUE(Item("Count")->IsStored(Obj));
}

}  // namespace
}  // namespace qor::test
