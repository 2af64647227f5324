// Pointwise functions, arithmetic with a second image, kernel filters, smoothing and
// the Bessel patterns of images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/ImageFilters.h"
#include "image/TImage.h"
#include "tests/common/TestSupport.h"

namespace {
// One argument with its reference values; the index into j and y is the order, 0 to 3.
struct BesselRow {
  double x, j[4], y[4];
};
const BesselRow kBessel[] = {
#include "tests/image/SphericalBesselTable.inc"
};

// A fixed seed repeats the same values from run to run, but the standard leaves the distribution's
// algorithm to the library. Tests on these pixels therefore compare with a computed reference, not
// with literal numbers.
std::vector<float> Random(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& f : v) f = u(g);
  return v;
}

TImage RandomImage(int w, int h, unsigned seed) {
  std::vector<float> v = Random(w * h, seed);
  return TImage(w, h, v.data());
}

TImage FromRows(int w, int h, std::vector<float> v) { return TImage(w, h, v.data()); }

// Copies the floats, not the pixels: a complex image gives its real and imaginary parts in turn,
// two floats per pixel.
std::vector<float> PixelsOf(const TImage& image) {
  const TArray& a = *image.pixelArray;
  return std::vector<float>(a.data, a.data + a.FloatCount());
}

// Takes the weights row by row. The list's length is not checked, so it must hold at least rows x
// columns values.
void Fill(TKernel& k, std::initializer_list<float> w) {
  auto it = w.begin();
  for (int r = 0; r < k.rows; ++r)
    for (int c = 0; c < k.columns; ++c) k[r][c] = *it++;
}
}  // namespace

// ---- arithmetic with a second image ----

TEST(ImageArithmetic, ElementCountsDecideAndAMismatchLeavesThePixelsWithAMessage) {
  // The message list is shared between tests, so leftovers from an earlier one would spoil the
  // check for silence below.
  ScriptedMessages().clear();
  TImage a = FromRows(4, 8, std::vector<float>(32, 2.0f));
  TImage b = FromRows(8, 4, std::vector<float>(32, 3.0f));
  a += b;  // 32 elements each: element by element
  EXPECT_EQ(a.Pixel(3, 7), 5.0f);
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  struct Case {
    const char* text;
    void (*op)(TImage&, const TImage&);
  };
  const Case cases[] = {
      {"Trying to add two arrays of unequal size [4,8] + [4,4]", [](TImage& x, const TImage& y) { x += y; }},
      {"Trying to subtract two arrays of unequal size [4,8] - [4,4]", [](TImage& x, const TImage& y) { x -= y; }},
      {"Trying to multiply two arrays of unequal size [4,8] * [4,4]", [](TImage& x, const TImage& y) { x *= y; }},
      {"Trying to divide two arrays of unequal size [4,8] / [4,4]", [](TImage& x, const TImage& y) { x /= y; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedMessages().clear();
    // Both images are made anew for each operator, so one that did alter the pixels could not
    // affect the next case. 4 x 8 against 4 x 4 is 32 elements against 16.
    TImage tall = FromRows(4, 8, std::vector<float>(32, 2.0f));
    TImage square = FromRows(4, 4, std::vector<float>(16, 7.0f));
    c.op(tall, square);
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_EQ(ScriptedMessages().messages()[0], QString(c.text));
    EXPECT_EQ(PixelsOf(tall), std::vector<float>(32, 2.0f));
  }
}

TEST(ImageArithmetic, AComplexOperandMakesTheImageComplexAndResetsItsContrast) {
  TImage a = FromRows(2, 2, {1, 2, 3, 4});
  // These four settings start away from the values expected below, so the checks show that the
  // multiplication reset them.
  a.contrast = 3.0f;
  a.brightness = 0.9f;
  a.userLimits = true;
  a.realSourceTransform = true;
  TImage b(2, 2, nullptr, 90.0f, kComplexFloatData);
  for (int i = 0; i < 4; ++i) b.pixels[2 * i] = 1.0f, b.pixels[2 * i + 1] = 1.0f;
  a *= b;
  ASSERT_TRUE(a.isComplex);
  ASSERT_TRUE(a.pixelArray->complex);
  EXPECT_EQ(a.contrast, 1.0f);
  EXPECT_EQ(a.brightness, 0.5f);
  EXPECT_FALSE(a.userLimits);
  EXPECT_FALSE(a.realSourceTransform);
  // (3 + 0i)(1 + i) = 3 + 3i
  EXPECT_EQ(a.pixels[4], 3.0f);
  EXPECT_EQ(a.pixels[5], 3.0f);
  EXPECT_TRUE(a.modified);
  // The pixels have changed, so a mean computed earlier may not survive as if it were current.
  EXPECT_EQ(a.pixelArray->mean, TArray::kNotComputed);
}

TEST(ImageArithmetic, ARealSpaceOperandIsMovedToReciprocalStorage) {
  // 2 x 2: the half-size shift swaps the quadrants.
  TImage fourier = FromRows(2, 2, {0, 0, 0, 0});
  fourier.realSpace = false;
  fourier.pixelArray->storageMode = kReciprocalSpaceStorage;
  TImage real = FromRows(2, 2, {1, 2, 3, 4});
  fourier += real;
  // The right-hand operand itself is converted, although it is only being added: a caller's image
  // comes back in reciprocal storage. Its pixel (1, 1), the 4, has moved to (0, 0), which gives 4,
  // 3, 2, 1 in the sum.
  EXPECT_FALSE(real.realSpace);
  EXPECT_EQ(real.pixelArray->storageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(PixelsOf(fourier), (std::vector<float>{4, 3, 2, 1}));
  EXPECT_FALSE(fourier.realSpace);

  // Both in real space: nothing moves.
  TImage x = FromRows(2, 2, {1, 2, 3, 4}), y = FromRows(2, 2, {10, 20, 30, 40});
  x -= y;
  EXPECT_EQ(PixelsOf(x), (std::vector<float>{-9, -18, -27, -36}));
  EXPECT_TRUE(x.realSpace);
  EXPECT_EQ(x.pixelArray->storageMode, kRealSpaceStorage);
}

// ---- kernels ----

TEST(ImageKernels, ConvolutionWrapsAtTheEdgesForAnySizeAgainstTheArrayFilter) {
  TKernel k(5, 3);  // asymmetric, sum 0.5 > 0: normalised
  Fill(k, {0.1f, -0.2f, 0.3f, 0.0f, 0.05f, 0.2f, -0.1f, 0.4f, 0.1f, -0.3f, 0.0f, 0.15f, -0.25f, 0.1f, -0.05f});
  struct Size { int w, h; };
  // The first three sizes are narrower or lower than the kernel, so it wraps onto the same pixel
  // more than once.
  for (Size s : {Size{1, 1}, Size{2, 7}, Size{3, 2}, Size{9, 5}, Size{16, 16}, Size{33, 4}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    TImage image = RandomImage(s.w, s.h, 11);
    TArray reference(*image.pixelArray);
    // The array filter does not divide by the kernel's sum and the image filter does. Dividing by
    // 0.5 afterwards brings the two to the same scale.
    reference *= k;  // the plain periodic filter
    reference /= 0.5f;
    image *= k;
    for (int i = 0; i < s.w * s.h; ++i) EXPECT_NEAR(image.pixels[i], reference.data[i], 1e-5f) << i;
    EXPECT_TRUE(image.modified);
  }
}

TEST(ImageKernels, AComplexImageKeepsItsImaginaryParts) {
  TImage image(3, 3, nullptr, 90.0f, kComplexFloatData);
  // The imaginary parts start at 100, well away from the real ones, so any mixing of the two would
  // show in the exact comparison below.
  for (int i = 0; i < 9; ++i) image.pixels[2 * i] = float(i), image.pixels[2 * i + 1] = float(100 + i);
  image.Laplacian();
  float sum = 0.0f;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(image.pixels[2 * i + 1], float(100 + i));
    sum += image.pixels[2 * i];
  }
  EXPECT_NEAR(sum, 0.0f, 1e-4f);            // a zero-sum kernel on a periodic image
  EXPECT_EQ(image.pixels[8], 0.0f);  // centre 4: 8 x 4 - (36 - 4), every other element its neighbour
}

TEST(ImageKernels, PresetFilters) {
  // One row: (-1, 3, -1) wrapping at both ends.
  TImage row = FromRows(4, 1, {1, 2, 4, 8});
  // First pixel: 3 x 1 - 8 - 2 = -7, where the 8 comes from the far end. Last pixel: 3 x 8 - 4 - 1
  // = 19.
  row.Sharpen();
  EXPECT_EQ(PixelsOf(row), (std::vector<float>{-7, 1, 2, 19}));

  TImage flat = FromRows(5, 4, std::vector<float>(20, 3.5f));
  // The weights sum to zero, so a flat image gives 0 at the border too, but only because the edges
  // wrap; zeros assumed outside would leave a frame.
  flat.Laplacian();
  for (float v : PixelsOf(flat)) EXPECT_EQ(v, 0.0f);

  TImage flat2 = FromRows(5, 4, std::vector<float>(20, 3.5f));
  flat2.Sobel();
  for (float v : PixelsOf(flat2)) EXPECT_EQ(v, 0.0f);

  // A vertical step between columns 2 and 3 of an 6-wide image: |Gx| = 4 on both
  // sides of the step (and across the wrap), 0 elsewhere.
  std::vector<float> step(6 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 3; x < 6; ++x) step[y * 6 + x] = 1.0f;
  TImage edge = FromRows(6, 4, step);
  edge.Sobel();
  for (int y = 0; y < 4; ++y) {
    // The right column adds 1 + 2 + 1 = 4 and the left one nothing. At columns 1 and 4 both side
    // columns are equal and cancel, and the rows are all alike, so the vertical gradient is 0.
    EXPECT_EQ(edge.Pixel(2, y), 4.0f);
    EXPECT_EQ(edge.Pixel(3, y), 4.0f);
    EXPECT_EQ(edge.Pixel(1, y), 0.0f);
    EXPECT_EQ(edge.Pixel(4, y), 0.0f);
  }
}

TEST(ImageKernels, SobelIsTheMagnitudeOfTheTwoPeriodicGradients) {
  for (int w : {3, 8, 31}) {
    SCOPED_TRACE(w);
    TImage image = RandomImage(w, 6, 5);
    TKernel gx(3, 3), gy(3, 3);
    Fill(gx, {-1, 0, 1, -2, 0, 2, -1, 0, 1});
    Fill(gy, {-1, -2, -1, 0, 0, 0, 1, 2, 1});
    // The copies are taken before Sobel overwrites the image, and there are two because each
    // product filters its array in place.
    TArray a(*image.pixelArray), b(*image.pixelArray);
    a *= gx;
    b *= gy;
    image.Sobel();
    for (int i = 0; i < w * 6; ++i)
      EXPECT_NEAR(image.pixels[i], std::hypot(a.data[i], b.data[i]), 2e-6f * (1 + std::fabs(image.pixels[i])));
  }
}

TEST(ImageKernels, FreeProductFiltersACopyAndLeavesTheImage) {
  TImage image = FromRows(3, 1, {0, 3, 0});
  image.SetName(QString("source"));
  image.scaleX = 0.5f;
  // The first size is the number of columns: a box lying along the row gives (0 + 3 + 0) / 3 = 1
  // at every pixel. A standing one would wrap onto the same pixel and leave 0, 3, 0.
  TKernel box(3, 1);
  Fill(box, {1, 1, 1});
  TImage left = box * image;
  TImage right = image * box;
  EXPECT_EQ(PixelsOf(image), (std::vector<float>{0, 3, 0}));
  EXPECT_EQ(PixelsOf(left), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(PixelsOf(right), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(left.scaleX, 0.5f);
  EXPECT_EQ(left.pixelArray->mean, TArray::kNotComputed);
}

// ---- smoothing ----

TEST(ImageSmooth, WeightsTheCentreTwiceOverTheNeighboursInside) {
  // A corner has three neighbours, so the divisor is 2 + 3 = 5: the unit pixel keeps 2 / 5 and the
  // others get 1 / 5.
  TImage two = FromRows(2, 2, {1, 0, 0, 0});
  two.Smooth();
  EXPECT_EQ(PixelsOf(two), (std::vector<float>{0.4f, 0.2f, 0.2f, 0.2f}));

  // With no neighbour the sum is 2 x 7.25 and the divisor 2, so the value must come back exactly.
  TImage one = FromRows(1, 1, {7.25f});
  one.Smooth();
  EXPECT_EQ(one.pixels[0], 7.25f);

  // A unit at (1, 1) of 4 x 4: divisors 10 inside, 7 on an edge, 5 at a corner.
  std::vector<float> v(16);
  v[5] = 1.0f;
  TImage delta = FromRows(4, 4, v);
  delta.Smooth();
  EXPECT_FLOAT_EQ(delta.Pixel(1, 1), 0.2f);
  EXPECT_FLOAT_EQ(delta.Pixel(2, 2), 0.1f);
  EXPECT_FLOAT_EQ(delta.Pixel(1, 0), 1.0f / 7.0f);
  EXPECT_FLOAT_EQ(delta.Pixel(0, 0), 0.2f);
  EXPECT_EQ(delta.Pixel(3, 3), 0.0f);
  // The image's own pixel pointer has to follow the array if smoothing gives it a new buffer.
  EXPECT_EQ(delta.pixels, delta.pixelArray->data);

  TImage complex(2, 1, nullptr, 90.0f, kComplexFloatData);
  complex.pixels[0] = 3, complex.pixels[1] = -6;  // (3, -6), (0, 0)
  complex.Smooth();
  // Both parts are smoothed alike with divisor 2 + 1 = 3: 2 x 3 / 3 = 2 and 2 x -6 / 3 = -4. The
  // neighbour gets 3 / 3 and -6 / 3.
  EXPECT_EQ(complex.pixels[0], 2.0f);
  EXPECT_EQ(complex.pixels[1], -4.0f);
  EXPECT_EQ(complex.pixels[2], 1.0f);
  EXPECT_EQ(complex.pixels[3], -2.0f);
}

// ---- element-wise ----

TEST(ImagePointwise, RealFunctions) {
  const std::vector<float> in = {2.5f, -2.5f, 0.0f, 4.6f, -3.0f, 1.0f, 0.4f, 13.0f};
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    void (*op)(TImage&);
    std::vector<float> out;
  };
  // Halves round away from zero, -2.5 to -3. The factorial rounds first, so 2.5 gives 3! = 6 and
  // 4.6 gives 5! = 120, while whatever rounds to zero or below gives 0.
  const Case cases[] = {
      {"Invert", [](TImage& i) { i.Invert(); }, {-2.5f, 2.5f, 0.0f, -4.6f, 3.0f, -1.0f, -0.4f, -13.0f}},
      {"Negate", [](TImage& i) { i.Negate(); }, {-2.5f, 2.5f, -0.0f, -4.6f, 3.0f, -1.0f, -0.4f, -13.0f}},
      {"Inverse", [](TImage& i) { i.Inverse(); }, {0.4f, -0.4f, inf, 1.0f / 4.6f, -1.0f / 3.0f, 1.0f, 2.5f, 1.0f / 13.0f}},
      {"round", [](TImage& i) { i.round(); }, {3, -3, 0, 5, -3, 1, 0, 13}},
      {"trunc", [](TImage& i) { i.trunc(); }, {2, -2, 0, 4, -3, 1, 0, 13}},
      {"factorial", [](TImage& i) { i.factorial(); }, {6, 0, 0, 120, 0, 1, 0, 6227020800.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image = FromRows(8, 1, in);
    // Computes the mean first, so that finding it unset afterwards proves the operation cleared
    // it.
    image.SetMeanAndStandardDeviation();
    c.op(image);
    const std::vector<float> got = PixelsOf(image);
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(got[i], c.out[i]) << i;
      // 0.0 and -0.0 compare equal, so only the sign bit tells Invert, which keeps zero positive,
      // from Negate, which does not.
      EXPECT_EQ(std::signbit(got[i]), std::signbit(c.out[i])) << i;
    }
    EXPECT_EQ(image.pixelArray->mean, TArray::kNotComputed);
  }
}

TEST(ImagePointwise, RoundingKeepsWholeNumbersBeyondTheIntRange) {
  // The first two values do not fit a 32-bit int. At 8388609 neighbouring floats are 1 apart, so
  // rounding by adding 0.5 in float would end at 8388610.
  TImage image = FromRows(4, 1, {1e10f, -3e12f, 8388609.0f, std::numeric_limits<float>::infinity()});
  const std::vector<float> before = PixelsOf(image);
  image.round();
  EXPECT_EQ(PixelsOf(image), before);
}

TEST(ImagePointwise, FactorialIsExactUpToTheFloatRangeThenInfinite) {
  EXPECT_EQ(FactorialOf(12), 479001600.0f);
  // 13! is the last factorial a float holds exactly, and comparing as double checks the number
  // itself. 34! is still below the largest float, about 3.4e38, and 35! is not.
  EXPECT_EQ(double(FactorialOf(13)), 6227020800.0);  // wrapped 32-bit arithmetic gave 1932053504
  EXPECT_EQ(FactorialOf(20), 2432902008176640000.0f);
  EXPECT_EQ(FactorialOf(34), 2.9523279903960414e38f);
  EXPECT_TRUE(std::isinf(FactorialOf(35)));
  EXPECT_EQ(FactorialOf(0), 0.0f);
}

TEST(ImagePointwise, ComplexImages) {
  TImage image(2, 1, nullptr, 90.0f, kComplexFloatData);
  const std::vector<float> z = {1, 1, 2.6f, -3.4f};
  std::copy(z.begin(), z.end(), image.pixels);
  image.round();
  image.trunc();
  image.factorial();
  // The three operations before this leave complex pixels alone, although 2.6 and -3.4 would both
  // change if they were rounded.
  EXPECT_EQ(PixelsOf(image), z);
  image.Inverse();  // 1/(1 + i) = (1 - i)/2
  EXPECT_FLOAT_EQ(image.pixels[0], 0.5f);
  EXPECT_FLOAT_EQ(image.pixels[1], -0.5f);
  image.Invert();
  EXPECT_FLOAT_EQ(image.pixels[0], -0.5f);
  EXPECT_FLOAT_EQ(image.pixels[1], 0.5f);
}

// ---- Bessel ----

TEST(ImageBessel, OrdersZeroToThreeAgreeWithScipy) {
  for (const BesselRow& r : kBessel)
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(testing::Message() << "x " << r.x << " order " << n);
      // Stored as float: within 1e-6, relative for large values.
      const float j = float(SphericalBesselJ(n, r.x)), y = float(SphericalBesselY(n, r.x));
      // The tolerance is absolute up to a magnitude of 1 and relative above it, since y grows
      // without bound as x nears 0.
      EXPECT_NEAR(j, r.j[n], 1e-6 * std::max(1.0, std::fabs(r.j[n])));
      EXPECT_NEAR(y, r.y[n], 1e-6 * std::max(1.0, std::fabs(r.y[n])));
    }
}

TEST(ImageBessel, PatternsAroundTheCentre) {
  TImage j1(9, 7);
  j1.BesselJ(1, 1.0f, 10.0f);  // centre (4, 3) at x = x0 = 1
  // j1(1) = sin 1 - cos 1 = 0.841471 - 0.540302 = 0.301169.
  EXPECT_NEAR(j1.Pixel(4, 3), 0.301169f, 1e-6f);
  // (7, 3) lies 3 steps of 1 right of the centre: x = 4.
  EXPECT_NEAR(j1.Pixel(7, 3), SphericalBesselJ(1, 4.0), 1e-6);

  TImage y0(9, 7);
  y0.BesselY(0, 1.0f, 10.0f);
  // y0(1) = -cos 1.
  EXPECT_NEAR(y0.Pixel(4, 3), -0.540302f, 1e-6f);

  TImage j0(8, 8);
  j0.BesselJ(0, 0.0f, 16.0f);
  // At x = 0 the formula sin x / x is 0 / 0, so the centre must take the limit, exactly 1.
  EXPECT_EQ(j0.Pixel(4, 4), 1.0f);

  TImage keep = FromRows(2, 1, {5, 6});
  // Orders outside 0 to 3 leave the pixels as they were.
  keep.BesselJ(4, 0.0f, 1.0f);
  keep.BesselY(-1, 0.0f, 1.0f);
  EXPECT_EQ(PixelsOf(keep), (std::vector<float>{5, 6}));
}
