// Supercells (Extend) and scaled cells (ChangeBoundingVolume): atom counts,
// cell edges and volumes against the lattice geometry, and refused input.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Edges are in angstroms and angles in degrees. Under group 225 one listed Cu atom becomes 4 in
// the cell, and the Na and Cl pair becomes 8, which is where the counts before any change come
// from.
const Cell kCu{3.61, 3.61, 3.61, 90, 90, 90};
const Cell kNaCl{5.64, 5.64, 5.64, 90, 90, 90};

// Takes each pair's difference in cell fractions, shifts it by -1, 0 or 1 cell along each axis,
// converts it to Cartesian and keeps the shortest length. Without the shifts, neighbours across a
// cell face would be missed. Two atoms on the same site would give 0.
double NearestCartesianDistance(TCrystal& crystal) {
  double best = 1e9;
  for (int i = 0; i < crystal.numAtoms; ++i)
    for (int k = 0; k < crystal.numAtoms; ++k)
      for (int sx = -1; sx <= 1; ++sx)
        for (int sy = -1; sy <= 1; ++sy)
          for (int sz = -1; sz <= 1; ++sz) {
            // Only the unshifted self-pair is skipped; an atom's own image in a neighbouring cell
            // is a real distance and has to count.
            if (i == k && sx == 0 && sy == 0 && sz == 0) continue;
            const TAtom& p = crystal.viewAtoms[i];
            const TAtom& q = crystal.viewAtoms[k];
            TVector d(p.x - q.x + sx, p.y - q.y + sy, p.z - q.z + sz, 0);
            crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(d);
            best = std::min(best, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
          }
  return best;
}

TEST(Extend, TwoByTwoByTwoCopperSupercellKeepsTheLattice) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  ASSERT_EQ(crystal->numAtoms, 4);
  // Read before Extend, which overwrites the cell that this value comes from.
  const double volume = crystal->volume;
  ASSERT_TRUE(crystal->Extend(2, 2, 2));
  // 4 atoms x 8 cells = 32. With the identity as the only symmetry operation left, the basis must
  // list each atom itself, so both counts agree.
  EXPECT_EQ(crystal->numBasisAtoms, 32);
  EXPECT_EQ(crystal->numAtoms, 32);
  EXPECT_EQ(crystal->spaceGroup, 1);
  EXPECT_EQ(crystal->numSymops, 1);
  EXPECT_STREQ(crystal->symopTexts[0], "x,y,z");
  EXPECT_NEAR(crystal->a, 7.22, 1e-9);
  EXPECT_NEAR(crystal->c, 7.22, 1e-9);
  EXPECT_NEAR(crystal->volume, 8 * volume, 1e-6);
  EXPECT_TRUE(crystal->modified);
  EXPECT_FALSE(crystal->recipLattice);
  // fcc nearest neighbours stay a / sqrt(2) apart.
  EXPECT_NEAR(NearestCartesianDistance(*crystal), 3.61 / std::sqrt(2.0), 1e-4);
  // The one-cell view of the supercell holds its closed cell.
  EXPECT_EQ(crystal->na, 1);
  EXPECT_EQ(crystal->screenAtomCount, crystal->ClosedBlockAtomCount(1, 1, 1));
}

TEST(Extend, NonCubicBlockScalesEachEdgeByItsCount) {
  auto crystal = MakeCrystal({3.0, 4.0, 5.0, 90, 90, 90}, 1, {{26, 0.25, 0.5, 0.5}});
  ASSERT_TRUE(crystal->Extend(3, 1, 2));
  EXPECT_EQ(crystal->numAtoms, 6);
  EXPECT_NEAR(crystal->a, 9.0, 1e-9);
  EXPECT_NEAR(crystal->b, 4.0, 1e-9);
  EXPECT_NEAR(crystal->c, 10.0, 1e-9);
  // Copies at x = (0.25 + i) / 3, z = (0.5 + k) / 2.
  std::vector<Position> expected;
  // For i = 2, k = 1 the copy sits at x = 2.25 / 3 = 0.75 and z = 1.5 / 2 = 0.75; y stays 0.5
  // because its count is 1.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 2; ++k) expected.push_back({26, (0.25 + i) / 3, 0.5, (0.5 + k) / 2});
  EXPECT_TRUE(SamePositions(CellPositions(*crystal), expected, 1e-6));
}

TEST(Extend, CountsBelowOneOrBeyondMemoryAreRefusedAndChangeNothing) {
  // The last would hold 4 x 32767^3 atoms.
  const short cases[][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, -2}, {32767, 32767, 32767}};
  for (const auto& n : cases) {
    // Cleared before the crystal is built, so the single message expected below also requires that
    // building it reports nothing.
    ScriptedMessages().clear();
    auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
    EXPECT_FALSE(crystal->Extend(n[0], n[1], n[2]));
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    // Group, atom count and edge must still be the original ones, so a refusal may not leave a
    // half-changed crystal.
    EXPECT_EQ(crystal->spaceGroup, 225);
    EXPECT_EQ(crystal->numAtoms, 4);
    EXPECT_NEAR(crystal->a, 3.61, 1e-12);
  }
}

// Na and Cl together fill a grid with steps of half an edge: 2 x 2 x 2 = 8 sites in the open cell,
// 3 x 3 x 3 = 27 in the closed one. Doubling enlarges the box without filling the new space; eight
// full cells would hold 64.
TEST(ChangeBoundingVolume, FactorsKeepTheAtomsOfTheScaledCell) {
  struct Case {
    const char* name;
    float factors[3];
    int atoms;
    double edge;
  };
  // NaCl: Na on the F lattice, Cl at its body-centre image.
  const Case cases[] = {
      {"unchanged", {1, 1, 1}, 8, 5.64},       // the open cell; far-face copies have x' = 1
      {"doubled", {2, 2, 2}, 27, 11.28},       // the closed cell: 14 Na and 13 Cl
      {"halved", {0.5f, 0.5f, 0.5f}, 1, 2.82}, // only the Cl in the middle
  };
  for (const Case& c : cases) {
    auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
    const double volume = crystal->volume;
    float factors[3] = {c.factors[0], c.factors[1], c.factors[2]};
    ASSERT_TRUE(crystal->ChangeBoundingVolume(factors)) << c.name;
    EXPECT_EQ(crystal->numBasisAtoms, c.atoms) << c.name;
    EXPECT_EQ(crystal->spaceGroup, 1) << c.name;
    EXPECT_NEAR(crystal->a, c.edge, 1e-5) << c.name;
    // The volume follows the product of the factors: halving each edge leaves 1/8 of it.
    EXPECT_NEAR(crystal->volume, volume * c.factors[0] * c.factors[1] * c.factors[2], 1e-3) << c.name;
  }
}

TEST(ChangeBoundingVolume, FactorsNotAboveZeroAreRefused) {
  const float nan = std::nanf("");
  // NaN compares false with everything, so a test for "zero or less" would let it through; the
  // factor has to be shown to be above zero.
  const float cases[][3] = {{0, 1, 1}, {1, -1, 1}, {1, 1, nan}};
  for (const auto& f : cases) {
    ScriptedMessages().clear();
    auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
    float factors[3] = {f[0], f[1], f[2]};
    EXPECT_FALSE(crystal->ChangeBoundingVolume(factors));
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_EQ(crystal->spaceGroup, 225);
    EXPECT_EQ(crystal->numAtoms, 8);
  }
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}});
  // A null factor array must also return false; the message count is not checked for it.
  EXPECT_FALSE(crystal->ChangeBoundingVolume(nullptr));
}

}  // namespace
