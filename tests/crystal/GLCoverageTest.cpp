// The OpenGL view's culling record and mesh choice, without OpenGL: a ball is
// left out only when everything in front of all its pixels is nearer, and the
// view map refuses views it cannot describe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "crystal/GLCoverage.h"

using namespace glcoverage;

namespace {

// 10 pixels per Angstrom, origin in the middle of a 200 x 100 viewport.
ViewMap Map() {
  const float mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float pr[16] = {0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.01f, 0, 0, 0, 0, 1};
  const int viewport[4] = {0, 0, 200, 100};
  ViewMap map;
  EXPECT_TRUE(MakeViewMap(mv, pr, viewport, map));
  return map;
}

TEST(GLCoverage, ViewMapOfAnOrthographicScale) {
  const ViewMap map = Map();
  EXPECT_NEAR(map.ax, 10, 1e-5);
  EXPECT_NEAR(map.ay, 10, 1e-5);
  EXPECT_NEAR(map.bx, 100, 1e-5);
  EXPECT_NEAR(map.by, 50, 1e-5);
  EXPECT_DOUBLE_EQ(map.az, 1);
}

TEST(GLCoverage, TurnedOrPerspectiveViewsHaveNoMap) {
  const float pr[16] = {0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.01f, 0, 0, 0, 0, 1};
  const int viewport[4] = {0, 0, 200, 100};
  ViewMap map;
  const float turned[16] = {1, 1e-7f, 0, 0, -1e-7f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_FALSE(MakeViewMap(turned, pr, viewport, map));
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
  EXPECT_FALSE(MakeViewMap(identity, perspective, viewport, map));
  const int empty[4] = {0, 0, 0, 100};
  EXPECT_FALSE(MakeViewMap(identity, pr, empty, map));
}

TEST(GLCoverage, BallBehindABiggerBallIsHidden) {
  Coverage c(Map());
  EXPECT_FALSE(c.BallHidden(0, 0, 0, 2));
  c.CoverBall(0, 0, 0, 2);
  // Smaller, further back, wholly inside the outline: hidden.
  EXPECT_TRUE(c.BallHidden(0.2, -0.1, -3, 0.8));
  // As far back but reaching past the outline: shows at the rim.
  EXPECT_FALSE(c.BallHidden(1.7, 0, -3, 0.8));
  // Inside the outline but poking out in front: shows.
  EXPECT_FALSE(c.BallHidden(0, 0, 1.5, 0.8));
  // Just behind the front surface but nearer than it at the rim: shows.
  EXPECT_FALSE(c.BallHidden(0, 0, 0.5, 1.0));
}

// A record reused for the next frame forgets what the last one covered and
// takes the new view's size.
TEST(GLCoverage, ResetRecordStartsEmpty) {
  Coverage c(Map());
  c.CoverBall(0, 0, 0, 2);
  ASSERT_TRUE(c.BallHidden(0.2, -0.1, -3, 0.8));
  ViewMap wider = Map();
  wider.width = 400;
  wider.bx += 100;
  c.Reset(wider);
  EXPECT_EQ(c.map().width, 400);
  EXPECT_FALSE(c.BallHidden(0.2, -0.1, -3, 0.8));
  c.CoverBall(25, 0, 0, 2);  // 350 pixels from the left: only in the wider view
  EXPECT_TRUE(c.BallHidden(25.1, 0, -3, 0.8));
  c.Reset(Map());
  EXPECT_FALSE(c.BallHidden(0.2, -0.1, -3, 0.8));
}

TEST(GLCoverage, EqualDepthIsNotHidden) {
  // The same ball drawn twice: the depth test lets the second one through, so
  // it may not be left out.
  Coverage c(Map());
  c.CoverBall(0, 0, 0, 1);
  EXPECT_FALSE(c.BallHidden(0, 0, 0, 1));
}

TEST(GLCoverage, OutsideTheViewportIsHidden) {
  Coverage c(Map());
  EXPECT_TRUE(c.BallHidden(15, 0, 0, 1));   // right of x = 10 A
  EXPECT_FALSE(c.BallHidden(10.5, 0, 0, 1));  // overlaps the edge
}

TEST(GLCoverage, RodBehindBallsIsHiddenOnlyWhenCovered) {
  Coverage c(Map());
  c.CoverBall(-1, 0, 0, 1.5);
  c.CoverBall(1, 0, 0, 1.5);
  const double a[3] = {-1, 0, -4}, b[3] = {1, 0, -4};
  EXPECT_TRUE(c.RodHidden(a, b, 0.2));
  const double far[3] = {4, 0, -4};
  EXPECT_FALSE(c.RodHidden(a, far, 0.2));
}

// A flat piece (a face of a drawn ball) behind a recorded ball: hidden only
// when its whole box lies inside the outline and behind the surface there; a
// hidden piece is not counted as a shape left out.
TEST(GLCoverage, PieceBehindABallIsHiddenOnlyWhenCovered) {
  Coverage c(Map());
  c.CoverBall(0, 0, 0, 2);  // the surface is at z = 2 over the centre, 0 at the rim
  const struct {
    double x0, x1, y0, y1, front;
    bool hidden;
  } cases[] = {
      {-0.5, 0.5, -0.3, 0.4, 1.5, true},    // behind the middle
      {-0.5, 0.5, -0.3, 0.4, 1.9, false},   // in front of the middle
      {1.2, 1.5, -0.2, 0.2, 0.9, true},     // toward the rim, behind the surface there
      {1.2, 1.5, -0.2, 0.2, 1.3, false},    // toward the rim, the surface there is lower
      {1.6, 2.2, -0.2, 0.2, -1.0, false},   // reaches past the outline
      {0.5, -0.5, 0.4, -0.3, 1.5, true},    // corners in either order
      {12.0, 13.0, 0.0, 1.0, 5.0, true},    // off the viewport
  };
  for (const auto& k : cases)
    EXPECT_EQ(c.PieceHidden(k.x0, k.x1, k.y0, k.y1, k.front), k.hidden)
        << k.x0 << " " << k.x1 << " " << k.y0 << " " << k.y1 << " " << k.front;
  EXPECT_EQ(c.CoveredCount(), 0u);
  EXPECT_TRUE(c.BallHidden(0, 0, -3, 0.5));
  EXPECT_EQ(c.CoveredCount(), 1u);
}

TEST(GLCoverage, FullMeshFromEightPixels) {
  EXPECT_EQ(SphereDetail(8), (MeshDetail{32, 32}));
  EXPECT_EQ(SphereDetail(100), (MeshDetail{32, 32}));
  // Coarser with size, never below a closed ball.
  int last = 33;
  for (double px : {7.9, 5.0, 4.9, 3.0, 2.9, 1.5, 1.0, 0.1}) {
    const MeshDetail d = SphereDetail(px);
    EXPECT_LE(d.slices, last) << px;
    EXPECT_GE(d.slices, 6);
    EXPECT_GE(d.stacks, 3);
    last = d.slices;
  }
  EXPECT_EQ(RodDetail(3), (MeshDetail{10, 10}));
  EXPECT_EQ(RodDetail(2).slices, 10);
}

TEST(GLCoverage, InnerRadiusBoundsTheMeshFaces) {
  // A face of a 8 x 4 mesh lies at least r cos(pi/8) cos(pi/4) from the centre.
  EXPECT_NEAR(InnerRadius(1, {8, 4}), std::cos(M_PI / 8) * std::cos(M_PI / 4), 1e-12);
  EXPECT_LT(InnerRadius(2, {32, 32}), 2);
  EXPECT_GT(InnerRadius(2, {32, 32}), 1.98);
}

}  // namespace

namespace {

TEST(GLCoverage, FarAndBrokenPositionsAreSafe) {
  Coverage c(Map());
  c.CoverBall(1e300, -1e300, 0, 1e200);
  c.CoverBall(std::nan(""), 0, 0, 1);
  EXPECT_FALSE(c.BallHidden(0, 0, -5, 0.5));  // nothing was covered
  EXPECT_TRUE(c.BallHidden(1e300, 0, 0, 1));  // far off the viewport
  EXPECT_FALSE(c.BallHidden(std::nan(""), 0, 0, 1));
}

// A box is hidden exactly when each of its pixels is: random scenes on a
// viewport whose sides are not whole tiles, with a ball at an infinite depth
// among them (it must cover nothing), asked about boxes large and small,
// against one pixel at a time.
TEST(GLCoverage, BoxIsHiddenExactlyWhenEachOfItsPixelsIs) {
  ViewMap map;
  map.ax = 10, map.bx = 101.3, map.ay = -10, map.by = 50.7, map.az = 1, map.bz = 0.5;
  map.width = 203, map.height = 101;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(-11, 11), up(-5.5, 5.5), depth(-4, 4), size(0.05, 2.5);
  // Window pixel of a model point, as the record finds it.
  auto column = [&](double x) { return static_cast<int>(std::floor(std::clamp(map.ax * x + map.bx, 0.0, map.width - 1.0))); };
  auto row = [&](double y) { return static_cast<int>(std::floor(std::clamp(map.ay * y + map.by, 0.0, map.height - 1.0))); };
  // A pixel's middle in model units.
  auto middleX = [&](int i) { return (i + 0.5 - map.bx) / map.ax; };
  auto middleY = [&](int j) { return (j + 0.5 - map.by) / map.ay; };
  int hidden = 0, shown = 0;
  for (int scene = 0; scene < 20; ++scene) {
    Coverage c(map);
    for (int b = 0; b < 60; ++b) c.CoverBall(across(random), up(random), depth(random), size(random));
    c.CoverBall(across(random), up(random), std::numeric_limits<double>::infinity(), 1.5);
    for (int q = 0; q < 300; ++q) {
      // Within the viewport (a box wholly outside it is clipped away, hidden).
      const double x = across(random) * 0.85, y = up(random) * 0.8, z = depth(random) - 2;
      const double r = q % 3 ? size(random) / 4 : size(random);
      // The ball's box and front, as BallHidden takes them.
      bool every = true;
      for (int j = std::min(row(y - r), row(y + r)); every && j <= std::max(row(y - r), row(y + r)); ++j)
        for (int i = column(x - r); every && i <= column(x + r); ++i)
          every = c.PieceHidden(middleX(i), middleX(i), middleY(j), middleY(j), z + r);
      ASSERT_EQ(c.BallHidden(x, y, z, r), every) << "scene " << scene << " query " << q;
      ASSERT_EQ(c.PieceHidden(x - r, x + r, y - r, y + r, z + r), every) << "scene " << scene << " query " << q;
      (every ? hidden : shown) += 1;
    }
  }
  // Both answers were met often.
  EXPECT_GT(hidden, 500);
  EXPECT_GT(shown, 500);
}

}  // namespace

// The rods' drawing order must be a stable sort, nearest first, whatever the
// signs and sizes of the depths: compared with the library's stable sort.
TEST(GLCoverage, NearestFirstIsAStableDescendingSort) {
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 random(46);
  std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
  std::vector<std::vector<float>> cases = {
      {},
      {1.0f},
      {0.0f, -0.0f, 0.0f, -1.0f, 1.0f},
      {-3.5f, 2.0f, -3.5f, inf, -inf, 2.0f, 1e-30f, -1e-30f, 65536.0f, 65537.0f},
  };
  std::vector<float> many(200000);
  for (float& v : many) v = std::round(spread(random) * 8) / 8;  // many ties
  cases.push_back(many);
  for (const std::vector<float>& depths : cases) {
    std::vector<uint32_t> expected(depths.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return depths[a] > depths[b]; });
    std::vector<uint32_t> order;
    OrderNearestFirst(depths, order);
    EXPECT_EQ(order, expected) << depths.size() << " depths";
  }
}

TEST(GLCoverage, NearestFirstPutsBrokenDepthsLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<uint32_t> order;
  OrderNearestFirst({nan, 2.0f, -nan, -1.0f, 3.0f}, order);
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 1, 3, 0, 2}));
}

namespace {

// The covering record of a ball, pixel by pixel, against its surface worked
// out in double precision: never nearer (else a shape that shows could be
// left out), and within a ten-thousandth of an Angstrom of it wherever the
// pixel lies clearly inside the disc (else the record would hide little).
TEST(GLCoverage, RecordedBallSurfaceLiesJustBehindTheSphere) {
  const ViewMap map = Map();  // 10 pixels per A, depth = z
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(-8, 8), depth(-20, 20), radius(0.05, 3.5);
  constexpr double kMargin = 2e-3, kProbe = 1e-4;  // the record's margin; a probe ball's radius, A
  int inside = 0;
  for (int n = 0; n < 60; ++n) {
    const double x = across(random) * 1.1, y = across(random) * 0.5, z = depth(random), r = radius(random);
    Coverage c(map);
    c.CoverBall(x, y, z, r);
    const double cx = map.ax * x + map.bx, cy = map.ay * y + map.by, rx = map.ax * r, ry = map.ay * r;
    for (int j = std::max(0, static_cast<int>(cy - ry) - 1); j <= std::min(99, static_cast<int>(cy + ry) + 1); ++j)
      for (int i = std::max(0, static_cast<int>(cx - rx) - 1); i <= std::min(199, static_cast<int>(cx + rx) + 1); ++i) {
        // The pixel's farthest corner from the centre, in radii squared.
        const double u = std::max(std::pow((i - cx) / rx, 2), std::pow((i + 1 - cx) / rx, 2));
        const double v = std::max(std::pow((j - cy) / ry, 2), std::pow((j + 1 - cy) / ry, 2));
        const double d = u + v;
        const double surface = d < 1 ? z - kMargin + r * std::sqrt(1 - d) : -std::numeric_limits<double>::infinity();
        // A probe ball over this pixel alone, its front just before the surface or just behind it.
        const double px = (i + 0.5 - map.bx) / map.ax, py = (j + 0.5 - map.by) / map.ay;
        if (std::isfinite(surface)) {
          EXPECT_FALSE(c.BallHidden(px, py, surface + 2e-6 - kProbe, kProbe)) << n << " " << i << " " << j;
          if (d < 1 - 1e-4) {
            ++inside;
            EXPECT_TRUE(c.BallHidden(px, py, surface - 1e-4 - kProbe, kProbe)) << n << " " << i << " " << j;
          }
        } else {
          EXPECT_FALSE(c.BallHidden(px, py, -1e6, kProbe)) << n << " " << i << " " << j;
        }
      }
  }
  EXPECT_GT(inside, 5000);
}

// A crowded frame records its balls while the record hides a sixteenth of
// those looked up, and looks again every sixteenth frame when it does not; a
// new scene, ball count or scale records at once.
TEST(GLCoverage, FramesRecordWhileTheRecordHidesBalls) {
  RecordChoice choice;
  const ViewMap map = Map();
  int scene = 0, other = 0;
  EXPECT_TRUE(choice.Decide(&scene, 1000, map));
  choice.Found(1000, 100);  // a tenth hidden: keeps recording
  EXPECT_TRUE(choice.Decide(&scene, 1000, map));
  choice.Found(1000, 62);  // under a sixteenth
  std::vector<bool> recorded;
  for (int k = 0; k < 2 * RecordChoice::kProbeEvery; ++k) {
    recorded.push_back(choice.Decide(&scene, 1000, map));
    choice.Found(1000, 0);
  }
  for (int k = 0; k < static_cast<int>(recorded.size()); ++k)
    EXPECT_EQ(recorded[k], (k + 1) % RecordChoice::kProbeEvery == 0) << k;
  // The probe finds balls hidden again: every frame records.
  EXPECT_FALSE(choice.Decide(&scene, 1000, map));
  for (int k = 0; k < RecordChoice::kProbeEvery && !choice.LastRecorded(); ++k) choice.Decide(&scene, 1000, map);
  ASSERT_TRUE(choice.LastRecorded());
  choice.Found(1000, 300);
  EXPECT_TRUE(choice.Decide(&scene, 1000, map));
  choice.Found(1000, 0);
  EXPECT_FALSE(choice.Decide(&scene, 1000, map));
  EXPECT_TRUE(choice.Decide(&other, 1000, map));  // another scene
  choice.Found(1000, 0);
  EXPECT_FALSE(choice.Decide(&other, 1000, map));
  EXPECT_TRUE(choice.Decide(&other, 999, map));  // an atom fewer
  choice.Found(1000, 0);
  ViewMap zoomed = map;
  zoomed.ax *= 1.1;
  zoomed.ay *= 1.1;
  EXPECT_TRUE(choice.Decide(&other, 999, zoomed));
  choice.Found(1000, 0);
  choice.Force(RecordChoice::Mode::kAlways);
  EXPECT_TRUE(choice.Decide(&other, 999, zoomed));
  choice.Force(RecordChoice::Mode::kNever);
  EXPECT_FALSE(choice.Decide(&other, 999, map));
}

}  // namespace
