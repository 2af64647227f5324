// Base pairing: sugar slots along a phosphorus chain, the Watson-Crick rule,
// the sugar alignment, the one-break register resync and the pair naming.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cmath>

#include "dna/DnaPairing.h"

namespace {

// A record of single-atom "sugars" (enough for distances and centroids).
struct Fixture {
  DnaAnalysis record;
  int AddAtom(double x, double y, double z) {
    record.atomPositions.append(FPoint3D(x, y, z));
    record.adjacency.append(QList<int>());
    record.atomComponents.append(-1);
    record.atomRoles.append(0);
    return record.atomPositions.size() - 1;
  }
  int AddSugar(double x, double y, double z, int component = -1) {
    const int atom = AddAtom(x, y, z);
    record.sugarAtomSets.append(QSet<int>{atom});
    record.sugarComponents.append(component);
    record.sugarRings.append(TRingGroup());
    return record.sugarAtomSets.size() - 1;
  }
  int AddBase(const QString& name, int sugar) {
    const int atom = AddAtom(0, 0, 0);
    record.baseAtomSets.append(QSet<int>{atom});
    record.baseNames.append(name);
    record.baseRings.append(QList<TRingGroup>());
    record.baseComponents.append(record.sugarComponents.value(sugar, -1));
    record.baseSugars.append(sugar);
    record.baseHasSugar.append(true);
    record.baseSugarCentroids.append(record.atomPositions[record.sugarAtomSets[sugar].values().first()]);
    return record.baseAtomSets.size() - 1;
  }
  // A base as a regular hexagon of side 1.4 A centred at c in the plane
  // normal to n, its one nitrogen at the vertex in direction u (the contact to
  // a partner), the other five atoms carbon.
  int AddHexBase(const QString& name, int sugar, const FPoint3D& c, const FPoint3D& u, const FPoint3D& n) {
    const FPoint3D v(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
    QSet<int> set;
    for (int k = 0; k < 6; ++k) {
      const double a = k * M_PI / 3, r = 1.4;
      const int atom = AddAtom(c.x + r * (std::cos(a) * u.x + std::sin(a) * v.x),
                               c.y + r * (std::cos(a) * u.y + std::sin(a) * v.y),
                               c.z + r * (std::cos(a) * u.z + std::sin(a) * v.z));
      if (k == 0) nitrogens.insert(atom);
      set.insert(atom);
    }
    record.baseAtomSets.append(set);
    record.baseNames.append(name);
    record.baseRings.append(QList<TRingGroup>());
    record.baseComponents.append(record.sugarComponents.value(sugar, -1));
    record.baseSugars.append(sugar);
    record.baseHasSugar.append(sugar >= 0);
    record.baseSugarCentroids.append(sugar >= 0 ? record.atomPositions[record.sugarAtomSets[sugar].values().first()]
                                                : FPoint3D());
    return record.baseAtomSets.size() - 1;
  }
  // The atom records: the hexagon nitrogens, every other atom carbon.
  std::vector<TAtom> Atoms() const {
    std::vector<TAtom> atoms(size_t(record.atomPositions.size()));
    for (size_t i = 0; i < atoms.size(); ++i) atoms[i].atomicNumber = nitrogens.contains(int(i)) ? 7 : 6;
    return atoms;
  }
  QSet<int> nitrogens;
};

// Unit vectors.
const FPoint3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
FPoint3D Turned(const FPoint3D& v, double degrees) {  // about x
  const double a = degrees * M_PI / 180;
  return FPoint3D(v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a));
}

TEST(PairingSlots, ChainOfTwoPhosphorusGivesStartStepAndEndSlots) {
  Fixture f;
  const int p0 = f.AddAtom(0, 0, 0), p1 = f.AddAtom(6, 0, 0);
  const int endSugar = f.AddSugar(9, 1, 0);     // beyond the last phosphorus
  const int startSugar = f.AddSugar(-3, 1, 0);  // before the first
  const int stepSugar = f.AddSugar(3, 2, 0);    // between both: cost 2 x 3.61 A
  EXPECT_TRUE(dnaOrderedSugarsForStrand(f.record, {p0}).isEmpty());
  EXPECT_EQ(dnaOrderedSugarsForStrand(f.record, {p0, p1}), (QList<int>{startSugar, stepSugar, endSugar}));
}

TEST(PairingSlots, SugarBeyondNinePointFiveAngstromPaysTwenty) {
  // Sugar 0 at (9.6, 0, 0): 9.6 A from P0 and 3.6 A from P1, cost 13.2 + 20.
  // Sugar 1 at (3, y, 0), as far from both: 2 sqrt(9 + y^2), plus 20 beyond 9.5 A.
  struct Case {
    double y;
    int winner;
  };
  const Case cases[] = {{4.0, 1},    // 10 against 33.2
                        {9.0, 1},    // 18.97 (9.49 A each, no penalty) against 33.2
                        {14.0, 0}};  // 28.6 + 20 against 33.2
  for (const Case& c : cases) {
    Fixture f;
    const int p0 = f.AddAtom(0, 0, 0), p1 = f.AddAtom(6, 0, 0);
    f.AddSugar(9.6, 0, 0);
    f.AddSugar(3, c.y, 0);
    const QList<int> sugarSlots = dnaOrderedSugarsForStrand(f.record, {p0, p1});
    ASSERT_EQ(sugarSlots.size(), 3);
    EXPECT_EQ(sugarSlots[1], c.winner) << c.y;
  }
}

TEST(PairingSlots, EqualCostKeepsLowerSugarAndNoSugarTwice) {
  Fixture f;
  const int p0 = f.AddAtom(0, 0, 0), p1 = f.AddAtom(6, 0, 0);
  f.AddSugar(3, 2, 0);
  f.AddSugar(3, -2, 0);  // mirror image: the same cost
  const QList<int> sugarSlots = dnaOrderedSugarsForStrand(f.record, {p0, p1});
  EXPECT_EQ(sugarSlots, (QList<int>{1, 0, -1}));  // the end anchor cannot repeat the start anchor
}

TEST(PairingRules, WatsonCrickTruthTable) {
  const char* letters[] = {"A", "C", "G", "T", "a", "t", "", "Unknown", "AT"};
  for (const char* x : letters)
    for (const char* y : letters) {
      const QString a = QString::fromLatin1(x), b = QString::fromLatin1(y);
      const bool expected = (a == "A" && b == "T") || (a == "T" && b == "A") || (a == "G" && b == "C") ||
                            (a == "C" && b == "G");
      EXPECT_EQ(dnaIsWatsonCrickPair(a, b), expected) << x << "/" << y;
      EXPECT_EQ(dnaPairScore(a, b), expected ? 0 : 1) << x << "/" << y;
    }
}

TEST(PairingRules, ShiftTestNeedsBothSlotsAndAPartner) {
  DnaShiftContext context;
  context.first = {0, 1, -1};
  context.second = {2, 3, 4};
  context.letters = {{0, "A"}, {1, "G"}, {2, "T"}, {3, "C"}, {4, "T"}};
  EXPECT_TRUE(dnaWatsonCrickAtShift(context, 0, 0));   // A-T
  EXPECT_TRUE(dnaWatsonCrickAtShift(context, 1, 0));   // G-C
  EXPECT_FALSE(dnaWatsonCrickAtShift(context, 0, 1));  // A-C
  EXPECT_FALSE(dnaWatsonCrickAtShift(context, 2, 0));  // unresolved first slot
  EXPECT_FALSE(dnaWatsonCrickAtShift(context, 1, 2));  // beyond the second list
  EXPECT_FALSE(dnaWatsonCrickAtShift(context, 0, -1));
}

TEST(PairingAlignment, EmptyAgainstMSugarsCostsFifteenEach) {
  const QList<FPoint3D> centroids{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  for (int m = 0; m <= 4; ++m) {
    QList<int> b;
    for (int j = 0; j < m; ++j) b.append(j);
    float cost = -1;
    EXPECT_TRUE(dnaAlignOrderedSugars({}, b, centroids, &cost).isEmpty());
    EXPECT_FLOAT_EQ(cost, 15.0f * m);
    EXPECT_TRUE(dnaAlignOrderedSugars(b, {}, centroids, &cost).isEmpty());
    EXPECT_FLOAT_EQ(cost, 15.0f * m);
  }
}

TEST(PairingAlignment, FacingSugarsTenAngstromApartPairInOrder) {
  // Two strands of three sugars 3.4 A apart along z, 10 A apart across x (a
  // duplex's sugar-sugar distance is of this order); an outlier 40 A away.
  QList<FPoint3D> centroids;
  for (int i = 0; i < 3; ++i) centroids.append(FPoint3D(0, 0, 3.4 * i));
  for (int i = 0; i < 3; ++i) centroids.append(FPoint3D(10, 0, 3.4 * i));
  centroids.append(FPoint3D(50, 0, 0));
  float cost = 0;
  const QList<DnaSugarPair> pairs = dnaAlignOrderedSugars({0, 1, 2}, {3, 4, 5}, centroids, &cost);
  EXPECT_EQ(pairs, (QList<DnaSugarPair>{{0, 3}, {1, 4}, {2, 5}}));
  EXPECT_FLOAT_EQ(cost, 30.0f);
  // The far sugar and an index outside the centroids are skipped at 15 A each.
  const QList<DnaSugarPair> skipped = dnaAlignOrderedSugars({0, 1}, {6, 9, 4}, centroids, &cost);
  ASSERT_EQ(skipped.size(), 1);
  EXPECT_EQ(skipped.first(), (DnaSugarPair{1, 4}));
}

// Ten positions; the second strand pairs position k at k for k < 6 and at k + 1
// from 6 on, for `tailValid` of the four tail positions. The first strand reads
// A G C T A G ... (no letter repeats within 3 positions), so no shift other than
// the intended ones lines up partners; unused second slots carry no base.
DnaShiftContext RegisterChange(int tailValid) {
  static const char* kLetters[] = {"A", "G", "C", "T"};
  auto complement = [](const QString& x) {
    return x == "A" ? QString("T") : x == "T" ? QString("A") : x == "G" ? QString("C") : QString("G");
  };
  DnaShiftContext context;
  for (int k = 0; k < 10; ++k) context.first.append(k);
  for (int k = 0; k < 11; ++k) context.second.append(100 + k);
  for (int k = 0; k < 10; ++k) context.letters.insert(k, kLetters[k % 4]);
  for (int k = 0; k < 11; ++k) context.letters.insert(100 + k, "X");
  for (int k = 0; k < 6; ++k) context.letters[100 + k] = complement(context.letters[k]);
  for (int k = 6; k < 6 + tailValid; ++k) context.letters[100 + k + 1] = complement(context.letters[k]);
  return context;
}

TEST(PairingResync, BreakAtSixOfTenNeedsThreeOfFourTailPositions) {
  struct Case {
    int tailValid, expectedBreak, expectedDelta, expectedScore;
  };
  const Case cases[] = {
      {4, 6, 1, 10},
      {3, 6, 1, 9},
      {2, -1, 0, 6},  // 6 + 2 would beat 6, but half the tail is not two thirds
  };
  for (const Case& c : cases) {
    const DnaResync r = dnaLocalResync(RegisterChange(c.tailValid), 0, 3);
    EXPECT_EQ(r.breakPosition, c.expectedBreak) << c.tailValid;
    EXPECT_EQ(r.delta, c.expectedDelta) << c.tailValid;
    EXPECT_EQ(r.score, c.expectedScore) << c.tailValid;
  }
}

TEST(PairingGroups, PartnersReadPurineFirstOtherPairsKeepStrandOrder) {
  struct Case {
    const char* first;   // letter on the first strand's sugar
    const char* second;  // on the second strand's
    const char* name;
    const char* firstName;
  };
  const Case cases[] = {{"T", "A", "A-T", "A"}, {"A", "T", "A-T", "A"}, {"C", "G", "G-C", "G"},
                        {"G", "C", "G-C", "G"}, {"A", "G", "A-G", "A"}, {"G", "A", "G-A", "G"}};
  for (const Case& c : cases) {
    Fixture f;
    // One sugar on each of two components 10 A apart: no phosphorus, so the
    // sugars are aligned and paired through their centroids.
    const int s0 = f.AddSugar(0, 0, 0, 0);
    const int s1 = f.AddSugar(10, 0, 0, 1);
    // The bases side by side in one plane, nitrogen to nitrogen 2.9 A.
    f.AddHexBase(c.first, s0, FPoint3D(2.15, 0, 0), kX, kZ);
    f.AddHexBase(c.second, s1, FPoint3D(7.85, 0, 0), FPoint3D(-1, 0, 0), kZ);
    const std::vector<TAtom> atoms = f.Atoms();
    const QList<TDnaBasePairGroup> pairs = dnaBasePairGroupsFromRecord(f.record, atoms.data());
    ASSERT_EQ(pairs.size(), 1) << c.name;
    EXPECT_EQ(pairs[0].name, QString::fromLatin1(c.name));
    EXPECT_EQ(pairs[0].first.name, QString::fromLatin1(c.firstName));
    EXPECT_TRUE(pairs[0].first.hasAnchor);
    EXPECT_TRUE(pairs[0].second.hasAnchor);
    // The anchor is the centroid of the base's own sugar.
    const int firstSugar = QString::fromLatin1(c.firstName) == c.first ? s0 : s1;
    EXPECT_EQ(pairs[0].first.sugar, firstSugar);
    EXPECT_DOUBLE_EQ(pairs[0].first.anchor.x, firstSugar == s0 ? 0.0 : 10.0);
  }
}

TEST(PairingGroups, ProximityPairsOnlyAcrossStrandsWithinThreePointSixAngstrom) {
  // No sugars at all: bases pair by their N and O contacts, side by side.
  struct Case {
    double gap;
    bool sameStrand;
    bool stacked;  // the second base 3.4 A above the first, its nitrogen over the first's
    int pairs;
  };
  const Case cases[] = {{3.6, false, false, 1}, {3.61, false, false, 0}, {2.9, true, false, 0},
                        {2.9, false, false, 1}, {3.4, false, true, 0}};
  for (const Case& c : cases) {
    Fixture f;
    // N1 of G to N3 of C.
    f.AddHexBase("G", -1, FPoint3D(-1.4, 0, 0), kX, kZ);
    if (c.stacked) f.AddHexBase("C", -1, FPoint3D(1.4, 0, c.gap), FPoint3D(-1, 0, 0), kZ);
    else f.AddHexBase("C", -1, FPoint3D(c.gap + 1.4, 0, 0), FPoint3D(-1, 0, 0), kZ);
    f.record.baseComponents = {0, c.sameStrand ? 0 : 1};
    const std::vector<TAtom> atoms = f.Atoms();
    const QList<TDnaBasePairGroup> pairs = dnaBasePairGroupsFromRecord(f.record, atoms.data());
    EXPECT_EQ(pairs.size(), c.pairs) << c.gap << " " << c.sameStrand << " " << c.stacked;
    if (!pairs.isEmpty()) EXPECT_EQ(pairs[0].name, "G-C");
  }
}

// Two bases pair when a nitrogen or oxygen of one lies within 3.5 A of one of
// the other, their planes meet within 30 degrees and neither lies more than
// 1.7 A (half a stacking rise) off the other's plane.
TEST(PairingGeometry, HydrogenBondedSideBySideInOnePlane) {
  struct Case {
    const char* what;
    FPoint3D centre, towards, normal;  // of the second base; the first sits at the origin facing +x
    bool paired;
  };
  const FPoint3D minusX(-1, 0, 0);
  const Case cases[] = {
      {"facing, N-N 2.9 A", FPoint3D(5.7, 0, 0), minusX, kZ, true},
      {"facing, N-N 3.5 A", FPoint3D(6.3, 0, 0), minusX, kZ, true},
      {"facing, N-N 3.6 A", FPoint3D(6.4, 0, 0), minusX, kZ, false},
      {"propeller twist 25 deg", FPoint3D(5.7, 0, 0), minusX, Turned(kZ, 25), true},
      {"propeller twist 35 deg", FPoint3D(5.7, 0, 0), minusX, Turned(kZ, 35), false},
      {"stacked 3.4 A above, N over N", FPoint3D(2.8, 0, 3.4), minusX, kZ, false},
      {"buckled: 1.5 A above the plane", FPoint3D(5.5, 0, 1.5), minusX, kZ, true},
      {"2 A above the plane", FPoint3D(5.3, 0, 2.0), minusX, kZ, false},
      {"flipped out, N-N 18 A", FPoint3D(20.8, 0, 0), minusX, kZ, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const int a = f.AddHexBase("A", -1, FPoint3D(0, 0, 0), kX, kZ);
    const int b = f.AddHexBase("T", -1, c.centre, c.towards, c.normal);
    const std::vector<TAtom> atoms = f.Atoms();
    EXPECT_EQ(dnaBasesFormPair(f.record, atoms.data(), a, b), c.paired);
    EXPECT_EQ(dnaBasesFormPair(f.record, atoms.data(), b, a), c.paired);
  }
  // A base of fewer than three atoms, or of atoms on one line, has no plane.
  Fixture f;
  const int a = f.AddHexBase("A", -1, FPoint3D(0, 0, 0), kX, kZ);
  const int b = f.AddHexBase("T", -1, FPoint3D(5.7, 0, 0), FPoint3D(-1, 0, 0), kZ);
  ASSERT_TRUE(dnaBasesFormPair(f.record, f.Atoms().data(), a, b));
  QSet<int> line;
  for (int atom : f.record.baseAtomSets[b]) {
    const FPoint3D& p = f.record.atomPositions[atom];
    if (std::abs(p.y) < 1e-9) line.insert(atom);  // the two vertices on the x axis
  }
  ASSERT_EQ(line.size(), 2);
  f.record.baseAtomSets[b] = line;
  EXPECT_FALSE(dnaBasesFormPair(f.record, f.Atoms().data(), a, b));
  line.insert(f.AddAtom(5.7, 0, 0));  // a third on the same line
  f.record.baseAtomSets[b] = line;
  EXPECT_FALSE(dnaBasesFormPair(f.record, f.Atoms().data(), a, b));
  EXPECT_FALSE(dnaBasesFormPair(f.record, nullptr, a, a));
}

// Sugars that face each other across the helix, but one base turned out of it
// 18 A away: the sugar pair gives no base pair.
TEST(PairingGroups, FlippedOutBaseIsNotPaired) {
  for (bool flipped : {false, true}) {
    Fixture f;
    const int s0 = f.AddSugar(0, 0, 0, 0);
    const int s1 = f.AddSugar(10, 0, 0, 1);
    f.AddHexBase("A", s0, FPoint3D(2.15, 0, 0), kX, kZ);
    if (flipped) f.AddHexBase("T", s1, FPoint3D(10, 0, 12), FPoint3D(0, 0, 1), kX);
    else f.AddHexBase("T", s1, FPoint3D(7.85, 0, 0), FPoint3D(-1, 0, 0), kZ);
    const std::vector<TAtom> atoms = f.Atoms();
    EXPECT_EQ(dnaBasePairGroupsFromRecord(f.record, atoms.data()).size(), flipped ? 0 : 1) << flipped;
  }
}

QStringList gDebugLines;
void CatchDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg) gDebugLines << text;
}

TEST(PairingGroups, DebugListingNamesTheChosenStrandsOnlyWhenSwitchedOn) {
  Fixture f;
  f.AddSugar(0, 0, 0, 1);
  f.AddSugar(0, 0, 3.4, 1);
  f.AddSugar(10, 0, 0, 0);
  f.AddSugar(30, 0, 0, 2);
  std::vector<TAtom> atoms(f.record.atomPositions.size());
  gDebugLines.clear();
  const QtMessageHandler previous = qInstallMessageHandler(CatchDebug);
  qunsetenv("QUARVEL_DNA_PAIR_DEBUG");
  dnaBasePairGroupsFromRecord(f.record, atoms.data());
  EXPECT_TRUE(gDebugLines.isEmpty());
  qputenv("QUARVEL_DNA_PAIR_DEBUG", "");
  dnaBasePairGroupsFromRecord(f.record, atoms.data());
  qunsetenv("QUARVEL_DNA_PAIR_DEBUG");
  qInstallMessageHandler(previous);
  ASSERT_GE(gDebugLines.size(), 4);
  EXPECT_EQ(gDebugLines[0], "[DnaPairDebug] backbone components (index -> sugar count):");
  EXPECT_TRUE(gDebugLines.contains("[DnaPairDebug]   backbone 1 -> 2 (chosen: first)"));
  EXPECT_TRUE(gDebugLines.contains("[DnaPairDebug]   backbone 0 -> 1 (chosen: second)"));
  EXPECT_TRUE(gDebugLines.contains("[DnaPairDebug]   backbone 2 -> 1"));  // equal count: not displacing
}

TEST(PairingGroups, NothingToPairGivesNoGroups) {
  DnaAnalysis record;
  EXPECT_TRUE(dnaBasePairGroupsFromRecord(record, nullptr).isEmpty());
}

}  // namespace
