// The drawing order of screen atoms by depth is the order a stable sort with <
// gives: for depths drawn from a few values (long runs of ties), for -0 beside
// +0, infinities, numbers of every magnitude and sign, a NaN, already sorted
// and reversed depths, and counts on both sides of the switch to the radix sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "crystal/DepthOrder.h"

namespace {

std::vector<int32_t> StableSortOrder(const std::vector<float>& depth) {
  std::vector<int32_t> order(depth.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t p, int32_t q) { return depth[p] < depth[q]; });
  return order;
}

std::vector<float> Depths(const std::string& kind, int n, std::mt19937& random) {
  std::vector<float> d(static_cast<size_t>(n));
  std::uniform_real_distribution<float> wide(-1e4f, 1e4f);
  std::uniform_int_distribution<int> few(0, 6);
  std::uniform_int_distribution<uint32_t> bits;
  const float values[7] = {-2.5f, -0.0f, 0.0f, 1.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e-40f};  // the last one subnormal
  for (int i = 0; i < n; ++i) {
    float& v = d[static_cast<size_t>(i)];
    if (kind == "wide") v = wide(random);
    else if (kind == "ties") v = values[few(random)];
    else if (kind == "steps") v = std::floor(wide(random) / 1000.0f);  // runs of ties, out of order
    else if (kind == "sorted") v = float(i / 3);
    else if (kind == "reversed") v = float(n - i / 3);
    else if (kind == "equal") v = 7.0f;
    else if (kind == "bits") {  // any finite float
      uint32_t u = bits(random);
      std::memcpy(&v, &u, sizeof v);
      if (!std::isfinite(v)) v = float(i) - 0.5f * float(n);
    } else if (kind == "nan") {
      v = values[few(random)];
      if (i == n / 2) v = std::numeric_limits<float>::quiet_NaN();
    }
  }
  return d;
}

}  // namespace

TEST(DepthOrderTest, SameOrderAsAStableSortByDepth) {
  std::mt19937 random(68);
  for (const char* kind : {"wide", "ties", "steps", "sorted", "reversed", "equal", "bits", "nan"})
    for (int n : {0, 1, 2, 3, 100, 255, 256, 257, 5000, 150000}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(n));
      const std::vector<float> depth = Depths(kind, n, random);
      std::vector<int32_t> order = {42};  // whatever it held before is replaced
      StableDepthOrder(depth.data(), n, order);
      EXPECT_TRUE(order == StableSortOrder(depth));
    }
}
