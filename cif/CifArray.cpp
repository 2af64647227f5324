#include "cif/CifArray.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cif/CifMessages.h"

namespace {
const char* const kRangeErrorText = "Index out of range in reading CIF file";
}

void CifThrowRangeError() { throw kRangeErrorText; }

unsigned int DefaultRangeErrorHandler(const char* name, unsigned int index, unsigned int bound) {
  CifEmitF(" Subscript of %s %u out of range (0, %u)\n", name ? name : "", index, bound - 1);
  CifThrowRangeError();
}

unsigned int HandleRangeErr(const char* name, unsigned int index, unsigned int bound) {
  return DefaultRangeErrorHandler(name, index, bound);
}

CifRangeErrorHandler HandleRangeError = DefaultRangeErrorHandler;

// ---- storage ----

namespace {
constexpr std::size_t kPage = 4096;

// Released blocks of one thread, by their exact size. Plain data, so that it
// stays usable while the thread's objects are torn down: once the thread has
// begun to exit, blocks go straight back to the system.
struct KeptBlocks {
  static constexpr unsigned int kSlots = 48;
  static constexpr std::size_t kMostBytes = std::size_t(64) << 20;
  void* block[kSlots];
  std::size_t bytes[kSlots];
  unsigned int count;
  std::size_t total;
  bool closed;
};
thread_local KeptBlocks tKept = {};

void FreeBlock(void* p, std::size_t blockBytes) {
  if (CifStorage::MappedBlock(blockBytes))
    ::munmap(p, blockBytes);
  else
    std::free(p);
}

// Empties the list when the thread ends.
struct KeptBlocksGuard {
  bool armed = false;
  ~KeptBlocksGuard() {
    CifStorage::DropKept();
    tKept.closed = true;
  }
};
thread_local KeptBlocksGuard tGuard;

void* TakeKept(std::size_t blockBytes) {
  KeptBlocks& k = tKept;
  for (unsigned int i = k.count; i-- > 0;) {
    if (k.bytes[i] != blockBytes) continue;
    void* p = k.block[i];
    k.total -= blockBytes;
    --k.count;
    k.block[i] = k.block[k.count];
    k.bytes[i] = k.bytes[k.count];
    return p;
  }
  return nullptr;
}

bool Keep(void* p, std::size_t blockBytes) {
  KeptBlocks& k = tKept;
  if (k.closed || blockBytes > KeptBlocks::kMostBytes) return false;
  tGuard.armed = true;  // the first use registers the guard's destructor
  // Room is made by dropping the oldest blocks: the newest are the likeliest
  // to be asked for again.
  while (k.count == KeptBlocks::kSlots || k.total + blockBytes > KeptBlocks::kMostBytes) {
    FreeBlock(k.block[0], k.bytes[0]);
    k.total -= k.bytes[0];
    --k.count;
    std::memmove(k.block, k.block + 1, k.count * sizeof k.block[0]);
    std::memmove(k.bytes, k.bytes + 1, k.count * sizeof k.bytes[0]);
  }
  k.block[k.count] = p;
  k.bytes[k.count] = blockBytes;
  ++k.count;
  k.total += blockBytes;
  return true;
}

// Large pages for the whole large pages of the bytes asked for, small ones
// for the rest of the block.
void AdvisePages(void* p, std::size_t blockBytes, std::size_t bytes) {
  std::size_t large = bytes & ~(CifStorage::kLargePage - 1);
  if (large > blockBytes) large = blockBytes;
  if (large) ::madvise(p, large, MADV_HUGEPAGE);
  if (large < blockBytes) ::madvise(static_cast<char*>(p) + large, blockBytes - large, MADV_NOHUGEPAGE);
}

void* NewBlock(std::size_t blockBytes, std::size_t bytes, bool* fresh) {
  void* p = nullptr;
  if (CifStorage::MappedBlock(blockBytes)) {
    p = ::mmap(nullptr, blockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      p = nullptr;
    } else {
      if (fresh) *fresh = true;
      // Large pages: filling a large column then takes a page fault per 2 MB, not per 4 kB.
      AdvisePages(p, blockBytes, bytes);
    }
  } else {
    p = std::malloc(blockBytes);
  }
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

std::size_t CifStorage::BlockBytes(std::size_t bytes) {
  if (bytes < kPooledBytes) return bytes;
  std::size_t top = kPooledBytes;
  while (top <= bytes / 2) top *= 2;
  std::size_t step = top / 4;
  std::size_t b = (bytes + step - 1) / step * step;
  if (b >= kMappedBytes) b = (b + kLargePage - 1) & ~(kLargePage - 1);
  return (b + kPage - 1) & ~(kPage - 1);
}

void* CifStorage::Allocate(std::size_t bytes, bool* fresh) {
  if (fresh) *fresh = false;
  if (bytes < kPooledBytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  std::size_t blockBytes = BlockBytes(bytes);
  if (void* p = TakeKept(blockBytes)) return p;
  return NewBlock(blockBytes, bytes, fresh);
}

void CifStorage::Release(void* p, std::size_t bytes) {
  if (!p) return;
  if (bytes < kPooledBytes) {
    std::free(p);
    return;
  }
  std::size_t blockBytes = BlockBytes(bytes);
  if (!Keep(p, blockBytes)) FreeBlock(p, blockBytes);
}

void* CifStorage::Resize(void* p, std::size_t bytes, std::size_t newBytes, std::size_t used) {
  if (bytes < kPooledBytes && newBytes < kPooledBytes) {
    void* q = std::realloc(p, newBytes ? newBytes : 1);
    if (!q) throw std::bad_alloc();
    return q;
  }
  std::size_t from = BlockBytes(bytes), to = BlockBytes(newBytes);
  if (from == to) return p;
  if (used > newBytes) used = newBytes;
  if (to < from && !MappedBlock(from)) {
    // A heap block shrinks where it lies: a loop's columns give back the
    // room taken ahead without being copied.
    if (void* q = std::realloc(p, to)) return q;
  }
  void* q = TakeKept(to);
  if (!q && MappedBlock(from) && MappedBlock(to)) {
    // Remapping moves the pages without a copy and leaves the spare ones
    // untouched. The block is one region of one kind of page again first
    // (a region of two kinds cannot grow in place).
    if (to > from) ::madvise(p, from, MADV_HUGEPAGE);
    q = ::mremap(p, from, to, MREMAP_MAYMOVE);
    if (q != MAP_FAILED) {
      AdvisePages(q, to, newBytes);
      return q;
    }
    q = nullptr;
  }
  if (q) {
    // A warm block of the new size: a copy costs less than faulting in fresh pages.
    if (used) std::memcpy(q, p, used);
    Release(p, bytes);
    return q;
  }
  bool fresh = false;
  q = Allocate(newBytes, &fresh);
  if (used && fresh) FaultInPages(q, used);
  if (used) std::memcpy(q, p, used);
  Release(p, bytes);
  return q;
}

std::size_t CifStorage::KeptBytes() { return tKept.total; }

void CifStorage::DropKept() {
  KeptBlocks& k = tKept;
  for (unsigned int i = 0; i < k.count; ++i) FreeBlock(k.block[i], k.bytes[i]);
  k.count = 0;
  k.total = 0;
}
