#include "formats/StructureFileText.h"

#include <QFile>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"

namespace {

// Opens the path for reading when it is a regular file: O_NONBLOCK so that a
// FIFO without a writer cannot make open wait, and the type checked on the
// open descriptor so a swap after a stat cannot slip through. -1 with the reason.
int OpenRegularFile(const QString& path, QString& error, struct stat& info) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    error = code == ENOENT                     ? QStringLiteral("there is no such file")
            : code == EACCES || code == EPERM ? QStringLiteral("you do not have permission to read it")
                                               : QString::fromLocal8Bit(std::strerror(code));
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder")
                                  : QStringLiteral("it is not a regular file (a device or a pipe)");
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool IsRegularFile(const QString& path, QString& error) {
  struct stat info;
  const int fd = OpenRegularFile(path, error, info);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadStructureFileText(const QString& path, QByteArray& text, QString& error) {
  text.clear();
  struct stat info;
  const int fd = OpenRegularFile(path, error, info);
  if (fd < 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  text.reserve(static_cast<qsizetype>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd);
      text.clear();
      return false;
    }
    text.append(buffer, static_cast<qsizetype>(n));
  }
  ::close(fd);
  return true;
}

bool TStructureLines::Next(std::string& line) {
  if (list_) {
    if (index_ >= list_->size()) return false;
    line = list_->at(index_++).toLatin1().left(kLineSize - 1).toStdString();
    return true;
  }
  // Where the line will start once ReadLine skips blanks and empty lines; the
  // line breaks since the last line's start give its number (CR LF counts once).
  const char* start = cursor_;
  while (*start == '\r' || *start == '\n' || *start == ' ') ++start;
  char buffer[kLineSize];
  if (!ReadLine(buffer, kLineSize, &cursor_)) return false;
  for (const char* p = lineStart_; p < start; ++p)
    if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++lineNumber_;
  lineStart_ = start;
  line = buffer;
  return true;
}

bool TStructureLines::HasAtLeast(long count) const {
  if (count <= 0) return true;
  if (list_) return list_->size() - index_ >= count;
  long found = 0;
  bool inLine = false;
  for (const char* p = cursor_; *p; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n') {
      inLine = false;
    } else if (!inLine && c != ' ') {
      inLine = true;
      if (++found >= count) return true;
    }
  }
  return false;
}

bool SetAtomElementFromName(TAtom* atom, const char* name) {
  if (!atom || !name) return false;
  size_t letters = 0;
  while (name[letters] && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
  if (letters == 0) return false;
  char symbol[3] = {name[0], letters > 1 ? name[1] : '\0', '\0'};
  const int z = atomno(symbol);
  if (z < 1 || z > 92) return false;
  atom->atomicNumber = static_cast<int16_t>(z);
  atom->symbol = ElementSymbol(z);
  // The tag is everything after the symbol: "Ow1" of oxygen keeps "w1", as a
  // writer put symbol and tag side by side.
  atom->SetName(name + std::strlen(atom->symbol));
  return true;
}

void TUnknownElements::Add(const char* name) {
  ++count_;
  if (names_.size() < 10) names_.push_back(name ? name : "");
}

void TUnknownElements::Report() const {
  if (names_.empty()) return;
  std::string list;
  for (const std::string& n : names_) list += (list.empty() ? "" : ", ") + n;
  if (count_ > static_cast<long>(names_.size())) list += ", ...";
  QString text = QStringLiteral("No element is known for the atom name%1 %2. %3 skipped.")
                     .arg(count_ > 1 ? "s" : "", QString::fromLatin1(list.c_str()),
                          count_ > 1 ? QStringLiteral("These %1 atoms were").arg(count_) : QStringLiteral("This atom was"));
  PutMessage(text);
}
