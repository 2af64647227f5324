#pragma once
// The steps of dnaBuildAnalysis (dna/DnaBuildAnalysis.cpp) and the working
// lists they share during one build.

#include <QList>
#include <QSet>
#include <set>
#include <vector>

#include "dna/DnaAnalysis.h"
#include "dna/DnaTrace.h"

class DnaAtomGrid;

struct DnaBuildState {
  TCrystalObject* object = nullptr;
  const TAtom* atoms = nullptr;
  int n = 0;
  DnaTraceSwitches trace;
  QList<QSet<int>> baseRingSets;       // candidate base rings
  QList<TRingGroup> baseRingGroups;    // parallel to baseRingSets
  QSet<int> baseRingAtoms;
  std::set<std::vector<int>> knownSugarRings;  // sorted atom sets of the sugars found so far
  QSet<int> phosphateOxygens;
  QList<int> baseRingOwners;

  // Atoms by kind, ascending.
  QList<int> usableAtomsOf(int z) const;
  bool usable(int a) const;
  bool assignable(const DnaAnalysis& record, int a) const {
    return a >= 0 && a < record.atomRoles.size() && record.atomRoles[a] == 0;
  }
  int element(int a) const { return atoms[a].atomicNumber; }
};

std::vector<int> dnaSortedAtomSet(const QSet<int>& set);
// The lowest-numbered component with the most votes (at least one), or -1.
int dnaElectedComponent(const QList<int>& votes);

// Ring classification and the sugar search around oxygens.
void dnaClassifyRings(DnaAnalysis& record, DnaBuildState& state);
void dnaFindSugarsAroundOxygens(DnaAnalysis& record, DnaBuildState& state);
// The phosphate backbone, before and after the sugar set is final.
void dnaBackboneStageOne(DnaAnalysis& record, DnaBuildState& state);
void dnaBackboneStageTwo(DnaAnalysis& record, DnaBuildState& state);
// Base rings to sugars within 6.75 A, and bases from the owned rings.
void dnaAssignRingOwners(DnaAnalysis& record, DnaBuildState& state);
void dnaAssembleBases(DnaAnalysis& record, DnaBuildState& state);
