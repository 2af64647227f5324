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
    FoldLimitLanes(vlo, vhi, lo, hi);
    sum = SumOfLanes(_mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)));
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
  long i = 0;
#if defined(__SSE2__)
  // Four moduli at a time (the same float operations), with four partial sums.
  auto moduli = [d](long j) {
    const __m128 a = _mm_loadu_ps(d + 2 * j), b = _mm_loadu_ps(d + 2 * j + 4);
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
  };
  if (n >= 4) {
    __m128 vlo = _mm_set1_ps(minimum), vhi = _mm_set1_ps(maximum);
    __m128d s0 = _mm_setzero_pd(), s1 = s0;
    for (; i + 4 <= n; i += 4) {
      const __m128 v = moduli(i);
      vlo = _mm_min_ps(v, vlo);  // NaN is passed over, as by the comparisons below
      vhi = _mm_max_ps(v, vhi);
      s0 = _mm_add_pd(s0, _mm_cvtps_pd(v));
      s1 = _mm_add_pd(s1, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
    FoldLimitLanes(vlo, vhi, minimum, maximum);
    sum = SumOfLanes(_mm_add_pd(s0, s1));
  }
#endif
  for (; i < n; ++i) {
    const float v = value(i);
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
    sum += v;
  }
  mean = sum / double(n);
  double squares = 0.0;
  i = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128d m = _mm_set1_pd(mean);
    __m128d q0 = _mm_setzero_pd(), q1 = q0;
    for (; i + 4 <= n; i += 4) {
      const __m128 v = moduli(i);
      // Each deviation rounded to float, squared in float, summed in double.
      const __m128 dv = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(v), m)),
                                      _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), m)));
      const __m128 sq = _mm_mul_ps(dv, dv);
      q0 = _mm_add_pd(q0, _mm_cvtps_pd(sq));
      q1 = _mm_add_pd(q1, _mm_cvtps_pd(_mm_movehl_ps(sq, sq)));
    }
    alignas(16) double t[2];
    _mm_store_pd(t, _mm_add_pd(q0, q1));
    squares = t[0] + t[1];
  }
#endif
  for (; i < n; ++i) {
    const float dv = float(double(value(i)) - mean);
    squares += double(dv * dv);
  }
  deviation = std::sqrt(squares / double(n));
}
