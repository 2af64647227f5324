// Planes, segments and lines: construction, distances and intersections.
#include <gtest/gtest.h>

#include <cmath>

#include "core/PlaneGeometry.h"

namespace {

// Checks each coordinate on its own with a non-fatal EXPECT, so one bad point reports all its
// wrong coordinates. Callers widen tol to 1e-6 where the result carries single-precision error.
void expectPoint(const FPoint3D& p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// The plane x_axis = d made from indices and moved to distance d.
Plane axisPlane(int axis, double d) {
  // The index 1 goes to the chosen axis alone, which makes that axis the normal. Indices also fix
  // a distance (1 here), so the plane must then be moved: axisPlane(2, 3) is z = 3 with constant
  // -3.
  Plane p(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0);
  p.setDistanceFromOrigin(d);
  return p;
}

TEST(GeomPlaneGeometry, PlaneFromIndicesAndMoved) {
  // Indices set both direction and distance: (0 0 2) has length 2, so the normal is unit z and the
  // foot lies at 1/2. The constant is minus that distance, since normal · point + constant = 0 on
  // the plane.
  Plane p(0, 0, 2);
  EXPECT_NEAR(p.normal.z, 1.0, 1e-12);
  expectPoint(p.point, 0, 0, 0.5);
  EXPECT_NEAR(p.constant, -0.5, 1e-12);
  p.setDistanceFromOrigin(3);
  expectPoint(p.point, 0, 0, 3);
  EXPECT_NEAR(p.constant, -3, 1e-12);
  // A lattice plane (1 1 1) lies at 1/sqrt(3) from the origin.
  Plane q(1, 1, 1);
  // The distance is signed. The origin lies on the side the normal points away from, so it comes
  // out negative.
  EXPECT_NEAR(distance(FPoint3D(0, 0, 0), q), -1 / std::sqrt(3.0), 1e-12);
}

TEST(GeomPlaneGeometry, PlaneFromThreePointsFacesAwayFromOriginInEitherWinding) {
  const double s = 1 / std::sqrt(3.0);
  FPoint3D ccw[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  FPoint3D cw[3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  // Both arrays hold the same corners in opposite order, so a bare cross product would flip its
  // sign between them. The constructor has to settle on the normal pointing away from the origin
  // both times.
  for (FPoint3D* pts : {ccw, cw}) {
    Plane p(pts);
    EXPECT_NEAR(p.normal.x, s, 1e-12);
    EXPECT_NEAR(p.normal.y, s, 1e-12);
    EXPECT_NEAR(p.normal.z, s, 1e-12);
    // The corners span x + y + z = 1, at distance s from the origin; the foot is s times the
    // normal, 1/3 on each axis.
    EXPECT_NEAR(p.constant, -s, 1e-12);
    expectPoint(p.point, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1e-6);  // single-precision foot
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(inPlane(pts[i], p));
  }
  // The fourth component, 7, must have no effect. The corners are twice as far out as before, so
  // the constant doubles to -2s.
  TVector v[3] = {TVector(2, 0, 0, 7), TVector(0, 2, 0, 7), TVector(0, 0, 2, 7)};
  Plane pv(v);
  EXPECT_NEAR(pv.constant, -2 * s, 1e-12);
}

TEST(GeomPlaneGeometry, InPlaneTolerance) {
  Plane p = axisPlane(2, 1);
  // The two offsets bracket the tolerance from either side instead of hitting it exactly, where
  // rounding would decide the outcome.
  EXPECT_TRUE(inPlane(FPoint3D(3, 4, 1 + 0.9e-5), p));
  EXPECT_FALSE(inPlane(FPoint3D(3, 4, 1 + 1.1e-5), p));
  EXPECT_TRUE(inPlane(TVector(3, 4, 1 - 0.9e-5, 99), p));
  EXPECT_NEAR(distance(FPoint3D(0, 0, -2), p), -3, 1e-12);
}

TEST(GeomPlaneGeometry, ThreeAxisPlanesMeetAtTheirCommonPoint) {
  FPoint3D i(-7, -7, -7);
  ASSERT_TRUE(intersect3D_3Planes(axisPlane(0, 1), axisPlane(1, 2), axisPlane(2, 3), &i));
  expectPoint(i, 1, 2, 3, 1e-6);
  // Three planes of a cube corner at (1, 1, 1) built from points.
  FPoint3D a[3] = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}};
  // All three points have y = 1, so this is the plane y = 1; in the same way a gives x = 1 and c
  // gives z = 1.
  FPoint3D b[3] = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}};
  FPoint3D c[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  ASSERT_TRUE(intersect3D_3Planes(Plane(a), Plane(b), Plane(c), &i));
  expectPoint(i, 1, 1, 1, 1e-6);
}

TEST(GeomPlaneGeometry, ThreePlanesWithParallelOrCoplanarNormalsDoNotMeet) {
  FPoint3D i(-7, -7, -7);
  EXPECT_FALSE(intersect3D_3Planes(axisPlane(0, 1), axisPlane(0, 2), axisPlane(2, 3), &i));
  // Normals (1,0,0), (0,1,0), (1,1,0)/sqrt2 all lie in the x-y plane.
  Plane diag(1, 1, 0);
  // No two of these normals are parallel, so a pairwise check would not be enough: the third is a
  // combination of the first two, which makes their triple product zero.
  EXPECT_FALSE(intersect3D_3Planes(axisPlane(0, 1), axisPlane(1, 2), diag, &i));
  // The starting value must survive both failed calls: the output is written on success alone.
  expectPoint(i, -7, -7, -7);
}

TEST(GeomPlaneGeometry, TwoPlanes) {
  Line l;
  // The result is a code, not a flag: 0 for parallel planes apart, 1 for the same plane, 2 when
  // they meet in a line.
  EXPECT_EQ(intersect3D_2Planes(axisPlane(2, 1), axisPlane(2, 2), &l), 0);
  EXPECT_EQ(intersect3D_2Planes(axisPlane(2, 1), axisPlane(2, 1), &l), 1);
  ASSERT_EQ(intersect3D_2Planes(axisPlane(2, 0), axisPlane(0, 0), &l), 2);
  expectPoint(l.start, 0, 0, 0);
  // This pins the direction too: normal z cross normal x is +y, so the end lies one unit along it
  // from the start.
  expectPoint(l.end, 0, 1, 0);
  // x = 1 and y = 2 meet in the vertical line through (1, 2): every point of it
  // lies in both planes.
  Plane px = axisPlane(0, 1), py = axisPlane(1, 2);
  ASSERT_EQ(intersect3D_2Planes(px, py, &l), 2);
  for (const FPoint3D& p : {l.start, l.end}) {
    EXPECT_TRUE(inPlane(p, px));
    EXPECT_TRUE(inPlane(p, py));
  }
}

// The expected count is 0 for no contact, 1 for a single point and 2 for a shared stretch. i0
// counts from 1 upwards and i1 at 2 alone; unused ones stay {}.
struct Segment2DCase {
  const char* name;
  FPoint a0, a1, b0, b1;
  int expected;
  FPoint i0, i1;
};

TEST(GeomPlaneGeometry, SegmentPairsInTheirProjection) {
  // The ends of an overlap are ordered along the second segment: with b running from x = 1 to 3
  // the answer is 1 then 2, with b running from 3 to 1 it is 2 then 1.
  const Segment2DCase cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}, {}},
      {"touching at an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, 1, {1, 1}, {}},
      {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, 2, {1, 0}, {2, 0}},
      {"collinear overlap, ends along the second", {2, 0}, {0, 0}, {3, 0}, {1, 0}, 2, {2, 0}, {1, 0}},
      {"collinear end to end", {0, 0}, {1, 0}, {1, 0}, {2, 0}, 1, {1, 0}, {}},
      {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, 0, {}, {}},
      {"parallel distinct", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 0, {}, {}},
      {"lines cross beyond the ends", {0, 0}, {1, 1}, {3, 0}, {2, 1}, 0, {}, {}},
      {"a point on a segment", {1, 0}, {1, 0}, {0, 0}, {2, 0}, 1, {1, 0}, {}},
      {"two equal points", {1, 1}, {1, 1}, {1, 1}, {1, 1}, 1, {1, 1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Segment s1(FPoint3D(c.a0.x, c.a0.y, 0), FPoint3D(c.a1.x, c.a1.y, 0));
    Segment s2(FPoint3D(c.b0.x, c.b0.y, 0), FPoint3D(c.b1.x, c.b1.y, 0));
    FPoint3D i0(-9, -9, -9), i1(-9, -9, -9);
    // A mismatch here leaves the whole test, so later rows do not run; the trace above names the
    // failing row.
    ASSERT_EQ(intersect2D_2Segments(s1, s2, &i0, &i1), c.expected);
    if (c.expected >= 1) {
      EXPECT_NEAR(i0.x, c.i0.x, 1e-12);
      EXPECT_NEAR(i0.y, c.i0.y, 1e-12);
    }
    if (c.expected == 2) {
      EXPECT_NEAR(i1.x, c.i1.x, 1e-12);
      EXPECT_NEAR(i1.y, c.i1.y, 1e-12);
    }
    FPoint p(-5, -5);
    bool single = segment_Intersects_Segment(Segment2D(c.a0, c.a1), Segment2D(c.b0, c.b1), &p);
    // The 2D overload answers true for a single common point alone. An overlap (count 2) therefore
    // gives false, just like no contact, and leaves p unwritten.
    EXPECT_EQ(single, c.expected == 1);
    if (single) {
      EXPECT_NEAR(p.x, c.i0.x, 1e-12);
      EXPECT_NEAR(p.y, c.i0.y, 1e-12);
    } else {
      EXPECT_EQ(p.x, -5);  // left alone
    }
  }
}

TEST(GeomPlaneGeometry, SegmentLineParameters) {
  double s = 0, t = 0;
  // (0,0,0)-(2,0,0) and (1,-1,0)-(1,3,0) cross at (1,0,0): s = 1/2, t = 1/4.
  EXPECT_TRUE(segment_Intersects_Segment(Segment({0, 0, 0}, {2, 0, 0}), Segment({1, -1, 0}, {1, 3, 0}), s, t));
  EXPECT_NEAR(s, 0.5, 1e-12);
  EXPECT_NEAR(t, 0.25, 1e-12);
  // Crossing of the carrying lines beyond the first segment's end: s = 2.
  EXPECT_FALSE(segment_Intersects_Segment(Segment({0, 0, 0}, {1, 0, 0}), Segment({2, -1, 0}, {2, 1, 0}), s, t));
  // Both parameters are still written when the answer is false, so a caller can see where the
  // carrying lines cross.
  EXPECT_NEAR(s, 2, 1e-12);
  EXPECT_NEAR(t, 0.5, 1e-12);
  EXPECT_FALSE(segment_Intersects_Segment(Segment({0, 0, 0}, {1, 0, 0}), Segment({0, 1, 0}, {-3, 1, 0}), s, t));
  // Parallel lines have no crossing, so both parameters take this marker value. The return value
  // alone does not tell this from a miss.
  EXPECT_EQ(s, -99999);
  EXPECT_EQ(t, -99999);
}

TEST(GeomPlaneGeometry, SegmentAgainstPlane) {
  Plane z1 = axisPlane(2, 1);
  FPoint3D i(-9, -9, -9);
  ASSERT_EQ(intersect3D_SegmentPlane(Segment({2, 3, 0}, {2, 3, 4}), z1, &i), 1);
  expectPoint(i, 2, 3, 1);
  ASSERT_EQ(intersect3D_SegmentPlane(Segment({0, 0, 0}, {2, 4, 1}), z1, &i), 1);  // ends on it
  expectPoint(i, 2, 4, 1);
  EXPECT_EQ(intersect3D_SegmentPlane(Segment({0, 0, 2}, {0, 0, 5}), z1, &i), 0);  // short of it
  EXPECT_EQ(intersect3D_SegmentPlane(Segment({0, 0, 2}, {5, 0, 2}), z1, &i), 0);  // parallel
  // Earlier calls stored (2, 4, 1) here, so the point is reset to show that the in-plane case does
  // not write it.
  i = FPoint3D(-9, -9, -9);
  EXPECT_EQ(intersect3D_SegmentPlane(Segment({0, 0, 1}, {5, 7, 1}), z1, &i), 2);  // in it
  expectPoint(i, -9, -9, -9);
}

TEST(GeomPlaneGeometry, DistancesAndClosestPoints) {
  // The segment and the line share their two points, so results differ only by clamping: from (5,
  // 0, 0) the segment's end is 4 away, while the line passes through the point.
  Segment s({0, 0, 0}, {1, 0, 0});
  Line l({0, 0, 0}, {1, 0, 0});
  EXPECT_NEAR(dist_Point_to_Segment(FPoint3D(5, 0, 0), s), 4, 1e-12);
  EXPECT_NEAR(dist_Point_to_Line(FPoint3D(5, 0, 0), l), 0, 1e-12);
  EXPECT_NEAR(dist_Point_to_Segment(FPoint3D(-3, 4, 0), s), 5, 1e-12);
  EXPECT_NEAR(dist_Point_to_Segment(FPoint3D(0.5, 3, 4), s), 5, 1e-12);
  expectPoint(closestPointInSegment(FPoint3D(0.25, 7, -1), s), 0.25, 0, 0);
  expectPoint(closestPointInLine(FPoint3D(-2, 1, 1), l), -2, 0, 0);
  // A segment of zero length has no direction to project on, so the distance to its single point
  // is expected: 5 from (3, 4).
  EXPECT_NEAR(dist_Point_to_Segment(FPoint(3, 4), Segment2D({0, 0}, {0, 0})), 5, 1e-12);

  FPoint3D base;
  // Unlike distance() to a plane, this one is unsigned: z = -4 against z = 1 gives 5, not -5. The
  // foot of the perpendicular goes to base.
  EXPECT_NEAR(dist_Point_to_Plane(FPoint3D(1, 2, -4), axisPlane(2, 1), &base), 5, 1e-12);
  expectPoint(base, 1, 2, 1);

  EXPECT_NEAR(distance(FPoint3D(1, 2, 3), FPoint3D(4, 6, 3)), 5, 1e-12);
  EXPECT_NEAR(distance(FPoint(1, 2), FPoint(4, 6)), 5, 1e-12);
  EXPECT_NEAR(distance(FPoint(1, 2), QPoint(4, 6)), 5, 1e-12);
  EXPECT_NEAR(distance(FPoint3D(1, 2, 100), QPoint(4, 6)), 5, 1e-12);  // z ignored
}

TEST(GeomPlaneGeometry, OnSegmentTolerances) {
  Segment s({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(inSegment(FPoint3D(0.5, 0.5e-4, 0), s), 1);
  EXPECT_EQ(inSegment(FPoint3D(0.5, 2e-4, 0), s), 0);
  Segment2D s2({0, 0}, {1, 0});
  // The 2D overload is looser than the 3D one: 0.0009 off still counts here, while 2e-4 is already
  // too far above.
  EXPECT_EQ(inSegment(FPoint(0.5, 0.0009), s2), 1);
  EXPECT_EQ(inSegment(FPoint(0.5, 0.0011), s2), 0);
  EXPECT_EQ(inSegment(FPoint(1.0005, 0), s2), 1);  // just past the end
}

}  // namespace
