// Boxes: corner numbering, extents, insets, face and edge centres, containment.
#include <gtest/gtest.h>

#include <cmath>

#include "core/PlaneGeometry.h"
#include "core/TVolume.h"

namespace {

// The box (x0, y0, z0)-(x1, y1, z1) in the shared corner numbering, built here from
// the rule "0..3 at min z, 4..7 at max z, each face (min,min), (max,min), (max,max),
// (min,max) in x, y".
TCuboid box(double x0, double y0, double z0, double x1, double y1, double z1) {
  TCuboid b;
  for (int k = 0; k < 8; ++k) {
    int inFace = k % 4;
    double x = (inFace == 1 || inFace == 2) ? x1 : x0;
    double y = (inFace == 2 || inFace == 3) ? y1 : y0;
    b.setCorner(k, FPoint3D(x, y, k < 4 ? z0 : z1));
  }
  return b;
}

FVolume fbox(float x0, float y0, float z0, float x1, float y1, float z1) {
  TCuboid b = box(x0, y0, z0, x1, y1, z1);
  FVolume f;
  for (int k = 0; k < 8; ++k) {
    f.x[k] = b.corner(k).x;
    f.y[k] = b.corner(k).y;
    f.z[k] = b.corner(k).z;
  }
  return f;
}

void expectPoint(const FPoint3D& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

TEST(VolumeBox, EmptyVolumeKeepsTheStartValues) {
  TVolume v(0);
  EXPECT_EQ(v.xmin(), 1e10f);
  EXPECT_EQ(v.xmax(), -1e10f);
  EXPECT_EQ(v.width(), 2e10f);
  expectPoint(v.center(), 0, 0, 0);
  expectPoint(v.corner(0), 0, 0, 0);
  EXPECT_EQ(v.countCorners(), 0);
  v.setCorner(0, FPoint3D(1, 1, 1));  // ignored
  EXPECT_EQ(v.countCorners(), 0);
}

TEST(VolumeBox, ExtentsAndAccessors) {
  TCuboid b = box(0, 0, 0, 2, 4, 6);
  EXPECT_EQ(b.xmin(), 0);
  EXPECT_EQ(b.xmax(), 2);
  EXPECT_EQ(b.width(), 2);
  EXPECT_EQ(b.height(), 4);
  EXPECT_EQ(b.depth(), 6);
  EXPECT_EQ(b.top(), 0);
  EXPECT_EQ(b.bottom(), 4);
  EXPECT_EQ(b.left(), 0);
  EXPECT_EQ(b.right(), 2);
  expectPoint(b.center(), 1, 2, 3);
  expectPoint(b.corner(8), 0, 0, 0);  // outside the list
  b.shiftCorner(6, FPoint3D(1, 1, 1));
  expectPoint(b.corner(6), 3, 5, 7);
  EXPECT_EQ(b.xmax(), 3);
  b.shiftCorner(-1, FPoint3D(1, 1, 1));  // ignored
  b.Offset(FPoint3D(10, 0, 0));
  expectPoint(b.corner(0), 10, 0, 0);
  b.OffsetBy(0, -1, 0);
  expectPoint(b.corner(0), 10, -1, 0);
}

TEST(VolumeBox, FaceAndEdgeCentresFollowTheNumbering) {
  TCuboid b = box(0, 0, 0, 2, 4, 6);
  const FPoint3D faces[6] = {{1, 2, 0}, {1, 2, 6}, {0, 2, 3}, {1, 0, 3}, {2, 2, 3}, {1, 4, 3}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    expectPoint(b.faceCenter(i), faces[i].x, faces[i].y, faces[i].z);
  }
  const FPoint3D edges[12] = {{1, 0, 0}, {2, 2, 0}, {1, 4, 0}, {0, 2, 0}, {1, 0, 6}, {2, 2, 6},
                              {1, 4, 6}, {0, 2, 6}, {0, 0, 3}, {2, 0, 3}, {2, 4, 3}, {0, 4, 3}};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    expectPoint(b.edgeCenter(i), edges[i].x, edges[i].y, edges[i].z);
  }
  expectPoint(b.faceCenter(6), 0, 0, 0);
  expectPoint(b.edgeCenter(12), 0, 0, 0);
  // The plain volume knows no faces or edges.
  TVolume plain(b);
  expectPoint(plain.faceCenter(2), 0, 0, 0);
  FPoint3D centre(1, 2, 3);
  EXPECT_FALSE(plain.PointInVolume(centre));

  FVolume f = fbox(0, 0, 0, 2, 4, 6);
  for (int i = 0; i < 6; ++i) expectPoint(f.faceCenter(i), faces[i].x, faces[i].y, faces[i].z);
  for (int i = 0; i < 12; ++i) expectPoint(f.edgeCenter(i), edges[i].x, edges[i].y, edges[i].z);
}

TEST(VolumeBox, InsetShrinksEverySide) {
  TCuboid b = box(0, 0, 0, 2, 4, 6);
  b.Inset(1, 1, 1);
  expectPoint(b.corner(0), 1, 1, 1);
  expectPoint(b.corner(6), 1, 3, 5);
  EXPECT_EQ(b.width(), 0);
  EXPECT_EQ(b.height(), 2);
  EXPECT_EQ(b.depth(), 4);
  b.Inset(-1, -1, -1);  // negative grows it back
  expectPoint(b.corner(6), 2, 4, 6);
}

TEST(VolumeBox, CuboidContainment) {
  TCuboid b = box(0, 0, 0, 2, 4, 6);
  struct Case {
    FPoint3D p;
    bool inside;
  } cases[] = {
      {{1, 2, 3}, true},         {{0, 2, 3}, true},         {{1, 4, 3}, true},
      {{1.9, 3.9, 5.9}, true},   {{2.001, 2, 3}, false},    {{1, 2, 6.001}, false},
      {{-0.001, 2, 3}, false},   {{1, -0.5, 3}, false},     {{3, 5, 7}, false},
      {{0.2, 0.2, 0.2}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(b.PointInVolume(c.p), c.inside);
    FVolume f = fbox(0, 0, 0, 2, 4, 6);
    EXPECT_EQ(f.PointInVolume(c.p), c.inside);
  }
}

TEST(VolumeBox, CopiesAreDeep) {
  TCuboid a = box(0, 0, 0, 1, 1, 1);
  TCuboid copy(&a);
  copy.setCorner(0, FPoint3D(-5, -5, -5));
  expectPoint(a.corner(0), 0, 0, 0);
  TCuboid assigned;
  assigned = a;
  expectPoint(assigned.corner(6), 1, 1, 1);
}

TEST(VolumeBox, DistanceAlongALine) {
  Line A({0, 0, 0}, {10, 0, 0});
  Line vertical({0, 0, 0}, {0, 5, 0});
  EXPECT_FLOAT_EQ(dist2D_alongLineA_BparallelToA(FPoint3D(12, 5, 0), A, vertical), 2);
  EXPECT_FLOAT_EQ(dist2D_alongLineA_BparallelToA(FPoint3D(4, 5, 0), A, vertical), -6);
  // B at 45 degrees: the line through (6, 2) parallel to it meets A at x = 4.
  Line diagonal({0, 0, 0}, {1, 1, 0});
  EXPECT_FLOAT_EQ(dist2D_alongLineA_BparallelToA(FPoint3D(6, 2, 0), A, diagonal), -6);
  // A nearly vertical: X is taken at A's start x; B with slope 1 through (3, 1) meets
  // x = 0 at y = -2, 12 from A's end (0.5, 10) in y and 0.5 in x.
  Line steep({0, 0, 0}, {0.5, 10, 0});
  float d = dist2D_alongLineA_BparallelToA(FPoint3D(3, 1, 0), steep, diagonal);
  EXPECT_NEAR(d, -std::hypot(0.5, 12.0), 1e-5);
}

}  // namespace
