#pragma once
// The copies that close a box on its far faces: an atom with zero coordinates
// lies on near faces, and each zero may also be the box size along its axis
// (A, B, C). Calls add(x, y, z) for every copy other than the atom itself, in
// the fixed order the views and the surface list share.

template <class Add>
void ForEachFarFaceCopy(double x, double y, double z, double A, double B, double C, Add add) {
  const bool x0 = x == 0, y0 = y == 0, z0 = z == 0;
  if (x0 && !y0 && !z0) {
    add(A, y, z);
  } else if (y0 && !x0 && !z0) {
    add(x, B, z);
  } else if (z0 && !x0 && !y0) {
    add(x, y, C);
  } else if (x0 && y0 && !z0) {
    add(A, 0, z);
    add(0, B, z);
    add(A, B, z);
  } else if (y0 && z0 && !x0) {
    add(x, B, 0);
    add(x, B, C);
    add(x, 0, C);
  } else if (x0 && z0 && !y0) {
    add(A, y, 0);
    add(0, y, C);
    add(A, y, C);
  } else if (x0 && y0 && z0) {
    add(A, 0, 0);
    add(A, B, 0);
    add(0, B, 0);
    add(0, 0, C);
    add(A, 0, C);
    add(0, B, C);
    add(A, B, C);
  }
}
