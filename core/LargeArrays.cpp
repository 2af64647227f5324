#include "core/LargeArrays.h"

#include "core/HugePages.h"
#include "core/Parts.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUARVEL_POISON_LARGE_ARRAYS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_POISON_LARGE_ARRAYS 1
#endif
#endif
#ifdef QUARVEL_POISON_LARGE_ARRAYS
#include <sanitizer/asan_interface.h>
#endif

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(4) << 20;
constexpr size_t kHeapAlignment = 64;

// Large blocks are mappings of their own, outside the C library's heap: with
// the program's allocator settings a heap block is never returned, and a block
// that no longer fits the hole it left (a smaller array has taken part of it)
// is carved from fresh memory at the top of a heap that keeps growing. Freed
// blocks are kept here instead, up to the retention, and handed out again for
// requests of about their size, pages and all.
class LargeBlocks {
 public:
  // `fresh` tells whether the block was mapped now (its pages not yet touched).
  void* Take(size_t bytes, bool* fresh) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    std::lock_guard<std::mutex> lock(mutex);
    // The smallest kept block that holds the request without wasting more than a quarter.
    size_t best = kept.size();
    for (size_t k = 0; k < kept.size(); ++k)
      if (kept[k].size >= rounded && kept[k].size - rounded <= rounded / 4 &&
          (best == kept.size() || kept[k].size < kept[best].size))
        best = k;
    void* block = nullptr;
    size_t size = rounded;
    if (best < kept.size()) {
      block = kept[best].block;
      size = kept[best].size;
      keptBytes -= size;
      kept.erase(kept.begin() + long(best));
    } else {
      block = Map(rounded);
      if (!block) return nullptr;
      *fresh = true;
    }
    live.emplace(block, size);
    Poison(block, size, bytes);
    return block;
  }

  // False when the block is not one of these (a heap block).
  bool Give(void* block) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = live.find(block);
    if (found == live.end()) return false;
    const size_t size = found->second;
    live.erase(found);
    if (size > retention) {  // kept, it would push out everything else
      Unmap(block, size);
      return true;
    }
    Poison(block, size, 0);
    kept.push_back({block, size});
    keptBytes += size;
    // Over the retention the smallest blocks go first: they cost the least to map again.
    while (keptBytes > retention) {
      const auto smallest =
          std::min_element(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.size < b.size; });
      keptBytes -= smallest->size;
      Unmap(smallest->block, smallest->size);
      kept.erase(smallest);
    }
    return true;
  }

  // Unmaps kept blocks down to `bytes` of them; gives the bytes unmapped.
  size_t SetRetention(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    retention = bytes;
    return Trim(retention);
  }

  size_t Release() {
    std::lock_guard<std::mutex> lock(mutex);
    return Trim(0);
  }

  size_t KeptBytes() {
    std::lock_guard<std::mutex> lock(mutex);
    return keptBytes;
  }

 private:
  struct Kept {
    void* block;
    size_t size;
  };

  size_t Trim(size_t bound) {
    size_t released = 0;
    while (keptBytes > bound) {
      keptBytes -= kept.back().size;
      released += kept.back().size;
      Unmap(kept.back().block, kept.back().size);
      kept.pop_back();
    }
    return released;
  }

  static void* Map(size_t size) {
    // Mapped one huge page over and trimmed to start on a huge-page boundary.
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t tail = start + size + kHugePage - (aligned + size);
    if (tail) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE);  // advice only: failure is harmless
#endif
    return block;
  }

  static void Unmap(void* block, size_t size) {
#ifdef QUARVEL_POISON_LARGE_ARRAYS
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
    munmap(block, size);
  }

  // Under the address sanitizer, what lies past the request or in a kept block is out of bounds.
  static void Poison(void* block, size_t size, size_t usable) {
#ifdef QUARVEL_POISON_LARGE_ARRAYS
    ASAN_UNPOISON_MEMORY_REGION(block, usable);
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + usable, size - usable);
#else
    (void)block, (void)size, (void)usable;
#endif
  }

  std::mutex mutex;
  std::unordered_map<void*, size_t> live;
  std::vector<Kept> kept;
  size_t keptBytes = 0;
  size_t retention = 0;
};

LargeBlocks& Blocks() {
  static LargeBlocks* blocks = new LargeBlocks;  // never destroyed: arrays may outlive static destruction
  return *blocks;
}

thread_local int tTouchInParts = 0;
std::atomic<long> gTouchedInParts{0};
constexpr size_t kTouchInPartsFrom = size_t(8) << 20;

// One write to each page of [block, block + bytes), in parts of whole huge
// pages: each part's pages are cleared on its own core.
void TouchInParts(void* block, size_t bytes) {
  const size_t hugePages = (bytes + kHugePage - 1) / kHugePage;
  const int parts = PartsFor(static_cast<long>(hugePages), 2);
  if (parts < 2) return;
  char* const begin = static_cast<char*>(block);
  RunParts(parts, [&](int part) {
    const size_t first = static_cast<size_t>(PartBegin(static_cast<long>(hugePages), parts, part)) * kHugePage;
    const size_t last = std::min(bytes, static_cast<size_t>(PartBegin(static_cast<long>(hugePages), parts, part + 1)) * kHugePage);
    for (size_t at = first; at < last; at += 4096) *static_cast<volatile char*>(begin + at) = 0;
  });
  gTouchedInParts.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

LargeArraysTouchedInParts::LargeArraysTouchedInParts() { ++tTouchInParts; }
LargeArraysTouchedInParts::~LargeArraysTouchedInParts() { --tTouchInParts; }

long LargeArraysTouchedInPartsCount() { return gTouchedInParts.load(std::memory_order_relaxed); }

void* NewLargeArray(size_t bytes) {
  if (bytes >= kHugeFrom) {
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    bool fresh = false;
    void* block = Blocks().Take(bytes, &fresh);
    if (!block) throw std::bad_alloc();
    // A fresh block's pages are all still to be cleared; a kept one's are there.
    if (fresh && tTouchInParts > 0 && bytes >= kTouchInPartsFrom) TouchInParts(block, bytes);
    return block;
  }
  // Through the aligned array operator, which throws std::bad_alloc itself (and which
  // a test program may replace to make requests fail).
  return ::operator new[](bytes ? bytes : 1, std::align_val_t(kHeapAlignment));
}

void DeleteLargeArray(void* block) noexcept {
  if (!block) return;
  // Only a block on a huge-page boundary can be a mapped one.
  if (reinterpret_cast<uintptr_t>(block) % kHugePage == 0 && Blocks().Give(block)) return;
  ::operator delete[](block, std::align_val_t(kHeapAlignment));
}

void SetLargeArrayRetention(size_t bytes) { Blocks().SetRetention(bytes); }

size_t RetainedLargeArrayBytes() { return Blocks().KeptBytes(); }

size_t ReleaseRetainedLargeArrays() { return Blocks().Release(); }

void AdviseHugePages(void* begin, size_t bytes) noexcept {
  if (!begin || bytes < kHugeFrom) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
  if (start > UINTPTR_MAX - bytes) return;
  const uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const uintptr_t last = (start + bytes) / kHugePage * kHugePage;
#ifdef MADV_HUGEPAGE
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}
