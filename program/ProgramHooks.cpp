#include "program/ProgramHooks.h"

#include "program/ModuleStandIns.h"

#include <QImage>
#include <cstring>

#include "app/CifDump.h"
#include "app/Printing.h"
#include "app/VersionChecker.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/MovieRecorder.h"
#include "app/OpenDocuments.h"
#include "drawing/BackgroundImage.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "image/TSerFile.h"
#include "crystal/DnaAnalysisHooks.h"
#include "crystal/RandomizeData.h"
#include "crystal/TCrystalView.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TSelectionArea.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "dialogs/CrystalDialogs.h"
#include "app/DatabaseSearchWindowMaker.h"
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"
#include "diffraction/TRecipLattice.h"
#include "dna/DnaAnalysisInstall.h"
#include "dna/DnaPairing.h"
#include "drawing/TAreaSelection.h"
#include "drawing/TSectionDrawingAreaBase.h"
#include "formats/TStrandelDataRec.h"
#include "interface/DefinedCellWindow.h"
#include "interface/SectionDisplay.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "interfacewindow/InterfaceWindows.h"
#include "volume/Volumes.h"
#include "volumedisplay/VolumeDisplay.h"
#include "volume/VolumeViews.h"
#include "app/WindowShellHooks.h"
#include "crystalwindow/CrystalWindowDialogHooks.h"
#include "interface/TSectionModel.h"
#include "interface/UnitCellContent.h"
#include "interface/getNumberOfSlicesDialog.h"
#include "selection/SelectionShapes.h"
#include "selection/T3DSelection.h"
#include "selection/TSelection.h"

namespace {

// False when the crystal has no lattice object, which tells the caller that nothing was zoomed.
// The factor is passed on unchecked.
bool ZoomCrystalLattice(TCrystal* crystal, double factor) {
  TRecipLattice* lattice = CrystalRecipLattice(crystal);
  if (!lattice) return false;
  lattice->ChangeMagnification(factor);
  return true;
}

// The crystal of a cell defined on a cross-section (an interface: advanced)
// in a white crystal window titled with its name.
bool ShowDefinedCellInNewWindow(TCrystal* crystal, bool advanced) {
  // A null crystal opens nothing. Both kinds of window are held as TCrystalWindow, so the steps
  // below serve either one.
  if (!crystal) return false;
  TCrystalWindow* window =
      advanced ? new TAdvancedCrystalWindow(crystal, QString()) : new TCrystalWindow(crystal, QString());
  window->setWindowColor(kWindowColorWhite);
  window->setWindowTitle(QString::fromLatin1(crystal->name));
  window->show();
  AddWindowToWindowsMenu(window);
  return true;
}


// Set beside SetBackgroundImageReader and read only by the hook table: it records that the call
// was made and does not ask the reader itself.
bool gBackgroundReaderInstalled = false;

// Surface Plot: the front image window's picture (its grey levels before the
// palette) as a height map; nothing when no image window is in front.
void PlotFrontImageSurface() {
  auto* window = qobject_cast<TImageWindow*>(gFrontWindow);
  // The cast gives null when no window is in front or it is of another class; the kind test then
  // also turns away a TImageWindow that reports a different kind.
  if (!window || window->GetWindowKind() != FourCC("iwnd") || !window->image) return;
  TImage* image = window->image;
  // The display picture is made on demand and tested again below, in case none was made.
  if (!image->displayImage) image->CreateQImage(true, true);
  const QImage* picture = image->displayImage;
  if (!picture || picture->isNull()) return;
  // The picture's bytes are palette indices, that is grey levels.
  QImage heights(picture->size(), QImage::Format_Grayscale8);
  // Indexed8 is taken as it is: a conversion would look each index up in the palette and store the
  // colour's grey, so index 10 shown as white would become 255. Other formats are converted to
  // grey. Either way a pixel is one byte, which the copy below relies on.
  const QImage indexed = picture->format() == QImage::Format_Indexed8
                             ? *picture
                             : picture->convertToFormat(QImage::Format_Grayscale8);
  // Copied row by row, because QImage pads its rows to four bytes and the two strides need not
  // agree: a picture 5 pixels wide has 8-byte rows in heights, of which 5 bytes are filled.
  for (int y = 0; y < heights.height(); ++y)
    std::memcpy(heights.scanLine(y), indexed.constScanLine(y), size_t(heights.width()));
  // A copy: the first call loads the module, which replaces the maker.
  if (const TSurfacePlotMaker make = GetSurfacePlotMaker())
    make(heights, QSize(image->Width(), image->Height()), QStringLiteral("Surface Plot of ") + image->name);
}

}  // namespace

// Built on the first call and kept, while the tests in it are run afresh at every check. They are
// plain function pointers, so a lambda here can capture nothing and must read its state from a
// getter or a global. All entries have a null waitsFor at present, so each of them is checked.
const std::vector<TProgramHook>& ProgramHooks() {
  static const std::vector<TProgramHook> hooks = {
      {"crystal: the palette's tool", HasCrystalToolAccess, nullptr},
      {"crystal: crystal windows for made crystals", HasCrystalDisplayer, nullptr},
      {"crystal: the lattice view", HasCrystalLatticeMaker, nullptr},
      {"crystal: 3D selections", HasSelectionVolumeOf, nullptr},
      {"crystal: the window's 2D selections", HasSelectionAreaOf, nullptr},
      {"crystal: ring perception", [] { return DnaHooks().createRingGroups != nullptr; }, nullptr},
      {"crystal: DNA bases", [] { return DnaHooks().createBaseGroups != nullptr; }, nullptr},
      {"crystal: DNA sugars", [] { return DnaHooks().createFuranoseGroups != nullptr; }, nullptr},
      {"crystal: DNA base pairs", [] { return DnaHooks().createBasePairGroups != nullptr; }, nullptr},
      {"crystal: DNA backbones", [] { return DnaHooks().createBackboneGroups != nullptr; }, nullptr},
      {"crystal: forgetting a DNA analysis", [] { return DnaHooks().invalidate != nullptr; }, nullptr},
      {"structure record: the CIF dump", [] { return gCifDiagnosticDump != nullptr; }, nullptr},
      {"interface: zooming a crystal's lattice", HasLatticeZoomHook, nullptr},
      {"crystal: the number-of-slices dialog", HasSliceCountRunner, nullptr},
      {"interface: windows for defined unit cells", HasDefinedCellWindowMaker, nullptr},
      {"interface: windows for cross-sections and interfaces", HasSectionDisplayer, nullptr},
      {"app: New Interface", [] { return bool(WindowShellHooks().newInterface); }, nullptr},
      {"crystal window: new cross-sections", [] { return bool(CrystalWindowDialogHooks().openCrossSection); }, nullptr},
      {"crystal window: pasted cross-sections and interfaces",
       [] { return bool(CrystalWindowDialogHooks().openPastedDocument); }, nullptr},
      {"crystal: the group dialog", HasGroupDialogRunner, nullptr},
      {"crystal: the atom info dialog", HasAtomInfoDialogRunner, nullptr},
      {"interface: the unit-cell content question", HasUnitCellContentRunner, nullptr},
      {"app: the palette's element chooser", &TToolWindow::hasDefaultElementChooser, nullptr},
      {"drawing: new selection shapes", [] { return GetSelectionMaker() != nullptr; }, nullptr},
      {"drawing: oval solids", HasOvalSolidMaker, nullptr},
      {"image: image windows", [] { return GetImageDisplayHook() != nullptr; }, nullptr},
      {"image: the image information dialog", [] { return GetImageEditRunner() != nullptr; }, nullptr},
      {"core: the movie recorder", HasMovieRecorderMaker, nullptr},
      {"core: the Create Movie dialog", HasCreateMovieDialogRunner, nullptr},
      {"core: Play Movie", [] { return GetMoviePlayer() != nullptr; }, nullptr},
      {"diffraction: the crystal of a crystal window", HasCrystalWindowCrystalReader, nullptr},
      {"diffraction: the pattern dialogs and windows", [] { return GetDiffractionDialogs() != nullptr; }, nullptr},
      {"drawing: background images read as image files", [] { return gBackgroundReaderInstalled; }, nullptr},
      {"image: the MRC open question", [] { return GetMRCOpenChooser() != nullptr; }, nullptr},
      {"image: the raw-import dialog", [] { return GetRawImportDialogRunner() != nullptr; }, nullptr},
      {"app: New Image", [] { return bool(WindowShellHooks().newImage); }, nullptr},
      {"app: Surface Plot", [] { return bool(WindowShellHooks().surfacePlot); }, nullptr},
      {"image window: the surface plot window", [] { return bool(GetSurfacePlotMaker()); }, nullptr},
      {"image: MRC files as image stacks", [] { return GetMRCStackOpener() != nullptr; }, nullptr},
      {"image: DM3 and SER series as image stacks", [] { return GetImageSeriesStackHook() != nullptr; }, nullptr},
      {"image: MRC files as volumes", [] { return GetMRCVolumeOpener() != nullptr; }, nullptr},
      {"volume display: volume rendering of 3D images and stacks", [] { return bool(GetVolumeRenderingMaker()); }, nullptr},
      {"volume display: iso-surface windows", IsVolumeDisplayInstalled, nullptr},
      {"image: HDF5 and EMD files", [] { return GetHDF5Inspector() != nullptr; }, nullptr},
      {"app: the structure database search window", [] { return GetDatabaseSearchWindowMaker() != nullptr; }, nullptr},
      {"app: printing", HasPrinting, nullptr},
      {"app: the update check's request", HasUpdateFetcher, nullptr},
  };
  return hooks;
}

void InstallProgramHooks() {
  SetCrystalToolAccess(&GetCurrentTool, &SetCurrentTool);
  SetCrystalDisplayer(&DisplayCrystalInNewWindow);
  InstallCrystalLatticeMaker();
  InstallDiffractionWindows();
  // The conversion to the base class is done here, where both classes are known; a null selection
  // stays null.
  SetSelectionVolumeOf([](T3DSelection* selection) -> TSelectionVolume* { return selection; });
  // Calls into the selection, so it must not be null, unlike the one above.
  SetSelectionAreaOf([](TSelection* selection) -> TSelectionArea* { return selection->CrystalArea(); });
  InstallDnaAnalysisHooks();
  InstallDnaPairAndStrandHooks();
  InstallCifDiagnosticDump();
  SetLatticeZoomHook(&ZoomCrystalLattice);
  SetSliceCountRunner(&getNumberOfSlices);
  SetDefinedCellWindowMaker(&ShowDefinedCellInNewWindow);
  // Null for a null window or one that is no crystal window. An advanced crystal window passes, as
  // its class derives from TCrystalWindow.
  SetCrystalWindowCrystalReader([](QWidget* window) -> TCrystal* {
    auto* crystalWindow = dynamic_cast<TCrystalWindow*>(window);
    return crystalWindow ? crystalWindow->crystal : nullptr;
  });
  InstallSelectionShapes();
  InstallCrystalDialogs();
  InstallInterfaceWindows();
  InstallImageWindows();
  InstallVolumes();
  InstallVolumeDisplay();
  InstallModuleStandIns();
  WindowShellHooks().surfacePlot = &PlotFrontImageSurface;
  SetBackgroundImageReader([]() -> TImage* { return ReadImageFromFile(true); });
  gBackgroundReaderInstalled = true;
  // exec() blocks until the dialog closes, so the dialog can live on the stack. The result tells
  // whether the question was accepted, not which way it was answered.
  SetMRCOpenChooser([](bool* asStack) {
    TOpenMRCFileDialog dialog(asStack, nullptr);
    return dialog.exec() == QDialog::Accepted;
  });
}

// Keeps the table's order. An entry with a waitsFor is passed over without running its test.
QStringList MissingProgramHooks() {
  QStringList missing;
  for (const TProgramHook& hook : ProgramHooks())
    if (!hook.waitsFor && !hook.installed()) missing << QString::fromLatin1(hook.name);
  return missing;
}
