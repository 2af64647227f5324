#pragma once
// TVector: x, y, z and a fourth index t for four-index (Miller-Bravais) directions
// [U V T W] held as x = U, y = V, z = W, t = T = -(U + V). Length, products,
// angle and equality use x, y, z only; arithmetic with scalars acts on all four.
// CVector: three doubles with the same arithmetic.
// Zone-axis helpers: SetNearestZone, SetNearestMajorZone, 3 <-> 4 index conversion.

#include "core/Geometry.h"

struct CVector;

struct TVector {
  double x = 0, y = 0, z = 0, t = 0;

  TVector() = default;
  TVector(double px, double py, double pz, double pt = 0) : x(px), y(py), z(pz), t(pt) {}
  explicit TVector(const FPoint3D& p) : x(p.x), y(p.y), z(p.z) {}

  double length() const;
  // x, y, z within 1e-5; t is not compared.
  bool operator==(const TVector& o) const;
  bool operator!=(const TVector& o) const { return !(*this == o); }
  bool operator==(const FPoint3D& o) const;

  TVector& operator=(const CVector& v);  // t kept

  TVector& operator+=(const TVector& o) { x += o.x; y += o.y; z += o.z; t += o.t; return *this; }
  TVector& operator-=(const TVector& o) { x -= o.x; y -= o.y; z -= o.z; t -= o.t; return *this; }
  TVector& operator*=(double s) { x *= s; y *= s; z *= s; t *= s; return *this; }
  TVector& operator/=(double s) { x /= s; y /= s; z /= s; t /= s; return *this; }

  // Replaces the vector by the shortest integer vector along it when one exists.
  void SetIntegerDirection();
};

// Scalars act on all four components.
inline TVector operator*(const TVector& v, double s) { return TVector(v.x * s, v.y * s, v.z * s, v.t * s); }
inline TVector operator*(double s, const TVector& v) { return v * s; }
inline TVector operator*(const TVector& v, float s) { return v * static_cast<double>(s); }
inline TVector operator*(float s, const TVector& v) { return v * static_cast<double>(s); }
inline TVector operator*(const TVector& v, int s) { return v * static_cast<double>(s); }
inline TVector operator*(int s, const TVector& v) { return v * static_cast<double>(s); }
inline TVector operator/(const TVector& v, double s) { return TVector(v.x / s, v.y / s, v.z / s, v.t / s); }
inline TVector operator/(const TVector& v, float s) { return v / static_cast<double>(s); }
inline TVector operator+(const TVector& v, double s) { return TVector(v.x + s, v.y + s, v.z + s, v.t + s); }
inline TVector operator+(double s, const TVector& v) { return v + s; }
inline TVector operator-(const TVector& v, double s) { return TVector(v.x - s, v.y - s, v.z - s, v.t - s); }
inline TVector operator-(double s, const TVector& v) { return TVector(s - v.x, s - v.y, s - v.z, s - v.t); }
inline TVector operator-(const TVector& v) { return TVector(-v.x, -v.y, -v.z, -v.t); }
inline TVector operator+(const TVector& a, const TVector& b) { return TVector(a.x + b.x, a.y + b.y, a.z + b.z, a.t + b.t); }
inline TVector operator-(const TVector& a, const TVector& b) { return TVector(a.x - b.x, a.y - b.y, a.z - b.z, a.t - b.t); }
// Cross product of (x, y, z); t = 0.
inline TVector operator*(const TVector& a, const TVector& b) {
  return TVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0);
}
// Dot product of (x, y, z).
inline double operator^(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Angle in radians between a and b; the cosine is clamped to [-1, 1], so parallel
// vectors give 0 and antiparallel ones pi (never NaN). A zero vector gives NaN.
double angle(const TVector& a, const TVector& b);
void NormalizeVector(TVector& v);  // x, y, z divided by the length; t unchanged
bool isParallel(const TVector& a, const TVector& b);       // cosine within 1e-5 of +-1
bool isPerpendicular(const TVector& a, const TVector& b);  // |dot| < 1e-5
bool isEqual3(const TVector& a, const TVector& b);
bool isEqual4(const TVector& a, const TVector& b);  // also ignores t
void Convert4IndexNotationTo3(const TVector& four, TVector& three);
void Convert3IndexNotationTo4(const TVector& three, TVector& four);
void SetNearestZone(TVector& v, int maxIndex);
void SetNearestMajorZone(TVector& v);

struct CVector {
  double x = 0, y = 0, z = 0;

  CVector() = default;
  CVector(double px, double py, double pz) : x(px), y(py), z(pz) {}

  double length() const;
  bool operator==(const CVector& o) const;  // within 1e-5
  bool operator!=(const CVector& o) const { return !(*this == o); }
  CVector& operator+=(const CVector& o) { x += o.x; y += o.y; z += o.z; return *this; }
  CVector& operator-=(const CVector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  CVector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  CVector& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
};

inline CVector operator*(const CVector& v, double s) { return CVector(v.x * s, v.y * s, v.z * s); }
inline CVector operator*(double s, const CVector& v) { return v * s; }
inline CVector operator/(const CVector& v, double s) { return CVector(v.x / s, v.y / s, v.z / s); }
inline CVector operator+(const CVector& v, double s) { return CVector(v.x + s, v.y + s, v.z + s); }
inline CVector operator-(const CVector& v, double s) { return CVector(v.x - s, v.y - s, v.z - s); }
inline CVector operator-(const CVector& v) { return CVector(-v.x, -v.y, -v.z); }
inline CVector operator+(const CVector& a, const CVector& b) { return CVector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline CVector operator-(const CVector& a, const CVector& b) { return CVector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline CVector operator*(const CVector& a, const CVector& b) {
  return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double operator^(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
void NormalizeVector(CVector& v);
