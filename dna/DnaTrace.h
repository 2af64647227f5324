#pragma once
// Diagnostic switches of the DNA analysis, read from the environment at the
// start of every analysis, and the trace lines they enable (Qt's debug stream).
// They never change a result.
//
//   QUARVEL_DNA_PAIR_DEBUG            set: warn when the 4-nearest oxygen cap of a phosphorus may bite
//   QUARVEL_DNA_BACKBONE_DEBUG_ATOMS  "12, 40,x": backbone block, distances and state of those atoms
//   QUARVEL_DNA_RING_DEBUG            set: ring ownership lines ...
//   QUARVEL_DNA_RING_DEBUG_ATOMS      "5;6 7": ... for the rings holding one of these atoms

#include <QList>
#include <QSet>
#include <QString>

#include "dna/DnaAnalysis.h"

// Atom indices of a list such as "5;6 7" or "5,6": separated by commas,
// semicolons or blanks; parts that are not decimal integers, and integers
// outside 0 .. n - 1, are left out.
QSet<int> dnaParseDebugAtoms(const QString& value, int n);

struct DnaTraceSwitches {
  bool pairDebug = false;
  bool backboneDebug = false;
  QList<int> backbonePhosphorusTest;  // every comma-separated part, a non-number read as 0
  QList<int> backboneAtoms;           // the valid parts inside 0 .. n - 1, in order, duplicates kept
  bool ringDebug = false;
  QSet<int> ringDebugAtoms;

  static DnaTraceSwitches FromEnvironment(int n);
  bool TracesPhosphorus(int p) const { return backboneDebug && backbonePhosphorusTest.contains(p); }
};

// Stage one of the backbone, for one phosphorus atom. sorted: every usable
// oxygen with its distance, nearest first (only asked for when a block is due).
void dnaTracePhosphateWarning(int p, int within);
void dnaTraceBackboneBlock(const TAtom* atoms, int p, const QList<DnaWeightedAtom>& sorted);
// After the bond completion and after the components.
void dnaTraceBackboneDistances(const DnaTraceSwitches& trace, const DnaAnalysis& record);
void dnaTraceBackboneStates(const DnaTraceSwitches& trace, const TAtom* atoms, const DnaAnalysis& record);
// One ring-ownership line.
void dnaTraceRingOwnership(int ring, const QSet<int>& atoms, int owner, float ownerDistance);
