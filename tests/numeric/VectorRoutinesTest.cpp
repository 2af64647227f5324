// The vector routines on whole buffers: real, interleaved complex and mixed operands.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "numeric/VectorRoutines.h"

namespace {

using cf = std::complex<float>;

// These routines take operands in reading order, so subtract(a, b) is a - b, the reverse of the
// vDSP argument order. The inputs are chosen so that every result, such as -4 / 8 = -0.5, is exact
// in binary, which allows EXPECT_EQ instead of a tolerance.
TEST(VectorRoutines, RealOperandOrder) {
  const float a[] = {6, -4, 9}, b[] = {2, 8, -3};
  float out[3];
  const struct {
    const char* name;
    void (*fn)(const float*, const float*, float*, long);
    float (*ref)(float, float);
  } cases[] = {
      {"add", VectorVectorAdd, [](float x, float y) { return x + y; }},
      {"subtract", VectorVectorSubtract, [](float x, float y) { return x - y; }},
      {"multiply", VectorVectorMultiply, [](float x, float y) { return x * y; }},
      {"divide", VectorVectorDivide, [](float x, float y) { return x / y; }},
  };
  for (const auto& c : cases) {
    c.fn(a, b, out, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.ref(a[i], b[i])) << c.name;
  }
  const struct {
    const char* name;
    void (*fn)(const float*, float, float*, long);
    float (*ref)(float, float);
  } scalars[] = {
      {"+s", VectorScalarAdd, [](float x, float s) { return x + s; }},
      {"-s", VectorScalarsubtract, [](float x, float s) { return x - s; }},
      {"*s", VectorScalarMultiply, [](float x, float s) { return x * s; }},
      {"/s", VectorScalarDivide, [](float x, float s) { return x / s; }},
  };
  for (const auto& c : scalars) {
    // Scalars go by value here; dividing by 4 keeps the quotients exact, for example 9 / 4 = 2.25.
    c.fn(a, 4.0f, out, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.ref(a[i], 4.0f)) << c.name;
  }
}

TEST(VectorRoutines, ComplexWithComplex) {
  // Each array holds two complex numbers as re, im pairs: a is 1+2i and -3+0.5i, b is 0.5-i and
  // 2+4i.
  const float a[] = {1, 2, -3, 0.5f}, b[] = {0.5f, -1, 2, 4};
  float out[4];
  const struct {
    const char* name;
    void (*fn)(const float*, const float*, float*, long);
    cf (*ref)(cf, cf);
  } cases[] = {
      {"add", CVectorCVectorAdd, [](cf x, cf y) { return x + y; }},
      {"subtract", CVectorCVectorSubtract, [](cf x, cf y) { return x - y; }},
      {"multiply", CVectorCVectorMultiply, [](cf x, cf y) { return x * y; }},
      {"divide", CVectorCVectorDivide, [](cf x, cf y) { return x / y; }},
  };
  for (const auto& c : cases) {
    // The count is in complex numbers, so 2 covers all four floats.
    c.fn(a, b, out, 2);
    for (int i = 0; i < 2; ++i) {
      const cf e = c.ref({a[2 * i], a[2 * i + 1]}, {b[2 * i], b[2 * i + 1]});
      // The error is measured against the size of the whole result, since one part may cancel:
      // (1+2i)(0.5-i) is 2.5+0i.
      EXPECT_NEAR(out[2 * i], e.real(), 1e-6 * std::abs(e)) << c.name;
      EXPECT_NEAR(out[2 * i + 1], e.imag(), 1e-6 * std::abs(e)) << c.name;
    }
  }
  const Cmplx k{2, -0.5f};
  const struct {
    const char* name;
    void (*fn)(const float*, const Cmplx&, float*, long);
    cf (*ref)(cf, cf);
  } scalars[] = {
      {"+k", CVectorCScalarAdd, [](cf x, cf y) { return x + y; }},
      {"-k", CVectorCScalarSubtract, [](cf x, cf y) { return x - y; }},
      {"*k", CVectorCScalarMultiply, [](cf x, cf y) { return x * y; }},
      {"/k", CVectorCScalarDivide, [](cf x, cf y) { return x / y; }},
  };
  for (const auto& c : scalars) {
    // Rebuilt for each case because the call overwrites it; a keeps the same values for the
    // reference.
    float inplace[] = {1, 2, -3, 0.5f};
    // In place, both parts must be read before either is written. (1+2i)(2-0.5i) is 3+3.5i, but an
    // imaginary part computed from the new real part would be 3*(-0.5) + 2*2 = 2.5.
    c.fn(inplace, k, inplace, 2);
    for (int i = 0; i < 2; ++i) {
      const cf e = c.ref({a[2 * i], a[2 * i + 1]}, {k.re, k.im});
      EXPECT_NEAR(inplace[2 * i], e.real(), 1e-6 * std::abs(e)) << c.name;
      EXPECT_NEAR(inplace[2 * i + 1], e.imag(), 1e-6 * std::abs(e)) << c.name;
    }
  }
}

TEST(VectorRoutines, ComplexWithRealTouchesOnlyWhatTheyShould) {
  const float c[] = {1, 2, 3, 4}, r[] = {10, -2};
  // The -7 marker shows which slots a routine writes; adding a real number should change only the
  // even ones.
  float out[4] = {-7, -7, -7, -7};
  CVectorRVectorAdd(c, r, out, 2);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{11, -7, 1, -7}));  // imaginary parts not written
  CVectorRVectorSubtract(c, r, out, 2);
  EXPECT_EQ(out[0], -9.0f);
  EXPECT_EQ(out[2], 5.0f);
  float same[] = {1, 2, 3, 4};
  CVectorRVectorAdd(same, r, same, 2);  // in place: imaginary parts stay
  EXPECT_EQ(std::vector<float>(same, same + 4), (std::vector<float>{11, 2, 1, 4}));
  // Multiplying and dividing scale both parts, so here the imaginary slots are written too.
  CVectorRVectorMultiply(c, r, out, 2);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10, 20, -6, -8}));
  CVectorRVectorDivide(c, r, out, 2);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.1f, 0.2f, -1.5f, -2}));
  float s[] = {1, 2, 3, 4};
  // Each call works on the previous result in place: adding and then subtracting 5 restores the
  // array, as does doubling and halving it.
  CVectorScalarAdd(s, 5, s, 2);
  EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{6, 2, 8, 4}));
  CVectorScalarSubtract(s, 5, s, 2);
  EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{1, 2, 3, 4}));
  CVectorScalarMultiply(s, 2, s, 2);
  EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{2, 4, 6, 8}));
  CVectorScalarDivide(s, 2, s, 2);
  EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{1, 2, 3, 4}));
  float z[] = {1, 0, 0, -2};
  // Division by zero follows IEEE rules for each float separately: 1/0 is infinity, 0/0 is NaN and
  // -2/0 is -infinity.
  CVectorScalarDivide(z, 0, z, 2);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(z[0], inf);
  EXPECT_TRUE(std::isnan(z[1]));
  EXPECT_TRUE(std::isnan(z[2]));
  EXPECT_EQ(z[3], -inf);
}

TEST(VectorRoutines, ElementaryAndWholeVectorFunctions) {
  float v[] = {8, 0};
  float out[2];
  // The AV_ functions that write to an output array put it after the count, unlike the routines
  // above, whose count comes last.
  AV_vlog2(v, 2, out);
  EXPECT_NEAR(out[0], 3.0f, 3e-7);
  EXPECT_EQ(out[1], -std::numeric_limits<float>::infinity());
  const float pair[] = {3, 4};
  // Here the count is in floats: 3*3 + 4*4 = 25.
  EXPECT_EQ(AV_vsumsq(pair, 2), 25.0f);
  float p[] = {3, 4, -1, 2};
  float q[] = {9, 9};
  // Here the count is in complex numbers. Each is replaced in p by its product with its own
  // conjugate, so 3+4i becomes 25+0i and -1+2i becomes 5+0i, while q keeps its 9.
  AV_vmulvconjugate(p, 2, q);
  EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{25, 0, 5, 0}));
  EXPECT_EQ(q[0], 9.0f);
  const float base[] = {4, 9, 2};
  float pw[3];
  AV_pow(base, 0.5f, 3, pw);
  EXPECT_FLOAT_EQ(pw[0], 2.0f);
  EXPECT_FLOAT_EQ(pw[1], 3.0f);
  float buf[] = {1, 1, 1, 1, 1};
  // Stride 2 with count 3 clears indices 0, 2 and 4, the last one being the end of the buffer.
  AV_vclr(buf, 2, 3);
  EXPECT_EQ(std::vector<float>(buf, buf + 5), (std::vector<float>{0, 1, 0, 1, 0}));
  float sm[] = {1, -2};
  AV_vsmul(sm, -3, 2, sm);
  EXPECT_EQ(sm[1], 6.0f);
  float ab[] = {-1.5f};
  AV_vabs(ab, 1, ab);
  EXPECT_EQ(ab[0], 1.5f);
}

TEST(VectorRoutines, CountZeroLeavesOutputsAlone) {
  const float a[] = {1, 2}, b[] = {3, 4};
  float out[4] = {5, 5, 5, 5};
  VectorVectorAdd(a, b, out, 0);
  CVectorCVectorMultiply(a, b, out, 0);
  CVectorRVectorMultiply(a, b, out, 0);
  // The count is signed, and a negative one must behave like zero instead of turning into a huge
  // length.
  CVectorCScalarAdd(a, Cmplx{1, 1}, out, -3);
  AV_vsqrt(a, 0, out);
  AV_pow(a, 2, 0, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(4, 5));
  // With no output array to leave alone, the empty sum returns 0.
  EXPECT_EQ(AV_vsumsq(a, 0), 0.0f);
}

}  // namespace
