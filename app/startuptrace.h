#pragma once
// The start-up trace shared by the program and its start-up peer (bench/shell/login/bare_window):
// the monotonic time of a step on the standard error, and the end of a traced run after the first
// paint of a window, so that both are measured the same way.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace qor::startuptrace {

inline void Mark(const char* Step) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "qor-startup %s %lld\n", Step, static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
}

// Notes the first paint of a window once the paint pass it starts is done (the window's widgets
// paint together), marks "painted" and calls End (which ends a traced run); then it stops
// filtering.
class TFirstPaint : public QObject {
 public:
  explicit TFirstPaint(std::function<void()> End) : FEnd(std::move(End)) {}
  bool eventFilter(QObject* Obj, QEvent* E) override {
    if (!FDone && E->type() == QEvent::Paint && Obj->isWidgetType() && static_cast<QWidget*>(Obj)->isVisible()) {
      FDone = true;
      QTimer::singleShot(0, qApp, [this] {
        Mark("painted");
        qApp->removeEventFilter(this);
        FEnd();
      });
    }
    return false;
  }

 private:
  std::function<void()> FEnd;
  bool FDone = false;
};

}  // namespace qor::startuptrace
