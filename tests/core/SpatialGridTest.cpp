// The cell list: every pair within the build radius is offered exactly once,
// every point within a query radius is visited, whatever the shape of the point
// set and the order its axes are named in, and a grid built again over other
// points forgets the earlier ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/SpatialGrid.h"

namespace {

struct Cloud {
  const char* name;
  std::vector<double> xyz;
};

// Point sets of different shapes: the grid's bins are cubes, so a line, a thin
// slab and a cube give very different bin counts per axis.
std::vector<Cloud> Clouds() {
  std::mt19937 rng(7);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  std::vector<Cloud> clouds;
  auto add = [&](const char* name, int n, double ex, double ey, double ez) {
    Cloud c{name, {}};
    for (int i = 0; i < n; ++i) c.xyz.insert(c.xyz.end(), {uniform(0, ex), uniform(-ey, 0), uniform(-ez, ez)});
    clouds.push_back(std::move(c));
  };
  add("cube", 400, 12, 12, 6);
  add("line along x", 300, 200, 0.5, 0.2);
  add("line along z", 300, 0.3, 0.4, 100);
  add("slab", 500, 40, 40, 1);
  add("empty", 0, 1, 1, 1);
  add("single", 1, 1, 1, 1);
  // Coincident points and a row at exactly the radius apart.
  Cloud same{"coincident and spaced", {}};
  for (int i = 0; i < 5; ++i) same.xyz.insert(same.xyz.end(), {1, 2, 3});
  for (int i = 0; i < 6; ++i) same.xyz.insert(same.xyz.end(), {1.5 * i, 0, 0});
  clouds.push_back(same);
  // A point without coordinates is kept (it joins a bin) and near nothing.
  Cloud nan{"with NaN", {}};
  const double q = std::numeric_limits<double>::quiet_NaN();
  nan.xyz = {0, 0, 0, q, 0, 0, 1, 1, 1, 0.5, 0.5, q, 1.2, 1, 1};
  clouds.push_back(nan);
  return clouds;
}

double Distance2(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Checks one built grid against the brute-force search over the same points.
void CheckGrid(const TSpatialGrid& grid, const std::vector<double>& xyz, double radius) {
  const int n = int(xyz.size() / 3);
  ASSERT_EQ(grid.Count(), n);
  const auto& order = grid.Order();
  ASSERT_EQ(int(order.size()), n);
  // Order() is a permutation, bin by bin, each bin's points ascending.
  std::vector<int> binned;
  int fullest = 0;
  grid.ForEachBin([&](const int* points, int count) {
    fullest = std::max(fullest, count);
    for (int k = 0; k < count; ++k) {
      if (k > 0) EXPECT_LT(points[k - 1], points[k]);
      binned.push_back(points[k]);
    }
  });
  EXPECT_TRUE(std::equal(binned.begin(), binned.end(), order.begin(), order.end()));
  EXPECT_EQ(grid.LargestBin(), fullest);
  EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), size_t(n));

  std::set<std::pair<int, int>> offered;
  grid.ForEachNeighbourPair([&](int s, int t) {
    const int a = order[size_t(s)], b = order[size_t(t)];
    EXPECT_NE(a, b);
    EXPECT_TRUE(offered.insert({std::min(a, b), std::max(a, b)}).second) << "offered twice: " << a << ", " << b;
  });
  for (int i = 0; i < n; ++i) {
    std::set<int> near;
    grid.ForEachNear(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], radius, [&](int j) { near.insert(j); });
    for (int j = 0; j < n; ++j) {
      if (!(Distance2(&xyz[3 * i], &xyz[3 * j]) < radius * radius)) continue;
      EXPECT_TRUE(near.count(j)) << i << " misses " << j;
      if (i < j) EXPECT_TRUE(offered.count({i, j})) << "pair not offered: " << i << ", " << j;
    }
  }
}

TEST(SpatialGrid, FindsEveryClosePairOnceWhateverTheShapeAndAxisOrder) {
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  TSpatialGrid reused;  // rebuilt over every cloud in turn
  for (const Cloud& cloud : Clouds())
    for (double radius : {1.5, 4.0}) {
      SCOPED_TRACE(testing::Message() << cloud.name << ", radius " << radius);
      TSpatialGrid grid;
      grid.Build(cloud.xyz.data(), int(cloud.xyz.size() / 3), radius);
      CheckGrid(grid, cloud.xyz, radius);
      // Axes named in another order: the same pairs, with the coordinates
      // given to the grid permuted.
      for (const auto& axes : orders) {
        std::vector<double> permuted(cloud.xyz.size());
        for (size_t p = 0; p < cloud.xyz.size() / 3; ++p)
          for (int a = 0; a < 3; ++a) permuted[3 * p + size_t(a)] = cloud.xyz[3 * p + size_t(axes[a])];
        reused.BuildFrom(int(cloud.xyz.size() / 3), radius,
                         [&](int p, int axis) { return cloud.xyz[size_t(3 * p + axes[axis])]; });
        CheckGrid(reused, permuted, radius);
      }
    }
}

// Built in parts on two cores or in one pass, a grid holds the same bins
// with the same points in the same order: the bond pairs' order follows it.
TEST(SpatialGrid, BuiltInPartsIsTheOnePassGrid) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> place(-30, 30);
  std::vector<double> xyz;
  for (int i = 0; i < 90000; ++i) xyz.insert(xyz.end(), {place(rng), place(rng), 0.2 * place(rng)});
  // Coincident points across the parts' seam, and points without coordinates.
  for (int i = 44990; i < 45010; ++i) std::copy_n(&xyz[0], 3, &xyz[3 * size_t(i)]);
  const double q = std::numeric_limits<double>::quiet_NaN();
  for (int i : {3, 45000, 89999}) xyz[3 * size_t(i) + size_t(i % 3)] = q;
  for (double radius : {1.6, 40.0}) {
    SCOPED_TRACE(testing::Message() << "radius " << radius);
    TSpatialGrid once, parts;
    once.Build(xyz.data(), int(xyz.size() / 3), radius);
    parts.BuildInParts(xyz.data(), int(xyz.size() / 3), radius);
    EXPECT_EQ(parts.Count(), once.Count());
    EXPECT_EQ(parts.Edge(), once.Edge());
    EXPECT_EQ(parts.LargestBin(), once.LargestBin());
    EXPECT_GE(once.LargestBin(), 21);
    EXPECT_TRUE(std::equal(parts.Order().begin(), parts.Order().end(), once.Order().begin(), once.Order().end()));
    std::vector<int> binsOnce, binsParts;
    once.ForEachBin([&](const int* points, int n) { binsOnce.push_back(points[0]), binsOnce.push_back(n); });
    parts.ForEachBin([&](const int* points, int n) { binsParts.push_back(points[0]), binsParts.push_back(n); });
    EXPECT_EQ(binsParts, binsOnce);
  }
  // Small sets take the one pass.
  for (const Cloud& cloud : Clouds()) {
    SCOPED_TRACE(cloud.name);
    TSpatialGrid grid;
    grid.BuildInParts(cloud.xyz.data(), int(cloud.xyz.size() / 3), 1.5);
    CheckGrid(grid, cloud.xyz, 1.5);
  }
}

TEST(SpatialGrid, SmallestDistanceIsTheBruteForceOne) {
  for (const Cloud& cloud : Clouds()) {
    SCOPED_TRACE(cloud.name);
    const int n = int(cloud.xyz.size() / 3);
    double best = std::numeric_limits<double>::infinity();
    bool anyNaN = false;
    for (int i = 0; i < n; ++i) {
      for (int a = 0; a < 3; ++a) anyNaN |= std::isnan(cloud.xyz[size_t(3 * i + a)]);
      for (int j = i + 1; j < n; ++j) best = std::min(best, std::sqrt(Distance2(&cloud.xyz[3 * i], &cloud.xyz[3 * j])));
    }
    if (anyNaN) continue;  // no defined answer to compare with
    const float found = SmallestPointDistance(cloud.xyz.data(), n);
    if (n < 2) EXPECT_LT(found, 0);
    else EXPECT_FLOAT_EQ(found, float(best));
  }
}

}  // namespace
