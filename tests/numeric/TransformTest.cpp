// Fourier transforms of arrays against the direct sum, storage orders and addressing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

struct Shape {
  int w, h;
};

// Sizes on both paths: powers of two (vector library) and others, rows and columns.
// Rows of 18 and more let the half spectrum of a real input start on a vector
// boundary inside the result; narrower ones do not.
const Shape kShapes[] = {{4, 4}, {8, 8}, {16, 2}, {2, 16}, {6, 4},  {5, 3},   {1, 8},  {8, 1},  {1, 7},
                         {7, 1}, {3, 5}, {12, 9}, {32, 4}, {1, 1},  {2, 2},   {18, 5}, {19, 4}, {33, 17},
                         {40, 24}, {2, 9}, {130, 3}};

// The complex transform of real values, and its largest element: what every
// real-input route must give.
struct ComplexReference {
  std::vector<float> spectrum;
  double scale = 0;
  ComplexReference(const std::vector<float>& values, int w, int h) : spectrum(2 * values.size(), 0.0f) {
    for (std::size_t i = 0; i < values.size(); ++i) spectrum[2 * i] = values[i];
    TArray c(w, h, kComplexArray, spectrum.data());
    c.FFTW();
    std::copy(c.data, c.data + spectrum.size(), spectrum.begin());
    for (float x : spectrum) scale = std::max(scale, double(std::fabs(x)));
  }
};

enum class Path { Automatic, FFTW };

void ExpectClose(const CVec& expected, const TArray& actual, double relTol, const char* what) {
  ASSERT_EQ(static_cast<std::size_t>(actual.count), expected.size());
  const double scale = Scale(expected);
  const CVec got = ToComplex(actual);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(got[i].real(), expected[i].real(), relTol * scale) << what << " element " << i;
    ASSERT_NEAR(got[i].imag(), expected[i].imag(), relTol * scale) << what << " element " << i;
  }
}

class TransformShapes : public ::testing::TestWithParam<std::tuple<Shape, Path>> {};

TEST_P(TransformShapes, ForwardMatchesDirectSumAndInverseRestores) {
  const Shape s = std::get<0>(GetParam());
  const Path path = std::get<1>(GetParam());
  const int n = s.w * s.h;
  // A complex input so that the imaginary parts take part as well.
  const std::vector<float> values = TestValues(2 * n, 77u + n);
  TArray a(s.w, s.h, kComplexArray, values.data());
  const CVec input = ToComplex(a);

  path == Path::FFTW ? a.FFTW() : a.FFT();
  EXPECT_TRUE(a.complex);
  EXPECT_EQ(a.storageMode, kReciprocalSpaceStorage);
  ExpectClose(DirectDFT(input, s.w, s.h, -1), a, 2e-6, "forward");

  // Inverse, normalised, kept complex: the input again.
  path == Path::FFTW ? a.IFFTW(true, true) : a.IFFT(true, true);
  EXPECT_EQ(a.storageMode, kRealSpaceStorage);
  EXPECT_TRUE(a.complex);
  ExpectClose(input, a, 2e-6, "round trip");

  // Inverse without normalisation is the plain sum with exp(+i...).
  TArray b(s.w, s.h, kComplexArray, values.data());
  path == Path::FFTW ? b.IFFTW(true, false) : b.IFFT(true, false);
  ExpectClose(DirectDFT(input, s.w, s.h, +1), b, 2e-6, "unnormalised inverse");
}

// Real input takes a real-to-complex plan and completes the other half of the
// spectrum from its symmetry: the same full complex result as the direct sum.
TEST_P(TransformShapes, RealInputGivesTheFullComplexTransform) {
  const Shape s = std::get<0>(GetParam());
  const Path path = std::get<1>(GetParam());
  const int n = s.w * s.h;
  const std::vector<float> values = TestValues(n, 91u + n);
  TArray a(s.w, s.h, kRealArray, values.data());
  const CVec input = ToComplex(a);

  path == Path::FFTW ? a.FFTW() : a.FFT();
  EXPECT_TRUE(a.complex);
  EXPECT_EQ(a.count, n);
  EXPECT_EQ(a.storageMode, kReciprocalSpaceStorage);
  ExpectClose(DirectDFT(input, s.w, s.h, -1), a, 2e-6, "real forward");

  path == Path::FFTW ? a.IFFTW(false, true) : a.IFFT(false, true);
  EXPECT_FALSE(a.complex);
  ExpectClose(input, a, 2e-6, "real round trip");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, TransformShapes,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::Values(Path::Automatic, Path::FFTW)));

TEST(Transform, RealFourByFourRoundTripsThroughItsSpectrum) {
  const std::vector<float> v = TestValues(16, 3u);
  TArray a(4, 4, kRealArray, v.data());
  float sum = 0;
  for (float x : v) sum += x;
  a.FFT();
  EXPECT_TRUE(a.complex);
  EXPECT_NEAR(a.data[0], sum, 1e-5);
  EXPECT_NEAR(a.data[1], 0.0f, 1e-6);
  EXPECT_EQ(a.storageMode, 1);

  TArray keep(a);
  a.IFFT(false, true);
  EXPECT_FALSE(a.complex);
  EXPECT_EQ(a.storageMode, 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.data[i], v[i], 1e-6) << i;

  keep.IFFT(true, false);
  EXPECT_TRUE(keep.complex);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(keep.data[2 * i], 16.0f * v[i], 1e-5) << i;
    EXPECT_NEAR(keep.data[2 * i + 1], 0.0f, 1e-5) << i;
  }
}

TEST(Transform, RealArrayOnTheFFTWPathBecomesRealAgain) {
  const std::vector<float> v = TestValues(15, 9u);
  TArray a(5, 3, kRealArray, v.data());
  a.FFT();
  a.IFFT(false, true);
  EXPECT_FALSE(a.complex);
  for (int i = 0; i < 15; ++i) EXPECT_NEAR(a.data[i], v[i], 1e-6);
}

TEST(Transform, CallersPlansAreExecutedAndNotDestroyed) {
  const int w = 6, h = 5;
  const std::vector<float> v = TestValues(2 * w * h, 5u);
  TArray a(w, h, kComplexArray, v.data());
  const CVec input = ToComplex(a);
  fftwf_plan forward, backward;
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    auto* c = reinterpret_cast<fftwf_complex*>(a.data);
    forward = fftwf_plan_dft_2d(h, w, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
    backward = fftwf_plan_dft_2d(h, w, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
  }
  a.FFT(forward);
  ExpectClose(DirectDFT(input, w, h, -1), a, 2e-6, "plan forward");
  a.IFFT(backward, true, true);
  ExpectClose(input, a, 2e-6, "plan inverse");
  a.FFTW(forward);  // the plans are still usable
  a.IFFTW(backward, true, true);
  ExpectClose(input, a, 2e-6, "plan reuse");
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
}

TEST(Transform, FFT2DComplexRefusesWhatItCannotTransform) {
  alignas(64) float buffer[2 * 16 * 8 + 2] = {};
  const struct {
    float* data;
    long w, h;
  } refused[] = {{buffer, 6, 4}, {buffer, 4, 1}, {buffer, 1, 4}, {buffer + 1, 4, 4}, {buffer, 0, 4}};
  for (const auto& r : refused) {
    buffer[0] = 42.0f;
    buffer[1] = 43.0f;
    EXPECT_EQ(FFT2DComplex(r.data, r.w, r.h, 1), -50) << r.w << "x" << r.h;
    EXPECT_EQ(buffer[0], 42.0f);
    EXPECT_EQ(buffer[1], 43.0f);
  }
}

TEST(Transform, FFT2DComplexScalesOnlyTheInverse) {
  const int w = 8, h = 4;
  TArray a(w, h, kComplexArray, TestValues(2 * w * h, 21u).data());
  const CVec input = ToComplex(a);
  ASSERT_EQ(FFT2DComplex(a.data, w, h, 1), 0);
  ExpectClose(DirectDFT(input, w, h, -1), a, 2e-6, "forward");
  ASSERT_EQ(FFT2DComplex(a.data, w, h, -1), 0);
  ExpectClose(input, a, 2e-6, "inverse");
}

TEST(Transform, FreeFFTWFunctionsAreUnnormalised) {
  const Shape shapes[] = {{6, 4}, {1, 6}, {5, 1}, {8, 8}};
  for (const Shape& s : shapes) {
    TArray a(s.w, s.h, kComplexArray, TestValues(2 * s.w * s.h, 8u).data());
    const CVec input = ToComplex(a);
    FFTW(a.data, s.w, s.h);
    ExpectClose(DirectDFT(input, s.w, s.h, -1), a, 2e-6, "free forward");
    IFFTW(a.data, s.w, s.h);
    CVec scaled = input;
    for (auto& c : scaled) c *= static_cast<double>(s.w * s.h);
    ExpectClose(scaled, a, 2e-6, "free inverse");
  }
}

TEST(Transform, SelfContainedRadix2MatchesDirectSum) {
  const Shape shapes[] = {{4, 4}, {8, 2}, {2, 8}, {16, 1}, {1, 16}, {32, 8}};
  for (const Shape& s : shapes) {
    TArray a(s.w, s.h, kComplexArray, TestValues(2 * s.w * s.h, 31u).data());
    const CVec input = ToComplex(a);
    fft2d(a.data, s.w, s.h, 1);
    ExpectClose(DirectDFT(input, s.w, s.h, -1), a, 3e-6, "fft2d forward");
    fft2d(a.data, s.w, s.h, -1);
    CVec scaled = input;
    for (auto& c : scaled) c *= static_cast<double>(s.w * s.h);
    ExpectClose(scaled, a, 3e-6, "fft2d back");
  }
}

TEST(Transform, Fft1dAndBinrevComposeToAOneDimensionalTransform) {
  for (int log2n : {1, 2, 3, 5}) {
    const int n = 1 << log2n;
    TArray a(n, 1, kComplexArray, TestValues(2 * n, 4u + log2n).data());
    const CVec input = ToComplex(a);
    std::vector<float> twiddles(n);
    const double pi = std::acos(-1.0);
    for (int k = 0; k < n / 2; ++k) {
      twiddles[2 * k] = static_cast<float>(std::cos(-2 * pi * k / n));
      twiddles[2 * k + 1] = static_cast<float>(std::sin(-2 * pi * k / n));
    }
    binrev(log2n, 1, a.data);
    fft1d(log2n, 1, a.data, twiddles.data());
    ExpectClose(DirectDFT(input, n, 1, -1), a, 2e-6, "fft1d");
  }
}

// ---- storage orders ------------------------------------------------------------------

TEST(Storage, ToReciprocalMovesTheCentreToTheOrigin) {
  std::vector<float> v(16);
  for (int i = 0; i < 16; ++i) v[i] = static_cast<float>(i);
  TArray a(4, 4, kRealArray, v.data());
  a.ConvertToReciprocalSpaceStorage();
  EXPECT_EQ(a.storageMode, 1);
  EXPECT_EQ(a.data[0], 10.0f);       // old (2, 2)
  EXPECT_EQ(a.data[2 * 4 + 2], 0.0f);  // old (0, 0) now at (2, 2)
  const std::vector<float> once = Floats(a);
  a.ConvertToReciprocalSpaceStorage();  // already mode 1: nothing moves
  EXPECT_EQ(Floats(a), once);

  // Odd width 5: old column 2 goes to column 0.
  std::vector<float> row = {0, 1, 2, 3, 4};
  TArray b(5, 1, kRealArray, row.data());
  b.ConvertToReciprocalSpaceStorage();
  EXPECT_EQ(Floats(b), (std::vector<float>{2, 3, 4, 0, 1}));
}

TEST(Storage, ToRealSpaceCentresTheOriginAndLeavesRowAndColumnZeroEmpty) {
  std::vector<float> v(16);
  for (int i = 0; i < 16; ++i) v[i] = static_cast<float>(i + 1);
  TArray a(4, 4, kRealArray, v.data());
  a.storageMode = kReciprocalSpaceStorage;
  a.ConvertToRealSpaceStorage();
  EXPECT_EQ(a.storageMode, 0);
  EXPECT_EQ(a.data[2 * 4 + 2], 1.0f);   // old (0, 0) at (2, 2)
  EXPECT_EQ(a.data[1 * 4 + 1], 16.0f);  // old (3, 3) at (1, 1)
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.data[i], 0.0f) << "row 0, column " << i;
    EXPECT_EQ(a.data[i * 4], 0.0f) << "column 0, row " << i;
  }
  TArray line(1, 8, kRealArray, v.data());
  line.storageMode = kReciprocalSpaceStorage;
  line.ConvertToRealSpaceStorage();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(line.data[i], 0.0f);
}

TEST(Storage, ComplexElementsMoveAsPairs) {
  TArray a = ComplexArray(2, 2, {1, -1, 2, -2, 3, -3, 4, -4});
  a.ConvertToReciprocalSpaceStorage();
  EXPECT_EQ(Floats(a), (std::vector<float>{4, -4, 3, -3, 2, -2, 1, -1}));
}

TEST(Storage, ConvertStorageReflectsRowsAndAppliesEveryTime) {
  std::vector<float> v = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  TArray a(3, 3, kRealArray, v.data());
  a.ConvertStorage(1);
  EXPECT_EQ(a.storageMode, 1);
  EXPECT_EQ(a.data[1 * 3 + 1], 0.0f);  // (0, 0) to (1, 1)
  EXPECT_EQ(a.data[0 * 3 + 1], 3.0f);  // (0, 1) to (1, 0)
  const std::vector<float> once = Floats(a);
  a.ConvertStorage(1);
  EXPECT_NE(Floats(a), once);  // moved a second time
  // Mode 0 undoes mode 1.
  TArray b(3, 3, kRealArray, v.data());
  b.ConvertStorage(1);
  b.ConvertStorage(0);
  EXPECT_EQ(Floats(b), v);
}

TEST(Storage, FrequencyAddressingWrapsNegativeIndicesOnce) {
  TArray a(8, 8, kComplexArray, nullptr);
  EXPECT_EQ(a.GetRealHK(-1, -1) - a.data, 126);
  EXPECT_EQ(a.GetImagHK(-1, 0) - a.data, 15);
  EXPECT_EQ(a.GetRealHK(3, 2) - a.data, 2 * (2 * 8 + 3));
  TArray r(8, 4, kRealArray, nullptr);
  EXPECT_EQ(r.GetDataHK(-2, -1) - r.data, 3 * 8 + 6);
  EXPECT_EQ(r.GetRealHK(-2, -1) - r.data, 3 * 8 + 6);
}

TEST(TransformPlans, APlanIsMadeOncePerShapeAndDirection) {
  const Shape shapes[] = {{10, 6}, {64, 32}};  // one per path
  // Plans measured in the background for the large shapes of earlier tests
  // join the cache whenever they are done: the count starts when they are.
  WaitForFFTPlanning();
  for (const Shape& s : shapes) {
    TArray a(s.w, s.h, kComplexArray, TestValues(2 * s.w * s.h).data());
    a.FFT();
    a.IFFT(true, true);
    TArray r(s.w, s.h, kRealArray, TestValues(s.w * s.h).data());
    r.FFT();  // real input has a plan of its own
    const std::size_t plans = CachedFFTPlanCount();
    EXPECT_GT(plans, 0u);
    for (int round = 0; round < 3; ++round) {
      TArray b(s.w, s.h, kRealArray, TestValues(s.w * s.h, round).data());
      b.FFT();
      b.IFFT(false, false);
    }
    EXPECT_EQ(CachedFFTPlanCount(), plans) << s.w << "x" << s.h;
  }
}

// ---- the real input's full spectrum at image sizes --------------------------------------

// Against the complex transform of the same values (itself checked against the direct
// sum above), at sizes too large for the direct sum: the half spectrum spread over the
// result in place and the other half from symmetry, for even and odd sizes; and the
// same through a separate half buffer, up to a result large enough to be written past
// the cache (with rows of odd length, so the stores start off 16-byte boundaries).
class RealToFullSpectrumTest : public testing::TestWithParam<bool> {};

TEST_P(RealToFullSpectrumTest, EqualsTheComplexTransformOfTheSameValues) {
  const bool separateHalf = GetParam();
  const Shape shapes[] = {{192, 96}, {256, 1}, {1, 300}, {45, 33}, {200, 6}, {3, 70}, {64, 64}, {1025, 1024}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    const std::size_t n = std::size_t(s.w) * s.h;
    const std::vector<float> values = TestValues(n, 7u + unsigned(n));
    float* in = TArray::NewBuffer(n);
    float* out = TArray::NewBuffer(2 * n);
    float* half = separateHalf ? TArray::NewBuffer(2 * std::size_t(s.w / 2 + 1) * s.h) : nullptr;
    std::copy(values.begin(), values.end(), in);
    ASSERT_TRUE(separateHalf ? RealToFullSpectrum(in, s.w, s.h, out, half) : RealToFullSpectrum(in, s.w, s.h, out));
    TArray::DeleteBuffer(half);

    const ComplexReference c(values, s.w, s.h);
    for (std::size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(out[i], c.spectrum[i], 1e-5 * c.scale) << "float " << i;
    TArray::DeleteBuffer(in);
    TArray::DeleteBuffer(out);
  }
}

INSTANTIATE_TEST_SUITE_P(InPlaceOrBeside, RealToFullSpectrumTest, testing::Bool());

// ---- threads -----------------------------------------------------------------------

TEST(TransformThreads, EightThreadsTransformDifferentSizesAtOnce) {
  const Shape shapes[] = {{64, 64}, {48, 30}, {128, 16}, {17, 19}, {32, 32}, {100, 1}, {1, 64}, {60, 45}};
  std::vector<double> worst(8, 0.0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &shapes, &worst] {
      const Shape s = shapes[t];
      const std::vector<float> v = TestValues(2 * s.w * s.h, 100u + t);
      for (int round = 0; round < 20; ++round) {
        // Every third round starts from the real parts (the real-to-complex plans).
        TArray a(s.w, s.h, kComplexArray, v.data());
        if (round % 3 == 0) a.MakeReal();
        if (round % 2) {
          a.FFT();
          a.IFFT(true, true);
        } else {
          a.FFTW();
          a.IFFTW(true, true);
        }
        for (int i = 0; i < 2 * s.w * s.h; ++i) {
          const float expected = round % 3 == 0 && i % 2 ? 0.0f : v[i];
          worst[t] = std::max(worst[t], double(std::fabs(a.data[i] - expected)));
        }
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_LT(worst[t], 1e-5) << "thread " << t;
}

}  // namespace

// Every route to the compact half, and the one picked by timing, against the left
// columns of the complex transform of the same values, for even and odd sizes, single
// rows and columns; the input is kept either way. Widths of 2 mod 4 put every other
// row of the input off FFTW's vector alignment; 2 and 4 leave the half-length rows
// one or two elements long.
TEST(RealToHalfSpectrum, EveryRouteGivesTheLeftColumnsOfTheComplexTransform) {
  const Shape shapes[] = {{192, 96}, {45, 33}, {1, 300}, {300, 1}, {200, 6}, {3, 70},
                          {513, 256}, {198, 7}, {2, 5}, {4, 3}, {10, 1}, {6, 2}};
  const HalfSpectrumRoute routes[] = {HalfSpectrumRoute::Quicker, HalfSpectrumRoute::InPlace,
                                      HalfSpectrumRoute::RowsThenColumns, HalfSpectrumRoute::HalfLengthRows,
                                      HalfSpectrumRoute::HalfLengthRowsColumnBlocks};
  for (const Shape& s : shapes) {
    const std::size_t n = std::size_t(s.w) * s.h;
    const std::size_t first = std::size_t(s.w / 2 + 1);
    const std::vector<float> values = TestValues(n, 5u + unsigned(n));
    const ComplexReference c(values, s.w, s.h);
    for (HalfSpectrumRoute route : routes) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", route " << int(route));
      float* in = TArray::NewBuffer(n);
      float* half = TArray::NewBuffer(2 * first * s.h);
      std::copy(values.begin(), values.end(), in);
      ASSERT_TRUE(RealToHalfSpectrum(in, s.w, s.h, half, route));
      EXPECT_TRUE(std::equal(values.begin(), values.end(), in));
      for (int v = 0; v < s.h; ++v)
        for (std::size_t u = 0; u < first; ++u)
          for (int part = 0; part < 2; ++part)
            ASSERT_NEAR(half[2 * (v * first + u) + part], c.spectrum[2 * (std::size_t(v) * s.w + u) + part],
                        1e-5 * c.scale)
                << "element " << u << ", " << v;
      TArray::DeleteBuffer(in);
      TArray::DeleteBuffer(half);
    }
  }
  float value = 1.0f, spectrum[2] = {};
  EXPECT_FALSE(RealToHalfSpectrum(nullptr, 1, 1, spectrum));
  EXPECT_FALSE(RealToHalfSpectrum(&value, 0, 1, spectrum));
  EXPECT_FALSE(RealToHalfSpectrum(&value, 1, 1, nullptr));
}

// A plane wave c + cos(2 pi (a u / W + b v / H)) has, in its half spectrum, c W H at
// the origin, W H / 2 at (a, b) (W H at a Nyquist frequency, where the wave's two
// halves meet) and nothing else. Cases with even widths exercise the unpacking of
// half-length rows at the first, middle and last columns.
TEST(RealToHalfSpectrum, PlaneWavesGiveTheirTwoPeaks) {
  struct Wave {
    int w, h, a, b;
  };
  const Wave waves[] = {{256, 64, 5, 3},  {256, 64, 127, 60}, {256, 64, 128, 0}, {256, 64, 64, 32},
                        {130, 12, 1, 11}, {130, 12, 65, 6},   {6, 4, 2, 1},      {98, 1, 48, 0},
                        {4, 4, 1, 0},     {45, 9, 22, 4},  {256, 64, 128, 5}};
  const HalfSpectrumRoute routes[] = {HalfSpectrumRoute::Quicker, HalfSpectrumRoute::InPlace,
                                      HalfSpectrumRoute::RowsThenColumns, HalfSpectrumRoute::HalfLengthRows,
                                      HalfSpectrumRoute::HalfLengthRowsColumnBlocks};
  const double pi = 3.14159265358979323846, offset = 0.25;
  for (const Wave& t : waves) {
    const std::size_t n = std::size_t(t.w) * t.h, first = std::size_t(t.w / 2 + 1);
    const double area = double(t.w) * t.h;
    const bool nyquist = 2 * t.a == t.w && (2 * t.b == t.h || t.b == 0);
    const double peak = nyquist ? area : area / 2;
    for (HalfSpectrumRoute route : routes) {
      SCOPED_TRACE(testing::Message() << t.w << " x " << t.h << " wave (" << t.a << ", " << t.b << "), route "
                                      << int(route));
      float* in = TArray::NewBuffer(n);
      float* half = TArray::NewBuffer(2 * first * t.h);
      for (int v = 0; v < t.h; ++v)
        for (int u = 0; u < t.w; ++u)
          in[std::size_t(v) * t.w + u] =
              float(offset + std::cos(2 * pi * (double(t.a) * u / t.w + double(t.b) * v / t.h)));
      ASSERT_TRUE(RealToHalfSpectrum(in, t.w, t.h, half, route));
      for (int v = 0; v < t.h; ++v)
        for (std::size_t u = 0; u < first; ++u) {
          double re = 0;
          if (u == 0 && v == 0) re += offset * area;
          if (int(u) == t.a && v == t.b) re += peak;
          // The conjugate peak at (W - a, H - b) falls in the half when a is 0 or W/2.
          if (int(u) == (t.w - t.a) % t.w && v == (t.h - t.b) % t.h && !(int(u) == t.a && v == t.b)) re += peak;
          const float* x = half + 2 * (std::size_t(v) * first + u);
          ASSERT_NEAR(x[0], re, 2e-5 * area) << "element " << u << ", " << v;
          ASSERT_NEAR(x[1], 0.0, 2e-5 * area) << "element " << u << ", " << v;
        }
      TArray::DeleteBuffer(in);
      TArray::DeleteBuffer(half);
    }
  }
}
