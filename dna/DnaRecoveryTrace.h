#pragma once
// The optional trace of the base ring recovery on Qt's debug stream, switched
// on by QUARVEL_DNA_RING_DEBUG (any value, empty included); the atoms named in
// QUARVEL_DNA_RING_DEBUG_ATOMS get their neighbourhood reported in detail.
// Every line starts with "[DNA ring recovery]"; per sugar at most 120 rejected
// cycles, 80 accepted-but-not-added candidates and 80 plausible-edge lines.
// Tracing never changes a result.

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "dna/DnaRecovery.h"

class DnaRecoveryTrace {
 public:
  DnaRecoveryTrace(const DnaAnalysis& record, const TAtom* atoms, int n, const QSet<int>& baseRingAtoms);
  ~DnaRecoveryTrace();

  bool on = false;
  QSet<int> targets;

  void callStart() const;
  void sugarStart(const DnaRecoverySugar& sugar, const QList<QSet<int>>& baseRingSets);
  void skipped(const DnaRecoverySugar& sugar) const;
  void continuing(const DnaRecoverySugar& sugar) const;
  void graphBuilt(const DnaRecoverySugar& sugar, const DnaRecoveryGraph& graph);
  void cyclesFound(const DnaRecoverySugar& sugar, const DnaRecoveryGraph& graph) const;
  void dnaTraceRejectedCycle(const DnaRecoverySugar& sugar, const QString& reason, const DnaRingKey& key,
                             const DnaRecoveryFigures& figures);
  void dnaTraceAcceptedNotAdded(const DnaRecoverySugar& sugar, const QString& reason,
                                const DnaRecoveryCandidate& candidate);
  void summary(const DnaRecoverySugar& sugar, int accepted) const;
  QString dnaDescribeRecoveryAtom(int atom) const;

 private:
  float nearestToSugar(int atom) const;
  bool relaxedEdge(int a, int b) const;

  const DnaAnalysis& record;
  const TAtom* atoms;
  int n;
  const QSet<int>& baseRingAtoms;
  const DnaRecoveryGraph* graph = nullptr;  // the current sugar's, once built
  QList<int> sugarList;
  int rejectedLines = 0, acceptedLines = 0, edgeLines = 0;
};

// "a,b,c" of the atoms in ascending order.
QString dnaJoinSortedAtoms(const QSet<int>& atoms);
