// The program's entry until the application object lands: registers the
// resource bundle, asks for an OpenGL 2.1 compatibility context with a depth
// buffer, loads the element table and shows a main window with the start-up picture.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <clocale>

#include "formats/AtomData.h"
#include "numeric/ArrayAllocator.h"

extern int qInitResources_Quarvel();

int main(int argc, char** argv) {
  // Large image arrays reuse freed memory instead of faulting in fresh pages.
  UseAllocatorSettingsForLargeArrays();
  qInitResources_Quarvel();

  // The drawing code uses the fixed-function pipeline: ask for it before any
  // window exists.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);

  QApplication app(argc, argv);
  // QApplication took the locale from the environment; every number the
  // program reads or writes uses the point as decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/Images/quarvelIcon.png")));

  LoadAtomData();

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Quarvel"));
  auto* picture = new QLabel(&window);
  picture->setPixmap(QPixmap(QStringLiteral(":/Images/QuarvelScreen.png")));
  picture->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(picture);
  window.statusBar()->showMessage(
      QStringLiteral("Element table: %1 entries").arg(gAtomDataList.size()));
  window.show();
  return app.exec();
}
