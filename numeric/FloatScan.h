#pragma once
// Smallest, largest and sum of a run of floats in one pass.
#include "numeric/TArray.h"
#if defined(__SSE2__)
#include <emmintrin.h>

// Folds the four lanes of running extremes into lo and hi (the comparisons pass
// NaN over) and gives the two lanes of a running sum added up.
inline void FoldLimitLanes(__m128 lanesLo, __m128 lanesHi, float& lo, float& hi) {
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lanesLo);
  _mm_store_ps(h, lanesHi);
  for (int k = 0; k < 4; ++k) {
    if (l[k] < lo) lo = l[k];
    if (h[k] > hi) hi = h[k];
  }
}
inline double SumOfLanes(__m128d lanes) {
  alignas(16) double t[2];
  _mm_store_pd(t, lanes);
  return t[0] + t[1];
}
#endif

// The extremes start from lo and hi; NaN is passed over by the extremes and
// counts in the sum.
TFloatRange ScanFloats(const float* data, long n, float lo = 1e30f, float hi = -1e30f);
// ScanDisplayLimits(a, true) of a real array whose extremes a ScanFloats over all
// of it has just given: only the centre cross is read.
TDisplayScan ScanCrossLimits(const TArray& a, const TFloatRange& extremes);
