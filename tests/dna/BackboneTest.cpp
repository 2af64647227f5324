// Phosphate backbone: the four nearest oxygens within 2.55 A of each
// phosphorus, and the components.
#include <gtest/gtest.h>

#include "dna/DnaAnalysis.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

// A phosphorus at p with oxygens at the given distances along +x, -x, +y, -y, +z.
QList<int> AddPhosphate(Molecule& m, Vec p, std::initializer_list<double> distances) {
  // Unit vectors, so each oxygen lies exactly its given distance from p. There are five of them,
  // so a caller may pass at most five distances.
  const Vec directions[5] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
  // The phosphorus index comes first: atoms[0] is P and atoms[k + 1] is the oxygen of distance k.
  QList<int> atoms{m.Add(P, p)};
  int k = 0;
  for (double d : distances) atoms.append(m.Add(O, p + d * directions[k++]));
  return atoms;
}

DnaAnalysis Analyse(Molecule& m) {
  DnaAnalysis record;
  TCrystalObject object;
  dnaBuildAnalysis(record, &object, m.Data(), m.Count(), {}, {});
  return record;
}

}  // namespace

// The first row drops the oxygen at 1.9 A although it is within the limit, because four are
// nearer. The second row reverses the distances, so the choice cannot rest on atom order. 2.55 A
// itself is still accepted and 2.56 A is not.
TEST(DnaBackbone, APhosphorusTakesItsFourNearestOxygensWithin2_55A) {
  const struct {
    std::initializer_list<double> distances;
    std::vector<bool> accepted;
  } cases[] = {
      {{1.5, 1.6, 1.7, 1.8, 1.9}, {true, true, true, true, false}},
      {{1.9, 1.8, 1.7, 1.6, 1.5}, {false, true, true, true, true}},
      {{1.5, 1.6, 1.7, 2.55, 2.56}, {true, true, true, true, false}},
      {{1.5, 2.56, 2.6}, {true, false, false}},
      {{3.0}, {false}},
  };
  for (const auto& c : cases) {
    Molecule m;
    const QList<int> atoms = AddPhosphate(m, {}, c.distances);
    const DnaAnalysis record = Analyse(m);
    // The phosphorus belongs to the backbone even with no oxygen accepted, as in the 3.0 A row.
    EXPECT_EQ(record.atomRoles[atoms[0]], 1);
    EXPECT_TRUE(record.backboneAtoms.contains(atoms[0]));
    for (int k = 0; k < int(c.accepted.size()); ++k) {
      EXPECT_EQ(record.atomRoles[atoms[k + 1]], c.accepted[size_t(k)] ? 1 : 0) << k;
      EXPECT_EQ(record.backboneAtoms.contains(atoms[k + 1]), c.accepted[size_t(k)]) << k;
    }
  }
}

TEST(DnaBackbone, ComponentsFollowTheBackboneBonds) {
  Molecule m;
  AddPhosphate(m, {}, {1.5, 1.5, 1.5, 1.5});
  AddPhosphate(m, {20, 0, 0}, {1.5, 1.5, 1.5, 1.5});
  // Each phosphate adds five atoms, so the second phosphorus is atom 5 and this oxygen is atom 10,
  // more than 14 A from either phosphorus.
  const int loose = m.Add(O, {10, 10, 10});
  const DnaAnalysis record = Analyse(m);
  EXPECT_EQ(record.componentCount, 2);
  EXPECT_EQ(record.atomComponents[0], 0);
  EXPECT_EQ(record.atomComponents[1], 0);
  EXPECT_EQ(record.atomComponents[5], 1);
  EXPECT_EQ(record.atomComponents[loose], -1);
  EXPECT_TRUE(record.adjacency[0].contains(1));  // the accepted oxygens are bonded
}

// A carbon and an oxygen at bonding distance do not make a backbone by themselves. The component
// list still has one entry per atom, each -1.
TEST(DnaBackbone, NothingWithoutPhosphorusOrSugars) {
  Molecule m;
  m.Add(O, {0, 0, 0});
  m.Add(C, {1.4, 0, 0});
  const DnaAnalysis record = Analyse(m);
  EXPECT_TRUE(record.backboneAtoms.isEmpty());
  EXPECT_EQ(record.componentCount, 0);
  EXPECT_EQ(record.atomComponents, QList<int>({-1, -1}));
}
