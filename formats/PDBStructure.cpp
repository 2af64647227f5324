// PDBStructure: reading, fixed-column fields and the cell geometry.

#include "formats/PDBStructure.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <memory>
#include <new>
#include <mutex>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/HugePages.h"
#include "core/Parts.h"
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
  nucleotideResidues = -1;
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

// The readers work on the code units of a line: the bytes of a file, each one
// a Latin-1 character, or the UTF-16 of a QString. A file read and a line
// parsed alone go through the same code and give the same records, and a file
// is parsed from its bytes without first becoming one large QString.
inline char32_t Code(char c) { return static_cast<unsigned char>(c); }
inline char32_t Code(char16_t c) { return c; }

// Columns of a line; p is null where the line ends before the field.
template <class Char>
struct Span {
  const Char* p = nullptr;
  qsizetype n = 0;
};

// White space as QString trimming sees it; for a byte (a Latin-1 character)
// that is 9 to 13, the blank, NEL (0x85) and the no-break space (0xA0).
inline bool IsBlank(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u == ' ' || static_cast<unsigned char>(u - 9) < 5 || u == 0x85 || u == 0xa0;
}
inline bool IsBlank(char16_t c) { return QChar::isSpace(c); }

template <class Char>
Span<Char> Trimmed(Span<Char> s) {
  while (s.n > 0 && IsBlank(s.p[0])) {
    ++s.p;
    --s.n;
  }
  while (s.n > 0 && IsBlank(s.p[s.n - 1])) --s.n;
  return s;
}

// A string over characters that live as long as the program: no allocation and
// no reference count, the way string literals are made.
inline QString Permanent(const char16_t* text, qsizetype n) {
  return QString(QStringPrivate(nullptr, const_cast<char16_t*>(text), n));
}

// An empty text that is not null, as a field the line reaches but that holds
// only blanks has always been.
QString EmptyText() { return Permanent(u"", 0); }

// Every one-character text, with its terminating zero.
struct SingleTexts {
  char16_t text[256][2];
  constexpr SingleTexts() : text() {
    for (int c = 0; c < 256; ++c) text[c][0] = static_cast<char16_t>(c);
  }
};
constexpr SingleTexts kSingleTexts;

QString MakeText(Span<char> s) {
  if (!s.p) return QString();
  if (s.n == 0) return EmptyText();
  return QString::fromLatin1(s.p, s.n);
}

QString MakeText(Span<char16_t> s) {
  if (!s.p) return QString();
  if (s.n == 0) return EmptyText();
  return QString(reinterpret_cast<const QChar*>(s.p), s.n);
}

// The short fields (record, atom, residue, chain, element names) repeat over
// and over in a file. Each distinct text of up to seven Latin-1 characters is
// made once for the life of the program and handed out as raw data, so a field
// costs neither an allocation nor a reference count, to make, copy or free;
// writing to such a string copies it first. The number of texts kept is
// bounded (a hostile file of endless distinct names gets ordinary strings
// once the pool is full). Each thread looks texts up in its own small table
// first; only a text it has not met takes the lock.
class TextPool {
 public:
  // The text for a key (the length in the low byte, the characters above it),
  // or null when the pool is full.
  static const char16_t* Find(uint64_t key) {
    Slot& slot = cache_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kCacheBits)];
    if (slot.key != key) {
      const char16_t* text = Global().Add(key);
      if (!text) return nullptr;
      slot.key = key;
      slot.text = text;
    }
    return slot.text;
  }

 private:
  static constexpr int kCacheBits = 10;
  static constexpr size_t kMaxTexts = size_t(1) << 15;
  static constexpr size_t kChunk = 4096;
  struct Slot {
    uint64_t key = 0;  // no text has key 0: the length is part of it
    const char16_t* text = nullptr;
  };
  struct Shared {
    std::mutex mutex;
    std::unordered_map<uint64_t, const char16_t*> texts;
    std::vector<char16_t*> chunks;
    size_t left = 0;

    const char16_t* Add(uint64_t key) {
      std::lock_guard<std::mutex> lock(mutex);
      const auto found = texts.find(key);
      if (found != texts.end()) return found->second;
      if (texts.size() >= kMaxTexts) return nullptr;
      const size_t n = key & 0xff;
      if (left < n + 1) {
        chunks.push_back(new char16_t[kChunk]);
        left = kChunk;
      }
      char16_t* text = chunks.back() + (kChunk - left);
      left -= n + 1;
      for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>((key >> (8 * (i + 1))) & 0xff);
      text[n] = 0;
      texts.emplace(key, text);
      return text;
    }
  };
  // Never destroyed: strings handed out may outlive every static object.
  static Shared& Global() {
    static Shared* shared = new Shared;
    return *shared;
  }
  static thread_local Slot cache_[1 << kCacheBits];
};

thread_local TextPool::Slot TextPool::cache_[1 << TextPool::kCacheBits];

template <class Char>
QString ShortText(Span<Char> s) {
  if (!s.p || s.n == 0 || s.n > 7) return MakeText(s);
  if (s.n == 1 && Code(s.p[0]) <= 0xff) return Permanent(kSingleTexts.text[Code(s.p[0])], 1);
  uint64_t key = static_cast<uint64_t>(s.n);
  for (qsizetype i = 0; i < s.n; ++i) {
    const char32_t c = Code(s.p[i]);
    if (c > 0xff) return MakeText(s);
    key |= static_cast<uint64_t>(c) << (8 * (i + 1));
  }
  const char16_t* text = TextPool::Find(key);
  if (!text) return MakeText(s);
  return Permanent(text, s.n);
}

// A number "d.ddd" or "d" of at most 15 digits is the quotient of two doubles
// that hold their values exactly, and one division rounds it correctly: the
// same double as the general conversion gives, much sooner.
bool FixedPoint(const char* p, const char* end, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  uint64_t m = 0;
  int digits = 0;
  const char* q = p;
  for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q, ++digits) m = m * 10 + static_cast<unsigned>(*q - '0');
  if (q == p) return false;
  int decimals = 0;
  if (q != end) {
    if (*q != '.') return false;
    const char* fraction = ++q;
    for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q, ++digits)
      m = m * 10 + static_cast<unsigned>(*q - '0');
    decimals = static_cast<int>(q - fraction);
    if (decimals == 0 || q != end) return false;
  }
  if (digits > 15) return false;
  value = static_cast<double>(m) / kPowers[decimals];
  if (negative) value = -value;
  return true;
}

// A whole trimmed field as a number (C syntax, an optional sign, nothing
// else): exact, locale-free and much quicker than the general string
// conversions. Anything beyond ASCII fails, as no number holds it.
template <class T>
bool NumberText(const char* begin, const char* const end, T& value) {
  const qsizetype n = end - begin;
  if (n == 0 || n >= 64) return false;
  if (*begin == '+' && n > 1 && begin[1] != '-') ++begin;
  if constexpr (std::is_floating_point_v<T>) {
    if (FixedPoint(begin, end, value)) return true;
  } else {
    // Up to nine digits fit in an int whatever they are.
    const char* q = begin + (*begin == '-');
    int v = 0;
    if (q != end && end - q <= 9) {
      for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q) v = v * 10 + (*q - '0');
      if (q == end) {
        value = *begin == '-' ? -v : v;
        return true;
      }
    }
  }
  const std::from_chars_result r = std::from_chars(begin, end, value);
  if (r.ec != std::errc() || r.ptr != end) return false;
  // "nan" and "inf" convert, but place nothing anywhere.
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
  return true;
}

// A field as the writers of the format fill it: blanks, an optional minus,
// digits, for a double an optional point with digits, blanks; at most 15
// digits for a double, 9 for an int. Read in one pass, with the value the
// general path gives; false for anything else, which that path then reads.
template <class T>
bool PlainField(const char* p, const char* const end, T& value) {
  while (p != end && *p == ' ') ++p;
  const bool negative = p != end && *p == '-';
  p += negative;
  uint64_t m = 0;
  const char* q = p;
  for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q) m = m * 10 + static_cast<unsigned>(*q - '0');
  qsizetype digits = q - p;
  if (digits == 0) return false;
  int decimals = 0;
  if constexpr (std::is_floating_point_v<T>) {
    if (q != end && *q == '.') {
      const char* fraction = ++q;
      for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q) m = m * 10 + static_cast<unsigned>(*q - '0');
      decimals = static_cast<int>(q - fraction);
      if (decimals == 0) return false;
      digits += decimals;
    }
  }
  while (q != end && *q == ' ') ++q;
  if (q != end) return false;
  if constexpr (std::is_floating_point_v<T>) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (digits > 15) return false;
    value = static_cast<double>(m) / kPowers[decimals];
    if (negative) value = -value;
  } else {
    if (digits > 9) return false;
    value = negative ? -static_cast<int>(m) : static_cast<int>(m);
  }
  return true;
}

// The bytes of a word (the first byte of memory the lowest) that equal c:
// their top bits set, others clear.
inline uint64_t BytesEqual(uint64_t word, unsigned char c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t y = word ^ (0x0101010101010101ULL * c);
  return ~(((y & kLow7) + kLow7) | y) & ~kLow7;
}

// A field that ends a right-aligned number, read from the eight bytes that
// end where it does (the bytes before the field count as blanks): blanks, an
// optional minus, digits with (for a double) an optional point among them,
// the last byte a digit. All eight bytes are looked at at once; false for any
// other field, which the byte-by-byte path reads. The value is the one that
// path gives.
template <class T>
inline bool RightAlignedNumber(const char* end, qsizetype width, T& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  constexpr uint64_t kTop = 0x8080808080808080ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  uint64_t w;
  std::memcpy(&w, end - 8, sizeof w);
  if (width < 8) {
    const uint64_t before = (uint64_t(1) << (8 * (8 - width))) - 1;
    w = (w & ~before) | (0x2020202020202020ULL & before);
  }
  const uint64_t low = w & kLow7;
  const uint64_t digits = (low + 0x5050505050505050ULL) & ~(low + 0x4646464646464646ULL) & ~w & kTop;
  const uint64_t points = BytesEqual(w, '.'), minus = BytesEqual(w, '-');
  if ((digits | points | minus | BytesEqual(w, ' ')) != kTop || !(digits >> 63)) return false;
  // Digits and point one run up to the end, a minus at most just before it.
  const uint64_t number = digits | points;
  const int first = __builtin_ctzll(number) / 8;
  if (number != kTop << (8 * first)) return false;
  if (minus && (first == 0 || minus != uint64_t(0x80) << (8 * (first - 1)))) return false;
  uint64_t v = (w & 0x0F0F0F0F0F0F0F0FULL) & ((digits >> 7) * 0xFF);
  int decimals = 0;
  if (points) {
    if (!std::is_floating_point_v<T> || (points & (points - 1))) return false;
    const int point = __builtin_ctzll(points) / 8;
    if (point == first) return false;  // no digit before the point
    decimals = 7 - point;
    // The digits before the point move up to close its gap.
    const uint64_t whole = (uint64_t(1) << (8 * point)) - 1;
    v = (v & ~(whole | uint64_t(0xFF) << (8 * point))) | (v & whole) << 8;
  }
  v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
  if constexpr (std::is_floating_point_v<T>) {
    value = static_cast<double>(v) / kPowers[decimals];
    if (minus) value = -value;
  } else {
    value = minus ? -static_cast<T>(v) : static_cast<T>(v);
  }
  return true;
}

template <class T>
bool FieldNumber(Span<char> field, T& value) {
  if (PlainField(field.p, field.p + field.n, value)) return true;
  field = Trimmed(field);
  return NumberText(field.p, field.p + field.n, value);
}

template <class T>
bool FieldNumber(Span<char16_t> field, T& value) {
  field = Trimmed(field);
  char buffer[64];
  if (field.n == 0 || field.n >= qsizetype(sizeof buffer)) return false;
  for (qsizetype i = 0; i < field.n; ++i) {
    if (field.p[i] > 127) return false;
    buffer[i] = static_cast<char>(field.p[i]);
  }
  return NumberText(buffer, buffer + field.n, value);
}

// One line: its code units and the QString the records keep.
template <class Char>
struct Line {
  const Char* p;
  qsizetype n;
  const QString& text;

  // Columns start..end (1-based, inclusive), cut where the line ends.
  Span<Char> Field(int start, int end) const {
    if (start <= 0 || end < start || n < start) return {};
    return {p + start - 1, std::min<qsizetype>(end - start + 1, n - start + 1)};
  }
  int Int(int start, int end, int defaultValue) const {
    int v = 0;
    return FieldNumber(Field(start, end), v) ? v : defaultValue;
  }
  double Double(int start, int end, double defaultValue) const {
    double v = 0;
    return FieldNumber(Field(start, end), v) ? v : defaultValue;
  }
  // The same for a field of at most eight columns that end at column 8 or
  // later, the way the coordinates and factors of atom lines are written.
  template <class T>
  bool FixedNumber(int start, int end, T& v) const {
    if constexpr (std::is_same_v<Char, char>) {
      if (n >= end && RightAlignedNumber(p + end, end - start + 1, v)) return true;
    }
    return FieldNumber(Field(start, end), v);
  }
  double FixedDouble(int start, int end, double defaultValue) const {
    double v = 0;
    return FixedNumber(start, end, v) ? v : defaultValue;
  }
  int FixedInt(int start, int end, int defaultValue) const {
    int v = 0;
    return FixedNumber(start, end, v) ? v : defaultValue;
  }
  QString Short(int start, int end) const { return ShortText(Trimmed(Field(start, end))); }
  QString Raw(int start, int end) const { return ShortText(Field(start, end)); }
  QString Text(int start, int end) const { return MakeText(Trimmed(Field(start, end))); }
};

Line<char16_t> LineOf(const QString& line) {
  return {reinterpret_cast<const char16_t*>(line.constData()), line.size(), line};
}

// The fields that atom and TER lines share: serial, residue and the line itself.
template <class Record, class Char>
void ReadResidueFields(Record& r, const Line<Char>& line, int lineNumber) {
  r.serial = line.Int(7, 11, 0);
  r.resName = line.Short(18, 20);
  r.chainID = line.Short(22, 22);
  r.resSeq = line.Int(23, 26, 0);
  r.iCode = line.Short(27, 27);
  r.line = line.text;
  r.lineNumber = lineNumber;
}

// The short fields of a file's atom lines come in few combinations: the texts
// of columns 13-20 (atom name, alternate location, residue) and of 77-80
// (element, charge) are kept for the combinations met last, found again by
// their bytes alone.
class RepeatedFields {
 public:
  // False when the line does not reach the columns.
  bool Names(const Line<char>& line, PDBAtomRecord& r) {
    if (line.n < 20) return false;
    uint64_t key;
    std::memcpy(&key, line.p + 12, sizeof key);
    NameSlot& slot = names_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kNameBits)];
    if (!slot.filled || slot.key != key) {
      slot.filled = true;
      slot.key = key;
      slot.name = line.Short(13, 16);
      slot.rawName = line.Raw(13, 16);
      slot.altLoc = line.Short(17, 17);
      slot.resName = line.Short(18, 20);
    }
    r.name = QString(slot.name);
    r.rawName = QString(slot.rawName);
    r.altLoc = QString(slot.altLoc);
    r.resName = QString(slot.resName);
    return true;
  }
  bool Element(const Line<char>& line, PDBAtomRecord& r) {
    if (line.n < 77) return false;
    const qsizetype reached = std::min<qsizetype>(line.n, 80) - 76;
    uint64_t key = 0;
    std::memcpy(&key, line.p + 76, size_t(reached));
    key = key << 8 | uint64_t(reached);
    ElementSlot& slot = elements_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kElementBits)];
    if (slot.key != key) {  // no key is 0: the length is part of it
      slot.key = key;
      slot.element = line.Short(77, 78);
      slot.charge = line.Short(79, 80);
    }
    r.element = QString(slot.element);
    r.charge = QString(slot.charge);
    return true;
  }

 private:
  static constexpr int kNameBits = 7;
  static constexpr int kElementBits = 4;
  struct NameSlot {
    bool filled = false;
    uint64_t key = 0;
    QString name, rawName, altLoc, resName;
  };
  struct ElementSlot {
    uint64_t key = 0;
    QString element, charge;
  };
  NameSlot names_[1 << kNameBits];
  ElementSlot elements_[1 << kElementBits];
};

// An atom line's fields; true when the three coordinates are all whole numbers
// in full fields (the reader refuses the line otherwise).
// recordName, when given, is the line's record name already read; repeated,
// when given, the texts of the lines read before; lineText, when given, the
// line's text for the record to take.
template <class Char>
bool ReadAtomFields(PDBAtomRecord& r, const Line<Char>& line, int lineNumber, const QString* recordName = nullptr,
                    RepeatedFields* repeated = nullptr, QString* lineText = nullptr) {
  r.serial = line.FixedInt(7, 11, 0);
  bool named = false;
  if constexpr (std::is_same_v<Char, char>) named = repeated && repeated->Names(line, r);
  if (!named) {
    r.name = line.Short(13, 16);
    r.rawName = line.Raw(13, 16);
    r.altLoc = line.Short(17, 17);
    r.resName = line.Short(18, 20);
  }
  r.chainID = line.Short(22, 22);
  r.resSeq = line.FixedInt(23, 26, 0);
  r.iCode = line.Short(27, 27);
  r.line = lineText ? std::move(*lineText) : QString(line.text);
  r.lineNumber = lineNumber;
  r.recordName = recordName ? QString(*recordName) : line.Short(1, 6);
  bool coordinates = line.n >= 54;
  double* xyz[3] = {&r.x, &r.y, &r.z};
  for (int k = 0; k < 3; ++k) {
    const int start = 31 + 8 * k;
    if (!line.FixedNumber(start, start + 7, *xyz[k])) {
      *xyz[k] = 0.0;
      coordinates = false;
    }
  }
  r.occupancy = line.FixedDouble(55, 60, 1.0);
  r.tempFactor = line.FixedDouble(61, 66, 0.0);
  bool element = false;
  if constexpr (std::is_same_v<Char, char>) element = repeated && repeated->Element(line, r);
  if (!element) {
    r.element = line.Short(77, 78);
    r.charge = line.Short(79, 80);
  }
  return coordinates;
}

template <class Char>
PDBTerRecord ReadTer(const Line<Char>& line, int lineNumber) {
  PDBTerRecord r;
  ReadResidueFields(r, line, lineNumber);
  return r;
}

template <class Char>
PDBCONECTRecord ReadConect(const Line<Char>& line, int lineNumber) {
  PDBCONECTRecord r;
  r.serial = line.Int(7, 11, 0);
  for (int start : {12, 17, 22, 27}) {
    if (line.n < start) break;
    int v = 0;
    if (FieldNumber(line.Field(start, start + 4), v)) r.bondedSerials.append(v);
  }
  r.line = line.text;
  r.lineNumber = lineNumber;
  return r;
}

template <class Char>
PDBCRYST1Record ReadCryst1(const Line<Char>& line, int lineNumber) {
  PDBCRYST1Record r;
  r.present = true;
  r.a = line.Double(7, 15, 0);
  r.b = line.Double(16, 24, 0);
  r.c = line.Double(25, 33, 0);
  r.alpha = line.Double(34, 40, 0);
  r.beta = line.Double(41, 47, 0);
  r.gamma = line.Double(48, 54, 0);
  r.sGroup = line.Text(56, 66);
  r.z = line.Int(67, 70, 0);
  r.line = line.text;
  r.lineNumber = lineNumber;
  return r;
}

}  // namespace

QString PDBStructure::pdbField(const QString& line, int start, int end) { return MakeText(LineOf(line).Field(start, end)); }

int PDBStructure::pdbIntField(const QString& line, int start, int end, int defaultValue) {
  return LineOf(line).Int(start, end, defaultValue);
}

double PDBStructure::pdbDoubleField(const QString& line, int start, int end, double defaultValue) {
  return LineOf(line).Double(start, end, defaultValue);
}

PDBAtomRecord PDBStructure::parseAtomRecord(const QString& line, int lineNumber) {
  PDBAtomRecord r;
  ReadAtomFields(r, LineOf(line), lineNumber);
  return r;
}

PDBTerRecord PDBStructure::parseTerRecord(const QString& line, int lineNumber) {
  return ReadTer(LineOf(line), lineNumber);
}

PDBCONECTRecord PDBStructure::parseConectRecord(const QString& line, int lineNumber) {
  return ReadConect(LineOf(line), lineNumber);
}

PDBCRYST1Record PDBStructure::parseCryst1Record(const QString& line, int lineNumber) {
  return ReadCryst1(LineOf(line), lineNumber);
}

// ---- reading

namespace {

// The lines of text held in memory. A line ends at a line feed; a final line
// feed starts no further line.
class TextLines {
 public:
  TextLines(const char* begin, const char* end) : begin_(begin), end_(end), at_(begin) {}
  explicit TextLines(const QByteArray& bytes) : TextLines(bytes.constData(), bytes.constData() + bytes.size()) {}
  // The next line, without its line feed; false after the last.
  bool Next(const char*& p, qsizetype& n) {
    if (at_ >= end_) return false;
    const void* feed = std::memchr(at_, '\n', size_t(end_ - at_));
    const char* e = feed ? static_cast<const char*>(feed) : end_;
    p = at_;
    n = e - at_;
    at_ = e + 1;
    return true;
  }
  bool Rewind() {
    at_ = begin_;
    return true;
  }

 private:
  const char* begin_;
  const char* end_;
  const char* at_;
};

// The lines of a file, read a block at a time, so reading never holds the
// whole file besides the structure made from it. Lines end as in TextLines.
class FileLines {
 public:
  explicit FileLines(QFile& file) : file_(file), buffer_(new char[kBlock]), size_(kBlock) {}
  bool Next(const char*& p, qsizetype& n) {
    for (;;) {
      const void* feed = std::memchr(buffer_.get() + scanned_, '\n', size_t(end_ - scanned_));
      if (feed) {
        p = buffer_.get() + begin_;
        n = static_cast<const char*>(feed) - p;
        begin_ = scanned_ = begin_ + n + 1;
        return true;
      }
      scanned_ = end_;
      if (atEnd_) {
        if (begin_ == end_) return false;
        p = buffer_.get() + begin_;
        n = end_ - begin_;
        begin_ = end_;
        return true;
      }
      // Keep the start of the line and read on; a line longer than the block
      // gets a larger one.
      std::memmove(buffer_.get(), buffer_.get() + begin_, size_t(end_ - begin_));
      end_ -= begin_;
      scanned_ -= begin_;
      begin_ = 0;
      if (end_ == size_) {
        std::unique_ptr<char[]> larger(new char[size_t(2 * size_)]);
        std::memcpy(larger.get(), buffer_.get(), size_t(end_));
        buffer_ = std::move(larger);
        size_ *= 2;
      }
      const qint64 got = file_.read(buffer_.get() + end_, size_ - end_);
      if (got <= 0)
        atEnd_ = true;
      else
        end_ += got;
    }
  }
  bool Rewind() {
    begin_ = scanned_ = end_ = 0;
    atEnd_ = false;
    return file_.seek(0);
  }

 private:
  static constexpr qsizetype kBlock = qsizetype(1) << 16;
  QFile& file_;
  std::unique_ptr<char[]> buffer_;
  qsizetype size_;
  qsizetype begin_ = 0;    // start of the next line
  qsizetype scanned_ = 0;  // searched for a line feed up to here
  qsizetype end_ = 0;      // bytes in the buffer
  bool atEnd_ = false;
};

bool Is(Span<char> s, const char* word, qsizetype n) { return s.n == n && std::memcmp(s.p, word, size_t(n)) == 0; }

// The record name of a line: its first six characters, trimmed.
Span<char> RecordName(const char* p, qsizetype n) { return Trimmed(Span<char>{p, std::min<qsizetype>(n, 6)}); }
bool IsAtomName(Span<char> name) { return Is(name, "ATOM", 4) || Is(name, "HETATM", 6); }

struct LineCounts {
  qsizetype lines = 0;
  qsizetype atomLines = 0;  // lines the parser reads as atoms, whether or not their fields are whole
  qsizetype ters = 0;
  qsizetype conects = 0;
};

inline void CountLine(LineCounts& counts, const char* p, qsizetype n) {
  ++counts.lines;
  // Most lines are atoms: the full test is left to the rest.
  if (n >= 6 && (std::memcmp(p, "ATOM  ", 6) == 0 || std::memcmp(p, "HETATM", 6) == 0)) {
    ++counts.atomLines;
    return;
  }
  const Span<char> name = RecordName(p, n);
  if (IsAtomName(name)) ++counts.atomLines;
  else if (Is(name, "TER", 3)) ++counts.ters;
  else if (Is(name, "CONECT", 6)) ++counts.conects;
}

template <class Lines>
LineCounts CountLines(Lines& lines) {
  LineCounts counts;
  const char* p = nullptr;
  qsizetype n = 0;
  while (lines.Next(p, n)) CountLine(counts, p, n);
  return counts;
}

// The same for text in memory, cut into lines as TextLines cuts it, looking
// for the line feeds sixteen bytes at a time.
LineCounts CountLines(const char* begin, const char* end) {
  LineCounts counts;
  const char* line = begin;
  const char* at = begin;
#ifdef __SSE2__
  const __m128i feed = _mm_set1_epi8('\n');
  for (; end - at >= 16; at += 16) {
    unsigned feeds = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), feed)));
    for (; feeds; feeds &= feeds - 1) {
      const char* e = at + __builtin_ctz(feeds);
      CountLine(counts, line, e - line);
      line = e + 1;
    }
  }
#endif
  for (; at < end; ++at) {
    if (*at != '\n') continue;
    CountLine(counts, line, at - line);
    line = at + 1;
  }
  if (line < end) CountLine(counts, line, end - line);
  return counts;
}

// Where ParseLines puts the records and atoms it makes: at the end of the
// structure's own lists.
class ListSink {
 public:
  explicit ListSink(PDBStructure& s) : s_(s) {}
  QString MakeLine(const char* p, qsizetype n) { return MakeText(Span<char>{p, n}); }
  QString ShareLine(const QString& line) { return line; }
  PDBRecordEntry& NewRecord() { return s_.records.emplaceBack(); }
  PDBAtomRecord& NewAtom() { return s_.atoms.emplaceBack(); }
  // The atom last made is kept (its index returned) or dropped.
  int KeepAtom() { return static_cast<int>(s_.atoms.size() - 1); }
  void DropAtom() { s_.atoms.removeLast(); }

 private:
  PDBStructure& s_;
};

// The same into the reserved room of two lists that a part of the text fills
// side by side with the other parts: records and atoms are made where they end
// up, so joining the parts moves nothing.
// The lines' texts share one block of characters, one allocation for them all
// instead of one each (a line kept alone keeps the whole block); textBytes is
// the length of the text the lines come from.
class SlotSink {
 public:
  SlotSink(PDBRecordEntry* records, PDBAtomRecord* atoms, qsizetype atomSlots, qsizetype firstAtom,
           qsizetype textBytes, qsizetype lines)
      : records_(records),
        atoms_(atoms),
        atomSlots_(atomSlots),
        firstAtom_(firstAtom),
        // A line of n characters and its terminating zero take no more room than
        // the line and its line feed in the text; the last line may have none.
        block_(QTypedArrayData<char16_t>::allocate(textBytes + 1)),
        blockAt_(block_.data()),
        blockLeft_(textBytes + 1) {
    if (!blockAt_) throw std::bad_alloc();
    AdviseHugePages(blockAt_, size_t(blockLeft_) * sizeof(char16_t));
    // The references of the strings to be made, each line's and an atom's copy
    // of it, are counted once here rather than one at a time; those not used
    // are given back at the end. The count never falls to zero meanwhile, as
    // a string dropped on the way (an unread atom's line) only gives one back.
    refsLeft_ = lines + atomSlots;
    block_.d_ptr()->ref_.fetchAndAddRelaxed(static_cast<int>(refsLeft_));
  }
  ~SlotSink() { block_.d_ptr()->ref_.fetchAndAddRelaxed(-static_cast<int>(refsLeft_)); }
  SlotSink(const SlotSink&) = delete;
  SlotSink& operator=(const SlotSink&) = delete;
  QString MakeLine(const char* p, qsizetype n) {
    if (n == 0) return EmptyText();
    if (n + 1 > blockLeft_) return MakeText(Span<char>{p, n});  // not with the room reserved
    char16_t* text = blockAt_;
    for (qsizetype i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(p[i]);
    text[n] = 0;
    blockAt_ += n + 1;
    blockLeft_ -= n + 1;
    return Refer(text, n);
  }
  QString ShareLine(const QString& line) {
    if (line.data_ptr().d != block_.d_ptr()) return line;
    return Refer(const_cast<char16_t*>(line.data_ptr().data()), line.size());
  }
  PDBRecordEntry& NewRecord() { return *new (records_ + recordsMade_++) PDBRecordEntry; }
  PDBAtomRecord& NewAtom() {
    // The counting pass saw every atom line; more would be a fault in it.
    if (atomsMade_ >= atomSlots_) std::abort();
    return *new (atoms_ + atomsMade_) PDBAtomRecord;
  }
  int KeepAtom() { return static_cast<int>(firstAtom_ + atomsMade_++); }
  void DropAtom() { atoms_[atomsMade_].~PDBAtomRecord(); }
  qsizetype AtomsMade() const { return atomsMade_; }

 private:
  PDBRecordEntry* records_;
  PDBAtomRecord* atoms_;
  qsizetype atomSlots_;
  qsizetype firstAtom_;
  qsizetype recordsMade_ = 0;
  qsizetype atomsMade_ = 0;
  QArrayDataPointer<char16_t> block_;
  char16_t* blockAt_;
  qsizetype blockLeft_;
  qsizetype refsLeft_ = 0;

  QString Refer(char16_t* text, qsizetype n) {
    if (refsLeft_ == 0) block_.d_ptr()->ref();  // not with the count taken
    else --refsLeft_;
    return QString(QStringPrivate(block_.d_ptr(), text, n));
  }
};

// Appends the records of the lines, the first of them numbered firstLine; the
// TER and CONECT records of earlier text, if any, number firstTer and
// firstConect. Each byte is read as one Latin-1 character, so lines that are
// only copied are written back byte for byte whatever their encoding.
template <class Sink, class Lines>
void ParseLines(PDBStructure& s, Sink& sink, Lines& lines, int firstLine, int firstTer = 0, int firstConect = 0) {
  const char* p = nullptr;
  qsizetype n = 0;
  // Nucleotide residues noted on the way; the atoms of a residue follow each
  // other, so each run of one name is looked at once.
  bool nucleotides = false, anyResidue = false;
  QString lastResidue;
  RepeatedFields repeated;
  for (int lineNumber = firstLine; lines.Next(p, n); ++lineNumber) {
    if (n > 0 && p[n - 1] == '\r') --n;
    PDBRecordEntry& entry = sink.NewRecord();
    entry.line = sink.MakeLine(p, n);
    const Line<char> line{p, n, entry.line};
    const Span<char> name = RecordName(p, n);
    entry.recordName = ShortText(name);
    if (IsAtomName(name)) {
      PDBAtomRecord& atom = sink.NewAtom();
      QString atomLine = sink.ShareLine(entry.line);
      if (ReadAtomFields(atom, line, lineNumber, &entry.recordName, &repeated, &atomLine)) {
        entry.kind = PDBAtom;
        entry.index = sink.KeepAtom();
        if (!nucleotides && (!anyResidue || atom.resName != lastResidue)) {
          anyResidue = true;
          lastResidue = atom.resName;
          nucleotides = PDBStructure::IsNucleotideResidue(lastResidue);
        }
      } else {
        // A line cut short (a file that ends inside its last atom) or with
        // fields that are no numbers would put an atom at a made-up place.
        sink.DropAtom();
        s.unreadLines.append(lineNumber);
      }
    } else if (Is(name, "TER", 3)) {
      entry.kind = PDBTer;
      entry.index = firstTer + static_cast<int>(s.ters.size());
      s.ters.append(ReadTer(line, lineNumber));
    } else if (Is(name, "CONECT", 6)) {
      entry.kind = PDBConect;
      entry.index = firstConect + static_cast<int>(s.conects.size());
      s.conects.append(ReadConect(line, lineNumber));
    } else if (Is(name, "CRYST1", 6)) {
      entry.kind = PDBCryst1;
      entry.index = 0;
      s.cryst1 = ReadCryst1(line, lineNumber);
      s.hasCryst1 = s.cryst1.present;
    } else if (Is(name, "END", 3)) {
      entry.kind = PDBEnd;
      s.hasEnd = true;
    }
  }
  s.nucleotideResidues = s.nucleotideResidues == 1 || nucleotides ? 1 : 0;
}

template <class Lines>
void ReadLines(PDBStructure& s, Lines& lines) {
  // Room for every record at once: the lists would otherwise copy their records
  // each time they grow.
  const LineCounts counts = CountLines(lines);
  if (!lines.Rewind()) return;
  s.records.reserve(counts.lines);
  s.atoms.reserve(counts.atomLines);
  ListSink sink(s);
  ParseLines(s, sink, lines, 0);
  s.updateCoordinateTransform();
}

// Room for n records not yet made, filled in place and then handed to a list.
// Fresh memory is taken in huge pages where it can be: a large file's records
// otherwise spend a good part of their making in first touches of small pages.
template <class T>
class Room {
 public:
  explicit Room(qsizetype n) : d_(QTypedArrayData<T>::allocate(n)) {
    if (n > 0 && !d_.data()) throw std::bad_alloc();
    AdviseHugePages(d_.data(), size_t(n) * sizeof(T));
  }
  T* at() { return d_.data(); }
  // The list of the first `made` records, all of which are made.
  QList<T> Take(qsizetype made) {
    d_.size = made;
    return QList<T>(std::move(d_));
  }

 private:
  QArrayDataPointer<T> d_;
};

// The text cut into runs of whole lines, each run parsed on a core of its own
// and the records then joined in file order: the same structure as one pass
// over the text gives. Each cut moves on to the start of the next line.
// The counting pass tells each part where its records, atoms, TER and CONECT
// records start, so each part makes its records and atoms in their places in
// the structure's lists, numbered as they end up.
void ReadTextInParts(PDBStructure& s, const char* begin, const char* end, std::vector<qsizetype> cuts) {
  std::vector<const char*> starts{begin};
  for (qsizetype cut : cuts) {
    const char* at = begin + std::clamp<qsizetype>(cut, 0, end - begin);
    if (at > starts.back()) {
      const void* feed = std::memchr(at - 1, '\n', size_t(end - (at - 1)));
      at = feed ? static_cast<const char*>(feed) + 1 : end;
    }
    if (at > starts.back() && at < end) starts.push_back(at);
  }
  const int parts = static_cast<int>(starts.size());
  starts.push_back(end);
  if (parts == 1) {
    TextLines lines(begin, end);
    ReadLines(s, lines);
    return;
  }
  // The parts go to the cores as they come free: lines of one kind (a
  // protein's atoms, its water) take their own time each.
  const int threads = PartsFor(parts, 1);
  std::vector<LineCounts> counts(static_cast<size_t>(parts));
  ForEachItemOn(threads, parts, [&](int, int part) {
    counts[size_t(part)] = CountLines(starts[size_t(part)], starts[size_t(part) + 1]);
  });
  // Where each part's records start: first[part] counts those before it.
  std::vector<LineCounts> first(static_cast<size_t>(parts) + 1);
  for (size_t k = 0; k < size_t(parts); ++k) {
    first[k + 1].lines = first[k].lines + counts[k].lines;
    first[k + 1].atomLines = first[k].atomLines + counts[k].atomLines;
    first[k + 1].ters = first[k].ters + counts[k].ters;
    first[k + 1].conects = first[k].conects + counts[k].conects;
  }
  const LineCounts& all = first.back();
  Room<PDBRecordEntry> records(all.lines);
  Room<PDBAtomRecord> atoms(all.atomLines);
  // The first part keeps its TER, CONECT and CRYST1 records in s, the others
  // in structures of their own, appended to s's below.
  std::vector<PDBStructure> others(static_cast<size_t>(parts - 1));
  std::vector<qsizetype> atomsMade(static_cast<size_t>(parts));
  ForEachItemOn(threads, parts, [&](int, int part) {
    const LineCounts& at = first[size_t(part)];
    PDBStructure& into = part == 0 ? s : others[size_t(part) - 1];
    SlotSink sink(records.at() + at.lines, atoms.at() + at.atomLines, counts[size_t(part)].atomLines, at.atomLines,
                  starts[size_t(part) + 1] - starts[size_t(part)], counts[size_t(part)].lines);
    TextLines text(starts[size_t(part)], starts[size_t(part) + 1]);
    ParseLines(into, sink, text, static_cast<int>(at.lines), static_cast<int>(at.ters),
               static_cast<int>(at.conects));
    atomsMade[size_t(part)] = sink.AtomsMade();
  });
  // Atom lines whose fields could not be read left their room empty: the atoms
  // after them move up, and their records' numbers with them.
  qsizetype kept = atomsMade[0];
  bool moved = false;
  for (size_t k = 1; k < size_t(parts); ++k) {
    const qsizetype from = first[k].atomLines;
    if (from != kept) {
      moved = true;
      PDBAtomRecord* const room = atoms.at();
      for (qsizetype i = 0; i < atomsMade[k]; ++i) {
        new (room + kept + i) PDBAtomRecord(std::move(room[from + i]));
        room[from + i].~PDBAtomRecord();
      }
    }
    kept += atomsMade[k];
  }
  s.records = records.Take(all.lines);
  s.atoms = atoms.Take(kept);
  if (moved) {
    int index = 0;
    for (PDBRecordEntry& entry : s.records)
      if (entry.kind == PDBAtom) entry.index = index++;
  }
  for (PDBStructure& other : others) {
    s.ters.append(std::move(other.ters));
    s.conects.append(std::move(other.conects));
    s.unreadLines.append(std::move(other.unreadLines));
    if (other.hasCryst1) {
      s.cryst1 = other.cryst1;
      s.hasCryst1 = true;
    }
    s.hasEnd = s.hasEnd || other.hasEnd;
    if (other.nucleotideResidues == 1) s.nucleotideResidues = 1;
  }
  s.updateCoordinateTransform();
}

// The whole of an open file of `size` bytes (as stat gave it), its halves read
// side by side: the copy from the page cache is a good part of reading a large
// file. Anything unexpected (a file that shrank, a failed read) and the file
// is read again from its start in one piece; a file that grew is read to its end.
QByteArray ReadWhole(QFile& file, qint64 size) {
  const int fd = file.handle();
  QByteArray bytes;
  if (fd >= 0 && size > 0 && UsableCores() >= 2) {
    bytes.resize(size);
    char* data = bytes.data();
    AdviseHugePages(data, size_t(size));
    bool whole[2] = {false, false};
    RunParts(2, [&](int part) {
      qint64 at = part == 0 ? 0 : size / 2;
      const qint64 end = part == 0 ? size / 2 : size;
      while (at < end) {
        const ssize_t got = ::pread(fd, data + at, size_t(end - at), off_t(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        at += got;
      }
      whole[part] = true;
    });
    if (whole[0] && whole[1] && file.seek(size)) {
      bytes += file.readAll();
      return bytes;
    }
  }
  if (!file.seek(0)) return QByteArray();
  return file.readAll();
}

// From this size on a file is read whole and parsed in parts, one per core;
// beyond the largest it is read a block at a time.
constexpr qint64 kPartsFrom = qint64(1) << 20;
constexpr qint64 kPartsUpTo = qint64(512) << 20;

// Where a text of `size` bytes is cut for its parts: several per core, so that
// a core done with its parts takes another's rather than waiting for it.
std::vector<qsizetype> EvenCuts(qsizetype size) {
  constexpr int kPartsPerCore = 4;
  const int parts = kPartsPerCore * std::max(1, PartsFor(size, kPartsFrom / kPartsPerCore));
  std::vector<qsizetype> cuts;
  for (int part = 1; part < parts; ++part) cuts.push_back(qsizetype(PartBegin(size, parts, part)));
  return cuts;
}

}  // namespace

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
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    errorString = UnreadableFileReason(path);
    if (errorString.isEmpty()) errorString = file.errorString();
    return false;
  }
  if (info.st_size >= kPartsFrom && info.st_size <= kPartsUpTo && UsableCores() >= 2) {
    // Read whole, to its end (a file that grew meanwhile included).
    const QByteArray bytes = ReadWhole(file, info.st_size);
    readTextInParts(bytes, EvenCuts(bytes.size()));
    return true;
  }
  FileLines lines(file);
  ReadLines(*this, lines);
  return true;
}

bool PDBStructure::readText(const QByteArray& bytes) {
  if (bytes.size() >= kPartsFrom && UsableCores() >= 2) return readTextInParts(bytes, EvenCuts(bytes.size()));
  clear();
  TextLines lines(bytes);
  ReadLines(*this, lines);
  return true;
}

bool PDBStructure::readTextInParts(const QByteArray& bytes, const std::vector<qsizetype>& cuts) {
  clear();
  ReadTextInParts(*this, bytes.constData(), bytes.constData() + bytes.size(), cuts);
  return true;
}

bool PDBStructure::IsNucleotideResidue(const QString& name) {
  const QString n = name.size() <= 2 ? name : name.trimmed();
  if (n.size() == 1) {
    const char16_t c = n[0].unicode();
    return c == u'A' || c == u'C' || c == u'G' || c == u'U';
  }
  if (n.size() != 2 || n[0] != u'D') return false;
  const char16_t c = n[1].unicode();
  return c == u'A' || c == u'C' || c == u'G' || c == u'T';
}

bool PDBStructure::holdsNucleotides() const {
  if (nucleotideResidues >= 0) return nucleotideResidues == 1;
  const QString* previous = nullptr;
  for (const PDBAtomRecord& atom : atoms) {
    if (previous && atom.resName == *previous) continue;
    previous = &atom.resName;
    if (IsNucleotideResidue(atom.resName)) return true;
  }
  return false;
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

PDBFractionalFrame PDBStructure::fractionalFrame() const {
  PDBFractionalFrame frame;
  frame.valid = cellValid;
  if (!cellValid) return frame;
  cellBasis(&frame.ax, &frame.bx, &frame.by, &frame.cx, &frame.cy, &frame.cz);
  frame.shift = originShift;
  return frame;
}

void PDBStructure::pdbToFractionalCoordinates(double x, double y, double z, double& fx, double& fy,
                                              double& fz) const {
  fractionalFrame().toFractional(x, y, z, fx, fy, fz);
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
