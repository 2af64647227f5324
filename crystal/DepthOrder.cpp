#include "crystal/DepthOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// A float's bits as an unsigned number in the float's order: negative numbers
// reversed below the positive ones. -0 and +0 are equal under <, so both get
// the key of +0 and keep the order they came in.
inline uint32_t OrderedBits(float f) {
  if (f == 0.0f) f = 0.0f;
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

}  // namespace

void StableDepthOrder(const float* depth, int n, std::vector<int32_t>& order) {
  order.resize(static_cast<size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  if (n < 2) return;
  bool sorted = true, nan = false;
  for (int i = 0; i < n; ++i) {
    nan |= std::isnan(depth[i]);
    if (i > 0 && depth[i] < depth[i - 1]) sorted = false;
  }
  if (sorted && !nan) return;
  // Few atoms, or a NaN (no order under <): the comparison sort itself.
  if (nan || n < 256) {
    std::stable_sort(order.begin(), order.end(), [depth](int32_t p, int32_t q) { return depth[p] < depth[q]; });
    return;
  }
  // Least significant digit first, three passes of 11 bits: each pass is
  // stable, so equal keys keep their order from the pass before.
  constexpr int kBits = 11, kPasses = 3;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  std::vector<uint32_t> key(static_cast<size_t>(n)), key2(static_cast<size_t>(n));
  std::vector<int32_t> index2(static_cast<size_t>(n));
  std::vector<uint32_t> counts(static_cast<size_t>(kPasses) << kBits, 0);
  for (int i = 0; i < n; ++i) {
    const uint32_t k = OrderedBits(depth[i]);
    key[static_cast<size_t>(i)] = k;
    for (int p = 0; p < kPasses; ++p) ++counts[(static_cast<size_t>(p) << kBits) + ((k >> (p * kBits)) & kMask)];
  }
  uint32_t* keys = key.data();
  uint32_t* keysOut = key2.data();
  int32_t* indices = order.data();
  int32_t* indicesOut = index2.data();
  for (int p = 0; p < kPasses; ++p) {
    uint32_t* count = counts.data() + (static_cast<size_t>(p) << kBits);
    // A digit that every key shares moves nothing.
    if (count[(keys[0] >> (p * kBits)) & kMask] == static_cast<uint32_t>(n)) continue;
    uint32_t sum = 0;
    for (uint32_t d = 0; d <= kMask; ++d) {
      const uint32_t c = count[d];
      count[d] = sum;
      sum += c;
    }
    for (int i = 0; i < n; ++i) {
      const uint32_t k = keys[i];
      const uint32_t at = count[(k >> (p * kBits)) & kMask]++;
      keysOut[at] = k;
      indicesOut[at] = indices[i];
    }
    std::swap(keys, keysOut);
    std::swap(indices, indicesOut);
  }
  if (indices != order.data()) std::memcpy(order.data(), indices, static_cast<size_t>(n) * sizeof(int32_t));
}
