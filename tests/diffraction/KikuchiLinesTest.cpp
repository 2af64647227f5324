// Kikuchi lines: the pair of g and -g lies L|g| apart, every line is the
// perpendicular bisector of its reflection, and the picked one is highlighted.
#include <gtest/gtest.h>

#include <cmath>

#include "PatternTestSupport.h"
#include "core/Colors.h"
#include "diffraction/PatternDrawMath.h"

using namespace patterntest;

namespace {

const TDiffractionLine* LineOf(TRecipLattice& lattice, int h, int k, int l) {
  for (const TDiffractionLine& line : lattice.mKikuchiLines)
    if (line.indices == TVector(h, k, l, 0)) return &line;
  return nullptr;
}

// Distance of a point from the infinite line through a segment.
double DistanceFromLine(const Segment2D& s, double x, double y) {
  const double dx = s.end.x - s.start.x, dy = s.end.y - s.start.y;
  return std::fabs(dy * (x - s.start.x) - dx * (y - s.start.y)) / std::hypot(dx, dy);
}

struct PairCase {
  int h, k, l;
};

class KikuchiPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(KikuchiPairTest, PairOfGAndMinusGLiesCameraLengthTimesGApart) {
  const PairCase& c = GetParam();
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  const TDiffractionLine* plus = LineOf(*lattice, c.h, c.k, c.l);
  const TDiffractionLine* minus = LineOf(*lattice, -c.h, -c.k, -c.l);
  ASSERT_TRUE(plus && minus);
  const double L = lattice->mCameraLength;
  const double g = std::sqrt(double(c.h * c.h + c.k * c.k + c.l * c.l)) / 3.6149;
  EXPECT_NEAR(DistanceFromLine(plus->segment, minus->segment.start.x, minus->segment.start.y), L * g, 0.5);
  EXPECT_NEAR(DistanceFromLine(plus->segment, minus->segment.end.x, minus->segment.end.y), L * g, 0.5);
  // Each line is half way to its spot, perpendicular to it; its ends lie on the g-max circle.
  const TReflection& r = lattice->reflection(c.h, c.k, c.l);
  const double cx = lattice->mCenter.x(), cy = lattice->mCenter.y();
  EXPECT_NEAR(DistanceFromLine(plus->segment, cx, cy), L * g / 2, 0.5);
  EXPECT_NEAR(DistanceFromLine(plus->segment, r.x, r.y), L * g / 2, 1.0);
  EXPECT_NEAR(std::hypot(plus->segment.start.x - cx, plus->segment.start.y - cy), L * lattice->mMaxGVector, 0.5);
}

INSTANTIATE_TEST_SUITE_P(CopperZone001, KikuchiPairTest,
                         ::testing::Values(PairCase{2, 0, 0}, PairCase{0, 2, 0}, PairCase{2, 2, 0}, PairCase{4, 2, 0}));

TEST(KikuchiLines, OnlyZeroLayerReflectionsUnlessHolzReflectionsAreIncluded) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  lattice->mIncludeHOLZLines = false;
  Paint(*lattice);
  ASSERT_FALSE(lattice->mKikuchiLines.isEmpty());
  for (const TDiffractionLine& line : lattice->mKikuchiLines) {
    EXPECT_EQ(line.indices.z, 0);
    EXPECT_FALSE(line.indices.x == 0 && line.indices.y == 0);
  }
  // With a tolerance that reaches the second layer (|Z| = 2/a), that layer's
  // reflections give lines only when asked for.
  lattice->mMaxExcitationError = 0.6f;
  Paint(*lattice);
  for (const TDiffractionLine& line : lattice->mKikuchiLines) EXPECT_EQ(line.indices.z, 0);
  lattice->mIncludeHOLZLines = true;
  Paint(*lattice);
  bool otherLayer = false;
  for (const TDiffractionLine& line : lattice->mKikuchiLines) otherLayer |= line.indices.z != 0;
  EXPECT_TRUE(otherLayer);
}

TEST(KikuchiLines, ChordsOfTheCircle) {
  struct Case {
    double a, b, c, radius;
    bool present;
    FPoint start, end;
  } cases[] = {
      {2, 0, 1, 1, true, {0.5, -std::sqrt(0.75)}, {0.5, std::sqrt(0.75)}},   // vertical x = 1/2
      {0, 2, 1, 1, true, {-std::sqrt(0.75), 0.5}, {std::sqrt(0.75), 0.5}},   // horizontal y = 1/2
      {1, 1, 1, 1, true, {0, 1}, {1, 0}},                                    // x + y = 1
      {2, 0, 6, 2, false, {}, {}},                                           // x = 3 misses
      {0, 2, 4, 2, false, {}, {}},                                           // y = 2 touches only
  };
  for (const Case& k : cases) {
    Segment2D chord;
    ASSERT_EQ(LineChordInCircle(k.a, k.b, k.c, k.radius, 0.00001, 0.0, chord), k.present) << k.a << k.b << k.c;
    if (!k.present) continue;
    EXPECT_NEAR(chord.start.x, k.start.x, 1e-9);
    EXPECT_NEAR(chord.start.y, k.start.y, 1e-9);
    EXPECT_NEAR(chord.end.x, k.end.x, 1e-9);
    EXPECT_NEAR(chord.end.y, k.end.y, 1e-9);
  }
}

TEST(KikuchiLines, PickedLineIsDrawnInOrangeAndWider) {
  RecordingWindow window;
  auto lattice = MakePattern(Copper(), kSADPattern, TVector(0, 0, 1, 0), &window);
  Paint(*lattice);
  const TDiffractionLine* line = LineOf(*lattice, 2, 2, 0);
  ASSERT_TRUE(line);
  // A point of the line a quarter of the way along, away from spots and labels.
  const int x = int(line->segment.start.x + (line->segment.end.x - line->segment.start.x) / 8);
  const int y = int(line->segment.start.y + (line->segment.end.y - line->segment.start.y) / 8);
  QImage plain = Paint(*lattice);
  EXPECT_EQ(plain.pixelColor(x, y).green(), 255);
  lattice->mSelectedKikuchiLine = TVector(2, 2, 0, 0);
  QImage picked = Paint(*lattice);
  bool orange = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) orange |= picked.pixelColor(x + dx, y + dy) == QColor(255, 128, 0);
  EXPECT_TRUE(orange);
  // It is still listed once, so it can be picked again.
  int listed = 0;
  for (const TDiffractionLine& l : lattice->mKikuchiLines) listed += l.indices == TVector(2, 2, 0, 0);
  EXPECT_EQ(listed, 1);
}

}  // namespace
