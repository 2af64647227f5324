#pragma once
// The crystal model reaches the ring and DNA perception (dna/, a higher library)
// only through these hooks, which that library installs at start-up
// (InstallDnaAnalysisHooks in dna/DnaAnalysisInstall.h, called from main and the
// test main). Without them the perception entry points of TCrystalObject return
// empty lists and cache invalidation does nothing.

#include <QList>

#include "crystal/TDNAStructure.h"

class TCrystalObject;
struct TAtom;

struct DnaAnalysisHooks {
  QList<TRingGroup> (*createRingGroups)(TCrystalObject*, TAtom*, int) = nullptr;
  QList<TDnaBaseGroup> (*createBaseGroups)(TCrystalObject*, TAtom*, int) = nullptr;
  QList<TDnaFuranoseGroup> (*createFuranoseGroups)(TCrystalObject*, TAtom*, int) = nullptr;
  QList<TDnaBasePairGroup> (*createBasePairGroups)(TCrystalObject*, TAtom*, int) = nullptr;
  QList<TDnaBackboneGroup> (*createBackboneGroups)(TCrystalObject*, TAtom*, int) = nullptr;
  // Forgets a cached analysis that belongs to the object (also on destruction).
  void (*invalidate)(TCrystalObject*) = nullptr;
};

// The installed hooks; every slot starts empty.
DnaAnalysisHooks& DnaHooks();

// A member of every crystal object: its destruction drops the object's cached
// analysis, so a later object at the same address never finds it.
class DnaAnalysisCacheGuard {
 public:
  explicit DnaAnalysisCacheGuard(TCrystalObject* object) : owner(object) {}
  DnaAnalysisCacheGuard(const DnaAnalysisCacheGuard&) = delete;
  DnaAnalysisCacheGuard& operator=(const DnaAnalysisCacheGuard&) { return *this; }  // keeps its owner
  ~DnaAnalysisCacheGuard();

 private:
  TCrystalObject* owner;
};
