#pragma once
// Smallest, largest and sum of a run of floats in one pass.
#include "numeric/TArray.h"

// The extremes start from lo and hi; NaN is passed over by the extremes and
// counts in the sum.
TFloatRange ScanFloats(const float* data, long n, float lo = 1e30f, float hi = -1e30f);
// ScanDisplayLimits(a, true) of a real array whose extremes a ScanFloats over all
// of it has just given: only the centre cross is read.
TDisplayScan ScanCrossLimits(const TArray& a, const TFloatRange& extremes);
