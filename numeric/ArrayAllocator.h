#pragma once
// Allocator settings for a program that makes and drops large arrays: called once at
// the start of main, before any other thread exists.
//
// By default the C library gives every block of more than a few megabytes its own
// mapping and returns it to the kernel when freed, so each new large array (every
// free operator's result, every real array turned complex by a transform) faults in
// fresh zeroed pages. These settings take large blocks from the heap instead and keep
// up to kRetainedFreeBytes of freed memory there, where the next array of a size used
// before finds its pages already present. The price is that the process keeps that
// much freed memory rather than handing it back at once. Every thread allocates from
// the one heap, so that what worker threads free is there for the next ones. Large
// element arrays (core/LargeArrays.h) are kept apart from the heap, up to the same amount.
#include <cstddef>

constexpr std::size_t kRetainedFreeBytes = std::size_t(512) << 20;

// True when the C library took the settings.
bool UseAllocatorSettingsForLargeArrays();
