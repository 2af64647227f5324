#pragma once
// Small vector arithmetic on FPoint3D for the 3D selections (internal).

#include <cmath>

#include "core/Geometry.h"

namespace selgeom {

inline FPoint3D Add(const FPoint3D& a, const FPoint3D& b) { return FPoint3D(a.x + b.x, a.y + b.y, a.z + b.z); }
inline FPoint3D Sub(const FPoint3D& a, const FPoint3D& b) { return FPoint3D(a.x - b.x, a.y - b.y, a.z - b.z); }
inline FPoint3D Mul(const FPoint3D& a, double s) { return FPoint3D(a.x * s, a.y * s, a.z * s); }
inline FPoint3D Mid(const FPoint3D& a, const FPoint3D& b) {
  return FPoint3D((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
}
inline double Dot(const FPoint3D& a, const FPoint3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(const FPoint3D& a) { return std::sqrt(Dot(a, a)); }
inline double Dot2D(const FPoint3D& a, const FPoint3D& b) { return a.x * b.x + a.y * b.y; }
inline double Length2D(const FPoint3D& a) { return std::hypot(a.x, a.y); }
inline FPoint3D Cross(const FPoint3D& a, const FPoint3D& b) {
  return FPoint3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline bool Finite(const FPoint3D& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The handle square around a screen point: 13 by 13 pixels, edges truncated.
inline TRect HandleSquare(const FPoint3D& c) {
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  return TRect(static_cast<int>(x - 6), static_cast<int>(y - 6), static_cast<int>(x + 6), static_cast<int>(y + 6));
}

}  // namespace selgeom
