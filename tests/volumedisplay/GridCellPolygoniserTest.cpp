// The lone grid-cell polygoniser.
#include <gtest/gtest.h>

#include "volumedisplay/GridCellPolygoniser.h"

namespace {

// Bit i of insideMask gives corner i the value inside, a clear bit the value outside. The corners
// go round the z = 0 face and then, in the same order, round z = 1, so 0x0f is the whole lower
// face.
GRIDCELL UnitCell(double inside, double outside, int insideMask) {
  static const XYZ corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  GRIDCELL cell;
  for (int i = 0; i < 8; ++i) {
    cell.p[i] = corners[i];
    cell.val[i] = (insideMask >> i) & 1 ? inside : outside;
  }
  return cell;
}

void ExpectPoint(const XYZ& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

}  // namespace

TEST(GridCellPolygoniser, VertexInterpCases) {
  const XYZ a{0, 0, 0}, b{2, 0, 0};
  ExpectPoint(VertexInterp(1, a, b, 0, 2), 1, 0, 0);
  ExpectPoint(VertexInterp(1, a, b, 1.000001, 5), 0, 0, 0);  // at the first end
  ExpectPoint(VertexInterp(5, a, b, 1, 5.000001), 2, 0, 0);  // at the second end
  // Without the case for equal ends, (3 - 1) / 0.000001 would throw the point about four million
  // units along x.
  ExpectPoint(VertexInterp(3, a, b, 1, 1.000001), 0, 0, 0);  // equal ends
}

TEST(GridCellPolygoniser, CubeCases) {
  TRIANGLE t[5];
  EXPECT_EQ(Polygonise(UnitCell(0, 2, 0x00), 1, t), 0);
  EXPECT_EQ(Polygonise(UnitCell(0, 2, 0xff), 1, t), 0);
  EXPECT_EQ(Polygonise(UnitCell(1, 1, 0xff), 1, t), 0);  // at the level is not below it
  ASSERT_EQ(Polygonise(UnitCell(0, 2, 0x01), 1, t), 1);
  // Edges 0, 8, 3.
  ExpectPoint(t[0].p[0], 0.5f, 0, 0);
  ExpectPoint(t[0].p[1], 0, 0, 0.5f);
  ExpectPoint(t[0].p[2], 0, 0.5f, 0);
  // The four lower corners are cut off from the upper ones by a quadrilateral, hence two
  // triangles.
  EXPECT_EQ(Polygonise(UnitCell(0, 2, 0x0f), 1, t), 2);
}

TEST(GridCellPolygoniser, TetrahedronCases) {
  TRIANGLE t[2];
  EXPECT_EQ(PolygoniseTri(UnitCell(0, 2, 0x00), 1, t, 0, 1, 3, 4), 0);
  // Masks 0 and 15 are left out because the surface does not cross a tetrahedron that lies on one
  // side.
  for (int mask = 1; mask < 15; ++mask) {
    // Corners 0, 1, 3, 4 of the cell carry bits 0..3 of the tetrahedron's index.
    const int cellMask = (mask & 1) | (mask & 2) | ((mask & 4) << 1) | ((mask & 8) << 1);
    // For example mask 12 (bits 2 and 3) becomes 8 + 16 = 0x18, which is cell corners 3 and 4.
    const int n = PolygoniseTri(UnitCell(0, 2, cellMask), 1, t, 0, 1, 3, 4);
    const int inside = __builtin_popcount(unsigned(mask));
    // One corner alone on its side, inside or outside, is cut off by one triangle; two against two
    // need a quadrilateral.
    EXPECT_EQ(n, inside == 2 ? 2 : 1) << mask;
  }
  ASSERT_EQ(PolygoniseTri(UnitCell(0, 2, 0x01), 1, t, 0, 1, 3, 4), 1);
  ExpectPoint(t[0].p[0], 0.5f, 0, 0);
  ExpectPoint(t[0].p[1], 0, 0.5f, 0);
  ExpectPoint(t[0].p[2], 0, 0, 0.5f);
}
