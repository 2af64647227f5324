// The floor for the start-up benchmark: a bare Qt application with one main
// window and a menu bar. Like the program under QUARVEL_EXIT_AFTER_FIRST_PAINT,
// it prints a marker once its window has painted, then quits.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "core/FirstPaintExit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.installEventFilter(new TExitAfterFirstPaint(&app));
  QMainWindow window;
  for (const char* title : {"File", "Edit", "View", "Commands", "Options", "Windows"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    for (int i = 1; i <= 8; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
  }
  window.resize(750, 620);
  window.show();
  return app.exec();
}
