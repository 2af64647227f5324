/*
 * Measures, moves and tests boxes given by their corners, either a list of points or eight corners
 * in single precision, and measures one distance along a line in x and y. Bounds are worked out
 * from the corners on each call, so a moved corner shows in the next answer without a refresh.
 * Both eight-corner types take face and edge centres from the same index tables and averaging
 * helper. They differ in containment: TCuboid projects the point on the directions to its faces,
 * while FVolume compares it with the axis-aligned bounds.
 */
#include "core/TVolume.h"

#include <cmath>

#include "core/PlaneGeometry.h"

namespace {

// The row number is the face index callers pass. Rows 2 to 5 list corners in ascending order, not
// around the rim (face 2 runs 0, 3, 7, 4 around), which a mean does not notice but an outline
// would.
const int kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 4, 7}, {0, 1, 4, 5}, {1, 2, 5, 6}, {2, 3, 6, 7}};
const int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Mean of corners summed in single precision, scaled in double.
template <class CornerFn>
FPoint3D meanOf(const int* idx, int n, double factor, CornerFn corner) {
  // Each coordinate is narrowed to float before it is added, so these means can differ in the last
  // digits from center(), which sums in double.
  float sx = 0, sy = 0, sz = 0;
  for (int k = 0; k < n; ++k) {
    FPoint3D c = corner(idx[k]);
    sx += static_cast<float>(c.x);
    sy += static_cast<float>(c.y);
    sz += static_cast<float>(c.z);
  }
  return FPoint3D(sx * factor, sy * factor, sz * factor);
}

float minOf(const float* v) {
  float m = 1e10f;
  for (int k = 0; k < 8; ++k)
    if (v[k] < m) m = v[k];
  return m;
}

float maxOf(const float* v) {
  float m = -1e10f;
  for (int k = 0; k < 8; ++k)
    if (v[k] > m) m = v[k];
  return m;
}

}  // namespace

// ---- TVolume ---------------------------------------------------------------------

TVolume::TVolume(int n) {
  for (int i = 0; i < n; ++i) corners.append(FPoint3D());
}

TVolume::TVolume(const TVolume& other) : corners(other.corners) {}

// other is dereferenced at once, so it must not be null.
TVolume::TVolume(const TVolume* other) : corners(other->corners) {}

TVolume::~TVolume() = default;

// Overwrites corners in place and never changes their number: an eight-corner target given four
// corners keeps its own 4 to 7.
TVolume& TVolume::operator=(const TVolume& other) {
  if (this == &other) return *this;
  for (int i = 0; i < other.corners.size() && i < corners.size(); ++i) corners[i] = other.corners[i];
  return *this;
}

float TVolume::extent(int axis, bool wantMax) const {
  double m = wantMax ? -1e10 : 1e10;
  for (const FPoint3D& c : corners) {
    double v = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
    if (wantMax ? v > m : v < m) m = v;
  }
  return static_cast<float>(m);
}

float TVolume::xmin() const { return extent(0, false); }
float TVolume::xmax() const { return extent(0, true); }
float TVolume::ymin() const { return extent(1, false); }
float TVolume::ymax() const { return extent(1, true); }
float TVolume::zmin() const { return extent(2, false); }
float TVolume::zmax() const { return extent(2, true); }
// With no corners the bounds are 1e10 and -1e10, so this gives 2e10, not 0.
float TVolume::width() const { return std::fabs(xmax() - xmin()); }
float TVolume::height() const { return std::fabs(ymax() - ymin()); }
float TVolume::depth() const { return std::fabs(zmax() - zmin()); }

// The signs come from a corner's index, not its position. With x from 0 to 10, dx = 2 gives 2 to
// 8; dx = 6 makes the sides cross (6 and 4), and width() still reports a positive 2. Negative
// amounts enlarge the box.
void TVolume::Inset(float dx, float dy, float dz) {
  int n = corners.size();
  int h = n / 2;
  for (int i = 0; i < n; ++i) {
    FPoint3D& c = corners[i];
    int k = i % 4;
    c.x += (k == 0 || k == 3) ? dx : -dx;
    c.y += (k == 0 || k == 1) ? dy : -dy;
    c.z += i < h ? dz : -dz;
  }
}

void TVolume::Offset(float dx, float dy, float dz) {
  for (FPoint3D& c : corners) {
    c.x += dx;
    c.y += dy;
    c.z += dz;
  }
}

// d is a copy, so even when a caller passes one of this volume's own corners, every corner moves
// by the same amount.
void TVolume::Offset(FPoint3D d) {
  for (FPoint3D& c : corners) {
    c.x += d.x;
    c.y += d.y;
    c.z += d.z;
  }
}

FPoint3D TVolume::corner(int i) const {
  if (i < 0 || i >= corners.size()) return FPoint3D();
  return corners[i];
}

FPoint3D TVolume::center() const {
  if (corners.isEmpty()) return FPoint3D();
  double sx = 0, sy = 0, sz = 0;
  for (const FPoint3D& c : corners) {
    sx += c.x;
    sy += c.y;
    sz += c.z;
  }
  double n = corners.size();
  return FPoint3D(sx / n, sy / n, sz / n);
}

void TVolume::setCorner(int i, FPoint3D p) {
  if (i >= 0 && i < corners.size()) corners[i] = p;
}

void TVolume::shiftCorner(int i, FPoint3D d) {
  if (i < 0 || i >= corners.size()) return;
  corners[i].x += d.x;
  corners[i].y += d.y;
  corners[i].z += d.z;
}

// ---- TCuboid ---------------------------------------------------------------------

FPoint3D TCuboid::faceCenter(int i) const {
  if (i < 0 || i > 5) return FPoint3D();
  return meanOf(kFaceCorners[i], 4, 0.25, [this](int k) { return corner(k); });
}

FPoint3D TCuboid::edgeCenter(int i) const {
  if (i < 0 || i > 11) return FPoint3D();
  return meanOf(kEdgeCorners[i], 2, 0.5, [this](int k) { return corner(k); });
}

// Directions are taken from the centre to each face centre, so a rotated rectangular box is tested
// along its own axes. At the centre itself len is 0 and the direction becomes NaN; q > 0 then
// fails for each face and the point counts as inside.
bool TCuboid::PointInVolume(FPoint3D& p) const {
  FPoint3D c = center();
  double vx = p.x - c.x, vy = p.y - c.y, vz = p.z - c.z;
  float len = static_cast<float>(std::sqrt(vx * vx + vy * vy + vz * vz));
  double ux = vx / len, uy = vy / len, uz = vz / len;
  for (int i = 0; i < 6; ++i) {
    FPoint3D f = faceCenter(i);
    double wx = f.x - c.x, wy = f.y - c.y, wz = f.z - c.z;
    double wl = std::sqrt(wx * wx + wy * wy + wz * wz);
    float q = static_cast<float>((wx * ux + wy * uy + wz * uz) / wl);
    // q * len is the point's projection on the face direction. For a cube from 0 to 10 and the
    // point (12, 5, 5), face 4 has wl = 5, q = 1 and len = 7, so 5 < 7 means outside.
    if (q > 0 && wl < static_cast<double>(q) * static_cast<double>(len)) return false;
  }
  return true;
}

// ---- FVolume ---------------------------------------------------------------------

float FVolume::xmin() const { return minOf(x); }
float FVolume::xmax() const { return maxOf(x); }
float FVolume::ymin() const { return minOf(y); }
float FVolume::ymax() const { return maxOf(y); }
float FVolume::zmin() const { return minOf(z); }
float FVolume::zmax() const { return maxOf(z); }
float FVolume::width() const { return std::fabs(xmax() - xmin()); }
float FVolume::height() const { return std::fabs(ymax() - ymin()); }
float FVolume::depth() const { return std::fabs(zmax() - zmin()); }

FPoint3D FVolume::faceCenter(int i) const {
  if (i < 0 || i > 5) return FPoint3D();
  return meanOf(kFaceCorners[i], 4, 0.25, [this](int k) { return corner(k); });
}

FPoint3D FVolume::edgeCenter(int i) const {
  if (i < 0 || i > 11) return FPoint3D();
  return meanOf(kEdgeCorners[i], 2, 0.5, [this](int k) { return corner(k); });
}

bool FVolume::PointInVolume(FPoint3D& p) const {
  return xmin() <= p.x && p.x <= xmax() && ymin() <= p.y && p.y <= ymax() && zmin() <= p.z && p.z <= zmax();
}

// ---- free function ---------------------------------------------------------------

float dist2D_alongLineA_BparallelToA(FPoint3D p, Line& A, Line& B) {
  const FPoint3D& a0 = A.start;
  const FPoint3D& a1 = A.end;
  double xx, xy;
  // A line whose ends differ by at most 1 in x is treated as vertical at a0.x, which avoids
  // dividing by a tiny run.
  if (std::fabs(a0.x - a1.x) > 1) {
    double mA = (a1.y - a0.y) / (a1.x - a0.x);
    double oA = a1.y - mA * a1.x;
    if (B.start.x != B.end.x) {
      double mB = (B.end.y - B.start.y) / (B.end.x - B.start.x);
      // Equates A's y = mA * x + oA with the line of slope mB through p. The slopes must differ,
      // so B may not be parallel to A.
      xx = (oA - (p.y - mB * p.x)) / (mB - mA);
    } else {
      xx = p.x;
    }
    xy = mA * xx + oA;
  } else {
    double mB = (B.end.y - B.start.y) / (B.end.x - B.start.x);
    xx = a0.x;
    xy = mB * a0.x + (p.y - mB * p.x);
  }
  double d1 = std::hypot(xx - a0.x, xy - a0.y);
  double d2 = std::hypot(xx - a1.x, xy - a1.y);
  double len = std::hypot(a1.x - a0.x, a1.y - a0.y);
  // For A from (0, 0) to (10, 0) and a vertical B, p = (13, 4) meets A at x = 13: d1 = 13 exceeds
  // 10, giving 3. p = (4, 4) gives -6.
  return d1 > len ? static_cast<float>(d2) : static_cast<float>(-d2);
}
