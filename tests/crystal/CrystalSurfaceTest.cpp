// The closed-cell atom list of the surface displays: far-face copies, Cartesian
// positions about the cell centre, the surface radius and the potential.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const Cell kCube4{4, 4, 4, 90, 90, 90};

std::unique_ptr<TCrystal> OneAtom(const Cell& cell, double x, double y, double z, double radius) {
  auto crystal = MakeCrystal(cell, 1, {{29, x, y, z}});
  crystal->viewAtoms[0].radius = radius;
  return crystal;
}

TEST(SurfaceDetection, ListHoldsTheClosedCellAboutItsCentre) {
  struct Case {
    const char* name;
    double x, y, z;
    int listed;
  };
  const Case cases[] = {
      {"corner", 0, 0, 0, 8},
      {"body centre", 0.5, 0.5, 0.5, 1},
      {"face centre", 0.5, 0.5, 0, 2},
      {"edge centre", 0.5, 0, 0, 4},
      {"5e-7 counts as 0", 0.5, 0.5, 5e-7, 2},
      {"1e-5 does not", 0.5, 0.5, 1e-5, 1},
  };
  for (const Case& c : cases) {
    auto crystal = OneAtom(kCube4, c.x, c.y, c.z, 1.2);
    crystal->startSurfaceDetection();
    ASSERT_EQ(crystal->surfaceAtomCount, c.listed) << c.name;
    EXPECT_FLOAT_EQ(crystal->surfaceRadius, 2.4f) << c.name;
    for (int k = 0; k < c.listed; ++k) {
      const TAtom& atom = crystal->surfaceAtoms[k];
      // Inside the closed cube of edge 4 about the origin, element kept.
      EXPECT_LE(std::fabs(atom.x), 2.0 + 1e-6) << c.name;
      EXPECT_LE(std::fabs(atom.y), 2.0 + 1e-6) << c.name;
      EXPECT_LE(std::fabs(atom.z), 2.0 + 1e-6) << c.name;
      EXPECT_EQ(atom.atomicNumber, 29);
    }
    crystal->endSurfaceDetection();
    EXPECT_EQ(crystal->surfaceAtoms, nullptr);
  }
  auto corner = OneAtom(kCube4, 0, 0, 0, 1.2);
  corner->startSurfaceDetection();
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(std::fabs(corner->surfaceAtoms[k].x), 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(corner->surfaceAtoms[k].z), 2.0, 1e-9);
  }
  corner->endSurfaceDetection();
}

TEST(SurfaceDetection, ListIsSizedByWhatItHoldsNotByTheScreenAtoms) {
  // Copper fcc: 14 atoms in the closed cell, while the view shows none at all.
  auto crystal = MakeCrystal({3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  crystal->screenAtoms.reset();
  crystal->screenAtomCount = 0;
  crystal->screenAtomSlots = 0;
  crystal->startSurfaceDetection();
  EXPECT_EQ(crystal->surfaceAtomCount, 14);
  crystal->endSurfaceDetection();
  crystal->endSurfaceDetection();  // a second end does nothing
}

TEST(SurfaceDetection, FarCornerOfTheCellInCartesianCoordinates) {
  auto cube = OneAtom(kCube4, 0.5, 0.5, 0.5, 1);
  float x, y, z;
  cube->getMaxUnitCellXYZValues(x, y, z);
  EXPECT_FLOAT_EQ(x, 4);
  EXPECT_FLOAT_EQ(y, 4);
  EXPECT_FLOAT_EQ(z, 4);
  // Hexagonal cell, a along x and b in the x-y plane: a + b + c.
  auto hexagonal = OneAtom({3.21, 3.21, 5.21, 90, 90, 120}, 0.5, 0.5, 0.5, 1);
  hexagonal->getMaxUnitCellXYZValues(x, y, z);
  EXPECT_NEAR(x, 3.21 * (1 + std::cos(2 * Pi / 3)), 1e-5);
  EXPECT_NEAR(y, 3.21 * std::sin(2 * Pi / 3), 1e-5);
  EXPECT_NEAR(z, 5.21, 1e-5);
}

TEST(SurfaceDetection, PotentialPeaksAtTheAtomAndVanishesBeyondItsReach) {
  auto crystal = OneAtom(kCube4, 0.5, 0.5, 0.5, 1.0);  // radius 2 for the sum
  crystal->startSurfaceDetection();
  const double t2 = 4.0 + 0.0001;
  EXPECT_NEAR(crystal->atomicValueAtPosition(0, 0, 0), t2 / 0.0001, 1e-3);
  EXPECT_NEAR(crystal->atomicValueAtPosition(1, 0, 0), t2 / 1.0001, 1e-9);
  EXPECT_EQ(crystal->atomicValueAtPosition(0, 2.5, 0), 0.0);  // beyond the radius
  EXPECT_EQ(crystal->atomicValueAtPosition(40, 0, 0), 0.0);   // outside the box
  crystal->endSurfaceDetection();
  EXPECT_EQ(crystal->atomicValueAtPosition(0, 0, 0), 0.0);
}

}  // namespace
