/*
 * Exercises bitmaps, pictures and image lists by painting a few known pixels, sending the image
 * through a stream, a file, a resource or a list, and reading the pixels back. MakeBitmap paints
 * the sources, and Bytes encodes a bitmap so that a test can feed the result, whole or damaged, to
 * a loader. After a load that must fail, the tests also look at the target's size or pixels,
 * because a failed load has to leave the old picture in place. The image list tests draw onto a
 * plain bitmap, where an untouched background pixel shows that a masked pixel was left out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/classes/streams.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"
#include "platform/widgets/opaquebmp.h"

namespace qor {
namespace {

constexpr TColor Olive = RGB(128, 128, 0);

// w x h of colour bg with one pixel of colour dot at (dx, dy).
TBitmap* MakeBitmap(int w, int h, TColor bg, int dx = -1, int dy = -1, TColor dot = clRed) {
  TBitmap* b = New<TBitmap>();
  b->SetSize(w, h);
  // FillRect paints with the brush, so the colour has to be set first.
  b->Canvas()->Brush()->SetColor(bg);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  // Only dx decides whether a dot is painted: the default of -1 gives a plain bitmap, and a caller
  // that passes dx must pass a valid dy too.
  if (dx >= 0) b->Canvas()->SetPixel(dx, dy, dot);
  return b;
}

// Encodes into a memory stream, as PNG or as BMP. The stream is freed on the failing path as well,
// because a test calls this with an empty bitmap and expects the exception to come through.
std::string Bytes(TBitmap* b, bool png) {
  TStringStream* s = New<TStringStream>();
  try {
    if (png) b->SaveToPngStream(s);
    else b->SaveToStream(s);
  } catch (...) {
    s->Free();
    throw;
  }
  // The text is held in its own string before the stream that produced it is freed.
  std::string out = s->DataString();
  s->Free();
  return out;
}

TEST(Bitmap, SizeKeepsThePictureAndRejectsBadSizes) {
  TBitmap* b = MakeBitmap(4, 4, clBlue, 1, 1);
  EXPECT_FALSE(b->Empty());
  // Growing from 4x4 to 8x6 must keep the old area: (1, 1) and (3, 3) lie inside it, (7, 5)
  // outside.
  b->SetSize(8, 6);
  EXPECT_EQ(b->Width(), 8);
  EXPECT_EQ(b->Height(), 6);
  EXPECT_EQ(b->Canvas()->Pixel(1, 1), clRed);
  EXPECT_EQ(b->Canvas()->Pixel(3, 3), clBlue);
  EXPECT_EQ(b->Canvas()->Pixel(7, 5), clWhite);  // new pixels are white
  EXPECT_THROW(b->SetSize(-1, 5), EInvalidGraphic);
  // Either side alone fits an int, but the product, 10,000,000,000 pixels, does not fit 32 bits.
  // The width read next is still 8, so a refused size changes nothing.
  EXPECT_THROW(b->SetSize(100000, 100000), EInvalidGraphic);
  EXPECT_EQ(b->Width(), 8);
  // Zero is a valid size, unlike a negative one. It empties the bitmap, which then cannot be
  // written as PNG.
  b->SetSize(0, 0);
  EXPECT_TRUE(b->Empty());
  EXPECT_THROW(Bytes(b, true), EInvalidGraphic);
  b->Free();
}

TEST(Bitmap, PngAndBmpRoundTrip) {
  // The dot is in the last column of the last row, so rows read in the wrong order or with the
  // wrong length would move it.
  TBitmap* b = MakeBitmap(5, 3, clCream, 4, 2, clNavy);
  for (bool png : {true, false}) {
    std::string data = Bytes(b, png);
    EXPECT_EQ(data.substr(0, png ? 4 : 2), png ? "\x89PNG" : "BM");
    TBitmap* c = New<TBitmap>();
    TStringStream* s = New<TStringStream>(data);
    // No format is passed in: the same call has to tell PNG from BMP by the bytes.
    c->LoadFromStream(s);
    s->Free();
    EXPECT_EQ(c->Width(), 5);
    EXPECT_EQ(c->Height(), 3);
    EXPECT_EQ(c->Canvas()->Pixel(4, 2), clNavy) << png;
    EXPECT_EQ(c->Canvas()->Pixel(0, 0), clCream) << png;
    c->Free();
  }
  b->Free();
}

TEST(Bitmap, UnreadableBytesRaiseAndLeaveTheBitmapAsItWas) {
  TBitmap* good = MakeBitmap(3, 3, clRed);
  std::string png = Bytes(good, true);
  TBitmap* b = MakeBitmap(2, 2, clLime);
  // Four ways to fail: no bytes at all, the signature of another format, a PNG cut off after 20
  // bytes, and a BMP that ends after four. The last two begin correctly, so they fail only after
  // the format looks right.
  for (std::string bad : {std::string(), std::string("GIF89a...."), png.substr(0, 20), std::string("BM\x01\x02", 4)}) {
    TStringStream* s = New<TStringStream>(bad);
    EXPECT_THROW(b->LoadFromStream(s), EInvalidGraphic);
    s->Free();
    EXPECT_EQ(b->Width(), 2);
    EXPECT_EQ(b->Canvas()->Pixel(1, 1), clLime);
  }
  b->Free();
  good->Free();
}

TEST(Bitmap, FilesAndPictures) {
  TBitmap* b = MakeBitmap(6, 4, clTeal, 2, 2);
  b->SaveToFile("bitmap-test.png");
  b->SaveToFile("bitmap-test.bmp");
  TPicture* p = New<TPicture>();
  p->LoadFromFile("bitmap-test.png");
  EXPECT_TRUE(Is<TPortableNetworkGraphic>(p->Graphic()));
  EXPECT_EQ(p->Width(), 6);
  EXPECT_EQ(p->Bitmap()->Canvas()->Pixel(2, 2), clRed);
  p->LoadFromFile("bitmap-test.bmp");
  // A second load replaces the graphic by one of another class; Bitmap() gives the pixels in both
  // cases.
  EXPECT_EQ(p->Graphic()->ClassName(), "TBitmap");
  EXPECT_EQ(p->Bitmap()->Canvas()->Pixel(1, 1), clTeal);
  // The test writes no such file, yet the error is not EFOpenError: the ending is refused before a
  // file is opened.
  EXPECT_THROW(p->LoadFromFile("bitmap-test.gif"), EInvalidGraphic);
  EXPECT_THROW(p->LoadFromFile("no-such-file.png"), EFOpenError);
  EXPECT_EQ(p->Height(), 4);  // unchanged by the failures

  TPicture* q = New<TPicture>();
  q->Assign(p);
  // Assign gives q a graphic of its own, so the two pictures can be freed independently.
  EXPECT_NE(q->Graphic(), p->Graphic());
  EXPECT_EQ(q->Bitmap()->Canvas()->Pixel(2, 2), clRed);
  q->Assign(nullptr);
  EXPECT_EQ(q->Graphic(), nullptr);
  EXPECT_THROW(q->SaveToFile("empty.png"), EInvalidGraphic);
  q->Free();
  p->Free();
  b->Free();
  std::remove("bitmap-test.png");
  std::remove("bitmap-test.bmp");
}

TEST(Bitmap, NamedResources) {
  TBitmap* src = MakeBitmap(16, 16, Olive, 8, 8);
  RegisterResource("QORGTESTPLUS", Bytes(src, true));
  TBitmap* b = New<TBitmap>();
  // The name was registered in capitals, so the lookup must ignore case.
  b->LoadFromResourceName("qorgtestplus");
  EXPECT_EQ(b->Width(), 16);
  EXPECT_EQ(b->Canvas()->Pixel(8, 8), clRed);
  EXPECT_THROW(b->LoadFromResourceName("QORGNOSUCH"), EResNotFound);
  // Registering takes bytes that are no image; they are decoded only on loading. A missing name
  // and a broken image therefore raise different exceptions.
  RegisterResource("QORGBROKEN", "not an image");
  EXPECT_THROW(b->LoadFromResourceName("QORGBROKEN"), EInvalidGraphic);
  EXPECT_EQ(b->Width(), 16);
  b->Free();
  src->Free();
}

TEST(Bitmap, AnOpaquePictureWrittenAsBmpReadsBackExactly) {
  // Widths whose lines need padding to four bytes, and colours whose red and blue differ.
  for (int w : {1, 5, 12, 13}) {
    // At three bytes a pixel these widths give lines of 3, 15, 36 and 39 bytes, so 12 is the one
    // that needs no padding. The dots mark the first and the last pixel of the picture.
    TBitmap* src = MakeBitmap(w, 3, RGB(10, 200, 30), w - 1, 2, RGB(250, 40, 5));
    src->Canvas()->SetPixel(0, 0, RGB(1, 2, 3));
    TStringStream* s = New<TStringStream>(OpaqueBmp(src->Image()));
    TBitmap* back = New<TBitmap>();
    back->LoadFromStream(s);
    // ASSERT stops the test here, since the loop below reads the result using the size of the
    // source.
    ASSERT_EQ(back->Width(), w);
    ASSERT_EQ(back->Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(back->Image().Pixel(x, y), src->Image().Pixel(x, y)) << w << ": " << x << "," << y;
    back->Free();
    s->Free();
    src->Free();
  }
}

TEST(Bitmap, DrawLeavesTheTransparentColourOut) {
  TBitmap* dest = MakeBitmap(20, 20, clBlue);
  TBitmap* img = MakeBitmap(4, 4, Olive, 1, 1);
  EXPECT_EQ(img->TransparentMode(), tmAuto);
  EXPECT_EQ(img->TransparentColor(), Olive);  // the bottom-left pixel

  dest->Canvas()->Draw(0, 0, img);  // opaque
  EXPECT_EQ(dest->Canvas()->Pixel(0, 0), Olive);

  img->SetTransparent(true);
  // Image pixel (0, 0) is olive and is skipped, so (10, 10) stays blue; the dot at (1, 1) lands on
  // (11, 11).
  dest->Canvas()->Draw(10, 10, img);
  EXPECT_EQ(dest->Canvas()->Pixel(10, 10), clBlue);
  EXPECT_EQ(dest->Canvas()->Pixel(11, 11), clRed);

  // Choosing a colour also switches the mode from tmAuto to tmFixed. Now the red dot is skipped
  // and the olive is drawn.
  img->SetTransparentColor(clRed);
  EXPECT_EQ(img->TransparentMode(), tmFixed);
  dest->Canvas()->Draw(5, 0, img);
  EXPECT_EQ(dest->Canvas()->Pixel(6, 1), clBlue);
  EXPECT_EQ(dest->Canvas()->Pixel(5, 0), Olive);

  img->SetTransparent(false);
  // Each image pixel covers 2x2 here: the dot at (1, 1) fills x 2 to 3 and y 12 to 13, and (4, 14)
  // comes from the olive pixel (2, 2).
  dest->Canvas()->StretchDraw(Rect(0, 10, 8, 18), img);  // twice the size
  EXPECT_EQ(dest->Canvas()->Pixel(2, 12), clRed);
  EXPECT_EQ(dest->Canvas()->Pixel(3, 13), clRed);
  EXPECT_EQ(dest->Canvas()->Pixel(4, 14), Olive);
  dest->Canvas()->Draw(0, 0, nullptr);  // nothing to draw

  // A bitmap drawn onto itself.
  img->Canvas()->Draw(2, 2, img);
  // The dot from (1, 1) lands on (3, 3); the part of the image beyond the edge is cut off.
  EXPECT_EQ(img->Canvas()->Pixel(3, 3), clRed);
  img->Free();
  dest->Free();
}

TEST(ImageList, AddMaskedSplitsStripsAndDrawsWithTheMaskColourLeftOut) {
  TImageList* il = New<TImageList>(nullptr);
  il->SetAllocBy(16);
  // A strip of three 16x16 images on olive, each with a red dot at (index, index).
  TBitmap* strip = MakeBitmap(48, 16, Olive);
  for (int i = 0; i < 3; ++i) strip->Canvas()->SetPixel(16 * i + i, i, clRed);
  // The result is the index of the first image added. A 48 pixel strip gives 48 / 16 = 3 images,
  // and room is made in steps of AllocBy, hence a capacity of 16.
  EXPECT_EQ(il->AddMasked(strip, Olive), 0);
  EXPECT_EQ(il->Count(), 3);
  EXPECT_EQ(il->Capacity(), 16);
  EXPECT_EQ(il->AddMasked(strip, clDefault), 3);  // the bottom-left pixel: olive again
  EXPECT_EQ(il->Count(), 6);

  TBitmap* dest = MakeBitmap(40, 20, clWhite);
  // Image 1 has its dot at (1, 1), which lands on (5, 3). The points (4, 2) and (19, 17) are its
  // opposite corners, both olive and so left white.
  il->Draw(dest->Canvas(), 4, 2, 1);
  EXPECT_EQ(dest->Canvas()->Pixel(5, 3), clRed);
  EXPECT_EQ(dest->Canvas()->Pixel(4, 2), clWhite);
  EXPECT_EQ(dest->Canvas()->Pixel(19, 17), clWhite);
  il->Draw(dest->Canvas(), 20, 2, 1, false);  // greyed
  TColor grey = dest->Canvas()->Pixel(21, 3);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  EXPECT_NE(grey, clWhite);
  // Drawing ignores an index out of range, while Delete and GetBitmap raise for one.
  il->Draw(dest->Canvas(), 0, 0, 99);  // missing image: nothing
  il->Draw(dest->Canvas(), 0, 0, -1);

  TBitmap* one = New<TBitmap>();
  il->GetBitmap(2, one);
  EXPECT_EQ(one->Width(), 16);
  EXPECT_EQ(one->Canvas()->Pixel(2, 2), clRed);
  // The images behind the deleted one move down by one index.
  il->Delete(0);
  EXPECT_EQ(il->Count(), 5);
  il->GetBitmap(1, one);  // what was image 2
  EXPECT_EQ(one->Canvas()->Pixel(2, 2), clRed);
  EXPECT_THROW(il->Delete(5), EInvalidOperation);
  EXPECT_THROW(il->GetBitmap(-1, one), EInvalidOperation);
  EXPECT_THROW(il->Add(nullptr, nullptr), EInvalidGraphic);
  il->Clear();
  EXPECT_EQ(il->Count(), 0);
  one->Free();
  dest->Free();
  strip->Free();
  il->Free();
}

TEST(ImageList, MaskBitmapAndSizes) {
  TImageList* il = New<TImageList>(nullptr);
  // The size is set before adding, so that the 30x20 bitmap counts as one image.
  il->SetSize(30, 20);
  TBitmap* img = MakeBitmap(30, 20, clYellow);
  TBitmap* mask = MakeBitmap(30, 20, clBlack);
  mask->Canvas()->Brush()->SetColor(clWhite);
  mask->Canvas()->FillRect(Rect(0, 0, 15, 20));  // the left half is left out
  il->Add(img, mask);
  TBitmap* dest = MakeBitmap(30, 20, clBlue);
  // White in the mask leaves a pixel out and black keeps it: x 0 to 14 stays blue, the rest turns
  // yellow.
  il->Draw(dest->Canvas(), 0, 0, 0);
  EXPECT_EQ(dest->Canvas()->Pixel(5, 5), clBlue);
  EXPECT_EQ(dest->Canvas()->Pixel(20, 5), clYellow);
  // A new size empties the list.
  il->SetWidth(16);
  EXPECT_EQ(il->Count(), 0);
  EXPECT_THROW(il->SetHeight(0), EInvalidArgument);
  EXPECT_EQ(GetOrdProp(il, "Width"), 16);
  SetOrdProp(il, "AllocBy", 16);
  EXPECT_EQ(il->AllocBy(), 16);
  dest->Free();
  mask->Free();
  img->Free();
  il->Free();
}

TEST(ImageList, AStripsImagesAreTheStripAsAddedWhenFirstDrawn) {
  // A strip's images are cut when first wanted: what they show is the strip and its mask as they
  // were added, whatever happens to those bitmaps after, and in a copy of the list made before any
  // image was cut.
  TImageList* il = New<TImageList>(nullptr);
  TBitmap* strip = MakeBitmap(48, 16, Olive);
  for (int i = 0; i < 3; ++i) strip->Canvas()->SetPixel(16 * i + i, i, clRed);
  TBitmap* maskStrip = MakeBitmap(32, 16, clBlack);
  maskStrip->Canvas()->SetPixel(16 + 5, 5, clWhite);  // image 1 of the masked strip leaves (5, 5) out
  TBitmap* yellow = MakeBitmap(32, 16, clYellow);
  il->AddMasked(strip, Olive);
  il->Add(yellow, maskStrip);
  // Both sources are painted over after adding. Images cut from the live bitmaps would turn blue,
  // or vanish under an all-white mask.
  strip->Canvas()->Brush()->SetColor(clBlue);
  strip->Canvas()->FillRect(Rect(0, 0, 48, 16));
  maskStrip->Canvas()->Brush()->SetColor(clWhite);
  maskStrip->Canvas()->FillRect(Rect(0, 0, 32, 16));
  strip->Free();
  TImageList* copy = New<TImageList>(nullptr);
  copy->Assign(il);
  // The copy must hold the strips itself, since the list it came from is emptied before the first
  // draw.
  il->Clear();

  TBitmap* dest = MakeBitmap(16, 16, clWhite);
  TBitmap* one = New<TBitmap>();
  struct Case {
    int Index;
    TPoint At;
    TColor Drawn;
  };
  // Images 0 to 2 come from the olive strip, 3 and 4 from the yellow one. The mask hole belongs to
  // image 4 alone, so image 3 is yellow at the same point. Starting with 2 cuts the images out of
  // order.
  const Case cases[] = {{2, {2, 2}, clRed},     {2, {0, 0}, clWhite},  {0, {0, 0}, clRed},
                        {4, {5, 5}, clWhite},   {4, {6, 5}, clYellow}, {3, {5, 5}, clYellow}};
  for (const Case& k : cases) {
    // A fresh white background keeps the pixels of the previous case from passing for this one.
    dest->Canvas()->Brush()->SetColor(clWhite);
    dest->Canvas()->FillRect(Rect(0, 0, 16, 16));
    copy->Draw(dest->Canvas(), 0, 0, k.Index);
    EXPECT_EQ(dest->Canvas()->Pixel(k.At.X, k.At.Y), k.Drawn) << k.Index << " at " << k.At.X << "," << k.At.Y;
  }
  copy->GetBitmap(1, one);
  EXPECT_EQ(one->Canvas()->Pixel(1, 1), clRed);
  // Old image 1 becomes image 0 and must still show its dot at (1, 1), not that of the deleted
  // image.
  copy->Delete(0);  // the images after it keep their pictures
  copy->GetBitmap(0, one);
  EXPECT_EQ(one->Canvas()->Pixel(1, 1), clRed);
  one->Free();
  dest->Free();
  yellow->Free();
  maskStrip->Free();
  copy->Free();
  il->Free();
}

}  // namespace
}  // namespace qor
