/*
 * Looks for missing base rings sugar by sugar: known rings near the sugar are gathered, a local
 * graph of loose atoms is built, and its cycles pass through screen, rank, refusal and take in
 * that order. Screening and refusal only read shared state and return a reason, empty meaning
 * success; take is the step that writes to the record and to the caller's ring lists. A ring taken
 * for one sugar therefore counts as a known ring for the sugars after it. The ring sets,
 * ringCentres and ringReaches share one index and must grow together.
 */
#include "dna/DnaRecovery.h"

#include <algorithm>
#include <cmath>

#include "dna/DnaAtomGrid.h"
#include "dna/DnaRecoveryTrace.h"
#include "dna/DnaRings.h"

namespace {

int CountIn(const QSet<int>& set, const QList<int>& atoms) {
  int count = 0;
  for (int a : atoms)
    if (set.contains(a)) ++count;
  return count;
}

// The largest distance of a member from the centre.
float Reach(const DnaAnalysis& record, const QList<int>& members, const FPoint3D& centre) {
  float reach = 0;
  for (int a : members) reach = std::max(reach, dnaDistance(record.atomPositions[a], centre));
  return reach;
}

QList<int> UsableCNO(const TAtom* atoms, int n) {
  QList<int> found;
  for (int a = 0; a < n; ++a) {
    const int z = atoms[a].atomicNumber;
    if (z >= 6 && z <= 8 && dnaUsableAtom(atoms[a])) found.append(a);
  }
  return found;
}

}  // namespace

DnaRingRecovery::DnaRingRecovery(DnaAnalysis& record, TCrystalObject* owner, const TAtom* atoms, int n,
                                 QList<QSet<int>>& baseRingSets, QList<TRingGroup>& baseRingGroups,
                                 QSet<int>& baseRingAtoms)
    : record(record),
      owner(owner),
      atoms(atoms),
      n(n),
      baseRingSets(baseRingSets),
      baseRingGroups(baseRingGroups),
      baseRingAtoms(baseRingAtoms) {
  // Eligibility is settled here once for the whole run. Atoms of a ring taken later stay eligible,
  // which lets another ring share an edge with it; claimedAtoms limits such reuse.
  loose = std::make_unique<DnaRecoveryAtoms>(record, atoms, n);
  chemistryGrid = std::make_unique<DnaAtomGrid>(record.atomPositions, UsableCNO(atoms, n), 2.45f);
  for (const QSet<int>& ring : baseRingSets) {
    knownRingKeys.insert(dnaSortedRingKey(ring));
    noteRing(ring);
  }
  // Sugar rings enter the key set as well, so a cycle made of exactly a known sugar's atoms fails
  // the first test of screen. They get no centre, since ringCentres is indexed like baseRingSets.
  for (const QSet<int>& ring : record.sugarAtomSets) knownRingKeys.insert(dnaSortedRingKey(ring));
}

// Defined here, where DnaAtomGrid is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
DnaRingRecovery::~DnaRingRecovery() = default;

// Must be called once per ring, in the order of baseRingSets, because nearbyRingsOf looks up
// centre and reach by the ring's index there.
void DnaRingRecovery::noteRing(const QSet<int>& ring) {
  const FPoint3D centre = dnaCentroidOfAtoms(record, ring);
  ringCentres.append(centre);
  ringReaches.append(Reach(record, dnaSetToList(ring), centre));
}

DnaRingChemistry DnaRingRecovery::chemistry(const QSet<int>& ring) const {
  return dnaEvaluateRingChemistry(atoms, n, record, ring, record.sugarAtoms, chemistryGrid.get());
}

bool DnaRingRecovery::fusedWith(const QSet<int>& ring, const QSet<int>& other, float* penalty) const {
  return dnaIsFusedBasePair(atoms, n, record, ring, other, record.sugarAtoms, penalty, chemistryGrid.get());
}

DnaRecoverySugar DnaRingRecovery::nearbyRingsOf(int sugarIndex) const {
  DnaRecoverySugar sugar;
  sugar.index = sugarIndex;
  sugar.atoms = record.sugarAtomSets[sugarIndex];
  const QList<int> sugarList = dnaSetToList(sugar.atoms);
  const FPoint3D sugarCentre = dnaCentroidOfAtoms(record, sugar.atoms);
  const float sugarReach = Reach(record, sugarList, sugarCentre);
  // The sphere test saves the atom-by-atom search below; its 5.3 lies a little above the 5.25
  // limit, so rounding does not drop a ring that is just near enough. With reaches of 1.4 and 1.3,
  // centres more than 8.0 A apart are skipped.
  for (int r = 0; r < baseRingSets.size(); ++r) {
    // Rings whose bounding spheres lie farther apart than 5.25 A cannot be near.
    if (r < ringCentres.size() && !sugarList.isEmpty() &&
        dnaDistance(ringCentres[r], sugarCentre) > 5.3f + ringReaches[r] + sugarReach)
      continue;
    float distance = 10000.0f;
    for (int a : dnaSetToList(baseRingSets[r]))
      distance = std::min(distance, dnaNearestAtomInList(record, a, sugarList));
    if (distance > 5.25f) continue;
    sugar.nearbyRings.append(r);
    sugar.nearbyDistances.append(distance);
    sugar.nearbyRingAtoms.unite(baseRingSets[r]);
    if (distance <= 3.35f && baseRingSets[r].size() == 6) {
      const DnaRingChemistry c = chemistry(baseRingSets[r]);
      if (c.plausible && dnaRingClosesThroughBaseEdges(atoms, record, baseRingSets[r]) && (c.exoN >= 1 || c.exoO >= 1))
        sugar.closeSingle = true;
    }
  }
  for (int i = 0; i < sugar.nearbyRings.size() && !sugar.closeFused; ++i)
    for (int j = i + 1; j < sugar.nearbyRings.size(); ++j)
      if (sugar.nearbyDistances[i] <= 4.25f && sugar.nearbyDistances[j] <= 4.25f &&
          fusedWith(baseRingSets[sugar.nearbyRings[i]], baseRingSets[sugar.nearbyRings[j]])) {
        sugar.closeFused = true;
        break;
      }
  sugar.maxRecovered = sugar.nearbyRings.isEmpty() ? 2 : 1;
  return sugar;
}

// Decides whether a sugar that already has a base is still worth searching. An atom counts within
// 3.65 A of the sugar, or within 5.45 A if a nearby ring is also within 3.25 A. Two counted atoms
// must form a plausible base edge, so single stray atoms do not keep the search going.
bool DnaRingRecovery::loosePatchRemains(const DnaRecoverySugar& sugar) const {
  const QList<int> sugarList = dnaSetToList(sugar.atoms), ringList = dnaSetToList(sugar.nearbyRingAtoms);
  QSet<int> near;
  for (int s : sugarList)
    for (int a : loose->grid().Within(record.atomPositions[s], 5.45f)) near.insert(a);
  QList<int> patch;
  for (int a : dnaSetToList(near)) {
    if (sugar.nearbyRingAtoms.contains(a)) continue;
    const float ds = dnaNearestAtomInList(record, a, sugarList);
    if (ds <= 3.65f || (ds <= 5.45f && !ringList.isEmpty() && dnaNearestAtomInList(record, a, ringList) <= 3.25f))
      patch.append(a);
  }
  for (int i = 0; i < patch.size(); ++i)
    for (int j = i + 1; j < patch.size(); ++j)
      if (isPlausibleBaseEdge(atoms, record, patch[i], patch[j])) return true;
  return false;
}

// Tries every order of the atoms after the first, which stays fixed so that rotations of one ring
// are not repeated: 24 orders for five atoms, 120 for six. The key must be ascending, since
// next_permutation stops after the last lexicographic order and would otherwise miss some.
QList<int> DnaRingRecovery::orderCycle(const DnaRecoveryGraph& graph, const DnaRingKey& key) const {
  if (key.size() < 3) return {};
  std::vector<int> rest(key.begin() + 1, key.end());
  auto edge = [&](int a, int b) {
    const int la = graph.localIndex.value(a, -1), lb = graph.localIndex.value(b, -1);
    return la >= 0 && lb >= 0 && graph.local[la].contains(lb);
  };
  float best = 1000000.0f;
  QList<int> order;
  do {
    QList<int> cycle{key.front()};
    for (int a : rest) cycle.append(a);
    float cost = 0;
    bool valid = true;
    for (int k = 0; k < cycle.size() && valid; ++k) {
      const int a = cycle[k], b = cycle[(k + 1) % cycle.size()];
      valid = edge(a, b);
      const float d = dnaDistance(record.atomPositions[a], record.atomPositions[b]);
      // The part of an edge beyond 2.35 A counts three times: 2.55 A costs 2.55 + 0.4 = 2.95. This
      // steers the choice away from orders with long jumps.
      cost += d > 2.35f ? d + 2 * (d - 2.35f) : d;
    }
    if (valid && cost < best) {
      best = cost;
      order = cycle;
    }
  } while (std::next_permutation(rest.begin(), rest.end()));
  return order;
}

// The figures are filled as the tests proceed, so for a rejected cycle the trace gets just what
// was computed up to the failure. The candidate is written only after all tests have passed.
QString DnaRingRecovery::screen(const DnaRecoverySugar& sugar, const DnaRecoveryGraph& graph, const DnaRingKey& key,
                                DnaRecoveryCandidate& candidate, DnaRecoveryFigures& figures) const {
  if (knownRingKeys.count(key)) return "known-ring-key";
  const QList<int> ordered = orderCycle(graph, key);
  figures.ordered = ordered;
  const QSet<int> set(key.begin(), key.end());
  bool onlyCN = true;
  int nitrogens = 0;
  for (int a : key) {
    onlyCN = onlyCN && (atoms[a].atomicNumber == 6 || atoms[a].atomicNumber == 7);
    if (atoms[a].atomicNumber == 7) ++nitrogens;
  }
  if (!onlyCN || nitrogens == 0) return "not-CN-or-no-nitrogen";
  const DnaRingChemistry c = chemistry(set);
  figures.chemistry = c;
  if (!c.plausible) return "implausible-chemistry";
  if (ordered.isEmpty() || !dnaRingClosesThroughBaseEdges(atoms, record, set)) return "no-local-cycle-after-chemistry";
  figures.nonPlanarity = dnaMakeRingGroup(atoms, record, ordered, owner).planarity;
  if (figures.nonPlanarity > 2.35f) return "non-planarity";
  const QList<int> sugarList = dnaSetToList(sugar.atoms);
  figures.nearestSugar = 10000.0f;
  for (int a : ordered) figures.nearestSugar = std::min(figures.nearestSugar, dnaNearestAtomInList(record, a, sugarList));
  if (figures.nearestSugar > 5.25f) return "too-far-from-sugar";
  figures.existingEdges = figures.longEdges = figures.veryLongEdges = 0;
  for (int k = 0; k < ordered.size(); ++k) {
    const int a = ordered[k], b = ordered[(k + 1) % ordered.size()];
    const float d = dnaDistance(record.atomPositions[a], record.atomPositions[b]);
    if (record.adjacency[a].contains(b)) ++figures.existingEdges;
    figures.edgePenalty += d < 1.05f ? 20.0f : d <= 1.85f ? std::fabs(d - 1.4f) : 3.0f * (d - 1.85f);
    if (d > 2.35f) ++figures.longEdges;
    if (d > 3.35f) ++figures.veryLongEdges;
  }
  if (figures.longEdges >= 3 || figures.veryLongEdges >= 2) return "edge-length-counts";
  if (figures.existingEdges <= 1 && figures.nearestSugar > 3.75f) return "insufficient-existing-adjacency";

  figures.baseOverlap = CountIn(baseRingAtoms, ordered);
  figures.baseTerm = c.penalty;
  bool fused = false;
  for (int r : sugar.nearbyRings) {
    float sum = 0;
    if (fusedWith(baseRingSets[r], set, &sum)) {
      fused = true;
      figures.baseTerm = std::min(figures.baseTerm, sum);
    }
  }
  // Next to existing rings, a cycle that fuses with none of them has to stand as a base of its
  // own: a six-ring with an exocyclic N or O.
  if (!sugar.nearbyRings.isEmpty() && !fused) {
    if (set.size() != 6 || !(c.exoN > 0 || c.exoO > 0)) return "no-single-or-fused-base-match";
    const float extra = (c.exoC > 0 && c.exoO >= 2) || (c.exoN > 0 && c.exoO > 0) ? 0.0f : 4.0f;
    figures.baseTerm = std::min(figures.baseTerm, c.penalty + 8 + extra);
  }
  candidate.orderedAtoms = ordered;
  candidate.fused = fused;
  // Lower is better. Edge penalty 0.6, non-planarity 0.2, sugar distance 1.5, four existing bonds,
  // no overlap and a base term of 1 give 0.6 + 0.3 + 1.2 - 8 - 0 + 1 = -4.9, so bonds already
  // present weigh heavily.
  candidate.score = figures.edgePenalty + 1.5f * figures.nonPlanarity + 0.8f * figures.nearestSugar -
                    2.0f * float(figures.existingEdges) - 1.5f * float(figures.baseOverlap) + figures.baseTerm;
  return {};
}

// Six-rings have to come first whatever their score, because refusal accepts a five-ring only when
// a six-ring it fuses with is nearby or has already been taken for this sugar. Candidates of one
// sugar have distinct atom sets, so the last comparison leaves no ties and the unstable sort gives
// one result.
void DnaRingRecovery::rank(QList<DnaRecoveryCandidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(), [](const DnaRecoveryCandidate& a, const DnaRecoveryCandidate& b) {
    const bool sixA = a.orderedAtoms.size() == 6, sixB = b.orderedAtoms.size() == 6;
    if (sixA != sixB) return sixA;
    if (a.score != b.score) return a.score < b.score;
    QList<int> ka = a.orderedAtoms, kb = b.orderedAtoms;
    std::sort(ka.begin(), ka.end());
    std::sort(kb.begin(), kb.end());
    return ka < kb;
  });
}

QString DnaRingRecovery::refusal(const DnaRecoverySugar& sugar, const DnaRecoveryCandidate& candidate) const {
  const QList<int>& ordered = candidate.orderedAtoms;
  const QSet<int> cset(ordered.begin(), ordered.end());
  if (CountIn(record.sugarAtoms, ordered) > 0) return "uses-furanose-atom";
  for (int r : sugar.nearbyRings)
    if (CountIn(baseRingSets[r], ordered) >= cset.size()) return "duplicates-nearby-base-ring";
  // The fused flag was worked out against nearbyRings alone. Rings taken for this sugar since then
  // are tested here as well, so that the five-ring of a new pair can pass.
  if (cset.size() == 5) {
    bool closes = false;
    for (int r : sugar.nearbyRings)
      if (!closes && baseRingSets[r].size() == 6 && fusedWith(baseRingSets[r], cset)) closes = true;
    for (const QSet<int>& ring : sugar.recoveredRings)
      if (!closes && ring.size() == 6 && fusedWith(ring, cset)) closes = true;
    if (!closes) return "standalone-five-ring";
  }
  // Two fused rings share one edge, thus two atoms. A fused candidate must share exactly two with
  // the nearby rings, an unfused one none.
  const int shareExisting = CountIn(sugar.nearbyRingAtoms, ordered);
  if (candidate.fused && shareExisting != 2) return "bad-fused-existing-share";
  if (!candidate.fused && shareExisting >= 1) return "unexpected-existing-base-share";
  const int shareRecovered = CountIn(sugar.recoveredAtoms, ordered);
  if (shareRecovered != 0 && shareRecovered != 2) return "bad-recovered-share";
  // claimedAtoms spans all sugars of the run. Two shared atoms are accepted when they belong to
  // this sugar's own new ring or when the candidate is fused to a nearby ring. A five-ring sharing
  // two atoms with the six-ring just taken has both counts at 2 and passes.
  const int shareClaimed = CountIn(claimedAtoms, ordered);
  if (shareClaimed == 1 || shareClaimed > 2 ||
      (shareClaimed == 2 && shareRecovered != 2 && !(candidate.fused && shareExisting == 2)))
    return "bad-claimed-recovered-share";
  return {};
}

void DnaRingRecovery::take(DnaRecoverySugar& sugar, const DnaRecoveryCandidate& candidate) {
  const QList<int>& ordered = candidate.orderedAtoms;
  const QSet<int> cset(ordered.begin(), ordered.end());
  const DnaRingKey key = dnaSortedRingKey(cset);
  // A ring that is already known is not recorded twice, yet the lines after this block still count
  // it for the sugar, so it uses up one place of maxRecovered.
  if (cset.size() == ordered.size() && !knownRingKeys.count(key)) {
    TRingGroup group = dnaMakeRingGroup(atoms, record, ordered, owner);
    group.color = ordered.size() == 5 ? TRGBColor{0.3f, 0.5f, 0.9f} : TRGBColor{0.3f, 0.8f, 0.4f};
    group.alpha = 1.0f;
    record.rings.append(group);
    baseRingSets.append(cset);
    noteRing(cset);
    baseRingGroups.append(group);
    baseRingAtoms.unite(cset);
    knownRingKeys.insert(key);
    for (int k = 0; k < ordered.size(); ++k) dnaAddBond(record.adjacency, ordered[k], ordered[(k + 1) % ordered.size()]);
  }
  sugar.recoveredAtoms.unite(cset);
  claimedAtoms.unite(cset);
  sugar.recoveredRings.append(cset);
}

void DnaRingRecovery::run() {
  DnaRecoveryTrace trace(record, atoms, n, baseRingAtoms);
  trace.callStart();
  for (int s = 0; s < record.sugarAtomSets.size(); ++s) {
    DnaRecoverySugar sugar = nearbyRingsOf(s);
    trace.sugarStart(sugar, baseRingSets);
    if (sugar.closeSingle || sugar.closeFused) {
      if (!loosePatchRemains(sugar)) {
        trace.skipped(sugar);
        continue;
      }
      trace.continuing(sugar);
    }
    DnaRecoveryGraph graph(*loose, sugar.atoms, sugar.nearbyRingAtoms);
    if (!graph.build()) continue;
    trace.graphBuilt(sugar, graph);
    graph.enumerateCycles();
    trace.cyclesFound(sugar, graph);
    QList<DnaRecoveryCandidate> candidates;
    for (const DnaRingKey& key : graph.cycles) {
      DnaRecoveryCandidate candidate;
      DnaRecoveryFigures figures;
      const QString reason = screen(sugar, graph, key, candidate, figures);
      if (reason.isEmpty()) {
        candidates.append(candidate);
        continue;
      }
      trace.dnaTraceRejectedCycle(sugar, reason, key, figures);
      if (onReject) onReject(sugar, QList<int>(key.begin(), key.end()), reason);
    }
    rank(candidates);
    for (const DnaRecoveryCandidate& candidate : candidates) {
      // Only taken rings count towards the limit; after a refusal the next candidate gets its
      // turn.
      if (sugar.recoveredRings.size() >= sugar.maxRecovered) break;
      const QString reason = refusal(sugar, candidate);
      if (reason.isEmpty()) {
        take(sugar, candidate);
        continue;
      }
      trace.dnaTraceAcceptedNotAdded(sugar, reason, candidate);
      if (onReject) onReject(sugar, candidate.orderedAtoms, reason);
    }
    trace.summary(sugar, int(candidates.size()));
  }
}

void dnaRecoverDistortedBaseRings(DnaAnalysis& record, TCrystalObject* owner, const TAtom* atoms, int n,
                                  QList<QSet<int>>& baseRingSets, QList<TRingGroup>& baseRingGroups,
                                  QSet<int>& baseRingAtoms) {
  // Atom indices below n are used on atomPositions without further checks, so a shorter list ends
  // the call before anything is changed.
  if (record.sugarAtomSets.isEmpty() || !atoms || n < 1 || record.atomPositions.size() < n) return;
  DnaRingRecovery recovery(record, owner, atoms, n, baseRingSets, baseRingGroups, baseRingAtoms);
  recovery.run();
}
