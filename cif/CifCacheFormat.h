#pragma once
// Shared limits of the parse-cache record readers.

// A stored count is believed only when it is not negative and not absurdly large;
// a damaged cache then fails to load instead of allocating without bound.
inline bool CifCacheCountOk(int n) { return n >= 0 && n <= 200000000; }
// How many slots to reserve before reading n stored elements: the stored count,
// up to a bound past which ordinary growth takes over.
inline unsigned int CifCacheReserveCount(int n) { return n < 65536 ? static_cast<unsigned int>(n) : 65536u; }
