#pragma once
// For the start-up benchmark: installed on the application, prints "first
// window painted" once the first document window (a plain top-level window:
// not the splash screen, the tool palette or a popup) has painted, and quits.
// The program (QUARVEL_EXIT_AFTER_FIRST_PAINT=1) and the benchmark's bare Qt
// window use the same one, so both are timed alike. After the marker it
// names the window that painted and the top-level windows shown at that
// moment, one per line, as "painted: TITLE" and "shown: TYPE TITLE", and
// whether the application had its window icon then ("window icon: set" or
// "window icon: none").

#include <QApplication>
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
      QByteArray seen = "painted: " + static_cast<QWidget*>(watched)->window()->windowTitle().toUtf8() + '\n';
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const Qt::WindowType type = w->windowType();
        const char* kind = type == Qt::Window ? "window" : type == Qt::Tool ? "tool" : type == Qt::SplashScreen ? "splash" : "other";
        seen += QByteArray("shown: ") + kind + ' ' + w->windowTitle().toUtf8() + '\n';
      }
      seen += QApplication::windowIcon().isNull() ? "window icon: none\n" : "window icon: set\n";
      // The zero timer fires once this paint has been flushed to the screen.
      QTimer::singleShot(0, this, [seen] {
        std::fputs("first window painted\n", stdout);
        std::fputs(seen.constData(), stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool done = false;
};
