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

// --- The panel ---

// Hears OnHot.
class THotRecorder : public TObject {
  QOR_CLASS(THotRecorder, TObject)
  int Calls = 0;
  THotType Type = htEnter;
  bool Allow = true;
  bool Answer = false;
  void Hot(TObject*, THotType HotType, bool& AllowIlluminate) {
    ++Calls;
    Type = HotType;
    Allow = AllowIlluminate;
    AllowIlluminate = Answer;
  }
  THotEvent Event() {
    static const std::unique_ptr<TMethodCode> code = MakeMethodCode<THotRecorder>("Hot", &THotRecorder::Hot);
    THotEvent ev;
    ev.Code = code.get();
    ev.Data = this;
    return ev;
  }
};

TEST(PanelGrad, CreationValuesAndFormText) {
  TAutoFree<TPanel> parent(New<TPanel>(nullptr));
  parent->SetBounds(0, 0, 300, 200);
  TAutoFree<TPanelGrad> p(New<TPanelGrad>(nullptr));
  EXPECT_EQ(p->GradKind(), gkNone);
  EXPECT_EQ(p->Color1(), p->Color());
  EXPECT_EQ(p->Color2(), p->Color());
  EXPECT_EQ(p->GradDensityPercent(), 50);
  EXPECT_EQ(p->SaveSelfWidth(), p->Width());
  EXPECT_EQ(p->SaveParentWidth(), -1);
  EXPECT_EQ(p->SaveParentHeight(), -1);
  EXPECT_EQ(p->HotColor(), clNone);
  EXPECT_EQ(p->HotFontColor(), clNone);
  EXPECT_FALSE(p->AlignOrderRecorded());

  // Setting ResizeParent, either value, records the sizes.
  p->SetParent(parent.get());
  p->SetBounds(10, 10, 120, 70);
  p->SetResizeParent(false);
  EXPECT_EQ(p->SaveSelfWidth(), 120);
  EXPECT_EQ(p->SaveSelfHeight(), 70);
  EXPECT_EQ(p->SaveParentWidth(), 300);
  EXPECT_EQ(p->SaveParentHeight(), 200);

  // Every added property is stored, default-looking values too, and reads back.
  p->SetName("Grad");
  p->SetGradKind(gkCornerRightBottom);
  p->SetColor1(clRed);
  p->SetHotColor2(clLime);
  std::string text = ComponentToText(p.get());
  for (const char* want : {"GradKind = gkCornerRightBottom", "Color1 = clRed", "GradDensityPercent = 50",
                           "ResizeParent = False", "SaveParentWidth = 300", "HotColor = clNone", "HotColor2 = clLime"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  TAutoFree<TPanelGrad> q(New<TPanelGrad>(nullptr));
  TextToComponent(text, q.get());
  EXPECT_EQ(q->GradKind(), gkCornerRightBottom);
  EXPECT_EQ(q->Color1(), clRed);
  EXPECT_EQ(q->HotColor2(), clLime);
  EXPECT_EQ(q->SaveParentHeight(), 200);
  EXPECT_EQ(ComponentToText(q.get()), text);
}

TEST(PanelGrad, MouseLeaveAsksOnHotAndChangesNothing) {
  TAutoFree<TPanelGrad> p(New<TPanelGrad>(nullptr));
  THotRecorder rec;
  p->OnHot = rec.Event();
  TColor before = p->Color();
  p->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(rec.Calls, 1);
  EXPECT_EQ(rec.Type, htLeave);
  EXPECT_FALSE(rec.Allow);  // never hot
  rec.Answer = true;
  p->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(rec.Calls, 2);
  EXPECT_EQ(p->Color(), before);
}

TEST(PanelGrad, KeepsTheRecordedOrderOfSideAlignedChildren) {
  TAutoFree<TPanelGrad> p(New<TPanelGrad>(nullptr));
  // The order is taken at the very first alignment, even of a panel without children: a resize aligns.
  p->DisableAlign();
  p->SetBevelOuter(bvNone);
  p->SetBounds(0, 0, 200, 300);
  auto child = [&](TAlign a, int top, int h) {
    auto* c = New<TPanel>(p.get());
    c->SetBounds(0, top, 50, h);
    c->SetAlign(a);
    return c;
  };
  TPanel* a = child(alTop, 0, 10);
  TPanel* b = child(alTop, 10, 20);
  TPanel* c = child(alTop, 30, 30);
  TPanel* z = child(alBottom, 250, 15);
  TPanel* y = child(alBottom, 270, 25);
  a->SetParent(p.get());
  c->SetParent(p.get());  // child order differs from the places
  b->SetParent(p.get());
  z->SetParent(p.get());
  y->SetParent(p.get());
  p->EnableAlign();
  p->Realign();
  ASSERT_TRUE(p->AlignOrderRecorded());
  TAlignControls* tops = p->SideControls(2);
  ASSERT_EQ(tops->Count(), 3);
  EXPECT_EQ(tops->Items(0)->Control, a);
  EXPECT_EQ(tops->Items(1)->Control, b);
  EXPECT_EQ(tops->Items(2)->Control, c);
  EXPECT_EQ(tops->Items(2)->Size, 30);
  EXPECT_EQ(p->SideControls(3)->Count(), 2);
  EXPECT_EQ(b->Top(), 10);
  EXPECT_EQ(c->Top(), 30);
  EXPECT_EQ(b->Width(), 200);
  // The recorded last bottom child is placed first, at the far edge.
  EXPECT_EQ(y->Top(), 275);
  EXPECT_EQ(z->Top(), 260);

  // Hidden, moved far down and shown again: B keeps its recorded place between A and C.
  b->SetVisible(false);
  EXPECT_EQ(c->Top(), 10);
  b->SetTop(1000);
  b->SetVisible(true);
  EXPECT_EQ(b->Top(), 10);
  EXPECT_EQ(c->Top(), 30);
  // A child added later is ordered by its place.
  TPanel* d = child(alTop, 5, 7);
  d->SetParent(p.get());
  EXPECT_EQ(d->Top(), 10);
  EXPECT_EQ(b->Top(), 17);
  EXPECT_EQ(c->Top(), 37);
  EXPECT_EQ(tops->Count(), 3);
  // A freed child leaves the record.
  b->Free();
  EXPECT_EQ(tops->Count(), 2);
  EXPECT_EQ(c->Top(), 17);
}

// --- The selection box ---

TEST(SelectBox, HandlesAndPlacing) {
  TAutoFree<TSelectBox> s(New<TSelectBox>(nullptr));
  EXPECT_EQ(s->BorderWidth(), 6);
  EXPECT_TRUE(s->RoundBlock());
  EXPECT_EQ(s->GradKind(), gkCenterRhomb);
  EXPECT_EQ(s->Color(), 0xFF0000);
  EXPECT_EQ(s->Color1(), 0xFFFFFF);
  EXPECT_EQ(s->HotColor2(), 0x30CF30);
  s->SetBounds(0, 0, 100, 60);
  std::vector<TRect> h = s->Handles();
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(h[0], (TRect{0, 0, 6, 6}));
  EXPECT_EQ(h[1], (TRect{47, 0, 53, 6}));
  EXPECT_EQ(h[4], (TRect{94, 54, 100, 60}));
  EXPECT_EQ(h[7], (TRect{0, 27, 6, 33}));
  s->SurroundRect(100, 50, 40, 20);
  EXPECT_EQ(s->BoundsRect(), (TRect{97, 47, 143, 73}));
  EXPECT_EQ(s->Canvas()->LockCount(), 0);
  s->SetRect(5, 6, 7, 8);
  EXPECT_EQ(s->BoundsRect(), (TRect{5, 6, 12, 14}));
}

// A box painting one gradient kind over its whole client area.
class TKindBox : public TGraphicControl {
  QOR_CLASS(TKindBox, TGraphicControl)
  explicit TKindBox(TComponent* AOwner) : TGraphicControl(AOwner) {}
  TGradientKind Kind = gkNone;
  void Paint() override {
    Canvas()->Brush()->SetColor(clSilver);
    TRect r = ClientRect();
    GradientRect(Canvas(), TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, clNavy, clYellow, Kind, 50);
  }
};

// The fifteen kinds (gkNone first) on a gradient panel, with a selection box around one of them;
// the box fills its body with its colour, as it sits behind the control it marks.
TEST(SelectBox, GrabbedKindsAndBoxLookRight) {
  auto* f = New<TForm>(Application, 0);
  f->SetCaption("Градиенты");
  f->SetBounds(40, 40, 460, 230);
  auto* p = New<TPanelGrad>(f);
  p->SetParent(f);
  p->SetAlign(alClient);
  p->SetBevelOuter(bvNone);
  for (int k = 0; k <= gkCornerLeftBottom; ++k) {
    auto* b = New<TKindBox>(p);
    b->Kind = TGradientKind(k);
    b->SetBounds(10 + (k % 5) * 88, 10 + (k / 5) * 68, 80, 56);
    b->SetParent(p);
  }
  auto* s = New<TSelectBox>(p);
  s->SetParent(p);
  s->SurroundRect(10 + 88 * 3, 10 + 68, 80, 56);  // around gkCenterRhomb
  f->Show();
  std::filesystem::create_directories("grabs");
  EXPECT_TRUE(qor::testing::SaveFormImage(f, "grabs/gradients.png"));
  QImage img = qor::testing::GrabForm(f);
  // gkHorizontal: navy at its left edge, yellow at its right.
  int x0 = p->Left() + 98, y0 = p->Top() + 10;
  EXPECT_EQ(img.pixelColor(x0, y0 + 20), QColor(0, 0, 128));
  EXPECT_EQ(img.pixelColor(x0 + 79, y0 + 20), QColor(255, 255, 0));
  EXPECT_EQ(img.pixelColor(x0 + 1, y0 + 20), QColor(3, 3, 127));
  // The selection box's top-left handle: its centre is the rhomb's middle (blue), its corner white.
  int sx = p->Left() + s->Left(), sy = p->Top() + s->Top();
  EXPECT_EQ(img.pixelColor(sx, sy), QColor(255, 255, 255));
  f->Release();
}

TEST(RadioGroupEx, PublishesTheRadioGroupProperties) {
  TAutoFree<TRadioGroupEx> g(New<TRadioGroupEx>(nullptr));
  g->SetName("Choice");
  g->Items()->Add("Один");
  g->Items()->Add("Два");
  g->SetItemIndex(1);
  std::string text = ComponentToText(g.get());
  TAutoFree<TRadioGroupEx> h(New<TRadioGroupEx>(nullptr));
  TextToComponent(text, h.get());
  EXPECT_EQ(h->Items()->Count(), 2);
  EXPECT_EQ(h->ItemIndex(), 1);
}

}  // namespace
}  // namespace qor
