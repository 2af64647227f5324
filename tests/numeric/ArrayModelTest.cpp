// Array construction, raw data conversion, size and layout changes, sub-arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "numeric/TArray.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

// Builds small arrays, applies one TArray operation to each and compares the resulting floats
// exactly, so a change in layout, rounding or wrapping shows up as a wrong element. Elements are
// stored row by row, and a complex element takes two neighbouring floats, real part first. Most
// inputs are numbered by position, so an expected value tells which source element it came from.
// The tests share no arrays. They have in common only a check that the cached statistics still
// hold the marker for "not computed".
constexpr float kMarker = -99999.0f;

// Exact comparison works for the double and the float fields alike, because 99999 is below 2^24
// and so has an exact single-precision form.
void ExpectCachesNotComputed(const TArray& a) {
  EXPECT_EQ(a.mean, -99999.0);
  EXPECT_EQ(a.stdv, -99999.0);
  EXPECT_EQ(a.min, kMarker);
  EXPECT_EQ(a.max, kMarker);
}

TEST(ArrayModel, ConstructorsSetKindSizeCachesAndMode) {
  TArray c(4, 3, kComplexArray, nullptr);
  EXPECT_TRUE(c.complex);
  EXPECT_EQ(c.count, 12);
  // count is in elements and FloatCount in floats: 4 x 3 gives 12 elements, and a complex array
  // stores 24 floats. Loops over data need the second.
  EXPECT_EQ(c.FloatCount(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(c.data[i], 0.0f);
  ExpectCachesNotComputed(c);
  EXPECT_EQ(c.storageMode, 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.data) % 16, 0u);

  const std::vector<float> src = TestValues(12);
  TArray r(4, 3, kRealArray, src.data());
  EXPECT_FALSE(r.complex);
  EXPECT_EQ(Floats(r), src);
  // This form takes a width, a type and the source, and makes a single row; only the first 5 of
  // the 12 source values are read.
  TArray row(5, 7 /* any type but 2 is real */, src.data());
  EXPECT_FALSE(row.complex);
  EXPECT_EQ(row.height, 1);
  EXPECT_EQ(Floats(row), std::vector<float>(src.begin(), src.begin() + 5));
}

TEST(ArrayModel, RawDataConstructorConvertsEveryType) {
  const int8_t s8[] = {-1, 127};
  const uint8_t u8[] = {255, 7};
  const int16_t s16[] = {-32768, 300};
  const uint16_t u16[] = {65535, 1};
  // 16777217 is 2^24 + 1, which lies midway between two floats; the tie goes to the even one, so
  // the stored value is -16777216.
  const int32_t s32[] = {-16777217, 5};  // rounds to single precision
  const uint32_t u32[] = {4294967295u, 2};
  const float f32[] = {1.25f, -3.5f};
  const double f64[] = {0.1, 1e10};
  const struct {
    ImageDataType type;
    const void* src;
    std::vector<float> expected;
  } cases[] = {
      {kInt8Data, s8, {-1.0f, 127.0f}},
      {kUInt8Data, u8, {255.0f, 7.0f}},
      {kInt16Data, s16, {-32768.0f, 300.0f}},
      {kUInt16Data, u16, {65535.0f, 1.0f}},
      {kInt32Data, s32, {static_cast<float>(-16777217), 5.0f}},
      {kUInt32Data, u32, {4294967296.0f, 2.0f}},
      {kFloatData, f32, {1.25f, -3.5f}},
      {kDoubleData, f64, {0.1f, 1e10f}},
  };
  for (const auto& c : cases) {
    TArray a(2, 1, c.src, c.type);
    EXPECT_FALSE(a.complex) << c.type;
    EXPECT_EQ(Floats(a), c.expected) << c.type;
    ExpectCachesNotComputed(a);
  }
  const float cf[] = {1, 2, 3, 4};
  const double cd[] = {0.5, -0.25, 1e-3, 7};
  TArray a9(2, 1, cf, kComplexFloatData);
  EXPECT_TRUE(a9.complex);
  EXPECT_EQ(Floats(a9), (std::vector<float>{1, 2, 3, 4}));
  TArray a10(2, 1, cd, kComplexDoubleData);
  EXPECT_TRUE(a10.complex);
  EXPECT_EQ(Floats(a10), (std::vector<float>{0.5f, -0.25f, 1e-3f, 7.0f}));
}

TEST(ArrayModel, SetDataConvertsColourPixelsAndColumnMajorSources) {
  const uint8_t pixel[] = {0, 100, 200, 50, 9, 0, 0, 0};
  TArray a(2, 1, kRealArray, nullptr);
  // SetData takes a pointer to non-const data, hence the cast for a constant source.
  a.SetData(const_cast<uint8_t*>(pixel), kRGBPixelData, false);
  EXPECT_FLOAT_EQ(a.data[0], 153.5f);  // 0.3*100 + 0.59*200 + 0.11*50
  EXPECT_FLOAT_EQ(a.data[1], 0.0f);    // byte 0 is ignored

  float cols[] = {1, 2, 3, 4, 5, 6};  // two columns of three: [1 2 3] [4 5 6]
  TArray b(2, 3, kComplexArray, nullptr);  // becomes real
  b.SetData(cols, kFloatData, true);
  EXPECT_FALSE(b.complex);
  // With column-major input, column h of row k comes from cols[h * 3 + k]. The second element (h =
  // 1, k = 0) is therefore cols[3] = 4.
  EXPECT_EQ(Floats(b), (std::vector<float>{1, 4, 2, 5, 3, 6}));

  double ccols[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6};
  // The opposite change of kind to the one above: the array is made real and the complex source
  // type turns it complex.
  TArray c(2, 3, kRealArray, nullptr);
  c.SetData(ccols, kComplexDoubleData, true);
  EXPECT_TRUE(c.complex);
  // Pairs move as units when the order is changed: the second element is source pair 3, (4, -4),
  // with its parts still side by side.
  EXPECT_EQ(Floats(c), (std::vector<float>{1, -1, 4, -4, 2, -2, 5, -5, 3, -3, 6, -6}));

  // Caches and storage mode stay.
  c.mean = 3.0;
  c.storageMode = 1;
  c.SetData(ccols, kComplexDoubleData, false);
  EXPECT_EQ(c.mean, 3.0);
  EXPECT_EQ(c.storageMode, 1);
  EXPECT_EQ(Floats(c), std::vector<float>({1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6}));
}

TEST(ArrayModel, SetDataWithFloatsResizesWhenAsked) {
  TArray a(2, 2, kRealArray, nullptr);
  float src[] = {1, 2, 3, 4, 5, 6};
  a.SetData(src, 3, 2);
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.count, 6);
  EXPECT_EQ(Floats(a), std::vector<float>(src, src + 6));
  float other[] = {9, 8, 7, 6, 5, 4};
  // The source must still hold as many floats as the array, here 6, since no size is passed to
  // limit the read.
  a.SetData(other, 0, 0);  // width 0: same size, new values
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(Floats(a), std::vector<float>(other, other + 6));
}

TEST(ArrayModel, CopiesWholeAndByRectangle) {
  std::vector<float> v(20);
  // Each value is row * 5 + column, so a copied element names its own source position.
  for (int i = 0; i < 20; ++i) v[i] = static_cast<float>(i);
  TArray a(5, 4, kRealArray, v.data());
  a.mean = 1.5;
  a.max = 7.0f;
  a.storageMode = 1;
  TArray whole(a, nullptr);
  EXPECT_EQ(Floats(whole), v);
  // A whole copy holds the same values, so statistics already computed remain valid and are
  // carried over.
  EXPECT_EQ(whole.mean, 1.5);
  EXPECT_EQ(whole.max, 7.0f);
  EXPECT_EQ(whole.storageMode, 1);

  TRect r(1, 2, 4, 4);  // columns 1..3, rows 2..3
  TArray part(&a, &r);
  // Right and bottom are exclusive: 4 - 1 = 3 columns and 4 - 2 = 2 rows, starting at row 2,
  // column 1, which is 2 * 5 + 1 = 11.
  EXPECT_EQ(part.width, 3);
  EXPECT_EQ(part.height, 2);
  EXPECT_EQ(Floats(part), (std::vector<float>{11, 12, 13, 16, 17, 18}));
  // Statistics of the full array would be wrong for a part of it, so they start again at the
  // marker. The storage mode is not inherited either.
  ExpectCachesNotComputed(part);
  EXPECT_EQ(part.storageMode, 0);

  TRect empty(2, 2, 2, 3);
  TArray none(a, &empty);
  // Left equals right, so the width is 0. Such an array has no data pointer, which callers must
  // allow for before reading.
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.data, nullptr);
}

TEST(ArrayModel, ComplexFromRealAndImaginaryParts) {
  TArray re = RealArray(2, 1, {1, 2});
  TArray im = RealArray(2, 1, {-3, 4});
  re.storageMode = 1;
  TArray c(re, im);
  EXPECT_TRUE(c.complex);
  EXPECT_EQ(c.storageMode, 1);
  EXPECT_EQ(Floats(c), (std::vector<float>{1, -3, 2, 4}));
}

TEST(ArrayModel, AssertArray) {
  TArray* none = nullptr;
  EXPECT_FALSE(AssertArray(&none));
  TArray* good = new TArray(2, 2, kRealArray, nullptr);
  EXPECT_TRUE(AssertArray(&good));
  delete good;
  TRect empty(0, 0, 0, 0);
  TArray source(2, 2, kRealArray, nullptr);
  TArray* bad = new TArray(source, &empty);
  // An array without data counts as failed. The function gets the address of the caller's pointer
  // so that it can set it to null, and the pointer is not to be deleted here afterwards.
  EXPECT_FALSE(AssertArray(&bad));
  EXPECT_EQ(bad, nullptr);
}

TEST(ArrayModel, KindChanges) {
  TArray a = RealArray(3, 1, {1, -2, 3});
  a.MakeComplex();
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 0, -2, 0, 3, 0}));
  a.MakeComplex();  // no change
  EXPECT_EQ(a.FloatCount(), 6);
  // data[1] is the imaginary part of the first element. MakeReal drops it: the result is 1 again,
  // not a magnitude that includes the 9.
  a.data[1] = 9;
  a.MakeReal();
  EXPECT_EQ(Floats(a), (std::vector<float>{1, -2, 3}));
  TArray b = ComplexArray(2, 1, {5, 6, 7, 8});
  b.ConvertToFloat();
  EXPECT_FALSE(b.complex);
  EXPECT_EQ(Floats(b), (std::vector<float>{5, 7}));
}

TEST(ArrayModel, ReSizeInterpolatesWithWrapAtTheRightAndBottom) {
  TArray a = RealArray(2, 1, {2, 6});
  const std::vector<float> before = Floats(a);
  EXPECT_TRUE(a.ReSize(2, 1));
  EXPECT_EQ(Floats(a), before);
  EXPECT_TRUE(a.ReSize(4, 1));
  // Going from 2 to 4 columns samples the source at 0, 0.5, 1 and 1.5. The last lies between
  // column 1 and, wrapped, column 0: (6 + 2) / 2 = 4.
  EXPECT_EQ(Floats(a), (std::vector<float>{2, 4, 6, 4}));  // last element towards column 0

  TArray b = RealArray(2, 2, {0, 10, 20, 30});
  EXPECT_TRUE(b.ReSize(4, 4));
  // (h, k) = (1, 1): x = y = 0.5, the mean of the four corners.
  EXPECT_FLOAT_EQ(b.data[1 * 4 + 1], 15.0f);
  // (1, 3): y = 1.5, rows 1 and 0 (wrap): 0.5*(25) + 0.5*(5) = 15.
  EXPECT_FLOAT_EQ(b.data[3 * 4 + 1], 15.0f);

  TArray c = ComplexArray(2, 1, {0, 2, 4, 6});
  EXPECT_TRUE(c.ReSize(4, 1));
  // Real and imaginary parts are interpolated separately, so (0, 2) and (4, 6) give (2, 4) in
  // between.
  EXPECT_EQ(Floats(c), (std::vector<float>{0, 2, 2, 4, 4, 6, 2, 4}));

  TArray d(4, 4, kRealArray, nullptr);
  d.ReSize(2, 2);
  EXPECT_EQ(d.count, 4);
}

// Element i of the result is the source at i + dx, wrapped to the width. A shift of 4 over 3
// columns acts as 1, and -7 acts as -1. A fractional shift averages neighbours: with 0.5 the first
// element is (1 + 10) / 2 = 5.5.
TEST(ArrayModel, ShiftOrigin) {
  const float a = 1, b = 10, c = 100;
  const struct {
    float dx;
    std::vector<float> expected;
  } cases[] = {
      {1, {b, c, a}}, {-1, {c, a, b}}, {4, {b, c, a}}, {-7, {c, a, b}}, {0.5f, {(a + b) / 2, (b + c) / 2, (c + a) / 2}},
      {-0.5f, {(c + a) / 2, (a + b) / 2, (b + c) / 2}},
  };
  for (const auto& t : cases) {
    TArray r = RealArray(3, 1, {a, b, c});
    r.ShiftOrigin(t.dx, 0);
    EXPECT_EQ(Floats(r), t.expected) << t.dx;
  }
  TArray m = RealArray(2, 2, {1, 2, 3, 4});
  m.ShiftOrigin(0, 1);
  EXPECT_EQ(Floats(m), (std::vector<float>{3, 4, 1, 2}));
  TArray z = ComplexArray(2, 1, {1, 2, 3, 4});
  z.ShiftOrigin(1, 0);
  EXPECT_EQ(Floats(z), (std::vector<float>{3, 4, 1, 2}));
}

TEST(ArrayModel, RepeatAndFlip) {
  TArray one = RealArray(1, 1, {7});
  one.Repeat(2, 2);
  EXPECT_EQ(one.width, 2);
  EXPECT_EQ(one.height, 2);
  EXPECT_EQ(Floats(one), std::vector<float>(4, 7));

  TArray a = RealArray(2, 2, {1, 2, 3, 4});
  a.Repeat(1, 1);
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 2, 3, 4}));
  a.Repeat(2, 3);
  EXPECT_EQ(a.width, 4);
  EXPECT_EQ(a.height, 6);
  // Tiling means element (h, k) equals source element (h % 2, k % 2). For h = 3, k = 5 that is 1 *
  // 2 + 1 + 1 = 4.
  for (int k = 0; k < 6; ++k)
    for (int h = 0; h < 4; ++h) EXPECT_EQ(a.data[k * 4 + h], static_cast<float>((k % 2) * 2 + h % 2 + 1));

  TArray f = ComplexArray(1, 3, {1, -1, 2, -2, 3, -3});
  f.FlipVertical();
  // Rows change places but the parts within an element do not; with three rows the middle one
  // stays.
  EXPECT_EQ(Floats(f), (std::vector<float>{3, -3, 2, -2, 1, -1}));
}

TEST(ArrayModel, SetSubArrayWrapsAroundTheSource) {
  TArray row = RealArray(3, 1, {1, 2, 3});
  TArray out(2, 1, kRealArray, nullptr);
  // The rectangle may reach outside the source. Column -1 wraps to column 2, giving 3, and column
  // 0 gives 1. The destination has the rectangle's size.
  TRect r(-1, 0, 1, 1);
  SetSubArray(row, r, out);
  EXPECT_EQ(Floats(out), (std::vector<float>{3, 1}));

  std::vector<float> v(16);
  for (int i = 0; i < 16; ++i) v[i] = static_cast<float>(i);
  TArray a(4, 4, kRealArray, v.data());
  TArray window(2, 2, kRealArray, nullptr);
  TRect inside(1, 1, 3, 3);
  SetSubArray(a, inside, window);
  EXPECT_EQ(Floats(window), (std::vector<float>{5, 6, 9, 10}));
  TRect corner(3, 3, 5, 5);
  SetSubArray(a, corner, window);
  // Row 4 and column 4 wrap to 0, so the window takes the four corners of the source: 15, 12, 3,
  // 0.
  EXPECT_EQ(Floats(window), (std::vector<float>{15, 12, 3, 0}));
}

TEST(ArrayModel, ExtractSubArray) {
  std::vector<float> v(16);
  for (int i = 0; i < 16; ++i) v[i] = static_cast<float>(i);
  TArray a(4, 4, kRealArray, v.data());
  TArray d(2, 2, kRealArray, nullptr);
  // A fill value that the source does not contain shows that a refused extraction leaves the
  // destination untouched.
  d = 99.0f;
  // The position is the centre of the window. For a 2 x 2 window the origin would be (-0.5, -0.5),
  // outside the source, and unlike SetSubArray this function refuses instead of wrapping.
  EXPECT_FALSE(ExtractSubArray(a, 0.5f, 0.5f, d));
  EXPECT_EQ(Floats(d), std::vector<float>(4, 99.0f));
  EXPECT_TRUE(ExtractSubArray(a, 2.0f, 2.005f, d));  // within 0.01: whole
  EXPECT_EQ(Floats(d), (std::vector<float>{5, 6, 9, 10}));
  // Fractional centre: origin (1.5 - 1, 1.5 - 1) = (0.5, 0.5), interpolated.
  EXPECT_TRUE(ExtractSubArray(a, 1.5f, 1.5f, d));
  // The first element is the mean of source elements 0, 1, 4 and 5, which is 2.5.
  EXPECT_EQ(Floats(d), (std::vector<float>{2.5f, 3.5f, 6.5f, 7.5f}));

  // Complex source: each part interpolated on its own (element i = (i, -i)).
  std::vector<float> cv(32);
  for (int i = 0; i < 16; ++i) cv[2 * i] = static_cast<float>(i), cv[2 * i + 1] = -static_cast<float>(i);
  TArray ca(4, 4, kComplexArray, cv.data());
  TArray cd(2, 2, kComplexArray, nullptr);
  EXPECT_TRUE(ExtractSubArray(ca, 1.5f, 1.5f, cd));
  EXPECT_EQ(Floats(cd), (std::vector<float>{2.5f, -2.5f, 3.5f, -3.5f, 6.5f, -6.5f, 7.5f, -7.5f}));
}

TEST(ArrayModel, RectangleOperatorWraps) {
  TArray a = RealArray(4, 1, {10, 20, 30, 40});
  TRect r(-1, 0, 1, 1);
  // The operator returns a new array, sized by the rectangle (1 - -1 = 2 columns), and leaves the
  // source as it was.
  TArray b = a[r];
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(Floats(b), (std::vector<float>{40, 10}));
  ExpectCachesNotComputed(b);
  EXPECT_EQ(Floats(a), (std::vector<float>{10, 20, 30, 40}));
}

}  // namespace
