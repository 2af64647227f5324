#pragma once
// For the start-up benchmark: installed on the application, prints "first
// window painted" once the first document window (a plain top-level window:
// not the splash screen, the tool palette or a popup) has painted, and quits.
// The program (QUARVEL_EXIT_AFTER_FIRST_PAINT=1) and the benchmark's bare Qt
// window use the same one, so both are timed alike.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class TExitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->windowType() == Qt::Window) {
      done = true;
      // The zero timer fires once this paint has been flushed to the screen.
      QTimer::singleShot(0, this, [] {
        std::fputs("first window painted\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool done = false;
};
