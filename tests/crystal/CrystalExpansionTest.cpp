// Symmetry expansion of basis atoms into the atoms of one unit cell.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const Cell kCubic36{3.61, 3.61, 3.61, 90, 90, 90};
const Cell kCubic543{5.43, 5.43, 5.43, 90, 90, 90};
const Cell kRockSalt{5.64, 5.64, 5.64, 90, 90, 90};
const Cell kHexagonal{3.2, 3.2, 5.2, 90, 90, 120};
const Cell kMonoclinic{5.1, 6.3, 7.2, 90, 101.3, 90};
const Cell kOrthorhombic{5.1, 6.3, 7.2, 90, 90, 90};
const Cell kRhombohedralHex{4.9, 4.9, 13.8, 90, 90, 120};

struct CountCase {
  const char* name;
  Cell cell;
  int group;
  std::vector<Site> sites;
  int expected;  // atoms in the conventional cell
};

// Expected counts are the Wyckoff multiplicities of the International Tables;
// a general position gives the order of the group in its conventional cell
// (point-group order times the centring multiplicity).
// The general positions are chosen far from every special position, so that no
// two images come within the 0.1 A that the expansion counts as one site.
const std::vector<CountCase>& CountCases() {
  static const std::vector<CountCase> cases = {
      {"Cu_fcc_225", kCubic36, 225, {{29, 0, 0, 0}}, 4},
      {"Si_diamond_227", kCubic543, 227, {{14, 0, 0, 0}}, 8},
      {"NaCl_225", kRockSalt, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}}, 8},
      {"bcc_centre_229", kCubic36, 229, {{26, 0.5, 0.5, 0.5}}, 2},
      {"fcc_tetrahedral_8c_225", kCubic36, 225, {{9, 0.25, 0.25, 0.25}}, 8},
      {"general_P1", kOrthorhombic, 1, {{6, 0.1234, 0.2345, 0.3456}}, 1},
      {"general_Pminus1", kOrthorhombic, 2, {{6, 0.1234, 0.2345, 0.3456}}, 2},
      {"general_P21c", kMonoclinic, 14, {{6, 0.1234, 0.2345, 0.3456}}, 4},
      {"general_C2c", kMonoclinic, 15, {{6, 0.1234, 0.2345, 0.3456}}, 8},
      {"general_Pnma", kOrthorhombic, 62, {{6, 0.1234, 0.2345, 0.3456}}, 8},
      {"general_Fddd", kOrthorhombic, 70, {{6, 0.1234, 0.2345, 0.3456}}, 32},
      {"general_I41amd", Cell{4, 4, 9, 90, 90, 90}, 141, {{6, 0.1234, 0.2345, 0.3456}}, 32},
      {"general_Rminus3m_hex", kRhombohedralHex, 166, {{6, 0.3712, 0.0851, 0.0637}}, 36},
      {"general_P63mmc", kHexagonal, 194, {{6, 0.3712, 0.0851, 0.0637}}, 24},
      {"general_Fm3m", kCubic36, 225, {{6, 0.1234, 0.2345, 0.3456}}, 192},
      {"general_Fd3m", kCubic543, 227, {{6, 0.1234, 0.2345, 0.3456}}, 192},
      {"general_Im3m", kCubic36, 229, {{6, 0.1234, 0.2345, 0.3456}}, 96},
      {"general_Ia3d", Cell{12, 12, 12, 90, 90, 90}, 230, {{6, 0.1234, 0.2345, 0.3456}}, 96},
      {"hcp_2c_194", kHexagonal, 194, {{22, 1.0 / 3, 2.0 / 3, 0.25}}, 2},
      {"rutile_P42mnm", Cell{4.59, 4.59, 2.96, 90, 90, 90}, 136, {{22, 0, 0, 0}, {8, 0.305, 0.305, 0}}, 6},
      {"perovskite_Pm3m", Cell{3.9, 3.9, 3.9, 90, 90, 90}, 221,
       {{38, 0, 0, 0}, {22, 0.5, 0.5, 0.5}, {8, 0.5, 0.5, 0}}, 5},
      {"spinel_Fd3m_origin2", Cell{8.08, 8.08, 8.08, 90, 90, 90}, 227,
       {{12, 0.125, 0.125, 0.125}, {13, 0.5, 0.5, 0.5}, {8, 0.2624, 0.2624, 0.2624}}, 56},
  };
  return cases;
}

class ExpansionCount : public ::testing::TestWithParam<size_t> {};

TEST_P(ExpansionCount, GivesTheWyckoffMultiplicity) {
  const CountCase& c = CountCases()[GetParam()];
  bool second = std::string(c.name).find("origin2") != std::string::npos;
  auto crystal = MakeCrystal(c.cell, c.group, c.sites, second);
  EXPECT_EQ(crystal->numCellAtoms, c.expected) << c.name;
  EXPECT_EQ(crystal->numAtoms, c.expected) << c.name;
  for (int i = 0; i < crystal->numAtoms; ++i) {
    const TAtom& atom = crystal->viewAtoms[i];
    EXPECT_GE(atom.x, 0.0);
    EXPECT_LT(atom.x, 1.0);
    EXPECT_GE(atom.y, 0.0);
    EXPECT_LT(atom.y, 1.0);
    EXPECT_GE(atom.z, 0.0);
    EXPECT_LT(atom.z, 1.0);
    ASSERT_GE(atom.basisIndex, 0);
    ASSERT_LT(atom.basisIndex, crystal->numBasisAtoms);
    EXPECT_EQ(atom.atomicNumber, crystal->basisAtoms[atom.basisIndex].atomicNumber);
  }
  // No two atoms of one element share a site.
  for (int i = 0; i < crystal->numAtoms; ++i)
    for (int j = i + 1; j < crystal->numAtoms; ++j) {
      const TAtom& p = crystal->viewAtoms[i];
      const TAtom& q = crystal->viewAtoms[j];
      if (p.atomicNumber == q.atomicNumber)
        EXPECT_GT(WrappedDistance(p.x, p.y, p.z, q.x, q.y, q.z), 1e-4) << c.name << " atoms " << i << ", " << j;
    }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Groups, ExpansionCount, ::testing::Range<size_t>(0, CountCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return CountCases()[info.param].name; });

TEST(Expansion, RockSaltPositionsAreTheTwoFaceCentredLattices) {
  auto crystal = MakeCrystal(kRockSalt, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  std::vector<Position> expected = FaceCentred(11, 0, 0, 0);
  for (const Position& p : FaceCentred(17, 0.5, 0.5, 0.5)) expected.push_back(p);
  EXPECT_TRUE(SamePositions(CellPositions(*crystal), expected));
}

TEST(Expansion, DiamondPositionsInBothOriginChoices) {
  // Origin choice 1: atoms at 0,0,0 and 1/4,1/4,1/4 plus the F translations.
  auto first = MakeCrystal(kCubic543, 227, {{14, 0, 0, 0}});
  std::vector<Position> expected = FaceCentred(14, 0, 0, 0);
  for (const Position& p : FaceCentred(14, 0.25, 0.25, 0.25)) expected.push_back(p);
  EXPECT_TRUE(SamePositions(CellPositions(*first), expected));
  // Origin choice 2 (centre of symmetry at the origin): 8a is at 1/8,1/8,1/8 and
  // 7/8,3/8,3/8 plus the F translations.
  auto second = MakeCrystal(kCubic543, 227, {{14, 0.125, 0.125, 0.125}}, true);
  std::vector<Position> expected2 = FaceCentred(14, 0.125, 0.125, 0.125);
  for (const Position& p : FaceCentred(14, 0.875, 0.375, 0.375)) expected2.push_back(p);
  EXPECT_TRUE(SamePositions(CellPositions(*second), expected2));
}

TEST(Expansion, BodyCentredAtomGivesCentreAndCorner) {
  auto crystal = MakeCrystal(kCubic36, 229, {{26, 0.5, 0.5, 0.5}});
  EXPECT_TRUE(SamePositions(CellPositions(*crystal), {{26, 0.5, 0.5, 0.5}, {26, 0, 0, 0}}));
}

TEST(Expansion, RhombohedralSettingHasNoCentringTranslations) {
  // R-3m: 36 operators on hexagonal axes (three lattice points), 12 on
  // rhombohedral axes; the general position follows.
  auto hex = MakeCrystal(kRhombohedralHex, 166, {{6, 0.3712, 0.0851, 0.0637}}, false);
  auto rho = MakeCrystal(Cell{5.0, 5.0, 5.0, 55, 55, 55}, 166, {{6, 0.1234, 0.2345, 0.3456}}, true);
  EXPECT_EQ(hex->numSymops, 36);
  EXPECT_EQ(rho->numSymops, 12);
  EXPECT_EQ(hex->numCellAtoms, 36);
  EXPECT_EQ(rho->numCellAtoms, 12);
}

TEST(Expansion, SameElementWithinATenthOfAnAngstromKeepsTheFirst) {
  // 0.05 A apart along a in a 4 A cell: the second atom's images are the
  // first's, whatever their Debye-Waller factors.
  auto crystal = MakeCrystal(Cell{4, 4, 4, 90, 90, 90}, 229,
                             {{26, 0.1, 0.2, 0.3, 0.5}, {26, 0.1 + 0.05 / 4, 0.2, 0.3, 0.9}});
  auto single = MakeCrystal(Cell{4, 4, 4, 90, 90, 90}, 229, {{26, 0.1, 0.2, 0.3, 0.5}});
  EXPECT_EQ(crystal->numCellAtoms, single->numCellAtoms);
  for (int i = 0; i < crystal->numAtoms; ++i) EXPECT_EQ(crystal->viewAtoms[i].basisIndex, 0);
}

TEST(Expansion, MixedSiteKeepsBothElements) {
  auto crystal = MakeCrystal(kCubic36, 225, {{29, 0, 0, 0, 0.5, 0.5}, {79, 0, 0, 0, 0.5, 0.5}});
  EXPECT_EQ(crystal->numCellAtoms, 8);
  int gold = 0;
  for (int i = 0; i < crystal->numAtoms; ++i) gold += crystal->viewAtoms[i].atomicNumber == 79;
  EXPECT_EQ(gold, 4);
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::Report).empty());
}

TEST(Expansion, OverfullMixedSiteIsReportedToTheLog) {
  auto crystal = MakeCrystal(kCubic36, 225, {{29, 0, 0, 0, 0.5, 0.8}, {79, 0, 0, 0, 0.5, 0.8}});
  EXPECT_EQ(crystal->numCellAtoms, 8);
  EXPECT_TRUE(ScriptedMessages().log.contains("greater than 1"));
}

TEST(Expansion, DuplicateTestDoesNotWrapAcrossTheCell) {
  // 0.0001 and 0.9999 of a 4 A edge are 3.9992 A apart for the test: both stay.
  auto crystal = MakeCrystal(Cell{4, 4, 4, 90, 90, 90}, 1, {{29, 0.0001, 0.5, 0.5}, {29, 0.9999, 0.5, 0.5}});
  EXPECT_EQ(crystal->numCellAtoms, 2);
}

TEST(Expansion, CapacityIsOneSlotPerBasisAtomAndOperator) {
  auto crystal = std::make_unique<TCrystal>();
  crystal->numSymops = 1;
  EXPECT_EQ(crystal->CellCapacityFor(1), 1);
  EXPECT_EQ(crystal->CellCapacityFor(1500), 1500);
  crystal->numSymops = 4;
  EXPECT_EQ(crystal->CellCapacityFor(1500), 6000);
  EXPECT_EQ(crystal->CellCapacityFor(0), 0);
  // A general position of Fd-3m fills the array exactly; a special one leaves room.
  auto general = MakeCrystal(kCubic36, 227, {{14, 0.31, 0.17, 0.05}}, true);
  EXPECT_EQ(general->numSymops, 192);
  EXPECT_EQ(general->numCellAtoms, 192);
  EXPECT_EQ(general->cellAtomCapacity, 192);
}

TEST(Expansion, LargeP1StructureSkipsDuplicateRemoval) {
  // 1500 atoms, two of them on one site: without duplicate removal both stay.
  std::vector<Site> sites;
  for (int i = 0; i < 1499; ++i) sites.push_back({6, (i % 10) / 10.0 + 0.01, ((i / 10) % 10) / 10.0 + 0.01, (i / 100) / 15.0 + 0.01});
  sites.push_back(sites.front());
  auto crystal = MakeCrystal(Cell{30, 30, 30, 90, 90, 90}, 1, sites);
  EXPECT_EQ(crystal->numCellAtoms, 1500);
  // Nearest distance: 1.01 x the smallest distance, 0 for the doubled site.
  EXPECT_FLOAT_EQ(crystal->NearestAtomDistance(), 0.0f);
}

TEST(Expansion, NearestDistanceIsOnePercentAboveTheShortestPair) {
  // fcc copper: nearest neighbours at a / sqrt(2).
  auto crystal = MakeCrystal(kCubic36, 225, {{29, 0, 0, 0}});
  EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * 3.61 / std::sqrt(2.0), 1e-4);
}

TEST(Expansion, EmptyBasisGivesAnEmptyCellWithoutMessage) {
  auto crystal = MakeCrystal(kCubic36, 225, {});
  EXPECT_EQ(crystal->numCellAtoms, 0);
  EXPECT_EQ(crystal->screenAtomCount, 0);
  EXPECT_FLOAT_EQ(crystal->NearestAtomDistance(), 10000.0f);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(Expansion, NoOperatorsGivesAClearMessageAndAnEmptyCell) {
  auto crystal = MakeCrystal(kCubic36, 225, {{29, 0, 0, 0}});
  crystal->numSymops = 0;
  crystal->ApplySymmops();
  EXPECT_EQ(crystal->numCellAtoms, 0);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("no symmetry operators"));
}

TEST(Expansion, AtomTypesNumberBySymbolAndFactorAndSortTheBasis) {
  auto crystal = MakeCrystal(Cell{5, 5, 5, 90, 90, 90}, 1,
                             {{14, 0.1, 0, 0}, {8, 0.2, 0, 0}, {14, 0.3, 0, 0}, {8, 0.4, 0, 0}});
  ASSERT_EQ(crystal->numBasisAtoms, 4);
  EXPECT_EQ(crystal->atomTypeCount, 2);
  // Sorted by element first (O before Si), then typed in that order.
  EXPECT_EQ(crystal->basisAtoms[0].atomicNumber, crystal->basisAtoms[1].atomicNumber);
  EXPECT_EQ(crystal->basisAtoms[2].atomicNumber, crystal->basisAtoms[3].atomicNumber);
  ASSERT_NE(crystal->atomTypes.get(), nullptr);
  ASSERT_EQ(crystal->atomTypes->count, 2);
  EXPECT_NE(crystal->atomTypes->atoms[0].atomicNumber, crystal->atomTypes->atoms[1].atomicNumber);
  EXPECT_STREQ(crystal->atomTypeSymbols[0], crystal->atomTypes->atoms[0].symbol);
  EXPECT_EQ(crystal->atomTypeNumbers[0], crystal->atomTypes->atoms[0].atomicNumber);
  // A different Debye-Waller factor makes a type of its own.
  TAtom atoms[3] = {MakeAtom({14, 0, 0, 0, 0.5}), MakeAtom({8, 0, 0, 0, 0.5}), MakeAtom({14, 0, 0, 0, 0.7})};
  EXPECT_EQ(setAtomTypes(atoms, 3), 3);
  EXPECT_EQ(atoms[0].atomType, 1);
  EXPECT_EQ(atoms[1].atomType, 2);
  EXPECT_EQ(atoms[2].atomType, 3);
}

// A builder's basis with a type for nearly every atom (its list made in parts,
// more types than a short counts): each type's entry is the first basis atom
// of its run, with its element's number and symbol beside it; as built, and
// typed again after the basis was shuffled, when the types are sorted anew.
TEST(Expansion, ManyTypesListTheFirstAtomOfEachRun) {
  constexpr long n = 60000;
  const int elements[4] = {6, 7, 8, 16};
  TAtom* atoms = new TAtom[n];
  for (long k = 0; k < n; ++k) {
    atoms[k].atomicNumber = static_cast<int16_t>(elements[k % 4]);
    atoms[k].x = 0.01 * (k % 97), atoms[k].y = 0.01 * (k % 89), atoms[k].z = 0.01 * (k % 83);
    atoms[k].debyeWaller = 0.5 + 0.001 * (k % 45000);  // a third share theirs with another
  }
  TCrystal crystal(atoms, n);
  ASSERT_EQ(crystal.numBasisAtoms, n);
  for (const bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "shuffled and typed again" : "as built");
    if (shuffled) {
      // Atoms of one type far apart: only the sort by type joins them again.
      std::vector<TAtom> before(crystal.basisAtoms.get(), crystal.basisAtoms.get() + n);
      for (long k = 0; k < n; ++k) crystal.basisAtoms[k * 7919 % n] = before[static_cast<size_t>(k)];
      crystal.SetAtomTypes();
    }
    std::vector<long> first;
    for (long k = 0; k < n; ++k)
      if (k == 0 || crystal.basisAtoms[k].atomType != crystal.basisAtoms[k - 1].atomType) first.push_back(k);
    ASSERT_EQ(first.size(), 45000u);
    ASSERT_NE(crystal.atomTypes, nullptr);
    ASSERT_EQ(crystal.atomTypes->count, static_cast<int64_t>(first.size()));
    for (size_t t = 0; t < first.size(); ++t) {
      const TAtom& want = crystal.basisAtoms[first[t]];
      const TAtom& got = crystal.atomTypes->atoms[t];
      ASSERT_EQ(got.atomType, static_cast<int32_t>(t + 1)) << t;
      ASSERT_EQ(got.symbol, want.symbol) << t;
      ASSERT_EQ(got.debyeWaller, want.debyeWaller) << t;
      ASSERT_EQ(std::memcmp(&got.x, &want.x, 3 * sizeof(double)), 0) << t;
      ASSERT_EQ(crystal.atomTypeNumbers[t], want.atomicNumber) << t;
      ASSERT_STREQ(crystal.atomTypeSymbols[t], want.symbol) << t;
    }
  }
}

TEST(Expansion, ChangingTheSpaceGroupReexpands) {
  auto crystal = MakeCrystal(kCubic36, 1, {{29, 0, 0, 0}});
  EXPECT_EQ(crystal->numCellAtoms, 1);
  crystal->SetSpacegroup(225, false);
  EXPECT_EQ(crystal->numSymops, 192);
  EXPECT_EQ(crystal->numCellAtoms, 4);
  EXPECT_STREQ(crystal->symopTexts[0], "x,y,z");
  crystal->SetSpacegroup(229, false);
  EXPECT_EQ(crystal->numCellAtoms, 2);
}

}  // namespace
