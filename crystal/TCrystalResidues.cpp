// TCrystal: what the PDB records it keeps say about its residues.


#include "crystal/TCrystal.h"
#include "formats/PDBStructure.h"

bool TCrystal::HoldsNucleotides() const { return pdbStructure && pdbStructure->holdsNucleotides(); }
