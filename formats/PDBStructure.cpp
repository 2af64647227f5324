// PDBStructure: reading, fixed-column fields and the cell geometry.

#include "formats/PDBStructure.h"

#include <QFile>
#include <QStringView>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <sys/stat.h>
#include <type_traits>

#include "core/TFile.h"

PDBStructure::PDBStructure() { clear(); }

PDBStructure::PDBStructure(const QString& path) {
  clear();
  read(path);
}

PDBStructure::PDBStructure(const PDBStructure* source) : PDBStructure(*source) {}

void PDBStructure::clear() {
  records.clear();
  atoms.clear();
  ters.clear();
  conects.clear();
  cryst1 = PDBCRYST1Record();
  hasCryst1 = hasEnd = false;
  boundingSpace = {2.0, 2.0, 2.0};
  cellValid = cellFromCryst1 = false;
  cellA = cellB = cellC = 0;
  cellAlpha = cellBeta = cellGamma = 90;
  originShift = PDBVector3();
  errorString.clear();
  unreadLines.clear();
}

// ---- fields

namespace {

// Columns start..end of the line (1-based, inclusive), cut where the line ends.
QStringView FieldView(const QString& line, int start, int end) {
  if (start <= 0 || end < start || line.size() < start) return QStringView();
  return QStringView(line).mid(start - 1, end - start + 1);
}

QString Text(const QString& line, int start, int end) { return FieldView(line, start, end).trimmed().toString(); }

// The short fields (record, atom, residue, chain, element names) repeat over
// and over in a file: each distinct text is made once and shared, so a field
// costs a reference count instead of a heap string. A small direct-mapped
// table per thread, keyed by the packed Latin-1 characters, bounds the memory.
class ShortTexts {
 public:
  QString Get(QStringView text) {
    if (text.isEmpty()) return text.toString();
    if (text.size() > 7) return text.toString();
    uint64_t key = static_cast<uint64_t>(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      if (c == 0 || c > 0xff) return text.toString();
      key |= static_cast<uint64_t>(c) << (8 * (i + 1));
    }
    Slot& slot = slots_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kBits)];
    if (slot.key != key) {
      slot.key = key;
      slot.text = text.toString();
    }
    return slot.text;
  }

 private:
  static constexpr int kBits = 10;
  struct Slot {
    uint64_t key = 0;  // no text packs to 0: the length is part of it
    QString text;
  };
  Slot slots_[1 << kBits];
};

ShortTexts& SharedTexts() {
  thread_local ShortTexts texts;
  return texts;
}

QString ShortText(QStringView line, int start, int end) {
  if (start <= 0 || end < start || line.size() < start) return QString();
  return SharedTexts().Get(line.mid(start - 1, end - start + 1).trimmed());
}

QString RawShortText(QStringView line, int start, int end) {
  if (start <= 0 || end < start || line.size() < start) return QString();
  return SharedTexts().Get(line.mid(start - 1, end - start + 1));
}

// A whole field as a number (C syntax, an optional sign, nothing else): the
// characters go to a small byte buffer and std::from_chars, which is exact,
// locale-free and much quicker than the general string conversions.
template <class T>
bool FieldNumber(QStringView field, T& value) {
  field = field.trimmed();
  char buffer[64];
  if (field.isEmpty() || field.size() >= qsizetype(sizeof buffer)) return false;
  qsizetype n = 0;
  for (QChar ch : field) {
    if (ch.unicode() > 127) return false;
    buffer[n++] = static_cast<char>(ch.unicode());
  }
  const char* begin = buffer;
  if (*begin == '+' && n > 1 && begin[1] != '-') ++begin;
  const std::from_chars_result r = std::from_chars(begin, buffer + n, value);
  if (r.ec != std::errc() || r.ptr != buffer + n) return false;
  // "nan" and "inf" convert, but place nothing anywhere.
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
  return true;
}

}  // namespace

QString PDBStructure::pdbField(const QString& line, int start, int end) {
  return FieldView(line, start, end).toString();
}

int PDBStructure::pdbIntField(const QString& line, int start, int end, int defaultValue) {
  int v = 0;
  return FieldNumber(FieldView(line, start, end), v) ? v : defaultValue;
}

double PDBStructure::pdbDoubleField(const QString& line, int start, int end, double defaultValue) {
  double v = 0;
  return FieldNumber(FieldView(line, start, end), v) ? v : defaultValue;
}

namespace {

// The fields that atom and TER lines share: serial, residue and the line itself.
template <class Record>
void ReadResidueFields(Record& r, const QString& line, int lineNumber) {
  r.serial = PDBStructure::pdbIntField(line, 7, 11, 0);
  r.resName = ShortText(line, 18, 20);
  r.chainID = ShortText(line, 22, 22);
  r.resSeq = PDBStructure::pdbIntField(line, 23, 26, 0);
  r.iCode = ShortText(line, 27, 27);
  r.line = line;
  r.lineNumber = lineNumber;
}

}  // namespace

namespace {

// An atom line's fields; true when the three coordinates are all whole numbers
// in full fields (the reader refuses the line otherwise).
bool ReadAtomFields(PDBAtomRecord& r, const QString& line, int lineNumber) {
  ReadResidueFields(r, line, lineNumber);
  r.recordName = ShortText(line, 1, 6);
  r.name = ShortText(line, 13, 16);
  r.rawName = RawShortText(line, 13, 16);
  r.altLoc = ShortText(line, 17, 17);
  bool coordinates = line.size() >= 54;
  double* xyz[3] = {&r.x, &r.y, &r.z};
  for (int k = 0; k < 3; ++k) {
    const int start = 31 + 8 * k;
    if (!FieldNumber(FieldView(line, start, start + 7), *xyz[k])) {
      *xyz[k] = 0.0;
      coordinates = false;
    }
  }
  r.occupancy = PDBStructure::pdbDoubleField(line, 55, 60, 1.0);
  r.tempFactor = PDBStructure::pdbDoubleField(line, 61, 66, 0.0);
  r.element = ShortText(line, 77, 78);
  r.charge = ShortText(line, 79, 80);
  return coordinates;
}

}  // namespace

PDBAtomRecord PDBStructure::parseAtomRecord(const QString& line, int lineNumber) {
  PDBAtomRecord r;
  ReadAtomFields(r, line, lineNumber);
  return r;
}

PDBTerRecord PDBStructure::parseTerRecord(const QString& line, int lineNumber) {
  PDBTerRecord r;
  ReadResidueFields(r, line, lineNumber);
  return r;
}

PDBCONECTRecord PDBStructure::parseConectRecord(const QString& line, int lineNumber) {
  PDBCONECTRecord r;
  r.serial = pdbIntField(line, 7, 11, 0);
  for (int start : {12, 17, 22, 27}) {
    if (line.size() < start) break;
    int v = 0;
    if (FieldNumber(FieldView(line, start, start + 4), v)) r.bondedSerials.append(v);
  }
  r.line = line;
  r.lineNumber = lineNumber;
  return r;
}

PDBCRYST1Record PDBStructure::parseCryst1Record(const QString& line, int lineNumber) {
  PDBCRYST1Record r;
  r.present = true;
  r.a = pdbDoubleField(line, 7, 15, 0);
  r.b = pdbDoubleField(line, 16, 24, 0);
  r.c = pdbDoubleField(line, 25, 33, 0);
  r.alpha = pdbDoubleField(line, 34, 40, 0);
  r.beta = pdbDoubleField(line, 41, 47, 0);
  r.gamma = pdbDoubleField(line, 48, 54, 0);
  r.sGroup = Text(line, 56, 66);
  r.z = pdbIntField(line, 67, 70, 0);
  r.line = line;
  r.lineNumber = lineNumber;
  return r;
}

// ---- reading

bool PDBStructure::read(const QString& path) {
  clear();
  // Only a regular file: a folder or a FIFO is refused without blocking.
  struct stat info;
  const QByteArray name = QFile::encodeName(path);
  if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    errorString = UnreadableFileReason(path);
    if (errorString.isEmpty()) errorString = QStringLiteral("it is not a regular file");
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    errorString = UnreadableFileReason(path);
    if (errorString.isEmpty()) errorString = file.errorString();
    return false;
  }
  return readText(file.readAll());
}

bool PDBStructure::readText(const QByteArray& bytes) {
  clear();
  // Latin-1 maps every byte to one character and back, so lines that are only
  // copied are written byte for byte whatever their encoding.
  const QString text = QString::fromLatin1(bytes);
  QList<QStringView> lines = QStringView(text).split(QChar('\n'));
  // A final line feed ends the last line; it starts no further one.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Room for every record at once: the lists would otherwise copy their records
  // each time they grow.
  records.reserve(lines.size());
  qsizetype atomLines = 0;
  for (QStringView view : lines)
    if (view.startsWith(QLatin1String("ATOM")) || view.startsWith(QLatin1String("HETATM"))) ++atomLines;
  atoms.reserve(atomLines);
  int lineNumber = 0;
  for (QStringView view : lines) {
    if (view.endsWith(QChar('\r'))) view.chop(1);
    const QString line = view.toString();
    PDBRecordEntry entry;
    const QStringView n = view.left(6).trimmed();
    entry.recordName = SharedTexts().Get(n);
    entry.line = line;
    if (n == QLatin1String("ATOM") || n == QLatin1String("HETATM")) {
      PDBAtomRecord atom;
      if (ReadAtomFields(atom, line, lineNumber)) {
        entry.kind = PDBAtom;
        entry.index = static_cast<int>(atoms.size());
        atoms.append(std::move(atom));
      } else {
        // A line cut short (a file that ends inside its last atom) or with
        // fields that are no numbers would put an atom at a made-up place.
        unreadLines.append(lineNumber);
      }
    } else if (n == QLatin1String("TER")) {
      entry.kind = PDBTer;
      entry.index = static_cast<int>(ters.size());
      ters.append(parseTerRecord(line, lineNumber));
    } else if (n == QLatin1String("CONECT")) {
      entry.kind = PDBConect;
      entry.index = static_cast<int>(conects.size());
      conects.append(parseConectRecord(line, lineNumber));
    } else if (n == QLatin1String("CRYST1")) {
      entry.kind = PDBCryst1;
      entry.index = 0;
      cryst1 = parseCryst1Record(line, lineNumber);
      hasCryst1 = cryst1.present;
    } else if (n == QLatin1String("END")) {
      entry.kind = PDBEnd;
      hasEnd = true;
    }
    records.append(std::move(entry));
    ++lineNumber;
  }
  updateCoordinateTransform();
  return true;
}

// ---- cell

void PDBStructure::updateCoordinateTransform() {
  cellValid = cellFromCryst1 = false;
  cellA = cellB = cellC = 0;
  cellAlpha = cellBeta = cellGamma = 90;
  originShift = PDBVector3();
  if (hasCryst1 && cryst1.present) {
    cellA = cryst1.a;
    cellB = cryst1.b;
    cellC = cryst1.c;
    cellAlpha = cryst1.alpha;
    cellBeta = cryst1.beta;
    cellGamma = cryst1.gamma;
    cellFromCryst1 = true;
    cellValid = cellA > 0 && cellB > 0 && cellC > 0;
    return;
  }
  if (atoms.isEmpty()) return;
  double lo[3] = {atoms[0].x, atoms[0].y, atoms[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
  for (const PDBAtomRecord& r : atoms) {
    const double p[3] = {r.x, r.y, r.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  const double margin[3] = {boundingSpace.x, boundingSpace.y, boundingSpace.z};
  double edge[3], shift[3];
  for (int k = 0; k < 3; ++k) {
    edge[k] = 2 * margin[k] + std::max(hi[k] - lo[k], 1.0);
    shift[k] = edge[k] / 2 - (lo[k] + hi[k]) / 2;
  }
  cellA = edge[0];
  cellB = edge[1];
  cellC = edge[2];
  originShift = {shift[0], shift[1], shift[2]};
  cellValid = true;
}

void PDBStructure::setBoundingSpace(double x, double y, double z) {
  boundingSpace = {x, y, z};
  updateCoordinateTransform();
}

void PDBStructure::cellBasis(double* ax, double* bx, double* by, double* cx, double* cy, double* cz) const {
  const double d = M_PI / 180.0;
  const double ca = std::cos(cellAlpha * d), cb = std::cos(cellBeta * d), cg = std::cos(cellGamma * d);
  double sg = std::sin(cellGamma * d);
  if (std::fabs(sg) < 1e-12) sg = 1.0;
  *ax = cellA;
  *bx = cellB * cg;
  *by = cellB * sg;
  *cx = cellC * cb;
  *cy = cellC * (ca - cb * cg) / sg;
  *cz = cellC * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg) / sg;
}

void PDBStructure::pdbToFractionalCoordinates(double x, double y, double z, double& fx, double& fy,
                                              double& fz) const {
  fx = fy = fz = 0;
  if (!cellValid) return;
  double ax, bx, by, cx, cy, cz;
  cellBasis(&ax, &bx, &by, &cx, &cy, &cz);
  x += originShift.x;
  y += originShift.y;
  z += originShift.z;
  if (std::fabs(cz) > 1e-12) fz = z / cz;
  if (std::fabs(by) > 1e-12) fy = (y - cy * fz) / by;
  if (std::fabs(ax) > 1e-12) fx = (x - bx * fy - cx * fz) / ax;
}

void PDBStructure::fractionalToPDBCoordinates(double fx, double fy, double fz, double& x, double& y,
                                              double& z) const {
  x = y = z = 0;
  if (!cellValid) return;
  double ax, bx, by, cx, cy, cz;
  cellBasis(&ax, &bx, &by, &cx, &cy, &cz);
  x = ax * fx + bx * fy + cx * fz - originShift.x;
  y = by * fy + cy * fz - originShift.y;
  z = cz * fz - originShift.z;
}
