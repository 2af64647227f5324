// Ring perception on diamond-structure silicon blocks (a = 5.431 A, covalent
// radii): every bulk atom lies on twelve chair six-rings, so a large block
// approaches two rings per atom. Reports the time per atom and the rings found.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystal/TCrystalObject.h"
#include "dna/DnaAnalysisInstall.h"
#include "dna/DnaPairing.h"
#include "dna/DnaRings.h"
#include "numeric/ArrayAllocator.h"

namespace {

std::vector<TAtom> DiamondBlock(int cells) {
  const double a = 5.431;
  const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},      {0.5, 0, 0.5},      {0.5, 0.5, 0},
                              {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
  std::vector<TAtom> atoms;
  atoms.reserve(size_t(8 * cells * cells * cells));
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      for (int k = 0; k < cells; ++k)
        for (const auto& b : basis) {
          TAtom atom;
          atom.atomicNumber = 14;
          atom.x = a * (i + b[0]), atom.y = a * (j + b[1]), atom.z = a * (k + b[2]);
          atoms.push_back(atom);
        }
  return atoms;
}

void BM_RingPerceptionDiamondSi(benchmark::State& state) {
  std::vector<TAtom> atoms = DiamondBlock(int(state.range(0)));
  TCrystalObject object;
  long rings = 0;
  // A first, untimed analysis touches the rings' memory (page faults, about
  // 0.6 GB at 10^6 atoms: 0.4 GB of ring groups, 0.2 GB of ring atoms), as the
  // first analysis of a session does; the timed ones come after it, as later
  // analyses do.
  if (state.range(1)) benchmark::DoNotOptimize(dnaPerceiveRings(&object, atoms.data(), int(atoms.size())).size());
  for (auto _ : state) {
    const QList<TRingGroup> found = dnaPerceiveRings(&object, atoms.data(), int(atoms.size()));
    rings = found.size();
    benchmark::DoNotOptimize(rings);
  }
  const double n = double(atoms.size());
  state.counters["atoms"] = n;
  state.counters["rings"] = double(rings);
  state.counters["ringsPerAtom"] = double(rings) / n;
  state.counters["perAtom"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// 11^3 x 8 = 10648, 23^3 x 8 = 97336 and 50^3 x 8 = 10^6 atoms; the second
// argument 1 runs one untimed analysis first, 0 times the first one with the rest.
BENCHMARK(BM_RingPerceptionDiamondSi)->Args({11, 1})->Args({23, 1})->MinTime(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingPerceptionDiamondSi)->Args({50, 1})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingPerceptionDiamondSi)->Args({50, 0})->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // As the program's main does: large blocks are reused from the heap
  // (QUARVEL_BENCH_DEFAULT_ALLOCATOR=1 keeps the C library's defaults, for comparison).
  const char* defaults = std::getenv("QUARVEL_BENCH_DEFAULT_ALLOCATOR");
  if (!(defaults && *defaults == '1')) UseAllocatorSettingsForLargeArrays();
  QCoreApplication app(argc, argv);
  InstallDnaAnalysisHooks();
  InstallDnaPairAndStrandHooks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
