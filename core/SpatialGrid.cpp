#include "core/SpatialGrid.h"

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
  auto coord = [xyz](int p, int axis) { return xyz[3 * p + axis]; };
  count = n;
  std::vector<Box> boxes(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    boxes[size_t(part)].Take(int(PartBegin(n, parts, part)), int(PartBegin(n, parts, part + 1)), coord);
  });
  for (size_t part = 1; part < boxes.size(); ++part) boxes[0].Join(boxes[part]);
  const size_t bins = Prepare(boxes[0], radius);
  // A stable counting sort by bin: each part's points of a bin after those of
  // the parts before it, so the order is the one pass of Build.
  Array<int> cursor(size_t(parts) * bins, 0);
  RunParts(parts, [&](int part) {
    int* counts = &cursor[size_t(part) * bins];
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int p = static_cast<int>(PartBegin(n, parts, part)); p < last; ++p) ++counts[binOf[size_t(p)] = BinOfPoint(coord, p)];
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

size_t TSpatialGrid::Prepare(const Box& box, double radius) {
  for (int axis = 0; axis < 3; ++axis) lo[axis] = box.lo[axis], hi[axis] = box.hi[axis];
  SetBins(radius);
  const size_t bins = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
  start.assign(bins + 1, 0);
  // Sized without clearing when an earlier build left the room: every entry is written.
  if (binOf.size() < size_t(count)) binOf.resize(size_t(count));
  if (order.size() != size_t(count)) order.resize(size_t(count));
  return bins;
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
