// Double diffraction: in Si [011] the kinematically forbidden 200 appears as
// 11-1 + 1-11; in Cu [001] every sum is a real spot already and nothing is added.
#include <gtest/gtest.h>

#include <cmath>

#include "PatternTestSupport.h"
#include "diffraction/PatternOverlay.h"

using namespace patterntest;

namespace {

QImage PaintWithOverlay(TRecipLattice& lattice, float sensitivity) {
  QImage image(640, 640, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setBackground(Qt::white);
  lattice.Draw(painter);
  DrawDoubleDiffraction(painter, lattice, &lattice, sensitivity);
  return image;
}

TEST(Overlay, SiliconZone011Shows200ByDoubleDiffraction) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kSADPattern, TVector(0, 1, 1, 0), &window);
  lattice->mWavelength = 0.025078f;
  lattice->mDrawKikuchiLines = false;  // the {111} lines cross the 200 position
  QImage plain = Paint(*lattice);
  ASSERT_FALSE(lattice->reflection(2, 0, 0).drawn);
  const TReflection& a = lattice->reflection(1, 1, -1);
  const TReflection& b = lattice->reflection(1, -1, 1);
  ASSERT_TRUE(a.drawn && b.drawn);
  const QPoint at(a.x + b.x - lattice->mCenter.x(), a.y + b.y - lattice->mCenter.y());
  // 200 lies at L|g(200)| = L 2/a from the centre.
  EXPECT_NEAR(std::hypot(at.x() - lattice->mCenter.x(), at.y() - lattice->mCenter.y()),
              lattice->mCameraLength * 2 / 5.431, 1.5);
  EXPECT_EQ(plain.pixelColor(at), QColor(Qt::white));
  lattice->mIndexDiffractionSpots = true;
  QImage doubled = PaintWithOverlay(*lattice, 5);
  EXPECT_NE(doubled.pixelColor(at), QColor(Qt::white));
  // Labelled once, however many pairs give it.
  EXPECT_TRUE(lattice->reflection(2, 0, 0).labelled);
  EXPECT_FALSE(lattice->reflection(2, 0, 0).drawn);
  // A threshold above every product keeps the overlay empty.
  lattice->mIndexDiffractionSpots = false;
  QImage strict = PaintWithOverlay(*lattice, -3);
  EXPECT_EQ(strict.pixelColor(at), QColor(Qt::white));
}

TEST(Overlay, SumsThatAreRealSpotsAddNothing) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  lattice->mDrawKikuchiLines = false;
  QImage plain = Paint(*lattice);
  QImage doubled = PaintWithOverlay(*lattice, 5);
  EXPECT_EQ(plain, doubled);
}

TEST(Overlay, LeastPotentialZeroGivesFiniteDoubleDiffractionSpots) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kSADPattern, TVector(0, 1, 1, 0), &window);
  lattice->mWavelength = 0.025078f;
  lattice->mMinStructureFactor = 0;
  QImage doubled = PaintWithOverlay(*lattice, 5);
  // Bounds stay near the pattern instead of growing without end.
  EXPECT_LT(lattice->bounds.right - lattice->bounds.left, 2000);
  EXPECT_EQ(doubled.pixelColor(2, 630), QColor(Qt::white));
}

}  // namespace
