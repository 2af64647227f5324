// Kernel filtering, polar resampling, azimuthal average, autocorrelation and sampling
// at fractional positions.
#include <gtest/gtest.h>

#include <cmath>

#include "numeric/TArray.h"
#include "numeric/TKernel.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

// Periodic filter straight from its definition.
std::vector<float> Filtered(const std::vector<float>& s, int W, int H, const std::vector<std::vector<float>>& K) {
  const int R = static_cast<int>(K.size()), C = static_cast<int>(K[0].size());
  std::vector<float> out(s.size());
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) {
      double sum = 0;
      for (int k = 0; k < R; ++k)
        for (int l = 0; l < C; ++l)
          sum += K[k][l] * s[((i + k - R / 2 + H) % H) * W + (j + l - C / 2 + W) % W];
      out[i * W + j] = static_cast<float>(sum);
    }
  return out;
}

TEST(Kernel, FiltersPeriodicallyWithoutMirroringOrNormalising) {
  const std::vector<std::vector<std::vector<float>>> kernels = {
      {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
      {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{-1, 3, -1}},
      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {{0.5f, -2}, {1, 0.25f}},
      {{1, 2, 3, 4, 5}},
  };
  const int W = 5, H = 4;
  const std::vector<float> v = TestValues(W * H, 17u);
  for (const auto& k : kernels) {
    TKernel kernel(static_cast<short>(k[0].size()), static_cast<short>(k.size()));
    EXPECT_EQ(kernel.rows, static_cast<short>(k.size()));
    for (std::size_t r = 0; r < k.size(); ++r)
      for (std::size_t c = 0; c < k[0].size(); ++c) kernel[r][c] = k[r][c];
    const std::vector<float> expected = Filtered(v, W, H, k);
    TArray a(W, H, kRealArray, v.data());
    const TArray product = a * kernel;
    const TArray product2 = kernel * a;
    EXPECT_EQ(Floats(a), v);  // free operators leave the array alone
    a *= kernel;
    for (int i = 0; i < W * H; ++i) {
      EXPECT_NEAR(a.data[i], expected[i], 1e-5) << i;
      EXPECT_EQ(product.data[i], a.data[i]);
      EXPECT_EQ(product2.data[i], a.data[i]);
    }
  }
  // The shift kernel: out(0, 0) = in(H - 1, W - 1).
  TKernel shift(3, 3);
  shift[0][0] = 1;
  TArray b(W, H, kRealArray, v.data());
  b *= shift;
  EXPECT_EQ(b.data[0], v[(H - 1) * W + W - 1]);
  // A 1 x 1 array takes the sum of the weights times its value.
  TKernel all(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) all[r][c] = static_cast<float>(r * 3 + c);
  TArray one = RealArray(1, 1, {2});
  one *= all;
  EXPECT_EQ(one.data[0], 72.0f);
}

TEST(Kernel, CopiesAreDeep) {
  auto* source = new TKernel(3, 1);
  source->kernel[0][1] = 5;
  TKernel copy(source);
  source->kernel[0][1] = 6;
  EXPECT_EQ(copy.kernel[0][1], 5.0f);
  delete source;
  EXPECT_EQ(copy.kernel[0][1], 5.0f);
  EXPECT_EQ(copy.columns, 3);
}

// ---- polar --------------------------------------------------------------------------

TEST(Polar, CartesianToPolarCells) {
  // 4 x 4: rmax 2, radial step 0.5, angular step pi/2.
  std::vector<float> v(16, 0.0f);
  v[2 * 4 + 3] = 1;    // column 3, row 2: radius 1, angle 0 -> cell (2, 0)
  v[1 * 4 + 2] = 10;   // column 2, row 1: radius 1, angle 3pi/2 -> cell (2, 3)
  v[2 * 4 + 2] = 100;  // centre -> cell (0, 0)
  v[0] = 1000;         // corner: outside the largest circle, dropped
  TArray a(4, 4, kRealArray, v.data());
  a.polar();
  EXPECT_EQ(a.data[0 * 4 + 2], 1.0f);
  EXPECT_EQ(a.data[3 * 4 + 2], 10.0f);
  EXPECT_EQ(a.data[0], 100.0f);
  float total = 0;
  for (int i = 0; i < 16; ++i) total += a.data[i];
  EXPECT_EQ(total, 111.0f);
}

TEST(Polar, ComplexElementsTakePolarForm) {
  TArray a = ComplexArray(2, 1, {0, -2, -1, 0});
  a.polar();
  EXPECT_FLOAT_EQ(a.data[0], 2.0f);
  EXPECT_FLOAT_EQ(a.data[1], static_cast<float>(-M_PI / 2));
  EXPECT_FLOAT_EQ(a.data[2], 1.0f);
  EXPECT_FLOAT_EQ(a.data[3], static_cast<float>(M_PI));
  a.rect();
  EXPECT_NEAR(a.data[0], 0.0f, 1e-6);
  EXPECT_NEAR(a.data[1], -2.0f, 1e-6);
  EXPECT_NEAR(a.data[2], -1.0f, 1e-6);
  EXPECT_NEAR(a.data[3], 0.0f, 1e-6);
  TArray b = ComplexArray(1, 1, {3, 4});
  b.log_polar();
  EXPECT_FLOAT_EQ(b.data[0], std::log(5.0f));
  b.log_rect();
  EXPECT_NEAR(b.data[0], 3.0f, 1e-5);
  EXPECT_NEAR(b.data[1], 4.0f, 1e-5);
}

TEST(Polar, RectScattersPolarRowsAlongTheirAngles) {
  // 8 x 8: centre (4, 4), radial step 0.5, angular step pi/4. Polar row 0 lies along
  // +x, so polar element (j, 0) lands on column 4 + round(0.5 j) of row 4.
  TArray a(8, 8, kRealArray, nullptr);
  for (int j = 0; j < 8; ++j) a.data[j] = static_cast<float>(j + 1);
  a.rect();
  EXPECT_EQ(a.data[4 * 8 + 4], 0.0f);  // the centre takes the last polar row's radius 0
  EXPECT_EQ(a.data[4 * 8 + 5], 3.0f);  // j = 1 (x 4.5 -> 5) replaced by j = 2 (x 5)
  EXPECT_EQ(a.data[4 * 8 + 7], 7.0f);  // j = 5 (x 6.5 -> 7), then j = 6 (7) and 7 (7.5 -> 8, outside)
}

TEST(Polar, LogPolarKeepsTheLastValueOfACell) {
  TArray a(8, 8, kRealArray, nullptr);
  a.data[4 * 8 + 4] = 5;  // centre: log radius 0, cell (0, 0)
  a.data[4 * 8 + 5] = 9;  // distance 1, angle 0: ln 1 = 0, the same cell, later
  a.data[4 * 8 + 7] = 2;  // distance 3: column inear(ln 3 / (ln 4 / 8)) = 6
  a.log_polar();
  EXPECT_EQ(a.data[0], 9.0f);
  EXPECT_EQ(a.data[6], 2.0f);
}

TEST(AzimuthalAverage, RingsOfPositiveElements) {
  // 4 x 4, centre (2, 2), two rings: 0 (the centre) and 1 (the four neighbours).
  std::vector<float> v(16, -7.0f);
  v[2 * 4 + 2] = 8;
  v[1 * 4 + 2] = 2;
  v[3 * 4 + 2] = 4;
  v[2 * 4 + 1] = 6;
  v[2 * 4 + 3] = -1;  // negative: overwritten, not averaged
  TArray a(4, 4, kRealArray, v.data());
  a.AzimuthalAverage();
  EXPECT_EQ(a.data[2 * 4 + 2], 8.0f);
  EXPECT_EQ(a.data[2 * 4 + 3], 4.0f);  // mean of 2, 4 and 6
  EXPECT_EQ(a.data[1 * 4 + 2], 4.0f);
  EXPECT_EQ(a.data[0], 0.0f);          // farther than 1 from the centre
  EXPECT_EQ(a.data[1 * 4 + 1], 0.0f);  // sqrt 2 > 1
  TArray line = RealArray(3, 1, {1, 2, 3});
  line.AzimuthalAverage();
  EXPECT_EQ(Floats(line), (std::vector<float>{0, 0, 0}));
}

TEST(AzimuthalAverage, InterpolatesBetweenRings) {
  // 8 x 8: rings 0..3; ring k holds the value k + 1 everywhere (all positive).
  TArray a(8, 8, kRealArray, nullptr);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const double rho = std::sqrt(double((j - 4) * (j - 4) + (i - 4) * (i - 4)));
      a.data[i * 8 + j] = static_cast<float>(std::trunc(rho + 0.5) + 1);
    }
  a.AzimuthalAverage();
  // (5, 5): rho = sqrt 2, between rings 1 (2) and 2 (3).
  EXPECT_NEAR(a.data[5 * 8 + 5], 2.0 + (std::sqrt(2.0) - 1), 1e-6);
  EXPECT_EQ(a.data[4 * 8 + 7], 4.0f);  // rho exactly 3 = n - 1
  EXPECT_EQ(a.data[0], 0.0f);
}

TEST(AutoCorrelation, IsOneAtZeroShiftAndMatchesTheDirectSum) {
  const struct {
    int w, h;
  } shapes[] = {{8, 8}, {6, 4}, {5, 3}, {16, 1}};
  for (const auto& s : shapes) {
    const std::vector<float> v = TestValues(s.w * s.h, 61u + s.w);
    TArray a(s.w, s.h, kRealArray, v.data());
    a.AutoCorrelation();
    EXPECT_FALSE(a.complex);
    // The rows are reversed at the end: zero shift sits in the last row, column 0.
    EXPECT_NEAR(a.data[(s.h - 1) * s.w], 1.0f, 1e-5) << s.w << "x" << s.h;
    double norm = 0;
    for (float x : v) norm += double(x) * x;
    for (int dy = 0; dy < s.h; ++dy)
      for (int dx = 0; dx < s.w; ++dx) {
        double c = 0;
        for (int k = 0; k < s.h; ++k)
          for (int h = 0; h < s.w; ++h) c += double(v[k * s.w + h]) * v[((k + dy) % s.h) * s.w + (h + dx) % s.w];
        EXPECT_NEAR(a.data[(s.h - 1 - dy) * s.w + dx], c / norm, 1e-5);
      }
  }
}

// ---- sampling -------------------------------------------------------------------------

TEST(Sampling, RealAndImaginaryPartsAtFractionalPositions) {
  const int W = 5, H = 6;
  TArray a(W, H, kComplexArray, TestValues(2 * W * H, 3u).data());
  auto re = [&](int i, int j) { return a.data[2 * (j * W + i)]; };
  auto im = [&](int i, int j) { return a.data[2 * (j * W + i) + 1]; };
  EXPECT_EQ(a.GetComplexPixelReal(2.995f, 3), re(3, 3));
  EXPECT_EQ(a.GetComplexPixelImag(2, 4.006f), im(2, 4));
  EXPECT_NEAR(a.GetComplexPixelReal(3.004f, 3.5f), 0.5 * re(3, 3) + 0.5 * re(3, 4), 1e-6);
  EXPECT_NEAR(a.GetComplexPixelReal(1.25f, 2.5f),
              0.5 * (0.75 * re(1, 2) + 0.25 * re(2, 2)) + 0.5 * (0.75 * re(1, 3) + 0.25 * re(2, 3)), 1e-6);
  EXPECT_NEAR(a.GetComplexPixelReal(W - 1, 2.5f), 0.5 * re(W - 1, 2) + 0.5 * re(W - 1, 3), 1e-6);
  EXPECT_NEAR(a.GetComplexPixelImag(1.5f, H - 1), 0.5 * im(1, H - 1) + 0.5 * im(2, H - 1), 1e-6);
  EXPECT_EQ(a.GetComplexPixelReal(-0.001f, 0), 0.0f);
  EXPECT_EQ(a.GetComplexPixelReal(W - 0.5f, 0), 0.0f);
  EXPECT_EQ(a.GetComplexPixelReal(W - 1 + 0.005f, 0), 0.0f);  // tested before snapping
  TArray r(W, H, kRealArray, TestValues(W * H).data());
  EXPECT_EQ(r.GetComplexPixelImag(1.5f, 2), 0.0f);
  EXPECT_EQ(r.GetComplexPixelReal(1, 2), r.data[2 * W + 1]);
}

TEST(Sampling, AmplitudeAndPhaseUseCentredAddressingAtWholePositions) {
  const int W = 4, H = 4;
  TArray a(W, H, kComplexArray, TestValues(2 * W * H, 8u).data());
  auto mod = [&](int e) { return std::hypot(a.data[2 * e], a.data[2 * e + 1]); };
  EXPECT_FLOAT_EQ(a.GetPixelAmplitude(2, 2), mod(0));          // stored (0, 0)
  EXPECT_FLOAT_EQ(a.GetPixelAmplitude(0, 1), mod(3 * W + 2));  // (0 - 2, 1 - 2) wraps to (2, 3)
  EXPECT_FLOAT_EQ(a.GetPixelPhase(2, 2), std::atan2(a.data[1], a.data[0]));
  const double re = 0.5 * a.data[2 * (2 * W + 2)] + 0.5 * a.data[2 * (2 * W + 3)];
  const double im = 0.5 * a.data[2 * (2 * W + 2) + 1] + 0.5 * a.data[2 * (2 * W + 3) + 1];
  EXPECT_NEAR(a.GetPixelAmplitude(2.5f, 2), std::hypot(re, im), 1e-6);
  EXPECT_NEAR(a.GetPixelPhase(2.5f, 2), std::atan2(im, re), 1e-6);
  EXPECT_EQ(a.GetPixelAmplitude(5, 0), 0.0f);

  TArray r = RealArray(2, 2, {-3, 1, 2, 5});
  EXPECT_EQ(r.GetPixelAmplitude(0, 0), -3.0f);  // stored order, sign kept
  r.storageMode = 1;
  EXPECT_EQ(r.GetPixelAmplitude(1, 1), -3.0f);  // centred
  EXPECT_EQ(r.GetPixelPhase(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(r.GetPixelAmplitude(0.5f, 0), -1.0f);  // fractional: stored order
}

TEST(Sampling, IntensityInterpolatesModuli) {
  TArray a = ComplexArray(2, 2, {3, 4, 3, 4, -3, 4, 0, 5});
  EXPECT_FLOAT_EQ(a.GetPixelIntensity(0.3f, 0.7f), 5.0f);
  TArray r = RealArray(3, 2, {1, 2, 3, 4, 5, 6});
  EXPECT_FLOAT_EQ(r.GetPixelIntensity(0.5f, 0.5f), 3.0f);
  EXPECT_FLOAT_EQ(r.GetPixelIntensity(2, 1), 6.0f);  // last element for all four corners
  r.storageMode = 1;
  // Centred: (0, 0) maps to stored (2, 1), (1, 0) to (0, 1), (0, 1) to (2, 0), (1, 1) to (0, 0).
  EXPECT_FLOAT_EQ(r.GetPixelIntensity(0.5f, 0.5f), 0.25f * (6 + 4 + 3 + 1));
}

}  // namespace
