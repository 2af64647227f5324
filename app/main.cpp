// The program's entry until the application object lands: registers the
// resource bundle, asks for an OpenGL 2.1 compatibility context with a depth
// buffer, loads the element table, puts the log window and the dialogs behind the
// message seam and shows the splash, the tool palette and the log window.
#include <QApplication>
#include <QIcon>
#include <QSurfaceFormat>
#include <QTimer>
#include <clocale>

#include "app/CifDump.h"
#include "app/GeneralDialogs.h"
#include "app/TSplashScreen.h"
#include "app/TToolWindow.h"
#include "core/UserMessages.h"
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
  QApplication::setOrganizationName(QStringLiteral("halcyne"));
  QApplication::setApplicationName(QStringLiteral("Quarvel"));
  // The palette and the log stay open; quitting is a command, not the last window.
  QApplication::setQuitOnLastWindowClosed(false);

  InstallApplicationMessages();
  InstallCifDiagnosticDump();
  TSplashScreen* splash = CreateSplashScreen();
  splash->show();
  splash->setAttribute(Qt::WA_DeleteOnClose);
  QTimer::singleShot(1000, splash, &QWidget::close);

  LoadAtomData();

  gToolWindow = new TToolWindow;
  gToolWindow->show();
  OpenLogWindow();
  return app.exec();
}
