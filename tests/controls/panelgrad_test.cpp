#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/panelgrad.h"
#include "controls/qorutilslib.h"
#include "controls/radiogroupex.h"
#include "controls/selectbox.h"
#include "core/qorsys.h"
#include "platform/classes/streams.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"
#include "platform/widgets/qt/testing.h"

namespace qor {
namespace {

TEST(GradientColor, EdgeCases) {
  // Count 0: Color1 as given, even a system colour.
  EXPECT_EQ(GradientColor(clBtnFace, clBlack, 0, 3, 50), clBtnFace);
  struct Case {
    TColor c1, c2;
    int count, pos, density;
    TColor want;
  } cases[] = {
      {0x000000, 0x0000FF, 10, 5, 50, 0x00007F},  // linear
      {0x000000, 0x0000FF, 10, 5, 75, 0x000033},  // position 2
      {0x000000, 0x0000FF, 10, 5, 25, 0x0000CC},  // position 8
      {RGB(200, 0, 0), RGB(0, 0, 0), 3, 1, 50, RGB(134, 0, 0)},  // cut toward zero
      {0x000000, 0xFFFFFF, 10, 10, 75, 0xFFFFFF},
      {0x000000, 0xFFFFFF, 10, 0, 25, 0x000000},
      // Out of 0..100 the density is clamped: no infinite or undefined step.
      {0x000000, 0x0000FF, 10, 5, -20, 0x0000FF},
      {0x000000, 0x0000FF, 10, 5, 127, 0x000000},
      {0x000000, 0x0000FF, 100000, 50000, 100, 0x000000},  // 100000^100 is no finite number
  };
  for (const Case& c : cases)
    EXPECT_EQ(GradientColor(c.c1, c.c2, c.count, c.pos, c.density), c.want)
        << c.count << " " << c.pos << " " << c.density;
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(GradientColor(clBlack, clWhite, 10, i, 100), clBlack) << i;
    EXPECT_EQ(GradientColor(clBlack, clWhite, 10, i, 0), clWhite) << i;
  }
}

TEST(LightenColor, ClampsEachChannel) {
  EXPECT_EQ(LightenColor(0x102030, 240), 0xFFFFFF);
  EXPECT_EQ(LightenColor(0x102030, -32), 0x000010);
  EXPECT_EQ(LightenColor(0x7F102030, 0), 0x102030);
}

// The fills drawn into an image: each pixel's red channel divided by 10 is a digit, '.' is the
// untouched background. Color2's red is chosen so that a linear step i gives red 10 × i.
constexpr TColor Back = RGB(0, 255, 0);

std::vector<std::string> Draw(TGradientKind kind, TRect r, int red2, int w = 8, int h = 7, bool rect = false) {
  TAutoFree<TBitmap> bmp(New<TBitmap>());
  bmp->SetSize(w, h);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(Back);
  c->FillRect(0, 0, w, h);
  c->Pen()->SetColor(RGB(1, 2, 3));
  if (rect) GradientRect(c, r, RGB(0, 0, 0), RGB(red2, 0, 0), kind, 50);
  else GradientFill(c, r, RGB(0, 0, 0), RGB(red2, 0, 0), kind, 50);
  EXPECT_EQ(c->Pen()->Color(), RGB(1, 2, 3)) << "the pen colour is restored";
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      TColor p = c->Pixel(x, y);
      row += p == Back ? '.' : char('0' + GetRValue(p) / 10);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Join(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

TEST(GradientFill, PixelTables) {
  // The rectangle (1, 1, 5, 4): W 4, H 3, its right and bottom coordinates included.
  const TRect r{1, 1, 5, 4};
  struct Case {
    TGradientKind kind;
    int red2;
    std::vector<std::string> want;
  } cases[] = {
      {gkHorizontal, 40,
       {"........", ".01234..", ".01234..", ".01234..", ".01234..", "........", "........"}},
      {gkVertical, 30,
       {"........", ".0000...", ".1111...", ".2222...", ".3333...", "........", "........"}},
      {gkRightDown, 70,
       {"........", ".01234..", ".12345..", ".23456..", ".34567..", "........", "........"}},
      {gkRightUp, 70,
       {"........", ".34567..", ".23456..", ".12345..", ".01234..", "........", "........"}},
      {gkCenterSquare, 10,
       {"........", ".00000..", ".01110..", ".01110..", ".00000..", "........", "........"}},
      {gkDiagRightDown, 30,
       {"........", ".33210..", ".23321..", ".12332..", ".01233..", "........", "........"}},
      {gkDiagRightUp, 30,
       {"........", ".01233..", ".12332..", ".23321..", ".33210..", "........", "........"}},
      {gkCornerLeftTop, 30,
       {"........", ".00000..", ".01111..", ".01222..", ".01233..", "........", "........"}},
      {gkCornerRightTop, 30,
       {"........", ".00000..", ".11110..", ".22210..", ".33210..", "........", "........"}},
      {gkCornerRightBottom, 30,
       {"........", ".33210..", ".22210..", ".11110..", ".00000..", "........", "........"}},
      {gkCornerLeftBottom, 30,
       {"........", ".01233..", ".01222..", ".01111..", ".00000..", "........", "........"}},
  };
  for (const Case& c : cases) {
    auto got = Draw(c.kind, r, c.red2);
    EXPECT_EQ(Join(got), Join(c.want)) << "kind " << int(c.kind);
  }
}

TEST(GradientRect, SplitKindsAndPlainFills) {
  // gkCenterHor on (0, 0, 10, 4): columns 0..5 from Color1 to Color2 (count 5), 6..10 back (count 4,
  // the second half's density mirrored).
  EXPECT_EQ(Join(Draw(gkCenterHor, TRect{0, 0, 10, 4}, 50, 12, 6, true)),
            Join({"01234553210.", "01234553210.", "01234553210.", "01234553210.", "01234553210.", "............"}));
  EXPECT_EQ(Join(Draw(gkCenterVer, TRect{0, 0, 3, 6}, 30, 4, 8, true)),
            Join({"000.", "111.", "222.", "333.", "333.", "111.", "000.", "...."}));
    // Four quarters: the left ones from Color1 in their outer corners, the right ones mirrored back.
  EXPECT_EQ(Join(Draw(gkCenterRhomb, TRect{0, 0, 6, 6}, 60, 8, 8, true)),
            Join({"0123210.", "1234321.", "2345432.", "3456643.", "2346643.", "1234431.", "0123310.", "........"}));
  // gkNone fills with the brush the canvas has, right and bottom edges excluded; so do equal colours.
  TAutoFree<TBitmap> bmp(New<TBitmap>());
  bmp->SetSize(6, 6);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(Back);
  c->FillRect(0, 0, 6, 6);
  c->Brush()->SetColor(RGB(9, 9, 9));
  GradientRect(c, TRect{1, 1, 4, 4}, clRed, clBlue, gkNone, 50);
  EXPECT_EQ(c->Pixel(3, 3), RGB(9, 9, 9));
  EXPECT_EQ(c->Pixel(4, 4), Back);
  GradientRect(c, TRect{0, 0, 2, 2}, clYellow, clYellow, gkHorizontal, 50);
  EXPECT_EQ(c->Pixel(1, 1), clYellow);
  EXPECT_EQ(c->Pixel(2, 2), RGB(9, 9, 9));
  EXPECT_EQ(c->Brush()->Color(), clYellow);
  // GradientFill with equal colours includes the right and bottom edges.
  GradientFill(c, TRect{3, 3, 4, 4}, clAqua, clAqua, gkVertical, 50);
  EXPECT_EQ(c->Pixel(4, 4), clAqua);
  EXPECT_EQ(c->Pixel(5, 5), Back);
}

}  // namespace
}  // namespace qor
