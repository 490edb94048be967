#include <gtest/gtest.h>

#include "reports/language/dalvostr.h"

namespace qor {
namespace {

TEST(DStr, CrossesTheBoundaryInWindows1251) {
  DStr d = ToDStr("Отчёт №1");
  EXPECT_EQ(d.size(), 8u);  // one byte a character
  EXPECT_EQ(static_cast<unsigned char>(d[0]), 0xCE);  // О
  EXPECT_EQ(static_cast<unsigned char>(d[3]), 0xB8);  // ё
  EXPECT_EQ(static_cast<unsigned char>(d[6]), 0xB9);  // №
  EXPECT_EQ(FromDStr(d), "Отчёт №1");
  EXPECT_EQ(ToDStr("日本"), "??");
}

}  // namespace
}  // namespace qor
