#pragma once
// Small vector arithmetic on FPoint3D for the 3D selections (internal).

#include <QList>
#include <cmath>
#include <cstring>

#include "core/Geometry.h"
#include "core/TVolume.h"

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
// The mean of `count` corners of a volume from `first` on.
inline FPoint3D MeanCorner(const TVolume& v, int first, int count) {
  FPoint3D m;
  for (int i = first; i < first + count; ++i) m = Add(m, v.corner(i));
  return Mul(m, 1.0 / count);
}
// The point at angle t on the ellipse about c with semi-axes a and b.
inline FPoint3D EllipsePoint(const FPoint3D& c, const FPoint3D& a, const FPoint3D& b, double t) {
  return Add(c, Add(Mul(a, std::cos(t)), Mul(b, std::sin(t))));
}
// The ends of an ellipse's two axes about c, from corner `first` on: c - a,
// c + b, c + a, c - b (left, top, right, bottom on a shape not turned).
inline void SetAxisEnds(TVolume& v, int first, const FPoint3D& c, const FPoint3D& a, const FPoint3D& b) {
  v.setCorner(first + 0, Sub(c, a));
  v.setCorner(first + 1, Add(c, b));
  v.setCorner(first + 2, Add(c, a));
  v.setCorner(first + 3, Sub(c, b));
}
inline bool Finite(const FPoint3D& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The handle square around a screen point: 13 by 13 pixels, edges truncated.
inline TRect HandleSquare(const FPoint3D& c) {
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  return TRect(static_cast<int>(x - 6), static_cast<int>(y - 6), static_cast<int>(x + 6), static_cast<int>(y + 6));
}

// Coordinates in an oblique basis: r = x a + y b + z c gives x = r . n[0],
// y = r . n[1], z = r . n[2]. The views convert with a rotation that is only
// nearly orthogonal, so a box or prism taken into the crystal's frame is a
// slightly sheared one; its own edges as the basis keep its faces exact.
struct Basis {
  FPoint3D n[3];
  bool usable = false;
  // False for a flat (or non-finite) basis.
  bool Set(const FPoint3D& a, const FPoint3D& b, const FPoint3D& c) {
    const FPoint3D bc = Cross(b, c), ca = Cross(c, a), ab = Cross(a, b);
    const double det = Dot(a, bc), size = Length(a) * Length(b) * Length(c);
    usable = size > 0 && std::isfinite(det) && std::isfinite(size) && std::fabs(det) > 1e-12 * size;
    if (usable) {
      n[0] = Mul(bc, 1 / det);
      n[1] = Mul(ca, 1 / det);
      n[2] = Mul(ab, 1 / det);
    }
    return usable;
  }
};

// Remembers the points of a volume to tell when they changed.
class CornerSnapshot {
 public:
  // True (and remembers them) when the volume's points differ from the last ones.
  bool Changed(const TVolume& v) {
    const QList<FPoint3D>& c = v.corners;
    if (c.size() == corners.size() &&
        (c.constData() == corners.constData() ||
         std::memcmp(c.constData(), corners.constData(), sizeof(FPoint3D) * static_cast<size_t>(c.size())) == 0))
      return false;
    corners = c;
    return true;
  }
  void Forget() { corners.clear(); }

 private:
  QList<FPoint3D> corners;
};

}  // namespace selgeom
