/*
 * Carries out element-wise arithmetic on float buffers, partly by forwarding to the vDSP and vv
 * routines and partly in plain loops over interleaved (re, im) pairs. The wrappers adapt what the
 * library expects: scalars go by pointer, subtrahends and divisors go first, and counts pass
 * through Len or are split by InChunks. Complex data is handled either as 2n plain floats, when
 * both parts get the same treatment, or with stride 2, when just the real parts change. The
 * functions share no state and need no call order; the caller owns the buffers and sizes them.
 */
#include "numeric/VectorRoutines.h"

#include "numeric/VectorLib.h"

namespace {
// Counts reach the vector library as unsigned lengths; negative counts do nothing.
inline vDSP_Length Len(long n) { return n > 0 ? static_cast<vDSP_Length>(n) : 0; }

// The elementary-function entry points take a 32-bit count; longer vectors go in pieces.
template <class F>
void InChunks(F f, const float* in, long n, float* out) {
  // 2^30 fits a 32-bit int, so the cast below loses nothing. With n = 2^31 + 5 the loop makes
  // three calls, of 2^30, 2^30 and 5 elements.
  constexpr long kChunk = 1L << 30;
  while (n > 0) {
    const int part = static_cast<int>(n < kChunk ? n : kChunk);
    f(out, in, &part);
    in += part;
    // Both pointers advance by the same amount, so in-place use stays in step from one piece to
    // the next.
    out += part;
    n -= part;
  }
}
}  // namespace

void AV_vsqrt(const float* in, long n, float* out) { InChunks(vvsqrtf, in, n, out); }
void AV_vsin(const float* in, long n, float* out) { InChunks(vvsinf, in, n, out); }
void AV_vasin(const float* in, long n, float* out) { InChunks(vvasinf, in, n, out); }
void AV_vcos(const float* in, long n, float* out) { InChunks(vvcosf, in, n, out); }
void AV_vacos(const float* in, long n, float* out) { InChunks(vvacosf, in, n, out); }
void AV_vtan(const float* in, long n, float* out) { InChunks(vvtanf, in, n, out); }
void AV_vatan(const float* in, long n, float* out) { InChunks(vvatanf, in, n, out); }
void AV_vsinh(const float* in, long n, float* out) { InChunks(vvsinhf, in, n, out); }
void AV_vasinh(const float* in, long n, float* out) { InChunks(vvasinhf, in, n, out); }
void AV_vcosh(const float* in, long n, float* out) { InChunks(vvcoshf, in, n, out); }
void AV_vacosh(const float* in, long n, float* out) { InChunks(vvacoshf, in, n, out); }
void AV_vtanh(const float* in, long n, float* out) { InChunks(vvtanhf, in, n, out); }
void AV_vatanh(const float* in, long n, float* out) { InChunks(vvatanhf, in, n, out); }
void AV_vlog(const float* in, long n, float* out) { InChunks(vvlogf, in, n, out); }
void AV_vlog10(const float* in, long n, float* out) { InChunks(vvlog10f, in, n, out); }
void AV_vexp(const float* in, long n, float* out) { InChunks(vvexpf, in, n, out); }

// Takes the natural log into out, then rescales out in place, so a separate input is left
// untouched. For 8 that is about 2.0794 * 1.442695, or 3 to within rounding.
void AV_vlog2(const float* in, long n, float* out) {
  if (n <= 0) return;
  AV_vlog(in, n, out);
  const float invLn2 = 1.4426950f;
  vDSP_vsmul(out, 1, &invLn2, out, 1, Len(n));
}

void AV_vsq(const float* in, long n, float* out) { vDSP_vsq(in, 1, out, 1, Len(n)); }
void AV_vabs(const float* in, long n, float* out) { vDSP_vabs(in, 1, out, 1, Len(n)); }
void AV_vsmul(const float* in, float s, long n, float* out) { vDSP_vsmul(in, 1, &s, out, 1, Len(n)); }

void AV_pow(const float* in, float e, long n, float* out) {
  // Returning here keeps a negative n from reaching the array allocation below.
  if (n <= 0) return;
  float* exponents = new float[n];
  // The power routine takes a vector of exponents, so the single e is spread over a temporary as
  // long as the input.
  vDSP_vfill(&e, exponents, 1, Len(n));
  constexpr long kChunk = 1L << 30;
  // InChunks passes one input vector and this call needs two, so the splitting is repeated here,
  // with the same offset applied to all three buffers.
  for (long done = 0; done < n; done += kChunk) {
    const int part = static_cast<int>(n - done < kChunk ? n - done : kChunk);
    vvpowf(out + done, exponents + done, in + done, &part);
  }
  delete[] exponents;
}

// The stride lets one part of interleaved data be cleared: stride 2 with n = 3 zeroes floats 0, 2
// and 4 and leaves 1 and 3 alone.
void AV_vclr(float* buffer, long stride, long n) {
  const float zero = 0.0f;
  vDSP_vfill(&zero, buffer, stride, Len(n));
}

float AV_vsumsq(const float* in, long n) {
  // The mean over zero elements is NaN, and 0 * NaN would still be NaN, so an empty vector gets
  // its sum of 0 here.
  if (n <= 0) return 0.0f;
  float meanSquare = 0.0f;
  vDSP_measqv(in, 1, &meanSquare, Len(n));
  // For {1, 2, 3} the mean is 14/3 and the result about 14; the division and multiplication each
  // round, so the last digits can differ from a direct sum.
  return static_cast<float>(n) * meanSquare;
}

void AV_vmulvconjugate(float* buffer, long n, float*) {
  for (long i = 0; i < n; ++i) {
    // Both parts are read before either is written, because the second product still needs the
    // original real part. For example, (3, 4) becomes (25, 0).
    const float re = buffer[2 * i], im = buffer[2 * i + 1];
    buffer[2 * i] = re * re + im * im;
    buffer[2 * i + 1] = re * im - im * re;  // conj(z) * z: exactly 0 for finite z
  }
}

// ---- real vectors ---------------------------------------------------------------

void VectorVectorAdd(const float* a, const float* b, float* out, long n) { vDSP_vadd(a, 1, b, 1, out, 1, Len(n)); }
void VectorVectorSubtract(const float* a, const float* b, float* out, long n) {
  // b goes first because the library subtracts its first operand from its second; swapping them
  // would give b - a.
  vDSP_vsub(b, 1, a, 1, out, 1, Len(n));
}
void VectorVectorMultiply(const float* a, const float* b, float* out, long n) {
  vDSP_vmul(a, 1, b, 1, out, 1, Len(n));
}
void VectorVectorDivide(const float* a, const float* b, float* out, long n) { vDSP_vdiv(b, 1, a, 1, out, 1, Len(n)); }
void VectorScalarAdd(const float* a, float s, float* out, long n) { vDSP_vsadd(a, 1, &s, out, 1, Len(n)); }
void VectorScalarsubtract(const float* a, float s, float* out, long n) {
  // The scalar add is reused with the sign flipped; the library takes the scalar by address, hence
  // the local.
  const float negative = -s;
  vDSP_vsadd(a, 1, &negative, out, 1, Len(n));
}
void VectorScalarMultiply(const float* a, float s, float* out, long n) { vDSP_vsmul(a, 1, &s, out, 1, Len(n)); }
void VectorScalarDivide(const float* a, float s, float* out, long n) { vDSP_vsdiv(a, 1, &s, out, 1, Len(n)); }

// ---- complex vectors -------------------------------------------------------------

void CVectorRVectorMultiply(const float* c, const float* r, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    const float w = r[i];
    out[2 * i] = c[2 * i] * w;
    out[2 * i + 1] = c[2 * i + 1] * w;
  }
}

void CVectorRVectorDivide(const float* c, const float* r, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    const float w = r[i];
    out[2 * i] = c[2 * i] / w;
    out[2 * i + 1] = c[2 * i + 1] / w;
  }
}

// Stride 2 steps over the imaginary parts while r advances by one: c = (1, 2), (3, 4) with r = 10,
// 20 writes 11 and 23 to floats 0 and 2 of out.
void CVectorRVectorAdd(const float* c, const float* r, float* out, long n) { vDSP_vadd(c, 2, r, 1, out, 2, Len(n)); }
void CVectorRVectorSubtract(const float* c, const float* r, float* out, long n) {
  vDSP_vsub(r, 1, c, 2, out, 2, Len(n));
}
void CVectorScalarAdd(const float* c, float s, float* out, long n) { vDSP_vsadd(c, 2, &s, out, 2, Len(n)); }
void CVectorScalarSubtract(const float* c, float s, float* out, long n) {
  const float negative = -s;
  vDSP_vsadd(c, 2, &negative, out, 2, Len(n));
}
void CVectorScalarMultiply(const float* c, float s, float* out, long n) {
  // Both parts are scaled alike, so the n pairs are treated as 2n consecutive floats.
  if (n > 0) vDSP_vsmul(c, 1, &s, out, 1, Len(2 * n));
}
void CVectorScalarDivide(const float* c, float s, float* out, long n) {
  // One division serves the whole vector; the results can differ in the last bit from dividing
  // each part by s, as CVectorRVectorDivide does with its divisors.
  const float reciprocal = 1.0f / s;
  if (n > 0) vDSP_vsmul(c, 1, &reciprocal, out, 1, Len(2 * n));
}
void CVectorCVectorAdd(const float* a, const float* b, float* out, long n) {
  if (n > 0) vDSP_vadd(a, 1, b, 1, out, 1, Len(2 * n));
}
void CVectorCVectorSubtract(const float* a, const float* b, float* out, long n) {
  if (n > 0) vDSP_vsub(b, 1, a, 1, out, 1, Len(2 * n));
}

// The complex products and quotients run directly on the interleaved data (one pass,
// no split temporaries); the arithmetic is that of the split-complex operations.
void CVectorCVectorMultiply(const float* a, const float* b, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    // Copying all four parts first lets out be the same buffer as a or b, since the real part is
    // stored before the imaginary part is computed. (1, 2) * (3, 4) gives (3 - 8, 4 + 6) = (-5,
    // 10).
    const float ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
    out[2 * i] = ar * br - ai * bi;
    out[2 * i + 1] = ar * bi + ai * br;
  }
}

void CVectorCVectorDivide(const float* a, const float* b, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    const float ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
    // Multiplying a by conj(b) leaves the real divisor |b|^2. For (-5, 10) / (3, 4), d = 25 and
    // the result is (25/25, 50/25) = (1, 2). A zero b makes both parts 0/0, so NaN, for finite a.
    const float d = br * br + bi * bi;
    out[2 * i] = (ar * br + ai * bi) / d;
    out[2 * i + 1] = (ai * br - ar * bi) / d;
  }
}

void CVectorCScalarAdd(const float* c, const Cmplx& k, float* out, long n) {
  // Copied out of the reference so that writes to out cannot change the scalar partway through,
  // even if k lies inside that buffer.
  const float kr = k.re, ki = k.im;
  for (long i = 0; i < n; ++i) {
    out[2 * i] = c[2 * i] + kr;
    out[2 * i + 1] = c[2 * i + 1] + ki;
  }
}

void CVectorCScalarSubtract(const float* c, const Cmplx& k, float* out, long n) {
  const float kr = k.re, ki = k.im;
  for (long i = 0; i < n; ++i) {
    out[2 * i] = c[2 * i] - kr;
    out[2 * i + 1] = c[2 * i + 1] - ki;
  }
}

void CVectorCScalarMultiply(const float* c, const Cmplx& k, float* out, long n) {
  const float kr = k.re, ki = k.im;
  for (long i = 0; i < n; ++i) {
    const float cr = c[2 * i], ci = c[2 * i + 1];
    out[2 * i] = cr * kr - ci * ki;
    out[2 * i + 1] = cr * ki + ci * kr;
  }
}

void CVectorCScalarDivide(const float* c, const Cmplx& k, float* out, long n) {
  const float kr = k.re, ki = k.im;
  // |k|^2 is the same for every element, so it is computed once. For c = (2, 6) and k = (1, 1), d
  // = 2 and the result is (8/2, 4/2) = (4, 2).
  const float d = kr * kr + ki * ki;
  for (long i = 0; i < n; ++i) {
    const float cr = c[2 * i], ci = c[2 * i + 1];
    out[2 * i] = (cr * kr + ci * ki) / d;
    out[2 * i + 1] = (ci * kr - cr * ki) / d;
  }
}
