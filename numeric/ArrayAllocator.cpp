#include "numeric/ArrayAllocator.h"

#include <malloc.h>

#include "core/LargeArrays.h"

bool UseAllocatorSettingsForLargeArrays() {
  // No separate mappings: large blocks come from the heap and are reused there.
  const bool heap = mallopt(M_MMAP_MAX, 0) == 1;
  // Free memory at the top of the heap is given back only beyond this much.
  const bool retain = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedFreeBytes)) == 1;
  // Element arrays of huge pages are mappings of their own, kept on the same terms.
  SetLargeArrayRetention(kRetainedFreeBytes);
  return heap && retain;
}
