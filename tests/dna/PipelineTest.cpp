// The analysis pipeline on ideal nucleosides: sugars, base rings, their owners,
// the base names and the record's invariants.
#include <gtest/gtest.h>

#include "dna/DnaAnalysis.h"
#include "dna/DnaRings.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

QList<TBondData> Definitions(TCrystalObject& object) {
  QList<TBondData> bonds;
  for (int k = 0; k < object.bondList.GetNumberOfBonds(); ++k) bonds.append(*object.bondList.GetBond(k));
  return bonds;
}

DnaAnalysis Analyse(Molecule& m, TCrystalObject& object) {
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, m.Data(), m.Count(), Definitions(object),
                   dnaPerceiveRings(&object, m.Data(), m.Count()));
  return record;
}

QSet<int> SetOf(const QList<int>& list) { return QSet<int>(list.begin(), list.end()); }

}  // namespace

TEST(DnaPipeline, NoAtomsGiveTheEmptyRecord) {
  TCrystalObject object;
  Molecule m;
  AddNucleoside(m, 'C');
  for (int n : {0, -1}) {
    DnaAnalysis record;
    record.componentCount = 3;
    dnaBuildAnalysis(record, &object, m.Data(), n, {}, {});
    EXPECT_TRUE(record.atomPositions.isEmpty());
    EXPECT_EQ(record.componentCount, 0);
  }
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, nullptr, 5, {}, {});
  EXPECT_TRUE(record.adjacency.isEmpty());
}

// Purines are named by an exocyclic oxygen (G) or none (A), pyrimidines by two
// oxygens (T, uracil too) or fewer (C).
TEST(DnaPipeline, BasesAreNamedByTheirOxygens) {
  const struct {
    char kind;
    const char* name;
    int rings, atoms;
  } cases[] = {{'C', "C", 1, 8}, {'T', "T", 1, 9}, {'U', "T", 1, 8}, {'G', "G", 2, 10}, {'A', "A", 2, 10}};
  for (const auto& c : cases) {
    Molecule m;
    const Nucleoside s = AddNucleoside(m, c.kind);
    TCrystalObject object;
    AddOrganicBonds(object);
    const DnaAnalysis record = Analyse(m, object);
    ASSERT_EQ(record.baseNames.size(), 1) << c.kind;
    EXPECT_EQ(record.baseNames[0], c.name);
    EXPECT_EQ(record.baseRings[0].size(), c.rings) << c.kind;
    // The base: its ring atoms and the atoms hanging from them, never the sugar.
    QSet<int> expected = SetOf(s.baseRing) + SetOf(s.fiveRing) + SetOf(s.exocyclic);
    EXPECT_EQ(record.baseAtomSets[0], expected) << c.kind;
    EXPECT_EQ(record.baseAtomSets[0].size(), c.atoms) << c.kind;
    for (int a : expected) EXPECT_EQ(record.atomRoles[a], 4) << c.kind;
    // The sugar: four carbons and the ring oxygen, ring oxygen first.
    ASSERT_EQ(record.sugarAtomSets.size(), 1);
    EXPECT_EQ(record.sugarAtomSets[0], SetOf(s.sugar));
    EXPECT_EQ(record.sugarRings[0].atoms[0].atomIndex, s.sugar[1]);
    for (int a : s.sugar) EXPECT_EQ(record.atomRoles[a], 2);
    EXPECT_EQ(record.baseSugars[0], 0);
    EXPECT_TRUE(record.baseHasSugar[0]);
    // Without phosphorus the sugar alone is a backbone component, and the base joins it.
    EXPECT_EQ(record.componentCount, 1);
    EXPECT_EQ(record.baseComponents[0], 0);
    EXPECT_EQ(record.sugarComponents[0], 0);
    EXPECT_EQ(record.atomRoles.size(), m.Count());
    EXPECT_EQ(record.atomComponents.size(), m.Count());
  }
}

// A base ring belongs to the nearest sugar within 6.75 A.
TEST(DnaPipeline, BaseRingOwnerWithin6_75A) {
  for (double gap : {6.75, 6.8}) {
    Molecule m;
    const Nucleoside base = AddNucleoside(m, 'C', {}, false);
    const Vec n1 = m.At(base.baseRing[0]);
    const Vec c1{n1.x - gap, 0, 0};
    const double radius = 1.45 / (2 * std::sin(M_PI / 5));
    const std::vector<Vec> ring = Polygon(5, 1.45, c1 + Vec{-radius, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const int elements[5] = {C, O, C, C, C};
    for (int k = 0; k < 5; ++k) m.Add(elements[k], ring[size_t(k)]);
    TCrystalObject object;
    AddOrganicBonds(object);
    const DnaAnalysis record = Analyse(m, object);
    EXPECT_EQ(record.sugarAtomSets.size(), 1) << gap;
    EXPECT_EQ(record.baseNames.size(), gap <= 6.75 ? 1 : 0) << gap;
  }
}

// Ring make-up decides: 4 C + 1 O is a sugar; with N and no O a base ring
// candidate; anything else is ignored.
TEST(DnaPipeline, SugarRingsAreFourCarbonsAndOneOxygen) {
  const struct {
    int elements[5];
    bool sugar;
  } cases[] = {{{C, O, C, C, C}, true}, {{C, C, C, C, C}, false}, {{C, O, C, N, C}, false}, {{O, O, C, C, C}, false}};
  for (const auto& c : cases) {
    Molecule m;
    const std::vector<Vec> ring = Polygon(5, 1.45, {}, {1, 0, 0}, {0, 1, 0});
    for (int k = 0; k < 5; ++k) m.Add(c.elements[k], ring[size_t(k)]);
    TCrystalObject object;
    AddOrganicBonds(object);
    AddBond(object, N, O, 1.3f, 1.5f);
    AddBond(object, O, O, 1.3f, 1.5f);
    const DnaAnalysis record = Analyse(m, object);
    EXPECT_EQ(record.sugarAtomSets.size(), c.sugar ? 1 : 0);
    EXPECT_TRUE(record.baseNames.isEmpty());
  }
}

// A nucleotide: the sugar's C4' carries C5', O5' and a phosphate. The phosphate,
// the linker carbon, the sugar and the base form one strand.
TEST(DnaPipeline, NucleotideIsOneStrand) {
  Molecule m;
  const Nucleoside s = AddNucleoside(m, 'G');
  const Vec c4 = m.At(s.c4);
  const Vec out = Unit(c4 - 0.2 * (m.At(s.sugar[0]) + m.At(s.sugar[1]) + m.At(s.sugar[2]) + m.At(s.sugar[3]) +
                                   m.At(s.sugar[4])));
  const int c5 = m.Add(C, c4 + 1.52 * out);
  const Vec o5 = m.At(c5) + 1.43 * Unit(out + Vec{0, 0, 1});
  const int o5Atom = m.Add(O, o5);
  const Vec pPosition = o5 + 1.6 * Unit(out + Vec{0, 0, -1});
  const int p = m.Add(P, pPosition);
  const int oxygens[3] = {m.Add(O, pPosition + Vec{1.5, 0, 0}), m.Add(O, pPosition + Vec{0, 1.5, 0}),
                          m.Add(O, pPosition + Vec{0, 0, 1.5})};
  TCrystalObject object;
  AddOrganicBonds(object);
  const DnaAnalysis record = Analyse(m, object);
  ASSERT_EQ(record.sugarAtomSets.size(), 1);
  ASSERT_EQ(record.baseNames, QStringList{"G"});
  EXPECT_EQ(record.atomRoles[p], 1);
  EXPECT_EQ(record.atomRoles[o5Atom], 1);
  for (int o : oxygens) EXPECT_EQ(record.atomRoles[o], 1);
  EXPECT_EQ(record.atomRoles[c5], 3);
  EXPECT_EQ(record.componentCount, 1);
  EXPECT_EQ(record.atomComponents[p], 0);
  EXPECT_EQ(record.atomComponents[c5], 0);
  EXPECT_EQ(record.sugarComponents, QList<int>{0});
  EXPECT_EQ(record.baseComponents, QList<int>{0});
}

// The bond graph of the analysis (on a cell list) equals the loop over all pairs:
// the first definition whose elements and window fit bonds a pair.
TEST(DnaPipeline, BondGraphEqualsThePairLoop) {
  Molecule m;
  uint32_t seed = 777;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0; };
  for (int k = 0; k < 300; ++k) m.Add(k % 3 ? C : N, {10 * next(), 10 * next(), 10 * next()});
  m.atoms[5].occupancy = 0;
  m.atoms[6].drawingState = kDrawCut;
  m.atoms[7].atomicNumber = 0;
  TCrystalObject object;
  AddBond(object, C, C, 1.4f, 1.45f);  // passed over where the second window fits
  AddBond(object, C, C, 1.2f, 1.7f);
  AddBond(object, C, N, 1.2f, 1.6f);
  AddBond(object, N, N, 1.0f, 2.0f, false);
  const QList<TBondData> bonds = Definitions(object);
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, m.Data(), m.Count(), bonds, {});
  QList<QList<int>> loop(m.Count());
  for (int i = 0; i < m.Count(); ++i)
    for (int j = i + 1; j < m.Count(); ++j) {
      const TAtom &a = m.atoms[size_t(i)], &b = m.atoms[size_t(j)];
      if (!dnaBondableAtom(a) || !dnaBondableAtom(b)) continue;
      const float dx = float(a.x - b.x), dy = float(a.y - b.y), dz = float(a.z - b.z);
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      for (const TBondData& bond : bonds)
        if (bond.draw && bond.Joins(a.atomicNumber, b.atomicNumber) && bond.minimumDistance * 0.995f <= d &&
            d <= bond.maximumDistance * 1.005f) {
          loop[i].append(j), loop[j].append(i);
          break;
        }
    }
  EXPECT_EQ(record.adjacency, loop);
  EXPECT_TRUE(record.backboneAtoms.isEmpty());
}
