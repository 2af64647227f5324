#pragma once
// A cell list over a fixed set of 3D points: the bounding box of the points is cut
// into cubic bins of at least a given edge, and a query visits the points of the
// bins that a sphere of that radius can touch. Building and each query are
// linear in the number of points visited, so neighbour searches within a fixed
// distance cost O(n) overall for matter of normal density.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/LargeArrayAllocator.h"

class TSpatialGrid {
 public:
  // Large grids live on huge pages: their passes then do not stall on the
  // translation of every few kilobytes.
  template <class T>
  using Array = std::vector<T, LargeArrayAllocator<T>>;

  // Builds the grid over n points given as x, y, z triples (xyz[3 i .. 3 i + 2]).
  // radius is the largest query radius that will be used; the bins are at least
  // that wide, and wider when the box would otherwise need more than about
  // 2 n + 8 bins.
  void Build(const double* xyz, int n, double radius);
  // The same grid, its passes over the points in consecutive parts on the
  // cores that work beside the caller has left free.
  void BuildInParts(const double* xyz, int n, double radius);

  // The same over n points whose coordinates coord(p, axis) gives (axis 0 to 2).
  // The bins run along axis 0 fastest and axis 2 slowest, so a caller whose
  // points lie in memory in some order of the axes can name them in that order
  // and have the bins follow memory. Storage of an earlier build is reused.
  template <class Coord>
  void BuildFrom(int n, double radius, Coord&& coord);

  // Calls visit(j) for every point j whose bin lies within radius of (x, y, z)
  // (a superset of the points within radius; the caller tests the distance).
  // radius must not exceed the one given to Build.
  template <class Visit>
  void ForEachNear(double x, double y, double z, double radius, Visit&& visit) const {
    if (count == 0) return;
    if (x + radius < lo[0] || x - radius > hi[0] || y + radius < lo[1] || y - radius > hi[1] ||
        z + radius < lo[2] || z - radius > hi[2])
      return;
    int i0 = BinOf(x - radius, 0), i1 = BinOf(x + radius, 0);
    int j0 = BinOf(y - radius, 1), j1 = BinOf(y + radius, 1);
    int k0 = BinOf(z - radius, 2), k1 = BinOf(z + radius, 2);
    for (int k = k0; k <= k1; ++k)
      for (int j = j0; j <= j1; ++j) {
        int64_t row = (int64_t(k) * dims[1] + j) * dims[0];
        for (int i = i0; i <= i1; ++i) {
          int64_t bin = row + i;
          for (int p = start[bin]; p < start[bin + 1]; ++p) visit(order[p]);
        }
      }
  }

  // True when a sphere of the radius about (x, y, z) reaches the box of the points.
  bool Reaches(double x, double y, double z, double radius) const {
    return count > 0 && !(x + radius < lo[0] || x - radius > hi[0] || y + radius < lo[1] || y - radius > hi[1] ||
                          z + radius < lo[2] || z - radius > hi[2]);
  }

  int Count() const { return count; }

  // The points in bin order: bin by bin, each bin's points in the order given.
  const Array<int>& Order() const { return order; }

  // Calls visit(s, t) once for every two points that share a bin or lie in
  // neighbouring bins, s and t being their places in Order() (s < t within a
  // bin). Every pair closer than the radius given to Build is among them. The
  // points are visited bin by bin, so data kept in Order() is read in runs.
  template <class Visit>
  void ForEachNeighbourPair(Visit&& visit) const {
    if (count == 0) return;
    for (int k = 0; k < dims[2]; ++k)
      for (int j = 0; j < dims[1]; ++j)
        for (int i = 0; i < dims[0]; ++i) {
          const int64_t bin = (int64_t(k) * dims[1] + j) * dims[0] + i;
          const int s0 = start[bin], s1 = start[bin + 1];
          if (s0 == s1) continue;
          for (int s = s0; s < s1; ++s)
            for (int t = s + 1; t < s1; ++t) visit(s, t);
          // The 13 neighbours that come after this bin in bin order.
          for (int dk = 0; dk <= 1; ++dk) {
            const int kk = k + dk;
            if (kk >= dims[2]) continue;
            for (int dj = dk ? -1 : 0; dj <= 1; ++dj) {
              const int jj = j + dj;
              if (jj < 0 || jj >= dims[1]) continue;
              for (int di = (dk || dj) ? -1 : 1; di <= 1; ++di) {
                const int ii = i + di;
                if (ii < 0 || ii >= dims[0]) continue;
                const int64_t other = (int64_t(kk) * dims[1] + jj) * dims[0] + ii;
                const int t0 = start[other], t1 = start[other + 1];
                for (int s = s0; s < s1; ++s)
                  for (int t = t0; t < t1; ++t) visit(s, t);
              }
            }
          }
        }
  }

  // Calls visit(points, n) for every bin that holds points: the n point indices
  // of the bin, and the bin's edge is Edge().
  template <class Visit>
  void ForEachBin(Visit&& visit) const {
    for (size_t b = 0; b + 1 < start.size(); ++b)
      if (start[b + 1] > start[b]) visit(order.data() + start[b], start[b + 1] - start[b]);
  }
  double Edge() const { return 1.0 / inverseEdge[0]; }
  // The most points any one bin holds.
  int LargestBin() const { return largest; }

 private:
  int BinOf(double v, int axis) const {
    double f = (v - lo[axis]) * inverseEdge[axis];
    if (!(f > 0)) return 0;  // also NaN
    if (f >= dims[axis]) return dims[axis] - 1;
    return static_cast<int>(f);
  }

  // The box of a set of points, NaN coordinates left out (such points join bin 0).
  struct Box {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    template <class Coord>
    void Take(int first, int last, Coord& coord) {
      for (int p = first; p < last; ++p)
        for (int axis = 0; axis < 3; ++axis) {
          const double v = coord(p, axis);
          if (!(v == v)) continue;
          lo[axis] = std::min(lo[axis], v);
          hi[axis] = std::max(hi[axis], v);
        }
    }
    void Join(const Box& other) {
      for (int axis = 0; axis < 3; ++axis)
        lo[axis] = std::min(lo[axis], other.lo[axis]), hi[axis] = std::max(hi[axis], other.hi[axis]);
    }
  };

  // The bins over the box, the tables sized for count points and start
  // cleared; the number of bins.
  size_t Prepare(const Box& box, double radius);
  template <class Coord>
  int32_t BinOfPoint(Coord& coord, int p) const {
    return int32_t((int64_t(BinOf(coord(p, 2), 2)) * dims[1] + BinOf(coord(p, 1), 1)) * dims[0] + BinOf(coord(p, 0), 0));
  }
  void SetBins(double radius);

  int count = 0;
  int largest = 0;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  double inverseEdge[3] = {1, 1, 1};
  int dims[3] = {1, 1, 1};
  Array<int> start;  // bin b holds order[start[b] .. start[b + 1] - 1]
  Array<int> order;
  Array<int32_t> binOf;  // scratch of Build (bins are numbered in int)
};

template <class Coord>
void TSpatialGrid::BuildFrom(int n, double radius, Coord&& coord) {
  count = n > 0 ? n : 0;
  largest = 0;
  if (count == 0) {
    start.clear();
    order.clear();
    return;
  }
  Box box;
  box.Take(0, count, coord);
  const size_t bins = Prepare(box, radius);
  for (int p = 0; p < count; ++p) {
    const int32_t b = BinOfPoint(coord, p);
    binOf[size_t(p)] = b;
    largest = std::max(largest, ++start[size_t(b) + 1]);
  }
  for (size_t b = 0; b < bins; ++b) start[b + 1] += start[b];
  // Each bin's points in the order given; start is restored after the fill.
  for (int p = 0; p < count; ++p) order[size_t(start[size_t(binOf[size_t(p)])]++)] = p;
  for (size_t b = bins; b > 0; --b) start[b] = start[b - 1];
  start[0] = 0;
}

// The smallest distance between two of the n points (x, y, z triples), or a
// negative value for fewer than two points. Distances are compared in single
// precision, as the crystal model's nearest-distance pass does. Linear in n for
// points of normal density.
float SmallestPointDistance(const double* xyz, int n);

// The box of n >= 1 points (x, y, z triples), in one pass over them.
inline void PointsBox(const double* xyz, int n, double lo[3], double hi[3]) {
  for (int axis = 0; axis < 3; ++axis) lo[axis] = hi[axis] = xyz[axis];
  for (int p = 1; p < n; ++p)
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], xyz[3 * p + axis]);
      hi[axis] = std::max(hi[axis], xyz[3 * p + axis]);
    }
}
