/*
 * Holds one crystal structure and derives element lists, counts, a formula and text summaries from
 * it. Basis and attached atoms are the source lists; allAtoms is their concatenation and is
 * rebuilt by each setter and adder, so code that edits a source list directly must call
 * updateAllAtomsList afterwards. Element queries pass type symbols through extractElementSymbol,
 * so charges do not split an element. The static lookups at the end supply atomic numbers, radii
 * and colours, with fallbacks for unknown symbols.
 */
#include "formats/CrystalStructureData.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>
#include <map>

#include "core/TAtom.h"

CrystalStructureData::CrystalStructureData() {
  clear();
  creationTime = QDateTime::currentDateTime();
}

// Leaves creationTime alone, so a cleared and refilled object keeps the time at which it was
// constructed.
void CrystalStructureData::clear() {
  unitCell = UnitCell();
  basisAtoms.clear();
  attachedAtoms.clear();
  allAtoms.clear();
  symmetryOperations.clear();
  filePath.clear();
  spaceGroupSymbol.clear();
  chemicalFormula.clear();
  spaceGroupNumber = 0;
}

bool CrystalStructureData::hasUnitCell() const { return unitCell.IsComplete(); }

void CrystalStructureData::setBasisAtoms(const QList<AtomSite>& sites) {
  basisAtoms = sites;
  updateAllAtomsList();
}

void CrystalStructureData::setAttachedAtoms(const QList<AtomSite>& sites) {
  attachedAtoms = sites;
  updateAllAtomsList();
}

// Each call copies both lists again, so a large set of atoms is better passed once through
// setBasisAtoms.
void CrystalStructureData::addBasisAtom(const AtomSite& site) {
  basisAtoms.append(site);
  updateAllAtomsList();
}

void CrystalStructureData::addAttachedAtom(const AtomSite& site) {
  attachedAtoms.append(site);
  updateAllAtomsList();
}

void CrystalStructureData::updateAllAtomsList() { allAtoms = basisAtoms + attachedAtoms; }

QString CrystalStructureData::extractElementSymbol(const QString& typeSymbol) {
  // Removes charges and numbering: "Fe3+" becomes "Fe" and "O2-" becomes "O". Letter case is kept.
  static const QRegularExpression digitsAndSigns(QStringLiteral("[0-9+-]"));
  return QString(typeSymbol).remove(digitsAndSigns);
}

QStringList CrystalStructureData::ElementsOf(const QList<AtomSite>& sites) {
  QStringList out;
  for (const AtomSite& site : sites) {
    const QString element = extractElementSymbol(site.typeSymbol);
    if (!out.contains(element)) out.append(element);
  }
  out.sort(Qt::CaseSensitive);
  return out;
}

QStringList CrystalStructureData::getAtomTypes() const { return ElementsOf(allAtoms); }

QStringList CrystalStructureData::getAttachedAtomTypes() const { return ElementsOf(attachedAtoms); }

int CrystalStructureData::getAtomCountByType(const QString& element) const {
  int n = 0;
  for (const AtomSite& site : allAtoms)
    if (extractElementSymbol(site.typeSymbol) == element) ++n;
  return n;
}

QString CrystalStructureData::getChemicalFormula() const {
  std::map<QString, long> totals;  // QString orders case-sensitively
  // Occupancy is rounded per site before summing, with halves going away from zero, so two sites
  // of 0.5 count as 2. Attached atoms do not enter the formula.
  for (const AtomSite& site : basisAtoms) totals[extractElementSymbol(site.typeSymbol)] += std::lround(site.occupancy);
  QString out;
  // Elements come out in map order and a count of 1 is not written: one Si and two O give "O2Si".
  for (const auto& [element, total] : totals) out += total > 1 ? element + QString::number(total) : element;
  return out;
}

QString CrystalStructureData::getCrystalSystem() const {
  // The line reader classifies a cell by the same rules.
  TCrystalStructureData cell;
  cell.unitCell = unitCell;
  return cell.getCrystalSystem();
}

QString CrystalStructureData::getSpaceGroupInfo() const {
  if (symmetryOperations.isEmpty()) return QStringLiteral("P1");
  return QStringLiteral("Space group with %1 operations").arg(symmetryOperations.size());
}

QString CrystalStructureData::getStructureSummary() const {
  return QStringLiteral("%1 (%2 system): %3 basis + %4 attached = %5 total atoms, %6 symmetry ops")
      .arg(getChemicalFormula(), getCrystalSystem())
      .arg(basisAtoms.size())
      .arg(attachedAtoms.size())
      .arg(allAtoms.size())
      .arg(symmetryOperations.size());
}

void CrystalStructureData::printStructureInfo() const {
  // Prints nothing at all when there are no attached atoms.
  if (attachedAtoms.isEmpty()) return;
  qDebug().noquote() << "Attached Atom Types:" << getAttachedAtomTypes().join(QStringLiteral(", "));
}

namespace {

struct ElementEntry {
  const char* symbol;
  int number;
  double radius;  // 0: not in the radius table
};

const ElementEntry kElements[] = {
    {"H", 1, 0.32},  {"He", 2, 0},    {"Li", 3, 0},    {"Be", 4, 0},    {"B", 5, 0},     {"C", 6, 0.77},
    {"N", 7, 0.75},  {"O", 8, 0.73},  {"F", 9, 0},     {"Ne", 10, 0},   {"Na", 11, 0},   {"Mg", 12, 1.6},
    {"Al", 13, 1.43}, {"Si", 14, 1.18}, {"P", 15, 0},   {"S", 16, 1.02}, {"Cl", 17, 0.99}, {"Ar", 18, 0},
    {"K", 19, 2.35}, {"Ca", 20, 1.97}, {"Fe", 26, 1.26}, {"Cu", 29, 0},  {"Zn", 30, 0},
};

// The match is exact and case-sensitive, so symbols must already be free of charges and digits;
// "FE" or "Fe3+" returns null.
const ElementEntry* FindElement(const QString& symbol) {
  for (const ElementEntry& e : kElements)
    if (symbol == QLatin1String(e.symbol)) return &e;
  return nullptr;
}

}  // namespace

int CrystalStructureData::getAtomicNumber(const QString& symbol) {
  const ElementEntry* e = FindElement(symbol);
  // An unknown symbol yields 1, the same value as hydrogen, so the result cannot be used to test
  // whether an element is known.
  return e ? e->number : 1;
}

double CrystalStructureData::getAtomicRadius(const QString& symbol) {
  const ElementEntry* e = FindElement(symbol);
  // Covers two cases with 1.0: a symbol missing from the table, and one listed with radius 0, such
  // as "Cu".
  return e && e->radius > 0 ? e->radius : 1.0;
}

void CrystalStructureData::setAtomColor(TAtom& atom, const QString& symbol) {
  // Mid-grey on a 0..65535 scale, kept for symbols without a colour below. Hydrogen's 52428 is 80
  // percent of full scale and carbon's 13107 is 20 percent.
  float v[3] = {32767.5f, 32767.5f, 32767.5f};
  if (symbol == QLatin1String("H")) v[0] = v[1] = v[2] = 52428;
  else if (symbol == QLatin1String("C")) v[0] = v[1] = v[2] = 13107;
  else if (symbol == QLatin1String("O")) v[0] = 65535, v[1] = v[2] = 0;
  else if (symbol == QLatin1String("N")) v[0] = v[1] = 0, v[2] = 65535;
  atom.color.red = v[0];
  atom.color.green = v[1];
  atom.color.blue = v[2];
}
