// The expansion compares images of one site only; it must give the cell that
// comparing every image with every atom made before gives, on special positions,
// on cell faces, on mixed sites and for two basis atoms on one orbit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Every image against every atom made so far (the quadratic reading of the rule).
std::vector<Position> ReferenceCell(TCrystal& crystal) {
  std::vector<TAtom> made;
  const double a = crystal.a, b = crystal.b, c = crystal.c;
  auto same = [&](const TAtom& t, double x, double y, double z) {
    return std::fabs(t.x - x) * a < 0.1 && std::fabs(t.y - y) * b < 0.1 && std::fabs(t.z - z) * c < 0.1;
  };
  for (long i = 0; i < crystal.numBasisAtoms; ++i) {
    const TAtom& basis = crystal.basisAtoms[i];
    TVector q0 = crystal.symops[0] * TVector(basis.x, basis.y, basis.z, 1);
    bool occupied = false;
    for (const TAtom& t : made)
      if (same(t, one(q0.x), one(q0.y), one(q0.z)) && t.atomicNumber == basis.atomicNumber) occupied = true;
    if (occupied) continue;
    for (int s = 0; s < crystal.numSymops; ++s) {
      TVector q = crystal.symops[s] * TVector(basis.x, basis.y, basis.z, 1);
      double x = one(q.x), y = one(q.y), z = one(q.z);
      bool duplicate = false;
      for (const TAtom& t : made)
        if (t.symbol == basis.symbol && t.debyeWaller == basis.debyeWaller && same(t, x, y, z)) duplicate = true;
      if (duplicate) continue;
      TAtom atom = basis;
      atom.x = x;
      atom.y = y;
      atom.z = z;
      made.push_back(atom);
    }
  }
  std::vector<Position> out;
  for (const TAtom& t : made) out.push_back({t.atomicNumber, t.x, t.y, t.z});
  return out;
}

struct Case {
  const char* what;
  Cell cell;
  int group;
  std::vector<Site> sites;
  int expected;  // cell atoms
  bool secondSetting = false;
};

TEST(SymmetryExpansion, SpecialPositionsFacesAndSharedSitesAsTheQuadraticRule) {
  const Cell cubic{5.43, 5.43, 5.43, 90, 90, 90};
  const Cell monoclinic{5.1, 6.2, 7.3, 90, 104, 90};
  const std::vector<Case> cases = {
      {"diamond 8a", cubic, 227, {{14, 0.125, 0.125, 0.125}}, 8, true},
      {"Fd-3m 16c, 32e, 48f, 96g and 192i",
       cubic,
       227,
       {{8, 0, 0, 0}, {6, 0.3, 0.3, 0.3}, {7, 0.3, 0.125, 0.125}, {26, 0.2, 0.2, 0.45}, {29, 0.31, 0.17, 0.05}},
       16 + 32 + 48 + 96 + 192,
       true},
      {"P21/c general and inversion centre", monoclinic, 14, {{6, 0.21, 0.33, 0.41}, {8, 0.5, 0, 0}}, 6},
      {"atom on a face of the cell", monoclinic, 14, {{6, 0.0, 0.25, 0.4}}, 4},
      {"0.0001 and 0.9999 stay apart", Cell{4, 4, 4, 90, 90, 90}, 1, {{29, 0.0001, 0.5, 0.5}, {29, 0.9999, 0.5, 0.5}}, 2},
      {"second basis atom on the orbit of the first", cubic, 225, {{29, 0, 0, 0}, {29, 0.5, 0.5, 0}}, 4},
      {"same element 0.05 A from an image", cubic, 225, {{29, 0, 0, 0}, {29, 0.5 + 0.05 / 5.43, 0.5, 0}}, 4},
      {"mixed site keeps both elements", cubic, 225, {{29, 0, 0, 0, 0.5, 0.5}, {79, 0, 0, 0, 0.5, 0.5}}, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto crystal = MakeCrystal(k.cell, k.group, k.sites, k.secondSetting);
    EXPECT_EQ(crystal->numCellAtoms, k.expected);
    EXPECT_TRUE(SamePositions(CellPositions(*crystal), ReferenceCell(*crystal), 1e-12));
    EXPECT_LE(crystal->numCellAtoms, crystal->cellAtomCapacity);
    for (int i = 0; i < crystal->numAtoms; ++i) {
      const TAtom& atom = crystal->viewAtoms[i];
      EXPECT_TRUE(atom.x >= 0 && atom.x < 1 && atom.y >= 0 && atom.y < 1 && atom.z >= 0 && atom.z < 1);
      ASSERT_GE(atom.basisIndex, 0);
      EXPECT_EQ(crystal->basisAtoms[atom.basisIndex].atomicNumber, atom.atomicNumber);
    }
  }
}

TEST(SymmetryExpansion, RandomSitesGiveTheQuadraticRuleCell) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int group : {2, 14, 62, 166, 194, 227, 230}) {
    SCOPED_TRACE(group);
    std::vector<Site> sites;
    for (int i = 0; i < 12; ++i) sites.push_back({6 + i % 3, unit(random), unit(random), unit(random)});
    // A few on mirror planes and axes.
    sites.push_back({8, 0.5, unit(random), 0.25});
    sites.push_back({8, 0, 0, unit(random)});
    auto crystal = MakeCrystal(Cell{9.1, 9.1, 13.7, 90, 90, group == 166 || group == 194 ? 120.0 : 90.0}, group, sites);
    ASSERT_GT(crystal->numCellAtoms, 0);
    EXPECT_TRUE(SamePositions(CellPositions(*crystal), ReferenceCell(*crystal), 1e-12));
  }
}

// Hundreds of sites, some of them put on an image of another one: exactly on it,
// 0.05 A off (one place) or 0.15 A off (two places), with the same element or
// another, so the look-up of later sites from every cell atom meets and misses.
TEST(SymmetryExpansion, ManySitesWithSharedPlacesAsTheQuadraticRule) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const Cell cell{31.0, 27.0, 29.0, 90, 100, 90};
  std::vector<Site> sites;
  for (int i = 0; i < 600; ++i) sites.push_back({6 + i % 4, unit(random), unit(random), unit(random)});
  struct Offset {
    double angstrom;  // along a
    int elementStep;  // 0: same element
  };
  const Offset offsets[] = {{0, 0}, {0.05, 0}, {-0.05, 1}, {0.15, 0}, {0, 2}};
  for (int i = 0; i < 150; ++i) {
    const Site& s = sites[static_cast<size_t>(4 * i)];
    const Offset& o = offsets[i % 5];
    // The site itself (its first image) or its inversion image (-x, -y, -z),
    // some a cell away.
    const double sign = i % 2 == 0 ? 1 : -1;
    sites.push_back({s.z + o.elementStep, sign * s.x + o.angstrom / cell.a + (i % 3 == 0 ? 1 : 0), sign * s.y,
                     sign * s.z_});
  }
  auto crystal = MakeCrystal(cell, 14, sites);
  const std::vector<Position> reference = ReferenceCell(*crystal);
  // 600 orbits of 4, the same-element copies on a place add nothing.
  EXPECT_EQ(reference.size(), 4u * (600 + 150 - 60));
  EXPECT_EQ(crystal->numCellAtoms, static_cast<int>(reference.size()));
  EXPECT_TRUE(SamePositions(CellPositions(*crystal), reference, 1e-12));
}

TEST(SymmetryExpansion, NearestDistanceIsWorkedOutAgainAfterEachExpansion) {
  auto crystal = MakeCrystal(Cell{3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * 3.61 / std::sqrt(2.0), 1e-4);
  crystal->a = crystal->b = crystal->c = 4.08;
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->ApplySymmops();
  EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * 4.08 / std::sqrt(2.0), 1e-4);
}

}  // namespace

// A site whose coordinate is not a number (a damaged edit) has no place in the
// cell grid: it meets nothing, and the finite sites expand as they do without it.
TEST(SymmetryExpansion, ASiteThatIsNotANumberLeavesTheOthersAsTheyAre) {
  const double nan = std::nan("");
  std::vector<Site> sites = {{26, 0.1, 0.2, 0.3}, {8, 0.25, 0.25, 0.25}, {6, 0.4, 0.1, 0.05}};
  for (int group : {1, 14, 225}) {
    SCOPED_TRACE(group);
    auto clean = MakeCrystal(Cell{7.3, 7.3, 7.3, 90, 90, 90}, group, sites);
    std::vector<Site> damaged = sites;
    damaged.insert(damaged.begin() + 1, Site{7, nan, 0.5, 0.5});
    auto crystal = MakeCrystal(Cell{7.3, 7.3, 7.3, 90, 90, 90}, group, damaged);
    std::vector<Position> finite;
    for (const Position& p : CellPositions(*crystal))
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.zc)) finite.push_back(p);
    EXPECT_TRUE(SamePositions(finite, CellPositions(*clean), 1e-12));
  }
}
