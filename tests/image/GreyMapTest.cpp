// The display picture of an image: lookup table, limits, log scale, complex
// quantities, the oblique layout, Fourier-space centring and grey-level export.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "core/Numerics.h"
#include "image/TImage.h"

namespace {

// Display index of pixel (x, y) after a fresh rebuild.
int Shown(TImage& image, int x, int y) { return image.displayImage->pixelIndex(x, y); }

std::vector<int> ShownRow(TImage& image, int y = 0) {
  std::vector<int> row;
  for (int x = 0; x < image.displayImage->width(); ++x) row.push_back(Shown(image, x, y));
  return row;
}

// 255 times the fraction of the way from lo to hi, rounded half up.
int Level(double v, double lo, double hi) { return int(std::floor(255.0 * (v - lo) / (hi - lo) + 0.5)); }

}  // namespace

TEST(GreyMap, LookupTableIsTheTransferFunctionOfContrastAndBrightness) {
  // f(e) = c (e - 1) + (c + 1) B for c >= 0, c e + (1 - c) B below; entry i = 255 f(i/255).
  struct Case { float c, b; int i, entry; };
  const Case cases[] = {
      {1.0f, 0.5f, 0, 0},    {1.0f, 0.5f, 77, 77},   {1.0f, 0.5f, 255, 255},  // identity
      {-1.0f, 0.5f, 0, 255}, {-1.0f, 0.5f, 77, 178}, {-1.0f, 0.5f, 255, 0},  // inverted
      {0.0f, 0.5f, 0, 255},  {0.0f, 0.5f, 200, 255},                         // no contrast: all white
      {2.0f, 0.5f, 63, 0},   {2.0f, 0.5f, 128, 129}, {2.0f, 0.5f, 192, 255},  // steeper about the middle
      {1.0f, 0.75f, 0, 128}, {1.0f, 0.75f, 127, 255},                        // brighter by half
  };
  TImage image(2, 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "c " << k.c << " B " << k.b << " i " << k.i);
    image.contrast = k.c;
    image.brightness = k.b;
    image.GenerateLUT();
    EXPECT_EQ(image.lookupTable[k.i], k.entry);
  }
  image.contrast = 1.0f, image.brightness = 0.5f;
  image.GenerateLUT();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(image.lookupTable[i], i);
  image.contrast = -1.0f;
  image.GenerateLUT();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(image.lookupTable[i], 255 - i);
}

TEST(GreyMap, FirstDisplayTakesTheCentreCrossLimitsAndClampsBeyondThem) {
  // 9 x 9, value 10 x + y: the centre cross (row 4, column 4) spans 4..84 while
  // the image spans 0..88. Pixels outside the cross range clamp to black and white.
  std::vector<float> v(81);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) v[size_t(y * 9 + x)] = float(10 * x + y);
  TImage image(9, 9, v.data());
  image.CreateQImage(true, false);
  EXPECT_EQ(image.blackLimit, 4.0f);
  EXPECT_EQ(image.whiteLimit, 84.0f);
  EXPECT_EQ(image.autoLimitsMode, 0);
  EXPECT_EQ(image.minValue, 0.0f);
  EXPECT_EQ(image.maxValue, 88.0f);
  EXPECT_EQ(Shown(image, 0, 0), 0);                        // 0, below black
  EXPECT_EQ(Shown(image, 8, 8), 255);                      // 88, above white
  EXPECT_EQ(Shown(image, 3, 4), Level(34.0, 4.0, 84.0));   // on the cross
  EXPECT_EQ(Shown(image, 5, 1), Level(51.0, 4.0, 84.0));   // off it, inside the range
  // The picture is an 8-bit indexed image showing the palette's colours.
  EXPECT_EQ(image.displayImage->format(), QImage::Format_Indexed8);
  EXPECT_EQ(image.displayImage->color(Shown(image, 5, 1)), qRgb(Level(51.0, 4.0, 84.0), Level(51.0, 4.0, 84.0),
                                                                Level(51.0, 4.0, 84.0)));
}

TEST(GreyMap, AConstantCentreCrossFallsBackToTheWholeRangeForGood) {
  std::vector<float> v(25, 1.0f);
  v[0] = -3.0f;   // corner
  v[24] = 5.0f;   // opposite corner; row 2 and column 2 stay 1
  TImage image(5, 5, v.data());
  image.CreateQImage(true, false);
  EXPECT_EQ(image.autoLimitsMode, 1);
  EXPECT_EQ(image.blackLimit, -3.0f);
  EXPECT_EQ(image.whiteLimit, 5.0f);
  EXPECT_EQ(Shown(image, 0, 0), 0);
  EXPECT_EQ(Shown(image, 4, 4), 255);
  EXPECT_EQ(Shown(image, 2, 2), Level(1.0, -3.0, 5.0));
  // Mode 1 stays: a later picture whose cross spans values still uses the whole range.
  image.SetPixel(2, 2, 3.0f);
  image.CreateQImage(true, false);
  EXPECT_EQ(image.autoLimitsMode, 1);
  EXPECT_EQ(image.blackLimit, -3.0f);
}

TEST(GreyMap, AConstantImageShowsLookupEntryZero) {
  struct Case { float contrast; int shown; };
  for (Case c : {Case{1.0f, 0}, Case{-1.0f, 255}}) {
    std::vector<float> v(12, 7.25f);
    TImage image(4, 3, v.data());
    image.contrast = c.contrast;
    image.CreateQImage(true, false);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Shown(image, x, y), c.shown) << c.contrast;
    EXPECT_EQ(image.displayHistogram[c.shown >> 3], 12);
  }
}

TEST(GreyMap, TheHistogramCountsTheShownLevelsInBandsOfEight) {
  // Rows whose length is no multiple of four, every level shown, an inverting and a
  // steep table: the histogram is that of the picture as drawn.
  const int w = 37, h = 23;
  std::vector<float> v(size_t(w * h));
  for (int i = 0; i < w * h; ++i) v[size_t(i)] = float((i * 7919) % 1000) * 0.25f - 40.0f;
  for (float contrast : {1.0f, -1.0f, 3.0f}) {
    SCOPED_TRACE(contrast);
    TImage image(w, h, v.data());
    image.contrast = contrast;
    image.CreateQImage(true, false);
    ASSERT_TRUE(image.displayImage);
    int expected[32] = {};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ++expected[Shown(image, x, y) >> 3];
    int total = 0, bands = 0;
    for (int b = 0; b < 32; ++b) {
      EXPECT_EQ(image.displayHistogram[b], expected[b]) << b;
      total += image.displayHistogram[b];
      bands += image.displayHistogram[b] > 0;
    }
    EXPECT_EQ(total, w * h);
    EXPECT_GT(bands, 8);
  }
}

TEST(GreyMap, ARangeOverAMillionSwitchesToLogScaleAndStaysThere) {
  // Zero everywhere but 1e3 and 1e7 away from the centre cross.
  std::vector<float> v(64, 0.0f);
  v[1 * 8 + 1] = 1e7f;
  v[6 * 8 + 2] = 1e3f;
  TImage linear(8, 8, v.data());
  linear.CreateQImage(true, false);  // no automatic log
  EXPECT_FALSE(linear.logDisplay);

  TImage image(8, 8, v.data());
  image.CreateQImage(true, true);
  ASSERT_TRUE(image.logDisplay);
  // Zero is the minimum: the picture shows ln(v + 1), from the empty cross (0) to the top.
  EXPECT_NEAR(image.displayArray->data[6 * 8 + 2], std::log1p(1e3), 1e-4);
  EXPECT_EQ(Shown(image, 1, 1), 255);
  EXPECT_EQ(Shown(image, 2, 6), int(std::lround(255.0 * std::log1p(1e3) / std::log1p(1e7))));
  EXPECT_EQ(Shown(image, 5, 5), 0);
  // The pixels themselves are untouched.
  EXPECT_EQ(image.pixels[6 * 8 + 2], 1e3f);

  image.CreateQImage(true, false);
  EXPECT_TRUE(image.logDisplay);
  // The same range is a million-fold brighter than the linear picture shows it.
  EXPECT_EQ(Shown(linear, 2, 6), 0);
}

TEST(GreyMap, LogScaleOfNegativeValuesStartsAtOne) {
  // Real-space log of values whose minimum m is below 0 shows ln(v - m + 1).
  std::vector<float> v = {-4.0f, -1.0f, 0.0f, 12.0f, 60.0f, -4.0f, 3.0f, 1.0f, 2.0f};
  TImage image(3, 3, v.data());
  image.logDisplay = true;
  image.CreateQImage(true, false);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(image.displayArray->data[i], std::log(double(v[size_t(i)]) + 5.0), 1e-5);
}

TEST(GreyMap, EachComplexQuantityIsShownWhileThePixelsStayComplex) {
  // One row, so the centre cross is the whole image and black..white its extremes.
  const std::complex<float> z[] = {{3, 4}, {0, -2}, {-1, 0}, {1, 1}};
  struct Case { ComplexDisplayMode mode; double (*quantity)(std::complex<float>); };
  const Case cases[] = {
      {kShowModulus, [](std::complex<float> c) { return double(std::abs(c)); }},
      {kShowPhase, [](std::complex<float> c) { return double(std::arg(c)); }},
      {kShowModulusSquare, [](std::complex<float> c) { return double(std::norm(c)); }},
      {kShowRealPart, [](std::complex<float> c) { return double(c.real()); }},
      {kShowImaginaryPart, [](std::complex<float> c) { return double(c.imag()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TImage image(4, 2, nullptr, 90.0f, kComplexFloatData);
    for (int i = 0; i < 4; ++i) {  // both rows alike: the centre row is row 1
      for (int r = 0; r < 2; ++r) {
        image.pixels[2 * (r * 4 + i)] = z[i].real();
        image.pixels[2 * (r * 4 + i) + 1] = z[i].imag();
      }
    }
    image.complexDisplayMode = c.mode;
    image.CreateQImage(true, false);
    double lo = 1e30, hi = -1e30;
    for (auto v : z) lo = std::min(lo, c.quantity(v)), hi = std::max(hi, c.quantity(v));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Shown(image, i, 0), Level(c.quantity(z[i]), lo, hi), 1) << i;
    ASSERT_TRUE(image.pixelArray->complex);
    EXPECT_EQ(image.pixels[0], 3.0f);
    EXPECT_EQ(image.pixels[1], 4.0f);
  }
}

TEST(GreyMap, FixedLimitsClampAndAreKept) {
  const float v[] = {1, 2, 3, 4, 5};
  TImage image(5, 1, v);
  image.SetBlackAndWhiteLimits(2.0f, 4.0f);
  EXPECT_TRUE(image.userLimits);
  EXPECT_EQ(image.displayImage, nullptr);  // nothing drawn yet
  image.CreateQImage(true, false);
  EXPECT_EQ(ShownRow(image), (std::vector<int>{0, 0, 128, 255, 255}));
  EXPECT_EQ(image.blackLimit, 2.0f);
  EXPECT_EQ(image.whiteLimit, 4.0f);
}

TEST(GreyMap, UpdateLUTRedrawsThroughTheNewTableAndApplyLUTThroughTheStoredLimits) {
  const float v[] = {0, 1, 2, 3, 4};
  TImage image(5, 1, v);
  image.CreateQImage(true, false);
  EXPECT_EQ(ShownRow(image), (std::vector<int>{0, 64, 128, 191, 255}));
  image.UpdateLUT(-1.0f, 0.5f, 0.0f, 4.0f);
  EXPECT_EQ(ShownRow(image), (std::vector<int>{255, 191, 127, 64, 0}));
  image.UpdateLUT(1.0f, 0.5f, 0.0f, 2.0f);
  EXPECT_EQ(ShownRow(image), (std::vector<int>{0, 128, 255, 255, 255}));
  image.blackLimit = 2.0f, image.whiteLimit = 4.0f;
  image.ApplyLUT();
  EXPECT_EQ(ShownRow(image), (std::vector<int>{0, 0, 0, 128, 255}));

  // Without a picture yet, the given limits still decide the first one.
  TImage fresh(5, 1, v);
  fresh.UpdateLUT(1.0f, 0.5f, 1.0f, 3.0f);
  ASSERT_NE(fresh.displayImage, nullptr);
  EXPECT_EQ(ShownRow(fresh), (std::vector<int>{0, 0, 128, 255, 255}));
}

TEST(GreyMap, DisplayHistogramCountsThePictureInBinsOfEightLevels) {
  const float v[] = {-2.0f, 0.0f, 2.0f, 6.0f, 6.0f};
  TImage image(5, 1, v);
  image.CreateQImage(true, false);
  EXPECT_EQ(ShownRow(image), (std::vector<int>{0, 64, 128, 255, 255}));
  int total = 0;
  for (int n : image.displayHistogram) total += n;
  EXPECT_EQ(total, 5);
  EXPECT_EQ(image.displayHistogram[0], 1);
  EXPECT_EQ(image.displayHistogram[8], 1);
  EXPECT_EQ(image.displayHistogram[16], 1);
  EXPECT_EQ(image.displayHistogram[31], 2);
}

TEST(GreyMap, ObliqueAxesShearThePictureAndFillTheCornersWithTheMaximum) {
  // A linear ramp x + y interpolates exactly, so every sheared pixel can be
  // checked against where it sits on the oblique axes: along y by r / sin a,
  // along x by c - (r / sin a) cos a, less the shift that keeps an obtuse
  // angle's parallelogram inside the picture.
  std::vector<float> v(100 * 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) v[size_t(y * 100 + x)] = float(x + y);
  struct Case { float angle; QPoint outside[2]; };
  const Case cases[] = {{60.0f, {QPoint(124, 0), QPoint(0, 42)}}, {120.0f, {QPoint(0, 0), QPoint(124, 42)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TImage image(100, 50, v.data(), c.angle);
    image.SetBlackAndWhiteLimits(0.0f, 148.0f);
    image.CreateQImage(true, false);
    ASSERT_EQ(image.displayImage->size(), QSize(125, 43));  // inear(50 cos 60 + 100) x inear(50 sin 60)
    for (QPoint p : c.outside) EXPECT_EQ(Shown(image, p.x(), p.y()), 255) << p.x() << "," << p.y();
    const double a = c.angle * M_PI / 180.0, shift = c.angle > 90.0f ? -50.0 * std::cos(a) : 0.0;
    for (QPoint p : {QPoint(40, 0), QPoint(40, 20), QPoint(70, 35)}) {
      const double y = p.y() / std::sin(a), x = p.x() - y * std::cos(a) - shift;
      EXPECT_EQ(Shown(image, p.x(), p.y()), Level(x + y, 0.0, 148.0)) << p.x() << "," << p.y();
    }
  }
}

TEST(GreyMap, AFourierSpaceImageIsShownCentredOnItsZeroFrequency) {
  // Element (0, 0) is the zero frequency: it shows at the picture's centre,
  // element (1, 0) just right of it and element (-1, -1) up and left.
  std::vector<float> v(64, 0.0f);
  v[1] = 10.0f;
  v[2] = 5.0f;
  v[7 * 8 + 7] = 3.0f;
  TImage image(8, 8, v.data());
  image.realSpace = false;
  image.CreateQImage(true, false);
  EXPECT_EQ(image.displayMin, 0.0f);   // the empty centre cross
  EXPECT_EQ(image.displayMax, 10.0f);
  EXPECT_EQ(Shown(image, 4, 4), 0);
  EXPECT_EQ(Shown(image, 5, 4), 255);
  EXPECT_EQ(Shown(image, 6, 4), Level(5.0, 0.0, 10.0));
  EXPECT_EQ(Shown(image, 3, 3), Level(3.0, 0.0, 10.0));
  EXPECT_EQ(image.pixels[1], 10.0f);   // storage untouched
}

TEST(GreyMap, TheLimitScanOfASpectrumLeavesOutItsCentreElement) {
  // A power spectrum keeps its zero frequency at the centre: that one huge
  // value must not set white.
  std::vector<float> v(64, 1.0f);
  v[4 * 8 + 4] = 1e6f;
  v[0] = 9.0f;
  TImage image(8, 8, v.data());
  image.realSpace = false;
  image.CreateQImage(true, false);
  EXPECT_EQ(image.maxValue, 9.0f);
  EXPECT_EQ(image.displayHigh, 9.0f);
  EXPECT_EQ(image.minValue, 1.0f);
}

TEST(GreyMap, GreyScaleExportMapsTheValuesOntoTheLevels) {
  struct Case {
    const char* what;
    std::vector<float> in;
    bool log, limits;
    float contrast;
    int levels;
    std::vector<float> out;
  };
  const Case cases[] = {
      {"linear", {0, 1, 2, 4}, false, false, 1.0f, 255, {0, 63.75f, 127.5f, 255}},
      {"16 bit", {10, 20, 30, 30}, false, false, 1.0f, 65535, {0, 32767.5f, 65535, 65535}},
      {"log: the mean is black", {0, 2, 4, 10}, true, false, 1.0f, 100, {0, 0, 0, 100}},
      {"fixed limits", {1, 2, 3, 5}, false, true, 1.0f, 255, {0, 0, 127.5f, 255}},
      {"constant", {7, 7, 7, 7}, false, false, 1.0f, 255, {0, 0, 0, 0}},
      {"constant inverted", {7, 7, 7, 7}, false, false, -1.0f, 255, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImage image(4, 1, c.in.data());
    image.logDisplay = c.log;
    image.contrast = c.contrast;
    if (c.limits) image.SetBlackAndWhiteLimits(2.0f, 4.0f);
    image.SetGrayScaleContrast(c.levels);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(image.pixels[i]));
      EXPECT_NEAR(image.pixels[i], c.out[size_t(i)], 1e-3) << i;
    }
  }
}

TEST(GreyMap, GreyScaleExportWithContrastMatchesThePictureOnScreen) {
  // Steeper contrast about the middle: what is written is what is shown.
  std::vector<float> v(256);
  for (int i = 0; i < 256; ++i) v[size_t(i)] = float(i);
  TImage image(256, 1, v.data());
  image.contrast = 2.0f;
  image.CreateQImage(true, false);
  std::vector<int> shown = ShownRow(image);
  image.SetGrayScaleContrast(255);
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(image.pixels[i], shown[size_t(i)], 1.0) << i;
  EXPECT_LE(shown[40], 1);  // the window's bottom rounds to entry 1
  EXPECT_EQ(shown[220], 255);
}

TEST(GreyMap, ContrastAndBrightnessRewriteThePictureAsAnInvertedHalfRamp) {
  const float v[] = {0, 1, 2, 3};
  TImage image(4, 1, v);
  image.SetContrastAndBrightness(1.0f, 0.5f);  // no picture yet: only stored
  EXPECT_EQ(image.displayImage, nullptr);
  image.CreateQImage(true, false);
  image.SetContrastAndBrightness(1.0f, 0.5f);
  EXPECT_EQ(ShownRow(image), (std::vector<int>{127, 84, 42, 0}));

  std::vector<float> flat(4, 2.0f);
  TImage constant(4, 1, flat.data());
  constant.CreateQImage(true, false);
  constant.SetContrastAndBrightness(1.0f, 0.5f);
  EXPECT_EQ(ShownRow(constant), (std::vector<int>{127, 127, 127, 127}));
}

TEST(GreyMap, AnImageWithoutPixelsHasNoPicture) {
  TImage empty(QString("none"));
  empty.CreateQImage(true, true);
  EXPECT_EQ(empty.displayImage, nullptr);
  TImage zero(0, 0);
  zero.CreateQImage(true, false);
  EXPECT_EQ(zero.displayImage, nullptr);
}

namespace {

// A Fourier-space image in log scale, shown as its modulus square, as
// Image > Fourier Transform leaves it.
void ShowAsTransform(TImage& image) {
  image.realSpace = false;
  image.logDisplay = true;
  image.complexDisplayMode = kShowModulusSquare;
  image.axisAngle = 90.0f;
}

}  // namespace

TEST(GreyMap, ATransformShowsTheSamePictureAsItsPowerSpectrumInLogScale) {
  // The picture of a transform, log(|z|^2 + 1) centred on element (0, 0), against
  // the general road: a real Fourier-space image of the powers |z|^2, whose
  // display copy is shifted by 1 and logged. Same limits, same bytes, same
  // display values. Shapes odd and even, small and large enough for two threads;
  // spectra of real pixels (partners conjugate) and of complex ones (not), with
  // a NaN among them.
  struct Case { int w, h; bool realPixels; };
  const Case cases[] = {{7, 5, true}, {8, 6, false}, {1, 9, true}, {512, 512, true}, {515, 513, true}, {520, 511, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.realPixels ? " real" : " complex"));
    const long n = long(c.w) * c.h;
    std::vector<float> pixels(static_cast<size_t>(c.realPixels ? n : 2 * n));
    uint32_t seed = 12345;
    for (float& v : pixels) {
      seed = seed * 1664525u + 1013904223u;
      v = float(seed >> 8) / float(1 << 24) * 1000.0f + float((&v - pixels.data()) % 97);
    }
    TImage transform(c.w, c.h, pixels.data(), 90.0f, c.realPixels ? kFloatData : kComplexFloatData);
    if (c.realPixels) {
      ASSERT_TRUE(transform.ForwardTransform());
    } else {
      transform.pixelArray->data[2 * (n / 3) + 1] = std::nanf("");
    }
    ShowAsTransform(transform);
    ASSERT_TRUE(transform.pixelArray->complex);

    std::vector<float> power(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
      const float re = transform.pixelArray->data[2 * i], im = transform.pixelArray->data[2 * i + 1];
      power[size_t(i)] = re * re + im * im;
    }
    TImage general(c.w, c.h, power.data());
    ShowAsTransform(general);

    transform.CreateQImage(true, true);
    general.CreateQImage(true, true);
    ASSERT_NE(transform.displayImage, nullptr);
    ASSERT_NE(general.displayImage, nullptr);
    ASSERT_NE(transform.displayArray, nullptr);
    EXPECT_EQ(transform.displayMin, general.displayMin);
    EXPECT_EQ(transform.displayMax, general.displayMax);
    EXPECT_EQ(transform.displayHigh, general.displayHigh);
    EXPECT_NEAR(transform.displayLow, general.displayLow, 1e-5 * std::fabs(general.displayLow));
    EXPECT_EQ(transform.minValue, general.minValue);
    EXPECT_EQ(transform.maxValue, general.maxValue);
    EXPECT_EQ(transform.blackLimit, general.blackLimit);
    EXPECT_EQ(transform.whiteLimit, general.whiteLimit);
    for (long i = 0; i < n; ++i) {
      const float a = transform.displayArray->data[i], b = general.displayArray->data[i];
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "element " << i << ": " << a << " " << b;
    }
    for (int y = 0; y < c.h; ++y)
      ASSERT_EQ(0, std::memcmp(transform.displayImage->constScanLine(y), general.displayImage->constScanLine(y), size_t(c.w)))
          << "row " << y;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(transform.displayHistogram[i], general.displayHistogram[i]) << i;
    // The pixels' own statistics: the modulus, over every element.
    double sum = 0.0;
    for (long i = 0; i < n; ++i) sum += std::sqrt(double(power[size_t(i)]));
    if (c.realPixels) EXPECT_NEAR(transform.mean, sum / double(n), 1e-5 * sum / double(n));
  }
}
