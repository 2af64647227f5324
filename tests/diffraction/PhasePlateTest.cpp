// Phase plates: arm geometry, the rendered transmission and the tilt helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "diffraction/TPhasePlate.h"
#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"

namespace {

TEST(PhasePlate, ArmsContainTheirBands) {
  struct Case {
    float angle, width, x, y;
    bool inside;
  };
  const Case cases[] = {
      {0, 2, 5, 0.9f, true},  {0, 2, 5, 1, true},     {0, 2, 5, 1.1f, false}, {0, 2, -5, 0, false},
      {45, 2, 3, 4, true},    {45, 2, 3, 4.5f, false}, {45, 2, -3, -3, false}, {90, 2, 0.5f, 7, true},
      {90, 2, 0.5f, -7, false}, {180, 2, -4, 0.5f, true}, {270, 2, 0, -3, true}, {270, 2, 1.5f, -3, false},
  };
  for (const Case& c : cases) {
    TPhasePlateArm arm{c.width, c.angle};
    EXPECT_EQ(InPhasePlateArm(c.x, c.y, arm), c.inside) << c.angle << " (" << c.x << ", " << c.y << ")";
  }
}

TEST(PhasePlate, ArmAnglesFollowTheirCountAndMoreThanFourAreRefused) {
  TPhasePlate three(0.5f, 1, 2, 3, 0.2f);
  EXPECT_EQ(three.arms[1].angle, 120.0f);
  EXPECT_EQ(three.arms[2].angle, 240.0f);
  EXPECT_TRUE(three.active);
  ScriptedMessages().clear();
  TPhasePlate many(0.5f, 1, 2, 7, 0.2f);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(many.ArmsInUse(), 4);
  // A count changed afterwards never reads past the four arms.
  many.numberOfArms = 50;
  std::unique_ptr<TArray> image(PhasePlate(16, 16, 1, 1, 90, &many));
  ASSERT_TRUE(image);
  TPhasePlate copy(&many);
  EXPECT_EQ(copy.numberOfArms, 50);
  EXPECT_NE(copy.arms.get(), many.arms.get());
}

float Re(const TArray& a, int x, int y) { return a.data[2 * (y * a.width + x)]; }
float Im(const TArray& a, int x, int y) { return a.data[2 * (y * a.width + x) + 1]; }

TEST(PhasePlate, TransmissionShiftsTheCentreBlocksTheRingAndTheArms) {
  // Half-pi plate: +i in the centre for the first form, -i for the second.
  TPhasePlate plate(0.5f, 3, 5, 1, 2);
  std::unique_ptr<TArray> a(PhasePlate(32, 32, 1, 1, 90, &plate));
  ASSERT_TRUE(a && a->complex);
  EXPECT_NEAR(Re(*a, 16, 16), 0, 1e-6);
  EXPECT_NEAR(Im(*a, 16, 16), 1, 1e-6);
  EXPECT_EQ(Re(*a, 16 + 4, 16), 0);  // the opaque ring
  EXPECT_EQ(Re(*a, 16, 16 + 10), 1);  // open outside, off the arm
  std::unique_ptr<TArray> b(PhasePlate(32, 32, 1, 1, 90, 0, 0, &plate, nullptr));
  ASSERT_TRUE(b);
  EXPECT_NEAR(Im(*b, 16, 16), -1, 1e-6);
  EXPECT_EQ(b->storageMode, kRealSpaceStorage);
  // With rotation 90 the single arm at 0 degrees runs along +x: blocked there only.
  EXPECT_EQ(Re(*a, 16 + 10, 16), 0);
  EXPECT_EQ(Re(*a, 16 - 10, 16), 1);
  // Off-centre: the plate centre moves to (x0, y0).
  std::unique_ptr<TArray> c(PhasePlate(32, 32, 1, 1, 90, 6, -4, &plate, nullptr));
  EXPECT_NEAR(Im(*c, 16 + 6, 16 - 4), -1, 1e-6);
  ScriptedMessages().clear();
  EXPECT_EQ(PhasePlate(0, 32, 1, 1, 90, &plate), nullptr);
  EXPECT_EQ(PhasePlate(32, 32, 1, 1, 90, nullptr), nullptr);
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
}

TEST(PhasePlate, TiltHelpers) {
  EXPECT_NEAR(CalculatePositionAngle(-1, 0, 1), 180, 1e-4);
  EXPECT_NEAR(CalculatePositionAngle(0, 2, 1), 90, 1e-4);
  EXPECT_NEAR(CalculatePositionAngle(1, 1, 2), 45, 1e-4);
  EXPECT_NEAR(CalculatePositionAngle(-1, -1, 1), 225, 1e-4);
  // A 0.5 1/A tilt at 300 kV (c = lambda = 0.019686 A): asin(0.5 x 0.019686).
  EXPECT_NEAR(CalculateTiltAngle(0.3f, 0.4f, 0.019686f, 1), std::asin(0.5 * 0.019686), 1e-7);
  float x = 0, y = 0;
  CalculateTiltPosition(10, 90, 0.019686f, 1, &x, &y);
  EXPECT_NEAR(x, 0, 1e-5);
  EXPECT_NEAR(y, std::sin(0.01) / 0.019686, 1e-4);
  // Position and tilt angle invert each other.
  EXPECT_NEAR(CalculateTiltAngle(x, y, 0.019686f, 1), 0.01, 1e-6);
}

}  // namespace
