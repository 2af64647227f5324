// The analysis cache and the entry points of the crystal object that read it.
#include <QHash>
#include <algorithm>
#include <cstring>

#include "crystal/TCrystalObject.h"
#include "dna/DnaAnalysis.h"
#include "dna/DnaAnalysisInstall.h"
#include "dna/DnaRings.h"

// Starts out not valid, so the first request builds a record.
DnaAnalysisCache gDnaAnalysisCache;

namespace {

// FNV-1a over the fields the analysis reads.
struct Fingerprint {
  uint64_t value = 1469598103934665603ULL;
  template <class T>
  void add(const T& field) {
    // Hashes the raw bytes, so fields are compared bit by bit: 0.0 and -0.0 differ, which costs at
    // most a needless rebuild. The order of the add calls matters too.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &field, sizeof(T));
    for (unsigned char b : bytes) value = (value ^ b) * 1099511628211ULL;
  }
};

// A null atom array or object adds nothing to the hash. The order of atoms, bonds and rings
// counts, so reordering them also leads to a new analysis.
uint64_t FingerprintOf(TCrystalObject* object, const TAtom* atoms, int count, const QList<TBondData>& bonds,
                       const QList<TRingGroup>& rings) {
  Fingerprint f;
  for (int i = 0; atoms && i < count; ++i) {
    const TAtom& atom = atoms[i];
    f.add(atom.atomicNumber), f.add(atom.x), f.add(atom.y), f.add(atom.z), f.add(atom.occupancy);
    f.add(int(atom.drawingState));
  }
  for (const TBondData& bond : bonds) {
    f.add(bond.draw), f.add(bond.firstElement), f.add(bond.secondElement);
    f.add(bond.minimumDistance), f.add(bond.maximumDistance);
  }
  for (const TRingGroup& ring : rings) {
    // The size goes first to mark where each ring ends. Without it, rings {1,2},{3} and {1},{2,3}
    // would both feed in 1, 2, 3.
    f.add(int(ring.atoms.size()));
    for (const RingAtom& atom : ring.atoms) f.add(atom.atomIndex);
  }
  // The cell matrix is included because the record holds Cartesian positions: a changed cell moves
  // them even when the fractional coordinates stay the same.
  if (object)
    for (double element : object->abcToXYZMatrix.m) f.add(element);
  return f.value;
}

}  // namespace

QList<int> dnaSetToList(const QSet<int>& set) {
  QList<int> list(set.begin(), set.end());
  std::sort(list.begin(), list.end());
  return list;
}

QList<int> dnaRingAtomList(const TRingGroup& ring) {
  QList<int> list;
  for (const RingAtom& atom : ring.atoms) list.append(atom.atomIndex);
  return list;
}

QSet<int> dnaRingAtomSet(const TRingGroup& ring) {
  QSet<int> set;
  for (const RingAtom& atom : ring.atoms) set.insert(atom.atomIndex);
  return set;
}

DnaAnalysis dnaCachedAnalysis(TCrystalObject* object, TAtom* atoms, int count, const QList<TBondData>& bonds,
                              const QList<TRingGroup>& rings) {
  DnaAnalysisCache& cache = gDnaAnalysisCache;
  // Computed on every call, hits included, since an edit in place leaves pointers and counts
  // unchanged. A hit thus still walks the input but skips the analysis.
  const uint64_t fingerprint = FingerprintOf(object, atoms, count, bonds, rings);
  if (cache.valid && cache.object == object && cache.atoms == atoms && cache.atomCount == count &&
      cache.bondCount == int(bonds.size()) && cache.ringCount == int(rings.size()) &&
      cache.fingerprint == fingerprint)
    return cache.analysis;
  // Built in a local record, so the stored entry and its keys stay consistent with each other
  // until the build has finished.
  DnaAnalysis record;
  dnaBuildAnalysis(record, object, atoms, count, bonds, rings);
  ++cache.builds;
  cache.valid = true;
  cache.object = object;
  cache.atoms = atoms;
  cache.atomCount = count;
  cache.bondCount = int(bonds.size());
  cache.ringCount = int(rings.size());
  cache.fingerprint = fingerprint;
  cache.analysis = record;
  return record;
}

// Also matters when an object goes away, since a later one could get the same address. The build
// counter is deliberately left out of the clearing and keeps its total.
void dnaInvalidateAnalysisCache(TCrystalObject* object) {
  DnaAnalysisCache& cache = gDnaAnalysisCache;
  if (!cache.valid || cache.object != object) return;
  cache.valid = false;
  cache.object = nullptr;
  cache.atoms = nullptr;
  cache.atomCount = cache.bondCount = cache.ringCount = 0;
  cache.fingerprint = 0;
  cache.analysis = DnaAnalysis();
}

DnaAnalysis dnaAnalysisForObject(TCrystalObject* object, TAtom* atoms, int count) {
  QList<TBondData> bonds;
  if (object) {
    // Counts all listed definitions, drawn or not. With three listed and none drawn the analysis
    // gets no bonds; createBonds steps in only when the list itself is empty.
    const int listed = object->bondList.GetNumberOfBonds();
    for (int k = 0; k < listed; ++k) {
      const TBondData* bond = object->bondList.GetBond(k);
      if (bond && bond->draw) bonds.append(*bond);
    }
    if (listed == 0) bonds = object->createBonds(atoms, count);
  }
  // Rings are requested even for a null object, for which the bond list stays empty.
  const QList<TRingGroup> rings = dnaCreateRingGroups(object, atoms, count);
  return dnaCachedAnalysis(object, atoms, count, bonds, rings);
}

// Makes one group per atom set, in base order. The other per-base lists are checked for length,
// and a missing entry becomes "Unknown", -1, no anchor or no rings.
QList<TDnaBaseGroup> dnaCreateBaseGroups(TCrystalObject* object, TAtom* atoms, int count) {
  const DnaAnalysis record = dnaAnalysisForObject(object, atoms, count);
  QList<TDnaBaseGroup> groups;
  for (int b = 0; b < record.baseAtomSets.size(); ++b) {
    TDnaBaseGroup group;
    group.name = b < record.baseNames.size() ? record.baseNames[b] : QStringLiteral("Unknown");
    group.strand = b < record.baseComponents.size() ? record.baseComponents[b] : -1;
    group.sugar = b < record.baseSugars.size() ? record.baseSugars[b] : -1;
    group.hasAnchor = b < record.baseHasSugar.size() && record.baseHasSugar[b];
    group.anchor = b < record.baseSugarCentroids.size() ? record.baseSugarCentroids[b] : FPoint3D();
    group.atoms = dnaSetToList(record.baseAtomSets[b]);
    if (b < record.baseRings.size()) group.rings = record.baseRings[b];
    groups.append(group);
  }
  return groups;
}

// The number of sugar rings sets the number of groups. Each group's atoms are sorted by index,
// while its ring keeps the record's order.
QList<TDnaFuranoseGroup> dnaCreateFuranoseGroups(TCrystalObject* object, TAtom* atoms, int count) {
  const DnaAnalysis record = dnaAnalysisForObject(object, atoms, count);
  QList<TDnaFuranoseGroup> groups;
  for (int k = 0; k < record.sugarRings.size(); ++k) {
    TDnaFuranoseGroup group;
    group.strand = k < record.sugarComponents.size() ? record.sugarComponents[k] : -1;
    if (k < record.sugarAtomSets.size()) group.atoms = dnaSetToList(record.sugarAtomSets[k]);
    group.ring = record.sugarRings[k];
    groups.append(group);
  }
  return groups;
}

// Fills the shared hook table with this module's functions. It must run before code that calls
// through the hooks; running it again just assigns the same functions.
void InstallDnaAnalysisHooks() {
  DnaAnalysisHooks& hooks = DnaHooks();
  hooks.createRingGroups = dnaCreateRingGroups;
  hooks.createBaseGroups = dnaCreateBaseGroups;
  hooks.createFuranoseGroups = dnaCreateFuranoseGroups;
  hooks.invalidate = dnaInvalidateAnalysisCache;
}
