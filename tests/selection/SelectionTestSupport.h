#pragma once
// Helpers of the selection tests.

#include <cmath>

#include "core/Geometry.h"
#include "core/TVolume.h"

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

// Vector arithmetic on points for the selection tests.
namespace selgeomtest {

inline FPoint3D Add(const FPoint3D& a, const FPoint3D& b) { return FPoint3D(a.x + b.x, a.y + b.y, a.z + b.z); }
inline FPoint3D Sub(const FPoint3D& a, const FPoint3D& b) { return FPoint3D(a.x - b.x, a.y - b.y, a.z - b.z); }
inline FPoint3D Mul(const FPoint3D& a, double s) { return FPoint3D(a.x * s, a.y * s, a.z * s); }
inline FPoint3D Mid(const FPoint3D& a, const FPoint3D& b) { return Mul(Add(a, b), 0.5); }
inline double Dot(const FPoint3D& a, const FPoint3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(const FPoint3D& a) { return std::sqrt(Dot(a, a)); }
inline FPoint3D Unit(const FPoint3D& a) { return Mul(a, 1 / Length(a)); }
// The mean of `count` points of a volume from `first`.
inline FPoint3D Mean(const TVolume& v, int first, int count) {
  FPoint3D m;
  for (int i = first; i < first + count; ++i) m = Add(m, v.corner(i));
  return Mul(m, 1.0 / count);
}

}  // namespace selgeomtest
