/*
 * Turns the loose atoms around one sugar into a small graph and lists its 5- and 6-membered cycles
 * as sorted atom sets. Distance to the sugar gives starting weights, which spread along plausible
 * edges; the weights then decide which atoms enter the graph first and which neighbours the cycle
 * search tries first. Each step of build reads what earlier steps stored, so their order is fixed.
 * Weights, queue, selection and index are never cleared, so one graph object serves one build, and
 * enumerateCycles may follow only if build returned true.
 */
#include "dna/DnaRecoveryGraph.h"

#include <algorithm>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"

// A QSet has no fixed iteration order; sorting makes equal atom sets give equal keys.
DnaRingKey dnaSortedRingKey(const QSet<int>& ring) {
  DnaRingKey key(ring.begin(), ring.end());
  std::sort(key.begin(), key.end());
  return key;
}

bool dnaRecoveryEligible(const DnaAnalysis& record, const TAtom* atoms, int n, int a) {
  if (a < 0 || a >= n || !dnaUsableAtom(atoms[a])) return false;
  const int z = atoms[a].atomicNumber;
  if (z != 6 && z != 7) return false;
  if (a < record.atomRoles.size() && record.atomRoles[a] != 0) return false;
  return !record.sugarAtoms.contains(a);
}

DnaRecoveryAtoms::DnaRecoveryAtoms(const DnaAnalysis& record, const TAtom* atoms, int n)
    : record(record), atoms(atoms), n(n), flags(size_t(std::max(n, 0)), 0) {
  QList<int> members;
  for (int a = 0; a < n; ++a)
    if (dnaRecoveryEligible(record, atoms, n, a)) {
      flags[size_t(a)] = 1;
      members.append(a);
    }
  cells = new DnaAtomGrid(record.atomPositions, members, 10.5f);
}

DnaRecoveryAtoms::~DnaRecoveryAtoms() { delete cells; }

// Bonded atoms are added whatever their distance, so a known bond stretched past the radius still
// links its atoms.
QList<int> DnaRecoveryAtoms::around(int a, float radius) const {
  QList<int> found = cells->WithinOf(a, radius);
  if (a >= 0 && a < record.adjacency.size())
    for (int j : record.adjacency[a])
      if (j != a && eligible(j) && !found.contains(j)) found.append(j);
  std::sort(found.begin(), found.end());
  return found;
}

namespace {

// By value, equal values by atom index.
void SortWeighted(QList<DnaWeightedAtom>& list) {
  std::sort(list.begin(), list.end(), [](const DnaWeightedAtom& a, const DnaWeightedAtom& b) {
    return a.value < b.value || (a.value == b.value && a.atom < b.atom);
  });
}

}  // namespace

DnaRecoveryGraph::DnaRecoveryGraph(const DnaRecoveryAtoms& loose, const QSet<int>& sugar,
                                   const QSet<int>& nearbyRingAtoms)
    : loose(loose), sugar(sugar), nearbyRingAtoms(nearbyRingAtoms) {}

void DnaRecoveryGraph::dnaSeedRecoveryWeight(int atom, float weight) {
  if (!loose.eligible(atom)) return;
  const auto found = weights.constFind(atom);
  if (found != weights.constEnd() && *found <= weight) return;
  weights[atom] = weight;
  queue.append({atom, 0});
}

void DnaRecoveryGraph::collectCandidates() {
  const DnaAnalysis& record = loose.record;
  const FPoint3D centre = dnaCentroidOfAtoms(record, sugar);
  // Within 10.5 A of the centroid or 5.25 A of a sugar atom, in index order.
  QList<int> near = loose.grid().Within(centre, 10.5f);
  QSet<int> seen(near.begin(), near.end());
  for (int s : dnaSetToList(sugar))
    for (int a : loose.grid().Within(record.atomPositions[s], 5.25f))
      if (!seen.contains(a)) {
        seen.insert(a);
        near.append(a);
      }
  std::sort(near.begin(), near.end());
  const QList<int> sugarList = dnaSetToList(sugar);
  candidates.clear();
  for (int a : near) {
    const float dc = dnaDistance(record.atomPositions[a], centre);
    const float ds = dnaNearestAtomInList(record, a, sugarList);
    // The sugar distance counts 1.6 times, and the smaller figure wins: 6 A from the centroid and
    // 3 A from the nearest sugar atom give min(6, 4.8) = 4.8.
    if (dc <= 10.5f || ds <= 5.25f) candidates.append({std::min(dc, 1.6f * ds), a});
  }
  SortWeighted(candidates);
}

// Spreads weights outwards much like a shortest-path search. An atom is queued again only when its
// weight drops, and entries deeper than 4 are not expanded, so the loop ends. The queue grows
// while it is read, hence the index loop and the copied entry.
void DnaRecoveryGraph::expand() {
  for (int a : dnaSetToList(nearbyRingAtoms)) dnaSeedRecoveryWeight(a, 0.5f);
  for (int k = 0; k < std::min<int>(20, int(candidates.size())); ++k)
    dnaSeedRecoveryWeight(candidates[k].atom, candidates[k].value);
  const QList<int> ringAtoms = dnaSetToList(nearbyRingAtoms);
  for (int q = 0; q < queue.size(); ++q) {
    const DnaQueuedAtom entry = queue[q];
    if (entry.depth > 4) continue;
    for (int a : loose.around(entry.atom, 2.7f)) {
      if (!isPlausibleBaseEdge(loose.atoms, loose.record, entry.atom, a)) continue;
      const float d = dnaDistance(loose.record.atomPositions[entry.atom], loose.record.atomPositions[a]);
      // From a seed of weight 0.5 at depth 0, a neighbour at 1.5 A gets 0.2 + 0.12 + 0.5 = 0.82.
      // The next line caps this by closeness to a nearby ring: 2 A away means at most 1.65.
      float w = 0.2f * float(entry.depth + 1) + std::fabs(d - 1.38f) + weightOf(entry.atom);
      if (!ringAtoms.isEmpty()) w = std::min(w, 0.45f * dnaNearestAtomInList(loose.record, a, ringAtoms) + 0.75f);
      const auto found = weights.constFind(a);
      if (found == weights.constEnd() || *found > w) {
        weights[a] = w;
        queue.append({a, entry.depth + 1});
      }
    }
  }
}

void DnaRecoveryGraph::findPatches() {
  // Hash keys come in no fixed order; sorted starts make each patch begin with its smallest atom,
  // which the tie-break below relies on.
  QList<int> localAtoms = weights.keys();
  std::sort(localAtoms.begin(), localAtoms.end());
  QSet<int> visited;
  const QList<int> sugarList = dnaSetToList(sugar);
  patches.clear();
  for (int start : localAtoms) {
    if (visited.contains(start)) continue;
    DnaRecoveryComponent patch;
    QList<int> pending{start};
    visited.insert(start);
    for (int q = 0; q < pending.size(); ++q) {
      const int taken = pending[q];
      patch.atoms.append(taken);
      for (int m : loose.around(taken, 2.7f))
        if (weights.contains(m) && !visited.contains(m) &&
            isPlausibleBaseEdge(loose.atoms, loose.record, taken, m)) {
          visited.insert(m);
          pending.append(m);
        }
    }
    float smallest = 10000.0f;
    bool touchesRing = false, nearSugar = false;
    for (int a : patch.atoms) {
      smallest = std::min(smallest, weightOf(a));
      touchesRing = touchesRing || nearbyRingAtoms.contains(a);
      nearSugar = nearSugar || dnaNearestAtomInList(loose.record, a, sugarList) <= 3.25f;
    }
    // Lower is better: nine atoms with smallest weight 0.5, touching a ring and near the sugar,
    // score 1.35 + 0.5 - 8 - 4 = -10.15, while a lone distant atom of weight 2 scores 2.15.
    patch.score = float(patch.atoms.size()) * 0.15f + smallest - (touchesRing ? 8.0f : 0.0f) -
                  (nearSugar ? 4.0f : 0.0f);
    patches.append(patch);
  }
  // Equal scores by the patch's first (smallest) atom: patches are disjoint.
  std::sort(patches.begin(), patches.end(), [](const DnaRecoveryComponent& a, const DnaRecoveryComponent& b) {
    return a.score < b.score || (a.score == b.score && a.atoms.first() < b.atoms.first());
  });
}

void DnaRecoveryGraph::selectFromPatches() {
  for (const DnaRecoveryComponent& patch : patches) {
    if (selected.size() > 31) break;
    QList<DnaWeightedAtom> sorted;
    for (int a : patch.atoms) sorted.append({weightOf(a), a});
    SortWeighted(sorted);
    const int n = int(sorted.size()), m = std::min(n, 14), count = int(selected.size());
    int take = m;
    // A patch offers at most its 14 lightest atoms. With 20 already selected, 14 more would pass
    // 32, so 12 are taken; the loop's own size test holds the limit of 32 in each case.
    if (!(n < 5 || count + m < 33)) {
      take = 32 - count;
      if (take < 6) take = 5;
    }
    for (int k = 0; k < std::min(take, n) && selected.size() < 32; ++k) {
      const int a = sorted[k].atom;
      if (!localIndex.contains(a)) {
        localIndex.insert(a, int(selected.size()));
        selected.append(a);
      }
    }
  }
}

// Goes up to 36, so the closest atoms still get a few places when the patches filled all 32.
// Candidates past the first 20 may have no weight; weightOf then gives 10000 and the cycle search
// tries them last.
void DnaRecoveryGraph::fillFromCandidates() {
  for (int k = 0; k < std::min<int>(24, int(candidates.size())); ++k) {
    if (selected.size() >= 36) break;
    const int a = candidates[k].atom;
    if (localIndex.contains(a)) continue;
    localIndex.insert(a, int(selected.size()));
    selected.append(a);
  }
}

void DnaRecoveryGraph::connect() {
  local = QList<QList<int>>(selected.size());
  for (int i = 0; i < selected.size(); ++i)
    for (int j = i + 1; j < selected.size(); ++j)
      if (isPlausibleBaseEdge(loose.atoms, loose.record, selected[i], selected[j])) {
        local[i].append(j);
        local[j].append(i);
      }
}

bool DnaRecoveryGraph::build() {
  collectCandidates();
  expand();
  findPatches();
  selectFromPatches();
  fillFromCandidates();
  if (selected.size() < 5) return false;
  connect();
  return true;
}

// Walks depth-first from each atom, for length 5 and then 6, marking the atoms on the current path
// and clearing the marks on the way back. Requiring nb >= start makes the lowest local index the
// start of its cycle; the two directions still reach the same atoms, and the set of sorted keys
// merges them.
void DnaRecoveryGraph::enumerateCycles() {
  cycles.clear();
  std::vector<char> visited(size_t(selected.size()), 0);
  QList<int> path;
  std::function<void(int, int, int)> findRecoveryCyclesFrom = [&](int start, int current, int target) {
    if (cycles.size() > 5000) return;
    if (path.size() == target) {
      if (local[current].contains(start)) {
        DnaRingKey key;
        for (int l : path) key.push_back(selected[l]);
        std::sort(key.begin(), key.end());
        cycles.insert(key);
      }
      return;
    }
    QList<DnaWeightedAtom> next;  // weight with the local index; equal weights by local index
    for (int nb : local[current])
      if (nb >= start && !visited[size_t(nb)]) next.append({weightOf(selected[nb]), nb});
    SortWeighted(next);
    // Only the 16 lightest neighbours are followed, which bounds the work in crowded places.
    for (int k = 0; k < std::min<int>(16, int(next.size())); ++k) {
      const int nb = next[k].atom;
      if (local[nb].size() < 2) continue;
      visited[size_t(nb)] = 1;
      path.append(nb);
      findRecoveryCyclesFrom(start, nb, target);
      path.removeLast();
      visited[size_t(nb)] = 0;
    }
  };
  for (int i = 0; i < selected.size(); ++i) {
    if (local[i].size() < 2) continue;
    path = {i};
    visited[size_t(i)] = 1;
    findRecoveryCyclesFrom(i, i, 5);
    findRecoveryCyclesFrom(i, i, 6);
    visited[size_t(i)] = 0;
  }
}
