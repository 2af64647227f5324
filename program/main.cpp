// The program's entry: registers the resource bundle, asks for an OpenGL 2.1
// compatibility context with a depth buffer, builds the application object
// (splash, shared menus, element tables, CIF dictionaries), installs the hooks
// of the lower libraries, puts the log window and the dialogs behind the
// message seam, shows the tool palette and the log window and, once the log
// has painted, opens the files named on the command line as documents.
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QSurfaceFormat>
#include <QTimer>
#include <clocale>

#include "app/FirstPaint.h"
#include "app/GeneralDialogs.h"
#include "core/FirstPaintExit.h"
#include "core/UserMessages.h"
#include "app/TToolWindow.h"
#include "numeric/ArrayAllocator.h"
#include "program/ProgramHooks.h"
#include "program/TQuarvelProgram.h"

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

  TQuarvelProgram app(argc, argv);
  gTheApp = &app;
  // QApplication took the locale from the environment; every number the
  // program reads or writes uses the point as decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  InstallApplicationMessages();
  InstallProgramHooks();
  if (qEnvironmentVariableIntValue("QUARVEL_EXIT_AFTER_FIRST_PAINT") == 1)
    app.installEventFilter(new TExitAfterFirstPaint(&app));

  gToolWindow = new TToolWindow;
  gToolWindow->show();
  // The log window is the first document window: it shows with the palette,
  // so both paint in the first pass of the event loop. The window icon waits
  // for that paint; files named on the command line then arrive like the
  // desktop's open requests, with the log there for what they report.
  OpenLogWindow();
  QStringList files;
  bool options = true;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    if (options && argument == QLatin1String("--")) {
      options = false;
      continue;
    }
    if (options && argument.startsWith(QLatin1Char('-'))) continue;
    files << QFileInfo(argument).absoluteFilePath();
  }
  AfterFirstPaint([&app, files] {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Images/quarvelIcon.png")));
    for (const QString& path : files) QCoreApplication::postEvent(&app, new QFileOpenEvent(path));
  });
  return app.exec();
}
