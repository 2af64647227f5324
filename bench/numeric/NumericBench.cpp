// Transforms through TArray beside a bare FFTW plan of the same size, and element-wise
// arithmetic on 4096 x 4096 arrays reported as memory throughput.
//
// Run from a Release build: build-bench/bench/bench_numeric
// The transform ratio is TArray time / bare-plan time at the same size; the element-wise
// rows report bytes moved (reads + writes of whole arrays) per second.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"

namespace {

std::vector<float> Values(std::size_t n) {
  std::vector<float> v(n);
  unsigned s = 1234567u;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>((s >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
  return v;
}

// Forward 2D complex transform of n x n through TArray (the power-of-two path).
void BM_TArrayFFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = Values(2 * static_cast<std::size_t>(n) * n);
  TArray a(n, n, kComplexArray, source.data());
  a.FFT();  // the plan is made once, outside the timing, as for the bare plan
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a.data, source.data(), source.size() * sizeof(float));
    state.ResumeTiming();
    a.FFT();
    benchmark::DoNotOptimize(a.data);
  }
}

// The same through the general (FFTW) path of TArray.
void BM_TArrayFFTW(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = Values(2 * static_cast<std::size_t>(n) * n);
  TArray a(n, n, kComplexArray, source.data());
  a.FFTW();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a.data, source.data(), source.size() * sizeof(float));
    state.ResumeTiming();
    a.FFTW();
    benchmark::DoNotOptimize(a.data);
  }
}

// A bare in-place FFTW plan (estimate, as the array's plans) on an FFTW buffer.
void BM_BareFFTWPlan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = Values(2 * static_cast<std::size_t>(n) * n);
  auto* buffer = fftwf_alloc_complex(static_cast<std::size_t>(n) * n);
  fftwf_plan plan;
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    plan = fftwf_plan_dft_2d(n, n, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buffer, source.data(), source.size() * sizeof(float));
    state.ResumeTiming();
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buffer);
  }
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    fftwf_destroy_plan(plan);
  }
  fftwf_free(buffer);
}

// Round trip through TArray (forward, inverse normalised) and through bare plans with
// the same normalisation.
void BM_TArrayRoundTrip(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = Values(2 * static_cast<std::size_t>(n) * n);
  TArray a(n, n, kComplexArray, source.data());
  for (auto _ : state) {
    a.FFT();
    a.IFFT(true, true);
    benchmark::DoNotOptimize(a.data);
  }
}

void BM_BareRoundTrip(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::size_t count = static_cast<std::size_t>(n) * n;
  const std::vector<float> source = Values(2 * count);
  auto* buffer = fftwf_alloc_complex(count);
  std::memcpy(buffer, source.data(), source.size() * sizeof(float));
  fftwf_plan forward, backward;
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    forward = fftwf_plan_dft_2d(n, n, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
    backward = fftwf_plan_dft_2d(n, n, buffer, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
  }
  float* f = reinterpret_cast<float*>(buffer);
  const float scale = 1.0f / static_cast<float>(count);
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(backward);
    for (std::size_t i = 0; i < 2 * count; ++i) f[i] *= scale;
    benchmark::DoNotOptimize(buffer);
  }
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
  }
  fftwf_free(buffer);
}

// The minimum over repetitions is the least disturbed by other work on the machine.
double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
#define TRANSFORM_SIZES                                                                           \
  ->Arg(512)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics( \
      "min", Minimum)
BENCHMARK(BM_BareFFTWPlan) TRANSFORM_SIZES;
BENCHMARK(BM_TArrayFFT) TRANSFORM_SIZES;
BENCHMARK(BM_TArrayFFTW) TRANSFORM_SIZES;
BENCHMARK(BM_BareRoundTrip) TRANSFORM_SIZES;
BENCHMARK(BM_TArrayRoundTrip) TRANSFORM_SIZES;

// ---- element-wise arithmetic on 4096 x 4096 ------------------------------------------

constexpr int kSide = 4096;
constexpr std::size_t kCount = static_cast<std::size_t>(kSide) * kSide;

// Reference: the copy bandwidth of the machine (read + write of one array).
void BM_Memcpy(benchmark::State& state) {
  std::vector<float> a = Values(kCount), b(kCount);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kCount * sizeof(float));
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(state.iterations() * 2 * kCount * sizeof(float));
}

template <int Complex, int Streams, class Op>
void ArrayOp(benchmark::State& state, Op op) {
  const std::vector<float> v = Values((Complex ? 2 : 1) * kCount);
  TArray a(kSide, kSide, Complex ? kComplexArray : kRealArray, v.data());
  TArray b(kSide, kSide, Complex ? kComplexArray : kRealArray, v.data());
  for (auto _ : state) {
    op(a, b);
    benchmark::DoNotOptimize(a.data);
  }
  state.SetBytesProcessed(state.iterations() * Streams * static_cast<int64_t>(a.FloatCount()) * sizeof(float));
}

void BM_RealAddArray(benchmark::State& s) { ArrayOp<0, 3>(s, [](TArray& a, TArray& b) { a += b; }); }
void BM_RealMultiplyArray(benchmark::State& s) { ArrayOp<0, 3>(s, [](TArray& a, TArray& b) { a *= b; }); }
void BM_RealDivideArray(benchmark::State& s) { ArrayOp<0, 3>(s, [](TArray& a, TArray& b) { a /= b; }); }
void BM_RealScale(benchmark::State& s) { ArrayOp<0, 2>(s, [](TArray& a, TArray&) { a *= 1.0000001f; }); }
void BM_RealAddScalar(benchmark::State& s) { ArrayOp<0, 2>(s, [](TArray& a, TArray&) { a += 1e-7f; }); }
void BM_ComplexMultiplyArray(benchmark::State& s) { ArrayOp<1, 3>(s, [](TArray& a, TArray& b) { a *= b; }); }
void BM_ComplexAddArray(benchmark::State& s) { ArrayOp<1, 3>(s, [](TArray& a, TArray& b) { a += b; }); }
// A free operator allocates and fills its result: reads a and b, writes the result.
void BM_RealSumNewArray(benchmark::State& s) {
  ArrayOp<0, 3>(s, [](TArray& a, TArray& b) {
    TArray c = a + b;
    benchmark::DoNotOptimize(c.data);
  });
}

#define ELEMENTWISE ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_Memcpy) ELEMENTWISE;
BENCHMARK(BM_RealAddArray) ELEMENTWISE;
BENCHMARK(BM_RealMultiplyArray) ELEMENTWISE;
BENCHMARK(BM_RealDivideArray) ELEMENTWISE;
BENCHMARK(BM_RealScale) ELEMENTWISE;
BENCHMARK(BM_RealAddScalar) ELEMENTWISE;
BENCHMARK(BM_ComplexAddArray) ELEMENTWISE;
BENCHMARK(BM_ComplexMultiplyArray) ELEMENTWISE;
BENCHMARK(BM_RealSumNewArray) ELEMENTWISE;

}  // namespace

BENCHMARK_MAIN();
