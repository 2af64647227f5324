/*
 * Divides a direction by its smallest non-zero component and tries growing multiples until all
 * three components are whole.
 */
#include "interface/FracVecToIntVec.h"

#include <algorithm>
#include <cmath>

#include "core/Numerics.h"

void FracVecToIntVec(TVector& v) {
  v.t = 0;
  double snapped[3] = {CheckZeroOne(static_cast<float>(v.x)), CheckZeroOne(static_cast<float>(v.y)),
                       CheckZeroOne(static_cast<float>(v.z))};
  double divisor = 1000;
  for (double x : snapped)
    if (x != 0) divisor = std::min(divisor, std::fabs(x));
  for (double& x : snapped) x /= divisor;
  for (int factor : {1, 2, 3, 4, 5}) {
    // The factors accumulate: (0.5, 0.75, 0) is divided to (1, 1.5, 0) and succeeds at 2 as (2, 3,
    // 0).
    for (double& x : snapped) x *= factor;
    double whole[3] = {snapped[0], snapped[1], snapped[2]};
    if (IsInteger(&whole[0]) && IsInteger(&whole[1]) && IsInteger(&whole[2])) {
      v.x = whole[0], v.y = whole[1], v.z = whole[2];
      return;
    }
  }
}
