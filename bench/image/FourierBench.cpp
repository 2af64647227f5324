// The image's power spectrum and normalised correlation side by side with their
// scipy forms (bench/image/fourier_peer.py), on 1024 x 1024 and 2048 x 2048 float32.
//
// Run from a Release build with -DQUARVEL_BUILD_BENCH=ON, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter='PS|Correlate'
// The peer runs when /usr/bin/python3 (or $QUARVEL_BENCH_PYTHON) has numpy and scipy;
// both sides are asked alternately for one timed call per iteration. The first run on
// a machine measures the FFTW plans; the wisdom file keeps them for later runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "image/TImage.h"
#include "image/TwoImageOperations.h"

namespace {
PythonPeer& Peer() { return PythonPeer::For(PythonPeer::Beside(__FILE__, "fourier_peer.py")); }

void PeerBench(benchmark::State& state, const char* request) {
  const std::string text = std::string(request) + " " + std::to_string(state.range(0));
  if (Peer().Time(text) < 0) {  // first call: data and plans, not timed
    state.SkipWithError("the peer did not answer");
    return;
  }
  for (auto _ : state) state.SetIterationTime(Peer().Time(text));
}

// TImage::PS in place; the pixels are put back outside the timing.
void ImagePS(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(std::size_t(n) * n, 11, false);
  TImage image(n, n, source.data());
  image.PS();  // the plan is made (or read from wisdom) once, outside the timing
  for (auto _ : state) {
    std::memcpy(image.pixelArray->data, source.data(), source.size() * sizeof(float));
    state.SetIterationTime(Seconds([&] { image.PS(); }));
  }
}

// Correlate(a, b): a new image each time, freed outside the timing.
void ImageCorrelate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> va = LcgValues(std::size_t(n) * n, 11, false), vb = LcgValues(std::size_t(n) * n, 12, false);
  TImage a(n, n, va.data()), b(n, n, vb.data());
  delete Correlate(&a, &b);
  for (auto _ : state) {
    TImage* r = nullptr;
    state.SetIterationTime(Seconds([&] { r = Correlate(&a, &b); }));
    delete r;
  }
}

void Sized(benchmark::internal::Benchmark* b) {
  b->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
  Sized(benchmark::RegisterBenchmark("PS/TImage", ImagePS));
  Sized(benchmark::RegisterBenchmark("PS/scipy", PeerBench, "ps"));
  Sized(benchmark::RegisterBenchmark("Correlate/TImage", ImageCorrelate));
  Sized(benchmark::RegisterBenchmark("Correlate/scipy", PeerBench, "correlate"));
  return true;
}();
}  // namespace
