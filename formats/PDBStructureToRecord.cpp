// TStrandelDataRec from a PDB structure: the CRYST1 cell (or the box about the
// atoms), its space group, the identity as the only operator text, and one atom
// per ATOM/HETATM record in fractional coordinates.

#include <cstring>
#include <vector>

#include "core/ElementTables.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"

namespace {

// The element text of an atom record: the element column, else the name by the
// PDB naming rules; "C" when nothing names an element.
QString ElementText(const PDBAtomRecord& r) {
  const QString element = r.element.trimmed();
  if (!element.isEmpty()) return element;
  const QString name = r.name.trimmed();
  if (name.isEmpty()) return "C";
  // A one-letter element sits in column 14 behind a blank.
  if (r.rawName.size() == 4 && r.rawName[0].isSpace() && IsChemicalSymbol(name.left(1))) return name.left(1);
  QString letters;
  for (QChar ch : name)
    if (ch.isLetter()) letters += ch;
  if (letters.isEmpty()) return "C";
  if (letters.size() >= 2) {
    QString two = QString(letters[0].toUpper()) + letters[1].toLower();
    if (IsChemicalSymbol(two)) return two;
  }
  QString one(letters[0].toUpper());
  return IsChemicalSymbol(one) ? one : QStringLiteral("C");
}

}  // namespace

TStrandelDataRec::TStrandelDataRec(PDBStructure* structure) {
  Initialize();
  if (!structure || structure->atoms.isEmpty()) {
    valid = false;
    PutMessage("The PDB file holds no ATOM or HETATM records.");
    return;
  }
  std::strcpy(title, "PDB Structure File");
  spaceGroup = 1;
  symmetryOperatorCount = 1;
  std::strcpy(symmetryOperators[0], "x,y,z");

  structure->updateCoordinateTransform();
  if (!structure->cellValid) {
    valid = false;
    PutMessage("The CRYST1 cell of the PDB file has an edge of zero or less.");
    return;
  }
  a = static_cast<float>(structure->cellA);
  b = static_cast<float>(structure->cellB);
  c = static_cast<float>(structure->cellC);
  alpha = static_cast<float>(structure->cellAlpha);
  beta = static_cast<float>(structure->cellBeta);
  gamma = static_cast<float>(structure->cellGamma);
  if (structure->hasCryst1 && structure->cryst1.present && !structure->cryst1.sGroup.isEmpty())
    spaceGroup = static_cast<int16_t>(PDBStructure::spaceGroupNumber(structure->cryst1.sGroup));

  const int n = static_cast<int>(structure->atoms.size());
  AllocateAtoms(n);
  for (int j = 0; j < n; ++j) {
    const PDBAtomRecord& r = structure->atoms[j];
    TAtom& atom = atoms[j];
    const QString element = ElementText(r);
    int Z = atomno(element.toLatin1().constData());
    if (Z < 1) Z = atomno("C");
    atom.atomicNumber = static_cast<int16_t>(Z);
    atom.symbol = ElementSymbol(Z);
    atom.occupancy = r.occupancy;
    atom.debyeWaller = r.tempFactor == 0.0 ? 0.5 : r.tempFactor;
    atom.debyeWallerGiven = r.tempFactor != 0.0;
    atom.basisIndex = j;  // its record, where the PDB writer puts it back
    QString tag;
    const QString name = r.name.trimmed();
    if (r.element.trimmed().isEmpty() && name.startsWith(element, Qt::CaseInsensitive)) tag = name.mid(element.size());
    atom.SetName(tag.left(4).toLatin1().constData());
    structure->pdbToFractionalCoordinates(r.x, r.y, r.z, atom.x, atom.y, atom.z);
    SetCovalentRadiusAndColor(&atom);
  }
  // Types: the same element and Debye-Waller factor share a number, in order of
  // first appearance; the atoms keep the order of their records.
  atomTypeCount = static_cast<int16_t>(NumberAtomTypes(atoms, n));
  valid = true;
}
