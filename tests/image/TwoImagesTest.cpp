// Operations on two images: correlations find shifts, a delta convolves to the
// identity without touching the caller's psf, the rotation between two lattice
// images, and the refusals that leave both images alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "image/TImage.h"
#include "image/TwoImageOperations.h"
#include "tests/common/TestSupport.h"

namespace {
std::vector<float> Noise(int w, int h, uint32_t seed) {
  std::vector<float> v(size_t(w) * size_t(h));
  uint32_t s = seed;
  for (float& x : v) {
    s = s * 1664525u + 1013904223u;
    x = float((s >> 8) & 0xFFFF) / 65536.0f;
  }
  return v;
}

std::unique_ptr<TImage> Image(int w, int h, const std::vector<float>& v) {
  return std::make_unique<TImage>(w, h, v.data());
}

std::unique_ptr<TImage> NoiseImage(int w, int h, uint32_t seed) { return Image(w, h, Noise(w, h, seed)); }

std::vector<float> PixelsOf(const TImage& image) {
  return std::vector<float>(image.pixels, image.pixels + image.pixelArray->FloatCount());
}

// An oblique n x n lattice turned about its centre by `degrees`, made exactly from
// its Fourier components: every reciprocal lattice vector (lengths n/28 and n/32
// frequency pixels, 65 degrees apart) out to a radius of n/7.5, with Gaussian
// weights, so the compared radius band (n/16 to n/8) holds many spots.
std::unique_ptr<TImage> Lattice(int n, double degrees) {
  const double pi = std::acos(-1.0), turn = degrees * pi / 180.0;
  const double a1 = 10.0 * pi / 180.0 + turn, a2 = 75.0 * pi / 180.0 + turn;
  const double l1 = n / 28.0, l2 = n / 32.0, reach = n / 7.5;
  std::vector<double> cx, sx, cy, sy, weights;  // cos(a + b) = cos a cos b - sin a sin b
  for (int h = -9; h <= 9; ++h)
    for (int k = -9; k <= 9; ++k) {
      const double u = h * l1 * std::cos(a1) + k * l2 * std::cos(a2);
      const double v = h * l1 * std::sin(a1) + k * l2 * std::sin(a2);
      const double r = std::hypot(u, v);
      // One of each pair of opposite vectors: the cosine has both.
      if (r <= 0.0 || r >= reach || !(h > 0 || (h == 0 && k > 0))) continue;
      weights.push_back(std::exp(-r * r / (0.05 * n * n)));
      for (int i = 0; i < n; ++i) {
        cx.push_back(std::cos(2.0 * pi * u * (i - n / 2) / n));
        sx.push_back(std::sin(2.0 * pi * u * (i - n / 2) / n));
        cy.push_back(std::cos(2.0 * pi * v * (i - n / 2) / n));
        sy.push_back(std::sin(2.0 * pi * v * (i - n / 2) / n));
      }
    }
  std::vector<float> values(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double sum = 0.0;
      for (size_t w = 0; w < weights.size(); ++w) {
        const size_t ix = w * n + size_t(x), iy = w * n + size_t(y);
        sum += weights[w] * (cx[ix] * cy[iy] - sx[ix] * sy[iy]);
      }
      values[size_t(y) * n + size_t(x)] = float(sum);
    }
  return Image(n, n, values);
}
}  // namespace

TEST(TwoImages, CorrelationOfAnImageWithItselfIsOneAtTheCentre) {
  auto a = NoiseImage(64, 48, 3);
  std::unique_ptr<TImage> r(Correlate(a.get(), a.get()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Width(), 64);
  EXPECT_EQ(r->Height(), 48);
  EXPECT_FLOAT_EQ(r->axisAngle, 90.0f);
  EXPECT_NEAR(r->Pixel(32, 24), 1.0f, 1e-5f);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (x != 32 || y != 24) {
        EXPECT_LT(r->Pixel(x, y), 0.9999f) << x << "," << y;
        EXPECT_GE(r->Pixel(x, y), -1.0f);
      }
}

TEST(TwoImages, CorrelateIsTheCrossCorrelationNormalisedWithTheZeroLagInTheMiddle) {
  // Odd sizes too: the reordering moves (0, 0) to (w/2, h/2) and reverses the rows.
  for (auto size : {std::pair<int, int>{64, 48}, std::pair<int, int>{45, 37}}) {
    const int w = size.first, h = size.second;
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    auto a = NoiseImage(w, h, 8), b = NoiseImage(w, h, 9);
    std::unique_ptr<TImage> r(Correlate(a.get(), b.get())), c(CrossCorrelationImage(a.get(), b.get()));
    ASSERT_TRUE(r && c);
    EXPECT_EQ(r->pixelArray->storageMode, kReciprocalSpaceStorage);
    double na = 0.0, nb = 0.0;
    for (int i = 0; i < w * h; ++i) na += double(a->pixels[i]) * a->pixels[i], nb += double(b->pixels[i]) * b->pixels[i];
    const double norm = std::sqrt(na * nb);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float expected = float(c->Pixel((x - w / 2 + w) % w, (h / 2 - y + h) % h) / norm);
        ASSERT_NEAR(r->Pixel(x, y), expected, 2e-6f) << x << "," << y;
      }
  }
}

TEST(TwoImages, CrossCorrelationImagePeaksAtTheShift) {
  const int w = 64, h = 48;
  std::vector<float> va = Noise(w, h, 11), vb(va.size());
  // b is a moved right by 5 and up by 3, wrapping around.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) vb[size_t(y) * w + size_t(x)] = va[size_t((y + 3) % h) * w + size_t((x - 5 + w) % w)];
  auto a = Image(w, h, va), b = Image(w, h, vb);
  std::unique_ptr<TImage> c(CrossCorrelationImage(a.get(), b.get()));
  ASSERT_TRUE(c);
  int px = -1, py = -1;
  float best = -1e30f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c->Pixel(x, y) > best) best = c->Pixel(x, y), px = x, py = y;
  EXPECT_EQ(px, 5);
  EXPECT_EQ(py, h - 3);
  // The zero lag of a with itself would be the sum of squares; here the peak is.
  double squares = 0.0;
  for (float v : va) squares += double(v) * v;
  EXPECT_NEAR(best, squares, 1e-4 * squares);
  EXPECT_FALSE(c->pixelArray->complex);
  EXPECT_TRUE(c->realSpace);
  EXPECT_FALSE(c->logDisplay);
  EXPECT_EQ(c->complexDisplayMode, kShowModulus);
  EXPECT_FLOAT_EQ(c->axisAngle, 90.0f);
  EXPECT_EQ(c->unitKind, kImageReciprocalPixels);
  EXPECT_FLOAT_EQ(c->scaleX, 1.0f / 64.0f);
  // The inputs are untouched.
  EXPECT_EQ(PixelsOf(*a), va);
  EXPECT_TRUE(a->realSpace);
}

TEST(TwoImages, UnequalOrUnrealImagesAreRefusedAndLeftAlone) {
  auto a = NoiseImage(16, 16, 1), b = NoiseImage(16, 12, 2), c = NoiseImage(16, 16, 3);
  const std::vector<float> pa = PixelsOf(*a), pb = PixelsOf(*b);
  c->realSpace = false;
  const QString sameSize = "Images need to have the same dimensions", real = "Images need to be real";
  struct Case {
    const char* what;
    std::function<bool()> run;  // true when the result is empty
    QString message;
  };
  const Case cases[] = {
      {"cross-correlation image", [&] { return !std::unique_ptr<TImage>(CrossCorrelationImage(a.get(), b.get())); },
       sameSize},
      {"correlate sizes", [&] { return !std::unique_ptr<TImage>(Correlate(a.get(), b.get())); }, sameSize},
      {"correlate real", [&] { return !std::unique_ptr<TImage>(Correlate(a.get(), c.get())); }, real},
      {"cross-correlate parts", [&] {
         TRect ra(0, 0, 8, 8), rb(0, 0, 8, 6);
         return !std::unique_ptr<TImage>(CrossCorrelate(a.get(), b.get(), &ra, &rb));
       }, sameSize},
      {"dot product sizes", [&] { return DotProduct(a.get(), b.get(), false) == 0.0; }, sameSize},
      {"dot product real", [&] { return DotProduct(a.get(), c.get(), true) == 0.0; }, real},
      {"convolve real", [&] { return !std::unique_ptr<TImage>(Convolve(a.get(), c.get(), true)); }, real},
      {"psf too large", [&] { return !std::unique_ptr<TImage>(DeConvolve(b.get(), a.get(), true)); },
       "Image 2 (PSF) cannot be greater than image 1"},
      {"angle sizes", [&] { return angleOfRotation(a.get(), b.get()) == 0.0f; }, sameSize},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedMessages().clear();
    EXPECT_TRUE(k.run());
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_EQ(ScriptedMessages().messages()[0], k.message);
    EXPECT_EQ(PixelsOf(*a), pa);
    EXPECT_EQ(PixelsOf(*b), pb);
    EXPECT_EQ(b->Width(), 16);
    EXPECT_EQ(b->Height(), 12);
  }
  // Min and Max refuse unequal sizes silently.
  ScriptedMessages().clear();
  EXPECT_EQ(Min(a.get(), b.get()), nullptr);
  EXPECT_EQ(Max(a.get(), b.get()), nullptr);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(TwoImages, ACentredDeltaConvolvesToTheIdentityAndThePsfStaysAsItWas) {
  auto image = NoiseImage(64, 48, 21);
  std::vector<float> delta(9 * 7, 0.0f);
  delta[3 * 9 + 4] = 1.0f;  // the middle of 9 x 7
  auto psf = Image(9, 7, delta);

  std::unique_ptr<TImage> same(Convolve(image.get(), psf.get(), true));
  ASSERT_TRUE(same);
  std::unique_ptr<TImage> scaled(DeConvolve(image.get(), psf.get(), true));
  ASSERT_TRUE(scaled);
  for (int i = 0; i < 64 * 48; ++i) {
    EXPECT_NEAR(same->pixels[i], image->pixels[i], 1e-5f) << i;
    // |psf transform| = 1 everywhere: x / (1 + 0.01).
    EXPECT_NEAR(scaled->pixels[i], image->pixels[i] / 1.01f, 1e-5f) << i;
  }
  EXPECT_FALSE(same->pixelArray->complex);
  EXPECT_EQ(psf->Width(), 9);
  EXPECT_EQ(psf->Height(), 7);
  EXPECT_EQ(psf->pixelArray->count, 63);
  EXPECT_EQ(PixelsOf(*psf), delta);
}

TEST(TwoImages, AnUncentredPsfShiftsByHalfTheSize) {
  const int w = 32, h = 24;
  auto image = NoiseImage(w, h, 5);
  std::vector<float> delta(size_t(w) * h, 0.0f);
  delta[size_t(h / 2) * w + size_t(w / 2)] = 1.0f;
  auto psf = Image(w, h, delta);
  std::unique_ptr<TImage> r(Convolve(image.get(), psf.get(), false));
  ASSERT_TRUE(r);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_NEAR(r->Pixel(x, y), image->Pixel((x + w / 2) % w, (y + h / 2) % h), 1e-5f) << x << "," << y;
}

TEST(TwoImages, RotationOfALatticeIsFoundFromTheFourierModuli) {
  // 512 pixels: the band's pixels are close enough in angle for the 0.18 degree bins.
  auto a = Lattice(512, 0.0);
  struct Case {
    double turn;
    float angle;  // folded into 0..90
  };
  for (Case c : {Case{30.0, 30.0f}, Case{150.0, 30.0f}, Case{10.0, 10.0f}, Case{45.0, 45.0f}}) {
    SCOPED_TRACE(c.turn);
    auto b = Lattice(512, c.turn);
    EXPECT_NEAR(angleOfRotation(a.get(), b.get()), c.angle, 1.5f);
    EXPECT_NEAR(angleOfRotation(b.get(), a.get()), c.angle, 1.5f);
  }
  EXPECT_EQ(angleOfRotation(a.get(), a.get()), 0.0f);
  // The inputs are not windowed or transformed in place.
  EXPECT_TRUE(a->realSpace);
  EXPECT_FALSE(a->pixelArray->complex);
  EXPECT_EQ(a->pixelArray->storageMode, kRealSpaceStorage);
  // An empty image gives no correlation above 0: no angle.
  TImage empty(256, 256);
  EXPECT_EQ(angleOfRotation(&empty, &empty), 0.0f);
}

TEST(TwoImages, PolarBinsByRadiusAndAngle) {
  TImage image(256, 256);
  std::unique_ptr<TImage> p(polar(&image, 90, true));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Width(), 128);
  EXPECT_EQ(p->Height(), 90);
  EXPECT_FLOAT_EQ(p->axisAngle, 90.0f);

  // A point 10 pixels right of the origin: radius 10, angle pi/2 of pi in the half
  // plane; the origin is the centre, or element (0, 0) in reciprocal storage.
  for (int mode : {kRealSpaceStorage, kReciprocalSpaceStorage}) {
    SCOPED_TRACE(mode);
    TImage point(32, 32);
    point.pixelArray->storageMode = mode;
    const int x = mode == kRealSpaceStorage ? 16 + 10 : 10, y = mode == kRealSpaceStorage ? 16 : 0;
    point.pixels[y * 32 + x] = 3.0f;
    std::unique_ptr<TImage> q(polar(&point, 8, true));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Width(), 16);
    EXPECT_EQ(q->Pixel(10, 4), 3.0f);
    double total = 0.0;
    for (int i = 0; i < 16 * 8; ++i) total += q->pixels[i];
    EXPECT_EQ(total, 3.0);
  }
}

TEST(TwoImages, MinimumMaximumAndDotProduct) {
  auto a = Image(2, 2, {1, 5, -2, 7}), b = Image(2, 2, {3, 5, -4, 6});
  std::unique_ptr<TImage> lo(Min(a.get(), b.get())), hi(Max(a.get(), b.get()));
  ASSERT_TRUE(lo && hi);
  EXPECT_EQ(PixelsOf(*lo), (std::vector<float>{1, 5, -4, 6}));
  EXPECT_EQ(PixelsOf(*hi), (std::vector<float>{3, 5, -2, 7}));
  EXPECT_EQ(PixelsOf(*a), (std::vector<float>{1, 5, -2, 7}));

  EXPECT_DOUBLE_EQ(DotProduct(a.get(), b.get(), false), 3 + 25 + 8 + 42);
  // With the means removed: the sum of squared deviations (mean 2.75).
  EXPECT_NEAR(DotProduct(a.get(), a.get(), true), 1.75 * 1.75 + 2.25 * 2.25 + 4.75 * 4.75 + 4.25 * 4.25, 1e-4);

  // Complex images are refused rather than compared part against part.
  std::vector<float> c = {1, 2, 3, 4, 5, 6, 7, 8};
  TImage ca(2, 2, c.data(), 90.0f, kComplexFloatData), cb(2, 2, c.data(), 90.0f, kComplexFloatData);
  ScriptedMessages().clear();
  EXPECT_EQ(Min(&ca, &cb), nullptr);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(TwoImages, CopiesOfRectanglesBetweenImages) {
  std::vector<float> ramp(16);
  for (int i = 0; i < 16; ++i) ramp[size_t(i)] = float(i);
  auto src = Image(4, 4, ramp);
  struct Case {
    float factor;
    float first;  // destination (2, 3) = source (1, 1) x factor
  };
  for (Case k : {Case{1.0f, 5.0f}, Case{2.0f, 10.0f}}) {
    SCOPED_TRACE(k.factor);
    TImage dst(6, 6);
    TRect from(1, 1, 3, 3), to(2, 3, 4, 5);
    CopyImageToImage(src.get(), &from, &dst, &to, k.factor);
    EXPECT_EQ(dst.Pixel(2, 3), k.first);
    EXPECT_EQ(dst.Pixel(3, 4), 10.0f * k.factor);
    double sum = 0.0;
    for (int i = 0; i < 36; ++i) sum += dst.pixels[i];
    EXPECT_EQ(sum, (5 + 6 + 9 + 10) * double(k.factor));
  }
  // Rectangles outside, of unequal sizes, or a complex source: nothing copied, but
  // the destination's statistics are marked stale all the same.
  std::vector<float> c(32, 1.0f);
  TImage complexSource(4, 4, c.data(), 90.0f, kComplexFloatData);
  TImage dst(6, 6);
  TRect inside(0, 0, 2, 2), outside(5, 5, 7, 7), wide(0, 0, 3, 2);
  const std::pair<TImage*, TRect*> refusals[][2] = {
      {{&complexSource, &inside}, {&dst, &inside}},
      {{src.get(), &inside}, {&dst, &outside}},
      {{src.get(), &wide}, {&dst, &inside}},
  };
  for (const auto& r : refusals) {
    dst.pixelArray->mean = 1.0;
    CopyImageToImage(r[0].first, r[0].second, r[1].first, r[1].second, 1.0f);
    EXPECT_EQ(dst.pixelArray->mean, TArray::kNotComputed);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(dst.pixels[i], 0.0f);
  }

  TImage whole(4, 4), part(2, 2), kept(2, 2);
  CopyImage(src.get(), &whole, nullptr, nullptr);
  EXPECT_EQ(PixelsOf(whole), ramp);
  TRect corner(2, 2, 4, 4);
  CopyImage(src.get(), &part, &corner, nullptr);
  EXPECT_EQ(PixelsOf(part), (std::vector<float>{10, 11, 14, 15}));
  CopyImage(src.get(), &kept, &corner, &corner);
  EXPECT_EQ(PixelsOf(kept), (std::vector<float>(4, 0.0f)));
}
