// Qt's own floor for the start-up benchmark: an application with one main
// window and nothing else but a menu bar (the bare program of
// bench/program has the same menus). Every document window of the program
// carries its menu bar, and a window without any text would skip the font
// set-up the program cannot skip.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  for (const char* title : {"File", "Edit", "View", "Commands", "Options", "Windows"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    for (int i = 1; i <= 8; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
  }
  window.resize(750, 620);
  window.show();
  return app.exec();
}
