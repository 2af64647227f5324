// The structure-factor pass for silicon supercells of 1, 3^3 and 5^3 cells at
// g-max 2 1/A: the time per atom and reflection should stay flat as the cell
// grows (1000 atoms give about 6.7 x 10^5 reflections within g-max).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "diffraction/TRecipLattice.h"
#include "tests/crystal/CrystalTestSupport.h"

extern int qInitResources_Quarvel();

namespace {

std::unique_ptr<TCrystal> SiliconSupercell(int n) {
  // The eight diamond sites of the conventional cell, repeated n x n x n in P1.
  const double base[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},       {0.5, 0, 0.5},       {0.5, 0.5, 0},
                             {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
  std::vector<crystaltest::Site> sites;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (const auto& p : base)
          sites.push_back({14, (p[0] + i) / n, (p[1] + j) / n, (p[2] + k) / n, 0.4, 1.0});
  const double a = 5.4310 * n;
  return crystaltest::MakeCrystal(crystaltest::Cell{a, a, a, 90, 90, 90}, 1, sites);
}

void BM_StructureFactorPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto crystal = SiliconSupercell(n);
  TRecipLattice lattice(crystal.get(), kSADPattern);
  long within = 0;
  for (long i = 0; i < lattice.mReflectionCount; ++i)
    if (lattice.mReflections[i].g2 <= lattice.mMaxGVector * lattice.mMaxGVector) ++within;
  const double atoms = static_cast<double>(crystal->numCellAtoms);
  for (auto _ : state) {
    lattice.CalculateScatteringFactors();
    benchmark::DoNotOptimize(lattice.mReflections.get());
  }
  state.counters["atoms"] = atoms;
  state.counters["reflections"] = static_cast<double>(within);
  state.counters["table"] = static_cast<double>(lattice.mReflectionCount);
  // Seconds per atom and reflection, shown in nanoseconds.
  state.counters["ns_per_atom_reflection"] = benchmark::Counter(
      1e-9 * atoms * static_cast<double>(within), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

BENCHMARK(BM_StructureFactorPass)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qInitResources_Quarvel();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
