// The vector-library layer: operand order, strides, reductions, split complex,
// elementary functions and the 2D FFT with its scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "numeric/VectorLib.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

// Runs the vDSP- and vForce-style calls on small arrays and compares the results with
// hand-computed numbers, plain C++ arithmetic, the C library or a directly summed DFT. Outputs are
// often pre-filled with a marker value, so a skipped or stray write shows up in the comparison.
// The two constant arrays feed the real-number tests, and literals such as 10.25 for the sum of kA
// depend on them, so changing an element means recomputing those. The FFT tests create a setup,
// transform split arrays in place, and destroy the setup.
const std::vector<float> kA = {1.5f, -2.0f, 3.25f, 8.0f, -0.5f};
const std::vector<float> kB = {0.5f, 4.0f, -1.25f, 2.0f, 0.25f};

TEST(VectorLib, BinaryOperationsFollowTheLibrarysOperandOrder) {
  using Fn = std::function<void(const float*, const float*, float*, vDSP_Length)>;
  // Each lambda takes (a, b) in natural order and does any swapping inside, so one loop can check
  // all four operations. With the operands reversed, the first vsub result would be -1 instead of
  // 1.5 - 0.5 = 1.
  const struct {
    const char* name;
    Fn call;
    std::function<float(float, float)> expected;  // in terms of (A, B)
  } cases[] = {
      {"vadd", [](const float* a, const float* b, float* c, vDSP_Length n) { vDSP_vadd(a, 1, b, 1, c, 1, n); },
       [](float a, float b) { return a + b; }},
      // The subtrahend and divisor come first: vDSP_vsub(B, A) = A - B.
      {"vsub", [](const float* a, const float* b, float* c, vDSP_Length n) { vDSP_vsub(b, 1, a, 1, c, 1, n); },
       [](float a, float b) { return a - b; }},
      {"vmul", [](const float* a, const float* b, float* c, vDSP_Length n) { vDSP_vmul(a, 1, b, 1, c, 1, n); },
       [](float a, float b) { return a * b; }},
      {"vdiv", [](const float* a, const float* b, float* c, vDSP_Length n) { vDSP_vdiv(b, 1, a, 1, c, 1, n); },
       [](float a, float b) { return a / b; }},
  };
  for (const auto& c : cases) {
    // No expected result is 99, so an element the call skipped fails the comparison.
    std::vector<float> out(kA.size(), 99.0f);
    c.call(kA.data(), kB.data(), out.data(), kA.size());
    for (std::size_t i = 0; i < kA.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected(kA[i], kB[i])) << c.name << " " << i;
    // In place on the first operand.
    std::vector<float> inplace = kA;
    c.call(inplace.data(), kB.data(), inplace.data(), kA.size());
    // Exact equality holds because both runs compute the same values; a difference means an input
    // was overwritten before it was read. For vsub and vdiv the output aliases the second
    // argument, since A is passed there.
    EXPECT_EQ(inplace, out) << c.name << " in place";
  }
}

TEST(VectorLib, ScalarOperationsAndStrides) {
  // The library takes scalars by address, so this needs to be a variable and not a literal.
  const float s = 4.0f;
  std::vector<float> out(5);
  vDSP_vsadd(kA.data(), 1, &s, out.data(), 1, 5);
  EXPECT_FLOAT_EQ(out[1], 2.0f);
  vDSP_vsmul(kA.data(), 1, &s, out.data(), 1, 5);
  EXPECT_FLOAT_EQ(out[2], 13.0f);
  vDSP_vsdiv(kA.data(), 1, &s, out.data(), 1, 5);
  EXPECT_FLOAT_EQ(out[3], 2.0f);
  vDSP_vsq(kA.data(), 1, out.data(), 1, 5);
  EXPECT_FLOAT_EQ(out[1], 4.0f);
  vDSP_vabs(kA.data(), 1, out.data(), 1, 5);
  EXPECT_FLOAT_EQ(out[4], 0.5f);

  // Stride 2 touches every second float only; a negative stride walks backwards.
  std::vector<float> buf = {1, 10, 2, 20, 3, 30};
  // The count is in elements, not floats: three elements at stride 2 span indices 0, 2 and 4,
  // giving 1+4, 2+4 and 3+4, while 10, 20 and 30 stay.
  vDSP_vsadd(buf.data(), 2, &s, buf.data(), 2, 3);
  EXPECT_EQ(buf, (std::vector<float>{5, 10, 6, 20, 7, 30}));
  std::vector<float> rev(3);
  // With a negative stride the pointer must name the last element, because the walk goes down from
  // it. The results are -0.5*4, 3.25*4 and 1.5*4.
  vDSP_vsmul(kA.data() + 4, -2, &s, rev.data(), 1, 3);  // kA[4], kA[2], kA[0]
  EXPECT_EQ(rev, (std::vector<float>{-2.0f, 13.0f, 6.0f}));

  std::vector<float> fill(6, 1.0f);
  const float seven = 7.0f;
  vDSP_vfill(&seven, fill.data(), 2, 3);
  EXPECT_EQ(fill, (std::vector<float>{7, 1, 7, 1, 7, 1}));
  // Starting one float in, stride 2 clears indices 1, 3 and 5, exactly the slots the fill skipped.
  vDSP_vclr(fill.data() + 1, 2, 3);
  EXPECT_EQ(fill, (std::vector<float>{7, 0, 7, 0, 7, 0}));

  // Count 0 writes nothing.
  std::vector<float> untouched(3, 5.0f);
  vDSP_vadd(kA.data(), 1, kB.data(), 1, untouched.data(), 1, 0);
  vDSP_vfill(&seven, untouched.data(), 1, 0);
  EXPECT_EQ(untouched, (std::vector<float>(3, 5.0f)));
}

TEST(VectorLib, Reductions) {
  float r = 0;
  vDSP_minv(kA.data(), 1, &r, 5);
  EXPECT_EQ(r, -2.0f);
  vDSP_maxv(kA.data(), 1, &r, 5);
  EXPECT_EQ(r, 8.0f);
  vDSP_sve(kA.data(), 1, &r, 5);
  EXPECT_FLOAT_EQ(r, 10.25f);
  vDSP_meanv(kA.data(), 1, &r, 5);
  EXPECT_FLOAT_EQ(r, 2.05f);
  vDSP_measqv(kA.data(), 1, &r, 5);
  // The mean of the squares, with no root taken: 81.0625 / 5 = 16.2125.
  EXPECT_FLOAT_EQ(r, (2.25f + 4.0f + 10.5625f + 64.0f + 0.25f) / 5);
  vDSP_maxv(kA.data() + 1, 2, &r, 2);  // kA[1], kA[3]
  EXPECT_EQ(r, 8.0f);
  // Unlike the vector operations, a reduction over no elements still writes its result. The
  // minimum becomes +infinity, the value that leaves any later minimum unchanged; r held 8 before
  // the call.
  vDSP_minv(kA.data(), 1, &r, 0);
  EXPECT_EQ(r, std::numeric_limits<float>::infinity());
  vDSP_maxv(kA.data(), 1, &r, 0);
  EXPECT_EQ(r, -std::numeric_limits<float>::infinity());
  vDSP_meanv(kA.data(), 1, &r, 0);
  // NaN compares unequal to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(r));
}

TEST(VectorLib, SplitComplexConversionAndArithmetic) {
  const std::vector<float> interleaved = {1, 2, 3, -4, -5, 6};
  std::vector<float> re(3), im(3);
  // The struct only points into re and im; both vectors must outlive it and must not be resized
  // while it is in use.
  DSPSplitComplex z{re.data(), im.data()};
  // The interleaved stride counts floats, so adjacent complex numbers are 2 apart, while the split
  // stride is 1.
  vDSP_ctoz(reinterpret_cast<const DSPComplex*>(interleaved.data()), 2, &z, 1, 3);
  EXPECT_EQ(re, (std::vector<float>{1, 3, -5}));
  EXPECT_EQ(im, (std::vector<float>{2, -4, 6}));
  std::vector<float> back(6);
  vDSP_ztoc(&z, 1, reinterpret_cast<DSPComplex*>(back.data()), 2, 3);
  EXPECT_EQ(back, interleaved);

  // Products and quotients against std::complex.
  std::vector<float> br = {0.5f, -2, 1}, bi = {1, 0.25f, -3};
  DSPSplitComplex b{br.data(), bi.data()};
  std::vector<float> cr(3), ci(3);
  DSPSplitComplex c{cr.data(), ci.data()};
  for (int conj : {1, -1}) {
    // A flag of -1 conjugates the first operand. For 1+2i and 0.5+i, the plain product is -1.5+2i
    // and the conjugated one 2.5+0i.
    vDSP_zvmul(&z, 1, &b, 1, &c, 1, 3, conj);
    for (int i = 0; i < 3; ++i) {
      std::complex<float> a(re[i], im[i]);
      if (conj == -1) a = std::conj(a);
      const std::complex<float> e = a * std::complex<float>(br[i], bi[i]);
      EXPECT_FLOAT_EQ(cr[i], e.real()) << conj;
      EXPECT_FLOAT_EQ(ci[i], e.imag()) << conj;
    }
  }
  vDSP_zvdiv(&b, 1, &z, 1, &c, 1, 3);  // C = Z / B
  for (int i = 0; i < 3; ++i) {
    const std::complex<double> e = std::complex<double>(re[i], im[i]) / std::complex<double>(br[i], bi[i]);
    // The tolerance scales with the magnitude of the whole quotient, not of one part: (1+2i) /
    // (0.5+i) is 2+0i, and a purely relative check on the zero part would allow no rounding at
    // all.
    EXPECT_NEAR(cr[i], e.real(), 1e-6 * std::abs(e));
    EXPECT_NEAR(ci[i], e.imag(), 1e-6 * std::abs(e));
  }
  float sr = 2.5f, si = -1.5f;
  DSPSplitComplex scalar{&sr, &si};
  vDSP_zvfill(&scalar, &c, 1, 3);
  EXPECT_EQ(cr, (std::vector<float>(3, 2.5f)));
  EXPECT_EQ(ci, (std::vector<float>(3, -1.5f)));
}

TEST(VectorLib, ElementaryFunctionsMatchTheCLibrary) {
  const std::vector<float> in = {0.1f, 0.5f, 0.9f, 0.25f};
  const std::vector<float> big = {1.5f, 2.0f, 7.0f, 100.0f};
  const struct {
    const char* name;
    void (*fn)(float*, const float*, const int*);
    double (*ref)(double);
    // Picks inputs inside the function's domain: asin, acos and atanh need values within [-1, 1],
    // acosh needs at least 1.
    const std::vector<float>* args;
  } cases[] = {
      {"sqrt", vvsqrtf, std::sqrt, &big},  {"sin", vvsinf, std::sin, &in},     {"asin", vvasinf, std::asin, &in},
      {"cos", vvcosf, std::cos, &in},      {"acos", vvacosf, std::acos, &in},   {"tan", vvtanf, std::tan, &in},
      {"atan", vvatanf, std::atan, &big},  {"sinh", vvsinhf, std::sinh, &big}, {"asinh", vvasinhf, std::asinh, &big},
      {"cosh", vvcoshf, std::cosh, &in},   {"acosh", vvacoshf, std::acosh, &big}, {"tanh", vvtanhf, std::tanh, &in},
      {"atanh", vvatanhf, std::atanh, &in}, {"log", vvlogf, std::log, &big},   {"log10", vvlog10f, std::log10, &big},
      {"exp", vvexpf, std::exp, &in},
  };
  for (const auto& c : cases) {
    const std::vector<float>& x = *c.args;
    std::vector<float> out(x.size(), -1.0f);
    // The count is passed by address as an int. Being one short of the array, it lets the -1
    // marker in the last slot reveal an overrun.
    const int n = static_cast<int>(x.size()) - 1;  // the last value stays untouched
    c.fn(out.data(), x.data(), &n);
    for (int i = 0; i < n; ++i) {
      const double e = c.ref(x[i]);
      // The bound is absolute up to magnitude 1 and relative above it; sinh(7) is about 548, which
      // allows an error near 1.1e-4.
      EXPECT_NEAR(out[i], e, 2e-7 * std::max(1.0, std::fabs(e))) << c.name << "(" << x[i] << ")";
    }
    EXPECT_EQ(out.back(), -1.0f) << c.name;
  }
  const std::vector<float> base = {2, 9, 0.5f}, exponent = {10, 0.5f, -1};
  std::vector<float> out(3);
  const int n = 3;
  // The results are 2^10, 9^0.5 and 0.5^-1; with the arguments swapped, the first would be 10^2 =
  // 100.
  vvpowf(out.data(), exponent.data(), base.data(), &n);  // exponents first
  EXPECT_FLOAT_EQ(out[0], 1024.0f);
  EXPECT_FLOAT_EQ(out[1], 3.0f);
  EXPECT_FLOAT_EQ(out[2], 2.0f);
}

// ---- 2D FFT ------------------------------------------------------------------------

TEST(VectorLibFFT, ForwardAndInverseOnSeparateSplitArraysMatchTheDirectSum) {
  // Covers square, wide and tall shapes, and single rows or columns, where an exponent of 0 means
  // length 1.
  const struct {
    int log2w, log2h;
  } sizes[] = {{2, 2}, {3, 1}, {1, 3}, {0, 3}, {3, 0}, {4, 4}, {5, 2}};
  for (const auto& s : sizes) {
    const int w = 1 << s.log2w, h = 1 << s.log2h, n = w * h;
    const std::vector<float> v = TestValues(2 * n, 40u + n);
    std::vector<float> re(n), im(n);
    CVec input(n);
    for (int i = 0; i < n; ++i) {
      re[i] = v[2 * i];
      im[i] = v[2 * i + 1];
      // The transform overwrites re and im, so this copy is what the direct sum and the round trip
      // are compared with.
      input[i] = {re[i], im[i]};
    }
    DSPSplitComplex z{re.data(), im.data()};
    // One setup serves both axes and both directions, so it is sized for the larger exponent.
    FFTSetup setup = vDSP_create_fftsetup(std::max(s.log2w, s.log2h), kFFTRadix2);
    ASSERT_NE(setup, nullptr);
    // A row stride of 0 stands for tightly packed rows, matching the w * h layout filled above.
    vDSP_fft2d_zip(setup, &z, 1, 0, s.log2w, s.log2h, kFFTDirection_Forward);
    const CVec expected = DirectDFT(input, w, h, -1);
    const double scale = Scale(expected);
    for (int i = 0; i < n; ++i) {
      ASSERT_NEAR(re[i], expected[i].real(), 2e-6 * scale) << w << "x" << h << " " << i;
      ASSERT_NEAR(im[i], expected[i].imag(), 2e-6 * scale) << w << "x" << h << " " << i;
    }
    // The inverse is unscaled: the input times the element count.
    vDSP_fft2d_zip(setup, &z, 1, 0, s.log2w, s.log2h, kFFTDirection_Inverse);
    for (int i = 0; i < n; ++i) {
      // For the 4 x 4 case n is 16, so an input of 0.5 comes back as 8.
      ASSERT_NEAR(re[i], n * input[i].real(), 1e-5 * scale);
      ASSERT_NEAR(im[i], n * input[i].imag(), 1e-5 * scale);
    }
    vDSP_destroy_fftsetup(setup);
  }
}

TEST(VectorLibFFT, RowStrideAndElementStrideAreHonoured) {
  // A 4 x 2 array stored with element stride 2 and rows 10 floats apart; the floats
  // in between are left alone.
  const int w = 4, h = 2;
  std::vector<float> re(20, 77.0f), im(20, 77.0f);
  CVec input(w * h);
  const std::vector<float> v = TestValues(2 * w * h, 5u);
  for (int k = 0; k < h; ++k)
    for (int c = 0; c < w; ++c) {
      // Row k, column c lives at k * 10 + 2 * c; row 1, column 2 is index 14 and takes v[12] and
      // v[13]. The highest index used is 16, within the 20 floats.
      re[k * 10 + 2 * c] = v[2 * (k * w + c)];
      im[k * 10 + 2 * c] = v[2 * (k * w + c) + 1];
      input[k * w + c] = {re[k * 10 + 2 * c], im[k * 10 + 2 * c]};
    }
  DSPSplitComplex z{re.data(), im.data()};
  FFTSetup setup = vDSP_create_fftsetup(2, kFFTRadix2);
  // Both strides count floats: 2 between columns, 10 between rows. The sizes that follow are
  // exponents, 2 for width 4 and 1 for height 2.
  vDSP_fft2d_zip(setup, &z, 2, 10, 2, 1, kFFTDirection_Forward);
  vDSP_destroy_fftsetup(setup);
  const CVec expected = DirectDFT(input, w, h, -1);
  for (int k = 0; k < h; ++k)
    for (int c = 0; c < w; ++c) {
      EXPECT_NEAR(re[k * 10 + 2 * c], expected[k * w + c].real(), 1e-5);
      EXPECT_NEAR(im[k * 10 + 2 * c], expected[k * w + c].imag(), 1e-5);
    }
  for (int k = 0; k < h; ++k)
    for (int c = 0; c < w; ++c) {
      EXPECT_EQ(re[k * 10 + 2 * c + 1], 77.0f);
      EXPECT_EQ(im[k * 10 + 2 * c + 1], 77.0f);
    }
}

TEST(VectorLibFFT, SetupLimits) {
  EXPECT_EQ(vDSP_create_fftsetup(3, 1), nullptr);  // only radix 2
  FFTSetup small = vDSP_create_fftsetup(2, kFFTRadix2);
  std::vector<float> re(64, 1.0f), im(64, 0.0f);
  DSPSplitComplex z{re.data(), im.data()};
  // An exponent of 3 exceeds the setup's 2, so the call must leave the data as it was. A transform
  // that ran would gather the 64 ones into re[0] as 64 and leave zeros elsewhere.
  vDSP_fft2d_zip(small, &z, 1, 0, 3, 3, kFFTDirection_Forward);  // larger than the setup
  EXPECT_EQ(re, std::vector<float>(64, 1.0f));
  vDSP_destroy_fftsetup(small);
}

}  // namespace
