#pragma once
// An incremental hash of 3D points for "is there already a point here" tests
// during shell-by-shell growth: cubic bins of a fixed edge, so a query within
// a distance no larger than the edge visits at most the 27 bins about it.
// (TSpatialGrid is built once over a fixed set; growth adds points as it goes.)

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TPointHash {
 public:
  explicit TPointHash(double edge) : edge(edge) {}

  void Add(double x, double y, double z) {
    const int index = int(points.size() / 3);
    points.insert(points.end(), {x, y, z});
    bins[Key(Bin(x), Bin(y), Bin(z))].push_back(index);
  }

  // True when a stored point lies within `reach` (at most the edge) of (x, y, z)
  // in every coordinate (same-point test) or, with `round`, in distance.
  bool AnyWithin(double x, double y, double z, double reach, bool round) const {
    // Only the bins the query cube overlaps: one for a same-point test away
    // from a bin wall, instead of all 27 about the point.
    for (int64_t i = Bin(x - reach); i <= Bin(x + reach); ++i)
      for (int64_t j = Bin(y - reach); j <= Bin(y + reach); ++j)
        for (int64_t k = Bin(z - reach); k <= Bin(z + reach); ++k) {
          auto it = bins.find(Key(i, j, k));
          if (it == bins.end()) continue;
          for (int p : it->second) {
            const double dx = points[3 * p] - x, dy = points[3 * p + 1] - y, dz = points[3 * p + 2] - z;
            if (round ? dx * dx + dy * dy + dz * dz < reach * reach
                      : std::abs(dx) <= reach && std::abs(dy) <= reach && std::abs(dz) <= reach)
              return true;
          }
        }
    return false;
  }

  int Count() const { return int(points.size() / 3); }

 private:
  int64_t Bin(double v) const { return int64_t(std::floor(v / edge)); }
  static int64_t Key(int64_t i, int64_t j, int64_t k) {
    return (i & 0x1FFFFF) | ((j & 0x1FFFFF) << 21) | ((k & 0x1FFFFF) << 42);
  }

  double edge;
  std::vector<double> points;
  std::unordered_map<int64_t, std::vector<int>> bins;
};
