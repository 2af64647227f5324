// Element-wise functions of arrays in place, and the functions returning new arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/TArray.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

// Rounded to float because the tables below hold float results, such as the phase of (-1, 0),
// which is pi.
const float kPi = static_cast<float>(M_PI);
const float kInf = std::numeric_limits<float>::infinity();

// Each function runs in place on a complex array and then on a real one. A complex input shrinks
// to one float per element. A real input follows its own rule: Modulus, RealPart, ImaginaryPart
// and atan2 leave (-3, 2) as it is, Intensity squares it and Phase writes zeros.
TEST(Functions, ComplexToRealExtractions) {
  const struct {
    const char* name;
    void (*fn)(TArray&);
    std::vector<float> complexResult;  // of (3, 4), (0, -2), (-1, 0)
    std::vector<float> realResult;     // of (-3, 2)
  } cases[] = {
      {"Modulus", [](TArray& a) { a.Modulus(false); }, {5, 2, 1}, {-3, 2}},
      {"Intensity", [](TArray& a) { a.Intensity(false); }, {25, 4, 1}, {9, 4}},
      {"Phase", [](TArray& a) { a.Phase(false); }, {std::atan2(4.0f, 3.0f), -kPi / 2, kPi}, {0, 0}},
      {"RealPart", [](TArray& a) { a.RealPart(false); }, {3, 0, -1}, {-3, 2}},
      {"ImaginaryPart", [](TArray& a) { a.ImaginaryPart(false); }, {4, -2, 0}, {-3, 2}},
      {"atan2", [](TArray& a) { a.atan2(); }, {std::atan2(4.0f, 3.0f), -kPi / 2, kPi}, {-3, 2}},
  };
  for (const auto& c : cases) {
    TArray z = ComplexArray(3, 1, {3, 4, 0, -2, -1, 0});
    c.fn(z);
    // The flag matters for the next check: data[i] is element i only once the array is real, while
    // a complex array interleaves two floats per element.
    EXPECT_FALSE(z.complex) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(z.data[i], c.complexResult[i]) << c.name << " " << i;
    TArray r = RealArray(2, 1, {-3, 2});
    c.fn(r);
    EXPECT_FALSE(r.complex);
    EXPECT_EQ(Floats(r), c.realResult) << c.name;
  }
}

TEST(Functions, PositivePhaseDependsOnTheLargestPhase) {
  TArray a = ComplexArray(1, 1, {1, -1});
  a.Phase(true);
  EXPECT_EQ(a.data[0], 0.0f);  // largest phase below 3: negatives become 0
  // (1, -1) has phase -pi/4. The second element, just under pi, lifts the largest phase above 3,
  // and the first gains 2 pi: 7 pi / 4, about 5.498. The positive phase stays as it was.
  TArray b = ComplexArray(2, 1, {1, -1, -1, 0.001f});
  b.Phase(true);
  EXPECT_NEAR(b.data[0], 7 * M_PI / 4, 1e-6);
  EXPECT_NEAR(b.data[1], std::atan2(0.001, -1.0), 1e-6);
  TArray c = ComplexArray(2, 1, {0, -1, 0, 1});
  c.Phase(true);
  EXPECT_NEAR(c.data[0], 3 * M_PI / 2, 1e-6);
  EXPECT_NEAR(c.data[1], M_PI / 2, 1e-6);
}

TEST(Functions, ConjugatesAndProducts) {
  TArray a = ComplexArray(2, 1, {3, 4, 1, 0});
  a.ComplexConjugate();
  EXPECT_EQ(a.data[1], -4.0f);
  // An equality check could not show this, because -0 == 0.
  EXPECT_TRUE(std::signbit(a.data[3]));  // 0 becomes -0
  TArray b = ComplexArray(1, 1, {3, 4});
  // z times its conjugate is 9 + 16 = 25 with imaginary part 0. The array stays complex, so it
  // still holds two floats.
  b.MultiplyComplexConjugate();
  EXPECT_EQ(Floats(b), (std::vector<float>{25, 0}));
  TArray c = ComplexArray(1, 1, {-3, 4});
  // abs works on each float separately, so (-3, 4) gives (3, 4) and not the modulus 5.
  c.abs();
  EXPECT_EQ(Floats(c), (std::vector<float>{3, 4}));
  EXPECT_DOUBLE_EQ(ComplexArray(1, 1, {3, 4}).VectorLength(), 5.0);
}

TEST(Functions, RealElementaryFunctions) {
  // The inputs lie between 0 and 1, inside the domains of asin, acos, atanh and the logarithms.
  // acosh needs at least 1 and gets its own array below.
  const std::vector<float> x = {0.2f, 0.5f, 0.8f};
  const struct {
    const char* name;
    void (*fn)(TArray&);
    // The pointer type selects the double overload of each std function.
    double (*ref)(double);
  } cases[] = {
      {"exp", [](TArray& a) { a.exp(); }, std::exp},      {"sqrt", [](TArray& a) { a.sqrt(); }, std::sqrt},
      {"log10", [](TArray& a) { a.log10(); }, std::log10}, {"log2", [](TArray& a) { a.log2(); }, std::log2},
      {"cos", [](TArray& a) { a.cos(); }, std::cos},      {"sin", [](TArray& a) { a.sin(); }, std::sin},
      {"tan", [](TArray& a) { a.tan(); }, std::tan},      {"asin", [](TArray& a) { a.asin(); }, std::asin},
      {"acos", [](TArray& a) { a.acos(); }, std::acos},   {"atan", [](TArray& a) { a.atan(); }, std::atan},
      {"sinh", [](TArray& a) { a.sinh(); }, std::sinh},   {"cosh", [](TArray& a) { a.cosh(); }, std::cosh},
      {"tanh", [](TArray& a) { a.tanh(); }, std::tanh},   {"asinh", [](TArray& a) { a.asinh(); }, std::asinh},
      {"atanh", [](TArray& a) { a.atanh(); }, std::atanh}, {"exp2", [](TArray& a) { a.pow2(); }, std::exp2},
      {"sq", [](TArray& a) { a.sq(); }, [](double v) { return v * v; }},
      {"pow10", [](TArray& a) { a.pow10(); }, [](double v) { return std::pow(10.0, v); }},
      {"pow 2.5", [](TArray& a) { a.pow(2.5f); }, [](double v) { return std::pow(v, 2.5); }},
  };
  for (const auto& c : cases) {
    TArray a(3, kRealArray, x.data());
    c.fn(a);
    // The tolerance is absolute up to a reference of 1 and relative above it: 10^0.8 is about
    // 6.31, which allows 1.9e-6.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.data[i], c.ref(x[i]), 3e-7 * std::max(1.0, std::fabs(c.ref(x[i])))) << c.name;
  }
  TArray h = RealArray(2, 1, {1.5f, 3});
  h.acosh();
  EXPECT_NEAR(h.data[1], std::acosh(3.0), 1e-6);
  // Unlike log, log10 and log2 do not shift the values first, so a 0 gives minus infinity.
  TArray l = RealArray(2, 1, {0, 8});
  l.log10();
  EXPECT_EQ(l.data[0], -kInf);
  // log10 has overwritten l, so the input is set again before log2.
  l = RealArray(2, 1, {0, 8});
  l.log2();
  EXPECT_EQ(l.data[0], -kInf);
  EXPECT_NEAR(l.data[1], 3.0f, 1e-6);
}

// The shift adds 1 - minimum when the minimum is below 1. Here that is 3, so -2, 0 and 3 become 1,
// 3 and 6 before the logarithm is taken.
TEST(Functions, LogShiftsRealArraysToAMinimumOfOne) {
  TArray a = RealArray(3, 1, {-2, 0, 3});
  a.log();
  EXPECT_FLOAT_EQ(a.data[0], 0.0f);
  EXPECT_FLOAT_EQ(a.data[1], std::log(3.0f));
  EXPECT_FLOAT_EQ(a.data[2], std::log(6.0f));
  // min holds the minimum of the input, from before the shift and the logarithm.
  EXPECT_EQ(a.min, -2.0f);
  TArray b = RealArray(2, 1, {2, 4});  // minimum above 1: no shift
  b.log();
  EXPECT_FLOAT_EQ(b.data[0], std::log(2.0f));
}

TEST(Functions, ComplexElementaryFunctionsAgreeWithStdComplex) {
  // A point in the second quadrant: its phase is about 2.61, which a plain atan(im / re) would
  // miss by pi.
  const std::complex<double> z(-1.2, 0.7);
  const struct {
    const char* name;
    void (*fn)(TArray&);
    // For log10 and log2 only the real part is in the new base; the imaginary part is the phase in
    // radians, not divided by ln 10 or ln 2.
    std::complex<double> expected;
  } cases[] = {
      {"exp", [](TArray& a) { a.exp(); }, std::exp(z)},
      {"log", [](TArray& a) { a.log(); }, std::log(z)},
      {"log10", [](TArray& a) { a.log10(); }, {std::log10(std::abs(z)), std::arg(z)}},
      {"log2", [](TArray& a) { a.log2(); }, {std::log2(std::abs(z)), std::arg(z)}},
      {"sqrt", [](TArray& a) { a.sqrt(); }, std::sqrt(z)},
      {"sq", [](TArray& a) { a.sq(); }, z * z},
      {"pow", [](TArray& a) { a.pow(1.5f); }, std::pow(z, 1.5)},
      {"pow2", [](TArray& a) { a.pow2(); }, std::pow(2.0, z)},
      {"pow10", [](TArray& a) { a.pow10(); }, std::pow(10.0, z)},
  };
  for (const auto& c : cases) {
    TArray a = ComplexArray(1, 1, {static_cast<float>(z.real()), static_cast<float>(z.imag())});
    c.fn(a);
    EXPECT_TRUE(a.complex);
    // Both parts are measured against the modulus of the result, so a small part beside a large
    // one is not held to its own relative error.
    EXPECT_NEAR(a.data[0], c.expected.real(), 2e-6 * std::abs(c.expected)) << c.name;
    EXPECT_NEAR(a.data[1], c.expected.imag(), 2e-6 * std::abs(c.expected)) << c.name;
  }
  TArray s = ComplexArray(2, 1, {-4, 0, 0, 1});
  s.sqrt();
  EXPECT_NEAR(s.data[0], 0.0f, 1e-6);
  EXPECT_NEAR(s.data[1], 2.0f, 1e-6);
  s = ComplexArray(1, 2, {0, 1, 0, 0});
  s.sq();
  EXPECT_NEAR(s.data[0], -1.0f, 1e-6);
  EXPECT_NEAR(s.data[1], 0.0f, 1e-6);
}

// On complex arrays the limits apply to the modulus and the phase is kept: under ceiling(5), (6,
// 8) with modulus 10 is scaled by 5 / 10 to (3, 4). Real arrays are limited by signed value.
TEST(Functions, Clamping) {
  TArray a = ComplexArray(2, 1, {3, 4, 6, 8});
  a.ceiling(5);
  EXPECT_EQ(Floats(a), (std::vector<float>{3, 4, 3, 4}));
  TArray b = ComplexArray(2, 1, {0.6f, 0.8f, 0, 0});
  b.floor(5);
  EXPECT_FLOAT_EQ(b.data[0], 3.0f);
  EXPECT_FLOAT_EQ(b.data[1], 4.0f);
  // A zero element has no direction along which to reach modulus 5, and both of its parts become
  // NaN.
  EXPECT_TRUE(std::isnan(b.data[2]));
  EXPECT_TRUE(std::isnan(b.data[3]));
  TArray c = RealArray(3, 1, {0, 1.5f, 3});
  c.clip(1, 2);
  EXPECT_EQ(Floats(c), (std::vector<float>{1, 1.5f, 2}));
  TArray d = RealArray(3, 1, {0, 1.5f, 3});
  d.ceiling(1);
  EXPECT_EQ(Floats(d), (std::vector<float>{0, 1, 1}));
  d = RealArray(3, 1, {0, 1.5f, 3});
  d.floor(1);
  EXPECT_EQ(Floats(d), (std::vector<float>{1, 1.5f, 3}));
  TArray e = ComplexArray(2, 1, {0.3f, 0.4f, 30, 40});  // moduli 0.5 and 50
  // The first element is scaled by 1 / 0.5 = 2 and the second by 10 / 50 = 0.2.
  e.clip(1, 10);
  EXPECT_FLOAT_EQ(e.data[0], 0.6f);
  EXPECT_FLOAT_EQ(e.data[1], 0.8f);
  EXPECT_FLOAT_EQ(e.data[2], 6.0f);
  EXPECT_FLOAT_EQ(e.data[3], 8.0f);
}

TEST(Functions, ElementWiseMinimumAndMaximum) {
  TArray a = RealArray(3, 1, {1, 5, -2});
  TArray b = RealArray(3, 1, {2, 4, -3});
  // Min and Max overwrite the array they are called on, so each gets its own copy of a.
  TArray lo(a), hi(a);
  lo.Min(&b);
  hi.Max(&b);
  EXPECT_EQ(Floats(lo), (std::vector<float>{1, 4, -3}));
  EXPECT_EQ(Floats(hi), (std::vector<float>{2, 5, -2}));
  TArray shorter = RealArray(1, 1, {-10});  // only the floats it holds are used
  hi.Min(&shorter);
  EXPECT_EQ(Floats(hi), (std::vector<float>{-10, 5, -2}));
}

TEST(Functions, NewArrayFunctions) {
  // Without source data the elements are 0, and e^(i 0) = 1 + 0i is expected everywhere.
  TArray zeros(2, 2, kRealArray, nullptr);
  TArray e = MakeCosISin(zeros);
  EXPECT_TRUE(e.complex);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e.data[2 * i], 1.0f);
    EXPECT_EQ(e.data[2 * i + 1], 0.0f);
  }
  TArray z = ComplexArray(1, 1, {0, 1});
  // i times i is -1, so the result is the real number e^-1.
  TArray f = MakeCosISin(z);
  EXPECT_FLOAT_EQ(f.data[0], std::exp(-1.0f));
  EXPECT_FLOAT_EQ(f.data[1], 0.0f);
  TArray g = ComplexArray(1, 1, {0.5f, 0.25f});  // e^{i(0.5 + 0.25i)}
  TArray gi = MakeCosISin(g);
  const std::complex<double> ge = std::exp(std::complex<double>(0, 1) * std::complex<double>(0.5, 0.25));
  EXPECT_NEAR(gi.data[0], ge.real(), 1e-6);
  EXPECT_NEAR(gi.data[1], ge.imag(), 1e-6);

  TArray r = RealArray(2, 1, {10, 1000});
  // Set by hand so that the checks below can tell a fresh result from one that inherited these
  // fields.
  r.mean = 4;
  r.storageMode = 1;
  TArray l = log10(r);
  EXPECT_EQ(Floats(l), (std::vector<float>{1, 3}));
  EXPECT_EQ(l.storageMode, 0);
  EXPECT_EQ(l.mean, -99999.0);
  EXPECT_EQ(Floats(r), (std::vector<float>{10, 1000}));
  TArray p = pow(r, 0.5f);
  EXPECT_FLOAT_EQ(p.data[0], std::sqrt(10.0f));
}

}  // namespace
