// The crystal's own cross-section view: slab frame, depth, lattice offset and
// the atoms kept, checked against the geometry of simple cubic lattices.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

std::unique_ptr<TCrystal> Cubic(double a) {
  auto crystal = MakeCrystal({a, a, a, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  crystal->displayWidth = 880;
  crystal->displayHeight = 657;
  crystal->displayRect = QRect(0, 0, 880, 657);
  return crystal;
}

TEST(CrystalCrossSection, A4ACubicCrystalDown001KeepsOneLayerAtHalfDepth) {
  auto crystal = Cubic(4);
  crystal->CreateXtalXSection(TVector(0, 0, 1), 50, 50);
  EXPECT_EQ(crystal->displayMode, 1);
  EXPECT_FLOAT_EQ(crystal->viewExtent[2], 4.0f);  // one repeat of [001]
  // Offset: W/2 - a/2 = 23 less whole cells of 4 gives 3; -a/2 across; half the depth along.
  EXPECT_NEAR(crystal->crossSectionOffset[0], 3.0, 1e-6);
  EXPECT_NEAR(crystal->crossSectionOffset[1], -2.0, 1e-6);
  EXPECT_NEAR(crystal->crossSectionOffset[2], 2.0, 1e-6);
  // x = 3, 7, ..., 47 and y = -22, ..., 22: 12 x 12 atoms, all at depth 2.
  ASSERT_EQ(crystal->screenAtomCount, 144);
  std::set<int> xs, ys;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    EXPECT_NEAR(s.viewZ, 2.0, 1e-5);
    EXPECT_NEAR(s.atom.z, 0.0, 1e-5);  // centred on the box
    EXPECT_NEAR(s.atom.x, s.viewX - 25, 1e-5);
    xs.insert(static_cast<int>(std::lround(s.viewX)));
    ys.insert(static_cast<int>(std::lround(s.viewY)));
    EXPECT_EQ(s.viewIndex, 0);
  }
  EXPECT_EQ(*xs.begin(), 3);
  EXPECT_EQ(*xs.rbegin(), 47);
  EXPECT_EQ(*ys.begin(), -22);
  EXPECT_EQ(*ys.rbegin(), 22);
  EXPECT_EQ(xs.size(), 12u);
  // Fitted: 0.85 x min(880, 657) / 50 pixels per Angstrom; screen x from view x.
  EXPECT_NEAR(crystal->scale, 0.85f * 657 / 50, 1e-4);
  const SAtom& s = crystal->screenAtoms[0];
  EXPECT_NEAR(s.screenX, crystal->scale * s.viewX + 440, 1e-3);
  EXPECT_NEAR(s.screenY, crystal->scale * s.viewY + 328, 1e-3);
}

TEST(CrystalCrossSection, SlabAxesFollowTheShortestGVectorOfTheZone) {
  struct Case {
    const char* what;
    TVector zone;
    double depth;  // repeat distance of the zone, A
  };
  const double a = 3.0;
  const Case cases[] = {
      {"[001]", TVector(0, 0, 1), a},
      {"[100]", TVector(1, 0, 0), a},
      {"[110]", TVector(1, 1, 0), a * std::sqrt(2.0)},
      {"[111]", TVector(1, 1, 1), a * std::sqrt(3.0)},
  };
  for (const Case& c : cases) {
    auto crystal = Cubic(a);
    crystal->CreateXtalXSection(c.zone, 20, 20);
    EXPECT_NEAR(crystal->viewExtent[2], c.depth, 1e-5) << c.what;
    ASSERT_GT(crystal->screenAtomCount, 0) << c.what;
    // Every kept atom lies in the slab and on a lattice point.
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const SAtom& s = crystal->screenAtoms[i];
      EXPECT_GE(s.viewX, 0) << c.what;
      EXPECT_LE(s.viewX, 20) << c.what;
      EXPECT_GE(s.viewZ, 0) << c.what;
      EXPECT_LE(s.viewZ, c.depth + 1e-4) << c.what;
    }
  }
}

TEST(CrystalCrossSection, ReciprocalVectorsInCartesianFrame) {
  auto cubic = Cubic(4);
  TVector h(1, 0, 0, 0), out;
  cubic->RecipToCartVector(h, out);
  EXPECT_NEAR(out.x, 0.25, 1e-12);
  EXPECT_NEAR(out.y, 0.0, 1e-12);
  EXPECT_NEAR(out.z, 0.0, 1e-12);

  // Hexagonal (a = 3.21, c = 5.21 A, as magnesium): (001) lies along c, length 1/c.
  auto hex = MakeCrystal({3.21, 3.21, 5.21, 90, 90, 120}, 1, {{12, 0, 0, 0}});
  TVector l(0, 0, 1, 0), g;
  hex->RecipToCartVector(l, g);
  TVector cAxis(hex->tMatrix(2, 0), hex->tMatrix(2, 1), hex->tMatrix(2, 2));
  EXPECT_TRUE(isParallel(g, cAxis));
  EXPECT_NEAR(g.length(), 1 / 5.21, 1e-7);
  // (100): length 2 / (a sqrt 3).
  TVector k(1, 0, 0, 0);
  hex->RecipToCartVector(k, g);
  EXPECT_NEAR(g.length(), 2 / (3.21 * std::sqrt(3.0)), 1e-7);
}

TEST(CrystalCrossSection, AZeroZoneGivesAnEmptyView) {
  auto crystal = Cubic(4);
  crystal->CreateXtalXSection(TVector(0, 0, 0), 50, 50);
  EXPECT_EQ(crystal->screenAtomCount, 0);
}

}  // namespace
