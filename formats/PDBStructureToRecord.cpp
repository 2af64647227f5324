// TStrandelDataRec from a PDB structure: the CRYST1 cell (or the box about the
// atoms), its space group, the identity as the only operator text, and one atom
// per ATOM/HETATM record in fractional coordinates.

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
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

// What the naming fields of an atom record give: its atomic number and tag.
struct Naming {
  int16_t atomicNumber;
  char tag[5];
};

Naming NamingOf(const PDBAtomRecord& r) {
  const QString element = ElementText(r);
  int Z = atomno(element.toLatin1().constData());
  if (Z < 1) Z = atomno("C");
  QString tag;
  const QString name = r.name.trimmed();
  if (r.element.trimmed().isEmpty() && name.startsWith(element, Qt::CaseInsensitive)) tag = name.mid(element.size());
  Naming naming{static_cast<int16_t>(Z), {}};
  const QByteArray latin = tag.left(4).toLatin1();
  std::strncpy(naming.tag, latin.constData(), sizeof naming.tag - 1);
  return naming;
}

// A protein names its atoms with a few dozen combinations of element, name and
// name field: each combination is worked out once. Fields longer than a PDB
// line gives them are worked out every time.
class NamingCache {
 public:
  Naming Of(const PDBAtomRecord& r) {
    Key key{};
    if (!Pack(r, key)) return NamingOf(r);
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
    const Naming naming = NamingOf(r);
    known_.emplace(key, naming);
    return naming;
  }

 private:
  // The three texts one after the other, each behind its length.
  using Key = std::array<char16_t, 16>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = 1469598103934665603ull;
      for (char16_t c : k) h = (h ^ c) * 1099511628211ull;
      return h;
    }
  };
  static bool Put(const QString& text, Key& key, std::size_t& at, std::size_t longest) {
    if (static_cast<std::size_t>(text.size()) > longest) return false;
    key[at++] = static_cast<char16_t>(text.size());
    for (QChar ch : text) key[at++] = ch.unicode();
    return true;
  }
  static bool Pack(const PDBAtomRecord& r, Key& key) {
    std::size_t at = 0;
    return Put(r.element, key, at, 3) && Put(r.name, key, at, 4) && Put(r.rawName, key, at, 4);
  }
  std::unordered_map<Key, Naming, KeyHash> known_;
};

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

  const QList<PDBAtomRecord>& records = std::as_const(structure->atoms);
  const int n = static_cast<int>(records.size());
  AllocateAtoms(n);
  NamingCache namings;
  // Radius and colour follow from the element alone: looked up once for each.
  std::array<int8_t, 128> looked{};
  std::array<TAtom, 128> byElement;
  const PDBFractionalFrame frame = structure->fractionalFrame();
  for (int j = 0; j < n; ++j) {
    const PDBAtomRecord& r = records[j];
    TAtom& atom = atoms[j];
    const Naming naming = namings.Of(r);
    const int Z = naming.atomicNumber;
    atom.atomicNumber = static_cast<int16_t>(Z);
    atom.symbol = ElementSymbol(Z);
    atom.occupancy = r.occupancy;
    atom.debyeWaller = r.tempFactor == 0.0 ? 0.5 : r.tempFactor;
    atom.debyeWallerGiven = r.tempFactor != 0.0;
    atom.basisIndex = j;  // its record, where the PDB writer puts it back
    atom.SetName(naming.tag);
    frame.toFractional(r.x, r.y, r.z, atom.x, atom.y, atom.z);
    if (Z >= 0 && Z < static_cast<int>(looked.size())) {
      TAtom& known = byElement[static_cast<size_t>(Z)];
      if (!looked[static_cast<size_t>(Z)]) {
        known.atomicNumber = atom.atomicNumber;
        known.symbol = atom.symbol;
        SetCovalentRadiusAndColor(&known);
        looked[static_cast<size_t>(Z)] = 1;
      }
      atom.radius = known.radius;
      atom.color = known.color;
    } else {
      SetCovalentRadiusAndColor(&atom);
    }
  }
  // Types: the same element and Debye-Waller factor share a number, in order of
  // first appearance; the atoms keep the order of their records.
  atomTypeCount = static_cast<int16_t>(NumberAtomTypes(atoms, n));
  valid = true;
}
