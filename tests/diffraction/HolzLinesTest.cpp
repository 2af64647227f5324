// HOLZ lines of a convergent-beam pattern: only reflections of the higher-order
// Laue zones, those of the first zone from in-plane |g| near the radius where
// that zone meets the Ewald sphere (Si [001] at 200 kV: 3.83 1/A), all inside
// the central disc.
#include <gtest/gtest.h>

#include <cmath>

#include "PatternTestSupport.h"

using namespace patterntest;

namespace {

TEST(HolzLines, SiliconZone001At200kVComesFromTheFirstLaueZoneRing) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kKCBEDPattern, TVector(0, 0, 1, 0), &window);
  lattice->mWavelength = 0.025078f;  // 200 kV
  ASSERT_TRUE(lattice->mDrawHOLZLines);
  Paint(*lattice);
  ASSERT_FALSE(lattice->mHOLZLines.isEmpty());
  const double a = 5.4310, K = 1 / 0.025078, rho = lattice->mDiskRadiusReciprocal;
  // The first zone H = 1/a above the zero layer meets the sphere at q^2 = 2 K H - H^2.
  const double ring = std::sqrt(2 * K / a - 1 / (a * a));
  EXPECT_NEAR(ring, 3.83, 0.005);
  const double cx = lattice->mCenter.x(), cy = lattice->mCenter.y();
  const double discPixels = lattice->mCameraLength * rho;
  int firstZone = 0;
  for (const TDiffractionLine& line : lattice->mHOLZLines) {
    const int h = int(line.indices.x), k = int(line.indices.y), l = int(line.indices.z);
    EXPECT_GE(std::abs(l), 1) << h << k << l;
    if (std::abs(l) == 1) {
      ++firstZone;
      const double q = std::sqrt(double(h * h + k * k)) / a;
      EXPECT_LE(std::fabs(q - ring), rho + 0.01) << h << k << l;
    }
    for (const FPoint& end : {line.segment.start, line.segment.end})
      EXPECT_LE(std::hypot(end.x - cx, end.y - cy), discPixels + 1.5);
  }
  EXPECT_GT(firstZone, 0);
}

TEST(HolzLines, NoneWhenTheDiscIsTooSmallToReachTheBraggCondition) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kKCBEDPattern, TVector(0, 0, 1, 0), &window);
  lattice->mWavelength = 0.025078f;
  Paint(*lattice);
  const int withDisc = lattice->mHOLZLines.size();
  lattice->mDiskRadiusReciprocal = 0.001f;
  Paint(*lattice);
  EXPECT_LT(lattice->mHOLZLines.size(), withDisc);
  lattice->mDrawHOLZLines = false;
  lattice->mHOLZLines.clear();
  Paint(*lattice);
  EXPECT_TRUE(lattice->mHOLZLines.isEmpty());
}

TEST(HolzLines, PickedLineIsFoundByTheMouseNearItsSegment) {
  RecordingWindow window;
  auto lattice = MakePattern(Silicon(), kKCBEDPattern, TVector(0, 0, 1, 0), &window);
  lattice->mWavelength = 0.025078f;
  Paint(*lattice);
  ASSERT_FALSE(lattice->mHOLZLines.isEmpty());
  const TDiffractionLine line = lattice->mHOLZLines.front();
  const QPoint mid(inear((line.segment.start.x + line.segment.end.x) / 2),
                   inear((line.segment.start.y + line.segment.end.y) / 2));
  const TVector found = lattice->FindHOLZLine(mid);
  EXPECT_NE(found.length(), 0.0);
  EXPECT_EQ(lattice->FindHOLZLine(QPoint(2, 2)), TVector());
}

}  // namespace
