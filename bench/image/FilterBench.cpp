// Image filters side by side with scipy: the Gaussian low pass of a real image (forward
// transform, weights, inverse transform) against rfft2 * g, irfft2, and the Sobel
// magnitude against scipy.ndimage.sobel in both directions with wrap-around, on
// N x N float32 images.
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter='Filter'
// The scipy side is bench/image/filter_peer.py (needs numpy and scipy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "image/TImage.h"
#include "numeric/FFTPlans.h"

namespace {
PythonPeer& Peer() { return PythonPeer::For(PythonPeer::Beside(__FILE__, "filter_peer.py")); }

// Frequencies in 1/pixel, as the peer's fftfreq gives them.
constexpr float kSigma = 0.1f;

void FilterGaussianLowPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(static_cast<std::size_t>(n) * n, 7654321u, false);
  TImage image(n, n, source.data());
  image.GaussianLowPassFilter(kSigma);  // plans made outside the timing
  WaitForFFTPlanning();                 // and measured
  for (auto _ : state) {
    std::memcpy(image.pixelArray->data, source.data(), source.size() * sizeof(float));
    state.SetIterationTime(Seconds([&] { image.GaussianLowPassFilter(kSigma); }));
  }
}

void FilterSobel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(static_cast<std::size_t>(n) * n, 7654321u, false);
  TImage image(n, n, source.data());
  for (auto _ : state) {
    std::memcpy(image.pixelArray->data, source.data(), source.size() * sizeof(float));
    state.SetIterationTime(Seconds([&] { image.Sobel(); }));
  }
}

void FilterScipyGaussian(benchmark::State& state) { PeerBench(state, Peer(), "gauss"); }
void FilterScipySobel(benchmark::State& state) { PeerBench(state, Peer(), "sobel"); }
void FilterScipySobelOneAxis(benchmark::State& state) { PeerBench(state, Peer(), "sobel1"); }

#define FILTER_ROW(fn) BENCHMARK(fn)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond)
FILTER_ROW(FilterGaussianLowPass);
FILTER_ROW(FilterScipyGaussian);
FILTER_ROW(FilterSobel);
FILTER_ROW(FilterScipySobel);
FILTER_ROW(FilterScipySobelOneAxis);
}  // namespace
