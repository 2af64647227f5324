// Drawable atoms of the displayed block, their projection, and the conversion of
// a block into one P1 cell.

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "crystal/TCrystalViewHooks.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const Cell kCu{3.61, 3.61, 3.61, 90, 90, 90};
const Cell kNaCl{5.64, 5.64, 5.64, 90, 90, 90};

void ShowBlock(TCrystal& crystal, short n1, short n2, short n3) {
  crystal.CreateView(n1, n2, n3);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
  crystal.UpdateViewAtoms();
}

// Lattice points of a closed block [0, n]^3 of a cubic F lattice of one atom
// at the origin: points with coordinates in halves whose doubled sum is even.
int ClosedFccPoints(int n) {
  int count = 0;
  for (int i = 0; i <= 2 * n; ++i)
    for (int j = 0; j <= 2 * n; ++j)
      for (int k = 0; k <= 2 * n; ++k) count += (i + j + k) % 2 == 0;
  return count;
}

struct BlockCase {
  const char* name;
  Cell cell;
  int group;
  std::vector<Site> sites;
  short n;
  int expected;  // drawable atoms of the closed block
};

TEST(ViewAtoms, ClosedBlockHoldsTheFarFacesEdgesAndCorners) {
  const BlockCase cases[] = {
      {"Cu one cell", kCu, 225, {{29, 0, 0, 0}}, 1, 14},
      {"Cu 2x2x2", kCu, 225, {{29, 0, 0, 0}}, 2, ClosedFccPoints(2)},
      {"NaCl 3x3x3", kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}}, 3, 7 * 7 * 7},
      {"bcc one cell", kCu, 229, {{26, 0, 0, 0}}, 1, 9},
      {"edge centre", kCu, 1, {{26, 0, 0.5, 0.5}}, 1, 2},
  };
  for (const BlockCase& c : cases) {
    auto crystal = MakeCrystal(c.cell, c.group, c.sites);
    ShowBlock(*crystal, c.n, c.n, c.n);
    EXPECT_EQ(crystal->screenAtomCount, c.expected) << c.name;
    EXPECT_LE(crystal->screenAtomCount, crystal->screenAtomSlots) << c.name;
    // Every drawable atom lies in the closed block and names a unit-cell atom.
    std::set<std::tuple<long, long, long, int>> seen;
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const SAtom& s = crystal->screenAtoms[i];
      EXPECT_GE(s.atom.x, -1e-9);
      EXPECT_LE(s.atom.x, c.n + 1e-9);
      ASSERT_GE(s.viewIndex, 0);
      ASSERT_LT(s.viewIndex, crystal->numAtoms);
      EXPECT_EQ(s.atom.atomicNumber, crystal->viewAtoms[s.viewIndex].atomicNumber);
      EXPECT_EQ(s.crystal, crystal.get());
      seen.insert({std::lround(s.atom.x * 1000), std::lround(s.atom.y * 1000), std::lround(s.atom.z * 1000),
                   s.atom.atomicNumber});
    }
    EXPECT_EQ(static_cast<int>(seen.size()), crystal->screenAtomCount) << c.name << ": an atom appears twice";
  }
}

TEST(ViewAtoms, FaceCountAndTheArrayOfTheClosedBlock) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  // Na at 0,0,0 (7 copies), three face centres (1 each); Cl at 1/2,0,0 and its
  // two siblings (3 copies each), Cl at the centre (none).
  EXPECT_EQ(crystal->CalculateNumFaceAtoms(), 19);
  crystal->CreateView(3, 3, 3);
  EXPECT_EQ(crystal->numFaceAtoms, 19);
  // The closed 3 x 3 x 3 block: 7 x 7 x 7 sites, each an atom.
  EXPECT_EQ(crystal->screenAtomSlots, 343);
  crystal->CreateUnitCellViewAtoms();
  EXPECT_EQ(crystal->screenAtomCount, 343);
}

TEST(ViewAtoms, LargeBlockIsSizedWithoutSixteenBitOverflow) {
  // 33 x 33 x 33 = 35937 cells: more than a 16-bit product holds. One atom in
  // the middle of each cell, so no face copies.
  auto crystal = MakeCrystal(kCu, 1, {{29, 0.5, 0.5, 0.5}});
  ShowBlock(*crystal, 33, 33, 33);
  EXPECT_EQ(crystal->screenAtomSlots, 35937);
  EXPECT_EQ(crystal->screenAtomCount, 35937);
}

TEST(ViewAtoms, ProjectionDownTheCAxisKeepsDistancesAndSortsByDepth) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowBlock(*crystal, 2, 2, 2);
  const double s = crystal->scale;
  ASSERT_GT(s, 0);
  for (int i = 1; i < crystal->screenAtomCount; ++i)
    EXPECT_LE(crystal->screenAtoms[i - 1].viewZ, crystal->screenAtoms[i].viewZ);
  // Down [001] the screen x of an atom grows with its a coordinate by s a per
  // cell and the screen y falls with its b coordinate (y grows downwards).
  const SAtom* origin = nullptr;
  const SAtom* alongA = nullptr;
  const SAtom* alongB = nullptr;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& t = crystal->screenAtoms[i];
    if (t.atom.z != 0) continue;
    if (t.atom.x == 0 && t.atom.y == 0) origin = &t;
    if (t.atom.x == 1 && t.atom.y == 0) alongA = &t;
    if (t.atom.x == 0 && t.atom.y == 1) alongB = &t;
  }
  ASSERT_TRUE(origin && alongA && alongB);
  EXPECT_NEAR(alongA->screenX - origin->screenX, s * 5.64, 1.0);
  EXPECT_NEAR(origin->screenY - alongB->screenY, s * 5.64, 1.0);
  EXPECT_NEAR(alongA->viewX - origin->viewX, 5.64, 1e-4);
  // The block is centred in the 750 x 620 drawing.
  double minX = 1e9, maxX = -1e9;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    minX = std::min(minX, crystal->screenAtoms[i].screenX);
    maxX = std::max(maxX, crystal->screenAtoms[i].screenX);
  }
  EXPECT_NEAR((minX + maxX) / 2, 375, 1.5);
  EXPECT_LE(crystal->depthRange[0], crystal->depthRange[1]);
}

TEST(ViewAtoms, UpdateTakesTheDrawingSizeFromTheWindow) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  QWidget window;
  window.resize(400, 300);
  crystal->SetWindow(&window);
  EXPECT_EQ(crystal->displayWidth, 400);
  EXPECT_EQ(crystal->displayHeight, 300);
  EXPECT_EQ(crystal->displayRect, QRect(0, 0, 400, 300));
  crystal->Update();
  // The fitted block is centred in the window: (4 + 2) A fill 85 % of 300 px.
  EXPECT_NEAR(crystal->scale, 300 * 0.85 / (3.61 + 2), 1e-3);
  crystal->UpdateViewAtoms();
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    minX = std::min(minX, crystal->screenAtoms[i].screenX);
    maxX = std::max(maxX, crystal->screenAtoms[i].screenX);
    minY = std::min(minY, crystal->screenAtoms[i].screenY);
    maxY = std::max(maxY, crystal->screenAtoms[i].screenY);
  }
  EXPECT_NEAR((minX + maxX) / 2, 200, 1.5);
  EXPECT_NEAR((minY + maxY) / 2, 150, 1.5);
  window.resize(600, 500);
  crystal->Invalidate();
  EXPECT_EQ(crystal->displayHeight, 500);
  EXPECT_EQ(crystal->bounds, TRect(0, 0, 599, 499));
  crystal->window = nullptr;
}

TEST(ViewAtoms, OutlineFacesFollowTheFixedOrderAndFaceTheViewer) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 1, 1, 1);
  ASSERT_NE(crystal->unitCellFaces.get(), nullptr);
  const float expectedDepth[6] = {0, 0.5f, 0.5f, 0.5f, 0.5f, 1};
  for (int f = 0; f < 6; ++f) EXPECT_FLOAT_EQ(crystal->unitCellFaces[f].centre[2], expectedDepth[f]);
  EXPECT_LT(crystal->unitCellFaces[0].normal[2], 0);  // c = 0 turns away
  EXPECT_GT(crystal->unitCellFaces[5].normal[2], 0);  // c = nc faces the viewer
}

TEST(ViewAtoms, SizeAtomsScalesTheFactorByTenPercentEachStep) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  float before = crystal->atomSizeFactor;
  crystal->SizeAtoms(false);
  crystal->SizeAtoms(false);
  EXPECT_NEAR(crystal->atomSizeFactor, before * 1.21f, 1e-6);
  crystal->SizeAtoms(true);
  EXPECT_NEAR(crystal->atomSizeFactor, before * 1.1f, 1e-6);
}

TEST(MonoclinicConversion, TwoByTwoByTwoFccBlockGives32Atoms) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 2, 2, 2);
  crystal->ConvertUnitCellToMonoClinic();
  EXPECT_EQ(crystal->spaceGroup, 1);
  EXPECT_EQ(crystal->numSymops, 1);
  EXPECT_STREQ(crystal->symopTexts[0], "x,y,z");
  EXPECT_EQ(crystal->numBasisAtoms, 32);
  EXPECT_EQ(crystal->numCellAtoms, 32);
  EXPECT_NEAR(crystal->a, 7.22, 1e-9);
  EXPECT_NEAR(crystal->volume, 8 * 3.61 * 3.61 * 3.61, 1e-6);
  EXPECT_TRUE(crystal->modified);
  // The new cell is the same fcc lattice: nearest neighbours still a/sqrt 2
  // (across the new cell's boundary too) and every position a multiple of 1/4.
  EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * 3.61 / std::sqrt(2.0), 1e-4);
  for (int i = 0; i < crystal->numBasisAtoms; ++i) {
    const TAtom& atom = crystal->basisAtoms[i];
    for (double v : {atom.x, atom.y, atom.z}) {
      EXPECT_NEAR(v * 4, std::round(v * 4), 1e-5);
      EXPECT_LT(v, 1.0);
    }
  }
}

TEST(MonoclinicConversion, CutAndHiddenAtomsAreLeftOut) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 2, 1, 1);
  // Cut one and hide one atom inside the open block (not on a far face).
  int changed = 0;
  for (int i = 0; i < crystal->screenAtomCount && changed < 2; ++i) {
    SAtom& s = crystal->screenAtoms[i];
    if (s.atom.x < 1.9 && s.atom.y < 0.9 && s.atom.z < 0.9) s.SetDrawingState(changed++ == 0 ? 7 : 6);
  }
  ASSERT_EQ(changed, 2);
  crystal->ConvertUnitCellToMonoClinic();
  EXPECT_EQ(crystal->numBasisAtoms, 8 - 2);
}

TEST(MonoclinicConversion, MiddlePlaneOfATwoCellBlockStays) {
  auto crystal = MakeCrystal(Cell{4, 4, 4, 90, 90, 90}, 221, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 2, 1, 1);
  // Closed block: 3 x 2 x 2 corners; the X = 4 A plane stays, X = 8, Y = 4 and
  // Z = 4 A are dropped.
  ASSERT_EQ(crystal->screenAtomCount, 12);
  crystal->ConvertUnitCellToMonoClinic();
  EXPECT_EQ(crystal->numBasisAtoms, 2);
  std::vector<double> xs;
  for (int i = 0; i < crystal->numBasisAtoms; ++i) xs.push_back(crystal->basisAtoms[i].x);
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], 0.0, 1e-6);
  EXPECT_NEAR(xs[1], 0.5, 1e-6);
}

TEST(MonoclinicConversion, SpaceGroupOneIsLeftAlone) {
  auto crystal = MakeCrystal(kCu, 1, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 2, 2, 2);
  crystal->ConvertUnitCellToMonoClinic();
  EXPECT_EQ(crystal->numBasisAtoms, 1);
  EXPECT_NEAR(crystal->a, 3.61, 1e-12);
  EXPECT_EQ(crystal->na, 2);
}

TEST(MonoclinicConversion, SpaceGroupOneWithACutAtomDropsItAndClearsTheFlag) {
  // fcc copper written out in P1: four atoms, one of them cut in the view.
  auto crystal = MakeCrystal(kCu, 1, {{29, 0, 0, 0}, {29, 0.5, 0.5, 0}, {29, 0.5, 0, 0.5}, {29, 0, 0.5, 0.5}});
  ShowBlock(*crystal, 1, 1, 1);
  bool cut = false;
  for (int i = 0; i < crystal->screenAtomCount && !cut; ++i) {
    SAtom& s = crystal->screenAtoms[i];
    if (std::fabs(s.atom.x - 0.5) < 1e-6 && std::fabs(s.atom.y - 0.5) < 1e-6 && s.atom.z < 1e-6) {
      s.SetDrawingState(7);
      cut = true;
    }
  }
  ASSERT_TRUE(cut);
  crystal->viewAtomsEdited = true;
  crystal->ConvertUnitCellToMonoClinic();
  EXPECT_FALSE(crystal->viewAtomsEdited);
  EXPECT_EQ(crystal->spaceGroup, 1);
  EXPECT_EQ(crystal->numBasisAtoms, 3);
  EXPECT_EQ(crystal->numCellAtoms, 3);
  EXPECT_NEAR(crystal->a, 3.61, 1e-9);
  for (int i = 0; i < crystal->numBasisAtoms; ++i) {
    const TAtom& atom = crystal->basisAtoms[i];
    EXPECT_FALSE(std::fabs(atom.x - 0.5) < 1e-6 && std::fabs(atom.y - 0.5) < 1e-6 && atom.z < 1e-6);
  }
}

}  // namespace

namespace {

TEST(ViewAtoms, AtomStylesFlowFromTheBasisToTheDrawnAtoms) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowBlock(*crystal, 1, 1, 1);
  int chlorine = -1;
  for (int i = 0; i < crystal->numBasisAtoms; ++i)
    if (crystal->basisAtoms[i].atomicNumber == 17) chlorine = i;
  ASSERT_GE(chlorine, 0);
  crystal->basisAtoms[chlorine].color = RGBColorF{65535, 0, 0};
  crystal->basisAtoms[chlorine].radius = 1.81;
  crystal->basisAtoms[chlorine].drawingState = 6;
  crystal->UpdateAtomStyles();
  int seen = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    if (s.atom.atomicNumber != 17) {
      EXPECT_EQ(s.drawingState, 0);
      continue;
    }
    ++seen;
    EXPECT_EQ(s.atom.color, (RGBColorF{65535, 0, 0}));
    EXPECT_DOUBLE_EQ(s.atom.radius, 1.81);
    EXPECT_EQ(s.drawingState, 6);
    EXPECT_EQ(s.screenRadius, inear(crystal->atomSizeFactor * crystal->scale * 1.81f));
  }
  EXPECT_EQ(seen, 13);  // Cl in the closed cell: 12 edge centres and the body centre
}

// A stand-in for the program's crystal windows: keeps what it is given.
std::vector<std::unique_ptr<TCrystal>>& Displayed() {
  static std::vector<std::unique_ptr<TCrystal>> kept;
  return kept;
}

TEST(CrystalDisplay, GoesToTheInstalledWindowMaker) {
  auto crystal = MakeCrystal(kCu, 225, {{29, 0, 0, 0}});
  // Nothing installed: no window, and the crystal stays with its owner.
  SetCrystalDisplayer(nullptr);
  EXPECT_FALSE(crystal->Display());
  SetCrystalDisplayer([](TCrystal* c) {
    Displayed().emplace_back(c);
    return true;
  });
  TCrystal* raw = crystal.release();
  EXPECT_TRUE(raw->Display());
  ASSERT_EQ(Displayed().size(), 1u);
  EXPECT_EQ(Displayed()[0].get(), raw);
  SetCrystalDisplayer(nullptr);
  Displayed().clear();
}

}  // namespace
