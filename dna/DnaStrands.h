#pragma once
// Ordering a DNA strand: its phosphorus atoms (or sugars) in the order they
// follow each other along the backbone, and the backbone display groups built
// from that order.
//
// Farthest-node searches run twice (from a start to the farthest node, then from
// there again keeping predecessors); the path between the two is the strand's
// longest chain. Hop counts count bonds through the backbone atoms of one
// component. 1000000 hops and 1e20 distance mean unreachable.

#include <QList>

#include "core/TAtom.h"
#include "crystal/TDNAStructure.h"
#include "dna/DnaAnalysis.h"

class TCrystalObject;

constexpr int kDnaUnreachableHops = 1000000;

// One edge of a weighted graph, entered at both of its nodes.
struct DnaWeightedLink {
  float weight = 0;
  int node = -1;
};

// The reachable node farthest from source (ties: lower index; the source itself
// when nothing else is reachable). predecessors, when given, receives one entry
// per node, -1 for the source and unreached nodes.
int dnaFarthestByWeightedPaths(const QList<QList<DnaWeightedLink>>& graph, int source,
                               QList<int>* predecessors = nullptr);
// The same with each edge weighing the distance between the atoms of its nodes.
int dnaFarthestByDistancePaths(const QList<QList<int>>& graph, const QList<int>& nodeAtoms,
                               const DnaAnalysis& record, int source, QList<int>* predecessors = nullptr);
// The path from the second search's source to its result, read back through the
// predecessors (stops at -1 or an index outside the list).
QList<int> dnaPathFromPredecessors(const QList<int>& predecessors, int source, int result);

// Bonds on the shortest path through backbone atoms of component c (or of none).
int dnaBackboneHopsBetweenAtoms(const DnaAnalysis& record, int component, int from, int to);
int dnaBackboneHopsBetweenSugars(const DnaAnalysis& record, int component, int fromSugar, int toSugar);

// The sugars of one backbone component in chain order by backbone hops, nearer
// centroid first among equal hop counts.
QList<int> dnaOrderedSugarsByBackboneHops(const DnaAnalysis& record, int component);

// The phosphorus atoms of one backbone component in chain order, linked through
// the sugars that bridge them (hop-count order when that fails).
QList<int> dnaOrderedPhosphorusForStrand(const DnaAnalysis& record, const TAtom* atoms, int component);
// Up to two phosphorus chains from geometry alone (mutually nearest phosphorus
// atoms within 12 A), the larger first; nothing with fewer than 4 active atoms.
QList<QList<int>> dnaPhosphorusStrands(const DnaAnalysis& record, const TAtom* atoms);
// Catmull-Rom through the curve's points, 8 samples a segment, then the last point.
void dnaSmoothBackbonePoints(TDnaBackboneGroup& group);

// At most two backbone groups, largest first (behind TCrystalObject::createDNABackboneGroups).
QList<TDnaBackboneGroup> dnaCreateBackboneGroups(TCrystalObject* object, TAtom* atoms, int count);
QList<TDnaBackboneGroup> dnaBackboneGroupsFromRecord(const DnaAnalysis& record, const TAtom* atoms);
