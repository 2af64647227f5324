#include "core/LargeArrays.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(4) << 20;
}  // namespace

void* NewLargeArray(size_t bytes) {
  if (bytes >= kHugeFrom) {
    if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(block, rounded, MADV_HUGEPAGE);  // advice only: failure is harmless
#endif
    return block;
  }
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void DeleteLargeArray(void* block) noexcept { std::free(block); }
