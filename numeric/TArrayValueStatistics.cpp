#include <cmath>
#include <limits>

#include "numeric/TArray.h"

void ValueStatistics(const TArray& a, float& minimum, float& maximum, double& mean, double& deviation) {
  mean = 0.0;
  deviation = 0.0;
  minimum = 1e30f;
  maximum = -1e30f;
  if (!a.data) return;
  const long n = a.count > 0 ? a.count : 0;
  const float* d = a.data;
  const bool c = a.complex;
  auto value = [&](long i) { return c ? std::sqrt(d[2 * i] * d[2 * i] + d[2 * i + 1] * d[2 * i + 1]) : d[i]; };
  double sum = 0.0;
  for (long i = 0; i < n; ++i) {
    const float v = value(i);
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
    sum += v;
  }
  if (n == 0) {
    mean = deviation = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  mean = sum / double(n);
  double squares = 0.0;
  for (long i = 0; i < n; ++i) {
    const float dv = float(double(value(i)) - mean);
    squares += double(dv * dv);
  }
  deviation = std::sqrt(squares / double(n));
}
