// The 3-D plans share the plan cache of the 2-D ones.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"

// Checks that the cache returns one plan for a repeated shape and direction, and that a
// real-to-complex transform completed by FillHermitianHalf3D matches the in-place complex one.
// Plans are acquired, run on explicitly passed buffers, then released.
TEST(FFTPlans3D, OnePlanPerShapeIsKeptAndReused) {
  const int nx = 6, ny = 5, nz = 3;
  // Two floats per complex value: 6 * 5 * 3 = 90 values take 180 floats.
  float* data = TArray::NewBuffer(2 * nx * ny * nz);
  auto* c = reinterpret_cast<fftwf_complex*>(data);
  const std::size_t before = CachedFFTPlanCount();
  fftwf_plan first = AcquireComplexPlan3D(nx, ny, nz, FFTW_FORWARD, c);
  ASSERT_NE(first, nullptr);
  ReleasePlan(first);
  fftwf_plan again = AcquireComplexPlan3D(nx, ny, nz, FFTW_FORWARD, c);
  EXPECT_EQ(again, first);
  ReleasePlan(again);
  // Counted relative to before, as other tests may have filled the cache; read ahead of the
  // backward plan, which is a separate one.
  EXPECT_EQ(CachedFFTPlanCount(), before + 1);
  fftwf_plan backward = AcquireComplexPlan3D(nx, ny, nz, FFTW_BACKWARD, c);
  EXPECT_NE(backward, first);
  ReleasePlan(backward);
  EXPECT_EQ(AcquireComplexPlan3D(0, ny, nz, FFTW_FORWARD, c), nullptr);
  TArray::DeleteBuffer(data);
}

// The half transform completed by symmetry equals the full complex transform of the
// same real values, for odd and even sizes.
TEST(FFTPlans3D, HalfTransformAndSymmetryGiveTheFullTransform) {
  for (int nx : {7, 8}) {
    const int ny = 4, nz = 3, n = nx * ny * nz;
    float* real = TArray::NewBuffer(n);
    // Sized for the full spectrum, because the symmetry fill expands the half result within this
    // buffer.
    float* half = TArray::NewBuffer(2 * n);
    float* full = TArray::NewBuffer(2 * n);
    for (int i = 0; i < n; ++i) {
      // Whole numbers from -5 to 5; i = 1 gives 37 % 11 - 5 = -1.
      const float v = static_cast<float>((i * 37) % 11) - 5.0f;
      real[i] = v;
      full[2 * i] = v;
      full[2 * i + 1] = 0.0f;
    }
    fftwf_plan r2c = AcquireRealToComplexPlan3D(nx, ny, nz, real, reinterpret_cast<fftwf_complex*>(half));
    ASSERT_NE(r2c, nullptr);
    fftwf_execute_dft_r2c(r2c, real, reinterpret_cast<fftwf_complex*>(half));
    ReleasePlan(r2c);
    FillHermitianHalf3D(half, nx, ny, nz);
    auto* c = reinterpret_cast<fftwf_complex*>(full);
    fftwf_plan plan = AcquireComplexPlan3D(nx, ny, nz, FFTW_FORWARD, c);
    fftwf_execute_dft(plan, c, c);
    ReleasePlan(plan);
    // The tolerance is absolute, while sums can reach 96 * 5 = 480 for nx = 8.
    for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(half[i], full[i], 1e-4) << "nx " << nx << " float " << i;
    TArray::DeleteBuffer(real);
    TArray::DeleteBuffer(half);
    TArray::DeleteBuffer(full);
  }
}
