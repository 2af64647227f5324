// 3D image resampling, geometry and value operations, and the assembly of a
// volume from planes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"
#include "volume/TImage3D.h"
#include "volume/VolumeProgress.h"

namespace {

using VolumePtr = std::unique_ptr<TImage3D>;

// The constructor gets only a pointer, so v must hold at least nx * ny * nz values.
VolumePtr Real(int nx, int ny, int nz, const std::vector<float>& v) {
  return VolumePtr(new TImage3D(nx, ny, nz, v.data(), kFloatData, 90.0f, false));
}

// Reads one float per voxel, so it suits real volumes only. The sum runs in double because the
// tests compare means to 1e-4 over as many as 262144 voxels. An empty volume would give 0 / 0.
double Mean(const TImage3D& vol) {
  double s = 0;
  for (int64_t i = 0; i < vol.array->voxelCount; ++i) s += vol.array->data[i];
  return s / double(vol.array->voxelCount);
}

// Keeps size = scale * voxel count on each axis, the relation the resampling tests rely on to
// predict new counts. It writes the fields directly and leaves the array and the section image as
// they are.
void SetScales(TImage3D& vol, float sx, float sy, float sz) {
  vol.scaleX = sx, vol.scaleY = sy, vol.scaleZ = sz;
  vol.sizeX = sx * float(vol.nx), vol.sizeY = sy * float(vol.ny), vol.sizeZ = sz * float(vol.nz);
}

// The section image shows section currentSection of the current array.
void ExpectSectionInside(const TImage3D& vol) {
  // A failed ASSERT leaves only this helper, not the calling test. It guards the dereferences
  // below.
  ASSERT_NE(vol.sectionImage, nullptr);
  EXPECT_GE(vol.currentSection, 0);
  EXPECT_LT(vol.currentSection, vol.nz);
  // A complex voxel takes two floats, so a section starts at twice the voxel offset.
  const int per = vol.array->isComplex ? 2 : 1;
  // Compares addresses, not values: the section image must look into the volume's own array. If an
  // operation replaced the array but left the old section image, this would fail. The cast makes
  // the whole product 64-bit.
  EXPECT_EQ(vol.sectionImage->pixelArray->data, vol.array->data + int64_t(vol.currentSection) * vol.nx * vol.ny * per);
  EXPECT_EQ(vol.sectionImage->pixelArray->width, vol.nx);
  EXPECT_EQ(vol.sectionImage->pixelArray->height, vol.ny);
}

bool gCancel = false;
// A true result means carry on, so with gCancel set the very first progress call asks for a stop.
bool CancelAtOnce(const QString&, int64_t, int64_t) { return !gCancel; }

// Installs the handler for one block. The destructor removes it even when an ASSERT returns early,
// so later tests don't run under a cancelling handler. It sets no handler rather than restoring an
// earlier one, so scopes must not be nested.
struct ProgressScope {
  explicit ProgressScope(bool cancel) {
    gCancel = cancel;
    SetVolumeProgressHandler(CancelAtOnce);
  }
  ~ProgressScope() { SetVolumeProgressHandler(nullptr); }
};

}  // namespace

TEST(Image3DResampling, FourierResamplingKeepsSizesAndMeanAndIsExactForBandLimitedValues) {
  // 64 x 64 x 32 at (1, 1, 2): 64^3 at spacing 1, the calibrated sizes and the
  // mean stay. A cosine of one period along z is band-limited, so the finer
  // grid carries it exactly.
  const int nx = 64, ny = 64, nz = 32;
  std::vector<float> v(size_t(nx) * ny * nz);
  // The cosine sums to zero over its whole period of 32 sections, which leaves a mean of 3.
  for (int z = 0; z < nz; ++z)
    for (int i = 0; i < nx * ny; ++i) v[size_t(z) * nx * ny + i] = 3.0f + float(std::cos(2 * M_PI * z / nz));
  VolumePtr vol = Real(nx, ny, nz, v);
  SetScales(*vol, 1, 1, 2);
  const double mean = Mean(*vol);
  // The float argument selects the Fourier overload, which reports success. A bool argument, as in
  // AdjustSampling(true), selects the linear one.
  ASSERT_TRUE(vol->AdjustSampling(1.0f));
  EXPECT_EQ(vol->nx, 64);
  EXPECT_EQ(vol->ny, 64);
  EXPECT_EQ(vol->nz, 64);
  EXPECT_FLOAT_EQ(vol->scaleX, 1.0f);
  EXPECT_FLOAT_EQ(vol->scaleZ, 1.0f);
  EXPECT_FLOAT_EQ(vol->sizeZ, 64.0f);
  EXPECT_FALSE(vol->array->isComplex);
  EXPECT_NEAR(Mean(*vol), mean, 1e-4);
  // New section z lies at old z / 2, so the period is now 64 sections. Section 16, for example, is
  // old section 8, a quarter period in, and holds 3 + 0.
  for (int z = 0; z < 64; ++z)
    EXPECT_NEAR(vol->array->data[At(*vol->array, 5, 9, z)], 3.0 + std::cos(2 * M_PI * z / 64), 1e-4) << z;
  ExpectSectionInside(*vol);
  EXPECT_FLOAT_EQ(vol->sectionImage->scaleX, 1.0f);
}

TEST(Image3DResampling, FourierResamplingSizesFollowTheSpacing) {
  struct Case {
    float scale, spacing;
    int expect;
  } cases[] = {{1.0f, 0.5f, 128}, {0.25f, 0.5f, 32}, {1.0f, 2.0f, 32}};
  // The new count is 64 * scale / spacing: 64 / 0.5 = 128, 16 / 0.5 = 32 and 64 / 2 = 32. This
  // covers refining once and coarsening twice, and the calibrated size must survive all three.
  for (const Case& c : cases) {
    VolumePtr vol = Real(64, 4, 4, VolumeValues(64 * 16));
    SetScales(*vol, c.scale, c.spacing, c.spacing);  // y and z: 4 voxels of the new spacing
    const double mean = Mean(*vol);
    ASSERT_TRUE(vol->AdjustSampling(c.spacing));
    EXPECT_EQ(vol->nx, c.expect) << c.scale << " " << c.spacing;
    EXPECT_EQ(vol->ny, 4);
    EXPECT_FLOAT_EQ(vol->sizeX, 64 * c.scale);
    EXPECT_NEAR(Mean(*vol), mean, 1e-4);
  }
}

TEST(Image3DResampling, FourierResamplingRefusesAndCancelsWithoutChange) {
  const std::vector<float> v = VolumeValues(8 * 8 * 8);
  VolumePtr vol = Real(8, 8, 8, v);
  // Zero, negative and NaN spacings give no usable voxel count, and 1e9 is far larger than the
  // whole volume. The messages are cleared on each pass so that every value must raise exactly one
  // of its own.
  for (float bad : {0.0f, -1.0f, NAN, 1e9f}) {
    ScriptedMessages().clear();
    EXPECT_FALSE(vol->AdjustSampling(bad));
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u) << bad;
  }
  {
    ProgressScope cancel(true);
    // 0.5 is a valid spacing, so false can come only from the cancelling handler.
    EXPECT_FALSE(vol->AdjustSampling(0.5f));
  }
  EXPECT_EQ(vol->nx, 8);
  // Exact equality: a cancelled run must not leave values that went through a transform and back.
  EXPECT_EQ(Floats(*vol->array), v);
  ExpectSectionInside(*vol);
}

TEST(Image3DResampling, LinearResamplingToIsotropicVoxels) {
  // Equal scales: nothing. Scales 0.5, 0.5, 2 finer: depth x 4, all 0.5, the
  // sections interpolated linearly (periodic) between the old ones.
  VolumePtr same = Real(4, 4, 4, VolumeValues(64));
  // The scales differ by about 0.1 percent, which still counts as equal. The check on scaleY shows
  // that they are not snapped to a common value either.
  SetScales(*same, 1.0f, 1.0005f, 0.9995f);
  same->AdjustSampling(true);
  EXPECT_EQ(same->nz, 4);
  EXPECT_FLOAT_EQ(same->scaleY, 1.0005f);

  const int nx = 4, ny = 3, nz = 4;
  std::vector<float> v(size_t(nx) * ny * nz);
  for (int z = 0; z < nz; ++z)
    for (int i = 0; i < nx * ny; ++i) v[size_t(z) * nx * ny + i] = float(10 * z);
  VolumePtr vol = Real(nx, ny, nz, v);
  SetScales(*vol, 0.5f, 0.5f, 2.0f);
  // Starts from the last old section, so a non-zero section index has to come through the change
  // of depth.
  vol->currentSection = 3;
  vol->ResetData();
  vol->AdjustSampling(true);
  EXPECT_EQ(vol->nx, 4);
  EXPECT_EQ(vol->ny, 3);
  EXPECT_EQ(vol->nz, 16);
  EXPECT_FLOAT_EQ(vol->scaleX, 0.5f);
  EXPECT_FLOAT_EQ(vol->scaleZ, 0.5f);
  EXPECT_FLOAT_EQ(vol->sizeZ, 8.0f);
  // New section i lies at old z = i / 4; the last ones run from 30 back to 0.
  const float expect[] = {0, 2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30, 22.5f, 15, 7.5f};
  // Section 5 lies at 1.25 and gives 10 + 0.25 * 10 = 12.5. Section 13 lies at 3.25, between old
  // section 3 and the wrapped section 0, and gives 0.75 * 30 = 22.5.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(vol->array->data[At(*vol->array, 2, 1, i)], expect[i]) << i;
  ExpectSectionInside(*vol);
  EXPECT_FLOAT_EQ(vol->sectionImage->axisAngle, 90.0f);

  // Coarser: the largest scale.
  VolumePtr coarse = Real(8, 8, 2, VolumeValues(128));
  SetScales(*coarse, 0.5f, 0.5f, 2.0f);
  // With false the common scale is 2, so x shrinks from 8 voxels of 0.5 to 4 / 2 = 2 voxels, while
  // z already fits and keeps its 2.
  coarse->AdjustSampling(false);
  EXPECT_EQ(coarse->nx, 2);
  EXPECT_EQ(coarse->nz, 2);
  EXPECT_FLOAT_EQ(coarse->scaleY, 2.0f);
}

TEST(Image3DResampling, AScaleThatIsNotANumberIsRefusedWithoutChange) {
  // fmin and fmax pass over a NaN, so the common scale alone looks sound.
  for (const bool depth : {true, false}) {
    VolumePtr vol = Real(4, 4, 4, VolumeValues(64));
    SetScales(*vol, 1.0f, std::nanf(""), 2.0f);
    ScriptedMessages().clear();
    if (depth)
      vol->AdjustSampling(true);
    else
      vol->Adjust2DSampling(true);
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u) << depth;
    EXPECT_EQ(vol->nx, 4);
    EXPECT_EQ(vol->ny, 4);
    EXPECT_EQ(vol->nz, 4);
    EXPECT_EQ(Floats(*vol->array), VolumeValues(64));
  }
}

TEST(Image3DResampling, InPlaneResamplingToSquarePixels) {
  VolumePtr vol = Real(100, 100, 2, VolumeValues(100 * 100 * 2));
  SetScales(*vol, 0.5f, 0.25f, 3.0f);
  // The smaller in-plane scale, 0.25, wins: x spans 100 * 0.5 = 50 units and needs 200 voxels. The
  // z scale of 3 takes no part.
  vol->Adjust2DSampling(true);
  EXPECT_EQ(vol->nx, 200);
  EXPECT_EQ(vol->ny, 100);
  EXPECT_EQ(vol->nz, 2);
  EXPECT_FLOAT_EQ(vol->scaleX, 0.25f);
  EXPECT_FLOAT_EQ(vol->scaleY, 0.25f);
  EXPECT_FLOAT_EQ(vol->scaleZ, 3.0f);
  // Even columns are the old ones, odd ones halfway to the next.
  const TArray3D& a = *vol->array;
  const std::vector<float> old = VolumeValues(100 * 100 * 2);
  // New x 10 lies at old x 5, so the old index is 1 * 10000 + 7 * 100 + 5 = 10705. New x 11 lies
  // at 5.5, the average of 10705 and 10706.
  EXPECT_FLOAT_EQ(a.data[At(a, 10, 7, 1)], old[size_t(1 * 10000 + 7 * 100 + 5)]);
  EXPECT_NEAR(a.data[At(a, 11, 7, 1)], 0.5 * (old[size_t(10000 + 705)] + old[size_t(10000 + 706)]), 1e-6);
  ExpectSectionInside(*vol);
}

TEST(Image3DResampling, ShearMakesTheAxesOrthogonal) {
  // Each row holds 1 at x 0. At 60 degrees with square pixels the shear is
  // -0.5 voxel per row: row y reads the old row at x - y / 2.
  const int nx = 8, ny = 4, nz = 1;
  std::vector<float> v(size_t(nx) * ny, 0.0f);
  for (int y = 0; y < ny; ++y) v[size_t(y) * nx] = 1.0f;
  VolumePtr vol = Real(nx, ny, nz, v);
  vol->angle = 60.0f;
  vol->AdjustAngle();
  EXPECT_FLOAT_EQ(vol->angle, 90.0f);
  // The row count stays 4 while the height shrinks to its perpendicular part, 4 * sin 60 = 3.46,
  // so the scale per row becomes 0.866.
  EXPECT_NEAR(vol->sizeY, 4.0 * std::sin(M_PI / 3), 1e-5);
  EXPECT_NEAR(vol->scaleY, std::sin(M_PI / 3), 1e-5);
  const TArray3D& a = *vol->array;
  EXPECT_FLOAT_EQ(a.data[At(a, 0, 0, 0)], 1.0f);
  // Row 1 reads old x -0.5 and 0.5 for x 0 and 1, which splits the single 1 into two halves. Row 2
  // shifts by a whole voxel, so the 1 arrives undivided at x 1.
  EXPECT_FLOAT_EQ(a.data[At(a, 0, 1, 0)], 0.5f);
  EXPECT_FLOAT_EQ(a.data[At(a, 1, 1, 0)], 0.5f);
  EXPECT_FLOAT_EQ(a.data[At(a, 1, 2, 0)], 1.0f);
  EXPECT_FLOAT_EQ(a.data[At(a, 0, 2, 0)], 0.0f);
  // Reads old x 5.5, between two zeros. In the same row x 1 reads -0.5 and gets half of the 1.
  EXPECT_FLOAT_EQ(a.data[At(a, 7, 3, 0)], 0.0f);
  EXPECT_FLOAT_EQ(a.data[At(a, 1, 3, 0)], 0.5f);
  // Within 0.005 of 90: nothing.
  VolumePtr square = Real(nx, ny, nz, v);
  square->angle = 90.004f;
  square->AdjustAngle();
  EXPECT_FLOAT_EQ(square->angle, 90.004f);
  EXPECT_EQ(Floats(*square->array), v);
}

TEST(Image3DResampling, RepeatFlipAndNegate) {
  const std::vector<float> v = VolumeValues(3 * 4 * 2);
  VolumePtr vol = Real(3, 4, 2, v);
  vol->Repeat(1, 1, 1);
  EXPECT_EQ(Floats(*vol->array), v);
  vol->Repeat(2, 1, 1);
  EXPECT_EQ(vol->nx, 6);
  EXPECT_FLOAT_EQ(vol->sizeX, 6.0f);
  EXPECT_FLOAT_EQ(vol->scaleX, 1.0f);
  // In the doubled width of 6, x 4 is x 1 of the second copy, so the value is old element 12 + 6 +
  // 1 = 19.
  EXPECT_FLOAT_EQ(vol->array->data[At(*vol->array, 4, 2, 1)], v[size_t(1 * 12 + 2 * 3 + 1)]);
  ExpectSectionInside(*vol);
  ScriptedMessages().clear();
  // A count of zero is refused with one message, and the width stays at the 6 left by the previous
  // call.
  vol->Repeat(0, 1, 1);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(vol->nx, 6);

  VolumePtr flip = Real(3, 4, 2, v);
  flip->angle = 70.0f;
  // Mirroring the rows turns the axis angle into 180 minus itself, 70 to 110. Row 0 then holds old
  // row 3 of the same section, and a second flip restores both angle and values.
  flip->FlipVertical();
  EXPECT_FLOAT_EQ(flip->angle, 110.0f);
  EXPECT_FLOAT_EQ(flip->array->data[At(*flip->array, 1, 0, 1)], v[size_t(12 + 3 * 3 + 1)]);
  flip->FlipVertical();
  EXPECT_FLOAT_EQ(flip->angle, 70.0f);
  EXPECT_EQ(Floats(*flip->array), v);

  const std::vector<float> c = {1, -2, -3, 4, 0, 5, 6, 0};
  VolumePtr complex(new TImage3D(2, 2, 1, c.data(), kComplexFloatData, 90.0f, false));
  complex->Negate();
  // Runs over all 8 floats, so real and imaginary parts are both checked. The zeros pass with
  // either sign, since -0 equals 0.
  for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(complex->array->data[i], -c[i]);
  ExpectSectionInside(*complex);
}

TEST(Image3DResampling, RoundTruncFactorial) {
  const std::vector<float> v = {2.5f, -2.5f, -2.7f, 3.6f, 0.0f, -2.0f, 1.0f, 4.4f};
  struct Case {
    // A pointer to member lets one loop run all three operations, each on a fresh volume so that
    // results don't build up.
    void (TImage3D::*op)();
    std::vector<float> expect;
  } cases[] = {
      {&TImage3D::round, {3, -3, -3, 4, 0, -2, 1, 4}},
      {&TImage3D::trunc, {2, -2, -2, 3, 0, -2, 1, 4}},
      {&TImage3D::factorial, {6, 0, 0, 24, 0, 0, 1, 24}},
  };
  for (const Case& c : cases) {
    VolumePtr vol = Real(2, 2, 2, v);
    (vol.get()->*c.op)();
    EXPECT_EQ(Floats(*vol->array), c.expect);
    // Complex volumes are left alone.
    VolumePtr complex(new TImage3D(2, 2, 1, v.data(), kComplexFloatData, 90.0f, false));
    (complex.get()->*c.op)();
    EXPECT_EQ(Floats(*complex->array), v);
  }
}

TEST(Image3DResampling, TestVolumeBalls) {
  VolumePtr vol(new TImage3D(64, 64, 64, kRealArray, 90.0f));
  vol->CreateTestVolume();
  const TArray3D& a = *vol->array;
  // Centres at x 16, 32, 48; y 8, 12, ..., 52; z 8, 16, ..., 48: 3 x 12 x 6 balls.
  for (int cx : {16, 32, 48})
    for (int cy = 8; cy <= 52; cy += 4)
      for (int cz = 8; cz <= 48; cz += 8) ASSERT_EQ(a.data[At(a, cx, cy, cz)], 1.0f) << cx << " " << cy << " " << cz;
  // The radius is 4 with the surface included: a voxel at distance 4 is set, one at distance 5 is
  // not.
  EXPECT_EQ(a.data[At(a, 16, 8, 12)], 1.0f);   // 4 from a centre along z
  EXPECT_EQ(a.data[At(a, 16, 8, 3)], 0.0f);    // 5
  EXPECT_EQ(a.data[At(a, 24, 8, 8)], 0.0f);    // between balls along x
  EXPECT_EQ(a.data[At(a, 8, 8, 8)], 0.0f);     // x 8 is no multiple of 16
  EXPECT_EQ(a.data[At(a, 20, 10, 8)], 0.0f);   // 4^2 + 2^2 > 16 from (16, 8, 8) and (16, 12, 8)
  // At depth 16 no ball is drawn at all, although z 8 is a centre in the deeper volume.
  VolumePtr thin(new TImage3D(64, 64, 16, kRealArray, 90.0f));
  thin->CreateTestVolume();
  for (int64_t i = 0; i < thin->array->voxelCount; ++i) ASSERT_EQ(thin->array->data[i], 0.0f);
}

TEST(Image3DResampling, RealSpaceFillPutsTheImageOnTheCentralSection) {
  VolumePtr vol(new TImage3D(64, 64, 64, kRealArray, 90.0f));
  TImage image(64, 64, nullptr, 90.0f, kFloatData);
  // Values start at 1 and differ for every pixel, so a zero voxel means untouched and a misplaced
  // pixel shows.
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) image.pixelArray->data[j * 64 + i] = float(1 + i + 100 * j);
  // The order is fixed: InitializeFill, any number of Fill calls, then EndFill, after which the
  // weights are gone.
  vol->InitializeFill();
  vol->Fill(&image, 0.0f, 0.0f);
  vol->EndFill();
  EXPECT_EQ(vol->fillWeights, nullptr);
  const TArray3D& a = *vol->array;
  // Image row j lands on y = 64 - j, so the centre row 32 stays put and row 1 goes to y 63. Row 0
  // would need y 64.
  for (int j = 1; j < 64; ++j)
    for (int i = 0; i < 64; i += 7) ASSERT_EQ(a.data[At(a, i, 64 - j, 32)], float(1 + i + 100 * j)) << i << " " << j;
  // Row 0 falls outside, and no other section is touched.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(a.data[At(a, i, 0, 32)], 0.0f);
  double others = 0;
  for (int z = 0; z < 64; ++z)
    if (z != 32)
      for (int y = 0; y < 64; ++y) others += std::fabs(a.data[At(a, 1, y, z)]);
  EXPECT_EQ(others, 0.0);
}

TEST(Image3DResampling, FillAveragesTheValuesOfAVoxel) {
  VolumePtr vol(new TImage3D(8, 8, 8, kRealArray, 90.0f));
  vol->array->data[0] = 7.0f;  // untouched voxels keep their value
  vol->InitializeFill();
  for (float value : {1.0f, 2.0f, 3.0f}) {
    TImage image(8, 8, nullptr, 90.0f, kFloatData);
    for (int i = 0; i < 64; ++i) image.pixelArray->data[i] = value;
    vol->Fill(&image, 0.0f, 0.0f);
  }
  vol->EndFill();
  const TArray3D& a = *vol->array;
  // The untilted images all land on section 4, so this voxel gets (1 + 2 + 3) / 3 = 2. Voxel 0
  // lies in section 0 and receives nothing, so it must not be divided by a zero weight.
  EXPECT_FLOAT_EQ(a.data[At(a, 3, 4, 4)], 2.0f);
  EXPECT_FLOAT_EQ(a.data[0], 7.0f);
}

TEST(Image3DResampling, TiltedFillTurnsThePlane) {
  // Tilted 90 degrees about the x axis (axis angle 0) the image plane becomes
  // the x-z plane through the centre.
  VolumePtr vol(new TImage3D(16, 16, 16, kRealArray, 90.0f));
  TImage image(16, 16, nullptr, 90.0f, kFloatData);
  for (int i = 0; i < 256; ++i) image.pixelArray->data[i] = 1.0f;
  vol->InitializeFill();
  vol->Fill(&image, 90.0f, 0.0f);
  vol->EndFill();
  const TArray3D& a = *vol->array;
  int hits = 0, onPlane = 0;
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (a.data[At(a, x, y, z)] != 0.0f) {
          ++hits;
          onPlane += y == 8;
        }
  // Row 0 of the image lands on z 16, outside.
  EXPECT_EQ(hits, 240);
  EXPECT_EQ(onPlane, 240);
}

TEST(Image3DResampling, FourierFillPutsFrequenciesOnTheirVoxels) {
  VolumePtr vol(new TImage3D(8, 8, 8, kComplexArray, 90.0f));
  TImage image(8, 8, nullptr, 90.0f, kComplexFloatData);
  image.realSpace = false;
  float* d = image.pixelArray->data;
  // The imaginary part is the negated real part, so swapped parts or a conjugated value would
  // show.
  for (int i = 0; i < 64; ++i) d[2 * i] = float(i), d[2 * i + 1] = -float(i);
  vol->InitializeFill();
  vol->Fill(&image, 0.0f, 0.0f);
  // Checked before EndFill: the Fill call itself has already marked the volume as reciprocal.
  EXPECT_FALSE(vol->isRealSpace);
  EXPECT_EQ(vol->array->storageMode, kReciprocalSpaceStorage);
  vol->EndFill();
  const TArray3D& a = *vol->array;
  // Frequency (kx, ky) at voxel (kx, ky, 0), negative indices wrapped; the
  // image's element (i, j) is its frequency (i or i - 8, j or j - 8).
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      // Element 5 is frequency -3, which wraps to voxel 5, so image and volume indices agree over
      // the whole plane.
      const int64_t at = At(a, i, j, 0);
      // kx = 4 (i = 4) and ky = 4 stay inside (-4 < k <= 4).
      EXPECT_EQ(a.data[2 * at], float(i + 8 * j)) << i << " " << j;
      EXPECT_EQ(a.data[2 * at + 1], -float(i + 8 * j));
    }
  EXPECT_EQ(a.data[2 * At(a, 1, 1, 1)], 0.0f);
}

TEST(Image3DResampling, FillAndEndFillWithoutInitializeAreRefused) {
  VolumePtr vol(new TImage3D(8, 8, 8, kRealArray, 90.0f));
  TImage image(8, 8, nullptr, 90.0f, kFloatData);
  for (int i = 0; i < 64; ++i) image.pixelArray->data[i] = 5.0f;
  ScriptedMessages().clear();
  vol->Fill(&image, 0.0f, 0.0f);
  vol->EndFill();
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
  for (int64_t i = 0; i < vol->array->voxelCount; ++i) ASSERT_EQ(vol->array->data[i], 0.0f);
  // A resampling between the start and the end drops the fill.
  vol->InitializeFill();
  // The smallest scale is 1, so the depth grows from 8 to 16 while x and y stay 8. The image still
  // matches in plane, so the refusal below comes from the dropped fill.
  SetScales(*vol, 1, 1, 2);
  vol->AdjustSampling(true);
  ScriptedMessages().clear();
  vol->Fill(&image, 0.0f, 0.0f);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(Image3DResampling, ShallowerVolumeKeepsTheSectionInside) {
  VolumePtr vol = Real(4, 4, 16, VolumeValues(256));
  vol->SetCurrentPosition(15);
  SetScales(*vol, 1, 1, 0.25f);
  // 16 sections of 0.25 span 4 units and become 4 sections. Section 15 no longer exists, and the
  // view must end on the last new one, 3.
  ASSERT_TRUE(vol->AdjustSampling(1.0f));
  EXPECT_EQ(vol->nz, 4);
  ExpectSectionInside(*vol);
  EXPECT_EQ(vol->currentSection, 3);
}
