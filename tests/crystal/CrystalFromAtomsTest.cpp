// A crystal from a builder's atoms: a P1 box cell 2 A wider than the atoms on
// every side, fractional positions, the elements' own looks, no bonds.

#include <gtest/gtest.h>

#include "core/ElementTables.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Builds crystals straight from an array of atoms and checks the cell, the fractional positions
// and the fields filled in around them. Atoms makes the array with new[] once the element table is
// loaded, and the crystal takes that same array over. A test must therefore not delete it, and may
// go on reading it through basisAtoms.
TAtom* Atoms(std::initializer_list<Site> sites) {
  EnsureElementTable();
  TAtom* atoms = new TAtom[sites.size()];
  size_t i = 0;
  for (const Site& s : sites) atoms[i++] = MakeAtom(s);
  return atoms;
}

TEST(CrystalFromAtoms, TwoAtomsTenAngstromApartGiveAFourteenAngstromCell) {
  TAtom* atoms = Atoms({{6, 0, 0, 0}, {6, 10, 0, 0}});
  atoms[1].color = RGBColorF{1, 2, 3};  // a builder's own colour goes
  TCrystal crystal(atoms, 2);
  // The atoms span 10 A along x and nothing along y and z, so the edges are 10 + 2 * 2 = 14 and 0
  // + 2 * 2 = 4. The first atom then lies at 2 / 14, the second at 12 / 14.
  EXPECT_DOUBLE_EQ(crystal.a, 14);
  EXPECT_DOUBLE_EQ(crystal.b, 4);
  EXPECT_DOUBLE_EQ(crystal.c, 4);
  EXPECT_NEAR(crystal.alpha, Pi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(crystal.cosGamma, 0);
  EXPECT_DOUBLE_EQ(crystal.sinGamma, 1);
  EXPECT_NEAR(crystal.volume, 14 * 4 * 4, 1e-9);
  ASSERT_EQ(crystal.numBasisAtoms, 2);
  EXPECT_EQ(crystal.basisAtoms.get(), atoms);  // the array is taken over
  EXPECT_NEAR(crystal.basisAtoms[0].x, 2.0 / 14, 1e-7);
  EXPECT_NEAR(crystal.basisAtoms[1].x, 12.0 / 14, 1e-7);
  EXPECT_NEAR(crystal.basisAtoms[1].y, 0.5, 1e-7);
  EXPECT_NEAR(crystal.basisAtoms[1].z, 0.5, 1e-7);
  // The look tables are indexed by Z - 1, so carbon is entry 5, while ElementSymbol takes Z
  // itself.
  EXPECT_EQ(crystal.basisAtoms[1].color, gColors[5]);
  EXPECT_FLOAT_EQ(static_cast<float>(crystal.basisAtoms[1].radius), gCovRad[5]);
  EXPECT_EQ(crystal.basisAtoms[1].symbol, ElementSymbol(6));
  EXPECT_EQ(crystal.spaceGroup, 1);
  EXPECT_EQ(crystal.numSymops, 1);
  EXPECT_STREQ(crystal.symopTexts[0], "x,y,z");
  EXPECT_EQ(crystal.numCellAtoms, 2);
  EXPECT_FLOAT_EQ(crystal.viewExtent[0], 14.0f);
  EXPECT_TRUE(crystal.modified);
  EXPECT_TRUE(crystal.spaceGroupChanged);
  EXPECT_FALSE(crystal.bondsCreated);  // however few atoms
  EXPECT_TRUE(crystal.disRotMatrix == TMatrix());
  EXPECT_STREQ(crystal.name, "");
}

TEST(CrystalFromAtoms, OneAtomSitsInTheMiddleOfAFourAngstromCube) {
  // Where the atom lies must not matter: on each axis the span is 0, the edge 4 and the position 2
  // / 4 = 0.5.
  TCrystal crystal(Atoms({{79, -3.5, 7.25, 100}}), 1);
  EXPECT_DOUBLE_EQ(crystal.a, 4);
  EXPECT_DOUBLE_EQ(crystal.c, 4);
  EXPECT_NEAR(crystal.basisAtoms[0].x, 0.5, 1e-7);
  EXPECT_NEAR(crystal.basisAtoms[0].y, 0.5, 1e-7);
  EXPECT_NEAR(crystal.basisAtoms[0].z, 0.5, 1e-7);
  EXPECT_EQ(crystal.numCellAtoms, 1);
}

TEST(CrystalFromAtoms, NoAtomsGiveAnEmptyDefaultCell) {
  TCrystal crystal(nullptr, 0);
  EXPECT_EQ(crystal.numBasisAtoms, 0);
  EXPECT_EQ(crystal.numCellAtoms, 0);
  EXPECT_DOUBLE_EQ(crystal.a, 4);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

}  // namespace
