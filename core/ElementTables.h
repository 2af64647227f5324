#pragma once
// Storage of the element tables, indexed by atomic number Z at entry Z - 1.
// chemsymb is constant (the element symbols H..Lr); gCovRad and gColors are
// zero until the element-table loader of formats/ (LoadAtomData) fills them.
// The look-up functions (atomno, IsChemicalSymbol, ...) live in formats/.

#include "core/RGBColor.h"

inline constexpr int kElementSymbolCount = 103;  // H (Z = 1) .. Lr (Z = 103)
inline constexpr int kElementTableSize = 104;    // entries of gCovRad and gColors

extern const char* const chemsymb[kElementSymbolCount];
extern float gCovRad[kElementTableSize];         // covalent radius in Angstrom
extern RGBColorF gColors[kElementTableSize];     // display colour, 0..65535 scale

// The symbol of atomic number z, or nullptr when z is outside 1..kElementSymbolCount
// (so an atomno() answer of -1 can never index before the table).
inline const char* ElementSymbol(int z) {
  return (z >= 1 && z <= kElementSymbolCount) ? chemsymb[z - 1] : nullptr;
}
