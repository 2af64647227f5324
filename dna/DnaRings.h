#pragma once
// Five- and six-membered ring perception on the atoms of a crystal object.
//
// The bond graph comes from the object's drawn bond definitions or, without
// any, from covalent radii; the simple cycles of five and six atoms are
// enumerated on it, kept once each and filtered: chords, planarity, one ring per
// atom set, and no ring that is the sum (edge-wise, modulo 2) of smaller cycles
// of the graph, such as the skew six-cycles of a cube made of three faces.
//
// The result is the relevant set of 5- and 6-rings: every ring of those sizes
// that no set of smaller cycles adds up to, which is what a symmetrised SSSR
// gives at these sizes. Rings of other sizes are never reported, so a strict
// SSSR can differ in number:
//
//   molecule        5-rings  6-rings  strict SSSR
//   benzene               0        1            1
//   naphthalene           0        2            2   (no 10-ring)
//   adamantane            0        4            3   (all four chairs)
//   cubane                0        0            5   (its rings have 4 atoms)
//   C60                  12       20           31
//   porphine              4        0            5   (the 16-ring is beyond the sizes)
//   12-bp B-DNA          36       24           60   (24 deoxyribose + 12 imidazole)
//
// (tests/dna/data holds these molecules.)

#include <QList>
#include <vector>

#include "core/Geometry.h"
#include "core/TAtom.h"
#include "crystal/TDNAStructure.h"

class TCrystalObject;

// Every simple cycle of minSize to maxSize atoms (maxSize at most 6) of an
// undirected graph whose lists are ascending, symmetric and free of self-links,
// each once in canonical form: starting at its smallest atom, in the direction
// whose second atom is smaller. Returned in ascending lexicographic order. The
// ring 3, 9, 4, 12, 7 (in ring order) is held as 3, 7, 12, 4, 9.
std::vector<std::vector<int>> dnaEnumerateRings(const QList<QList<int>>& adjacency, int minSize = 5,
                                                int maxSize = 6);

// The same rings in one flat array: ring k is atoms[offsets[k]] up to
// atoms[offsets[k + 1]]. A block of a million atoms holds two million rings,
// which a list apiece would allocate one by one.
struct DnaRingList {
  std::vector<size_t> offsets{0};
  std::vector<int> atoms;
  size_t size() const { return offsets.size() - 1; }
  const int* ring(size_t k) const { return atoms.data() + offsets[k]; }
  size_t length(size_t k) const { return offsets[k + 1] - offsets[k]; }
};
DnaRingList dnaEnumerateRingList(const QList<QList<int>>& adjacency, int minSize = 5, int maxSize = 6);

// Covalent radius (A) of the ring perception's bond rule; 1.2 outside 1 .. 92.
float dnaCovalentRadius(int z);
// Without bond definitions two atoms are bonded up to this multiple of their
// radii: long enough for strained single bonds, short of the 1,3 distances of
// five-rings (near 2.2 A), which a wider rule turns into chords.
constexpr float kDnaRadiusBondFactor = 1.2f;

// The bond graph of the ring perception: usable atoms (occupancy above 0, not
// hidden or cut, element above 0), bonded by the object's drawn definitions
// (0.995 x minimum to 1.005 x maximum) or, when it has none at all, by radii;
// pairs 0.2 A or closer never. positions receives the Cartesian positions.
QList<QList<int>> dnaRingBondGraph(TCrystalObject* object, TAtom* atoms, int count,
                                   QList<FPoint3D>* positions = nullptr);

// The rings of the atoms, computed afresh (the object's stored rings are not
// consulted): Cartesian positions through the object's conversion, each ring
// ordered by angle about its centre, coloured by size.
QList<TRingGroup> dnaPerceiveRings(TCrystalObject* object, TAtom* atoms, int count);

// The entry behind TCrystalObject::createRingGroups: a copy of the object's
// ring list when it holds rings, else dnaPerceiveRings.
QList<TRingGroup> dnaCreateRingGroups(TCrystalObject* object, TAtom* atoms, int count);

// Mean plane of a closed polygon: centre (mean, summed in single precision),
// unit normal by Newell's method and the largest distance of a point from the
// plane. A normal shorter than 1e-6 leaves valid false and the normal (0, 0, 1).
struct DnaRingPlane {
  float centre[3] = {0, 0, 0};
  float normal[3] = {0, 0, 1};
  float deviation = 0;
  bool valid = false;
};
DnaRingPlane dnaRingPlane(const std::vector<FPoint3D>& points);
DnaRingPlane dnaRingPlane(const FPoint3D* points, size_t size);

// Appends one ring atom: index and Cartesian position in single precision.
void dnaAppendRingAtom(TRingGroup& ring, int index, const FPoint3D& xyz);

// Usable atoms of the perception: occupancy above 0, neither hidden nor cut.
inline bool dnaUsableAtom(const TAtom& atom) {
  return atom.occupancy > 0 && atom.drawingState != kDrawHidden && atom.drawingState != kDrawCut;
}
inline bool dnaBondableAtom(const TAtom& atom) { return dnaUsableAtom(atom) && atom.atomicNumber >= 1; }
