// Bond perception: from atoms to bond definitions (one per pair of elements and
// distance window), and the enumeration of bonded screen-atom pairs.
//
// Both searches use a cell list (crystal/SpatialGrid.h) instead of testing every
// pair, so their cost grows linearly with the number of atoms. The candidate
// list is ordered by a stable radix sort on the distance, so the whole
// perception stays linear as well.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/SpatialGrid.h"
#include "crystal/TCrystalObject.h"

namespace {

// Bond radii in Angstrom for Z = 1 .. 92; 1.2 above.
const float kBondRadius[92] = {
    0.31f, 0.28f, 1.28f, 0.96f, 0.84f, 0.76f, 0.71f, 0.66f, 0.57f, 0.58f,  // 1-10
    1.66f, 1.41f, 1.21f, 1.11f, 1.07f, 1.05f, 1.02f, 1.06f, 2.03f, 1.76f,  // 11-20
    1.70f, 1.60f, 1.53f, 1.39f, 1.39f, 1.32f, 1.26f, 1.24f, 1.32f, 1.22f,  // 21-30
    1.22f, 1.20f, 1.19f, 1.20f, 1.20f, 1.16f, 2.20f, 1.95f, 1.90f, 1.75f,  // 31-40
    1.64f, 1.54f, 1.47f, 1.46f, 1.42f, 1.39f, 1.45f, 1.44f, 1.42f, 1.39f,  // 41-50
    1.39f, 1.38f, 1.39f, 1.40f, 1.44f, 1.42f, 2.44f, 2.15f, 2.07f, 2.04f,  // 51-60
    2.03f, 2.01f, 1.99f, 1.98f, 1.98f, 1.96f, 1.94f, 1.92f, 1.92f, 1.89f,  // 61-70
    1.90f, 1.87f, 1.87f, 1.75f, 1.70f, 1.62f, 1.51f, 1.44f, 1.41f, 1.36f,  // 71-80
    1.36f, 1.32f, 1.45f, 1.46f, 1.48f, 1.40f, 1.50f, 1.50f, 2.60f, 2.21f,  // 81-90
    2.15f, 2.06f};                                                          // 91-92

constexpr int kH = 1, kC = 6, kN = 7, kO = 8, kMg = 12, kAl = 13, kSi = 14, kP = 15, kS = 16, kCa = 20;


bool IsMetal(int z) {
  return z == 3 || z == 4 || z == 11 || z == 12 || z == 13 || z == 19 || z == 20 || (z >= 21 && z <= 31) ||
         (z >= 37 && z <= 50) || (z >= 55 && z <= 82);
}

bool IsAlkaliLike(int z) {
  return z == 3 || z == 4 || z == 11 || z == 12 || z == 19 || z == 20 || z == 37 || z == 38 || z == 55 || z == 56;
}

int MaximumBonds(int z, bool hasOxygen, bool hasMetal, bool hasSilicon) {
  if (z == kH) return 1;
  if (z == kC || z == kN || z == kSi) return 4;
  if (z == kO) return (hasOxygen && (hasMetal || hasSilicon)) ? 4 : 2;
  if (z == kMg || z == kAl || z == kS) return 6;
  if (z == kP) return 5;
  if (z == kCa || IsMetal(z)) return 8;
  return 6;
}

// Relative factor of an atom of element x bonded to one of element y.
float RelativeFactor(int x, int y) {
  if (x == kH) return 1.18f;
  if (x == kO && IsAlkaliLike(y)) return 1.7f;
  if (IsAlkaliLike(x) && y == kO) return 1.45f;
  if (IsMetal(x)) return 1.25f;
  if (x == kSi) return 1.22f;
  if (x == kP) return 1.28f;
  if (x == kO) return IsMetal(y) ? 1.4f : 1.35f;
  return 1.32f;
}

int BondKind(int zi, int zj) {
  if (zi == kH || zj == kH) return 0;
  if ((zi == kP && zj == kO) || (zi == kO && zj == kP) || (zi == kSi && zj == kO) || (zi == kO && zj == kSi)) return 1;
  bool mi = IsMetal(zi), mj = IsMetal(zj);
  if (mi != mj) return 2;
  if (zi == kC || zj == kC) return 3;
  return 4;
}

// A candidate bond: atoms i <= j (indices among the atoms that take part) and
// their distance. Its kind follows from the two elements; the cell shift of j
// only orders candidates of one pair, which the enumeration already does.
struct Candidate {
  int i;
  int j;
  float d;
};

struct PairGroup {
  int larger;
  int smaller;
  float minimum;
  float maximum;
  int count;
};

inline uint32_t FloatKey(float d) {
  uint32_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;  // d >= 0, so the bit patterns order like the values
}

// Stable sort of the candidates by distance (LSD radix sort over the 32 bits
// of the key in four passes of 8 bits: few buckets, so the scattered writes
// stay within the cache and the address translation buffers).
void SortByDistance(std::vector<Candidate>& list) {
  const size_t n = list.size();
  if (n < 2) return;
  std::unique_ptr<Candidate[]> buffer(new Candidate[n]);  // filled by the first pass that moves
  Candidate* from = list.data();
  Candidate* to = buffer.get();
  constexpr int kBits = 8;
  constexpr uint32_t kBuckets = 1u << kBits;
  std::array<size_t, kBuckets + 1> start;
  for (int shift = 0; shift < 32; shift += kBits) {
    start.fill(0);
    for (size_t k = 0; k < n; ++k) ++start[((FloatKey(from[k].d) >> shift) & (kBuckets - 1)) + 1];
    if (start[((FloatKey(from[0].d) >> shift) & (kBuckets - 1)) + 1] == n) continue;  // one bucket: nothing moves
    for (uint32_t b = 0; b < kBuckets; ++b) start[b + 1] += start[b];
    for (size_t k = 0; k < n; ++k) to[start[(FloatKey(from[k].d) >> shift) & (kBuckets - 1)]++] = from[k];
    std::swap(from, to);
  }
  if (from != list.data()) std::copy(from, from + n, list.data());
}

// Within each run of distances that follow each other within 0.001, orders the
// candidates by ascending kind (stable, counting sort over the five kinds).
template <class KindOf>
void OrderClustersByKind(std::vector<Candidate>& list, KindOf kindOf) {
  size_t n = list.size();
  std::vector<Candidate> scratch;
  size_t begin = 0;
  while (begin < n) {
    size_t end = begin + 1;
    const int first = kindOf(list[begin]);
    bool mixed = false;
    while (end < n && list[end].d - list[end - 1].d <= 0.001f) {
      if (!mixed && kindOf(list[end]) != first) mixed = true;
      ++end;
    }
    if (mixed) {
      std::array<size_t, 6> offset{};
      for (size_t k = begin; k < end; ++k) ++offset[kindOf(list[k]) + 1];
      for (int k = 0; k < 5; ++k) offset[k + 1] += offset[k];
      scratch.resize(end - begin);
      for (size_t k = begin; k < end; ++k) scratch[offset[kindOf(list[k])]++] = list[k];
      std::copy(scratch.begin(), scratch.end(), list.begin() + begin);
    }
    begin = end;
  }
}

}  // namespace

float BondRadius(int z) { return (z >= 1 && z <= 92) ? kBondRadius[z - 1] : 1.2f; }

QList<TBondData> TCrystalObject::createBonds(TAtom* atoms, int count) {
  QList<TBondData> result;
  if (!atoms || count < 1) return result;

  // Atoms that take part, their Cartesian positions and the structure's make-up.
  std::vector<int> members;
  members.reserve(count);
  bool hasOxygen = false, hasSilicon = false, hasMetal = false;
  float largestRadius = 0;
  for (int i = 0; i < count; ++i) {
    const TAtom& a = atoms[i];
    if (!(a.occupancy > 0) || a.drawingState == kDrawHidden || a.drawingState == kDrawCut || a.atomicNumber <= 0) continue;
    members.push_back(i);
    int z = a.atomicNumber;
    hasOxygen |= z == kO;
    hasSilicon |= z == kSi;
    hasMetal |= IsMetal(z);
    largestRadius = std::max(largestRadius, BondRadius(z));
  }
  const int m = static_cast<int>(members.size());
  if (m == 0) return result;

  std::vector<double> xyz(3 * static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) {
    const TAtom& a = atoms[members[k]];
    TVector v(a.x, a.y, a.z, 0);
    ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    xyz[3 * k] = v.x;
    xyz[3 * k + 1] = v.y;
    xyz[3 * k + 2] = v.z;
  }
  // Cartesian images of the 27 cell shifts.
  TVector origin(0, 0, 0, 0);
  ConvertFromRelativeABCCoordinatesToXYZCoordinates(origin);
  double shiftXYZ[27][3];
  for (int s = 0; s < 27; ++s) {
    TVector v(s / 9 - 1, (s / 3) % 3 - 1, s % 3 - 1, 0);
    ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    shiftXYZ[s][0] = v.x - origin.x;
    shiftXYZ[s][1] = v.y - origin.y;
    shiftXYZ[s][2] = v.z - origin.z;
  }

  // Candidates: every pair (i, j >= i) and every periodic image of j closer than
  // the pair's limit, and each atom's nearest neighbour distance.
  const double cutoff = std::min(4.0, 2.0 * largestRadius * 1.55) + 1e-6;
  TSpatialGrid grid;
  grid.Build(xyz.data(), m, cutoff);
  // Each atom's nearest neighbour of any element, and of any element but H: a
  // C-H at 1.1 A must not make every C-C at 1.54 A look too long.
  std::vector<float> nearest(m, 10000.0f), nearestHeavy(m, 10000.0f);
  std::vector<Candidate> candidates;
  candidates.reserve(static_cast<size_t>(m) * 8);  // ordinary matter: a few partners per atom
  struct Partner {
    int q;
    int shift;  // 0 .. 26 in the order da, db, dc (each -1, 0, 1)
    float d;
  };
  std::vector<Partner> local;
  for (int p = 0; p < m; ++p) {
    const int zi = atoms[members[p]].atomicNumber;
    const bool metalI = IsMetal(zi);
    local.clear();
    for (int s = 0; s < 27; ++s) {
      // d = |P_p - (P_q + L_s)| = |(P_p - L_s) - P_q|
      double qx = xyz[3 * p] - shiftXYZ[s][0], qy = xyz[3 * p + 1] - shiftXYZ[s][1], qz = xyz[3 * p + 2] - shiftXYZ[s][2];
      if (!grid.Reaches(qx, qy, qz, cutoff)) continue;
      grid.ForEachNear(qx, qy, qz, cutoff, [&](int q) {
        if (q < p || (q == p && s == 13)) return;
        const int zj = atoms[members[q]].atomicNumber;
        const bool metalJ = IsMetal(zj);
        if ((zi == kH && metalJ) || (zj == kH && metalI)) return;
        if (hasOxygen && ((metalI && metalJ) || (metalI && zj == kSi) || (metalJ && zi == kSi))) return;
        float f = (zi == kH || zj == kH) ? 1.35f : ((zi == kO || zj == kO) ? 1.55f : 1.45f);
        float limit = std::min(4.0f, (BondRadius(zi) + BondRadius(zj)) * f);
        double dx = xyz[3 * q] - qx, dy = xyz[3 * q + 1] - qy, dz = xyz[3 * q + 2] - qz;
        float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (d < 0.2f || d > limit) return;
        local.push_back({q, s, d});
        if (d < nearest[p]) nearest[p] = d;
        if (d < nearest[q]) nearest[q] = d;
        if (zi != kH && zj != kH) {
          if (d < nearestHeavy[p]) nearestHeavy[p] = d;
          if (d < nearestHeavy[q]) nearestHeavy[q] = d;
        }
      });
    }
    // Keep the enumeration order of the pairs: partner first, then the shift.
    std::sort(local.begin(), local.end(), [](const Partner& x, const Partner& y) {
      return x.q != y.q ? x.q < y.q : x.shift < y.shift;
    });
    for (const Partner& partner : local) candidates.push_back({p, partner.q, partner.d});
  }

  // Shortest first; distances within 0.001 of each other by ascending pair kind,
  // so the result does not depend on the atom order.
  SortByDistance(candidates);
  OrderClustersByKind(candidates, [&](const Candidate& c) {
    return BondKind(atoms[members[c.i]].atomicNumber, atoms[members[c.j]].atomicNumber);
  });

  // Accept a candidate while both atoms have bonds left and it is not much longer
  // than either atom's nearest neighbour; group accepted distances of one element
  // pair that lie within 12 % of a group's middle.
  std::vector<int> bonds(m, 0);
  std::vector<PairGroup> groups;
  std::map<std::pair<int, int>, std::vector<int>> groupsOfPair;
  for (const Candidate& c : candidates) {
    const int zi = atoms[members[c.i]].atomicNumber, zj = atoms[members[c.j]].atomicNumber;
    if (bonds[c.i] >= MaximumBonds(zi, hasOxygen, hasMetal, hasSilicon)) continue;
    if (c.j != c.i && bonds[c.j] >= MaximumBonds(zj, hasOxygen, hasMetal, hasSilicon)) continue;
    const bool heavyPair = zi != kH && zj != kH;
    const float nearestI = heavyPair ? nearestHeavy[c.i] : nearest[c.i];
    const float nearestJ = heavyPair ? nearestHeavy[c.j] : nearest[c.j];
    if (c.d > nearestI * RelativeFactor(zi, zj)) continue;
    if (c.d > nearestJ * RelativeFactor(zj, zi)) continue;
    if (c.d > (BondRadius(zi) + BondRadius(zj)) * 1.35f) continue;
    ++bonds[c.i];
    if (c.j != c.i) ++bonds[c.j];
    std::pair<int, int> key(std::max(zi, zj), std::min(zi, zj));
    std::vector<int>& list = groupsOfPair[key];
    bool taken = false;
    for (int g : list) {
      PairGroup& group = groups[g];
      float mid = (group.minimum + group.maximum) / 2.0f;
      if (std::fabs(c.d - mid) <= 0.12f * mid) {
        group.minimum = std::min(group.minimum, c.d);
        group.maximum = std::max(group.maximum, c.d);
        ++group.count;
        taken = true;
        break;
      }
    }
    if (!taken) {
      list.push_back(static_cast<int>(groups.size()));
      groups.push_back({key.first, key.second, c.d, c.d, 1});
    }
  }

  // Groups by element pair and shortest distance; each becomes one bond
  // definition whose window is 5 % wider than the distances it holds.
  std::stable_sort(groups.begin(), groups.end(), [](const PairGroup& x, const PairGroup& y) {
    if (x.larger != y.larger) return x.larger < y.larger;
    if (x.smaller != y.smaller) return x.smaller < y.smaller;
    return x.minimum < y.minimum;
  });
  std::vector<TBondData> definitions;
  for (const PairGroup& g : groups) {
    TBondData bond;
    bond.draw = true;
    bond.thickness = mBondThickness;
    bond.firstElement = static_cast<short>(g.larger);
    bond.secondElement = static_cast<short>(g.smaller);
    bond.maximumDistance = g.maximum * 1.05f;
    bond.minimumDistance = g.minimum * 0.95f;
    definitions.push_back(bond);
  }
  // Neighbouring definitions of one pair whose windows overlap become one.
  for (size_t k = 0; k + 1 < definitions.size();) {
    TBondData& here = definitions[k];
    const TBondData& next = definitions[k + 1];
    if (here.firstElement == next.firstElement && here.secondElement == next.secondElement &&
        here.maximumDistance >= next.minimumDistance) {
      here.maximumDistance = std::max(here.maximumDistance, next.maximumDistance);
      definitions.erase(definitions.begin() + static_cast<long>(k) + 1);
    } else {
      ++k;
    }
  }
  for (const TBondData& bond : definitions) result.append(bond);
  return result;
}

long TCrystalObject::ForEachScreenBond(const std::function<void(int, int, const TBondData&)>& visit) {
  if (!screenAtoms || screenAtomCount < 2) return 0;
  std::vector<TBondData> drawn;
  float longest = 0;
  for (int b = 0; b < bondList.GetNumberOfBonds(); ++b) {
    TBondData* bond = bondList.GetBond(b);
    if (!bond || !bond->draw) continue;
    drawn.push_back(*bond);
    longest = std::max(longest, bond->maximumDistance);
  }
  if (drawn.empty()) return 0;
  const double radius = longest * 1.025;

  // Hidden (6), cut (7), empty and invisible atoms have no bonds.
  auto takesPart = [](const SAtom& s) {
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut || s.atom.drawingState == kDrawHidden || s.atom.drawingState == kDrawCut) return false;
    return s.atom.occupancy > 0 && std::fabs(s.atom.visibility - 1.0f) <= 0.001f;
  };
  std::vector<int> members;
  members.reserve(screenAtomCount);
  for (int i = 0; i < screenAtomCount; ++i)
    if (takesPart(screenAtoms[i])) members.push_back(i);
  const int m = static_cast<int>(members.size());
  std::vector<double> xyz(3 * static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) {
    const SAtom& s = screenAtoms[members[k]];
    xyz[3 * k] = s.viewX;
    xyz[3 * k + 1] = s.viewY;
    xyz[3 * k + 2] = s.viewZ;
  }
  TSpatialGrid grid;
  grid.Build(xyz.data(), m, radius);
  long pairs = 0;
  for (int p = 0; p < m; ++p) {
    const SAtom& si = screenAtoms[members[p]];
    grid.ForEachNear(xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2], radius, [&](int q) {
      if (members[q] >= members[p]) return;  // each pair once: i after k
      const SAtom& sk = screenAtoms[members[q]];
      double dx = xyz[3 * q] - xyz[3 * p], dy = xyz[3 * q + 1] - xyz[3 * p + 1], dz = xyz[3 * q + 2] - xyz[3 * p + 2];
      float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
      for (const TBondData& bond : drawn) {
        if (!bond.Joins(si.atom.atomicNumber, sk.atom.atomicNumber)) continue;
        if (bond.minimumDistance * 0.995f <= d && d <= bond.maximumDistance * 1.005f) {
          ++pairs;
          if (visit) visit(members[p], members[q], bond);
          break;
        }
      }
    });
  }
  return pairs;
}
