// The lattice plane cut out of the displayed block and its 0.1 A steps.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// The cube holds one atom in P1 and is repeated n times along each axis. Plane vertices are in
// cell fractions, so the displayed block spans 0 to n on each axis and its centre is at n/2.
std::unique_ptr<TCrystal> Cube(double edge, short n = 1) {
  auto crystal = MakeCrystal({edge, edge, edge, 90, 90, 90}, 1, {{29, 0.5, 0.5, 0.5}});
  crystal->CreateView(n, n, n);
  return crystal;
}

// Only the indices are stored here; the polygon and its distance stay as they were until
// CreatePlane runs.
void SetIndices(TCrystal& crystal, double h, double k, double l) { crystal.planeHKL = TVector(h, k, l, 0); }

TEST(LatticePlane, PolygonsThroughTheBlockCentre) {
  struct Case {
    const char* name;
    double h, k, l;
    short n;
    int vertices;
    double distance;
  };
  // The expected distance is the block centre projected on the plane normal, in cell edges. For
  // (111) that is (0.5 + 0.5 + 0.5) / sqrt 3 = 0.866, and for (1-10) the terms cancel to 0.
  const Case cases[] = {
      {"(000)", 0, 0, 0, 1, 0, 0},
      {"(001)", 0, 0, 1, 1, 4, 0.5},
      {"(001) 2x2x2", 0, 0, 1, 2, 4, 1.0},
      {"(111) hexagon", 1, 1, 1, 1, 6, std::sqrt(3.0) / 2},
      {"(110) rectangle", 1, 1, 0, 1, 4, std::sqrt(2.0) / 2},
      {"(1-10) through the origin", 1, -1, 0, 1, 4, 0},
  };
  for (const Case& c : cases) {
    auto crystal = Cube(4.0, c.n);
    SetIndices(*crystal, c.h, c.k, c.l);
    crystal->CreatePlane();
    EXPECT_EQ(crystal->planeVertexCount, c.vertices) << c.name;
    // (000) has no normal, so the norm below would be zero and the division meaningless.
    if (c.vertices == 0) continue;
    EXPECT_NEAR(crystal->planeDistance, c.distance, 1e-6) << c.name;
    // Every vertex lies on the plane and on the surface of the block.
    const double norm = std::sqrt(c.h * c.h + c.k * c.k + c.l * c.l);
    for (int v = 0; v < crystal->planeVertexCount; ++v) {
      const TVector& p = crystal->planeVertices[v];
      EXPECT_NEAR((c.h * p.x + c.k * p.y + c.l * p.z) / norm, c.distance, 1e-5) << c.name;
      // A point is on the surface when at least one coordinate sits at 0 or n, within rounding.
      EXPECT_TRUE(p.x <= 1e-9 || p.x >= c.n - 1e-9 || p.y <= 1e-9 || p.y >= c.n - 1e-9 || p.z <= 1e-9 ||
                  p.z >= c.n - 1e-9)
          << c.name;
    }
  }
}

TEST(LatticePlane, StepsMoveTheBasalPlaneByATenthOfAnAngstrom) {
  // (001) of a cubic and of a hexagonal cell: c is normal to the plane in both.
  const Cell cells[] = {{4, 4, 4, 90, 90, 90}, {3.21, 3.21, 5.21, 90, 90, 120}};
  for (const Cell& cell : cells) {
    auto crystal = MakeCrystal(cell, 1, {{12, 0.5, 0.5, 0.5}});
    crystal->CreateView(1, 1, 1);
    SetIndices(*crystal, 0, 0, 1);
    crystal->CreatePlane();
    // Vertex z is a fraction of c, and c is normal to (001) in both cells, so z times the c length
    // is the height in Angstrom.
    const double start = crystal->planeVertices[0].z * cell.c;
    crystal->IncreasePlaneDistance();
    ASSERT_EQ(crystal->planeVertexCount, 4);
    EXPECT_NEAR(crystal->planeVertices[0].z * cell.c - start, 0.1, 1e-5);
    crystal->DecreasePlaneDistance();
    // The first decrease undoes the step up and the second goes one step below the start, hence
    // -0.1 and not -0.2.
    crystal->DecreasePlaneDistance();
    ASSERT_EQ(crystal->planeVertexCount, 4);
    EXPECT_NEAR(crystal->planeVertices[0].z * cell.c - start, -0.1, 1e-5);
  }
}

TEST(LatticePlane, AStepOutOfTheBlockHidesThePlaneAndKeepsItsDistance) {
  auto crystal = Cube(4.0);
  SetIndices(*crystal, 0, 0, 1);
  crystal->CreatePlane();
  crystal->planeDistance = 0.99f;  // 0.04 A below the top face
  // 0.99 of 4 A is 3.96 A, so the step would reach 4.06 A, outside the block.
  crystal->IncreasePlaneDistance();
  EXPECT_EQ(crystal->planeVertexCount, 0);
  EXPECT_FLOAT_EQ(crystal->planeDistance, 0.99f);
  // The refused step left 0.99 in place, so this one goes from 3.96 to 3.86 A and the polygon
  // returns.
  crystal->DecreasePlaneDistance();
  EXPECT_EQ(crystal->planeVertexCount, 4);
  EXPECT_NEAR(crystal->planeDistance * 4.0, 0.99 * 4.0 - 0.1, 1e-5);
}

TEST(LatticePlane, NoStepThroughTheOriginAndNoneForAPlaneThroughIt) {
  auto crystal = Cube(4.0);
  SetIndices(*crystal, 0, 0, -1);  // centre distance -0.5
  crystal->CreatePlane();
  ASSERT_EQ(crystal->planeVertexCount, 4);
  crystal->DecreasePlaneDistance();
  EXPECT_EQ(crystal->planeVertexCount, 0);
  EXPECT_FLOAT_EQ(crystal->planeDistance, -0.5f);
  crystal->IncreasePlaneDistance();  // outward: away from the origin along -c
  EXPECT_EQ(crystal->planeVertexCount, 4);
  // The plane started at z = 0.5, or 2.0 A, and the refused decrease did not shift it, so one step
  // outward gives 2.1 A.
  EXPECT_NEAR(crystal->planeVertices[0].z * 4.0, 2.1, 1e-5);

  SetIndices(*crystal, 1, -1, 0);
  crystal->CreatePlane();
  ASSERT_EQ(crystal->planeVertexCount, 4);
  // A plane at distance zero has no outward side, so even an increase yields no polygon and the
  // distance stays zero.
  crystal->IncreasePlaneDistance();
  EXPECT_EQ(crystal->planeVertexCount, 0);
  EXPECT_FLOAT_EQ(crystal->planeDistance, 0.0f);
}

TEST(LatticePlane, RebuildingTheViewPutsAShownPlaneBackThroughTheCentre) {
  auto crystal = Cube(4.0, 2);
  SetIndices(*crystal, 0, 0, 1);
  crystal->showPlane = true;
  // Both values are deliberately stale, so the checks pass only if the rebuild computes the plane
  // again. The centre of two cells is at 1.0.
  crystal->planeDistance = 0.3f;
  crystal->planeVertexCount = 0;
  crystal->CreateUnitCellViewAtoms();
  EXPECT_EQ(crystal->planeVertexCount, 4);
  EXPECT_FLOAT_EQ(crystal->planeDistance, 1.0f);
  ASSERT_TRUE(crystal->plane);
  EXPECT_EQ(crystal->plane->vertices.count, 4);
}

}  // namespace
