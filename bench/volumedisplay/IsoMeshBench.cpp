// The iso-surface mesh of a sphere on 257^3 samples (256 cells per axis) by
// the marching grid (cubes, shared edge vertices, normals from the grid)
// beside scikit-image's marching cubes (Lewiner) on the same samples, timed
// alternately in one run, best of 5, followed by the ratio (ours / scikit-image).
//
// Run from a Release build with -DQUARVEL_BUILD_BENCH=ON, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_volumedisplay
// The peer is bench/volumedisplay/mesh_peer.py, started with /usr/bin/python3 (or
// $QUARVEL_BENCH_PYTHON). The samples are made outside the timing on both sides.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "volumedisplay/TMarchingGrid.h"

namespace {

constexpr int kCells = 256;

std::string PeerScript() { return PythonPeer::Beside(__FILE__, "mesh_peer.py"); }

PythonPeer& Peer() { return PythonPeer::For(PeerScript()); }

void PeerRow(benchmark::State& state, const char* request) { PeerBench(state, Peer(), request); }

const TMarchingGrid& Sphere(int n) {
  static std::map<int, TMarchingGrid> grids;
  auto found = grids.find(n);
  if (found != grids.end()) return found->second;
  TMarchingGrid grid(n, n, n, float(1.0 / n));
  std::vector<float> values(size_t(grid.pointCount()));
  size_t at = 0;
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = double(i) / n - 0.5, y = double(j) / n - 0.5, z = double(k) / n - 0.5;
        values[at++] = float(std::sqrt(x * x + y * y + z * z) / 0.4);
      }
  grid.setValues(std::move(values));
  return grids.emplace(n, std::move(grid)).first->second;
}

void SphereMesh(benchmark::State& state) {
  const TMarchingGrid& grid = Sphere(int(state.range(0)));
  TIsoMesh mesh;
  grid.polygonise(TMarchingGrid::kCubes, 1.0f, mesh);  // warm-up
  for (auto _ : state) {
    TIsoMesh result;
    state.SetIterationTime(Seconds([&] { grid.polygonise(TMarchingGrid::kCubes, 1.0f, result); }));
    state.counters["triangles"] = double(result.triangleCount());
  }
}

// The best run of every row.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) continue;
      const std::string name = run.run_name.function_name;
      const double t = run.GetAdjustedRealTime();
      if (!ms.count(name) || t < ms[name]) ms[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto row = [](benchmark::internal::Benchmark* b) {
    b->Arg(kCells)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
  };
  row(benchmark::RegisterBenchmark("Sphere/TMarchingGrid", SphereMesh));
  if (Peer().available()) row(benchmark::RegisterBenchmark("Sphere/skimage", PeerRow, "sphere"));
  std::printf("Peer: /usr/bin/python3 %s: %s\n", PeerScript().c_str(), Peer().banner().c_str());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto ours = collector.ms.find("Sphere/TMarchingGrid"), peer = collector.ms.find("Sphere/skimage");
  std::printf("\n%d^3 samples, best ms    ours    scikit-image   ours/scikit-image\n", kCells + 1);
  if (ours != collector.ms.end()) {
    if (peer == collector.ms.end() || peer->second <= 0)
      std::printf("sphere              %8.1f %12s %16s\n", ours->second, "-", "-");
    else
      std::printf("sphere              %8.1f %12.1f %16.3f\n", ours->second, peer->second, ours->second / peer->second);
  }
  benchmark::Shutdown();
  return 0;
}
