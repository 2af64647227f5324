// Picking and measuring on painted patterns: angles between reflections read
// from the status line against the metric of the crystal, hit rules at the
// edges, drags that rescale the pattern, the CBED image rectangle.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cstdio>

#include "PatternTestSupport.h"
#include "diffraction/PatternInteraction.h"

using namespace patterntest;

namespace {

QMouseEvent Mouse(QEvent::Type type, QPointF at) {
  return QMouseEvent(type, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// A reflection's x and y are screen pixels set by painting, so the pattern must be painted before
// this is called.
QPoint At(TRecipLattice& lattice, int h, int k, int l) {
  const TReflection& r = lattice.reflection(h, k, l);
  return QPoint(r.x, r.y);
}

// The angle at the end of the status text " Angle between ... = 70.53 deg".
double ShownAngle(const std::string& text) {
  // The search runs from the end because the angle comes last; atof then stops at " deg". A text
  // without an angle gives -1, which no case expects, so the comparison fails.
  const size_t at = text.rfind("= ");
  if (at == std::string::npos) return -1;
  return std::atof(text.c_str() + at + 2);
}

struct AngleCase {
  const char* name;
  int crystal;  // 0 Cu, 1 Mg
  TVector zone;
  int a[3], b[3];
  double angle;
};

class MeasureAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(MeasureAngleTest, ShowsTheAngleBetweenTwoPickedReflections) {
  const AngleCase& c = GetParam();
  RecordingWindow window;
  auto lattice = MakePattern(c.crystal == 0 ? Copper() : Magnesium(), kSADPattern, c.zone, &window);
  Paint(*lattice);
  ASSERT_TRUE(lattice->reflection(c.a[0], c.a[1], c.a[2]).drawn);
  ASSERT_TRUE(lattice->reflection(c.b[0], c.b[1], c.b[2]).drawn);
  lattice->MeasureAngle(At(*lattice, c.a[0], c.a[1], c.a[2]), false);
  EXPECT_NE(window.Last().find(" Reflection 1: ["), std::string::npos) << window.Last();
  lattice->MeasureAngle(At(*lattice, c.b[0], c.b[1], c.b[2]), false);
  EXPECT_EQ(window.Last().rfind(" Angle between  [", 0), 0u) << window.Last();
  // The text shows two decimals, so the tolerance is just over half of the last one. The screen
  // angle below is allowed 1.5 degrees, because the spots sit on whole pixels.
  EXPECT_NEAR(ShownAngle(window.Last()), c.angle, 0.006) << window.Last();
  // The angle on the screen agrees with the metric one.
  const TReflection& ra = lattice->reflection(c.a[0], c.a[1], c.a[2]);
  const TReflection& rb = lattice->reflection(c.b[0], c.b[1], c.b[2]);
  DrawnSpot sa{0, 0, 0, double(ra.x), double(ra.y), 0, 0, 0}, sb{0, 0, 0, double(rb.x), double(rb.y), 0, 0, 0};
  EXPECT_NEAR(AngleAtCentre(*lattice, sa, sb), c.angle, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Published, MeasureAngleTest,
    ::testing::Values(AngleCase{"Cu111to1m11", 0, TVector(1, 0, -1, 0), {1, 1, 1}, {1, -1, 1}, 70.53},
                      AngleCase{"Cu111to200", 0, TVector(0, 1, -1, 0), {1, 1, 1}, {2, 0, 0}, 54.74},
                      AngleCase{"Cu220to202", 0, TVector(1, 1, 1, 0), {2, -2, 0}, {2, 0, -2}, 60.00},
                      AngleCase{"Mg100to010", 1, TVector(0, 0, 1, 0), {1, 0, 0}, {0, 1, 0}, 60.00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Interaction, ThirdPickRestartsTheAngleMeasurement) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  lattice->MeasureAngle(At(*lattice, 2, 0, 0), false);
  lattice->MeasureAngle(At(*lattice, 0, 2, 0), false);
  EXPECT_NEAR(ShownAngle(window.Last()), 90.0, 0.006);
  // With two reflections held, another pick does not replace the second one: it becomes the new
  // first and clears the second, so a following pick would be measured from (2,2,0).
  lattice->MeasureAngle(At(*lattice, 2, 2, 0), false);
  EXPECT_TRUE(lattice->mFirstReflectionChosen);
  EXPECT_FALSE(lattice->mSecondReflectionChosen);
  EXPECT_EQ(lattice->mFirstReflection.h, 2);
  EXPECT_EQ(lattice->mFirstReflection.k, 2);
  EXPECT_NE(window.Last().find("Reflection 1: [2,2,0]"), std::string::npos);
  // The central beam is never taken.
  const size_t shown = window.texts.size();
  lattice->MeasureAngle(lattice->mCenter, false);
  EXPECT_EQ(window.texts.size(), shown);
}

TEST(Interaction, ReflectionIsHitStrictlyInsideItsRadius) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  TReflection& r = lattice->reflection(2, 0, 0);
  const int R = int(r.radius);
  ASSERT_GT(R, 1);
  EXPECT_EQ(lattice->FindReflection(QPoint(r.x + R - 1, r.y)), &r);
  EXPECT_EQ(lattice->FindReflection(QPoint(r.x + R, r.y)), nullptr);
  // Undrawn reflections are never hit.
  r.drawn = false;
  EXPECT_EQ(lattice->FindReflection(QPoint(r.x, r.y)), nullptr);
}

TEST(Interaction, RingIsHitWithinThreeAndAHalfPixels) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kRingPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  const QPoint c = lattice->mCenter;
  // The {111} ring, moved to a radius of 100 + offset; the click is 100 pixels out.
  TReflection* ring = lattice->FindReflection(QPoint(c.x() + inear(lattice->mCameraLength * std::sqrt(3.0) / 3.6149), c.y()));
  ASSERT_NE(ring, nullptr);
  struct Case {
    double offset;
    bool hit;
  } cases[] = {{0, true}, {3.5, true}, {-3.5, true}, {3.6, false}, {-3.6, false}};
  // The click stays put while the ring moves: radii of 103.5 and 96.5 still hit, since the limit
  // is included, and 103.6 and 96.4 miss.
  for (const Case& k : cases) {
    ring->radius = float(100 + k.offset);
    EXPECT_EQ(lattice->FindReflection(QPoint(c.x() + 100, c.y())) == ring, k.hit) << k.offset;
  }
  bool above = false, left = false;
  ring->radius = 100;
  EXPECT_TRUE(lattice->InPattern(QPoint(c.x() - 100, c.y() - 1), above, left));
  EXPECT_TRUE(above);
  EXPECT_TRUE(left);
}

TEST(Interaction, PressReportsReflectionOrZoneAxis) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  QMouseEvent onSpot = Mouse(QEvent::MouseButtonPress, At(*lattice, 2, 0, 0));
  EXPECT_TRUE(lattice->mousePressEvent(&onSpot, 9));
  EXPECT_EQ(lattice->mPickedReflection, &lattice->reflection(2, 0, 0));
  char expected[128];
  // V is printed from the lattice's own vg, so this fixes the wording and not the potential; g is
  // worked out independently as 2 / 3.6149 = 0.553, shown as 0.55.
  std::snprintf(expected, sizeof expected, " g = [2,0,0] V=%.2fV g=%.2f A-1", double(lattice->reflection(2, 0, 0).vg),
                2 / 3.6149);
  EXPECT_EQ(window.Last(), expected);
  // Off the handle, the central beam reports the zone axis and V0.
  QMouseEvent onCentre = Mouse(QEvent::MouseButtonPress, lattice->mCenter + QPoint(5, 0));
  ASSERT_TRUE(lattice->FindReflection(lattice->mCenter + QPoint(5, 0)));
  EXPECT_TRUE(lattice->mousePressEvent(&onCentre, 9));
  EXPECT_EQ(window.Last().rfind("Zone Axis [0,0,1] V0 = ", 0), 0u) << window.Last();
  QMouseEvent nowhere = Mouse(QEvent::MouseButtonPress, QPointF(2, 2));
  EXPECT_FALSE(lattice->mousePressEvent(&nowhere, 0));
  EXPECT_EQ(lattice->mPickedReflection, nullptr);
  QMouseEvent withRuler = Mouse(QEvent::MouseButtonPress, At(*lattice, 2, 0, 0));
  EXPECT_FALSE(lattice->mousePressEvent(&withRuler, 4));
}

TEST(Interaction, DraggingTheCentreMovesThePattern) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  QMouseEvent press = Mouse(QEvent::MouseButtonPress, lattice->mCenter);
  EXPECT_TRUE(lattice->mousePressEvent(&press, 18));
  EXPECT_TRUE(lattice->mDraggingCenter);
  // Fractions round to the nearest pixel, so (100.4, 200.6) becomes (100, 201). The handle follows
  // the centre and covers 8 x 8 pixels, from (97, 198) to (104, 205) with both corners included.
  QMouseEvent move = Mouse(QEvent::MouseMove, QPointF(100.4, 200.6));
  lattice->mouseMoveEvent(&move, 18);
  EXPECT_EQ(lattice->mCenter, QPoint(100, 201));
  EXPECT_EQ(lattice->mCenterHandle, QRect(QPoint(97, 198), QPoint(104, 205)));
  QMouseEvent release = Mouse(QEvent::MouseButtonRelease, QPointF(100, 201));
  lattice->mouseReleaseEvent(&release, 18);
  EXPECT_FALSE(lattice->mDraggingCenter);
  Paint(*lattice);
  EXPECT_EQ(lattice->reflection(0, 0, 0).x, 100);
}

TEST(Interaction, DraggingASpotOutToTwiceItsDistanceDoublesTheCameraLength) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  const QPoint c = lattice->mCenter, spot = At(*lattice, 2, 0, 0);
  QMouseEvent press = Mouse(QEvent::MouseButtonPress, spot);
  ASSERT_TRUE(lattice->mousePressEvent(&press, 0));
  // The spot sits on whole pixels, so its offset is divided by its own length to leave a
  // direction, then stretched to twice the exact distance 150 x 2 / 3.6149 = 82.99. Camera length
  // is distance over |g|: 165.98 / 0.5533 = 300. One pixel is worth about 1.8 in camera length,
  // hence the wide tolerance.
  const QPointF twice = QPointF(c) + 2.0 * QPointF(spot - c) * (150.0 * 2 / 3.6149) / QLineF(c, spot).length();
  QMouseEvent move = Mouse(QEvent::MouseMove, twice);
  lattice->mouseMoveEvent(&move, 0);
  EXPECT_NEAR(lattice->mCameraLength, 300.0, 1.5);
  // Locked, nothing changes.
  lattice->mCameraLength = 150;
  lattice->mLockCameraLength = true;
  // No release was sent, so the drag is still going on, and without the lock this same move would
  // bring the length to 300 again.
  lattice->mouseMoveEvent(&move, 0);
  EXPECT_EQ(lattice->mCameraLength, 150.0f);
}

TEST(Interaction, ReleaseNearThePressPicksAKikuchiLine) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  ASSERT_FALSE(lattice->mKikuchiLines.isEmpty());
  const TDiffractionLine line = lattice->mKikuchiLines.front();
  const QPoint mid(inear((line.segment.start.x + line.segment.end.x) / 2),
                   inear((line.segment.start.y + line.segment.end.y) / 2));
  QMouseEvent press = Mouse(QEvent::MouseButtonPress, mid);
  lattice->mousePressEvent(&press, 0);
  QMouseEvent farRelease = Mouse(QEvent::MouseButtonRelease, mid + QPoint(4, 0));
  lattice->mouseReleaseEvent(&farRelease, 0);
  EXPECT_EQ(lattice->mSelectedKikuchiLine, TVector());
  // The first release ended the press, so a new one is needed. Letting go 4 pixels away picks
  // nothing, while 3 pixels away still counts as a click on the line.
  lattice->mousePressEvent(&press, 0);
  QMouseEvent nearRelease = Mouse(QEvent::MouseButtonRelease, mid + QPoint(3, 0));
  lattice->mouseReleaseEvent(&nearRelease, 0);
  EXPECT_EQ(lattice->mSelectedKikuchiLine, lattice->FindKikuchiLine(mid + QPoint(3, 0)));
  EXPECT_NE(lattice->mSelectedKikuchiLine.length(), 0.0);
  EXPECT_EQ(window.Last().rfind("Kikuchi Line [", 0), 0u);
}

TEST(Interaction, BeamsInTheImageRectangleAreListed) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kKCBEDPattern, TVector(0, 0, 1, 0), &window);
  lattice->mDrawHOLZLines = false;
  Paint(*lattice);
  const QPoint c = lattice->mCenter;
  // A rectangle around the central disc and the four {200} discs.
  const int reach = inear(lattice->mCameraLength * 2 / 3.6149) + 2;
  lattice->mCBEDImageRect = QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
  lattice->SetBeamsInImage(false);
  EXPECT_EQ(gNumCBEDBeamsInImage, 9);  // 000, four {200}, four {220} at the corners
  EXPECT_EQ(gCBEDBeamsInImage.size(), 9);
  lattice->mCBEDImageRect = QRectF(c.x() - 2, c.y() - 2, 4, 4);
  lattice->SetBeamsInImage(false);
  ASSERT_EQ(gNumCBEDBeamsInImage, 1);
  EXPECT_EQ(gCBEDBeamsInImage[0], TVector(0, 0, 0, 0));
}

TEST(Interaction, SnapCentresTheImageRectangleOnAReflectionOrBetweenTwo) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  const QPoint p200 = At(*lattice, 2, 0, 0);
  // The middle of this rectangle is 2 pixels right of the spot and 2 above it, from -18 + 20 and
  // -22 + 20. Snapping moves the middle onto the spot and keeps the 40 x 40 size.
  QRectF onSpot(p200.x() - 18, p200.y() - 22, 40, 40);
  lattice->SnapRectToReflections(&onSpot);
  EXPECT_EQ(onSpot, QRectF(p200.x() - 20, p200.y() - 20, 40, 40));
  EXPECT_EQ(lattice->mCBEDImageRect, onSpot);
  // Midway between 000 and 200 no spot is hit: centred between the two nearest.
  const QPoint c = lattice->mCenter;
  const QPoint mid((c.x() + p200.x()) / 2, (c.y() + p200.y()) / 2);
  QRectF between(mid.x() - 5, mid.y() - 5, 10, 10);
  lattice->SnapRectToReflections(&between);
  EXPECT_EQ(window.Last().rfind("Between [", 0), 0u) << window.Last();
  EXPECT_NEAR(between.center().x(), mid.x(), 1.0);
}

TEST(Interaction, CbedImageRectangleCornersInReciprocalUnits) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  lattice->mDisplayRect = QRectF(0, 0, 400, 400);
  lattice->mCameraLength = 100;
  lattice->mCBEDImageRect = QRectF(150, 100, 100, 50);
  CBEDImageRect corners;
  lattice->GetCBEDImageRect(corners);
  // The corners run top left, top right, bottom left, bottom right, each as x then y. They are
  // measured from (200, 200) with y pointing up and divided by the camera length: the left edge
  // gives (150 - 200) / 100 = -0.5, the top edge (200 - 100) / 100 = 1.
  const double expected[8] = {-0.5, 1.0, 0.5, 1.0, -0.5, 0.5, 0.5, 0.5};
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(corners.v[i], expected[i]) << i;
}

TEST(Interaction, SnapDiskHalvesTheShortestZoneVector) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kKCBEDPattern, TVector(0, 0, 1, 0), &window);
  lattice->SnapDiskToReflection();
  // Face-centred copper has no (1,0,0) or (1,1,0) reflection, so (2,0,0) is the shortest in this
  // zone: |g| = 0.553, and half of it is 0.277, shown as 0.28. At this radius neighbouring discs
  // just touch.
  EXPECT_NEAR(lattice->mDiskRadiusReciprocal, 1 / 3.6149, 1e-4);  // half of |g(200)|
  EXPECT_EQ(window.Last(), "Rad = 0.28");
}

}  // namespace
