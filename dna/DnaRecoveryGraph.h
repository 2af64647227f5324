#pragma once
// The search space for base rings that a distorted structure left without
// bonds: around one sugar, the loose carbon and nitrogen atoms are weighted by
// closeness, the weights grown along plausible base edges, the atoms grouped in
// connected patches, at most 36 picked, joined by plausible base edges into a
// local graph, and its 5- and 6-cycles enumerated once per atom set.
//
// Every order that the weights or scores leave open is fixed by atom index (or
// by the smallest atom of a patch), so the same structure always gives the same
// candidates.

#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <set>
#include <vector>

#include "dna/DnaAnalysis.h"

class DnaAtomGrid;

using DnaRingKey = std::vector<int>;  // ascending atom indices
DnaRingKey dnaSortedRingKey(const QSet<int>& ring);

struct DnaQueuedAtom {
  int atom = -1;
  int depth = 0;
};

struct DnaRecoveryComponent {
  float score = 0;
  QList<int> atoms;
};

// Usable C or N, role unassigned (or beyond the role list), not a sugar atom.
bool dnaRecoveryEligible(const DnaAnalysis& record, const TAtom* atoms, int n, int a);

// The loose atoms of one call, on a cell list reaching 10.5 A.
class DnaRecoveryAtoms {
 public:
  DnaRecoveryAtoms(const DnaAnalysis& record, const TAtom* atoms, int n);
  ~DnaRecoveryAtoms();
  const DnaAtomGrid& grid() const { return *cells; }
  bool eligible(int a) const { return a >= 0 && a < n && flags[size_t(a)]; }
  // Eligible atoms within radius of atom a, and those bonded to it, ascending.
  QList<int> around(int a, float radius) const;

  const DnaAnalysis& record;
  const TAtom* atoms;
  const int n;

 private:
  std::vector<char> flags;
  DnaAtomGrid* cells;
};

class DnaRecoveryGraph {
 public:
  DnaRecoveryGraph(const DnaRecoveryAtoms& loose, const QSet<int>& sugar, const QSet<int>& nearbyRingAtoms);

  // Offers an atom with a weight; an eligible atom keeps the smaller weight and
  // is queued again (depth 0) whenever its weight drops.
  void dnaSeedRecoveryWeight(int atom, float weight);
  float weightOf(int atom) const { return weights.value(atom, 10000.0f); }

  // The whole build: candidates, seeds, expansion, patches, selection, local
  // graph. False when fewer than 5 atoms are selected (no cycles then).
  bool build();
  // Every distinct 5- or 6-cycle of the local graph, at most 5001.
  void enumerateCycles();

  // Steps of build(), public for the trace and the tests.
  void collectCandidates();
  void expand();
  void findPatches();
  void selectFromPatches();
  void fillFromCandidates();
  void connect();

  QList<DnaWeightedAtom> candidates;  // closest first
  QHash<int, float> weights;
  QList<DnaQueuedAtom> queue;
  QList<DnaRecoveryComponent> patches;  // best first
  QList<int> selected;                  // local index = position
  QHash<int, int> localIndex;
  QList<QList<int>> local;              // neighbours by local index, ascending
  std::set<DnaRingKey> cycles;          // ascending key order

 private:
  const DnaRecoveryAtoms& loose;
  const QSet<int>& sugar;
  const QSet<int>& nearbyRingAtoms;
};
