#include "dna/DnaRings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>

#include "crystal/TCrystalObject.h"
#include "dna/DnaAtomGrid.h"

namespace {

// One level of the bounded depth-first walk; rings close from depth minSize on
// and paths stop at maxSize atoms. Only atoms above the start are entered.
struct RingWalk {
  const QList<QList<int>>& adjacency;
  int minSize, maxSize;
  std::vector<char> visited;
  std::vector<int> path;
  std::vector<std::vector<int>> found;  // of the present start

  void findRingsFrom(int start, int current, int depth) {
    for (int next : adjacency[current]) {
      if (depth >= minSize && next == start) {
        std::vector<int> ring(path);
        // The start is the smallest atom, so the copy is already rotated.
        std::vector<int> reverse(ring.size());
        reverse[0] = ring[0];
        std::reverse_copy(ring.begin() + 1, ring.end(), reverse.begin() + 1);
        found.push_back(reverse < ring ? reverse : ring);
        continue;
      }
      if (next <= start || depth >= maxSize || visited[size_t(next)]) continue;
      path.push_back(next);
      visited[size_t(next)] = 1;
      findRingsFrom(start, next, depth + 1);
      path.pop_back();
      visited[size_t(next)] = 0;
    }
  }
};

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
  explicit ShorterCycleSums(const QList<QList<int>>& adjacency) : cycles(dnaEnumerateRings(adjacency, 3, 5)) {
    for (int c = 0; c < int(cycles.size()); ++c) {
      const std::vector<int>& ring = cycles[size_t(c)];
      for (size_t k = 0; k < ring.size(); ++k)
        byEdge[EdgeKey(ring[k], ring[(k + 1) % ring.size()])].push_back(c);
    }
  }

  bool IsSum(const std::vector<int>& ring) const {
    if (cycles.empty()) return false;
    const size_t size = ring.size();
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
        const std::vector<int>& small = cycles[size_t(c)];
        if (small.size() >= size || seen[c]) continue;
        seen[c] = 1;
        taken.push_back(c);
        for (size_t k = 0; k < small.size(); ++k) {
          const uint64_t e = EdgeKey(small[k], small[(k + 1) % small.size()]);
          if (std::find(edges.begin(), edges.end(), e) == edges.end()) {
            edges.push_back(e);
            pending.push_back(e);
          }
        }
      }
    }
    if (taken.empty()) return false;
    const size_t words = (edges.size() + 63) / 64;
    auto vectorOf = [&](const std::vector<int>& cycle) {
      std::vector<uint64_t> v(words, 0);
      for (size_t k = 0; k < cycle.size(); ++k) {
        const uint64_t e = EdgeKey(cycle[k], cycle[(k + 1) % cycle.size()]);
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
      std::vector<uint64_t> v = vectorOf(cycles[size_t(c)]);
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
    std::vector<uint64_t> target = vectorOf(ring);
    reduce(target);
    return lowestBit(target) < 0;
  }

 private:
  std::vector<std::vector<int>> cycles;
  std::unordered_map<uint64_t, std::vector<int>> byEdge;
};

bool Bonded(const QList<QList<int>>& adjacency, int a, int b) {
  return std::binary_search(adjacency[a].begin(), adjacency[a].end(), b);
}

// The chord rule: a ring with a bond across it stays only when made of C, N, O
// in the make-up of a base ring (N, no O) or of a sugar (five atoms: 4 C, 1 O).
bool ChordedRingAllowed(const std::vector<int>& ring, const TAtom* atoms) {
  int c = 0, n = 0, o = 0, other = 0;
  for (int a : ring) {
    switch (atoms[a].atomicNumber) {
      case 6: ++c; break;
      case 7: ++n; break;
      case 8: ++o; break;
      default: ++other;
    }
  }
  if (other) return false;
  if (o == 0 && n >= 1) return true;
  return o == 1 && c == 4 && n == 0 && ring.size() == 5;
}

bool HasChord(const std::vector<int>& ring, const QList<QList<int>>& adjacency) {
  const size_t size = ring.size();
  for (size_t i = 0; i < size; ++i)
    for (size_t j = i + 2; j < size; ++j)
      if (j - i != size - 1 && Bonded(adjacency, ring[i], ring[j])) return true;
  return false;
}

}  // namespace

std::vector<std::vector<int>> dnaEnumerateRings(const QList<QList<int>>& adjacency, int minSize, int maxSize) {
  RingWalk walk{adjacency, minSize, std::min(maxSize, 6), std::vector<char>(size_t(adjacency.size()), 0), {}, {}};
  std::vector<std::vector<int>> rings;
  for (int start = 0; start < int(adjacency.size()); ++start) {
    if (adjacency[start].isEmpty()) continue;
    walk.path.assign(1, start);
    walk.visited[size_t(start)] = 1;
    walk.found.clear();
    walk.findRingsFrom(start, start, 1);
    walk.visited[size_t(start)] = 0;
    // Rings found from a smaller start come first, so sorting each start's own
    // rings keeps the whole list in lexicographic order.
    std::sort(walk.found.begin(), walk.found.end());
    walk.found.erase(std::unique(walk.found.begin(), walk.found.end()), walk.found.end());
    for (auto& ring : walk.found) rings.push_back(std::move(ring));
  }
  return rings;
}

float dnaCovalentRadius(int z) { return BondRadius(z); }

void dnaAppendRingAtom(TRingGroup& ring, int index, const FPoint3D& xyz, const TAtom& atom) {
  RingAtom r;
  r.atomIndex = index;
  const double p[3] = {xyz.x, xyz.y, xyz.z};
  for (int k = 0; k < 3; ++k) {
    r.xyzF[k] = float(p[k]);
    r.xyz[k] = p[k];
    r.screen[k] = p[k];
  }
  r.abc[0] = atom.x;
  r.abc[1] = atom.y;
  r.abc[2] = atom.z;
  ring.atoms.append(r);
}

QList<QList<int>> dnaRingBondGraph(TCrystalObject* object, TAtom* atoms, int count, QList<FPoint3D>* positionsOut) {
  if (!object || !atoms || count <= 0) return {};

  // Atoms: usable ones with a Cartesian position in single precision.
  QList<FPoint3D> positions(count);
  std::vector<char> usable(size_t(count), 0);
  float largestRadius = 0;
  for (int i = 0; i < count; ++i) {
    const TAtom& atom = atoms[i];
    if (!(atom.occupancy > 0) || atom.drawingState == kDrawHidden || atom.drawingState == kDrawCut ||
        atom.atomicNumber <= 0)
      continue;
    usable[size_t(i)] = 1;
    TVector v(atom.x, atom.y, atom.z, 0);
    object->ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    positions[i] = FPoint3D(float(v.x), float(v.y), float(v.z));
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
    const FPoint3D &p = positions[a], &q = positions[b];
    const float dx = float(p.x) - float(q.x), dy = float(p.y) - float(q.y), dz = float(p.z) - float(q.z);
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= 0.04f) return false;  // coincident atoms are never bonded
    const float d = std::sqrt(d2);
    const int za = atoms[a].atomicNumber, zb = atoms[b].atomicNumber;
    if (listed == 0) return d <= (dnaCovalentRadius(za) + dnaCovalentRadius(zb)) * kDnaRadiusBondFactor;
    for (const TBondData& bond : definitions)
      if (bond.Joins(za, zb) && d >= 0.995f * bond.minimumDistance && d <= 1.005f * bond.maximumDistance)
        return true;
    return false;
  };
  if (positionsOut) *positionsOut = positions;
  return dnaBondGraph(positions, cutoff, [&](int i) { return usable[size_t(i)] != 0; }, bonded);
}


QList<TRingGroup> dnaPerceiveRings(TCrystalObject* object, TAtom* atoms, int count) {
  QList<TRingGroup> result;
  if (!object || !atoms || count <= 0) return result;
  QList<FPoint3D> positions;
  const QList<QList<int>> adjacency = dnaRingBondGraph(object, atoms, count, &positions);
  const std::vector<std::vector<int>> cycles = dnaEnumerateRings(adjacency);
  result.reserve(qsizetype(cycles.size()));  // groups are copied, never moved, when a list grows
  std::unique_ptr<ShorterCycleSums> sums;
  // The kept rings' atom sets, sorted and padded with -1: a fixed-size key
  // spares an allocation per ring on blocks of a million atoms.
  std::set<std::array<int, 6>> atomSets;
  for (const std::vector<int>& cycle : cycles) {
    const size_t size = cycle.size();
    if (size != 5 && size != 6) continue;
    const bool chorded = HasChord(cycle, adjacency);
    if (chorded && !ChordedRingAllowed(cycle, atoms)) continue;

    std::vector<FPoint3D> points;
    for (int a : cycle) points.push_back(positions[a]);
    const DnaRingPlane plane = dnaRingPlane(points);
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
    std::copy(cycle.begin(), cycle.end(), set.begin());
    std::sort(set.begin(), set.begin() + long(size));
    if (atomSets.count(set)) continue;
    if (!chorded) {
      if (!sums) sums = std::make_unique<ShorterCycleSums>(adjacency);
      if (sums->IsSum(cycle)) continue;
    }
    atomSets.insert(set);

    // Order around the ring in its plane.
    float e[3] = {1, 0, 0};
    if (std::fabs(n[0]) >= 0.9f) e[0] = 0, e[1] = 1;
    const float en = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
    float u[3] = {e[0] - en * n[0], e[1] - en * n[1], e[2] - en * n[2]};
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (float& v : u) v /= ul;
    const float w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    std::vector<std::pair<float, int>> order;
    for (size_t k = 0; k < size; ++k) {
      const float d[3] = {at(k, 0) - c[0], at(k, 1) - c[1], at(k, 2) - c[2]};
      order.emplace_back(std::atan2(d[0] * w[0] + d[1] * w[1] + d[2] * w[2], d[0] * u[0] + d[1] * u[1] + d[2] * u[2]),
                         cycle[k]);
    }
    std::sort(order.begin(), order.end());

    // Built in place: a ring group copies its atoms record by record.
    TRingGroup& ring = result.emplaceBack();
    ring.owner = object;
    ring.color = size == 5 ? TRGBColor{0.3f, 0.5f, 0.9f} : TRGBColor{0.3f, 0.8f, 0.4f};
    ring.alpha = 1.0f;
    ring.planarity = deviation;
    ring.atoms.reserve(qsizetype(size));
    for (const auto& [angle, index] : order) dnaAppendRingAtom(ring, index, positions[index], atoms[index]);
  }
  return result;
}

DnaRingPlane dnaRingPlane(const std::vector<FPoint3D>& points) {
  DnaRingPlane plane;
  const size_t size = points.size();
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
