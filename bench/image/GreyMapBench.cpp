// The display picture of an image (TImage::CreateQImage with the statistics
// recomputed: statistics, limit scan, lookup table, 8-bit mapping) side by side
// with numpy mapping the same image through a lookup table, 1024^2 and 2048^2
// float32, both sides timed alternately in one run.
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter=GreyMap
// The numpy side is bench/image/greymap_peer.py. The ratio is CreateQImage's time
// over numpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "image/TImage.h"

namespace {

void BM_GreyMapCreateQImage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> values = LcgValues(static_cast<std::size_t>(n) * n);
  TImage image(n, n, values.data());
  image.CreateQImage(true, false);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    image.CreateQImage(true, false);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(image.displayImage->constBits());
  }
}

void BM_GreyMapNumpy(benchmark::State& state) {
  PythonPeer& peer = PythonPeer::For(PythonPeer::Beside(__FILE__, "greymap_peer.py"));
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "greymap");
}

}  // namespace

BENCHMARK(BM_GreyMapCreateQImage)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyMapNumpy)->Arg(1024)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
