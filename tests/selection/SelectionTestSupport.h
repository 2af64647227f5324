#pragma once
// Helpers of the selection tests.

#include "core/Geometry.h"

namespace selectiontest {

// The box lo..hi with the corner numbering of the cuboids (corners 0 to 3 the
// front face, corner i + 4 behind corner i).
inline FVolume Box(FPoint3D lo, FPoint3D hi) {
  FVolume v;
  const double xs[4] = {lo.x, hi.x, hi.x, lo.x}, ys[4] = {lo.y, lo.y, hi.y, hi.y};
  for (int k = 0; k < 8; ++k) {
    v.x[k] = static_cast<float>(xs[k % 4]);
    v.y[k] = static_cast<float>(ys[k % 4]);
    v.z[k] = static_cast<float>(k < 4 ? lo.z : hi.z);
  }
  return v;
}

}  // namespace selectiontest
