/*
 * Tests the general helpers of the core: checked casts, interface and class searches along owner
 * and parent chains, property access by name, and conversions of variants to text. Searches come
 * in a plain form and a caching form; the caching one asks the found object to announce its
 * destruction, and the caller clears its cache in Notification. Property routines answer false or
 * a zero value where checks raise TQORError. Some tests change process-wide settings such as
 * FormatSettings or the class registry and put them back before they end.
 */
#include <gtest/gtest.h>

#include "core/qorsys.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/stdctrls.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(Checks, ClassChecksRaiseTQORErrorWithTheirArguments) {
  auto* host = New<TPropHost>(nullptr);
  host->SetName("Host1");
  EXPECT_EQ(CheckClass(host, TComponent::StaticClass()), host);
  EXPECT_EQ(CheckClass<TPropHost>(host), host);
  // This variant lets null through, while CheckClass below treats it as an error. Both report
  // under the name "CheckClass".
  EXPECT_EQ(CheckClassOrNil(nullptr, TPropHost::StaticClass()), nullptr);
  EXPECT_EQ(CheckNil(host), host);
  try {
    CheckClass(nullptr, TPropHost::StaticClass());
    FAIL();
  } catch (const TQORError& e) {
    EXPECT_EQ(e.Message(), " ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TPropHost");
  }
  try {
    CheckClassOrNil(host, TIntfComp::StaticClass());
    FAIL();
  } catch (const TQORError& e) {
    // A component is shown as class and name joined by a point, so the message tells which
    // instance was wrong.
    EXPECT_EQ(e.Message(), " ... \"CheckClass\" ... TPropHost.Host1 ... \"is not\" ... TIntfComp");
  }
  try {
    CheckNil(nullptr);
    FAIL();
  } catch (const TQORError& e) {
    EXPECT_EQ(e.Message(), " ... \"CheckNil\" ... \"Slf = nil\"");
    EXPECT_TRUE(e.InheritsFrom("Exception"));
  }
  // The variable starts out filled, to show that a failed cast clears it and leaves no old pointer
  // behind.
  TObject* res = host;
  EXPECT_FALSE(TryAsClass(host, TIntfComp::StaticClass(), res));
  EXPECT_EQ(res, nullptr);
  EXPECT_TRUE(TryAsClass(host, TPropHost::StaticClass(), res));
  EXPECT_FALSE(IsOfClass(nullptr, TPropHost::StaticClass()));
  EXPECT_EQ(AsClassOrNil(host, TIntfComp::StaticClass()), nullptr);
  host->Free();
}

TEST(Checks, FormatErrorArgsRendersEachKind) {
  TPlainObj plain;
  std::string text = "txt";
  Variant v(12);
  // Most kinds are introduced by three dots, a boolean by two. So 5, true and null give " ... 5 ..
  // True ... nil".
  EXPECT_EQ(FormatErrorArgs({5, true, nullptr}), " ... 5 .. True ... nil");
  // Plain pointers and 64-bit integers are skipped without a trace, not even a separator. Wide
  // text and currency below are dropped in the same way.
  EXPECT_EQ(FormatErrorArgs({TVarRec::Pointer(&plain), std::int64_t(9), false}), " .. False");
  EXPECT_EQ(FormatErrorArgs({'c', text, 1.5, v}), " ... 'c' ... \"txt\" ... 1,5 ... 12");
  // An object that is no component has no name, which leaves the point after its class with
  // nothing behind it.
  EXPECT_EQ(FormatErrorArgs({static_cast<TObject*>(&plain), static_cast<TObject*>(nullptr)}),
            " ... TPlainObj. ... nil");
  EXPECT_EQ(FormatErrorArgs({u"wide", TVarRec::Currency(5)}), "");
  EXPECT_EQ(ErrorOf<TQORError>([&] { RaiseSysError({"x"}); }), " ... \"x\"");
}

TEST(IntfQueries, ComObjectLinkOwnersAndParents) {
  // The ownership chain is form, mid, leaf. Only the two ends implement ITestIntf, so a search
  // from leaf has to step over mid.
  auto* form = New<TIntfComp>(nullptr);
  auto* mid = New<TPropHost>(form);
  auto* leaf = New<TIntfComp>(mid);
  IPtr<ITestIntf> i;
  EXPECT_TRUE(GetIntf(leaf, i));
  // The failed query must also drop the reference that the call before it stored in i.
  EXPECT_FALSE(GetIntf(mid, i));
  EXPECT_FALSE(i);
  EXPECT_FALSE(GetIntfEx(nullptr, i));
  // FindOwnerIntf starts above the component; FindIntfInOwners with it.
  EXPECT_TRUE(FindIntfInOwners(leaf, i));
  void* p = nullptr;
  ASSERT_TRUE(FindOwnerIntf(leaf, ITestIntf::IID, &p));
  // The result is the form's interface and not the leaf's own, although the leaf supports it as
  // well.
  EXPECT_EQ(p, static_cast<ITestIntf*>(form));
  EXPECT_FALSE(FindOwnerIntf(form, ITestIntf::IID, &p));
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(ObjSupports(leaf, ITestIntf::IID));
  EXPECT_FALSE(ObjSupports(mid, ITestIntf::IID));
  EXPECT_TRUE(IntfSupports(static_cast<ITestIntf*>(leaf), IInterfaceComponentReference::IID));
  TObject* found = nullptr;
  EXPECT_TRUE(FindOwnerOfClass(leaf, TIntfComp::StaticClass(), found));
  EXPECT_EQ(found, form);
  found = nullptr;
  // The form is of the wanted class itself, yet only its owners are searched and it has none.
  EXPECT_FALSE(FindOwnerOfClass(form, TIntfComp::StaticClass(), found));
  EXPECT_EQ(found, nullptr);
  // GetIntfEx follows the com-object link of a component lacking the interface.
  mid->SetVCLComObject(static_cast<ITestIntf*>(leaf));
  ASSERT_TRUE(GetIntfEx(mid, i));
  EXPECT_EQ(i->Answer(), 42);
  void* q = nullptr;
  EXPECT_TRUE(QueryObjIntf(mid, ITestIntf::IID, &q));
  // The link and i both refer to leaf, which dies with form through mid. They are let go first,
  // while leaf still exists.
  mid->SetVCLComObject(nullptr);
  i = nullptr;
  form->Free();
}

// Keeps a cached owner or parent, and forgets it when that one goes, as a caller of the cache
// routines does in its Notification.
class TCachingChild : public TPanel {
  QOR_CLASS(TCachingChild, TPanel)
  using TPanel::TPanel;
  TObject* Cached = nullptr;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TPanel::Notification(AComponent, Operation);
    // Only the address is compared, so the test holds even though the sender is already being
    // destroyed. Other removals must leave the cache alone.
    if (Operation == opRemove && AComponent == Cached) Cached = nullptr;
  }
};

// The cached owner (two levels up) goes while the child lives on under its own owner.
TEST(IntfQueries, CachedOwnerIsClearedByFreeNotification) {
  auto* form = New<TIntfComp>(nullptr);
  auto* mid = New<TPropHost>(nullptr);
  auto* child = New<TCachingChild>(static_cast<TComponent*>(mid));
  // While mid has no owner there is no TIntfComp above the child, so the search fails. After
  // ChangeOwner it succeeds two levels up.
  EXPECT_FALSE(CacheOwnerOfClass(child, TIntfComp::StaticClass(), child->Cached));
  ChangeOwner(mid, form);
  EXPECT_EQ(mid->Owner(), form);
  EXPECT_TRUE(CacheOwnerOfClass(child, TIntfComp::StaticClass(), child->Cached));
  EXPECT_EQ(child->Cached, form);
  // Moving mid away keeps it and the child alive when form is freed. The child is then reached
  // only through the notification requested when form was cached.
  ChangeOwner(mid, nullptr);
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
  EXPECT_EQ(child->Cached, nullptr);
  mid->Free();  // and the child with it
}

// A child that leaves the owner it cached still hears of that owner's going.
TEST(IntfQueries, CachedOwnerIsClearedAfterTheChildLeftIt) {
  auto* form = New<TIntfComp>(nullptr);
  auto* child = New<TCachingChild>(static_cast<TComponent*>(form));
  EXPECT_TRUE(CacheOwnerOfClass(child, TIntfComp::StaticClass(), child->Cached));
  // Leaving the owner is not its destruction, so the cached pointer stays valid. The request for
  // notice has to outlast this step, or the pointer would dangle after form->Free.
  form->RemoveComponent(child);
  EXPECT_EQ(child->Cached, form) << "the cache is the caller's to drop";
  form->Free();
  EXPECT_EQ(child->Cached, nullptr);
  child->Free();
}

TEST(IntfQueries, CachedParentIsClearedByFreeNotification) {
  auto* outer = New<TPanel>(static_cast<TComponent*>(nullptr));
  auto* child = New<TCachingChild>(static_cast<TComponent*>(nullptr));
  child->SetParent(outer);
  EXPECT_TRUE(CacheParentOfClass(child, TPanel::StaticClass(), child->Cached));
  EXPECT_EQ(child->Cached, outer);
  // The child is detached first, so it outlives the panel and the clearing of its cache can be
  // observed.
  child->SetParent(nullptr);
  outer->Free();
  EXPECT_EQ(child->Cached, nullptr);
  child->Free();
}

// The parent chain: the search starts above the component, each parent is asked with GetIntfEx
// (its com-object link included), and the class search stops at the first match.
TEST(IntfQueries, ParentChainQueries) {
  auto* answering = New<TIntfComp>(nullptr);
  auto* top = New<TPanel>(static_cast<TComponent*>(nullptr));
  auto* middle = New<TPanel>(static_cast<TComponent*>(nullptr));
  auto* leaf = New<TEdit>(static_cast<TComponent*>(nullptr));
  middle->SetParent(top);
  leaf->SetParent(middle);
  // The interface is not on the panel itself but behind its link, three steps from leaf: middle,
  // top, answering.
  top->SetVCLComObject(static_cast<ITestIntf*>(answering));
  const struct {
    const char* name;
    TComponent* start;
    bool intf;
    TObject* ofClass;  // FindParentOfClass(TPanel)
  } cases[] = {
      {"leaf", leaf, true, middle},
      {"middle", middle, true, top},
      {"top", top, false, nullptr},  // not the component itself
      {"nil", nullptr, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A pointer that is not null at the start shows that a failed search writes null.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(FindParentIntf(c.start, ITestIntf::IID, &p), c.intf);
    EXPECT_EQ(p, c.intf ? static_cast<void*>(static_cast<ITestIntf*>(answering)) : nullptr);
    TObject* found = nullptr;
    EXPECT_EQ(FindParentOfClass(c.start, TPanel::StaticClass(), found), c.ofClass != nullptr);
    EXPECT_EQ(found, c.ofClass);
  }
  // The chain does hold the interface, yet with no place to store it the answer is false.
  EXPECT_FALSE(FindParentIntf(leaf, ITestIntf::IID, nullptr));
  // The link is cut before answering is freed, and the controls go from the leaf upwards, so no
  // Free meets a control that went with its parent.
  top->SetVCLComObject(nullptr);
  leaf->Free();
  middle->Free();
  top->Free();
  answering->Free();
}

TEST(Properties, ByNameNeverRaiseAndCheckRanges) {
  auto* host = New<TPropHost>(nullptr);
  auto* other = New<TIntfComp>(nullptr);
  // Property names are matched without regard to case.
  EXPECT_TRUE(SetOrdPropByName("count", host, 12));
  EXPECT_EQ(GetOrdPropByName("Count", host), 12);
  // The value 2 to the power 40 does not fit 32 bits, so a narrowing on the way would show.
  EXPECT_TRUE(SetOrdPropByName("Big", host, std::int64_t(1) << 40));
  EXPECT_EQ(host->Big, std::int64_t(1) << 40);
  // A byte ends at 255. The value is refused as a whole rather than cut to 300 - 256 = 44.
  EXPECT_FALSE(SetOrdPropByName("Small", host, 300));  // outside a byte: nothing stored
  EXPECT_EQ(host->Small, 0);
  // The bounds of an enum are checked like those of a number: 7 lies beyond the last value, 2 is
  // ckBlue.
  EXPECT_FALSE(SetOrdPropByName("Kind", host, 7));
  EXPECT_TRUE(SetOrdPropByName("Kind", host, 2));
  EXPECT_EQ(host->Kind, ckBlue);
  EXPECT_FALSE(SetOrdPropByName("Caption", host, 1));
  EXPECT_FALSE(SetOrdPropByName("Missing", host, 1));
  EXPECT_FALSE(SetOrdPropByName("Count", nullptr, 1));
  EXPECT_FALSE(SetOrdPropByName("Link", host, 1));  // a number is no reference
  EXPECT_EQ(GetOrdPropByName("Caption", host), 0);

  // Text that is no number counts as 0 and still reports success; Count falls from 12 to 0. A true
  // result therefore does not prove that the text was numeric.
  EXPECT_TRUE(SetPropFromText("Count", host, "abc"));
  EXPECT_EQ(host->Count, 0);
  EXPECT_TRUE(SetPropFromText("Count", host, "17"));
  EXPECT_EQ(host->Count, 17);
  EXPECT_TRUE(SetPropFromText("Big", host, "9000000000"));
  EXPECT_EQ(host->Big, 9000000000ll);
  // The number is valid but too large for a byte, and that is refused, unlike the text that is no
  // number at all.
  EXPECT_FALSE(SetPropFromText("Small", host, "999"));
  EXPECT_TRUE(SetPropFromText("Caption", host, "Заголовок"));
  EXPECT_EQ(GetStrPropByName("caption", host), "Заголовок");
  EXPECT_EQ(GetStrPropByName("Count", host), "");
  EXPECT_FALSE(SetPropFromText("OnClick", host, "x"));
  EXPECT_TRUE(SetStrPropByName("Name", host, "Renamed"));
  EXPECT_EQ(host->Name(), "Renamed");
  EXPECT_FALSE(SetStrPropByName("Count", host, "1"));

  // Both parts are filled beforehand, to show that reading an unassigned event clears them.
  TMethod m{reinterpret_cast<void*>(1), host};
  GetMethodPropByName("OnClick", host, m);
  EXPECT_EQ(m, TMethod{});
  EXPECT_TRUE(SetMethodPropByParts("OnClick", host, host, host->MethodAddress("Click")));
  GetMethodPropByName("OnClick", host, m);
  EXPECT_EQ(m.Code, host->MethodAddress("Click"));
  // The signature of the method is compared with that of the event, since a call through the wrong
  // shape would pass wrong arguments.
  EXPECT_FALSE(SetMethodPropByParts("OnClick", host, host, host->MethodAddress("Other")));  // another shape
  EXPECT_FALSE(SetMethodPropByName("Count", host, m));

  EXPECT_TRUE(SetObjectPropByName("Link", host, other));
  EXPECT_EQ(GetObjectPropByName("Link", host, TComponent::StaticClass()), other);
  // The class asked for is compared with the declared type of the property, not with the object it
  // holds. Link is declared TComponent, so asking for TIntfComp fails although other is one.
  EXPECT_EQ(GetObjectPropByName("Link", host, TIntfComp::StaticClass()), nullptr);  // declared TComponent
  // Null is refused, so this routine cannot be used to clear a reference. Neither refusal disturbs
  // the stored object.
  EXPECT_FALSE(SetObjectPropByName("Link", host, nullptr));
  TPlainObj plain;
  EXPECT_FALSE(SetObjectPropByName("Link", host, &plain));
  EXPECT_EQ(host->Link, other);
  // Reading a reference as a number gives its address, while writing one as a number was refused
  // above.
  EXPECT_EQ(GetOrdPropByName("Link", host), std::int64_t(reinterpret_cast<std::intptr_t>(other)));
  host->Free();
  other->Free();
}

TEST(Components, DescribeFindByPathAndFreeThroughAnInterface) {
  auto* form = New<TPropHost>(nullptr);
  form->SetName("MainForm");
  auto* btn = New<TPropHost>(form);
  btn->SetName("Btn");
  EXPECT_EQ(DescribeComponent("", "", btn), "Btn: TPropHost");
  btn->Caption = "OK";
  EXPECT_EQ(DescribeComponent("", "", btn), "Btn: TPropHost // OK");
  // A name and caption passed in take precedence over the component's own "Btn" and "OK".
  EXPECT_EQ(DescribeComponent("N", "C", btn), "N: TPropHost // C");
  EXPECT_EQ(DescribeComponent("", "", nullptr), "");
  TPlainObj plain;
  EXPECT_EQ(DescribeComponent("", "", &plain), "TPlainObj");

  // With no root given, the first part of a path is resolved through this callback and the rest
  // through owned components. The lambda holds form, so it is unregistered before form is freed.
  int handle = RegisterFindGlobalComponentProc([form](const std::string& n) -> TComponent* {
    return SameText(n, "MainForm") ? form : nullptr;
  });
  EXPECT_EQ(FindComponentByPath(nullptr, "MainForm.Btn"), btn);
  EXPECT_EQ(FindComponentByPath(nullptr, "Other.Btn"), nullptr);
  EXPECT_EQ(FindComponentByPath(form, "btn"), btn);
  // Without a root "Btn" is taken as a global name, and the callback knows only MainForm.
  EXPECT_EQ(FindComponentByPath(nullptr, "Btn"), nullptr);
  UnregisterFindGlobalComponentProc(handle);

  IPtr<IInterface> intf = static_cast<IInterfaceComponentReference*>(btn);
  FreeIntfComponent(intf);
  // The reference is cleared together with the component, so its later release does not touch
  // freed memory. The component has also left form's list, and form->Free will not destroy it a
  // second time.
  EXPECT_FALSE(intf);
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
}

TEST(ValueText, DisplayTextByType) {
  struct Case {
    Variant v;
    std::string text, plain;
  };
  // Doubles show six decimals, singles three and currency two, while plain keeps the shortest
  // text. Currency is held in ten-thousandths: 12345000 / 10000 = 1234.5. In a date the whole part
  // counts days and the fraction the time of day, so 45000.75 is 15.03.2023 at 0.75 * 24 = 18
  // hours. A value below one day shows only its time, a whole day only its date.
  const Case cases[] = {
      {Variant(), " ", "-"},
      {Null(), " ", "-"},
      {Variant(1234567), "1234567", "1234567"},
      {Variant(std::int64_t(-5)), "-5", "-5"},
      {Variant(1234.5), "1 234,500000", "1234,5"},
      {Variant(2.5f), "2,500", "2,5"},
      // A single that binary cannot hold exactly: its own shortest text, not its double widening.
      {Variant(0.1f), "0,100", "0,1"},
      {Variant(1.0000001f), "1,000", "1,0000001"},
      {Variant::Currency(12345000), "1 234,50", "1234,5"},
      {Variant::FromDateTime(0.5), "12:00:00", "-"},
      {Variant::FromDateTime(0.0), "00:00:00", "-"},
      {Variant::FromDateTime(45000.0), "15.03.2023", "-"},
      {Variant::FromDateTime(45000.75), "15.03.2023 18:00:00", "-"},
      {Variant("abc"), "'abc'", "-"},
      {Variant(true), "Да!", "-"},
      {Variant(false), "Нет!", "-"},
      {Variant::FromError(3), "(VError)", "-"},
      {Variant(std::uint8_t(3)), "3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The dash marks a string left untouched. It survives for dates, texts, booleans and errors,
    // which have no numeric text.
    std::string plain = "-";
    EXPECT_EQ(VarToDisplayText(c.v, plain, "'"), c.text);
    EXPECT_EQ(plain, c.plain);
  }
  EXPECT_EQ(VarToDisplayTextPlain(Variant("x"), "\""), "\"x\"");
}

TEST(ValueText, SqlTextUsesAPointAndNoQuotes) {
  EXPECT_EQ(VarToSQLText(Variant(true)), "1");
  EXPECT_EQ(VarToSQLText(Variant(false)), "0");
  EXPECT_EQ(VarToSQLText(Variant(3.5)), "3.5");
  EXPECT_EQ(VarToSQLText(Variant(3.5f)), "3.5");
  // The single is written with its own shortest digits; widened to a double it would read
  // 0.10000000149011612.
  EXPECT_EQ(VarToSQLText(Variant(0.1f)), "0.1");
  EXPECT_EQ(VarToSQLText(Variant(1.0000001f)), "1.0000001");
  EXPECT_EQ(VarToSQLText(Variant(-3.4e38f)), "-3.4E38");
  EXPECT_EQ(VarToSQLText(Variant(1234567.25)), "1234567.25");
  // Stored as ten-thousandths, 15000 is 1.5, and the point is used whatever the decimal separator
  // of the display is.
  EXPECT_EQ(VarToSQLText(Variant::Currency(15000)), "1.5");
  EXPECT_EQ(VarToSQLText(Variant::FromDateTime(45000.75)), "2023-03-15 18:00:00");
  EXPECT_EQ(VarToSQLText(Null()), "");
  // The inner apostrophe is not doubled either, so a caller building a literal has to quote the
  // text itself, for instance with QuoteText.
  EXPECT_EQ(VarToSQLText(Variant("it's")), "it's");
  EXPECT_EQ(VarToSQLText(Variant(42)), "42");
}

TEST(ValueText, QuoteTextDoublesInnerQuotes) {
  EXPECT_EQ(QuoteText("it's", '\'', false), "'it''s'");
  // The flag turns a backquote into an apostrophe before the doubling, so a`b ends as a''b between
  // its quotes.
  EXPECT_EQ(QuoteText("a`b", '\'', true), "'a''b'");
  EXPECT_EQ(QuoteText("a`b", '\'', false), "'a`b'");
  EXPECT_EQ(QuoteText("say \"hi\"", '"', false), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(QuoteText("", '\'', false), "''");
}

TEST(VariantArrays, ItemsAndEquality) {
  // The array runs from 1 to 3, but items are addressed from 0: item 0 is element 1, and -1 means
  // the last one. Item 3 would be element 4 and raises.
  Variant arr = VarArrayCreate({1, 3}, varVariant);
  arr.Put(1, Variant(10));
  arr.Put(2, Variant(20));
  arr.Put(3, Variant(30));
  EXPECT_EQ(VarItemCount(arr), 3);
  EXPECT_EQ(GetVarItem(arr, 0).AsInteger(), 10);
  EXPECT_EQ(GetVarItem(arr, -1).AsInteger(), 30);
  EXPECT_EQ(ErrorOf<EVariantError>([&] { GetVarItem(arr, 3); }), "Variant or safe array index out of bounds");
  // A value that is no array behaves as a list of one, reachable as item 0 or -1.
  EXPECT_EQ(VarItemCount(Variant(5)), 1);
  EXPECT_EQ(GetVarItem(Variant(5), -1).AsInteger(), 5);
  EXPECT_EQ(ErrorOf<EVariantError>([] { GetVarItem(Variant(5), 1); }), "Variant index out of bounds (1)");

  EXPECT_TRUE(VarsEqual(Variant(1), Variant("1")));
  EXPECT_FALSE(VarsEqual(Variant(1), Variant("2")));
  // Arrays are equal when their counts agree and their items match in order. Items are compared by
  // value, so "20" equals 20, and a different lower bound does not matter.
  EXPECT_TRUE(VarArraysEqual(VarArrayOf({Variant(10), Variant("20"), Variant(30)}), arr));
  EXPECT_FALSE(VarArraysEqual(VarArrayOf({Variant(10), Variant(20)}), arr));
  EXPECT_TRUE(VarsEqual(Null(), Null()));
  // Null equals only another null here and is not taken for zero.
  EXPECT_FALSE(VarsEqual(Null(), Variant(0)));
}

TEST(VariantArrays, FieldTypeOfAVariantType) {
  const std::pair<TVarType, TFieldType> cases[] = {
      {varSmallint, ftSmallint}, {varShortInt, ftSmallint}, {varByte, ftSmallint}, {varInteger, ftInteger},
      {varWord, ftInteger},      {varSingle, ftFloat},      {varDouble, ftFloat},  {varLongWord, ftFloat},
      {varQWord, ftFloat},       {varCurrency, ftBCD},      {varDate, ftDateTime}, {varOleStr, ftString},
      {varString, ftString},     {varBoolean, ftBoolean},   {varInt64, ftLargeint}, {varNull, ftUnknown},
      {varVariant, ftUnknown}};
  // Unsigned types go to a wider field: a word reaches 65535, past a signed 16-bit field, and
  // becomes ftInteger. A long word passes the signed 32-bit range and becomes ftFloat. Types
  // without a matching column give ftUnknown.
  for (auto [vt, ft] : cases) EXPECT_EQ(VarTypeToDataType(vt), ft) << vt;
}

TEST(SmallUtilities, TextsDatesColoursAndReferences) {
  TStringList lines;
  lines.SetText("a\nb\nc\n");
  // The last argument limits the number of lines: 0 joins all, 2 the first two, and a limit beyond
  // the count does no harm.
  EXPECT_EQ(JoinStrings(&lines, ",", 0), "a,b,c");
  EXPECT_EQ(JoinStrings(&lines, ",", 2), "a,b");
  EXPECT_EQ(JoinStrings(&lines, ",", 9), "a,b,c");
  TStringList empty;
  EXPECT_EQ(JoinStrings(&empty, ",", 1), "");
  // Only the last extension goes, and a point in a directory name does not count as one.
  EXPECT_EQ(StripFileExt("report.txt.txt"), "report.txt");
  EXPECT_EQ(StripFileExt("dir.d/name"), "dir.d/name");
  EXPECT_EQ(LighterColor(0x808080), 0xBFBFBF);
  EXPECT_EQ(DarkerColor(0x808080), 0x414141);
  EXPECT_EQ(LighterColor(0xFFFFFF), 0xFFFFFF);
  EXPECT_EQ(LighterColor(0), 0);
  {
    // A system colour works on the theme's RGB value, not on its index.
    const TColor saved = GetSysColor(15);
    // Slot 15 is the one clBtnFace reads. The change affects the whole process, so the old colour
    // is put back after the checks.
    SetSysColor(15, 0x808080);
    EXPECT_EQ(LighterColor(clBtnFace), 0xBFBFBF);
    EXPECT_EQ(DarkerColor(clBtnFace), 0x414141);
    SetSysColor(15, saved);
  }
  EXPECT_EQ(IntMin(3, -2), -2);
  EXPECT_EQ(IntMax(3, -2), 3);
  EXPECT_EQ(PCharToText(nullptr), "");

  auto* obj = New<TPlainObj>();
  std::string key = ObjToStr(obj);
  // The text is the address in decimal, and StrToObj turns it back without checking that an object
  // still lives there. It may be used only while the object exists.
  EXPECT_EQ(key, std::to_string(reinterpret_cast<std::uintptr_t>(obj)));
  EXPECT_EQ(StrToObj(key), obj);
  // This is 2 to the power 64 minus 1, the largest 64-bit address; parsing through a signed type
  // would fail on it.
  EXPECT_EQ(StrToPtr("18446744073709551615"), reinterpret_cast<void*>(~std::uintptr_t(0)));
  EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToObj("12x"); }), "'12x' is not a valid integer value");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToPtr(""); }), "'' is not a valid integer value");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToPtr("-1"); }), "'-1' is not a valid integer value");
  obj->Free();

  EXPECT_EQ(LocalizeDateTimeFormat("dd.mm.yyyy hh:nn"), "dd.mm.yyyy hh:nn");
  // FormatSettings is global and read by the date routines, so a copy is kept and restored at the
  // end.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DateSeparator = '/';
  FormatSettings.TimeSeparator = '-';
  // The point and colon of the pattern stand for the separators in force: "." becomes "/" and ":"
  // becomes "-".
  EXPECT_EQ(LocalizeDateTimeFormat("dd.mm hh:nn"), "dd/mm hh-nn");
  EXPECT_EQ(FormatDateTimeLocal("dd.mm.yyyy", 45000.0), "15/03/2023");
  // Positions count from 1, so 0 is free to mean that no separator was found.
  EXPECT_EQ(DateSeparatorPos("15/03"), 3u);
  EXPECT_EQ(TimeSeparatorPos("1503"), 0u);
  FormatSettings = saved;
}

TEST(SmallUtilities, FileRoutinesReportErrorsAsText) {
  // The process id keeps runs at the same time out of each other's directory.
  std::string dir = IncludeTrailingPathDelimiter(GetTempDir()) + "qor_core_sys_" + std::to_string(GetProcessID());
  ForceDirectories(dir);
  std::string err = "x";
  // The string is filled beforehand to show that success empties it. Failure is reported through
  // it alone, without an exception.
  SaveTextToFile(dir + "/a.txt", "один\nдва\n", err);
  EXPECT_EQ(err, "");
  TStringList list;
  LoadStringsFromFile(&list, dir + "/a.txt", err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(1), "два");
  LoadStringsFromFile(&list, dir + "/missing.txt", err);
  EXPECT_NE(err, "");
  // Missing directories are not created by the save, so this has to end in an error text.
  SaveTextToFile(dir + "/no/such/dir/a.txt", "x", err);
  EXPECT_NE(err, "");
  DeleteFile(dir + "/a.txt");
  RemoveDir(dir);
}

TEST(SmallUtilities, RegisterClassOnceKeepsTheFirst) {
  RegisterClassOnce(TPropHost::StaticClass());
  // A repeated call has to pass quietly and leave the first registration in place.
  RegisterClassOnce(TPropHost::StaticClass());
  EXPECT_EQ(GetClass("TPropHost"), TPropHost::StaticClass());
  // The registry is shared by the whole process, so the entry is taken out again for the sake of
  // other tests.
  UnRegisterClass(TPropHost::StaticClass());
}

}  // namespace
}  // namespace qor::test
