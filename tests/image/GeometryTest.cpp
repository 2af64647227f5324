// Geometric operations: quarter and free turns, flips, resampling, padding, tiling,
// cyclic shifts, cut-outs, masking by a selection, and the refusals of sizes an
// image cannot have.
#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/TImage.h"
#include "tests/common/TestSupport.h"

namespace {
// Rows of single letters: "ABC/DEF".
std::string Rows(TImage& image) {
  std::string s;
  for (int y = 0; y < image.Height(); ++y) {
    if (y) s += '/';
    // Value 0 prints as A and 5 as F, so only values from 0 to 25 give letters. Rounding first
    // lets a pixel that interpolation left slightly off still print as its letter.
    for (int x = 0; x < image.Width(); ++x) s += char('A' + int(std::lround(image.Pixel(x, y))));
  }
  return s;
}

std::unique_ptr<TImage> Letters() {  // ABC / DEF
  const float v[6] = {0, 1, 2, 3, 4, 5};
  return std::make_unique<TImage>(3, 2, v);
}

// Copies only the first Width() floats of the storage, which is row 0 of a real image. In a
// complex image the same span would hold interleaved real and imaginary parts.
std::vector<float> Row(TImage& image) { return std::vector<float>(image.pixels, image.pixels + image.Width()); }
}  // namespace

TEST(Geometry, QuarterAndHalfTurnsOfThreeByTwo) {
  struct Case { float degrees; const char* rows; };
  // A clockwise quarter turn reads each column from the bottom up: column A over D becomes the row
  // "DA". Both half turns must agree, whatever their sign.
  for (Case c : {Case{90, "DA/EB/FC"}, Case{-90, "CF/BE/AD"}, Case{180, "FED/CBA"}, Case{-180, "FED/CBA"}}) {
    SCOPED_TRACE(c.degrees);
    auto image = Letters();
    // An angle other than a right one, so that a turn which reset it would be noticed.
    image->axisAngle = 70.0f;
    image->RotateClockWise(c.degrees);
    EXPECT_EQ(Rows(*image), c.rows);
    EXPECT_EQ(image->axisAngle, 70.0f);
    EXPECT_EQ(image->bounds.right, image->Width());
    EXPECT_EQ(image->bounds.bottom, image->Height());
  }
  auto t = Letters();
  t->Transpose();
  EXPECT_EQ(Rows(*t), "AD/BE/CF");
  EXPECT_TRUE(t->sizeChanged);
}

TEST(Geometry, TurnsOfComplexImagesMoveBothParts) {
  // Real and imaginary parts alternate: element i holds i and 10 + i. After the turn element 0
  // must be D, the pair 3 and 13, which fails if floats are moved singly instead of in pairs.
  const float v[12] = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15};
  TImage image(3, 2, v, 90.0f, kComplexFloatData);
  image.RotateRight();  // DA/EB/FC
  EXPECT_EQ(image.pixels[0], 3.0f);
  EXPECT_EQ(image.pixels[1], 13.0f);
  EXPECT_EQ(image.pixels[2], 0.0f);
  EXPECT_EQ(image.pixels[3], 10.0f);
}

TEST(Geometry, FortyFiveDegreesOfASquareFitsTheTurnedSquareWithZeroCorners) {
  std::vector<float> ones(100 * 100, 1.0f);
  TImage image(100, 100, ones.data());
  image.sizeX = 50.0f;
  image.RotateClockWise(45.0f);
  // The turned square spans 100 (cos 45 + sin 45) = 141.4 pixels, rounded to 141. The extent of 50
  // units stays, so the scale becomes 50 / 141.
  ASSERT_EQ(image.Width(), 141);
  ASSERT_EQ(image.Height(), 141);
  EXPECT_TRUE(image.sizeChanged);
  EXPECT_FLOAT_EQ(image.scaleX, 50.0f / 141.0f);
  // The turned square is a diamond reaching about 70 pixels from the centre (70, 70) along each
  // axis. Point (10, 10) is 60 + 60 = 120 away in summed offsets, so it lies outside like the
  // corners.
  for (auto [x, y] : {std::pair{0, 0}, {140, 0}, {0, 140}, {140, 140}, {10, 10}}) EXPECT_EQ(image.Pixel(x, y), 0.0f);
  EXPECT_FLOAT_EQ(image.Pixel(70, 70), 1.0f);
  EXPECT_FLOAT_EQ(image.maxValue, 1.0f);
}

TEST(Geometry, AFreeTurnOfALinearRampIsTheRampAtTheTurnedPositions) {
  // Bilinear interpolation reproduces a linear function exactly, so every pixel
  // well inside must equal the ramp at the position the turn maps it from.
  const int w = 60, h = 40;
  std::vector<float> v(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y * w + x)] = 0.5f * float(x) - 0.25f * float(y) + 3.0f;
  TImage image(w, h, v.data());
  image.RotateClockWise(30.0f);
  const double t = 30.0 * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  const int W = image.Width(), H = image.Height();
  EXPECT_EQ(W, int(std::lround(c * w + s * h)));
  EXPECT_EQ(H, int(std::lround(s * w + c * h)));
  // The integer division is deliberate: the turn is about whole pixels. The 60 x 40 image has its
  // centre at (29, 19) and the 72 x 65 result at (35, 32); halves here would shift every expected
  // value.
  const double cx = (w - 1) / 2, cy = (h - 1) / 2, ncx = (W - 1) / 2, ncy = (H - 1) / 2;
  int checked = 0;
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) {
      const double dx = j - ncx, dy = i - ncy;
      // The inverse turn, from a result pixel back to its source. At 30 degrees a step of one
      // pixel right in the result moves 0.866 right and 0.5 up in the source.
      const double x = cx + dx * c + dy * s, y = cy - dx * s + dy * c;
      // Within a pixel of the border the interpolation may reach neighbours outside the source,
      // where the ramp does not hold.
      if (x < 1 || y < 1 || x > w - 2 || y > h - 2) continue;
      ASSERT_NEAR(image.Pixel(j, i), 0.5 * x - 0.25 * y + 3.0, 2e-4) << j << "," << i;
      ++checked;
    }
  // Guards against a loop that skips everything. The tested interior is about 57 x 37 = 2109
  // pixels, and a turn keeps its area.
  EXPECT_GT(checked, 1500);
}

TEST(Geometry, AFourierSpaceImageTurnsAboutItsZeroFrequency) {
  const int n = 64;
  // The test relies on the array starting at zero when no pixels are given, since the loop below
  // takes every nonzero element for a trace of the one set here.
  TImage image(n, n, nullptr, 90.0f, kComplexFloatData);
  image.realSpace = false;
  image.pixelArray->storageMode = kReciprocalSpaceStorage;
  image.pixels[0] = 7.0f;  // the zero frequency, element (0, 0)
  image.pixels[1] = -2.0f;
  image.RotateClockWise(30.0f);
  EXPECT_EQ(image.pixels[0], 7.0f);
  EXPECT_EQ(image.pixels[1], -2.0f);
  // Everything else it spreads to lies next to the zero frequency.
  const int W = image.Width(), H = image.Height();
  for (int k = 0; k < H; ++k)
    for (int h = 0; h < W; ++h) {
      const long i = long(k) * W + h;
      if (image.pixels[2 * i] == 0.0f && image.pixels[2 * i + 1] == 0.0f) continue;
      // Indices above the half stand for negative frequencies: in an array 64 wide, h = 63 is u =
      // -1. Without this unwrapping, neighbours on the negative side would seem far away.
      const int u = h > W / 2 ? h - W : h, v = k > H / 2 ? k - H : k;
      EXPECT_LE(std::abs(u), 1) << h << "," << k;
      EXPECT_LE(std::abs(v), 1) << h << "," << k;
    }
}

TEST(Geometry, FlipsTurnTheAxisAngleAndBackAgain) {
  auto image = Letters();
  image->axisAngle = 70.0f;
  image->FlipVertical();
  EXPECT_EQ(Rows(*image), "DEF/ABC");
  // A mirror turns the angle between the axes into its supplement, 180 - 70 = 110, and the second
  // flip brings back 70.
  EXPECT_EQ(image->axisAngle, 110.0f);
  image->FlipHorizontal();
  EXPECT_EQ(Rows(*image), "FED/CBA");
  EXPECT_EQ(image->axisAngle, 70.0f);
}

TEST(Geometry, ScaleAndResizeKeepTheCalibratedExtent) {
  TImage image(101, 100);
  image.unitKind = kImageNanometre;
  image.scaleX = image.scaleY = 0.5f;
  image.Scale(50, 200);
  // The width comes out as 51 although 50 was asked for, so the scale must follow the actual
  // width: 101 x 0.5 = 50.5 units over 51 pixels.
  EXPECT_EQ(image.Width(), 51);
  EXPECT_EQ(image.Height(), 200);
  EXPECT_FLOAT_EQ(image.scaleX, 0.5f * 101.0f / 51.0f);
  EXPECT_FLOAT_EQ(image.scaleY, 0.25f);
  EXPECT_TRUE(image.sizeChanged);
  EXPECT_EQ(image.bounds.right, 51);

  TImage zoom(40, 20);
  zoom.sizeX = 8.0f;
  zoom.AdjustZoom(2.5f);
  EXPECT_EQ(zoom.Width(), 100);
  EXPECT_EQ(zoom.Height(), 50);
  EXPECT_FLOAT_EQ(zoom.scaleX, 0.08f);
}

TEST(Geometry, SizesAnImageCannotHaveAreRefusedAndChangeNothing) {
  // The lambdas capture nothing, so they convert to plain function pointers and fit in this table.
  struct Case { const char* what; void (*op)(TImage&); };
  const Case cases[] = {
      {"scale", [](TImage& i) { i.Scale(100000, 100); }},
      {"scale to nothing", [](TImage& i) { i.Scale(0, 100); }},
      {"resize", [](TImage& i) { i.ReSize(-4, 10); }},
      {"repeat", [](TImage& i) { i.Repeat(2000, 1); }},
      {"oversample", [](TImage& i) { i.Oversample(1000); }},
      {"pad", [](TImage& i) { i.PadWithConstant(40000, 30, 0, 0, 0); }},
      {"pad smaller", [](TImage& i) { i.PadWithConstant(30, 10, 0, 0, 0); }},
      {"zoom", [](TImage& i) { i.AdjustZoom(2000.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> v(40 * 30, 2.0f);
    TImage image(40, 30, v.data());
    // The message record is shared between tests and cases; clearing it makes the count of one
    // belong to this operation alone.
    ScriptedMessages().clear();
    c.op(image);
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 30);
    EXPECT_EQ(image.pixelArray->width, 40);
    // The last pixel is read as well as the sizes, because an operation could restore the width
    // and height yet leave different contents.
    EXPECT_EQ(image.Pixel(39, 29), 2.0f);
  }
}

TEST(Geometry, PaddingToPowersOfTwoCentresTheImageInItsMean) {
  std::vector<float> v(300 * 200);
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(i % 7);
  double m = 0;
  for (float x : v) m += x;
  m /= double(v.size());
  TImage image(300, 200, v.data());
  image.PadToPowersOf2();
  ASSERT_EQ(image.Width(), 512);
  ASSERT_EQ(image.Height(), 512);
  EXPECT_EQ(image.bounds.right, 512);
  // The image starts at ((512 - 300) / 2, (512 - 200) / 2) = (106, 156). Pixel (105, 156), just
  // left of it, must already be padding.
  EXPECT_EQ(image.Pixel(106, 156), v[0]);
  EXPECT_EQ(image.Pixel(106 + 299, 156 + 199), v.back());
  EXPECT_NEAR(image.Pixel(105, 156), m, 1e-4);
  EXPECT_NEAR(image.Pixel(0, 0), m, 1e-4);

  TImage square(256, 256);
  square.pixels[5] = 3.0f;
  square.PadToPowersOf2();
  EXPECT_EQ(square.Width(), 256);
  EXPECT_EQ(square.pixels[5], 3.0f);
  // The result is square: 128 is a power of two already, yet the height follows the larger side to
  // 256. A square of such a size, as above, keeps its pixels.
  TImage wide(256, 128);
  wide.PadToPowersOf2();
  EXPECT_EQ(wide.Width(), 256);
  EXPECT_EQ(wide.Height(), 256);
}

TEST(Geometry, PaddingWithAConstantPutsTheImageWhereTheOptionSays) {
  struct Case { PaddingOption option; int left, top; };
  // Option 0 centres the image, with (8 - 4) / 2 = 2 on each side; 1 to 4 are the top left, top
  // right, bottom left and bottom right corners. The unlisted value 9 acts like 1.
  for (Case c : {Case{0, 2, 2}, Case{1, 0, 0}, Case{2, 4, 0}, Case{3, 0, 4}, Case{4, 4, 4}, Case{9, 0, 0}}) {
    SCOPED_TRACE(c.option);
    std::vector<float> v(16);
    for (int i = 0; i < 16; ++i) v[size_t(i)] = float(100 + i);
    TImage image(4, 4, v.data());
    image.PadWithConstant(8, 8, c.option, 5, 0);
    ASSERT_EQ(image.Width(), 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool in = x >= c.left && x < c.left + 4 && y >= c.top && y < c.top + 4;
        ASSERT_EQ(image.Pixel(x, y), in ? float(100 + (y - c.top) * 4 + (x - c.left)) : 5.0f) << x << "," << y;
      }
  }
  // A transform in reciprocal order keeps every element at its signed frequency.
  std::vector<float> f(16);
  for (int i = 0; i < 16; ++i) f[size_t(i)] = float(1 + i);
  TImage spectrum(4, 4, f.data());
  spectrum.pixelArray->storageMode = kReciprocalSpaceStorage;
  spectrum.PadWithConstant(6, 6, 0, 0, 0);
  // Column 3 of the 4-wide row is frequency -1 and moves to column 5 of 6, while column 2 stays on
  // the positive side. Column 3 of the result has no source and takes the padding value.
  EXPECT_EQ(spectrum.Pixel(0, 0), 1.0f);   // (0, 0)
  EXPECT_EQ(spectrum.Pixel(2, 0), 3.0f);   // (+2, 0)
  EXPECT_EQ(spectrum.Pixel(5, 0), 4.0f);   // (-1, 0)
  EXPECT_EQ(spectrum.Pixel(5, 5), 16.0f);  // (-1, -1)
  EXPECT_EQ(spectrum.Pixel(3, 0), 0.0f);
}

TEST(Geometry, ShiftOriginWrapsWholeAndFractionalShiftsOfAnySize) {
  const float v[4] = {1, 2, 3, 4};
  struct Case { float dx; std::vector<float> row; };
  // Pixel x takes the value at x + dx, wrapped into the row of 4. For 4.5, -3.5 and 400.5 the
  // remainder is 0.5, so pixel 3 is the mean of 4 and 1, which is 2.5; -9 wraps to 3 and starts
  // with 4.
  const std::vector<Case> cases = {
      {1.0f, {2, 3, 4, 1}},          {0.5f, {1.5f, 2.5f, 3.5f, 2.5f}}, {-0.5f, {2.5f, 1.5f, 2.5f, 3.5f}},
      {4.5f, {1.5f, 2.5f, 3.5f, 2.5f}}, {-3.5f, {1.5f, 2.5f, 3.5f, 2.5f}}, {400.5f, {1.5f, 2.5f, 3.5f, 2.5f}},
      {-100.5f, {2.5f, 1.5f, 2.5f, 3.5f}}, {-9.0f, {4, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    TImage image(4, 1, v);
    image.ShiftOrigin(c.dx, 0);
    EXPECT_EQ(Row(image), c.row);
  }
  // Rows too: a shift of more than the height wraps fully.
  const float col[8] = {1, 10, 2, 20, 3, 30, 4, 40};
  TImage tall(2, 4, col);
  tall.ShiftOrigin(0, -6.5f);
  EXPECT_FLOAT_EQ(tall.Pixel(0, 0), 2.5f);   // y = 0 + 1.5
  EXPECT_FLOAT_EQ(tall.Pixel(1, 3), 15.0f);  // y = 3 + 1.5 - 4 = 0.5
}

TEST(Geometry, ExtractCutsOutACentredWindowOrNothing) {
  std::vector<float> v(13 * 13);
  // Each value spells out its position: 808 is row 8, column 8.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) v[size_t(y * 13 + x)] = float(100 * y + x);
  TImage image(13, 13, v.data());
  // The caller owns the result. A window of 4 about 10 starts at 10 - 4 / 2 = 8, so part (3, 2) is
  // source (11, 10), value 1011.
  std::unique_ptr<TImage> part(image.Extract(10, 10, 4, 4));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->Width(), 4);
  EXPECT_EQ(part->Pixel(0, 0), 808.0f);
  EXPECT_EQ(part->Pixel(3, 2), 1011.0f);
  std::unique_ptr<TImage> half(image.Extract(5.25f, 6.0f, 3, 2));  // starts at (3.75, 5)
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ(half->Pixel(0, 0), 503.75f);
  EXPECT_EQ(image.Extract(1, 1, 4, 4), nullptr);
  // The same window covers 8 to 11, the last pixels of this 12 x 12 image, and is still refused;
  // the 13 x 13 image has one more row and column beyond it.
  TImage small(12, 12);
  EXPECT_EQ(small.Extract(10, 10, 4, 4), nullptr);
  EXPECT_EQ(image.Extract(NAN, 5, 2, 2), nullptr);
}

TEST(Geometry, RepeatTilesAndScalesTheExtent) {
  auto image = Letters();
  image->Repeat(2, 2);
  EXPECT_EQ(Rows(*image), "ABCABC/DEFDEF/ABCABC/DEFDEF");
  EXPECT_EQ(image->sizeX, 6.0f);
  EXPECT_EQ(image->sizeY, 4.0f);
}

TEST(Geometry, OversamplingARowKeepsItsSamplesAtEvenPositions) {
  const float v[8] = {1, 3, -2, 5, 0, 4, 2, -1};
  TImage row(8, 1, v);
  row.Oversample(2);
  ASSERT_EQ(row.Width(), 16);
  ASSERT_EQ(row.Height(), 1);
  EXPECT_FALSE(row.isComplex);
  // The step of 2 is the doubled sampling, not a complex pair, as the result is real. The height
  // of 1 is not doubled.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(row.pixels[2 * i], v[i], 1e-5) << i;
}

TEST(Geometry, AdjustSamplingResamplesTheFinerAxis) {
  TImage image(500, 500);
  image.sizeX = 100;
  image.sizeY = 50;
  image.scaleX = 0.2f;
  image.scaleY = 0.1f;
  EXPECT_TRUE(image.AdjustSampling());
  // The finer y spacing of 0.1 is brought to the coarser 0.2, so 50 units need 250 rows. Below,
  // 0.1999 against 0.2 counts as equal: the call succeeds and changes nothing.
  EXPECT_EQ(image.Width(), 500);
  EXPECT_EQ(image.Height(), 250);
  EXPECT_FLOAT_EQ(image.scaleY, 0.2f);

  TImage same(50, 40);
  same.scaleX = 0.2f;
  same.scaleY = 0.1999f;
  EXPECT_TRUE(same.AdjustSampling());
  EXPECT_EQ(same.Height(), 40);
  EXPECT_EQ(same.scaleY, 0.1999f);
}

namespace {
// A disc of radius 2 about (5, 5) in image pixels.
class Disc : public TImageSelection {
 public:
  bool IsInside(QPointF& p, bool convert) override {
    EXPECT_FALSE(convert);
    return (p.x() - 5) * (p.x() - 5) + (p.y() - 5) * (p.y() - 5) <= 4.0;
  }
  FRect SelectionRect() override {
    // The fractional edges matter: the copied region begins at pixel 3 on both axes, so 3.7 must
    // be cut down, not rounded to 4, for copy pixel (2, 2) to be the disc's centre (5, 5).
    FRect r;
    r.left = 3.7;
    r.top = 3.2;
    r.right = 7.5;
    r.bottom = 7.5;
    return r;
  }
};
}  // namespace

TEST(Geometry, ZeroingOutsideOrInsideASelectionOfTheCopiedRegion) {
  Disc disc;
  std::vector<float> ones(5 * 5, 1.0f);
  TImage copy(5, 5, ones.data());  // stands for pixels (3..7, 3..7)
  copy.ZeroOutsideSelection(&disc);
  int kept = 0;
  for (int i = 0; i < 25; ++i) kept += copy.pixels[i] != 0.0f;
  // Whole pixels within radius 2, the rim included: rows of 1, 3, 5, 3 and 1.
  EXPECT_EQ(kept, 13);
  EXPECT_EQ(copy.Pixel(2, 2), 1.0f);
  EXPECT_EQ(copy.Pixel(0, 0), 0.0f);

  TImage inverse(5, 5, ones.data());
  inverse.ZeroInsideSelection(&disc);
  EXPECT_EQ(inverse.Pixel(2, 2), 0.0f);
  EXPECT_EQ(inverse.Pixel(0, 0), 1.0f);

  // Fourier space: the shown pixel (2, 2) is element (0, 0) of a 5 x 5 array.
  TImage spectrum(5, 5, ones.data());
  spectrum.realSpace = false;
  spectrum.ZeroInsideSelection(&disc);
  EXPECT_EQ(spectrum.pixels[0], 0.0f);
  // Element (2, 2) is shown at pixel (4, 4), which stands for (7, 7) and lies outside the disc.
  EXPECT_EQ(spectrum.Pixel(2, 2), 1.0f);
}

TEST(Geometry, SetAmplitudeKeepsThePhase) {
  const float z[4] = {3, 4, 0, -2};
  TImage image(2, 1, z, 90.0f, kComplexFloatData);
  const float a[2] = {10, 3};
  TImage amplitude(2, 1, a);
  image.SetAmplitude(amplitude);
  // 3 + 4i has modulus 5; setting it to 10 doubles both parts. Likewise -2i with amplitude 3
  // becomes -3i.
  EXPECT_FLOAT_EQ(image.pixels[0], 6.0f);
  EXPECT_FLOAT_EQ(image.pixels[1], 8.0f);
  EXPECT_NEAR(image.pixels[2], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(image.pixels[3], -3.0f);
  ScriptedMessages().clear();
  TImage wrong(3, 1);
  image.SetAmplitude(wrong);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(Geometry, FillAddsAProfileThroughTheCentre) {
  TImage image(9, 9);
  const float p[5] = {1, 2, 3, 4, 5};
  TImage profile(5, 1, p);
  image.Fill(&profile, 90.0f);  // q = k - 2 along y through (4, 4)
  EXPECT_EQ(image.Pixel(4, 2), 1.0f);
  EXPECT_EQ(image.Pixel(4, 4), 3.0f);
  EXPECT_EQ(image.Pixel(4, 6), 5.0f);
  EXPECT_EQ(image.Pixel(5, 4), 0.0f);
}

TEST(Geometry, ObliqueAndOrthogonalAxesShearTheRows) {
  std::vector<float> v(16);
  for (int i = 0; i < 16; ++i) v[size_t(i)] = float(i);
  TImage image(4, 4, v.data(), 120.0f);
  // The new y axis is the sum of the old two. Row 1 therefore starts with old pixel (1, 1), value
  // 5, and its last pixel wraps round to old (0, 1), value 4.
  image.MakeOblique();  // equal sides at 120 degrees: the diagonal is at 60
  EXPECT_EQ(image.axisAngle, 60.0f);
  EXPECT_EQ(image.sizeY, 4.0f);
  EXPECT_EQ(Row(image), (std::vector<float>{0, 1, 2, 3}));
  EXPECT_FLOAT_EQ(image.Pixel(0, 1), 5.0f);  // row i moves i pixels
  EXPECT_FLOAT_EQ(image.Pixel(3, 1), 4.0f);
  EXPECT_FLOAT_EQ(image.Pixel(0, 3), 13.0f + 2.0f);  // (0 + 3) mod 4 in row 3

  std::vector<float> w(64);
  // Every row is the same ramp in x, so any sideways move of a row would show.
  for (int i = 0; i < 64; ++i) w[size_t(i)] = float(i % 8);
  TImage oblique(8, 8, w.data(), 60.0f);
  EXPECT_TRUE(oblique.AdjustAngle());
  EXPECT_EQ(oblique.axisAngle, 90.0f);
  EXPECT_EQ(oblique.Height(), 7);  // 8 sin 60 rows of the x spacing
  EXPECT_FLOAT_EQ(oblique.scaleY, oblique.scaleX);
  EXPECT_EQ(Row(oblique), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));

  TImage flat(8, 8, w.data(), 60.0f);
  // Without an extent in x no common spacing can be formed: the call must return false with one
  // message and leave the pixels as they were.
  flat.sizeX = 0;
  ScriptedMessages().clear();
  EXPECT_FALSE(flat.AdjustAngle());
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(flat.Pixel(3, 5), 3.0f);
}

TEST(Geometry, SlicesTurnedTogetherOnThePoolEqualSerialTurns) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<std::unique_ptr<TImage>> pooled, serial;
  for (int k = 0; k < 16; ++k) {
    std::vector<float> v(48 * 40);
    for (float& x : v) x = u(rng);
    pooled.push_back(std::make_unique<TImage>(48, 40, v.data()));
    serial.push_back(std::make_unique<TImage>(48, 40, v.data()));
  }
  // Each call works on its own image only, which is what allows the pool to run the slices side by
  // side.
  auto work = [](std::unique_ptr<TImage>& image) {
    image->RotateClockWise(30.0f);
    image->PadToPowersOf2();
    image->ShiftOrigin(3.5f, -2.25f);
    image->ZeroMean(nullptr);
  };
  QtConcurrent::blockingMap(pooled, work);
  for (auto& image : serial) work(image);
  for (int k = 0; k < 16; ++k) {
    ASSERT_EQ(pooled[size_t(k)]->Width(), serial[size_t(k)]->Width());
    const long n = pooled[size_t(k)]->pixelArray->count;
    // Exact equality, not a tolerance: both sets start from the same pixels and go through the
    // same steps, so any difference would mean that slices disturb one another.
    for (long i = 0; i < n; ++i) ASSERT_EQ(pooled[size_t(k)]->pixels[i], serial[size_t(k)]->pixels[i]) << k << " " << i;
  }
}

TEST(Geometry, FourierResamplingOfABandLimitedWaveIsExact) {
  // cos(2 pi 2 x / L) + 0.5 sin(2 pi 3 y / L) over L = 16 units, sampled at 1 unit;
  // resampled at 0.5 and at 2 units it is the same wave at the new points.
  auto wave = [](double x, double y) { return std::cos(2 * M_PI * 2 * x / 16) + 0.5 * std::sin(2 * M_PI * 3 * y / 16); };
  std::vector<float> v(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) v[size_t(y * 16 + x)] = float(wave(x, y));
  struct Case { float s; int n; };
  // The side is 16 / s. At 2 units there are 8 samples, which carry frequencies below 4 cycles;
  // the wave has 2 and 3, so even the coarser grid loses nothing.
  for (Case c : {Case{0.5f, 32}, Case{2.0f, 8}}) {
    SCOPED_TRACE(c.s);
    TImage image(16, 16, v.data());
    ASSERT_TRUE(image.AdjustSampling(c.s));
    ASSERT_EQ(image.Width(), c.n);
    ASSERT_EQ(image.Height(), c.n);
    EXPECT_EQ(image.scaleX, c.s);
    EXPECT_FALSE(image.isComplex);
    for (int y = 0; y < c.n; ++y)
      for (int x = 0; x < c.n; ++x) ASSERT_NEAR(image.Pixel(x, y), wave(x * c.s, y * c.s), 1e-4) << x << "," << y;
  }
}
