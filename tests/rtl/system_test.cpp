/*
 * Tests GUID text conversion, weak references that read nil once their target is destroyed, and
 * the class-name chain that runtime exceptions report.
 */
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/system.h"

namespace qor {
namespace {

TEST(GUID, ParsesAndPrintsTheClassicText) {
  constexpr TGUID g = TGUID::Parse("{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(g.D1, 0x00020400u);
  EXPECT_EQ(g.D4[0], 0xC0);
  EXPECT_EQ(g.D4[7], 0x46);
  EXPECT_EQ(g.ToString(), "{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(StringToGUID("{00020400-0000-0000-c000-000000000046}"), g);
  // The last group holds 11 hex digits instead of 12, so a text one digit short raises.
  EXPECT_THROW(StringToGUID("{00020400-0000-0000-C000-00000000004}"), EConvertError);
  EXPECT_THROW(StringToGUID("not a guid"), EConvertError);
}

struct Target : TWeakTarget {};

TEST(WeakRef, ReadsNilOnceTheTargetIsGone) {
  auto* t = new Target;
  EXPECT_FALSE(t->IsWatched());
  TWeakRef a(t);
  TWeakRef b = a;
  EXPECT_EQ(a.Get(), t);
  EXPECT_TRUE(t->IsWatched());
  delete t;
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
  // IsBound tells a reference whose target has died from one that was bound to nothing, although
  // Get returns nil for both.
  EXPECT_TRUE(a.IsBound());
  TWeakRef none;
  EXPECT_FALSE(none.IsBound());
  EXPECT_EQ(TWeakRef(nullptr).Get(), nullptr);
}

TEST(Exceptions, KnowTheirClassChain) {
  EDivByZero e("Division by zero");
  EXPECT_STREQ(e.ClassName(), "EDivByZero");
  EXPECT_TRUE(e.InheritsFrom("EIntError"));
  EXPECT_TRUE(e.InheritsFrom("exception"));
  // EIntError and EMathError are separate branches of the chain.
  EXPECT_FALSE(e.InheritsFrom("EMathError"));
  EXPECT_EQ(e.Message(), "Division by zero");
  EXPECT_THROW(Abort(), EAbort);
}

}  // namespace
}  // namespace qor
