// Ring and DNA perception on whole molecules read through the structure readers
// (tests/dna/data, written from standard geometry by make_molecules.py there):
// ring counts by size, and the analysis of a 12-bp B-DNA duplex, intact and with
// one base ring and one sugar ring pulled open.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <memory>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "dna/DnaAnalysis.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"
#include "dna/DnaStrands.h"
#include "dna/DnaSugarLinking.h"
#include "formats/PDBStructure.h"

namespace {

QString DataFile(const QString& name) { return QStringLiteral(QUARVEL_DNA_DATA_DIR "/") + name; }

// The file opened as File > Open does: PDB through its structure, the rest by suffix.
std::unique_ptr<TCrystal> Open(const QString& name) {
  const QString path = DataFile(name);
  if (name.endsWith(QLatin1String(".pdb"))) return std::make_unique<TCrystal>(new PDBStructure(path));
  return std::unique_ptr<TCrystal>(FromDocument(path));
}

TAtom* Atoms(TCrystal& crystal) { return crystal.viewAtoms.get(); }

std::map<int, int> RingSizes(TCrystal& crystal, bool withBonds) {
  crystal.CreateBonds();
  if (!withBonds) crystal.bondList.DeleteAllBonds();
  std::map<int, int> sizes;
  for (const TRingGroup& ring : dnaPerceiveRings(&crystal, Atoms(crystal), crystal.ViewAtomCount()))
    ++sizes[int(ring.atoms.size())];
  return sizes;
}

QStringList gLines;
void Capture(QtMsgType, const QMessageLogContext&, const QString& message) { gLines << message; }

// Catches the analysis' debug lines while the variable is set.
struct Traced {
  explicit Traced(const char* variable) : name(variable) {
    qputenv(name, "1");
    gLines.clear();
    previous = qInstallMessageHandler(Capture);
  }
  ~Traced() {
    qInstallMessageHandler(previous);
    qunsetenv(name);
  }
  const char* name;
  QtMessageHandler previous;
};

// The duplex as read, with the PDB record of every atom beside it.
struct Duplex {
  std::unique_ptr<TCrystal> crystal;
  PDBStructure pdb;
  DnaAnalysis record;
  QList<int> fileIndex;  // per crystal atom, its record in the file

  explicit Duplex(const char* file) : crystal(Open(file)), pdb(DataFile(file)) {}
  int Count() const { return crystal->ViewAtomCount(); }
  TAtom* Data() { return Atoms(*crystal); }
  void Analyse() {
    crystal->AnalyseDNAstructure();
    record = dnaAnalysisForObject(crystal.get(), Data(), Count());
  }
  const PDBAtomRecord& File(int atom) const { return pdb.atoms[fileIndex[atom]]; }
  // "A4": chain and residue number of an atom.
  QString Residue(int atom) const { return File(atom).chainID + QString::number(File(atom).resSeq); }
  QString Letter(int atom) const { return File(atom).resName.right(1); }
  // The residue all atoms of the set belong to, or "" when they are mixed.
  QString ResidueOf(const QList<int>& atoms) const {
    QSet<QString> residues;
    for (int a : atoms) residues.insert(Residue(a));
    return residues.size() == 1 ? *residues.begin() : QString();
  }
  QSet<QString> NamesOf(const QList<int>& atoms) const {
    QSet<QString> names;
    for (int a : atoms) names.insert(File(a).name);
    return names;
  }
  int AtomNamed(const QString& residue, const QString& name) const {
    for (int a = 0; a < Count(); ++a)
      if (Residue(a) == residue && File(a).name == name) return a;
    return -1;
  }
};

QList<int> ListOf(const QSet<int>& set) { return dnaSetToList(set); }

// Finds each crystal atom's record in the file: the crystal holds the same
// atoms, moved as a whole into its cell, with the same elements.
void MatchFile(Duplex& duplex, int atoms) {
  ASSERT_EQ(duplex.Count(), atoms);
  ASSERT_EQ(duplex.pdb.atoms.size(), atoms);
  QList<FPoint3D> positions;
  dnaRingBondGraph(duplex.crystal.get(), duplex.Data(), atoms, &positions);
  double shift[3] = {0, 0, 0};
  for (int a = 0; a < atoms; ++a) {
    const PDBAtomRecord& r = duplex.pdb.atoms[a];
    shift[0] += (positions[a].x - r.x) / atoms, shift[1] += (positions[a].y - r.y) / atoms;
    shift[2] += (positions[a].z - r.z) / atoms;
  }
  duplex.fileIndex.clear();
  QSet<int> used;
  for (int a = 0; a < atoms; ++a) {
    int best = -1;
    float nearest = 1e9f;
    for (int f = 0; f < atoms; ++f) {
      const PDBAtomRecord& r = duplex.pdb.atoms[f];
      const float d = dnaDistance(positions[a], FPoint3D(r.x + shift[0], r.y + shift[1], r.z + shift[2]));
      if (d < nearest) nearest = d, best = f;
    }
    ASSERT_LT(nearest, 2e-3f) << a;
    ASSERT_STREQ(duplex.Data()[a].symbol, qPrintable(duplex.pdb.atoms[best].element.trimmed())) << a;
    used.insert(best);
    duplex.fileIndex.append(best);
  }
  ASSERT_EQ(used.size(), atoms);
}

const QSet<QString> kSugarNames{"C1'", "C2'", "C3'", "C4'", "O4'"};

// The sugar step's working lists rebuilt from a finished record: the base ring
// atoms, the oxygens the phosphorus atoms took, and the bond graph of the
// crystal's definitions as the step sees it (the backbone's later bond
// completion also joins C2' and C4' to O3', 2.4 A away).
struct Linking {
  DnaAnalysis record;
  QSet<int> baseRingAtoms, phosphateOxygens;
  std::set<std::vector<int>> known;
  DnaSugarLinker linker;

  explicit Linking(Duplex& duplex)
      : record(WithDefinedBonds(duplex)),
        baseRingAtoms(BaseRingAtoms(record)),
        phosphateOxygens(PhosphateOxygens(record, duplex.Data())),
        linker(record, duplex.Data(), duplex.Count(), baseRingAtoms, phosphateOxygens, known, duplex.crystal.get()) {}
  static DnaAnalysis WithDefinedBonds(Duplex& duplex) {
    DnaAnalysis record = duplex.record;
    record.adjacency = dnaRingBondGraph(duplex.crystal.get(), duplex.Data(), duplex.Count());
    return record;
  }
  static QSet<int> BaseRingAtoms(const DnaAnalysis& record) {
    QSet<int> atoms;
    for (const QList<TRingGroup>& rings : record.baseRings)
      for (const TRingGroup& ring : rings) atoms += dnaRingAtomSet(ring);
    return atoms;
  }
  static QSet<int> PhosphateOxygens(const DnaAnalysis& record, const TAtom* atoms) {
    QSet<int> oxygens;
    for (int a = 0; a < record.atomRoles.size(); ++a)
      if (atoms[a].atomicNumber == 8 && record.atomRoles[a] == 1) oxygens.insert(a);
    return oxygens;
  }
};

struct RingCase {
  const char* file;
  int atoms, fives, sixes;
};

void ExpectRingSizes(const RingCase& c, bool withBonds) {
  SCOPED_TRACE(std::string(c.file) + (withBonds ? " with bonds" : " without bonds"));
  std::unique_ptr<TCrystal> crystal = Open(c.file);
  ASSERT_TRUE(crystal);
  ASSERT_EQ(crystal->ViewAtomCount(), c.atoms);
  const std::map<int, int> sizes = RingSizes(*crystal, withBonds);
  if (withBonds) EXPECT_GT(crystal->bondList.GetNumberOfBonds(), 0);
  std::map<int, int> expected;
  if (c.fives) expected[5] = c.fives;
  if (c.sixes) expected[6] = c.sixes;
  EXPECT_EQ(sizes, expected);
}

const RingCase kAdamantane{"adamantane.xyz", 26, 0, 4};

}  // namespace

// The rings are the relevant five- and six-rings (what a symmetrised SSSR gives):
// a fused pair never adds its outer ring, cubane's faces are too small and the
// skew six-cycles of its cage are sums of faces, adamantane keeps all four
// chairs though three would span its cycles.
TEST(DnaMolecules, RingSizesOfStandardMolecules) {
  const RingCase cases[] = {{"benzene.xyz", 12, 0, 1},    {"naphthalene.xyz", 18, 0, 2},
                            {"cubane.xyz", 16, 0, 0},     {"c60.xyz", 60, 12, 20},
                            {"porphine.xyz", 38, 4, 0},   {"bdna_cgcgaattcgcg.pdb", 486, 36, 24},
                            // One guanine six-ring and one sugar ring pulled open: perception loses each.
                            {"bdna_stretched_guanine.pdb", 486, 36, 23},
                            {"bdna_stretched_sugar.pdb", 486, 35, 24}};
  for (const RingCase& c : cases)
    for (bool withBonds : {true, false}) ExpectRingSizes(c, withBonds);
  ExpectRingSizes(kAdamantane, false);
}

// A carbon's C-H at 1.10 A must not bar its sp3 C-C at 1.54 A (beyond 1.32 x
// 1.10): the crystal's own bonds give adamantane its four chairs.
TEST(DnaMolecules, AdamantaneWithTheCrystalsBonds) { ExpectRingSizes(kAdamantane, true); }

TEST(DnaMolecules, DuplexStrandsSugarsBasesAndPairs) {
  Duplex duplex("bdna_cgcgaattcgcg.pdb");
  MatchFile(duplex, 486);
  {
    Traced trace("QUARVEL_DNA_PAIR_DEBUG");
    duplex.Analyse();
  }
  const DnaAnalysis& record = duplex.record;

  // Two backbones, one per chain: every sugar of a chain sits on its chain's component.
  EXPECT_EQ(record.componentCount, 2);

  // 24 sugars, one per nucleotide, each the five ring atoms of one residue.
  ASSERT_EQ(record.sugarAtomSets.size(), 24);
  ASSERT_EQ(duplex.crystal->furanoseGroups.size(), 24);
  QMap<QString, int> sugarOfResidue;
  QMap<QChar, QSet<int>> componentsOfChain;
  for (int s = 0; s < record.sugarAtomSets.size(); ++s) {
    const QList<int> atoms = ListOf(record.sugarAtomSets[s]);
    const QString residue = duplex.ResidueOf(atoms);
    ASSERT_FALSE(residue.isEmpty()) << s;
    EXPECT_EQ(duplex.NamesOf(atoms), kSugarNames) << residue.toStdString();
    EXPECT_FALSE(sugarOfResidue.contains(residue)) << residue.toStdString();
    sugarOfResidue[residue] = s;
    componentsOfChain[residue[0]].insert(record.sugarComponents[s]);
  }
  EXPECT_EQ(sugarOfResidue.size(), 24);
  ASSERT_EQ(componentsOfChain.size(), 2);
  EXPECT_EQ(componentsOfChain['A'].size(), 1);
  EXPECT_EQ(componentsOfChain['B'].size(), 1);
  EXPECT_NE(componentsOfChain['A'], componentsOfChain['B']);

  // 24 bases, named as their residues, with all their heavy atoms, on their own sugar.
  const QMap<QString, int> heavyAtoms{{"A", 10}, {"G", 11}, {"C", 8}, {"T", 9}};
  ASSERT_EQ(record.baseNames.size(), 24);
  ASSERT_EQ(duplex.crystal->baseGroups.size(), 24);
  QSet<QString> baseResidues;
  for (int b = 0; b < record.baseNames.size(); ++b) {
    const QList<int> atoms = ListOf(record.baseAtomSets[b]);
    const QString residue = duplex.ResidueOf(atoms);
    ASSERT_FALSE(residue.isEmpty()) << b;
    baseResidues.insert(residue);
    const QString letter = duplex.Letter(atoms[0]);
    EXPECT_EQ(record.baseNames[b], letter) << residue.toStdString();
    EXPECT_EQ(atoms.size(), heavyAtoms[letter]) << residue.toStdString();
    EXPECT_EQ(record.baseRings[b].size(), letter == "A" || letter == "G" ? 2 : 1) << residue.toStdString();
    EXPECT_EQ(record.baseSugars[b], sugarOfResidue.value(residue, -2)) << residue.toStdString();
    EXPECT_EQ(duplex.crystal->baseGroups[b].name, letter);
  }
  EXPECT_EQ(baseResidues.size(), 24);

  // 12 Watson-Crick pairs: residue k of one strand with 13 - k of the other.
  const QList<TDnaBasePairGroup>& pairs = duplex.crystal->basePairGroups;
  ASSERT_EQ(pairs.size(), 12);
  QSet<int> paired;
  for (const TDnaBasePairGroup& pair : pairs) {
    EXPECT_TRUE(pair.name == "A-T" || pair.name == "G-C") << pair.name.toStdString();
    const QString first = duplex.ResidueOf(pair.first.atoms), second = duplex.ResidueOf(pair.second.atoms);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first[0], second[0]);
    const int k = first.mid(1).toInt();
    EXPECT_EQ(second.mid(1).toInt(), 13 - k) << first.toStdString() << " " << second.toStdString();
    paired.insert(first[0] == 'A' ? k : 13 - k);
  }
  EXPECT_EQ(paired.size(), 12);
  // Chain A runs against chain B: the sugars pair against the second chain reversed.
  const QStringList summary = gLines.filter("dnaPairFuranosesByPhosphorusAnchors");
  ASSERT_EQ(summary.size(), 1) << gLines.join('\n').toStdString();
  EXPECT_TRUE(summary[0].contains(" chose reverse ")) << summary[0].toStdString();
  EXPECT_TRUE(summary[0].contains("watsonCrick= 12 ")) << summary[0].toStdString();
}

// Each phosphorus chain follows its strand residue by residue; a chain listed
// 5' to 3' is the one whose sugars take the C4'-C3' bond of the P-O-C-C-C-O-P
// path, and the two strands run in opposite directions along the helix.
TEST(DnaMolecules, DuplexPhosphorusChainsFollowTheStrands) {
  Duplex duplex("bdna_cgcgaattcgcg.pdb");
  MatchFile(duplex, 486);
  duplex.Analyse();
  const DnaAnalysis& record = duplex.record;
  const QList<QList<int>> chains = dnaPhosphorusStrands(record, duplex.Data());
  ASSERT_EQ(chains.size(), 2);

  Linking linking(duplex);
  DnaSugarLinker& linker = linking.linker;
  linker.findBackbonePaths(chains);
  linker.decideChainDirections(int(chains.size()));
  ASSERT_EQ(linker.forward().size(), 2);
  EXPECT_EQ(linker.paths().size(), 20);  // ten phosphate steps per strand

  QSet<QChar> strands;
  FPoint3D direction[2];
  for (int k = 0; k < 2; ++k) {
    const QList<int>& chain = chains[k];
    ASSERT_EQ(chain.size(), 11);
    const QChar strand = duplex.Residue(chain[0])[0];
    strands.insert(strand);
    const int step = duplex.File(chain[1]).resSeq - duplex.File(chain[0]).resSeq;
    ASSERT_TRUE(step == 1 || step == -1);
    for (int i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(duplex.File(chain[i]).name, "P");
      EXPECT_EQ(duplex.Residue(chain[i])[0], strand);
      EXPECT_EQ(duplex.File(chain[i]).resSeq, duplex.File(chain[0]).resSeq + step * i) << i;
    }
    EXPECT_EQ(linker.forward()[k], step == 1) << k;
    // From the 5' end to the 3' end.
    const FPoint3D first = record.atomPositions[step == 1 ? chain.first() : chain.last()];
    const FPoint3D last = record.atomPositions[step == 1 ? chain.last() : chain.first()];
    direction[k] = FPoint3D(last.x - first.x, last.y - first.y, last.z - first.z);
  }
  EXPECT_EQ(strands.size(), 2);
  const double along = double(direction[0].x) * direction[1].x + double(direction[0].y) * direction[1].y +
                       double(direction[0].z) * direction[1].z;
  EXPECT_LT(along, 0);
}

// N1-C2 of guanine A4 at 2.1 A: no bond, so perception loses its six-ring; the
// recovery around its sugar puts it back and the base is still a "G".
TEST(DnaMolecules, StretchedGuanineIsRecovered) {
  Duplex duplex("bdna_stretched_guanine.pdb");
  MatchFile(duplex, 486);
  {
    Traced trace("QUARVEL_DNA_RING_DEBUG");
    duplex.Analyse();
  }
  const DnaAnalysis& record = duplex.record;
  ASSERT_EQ(record.baseNames.size(), 24);
  const int n1 = duplex.AtomNamed("A4", "N1"), c2 = duplex.AtomNamed("A4", "C2");
  ASSERT_GE(n1, 0);
  int stretched = -1;
  for (int b = 0; b < record.baseAtomSets.size(); ++b)
    if (record.baseAtomSets[b].contains(n1)) stretched = b;
  ASSERT_GE(stretched, 0);
  EXPECT_EQ(record.baseNames[stretched], "G");
  EXPECT_EQ(duplex.ResidueOf(ListOf(record.baseAtomSets[stretched])), "A4");
  EXPECT_EQ(record.baseAtomSets[stretched].size(), 11);
  EXPECT_EQ(record.baseRings[stretched].size(), 2);
  // The ring perception's bond graph (not the analysis', which adds the recovered edge).
  EXPECT_FALSE(dnaRingBondGraph(duplex.crystal.get(), duplex.Data(), duplex.Count())[n1].contains(c2));

  int sugar = -1;
  for (int s = 0; s < record.sugarAtomSets.size(); ++s)
    if (duplex.ResidueOf(ListOf(record.sugarAtomSets[s])) == "A4") sugar = s;
  ASSERT_GE(sugar, 0);
  EXPECT_EQ(record.baseSugars[stretched], sugar);
  // Only A4's sugar lacks base rings, so only it runs the recovery, which finds one.
  const QStringList summaries = gLines.filter(QRegularExpression("^\\[DNA ring recovery\\] sugar=\\d+ accepted="));
  ASSERT_EQ(summaries.size(), 1) << gLines.join('\n').toStdString();
  EXPECT_TRUE(summaries[0].contains(QString("] sugar=%1 ").arg(sugar))) << summaries[0].toStdString();
  EXPECT_TRUE(summaries[0].contains(" recovered=1 ")) << summaries[0].toStdString();
}

// C2'-C3' of B7's sugar at 2.3 A: the ring perception loses that ring, but the
// analysis still finds one sugar per nucleotide, B7's with its five atoms.
TEST(DnaMolecules, StretchedSugarIsStillFound) {
  Duplex duplex("bdna_stretched_sugar.pdb");
  MatchFile(duplex, 486);
  duplex.Analyse();
  const DnaAnalysis& record = duplex.record;
  ASSERT_EQ(record.sugarAtomSets.size(), 24);
  QSet<QString> residues;
  for (const QSet<int>& sugar : record.sugarAtomSets) {
    const QString residue = duplex.ResidueOf(ListOf(sugar));
    residues.insert(residue);
    EXPECT_EQ(duplex.NamesOf(ListOf(sugar)), kSugarNames) << residue.toStdString();
  }
  EXPECT_EQ(residues.size(), 24);
  EXPECT_TRUE(residues.contains("B7"));
  EXPECT_EQ(record.baseNames.size(), 24);
}


// The 5'-end nucleotide of a strand has no phosphate of its own; its sugar
// reaches the backbone only through the O3' on C3'. C2' and C4' lie 2.4 A from
// that oxygen (1,3 across the C3' angle), which is C3''s link and not theirs:
// counted as theirs, three linked carbons would drop the sugar.
TEST(DnaMolecules, FivePrimeEndSugarHasOneLinkToAPhosphate) {
  Duplex duplex("bdna_cgcgaattcgcg.pdb");
  MatchFile(duplex, 486);
  duplex.Analyse();
  Linking linking(duplex);
  for (const char* residue : {"A1", "B1"}) {
    SCOPED_TRACE(residue);
    const int o3 = duplex.AtomNamed(residue, "O3'");
    ASSERT_TRUE(linking.phosphateOxygens.contains(o3));
    QSet<int> sugar;
    for (const QString& name : kSugarNames) sugar.insert(duplex.AtomNamed(residue, name));
    ASSERT_TRUE(duplex.record.sugarAtomSets.contains(sugar));
    const struct {
      const char* atom;
      bool nearOxygen, ownLink;
    } cases[] = {{"C3'", true, true}, {"C2'", true, false}, {"C4'", true, false}, {"C1'", false, false}};
    for (const auto& c : cases) {
      const int carbon = duplex.AtomNamed(residue, c.atom);
      EXPECT_EQ(linking.linker.carbonNearPhosphateOxygen(carbon), c.nearOxygen) << c.atom;
      EXPECT_EQ(linking.linker.ringCarbonLinkedToPhosphateOxygen(carbon, sugar), c.ownLink) << c.atom;
    }
  }
}
