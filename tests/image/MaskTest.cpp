// Windows, circular and annular masks and the Fourier-space filters of images, and
// filtering many images at once on the global thread pool.
#include <gtest/gtest.h>

#include <QThreadPool>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "core/Numerics.h"
#include "image/ImageFilters.h"
#include "image/TImage.h"

namespace {
TImage Constant(int w, int h, float v) {
  std::vector<float> data(size_t(w) * size_t(h), v);
  return TImage(w, h, data.data());
}

// The seed fixes the sequence, so two calls with the same size and seed give equal images. The
// tests lean on this to build twins, one to change and one to compare with.
TImage RandomImage(int w, int h, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> data(size_t(w) * size_t(h));
  for (float& f : data) f = u(g);
  return TImage(w, h, data.data());
}

// A Fourier-space image of complex ones (zero frequency at (0, 0), scale 1 per
// pixel), so that a filter leaves its weights in the real parts.
void SetFourierOnes(TImage& image) {
  const int w = image.width, h = image.height;
  // Pixels are stored as interleaved real and imaginary floats, so element i sits at 2i and 2i +
  // 1. Both parts become 1, which lets a test check that a filter scales the imaginary part as
  // well.
  for (int i = 0; i < w * h; ++i) image.pixels[2 * i] = 1.0f, image.pixels[2 * i + 1] = 1.0f;
  // The image and its array each carry their own note of the space they are in. Both must say
  // Fourier space here, as the filters are expected to weight these elements where they stand
  // rather than transform them first.
  image.realSpace = false;
  image.pixelArray->storageMode = kReciprocalSpaceStorage;
}

// The doubled index is valid for complex images only; on a real image it would pick the wrong
// pixel and run past the end in the lower half.
float Re(const TImage& image, int x, int y) { return image.pixels[2 * (size_t(y) * image.width + x)]; }

// Falls from 1 at a = 0 to 0 at a = pi/2. Callers scale the distance into a band by pi over twice
// its width: 10 pixels into a band of 20 gives 10 pi/40 = pi/4, a weight of 0.5.
double Cos2(double a) { return std::cos(a) * std::cos(a); }
}  // namespace

// ---- windows ----

TEST(ImageWindows, TheWindowsTaperAboutTheMean) {
  // A window scales each pixel's distance from the mean, and here that distance is zero
  // everywhere. The result must therefore be exact, not merely close.
  TImage flat = Constant(9, 6, 3.5f);
  flat.Mask(kSineWindowMask, 0, 0);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(flat.pixels[i], 3.5f);

  TImage image = RandomImage(16, 8, 3);
  // Mask works in place, so the unmasked pixels have to be kept beforehand.
  TImage copy(&image, nullptr);
  image.Mask(kHannWindowMask, 0, 0);
  const float m = float(image.mean);
  // The mean left in the image is that of the pixels before masking, the level towards which the
  // window pulls them.
  EXPECT_NEAR(m, copy.pixelArray->Mean(nullptr), 1e-6);
  // The Hann window is zero at index 0 and reaches its peak at half the size, (8, 4) here. Only
  // the first row and column therefore land on the mean; the last ones do not.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(image.Pixel(x, 0), m);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(image.Pixel(0, y), m);
  EXPECT_NEAR(image.Pixel(8, 4), copy.Pixel(8, 4), 1e-6f);  // the window's peak is 1

  TImage sine = RandomImage(12, 10, 4);
  sine.Mask(kSineWindowMask, 0, 0);
  const float ms = float(sine.mean);
  // The sine window divides by h - 1, so unlike the Hann window it reaches zero at both ends, rows
  // 0 and 9. The sine of pi is not exactly zero in floating point, hence the tolerance.
  for (int x = 0; x < 12; ++x) {
    EXPECT_NEAR(sine.Pixel(x, 0), ms, 1e-6f);
    EXPECT_NEAR(sine.Pixel(x, 9), ms, 1e-6f);
  }

  TImage other = RandomImage(4, 4, 5);
  TImage before(&other, nullptr);
  other.Mask(7, 10, 10);  // not a mask type: unchanged
  for (int i = 0; i < 16; ++i) EXPECT_EQ(other.pixels[i], before.pixels[i]);
}

TEST(ImageWindows, TheSineWindowOfAOnePixelWideImageTapersOnlyAlongItsLength) {
  // sin(x pi/(w - 1)) has no value for w = 1; such an axis is left untapered.
  for (bool column : {false, true}) {
    SCOPED_TRACE(column ? "column" : "row");
    std::vector<float> v = {1, 2, 3, 4, 5};
    TImage image(column ? 1 : 5, column ? 5 : 1, v.data());
    image.Mask(kSineWindowMask, 0, 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(std::isfinite(image.pixels[i])) << i;
    // The mean of 1 to 5 is 3, and both ends have weight 0. Pixel 1 becomes 3 + (2 - 3) sin(pi/4),
    // about 2.293, while pixel 2 already equals the mean and stays there whatever its weight.
    EXPECT_NEAR(image.pixels[0], 3.0f, 1e-6f);
    EXPECT_NEAR(image.pixels[4], 3.0f, 1e-6f);
    EXPECT_NEAR(image.pixels[1], 3.0f - std::sin(Pi / 4), 1e-6f);
    EXPECT_NEAR(image.pixels[2], 3.0f, 1e-6f);
  }
  TImage single = Constant(1, 1, 2.0f);
  single.Mask(kSineWindowMask, 0, 0);
  EXPECT_EQ(single.pixels[0], 2.0f);
}

// ---- circular and annular masks ----

TEST(ImageMasks, CircularMaskKeepsTheDiscAndFallsAcrossTheEdge) {
  TImage image = Constant(512, 512, 1.0f);
  // The arguments are the radius of the full disc and the width of the falling edge, so weights
  // are 1 up to 100 pixels from the centre and 0 beyond 120.
  image.Mask(kCircularEdgeMask, 100, 20);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const double r = std::hypot(x - 256, y - 256);
      const float v = image.Pixel(x, y);
      // The flat parts must be exact, since a pixel there is either untouched or cleared. Only the
      // band, where a cosine is computed, gets a tolerance.
      if (r <= 100) ASSERT_EQ(v, 1.0f) << x << "," << y;
      else if (r > 120) ASSERT_EQ(v, 0.0f) << x << "," << y;
      else ASSERT_NEAR(v, Cos2((r - 100) * Pi / 40), 1e-6) << x << "," << y;
    }
  EXPECT_NEAR(image.Pixel(256 + 110, 256), 0.5f, 1e-6f);
  EXPECT_NEAR(image.Pixel(256, 256 - 110), 0.5f, 1e-6f);
  EXPECT_NEAR(image.Pixel(256 + 120, 256), 0.0f, 1e-6f);

  // In reciprocal-space storage the disc is centred on element (0, 0) and wraps.
  TImage wrapped = Constant(64, 64, 1.0f);
  wrapped.pixelArray->storageMode = kReciprocalSpaceStorage;
  wrapped.Mask(kCircularEdgeMask, 5, 0);
  // Column 63 of 64 stands for offset -1, so it lies within the radius of 5. Element (32, 32) is
  // the farthest from the origin, about 45 away.
  EXPECT_EQ(wrapped.Pixel(63, 0), 1.0f);
  EXPECT_EQ(wrapped.Pixel(60, 61), 1.0f);  // offset (-4, -3): r = 5
  EXPECT_EQ(wrapped.Pixel(32, 32), 0.0f);
  EXPECT_EQ(wrapped.Pixel(6, 0), 0.0f);
}

TEST(ImageMasks, AnnularMaskWithoutEdgeKeepsOrBlocksExactlyTheRing) {
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "invert" : "keep");
    TImage image = Constant(128, 128, 1.0f);
    image.ApplyAnnularMask(10, 50, 0, invert, false);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        // Squared integer distances decide the rim without rounding: (74, 64) gives exactly 100
        // and counts as radius 10.
        const int r2 = (x - 64) * (x - 64) + (y - 64) * (y - 64);
        // Pixels exactly on either rim are kept in both modes. The ring therefore includes its
        // rims when it is kept and excludes them when it is blocked; (74, 64) stays 1 both times.
        const bool ring = invert ? (r2 > 100 && r2 < 2500) : (r2 >= 100 && r2 <= 2500);
        ASSERT_EQ(image.Pixel(x, y), (ring != invert) ? 1.0f : 0.0f) << x << "," << y;
      }
  }
}

TEST(ImageMasks, AnnularMaskEdgesFallFromOneToZeroAcrossTheBand) {
  TImage keep = Constant(256, 256, 1.0f);
  keep.ApplyAnnularMask(20, 50, 10, false, false);
  TImage block = Constant(256, 256, 1.0f);
  block.ApplyAnnularMask(20, 50, 10, true, false);
  const int c = 128;
  // Outer band 50..60, inner band 20..10.
  EXPECT_EQ(keep.Pixel(c + 50, c), 1.0f);
  // Halfway through the outer band the weight is cos^2(5 pi/20) = 0.5. The inner band mirrors this
  // at radius 15, falling towards the centre.
  EXPECT_NEAR(keep.Pixel(c + 55, c), 0.5f, 1e-6f);
  EXPECT_NEAR(keep.Pixel(c + 60, c), 0.0f, 1e-6f);
  EXPECT_EQ(keep.Pixel(c + 61, c), 0.0f);
  EXPECT_NEAR(keep.Pixel(c + 15, c), 0.5f, 1e-6f);
  EXPECT_NEAR(keep.Pixel(c + 10, c), 0.0f, 1e-6f);
  EXPECT_EQ(keep.Pixel(c + 9, c), 0.0f);
  float last = 1.0f;
  for (int r = 50; r <= 62; ++r) {
    EXPECT_LE(keep.Pixel(c + r, c), last) << r;  // never rises again
    last = keep.Pixel(c + r, c);
  }
  // Within both bands the keeping and blocking weights add up to 1, so the two masks split an
  // image without loss or overlap.
  for (int r : {12, 15, 18, 52, 55, 58}) EXPECT_NEAR(block.Pixel(c + r, c) + keep.Pixel(c + r, c), 1.0f, 1e-6f) << r;
  EXPECT_EQ(block.Pixel(c + 30, c), 0.0f);
  EXPECT_EQ(block.Pixel(c + 61, c), 1.0f);
  EXPECT_EQ(block.Pixel(c + 5, c), 1.0f);
}

TEST(ImageMasks, AnnularMaskCanKeepTheOriginElement) {
  // The value 2 rather than 1 shows that the kept element retains its own value and is not
  // overwritten with a weight.
  TImage image = Constant(64, 64, 2.0f);
  image.ApplyAnnularMask(5, 10, 0, false, true);
  EXPECT_EQ(image.pixels[0], 2.0f);  // storage position (0, 0), far outside the ring
  // The neighbour is cleared, so the exception covers the single element and not a small area
  // around it.
  EXPECT_EQ(image.pixels[1], 0.0f);
  EXPECT_EQ(image.Pixel(32 + 7, 32), 2.0f);
}

// ---- Fourier-space filters ----

TEST(ImageFourierFilters, AnnularLowAndHighPassFallAcrossTheirBands) {
  // Fourier-space images are filtered in place: weights on (x, 0) and (-x, 0).
  TImage low(64, 64, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(low);
  low.AnnularLowPassFilter(20.0f, 1);  // band 4 e = 4 wide: 20..24
  TImage high(64, 64, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(high);
  high.AnnularHighPassFilter(20.0f, 1, false);  // band 16..20
  // 32 is half the size; higher indices stand for negative frequencies. Index (64 - f) % 64 is -f,
  // and the remainder brings f = 0 back to element 0.
  for (int f = 0; f <= 32; ++f) {
    SCOPED_TRACE(f);
    // At f = 22 the low pass gives cos^2(2 pi/8) = 0.5. The high pass reaches the same value at
    // 18, as its band lies below the radius instead of above it.
    const double lw = f <= 20 ? 1.0 : f >= 24 ? 0.0 : Cos2((f - 20) * Pi / 8);
    const double hw = f >= 20 ? 1.0 : f <= 16 ? 0.0 : Cos2((20 - f) * Pi / 8);
    EXPECT_NEAR(Re(low, f, 0), lw, 1e-6);
    EXPECT_NEAR(Re(low, (64 - f) % 64, 0), lw, 1e-6);
    EXPECT_NEAR(Re(low, 0, f), lw, 1e-6);
    EXPECT_NEAR(Re(high, f, 0), hw, 1e-6);
    EXPECT_NEAR(Re(high, 0, (64 - f) % 64), hw, 1e-6);
  }
  EXPECT_NEAR(Re(low, 22, 0), 0.5, 1e-6);
  EXPECT_FALSE(low.realSpace);
  EXPECT_EQ(low.pixelArray->storageMode, kReciprocalSpaceStorage);

  TImage hard(64, 64, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(hard);
  // With no edge the radius itself still passes: (6, 8) has 36 + 64 = 100 = 10^2, while (7, 8) has
  // 113 and is cut.
  hard.AnnularLowPassFilter(10.0f, 0);
  EXPECT_EQ(Re(hard, 6, 8), 1.0f);  // t = 100
  EXPECT_EQ(Re(hard, 7, 8), 0.0f);

  TImage keep(64, 64, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(keep);
  // The last argument spares the zero frequency, which a high pass would otherwise remove. Its
  // neighbour (1, 0) goes, and (5, 0), exactly on the radius, stays.
  keep.AnnularHighPassFilter(5.0f, 0, true);
  EXPECT_EQ(Re(keep, 0, 0), 1.0f);
  EXPECT_EQ(Re(keep, 1, 0), 0.0f);
  EXPECT_EQ(Re(keep, 5, 0), 1.0f);
}

TEST(ImageFourierFilters, GaussianAndBandPassInFourierSpace) {
  TImage g(32, 32, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(g);
  g.GaussianLowPassFilter(8.0f);
  EXPECT_EQ(Re(g, 0, 0), 1.0f);
  // The weight is exp(-r^2/R^2) with no factor of 2 in the exponent: r^2 = 9 + 16 = 25 and R^2 =
  // 64 give about 0.677. Element (29, 28) is (-3, -4) and must get the same weight.
  EXPECT_NEAR(Re(g, 3, 4), std::exp(-25.0 / 64.0), 1e-6);
  EXPECT_NEAR(Re(g, 29, 28), std::exp(-25.0 / 64.0), 1e-6);
  EXPECT_NEAR(g.pixels[2 * (4 * 32 + 3) + 1], std::exp(-25.0 / 64.0), 1e-6);  // both parts
  EXPECT_FALSE(g.realSpace);
  EXPECT_TRUE(g.isComplex);

  TImage h(32, 32, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(h);
  h.GaussianHighPassFilter(8.0f, false);
  // The high pass is one minus the Gaussian, which is exactly 0 at the origin when the origin is
  // not kept.
  EXPECT_EQ(Re(h, 0, 0), 0.0f);
  EXPECT_NEAR(Re(h, 3, 4), 1.0 - std::exp(-25.0 / 64.0), 1e-6);

  TImage band(32, 32, nullptr, 90.0f, kComplexFloatData);
  SetFourierOnes(band);
  // Both radii belong to the band: (3, 4) at 5 and (6, 8) at 10 pass, while (4, 0) and (7, 8) fall
  // just outside.
  band.AnnularLowHighPassFilter(5.0f, 10.0f, false);
  EXPECT_EQ(Re(band, 4, 0), 0.0f);
  EXPECT_EQ(Re(band, 3, 4), 1.0f);
  EXPECT_EQ(Re(band, 6, 8), 1.0f);
  EXPECT_EQ(Re(band, 7, 8), 0.0f);
  EXPECT_EQ(Re(band, 0, 0), 0.0f);
}

TEST(ImageFourierFilters, ALowPassOnAnOddSizedImageLeavesNothingBeyondTheRadius) {
  for (int n : {255, 256, 63}) {
    SCOPED_TRACE(n);
    TImage image = RandomImage(n, n, 9);
    const float R = 40.0f / 255.0f;  // 1/pixel at scale 1
    image.AnnularLowPassFilter(R, 0);
    // The filter goes through Fourier space and back, so the flags describing space, storage and
    // display must end up as they were for a real image.
    EXPECT_TRUE(image.realSpace);
    EXPECT_FALSE(image.isComplex);
    EXPECT_EQ(image.pixelArray->storageMode, kRealSpaceStorage);
    EXPECT_EQ(image.axisAngle, 90.0f);
    EXPECT_EQ(image.complexDisplayMode, kShowModulus);
    EXPECT_FALSE(image.logDisplay);
    TArray f(*image.pixelArray);
    f.FFT();
    double inside = 0.0, outside = 0.0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Indices above n/2 stand for negative frequencies. For n = 255, 127 stays 127 and 128
        // becomes -127; for n = 256, 128 stays 128 and 129 becomes -127.
        const double fx = (x <= n / 2 ? x : x - n) / double(n), fy = (y <= n / 2 ? y : y - n) / double(n);
        const double m = std::abs(std::complex<double>(f.data[2 * (y * n + x)], f.data[2 * (y * n + x) + 1]));
        if (fx * fx + fy * fy > double(R) * R) outside = std::max(outside, m);
        else inside = std::max(inside, m);
      }
    // Comparing with the largest element inside the radius makes the limit independent of how the
    // transform is scaled.
    EXPECT_LT(outside, 1e-4 * inside);
  }
}

TEST(ImageFourierFilters, GaussianLowPassDampsAWaveByItsFrequency) {
  // cos(2 pi 8 x / 256) at 0.5 nm per pixel: 0.0625 1/nm, damped by exp(-(0.0625/0.05)^2).
  std::vector<float> v(256 * 64);
  // Eight whole periods fit the width, so the wave occupies a single frequency and its negative,
  // and one damping factor describes it. The constant 2 sits at zero frequency and passes
  // unchanged.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) v[y * 256 + x] = 2.0f + float(std::cos(2 * Pi * 8 * x / 256));
  TImage image(256, 64, v.data());
  image.unitKind = kImageNanometre;
  image.scaleX = image.scaleY = 0.5f;
  image.GaussianLowPassFilter(0.05f);
  const double damp = std::exp(-1.5625);
  for (int x : {0, 5, 17, 100})
    EXPECT_NEAR(image.Pixel(x, 7), 2.0 + damp * std::cos(2 * Pi * 8 * x / 256), 1e-5) << x;
  EXPECT_EQ(image.unitKind, kImageNanometre);
  EXPECT_EQ(image.scaleX, 0.5f);
  EXPECT_TRUE(image.realSourceTransform);
}

TEST(ImageFourierFilters, KeepOriginKeepsTheMeanOfARealImage) {
  TImage image = RandomImage(64, 32, 2);
  const double m = image.pixelArray->Mean(nullptr);
  // The band starts above zero frequency, so without the last argument the mean would be filtered
  // out, as the second image shows.
  image.AnnularLowHighPassFilter(0.05f, 0.3f, true);
  EXPECT_NEAR(image.pixelArray->Mean(nullptr), m, 1e-5);

  TImage lost = RandomImage(64, 32, 2);
  lost.AnnularLowHighPassFilter(0.05f, 0.3f, false);
  EXPECT_NEAR(lost.pixelArray->Mean(nullptr), 0.0, 1e-5);

  TImage complex(16, 16, nullptr, 90.0f, kComplexFloatData);
  // Element 17 is pixel (1, 1), and only its imaginary part is set. The image must come back
  // complex and not be reduced to its real part.
  complex.pixels[2 * 17 + 1] = 1.0f;
  complex.GaussianLowPassFilter(0.2f);
  EXPECT_TRUE(complex.isComplex);
  EXPECT_TRUE(complex.realSpace);
  EXPECT_FALSE(complex.realSourceTransform);

  // An image one row high is left exactly as it was by the filter.
  TImage row = RandomImage(16, 1, 3);
  TImage before(&row, nullptr);
  row.GaussianLowPassFilter(0.1f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(row.pixels[i], before.pixels[i]);
}

// ---- many images at once ----

TEST(ImageFilterThreads, SixteenImagesFilteredOnThePoolEqualSerialRuns) {
  const std::function<void(TImage&)> chain = [](TImage& im) {
    im.GaussianLowPassFilter(0.15f);
    im.AnnularLowPassFilter(0.3f, 2);
    im.Mask(kHannWindowMask, 0, 0);
    im.ApplyAnnularMask(4, 20, 3, false, true);
    im.Sobel();
    im.Smooth();
    im.Sharpen();
    im.BesselJ(2, 0.0f, 20.0f);
    im *= im;
    im.factorial();
  };
  std::vector<std::unique_ptr<TImage>> serial, parallel;
  // Widths run from 96 to 111, so the tasks work on different transform sizes, odd and even, at
  // the same time.
  for (unsigned i = 0; i < 16; ++i) {
    serial.emplace_back(new TImage(RandomImage(96 + int(i), 64, i)));
    parallel.emplace_back(new TImage(RandomImage(96 + int(i), 64, i)));
  }
  for (auto& im : serial) chain(*im);
  QThreadPool* pool = QThreadPool::globalInstance();
  for (auto& im : parallel) {
    // The plain pointer is captured by value because the loop variable changes with each pass. The
    // vector keeps ownership and must not drop an image while its task runs.
    TImage* p = im.get();
    pool->start([p, &chain] { chain(*p); });
  }
  // The wait must come before the comparison, which would otherwise read pixels still being
  // written. It also keeps chain, captured by reference, alive for as long as a task may call it.
  pool->waitForDone();
  for (size_t i = 0; i < 16; ++i) {
    const TArray& a = *serial[i]->pixelArray;
    const TArray& b = *parallel[i]->pixelArray;
    ASSERT_EQ(a.FloatCount(), b.FloatCount());
    // Equality is exact because both runs do the same arithmetic on the same input. A NaN would
    // fail here too, as it does not equal itself.
    for (long k = 0; k < a.FloatCount(); ++k) ASSERT_EQ(a.data[k], b.data[k]) << i << " " << k;
  }
}

TEST(ImageFourierFilters, RealImagesFilteredThroughTheHalfSpectrumMatchTheFullTransform) {
  struct Case {
    TArray::FrequencyFilterKind kind;
    double p1, p2;
    bool keepOrigin;
  };
  const Case cases[] = {
      {TArray::kAnnularLowPass, 0.2, 0.0, false},  {TArray::kAnnularLowPass, 0.2, 0.05, false},
      {TArray::kAnnularHighPass, 0.1, 0.03, true}, {TArray::kAnnularHighPass, 0.1, 0.0, false},
      {TArray::kAnnularBandPass, 0.05, 0.3, true}, {TArray::kGaussianLowPass, 0.08, 0.0, false},
      {TArray::kGaussianHighPass, 0.08, 0.0, true},
  };
  // A half spectrum has w/2 + 1 columns, 33 for 64 and 23 for 45. Only the even width has a column
  // at half the sampling frequency, so both cases need checking.
  for (int w : {64, 45}) {
    const int h = 38;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << w << " kind " << c.kind << " keep " << c.keepOrigin);
      TImage image = RandomImage(w, h, 21);
      TArray full(*image.pixelArray);
      full.FFT();
      // The origin is saved before filtering and put back before the inverse transform, because
      // FrequencyFilter is given no request to keep it.
      Cmplx origin{full.data[0], full.data[1]};
      full.FrequencyFilter(c.kind, c.p1, c.p2, 1.0 / w, 1.0 / h);
      if (c.keepOrigin) full.data[0] = origin.re, full.data[1] = origin.im;
      full.IFFT(false, true);
      // A false result would leave nothing to compare, so the test stops here instead of going on
      // to the pixels.
      ASSERT_TRUE(image.pixelArray->FrequencyFilterReal(c.kind, c.p1, c.p2, 1.0 / w, 1.0 / h, c.keepOrigin));
      ASSERT_FALSE(image.pixelArray->complex);
      for (int i = 0; i < w * h; ++i) ASSERT_NEAR(image.pixels[i], full.data[i], 2e-6f) << i;
    }
  }
}
