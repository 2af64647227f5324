// TArray: power spectra, normalised correlation, windows, rectangle copies, polar
// sums and bad-pixel replacement for the image's Fourier and two-image operations.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/Numerics.h"
#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"

namespace {
// Owns a buffer from NewBuffer and hands it to DeleteBuffer on scope exit, so a throw or an early
// return cannot leak it.
struct BufferGuard {
  float* p;
  ~BufferGuard() { TArray::DeleteBuffer(p); }
  // Gives ownership to the caller; p is cleared first because the destructor would otherwise
  // delete a buffer that now belongs to someone else.
  float* release() {
    float* r = p;
    p = nullptr;
    return r;
  }
};
}  // namespace

// The real input goes through the half-spectrum transform; each intensity is written
// straight to its shifted place and to its mirror, so neither the other half nor a
// shifted complex copy is ever built. Both buffers are taken before anything changes:
// out of memory throws with the array intact.
void TArray::CentredPowerSpectrum() {
  if (count <= 0 || !data) return;
  const int W = width, H = height, hw = W / 2, hh = H / 2;
  BufferGuard out{NewBuffer(static_cast<std::size_t>(count))};
  // Column (u + W/2) mod W without a division, valid for 0 <= u < W. For W = 5, u = 0 goes to
  // column 2 and u = 3 to column 0.
  auto column = [&](int u) { return u + hw >= W ? u + hw - W : u + hw; };
  bool done = false;
  if (!complex) {
    // The compact half: rows of W/2 + 1 elements.
    const long halfRow = 2L * (hw + 1);
    BufferGuard spectrum{NewBuffer(static_cast<std::size_t>(halfRow) * H)};
    if (RealToHalfSpectrum(data, W, H, spectrum.p)) {
      for (int v = 0; v < H; ++v) {
        // Row of frequency -v. The outer modulo keeps v = 0 on itself instead of giving H; for H =
        // 4, v = 1 pairs with 3.
        const int mv = (H - v) % H;
        float* row = out.p + static_cast<long>((v + hh) % H) * W;
        float* mirror = out.p + static_cast<long>((mv + hh) % H) * W;
        const float* s = spectrum.p + halfRow * v;
        for (int u = 0; u <= hw && u < W; ++u) {
          const float p = s[2 * u] * s[2 * u] + s[2 * u + 1] * s[2 * u + 1];
          row[column(u)] = p;
          // A real image has equal intensity at (u, v) and (-u, -v), which fills the columns the
          // half spectrum lacks. Column 0 and, for even W, column W/2 mirror into themselves and
          // are written directly by the loop over v. For W = 4 only u = 1 is mirrored, to 3; for W
          // = 5, u = 1 and 2 go to 4 and 3.
          if (u > 0 && 2 * u < W) mirror[column(W - u)] = p;
        }
      }
      done = true;
    }
  }
  // Reached for a complex array or when the half transform was not available. FFT() works on the
  // array itself, and its full spectrum is then read as interleaved pairs with no mirroring
  // needed.
  if (!done) {
    FFT();
    for (int v = 0; v < H; ++v) {
      float* row = out.p + static_cast<long>((v + hh) % H) * W;
      const float* s = data + 2L * v * W;
      for (int u = 0; u < W; ++u) row[column(u)] = s[2 * u] * s[2 * u] + s[2 * u + 1] * s[2 * u + 1];
    }
  }
  // The flags below change only once the new buffer is in place, since they must describe what
  // data holds: one float per element, origin in the centre.
  if (!TakeBuffer(out.release(), count)) return;
  complex = false;
  storageMode = kRealSpaceStorage;
  MarkStatisticsChanged();
}

void TArray::SineWindow() {
  // Scales the deviation from the mean, not the value, so the border fades to the mean instead of
  // to 0.
  if (count <= 0 || !data) return;
  const float pi = 2.0f * std::asin(1.0f);
  // A single row or column is windowed along the other direction only.
  auto weights = [pi](int n) {
    std::unique_ptr<float[]> w(new float[static_cast<std::size_t>(n)]);
    // Half a sine period from edge to edge: n = 5 gives about 0, 0.71, 1, 0.71, 0. The test for n
    // > 1 also avoids dividing by n - 1 = 0.
    for (int i = 0; i < n; ++i) w[i] = n > 1 ? std::sin(float(i) * pi / float(n - 1)) : 1.0f;
    return w;
  };
  const auto wx = weights(width), wy = weights(height);
  if (complex) {
    // Taken before the loop, which overwrites the values it is formed from. Real and imaginary
    // parts each fade to their own mean.
    const Cmplx m = CMean();
    for (int y = 0; y < height; ++y) {
      float* row = data + 2L * y * width;
      for (int x = 0; x < width; ++x) {
        const float f = wx[x] * wy[y];
        row[2 * x] = (row[2 * x] - m.re) * f + m.re;
        row[2 * x + 1] = (row[2 * x + 1] - m.im) * f + m.im;
      }
    }
  } else {
    // Mean() may answer from its cached value, so that value must be up to date when the window is
    // applied.
    const float m = static_cast<float>(Mean());
    for (int y = 0; y < height; ++y) {
      float* row = data + static_cast<long>(y) * width;
      for (int x = 0; x < width; ++x) row[x] = (row[x] - m) * (wx[x] * wy[y]) + m;
    }
  }
  MarkStatisticsChanged();
}

// Copies the half-open rectangle (right and bottom excluded) to (left, top), scaled by factor.
// Nothing is clipped: a rectangle that does not fit entirely in both arrays returns false before
// anything is written.
bool TArray::CopyRect(const TArray& source, const TRect& rect, int left, int top, float factor) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // Rows are copied as raw floats, so both arrays must be of the same kind.
  if (!data || !source.data || complex != source.complex || w <= 0 || h <= 0) return false;
  if (rect.left < 0 || rect.top < 0 || rect.right > source.width || rect.bottom > source.height) return false;
  if (left < 0 || top < 0 || left + w > width || top + h > height) return false;
  const int per = complex ? 2 : 1;
  for (int j = 0; j < h; ++j) {
    float* to = data + (static_cast<long>(top + j) * width + left) * per;
    // memcpy needs ranges that do not overlap, which matters if source is this same array.
    std::memcpy(to, source.data + (static_cast<long>(rect.top + j) * source.width + rect.left) * per,
                sizeof(float) * static_cast<std::size_t>(w) * per);
    if (factor != 1.0f)
      for (int i = 0; i < w * per; ++i) to[i] *= factor;
  }
  MarkStatisticsChanged();
  return true;
}

// Resamples into angle rows and radius columns by adding each element's value, or its modulus if
// complex, to one bin. The bins hold sums, not means, so larger radii collect more elements.
TArray TArray::PolarSums(int angles, bool halfPlane) const {
  const int w = width, h = height, hw = w / 2, hh = h / 2;
  TArray out(hw, angles, kRealArray, nullptr);
  if (angles <= 0 || hw <= 0 || !data) return out;
  const double step = (halfPlane ? Pi : 2.0 * Pi) / angles;
  // Shifts the lowest atan2 angle to 0. With four angles over the full plane the step is pi/2, and
  // the point (1, 0) gives (0 + pi) / (pi/2) = row 2.
  const double turn = halfPlane ? Pi / 2.0 : Pi;
  // The half plane takes x >= 0 only; for w = 8 that is 0 to 3, against -4 to 3 for the full
  // plane.
  const int x0 = halfPlane ? 0 : -hw, x1 = halfPlane ? hw - 1 : w - hw - 1;
  const bool wrapped = storageMode == kReciprocalSpaceStorage;
  for (int y = -hh; y <= h - hh - 1; ++y) {
    // In reciprocal storage the origin is element 0 and negative coordinates count back from the
    // end; otherwise it is in the centre. For h = 8, y = -1 is row 7 or row 3.
    const int row = wrapped ? (y < 0 ? y + h : y) : y + hh;
    for (int x = x0; x <= x1; ++x) {
      const int col = wrapped ? (x < 0 ? x + w : x) : x + hw;
      const long i = static_cast<long>(row) * w + col;
      const float v = complex ? std::sqrt(data[2 * i] * data[2 * i] + data[2 * i + 1] * data[2 * i + 1]) : data[i];
      const int a = static_cast<int>((std::atan2(double(y), double(x)) + turn) / step);
      const int r = static_cast<int>(std::sqrt(double(x) * x + double(y) * y));
      // Elements whose bin lies outside the result are left out. With w = 8, the point (3, 3) has
      // radius 4.24, truncated to 4, and hw is 4.
      if (a >= 0 && a < angles && r < hw) out.data[static_cast<long>(a) * hw + r] += v;
    }
  }
  return out;
}

// Replaces values above threshold or below 0 with the mean of good values nearby, and returns how
// many were replaced. It works in place in row order, so values already replaced can serve later
// ones. For a complex array only the real parts are tested and changed.
int TArray::RemoveDefects(float threshold, float fallback) {
  if (count <= 0 || !data) return 0;
  const int per = complex ? 2 : 1, W = width, H = height;
  auto at = [&](int x, int y) -> float& { return data[(static_cast<long>(y) * W + x) * per]; };
  // Strictly below threshold: a value equal to it is not replaced, but does not help to repair
  // others either.
  auto valid = [threshold](float u) { return u < threshold && u >= 0.0f; };
  int replaced = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float v = at(x, y);
      // NaN fails both comparisons and is therefore left as it is.
      if (!(v > threshold || v < 0.0f)) continue;
      double sum = 0.0;
      int n = 0;
      // Looks at the four elements at distance s along the row and column, widening until two good
      // values are found. Once s passes all the edges nothing is inside and the search ends, so a
      // wholly bad array cannot loop forever.
      for (int s = 1;; ++s) {
        bool inside = false;
        auto look = [&](int px, int py) {
          if (px < 0 || py < 0 || px >= W || py >= H) return;
          inside = true;
          const float u = at(px, py);
          if (valid(u)) sum += u, ++n;
        };
        look(x - s, y);
        look(x + s, y);
        look(x, y - s);
        look(x, y + s);
        if (n >= 2 || !inside) break;
      }
      // A single good value is used alone if the whole cross offers no second one.
      at(x, y) = n > 0 ? static_cast<float>(sum / n) : fallback;
      ++replaced;
    }
  if (replaced) MarkStatisticsChanged();
  return replaced;
}

// Works on copies because the transforms are done in place. Both arrays must have the same size,
// since one index runs through both spectra.
TArray NormalisedCorrelation(const TArray& a, const TArray& b) {
  TArray x(a), y(b);
  // The lengths belong to the images, so they are taken before FFT() replaces the values.
  const double nx = x.VectorLength(), ny = y.VectorLength();
  x.FFT();
  y.FFT();
  // A zero image correlates to zero everywhere rather than to 0/0.
  const float s = nx > 0.0 && ny > 0.0 ? static_cast<float>(1.0 / (nx * ny)) : 0.0f;
  const float* p = x.data;
  float* q = y.data;
  for (long i = 0; i < y.count; ++i) {
    const float xr = p[2 * i], xi = p[2 * i + 1], yr = q[2 * i], yi = q[2 * i + 1];
    // conj(A) * B, the transform of the sum over j of a(j) * b(j + s): a peak at s means that b is
    // a moved by s.
    q[2 * i] = (xr * yr + xi * yi) * s;
    q[2 * i + 1] = (xr * yi - xi * yr) * s;
  }
  y.IFFTW(false, true);
  y.MarkStatisticsChanged();
  return y;
}

// Direct sums for cyclic shifts along the rows: entry s adds a(j, k) * b((s + j) mod rows, k) over
// the columns from firstColumn up to, but not including, endColumn. Nothing is normalised.
// Unsuitable inputs give zeros, one per row of b.
std::vector<double> CyclicRowCorrelation(const TArray& a, const TArray& b, int firstColumn, int endColumn) {
  const int rows = b.height;
  std::vector<double> sums(static_cast<std::size_t>(rows > 0 ? rows : 0), 0.0);
  if (a.complex || b.complex || !a.data || !b.data || a.height != rows) return sums;
  if (firstColumn < 0) firstColumn = 0;
  if (endColumn > a.width) endColumn = a.width;
  if (endColumn > b.width) endColumn = b.width;
  for (int s = 0; s < rows; ++s) {
    double total = 0.0;
    for (int j = 0; j < rows; ++j) {
      const float* pa = a.data + static_cast<long>(j) * a.width;
      // With 4 rows, s = 3 and j = 2 meet row 5 mod 4 = 1 of b.
      const float* pb = b.data + static_cast<long>((s + j) % rows) * b.width;
      for (int k = firstColumn; k < endColumn; ++k) total += double(pa[k]) * double(pb[k]);
    }
    sums[static_cast<std::size_t>(s)] = total;
  }
  return sums;
}

// Real inputs: both half spectra, their product scaled once (the two lengths and the
// inverse's 1/N together), the half-spectrum inverse, and the reordering written
// straight into the result. The inputs are read, never copied.
void CentredNormalisedCorrelation(const TArray& a, const TArray& b, TArray& result) {
  const int W = a.width, H = a.height;
  // An unsuitable result is left untouched. Only the counts are compared, while a's width and
  // height steer the loops, so the caller must pass arrays of one shape.
  if (result.complex || result.count != a.count || b.count != a.count || !result.data) return;
  // Reaches the result through full transforms, for complex inputs or when a plan or half
  // transform cannot be had.
  auto fallback = [&] {
    TArray r = NormalisedCorrelation(a, b);
    r.ConvertStorage(kReciprocalSpaceStorage);
    std::memcpy(result.data, r.data, sizeof(float) * static_cast<std::size_t>(r.count));
  };
  if (a.complex || b.complex || a.count <= 0) {
    fallback();
  } else {
    const std::size_t half = static_cast<std::size_t>(W / 2 + 1) * H;
    BufferGuard fa{TArray::NewBuffer(2 * half)}, fb{TArray::NewBuffer(2 * half)};
    BufferGuard back{TArray::NewBuffer(static_cast<std::size_t>(a.count))};
    auto* cb = reinterpret_cast<fftwf_complex*>(fb.p);
    // FFTW may overwrite its arrays while planning, so the plan is taken before fb receives a
    // spectrum.
    fftwf_plan inverse = AcquireComplexToRealPlan(W, H, cb, back.p);
    if (!inverse || !RealToHalfSpectrum(a.data, W, H, fa.p) || !RealToHalfSpectrum(b.data, W, H, fb.p)) {
      ReleasePlan(inverse);
      fallback();
    } else {
      const double nx = const_cast<TArray&>(a).VectorLength(), ny = const_cast<TArray&>(b).VectorLength();
      // A zero image correlates to zero everywhere rather than to 0/0.
      const float s = nx > 0.0 && ny > 0.0 ? static_cast<float>(1.0 / (nx * ny * double(W) * H)) : 0.0f;
      const float* p = fa.p;
      float* q = fb.p;
      for (std::size_t i = 0; i < half; ++i) {
        const float xr = p[2 * i], xi = p[2 * i + 1], yr = q[2 * i], yi = q[2 * i + 1];
        q[2 * i] = (xr * yr + xi * yi) * s;
        q[2 * i + 1] = (xr * yi - xi * yr) * s;
      }
      // This transform may destroy its input; the spectrum in fb is not needed again.
      fftwf_execute_dft_c2r(inverse, cb, back.p);
      ReleasePlan(inverse);
      // ConvertStorage(kReciprocalSpaceStorage): row k from row (H/2 - k) mod H, column h
      // from column (h - W/2) mod W.
      const int hw = W / 2;
      for (int k = 0; k < H; ++k) {
        // H/2 - k goes negative and % keeps the sign, hence the added H. For H = 4, rows 0 to 3
        // come from 2, 1, 0, 3.
        const float* from = back.p + static_cast<long>(((H / 2 - k) % H + H) % H) * W;
        float* to = result.data + static_cast<long>(k) * W;
        // The last hw columns move to the front, so shift 0 lands in column hw. For W = 5, columns
        // 3, 4 come first, then 0, 1, 2.
        std::memcpy(to, from + (W - hw), sizeof(float) * static_cast<std::size_t>(hw));
        std::memcpy(to + hw, from, sizeof(float) * static_cast<std::size_t>(W - hw));
      }
    }
  }
  result.storageMode = kReciprocalSpaceStorage;
  result.MarkStatisticsChanged();
}
