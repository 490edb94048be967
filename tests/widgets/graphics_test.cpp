#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "platform/widgets/graphics.h"
#include "platform/widgets/qt/qtpainter.h"

namespace qor {
namespace {

TEST(Colors, RedIsInTheLowByte) {
  EXPECT_EQ(clRed, 0x0000FF);
  EXPECT_EQ(RGB(255, 0, 0), clRed);
  EXPECT_EQ(RGB(128, 128, 0), clOlive);
  EXPECT_EQ(GetRValue(clSkyBlue), 0xA6);
  EXPECT_EQ(GetGValue(clSkyBlue), 0xCA);
  EXPECT_EQ(GetBValue(clSkyBlue), 0xF0);
  EXPECT_EQ(clNone, 0x1FFFFFFF);
}

TEST(Colors, NamesBothWays) {
  struct Case {
    const char* Name;
    TColor Value;
  };
  const Case cases[] = {
      {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clNavy", 0x800000},
      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},    {"clCream", 0xF0FBFF},
      {"clWhite", 0xFFFFFF},      {"clBtnFace", clBtnFace},   {"clWindow", clWindow},
      {"clWindowText", clWindowText}, {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
      {"clCaptionText", clCaptionText}, {"clNone", clNone},    {"clDefault", clDefault},
  };
  for (const Case& k : cases) {
    TColor c = 0;
    ASSERT_TRUE(IdentToColor(k.Name, c)) << k.Name;
    EXPECT_EQ(c, k.Value) << k.Name;
    EXPECT_EQ(ColorToString(k.Value), k.Name);
    EXPECT_EQ(StringToColor(k.Name), k.Value);
  }
  TColor c = 0;
  EXPECT_TRUE(IdentToColor("CLBTNFACE", c));
  EXPECT_EQ(clBtnFace, SysColor(15));
  EXPECT_EQ(clBtnFace, TColor(0xFF00000F));
}

TEST(Colors, NumbersAndBadText) {
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  EXPECT_EQ(StringToColor("$00123456"), 0x123456);
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_EQ(StringToColor("-16777201"), clBtnFace);
  EXPECT_EQ(StringToColor("$FF00000F"), clBtnFace);
  for (const char* bad : {"", "clNoSuchColour", "$GG", "12abc", "$1FFFFFFFF"})
    EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

TEST(Colors, ColorToRGBResolvesSystemColoursFromTheTheme) {
  const QPalette pal = QGuiApplication::palette();
  EXPECT_EQ(ColorToRGB(clWindow), FromQColor(pal.color(QPalette::Base)));
  EXPECT_EQ(ColorToRGB(clWindowText), FromQColor(pal.color(QPalette::Text)));
  EXPECT_EQ(ColorToRGB(clBtnFace), FromQColor(pal.color(QPalette::Button)));
  EXPECT_EQ(ColorToRGB(clHighlight), FromQColor(pal.color(QPalette::Highlight)));
  EXPECT_EQ(ColorToRGB(clHighlightText), FromQColor(pal.color(QPalette::HighlightedText)));
  EXPECT_EQ(ColorToRGB(clDefault), ColorToRGB(clWindow));
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clCream), clCream);
  EXPECT_EQ(ColorToRGB(0x7F123456), 0x123456);
  EXPECT_EQ(ColorToRGB(SysColor(200)), clBlack);  // no such system colour
  EXPECT_EQ(ColorToRGB(clCaptionText) & ~0xFFFFFF, 0);
}

TEST(Colors, CharsetNames) {
  std::string s;
  ASSERT_TRUE(CharsetToIdent(RUSSIAN_CHARSET, s));
  EXPECT_EQ(s, "RUSSIAN_CHARSET");
  int v = 0;
  ASSERT_TRUE(IdentToCharset("default_charset", v));
  EXPECT_EQ(v, DEFAULT_CHARSET);
  EXPECT_FALSE(IdentToCharset("KLINGON_CHARSET", v));
}

// Counts OnChange notices of a tool.
class TChangeCounter : public TObject {
  QOR_CLASS(TChangeCounter, TObject)
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

TEST(Font, SizeAndHeightAndChangeNotices) {
  TFont* f = New<TFont>();
  TChangeCounter* n = New<TChangeCounter>();
  f->OnChange = BindNotify<&TChangeCounter::Changed>(n);

  EXPECT_EQ(f->Name(), DefaultFont()->Name());
  EXPECT_EQ(f->Height(), DefaultFont()->Height());
  EXPECT_EQ(f->Color(), clWindowText);
  EXPECT_EQ(f->Charset(), DEFAULT_CHARSET);

  f->SetSize(8);
  EXPECT_EQ(f->Height(), -11);
  EXPECT_EQ(f->Size(), 8);
  f->SetHeight(-16);
  EXPECT_EQ(f->Size(), 12);
  EXPECT_EQ(n->Count, 2);
  f->SetHeight(-16);  // no change, no notice
  f->SetName("");     // an empty name keeps the font
  EXPECT_EQ(n->Count, 2);
  f->SetStyle({fsBold, fsUnderline});
  f->SetColor(clNavy);
  EXPECT_EQ(n->Count, 4);

  TFont* g = New<TFont>();
  g->Assign(f);
  EXPECT_TRUE(g->IsEqual(f));
  EXPECT_TRUE(g->Style().Contains(fsUnderline));
  EXPECT_THROW(f->SetPixelsPerInch(0), EInvalidArgument);
  TPen* pen = New<TPen>();
  EXPECT_THROW(f->Assign(pen), EConvertError);
  pen->Free();
  g->Free();
  f->Free();
  n->Free();
}

TEST(Font, PublishedPropertiesAsFormTextsSetThem) {
  TFont* f = New<TFont>();
  SetStrProp(f, "Name", "Liberation Serif");
  SetSetProp(f, "Style", "[fsBold,fsItalic]");
  SetOrdProp(f, "Color", clMaroon);
  SetOrdProp(f, "Charset", RUSSIAN_CHARSET);
  SetOrdProp(f, "Height", -13);
  EXPECT_EQ(f->Name(), "Liberation Serif");
  EXPECT_EQ(f->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(f->Color(), clMaroon);
  EXPECT_EQ(f->Charset(), RUSSIAN_CHARSET);
  EXPECT_EQ(GetOrdProp(f, "Size"), 10);
  EXPECT_EQ(GetPropInfo(f, "Color")->PropType->Name, "TColor");
  EXPECT_EQ(GetPropInfo(f, "Charset")->PropType->Name, "TFontCharset");
  EXPECT_FALSE(IsStoredProp(f, "Size"));
  EXPECT_THROW(SetSetProp(f, "Style", "[fsBlinking]"), EPropertyConvertError);
  f->Free();

  TPen* p = New<TPen>();
  SetEnumProp(p, "Mode", "pmNop");
  SetEnumProp(p, "Style", "psClear");
  SetOrdProp(p, "Width", 0);
  EXPECT_EQ(p->Mode(), pmNop);
  EXPECT_EQ(p->Style(), psClear);
  EXPECT_EQ(p->Width(), 1);
  p->Free();

  TBrush* b = New<TBrush>();
  SetEnumProp(b, "Style", "bsClear");
  EXPECT_EQ(b->Style(), bsClear);
  SetOrdProp(b, "Color", clBtnFace);
  EXPECT_EQ(b->Style(), bsSolid);
  EXPECT_EQ(b->Data().Color, ColorToRGB(clBtnFace));
  b->Free();
}

// Plain, kerned, ligated, accented, other scripts drawn in fallback faces, bad UTF-8, empty.
const char* const kTexts[] = {"Клиент 120345/7", "0123456789", "31.12.2024 23:59", "-1 234,75", "x",
                              "AV", "Ta", "Г.", "LT", "fi", "ffi", "office", "e\xCC\x81t\xC3\xA9", "a\xC2\xA0" "b",
                              "€ 100", "→", "中文", "עברית", "ab\xFF" "cd", "soft\xC2\xAD" "hyphen", "jjfjyj", ""};

TEST(QtPainter, TextsMeasureAndDrawAsQtLaysThemOut) {
  // A text of plain characters is measured by summing their advances and drawn as a glyph run,
  // and over a known background from kept stamps of its glyphs; where the shaper would change it
  // (kerning, ligatures, marks, other scripts, fallback faces, lines along the text, bad UTF-8)
  // or glyphs would share a pixel (italics) it is laid out and drawn by Qt. Either way the width
  // and the pixels are Qt's own: drawn the first time, and over a fill the first time, when its
  // ink is made and when the ink is copied (each face once each way, so that every text is new
  // to it), inside a clip that cuts it or not.
  struct Case {
    TFontData Font;
    bool OverFill;
    TColor Back;
    TRect Clip;
  };
  const TRect whole = Rect(0, 0, 140, 30), cut = Rect(9, 8, 60, 21);
  const Case cases[] = {{{"DejaVu Sans", -12, {}, clBlack, fpDefault}, false, clWhite, whole},
                        {{"DejaVu Sans", -13, {}, clBlack, fpDefault}, true, clWhite, whole},
                        {{"DejaVu Sans", -14, {}, clYellow, fpDefault}, true, clNavy, cut},
                        {{"DejaVu Sans", -11, {fsBold}, clNavy, fpDefault}, false, clWhite, whole},
                        {{"DejaVu Sans", -10, {fsBold}, clNavy, fpDefault}, true, clSilver, whole},
                        {{"DejaVu Sans", -15, {fsItalic}, clBlack, fpDefault}, true, clWhite, cut},
                        {{"DejaVu Sans", -12, {fsUnderline}, clMaroon, fpDefault}, false, clWhite, whole},
                        {{"DejaVu Sans", -13, {fsUnderline}, clMaroon, fpDefault}, true, clWhite, whole}};
  const TBrushData clear{clWhite, bsClear};
  for (const Case& k : cases)
    for (const char* text : kTexts) {
      const QFont qf = ToQFont(k.Font);
      const QString qs = QString::fromUtf8(text);
      TQtPainter measuring;
      EXPECT_EQ(measuring.TextExtent(text, k.Font).cx, QFontMetrics(qf).horizontalAdvance(qs)) << text;
      QImage expected(140, 30, QImage::Format_RGB32);
      expected.fill(ToQColor(k.Back));
      {
        QPainter p(&expected);
        p.setClipRect(QRect(k.Clip.Left, k.Clip.Top, k.Clip.Width(), k.Clip.Height()));
        p.setFont(qf);
        p.setPen(ToQColor(k.Font.Color));
        p.drawText(QPoint(4, 5 + QFontMetrics(qf).ascent()), qs);
      }
      for (int time = 1; time <= (k.OverFill ? 3 : 1); ++time) {
        QImage image(140, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        TQtPainter painter(&image);
        painter.FillRect(whole, TBrushData{k.Back, bsSolid});
        painter.TextOut(4, 5, text, k.Font, clear, k.OverFill ? &k.Clip : nullptr);
        EXPECT_TRUE(image == expected) << text << ", " << k.Font.Height << ", time " << time;
      }
    }
}

TEST(QtPainter, TextDrawnAgainGivesTheFirstDrawingsPixels) {
  // A text drawn again is drawn from what the store kept of it (a laid-out text, its ink): the
  // pixels must be the first drawing's, whatever the text and its lines, over a known fill or
  // not, cut by a clip or not. Each case a face of its own, so that every text is new to the store.
  struct Case {
    TFontData Font;
    bool OverFill;
    TColor Back;
    bool Cut;
  };
  const Case cases[] = {{{"DejaVu Sans", -16, {}, clBlack, fpDefault}, false, clWhite, false},
                        {{"DejaVu Sans", -17, {}, clBlack, fpDefault}, false, clWhite, true},
                        {{"DejaVu Sans", -18, {}, clYellow, fpDefault}, true, clNavy, false},
                        {{"DejaVu Sans", -19, {}, clBlack, fpDefault}, true, clWhite, true},
                        {{"DejaVu Sans", -20, {fsBold}, clNavy, fpDefault}, false, clSilver, false},
                        {{"DejaVu Sans", -21, {fsItalic}, clBlack, fpDefault}, false, clWhite, true},
                        {{"DejaVu Sans", -22, {fsItalic}, clBlack, fpDefault}, true, clWhite, false},
                        {{"DejaVu Sans", -23, {fsUnderline}, clMaroon, fpDefault}, false, clWhite, false},
                        {{"DejaVu Sans", -24, {fsUnderline}, clMaroon, fpDefault}, false, clWhite, true},
                        {{"DejaVu Sans", -25, {fsUnderline}, clMaroon, fpDefault}, true, clWhite, true},
                        {{"DejaVu Sans", -26, {fsStrikeOut}, clBlack, fpDefault}, false, clWhite, false},
                        {{"DejaVu Sans", -27, {fsStrikeOut}, clBlack, fpDefault}, true, clCream, false}};
  const TRect whole = Rect(0, 0, 160, 40), cut = Rect(9, 8, 60, 21);
  const TBrushData clear{clWhite, bsClear};
  auto draw = [&](const Case& k, const char* text, bool overFill) {
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(ToQColor(k.Back));
    TQtPainter painter(&image);
    if (overFill) painter.FillRect(whole, TBrushData{k.Back, bsSolid});
    painter.TextOut(4, 5, text, k.Font, clear, k.Cut ? &cut : nullptr);
    return image;
  };
  for (const Case& k : cases)
    for (const char* text : kTexts) {
      const QImage first = draw(k, text, k.OverFill);
      // Kept on the second drawing (laid out, or inked over the fill), drawn from the store after;
      // then the other way round (the fill is the background's colour: the pixels stay the same).
      for (int time = 2; time <= 6; ++time) {
        const bool overFill = time <= 4 ? k.OverFill : !k.OverFill;
        EXPECT_TRUE(draw(k, text, overFill) == first)
            << text << ", " << k.Font.Height << (overFill ? ", over a fill" : "") << (k.Cut ? ", cut" : "")
            << ", time " << time;
      }
    }
}

TEST(QtPainter, TextsLearntWholeOrOneByOneGiveQtsWidthsAndPixels) {
  // A new text teaches its face its characters and neighbours at once when the shaper leaves it
  // alone, and one by one when it does not (a kerned pair, a character that is not plain, bad
  // UTF-8): what a text cut short left half learnt, and what a later text learnt whole, must still
  // give Qt's own widths and pixels in any order. A face of its own, so that every text is new.
  const TFontData font{"DejaVu Sans", -29, {}, clBlack, fpDefault};
  const QFont qf = ToQFont(font);
  const char* const texts[] = {"Tab\xC2\xA0" "cd", "dcba", "AVATAR", "bad cab", "VAT", "Tb", "ab\xFF" "cd",
                               "abcd", "Тарту", "урта", "Ta", "AV", "aT", "e\xCC\x81" "ba", "abe"};
  const TBrushData clear{clWhite, bsClear};
  for (const char* text : texts) {
    const QString qs = QString::fromUtf8(text);
    TQtPainter measuring;
    EXPECT_EQ(measuring.TextExtent(text, font).cx, QFontMetrics(qf).horizontalAdvance(qs)) << text;
    QImage expected(200, 40, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      QPainter p(&expected);
      p.setFont(qf);
      p.setPen(Qt::black);
      p.drawText(QPoint(4, 2 + QFontMetrics(qf).ascent()), qs);
    }
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtPainter painter(&image);
    painter.TextOut(4, 2, text, font, clear, nullptr);
    EXPECT_TRUE(image == expected) << text;
  }
}

}  // namespace
}  // namespace qor
