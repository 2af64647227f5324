// The pattern rendered into a float image: spots carry their strengths, rings
// are drawn once per radius, HOLZ lines only darken the central disc.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PatternTestSupport.h"
#include "image/TImage.h"
#include "diffraction/PatternImage.h"

using namespace patterntest;

namespace {

// No window is passed in these tests: rendering into a float image works from the lattice alone. A
// lattice marked as not complete must yield a null pointer, not an empty image.
TEST(PatternImage, UndefinedLatticeGivesNoImage) {
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), nullptr);
  lattice->complete = false;
  EXPECT_EQ(CreateImage(*lattice), nullptr);
}

TEST(PatternImage, SpotsCarryTheirStrengthsAtLTimesG) {
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), nullptr);
  // Kikuchi lines are off so that the pixels compared below hold spot strengths and nothing else.
  lattice->mDrawKikuchiLines = false;
  lattice->mCenter = QPoint(10, 10);
  std::unique_ptr<TImage> image(CreateImage(*lattice));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 768);
  EXPECT_EQ(image->Height(), 768);
  // The centre set to (10, 10) is replaced by the middle of the image, 768 / 2 = 384. The
  // convergent-beam test below expects the opposite: there the lattice's own centre is still in
  // place afterwards.
  EXPECT_EQ(lattice->mCenter, QPoint(384, 384));
  // The transmitted beam lies on the sphere: its full potential V0.
  EXPECT_FLOAT_EQ(image->Pixel(384, 384), lattice->reflection(0, 0, 0).vg);
  const TReflection& r = lattice->reflection(2, 0, 0);
  EXPECT_NEAR(std::hypot(r.x - 384.0, r.y - 384.0), lattice->mCameraLength * 2 / 3.6149, 1.0);
  EXPECT_FLOAT_EQ(image->Pixel(r.x, r.y), r.intensity);
  EXPECT_LT(r.intensity, r.vg);  // slightly off the sphere
  EXPECT_EQ(image->Pixel(5, 5), 0.0f);
}

TEST(PatternImage, OverlappingSpotsAddTheirStrengths) {
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), nullptr);
  lattice->mDrawKikuchiLines = false;
  lattice->mDiskRadius = 60;  // spots far larger than their spacing
  std::unique_ptr<TImage> image(CreateImage(*lattice));
  const TReflection& centre = lattice->reflection(0, 0, 0);
  const TReflection& r = lattice->reflection(2, 0, 0);
  // Halfway between 000 and 200, about 41 pixels from each when L = 150, both spots cover the
  // pixel, and so may others.
  const int mx = (centre.x + r.x) / 2, my = (centre.y + r.y) / 2;
  float expected = 0;
  ForEachReflectionAscending(*lattice, [&](TReflection& e) {
    // Repeats the conditions for a spot to reach this pixel: it has a size, its circle covers the
    // point, it is below g-max, it has strength, and it lies in the zero layer of [001], where l =
    // 0.
    if (e.radius > 0 && (e.x - mx) * (e.x - mx) + (e.y - my) * (e.y - my) <= e.radius * e.radius &&
        e.g2 < lattice->mMaxGVector * lattice->mMaxGVector && e.intensity > 0 && std::abs(e.l) == 0)
      expected += e.intensity;
  });
  // Makes sure that the sum holds at least the two neighbours; with one spot there would be no
  // overlap to test.
  EXPECT_GT(expected, centre.vg + r.intensity * 0.99f);
  EXPECT_NEAR(image->Pixel(mx, my), expected, 1e-3 * expected);
}

TEST(PatternImage, RingsAreRenderedOncePerRadius) {
  auto lattice = MakePattern(Copper(), kRingPattern, TVector(0, 0, 1, 0), nullptr);
  std::unique_ptr<TImage> image(CreateImage(*lattice));
  const double L = lattice->mCameraLength, a = 3.6149;
  const int r111 = inear(L * std::sqrt(3.0) / a), r200 = inear(L * 2 / a);
  // Eight {111} reflections share the first ring: a lattice with that ring alone
  // gives the same pixels.
  auto alone = MakePattern(Copper(), kRingPattern, TVector(0, 0, 1, 0), nullptr);
  // 1.9 / a lies between |g(111)| = 1.73 / a and |g(200)| = 2 / a, so the second lattice keeps the
  // first ring and loses the rest.
  alone->mMaxGVector = float(1.9 / a);
  alone->mMaxStructureFactor = lattice->mMaxStructureFactor;
  std::unique_ptr<TImage> single(CreateImage(*alone));
  EXPECT_GT(image->Pixel(384 + r111, 384), 0.0f);
  EXPECT_FLOAT_EQ(image->Pixel(384 + r111, 384), single->Pixel(384 + r111, 384));
  EXPECT_FLOAT_EQ(image->Pixel(384, 384 - r111), single->Pixel(384, 384 - r111));
  EXPECT_EQ(single->Pixel(384 + r200, 384), 0.0f);
  EXPECT_GT(image->Pixel(384 + r200, 384), 0.0f);
  // The middle between the two rings is empty, so the strengths found on them are not a background
  // spread over the image.
  EXPECT_EQ(image->Pixel(384 + (r111 + r200) / 2, 384), 0.0f);
}

TEST(PatternImage, HolzLinesOnlyDarkenTheCentralDisc) {
  auto lattice = MakePattern(Silicon(), kKCBEDPattern, TVector(0, 0, 1, 0), nullptr);
  lattice->mWavelength = 0.025078f;
  lattice->mCenter = QPoint(50, 60);
  std::unique_ptr<TImage> image(CreateImage(*lattice));
  EXPECT_EQ(lattice->mCenter, QPoint(50, 60));
  const float v0 = lattice->reflection(0, 0, 0).vg;
  const int rd = int(lattice->mDiskRadiusReciprocal * lattice->mCameraLength);
  int darkened = 0;
  for (int y = 384 - rd; y <= 384 + rd; ++y)
    for (int x = 384 - rd; x <= 384 + rd; ++x) {
      if ((x - 384) * (x - 384) + (y - 384) * (y - 384) > rd * rd) continue;
      const float v = image->Pixel(x, y);
      // The logarithm below needs a positive ratio, so a zero pixel ends the test here. A pixel
      // crossed by two lines holds 0.35 x 0.35 = 0.1225 of v0 and gives n = 2.
      ASSERT_GT(v, 0.0f);
      ASSERT_LE(v, v0 * 1.0001f);
      // v0 x 0.35^n for a whole number of lines n.
      const double n = std::log(v / v0) / std::log(0.35);
      EXPECT_NEAR(n, std::round(n), 1e-3);
      darkened += v < v0;
    }
  // A disc without a line would pass the loop with n = 0 throughout; this count demands at least
  // one darkened pixel.
  EXPECT_GT(darkened, 0);
}

}  // namespace
