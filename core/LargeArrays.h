// Storage for large element arrays (atoms, screen atoms). Blocks of 4 MiB and
// more start on a 2 MiB boundary and are advised for transparent huge pages:
// a new cross-section of a million atoms otherwise spends most of its time
// first-touching 4 KiB pages.
#pragma once

#include <cstddef>
#include <new>

void* NewLargeArray(size_t bytes);  // throws std::bad_alloc
void DeleteLargeArray(void* block) noexcept;

#define QUARVEL_LARGE_ARRAYS                                                 \
  static void* operator new[](std::size_t bytes) { return NewLargeArray(bytes); } \
  static void operator delete[](void* block) noexcept { DeleteLargeArray(block); }
