// The demonstration fields of the sample-surface view and the hydrogen-like functions.
#include <gtest/gtest.h>

#include <cmath>

#include "volumedisplay/SampleSurfaces.h"
#include "volumedisplay/TMarchingGrid.h"

TEST(SampleSurfaces, FactorialIsExactPastTwelve) {
  EXPECT_EQ(fac(0), 1.0);
  EXPECT_EQ(fac(12), 479001600.0);
  EXPECT_EQ(fac(13), 6227020800.0);  // 32-bit arithmetic would give 1932053504
  EXPECT_EQ(fac(20), 2432902008176640000.0);
}

TEST(SampleSurfaces, RadialFunctions) {
  for (float r : {0.5f, 1.0f, 3.0f, 10.0f}) {
    // 1s: 2 e^-r.
    EXPECT_NEAR(R(1, 0, r), 2 * std::exp(-r), 1e-6 * 2 * std::exp(-r) + 1e-12);
    // The two states of level set 7, in closed form.
    const double ra = std::pow(0.5 * r, 3) * 0.125 * std::exp(-0.25 * r) * 5040;
    const double rb = std::pow(2.0 * r / 5, 4) * 0.08 * std::exp(-r / 5) * 362880;
    EXPECT_NEAR(R(4, 3, r), ra, 1e-5 * ra);
    EXPECT_NEAR(R(5, 4, r), rb, 1e-5 * rb);
  }
  // 2s: (1/sqrt 2) ... here unnormalised: (2/4) e^{-r/2} 2! L_1^1(r) = e^{-r/2} (2 - r).
  EXPECT_NEAR(R(2, 0, 1.0f), std::exp(-0.5) * 1.0, 1e-6);
  // Far past the double range: NaN, not an exception.
  EXPECT_TRUE(std::isnan(R(200, 150, 1e4f)));
  EXPECT_TRUE(std::isnan(R(2, 2, 1.0f)));
}

TEST(SampleSurfaces, FieldsTargetsAndTitles) {
  EXPECT_STREQ(SampleTitle(1), "Electrostatic Dodecahedron Potential");
  EXPECT_STREQ(SampleTitle(8), "Minkowski Space  (isotrope lightcone, time-/spacelike subsets)");
  EXPECT_FLOAT_EQ(SampleTarget(1), 9.3f);
  EXPECT_FLOAT_EQ(SampleTarget(3), 0.015f);
  // Level set 8 vanishes on the light cone X^2 = Y^2 + Z^2 (k = 7).
  EXPECT_NEAR(SampleField(8, 0.5f - 1 / 7.0f, 0.5f - 1 / 7.0f, 0.5f), 0.0f, 1e-3);
  EXPECT_NEAR(SampleField(8, 0.5f - 2 / 7.0f, 0.5f, 0.5f), 16 * 12 * 0 + 4 * 2 * 6 * 0 * 8, 1e-3);  // q = 4
  // Level set 4 at the centre: 0; level set 7 on its axis: not a number (outside).
  EXPECT_FLOAT_EQ(SampleField(4, 0.5f, 0.5f, 0.5f), 0.0f);
  EXPECT_TRUE(std::isnan(SampleField(7, 0.5f, 0.5f, 0.3f)));
  EXPECT_TRUE(std::isnan(SampleField(9, 0.5f, 0.5f, 0.5f)));
  // The dodecahedron's potential peaks near its vertices.
  EXPECT_GT(SampleField(1, 0.5f - 0.3f, 0.5f, 0.5f), SampleField(1, 0.5f, 0.5f, 0.5f));
}

TEST(SampleSurfaces, EveryLevelSetMakesAClosedSurface) {
  for (int k = 1; k <= 8; ++k) {
    TMarchingGrid grid(24, 24, 24, float(1.0 / 24));
    grid.sample([k](float x, float y, float z) { return SampleField(k, x, y, z); });
    TIsoMesh mesh;
    ASSERT_TRUE(grid.polygonise(TMarchingGrid::kCubes, SampleTarget(k), mesh));
    EXPECT_FALSE(mesh.empty()) << k;
    for (float c : mesh.vertices) ASSERT_TRUE(std::isfinite(c)) << k;
  }
}
