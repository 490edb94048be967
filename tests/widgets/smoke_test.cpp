/*
 * Shows a form with one button and checks that both have native widgets carrying the bounds,
 * visibility and caption set through the controls.
 */
#include "tests/widgets/fixture.h"

#include <QWidget>

namespace qor::test {
namespace {

using namespace qor::testing;

TEST_F(WidgetTest, ShownFormHasRealWidgets) {
  TForm* f = NewForm("Проба");
  auto* b = Add<TButton>(f, "Button1");
  b->SetBounds(10, 20, 80, 30);
  f->Show();
  QWidget* w = WidgetOf(b);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry(), QRect(10, 20, 80, 30));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(WidgetOf(f)->windowTitle().toStdString(), "Проба");
}

}  // namespace
}  // namespace qor::test
