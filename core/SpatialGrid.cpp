#include "core/SpatialGrid.h"

#include <limits>

void TSpatialGrid::Build(const double* xyz, int n, double radius) {
  count = n > 0 ? n : 0;
  start.clear();
  order.clear();
  if (count == 0) return;
  for (int axis = 0; axis < 3; ++axis) {
    lo[axis] = std::numeric_limits<double>::infinity();
    hi[axis] = -std::numeric_limits<double>::infinity();
  }
  for (int p = 0; p < count; ++p)
    for (int axis = 0; axis < 3; ++axis) {
      double v = xyz[3 * p + axis];
      if (!(v == v)) continue;  // NaN coordinates join bin 0
      lo[axis] = std::min(lo[axis], v);
      hi[axis] = std::max(hi[axis], v);
    }
  for (int axis = 0; axis < 3; ++axis)
    if (!(lo[axis] <= hi[axis])) lo[axis] = hi[axis] = 0;

  double edge = radius > 0 ? radius : 1.0;
  // Keep the number of bins linear in the number of points.
  const double maxBins = 2.0 * count + 8.0;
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
  int64_t bins = int64_t(dims[0]) * dims[1] * dims[2];
  start.assign(static_cast<size_t>(bins + 1), 0);
  std::vector<int64_t> binOf(count);
  for (int p = 0; p < count; ++p) {
    int64_t b = (int64_t(BinOf(xyz[3 * p + 2], 2)) * dims[1] + BinOf(xyz[3 * p + 1], 1)) * dims[0] +
                BinOf(xyz[3 * p], 0);
    binOf[p] = b;
    ++start[b + 1];
  }
  for (int64_t b = 0; b < bins; ++b) start[b + 1] += start[b];
  order.assign(count, 0);
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (int p = 0; p < count; ++p) order[fill[binOf[p]]++] = p;
}

float SmallestPointDistance(const double* xyz, int n) {
  if (n < 2) return -1.0f;
  double lo[3], hi[3];
  for (int axis = 0; axis < 3; ++axis) lo[axis] = hi[axis] = xyz[axis];
  for (int p = 1; p < n; ++p)
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], xyz[3 * p + axis]);
      hi[axis] = std::max(hi[axis], xyz[3 * p + axis]);
    }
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
