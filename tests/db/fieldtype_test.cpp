#include <gtest/gtest.h>

#include "platform/db/fieldtype.h"

namespace qor {
namespace {

TEST(FieldType, ClassicOrdinalsNamesAndBasicKinds) {
  struct Case { TFieldType t; int ordinal; const char* name; TFieldType kind; } cases[] = {
      {ftUnknown, 0, "ftUnknown", ftString},     {ftString, 1, "ftString", ftString},
      {ftSmallint, 2, "ftSmallint", ftInteger},  {ftBoolean, 5, "ftBoolean", ftBoolean},
      {ftCurrency, 7, "ftCurrency", ftFloat},    {ftDate, 9, "ftDate", ftDateTime},
      {ftAutoInc, 14, "ftAutoInc", ftInteger},   {ftMemo, 16, "ftMemo", ftString},
      {ftWideString, 24, "ftWideString", ftString}, {ftLargeint, 25, "ftLargeint", ftInteger},
      {ftVariant, 32, "ftVariant", ftVariant},   {ftGuid, 35, "ftGuid", ftString},
      {ftTimeStamp, 36, "ftTimeStamp", ftDateTime}, {ftFMTBcd, 37, "ftFMTBcd", ftFloat},
      {ftWideMemo, 39, "ftWideMemo", ftString},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int(c.t), c.ordinal) << c.name;
    EXPECT_STREQ(FieldTypeName(c.t), c.name);
    EXPECT_EQ(FieldTypeKind(c.t), c.kind) << c.name;
  }
  EXPECT_STREQ(FieldTypeName(TFieldType(200)), "ftUnknown");
}

}  // namespace
}  // namespace qor
