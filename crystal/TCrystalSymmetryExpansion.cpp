// TCrystal: symmetry expansion of the basis into the atoms of one unit cell.
//
// Two images of a basis atom count as one when their fractional coordinates
// differ by less than 0.1 A along every cell edge (no wrapping across the cell).
// Images are compared only with images of the same basis atom: the orbits of two
// sites are either the same or apart, and a basis atom whose first image lands
// on an atom of its element made from an earlier basis atom adds nothing (each
// cell atom asks a one-bit-per-cube filter over the first images, and only the
// rare ones it cannot clear ask a grid over them).
//
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/Numerics.h"
#include "core/SpatialGrid.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

// The loops that make images also in a form for processors with SSE4.1, chosen
// when the program loads: there the truncations of the cell reduction are one
// instruction each. The results are the same bits either way.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARVEL_IMAGE_LOOP __attribute__((target_clones("sse4.1", "default")))
#else
#define QUARVEL_IMAGE_LOOP
#endif

// The rotation and translation rows of an operator.
struct Operator {
  double m[12];
};

// The 0.1 A site test on fractional differences.
inline bool SameSite(double dx, double dy, double dz, double a, double b, double c) {
  return std::fabs(dx) * a < 0.1 && std::fabs(dy) * b < 0.1 && std::fabs(dz) * c < 0.1;
}

inline bool SameSite(const TAtom& p, const TAtom& q, double a, double b, double c) {
  return SameSite(p.x - q.x, p.y - q.y, p.z - q.z, a, b, c);
}

// The image of p under the operator, each coordinate reduced into [0, 1).
inline void Image(const Operator& op, const TAtom& p, double out[3]) {
  for (int r = 0; r < 3; ++r) {
    const double* m = op.m + 4 * r;
    out[r] = one(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]);
  }
}

inline void PlaceImage(TAtom& cell, const TAtom& basis, const double q[3], long basisIndex) {
  cell = basis;
  cell.x = q[0];
  cell.y = q[1];
  cell.z = q[2];
  cell.basisIndex = static_cast<int32_t>(basisIndex);
}

void ReportOverfullSite(const double q[3], double occupancy) {
  char text[160];
  std::snprintf(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)\n", q[0], q[1], q[2],
                occupancy);
  Report(text);
}

constexpr double kOverfull = 1.0 + 1e-6;

// One bit per cube of a coarse grid, hashed into a small table: set for every
// cube that the reach box of a first image touches, so a clear bit proves that
// no first image lies within reach of a point. The table fits in cache and
// answers the common case (no other site about) with one load; a set bit asks
// the exact grid.
class NearHeadFilter {
 public:
  // Returns the first images that may lie within reach of an earlier one (one
  // of their cubes was set already), in order.
  std::vector<long> Build(const std::vector<double>& heads, long count, double reach, double longestEdge) {
    cube = std::max(1.0, longestEdge * (1.0 / (1 << 20)));  // keeps the cube numbers small
    inverseCube = 1.0 / cube;
    size_t words = 16;
    while (words * 64 < static_cast<size_t>(count) * 64) words *= 2;
    bits.assign(words, 0);
    mask = words * 64 - 1;
    std::vector<long> suspects;
    for (long j = 0; j < count; ++j) {
      const double* q = &heads[3 * j];
      int64_t from[3], to[3];
      bool usable = true;
      for (int axis = 0; axis < 3; ++axis)
        usable = usable && CubeOf(q[axis] - reach, from[axis]) && CubeOf(q[axis] + reach, to[axis]);
      if (!usable) {  // far outside the cell or not a number: the grid answers all
        everywhere = true;
        suspects.resize(static_cast<size_t>(count));
        for (long k = 0; k < count; ++k) suspects[k] = k;
        return suspects;
      }
      bool seen = false;
      for (int64_t i = from[0]; i <= to[0]; ++i)
        for (int64_t k = from[1]; k <= to[1]; ++k)
          for (int64_t l = from[2]; l <= to[2]; ++l) {
            const uint64_t h = Hash(i, k, l);
            uint64_t& word = bits[h >> 6];
            const uint64_t bit = uint64_t(1) << (h & 63);
            seen = seen || (word & bit);
            word |= bit;
          }
      if (seen) suspects.push_back(j);
    }
    return suspects;
  }

  bool MayMeet(const double p[3]) const {
    int64_t cell[3];
    for (int axis = 0; axis < 3; ++axis)
      if (!CubeOf(p[axis], cell[axis])) return true;
    const uint64_t h = Hash(cell[0], cell[1], cell[2]);
    return everywhere || ((bits[h >> 6] >> (h & 63)) & 1);
  }

 private:
  // Cube numbers from one cube below 0 (reach boxes start below the cell);
  // monotone in v, so a point within reach of a first image falls in a cube
  // that image set.
  bool CubeOf(double v, int64_t& out) const {
    const double f = (v + cube) * inverseCube;
    if (!(f >= 0 && f < 4.0e6)) return false;
    out = static_cast<int64_t>(f);
    return true;
  }

  uint64_t Hash(int64_t i, int64_t k, int64_t l) const {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(k) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(l) * 0x165667B19E3779F9ull;
    return (h ^ (h >> 29)) & mask;
  }

  double cube = 1, inverseCube = 1;
  std::vector<uint64_t> bits;
  uint64_t mask = 0;
  bool everywhere = false;
};

// A cell atom of an earlier basis atom within reach of the first image of a later one.
struct Meeting {
  long later;  // basis atom whose first image is met
  long atom;   // cell atom of an earlier basis atom
};

struct Expansion {
  const TAtom* basis;
  long basisCount;
  std::vector<Operator> ops;
  double a, b, c;
  TAtom* cell;

  // Every image of every basis atom (one operator and many atoms: no test).
  QUARVEL_IMAGE_LOOP long All() const {
    long made = 0;
    double q[3];
    for (long i = 0; i < basisCount; ++i)
      for (const Operator& op : ops) {
        Image(op, basis[i], q);
        PlaceImage(cell[made++], basis[i], q, i);
      }
    return made;
  }

  // The images of each basis atom without the ones that repeat an earlier image
  // of the same atom; first[i] is the first cell atom of basis atom i. Also
  // finds, as meetings ordered by later site and then cell atom, every cell atom
  // within reach of the first image of a later basis atom (pairs of basis atoms
  // that may share a place, rare).
  QUARVEL_IMAGE_LOOP long BySite(std::vector<long>& first, std::vector<Meeting>& meetings) const {
    // The first images, made once: they are the first cell atoms of their sites.
    std::vector<double> heads(3 * static_cast<size_t>(basisCount)), scaledHeads(heads.size());
    const double edge[3] = {a, b, c};
    for (long i = 0; i < basisCount; ++i) {
      Image(ops[0], basis[i], &heads[3 * i]);
      for (int axis = 0; axis < 3; ++axis) scaledHeads[3 * i + axis] = heads[3 * i + axis] * edge[axis];
    }
    constexpr double reach = 0.1 + 1e-9;  // the exact test follows on the records
    NearHeadFilter filter;
    const std::vector<long> suspects = filter.Build(scaledHeads, basisCount, reach, std::max({a, b, c}));
    TSpatialGrid grid;
    bool gridBuilt = false;
    // Calls meet(j) for every first image j within reach of p.
    auto forEachHeadNear = [&](const double p[3], auto&& meet) {
      if (!gridBuilt) {
        grid.Build(scaledHeads.data(), static_cast<int>(basisCount), 0.1);
        gridBuilt = true;
      }
      grid.ForEachNear(p[0], p[1], p[2], 0.1, [&](int j) {
        const double* h = &scaledHeads[3 * j];
        if (std::fabs(h[0] - p[0]) < reach && std::fabs(h[1] - p[1]) < reach && std::fabs(h[2] - p[2]) < reach)
          meet(static_cast<long>(j));
      });
    };
    // First images near earlier first images: (later, earlier site) until the
    // cell atoms are numbered.
    std::vector<Meeting> headPairs;
    for (long j : suspects)
      forEachHeadNear(&scaledHeads[3 * j], [&](long i) {
        if (i < j) headPairs.push_back({j, i});
      });

    long made = 0;
    double q[3];
    first.resize(static_cast<size_t>(basisCount) + 1);
    for (long i = 0; i < basisCount; ++i) {
      first[i] = made;
      PlaceImage(cell[made++], basis[i], &heads[3 * i], i);
      for (size_t s = 1; s < ops.size(); ++s) {
        Image(ops[s], basis[i], q);
        bool repeated = false;
        for (long k = first[i]; k < made && !repeated; ++k) {
          const TAtom& kept = cell[k];
          repeated = SameSite(kept.x - q[0], kept.y - q[1], kept.z - q[2], a, b, c);
        }
        if (repeated) continue;
        const long k = made++;
        PlaceImage(cell[k], basis[i], q, i);
        const double p[3] = {q[0] * a, q[1] * b, q[2] * c};
        if (filter.MayMeet(p))
          forEachHeadNear(p, [&](long j) {
            if (j > i) meetings.push_back({j, k});
          });
      }
    }
    first[basisCount] = made;
    for (const Meeting& pair : headPairs) meetings.push_back({pair.later, first[pair.atom]});
    std::sort(meetings.begin(), meetings.end(), [](const Meeting& m, const Meeting& n) {
      return m.later < n.later || (m.later == n.later && m.atom < n.atom);
    });
    return made;
  }

  // Drops the images of every basis atom whose first image lands on an atom of
  // its element made from an earlier basis atom that stays; reports a site whose
  // occupancies add up to more than 1. Returns the number of cell atoms left.
  long DropOccupiedSites(const std::vector<long>& first, const std::vector<Meeting>& meetings) const {
    const long made = first[basisCount];
    std::vector<char> dropped(static_cast<size_t>(basisCount), 0);
    bool anyDropped = false;
    size_t next = 0;
    for (long j = 0; j < basisCount; ++j) {
      const TAtom& own = cell[first[j]];
      bool occupied = false;
      double occupancy = basis[j].occupancy;
      for (; next < meetings.size() && meetings[next].later == j; ++next) {
        const TAtom& other = cell[meetings[next].atom];
        if (dropped[other.basisIndex] || !SameSite(other, own, a, b, c)) continue;
        if (other.atomicNumber == own.atomicNumber) occupied = true;
        else occupancy += other.occupancy;
      }
      if (occupied) {
        dropped[j] = 1;
        anyDropped = true;
        continue;
      }
      if (occupancy > kOverfull) {
        const double q[3] = {own.x, own.y, own.z};
        ReportOverfullSite(q, occupancy);
      }
    }
    if (!anyDropped) return made;
    long kept = 0;
    for (long k = 0; k < made; ++k)
      if (!dropped[cell[k].basisIndex]) {
        if (kept != k) cell[kept] = cell[k];
        ++kept;
      }
    return kept;
  }
};

}  // namespace

bool TCrystal::PackUnitCell() {
  if (!asDeposited) return false;
  asDeposited = false;
  ApplySymmops();
  CreateView(1, 1, 1);
  CreateUnitCellViewAtoms();
  return true;
}

long TCrystal::CellCapacityFor(long basisCount) const {
  if (basisCount <= 0) return 0;
  return basisCount * std::max<long>(1, numSymops);
}

bool TCrystal::NotInAtomList(long basisIndex, long count) {
  if (!basisAtoms || basisIndex < 0 || basisIndex >= numBasisAtoms || !viewAtoms || !symops) return true;
  const TAtom& basis = basisAtoms[basisIndex];
  TVector q = symops[0] * TVector(basis.x, basis.y, basis.z, 1);
  const double site[3] = {one(q.x), one(q.y), one(q.z)};
  double occupancy = basis.occupancy;
  for (long k = 0; k < count && k < cellAtomCapacity; ++k) {
    const TAtom& cell = viewAtoms[k];
    if (SameSite(cell.x - site[0], cell.y - site[1], cell.z - site[2], a, b, c)) {
      if (cell.atomicNumber == basis.atomicNumber) return false;
      occupancy += cell.occupancy;
    }
  }
  if (occupancy > kOverfull) ReportOverfullSite(site, occupancy);
  return true;
}

bool TCrystal::Equivalent(TAtom* atoms, const char* symbol, double x, double y, double z, double debyeWaller,
                          int count) {
  if (!atoms) return false;
  for (int k = 0; k < count; ++k) {
    const TAtom& t = atoms[k];
    if (t.symbol == symbol && SameSite(t.x - x, t.y - y, t.z - z, a, b, c) && t.debyeWaller == debyeWaller)
      return true;
  }
  return false;
}

void TCrystal::ApplySymmops() {
  nearestAtomDistance = 10000.0f;
  nearestAtomDistanceKnown = false;
  numCellAtoms = numAtoms = 0;
  // New atoms: the bond definitions of the old ones go (made again on demand).
  if (bondsCreated) {
    bondList.DeleteAllBonds();
    bondsCreated = false;
  }
  if (numBasisAtoms <= 0 || !basisAtoms) return;  // an empty basis gives an empty cell
  if (numSymops < 1 || numSymops > kMaxSymops || !symops) {
    PutMessage("The crystal has no symmetry operators: its unit cell stays empty.");
    return;
  }
  if (!HasValidCell()) {
    if (!cellMessageShown) SetReciprocalSpace();  // shows why
    return;
  }
  // At most one atom per basis atom and operator.
  const long needed = numBasisAtoms * numSymops;
  if (!viewAtoms || cellAtomCapacity < needed) {
    viewAtoms.reset();
    cellAtomCapacity = 0;
    screenAtomCount = 0;  // screen atoms name records of the old array
    viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(needed));
    cellAtomCapacity = needed;
  }

  if (asDeposited) {
    // The model as the file has it: each atom once, where it stands.
    for (long i = 0; i < numBasisAtoms; ++i) {
      viewAtoms[i] = basisAtoms[i];
      viewAtoms[i].basisIndex = static_cast<int32_t>(i);
    }
    numCellAtoms = numAtoms = static_cast<int>(numBasisAtoms);
    return;
  }

  Expansion expansion{basisAtoms.get(), numBasisAtoms, std::vector<Operator>(static_cast<size_t>(numSymops)), a, b, c,
                      viewAtoms.get()};
  for (int s = 0; s < numSymops; ++s)
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) expansion.ops[s].m[4 * r + k] = symops[s](r, k);

  long made = 0;
  if (numSymops == 1 && numBasisAtoms > 1000) {
    made = expansion.All();
  } else {
    std::vector<long> first;
    std::vector<Meeting> meetings;
    expansion.BySite(first, meetings);
    made = expansion.DropOccupiedSites(first, meetings);
  }
  numCellAtoms = numAtoms = static_cast<int>(made);
}

float TCrystal::NearestAtomDistance() {
  if (nearestAtomDistanceKnown) return nearestAtomDistance;
  nearestAtomDistance = 10000.0f;
  if (numAtoms > 0 && viewAtoms) {
    std::vector<double> xyz(3 * static_cast<size_t>(numAtoms));
    for (int k = 0; k < numAtoms; ++k) {
      TVector v(viewAtoms[k].x, viewAtoms[k].y, viewAtoms[k].z, 0);
      ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
      xyz[3 * k] = v.x;
      xyz[3 * k + 1] = v.y;
      xyz[3 * k + 2] = v.z;
    }
    float smallest = SmallestPointDistance(xyz.data(), numAtoms);
    if (!(smallest >= 0) || smallest > 10000.0f) smallest = 10000.0f;
    nearestAtomDistance = 1.01f * smallest;
  }
  nearestAtomDistanceKnown = true;
  return nearestAtomDistance;
}
