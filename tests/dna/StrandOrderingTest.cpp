// Strand ordering: farthest-node searches, backbone hop counts, phosphorus
// chains along a duplex, the backbone groups and their smoothed curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dna/DnaStrands.h"

namespace {

QList<QList<DnaWeightedLink>> PathGraph(int n) {
  QList<QList<DnaWeightedLink>> graph(n);
  for (int i = 0; i + 1 < n; ++i) {
    graph[i].append({1.0f, i + 1});
    graph[i + 1].append({1.0f, i});
  }
  return graph;
}

TEST(StrandSearch, PathFromOneEndsAtThreeAndRebuildsBackToThree) {
  const auto graph = PathGraph(4);
  EXPECT_EQ(dnaFarthestByWeightedPaths(graph, 1), 3);  // distance 2 beats node 0 at 1
  QList<int> predecessors;
  const int result = dnaFarthestByWeightedPaths(graph, 3, &predecessors);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(predecessors, (QList<int>{1, 2, 3, -1}));
  EXPECT_EQ(dnaPathFromPredecessors(predecessors, 3, result), (QList<int>{3, 2, 1, 0}));
}

TEST(StrandSearch, EdgeCases) {
  QList<int> predecessors;
  EXPECT_EQ(dnaFarthestByWeightedPaths({{}}, 0, &predecessors), 0);  // one node
  EXPECT_EQ(predecessors, QList<int>{-1});
  // A star: two leaves at the same distance, the lower index wins.
  QList<QList<DnaWeightedLink>> star(3);
  star[0] = {{2.0f, 2}, {2.0f, 1}};
  star[1] = {{2.0f, 0}};
  star[2] = {{2.0f, 0}};
  EXPECT_EQ(dnaFarthestByWeightedPaths(star, 0), 1);
  // Node 2 hangs only on a node outside the graph: never reached.
  QList<QList<DnaWeightedLink>> cut(3);
  cut[0] = {{1.0f, 1}};
  cut[1] = {{1.0f, 0}};
  cut[2] = {{5.0f, 7}};
  EXPECT_EQ(dnaFarthestByWeightedPaths(cut, 0, &predecessors), 1);
  EXPECT_EQ(predecessors[2], -1);
}

TEST(StrandSearch, DistancePathsWeighEdgesByAtomDistance) {
  // A 3-4-5 triangle: from atom 0 the farthest is atom 2, 5 A straight across
  // (not 3 + 4 round the corner); hop counts alone would tie 1 and 2.
  DnaAnalysis record;
  record.atomPositions = {FPoint3D(0, 0, 0), FPoint3D(3, 0, 0), FPoint3D(3, 4, 0), FPoint3D(0, 1, 0)};
  const QList<QList<int>> graph{{1, 2}, {0, 2}, {1, 0}};  // triangle of nodes 0..2
  const QList<int> nodeAtoms{0, 1, 2};
  QList<int> predecessors;
  EXPECT_EQ(dnaFarthestByDistancePaths(graph, nodeAtoms, record, 0, &predecessors), 2);
  EXPECT_EQ(predecessors[2], 0);  // the direct 5 A edge beats 3 + 4
  EXPECT_EQ(dnaFarthestByDistancePaths(graph, nodeAtoms, record, 1), 2);
}

// A backbone P - O - C - C - O - P ... of atoms in a line, all bonded in order.
DnaAnalysis LineRecord(int n, const QList<int>& components) {
  DnaAnalysis record;
  for (int i = 0; i < n; ++i) {
    record.atomPositions.append(FPoint3D(1.5 * i, 0, 0));
    QList<int> neighbours;
    if (i > 0) neighbours.append(i - 1);
    if (i + 1 < n) neighbours.append(i + 1);
    record.adjacency.append(neighbours);
    record.backboneAtoms.insert(i);
  }
  record.atomComponents = components;
  return record;
}

TEST(StrandHops, CountBondsThroughTheComponentOnly) {
  struct Case {
    QList<int> components;
    int from, to, hops;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0, 4, 4},
      {{0, 0, 1, 0, 0}, 0, 4, kDnaUnreachableHops},  // atom 2 belongs to another strand
      {{0, 0, -1, 0, 0}, 0, 4, 4},                   // an atom of no component may be crossed
      {{0, 0}, 0, 4, 4},                             // atoms beyond the list count as none
      {{0, 0, 0, 0, 0}, 3, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dnaBackboneHopsBetweenAtoms(LineRecord(5, c.components), 0, c.from, c.to), c.hops);
  DnaAnalysis record = LineRecord(5, {0, 0, 0, 0, 0});
  record.backboneAtoms.remove(4);
  EXPECT_EQ(dnaBackboneHopsBetweenAtoms(record, 0, 0, 4), kDnaUnreachableHops);
  EXPECT_EQ(dnaBackboneHopsBetweenAtoms(record, 0, 4, 4), 0);  // the source itself is never tested
}

TEST(StrandHops, SugarToSugarAlongPhosphodiesterBonds) {
  // Sugar atoms {0,1} and {5,6}, joined by 1-2-3-4-5 (C3'-O3'-P-O5'-C5' style): 4 bonds.
  DnaAnalysis record = LineRecord(7, {0, 0, 0, 0, 0, 0, 0});
  record.sugarAtomSets = {{0, 1}, {5, 6}};
  EXPECT_EQ(dnaBackboneHopsBetweenSugars(record, 0, 0, 1), 4);
  EXPECT_EQ(dnaBackboneHopsBetweenSugars(record, 0, 1, 1), 0);
  EXPECT_EQ(dnaBackboneHopsBetweenSugars(record, 0, -1, 1), kDnaUnreachableHops);
  EXPECT_EQ(dnaBackboneHopsBetweenSugars(record, 0, 0, 2), kDnaUnreachableHops);
}

// A B-DNA-like duplex reduced to its phosphorus atoms and sugars: two strands
// 18 A apart, phosphorus 6.5 A apart along each strand, a sugar between each
// pair of neighbours (4 A off the strand line) and one at each end. Atom indices
// are shuffled so that index order is not chain order.
struct Duplex {
  DnaAnalysis record;
  std::vector<TAtom> atoms;
  QList<int> strandP[2];  // phosphorus atoms in chain order along +x
};

Duplex MakeDuplex(int perStrand) {
  Duplex d;
  QList<FPoint3D> positions;
  QList<int> elements, components;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < perStrand; ++i) {
      positions.append(FPoint3D(6.5 * i, 18.0 * s, 0));
      elements.append(15);
      components.append(s);
    }
  // Shuffle: reverse the phosphorus of strand 0 and interleave.
  QList<int> order;
  for (int i = 0; i < perStrand; ++i) {
    order.append(perStrand - 1 - i);
    order.append(perStrand + i);
  }
  for (int k = 0; k < order.size(); ++k) {
    const int original = order[k];
    d.record.atomPositions.append(positions[original]);
    d.record.atomComponents.append(components[original]);
    d.record.backboneAtoms.insert(k);
    d.strandP[components[original]].append(k);
  }
  // Chain order along +x: strand 0 was stored reversed.
  std::sort(d.strandP[0].begin(), d.strandP[0].end(), [&](int a, int b) {
    return d.record.atomPositions[a].x < d.record.atomPositions[b].x;
  });
  for (int s = 0; s < 2; ++s)
    for (int i = -1; i < perStrand; ++i) {
      const double x = 6.5 * i + 3.25;
      const double y = 18.0 * s + (s == 0 ? 4.0 : -4.0);
      d.record.atomPositions.append(FPoint3D(x, y, 0));
      const int atom = d.record.atomPositions.size() - 1;
      d.record.atomComponents.append(s);
      d.record.backboneAtoms.insert(atom);
      d.record.sugarAtomSets.append(QSet<int>{atom});
      d.record.sugarComponents.append(s);
      d.record.sugarRings.append(TRingGroup());
    }
  d.record.adjacency.resize(d.record.atomPositions.size());
  d.atoms.resize(d.record.atomPositions.size());
  for (int i = 0; i < d.record.atomPositions.size(); ++i) d.atoms[i].atomicNumber = i < 2 * perStrand ? 15 : 6;
  return d;
}

bool SameOrEitherWay(const QList<int>& got, const QList<int>& expected) {
  QList<int> reversed(expected.rbegin(), expected.rend());
  return got == expected || got == reversed;
}

TEST(StrandChains, PhosphorusOfAComponentFollowTheSugarBridges) {
  const Duplex d = MakeDuplex(5);
  for (int s = 0; s < 2; ++s) {
    const QList<int> chain = dnaOrderedPhosphorusForStrand(d.record, d.atoms.data(), s);
    EXPECT_TRUE(SameOrEitherWay(chain, d.strandP[s])) << s;
  }
  EXPECT_TRUE(dnaOrderedPhosphorusForStrand(d.record, d.atoms.data(), 5).isEmpty());
}

TEST(StrandChains, GeometricChainsFindBothStrandsAndSkipHiddenAtoms) {
  Duplex d = MakeDuplex(4);
  const QList<QList<int>> chains = dnaPhosphorusStrands(d.record, d.atoms.data());
  ASSERT_EQ(chains.size(), 2);
  EXPECT_TRUE(SameOrEitherWay(chains[0], d.strandP[0]) || SameOrEitherWay(chains[0], d.strandP[1]));
  EXPECT_TRUE(SameOrEitherWay(chains[1], d.strandP[0]) || SameOrEitherWay(chains[1], d.strandP[1]));
  // Three active phosphorus atoms are too few.
  Duplex few = MakeDuplex(2);
  few.atoms[few.strandP[0][0]].drawingState = kDrawHidden;
  EXPECT_TRUE(dnaPhosphorusStrands(few.record, few.atoms.data()).isEmpty());
  few.atoms[few.strandP[0][0]].drawingState = kDrawNormal;
  EXPECT_EQ(dnaPhosphorusStrands(few.record, few.atoms.data()).size(), 2);
}

TEST(StrandCurve, TwoPhosphorusGiveNinePointsThroughTheMidpoint) {
  TDnaBackboneGroup group;
  group.curve = {FPoint3D(0, 0, 0), FPoint3D(6, 0, 0)};
  dnaSmoothBackbonePoints(group);
  ASSERT_EQ(group.curve.size(), 9);
  // With the ends repeated the spline is P0 + (t + 3t^2 - 2t^3)/2 (P1 - P0).
  for (int j = 0; j < 8; ++j) {
    const double t = j * 0.125;
    EXPECT_NEAR(group.curve[j].x, 6 * 0.5 * (t + 3 * t * t - 2 * t * t * t), 1e-6) << j;
  }
  EXPECT_DOUBLE_EQ(group.curve[4].x, 3.0);
  EXPECT_EQ(group.curve.last(), FPoint3D(6, 0, 0));
  TDnaBackboneGroup one;
  one.curve = {FPoint3D(1, 2, 3)};
  dnaSmoothBackbonePoints(one);
  EXPECT_EQ(one.curve.size(), 1);
  // Catmull-Rom passes through every control point: 8 (n - 1) + 1 points.
  TDnaBackboneGroup four;
  four.curve = {FPoint3D(0, 0, 0), FPoint3D(6, 1, 0), FPoint3D(12, 0, 2), FPoint3D(18, 3, 0)};
  dnaSmoothBackbonePoints(four);
  ASSERT_EQ(four.curve.size(), 25);
  EXPECT_EQ(four.curve[8], FPoint3D(6, 1, 0));
  EXPECT_EQ(four.curve[16], FPoint3D(12, 0, 2));
}

TEST(StrandGroups, DuplexGivesTwoGroupsLargestFirstWithOrderedPhosphorus) {
  Duplex d = MakeDuplex(4);
  // Strand 1 gets two more backbone atoms (linkers bonded to its first sugar).
  const int firstSugarOfStrand1 = *d.record.sugarAtomSets[5].begin();
  for (int k = 0; k < 2; ++k) {
    d.record.atomPositions.append(FPoint3D(-3 - k, 14, 0));
    d.record.atomComponents.append(1);
    d.record.adjacency.append(QList<int>());
    const int atom = d.record.atomPositions.size() - 1;
    d.record.backboneAtoms.insert(atom);
    TAtom carbon;
    carbon.atomicNumber = 6;
    d.atoms.push_back(carbon);
    const int previous = k == 0 ? firstSugarOfStrand1 : atom - 1;
    d.record.adjacency[previous].append(atom);
    d.record.adjacency[atom].append(previous);
  }
  // Bond each strand's atoms into one piece: sugars to their phosphorus neighbours.
  for (int s = 0; s < 2; ++s) {
    const QList<int>& p = d.strandP[s];
    for (int i = 0; i <= p.size(); ++i) {
      const int sugar = *d.record.sugarAtomSets[s * (p.size() + 1) + i].begin();
      for (int q : {i - 1, i})
        if (q >= 0 && q < p.size()) {
          d.record.adjacency[sugar].append(p[q]);
          d.record.adjacency[p[q]].append(sugar);
        }
    }
  }
  const QList<TDnaBackboneGroup> groups = dnaBackboneGroupsFromRecord(d.record, d.atoms.data());
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].atoms.size(), 4 + 5 + 2);  // strand 1 with its linkers first
  EXPECT_EQ(groups[1].atoms.size(), 4 + 5);
  EXPECT_TRUE(SameOrEitherWay(groups[0].phosphorus, d.strandP[1]));
  EXPECT_TRUE(SameOrEitherWay(groups[1].phosphorus, d.strandP[0]));
  EXPECT_EQ(groups[0].curve.size(), 8 * 3 + 1);
}

}  // namespace
