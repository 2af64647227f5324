#pragma once
// Infinite planes, 3D segments and lines, and 2D segments, with pure functions for
// distances, closest points and intersections. Nothing here keeps state, allocates
// or reports errors. The tolerances are fixed absolute constants:
//   1e-5   inPlane
//   1e-8   "parallel" tests of the intersections
//   1e-4   a point on a 3D segment (also inside intersect2D_2Segments)
//   0.001  a point on a 2D segment
//   -99999 s and t when segment_Intersects_Segment gives up on parallel segments

#include <QPoint>

#include "core/Geometry.h"
#include "core/TVector.h"

// The plane through `point` with unit normal `normal`; normal . x + constant = 0.
struct Plane {
  FPoint3D point;
  CVector normal;
  double constant = 0;

  Plane() = default;
  // Through p, perpendicular to the direction from the origin to p (p not the origin).
  explicit Plane(const FPoint3D& p);
  // Normal along (a, b, c), at distance 1 / |(a, b, c)| from the origin.
  Plane(double a, double b, double c);
  // Through the three points p[0], p[1], p[2]; the normal points away from the origin.
  explicit Plane(const FPoint3D* p);
  // The same from three vectors (their fourth index ignored).
  explicit Plane(const TVector* v);

  // Moves the plane parallel to itself to signed distance x from the origin.
  void setDistanceFromOrigin(double x);
};

struct Segment {
  FPoint3D start, end;
  Segment() = default;
  Segment(const FPoint3D& s, const FPoint3D& e) : start(s), end(e) {}
};

struct Segment2D {
  FPoint start, end;
  Segment2D() = default;
  Segment2D(const FPoint& s, const FPoint& e) : start(s), end(e) {}
};

// The infinite line through start and end.
struct Line {
  FPoint3D start, end;
  Line() = default;
  Line(const FPoint3D& s, const FPoint3D& e) : start(s), end(e) {}
};

// Signed distance (p - point) . normal, positive on the side the normal points to.
double distance(const FPoint3D& p, const Plane& pl);
bool inPlane(const FPoint3D& p, const Plane& pl);  // |distance| < 1e-5
bool inPlane(const TVector& v, const Plane& pl);
double distance(const FPoint3D& a, const FPoint3D& b);
double distance(const FPoint& a, const FPoint& b);
// In the plane: (x, y) of the first point against the integer point.
double distance(const FPoint& a, const QPoint& b);
double distance(const FPoint3D& a, const QPoint& b);

// Foot of the perpendicular into *base; returns the unsigned distance.
double dist_Point_to_Plane(FPoint3D p, Plane pl, FPoint3D* base);
double dist_Point_to_Segment(FPoint3D p, Segment s);
double dist_Point_to_Segment(FPoint p, Segment2D s);
double dist_Point_to_Line(FPoint3D p, Line l);
FPoint3D closestPointInSegment(FPoint3D p, Segment s);
FPoint3D closestPointInLine(FPoint3D p, Line l);
int inSegment(FPoint3D p, Segment s);  // 1 when closer than 1e-4
int inSegment(FPoint p, Segment2D s);  // 1 when closer than 0.001

// Two segments judged in their x-y projection: 0 none, 1 one point in *i0,
// 2 a common sub-segment from *i0 to *i1.
int intersect2D_2Segments(Segment s1, Segment s2, FPoint3D* i0, FPoint3D* i1);
// True only for a single crossing point, written to *p; an overlap answers false.
bool segment_Intersects_Segment(Segment2D s1, Segment2D s2, FPoint* p);
// Line parameters of the crossing of the carrying lines; true when both in [0, 1].
// Parallel segments: false with s = t = -99999.
bool segment_Intersects_Segment(Segment s1, Segment s2, double& s, double& t);
// 0 none, 1 one point in *i, 2 the segment lies in the plane.
int intersect3D_SegmentPlane(Segment s, Plane pl, FPoint3D* i);
// 0 parallel and disjoint, 1 coincident, 2 the intersection line in *l.
int intersect3D_2Planes(Plane p1, Plane p2, Line* l);
// The common point in *i; false when two normals are (nearly) parallel or the
// three normals (nearly) coplanar. About seven significant digits.
bool intersect3D_3Planes(Plane p1, Plane p2, Plane p3, FPoint3D* i);
