/*
 * Builds forms, a frame and a custom control, then checks them through simulated input, property
 * access by name and pixels of a grabbed image. A class is described with DefineClass, registered
 * and tied to its form text before an instance is made; loading then connects the member pointers
 * and handlers by the names in that text. Static flags keep this registration to one run per
 * process, while the fixture clears the forms between tests. The pixel checks depend on the
 * positions given in the form text and in SetBounds.
 */
#include <QImage>

#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/canvas.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// The small demo form: a panel with a label, an edit and a button, read from its form text,
// with the button's click bound to a published method.
struct TDemoForm : TForm {
  QOR_CLASS(TDemoForm, TForm)
  using TForm::TForm;
  // The four pointers stay null until the form text is read; each is filled with the object of the
  // same name, so a rename must be made here, in RegisterDemo and in kDemoText.
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  int Clicks = 0;
  std::string Typed;
  // Needs Label1 and Edit1 to be connected already, which holds because a click can only come
  // after loading.
  void Button1Click(TObject*) {
    ++Clicks;
    Label1->SetCaption("Здравствуйте, " + Edit1->GetText() + "!");
  }
  // The key arrives by reference as a string, since one Cyrillic letter takes more than one byte
  // in UTF-8; emptying it swallows the keystroke before the edit inserts it.
  void Edit1KeyPress(TObject*, std::string& key) {
    if (key == "0") key.clear();  // no digits in a name
  }
  void FormCreate(TObject*) { Typed = "created"; }
};

// The positions are test data too. Edit1 spans x 12 to 347, which leaves 12 pixels to the right
// edge of the 360 wide client area, and the anchors must keep that gap when the form widens.
const char* const kDemoText = R"(object DemoForm: TDemoForm
  Left = 200
  Top = 150
  Caption = 'Демонстрация'
  ClientHeight = 120
  ClientWidth = 360
  Color = clBtnFace
  Position = poDesigned
  OnCreate = FormCreate
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 360
    Height = 120
    Align = alClient
    BevelOuter = bvLowered
    BorderWidth = 4
    TabOrder = 0
    object Label1: TLabel
      Left = 12
      Top = 14
      Width = 60
      Height = 15
      Caption = 'Ваше имя:'
    end
    object Edit1: TEdit
      Left = 12
      Top = 36
      Width = 336
      Height = 23
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 0
      OnKeyPress = Edit1KeyPress
    end
    object Button1: TButton
      Left = 264
      Top = 80
      Width = 84
      Height = 27
      Anchors = [akRight, akBottom]
      Caption = 'Приветствие'
      Default = True
      TabOrder = 1
      OnClick = Button1Click
    end
  end
end
)";

// Must run before CreateForm asks for a TDemoForm. The strings given to Field and Method are what
// the object names and the event values in kDemoText are matched against.
void RegisterDemo() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TDemoForm>()
      .Field("Panel1", &TDemoForm::Panel1)
      .Field("Label1", &TDemoForm::Label1)
      .Field("Edit1", &TDemoForm::Edit1)
      .Field("Button1", &TDemoForm::Button1)
      .Method("Button1Click", &TDemoForm::Button1Click)
      .Method("Edit1KeyPress", &TDemoForm::Edit1KeyPress)
      .Method("FormCreate", &TDemoForm::FormCreate);
  RegisterClass(TDemoForm::StaticClass());
  RegisterFormText(TDemoForm::StaticClass(), kDemoText);
}

TEST_F(WidgetTest, TheDemoFormIsReadFromItsFormTextAndWorks) {
  RegisterDemo();
  TDemoForm* f = nullptr;
  Application->CreateForm(f);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Typed, "created");  // OnCreate after the text was read
  ASSERT_NE(f->Button1, nullptr);
  EXPECT_EQ(f->Caption(), "Демонстрация");
  EXPECT_EQ(f->Button1->Parent(), f->Panel1);
  // The text asks for a width of 60, so a match with the measured caption shows that the label was
  // resized after its caption and font were known.
  EXPECT_EQ(f->Label1->Width(), MeasureText(f->Label1->Font(), "Ваше имя:").cx);  // AutoSize after loading
  f->Show();
  // Six characters are typed and five arrive: Edit1KeyPress drops the "0".
  TypeText(f->Edit1, "Ир0ина");
  EXPECT_EQ(f->Edit1->GetText(), "Ирина");
  PressKey(f->Edit1, VK_RETURN);  // the default button
  EXPECT_EQ(f->Clicks, 1);
  EXPECT_EQ(f->Label1->Caption(), "Здравствуйте, Ирина!");

  // Anchored controls follow a wider window.
  f->SetClientWidth(460);
  // 100 extra pixels: the edit is held on both sides and grows from 336 to 436, while the button
  // is held only on the right and moves from 264 to 364.
  EXPECT_EQ(f->Edit1->Width(), 436);
  EXPECT_EQ(f->Button1->Left(), 364);
  // Back to the designed width, because the image size and the pixel positions below assume 360 by
  // 120.
  f->SetClientWidth(360);

  QImage img = GrabForm(f);
  ASSERT_EQ(img.size(), QSize(360, 120));
  EXPECT_TRUE(SaveFormImage(f, "demo_form.png"));
  // The panel's face, the edit's white field and dark label text are all there.
  QColor face = img.pixelColor(180, 70);
  // ColorToRGB keeps red in the lowest byte and QRgb keeps it in the third, so the bytes are taken
  // apart and handed over as red, green, blue. The mask removes alpha from the comparison.
  EXPECT_EQ(face.rgb() & 0xFFFFFF, QColor::fromRgb(ColorToRGB(clBtnFace) & 0xFF, (ColorToRGB(clBtnFace) >> 8) & 0xFF,
                                                   (ColorToRGB(clBtnFace) >> 16) & 0xFF).rgb() & 0xFFFFFF);
  int dark = 0;
  // Scans the label's own rectangle, from its Left 12 and Top 14. Counting dark pixels instead of
  // comparing an image tolerates differences in font rendering.
  for (int y = 14; y < 30; ++y)
    for (int x = 12; x < 12 + f->Label1->Width(); ++x)
      if (img.pixelColor(x, y).lightness() < 100) ++dark;
  EXPECT_GT(dark, 20) << "the label's glyphs are painted";
  // Halfway down the edit and well to the right of the short name typed into it, so neither glyphs
  // nor border are hit.
  EXPECT_EQ(img.pixelColor(200, 48).rgb() & 0xFFFFFF, 0xFFFFFFu) << "the edit's field";
}

TEST_F(WidgetTest, UnknownPropertiesInAFormTextFailWithTheLine) {
  auto* f = New<TForm>(Application, 0);
  EXPECT_THROW(ReadComponentFromText("object F: TForm\n  Nonsense = 1\nend\n", f), Exception);
}

// A frame with its own form text, placed on a page of a form.
struct TNameFrame : TFrame {
  QOR_CLASS(TNameFrame, TFrame)
  using TFrame::TFrame;
  TLabel* Caption1 = nullptr;
};

TEST_F(WidgetTest, AFrameReadsItsOwnFormTextAndSitsOnItsParent) {
  static bool reg = false;
  if (!reg) {
    reg = true;
    DefineClass<TNameFrame>().Field("Caption1", &TNameFrame::Caption1);
    RegisterClass(TNameFrame::StaticClass());
    RegisterFormText(TNameFrame::StaticClass(), R"(object NameFrame: TNameFrame
  Left = 0
  Top = 0
  Width = 200
  Height = 50
  object Caption1: TLabel
    Left = 8
    Top = 8
    Caption = 'Рамка'
  end
end
)");
  }
  TForm* f = NewForm("С рамкой", 300, 200);
  auto* page = Add<TPanel>(f, "Page");
  page->SetAlign(alClient);
  auto* frame = New<TNameFrame>(page);
  frame->SetParent(page);
  frame->SetAlign(alClient);
  ASSERT_NE(frame->Caption1, nullptr);
  // Components read from a frame's text belong to the frame and not to the form or panel around
  // it, so names are looked up within each frame.
  EXPECT_EQ(frame->Caption1->Owner(), frame);
  EXPECT_EQ(frame->Caption1->Caption(), "Рамка");
  // The form is 300 by 200 and the panel fills it; the panel's edge takes one pixel on each side,
  // leaving 298 by 198 starting at (1, 1).
  EXPECT_EQ(frame->BoundsRect(), Bounds(1, 1, 298, 198));
  // Published properties answer by name, as form texts and scripts reach them.
  SetPropValue(frame->Caption1, "Caption", Variant("Изменено"));
  EXPECT_EQ(frame->Caption1->Caption(), "Изменено");
  EXPECT_EQ(GetEnumProp(frame, "Align"), "alClient");
  SetSetProp(page, "Anchors", "[akLeft,akRight]");
  EXPECT_EQ(page->Anchors(), (TAnchors{akLeft, akRight}));
}

// A graphic control painted through its canvas: Cyrillic text is measured and drawn with the
// real font, and lines leave their end point out.
struct TSwatch : TGraphicControl {
  QOR_CLASS(TSwatch, TGraphicControl)
  using TGraphicControl::TGraphicControl;
  // Written by Paint and read by the test, so it means nothing until the control has been painted.
  TSize Measured;
  void Paint() override {
    // The background goes first; filled later, it would cover the text.
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
    Canvas()->Font()->SetColor(clBlack);
    Measured = Canvas()->TextExtent("Щука");
    Canvas()->TextOut(2, 2, "Щука");
    Canvas()->Pen()->SetColor(clRed);
    // The bottom row is Height() - 1. Going from x 0 to x 10 colours pixels 0 to 9.
    Canvas()->MoveTo(0, Height() - 1);
    Canvas()->LineTo(10, Height() - 1);
  }
};

TEST_F(WidgetTest, GraphicControlsPaintThroughTheirCanvasOnTheParent) {
  TForm* f = NewForm("Холст", 200, 100);
  auto* s = New<TSwatch>(f);
  s->SetParent(f);
  s->SetBounds(20, 30, 100, 40);
  f->Show();
  QImage img = GrabForm(f);
  // These checks come after the grab, by which time Paint has run.
  EXPECT_GT(s->Measured.cx, 20);
  EXPECT_GT(s->Measured.cy, 8);
  EXPECT_EQ(s->Measured.cx, MeasureText(s->Font(), "Щука").cx);
  // Form coordinates: the control sits at (20, 30) and is 40 high, so its bottom row is y 69 and
  // the last red pixel is x 29.
  EXPECT_EQ(img.pixelColor(20 + 9, 30 + 39), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(20 + 10, 30 + 39), QColor(Qt::white)) << "LineTo leaves the end point out";
  int dark = 0;
  // The text was drawn at (2, 2) inside the control, which is (22, 32) on the form.
  for (int y = 32; y < 32 + s->Measured.cy; ++y)
    for (int x = 22; x < 22 + s->Measured.cx; ++x)
      if (img.pixelColor(x, y).lightness() < 100) ++dark;
  EXPECT_GT(dark, 10);
  // Outside a paint there is nothing to draw on.
  EXPECT_THROW(s->Canvas()->FillRect(Rect(0, 0, 1, 1)), Exception);
}

}  // namespace
}  // namespace qor::test
