// The phosphate-sugar backbone: phosphate oxygens, linker atoms, the bonds the
// bond definitions missed between them, the components (strands) and each
// sugar's component.
#include <QQueue>
#include <algorithm>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaBuildSteps.h"

namespace {

constexpr int kCarbon = 6, kOxygen = 8, kPhosphorus = 15;

// The role is set only while it is still 0, so phosphate atoms (1) and sugar atoms (2) keep theirs
// when they are also found as linkers.
void JoinAsLinker(DnaAnalysis& record, int a) {
  record.backboneAtoms.insert(a);
  if (record.atomRoles[a] == 0) record.atomRoles[a] = 3;
}

// The lowest-numbered component with the most votes (at least one), or -1.
int Elected(const QList<int>& votes) {
  int best = -1;
  // The strict comparison leaves a tie with the lower number: votes of 0, 3, 3 elect component 1.
  for (int c = 0; c < votes.size(); ++c)
    if (votes[c] > 0 && (best < 0 || votes[c] > votes[best])) best = c;
  return best;
}

}  // namespace

// Seeds the backbone with each usable phosphorus and its oxygens, those already bonded and up to
// four of the nearest. It must run before stage two, which starts from the phosphateOxygens
// collected here.
void dnaBackboneStageOne(DnaAnalysis& record, DnaBuildState& state) {
  const QList<int> oxygens = state.usableAtomsOf(kOxygen);
  const DnaAtomGrid nearOxygens(record.atomPositions, oxygens, 2.55f);
  for (int p : state.usableAtomsOf(kPhosphorus)) {
    record.backboneAtoms.insert(p);
    record.atomRoles[p] = 1;
    // Oxygens already bonded are taken at whatever distance. The same oxygen may come up again
    // among the nearest below, which is harmless because the sets and dnaAddBond ignore repeats.
    for (int v : record.adjacency[p])
      if (state.element(v) == kOxygen) {
        record.backboneAtoms.insert(v);
        state.phosphateOxygens.insert(v);
        record.atomRoles[v] = 1;
      }
    // The candidates within 2.55 A, nearest first (equal distances by index):
    // only they can be accepted, and farther ones matter only to the trace.
    QList<DnaWeightedAtom> near;
    for (int o : nearOxygens.Within(record.atomPositions[p], 2.55f))
      near.append({dnaDistance(record.atomPositions[p], record.atomPositions[o]), o});
    auto byDistance = [](const DnaWeightedAtom& a, const DnaWeightedAtom& b) { return a.value < b.value; };
    std::stable_sort(near.begin(), near.end(), byDistance);
    // With five oxygens in range the nearest four are joined; the fifth is left alone here and
    // triggers the warning when pairDebug is on.
    for (int r = 0; r < near.size() && r < 4; ++r) {
      const int o = near[r].atom;
      record.backboneAtoms.insert(o);
      state.phosphateOxygens.insert(o);
      record.atomRoles[o] = 1;
      dnaAddBond(record.adjacency, p, o);
    }
    const bool warn = state.trace.pairDebug && near.size() >= 5;
    if (warn) dnaTracePhosphateWarning(p, int(near.size()));
    if (warn || state.trace.TracesPhosphorus(p)) {
      // The trace lists the distances to all usable oxygens, so this full scan is made only when a
      // trace is wanted.
      QList<DnaWeightedAtom> all;
      for (int o : oxygens) all.append({dnaDistance(record.atomPositions[p], record.atomPositions[o]), o});
      std::stable_sort(all.begin(), all.end(), byDistance);
      dnaTraceBackboneBlock(state.atoms, p, all);
    }
  }
}

// Adds linker atoms and missing bonds first, and only then numbers the components, because the
// search walks the finished bond lists. The sugars vote last, since they need the component of
// each atom.
void dnaBackboneStageTwo(DnaAnalysis& record, DnaBuildState& state) {
  const QList<int> sugarAtoms = dnaSetToList(record.sugarAtoms);
  record.backboneAtoms.unite(record.sugarAtoms);

  // Sugar exits: an oxygen always, a carbon when it leads through an oxygen to a phosphorus.
  for (int a : sugarAtoms)
    for (int b : record.adjacency[a]) {
      // JoinAsLinker leaves the bond lists alone, so they can be walked while linkers are being
      // added.
      if (record.sugarAtoms.contains(b)) continue;
      if (state.element(b) == kOxygen) {
        JoinAsLinker(record, b);
      } else if (state.element(b) == kCarbon) {
        for (int o : record.adjacency[b]) {
          if (state.element(o) != kOxygen) continue;
          const QList<int>& next = record.adjacency[o];
          if (std::any_of(next.begin(), next.end(), [&](int q) { return state.element(q) == kPhosphorus; })) {
            JoinAsLinker(record, b);
            break;
          }
        }
      }
    }

  // Free carbons: usable ones outside the base rings.
  QList<int> freeCarbons;
  // Sugar carbons remain in this list; the searches below have to allow for a hit that is itself a
  // sugar atom.
  for (int c : state.usableAtomsOf(kCarbon))
    if (!state.baseRingAtoms.contains(c)) freeCarbons.append(c);

  // Phosphate-side linker carbons.
  const DnaAtomGrid nearFreeCarbons(record.atomPositions, freeCarbons, 3.05f);
  for (int o : dnaSetToList(state.phosphateOxygens)) {
    int carbon = -1;
    float d1 = 10000.0f;
    for (int c : nearFreeCarbons.WithinOf(o, 3.05f)) {
      const float d = dnaDistance(record.atomPositions[o], record.atomPositions[c]);
      if (d < d1) d1 = d, carbon = c;
    }
    if (carbon < 0) continue;  // nearest free carbon beyond 3.05 A: never accepted
    int s = -1;
    // The search skips the carbon itself, so for a sugar carbon d2 is the distance to another
    // sugar atom, not 0.
    const float d2 = dnaNearestAtomInList(record, carbon, sugarAtoms, &s);
    // Up to 2.45 A the carbon is accepted on its own. At 2.8 A it is accepted only if a sugar atom
    // lies within 2.85 A of it.
    if (d1 <= 2.45f || (d2 <= 2.85f && d1 <= 3.05f && s >= 0)) {
      JoinAsLinker(record, carbon);
      dnaAddBond(record.adjacency, o, carbon);
    }
  }

  // Sugar-side linker carbons and the nearest phosphate oxygen of every sugar.
  const DnaAtomGrid nearFree(record.atomPositions, freeCarbons, 3.25f);
  const QList<int> phosphateOxygens = dnaSetToList(state.phosphateOxygens);
  const DnaAtomGrid nearPhosphateOxygens(record.atomPositions, phosphateOxygens, 3.25f);
  for (const QSet<int>& sugar : record.sugarAtomSets) {
    const QList<int> members = dnaSetToList(sugar);
    QList<int> carbons;
    for (int a : members)
      if (state.element(a) == kCarbon) carbons.append(a);
    QList<int> candidates;
    for (int c : carbons) candidates += nearFree.WithinOf(c, 2.25f);
    // Neighbouring ring carbons often find the same atom, so the merged list is sorted and made
    // unique before each candidate is handled once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int x : candidates) {
      if (sugar.contains(x)) continue;
      int s = -1;
      const float d = dnaNearestAtomInList(record, x, carbons, &s);
      if (s >= 0 && d <= 2.25f) {
        JoinAsLinker(record, x);
        // The candidate is bonded to its nearest ring carbon only, even if others are within 2.25
        // A.
        dnaAddBond(record.adjacency, x, s);
      }
    }
    int atom = -1, oxygen = -1;
    float best = 10000.0f;
    // One bond per sugar: the closest pair of sugar atom and phosphate oxygen wins. An atom with
    // no oxygen in range leaves o at -1 and is passed over.
    for (int a : members) {
      int o = -1;
      const float d = dnaNearestAtomInList(record, a, nearPhosphateOxygens.Within(record.atomPositions[a], 3.25f), &o);
      if (o >= 0 && d < best) best = d, atom = a, oxygen = o;
    }
    if (atom >= 0 && best <= 3.25f) {
      record.backboneAtoms.insert(oxygen);
      dnaAddBond(record.adjacency, atom, oxygen);
    }
  }

  // Bonds the definitions missed inside the backbone.
  const QList<int> backbone = dnaSetToList(record.backboneAtoms);
  const DnaAtomGrid nearBackbone(record.atomPositions, backbone, 3.0f);
  for (int a : backbone)
    for (int b : nearBackbone.WithinOf(a, 3.0f)) {
      // Each pair is found from both ends and handled from the lower index.
      if (b <= a) continue;
      const int za = state.element(a), zb = state.element(b);
      float limit = -1;
      if (za == kCarbon && zb == kCarbon) limit = 2.05f;
      else if ((za == kCarbon && zb == kOxygen) || (za == kOxygen && zb == kCarbon)) limit = 2.45f;
      else if (za == kOxygen && zb == kOxygen) limit = 2.2f;
      else if ((za == kPhosphorus && zb == kOxygen) || (za == kOxygen && zb == kPhosphorus)) limit = 3.0f;
      if (limit > 0 && dnaDistance(record.atomPositions[a], record.atomPositions[b]) <= limit)
        dnaAddBond(record.adjacency, a, b);
    }
  dnaTraceBackboneDistances(state.trace, record);

  // Components: breadth first through backbone atoms.
  record.atomComponents = QList<int>(state.n, -1);
  record.componentCount = 0;
  // Starting atoms come in ascending order, so components are numbered by their lowest atom.
  for (int a : backbone) {
    if (record.atomComponents[a] >= 0) continue;
    const int component = record.componentCount++;
    record.atomComponents[a] = component;
    QQueue<int> queue;
    queue.enqueue(a);
    while (!queue.isEmpty()) {
      const int x = queue.dequeue();
      for (int y : record.adjacency[x])
        if (record.backboneAtoms.contains(y) && record.atomComponents[y] < 0) {
          // The atom is marked when it is queued, not when it is taken out, so it cannot be queued
          // twice.
          record.atomComponents[y] = component;
          queue.enqueue(y);
        }
    }
  }
  dnaTraceBackboneStates(state.trace, state.atoms, record);

  // Each sugar takes the component most of its atoms and their neighbours lie on.
  record.sugarComponents.clear();
  for (const QSet<int>& sugar : record.sugarAtomSets) {
    QList<int> votes(record.componentCount, 0);
    for (int a : dnaSetToList(sugar)) {
      if (record.atomComponents[a] >= 0) ++votes[record.atomComponents[a]];
      // A neighbour votes once for each sugar atom it is bonded to: an atom on component 2 with
      // two neighbours there brings three votes.
      for (int b : record.adjacency[a])
        if (record.atomComponents[b] >= 0) ++votes[record.atomComponents[b]];
    }
    // One entry per sugar, in the order of sugarAtomSets; -1 when no vote was cast.
    record.sugarComponents.append(Elected(votes));
  }
}

// Gives other source files access to Elected, which is local to this one.
int dnaElectedComponent(const QList<int>& votes) { return Elected(votes); }
