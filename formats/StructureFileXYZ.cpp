// The XYZ reader of TStrandelDataRec (text and line-list forms) and the EMS
// placeholder. An XYZ file has no cell: the record gets a P1 box 2 A larger
// than the atoms on every side and fractional coordinates in it.

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"
#include "formats/StructureFileText.h"
#include "formats/TStrandelDataRec.h"
#include "formats/TextScan.h"

namespace {

constexpr long kMostXYZAtoms = 10000000;

// "%s %lf %lf %lf" and, when rgb is given, three more floats; returns how many
// values converted (the name counts as one).
int ScanAtomLine(const std::string& line, char* name, size_t nameSize, double* xyz, float* rgb) {
  const char* p = line.c_str();
  if (!ScanWord(p, name, nameSize)) return 0;
  int n = 1;
  for (int i = 0; i < 3; ++i, ++n)
    if (!ScanDouble(p, xyz[i])) return n;
  if (rgb)
    for (int i = 0; i < 3; ++i, ++n)
      if (!ScanFloat(p, rgb[i])) return n;
  return n;
}

bool Fail(TStrandelDataRec& r, const char* message) {
  PutMessage(message);
  r.valid = false;
  return false;
}

// The box of the atoms with a 2 A margin becomes the cell; the atoms move to
// fractional coordinates in it and are typed by element and sorted by type.
void PlaceInBox(TStrandelDataRec& r) {
  r.atomTypeCount = static_cast<int16_t>(SetAtomTypes(r.atoms, r.atomCount));
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int32_t i = 0; i < r.atomCount; ++i) {
    const float v[3] = {float(r.atoms[i].x), float(r.atoms[i].y), float(r.atoms[i].z)};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  for (int k = 0; k < 3; ++k) lo[k] -= 2.0f;
  r.a = (hi[0] + 2.0f) - lo[0];
  r.b = (hi[1] + 2.0f) - lo[1];
  r.c = (hi[2] + 2.0f) - lo[2];
  for (int32_t i = 0; i < r.atomCount; ++i) {
    TAtom& atom = r.atoms[i];
    atom.x = (atom.x - lo[0]) / r.a;
    atom.y = (atom.y - lo[1]) / r.b;
    atom.z = (atom.z - lo[2]) / r.c;
  }
  r.atomTypeCount = static_cast<int16_t>(SetAtomTypes(r.atoms, r.atomCount));
  r.valid = true;
}

void StoreAtoms(TStrandelDataRec& r, const std::vector<TAtom>& atoms) {
  TAtom* array = r.AllocateAtoms(static_cast<int32_t>(atoms.size()));
  std::copy(atoms.begin(), atoms.end(), array);
}

bool ReadXYZText(TStrandelDataRec& r, TStructureLines& in) {
  r.Initialize();
  std::string line;
  if (!in.Next(line)) return Fail(r, "Error reading number of atoms");
  long declared = 0;
  {
    const char* p = line.c_str();
    if (!ScanInt(p, declared)) declared = 0;
  }
  const long countLine = in.LineNumber();
  if (!in.Next(line)) return Fail(r, "Error reading the File. EOF found");
  char name[256];
  double xyz[3];
  if (declared == 0) return Fail(r, "The file contains no atoms");
  if (declared < 0 || declared > kMostXYZAtoms) return Fail(r, "Error reading number of atoms");
  // The line after the count is the comment, whatever it holds ("Frame 1 2.0
  // 3.0" is no atom). Only when it was empty (skipped here), or when the file
  // has no line to spare for it, does the second line read begin the atoms.
  const bool secondIsAtom = in.LineNumber() > countLine + 1 || !in.HasAtLeast(declared);
  if (!in.HasAtLeast(declared - (secondIsAtom ? 1 : 0)))
    return Fail(r, "The file holds fewer atom lines than its atom count");

  std::vector<TAtom> atoms;
  atoms.reserve(static_cast<size_t>(declared));
  TUnknownElements unknown;
  for (long i = 0; i < declared; ++i) {
    if ((i > 0 || !secondIsAtom) && !in.Next(line)) line.clear();
    if (ScanAtomLine(line, name, sizeof name, xyz, nullptr) < 4) {
      char message[256];
      std::snprintf(message, sizeof message, "Error reading atom coordinates for atom # %ld", i + 1);
      StoreAtoms(r, atoms);
      return Fail(r, message);
    }
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
      char message[256];
      std::snprintf(message, sizeof message, "Line %ld: the coordinates of atom # %ld are not finite numbers",
                    in.LineNumber(), i + 1);
      StoreAtoms(r, atoms);
      return Fail(r, message);
    }
    TAtom atom;
    if (!SetAtomElementFromName(&atom, name)) {
      unknown.Add(name);
      continue;
    }
    atom.x = xyz[0], atom.y = xyz[1], atom.z = xyz[2];
    SetCovalentRadiusAndColor(&atom);
    atoms.push_back(atom);
  }
  unknown.Report();
  if (atoms.empty()) return Fail(r, "The file contains no atoms");
  StoreAtoms(r, atoms);
  PlaceInBox(r);
  return true;
}

bool ReadXYZList(TStrandelDataRec& r, TStructureLines& in) {
  r.Initialize();
  std::string line;
  long declared = 0;
  if (in.Next(line)) {
    const char* p = line.c_str();
    if (!ScanInt(p, declared)) declared = 0;
  }
  if (declared < 1 || declared > kMostXYZAtoms) return Fail(r, "Error reading the number of atoms in the file");

  std::vector<TAtom> atoms;
  TUnknownElements unknown;
  long extra = 0;
  // The second element is the comment unless the list has no element to spare.
  bool first = in.HasAtLeast(declared + 1);
  while (in.Next(line)) {
    char name[256];
    double xyz[3];
    float rgb[3];
    const int n = ScanAtomLine(line, name, sizeof name, xyz, rgb);
    const bool comment = first;
    first = false;
    if (comment || n < 4) continue;
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
      char message[256];
      std::snprintf(message, sizeof message, "Line %ld: the coordinates of atom # %ld are not finite numbers",
                    in.LineNumber(), static_cast<long>(atoms.size()) + 1);
      StoreAtoms(r, atoms);
      return Fail(r, message);
    }
    if (static_cast<long>(atoms.size()) >= declared) {
      ++extra;
      continue;
    }
    TAtom atom;
    if (!SetAtomElementFromName(&atom, name)) {
      unknown.Add(name);
      continue;
    }
    atom.SetName(nullptr);
    atom.x = xyz[0], atom.y = xyz[1], atom.z = xyz[2];
    if (n == 7) {
      atom.color.red = rgb[0] * 65535.0f;
      atom.color.green = rgb[1] * 65535.0f;
      atom.color.blue = rgb[2] * 65535.0f;
    } else {
      SetCovalentRadiusAndColor(&atom);
    }
    atoms.push_back(atom);
  }
  unknown.Report();
  if (extra > 0) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "The file declares %ld atoms but holds %ld more atom lines; those lines were not read.", declared,
                  extra);
    PutMessage(message);
  }
  if (atoms.empty()) return Fail(r, "The file contains no atoms");
  StoreAtoms(r, atoms);
  PlaceInBox(r);
  return true;
}

}  // namespace

void TStrandelDataRec::InitializeFromXYZFile(const char* text) {
  TStructureLines lines(text);
  ReadXYZText(*this, lines);
}

void TStrandelDataRec::InitializeFromXYZFile(const QList<QString>& list) {
  TStructureLines lines(list);
  ReadXYZList(*this, lines);
}

// The contents are not read (the record keeps its defaults), but a file that
// is no structure text at all - random bytes, or text without a single line of
// numbers - is refused rather than opened as an empty default crystal.
void TStrandelDataRec::InitializeFromEMSFile(const char* text) {
  Initialize();
  if (!text || !*text) {
    Fail(*this, "The file is empty: it holds no EMS structure records");
    return;
  }
  long lineNumber = 1;
  bool numbers = false;
  const char* lineStart = text;
  for (const char* p = text;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\0' || c == '\n' || c == '\r') {
      // A record is a line of at least three numbers (a cell, an atom, a setting).
      const std::string record(lineStart, p);
      const char* q = record.c_str();
      int count = 0;
      double v;
      while (ScanDouble(q, v)) ++count;
      numbers = numbers || count >= 3;
      if (c == '\0') break;
      if (!(c == '\r' && p[1] == '\n')) ++lineNumber;
      lineStart = p + 1;
      continue;
    }
    if ((c < 0x20 && c != '\t' && c != '\f') || c == 0x7f) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "Line %ld: the file holds bytes that are not text; it is not an EMS structure file", lineNumber);
      Fail(*this, message);
      return;
    }
  }
  if (!numbers) Fail(*this, "The file holds no EMS structure records (no line of numbers)");
}

void TStrandelDataRec::InitializeFromEMSFile(const QList<QString>& lines) {
  const QByteArray text = QStringList(lines).join(QLatin1Char('\n')).toLatin1();
  InitializeFromEMSFile(text.constData());
}
