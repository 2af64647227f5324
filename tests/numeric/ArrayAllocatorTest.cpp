// The program's allocator settings: freed memory at the top of the heap is kept
// up to the retention, for the next large array, and only the rest given back.
#include <gtest/gtest.h>

#include <malloc.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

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

namespace {

// Pages faulted in by the calling thread so far.
long ThreadFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

}  // namespace

// The arrays worker threads make (a file's atoms read in parts, a search's
// lists) come from the one heap whose freed memory the settings keep, where
// the next opening's workers find it in place, not from heaps of the threads'
// own that the next workers may not be given.
TEST(ArrayAllocator, WorkerArraysComeFromTheKeptHeap) {
  if (!UseAllocatorSettingsForLargeArrays()) GTEST_SKIP() << "the C library's allocator is not in use";
  constexpr size_t kBytes = size_t(24) << 20;
  for (int opening = 0; opening < 2; ++opening) {
    void* block = nullptr;
    long faults = 0;
    std::thread worker([&] {
      const long before = ThreadFaults();
      block = std::malloc(kBytes);
      if (block) std::memset(block, 1, kBytes);
      faults = ThreadFaults() - before;
    });
    worker.join();
    ASSERT_NE(block, nullptr);
    // The heap lies below the program break; other arenas are mappings above it.
    EXPECT_LT(static_cast<char*>(block) + kBytes, static_cast<char*>(sbrk(0))) << "opening " << opening;
    if (opening == 1) EXPECT_LT(faults, 64) << "the second opening's array was faulted in afresh";
    std::free(block);  // the window closes on the main thread
  }
}
