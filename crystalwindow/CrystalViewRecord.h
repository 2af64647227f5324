#pragma once
// The settings of the Draw Crystal dialog that a crystal window keeps between
// two uses of the dialog: viewing direction, cells to draw and the crystal plane.

#include "core/TVector.h"

struct CrystalViewRecord {
  bool fourIndex = false;  // the direction is shown in 4-index notation
  bool hexagonal = false;  // the crystal is hexagonal: the dialog offers 4 indices
  TVector direction{0, 0, 1};   // 3-index form
  TVector direction4{0, 0, 1};  // 4-index form of the same direction
  short na = 1, nb = 1, nc = 1;
  bool hkl = false;  // the direction is typed as a plane normal
  bool showPlane = false;
  double planeH = 1, planeK = 0, planeL = 0, planeDistance = 0;
  bool hideInside = false, hideOutside = false;
};
