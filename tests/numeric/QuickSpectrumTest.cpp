// The spectrum of real values through estimated one-dimensional plans, against a
// direct DFT in double precision and against the array's own transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "numeric/QuickSpectrum.h"
#include "numeric/TArray.h"

namespace {

std::vector<float> Values(int w, int h, uint32_t seed) {
  std::vector<float> v(static_cast<size_t>(w) * h);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = float(seed >> 8) / float(1 << 24) * 100.0f - 30.0f;
  }
  return v;
}

// X(u, v) = sum of x(h, k) exp(-2 pi i (u h / w + v k / h)), in double.
std::complex<double> Direct(const std::vector<float>& x, int w, int h, int u, int v) {
  std::complex<double> sum = 0.0;
  const double pi = std::acos(-1.0);
  for (int k = 0; k < h; ++k)
    for (int j = 0; j < w; ++j) {
      const double phase = -2.0 * pi * (double(u) * j / w + double(v) * k / h);
      sum += double(x[size_t(k) * w + j]) * std::complex<double>(std::cos(phase), std::sin(phase));
    }
  return sum;
}

double Largest(const std::vector<float>& x) {
  double m = 0.0;
  for (float v : x) m += std::fabs(v);
  return m;  // bounds every element of the transform
}

}  // namespace

TEST(QuickSpectrum, SmallShapesEqualTheDirectTransformEverywhere) {
  // Even and odd widths and heights, a single row and a single column, sizes
  // with blocks of columns left over.
  const int shapes[][2] = {{1, 1}, {2, 1}, {1, 7}, {8, 1}, {5, 3}, {6, 4}, {7, 9}, {16, 16}, {33, 20}, {20, 33}};
  for (const auto& s : shapes) {
    const int w = s[0], h = s[1];
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const std::vector<float> x = Values(w, h, 7u + w * 31u + h);
    const std::vector<float> kept = x;
    std::vector<float> out(2 * x.size(), -1.0f);
    ASSERT_TRUE(QuickRealToFullSpectrum(x.data(), w, h, out.data()));
    EXPECT_EQ(x, kept);  // the input is kept
    const double tolerance = 1e-6 * Largest(x) + 1e-5;
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) {
        const std::complex<double> d = Direct(x, w, h, u, v);
        const size_t i = 2 * (size_t(v) * w + u);
        ASSERT_NEAR(out[i], d.real(), tolerance) << "(" << u << ", " << v << ")";
        ASSERT_NEAR(out[i + 1], d.imag(), tolerance) << "(" << u << ", " << v << ")";
      }
  }
}

TEST(QuickSpectrum, LargeShapesOnTwoThreadsEqualTheArrayTransform) {
  // Large enough for both threads; the array's own transform is another road
  // (its own plans), and a few elements are checked against the direct sum too.
  const int shapes[][2] = {{512, 512}, {640, 480}, {515, 513}};
  for (const auto& s : shapes) {
    const int w = s[0], h = s[1];
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const std::vector<float> x = Values(w, h, 99u + w);
    std::vector<float> out(2 * x.size());
    ASSERT_TRUE(QuickRealToFullSpectrum(x.data(), w, h, out.data()));
    TArray a(w, h, kRealArray, x.data());
    a.FFT();
    ASSERT_TRUE(a.complex);
    const double tolerance = 2e-6 * Largest(x);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], a.data[i], tolerance) << "float " << i;
    const int probes[][2] = {{0, 0}, {1, 0}, {0, 1}, {w / 2, h / 2}, {w - 1, h - 1}, {w / 3, 2 * h / 3}, {w - 5, 3}};
    for (const auto& p : probes) {
      const std::complex<double> d = Direct(x, w, h, p[0], p[1]);
      const size_t i = 2 * (size_t(p[1]) * w + p[0]);
      EXPECT_NEAR(out[i], d.real(), tolerance) << "(" << p[0] << ", " << p[1] << ")";
      EXPECT_NEAR(out[i + 1], d.imag(), tolerance) << "(" << p[0] << ", " << p[1] << ")";
    }
  }
}
