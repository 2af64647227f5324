// The main of bench_volume (the stack benches register themselves), and the 3D
// array's transform and rotation side by side with scipy, on 256^3 float32:
//   FFT       TArray3D::FFT of a real volume   vs  scipy.fft.fftn (workers=1)
//   Rotate30  a 30 degree turn about x          vs  scipy.ndimage.rotate(order=1,
//             (RotatedArray, trilinear)              reshape=True, axes=(0, 1))
// followed by a table of the ratios (ours / scipy).
//
// Run from a Release build with -DQUARVEL_BUILD_BENCH=ON, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_volume
// The scipy side is bench/volume/volume_peer.py, started once with /usr/bin/python3
// (or $QUARVEL_BENCH_PYTHON) and asked for one timed call per iteration, so both
// sides are measured alternately in one run. The first run on a machine measures the
// FFTW plan (it is kept in the bench's wisdom file); the first call of every row is
// a warm-up outside the timing. Inputs are made and results freed outside the timing;
// the result buffers are allocated inside it on both sides.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "numeric/ArrayAllocator.h"
#include "numeric/FFTPlans.h"
#include "volume/TArray3D.h"
#include "volume/VolumeRotation.h"

namespace {

constexpr int kEdge = 256;

std::string PeerScript() { return PythonPeer::Beside(__FILE__, "volume_peer.py"); }

PythonPeer& Peer() { return PythonPeer::For(PeerScript()); }

void PeerRow(benchmark::State& state, const char* request) { PeerBench(state, Peer(), request); }

const std::vector<float>& Source(int n) {
  static std::map<int, std::vector<float>> sources;
  auto& v = sources[n];
  if (v.empty()) v = LcgValues(static_cast<std::size_t>(n) * n * n);
  return v;
}

void ArrayFFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& source = Source(n);
  // The plan is made (or read from wisdom) outside the timing, and the heap settles
  // into the pattern of the timed loop (two volumes' buffers freed and taken again).
  for (int warm = 0; warm < 3; ++warm) {
    auto a = std::make_unique<TArray3D>(n, n, n, kRealArray, source.data());
    a->FFT();
  }
  for (auto _ : state) {
    auto a = std::make_unique<TArray3D>(n, n, n, kRealArray, source.data());
    state.SetIterationTime(Seconds([&] { a->FFT(); }));
  }
}

void ArrayRotate30(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TArray3D a(n, n, n, kRealArray, Source(n).data());
  float sizes[3] = {1, 1, 1};
  delete RotatedArray(a, kRotXAxis, 30, sizes);
  for (auto _ : state) {
    TArray3D* turned = nullptr;
    state.SetIterationTime(Seconds([&] { turned = RotatedArray(a, kRotXAxis, 30, sizes); }));
    delete turned;
  }
}

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
        ms[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The bench keeps its FFTW wisdom in a cache folder of its own.
  QCoreApplication::setOrganizationName(QStringLiteral("halcyne"));
  QCoreApplication::setApplicationName(QStringLiteral("bench_volume"));
  UseAllocatorSettingsForLargeArrays();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto row = [](benchmark::internal::Benchmark* b) {
    b->Arg(kEdge)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
  };
  row(benchmark::RegisterBenchmark("FFT/TArray3D", ArrayFFT));
  row(benchmark::RegisterBenchmark("Rotate30/TArray3D", ArrayRotate30));
  if (Peer().available()) {
    row(benchmark::RegisterBenchmark("FFT/scipy", PeerRow, "fftn"));
    row(benchmark::RegisterBenchmark("Rotate30/scipy", PeerRow, "rotate"));
  }
  std::printf("FFTW wisdom: %s\nPeer: /usr/bin/python3 %s: %s\n", FFTWisdomPath().toLocal8Bit().constData(),
              PeerScript().c_str(), Peer().banner().c_str());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\n%d^3, ms          ours      scipy   ours/scipy\n", kEdge);
  for (const char* op : {"FFT", "Rotate30"}) {
    const auto ours = collector.ms.find(std::string(op) + "/TArray3D"), peer = collector.ms.find(std::string(op) + "/scipy");
    if (ours == collector.ms.end()) continue;
    if (peer == collector.ms.end() || peer->second <= 0)
      std::printf("%-10s %10.1f %10s %12s\n", op, ours->second, "-", "-");
    else
      std::printf("%-10s %10.1f %10.1f %12.3f\n", op, ours->second, peer->second, ours->second / peer->second);
  }
  benchmark::Shutdown();
  return 0;
}
