// The start-up peer: a minimal Qt window with a few edits (a login panel's shape: two labels, two
// edits, two buttons), traced like the program (QOR_STARTUP_TRACE marks "toolkit" and "painted"),
// ending after its first paint. login_bench runs it beside the program to give the ratio.

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

void Trace(const char* Step) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "qor-startup %s %lld\n", Step, static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
}

class TFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* Obj, QEvent* E) override {
    if (!FDone && E->type() == QEvent::Paint && Obj->isWidgetType() && static_cast<QWidget*>(Obj)->isVisible()) {
      FDone = true;
      QTimer::singleShot(0, qApp, [] {
        Trace("painted");
        QApplication::quit();
      });
    }
    return false;
  }

 private:
  bool FDone = false;
};

}  // namespace

int main(int argc, char** argv) {
  Trace("main");
  QApplication app(argc, argv);
  Trace("toolkit");
  TFirstPaint firstPaint;
  app.installEventFilter(&firstPaint);
  QWidget window;
  window.setWindowTitle("Вход");
  auto* grid = new QGridLayout(&window);
  grid->addWidget(new QLabel("Пользователь"), 0, 0);
  grid->addWidget(new QLineEdit, 0, 1);
  grid->addWidget(new QLabel("Пароль"), 1, 0);
  auto* password = new QLineEdit;
  password->setEchoMode(QLineEdit::Password);
  grid->addWidget(password, 1, 1);
  grid->addWidget(new QPushButton("OK"), 2, 0);
  grid->addWidget(new QPushButton("Отмена"), 2, 1);
  window.show();
  return app.exec();
}
