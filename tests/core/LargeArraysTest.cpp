// Large element arrays: mappings on huge-page boundaries, freed ones kept up to
// the retention and handed out again with their pages present.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/LargeArrays.h"
#include "core/Parts.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Every retention test starts and ends with none kept.
struct LargeArrays : ::testing::Test {
  void SetUp() override { SetLargeArrayRetention(0); }
  void TearDown() override { SetLargeArrayRetention(0); }
};

TEST_F(LargeArrays, AFreedBlockIsReusedWithItsPagesWhileRetained) {
  SetLargeArrayRetention(64 * kMiB);
  const size_t bytes = 24 * kMiB;
  char* first = static_cast<char*>(NewLargeArray(bytes));
  std::memset(first, 1, bytes);
  // A heap block made after it, as a cut's smaller arrays are, must not pin it.
  void* between = std::malloc(64);
  DeleteLargeArray(first);
  EXPECT_EQ(RetainedLargeArrayBytes(), bytes);
  const long before = MinorFaults();
  char* second = static_cast<char*>(NewLargeArray(bytes - 100));
  std::memset(second, 2, bytes - 100);
  const long faults = MinorFaults() - before;
  EXPECT_EQ(second, first);
  EXPECT_EQ(RetainedLargeArrayBytes(), 0u);
  // Fresh 4 KiB pages would be 6,000 faults; a reused block needs next to none.
  EXPECT_LT(faults, 50);
  DeleteLargeArray(second);
  std::free(between);
}

// Blocks below the mapped size come from the heap, still on a 64-byte boundary for
// vector loads and FFTW's aligned plans.
TEST_F(LargeArrays, HeapBlocksAreAlignedFor64ByteLoads) {
  for (size_t bytes : {size_t(0), size_t(1), size_t(100), size_t(4096 + 8), 4 * kMiB - 4}) {
    auto* block = static_cast<unsigned char*>(NewLargeArray(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << bytes;
    if (bytes) block[bytes - 1] = 1;
    DeleteLargeArray(block);
  }
  EXPECT_EQ(RetainedLargeArrayBytes(), 0u);
}

TEST_F(LargeArrays, ReleasingGivesBackEveryKeptBlockAndKeepsTheRetention) {
  SetLargeArrayRetention(64 * kMiB);
  DeleteLargeArray(NewLargeArray(8 * kMiB));
  DeleteLargeArray(NewLargeArray(16 * kMiB));
  EXPECT_EQ(ReleaseRetainedLargeArrays(), 24 * kMiB);
  EXPECT_EQ(RetainedLargeArrayBytes(), 0u);
  EXPECT_EQ(ReleaseRetainedLargeArrays(), 0u);
  DeleteLargeArray(NewLargeArray(8 * kMiB));
  EXPECT_EQ(RetainedLargeArrayBytes(), 8 * kMiB);
}

TEST_F(LargeArrays, WithoutRetentionFreedBlocksGoBack) {
  void* block = NewLargeArray(8 * kMiB);
  DeleteLargeArray(block);
  EXPECT_EQ(RetainedLargeArrayBytes(), 0u);
}

TEST_F(LargeArrays, BlocksFarLargerThanTheRequestAreNotHandedOut) {
  SetLargeArrayRetention(256 * kMiB);
  void* big = NewLargeArray(64 * kMiB);
  DeleteLargeArray(big);
  void* small = NewLargeArray(8 * kMiB);
  EXPECT_NE(small, big);
  EXPECT_EQ(RetainedLargeArrayBytes(), 64 * kMiB);  // kept for a request of its size
  void* again = NewLargeArray(60 * kMiB);
  EXPECT_EQ(again, big);
  DeleteLargeArray(small);
  DeleteLargeArray(again);
  EXPECT_EQ(RetainedLargeArrayBytes(), 72 * kMiB);
}

TEST_F(LargeArrays, OverTheRetentionTheSmallestGoFirst) {
  SetLargeArrayRetention(40 * kMiB);
  void* a = NewLargeArray(8 * kMiB);
  void* b = NewLargeArray(30 * kMiB);
  void* c = NewLargeArray(6 * kMiB);
  DeleteLargeArray(b);
  DeleteLargeArray(a);  // 38 MiB kept
  EXPECT_EQ(RetainedLargeArrayBytes(), 38 * kMiB);
  DeleteLargeArray(c);  // 44 MiB: the 6 MiB block goes
  EXPECT_EQ(RetainedLargeArrayBytes(), 38 * kMiB);
  // A block beyond the retention on its own is never kept.
  void* huge = NewLargeArray(48 * kMiB);
  DeleteLargeArray(huge);
  EXPECT_EQ(RetainedLargeArrayBytes(), 38 * kMiB);
  SetLargeArrayRetention(0);
  EXPECT_EQ(RetainedLargeArrayBytes(), 0u);
}

TEST_F(LargeArrays, ManyBlocksAndSizesStayDistinctAndWritable) {
  SetLargeArrayRetention(128 * kMiB);
  for (int round = 0; round < 3; ++round) {
    std::vector<unsigned char*> blocks;
    for (int k = 0; k < 6; ++k) {
      const size_t bytes = (4 + 3 * size_t(k)) * kMiB + size_t(round) * 4096 + 7;
      auto* block = static_cast<unsigned char*>(NewLargeArray(bytes));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMiB), 0u);
      std::memset(block, k + 1, bytes);
      blocks.push_back(block);
    }
    for (int k = 0; k < 6; ++k) {
      const size_t bytes = (4 + 3 * size_t(k)) * kMiB + size_t(round) * 4096 + 7;
      EXPECT_EQ(blocks[size_t(k)][0], k + 1);
      EXPECT_EQ(blocks[size_t(k)][bytes - 1], k + 1);  // no block overlaps another
    }
    for (unsigned char* block : blocks) DeleteLargeArray(block);
    EXPECT_LE(RetainedLargeArrayBytes(), 128 * kMiB);
  }
}

TEST_F(LargeArrays, SmallAndNullBlocks) {
  void* small = NewLargeArray(0);
  EXPECT_NE(small, nullptr);
  DeleteLargeArray(small);
  DeleteLargeArray(nullptr);
}

}  // namespace

// Under LargeArraysTouchedInParts a fresh block comes with its pages already
// there (the cores have cleared them), still all zero, and nested scopes end
// with the outer one.
TEST_F(LargeArrays, AFreshBlockAskedForInPartsHasItsPages) {
  if (UsableCores() < 2) GTEST_SKIP() << "one core: nothing to touch in parts";
  const size_t bytes = 24 * kMiB + 123;
  char* block = nullptr;
  {
    LargeArraysTouchedInParts outer;
    {
      LargeArraysTouchedInParts inner;
    }
    block = static_cast<char*>(NewLargeArray(bytes));
  }
  bool zero = true;
  for (size_t at = 0; at < bytes; at += 512) zero = zero && block[at] == 0;
  EXPECT_TRUE(zero);
  const long before = MinorFaults();
  std::memset(block, 3, bytes);
  // Untouched 4 KiB pages would be 6,000 faults.
  EXPECT_LT(MinorFaults() - before, 50);
  EXPECT_EQ(block[bytes - 1], 3);
  DeleteLargeArray(block);
}
