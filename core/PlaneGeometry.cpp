/*
 * Computes distances, closest points and intersections of points, segments, lines and planes by
 * converting the records to a local double vector, doing the algebra there and converting back.
 * The constructors set a plane's point, normal and constant in agreement, but the distance and
 * intersection functions read just point and normal, so code that moves a plane has to update
 * point along with constant. Segment distances and inSegment rest on one clamped projection. The
 * intersect functions write an output only when there is a point or line to report, so callers
 * must test the result first.
 */
#include "core/PlaneGeometry.h"

#include <cmath>
#include <utility>

namespace {

// Small local 3-vector arithmetic on the coordinates of the records.
struct V3 {
  double x, y, z;
};
inline V3 v3(const FPoint3D& p) { return {p.x, p.y, p.z}; }
inline V3 v3(const CVector& p) { return {p.x, p.y, p.z}; }
inline V3 v3(const TVector& p) { return {p.x, p.y, p.z}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator/(V3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(V3 a) { return std::sqrt(dot(a, a)); }
inline FPoint3D pt(V3 a) { return FPoint3D(a.x, a.y, a.z); }
inline CVector cv(V3 a) { return CVector(a.x, a.y, a.z); }
// perp product of the x-y parts.
inline double perp(V3 a, V3 b) { return a.x * b.y - a.y * b.x; }

// Plane through three points: normal turned away from the origin.
void planeFromThree(Plane& pl, V3 p0, V3 p1, V3 p2) {
  V3 c = (p0 + p1 + p2) / 3.0;
  V3 n = cross(p1 - p0, p2 - p0);
  // The centroid c lies in the plane, so dot(n, c) tells which side of the origin the plane is on;
  // a negative value means n points back at the origin and is reversed. When the product is zero,
  // n keeps the direction given by the order of the points. The points must not be collinear,
  // because norm(n) would be 0.
  if (static_cast<float>(dot(n, c)) < 0.0f) n = n * -1.0;
  n = n / norm(n);
  pl.normal = cv(n);
  pl.constant = -dot(n, p0);
  // Apart from rounding, constant is not positive here, so its absolute value is the distance from
  // the origin and n times it is the foot of the perpendicular. The points (0,0,2), (1,0,2),
  // (0,1,2) give normal (0,0,1), constant -2 and point (0,0,2). The detour through float limits
  // point to about seven digits.
  float absConstant = static_cast<float>(std::fabs(pl.constant));
  pl.point = pt(n * static_cast<double>(absConstant));
}

V3 closestOnSegment(V3 p, V3 start, V3 end) {
  V3 v = end - start;
  V3 w = p - start;
  double c1 = dot(w, v);
  // Also taken for a segment of zero length, where c1 is 0, so the division below never sees c2 =
  // 0.
  if (c1 <= 0) return start;
  double c2 = dot(v, v);
  if (c2 <= c1) return end;
  // For p = (3,4,0) and the segment (0,0,0)-(10,0,0), c1 = 30 and c2 = 100, which gives the point
  // (3,0,0).
  return start + v * (c1 / c2);
}

}  // namespace

Plane::Plane(const FPoint3D& p) {
  V3 v = v3(p);
  double len = norm(v);
  point = p;
  normal = cv(v / len);
  constant = -len;
}

Plane::Plane(double a, double b, double c) {
  // The plane is a x + b y + c z = 1, so a, b and c must not all be 0. (0,0,4) gives s = 0.25,
  // normal (0,0,1), point (0,0,0.25) and constant -0.25.
  double s = 1.0 / std::sqrt(a * a + b * b + c * c);
  V3 n{a * s, b * s, c * s};
  normal = cv(n);
  point = pt(n * s);
  constant = -s;
}

Plane::Plane(const FPoint3D* p) { planeFromThree(*this, v3(p[0]), v3(p[1]), v3(p[2])); }

Plane::Plane(const TVector* v) { planeFromThree(*this, v3(v[0]), v3(v[1]), v3(v[2])); }

// A negative x puts the plane on the other side of the origin while the normal keeps its
// direction.
void Plane::setDistanceFromOrigin(double x) {
  point = pt(v3(normal) * x);
  constant = -x;
}

double distance(const FPoint3D& p, const Plane& pl) { return dot(v3(p) - v3(pl.point), v3(pl.normal)); }

bool inPlane(const FPoint3D& p, const Plane& pl) { return std::fabs(distance(p, pl)) < 1e-5; }

bool inPlane(const TVector& v, const Plane& pl) { return inPlane(FPoint3D(v.x, v.y, v.z), pl); }

double distance(const FPoint3D& a, const FPoint3D& b) { return norm(v3(a) - v3(b)); }

double distance(const FPoint& a, const FPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distance(const FPoint& a, const QPoint& b) { return std::hypot(a.x - b.x(), a.y - b.y()); }

double distance(const FPoint3D& a, const QPoint& b) { return std::hypot(a.x - b.x(), a.y - b.y()); }

double dist_Point_to_Plane(FPoint3D p, Plane pl, FPoint3D* base) {
  V3 n = v3(pl.normal);
  // Dividing by dot(n, n) keeps the foot correct even if the normal is not of unit length;
  // distance() above relies on unit length instead.
  double sb = -dot(n, v3(p) - v3(pl.point)) / dot(n, n);
  V3 b = v3(p) + n * sb;
  *base = pt(b);
  return norm(v3(p) - b);
}

double dist_Point_to_Segment(FPoint3D p, Segment s) {
  return norm(v3(p) - closestOnSegment(v3(p), v3(s.start), v3(s.end)));
}

double dist_Point_to_Segment(FPoint p, Segment2D s) {
  V3 q{p.x, p.y, 0};
  V3 c = closestOnSegment(q, {s.start.x, s.start.y, 0}, {s.end.x, s.end.y, 0});
  return norm(q - c);
}

FPoint3D closestPointInSegment(FPoint3D p, Segment s) {
  return pt(closestOnSegment(v3(p), v3(s.start), v3(s.end)));
}

FPoint3D closestPointInLine(FPoint3D p, Line l) {
  V3 v = v3(l.end) - v3(l.start);
  V3 w = v3(p) - v3(l.start);
  // Unlike closestOnSegment, b is not clamped, so the result may lie beyond either end. start and
  // end must differ, or this divides by 0.
  double b = dot(w, v) / dot(v, v);
  return pt(v3(l.start) + v * b);
}

double dist_Point_to_Line(FPoint3D p, Line l) { return distance(p, closestPointInLine(p, l)); }

int inSegment(FPoint3D p, Segment s) { return dist_Point_to_Segment(p, s) < 1e-4 ? 1 : 0; }

int inSegment(FPoint p, Segment2D s) { return dist_Point_to_Segment(p, s) < 0.001 ? 1 : 0; }

int intersect2D_2Segments(Segment s1, Segment s2, FPoint3D* i0, FPoint3D* i1) {
  V3 u = v3(s1.end) - v3(s1.start);
  V3 v = v3(s2.end) - v3(s2.start);
  V3 w = v3(s1.start) - v3(s2.start);
  double d = perp(u, v);

  // d grows with both lengths as well as with the angle, so the limit is absolute and very short
  // segments also take this branch.
  if (std::fabs(d) < 1e-8) {
    if (perp(u, w) != 0 || perp(v, w) != 0) return 0;  // parallel, not collinear
    double du = dot(u, u);
    double dv = dot(v, v);
    if (du == 0 && dv == 0) {
      if (s1.start != s2.start) return 0;
      *i0 = s1.start;
      return 1;
    }
    if (du == 0) {
      // s1 is a single point here. The distance is taken in 3D, so z counts in this case although
      // the crossing test below ignores it.
      if (dist_Point_to_Segment(s1.start, s2) >= 1e-4) return 0;
      *i0 = s1.start;
      return 1;
    }
    if (dv == 0) {
      if (!inSegment(s2.start, s1)) return 0;
      *i0 = s2.start;
      return 1;
    }
    // Collinear: where do the ends of s1 fall along s2?
    V3 w2 = v3(s1.end) - v3(s2.start);
    // t0 and t1 are the ends of s1 as fractions of s2, clipped to [0, 1] below. With s1 =
    // (0,0)-(4,0) and s2 = (2,0)-(6,0) they are -0.5 and 0.5, clipped to 0 and 0.5, so the common
    // part runs from (2,0) to (4,0).
    double t0, t1;
    if (v.x != 0) {
      t0 = w.x / v.x;
      t1 = w2.x / v.x;
    } else {
      t0 = w.y / v.y;
      t1 = w2.y / v.y;
    }
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > 1 || t1 < 0) return 0;
    if (t0 < 0) t0 = 0;
    if (t1 > 1) t1 = 1;
    *i0 = pt(v3(s2.start) + v * t0);
    // The segments touch at one end, so *i1 stays unwritten.
    if (t0 == t1) return 1;
    *i1 = pt(v3(s2.start) + v * t1);
    return 2;
  }

  // Follows from w + sI u = tI v by taking the perp product with v, and with u for tI. For
  // (0,0)-(2,2) and (0,2)-(2,0), d = -8 and both numerators are -4, so both parameters are 0.5 and
  // the point is (1,1). Its z is interpolated along s1.
  double sI = perp(v, w) / d;
  if (sI < 0 || sI > 1) return 0;
  double tI = perp(u, w) / d;
  if (tI < 0 || tI > 1) return 0;
  *i0 = pt(v3(s1.start) + u * sI);
  return 1;
}

bool segment_Intersects_Segment(Segment2D s1, Segment2D s2, FPoint* p) {
  Segment a(FPoint3D(s1.start.x, s1.start.y, 0), FPoint3D(s1.end.x, s1.end.y, 0));
  Segment b(FPoint3D(s2.start.x, s2.start.y, 0), FPoint3D(s2.end.x, s2.end.y, 0));
  FPoint3D i0, i1;
  if (intersect2D_2Segments(a, b, &i0, &i1) != 1) return false;
  p->x = i0.x;
  p->y = i0.y;
  return true;
}

bool segment_Intersects_Segment(Segment s1, Segment s2, double& s, double& t) {
  s = t = -99999;
  TVector da(s1.end.x - s1.start.x, s1.end.y - s1.start.y, s1.end.z - s1.start.z);
  TVector db(s2.end.x - s2.start.x, s2.end.y - s2.start.y, s2.end.z - s2.start.z);
  if (isParallel(da, db)) return false;
  V3 a = v3(da), b = v3(db);
  V3 dc = v3(s2.start) - v3(s1.start);
  V3 n = cross(a, b);
  double nn = norm(n);
  V3 cb = cross(dc, b);
  V3 ca = cross(dc, a);
  // Crossing s a = dc + t b with b gives s n = dc x b, and with a gives t n = dc x a. The ratio of
  // lengths is the size of each parameter and the dot product with n restores its sign. This
  // supposes that the carrying lines share a plane.
  s = norm(cb) / nn;
  if (dot(cb, n) < 0) s = -s;
  t = norm(ca) / nn;
  if (dot(ca, n) < 0) t = -t;
  return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

int intersect3D_SegmentPlane(Segment s, Plane pl, FPoint3D* i) {
  V3 n = v3(pl.normal);
  V3 u = v3(s.end) - v3(s.start);
  V3 w = v3(s.start) - v3(pl.point);
  double d = dot(n, u);
  double num = -dot(n, w);
  if (std::fabs(d) < 1e-8) return num == 0 ? 2 : 0;
  // For the plane z = 0 and a segment from z = -1 to z = 3, d = 4 and num = 1, so sI = 0.25.
  double sI = num / d;
  if (sI < 0 || sI > 1) return 0;
  *i = pt(v3(s.start) + u * sI);
  return 1;
}

int intersect3D_2Planes(Plane p1, Plane p2, Line* l) {
  V3 n1 = v3(p1.normal), n2 = v3(p2.normal);
  V3 u = cross(n1, n2);
  double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
  if (ax + ay + az < 1e-8) return dot(n1, v3(p2.point) - v3(p1.point)) == 0 ? 1 : 0;

  // The line certainly crosses the coordinate plane of the largest component of u, and dividing by
  // that component loses the least accuracy.
  int maxc;  // coordinate set to 0: 1 = x, 2 = y, 3 = z
  if (ax > ay)
    maxc = ax > az ? 1 : 3;
  else
    maxc = ay > az ? 2 : 3;

  double d1 = -dot(n1, v3(p1.point));
  double d2 = -dot(n2, v3(p2.point));
  V3 p;
  switch (maxc) {
    case 1:
      p = {0, (d2 * n1.z - d1 * n2.z) / u.x, (d1 * n2.y - d2 * n1.y) / u.x};
      break;
    case 2:
      p = {(d1 * n2.z - d2 * n1.z) / u.y, 0, (d2 * n1.x - d1 * n2.x) / u.y};
      break;
    // The planes x = 1 and y = 2 have u = (0,0,1), d1 = -1 and d2 = -2, which gives p = (1,2,0).
    default:
      p = {(d2 * n1.y - d1 * n2.y) / u.z, (d1 * n2.x - d2 * n1.x) / u.z, 0};
      break;
  }
  l->start = pt(p);
  l->end = pt(p + u);
  return 2;
}

bool intersect3D_3Planes(Plane p1, Plane p2, Plane p3, FPoint3D* i) {
  V3 n1 = v3(p1.normal), n2 = v3(p2.normal), n3 = v3(p3.normal);
  V3 u = cross(n1, n2);
  if (std::fabs(u.x) + std::fabs(u.y) + std::fabs(u.z) < 1e-8) return false;
  // den is the triple product of the normals. The test on u catches p1 parallel to p2; this one
  // catches p3 parallel to either, or three normals in one plane.
  float den = static_cast<float>(dot(n3, u));
  if (std::fabs(den) < 1e-8) return false;
  V3 sum = cross(n2, n3) * dot(n1, v3(p1.point)) + cross(n3, n1) * dot(n2, v3(p2.point)) +
           u * dot(n3, v3(p3.point));
  *i = pt(sum / static_cast<double>(den));
  return true;
}
