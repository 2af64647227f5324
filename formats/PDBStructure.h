#pragma once
// PDBStructure: a Protein Data Bank coordinate file in memory. Every line is
// kept in file order; ATOM/HETATM, TER, CONECT and CRYST1 lines are also parsed
// into records (1-based inclusive columns of the published format). The cell
// that maps the file's orthogonal Angstrom coordinates to fractional ones comes
// from CRYST1, or, without one, from a box around the atoms with margins.
//
// Saving a structure read from a file writes its lines in their order, the four
// record kinds regenerated from their records and every other line unchanged.
// A structure built in memory is written as CRYST1, atoms, TER, CONECT, END.
//
// Numbers are read and written in the C locale. Nothing here throws.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <vector>

enum PDBRecordKind : int {
  PDBOther = 0,
  PDBAtom = 1,  // ATOM or HETATM
  PDBTer = 2,
  PDBConect = 3,
  PDBCryst1 = 4,
  PDBEnd = 5,
};

struct PDBRecordEntry {
  int kind = PDBOther;
  QString recordName;  // first six characters, trimmed
  QString line;        // the whole line without its line end
  int index = -1;      // position in atoms, ters or conects; 0 for CRYST1; -1 otherwise
};

struct PDBAtomRecord {
  QString recordName;
  int serial = 0;
  QString name;
  QString altLoc;
  QString resName;
  QString chainID;
  int resSeq = 0;
  QString iCode;
  double occupancy = 1.0;
  double tempFactor = 0.0;
  QString element;
  QString charge;
  double x = 0.0, y = 0.0, z = 0.0;  // Angstrom
  QString rawName;  // columns 13-16 as in the line, blanks kept
  QString line;
  int lineNumber = 0;  // 0-based
};

struct PDBTerRecord {
  int serial = 0;
  QString resName;
  QString chainID;
  int resSeq = 0;
  QString iCode;
  QString line;
  int lineNumber = 0;
};

struct PDBCONECTRecord {
  int serial = 0;
  QList<int> bondedSerials;
  QString line;
  int lineNumber = 0;
};

struct PDBCRYST1Record {
  bool present = false;
  double a = 0, b = 0, c = 0;
  double alpha = 0, beta = 0, gamma = 0;
  QString sGroup;
  int z = 0;
  QString line;
  int lineNumber = -1;
};

struct PDBVector3 {
  double x = 0, y = 0, z = 0;
};

// The cell basis and origin shift of a structure, worked out once for the
// conversion of many atoms.
struct PDBFractionalFrame {
  bool valid = false;
  double ax = 0, bx = 0, by = 0, cx = 0, cy = 0, cz = 0;
  PDBVector3 shift;
  void toFractional(double x, double y, double z, double& fx, double& fy, double& fz) const {
    fx = fy = fz = 0;
    if (!valid) return;
    x += shift.x;
    y += shift.y;
    z += shift.z;
    if (std::fabs(cz) > 1e-12) fz = z / cz;
    if (std::fabs(by) > 1e-12) fy = (y - cy * fz) / by;
    if (std::fabs(ax) > 1e-12) fx = (x - bx * fy - cx * fz) / ax;
  }
};

class PDBStructure {
 public:
  QList<PDBRecordEntry> records;
  QList<PDBAtomRecord> atoms;
  QList<PDBTerRecord> ters;
  QList<PDBCONECTRecord> conects;
  PDBCRYST1Record cryst1;
  bool hasCryst1 = false;
  bool hasEnd = false;
  PDBVector3 boundingSpace{2.0, 2.0, 2.0};
  QString errorString;  // why the file could not be read, in plain words
  // 0-based numbers of the ATOM/HETATM lines whose coordinates could not be read
  // (a line cut short, or fields that are not numbers). They are kept as plain
  // lines, written back unchanged, and give no atom.
  QList<int> unreadLines;
  bool cellValid = false;
  bool cellFromCryst1 = false;
  double cellA = 0, cellB = 0, cellC = 0;
  double cellAlpha = 90, cellBeta = 90, cellGamma = 90;
  PDBVector3 originShift;
  // Whether the atoms hold a nucleotide residue, as the readers noted while
  // they read them: -1 not noted (holdsNucleotides looks through the atoms).
  int nucleotideResidues = -1;

  PDBStructure();
  // Reads the file; an unreadable one leaves the structure empty with errorString set.
  explicit PDBStructure(const QString& path);
  // A copy of *source (which must not be null).
  explicit PDBStructure(const PDBStructure* source);
  PDBStructure(const PDBStructure& other) = default;
  PDBStructure& operator=(const PDBStructure& other) = default;
  ~PDBStructure() = default;

  void clear();
  // True when the file could be read. Only a regular file is opened, so a folder
  // or a FIFO is refused at once.
  bool read(const QString& path);
  // Reads PDB text held in memory; always true.
  bool readText(const QByteArray& text);
  // The same with the text cut at the given byte offsets (each moved on to the
  // start of the next line) into runs that are parsed side by side: the
  // structure equals the one readText gives. Large files are read this way.
  bool readTextInParts(const QByteArray& text, const std::vector<qsizetype>& cuts);

  // A residue of DNA or RNA: DA, DC, DG, DT, A, C, G or U (blanks around ignored).
  static bool IsNucleotideResidue(const QString& name);
  // Some atom belongs to such a residue.
  bool holdsNucleotides() const;

  static PDBAtomRecord parseAtomRecord(const QString& line, int lineNumber);
  static PDBTerRecord parseTerRecord(const QString& line, int lineNumber);
  static PDBCONECTRecord parseConectRecord(const QString& line, int lineNumber);
  static PDBCRYST1Record parseCryst1Record(const QString& line, int lineNumber);

  static QString pdbField(const QString& line, int start, int end);
  static int pdbIntField(const QString& line, int start, int end, int defaultValue);
  static double pdbDoubleField(const QString& line, int start, int end, double defaultValue);

  void updateCoordinateTransform();
  void setBoundingSpace(double x, double y, double z);
  void cellBasis(double* ax, double* bx, double* by, double* cx, double* cy, double* cz) const;
  void pdbToFractionalCoordinates(double x, double y, double z, double& fx, double& fy, double& fz) const;
  PDBFractionalFrame fractionalFrame() const;
  void fractionalToPDBCoordinates(double fx, double fy, double fz, double& x, double& y, double& z) const;

  // Writer.
  bool save(const QString& path) const;
  // The whole file as save writes it.
  QByteArray toText() const;
  static QString cryst1RecordToLine(const PDBCRYST1Record& record);
  static QString atomRecordToLine(const PDBAtomRecord& record);
  static QString terRecordToLine(const PDBTerRecord& record);
  static QString conectRecordToLine(const PDBCONECTRecord& record);
  static QString fitField(QString text, int width, Qt::Alignment alignment);
  // The CRYST1 symbol of space group 1..230 as PDB files write it: the full
  // monoclinic symbol with b unique ("P 1 21/c 1"), "H" for a rhombohedral group
  // on hexagonal axes ("H -3 m") and "R" on rhombohedral axes; "P 1" outside 1..230.
  static QString spaceGroupSymbol(int number, bool hexagonalAxes);
  // The group (1..230) of a CRYST1 symbol: the short table symbols, the full
  // monoclinic form with b unique and the "H" lattice; 1 when none matches.
  static int spaceGroupNumber(const QString& symbol);
  static QString formatAtomName(const PDBAtomRecord& record);
};
