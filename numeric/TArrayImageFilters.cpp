// TArray: the filters of images in real and Fourier space — kernel filters that keep
// imaginary parts, the Sobel magnitude, the weighted smoothing, element-wise rounding,
// factorial and inversion, the spherical Bessel patterns, windows, circular and
// annular masks and the weights of the Fourier-space filters.
//
// The kernel loops run the wrapped borders through a modulo and the interior without
// one, so the interior vectorises; each element's sum is formed in the same order
// either way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/Numerics.h"
#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"

namespace {
inline int Wrap(int v, int n) {
  int r = v % n;
  return r < 0 ? r + n : r;
}

bool Usable(const TArray& a) { return a.data && a.count > 0 && a.width > 0 && a.height > 0; }

// out(i, j) = sum over k, l of K[k][l] * src((i + k - R/2) mod H, (j + l - C/2) mod W),
// src and out with element stride `per` (the real parts of a complex array).
template <int per>
void KernelSums(const TKernel& kernel, const float* src, int W, int H, float* out) {
  const int R = kernel.rows, C = kernel.columns;
  const int half = C / 2;
  // Columns j whose taps j + l - half all lie inside 0..W-1.
  const int lo = std::min(half, W), hi = std::max(lo, W - (C - 1 - half));
  std::vector<float> row(static_cast<size_t>(W));
  for (int i = 0; i < H; ++i) {
    std::fill(row.begin(), row.end(), 0.0f);
    float* acc = row.data();
    for (int k = 0; k < R; ++k) {
      const float* s = src + static_cast<long>(Wrap(i + k - R / 2, H)) * W * per;
      for (int l = 0; l < C; ++l) {
        const float w = kernel.kernel[k][l];
        const int shift = l - half;
        for (int j = 0; j < lo; ++j) acc[j] += w * s[static_cast<long>(Wrap(j + shift, W)) * per];
        for (int j = lo; j < hi; ++j) acc[j] += w * s[static_cast<long>(j + shift) * per];
        for (int j = hi; j < W; ++j) acc[j] += w * s[static_cast<long>(Wrap(j + shift, W)) * per];
      }
    }
    float* o = out + static_cast<long>(i) * W * per;
    for (int j = 0; j < W; ++j) o[static_cast<long>(j) * per] = acc[j];
  }
}

// Exact n! rounded once to float; infinity past the largest float.
float ExactFactorial(int n) {
  if (n <= 0) return 0.0f;
  if (n > 34) return std::numeric_limits<float>::infinity();  // 35! > FLT_MAX
  unsigned __int128 f = 1;
  for (int i = 2; i <= n; ++i) f *= static_cast<unsigned>(i);
  return static_cast<float>(f);
}

// Signed frequency of storage index x along an axis of n elements (zero at index 0):
// every index once, odd sizes included.
inline int SignedFrequency(int x, int n) { return x <= n / 2 ? x : x - n; }

// Offset of storage index x from a mask's origin (see CircularMask).
inline int MaskOffset(int x, int n, bool reciprocal) {
  if (reciprocal) return x > n / 2 ? x - n : x;
  return x - n / 2;
}

template <class F>
void WeighElements(TArray& a, F weightAt) {
  const int per = a.complex ? 2 : 1;
  for (int y = 0; y < a.height; ++y) {
    float* row = a.data + static_cast<long>(y) * a.width * per;
    for (int x = 0; x < a.width; ++x) {
      const float w = weightAt(x, y);
      if (w == 1.0f) continue;
      float* e = row + static_cast<long>(x) * per;
      for (int p = 0; p < per; ++p) e[p] = w == 0.0f ? 0.0f : e[p] * w;
    }
  }
}

inline float Cos2(double angle) {
  const double c = std::cos(angle);
  return static_cast<float>(c * c);
}
}  // namespace

// ---- kernels ----------------------------------------------------------------------------

void TArray::FilterRealParts(const TKernel& kernel) {
  if (!Usable(*this) || kernel.rows <= 0 || kernel.columns <= 0) return;
  std::vector<float> copy(data, data + FloatCount());
  if (complex)
    KernelSums<2>(kernel, copy.data(), width, height, data);  // imaginary parts untouched
  else
    KernelSums<1>(kernel, copy.data(), width, height, data);
}

TArray FilteredRealParts(const TArray& source, const TKernel& kernel) {
  TArray result(source);
  if (!Usable(source) || kernel.rows <= 0 || kernel.columns <= 0) return result;
  if (source.complex)
    KernelSums<2>(kernel, source.data, source.width, source.height, result.data);
  else
    KernelSums<1>(kernel, source.data, source.width, source.height, result.data);
  result.MarkStatisticsChanged();
  return result;
}

namespace {
// sqrt(Gx^2 + Gy^2) with Gx rows (-1 0 1)(-2 0 2)(-1 0 1), Gy its transpose, periodic.
template <int per>
void SobelRows(const float* src, int W, int H, float* out) {
  std::vector<float> gx(static_cast<size_t>(W)), gy(static_cast<size_t>(W));
  for (int i = 0; i < H; ++i) {
    const float* up = src + static_cast<long>(Wrap(i - 1, H)) * W * per;
    const float* mid = src + static_cast<long>(i) * W * per;
    const float* dn = src + static_cast<long>(Wrap(i + 1, H)) * W * per;
    auto at = [&](const float* r, int j) { return r[static_cast<long>(j) * per]; };
    auto one = [&](int j, int jl, int jr) {
      gx[j] = (at(up, jr) - at(up, jl)) + 2.0f * (at(mid, jr) - at(mid, jl)) + (at(dn, jr) - at(dn, jl));
      gy[j] = (at(dn, jl) - at(up, jl)) + 2.0f * (at(dn, j) - at(up, j)) + (at(dn, jr) - at(up, jr));
    };
    if (W == 1) {
      one(0, 0, 0);
    } else {
      one(0, W - 1, 1);
      for (int j = 1; j < W - 1; ++j) {
        gx[j] = (at(up, j + 1) - at(up, j - 1)) + 2.0f * (at(mid, j + 1) - at(mid, j - 1)) +
                (at(dn, j + 1) - at(dn, j - 1));
        gy[j] = (at(dn, j - 1) - at(up, j - 1)) + 2.0f * (at(dn, j) - at(up, j)) + (at(dn, j + 1) - at(up, j + 1));
      }
      one(W - 1, W - 2, 0);
    }
    float* o = out + static_cast<long>(i) * W * per;
    for (int j = 0; j < W; ++j) {
      o[static_cast<long>(j) * per] = std::sqrt(gx[j] * gx[j] + gy[j] * gy[j]);
      if (per == 2) o[2L * j + 1] = 0.0f;
    }
  }
}
}  // namespace

void TArray::SobelMagnitude() {
  if (!Usable(*this)) return;
  std::vector<float> copy(data, data + FloatCount());
  if (complex)
    SobelRows<2>(copy.data(), width, height, data);
  else
    SobelRows<1>(copy.data(), width, height, data);
}

// ---- weighted smoothing ------------------------------------------------------------------

namespace {
template <int per>
void SmoothInto(const float* s, int W, int H, float* d) {
  auto idx = [W](int y, int x, int p) { return (static_cast<long>(y) * W + x) * per + p; };
  // Any element: the neighbours that lie inside.
  auto edge = [&](int y, int x) {
    for (int p = 0; p < per; ++p) {
      float sum = 0.0f;
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = y + dy, xx = x + dx;
          if ((dx == 0 && dy == 0) || yy < 0 || yy >= H || xx < 0 || xx >= W) continue;
          sum += s[idx(yy, xx, p)];
          ++n;
        }
      d[idx(y, x, p)] = (2.0f * s[idx(y, x, p)] + sum) / static_cast<float>(n + 2);
    }
  };
  for (int y = 0; y < H; ++y) {
    if (y == 0 || y == H - 1 || W < 3) {
      for (int x = 0; x < W; ++x) edge(y, x);
      continue;
    }
    edge(y, 0);
    const float* u = s + static_cast<long>(y - 1) * W * per;
    const float* m = s + static_cast<long>(y) * W * per;
    const float* b = s + static_cast<long>(y + 1) * W * per;
    float* o = d + static_cast<long>(y) * W * per;
    for (long x = 1; x < W - 1; ++x)
      for (int p = 0; p < per; ++p) {
        const long l = (x - 1) * per + p, c = x * per + p, r = (x + 1) * per + p;
        const float sum = u[l] + u[c] + u[r] + m[l] + m[r] + b[l] + b[c] + b[r];
        o[c] = (2.0f * m[c] + sum) / 10.0f;
      }
    edge(y, W - 1);
  }
}
}  // namespace

void TArray::WeightedSmooth() {
  if (!Usable(*this)) return;
  float* fresh = NewBuffer(static_cast<std::size_t>(FloatCount()));
  if (complex)
    SmoothInto<2>(data, width, height, fresh);
  else
    SmoothInto<1>(data, width, height, fresh);
  if (!TakeBuffer(fresh, FloatCount())) return;
  MarkStatisticsChanged();
}

// ---- element-wise ------------------------------------------------------------------------

void TArray::Invert() {
  if (!data) return;
  const long n = FloatCount();
  for (long i = 0; i < n; ++i) data[i] = 0.0f - data[i];
}

void TArray::Negate() {
  if (!data) return;
  const long n = FloatCount();
  for (long i = 0; i < n; ++i) data[i] = -data[i];
}

void TArray::Inverse() {
  if (!data) return;
  if (!complex) {
    for (long i = 0; i < count; ++i) data[i] = 1.0f / data[i];
    return;
  }
  for (long i = 0; i < count; ++i) {
    const float re = data[2 * i], im = data[2 * i + 1];
    const float m = re * re + im * im;
    data[2 * i] = re / m;
    data[2 * i + 1] = -im / m;
  }
}

void TArray::RoundElements() {
  if (!data || complex) return;
  // From 2^23 on every float is a whole number: kept as it is, where rounding through
  // an int would clamp it.
  for (long i = 0; i < count; ++i)
    if (std::fabs(data[i]) < 8388608.0f) data[i] = static_cast<float>(inear(data[i]));
}

void TArray::TruncateElements() {
  if (!data || complex) return;
  for (long i = 0; i < count; ++i) data[i] = std::trunc(data[i]);
}

void TArray::FactorialElements() {
  if (!data || complex) return;
  for (long i = 0; i < count; ++i) data[i] = ExactFactorial(inear(data[i]));
}

float FactorialOf(int n) { return ExactFactorial(n); }

// ---- spherical Bessel functions ---------------------------------------------------------

double SphericalBesselJ(int order, double x) {
  if (x == 0.0) return order == 0 ? 1.0 : 0.0;
  const double s = std::sin(x), c = std::cos(x);
  switch (order) {
    case 0:
      return s / x;
    case 1:
      return s / (x * x) - c / x;
    case 2:
      return (3.0 / (x * x) - 1.0) * s / x - 3.0 * c / (x * x);
    case 3:
      return (15.0 / (x * x * x) - 6.0 / x) * s / x - (15.0 / (x * x) - 1.0) * c / x;
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

double SphericalBesselY(int order, double x) {
  const double s = std::sin(x), c = std::cos(x);
  switch (order) {
    case 0:
      return -c / x;
    case 1:
      return -c / (x * x) - s / x;
    case 2:
      return (1.0 - 3.0 / (x * x)) * c / x - 3.0 * s / (x * x);
    case 3:
      return (6.0 / x - 15.0 / (x * x * x)) * c / x - (15.0 / (x * x) - 1.0) * s / x;
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

bool TArray::SphericalBesselPattern(bool secondKind, int order, float x0, float x1) {
  if (order < 0 || order > 3 || !Usable(*this)) return false;
  const int w = width, h = height;
  const float d = (x1 - x0) / static_cast<float>(w);
  const int per = complex ? 2 : 1;
  for (int i = 0; i < h; ++i) {
    const float dy = static_cast<float>(i - h / 2) * d;
    for (int j = 0; j < w; ++j) {
      const float dx = static_cast<float>(j - w / 2) * d;
      const float x = std::sqrt(dx * dx + dy * dy) + x0;
      const double v = secondKind ? SphericalBesselY(order, x) : SphericalBesselJ(order, x);
      data[(static_cast<long>(i) * w + j) * per] = static_cast<float>(v);
    }
  }
  MarkStatisticsChanged();
  return true;
}

// ---- windows and masks ------------------------------------------------------------------

bool TArray::MultiplyWindow(int type) {
  if (!Usable(*this) || (type != 0 && type != 1)) return false;
  const int w = width, h = height;
  std::vector<float> fx(static_cast<size_t>(w)), fy(static_cast<size_t>(h));
  if (type == 0) {
    const float pi = static_cast<float>(2.0 * std::asin(1.0));
    // An axis of one element is not tapered (sin(x pi/(n-1)) has no value there).
    for (int x = 0; x < w; ++x) fx[x] = w > 1 ? std::sin(static_cast<float>(x) * pi / static_cast<float>(w - 1)) : 1.0f;
    for (int y = 0; y < h; ++y) fy[y] = h > 1 ? std::sin(static_cast<float>(y) * pi / static_cast<float>(h - 1)) : 1.0f;
    WeighElements(*this, [&](int x, int y) { return fx[x] * fy[y]; });
  } else {
    const float twoPi = static_cast<float>(TwoPi);
    for (int x = 0; x < w; ++x) fx[x] = 1.0f - std::cos(twoPi * static_cast<float>(x) / static_cast<float>(w));
    for (int y = 0; y < h; ++y) fy[y] = 1.0f - std::cos(twoPi * static_cast<float>(y) / static_cast<float>(h));
    WeighElements(*this, [&](int x, int y) { return static_cast<float>(double(fx[x]) * 0.25 * double(fy[y])); });
  }
  return true;
}

void TArray::CircularMask(float radius, float edge) {
  if (!Usable(*this)) return;
  const bool reciprocal = storageMode == kReciprocalSpaceStorage;
  const double R = radius, E = edge, inner = R * R, outer = (R + E) * (R + E);
  WeighElements(*this, [&](int x, int y) {
    const int ox = MaskOffset(x, width, reciprocal), oy = MaskOffset(y, height, reciprocal);
    const double r2 = static_cast<float>(ox * ox + oy * oy);
    if (r2 <= inner) return 1.0f;
    if (r2 > outer) return 0.0f;
    return Cos2((std::sqrt(r2) - R) * Pi / (2.0 * E));
  });
}

void TArray::AnnularMask(int r1, int r2, int edge, bool invert) {
  if (!Usable(*this)) return;
  const bool reciprocal = storageMode == kReciprocalSpaceStorage;
  const double a = double(r1) * r1, b = double(r2) * r2;
  const int inside = std::max(r1 - edge, 0);
  const double c = edge == 0 ? a : double(inside) * inside;
  const double d = r2 + edge >= width ? double(width - 1) * (width - 1) : double(r2 + edge) * (r2 + edge);
  // Quarter period across the band: the weight falls from 1 at the ring to 0 at its
  // far end (the edge-0 bands are empty).
  const double k = edge != 0 ? Pi / (2.0 * edge) : 0.0;
  WeighElements(*this, [&](int x, int y) {
    const int ox = MaskOffset(x, width, reciprocal), oy = MaskOffset(y, height, reciprocal);
    const double r2sq = static_cast<float>(ox * ox + oy * oy);
    if (!invert) {
      if (r2sq > d || r2sq < c) return 0.0f;
      if (r2sq > b) return Cos2((std::sqrt(r2sq) - r2) * k);
      if (r2sq < a) return Cos2((r1 - std::sqrt(r2sq)) * k);
      return 1.0f;
    }
    if (r2sq > a && r2sq < b) return 0.0f;
    if (r2sq > b && r2sq < d) return 1.0f - Cos2((std::sqrt(r2sq) - r2) * k);
    if (r2sq > c && r2sq < a) return 1.0f - Cos2((r1 - std::sqrt(r2sq)) * k);
    return 1.0f;
  });
}

// ---- Fourier-space weights --------------------------------------------------------------

namespace {
// A spectrum of w x h frequencies held as `columns` columns of complex (or real, per
// 1) elements per row, rows `stride` elements apart; element (x, y) has the signed
// frequency (x or x - w, y or y - h).
struct Spectrum {
  float* data;
  int per, columns, stride, w, h;
};

template <class F>
void WeighSpectrum(const Spectrum& s, F weightAt) {
  for (int y = 0; y < s.h; ++y) {
    float* row = s.data + static_cast<long>(y) * s.stride * s.per;
    for (int x = 0; x < s.columns; ++x) {
      const float w = weightAt(x, y);
      if (w == 1.0f) continue;
      float* e = row + static_cast<long>(x) * s.per;
      for (int p = 0; p < s.per; ++p) e[p] = w == 0.0f ? 0.0f : e[p] * w;
    }
  }
}

// Multiplies by the filter's weights, each times `scale`.
bool WeighFrequencies(const Spectrum& s, TArray::FrequencyFilterKind kind, double p1, double p2, double sx,
                      double sy, double scale) {
  const int w = s.w, h = s.h;
  std::vector<double> tx(static_cast<size_t>(s.columns)), ty(static_cast<size_t>(h));
  for (int x = 0; x < s.columns; ++x) {
    const double f = SignedFrequency(x, w) * sx;
    tx[x] = f * f;
  }
  for (int y = 0; y < h; ++y) {
    const double f = SignedFrequency(y, h) * sy;
    ty[y] = f * f;
  }
  const auto scaled = [scale](double v) { return static_cast<float>(v * scale); };
  if (kind == TArray::kGaussianLowPass || kind == TArray::kGaussianHighPass) {
    // exp(-t/s^2) = exp(-tx/s^2) exp(-ty/s^2): two short tables instead of one
    // exponential per element.
    const double s2 = p1 * p1;
    std::vector<double> ex(static_cast<size_t>(s.columns)), ey(static_cast<size_t>(h));
    for (int x = 0; x < s.columns; ++x) ex[x] = std::exp(-tx[x] / s2);
    for (int y = 0; y < h; ++y) ey[y] = std::exp(-ty[y] / s2);
    const bool high = kind == TArray::kGaussianHighPass;
    std::vector<float> wrow(static_cast<size_t>(s.columns) * s.per);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < s.columns; ++x) {
        const double g = ex[x] * ey[y];
        const float v = scaled(high ? 1.0 - g : g);
        for (int p = 0; p < s.per; ++p) wrow[static_cast<size_t>(x) * s.per + p] = v;
      }
      float* row = s.data + static_cast<long>(y) * s.stride * s.per;
      const long n = static_cast<long>(s.columns) * s.per;
      for (long i = 0; i < n; ++i) row[i] *= wrow[i];
    }
    return true;
  }
  const double R = p1;
  const float one = scaled(1.0);
  switch (kind) {
    case TArray::kAnnularLowPass: {
      const double W = p2;  // band width in frequency units; 0 for a hard edge
      const double outer = (R + W) * (R + W);
      WeighSpectrum(s, [&](int x, int y) {
        const double t = tx[x] + ty[y];
        if (W == 0.0) return t > R * R ? 0.0f : one;
        if (t > outer) return 0.0f;
        if (t > R * R) return scaled(Cos2((std::sqrt(t) - R) * Pi / (2.0 * W)));
        return one;
      });
      return true;
    }
    case TArray::kAnnularHighPass: {
      const double W = p2;
      const double inner = R - W > 0.0 ? (R - W) * (R - W) : 0.0;
      WeighSpectrum(s, [&](int x, int y) {
        const double t = tx[x] + ty[y];
        if (W == 0.0) return t < R * R ? 0.0f : one;
        if (t < inner) return 0.0f;
        if (t < R * R) return scaled(Cos2((R - std::sqrt(t)) * Pi / (2.0 * W)));
        return one;
      });
      return true;
    }
    case TArray::kAnnularBandPass: {
      const double lo = p1 * p1, hi = p2 * p2;
      WeighSpectrum(s, [&](int x, int y) {
        const double t = tx[x] + ty[y];
        return t < lo || t > hi ? 0.0f : one;
      });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool TArray::FrequencyFilter(FrequencyFilterKind kind, double p1, double p2, double sx, double sy) {
  if (!Usable(*this) || width < 2 || height < 2) return false;
  const Spectrum s{data, complex ? 2 : 1, width, width, width, height};
  return WeighFrequencies(s, kind, p1, p2, sx, sy, 1.0);
}

bool TArray::FrequencyFilterReal(FrequencyFilterKind kind, double p1, double p2, double sx, double sy,
                                 bool keepOrigin) {
  if (!Usable(*this) || complex || width < 2 || height < 2) return false;
  const int w = width, h = height, columns = w / 2 + 1;
  float* half = NewBuffer(2 * static_cast<std::size_t>(h) * columns);
  auto* c = reinterpret_cast<fftwf_complex*>(half);
  // The transform's shared plans: a large shape that wisdom does not know yet runs
  // on estimated ones, its measured plans made on the planning thread for next time,
  // so no filter waits seconds for measuring.
  const fftwf_plan inverse = AcquireComplexToRealPlan(w, h, c, data);
  if (!inverse || !RealToHalfSpectrum(data, w, h, half)) {
    ReleasePlan(inverse);
    DeleteBuffer(half);
    return false;
  }
  const float origin[2] = {half[0], half[1]};
  // The inverse's 1/(w h) rides on the weights.
  const double scale = 1.0 / (static_cast<double>(w) * h);
  const Spectrum s{half, 2, columns, columns, w, h};
  const bool done = WeighFrequencies(s, kind, p1, p2, sx, sy, scale);
  if (keepOrigin) {
    half[0] = static_cast<float>(origin[0] * scale);
    half[1] = static_cast<float>(origin[1] * scale);
  }
  if (done) fftwf_execute_dft_c2r(inverse, c, data);
  ReleasePlan(inverse);
  DeleteBuffer(half);
  storageMode = kRealSpaceStorage;
  return done;
}
