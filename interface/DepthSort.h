#pragma once
// A linear sort of atoms on their depth, shared by the slab builders.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// An unsigned key in the order of the float (-0 and +0 alike; no NaN here).
inline uint32_t DepthKey(float z) {
  z += 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &z, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The atoms in ascending depth, equal depths in the order made: a radix sort on
// the depth keys, 11 bits a pass, passes where every key shares the digit left
// out (a slab holds few distinct depths). Linear in the number of atoms, where
// a comparison sort costs more per atom the more there are. Returns the sorted
// array: `atoms` or `scratch`.
template <class Vector, class Depth>
auto SortOnDepth(Vector& atoms, Vector& scratch, Depth depth) -> decltype(atoms.data()) {
  constexpr int kBits = 11, kBuckets = 1 << kBits, kPasses = 3;
  const size_t n = atoms.size();
  if (n < 2) return atoms.data();
  std::vector<uint32_t> counts(size_t(kPasses) * kBuckets, 0);
  for (const auto& a : atoms) {
    const uint32_t key = DepthKey(depth(a));
    for (int pass = 0; pass < kPasses; ++pass) ++counts[size_t(pass) * kBuckets + ((key >> (pass * kBits)) & (kBuckets - 1))];
  }
  auto* from = atoms.data();
  decltype(from) to = nullptr;
  for (int pass = 0; pass < kPasses; ++pass) {
    uint32_t* count = counts.data() + size_t(pass) * kBuckets;
    const uint32_t first = DepthKey(depth(from[0])) >> (pass * kBits) & (kBuckets - 1);
    if (count[first] == n) continue;
    if (!to) {
      scratch.resize(n);
      to = scratch.data();
    }
    uint32_t offset = 0;
    for (int b = 0; b < kBuckets; ++b) {
      const uint32_t c = count[b];
      count[b] = offset;
      offset += c;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint32_t digit = DepthKey(depth(from[i])) >> (pass * kBits) & (kBuckets - 1);
      to[count[digit]++] = from[i];
    }
    std::swap(from, to);
  }
  return from;
}
