// The 3D array's functions of one voxel, reductions and operators, checked against
// std::complex in double precision and against worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/TestSupport.h"
#include "tests/volume/VolumeTestSupport.h"
#include "volume/TArray3D.h"

namespace {

using C = std::complex<double>;

// Builds a row of n x 1 x 1 voxels, where voxel i owns the two floats 2i (real) and 2i + 1
// (imaginary). The sizes count voxels, not floats: six values give nx = 6 and twelve floats. Each
// part is rounded to single precision here, while the references keep working from the double
// values.
TArray3D ComplexVolume(const std::vector<C>& values) {
  TArray3D a(static_cast<int>(values.size()), 1, 1, kComplexArray);
  for (std::size_t i = 0; i < values.size(); ++i) {
    a.data[2 * i] = static_cast<float>(values[i].real());
    a.data[2 * i + 1] = static_cast<float>(values[i].imag());
  }
  return a;
}

// One float per voxel in a row. Callers pass braced lists that are gone at the end of the
// statement and then change the array in place, so the tests need the array to hold its own values
// after construction.
TArray3D RealVolume(const std::vector<float>& values) {
  return TArray3D(static_cast<int>(values.size()), 1, 1, kRealArray, values.data());
}

// Valid for complex arrays only. Voxel 3 is read from floats 6 and 7; a real array of the same
// count has one float per voxel, so the index would hit other voxels or run past the end. That is
// why the tests assert isComplex before calling it.
C Voxel(const TArray3D& a, int i) { return C(a.data[2 * i], a.data[2 * i + 1]); }

// Values spread over the four quadrants; the later ones sit in the second half of
// the interleaved buffer.
const std::vector<C> kSample = {C(0.3, 0.4), C(-0.7, 0.2), C(-0.25, -0.6), C(0.5, -0.35), C(1.5, 2.0), C(-2.0, 0.5)};

}  // namespace

// Every voxel of a complex array, in complex arithmetic (the real and imaginary
// parts are not functions of their own).
TEST(Array3DFunctions, ComplexFunctionsActOnEveryVoxelAsComplexNumbers) {
  // One row of the table: apply changes the whole array in place, reference gives the expected
  // value of a single voxel in double precision. A new function needs only a new row.
  struct Case {
    const char* name;
    std::function<void(TArray3D&)> apply;
    std::function<C(C)> reference;
  };
  // Inverse functions, roots and logarithms have several complex values, so the std::complex
  // references also fix the branch: the array must return the principal one. The logarithms of
  // base 10 and 2 are the natural one divided by a real constant, which scales both the real part
  // and the phase.
  const std::vector<Case> cases = {
      {"sin", [](TArray3D& a) { a.sin(); }, [](C z) { return std::sin(z); }},
      {"cos", [](TArray3D& a) { a.cos(); }, [](C z) { return std::cos(z); }},
      {"tan", [](TArray3D& a) { a.tan(); }, [](C z) { return std::tan(z); }},
      {"asin", [](TArray3D& a) { a.asin(); }, [](C z) { return std::asin(z); }},
      {"acos", [](TArray3D& a) { a.acos(); }, [](C z) { return std::acos(z); }},
      {"atan", [](TArray3D& a) { a.atan(); }, [](C z) { return std::atan(z); }},
      {"sinh", [](TArray3D& a) { a.sinh(); }, [](C z) { return std::sinh(z); }},
      {"cosh", [](TArray3D& a) { a.cosh(); }, [](C z) { return std::cosh(z); }},
      {"tanh", [](TArray3D& a) { a.tanh(); }, [](C z) { return std::tanh(z); }},
      {"asinh", [](TArray3D& a) { a.asinh(); }, [](C z) { return std::asinh(z); }},
      {"acosh", [](TArray3D& a) { a.acosh(); }, [](C z) { return std::acosh(z); }},
      {"atanh", [](TArray3D& a) { a.atanh(); }, [](C z) { return std::atanh(z); }},
      {"sqrt", [](TArray3D& a) { a.sqrt(); }, [](C z) { return std::sqrt(z); }},
      {"sq", [](TArray3D& a) { a.sq(); }, [](C z) { return z * z; }},
      {"pow 2.5", [](TArray3D& a) { a.pow(2.5f); }, [](C z) { return std::pow(z, 2.5); }},
      {"pow2", [](TArray3D& a) { a.pow2(); }, [](C z) { return std::pow(C(2.0), z); }},
      {"pow10", [](TArray3D& a) { a.pow10(); }, [](C z) { return std::pow(C(10.0), z); }},
      {"exp", [](TArray3D& a) { a.exp(); }, [](C z) { return std::exp(z); }},
      {"log", [](TArray3D& a) { a.log(); }, [](C z) { return std::log(z); }},
      {"log10", [](TArray3D& a) { a.log10(); }, [](C z) { return std::log(z) / std::log(10.0); }},
      {"log2", [](TArray3D& a) { a.log2(); }, [](C z) { return std::log(z) / std::log(2.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh array for each case, since apply overwrites its input.
    TArray3D a = ComplexVolume(kSample);
    c.apply(a);
    ASSERT_TRUE(a.isComplex);
    for (std::size_t i = 0; i < kSample.size(); ++i) {
      const C expected = c.reference(kSample[i]);
      // The error is the modulus of the complex difference. The allowance is 2e-6 absolute up to a
      // modulus of 1 and relative above it: 10 to the power 1.5 + 2i has modulus 10^1.5, about
      // 31.6, so there the limit is about 6.3e-5. A fixed limit would be too strict for single
      // precision at such values.
      EXPECT_LT(std::abs(Voxel(a, static_cast<int>(i)) - expected), 2e-6 * std::max(1.0, std::abs(expected)))
          << "voxel " << i << " of " << kSample[i] << ": " << Voxel(a, static_cast<int>(i)) << " vs " << expected;
    }
  }
}

// Results that can be checked by hand, including points on the axes where a part is zero and the
// limits of ceiling and floor, which the sampled comparison leaves out.
TEST(Array3DFunctions, WorkedComplexValues) {
  struct Case {
    const char* name;
    std::function<void(TArray3D&)> apply;
    C input, expected;
  };
  const double pi = M_PI;
  // On complex voxels ceiling and floor limit the modulus and keep the phase: 6+8i has modulus 10,
  // so a ceiling of 5 scales it by 5/10 to 3+4i, and a floor of 10 scales 3+4i by 10/5 to 6+8i.
  // Zero has no phase to keep and becomes the real limit, 1+0i. In contrast, abs works on each
  // part, so -3-4i gives 3+4i and not the modulus 5.
  const std::vector<Case> cases = {
      {"sqrt(-4)", [](TArray3D& a) { a.sqrt(); }, C(-4, 0), C(0, 2)},
      {"sq(i)", [](TArray3D& a) { a.sq(); }, C(0, 1), C(-1, 0)},
      {"log10(10i)", [](TArray3D& a) { a.log10(); }, C(0, 10), C(1, 0.682188)},  // (pi/2) / ln 10
      {"log2(2i)", [](TArray3D& a) { a.log2(); }, C(0, 2), C(1, 2.266180)},      // (pi/2) / ln 2
      {"exp(i pi)", [](TArray3D& a) { a.exp(); }, C(0, pi), C(-1, 0)},
      {"pow2(1)", [](TArray3D& a) { a.pow2(); }, C(1, 0), C(2, 0)},
      {"ceiling 5 of 6+8i", [](TArray3D& a) { a.ceiling(5); }, C(6, 8), C(3, 4)},
      {"ceiling 5 of 3+4i", [](TArray3D& a) { a.ceiling(5); }, C(3, 4), C(3, 4)},
      {"floor 1 of 0", [](TArray3D& a) { a.floor(1); }, C(0, 0), C(1, 0)},
      {"floor 1 of i", [](TArray3D& a) { a.floor(1); }, C(0, 1), C(0, 1)},
      {"floor 10 of 3+4i", [](TArray3D& a) { a.floor(10); }, C(3, 4), C(6, 8)},
      {"abs(-3-4i)", [](TArray3D& a) { a.abs(); }, C(-3, -4), C(3, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same input twice, so the second voxel, in floats 2 and 3, must come out like the first.
    TArray3D a = ComplexVolume({c.input, c.input});
    c.apply(a);
    ASSERT_TRUE(a.isComplex);
    for (int i = 0; i < 2; ++i) {
      // The limit is absolute because some expected parts are zero and the worked constants have
      // six decimals. Pi rounded to float leaves an imaginary part of about -9e-8 in exp(i pi),
      // well within it.
      EXPECT_NEAR(a.data[2 * i], c.expected.real(), 1e-6);
      EXPECT_NEAR(a.data[2 * i + 1], c.expected.imag(), 1e-6);
    }
  }
}

// A real array must stay real through these functions, and its ceiling and floor act on the value
// itself.
TEST(Array3DFunctions, RealFunctionsAndClamps) {
  struct Case {
    const char* name;
    std::function<void(TArray3D&)> apply;
    std::function<double(double)> reference;
  };
  const std::vector<Case> cases = {
      {"sqrt", [](TArray3D& a) { a.sqrt(); }, [](double v) { return std::sqrt(v); }},
      {"sq", [](TArray3D& a) { a.sq(); }, [](double v) { return v * v; }},
      {"pow 3", [](TArray3D& a) { a.pow(3); }, [](double v) { return v * v * v; }},
      {"pow2", [](TArray3D& a) { a.pow2(); }, [](double v) { return std::exp2(v); }},
      {"pow10", [](TArray3D& a) { a.pow10(); }, [](double v) { return std::pow(10.0, v); }},
      {"exp", [](TArray3D& a) { a.exp(); }, [](double v) { return std::exp(v); }},
      {"log", [](TArray3D& a) { a.log(); }, [](double v) { return std::log(v); }},
      {"log10", [](TArray3D& a) { a.log10(); }, [](double v) { return std::log10(v); }},
      {"log2", [](TArray3D& a) { a.log2(); }, [](double v) { return std::log2(v); }},
      {"sin", [](TArray3D& a) { a.sin(); }, [](double v) { return std::sin(v); }},
      {"atanh", [](TArray3D& a) { a.atanh(); }, [](double v) { return std::atanh(v); }},
      {"abs", [](TArray3D& a) { a.abs(); }, [](double v) { return std::fabs(v); }},
      {"ceiling 0.5", [](TArray3D& a) { a.ceiling(0.5f); }, [](double v) { return std::min(v, 0.5); }},
      {"floor 0.5", [](TArray3D& a) { a.floor(0.5f); }, [](double v) { return std::max(v, 0.5); }},
  };
  // All values lie strictly between 0 and 1, inside the domains of sqrt, the logarithms and atanh;
  // a NaN would fail the comparison. They fall on both sides of the clamp limit 0.5 and exactly on
  // it. Stored as floats, they reach the reference with the same rounding as the array.
  const std::vector<float> values = {0.25f, 0.5f, 0.75f, 0.125f, 0.9f};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TArray3D a = RealVolume(values);
    c.apply(a);
    ASSERT_FALSE(a.isComplex);
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(a.data[i], c.reference(values[i]), 2e-6 * std::max(1.0, std::fabs(c.reference(values[i]))));
  }
  // Only 7 exceeds the limit and is cut to 5. Clamping involves no rounding with these values, so
  // the comparison can be exact.
  TArray3D clamp = RealVolume({7, 4, -3});
  clamp.ceiling(5);
  EXPECT_EQ(Floats(clamp), (std::vector<float>{5, 4, -3}));
}

// Each reduction turns complex voxels into one float per voxel and clears isComplex: five voxels
// held in ten floats must leave exactly five floats. A real array goes through the same calls as
// if its imaginary parts were zero, except for its phase, which is 0 even for -2.
TEST(Array3DFunctions, ReductionsOfComplexAndRealArrays) {
  // Rounded to float in advance, because the results are compared for exact equality.
  const float halfPi = static_cast<float>(std::asin(1.0));
  struct Case {
    const char* name;
    std::function<void(TArray3D&)> apply;
    std::vector<float> fromComplex;  // of 0, i, -i, -1, 3+4i
    std::vector<float> fromReal;     // of -2, 0, 3
  };
  // Phase and atan2 take their arguments in opposite order, which shows at -1: the phase is
  // atan2(0, -1) = pi, while the atan2 member gives atan2(-1, 0) = -pi/2. At -i it is the other
  // way round, with -pi/2 and pi.
  const std::vector<Case> cases = {
      {"Modulus", [](TArray3D& a) { a.Modulus(); }, {0, 1, 1, 1, 5}, {2, 0, 3}},
      {"Intensity", [](TArray3D& a) { a.Intensity(); }, {0, 1, 1, 1, 25}, {4, 0, 9}},
      {"Phase", [](TArray3D& a) { a.Phase(); },
       {0, halfPi, -halfPi, static_cast<float>(M_PI), std::atan2(4.0f, 3.0f)}, {0, 0, 0}},
      {"RealPart", [](TArray3D& a) { a.RealPart(); }, {0, 0, 0, -1, 3}, {-2, 0, 3}},
      {"ImaginaryPart", [](TArray3D& a) { a.ImaginaryPart(); }, {0, 1, -1, 0, 4}, {0, 0, 0}},
      // atan2 of the real part over the imaginary part; a real value over 0.
      {"atan2", [](TArray3D& a) { a.atan2(); },
       {0, 0, static_cast<float>(M_PI), -halfPi, std::atan2(3.0f, 4.0f)}, {-halfPi, 0, halfPi}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TArray3D a = ComplexVolume({C(0, 0), C(0, 1), C(0, -1), C(-1, 0), C(3, 4)});
    c.apply(a);
    EXPECT_FALSE(a.isComplex);
    EXPECT_EQ(Floats(a), c.fromComplex);
    TArray3D r = RealVolume({-2, 0, 3});
    c.apply(r);
    EXPECT_FALSE(r.isComplex);
    EXPECT_EQ(Floats(r), c.fromReal);
  }
}

// ---- operators with scalars ---------------------------------------------------------------------

TEST(Array3DFunctions, FloatOperators) {
  // The steps build on each other, so each expected list starts from the one before. Adding or
  // subtracting a float touches only the real parts (1 + 2.5 = 3.5, the 2 stays), while
  // multiplying and dividing scale both. Every intermediate value is exact in binary, which allows
  // exact comparison.
  TArray3D c = ComplexVolume({C(1, 2), C(-3, 4)});
  c += 2.5f;
  EXPECT_EQ(Floats(c), (std::vector<float>{3.5f, 2, -0.5f, 4}));
  c -= 0.5f;
  EXPECT_EQ(Floats(c), (std::vector<float>{3, 2, -1, 4}));
  c *= 2.0f;
  EXPECT_EQ(Floats(c), (std::vector<float>{6, 4, -2, 8}));
  c /= 4.0f;
  EXPECT_EQ(Floats(c), (std::vector<float>{1.5f, 1, -0.5f, 2}));
  c /= 0.0f;  // refused
  EXPECT_EQ(Floats(c), (std::vector<float>{1.5f, 1, -0.5f, 2}));
  c += 0.0f;
  EXPECT_EQ(Floats(c), (std::vector<float>{1.5f, 1, -0.5f, 2}));
  c *= 0.0f;  // zero, not a no-op
  EXPECT_EQ(Floats(c), (std::vector<float>{0, 0, 0, 0}));
  // The assignment sets the imaginary parts to zero and leaves the array complex, hence four
  // floats.
  c = 7.0f;
  EXPECT_EQ(Floats(c), (std::vector<float>{7, 0, 7, 0}));

  // With one float per voxel the sum reaches every element: (1 + 1) * 3 = 6, (-2 + 1) * 3 = -3, (3
  // + 1) * 3 = 12.
  TArray3D r = RealVolume({1, -2, 3});
  r += 1.0f;
  r *= 3.0f;
  EXPECT_EQ(Floats(r), (std::vector<float>{6, -3, 12}));
  r *= 0.0f;
  EXPECT_EQ(Floats(r), (std::vector<float>{0, 0, 0}));
  r = -1.5f;
  EXPECT_EQ(Floats(r), (std::vector<float>{-1.5f, -1.5f, -1.5f}));
}

// A complex scalar makes a real array complex under every operator, the plain assignment included,
// so the real array is checked as voxels with imaginary part 0 before the operation.
TEST(Array3DFunctions, ComplexScalarOperatorsOnBothKinds) {
  const C k(0.5, -2.0);
  struct Case {
    const char* name;
    std::function<void(TArray3D&, const Cmplx&)> apply;
    std::function<C(C, C)> reference;
  };
  const std::vector<Case> cases = {
      {"=", [](TArray3D& a, const Cmplx& s) { a = s; }, [](C, C s) { return s; }},
      {"+=", [](TArray3D& a, const Cmplx& s) { a += s; }, [](C z, C s) { return z + s; }},
      {"-=", [](TArray3D& a, const Cmplx& s) { a -= s; }, [](C z, C s) { return z - s; }},
      {"*=", [](TArray3D& a, const Cmplx& s) { a *= s; }, [](C z, C s) { return z * s; }},
      {"/=", [](TArray3D& a, const Cmplx& s) { a /= s; }, [](C z, C s) { return z / s; }},
  };
  // Both 0.5 and -2 are exact in single precision, so the array and the reference use the same
  // scalar.
  const Cmplx scalar{static_cast<float>(k.real()), static_cast<float>(k.imag())};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TArray3D a = ComplexVolume(kSample);
    c.apply(a, scalar);
    const std::vector<float> reals = {2.0f, -1.0f, 0.25f};
    TArray3D r = RealVolume(reals);
    c.apply(r, scalar);
    ASSERT_TRUE(a.isComplex);
    // The real array must have switched kind before Voxel reads pairs from it; 2 + (0.5-2i), for
    // example, is then stored as 2.5, -2.
    ASSERT_TRUE(r.isComplex);
    for (std::size_t i = 0; i < kSample.size(); ++i)
      EXPECT_LT(std::abs(Voxel(a, static_cast<int>(i)) - c.reference(kSample[i], k)), 1e-6);
    for (std::size_t i = 0; i < reals.size(); ++i)
      EXPECT_LT(std::abs(Voxel(r, static_cast<int>(i)) - c.reference(C(reals[i], 0), k)), 1e-6);
  }
  // 2 times i is 2i: the single float becomes the pair 0, 2.
  TArray3D two = RealVolume({2});
  two *= Cmplx{0, 1};
  EXPECT_EQ(Floats(two), (std::vector<float>{0, 2}));
  // Division by a complex zero is carried out, unlike division by the float 0, which leaves the
  // array as it was. The result may be infinite or NaN, and isfinite rejects both.
  TArray3D byZero = ComplexVolume({C(1, 1)});
  byZero /= Cmplx{0, 0};
  EXPECT_FALSE(std::isfinite(byZero.data[0]));
}

// ---- operators with arrays --------------------------------------------------------------------

TEST(Array3DFunctions, ArrayOperatorsOverEveryKindPairing) {
  struct Case {
    const char* name;
    std::function<void(TArray3D&, const TArray3D&)> apply;
    std::function<C(C, C)> reference;
  };
  const std::vector<Case> cases = {
      {"+=", [](TArray3D& a, const TArray3D& b) { a += b; }, [](C x, C y) { return x + y; }},
      {"-=", [](TArray3D& a, const TArray3D& b) { a -= b; }, [](C x, C y) { return x - y; }},
      {"*=", [](TArray3D& a, const TArray3D& b) { a *= b; }, [](C x, C y) { return x * y; }},
      {"/=", [](TArray3D& a, const TArray3D& b) { a /= b; }, [](C x, C y) { return x / y; }},
      {"=", [](TArray3D& a, const TArray3D& b) { a = b; }, [](C, C y) { return y; }},
  };
  const std::vector<C> left = {C(1, 2), C(-3, 0.5), C(0.25, -1), C(2, 2)};
  // No real part is zero, because the real version of this operand keeps only those and serves as
  // a divisor.
  const std::vector<C> right = {C(0.5, -1), C(2, 3), C(-1, 0.75), C(4, -0.5)};
  // A real array drops the imaginary parts of the list, so the expected values below must drop
  // them too.
  auto make = [](const std::vector<C>& v, bool complex) {
    // 2 x 2 x 1 on one side, 4 x 1 x 1 on the other: only the counts must agree.
    TArray3D a(complex ? 2 : 4, complex ? 2 : 1, 1, complex ? kComplexArray : kRealArray);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (complex) {
        a.data[2 * i] = static_cast<float>(v[i].real()), a.data[2 * i + 1] = static_cast<float>(v[i].imag());
      } else {
        a.data[i] = static_cast<float>(v[i].real());
      }
    }
    return a;
  };
  // Five operators over four pairings of kinds; in the mixed pairings the two arrays also differ
  // in shape, with 4 voxels each.
  for (const auto& c : cases)
    for (bool thisComplex : {false, true})
      for (bool otherComplex : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << (thisComplex ? " complex" : " real") << " with "
                                        << (otherComplex ? "complex" : "real"));
        TArray3D a = make(left, thisComplex);
        TArray3D b = make(right, otherComplex);
        // Marks the right operand, so that a storage mode passed on to the left one can be seen.
        b.storageMode = kReciprocalSpaceStorage;
        const int nx = a.nx;
        c.apply(a, b);
        EXPECT_EQ(a.nx, nx);  // sizes stay
        // Only the assignment takes the other's storage mode.
        EXPECT_EQ(a.storageMode, std::string(c.name) == "=" ? kReciprocalSpaceStorage : kRealSpaceStorage);
        // The kind: complex when either is, except that the assignment takes other's.
        const bool complex = std::string(c.name) == "=" ? otherComplex : (thisComplex || otherComplex);
        // Stops here on a wrong kind, since the kind decides whether voxel i is read as a pair or
        // as one float.
        ASSERT_EQ(a.isComplex, complex);
        for (int i = 0; i < 4; ++i) {
          // The operands are rebuilt as make stored them. For a real left and a complex right
          // array, += on voxel 0 gives 1 + (0.5-1i) = 1.5-1i.
          const C x = thisComplex ? left[i] : C(left[i].real(), 0);
          const C y = otherComplex ? right[i] : C(right[i].real(), 0);
          C expected = c.reference(x, y);
          // A complex array combined with a real one keeps its imaginary parts in
          // additions and subtractions; in the assignment they are dropped.
          const C got = complex ? Voxel(a, i) : C(a.data[i], 0);
          if (!complex) expected = C(expected.real(), 0);
          EXPECT_LT(std::abs(got - expected), 1e-6) << "voxel " << i << ": " << got << " vs " << expected;
        }
      }
}

// When the voxel counts differ, the operator must report and return with the left array's kind,
// storage mode and values untouched.
TEST(Array3DFunctions, DifferentCountsShowTheirMessageAndChangeNothing) {
  struct Case {
    const char* message;
    std::function<void(TArray3D&, const TArray3D&)> apply;
  };
  const std::vector<Case> cases = {
      {"trying to equate two different size 3D Arrays", [](TArray3D& a, const TArray3D& b) { a = b; }},
      {"Trying to add two different size 3D Arrays", [](TArray3D& a, const TArray3D& b) { a += b; }},
      {"Trying to subtract two different size 3D Arrays", [](TArray3D& a, const TArray3D& b) { a -= b; }},
      {"Trying to multiply two different size 3D Arrays", [](TArray3D& a, const TArray3D& b) { a *= b; }},
      {"Trying to divide two different size 3D Arrays", [](TArray3D& a, const TArray3D& b) { a /= b; }},
  };
  const auto values = VolumeValues(64);
  for (const auto& c : cases)
    for (bool otherComplex : {false, true}) {
      SCOPED_TRACE(c.message);
      // 4 x 4 x 4 is 64 voxels against 7 x 9 = 63 below, so the counts miss each other by just
      // one.
      TArray3D a(4, 4, 4, kRealArray, values.data());
      TArray3D b(7, 9, 1, otherComplex ? kComplexArray : kRealArray);  // 63 voxels
      b = 1.0f;
      // Differs from the left array's mode, so an assignment that took over the mode before
      // comparing the counts would be caught.
      b.storageMode = kReciprocalSpaceStorage;
      // The message list is shared between cases; cleared here, it must hold exactly one entry
      // after the operator.
      ScriptedMessages().clear();
      c.apply(a, b);
      EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{c.message});
      EXPECT_FALSE(a.isComplex);
      EXPECT_EQ(a.storageMode, kRealSpaceStorage);
      EXPECT_EQ(Floats(a), values);
    }
}

// The array keeps its three sections and takes the kind and storage mode of the 2D source, whose 4
// x 4 plane is repeated in each section.
TEST(Array3DFunctions, AssigningA2DArrayFillsEverySection) {
  // 16 complex voxels need 32 floats. All are distinct, so a shifted or swapped section would not
  // compare equal.
  std::vector<float> plane(32);
  for (int i = 0; i < 32; ++i) plane[i] = i * 0.5f;
  TArray source(4, 4, kComplexArray, plane.data());
  source.storageMode = kReciprocalSpaceStorage;
  TArray3D a(4, 4, 3);
  a = source;
  ASSERT_TRUE(a.isComplex);
  EXPECT_EQ(a.voxelCount, 48);
  EXPECT_EQ(a.storageMode, kReciprocalSpaceStorage);
  // Section z starts at float 32z; the last one ends at 96, which is 2 * 48 floats.
  for (int z = 0; z < 3; ++z) EXPECT_EQ(std::vector<float>(a.data + 32 * z, a.data + 32 * (z + 1)), plane) << z;

  // 4 x 5 does not match the 4 x 4 sections, so the assignment has to be refused with a message.
  TArray other(4, 5, kRealArray, nullptr);
  ScriptedMessages().clear();
  // Taken after the first assignment, so the refused one must leave the three filled sections as
  // they are.
  const auto before = Floats(a);
  a = other;
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Trying to assign different size 3D images"});
  EXPECT_EQ(Floats(a), before);
}
