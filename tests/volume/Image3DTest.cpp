// 3D images: sections that borrow the voxels, stepping, transforms and their
// calibration, sub-volumes, and ownership by the window that shows a section.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"
#include "image/ImageScreen.h"
#include "imagewindow/ImageWindows.h"
#include "volume/TImage3D.h"

namespace {

using VolumePtr = std::unique_ptr<TImage3D>;

// Element i is i / 2 - 3, for example 0.5 at i = 7. These values are exact in float and differ
// from voxel to voxel, so EXPECT_EQ can be used and a wrong offset shows.
std::vector<float> Ramp(int n) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = float(i) * 0.5f - 3.0f;
  return v;
}

// Calls the handler directly with a local event, so stepping needs no event loop, focus or visible
// window. Whether the key was taken is not passed on.
void Press(TImage* image, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  image->keyPressEvent(&e);
}

}  // namespace

TEST(Image3D, RawVoxelsShowSectionZeroWithoutCopy) {
  const int nx = 5, ny = 4, nz = 3;
  const std::vector<float> v = Ramp(nx * ny * nz);
  VolumePtr vol(new TImage3D(nx, ny, nz, v.data(), kFloatData, 90.0f, false));
  ASSERT_NE(vol->sectionImage, nullptr);
  TSectionImage* s = vol->sectionImage;
  EXPECT_EQ(s->GetObjectType(), FourCC("sect"));
  EXPECT_EQ(vol->GetObjectType(), FourCC("img3"));
  EXPECT_EQ(s->volumeOwner, static_cast<TImageVolumeOwner*>(vol.get()));
  EXPECT_EQ(s->pixelArray->width, nx);
  EXPECT_EQ(s->pixelArray->height, ny);
  // The section's pixels are the volume's memory, not a copy.
  EXPECT_EQ(s->pixelArray->data, vol->array->data);
  for (int i = 0; i < nx * ny; ++i) EXPECT_EQ(s->pixelArray->data[i], v[size_t(i)]);
  // A voxel written into the volume shows in the section after ResetData.
  vol->array->data[7] = 123.0f;
  vol->ResetData();
  // Goes through sectionImage again rather than s, so the check does not depend on ResetData
  // keeping the same section object.
  EXPECT_EQ(vol->sectionImage->pixelArray->data[7], 123.0f);
}

TEST(Image3D, RawVoxelKindsAndColumnOrder) {
  // 2 x 3 x 1: row order element i is (i % 2, i / 2); column order element
  // x * 3 + y is (x, y).
  const int8_t i8[] = {-128, -1, 0, 1, 2, 127};
  const uint16_t u16[] = {0, 1, 2, 3, 4, 65535};
  const double f64[] = {0.1, -2.5, 3.0, 1e10, -0.0, 7.25};
  struct Case {
    const void* data;
    ImageDataType type;
    bool columnMajor;
    std::vector<float> expect;  // voxel (x, y) at y * 2 + x
  };
  // In column order voxel (1, 0) is element 1 * 3 + 0 = 3, so 1 comes second in the expected list;
  // (0, 1) is element 1, so -1 comes third. The last case pins a kind that is expected to give a
  // volume of zeros, although its pointer leads to real values.
  const Case cases[] = {
      {i8, kInt8Data, false, {-128, -1, 0, 1, 2, 127}},
      {i8, kInt8Data, true, {-128, 1, -1, 2, 0, 127}},
      {u16, kUInt16Data, false, {0, 1, 2, 3, 4, 65535}},
      {f64, kDoubleData, false, {0.1f, -2.5f, 3.0f, 1e10f, -0.0f, 7.25f}},
      {f64, kRGBPixelData, false, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VolumePtr vol(new TImage3D(2, 3, 1, c.data, c.type, 90.0f, c.columnMajor));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vol->array->data[i], c.expect[size_t(i)]) << c.type << " " << i;
  }
  // Complex doubles in column order: pairs move whole.
  const double cd[] = {1, 10, 2, 20, 3, 30, 4, 40};  // 2 x 2, (x, y) at x * 2 + y
  // Here (1, 0) is pair 2 of the input, floats 4 and 5, so 3 and 30 must land in floats 2 and 3.
  // Moving single floats would part real from imaginary values.
  VolumePtr vol(new TImage3D(2, 2, 1, cd, kComplexDoubleData, 90.0f, true));
  EXPECT_TRUE(vol->isComplex);
  const float expect[] = {1, 10, 3, 30, 2, 20, 4, 40};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(vol->array->data[i], expect[i]);
}

TEST(Image3D, NullVoxelsHaveNoSectionUntilFirstNeeded) {
  VolumePtr vol(new TImage3D(6, 4, 3, nullptr, kFloatData, 90.0f, false));
  EXPECT_EQ(vol->sectionImage, nullptr);
  // Set before the section exists: SectionImage() must take the calibration over when it builds
  // the section, giving sizes 6 * 0.25 = 1.5 and 4 * 0.5 = 2.
  vol->scaleX = 0.25f;
  vol->scaleY = 0.5f;
  TSectionImage* s = vol->SectionImage();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(vol->currentSection, 0);
  EXPECT_EQ(s->pixelArray->data, vol->array->data);
  EXPECT_FLOAT_EQ(s->sizeX, 1.5f);
  EXPECT_FLOAT_EQ(s->sizeY, 2.0f);
}

TEST(Image3D, ArrowKeysStepAndWrap) {
  const int nx = 3, ny = 2, nz = 4;
  const std::vector<float> v = Ramp(nx * ny * nz);
  VolumePtr vol(new TImage3D(nx, ny, nz, v.data(), kFloatData, 90.0f, false));
  struct Step {
    int key;
    int expect;
  };
  // Each step starts where the one before it ended. Up and Right go forward, Down and Left back;
  // the fourth step wraps from 3 to 0 and the fifth from 0 to 3.
  const Step steps[] = {{Qt::Key_Up, 1},   {Qt::Key_Right, 2}, {Qt::Key_Up, 3}, {Qt::Key_Up, 0},
                        {Qt::Key_Down, 3}, {Qt::Key_Left, 2},  {Qt::Key_Left, 1}, {Qt::Key_Down, 0}};
  for (const Step& st : steps) {
    Press(vol->sectionImage, st.key);
    EXPECT_EQ(vol->currentSection, st.expect);
    EXPECT_EQ(vol->CurrentPosition(), st.expect);
    TSectionImage* s = vol->sectionImage;
    // A section covers nx * ny = 6 floats of the volume: section 3 starts at float 18, where Ramp
    // holds 6.
    EXPECT_EQ(s->pixelArray->data, vol->array->data + st.expect * nx * ny);
    EXPECT_EQ(s->pixelArray->data[0], v[size_t(st.expect * nx * ny)]);
  }
  // Unlike the keys, a position given directly is clamped: 99 becomes 3 and -5 becomes 0.
  vol->ShowPosition(99);
  EXPECT_EQ(vol->currentSection, nz - 1);
  vol->ShowPosition(-5);
  EXPECT_EQ(vol->currentSection, 0);
  EXPECT_EQ(vol->Depth(), nz);
}

TEST(Image3D, ClosingTheWindowDeletesTheVolumeOnce) {
  InstallImageWindows();
  const std::vector<float> v = Ramp(8 * 8 * 3);
  // A plain pointer, because the window takes the volume over; a VolumePtr would delete it a
  // second time at the end of the test.
  auto* vol = new TImage3D(8, 8, 3, v.data(), kFloatData, 90.0f, false);
  QWidget* window = vol->Display(nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(vol->sectionImage->window, window);
  vol->ShowPosition(2);
  // The window owns the pair: deleting it deletes the volume and its section
  // once (ASan reports a double free or a leak).
  delete window;
}

TEST(Image3D, SectionRefusesKindAndSizeChangesVoxelsIntact) {
  const int nx = 8, ny = 8, nz = 2;
  const std::vector<float> v = Ramp(nx * ny * nz);
  VolumePtr vol(new TImage3D(nx, ny, nz, v.data(), kFloatData, 90.0f, false));
  ScriptedMessages().captured.clear();
  TSectionImage* s = vol->sectionImage;
  const float unitScale = s->scaleX;
  EXPECT_FALSE(s->ForwardTransform());
  EXPECT_TRUE(s->realSpace);
  EXPECT_EQ(s->scaleX, unitScale);
  EXPECT_FALSE(s->pixelArray->complex);
  EXPECT_FALSE(s->pixelArray->ReSize(4, 4));
  // The outcome of these two calls is judged by the array itself. The section points into the
  // volume, so another size or kind would no longer match the nx * ny floats it borrows.
  s->pixelArray->MakeComplex();
  s->pixelArray->Repeat(2, 1);
  EXPECT_FALSE(s->pixelArray->complex);
  EXPECT_EQ(s->pixelArray->width, nx);
  EXPECT_EQ(s->pixelArray->data, vol->array->data);
  EXPECT_FALSE(ScriptedMessages().messages().empty());
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(vol->array->data[i], v[i]) << i;
  // A same-size change in place is allowed and lands in the voxels.
  s->pixelArray->WeightedSmooth();
  EXPECT_EQ(s->pixelArray->data, vol->array->data);
  // Starts at float 64, the first of section 1: smoothing section 0 must not reach beyond its own
  // voxels.
  for (size_t i = size_t(nx * ny); i < v.size(); ++i) ASSERT_EQ(vol->array->data[i], v[i]) << i;
}

TEST(Image3D, FourierCalibration) {
  // 128 voxels at 0.5 nm: 1 / (128 x 0.5) = 0.015625 per nm.
  struct Case {
    float startAngle, transformedAngle;
  };
  // The transform is expected to turn the angle into 180 degrees minus itself: 90 stays 90 and 60
  // becomes 120. IFFT has to bring the starting angle back.
  for (const Case c : {Case{90.0f, 90.0f}, Case{60.0f, 120.0f}}) {
    // Voxel values play no part here, only the calibration. Different sizes give each axis its own
    // reciprocal step: 1 / (16 x 0.5) = 0.125 in y and 1 / (8 x 0.5) = 0.25 in z.
    VolumePtr vol(new TImage3D(128, 16, 8, kRealArray, c.startAngle));
    vol->unitKind = kImageNanometre;
    vol->scaleX = vol->scaleY = vol->scaleZ = 0.5f;
    vol->FFT();
    EXPECT_EQ(vol->unitKind, kImageReciprocalNanometre);
    EXPECT_FLOAT_EQ(vol->scaleX, 0.015625f);
    EXPECT_FLOAT_EQ(vol->scaleY, 0.125f);
    EXPECT_FLOAT_EQ(vol->scaleZ, 0.25f);
    EXPECT_FLOAT_EQ(vol->sizeX, 2.0f);
    EXPECT_FALSE(vol->isRealSpace);
    EXPECT_TRUE(vol->isComplex);
    EXPECT_FLOAT_EQ(vol->angle, c.transformedAngle);
    EXPECT_STREQ(vol->unitString, "1/nm");
    TSectionImage* s = vol->SectionImage();
    EXPECT_FALSE(s->realSpace);
    EXPECT_EQ(s->unitKind, kImageReciprocalNanometre);
    vol->IFFT(false);
    EXPECT_EQ(vol->unitKind, kImageNanometre);
    EXPECT_FLOAT_EQ(vol->scaleX, 0.5f);
    EXPECT_FLOAT_EQ(vol->angle, c.startAngle);
  }
}

TEST(Image3D, SectionTransformsTransformXAndY) {
  // Per-section 2D transforms: x and y turn reciprocal as a single image's do,
  // z keeps its calibration; the spectrum equals numpy's fft2 per section, on
  // the power-of-two and the general path.
  for (int n : {128, 100}) {
    const int nz = 2;
    const std::vector<float> v = VolumeValues(size_t(n * n * nz), 77u);
    VolumePtr vol(new TImage3D(n, n, nz, v.data(), kFloatData, 90.0f, false));
    vol->unitKind = kImageNanometre;
    vol->scaleX = vol->scaleY = 0.5f;
    vol->scaleZ = 2.0f;
    vol->FFT2();
    EXPECT_EQ(vol->unitKind, kImageReciprocalNanometre);
    EXPECT_FLOAT_EQ(vol->scaleX, 1.0f / (0.5f * float(n)));
    EXPECT_FLOAT_EQ(vol->scaleZ, 2.0f);
    EXPECT_FALSE(vol->isRealSpace);
    EXPECT_TRUE(vol->isComplex);
    EXPECT_FALSE(vol->SectionImage()->realSpace);
    if (PythonHas("numpy")) {
      QString log;
      // numpy puts the slowest axis first, so the shape is (nz, n, n) and fft2 works on y and x.
      // Viewing complex64 as float32 gives real and imaginary parts in turn, the layout of the
      // volume's array.
      const std::vector<float> expect = PythonFloats(
          v, QStringLiteral("a = np.fromfile(inp, np.float32).reshape(%1, %2, %2)\n"
                            "np.ascontiguousarray(np.fft.fft2(a)).astype(np.complex64).view(np.float32).tofile(out)\n")
                 .arg(nz)
                 .arg(n),
          &log);
      // An empty result from a failed script would otherwise make the loop below compare nothing
      // and pass.
      ASSERT_EQ(expect.size(), size_t(vol->array->FloatCount())) << log.toStdString();
      double worst = 0;
      for (size_t i = 0; i < expect.size(); ++i) worst = std::max(worst, double(std::fabs(expect[i] - vol->array->data[i])));
      EXPECT_LT(worst, 1e-3) << n;
    }
    vol->IFFT2(false);
    EXPECT_EQ(vol->unitKind, kImageNanometre);
    EXPECT_FLOAT_EQ(vol->scaleX, 0.5f);
    EXPECT_TRUE(vol->isRealSpace);
    for (size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(vol->array->data[i], v[i], 1e-5) << n << " " << i;
  }
}

TEST(Image3D, SubVolumes) {
  VolumePtr src(new TImage3D(64, 64, 16, kRealArray, 60.0f));
  // Each voxel holds its own index, so one value tells where it came from. The largest, 65535, is
  // exact in float.
  for (int64_t i = 0; i < src->array->voxelCount; ++i) src->array->data[i] = float(i);
  src->scaleX = src->scaleY = src->scaleZ = 0.5f;
  src->sizeX = src->sizeY = 32.0f;
  src->sizeZ = 8.0f;
  // Low corner first, then the corner just past the end: 42 - 10 = 32 voxels in x. Voxel (3, 4, 5)
  // of the part is therefore (13, 24, 5) of the source.
  Volume box{10, 20, 0, 42, 52, 16};
  VolumePtr part(new TImage3D(src.get(), &box));
  EXPECT_EQ(part->nx, 32);
  EXPECT_EQ(part->ny, 32);
  EXPECT_EQ(part->nz, 16);
  EXPECT_FLOAT_EQ(part->sizeX, 16.0f);
  EXPECT_FLOAT_EQ(part->sizeY, 16.0f);
  EXPECT_FLOAT_EQ(part->sizeZ, 8.0f);
  EXPECT_FLOAT_EQ(part->angle, 90.0f);
  EXPECT_TRUE(part->name.isEmpty());
  EXPECT_EQ(part->array->data[At(*part->array, 3, 4, 5)], float(At(*src->array, 13, 24, 5)));

  // Fourier order: frequencies -8..7 of a 64-cube stored at 0..7 and 8..15.
  VolumePtr f(new TImage3D(64, 64, 64, kRealArray, 90.0f));
  // Marks the voxels as being in Fourier order, so the sub-volume has to be picked by frequency
  // rather than copied as one block.
  f->array->storageMode = kReciprocalSpaceStorage;
  // Frequencies lie between -32 and 31, so the factors 100 and 10000 keep the three apart and each
  // value names one triple.
  auto code = [](int kx, int ky, int kz) { return float(kx + 100 * ky + 10000 * kz); };
  // For n = 64, index 31 is frequency 31, 32 is -32 and 63 is -1.
  auto signedOf = [](int i, int n) { return i < n / 2 ? i : i - n; };
  for (int z = 0; z < 64; ++z)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        f->array->data[At(*f->array, x, y, z)] = code(signedOf(x, 64), signedOf(y, 64), signedOf(z, 64));
  // The box counts with frequency zero in the middle, at index 32: 24 stands for -8 and 39 for 7.
  Volume fbox{24, 24, 24, 40, 40, 40};
  VolumePtr g(new TImage3D(f.get(), &fbox));
  ASSERT_EQ(g->nx, 16);
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(g->array->data[At(*g->array, x, y, z)], code(signedOf(x, 16), signedOf(y, 16), signedOf(z, 16)));

  // A box outside the source: a message, no array, no section.
  ScriptedMessages().captured.clear();
  Volume outside{60, 0, 0, 70, 4, 4};
  VolumePtr bad(new TImage3D(src.get(), &outside));
  // A constructor returns nothing, so the null array is how a caller can tell that the box was
  // refused.
  EXPECT_EQ(bad->array, nullptr);
  EXPECT_EQ(bad->sectionImage, nullptr);
  EXPECT_FALSE(ScriptedMessages().messages().empty());
}
