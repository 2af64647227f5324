/*
 * Turns a path into crystal windows. The dialog and the plain path both go through OpenStructure,
 * which tests that the file opens, sorts it by kind and ends in a window, a chooser, a log dump or
 * a message. OpenCifStructures builds its crystals itself, one per data block, and shares only the
 * last steps. Crystals are held by unique_ptr until a window takes them, or until a holder that
 * lives as long as the chooser does.
 */
#include "program/ProgramDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <vector>

#include "app/CifDump.h"
#include "app/TQuarvelApplication.h"
#include "app/WindowsMenu.h"
#include "cif/CifFile.h"
#include "core/KeyState.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "dialogs/TChooseFromMultipleCIFStructuresDialog.h"
#include "formats/StructureFileKind.h"
#include "image/ImageFiles.h"

namespace {

// The crystals of a multi-block CIF file while its chooser is open.
class TChooserCrystals : public QObject {
 public:
  // array[i] is owned[i].get(), in the same order. The loop reads the member, since the parameter
  // is empty after the move. Neither list may change later, because the chooser is given array's
  // data pointer.
  explicit TChooserCrystals(std::vector<std::unique_ptr<TCrystal>> crystals) : owned(std::move(crystals)) {
    for (auto& c : owned) array.push_back(c.get());
  }
  std::vector<std::unique_ptr<TCrystal>> owned;
  std::vector<TCrystal*> array;
};

// Several structures: the chooser opens the ones wanted, each as a copy. It
// keeps the crystals until it is closed, then goes with them.
void ShowStructureChooser(std::vector<std::unique_ptr<TCrystal>> crystals) {
  auto* held = new TChooserCrystals(std::move(crystals));
  auto* chooser = new TChooseFromMultipleCIFStructuresDialog(held->array.data(), static_cast<int>(held->array.size()));
  // As a child, the holder is deleted by the chooser's QObject destructor, after the dialog's own
  // destructor has run, so the crystals outlast the dialog. show() does not wait, so this function
  // returns while the chooser is open.
  held->setParent(chooser);
  QObject::connect(chooser, &QDialog::finished, chooser, &QObject::deleteLater);
  chooser->show();
}

const char* kStructureFolderKey = "structurefile/opendirectory";

// For /data/set/a.cif this keeps /data/set, where the dialog starts next time.
void StoreFolder(const QString& path) {
  QSettings().setValue(QLatin1String(kStructureFolderKey), QFileInfo(path).absolutePath());
}

void RememberFile(const QString& path) {
  TQuarvelApplication::setCurrentFile(path);
  if (gTheApp) gTheApp->updateRecentFileActions();
}

// True when a crystal window opened.
bool OpenStructure(const QString& path, bool fromDialog) {
  QFile file(path);
  if (!OpenForReading(file)) return false;
  file.close();
  const TStructureFileKind kind = StructureFileKindOf(path);
  // An image file, chosen in the dialog or named, opens as an image.
  if (kind == TStructureFileKind::None && IsImageFileName(path)) return OpenImagePath(path);
  // Neither a structure nor an image: the folder is kept for the next dialog, but the file does
  // not join the recent ones.
  if (kind == TStructureFileKind::None) {
    PutMessage(CannotOpenText(path, QStringLiteral("it is not a structure file (its name does not end in .at, "
                                                   ".xyz, .cif, .pdb or .ems)")));
    StoreFolder(path);
    return false;
  }
  if (kind == TStructureFileKind::Cif && !fromDialog && OptionKeyDown()) {
    // Option held: the file's CIF contents go to the log instead of a window.
    QString dumped = path;
    TQuarvelApplication::dumpCifFile(dumped);
    RememberFile(path);
    StoreFolder(path);
    return false;
  }
  if (kind == TStructureFileKind::Cif) {
    std::vector<std::unique_ptr<TCrystal>> crystals = FromCifDocument(path);
    // Stored even when no crystal was read, unlike for the other kinds below, where a failed read
    // leaves the folder as it was.
    StoreFolder(path);
    if (crystals.empty()) return false;
    if (crystals.size() > 1) {
      ShowStructureChooser(std::move(crystals));
      RememberFile(path);
      // The chooser counts as success, before anything has been picked in it.
      return true;
    }
    TCrystalWindow* window = MakeCrystalDocumentWindow(crystals.front().release(), path);
    window->show();
    RememberFile(path);
    AddWindowToWindowsMenu(window);
    return true;
  }
  TCrystal* crystal = FromDocument(path);
  if (!crystal) return false;
  TCrystalWindow* window = MakeCrystalDocumentWindow(crystal, path);
  window->show();
  RememberFile(path);
  AddWindowToWindowsMenu(window);
  StoreFolder(path);
  return true;
}

}  // namespace

void OpenStructureWithDialog() {
  TFileDialogRequest request;
  request.caption = QObject::tr("Open Structure File");
  request.directory = QSettings().value(QLatin1String(kStructureFolderKey), QDir::homePath()).toString();
  request.filter = QObject::tr("Text Files (*.at *.xyz *.cif *.ems *.pdb)");
  const QString path = GetOpenFileName(request);
  if (!path.isEmpty()) OpenStructure(path, true);
}

bool OpenStructurePath(const QString& path) { return !path.isEmpty() && OpenStructure(path, false); }

void OpenCifStructures(const QString& path) {
  std::vector<std::unique_ptr<TCrystal>> crystals;
  {
    // The parsed file lives only in this block, so it is gone before a window or the chooser shows
    // the crystals.
    CifFile file;
    if (!ReadCifAgainstDictionaries(file, path, false, 1)) return;
    for (int b = 2; b < static_cast<int>(file._datablocks._count); ++b) {
      try {
        auto crystal = std::make_unique<TCrystal>(&file, b);
        crystal->SetName(file._datablocks._data[b]._datablockName._text);
        crystals.push_back(std::move(crystal));
      } catch (...) {
        // One unreadable block gives up the whole file: the crystals already built are freed on
        // return, no window opens and the file is not remembered.
        PutMessage(CannotOpenText(path, QStringLiteral("its data block \"%1\" holds no crystal that could be read")
                                            .arg(QString::fromLatin1(file._datablocks._data[b]._datablockName._text))));
        return;
      }
    }
  }
  if (crystals.empty()) return;
  if (crystals.size() == 1) {
    // Named after its data block, not the file.
    TCrystalWindow* window = MakeCrystalDocumentWindow(crystals.front().release(), QString());
    window->show();
    AddWindowToWindowsMenu(window);
  } else {
    ShowStructureChooser(std::move(crystals));
  }
  RememberFile(path);
}
