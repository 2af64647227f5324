// Bond perception and view-atom expansion for 10^4, 10^5 and 10^6 atoms.
// Each benchmark reports items (atoms) per second; the time per atom should stay
// about the same from 10^4 to 10^6 atoms, since every step is linear.
//
// Run from a Release build: build-folder/bench/bench_crystal
//
// Fresh memory is expensive to touch the first time on some machines (a page
// fault per 4 KiB), and the C library hands large blocks back to the system on
// every free, so a large run pays that cost on every iteration while a small one
// reuses its memory. With QUARVEL_BENCH_KEEP_HEAP=1 in the environment freed
// memory stays in the heap, which shows the cost of the work alone.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <string>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/common/PythonPeer.h"
#include "core/ElementTables.h"
#include "crystal/BondPerception.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "bench/common/CoreBenchMain.h"

namespace {

constexpr double kRockSaltEdge = 5.64;

// Cells per edge of a rock-salt block of about n atoms (8 atoms per cell).
int CellsPerEdge(long n) { return std::max(1, static_cast<int>(std::lround(std::cbrt(n / 8.0)))); }

TAtom Atom(int z, double x, double y, double zc) {
  TAtom atom;
  atom.atomicNumber = static_cast<int16_t>(z);
  atom.symbol = ElementSymbol(z);
  atom.x = x;
  atom.y = y;
  atom.z = zc;
  return atom;
}

// A P1 crystal holding a k x k x k block of rock salt as its basis.
std::unique_ptr<TCrystal> RockSaltSupercell(int k) {
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = kRockSaltEdge * k;
  std::vector<TAtom> atoms;
  atoms.reserve(static_cast<size_t>(8) * k * k * k);
  const double f[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      for (int l = 0; l < k; ++l)
        for (const auto& p : f) {
          atoms.push_back(Atom(11, (i + p[0]) / k, (j + p[1]) / k, (l + p[2]) / k));
          atoms.push_back(Atom(17, (i + p[0] + 0.5) / k, (j + p[1] + 0.5) / k, (l + p[2] + 0.5) / k));
        }
  for (TAtom& atom : atoms) {
    atom.x -= std::floor(atom.x);
    atom.y -= std::floor(atom.y);
    atom.z -= std::floor(atom.z);
  }
  crystal->SetBasisAtoms(atoms.data(), static_cast<long>(atoms.size()));
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->numSymops = 1;
  crystal->cellAtomCapacity = crystal->CellCapacityFor(crystal->numBasisAtoms);
  crystal->viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(crystal->cellAtomCapacity));
  crystal->ApplySymmops();
  return crystal;
}

std::unique_ptr<TCrystal> RockSaltCell() {
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = kRockSaltEdge;
  TAtom atoms[2] = {Atom(11, 0, 0, 0), Atom(17, 0.5, 0.5, 0.5)};
  crystal->SetBasisAtoms(atoms, 2);
  crystal->SetAtomTypes();
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetSpacegroup(225, false);
  return crystal;
}

void BM_BondPerception(benchmark::State& state) {
  auto crystal = RockSaltSupercell(CellsPerEdge(state.range(0)));
  const int n = crystal->numAtoms;
  size_t definitions = 0;
  for (auto _ : state) {
    QList<TBondData> bonds = crystal->createBonds(crystal->viewAtoms.get(), n);
    definitions = static_cast<size_t>(bonds.size());
    benchmark::DoNotOptimize(bonds);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["atoms"] = n;
  state.counters["definitions"] = static_cast<double>(definitions);
  state.counters["ns_per_atom"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Bond perception beside scipy's cKDTree on the same rock-salt block (a periodic
// box, query_pairs at the search's 4 A cut-off; kdtree_pairs_peer.py), timed in
// turn in each iteration on the processor time of the working thread, best run
// of each. The peer counts the pairs within each pair's limit, which must equal
// the candidates of the search here ("same_pairs" 1). The perception does more
// than the tree: it also sorts and weighs every candidate and groups the bonds.
// Counters: ns_per_atom (ours), kdtree_ns_per_atom, ratio = ours / the tree's.
void BM_BondPerceptionAgainstKDTree(benchmark::State& state) {
  const int k = CellsPerEdge(state.range(0));
  auto crystal = RockSaltSupercell(k);
  const int n = crystal->numAtoms;
  PythonPeer& peer = PythonPeer::For(PythonPeer::Beside(__FILE__, "kdtree_pairs_peer.py"));
  const std::string request = "pairs " + std::to_string(k);
  long theirPairs = -1;
  const bool peerAnswers = peer.Time(request, &theirPairs) >= 0;
  const long ourPairs = CountBondCandidates(*crystal, crystal->viewAtoms.get(), n);
  double best = 1e300, bestPeer = 1e300;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    QList<TBondData> bonds = crystal->createBonds(crystal->viewAtoms.get(), n);
    best = std::min(best, ThreadSeconds() - start);
    benchmark::DoNotOptimize(bonds);
    if (peerAnswers) {
      long pairs = 0;
      const double seconds = peer.Time(request, &pairs);
      if (seconds > 0) bestPeer = std::min(bestPeer, seconds);
    }
  }
  state.counters["atoms"] = n;
  state.counters["ns_per_atom"] = 1e9 * best / n;
  state.counters["kdtree_ns_per_atom"] = bestPeer < 1e300 ? 1e9 * bestPeer / n : 0.0;
  state.counters["ratio"] = bestPeer < 1e300 ? best / bestPeer : 0.0;
  state.counters["pairs"] = static_cast<double>(ourPairs);
  state.counters["same_pairs"] = peerAnswers && theirPairs == ourPairs ? 1 : 0;
}

void BM_SymmetryExpansionP1(benchmark::State& state) {
  auto crystal = RockSaltSupercell(CellsPerEdge(state.range(0)));
  const long n = crystal->numBasisAtoms;
  for (auto _ : state) {
    crystal->ApplySymmops();
    benchmark::DoNotOptimize(crystal->nearestAtomDistance);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["atoms"] = static_cast<double>(n);
  state.counters["ns_per_atom"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ViewAtomExpansion(benchmark::State& state) {
  auto crystal = RockSaltCell();
  const short k = static_cast<short>(CellsPerEdge(state.range(0)));
  // A first view of the block, so the runs below rebuild it in the array that
  // a view keeps (the first touch of new memory is not the work measured).
  crystal->CreateView(k, k, k);
  int atoms = 0;
  for (auto _ : state) {
    crystal->CreateView(k, k, k);
    crystal->SetTransformationMatrix(crystal->zoneAxis);
    crystal->CreateUnitCellViewAtoms();
    crystal->UpdateViewAtoms();
    atoms = crystal->screenAtomCount;
    benchmark::DoNotOptimize(crystal->screenAtoms);
  }
  state.SetItemsProcessed(state.iterations() * atoms);
  state.counters["atoms"] = atoms;
  state.counters["ns_per_atom"] = benchmark::Counter(static_cast<double>(atoms),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The refresh after a rotation: projection and depth sort of an existing block.
void BM_ViewAtomProjection(benchmark::State& state) {
  auto crystal = RockSaltCell();
  const short k = static_cast<short>(CellsPerEdge(state.range(0)));
  crystal->CreateView(k, k, k);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  const int atoms = crystal->screenAtomCount;
  float angle = 0.01f;
  for (auto _ : state) {
    crystal->SetDisRotMatrix(kRotYAxis, angle);
    TMatrix product = crystal->tMatrix * crystal->disRotMatrix;
    TransposeMatrix(product, crystal->abcToXYZMatrix);
    crystal->SetCenter();
    crystal->UpdateViewAtoms();
    benchmark::DoNotOptimize(crystal->screenAtoms);
  }
  state.SetItemsProcessed(state.iterations() * atoms);
  state.counters["atoms"] = atoms;
  state.counters["ns_per_atom"] = benchmark::Counter(static_cast<double>(atoms),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScreenBondEnumeration(benchmark::State& state) {
  auto crystal = RockSaltCell();
  crystal->CreateBonds();
  crystal->SortBonds();
  const short k = static_cast<short>(CellsPerEdge(state.range(0)));
  crystal->CreateView(k, k, k);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  const int atoms = crystal->screenAtomCount;
  long pairs = 0;
  for (auto _ : state) {
    pairs = crystal->ForEachScreenBond(nullptr);
    benchmark::DoNotOptimize(pairs);
  }
  state.SetItemsProcessed(state.iterations() * atoms);
  state.counters["atoms"] = atoms;
  state.counters["bonds"] = static_cast<double>(pairs);
  state.counters["ns_per_atom"] = benchmark::Counter(static_cast<double>(atoms),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define QUARVEL_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_BondPerception) QUARVEL_SIZES;
BENCHMARK(BM_BondPerceptionAgainstKDTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SymmetryExpansionP1) QUARVEL_SIZES;
BENCHMARK(BM_ViewAtomExpansion) QUARVEL_SIZES;
BENCHMARK(BM_ViewAtomProjection) QUARVEL_SIZES;
BENCHMARK(BM_ScreenBondEnumeration) QUARVEL_SIZES;

}  // namespace

int main(int argc, char** argv) {
  if (const char* keep = std::getenv("QUARVEL_BENCH_KEEP_HEAP"); keep && *keep == '1') {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
  }
  return RunCoreBenchmarks(argc, argv);
}
