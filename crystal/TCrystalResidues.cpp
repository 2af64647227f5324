// TCrystal: what the PDB records it keeps say about its residues.

#include <QSet>
#include <utility>

#include "crystal/TCrystal.h"
#include "formats/PDBStructure.h"

bool TCrystal::HoldsNucleotides() const {
  if (!pdbStructure) return false;
  static const QSet<QString> kNucleotides = {"DA", "DC", "DG", "DT", "A", "C", "G", "U"};
  // The atoms of a residue follow each other: each run of one name is looked up once.
  const QString* previous = nullptr;
  for (const PDBAtomRecord& atom : std::as_const(pdbStructure->atoms)) {
    if (previous && atom.resName == *previous) continue;
    previous = &atom.resName;
    if (kNucleotides.contains(atom.resName.trimmed())) return true;
  }
  return false;
}
