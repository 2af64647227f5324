// Compound and free operators of arrays, with the messages for unequal sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

using cd = std::complex<double>;

// Returns a copy of the messages recorded so far, so call it again after each operation whose
// message matters.
std::vector<QString> Messages() { return ScriptedMessages().messages(); }

// ---- real scalars ----

TEST(CompoundOperators, RealScalars) {
  // On complex arrays, adding or subtracting a real scalar changes only the real parts, while
  // multiplying, dividing and the remainder act on both floats. The remainder uses integer parts:
  // 7.9 becomes 7 and 7 % 3 = 1, -7.9 gives -1, and an imaginary 0.5 gives 0.
  const struct {
    const char* name;
    std::function<void(TArray&)> op;
    std::vector<float> real;     // of (7.9, -7.9, 0, 2)
    std::vector<float> complex;  // of (1, 1), (-2, 0.5)
  } cases[] = {
      {"+= 2", [](TArray& a) { a += 2.0f; }, {9.9f, -5.9f, 2, 4}, {3, 1, 0, 0.5f}},
      {"-= 2", [](TArray& a) { a -= 2.0f; }, {5.9f, -9.9f, -2, 0}, {-1, 1, -4, 0.5f}},
      {"*= 2", [](TArray& a) { a *= 2.0f; }, {15.8f, -15.8f, 0, 4}, {2, 2, -4, 1}},
      {"/= 2", [](TArray& a) { a /= 2.0f; }, {3.95f, -3.95f, 0, 1}, {0.5f, 0.5f, -1, 0.25f}},
      {"%= 3", [](TArray& a) { a %= 3.0f; }, {1, -1, 0, 2}, {1, 1, -2, 0}},
      {"*= 0", [](TArray& a) { a *= 0.0f; }, {0, -0.0f, 0, 0}, {0, 0, -0.0f, 0}},
  };
  for (const auto& c : cases) {
    TArray r = RealArray(4, 1, {7.9f, -7.9f, 0, 2});
    c.op(r);
    // This comparison treats -0 and 0 as equal, so the signs of the zeros in the table are not
    // tested.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r.data[i], c.real[i]) << c.name << " real " << i;
    TArray z = ComplexArray(2, 1, {1, 1, -2, 0.5f});
    c.op(z);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(z.data[i], c.complex[i]) << c.name << " complex " << i;
  }
}

// A scalar of 0 makes +=, -=, /= and %= do nothing at all. %= also does nothing for 0.5 and -0.99,
// whose integer part is 0 and could not serve as a divisor.
TEST(CompoundOperators, ZeroAndFractionalScalarsLeaveArraysBitForBit) {
  // Each value would reveal a computation that should have been skipped: -0 + 0 would give +0, and
  // a remainder would drop the fraction of 3.5.
  const std::vector<float> v = {std::nanf(""), -0.0f, 1e-30f, 3.5f};
  for (auto op : std::vector<std::function<void(TArray&)>>{[](TArray& a) { a += 0.0f; }, [](TArray& a) { a -= 0.0f; },
                                                        [](TArray& a) { a /= 0.0f; }, [](TArray& a) { a %= 0.0f; },
                                                        [](TArray& a) { a %= 0.5f; }, [](TArray& a) { a %= -0.99f; }}) {
    TArray a(4, kRealArray, v.data());
    op(a);
    // Bytes are compared because NaN never equals itself and -0 equals 0.
    EXPECT_EQ(std::memcmp(a.data, v.data(), sizeof(float) * 4), 0);
  }
}

// In a real array a zero element stays 0 for any of these exponents, where std::pow would give
// infinity for -1 and 1 for 0. The other elements follow the usual power, so 4 ^ 0 is 1.
TEST(CompoundOperators, RealPowerKeepsZeros) {
  TArray a = RealArray(3, 1, {0, -3, 4});
  a ^= 2.0f;
  EXPECT_EQ(Floats(a), (std::vector<float>{0, 9, 16}));
  TArray b = RealArray(2, 1, {0, 4});
  b ^= -1.0f;
  EXPECT_EQ(Floats(b), (std::vector<float>{0, 0.25f}));
  TArray c = RealArray(2, 1, {0, 4});
  c ^= 0.0f;
  EXPECT_EQ(Floats(c), (std::vector<float>{0, 1}));
  // Complex zeros have no such exception: with exponent 0 both elements become 1 + 0i.
  TArray z = ComplexArray(2, 1, {0, 0, 1, 1});
  z ^= 0.0f;
  EXPECT_EQ(Floats(z), (std::vector<float>{1, 0, 1, 0}));
  TArray w = ComplexArray(1, 1, {1, 1});
  w ^= 3.0f;  // (1 + i)^3 = -2 + 2i
  EXPECT_NEAR(w.data[0], -2.0f, 1e-6);
  EXPECT_NEAR(w.data[1], 2.0f, 1e-6);
}

// ---- complex scalars ----

TEST(CompoundOperators, ComplexScalars) {
  const Cmplx k{1, 2};
  // The same constant in double precision, used to compute the references.
  const cd kc(1, 2);
  const struct {
    const char* name;
    std::function<void(TArray&)> op;
    std::function<cd(cd)> ref;
  } cases[] = {
      {"=", [&](TArray& a) { a = k; }, [&](cd) { return kc; }},
      {"+=", [&](TArray& a) { a += k; }, [&](cd z) { return z + kc; }},
      {"-=", [&](TArray& a) { a -= k; }, [&](cd z) { return z - kc; }},
      {"*=", [&](TArray& a) { a *= k; }, [&](cd z) { return z * kc; }},
      {"/=", [&](TArray& a) { a /= k; }, [&](cd z) { return z / kc; }},
  };
  for (const auto& c : cases) {
    for (bool complexInput : {false, true}) {
      TArray a = complexInput ? ComplexArray(2, 1, {5, -1, -2, 3}) : RealArray(2, 1, {5, -2});
      // Taken before the operation, which overwrites a.
      const CVec before = ToComplex(a);
      c.op(a);
      // A complex scalar turns a real array into a complex one, for assignment as well as
      // arithmetic.
      EXPECT_TRUE(a.complex) << c.name;
      for (int i = 0; i < 2; ++i) {
        const cd e = c.ref(before[i]);
        // Adding 1 to the modulus keeps the tolerance from shrinking to nothing when the expected
        // value is near 0; for large values it is in effect relative.
        EXPECT_NEAR(a.data[2 * i], e.real(), 1e-6 * (1 + std::abs(e))) << c.name << complexInput;
        EXPECT_NEAR(a.data[2 * i + 1], e.imag(), 1e-6 * (1 + std::abs(e))) << c.name << complexInput;
      }
    }
  }
  // The imaginary part of a real element is taken as 0 and the scalar's is subtracted from it: 5 -
  // (1 + 2i) = 4 - 2i, not 4 + 2i.
  TArray five = RealArray(1, 1, {5});
  five -= k;
  EXPECT_EQ(Floats(five), (std::vector<float>{4, -2}));
}

// ---- arrays ----

TEST(CompoundOperators, ArraysOfEveryKindPairing) {
  const struct {
    const char* name;
    std::function<void(TArray&, const TArray&)> op;
    std::function<cd(cd, cd)> ref;
  } cases[] = {
      {"+=", [](TArray& a, const TArray& b) { a += b; }, [](cd x, cd y) { return x + y; }},
      {"-=", [](TArray& a, const TArray& b) { a -= b; }, [](cd x, cd y) { return x - y; }},
      {"*=", [](TArray& a, const TArray& b) { a *= b; }, [](cd x, cd y) { return x * y; }},
      {"/=", [](TArray& a, const TArray& b) { a /= b; }, [](cd x, cd y) { return x / y; }},
      {"=", [](TArray& a, const TArray& b) { a = b; }, [](cd, cd y) { return y; }},
  };
  for (const auto& c : cases)
    for (int kinds = 0; kinds < 4; ++kinds) {
      // Bit 0 of kinds makes a complex and bit 1 makes b complex, so 0 to 3 run through the four
      // pairings of real and complex.
      const bool ac = kinds & 1, bc = kinds & 2;
      TArray a = ac ? ComplexArray(2, 2, {1, 2, -3, 0.5f, 4, -1, 0.25f, 2}) : RealArray(2, 2, {1, -3, 4, 0.25f});
      // b is 4 x 1 while a is 2 x 2. Only the number of elements has to agree.
      TArray b = bc ? ComplexArray(4, 1, {2, -1, 0.5f, 3, -2, -2, 1, 1}) : RealArray(4, 1, {2, 0.5f, -2, 1});
      const CVec av = ToComplex(a), bv = ToComplex(b);
      c.op(a, b);
      EXPECT_EQ(a.width, 2) << "the shape stays";
      const bool assignment = std::string(c.name) == "=";
      // Arithmetic gives a complex array as soon as one side is complex. Assignment takes the kind
      // of b alone, so a complex a becomes real when b is real.
      EXPECT_EQ(a.complex, assignment ? bc : (ac || bc)) << c.name << kinds;
      // ToComplex reads according to the complex flag and gives real elements an imaginary part of
      // 0, so one loop serves all pairings.
      const CVec got = ToComplex(a);
      for (int i = 0; i < 4; ++i) {
        const cd e = c.ref(av[i], bv[i]);
        EXPECT_NEAR(got[i].real(), e.real(), 1e-6 * (1 + std::abs(e))) << c.name << kinds << " " << i;
        EXPECT_NEAR(got[i].imag(), e.imag(), 1e-6 * (1 + std::abs(e))) << c.name << kinds << " " << i;
      }
    }
  // Both sides held four elements in every run, so no size message may have appeared.
  EXPECT_TRUE(Messages().empty());
}

TEST(CompoundOperators, AssignmentTakesKindCachesAndStorageMode) {
  TArray a(2, 2, kRealArray, nullptr);
  TArray b = ComplexArray(4, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // These values are set by hand and do not describe the data, so finding them in a shows that
  // they were copied and not computed.
  b.mean = 3.0;
  b.max = 9.0f;
  b.storageMode = 1;
  a = b;
  EXPECT_TRUE(a.complex);
  EXPECT_EQ(a.mean, 3.0);
  EXPECT_EQ(a.max, 9.0f);
  EXPECT_EQ(a.storageMode, 1);
  // The width and height are not copied: a stays 2 x 2 although b is 4 x 1.
  EXPECT_EQ(a.height, 2);
}

// The operators compare element counts, here 16 against 20, before touching the left array. The
// message gives width and height of the left side first, then of the right.
TEST(CompoundOperators, UnequalSizesShowTheirMessageAndChangeNothing) {
  const struct {
    std::function<void(TArray&, const TArray&)> op;
    const char* message;
  } cases[] = {
      {[](TArray& a, const TArray& b) { a = b; }, "Trying to equate two arrays of unequal size [4,4] = [4,5]"},
      {[](TArray& a, const TArray& b) { a += b; }, "Trying to add two arrays of unequal size [4,4] + [4,5]"},
      {[](TArray& a, const TArray& b) { a -= b; }, "Trying to subtract two arrays of unequal size [4,4] - [4,5]"},
      {[](TArray& a, const TArray& b) { a *= b; }, "Trying to multiply two arrays of unequal size [4,4] * [4,5]"},
      {[](TArray& a, const TArray& b) { a /= b; }, "Trying to divide two arrays of unequal size [4,4] / [4,5]"},
      {[](TArray& a, const TArray& b) { a %= b; },
       "Trying to perform a modulus of two arrays of unequal size [4,4] vs [4,5]"},
      {[](TArray& a, const TArray& b) { a ^= b; },
       "Trying to raise an array to the power of an array of unequal size [4,4] ^ [4,5]"},
  };
  for (const auto& c : cases) {
    // Messages pile up across the cases, so the list is emptied to let the count of one below
    // refer to this case only.
    ScriptedMessages().clear();
    const std::vector<float> v = TestValues(16);
    TArray a(4, 4, kRealArray, v.data());
    // b is complex so that the check of a.complex below would catch an operator that converts a
    // before it compares the sizes.
    TArray b(4, 5, kComplexArray, TestValues(40, 3u).data());
    c.op(a, b);
    EXPECT_FALSE(a.complex);
    EXPECT_EQ(Floats(a), v);
    // ASSERT ends the test here if the list is empty, since indexing it on the next line would
    // then be invalid.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], QString(c.message));
  }
}

TEST(CompoundOperators, MessagesFromAWorkerThreadReachTheGuiThread) {
  TArray a(2, 3, kRealArray, nullptr);
  TArray b(3, 3, kRealArray, nullptr);
  std::thread worker([&] { a += b; });
  // The message must not make the worker wait for this thread: this thread is blocked in join and
  // would not get to the event processing below, so both would hang.
  worker.join();
  // Runs the events the worker left pending for this thread; only after this is the message
  // expected in the list.
  QCoreApplication::processEvents();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], QString("Trying to add two arrays of unequal size [2,3] + [3,3]"));
}

TEST(CompoundOperators, EqualCountsOfDifferentShapesCombine) {
  TArray a(2, 8, kRealArray, TestValues(16).data());
  TArray b(8, 2, kRealArray, TestValues(16, 2u).data());
  const std::vector<float> av = Floats(a), bv = Floats(b);
  a *= b;
  // Elements pair up by their index in storage, not by row and column. The check is exact because
  // one float product is rounded only once.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.data[i], av[i] * bv[i]);
  EXPECT_TRUE(Messages().empty());
}

TEST(CompoundOperators, Remainders) {
  TArray a = RealArray(4, 1, {7.9f, -7.9f, 9, 5});
  TArray b = RealArray(4, 1, {3, 3, 0.5f, -2});  // 0.5 has integer part 0: that element stays
  a %= b;
  // Both sides are cut to integer parts and the result has the sign of the dividend: -7.9 % 3 is
  // -7 % 3 = -1, and 5 % -2 is 1.
  EXPECT_EQ(Floats(a), (std::vector<float>{1, -1, 9, 1}));
  TArray z = ComplexArray(1, 1, {7, -8});
  TArray d = ComplexArray(1, 1, {4, 3});
  z %= d;
  // The remainder works part by part, with no complex division: 7 % 4 = 3 and -8 % 3 = -2.
  EXPECT_EQ(Floats(z), (std::vector<float>{3, -2}));
}

TEST(CompoundOperators, ArrayPowers) {
  TArray a = ComplexArray(1, 1, {0, 1});
  a ^= ComplexArray(1, 1, {2, 0});
  EXPECT_NEAR(a.data[0], -1.0f, 1e-6);
  EXPECT_NEAR(a.data[1], 0.0f, 1e-6);
  TArray b = ComplexArray(2, 1, {1, 1, 2, 0});
  // Real exponents on a complex base: (1 + i)^2 = 2i and 2^3 = 8. Rounding leaves small residues,
  // hence the tolerances.
  b ^= RealArray(2, 1, {2, 3});
  EXPECT_NEAR(b.data[0], 0.0f, 1e-6);
  EXPECT_NEAR(b.data[1], 2.0f, 1e-6);
  EXPECT_NEAR(b.data[2], 8.0f, 1e-5);
  EXPECT_NEAR(b.data[3], 0.0f, 1e-6);
  TArray c = RealArray(3, 1, {0, 2, 9});
  c ^= RealArray(3, 1, {5, 3, 0.5f});
  // A real base with real exponents, element by element: 0^5 = 0, 2^3 = 8 and 9^0.5 = 3.
  EXPECT_EQ(Floats(c), (std::vector<float>{0, 8, 3}));
  TArray d = RealArray(1, 1, {-1});  // real base, complex exponent: (-1)^(0.5 + 0i) = i
  d ^= ComplexArray(1, 1, {0.5f, 0});
  EXPECT_TRUE(d.complex);
  EXPECT_NEAR(d.data[0], 0.0f, 1e-6);
  EXPECT_NEAR(d.data[1], 1.0f, 1e-6);
  TArray e = ComplexArray(1, 1, {0.3f, -0.8f});
  e ^= ComplexArray(1, 1, {1.5f, 0.4f});
  // A general case with both sides complex. The power has many values, and the one wanted is the
  // principal value, which std::pow returns.
  const cd ee = std::pow(cd(0.3, -0.8), cd(1.5, 0.4));
  EXPECT_NEAR(e.data[0], ee.real(), 1e-6);
  EXPECT_NEAR(e.data[1], ee.imag(), 1e-6);
}

// ---- free operators ----

TEST(FreeOperators, TwoArraysLeaveTheirOperandsAndMarkTheResult) {
  const struct {
    const char* name;
    std::function<TArray(const TArray&, const TArray&)> op;
    std::function<cd(cd, cd)> ref;
  } cases[] = {
      {"*", [](const TArray& a, const TArray& b) { return a * b; }, [](cd x, cd y) { return x * y; }},
      {"/", [](const TArray& a, const TArray& b) { return a / b; }, [](cd x, cd y) { return x / y; }},
      {"+", [](const TArray& a, const TArray& b) { return a + b; }, [](cd x, cd y) { return x + y; }},
      {"-", [](const TArray& a, const TArray& b) { return a - b; }, [](cd x, cd y) { return x - y; }},
  };
  for (const auto& c : cases)
    for (int kinds = 0; kinds < 4; ++kinds) {
      const bool ac = kinds & 1, bc = kinds & 2;
      TArray a = ac ? ComplexArray(4, 1, {1, 2, -3, 0.5f, 4, -1, 0.25f, 2}) : RealArray(4, 1, {1, -3, 4, 0.25f});
      TArray b = bc ? ComplexArray(2, 2, {2, -1, 0.5f, 3, -2, -2, 1, 1}) : RealArray(2, 2, {2, 0.5f, -2, 1});
      // Both operands get mode 1, so a 0 in the result can only mean that the operator reset it
      // and did not inherit it.
      a.storageMode = b.storageMode = 1;
      a.mean = 5;
      // Snapshots of the raw floats, to show that the operands are not changed.
      const std::vector<float> af = Floats(a), bf = Floats(b);
      TArray r = c.op(a, b);
      EXPECT_EQ(Floats(a), af);
      EXPECT_EQ(Floats(b), bf);
      // The result takes the shape of the first operand, 4 x 1, although b is 2 x 2.
      EXPECT_EQ(r.width, 4);
      EXPECT_EQ(r.complex, ac || bc);
      EXPECT_EQ(r.storageMode, 0);
      EXPECT_EQ(r.mean, -99999.0);
      // The operands can be read after the operation because the checks above require them to be
      // unchanged.
      const CVec av = ToComplex(a), bv = ToComplex(b), got = ToComplex(r);
      for (int i = 0; i < 4; ++i) {
        const cd e = c.ref(av[i], bv[i]);
        EXPECT_NEAR(got[i].real(), e.real(), 1e-6 * (1 + std::abs(e))) << c.name << kinds;
        EXPECT_NEAR(got[i].imag(), e.imag(), 1e-6 * (1 + std::abs(e))) << c.name << kinds;
      }
    }
}

// On unequal sizes the free operators return a copy of the first operand that keeps its mean and
// storage mode, whereas a successful operation resets both.
TEST(FreeOperators, UnequalSizesGiveAnExactCopyOfTheFirstOperand) {
  const struct {
    std::function<TArray(const TArray&, const TArray&)> op;
    const char* message;
  } cases[] = {
      {[](const TArray& a, const TArray& b) { return a * b; }, "Trying to multiply two arrays of unequal size [4,4] * [4,5]"},
      {[](const TArray& a, const TArray& b) { return a / b; }, "Trying to divide two arrays of unequal size [4,4] / [4,5]"},
      {[](const TArray& a, const TArray& b) { return a + b; }, "Trying to add two arrays of unequal size [4,4] + [4,5]"},
      {[](const TArray& a, const TArray& b) { return a - b; }, "Trying to subtract two arrays of unequal size [4,4] - [4,5]"},
  };
  for (const auto& c : cases) {
    ScriptedMessages().clear();
    TArray a(4, 4, kRealArray, TestValues(16).data());
    a.mean = 0.5;
    a.storageMode = 1;
    TArray b(4, 5, kRealArray, nullptr);
    TArray r = c.op(a, b);
    EXPECT_EQ(Floats(r), Floats(a));
    EXPECT_EQ(r.mean, 0.5);
    EXPECT_EQ(r.storageMode, 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], QString(c.message));
  }
}

TEST(FreeOperators, Scalars) {
  TArray r = RealArray(3, 1, {2, -4, 0});
  TArray z = ComplexArray(2, 1, {1, 1, -2, 4});
  const struct {
    const char* name;
    std::function<TArray(const TArray&)> op;
    // The free power works on each float, not on complex numbers: (1, 1) ^ 2 gives (1, 1), while
    // ^= would give 2i. With exponent 0 each nonzero float becomes 1, and a real 0 stays 0. For 2
    // - a the imaginary part changes sign, so (-2, 4) gives (4, -4).
    std::vector<float> real, complex;
  } cases[] = {
      {"a*3", [](const TArray& a) { return a * 3.0f; }, {6, -12, 0}, {3, 3, -6, 12}},
      {"3*a", [](const TArray& a) { return 3.0f * a; }, {6, -12, 0}, {3, 3, -6, 12}},
      {"a/2", [](const TArray& a) { return a / 2.0f; }, {1, -2, 0}, {0.5f, 0.5f, -1, 2}},
      {"a+2", [](const TArray& a) { return a + 2.0f; }, {4, -2, 2}, {3, 1, 0, 4}},
      {"2+a", [](const TArray& a) { return 2.0f + a; }, {4, -2, 2}, {3, 1, 0, 4}},
      {"a-2", [](const TArray& a) { return a - 2.0f; }, {0, -6, -2}, {-1, 1, -4, 4}},
      {"2-a", [](const TArray& a) { return 2.0f - a; }, {0, 6, 2}, {1, -1, 4, -4}},
      {"a^2", [](const TArray& a) { return a ^ 2.0f; }, {4, 16, 0}, {1, 1, 4, 16}},
      {"a^0", [](const TArray& a) { return a ^ 0.0f; }, {1, 1, 0}, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    TArray rr = c.op(r), zz = c.op(z);
    EXPECT_FALSE(rr.complex);
    EXPECT_TRUE(zz.complex);
    EXPECT_EQ(Floats(rr), c.real) << c.name;
    EXPECT_EQ(Floats(zz), c.complex) << c.name;
  }
  // The scalar is the dividend here: 8 / 2 = 4 and 8 / -4 = -2.
  TArray q = 8.0f / RealArray(2, 1, {2, -4});
  EXPECT_EQ(Floats(q), (std::vector<float>{4, -2}));
  TArray qc = 2.0f / ComplexArray(1, 1, {0, 1});  // 2 / i = -2i
  EXPECT_FLOAT_EQ(qc.data[0], 0.0f);
  EXPECT_FLOAT_EQ(qc.data[1], -2.0f);
  // Unlike /= 0, which leaves the array alone, the free operator really divides: 1 / 0 is infinity
  // and 0 / 0 is NaN.
  TArray inf = RealArray(2, 1, {1, 0}) / 0.0f;
  EXPECT_TRUE(std::isinf(inf.data[0]));
  EXPECT_TRUE(std::isnan(inf.data[1]));
}

// Both operand orders are covered. They agree for the product and the sum, but a - c and c - a
// differ in sign, so each needs its own reference.
TEST(FreeOperators, ComplexScalars) {
  const Cmplx c{2, -1};
  const cd cc(2, -1);
  const struct {
    const char* name;
    std::function<TArray(const TArray&)> op;
    std::function<cd(cd)> ref;
  } cases[] = {
      {"a*c", [&](const TArray& a) { return a * c; }, [&](cd z) { return z * cc; }},
      {"c*a", [&](const TArray& a) { return c * a; }, [&](cd z) { return z * cc; }},
      {"a/c", [&](const TArray& a) { return a / c; }, [&](cd z) { return z / cc; }},
      {"a+c", [&](const TArray& a) { return a + c; }, [&](cd z) { return z + cc; }},
      {"c+a", [&](const TArray& a) { return c + a; }, [&](cd z) { return z + cc; }},
      {"a-c", [&](const TArray& a) { return a - c; }, [&](cd z) { return z - cc; }},
      {"c-a", [&](const TArray& a) { return c - a; }, [&](cd z) { return cc - z; }},
  };
  for (const auto& t : cases)
    for (const TArray& a : {RealArray(2, 1, {3, -0.5f}), ComplexArray(2, 1, {3, 1, -0.5f, 2})}) {
      TArray r = t.op(a);
      // Holds for the real input too: a complex scalar always gives a complex result here.
      EXPECT_TRUE(r.complex);
      const CVec in = ToComplex(a), out = ToComplex(r);
      for (int i = 0; i < 2; ++i) {
        const cd e = t.ref(in[i]);
        EXPECT_NEAR(out[i].real(), e.real(), 1e-6 * (1 + std::abs(e))) << t.name;
        EXPECT_NEAR(out[i].imag(), e.imag(), 1e-6 * (1 + std::abs(e))) << t.name;
      }
    }
}

TEST(FreeOperators, FunctionsOfOneArray) {
  const TArray z = ComplexArray(3, 1, {0, 2, 0, -2, -4, 0});
  const TArray r = RealArray(2, 1, {-3, 4});
  TArray ph = Phase(z);
  EXPECT_FLOAT_EQ(ph.data[0], static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(ph.data[1], static_cast<float>(-M_PI / 2));
  // A negative real number has phase +pi, because its imaginary part is +0.
  EXPECT_FLOAT_EQ(ph.data[2], static_cast<float>(M_PI));
  EXPECT_EQ(Floats(Phase(r)), (std::vector<float>{0, 0}));
  // As with the member function, the modulus of a real array keeps the sign of -3.
  EXPECT_EQ(Floats(Modulus(r)), (std::vector<float>{-3, 4}));
  EXPECT_EQ(Floats(Modulus(z)), (std::vector<float>{2, 2, 4}));
  EXPECT_EQ(Floats(Intensity(r)), (std::vector<float>{9, 16}));
  EXPECT_EQ(Floats(Imag(z)), (std::vector<float>{2, -2, 0}));
  // The free Imag gives zeros for a real array, whereas the member ImaginaryPart leaves its values
  // in place.
  EXPECT_EQ(Floats(Imag(r)), (std::vector<float>{0, 0}));
  EXPECT_EQ(Floats(Real(z)), (std::vector<float>{0, 0, -4}));
  TArray cached = RealArray(1, 1, {5});
  cached.mean = 5;
  cached.storageMode = 1;
  // For an array that is already real, Real returns a plain copy that keeps the mean and storage
  // mode.
  TArray copy = Real(cached);
  EXPECT_EQ(copy.mean, 5.0);
  EXPECT_EQ(copy.storageMode, 1);

  TArray s = sqrt(ComplexArray(1, 1, {-4, 0}));
  EXPECT_NEAR(s.data[0], 0.0f, 1e-6);
  EXPECT_NEAR(s.data[1], 2.0f, 1e-6);
  TArray q = sq(ComplexArray(1, 1, {0, 1}));
  EXPECT_NEAR(q.data[0], -1.0f, 1e-6);
  EXPECT_NEAR(q.data[1], 0.0f, 1e-6);
  const cd w(0.5, -1.5);
  TArray e = exp(ComplexArray(1, 1, {0.5f, -1.5f}));
  EXPECT_NEAR(e.data[0], std::exp(w).real(), 1e-6);
  EXPECT_NEAR(e.data[1], std::exp(w).imag(), 1e-6);
  TArray l = log(ComplexArray(1, 1, {0.5f, -1.5f}));
  EXPECT_NEAR(l.data[0], std::log(w).real(), 1e-6);
  EXPECT_NEAR(l.data[1], std::log(w).imag(), 1e-6);
  // The member log would first raise the minimum 0.5 to 1 and so give 0 for it; the free log gives
  // ln 0.5, about -0.693.
  TArray lr = log(RealArray(2, 1, {1, 0.5f}));  // no shift here
  EXPECT_FLOAT_EQ(lr.data[1], std::log(0.5f));
  TArray sn = sin(RealArray(2, 1, {0.5f, 1}));
  EXPECT_FLOAT_EQ(sn.data[0], std::sin(0.5f));
  TArray at = atanh(RealArray(1, 1, {0.5f}));
  EXPECT_FLOAT_EQ(at.data[0], std::atanh(0.5f));
}

TEST(FreeOperators, DotProduct) {
  TArray a = RealArray(3, 1, {1, 2, 3});
  TArray b = RealArray(3, 1, {4, -5, 6});
  // 1 * 4 + 2 * -5 + 3 * 6 = 12.
  EXPECT_DOUBLE_EQ(DotProduct(&a, &b), 12.0);
  TArray c = ComplexArray(2, 1, {1, 2, 3, -1});
  TArray d = ComplexArray(2, 1, {0, 1, 2, 2});
  // The second factor is conjugated, and the result is the modulus of the complex sum: (2 - i) +
  // (4 - 8i) = 6 - 9i, with modulus about 10.82.
  const cd s = cd(1, 2) * std::conj(cd(0, 1)) + cd(3, -1) * std::conj(cd(2, 2));
  EXPECT_NEAR(DotProduct(&c, &d), std::abs(s), 1e-6);
  EXPECT_EQ(Floats(c), (std::vector<float>{1, 2, 3, -1}));
  // Three real elements against two complex ones do not match, and the result is 0.
  EXPECT_EQ(DotProduct(&a, &c), 0.0);
}

}  // namespace
