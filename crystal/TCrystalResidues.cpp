// TCrystal: what the PDB records it keeps say about its residues.

#include <QSet>

#include "crystal/TCrystal.h"
#include "formats/PDBStructure.h"

bool TCrystal::HoldsNucleotides() const {
  if (!pdbStructure) return false;
  static const QSet<QString> kNucleotides = {"DA", "DC", "DG", "DT", "A", "C", "G", "U"};
  for (const PDBAtomRecord& atom : pdbStructure->atoms)
    if (kNucleotides.contains(atom.resName.trimmed())) return true;
  return false;
}
