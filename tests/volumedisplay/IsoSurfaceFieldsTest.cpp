// Volume fields and the crystal shell volume.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "volume/TArray3D.h"
#include "volume/TImage3D.h"
#include "volumedisplay/IsoSurfaceFields.h"
#include "volumedisplay/IsoSurfacePictures.h"

namespace {

// A real volume whose voxel (i, j, k) holds f(i, j, k).
template <class F>
std::unique_ptr<TImage3D> RampVolume(int nx, int ny, int nz, F f) {
  // i runs fastest, then j, then k; the size_t cast comes first so that the product is not formed
  // in int.
  std::vector<float> v(size_t(nx) * ny * nz);
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) v[(size_t(k) * ny + j) * nx + i] = f(i, j, k);
  TArray3D array(nx, ny, nz, kRealArray, v.data());
  return std::make_unique<TImage3D>(&array);
}

}  // namespace

TEST(VolumeField, PercentOfTheRangeOverTheIsoLevel) {
  auto volume = RampVolume(4, 1, 1, [](int i, int, int) { return float(i) * 10.0f; });  // 0, 10, 20, 30
  TVolumeField field = TVolumeField::of(*volume);
  EXPECT_EQ(field.minValue, 0.0);
  EXPECT_EQ(field.maxValue, 30.0);
  field.isoPercent = 50;
  // Voxel 1: 33.33 % rounds to 33; over 50 %.
  EXPECT_FLOAT_EQ(field(0.3f, 0, 0), 33.0f / 50.0f);
  EXPECT_FLOAT_EQ(field(1.0f, 1.0f, 1.0f), 2.0f);  // clamped to the last voxel: 100 %
  // A coordinate below 0 is clamped to the first voxel, whose value is the minimum and so 0 %.
  EXPECT_FLOAT_EQ(field(-1.0f, 0, 0), 0.0f);
  // The level in voxel units: 50 % of the way from 0 to 30.
  EXPECT_DOUBLE_EQ(field.isoValue(), 15.0);
}

TEST(VolumeField, DegenerateRangesAndLevelsAreOutside) {
  auto flat = RampVolume(3, 3, 3, [](int, int, int) { return 7.0f; });
  TVolumeField field = TVolumeField::of(*flat);
  // With minimum and maximum equal there is no percentage to form, and NaN is the answer. The
  // marching grid counts NaN as outside, so such a field gives an empty mesh and not an error.
  EXPECT_TRUE(std::isnan(field(0.5f, 0.5f, 0.5f)));
  auto ramp = RampVolume(3, 3, 3, [](int i, int, int) { return float(i); });
  field = TVolumeField::of(*ramp);
  // The field divides by the level, so a level of 0 has to be caught as well.
  field.isoPercent = 0;
  EXPECT_TRUE(std::isnan(field(0.5f, 0.5f, 0.5f)));
  auto wild = RampVolume(3, 1, 1, [](int i, int, int) { return i == 1 ? std::numeric_limits<float>::infinity() : float(i); });
  field = TVolumeField::of(*wild);
  field.maxValue = 2;  // a finite range with an infinite voxel in it
  EXPECT_TRUE(std::isnan(field(0.5f, 0, 0)));
  // Only the infinite voxel is affected; its finite neighbour still has a value under the same
  // range.
  EXPECT_FALSE(std::isnan(field(0.0f, 0, 0)));
}

TEST(VolumeField, ComplexIntensityRange) {
  std::vector<float> v = {3, 4, 0, 1, 0, 0};  // |z| = 5, 1, 0
  TArray3D array(3, 1, 1, kComplexArray, v.data());
  TImage3D volume(&array);
  TVolumeField field = TVolumeField::of(volume);
  EXPECT_DOUBLE_EQ(field.maxValue, 5.0);
  field.mode = kIsoIntensity;
  // The mode changes what a voxel yields, so the range has to be renewed with it. The moduli 0 to
  // 5 become intensities 0 to 25; with the old range the intensities would be measured against 5.
  ComplexModeRange(*volume.array, kIsoIntensity, field.minValue, field.maxValue);
  EXPECT_DOUBLE_EQ(field.maxValue, 25.0);
  field.isoPercent = 100;
  EXPECT_FLOAT_EQ(field(0.0f, 0, 0), 1.0f);          // the modulus maximum is 100 %
  EXPECT_FLOAT_EQ(field(0.5f, 0, 0), 0.04f);         // 1 of 25, unrounded
}

TEST(VolumeField, GridCells) {
  // The expected count is the longest side divided by the step, rounded down: 100 / 3 gives 33 and
  // 200 / 4 gives 50, whichever axis is longest. A step of zero or less gives 0 cells.
  struct Case { int nx, ny, nz, step, cells; } cases[] = {
      {256, 256, 128, 4, 64}, {100, 20, 30, 3, 33}, {100, 100, 100, 0, 0}, {10, 200, 3, 4, 50}, {5, 5, 5, -2, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsoGridCells(c.nx, c.ny, c.nz, c.step), c.cells);
}

TEST(VolumeField, IsoAtTheEndsOfTheRangeIsEmpty) {
  auto ball = RampVolume(16, 16, 16, [](int i, int j, int k) {
    return float(std::sqrt((i - 7.5) * (i - 7.5) + (j - 7.5) * (j - 7.5) + (k - 7.5) * (k - 7.5)));
  });
  TVolumeField field = TVolumeField::of(*ball);
  // At 0 the field is NaN throughout. At 100 the corner voxels reach exactly 1, which counts with
  // the lower values, so nothing lies outside. Only 50 leaves points on both sides, with a level
  // of about 6.9 voxels from the centre.
  for (int iso : {0, 100, 50}) {
    field.isoPercent = iso;
    TIsoMesh cubes, tetrahedra;
    ASSERT_TRUE(PolygoniseUnitCube(field, 16, 1.0f, cubes, tetrahedra, {}));
    EXPECT_EQ(cubes.empty(), iso != 50) << iso;
    EXPECT_EQ(tetrahedra.empty(), iso != 50) << iso;
  }
}

TEST(ShellVolume, LoneAtomOfRadiusOne) {
  TShellVolume volume;
  ASSERT_TRUE(MakeShellVolume({{0, 0, 0, 1.0f}}, volume));
  EXPECT_EQ(volume.nx, 16);
  EXPECT_EQ(volume.ny, 16);
  EXPECT_EQ(volume.nz, 16);
  EXPECT_FLOAT_EQ(volume.min[0], -2.0f);
  // The maximum is the end of the box and not a grid point: 16 points at a spacing of 0.25 run
  // from -2 to 1.75.
  EXPECT_FLOAT_EQ(volume.max[2], 2.0f);
  int marked = 0;
  for (int k = 0; k < 16; ++k)
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) {
        const float v = volume.voxels[(size_t(k) * 16 + j) * 16 + i];
        const double x = -2 + 0.25 * i, y = -2 + 0.25 * j, z = -2 + 0.25 * k;
        const double r2 = x * x + y * y + z * z;
        // The shell is bounded in squared distance, from the squared radius inclusive to 1.5
        // exclusive.
        EXPECT_EQ(v, (r2 >= 1 && r2 < 1.5) ? 1.0f : 0.0f) << i << " " << j << " " << k;
        marked += v == 1.0f;
      }
  // Counted in steps of 0.25 the condition is 16 <= a² + b² + c² < 24 for whole a, b and c, which
  // 210 triples meet.
  EXPECT_EQ(marked, 210);
}

TEST(ShellVolume, FirstAtomWinsAndRadiusZeroMarksNothing) {
  TShellVolume volume;
  // A marked voxel holds the number of its atom, counted from 1. The third atom has radius 0, so a
  // 3 anywhere would mean that it left a mark.
  ASSERT_TRUE(MakeShellVolume({{0, 0, 0, 1.0f}, {0.5f, 0, 0, 2.0f}, {5, 5, 5, 0.0f}}, volume));
  bool sawOne = false, sawTwo = false;
  for (float v : volume.voxels) {
    EXPECT_TRUE(v == 0 || v == 1 || v == 2);
    sawOne |= v == 1;
    sawTwo |= v == 2;
  }
  EXPECT_TRUE(sawOne && sawTwo);
  // The point (1, 0, 0) lies on the first shell, inside the second atom: marked 1.
  const int i = int((1 - volume.min[0]) / 0.25f + 0.5f), j = int((0 - volume.min[1]) / 0.25f + 0.5f),
            k = int((0 - volume.min[2]) / 0.25f + 0.5f);
  // The 0.5 added above rounds to the nearest index, so a quotient just under 12 does not drop to
  // 11. The squared distance to the first atom is exactly 1, the inclusive end of its shell.
  EXPECT_EQ(volume.voxels[(size_t(k) * volume.ny + j) * volume.nx + i], 1.0f);
}

TEST(ShellVolume, NoAtomsOrHugeBoxes) {
  TShellVolume volume;
  // No atoms count as success with an empty volume, which callers must tell apart from a refusal.
  EXPECT_TRUE(MakeShellVolume({}, volume));
  EXPECT_EQ(volume.nx, 0);
  EXPECT_TRUE(volume.voxels.empty());
  const char* why = nullptr;
  // At a spacing of 0.25 this box would need about 8000 points along each axis, some 5e11 voxels.
  // It is refused with a reason in why, and no voxels are left behind.
  EXPECT_FALSE(MakeShellVolume({{0, 0, 0, 1}, {2000, 2000, 2000, 1}}, volume, &why));
  ASSERT_NE(why, nullptr);
  EXPECT_TRUE(volume.voxels.empty());
}

TEST(PictureFormat, TypedSuffixDecides) {
  // A typed suffix wins over the filter, whatever its case. The filter decides only when no suffix
  // was typed, and then the suffix to append is handed back. A typed suffix that is not supported
  // gives null instead of falling back to the filter, as a.gif shows.
  struct Case { const char* path; const char* filter; const char* format; const char* suffix; } cases[] = {
      {"a.png", "TIFF Image (*.tif)", "PNG", ""},
      {"a.TIF", "PNG Image (*.png)", "TIFF", ""},
      {"a.jpeg", "", "JPG", ""},
      {"a", "TIFF Image (*.tif)", "TIFF", ".tif"},
      {"a", "JPEG Image (*.jpg)", "JPG", ".jpg"},
      {"a.gif", "PNG Image (*.png)", nullptr, ""},
      {"a", "", nullptr, ""},
  };
  for (const Case& c : cases) {
    QString suffix;
    const char* format = PictureFormatFor(c.path, c.filter, &suffix);
    // EXPECT_STREQ takes two null pointers as equal, which the rows without a format rely on.
    EXPECT_STREQ(format, c.format) << c.path;
    EXPECT_EQ(suffix, QString(c.suffix)) << c.path;
  }
}
