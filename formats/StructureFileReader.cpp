// The ".at" structure-file reader of TStrandelDataRec, for a whole text and for
// a list of lines. Numbers are read in the C locale (TextScan), every fixed
// field is filled with a bounded copy, and a file that breaks a limit gets a
// message instead of an overrun.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"
#include "formats/StructureFileText.h"
#include "formats/SymopText.h"
#include "formats/TStrandelDataRec.h"
#include "formats/TextScan.h"

namespace {

// Reads up to `count` values of the kinds in `kinds` ('f' float, 'd' double,
// 'i' integer) from text into the matching fields; returns how many converted.
struct ScanField {
  char kind;
  // Must point to a float, a double or, for 'i', a long. The cast isn't checked, so 16-bit fields
  // of the record are read through long locals.
  void* target;
};

// Stops at the first value that doesn't convert. Targets after it keep what they held, so callers
// load defaults beforehand and use the returned count to tell what the file really gave.
int ScanValues(const char* text, const ScanField* fields, int count) {
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    const ScanField& s = fields[i];
    if (s.kind == 'f') {
      if (!ScanFloat(p, *static_cast<float*>(s.target))) return i;
    } else if (s.kind == 'd') {
      if (!ScanDouble(p, *static_cast<double*>(s.target))) return i;
    } else {
      long v;
      if (!ScanInt(p, v)) return i;
      *static_cast<long*>(s.target) = v;
    }
  }
  return count;
}

int ScanFloats(const char* text, float* values, int count) {
  const char* p = text;
  for (int i = 0; i < count; ++i)
    if (!ScanFloat(p, values[i])) return i;
  return count;
}

// "%f,%f,%f" when the line has a comma, else one value for first and last.
void ReadTriple(const std::string& line, float* triple) {
  const char* p = line.c_str();
  // "200,400,50" fills the three elements in order, and "200" alone gives 200, 200, 0. A comma
  // list that breaks off leaves the remaining elements at their earlier values, and the caller
  // isn't told.
  if (line.find(',') != std::string::npos) {
    for (int i = 0; i < 3; ++i) {
      if (!ScanFloat(p, triple[i])) return;
      while (*p == ' ' || *p == '\t') ++p;
      if (i < 2) {
        if (*p != ',') return;
        ++p;
      }
    }
    return;
  }
  float v;
  if (ScanFloat(p, v)) {
    triple[0] = triple[1] = v;
    triple[2] = 0.0f;
  }
}

int16_t Short(long v) { return static_cast<int16_t>(v); }

// Largest atom radius a file may give, in Angstrom.
constexpr float kMostAtomRadius = 10.0f;

// Reads the file strictly forwards, one section after another, with `line` holding the line most
// recently fetched by Next. It keeps references to the record and the line source, so both must
// outlive it.
class StructureFileReader {
 public:
  StructureFileReader(TStrandelDataRec& record, TStructureLines& lines) : r(record), in(lines) {}

  bool Read();

 private:
  // Shows the message, marks the record invalid and returns false so that callers can return the
  // call itself. What was read up to then stays in the record.
  bool Fail(const char* message) {
    PutMessage(message);
    r.valid = false;
    return false;
  }
  // The format must contain exactly one %ld, for n.
  bool Failf(const char* format, long n) {
    char message[256];
    std::snprintf(message, sizeof message, format, n);
    return Fail(message);
  }
  // A message about the line read last, as "Line 12: ...".
  bool FailLine(const std::string& what) {
    char message[512];
    std::snprintf(message, sizeof message, "Line %ld: %s", in.LineNumber(), what.c_str());
    return Fail(message);
  }
  bool Next() { return in.Next(line); }
  bool ReadHeader();
  bool ReadAtoms();
  bool ReadMicroscope();
  bool ReadOperators();
  void ReadTrailer();

  TStrandelDataRec& r;
  TStructureLines& in;
  std::string line;
};

// The order is that of the lines in the file, and later sections rely on counts from the header.
// Everything up to the operators is required; the trailer may be missing, so it can't make the
// read fail. The record becomes valid only after all of it.
bool StructureFileReader::Read() {
  r.Initialize();
  if (!ReadHeader() || !ReadAtoms() || !ReadMicroscope() || !ReadOperators()) return false;
  ReadTrailer();
  r.valid = true;
  return true;
}

bool StructureFileReader::ReadHeader() {
  if (!Next()) return Fail("Error reading the title line");
  // A title too long for the field is cut and still terminated.
  std::snprintf(r.title, sizeof r.title, "%s", line.c_str());

  if (!Next()) return Fail("Error reading the space group number");
  {
    std::string number = line;
    // The number may carry a setting after a dash: "227-2" selects origin choice 2 and "166-h"
    // hexagonal axes. The text is cut at the dash, so 227 or 166 is left to scan. Another suffix
    // is ignored.
    const size_t dash = number.find('-');
    if (dash != std::string::npos) {
      const char suffix = dash + 1 < number.size() ? number[dash + 1] : '\0';
      if (suffix == '2') r.originChoice2 = true;
      else if (suffix == 'h') r.hexagonalAxes = true;
      number.resize(dash);
    }
    const char* p = number.c_str();
    long group = 0;
    if (!ScanInt(p, group)) group = 0;
    // A line without a readable number, or with 0, counts as group 1; other values outside 1 to
    // 230 are refused just below.
    if (group == 0) group = 1;
    if (group < 1 || group > 230) return Fail("Error interpreting the spacegroup number");
    r.spaceGroup = Short(group);
  }

  if (!Next()) return Fail("Error reading a,b,c,alpha,beta,gamma");
  {
    // Loaded with the record's defaults, so that a short line in a whole text changes just the
    // values it gives. Input from a list of lines has to supply all six.
    float cell[6] = {r.a, r.b, r.c, r.alpha, r.beta, r.gamma};
    const int n = ScanFloats(line.c_str(), cell, 6);
    if (in.FromList() && n < 6) return Fail("Error reading a,b,c,alpha,beta,gamma");
    r.a = cell[0], r.b = cell[1], r.c = cell[2];
    r.alpha = cell[3], r.beta = cell[4], r.gamma = cell[5];
  }

  if (!Next()) return Fail("Error reading g-max");
  if (ScanFloats(line.c_str(), &r.gMax, 1) < 1 && in.FromList()) return Fail("Error reading g-max");

  if (!Next()) return Fail("Error reading the zone axis. EOF found");
  {
    double v[4] = {0, 0, 0, 0};
    const ScanField fields[4] = {{'d', &v[0]}, {'d', &v[1]}, {'d', &v[2]}, {'d', &v[3]}};
    const int wanted = r.hexagonalAxes ? 4 : 3;
    if (ScanValues(line.c_str(), fields, wanted) < wanted) return Fail("Error reading the zone axis");
    if (!r.hexagonalAxes) v[3] = 0;
    for (int i = 0; i < 4; ++i) r.zoneAxisIndices[i] = v[i];
    if (r.hexagonalAxes) {
      r.zoneAxis[0] = 2 * v[0] + v[1];
      r.zoneAxis[1] = v[0] + 2 * v[1];
    } else {
      r.zoneAxis[0] = v[0];
      r.zoneAxis[1] = v[1];
    }
    r.zoneAxis[2] = v[2];
    r.zoneAxis[3] = 0;
    // A zero vector is no direction, so the axis becomes 0 0 1, in the indices as well as in the
    // axis derived from them.
    if (r.zoneAxis[0] == 0 && r.zoneAxis[1] == 0 && r.zoneAxis[2] == 0) r.zoneAxis[2] = r.zoneAxisIndices[2] = 1;
  }

  if (!Next()) return Fail("Error reading the File. EOF found");
  {
    // The last three values are optional and start from the record's settings. A line with just
    // the two counts keeps the second and third of them but sets the first to 0.
    long counts[5] = {0, 0, r.sliceSettings[0], r.sliceSettings[1], r.sliceSettings[2]};
    const ScanField fields[5] = {{'i', &counts[0]}, {'i', &counts[1]}, {'i', &counts[2]}, {'i', &counts[3]},
                               {'i', &counts[4]}};
    const int n = ScanValues(line.c_str(), fields, 5);
    if (n < 2) return Fail("Error reading number of symmetry operators and number of slices");
    // Checked as a long before the narrowing below, so that an oversized count can't wrap round
    // into the permitted range.
    if (counts[0] < 0 || counts[0] > TStrandelDataRec::kMaxSymmetryOperators)
      return Failf("The file lists %ld symmetry operators; at most 200 can be read", counts[0]);
    r.symmetryOperatorCount = Short(counts[0]);
    r.sliceCount = Short(counts[1]);
    for (int i = 0; i < 3; ++i) r.sliceSettings[i] = Short(counts[2 + i]);
    if (n == 2) r.sliceSettings[0] = 0;
  }

  if (!Next()) return Fail("Error reading the File. EOF found");
  {
    long atoms = 0, types = 0;
    const ScanField fields[2] = {{'i', &atoms}, {'i', &types}};
    if (ScanValues(line.c_str(), fields, 2) < 2)
      return Fail("Error reading the number of atoms in the basis or different type of atoms");
    if (atoms < 0 || atoms > INT32_MAX) return Failf("The atom count %ld is not valid", atoms);
    if (atoms == 0) return Fail("The file contains no atoms");
    r.atomCount = static_cast<int32_t>(atoms);
    r.atomTypeCount = Short(types);
  }
  return true;
}

// Fills the atom array in three passes: it reads the declared lines, sets the occupancy of
// duplicates on the plane z = 0 to 0, and then drops all atoms without occupancy. The final
// atomCount can thus be lower than the number declared in the file.
bool StructureFileReader::ReadAtoms() {
  const long declared = r.atomCount;
  // The count is checked against the lines that are there before anything is
  // allocated for it: a damaged count cannot ask for gigabytes.
  if (!in.HasAtLeast(declared)) {
    r.atomCount = 0;
    return Fail("The file does not contain sufficient number of atams");
  }
  TAtom* atoms = r.AllocateAtoms(static_cast<int32_t>(declared));
  // Lives outside the loop on purpose: a line that ends early takes its missing Debye-Waller
  // factor or occupancy from the line before. The first atom starts from the defaults of TAtom.
  TAtom work;
  long stored = 0;
  TUnknownElements unknown;
  for (long i = 0; i < declared; ++i) {
    if (!Next()) {
      // On each failure in this loop the count is set to the atoms stored so far, so it doesn't
      // cover array entries that were not filled.
      r.atomCount = static_cast<int32_t>(stored);
      return Fail("The file does not contain sufficient number of atams");
    }
    long type = work.atomType;
    char name[256];
    double xyz[5] = {work.x, work.y, work.z, work.debyeWaller, work.occupancy};
    // The file gives colours from 0 to 1 and the atom holds them from 0 to 65535, so they are
    // scaled down here and up again after reading.
    float rgb[3] = {work.color.red / 65535.0f, work.color.green / 65535.0f, work.color.blue / 65535.0f};
    float radius = static_cast<float>(work.radius);
    const char* p = line.c_str();
    // Counts the fields that converted: 1 type, 2 name, 3 to 5 position, 6 Debye-Waller factor, 7
    // occupancy, 8 to 10 colour, 11 radius. The limits on n below all refer to this numbering, so
    // a line needs at least type, name and position.
    int n = 0;
    if (ScanInt(p, type)) {
      ++n;
      if (ScanWord(p, name, sizeof name)) {
        ++n;
        const ScanField fields[9] = {{'d', &xyz[0]}, {'d', &xyz[1]}, {'d', &xyz[2]}, {'d', &xyz[3]}, {'d', &xyz[4]},
                                   {'f', &rgb[0]}, {'f', &rgb[1]}, {'f', &rgb[2]}, {'f', &radius}};
        n += ScanValues(p, fields, 9);
      }
    }
    if (n < 5) {
      r.atomCount = static_cast<int32_t>(stored);
      return Failf("Error reading atom coordinates for atom # %ld", stored + 1);
    }
    work.atomType = static_cast<int32_t>(type);
    work.x = xyz[0], work.y = xyz[1], work.z = xyz[2];
    work.debyeWaller = xyz[3];
    if (n >= 6) work.debyeWallerGiven = true;
    work.occupancy = xyz[4];
    if (n >= 8) {
      work.color.red = rgb[0] * 65535.0f;
      work.color.green = rgb[1] * 65535.0f;
      work.color.blue = rgb[2] * 65535.0f;
    }
    if (n >= 11) work.radius = radius;
    // Values no structure has: refused with the line rather than dropped or
    // expanded into hundreds of copies of one atom.
    for (int k = 0; k < 5 && k < n - 2; ++k)
      if (!std::isfinite(xyz[k])) {
        r.atomCount = static_cast<int32_t>(stored);
        return FailLine("the atom \"" + std::string(name) + "\" has a coordinate, Debye-Waller factor or occupancy "
                        "that is not a finite number");
      }
    // Zero is accepted here; such an atom is removed later, when the array is compacted.
    if (n >= 7 && work.occupancy < 0) {
      r.atomCount = static_cast<int32_t>(stored);
      return FailLine("the atom \"" + std::string(name) + "\" has a negative occupancy");
    }
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (n >= 11 && !(radius > 0 && radius <= kMostAtomRadius)) {
      r.atomCount = static_cast<int32_t>(stored);
      return FailLine("the radius of the atom \"" + std::string(name) + "\" is not between 0 and 10 A");
    }

    // stored never runs ahead of i, so this stays within the declared array.
    TAtom& atom = atoms[stored];
    atom = work;
    // An unknown element doesn't stop the read. Its name is collected for one report after the
    // loop, and as stored isn't advanced, the next atom overwrites the entry.
    if (!SetAtomElementFromName(&atom, name)) {
      unknown.Add(name);
      continue;
    }
    // Without colour in the line, colour and radius come from the element. With colour but no
    // radius, the default radius is put back, because work may still carry the radius of an
    // earlier line.
    if (n < 8) {
      SetCovalentRadiusAndColor(&atom);
    } else if (n < 11) {
      atom.radius = TAtom().radius;
    }
    ++stored;
  }
  unknown.Report();

  // Atoms of one element at the same x, y on the plane z = 0: the first stays.
  std::set<std::tuple<double, double, int>> seen;
  for (long i = 0; i < stored; ++i) {
    TAtom& atom = atoms[i];
    // Atoms without occupancy are passed over so that they don't claim a position and push out a
    // real atom listed after them.
    if (atom.z != 0 || atom.occupancy <= 0) continue;
    // The comparison of x and y is exact. The duplicate is only marked here, by occupancy 0, and
    // the compaction below removes it.
    if (!seen.emplace(atom.x, atom.y, atom.atomicNumber).second) atom.occupancy = 0;
  }

  long kept = 0;
  for (long i = 0; i < stored; ++i)
    if (atoms[i].occupancy > 0) ++kept;
  // True as soon as an atom was skipped for its element, marked as a duplicate or listed with
  // occupancy 0. The array is then replaced by one of exactly the size needed.
  if (kept < declared) {
    TAtom* compact = kept > 0 ? new TAtom[static_cast<size_t>(kept)] : nullptr;
    long k = 0;
    for (long i = 0; i < stored; ++i)
      if (atoms[i].occupancy > 0) compact[k++] = atoms[i];
    // Has to come after the copying, because `atoms` points to the record's own array. The record
    // then takes over the compact one.
    r.AllocateAtoms(0);
    r.atoms = compact;
    r.atomCount = static_cast<int32_t>(kept);
  }
  // Also reached when the file did list atoms but none of them had a known element and an
  // occupancy above 0.
  if (r.atomCount == 0) return Fail("The file contains no atoms");
  return true;
}

bool StructureFileReader::ReadMicroscope() {
  r.microscopeValue24 = 0;
  if (!Next()) return Fail("Error reading the microscope information");
  {
    const char* p = line.c_str();
    char name[256];
    if (!ScanWord(p, name, sizeof name)) return Fail("Error reading the microscope information");
    // Equality is refused as well, since the terminating zero needs the last character of the
    // field. The copy further down relies on this check.
    if (std::strlen(name) >= sizeof r.microscopeName)
      return Fail("Error reading the microscope information: the microscope name is longer than 31 characters");
    // These three fields are 16 bits wide in the record, while the scan stores a long, so they go
    // through locals that start from the current values.
    long v15 = r.microscopeValue15, v18 = r.microscopeValue18, v24 = r.microscopeValue24;
    float* iv = r.imagingValues;
    float* late = r.microscopeValues19to23;
    const ScanField fields[23] = {
        {'f', &r.sphericalAberration}, {'f', &r.microscopeValue3}, {'f', &r.divergenceAngle},
        {'f', &iv[0]}, {'f', &iv[1]}, {'f', &iv[2]}, {'f', &iv[3]}, {'f', &iv[4]}, {'f', &iv[5]}, {'f', &iv[6]},
        {'f', &iv[7]}, {'f', &r.microscopeValue13}, {'f', &r.microscopeValue14}, {'i', &v15},
        {'f', &r.microscopeValue16}, {'f', &r.microscopeValue17}, {'i', &v18}, {'f', &late[0]}, {'f', &late[1]},
        {'f', &late[2]}, {'f', &late[3]}, {'f', &late[4]}, {'i', &v24}};
    // The 1 stands for the name already read. At least three numbers must follow it, which makes n
    // = 4; the other twenty are optional and keep their defaults.
    const int n = 1 + ScanValues(p, fields, 23);
    std::memcpy(r.microscopeName, name, std::strlen(name) + 1);
    r.microscopeValue15 = Short(v15);
    r.microscopeValue18 = Short(v18);
    r.microscopeValue24 = Short(v24);
    if (n < 4) return Fail("Error reading the microscope information");
  }

  if (!Next()) return Fail("The file does not contain enough data");
  if (ScanFloats(line.c_str(), &r.voltage, 1) < 1) return Fail("Error reading the voltage");

  if (!Next()) return Fail("The file does not contain enough data");
  if (ScanFloats(line.c_str(), r.laueCircleCentre, 2) < 2) return Fail("Error reading the Cent of Laue circle");

  if (!Next()) return Fail("Error reading the File. EOF found. Expected thickness information");
  ReadTriple(line, r.thickness);

  if (!Next()) return Fail("Error reading the File. EOF found. Expected pendellosung flag information");
  // Only a line starting with Y or y is followed by a count and its index lines. After another
  // flag the next line is already the defocus.
  if (!line.empty() && (line[0] == 'Y' || line[0] == 'y')) {
    r.pendellosung = true;
    long count = 0;
    const char* p = nullptr;
    // p is set after Next has run, because Next replaces the contents of line and a pointer taken
    // earlier could be stale.
    if (!Next() || !(p = line.c_str(), ScanInt(p, count)))
      return Fail("Error reading the Pendellosung Option Indices");
    // The count has to fit the 16-bit field and be backed by enough remaining lines before arrays
    // are allocated for it.
    if (count > INT16_MAX || !in.HasAtLeast(count)) return Fail("Error reading the Pendellosung Option Indices");
    if (count > 0) {
      r.AllocatePendellosung(Short(count));
      for (long i = 0; i < count; ++i) {
        long hkl[3];
        const ScanField fields[3] = {{'i', &hkl[0]}, {'i', &hkl[1]}, {'i', &hkl[2]}};
        if (!Next() || ScanValues(line.c_str(), fields, 3) < 3)
          return Fail("Error reading the Pendellosung Option Indices");
        r.pendellosungH[i] = Short(hkl[0]);
        r.pendellosungK[i] = Short(hkl[1]);
        r.pendellosungL[i] = Short(hkl[2]);
      }
    }
  }

  if (!Next()) return Fail("Error reading the defocus information");
  ReadTriple(line, r.defocus);

  if (!Next()) return Fail("Error reading microscope objective lens aperture");
  {
    // The second value is optional and keeps the record's default when the line has one number.
    float v[2] = {r.objectiveAperture, r.objectiveApertureValue2};
    if (ScanFloats(line.c_str(), v, 2) < 1) return Fail("Error reading microscope objective lens aperture");
    r.objectiveAperture = v[0];
    r.objectiveApertureValue2 = v[1];
  }

  if (!Next()) return Fail("Error reading microscope information");
  if (ScanFloats(line.c_str(), r.laueCentreAndOpticAxis, 4) < 4)
    return Fail("Error reading the center of the Laue circle and optic axis parameters");
  return true;
}

bool StructureFileReader::ReadOperators() {
  // The declared count moves to a local and the record's count restarts at 0, because the
  // operators are appended one by one. Operator i has to land in entry i, which the decoding check
  // below reads back.
  const int count = r.symmetryOperatorCount;
  r.symmetryOperatorCount = 0;
  for (int i = 0; i < count; ++i) {
    if (!Next()) return Failf("Error reading symmetry operator # %ld", i + 1);
    if (!r.AddSymmetryOperator(line.c_str()))
      return Failf("Symmetry operator # %ld is longer than 63 characters", i + 1);
    // An operator that does not decode would be skipped by the crystal, which
    // then keeps the atoms it should have merged.
    TMatrix op;
    std::string why;
    if (!DecodeGeneralSymop(r.symmetryOperators[i], &op, &why))
      return FailLine("the symmetry operator \"" + std::string(r.symmetryOperators[i]) + "\" cannot be read" +
                      (why.empty() ? std::string() : ": " + why));
  }
  return true;
}

// The trailer lines are optional but their order is fixed. The first missing line, or one
// containing "Annotations", ends the reading, and fields not reached keep their defaults.
void StructureFileReader::ReadTrailer() {
  auto nextTrailer = [&]() { return Next() && line.find("Annotations") == std::string::npos; };

  if (!nextTrailer()) return;
  {
    long code;
    const char* p = line.c_str();
    // The code 15 is stored as 31; other codes are kept as they are.
    if (ScanInt(p, code)) r.trailerCode = Short(code == 15 ? 31 : code);
  }

  if (!nextTrailer()) return;
  // A single value is spread as in ReadTriple: 5 gives 5, 5, 0.
  if (ScanFloats(line.c_str(), r.trailerTriple, 3) == 1) {
    r.trailerTriple[1] = r.trailerTriple[0];
    r.trailerTriple[2] = 0;
  }

  if (!nextTrailer()) return;
  {
    long mode = r.trailerMode;
    const char* p = line.c_str();
    if (ScanInt(p, mode)) r.trailerMode = static_cast<int32_t>(mode);
    long flag = 0;
    // The mode decides what follows on the same line, and p already stands behind it: three
    // numbers and a flag for 3, one number and a flag for 2, nothing for other modes. The flag is
    // taken over only when all the fields before it converted, though the numbers go straight into
    // the record.
    if (r.trailerMode == 3) {
      const ScanField fields[4] = {{'f', &r.trailerModeTriple[0]}, {'f', &r.trailerModeTriple[1]},
                                 {'f', &r.trailerModeTriple[2]}, {'i', &flag}};
      if (ScanValues(p, fields, 4) == 4) r.trailerModeFlag = flag != 0;
    } else if (r.trailerMode == 2) {
      const ScanField fields[2] = {{'f', &r.trailerModeValue}, {'i', &flag}};
      if (ScanValues(p, fields, 2) == 2) r.trailerModeFlag = flag != 0;
    }
  }

  if (!nextTrailer()) return;
  {
    // The first number is read just to step past it; its value isn't kept.
    long code = 0, matrixSwitch = 0;
    double m[9];
    float vector[3] = {r.trailerVector[0], r.trailerVector[1], r.trailerVector[2]};
    const ScanField fields[14] = {{'i', &code}, {'d', &m[0]}, {'d', &m[1]}, {'d', &m[2]}, {'d', &m[3]},
                                {'d', &m[4]}, {'d', &m[5]}, {'d', &m[6]}, {'d', &m[7]}, {'d', &m[8]},
                                {'i', &matrixSwitch}, {'f', &vector[0]}, {'f', &vector[1]}, {'f', &vector[2]}};
    const int n = ScanValues(line.c_str(), fields, 14);
    // Ten values are the leading code and a complete matrix. With fewer the matrix in the record
    // stays as it was, so the unset elements of m are not used. The elements come row by row: m[3]
    // goes to row 1, column 0.
    if (n >= 10) {
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.orientationMatrix(row, col) = m[3 * row + col];
      if (n >= 11) r.trailerMatrixSwitch = matrixSwitch != 0;
      // Copies just the vector elements that were read: with n = 13 those are the first two.
      for (int i = 0; i + 11 < n; ++i) r.trailerVector[i] = vector[i];
    }
  }

  if (!nextTrailer()) return;
  ScanFloats(line.c_str(), &r.trailerScale, 1);
  // A scale outside 1 to 16 is replaced by 8, not moved to the nearer limit: 20 becomes 8.
  if (r.trailerScale < 1 || r.trailerScale > 16) r.trailerScale = 8;
}

}  // namespace

// The result of Read isn't returned; callers find it in the record's valid flag.
void TStrandelDataRec::InitializeFromStrandelStructureFile(const char* text) {
  TStructureLines lines(text);
  StructureFileReader(*this, lines).Read();
}

// Input from a list is held to a stricter rule than a whole text: a line with incomplete cell
// values or no g-max is an error here, not filled from the defaults.
void TStrandelDataRec::InitializeFromStrandelStructureFile(const QList<QString>& list) {
  TStructureLines lines(list);
  StructureFileReader(*this, lines).Read();
}
