#pragma once
// Base pairing of a double-stranded nucleic acid: the sugars of the two strands
// are paired through their phosphorus chains (register search with one local
// change of register), else by aligning the strands' ordered sugars in space,
// else bases are paired by proximity; each sugar pair becomes a base-pair group.
//
// Sugar slots: for a chain of n phosphorus atoms, n + 1 sugar indices: slot 0
// before the first phosphorus, slot i between phosphorus i - 1 and i, slot n
// after the last; -1 where no sugar was found.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "core/TAtom.h"
#include "crystal/TDNAStructure.h"
#include "dna/DnaAnalysis.h"

class TCrystalObject;

struct DnaSugarPair {
  int first = -1;   // sugar on the first strand
  int second = -1;  // sugar on the second strand
  bool operator==(const DnaSugarPair& o) const { return first == o.first && second == o.second; }
};

// The sugar slots of one phosphorus chain.
QList<int> dnaOrderedSugarsForStrand(const DnaAnalysis& record, const QList<int>& chain);
// The sugar outside `used` with an atom nearest to `atom` (ties: lower index), or -1.
int dnaNearestFreeSugar(const DnaAnalysis& record, int atom, const QSet<int>& used);
// True exactly for A-T, T-A, G-C and C-G (whole, case-sensitive texts).
bool dnaIsWatsonCrickPair(const QString& a, const QString& b);

// The two strands' slots (the second in the orientation chosen) and the base
// letter of each sugar.
struct DnaShiftContext {
  QList<int> first;
  QList<int> second;
  QHash<int, QString> letters;
};
// Slot j of the first strand against slot j + shift of the second: both
// resolved and Watson-Crick partners. The caller keeps j inside the first list.
bool dnaWatsonCrickAtShift(const DnaShiftContext& context, int j, int shift);

// Global alignment of two ordered sugar lists by centroid distance (gap 15 A,
// 20 A extra above 30 A); the pairs follow both lists, *totalCost gets the cost.
QList<DnaSugarPair> dnaAlignOrderedSugars(const QList<int>& a, const QList<int>& b, const QList<FPoint3D>& centroids,
                                          float* totalCost);

// The register of the second strand against the first that lines up the most
// Watson-Crick partners (then the smaller mean centroid distance).
struct DnaRegister {
  bool reverse = false;
  int shift = 0;
  int overlap = 0;
  int watsonCrick = -1;
  double averageDistance = 1e18;
};
DnaRegister dnaBestRegister(const DnaAnalysis& record, const DnaShiftContext& forward, int maxShift);

// One change of register along the helix: from breakPosition on, the shift
// grows by delta. breakPosition -1 when no break convinces.
struct DnaResync {
  int breakPosition = -1;
  int delta = 0;
  int score = 0;
};
DnaResync dnaLocalResync(const DnaShiftContext& context, int shift, int maxShift);

// Method 1: sugar pairs through the phosphorus chains of components a and b.
QList<DnaSugarPair> dnaPairFuranosesByPhosphorusAnchors(const DnaAnalysis& record, const TAtom* atoms, int a, int b);

// Whether two bases stand as a hydrogen-bonded pair: a nitrogen or oxygen of
// one within maxContact of one of the other, their planes within 30 degrees of
// each other, and each base's centre within 1.7 A, half a stacking rise, of the
// other's plane, which tells side by side from stacked. A base whose plane is
// not defined (fewer than three atoms off one line) pairs with nothing.
constexpr float kDnaHydrogenBondReach = 3.5f;  // A, donor to acceptor
constexpr float kDnaPairPlaneAngle = 30.0f;    // degrees
constexpr float kDnaPairPlaneOffset = 1.7f;    // A
bool dnaBasesFormPair(const DnaAnalysis& record, const TAtom* atoms, int a, int b,
                      float maxContact = kDnaHydrogenBondReach);

// Bases of a sugar not yet used, without duplicates; empty for an invalid sugar.
QList<int> dnaFreeBasesOfSugar(const QList<QList<int>>& basesOfSugar, const QByteArray& used, int sugar);
// 0 for Watson-Crick partners, else 1.
int dnaPairScore(const QString& a, const QString& b);
// A base group of base `base` anchored at sugar `sugar` (either may be -1).
TDnaBaseGroup dnaMakeBaseGroup(const DnaAnalysis& record, int base, int sugar);

// Behind TCrystalObject::createDNABasePairGroups.
QList<TDnaBasePairGroup> dnaCreateBasePairGroups(TCrystalObject* object, TAtom* atoms, int count);
QList<TDnaBasePairGroup> dnaBasePairGroupsFromRecord(const DnaAnalysis& record, const TAtom* atoms);

// Installs the base-pair and backbone builders into the crystal model's hooks.
void InstallDnaPairAndStrandHooks();
