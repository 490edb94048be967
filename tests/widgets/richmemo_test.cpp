#include <QTextCursor>
#include <QTextEdit>

#include "platform/widgets/richmemo.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// The colour the widget shows at a character (the palette's text colour where the run has none).
QColor WidgetColorAt(TRichMemo* m, int pos) {
  auto* edit = static_cast<QTextEdit*>(WidgetOf(m));
  QTextCursor c(edit->document());
  c.setPosition(pos + 1);  // the format of the character before the cursor
  const QTextCharFormat f = c.charFormat();
  return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : edit->palette().text().color();
}

// Runs added at the end keep their colours in the model and the widget; the line breaks become
// CR LF; a plain change of the text leaves one run in the font's colour.
TEST_F(WidgetTest, RichMemoRunsKeepTheirColours) {
  TForm* f = NewForm();
  auto* m = Add<TRichMemo>(f, "R");
  m->Font()->SetColor(clNavy);
  // Before the widget exists: the runs reach it when it is made.
  m->AppendText("ошибка", clRed);
  f->Show();
  m->AppendText("\nимя", clBlue);
  m->AppendText(" = ");
  m->AppendText("значение\r", clFuchsia);
  EXPECT_EQ(m->GetText(), "ошибка\r\nимя = значение\r\n");
  EXPECT_EQ(m->Runs().size(), 4u);
  EXPECT_EQ(m->ColorAt(0), clRed);
  EXPECT_EQ(m->ColorAt(8), clBlue);
  EXPECT_EQ(m->ColorAt(11), clDefault);
  EXPECT_EQ(m->ColorAt(14), clFuchsia);
  EXPECT_EQ(m->ColorAt(100), TColor(-1));
  // In the widget: one character less for each CR LF.
  ProcessEvents();
  EXPECT_EQ(WidgetColorAt(m, 0), QColor(255, 0, 0));
  EXPECT_EQ(WidgetColorAt(m, 7), QColor(0, 0, 255));
  EXPECT_EQ(WidgetColorAt(m, 10), QColor(0, 0, 128));
  EXPECT_EQ(WidgetColorAt(m, 13), QColor(255, 0, 255));
  EXPECT_EQ(m->Lines()->Count(), 2);
  m->Lines()->Add("простая");
  EXPECT_EQ(m->Runs().size(), 1u);
  EXPECT_EQ(m->ColorAt(0), clDefault);
  EXPECT_EQ(WidgetColorAt(m, 0), QColor(0, 0, 128));
}

}  // namespace
}  // namespace qor::test
