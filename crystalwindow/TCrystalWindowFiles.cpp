// Files of the crystal window: save, export, revert, print and the close rules.
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPagedPaintDevice>
#include <QSettings>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/Printing.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindowFiles.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/TCrystalDrawingArea.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"

namespace {

const char* const kStructureFilter = "Pellum/Quarvel Structure File";
const char* const kCifFilter = "CIF File";
const char* const kXyzFilter = "XYZ File";
const char* const kPdbFilter = "PDB File";

const char* SuffixOf(TCrystalFileType type) { return StructureFileSuffix(type); }

QString StructureFolder() {
  return QSettings().value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
}

// The save dialog's answer: the path and the filter chosen; empty when cancelled.
QString AskSavePath(TCrystalWindow& window, const QString& caption, const QString& start, const QString& filter,
                    const QString& suffix, QString* chosenFilter) {
  TFileDialogRequest request;
  request.caption = caption;
  request.directory = start;
  request.filter = filter;
  request.defaultSuffix = suffix;
  request.selectedFilter = chosenFilter;
  request.filterReceiver = &window;
  request.filterSlot = SLOT(fileSaveTypeChanged(QString));
  return GetSaveFileName(request);
}

// The type a save dialog's answer asks for: by the filter picked, else (a
// dialog that tells none) by the name's suffix, else the first offered.
TCrystalFileType ChosenType(const QString& filter, const QString& path, TCrystalFileType first) {
  TCrystalFileType type = CrystalFileTypeOfFilter(filter);
  if (type == TCrystalFileType::None) type = StructureFileKindOf(path);
  return type == TCrystalFileType::None || type == TCrystalFileType::Ems ? first : type;
}

// Writes the crystal in the type; `path` becomes the file actually written.
// False when the writer refused (it told the user why).
bool WriteCrystal(TCrystal& crystal, TCrystalFileType type, QString& path, bool keepPdbRecords) {
  switch (type) {
    // Even a crystal read from a PDB file: the name asked for is written, never
    // its PDB source beside it.
    case TCrystalFileType::Structure: return crystal.SaveAsStructureFile(path);
    case TCrystalFileType::Cif: return crystal.SaveAsCIFFile(path);
    case TCrystalFileType::Xyz: return crystal.SaveAsXYZFile(path);
    case TCrystalFileType::Pdb:
      if (crystal.pdbStructure && keepPdbRecords)
        return crystal.UpdatePDBStructure(crystal.pdbStructure.get()) && crystal.savePDBStructure(path);
      return crystal.saveToPDBFIle(path);
    default: return false;
  }
}

// Turns a block with cut or edited atoms into one P1 cell before it is written.
void ConvertPendingCell(TCrystal& crystal) {
  if (crystal.viewAtomsEdited) crystal.ConvertUnitCellToMonoClinic();
}

// The dialog confirmed the name it showed; a file the type's suffix turns it
// into is another file, replaced only when the user agrees.
bool MayWrite(TCrystalWindow& window, const QString& chosen, const QString& path) {
  if (QFileInfo(chosen).absoluteFilePath() == QFileInfo(path).absoluteFilePath() || !QFileInfo::exists(path))
    return true;
  const QString question =
      QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
  return TwoButtonDialog(question.toUtf8().constData(), "Replace", "Cancel", &window);
}

// Save As without the front-window test; true when a file was written.
bool SaveCrystalAs(TCrystalWindow& window) {
  TCrystal* crystal = window.crystal;
  if (!crystal) return false;
  const QString filters = QStringList{kStructureFilter, kCifFilter, kXyzFilter, kPdbFilter}.join(";;");
  // The native file is proposed: only it carries the whole crystal.
  const QString proposed = window.fileBaseName.isEmpty() ? QString() : window.fileBaseName + ".at";
  QString filter;
  const QString chosen = AskSavePath(window, QObject::tr("Save File As"), StructureFolder() + "/" + proposed, filters,
                                     QStringLiteral("at"), &filter);
  if (chosen.isEmpty()) return false;
  const TCrystalFileType type = ChosenType(filter, chosen, TCrystalFileType::Structure);
  QString path = PathWithTypeSuffix(chosen, type);
  if (!MayWrite(window, chosen, path)) return false;
  if (type != TCrystalFileType::Pdb) ConvertPendingCell(*crystal);
  if (!WriteCrystal(*crystal, type, path, true)) return false;
  crystal->fileInfo = QFileInfo(path);
  crystal->hasFile = true;
  crystal->modified = false;
  window.savedAsPath = QFileInfo(path).absoluteFilePath();
  window.setWindowFilePath(path);
  window.setWindowTitle(QFileInfo(path).completeBaseName());
  window.ShowModifiedState();
  return true;
}

// Save writes in place only what loses nothing the user did not choose to
// lose: the native structure file, or a file this window wrote in the format
// picked in its Save As dialog. A CIF, PDB or XYZ file read from elsewhere is
// left as it is.
bool SavesInPlace(const TCrystalWindow& window) {
  const QString path = window.crystal->fileInfo.absoluteFilePath();
  return StructureFileKindOf(path) == TCrystalFileType::Structure || path == window.savedAsPath;
}

// Save without the front-window test; true when the crystal was written.
bool SaveCrystal(TCrystalWindow& window) {
  TCrystal* crystal = window.crystal;
  if (!crystal) return false;
  if (crystal->viewAtomsEdited) {
    // The converted cell is a new structure: it gets a name chosen now.
    crystal->ConvertUnitCellToMonoClinic();
    return SaveCrystalAs(window);
  }
  if (!crystal->hasFile || !SavesInPlace(window)) return SaveCrystalAs(window);
  if (!crystal->SaveToOwnFile()) return false;
  crystal->modified = false;
  window.ShowModifiedState();
  return true;
}

}  // namespace

// ---- shared helpers

TCrystalFileType CrystalFileTypeOfFilter(const QString& filter) {
  const std::pair<const char*, TCrystalFileType> filters[] = {{kStructureFilter, TCrystalFileType::Structure},
                                                              {kCifFilter, TCrystalFileType::Cif},
                                                              {kXyzFilter, TCrystalFileType::Xyz},
                                                              {kPdbFilter, TCrystalFileType::Pdb}};
  for (const auto& [text, type] : filters)
    if (filter.contains(QLatin1String(text), Qt::CaseInsensitive)) return type;
  return TCrystalFileType::None;
}

QString PathWithTypeSuffix(const QString& path, TCrystalFileType type) {
  const QFileInfo info(path);
  const QString suffix = QLatin1String(SuffixOf(type));
  if (suffix.isEmpty() || info.suffix().compare(suffix, Qt::CaseInsensitive) == 0) return path;
  return info.absolutePath() + "/" + info.completeBaseName() + "." + suffix;
}

QString SaveChangesQuestion(const QString& crystalName) {
  return "The Crystal '" + crystalName + "'\nhas been modified.\nDo you want to save your changes?";
}

void PrintCrystalWindow(TCrystalWindow& window, QPagedPaintDevice& printer) {
  QWidget* viewport = window.renderer == TCrystalWindow::kOpenGLRenderer
                          ? static_cast<QWidget*>(window.openGLWidget)
                          : static_cast<QWidget*>(window.crystalArea);
  if (!viewport || viewport->width() <= 0 || viewport->height() <= 0) return;
  const QRect page = PrintablePageRect(printer);
  const QRect paper = PaperRect(printer);
  const QSize view = viewport->size();
  QImage frame;
  if (window.renderer == TCrystalWindow::kOpenGLRenderer) frame = window.openGLWidget->grabFramebuffer();
  QPainter painter(&printer);
  painter.translate(paper.x() + page.width() / 2.0, paper.y() + page.height() / 2.0);
  const double s = std::min(double(page.width()) / view.width(), double(page.height()) / view.height());
  painter.scale(s, s);
  painter.translate(-(window.width() / 2), -(window.height() / 2));
  if (window.renderer == TCrystalWindow::kOpenGLRenderer)
    painter.drawImage(QRectF(0, 0, view.width(), view.height()), frame, QRectF(frame.rect()));
  else
    window.render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.end();
}

// ---- closing

bool TCrystalWindow::AttemptClose() {
  if (!crystal || !crystal->modified) return true;
  // Option held at this moment discards without a question; a flag left from
  // an earlier key does not.
  if (CloseModifiers() & Qt::AltModifier) {
    crystal->modified = false;
    return true;
  }
  QString name = QString::fromLatin1(crystal->name).trimmed();
  if (name.isEmpty()) name = windowTitle();
  switch (AskSaveChanges(SaveChangesQuestion(name), this)) {
    case TSaveAnswer::Cancel: return false;
    // A save that did not happen (its dialog cancelled, the writer failed)
    // keeps the window and its edits.
    case TSaveAnswer::Save: return SaveCrystal(*this);
    case TSaveAnswer::Discard: break;
  }
  crystal->modified = false;
  return true;
}

void TCrystalWindow::closeEvent(QCloseEvent* event) {
  const Qt::KeyboardModifiers m = CloseModifiers();
  const bool option = m & Qt::AltModifier, shift = m & Qt::ShiftModifier;
  if (option && shift) {
    // The others close as they would one by one: a modified crystal still asks.
    // A Cancel keeps that one window; the others are still asked.
    QList<QPointer<QWidget>> others;
    for (TCrystalWindow* w : gCrystalWindowList)
      if (w != this) others.append(w);
    for (const QPointer<QWidget>& w : others) CloseEachByItsOwnRule({w});
    event->accept();
    return;
  }
  if (option) {
    if (crystal) crystal->modified = false;
    event->accept();
    return;
  }
  if (CloseApproved() || AttemptClose())
    event->accept();
  else
    event->ignore();
}

void TCrystalWindow::doCommandClose() { close(); }

// ---- revert

void TCrystalWindow::doCommandRevertToSaved() {
  if (!IsFront() || !crystal) return;
  const QString path = crystal->hasFile ? crystal->fileInfo.absoluteFilePath() : QString();
  if (path.isEmpty()) {
    PutMessage(QStringLiteral("Unable to open file"), QStringLiteral("The crystal has no file."));
    return;
  }
  // The suffix itself names the format: ".dat" is no structure file.
  const TCrystalFileType type = StructureFileKindOf(path);
  if (type == TCrystalFileType::None) return;
  {
    // Which file could not be read matters here: the window may be old. The
    // reason is asked first, so a pipe now at that path is never opened.
    QString reason = UnreadableFileReason(path);
    QFile file(path);
    if (reason.isEmpty() && !file.open(QIODevice::ReadOnly)) reason = file.errorString();
    if (!reason.isEmpty()) {
      PutMessage(QStringLiteral("Unable to open file"), QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reason));
      return;
    }
  }
  // The file is read the way File > Open reads it.
  std::unique_ptr<TCrystal> saved(FromDocument(path));
  if (!saved) return;
  if (saved->numBasisAtoms <= 0) {
    PutMessage(QStringLiteral("The file %1 holds no atoms; the crystal stays as it is.")
                   .arg(QDir::toNativeSeparators(path)));
    return;
  }
  crystal->update(saved.get());
  crystal->pdbStructure = std::move(saved->pdbStructure);
  // The file's cell replaces the edited block, drawn again atom by atom.
  crystal->viewAtomsEdited = false;
  crystal->CreateView(crystal->na, crystal->nb, crystal->nc);
  crystal->CreateUnitCellViewAtoms();
  if (type == TCrystalFileType::Structure) {
    // The file's annotations come back as File > Open reads them.
    QFile file(path);
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    if (text.contains(QLatin1String("Annotations:"))) crystal->addAnnotations(text);
  }
  crystal->SetCenter();
  crystal->UpdateViewAtoms();
  crystal->modified = false;
  update();
}

// ---- saving

void TCrystalWindow::doCommandSave() {
  if (IsFront()) SaveCrystal(*this);
}

void TCrystalWindow::doCommandSaveAs() {
  if (IsFront()) SaveCrystalAs(*this);
}

void TCrystalWindow::fileSaveTypeChanged(const QString& filter) {
  auto* dialog = qobject_cast<QFileDialog*>(sender());
  if (!dialog) return;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return;
  TCrystalFileType type = TCrystalFileType::None;
  if (filter.contains(QLatin1String("Pellum"), Qt::CaseInsensitive) ||
      filter.contains(QLatin1String("Structure"), Qt::CaseInsensitive))
    type = TCrystalFileType::Structure;
  else
    type = CrystalFileTypeOfFilter(filter);
  if (type == TCrystalFileType::None) return;
  const QString suffix = QLatin1String(SuffixOf(type));
  if (QFileInfo(files.first()).suffix().compare(suffix, Qt::CaseInsensitive) != 0) {
    dialog->setDefaultSuffix(suffix);
    dialog->update();
  }
}

void TCrystalWindow::doCommandExportAs() {
  if (!IsFront() || !crystal) return;
  const QString filters = QStringList{kCifFilter, kXyzFilter, kPdbFilter}.join(";;");
  QString filter;
  QString path = AskSavePath(*this, tr("Save File As"), StructureFolder() + "/" + fileBaseName, filters,
                             QStringLiteral("at"), &filter);
  if (path.isEmpty()) return;
  const QString chosen = path;
  const TCrystalFileType type = ChosenType(filter, path, TCrystalFileType::Cif);
  path = PathWithTypeSuffix(path, type == TCrystalFileType::Structure ? TCrystalFileType::Cif : type);
  if (!MayWrite(*this, chosen, path)) return;
  // Cut or edited atoms are written as the window shows them, as Save As does.
  if (type != TCrystalFileType::Pdb) ConvertPendingCell(*crystal);
  WriteCrystal(*crystal, type == TCrystalFileType::Structure ? TCrystalFileType::Cif : type, path, false);
}

namespace {

// The single-format saves: a dialog for one suffix, the writer, nothing bound.
void SaveOneFormat(TCrystalWindow& window, const char* suffix, bool (TCrystal::*writer)(QString&),
                   bool wholeCell = true) {
  if (!window.IsFront() || !window.crystal) return;
  const QString dot = QLatin1String(suffix);
  QString path = AskSavePath(window, QObject::tr("Save File"), StructureFolder() + "/" + window.windowTitle() + "." + dot,
                             QObject::tr("Text Files (*.%1)").arg(dot), dot, nullptr);
  if (path.isEmpty()) return;
  // A cell written whole carries the atoms the window shows (cut ones left
  // out), as Save As writes it.
  if (wholeCell) ConvertPendingCell(*window.crystal);
  (window.crystal->*writer)(path);
}

}  // namespace

void TCrystalWindow::doCommandSaveAsCIFFile() { SaveOneFormat(*this, "cif", &TCrystal::SaveAsCIFFile); }
void TCrystalWindow::doCommandSaveAsXYZFile() { SaveOneFormat(*this, "xyz", &TCrystal::SaveAsXYZFile); }
void TCrystalWindow::doCommandSaveViewAsXYZFile() {
  SaveOneFormat(*this, "xyz", &TCrystal::SaveViewAsXYZFile, false);
}

void TCrystalWindow::doCommandSliceUnitCell() {
  if (IsFront() && crystal) crystal->SliceUnitCell();
}

// ---- printing

void TCrystalWindow::doCommandPrint() {
  if (!IsFront()) return;
  TPrintJob job;
  job.parent = this;
  job.paint = [this](QPagedPaintDevice* printer) { PrintCrystalWindow(*this, *printer); };
  PrintWithDialog(job);
}
