// Which rings of atoms can be nucleobase rings: composition, exocyclic
// neighbours, closure through short C/N edges, fused purine pairs and the order
// in which candidate rings are handed to bases.
#include <gtest/gtest.h>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

const Vec kX{1, 0, 0}, kY{0, 1, 0};

DnaAnalysis RecordOf(const Molecule& m, const QList<QPair<int, int>>& bonds = {}) {
  DnaAnalysis record;
  for (const TAtom& a : m.atoms) record.atomPositions.append(FPoint3D(a.x, a.y, a.z));
  record.adjacency = QList<QList<int>>(m.Count());
  for (const auto& b : bonds) dnaAddBond(record.adjacency, b.first, b.second);
  return record;
}

QSet<int> SetOf(const QList<int>& atoms) { return QSet<int>(atoms.begin(), atoms.end()); }

// A planar ring of the given elements (side 1.39 A, aromatic C-C/C-N) and, on
// chosen members, exocyclic atoms pointing outwards at typical bond lengths
// (C=O 1.23, C-N 1.34, C-C 1.50).
struct Ring {
  Molecule m;
  QList<int> members;
};

Ring MakeRing(const std::vector<int>& elements, const std::vector<std::pair<int, int>>& exocyclic = {}) {
  Ring r;
  const int size = int(elements.size());
  const std::vector<Vec> points = Polygon(size, 1.39, {}, kX, kY);
  for (int k = 0; k < size; ++k) r.members.append(r.m.Add(elements[size_t(k)], points[size_t(k)]));
  for (const auto& [vertex, z] : exocyclic) {
    const double length = z == O ? 1.23 : z == N ? 1.34 : 1.50;
    r.m.Add(z, points[size_t(vertex)] + length * Unit(points[size_t(vertex)]));
  }
  return r;
}

}  // namespace

TEST(BaseChemistry, CompositionAndExocyclicNeighboursGiveThePenalty) {
  constexpr int S = 16;
  const struct {
    const char* name;
    std::vector<int> elements;
    std::vector<std::pair<int, int>> exocyclic;
    bool plausible;
    float penalty;
    int exoC, exoN, exoO;
  } cases[] = {
      // Cytosine-like: one C=O, one amino N: exactly what a pyrimidine carries.
      {"C4N2 with O and N", {N, C, N, C, C, C}, {{1, O}, {3, N}}, true, 0.0f, 0, 1, 1},
      {"thymine-like: two O and a methyl", {N, C, N, C, C, C}, {{1, O}, {3, O}, {4, C}}, true, 0.0f, 1, 0, 2},
      {"C4N2 bare", {N, C, N, C, C, C}, {}, true, 2.5f, 0, 0, 0},
      {"benzene with two methyls", {C, C, C, C, C, C}, {{0, C}, {3, C}}, false, 12 + 4 + 2.5f, 2, 0, 0},
      {"C4N2 with three O", {N, C, N, C, C, C}, {{1, O}, {3, O}, {5, O}}, true, 6.0f, 0, 0, 3},
      {"C4N2 with two amino N", {N, C, N, C, C, C}, {{1, N}, {3, N}}, true, 5.0f, 0, 2, 0},
      {"five-ring one N", {N, C, C, C, C}, {}, false, 12.0f, 0, 0, 0},
      {"five-ring one N, one O", {N, C, C, C, C}, {{2, O}}, false, 17.0f, 0, 0, 1},
      {"five-ring one N, two O", {N, C, C, C, C}, {{1, O}, {3, O}}, false, 22.0f, 0, 0, 2},
      {"imidazole", {N, C, N, C, C}, {}, true, 0.0f, 0, 0, 0},
      {"pyran-like C5O", {O, C, C, C, C, C}, {}, false, 20 + 12 + 2.5f, 0, 0, 0},
      {"C5S six-ring", {S, C, C, C, C, C}, {}, false, 8 + 20 + 12 + 2.5f, 0, 0, 0},
      {"four-ring", {N, C, N, C}, {}, false, 20.0f, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Ring r = MakeRing(c.elements, c.exocyclic);
    const DnaAnalysis record = RecordOf(r.m);
    const DnaRingChemistry chemistry = dnaEvaluateRingChemistry(r.m.Data(), r.m.Count(), record, SetOf(r.members), {});
    EXPECT_EQ(chemistry.plausible, c.plausible) << c.name;
    EXPECT_FLOAT_EQ(chemistry.penalty, c.penalty) << c.name;
    EXPECT_EQ(chemistry.exoC, c.exoC) << c.name;
    EXPECT_EQ(chemistry.exoN, c.exoN) << c.name;
    EXPECT_EQ(chemistry.exoO, c.exoO) << c.name;
    EXPECT_EQ(chemistry.size, int(c.elements.size())) << c.name;

    // The cell list stands in for the scan over all atoms with the same answer.
    QList<int> near;
    for (int a = 0; a < r.m.Count(); ++a)
      if (r.m.atoms[size_t(a)].atomicNumber >= 6 && r.m.atoms[size_t(a)].atomicNumber <= 8) near.append(a);
    const DnaAtomGrid grid(record.atomPositions, near, 2.45f);
    const DnaRingChemistry gridded =
        dnaEvaluateRingChemistry(r.m.Data(), r.m.Count(), record, SetOf(r.members), {}, &grid);
    EXPECT_EQ(gridded.penalty, chemistry.penalty) << c.name;
    EXPECT_EQ(gridded.exoO + gridded.exoN + gridded.exoC, chemistry.exoO + chemistry.exoN + chemistry.exoC) << c.name;
  }
}

TEST(BaseChemistry, EmptyRingAndExcludedNeighbours) {
  Ring r = MakeRing({N, C, N, C, C, C}, {{1, O}});
  const DnaAnalysis record = RecordOf(r.m);
  const DnaRingChemistry empty = dnaEvaluateRingChemistry(r.m.Data(), r.m.Count(), record, {}, {});
  EXPECT_EQ(empty.size, 0);
  EXPECT_FALSE(empty.plausible);
  EXPECT_FLOAT_EQ(empty.penalty, 20.0f);
  EXPECT_FALSE(dnaRingClosesThroughBaseEdges(r.m.Data(), record, {}));

  // The carbonyl O sits 2.27 A from the two ring neighbours of its carbon too:
  // it counts once, and not at all when excluded (as a sugar atom would be).
  const int oxygen = r.m.Count() - 1;
  EXPECT_EQ(dnaEvaluateRingChemistry(r.m.Data(), r.m.Count(), record, SetOf(r.members), {}).exoO, 1);
  EXPECT_EQ(dnaEvaluateRingChemistry(r.m.Data(), r.m.Count(), record, SetOf(r.members), {oxygen}).exoO, 0);
  // An atom that takes no part (occupancy 0) is no neighbour either.
  r.m.atoms[size_t(oxygen)].occupancy = 0;
  EXPECT_EQ(dnaEvaluateRingChemistry(r.m.Data(), r.m.Count(), record, SetOf(r.members), {}).exoO, 0);
}

TEST(BaseChemistry, BaseEdgesAreShortOrBonded) {
  Molecule m;
  const int a = m.Add(C, {0, 0, 0});
  const struct {
    int z;
    double d;
    bool bonded, plausible;
  } cases[] = {
      {N, 1.34, false, true},  {C, 2.45, false, true}, {C, 2.46, false, false}, {C, 2.46, true, true},
      {N, 2.70, true, true},   {N, 2.72, true, false}, {O, 1.23, true, false},  {P, 1.80, true, false},
  };
  for (const auto& c : cases) {
    Molecule pair = m;
    const int b = pair.Add(c.z, {c.d, 0, 0});
    const DnaAnalysis record = RecordOf(pair, c.bonded ? QList<QPair<int, int>>{{a, b}} : QList<QPair<int, int>>{});
    EXPECT_EQ(isPlausibleBaseEdge(pair.Data(), record, a, b), c.plausible) << c.z << " " << c.d << " " << c.bonded;
    EXPECT_EQ(isPlausibleBaseEdge(pair.Data(), record, b, a), c.plausible);
  }
  const DnaAnalysis record = RecordOf(m);
  EXPECT_FALSE(isPlausibleBaseEdge(m.Data(), record, -1, a));
}

TEST(BaseChemistry, RingsCloseOnlyThroughPlausibleEdges) {
  // A hexagon with its members numbered out of ring order still closes.
  Molecule hexagon;
  const std::vector<Vec> points = Polygon(6, 1.39, {}, kX, kY);
  for (int k : {0, 3, 1, 4, 2, 5}) hexagon.Add(k % 2 ? N : C, points[size_t(k)]);
  const QSet<int> all{0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(dnaRingClosesThroughBaseEdges(hexagon.Data(), RecordOf(hexagon), all));

  // Vertex 0 pushed out to 3.0 A from the centre: its two ring bonds become
  // 2.6 A, closing only when the bond graph holds both.
  Molecule stretched;
  const std::vector<Vec> flat = Polygon(6, 1.39, {}, kX, kY);
  stretched.Add(C, (3.0 / 1.39) * flat[0]);
  for (int k = 1; k < 6; ++k) stretched.Add(C, flat[size_t(k)]);
  ASSERT_NEAR(Length(stretched.At(1) - stretched.At(0)), 2.6, 0.01);
  EXPECT_FALSE(dnaRingClosesThroughBaseEdges(stretched.Data(), RecordOf(stretched), all));
  EXPECT_TRUE(dnaRingClosesThroughBaseEdges(stretched.Data(), RecordOf(stretched, {{0, 1}, {0, 5}}), all));
  EXPECT_FALSE(dnaRingClosesThroughBaseEdges(stretched.Data(), RecordOf(stretched, {{0, 1}}), all));

  // Four members never close.
  EXPECT_FALSE(dnaRingClosesThroughBaseEdges(hexagon.Data(), RecordOf(hexagon), {0, 1, 2, 3}));
}

TEST(BaseChemistry, OnlyAFiveAndASixRingSharingOneBondAreFused) {
  Molecule m;
  const Nucleoside g = AddNucleoside(m, 'G', {}, false);
  const DnaAnalysis record = RecordOf(m);
  const QSet<int> six = SetOf(g.baseRing), five = SetOf(g.fiveRing);
  float penalty = -1;
  ASSERT_TRUE(dnaIsFusedBasePair(m.Data(), m.Count(), record, six, five, {}, &penalty));
  const float expected = dnaEvaluateRingChemistry(m.Data(), m.Count(), record, six, {}).penalty +
                         dnaEvaluateRingChemistry(m.Data(), m.Count(), record, five, {}).penalty;
  EXPECT_FLOAT_EQ(penalty, expected);
  EXPECT_TRUE(dnaIsFusedBasePair(m.Data(), m.Count(), record, five, six, {}));
  EXPECT_TRUE(dnaFiveRingClosesOnSixRing(m.Data(), record, five, six));

  // The five-ring members outside the six-ring, and one six-ring member
  // outside the five-ring.
  QList<int> fiveOnly, sixOnly;
  for (int a : g.fiveRing)
    if (!six.contains(a)) fiveOnly.append(a);
  for (int a : g.baseRing)
    if (!five.contains(a)) sixOnly.append(a);
  const int extra = m.Add(C, {10, 10, 10});
  const DnaAnalysis wider = RecordOf(m);
  QSet<int> sharingOne = five, sharingThree = five;
  sharingOne.remove(g.fiveRing[3]);
  sharingOne.insert(extra);
  sharingThree.remove(fiveOnly[1]);
  sharingThree.insert(sixOnly[0]);
  QSet<int> otherSix = SetOf(fiveOnly) + QSet<int>{g.fiveRing[3], g.fiveRing[4], extra};
  const struct {
    const char* name;
    QSet<int> a, b;
  } refused[] = {{"sharing one atom", six, sharingOne},
                 {"sharing three atoms", six, sharingThree},
                 {"two six-rings", six, otherSix},
                 {"two five-rings", five, five}};
  for (const auto& c : refused) {
    float out = -7;
    EXPECT_FALSE(dnaIsFusedBasePair(m.Data(), m.Count(), wider, c.a, c.b, {}, &out)) << c.name;
    EXPECT_EQ(out, -7) << c.name;
  }
}

TEST(BaseChemistry, SortKeysPutOwnedPyrimidineRingsFirstAndKeepIndexOrderOnTies) {
  Molecule m;
  const Nucleoside c = AddNucleoside(m, 'C');
  const Nucleoside g = AddNucleoside(m, 'G', {0, 0, 20});
  DnaAnalysis record = RecordOf(m);
  record.sugarAtomSets = {SetOf(c.sugar), SetOf(g.sugar)};
  record.sugarAtoms = SetOf(c.sugar) + SetOf(g.sugar);
  const QList<QSet<int>> sets = {SetOf(g.fiveRing), SetOf(g.baseRing), SetOf(c.baseRing), {}, SetOf(c.baseRing),
                                 SetOf(c.baseRing)};
  const QList<int> owners = {1, 1, 0, 0, 0, -1};
  const DnaBaseRingOrder order{owners, sets, record, m.Data(), m.Count()};

  // The glycosidic bond is 1.47 A: b is that distance.
  EXPECT_NEAR(dnaBaseRingSortKey(order, 0), 10 + 1.47 + 3, 1e-4);
  EXPECT_FLOAT_EQ(dnaBaseRingSortKey(order, 3), 10000 + 20);  // empty ring
  EXPECT_FLOAT_EQ(dnaBaseRingSortKey(order, 5), 100005);      // no owner
  EXPECT_FLOAT_EQ(dnaBaseRingSortKey(order, 9), 100009);      // beyond the owners
  EXPECT_FLOAT_EQ(dnaBaseRingSortKey(order, -1), 99999);
  // Cytosine's ring: plausible, closed, with O2 and N4: the size-6 bonus, no
  // extra term since it carries both O and N.
  EXPECT_NEAR(dnaBaseRingSortKey(order, 2), 1.47 - 12, 1e-4);

  // Rings 2 and 4 are the same ring of the same sugar: equal keys keep index order.
  EXPECT_TRUE(dnaBaseRingLess(order, 2, 4));
  EXPECT_FALSE(dnaBaseRingLess(order, 4, 2));
  QList<int> sorted = {5, 4, 3, 2, 1, 0};
  std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return dnaBaseRingLess(order, a, b); });
  EXPECT_EQ(sorted, (QList<int>{2, 4, 1, 0, 3, 5}));
}
