// Base rings that the bond search missed, recovered around their sugar from
// loose C and N atoms: the local graph and its cycles, the screening reasons,
// the ranking and the acceptance rules.
#include <gtest/gtest.h>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaRecovery.h"
#include "dna/DnaRings.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

const Vec kX{1, 0, 0}, kY{0, 1, 0};

QSet<int> SetOf(const QList<int>& atoms) { return QSet<int>(atoms.begin(), atoms.end()); }

// Positions and no bonds at all, unless listed: every base bond is "missed".
DnaAnalysis RecordOf(const Molecule& m, const QList<QPair<int, int>>& bonds = {}) {
  DnaAnalysis record;
  for (const TAtom& a : m.atoms) record.atomPositions.append(FPoint3D(a.x, a.y, a.z));
  record.adjacency = QList<QList<int>>(m.Count());
  for (const auto& b : bonds) dnaAddBond(record.adjacency, b.first, b.second);
  record.atomRoles = QList<int>(m.Count(), 0);
  return record;
}

void AddSugar(DnaAnalysis& record, const QList<int>& sugar) {
  record.sugarAtomSets.append(SetOf(sugar));
  record.sugarAtoms += SetOf(sugar);
}

struct Outcome {
  QList<QSet<int>> rings;
  QList<QPair<QSet<int>, QString>> rejected;
  DnaAnalysis record;
};

// Every pair up to 1.6 A bonded, except the stretched bonds the bond search missed.
QList<QPair<int, int>> BondsExcept(const Molecule& m, const QList<QPair<int, int>>& missed) {
  QList<QPair<int, int>> bonds;
  for (int i = 0; i < m.Count(); ++i)
    for (int j = i + 1; j < m.Count(); ++j)
      if (Length(m.At(i) - m.At(j)) <= 1.6 && !missed.contains({i, j}) && !missed.contains({j, i}))
        bonds.append({i, j});
  return bonds;
}

Outcome Recover(Molecule& m, const QList<QList<int>>& sugars, QList<QSet<int>> known = {},
                const QList<QPair<int, int>>& bonds = {}) {
  Outcome out;
  out.record = RecordOf(m, bonds);
  for (const QList<int>& s : sugars) AddSugar(out.record, s);
  QList<TRingGroup> groups(known.size());
  QSet<int> atoms;
  for (const QSet<int>& r : known) atoms += r;
  DnaRingRecovery recovery(out.record, nullptr, m.Data(), m.Count(), known, groups, atoms);
  recovery.onReject = [&](const DnaRecoverySugar&, const QList<int>& ring, const QString& reason) {
    out.rejected.append({SetOf(ring), reason});
  };
  recovery.run();
  out.rings = known;
  return out;
}

bool Rejected(const Outcome& out, const QSet<int>& ring, const QString& reason) {
  return out.rejected.contains(QPair<QSet<int>, QString>(ring, reason));
}

}  // namespace

TEST(Recovery, ASugarWithoutBaseGetsItsRingsBack) {
  // One ring bond missed by the bond search (so no ring perceived): the ring
  // comes back; a guanine with both rings broken gets its six-ring first and
  // then the five-ring fused with it; with the imidazole intact only the
  // six-ring is recovered.
  const struct {
    char kind;
    bool breakSix, breakFive;
  } cases[] = {{'C', true, false}, {'T', true, false}, {'G', true, false}, {'G', true, true}, {'A', true, false}};
  for (const auto& c : cases) {
    Molecule m;
    const Nucleoside s = AddNucleoside(m, c.kind);
    const bool purine = c.kind == 'G' || c.kind == 'A';
    QList<QPair<int, int>> missed;
    if (c.breakSix) missed.append({s.baseRing[1], s.baseRing[2]});
    if (c.breakFive) missed.append({s.fiveRing[1], s.fiveRing[2]});
    QList<QSet<int>> known;
    if (purine && !c.breakFive) known.append(SetOf(s.fiveRing));
    const Outcome out = Recover(m, {s.sugar}, known, BondsExcept(m, missed));
    QList<QSet<int>> expected = known;
    expected.append(SetOf(s.baseRing));
    if (purine && c.breakFive) expected.append(SetOf(s.fiveRing));
    EXPECT_EQ(out.rings, expected) << c.kind << c.breakFive;
    ASSERT_FALSE(out.record.rings.isEmpty());
    // The recovered ring's edges are now bonds.
    const QList<int> ring = dnaRingAtomList(out.record.rings[0]);
    for (int k = 0; k < ring.size(); ++k)
      EXPECT_TRUE(out.record.adjacency[ring[k]].contains(ring[(k + 1) % ring.size()])) << c.kind;
  }
}

TEST(Recovery, ALoneFiveRingIsRefusedAndAKnownRingIsNotRecoveredAgain) {
  Molecule m;
  const Nucleoside g = AddNucleoside(m, 'G');
  {
    // Only the imidazole is left: it is no base on its own.
    Molecule lone = m;
    for (int a : g.baseRing)
      if (!g.fiveRing.contains(a)) lone.atoms[size_t(a)].occupancy = 0;
    for (int a : g.exocyclic) lone.atoms[size_t(a)].occupancy = 0;
    const Outcome out = Recover(lone, {g.sugar});
    EXPECT_TRUE(out.rings.isEmpty());
    EXPECT_TRUE(Rejected(out, SetOf(g.fiveRing), "standalone-five-ring"));
  }
  {
    // The five-ring was perceived: it is a known key, and the six-ring fused
    // to it is the one ring this sugar may still receive.
    const Outcome out = Recover(m, {g.sugar}, {SetOf(g.fiveRing)}, BondsExcept(m, {{g.baseRing[1], g.baseRing[2]}}));
    EXPECT_TRUE(Rejected(out, SetOf(g.fiveRing), "known-ring-key"));
    ASSERT_EQ(out.rings.size(), 2);
    EXPECT_EQ(out.rings[1], SetOf(g.baseRing));
  }
  {
    // Two sugars beside one base: the ring recovered for the first is known to
    // the second and never recovered twice.
    Molecule twice = m;
    QList<int> second;
    for (int a : g.sugar) second.append(twice.Add(twice.atoms[size_t(a)].atomicNumber, twice.At(a) + Vec{0, 0, 3.4}));
    const Outcome out = Recover(twice, {g.sugar, second}, {}, BondsExcept(twice, {{g.baseRing[1], g.baseRing[2]},
                                                                                 {g.fiveRing[1], g.fiveRing[2]}}));
    EXPECT_EQ(out.rings, (QList<QSet<int>>{SetOf(g.baseRing), SetOf(g.fiveRing)}));
  }
}

TEST(Recovery, ScreeningReasons) {
  // A furanose at the origin and a C4N2 hexagon (with C=O and C-NH2) whose
  // nearest atom lies `gap` A from the nearest sugar atom.
  const double sugarRadius = 1.45 / (2 * std::sin(M_PI / 5));
  const struct {
    const char* name;
    double gap, side;
    int bonds;  // ring edges present in the bond graph
    bool carbonsOnly, known;
    const char* reason;
  } cases[] = {
      {"close enough without bonds", 3.7, 1.39, 0, false, false, ""},
      {"too far without bonds", 3.8, 1.39, 0, false, false, "insufficient-existing-adjacency"},
      {"too far with one bond", 3.8, 1.39, 1, false, false, "insufficient-existing-adjacency"},
      {"far but two bonds", 3.8, 1.39, 2, false, false, ""},
      {"beyond the sugar's reach", 5.3, 1.39, 6, false, false, "too-far-from-sugar"},
      {"all carbon", 3.0, 1.39, 6, true, false, "not-CN-or-no-nitrogen"},
      {"already known", 3.0, 1.39, 6, false, true, "known-ring-key"},
      {"every edge 2.4 A", 3.0, 2.4, 6, false, false, "edge-length-counts"},
  };
  for (const auto& c : cases) {
    Molecule m;
    QList<int> sugar;
    const std::vector<Vec> pentagon = Polygon(5, 1.45, {}, kX, kY);
    const int sugarElements[5] = {C, O, C, C, C};
    for (int k = 0; k < 5; ++k) sugar.append(m.Add(sugarElements[k], pentagon[size_t(k)]));
    const Vec centre{sugarRadius + c.gap + c.side, 0, 0};
    const std::vector<Vec> hexagon = Polygon(6, c.side, centre, -1 * kX, kY);
    QList<int> ring;
    for (int k = 0; k < 6; ++k) ring.append(m.Add(c.carbonsOnly || k % 2 ? C : N, hexagon[size_t(k)]));
    m.Add(O, hexagon[1] + 1.23 * Unit(hexagon[1] - centre));
    m.Add(N, hexagon[3] + 1.34 * Unit(hexagon[3] - centre));
    QList<QPair<int, int>> bonds;
    for (int k = 0; k < c.bonds; ++k) bonds.append({ring[k], ring[(k + 1) % 6]});
    DnaAnalysis record = RecordOf(m, bonds);
    AddSugar(record, sugar);
    QList<QSet<int>> sets;
    QList<TRingGroup> groups;
    QSet<int> baseAtoms;
    DnaRingRecovery recovery(record, nullptr, m.Data(), m.Count(), sets, groups, baseAtoms);
    if (c.known) recovery.knownRingKeys.insert(dnaSortedRingKey(SetOf(ring)));
    const DnaRecoverySugar near = recovery.nearbyRingsOf(0);
    const DnaRecoveryAtoms loose(record, m.Data(), m.Count());
    DnaRecoveryGraph graph(loose, near.atoms, near.nearbyRingAtoms);
    for (int a : ring) {
      graph.localIndex.insert(a, int(graph.selected.size()));
      graph.selected.append(a);
    }
    graph.connect();
    DnaRecoveryCandidate candidate;
    DnaRecoveryFigures figures;
    EXPECT_EQ(recovery.screen(near, graph, dnaSortedRingKey(SetOf(ring)), candidate, figures), QString(c.reason))
        << c.name;
    if (QString(c.reason).isEmpty()) {
      EXPECT_EQ(candidate.orderedAtoms, ring) << c.name;  // the hexagon's own order
      EXPECT_NEAR(figures.nearestSugar, c.gap, 1e-4) << c.name;
      EXPECT_EQ(figures.existingEdges, c.bonds) << c.name;
    }
  }
}

TEST(Recovery, SixRingsRankBeforeFivesAndEqualScoresByRingKey) {
  QList<DnaRecoveryCandidate> candidates = {
      {0.5f, {10, 11, 12, 13, 14}, true},
      {9.0f, {7, 1, 2, 3, 4, 5}, false},
      {3.0f, {9, 20, 21, 22, 23, 24}, false},
      {3.0f, {8, 30, 31, 32, 33, 34}, false},
  };
  DnaRingRecovery::rank(candidates);
  QList<int> firsts;
  for (const DnaRecoveryCandidate& c : candidates) firsts.append(c.orderedAtoms.first());
  EXPECT_EQ(firsts, (QList<int>{8, 9, 7, 10}));
}

TEST(Recovery, LocalGraphEdgesAndPatchQuotas) {
  // Loose atoms in a row along x, far apart, plus a pair at 2.4 A and a pair at 2.6 A.
  Molecule m;
  for (int k = 0; k < 40; ++k) m.Add(C, {5.0 * k, 0, 0});
  const int a = m.Add(N, {0, 10, 0}), b = m.Add(C, {2.4, 10, 0});
  const int c = m.Add(N, {0, 20, 0}), d = m.Add(C, {2.6, 20, 0});
  for (bool bonded : {false, true}) {
    DnaAnalysis record = RecordOf(m, bonded ? QList<QPair<int, int>>{{c, d}} : QList<QPair<int, int>>{});
    const DnaRecoveryAtoms loose(record, m.Data(), m.Count());
    const QSet<int> sugar, none;
    DnaRecoveryGraph graph(loose, sugar, none);
    graph.selected = {a, b, c, d};
    graph.connect();
    EXPECT_EQ(graph.local[0], QList<int>{1});
    EXPECT_EQ(graph.local[2], bonded ? QList<int>{3} : QList<int>{});
  }

  // Patch quotas: 14 of a patch of 20 into an empty selection; 5 of a patch
  // of 10 after 27; 2 after 30 (never beyond 32); the candidates fill to 36.
  const struct {
    int already, patch, added;
  } cases[] = {{0, 20, 14}, {27, 10, 5}, {30, 10, 2}, {0, 4, 4}, {20, 10, 10}};
  for (const auto& q : cases) {
    DnaAnalysis record = RecordOf(m);
    const DnaRecoveryAtoms loose(record, m.Data(), m.Count());
    const QSet<int> sugar, none;
    DnaRecoveryGraph graph(loose, sugar, none);
    for (int k = 0; k < q.already; ++k) {
      graph.localIndex.insert(1000 + k, k);
      graph.selected.append(1000 + k);
    }
    DnaRecoveryComponent patch;
    for (int k = 0; k < q.patch; ++k) patch.atoms.append(k);
    graph.patches = {patch};
    graph.selectFromPatches();
    EXPECT_EQ(graph.selected.size() - q.already, q.added) << q.already << " " << q.patch;
    for (int k = 0; k < 30; ++k) graph.candidates.append({float(k), 500 + k});
    graph.fillFromCandidates();
    // Only the first 24 candidates are looked at.
    EXPECT_EQ(graph.selected.size(), std::min(36, q.already + q.added + 24)) << q.already;
  }
}

TEST(Recovery, EachCycleOfTheLocalGraphIsFoundOnce) {
  // Hexagons of side 1.5 bonded round (their 2.6 A diagonals are no local
  // edges): one ring gives one entry; two sharing an edge give two six-atom
  // entries and nothing of ten atoms.
  for (int count : {1, 2}) {
    Molecule m;
    QList<QPair<int, int>> bonds;
    QList<QList<int>> rings;
    const double apothem = 1.5 * std::sqrt(3.0) / 2;
    QHash<QString, int> at;
    auto atom = [&](Vec p) {
      const QString key = QString("%1 %2").arg(std::lround(p.x * 100)).arg(std::lround(p.y * 100));
      if (!at.contains(key)) at.insert(key, m.Add(at.size() % 3 ? C : N, p));
      return at.value(key);
    };
    for (int r = 0; r < count; ++r) {
      const std::vector<Vec> points = Polygon(6, 1.5, {2 * apothem * r, 0, 0}, kY, -1 * kX);
      QList<int> ring;
      for (const Vec& p : points) ring.append(atom(p));
      for (int k = 0; k < 6; ++k) bonds.append({ring[k], ring[(k + 1) % 6]});
      rings.append(ring);
    }
    ASSERT_EQ(m.Count(), count == 1 ? 6 : 10);
    DnaAnalysis record = RecordOf(m, bonds);
    const DnaRecoveryAtoms loose(record, m.Data(), m.Count());
    const QSet<int> sugar, none;
    DnaRecoveryGraph graph(loose, sugar, none);
    for (int a = 0; a < m.Count(); ++a) {
      graph.localIndex.insert(a, a);
      graph.selected.append(a);
    }
    graph.connect();
    graph.enumerateCycles();
    std::set<DnaRingKey> expected;
    for (const QList<int>& ring : rings) expected.insert(dnaSortedRingKey(SetOf(ring)));
    EXPECT_EQ(graph.cycles, expected) << count;
  }
}

TEST(Recovery, TheWholeAnalysisNamesAGuanineWhoseN1C2BondIsStretched) {
  // N1-C2 at 2.1 A (C2 turned about N3, C2-N3 kept at 1.38 A): the bond
  // search leaves it out, the ring perception misses the six-ring, and the
  // recovery gives it back fused to the imidazole.
  Molecule m;
  const Nucleoside g = AddNucleoside(m, 'G');
  const int n1 = g.baseRing[2], c2 = g.baseRing[3], n3 = g.baseRing[4];
  const Vec a = m.At(n3), b = m.At(n1), axis = b - a;
  const double l = Length(axis), x = (l * l + 1.38 * 1.38 - 2.1 * 2.1) / (2 * l), h = std::sqrt(1.38 * 1.38 - x * x);
  Vec perp = Unit(Vec{-axis.y, axis.x, 0});
  const Vec old = m.At(c2) - a;
  if (old.x * perp.x + old.y * perp.y < 0) perp = -1 * perp;
  const Vec moved = a + (x / l) * axis + h * perp;
  m.atoms[size_t(c2)].x = moved.x, m.atoms[size_t(c2)].y = moved.y, m.atoms[size_t(c2)].z = moved.z;
  ASSERT_NEAR(Length(m.At(c2) - m.At(n1)), 2.1, 1e-9);
  ASSERT_NEAR(Length(m.At(c2) - m.At(n3)), 1.38, 1e-9);

  TCrystalObject object;
  AddOrganicBonds(object);
  QList<TBondData> bonds;
  for (int k = 0; k < object.bondList.GetNumberOfBonds(); ++k) bonds.append(*object.bondList.GetBond(k));
  const QList<TRingGroup> rings = dnaPerceiveRings(&object, m.Data(), m.Count());
  for (const TRingGroup& ring : rings) EXPECT_NE(dnaRingAtomSet(ring), SetOf(g.baseRing));
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, m.Data(), m.Count(), bonds, rings);
  EXPECT_EQ(record.baseNames, QStringList{"G"});
  ASSERT_EQ(record.baseRings.size(), 1);
  EXPECT_EQ(record.baseRings[0].size(), 2);  // both purine rings
  EXPECT_TRUE(record.adjacency[n1].contains(c2));  // the recovered edge
}
