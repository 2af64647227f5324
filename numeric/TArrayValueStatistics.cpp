#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric/FloatScan.h"

// Four lanes at a time with eight partial sums: a display refresh scans every
// pixel several times, and one running double sum is a chain of dependent adds.
TFloatRange ScanFloats(const float* d, long n, float lo, float hi) {
  TFloatRange r;
  double sum = 0.0;
  long i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    for (; i + 8 <= n; i += 8) {
      const __m128 a = _mm_loadu_ps(d + i), b = _mm_loadu_ps(d + i + 4);
      // MINPS/MAXPS answer their second operand when either is NaN: NaN is passed over.
      vlo = _mm_min_ps(b, _mm_min_ps(a, vlo));
      vhi = _mm_max_ps(b, _mm_max_ps(a, vhi));
      s0 = _mm_add_pd(s0, _mm_cvtps_pd(a));
      s1 = _mm_add_pd(s1, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
      s2 = _mm_add_pd(s2, _mm_cvtps_pd(b));
      s3 = _mm_add_pd(s3, _mm_cvtps_pd(_mm_movehl_ps(b, b)));
    }
    alignas(16) float l[4], h[4];
    alignas(16) double s[2];
    _mm_store_ps(l, vlo);
    _mm_store_ps(h, vhi);
    _mm_store_pd(s, _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)));
    for (int k = 0; k < 4; ++k) {
      if (l[k] < lo) lo = l[k];
      if (h[k] > hi) hi = h[k];
    }
    sum = s[0] + s[1];
  }
#endif
  for (; i < n; ++i) {
    const float v = d[i];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    sum += v;
  }
  r.min = lo, r.max = hi, r.sum = sum, r.n = n > 0 ? n : 0;
  return r;
}

namespace {
// Sum of the squared deviations from the mean, each deviation rounded to float
// first (the precision the pixels have).
double SquaredDeviations(const float* d, long n, double mean) {
  double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  long i = 0;
  for (; i + 8 <= n; i += 8)
    for (int j = 0; j < 8; ++j) {
      const float dv = float(double(d[i + j]) - mean);
      s[j] += double(dv * dv);
    }
  double total = 0.0;
  for (; i < n; ++i) {
    const float dv = float(double(d[i]) - mean);
    total += double(dv * dv);
  }
  for (double part : s) total += part;
  return total;
}
}  // namespace

void ValueStatistics(const TArray& a, float& minimum, float& maximum, double& mean, double& deviation) {
  mean = 0.0;
  deviation = 0.0;
  minimum = 1e30f;
  maximum = -1e30f;
  if (!a.data) return;
  const long n = a.count > 0 ? a.count : 0;
  if (n == 0) {
    mean = deviation = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const float* d = a.data;
  if (!a.complex) {
    const TFloatRange r = ScanFloats(d, n, minimum, maximum);
    minimum = r.min, maximum = r.max;
    mean = r.sum / double(n);
    deviation = std::sqrt(SquaredDeviations(d, n, mean) / double(n));
    return;
  }
  auto value = [&](long i) { return std::sqrt(d[2 * i] * d[2 * i] + d[2 * i + 1] * d[2 * i + 1]); };
  double sum = 0.0;
  for (long i = 0; i < n; ++i) {
    const float v = value(i);
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
    sum += v;
  }
  mean = sum / double(n);
  double squares = 0.0;
  for (long i = 0; i < n; ++i) {
    const float dv = float(double(value(i)) - mean);
    squares += double(dv * dv);
  }
  deviation = std::sqrt(squares / double(n));
}
