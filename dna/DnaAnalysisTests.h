#pragma once
// Small geometric tests and record updates shared by the steps of the DNA
// analysis: bond plausibility, sugar ring order, ring groups of ordered rings,
// nearest set members, centroids, element counts, edges, and two clean-ups of
// the builder's working lists. Distances as dnaDistance (dna/DnaAtomGrid.h).

#include <QList>
#include <QSet>

#include "dna/DnaAnalysis.h"

// Carbon-carbon up to 2.55 A (2.8 when already bonded), carbon-oxygen up to
// 2.35 A (2.7 when bonded); any other pair never.
bool dnaPlausibleCOBond(const TAtom* atoms, const DnaAnalysis& record, const QList<QList<int>>& adjacency, int a,
                        int b);
// The ring oxygen followed by the four carbons in the best ring order, or empty.
QList<int> dnaOrderFuranoseRing(const TAtom* atoms, const DnaAnalysis& record, const QList<QList<int>>& adjacency,
                                const QSet<int>& set);
// A ring group of an ordered ring, with its planarity deviation.
TRingGroup dnaMakeRingGroup(const TAtom* atoms, const DnaAnalysis& record, const QList<int>& ordered,
                            TCrystalObject* object);
// Smallest distance from atom a to another member of the set (10000 when none),
// members walked in ascending order; index receives the member or -1.
float dnaNearestAtomInSet(const DnaAnalysis& record, int a, const QSet<int>& set, int* index = nullptr);
float dnaNearestAtomInList(const DnaAnalysis& record, int a, const QList<int>& ascending, int* index = nullptr);
FPoint3D dnaCentroidOfAtoms(const DnaAnalysis& record, const QSet<int>& set);
int dnaCountElement(const TAtom* atoms, const QSet<int>& set, int z);
// Adds the undirected edge a-b once; negative or equal indices change nothing.
void dnaAddBond(QList<QList<int>>& adjacency, int a, int b);
// Keeps the candidate base rings that touch no sugar atom, in order.
void dnaDropBaseRingsTouchingSugars(QList<QSet<int>>& baseRingSets, const DnaAnalysis& record,
                                    QList<TRingGroup>& baseRingGroups, QSet<int>& baseRingAtoms);
// Every sugar atom gets role 2.
void dnaMarkSugarRoles(DnaAnalysis& record);

// What a ring of atoms is made of, and how much like a base ring it is.
struct DnaRingChemistry {
  int size = 0;
  int carbons = 0, nitrogens = 0, oxygens = 0, phosphorus = 0;
  int exoC = 0, exoN = 0, exoO = 0;  // distinct exocyclic neighbours
  float penalty = 0;                 // lower is more base-like
  bool plausible = false;
};

// Both atoms C or N, at most 2.45 A apart, or at most 2.7 A when bonded.
bool isPlausibleBaseEdge(const TAtom* atoms, const DnaAnalysis& record, int i, int j);

class DnaAtomGrid;
// near: when given, a grid over the usable C, N and O atoms with reach of at
// least 2.45 A that stands in for the scan over all atoms (same result).
DnaRingChemistry dnaEvaluateRingChemistry(const TAtom* atoms, int n, const DnaAnalysis& record,
                                          const QSet<int>& ring, const QSet<int>& excluded,
                                          const DnaAtomGrid* near = nullptr);
bool dnaRingClosesThroughBaseEdges(const TAtom* atoms, const DnaAnalysis& record, const QSet<int>& ring);
bool dnaFiveRingClosesOnSixRing(const TAtom* atoms, const DnaAnalysis& record, const QSet<int>& a,
                                const QSet<int>& b);
bool dnaIsFusedBasePair(const TAtom* atoms, int n, const DnaAnalysis& record, const QSet<int>& a,
                        const QSet<int>& b, const QSet<int>& excluded, float* penalty = nullptr,
                        const DnaAtomGrid* near = nullptr);

// The order in which the base assembly hands out candidate base rings.
struct DnaBaseRingOrder {
  const QList<int>& baseRingOwners;
  const QList<QSet<int>>& baseRingSets;
  const DnaAnalysis& record;
  const TAtom* atoms;
  int n;
  const DnaAtomGrid* near = nullptr;
};
float dnaBaseRingSortKey(const DnaBaseRingOrder& context, int r);
bool dnaBaseRingLess(const DnaBaseRingOrder& context, int a, int b);
