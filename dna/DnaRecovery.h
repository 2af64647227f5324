#pragma once
// Recovery of base rings that the bond search missed because a distorted
// structure stretched their bonds: for each sugar, the 5- and 6-cycles of the
// local graph of loose C and N atoms (dna/DnaRecoveryGraph.h) are screened for
// chemistry, planarity, edge lengths and closeness to the sugar, scored, and
// the best (two, a six-ring and its fused five-ring, for a sugar without any
// base ring nearby) become base rings with their edges added to the bond graph.

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "dna/DnaAnalysis.h"
#include "dna/DnaAnalysisTests.h"
#include "dna/DnaRecoveryGraph.h"

class DnaAtomGrid;

struct DnaRecoveryCandidate {
  float score = 0;
  QList<int> orderedAtoms;  // ring order
  bool fused = false;
};

// Figures of one screened cycle, -1 until computed (for the trace).
struct DnaRecoveryFigures {
  QList<int> ordered;  // empty until the ring order is known
  std::optional<DnaRingChemistry> chemistry;
  float nonPlanarity = -1, nearestSugar = -1, edgePenalty = 0, baseTerm = 0;
  int existingEdges = -1, longEdges = -1, veryLongEdges = -1, baseOverlap = 0;
};

// The base rings near one sugar and what they already make of a base.
struct DnaRecoverySugar {
  int index = -1;
  QSet<int> atoms;
  QList<int> nearbyRings;
  QList<float> nearbyDistances;
  QSet<int> nearbyRingAtoms;
  bool closeSingle = false, closeFused = false;
  int maxRecovered = 2;
  // What this sugar received.
  QSet<int> recoveredAtoms;
  QList<QSet<int>> recoveredRings;
};

class DnaRingRecovery {
 public:
  DnaRingRecovery(DnaAnalysis& record, TCrystalObject* owner, const TAtom* atoms, int n,
                  QList<QSet<int>>& baseRingSets, QList<TRingGroup>& baseRingGroups, QSet<int>& baseRingAtoms);
  ~DnaRingRecovery();

  void run();

  // Steps for one sugar; public for the trace and the tests.
  DnaRecoverySugar nearbyRingsOf(int sugarIndex) const;
  bool loosePatchRemains(const DnaRecoverySugar& sugar) const;
  // The cheapest ring order of a local cycle (smallest atom first), or empty.
  QList<int> orderCycle(const DnaRecoveryGraph& graph, const DnaRingKey& key) const;
  // Empty when the cycle becomes a candidate, else the rejection reason.
  QString screen(const DnaRecoverySugar& sugar, const DnaRecoveryGraph& graph, const DnaRingKey& key,
                 DnaRecoveryCandidate& candidate, DnaRecoveryFigures& figures) const;
  // Six-rings first, then by score, then by ring key.
  static void rank(QList<DnaRecoveryCandidate>& candidates);
  // Empty when the candidate may be taken, else the refusal reason.
  QString refusal(const DnaRecoverySugar& sugar, const DnaRecoveryCandidate& candidate) const;
  void take(DnaRecoverySugar& sugar, const DnaRecoveryCandidate& candidate);

  std::set<DnaRingKey> knownRingKeys;
  QSet<int> claimedAtoms;
  // Called with every rejection or refusal and its reason, when set.
  std::function<void(const DnaRecoverySugar&, const QList<int>&, const QString&)> onReject;

 private:
  bool fusedWith(const QSet<int>& ring, const QSet<int>& other, float* penalty = nullptr) const;
  DnaRingChemistry chemistry(const QSet<int>& ring) const;
  void noteRing(const QSet<int>& ring);

  DnaAnalysis& record;
  TCrystalObject* owner;
  const TAtom* atoms;
  int n;
  QList<QSet<int>>& baseRingSets;
  QList<TRingGroup>& baseRingGroups;
  QSet<int>& baseRingAtoms;
  std::unique_ptr<DnaRecoveryAtoms> loose;
  std::unique_ptr<DnaAtomGrid> chemistryGrid;
  // Per base ring, its centroid and the largest member distance from it.
  QList<FPoint3D> ringCentres;
  QList<float> ringReaches;
};

void dnaRecoverDistortedBaseRings(DnaAnalysis& record, TCrystalObject* owner, const TAtom* atoms, int n,
                                  QList<QSet<int>>& baseRingSets, QList<TRingGroup>& baseRingGroups,
                                  QSet<int>& baseRingAtoms);
