// Turning a 3D array about its axes: the matrices, the sizes of the turned box, exact
// quarter and half turns, scipy.ndimage.rotate as the reference of the trilinear
// resampling, and the forward mapping of frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/volume/VolumeTestSupport.h"
#include "volume/TArray3D.h"
#include "volume/VolumeRotation.h"

namespace {

std::unique_ptr<TArray3D> Turned(const TArray3D& a, TypeRotAxis axis, float angle, float* sizes = nullptr) {
  float own[3] = {1, 1, 1};
  return std::unique_ptr<TArray3D>(RotatedArray(a, axis, angle, sizes ? sizes : own));
}

}  // namespace

TEST(Array3DRotation, MatricesAtExactAndGeneralAngles) {
  TMatrix m;
  RotateXAxisMatrix(90, m);
  EXPECT_EQ(m(1, 1), 0.0);
  EXPECT_EQ(m(1, 2), 1.0);
  EXPECT_EQ(m(2, 1), -1.0);
  EXPECT_EQ(m(2, 2), 0.0);
  EXPECT_EQ(m(0, 0), 1.0);
  EXPECT_EQ(m(3, 3), 0.0);  // only the 3 x 3 block is set
  RotateZAxisMatrix(-90, m);
  EXPECT_EQ(m(0, 1), -1.0);
  EXPECT_EQ(m(1, 0), 1.0);
  EXPECT_EQ(m(0, 0), 0.0);
  RotateYAxisMatrix(180, m);
  EXPECT_EQ(m(0, 0), -1.0);
  EXPECT_EQ(m(2, 2), -1.0);
  EXPECT_EQ(m(0, 2), 0.0);
  EXPECT_EQ(m(2, 0), 0.0);
  // x and y in single precision, z in double.
  RotateYAxisMatrix(30, m);
  EXPECT_EQ(m(0, 0), static_cast<double>(std::cos(30.0f * static_cast<float>(M_PI) / 180.0f)));
  EXPECT_NEAR(m(2, 0), 0.5, 1e-7);
  EXPECT_EQ(m(0, 2), -m(2, 0));
  RotateZAxisMatrix(30, m);
  EXPECT_NEAR(m(0, 1), 0.5, 1e-15);
  EXPECT_NEAR(m(0, 0), std::sqrt(3.0) / 2, 1e-15);
  // +y goes towards -z under x, +z towards -x under y, +x towards -y under z.
  TMatrix x, y, z;
  RotateXAxisMatrix(90, x);
  RotateYAxisMatrix(90, y);
  RotateZAxisMatrix(90, z);
  const TVector ey = x * TVector(0, 1, 0), ez = y * TVector(0, 0, 1), ex = z * TVector(1, 0, 0);
  EXPECT_EQ(ey.z, -1.0);
  EXPECT_EQ(ez.x, -1.0);
  EXPECT_EQ(ex.y, -1.0);
}

// The turned axes grow to the bounding box of the turned section for every angle;
// past 90 degrees the signed sine and cosine would shrink it to nothing.
TEST(Array3DRotation, SizesAreTheBoundingBoxForEveryAngle) {
  struct Case { TypeRotAxis axis; float angle; int nx, ny, nz; };
  const Case cases[] = {
      {kRotXAxis, 45, 100, 141, 141},  {kRotXAxis, 135, 100, 141, 141}, {kRotXAxis, -45, 100, 141, 141},
      {kRotXAxis, 225, 100, 141, 141}, {kRotXAxis, 180, 100, 100, 100}, {kRotXAxis, 90, 100, 100, 100},
      {kRotXAxis, 270, 100, 100, 100}, {kRotXAxis, 360, 100, 100, 100}, {kRotYAxis, 45, 141, 100, 141},
      {kRotZAxis, 45, 141, 141, 100},  {kRotZAxis, -180, 100, 100, 100},
  };
  TArray3D a(100, 100, 100);
  a = 1.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " angle " << c.angle);
    auto t = Turned(a, c.axis, c.angle);
    EXPECT_EQ(t->nx, c.nx);
    EXPECT_EQ(t->ny, c.ny);
    EXPECT_EQ(t->nz, c.nz);
  }
  // 45 degrees: the corners of the new sections lie outside the old volume.
  auto t = Turned(a, kRotXAxis, 45);
  EXPECT_EQ(t->data[At(*t, 50, 0, 0)], 0.0f);
  EXPECT_EQ(t->data[At(*t, 50, 140, 140)], 0.0f);
  EXPECT_EQ(t->data[At(*t, 50, 70, 70)], 1.0f);
}

TEST(Array3DRotation, CalibratedSizesFollowTheTurnedBox) {
  float sizes[3] = {10, 20, 30};
  TArray3D a(4, 5, 6);
  Turned(a, kRotYAxis, 30, sizes);
  const float c = std::cos(30.0f * static_cast<float>(M_PI) / 180.0f), s = std::sin(30.0f * static_cast<float>(M_PI) / 180.0f);
  EXPECT_FLOAT_EQ(sizes[0], 10 * c + 30 * s);
  EXPECT_FLOAT_EQ(sizes[1], 20);
  EXPECT_FLOAT_EQ(sizes[2], 10 * s + 30 * c);
  float turned[3] = {10, 20, 30};
  Turned(a, kRotZAxis, 90, turned);
  EXPECT_FLOAT_EQ(turned[0], 20);
  EXPECT_FLOAT_EQ(turned[1], 10);
  float back[3] = {10, 20, 30};
  Turned(a, kRotXAxis, 135, back);  // the box, not a negative length
  EXPECT_FLOAT_EQ(back[1], (20 + 30) * std::sqrt(0.5f));
  EXPECT_GT(back[2], 0.0f);
}

TEST(Array3DRotation, ZeroAndHalfAndQuarterTurnsMoveVoxelsExactly) {
  const int nx = 4, ny = 2, nz = 3;
  const auto values = VolumeValues(nx * ny * nz);
  TArray3D a(nx, ny, nz, kRealArray, values.data());
  auto same = Turned(a, kRotYAxis, 0);
  EXPECT_EQ(Floats(*same), values);

  // About z by 90: new (x', y', z) = old (3 - y', x', z) on a 2 x 4 x 3 volume.
  auto q = Turned(a, kRotZAxis, 90);
  ASSERT_EQ(q->nx, 2);
  ASSERT_EQ(q->ny, 4);
  ASSERT_EQ(q->nz, 3);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(q->data[At(*q, x, y, z)], values[(3 - y) + nx * (x + ny * z)]);

  // About x by 180: new (x, y, z) = old (x, ny - 1 - y, nz - 1 - z), sizes kept.
  auto h = Turned(a, kRotXAxis, 180);
  ASSERT_EQ(h->ny, ny);
  ASSERT_EQ(h->nz, nz);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) EXPECT_EQ(h->data[At(*h, x, y, z)], values[x + nx * ((ny - 1 - y) + ny * (nz - 1 - z))]);

  // The centre of an odd volume stays the centre.
  const auto odd = VolumeValues(125, 3);
  TArray3D b(5, 5, 5, kRealArray, odd.data());
  auto d = Turned(b, kRotXAxis, 45);
  ASSERT_EQ(d->ny, 7);
  ASSERT_EQ(d->nz, 7);
  EXPECT_EQ(d->data[At(*d, 2, 3, 3)], odd[2 + 5 * (2 + 5 * 2)]);

  // Complex voxels turn with both parts.
  TArray3D c(nx, ny, nz, kComplexArray);
  for (int i = 0; i < nx * ny * nz; ++i) c.data[2 * i] = values[i], c.data[2 * i + 1] = -2 * values[i];
  auto cq = Turned(c, kRotZAxis, 90);
  ASSERT_TRUE(cq->isComplex);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(cq->data[2 * i], q->data[i]);
    EXPECT_EQ(cq->data[2 * i + 1], -2 * q->data[i]);
  }
}

// scipy.ndimage.rotate(order=1, reshape=True) samples the same positions: about x it
// turns the (z, y) plane by the same angle, about y the (z, x) plane by the opposite
// one, about z the (y, x) plane by the same one. Voxels whose interpolation reaches
// outside the old volume (NaN with cval=NaN) follow each side's edge rule and are
// left out.
TEST(Array3DRotation, TrilinearResamplingEqualsScipyRotate) {
  if (!PythonHas("numpy, scipy.ndimage")) GTEST_SKIP() << "no scipy";
  const int nx = 20, ny = 16, nz = 12;
  const auto values = VolumeValues(nx * ny * nz, 8);
  TArray3D a(nx, ny, nz, kRealArray, values.data());
  struct Case { TypeRotAxis axis; float angle; const char* scipyAngle; const char* axes; };
  for (const Case c : {Case{kRotXAxis, 30, "30", "(0, 1)"}, Case{kRotYAxis, 30, "-30", "(0, 2)"},
                       Case{kRotZAxis, 30, "30", "(1, 2)"}, Case{kRotZAxis, 123, "123", "(1, 2)"},
                       Case{kRotXAxis, -70, "-70", "(0, 1)"}}) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " angle " << c.angle);
    auto t = Turned(a, c.axis, c.angle);
    const QString script = QString(
        "import scipy.ndimage as nd\n"
        "a = np.fromfile(inp, np.float32).reshape(%1, %2, %3).astype(np.float64)\n"
        "r = nd.rotate(a, %4, axes=%5, reshape=True, order=1, mode='constant', cval=np.nan)\n"
        "np.concatenate([np.array(r.shape, np.float64), r.ravel()]).astype(np.float32).tofile(out)\n")
        .arg(nz).arg(ny).arg(nx).arg(c.scipyAngle).arg(c.axes);
    QString log;
    const auto r = PythonFloats(values, script, &log);
    ASSERT_GE(r.size(), 3u) << log.toStdString();
    ASSERT_EQ(static_cast<int>(r[0]), t->nz);
    ASSERT_EQ(static_cast<int>(r[1]), t->ny);
    ASSERT_EQ(static_cast<int>(r[2]), t->nx);
    ASSERT_EQ(r.size(), 3u + t->voxelCount);
    int64_t compared = 0;
    for (int64_t i = 0; i < t->voxelCount; ++i) {
      const float reference = r[3 + i];
      if (std::isnan(reference)) continue;
      ++compared;
      ASSERT_NEAR(t->data[i], reference, 2e-5) << "voxel " << i;
    }
    EXPECT_GT(compared, t->voxelCount / 3);
  }
}

// Frequencies in reciprocal-space storage go to the nearest voxel of M f and keep
// that storage order.
TEST(Array3DRotation, FrequenciesMoveForwardAndKeepReciprocalStorage) {
  TArray3D a(8, 8, 4, kComplexArray);
  a.storageMode = kReciprocalSpaceStorage;
  auto put = [&](int x, int y, int z, float re, float im) {
    const int64_t i = At(a, x, y, z);
    a.data[2 * i] = re, a.data[2 * i + 1] = im;
  };
  put(0, 0, 0, 5, 0);    // frequency zero stays
  put(1, 0, 0, 1, 2);    // (1, 0, 0) -> (0, -1, 0): y = 7
  put(0, 2, 1, 3, -1);   // (0, 2, 1) -> (2, 0, 1)
  put(7, 0, 0, -4, 4);   // (-1, 0, 0) -> (0, 1, 0)
  auto t = Turned(a, kRotZAxis, 90);
  EXPECT_EQ(t->storageMode, kReciprocalSpaceStorage);
  EXPECT_TRUE(t->isComplex);
  auto voxel = [&](int x, int y, int z) {
    const int64_t i = At(*t, x, y, z);
    return std::make_pair(t->data[2 * i], t->data[2 * i + 1]);
  };
  EXPECT_EQ(voxel(0, 0, 0), std::make_pair(5.0f, 0.0f));
  EXPECT_EQ(voxel(0, 7, 0), std::make_pair(1.0f, 2.0f));
  EXPECT_EQ(voxel(2, 0, 1), std::make_pair(3.0f, -1.0f));
  EXPECT_EQ(voxel(0, 1, 0), std::make_pair(-4.0f, 4.0f));
  int filled = 0;
  for (int64_t i = 0; i < t->voxelCount; ++i) filled += t->data[2 * i] != 0 || t->data[2 * i + 1] != 0;
  EXPECT_EQ(filled, 4);  // nothing else reached
}
