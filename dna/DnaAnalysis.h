#pragma once
// The record of one DNA analysis of a crystal object's atoms, and the one
// process-wide cache that lets the group builders of one analysis share it.
//
// Lists per atom are indexed by the atom's position in the object's atom array;
// lists per sugar and per base by the sugar or base number (the position in
// sugarAtomSets or baseAtomSets).

#include <QList>
#include <QSet>
#include <QStringList>
#include <cstdint>

#include "core/Geometry.h"
#include "core/TAtom.h"
#include "crystal/TBondList.h"
#include "crystal/TDNAStructure.h"

class TCrystalObject;

// A distance or weight with the atom it belongs to; sorted by the value alone.
struct DnaWeightedAtom {
  float value = 0;
  int atom = -1;
};

struct DnaAnalysis {
  QList<FPoint3D> atomPositions;    // Cartesian A, one per atom
  QList<QList<int>> adjacency;      // bond graph of the analysis, undirected
  QList<TRingGroup> rings;          // the input rings, then sugars found around oxygens
  QList<int> atomRoles;             // 0 none, 1 phosphate, 2 sugar, 3 linker, 4 base
  QSet<int> sugarAtoms;             // atoms of all sugar rings
  QList<QSet<int>> sugarAtomSets;   // per sugar, its five ring atoms
  QList<TRingGroup> sugarRings;     // per sugar: ring oxygen first, then the carbons in ring order
  QList<int> sugarComponents;       // per sugar, backbone component or -1
  QSet<int> backboneAtoms;          // P, phosphate O, sugar ring atoms, linkers
  QList<QSet<int>> baseAtomSets;    // per base, its ring atoms and the C, N, O hanging from them
  QStringList baseNames;            // per base: "A", "G", "C" or "T"
  QList<QList<TRingGroup>> baseRings;  // per base: one (pyrimidine) or two (purine) rings
  QList<int> baseComponents;        // per base, backbone component or -1
  QList<int> baseSugars;            // per base, its sugar
  QList<bool> baseHasSugar;
  QList<FPoint3D> baseSugarCentroids;
  QList<int> atomComponents;        // per atom, backbone component or -1
  int componentCount = 0;
};

// The single-entry cache. Keys: the object, its atom array and count, the
// numbers of bond definitions and rings and, so that edited atoms, bonds or
// rings behind the same pointers are never mistaken for the stored ones, a
// fingerprint of their contents.
struct DnaAnalysisCache {
  bool valid = false;
  TCrystalObject* object = nullptr;  // not owned
  TAtom* atoms = nullptr;            // not owned
  int atomCount = 0;
  int bondCount = 0;
  int ringCount = 0;
  uint64_t fingerprint = 0;
  DnaAnalysis analysis;
  long builds = 0;  // analyses computed since start-up
};
extern DnaAnalysisCache gDnaAnalysisCache;

// The stored record when every key matches, else a new one from dnaBuildAnalysis,
// stored in place of the old.
DnaAnalysis dnaCachedAnalysis(TCrystalObject* object, TAtom* atoms, int count, const QList<TBondData>& bonds,
                              const QList<TRingGroup>& rings);
// Empties the cache when it holds this object's analysis; otherwise nothing.
void dnaInvalidateAnalysisCache(TCrystalObject* object);

// Fills the record from the atoms, the active bond definitions and the rings.
void dnaBuildAnalysis(DnaAnalysis& record, TCrystalObject* object, TAtom* atoms, int n,
                      const QList<TBondData>& bonds, const QList<TRingGroup>& rings);

// The elements of a set, ascending: every walk over a set goes in this order,
// so that ties and numbering never depend on hashing.
QList<int> dnaSetToList(const QSet<int>& set);
// The atom indices of a ring group, in its order.
QList<int> dnaRingAtomList(const TRingGroup& ring);
QSet<int> dnaRingAtomSet(const TRingGroup& ring);

// Preparation shared by the group builders: the object's drawn bond
// definitions (or, with an empty list, those of createBonds) and its rings (or
// perceived ones), then the cached record.
DnaAnalysis dnaAnalysisForObject(TCrystalObject* object, TAtom* atoms, int count);

// Group builders behind TCrystalObject::createDNABaseGroups and createDNAFuranoseGroups.
QList<TDnaBaseGroup> dnaCreateBaseGroups(TCrystalObject* object, TAtom* atoms, int count);
QList<TDnaFuranoseGroup> dnaCreateFuranoseGroups(TCrystalObject* object, TAtom* atoms, int count);
