// Diagnostic lines of the analysis, caught from Qt's debug stream.
#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>

#include "dna/DnaAnalysis.h"
#include "dna/DnaRings.h"
#include "dna/DnaTrace.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

// Qt takes its message handler as a plain function pointer, which can carry no state, so the
// caught lines have to live in a global that every fixture test empties first.
QStringList gLines;

void Catch(QtMsgType, const QMessageLogContext&, const QString& text) { gLines.append(text); }

// Each variable set by a test here has to be in this list: the fixture unsets these names before
// and after a test, and one left out would leak into the tests that follow.
const char* const kVariables[] = {"QUARVEL_DNA_PAIR_DEBUG", "QUARVEL_DNA_BACKBONE_DEBUG_ATOMS",
                                  "QUARVEL_DNA_RING_DEBUG", "QUARVEL_DNA_RING_DEBUG_ATOMS"};

class DnaTrace : public ::testing::Test {
 protected:
  // The variables go first, so that switches set in the calling shell can't add lines to an exact
  // comparison.
  void SetUp() override {
    for (const char* name : kVariables) qunsetenv(name);
    gLines.clear();
    previous = qInstallMessageHandler(Catch);
  }
  void TearDown() override {
    qInstallMessageHandler(previous);
    for (const char* name : kVariables) qunsetenv(name);
  }
  QtMessageHandler previous = nullptr;
};

// Phosphorus 0 with oxygens 1 .. 5 at 1.5, 1.6, 1.7, 1.8 and 1.9 A.
Molecule Phosphate() {
  // The directions are unit vectors, so the factor is the P-O distance itself: k = 0 gives 1.5 A
  // and k = 4 gives 1.9 A.
  Molecule m;
  m.Add(P, {0, 0, 0});
  const Vec directions[5] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
  for (int k = 0; k < 5; ++k) m.Add(O, (1.5 + 0.1 * k) * directions[k]);
  return m;
}

// The record is thrown away because these tests look only at what was printed. Ring perception
// runs inside the call too, so its messages are caught as well.
void Analyse(Molecule& m, TCrystalObject& object) {
  QList<TBondData> bonds;
  for (int k = 0; k < object.bondList.GetNumberOfBonds(); ++k) bonds.append(*object.bondList.GetBond(k));
  DnaAnalysis record;
  dnaBuildAnalysis(record, &object, m.Data(), m.Count(), bonds, dnaPerceiveRings(&object, m.Data(), m.Count()));
}

// Compared character by character, including the doubled spaces that come from QDebug putting a
// space after each streamed item. Ranks count from 0, so ranks 0 to 3 are the four accepted
// oxygens and rank 4, at 1.9 A, is the one left out.
const QStringList kBlock = {
    "[DnaBackboneDebug] phosphorus atom 0 no= 15 occ= 1 active= true candidate oxygens ( 5  within full list):",
    "[DnaBackboneDebug]   rank 0 oxygen atom 1 distance 1.5 no= 8 occ= 1 active= true (accepted)",
    "[DnaBackboneDebug]   rank 1 oxygen atom 2 distance 1.6 no= 8 occ= 1 active= true (accepted)",
    "[DnaBackboneDebug]   rank 2 oxygen atom 3 distance 1.7 no= 8 occ= 1 active= true (accepted)",
    "[DnaBackboneDebug]   rank 3 oxygen atom 4 distance 1.8 no= 8 occ= 1 active= true (accepted)",
    "[DnaBackboneDebug]   rank 4 oxygen atom 5 distance 1.9 no= 8 occ= 1 active= true (NOT accepted)",
};

}  // namespace

// A phosphate and a nucleoside together give both the backbone and the ring diagnostics something
// to report, so silence here comes from the switches.
TEST_F(DnaTrace, NothingWithoutTheVariables) {
  Molecule m = Phosphate();
  AddNucleoside(m, 'G', {10, 0, 0});
  TCrystalObject object;
  AddOrganicBonds(object);
  Analyse(m, object);
  EXPECT_TRUE(gLines.isEmpty()) << gLines.join('\n').toStdString();
}

TEST_F(DnaTrace, PairSwitchWarnsAboutTheFourNearestCap) {
  qputenv("QUARVEL_DNA_PAIR_DEBUG", "");
  Molecule m = Phosphate();
  TCrystalObject object;
  Analyse(m, object);
  // The two adjacent literals form one line; with the six of the block, seven lines are expected.
  QStringList expected{
      "[DnaPairDebug] phosphorus atom 0 has 5 oxygens within 2.55A -- the 4-nearest cap may have excluded a true "
      "backbone oxygen:"};
  expected += kBlock;
  EXPECT_EQ(gLines, expected);
}

// "0, 3,x": phosphorus 0 is listed (the x counts as 0 too); distances and states
// for the valid entries 0 and 3 only.
TEST_F(DnaTrace, BackboneAtomsListTheirBlockDistancesAndStates) {
  // The molecule has atoms 0 to 5, so 99 is out of range and gets no line.
  qputenv("QUARVEL_DNA_BACKBONE_DEBUG_ATOMS", "0, 3,x,99");
  Molecule m = Phosphate();
  TCrystalObject object;
  Analyse(m, object);
  QStringList expected = kBlock;
  // Atom 3 is the oxygen at 1.7 A. Atom 5 is absent from the adjacency of atom 0 because it was
  // the fifth oxygen.
  expected << "[DnaBackboneDebug] pairwise real 3D distances among debug atoms:"
           << "[DnaBackboneDebug]    0 <-> 3 distance 1.7"
           << "[DnaBackboneDebug] atom 0 no= 15 occ= 1 state= 0 active= true inBackboneAtoms= true component= 0 "
              "adjacency= QList(1, 2, 3, 4)"
           << "[DnaBackboneDebug] atom 3 no= 8 occ= 1 state= 0 active= true inBackboneAtoms= true component= 0 "
              "adjacency= QList(0)";
  EXPECT_EQ(gLines, expected);
}

TEST_F(DnaTrace, RingOwnershipOfTheListedAtoms) {
  Molecule m;
  const Nucleoside s = AddNucleoside(m, 'C');
  TCrystalObject object;
  AddOrganicBonds(object);
  qputenv("QUARVEL_DNA_RING_DEBUG", "1");
  Analyse(m, object);
  EXPECT_TRUE(gLines.isEmpty());  // no atoms listed
  // The first run printed nothing, so the list needs no clearing before the second.
  qputenv("QUARVEL_DNA_RING_DEBUG_ATOMS", QByteArray::number(s.baseRing[0]) + ";x 999");
  Analyse(m, object);
  QList<int> ring = s.baseRing;
  // The ownership line gives its atoms in ascending order, whatever order the ring was built in.
  std::sort(ring.begin(), ring.end());
  QStringList members;
  for (int a : ring) members << QString::number(a);
  // The ring recovery reports on the same switches; only the ownership lines count here.
  EXPECT_EQ(gLines.filter(QStringLiteral("[DNA ring ownership]")), QStringList{QStringLiteral("[DNA ring ownership] ring idx=0 size=6 atoms={%1} owner=0 "
                                               "ownerDistance=1.470")
                                    .arg(members.join(','))});
}

TEST(DnaTraceAtoms, OneParserForAtomLists) {
  const struct {
    const char* value;
    QSet<int> atoms;
  } cases[] = {{"5;6 7", {5, 6, 7}}, {"5,6,,7", {5, 6, 7}}, {" 3 , x;12", {3}}, {"-1 10 9", {9}}, {"", {}}};
  // With a count of 10 the valid indices are 0 to 9, so "-1 10 9" leaves only 9. Empty and
  // non-numeric entries are dropped.
  for (const auto& c : cases) EXPECT_EQ(dnaParseDebugAtoms(QString::fromLatin1(c.value), 10), c.atoms) << c.value;
}

TEST_F(DnaTrace, AtMostTenRankLinesPerPhosphorus) {
  qputenv("QUARVEL_DNA_BACKBONE_DEBUG_ATOMS", "0");
  Molecule m;
  m.Add(P, {0, 0, 0});
  // A 10 x 10 x 3 grid with 3 A spacing that starts at x = 3, clear of the phosphorus. The header
  // still counts all 300 oxygens; only the rank lines stop at ten.
  for (int k = 0; k < 300; ++k) m.Add(O, {3.0 + 3.0 * (k % 10), 3.0 * ((k / 10) % 10), 3.0 * (k / 100)});
  TCrystalObject object;
  Analyse(m, object);
  EXPECT_EQ(gLines.filter("rank").size(), 10);
  EXPECT_TRUE(gLines.first().endsWith("candidate oxygens ( 300  within full list):")) << gLines.first().toStdString();
}
