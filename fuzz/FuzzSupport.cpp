/*
 * Gives fuzz harnesses a quiet, repeatable environment and a temporary folder for their input
 * files. FuzzSetUp runs its steps once per process; the file helpers share the same folder through
 * Folder().
 */
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "cif/CifMessages.h"
#include "core/SilentMessages.h"
#include "core/UserMessages.h"
#include "formats/CifImport.h"

namespace {

void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// A function-local static, so the folder is created on first use and removed at normal exit.
QTemporaryDir& Folder() {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quarvel-fuzz-XXXXXX"));
  return folder;
}

}  // namespace

void FuzzSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  const QByteArray root = QFile::encodeName(Folder().path());
  // Redirects these per-user folders into the temporary one, so that code honouring the variables
  // stays out of the real home.
  for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const QByteArray path = root + '/' + variable;
    QDir().mkpath(QFile::decodeName(path));
    ::setenv(variable, path.constData(), 1);
  }
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "quarvel-fuzz";
  static char* argv[] = {name, nullptr};
  // A harness that shows widgets made its QApplication first.
  if (!QCoreApplication::instance()) static QCoreApplication app(argc, argv);
  // Must follow the application object, whose constructor on Unix sets the locale from the
  // environment.
  std::setlocale(LC_ALL, "C");
  static TSilentMessageHandler silent;
  SetUserMessageHandler(&silent);
  qInstallMessageHandler(DropQtMessage);
  CifSetMessageSink([](const char*) {});
  SetCifDictionaryFolder(QStringLiteral(QUARVEL_CIF_DICT_DIR));
}

QString FuzzFolder() { return Folder().path(); }

QString FuzzWriteFile(const QString& name, const uint8_t* data, std::size_t size) {
  const QString path = QDir(FuzzFolder()).filePath(name);
  QFile file(path);
  // Truncation keeps the tail of a longer, earlier input out of a reused name.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  return path;
}

QString FuzzWriteFile(const QString& name, const QByteArray& bytes) {
  return FuzzWriteFile(name, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

QString FuzzSourcePath(const char* relative) {
  return QDir(QStringLiteral(QUARVEL_SOURCE_DIR)).filePath(QString::fromUtf8(relative));
}

// Each three bytes make one edit: a 16-bit position, high byte first, and a value. On "ABCD", 00
// 06 20 gives 6 % 5 = 1 and turns B into b; 00 02 00 then cuts the result to "Ab". One or two
// leftover bytes are ignored.
QByteArray FuzzDamage(const QByteArray& genuine, const uint8_t* data, std::size_t size) {
  QByteArray out = genuine;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    // The extra 1 makes the end a valid position, for appending, and avoids a modulo by zero once
    // the data is empty.
    const qsizetype at = ((qsizetype(data[i]) << 8) | data[i + 1]) % (out.size() + 1);
    const char x = static_cast<char>(data[i + 2]);
    if (at == out.size())
      out.append(x);
    else if (x == 0)
      out.truncate(at);
    else
      out[at] = static_cast<char>(out[at] ^ x);
  }
  return out;
}
