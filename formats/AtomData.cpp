#include "formats/AtomData.h"

#include <QByteArray>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "formats/AtomTypeOrder.h"
#include "formats/TextScan.h"

QList<AtomData*> gAtomDataList;

namespace {
void ClearList();
// Frees the entries at exit, before the list itself goes (reverse order of definition).
struct AtomDataListCleanup {
  ~AtomDataListCleanup() { ClearList(); }
} gAtomDataListCleanup;
}  // namespace

const char* const kCovalentRadiiResource = ":/Datafiles/CovalentRadii.txt";

namespace {

// Symbol look-ups search the elements H (1) to U (92) only.
constexpr int kLookupElements = 92;
// Texts compared by STRCMP and the symbol look-ups are cut to this length.
constexpr std::size_t kCompareLength = 255;
// Labels are looked at up to this many characters.
constexpr std::size_t kLabelLength = 32;
// A tag taken from a label keeps at most this many characters.
constexpr std::size_t kTagLength = 5;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the first n characters of a (n may stop early at its NUL) with the
// whole of b, ignoring case; true when they are equal texts.
bool EqualNoCase(const char* a, std::size_t n, const char* b) {
  std::size_t i = 0;
  for (; i < n && a[i]; ++i)
    if (!b[i] || UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return b[i] == '\0';
}

// Atomic number 1..92 of a text of n characters equal (ignoring case) to an
// element symbol, else -1.
int LookupSymbol(const char* text, std::size_t n) {
  if (n == 0) return -1;
  for (int z = 1; z <= kLookupElements; ++z)
    if (EqualNoCase(text, n, chemsymb[z - 1])) return z;
  return -1;
}

// Bounded, upper-cased copy into a buffer of kCompareLength + 1 characters.
void UpperCopy(char* out, const char* in) {
  std::size_t i = 0;
  if (in)
    for (; i < kCompareLength && in[i]; ++i) out[i] = UpperAscii(in[i]);
  out[i] = '\0';
}

void ClearList() {
  for (AtomData* entry : gAtomDataList) delete entry;
  gAtomDataList.clear();
}

template <typename Key>
void ShellSortAtoms(TAtom* atoms, long count, Key outOfOrder) {
  if (!atoms || count < 2) return;
  for (long gap = count / 2; gap > 0; gap /= 2) {
    for (long i = gap; i < count; ++i) {
      for (long j = i - gap; j >= 0 && outOfOrder(atoms[j], atoms[j + gap]); j -= gap) {
        // The record's assignment leaves each polyhedron where it was: move
        // it along by hand so it stays with its atom.
        TAtom held = atoms[j];
        atoms[j] = atoms[j + gap];
        atoms[j + gap] = held;
        std::swap(atoms[j].coordinationShape, atoms[j + gap].coordinationShape);
      }
    }
  }
}

}  // namespace

// Radii in effect until the element file is loaded (and for the elements it
// leaves out: At, Rn, Fr).
const float kCompiledInCovalentRadius[kLookupElements] = {
    0.32f, 0.93f, 1.23f, 0.90f, 0.82f, 0.77f, 0.75f, 0.73f, 0.72f, 0.71f,  // H-Ne
    1.54f, 1.36f, 1.18f, 1.11f, 1.06f, 1.02f, 0.99f, 0.98f, 2.03f, 1.74f,  // Na-Ca
    1.44f, 1.32f, 1.22f, 1.18f, 1.17f, 1.17f, 1.16f, 1.15f, 1.17f, 1.25f,  // Sc-Zn
    1.26f, 1.22f, 1.20f, 1.16f, 1.14f, 1.12f, 2.16f, 1.91f, 1.62f, 1.45f,  // Ga-Zr
    1.34f, 1.30f, 1.27f, 1.25f, 1.25f, 1.28f, 1.34f, 1.48f, 1.44f, 1.41f,  // Nb-Sn
    1.40f, 1.36f, 1.33f, 1.31f, 2.35f, 1.98f, 1.69f, 1.65f, 1.65f, 1.64f,  // Sb-Nd
    1.63f, 1.62f, 1.85f, 1.61f, 1.59f, 1.59f, 1.58f, 1.57f, 1.56f, 1.56f,  // Pm-Yb
    1.56f, 1.44f, 1.34f, 1.30f, 1.28f, 1.26f, 1.27f, 1.30f, 1.34f, 1.49f,  // Lu-Hg
    1.48f, 1.47f, 1.46f, 1.46f, 1.45f, 1.50f, 2.55f, 2.10f, 1.65f, 1.65f,  // Tl-Th
    1.50f, 1.48f,                                                          // Pa-U
};

RGBColorF CompiledInColor(int z) {
  // Fully saturated hues, 6240 units of a 65535-unit sextant apart, from red
  // (H) through yellow, green, cyan, blue and magenta and half round again.
  // Components that are off hold 1.
  constexpr long kSextant = 65535;
  const long hue = static_cast<long>(z - 1) * 6240;
  const long sextant = (hue / kSextant) % 6;
  const float rising = static_cast<float>(hue % kSextant + 1);
  const float falling = static_cast<float>(kSextant - hue % kSextant);
  const float full = 65535.0f, off = 1.0f;
  RGBColorF c;
  switch (sextant) {
    case 0: c.red = full; c.green = rising; c.blue = off; break;
    case 1: c.red = falling; c.green = full; c.blue = off; break;
    case 2: c.red = off; c.green = full; c.blue = rising; break;
    case 3: c.red = off; c.green = falling; c.blue = full; break;
    case 4: c.red = rising; c.green = off; c.blue = full; break;
    default: c.red = full; c.green = off; c.blue = falling; break;
  }
  return c;
}

void SetCompiledInElementTables() {
  for (int z = 1; z <= kLookupElements; ++z) {
    gCovRad[z - 1] = kCompiledInCovalentRadius[z - 1];
    gColors[z - 1] = CompiledInColor(z);
  }
}

namespace {
// The element arrays are zero in core until this runs, before main.
const bool gCompiledInTablesSet = (SetCompiledInElementTables(), true);
}  // namespace

void DeleteAtomDataList() { ClearList(); }

void LoadAtomData() {
  const QString path = QString::fromLatin1(kCovalentRadiiResource);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), path);
    return;
  }
  QTextStream stream(&file);
  const QByteArray text = stream.readAll().toLatin1();
  file.close();

  // Loading replaces what an earlier call left, so the list never holds two
  // copies and the elements the file leaves out have their compiled-in values.
  ClearList();
  SetCompiledInElementTables();

  const char* cursor = text.constData();
  char line[256];
  while (ReadLine(line, sizeof line, &cursor)) {
    AtomData entry;
    float values[4];
    // "%s %f %f %f %f": symbol (at most 7 characters kept), radius, red, green, blue.
    if (ScanWordAndFloats(line, entry.symbol, sizeof entry.symbol, values, 4) < 5) break;
    entry.radius = values[0];
    entry.red = values[1] * 65535.0f;
    entry.green = values[2] * 65535.0f;
    entry.blue = values[3] * 65535.0f;

    const int z = LookupSymbol(entry.symbol, std::strlen(entry.symbol));
    if (z >= 1 && z <= kLookupElements) {
      gCovRad[z - 1] = entry.radius;
      gColors[z - 1].red = entry.red;
      gColors[z - 1].green = entry.green;
      gColors[z - 1].blue = entry.blue;
    }
    gAtomDataList.append(new AtomData(entry));
  }
}

bool ReadLine(char* buffer, long size, const char** cursor) {
  if (!buffer || size < 1 || !cursor || !*cursor) {
    if (buffer && size >= 1) buffer[0] = '\0';
    return false;
  }
  const char* p = *cursor;
  while (*p == '\r' || *p == '\n' || *p == ' ') ++p;
  long n = 0;
  for (;;) {
    const char c = *p;
    if (c == '\0') {
      buffer[n] = '\0';
      *cursor = p;
      return n > 0;
    }
    if (c == '\r' || c == '\n') {
      if (n == 0) {  // an empty line: start over with the next one
        ++p;
        continue;
      }
      buffer[n] = '\0';
      *cursor = p + 1;
      return true;
    }
    if (c == ' ' && n == 0) {
      ++p;
      continue;
    }
    if (n >= size - 1) {  // the line is cut; this character is consumed
      buffer[n] = '\0';
      *cursor = p + 1;
      return true;
    }
    buffer[n++] = c;
    ++p;
  }
}

bool ReadLine(char* buffer, long size, char** cursor) {
  if (!cursor) return ReadLine(buffer, size, static_cast<const char**>(nullptr));
  const char* p = *cursor;
  const bool result = ReadLine(buffer, size, &p);
  *cursor = const_cast<char*>(p);
  return result;
}

int STRCMP(const char* a, const char* b) {
  char ua[kCompareLength + 1];
  char ub[kCompareLength + 1];
  UpperCopy(ua, a);
  UpperCopy(ub, b);
  return std::strcmp(ua, ub);
}

int atomno(const char* symbol) {
  if (!symbol || !symbol[0]) return -1;
  const std::size_t two = symbol[1] ? 2 : 1;
  int z = LookupSymbol(symbol, two);
  if (z < 0 && two == 2) z = LookupSymbol(symbol, 1);
  return z;
}

bool IsChemicalSymbol(const QString& text) {
  if (text.isEmpty() || text.size() > 2) return false;
  const QByteArray latin = text.toLatin1();
  return LookupSymbol(latin.constData(), static_cast<std::size_t>(latin.size())) > 0;
}

const char* ChemicalSymbolOf(int Z) { return (Z >= 1 && Z <= 98) ? ElementSymbol(Z) : nullptr; }

void SetCovalentRadiusAndColor(TAtom* atom) {
  if (!atom || !atom->symbol) return;
  char wanted[kCompareLength + 1];
  UpperCopy(wanted, atom->symbol);
  char candidate[kCompareLength + 1];
  for (const AtomData* entry : gAtomDataList) {
    UpperCopy(candidate, entry->symbol);
    if (std::strcmp(candidate, wanted) == 0) {
      atom->radius = entry->radius;
      atom->color.red = entry->red;
      atom->color.green = entry->green;
      atom->color.blue = entry->blue;
      return;
    }
  }
}

float atomicRadius(const char* symbol) {
  if (!symbol) return 1.0f;
  for (const AtomData* entry : gAtomDataList)
    if (STRCMP(entry->symbol, symbol) == 0) return entry->radius;
  return 1.0f;
}

float atomicRadius(int Z) {
  const char* symbol = ChemicalSymbolOf(Z);
  return symbol ? atomicRadius(symbol) : 1.0f;
}

bool setChemicalSymbolAndTag(TAtom* atom, const char* label) {
  if (!atom || !label) return false;
  const std::size_t n = strnlen(label, kLabelLength);
  int z = -1;
  const char* tag = nullptr;  // null: the tag stays as it was
  std::size_t tagLength = 0;
  if (n == 1) {
    z = LookupSymbol(label, 1);
  } else if (n == 2) {
    z = LookupSymbol(label, 2);
    if (z < 0) {
      z = LookupSymbol(label, 1);
      tag = label + 1;
      tagLength = 1;
    }
  } else {
    // Longer labels (and the empty one) are tried with their first two characters only.
    z = LookupSymbol(label, n < 2 ? n : 2);
    if (n >= 3) {
      tag = label + 2;
      tagLength = n - 2;
    }
  }
  if (z < 1) return false;

  atom->symbol = chemsymb[z - 1];
  atom->atomicNumber = static_cast<int16_t>(z);
  if (tag) {
    char cut[kTagLength + 1];
    const std::size_t keep = tagLength < kTagLength ? tagLength : kTagLength;
    std::memcpy(cut, tag, keep);
    cut[keep] = '\0';
    atom->SetName(cut);  // bounded by the name field
  }
  return true;
}

int NumberAtomTypes(TAtom* atoms, long count) { return NumberAtomTypesInOrder(atoms, nullptr, count); }

int NumberAtomTypesInOrder(TAtom* atoms, const long* order, long count) {
  if (!atoms || count < 1) return 0;
  TAtomTypeNumbering types(static_cast<std::size_t>(count));
  auto number = [&](long i) {
    atoms[i].atomType = types.Of(reinterpret_cast<std::uintptr_t>(atoms[i].symbol), atoms[i].debyeWaller);
  };
  number(order ? order[0] : 0);
  for (long k = 1; k < count; ++k) {
    const long i = order ? order[k] : k;
    if (atoms[i].symbol) number(i);
  }
  return static_cast<int>(types.Count());
}

int SetAtomTypes(TAtom* atoms, long count) {
  int types = NumberAtomTypes(atoms, count);
  SortAtomsByType(atoms, count);
  return types;
}

void SortAtomsByType(TAtom* atoms, long count) {
  ShellSortAtoms(atoms, count, [](const TAtom& a, const TAtom& b) { return a.atomType > b.atomType; });
}

void SortAtomsByZ(TAtom* atoms, long count, SortDirection direction) {
  if (direction == kSortDirection0)
    ShellSortAtoms(atoms, count, [](const TAtom& a, const TAtom& b) { return a.z > b.z; });
  else if (direction == kSortDirection1)
    ShellSortAtoms(atoms, count, [](const TAtom& a, const TAtom& b) { return a.z < b.z; });
}

const char* const gSpaceGroupSymbol[230] = {
    "P 1", "P -1", "P 2", "P 21", "C 2", "P m", "P c", "C m", "C c", "P 2/m", "P 21/m", "C 2/m",
    "P 2/c", "P 21/c", "C 2/c", "P 2 2 2", "P 2 2 21", "P 21 21 2", "P 21 21 21", "C 2 2 21",
    "C 2 2 2", "F 2 2 2", "I 2 2 2", "I 21 21 21", "P m m 2", "P m c 21", "P c c 2", "P m a 2",
    "P c a 21", "P n c 2", "P m n 21", "P b a 2", "P n a 21", "P n n 2", "C m m 2", "C m c 21",
    "C c c 2", "A m m 2", "A b m 2", "A m a 2", "A b a 2", "F m m 2", "F d d 2", "I m m 2", "I b a 2",
    "I m a 2", "P m m m", "P n n n", "P c c m", "P b a n", "P m m a", "P n n a", "P m n a", "P c c a",
    "P b a m", "P c c n", "P b c m", "P n n m", "P m m n", "P b c n", "P b c a", "P n m a", "C m c m",
    "C m c a", "C m m m", "C c c m", "C m m a", "C c c a", "F m m m", "F d d d", "I m m m", "I b a m",
    "I b c a", "I m m a", "P 4", "P 41", "P 42", "P 43", "I 4", "I 41", "P -4", "I -4", "P 4/m",
    "P 42/m", "P 4/n", "P 42/n", "I 4/m", "I 41/a", "P 4 2 2", "P 4 21 2", "P 41 2 2", "P 41 21 2",
    "P 42 2 2", "P 42 21 2", "P 43 2 2", "P 43 21 2", "I 4 2 2", "I 41 2 2", "P 4 m m", "P 4 b m",
    "P 42 c m", "P 42 n m", "P 4 c c", "P 4 n c", "P 42 m c", "P 42 b c", "I 4 m m", "I 4 c m",
    "I 41 m d", "I 41 c d", "P -4 2 m", "P -4 2 c", "P -4 21 m", "P -4 21 c", "P -4 m 2", "P -4 c 2",
    "P -4 b 2", "P -4 n 2", "I -4 m 2", "I -4 c 2", "I -4 2 m", "I -4 2 d", "P 4/m m m", "P 4/m c c",
    "P 4/n b m", "P 4/n n c", "P 4/m b m", "P 4/m n c", "P 4/n m m", "P 4/n c c", "P 42/m m c",
    "P 42/m c m", "P 42/n b c", "P 42/n n m", "P 42/m b c", "P 42/m n m", "P 42/n m c", "P 42/n c m",
    "I 4/m m m", "I 4/m c m", "I 41/a m d", "I 41/a c d", "P 3", "P 31", "P 32", "R 3", "P -3", "R -3",
    "P 3 1 2", "P 3 2 1", "P 31 1 2", "P 31 2 1", "P 32 1 2", "P 32 2 1", "R 3 2", "P 3 m 1",
    "P 3 1 m", "P 3 c 1", "P 3 1 c", "R 3 m", "R 3 c", "P -3 1 m", "P -3 1 c", "P -3 m 1", "P -3 c 1",
    "R -3 m", "R -3 c", "P 6", "P 61", "P 65", "P 62", "P 64", "P 63", "P -6", "P 6/m", "P 63/m",
    "P 6 2 2", "P 61 2 2", "P 65 2 2", "P 62 2 2", "P 64 2 2", "P 63 2 2", "P 6 m m", "P 6 c c",
    "P 63 c m", "P 63 m c", "P -6 m 2", "P -6 c 2", "P -6 2 m", "P -6 2 c", "P 6/m m m", "P 6/m c c",
    "P 63/m c m", "P 63/m m c", "P 2 3", "F 2 3", "I 2 3", "P 21 3", "I 21 3", "P m -3", "P n -3",
    "F m -3", "F d -3", "I m -3", "P a -3", "I a -3", "P 4 3 2", "P 42 3 2", "F 4 3 2", "F 41 3 2",
    "I 4 3 2", "P 43 3 2", "P 41 3 2", "I 41 3 2", "P -4 3 m", "F -4 3 m", "I -4 3 m", "P -4 3 n",
    "F -4 3 c", "I -4 3 d", "P m -3 m", "P n -3 n", "P m -3 n", "P n -3 m", "F m -3 m", "F m -3 c",
    "F d -3 m", "F d -3 c", "I m -3 m", "I a -3 d",
};

void SetAtomLabel(TAtom* atom, const QString& label) {
  if (!atom) return;
  QString tag = label.trimmed();
  const QString symbol = atom->symbol ? QString::fromLatin1(atom->symbol) : QString();
  if (!symbol.isEmpty() && tag.startsWith(symbol, Qt::CaseInsensitive)) tag = tag.mid(symbol.size());
  atom->SetName(tag.left(TAtom::kNameSize - 1).toLatin1().constData());
}

int GetSpacegroupFromHMSymbol(const char* symbol) {
  if (!symbol) return 1;
  for (int n = 1; n <= 230; ++n)
    if (STRCMP(symbol, gSpaceGroupSymbol[n - 1]) == 0) return n;
  return 1;
}

float CheckIrratNum(float value) {
  static const float kFractions[4] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 6.0f, 5.0f / 6.0f};
  for (float f : kFractions)
    if (std::fabs(value - f) < 1e-4f) return f;
  return value;
}

void StructureFileReadError(const char* message) { PutMessage(message); }
