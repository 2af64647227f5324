#pragma once
// FFTW plans for the array transforms, made once per shape and kept for the life of
// the process.
//
// FFTW's planner is not thread-safe: every plan creation and destruction in the
// program, including plans that other subsystems make themselves (3D arrays, image
// stacks), must hold FFTWPlannerMutex(). Executing a plan (fftwf_execute and the
// new-array forms) is thread-safe and needs no lock; a cached plan may run on many
// threads at once, each on its own buffer.
//
// The cached plans are complex-to-complex, in place, made with FFTW_ESTIMATE (which
// never touches the buffers), and keyed by shape, sign, strides and the buffer's SIMD
// alignment, so the new-array execute functions may run them on any buffer of the
// same shape and alignment. Callers never destroy a cached plan.

#include <fftw3.h>

#include <cstddef>
#include <mutex>

std::mutex& FFTWPlannerMutex();

// An in-place plan for interleaved complex data of height x width elements (rows
// the slow dimension), sign FFTW_FORWARD or FFTW_BACKWARD. height 1 gives a 1-D plan
// of length width. Execute with fftwf_execute_dft(plan, data, data) on `data` (or on
// any buffer of the same size and fftwf_alignment_of), then give it back with
// ReleasePlan. Null when FFTW cannot plan the size.
fftwf_plan AcquireComplexPlan(int width, int height, int sign, fftwf_complex* data);

// An in-place split-complex plan (FFTW's guru interface): nr rows by nc columns,
// element (c, r) at ri[r*rowStride + c*colStride] and ii[...]. Always forward
// (exp(-i...)); the backward transform is this plan with ri and ii exchanged.
// Only views with ii - ri = +-1 (interleaved data seen as split) are cached; a plan
// for separate part arrays is made for one use. Give it back with ReleasePlan.
fftwf_plan AcquireSplitPlan(int nc, int nr, long colStride, long rowStride, float* ri, float* ii);

// Gives back a plan from the Acquire functions: cached plans are kept, one-use plans
// are destroyed (under the planner lock).
void ReleasePlan(fftwf_plan plan);

// Number of plans held in the cache (for tests).
std::size_t CachedFFTPlanCount();
