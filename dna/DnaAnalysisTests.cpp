/*
 * Judges small sets of atoms for the DNA perception from their positions, elements and bond lists,
 * where a listed bond mostly serves to widen a distance limit. Sugar rings are ordered by scoring
 * the cycles that dnaPlausibleCOBond admits. Base rings pass two separate checks: their
 * composition and outside neighbours in dnaEvaluateRingChemistry, and closure through edges that
 * isPlausibleBaseEdge accepts. dnaIsFusedBasePair and dnaBaseRingSortKey combine both checks, the
 * first to accept a five-six pair, the second to rank rings by owning sugar. record.sugarAtoms
 * must be filled before the ring clean-up and the role marking, which read it.
 */
#include "dna/DnaAnalysisTests.h"

#include <algorithm>
#include <cmath>

#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"

namespace {

bool InAdjacency(const QList<QList<int>>& adjacency, int a, int b) {
  // Only a's list is asked, so the answer relies on edges being stored in both directions, as
  // dnaAddBond stores them.
  return a >= 0 && a < adjacency.size() && adjacency[a].contains(b);
}

float Distance(const DnaAnalysis& record, int a, int b) {
  return dnaDistance(record.atomPositions[a], record.atomPositions[b]);
}

int ElementOf(const TAtom* atoms, int a) { return atoms[a].atomicNumber; }

}  // namespace

bool dnaPlausibleCOBond(const TAtom* atoms, const DnaAnalysis& record, const QList<QList<int>>& adjacency, int a,
                        int b) {
  if (a == b || a < 0 || b < 0 || a >= record.atomPositions.size() || b >= record.atomPositions.size()) return false;
  const int za = ElementOf(atoms, a), zb = ElementOf(atoms, b);
  const bool carbons = za == 6 && zb == 6;
  const bool carbonOxygen = (za == 6 && zb == 8) || (za == 8 && zb == 6);
  if (!carbons && !carbonOxygen) return false;
  const bool bonded = InAdjacency(adjacency, a, b);
  // A carbon and an oxygen 2.5 A apart pass when bonded (limit 2.7) and fail otherwise (limit
  // 2.35).
  const float limit = carbons ? (bonded ? 2.8f : 2.55f) : (bonded ? 2.7f : 2.35f);
  return Distance(record, a, b) <= limit;
}

QList<int> dnaOrderFuranoseRing(const TAtom* atoms, const DnaAnalysis& record, const QList<QList<int>>& adjacency,
                                const QSet<int>& set) {
  if (set.size() != 5) return {};
  QList<int> carbons;
  int oxygen = -1;
  for (int a : dnaSetToList(set)) {
    const int z = ElementOf(atoms, a);
    if (z == 6) {
      carbons.append(a);
    } else if (z == 8 && oxygen < 0) {
      oxygen = a;
    } else {
      // A second oxygen lands here as well, because the branch above takes one only while none has
      // been found.
      return {};
    }
  }
  if (carbons.size() != 4 || oxygen < 0) return {};
  // next_permutation reaches all 24 orders only when it starts from the sorted one. The oxygen
  // stays in front, so rotations of a ring are not tried again, though each ring still comes up in
  // both directions.
  std::sort(carbons.begin(), carbons.end());
  float best = 1000000.0f;
  QList<int> result;
  do {
    const int cycle[5] = {oxygen, carbons[0], carbons[1], carbons[2], carbons[3]};
    float deviation = 0;
    bool dropped = false;
    for (int k = 0; k < 5 && !dropped; ++k) {
      const int first = cycle[k], second = cycle[(k + 1) % 5];
      if (!dnaPlausibleCOBond(atoms, record, adjacency, first, second)) {
        dropped = true;
        break;
      }
      // Each edge costs its departure from the ideal length, plus 0.35 when it is not a listed
      // bond: an unlisted C-O edge of 1.50 A adds 0.07 + 0.35 = 0.42.
      const float ideal = (first == oxygen || second == oxygen) ? 1.43f : 1.53f;
      deviation += std::fabs(Distance(record, first, second) - ideal);
      if (!InAdjacency(adjacency, first, second)) deviation += 0.35f;
    }
    // In a do-while loop, continue jumps to the condition, so the next permutation is still taken.
    if (dropped) continue;
    // The five pairs of positions that are not neighbours in the cycle. A pair close enough to
    // pass as a bond suggests a wrong order and costs 1.5: two chords with a deviation of 0.4
    // score 3.4 and lose to one chord with 1.2, which scores 2.7.
    static const int kChords[5][2] = {{0, 2}, {0, 3}, {1, 3}, {1, 4}, {2, 4}};
    int chords = 0;
    for (const auto& chord : kChords)
      if (dnaPlausibleCOBond(atoms, record, adjacency, cycle[chord[0]], cycle[chord[1]])) ++chords;
    const float score = float(chords) * 1.5f + deviation;
    // The strict comparison keeps the first order found when scores are equal. If no order closes,
    // result stays empty.
    if (score < best) {
      best = score;
      result = QList<int>(cycle, cycle + 5);
    }
  } while (std::next_permutation(carbons.begin(), carbons.end()));
  return result;
}

TRingGroup dnaMakeRingGroup(const TAtom* /*atoms*/, const DnaAnalysis& record, const QList<int>& ordered,
                            TCrystalObject* object) {
  TRingGroup ring;
  ring.owner = object;
  ring.color = TRGBColor{0.3f, 0.5f, 0.9f};
  ring.alpha = 1.0f;
  ring.planarity = 0;
  // An empty ring still carries its owner and colour, but returns before a plane is fitted to no
  // points.
  if (ordered.isEmpty()) return ring;
  for (int a : ordered) dnaAppendRingAtom(ring, a, record.atomPositions[a]);
  // The plane is fitted to the coordinates stored in the ring group, not to the record's
  // positions, so the deviation describes the ring as the group holds it.
  std::vector<FPoint3D> points;
  for (const RingAtom& atom : ring.atoms) points.emplace_back(atom.xyzF[0], atom.xyzF[1], atom.xyzF[2]);
  ring.planarity = dnaRingPlane(points).deviation;
  return ring;
}

float dnaNearestAtomInList(const DnaAnalysis& record, int a, const QList<int>& ascending, int* index) {
  float best = 10000.0f;
  int found = -1;
  // Atom a may itself be in the list and is skipped. With the strict comparison the earlier entry
  // wins a tie, which is the lower index in an ascending list.
  for (int s : ascending) {
    if (s == a) continue;
    const float d = Distance(record, a, s);
    if (d < best) {
      best = d;
      found = s;
    }
  }
  if (index) *index = found;
  return best;
}

float dnaNearestAtomInSet(const DnaAnalysis& record, int a, const QSet<int>& set, int* index) {
  return dnaNearestAtomInList(record, a, dnaSetToList(set), index);
}

FPoint3D dnaCentroidOfAtoms(const DnaAnalysis& record, const QSet<int>& set) {
  if (set.isEmpty()) return FPoint3D();
  double x = 0, y = 0, z = 0;
  // Summing over the ordered list keeps the rounding independent of the set's iteration order.
  for (int a : dnaSetToList(set)) {
    x += record.atomPositions[a].x;
    y += record.atomPositions[a].y;
    z += record.atomPositions[a].z;
  }
  const double count = double(set.size());
  return FPoint3D(x / count, y / count, z / count);
}

int dnaCountElement(const TAtom* atoms, const QSet<int>& set, int z) {
  int count = 0;
  for (int a : set)
    if (atoms[a].atomicNumber == z) ++count;
  return count;
}

void dnaAddBond(QList<QList<int>>& adjacency, int a, int b) {
  if (a < 0 || b < 0 || a == b || a >= adjacency.size() || b >= adjacency.size()) return;
  // The two directions are tested separately, so an edge stored on one side only is completed
  // rather than skipped or doubled.
  if (!adjacency[a].contains(b)) adjacency[a].append(b);
  if (!adjacency[b].contains(a)) adjacency[b].append(a);
}

// Rebuilds the three working collections together so that they keep describing the same rings. The
// atom set is united again from the rings that stay, because an atom of a dropped ring may also
// belong to a kept one.
void dnaDropBaseRingsTouchingSugars(QList<QSet<int>>& baseRingSets, const DnaAnalysis& record,
                                    QList<TRingGroup>& baseRingGroups, QSet<int>& baseRingAtoms) {
  QList<QSet<int>> sets;
  QList<TRingGroup> groups;
  QSet<int> atomsOfRings;
  for (int r = 0; r < baseRingSets.size(); ++r) {
    if (baseRingSets[r].intersects(record.sugarAtoms)) continue;
    sets.append(baseRingSets[r]);
    // The group list may be shorter than the set list; groups are then missing only at the end,
    // and the kept ones still match their sets by index.
    if (r < baseRingGroups.size()) groups.append(baseRingGroups[r]);
    atomsOfRings.unite(baseRingSets[r]);
  }
  baseRingSets = sets;
  baseRingGroups = groups;
  baseRingAtoms = atomsOfRings;
}

void dnaMarkSugarRoles(DnaAnalysis& record) {
  // Role 2 replaces whatever role the atom had, unlike the linker role in the backbone step, which
  // fills only a role of 0.
  for (int a : record.sugarAtoms)
    if (a >= 0 && a < record.atomRoles.size()) record.atomRoles[a] = 2;
}

// ---- base ring chemistry

namespace {

bool UsableAtom(const TAtom& atom) { return dnaUsableAtom(atom); }

}  // namespace

bool isPlausibleBaseEdge(const TAtom* atoms, const DnaAnalysis& record, int i, int j) {
  if (i < 0 || j < 0) return false;
  const int zi = atoms[i].atomicNumber, zj = atoms[j].atomicNumber;
  if ((zi != 6 && zi != 7) || (zj != 6 && zj != 7)) return false;
  const float d = Distance(record, i, j);
  // The bond list is searched only beyond 2.45 A: a pair at 2.6 A passes if bonded, a pair at 2.8
  // A fails either way.
  return d <= 2.45f || (InAdjacency(record.adjacency, i, j) && d <= 2.7f);
}

namespace {

// True when first, then some order of the others, closes as a ring of plausible edges.
bool ClosesInSomeOrder(const TAtom* atoms, const DnaAnalysis& record, int first, QList<int> others) {
  // Holding the first atom fixed leaves 24 orders for a five-ring and 120 for a six-ring. The sort
  // is needed to reach them all, and others must not be empty, since its first and last entries
  // are read.
  std::sort(others.begin(), others.end());
  do {
    bool closed = isPlausibleBaseEdge(atoms, record, first, others.first()) &&
                  isPlausibleBaseEdge(atoms, record, others.last(), first);
    for (int k = 0; closed && k + 1 < others.size(); ++k)
      closed = isPlausibleBaseEdge(atoms, record, others[k], others[k + 1]);
    if (closed) return true;
  } while (std::next_permutation(others.begin(), others.end()));
  return false;
}

}  // namespace

// Counts the ring's elements, gathers the distinct C, N and O neighbours outside ring and
// excluded, then adds up penalties. A six-ring of four carbons and two nitrogens with two outside
// oxygens and one outside carbon is plausible with penalty 0. The verdict depends only on the
// ring's own atoms; the neighbours affect only the penalty.
DnaRingChemistry dnaEvaluateRingChemistry(const TAtom* atoms, int n, const DnaAnalysis& record,
                                          const QSet<int>& ring, const QSet<int>& excluded,
                                          const DnaAtomGrid* near) {
  DnaRingChemistry chemistry;
  chemistry.size = int(ring.size());
  for (int m : ring) {
    switch (atoms[m].atomicNumber) {
      case 6: ++chemistry.carbons; break;
      case 7: ++chemistry.nitrogens; break;
      case 8: ++chemistry.oxygens; break;
      case 15: ++chemistry.phosphorus; break;
      // Such an atom costs 8 here and also makes onlyCN false, which adds another 20 below.
      default: chemistry.penalty += 8;
    }
  }
  // Sets, so that a neighbour reached from two ring atoms counts once.
  QSet<int> exo[3];  // C, N, O
  auto consider = [&](int f, int j) {
    if (j < 0 || j >= n || !UsableAtom(atoms[j])) return;
    const int z = atoms[j].atomicNumber;
    // The range test on z also keeps the index z - 6 within the three sets.
    if (z < 6 || z > 8 || ring.contains(j) || excluded.contains(j)) return;
    const float d = Distance(record, f, j);
    if (InAdjacency(record.adjacency, f, j) || d <= (z == 8 ? 2.45f : 2.35f)) exo[z - 6].insert(j);
  };
  for (int f : ring) {
    if (near) {
      // 2.45 A is the largest limit for an unbonded neighbour, so the grid finds all of those.
      // Bonded neighbours count at any distance and are therefore added from the bond list; atoms
      // found twice merge in the sets.
      for (int j : near->WithinOf(f, 2.45f)) consider(f, j);
      if (f < record.adjacency.size())
        for (int j : record.adjacency[f]) consider(f, j);
    } else {
      for (int j = 0; j < n; ++j) consider(f, j);
    }
  }
  chemistry.exoC = int(exo[0].size());
  chemistry.exoN = int(exo[1].size());
  chemistry.exoO = int(exo[2].size());
  const bool onlyCN = chemistry.carbons + chemistry.nitrogens == chemistry.size;
  chemistry.plausible = onlyCN && ((chemistry.size == 5 && chemistry.nitrogens >= 2 && chemistry.nitrogens <= 4) ||
                                   (chemistry.size == 6 && chemistry.nitrogens >= 1 && chemistry.nitrogens <= 3));
  if (!onlyCN) chemistry.penalty += 20;
  if (chemistry.size == 6) {
    if (chemistry.nitrogens < 1 || chemistry.nitrogens > 3) chemistry.penalty += 12;
    // The surcharges grow with the count: three outside oxygens cost 6 and four cost 12, while two
    // outside nitrogens cost 5 and two outside carbons 4.
    if (chemistry.exoO >= 3) chemistry.penalty += 6.0f * float(chemistry.exoO - 2);
    if (chemistry.exoN >= 2) chemistry.penalty += 5.0f * float(chemistry.exoN - 1);
    if (chemistry.exoC >= 2) chemistry.penalty += 4.0f * float(chemistry.exoC - 1);
    if (chemistry.exoN == 0 && chemistry.exoO == 0) chemistry.penalty += 2.5f;
  } else if (chemistry.size == 5) {
    if (chemistry.nitrogens < 2 || chemistry.nitrogens > 4) chemistry.penalty += 12;
    chemistry.penalty += 5.0f * float(chemistry.exoO);
  } else {
    chemistry.penalty += 20;
  }
  return chemistry;
}

bool dnaRingClosesThroughBaseEdges(const TAtom* atoms, const DnaAnalysis& record, const QSet<int>& ring) {
  if (ring.size() != 5 && ring.size() != 6) return false;
  const QList<int> members = dnaSetToList(ring);
  // An atom with fewer than two partners cannot lie on a closed ring, so this cheap count rejects
  // many sets before the permutations are tried.
  for (int m : members) {
    int partners = 0;
    for (int k : members)
      if (k != m && isPlausibleBaseEdge(atoms, record, m, k)) ++partners;
    if (partners < 2) return false;
  }
  return ClosesInSomeOrder(atoms, record, members.first(), members.mid(1));
}

// Accepts the rings in either argument order. The two shared atoms must form an edge themselves,
// and the other three must make a path from one shared atom to the other.
bool dnaFiveRingClosesOnSixRing(const TAtom* atoms, const DnaAnalysis& record, const QSet<int>& a,
                                const QSet<int>& b) {
  const QSet<int>* six = a.size() == 6 ? &a : b.size() == 6 ? &b : nullptr;
  const QSet<int>* five = a.size() == 5 ? &a : b.size() == 5 ? &b : nullptr;
  if (!six || !five) return false;
  QList<int> shared, others;
  for (int m : dnaSetToList(*five)) (six->contains(m) ? shared : others).append(m);
  if (shared.size() != 2 || !isPlausibleBaseEdge(atoms, record, shared[0], shared[1])) return false;
  // The three others were collected in ascending order, so the loop reaches all six arrangements
  // without a sort.
  do {
    if (isPlausibleBaseEdge(atoms, record, shared[0], others[0]) &&
        isPlausibleBaseEdge(atoms, record, others[0], others[1]) &&
        isPlausibleBaseEdge(atoms, record, others[1], others[2]) &&
        isPlausibleBaseEdge(atoms, record, others[2], shared[1]))
      return true;
  } while (std::next_permutation(others.begin(), others.end()));
  return false;
}

// The tests run from cheap to costly: shared atoms and sizes, then chemistry, then the permutation
// searches. penalty is written only on success, so after a false return the caller's value is
// unchanged.
bool dnaIsFusedBasePair(const TAtom* atoms, int n, const DnaAnalysis& record, const QSet<int>& a,
                        const QSet<int>& b, const QSet<int>& excluded, float* penalty, const DnaAtomGrid* near) {
  int shared = 0;
  for (int m : a)
    if (b.contains(m)) ++shared;
  if (shared != 2) return false;
  if (!((a.size() == 5 && b.size() == 6) || (a.size() == 6 && b.size() == 5))) return false;
  const DnaRingChemistry ca = dnaEvaluateRingChemistry(atoms, n, record, a, excluded, near);
  const DnaRingChemistry cb = dnaEvaluateRingChemistry(atoms, n, record, b, excluded, near);
  if (!ca.plausible || !cb.plausible) return false;
  if (!dnaRingClosesThroughBaseEdges(atoms, record, a) || !dnaRingClosesThroughBaseEdges(atoms, record, b) ||
      !dnaFiveRingClosesOnSixRing(atoms, record, a, b))
    return false;
  if (penalty) *penalty = ca.penalty + cb.penalty;
  return true;
}

float dnaBaseRingSortKey(const DnaBaseRingOrder& context, int r) {
  // A ring without an owner gets a key from 100000 upwards, in index order.
  if (r < 0 || r >= context.baseRingOwners.size() || context.baseRingOwners[r] < 0) return float(r) + 100000.0f;
  const int owner = context.baseRingOwners[r];
  // When r has no set, the reference is bound to a temporary empty set, which lives until the
  // function returns.
  const QSet<int>& ring = r < context.baseRingSets.size() ? context.baseRingSets[r] : QSet<int>();
  const QList<int> sugar = dnaSetToList(context.record.sugarAtomSets[owner]);
  float nearest = 10000.0f;
  for (int m : dnaSetToList(ring)) nearest = std::min(nearest, dnaNearestAtomInList(context.record, m, sugar));
  // Owners are ten apart and the distance to the owner's sugar orders the rings within one. Owner
  // 2 at 1.5 A gives 21.5, so a five-ring gets 24.5.
  const float base = 10.0f * float(owner) + nearest;
  if (ring.size() == 5) return base + 3;
  if (ring.size() != 6) return base + 20;
  const DnaRingChemistry chemistry = dnaEvaluateRingChemistry(context.atoms, context.n, context.record, ring,
                                                              context.record.sugarAtoms, context.near);
  if (chemistry.plausible && dnaRingClosesThroughBaseEdges(context.atoms, context.record, ring) &&
      (chemistry.exoN > 0 || chemistry.exoO > 0)) {
    // t separates rings with a typical set of outside atoms (0) from the rest (4), a difference of
    // 1 in the key. With base 21.5 and penalty 0 the keys are 9.5 and 10.5.
    float t = 4;
    if (chemistry.exoC >= 1 && chemistry.exoO >= 2) t = 0;
    else if (chemistry.exoO >= 1 && chemistry.exoN >= 1) t = 0;
    return base - 12 + 0.25f * (chemistry.penalty + t);
  }
  return base;
}

bool dnaBaseRingLess(const DnaBaseRingOrder& context, int a, int b) {
  const float ka = dnaBaseRingSortKey(context, a), kb = dnaBaseRingSortKey(context, b);
  // Keys within 0.0001 of each other count as equal, and the lower index goes first.
  if (std::fabs(ka - kb) > 0.0001f) return ka < kb;
  return a < b;
}
