// The program's allocator settings: freed memory at the top of the heap is kept
// up to the retention, for the next large array, and only the rest given back.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

#include "numeric/ArrayAllocator.h"

TEST(ArrayAllocator, FreedHeapMemoryIsKeptUpToTheRetention) {
  if (!UseAllocatorSettingsForLargeArrays()) GTEST_SKIP() << "the C library's allocator is not in use";
  // Never touched, so the heap grows and shrinks without a page faulted in.
  const size_t bytes = kRetainedFreeBytes + kRetainedFreeBytes / 2;
  void* block = std::malloc(bytes);
  ASSERT_NE(block, nullptr);
  asm volatile("" : : "r"(block) : "memory");  // the block is used as far as the compiler knows
  EXPECT_GE(mallinfo2().arena, bytes);
  std::free(block);
  const size_t kept = mallinfo2().arena;
  EXPECT_GE(kept, kRetainedFreeBytes) << "a trim gave back the memory a repeated analysis needs";
  EXPECT_LT(kept, bytes) << "nothing beyond the retention was given back";
}
