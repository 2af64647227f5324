// The build pipeline of the DNA analysis record.
#include "crystal/TCrystalObject.h"
#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaBuildSteps.h"
#include "dna/DnaRecovery.h"
#include "dna/DnaRings.h"
#include "dna/DnaStrands.h"
#include "dna/DnaSugarLinking.h"

// The build turns raw atoms into the analysis record in one fixed pass. dnaBuildAnalysis clears
// the record, stores Cartesian positions, derives the bond graph from them, and then runs the
// ring, sugar, backbone and base steps in order. DnaBuildState carries the working lists from step
// to step, so a step sees what the earlier ones left there. The small methods here give those
// steps range-checked access to the atoms.
QList<int> DnaBuildState::usableAtomsOf(int z) const {
  QList<int> found;
  for (int a = 0; a < n; ++a)
    if (atoms[a].atomicNumber == z && dnaUsableAtom(atoms[a])) found.append(a);
  return found;
}

bool DnaBuildState::usable(int a) const { return a >= 0 && a < n && dnaUsableAtom(atoms[a]); }

namespace {

// Only a structure with a phosphorus chain has a backbone to settle sugars on;
// without one the sugars found so far stand (a lone nucleoside keeps its sugar).
void LinkSugarsAlongBackbone(DnaAnalysis& record, DnaBuildState& state) {
  if (dnaPhosphorusStrands(record, state.atoms).isEmpty()) return;
  dnaLinkSugarsAlongBackbone(
      record, state.atoms, state.n, state.baseRingAtoms, state.phosphateOxygens, state.knownSugarRings, state.object,
      [&] { dnaMarkSugarRoles(record); },
      [&] { dnaDropBaseRingsTouchingSugars(state.baseRingSets, record, state.baseRingGroups, state.baseRingAtoms); });
}

void RecoverDistortedBaseRings(DnaAnalysis& record, DnaBuildState& state) {
  dnaRecoverDistortedBaseRings(record, state.object, state.atoms, state.n, state.baseRingSets, state.baseRingGroups,
                               state.baseRingAtoms);
}

}  // namespace

void dnaBuildAnalysis(DnaAnalysis& record, TCrystalObject* object, TAtom* atoms, int n,
                      const QList<TBondData>& bonds, const QList<TRingGroup>& rings) {
  // The record is cleared before the input check, so a call without atoms leaves an empty record
  // and not the previous result.
  record = DnaAnalysis();
  if (n < 1 || !atoms) return;
  DnaBuildState state;
  state.object = object;
  state.atoms = atoms;
  state.n = n;
  state.trace = DnaTraceSwitches::FromEnvironment(n);

  record.atomPositions.reserve(n);
  for (int i = 0; i < n; ++i) {
    TVector v(atoms[i].x, atoms[i].y, atoms[i].z, 0);
    // Without an object there is no cell to convert with, and the coordinates are stored as given.
    if (object) object->ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    record.atomPositions.append(FPoint3D(v.x, v.y, v.z));
  }

  // Bond graph of the active definitions; the first definition whose elements
  // and window fit bonds the pair.
  QList<TBondData> active;
  float cutoff = 0;
  for (const TBondData& bond : bonds)
    if (bond.draw) {
      active.append(bond);
      // The cutoff carries the same 0.5 % slack as the distance test below. A longest maximum of
      // 1.60 gives 1.608, so no pair that test accepts lies beyond the cutoff.
      cutoff = std::max(cutoff, bond.maximumDistance * 1.005f);
    }
  record.adjacency = dnaBondGraph(
      record.atomPositions, cutoff, [&](int i) { return dnaBondableAtom(atoms[i]); },
      [&](int i, int j) {
        const float d = dnaDistance(record.atomPositions[i], record.atomPositions[j]);
        for (const TBondData& bond : active)
          if (bond.Joins(atoms[i].atomicNumber, atoms[j].atomicNumber) && bond.minimumDistance * 0.995f <= d &&
              d <= bond.maximumDistance * 1.005f)
            return true;
        return false;
      });

  record.rings = rings;
  // Role 0 marks an atom as still assignable, and component -1 means it belongs to none. Both
  // lists need n entries before the steps index them by atom.
  record.atomRoles = QList<int>(n, 0);
  record.atomComponents = QList<int>(n, -1);
  dnaClassifyRings(record, state);
  dnaFindSugarsAroundOxygens(record, state);
  dnaBackboneStageOne(record, state);
  LinkSugarsAlongBackbone(record, state);
  RecoverDistortedBaseRings(record, state);
  // This follows the recovery, which works on the same base ring lists, so rings present after it
  // are checked against the sugars too.
  dnaDropBaseRingsTouchingSugars(state.baseRingSets, record, state.baseRingGroups, state.baseRingAtoms);
  dnaMarkSugarRoles(record);
  dnaBackboneStageTwo(record, state);
  dnaAssignRingOwners(record, state);
  dnaAssembleBases(record, state);
}
