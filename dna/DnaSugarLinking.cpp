/*
 * Settles which sugar rings belong to the backbone, working outwards from the phosphorus atoms.
 * dnaLinkSugarsAlongBackbone drives one DnaSugarLinker: findBackbonePaths collects the carbon
 * paths, decideChainDirections turns them into a direction for each chain and a ring bond for each
 * path, and completeAndKeepSugars builds missing rings and returns the indices to keep. The calls
 * must run in that order, since each reads what the one before left in the linker. The linker
 * works on the caller's record and ring set by reference, so a ring built here shows up in both at
 * once. The record's sugar lists are cut down to the kept sugars only at the end.
 */
#include "dna/DnaSugarLinking.h"

#include <algorithm>
#include <cmath>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"
#include "dna/DnaStrands.h"

uint64_t DnaAtomPairKey(int a, int b) {
  // Atoms 7 and 3 give low 3 and high 7 in either order, so a bond can be looked up without
  // knowing which end came first.
  const uint32_t low = uint32_t(std::min(a, b)), high = uint32_t(std::max(a, b));
  return (uint64_t(low) << 32) | uint64_t(high);
}

namespace {

QList<int> UsableOf(const TAtom* atoms, int n, int z) {
  QList<int> found;
  for (int a = 0; a < n; ++a)
    if (atoms[a].atomicNumber == z && dnaUsableAtom(atoms[a])) found.append(a);
  return found;
}

bool Bonded(const DnaAnalysis& record, int a, int b) {
  // Only a's own list is read, so the answer relies on a bond being entered at both of its atoms.
  // An index outside the adjacency list counts as not bonded.
  return a >= 0 && a < record.adjacency.size() && record.adjacency[a].contains(b);
}

float Distance(const DnaAnalysis& record, int a, int b) {
  return dnaDistance(record.atomPositions[a], record.atomPositions[b]);
}

FPoint3D Midpoint(const FPoint3D& a, const FPoint3D& b) {
  return FPoint3D(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
}

// A QSet has no fixed iteration order; sorting gives equal sets equal vectors, which is what the
// lookup in knownSugarRings compares.
std::vector<int> SortedSet(const QSet<int>& set) {
  std::vector<int> members(set.begin(), set.end());
  std::sort(members.begin(), members.end());
  return members;
}

}  // namespace

DnaSugarLinker::DnaSugarLinker(DnaAnalysis& record, const TAtom* atoms, int n, const QSet<int>& baseRingAtoms,
                               const QSet<int>& phosphateOxygens, std::set<std::vector<int>>& knownSugarRings,
                               TCrystalObject* owner)
    : record(record),
      atoms(atoms),
      n(n),
      baseRingAtoms(baseRingAtoms),
      phosphateOxygens(phosphateOxygens),
      knownSugarRings(knownSugarRings),
      owner(owner) {
  // Reaches: 4.85 A and 5.6 A from a ring-bond midpoint, 2.25 A for the
  // nitrogen term, 3.35 A for the phosphate contact.
  oxygens = std::make_unique<DnaAtomGrid>(record.atomPositions, UsableOf(atoms, n, 8), 4.85f);
  // No search in this class asks a grid for more than the reach it was built with. The carbon grid
  // serves 2.45, 2.8 and 2.85 A as well as 5.6 A; keep the two in step when a radius changes.
  carbons = std::make_unique<DnaAtomGrid>(record.atomPositions, UsableOf(atoms, n, 6), 5.6f);
  nitrogens = std::make_unique<DnaAtomGrid>(record.atomPositions, UsableOf(atoms, n, 7), 2.25f);
  phosphateOxygenGrid = std::make_unique<DnaAtomGrid>(record.atomPositions, dnaSetToList(phosphateOxygens), 3.35f);
}

// Defined here because the header only forward-declares DnaAtomGrid, and unique_ptr needs the
// complete type to delete it.
DnaSugarLinker::~DnaSugarLinker() = default;

// Sorted by distance alone; the stable sort keeps ascending index among equals.
QList<int> DnaSugarLinker::nearestFirst(QList<int> ascending, const FPoint3D& centre, int cut) const {
  std::vector<DnaWeightedAtom> weighted;
  for (int a : ascending) weighted.push_back({dnaDistance(centre, record.atomPositions[a]), a});
  std::stable_sort(weighted.begin(), weighted.end(),
                   [](const DnaWeightedAtom& x, const DnaWeightedAtom& y) { return x.value < y.value; });
  QList<int> result;
  for (const DnaWeightedAtom& w : weighted) {
    if (result.size() >= cut) break;
    result.append(w.atom);
  }
  return result;
}

// Usable atoms of element z bonded to a or within radius of it, ascending.
QList<int> DnaSugarLinker::aroundAtom(const DnaAnalysis& r, const DnaAtomGrid& grid, int a, float radius,
                                      int z) const {
  QList<int> found = grid.WithinOf(a, radius);
  // Bonded atoms that the grid did not return are added whatever their length, so a stretched bond
  // is not lost.
  if (a < r.adjacency.size())
    for (int j : r.adjacency[a])
      if (j >= 0 && j < n && j != a && atoms[j].atomicNumber == z && dnaUsableAtom(atoms[j]) && !found.contains(j))
        found.append(j);
  // The bonded atoms were appended out of order; nearestFirst needs ascending input to break ties
  // by index.
  std::sort(found.begin(), found.end());
  return found;
}

QList<int> DnaSugarLinker::phosphateOxygensOf(int p) const {
  return nearestFirst(aroundAtom(record, *oxygens, p, 2.55f, 8), record.atomPositions[p], 4);
}

QList<int> DnaSugarLinker::backboneCarbonNeighbours(int c, const QSet<int>& excluded) const {
  QList<int> candidates;
  for (int k : aroundAtom(record, *carbons, c, 2.8f, 6))
    if (k != c && !excluded.contains(k) && !baseRingAtoms.contains(k) &&
        dnaPlausibleCOBond(atoms, record, record.adjacency, c, k))
      candidates.append(k);
  // The cut comes after the filters, so base ring atoms and implausible bonds do not use up any of
  // the 8 places.
  return nearestFirst(candidates, record.atomPositions[c], 8);
}

bool DnaSugarLinker::carbonNearPhosphateOxygen(int a) const {
  if (a < 0 || a >= n || atoms[a].atomicNumber != 6) return false;
  // Nearness is enough without a bond, and the loop below accepts a bond longer than 2.45 A.
  if (!phosphateOxygenGrid->WithinOf(a, 2.45f).isEmpty()) return true;
  if (a < record.adjacency.size())
    for (int g : record.adjacency[a])
      if (phosphateOxygens.contains(g)) return true;
  return false;
}

bool DnaSugarLinker::ringCarbonLinkedToPhosphateOxygen(int c, const QSet<int>& sugar) const {
  if (c < 0 || c >= n || atoms[c].atomicNumber != 6) return false;
  if (c < record.adjacency.size())
    for (int g : record.adjacency[c])
      if (phosphateOxygens.contains(g)) return true;
  for (int g : phosphateOxygenGrid->WithinOf(c, 2.45f)) {
    bool another = false;
    // value() gives an empty list for an oxygen beyond the end of the adjacency list; it then has
    // no other ring neighbour and counts as a link.
    for (int m : record.adjacency.value(g))
      if (m != c && sugar.contains(m)) another = true;
    if (!another) return true;
  }
  return false;
}

float DnaSugarLinker::nearestSugarAtomDistance(const QSet<int>& sugar, int a) const {
  float best = 10000.0f;
  for (int m : sugar) best = std::min(best, Distance(record, a, m));
  return best;
}

// For each step between neighbouring phosphorus atoms, tries the routes P-O-C-C-C-O-P and keeps
// the shortest one. The cuts bound the nested loops to 4 x 6 x 8 x 8 x 4 = 6144 routes a step. A
// step without a complete route adds nothing.
void DnaSugarLinker::findBackbonePaths(const QList<QList<int>>& chains) {
  QSet<QString> pathKeys;
  for (int k = 0; k < std::min<int>(2, int(chains.size())); ++k) {
    const QList<int>& chain = chains[k];
    for (int i = 0; i + 1 < chain.size(); ++i) {
      const int pa = chain[i], pb = chain[i + 1];
      const QList<int> oa = phosphateOxygensOf(pa), ob = phosphateOxygensOf(pb);
      // An empty ob needs no test of its own: the innermost loop then never runs and path[0] stays
      // -1.
      if (oa.isEmpty()) continue;
      float best = 1000000.0f;
      int path[3] = {-1, -1, -1};
      for (int o1 : oa) {
        QList<int> first;
        for (int c : aroundAtom(record, *carbons, o1, 2.45f, 6))
          if (!baseRingAtoms.contains(c)) first.append(c);
        first = nearestFirst(first, record.atomPositions[o1], 6);
        // The exclusion sets grow along the path, so it cannot turn back onto a carbon it has
        // already used.
        for (int c1 : first)
          for (int c2 : backboneCarbonNeighbours(c1, {c1}))
            for (int c3 : backboneCarbonNeighbours(c2, {c1, c2}))
              for (int o2 : ob) {
                if (!Bonded(record, c3, o2) && Distance(record, c3, o2) > 2.45f) continue;
                // Typical bond lengths add up to about 1.6 + 1.4 + 1.5 + 1.5 + 1.4 + 1.6 = 9.0 A;
                // a route through a wrong contact comes out longer.
                const float total = Distance(record, pa, o1) + Distance(record, o1, c1) + Distance(record, c1, c2) +
                                    Distance(record, c2, c3) + Distance(record, c3, o2) + Distance(record, o2, pb);
                if (total < best) {
                  best = total;
                  path[0] = c1, path[1] = c2, path[2] = c3;
                }
              }
      }
      if (path[0] < 0) continue;
      // Only the key uses a sorted copy. The path keeps its running order, because
      // decideChainDirections tells C1-C2 from C2-C3 by position.
      int sorted[3] = {path[0], path[1], path[2]};
      std::sort(sorted, sorted + 3);
      const QString key = QString("%1:%2:%3:%4:%5").arg(k).arg(i).arg(sorted[0]).arg(sorted[1]).arg(sorted[2]);
      if (!pathKeys.contains(key)) {
        pathKeys.insert(key);
        backbonePaths.append(DnaBackbonePath{{path[0], path[1], path[2]}, k, i});
      }
      for (int c : path) backboneCarbons.insert(c);
    }
  }
}

int DnaSugarLinker::pathCarbonCount(const QSet<int>& sugar, uint64_t* pair) const {
  QList<int> found;
  for (int m : dnaSetToList(sugar))
    if (atoms[m].atomicNumber == 6 && backboneCarbons.contains(m)) found.append(m);
  // The pair is written only for exactly two carbons, otherwise the caller's value stays. Callers
  // start it at 0, which no two different atoms can produce.
  if (pair && found.size() == 2) *pair = DnaAtomPairKey(found[0], found[1]);
  return int(found.size());
}

// Each sugar holding two neighbouring path carbons votes for the side of the path its ring lies
// on. Side 1 means the ring holds C2-C3 and C1 is outside it, as C5' is, so the chain runs from 5'
// to 3' and counts as forward.
void DnaSugarLinker::decideChainDirections(int chainCount) {
  chainForward = QList<bool>(std::min(2, chainCount), false);
  for (int k = 0; k < chainForward.size(); ++k) {
    float score[2] = {0, 0};
    for (const QSet<int>& sugar : record.sugarAtomSets) {
      uint64_t key = 0;
      if (pathCarbonCount(sugar, &key) != 2) continue;
      const FPoint3D centre = dnaCentroidOfAtoms(record, sugar);
      for (const DnaBackbonePath& path : backbonePaths) {
        if (path.chain != k) continue;
        const int* c = path.pathCarbons;
        int side;
        if (key == DnaAtomPairKey(c[0], c[1])) side = 0;
        else if (key == DnaAtomPairKey(c[1], c[2])) side = 1;
        else continue;
        const float e = dnaDistance(dnaCentroidOfAtoms(record, {c[0], c[1], c[2]}), centre);
        // Nearer sugars weigh more: 1.25 A apart adds 0.5, 4.25 A adds 0.2. The 0.75 keeps the
        // vote finite at distance zero.
        if (e <= 5.0f) score[side] += 1.0f / (e + 0.75f);
      }
    }
    // Equal scores, also none at all, leave the chain not forward.
    chainForward[k] = score[1] > score[0];
  }
  // Every path gets a ring bond, also one without a known sugar, so the votes of a few sugars
  // settle the whole chain. chainCount must cover the chains given to findBackbonePaths, because
  // path.chain indexes chainForward.
  for (const DnaBackbonePath& path : backbonePaths) {
    const int* c = path.pathCarbons;
    ringBonds.insert(chainForward[path.chain] ? DnaAtomPairKey(c[1], c[2]) : DnaAtomPairKey(c[0], c[1]));
  }
}

// Combines the bond a-b with one oxygen and two carbons near its midpoint and keeps the ring with
// the lowest score. The cuts of 8 oxygens and 12 carbons leave at most 8 x 66 = 528 rings to try.
// When none passes, the record is unchanged.
void DnaSugarLinker::completeSugarRingFromBackbone(int a, int b, int x) {
  if (a < 0 || a >= n || b < 0 || b >= n) return;
  const FPoint3D middle = Midpoint(record.atomPositions[a], record.atomPositions[b]);
  QList<int> oxygenCandidates, carbonCandidates;
  for (int o : oxygens->Within(middle, 4.85f))
    if (!phosphateOxygens.contains(o)) oxygenCandidates.append(o);
  for (int c : carbons->Within(middle, 5.6f))
    if (c != x && c != a && c != b && !baseRingAtoms.contains(c) && !backboneCarbons.contains(c))
      carbonCandidates.append(c);
  oxygenCandidates = nearestFirst(oxygenCandidates, middle, 8);
  carbonCandidates = nearestFirst(carbonCandidates, middle, 12);

  float best = 1000000.0f;
  QSet<int> kept;
  QList<int> keptOrder;
  for (int o : oxygenCandidates)
    for (int u = 0; u < carbonCandidates.size(); ++u)
      for (int w = u + 1; w < carbonCandidates.size(); ++w) {
        const int cu = carbonCandidates[u], cw = carbonCandidates[w];
        const QSet<int> ring{a, b, o, cu, cw};
        // A repeated atom collapses in the set, so a size below 5 shows that the five were not
        // distinct.
        if (ring.size() != 5 || knownSugarRings.count(SortedSet(ring))) continue;
        const QList<int> order = dnaOrderFuranoseRing(atoms, record, record.adjacency, ring);
        if (order.size() != 5) continue;
        const int ia = int(order.indexOf(a)), ib = int(order.indexOf(b));
        // a and b must be neighbours in ring order, also across the wrap: positions 0 and 4 give
        // (0 - 4 + 5) % 5 = 1 and pass, positions 0 and 2 give 3 and 2 and fail.
        if ((ia - ib + 5) % 5 != 1 && (ib - ia + 5) % 5 != 1) continue;
        if (pathCarbonCount(ring) != 2) continue;
        const TRingGroup group = dnaMakeRingGroup(atoms, record, order, owner);
        // Written as a negated <= so that a planarity that is not a number is refused too.
        if (group.atoms.size() != 5 || !(group.planarity <= 2.15f)) continue;
        float deviation = 0;
        int unbonded = 0, oxygenEdges = 0;
        bool tooLong = false;
        for (int k = 0; k < 5 && !tooLong; ++k) {
          const int p = order[k], q = order[(k + 1) % 5];
          const bool oxygenEdge = atoms[p].atomicNumber == 8 || atoms[q].atomicNumber == 8;
          const float d = Distance(record, p, q);
          // Deviation is measured from usual single-bond lengths, 1.43 A for C-O and 1.53 A for
          // C-C.
          deviation += std::fabs(d - (oxygenEdge ? 1.43f : 1.53f));
          if (!Bonded(record, p, q)) ++unbonded;
          if (d > (oxygenEdge ? 2.45f : 2.65f)) tooLong = true;
          if (oxygenEdge) ++oxygenEdges;
        }
        // One oxygen in a five-membered ring touches exactly two edges. The count is complete only
        // when no edge was too long, since that ends the loop early.
        if (tooLong || oxygenEdges != 2) continue;
        // A carbon carrying a nitrogen is most likely C1' with its base.
        float nitrogenTerm = 1.75f;
        for (int m : order) {
          // a and b lie on the phosphate path and cannot be C1', so a nitrogen near them says
          // nothing.
          if (m == a || m == b || atoms[m].atomicNumber != 6) continue;
          if (!aroundAtom(record, *nitrogens, m, 2.25f, 7).isEmpty()) {
            nitrogenTerm = -1.25f;
            break;
          }
        }
        // Lower is better. Planarity 0.3, deviation 0.1, no missing bond, a nitrogen and distances
        // summing to 6 A give 0.42 + 0.1 - 1.25 + 0.3 = -0.43. The nitrogen is worth 3 points,
        // more than all five edges lacking a bond (1.75).
        const float score = 1.4f * group.planarity + deviation + 0.35f * float(unbonded) + nitrogenTerm +
                            0.05f * (dnaDistance(record.atomPositions[o], middle) +
                                     dnaDistance(record.atomPositions[cu], middle) +
                                     dnaDistance(record.atomPositions[cw], middle));
        if (score < best) {
          best = score;
          kept = ring;
          keptOrder = order;
        }
      }
  if (kept.isEmpty()) return;
  TRingGroup group = dnaMakeRingGroup(atoms, record, keptOrder, owner);
  group.color = TRGBColor{1.0f, 1.0f, 0.0f};
  group.alpha = 1.0f;
  record.rings.append(group);
  // sugarAtomSets and sugarRings must grow together, because one index is used for both.
  // Registering the sorted set below stops a later path from building the same ring again.
  record.sugarAtomSets.append(kept);
  record.sugarRings.append(group);
  record.sugarAtoms.unite(kept);
  knownSugarRings.insert(SortedSet(kept));
}

bool DnaSugarLinker::onBackbone(const QSet<int>& sugar) const {
  if (sugar.intersects(phosphateOxygens)) return false;
  uint64_t pair = 0;
  const int m = pathCarbonCount(sugar, &pair);
  // A single path carbon passes here. Two must form a bond picked by decideChainDirections, which
  // drops rings closed on the wrong side of a path.
  if (m > 2 || (m == 2 && !ringBonds.contains(pair))) return false;
  const QList<int> members = dnaSetToList(sugar);
  auto freeCarbon = [&](int g) {
    return atoms[g].atomicNumber == 6 && dnaUsableAtom(atoms[g]) && !sugar.contains(g) && !baseRingAtoms.contains(g);
  };
  // Without path carbons, as can happen at a strand end, the links to phosphate are counted
  // instead. A backbone sugar has two, C3' directly and C4' through C5', so three or more mean a
  // false ring.
  if (m == 0) {
    int linked = 0;
    for (int c : members) {
      if (atoms[c].atomicNumber != 6) continue;
      bool near = ringCarbonLinkedToPhosphateOxygen(c, sugar);
      for (int g : aroundAtom(record, *carbons, c, 2.8f, 6)) {
        if (near) break;
        near = freeCarbon(g) && dnaPlausibleCOBond(atoms, record, record.adjacency, c, g) &&
               carbonNearPhosphateOxygen(g);
      }
      if (near) ++linked;
    }
    if (linked > 2) return false;
  }
  bool contact = false;
  for (int r : members) {
    for (int g : phosphateOxygenGrid->WithinOf(r, 3.35f))
      if (!sugar.contains(g)) contact = true;
    if (r < record.adjacency.size())
      for (int g : record.adjacency[r])
        if (phosphateOxygens.contains(g) && !sugar.contains(g)) contact = true;
  }
  // The ring also needs a carbon outside it, as C5' is on C4'. Nearness or a bond is enough here,
  // without the plausibility test used above.
  bool exocyclicCarbon = false;
  for (int c : members) {
    if (atoms[c].atomicNumber != 6) continue;
    for (int g : aroundAtom(record, *carbons, c, 2.85f, 6))
      if (freeCarbon(g)) exocyclicCarbon = true;
  }
  return exocyclicCarbon && contact;
}

// Adds the unchosen sugar closest to an end phosphorus, which has a chain step on one side only.
// Its centroid must be at least 4 A from those already chosen, so overlapping rings are not both
// kept; with none chosen yet, f stays 10000 and passes.
void DnaSugarLinker::addChainEndSugar(const QList<int>& near, const QHash<int, FPoint3D>& centres, QSet<int>& chosen,
                                      int p) const {
  float best = 10000.0f;
  int choice = -1;
  for (int s : near) {
    if (chosen.contains(s)) continue;
    const float e = nearestSugarAtomDistance(record.sugarAtomSets[s], p);
    if (e > 10.5f) continue;
    float f = 10000.0f;
    for (int c : chosen) f = std::min(f, dnaDistance(centres.value(s), centres.value(c)));
    if (f >= 4.0f && best > e) {
      best = e;
      choice = s;
    }
  }
  if (choice >= 0) chosen.insert(choice);
}

QList<int> DnaSugarLinker::completeAndKeepSugars(const QList<QList<int>>& chains) {
  for (const DnaBackbonePath& path : backbonePaths) {
    const int* c = path.pathCarbons;
    if (chainForward[path.chain]) completeSugarRingFromBackbone(c[1], c[2], c[0]);
    else completeSugarRingFromBackbone(c[0], c[1], c[2]);
  }
  QList<int> accepted;
  // Runs after the completion loop, so rings just appended are judged like the older ones.
  for (int s = 0; s < record.sugarAtomSets.size(); ++s)
    if (onBackbone(record.sugarAtomSets[s])) accepted.append(s);
  // With fewer than two chains there is no choice per step, and every accepted sugar is kept.
  if (chains.size() < 2) return accepted;

  // Sugars within 10.5 A of a phosphorus, found on a cell list of their
  // centroids (a sugar atom within 10.5 A puts the centroid within 10.5 A plus
  // the sugar's own reach), in accepted order.
  QList<FPoint3D> centreList;
  QHash<int, FPoint3D> centres;
  QList<int> members;
  float reach = 0;
  for (int s : accepted) {
    const FPoint3D centre = dnaCentroidOfAtoms(record, record.sugarAtomSets[s]);
    for (int a : record.sugarAtomSets[s]) reach = std::max(reach, dnaDistance(centre, record.atomPositions[a]));
    members.append(int(centreList.size()));
    centreList.append(centre);
    centres.insert(s, centre);
  }
  // A sugar reaching 1.5 A from its centroid gives 12.01 A; the last 0.01 is slack for rounding.
  const float radius = 10.5f + reach + 0.01f;
  const DnaAtomGrid grid(centreList, members, radius);
  auto sugarsNear = [&](int p) {
    QList<int> found;
    // The grid returns positions in centreList, which runs parallel to accepted, so they are
    // mapped back to sugar indices.
    for (int k : grid.Within(record.atomPositions[p], radius)) found.append(accepted[k]);
    return found;
  };

  // Shared by both chains, so a sugar taken for one step cannot serve another.
  QSet<int> chosen;
  for (int k = 0; k < 2; ++k) {
    const QList<int>& chain = chains[k];
    for (int i = 0; i + 1 < chain.size(); ++i) {
      const FPoint3D& pi = record.atomPositions[chain[i]];
      const FPoint3D& pj = record.atomPositions[chain[i + 1]];
      const float vx = float(pj.x - pi.x), vy = float(pj.y - pi.y), vz = float(pj.z - pi.z);
      const float vv = vx * vx + vy * vy + vz * vz;
      float best = 10000.0f;
      int choice = -1;
      for (int s : sugarsNear(chain[i])) {
        if (chosen.contains(s)) continue;
        const QSet<int>& sugar = record.sugarAtomSets[s];
        const float d1 = nearestSugarAtomDistance(sugar, chain[i]), d2 = nearestSugarAtomDistance(sugar, chain[i + 1]);
        if (d1 > 10.5f || d2 > 10.5f) continue;
        const FPoint3D c = centres.value(s);
        const float cx = float(c.x - pi.x), cy = float(c.y - pi.y), cz = float(c.z - pi.z);
        // Projects the centroid onto the segment between the two phosphorus atoms, held to its
        // ends. For a 6 A step and a centroid 3 A along and 4 A aside, t = 18 / 36 = 0.5 and e =
        // 4. Coinciding atoms give t = 0 instead of a division by zero.
        const float t = std::clamp(vv > 1e-6f ? (cx * vx + cy * vy + cz * vz) / vv : 0.0f, 0.0f, 1.0f);
        const float ex = t * vx - cx, ey = t * vy - cy, ez = t * vz - cz;
        const float e = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (e > 7.5f) continue;
        uint64_t pair = 0;
        float score = 0.65f * e + d1 + d2;
        // With e = 4 and both distances 3 A the score is 2.6 + 3 + 3 = 8.6; holding a path's ring
        // bond lowers it to 3.6.
        if (pathCarbonCount(sugar, &pair) == 2 && ringBonds.contains(pair)) score -= 5.0f;
        // The choice is made before best is lowered, since it compares with the old value.
        if (score < best) choice = s;
        best = std::min(best, score);
      }
      if (choice >= 0) chosen.insert(choice);
    }
    if (!chain.isEmpty()) addChainEndSugar(sugarsNear(chain.first()), centres, chosen, chain.first());
    if (chain.size() >= 2) addChainEndSugar(sugarsNear(chain.last()), centres, chosen, chain.last());
  }
  // When no sugar fits any step, the accepted ones are kept rather than none.
  if (chosen.isEmpty()) return accepted;
  QList<int> kept;
  for (int s : accepted)
    if (chosen.contains(s)) kept.append(s);
  return kept;
}

void dnaLinkSugarsAlongBackbone(DnaAnalysis& record, const TAtom* atoms, int n, const QSet<int>& baseRingAtoms,
                                const QSet<int>& phosphateOxygens, std::set<std::vector<int>>& knownSugarRings,
                                TCrystalObject* owner, const std::function<void()>& markSugarRoles,
                                const std::function<void()>& dropBaseRingsTouchingSugars) {
  // Returns before any change, and the callbacks do not run either.
  if (!atoms || n < 1 || record.atomPositions.size() < n) return;
  // A copy, taken before the linker adds its new rings to record.sugarAtoms; the role reset below
  // needs the earlier members.
  const QSet<int> formerSugarAtoms = record.sugarAtoms;
  QList<QList<int>> chains = dnaPhosphorusStrands(record, atoms);
  if (chains.size() > 2) chains = chains.mid(0, 2);
  DnaSugarLinker linker(record, atoms, n, baseRingAtoms, phosphateOxygens, knownSugarRings, owner);
  linker.findBackbonePaths(chains);
  linker.decideChainDirections(int(chains.size()));
  const QList<int> kept = linker.completeAndKeepSugars(chains);

  // Only role 2 is cleared, so atoms that hold another role keep it.
  for (int a : formerSugarAtoms)
    if (a >= 0 && a < record.atomRoles.size() && record.atomRoles[a] == 2) record.atomRoles[a] = 0;
  // The new lists are built aside because kept holds indices into the old ones.
  QList<QSet<int>> sets;
  QList<TRingGroup> groups;
  QSet<int> members;
  for (int s : kept) {
    sets.append(record.sugarAtomSets[s]);
    // An empty group stands in for a missing ring, so both lists keep the same length.
    groups.append(s < record.sugarRings.size() ? record.sugarRings[s] : TRingGroup());
    members.unite(record.sugarAtomSets[s]);
  }
  record.sugarAtomSets = sets;
  record.sugarRings = groups;
  record.sugarAtoms = members;
  // The callbacks come last, when the record already holds the kept sugars. Either may be empty.
  if (markSugarRoles) markSugarRoles();
  if (dropBaseRingsTouchingSugars) dropBaseRingsTouchingSugars();
}
