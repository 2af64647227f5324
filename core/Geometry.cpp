/*
 * Supplies the FPoint3D members that need the complete TVector and CVector types, which the header
 * only forward-declares.
 */
#include "core/Geometry.h"

#include <cmath>

#include "core/TVector.h"

FPoint3D::FPoint3D(const TVector& v) : x(v.x), y(v.y), z(v.z) {}
FPoint3D& FPoint3D::operator=(const TVector& v) { x = v.x; y = v.y; z = v.z; return *this; }
FPoint3D& FPoint3D::operator+=(const TVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
FPoint3D& FPoint3D::operator-=(const TVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
FPoint3D& FPoint3D::operator=(const CVector& v) { x = v.x; y = v.y; z = v.z; return *this; }
FPoint3D& FPoint3D::operator+=(const CVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
FPoint3D& FPoint3D::operator-=(const CVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
FPoint3D FPoint3D::operator+(const CVector& v) const { return FPoint3D(x + v.x, y + v.y, z + v.z); }
FPoint3D FPoint3D::operator-(const CVector& v) const { return FPoint3D(x - v.x, y - v.y, z - v.z); }

// Not transitive: x values 0, 0.8e-5 and 1.6e-5 match pairwise in sequence, yet the first and last
// differ. A NaN coordinate makes a point unequal even to itself.
bool FPoint3D::operator==(const FPoint3D& o) const {
  return std::fabs(x - o.x) <= 1e-5 && std::fabs(y - o.y) <= 1e-5 && std::fabs(z - o.z) <= 1e-5;
}
