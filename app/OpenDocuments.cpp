#include "app/OpenDocuments.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/CifDump.h"
#include "app/RecentFiles.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "core/KeyState.h"
#include "cif/CifFile.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "crystal/ReadPdbCrystal.h"
#include "crystal/TCrystal.h"
#include "formats/PDBStructure.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"

namespace {

TCrystalWindowMaker gCrystalWindowMaker;
std::function<void(TCrystal*, const QString&)> gAnnotationReader;
std::function<void(std::vector<TCrystal*>&, const QString&)> gMultipleCifChooser;
std::function<void(const QString&)> gImageOpener;
std::function<bool(const QString&, QString*)> gMoviePlayer;
std::function<QWidget*()> gSearchWindowMaker;
QHash<int, std::function<void()>>& InstalledCommands() {
  static QHash<int, std::function<void()>> commands;
  return commands;
}

const char* kStructureFolderKey = "structurefile/opendirectory";

QString StoredFolder(const char* key) { return QSettings().value(QLatin1String(key), QDir::homePath()).toString(); }
void StoreFolder(const char* key, const QString& path) {
  QSettings().setValue(QLatin1String(key), QFileInfo(path).absolutePath());
}

// What a command without its library tells the user.
void SayUnavailable(const QString& command) {
  PutMessage(QStringLiteral("%1 is not available in this version of the program.").arg(command));
}

// Messages quoting a path are cut at 255 bytes, like their fixed buffers.
QString PathMessage(const char* format, const QString& path) {
  char text[256];
  std::snprintf(text, sizeof text, format, path.toUtf8().constData());
  // A cut inside a multi-byte character drops that character, not the message.
  return QString::fromUtf8(text).remove(QChar::ReplacementCharacter);
}

// The dialog's answer; empty when cancelled.
QString AskOpenFile(const QString& caption, const char* folderKey, const QString& filter) {
  TFileDialogRequest request;
  request.caption = caption;
  request.directory = StoredFolder(folderKey);
  request.filter = filter;
  return GetOpenFileName(request);
}

// Builds the crystal of a structure file; null when the file gave none (the
// reader or this function told the user why). The record kinds read the open file.
TCrystal* ReadCrystal(TStructureFileKind kind, const QString& path, QFile& file) {
  if (kind == TStructureFileKind::Cif) return TCrystalStructureData(path).createCrystal();
  if (kind == TStructureFileKind::Pdb) return ReadPdbCrystal(path);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QTextStream stream(&file);
  const QString text = stream.readAll();
  QGuiApplication::restoreOverrideCursor();
  const CrystalInputFileType type = kind == TStructureFileKind::At    ? kStructureFile
                                    : kind == TStructureFileKind::Xyz ? kXYZFile
                                                                      : kEMSFile;
  TCrystal* crystal = nullptr;
  try {
    const QByteArray latin1 = text.toLatin1();
    auto record = std::make_unique<TStrandelDataRec>(latin1.constData(), type);
    // A record whose reader gave up has already said why; it makes no crystal.
    if (!record->valid) return nullptr;
    crystal = new TCrystal(record.get());
  } catch (...) {
    PutMessage(PathMessage(kind == TStructureFileKind::Ems ? "Encoutered an error reading the file %s"
                                                           : "Encountered an error reading the file %s",
                           path));
    return nullptr;
  }
  if (kind == TStructureFileKind::At && text.contains(QLatin1String("Annotations:"))) {
    if (gAnnotationReader) gAnnotationReader(crystal, text);
    else crystal->addAnnotations(text);
  }
  return crystal;
}

// Who asks: the Open dialog, a path from the recent list or the desktop, or a
// window's own loader (CIF through the dictionary-checked record, no PDB).
enum class TRoad { Dialog, Path, Window };

// The window loader's CIF crystal: the record's CIF import, which throws on failure.
TCrystal* ReadCifThroughRecord(const QString& path) {
  try {
    auto record = std::make_unique<TStrandelDataRec>(path, kCIFFile);
    return record->valid ? new TCrystal(record.get()) : nullptr;
  } catch (...) {
    PutMessage(PathMessage("Encountered an error reading the file %s", path));
    return nullptr;
  }
}

// The structure-file road shared by every loader. True when a document window opened.
bool OpenStructureFile(TQuarvelApplication* app, const QString& path, TRoad road) {
  QFile file(path);
  if (!OpenForReading(file)) return false;
  TStructureFileKind kind = StructureFileKindOf(path);
  if (road == TRoad::Window && kind == TStructureFileKind::Pdb) kind = TStructureFileKind::None;
  if (kind == TStructureFileKind::None) {
    PutMessage(QStringLiteral("The file \"%1\" is not a structure file: its name does not end in .at, .xyz, "
                              ".cif, .pdb or .ems.")
                   .arg(QFileInfo(path).fileName()));
    StoreFolder(kStructureFolderKey, path);
    return false;
  }
  if (kind == TStructureFileKind::Cif && road == TRoad::Path && OptionKeyDown()) {
    // Option held: the file's CIF contents go to the log instead of a window.
    QString dumped = path;
    TQuarvelApplication::dumpCifFile(dumped);
    TQuarvelApplication::setCurrentFile(path);
    app->updateRecentFileActions();
    StoreFolder(kStructureFolderKey, path);
    return false;
  }
  TCrystal* crystal = road == TRoad::Window && kind == TStructureFileKind::Cif ? ReadCifThroughRecord(path)
                                                                               : ReadCrystal(kind, path, file);
  if (!crystal) {
    if (kind == TStructureFileKind::Cif) StoreFolder(kStructureFolderKey, path);
    return false;
  }
  TWindow* window = MakeCrystalDocumentWindow(crystal, path);
  if (!window) return false;
  window->show();
  TQuarvelApplication::setCurrentFile(path);
  app->updateRecentFileActions();
  AddWindowToWindowsMenu(window);
  StoreFolder(kStructureFolderKey, path);
  return true;
}

}  // namespace

// ---- hooks ----

void SetCrystalDocumentOpener(TCrystalWindowMaker maker) { gCrystalWindowMaker = std::move(maker); }
void SetAnnotationReader(std::function<void(TCrystal*, const QString&)> reader) {
  gAnnotationReader = std::move(reader);
}
void SetImageOpener(std::function<void(const QString&)> opener) { gImageOpener = std::move(opener); }
void SetMoviePlayer(std::function<bool(const QString&, QString*)> player) { gMoviePlayer = std::move(player); }
void SetDatabaseSearchWindowMaker(std::function<QWidget*()> maker) { gSearchWindowMaker = std::move(maker); }
void SetApplicationCommand(int code, std::function<void()> command) {
  if (command)
    InstalledCommands().insert(code, std::move(command));
  else
    InstalledCommands().remove(code);
}

TWindow* MakeCrystalDocumentWindow(TCrystal* crystal, const QString& path) {
  if (gCrystalWindowMaker) {
    TWindow* window = gCrystalWindowMaker(crystal, path);
    if (!window) delete crystal;  // a maker that made no window left the crystal with us
    return window;
  }
  return new TCrystalPlaceholderWindow(crystal, path);
}

bool DisplayCrystalInNewWindow(TCrystal* crystal) {
  if (!crystal) return false;
  if (TWindow* window = MakeCrystalDocumentWindow(crystal, QString())) {
    window->show();
    AddWindowToWindowsMenu(window);
  }
  return true;
}

TStructureFileKind StructureFileKindOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  const std::pair<const char*, TStructureFileKind> keys[] = {{"at", TStructureFileKind::At},
                                                             {"xyz", TStructureFileKind::Xyz},
                                                             {"cif", TStructureFileKind::Cif},
                                                             {"pdb", TStructureFileKind::Pdb},
                                                             {"ems", TStructureFileKind::Ems}};
  for (const auto& [key, kind] : keys)
    if (suffix.contains(QLatin1String(key), Qt::CaseInsensitive)) return kind;
  return TStructureFileKind::None;
}

// ---- placeholder crystal window ----

TCrystalPlaceholderWindow::TCrystalPlaceholderWindow(TCrystal* crystal, const QString& path)
    : owned(crystal), path(path) {
  setWindowTitle(path.isEmpty() ? QStringLiteral("untitled") : QFileInfo(path).fileName());
  constexpr double kDegrees = 180.0 / M_PI;
  auto* label = new QLabel(this);
  label->setAlignment(Qt::AlignCenter);
  if (crystal)
    label->setText(QStringLiteral("%1\n\na = %2 A, b = %3 A, c = %4 A\nalpha = %5, beta = %6, gamma = %7\n%8 basis atoms")
                       .arg(windowTitle())
                       .arg(crystal->a, 0, 'f', 4)
                       .arg(crystal->b, 0, 'f', 4)
                       .arg(crystal->c, 0, 'f', 4)
                       .arg(crystal->alpha * kDegrees, 0, 'f', 2)
                       .arg(crystal->beta * kDegrees, 0, 'f', 2)
                       .arg(crystal->gamma * kDegrees, 0, 'f', 2)
                       .arg(crystal->numBasisAtoms));
  setCentralWidget(label);
}

TCrystalPlaceholderWindow::~TCrystalPlaceholderWindow() = default;

// ---- MRC question ----

TOpenMRCFileDialog::TOpenMRCFileDialog(bool* asStack, QWidget* parent) : QDialog(parent), choice(asStack) {
  setObjectName(QStringLiteral("TOpenMRCFileDialog"));
  resize(252, 147);
  setMinimumSize(252, 147);
  setMaximumSize(252, 147);
  setWindowTitle(QStringLiteral("Dialog"));
  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("buttonBox"));
  buttons->setGeometry(QRect(40, 110, 201, 32));
  buttons->setOrientation(Qt::Horizontal);
  buttons->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
  auto* group = new QGroupBox(QStringLiteral("Open MRC File as..."), this);
  group->setObjectName(QStringLiteral("groupBox"));
  group->setGeometry(QRect(10, 0, 231, 101));
  imageStack = new QRadioButton(QStringLiteral("Image Stack"), group);
  imageStack->setObjectName(QStringLiteral("imageStack"));
  imageStack->setGeometry(QRect(10, 30, 181, 20));
  imageStack->setChecked(true);
  auto* volume = new QRadioButton(QStringLiteral("3D Image Volume"), group);
  volume->setObjectName(QStringLiteral("image3D"));
  volume->setGeometry(QRect(10, 60, 181, 20));
  connect(buttons, &QDialogButtonBox::accepted, this, &TOpenMRCFileDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TOpenMRCFileDialog::accept() {
  if (choice) *choice = imageStack->isChecked();
  QDialog::accept();
}

// ---- application: opening and recent files ----

void TQuarvelApplication::doCommandOpenDocument() {
  const QString path =
      AskOpenFile(tr("Open Structure File"), kStructureFolderKey, tr("Text Files (*.at *.xyz *.cif *ems *pdb)"));
  if (path.isEmpty()) return;
  OpenStructureFile(this, path, TRoad::Dialog);
}

bool TQuarvelApplication::loadFile(QString path) {
  if (path.isEmpty()) return false;
  return OpenStructureFile(this, path, TRoad::Path);
}

bool LoadStructureFileForWindow(const QString& path) {
  if (!gTheApp || path.isEmpty()) return false;
  return OpenStructureFile(gTheApp, path, TRoad::Window);
}

void TQuarvelApplication::openFinderFile(QString path) { loadFile(path); }

void TQuarvelApplication::openRecentFile() {
  if (auto* action = qobject_cast<QAction*>(sender())) loadFile(action->data().toString());
}

void TQuarvelApplication::setCurrentFile(const QString& path) { SetCurrentFile(path); }

void TQuarvelApplication::updateRecentFileActions() { UpdateRecentFileActions(recentActions); }

QString TQuarvelApplication::strippedName(const QString& path) { return StrippedName(path); }

// ---- application: commands carried out by higher libraries ----

void TQuarvelApplication::doCommandOpenImage() {
  const QString path = AskOpenFile(
      tr("Open Image File"), "images/opendirectory",
      tr("Image Files (*.dat *.ebn *.tif *.tiff *.mrc *.dm3 *.raw *.ser *.wav *.emd *.hdf *.h5 *.bin)"));
  if (path.isEmpty()) return;
  QFile file(path);
  if (!OpenForReading(file)) return;
  file.close();
  StoreFolder("images/opendirectory", path);
  if (gImageOpener)
    gImageOpener(path);
  else
    SayUnavailable(QStringLiteral("Opening images"));
}

void TQuarvelApplication::doCommandPlayMovie() {
  const QString path = AskOpenFile(tr("Open Movie"), "moviefile/opendirectory", QString());
  if (path.isEmpty()) return;
  if (!gMoviePlayer) return SayUnavailable(QStringLiteral("Playing movies"));
  QString error;
  if (!gMoviePlayer(path, &error)) {
    PutMessage(QStringLiteral("Video Import Failed"), QStringLiteral("Failure to import video file:\n%1").arg(error));
    return;
  }
  StoreFolder("moviefile/opendirectory", path);
}

void TQuarvelApplication::doCommandSearchDatabse() {
  if (!gSearchWindowMaker) return SayUnavailable(QStringLiteral("The structure database search"));
  if (QWidget* window = gSearchWindowMaker()) {
    window->show();
    window->raise();
  }
  SetCurrentTool(kRotateTool);
}

void TQuarvelApplication::runInstalledCommand(int code) {
  static const QHash<int, QString> names = {
      {int(FourCC("tube")), QStringLiteral("The nanotube builder")},
      {int(FourCC("COct")), QStringLiteral("The cube-octahedral particle builder")},
      {int(FourCC("Icos")), QStringLiteral("The icosahedral particle builder")},
      {int(FourCC("IcDo")), QStringLiteral("The icosidodecahedral particle builder")},
      {int(FourCC("SySh")), QStringLiteral("The spherical shape builder")},
      {int(FourCC("3DSh")), QStringLiteral("The 3D shape window")},
      {int(FourCC("SrfP")), QStringLiteral("The surface plot")},
      {int(FourCC("nImg")), QStringLiteral("Creating images")}};
  const auto command = InstalledCommands().constFind(code);
  if (command != InstalledCommands().constEnd())
    (*command)();
  else
    SayUnavailable(names.value(code, FourCCToString(uint32_t(code))));
}

void TQuarvelApplication::doCommandCreateNanotube() { runInstalledCommand(FourCC("tube")); }
void TQuarvelApplication::doCommandCreateCubeOctahedralParticle() { runInstalledCommand(FourCC("COct")); }
void TQuarvelApplication::doCommandCreateIcosahedralParticle() { runInstalledCommand(FourCC("Icos")); }
void TQuarvelApplication::doCommandCreateIcosiDodecahedralParticle() { runInstalledCommand(FourCC("IcDo")); }
void TQuarvelApplication::doCommandCreateSymmetryShapes() { runInstalledCommand(FourCC("SySh")); }

void SetMultipleCifStructuresChooser(std::function<void(std::vector<TCrystal*>&, const QString&)> chooser) {
  gMultipleCifChooser = std::move(chooser);
}

void TQuarvelApplication::readCifFile(QString& path) {
  std::vector<TCrystal*> crystals;
  {
    CifFile file;
    if (!ReadCifAgainstDictionaries(file, path, false, 1)) return;
    for (int b = 2; b < static_cast<int>(file._datablocks._count); ++b) {
      try {
        auto crystal = std::make_unique<TCrystal>(&file, b);
        crystal->SetName(file._datablocks._data[b]._datablockName._text);
        crystals.push_back(crystal.release());
      } catch (...) {
        PutMessage("Error Reading the file");
        for (TCrystal* c : crystals) delete c;
        return;
      }
    }
  }
  if (crystals.empty()) return;
  auto open = [this, &path](TCrystal* crystal) {
    if (TWindow* window = MakeCrystalDocumentWindow(crystal, path)) {
      window->show();
      AddWindowToWindowsMenu(window);
    }
  };
  if (crystals.size() == 1) open(crystals[0]);
  else if (gMultipleCifChooser) gMultipleCifChooser(crystals, path);
  else for (TCrystal* crystal : crystals) open(crystal);  // no chooser in this build: every structure opens
  setCurrentFile(path);
  updateRecentFileActions();
}
