#pragma once
// TCrystalStructureData: the line-oriented CIF reader that File > Open uses. It
// reads a CIF file (or CIF text in memory) without a dictionary, recognises the
// cell, space-group and formula tags and the atom-site and symmetry loops, settles
// the space group's operators when the file lists none, adds riding hydrogens,
// and builds a TCrystal through createCrystal.
//
// AtomSite, SymmetryOperation and UnitCell are the value records shared by the
// CIF readers, the hydrogen placement and the downloaded-structure record.
//
// Nothing here throws. A file that cannot be used leaves the record invalid with
// its reason in errorMessage(); createCrystal then shows that reason to the user
// (core/UserMessages.h) and returns null.
//
// Numbers are read in the C locale whatever the process locale says.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVector3D>

#include "core/TMatrix.h"

class TAtom;
class TCrystal;

// One atom site of a CIF file.
struct AtomSite {
  QString label;
  QString typeSymbol;  // as written; "INCOMPLETE_DATA" marks a row of "?" only
  double x = 0.0, y = 0.0, z = 0.0;  // fractional
  double occupancy = 1.0;
  int attachedHydrogens = 0;  // riding hydrogens to be calculated for the site
  QString calcFlag = QStringLiteral("d");  // "calc" marks a calculated hydrogen
  // Debye-Waller factor B in A^2 when the file gave B or U (B = 8 pi^2 U);
  // negative when it gave neither (the crystal then keeps its default).
  double debyeWaller = -1.0;
};

// Where each atom-site item lies in the rows of one loop (TCrystalStructureData.cpp).
struct AtomSiteColumns;

// One symmetry operation: point' = rotation . point + translation.
struct SymmetryOperation {
  QString operation;  // trimmed text, e.g. "-x+1/2,y,-z"
  double rotation[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  QVector3D translation{0, 0, 0};
};

struct UnitCell {
  double a = 0.0, b = 0.0, c = 0.0;              // Angstrom
  double alpha = 90.0, beta = 90.0, gamma = 90.0;  // degrees
  // Every edge and angle given (positive).
  bool IsComplete() const { return a > 0 && b > 0 && c > 0 && alpha > 0 && beta > 0 && gamma > 0; }
};

class TCrystalStructureData {
 public:
  // Most atom sites and symmetry operations a file may give; more refuse the file.
  static constexpr int kMaxAtomSites = 1000000;
  static constexpr int kMaxSymmetryOperations = 200;  // the crystal's operator slots
  static constexpr int kMaxOperationText = 63;        // characters of one operator slot
  // Most riding hydrogens placed on one site.
  static constexpr int kMaxAttachedHydrogens = 4;
  // Values no structure has, refused with their line: a cell edge longer than
  // this (Angstrom), a fractional coordinate farther from the origin than this
  // many cells, a Cartesian one farther than this (Angstrom).
  static constexpr double kLargestCellEdge = 100000.0;
  static constexpr double kFarthestFractional = 1000.0;
  static constexpr double kFarthestCartesian = 1000000.0;

  QString filePath;
  int spaceGroupNumber = 0;
  QString spaceGroupSymbol;
  QString chemicalFormula;
  int coordinateKind = 0;  // 0 fractional, 1 Cartesian atom-site coordinates
  TMatrix fractionalTransform;
  UnitCell unitCell;
  QList<AtomSite> basisAtoms;
  QList<AtomSite> attachedAtoms;
  QList<AtomSite> allAtoms;
  QList<SymmetryOperation> symmetryOperations;
  QDateTime creationTime;
  QStringList cifLines;
  // Of a file of several data blocks: the names (after "data_") of the blocks
  // that list atom sites, in file order, and of those that do not; empty for a
  // file of one block. Only the structure block `structureBlock` is read.
  QStringList structureBlocks;
  QStringList otherBlocks;
  int structureBlock = 0;
  // The file's audit, publication, journal, citation and database items,
  // verbatim (formats/CifDescriptiveItems.h); a crystal written as CIF keeps them.
  QString descriptiveItems;

  // An empty record with the creation time set to now.
  TCrystalStructureData();
  // Reads the file; on success fills filePath, allAtoms and the hydrogen sites.
  explicit TCrystalStructureData(const QString& path);
  // Reads structure `block` of the file: the block-th data block that lists
  // atom sites (0 the first), as structureBlocks names them.
  TCrystalStructureData(const QString& path, int block);
  // Reads CIF text held in memory; `name` stands for the file in messages.
  TCrystalStructureData(const QByteArray& text, const QString& name);
  TCrystalStructureData(const TCrystalStructureData& other);
  TCrystalStructureData& operator=(const TCrystalStructureData& other);
  ~TCrystalStructureData();

  void clear();
  bool parseCIFFile(const QString& path);
  bool parseCIFText(const QByteArray& text);
  AtomSite parseAtomSite(const QStringList& headers, const QStringList& values);

  bool isValid() const;
  bool hasUnitCell() const;
  bool hasAtoms() const;
  bool hasSymmetryOperations() const;
  // Why the last parse failed (empty after a successful one).
  QString errorMessage() const { return lastError; }
  // Labels of sites whose element could not be recognised (skipped by createCrystal).
  QStringList unknownElementLabels() const;

  // Symmetry-operation text.
  static QString parseSymmetryFromLoop(const QStringList& headers, const QStringList& values);
  static bool isValidSymmetryOperation(const QString& text);
  static SymmetryOperation parseSymmetryOperation(const QString& text);
  static double parseFraction(const QString& text);

  // Space group, formula and element symbols.
  void parseSpaceGroup();
  void parseChemicalFormula();
  void setSpaceGroupNumber(int number) { spaceGroupNumber = number; }
  void setSpaceGroupSymbol(const QString& symbol) { spaceGroupSymbol = symbol; }
  QStringList getAtomTypes() const;
  QStringList getAttachedAtomTypes() const;
  int getAtomCountByType(const QString& symbol) const;
  // The element symbol at the start of a label or type symbol (case counts:
  // "Fe1" Fe, "O12" O, "CA1" C); empty when none is recognised.
  QString extractElementSymbol(const QString& text) const;
  QString getChemicalFormula() const;
  QString getCrystalSystem() const;
  QString getSpaceGroupInfo() const;
  QString getStructureSummary() const;
  void printStructureInfo() const;
  static QStringList extractChemicalSymbolAndTag(const QString& label);
  static QString extractElementTag(const QString& label);
  int getAtomicNumber(const QString& symbol) const;
  double getAtomicRadius(const QString& symbol) const;
  void setAtomColor(TAtom& atom, const QString& symbol) const;

  // Crystal creation.
  void setBasisAtoms(const QList<AtomSite>& sites);
  void setAttachedAtoms(const QList<AtomSite>& sites);
  QList<AtomSite> findAllAttachedAtoms();
  QList<AtomSite> calculateAttachedHydrogens();
  QList<AtomSite> calculateCalcAttachedAtoms();
  QList<AtomSite> calculateGeometryBasedAtoms();
  QList<AtomSite> calculateDisorderAtoms();
  // A new crystal owned by the caller, or null (the reason shown to the user).
  // Defined by the crystal library (crystal/TCrystalFromCifData.cpp).
  TCrystal* createCrystal() const;

  // The atomic number (1..92) of a site's type symbol, or -1 when the symbol
  // names no element: the explicit symbol ignoring case ("CA" Ca, "O2-" O), a
  // two-letter symbol of no known element ("Np", "Du") never falling back to its
  // first letter.
  static int AtomicNumberOfTypeSymbol(const QString& typeSymbol);

 private:
  // The tag pass and completion over cifLines.
  bool parseKeptLines();
  void keepStructureBlock();
  // False (the reason in lastError) when the file names a space group that is
  // not known and gives neither its operations nor its number.
  bool settleSpaceGroup();
  bool fail(const QString& reason);
  // The value of the tag on kept line i: the rest of the line or, for a tag
  // alone, the next line unless that is a tag, a loop or a block.
  static QString tagValue(const QStringList& lines, int i);
  void finishConstruction();
  // The 1-based line of the file that kept line `kept` came from.
  int fileLineNumber(int kept) const;
  // One atom-site row against the columns resolved once for its loop.
  AtomSite parseAtomRow(const AtomSiteColumns& columns, const QStringView* values, qsizetype count);

  QString hallSymbol;           // _space_group_name_Hall as read
  QString settingCode;          // ":2", ":1", ":H", ":R" from the H-M symbol or coordinate-system code
  bool numberFromFile = false;  // the file gave a readable IT number
  QString lastError;
  QList<int> lineNumbers;  // file line of each entry of cifLines
  int symbolLine = -1;      // kept line of the H-M symbol read last
  // Set by parseAtomRow: why the row's numbers place no atom (empty: they do).
  QString rowFault;
};
