// Free rotation of an image side by side with scipy.ndimage.rotate (order 1, mode
// "wrap"), 1024^2 and 2048^2 float32, both sides timed alternately in one run.
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter=Rotate
// The scipy side is bench/image/geometry_peer.py (needs numpy and scipy for
// /usr/bin/python3 or $QUARVEL_BENCH_PYTHON). The ratio is RotateClockWise's time
// over scipy's. Each timed call gets a fresh copy of the input, made outside the clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "image/TImage.h"

namespace {

void BM_RotateClockWise30(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> values = LcgValues(static_cast<std::size_t>(n) * n);
  const TImage source(n, n, values.data());
  for (auto _ : state) {
    auto image = std::make_unique<TImage>(&source, nullptr);
    const auto start = std::chrono::steady_clock::now();
    image->RotateClockWise(30.0f);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(image->pixels);
  }
}

void BM_ScipyRotate30(benchmark::State& state) {
  PythonPeer& peer = PythonPeer::For(PythonPeer::Beside(__FILE__, "geometry_peer.py"));
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "rotate30");
}

}  // namespace

BENCHMARK(BM_RotateClockWise30)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScipyRotate30)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
