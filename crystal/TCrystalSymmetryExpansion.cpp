// TCrystal: symmetry expansion of the basis into the atoms of one unit cell.
//
// Two images of a basis atom count as one when their fractional coordinates
// differ by less than 0.1 A along every cell edge (no wrapping across the cell).
// Images are compared only with images of the same basis atom: the orbits of two
// sites are either the same or apart, and a basis atom whose first image lands
// on an atom of its element made from an earlier basis atom adds nothing (one
// look-up per cell atom in a grid over the first images).
//
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Numerics.h"
#include "core/SpatialGrid.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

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

struct Expansion {
  const TAtom* basis;
  long basisCount;
  std::vector<Operator> ops;
  double a, b, c;
  TAtom* cell;

  // Every image of every basis atom (one operator and many atoms: no test).
  long All() const {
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
  // of the same atom; first[i] is the first cell atom of basis atom i, and
  // scaled receives the positions times the cell edges (x a, y b, z c).
  long BySite(std::vector<long>& first, std::vector<double>& scaled) const {
    long made = 0;
    double q[3];
    first.resize(static_cast<size_t>(basisCount) + 1);
    scaled.resize(3 * static_cast<size_t>(basisCount) * ops.size());
    for (long i = 0; i < basisCount; ++i) {
      first[i] = made;
      for (const Operator& op : ops) {
        Image(op, basis[i], q);
        bool repeated = false;
        for (long k = first[i]; k < made && !repeated; ++k) {
          const TAtom& kept = cell[k];
          repeated = SameSite(kept.x - q[0], kept.y - q[1], kept.z - q[2], a, b, c);
        }
        if (repeated) continue;
        scaled[3 * made] = q[0] * a;
        scaled[3 * made + 1] = q[1] * b;
        scaled[3 * made + 2] = q[2] * c;
        PlaceImage(cell[made++], basis[i], q, i);
      }
    }
    first[basisCount] = made;
    return made;
  }

  // Drops the images of every basis atom whose first image lands on an atom of
  // its element made from an earlier basis atom that stays; reports a site whose
  // occupancies add up to more than 1. Returns the number of cell atoms left.
  long DropOccupiedSites(const std::vector<long>& first, const std::vector<double>& scaled) const {
    const long made = first[basisCount];
    // A grid over the first images only (small, so it stays in cache), asked
    // once by every cell atom in cell order for the first images of later basis
    // atoms about it: pairs of basis atoms that may share a place (rare).
    std::vector<double> heads(3 * static_cast<size_t>(basisCount));
    for (long i = 0; i < basisCount; ++i)
      for (int axis = 0; axis < 3; ++axis) heads[3 * i + axis] = scaled[3 * first[i] + axis];
    TSpatialGrid grid;
    grid.Build(heads.data(), static_cast<int>(basisCount), 0.1);
    constexpr double reach = 0.1 + 1e-9;  // the exact test follows on the records
    struct Meeting {
      long later;  // basis atom whose first image is met
      long atom;   // cell atom of an earlier basis atom
    };
    std::vector<Meeting> meetings;
    for (long i = 0; i < basisCount; ++i)
      for (long k = first[i]; k < first[i + 1]; ++k) {
        const double* p = &scaled[3 * k];
        if (!grid.Reaches(p[0], p[1], p[2], reach)) continue;
        grid.ForEachNear(p[0], p[1], p[2], 0.1, [&](int j) {
          if (j <= i) return;
          const double* q = &heads[3 * j];
          if (std::fabs(q[0] - p[0]) < reach && std::fabs(q[1] - p[1]) < reach && std::fabs(q[2] - p[2]) < reach)
            meetings.push_back({j, k});
        });
      }
    std::vector<char> dropped(static_cast<size_t>(basisCount), 0);
    bool anyDropped = false;
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const Meeting& m, const Meeting& n) { return m.later < n.later; });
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
    std::vector<double> scaled;
    made = expansion.BySite(first, scaled);
    made = expansion.DropOccupiedSites(first, scaled);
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
