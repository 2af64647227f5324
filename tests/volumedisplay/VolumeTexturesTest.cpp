// Texture sizes, texel filling and the build schedule of the volume renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "volume/TArray3D.h"
#include "volumedisplay/VolumeTextures.h"

// Checks the arithmetic behind the volume renderer's textures: how large each detail level is, how
// voxels become texels, in which order the levels are built, and how slices map to texture cells
// and labels. Sizes chosen per axis go into FillTexturePlanes, which samples the volume plane by
// plane and scales each value between a black and a white level. NextBuildStep only names the next
// step, and its caller has to carry that step out and keep the counters. The tests work on plain
// values and arrays and create no window.
TEST(VolumeTextureSizes, ThreeLevelsOfCommonSizes) {
  struct Case {
    int n, low, medium, high;
  };
  // The expected sides fit one rule: take n / 4, n / 2 or n, round down to a multiple of 4, raise
  // to at least 4, then limit to n. For 100 that gives 25 to 24, 50 to 48, and 100. For 3 the
  // minimum of 4 is cut back to 3, and an empty axis stays 0.
  const Case cases[] = {
      {256, 64, 128, 256}, {100, 24, 48, 100}, {64, 16, 32, 64},
      // Thin axes: never 0 wide, at most the axis itself.
      {10, 4, 4, 8}, {15, 4, 4, 12}, {3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextureSide(c.n, kLowDetail), c.low) << c.n;
    EXPECT_EQ(TextureSide(c.n, kMediumDetail), c.medium) << c.n;
    EXPECT_EQ(TextureSide(c.n, kHighDetail), c.high) << c.n;
  }
  // Each axis is sized on its own: 10 gives 4, 200 / 4 = 50 gives 48, and 3 stays 3.
  EXPECT_EQ(TextureLevelSize(10, 200, 3, kLowDetail), (TTextureSize{4, 48, 3}));
}

TEST(VolumeTextureSizes, LimitsCapLevels) {
  TVolumeTextureLimits limits;
  limits.maxSide = 2048;
  EXPECT_TRUE(TextureFits({512, 512, 512}, limits));
  EXPECT_FALSE(TextureFits({1024, 1024, 1024}, limits));  // past the memory bound
  EXPECT_FALSE(TextureFits({4096, 4, 4}, limits));        // past the GL side
  EXPECT_FALSE(TextureFits({0, 4, 4}, limits));
}

TEST(VolumeTexelValues, LevelsMapToTexels) {
  // (value - black) 256 / (white - black), truncated, limited to 0..255.
  EXPECT_EQ(TexelValue(0.0, 0.0, 1.0), 0);
  EXPECT_EQ(TexelValue(0.5, 0.0, 1.0), 128);
  EXPECT_EQ(TexelValue(0.999, 0.0, 1.0), 255);
  // White itself scales to 256, one past the texel range, and is limited to 255. The 0.999 above
  // gives 255.7 and reaches the same texel by truncation.
  EXPECT_EQ(TexelValue(1.0, 0.0, 1.0), 255);
  EXPECT_EQ(TexelValue(-3.0, 0.0, 1.0), 0);
  EXPECT_EQ(TexelValue(0.1, 0.0, 1.0), 25);
  // White = black: every texel 0, not a division by zero.
  EXPECT_EQ(TexelValue(5.0, 5.0, 5.0), 0);
  EXPECT_EQ(TexelValue(7.0, 5.0, 5.0), 0);
  // Non-finite voxels do not reach an undefined conversion.
  EXPECT_EQ(TexelValue(std::nan(""), 0.0, 1.0), 0);
  EXPECT_EQ(TexelValue(INFINITY, 0.0, 1.0), 255);
  EXPECT_EQ(TexelValue(-INFINITY, 0.0, 1.0), 0);
}

namespace {
// A 16 x 12 x 8 volume whose voxel (x, y, z) holds x + 100 y + 10000 z.
TArray3D CoordinateVolume(int nx = 16, int ny = 12, int nz = 8) {
  // x is below 100 and 100 y below 10000 at the default size, so each voxel value is unique and a
  // wrong index shows up as a wrong value.
  TArray3D a(nx, ny, nz);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) a.data[x + nx * (y + ny * z)] = float(x + 100 * y + 10000 * z);
  return a;
}
}  // namespace

TEST(VolumeTextureFill, NearestSamplingWithIntegerSteps) {
  const TArray3D a = CoordinateVolume();
  const TTextureSize size{4, 4, 4};  // steps 4, 3, 2
  std::vector<unsigned char> texels(size.texels(), 7);
  // Black/white chosen so the texel is the voxel's x + 100 y + 10000 z over 256 scaled to 0..255.
  const double black = 0.0, white = 100000.0;
  EXPECT_EQ(FillTexturePlanes(a, size, 0, 4, black, white, 0, texels.data()), 4);
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // The steps are 16 / 4, 12 / 4 and 8 / 4. Texel (1, 2, 3) reads voxel (4, 6, 6), which
        // holds 60604, and 60604 * 256 / 100000 truncates to 155.
        const double v = (4 * x) + 100.0 * (3 * y) + 10000.0 * (2 * z);
        const int expected = std::min(255, int(v * 256 / white));
        EXPECT_EQ(texels[x + 4 * (y + 4 * z)], expected) << x << "," << y << "," << z;
      }
}

TEST(VolumeTextureFill, PlanesRangeStopsAtDepth) {
  const TArray3D a = CoordinateVolume();
  const TTextureSize size{4, 4, 4};
  // The fill of 7 marks texels that have not been written.
  std::vector<unsigned char> texels(size.texels(), 7);
  // Planes 3 and 4 are asked for, but the texture is 4 deep. The result is the plane after the
  // last one filled, 4, and not a count of planes, so it can serve as the next start.
  EXPECT_EQ(FillTexturePlanes(a, size, 3, 2, 0.0, 1.0, 0, texels.data()), 4);
  // Planes 0..2 untouched.
  EXPECT_EQ(texels[0], 7);
  EXPECT_EQ(texels[2 * 16 + 15], 7);
  // Plane 3 begins at texel 48 and reads from z = 6. Its values start at 60000, far above the
  // white level of 1, so they are limited to 255.
  EXPECT_EQ(texels[3 * 16], 255);
}

TEST(VolumeTextureFill, EqualValuesGiveZeros) {
  TArray3D a(8, 8, 8);
  for (int64_t i = 0; i < a.voxelCount; ++i) a.data[i] = 3.5f;
  std::vector<unsigned char> texels(64, 9);
  FillTexturePlanes(a, {4, 4, 4}, 0, 4, 3.5, 3.5, 0, texels.data());
  for (unsigned char t : texels) EXPECT_EQ(t, 0);
}

TEST(VolumeTextureFill, ComplexModes) {
  // One voxel (3, -4): modulus 5, phase atan2(-4, 3), squared 25, real 3, imaginary -4.
  const float voxel[2] = {3.0f, -4.0f};
  TArray3D a(1, 1, 1, kComplexArray, voxel);
  struct Case {
    int mode;
    double value;
  };
  const Case cases[] = {{0, 5.0}, {1, std::atan2(-4.0f, 3.0f)}, {2, 25.0}, {3, 3.0}, {4, -4.0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(ComplexDisplayValue(3.0f, -4.0f, c.mode), c.value, 1e-6) << c.mode;
    unsigned char t = 0;
    // The value sits a quarter into a range from value - 1 to value + 3.
    FillTexturePlanes(a, {1, 1, 1}, 0, 1, c.value - 1, c.value + 3, c.mode, &t);
    // The voxel is turned into the mode's value before scaling, so each mode gives 1 * 256 / 4 =
    // 64.
    EXPECT_EQ(t, 64) << c.mode;
  }
  ComplexVolumeExtrema e;
  e.modulusMin = 2, e.modulusMax = 5, e.phaseMin = -1, e.phaseMax = 1;
  e.realMin = -7, e.realMax = 8, e.imaginaryMin = -9, e.imaginaryMax = 10;
  double lo, hi;
  // The squared mode has no extrema of its own here. Its range comes from the modulus: 2 and 5
  // become 4 and 25, and squaring keeps their order because a modulus is not negative.
  ComplexModeRange(e, 2, lo, hi);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 25);
  ComplexModeRange(e, 1, lo, hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
  ComplexModeRange(e, 4, lo, hi);
  EXPECT_EQ(lo, -9);
  EXPECT_EQ(hi, 10);
}

TEST(VolumeTextureBuild, ScheduleOf256Cube) {
  // Medium 128 planes two at a time, then High 256 planes one at a time.
  const int mediumDepth = TextureSide(256, kMediumDetail), highDepth = TextureSide(256, kHighDetail);
  bool mediumOn = false, highOn = false;
  int mediumDone = 0, highDone = 0;
  std::vector<TBuildStep> steps;
  for (int event = 1; event <= 330; ++event) {
    // The choice depends only on the arguments, so the lines below play the caller and update the
    // counters. Without those updates the same step would come back again.
    const TBuildStep s = NextBuildStep(mediumOn, mediumDone, mediumDepth, highOn, highDone, highDepth);
    steps.push_back(s);
    if (s == TBuildStep::FillMedium) mediumDone = std::min(mediumDone + 2, mediumDepth);
    if (s == TBuildStep::EnableMedium) mediumOn = true;
    if (s == TBuildStep::FillHigh) highDone = std::min(highDone + 1, highDepth);
    if (s == TBuildStep::EnableHigh) highOn = true;
  }
  // 128 planes at two per event take events 1 to 64, and event 65 enables the level. The 256 high
  // planes then take events 66 to 321, and event 322 enables them. The steps vector counts from 0,
  // hence e - 1.
  for (int e = 1; e <= 64; ++e) EXPECT_EQ(steps[e - 1], TBuildStep::FillMedium) << e;
  EXPECT_EQ(steps[64], TBuildStep::EnableMedium);
  for (int e = 66; e <= 321; ++e) EXPECT_EQ(steps[e - 1], TBuildStep::FillHigh) << e;
  EXPECT_EQ(steps[321], TBuildStep::EnableHigh);
  EXPECT_EQ(steps[322], TBuildStep::Nothing);
}

TEST(VolumeSlices, SliderToTextureCell) {
  // The step is the whole quotient 100 / 48 = 2. Slice 99 would land in cell 49, so it is limited
  // to the last cell, 47.
  EXPECT_EQ(SliceTextureIndex(99, 100, 48), 47);  // step 2, the last cell
  EXPECT_EQ(SliceTextureIndex(50, 100, 24), 12);  // step 4
  EXPECT_EQ(SliceTextureIndex(0, 100, 100), 0);
  EXPECT_EQ(SliceTextureIndex(255, 256, 64), 63);
  EXPECT_EQ(SliceTextureIndex(-1, 100, 48), 0);
  EXPECT_EQ(SliceTextureIndex(2, 3, 3), 2);
}

TEST(VolumeSlices, LabelsKeepTheSliceProportions) {
  struct Case {
    int axis, nx, ny, nz;
    QRect rect;
  };
  // a is the slice's height over its width, and the longer side fills 160 pixels. For axis 0 it is
  // 128 / 32 = 4, so the width is 160 / 4 = 40, centred at (160 - 40) / 2 = 60.
  const Case cases[] = {
      {0, 64, 128, 32, QRect(60, 0, 40, 160)},   // a = 4
      {1, 64, 128, 32, QRect(0, 40, 160, 80)},   // a = 0.5
      {2, 64, 128, 32, QRect(40, 0, 80, 160)},   // a = 2
      {0, 100, 100, 100, QRect(0, 0, 160, 160)},  // a = 1
  };
  for (const Case& c : cases) EXPECT_EQ(SliceLabelGeometry(c.axis, c.nx, c.ny, c.nz), c.rect) << c.axis;
}

TEST(VolumeSlices, AlphaMultiplier) {
  // The scale is not linear: 50 gives about 0.17 rather than 0.5, and 200 gives 50.5. Both 100 and
  // 101 give 1, so there is no jump at the middle.
  EXPECT_DOUBLE_EQ(AlphaMultiplier(0), 0.0);
  EXPECT_DOUBLE_EQ(AlphaMultiplier(100), 1.0);
  EXPECT_DOUBLE_EQ(AlphaMultiplier(101), 1.0);
  EXPECT_DOUBLE_EQ(AlphaMultiplier(200), 50.5);
  EXPECT_NEAR(AlphaMultiplier(50), 50.0 / 300.0, 1e-7);
}
