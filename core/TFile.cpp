/*
 * Opens and reads files, picks save paths and words the messages shown when a document cannot be
 * opened. A TFile reaches its path in two ways: open and readFile go through the QFile, fp_open
 * through a C stream. Both set isOpen, without which close does nothing, and close acts on the
 * stream if there is one, otherwise on the QFile. readFile opens and closes the file itself, so it
 * must start with the QFile closed. OpenForReading does its checks on a caller's QFile without any
 * TFile.
 */
#include "core/TFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "core/FourCC.h"
#include "core/UserMessages.h"

QString gTheScriptFilePath;

namespace {
// For reading, the path is examined first, as that gives a plainer reason than the system's;
// errorString serves for writing or when the examination finds nothing. A null f comes from a
// default-constructed TFile.
void ShowOpenFailure(const QFile* f, bool reading) {
  QString text = QStringLiteral("No file");
  if (f) {
    QString reason = reading ? UnreadableFileReason(f->fileName()) : QString();
    if (reason.isEmpty()) reason = f->errorString();
    text = CannotOpenText(f->fileName(), reason);
  }
  PutMessage(QCoreApplication::translate("TFile", "Unable to open file"), text);
}

// The busy cursor, shown only where widgets exist and on their thread.
struct BusyCursor {
  bool shown = false;
  BusyCursor() {
    // The cast gives null in a program without widgets, where no override cursor may be set.
    // Override cursors stack, so shown makes the destructor undo only a cursor set here.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && IsGuiThread()) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      shown = true;
    }
  }
  ~BusyCursor() {
    if (shown) QApplication::restoreOverrideCursor();
  }
};
}  // namespace

TFile::TFile(const QString& p) : qfile(new QFile(p)), baseName(QFileInfo(p).completeBaseName()), path(p) {}

TFile::~TFile() {
  close();
  delete qfile;
  qfile = nullptr;
}

QString QuotedFileName(const QString& path) {
  // cleanPath drops a trailing slash, so "/data/maps/" gives "maps" and not an empty name. The
  // root has no name, so the path itself is quoted.
  const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
  return QLatin1Char('"') + (name.isEmpty() ? path : name) + QLatin1Char('"');
}

QString UnreadableFileReason(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links, so a dangling link counts as missing and isSymLink tells the two cases
  // apart.
  if (!info.exists()) return info.isSymLink() ? QStringLiteral("it is a link to a file that does not exist")
                                              : QStringLiteral("there is no such file");
  if (info.isDir()) return QStringLiteral("it is a folder");
  if (!info.isFile()) return QStringLiteral("it is not a regular file (a device or a pipe)");
  QFile file(path);
  // A trial open decides, and is reached only for regular files; the local QFile closes itself on
  // return.
  if (file.open(QIODevice::ReadOnly)) return QString();
  if (!info.isReadable() || file.error() == QFileDevice::PermissionsError)
    return QStringLiteral("you do not have permission to read it");
  return QStringLiteral("the system could not open it (%1)").arg(file.errorString());
}

QString CannotOpenText(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot open %1: %2").arg(QuotedFileName(path), reason);
}

bool OpenForReading(QFile& file) {
  const QString path = file.fileName();
  // Asked before opening, so a folder or a pipe is never opened (a pipe would block).
  QString reason = UnreadableFileReason(path);
  if (reason.isEmpty()) {
    if (!file.open(QIODevice::ReadOnly)) {
      reason = file.errorString();
    } else if (file.size() > 0) {
      // On success the file stays open for the caller; every failing path leaves it closed.
      return true;
    } else {
      file.close();
      reason = QStringLiteral("the file is empty");
    }
  }
  PutMessage(QStringLiteral("Unable to open file"), CannotOpenText(path, reason));
  return false;
}

bool TFile::open(FileOpenMode mode) {
  if (mode == kFileRead || mode == kFileWrite) {
    if (!qfile || !qfile->open(mode == kFileRead ? QIODevice::ReadOnly : QIODevice::WriteOnly)) {
      ShowOpenFailure(qfile, mode == kFileRead);
      return false;
    }
  }
  // size is 32-bit and saturates: a 3 GiB file reports 2147483647.
  size = qfile ? static_cast<int32_t>(std::min<qint64>(qfile->size(), std::numeric_limits<int32_t>::max())) : 0;
  isOpen = true;
  return true;
}

FILE* TFile::fp_open(FileOpenMode mode) {
  if (mode == kFileRead || mode == kFileWrite) {
    // Closes an earlier stream first, since its pointer is about to be overwritten.
    if (stream) std::fclose(stream);
    stream = std::fopen(QFile::encodeName(path).constData(), mode == kFileRead ? "rb" : "wb");
  }
  if (!stream) return nullptr;
  size = qfile ? static_cast<int32_t>(std::min<qint64>(qfile->size(), std::numeric_limits<int32_t>::max())) : 0;
  isOpen = true;
  return stream;
}

void TFile::close() {
  if (isOpen) {
    if (stream) {
      std::fclose(stream);
      stream = nullptr;
    } else if (qfile) {
      qfile->close();
    }
  }
  isOpen = false;
}

char* TFile::readFile() {
  if (!qfile || !qfile->open(QIODevice::ReadOnly)) {
    ShowOpenFailure(qfile, true);
    return nullptr;
  }
  isOpen = true;
  qint64 fileSize = qfile->size();
  // Larger files are refused because size and the count given to readRawData are ints.
  if (fileSize > std::numeric_limits<int32_t>::max()) {
    close();
    return nullptr;
  }
  size = static_cast<int32_t>(fileSize);
  // At least one byte is allocated, so an empty file gives a valid pointer and null always means
  // failure.
  char* buffer = new char[size > 0 ? size : 1];
  int got;
  {
    BusyCursor busy;
    QDataStream in(qfile);
    got = size > 0 ? in.readRawData(buffer, size) : 0;
  }
  close();
  // got is -1 on a read error and smaller than size on a short read; both discard the buffer.
  if (got != size) {
    delete[] buffer;
    return nullptr;
  }
  return buffer;
}

char** TFile::ReadDataFork() {
  // The next call overwrites forkData, so the caller must keep the buffer pointer itself.
  forkData = readFile();
  return forkData ? &forkData : nullptr;
}

bool ChooseSaveFile(const char* caption, const char* defaultName, QString& path, uint32_t fileType, uint32_t) {
  TFileDialogRequest request;
  request.caption = QString::fromUtf8(caption ? caption : "");
  if (!path.isEmpty())
    request.directory = QFileInfo(path).absolutePath() + QLatin1Char('/') + QString::fromUtf8(defaultName ? defaultName : "");
  else
    request.directory = gTheScriptFilePath;
  switch (fileType) {
    case FourCC("BIN "): request.filter = QStringLiteral("Image Files (*)"); break;
    case FourCC("MRC "): request.filter = QStringLiteral("Image Files (*.mrc)"); request.defaultSuffix = QStringLiteral("mrc"); break;
    case FourCC("TEXT"): request.filter = QStringLiteral("Text Files (*.txt)"); request.defaultSuffix = QStringLiteral("txt"); break;
    case FourCC("TIFF"): request.filter = QStringLiteral("Image Files (*.tif)"); request.defaultSuffix = QStringLiteral("tif"); break;
    default: break;
  }
  QString chosen = GetSaveFileName(request);
  // Cancelling leaves the caller's path unchanged.
  if (chosen.isEmpty()) return false;
  path = chosen;
  return true;
}
