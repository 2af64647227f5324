// TCrystal: symmetry expansion of the basis into the atoms of one unit cell.
//
// Two images of a basis atom count as one when their fractional coordinates
// differ by less than 0.1 A along every cell edge (no wrapping across the cell).
// Images are compared only with images of the same basis atom: the orbits of two
// sites are either the same or apart, and a basis atom whose first image lands
// on an atom of its element made from an earlier basis atom adds nothing (each
// cell atom asks a one-bit-per-cube filter over the first images; the rare ones
// it cannot clear are then looked up by cube from each first image in turn).
//
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Numerics.h"
#include "core/Parts.h"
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

// A copy of the basis atom at an image position. Field by field and inline: the
// record's own assignment is a call with a string copy in it, once per cell
// atom. As with the assignment, the target keeps its own polyhedron.
struct AtomFields {
  const char* symbol;
  char name[TAtom::kNameSize];
  int16_t atomicNumber;
  int32_t atomType;
  double x, y, z, debyeWaller;
  bool debyeWallerGiven;
  double occupancy, radius;
  std::unique_ptr<TCoordinationShape> coordinationShape;
  RGBColorF color;
  DrawingState drawingState;
  float visibility;
  int32_t basisIndex;
};
static_assert(sizeof(TAtom) == sizeof(AtomFields), "PlaceImage copies each field of TAtom: add new fields there");
inline void PlaceImage(TAtom& cell, const TAtom& basis, const double q[3], long basisIndex) {
  cell.symbol = basis.symbol;
  std::memcpy(cell.name, basis.name, TAtom::kNameSize - 1);
  cell.name[TAtom::kNameSize - 1] = 0;
  cell.atomicNumber = basis.atomicNumber;
  cell.atomType = basis.atomType;
  cell.x = q[0];
  cell.y = q[1];
  cell.z = q[2];
  cell.debyeWaller = basis.debyeWaller;
  cell.debyeWallerGiven = basis.debyeWallerGiven;
  cell.occupancy = basis.occupancy;
  cell.radius = basis.radius;
  cell.color = basis.color;
  cell.drawingState = basis.drawingState;
  cell.visibility = basis.visibility;
  cell.basisIndex = static_cast<int32_t>(basisIndex);
}

void ReportOverfullSite(const double q[3], double occupancy) {
  char text[160];
  std::snprintf(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)\n", q[0], q[1], q[2],
                occupancy);
  Report(text);
}

constexpr double kOverfull = 1.0 + 1e-6;

// Cubes of a coarse grid over the cell, at least 1 A wide (twice the reach of the
// site test and more), numbered from one cube below 0: a point within reach of a
// first image lies in one of the at most 2 x 2 x 2 cubes of that image's reach box.
class Cubes {
 public:
  explicit Cubes(double longestEdge) : cube(std::max(1.0, longestEdge * (1.0 / (1 << 20)))), inverse(1.0 / cube) {}

  // The cube number of v along one axis; false when v lies beyond every reach
  // box (first images lie in [0, edge)) or is not a number.
  bool Of(double v, int64_t& out) const {
    const double f = (v + cube) * inverse;
    if (!(f >= 0 && f < double(kLimit))) return false;
    out = static_cast<int64_t>(f);
    return true;
  }

  bool Of(const double p[3], int64_t cell[3]) const {
    return Of(p[0], cell[0]) && Of(p[1], cell[1]) && Of(p[2], cell[2]);
  }

  // The cubes of the eight corners of the box p +- reach, as keys (a box within
  // fewer cubes repeats some); false for a point that is not a number. Without
  // branches on where the box lies: those would be guesses the processor misses.
  bool Corners(const double p[3], double reach, uint64_t keys[8]) const {
    int64_t from[3], to[3];
    for (int axis = 0; axis < 3; ++axis)
      if (!Of(p[axis] - reach, from[axis]) || !Of(p[axis] + reach, to[axis])) return false;
    for (int c = 0; c < 8; ++c)
      keys[c] = Key(c & 1 ? to[0] : from[0], c & 2 ? to[1] : from[1], c & 4 ? to[2] : from[2]);
    return true;
  }

  // The corner keys without repeats; returns how many.
  static int Distinct(uint64_t keys[8]) {
    int n = 0;
    for (int c = 0; c < 8; ++c) {
      bool repeated = false;
      for (int k = 0; k < n; ++k) repeated = repeated || keys[k] == keys[c];
      if (!repeated) keys[n++] = keys[c];
    }
    return n;
  }

  static uint64_t Key(int64_t i, int64_t k, int64_t l) {
    return uint64_t(i) | uint64_t(k) << kBits | uint64_t(l) << (2 * kBits);
  }

 private:
  static constexpr int kBits = 21;
  static constexpr int64_t kLimit = int64_t(1) << kBits;  // above 2^20 + 2 cubes of the cell
  double cube, inverse;
};

inline uint64_t Scramble(uint64_t key) {
  key *= 0x9E3779B97F4A7C15ull;
  return key ^ (key >> 29);
}

// One bit per cube, hashed into a table of 64 bits per first image: set for
// every cube of a first image's reach box, so a clear bit proves that no first
// image lies within reach of a point. Most points ask one bit; the table is
// larger than the processor's nearest caches for large cells, so the words are
// fetched ahead of their use.
class NearHeadFilter {
 public:
  // Sets the bits of the first images in order; returns those whose box met a
  // bit set by an earlier one (they may lie within reach of an earlier image).
  std::vector<long> Build(const Cubes& cubes, const double* heads, long count, double reach) {
    size_t words = 16;
    while (words < static_cast<size_t>(count)) words *= 2;
    bits.assign(words, 0);
    mask = words * 64 - 1;
    std::vector<long> suspects;
    constexpr long kBatch = 16;
    uint64_t hashes[kBatch][8];
    bool usable[kBatch];
    for (long from = 0; from < count; from += kBatch) {
      const long n = std::min(kBatch, count - from);
      for (long b = 0; b < n; ++b) {
        // A head that is not a number has no corners: its keys stay 0 and are
        // only hashed for the prefetch, never used.
        uint64_t keys[8] = {};
        usable[b] = cubes.Corners(&heads[3 * (from + b)], reach, keys);
        for (int c = 0; c < 8; ++c) hashes[b][c] = Scramble(keys[c]) & mask;
        __builtin_prefetch(&bits[hashes[b][0] >> 6], 1);
        __builtin_prefetch(&bits[hashes[b][7] >> 6], 1);
      }
      for (long b = 0; b < n; ++b) {
        if (!usable[b]) continue;  // not a number: meets nothing
        // All eight asked before any is set: a box never meets itself.
        uint64_t seen = 0;
        for (int c = 0; c < 8; ++c) seen |= bits[hashes[b][c] >> 6] >> (hashes[b][c] & 63);
        for (int c = 0; c < 8; ++c) bits[hashes[b][c] >> 6] |= uint64_t(1) << (hashes[b][c] & 63);
        if (seen & 1) suspects.push_back(from + b);
      }
    }
    return suspects;
  }

  uint64_t Hash(uint64_t key) const { return Scramble(key) & mask; }
  const uint64_t* Word(uint64_t hash) const { return &bits[hash >> 6]; }
  bool IsSet(uint64_t hash) const { return (bits[hash >> 6] >> (hash & 63)) & 1; }

 private:
  std::vector<uint64_t> bits;
  uint64_t mask = 0;
};

// A cell atom of an earlier basis atom within reach of the first image of a later one.
struct Meeting {
  long later;  // basis atom whose first image is met
  long atom;   // cell atom of an earlier basis atom
};

// The few points that passed the filter, filed under every cube of their reach
// box: a cell atom that may lie within reach of a later first image, or a first
// image that may lie within reach of an earlier one. One pass over the first
// images, each asking the cube it lies in, then finds every meeting. Chained by
// hashed cube, with a table of bits that tells most empty cubes from the
// nearest cache.
class NearPoints {
 public:
  struct Point {
    double p[3];
    long id;     // the cell atom, or the basis atom of a first image
    long basis;  // its basis atom; -1 for a first image
  };

  void Add(const Cubes& cubes, const double p[3], double reach, long id, long basis) {
    uint64_t corners[8];
    if (!cubes.Corners(p, reach, corners)) return;  // not a number: meets nothing
    const int n = Cubes::Distinct(corners);
    for (int k = 0; k < n; ++k) entries.push_back({corners[k], static_cast<uint32_t>(points.size()), kEnd});
    points.push_back({{p[0], p[1], p[2]}, id, basis});
  }

  bool Empty() const { return points.empty(); }

  void Index() {
    size_t chains = 64;
    while (chains < 2 * entries.size()) chains *= 2;
    chainMask = chains - 1;
    chainStart.assign(chains, kEnd);
    // About 16 bits per entry, so few empty cubes pass.
    size_t bits = 4096;
    while (bits < 16 * entries.size()) bits *= 2;
    usedMask = bits - 1;
    used.assign(bits / 64, 0);
    for (size_t k = 0; k < entries.size(); ++k) {
      const uint64_t hash = Scramble(entries[k].key);
      used[(hash & usedMask) >> 6] |= uint64_t(1) << (hash & 63);
      const size_t chain = hash & chainMask;
      entries[k].next = chainStart[chain];
      chainStart[chain] = static_cast<uint32_t>(k);
    }
  }

  // Calls visit(point) for every point filed under the cube of the key.
  template <class Visit>
  void ForEachIn(uint64_t key, Visit&& visit) const {
    const uint64_t hash = Scramble(key);
    if (!((used[(hash & usedMask) >> 6] >> (hash & 63)) & 1)) return;
    for (uint32_t k = chainStart[hash & chainMask]; k != kEnd; k = entries[k].next)
      if (entries[k].key == key) visit(points[entries[k].point]);
  }

 private:
  static constexpr uint32_t kEnd = ~uint32_t(0);
  struct Entry {
    uint64_t key;
    uint32_t point;
    uint32_t next;
  };
  std::vector<Point> points;
  std::vector<Entry> entries;
  std::vector<uint32_t> chainStart;
  std::vector<uint64_t> used;
  size_t chainMask = 0, usedMask = 0;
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
  // that may share a place, rare), and lists the basis atoms whose own occupancy
  // is above 1.
  QUARVEL_IMAGE_LOOP long BySite(std::vector<long>& first, std::vector<Meeting>& meetings,
                                 std::vector<long>& overfull) const {
    // The first images in Angstrom along the edges, for the filter and the look-up.
    const size_t count = static_cast<size_t>(basisCount);
    std::unique_ptr<double[]> heads(new double[3 * count]);
    const double edge[3] = {a, b, c};
    double q[3];
    for (long i = 0; i < basisCount; ++i) {
      Image(ops[0], basis[i], q);
      for (int axis = 0; axis < 3; ++axis) heads[3 * i + axis] = q[axis] * edge[axis];
    }
    constexpr double reach = 0.1 + 1e-9;  // the exact test follows on the records
    const Cubes cubes(std::max({a, b, c}));
    NearHeadFilter filter;
    const std::vector<long> suspects = filter.Build(cubes, heads.get(), basisCount, reach);
    NearPoints near;
    for (long j : suspects) near.Add(cubes, &heads[3 * j], reach, j, -1);

    // Cell atoms that may meet a first image wait in a ring while their words
    // of the filter are fetched.
    constexpr int kAhead = 16;
    struct Probe {
      long atom;
      long basis;
      uint64_t hash;
      double p[3];
    } ring[kAhead];
    int pending = 0, oldest = 0;
    auto test = [&](const Probe& probe) {
      if (filter.IsSet(probe.hash)) near.Add(cubes, probe.p, reach, probe.atom, probe.basis);
    };

    long made = 0;
    first.resize(count + 1);
    std::vector<double> kept(3 * ops.size());
    for (long i = 0; i < basisCount; ++i) {
      const TAtom& source = basis[i];
      if (source.occupancy > kOverfull) overfull.push_back(i);
      first[i] = made;
      Image(ops[0], source, q);
      PlaceImage(cell[made++], source, q, i);
      size_t keptCount = 1;
      kept[0] = q[0], kept[1] = q[1], kept[2] = q[2];
      for (size_t s = 1; s < ops.size(); ++s) {
        Image(ops[s], source, q);
        bool repeated = false;
        for (size_t k = 0; k < keptCount && !repeated; ++k)
          repeated = SameSite(kept[3 * k] - q[0], kept[3 * k + 1] - q[1], kept[3 * k + 2] - q[2], a, b, c);
        if (repeated) continue;
        kept[3 * keptCount] = q[0], kept[3 * keptCount + 1] = q[1], kept[3 * keptCount + 2] = q[2];
        ++keptCount;
        const long k = made++;
        PlaceImage(cell[k], source, q, i);
        const double p[3] = {q[0] * a, q[1] * b, q[2] * c};
        int64_t at[3];
        if (!cubes.Of(p, at)) continue;  // beyond every first image
        const uint64_t hash = filter.Hash(Cubes::Key(at[0], at[1], at[2]));
        __builtin_prefetch(filter.Word(hash));
        if (pending == kAhead) {
          test(ring[oldest]);
          ring[oldest] = {k, i, hash, {p[0], p[1], p[2]}};
          oldest = (oldest + 1) % kAhead;
        } else {
          ring[pending++] = {k, i, hash, {p[0], p[1], p[2]}};
        }
      }
    }
    for (int k = 0; k < pending; ++k) test(ring[(oldest + k) % kAhead]);
    first[count] = made;

    // Each first image with the points filed under the cube it lies in.
    if (!near.Empty()) {
      near.Index();
      for (long i = 0; i < basisCount; ++i) {
        const double* h = &heads[3 * i];
        int64_t at[3];
        if (!cubes.Of(h, at)) continue;
        near.ForEachIn(Cubes::Key(at[0], at[1], at[2]), [&](const NearPoints::Point& point) {
          if (!(std::fabs(h[0] - point.p[0]) < reach && std::fabs(h[1] - point.p[1]) < reach &&
                std::fabs(h[2] - point.p[2]) < reach))
            return;
          if (point.basis < 0) {
            if (point.id > i) meetings.push_back({point.id, first[i]});  // an earlier first image
          } else if (i > point.basis) {
            meetings.push_back({i, point.id});
          }
        });
      }
    }
    std::sort(meetings.begin(), meetings.end(), [](const Meeting& m, const Meeting& n) {
      return m.later < n.later || (m.later == n.later && m.atom < n.atom);
    });
    return made;
  }

  // Drops the images of every basis atom whose first image lands on an atom of
  // its element made from an earlier basis atom that stays; reports a site whose
  // occupancies add up to more than 1. Only basis atoms with meetings or an
  // overfull occupancy of their own need a look. Returns the number of cell atoms left.
  long DropOccupiedSites(const std::vector<long>& first, const std::vector<Meeting>& meetings,
                         const std::vector<long>& overfull) const {
    const long made = first[basisCount];
    if (meetings.empty() && overfull.empty()) return made;
    std::vector<char> dropped(static_cast<size_t>(basisCount), 0);
    bool anyDropped = false;
    size_t next = 0, nextOverfull = 0;
    while (next < meetings.size() || nextOverfull < overfull.size()) {
      long j = next < meetings.size() ? meetings[next].later : basisCount;
      if (nextOverfull < overfull.size()) j = std::min(j, overfull[nextOverfull]);
      if (nextOverfull < overfull.size() && overfull[nextOverfull] == j) ++nextOverfull;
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
  // A deposited model's cell holds each basis atom once; packing it makes room.
  if (asDeposited) return basisCount;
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
  // At most one atom per basis atom and operator; a deposited model's once.
  const long needed = asDeposited ? numBasisAtoms : numBasisAtoms * numSymops;
  if (!viewAtoms || cellAtomCapacity < needed) {
    viewAtoms.reset();
    cellAtomCapacity = 0;
    screenAtomCount = 0;  // screen atoms name records of the old array
    viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(needed));
    cellAtomCapacity = needed;
  }

  if (asDeposited) {
    // The model as the file has it: each atom once, where it stands (a large
    // one in consecutive parts, one per core).
    const long n = numBasisAtoms;
    const int parts = PartsFor(n, 20000);
    RunParts(parts, [&](int part) {
      for (long i = PartBegin(n, parts, part), last = PartBegin(n, parts, part + 1); i < last; ++i) {
        viewAtoms[i] = basisAtoms[i];
        viewAtoms[i].basisIndex = static_cast<int32_t>(i);
      }
    });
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
    std::vector<long> first, overfull;
    std::vector<Meeting> meetings;
    expansion.BySite(first, meetings, overfull);
    made = expansion.DropOccupiedSites(first, meetings, overfull);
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
