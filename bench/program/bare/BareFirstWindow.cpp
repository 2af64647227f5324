// The floor for the start-up benchmark: a bare Qt application with one main
// window and a menu bar. Like the program under QUARVEL_EXIT_AFTER_FIRST_PAINT,
// it prints a marker once its window has painted, then quits.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

namespace {

class ExitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done && watched->isWidgetType()) {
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.installEventFilter(new ExitAfterFirstPaint(&app));
  QMainWindow window;
  for (const char* title : {"File", "Edit", "View", "Commands", "Options", "Windows"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    for (int i = 1; i <= 8; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
  }
  window.resize(750, 620);
  window.show();
  return app.exec();
}
