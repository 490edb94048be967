#include <gtest/gtest.h>

#include "reports/output/qordalvo_styles.h"

namespace qor {
namespace {

TEST(TextSizesOffscreen, MeasuresRealWidthsOfTheEnginesBytes) {
  TAutoFree<TTextSizes> t(New<TTextSizes>());
  ASSERT_TRUE(t->CanMeasure());
  TTextSize* e = t->FindTextSize("DejaVu Sans", 20, {}, false, false);
  const DStr zhe = ToDStr("Ж");
  ASSERT_EQ(zhe.size(), 1u);
  const int wide = e->Widths[static_cast<unsigned char>(zhe[0])];
  const int narrow = e->Widths[static_cast<unsigned char>('i')];
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, narrow);
  EXPECT_EQ(wide % 20, 0);  // advance widths ×20
  EXPECT_GT(e->Height, 0);
  // A larger size of the same font measures wider.
  TTextSize* big = t->FindTextSize("DejaVu Sans", 40, {}, false, false);
  EXPECT_GT(big->Widths[static_cast<unsigned char>('i')], narrow);
  // Name-only entries are not measured.
  EXPECT_EQ(t->FindTextSizeByName("DejaVu Sans")->Widths[static_cast<unsigned char>('i')], 0);
}

}  // namespace
}  // namespace qor
