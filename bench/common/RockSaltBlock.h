#pragma once
// The drawing benchmarks' scene: a rock-salt block of about n atoms with its
// bonds, down [112] or turned 7 degrees off it about x (no lattice row along
// the view then), shown in `window`.

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ElementTables.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"

inline TAtom RockSaltAtom(int z, double x, double y, double zc) {
  TAtom atom;
  atom.atomicNumber = static_cast<int16_t>(z);
  atom.symbol = ElementSymbol(z);
  atom.x = x;
  atom.y = y;
  atom.z = zc;
  atom.radius = 1.0;
  return atom;
}

inline std::unique_ptr<TCrystal> RockSaltBlock(long n, QWidget* window, bool openGL, bool turned) {
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = 5.64;
  const TAtom basis[2] = {RockSaltAtom(11, 0, 0, 0), RockSaltAtom(17, 0.5, 0.5, 0.5)};
  crystal->SetBasisAtoms(basis, 2);
  crystal->SetAtomTypes();
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetSpacegroup(225, false);
  const short cells = static_cast<short>(std::max(1L, std::lround(std::cbrt(n / 8.0))));
  crystal->CreateView(cells, cells, cells);
  crystal->zoneAxis = TVector(1, 1, 2, 0);
  crystal->SetWindow(window);
  if (openGL) crystal->setUseOpenGL(true);
  if (turned) {
    crystal->SetDisRotMatrix(kRotXAxis, static_cast<float>(7 * Pi / 180));
    crystal->RebuildViewMatrix();
  }
  crystal->UpdateViewAtoms();
  crystal->showBonds = true;
  crystal->CreateBonds();
  return crystal;
}
