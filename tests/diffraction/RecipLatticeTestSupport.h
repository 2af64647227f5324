#pragma once
// Crystals of the diffraction tests: the common structures built through the
// crystal model's own space-group expansion.

#include <memory>
#include <vector>

#include "diffraction/TRecipLattice.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace difftest {

using crystaltest::Cell;
using crystaltest::Site;

inline Cell Cubic(double a) { return Cell{a, a, a, 90, 90, 90}; }

// Si (Fd-3m, origin 2), Cu and Al (Fm-3m), GaAs (F-43m), alpha-Fe (Im-3m), Mg (P6_3/mmc).
inline std::unique_ptr<TCrystal> Silicon(double B = 0) {
  return crystaltest::MakeCrystal(Cubic(5.4310), 227, {{14, 0.125, 0.125, 0.125, B}}, true);
}
inline std::unique_ptr<TCrystal> Fcc(int Z, double a, double B = 0) {
  return crystaltest::MakeCrystal(Cubic(a), 225, {{Z, 0, 0, 0, B}});
}
inline std::unique_ptr<TCrystal> GalliumArsenide() {
  return crystaltest::MakeCrystal(Cubic(5.65325), 216, {{31, 0, 0, 0, 0}, {33, 0.25, 0.25, 0.25, 0}});
}
inline std::unique_ptr<TCrystal> Iron() { return crystaltest::MakeCrystal(Cubic(2.8665), 229, {{26, 0, 0, 0, 0}}); }
inline std::unique_ptr<TCrystal> Magnesium() {
  return crystaltest::MakeCrystal(Cell{3.2094, 3.2094, 5.2108, 90, 90, 120}, 194,
                                  {{12, 1.0 / 3, 2.0 / 3, 0.25, 0}});
}
inline std::unique_ptr<TCrystal> PrimitiveCubic(double a, int Z = 29) {
  return crystaltest::MakeCrystal(Cubic(a), 1, {{Z, 0, 0, 0, 0}});
}

// |F| in A per cell from the lattice's potential.
inline double StructureFactor(TRecipLattice& lattice, int h, int k, int l) {
  return lattice.reflection(h, k, l).vg * lattice.mCellVolume / 47.874;
}

}  // namespace difftest
