// A standard allocator over NewLargeArray: scratch vectors of millions of
// elements then start on huge pages too, instead of first-touching 4 KiB pages.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "core/LargeArrays.h"

template <class T>
struct LargeArrayAllocator {
  using value_type = T;

  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(NewLargeArray(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { DeleteLargeArray(p); }

  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const LargeArrayAllocator<U>&) const noexcept {
    return false;
  }
};
