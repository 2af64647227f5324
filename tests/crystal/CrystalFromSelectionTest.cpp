// A crystal cut out of a crystal's view by a 3D selection: the selection's box
// is the cell, the atoms inside (tested at their Cartesian positions) the basis.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/TVolume.h"
#include "crystal/TSelectionVolume.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// An axis-aligned box that records what it was asked.
class BoxSelection : public TSelectionVolume {
 public:
  BoxSelection(FPoint3D lo, FPoint3D hi) {
    const double xs[2] = {lo.x, hi.x}, ys[2] = {lo.y, hi.y}, zs[2] = {lo.z, hi.z};
    const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 8; ++k)
      box.setCorner(k, FPoint3D(xs[order[k % 4][0]], ys[order[k % 4][1]], zs[k / 4]));
  }
  bool IsInside(FPoint3D& p, bool convert) override {
    ++asked;
    if (convert) ++askedToConvert;
    return p.x >= box.xmin() && p.x <= box.xmax() && p.y >= box.ymin() && p.y <= box.ymax() && p.z >= box.zmin() &&
           p.z <= box.zmax();
  }
  const TVolume* BoundingVolume() const override { return &box; }

  TCuboid box;
  int asked = 0, askedToConvert = 0;
};

// Copper, one atom at the origin of a 4 A cube: the view shows the eight
// corners of the cell.
std::unique_ptr<TCrystal> CopperCube() { return MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}}); }

std::vector<double> Sorted(const TCrystal& c, double TAtom::*coordinate) {
  std::vector<double> v;
  for (long i = 0; i < c.numBasisAtoms; ++i) v.push_back(c.basisAtoms[i].*coordinate);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(CrystalFromSelection, TheSelectionBoxIsTheCellAndEveryImageInsideAnAtom) {
  std::unique_ptr<TCrystal> source = CopperCube();
  ASSERT_EQ(source->screenAtomCount, 8);
  BoxSelection selection({-0.5, -0.5, -0.5}, {9.5, 4.5, 7.5});  // 10 x 5 x 8 A
  TCrystal crystal(source.get(), &selection);

  EXPECT_DOUBLE_EQ(crystal.a, 10);
  EXPECT_DOUBLE_EQ(crystal.b, 5);
  EXPECT_DOUBLE_EQ(crystal.c, 8);
  EXPECT_NEAR(crystal.alpha, Pi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(crystal.cosBeta, 0);
  EXPECT_NEAR(crystal.volume, 400, 1e-9);
  EXPECT_FLOAT_EQ(crystal.viewExtent[1], 5.0f);
  EXPECT_EQ(selection.asked, 8);  // one question per screen atom
  EXPECT_EQ(selection.askedToConvert, 0);

  // The one cell atom seen at eight corners gives eight basis atoms.
  ASSERT_EQ(crystal.numBasisAtoms, 8);
  const std::vector<double> x = Sorted(crystal, &TAtom::x), z = Sorted(crystal, &TAtom::z);
  EXPECT_NEAR(x.front(), 0.5 / 10, 1e-6);
  EXPECT_NEAR(x.back(), 4.5 / 10, 1e-6);
  EXPECT_NEAR(z.front(), 0.5 / 8, 1e-6);
  EXPECT_NEAR(z.back(), 4.5 / 8, 1e-6);
  EXPECT_EQ(crystal.numCellAtoms, 8);
  EXPECT_EQ(crystal.spaceGroup, 1);
  EXPECT_STREQ(crystal.symopTexts[0], "x,y,z");
  EXPECT_TRUE(crystal.modified);
  EXPECT_FALSE(crystal.bondsCreated);
  EXPECT_TRUE(crystal.disRotMatrix == TMatrix());
}

TEST(CrystalFromSelection, AnAtomOnTheFarFaceOfTheBoxSitsAtOne) {
  std::unique_ptr<TCrystal> source = CopperCube();
  BoxSelection selection({0, 0, 0}, {4, 4, 4});
  TCrystal crystal(source.get(), &selection);
  ASSERT_EQ(crystal.numBasisAtoms, 8);
  EXPECT_DOUBLE_EQ(Sorted(crystal, &TAtom::x).back(), 1.0);  // not folded back to 0
}

TEST(CrystalFromSelection, AnObliqueSourceIsTestedAtCartesianPositions) {
  // Hexagonal cell: the corner atom at (1, 0, 0) lies at x = 3, the one at
  // (0, 1, 0) at x = -1.5, y = 3 sqrt(3) / 2.
  std::unique_ptr<TCrystal> source = MakeCrystal({3, 3, 5, 90, 90, 120}, 1, {{6, 0, 0, 0}});
  BoxSelection selection({-2, 2, -0.5}, {-1, 3, 0.5});
  TCrystal crystal(source.get(), &selection);
  ASSERT_EQ(crystal.numBasisAtoms, 1);
  EXPECT_NEAR(crystal.basisAtoms[0].x, 0.5, 1e-6);
  EXPECT_NEAR(crystal.basisAtoms[0].y, 3 * std::sqrt(3.0) / 2 - 2, 1e-6);
  EXPECT_NEAR(crystal.basisAtoms[0].z, 0.5, 1e-6);
}

TEST(CrystalFromSelection, AnEmptySelectionKeepsItsExtentsAndHasNoAtoms) {
  std::unique_ptr<TCrystal> source = CopperCube();
  BoxSelection selection({20, 20, 20}, {26, 23, 21});
  TCrystal crystal(source.get(), &selection);
  EXPECT_EQ(crystal.numBasisAtoms, 0);
  EXPECT_EQ(crystal.numCellAtoms, 0);
  EXPECT_DOUBLE_EQ(crystal.a, 6);
  EXPECT_DOUBLE_EQ(crystal.b, 3);
  EXPECT_DOUBLE_EQ(crystal.c, 1);
}

}  // namespace
