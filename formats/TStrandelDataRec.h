#pragma once
// TStrandelDataRec: the flat transfer record through which the ".at", XYZ, EMS,
// CIF and PDB readers hand a structure to the crystal model. Its fields mirror
// the lines of the ".at" structure file (title, space group, cell, zone axis,
// counts, atoms, microscope block, operators, optional trailer values).
//
// Ownership: the record owns `atoms` (array new, atomCount entries) and the
// three pendellosung arrays. The crystal built from a record takes `atoms`
// over through TakeAtoms(); deleting the record frees only what it still owns.
//
// Readers never throw; a reader that gives up shows its message through
// core/UserMessages.h, leaves `valid` false and keeps what it had read.
// Callers must test `valid` before building a crystal.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

#include "core/TAtom.h"
#include "core/TMatrix.h"

class PDBStructure;

// Installed by the application: writes the CIF library's diagnostics of a file
// (the Option-held open of a CIF file asks for them). Null: nothing is written.
extern void (*gCifDiagnosticDump)(const QString& path);

enum CrystalInputFileType : int {
  kStructureFile = 0,  // ".at"
  kXYZFile = 1,
  kCIFFile = 2,
  kEMSFile = 3,  // read as the defaults only
};

class TStrandelDataRec {
 public:
  static constexpr int kTitleSize = 256;
  static constexpr int kMicroscopeNameSize = 32;
  static constexpr int kMaxSymmetryOperators = 200;
  static constexpr int kSymmetryOperatorSize = 64;  // at most 63 characters and the NUL

  bool valid = true;
  char title[kTitleSize];
  int16_t spaceGroup = 1;
  bool hexagonalAxes = false;
  bool originChoice2 = false;
  float a = 4.0f, b = 4.0f, c = 4.0f;
  float alpha = 90.0f, beta = 90.0f, gamma = 90.0f;
  float gMax = 2.0f;
  double zoneAxisIndices[4];  // as written: three indices and 0, or four
  double zoneAxis[4];         // three-index form U, V, W and 0
  int16_t symmetryOperatorCount = 1;
  int16_t sliceCount = 1;
  int16_t sliceSettings[3];
  int32_t atomCount = 0;
  int16_t atomTypeCount = 0;
  TAtom* atoms = nullptr;  // owned, atomCount entries; fractional coordinates
  // The atoms stand by element (stable), then by type, and their types are
  // numbered 1, 2, ... by first appearance in that order: a crystal takes
  // them as they are. Not carried by CopySettingsFrom.
  bool atomsInCrystalOrder = false;
  // With atomsInCrystalOrder: where each run of one type begins (the types
  // ascend along the atoms), so a crystal that takes the atoms need not read
  // them all to find their types. Not carried by CopySettingsFrom.
  std::vector<long> typeRunStarts;

  // Microscope block, carried to the microscope model unchanged.
  float imagingValues[8];
  char microscopeName[kMicroscopeNameSize];
  float voltage = 300.0f;
  float sphericalAberration = 0.6f;
  float microscopeValue16 = 0.0f;
  float divergenceAngle = 0.2f;
  float microscopeValue3 = 20.0f;
  float laueCircleCentre[2];
  float thickness[3];  // first, last, step
  bool pendellosung = false;
  int16_t pendellosungBeamCount = 0;
  int16_t* pendellosungH = nullptr;  // owned, pendellosungBeamCount entries each
  int16_t* pendellosungK = nullptr;
  int16_t* pendellosungL = nullptr;
  float defocus[3];  // first, last, step
  float objectiveApertureValue2 = 0.0f;
  float objectiveAperture = 1.5f;
  float laueCentreAndOpticAxis[4];
  float microscopeValue13 = 0.0f;
  float microscopeValue14 = 0.01f;
  float microscopeValue17 = 0.01f;
  int16_t microscopeValue18 = 0;
  float microscopeValues19to23[5];
  int16_t microscopeValue24 = 0;
  int16_t microscopeValue15 = 0;

  // General-position operators ("x,y,z"), blanks removed; symmetryOperatorCount in use.
  char symmetryOperators[kMaxSymmetryOperators][kSymmetryOperatorSize];

  // Optional values after the operators.
  int16_t trailerCode = 1;
  float trailerTriple[3];
  int32_t trailerMode = 1;
  float trailerModeValue = 0.0f;
  float trailerModeTriple[3];
  bool trailerModeFlag = false;
  int16_t trailerMatrixCode = 0;
  float trailerScale = 8.0f;
  TMatrix orientationMatrix;
  bool trailerMatrixSwitch = false;
  float trailerVector[3];

  // A default record: valid, P1 with the one operator "x,y,z", a 4 A cube,
  // zone axis [0 0 1], no atoms, microscope "CM300" at 300 kV.
  TStrandelDataRec();
  // Reads a whole file held in memory (Latin-1 text) as the given type
  // (kCIFFile imports the text through the CIF library).
  TStrandelDataRec(const char* text, CrystalInputFileType type);
  // The same from a list of lines, one element per line.
  TStrandelDataRec(const QList<QString>& lines, CrystalInputFileType type);
  // From a file: kStructureFile, kXYZFile and kEMSFile read the file's text;
  // kCIFFile imports it through the CIF library. A file that cannot be read
  // (missing, a folder, a FIFO, ...) leaves `valid` false with a message.
  // Nothing is thrown: every failure is a message and `valid` false.
  TStrandelDataRec(const QString& path, CrystalInputFileType type);
  // Filled from a PDB structure (defined with the PDB code): one atom per
  // ATOM/HETATM record, in the records' order, or with crystalOrder in the
  // order a crystal keeps its basis (by element, then by type; see
  // atomsInCrystalOrder). Each atom's basisIndex is its record.
  explicit TStrandelDataRec(PDBStructure* structure, bool crystalOrder = false);
  ~TStrandelDataRec();

  TStrandelDataRec(const TStrandelDataRec&) = delete;
  TStrandelDataRec& operator=(const TStrandelDataRec&) = delete;

  // Every field to its default, valid = true. Frees atoms and pendellosung
  // arrays the record still owns.
  void Initialize();

  // Takes every field of another record except its atoms (this record then
  // holds none); the pendellosung arrays are copied.
  void CopySettingsFrom(const TStrandelDataRec& other);

  // Replaces the atom array by `count` default atoms (count >= 0) and sets atomCount.
  TAtom* AllocateAtoms(int32_t count);
  // Hands the atom array over to the caller (array delete); the record keeps none.
  TAtom* TakeAtoms();
  // Replaces the pendellosung arrays by `count` zeroed triples.
  void AllocatePendellosung(int16_t count);
  // Appends an operator text, blanks removed, at symmetryOperatorCount (set the
  // count to 0 first to replace the default "x,y,z"). False, and nothing
  // stored, when 200 are held or the text is longer than 63 characters.
  bool AddSymmetryOperator(const char* text);

  // The readers; each starts with Initialize() and sets `valid`.
  void InitializeFromStrandelStructureFile(const char* text);
  void InitializeFromStrandelStructureFile(const QList<QString>& lines);
  void InitializeFromXYZFile(const char* text);
  void InitializeFromXYZFile(const QList<QString>& lines);
  void InitializeFromEMSFile(const char* text);
  void InitializeFromEMSFile(const QList<QString>& lines);
  // Imports the data block of a CIF file that holds the atom sites (the first
  // of several) through the CIF library.
  void InitializeFromCIFFile(const QString& path, int flag = 0);
  // The same from CIF text in memory (`name` names it in messages).
  void InitializeFromCIFText(const QByteArray& text, const QString& name);

 private:
  void ClearAxes();
  void FreeOwned();
};
