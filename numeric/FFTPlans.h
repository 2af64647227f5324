#pragma once
// FFTW plans for the array transforms, made once per shape and kept for the life of
// the process.
//
// FFTW's planner is not thread-safe: every plan creation and destruction in the
// program, including plans that other subsystems make themselves (3D arrays, image
// stacks), and every call of FFTW's wisdom functions must hold FFTWPlannerMutex(). Executing a plan (fftwf_execute and the
// new-array forms) is thread-safe and needs no lock; a cached plan may run on many
// threads at once, each on its own buffer.
//
// The cached complex and real-to-complex plans are made with FFTW_MEASURE, which
// times candidate algorithms by running them: measuring runs on scratch buffers of
// the caller's SIMD alignment, never on the caller's data (a plan read from wisdom
// touches no buffer). Plans are keyed by shape, sign, strides and alignment, so the
// new-array execute functions may run them on any buffer of the same shape and
// alignment. Callers never destroy a cached plan.
//
// Measuring is slow (seconds for a large image), so what FFTW learns is kept in a
// wisdom file in the user's cache folder: it is read once, before the first plan of
// the process, and rewritten (a temporary file, then a rename) whenever a new plan
// had to be measured. The file ends in a line naming the FFTW build and precision
// that wrote it, the processor it was measured on and a SHA-256 digest of the text:
// FFTW aborts the process on some damaged wisdom, so a file that fails the check
// (damaged, cut short, from another FFTW build or precision) never reaches FFTW, and
// plans timed on another kind of processor are not kept; such a file is ignored with
// a log line and later replaced.

#include <fftw3.h>

#include <QString>
#include <cstddef>
#include <mutex>

std::mutex& FFTWPlannerMutex();
// Takes the planner lock for a transform of width x height (0 x 0: of no one shape).
// While the planning thread measures another shape, that measuring gives way first:
// it ends with an estimated plan within a fraction of a second (FFTW reads its time
// limit between trials), and the shape is measured again once the transforms pause.
// Otherwise a transform asked for meanwhile would wait out the whole measuring: half
// a minute for an image of prime sides. A transform of the shape being measured
// waits for it, and then has its measured plan.
std::unique_lock<std::mutex> LockFFTWPlanner(int width = 0, int height = 0);

// An in-place plan for interleaved complex data of height x width elements (rows
// the slow dimension), sign FFTW_FORWARD or FFTW_BACKWARD. height 1 gives a 1-D plan
// of length width. Execute with fftwf_execute_dft(plan, data, data) on `data` (or on
// any buffer of the same size and fftwf_alignment_of), then give it back with
// ReleasePlan. Null when FFTW cannot plan the size.
fftwf_plan AcquireComplexPlan(int width, int height, int sign, fftwf_complex* data);

// An out-of-place forward plan from height x width real values (rows contiguous) to
// the non-redundant half of their transform: columns 0 to width/2 of each row of a
// complex output whose rows are `width` elements apart, so the output has the size
// and layout of the full complex transform (FillHermitianHalf completes it). The
// plan may overwrite its input. Execute with fftwf_execute_dft_r2c(plan, in, out) on
// buffers of the alignments of `in` and `out`; give it back with ReleasePlan.
fftwf_plan AcquireRealToComplexPlan(int width, int height, const float* in, fftwf_complex* out);

// Writes columns width/2 + 1 to width - 1 of a real input's transform from the
// other half: X(u, v) = conj(X(width - u, (height - v) mod height)).
void FillHermitianHalf(float* data, int width, int height);

// An in-place split-complex plan (FFTW's guru interface): nr rows by nc columns,
// element (c, r) at ri[r*rowStride + c*colStride] and ii[...]. Always forward
// (exp(-i...)); the backward transform is this plan with ri and ii exchanged.
// Made with FFTW_ESTIMATE, which leaves the buffers alone: the strided views it
// serves have no scratch buffer of the same layout.
// Only views with ii - ri = +-1 (interleaved data seen as split) are cached; a plan
// for separate part arrays is made for one use. Give it back with ReleasePlan.
fftwf_plan AcquireSplitPlan(int nc, int nr, long colStride, long rowStride, float* ri, float* ii);

// Out-of-place forward plan from height x width real values to the compact half of
// their transform: height rows of width/2 + 1 complex elements. The input is kept
// unless mayDestroyInput. Execute with fftwf_execute_dft_r2c on buffers of the same
// alignments.
fftwf_plan AcquireCompactRealToComplexPlan(int width, int height, const float* in, fftwf_complex* out,
                                           bool mayDestroyInput = false);

// The forward transform of height x width real values as the full complex spectrum:
// `out` holds 2 x width x height floats, rows `width` elements apart. The compact half
// is written into the end of `out` and spread over it in place, and the other half is
// filled by symmetry: no second buffer, and every write of the spread goes forward
// through `out`. `in` may be overwritten. False, `in` untouched, when FFTW cannot
// plan the size.
bool RealToFullSpectrum(float* in, int width, int height, float* out);
// The same through `half`, a buffer of 2 x (width/2 + 1) x height floats on a 64-byte
// boundary: the compact half is made there by RealToHalfSpectrum (`in` is kept), and
// each pair of mirror rows of `out` is written from it in one pass, with stores that
// bypass the cache when `out` is too large to stay there. Quicker than the in-place
// form at the cost of the buffer.
bool RealToFullSpectrum(float* in, int width, int height, float* out, float* half);

// The compact half spectrum of height x width real values into `half`, rows of
// width/2 + 1 complex elements, `in` kept. The routes: the rows copied into `half`
// and one in-place plan over the padded rows; the rows transformed out of place from
// `in` and then the columns in place; or, for even widths, each row transformed as a
// complex row of half the length and unpacked into `half`, then the columns in place
// (by one plan over all of them, or a few at a time through a small contiguous
// buffer: the way a large shape's first transforms go while its plans are measured).
// Which is quickest depends on the size and on how busy the memory is, so by default
// each shape and alignment is timed once, on scratch buffers, when first seen (a few
// transforms beside the planning), and the quickest route kept for the process. A
// route asked for that cannot take the shape (half-length rows of an odd width,
// rows then columns of a single row) gives way to the in-place one. False when FFTW
// cannot plan the size.
enum class HalfSpectrumRoute { Quicker, InPlace, RowsThenColumns, HalfLengthRows, HalfLengthRowsColumnBlocks };
bool RealToHalfSpectrum(float* in, int width, int height, float* half,
                        HalfSpectrumRoute route = HalfSpectrumRoute::Quicker);
// The route timing chose for this shape and these buffers' alignments; Quicker while
// none has been chosen (benchmarks).
HalfSpectrumRoute ChosenHalfSpectrumRoute(int width, int height, const float* in, const float* half);
// Its inverse: the compact half spectrum to height x width real values, unnormalised.
// The input is destroyed. Execute with fftwf_execute_dft_c2r.
fftwf_plan AcquireComplexToRealPlan(int width, int height, fftwf_complex* in, float* out);

// An in-place forward plan from height x width real values, each row padded to
// 2 x (width/2 + 1) floats, to the compact half of their transform in the same
// buffer. Execute with fftwf_execute_dft_r2c(plan, d, (fftwf_complex*)d) on buffers
// of the same alignment.
fftwf_plan AcquireInPlaceRealToComplexPlan(int width, int height, float* data);

// ---- 3-D transforms (the volumes) -----------------------------------------------------

// An in-place plan for interleaved complex data of nz x ny x nx elements (x the
// contiguous dimension), sign FFTW_FORWARD or FFTW_BACKWARD: with ny 1 a 1-D plan of
// the first nx elements only, else with nz 1 a 2-D plan, else a 3-D one. Execute
// with fftwf_execute_dft on `data` or a buffer of the same size and alignment; give
// it back with ReleasePlan. Volumes above kMaxMeasured3DElements are planned with
// FFTW_ESTIMATE (measuring would need a second buffer of their size). Null when FFTW
// cannot plan the size.
constexpr long kMaxMeasured3DElements = 1L << 25;
fftwf_plan AcquireComplexPlan3D(int nx, int ny, int nz, int sign, fftwf_complex* data);

// An out-of-place forward plan from nz x ny x nx real values to the non-redundant
// half of their transform, written into a complex output of the full size and
// layout (x rows nx elements apart, each holding its first nx/2 + 1 elements);
// FillHermitianHalf3D completes it. Needs ny and nz of at least 2. The plan may
// overwrite its input. Execute with fftwf_execute_dft_r2c.
fftwf_plan AcquireRealToComplexPlan3D(int nx, int ny, int nz, const float* in, fftwf_complex* out);

// Writes x = nx/2 + 1 .. nx - 1 of a real input's 3-D transform from the other half:
// X(u, v, w) = conj(X(nx - u, (ny - v) mod ny, (nz - w) mod nz)).
void FillHermitianHalf3D(float* data, int nx, int ny, int nz);

// Gives back a plan from the Acquire functions: cached plans are kept, one-use plans
// are destroyed (under the planner lock).
void ReleasePlan(fftwf_plan plan);

// Number of plans held in the cache (for tests).
std::size_t CachedFFTPlanCount();

// A problem of 2^18 values or more (a 512 x 512 image) is never measured on the
// thread that asked for it: when wisdom does not know it, that transform runs on an
// estimated plan made for that one use (FFTW_ESTIMATE: milliseconds), and the
// measured plans (and, for RealToHalfSpectrum, the choice of route) are made on a
// planning thread of their own for the next transform of that shape. Until they are
// there, each transform of the shape is estimated again. The planning thread holds
// the planner lock only while it plans, and its measuring gives way to a transform
// of another shape that waits for the lock (LockFFTWPlanner).
// Blocks until the planning thread has nothing left to do (tests, benchmarks).
void WaitForFFTPlanning();
// Shapes queued or being planned on the planning thread.
std::size_t PendingFFTPlanning();
// Holds queued jobs back until called with false (tests).
void PauseFFTPlanning(bool paused);
// Whether the planning thread is measuring a plan right now (tests).
bool FFTPlanningIsMeasuring();

// ---- wisdom --------------------------------------------------------------------------

// The wisdom file: by default "fftw-wisdom-float" in QStandardPaths::CacheLocation.
QString FFTWisdomPath();
// Uses another wisdom file (an empty path: none) and reads it before the next plan
// that has to be made. Plans already made stay in the cache.
void SetFFTWisdomPath(const QString& path);

enum class FFTWisdomLoad {
  NotYet,    // no plan has been made since the path was set
  NoFile,    // there was no file (or no path)
  Imported,  // FFTW accepted the file
  Ignored,   // the file failed its check or FFTW refused it; planning went on without it
};
FFTWisdomLoad FFTWisdomLoadResult();

// Plans this process had to measure because the wisdom held nothing for them.
std::size_t MeasuredFFTPlanCount();
