#pragma once
// Reducing a direction to its smallest whole-number indices.

#include "core/TVector.h"

// Replaces x, y, z by whole numbers in the same ratio when such exist with a
// small common factor: components within 0.01 of a whole number are snapped
// (below 1e-5 become 0), divided by the smallest non-zero magnitude (at most
// 1000) and then multiplied by 1, 2, 6, 24 and 120 in turn until all three lie
// within 0.01 of whole numbers. A direction that never does keeps x, y and z.
// t becomes 0.
void FracVecToIntVec(TVector& v);
