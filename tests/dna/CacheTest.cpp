// The analysis cache: one build for the group builders of one analysis, kept
// across other objects' invalidation, renewed after edits, dropped with its object.
#include <gtest/gtest.h>

#include <memory>

#include "crystal/TCrystal.h"
#include "dna/DnaAnalysis.h"
#include "dna/DnaAnalysisInstall.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

class DnaCache : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDnaAnalysisHooks();
    dnaInvalidateAnalysisCache(gDnaAnalysisCache.object);
    AddNucleoside(m, 'C');
    AddOrganicBonds(object);
  }
  Molecule m;
  TCrystalObject object;
};

}  // namespace

TEST_F(DnaCache, BaseThenFuranoseGroupsBuildTheRecordOnce) {
  const long before = gDnaAnalysisCache.builds;
  const QList<TDnaBaseGroup> bases = object.createDNABaseGroups(m.Data(), m.Count());
  const QList<TDnaFuranoseGroup> sugars = object.createDNAFuranoseGroups(m.Data(), m.Count());
  EXPECT_EQ(gDnaAnalysisCache.builds - before, 1);
  ASSERT_EQ(bases.size(), 1);
  EXPECT_EQ(bases[0].name, "C");
  ASSERT_EQ(sugars.size(), 1);
  EXPECT_EQ(sugars[0].atoms.size(), 5);
  EXPECT_EQ(gDnaAnalysisCache.object, &object);
}

TEST_F(DnaCache, AnotherObjectsInvalidationKeepsTheRecord) {
  object.createDNABaseGroups(m.Data(), m.Count());
  const long before = gDnaAnalysisCache.builds;
  TCrystalObject other;
  other.invalidateDNAAnalysisCache();
  EXPECT_TRUE(gDnaAnalysisCache.valid);
  object.createDNAFuranoseGroups(m.Data(), m.Count());
  EXPECT_EQ(gDnaAnalysisCache.builds, before);
  object.invalidateDNAAnalysisCache();
  EXPECT_FALSE(gDnaAnalysisCache.valid);
  EXPECT_EQ(gDnaAnalysisCache.object, nullptr);
  EXPECT_TRUE(gDnaAnalysisCache.analysis.atomPositions.isEmpty());
}

// The keys are pointers and counts; an edit behind the same pointers must not
// hand back the old record.
TEST_F(DnaCache, EditsBehindTheSamePointersRecompute) {
  ASSERT_EQ(object.createDNABaseGroups(m.Data(), m.Count()).size(), 1);
  const long before = gDnaAnalysisCache.builds;
  for (TAtom& atom : m.atoms)
    if (atom.x > -1.5) atom.x += 20;  // the base moves far from its sugar
  EXPECT_TRUE(object.createDNABaseGroups(m.Data(), m.Count()).isEmpty());
  EXPECT_EQ(gDnaAnalysisCache.builds - before, 1);
  // A changed bond window is an edit too.
  object.bondList.GetBond(0)->maximumDistance = 1.61f;
  object.createDNABaseGroups(m.Data(), m.Count());
  EXPECT_EQ(gDnaAnalysisCache.builds - before, 2);
}

TEST_F(DnaCache, DestructionClearsTheCache) {
  auto doomed = std::make_unique<TCrystalObject>();
  AddOrganicBonds(*doomed);
  doomed->createDNABaseGroups(m.Data(), m.Count());
  ASSERT_TRUE(gDnaAnalysisCache.valid);
  ASSERT_EQ(gDnaAnalysisCache.object, doomed.get());
  doomed.reset();
  EXPECT_FALSE(gDnaAnalysisCache.valid);
  EXPECT_EQ(gDnaAnalysisCache.object, nullptr);
}

TEST_F(DnaCache, DefinitionsThatAreNotDrawnGiveNoBonds) {
  TCrystalObject hidden;
  AddBond(hidden, C, C, 1.3f, 1.6f, false);
  hidden.createDNABaseGroups(m.Data(), m.Count());
  EXPECT_EQ(gDnaAnalysisCache.bondCount, 0);
  for (const QList<int>& neighbours : gDnaAnalysisCache.analysis.adjacency) EXPECT_TRUE(neighbours.isEmpty());
}

// A new analysis of a crystal sees its atoms as they are now, not the rings it found before.
TEST_F(DnaCache, NewAnalysisAfterAMoveRecomputesRingsAndRecord) {
  Molecule benzene;
  const std::vector<Vec> ring = Polygon(6, 1.39, {}, {1, 0, 0}, {0, 1, 0});
  auto* atoms = new TAtom[6];
  for (int k = 0; k < 6; ++k) {
    atoms[k].atomicNumber = C;
    atoms[k].x = ring[size_t(k)].x, atoms[k].y = ring[size_t(k)].y, atoms[k].z = ring[size_t(k)].z;
  }
  TCrystal crystal(atoms, 6);
  crystal.AnalyseDNAstructure();
  ASSERT_GT(crystal.ViewAtomCount(), 0);
  EXPECT_EQ(crystal.ringGroups.size(), 1);
  EXPECT_TRUE(crystal.drawBackbones && crystal.drawFuranoseRings && crystal.drawBaseGroups);
  EXPECT_FALSE(crystal.drawBasePairConnections || crystal.drawBaseGroupsAsTubes || crystal.drawUnitCellOutline);
  crystal.viewAtoms[0].x += 0.3;  // fractional: the ring opens
  crystal.viewAtoms[3].occupancy = 0;
  crystal.AnalyseDNAstructure();
  EXPECT_TRUE(crystal.ringGroups.isEmpty());
}
