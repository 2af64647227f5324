// Numeric helpers: rounding, tolerant tests, angle conversions, label coding,
// byte swapping, mouse-hit geometry and spherical Bessel functions (checked
// against the standard library's special functions).
#include <gtest/gtest.h>

#include <limits>

#include <QPoint>
#include <cmath>
#include <cstring>

#include "core/Geometry.h"
#include "core/Numerics.h"

namespace {

TEST(CoreNumerics, ConstantsFromArcSine) {
  // Doubling a binary floating-point number is exact, so the first three constants can be compared
  // exactly. The last one comes from a division, which rounds, and is compared with a small
  // allowance.
  EXPECT_EQ(Pi, 2 * std::asin(1.0));
  EXPECT_EQ(TwoPi, 4 * std::asin(1.0));
  EXPECT_EQ(PiHalf, std::asin(1.0));
  EXPECT_DOUBLE_EQ(gRadToDegree, 90 / std::asin(1.0));
}

TEST(CoreNumerics, InearRoundsHalfAwayFromZero) {
  struct {
    double in;
    int out;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.49999, 0}, {0.5, 1}, {-0.5, -1},
               {1e6 + 0.5, 1000001}, {-7.51, -8}, {0.0, 0}, {3.0, 3}};
  // Each case runs through the double and float overloads of inear and through near. The inputs
  // stay on the same side of the rounding point as floats; 1000000.5, for one, is held exactly.
  for (const auto& c : cases) {
    EXPECT_EQ(inear(c.in), c.out) << c.in;
    EXPECT_EQ(inear(static_cast<float>(c.in)), c.out) << c.in;
    EXPECT_EQ(near(static_cast<float>(c.in)), c.out) << c.in;
  }
}

// Coordinates of a damaged file reach the screen conversions: beyond int's range
// they saturate instead of being undefined (the sanitizers of the suite would stop).
TEST(CoreNumerics, InearSaturatesOutsideIntsRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    double in;
    int out;
  } cases[] = {{3.3e32, INT32_MAX}, {-3.3e32, INT32_MIN}, {inf, INT32_MAX}, {-inf, INT32_MIN},
               {std::nan(""), 0}, {2147483646.4, 2147483646}, {-2147483647.4, -2147483647}};
  for (const auto& c : cases) {
    EXPECT_EQ(inear(c.in), c.out) << c.in;
    // Floats just below 2^31 are 128 apart, so 2147483646.4 would become 2147483648 and the
    // expected result could not hold. The float overload is therefore tried just with the huge,
    // infinite and NaN inputs.
    if (std::fabs(c.in) > 3e9 || std::isnan(c.in)) EXPECT_EQ(inear(static_cast<float>(c.in)), c.out) << c.in;
  }
}

TEST(CoreNumerics, FractionsAndIntegerTests) {
  struct {
    double in, out;
  } ones[] = {{-0.25, 0.75}, {3.0000000001, 0.0}, {2.75, 0.75}, {-3.0, 0.0}, {0.999999999999, 0.0}, {5.5, 0.5}};
  // The result is the part above the next lower integer, so -0.25 gives 0.75. Values very close to
  // an integer give 0: for 3.0000000001 a plain fraction of 1e-10 would miss the 1e-12 tolerance,
  // and 0.999999999999 must not come out near 1.
  for (const auto& c : ones) EXPECT_NEAR(one(c.in), c.out, 1e-12) << c.in;

  struct {
    float in, out;
  } zeroOne[] = {{0.996f, 1.0f}, {-2.005f, -2.0f}, {0.000001f, 0.0f}, {0.5f, 0.5f}, {-0.995f, -1.0f}, {0.0f, 0.0f}};
  // Values close to a whole number snap to it, on either side of zero and not just at 0 and 1:
  // -2.005 becomes -2, while 0.5 is left alone.
  for (const auto& c : zeroOne) EXPECT_FLOAT_EQ(CheckZeroOne(c.in), c.out) << c.in;

  // The tolerance lies between these two cases: 0.009 away from an integer passes and 0.011 does
  // not.
  EXPECT_TRUE(IsInteger(2.009));
  EXPECT_FALSE(IsInteger(2.011));
  EXPECT_TRUE(IsInteger(-4.995));
  double d = -4.995;
  // The pointer overloads also write the rounded value back on success. On failure, as with 3.3
  // below, the variable keeps its value.
  EXPECT_TRUE(IsInteger(&d));
  EXPECT_EQ(d, -5.0);
  float f = 3.3f;
  EXPECT_FALSE(IsInteger(&f));
  EXPECT_EQ(f, 3.3f);

  for (int n : {1, 2, 64, 1024}) EXPECT_TRUE(IsPower2(n)) << n;
  for (int n : {3, 100, 1000}) EXPECT_FALSE(IsPower2(n)) << n;
  EXPECT_EQ(NearestPowerOf2(1000), 1024);
  EXPECT_EQ(NearestPowerOf2(700), 512);  // log2(700) = 9.45
  EXPECT_EQ(NearestPowerOf2(800), 1024);  // log2(800) = 9.64
}

TEST(CoreNumerics, Factorial) {
  // 12! is the largest factorial that fits in 32 bits. 13! = 6227020800 loses 2^32 and gives
  // 1932053504, and a negative argument gives 0.
  struct {
    int n;
    uint32_t out;
  } cases[] = {{0, 1}, {1, 1}, {5, 120}, {10, 3628800}, {12, 479001600}, {-3, 0},
               {13, static_cast<uint32_t>(6227020800ULL & 0xffffffffULL)}};  // wraps in 32 bits
  for (const auto& c : cases) EXPECT_EQ(factorial(c.n), c.out) << c.n;
}

TEST(CoreNumerics, AngleConversions) {
  double d = 180;
  // The pointer forms convert in place, so each pair of calls must lead back to the starting
  // value.
  DegreeToRad(&d);
  EXPECT_DOUBLE_EQ(d, Pi);
  RadToDegree(&d);
  EXPECT_DOUBLE_EQ(d, 180);
  float f = 90;
  DegreeToRad(&f);
  EXPECT_FLOAT_EQ(f, static_cast<float>(PiHalf));
  RadToDegree(&f);
  EXPECT_FLOAT_EQ(f, 90.0f);
  // The result has just float precision although it is used as a double, so the expected value
  // takes the same round trip. An exact comparison with Pi / 3 would fail.
  EXPECT_EQ(radians(60), static_cast<double>(static_cast<float>(Pi / 3)));
  EXPECT_EQ(degrees(Pi / 4), 45.0);
  struct {
    // The sign is kept and a full turn is not folded to 0: 360 stays 360, -370 gives -10, and 725
    // loses two turns to give 5. mod2Pi below follows the same rule in radians.
    double in, out;
  } m360[] = {{370, 10}, {-370, -10}, {360, 360}, {-360, -360}, {725, 5}, {100, 100}};
  for (const auto& c : m360) EXPECT_NEAR(mod360(c.in), c.out, 1e-12) << c.in;
  EXPECT_NEAR(mod2Pi(TwoPi + 0.5), 0.5, 1e-12);
  EXPECT_EQ(mod2Pi(TwoPi), TwoPi);
  EXPECT_NEAR(mod2Pi(-3 * Pi), -Pi, 1e-12);
}

TEST(CoreNumerics, TextAndLabelCoding) {
  // The text must be a writable array, because atox turns its letters into capitals in place.
  char hex[] = "1aF";
  EXPECT_EQ(atox(hex), 0x1afu);
  EXPECT_STREQ(hex, "1AF");
  char hex2[] = "ff-z0 12";  // '-' and 'Z' skipped, stops at the blank
  EXPECT_EQ(atox(hex2), 0xff0u);
  // Reading stops at the first character that is not an octal digit: the x here, and the 8 in the
  // next case.
  char oct[] = "0755x";
  EXPECT_EQ(atoo(oct), 0755u);
  char oct2[] = "789";
  EXPECT_EQ(atoo(oct2), 7u);

  EXPECT_EQ(TagToNum(""), 0);
  EXPECT_EQ(TagToNum("a"), 97);
  // A label is packed with 256 as the base and its first character highest, so "ab" is 97 * 256 +
  // 98 = 24930, the number turned back into text below.
  EXPECT_EQ(TagToNum("ab"), 97 * 256 + 98);
  // Three bytes hold a label of two characters and its terminator.
  char buf[3];
  NumToTag(buf, 24930);
  EXPECT_STREQ(buf, "ab");
  NumToTag(buf, 97);
  EXPECT_STREQ(buf, "a");

  struct {
    const char* name;
    const char* symbol;
    const char* tag;
  } names[] = {{"Fe2a", "Fe", "2a"}, {"O", "O", ""}, {"Cu12", "Cu", "12"}, {"1x", "", "1x"}};
  // The leading letters form the symbol and the rest is the tag, so a name starting with a digit
  // has an empty symbol. Joining the two parts must give the name back.
  for (const auto& n : names) {
    char symbol[16], tag[16], joined[32];
    DecodeAtomName(n.name, symbol, tag);
    EXPECT_STREQ(symbol, n.symbol);
    EXPECT_STREQ(tag, n.tag);
    EncodeAtomName(joined, symbol, tag);
    EXPECT_STREQ(joined, n.name);
  }
}

TEST(CoreNumerics, ByteSwapping) {
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Just the first four bytes are reversed and the other four stay. A count of zero or less, tried
  // next, changes nothing.
  ByteSwap(bytes, 4);
  const unsigned char four[8] = {4, 3, 2, 1, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(bytes, four, 8), 0);
  ByteSwap(bytes, 0);
  ByteSwap(bytes, -2);
  EXPECT_EQ(std::memcmp(bytes, four, 8), 0);
  EXPECT_EQ(ByteSwapShort(0x1234), 0x3412);
  EXPECT_EQ(ByteSwapLong(0x12345678u), 0x78563412u);
  // 1.0f is 0x3f800000; stored big-endian and read little-endian it is 0x0000803f.
  EXPECT_EQ(ByteSwapFloat(0x0000803fu), 1.0f);
}

TEST(CoreNumerics, MouseHitsNearSegments) {
  // The squared distance must be below 16: 3 pixels off gives 9 and hits, 4 gives 16 and misses.
  // (30, 0) lies exactly on the extended line but 10 beyond the end, so it misses, while points
  // just past an end still hit.
  struct {
    QPoint p;
    bool close;
  } cases[] = {
      {QPoint(10, 3), true}, {QPoint(30, 0), false}, {QPoint(10, 4), false},  // 16 is not below 16
      {QPoint(-3, 1), true}, {QPoint(22, -2), true}, {QPoint(10, -5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isCloseToLine(c.p, QPoint(0, 0), QPoint(20, 0)), c.close) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(isCloseToLine(FPoint(c.p), FPoint(0, 0), FPoint(20, 0)), c.close);
  }
  // A diagonal: distance from (0, 10) to the line x = y is 7.07.
  EXPECT_FALSE(isCloseToLine(QPoint(0, 10), QPoint(0, 0), QPoint(10, 10)));
  // The nearest point on the diagonal is (4.5, 4.5), so the squared distance is 2.25 + 2.25 = 4.5.
  EXPECT_TRUE(isCloseToLine(QPoint(3, 6), QPoint(0, 0), QPoint(10, 10)));
  FPoint q = closestPointInLine(QPoint(0, 10), QPoint(0, 0), QPoint(10, 10));
  EXPECT_NEAR(q.x, 5, 1e-5);
  EXPECT_NEAR(q.y, 5, 1e-5);
  // Unlike the hit test, this works on the endless line: the result at x = 30 is not pulled back
  // to the end at 20.
  FPoint r = closestPointInLine(FPoint(30, 7), FPoint(0, 0), FPoint(20, 0));  // beyond the end
  EXPECT_NEAR(r.x, 30, 1e-4);
  EXPECT_NEAR(r.y, 0, 1e-5);
}

TEST(CoreNumerics, SphericalBesselFunctions) {
  for (int n = 0; n <= 3; ++n) {
    for (float x : {0.3f, 1.0f, 2.5f, 7.0f, 15.0f}) {
      double j = std::sph_bessel(n, static_cast<double>(x));
      double y = std::sph_neumann(n, static_cast<double>(x));
      // The tolerance is absolute for small values and relative above 1. It has to grow because
      // the second kind becomes large near zero: order 3 at 0.3 is around -1870.
      EXPECT_NEAR(sphericaljn(n, x), j, 2e-5 * std::max(1.0, std::fabs(j))) << n << " " << x;
      EXPECT_NEAR(sphericalyn(n, x), y, 2e-5 * std::max(1.0, std::fabs(y))) << n << " " << x;
    }
  }
  // At zero the closed forms divide by zero, so the limits are expected instead: 1 for order 0 and
  // 0 for the higher orders. The unsupported orders tried below, 4 and -1, give 0.
  EXPECT_EQ(sphericaljn(0, 0.0f), 1.0f);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(sphericaljn(n, 0.0f), 0.0f);
  EXPECT_EQ(sphericaljn(4, 1.0f), 0.0f);
  EXPECT_EQ(sphericalyn(-1, 1.0f), 0.0f);
}

}  // namespace
