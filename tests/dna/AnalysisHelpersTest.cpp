// Distance and bond tests of the analysis and the base-ring chemistry.
#include <gtest/gtest.h>

#include "dna/DnaAnalysisTests.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

// Copies the positions and gives each atom an empty neighbour list, so a record starts without
// bonds and a test adds the ones it needs through dnaAddBond.
DnaAnalysis RecordOf(Molecule& m) {
  DnaAnalysis record;
  for (const TAtom& a : m.atoms) record.atomPositions.append(FPoint3D(a.x, a.y, a.z));
  record.adjacency = QList<QList<int>>(m.Count());
  return record;
}

}  // namespace

// The second atom lies on the x axis, so d is the distance itself. A recorded bond widens the
// limit: two carbons 2.6 A apart pass with it and fail without it, while 2.55 A passes on distance
// alone. Unbonded C-O is held tighter, as 2.5 A already fails. O-O and C-N fail at 1.4 A even when
// bonded, so closeness does not make up for the wrong elements.
TEST(DnaAnalysisHelpers, CarbonOxygenBondPlausibility) {
  const struct {
    int za, zb;
    double d;
    bool bonded, plausible;
  } cases[] = {{C, C, 2.6, true, true},   {C, C, 2.6, false, false}, {C, C, 2.55, false, true},
               {C, O, 2.5, true, true},   {O, C, 2.5, false, false}, {C, O, 2.35, false, true},
               {O, O, 1.4, true, false},  {C, N, 1.4, true, false}};
  for (const auto& c : cases) {
    Molecule m;
    m.Add(c.za, {0, 0, 0});
    m.Add(c.zb, {c.d, 0, 0});
    DnaAnalysis record = RecordOf(m);
    if (c.bonded) dnaAddBond(record.adjacency, 0, 1);
    EXPECT_EQ(dnaPlausibleCOBond(m.Data(), record, record.adjacency, 0, 1), c.plausible) << c.za << c.zb << c.d;
  }
}

TEST(DnaAnalysisHelpers, FuranoseOrderNeedsFourCarbonsAndOneOxygen) {
  for (int swap : {C, O, N}) {
    Molecule m;
    const std::vector<Vec> ring = Polygon(5, 1.45, {}, {1, 0, 0}, {0, 1, 0});
    // Slot 3 decides the case: C gives four carbons and one oxygen, O gives three carbons and two
    // oxygens, N gives three carbons, one oxygen and one nitrogen.
    const int elements[5] = {C, C, O, swap, C};
    for (int k = 0; k < 5; ++k) m.Add(elements[k], ring[size_t(k)]);
    // No bonds are recorded, so the order has to come from the positions.
    DnaAnalysis record = RecordOf(m);
    const QList<int> order = dnaOrderFuranoseRing(m.Data(), record, record.adjacency, {0, 1, 2, 3, 4});
    if (swap == C) {
      // The ring oxygen, then round the ring in either direction.
      EXPECT_TRUE(order == QList<int>({2, 1, 0, 4, 3}) || order == QList<int>({2, 3, 4, 0, 1})) << order.size();
    } else {
      EXPECT_TRUE(order.isEmpty()) << swap;
    }
  }
}

TEST(DnaAnalysisHelpers, NearestMemberEdgesAndRoles) {
  Molecule m;
  m.Add(C, {0, 0, 0});
  m.Add(C, {1, 0, 0});
  m.Add(C, {-1, 0, 0});
  DnaAnalysis record = RecordOf(m);
  // Starts at 5 so that the -1 below shows the index is written even when nothing is found.
  int index = 5;
  // Atom 0 is the query itself and is passed over, which leaves no candidate.
  EXPECT_EQ(dnaNearestAtomInSet(record, 0, {0}, &index), 10000.0f);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(dnaNearestAtomInSet(record, 0, {0, 1, 2}, &index), 1.0f);
  EXPECT_EQ(index, 1);  // equal distances: the lower atom
  // Bonds are stored in both directions and once: the reversed pair adds no second entry, and
  // bonding atom 2 to itself adds none.
  dnaAddBond(record.adjacency, 0, 1);
  dnaAddBond(record.adjacency, 1, 0);
  dnaAddBond(record.adjacency, 2, 2);
  EXPECT_EQ(record.adjacency, QList<QList<int>>({{1}, {0}, {}}));
  record.atomRoles = {1, 0, 0};
  // Atom 7 has no entry among the three roles and must be skipped without growing the list; atom 0
  // goes from role 1 to 2.
  record.sugarAtoms = {0, 7};
  dnaMarkSugarRoles(record);
  EXPECT_EQ(record.atomRoles, QList<int>({2, 0, 0}));
  EXPECT_EQ(dnaCentroidOfAtoms(record, {1, 2}).x, 0.0);
}

// A cytosine-like ring (4 C, 2 N) with O2, N4 and the glycosidic carbon outside.
TEST(DnaAnalysisHelpers, BaseRingChemistry) {
  Molecule m;
  const Nucleoside s = AddNucleoside(m, 'C');
  DnaAnalysis record = RecordOf(m);
  const QSet<int> ring(s.baseRing.begin(), s.baseRing.end());
  const QSet<int> sugar(s.sugar.begin(), s.sugar.end());
  DnaRingChemistry c = dnaEvaluateRingChemistry(m.Data(), m.Count(), record, ring, sugar);
  EXPECT_EQ(c.size, 6);
  EXPECT_EQ(c.carbons, 4);
  EXPECT_EQ(c.nitrogens, 2);
  EXPECT_EQ(c.exoO, 1);
  EXPECT_EQ(c.exoN, 1);
  EXPECT_EQ(c.exoC, 0);
  EXPECT_TRUE(c.plausible);
  EXPECT_FLOAT_EQ(c.penalty, 0);
  // The record has no bonds, so the ring closes on its edge lengths alone.
  EXPECT_TRUE(dnaRingClosesThroughBaseEdges(m.Data(), record, ring));
  // Without the sugar excluded its C1' counts as an exocyclic carbon.
  EXPECT_EQ(dnaEvaluateRingChemistry(m.Data(), m.Count(), record, ring, {}).exoC, 1);
  // A five-ring with one nitrogen is no base ring: 12 + 5 per exocyclic oxygen.
  Molecule five;
  const std::vector<Vec> p = Polygon(5, 1.38, {}, {1, 0, 0}, {0, 1, 0});
  for (int k = 0; k < 5; ++k) five.Add(k ? C : N, p[size_t(k)]);
  five.Add(O, p[2] + 1.23 * Unit(p[2]));
  DnaAnalysis fiveRecord = RecordOf(five);
  c = dnaEvaluateRingChemistry(five.Data(), five.Count(), fiveRecord, {0, 1, 2, 3, 4}, {});
  EXPECT_FALSE(c.plausible);
  EXPECT_FLOAT_EQ(c.penalty, 17);
  // The empty ring.
  c = dnaEvaluateRingChemistry(five.Data(), five.Count(), fiveRecord, {}, {});
  EXPECT_FALSE(c.plausible);
  EXPECT_FLOAT_EQ(c.penalty, 20);
  EXPECT_FALSE(dnaRingClosesThroughBaseEdges(five.Data(), fiveRecord, {}));
}

TEST(DnaAnalysisHelpers, FusedPurineRings) {
  Molecule m;
  const Nucleoside s = AddNucleoside(m, 'G');
  DnaAnalysis record = RecordOf(m);
  const QSet<int> six(s.baseRing.begin(), s.baseRing.end()), five(s.fiveRing.begin(), s.fiveRing.end());
  const QSet<int> sugar(s.sugar.begin(), s.sugar.end());
  // A negative start, so a value of 0 or more shows that the call stored a penalty.
  float penalty = -1;
  EXPECT_TRUE(dnaIsFusedBasePair(m.Data(), m.Count(), record, five, six, sugar, &penalty));
  EXPECT_GE(penalty, 0);
  // A six-ring paired with itself lacks the five-ring and shares six atoms instead of two.
  EXPECT_FALSE(dnaIsFusedBasePair(m.Data(), m.Count(), record, six, six, sugar));
  EXPECT_TRUE(dnaFiveRingClosesOnSixRing(m.Data(), record, six, five));
}

TEST(DnaAnalysisHelpers, BaseRingsWithoutOwnerSortLast) {
  Molecule m;
  DnaAnalysis record;
  const QList<int> owners{-1};
  const QList<QSet<int>> sets{{}};
  const DnaBaseRingOrder context{owners, sets, record, m.Data(), 0};
  EXPECT_FLOAT_EQ(dnaBaseRingSortKey(context, 0), 100000.0f);
  // Index 3 lies past the single owner and counts as having none: 100000 plus the index, which
  // keeps such rings in index order.
  EXPECT_FLOAT_EQ(dnaBaseRingSortKey(context, 3), 100003.0f);
  EXPECT_TRUE(dnaBaseRingLess(context, 0, 3));
}
