// Qt's own floor for the start-up benchmark: an application with one empty
// main window and nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(750, 620);
  window.show();
  return app.exec();
}
