#include "numeric/ArrayAllocator.h"

#include <malloc.h>

#include "core/LargeArrays.h"

bool UseAllocatorSettingsForLargeArrays() {
  // No separate mappings: large blocks come from the heap and are reused there.
  const bool heap = mallopt(M_MMAP_MAX, 0) == 1;
  // Free memory at the top of the heap is given back only beyond this much, and
  // then only the excess: a trim alone gives back all of it, so an analysis whose
  // arrays add up to a little over the threshold faults in every page afresh each time.
  const bool retain = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedFreeBytes)) == 1 &&
                      mallopt(M_TOP_PAD, static_cast<int>(kRetainedFreeBytes)) == 1;
  // One heap for every thread: an array a worker thread makes (a file's atoms,
  // a search's lists) and another frees is found again by the next worker, which
  // a heap of its own per thread would not offer it; a thread's heap that
  // empties is unmapped outright, so each opening faulted those pages in afresh.
  const bool shared = mallopt(M_ARENA_MAX, 1) == 1;
  // Element arrays of huge pages are mappings of their own, kept on the same terms.
  SetLargeArrayRetention(kRetainedFreeBytes);
  return heap && retain && shared;
}
