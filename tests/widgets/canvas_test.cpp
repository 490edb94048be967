#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"

namespace qor {
namespace {

// A white bitmap to draw on, read back pixel by pixel.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp = New<TBitmap>();
    bmp->SetSize(40, 30);
    c = bmp->Canvas();
  }
  void TearDown() override { bmp->Free(); }

  // Pixels of colour col inside r (all pixels when r is the whole image).
  int Count(TColor col, TRect r = Rect(0, 0, 40, 30)) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (c->Pixel(x, y) == col) ++n;
    return n;
  }
  // Pixels that are not white inside r.
  int Ink(TRect r) {
    return r.Width() * r.Height() - Count(clWhite, r);
  }

  TBitmap* bmp = nullptr;
  TCanvas* c = nullptr;
};

TEST_F(CanvasTest, LineToLeavesOutTheEndPointAndMovesThePen) {
  struct Case {
    TPoint From, To;
    std::vector<TPoint> Drawn;
    TPoint NotDrawn;
  };
  const Case cases[] = {
      {{2, 2}, {6, 2}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}, {6, 2}},
      {{6, 9}, {2, 9}, {{6, 9}, {5, 9}, {3, 9}}, {2, 9}},
      {{10, 1}, {10, 5}, {{10, 1}, {10, 4}}, {10, 5}},
      {{14, 8}, {14, 3}, {{14, 8}, {14, 4}}, {14, 3}},
      {{20, 1}, {24, 5}, {{20, 1}, {21, 2}, {23, 4}}, {24, 5}},
  };
  for (const Case& k : cases) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 30));
    c->Pen()->SetColor(clRed);
    c->MoveTo(k.From.X, k.From.Y);
    c->LineTo(k.To.X, k.To.Y);
    for (TPoint p : k.Drawn) EXPECT_EQ(c->Pixel(p.X, p.Y), clRed) << p.X << "," << p.Y;
    EXPECT_EQ(c->Pixel(k.NotDrawn.X, k.NotDrawn.Y), clWhite) << "end point " << k.To.X << "," << k.To.Y;
    EXPECT_EQ(c->PenPos(), k.To);
    EXPECT_EQ(Count(clRed), int(std::max(std::abs(k.To.X - k.From.X), std::abs(k.To.Y - k.From.Y))));
  }
}

TEST_F(CanvasTest, ConsecutiveLinesMeetWithoutGapOrOverlap) {
  // Grid lines and gradients rely on each LineTo starting where the last one stopped short.
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetMode(pmXor);  // an overlap would cancel itself out
  c->Pen()->SetColor(clWhite);
  c->MoveTo(1, 1);
  c->LineTo(10, 1);
  c->LineTo(10, 10);
  c->LineTo(1, 10);
  c->LineTo(1, 1);
  EXPECT_EQ(Count(clBlack), 36);
}

TEST_F(CanvasTest, FillRectCoversLeftTopUpToRightBottomExclusive) {
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(3, 4, 8, 6));
  EXPECT_EQ(Count(clBlue), 5 * 2);
  EXPECT_EQ(c->Pixel(3, 4), clBlue);
  EXPECT_EQ(c->Pixel(7, 5), clBlue);
  EXPECT_EQ(c->Pixel(8, 5), clWhite);
  EXPECT_EQ(c->Pixel(7, 6), clWhite);

  c->Brush()->SetStyle(bsClear);
  c->FillRect(Rect(20, 20, 30, 30));
  EXPECT_EQ(Ink(Rect(20, 20, 30, 30)), 0);
  // A colour makes a clear brush solid again.
  c->Brush()->SetColor(clLime);
  EXPECT_EQ(c->Brush()->Style(), bsSolid);
}

TEST_F(CanvasTest, NarrowFillsAndLinesKeepInsideTheClipAndTheImage) {
  // Narrow solid fills and one-pixel lines are written into the image's pixels directly: they
  // must stop at its edges and at the clip as Qt's own fill does.
  struct Case {
    const char* Name;
    TRect Clip;  // empty: none
    std::function<void()> Draw;
    int Red;
  };
  const Case cases[] = {
      {"fill over the top left corner", {}, [&] { c->FillRect(Rect(-5, -5, 3, 4)); }, 3 * 4},
      {"fill over the bottom right corner", {}, [&] { c->FillRect(Rect(35, 25, 50, 40)); }, 5 * 5},
      {"fill across the clip", Rect(10, 10, 20, 20), [&] { c->FillRect(Rect(5, 12, 25, 14)); }, 10 * 2},
      {"upright fill through the clip", Rect(10, 10, 20, 20), [&] { c->FillRect(Rect(15, 0, 16, 30)); }, 10},
      {"level line through the clip", Rect(0, 0, 20, 30), [&] { c->MoveTo(-3, 15); c->LineTo(50, 15); }, 20},
      {"upright line past both edges", {}, [&] { c->MoveTo(39, -10); c->LineTo(39, 40); }, 30},
      {"upright line outside the image", {}, [&] { c->MoveTo(45, 0); c->LineTo(45, 30); }, 0},
  };
  for (const Case& k : cases) {
    c->SetClipRect(TRect{});
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 30));
    c->SetClipRect(k.Clip);
    c->Brush()->SetColor(clRed);
    c->Pen()->SetColor(clRed);
    k.Draw();
    c->SetClipRect(TRect{});
    EXPECT_EQ(Count(clRed), k.Red) << k.Name;
    EXPECT_EQ(Count(clWhite), 40 * 30 - k.Red) << k.Name;
  }
}

TEST_F(CanvasTest, EveryKindOfDrawingKeepsInsideTheClip) {
  // The clip reaches Qt only when it draws (most of a grid's cells are written directly): each
  // kind of drawing, after the clip changed, must still stop at it.
  auto other = New<TBitmap>();
  other->SetSize(40, 30);
  other->Canvas()->Brush()->SetColor(clRed);
  other->Canvas()->FillRect(Rect(0, 0, 40, 30));
  const TPoint corners[] = {{0, 0}, {39, 0}, {39, 29}, {0, 29}};
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"wide fill", [&] { c->FillRect(Rect(0, 0, 40, 30)); }},
      {"hatched fill", [&] { c->Brush()->SetStyle(bsCross); c->FillRect(Rect(0, 0, 40, 30)); }},
      {"rectangle", [&] { c->Rectangle(0, 0, 40, 30); }},
      {"ellipse", [&] { c->Ellipse(-10, -10, 50, 40); }},
      {"polygon", [&] { c->Polygon(corners); }},
      {"slanted line", [&] { c->MoveTo(0, 0); c->LineTo(40, 30); }},
      {"dashed line", [&] { c->Pen()->SetStyle(psDash); c->MoveTo(0, 15); c->LineTo(40, 15); }},
      {"text", [&] { c->Font()->SetHeight(-30); c->TextOut(0, 0, "ЖЖЖЖ"); }},
      {"text in a rectangle", [&] { c->Font()->SetHeight(-30); c->TextRect(Rect(0, 0, 40, 30), 0, 0, "ЖЖЖЖ"); }},
      {"image", [&] { c->Draw(0, 0, other); }},
      {"focus rectangle", [&] { c->DrawFocusRect(Rect(0, 0, 40, 30)); }},
  };
  const TRect clip = Rect(10, 10, 20, 20);
  for (const auto& [name, draw] : cases) {
    for (bool clipped : {true, false}) {
      c->SetClipRect(TRect{});
      c->Pen()->SetStyle(psSolid);
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clWhite);
      c->FillRect(Rect(0, 0, 40, 30));
      c->SetClipRect(Rect(0, 0, 5, 5));  // a clip given up before anything is drawn
      c->SetClipRect(clipped ? clip : TRect{});
      c->Pen()->SetColor(clRed);
      c->Brush()->SetColor(clRed);
      c->Font()->SetColor(clRed);
      draw();
      c->SetClipRect(TRect{});
      const int outside = Ink(Rect(0, 0, 40, 30)) - Ink(clip);
      if (clipped) EXPECT_EQ(outside, 0) << name;
      else EXPECT_GT(outside, 0) << name << " unclipped";
    }
  }
  other->Free();
}

TEST_F(CanvasTest, RepeatedFillCoversWhatChangedSinceTheLastOne) {
  // The painter leaves out a fill of pixels the last fill gave the same colour; the clip growing
  // or anything drawn in between must still be filled over.
  c->Brush()->SetColor(clRed);
  c->SetClipRect(Rect(0, 0, 10, 10));
  c->FillRect(Rect(0, 0, 20, 20));
  c->SetClipRect(Rect(0, 0, 20, 20));
  c->FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(Count(clRed, Rect(0, 0, 20, 20)), 400);
  c->SetClipRect(TRect{});

  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 40, 30));
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 5);
  c->LineTo(40, 5);
  c->FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(Count(clBlue), 40 * 30);

  c->Font()->SetColor(clBlack);
  c->TextRect(Rect(0, 0, 40, 30), 2, 2, "Жж");
  EXPECT_GT(Count(clBlack), 0);
  c->FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(Count(clBlue), 40 * 30);

  // Lines along the bottom and right edges of a fill (a grid cell's) leave the rest of it known.
  c->MoveTo(0, 29);
  c->LineTo(40, 29);
  c->MoveTo(39, 0);
  c->LineTo(39, 30);
  c->FillRect(Rect(0, 0, 39, 29));
  EXPECT_EQ(Count(clWhite), 40 + 29);
  c->FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(Count(clBlue), 40 * 30) << "the lines are filled over";
}

TEST_F(CanvasTest, TextOverAFillGivesTheSamePixelsEveryTime) {
  // Over a solid fill the painter copies the pixels a text gave there before; they must be the
  // pixels drawing gives, for each colour and background, the first time and the next.
  auto pixels = [&] {
    std::vector<TColor> v;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) v.push_back(c->Pixel(x, y));
    return v;
  };
  auto draw = [&](TColor back, TColor ink, bool overFill) {
    c->Pen()->SetStyle(psClear);
    c->Brush()->SetColor(back);
    c->Rectangle(0, 0, 41, 31);  // the background, but not as the last fill
    if (overFill) c->FillRect(Rect(0, 0, 40, 30));
    else c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(ink);
    c->TextRect(Rect(3, 2, 30, 20), 5, 4, "Щит 12");
    return pixels();
  };
  const std::pair<TColor, TColor> cases[] = {{clWhite, clBlack}, {clNavy, clYellow}, {clWhite, clRed}};
  for (auto [back, ink] : cases) {
    std::vector<TColor> drawn = draw(back, ink, false);
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), ink), 0);
    for (int n = 1; n <= 3; ++n)
      EXPECT_EQ(draw(back, ink, true), drawn) << "over a fill, time " << n << ", " << back << "/" << ink;
  }
}

TEST_F(CanvasTest, TextsMeasureTheSameWhenMoreAreMeasuredThanAreKept) {
  // More texts than the painter keeps, of many widths: each is measured again after the store
  // has emptied and refilled, and must find its own width, not another text's.
  constexpr int N = 70000;
  auto text = [](int i) { return std::string(std::size_t(1 + i % 23), 'm') + std::to_string(i); };
  std::vector<int> widths;
  for (int i = 0; i < N; ++i) widths.push_back(c->TextWidth(text(i)));
  for (int i = 0; i < N; i += 7) ASSERT_EQ(c->TextWidth(text(i)), widths[std::size_t(i)]) << text(i);
  // A text too long to keep is measured each time, the same way.
  const std::string long_(20000, 'm');
  EXPECT_EQ(c->TextWidth(long_), c->TextWidth(long_));
  EXPECT_GT(c->TextWidth(long_), 1000 * widths[0]);
}

TEST_F(CanvasTest, AFillBesideTheBackgroundBecomesItAndTheOldOneIsFilledAgain) {
  // A grid fills each row's band just before its cells: the band beside the last one becomes the
  // background, and what was drawn in the band before must still be filled over.
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 40, 10));
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(2, 0, "Жж");
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 10, 40, 15));  // smaller, beside it
  c->FillRect(Rect(0, 0, 40, 10));
  EXPECT_EQ(Count(clBlue, Rect(0, 0, 40, 15)), 40 * 15) << "the first band after the second";
  c->TextOut(2, 8, "Жж");
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 10, 40, 15));
  c->FillRect(Rect(0, 0, 40, 10));
  EXPECT_EQ(Count(clBlue, Rect(0, 0, 40, 15)), 40 * 15) << "a text across both bands";
}

TEST_F(CanvasTest, AFillOverWhatWasDrawnSinceALargerFillStillFills) {
  // The painter skips a fill of pixels a larger fill in the same colour left untouched (a grid
  // fills its cells' area once); whatever any call drew inside them since must still be filled over.
  const TRect cell = Rect(4, 4, 24, 20);
  auto other = New<TBitmap>();
  other->SetSize(6, 6);
  other->Canvas()->Brush()->SetColor(clRed);
  other->Canvas()->FillRect(Rect(0, 0, 6, 6));
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"text in a rectangle", [&] { c->TextRect(cell, 5, 5, "Щит"); }},
      {"text without a clip", [&] { c->TextOut(5, 5, "Щит"); }},
      {"text inside the canvas clip", [&] { c->SetClipRect(cell); c->TextOut(5, 5, "Щит"); c->SetClipRect(Rect(0, 0, 0, 0)); }},
      {"a solid line", [&] { c->MoveTo(5, 10); c->LineTo(20, 10); }},
      {"a dashed line", [&] { c->Pen()->SetStyle(psDot); c->MoveTo(5, 10); c->LineTo(20, 10); c->Pen()->SetStyle(psSolid); }},
      {"another colour's fill", [&] { c->Brush()->SetColor(clRed); c->FillRect(Rect(8, 8, 12, 12)); }},
      {"a rectangle", [&] { c->Rectangle(6, 6, 14, 14); }},
      {"an ellipse", [&] { c->Ellipse(6, 6, 14, 14); }},
      {"a polygon", [&] { const TPoint p[] = {{6, 6}, {16, 6}, {10, 14}}; c->Polygon(p); }},
      {"a focus rectangle", [&] { c->DrawFocusRect(Rect(6, 6, 14, 14)); }},
      {"a pixel", [&] { c->SetPixel(9, 9, clRed); }},
      {"an image", [&] { c->Draw(8, 8, other); }},
  };
  for (const auto& [name, draw] : cases) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 30));
    c->FillRect(Rect(30, 2, 36, 8));  // a smaller fill inside does not change what is known
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clYellow);
    c->Font()->SetColor(clBlack);
    draw();
    ASSERT_GT(Ink(cell), 0) << name;
    c->Brush()->SetColor(clWhite);
    c->FillRect(cell);
    EXPECT_EQ(Ink(cell), 0) << name;
  }
  other->Free();
}

TEST_F(CanvasTest, RectangleOutlineWithPenAndInsideWithBrush) {
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clYellow);
  c->Rectangle(2, 2, 7, 6);  // 5 x 4
  EXPECT_EQ(c->Pixel(2, 2), clRed);
  EXPECT_EQ(c->Pixel(6, 5), clRed);
  EXPECT_EQ(c->Pixel(7, 5), clWhite);
  EXPECT_EQ(c->Pixel(6, 6), clWhite);
  EXPECT_EQ(Count(clRed), 14);
  EXPECT_EQ(Count(clYellow), 3 * 2);

  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clGreen);
  c->Rectangle(10, 10, 13, 12);
  EXPECT_EQ(Count(clGreen), 6);
}

TEST_F(CanvasTest, PenModes) {
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 40, 30));
  c->Pen()->SetColor(clRed);

  c->Pen()->SetMode(pmNop);
  c->MoveTo(0, 0);
  c->LineTo(10, 0);
  EXPECT_EQ(c->Pixel(3, 0), clBlue);

  c->Pen()->SetMode(pmNot);
  c->MoveTo(0, 1);
  c->LineTo(10, 1);
  EXPECT_EQ(c->Pixel(3, 1), clYellow);  // not blue

  c->Pen()->SetMode(pmXor);
  c->MoveTo(0, 2);
  c->LineTo(10, 2);
  EXPECT_EQ(c->Pixel(3, 2), TColor(clBlue ^ clRed));
  c->MoveTo(0, 2);
  c->LineTo(10, 2);
  EXPECT_EQ(c->Pixel(3, 2), clBlue);

  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetStyle(psClear);
  c->MoveTo(0, 3);
  c->LineTo(10, 3);
  EXPECT_EQ(c->Pixel(3, 3), clBlue);
}

TEST_F(CanvasTest, FocusRectInvertsEveryOtherBorderPixelAndUndoesItself) {
  TRect r = Rect(5, 5, 15, 12);
  c->DrawFocusRect(r);
  EXPECT_EQ(c->Pixel(5, 5), clBlack);
  EXPECT_EQ(c->Pixel(6, 5), clWhite);
  int inverted = Count(clBlack);
  EXPECT_GT(inverted, 10);
  EXPECT_LT(inverted, 2 * (r.Width() + r.Height()));
  EXPECT_EQ(Ink(Rect(6, 6, 14, 11)), 0);  // nothing inside
  c->DrawFocusRect(r);
  EXPECT_EQ(Count(clBlack), 0);
}

TEST_F(CanvasTest, ShapesAndPixels) {
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clRed);
  const TPoint tri[] = {{2, 2}, {20, 2}, {2, 20}};
  c->Polygon(tri);
  EXPECT_EQ(c->Pixel(5, 5), clRed);
  EXPECT_EQ(c->Pixel(2, 10), clBlack);
  EXPECT_EQ(c->Pixel(18, 18), clWhite);

  c->Brush()->SetColor(clBlue);
  c->Ellipse(22, 2, 38, 18);
  EXPECT_EQ(c->Pixel(30, 10), clBlue);
  EXPECT_EQ(c->Pixel(22, 2), clWhite);

  const TPoint chevron[] = {{25, 22}, {28, 25}, {31, 22}};
  c->Polyline(chevron);
  EXPECT_EQ(c->Pixel(28, 25), clBlack);
  EXPECT_EQ(c->Pixel(31, 22), clWhite);  // the last point is left out
  EXPECT_EQ(c->PenPos(), Point(31, 22));

  c->SetPixel(39, 29, clFuchsia);
  EXPECT_EQ(c->Pixel(39, 29), clFuchsia);
  EXPECT_EQ(c->Pixel(40, 29), clNone);  // outside
}

TEST_F(CanvasTest, CyrillicTextIsDrawnAndMeasured) {
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  TSize short_ = c->TextExtent("При");
  TSize long_ = c->TextExtent("Привет");
  EXPECT_GT(short_.cx, 0);
  EXPECT_GT(long_.cx, short_.cx);
  EXPECT_GT(long_.cy, 8);
  EXPECT_EQ(c->TextHeight("Ж"), long_.cy);
  EXPECT_EQ(c->TextWidth(""), 0);

  bmp->SetSize(120, 30);
  c->TextOut(2, 2, "Привет");
  TRect cell = Bounds(2, 2, long_.cx, long_.cy);
  EXPECT_GT(Ink(cell), 10);
  EXPECT_EQ(Ink(Rect(0, 0, 120, 30)), Ink(cell)) << "ink outside the text cell";
  EXPECT_EQ(c->PenPos(), Point(2 + long_.cx, 2));

  // Style changes the metrics: bold is wider.
  c->Font()->SetStyle({fsBold});
  EXPECT_GT(c->TextWidth("Привет"), long_.cx);
  // The shared measuring canvas agrees with a drawing canvas.
  c->Font()->SetStyle({});
  EXPECT_EQ(MeasureCanvas()->TextWidth("Привет"), long_.cx);
  // Widths are kept per face: a larger size measures anew, and the first size again as before.
  c->Font()->SetSize(c->Font()->Size() * 2);
  EXPECT_GT(c->TextWidth("Привет"), long_.cx * 3 / 2);
  EXPECT_GT(c->TextHeight("Привет"), long_.cy);
  c->Font()->SetSize(c->Font()->Size() / 2);
  EXPECT_EQ(c->TextExtent("Привет"), long_);
}

TEST_F(CanvasTest, TextOutFillsItsCellWithAnOpaqueBrush) {
  c->Brush()->SetColor(clYellow);
  TSize e = c->TextExtent("Да");
  c->TextOut(3, 3, "Да");
  EXPECT_EQ(c->Pixel(3, 3), clYellow);
  EXPECT_EQ(c->Pixel(3 + e.cx - 1, 3 + e.cy - 1), clYellow);
  EXPECT_EQ(c->Pixel(3 + e.cx, 3), clWhite);
}

TEST_F(CanvasTest, TextRectClipsToItsRectangle) {
  bmp->SetSize(120, 30);
  c->Font()->SetColor(clBlack);
  c->Brush()->SetColor(clAqua);
  TRect r = Rect(10, 5, 40, 20);
  c->TextRect(r, 12, 6, "Очень длинный текст");
  // The opaque brush fills the rectangle, the text stays inside it.
  EXPECT_EQ(c->Pixel(10, 5), clAqua);
  EXPECT_EQ(c->Pixel(39, 19), clAqua);
  EXPECT_EQ(Ink(Rect(40, 0, 120, 30)), 0);
  EXPECT_EQ(Ink(Rect(0, 20, 120, 30)), 0);
  EXPECT_GT(r.Width() * r.Height() - Count(clAqua, r), 10);
}

TEST_F(CanvasTest, TextRectStyleAlignsInsideTheRectangle) {
  bmp->SetSize(200, 30);
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  TRect r = Rect(0, 0, 200, 30);
  int w = c->TextWidth("Итого");
  struct Case {
    TAlignment Align;
    TRect InkArea;
  };
  const Case cases[] = {
      {taLeftJustify, Rect(5, 0, 5 + w, 30)},
      {taRightJustify, Rect(200 - w, 0, 200, 30)},
      {taCenter, Rect((200 - w) / 2 - 1, 0, (200 + w) / 2 + 1, 30)},
  };
  for (const Case& k : cases) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(r);
    c->Brush()->SetStyle(bsClear);
    TTextRectStyle st;
    st.Alignment = k.Align;
    st.Layout = tlCenter;
    c->TextRect(r, 5, 0, "Итого", st);
    EXPECT_GT(Ink(k.InkArea), 10) << int(k.Align);
    EXPECT_EQ(Ink(r), Ink(k.InkArea)) << int(k.Align);
  }
}

TEST(Canvas, PlainCanvasHasNoSurface) {
  TCanvas* c = New<TCanvas>();
  EXPECT_FALSE(c->HandleAllocated());
  EXPECT_THROW(c->LineTo(1, 1), EInvalidOperation);
  EXPECT_THROW(c->TextWidth("x"), EInvalidOperation);
  c->Free();
}

TEST(Canvas, BitmapCanvasMakesItsSurfaceOnDemand) {
  TBitmap* b = New<TBitmap>();
  b->SetSize(4, 4);
  TCanvas* c = b->Canvas();
  EXPECT_FALSE(c->HandleAllocated());
  c->FillRect(Rect(0, 0, 2, 2));
  EXPECT_TRUE(c->HandleAllocated());
  // An empty bitmap draws nothing but still measures.
  b->SetSize(0, 0);
  c->FillRect(Rect(0, 0, 2, 2));
  EXPECT_GT(c->TextWidth("Ок"), 0);
  b->Free();
}

TEST(Canvas, LockNestsAndUnbalancedUnlockRaises) {
  TCanvas* c = New<TCanvas>();
  c->Lock();
  c->Lock();
  EXPECT_EQ(c->LockCount(), 2);
  EXPECT_TRUE(c->TryLock());
  c->Unlock();
  c->Unlock();
  c->Unlock();
  EXPECT_EQ(c->LockCount(), 0);
  EXPECT_THROW(c->Unlock(), EInvalidOperation);
  c->Free();
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A sample of everything the canvas draws, written next to the test program for a person to look at.
TEST(Canvas, SamplePicture) {
  TBitmap* b = New<TBitmap>();
  b->SetSize(320, 160);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, 320, 160));
  // A vertical gradient line by line, as the system's panels draw theirs.
  for (int y = 0; y < 40; ++y) {
    c->Pen()->SetColor(RGB(255 - y * 4, 255 - y * 2, 255));
    c->MoveTo(0, y);
    c->LineTo(320, y);
  }
  c->Font()->SetColor(clNavy);
  c->Font()->SetStyle({fsBold});
  c->Brush()->SetStyle(bsClear);
  c->TextOut(8, 10, "Документы — Привет, мир!");
  c->Font()->SetStyle({});
  c->Font()->SetColor(clWindowText);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clMoneyGreen);
  c->Rectangle(8, 50, 120, 90);
  c->Brush()->SetColor(clSkyBlue);
  c->Ellipse(130, 50, 200, 90);
  const TPoint chevron[] = {{215, 55}, {225, 65}, {235, 55}};
  c->Polyline(chevron);
  c->Brush()->SetColor(clCream);
  TTextRectStyle st;
  st.Alignment = taCenter;
  st.Layout = tlCenter;
  st.Opaque = true;
  c->TextRect(Rect(8, 100, 200, 124), 0, 0, "По центру", st);
  c->DrawFocusRect(Rect(8, 100, 200, 124));
  c->Brush()->SetColor(clWindow);
  c->TextRect(Rect(210, 100, 260, 124), 212, 104, "Обрезанный текст");
  c->Pen()->SetStyle(psDot);
  c->MoveTo(8, 140);
  c->LineTo(300, 140);
  b->SaveToFile("canvas-sample.png");

  TPicture* p = New<TPicture>();
  p->LoadFromFile("canvas-sample.png");
  EXPECT_EQ(p->Width(), 320);
  EXPECT_EQ(p->Bitmap()->Canvas()->Pixel(30, 70), clMoneyGreen);
  p->Free();
  b->Free();
}

}  // namespace
}  // namespace qor
