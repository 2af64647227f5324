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
};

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
    f.AddBase(c.first, s0);
    f.AddBase(c.second, s1);
    std::vector<TAtom> atoms(f.record.atomPositions.size());
    for (TAtom& a : atoms) a.atomicNumber = 6;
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
  // No sugars at all: bases pair by their N and O contacts.
  struct Case {
    double gap;
    bool sameStrand;
    int pairs;
  };
  const Case cases[] = {{3.6, false, 1}, {3.61, false, 0}, {2.9, true, 0}, {2.9, false, 1}};
  for (const Case& c : cases) {
    DnaAnalysis record;
    record.atomPositions = {FPoint3D(0, 0, 0), FPoint3D(c.gap, 0, 0)};
    record.baseAtomSets = {{0}, {1}};
    record.baseNames = {"G", "C"};
    record.baseRings = {{}, {}};
    record.baseComponents = {0, c.sameStrand ? 0 : 1};
    record.baseSugars = {-1, -1};
    record.baseHasSugar = {false, false};
    record.baseSugarCentroids = {FPoint3D(), FPoint3D()};
    TAtom atoms[2];
    atoms[0].atomicNumber = 7;  // N1 of G to N3 of C
    atoms[1].atomicNumber = 7;
    const QList<TDnaBasePairGroup> pairs = dnaBasePairGroupsFromRecord(record, atoms);
    EXPECT_EQ(pairs.size(), c.pairs) << c.gap << " " << c.sameStrand;
    if (!pairs.isEmpty()) EXPECT_EQ(pairs[0].name, "G-C");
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
