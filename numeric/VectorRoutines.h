#pragma once
// Element-wise arithmetic on whole float buffers, used by the array classes (2D and 3D).
//
// Real vectors are n consecutive floats; complex vectors are n interleaved elements
// (re, im), 2n floats. Counts are element counts (complex elements for the C routines).
// The output may be the same buffer as the first input; nothing is checked, nothing
// is reported, and division by zero gives the IEEE results. A count of 0 or less
// does nothing.
//
// Additions and subtractions of a real vector or scalar to a complex vector write the
// real parts of out only: with out == c the imaginary parts stay, with a separate out
// its imaginary parts keep whatever they held.

#include "numeric/Cmplx.h"

// ---- one float vector, out[i] = f(in[i]) -------------------------------------------
void AV_vsqrt(const float* in, long n, float* out);
void AV_vsin(const float* in, long n, float* out);
void AV_vasin(const float* in, long n, float* out);
void AV_vcos(const float* in, long n, float* out);
void AV_vacos(const float* in, long n, float* out);
void AV_vtan(const float* in, long n, float* out);
void AV_vatan(const float* in, long n, float* out);
void AV_vsinh(const float* in, long n, float* out);
void AV_vasinh(const float* in, long n, float* out);
void AV_vcosh(const float* in, long n, float* out);
void AV_vacosh(const float* in, long n, float* out);
void AV_vtanh(const float* in, long n, float* out);
void AV_vatanh(const float* in, long n, float* out);
void AV_vlog(const float* in, long n, float* out);
void AV_vlog10(const float* in, long n, float* out);
void AV_vexp(const float* in, long n, float* out);
// ln(in) times 1/ln 2 rounded to float (1.4426950f).
void AV_vlog2(const float* in, long n, float* out);
void AV_vsq(const float* in, long n, float* out);
void AV_vabs(const float* in, long n, float* out);
void AV_vsmul(const float* in, float s, long n, float* out);
// out[i] = in[i] raised to e.
void AV_pow(const float* in, float e, long n, float* out);
// n floats, stride apart, set to 0.
void AV_vclr(float* buffer, long stride, long n);
// Sum of squares of n floats, formed as n times the mean of squares, in single precision.
float AV_vsumsq(const float* in, long n);
// In place on n interleaved complex elements: z becomes conj(z) * z = (|z|^2, 0).
// The third argument is not used.
void AV_vmulvconjugate(float* buffer, long n, float* unused);

// ---- real vectors ---------------------------------------------------------------
void VectorVectorAdd(const float* a, const float* b, float* out, long n);       // a + b
void VectorVectorSubtract(const float* a, const float* b, float* out, long n);  // a - b
void VectorVectorMultiply(const float* a, const float* b, float* out, long n);  // a * b
void VectorVectorDivide(const float* a, const float* b, float* out, long n);    // a / b
void VectorScalarAdd(const float* a, float s, float* out, long n);
void VectorScalarsubtract(const float* a, float s, float* out, long n);  // a + (-s)
void VectorScalarMultiply(const float* a, float s, float* out, long n);
void VectorScalarDivide(const float* a, float s, float* out, long n);

// ---- complex vectors -------------------------------------------------------------
void CVectorRVectorMultiply(const float* c, const float* r, float* out, long n);  // (c.re r, c.im r)
void CVectorRVectorDivide(const float* c, const float* r, float* out, long n);    // (c.re / r, c.im / r)
void CVectorRVectorAdd(const float* c, const float* r, float* out, long n);       // out.re = c.re + r
void CVectorRVectorSubtract(const float* c, const float* r, float* out, long n);  // out.re = c.re - r
void CVectorScalarAdd(const float* c, float s, float* out, long n);               // out.re = c.re + s
void CVectorScalarSubtract(const float* c, float s, float* out, long n);          // out.re = c.re - s
void CVectorScalarMultiply(const float* c, float s, float* out, long n);          // both parts * s
void CVectorScalarDivide(const float* c, float s, float* out, long n);            // both parts * (1/s)
void CVectorCVectorAdd(const float* a, const float* b, float* out, long n);
void CVectorCVectorSubtract(const float* a, const float* b, float* out, long n);  // a - b
void CVectorCVectorMultiply(const float* a, const float* b, float* out, long n);  // a * b
void CVectorCVectorDivide(const float* a, const float* b, float* out, long n);    // a / b
void CVectorCScalarAdd(const float* c, const Cmplx& k, float* out, long n);
void CVectorCScalarSubtract(const float* c, const Cmplx& k, float* out, long n);
void CVectorCScalarMultiply(const float* c, const Cmplx& k, float* out, long n);
void CVectorCScalarDivide(const float* c, const Cmplx& k, float* out, long n);
