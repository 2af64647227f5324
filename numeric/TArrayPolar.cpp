// TArray: polar and log-polar resampling about the centre, azimuthal average and
// normalised autocorrelation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Numerics.h"
#include "numeric/TArray.h"
#include "numeric/TArrayElements.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"

namespace {
using TArrayElements::PhaseRule;

// Replaces the array's buffer by a working array of the same number of floats.
void Install(TArray& a, std::vector<float>& work) {
  std::memcpy(a.data, work.data(), work.size() * sizeof(float));
}

// The polar grid of a w x h array: a row per angular step, a column per radial
// step (of ln r when log is set) out to the largest circle about the centre.
float AngularStep(int h) { return static_cast<float>(TwoPi) / static_cast<float>(h); }
float RadialStep(int w, int h, bool log) {
  if (log) return static_cast<float>(std::log(std::min(w, h) * 0.5)) / static_cast<float>(w);
  return static_cast<float>(std::min(w / 2, h / 2)) / static_cast<float>(w);
}

// Cartesian to polar (logarithmic radius when log is set) of a real array.
void ToPolar(TArray& a, bool log) {
  const int w = a.width, h = a.height;
  const int cx = w / 2, cy = h / 2;
  const float sa = AngularStep(h), sr = RadialStep(w, h, log);
  std::vector<float> work(static_cast<std::size_t>(a.count), 0.0f);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const float x = static_cast<float>(j - cx), y = static_cast<float>(i - cy);
      float rho = std::sqrt(x * x + y * y);
      if (log) rho = (x == 0.0f && y == 0.0f) ? 0.0f : std::log(rho);
      int c = inear(rho / sr);
      if (c == w) c = w - 1;
      if (c > w - 1 || c < 0) continue;  // outside the largest circle (or a bad step)
      float alpha = std::atan2(y, x);
      if (alpha < 0) alpha = static_cast<float>(alpha + TwoPi);
      int r = inear(alpha / sa);
      if (r == h) r = h - 1;
      if (r < 0 || r > h - 1) continue;
      const float v = a.data[static_cast<long>(i) * w + j];
      float& cell = work[static_cast<long>(r) * w + c];
      if (log)
        cell = v;
      else
        cell += v;
    }
  Install(a, work);
}

// Polar to Cartesian of a real array by scattering each polar element.
void ToRect(TArray& a, bool log) {
  const int w = a.width, h = a.height;
  const int cx = w / 2, cy = h / 2;
  const float sa = AngularStep(h), sr = RadialStep(w, h, log);
  std::vector<float> work(static_cast<std::size_t>(a.count), 0.0f);
  for (int i = 0; i < h; ++i) {
    const float theta = static_cast<float>(i) * sa;
    const float s = std::sin(theta), co = std::cos(theta);
    for (int j = 0; j < w; ++j) {
      const float rho = log ? std::exp(static_cast<float>(j) * sr) : static_cast<float>(j) * sr;
      const float x = co * rho + static_cast<float>(cx), y = rho * s + static_cast<float>(cy);
      const int tx = inear(x), ty = inear(y);
      if (tx >= 0 && tx < w && ty >= 0 && ty < h)
        work[static_cast<long>(ty) * w + tx] = a.data[static_cast<long>(i) * w + j];
    }
  }
  Install(a, work);
}
}  // namespace

void TArray::polar() {
  if (count <= 0 || !data) return;
  if (complex) {
    for (long i = 0; i < count; ++i) {
      const float re = data[2 * i], im = data[2 * i + 1];
      data[2 * i] = std::sqrt(re * re + im * im);
      data[2 * i + 1] = PhaseRule(re, im);
    }
    return;
  }
  if (width < 2 || height < 2) return;  // no radial step
  ToPolar(*this, false);
}

void TArray::log_polar() {
  if (count <= 0 || !data) return;
  if (complex) {
    for (long i = 0; i < count; ++i) {
      const float re = data[2 * i], im = data[2 * i + 1];
      data[2 * i] = std::log(std::sqrt(re * re + im * im));
      data[2 * i + 1] = PhaseRule(re, im);
    }
    return;
  }
  if (std::min(width, height) < 3) return;  // no radial step
  ToPolar(*this, true);
}

// A complex element (r, phi) of rect() becomes r (cos phi, sin phi); of log_rect()
// e^r (cos phi, sin phi): the inverses of polar() and log_polar().
void TArray::rect() {
  if (count <= 0 || !data) return;
  if (complex) {
    for (long i = 0; i < count; ++i) {
      const float r = data[2 * i], phi = data[2 * i + 1];
      data[2 * i] = r * std::cos(phi);
      data[2 * i + 1] = r * std::sin(phi);
    }
    return;
  }
  if (width < 2 || height < 2) return;
  ToRect(*this, false);
}

void TArray::log_rect() {
  if (count <= 0 || !data) return;
  if (complex) {
    for (long i = 0; i < count; ++i) {
      const float r = std::exp(data[2 * i]), phi = data[2 * i + 1];
      data[2 * i] = r * std::cos(phi);
      data[2 * i + 1] = r * std::sin(phi);
    }
    return;
  }
  if (std::min(width, height) < 3) return;
  ToRect(*this, true);
}

void TArray::AzimuthalAverage() {
  if (count <= 0 || !data) return;
  const int w = width, h = height;
  const int cx = w / 2, cy = h / 2;
  const int n = std::min(w, h) / 2;
  if (n < 1) {
    vDSP_vclr(data, 1, static_cast<vDSP_Length>(FloatCount()));
    return;
  }
  std::vector<int> counts(n, 0);
  std::vector<float> sumRe(n, 0.0f), sumIm(n, 0.0f);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const int dx = j - cx, dy = i - cy;
      const float rho = std::sqrt(static_cast<float>(dx * dx) + static_cast<float>(dy * dy));
      const int k = static_cast<int>(std::trunc(static_cast<double>(rho) + 0.5));
      if (k >= n) continue;
      const long e = static_cast<long>(i) * w + j;
      if (complex) {
        const float re = data[2 * e], im = data[2 * e + 1];
        if (re * re + im * im > 0) {
          ++counts[k];
          sumRe[k] += re;
          sumIm[k] += im;
        }
      } else if (data[e] > 0) {
        ++counts[k];
        sumRe[k] += data[e];
      }
    }
  for (int k = 0; k < n; ++k)
    if (counts[k] > 0) {
      sumRe[k] /= static_cast<float>(counts[k]);
      sumIm[k] /= static_cast<float>(counts[k]);
    }
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const float fx = static_cast<float>(j - cx), fy = static_cast<float>(i - cy);
      const float rho = std::sqrt(fx * fx + fy * fy);
      const long e = static_cast<long>(i) * w + j;
      float re = 0.0f, im = 0.0f;
      if (!(rho > static_cast<float>(n - 1))) {
        const int k = static_cast<int>(std::trunc(rho));
        const float f = rho - static_cast<float>(k);
        if (k >= n - 1) {
          re = sumRe[n - 1];
          im = sumIm[n - 1];
        } else if (complex) {
          re = sumRe[k] * (1 - f) + sumRe[k + 1] * f;
          im = sumIm[k] * (1 - f) + sumIm[k + 1] * f;
        } else {
          re = static_cast<float>(static_cast<double>(sumRe[k]) * (1.0 - f) + sumRe[k + 1] * f);
        }
      }
      if (complex) {
        data[2 * e] = re;
        data[2 * e + 1] = im;
      } else {
        data[e] = re;
      }
    }
}

void TArray::AutoCorrelation() {
  if (count <= 0 || !data) return;
  const float s = AV_vsumsq(data, FloatCount());
  const double g = 1.0 / std::sqrt(static_cast<double>(s));
  FFT();
  const float gf = static_cast<float>(g);
  vDSP_vsmul(data, 1, &gf, data, 1, static_cast<vDSP_Length>(2L * count));
  AV_vmulvconjugate(data, count, nullptr);
  IFFT(false, true);
  FlipVertical();
}
