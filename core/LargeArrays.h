// Storage for large element arrays (atoms, screen atoms, array buffers). Blocks
// of 4 MiB and more are mappings of their own that start on a 2 MiB boundary
// and are advised for transparent huge pages: a new cross-section of a million
// atoms otherwise spends most of its time first-touching 4 KiB pages. Freed
// ones are kept up to the retention and reused, pages and all, by requests of
// about their size (none are kept until SetLargeArrayRetention is called).
// Smaller blocks come from the C library's heap on a 64-byte boundary, so vector
// loads and FFTW's aligned plans apply to any block.
#pragma once

#include <cstddef>
#include <new>

void* NewLargeArray(size_t bytes);  // throws std::bad_alloc
void DeleteLargeArray(void* block) noexcept;

// Freed large blocks kept for reuse, at most this many bytes; beyond it the
// smallest are returned to the system first.
void SetLargeArrayRetention(size_t bytes);
size_t RetainedLargeArrayBytes();
// Returns every kept block to the system (the retention stays); gives the bytes.
size_t ReleaseRetainedLargeArrays();

// While one lives on a thread, the fresh large blocks that thread asks for
// are first touched by the cores the process may use, a part each, before the
// block is handed out: the kernel clears a new page at its first touch, and a
// large structure's arrays otherwise wait for one core to clear them all.
class LargeArraysTouchedInParts {
 public:
  LargeArraysTouchedInParts();
  ~LargeArraysTouchedInParts();
  LargeArraysTouchedInParts(const LargeArraysTouchedInParts&) = delete;
  LargeArraysTouchedInParts& operator=(const LargeArraysTouchedInParts&) = delete;
};

// Fresh blocks whose pages were touched in parts so far (tests tell the roads apart).
long LargeArraysTouchedInPartsCount();

#define QUARVEL_LARGE_ARRAYS                                                 \
  static void* operator new[](std::size_t bytes) { return NewLargeArray(bytes); } \
  static void operator delete[](void* block) noexcept { DeleteLargeArray(block); }
