/*
 * Implements tolerant comparison, normalisation and the reduction of zone-axis directions to small
 * whole numbers. Both index conversions finish in SetIntegerDirection, which removes the common
 * factor their formulas leave. SetNearestZone and SetNearestMajorZone instead approximate measured
 * directions, and both change their argument in place and leave t alone.
 */
#include "core/TVector.h"

#include <algorithm>
#include <cmath>

namespace {
// The tolerance is absolute and per component, whatever the vectors' lengths; a component that is
// not a number makes the result false.
bool Close3(double ax, double ay, double az, double bx, double by, double bz) {
  return std::fabs(ax - bx) <= 1e-5 && std::fabs(ay - by) <= 1e-5 && std::fabs(az - bz) <= 1e-5;
}
// Rounds half away from zero to a double.
double RoundAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }
}  // namespace

double TVector::length() const { return std::sqrt(x * x + y * y + z * z); }
bool TVector::operator==(const TVector& o) const { return Close3(x, y, z, o.x, o.y, o.z); }
bool TVector::operator==(const FPoint3D& o) const { return Close3(x, y, z, o.x, o.y, o.z); }
TVector& TVector::operator=(const CVector& v) { x = v.x; y = v.y; z = v.z; return *this; }

// Divides by the smallest non-zero magnitude, t included, if all quotients are whole: (2, 4, -6)
// becomes (1, 2, -3), while (2, 3, 0) gives 1.5 and stays.
void TVector::SetIntegerDirection() {
  double* c[4] = {&x, &y, &z, &t};
  for (double* p : c) IsInteger(p);
  double smallest = 1e10;
  for (double* p : c)
    if (*p != 0.0) smallest = std::min(smallest, std::fabs(*p));
  for (double* p : c)
    if (!IsInteger(std::fabs(*p) / smallest)) return;
  for (double* p : c) *p = inear(*p / smallest);
}

double angle(const TVector& a, const TVector& b) {
  double c = (a ^ b) / (a.length() * b.length());
  if (std::isnan(c)) return c;
  return std::acos(std::clamp(c, -1.0, 1.0));
}

// The vector must not have zero length: 0/0 would make its components not a number.
void NormalizeVector(TVector& v) {
  double l = v.length();
  v.x /= l;
  v.y /= l;
  v.z /= l;
}

// Opposite directions count as parallel. The tolerance allows about 0.26 degrees; a zero vector
// gives false.
bool isParallel(const TVector& a, const TVector& b) {
  double c = (a ^ b) / (a.length() * b.length());
  return std::fabs(c - 1.0) <= 1e-5 || std::fabs(c + 1.0) <= 1e-5;
}

// The dot product is not divided by the lengths, so a zero vector passes.
bool isPerpendicular(const TVector& a, const TVector& b) { return std::fabs(a ^ b) < 1e-5; }
bool isEqual3(const TVector& a, const TVector& b) { return a == b; }
bool isEqual4(const TVector& a, const TVector& b) { return a == b; }

// [2 -1 -1 0] gives (3, 0, 0), reduced to (1, 0, 0).
void Convert4IndexNotationTo3(const TVector& four, TVector& three) {
  double U = four.x, V = four.y, W = four.z;
  three = TVector(2 * U + V, 2 * V + U, W, 0.0);
  three.SetIntegerDirection();
}

// (1, 1, 1) gives thirds, x = y = 1/3, t = -2/3 and z = 1, reduced to [1 1 -2 3].
void Convert3IndexNotationTo4(const TVector& three, TVector& four) {
  double u = three.x, v = three.y, w = three.z;
  four.x = (2 * u - v) / 3.0;
  four.y = (2 * v - u) / 3.0;
  four.t = -(four.x + four.y);
  four.z = w;
  four.SetIntegerDirection();
}

void SetNearestZone(TVector& vec, int maxIndex) {
  float c[3] = {static_cast<float>(vec.x), static_cast<float>(vec.y), static_cast<float>(vec.z)};
  float a[3];
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(c[i]) < 1e-5f) c[i] = 0.0f;
    a[i] = std::fabs(c[i]);
  }
  float w = 1000.0f, C = 0.0f;
  for (float v : a) {
    if (v != 0.0f) w = std::min(w, v);
    C = std::max(C, v);
  }
  // A component over ten times smaller than the largest is a poor divisor. For (1, 0.005, 0) the
  // divisor becomes 1, and 0.005 is later dropped as below 0.01.
  if (C / w > 10.0f) {
    bool found = false;
    for (float v : a) {
      if (v > w && v < C) {
        if (v > 10.0f * w) w = v;
        found = true;
        break;
      }
    }
    if (!found) w = C;
  }
  auto nearInt = [](float v) { return std::fabs(v - std::round(v)) <= 1e-5f; };
  // Finds the smallest multiplier that makes all ratios whole: (0.5, 0.75, 0) has ratios 1 and
  // 1.5, so k = 2 gives (2, 3, 0). Without a match k stays 1 and fractions can remain.
  int k = 1;
  for (int m = 1; m <= maxIndex; ++m) {
    if (nearInt(m * a[0] / w) && nearInt(m * a[1] / w) && nearInt(m * a[2] / w)) {
      k = m;
      break;
    }
  }
  float largest = 0.0f;
  for (float& v : c) {
    v = v * static_cast<float>(k) / w;
    if (std::fabs(v) < 0.01f) v = 0.0f;
    largest = std::max(largest, std::fabs(v));
  }
  if (maxIndex > 0 && largest > static_cast<float>(maxIndex)) {
    for (float& v : c) {
      v /= largest;
      if (std::fabs(v) < 1.0f / static_cast<float>(maxIndex)) v = 0.0f;
    }
  }
  for (float& v : c)
    if (nearInt(v)) v = static_cast<float>(RoundAway(v));
  vec.x = c[0];
  vec.y = c[1];
  vec.z = c[2];
}

void SetNearestMajorZone(TVector& v) {
  double h = 0.0;
  for (double c : {v.x, v.y, v.z})
    if (std::fabs(c) >= 0.1) h = std::max(h, std::fabs(c));
  // Only large directions are scaled down before rounding: (24, 11, 0) becomes (1, 0.46, 0) and
  // then (1, 0, 0), while (1.4, 0.6, 0) just rounds to (1, 1, 0).
  if (h > 10.0) {
    v.x /= h;
    v.y /= h;
    v.z /= h;
  }
  v.x = RoundAway(v.x);
  v.y = RoundAway(v.y);
  v.z = RoundAway(v.z);
}

double CVector::length() const { return std::sqrt(x * x + y * y + z * z); }
bool CVector::operator==(const CVector& o) const { return Close3(x, y, z, o.x, o.y, o.z); }

void NormalizeVector(CVector& v) {
  double l = v.length();
  v.x /= l;
  v.y /= l;
  v.z /= l;
}
