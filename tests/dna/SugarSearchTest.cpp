// Sugars the ring perception missed, found around their ring oxygen next to a
// phosphorus atom; a sugar's atom set, not a hash of it, is its identity.
#include <gtest/gtest.h>

#include "dna/DnaAnalysis.h"
#include "dna/DnaRings.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

// A furanose ring (C-C 1.53, C-O 1.43 ideal, here all 1.45) and, at the
// given distance from its C4' along +z, a phosphorus atom.
struct Sugar {
  Molecule m;
  QList<int> ring;
};

Sugar MakeSugar(double phosphorus) {
  Sugar s;
  const std::vector<Vec> ring = Polygon(5, 1.45, {}, {1, 0, 0}, {0, 1, 0});
  const int elements[5] = {C, O, C, C, C};
  for (int k = 0; k < 5; ++k) s.ring.append(s.m.Add(elements[k], ring[size_t(k)]));
  if (phosphorus > 0) s.m.Add(P, ring[2] + Vec{0, 0, phosphorus});
  return s;
}

DnaAnalysis Analyse(Sugar& s, TCrystalObject& object, bool withRings) {
  QList<TBondData> bonds;
  for (int k = 0; k < object.bondList.GetNumberOfBonds(); ++k) bonds.append(*object.bondList.GetBond(k));
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, s.m.Data(), s.m.Count(), bonds,
                   withRings ? dnaPerceiveRings(&object, s.m.Data(), s.m.Count()) : QList<TRingGroup>());
  return record;
}

}  // namespace

TEST(SugarSearch, MissedSugarIsFoundOnlyNearAPhosphorus) {
  const struct {
    double phosphorus;
    int sugars;
  } cases[] = {{4.2, 1}, {4.25, 1}, {4.3, 0}, {0, 0}};
  for (const auto& c : cases) {
    Sugar s = MakeSugar(c.phosphorus);
    TCrystalObject object;
    AddBond(object, C, C, 1.50f, 1.60f);  // 1.45 A ring bonds fall outside: no ring is perceived
    const DnaAnalysis record = Analyse(s, object, true);
    ASSERT_EQ(record.sugarAtomSets.size(), c.sugars) << c.phosphorus;
    if (c.sugars) {
      EXPECT_EQ(record.sugarAtomSets[0], QSet<int>(s.ring.begin(), s.ring.end()));
      EXPECT_EQ(record.rings.size(), 1);  // appended to the ring list too
      EXPECT_EQ(record.sugarRings[0].atoms[0].atomIndex, s.ring[1]);  // ring oxygen first
    }
  }
}

TEST(SugarSearch, APerceivedSugarIsNotFoundTwice) {
  Sugar s = MakeSugar(3.0);
  TCrystalObject object;
  AddOrganicBonds(object);
  const DnaAnalysis record = Analyse(s, object, true);
  EXPECT_EQ(record.sugarAtomSets.size(), 1);
  EXPECT_EQ(record.rings.size(), 1);
}

// The oxygen search wants ring bonds summing to 6 .. 11.5 A with at most one
// above its short limit (2.15 A at the oxygen, 2.25 A between carbons).
TEST(SugarSearch, BondLengthLimits) {
  const struct {
    double side;
    int sugars;
  } cases[] = {{1.45, 1}, {1.25, 1}, {2.2, 0}};
  for (const auto& c : cases) {
    Sugar s;
    const std::vector<Vec> ring = Polygon(5, c.side, {}, {1, 0, 0}, {0, 1, 0});
    const int elements[5] = {C, O, C, C, C};
    for (int k = 0; k < 5; ++k) s.ring.append(s.m.Add(elements[k], ring[size_t(k)]));
    s.m.Add(P, ring[2] + Vec{0, 0, 3.0});
    TCrystalObject object;
    AddBond(object, P, P, 1.0f, 1.1f);
    EXPECT_EQ(Analyse(s, object, false).sugarAtomSets.size(), c.sugars) << c.side;
  }
}
