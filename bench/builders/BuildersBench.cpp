// Time per atom of the builders: a nanotube of about 10^4 and 10^5 atoms and
// the icosidodecahedral growth at N = 3 and 4, the latter beside the plain
// scan over all points made so far that the hash replaces, and the grouping
// by radius beside the scan of the radius list that the sorted lookup
// replaces. The faces of a shell: the hull beside TShape's own face finder.
// The cuboctahedral particle of about 10^4, 10^5 and 10^6 atoms beside ASE's
// cuboctahedron (ase_cluster_peer.py, one timed call per iteration); the peer
// row first checks that both sides make the same set of positions. Interleave
// and repeat: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "builders/Nanotube.h"
#include "builders/ConvexHull.h"
#include "builders/Particles.h"
#include "builders/UnitShapes.h"
#include "core/TShape.h"
#include "numeric/ArrayAllocator.h"
#include "bench/common/PythonPeer.h"

namespace {

void BM_Nanotube(benchmark::State& state) {
  CarbonNanotubeParameters p;
  p.axialRepeats[0] = int(state.range(0));
  std::vector<NanotubeAtomSite> sites;
  QString error;
  for (auto _ : state) {
    GenerateNanotubeSites(p, &sites, &error);
    benchmark::DoNotOptimize(sites.data());
  }
  state.counters["atoms"] = double(sites.size());
  state.counters["ns_per_atom"] =
      benchmark::Counter(double(sites.size()) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// (20,10): 280 atoms per period
BENCHMARK(BM_Nanotube)->Arg(36)->Arg(357)->Unit(benchmark::kMillisecond);

void BM_Icosidodecahedral(benchmark::State& state) {
  ParticleModel model;
  QString error;
  for (auto _ : state) {
    BuildParticleModel(TParticleKind::IcosiDodecahedral, int(state.range(0)), 26, 3.0f, false, false, &model, &error);
    benchmark::DoNotOptimize(model.atoms.data());
  }
  state.counters["atoms"] = double(model.atoms.size());
  state.counters["ns_per_atom"] = benchmark::Counter(double(model.atoms.size()) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Every point of the shells before the last meets all 30 directions: the
  // candidates grow faster than the atoms, so the cost per candidate is the flat one.
  const double candidates = 30.0 * double(IcosidodecahedralPoints(int(state.range(0)) - 1).size());
  state.counters["ns_per_candidate"] =
      benchmark::Counter(candidates * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Icosidodecahedral)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// Shells 14, 31 and 67: 10179, 104223 and 1025235 atoms.
void BM_Cuboctahedral(benchmark::State& state) {
  ParticleModel model;
  QString error;
  for (auto _ : state) {
    BuildParticleModel(TParticleKind::CubeOctahedral, int(state.range(0)), 26, 3.0f, false, false, &model, &error);
    benchmark::DoNotOptimize(model.atoms.data());
  }
  state.counters["atoms"] = double(model.atoms.size());
  state.counters["us_per_atom"] = benchmark::Counter(double(model.atoms.size()) * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_Cuboctahedral)->Arg(14)->Arg(31)->Unit(benchmark::kMillisecond);
// The first build of a million atoms pays for touching its memory; later ones reuse it.
BENCHMARK(BM_Cuboctahedral)->Arg(67)->MinTime(2)->Unit(benchmark::kMillisecond);

PythonPeer& AsePeer() { return PythonPeer::For(PythonPeer::Beside(__FILE__, "ase_cluster_peer.py")); }

// The positions, rounded to 1e-6 A, sorted: both sides must give the same set.
std::vector<std::array<long long, 3>> Rounded(std::vector<std::array<double, 3>> points) {
  std::vector<std::array<long long, 3>> out;
  for (const auto& p : points) out.push_back({std::llround(p[0] * 1e6), std::llround(p[1] * 1e6), std::llround(p[2] * 1e6)});
  std::sort(out.begin(), out.end());
  return out;
}

bool SameAsPeer(int shells, std::string* why) {
  char path[] = "/tmp/quarvel-cubo-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return *why = "no temporary file", false;
  close(fd);
  long count = 0;
  const bool answered = AsePeer().Time("dump " + std::to_string(shells) + " " + path, &count) >= 0;
  std::vector<std::array<double, 3>> theirs;
  if (FILE* f = std::fopen(path, "r")) {
    std::array<double, 3> p;
    while (std::fscanf(f, "%lf %lf %lf", &p[0], &p[1], &p[2]) == 3) theirs.push_back(p);
    std::fclose(f);
  }
  std::remove(path);
  if (!answered) return *why = "the peer did not answer", false;
  ParticleModel model;
  QString error;
  BuildParticleModel(TParticleKind::CubeOctahedral, shells, 26, 3.0f, false, false, &model, &error);
  std::vector<std::array<double, 3>> ours;
  for (const auto& a : model.atoms) ours.push_back({a.x, a.y, a.z});
  if (Rounded(ours) != Rounded(theirs))
    return *why = "positions differ: " + std::to_string(ours.size()) + " against " + std::to_string(theirs.size()),
           false;
  return true;
}

void BM_CuboctahedralAse(benchmark::State& state) {
  const std::string request = "cubo " + std::to_string(state.range(0));
  std::string why;
  if (!AsePeer().available()) return state.SkipWithError(("no ASE peer: " + AsePeer().banner()).c_str());
  if (!SameAsPeer(int(state.range(0)), &why)) return state.SkipWithError(why.c_str());
  long count = 0;
  AsePeer().Time(request, &count);
  for (auto _ : state) state.SetIterationTime(AsePeer().Time(request, &count));
  state.counters["atoms"] = double(count);
  state.counters["us_per_atom"] = benchmark::Counter(double(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_CuboctahedralAse)->Arg(14)->Arg(31)->Arg(67)->UseManualTime()->Unit(benchmark::kMillisecond);

// The growth with a linear membership scan, for the ratio.
void BM_IcosidodecahedralPlainScan(benchmark::State& state) {
  const auto& dirs = IcosidodecahedronDirections();
  size_t made = 0;
  for (auto _ : state) {
    std::vector<TVector> all(dirs.begin(), dirs.end()), current = all;
    for (int l = 2; l <= state.range(0); ++l) {
      std::vector<TVector> next;
      for (const TVector& p : current)
        for (const TVector& t : dirs) {
          TVector m(p.x + t.x, p.y + t.y, p.z + t.z);
          bool seen = false;
          for (const TVector& q : all)
            if (std::abs(q.x - m.x) <= 1e-5 && std::abs(q.y - m.y) <= 1e-5 && std::abs(q.z - m.z) <= 1e-5) {
              seen = true;
              break;
            }
          if (!seen) {
            all.push_back(m);
            next.push_back(m);
          }
        }
      current.swap(next);
    }
    made = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["atoms"] = double(made);
  state.counters["ns_per_atom"] =
      benchmark::Counter(double(made) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IcosidodecahedralPlainScan)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void PerPoint(benchmark::State& state, size_t points) {
  state.counters["points"] = double(points);
  state.counters["ns_per_point"] =
      benchmark::Counter(double(points) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RadiusGrouping(benchmark::State& state) {
  const std::vector<TVector> points = IcosidodecahedralPoints(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(GroupByRadius(points, -1.0f).radii.data());
  PerPoint(state, points.size());
}
BENCHMARK(BM_RadiusGrouping)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// The grouping that scans the radius list for every point, for the ratio.
void BM_RadiusGroupingScan(benchmark::State& state) {
  const std::vector<TVector> points = IcosidodecahedralPoints(int(state.range(0)));
  for (auto _ : state) {
    std::vector<float> radii;
    for (const TVector& p : points) {
      const float r = float(p.length());
      if (std::none_of(radii.begin(), radii.end(), [r](float q) { return std::abs(q - r) < 1e-4f; }))
        radii.push_back(r);
    }
    std::sort(radii.begin(), radii.end());
    std::vector<int> shell;
    for (const TVector& p : points) {
      const float r = float(p.length());
      shell.push_back(int(std::find_if(radii.begin(), radii.end(), [r](float q) { return std::abs(q - r) < 1e-5f; }) -
                          radii.begin()));
    }
    benchmark::DoNotOptimize(shell.data());
  }
  PerPoint(state, points.size());
}
BENCHMARK(BM_RadiusGroupingScan)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// The shell of cardinality 3 with the most points.
std::vector<TVector> LargestShell() {
  const std::vector<TVector> points = IcosidodecahedralPoints(3);
  const RadiusShells shells = GroupByRadius(points, 0.001f);
  std::vector<std::vector<TVector>> members(shells.radii.size());
  for (size_t i = 0; i < points.size(); ++i)
    if (shells.shellOf[i] >= 0) members[shells.shellOf[i]].push_back(points[i]);
  return *std::max_element(members.begin(), members.end(),
                           [](const auto& a, const auto& b) { return a.size() < b.size(); });
}

void BM_ShellFacesByHull(benchmark::State& state) {
  const std::vector<TVector> shell = LargestShell();
  for (auto _ : state) delete ShapeFromPoints(shell);
  PerPoint(state, shell.size());
}
BENCHMARK(BM_ShellFacesByHull)->Unit(benchmark::kMillisecond);

void BM_ShellFacesByShapeFinder(benchmark::State& state) {
  const std::vector<TVector> shell = LargestShell();
  for (auto _ : state) {
    TShape shape(nullptr);
    for (const TVector& p : shell) shape.vertices.Add(new ShapeVertex{p, shape.vertices.GetCount(), 1});
    shape.createPlanesFromVerticies();
  }
  PerPoint(state, shell.size());
}
BENCHMARK(BM_ShellFacesByShapeFinder)->Unit(benchmark::kMillisecond)->Iterations(1);

// All shells with their faces, as the shape window makes them.
void BM_IcosidodecahedralUnits(benchmark::State& state) {
  size_t vertices = 0;
  for (auto _ : state) {
    int count = 0;
    TShape** shapes = GenerateIcosiDodecahedralUnit(int(state.range(0)), &count);
    vertices = 0;
    for (int k = 0; k < count; ++k) {
      vertices += size_t(shapes[k]->vertices.GetCount());
      delete shapes[k];
    }
    delete[] shapes;
  }
  PerPoint(state, vertices);
}
BENCHMARK(BM_IcosidodecahedralUnits)->Arg(3)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // As the program's main does: large blocks are reused from the heap.
  UseAllocatorSettingsForLargeArrays();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
