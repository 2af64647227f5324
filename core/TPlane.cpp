/*
 * Keeps a polygon's corners together with the plane they lie in, given by a normal, a point and a
 * constant. Both sort methods put the corners in angular order through orderAround, then recompute
 * point as the foot of the perpendicular from the origin and constant as minus the dot product of
 * normal and point. The sort without an argument relies on the stored normal, so that has to be
 * set beforehand.
 */
#include "core/TPlane.h"

#include <cmath>
#include <vector>

#include "core/Colors.h"
#include "core/PlaneGeometry.h"

TPlane::TPlane() : color(RGBred) { objectType = FourCC("plan"); }

TPlane::TPlane(const Plane& p) : TPlane() {
  normal = TVector(p.normal.x, p.normal.y, p.normal.z, 0);
  point = p.point;
  constant = p.constant;
  hasNormal = true;
}

TPlane::TPlane(const Plane* p) : TPlane(*p) {}

TPlane::TPlane(const TPlane* other) : TPlane() { copyFrom(*other); }

TPlane::TPlane(const TPlane& other) : TPlane() { copyFrom(other); }

TPlane::~TPlane() { vertices.Clear(); }

void TPlane::copyFrom(const TPlane& other) {
  TListArray<FPoint3D>& src = const_cast<TListArray<FPoint3D>&>(other.vertices);
  for (int i = 0; i < src.GetCount(); ++i) AddCorner(*src.GetItem(i));
  objectType = FourCC("plan");
  opacity = other.opacity;
  color = other.color;
  normal = other.normal;
  point = other.point;
  constant = other.constant;
  hasNormal = other.hasNormal;
  visible = other.visible;
}

FPoint3D TPlane::center() {
  int n = vertices.GetCount();
  double sx = 0, sy = 0, sz = 0;
  for (int i = 0; i < n; ++i) {
    FPoint3D* p = vertices.GetItem(i);
    sx += p->x;
    sy += p->y;
    sz += p->z;
  }
  // Needs at least one corner, as the sums are divided by the count; sort() checks this before
  // calling.
  return FPoint3D(sx / n, sy / n, sz / n);
}

// Selection sort of the corners by the counter-clockwise angle about n, measured
// from the first corner; the corner records keep their identity.
void TPlane::orderAround(const TVector& n) {
  int count = vertices.GetCount();
  if (count < 1) return;
  FPoint3D first = *vertices.GetItem(0);
  TVector p0(first.x, first.y, first.z, 0);
  // The cross product with n drops the part of a corner along n and turns the rest by 90 degrees.
  // Angles between such products are therefore the angles between the corners as seen along n.
  TVector ref = p0 * n;
  double refLength = ref.length();

  std::vector<FPoint3D> result;
  result.reserve(count);
  result.push_back(first);
  std::vector<FPoint3D> rest;
  for (int i = 1; i < count; ++i) rest.push_back(*vertices.GetItem(i));

  while (!rest.empty()) {
    float best = -3.01f;
    int choice = -1;
    for (size_t k = 0; k < rest.size(); ++k) {
      TVector v(rest[k].x, rest[k].y, rest[k].z, 0);
      TVector c = v * n;
      float cosine = static_cast<float>((ref ^ c) / (refLength * c.length()));
      float s = static_cast<float>((ref * c) ^ n);
      // Maps the full turn to one falling key, so no arc cosine is needed: 0 degrees gives 1, 90
      // gives 0, 180 gives -1, 270 gives -2, and just under 360 nearly -3. The largest key is the
      // next corner, and the start value -3.01 lies below them all.
      float key = s >= 0 ? cosine : -2.0f - cosine;
      if (key > best) {
        best = key;
        choice = static_cast<int>(k);
      }
    }
    // A corner on the axis through the origin along n has a zero cross product and a NaN key,
    // which never compares greater. Taking the first one left keeps the loop shrinking.
    if (choice < 0) choice = 0;
    result.push_back(rest[choice]);
    rest.erase(rest.begin() + choice);
  }
  for (int i = 0; i < count; ++i) *vertices.GetItem(i) = result[i];
}

void TPlane::sort(TVector& n) {
  if (vertices.GetCount() < 1) return;
  normal = n;
  orderAround(n);
  FPoint3D* p0 = vertices.GetItem(0);
  float dotp = static_cast<float>(n.x * p0->x + n.y * p0->y + n.z * p0->z);
  // Projects the corner onto n, which may have any length. For n = (0, 0, 2) and corner (1, 1, 3):
  // dotp = 6, f = 1.5, point = (0, 0, 3), the normal becomes (0, 0, 1) and constant -3. A negative
  // f turns the normal round, so it points from the origin towards the plane.
  double f = dotp / (n ^ n);
  normal = normal * f;
  point = FPoint3D(normal.x, normal.y, normal.z);
  normal = normal / normal.length();
  constant = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
}

void TPlane::sort() {
  int count = vertices.GetCount();
  if (count < 1) return;
  // orderAround measures angles about the origin, so the corners are moved to put their centre
  // there and moved back afterwards. This orders a polygon that lies off to one side of the axis;
  // the stored normal keeps its direction and length.
  FPoint3D c = center();
  for (int i = 0; i < count; ++i) {
    FPoint3D* p = vertices.GetItem(i);
    p->x -= c.x;
    p->y -= c.y;
    p->z -= c.z;
  }
  orderAround(normal);
  for (int i = 0; i < count; ++i) {
    FPoint3D* p = vertices.GetItem(i);
    p->x += c.x;
    p->y += c.y;
    p->z += c.z;
  }
  FPoint3D* p0 = vertices.GetItem(0);
  const TVector& n = normal;
  float dotp = static_cast<float>(n.x * p0->x + n.y * p0->y + n.z * p0->z);
  double f = dotp / (n ^ n);
  point = FPoint3D(n.x * f, n.y * f, n.z * f);
  constant = -(n.x * point.x + n.y * point.y + n.z * point.z);
}

void TPlane::calculateNormal() {
  hasNormal = true;
  if (vertices.GetCount() < 3) return;
  TVector v[3];
  for (int i = 0; i < 3; ++i) {
    FPoint3D* p = vertices.GetItem(i);
    v[i] = TVector(p->x, p->y, p->z, 0);
  }
  // Only the first three corners define the plane, so they must not lie on one line.
  Plane pl(v);
  normal = TVector(pl.normal.x, pl.normal.y, pl.normal.z, 0);
  point = pl.point;
}

void TPlane::setNormal(const Plane& p) {
  normal = TVector(p.normal.x, p.normal.y, p.normal.z, 0);
  point = p.point;
  hasNormal = true;
}

void TPlane::setDistanceFromOrigin(float x) {
  // Assumes a unit normal: with (0, 0, 1) and x = 2.5 the point is (0, 0, 2.5) and constant -2.5,
  // matching what sort computes.
  point = FPoint3D(normal.x * x, normal.y * x, normal.z * x);
  constant = -x;
}

double distance(const FPoint3D& p, const TPlane& pl) {
  // Signed: positive on the side the normal points to, and a true length only for a unit normal.
  return (p.x - pl.point.x) * pl.normal.x + (p.y - pl.point.y) * pl.normal.y + (p.z - pl.point.z) * pl.normal.z;
}

double distance(const FPoint3D& p, const TPlane* pl) { return distance(p, *pl); }
