// TCrystal from the unit-cell box that the user defined on a crystal, interface
// or cross-section view: its cell, and its atoms (already fractional in that
// cell) without the copies that the box holds twice on its base plane.

#include <cstring>
#include <set>
#include <tuple>

#include "crystal/TCrystal.h"
#include "crystal/TUnitCell.h"

TCrystal::TCrystal(TUnitCell* cell) : TCrystal() {
  StartFromNothing();

  TAtom* boxAtoms = cell ? cell->atoms : nullptr;
  const long count = boxAtoms && cell->atomCount > 0 ? static_cast<long>(cell->atomCount) : 0;
  if (cell) {
    a = cell->a, b = cell->b, c = cell->c;
    alpha = cell->alpha, beta = cell->beta, gamma = cell->gamma;  // degrees until the completion
  }
  viewExtent[0] = static_cast<float>(a);
  viewExtent[1] = static_cast<float>(b);
  viewExtent[2] = static_cast<float>(c);

  // The box takes in the atoms of its base plane and of the plane above it that
  // the view shows as the same site; on the base plane the later copy of an
  // element at the same x, y goes (marked in the box too, so it stays out).
  std::set<std::tuple<double, double, int>> onBasePlane;
  for (long i = 0; i < count; ++i) {
    TAtom& atom = boxAtoms[i];
    if (atom.z != 0.0) continue;
    if (!onBasePlane.emplace(atom.x, atom.y, atom.atomicNumber).second) atom.occupancy = 0;
  }

  long kept = 0;
  for (long i = 0; i < count; ++i)
    if (boxAtoms[i].occupancy > 0) ++kept;
  if (kept > 0) {
    basisAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(kept));
    long next = 0;
    for (long i = 0; i < count; ++i) {
      if (!(boxAtoms[i].occupancy > 0)) continue;
      TAtom& copy = basisAtoms[next++];
      copy = boxAtoms[i];
      copy.drawingState = kDrawNormal;
    }
  }
  numBasisAtoms = kept;

  spaceGroup = 1;
  numSymops = 1;
  std::strcpy(symopTexts[0], "x,y,z");
  CompleteFromSource(kIdentityRotation | kStartsModified);
}
