#pragma once
// CrystalStructureData: a crystal structure downloaded by the structure
// database search: cell, basis sites, calculated hydrogen sites, operations,
// space group, the file's formula text and the source file, with the derived
// texts of the result table and the log.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "formats/TCrystalStructureData.h"

class TAtom;
class TCrystal;

class CrystalStructureData {
 public:
  UnitCell unitCell;
  QList<AtomSite> basisAtoms;
  QList<AtomSite> attachedAtoms;
  QList<AtomSite> allAtoms;  // basisAtoms then attachedAtoms; kept by the setters
  QList<SymmetryOperation> symmetryOperations;
  QString filePath;
  QDateTime creationTime;
  int spaceGroupNumber = 0;
  QString spaceGroupSymbol;
  QString chemicalFormula;  // as the file states it

  CrystalStructureData();
  CrystalStructureData(const CrystalStructureData&) = default;
  CrystalStructureData& operator=(const CrystalStructureData&) = default;

  // Cell 0, 0, 0 / 90, 90, 90, lists and texts emptied, group 0; the creation
  // time stays.
  void clear();

  bool isValid() const { return hasUnitCell() && hasAtoms() && hasSymmetryOperations(); }
  bool hasUnitCell() const;
  bool hasAtoms() const { return !basisAtoms.isEmpty(); }
  bool hasSymmetryOperations() const { return !symmetryOperations.isEmpty(); }

  void setUnitCell(const UnitCell& cell) { unitCell = cell; }
  void setSymmetryOperations(const QList<SymmetryOperation>& operations) { symmetryOperations = operations; }
  void setSpaceGroupNumber(int number) { spaceGroupNumber = number; }
  void setSpaceGroupSymbol(const QString& symbol) { spaceGroupSymbol = symbol; }
  void setBasisAtoms(const QList<AtomSite>& sites);
  void setAttachedAtoms(const QList<AtomSite>& sites);
  void addBasisAtom(const AtomSite& site);
  void addAttachedAtom(const AtomSite& site);
  void addSymmetryOperation(const SymmetryOperation& operation) { symmetryOperations.append(operation); }
  void updateAllAtomsList();

  // The type symbol without digits and signs ("Fe3+" -> "Fe").
  static QString extractElementSymbol(const QString& typeSymbol);
  QStringList getAtomTypes() const;
  QStringList getAttachedAtomTypes() const;
  int getAtomCountByType(const QString& element) const;
  // Elements of the basis sites in order with their rounded occupancies ("CaO3Ti").
  QString getChemicalFormula() const;
  QString getCrystalSystem() const;
  QString getSpaceGroupInfo() const;
  QString getStructureSummary() const;
  void printStructureInfo() const;

  // The record's own small element tables (exact symbols): atomic number, 1
  // for others; radius in A, 1.0 for others; display colour.
  static int getAtomicNumber(const QString& symbol);
  static double getAtomicRadius(const QString& symbol);
  static void setAtomColor(TAtom& atom, const QString& symbol);

  // A new crystal (owned by the caller) from a valid record; null otherwise.
  // Built by the crystal model (crystal/TCrystalFromRecord.cpp).
  TCrystal* createCrystal() const;

 private:
  static QStringList ElementsOf(const QList<AtomSite>& sites);
};
