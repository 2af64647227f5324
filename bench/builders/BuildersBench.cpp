// Time per atom of the builders: a nanotube of about 10^4 and 10^5 atoms and
// the icosidodecahedral growth at N = 3 and 4, the latter beside the plain
// scan over all points made so far that the hash replaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "builders/Nanotube.h"
#include "builders/Particles.h"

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
}
BENCHMARK(BM_Icosidodecahedral)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
