#include "dna/DnaRings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>

#include "core/HugePages.h"
#include "core/LargeArrayAllocator.h"
#include "crystal/TCrystalObject.h"

namespace {

// Scratch arrays of a perception: kept apart from the heap that holds the
// ring groups, so that a repeated perception of a large block finds its pages
// still present instead of faulting them in afresh.
template <class T>
using Scratch = std::vector<T, LargeArrayAllocator<T>>;

// The rings of the walk in one flat array, as DnaRingList.
struct FlatRings {
  Scratch<size_t> offsets{0};
  Scratch<int> atoms;
  size_t size() const { return offsets.size() - 1; }
  const int* ring(size_t k) const { return atoms.data() + offsets[k]; }
  size_t length(size_t k) const { return offsets[k + 1] - offsets[k]; }
};

// A ring of at most six atoms, held without an allocation of its own.
struct SmallRing {
  int size;
  std::array<int, 6> atoms;
  bool operator<(const SmallRing& other) const {
    return std::lexicographical_compare(atoms.begin(), atoms.begin() + size, other.atoms.begin(),
                                        other.atoms.begin() + other.size);
  }
  bool operator==(const SmallRing& other) const {
    return size == other.size && std::equal(atoms.begin(), atoms.begin() + size, other.atoms.begin());
  }
};

// The bond graph in two arrays: the neighbours of atom a, ascending, are
// neighbours[first[a]] up to neighbours[first[a + 1]]. A list apiece costs a
// million allocations on a block of a million atoms, and the walk reads the
// lists many times from every start.
struct BondLists {
  Scratch<int> first{0};
  Scratch<int> neighbours;
  int size() const { return int(first.size()) - 1; }
  const int* begin(int a) const { return neighbours.data() + first[size_t(a)]; }
  const int* end(int a) const { return neighbours.data() + first[size_t(a) + 1]; }
  bool empty(int a) const { return first[size_t(a)] == first[size_t(a) + 1]; }
  bool bonded(int a, int b) const { return std::binary_search(begin(a), end(a), b); }
};

BondLists ToBondLists(const QList<QList<int>>& adjacency) {
  BondLists graph;
  graph.first.reserve(size_t(adjacency.size()) + 1);
  size_t bonds = 0;
  for (const QList<int>& list : adjacency) bonds += size_t(list.size());
  graph.neighbours.reserve(bonds);
  for (const QList<int>& list : adjacency) {
    graph.neighbours.insert(graph.neighbours.end(), list.begin(), list.end());
    graph.first.push_back(int(graph.neighbours.size()));
  }
  return graph;
}

// One level of the bounded depth-first walk; rings close from depth minSize on
// and paths stop at maxSize atoms. Only atoms above the start are entered, and
// only atoms from which the start can still be reached within the atoms left:
// near the end of a path that is one flag look-up instead of a visit.
struct RingWalk {
  const BondLists& graph;
  int minSize, maxSize;
  Scratch<char> visited;
  // The start's stamp (start + 1) on its neighbours, and on atoms two bonds away.
  Scratch<int> oneBond, twoBonds;
  std::array<int, 6> path;
  std::vector<SmallRing> found;  // of the present start

  RingWalk(const BondLists& graph, int minSize, int maxSize)
      : graph(graph), minSize(minSize), maxSize(maxSize), visited(size_t(graph.size()), 0),
        oneBond(size_t(graph.size()), 0), twoBonds(size_t(graph.size()), 0) {}

  void Walk(int start) {
    const int stamp = start + 1;
    for (const int* a = graph.begin(start); a != graph.end(start); ++a) {
      oneBond[size_t(*a)] = twoBonds[size_t(*a)] = stamp;
      for (const int* b = graph.begin(*a); b != graph.end(*a); ++b) twoBonds[size_t(*b)] = stamp;
    }
    path[0] = start;
    visited[size_t(start)] = 1;
    found.clear();
    findRingsFrom(start, start, 1);
    visited[size_t(start)] = 0;
  }

  void findRingsFrom(int start, int current, int depth) {
    const int stamp = start + 1;
    const int left = maxSize - depth;  // atoms the path may still take
    for (const int* k = graph.begin(current); k != graph.end(current); ++k) {
      const int next = *k;
      if (depth >= minSize && next == start) {
        // The start is the smallest atom, so the path is already rotated; of
        // the two directions the one with the smaller second atom is canonical.
        SmallRing& ring = found.emplace_back();
        ring.size = depth;
        ring.atoms[0] = path[0];
        if (path[size_t(depth) - 1] < path[1])
          std::reverse_copy(path.begin() + 1, path.begin() + depth, ring.atoms.begin() + 1);
        else
          std::copy(path.begin() + 1, path.begin() + depth, ring.atoms.begin() + 1);
        continue;
      }
      if (next <= start || left <= 0 || visited[size_t(next)]) continue;
      // Taking next leaves left - 1 atoms, so the start must lie within left bonds of it.
      if (left == 1 && oneBond[size_t(next)] != stamp) continue;
      if (left == 2 && twoBonds[size_t(next)] != stamp) continue;
      path[size_t(depth)] = next;
      visited[size_t(next)] = 1;
      findRingsFrom(start, next, depth + 1);
      visited[size_t(next)] = 0;
    }
  }
};

template <class RingList = FlatRings>
RingList EnumerateRings(const BondLists& graph, int minSize, int maxSize) {
  RingWalk walk(graph, minSize, std::min(maxSize, 6));
  RingList rings;
  // Room for two rings of six per atom, what a large diamond block comes to:
  // grown by copying instead, the lists of a million atoms are written about
  // twice over, each time into fresh pages. Smaller cycles are few.
  if (maxSize >= 6) {
    const size_t atoms = size_t(graph.size());
    rings.offsets.reserve(2 * atoms + 1);
    rings.atoms.reserve(12 * atoms);
  }
  for (int start = 0; start < graph.size(); ++start) {
    if (graph.empty(start)) continue;
    walk.Walk(start);
    // Rings found from a smaller start come first, so sorting each start's own
    // rings keeps the whole list in lexicographic order.
    std::sort(walk.found.begin(), walk.found.end());
    walk.found.erase(std::unique(walk.found.begin(), walk.found.end()), walk.found.end());
    for (const SmallRing& ring : walk.found) {
      rings.atoms.insert(rings.atoms.end(), ring.atoms.begin(), ring.atoms.begin() + ring.size);
      rings.offsets.push_back(rings.atoms.size());
    }
  }
  return rings;
}

uint64_t EdgeKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// Decides whether a chordless cycle is the modulo-2 sum of shorter cycles of
// the graph. Only shorter cycles linked to the candidate through chains of
// shared edges can take part in such a sum (a group of cycles sharing no edge
// with the rest adds edges nobody else removes), so the test gathers those and
// reduces the candidate's edge vector against them.
class ShorterCycleSums {
 public:
  explicit ShorterCycleSums(const BondLists& graph) : cycles(EnumerateRings(graph, 3, 5)) {
    for (int c = 0; c < int(cycles.size()); ++c) {
      const int* ring = cycles.ring(size_t(c));
      const size_t size = cycles.length(size_t(c));
      for (size_t k = 0; k < size; ++k) byEdge[EdgeKey(ring[k], ring[(k + 1) % size])].push_back(c);
    }
  }

  bool IsSum(const int* ring, size_t size) const {
    if (cycles.size() == 0) return false;
    std::vector<uint64_t> pending, edges;
    std::vector<int> taken;
    std::unordered_map<int, char> seen;
    for (size_t k = 0; k < size; ++k) pending.push_back(EdgeKey(ring[k], ring[(k + 1) % size]));
    edges = pending;
    constexpr size_t kMostCycles = 256;
    while (!pending.empty() && taken.size() < kMostCycles) {
      const uint64_t edge = pending.back();
      pending.pop_back();
      auto hit = byEdge.find(edge);
      if (hit == byEdge.end()) continue;
      for (int c : hit->second) {
        const int* small = cycles.ring(size_t(c));
        const size_t smallSize = cycles.length(size_t(c));
        if (smallSize >= size || seen[c]) continue;
        seen[c] = 1;
        taken.push_back(c);
        for (size_t k = 0; k < smallSize; ++k) {
          const uint64_t e = EdgeKey(small[k], small[(k + 1) % smallSize]);
          if (std::find(edges.begin(), edges.end(), e) == edges.end()) {
            edges.push_back(e);
            pending.push_back(e);
          }
        }
      }
    }
    if (taken.empty()) return false;
    const size_t words = (edges.size() + 63) / 64;
    auto vectorOf = [&](const int* cycle, size_t cycleSize) {
      std::vector<uint64_t> v(words, 0);
      for (size_t k = 0; k < cycleSize; ++k) {
        const uint64_t e = EdgeKey(cycle[k], cycle[(k + 1) % cycleSize]);
        const size_t bit = size_t(std::find(edges.begin(), edges.end(), e) - edges.begin());
        v[bit / 64] ^= uint64_t(1) << (bit % 64);
      }
      return v;
    };
    // Gaussian elimination modulo 2: each basis row keeps its lowest set bit as pivot.
    std::vector<std::vector<uint64_t>> basis;
    std::vector<size_t> pivots;
    auto reduce = [&](std::vector<uint64_t>& v) {
      for (size_t r = 0; r < basis.size(); ++r)
        if (v[pivots[r] / 64] >> (pivots[r] % 64) & 1)
          for (size_t w = 0; w < words; ++w) v[w] ^= basis[r][w];
    };
    auto lowestBit = [&](const std::vector<uint64_t>& v) -> long {
      for (size_t w = 0; w < words; ++w)
        if (v[w]) return long(w * 64 + size_t(__builtin_ctzll(v[w])));
      return -1;
    };
    for (int c : taken) {
      std::vector<uint64_t> v = vectorOf(cycles.ring(size_t(c)), cycles.length(size_t(c)));
      reduce(v);
      const long pivot = lowestBit(v);
      if (pivot < 0) continue;
      // Keep earlier rows reduced at the new pivot, so one pass of reduce suffices.
      for (auto& row : basis)
        if (row[size_t(pivot) / 64] >> (size_t(pivot) % 64) & 1)
          for (size_t w = 0; w < words; ++w) row[w] ^= v[w];
      basis.push_back(v);
      pivots.push_back(size_t(pivot));
    }
    std::vector<uint64_t> target = vectorOf(ring, size);
    reduce(target);
    return lowestBit(target) < 0;
  }

 private:
  FlatRings cycles;
  std::unordered_map<uint64_t, std::vector<int>> byEdge;
};

// The chord rule: a ring with a bond across it stays only when made of C, N, O
// in the make-up of a base ring (N, no O) or of a sugar (five atoms: 4 C, 1 O).
bool ChordedRingAllowed(const int* ring, size_t size, const TAtom* atoms) {
  int c = 0, n = 0, o = 0, other = 0;
  for (size_t k = 0; k < size; ++k) {
    const int a = ring[k];
    switch (atoms[a].atomicNumber) {
      case 6: ++c; break;
      case 7: ++n; break;
      case 8: ++o; break;
      default: ++other;
    }
  }
  if (other) return false;
  if (o == 0 && n >= 1) return true;
  return o == 1 && c == 4 && n == 0 && size == 5;
}

bool HasChord(const int* ring, size_t size, const BondLists& graph) {
  for (size_t i = 0; i < size; ++i)
    for (size_t j = i + 2; j < size; ++j)
      if (j - i != size - 1 && graph.bonded(ring[i], ring[j])) return true;
  return false;
}

}  // namespace

DnaRingList dnaEnumerateRingList(const QList<QList<int>>& adjacency, int minSize, int maxSize) {
  return EnumerateRings<DnaRingList>(ToBondLists(adjacency), minSize, maxSize);
}

std::vector<std::vector<int>> dnaEnumerateRings(const QList<QList<int>>& adjacency, int minSize, int maxSize) {
  const DnaRingList list = dnaEnumerateRingList(adjacency, minSize, maxSize);
  std::vector<std::vector<int>> rings;
  rings.reserve(list.size());
  for (size_t k = 0; k < list.size(); ++k) rings.emplace_back(list.ring(k), list.ring(k) + list.length(k));
  return rings;
}

float dnaCovalentRadius(int z) { return BondRadius(z); }

namespace {

RingAtom MakeRingAtom(int index, const FPoint3D& xyz) {
  RingAtom r;
  r.atomIndex = index;
  r.xyzF[0] = float(xyz.x);
  r.xyzF[1] = float(xyz.y);
  r.xyzF[2] = float(xyz.z);
  return r;
}

// The atoms of every ring of one perception in one block that the rings'
// lists share, each list a slice of it: a block of a million atoms holds two
// million rings, and a list allocated apiece costs a heap allocation and a
// header of its own. A list that is changed copies
// its slice out first (the block is shared); the block goes with the last ring.
class RingAtomBlock {
  // A slice given up while others share the block is never destroyed, and the
  // last owner may append over slices already given up.
  static_assert(std::is_trivially_destructible_v<RingAtom>);

 public:
  explicit RingAtomBlock(size_t capacity)
      : block(QTypedArrayData<RingAtom>::allocate(qsizetype(std::max<size_t>(capacity, 1)))),
        capacity(std::max<size_t>(capacity, 1)) {
    if (!block.d) throw std::bad_alloc();
    AdviseHugePages(block.ptr, this->capacity * sizeof(RingAtom));
  }

  // A list of `size` atoms, filled by `fill(k)`; never more than the capacity in all.
  template <class Fill>
  QList<RingAtom> Take(size_t size, Fill fill) {
    if (used + size > capacity) {
      QList<RingAtom> own;
      own.reserve(qsizetype(size));
      for (size_t k = 0; k < size; ++k) own.append(fill(k));
      return own;
    }
    QArrayDataPointer<RingAtom> slice(block);  // one more owner of the block
    slice.ptr = block.ptr + used;
    slice.size = 0;
    for (size_t k = 0; k < size; ++k, ++slice.size) new (slice.ptr + k) RingAtom(fill(k));
    used += size;
    return QList<RingAtom>(std::move(slice));
  }

 private:
  QArrayDataPointer<RingAtom> block;
  size_t capacity;
  size_t used = 0;
};

}  // namespace

void dnaAppendRingAtom(TRingGroup& ring, int index, const FPoint3D& xyz) {
  ring.atoms.append(MakeRingAtom(index, xyz));
}

namespace {

// The bond graph of dnaRingBondGraph in two arrays; positions receives the
// Cartesian positions (zero for atoms left out).
BondLists RingBondLists(TCrystalObject* object, TAtom* atoms, int count, Scratch<FPoint3D>& positions) {
  BondLists graph;
  positions.assign(size_t(count), FPoint3D());
  graph.first.assign(size_t(count) + 1, 0);

  // Atoms: usable ones with a Cartesian position in single precision. Their
  // elements are read again for every candidate pair, so they are kept apart
  // from the atom records.
  Scratch<int> members;
  Scratch<short> elements(size_t(count), 0);
  float largestRadius = 0;
  for (int i = 0; i < count; ++i) {
    const TAtom& atom = atoms[i];
    if (!(atom.occupancy > 0) || atom.drawingState == kDrawHidden || atom.drawingState == kDrawCut ||
        atom.atomicNumber <= 0)
      continue;
    members.push_back(i);
    elements[size_t(i)] = atom.atomicNumber;
    TVector v(atom.x, atom.y, atom.z, 0);
    object->ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    positions[size_t(i)] = FPoint3D(float(v.x), float(v.y), float(v.z));
    largestRadius = std::max(largestRadius, dnaCovalentRadius(atom.atomicNumber));
  }

  // Bonds: the drawn definitions when the object has any definition, else radii.
  QList<TBondData> definitions;
  const int listed = object->bondList.GetNumberOfBonds();
  float cutoff = 0;
  for (int k = 0; k < listed; ++k) {
    const TBondData* bond = object->bondList.GetBond(k);
    if (bond && bond->draw) {
      definitions.append(*bond);
      cutoff = std::max(cutoff, 1.005f * bond->maximumDistance);
    }
  }
  if (listed == 0) cutoff = 2 * largestRadius * kDnaRadiusBondFactor;
  auto bonded = [&](int a, int b) {
    const FPoint3D &p = positions[size_t(a)], &q = positions[size_t(b)];
    const float dx = float(p.x) - float(q.x), dy = float(p.y) - float(q.y), dz = float(p.z) - float(q.z);
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= 0.04f) return false;  // coincident atoms are never bonded
    const float d = std::sqrt(d2);
    const int za = elements[size_t(a)], zb = elements[size_t(b)];
    if (listed == 0) return d <= (dnaCovalentRadius(za) + dnaCovalentRadius(zb)) * kDnaRadiusBondFactor;
    for (const TBondData& bond : definitions)
      if (bond.Joins(za, zb) && d >= 0.995f * bond.minimumDistance && d <= 1.005f * bond.maximumDistance)
        return true;
    return false;
  };
  if (!(cutoff > 0) || members.size() < 2) return graph;

  // Candidates from a cell list of cubes at least `reach` wide: a bonded pair
  // is never farther apart than the cutoff, so it lies in one cell or in two
  // that touch. Atoms at no finite position bond with nothing.
  const float reach = cutoff * 1.001f + 1e-3f;
  auto finite = [&](int i) {
    const FPoint3D& p = positions[size_t(i)];
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  };
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  for (int i : members) {
    if (!finite(i)) continue;
    const FPoint3D& p = positions[size_t(i)];
    const double xyz[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = any ? std::min(lo[axis], xyz[axis]) : xyz[axis];
      hi[axis] = any ? std::max(hi[axis], xyz[axis]) : xyz[axis];
    }
    any = true;
  }
  if (!any) return graph;
  // Cells as wide as the reach, or wider where the box would need more than
  // about two per atom.
  const double most = 2.0 * double(members.size()) + 8;
  double edge = reach;
  int64_t dims[3];
  for (;;) {
    double cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
      dims[axis] = int64_t(std::min((hi[axis] - lo[axis]) / edge, most)) + 1;
      cells *= double(dims[axis]);
    }
    if (cells <= most) break;
    edge *= 2;
  }
  auto cellOf = [&](const FPoint3D& p, int64_t c[3]) {
    const double xyz[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) c[axis] = std::min(int64_t((xyz[axis] - lo[axis]) / edge), dims[axis] - 1);
    return (c[2] * dims[1] + c[1]) * dims[0] + c[0];
  };
  // The members by cell, in ascending order within each.
  Scratch<int> cellStart(size_t(dims[0] * dims[1] * dims[2]) + 1, 0), byCell, cellIndex(members.size(), -1);
  int64_t c[3];
  for (size_t m = 0; m < members.size(); ++m)
    if (finite(members[m])) ++cellStart[size_t(cellIndex[m] = int(cellOf(positions[size_t(members[m])], c))) + 1];
  for (size_t k = 1; k < cellStart.size(); ++k) cellStart[k] += cellStart[k - 1];
  byCell.resize(size_t(cellStart.back()));
  {
    Scratch<int> fill(cellStart.begin(), cellStart.end() - 1);
    for (size_t m = 0; m < members.size(); ++m)
      if (cellIndex[m] >= 0) byCell[size_t(fill[size_t(cellIndex[m])]++)] = members[m];
  }

  // The pairs in ascending order (i, then j), counted per atom, then laid out:
  // each atom takes its smaller neighbours, then its larger ones, so every list
  // comes out ascending.
  Scratch<std::pair<int, int>> bonds;
  bonds.reserve(2 * members.size());  // a diamond block has two bonds an atom
  std::vector<int> near;
  for (size_t m = 0; m < members.size(); ++m) {
    if (cellIndex[m] < 0) continue;
    const int i = members[m];
    cellOf(positions[size_t(i)], c);
    near.clear();
    for (int64_t z = std::max<int64_t>(c[2] - 1, 0); z <= std::min(c[2] + 1, dims[2] - 1); ++z)
      for (int64_t y = std::max<int64_t>(c[1] - 1, 0); y <= std::min(c[1] + 1, dims[1] - 1); ++y) {
        const int64_t row = (z * dims[1] + y) * dims[0];
        const int* from = byCell.data() + cellStart[size_t(row + std::max<int64_t>(c[0] - 1, 0))];
        const int* to = byCell.data() + cellStart[size_t(row + std::min(c[0] + 1, dims[0] - 1)) + 1];
        for (const int* j = from; j != to; ++j)
          if (*j > i && bonded(i, *j)) near.push_back(*j);
      }
    std::sort(near.begin(), near.end());
    for (int j : near) {
      bonds.emplace_back(i, j);
      ++graph.first[size_t(i) + 1];
      ++graph.first[size_t(j) + 1];
    }
  }
  for (size_t a = 0; a < size_t(count); ++a) graph.first[a + 1] += graph.first[a];
  graph.neighbours.resize(bonds.size() * 2);
  Scratch<int> next(graph.first.begin(), graph.first.end() - 1);
  for (const auto& [i, j] : bonds) {
    graph.neighbours[size_t(next[size_t(i)]++)] = j;
    graph.neighbours[size_t(next[size_t(j)]++)] = i;
  }
  return graph;
}

}  // namespace

QList<QList<int>> dnaRingBondGraph(TCrystalObject* object, TAtom* atoms, int count, QList<FPoint3D>* positionsOut) {
  if (!object || !atoms || count <= 0) return {};
  Scratch<FPoint3D> positions;
  const BondLists graph = RingBondLists(object, atoms, count, positions);
  QList<QList<int>> adjacency(count);
  for (int a = 0; a < count; ++a)
    if (!graph.empty(a)) adjacency[a] = QList<int>(graph.begin(a), graph.end(a));
  if (positionsOut) *positionsOut = QList<FPoint3D>(positions.begin(), positions.end());
  return adjacency;
}

QList<TRingGroup> dnaPerceiveRings(TCrystalObject* object, TAtom* atoms, int count) {
  QList<TRingGroup> result;
  if (!object || !atoms || count <= 0) return result;
  Scratch<FPoint3D> positions;
  const BondLists graph = RingBondLists(object, atoms, count, positions);
  const FlatRings cycles = EnumerateRings(graph, 5, 6);
  result.reserve(qsizetype(cycles.size()));  // groups are copied, never moved, when a list grows
  AdviseHugePages(result.data(), size_t(result.capacity()) * sizeof(TRingGroup));
  // Room for every cycle of five or six, the most that can be kept.
  size_t ringAtoms = 0;
  for (size_t r = 0; r < cycles.size(); ++r)
    if (cycles.length(r) == 5 || cycles.length(r) == 6) ringAtoms += cycles.length(r);
  RingAtomBlock block(ringAtoms);
  std::unique_ptr<ShorterCycleSums> sums;
  // The kept rings' atom sets, sorted and padded with -1. A ring starts at its
  // smallest atom and the rings come in ascending order, so rings with one
  // atom set are neighbours in the list: only the sets of the present start
  // atom need keeping, which holds the cost per ring flat on large blocks.
  std::vector<std::array<int, 6>> atomSets;
  for (size_t r = 0; r < cycles.size(); ++r) {
    const int* cycle = cycles.ring(r);
    const size_t size = cycles.length(r);
    if (size != 5 && size != 6) continue;
    const bool chorded = HasChord(cycle, size, graph);
    if (chorded && !ChordedRingAllowed(cycle, size, atoms)) continue;

    std::array<FPoint3D, 6> points;
    for (size_t k = 0; k < size; ++k) points[k] = positions[size_t(cycle[k])];
    const DnaRingPlane plane = dnaRingPlane(points.data(), size);
    if (!plane.valid || plane.deviation > 1.2f) continue;
    const float* c = plane.centre;
    const float* n = plane.normal;
    const float deviation = plane.deviation;
    auto at = [&](size_t k, int axis) {
      const FPoint3D& p = points[k];
      return float(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
    };

    // One ring per atom set (several cycles can run through one set with chords).
    std::array<int, 6> set;
    set.fill(-1);
    std::copy(cycle, cycle + size, set.begin());
    std::sort(set.begin(), set.begin() + long(size));
    if (!atomSets.empty() && atomSets.front()[0] != set[0]) atomSets.clear();
    if (std::find(atomSets.begin(), atomSets.end(), set) != atomSets.end()) continue;
    if (!chorded) {
      if (!sums) sums = std::make_unique<ShorterCycleSums>(graph);
      if (sums->IsSum(cycle, size)) continue;
    }
    atomSets.push_back(set);

    // Order around the ring in its plane.
    float e[3] = {1, 0, 0};
    if (std::fabs(n[0]) >= 0.9f) e[0] = 0, e[1] = 1;
    const float en = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
    float u[3] = {e[0] - en * n[0], e[1] - en * n[1], e[2] - en * n[2]};
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (float& v : u) v /= ul;
    const float w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    std::array<std::pair<float, int>, 6> order;
    for (size_t k = 0; k < size; ++k) {
      const float d[3] = {at(k, 0) - c[0], at(k, 1) - c[1], at(k, 2) - c[2]};
      order[k] = {std::atan2(d[0] * w[0] + d[1] * w[1] + d[2] * w[2], d[0] * u[0] + d[1] * u[1] + d[2] * u[2]),
                  cycle[k]};
    }
    std::sort(order.begin(), order.begin() + long(size));

    // Built in place: a ring group copies its atoms record by record.
    TRingGroup& ring = result.emplaceBack();
    ring.owner = object;
    ring.color = size == 5 ? TRGBColor{0.3f, 0.5f, 0.9f} : TRGBColor{0.3f, 0.8f, 0.4f};
    ring.alpha = 1.0f;
    ring.planarity = deviation;
    ring.atoms = block.Take(size, [&](size_t k) {
      const int a = order[k].second;
      return MakeRingAtom(a, positions[size_t(a)]);
    });
  }
  return result;
}

DnaRingPlane dnaRingPlane(const std::vector<FPoint3D>& points) { return dnaRingPlane(points.data(), points.size()); }

DnaRingPlane dnaRingPlane(const FPoint3D* points, size_t size) {
  DnaRingPlane plane;
  if (size == 0) return plane;
  auto at = [&](size_t k, int axis) {
    const FPoint3D& p = points[k % size];
    return float(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
  };
  float n[3] = {0, 0, 0};
  for (size_t k = 0; k < size; ++k) {
    for (int axis = 0; axis < 3; ++axis) plane.centre[axis] += at(k, axis);
    n[0] += (at(k, 1) - at(k + 1, 1)) * (at(k, 2) + at(k + 1, 2));
    n[1] += (at(k, 2) - at(k + 1, 2)) * (at(k, 0) + at(k + 1, 0));
    n[2] += (at(k, 0) - at(k + 1, 0)) * (at(k, 1) + at(k + 1, 1));
  }
  for (float& v : plane.centre) v /= float(size);
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  plane.valid = !(length < 1e-6f);
  if (plane.valid)
    for (int axis = 0; axis < 3; ++axis) plane.normal[axis] = n[axis] / length;
  for (size_t k = 0; k < size; ++k) {
    float distance = 0;
    for (int axis = 0; axis < 3; ++axis) distance += (at(k, axis) - plane.centre[axis]) * plane.normal[axis];
    plane.deviation = std::max(plane.deviation, std::fabs(distance));
  }
  return plane;
}

QList<TRingGroup> dnaCreateRingGroups(TCrystalObject* object, TAtom* atoms, int count) {
  if (object && !object->ringGroups.isEmpty()) return object->ringGroups;
  return dnaPerceiveRings(object, atoms, count);
}
