#pragma once
// The spectrum of real values through plans that cost nothing to make, for a first
// transform of a large shape: measuring its plans takes seconds, and a whole 2-D
// plan made without measuring runs several times slower than the measured one.

// The forward transform of height x width real values (rows contiguous, `in` kept)
// as the full complex spectrum: `out` holds 2 x width x height floats, element
// (u, v) at complex element v x width + u, as RealToFullSpectrum writes it. The rows
// go through one-dimensional real-to-complex transforms, the columns in blocks
// copied out to contiguous rows and back, each through an estimated plan made for
// this call; the other half follows from the conjugate symmetry. With twoThreads,
// arrays from 2^18 values up are done by two threads. False (out untouched) when
// FFTW cannot plan the size or memory for the column blocks is missing.
bool QuickRealToFullSpectrum(const float* in, int width, int height, float* out, bool twoThreads = true);
