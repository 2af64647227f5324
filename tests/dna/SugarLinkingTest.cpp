// Sugars settled along the phosphate backbone: the C5'-C4'-C3' path between
// consecutive phosphorus atoms, the chain direction the known sugars give,
// sugars completed where the ring perception missed them, and the sugars kept.
#include <gtest/gtest.h>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaRings.h"
#include "dna/DnaStrands.h"
#include "dna/DnaSugarLinking.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

// One strand of nucleotides 6.6 A apart along x (a stretched backbone, with
// bond lengths near P-O 1.55, C-O 1.35, C-C 1.5). Unit k:
// P - O5' - C5' - C4' - C3' - O3' - P(k+1); the furanose C4' O4' C1' C2' C3'
// (side 1.5) stands on the C4'-C3' bond, with the base nitrogen on C1'.
struct Nucleotide {
  // Each field is an index into the strand's molecule, as returned by Add. The oxygens op1 and op2
  // hang on the phosphorus beside the chain.
  int p, o5, c5, c4, c3, o3, o4, c1, c2, n1, op1, op2;
  // The five ring atoms only: C5' is bonded to the ring but is not part of it, which is what lets
  // the tests tell the two ends of a C5'-C4'-C3' path apart.
  QSet<int> sugar() const { return {c4, o4, c1, c2, c3}; }
};

struct Strand {
  Molecule m;
  QList<Nucleotide> units;
  // Holds one index more than units, because a closing phosphorus ends the strand: 4 units give 5
  // phosphorus atoms and 4 gaps between them.
  QList<int> phosphorus;
};

Strand MakeStrand(int count, Vec origin = {}) {
  Strand s;
  const Vec z{0, 0, 1};
  // The extra pass at k == count places just the closing phosphorus and its two oxygens, then
  // breaks before a unit is appended.
  for (int k = 0; k <= count; ++k) {
    const Vec p = origin + Vec{6.6 * k, 0, 0};
    Nucleotide u{};
    u.p = s.m.Add(P, p);
    u.op1 = s.m.Add(O, p + Vec{-0.5, -0.8, 1.2});
    u.op2 = s.m.Add(O, p + Vec{-0.5, -0.8, -1.2});
    s.phosphorus.append(u.p);
    if (k == count) break;
    // C5' leaves the ring plane so that it stays 2.56 A from O4'.
    const Vec c5 = p + Vec{1.8, 2.0, -0.93}, c4 = p + Vec{3.0, 2.0, 0}, c3 = p + Vec{3.9, 0.8, 0};
    // C5' is 2.85 A from P, so the factor 0.54 gives P-O5' 1.54 and O5'-C5' 1.31, both inside the
    // 1.7 A bond limit of RecordOf.
    u.o5 = s.m.Add(O, p + 0.54 * (c5 - p));
    u.c5 = s.m.Add(C, c5);
    u.c4 = s.m.Add(C, c4);
    u.c3 = s.m.Add(C, c3);
    // This offset is 1.67 A long and leaves 1.63 A to the next phosphorus, so both bonds pass the
    // 1.7 A limit narrowly. Changing it or the 6.6 A spacing can cut the chain.
    u.o3 = s.m.Add(O, c3 + Vec{1.2, -1.0, -0.6});
    // Regular pentagon on the edge c4-c3 in the plane of that edge and z.
    const Vec e = Unit(c3 - c4);
    // C4'-C3' is (0.9, -1.2, 0), 1.5 A long, and so fits the side. That gives an apothem of 1.03
    // and a radius of 1.28.
    const double side = 1.5, apothem = side / (2 * std::tan(M_PI / 5)), radius = side / (2 * std::sin(M_PI / 5));
    const Vec centre = 0.5 * (c4 + c3) + apothem * z;
    // Angles are measured from the C4'-C3' direction towards z. C4' sits at 234 degrees and C3' at
    // 306, so steps of 72 put C2' at 18, C1' at 90 and O4' at 162, which closes the ring at C4'.
    auto vertex = [&](double degrees) {
      const double a = degrees * M_PI / 180;
      return centre + (radius * std::cos(a)) * e + (radius * std::sin(a)) * z;
    };
    u.c2 = s.m.Add(C, vertex(18));
    u.c1 = s.m.Add(C, vertex(90));
    u.o4 = s.m.Add(O, vertex(162));
    u.n1 = s.m.Add(N, vertex(90) + 1.47 * z);
    s.units.append(u);
  }
  return s;
}

// Fills in positions, bonds and zero roles. Bonds go by distance alone, whatever the elements, and
// no sugars are entered, so a test adds the ones it wants known.
DnaAnalysis RecordOf(const Molecule& m) {
  DnaAnalysis record;
  for (const TAtom& a : m.atoms) record.atomPositions.append(FPoint3D(a.x, a.y, a.z));
  record.adjacency = QList<QList<int>>(m.Count());
  for (int i = 0; i < m.Count(); ++i)
    for (int j = i + 1; j < m.Count(); ++j)
      if (Length(m.At(i) - m.At(j)) <= 1.7) dnaAddBond(record.adjacency, i, j);
  record.atomRoles = QList<int>(m.Count(), 0);
  return record;
}

// The ring oxygen O4' is left out, since a sugar must be free to hold it. The two oxygens on the
// closing phosphorus belong to no unit and are not listed either.
QSet<int> PhosphateOxygens(const Strand& s) {
  QSet<int> oxygens;
  for (const Nucleotide& u : s.units) oxygens += {u.op1, u.op2, u.o5, u.o3};
  return oxygens;
}

// The atom sets and rings are parallel lists, so an empty ring is appended to keep their indices
// in step.
void AddSugar(DnaAnalysis& record, const QSet<int>& sugar) {
  record.sugarAtomSets.append(sugar);
  record.sugarRings.append(TRingGroup());
  record.sugarAtoms += sugar;
}

}  // namespace

TEST(SugarLinking, PathsRunThroughC5C4C3AndTheKnownSugarsGiveTheDirection) {
  Strand s = MakeStrand(4);
  // Both orders of the same strand: forward exactly when the chain starts at
  // the 5' end.
  for (bool reversed : {false, true}) {
    DnaAnalysis record = RecordOf(s.m);
    for (const Nucleotide& u : s.units) AddSugar(record, u.sugar());
    QList<int> chain = s.phosphorus;
    if (reversed) std::reverse(chain.begin(), chain.end());
    const QSet<int> none, oxygens = PhosphateOxygens(s);
    std::set<std::vector<int>> known;
    DnaSugarLinker linker(record, s.m.Data(), s.m.Count(), none, oxygens, known, nullptr);
    // Directions are judged on the paths, so the paths have to be found first.
    linker.findBackbonePaths({chain});
    linker.decideChainDirections(1);
    ASSERT_EQ(linker.paths().size(), 4) << reversed;
    for (int i = 0; i < 4; ++i) {
      // In the reversed chain, path 0 joins the last two phosphorus atoms and so lies in unit 3.
      const Nucleotide& u = s.units[reversed ? 3 - i : i];
      const int* c = linker.paths()[i].pathCarbons;
      const QList<int> got{c[0], c[1], c[2]};
      EXPECT_EQ(got, reversed ? QList<int>({u.c3, u.c4, u.c5}) : QList<int>({u.c5, u.c4, u.c3})) << i;
      EXPECT_EQ(linker.paths()[i].position, i);
      // The ring bond is C4'-C3' either way: the last two path carbons when the chain is forward,
      // the first two when it is not.
      EXPECT_TRUE(linker.bonds().contains(DnaAtomPairKey(u.c3, u.c4)));
    }
    EXPECT_EQ(linker.forward(), QList<bool>{!reversed});
    EXPECT_EQ(linker.bonds().size(), 4);
  }
}

TEST(SugarLinking, EqualDirectionScoresMeanNotForward) {
  Strand s = MakeStrand(4);
  DnaAnalysis record = RecordOf(s.m);  // no known sugar: both scores 0
  const QSet<int> none, oxygens = PhosphateOxygens(s);
  std::set<std::vector<int>> known;
  DnaSugarLinker linker(record, s.m.Data(), s.m.Count(), none, oxygens, known, nullptr);
  linker.findBackbonePaths({s.phosphorus});
  linker.decideChainDirections(1);
  // The chain does start at the 5' end here, but without a sugar to show it the tie falls to
  // false.
  EXPECT_EQ(linker.forward(), QList<bool>{false});
  // The ring bond then is (c0, c1): C5'-C4'.
  for (const Nucleotide& u : s.units) EXPECT_TRUE(linker.bonds().contains(DnaAtomPairKey(u.c5, u.c4)));
  // The key ignores the order of its two atoms, so a bond can be looked up from either end.
  EXPECT_EQ(DnaAtomPairKey(3, 9), DnaAtomPairKey(9, 3));
  EXPECT_NE(DnaAtomPairKey(3, 9), DnaAtomPairKey(3, 10));
}

TEST(SugarLinking, AMissedSugarIsCompletedOnceAndEverySugarOnTheBackboneStays) {
  Strand s = MakeStrand(4);
  DnaAnalysis record = RecordOf(s.m);
  std::set<std::vector<int>> known;
  // Unit 2 is left out of both the record and the known set; it is the sugar to be completed.
  for (int k : {0, 1, 3}) {
    AddSugar(record, s.units[k].sugar());
    const QList<int> sorted = dnaSetToList(s.units[k].sugar());
    known.insert(std::vector<int>(sorted.begin(), sorted.end()));
  }
  // The atoms of unit 2 keep role 0, so a 2 found on them later must come from the linking.
  for (int a : record.sugarAtoms) record.atomRoles[a] = 2;
  const QSet<int> none, oxygens = PhosphateOxygens(s);
  QStringList calls;
  dnaLinkSugarsAlongBackbone(
      record, s.m.Data(), s.m.Count(), none, oxygens, known, nullptr,
      [&] {
        calls << "roles";
        dnaMarkSugarRoles(record);
      },
      [&] { calls << "drop"; });
  EXPECT_EQ(calls, (QStringList{"roles", "drop"}));
  ASSERT_EQ(record.sugarAtomSets.size(), 4);
  EXPECT_EQ(record.sugarAtomSets[3], s.units[2].sugar());  // completed, appended last
  // AddSugar leaves this list empty, so its one entry is the completed ring.
  EXPECT_EQ(record.rings.size(), 1);
  ASSERT_EQ(record.sugarRings[3].atoms.size(), 5);
  EXPECT_EQ(record.sugarRings[3].color.red, 1.0f);
  EXPECT_EQ(record.sugarRings[3].color.blue, 0.0f);
  EXPECT_EQ(known.size(), 4u);
  for (int a : s.units[2].sugar()) EXPECT_EQ(record.atomRoles[a], 2);

  // Once known, the same ring is never built again.
  DnaSugarLinker again(record, s.m.Data(), s.m.Count(), none, oxygens, known, nullptr);
  again.findBackbonePaths({s.phosphorus});
  again.decideChainDirections(1);
  const int rings = int(record.rings.size());
  const Nucleotide& u = s.units[2];
  again.completeSugarRingFromBackbone(u.c4, u.c3, u.c5);
  EXPECT_EQ(record.rings.size(), rings);
  // Ring carbons outside the atom list change nothing.
  again.completeSugarRingFromBackbone(-1, u.c3, u.c5);
  // The atom count is the first index past the end, as -1 is the first below the start.
  again.completeSugarRingFromBackbone(u.c4, s.m.Count(), u.c5);
  EXPECT_EQ(record.rings.size(), rings);
}

TEST(SugarLinking, SugarsOffTheBackboneAreDropped) {
  Strand s = MakeStrand(4);
  const Nucleotide& u = s.units[1];
  // The ring bond of unit 1 is C4'-C3'. The first set holds just those two path carbons and stays.
  // The second holds C5' as well, the third has the right bond but includes O3', and the fourth
  // has two path carbons, C5' and C4', that are not the ring bond.
  const struct {
    const char* name;
    QSet<int> sugar;
    bool kept;
  } cases[] = {
      {"the nucleotide's sugar", u.sugar(), true},
      {"three path carbons", {u.c5, u.c4, u.c3, u.o4, u.c1}, false},
      {"holds a phosphate oxygen", {u.c4, u.o3, u.c1, u.c2, u.c3}, false},
      {"two path carbons off the ring bond", {u.c5, u.c4, u.o4, u.c1, u.c2}, false},
  };
  for (const auto& c : cases) {
    DnaAnalysis record = RecordOf(s.m);
    AddSugar(record, c.sugar);
    const QList<int> sorted = dnaSetToList(c.sugar);
    // The tested set is entered as known too; in the first case it equals a real sugar and the set
    // merges them.
    std::set<std::vector<int>> known{std::vector<int>(sorted.begin(), sorted.end())};
    for (const Nucleotide& v : s.units) {
      const QList<int> ring = dnaSetToList(v.sugar());
      known.insert(std::vector<int>(ring.begin(), ring.end()));  // no completion here
    }
    // Sugars on the other nucleotides set the direction.
    for (int k : {0, 2, 3}) AddSugar(record, s.units[k].sugar());
    const QSet<int> none, oxygens = PhosphateOxygens(s);
    // Both callbacks are empty here, and the linking has to run without them.
    dnaLinkSugarsAlongBackbone(record, s.m.Data(), s.m.Count(), none, oxygens, known, nullptr, {}, {});
    EXPECT_EQ(record.sugarAtomSets.contains(c.sugar), c.kept) << c.name;
    EXPECT_TRUE(record.sugarAtomSets.contains(s.units[3].sugar())) << c.name;
  }
}

TEST(SugarLinking, WithTwoStrandsOneSugarPerStepAndOneAtEachEnd) {
  // Two strands 30 A apart (no phosphorus links between them), each with its
  // own sugars.
  Strand a = MakeStrand(4);
  Strand b = MakeStrand(4, {0, 30, 0});
  Molecule m = a.m;
  // Taken before the second strand is appended: atom x of that strand becomes x + offset in the
  // merged molecule.
  const int offset = m.Count();
  for (const TAtom& atom : b.m.atoms) m.atoms.push_back(atom);
  DnaAnalysis record = RecordOf(m);
  std::set<std::vector<int>> known;
  QSet<int> oxygens = PhosphateOxygens(a);
  QList<QSet<int>> expected;
  for (const Nucleotide& u : a.units) expected.append(u.sugar());
  for (const Nucleotide& u : b.units) {
    QSet<int> shifted;
    for (int x : u.sugar()) shifted.insert(x + offset);
    expected.append(shifted);
    for (int x : {u.op1, u.op2, u.o5, u.o3}) oxygens.insert(x + offset);
  }
  for (const QSet<int>& sugar : expected) {
    AddSugar(record, sugar);
    const QList<int> sorted = dnaSetToList(sugar);
    known.insert(std::vector<int>(sorted.begin(), sorted.end()));
  }
  const QSet<int> none;
  // The checks below mean something only if the phosphorus atoms split into two chains.
  ASSERT_EQ(dnaPhosphorusStrands(record, m.Data()).size(), 2);
  dnaLinkSugarsAlongBackbone(record, m.Data(), m.Count(), none, oxygens, known, nullptr, {}, {});
  // Comparing whole lists also checks the order: no sugar is dropped, added or moved.
  EXPECT_EQ(record.sugarAtomSets, expected);
}

TEST(SugarLinking, TheWholeAnalysisKeepsOneSugarPerNucleotideOfAStrand) {
  Strand s = MakeStrand(4);
  TCrystalObject object;
  AddOrganicBonds(object);
  QList<TBondData> bonds;
  for (int k = 0; k < object.bondList.GetNumberOfBonds(); ++k) bonds.append(*object.bondList.GetBond(k));
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, s.m.Data(), s.m.Count(), bonds, dnaPerceiveRings(&object, s.m.Data(), s.m.Count()));
  // Sets of atom lists make the comparison independent of the order in which the analysis stores
  // its sugars.
  QSet<QList<int>> found, expected;
  for (const QSet<int>& sugar : record.sugarAtomSets) found.insert(dnaSetToList(sugar));
  for (const Nucleotide& u : s.units) expected.insert(dnaSetToList(u.sugar()));
  EXPECT_EQ(found, expected);
  for (const Nucleotide& u : s.units)
    for (int a : u.sugar()) EXPECT_EQ(record.atomRoles[a], 2);
}
