// TCrystal from a loose array of atoms in Cartesian coordinates (the output of
// the nanostructure builders): an orthogonal P1 cell that is the atoms' bounding
// box widened by 2 A on every side.

#include <algorithm>
#include <cstring>

#include "core/ElementTables.h"
#include "crystal/TCrystal.h"

namespace {

constexpr float kBoxMargin = 2.0f;  // Angstrom on each side

}  // namespace

TCrystal::TCrystal(TAtom* atoms, long count) : TCrystal() {
  StartFromNothing();

  if (!atoms || count <= 0) {
    // Nothing to box: the default 4 A cell, no atoms.
    delete[] atoms;
    count = 0;
    atoms = nullptr;
  }
  // The box in single precision, as the builders' coordinates are; the
  // positions become fractional in place.
  float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
  for (long i = 0; i < count; ++i) {
    const float p[3] = {static_cast<float>(atoms[i].x), static_cast<float>(atoms[i].y), static_cast<float>(atoms[i].z)};
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], p[axis]);
      hi[axis] = std::max(hi[axis], p[axis]);
    }
  }
  if (count > 0) {
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] -= kBoxMargin;
      hi[axis] += kBoxMargin;
    }
    a = hi[0] - lo[0];
    b = hi[1] - lo[1];
    c = hi[2] - lo[2];
  }
  alpha = beta = gamma = 90.0;  // degrees until the completion
  viewExtent[0] = static_cast<float>(a);
  viewExtent[1] = static_cast<float>(b);
  viewExtent[2] = static_cast<float>(c);
  for (long i = 0; i < count; ++i) {
    TAtom& atom = atoms[i];
    atom.x = (atom.x - lo[0]) / a;
    atom.y = (atom.y - lo[1]) / b;
    atom.z = (atom.z - lo[2]) / c;
    // The element's own symbol, radius and colour, whatever the builder set.
    const int z = atom.atomicNumber >= 1 && atom.atomicNumber <= kElementSymbolCount ? atom.atomicNumber : 29;
    atom.atomicNumber = static_cast<int16_t>(z);
    atom.symbol = ElementSymbol(z);
    atom.radius = gCovRad[z - 1];
    atom.color = gColors[z - 1];
  }
  basisAtoms.reset(atoms);
  numBasisAtoms = count;

  spaceGroup = 1;
  numSymops = 1;
  std::strcpy(symopTexts[0], "x,y,z");
  CompleteFromSource(kIdentityRotation | kStartsModified | kNoBonds);
}
