// The start-up peer: a minimal Qt window with a few edits (a login panel's shape: two labels, two
// edits, two buttons), traced by the program's own start-up trace (app/startuptrace.h), ending
// after its first paint. login_bench runs it beside the program to give the ratio.

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "app/startuptrace.h"

using qor::startuptrace::Mark;

int main(int argc, char** argv) {
  Mark("main");
  QApplication app(argc, argv);
  Mark("toolkit");
  qor::startuptrace::TFirstPaint firstPaint([] { QApplication::quit(); });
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
