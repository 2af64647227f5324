#pragma once
// The settings of the Draw Crystal dialog that a crystal window keeps between
// two uses of the dialog: viewing direction, cells to draw and the crystal plane.

#include "core/TVector.h"

struct CrystalViewRecord {
  bool useFourIndex = false;   // the direction is shown in 4-index notation
  bool hexagonalAxes = false;  // the crystal is on hexagonal axes: the dialog offers 4 indices
  TVector direction{0, 0, 1};   // 3-index form: u, v, w (or h, k, l)
  TVector direction4{0, 0, 1};  // 4-index form: x = U, y = V, z = W, t = T
  short cellsA = 1, cellsB = 1, cellsC = 1;
  bool directionIsHKL = false;  // the direction is typed as a plane normal
  bool showPlane = false;
  TVector planeIndices{1, 0, 0};  // h, k, l
  bool hideAtomsInside = false;
  bool hideAtomsOutside = false;
  double planeDistance = 0;  // travels with the plane; the dialog does not show it
};
