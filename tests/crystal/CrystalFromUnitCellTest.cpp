// A crystal from the unit-cell box: the box's cell, its distinct atoms in P1,
// the copies that the box holds twice on its base plane left out.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystal/TUnitCell.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// A box with the cell and atoms given (the box owns an array new'd atom array).
void Fill(TUnitCell& box, const Cell& cell, const std::vector<Site>& sites) {
  EnsureElementTable();
  box.a = static_cast<float>(cell.a), box.b = static_cast<float>(cell.b), box.c = static_cast<float>(cell.c);
  box.alpha = static_cast<float>(cell.alpha), box.beta = static_cast<float>(cell.beta);
  box.gamma = static_cast<float>(cell.gamma);
  box.atoms = new TAtom[sites.size()];
  box.atomCount = static_cast<int64_t>(sites.size());
  for (size_t i = 0; i < sites.size(); ++i) box.atoms[i] = MakeAtom(sites[i]);
}

TEST(CrystalFromUnitCell, CopiesOnTheBasePlaneAreLeftOutOnlyForTheSameElementAtTheSameXY) {
  struct Case {
    const char* what;
    std::vector<Site> sites;
    long basis;                  // atoms the crystal keeps
    std::vector<double> boxOcc;  // occupancies left in the box
  };
  const Case cases[] = {
      {"same element, same x y, z = 0", {{14, 0.25, 0.25, 0}, {14, 0.25, 0.25, 0}}, 1, {1, 0}},
      {"different elements stay", {{14, 0.25, 0.25, 0}, {8, 0.25, 0.25, 0}}, 2, {1, 1}},
      {"z = 0.5 is not the base plane", {{14, 0.25, 0.25, 0.5}, {14, 0.25, 0.25, 0.5}}, 2, {1, 1}},
      {"three copies leave one", {{26, 0, 0, 0}, {26, 0, 0, 0}, {26, 0, 0, 0}}, 1, {1, 0, 0}},
      {"an empty site of the box stays out", {{26, 0, 0, 0.3, 0.5, 0.0}, {8, 0.5, 0.5, 0.5}}, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TUnitCell box(nullptr);
    Fill(box, {4, 5, 6, 90, 90, 90}, c.sites);
    TCrystal crystal(&box);
    EXPECT_EQ(crystal.numBasisAtoms, c.basis);
    for (size_t i = 0; i < c.boxOcc.size(); ++i) EXPECT_DOUBLE_EQ(box.atoms[i].occupancy, c.boxOcc[i]) << i;
    EXPECT_EQ(box.atomCount, static_cast<int64_t>(c.sites.size()));  // the box keeps its atoms
  }
}

TEST(CrystalFromUnitCell, DiamondSiliconBoxBecomesAP1CrystalWithSiSiBondsAtTheTetrahedralDistance) {
  // The eight atoms of the conventional diamond cell of Si (a = 5.431 A), and the
  // base-plane face atom once more as the box sees it from a neighbouring cell.
  const double q = 0.25, h = 0.5, t = 0.75;
  std::vector<Site> sites = {{14, 0, 0, 0}, {14, 0, h, h}, {14, h, 0, h}, {14, h, h, 0}, {14, q, q, q},
                             {14, q, t, t}, {14, t, q, t}, {14, t, t, q}, {14, h, h, 0}};
  TUnitCell box(nullptr);
  Fill(box, {5.431, 5.431, 5.431, 90, 90, 90}, sites);
  box.atoms[8].drawingState = kDrawSelected;
  TCrystal crystal(&box);

  EXPECT_NEAR(crystal.a, 5.431, 1e-6);
  EXPECT_FLOAT_EQ(crystal.viewExtent[2], 5.431f);
  EXPECT_EQ(crystal.spaceGroup, 1);
  ASSERT_EQ(crystal.numSymops, 1);
  EXPECT_STREQ(crystal.symopTexts[0], "x,y,z");
  ASSERT_EQ(crystal.numBasisAtoms, 8);
  for (long i = 0; i < crystal.numBasisAtoms; ++i) EXPECT_EQ(crystal.basisAtoms[i].drawingState, kDrawNormal);
  EXPECT_EQ(crystal.numCellAtoms, 8);
  EXPECT_DOUBLE_EQ(crystal.cosAlpha, 0);  // exactly, for a box angle of exactly 90
  EXPECT_DOUBLE_EQ(crystal.sinGamma, 1);
  EXPECT_NEAR(crystal.volume, std::pow(5.431, 3), 1e-3);
  EXPECT_TRUE(crystal.modified);
  EXPECT_TRUE(crystal.disRotMatrix == TMatrix());

  // A small basis gets its bonds at once: Si-Si round a sqrt(3) / 4 = 2.352 A.
  EXPECT_TRUE(crystal.bondsCreated);
  ASSERT_GE(crystal.bondList.GetNumberOfBonds(), 1);
  TBondData* bond = crystal.bondList.GetBond(0);
  const double tetrahedral = 5.431 * std::sqrt(3.0) / 4;
  EXPECT_LE(bond->minimumDistance, tetrahedral);
  EXPECT_GE(bond->maximumDistance, tetrahedral);
  // 1.01 times the nearest distance between cell atoms.
  EXPECT_NEAR(crystal.NearestAtomDistance() / 1.01, tetrahedral, 1e-3);
}

TEST(CrystalFromUnitCell, AnObliqueBoxKeepsItsAngle) {
  TUnitCell box(nullptr);
  Fill(box, {3, 3, 7, 90, 90, 60}, {{6, 0, 0, 0}, {6, 1.0 / 3, 2.0 / 3, 0.5}});
  TCrystal crystal(&box);
  EXPECT_NEAR(crystal.cosGamma, 0.5, 1e-7);
  EXPECT_NEAR(crystal.sinGamma, std::sqrt(3.0) / 2, 1e-7);
  EXPECT_NEAR(crystal.volume, 3 * 3 * 7 * std::sqrt(3.0) / 2, 1e-5);
  EXPECT_EQ(crystal.numBasisAtoms, 2);
}

TEST(CrystalFromUnitCell, AnEmptyBoxGivesACrystalWithoutAtoms) {
  TUnitCell box(nullptr);
  Fill(box, {4, 4, 4, 90, 90, 90}, {});
  TCrystal crystal(&box);
  EXPECT_EQ(crystal.numBasisAtoms, 0);
  EXPECT_EQ(crystal.numCellAtoms, 0);
}

}  // namespace
