#pragma once
// Name look-ups for the reader that stay constant-time without a heap node per
// name: an open-addressed array of 64-bit hashes, each with the index of its
// name in the caller's own list. A probe reads one flat array; the caller's
// list is reached only to confirm a hash that matches.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <vector>

// Hash of the text lower-cased with std::tolower, byte for byte.
inline std::uint64_t CifLowerHash(const char* text, unsigned int n) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned int i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(text[i])));
    h *= 1099511628211ull;
  }
  // Mixed, so that the low bits that pick a slot depend on every byte.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// True when the two texts are equal once lower-cased with std::tolower.
inline bool CifSameLower(const char* a, unsigned int na, const char* b, unsigned int nb) {
  if (na != nb) return false;
  for (unsigned int i = 0; i < na; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

class CifHashIndex {
 public:
  // The index of an entry of hash h for which same(index) holds, or -1.
  template <class Same>
  int Find(std::uint64_t h, Same same) const {
    if (_slots.empty()) return -1;
    const std::size_t mask = _slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot& s = _slots[i];
      if (s.index == 0) return -1;
      if (s.hash == h && same(static_cast<int>(s.index - 1))) return static_cast<int>(s.index - 1);
    }
  }
  void Insert(std::uint64_t h, int index) {
    if ((_used + 1) * 2 > _slots.size()) Grow();
    Place(h, static_cast<std::uint32_t>(index) + 1);
    ++_used;
  }
  void Clear() {
    _slots.clear();
    _used = 0;
  }
  std::size_t Size() const { return _used; }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t index;  // entry index + 1; 0: a free slot
  };
  void Place(std::uint64_t h, std::uint32_t index) {
    const std::size_t mask = _slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (_slots[i].index != 0) i = (i + 1) & mask;
    _slots[i] = Slot{h, index};
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(_slots);
    _slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, 0});
    for (const Slot& s : old)
      if (s.index != 0) Place(s.hash, s.index);
  }
  std::vector<Slot> _slots;
  std::size_t _used = 0;
};
