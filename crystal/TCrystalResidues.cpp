// TCrystal: what the PDB records it keeps say about its residues.

#include <QSet>
#include <atomic>
#include <utility>

#include "core/Parts.h"
#include "crystal/TCrystal.h"
#include "formats/PDBStructure.h"

bool TCrystal::HoldsNucleotides() const {
  if (!pdbStructure) return false;
  static const QSet<QString> kNucleotides = {"DA", "DC", "DG", "DT", "A", "C", "G", "U"};
  const QList<PDBAtomRecord>& atoms = std::as_const(pdbStructure->atoms);
  const long n = static_cast<long>(atoms.size());
  // A large entry in consecutive parts, one per core; any part that meets a
  // nucleotide answers for all.
  const int parts = PartsFor(n, 20000);
  std::atomic<bool> found{false};
  RunParts(parts, [&](int part) {
    // The atoms of a residue follow each other: each run of one name is looked up once.
    const QString* previous = nullptr;
    for (long i = PartBegin(n, parts, part), last = PartBegin(n, parts, part + 1); i < last; ++i) {
      const PDBAtomRecord& atom = atoms[i];
      if (previous && atom.resName == *previous) continue;
      previous = &atom.resName;
      if (kNucleotides.contains(atom.resName.trimmed())) {
        found = true;
        return;
      }
      if ((i & 1023) == 0 && found) return;
    }
  });
  return found;
}
