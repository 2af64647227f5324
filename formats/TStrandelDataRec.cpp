/*
 * Sets up and owns the record that carries a structure from the readers to the crystal: it fills
 * in defaults, picks a reader by input type and manages the atom and pendellosung arrays. A
 * constructor given input clears the axes first, then passes its text, lines or file to one
 * reader, which fills the fields and sets `valid`. Initialize, CopySettingsFrom and the destructor
 * all release the arrays through FreeOwned, so a non-null array pointer must be one the record
 * owns. TakeAtoms ends that ownership for the atoms.
 */
#include "formats/TStrandelDataRec.h"

#include <cstring>

#include "core/KeyState.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "formats/StructureFileText.h"

void (*gCifDiagnosticDump)(const QString& path) = nullptr;

TStrandelDataRec::TStrandelDataRec() {
  ClearAxes();
  Initialize();
}

TStrandelDataRec::TStrandelDataRec(const char* text, CrystalInputFileType type) {
  ClearAxes();
  switch (type) {
    case kStructureFile: InitializeFromStrandelStructureFile(text); break;
    case kXYZFile: InitializeFromXYZFile(text); break;
    case kEMSFile: InitializeFromEMSFile(text); break;
    // Null text reaches the CIF import as empty text; the other readers get the pointer exactly as
    // passed.
    case kCIFFile: InitializeFromCIFText(QByteArray(text ? text : ""), QStringLiteral("CIF text")); break;
  }
}

TStrandelDataRec::TStrandelDataRec(const QList<QString>& lines, CrystalInputFileType type) {
  ClearAxes();
  switch (type) {
    case kStructureFile: InitializeFromStrandelStructureFile(lines); break;
    case kXYZFile: InitializeFromXYZFile(lines); break;
    case kEMSFile: InitializeFromEMSFile(lines); break;
    // The CIF import wants one block of bytes, so the lines are joined again with a newline
    // between neighbours.
    case kCIFFile: InitializeFromCIFText(lines.join(QLatin1Char('\n')).toLatin1(), QStringLiteral("CIF text")); break;
  }
}

TStrandelDataRec::TStrandelDataRec(const QString& path, CrystalInputFileType type) {
  ClearAxes();
  // Defaults go in before the file is touched, so an unreadable file still leaves every field set,
  // with `valid` turned false.
  Initialize();
  if (type == kCIFFile) {
    // Option held asks for the library's diagnostics as well; the record is
    // still filled, so the crystal opens with them.
    if (OptionKeyDown() && gCifDiagnosticDump) gCifDiagnosticDump(path);
    InitializeFromCIFFile(path);
    return;
  }
  QByteArray text;
  QString error;
  if (!ReadStructureFileText(path, text, error)) {
    PutMessage(QStringLiteral("Unable to open file"), CannotOpenText(path, error));
    valid = false;
    return;
  }
  // The bytes are the Latin-1 text; QByteArray keeps them NUL-terminated.
  switch (type) {
    case kStructureFile: InitializeFromStrandelStructureFile(text.constData()); break;
    case kXYZFile: InitializeFromXYZFile(text.constData()); break;
    // kCIFFile has returned above, so of the enum's values only kEMSFile arrives here.
    default: InitializeFromEMSFile(text.constData()); break;
  }
}

TStrandelDataRec::~TStrandelDataRec() { FreeOwned(); }

// The two axis arrays have no initializer in the class and are indeterminate until this runs.
// Initialize later replaces these values with its own defaults.
void TStrandelDataRec::ClearAxes() {
  for (int i = 0; i < 4; ++i) zoneAxis[i] = zoneAxisIndices[i] = 0.0;
  orientationMatrix = 1.0;
}

// Nulling each pointer lets this run twice, as delete[] on null does nothing. The two counts keep
// their values, so a caller that goes on using the record must reset them, as Initialize and
// CopySettingsFrom do.
void TStrandelDataRec::FreeOwned() {
  delete[] atoms;
  atoms = nullptr;
  delete[] pendellosungH;
  delete[] pendellosungK;
  delete[] pendellosungL;
  pendellosungH = pendellosungK = pendellosungL = nullptr;
}

// Works on a new record as well as a used one: the class initializers make the array pointers
// null, so FreeOwned can come first.
void TStrandelDataRec::Initialize() {
  FreeOwned();
  valid = true;
  // The flag and the run starts describe the atom array just freed, so they must be reset with it.
  atomsInCrystalOrder = false;
  typeRunStarts.clear();
  // The whole buffer is zeroed, so no tail of a longer, earlier title stays behind the NUL.
  std::memset(title, 0, sizeof title);
  std::strcpy(title, "Pellum Structure File");
  spaceGroup = 1;
  hexagonalAxes = false;
  originChoice2 = false;
  a = b = c = 4.0f;
  alpha = beta = gamma = 90.0f;
  gMax = 2.0f;
  for (int i = 0; i < 4; ++i) zoneAxis[i] = zoneAxisIndices[i] = 0.0;
  zoneAxis[2] = zoneAxisIndices[2] = 1.0;
  symmetryOperatorCount = 1;
  sliceCount = 1;
  sliceSettings[0] = sliceSettings[1] = sliceSettings[2] = 0;
  atomCount = 0;
  atomTypeCount = 0;

  for (float& v : imagingValues) v = 0.0f;
  std::memset(microscopeName, 0, sizeof microscopeName);
  std::strcpy(microscopeName, "CM300");
  voltage = 300.0f;
  sphericalAberration = 0.6f;
  microscopeValue16 = 0.0f;
  divergenceAngle = 0.2f;
  microscopeValue3 = 20.0f;
  laueCircleCentre[0] = laueCircleCentre[1] = 0.0f;
  // First and last are equal and the step is 0, which gives the single thickness 100; defocus
  // below does the same with -600.
  thickness[0] = thickness[1] = 100.0f;
  thickness[2] = 0.0f;
  pendellosung = false;
  pendellosungBeamCount = 0;
  defocus[0] = defocus[1] = -600.0f;
  defocus[2] = 0.0f;
  objectiveApertureValue2 = 0.0f;
  objectiveAperture = 1.5f;
  for (float& v : laueCentreAndOpticAxis) v = 0.0f;
  microscopeValue13 = 0.0f;
  microscopeValue14 = 0.01f;
  microscopeValue17 = 0.01f;
  microscopeValue18 = 0;
  const float values19to23[5] = {0.01f, 0.0f, 90.0f, 180.0f, 270.0f};
  std::memcpy(microscopeValues19to23, values19to23, sizeof values19to23);
  microscopeValue24 = 0;
  microscopeValue15 = 0;

  std::memset(symmetryOperators, 0, sizeof symmetryOperators);
  // Entry 0 matches the symmetryOperatorCount of 1 set above; the two must change together.
  std::strcpy(symmetryOperators[0], "x,y,z");

  trailerCode = 1;
  trailerTriple[0] = trailerTriple[1] = trailerTriple[2] = 0.0f;
  trailerMode = 1;
  trailerModeValue = 0.0f;
  trailerModeTriple[0] = trailerModeTriple[1] = trailerModeTriple[2] = 0.0f;
  trailerModeFlag = false;
  trailerMatrixCode = 0;
  trailerScale = 8.0f;
  orientationMatrix = 1.0;
  // Overwrites rows and columns 0 to 2, so these nine entries start at 0.5 and not at what the
  // assignment of 1.0 put there.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) orientationMatrix(row, col) = 0.5;
  trailerMatrixSwitch = false;
  trailerVector[0] = trailerVector[1] = trailerVector[2] = 4.0f;
}

void TStrandelDataRec::CopySettingsFrom(const TStrandelDataRec& o) {
  // Without this test a self-copy would free the pendellosung arrays before they could be read.
  if (this == &o) return;
  FreeOwned();
  atomCount = 0;
  atomsInCrystalOrder = false;
  typeRunStarts.clear();
  valid = o.valid;
  std::memcpy(title, o.title, sizeof title);
  spaceGroup = o.spaceGroup;
  hexagonalAxes = o.hexagonalAxes;
  originChoice2 = o.originChoice2;
  a = o.a, b = o.b, c = o.c;
  alpha = o.alpha, beta = o.beta, gamma = o.gamma;
  gMax = o.gMax;
  std::memcpy(zoneAxisIndices, o.zoneAxisIndices, sizeof zoneAxisIndices);
  std::memcpy(zoneAxis, o.zoneAxis, sizeof zoneAxis);
  symmetryOperatorCount = o.symmetryOperatorCount;
  sliceCount = o.sliceCount;
  std::memcpy(sliceSettings, o.sliceSettings, sizeof sliceSettings);
  // The type count is copied although the atoms are not, so it can be nonzero while atomCount is
  // 0.
  atomTypeCount = o.atomTypeCount;
  std::memcpy(imagingValues, o.imagingValues, sizeof imagingValues);
  std::memcpy(microscopeName, o.microscopeName, sizeof microscopeName);
  voltage = o.voltage;
  sphericalAberration = o.sphericalAberration;
  microscopeValue16 = o.microscopeValue16;
  divergenceAngle = o.divergenceAngle;
  microscopeValue3 = o.microscopeValue3;
  std::memcpy(laueCircleCentre, o.laueCircleCentre, sizeof laueCircleCentre);
  std::memcpy(thickness, o.thickness, sizeof thickness);
  pendellosung = o.pendellosung;
  // If one of the source arrays is missing the count becomes 0, so the loop below never reads
  // through a null pointer.
  AllocatePendellosung(o.pendellosungH && o.pendellosungK && o.pendellosungL ? o.pendellosungBeamCount : 0);
  for (int i = 0; i < pendellosungBeamCount; ++i) {
    pendellosungH[i] = o.pendellosungH[i];
    pendellosungK[i] = o.pendellosungK[i];
    pendellosungL[i] = o.pendellosungL[i];
  }
  std::memcpy(defocus, o.defocus, sizeof defocus);
  objectiveApertureValue2 = o.objectiveApertureValue2;
  objectiveAperture = o.objectiveAperture;
  std::memcpy(laueCentreAndOpticAxis, o.laueCentreAndOpticAxis, sizeof laueCentreAndOpticAxis);
  microscopeValue13 = o.microscopeValue13;
  microscopeValue14 = o.microscopeValue14;
  microscopeValue17 = o.microscopeValue17;
  microscopeValue18 = o.microscopeValue18;
  std::memcpy(microscopeValues19to23, o.microscopeValues19to23, sizeof microscopeValues19to23);
  microscopeValue24 = o.microscopeValue24;
  microscopeValue15 = o.microscopeValue15;
  std::memcpy(symmetryOperators, o.symmetryOperators, sizeof symmetryOperators);
  trailerCode = o.trailerCode;
  std::memcpy(trailerTriple, o.trailerTriple, sizeof trailerTriple);
  trailerMode = o.trailerMode;
  trailerModeValue = o.trailerModeValue;
  std::memcpy(trailerModeTriple, o.trailerModeTriple, sizeof trailerModeTriple);
  trailerModeFlag = o.trailerModeFlag;
  trailerMatrixCode = o.trailerMatrixCode;
  trailerScale = o.trailerScale;
  orientationMatrix = o.orientationMatrix;
  trailerMatrixSwitch = o.trailerMatrixSwitch;
  std::memcpy(trailerVector, o.trailerVector, sizeof trailerVector);
}

// The old array is gone even when count is 0 or negative; the result is then null and atomCount 0.
// The pointer is nulled before `new`, so an allocation that throws leaves nothing for the
// destructor to free twice.
TAtom* TStrandelDataRec::AllocateAtoms(int32_t count) {
  delete[] atoms;
  atoms = nullptr;
  atomCount = 0;
  if (count > 0) {
    atoms = new TAtom[count];
    atomCount = count;
  }
  return atoms;
}

// Nulling the member keeps the destructor from freeing what the caller now owns. atomCount is left
// as it was, so the caller can still read the length of the array, but it no longer describes
// `atoms`.
TAtom* TStrandelDataRec::TakeAtoms() {
  TAtom* taken = atoms;
  atoms = nullptr;
  return taken;
}

// A negative count is treated as 0 and leaves all three pointers null. The `pendellosung` flag is
// not touched.
void TStrandelDataRec::AllocatePendellosung(int16_t count) {
  delete[] pendellosungH;
  delete[] pendellosungK;
  delete[] pendellosungL;
  pendellosungH = pendellosungK = pendellosungL = nullptr;
  pendellosungBeamCount = count > 0 ? count : 0;
  if (pendellosungBeamCount == 0) return;
  // The trailing parentheses zero the entries; without them they would be indeterminate.
  pendellosungH = new int16_t[pendellosungBeamCount]();
  pendellosungK = new int16_t[pendellosungBeamCount]();
  pendellosungL = new int16_t[pendellosungBeamCount]();
}

// The text is packed into a local buffer first, so a refusal halfway leaves the table and the
// count unchanged. " x, y, z " is stored as "x,y,z": five characters and the NUL, six bytes
// copied. Null or blank text is accepted and stored as an empty operator.
bool TStrandelDataRec::AddSymmetryOperator(const char* text) {
  // The count is a public field, so a negative value is refused too before it serves as an index.
  if (symmetryOperatorCount < 0 || symmetryOperatorCount >= kMaxSymmetryOperators) return false;
  char packed[kSymmetryOperatorSize];
  int n = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
    // Blanks are skipped before this test and do not count towards the limit. A 63rd character
    // goes to index 62; a 64th finds n at 63 and is refused, which keeps the last byte for the
    // NUL.
    if (n >= kSymmetryOperatorSize - 1) return false;
    packed[n++] = *p;
  }
  packed[n] = '\0';
  std::memcpy(symmetryOperators[symmetryOperatorCount], packed, n + 1);
  ++symmetryOperatorCount;
  return true;
}
