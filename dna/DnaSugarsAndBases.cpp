// Sugar rings, the ownership of base rings by sugars, and the bases.
#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaBuildSteps.h"

namespace {

constexpr int kCarbon = 6, kNitrogen = 7, kOxygen = 8, kPhosphorus = 15;

void MakeYellow(TRingGroup& ring) {
  // Colour channels run to 65535 here and to 1.0 in a ring group, so a full channel becomes 1.0.
  ring.color = TRGBColor{RGByellow.red / 65535.0f, RGByellow.green / 65535.0f, RGByellow.blue / 65535.0f};
  ring.alpha = 1.0f;
}

// Keeps the sugar lists and the known set in step, so one index serves both sugarAtomSets and
// sugarRings. It leaves record.rings alone: dnaClassifyRings finds its rings there, and
// dnaFindSugarsAroundOxygens appends its own.
void AddSugar(DnaAnalysis& record, DnaBuildState& state, const QSet<int>& set, const TRingGroup& ring) {
  record.sugarAtomSets.append(set);
  record.sugarRings.append(ring);
  record.sugarAtoms.unite(set);
  state.knownSugarRings.insert(dnaSortedAtomSet(set));
}

// The sugar ring group of a five-atom set, or false when it has no ring order
// or is not flat enough.
bool SugarRing(const DnaAnalysis& record, const DnaBuildState& state, const QSet<int>& set, TRingGroup& ring) {
  const QList<int> ordered = dnaOrderFuranoseRing(state.atoms, record, record.adjacency, set);
  if (ordered.size() != 5) return false;
  // ring is overwritten before the flatness test, so its content means nothing when the result is
  // false.
  ring = dnaMakeRingGroup(state.atoms, record, ordered, state.object);
  MakeYellow(ring);
  return ring.atoms.size() == 5 && ring.planarity <= 1.65f;
}

}  // namespace

std::vector<int> dnaSortedAtomSet(const QSet<int>& set) {
  std::vector<int> sorted(set.begin(), set.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Splits the perceived rings into sugars and base ring candidates; those that fit neither are
// passed over. It must run before the oxygen search, which leaves out the carbons in
// baseRingAtoms. Nothing inside the loop may append to record.rings, as that could invalidate the
// iteration.
void dnaClassifyRings(DnaAnalysis& record, DnaBuildState& state) {
  for (const TRingGroup& group : record.rings) {
    const QSet<int> set = dnaRingAtomSet(group);
    const int size = int(group.atoms.size());
    const int c = dnaCountElement(state.atoms, set, kCarbon), n = dnaCountElement(state.atoms, set, kNitrogen);
    const int o = dnaCountElement(state.atoms, set, kOxygen), p = dnaCountElement(state.atoms, set, kPhosphorus);
    if (size == 5 && c == 4 && o == 1) {
      TRingGroup ring;
      if (SugarRing(record, state, set, ring)) AddSugar(record, state, set, ring);
    } else if ((size == 5 || size == 6) && n >= 1 && o == 0 && p == 0) {
      // The two lists share the index r that later steps use for a base ring, so they must grow
      // together.
      state.baseRingSets.append(set);
      state.baseRingGroups.append(group);
      state.baseRingAtoms.unite(set);
    }
  }
}

// Finds sugars that the ring perception missed, by trying every four carbons around an oxygen.
// Geometry alone decides, so the limits on edges and on nearness to phosphorus keep chance
// groupings out.
void dnaFindSugarsAroundOxygens(DnaAnalysis& record, DnaBuildState& state) {
  QList<int> carbons;
  for (int c : state.usableAtomsOf(kCarbon))
    if (!state.baseRingAtoms.contains(c)) carbons.append(c);
  const DnaAtomGrid nearCarbons(record.atomPositions, carbons, 3.15f);
  const DnaAtomGrid nearPhosphorus(record.atomPositions, state.usableAtomsOf(kPhosphorus), 4.25f);
  for (int o : state.usableAtomsOf(kOxygen)) {
    const QList<int> around = nearCarbons.WithinOf(o, 3.15f);
    const int m = int(around.size());
    // Fewer than 4 carbons cannot close the ring. Twelve already give 495 sets of four, and a more
    // crowded oxygen is passed over.
    if (m < 4 || m > 12) continue;
    for (int i = 0; i < m; ++i)
      for (int j = i + 1; j < m; ++j)
        for (int k = j + 1; k < m; ++k)
          for (int l = k + 1; l < m; ++l) {
            const QSet<int> set{o, around[i], around[j], around[k], around[l]};
            // Identity by the atom set itself: a hash of it could match another sugar.
            if (state.knownSugarRings.count(dnaSortedAtomSet(set))) continue;
            TRingGroup ring;
            if (!SugarRing(record, state, set, ring)) continue;
            int withOxygen = 0, overShort = 0, overLong = 0;
            float sum = 0;
            for (int q = 0; q < 5; ++q) {
              const int a = ring.atoms[q].atomIndex, b = ring.atoms[(q + 1) % 5].atomIndex;
              const bool oxygenEnd = state.element(a) == kOxygen || state.element(b) == kOxygen;
              const float d = dnaDistance(record.atomPositions[a], record.atomPositions[b]);
              withOxygen += oxygenEnd;
              // One edge may exceed the short limit, none the long one. A C-C edge of 2.4 A is
              // tolerated once; one of 3.1 A refuses the ring.
              overShort += d > (oxygenEnd ? 2.15f : 2.25f);
              overLong += d > (oxygenEnd ? 2.7f : 3.05f);
              sum += d;
            }
            // A regular ring sums to about 2 x 1.43 + 3 x 1.53 = 7.45 A, well inside the range of
            // 6 to 11.5.
            if (withOxygen != 2 || overShort > 1 || overLong > 0 || sum < 6.0f || sum > 11.5f) continue;
            const bool phosphorusNear = std::any_of(set.begin(), set.end(), [&](int a) {
              return !nearPhosphorus.Within(record.atomPositions[a], 4.25f).isEmpty();
            });
            if (!phosphorusNear) continue;
            record.rings.append(ring);
            AddSugar(record, state, set, ring);
          }
  }
}

// Gives each base ring the sugar with the smallest atom-to-atom distance, or -1. Both the sugars
// and the base rings must be settled before, since the owners are stored as indices into
// sugarAtomSets.
void dnaAssignRingOwners(DnaAnalysis& record, DnaBuildState& state) {
  // Sugars with an atom within 6.75 A of a ring atom are the only possible owners.
  QList<int> sugarMembers;
  QHash<int, QList<int>> sugarsOfAtom;
  for (int k = 0; k < record.sugarAtomSets.size(); ++k)
    for (int a : dnaSetToList(record.sugarAtomSets[k])) {
      // The test must come before the append, because operator[] creates the entry. An atom shared
      // by two sugars is thus listed once but maps to both.
      if (!sugarsOfAtom.contains(a)) sugarMembers.append(a);
      sugarsOfAtom[a].append(k);
    }
  std::sort(sugarMembers.begin(), sugarMembers.end());
  const DnaAtomGrid nearSugars(record.atomPositions, sugarMembers, 6.75f);
  QList<QList<int>> sugarLists;
  for (const QSet<int>& sugar : record.sugarAtomSets) sugarLists.append(dnaSetToList(sugar));

  state.baseRingOwners.clear();
  for (int r = 0; r < state.baseRingSets.size(); ++r) {
    const QList<int> ring = dnaSetToList(state.baseRingSets[r]);
    QList<int> candidates;
    for (int a : ring)
      for (int s : nearSugars.Within(record.atomPositions[a], 6.75f)) candidates += sugarsOfAtom.value(s);
    // A sugar is met once for every close pair of atoms, so repeats are removed. With ascending
    // order and the strict comparison below, a tie goes to the lower index.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    int owner = -1;
    float best = 10000.0f;
    for (int k : candidates) {
      float d = 10000.0f;
      for (int a : ring) d = std::min(d, dnaNearestAtomInList(record, a, sugarLists[k]));
      if (d < best) best = d, owner = k;
    }
    if (best > 6.75f) owner = -1;
    // Appended for every ring, also with -1, so baseRingOwners stays parallel to baseRingSets.
    state.baseRingOwners.append(owner);
    if (state.trace.ringDebug && state.baseRingSets[r].intersects(state.trace.ringDebugAtoms))
      dnaTraceRingOwnership(r, state.baseRingSets[r], owner, best);
  }
}

// Builds bases from the owned rings, in the order of their sort keys. A ring is joined to a fused
// partner or taken alone, grown by its attached atoms, named and recorded, with at most one base
// for a sugar. It reads baseRingOwners, so dnaAssignRingOwners must have run on the same rings.
void dnaAssembleBases(DnaAnalysis& record, DnaBuildState& state) {
  QList<int> usableCNO;
  for (int z : {kCarbon, kNitrogen, kOxygen}) usableCNO += state.usableAtomsOf(z);
  std::sort(usableCNO.begin(), usableCNO.end());
  const DnaAtomGrid near(record.atomPositions, usableCNO, 2.45f);
  const DnaBaseRingOrder context{state.baseRingOwners, state.baseRingSets, record, state.atoms, state.n, &near};

  // Keys once, then an insertion sort: the comparison treats keys within 1e-4
  // as equal, which a library sort may not be handed.
  const int rings = int(state.baseRingSets.size());
  QList<float> keys;
  for (int r = 0; r < rings; ++r) keys.append(dnaBaseRingSortKey(context, r));
  // With keys 0, 0.00008 and 0.00016 each neighbouring pair ties but the two ends do not, so
  // equality does not carry over. Ties fall back to the ring index.
  auto less = [&](int a, int b) { return std::fabs(keys[a] - keys[b]) > 0.0001f ? keys[a] < keys[b] : a < b; };
  QList<int> order;
  for (int r = 0; r < rings; ++r) {
    int at = int(order.size());
    while (at > 0 && less(r, order[at - 1])) --at;
    order.insert(at, r);
  }

  auto allAssignable = [&](const QSet<int>& set) {
    return std::all_of(set.begin(), set.end(), [&](int a) { return state.assignable(record, a); });
  };
  QSet<int> usedBaseRings, usedSugars;
  for (int r : order) {
    if (usedBaseRings.contains(r)) continue;
    const int o = state.baseRingOwners[r];
    if (o < 0 || usedSugars.contains(o)) continue;
    QSet<int> b = state.baseRingSets[r];
    if (!allAssignable(b)) continue;
    QList<int> ringList{r};

    int partner = -1;
    float bestScore = 10000.0f;
    for (int s = 0; s < rings; ++s) {
      if (s == r || usedBaseRings.contains(s)) continue;
      const QSet<int>& other = state.baseRingSets[s];
      // Fused rings share one edge, hence exactly two atoms. The copy is needed because intersect
      // changes the set it is called on.
      if (QSet<int>(b).intersect(other).size() != 2) continue;
      const QSet<int> united = QSet<int>(b).unite(other);
      if (!allAssignable(united)) continue;
      float penalty = 0;
      if (!dnaIsFusedBasePair(state.atoms, state.n, record, b, other, record.sugarAtoms, &penalty, &near)) continue;
      // A six- and a five-membered ring unite to 9 atoms, two six-membered ones to 10, so at equal
      // penalty the smaller union wins.
      const float score = float(united.size()) + penalty;
      if (score < bestScore) bestScore = score, partner = s;
    }
    if (partner >= 0) {
      b.unite(state.baseRingSets[partner]);
      ringList.append(partner);
    } else {
      // A five-membered ring alone is no base. It is not marked as used, so a later ring can still
      // take it as partner.
      if (b.size() != 6) continue;
      const DnaRingChemistry chemistry =
          dnaEvaluateRingChemistry(state.atoms, state.n, record, b, record.sugarAtoms, &near);
      if (!chemistry.plausible || !(chemistry.exoO > 0 || chemistry.exoN > 0) ||
          !dnaRingClosesThroughBaseEdges(state.atoms, record, b))
        continue;
    }
    if (!allAssignable(b)) continue;
    // From here the rings and the sugar count as taken, even when a later test drops the base.
    for (int used : ringList) usedBaseRings.insert(used);
    usedSugars.insert(o);
    if (record.baseAtomSets.contains(b)) continue;

    // The base: its rings and the C, N and O atoms hanging from them.
    QSet<int> e = b;
    QList<int> queue = dnaSetToList(b);
    // The queue grows while it is walked, so it is read by index. The walk stops at sugar and
    // backbone atoms and therefore does not cross the bond from the base to its sugar.
    for (int head = 0; head < queue.size(); ++head)
      for (int y : record.adjacency[queue[head]]) {
        const int z = state.element(y);
        if (e.contains(y) || !state.assignable(record, y) || record.sugarAtoms.contains(y) ||
            record.backboneAtoms.contains(y) || (z != kCarbon && z != kNitrogen && z != kOxygen))
          continue;
        e.insert(y);
        queue.append(y);
      }

    QList<TRingGroup> groups;
    QList<QSet<int>> groupSets;
    bool ringsFit = true;
    for (int used : ringList) {
      const TRingGroup& group = state.baseRingGroups[used];
      const QSet<int> set = dnaRingAtomSet(group);
      const bool carbonNitrogenOnly = std::all_of(set.begin(), set.end(), [&](int a) {
        return state.element(a) == kCarbon || state.element(a) == kNitrogen;
      });
      if (set.isEmpty() || !allAssignable(set) || !carbonNitrogenOnly ||
          (group.atoms.size() != 5 && group.atoms.size() != 6))
        ringsFit = false;
      groups.append(group);
      groupSets.append(set);
    }
    if (!ringsFit) continue;
    const bool pyrimidine = groups.size() == 1 && groups[0].atoms.size() == 6;
    // Ring sizes 6 and 5 add up to 11; with two atoms shared, 9 distinct ones remain.
    const bool purine = groups.size() == 2 && groups[0].atoms.size() + groups[1].atoms.size() == 11 &&
                        QSet<int>(groupSets[0]).intersect(groupSets[1]).size() == 2 &&
                        QSet<int>(groupSets[0]).unite(groupSets[1]).size() == 9;
    if (!pyrimidine && !purine) continue;
    if (!allAssignable(e)) continue;

    const int oxygens = dnaCountElement(state.atoms, e, kOxygen);
    // The oxygen count tells the bases apart: guanine has one and adenine none, thymine has two
    // and cytosine one. It is taken from e, since the rings themselves hold only carbon and
    // nitrogen.
    const QString name = purine ? (oxygens >= 1 ? "G" : "A") : (oxygens >= 2 ? "T" : "C");
    // Each bond from a base atom to an atom of a backbone component is one vote for it. Without a
    // winner the component of the owning sugar is used, or -1 when that is not known either.
    QList<int> votes(record.componentCount, 0);
    for (int a : dnaSetToList(e))
      for (int y : record.adjacency[a])
        if (y < record.atomComponents.size() && record.atomComponents[y] >= 0) ++votes[record.atomComponents[y]];
    int component = dnaElectedComponent(votes);
    if (component < 0) component = o < record.sugarComponents.size() ? record.sugarComponents[o] : -1;
    for (int a : e) record.atomRoles[a] = 4;
    // These lists are parallel and must all be extended together. The sugar flag can be true
    // outright, because rings without an owner were skipped above.
    record.baseAtomSets.append(e);
    record.baseNames.append(name);
    record.baseRings.append(groups);
    record.baseComponents.append(component);
    record.baseSugars.append(o);
    record.baseHasSugar.append(true);
    record.baseSugarCentroids.append(dnaCentroidOfAtoms(record, record.sugarAtomSets[o]));
  }
}
