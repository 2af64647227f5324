// The program's entry: registers the resource bundle, asks for an OpenGL 2.1
// compatibility context with a depth buffer, builds the application object
// (splash, shared menus, element tables, CIF dictionaries), puts the log window
// and the dialogs behind the message seam, shows the tool palette and the log
// window, and opens the files named on the command line as documents.
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QSurfaceFormat>
#include <clocale>

#include "app/CifDump.h"
#include "app/GeneralDialogs.h"
#include "app/OpenDocuments.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "core/UserMessages.h"
#include "crystal/RandomizeData.h"
#include "crystal/TCrystalViewHooks.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "numeric/ArrayAllocator.h"
#include "selection/T3DSelection.h"
#include "crystalwindow/CrystalWindowInstall.h"
#include "builders/BrillouinZone.h"
#include "builders/BuilderCommands.h"
#include "builders/UnitShapes.h"
#include "crystalwindow/CrystalWindowHooks.h"
#include "diffraction/CrystalWindowPatterns.h"
#include "dna/DnaAnalysisInstall.h"
#include "dna/DnaPairing.h"
#include "crystalwindow/CrystalWindowDialogHooks.h"
#include "diffraction/TRecipLattice.h"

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

  TQuarvelApplication app(argc, argv);
  gTheApp = &app;
  // QApplication took the locale from the environment; every number the
  // program reads or writes uses the point as decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/Images/quarvelIcon.png")));
  InstallApplicationMessages();
  // The crystal reaches the ring and DNA perception through its hooks.
  InstallDnaAnalysisHooks();
  InstallDnaPairAndStrandHooks();
  InstallBuilderCommands();
  InstallCifDiagnosticDump();
  // The crystal window's pattern and particle commands reach the libraries above it.
  SetDiffractionPatternMaker([](TCrystal* copy, TCrystalPatternKind kind, QWidget* parent, const QString& title) {
    return OpenCrystalDiffractionPattern(copy, kind, parent, title);
  });
  SetOctahedralShapeMaker(&GenerateOctahedralShape);
  SetBrillouinZoneMaker(&MakeBrillouinZoneForDisplay);
  // The crystal reaches 3D selections through the volume interface they implement.
  SetSelectionVolumeOf([](T3DSelection* selection) -> TSelectionVolume* { return selection; });
  // View > Reciprocal Lattice Options... runs the lattice's own options dialog.
  CrystalWindowDialogHooks().reciprocalLatticeOptions = [](TCrystal* crystal, QWidget*) {
    if (auto* lattice = dynamic_cast<TRecipLattice*>(crystal->recipLattice.get())) lattice->SetOptions();
  };
  // The crystal's tools read and set the palette's tool.
  SetCrystalToolAccess(&GetCurrentTool, &SetCurrentTool);
  // Crystals made by commands open in windows of their own; crystal views draw
  // their reciprocal lattice.
  SetCrystalDisplayer(&DisplayCrystalInNewWindow);
  InstallCrystalLatticeMaker();
  // Structures open in crystal windows.
  InstallCrystalWindows();

  gToolWindow = new TToolWindow;
  gToolWindow->show();
  OpenLogWindow();

  // Files named on the command line arrive like the desktop's open requests,
  // once the event loop runs.
  bool options = true;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    if (options && argument == QLatin1String("--")) {
      options = false;
      continue;
    }
    if (options && argument.startsWith(QLatin1Char('-'))) continue;
    QCoreApplication::postEvent(&app, new QFileOpenEvent(QFileInfo(argument).absoluteFilePath()));
  }
  return app.exec();
}
