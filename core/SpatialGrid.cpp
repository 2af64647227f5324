#include "core/SpatialGrid.h"

#include <cmath>
#include <limits>

#include "core/Parts.h"

void TSpatialGrid::Build(const double* xyz, int n, double radius) {
  BuildFrom(n, radius, [xyz](int p, int axis) { return xyz[3 * p + axis]; });
}

void TSpatialGrid::BuildInParts(const double* xyz, int n, double radius) {
  const int parts = PartsFor(n, 20000);
  if (parts <= 1) {
    Build(xyz, n, radius);
    return;
  }
  count = n;
  struct Box {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  };
  std::vector<Box> boxes(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    Box& box = boxes[static_cast<size_t>(part)];
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int p = static_cast<int>(PartBegin(n, parts, part)); p < last; ++p)
      for (int axis = 0; axis < 3; ++axis) {
        const double v = xyz[3 * p + axis];
        if (!(v == v)) continue;  // NaN coordinates join bin 0
        box.lo[axis] = std::min(box.lo[axis], v);
        box.hi[axis] = std::max(box.hi[axis], v);
      }
  });
  for (int axis = 0; axis < 3; ++axis) {
    lo[axis] = HUGE_VAL, hi[axis] = -HUGE_VAL;
    for (const Box& box : boxes) lo[axis] = std::min(lo[axis], box.lo[axis]), hi[axis] = std::max(hi[axis], box.hi[axis]);
  }
  SetBins(radius);
  const size_t bins = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
  start.resize(bins + 1);
  if (binOf.size() < size_t(count)) binOf.resize(size_t(count));
  if (order.size() != size_t(count)) order.resize(size_t(count));
  // A stable counting sort by bin: each part's points of a bin after those of
  // the parts before it, so the order is the one pass of Build.
  Array<int> cursor(size_t(parts) * bins, 0);
  RunParts(parts, [&](int part) {
    int* counts = &cursor[size_t(part) * bins];
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int p = static_cast<int>(PartBegin(n, parts, part)); p < last; ++p) {
      const int32_t b = int32_t((int64_t(BinOf(xyz[3 * p + 2], 2)) * dims[1] + BinOf(xyz[3 * p + 1], 1)) * dims[0] +
                                BinOf(xyz[3 * p], 0));
      binOf[size_t(p)] = b;
      ++counts[b];
    }
  });
  start[bins] = CountsToPlaces(cursor, bins, parts, start.data());
  largest = 0;
  for (size_t b = 0; b < bins; ++b) largest = std::max(largest, start[b + 1] - start[b]);
  RunParts(parts, [&](int part) {
    int* next = &cursor[size_t(part) * bins];
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int p = static_cast<int>(PartBegin(n, parts, part)); p < last; ++p) order[size_t(next[binOf[size_t(p)]]++)] = p;
  });
}

void TSpatialGrid::SetBins(double radius) {
  for (int axis = 0; axis < 3; ++axis)
    if (!(lo[axis] <= hi[axis])) lo[axis] = hi[axis] = 0;

  double edge = radius > 0 ? radius : 1.0;
  // Keep the number of bins linear in the number of points, and within int.
  const double maxBins = std::min(2.0 * count + 8.0, double(std::numeric_limits<int32_t>::max() - 1));
  for (int attempt = 0; attempt < 64; ++attempt) {
    double total = 1;
    for (int axis = 0; axis < 3; ++axis) total *= std::max(1.0, std::floor((hi[axis] - lo[axis]) / edge) + 1.0);
    if (total <= maxBins) break;
    edge *= std::max(1.05, std::cbrt(total / maxBins));
  }
  for (int axis = 0; axis < 3; ++axis) {
    double extent = hi[axis] - lo[axis];
    dims[axis] = static_cast<int>(std::max(1.0, std::floor(extent / edge) + 1.0));
    inverseEdge[axis] = 1.0 / edge;
  }
}

float SmallestPointDistance(const double* xyz, int n) {
  if (n < 2) return -1.0f;
  double lo[3], hi[3];
  PointsBox(xyz, n, lo, hi);
  double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  if (!(extent > 0)) return 0.0f;  // every point at one place
  // Start from about twice the mean spacing; a pair closer than the search
  // radius is always found, so the first radius that finds one gives the answer.
  double radius = 2.0 * extent / std::cbrt(double(n));
  for (;;) {
    TSpatialGrid grid;
    grid.Build(xyz, n, radius);
    float best = std::numeric_limits<float>::infinity();
    for (int p = 0; p < n; ++p) {
      double x = xyz[3 * p], y = xyz[3 * p + 1], z = xyz[3 * p + 2];
      grid.ForEachNear(x, y, z, radius, [&](int q) {
        if (q <= p) return;
        double dx = xyz[3 * q] - x, dy = xyz[3 * q + 1] - y, dz = xyz[3 * q + 2] - z;
        float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (d < best) best = d;
      });
    }
    if (best <= radius || radius >= 2.0 * extent) return best;
    radius *= 4.0;
  }
}
