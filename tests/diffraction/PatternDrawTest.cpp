// Spot, ring and convergent-beam painting checked against the geometry of known
// crystals: spots at L|g| from the centre, zone-axis symmetry, extinctions, ring
// radius ratios of an fcc powder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "PatternTestSupport.h"
#include <QWheelEvent>

#include "core/Colors.h"
#include "diffraction/PatternDrawMath.h"

using namespace patterntest;

namespace {

// One row of the zone table. firstCount is also the index at which the second shell starts in the
// sorted spot list, so a wrong count shifts the checks of both shells. For [001], entries 0 to 3
// must be 200 and entries 4 to 7 must be 220.
struct ZoneCase {
  const char* name;
  TVector zone;
  // The families of the first two shells of spots, nearest first, with counts.
  const char* first;
  int firstCount;
  const char* second;
  int secondCount;
  // In degrees; 0 skips the angle check. [011] uses 0 because its four 111 spots are unevenly
  // spread, with gaps of about 70.5 and 109.5 degrees in turn.
  double firstAngle;  // angle between neighbouring spots of the first shell
};

// The fixture is empty and just carries the table row. Each case builds its own window and lattice
// in the test body.
class CopperZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(CopperZoneTest, SpotsSitAtCameraLengthTimesG) {
  const ZoneCase& c = GetParam();
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, c.zone, &window);
  Paint(*lattice);
  const double a = 3.6149, L = lattice->mCameraLength;
  std::vector<DrawnSpot> spots = DrawnSpots(*lattice);
  // Fatal on purpose: the loops below index the list up to firstCount + secondCount - 1 and would
  // read past its end if fewer spots were drawn.
  ASSERT_GE(spots.size(), size_t(c.firstCount + c.secondCount));
  for (const DrawnSpot& s : spots) {
    // With L = 150 a 200 spot belongs at 150 x 2 / 3.6149 = 83.0 pixels from the centre. The slack
    // of one pixel absorbs the rounding of spots to whole pixels.
    const double g = std::sqrt(double(s.h * s.h + s.k * s.k + s.l * s.l)) / a;
    EXPECT_NEAR(s.distance, L * g, 1.0) << s.h << s.k << s.l;
  }
  // Picking shells by index relies on DrawnSpots listing the spots by distance and without the
  // transmitted beam, which would otherwise take entry 0.
  for (int i = 0; i < c.firstCount; ++i) EXPECT_EQ(CubicFamily(spots[i].h, spots[i].k, spots[i].l), c.first);
  for (int i = c.firstCount; i < c.firstCount + c.secondCount; ++i)
    EXPECT_EQ(CubicFamily(spots[i].h, spots[i].k, spots[i].l), c.second);
  // Neighbouring spots of the first shell (sorted by polar angle) are c.firstAngle apart.
  if (c.firstAngle > 0) {
    // After sorting, neighbours in angle are neighbours in the list. atan2 jumps from 180 to -180
    // degrees, and the gap across that cut is not compared: four spots give three differences, six
    // give five.
    std::vector<double> polar;
    for (int i = 0; i < c.firstCount; ++i)
      polar.push_back(std::atan2(spots[i].y - lattice->mCenter.y(), spots[i].x - lattice->mCenter.x()) * 180 / Pi);
    std::sort(polar.begin(), polar.end());
    for (size_t i = 1; i < polar.size(); ++i) EXPECT_NEAR(polar[i] - polar[i - 1], c.firstAngle, 1.0);
  }
}

// The generator turns a row into a test name such as Cu011. gtest wants these names distinct and
// made of letters, digits and underscores, so the zones are written without brackets or commas.
INSTANTIATE_TEST_SUITE_P(Zones, CopperZoneTest,
                         ::testing::Values(ZoneCase{"001", TVector(0, 0, 1, 0), "200", 4, "220", 4, 90.0},
                                           ZoneCase{"111", TVector(1, 1, 1, 0), "220", 6, "422", 6, 60.0},
                                           ZoneCase{"011", TVector(0, 1, 1, 0), "111", 4, "200", 2, 0.0}),
                         [](const auto& info) { return std::string("Cu") + info.param.name; });

TEST(PatternDraw, CopperZone011HoldsTwo022AfterThe200AndNoForbiddenSpots) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 1, 1, 0), &window);
  Paint(*lattice);
  std::vector<DrawnSpot> spots = DrawnSpots(*lattice);
  ASSERT_GE(spots.size(), 8u);
  // Entries 0 to 5 are the four 111 and two 200 spots checked by the zone table, so 6 and 7 must
  // be the pair 02-2 and 0-22, which CubicFamily reports as 220.
  EXPECT_EQ(CubicFamily(spots[6].h, spots[6].k, spots[6].l), "220");
  EXPECT_EQ(CubicFamily(spots[7].h, spots[7].k, spots[7].l), "220");
  for (const DrawnSpot& s : spots) {
    // The zone law hu + kv + lw = 0 for [011] leaves k + l = 0. The parity test below uses & 1
    // because it gives 1 for negative odd indices too, where % 2 would give -1.
    EXPECT_EQ(s.k + s.l, 0) << "outside the zone";
    // fcc: h, k, l all odd or all even.
    EXPECT_TRUE((s.h & 1) == (s.k & 1) && (s.k & 1) == (s.l & 1)) << s.h << s.k << s.l;
  }
}

TEST(PatternDraw, CopperZone111HasNo111Or200Spots) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(1, 1, 1, 0), &window);
  Paint(*lattice);
  for (const DrawnSpot& s : DrawnSpots(*lattice)) {
    // Neither family can satisfy h + k + l = 0: three odd numbers have an odd sum, and a 200 sums
    // to 2 or -2. A hit here would therefore mean a spot from outside the zone.
    const std::string family = CubicFamily(s.h, s.k, s.l);
    EXPECT_NE(family, "111");
    EXPECT_NE(family, "200");
    EXPECT_EQ(s.h + s.k + s.l, 0);
  }
}

TEST(PatternDraw, SiliconZone001ShowsOnly220And400InsideThe440) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  std::map<std::string, int> families;
  for (const DrawnSpot& s : DrawnSpots(*lattice))
    if (s.g < 1.0) ++families[CubicFamily(s.h, s.k, s.l)];
  // The cut at 1.0 falls between 400 at 4 / 5.431 = 0.74 and 440 at 1.04 1/A. Comparing whole maps
  // also catches a family that should be absent, such as 200 or 420.
  EXPECT_EQ(families, (std::map<std::string, int>{{"220", 4}, {"400", 4}}));
}

TEST(PatternDraw, SiliconZone011Has200OnlyWithDoubleDiffractionAnd111Present) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kSADPattern, TVector(0, 1, 1, 0), &window);
  Paint(*lattice);
  // In the diamond structure an all-even reflection needs h + k + l divisible by 4. 200 sums to 2
  // and is extinct, 02-2 sums to 0 and stays. Plain painting must not add the 200; that is left to
  // the overlay.
  EXPECT_FALSE(lattice->reflection(2, 0, 0).drawn);
  EXPECT_FALSE(lattice->reflection(-2, 0, 0).drawn);
  EXPECT_TRUE(lattice->reflection(1, 1, -1).drawn);
  EXPECT_TRUE(lattice->reflection(0, 2, -2).drawn);
}

TEST(PatternDraw, CentreIsPlacedOnFirstPaintingAndKept) {
  RecordingWindow window(FourCC("test"), 500, 300);
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  // (-1, -1) stands for a centre that has not been placed yet. The first painting replaces it with
  // half the image size, here 500 / 2 and 300 / 2.
  ASSERT_EQ(lattice->mCenter, QPoint(-1, -1));
  Paint(*lattice, QSize(500, 300));
  EXPECT_EQ(lattice->mCenter, QPoint(250, 150));
  // QRect corners are inclusive, so the handle covers 8 x 8 pixels, from 4 before the centre to 3
  // after it.
  EXPECT_EQ(lattice->mCenterHandle, QRect(QPoint(246, 146), QPoint(253, 153)));
  window.resize(800, 800);
  Paint(*lattice, QSize(800, 800));
  // Placing the centre again for the larger image would give (400, 400). Keeping (250, 150) shows
  // that a centre once set survives a resize.
  EXPECT_EQ(lattice->mCenter, QPoint(250, 150));
  EXPECT_TRUE(lattice->reflection(0, 0, 0).drawn);
  EXPECT_EQ(lattice->reflection(0, 0, 0).x, 250);
}

TEST(PatternDraw, LimitsAreStrictAtTheirBoundaries) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  // g-max exactly at |g(200)|: 200 is not drawn; 111 layer is out of zone anyway.
  const float g200 = lattice->reflection(2, 0, 0).g;
  // The limit is the stored float itself, not 2 / 3.6149 computed anew, so the comparison meets
  // exact equality and tells < from <=.
  lattice->mMaxGVector = g200;
  Paint(*lattice);
  EXPECT_FALSE(lattice->reflection(2, 0, 0).drawn);
  // Lifting g-max well above 200 leaves the potential as the one limit that can still hide the
  // spot. The drawn flag is rewritten by each painting, so the same reflection can be checked
  // again.
  lattice->mMaxGVector = 2.0f;
  // The least potential exactly at V(200): not drawn; just below: drawn.
  lattice->mMinStructureFactor = lattice->reflection(2, 0, 0).vg;
  Paint(*lattice);
  EXPECT_FALSE(lattice->reflection(2, 0, 0).drawn);
  lattice->mMinStructureFactor = lattice->reflection(2, 0, 0).vg * 0.999f;
  Paint(*lattice);
  EXPECT_TRUE(lattice->reflection(2, 0, 0).drawn);
}

TEST(PatternDraw, LeastPotentialZeroGivesFiniteSpots) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  // Copied by value, because the next painting overwrites the radius in the table.
  const float normalRadius = lattice->reflection(2, 0, 0).radius;
  lattice->mMinStructureFactor = 0;
  QImage image = Paint(*lattice);
  int drawn = 0;
  ForEachReflectionAscending(*lattice, [&](TReflection& r) {
    if (!r.drawn) return;
    ++drawn;
    EXPECT_TRUE(std::isfinite(r.radius));
    EXPECT_LT(r.radius, 100.0f) << r.h << r.k << r.l;
  });
  // Without a count the loop above would also pass on an empty pattern, as its checks run for
  // drawn reflections alone.
  EXPECT_GT(drawn, 8);
  EXPECT_GT(lattice->reflection(2, 0, 0).radius, normalRadius);
  // The pattern is still a pattern: the image is not flooded by one spot.
  EXPECT_EQ(image.pixelColor(5, 630), QColor(Qt::white));
}

TEST(PatternDraw, GreyLevelsFollowStrengthOnBothBackgrounds) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  lattice->mGrayScale = true;
  QImage light = Paint(*lattice);
  // Read after the first painting, which places the centre. The second image has the same size, so
  // the position holds for both.
  const QPoint centre = lattice->mCenter;
  // The transmitted beam is the strongest: black on white.
  EXPECT_LT(qGray(light.pixel(centre)), 20);
  lattice->mDrawWhiteOnBlack = true;
  QImage dark = Paint(*lattice, QSize(640, 640), Qt::black);
  EXPECT_GT(qGray(dark.pixel(centre)), 235);
  const TReflection& r = lattice->reflection(2, 0, 0);
  // Weaker spots are darker on black.
  EXPECT_LT(qGray(dark.pixel(r.x, r.y)), qGray(dark.pixel(centre)));
}

TEST(PatternDraw, ColoursFollowTheBackgroundOutsideDiffractionWindowsOnly) {
  RecordingWindow plain;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &plain);
  Paint(*lattice, QSize(640, 640), Qt::black);
  // Painting on black sets this global as well as the lattice colours; the later painting on white
  // must switch it back.
  EXPECT_TRUE(gPatternDarkMode);
  EXPECT_EQ(lattice->mSpotColor, RGBwhite);
  EXPECT_EQ(lattice->mTextColor, RGBwhite);
  EXPECT_EQ(lattice->mLineColor, RGBgreen);
  // The flag marks the spot colour as chosen by the user. The next painting then leaves it red
  // while the text colour, whose flag is untouched, turns black.
  lattice->mSpotColorChanged = true;
  lattice->mSpotColor = RGBred;
  Paint(*lattice, QSize(640, 640), Qt::white);
  EXPECT_FALSE(gPatternDarkMode);
  EXPECT_EQ(lattice->mSpotColor, RGBred);
  EXPECT_EQ(lattice->mTextColor, RGBblack);

  // With this window type the background no longer decides: the blue text survives painting on
  // black, and the black image is filled with white.
  RecordingWindow diffraction(FourCC("DfrW"));
  auto kept = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &diffraction);
  kept->mTextColor = RGBblue;
  QImage image = Paint(*kept, QSize(640, 640), Qt::black);
  EXPECT_EQ(kept->mTextColor, RGBblue);
  // The window colour (white) fills a diffraction window.
  EXPECT_EQ(image.pixelColor(3, 600), QColor(Qt::white));
}

// The sizes grow as 5 and 7 times the magnification and are held between 5 and 18. At 2 they are
// 10 and 14; at 4 the products 20 and 28 are both cut to 18; at 0.5 both are raised to 5.
TEST(PatternDraw, LabelSizeFollowsMagnification) {
  struct Case {
    double magnification;
    int spot, line;
  } cases[] = {{1.0, 5, 7}, {0.5, 5, 5}, {2.0, 10, 14}, {4.0, 18, 18}, {6 / 7.0, 5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpotLabelSize(c.magnification), c.spot) << c.magnification;
    EXPECT_EQ(LineLabelSize(c.magnification), c.line) << c.magnification;
  }
}

TEST(PatternDraw, SpotLabelsAreDrawnWhereThePositionAsks) {
  // Label origins for a spot of radius 5 at (100, 100), text width 20, size 6.
  struct Case {
    // 0 puts the label above the spot, 1 below, 2 left and 3 right, and 7 falls back to the place
    // of 2. The gap is 4 pixels: on the left x = 100 - 5 - 4 - 20 = 71, on the right x = 100 + 5 +
    // 4 = 109.
    int position;
    QPoint origin;
  } cases[] = {{0, {90, 91}}, {1, {90, 115}}, {2, {71, 103}}, {3, {109, 103}}, {7, {71, 103}}};
  for (const Case& c : cases) EXPECT_EQ(SpotLabelOrigin(c.position, 100, 100, 5, 20, 6), c.origin) << c.position;
}

TEST(PatternDraw, IndexLabelsMarkTheLabelledFlag) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  lattice->mIndexDiffractionSpots = true;
  QImage with = Paint(*lattice);
  EXPECT_TRUE(lattice->reflection(2, 0, 0).labelled);
  lattice->mIndexDiffractionSpots = false;
  QImage without = Paint(*lattice);
  // The flag has to be cleared by a painting without labels, or it would still report the labels
  // of the one before.
  EXPECT_FALSE(lattice->reflection(2, 0, 0).labelled);
  EXPECT_NE(with, without);
}

TEST(PatternDraw, ValueTextsFollowTheirPrecedence) {
  char text[64];
  struct Case {
    bool potential, dSpacing, reciprocal;
    double g;
    const char* expected;
  } cases[] = {{true, true, true, 0.5, "5.51"}, {false, true, true, 0.5, "0.50"}, {false, true, false, 0.5, "2.00"},
               {false, true, false, 0.0, ""},   {false, true, true, 0.0, "0.00"}, {false, false, false, 0.5, ""}};
  for (const Case& c : cases) {
    // The buffer is shared by all cases, so a case expecting no text also proves that an empty
    // string is written; otherwise the 2.00 of the case before it would remain. A real spacing at
    // g = 0 would be 1 / 0, hence no text, while the reciprocal one is 0.00.
    ReflectionValueText(text, sizeof text, 5.5123, c.g, c.potential, c.dSpacing, c.reciprocal);
    EXPECT_STREQ(text, c.expected);
  }
}

TEST(PatternDraw, CopperRingsStandInTheFccRatios) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kRingPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  std::set<int> radii;
  ForEachReflectionAscending(*lattice, [&](TReflection& r) {
    // The set merges equal radii and sorts them, so its entries can be matched in order with the
    // expected ratios. g2 > 0 leaves out the transmitted beam, which has no ring.
    if (r.drawn && r.g2 > 0) radii.insert(int(r.radius));
  });
  ASSERT_GE(radii.size(), 5u);
  const double L = lattice->mCameraLength, a = 3.6149;
  const double expected[] = {std::sqrt(3.0), 2.0, std::sqrt(8.0), std::sqrt(11.0), std::sqrt(12.0)};
  auto it = radii.begin();
  for (double n : expected) EXPECT_NEAR(*it++, L * n / a, 1.0);
  // Each radius is drawn by one reflection only.
  int drawnAt111 = 0;
  const int r111 = *radii.begin();
  ForEachReflectionAscending(*lattice, [&](TReflection& r) {
    if (r.drawn && int(r.radius) == r111) ++drawnAt111;
  });
  // Eight {111} reflections share this radius; the drawn flag may remain on a single one of them.
  EXPECT_EQ(drawnAt111, 1);
  // The transmitted beam is the 9 x 9 green square.
  QImage image = Paint(*lattice);
  const QPoint c = lattice->mCenter;
  EXPECT_EQ(image.pixelColor(c + QPoint(4, 4)), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(c + QPoint(-4, -4)), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(c + QPoint(6, 0)), QColor(Qt::white));
}

TEST(PatternDraw, ConvergentBeamDiscsHaveTheDiscRadius) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kKCBEDPattern, TVector(0, 0, 1, 0), &window);
  lattice->mDrawHOLZLines = false;
  Paint(*lattice);
  // A disc radius of 0.1 1/A at camera length 150 would give 15 pixels. It is the same for each
  // disc, unlike a spot whose size follows its strength.
  const int rd = int(lattice->mDiskRadiusReciprocal * lattice->mCameraLength);
  for (const DrawnSpot& s : DrawnSpots(*lattice)) {
    EXPECT_EQ(s.l, 0);
    EXPECT_EQ(int(s.radius), rd);
    EXPECT_NEAR(s.distance, lattice->mCameraLength * s.g, 1.0);
  }
  EXPECT_TRUE(lattice->reflection(2, 2, 0).drawn);
  EXPECT_FALSE(lattice->reflection(2, 0, 0).drawn);
}

TEST(PatternDraw, UndefinedLatticeDrawsNothing) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  lattice->complete = false;
  QImage image = Paint(*lattice);
  // Built with the size and format of the painted image, since images that differ in either do not
  // compare equal.
  QImage blank(image.size(), image.format());
  blank.fill(Qt::white);
  EXPECT_EQ(image, blank);
  EXPECT_FALSE(lattice->reflection(0, 0, 0).drawn);
}

TEST(PatternDraw, ZoneAxisLabelSwitchesToTheLongFormAfterARotation) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(1, 1, 2, 0), &window);
  char text[256];
  ZoneAxisText(*lattice, text, sizeof text);
  EXPECT_STREQ(text, "[1,1,2]");
  lattice->mRotationY = 0.5;
  ZoneAxisText(*lattice, text, sizeof text);
  // Both searches must stop at the same position, so the long form has to begin right at rotX.
  // They would also agree if neither found anything, which the next check rules out.
  EXPECT_EQ(std::string(text).find("rotX = 0.00, rotY = 0.50; starting at [1,1,2]"), std::string(text).find("rotX"));
  EXPECT_NE(std::string(text).find("starting at [1,1,2]"), std::string::npos);
}

TEST(PatternDraw, IndexToPixelMatrixPutsReflectionsWhereTheyAreDrawn) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 1, 1, 0), &window);
  Paint(*lattice);
  TMatrix m;
  GetHKLTtoImageXYMatrix(*lattice, m);
  for (const DrawnSpot& s : DrawnSpots(*lattice)) {
    // The fourth component 1 lets the matrix add its translation to the pattern centre. Drawn
    // positions are whole pixels, so half a pixel plus a little slack is allowed.
    const TVector p = m * TVector(s.h, s.k, s.l, 1);
    EXPECT_NEAR(p.x, s.x, 0.51);
    EXPECT_NEAR(p.y, s.y, 0.51);
  }
}

TEST(PatternDraw, WheelZoomsByTheSquareRootOf1_2PerNotch) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  // 120 is the angle delta of one standard wheel notch. Two notches multiply the camera length by
  // 1.2, one by 1.0954, which takes 150 to 164.3.
  QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  lattice->wheelEvent(&notch);
  EXPECT_NEAR(lattice->mCameraLength, 150 * std::sqrt(1.2), 1e-3);
  EXPECT_NEAR(lattice->magnification, std::sqrt(1.2), 1e-9);
  EXPECT_TRUE(notch.isAccepted());
  QWheelEvent tiny(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 2), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  // A new wheel event starts out accepted, so it is ignored first; otherwise the check could not
  // show that the handler left this small turn alone.
  tiny.ignore();
  lattice->wheelEvent(&tiny);
  EXPECT_FALSE(tiny.isAccepted());
  lattice->mLockCameraLength = true;
  const float before = lattice->mCameraLength;
  lattice->wheelEvent(&notch);
  EXPECT_EQ(lattice->mCameraLength, before);
}

}  // namespace
