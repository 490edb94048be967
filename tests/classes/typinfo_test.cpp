/*
 * Exercises access to properties by name at run time: looking up their records, reading and
 * writing values of each kind, and moving whole properties through variants. The fixture gives its
 * tests a fresh demo object, so values do not carry over, but type registrations and a property
 * added to a class at run time stay for the rest of the process. Refused writes are checked twice,
 * for the exception and for the value left in place. The last tests make their own objects and
 * follow variants and events past the life of the object they refer to.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "tests/classes/fixtures.h"

namespace qor::test {
namespace {

// Owns the demo object for one test. Components that a test creates with Demo as owner are freed
// along with it, so the tests do not free them.
struct TypInfoTest : ::testing::Test {
  TDemo* Demo = New<TDemo>(nullptr);
  ~TypInfoTest() override { Demo->Free(); }
};

TEST_F(TypInfoTest, PropertyListHasInheritedFirstInDeclarationOrder) {
  auto list = GetPropList(Demo);
  std::vector<std::string> names;
  for (auto* p : list) names.push_back(p->Name);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Name");
  EXPECT_EQ(names[1], "Tag");
  EXPECT_EQ(names.back(), "Items");
  // Owner is the class that published the property, here the base component and not the class of
  // the object asked.
  EXPECT_EQ(list[0]->Owner, TComponent::StaticClass());
  // TDemo's own properties follow every inherited one, starting with Count (another test may add
  // a run-time property to an ancestor, so the count of inherited ones is not fixed).
  auto count = std::find(names.begin(), names.end(), "Count") - names.begin();
  // If Count were missing, find would give the end of the list; the check stops the test before
  // the loops rely on that index.
  ASSERT_LT(count, std::ptrdiff_t(names.size()));
  for (std::ptrdiff_t i = 0; i < count; ++i) EXPECT_NE(list[i]->Owner, TDemo::StaticClass()) << names[i];
  for (std::size_t i = count; i < list.size(); ++i) EXPECT_EQ(list[i]->Owner, TDemo::StaticClass()) << names[i];
}

// A property published again further down keeps its place and takes the new record, whatever the
// letter case (Latin or Cyrillic); names alike only in length and ends stay apart.
TEST(PropertyList, APropertyPublishedAgainKeepsItsPlace) {
  const TTypeInfo* integer = FindTypeInfo("Integer");
  ASSERT_NE(integer, nullptr);
  // Three classes made by hand, each naming the one before as its parent, so the list of the last
  // one has to merge all three levels. The properties have no accessor because only their names,
  // order and owners are looked at.
  TClassInfo base("TPropListBase", nullptr), middle("TPropListMiddle", &base), leaf("TPropListLeaf", &middle);
  for (const char* n : {"Caption", "Имя", "Cat", "ЁЖ", "X"}) base.AddProp(n, integer, nullptr);
  for (const char* n : {"CAPTION", "Cot", "Ёж"}) middle.AddProp(n, integer, nullptr);
  for (const char* n : {"имя", "x", "Ёжик"}) leaf.AddProp(n, integer, nullptr);
  const auto list = leaf.PropList();
  std::vector<std::string> got;
  for (const TPropInfo* p : list) got.push_back(std::string(p->Name) + "@" + p->Owner->ClassName());
  // The base gives places 0 to 4. The middle class takes over 0 with CAPTION and 3 with Ёж, and
  // adds Cot as 5; the leaf takes over 1 and 4 and adds Ёжик as 6. Cat and Cot share length, first
  // and last letter, yet both stay.
  const std::vector<std::string> want = {"CAPTION@TPropListMiddle", "имя@TPropListLeaf", "Cat@TPropListBase",
                                         "Ёж@TPropListMiddle",     "x@TPropListLeaf",   "Cot@TPropListMiddle",
                                         "Ёжик@TPropListLeaf"};
  EXPECT_EQ(got, want);
}

TEST_F(TypInfoTest, LookupIgnoresCaseAndAnswersKinds) {
  struct Case {
    const char* Name;
    TTypeKind Kind;
    const char* TypeName;
  };
  const Case cases[] = {
      {"count", tkInteger, "Integer"},      {"LETTER", tkChar, "Char"},     {"Color", tkEnumeration, "TDemoColor"},
      {"Colors", tkSet, "TDemoColors"},     {"Flag", tkBool, "Boolean"},    {"Big", tkInt64, "Int64"},
      {"Huge", tkQWord, "QWord"},           {"Ratio", tkFloat, "Double"},   {"Caption", tkAString, "String"},
      {"Link", tkClass, "TComponent"},      {"Service", tkInterface, "IInterface"},
      {"DemoService", tkInterface, "IDemo"}, {"OnChange", tkMethod, "TNotifyEvent"},
  };
  // Names are asked for in letter cases other than the declared one in some rows, and the type
  // name is checked too, since several kinds cover more than one type.
  for (const auto& c : cases) {
    const TPropInfo* p = GetPropInfo(Demo, c.Name);
    ASSERT_NE(p, nullptr) << c.Name;
    EXPECT_EQ(p->Kind(), c.Kind) << c.Name;
    EXPECT_EQ(p->PropType->Name, c.TypeName) << c.Name;
  }
  EXPECT_EQ(GetPropInfo(Demo, "Missing"), nullptr);
  // The kind says only that the property holds an object or interface. The class and the
  // identifier checked here are what writes use to refuse a value of the wrong type.
  EXPECT_EQ(GetPropInfo(Demo, "Link")->PropType->ClassType, TComponent::StaticClass());
  EXPECT_EQ(GetPropInfo(Demo, "DemoService")->PropType->Guid, IDemo::IID);
  const TTypeInfo* ev = GetPropInfo(Demo, "OnChange")->PropType;
  ASSERT_EQ(ev->Params.size(), 1u);
  EXPECT_EQ(ev->Params[0].Name, "Sender");
  EXPECT_EQ(ev->Params[0].TypeName, "TObject");
  EXPECT_EQ(ev->MethodKind, mkProcedure);
}

TEST_F(TypInfoTest, OrdinalKindsReadAndWriteByName) {
  // A negative value shows that the sign survives the way through the 64-bit ordinal in both
  // directions.
  SetOrdProp(Demo, "Count", -5);
  EXPECT_EQ(Demo->GetCount(), -5);
  EXPECT_EQ(GetOrdProp(Demo, "count"), -5);
  SetOrdProp(Demo, "Letter", 0xE9);  // above 127: stays unsigned
  EXPECT_EQ(GetOrdProp(Demo, "Letter"), 0xE9);
  SetEnumProp(Demo, "Color", "DCBLUE");
  EXPECT_EQ(Demo->FColor, dcBlue);
  // Ordinals follow the declaration order from 0, so red, green and blue are 0, 1 and 2. The name
  // was accepted in capitals and is answered in its declared spelling.
  EXPECT_EQ(GetOrdProp(Demo, "Color"), 2);
  EXPECT_EQ(GetEnumProp(Demo, "Color"), "dcBlue");
  SetSetProp(Demo, "Colors", "[dcRed, dcBlue]");
  EXPECT_TRUE(Demo->FColors.Contains(dcBlue));
  EXPECT_FALSE(Demo->FColors.Contains(dcGreen));
  // A set reads as a bit mask with bit n for ordinal n: red is 1 and blue is 4, together 5.
  EXPECT_EQ(GetOrdProp(Demo, "Colors"), 5);
  // The last argument asks for the brackets. The answer has no space after the comma, although the
  // text written above had one.
  EXPECT_EQ(GetSetProp(Demo, "Colors", true), "[dcRed,dcBlue]");
  SetOrdProp(Demo, "Flag", 1);
  EXPECT_TRUE(Demo->FFlag);
  EXPECT_EQ(GetEnumProp(Demo, "Flag"), "True");
  SetInt64Prop(Demo, "Big", 1LL << 40);
  EXPECT_EQ(Demo->FBig, 1LL << 40);
  // An unsigned 64-bit property travels through the signed type by its bits: -1 sets all 64, and
  // reading it back gives -1 again.
  SetInt64Prop(Demo, "Huge", -1);
  EXPECT_EQ(Demo->FHuge, ~0ull);
  EXPECT_EQ(GetInt64Prop(Demo, "Huge"), -1);
}

TEST_F(TypInfoTest, OutOfRangeOrdinalsRaiseAndLeaveTheValue) {
  Demo->FColor = dcGreen;
  Demo->SetCount(3);
  struct Case {
    const char* Name;
    std::int64_t Value;
  };
  // Each value lies just outside its type: colours end at 2, a Boolean at 1, a Char at 255, an
  // Integer at 2147483647. For the set 8 is bit 3, while three colours use bits 0 to 2, so 7 is
  // the largest mask.
  const Case cases[] = {{"Color", 3}, {"Color", -1}, {"Flag", 2}, {"Letter", 256},
                        {"Count", 1LL << 31}, {"Colors", 8}};
  for (const auto& c : cases) EXPECT_THROW(SetOrdProp(Demo, c.Name, c.Value), ERangeError) << c.Name;
  EXPECT_EQ(Demo->FColor, dcGreen);
  EXPECT_EQ(Demo->GetCount(), 3);
  // The set was empty before the refused mask, so an empty set here shows that no part of the mask
  // was stored.
  EXPECT_TRUE(Demo->FColors.Empty());
  EXPECT_THROW(SetEnumProp(Demo, "Color", "dcPurple"), EPropertyConvertError);
  // One known name in the list does not help: an unknown one refuses the whole text.
  EXPECT_THROW(SetSetProp(Demo, "Colors", "[dcRed,dcPink]"), EPropertyConvertError);
}

TEST_F(TypInfoTest, FloatStringAndObjectKinds) {
  SetFloatProp(Demo, "Ratio", 2.5);
  EXPECT_DOUBLE_EQ(GetFloatProp(Demo, "Ratio"), 2.5);
  SetStrProp(Demo, "Caption", "Заказ");
  EXPECT_EQ(Demo->FCaption, "Заказ");
  EXPECT_EQ(GetStrProp(Demo, "caption"), "Заказ");

  TComponent* other = New<TComponent>(Demo);
  SetObjectProp(Demo, "Link", other);
  EXPECT_EQ(Demo->FLink, other);
  EXPECT_EQ(GetObjectProp(Demo, "Link"), other);
  // The extra class argument filters the answer: a plain TComponent is not a TDemo, so the result
  // is nil and no exception is raised.
  EXPECT_EQ(GetObjectProp(Demo, "Link", TDemo::StaticClass()), nullptr);  // not of the asked class
  EXPECT_EQ(GetObjectPropClass(Demo, "Link"), TComponent::StaticClass());
  SetObjectProp(Demo, "Link", nullptr);
  EXPECT_EQ(Demo->FLink, nullptr);
  // An object of another class than the declared one is refused.
  TCollection* coll = Demo->FItems;
  // A collection is an object but no component, so the class declared for Link is checked before
  // the pointer is stored.
  EXPECT_THROW(SetObjectProp(Demo, "Link", coll), EInvalidCast);
  EXPECT_EQ(Demo->FLink, nullptr);
}

TEST_F(TypInfoTest, InterfaceKind) {
  // The counter is static and shared by the tests that use this class, so it is set to zero before
  // use and again at the end.
  TCounted::Destroyed = 0;
  TCounted* counted = New<TCounted>();
  IPtr<IInterface> unk;
  ASSERT_TRUE(Supports(counted, unk));
  SetInterfaceProp(Demo, "Service", unk);
  // One reference is held by unk and one by the property, so the write must have added its own.
  EXPECT_EQ(counted->RefCount(), 2);
  // Reading must give the same interface pointer that was written, not merely one that belongs to
  // the same object.
  EXPECT_EQ(GetInterfaceProp(Demo, "Service").get(), unk.get());
  // The value is passed as a bare IInterface; the write has to query it for the declared interface
  // and store that result.
  SetInterfaceProp(Demo, "DemoService", unk);  // asked for IDemo, which it has
  ASSERT_TRUE(Demo->FDemoService);
  EXPECT_EQ(Demo->FDemoService->Answer(), 7);
  // A component answers IInterface but not IOther-typed... IDemo: yes; a plain component: no.
  TComponent* plain = New<TComponent>(Demo);
  IPtr<IInterface> plainUnk;
  ASSERT_TRUE(Supports(plain, plainUnk));
  // The plain component does answer IInterface, so the refusal comes from the query for IDemo. The
  // property still holds the earlier object afterwards.
  EXPECT_THROW(SetInterfaceProp(Demo, "DemoService", plainUnk), EInvalidCast);
  EXPECT_EQ(Demo->FDemoService->Answer(), 7);
  SetInterfaceProp(Demo, "Service", nullptr);
  SetInterfaceProp(Demo, "DemoService", nullptr);
  // Clearing both properties gives back the references they held, and unk is the last one. Setting
  // it to nil must destroy the object at once.
  EXPECT_EQ(counted->RefCount(), 1);
  unk = nullptr;
  EXPECT_EQ(TCounted::Destroyed, 1);
  TCounted::Destroyed = 0;
}

TEST_F(TypInfoTest, MisuseRaisesInsteadOfTouchingMemory) {
  EXPECT_THROW(GetOrdProp(Demo, "Missing"), EPropertyError);
  EXPECT_THROW(GetStrProp(Demo, "Count"), EPropertyError);      // another kind
  EXPECT_THROW(SetFloatProp(Demo, "Caption", 1), EPropertyError);
  EXPECT_THROW(SetOrdProp(Demo, "ReadOnly", 1), EPropertyError);  // no setter
  // A property without a setter can still be read; only the write is refused.
  EXPECT_EQ(GetOrdProp(Demo, "ReadOnly"), 7);
  EXPECT_THROW(GetOrdProp(nullptr, "Count"), EPropertyError);
  // A record of one class used on an object of another.
  TComponent* plain = New<TComponent>(Demo);
  // The record is found on TDemo and then used on a plain component, which has no such field. The
  // object's class has to be compared with the record's owner before anything is read through it.
  EXPECT_THROW(GetOrdProp(plain, *GetPropInfo(Demo, "Count")), EPropertyError);
}

TEST_F(TypInfoTest, StoredAndDefault) {
  const TPropInfo* count = GetPropInfo(Demo, "Count");
  EXPECT_TRUE(count->HasDefault);
  EXPECT_EQ(count->Default, 0);
  // HasDefault tells a declared default of 0 from none at all; Big has none, so its Default must
  // not be used.
  EXPECT_FALSE(GetPropInfo(Demo, "Big")->HasDefault);
  EXPECT_FALSE(IsStoredProp(Demo, "Name"));
  // Count still holds its default 0 here and is stored all the same: the question looks at the
  // stored rule alone, not at the default.
  EXPECT_TRUE(IsStoredProp(Demo, "Count"));
  EXPECT_FALSE(IsStoredProp(Demo, "Caption"));
  Demo->FCaption = "x";
  // For Caption the rule depends on the object: false while the text is empty, true once it holds
  // something. The answer can thus change between two calls.
  EXPECT_TRUE(IsStoredProp(Demo, "Caption"));
}

TEST_F(TypInfoTest, RunTimeMadeProperty) {
  // The script engine publishes properties over functions, not members.
  static int value = 0;
  // The property goes to an ancestor class and stays there after the test, hence the look before
  // adding: a repeated run in the same process finds it already made. The value is static because
  // the accessor functions outlive this test body.
  TClassInfo* cls = TLogged::StaticClassInfo();
  if (!cls->FindProp("Virtual"))
    cls->AddProp("Virtual", FindTypeInfo("Integer"),
                 std::make_shared<TFuncPropAccessor<std::int64_t>>(
                     [](TObject*) -> std::int64_t { return value; },
                     [](TObject*, const std::int64_t& v) { value = int(v); }));
  SetOrdProp(Demo, "Virtual", 11);
  EXPECT_EQ(value, 11);
  EXPECT_EQ(GetOrdProp(Demo, "VIRTUAL"), 11);
  // 2^33 does not fit the Integer the property was declared with. The range is checked before the
  // setter runs, whose conversion to int would otherwise cut the number.
  EXPECT_THROW(SetOrdProp(Demo, "Virtual", 1LL << 33), ERangeError);
}

TEST(TypInfo, EnumAndSetTexts) {
  const TTypeInfo* color = TypeInfo<TDemoColor>();
  EXPECT_EQ(GetEnumName(color, 1), "dcGreen");
  // A number without a name gives an empty string, and a name without a number gives -1; neither
  // raises, unlike a write through a property.
  EXPECT_EQ(GetEnumName(color, 9), "");
  EXPECT_EQ(GetEnumValue(color, "DCgreen"), 1);
  EXPECT_EQ(GetEnumValue(color, "none"), -1);
  const TTypeInfo* set = TypeInfo<TDemoColors>();
  // 6 is 2 + 4, the bits of green and blue, and names are listed in the order of their bits.
  EXPECT_EQ(SetToString(set, 6), "[dcGreen,dcBlue]");
  // The brackets may be left out when a set is read from text; an empty pair gives the mask 0.
  EXPECT_EQ(StringToSet(set, "dcGreen"), 2);
  EXPECT_EQ(StringToSet(set, "[]"), 0);
  EXPECT_EQ(FindTypeInfo("tdemocolor"), color);
  EXPECT_EQ(FindTypeInfo("Integer")->MaxValue, 2147483647);
}

TEST(TypInfo, MethodTypesDescribeTheirParameters) {
  // The kind of description the script engine registers for its notify types.
  struct TGetValueNotify : TEvent<int(TObject*)> {
    using TEvent::TEvent;
  };
  // A parameter is described by its flags, name and type name, with 0 for a plain one passed by
  // value. The result type is given as text and kept as such.
  const TTypeInfo* t = RegisterMethodType<TGetValueNotify>("TTestGetValueNotify", mkFunction,
                                                           {{0, "Slf", "TObject"}}, "Variant");
  // The description belongs to the C++ type, so a second registration returns the first record and
  // its other name and empty parameter list change nothing.
  EXPECT_EQ(RegisterMethodType<TGetValueNotify>("ignored", mkFunction, {}), t);  // idempotent
  EXPECT_EQ(FindTypeInfo("TTestGetValueNotify"), t);
  EXPECT_EQ(t->MethodKind, mkFunction);
  EXPECT_EQ(t->ResultType, "Variant");
  ASSERT_EQ(t->Params.size(), 1u);
  EXPECT_EQ(t->Params[0].Name, "Slf");
  const TTypeInfo* withVar = NewMethodType("TTestVarNotify", mkProcedure,
                                           {{0, "Sender", "TObject"}, {pfVar, "Done", "Boolean"}});
  EXPECT_EQ(withVar->Params[1].Flags, pfVar);
  // Type names share one register across kinds, so an enumeration cannot take the name of a method
  // type.
  EXPECT_THROW(NewEnumType("TTestVarNotify", {"a"}), EInvalidOperation);  // name taken
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST(PropValue, VariantKindAndEveryKindThroughVariants) {
  TDemo* d = New<TDemo>(nullptr);
  EXPECT_EQ(PropType(d, "Value"), tkVariant);
  SetVariantProp(d, "Value", Variant("текст"));
  EXPECT_EQ(d->FValue.AsString(), "текст");
  EXPECT_EQ(GetVariantProp(d, "value").AsString(), "текст");
  EXPECT_THROW(GetVariantProp(d, "Count"), EPropertyError);

  // The variant is converted to the kind of the property: the text 12 becomes a number here, and
  // further down the number 5 becomes text for Caption.
  SetPropValue(d, "Count", Variant("12"));
  EXPECT_EQ(d->GetCount(), 12);
  EXPECT_EQ(GetPropValue(d, "Count").AsInt64(), 12);
  SetPropValue(d, "Color", Variant("dcGreen"));  // enumerations take their names too
  EXPECT_EQ(d->FColor, dcGreen);
  SetPropValue(d, "Flag", Variant(true));
  // A Boolean is an enumeration underneath, but it reads back as a Boolean variant and not as a
  // name or number.
  EXPECT_EQ(GetPropValue(d, "Flag").VType(), varBoolean);
  SetPropValue(d, "Ratio", Variant(1.25));
  EXPECT_DOUBLE_EQ(d->FRatio, 1.25);
  SetPropValue(d, "Caption", Variant(5));
  EXPECT_EQ(d->FCaption, "5");

  TComponent* other = New<TComponent>(d);
  SetPropValue(d, "Link", VarFromObject(other));
  EXPECT_EQ(d->FLink, other);
  Variant held = GetPropValue(d, "Link");
  EXPECT_EQ(VarToObject(held), other);
  // A plain number never becomes an object; Null clears.
  EXPECT_THROW(SetPropValue(d, "Link", Variant(std::int64_t(reinterpret_cast<std::intptr_t>(other)))), EInvalidCast);
  // The refused number held the very address of the object, so the Link is unchanged because
  // nothing was written and not because the same pointer was stored again.
  EXPECT_EQ(d->FLink, other);
  EXPECT_EQ(VarToObject(Variant(5)), nullptr);
  // An empty variant clears the reference without an exception, unlike the plain number above.
  SetPropValue(d, "Link", Variant());
  EXPECT_EQ(d->FLink, nullptr);
  other->Free();
  EXPECT_EQ(VarToObject(held), nullptr);  // freed: the Variant reads nil

  SetPropValue(d, "OnChange", VarFromMethod(MethodOf(d, "Click")));
  // The event is called with a nil sender; the recorded click shows that the target came from the
  // variant.
  d->FOnChange(nullptr);
  EXPECT_EQ(d->Clicks.size(), 1u);
  EXPECT_TRUE(GetPropValue(d, "OnChange").IsMethod());
  d->Free();
}

// An event written from a method Variant whose object is then freed (the object stays the same
// until then): the event reads unassigned, calling it fails as calling a nil event does, and the
// Variant and the event both read as the nil method.
TEST(PropValue, AMethodWhoseObjectIsGoneIsNil) {
  TAutoFree<TDemo> d(New<TDemo>(nullptr));
  TDemo* other = New<TDemo>(nullptr);
  Variant m = VarFromMethod(MethodOf(other, "Click"));
  // The copy is taken while the object lives, so both variants have to notice its end and not just
  // the one made from the method.
  Variant copy = m;
  SetPropValue(d.get(), "OnChange", copy);
  ASSERT_TRUE(d->FOnChange.Assigned());
  d->FOnChange(nullptr);
  EXPECT_EQ(other->Clicks.size(), 1u);
  // Two method variants are equal when they name the same method of the same object, even if one
  // was read back from the property.
  EXPECT_TRUE(m == GetPropValue(d.get(), "OnChange"));
  other->Free();
  EXPECT_FALSE(d->FOnChange.Assigned());
  try {
    d->FOnChange(nullptr);
    ADD_FAILURE() << "a gone object's method was called";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Call of an unassigned event");
  }
  const Variant nil = VarFromMethod({});
  // The first variant, its copy and the event read back must agree. They still count as method
  // variants, but with no target, a numeric value of 0 and equality with the nil method.
  for (const Variant& v : {m, copy, GetPropValue(d.get(), "OnChange")}) {
    EXPECT_TRUE(v.IsMethod());
    EXPECT_EQ(v.MethodTarget(), nullptr);
    EXPECT_EQ(v.AsDouble(), 0);
    EXPECT_TRUE(v == nil);
    EXPECT_FALSE(VarToMethod(v).Assigned());
  }
  // Written again from the kept Variant, the event is plainly unassigned.
  SetPropValue(d.get(), "OnChange", m);
  // Compared as the plain code and data pair: both parts must be nil, which is stricter than
  // Assigned answering false while an old address is still kept.
  EXPECT_EQ(static_cast<const TMethod&>(d->FOnChange), TMethod{});
}

}  // namespace
}  // namespace qor::test
