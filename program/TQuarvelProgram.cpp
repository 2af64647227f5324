/*
 * Turns the application shell's file and menu calls into calls on the libraries that do the work.
 * Files go through loadFile, which refuses an empty path before OpenStructurePath is tried, and
 * loadWindowFile takes the same route. New Document builds its window here, lists it and makes it
 * gFrontWindow before sending it a first command. HDF5 inspection and movie playing go through
 * hooks that are fetched at each call, and do nothing while none is installed.
 */
#include "program/TQuarvelProgram.h"

#include <QDir>
#include <QSettings>

#include "app/WindowCommands.h"
#include "app/WindowsMenu.h"
#include "builders/BuilderCommands.h"
#include "builders/SphericalShapeDialog.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "core/UserMessages.h"
#include "image/ImageFiles.h"
#include "core/MovieRecorder.h"
#include "program/ProgramDocuments.h"
#include "volumedisplay/T3DSurfaceWindow.h"

TQuarvelProgram::TQuarvelProgram(int& argc, char** argv) : TQuarvelApplication(argc, argv) {}

bool TQuarvelProgram::loadFile(QString path) { return !path.isEmpty() && OpenStructurePath(path); }

bool TQuarvelProgram::loadWindowFile(const QString& path) { return loadFile(path); }

void TQuarvelProgram::readCifFile(QString& path) { OpenCifStructures(path); }

void TQuarvelProgram::doCommandNewDocument() {
  TCrystalWindow* window = MakeCrystalDocumentWindow(new TCrystal, QString());
  window->show();
  window->setFocus();
  AddWindowToWindowsMenu(window);
  gFrontWindow = window;
  DispatchWindowCommand(window, static_cast<int>(FourCC("data")));
}

void TQuarvelProgram::doCommandOpenDocument() { OpenStructureWithDialog(); }

void TQuarvelProgram::doCommandOpenImage() { OpenImage(); }

void TQuarvelProgram::doCommandParseHDFFile() {
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open HDF5 File");
  // Starts in the folder stored under the images key, or in the home folder when none is stored.
  request.directory = QSettings().value(QStringLiteral("images/opendirectory"), QDir::homePath()).toString();
  request.filter = QStringLiteral("HDF5 Files (*.h5 *.hdf *.hdf5 *.emd)");
  const QString path = GetOpenFileName(request);
  if (path.isEmpty()) return;
  if (HDF5Inspector inspect = GetHDF5Inspector()) inspect(path);
}

void TQuarvelProgram::doCommandPlayMovie() {
  if (TMoviePlayer play = GetMoviePlayer()) play();
}

void TQuarvelProgram::doCommandCreateNanotube() { RunNanotubeBuilder(); }
void TQuarvelProgram::doCommandCreateCubeOctahedralParticle() { RunCubeOctahedralParticleBuilder(); }
void TQuarvelProgram::doCommandCreateIcosahedralParticle() { RunIcosahedralParticleBuilder(); }
void TQuarvelProgram::doCommandCreateIcosiDodecahedralParticle() { RunIcosiDodecahedralParticleBuilder(); }
// The leading :: picks the free function; without it the method would call itself without end.
void TQuarvelProgram::doCommandCreateSymmetryShapes() { ::doCommandCreateSymmetryShapes(); }

// The window shows and lists itself; it is deleted when it closes.
void TQuarvelProgram::doCommandDisplay3DShapes() { new T3DSurfaceWindow(100); }
