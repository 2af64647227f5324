/*
 * Implements vDSP and vForce style array routines with plain loops, and the 2D transform with
 * FFTW. Most arithmetic calls pass a small lambda to a shared strided loop, while sums and means
 * share accumulators in double. Strides count floats, even for interleaved complex data, where 2
 * means adjacent elements. The transform takes a setup that only limits the size; the FFTW plan is
 * acquired and released within each call.
 */
#include "numeric/VectorLib.h"

#include <cmath>
#include <limits>

#include "numeric/FFTPlans.h"

namespace {

// Applies out = f(a, b) over N elements; the unit-stride case is a plain loop the
// compiler vectorises (with a run-time overlap check for in-place use).
template <class F>
inline void Binary(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
                   vDSP_Length N, F f) {
  // Each pair is read before its result is stored, so C may be exactly A or B. With a shifted
  // overlap, later elements would read results instead of inputs.
  if (IA == 1 && IB == 1 && IC == 1) {
    for (vDSP_Length i = 0; i < N; ++i) C[i] = f(A[i], B[i]);
    return;
  }
  for (vDSP_Length i = 0; i < N; ++i) {
    // A signed index lets negative strides step backwards from the given pointer.
    const long n = static_cast<long>(i);
    C[n * IC] = f(A[n * IA], B[n * IB]);
  }
}

template <class F>
inline void Unary(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N, F f) {
  // Same scheme as Binary with one input; C may be A itself.
  if (IA == 1 && IC == 1) {
    for (vDSP_Length i = 0; i < N; ++i) C[i] = f(A[i]);
    return;
  }
  for (vDSP_Length i = 0; i < N; ++i) {
    const long n = static_cast<long>(i);
    C[n * IC] = f(A[n * IA]);
  }
}

template <class F>
inline void Elementary(float* out, const float* in, const int* n, F f) {
  // The count comes by pointer, and a null pointer means that nothing is done.
  const int count = n ? *n : 0;
  for (int i = 0; i < count; ++i) out[i] = f(in[i]);
}

}  // namespace

// ---- element-wise arithmetic -------------------------------------------------------

void vDSP_vadd(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  Binary(A, IA, B, IB, C, IC, N, [](float a, float b) { return a + b; });
}

// The subtrahend comes first in the argument list: the result is A - B, with B the first array.
// Swapping the arguments flips the sign.
void vDSP_vsub(const float* B, vDSP_Stride IB, const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  Binary(A, IA, B, IB, C, IC, N, [](float a, float b) { return a - b; });
}

void vDSP_vmul(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  Binary(A, IA, B, IB, C, IC, N, [](float a, float b) { return a * b; });
}

// The divisor comes first here too, giving A / B. Division by 0 is not tested and follows
// floating-point rules: infinity, or NaN for 0 / 0.
void vDSP_vdiv(const float* B, vDSP_Stride IB, const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  Binary(A, IA, B, IB, C, IC, N, [](float a, float b) { return a / b; });
}

void vDSP_vsadd(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N) {
  // Read once before the loop, so the scalar may lie inside C without changing partway through.
  const float s = *B;
  Unary(A, IA, C, IC, N, [s](float a) { return a + s; });
}

void vDSP_vsmul(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N) {
  const float s = *B;
  Unary(A, IA, C, IC, N, [s](float a) { return a * s; });
}

void vDSP_vsdiv(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N) {
  const float s = *B;
  // Divides each element instead of multiplying by 1 / s, which could round differently.
  Unary(A, IA, C, IC, N, [s](float a) { return a / s; });
}

void vDSP_vsq(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N) {
  Unary(A, IA, C, IC, N, [](float a) { return a * a; });
}

void vDSP_vabs(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N) {
  Unary(A, IA, C, IC, N, [](float a) { return std::fabs(a); });
}

void vDSP_vfill(const float* A, float* C, vDSP_Stride IC, vDSP_Length N) {
  // Copied first, so that A may point to an element of C that the loop overwrites.
  const float s = *A;
  if (IC == 1) {
    for (vDSP_Length i = 0; i < N; ++i) C[i] = s;
    return;
  }
  for (vDSP_Length i = 0; i < N; ++i) C[static_cast<long>(i) * IC] = s;
}

void vDSP_vclr(float* C, vDSP_Stride IC, vDSP_Length N) {
  // Shares the strided fill; with stride 2 it clears one part of interleaved data and leaves the
  // other.
  const float zero = 0.0f;
  vDSP_vfill(&zero, C, IC, N);
}

// ---- reductions ---------------------------------------------------------------------

void vDSP_minv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  // With no elements, or nothing but NaN, the result stays at plus infinity. NaN compares false
  // and is otherwise passed over.
  float m = std::numeric_limits<float>::infinity();
  for (vDSP_Length i = 0; i < N; ++i) {
    const float v = A[static_cast<long>(i) * IA];
    if (v < m) m = v;
  }
  *C = m;
}

void vDSP_maxv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  // The counterpart of the minimum: minus infinity for empty input, NaN passed over.
  float m = -std::numeric_limits<float>::infinity();
  for (vDSP_Length i = 0; i < N; ++i) {
    const float v = A[static_cast<long>(i) * IA];
    if (v > m) m = v;
  }
  *C = m;
}

namespace {
// Sums in double so that the single-precision result of a long sum is exact to
// float rounding whatever the length.
double SumOf(const float* A, vDSP_Stride IA, vDSP_Length N) {
  double s = 0.0;
  // Separate loop for adjacent elements, the usual case, without the index multiplication.
  if (IA == 1) {
    for (vDSP_Length i = 0; i < N; ++i) s += A[i];
  } else {
    for (vDSP_Length i = 0; i < N; ++i) s += A[static_cast<long>(i) * IA];
  }
  return s;
}
double SumOfSquares(const float* A, vDSP_Stride IA, vDSP_Length N) {
  double s = 0.0;
  for (vDSP_Length i = 0; i < N; ++i) {
    // Widened before squaring: 1e20 squared is 1e40, beyond the range of float but well within
    // double.
    const double v = A[static_cast<long>(i) * IA];
    s += v * v;
  }
  return s;
}
}  // namespace

// The quotient is formed in double and rounded to float once. An empty input has no mean and gives
// NaN.
void vDSP_meanv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  *C = N == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(SumOf(A, IA, N) / N);
}

// An empty input gives 0, the sum of nothing.
void vDSP_sve(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  *C = static_cast<float>(SumOf(A, IA, N));
}

// Mean of the squares without the root: 3 and 4 give 12.5.
void vDSP_measqv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  *C = N == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(SumOfSquares(A, IA, N) / N);
}

// ---- split complex ------------------------------------------------------------------

void vDSP_ctoz(const DSPComplex* C, vDSP_Stride IC, const DSPSplitComplex* Z, vDSP_Stride IZ, vDSP_Length N) {
  // Splits interleaved pairs into separate real and imaginary arrays. IC counts floats, so 2 takes
  // successive elements and 4 takes every second one, while IZ counts within each output array.
  const float* in = reinterpret_cast<const float*>(C);
  float* re = Z->realp;
  float* im = Z->imagp;
  if (IC == 2 && IZ == 1) {
    for (vDSP_Length i = 0; i < N; ++i) {
      re[i] = in[2 * i];
      im[i] = in[2 * i + 1];
    }
    return;
  }
  for (vDSP_Length i = 0; i < N; ++i) {
    const long n = static_cast<long>(i);
    re[n * IZ] = in[n * IC];
    im[n * IZ] = in[n * IC + 1];
  }
}

void vDSP_ztoc(const DSPSplitComplex* Z, vDSP_Stride IZ, DSPComplex* C, vDSP_Stride IC, vDSP_Length N) {
  // The reverse of vDSP_ctoz, with the same stride units. For an IC above 2, the floats between
  // the pairs are left as they were.
  float* out = reinterpret_cast<float*>(C);
  const float* re = Z->realp;
  const float* im = Z->imagp;
  if (IC == 2 && IZ == 1) {
    for (vDSP_Length i = 0; i < N; ++i) {
      out[2 * i] = re[i];
      out[2 * i + 1] = im[i];
    }
    return;
  }
  for (vDSP_Length i = 0; i < N; ++i) {
    const long n = static_cast<long>(i);
    out[n * IC] = re[n * IZ];
    out[n * IC + 1] = im[n * IZ];
  }
}

void vDSP_zvfill(const DSPSplitComplex* A, const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Length N) {
  // Both parts are read before either fill, so A may point into C.
  const float re = *A->realp;
  const float im = *A->imagp;
  vDSP_vfill(&re, C->realp, IC, N);
  vDSP_vfill(&im, C->imagp, IC, N);
}

void vDSP_zvmul(const DSPSplitComplex* A, vDSP_Stride IA, const DSPSplitComplex* B, vDSP_Stride IB,
                const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Length N, int conjugate) {
  const float* ar = A->realp;
  const float* ai = A->imagp;
  const float* br = B->realp;
  const float* bi = B->imagp;
  float* cr = C->realp;
  float* ci = C->imagp;
  // (1 + 2i)(3 + 4i) gives -5 + 10i; with conjugate = -1 the first factor becomes 1 - 2i and the
  // result 11 - 2i. Values other than -1 mean the plain product.
  const float sign = conjugate == -1 ? -1.0f : 1.0f;  // conj(A) for -1
  for (vDSP_Length i = 0; i < N; ++i) {
    const long n = static_cast<long>(i);
    // The four parts are loaded before anything is stored, because the second result still needs
    // the real part that the first may overwrite when C is A or B.
    const float xr = ar[n * IA], xi = sign * ai[n * IA];
    const float yr = br[n * IB], yi = bi[n * IB];
    cr[n * IC] = xr * yr - xi * yi;
    ci[n * IC] = xr * yi + xi * yr;
  }
}

// The divisor B comes first, as in vDSP_vdiv; the result is A / B.
void vDSP_zvdiv(const DSPSplitComplex* B, vDSP_Stride IB, const DSPSplitComplex* A, vDSP_Stride IA,
                const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Length N) {
  const float* ar = A->realp;
  const float* ai = A->imagp;
  const float* br = B->realp;
  const float* bi = B->imagp;
  float* cr = C->realp;
  float* ci = C->imagp;
  for (vDSP_Length i = 0; i < N; ++i) {
    const long n = static_cast<long>(i);
    const float xr = ar[n * IA], xi = ai[n * IA];
    const float yr = br[n * IB], yi = bi[n * IB];
    // Multiplying by conj(B) leaves the real divisor |B|^2. For (-5 + 10i) / (3 + 4i), d = 25 and
    // the parts are 25/25 = 1 and 50/25 = 2. If B is 0, d is 0 and both parts become NaN.
    const float d = yr * yr + yi * yi;
    cr[n * IC] = (xr * yr + xi * yi) / d;
    ci[n * IC] = (xi * yr - xr * yi) / d;
  }
}

// ---- 2D complex FFT ---------------------------------------------------------------

struct QuarvelFFTSetup {
  // Largest exponent a transform may use with this setup; no tables are kept.
  vDSP_Length log2n;
};

namespace {
// Upper bound for one side, 2^24 = 16777216 elements, which also keeps the int shifts in the
// transform in range.
constexpr vDSP_Length kMaxLog2n = 24;
}

FFTSetup vDSP_create_fftsetup(vDSP_Length log2n, FFTRadix radix) {
  // Callers must test for null, the answer to another radix or too large a size.
  if (radix != kFFTRadix2 || log2n > kMaxLog2n) return nullptr;
  return new QuarvelFFTSetup{log2n};
}

// Deleting a null setup does nothing, so a failed creation needs no special handling.
void vDSP_destroy_fftsetup(FFTSetup setup) { delete setup; }

void vDSP_fft2d_zip(FFTSetup setup, const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Stride IR, vDSP_Length log2nc,
                    vDSP_Length log2nr, FFTDirection direction) {
  // Transforms in place. Unsuitable arguments, like a plan that cannot be had, return silently
  // with no transform run. Nothing is scaled, so forward followed by inverse multiplies the data
  // by nc * nr.
  if (!setup || !C || log2nc > setup->log2n || log2nr > setup->log2n || IC < 1) return;
  if (direction != kFFTDirection_Forward && direction != kFFTDirection_Inverse) return;
  const int nc = 1 << log2nc;
  const int nr = 1 << log2nr;
  // A row stride of 0 means closely packed rows: with IC = 2 and nc = 8 a row takes 16 floats.
  const long rowStride = IR == 0 ? IC * nc : IR;
  // Interleaved data seen as split (imaginary parts one float after the real parts,
  // element stride 2, rows contiguous): the ordinary interleaved plan.
  if (C->imagp == C->realp + 1 && IC == 2 && rowStride == 2L * nc) {
    // An fftwf_complex is two adjacent floats, real part first, which is exactly the layout just
    // tested for.
    auto* data = reinterpret_cast<fftwf_complex*>(C->realp);
    fftwf_plan plan =
        AcquireComplexPlan(nc, nr, direction == kFFTDirection_Forward ? FFTW_FORWARD : FFTW_BACKWARD, data);
    if (!plan) return;
    fftwf_execute_dft(plan, data, data);
    ReleasePlan(plan);
    return;
  }
  // FFTW's split transform is forward; exchanging the real and imaginary arrays on
  // input and output gives the backward one.
  float* ri = direction == kFFTDirection_Forward ? C->realp : C->imagp;
  // Exchanging the parts turns z into i * conj(z). The forward transform of that, exchanged back,
  // equals the backward transform of z, so one kind of plan serves both directions.
  float* ii = direction == kFFTDirection_Forward ? C->imagp : C->realp;
  fftwf_plan plan = AcquireSplitPlan(nc, nr, IC, rowStride, ri, ii);
  if (!plan) return;
  // The same exchanged pointers serve as input and output, so the parts end up in their proper
  // arrays without a copy.
  fftwf_execute_split_dft(plan, ri, ii, ri, ii);
  ReleasePlan(plan);
}

// ---- elementary functions -----------------------------------------------------------

void vvsqrtf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::sqrt(x); }); }
// Angles are in radians, as in the standard functions.
void vvsinf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::sin(x); }); }
// Input outside -1 to 1 gives NaN; vvacosf has the same domain.
void vvasinf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::asin(x); }); }
void vvcosf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::cos(x); }); }
void vvacosf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::acos(x); }); }
void vvtanf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::tan(x); }); }
void vvatanf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::atan(x); }); }
void vvsinhf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::sinh(x); }); }
void vvasinhf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::asinh(x); }); }
void vvcoshf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::cosh(x); }); }
// Defined from 1 upwards; smaller values give NaN.
void vvacoshf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::acosh(x); }); }
void vvtanhf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::tanh(x); }); }
// Plus or minus 1 gives an infinity of the same sign, and anything beyond gives NaN.
void vvatanhf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::atanh(x); }); }
// 0 gives minus infinity and negative values NaN, as for vvlog10f.
void vvlogf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::log(x); }); }
void vvlog10f(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::log10(x); }); }
// Overflows to infinity above roughly 88.7, the limit of float.
void vvexpf(float* out, const float* in, const int* n) { Elementary(out, in, n, [](float x) { return std::exp(x); }); }

// The exponents y come before the bases x: y = 3 and x = 2 give 8, not 9.
void vvpowf(float* out, const float* y, const float* x, const int* n) {
  const int count = n ? *n : 0;
  for (int i = 0; i < count; ++i) out[i] = std::pow(x[i], y[i]);
}
