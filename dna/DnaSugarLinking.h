#pragma once
// Sugars settled from the phosphate backbone outwards: the three-carbon path
// between every two consecutive phosphorus atoms, the chain direction that the
// known sugar rings on those paths give, the sugars the ring perception missed
// completed around each path's ring bond, and finally the sugars that sit on
// the backbone (one per phosphate step when there are two chains).
//
// A sugar ring's identity is its sorted atom set, never a hash of it, so two
// different rings can never be mistaken for one another. Every search over
// atoms runs on a cell list and visits candidates in ascending atom index.

#include <QHash>
#include <QList>
#include <QSet>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "dna/DnaAnalysis.h"

class DnaAtomGrid;

// Min(a, b) in the high 32 bits, max(a, b) in the low: the same for both orders.
uint64_t DnaAtomPairKey(int a, int b);

// The carbons C1, C2, C3 of one P-O-C-C-C-O-P path between chain[position]
// and chain[position + 1].
struct DnaBackbonePath {
  int pathCarbons[3] = {-1, -1, -1};
  int chain = 0;
  int position = 0;
};

// The working lists of one call, shared by its operations.
class DnaSugarLinker {
 public:
  DnaSugarLinker(DnaAnalysis& record, const TAtom* atoms, int n, const QSet<int>& baseRingAtoms,
                 const QSet<int>& phosphateOxygens, std::set<std::vector<int>>& knownSugarRings,
                 TCrystalObject* owner);
  ~DnaSugarLinker();

  // Up to 4 oxygens of a phosphorus (bonded or within 2.55 A), nearest first.
  QList<int> phosphateOxygensOf(int p) const;
  // Up to 8 carbons k with a plausible C-C bond to c, not in the exclusion set
  // nor a base ring atom, nearest first.
  QList<int> backboneCarbonNeighbours(int c, const QSet<int>& excluded) const;
  bool carbonNearPhosphateOxygen(int a) const;
  // A ring carbon's own link to a phosphate oxygen: bonded to it, or within
  // 2.45 A of one that no other ring atom is bonded to. C2' and C4' lie about
  // 2.4 A from the O3' on C3'; that contact is C3''s link, not theirs, or the
  // 5'-end sugar of every strand would count three links and be dropped.
  bool ringCarbonLinkedToPhosphateOxygen(int c, const QSet<int>& sugar) const;
  // Smallest distance from atom a to a member of the set; 10000 when empty.
  float nearestSugarAtomDistance(const QSet<int>& sugar, int a) const;
  // Builds the best furanose ring around ring carbons a-b (x is the path's
  // third carbon), unless every candidate ring is already known.
  void completeSugarRingFromBackbone(int a, int b, int x);

  // Step 1 to 3: paths, chain directions and ring bonds.
  void findBackbonePaths(const QList<QList<int>>& chains);
  void decideChainDirections(int chainCount);

  const QList<DnaBackbonePath>& paths() const { return backbonePaths; }
  const QList<bool>& forward() const { return chainForward; }
  const QSet<int>& pathCarbons() const { return backboneCarbons; }
  const QSet<uint64_t>& bonds() const { return ringBonds; }

  // Step 4 to 6, returning the kept sugars' indices into sugarAtomSets.
  QList<int> completeAndKeepSugars(const QList<QList<int>>& chains);

 private:
  QList<int> nearestFirst(QList<int> ascending, const FPoint3D& centre, int cut) const;
  QList<int> aroundAtom(const DnaAnalysis& r, const DnaAtomGrid& grid, int a, float radius, int z) const;
  bool onBackbone(const QSet<int>& sugar) const;
  int pathCarbonCount(const QSet<int>& sugar, uint64_t* pair = nullptr) const;
  // near: the accepted sugars near p, in accepted order.
  void addChainEndSugar(const QList<int>& near, const QHash<int, FPoint3D>& centres, QSet<int>& chosen, int p) const;

  DnaAnalysis& record;
  const TAtom* atoms;
  int n;
  const QSet<int>& baseRingAtoms;
  const QSet<int>& phosphateOxygens;
  std::set<std::vector<int>>& knownSugarRings;
  TCrystalObject* owner;
  std::unique_ptr<DnaAtomGrid> oxygens, carbons, nitrogens, phosphateOxygenGrid;

  QList<DnaBackbonePath> backbonePaths;
  QSet<int> backboneCarbons;
  QList<bool> chainForward;
  QSet<uint64_t> ringBonds;
};

// The whole step: afterwards the record's sugar lists hold the kept sugars, the
// rings built here stay in `rings` and in knownSugarRings, the roles of the
// former sugar atoms are reset, and the two callbacks run in order (sugar roles,
// then the drop of base rings touching sugars).
void dnaLinkSugarsAlongBackbone(DnaAnalysis& record, const TAtom* atoms, int n, const QSet<int>& baseRingAtoms,
                                const QSet<int>& phosphateOxygens, std::set<std::vector<int>>& knownSugarRings,
                                TCrystalObject* owner, const std::function<void()>& markSugarRoles,
                                const std::function<void()>& dropBaseRingsTouchingSugars);
