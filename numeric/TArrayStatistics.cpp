// TArray: statistics over the whole array or a rectangle, sorting, median, scalar fill.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "numeric/TArray.h"
#include "numeric/TArrayElements.h"
#include "numeric/VectorLib.h"

namespace {
// Starting values for the searches, and also the answers when a region holds no elements.
constexpr float kMinStart = 1e20f;
constexpr float kMaxStart = -1e20f;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows k0 <= k < k1 and columns h0 <= h < h1 of a fractional rectangle.
struct Region {
  int k0, k1, h0, h1;
  bool empty() const { return k0 >= k1 || h0 >= h1; }
  // The empty() test matters for inverted rectangles: extents of -1 and -2 would otherwise
  // multiply to a size of 2.
  long size() const { return empty() ? 0 : static_cast<long>(k1 - k0) * (h1 - h0); }
};

// Turns fractions of the array's size into index bounds; without a rectangle the whole array is
// meant. For a height of 10, top 0.25 and bottom 0.75 give 2.5 and 7.5, truncated to 2 and 7, so
// rows 2 to 6.
Region RegionOf(const TArray& a, const FRect* rect) {
  if (!rect) return {0, a.height, 0, a.width};
  Region r;
  // Clamping keeps a rectangle that reaches beyond the array within it; one lying wholly outside
  // becomes empty.
  r.k0 = std::max(0, static_cast<int>(std::trunc(rect->top * a.height)));
  r.k1 = std::min(a.height, static_cast<int>(std::trunc(rect->bottom * a.height)));
  r.h0 = std::max(0, static_cast<int>(std::trunc(rect->left * a.width)));
  r.h1 = std::min(a.width, static_cast<int>(std::trunc(rect->right * a.width)));
  return r;
}

// Value of element i: the float of a real array, the single-precision modulus of a
// complex one.
inline float ValueAt(const TArray& a, long i) {
  if (!a.complex) return a.data[i];
  const float re = a.data[2 * i], im = a.data[2 * i + 1];
  return std::sqrt(re * re + im * im);
}

using TArrayElements::Parts;

template <class F>
void ForRegion(const TArray& a, const Region& r, F f) {
  // Calls f in row order with the element index, not the float offset; a complex element starts at
  // twice that index.
  if (r.empty() || !a.data) return;
  for (int k = r.k0; k < r.k1; ++k)
    for (int h = r.h0; h < r.h1; ++h) f(static_cast<long>(k) * a.width + h);
}

// The cached members hold kNotComputed until they are filled. A cached NaN differs from it and so
// counts as known, which keeps the NaN of an empty array from being worked out again.
bool Known(double v) { return v != TArray::kNotComputed; }
// max is stored as float, so the marker must be rounded to float as well before the two can
// compare equal.
bool Known(float v) { return v != static_cast<float>(TArray::kNotComputed); }
}  // namespace

// A rectangle's minimum is only returned, while the whole array's is also stored in min. The scan
// is repeated at each call. NaN never compares smaller and is passed over.
float TArray::Min(FRect* rect) {
  if (rect) {
    float m = kMinStart;
    ForRegion(*this, RegionOf(*this, rect), [&](long i) {
      const float v = ValueAt(*this, i);
      if (v < m) m = v;
    });
    return m;
  }
  min = kMinStart;
  if (count <= 0 || !data) return min;
  if (!complex) {
    // Overwrites min outright, so kMinStart plays no part in the real case.
    vDSP_minv(data, 1, &min, static_cast<vDSP_Length>(count));
    return min;
  }
  for (long i = 0; i < count; ++i) {
    const float v = ValueAt(*this, i);
    if (v < min) min = v;
  }
  return min;
}

float TArray::Max(FRect* rect) {
  if (rect) {
    float m = kMaxStart;
    ForRegion(*this, RegionOf(*this, rect), [&](long i) {
      const float v = ValueAt(*this, i);
      if (v > m) m = v;
    });
    return m;
  }
  // The stored value is trusted, so code that changes the data must mark the statistics as changed
  // before asking again.
  if (Known(max)) return max;
  max = kMaxStart;
  if (count <= 0 || !data) return max;
  if (!complex) {
    vDSP_maxv(data, 1, &max, static_cast<vDSP_Length>(count));
    return max;
  }
  for (long i = 0; i < count; ++i) {
    const float v = ValueAt(*this, i);
    if (v > max) max = v;
  }
  return max;
}

double TArray::Mean(FRect* rect) {
  if (rect) {
    const Region r = RegionOf(*this, rect);
    double sum = 0.0;
    ForRegion(*this, r, [&](long i) { sum += ValueAt(*this, i); });
    // A region without elements has no mean and gives NaN; rectangle results are not cached.
    return r.empty() ? kNaN : sum / static_cast<double>(r.size());
  }
  if (Known(mean)) return mean;
  if (count <= 0 || !data) {
    mean = kNaN;
    return mean;
  }
  if (!complex) {
    // The library sums in double but returns a float, so a real array's mean has float precision
    // although it is kept as double. The complex branch below keeps the double quotient.
    float m = 0.0f;
    vDSP_meanv(data, 1, &m, static_cast<vDSP_Length>(count));
    mean = m;
    return mean;
  }
  double sum = 0.0;
  for (long i = 0; i < count; ++i) sum += ValueAt(*this, i);
  mean = sum / static_cast<double>(count);
  return mean;
}

// Population deviation, dividing by n and not n - 1: the values 1 and 3 give 1. Without a
// rectangle, Mean() may fill its own cache on the way.
double TArray::Stdv(FRect* rect) {
  if (!rect && Known(stdv)) return stdv;
  const float mf = static_cast<float>(Mean(rect));
  const Region r = RegionOf(*this, rect);
  double sum = 0.0;
  if (!complex) {
    ForRegion(*this, r, [&](long i) {
      // The difference is rounded to float before it is squared in double; the complex branch
      // subtracts in double instead.
      const double d = static_cast<float>(data[i] - mf);
      sum += d * d;
    });
  } else {
    ForRegion(*this, r, [&](long i) {
      const double d = static_cast<double>(ValueAt(*this, i)) - mf;
      sum += d * d;
    });
  }
  const long n = r.size();
  const double result = n == 0 ? kNaN : std::sqrt(sum / static_cast<double>(n));
  if (!rect) stdv = result;
  return result;
}

// Root of the mean square about 0, not about the mean: 3 and 4 give the root of 12.5, about 3.54.
// It is worked out afresh at each call.
double TArray::RMS(FRect* rect) {
  const Region r = RegionOf(*this, rect);
  double sum = 0.0;
  ForRegion(*this, r, [&](long i) {
    const double v = ValueAt(*this, i);
    sum += v * v;
  });
  const long n = r.size();
  return n == 0 ? kNaN : std::sqrt(sum / static_cast<double>(n));
}

// An empty array sums to 0 instead of NaN. For real data the total passes through a float, so it
// has float precision despite the return type.
double TArray::Sum() {
  if (count <= 0 || !data) return 0.0;
  if (!complex) {
    float s = 0.0f;
    vDSP_sve(data, 1, &s, static_cast<vDSP_Length>(count));
    return s;
  }
  double sum = 0.0;
  for (long i = 0; i < count; ++i) sum += ValueAt(*this, i);
  return sum;
}

// Also reports the column in h and the row in k, either of which may be null. The strict
// comparison keeps the first of equal values in row order; if nothing is below the start, the
// position is (0, 0).
float TArray::Min(short* h, short* k) {
  min = kMinStart;
  int bh = 0, bk = 0;
  if (data)
    for (int kk = 0; kk < height; ++kk)
      for (int hh = 0; hh < width; ++hh) {
        const float v = ValueAt(*this, static_cast<long>(kk) * width + hh);
        if (v < min) {
          min = v;
          bh = hh;
          bk = kk;
        }
      }
  // Positions are narrowed to short, so the array's sides must fit that type.
  if (h) *h = static_cast<short>(bh);
  if (k) *k = static_cast<short>(bk);
  return min;
}

// Does not consult the cached max, because no position is stored with it; the scan refreshes the
// cache instead.
float TArray::Max(short* h, short* k) {
  max = kMaxStart;
  int bh = 0, bk = 0;
  if (data)
    for (int kk = 0; kk < height; ++kk)
      for (int hh = 0; hh < width; ++hh) {
        const float v = ValueAt(*this, static_cast<long>(kk) * width + hh);
        if (v > max) {
          max = v;
          bh = hh;
          bk = kk;
        }
      }
  if (h) *h = static_cast<short>(bh);
  if (k) *k = static_cast<short>(bk);
  return max;
}

// ---- complex statistics (each part on its own) --------------------------------------

Cmplx TArray::CMin(FRect* rect) {
  // The two minima may come from different elements: (1, 5) and (2, 3) give (1, 3).
  double re = kMinStart, im = kMinStart;
  ForRegion(*this, RegionOf(*this, rect), [&](long i) {
    float r, m;
    Parts(*this, i, r, m);
    if (r < re) re = r;
    if (m < im) im = m;
  });
  return {static_cast<float>(re), static_cast<float>(im)};
}

Cmplx TArray::CMax(FRect* rect) {
  double re = kMaxStart, im = kMaxStart;
  ForRegion(*this, RegionOf(*this, rect), [&](long i) {
    float r, m;
    Parts(*this, i, r, m);
    if (r > re) re = r;
    if (m > im) im = m;
  });
  return {static_cast<float>(re), static_cast<float>(im)};
}

Cmplx TArray::CMean(FRect* rect) {
  const Region r = RegionOf(*this, rect);
  double re = 0.0, im = 0.0;
  ForRegion(*this, r, [&](long i) {
    float a, b;
    Parts(*this, i, a, b);
    re += a;
    im += b;
  });
  const long n = r.size();
  // Tested before dividing, so an empty region gives NaN in both parts.
  if (n == 0) return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  return {static_cast<float>(re / n), static_cast<float>(im / n)};
}

Cmplx TArray::CStdv(FRect* rect) {
  const Cmplx mc = CMean(rect);
  const Region r = RegionOf(*this, rect);
  double re = 0.0, im = 0.0;
  ForRegion(*this, r, [&](long i) {
    float a, b;
    Parts(*this, i, a, b);
    // Deviations are taken from the mean already rounded to float, then summed in double.
    const float da = a - mc.re, db = b - mc.im;
    re += da * da;
    im += db * db;
  });
  const long n = r.size();
  if (n == 0) return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  return {static_cast<float>(std::sqrt(re / n)), static_cast<float>(std::sqrt(im / n))};
}

Cmplx TArray::CRMS(FRect* rect) {
  const Region r = RegionOf(*this, rect);
  double re = 0.0, im = 0.0;
  ForRegion(*this, r, [&](long i) {
    float a, b;
    Parts(*this, i, a, b);
    re += a * a;
    im += b * b;
  });
  const long n = r.size();
  if (n == 0) return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  return {static_cast<float>(std::sqrt(re / n)), static_cast<float>(std::sqrt(im / n))};
}

// Unlike the mean and deviations, an empty array gives 0 in both parts.
Cmplx TArray::CSum() {
  double re = 0.0, im = 0.0;
  if (data)
    for (long i = 0; i < count; ++i) {
      float a, b;
      Parts(*this, i, a, b);
      re += a;
      im += b;
    }
  return {static_cast<float>(re), static_cast<float>(im)};
}

// ---- sorting and median -------------------------------------------------------------

void sort(float* values, int n) {
  // Shell sort, ascending and in place. The gaps halve, for n = 10 as 5, 2, 1, and the last pass
  // with gap 1 is a plain insertion sort that completes the order. NaN stops the inner loop
  // because it compares false, so the order is assured only without NaN.
  if (!values || n < 2) return;
  for (int g = n / 2; g >= 1; g /= 2)
    for (int i = g; i < n; ++i)
      for (int j = i - g; j >= 0 && values[j] > values[j + g]; j -= g) std::swap(values[j], values[j + g]);
}

void TArray::Sort() {
  // For a real array only the order changes, so cached minimum, maximum, mean and deviation still
  // hold.
  if (data) sort(data, count);
}

float TArray::Median(bool skipZeros) {
  if (count <= 0 || !data) return std::numeric_limits<float>::quiet_NaN();
  // Sorting a copy leaves the array's own order alone.
  std::vector<float> copy(data, data + count);
  sort(copy.data(), count);
  long z = 0;
  // Skips zeros at the front of the sorted copy, so it takes effect only when no value is
  // negative. For 0, 0, 1, 3, 5, 7, z = 2 and r = 4; the middle pair is 3 and 5, giving 4.
  if (skipZeros)
    while (z < count && copy[z] == 0.0f) ++z;
  const long r = count - z;
  if (r == 0) return 0.0f;  // every value was 0
  if (r % 2 == 1) return copy[z + r / 2];
  return (copy[z + r / 2 - 1] + copy[z + r / 2]) * 0.5f;
}

TArray& TArray::operator=(float value) {
  if (!data || count <= 0) return *this;
  if (complex) {
    // Clearing must come first: it covers both parts, and the fill with stride 2 then sets the
    // real parts alone.
    vDSP_vclr(data, 1, static_cast<vDSP_Length>(2L * count));
    vDSP_vfill(&value, data, 2, static_cast<vDSP_Length>(count));
  } else {
    vDSP_vfill(&value, data, 1, static_cast<vDSP_Length>(count));
  }
  return *this;
}
