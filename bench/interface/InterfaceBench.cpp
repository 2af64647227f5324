// Building a Cu/Cu bicrystal along [001] of 10^4, 10^5 and 10^6 atoms (an L x L
// area one repeat deep), and the overlap removal over its atoms, side by side
// with numpy and scipy doing the same (bicrystal_peer.py, started once and asked
// for one timed call per iteration, so both sides are measured alternately).
//
// Rows (items are atoms; the time per atom should stay flat with n):
//   Bicrystal/L       TInterface::Create: cell ranges, both grains generated,
//                     B's atoms near A's dropped, tables stored, depth-sorted
//   PeerBicrystal/L   numpy: fractional grid, positions, box test, depth flip,
//                     and a cKDTree over A queried with B's atoms
//   RemoveTooClose/L  TInterface::RemoveTooCloseAtoms(1.5) on that bicrystal
//   PeerPairs/L       cKDTree of the same atoms and query_pairs(1.5)
//
// Run from a Release build: build-rel/bench/bench_interface (with the program's
// allocator settings for large arrays, numeric/ArrayAllocator.h).
// The peer runs when /usr/bin/python3 (or $QUARVEL_BENCH_PYTHON) has numpy and scipy.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "interface/TInterface.h"
#include "numeric/ArrayAllocator.h"
#include "bench/common/PythonPeer.h"

extern int qInitResources_Quarvel();

namespace {

constexpr double kCu = 3.615;

// The area that holds about n atoms: 4 atoms per a^2 in a slab one a deep.
double SideFor(long n) { return kCu * std::sqrt(n / 4.0); }

std::unique_ptr<TCrystal> Copper() {
  auto c = std::make_unique<TCrystal>();
  c->a = c->b = c->c = kCu;
  c->alpha = c->beta = c->gamma = Pi / 2;
  TAtom atom;
  atom.atomicNumber = 29;
  atom.symbol = ElementSymbol(29);
  c->SetBasisAtoms(&atom, 1);
  c->SetAtomTypes();
  c->UpdateUnitCellParameters();
  c->SetTMatrix();
  c->SetSMatrix();
  c->SetSpacegroup(225, false);
  return c;
}

TCrystal& SharedCopper() {
  static std::unique_ptr<TCrystal> c = Copper();
  return *c;
}

PythonPeer& Peer() { return PythonPeer::For(PythonPeer::Beside(__FILE__, "bicrystal_peer.py")); }

std::string Side(double L) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", L);
  return text;
}

// Rebuilding an interface, as grain moves and option changes do: the tables
// of the last build are reused.
void Bicrystal(benchmark::State& state) {
  const double L = SideFor(state.range(0));
  TCrystal& cu = SharedCopper();
  TInterface in(&cu, &cu);
  IFViewRecord view{float(L), float(L)};
  in.Create(view, false);
  for (auto _ : state) {
    in.Create(view, false);
    benchmark::DoNotOptimize(in.screenAtomCount);
  }
  state.counters["atoms"] = in.screenAtomCount;
  state.counters["s/atom"] = benchmark::Counter(double(in.screenAtomCount),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// A new interface built from its crystals: copies of both and fresh tables,
// whose first touch the system pays for.
void BicrystalFresh(benchmark::State& state) {
  const double L = SideFor(state.range(0));
  TCrystal& cu = SharedCopper();
  TInterfaceRecord record;
  record.view = {float(L), float(L)};
  long atoms = 0;
  for (auto _ : state) {
    auto in = std::make_unique<TInterface>(&cu, &cu, record);
    atoms = in->screenAtomCount;
    state.PauseTiming();
    in.reset();
    state.ResumeTiming();
  }
  state.counters["atoms"] = double(atoms);
  state.counters["s/atom"] = benchmark::Counter(double(atoms), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void PeerBicrystal(benchmark::State& state) {
  const std::string request = "cut " + Side(SideFor(state.range(0)));
  long count = 0;
  if (Peer().Time(request, &count) < 0) {
    state.SkipWithError("no numpy peer");
    return;
  }
  for (auto _ : state) state.SetIterationTime(Peer().Time(request, &count));
  state.counters["atoms"] = double(count);
  state.counters["s/atom"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void RemoveTooClose(benchmark::State& state) {
  const double L = SideFor(state.range(0));
  TCrystal& cu = SharedCopper();
  TInterface in(&cu, &cu);
  IFViewRecord view{float(L), float(L)};
  in.Create(view, false);
  for (auto _ : state) in.RemoveTooCloseAtoms(1.5f);
  state.counters["atoms"] = in.screenAtomCount;
  state.counters["s/atom"] = benchmark::Counter(double(in.screenAtomCount),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void PeerPairs(benchmark::State& state) {
  const std::string side = Side(SideFor(state.range(0)));
  long count = 0;
  if (Peer().Time("cut " + side, &count) < 0) {
    state.SkipWithError("no numpy peer");
    return;
  }
  const long atoms = count;
  for (auto _ : state) state.SetIterationTime(Peer().Time("pairs " + side + " 1.5", &count));
  state.counters["atoms"] = double(atoms);
  state.counters["s/atom"] = benchmark::Counter(double(atoms), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(Bicrystal)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BicrystalFresh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerBicrystal)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveTooClose)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPairs)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // As the program's main does: large tables are reused from the heap.
  UseAllocatorSettingsForLargeArrays();
  qInitResources_Quarvel();
  QCoreApplication app(argc, argv);
  LoadAtomData();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
