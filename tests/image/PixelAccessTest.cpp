// Reading pixels as the image is shown (real and Fourier space), disc averages at
// and beyond the border, the histogram image, the centre of mass and mean removal.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "image/TImage.h"
#include "tests/common/TestSupport.h"

namespace {
std::vector<float> Random(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  std::vector<float> v(size_t(w) * size_t(h));
  for (float& x : v) x = u(rng);
  return v;
}

// Averages the pixels at the given offsets from (x, y). Nothing is checked here: each offset must
// stay on the image, and an empty list would divide zero by zero.
double MeanAt(const std::vector<float>& v, int w, int x, int y, const std::vector<std::pair<int, int>>& offsets) {
  double s = 0;
  for (auto [dx, dy] : offsets) s += v[size_t(y + dy) * size_t(w) + size_t(x + dx)];
  return s / double(offsets.size());
}
}  // namespace

TEST(PixelAccess, DiscsOfRadiusZeroOneAndTwoAverageTheirPixels) {
  const std::vector<float> v = Random(9, 8, 1);
  TImage image(9, 8, v.data());
  // A disc holds the offsets with dx^2 + dy^2 up to the squared radius. Radius 1 gives these 5;
  // radius 2 adds the diagonals (sum 2) and the axis steps of 2 (sum 4), 13 in all, but not (2, 1)
  // with 5.
  const std::vector<std::pair<int, int>> plus = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  std::vector<std::pair<int, int>> thirteen = plus;
  for (auto o : std::vector<std::pair<int, int>>{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}})
    thirteen.push_back(o);
  EXPECT_EQ(image.GetPixelReal(4, 3, 0), v[3 * 9 + 4]);
  EXPECT_NEAR(image.GetPixelReal(4, 3, 1), MeanAt(v, 9, 4, 3, plus), 1e-5);
  EXPECT_NEAR(image.GetPixelReal(4, 3, 2), MeanAt(v, 9, 4, 3, thirteen), 1e-5);
  // For a real image the amplitude is compared with the same signed average, not with its absolute
  // value.
  EXPECT_NEAR(image.GetPixelAmplitude(4, 3, 2), MeanAt(v, 9, 4, 3, thirteen), 1e-5);
  EXPECT_EQ(image.GetPixelImag(4, 3, 2), 0.0f);
  EXPECT_EQ(image.GetPixelPhase(4, 3, 2), 0.0f);
  // A negative radius gives NaN instead of a pixel value, in both the integer and the fractional
  // form.
  EXPECT_TRUE(std::isnan(image.GetPixelReal(4, 3, -1)));
  EXPECT_TRUE(std::isnan(image.GetPixelReal(4.0f, 3.0f, -1)));
}

TEST(PixelAccess, AFourierSpaceImageIsReadWithItsZeroFrequencyInTheMiddle) {
  const int n = 256;
  std::vector<float> v(size_t(2 * n * n));
  for (size_t i = 0; i < v.size() / 2; ++i) {
    // The two parts repeat with different periods, so a read from a wrong element or part shows
    // up. Element 32896, used below, holds (896, -262).
    v[2 * i] = float(i % 1000);
    v[2 * i + 1] = -float(i % 777);
  }
  TImage image(n, n, v.data(), 90.0f, kComplexFloatData);
  image.realSpace = false;
  image.pixelArray->storageMode = kReciprocalSpaceStorage;
  // The display is shifted by half the size, so the element stored at (128, 128) appears at the
  // corner (0, 0) and the stored origin appears in the middle.
  const size_t e128 = size_t(128) * n + 128;
  EXPECT_EQ(image.GetPixelReal(128, 128, 0), v[0]);
  EXPECT_EQ(image.GetPixelReal(0, 0, 0), v[2 * e128]);
  EXPECT_EQ(image.GetPixelImag(0, 0, 0), v[2 * e128 + 1]);
  EXPECT_FLOAT_EQ(image.GetPixelPhase(0, 0, 0), std::atan2(v[2 * e128 + 1], v[2 * e128]));
  EXPECT_FLOAT_EQ(image.GetPixelAmplitudeAt(128, 128), std::hypot(v[0], v[1]));
  // The float form rounds to the nearest pixel in Fourier space.
  EXPECT_EQ(image.GetPixelReal(127.6f, 128.4f, 0), v[0]);

  // A real Fourier-space image still in ordinary order is read as stored by the amplitude.
  std::vector<float> r(16);
  for (int i = 0; i < 16; ++i) r[size_t(i)] = float(i);
  TImage real(4, 4, r.data());
  real.realSpace = false;
  EXPECT_EQ(real.GetPixelAmplitudeAt(1, 1), 5.0f);
  // GetPixelReal goes by realSpace: position 1 is offset 1 - 2 = -1, which wraps to 3, and 3 * 4 +
  // 3 = 15. GetPixelAmplitudeAt follows the storage mode instead, so it gives 5 until that mode is
  // switched.
  EXPECT_EQ(real.GetPixelReal(1, 1, 0), 15.0f);  // element (-1, -1) wrapped
  real.pixelArray->storageMode = kReciprocalSpaceStorage;
  EXPECT_EQ(real.GetPixelAmplitudeAt(1, 1), 15.0f);
}

TEST(PixelAccess, FractionalPositionsInterpolateAndGiveZeroOffTheImage) {
  const std::vector<float> v = Random(6, 5, 2);
  TImage image(6, 5, v.data());
  EXPECT_NEAR(image.GetPixelReal(2.5f, 3.0f, 0), (v[3 * 6 + 2] + v[3 * 6 + 3]) / 2, 1e-6);
  // A position half a pixel off the image gives 0 and is not blended with the border pixel.
  EXPECT_EQ(image.GetPixelReal(-0.5f, 3.0f, 0), 0.0f);
  EXPECT_EQ(image.GetPixelImag(2.5f, 3.0f, 0), 0.0f);
  // A disc half off the image: the samples off it count as 0.
  const float inside = (v[0] + v[1] + v[6]) / 5.0f;
  EXPECT_NEAR(image.GetPixelReal(0.0f, 0.0f, 1), inside, 1e-5);
}

TEST(PixelAccess, DiscsAtAndBeyondTheBorderReadOnlyPixelsOnTheImage) {
  const std::vector<float> v = Random(5, 4, 3);
  TImage image(5, 4, v.data());
  // on lists the image positions expected to count, in absolute coordinates and not as offsets
  // from the centre.
  struct Case { int x, y, r; std::vector<std::pair<int, int>> on; };
  const std::vector<Case> cases = {
      {0, 0, 1, {{0, 0}, {1, 0}, {0, 1}}},
      {4, 3, 1, {{4, 3}, {3, 3}, {4, 2}}},
      {5, 3, 1, {{4, 3}}},
      {-1, -1, 1, {}},
      {1000, -1000, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " r " << c.r);
    double s = 0;
    for (auto [x, y] : c.on) s += v[size_t(y) * 5 + size_t(x)];
    // A disc that misses the image altogether gives 0, not the NaN of an empty average.
    const double expected = c.on.empty() ? 0.0 : s / double(c.on.size());
    EXPECT_NEAR(image.GetPixelReal(c.x, c.y, c.r), expected, 1e-5);
    EXPECT_NEAR(image.GetPixelAmplitude(c.x, c.y, c.r), expected, 1e-5);
  }
  // Radii far past the image neither hang nor read outside.
  EXPECT_NEAR(image.GetPixelReal(2, 2, 30000), MeanAt(v, 5, 0, 0, [] {
                std::vector<std::pair<int, int>> all;
                for (int y = 0; y < 4; ++y)
                  for (int x = 0; x < 5; ++x) all.push_back({x, y});
                return all;
              }()), 1e-4);
  EXPECT_TRUE(std::isfinite(image.GetPixelReal(2.0f, 2.0f, 60000)));
  // The integer form has an upper limit on the radius: 30000 is still accepted, while 2^30 gives
  // NaN.
  EXPECT_TRUE(std::isnan(image.GetPixelReal(2, 2, 1 << 30)));
}

TEST(Histogram, BinsOfTheImageRangeAndTheEmptyOrSingleBinCases) {
  std::vector<float> v(10);
  for (int i = 0; i < 10; ++i) v[size_t(i)] = float(i);
  TImage image(5, 2, v.data());
  // With -1 for both limits the image's own range, 0 to 9, is used. The caller owns the returned
  // image, hence the unique_ptr.
  std::unique_ptr<TImage> h(image.Histogram(10, -1, -1));
  ASSERT_TRUE(h);
  // The result has one entry more than the bins asked for. The bin width is 9/(10 - 1) = 1, so
  // value i falls in entry i and the extra entry stays empty.
  EXPECT_EQ(h->Width(), 11);
  EXPECT_EQ(h->Height(), 1);
  EXPECT_EQ(h->displayMode, kDisplayRealRowGraph);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(h->pixels[i], 1.0f) << i;
  EXPECT_EQ(h->pixels[10], 0.0f);

  // Values outside the range are left out. With 3 bins over 0 to 8 the width is 8/2 = 4: 0 to 3
  // and 4 to 7 fill two entries, 8 goes in the third, and 9 is not counted.
  struct Case { int n; float lo, hi; std::vector<float> expected; };
  const std::vector<Case> cases = {
      {4, 3.0f, 3.0f, {1, 0, 0, 0, 0}},   // an empty range: its one value in entry 0
      {1, 2.0f, 5.0f, {4, 0}},            // one bin holds the whole range
      {4, 6.0f, 2.0f, {0, 0, 0, 0, 0}},   // an upside-down range holds nothing
      {3, 0.0f, 8.0f, {4, 4, 1, 0}},      // bin width 4: 8 falls in the last used entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " [" << c.lo << ", " << c.hi << "]");
    std::unique_ptr<TImage> r(image.Histogram(c.n, c.lo, c.hi));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Width(), c.n + 1);
    for (int i = 0; i <= c.n; ++i) {
      EXPECT_FALSE(std::isnan(r->pixels[i]));
      EXPECT_EQ(r->pixels[i], c.expected[size_t(i)]) << i;
    }
  }
}

TEST(Histogram, ImpossibleBinCountsAreRefusedWithAMessage) {
  TImage image(4, 4);
  for (int n : {0, -3, 40000}) {
    // Clearing on each pass makes the count of one apply to a single refused call.
    ScriptedMessages().clear();
    EXPECT_EQ(image.Histogram(n, 0, 1), nullptr) << n;
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u) << n;
  }
}

TEST(CenterOfMass, WeightsGiveTheirCentreAndZeroWeightGivesTheMiddle) {
  TImage image(7, 6);
  image.SetPixel(3, 5, 2.0f);
  // Starting from -1, which is no valid centre here, shows that the call really writes both
  // results.
  float cx = -1, cy = -1;
  EXPECT_TRUE(image.CenterOfMass(cx, cy));
  EXPECT_FLOAT_EQ(cx, 3.0f);
  EXPECT_FLOAT_EQ(cy, 5.0f);
  image.SetPixel(1, 1, 6.0f);  // (2 * (3,5) + 6 * (1,1)) / 8
  EXPECT_TRUE(image.CenterOfMass(cx, cy));
  EXPECT_FLOAT_EQ(cx, 1.5f);
  EXPECT_FLOAT_EQ(cy, 2.0f);

  TImage balanced(7, 6);
  balanced.SetPixel(0, 0, 1.0f);
  balanced.SetPixel(6, 5, -1.0f);
  // The weights 1 and -1 add up to zero, so there is no quotient to form. The call reports false
  // but still sets the middle, (7 - 1)/2 = 3 and (6 - 1)/2 = 2.5.
  EXPECT_FALSE(balanced.CenterOfMass(cx, cy));
  EXPECT_FLOAT_EQ(cx, 3.0f);
  EXPECT_FLOAT_EQ(cy, 2.5f);
}

TEST(ZeroMean, TheWholeMeanGoesOnceAndARegionLosesItsOwnMean) {
  std::vector<float> v = Random(8, 6, 4);
  TImage image(8, 6, v.data());
  double m = 0;
  for (float x : v) m += x;
  m /= double(v.size());
  image.ZeroMean(nullptr);
  EXPECT_TRUE(image.meanIsZero);
  EXPECT_EQ(image.mean, 0.0);
  EXPECT_NEAR(image.Pixel(5, 4), v[4 * 8 + 5] - m, 1e-5);
  // A second call must leave the pixels as they are, since their mean is already zero.
  image.ZeroMean(nullptr);
  EXPECT_NEAR(image.Pixel(5, 4), v[4 * 8 + 5] - m, 1e-5);

  TImage part(8, 6, v.data());
  // The rectangle is given in fractions of the image size: 0.5 of 8 columns starts at column 4,
  // and 0.5 of 6 rows ends before row 3.
  FRect quarter;
  quarter.top = 0;
  quarter.left = 0.5;
  quarter.bottom = 0.5;
  quarter.right = 1.0;  // rows 0-2, columns 4-7
  double q = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 4; x < 8; ++x) q += v[size_t(y) * 8 + size_t(x)];
  q /= 12;
  part.ZeroMean(&quarter);
  // After a regional call, mean holds the value that was subtracted. meanIsZero stays false
  // because the image as a whole was not centred.
  EXPECT_NEAR(part.mean, q, 1e-5);
  EXPECT_FALSE(part.meanIsZero);
  EXPECT_NEAR(part.Pixel(4, 0), v[4] - q, 1e-5);
  // The pixels just left of the region and just below it are unchanged, which pins down both of
  // its inner borders.
  EXPECT_EQ(part.Pixel(3, 0), v[3]);
  EXPECT_EQ(part.Pixel(4, 3), v[3 * 8 + 4]);
}

TEST(ZeroMean, RegionsReachingOutsideAreClippedAndEmptyOnesChangeNothing) {
  std::vector<float> v = Random(8, 6, 5);
  double m = 0;
  for (float x : v) m += x;
  m /= double(v.size());
  TImage image(8, 6, v.data());
  FRect wide;
  wide.top = -0.5;
  wide.left = -2;
  wide.bottom = 1.5;
  wide.right = 3;
  // Clipped to the image, this rectangle covers all of it, so the whole mean is subtracted, right
  // to the last pixel, 5 * 8 + 7 = 47.
  image.ZeroMean(&wide);
  EXPECT_NEAR(image.mean, m, 1e-5);
  EXPECT_NEAR(image.Pixel(7, 5), v[47] - m, 1e-5);

  TImage same(8, 6, v.data());
  FRect outside;
  outside.top = 2;
  outside.left = 2;
  outside.bottom = 3;
  outside.right = 3;
  // The rectangle starts at twice the image size, so clipping leaves no pixels to average and
  // every value must stay exactly the same.
  same.ZeroMean(&outside);
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(same.pixels[i], v[i]);
}

TEST(ZeroMean, AComplexImageLosesItsComplexMean) {
  std::vector<float> v = {1, 2, 3, 4, 5, 6, 7, 8};  // (1,2) (3,4) (5,6) (7,8)
  TImage image(2, 2, v.data(), 90.0f, kComplexFloatData);
  image.ZeroMean(nullptr);
  // Real and imaginary parts are averaged separately, giving (4, 5). The first element becomes (1
  // - 4, 2 - 5) = (-3, -3), and the last imaginary part 8 - 5 = 3.
  EXPECT_FLOAT_EQ(image.pixels[0], -3.0f);
  EXPECT_FLOAT_EQ(image.pixels[1], -3.0f);
  EXPECT_FLOAT_EQ(image.pixels[7], 3.0f);
}
