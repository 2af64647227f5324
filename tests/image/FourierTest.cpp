// Transforms of an image with the calibration and flags that travel with them, the
// power spectrum against numpy, and the removal of bad detector pixels.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "image/TImage.h"
#include "numeric/FFTPlans.h"
#include "tests/common/TestSupport.h"

namespace {
// The sequence tests/image/data/make_power_spectrum.py reproduces.
std::vector<float> Noise(int w, int h, uint32_t seed) {
  std::vector<float> v(size_t(w) * size_t(h));
  uint32_t s = seed;
  for (float& x : v) {
    // The product wraps modulo 2^32, which unsigned arithmetic guarantees and the sequence depends
    // on. The multiplier, the increment and the choice of bits below have to stay in step with the
    // script, or the stored spectrum no longer matches.
    s = s * 1664525u + 1013904223u;
    // 16 bits divided by 65536 fit a float exactly, so the pixels lie in [0, 1) and carry no
    // rounding error.
    x = float((s >> 8) & 0xFFFF) / 65536.0f;
  }
  return v;
}

std::unique_ptr<TImage> NoiseImage(int w, int h, uint32_t seed = 7) {
  std::vector<float> v = Noise(w, h, seed);
  return std::make_unique<TImage>(w, h, v.data());
}

// Keeps size = scale x pixels on both axes. The unit texts are not touched, so a text found after
// a transform was derived from the kind.
void Calibrate(TImage& image, int kind, float scale) {
  image.unitKind = kind;
  image.scaleX = image.scaleY = scale;
  image.sizeX = scale * float(image.width);
  image.sizeY = scale * float(image.height);
}
}  // namespace

TEST(ImageFourier, CalibrationMovesBetweenRealAndReciprocalUnits) {
  struct Case {
    int kind;
    float scale;
    int kindAfter;
    const char* unit;
    float scaleAfter;
  };
  // 256 pixels: 1 / (scale x 256); eV is no length and keeps its kind and scale.
  const Case cases[] = {
      {kImagePixels, 1.0f, kImageReciprocalPixels, "1/Pixels", 1.0f / 256.0f},
      {kImageAngstrom, 2.0f, kImageReciprocalAngstrom, "1/A", 1.0f / 512.0f},
      {kImageNanometre, 0.5f, kImageReciprocalNanometre, "1/nm", 0.0078125f},
      {kImageReciprocalPixels, 1.0f / 256.0f, kImagePixels, "Pixels", 1.0f},
      {kImageReciprocalAngstrom, 0.25f, kImageAngstrom, "A", 1.0f / 64.0f},
      {kImageReciprocalNanometre, 0.0078125f, kImageNanometre, "nm", 0.5f},
      {kImageElectronVolt, 0.3f, kImageElectronVolt, nullptr, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    TImage image(256, 256);
    Calibrate(image, c.kind, c.scale);
    // Every kind starts with the same two texts. A kind that converts has to replace both, and eV
    // has to leave both, which the null unit in its row stands for.
    std::strcpy(image.unitString, "eV");
    std::strcpy(image.valueUnitString, "Counts");
    image.UpdateTransformedCalibration();
    EXPECT_EQ(image.unitKind, c.kindAfter);
    EXPECT_FLOAT_EQ(image.scaleX, c.scaleAfter);
    EXPECT_FLOAT_EQ(image.scaleY, c.scaleAfter);
    EXPECT_FLOAT_EQ(image.sizeX, c.scaleAfter * 256.0f);
    EXPECT_STREQ(image.unitString, c.unit ? c.unit : "eV");
    EXPECT_STREQ(image.valueUnitString, c.unit ? c.unit : "Counts");
    // Converting twice leads back to the start: 0.5 nm gives 1 / (0.5 x 256) = 0.0078125, and 1 /
    // (0.0078125 x 256) is 0.5 again.
    image.UpdateTransformedCalibration();
    EXPECT_EQ(image.unitKind, c.kind);
    EXPECT_FLOAT_EQ(image.scaleX, c.scale);
  }
}

TEST(ImageFourier, ForwardTransformOfACalibratedImage) {
  auto image = NoiseImage(256, 256);
  Calibrate(*image, kImageNanometre, 0.5f);
  // The angle between the axes becomes its supplement in reciprocal space, 180 - 70 = 110. The
  // contrast, brightness and limits set next differ from the values the transform should start
  // with.
  image->axisAngle = 70.0f;
  image->contrast = 3.0f;
  image->brightness = 0.2f;
  image->userLimits = true;
  // Taken from the source before the transform, as the reference for the zero frequency.
  const double sum = double(image->pixelArray->Mean()) * 256.0 * 256.0;

  std::unique_ptr<TImage> t(image->FourierTransform());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->unitKind, kImageReciprocalNanometre);
  EXPECT_STREQ(t->unitString, "1/nm");
  EXPECT_FLOAT_EQ(t->scaleX, 0.0078125f);
  EXPECT_FLOAT_EQ(t->scaleY, 0.0078125f);
  // 0.0078125 x 256 pixels.
  EXPECT_FLOAT_EQ(t->sizeX, 2.0f);
  EXPECT_FLOAT_EQ(t->sizeY, 2.0f);
  EXPECT_FLOAT_EQ(t->axisAngle, 110.0f);
  EXPECT_FALSE(t->realSpace);
  EXPECT_TRUE(t->isComplex);
  EXPECT_TRUE(t->pixelArray->complex);
  EXPECT_TRUE(t->logDisplay);
  EXPECT_TRUE(t->realSourceTransform);
  EXPECT_EQ(t->complexDisplayMode, kShowModulusSquare);
  EXPECT_EQ(t->contrast, 1.0f);
  EXPECT_EQ(t->brightness, 0.5f);
  EXPECT_FALSE(t->userLimits);
  EXPECT_EQ(t->pixelArray->storageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(t->pixelArray->mean, TArray::kNotComputed);
  // The image reads its pixels through its own pointer, which must not stay on a buffer from
  // before the array became complex.
  EXPECT_EQ(t->pixels, t->pixelArray->data);
  // Unnormalised: the zero frequency at (0, 0) is the sum of the pixels.
  EXPECT_NEAR(t->pixels[0], sum, 1e-4 * sum);
  EXPECT_NEAR(t->pixels[1], 0.0, 1e-4 * sum);

  // The source is left alone.
  EXPECT_TRUE(image->realSpace);
  EXPECT_EQ(image->unitKind, kImageNanometre);
  EXPECT_FALSE(image->pixelArray->complex);
}

TEST(ImageFourier, ALargeRealImageIsTransformedWithoutPlanningAndBackAgain) {
  // 640 x 480 pixels take the quick road: nothing is measured or queued for
  // measuring, the spectrum is the direct sum's and its inverse the image.
  auto image = NoiseImage(640, 480, 11);
  const std::vector<float> x(image->pixelArray->data, image->pixelArray->data + 640 * 480);
  // Planning is a setting of the whole program. The destructor switches it on again even when an
  // ASSERT leaves the test early, so later tests do not run with it paused.
  struct Resume {
    ~Resume() { PauseFFTPlanning(false); }
  } resume;
  PauseFFTPlanning(true);
  // Read after the pause, so that work in the background cannot move the counts between here and
  // the comparison.
  const std::size_t measured = MeasuredFFTPlanCount(), pending = PendingFFTPlanning();
  std::unique_ptr<TImage> t(image->FourierTransform());
  ASSERT_TRUE(t);
  EXPECT_EQ(MeasuredFFTPlanCount(), measured);
  EXPECT_EQ(PendingFFTPlanning(), pending);
  ASSERT_TRUE(t->pixelArray->complex);
  EXPECT_EQ(t->pixelArray->storageMode, kReciprocalSpaceStorage);
  EXPECT_TRUE(t->realSourceTransform);
  // Column and row of the frequencies checked: zero, the first on each axis, the half-way one, the
  // last, and two in between. The direct sum runs over all 307200 pixels for each, so only a few
  // are affordable.
  const int probes[][2] = {{0, 0}, {1, 0}, {0, 1}, {320, 240}, {639, 479}, {100, 400}, {500, 7}};
  for (const auto& p : probes) {
    std::complex<double> sum = 0.0;
    for (int k = 0; k < 480; ++k)
      for (int h = 0; h < 640; ++h) {
        // The forward transform has the negative sign and no scale factor; the sum is accumulated
        // in double so that its own error stays far below the tolerance.
        const double phase = -2.0 * M_PI * (double(p[0]) * h / 640 + double(p[1]) * k / 480);
        sum += double(x[size_t(k) * 640 + h]) * std::complex<double>(std::cos(phase), std::sin(phase));
      }
    // The spectrum is stored whole, 640 complex values to a row, with the zero frequency first.
    // The probe in the last column would fail if only half of it were kept.
    const float* e = t->pixelArray->GetDataHK(0, 0) + 2 * (p[1] * 640 + p[0]);
    EXPECT_NEAR(e[0], sum.real(), 1e-5 * 640 * 480) << p[0] << "," << p[1];
    EXPECT_NEAR(e[1], sum.imag(), 1e-5 * 640 * 480) << p[0] << "," << p[1];
  }
  std::unique_ptr<TImage> back(t->InverseFourierTransform());
  ASSERT_TRUE(back);
  ASSERT_FALSE(back->pixelArray->complex);
  // A step of 97 has no common factor with 640, so the samples drift through all columns instead
  // of staying in a few. ASSERT stops at the first bad pixel.
  for (size_t i = 0; i < x.size(); i += 97) ASSERT_NEAR(back->pixelArray->data[i], x[i], 1e-4) << i;
}

TEST(ImageFourier, ALargeImageOfAPrimeSizeQueuesItsMeasuredPlanForNextTime) {
  // 1021 x 509: lengths with a large prime factor, where an estimated plan is slow,
  // keep the array's transform; its measured plan is made off this thread.
  auto image = NoiseImage(1021, 509, 5);
  struct Resume {
    ~Resume() { PauseFFTPlanning(false); }
  } resume;
  // While planning is paused a queued plan stays pending. Otherwise it could be finished before
  // the count is read and the comparison below would fail by chance.
  PauseFFTPlanning(true);
  const std::size_t pending = PendingFFTPlanning();
  std::unique_ptr<TImage> t(image->FourierTransform());
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->pixelArray->complex);
  EXPECT_GT(PendingFFTPlanning(), pending);
  double sum = 0.0;
  for (long i = 0; i < 1021L * 509; ++i) sum += image->pixelArray->data[i];
  // The zero frequency again equals the pixel sum; the fixed 1e-2 keeps the tolerance above zero
  // even for a tiny sum.
  EXPECT_NEAR(t->pixelArray->GetDataHK(0, 0)[0], sum, 1e-4 * std::abs(sum) + 1e-2);
}

TEST(ImageFourier, InverseOfTheTransformIsTheRealImageAgain) {
  // A power-of-two size, an odd one and a single row take different transform paths.
  const int sizes[][2] = {{256, 256}, {45, 37}, {64, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
    auto image = NoiseImage(s[0], s[1], 99);
    Calibrate(*image, kImageAngstrom, 1.5f);
    // Goes to 100 in the transform and returns to 80.
    image->axisAngle = 80.0f;
    std::unique_ptr<TImage> t(image->FourierTransform());
    ASSERT_TRUE(t);
    std::unique_ptr<TImage> back(t->InverseFourierTransform());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->pixelArray->complex);
    EXPECT_FALSE(back->isComplex);
    EXPECT_TRUE(back->realSpace);
    EXPECT_FALSE(back->logDisplay);
    EXPECT_EQ(back->complexDisplayMode, kShowModulusSquare);
    EXPECT_EQ(back->unitKind, kImageAngstrom);
    EXPECT_STREQ(back->unitString, "A");
    EXPECT_NEAR(back->scaleX, 1.5f, 1e-6f);
    EXPECT_FLOAT_EQ(back->axisAngle, 80.0f);
    // Tracks the largest error, so a failure gives one figure for the image instead of a line per
    // pixel.
    float worst = 0.0f;
    for (int i = 0; i < s[0] * s[1]; ++i) worst = std::max(worst, std::fabs(back->pixels[i] - image->pixels[i]));
    EXPECT_LT(worst, 1e-5f);
  }
}

TEST(ImageFourier, InverseOfAComplexImageKeepsTheImaginaryParts) {
  // 32 x 16 floats are 512, the two parts of 16 x 16 values.
  std::vector<float> v = Noise(32, 16, 5);  // 16 x 16 complex values
  TImage image(16, 16, v.data(), 90.0f, kComplexFloatData);
  std::unique_ptr<TImage> t(image.FourierTransform());
  ASSERT_TRUE(t);
  // The inverse of a transform made from a real image drops the imaginary parts; here they are
  // data, so the flag has to be false.
  EXPECT_FALSE(t->realSourceTransform);
  std::unique_ptr<TImage> back(t->InverseFourierTransform());
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->pixelArray->complex);
  for (int i = 0; i < 512; ++i) EXPECT_NEAR(back->pixels[i], v[size_t(i)], 1e-5f) << i;
}

TEST(ImageFourier, PowerSpectrumEqualsNumpy) {
  // numpy's |fftshift(fft2)|^2 of the same pixels: tests/image/data/make_power_spectrum.py.
  QFile file(QUARVEL_IMAGE_TEST_DATA "/ps_256x200.f32");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Checked before the copy below, which would otherwise run past the end of expected or leave
  // part of it zero.
  ASSERT_EQ(bytes.size(), 256 * 200 * 4);
  std::vector<float> expected(256 * 200);
  std::memcpy(expected.data(), bytes.constData(), size_t(bytes.size()));
  double level = 0.0;  // the typical power away from the zero frequency
  for (float e : expected) level += e;
  // Row 100, column 128 is the centre, where the zero frequency lies. Its power is so large that
  // leaving it in would raise the level and make the tolerance useless.
  level = (level - expected[100 * 256 + 128]) / (256.0 * 200.0);

  auto image = NoiseImage(256, 200, 20261214);
  Calibrate(*image, kImageNanometre, 0.5f);
  image->axisAngle = 75.0f;
  // The complex path must give the same spectrum as the real one.
  std::vector<float> raw = Noise(256, 200, 20261214), interleaved(2 * raw.size(), 0.0f);
  // The imaginary parts keep the 0 they were created with.
  for (size_t i = 0; i < raw.size(); ++i) interleaved[2 * i] = raw[i];
  TImage complexImage(256, 200, interleaved.data(), 90.0f, kComplexFloatData);
  // Has to come before PS(), which replaces the image by its spectrum; a later call would
  // transform that spectrum.
  std::unique_ptr<TImage> copy(image->PowerSpectrum());
  ASSERT_TRUE(copy);
  image->PS();
  complexImage.PS();

  for (TImage* ps : {image.get(), copy.get(), &complexImage}) {
    EXPECT_FALSE(ps->isComplex);
    EXPECT_FALSE(ps->pixelArray->complex);
    EXPECT_TRUE(ps->logDisplay);
    EXPECT_EQ(ps->pixelArray->storageMode, kRealSpaceStorage);
    EXPECT_EQ(ps->pixels, ps->pixelArray->data);
    int bad = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      if (std::fabs(double(ps->pixels[i]) - expected[i]) > 1e-4 * (std::fabs(expected[i]) + level)) ++bad;
    EXPECT_EQ(bad, 0);
    // Nothing left out: the first row and column hold the unpaired frequency.
    EXPECT_NEAR(ps->pixels[5], expected[5], 1e-4 * (expected[5] + level));
    // Index 5 lies in the first row, the vertical frequency -100, which has no positive
    // counterpart at an even height of 200.
    EXPECT_GT(ps->pixels[5], 0.0f);
  }
  // Unlike FourierTransform, the power spectrum stays a real-space image and keeps its angle of
  // 75; only the units become reciprocal. The scales are 1 / (0.5 x 256) and 1 / (0.5 x 200).
  EXPECT_TRUE(image->realSpace);
  EXPECT_EQ(image->unitKind, kImageReciprocalNanometre);
  EXPECT_FLOAT_EQ(image->scaleX, 1.0f / 128.0f);
  EXPECT_FLOAT_EQ(image->scaleY, 1.0f / 100.0f);
  EXPECT_FLOAT_EQ(image->axisAngle, 75.0f);
  EXPECT_EQ(copy->unitKind, kImageReciprocalNanometre);
}

TEST(ImageFourier, PowerSpectrumOfAConstantImageIsOnlyTheCentre) {
  for (int w : {16, 15}) {
    SCOPED_TRACE(w);
    std::vector<float> v(size_t(w) * 9, 2.0f);
    TImage image(w, 9, v.data());
    image.PS();
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < w; ++x) {
        // The sum is 2 x w x 9 and the power its square: 288 x 288 = 82944 for w = 16. Integer
        // division puts the centre at column 8 for 16 and at 7 for 15.
        const float expected = x == w / 2 && y == 4 ? float(4.0 * (w * 9) * (w * 9)) : 0.0f;
        EXPECT_NEAR(image.Pixel(x, y), expected, 1e-3f + 1e-5f * expected) << x << "," << y;
      }
  }
}

TEST(ImageFourier, PowerSpectraOnManyThreadsEqualSerialRuns) {
  constexpr int kImages = 16;
  std::vector<std::unique_ptr<TImage>> serial, parallel;
  for (int i = 0; i < kImages; ++i) {
    serial.push_back(NoiseImage(96, 80, uint32_t(i + 1)));
    parallel.push_back(NoiseImage(96, 80, uint32_t(i + 1)));
    // The noise stays below 1, so 50 stands out as a defect. It sits elsewhere in each image,
    // which gives the removal something different to repair on every thread.
    serial.back()->pixels[i * 7] = 50.0f;
    parallel.back()->pixels[i * 7] = 50.0f;
  }
  for (auto& image : serial) {
    image->RemoveCCDDefects(3.0f);
    image->PS();
  }
  // A thread works on one image of its own, so whatever the transforms share between calls is all
  // that could disturb the result.
  std::vector<std::thread> threads;
  for (auto& image : parallel)
    threads.emplace_back([p = image.get()] {
      p->RemoveCCDDefects(3.0f);
      p->PS();
    });
  // The threads hold plain pointers into parallel, so they must end before the images are read.
  // The comparison is then bit for bit, with no tolerance.
  for (auto& t : threads) t.join();
  for (int i = 0; i < kImages; ++i)
    EXPECT_EQ(std::memcmp(serial[size_t(i)]->pixels, parallel[size_t(i)]->pixels, 96 * 80 * sizeof(float)), 0) << i;
}

TEST(ImageFourier, BadPixelsTakeTheMeanOfTheirNearestValidNeighbours) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<float> pixels;
    int x, y;
    float expected;
  };
  // Worked values: the hot pixel becomes 86 / 4 = 21.5 and the negative one 22 / 3, as three good
  // neighbours are enough. In the next-ring row the 7 at distance 1 is not; the 9 is found at
  // distance 3, and (7 + 9) / 2 = 8.
  const Case cases[] = {
      // A hot pixel inside: its four neighbours.
      {"hot", 5, 5, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 900, 22, 23,
                     24, 25, 26, 27, 28, 29, 30, 31, 32, 33}, 2, 2, (17 + 21 + 22 + 26) / 4.0f},
      // In a corner only two exist.
      {"corner", 4, 4, {900, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 0, 0, (4 + 8) / 2.0f},
      // A negative pixel is bad too; a bad neighbour is passed over for the next ring.
      {"negative", 5, 5, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 2, -5, -1, 10,
                          10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 2, 2, (2 + 10 + 10) / 3.0f},
      // One valid value at distance 1: the search goes on to the next distances.
      {"next ring", 5, 1, {7, -1, -1, -1, 9}, 1, 0, 8.0f},
      // Only one valid value on the whole row and column: that value.
      {"one valid", 3, 1, {5, -1, -1}, 1, 0, 5.0f},
      // None at all: the image mean, never 0/0.
      {"none valid", 3, 1, {-2, -2, -2}, 0, 0, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImage image(c.w, c.h, c.pixels.data());
    image.RemoveCCDDefects(1.5f);
    EXPECT_FLOAT_EQ(image.Pixel(c.x, c.y), c.expected);
    for (int i = 0; i < c.w * c.h; ++i) EXPECT_TRUE(std::isfinite(image.pixels[i])) << i;
    EXPECT_EQ(image.pixelArray->mean, TArray::kNotComputed);
  }
}

TEST(ImageFourier, DefectRemovalStoresTheStatisticsAndLeavesGoodPixels) {
  std::vector<float> v(64, 10.0f);
  // Index 27 is (3, 3), well inside, so its four neighbours are all 10 and the repaired image is
  // uniform.
  v[27] = 1000.0f;
  TImage image(8, 8, v.data());
  image.RemoveCCDDefects(3.0f);
  // The stored statistics describe the pixels before the repair: 1630 / 64 = 25.47, not 10. The
  // deviation is about 123, so the defect lies nearly 8 deviations above the mean.
  EXPECT_NEAR(image.mean, (63 * 10.0 + 1000.0) / 64.0, 1e-3);
  EXPECT_GT(image.standardDeviation, 100.0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(image.pixels[i], 10.0f) << i;
}
