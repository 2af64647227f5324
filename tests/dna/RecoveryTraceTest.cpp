// The trace of the base ring recovery: switched by the environment, bounded
// per sugar, and without effect on the result.
#include <gtest/gtest.h>

#include <QStringList>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaRecovery.h"
#include "dna/DnaRecoveryTrace.h"
#include "dna/DnaTrace.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

// Shared by all the tests in this file: Capture appends to it and only the Environment constructor
// empties it, so a count covers the lines written since the latest Environment was made.
QStringList gLines;

// Qt takes a plain function pointer as message handler, which cannot carry state, hence the global
// list.
void Capture(QtMsgType, const QMessageLogContext&, const QString& message) { gLines << message; }

// Sets both switches and diverts Qt's messages for one scope. The destructor puts the previous
// handler back but unsets the variables instead of restoring earlier values. Let one scope end
// before opening the next, because the variables are shared by the whole process.
struct Environment {
  Environment(const char* debug, const char* atoms) {
    // A null pointer removes the variable, while "" leaves it set but empty; the tests need the
    // two cases apart.
    if (debug) qputenv("QUARVEL_DNA_RING_DEBUG", debug);
    else qunsetenv("QUARVEL_DNA_RING_DEBUG");
    if (atoms) qputenv("QUARVEL_DNA_RING_DEBUG_ATOMS", atoms);
    else qunsetenv("QUARVEL_DNA_RING_DEBUG_ATOMS");
    gLines.clear();
    previous = qInstallMessageHandler(Capture);
  }
  ~Environment() {
    qInstallMessageHandler(previous);
    qunsetenv("QUARVEL_DNA_RING_DEBUG");
    qunsetenv("QUARVEL_DNA_RING_DEBUG_ATOMS");
  }
  QtMessageHandler previous;
};

// Every atom gets an empty neighbour list, so the recovery finds no existing bond and has to work
// from distances.
DnaAnalysis RecordOf(const Molecule& m) {
  DnaAnalysis record;
  for (const TAtom& a : m.atoms) record.atomPositions.append(FPoint3D(a.x, a.y, a.z));
  record.adjacency = QList<QList<int>>(m.Count());
  record.atomRoles = QList<int>(m.Count(), 0);
  return record;
}

// A guanosine without base bonds, recovered; the rings found.
QList<QSet<int>> RecoverGuanine(Molecule& m, const Nucleoside& g) {
  // Built afresh on each call, because the recovery adds the edges of recovered rings to the
  // record; a reused one would make later runs differ from the quiet run.
  DnaAnalysis record = RecordOf(m);
  record.sugarAtomSets = {QSet<int>(g.sugar.begin(), g.sugar.end())};
  record.sugarAtoms = record.sugarAtomSets[0];
  QList<QSet<int>> sets;
  QList<TRingGroup> groups;
  QSet<int> atoms;
  dnaRecoverDistortedBaseRings(record, nullptr, m.Data(), m.Count(), sets, groups, atoms);
  return sets;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int Count(const QString& fragment) {
  int count = 0;
  for (const QString& line : gLines)
    if (line.contains(fragment)) ++count;
  return count;
}

}  // namespace

TEST(RecoveryTrace, TracedAtomsParseLeniently) {
  // Semicolon, comma and blank all separate. "x", the empty field, the negative -3 and 99999,
  // beyond the 100 atoms, are dropped, which leaves 5 and 7.
  EXPECT_EQ(dnaParseDebugAtoms("5;x, 7,,-3 99999", 100), (QSet<int>{5, 7}));
  EXPECT_EQ(dnaParseDebugAtoms("12, 40;41", 100), (QSet<int>{12, 40, 41}));
  EXPECT_TRUE(dnaParseDebugAtoms("", 100).isEmpty());
}

TEST(RecoveryTrace, LinesFollowTheSwitchesAndNeverChangeTheResult) {
  Molecule m;
  const Nucleoside g = AddNucleoside(m, 'G');
  QList<QSet<int>> quiet;
  {
    Environment off(nullptr, nullptr);
    quiet = RecoverGuanine(m, g);
    EXPECT_TRUE(gLines.isEmpty());
  }
  // The six-ring and the five-ring; no ring was known beforehand, so both are recovered.
  ASSERT_EQ(quiet.size(), 2);
  {
    Environment on("", nullptr);  // an empty value switches it on
    EXPECT_EQ(RecoverGuanine(m, g), quiet);
    ASSERT_FALSE(gLines.isEmpty());
    for (const QString& line : gLines) EXPECT_TRUE(line.startsWith("[DNA ring recovery] ")) << line.toStdString();
    EXPECT_EQ(Count("sugar=0 sugarAtoms={"), 1);
    EXPECT_EQ(Count("generatedCycles="), 1);
    EXPECT_EQ(Count("[DNA ring recovery] sugar=0 accepted="), 1);
    EXPECT_EQ(Count(" recovered=2 maxRecovered=2"), 1);
    EXPECT_EQ(Count("target"), 0);  // no traced atoms
  }
  {
    // Two neighbouring ring atoms: two lines for the single atoms, but one for the pair they form.
    const QByteArray targets = QByteArray::number(g.baseRing[1]) + ";" + QByteArray::number(g.baseRing[2]);
    Environment atoms("1", targets.constData());
    EXPECT_EQ(RecoverGuanine(m, g), quiet);
    EXPECT_EQ(Count("target global atom="), 2);
    EXPECT_EQ(Count("target global pair atoms="), 1);
    EXPECT_EQ(Count("target atom sugar=0 localDegree="), 2);
    EXPECT_EQ(Count(" relaxedEdge=yes"), 1);  // neighbours in the ring, 1.38 A apart
  }
}

TEST(RecoveryTrace, RejectedLinesStopAt120PerSugar) {
  Molecule m;
  const Nucleoside g = AddNucleoside(m, 'G');
  Environment on("1", nullptr);
  DnaAnalysis record = RecordOf(m);
  const QSet<int> bases;
  DnaRecoveryTrace trace(record, m.Data(), m.Count(), bases);
  DnaRecoverySugar sugar;
  sugar.index = 3;
  sugar.atoms = QSet<int>(g.sugar.begin(), g.sugar.end());
  const DnaRingKey key = dnaSortedRingKey(QSet<int>(g.baseRing.begin(), g.baseRing.end()));
  DnaRecoveryFigures figures;  // rejected before any figure: no ring order yet
  trace.sugarStart(sugar, {});
  for (int k = 0; k < 125; ++k) trace.dnaTraceRejectedCycle(sugar, "known-ring-key", key, figures);
  EXPECT_EQ(Count("rejected 6-cycle sugar=3 reason=known-ring-key"), 120);
  // The first captured line must already be a rejection, so this also expects nothing to be
  // written by the constructor or sugarStart.
  EXPECT_TRUE(gLines.first().contains(" ordered={none} nearestSugar=-1.000 nonPlanarity=-1.000 existingEdges=-1 "
                                      "longEdges=-1 veryLongEdges=-1 chemistry=not-evaluated edges=[]"))
      << gLines.first().toStdString();
  // A key of another size writes nothing; the next sugar counts anew.
  trace.dnaTraceRejectedCycle(sugar, "known-ring-key", {1, 2, 3, 4}, figures);
  trace.sugarStart(sugar, {});
  trace.dnaTraceRejectedCycle(sugar, "known-ring-key", key, figures);
  // The 120 earlier lines are still in the list, plus one after the restart; a limit carried over
  // would leave 120.
  EXPECT_EQ(Count("rejected 6-cycle sugar=3"), 121);

  DnaRecoveryCandidate candidate{2.5f, {g.baseRing[0], g.baseRing[1], g.baseRing[2], g.baseRing[3], g.baseRing[4]},
                                 true};
  // Accepted rings have their own limit: 85 calls give 80 lines, although a rejection was already
  // written since the last sugarStart.
  for (int k = 0; k < 85; ++k) trace.dnaTraceAcceptedNotAdded(sugar, "standalone-five-ring", candidate);
  EXPECT_EQ(Count("accepted 5-cycle not added sugar=3 reason=standalone-five-ring"), 80);
  EXPECT_EQ(Count("score=2.500 fused=yes"), 80);
}
