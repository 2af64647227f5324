// The 3D array: construction, storage orders, voxel access, tiling, transforms
// (against numpy.fft) and statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "tests/common/TestSupport.h"
#include "tests/volume/VolumeTestSupport.h"
#include "volume/TArray3D.h"

namespace {

// Largest |a - b| over the floats, relative to the largest |b|.
double RelativeError(const std::vector<float>& a, const std::vector<float>& b) {
  // The tiny starting scale keeps the division defined when every reference value is zero. The
  // loop stops at the shorter vector, so a length mismatch goes unnoticed here and callers have to
  // compare sizes themselves.
  double diff = 0.0, scale = 1e-30;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    diff = std::max(diff, std::fabs(static_cast<double>(a[i]) - b[i]));
    scale = std::max(scale, std::fabs(static_cast<double>(b[i])));
  }
  return diff / scale;
}

// numpy's (i)fftn of an nz x ny x nx array given as floats (interleaved when complex),
// answered as interleaved complex64.
std::vector<float> NumpyTransform(const std::vector<float>& values, int nx, int ny, int nz, bool complex,
                                  const char* function) {
  // The complex view pairs neighbouring floats, so 2n floats become n values and the reshape below
  // gets exactly nz * ny * nx elements in both cases.
  const QString load = complex ? "a = np.fromfile(inp, np.float32).view(np.complex64)"
                               : "a = np.fromfile(inp, np.float32)";
  // numpy's last axis runs fastest, so the shape is given as (nz, ny, nx) to match x + nx * (y +
  // ny * z). The transform runs in double precision and is narrowed at the end, which keeps the
  // reference's own rounding small.
  const QString script = load + QString(".reshape(%1, %2, %3)\n").arg(nz).arg(ny).arg(nx) +
                         QString("np.fft.%1(a.astype(np.complex128)).astype(np.complex64).tofile(out)\n").arg(function);
  QString log;
  auto result = PythonFloats(values, script, &log);
  // EXPECT rather than ASSERT, because gtest's ASSERT needs a void function. An empty result would
  // give a relative error of 0, so this line is what reports a failed script.
  EXPECT_FALSE(result.empty()) << log.toStdString();
  return result;
}

}  // namespace

// ---- model and construction ----------------------------------------------------------------

TEST(Array3D, ConstructionCopiesOrClearsAndCountsIn64Bits) {
  static_assert(std::is_same<decltype(TArray3D::voxelCount), int64_t>::value, "64-bit voxel counts");
  // Sixty complex voxels take 120 floats, real and imaginary parts interleaved.
  const auto values = VolumeValues(2 * 3 * 4 * 5);
  TArray3D complex(3, 4, 5, kComplexArray, values.data());
  EXPECT_TRUE(complex.isComplex);
  EXPECT_EQ(complex.voxelCount, 60);
  EXPECT_EQ(complex.storageMode, kRealSpaceStorage);
  EXPECT_EQ(Floats(complex), values);

  TArray3D zero(4, 3, 2);
  EXPECT_FALSE(zero.isComplex);
  EXPECT_EQ(Floats(zero), std::vector<float>(24, 0.0f));

  // Setting the field by hand only relabels the array, no voxel moves. The copy below therefore
  // has to carry a mode that differs from the constructor's default, with the floats in the same
  // order.
  complex.storageMode = kReciprocalSpaceStorage;
  TArray3D copy(&complex);
  EXPECT_EQ(copy.nx, 3);
  EXPECT_EQ(copy.ny, 4);
  EXPECT_EQ(copy.nz, 5);
  EXPECT_TRUE(copy.isComplex);
  EXPECT_EQ(copy.storageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(Floats(copy), values);
  // Different buffers: the copy stays valid when its source is changed or destroyed.
  EXPECT_NE(copy.data, complex.data);
}

TEST(Array3D, TwoRealPartsMakeOneComplexArray) {
  const auto re = VolumeValues(12, 1), im = VolumeValues(12, 2);
  TArray3D a(2, 3, 2, kRealArray, re.data()), b(2, 3, 2, kRealArray, im.data());
  // Only the first part gets the reciprocal mode, so the result shows which of the two parts the
  // mode is taken from.
  a.storageMode = kReciprocalSpaceStorage;
  TArray3D c(&a, &b);
  ASSERT_TRUE(c.isComplex);
  EXPECT_EQ(c.storageMode, kReciprocalSpaceStorage);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(c.data[2 * i], re[i]);
    EXPECT_EQ(c.data[2 * i + 1], im[i]);
  }
  // A smaller second part would be read past its end: refused.
  TArray3D small(2, 2, 2);
  // The first part has 12 voxels and this one 8. The constructor throws a plain C string, so the
  // expected type is const char* and not a std::exception.
  EXPECT_THROW(TArray3D(&a, &small), const char*);
}

TEST(Array3D, NegativeAndUnaddressableSizesAreRefused) {
  // The try block is written out because EXPECT_THROW checks the type alone, while the text
  // matters here. FAIL ends the test if the constructor returns normally.
  try {
    TArray3D a(4, -1, 2);
    FAIL() << "a negative size was accepted";
  } catch (const char* text) {
    EXPECT_STREQ(text, "A 3D array cannot have a negative size");
  }
  // 2^90 voxels would wrap a 32-bit (and a 64-bit) count to a small buffer.
  try {
    // Each size is a valid positive int, so the check for negative sizes lets it pass and it is
    // the product that must be refused.
    TArray3D a(1 << 30, 1 << 30, 1 << 30);
    FAIL() << "an unaddressable size was accepted";
  } catch (const char* text) {
    EXPECT_STREQ(text, "Out of Memory");
  }
  TArray3D a(2, 2, 2);
  // Unlike the constructor, SetData reports a negative size through the message handler and leaves
  // the array as it was. The list is cleared first so that the count of one belongs to this call.
  ScriptedMessages().clear();
  a.SetData(nullptr, -2, 2, 2);
  EXPECT_EQ(a.nx, 2);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

// The mean of an array without values is 0 whatever its shape or kind, and the
// mean of one with values stays their mean.
TEST(Array3D, TheMeanOfAnEmptyArrayIsZero) {
  struct Case {
    int nx, ny, nz;
    ArrayDataType type;
    float value, mean;
  };
  const Case cases[] = {
      {0, 0, 0, kRealArray, 0, 0},    {0, 4, 4, kRealArray, 0, 0},   {4, 4, 0, kComplexArray, 0, 0},
      {3, 0, 2, kComplexArray, 0, 0}, {2, 2, 2, kRealArray, -1.5f, -1.5f},
  };
  for (const Case& c : cases) {
    TArray3D a(c.nx, c.ny, c.nz, c.type);
    // One float per voxel is enough because the case with values is real. The complex cases have
    // no voxels; a filled complex one would need twice as many writes.
    for (int64_t i = 0; i < a.voxelCount; ++i) a.data[i] = c.value;
    // Exact comparison works since eight times -1.5 is -12, and -12 / 8 is again -1.5 without
    // rounding.
    EXPECT_EQ(a.Mean(), c.mean) << c.nx << " x " << c.ny << " x " << c.nz;
    EXPECT_FALSE(std::isnan(a.Mean()));
  }
}

TEST(Array3D, EmptyArraysScanToTheirStartValues) {
  TArray3D a(0, 4, 4);
  EXPECT_EQ(a.voxelCount, 0);
  VolumeExtrema e;
  a.Extrema(e);
  // The start value is a float widened to double, which is not the same number as the double 1e20,
  // hence the f suffix and the cast.
  EXPECT_EQ(e.min, static_cast<double>(1e20f));
  EXPECT_EQ(e.max, static_cast<double>(-1e20f));
  EXPECT_EQ(a.Mean(), 0.0f);  // no values: 0, never NaN
  EXPECT_EQ(a.GetVoxelAmplitude(0, 0, 0), 0.0f);
  a.SetVoxel(0, 0, 0, 1.0f);  // nothing to write
  // Without voxels there is nothing to transform, yet the array still changes its kind to complex
  // as a filled one does.
  a.FFT();
  EXPECT_TRUE(a.isComplex);
}

TEST(Array3D, GetArrayCopiesOneSectionWithTheStorageMode) {
  const auto values = VolumeValues(2 * 3 * 2 * 4);
  TArray3D a(3, 2, 4, kComplexArray, values.data());
  a.storageMode = kReciprocalSpaceStorage;
  // The section is a new object that the caller owns, so it goes straight into a unique_ptr.
  std::unique_ptr<TArray> section(a.GetArray(2));
  ASSERT_TRUE(section);
  EXPECT_EQ(section->width, 3);
  EXPECT_EQ(section->height, 2);
  EXPECT_TRUE(section->complex);
  EXPECT_EQ(section->storageMode, kReciprocalSpaceStorage);
  // A section holds 3 * 2 complex voxels, or 12 floats, so section 2 starts at float 2 * 12 = 24
  // and ends before 36.
  EXPECT_EQ(std::vector<float>(section->data, section->data + 12), std::vector<float>(values.begin() + 24, values.begin() + 36));
  // Valid indices are 0 to 3. The first index past the end and a negative one both give null
  // instead of a section.
  EXPECT_EQ(a.GetArray(4), nullptr);
  EXPECT_EQ(a.GetArray(-1), nullptr);
}

TEST(Array3D, SetDataResizesOrFillsInPlace) {
  TArray3D a(2, 2, 2, kComplexArray);
  const auto values = VolumeValues(2 * 3 * 1 * 2);
  // The array shrinks from 8 to 6 voxels but stays complex, so SetData reads 2 * 6 = 12 floats
  // from the source.
  a.SetData(values.data(), 3, 1, 2);
  EXPECT_EQ(a.voxelCount, 6);
  EXPECT_TRUE(a.isComplex);
  EXPECT_EQ(Floats(a), values);
  const auto more = VolumeValues(12, 9);
  // Zero sizes mean keep the present ones, so the source must hold as many floats as the array
  // does now, here 12.
  a.SetData(more.data(), 0, 0, 0);  // sizes stay
  EXPECT_EQ(a.nx, 3);
  EXPECT_EQ(Floats(a), more);
}

// ---- storage orders ---------------------------------------------------------------------------

TEST(Array3D, ImpulseAtOriginMovesToTheCentreAndReadsBackAtOrigin) {
  TArray3D a(4, 4, 4);
  a.data[0] = 1.0f;
  a.ConvertToReciprocalSpaceStorage();
  EXPECT_EQ(a.storageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(a.data[At(a, 2, 2, 2)], 1.0f);
  // The sum shows that the impulse was moved and not duplicated: one voxel holds 1 and the others
  // add nothing.
  float sum = 0;
  for (float v : Floats(a)) sum += v;
  EXPECT_EQ(sum, 1.0f);
  // The readers take logical coordinates and allow for the storage mode, so (0, 0, 0) finds the
  // value that now lies at buffer position (2, 2, 2).
  EXPECT_EQ(a.GetVoxelAmplitude(0, 0, 0), 1.0f);
  EXPECT_EQ(a.GetVoxelIntensity(0, 0, 0), 1.0f);
  a.ConvertToRealSpaceStorage();
  EXPECT_EQ(a.storageMode, kRealSpaceStorage);
  EXPECT_EQ(a.data[0], 1.0f);
}

TEST(Array3D, OddSizesMoveTheOriginPastTheMiddle) {
  TArray3D a(5, 3, 3);
  a.data[0] = 7.0f;
  a.ConvertToReciprocalSpaceStorage();
  // The origin goes to (n + 1) / 2 on each axis: 5 gives 3 and 3 gives 2. Rounding down would give
  // 2 and 1, which is the opposite shift; for even sizes the two agree.
  EXPECT_EQ(a.data[At(a, 3, 2, 2)], 7.0f);
  EXPECT_EQ(a.GetVoxelAmplitude(0, 0, 0), 7.0f);
}

// The reciprocal order is numpy's ifftshift over all three axes; the real order its
// fftshift, for odd and even sizes and both element kinds.
TEST(Array3D, StorageConversionsAreTheShiftsOfNumpy) {
  if (!PythonHas("numpy")) GTEST_SKIP() << "no numpy";
  struct Case { int nx, ny, nz; bool complex; };
  for (const Case c : {Case{5, 3, 3, false}, Case{8, 8, 4, false}, Case{7, 6, 5, true}, Case{4, 1, 3, true}}) {
    SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << (c.complex ? " complex" : ""));
    const int es = c.complex ? 2 : 1;
    const auto values = VolumeValues(static_cast<std::size_t>(es) * c.nx * c.ny * c.nz);
    TArray3D a(c.nx, c.ny, c.nz, c.complex ? kComplexArray : kRealArray, values.data());
    // Complex data gets a fourth axis of length 2. The shift runs over the first three axes only,
    // so a voxel's real and imaginary parts stay together.
    const QString shape = QString("(%1, %2, %3%4)").arg(c.nz).arg(c.ny).arg(c.nx).arg(c.complex ? ", 2" : "");
    const auto shifted = PythonFloats(values, "np.fft.ifftshift(np.fromfile(inp, np.float32).reshape" + shape +
                                                  ", axes=(0, 1, 2)).tofile(out)\n");
    a.ConvertToReciprocalSpaceStorage();
    EXPECT_EQ(Floats(a), shifted);
    a.ConvertToReciprocalSpaceStorage();  // already there: nothing moves
    EXPECT_EQ(Floats(a), shifted);
    // Odd sizes need the opposite shift on the way back. With 5 columns, index 0 goes to 3 and
    // returns by 2 more places, 5 mod 5 = 0; repeating the first shift would leave it at 1.
    a.ConvertToRealSpaceStorage();
    EXPECT_EQ(Floats(a), values);
  }
}

TEST(Array3D, ConvertStorageShiftsXAndReflectsYAndZ) {
  const int nx = 4, ny = 4, nz = 2;
  const auto values = VolumeValues(nx * ny * nz);
  TArray3D a(nx, ny, nz, kRealArray, values.data());
  a.storageMode = kReciprocalSpaceStorage;  // permuted whatever the mode was
  a.ConvertStorage(kReciprocalSpaceStorage);
  EXPECT_EQ(a.storageMode, kReciprocalSpaceStorage);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        // Source index for each target voxel. Along x, target 0 reads 2 and target 3 reads 1.
        // Along y, target 0 reads 2, 1 reads 1 and 3 reads 3. Adding the size before the remainder
        // keeps the index from going negative.
        const int sx = (x - 2 + nx) % nx, sy = (2 - y + ny) % ny, sz = (1 - z + nz) % nz;
        ASSERT_EQ(a.data[At(a, x, y, z)], values[sx + nx * (sy + ny * sz)]) << x << "," << y << "," << z;
      }
  // On four columns two shifts by 2 add up to a full turn, and reflecting y twice gives 2 - (2 -
  // y) = y, so the second call restores the buffer.
  a.ConvertStorage(kReciprocalSpaceStorage);  // twice on even sizes: back
  EXPECT_EQ(Floats(a), values);
  a.ConvertStorage(kReciprocalSpaceStorage);
  a.ConvertStorage(kRealSpaceStorage);  // mode 0 undoes mode 1
  EXPECT_EQ(Floats(a), values);
  EXPECT_EQ(a.storageMode, kRealSpaceStorage);

  // Complex voxels move whole.
  TArray3D c(3, 1, 1, kComplexArray);
  // Each imaginary part is the negative of its real part. The check below holds only while the two
  // floats of a voxel travel together.
  for (int i = 0; i < 3; ++i) c.data[2 * i] = i + 1.0f, c.data[2 * i + 1] = -(i + 1.0f);
  c.ConvertStorage(kReciprocalSpaceStorage);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.data[2 * i + 1], -c.data[2 * i]);
}

// ---- voxel access --------------------------------------------------------------------------------

TEST(Array3D, SetVoxelSpreadsBilinearlyWithinOneSection) {
  struct Case {
    float x, y, z, value;
    // The zeros listed are neighbours that get written with weight 0, unlike voxels left at the
    // background. For (0.25, 0.5, 1) and value 8 the left pair gets 8 * 0.75 * 0.5 = 3 and the
    // right pair 8 * 0.25 * 0.5 = 1. A z of 0.5 lands in section 0.
    std::vector<std::pair<int, float>> expected;  // element index, value
  };
  // 4 x 4 x 2: element (x, y, z) = x + 4 y + 16 z.
  const std::vector<Case> cases = {
      {1.0f, 2.0f, 0.5f, 3.0f, {{9, 3.0f}, {10, 0.0f}, {13, 0.0f}, {14, 0.0f}}},
      {1.5f, 0.0f, 0.0f, 2.0f, {{1, 1.0f}, {2, 1.0f}, {5, 0.0f}, {6, 0.0f}}},
      {0.25f, 0.5f, 1.0f, 8.0f, {{16, 3.0f}, {17, 1.0f}, {20, 3.0f}, {21, 1.0f}}},
      {3.0f, 3.0f, 1.0f, 5.0f, {{31, 5.0f}}},  // last corner: no neighbours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    TArray3D a(4, 4, 2);
    // A background of -1 separates written voxels from untouched ones, and shows that SetVoxel
    // replaces: adding 3 to -1 would give 2 where 3 is expected.
    a = -1.0f;
    a.SetVoxel(c.x, c.y, c.z, c.value);
    std::vector<float> expected(32, -1.0f);
    for (auto [i, v] : c.expected) expected[i] = v;
    EXPECT_EQ(Floats(a), expected);
  }
  // Below zero, beyond the last index 3, and NaN: each must leave the array untouched, whichever
  // axis it is on.
  for (float bad : {-0.1f, 3.5f, NAN}) {
    TArray3D a(4, 4, 2);
    a.SetVoxel(bad, 0, 0, 1.0f);
    a.SetVoxel(0, bad, 0, 1.0f);
    // This axis ends at 1, so 1.5 takes the place of 3.5 to probe the range just past its edge.
    a.SetVoxel(0, 0, bad == 3.5f ? 1.5f : bad, 1.0f);
    EXPECT_EQ(Floats(a), std::vector<float>(32, 0.0f)) << bad;
  }
  TArray3D c(2, 2, 1, kComplexArray);
  // Halfway between the two columns each gets half of 2 - 4i, which is 1 - 2i. The second row is
  // written with weight 0.
  c.SetVoxel(0.5f, 0.0f, 0.0f, Cmplx{2.0f, -4.0f});
  EXPECT_EQ(Floats(c), (std::vector<float>{1, -2, 1, -2, 0, 0, 0, 0}));
}

TEST(Array3D, VoxelReadersInterpolateTrilinearly) {
  // f(x, y, z) = 1 + 2x - y + 3z is reproduced exactly by trilinear interpolation.
  TArray3D a(4, 3, 3);
  for (int z = 0; z < 3; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) a.data[At(a, x, y, z)] = 1.0f + 2 * x - y + 3 * z;
  struct P { float x, y, z; };
  for (const P p : {P{0.5f, 0.25f, 1.75f}, P{2.5f, 1.5f, 0.5f}, P{1.0f, 2.0f, 2.0f}}) {
    // The first point gives 1 + 1 - 0.25 + 5.25 = 7.
    const float f = 1 + 2 * p.x - p.y + 3 * p.z;
    EXPECT_NEAR(a.GetVoxelAmplitude(p.x, p.y, p.z), f, 1e-5);
  }
  // The last voxel, and halfway between the last two.
  EXPECT_EQ(a.GetVoxelAmplitude(3, 0, 0), 7.0f);
  EXPECT_EQ(a.GetVoxelAmplitude(2.5f, 0, 0), 6.0f);
  // Intensity interpolates the squares of the neighbours 5 and 7, giving 37. Squaring the
  // interpolated amplitude 6 would give 36.
  EXPECT_NEAR(a.GetVoxelIntensity(2.5f, 0, 0), (25.0f + 49.0f) / 2, 1e-5);
  // Outside: the nearest edge, never outside the buffer.
  EXPECT_EQ(a.GetVoxelAmplitude(10, -3, 2), a.GetVoxelAmplitude(3, 0, 2));
  // NaN fails ordinary range comparisons, so it needs a defined result of its own: it reads as
  // index 0.
  EXPECT_EQ(a.GetVoxelAmplitude(NAN, 0, 0), a.GetVoxelAmplitude(0, 0, 0));

  TArray3D c(2, 1, 1, kComplexArray);
  c.data[0] = 3, c.data[1] = 4, c.data[2] = 0, c.data[3] = -1;
  EXPECT_EQ(c.GetVoxelAmplitude(0, 0, 0), 5.0f);
  // The moduli 5 and 1 are averaged. Averaging the complex values first would give 1.5 + 1.5i,
  // whose modulus is about 2.12. The intensity below follows the same rule: (25 + 1) / 2 = 13.
  EXPECT_EQ(c.GetVoxelAmplitude(0.5f, 0, 0), 3.0f);
  EXPECT_EQ(c.GetVoxelIntensity(0.5f, 0, 0), 13.0f);
  TArray3D r(1, 1, 1);
  r.data[0] = -3;
  EXPECT_EQ(r.GetVoxelAmplitude(0, 0, 0), -3.0f);  // sign kept
  EXPECT_EQ(r.GetVoxelIntensity(0, 0, 0), 9.0f);
}

// ---- kinds and tiling -----------------------------------------------------------------------------

TEST(Array3D, KindChanges) {
  TArray3D a(2, 1, 1);
  a.data[0] = 1, a.data[1] = 2;
  a.MakeComplex();
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 0, 2, 0}));
  // With an imaginary part of 5, a reduction by modulus would give about 5.1, so getting 1 back
  // shows that both calls drop the imaginary part.
  a.data[1] = 5;
  TArray3D b(&a);
  a.MakeReal();
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 2}));
  b.ConvertToFloat();
  EXPECT_FALSE(b.isComplex);
  EXPECT_EQ(Floats(b), (std::vector<float>{1, 2}));
}

TEST(Array3D, RepeatTilesEveryAxis) {
  TArray3D a(2, 2, 1);
  for (int i = 0; i < 4; ++i) a.data[i] = i + 1.0f;
  // Factors of one change nothing, and a zero in any factor makes the whole call do nothing,
  // although the other two would double the array.
  a.Repeat(1, 1, 1);
  a.Repeat(0, 2, 2);
  EXPECT_EQ(a.voxelCount, 4);
  a.Repeat(2, 1, 3);
  ASSERT_EQ(a.nx, 4);
  ASSERT_EQ(a.ny, 2);
  ASSERT_EQ(a.nz, 3);
  for (int z = 0; z < 3; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(a.data[At(a, x, y, z)], 1.0f + (x % 2) + 2 * y);

  const auto values = VolumeValues(2 * 3 * 2 * 2);
  TArray3D c(3, 2, 2, kComplexArray, values.data());
  c.Repeat(2, 3, 2);
  ASSERT_EQ(c.voxelCount, 6 * 6 * 4);
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        // Maps a voxel of the tiled array to its source voxel. For x = 4, y = 3, z = 3 that is 1 +
        // 3 * (1 + 2 * 1) = 10.
        const int64_t i = At(c, x, y, z), o = (x % 3) + 3 * ((y % 2) + 2 * (z % 2));
        ASSERT_EQ(c.data[2 * i], values[2 * o]);
        ASSERT_EQ(c.data[2 * i + 1], values[2 * o + 1]);
      }
}

// ---- transforms --------------------------------------------------------------------------------------

// Forward transforms against numpy.fft.fftn: the real path (half transform and
// symmetry), the complex path, odd sizes, one section (2D) and one column of sections.
TEST(Array3D, ForwardTransformEqualsNumpyFftn) {
  if (!PythonHas("numpy")) GTEST_SKIP() << "no numpy";
  struct Case { int nx, ny, nz; bool complex; };
  // The cases all have more than one row: an array with ny = 1 transforms its first line alone and
  // would not match fftn. OneRowTransformsOnlyTheFirstLine covers that shape.
  for (const Case c : {Case{16, 12, 10, false}, Case{16, 12, 10, true}, Case{15, 9, 7, false}, Case{9, 6, 1, false},
                       Case{5, 7, 1, true}, Case{6, 2, 3, false}}) {
    SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << (c.complex ? " complex" : ""));
    const auto values = VolumeValues((c.complex ? 2u : 1u) * c.nx * c.ny * c.nz, 77);
    TArray3D a(c.nx, c.ny, c.nz, c.complex ? kComplexArray : kRealArray, values.data());
    a.FFT();
    EXPECT_TRUE(a.isComplex);
    EXPECT_EQ(a.storageMode, kReciprocalSpaceStorage);
    const auto reference = NumpyTransform(values, c.nx, c.ny, c.nz, c.complex, "fftn");
    // The sizes must agree before the errors are compared, since RelativeError looks at the common
    // length alone.
    ASSERT_EQ(reference.size(), Floats(a).size());
    EXPECT_LT(RelativeError(Floats(a), reference), 1e-5);
  }
}

TEST(Array3D, InverseTransformEqualsNumpyIfftnAndRoundTrips) {
  if (!PythonHas("numpy")) GTEST_SKIP() << "no numpy";
  const int nx = 16, ny = 12, nz = 10;
  const auto values = VolumeValues(2 * nx * ny * nz, 5);
  TArray3D a(nx, ny, nz, kComplexArray, values.data());
  // The first flag keeps the result complex and the second divides by the voxel count, here 1920,
  // as numpy's ifftn does.
  a.IFFT(true, true);
  EXPECT_EQ(a.storageMode, kRealSpaceStorage);
  EXPECT_LT(RelativeError(Floats(a), NumpyTransform(values, nx, ny, nz, true, "ifftn")), 1e-5);

  // Real in, forward, normalised inverse: the input within float rounding.
  const auto real = VolumeValues(nx * ny * nz, 6);
  TArray3D r(nx, ny, nz, kRealArray, real.data());
  r.FFT();
  r.IFFT(false, true);
  EXPECT_FALSE(r.isComplex);
  EXPECT_LT(RelativeError(Floats(r), real), 1e-5);

  // Unnormalised: nx ny nz times the input.
  TArray3D u(nx, ny, nz, kRealArray, real.data());
  u.FFTW();
  u.IFFTW(true, false);
  ASSERT_TRUE(u.isComplex);
  std::vector<float> scaled(2 * real.size(), 0.0f);
  // The odd slots stay zero, because the imaginary parts of a real input vanish after the round
  // trip. The real parts come back 16 * 12 * 10 = 1920 times larger.
  for (std::size_t i = 0; i < real.size(); ++i) scaled[2 * i] = real[i] * nx * ny * nz;
  EXPECT_LT(RelativeError(Floats(u), scaled), 1e-5);
}

// After a forward transform the logical view is centred: the zero frequency (the sum
// of the values) reads at (nx/2, ny/2, nz/2), and the logical neighbours of the centre
// are the frequencies +-1.
TEST(Array3D, TransformedVolumeReadsCentred) {
  const int nx = 6, ny = 5, nz = 4;
  const auto values = VolumeValues(nx * ny * nz, 21);
  double sum = 0.0;
  std::complex<double> f1 = 0.0;  // frequency (-1, 0, 0)
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const double v = values[x + nx * (y + ny * z)];
        sum += v;
        // The forward transform uses exp(-2 pi i u x / nx), so the positive sign here belongs to u
        // = -1.
        f1 += v * std::polar(1.0, 2 * M_PI * x / nx);
      }
  TArray3D a(nx, ny, nz, kRealArray, values.data());
  a.FFT();
  // The centre is the halved size rounded down: 6, 5 and 4 give (3, 2, 2). One step left in x is
  // frequency -1. The sum is taken as absolute value since the reader returns a modulus.
  EXPECT_NEAR(a.GetVoxelAmplitude(3, 2, 2), std::fabs(sum), 1e-4);
  EXPECT_NEAR(a.GetVoxelAmplitude(2, 2, 2), std::abs(f1), 1e-4);
  EXPECT_NEAR(a.GetVoxelIntensity(2, 2, 2), std::norm(f1), 1e-3);
}

TEST(Array3D, OneRowTransformsOnlyTheFirstLine) {
  const int nx = 8, nz = 4;
  const auto values = VolumeValues(nx * nz, 11);
  TArray3D a(nx, 1, nz, kRealArray, values.data());
  a.FFT();
  // The first line against the direct sum; the other sections keep their values.
  for (int u = 0; u < nx; ++u) {
    // Frequency u is found at voxel u of the line, so the buffer holds the frequencies from zero
    // upwards without a shift.
    std::complex<double> s = 0;
    for (int x = 0; x < nx; ++x) s += static_cast<double>(values[x]) * std::polar(1.0, -2 * M_PI * u * x / nx);
    EXPECT_NEAR(a.data[2 * u], s.real(), 1e-5);
    EXPECT_NEAR(a.data[2 * u + 1], s.imag(), 1e-5);
  }
  // Starts at voxel 8, the first of section 1. These sections become complex with zero imaginary
  // parts but are not transformed.
  for (int i = nx; i < nx * nz; ++i) {
    EXPECT_EQ(a.data[2 * i], values[i]);
    EXPECT_EQ(a.data[2 * i + 1], 0.0f);
  }
  // The normalised inverse gives the line back and leaves the rest alone.
  a.IFFT(false, true);
  for (int i = 0; i < nx * nz; ++i) EXPECT_NEAR(a.data[i], values[i], 1e-6) << i;
}

// ---- statistics ----------------------------------------------------------------------------------------

TEST(Array3D, MinAndMaxReportTheFirstPositionInBufferOrder) {
  TArray3D a(3, 2, 2);
  a = 1.0f;
  // Two equal minima: (2, 0, 1) is element 8 and (1, 1, 1) is element 10, so the first one must
  // win and an equal value must not replace it.
  a.data[At(a, 2, 0, 1)] = -4.0f;
  a.data[At(a, 1, 1, 1)] = -4.0f;
  a.data[At(a, 0, 1, 0)] = 9.0f;
  int x = -1, y = -1, z = -1;
  EXPECT_EQ(a.Min(&x, &y, &z), -4.0f);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 1);
  // A null pointer skips that coordinate, while the others are still written: x changes from 2 to
  // 0.
  EXPECT_EQ(a.Max(&x, nullptr, &z), 9.0f);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(a.Max(nullptr, nullptr, nullptr), 9.0f);

  // Complex: by modulus, not intensity.
  TArray3D c(2, 1, 1, kComplexArray);
  c.data[0] = 3, c.data[1] = 4, c.data[2] = 0, c.data[3] = 1;
  EXPECT_EQ(c.Max(&x, &y, &z), 5.0f);
  EXPECT_EQ(c.Min(&x, &y, &z), 1.0f);
  EXPECT_EQ(x, 1);

  // Nothing beats the start value: the position is (0, 0, 0).
  TArray3D big(2, 2, 1);
  // 3e20 lies above the 1e20 at which the search for the minimum starts, so no voxel is accepted.
  // The coordinates are set to -1 beforehand to show that they are still written.
  big = 3e20f;
  x = y = z = -1;
  big.Min(&x, &y, &z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
}

TEST(Array3D, ExtremaMeanAndLength) {
  TArray3D a(2, 2, 1);
  a.data[0] = -2, a.data[1] = 5, a.data[2] = 1, a.data[3] = 0;
  VolumeExtrema e;
  a.Extrema(e);
  EXPECT_EQ(e.min, -2.0);
  EXPECT_EQ(e.max, 5.0);
  EXPECT_FLOAT_EQ(a.Mean(), 1.0f);
  // The root of the summed squares: 4 + 25 + 1 + 0 = 30.
  EXPECT_NEAR(a.VectorLength(), std::sqrt(30.0), 1e-6);

  TArray3D c(2, 1, 1, kComplexArray);
  c.data[0] = 3, c.data[1] = 4;
  // The mean of a complex array is that of its moduli, 5 and 0. The second voxel was not assigned
  // and relies on the constructor's clearing.
  EXPECT_FLOAT_EQ(c.Mean(), 2.5f);
  EXPECT_NEAR(c.VectorLength(), 5.0, 1e-6);

  TArray3D unit(3, 1, 1, kComplexArray);
  unit = Cmplx{0.0f, 1.0f};
  ComplexVolumeExtrema x;
  unit.ComplexExtrema(x);
  EXPECT_EQ(x.modulusMin, 1.0);
  EXPECT_EQ(x.modulusMax, 1.0);
  EXPECT_EQ(x.realMin, 0.0);
  EXPECT_EQ(x.realMax, 0.0);
  EXPECT_EQ(x.imaginaryMin, 1.0);
  EXPECT_EQ(x.imaginaryMax, 1.0);
  EXPECT_FLOAT_EQ(x.phaseMin, static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(x.phaseMax, static_cast<float>(M_PI / 2));

  TArray3D mixed(3, 1, 1, kComplexArray);
  // The voxels are -1, -2i and 3 + 4i, with moduli 1, 2 and 5 and phases pi, -pi/2 and about 0.93.
  // The extremes of each quantity come from different voxels.
  const float v[] = {-1, 0, 0, -2, 3, 4};
  std::memcpy(mixed.data, v, sizeof v);
  mixed.ComplexExtrema(x);
  EXPECT_EQ(x.modulusMin, 1.0);
  EXPECT_EQ(x.modulusMax, 5.0);
  EXPECT_EQ(x.realMin, -1.0);
  EXPECT_EQ(x.realMax, 3.0);
  EXPECT_EQ(x.imaginaryMin, -2.0);
  EXPECT_EQ(x.imaginaryMax, 4.0);
  EXPECT_FLOAT_EQ(x.phaseMin, static_cast<float>(-M_PI / 2));
  EXPECT_FLOAT_EQ(x.phaseMax, static_cast<float>(M_PI));

  TArray3D empty(0, 0, 0, kComplexArray);
  // The structure still holds the previous volume's results, so 1e10 shows that each scan starts
  // afresh. The largest modulus of an empty volume is NaN, so a caller needs at least one voxel
  // before using it.
  empty.ComplexExtrema(x);
  EXPECT_EQ(x.modulusMin, 1e10);
  EXPECT_TRUE(std::isnan(x.modulusMax));
}

TEST(Array3D, SetVolumeStoresTheBox) {
  Volume v;
  // One corner comes first and then the opposite one: left, top, front, right, bottom, back. The
  // six numbers differ, so two swapped fields would show.
  SetVolume(&v, 10, 20, 0, 42, 52, 16);
  EXPECT_EQ(v.left, 10);
  EXPECT_EQ(v.top, 20);
  EXPECT_EQ(v.front, 0);
  EXPECT_EQ(v.right, 42);
  EXPECT_EQ(v.bottom, 52);
  EXPECT_EQ(v.back, 16);
}
