#pragma once
#include <cstdint>

// Bytes of memory the system can still give (available memory and free swap);
// -1 when it cannot tell.
int64_t AvailableMemoryBytes();
