/*
 * Gives the model's graphics layer images and measuring painters made with Qt, and copies the
 * application's palette into the model's system colours. InitQtGraphics registers one backend
 * object and then loads the colours through it. The colours are a snapshot: a later palette change
 * shows after LoadSystemColors runs again.
 */
#include "platform/widgets/qt/qtgraphics.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/widgets/qt/qtpainter.h"

namespace qor {

namespace {

class TQtGraphicsBackend : public TGraphicsBackend {
 public:
  std::unique_ptr<TRasterImage> NewImage() override { return std::make_unique<TQtImage>(); }
  std::unique_ptr<TCanvasPainter> NewMeasurePainter() override { return std::make_unique<TQtPainter>(); }

  void LoadSystemColors() override {
    // Without an application object the palette is not read and the system colours stay as they
    // were.
    if (!QGuiApplication::instance()) return;
    const QPalette pal = QGuiApplication::palette();
    auto set = [&](TColor sys, QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
      // The low byte of the constant is the colour's index; the bits above it are masked off.
      SetSysColor(sys & 0xFF, FromQColor(pal.color(group, role)));
    };
    set(clWindow, QPalette::Base);
    set(clWindowText, QPalette::Text);
    set(clBtnFace, QPalette::Button);
    set(clBtnText, QPalette::ButtonText);
    set(clHighlight, QPalette::Highlight);
    set(clHighlightText, QPalette::HighlightedText);
    set(clMenuHighlight, QPalette::Highlight);
    set(clInfoBk, QPalette::ToolTipBase);
    set(clInfoText, QPalette::ToolTipText);
    set(clBtnShadow, QPalette::Dark);
    set(clBtnHighlight, QPalette::Light);
    set(cl3DDkShadow, QPalette::Shadow);
    set(cl3DLight, QPalette::Midlight);
    set(clGrayText, QPalette::Text, QPalette::Disabled);
    set(clMenu, QPalette::Window);
    set(clMenuBar, QPalette::Window);
    set(clMenuText, QPalette::WindowText);
    set(clAppWorkSpace, QPalette::Mid);
    set(clHotLight, QPalette::Link);
  }
};

}  // namespace

void InitQtGraphics() {
  // Static because its address stays registered after this function returns.
  static TQtGraphicsBackend backend;
  SetGraphicsBackend(&backend);
  backend.LoadSystemColors();
}

}  // namespace qor
