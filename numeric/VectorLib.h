#pragma once
// A small single-precision vector library for Linux: the element-wise arithmetic,
// split-complex conversion and arithmetic, reductions, elementary functions and the
// 2D power-of-two complex FFT that the array classes use, under the names and with
// the operand order of the desktop platform's vector library that the program was
// first written for. Written from the documented behaviour only.
//
// Conventions every function keeps:
// - Strides are counts of floats (for split vectors: of elements of each part) and
//   may be negative; the first element is at the pointer given.
// - Operand order follows that library, which is not always "a op b": vDSP_vsub
//   and vDSP_vdiv take the subtrahend / divisor FIRST:
//     vDSP_vsub(B, 1, A, 1, C, 1, n)  ->  C = A - B
//     vDSP_vdiv(B, 1, A, 1, C, 1, n)  ->  C = A / B
//     vDSP_zvdiv(&B, 1, &A, 1, &C, 1, n) -> C = A / B
// - The output may be the same buffer as an input (in-place use). Partially
//   overlapping buffers are not supported.
// - A count of 0 does nothing (reductions then give: min +inf, max -inf, sum 0,
//   means NaN).
// - Contiguous operands (stride 1) run as plain loops the compiler vectorises.
//
// FFT: vDSP_create_fftsetup(log2n, kFFTRadix2) returns a setup good for sizes up to
// 2^log2n; vDSP_fft2d_zip transforms a split-complex 2D array in place:
//   forward  (kFFTDirection_Forward  = +1): X(u,v) = sum x(c,r) exp(-2 pi i (u c/NC + v r/NR))
//   inverse  (kFFTDirection_Inverse  = -1): the same sum with exp(+2 pi i ...)
// Neither direction scales; the caller divides by NC*NR after an inverse transform.
// It runs on FFTW; plans are cached per shape and made under the process-wide planner
// lock (numeric/FFTPlans.h), so setups and transforms may be used from any thread.

#include <cstddef>

using vDSP_Length = unsigned long;
using vDSP_Stride = long;

struct DSPComplex {
  float real;
  float imag;
};

struct DSPSplitComplex {
  float* realp;
  float* imagp;
};

using FFTDirection = int;
using FFTRadix = int;
constexpr FFTDirection kFFTDirection_Forward = +1;
constexpr FFTDirection kFFTDirection_Inverse = -1;
constexpr FFTRadix kFFTRadix2 = 0;

struct QuarvelFFTSetup;  // opaque
using FFTSetup = QuarvelFFTSetup*;

// ---- element-wise arithmetic -------------------------------------------------------
void vDSP_vadd(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N);  // C = A + B
void vDSP_vsub(const float* B, vDSP_Stride IB, const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC,
               vDSP_Length N);  // C = A - B
void vDSP_vmul(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N);  // C = A * B
void vDSP_vdiv(const float* B, vDSP_Stride IB, const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC,
               vDSP_Length N);  // C = A / B
void vDSP_vsadd(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC,
                vDSP_Length N);  // C = A + *B
void vDSP_vsmul(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC,
                vDSP_Length N);  // C = A * *B
void vDSP_vsdiv(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC,
                vDSP_Length N);  // C = A / *B
void vDSP_vsq(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N);   // C = A*A
void vDSP_vabs(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N);  // C = |A|
void vDSP_vfill(const float* A, float* C, vDSP_Stride IC, vDSP_Length N);                 // C = *A
void vDSP_vclr(float* C, vDSP_Stride IC, vDSP_Length N);                                  // C = 0

// ---- reductions ---------------------------------------------------------------------
void vDSP_minv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);    // *C = min A
void vDSP_maxv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);    // *C = max A
void vDSP_meanv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);   // *C = sum A / N
void vDSP_sve(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);     // *C = sum A
void vDSP_measqv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);  // *C = sum A*A / N

// ---- split complex ------------------------------------------------------------------
// Interleaved (real at float i*IC, imaginary at i*IC + 1) to split and back.
void vDSP_ctoz(const DSPComplex* C, vDSP_Stride IC, const DSPSplitComplex* Z, vDSP_Stride IZ, vDSP_Length N);
void vDSP_ztoc(const DSPSplitComplex* Z, vDSP_Stride IZ, DSPComplex* C, vDSP_Stride IC, vDSP_Length N);
// Every element of C = the split scalar (*A->realp, *A->imagp).
void vDSP_zvfill(const DSPSplitComplex* A, const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Length N);
// C = A * B for conjugate = 1; C = conj(A) * B for conjugate = -1.
void vDSP_zvmul(const DSPSplitComplex* A, vDSP_Stride IA, const DSPSplitComplex* B, vDSP_Stride IB,
                const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Length N, int conjugate);
// C = A / B (divisor first).
void vDSP_zvdiv(const DSPSplitComplex* B, vDSP_Stride IB, const DSPSplitComplex* A, vDSP_Stride IA,
                const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Length N);

// ---- 2D complex FFT ---------------------------------------------------------------
// Null for a radix other than kFFTRadix2 or a negative / too large log2n.
FFTSetup vDSP_create_fftsetup(vDSP_Length log2n, FFTRadix radix);
void vDSP_destroy_fftsetup(FFTSetup setup);
// In place on C: element (column c, row r) has its real part at C->realp[r*IR + c*IC]
// and its imaginary part at C->imagp[r*IR + c*IC]; IR = 0 means IC * 2^log2nc.
// NC = 2^log2nc columns (the contiguous dimension), NR = 2^log2nr rows. Does nothing
// when the setup is null or smaller than either size, or IC < 1.
void vDSP_fft2d_zip(FFTSetup setup, const DSPSplitComplex* C, vDSP_Stride IC, vDSP_Stride IR,
                    vDSP_Length log2nc, vDSP_Length log2nr, FFTDirection direction);

// ---- elementary functions, out[i] = f(in[i]) for i < *n ----------------------------
void vvsqrtf(float* out, const float* in, const int* n);
void vvsinf(float* out, const float* in, const int* n);
void vvasinf(float* out, const float* in, const int* n);
void vvcosf(float* out, const float* in, const int* n);
void vvacosf(float* out, const float* in, const int* n);
void vvtanf(float* out, const float* in, const int* n);
void vvatanf(float* out, const float* in, const int* n);
void vvsinhf(float* out, const float* in, const int* n);
void vvasinhf(float* out, const float* in, const int* n);
void vvcoshf(float* out, const float* in, const int* n);
void vvacoshf(float* out, const float* in, const int* n);
void vvtanhf(float* out, const float* in, const int* n);
void vvatanhf(float* out, const float* in, const int* n);
void vvlogf(float* out, const float* in, const int* n);
void vvlog10f(float* out, const float* in, const int* n);
void vvexpf(float* out, const float* in, const int* n);
// out[i] = x[i] raised to y[i] (the exponent vector comes first).
void vvpowf(float* out, const float* y, const float* x, const int* n);
