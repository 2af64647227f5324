// Symmetry expansion of a basis into the atoms of one unit cell, side by side
// with gemmi's SmallStructure.get_all_unit_cell_sites (python3-gemmi, one
// thread), in a low-symmetry group (P2_1/c, 4 operators) and a high-symmetry one
// (Fd-3m, 192 operators), for cells of about 10^4, 10^5 and 10^6 atoms.
//
// The basis is random general positions in a cell of 50 A^3 per atom, each at
// least 1 A along every edge from its own images and 0.25 A from the images of
// the sites before it; elements cycle through ten kinds. Before timing,
// the sites go to gemmi_unit_cell_sites.py, which times gemmi on them and
// returns the positions it makes; the cell made here must hold the same atoms
// (positions within 1e-10 A), or the run is marked "same_atoms" 0.
//
// ApplySymmops runs on the crystal's own unit-cell array, as every re-expansion
// does (the array is made once, with the crystal); gemmi's call gets its result
// list from memory its previous result freed.
// Both sides are timed on the processor time of their thread, best run: on a
// machine shared with other work that is what stays comparable (a run that
// waits for a processor does not count its wait); the wall-clock figures are
// kept beside them.
// Counters: ns_per_atom (ours), gemmi_ns_per_atom (gemmi's), ratio = ours /
// gemmi, and wall_ratio on wall-clock time. Without python3-gemmi the ratios are 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <unistd.h>
#include <vector>

#include "bench/common/PythonPeer.h"
#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"

namespace {

struct GroupCase {
  int number;
  const char* hermannMauguin;  // as gemmi names the same setting
  double beta;                 // degrees
};

const GroupCase kP21c{14, "P 1 21/c 1", 100.0};
const GroupCase kFd3m{227, "F d -3 m", 90.0};

struct GemmiResult {
  double seconds = 0;  // thread time; 0: not measured
  double wallSeconds = 0;
  long sites = 0;
  bool sameAtoms = false;
};

std::string ScriptPath() { return PythonPeer::Beside(__FILE__, "gemmi_unit_cell_sites.py"); }

// A crystal of the group with random general positions making about n cell atoms.
std::unique_ptr<TCrystal> RandomCrystal(const GroupCase& group, long n) {
  auto crystal = std::make_unique<TCrystal>();
  const double edge = std::cbrt(50.0 * n);
  crystal->a = crystal->b = crystal->c = edge;
  crystal->alpha = crystal->gamma = Pi / 2;
  crystal->beta = group.beta * Pi / 180.0;
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->AssembleSpacegroup(static_cast<short>(group.number));
  const int ops = crystal->numSymops;
  const int elements[10] = {6, 7, 8, 14, 26, 29, 30, 20, 12, 13};
  std::mt19937_64 random(12345 + group.number);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<TAtom> atoms;
  const long sites = std::max<long>(1, n / ops);
  std::vector<std::array<double, 3>> images(ops);
  // Occupied 0.25 A bins of the cell (scaled fractional coordinates).
  const double binEdge = 0.25;
  const int64_t bins = static_cast<int64_t>(std::ceil(edge / binEdge));
  std::unordered_set<int64_t> occupied;
  auto binOf = [&](int64_t i, int64_t j, int64_t k) {
    i = (i % bins + bins) % bins;
    j = (j % bins + bins) % bins;
    k = (k % bins + bins) % bins;
    return (i * bins + j) * bins + k;
  };
  while (static_cast<long>(atoms.size()) < sites) {
    TAtom atom;
    atom.x = unit(random);
    atom.y = unit(random);
    atom.z = unit(random);
    for (int s = 0; s < ops; ++s) {
      TVector q = crystal->symops[s] * TVector(atom.x, atom.y, atom.z, 1);
      images[s] = {q.x, q.y, q.z};
    }
    // Away from special positions: images at least 1 A apart along each edge.
    bool special = false;
    for (int s = 0; s < ops && !special; ++s)
      for (int t = s + 1; t < ops && !special; ++t) {
        bool close = true;
        for (int k = 0; k < 3; ++k) {
          double d = images[s][k] - images[t][k];
          close = close && std::fabs(d - std::round(d)) * edge < 1.0;
        }
        special = close;
      }
    auto cellBin = [&](int s, int axis) {
      return static_cast<int64_t>(std::floor(one(images[s][axis]) * edge / binEdge));
    };
    for (int s = 0; s < ops && !special; ++s)
      for (int64_t di = -1; di <= 1 && !special; ++di)
        for (int64_t dj = -1; dj <= 1 && !special; ++dj)
          for (int64_t dk = -1; dk <= 1 && !special; ++dk)
            special = occupied.count(binOf(cellBin(s, 0) + di, cellBin(s, 1) + dj, cellBin(s, 2) + dk)) > 0;
    if (special) continue;
    for (int s = 0; s < ops; ++s) occupied.insert(binOf(cellBin(s, 0), cellBin(s, 1), cellBin(s, 2)));
    const int z = elements[atoms.size() % 10];
    atom.atomicNumber = static_cast<int16_t>(z);
    atom.symbol = ElementSymbol(z);
    atoms.push_back(atom);
  }
  crystal->SetBasisAtoms(atoms.data(), static_cast<long>(atoms.size()));
  return crystal;
}

void WriteSites(const TCrystal& crystal, const GroupCase& group, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "%.12f %.12f %.12f 90 %.12f 90\n%s\n", crystal.a, crystal.b, crystal.c, group.beta,
               group.hermannMauguin);
  for (long i = 0; i < crystal.numBasisAtoms; ++i) {
    const TAtom& atom = crystal.basisAtoms[i];
    std::fprintf(f, "%s %.17g %.17g %.17g\n", atom.symbol, atom.x, atom.y, atom.z);
  }
  std::fclose(f);
}

// Both lists sorted, then compared position by position in Angstrom.
bool SamePositions(const TCrystal& crystal, std::vector<std::array<double, 3>> theirs) {
  std::vector<std::array<double, 3>> ours(crystal.numAtoms);
  for (int k = 0; k < crystal.numAtoms; ++k)
    ours[k] = {crystal.viewAtoms[k].x, crystal.viewAtoms[k].y, crystal.viewAtoms[k].z};
  if (ours.size() != theirs.size()) return false;
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  const double edge[3] = {crystal.a, crystal.b, crystal.c};
  for (size_t k = 0; k < ours.size(); ++k)
    for (int axis = 0; axis < 3; ++axis)
      if (std::fabs(ours[k][axis] - theirs[k][axis]) * edge[axis] > 1e-10) return false;
  return true;
}

GemmiResult RunGemmi(TCrystal& crystal, const GroupCase& group) {
  GemmiResult result;
  if (std::getenv("QUARVEL_BENCH_NO_GEMMI")) return result;
  char folder[] = "/tmp/quarvel-bench-XXXXXX";
  if (!mkdtemp(folder)) return result;
  const std::string sites = std::string(folder) + "/sites.txt";
  const std::string positions = std::string(folder) + "/positions.bin";
  WriteSites(crystal, group, sites);
  const std::string command = "/usr/bin/python3 '" + ScriptPath() + "' '" + sites + "' '" + positions + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf %lf %ld", &result.seconds, &result.wallSeconds, &result.sites) != 3) result.seconds = 0;
    pclose(pipe);
  }
  if (result.seconds > 0) {
    std::vector<std::array<double, 3>> theirs(static_cast<size_t>(result.sites));
    if (FILE* f = std::fopen(positions.c_str(), "rb")) {
      size_t read = std::fread(theirs.data(), sizeof(double) * 3, theirs.size(), f);
      std::fclose(f);
      crystal.ApplySymmops();
      result.sameAtoms = read == theirs.size() && SamePositions(crystal, theirs);
    }
  }
  std::remove(sites.c_str());
  std::remove(positions.c_str());
  rmdir(folder);
  return result;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_ExpansionAgainstGemmi(benchmark::State& state, const GroupCase& group) {
  const long n = state.range(0);
  auto crystal = RandomCrystal(group, n);
  const GemmiResult gemmi = RunGemmi(*crystal, group);
  double best = 1e300, bestWall = 1e300;
  long atoms = 0;
  for (auto _ : state) {
    const double startCpu = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    crystal->ApplySymmops();
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, ThreadSeconds() - startCpu);
    bestWall = std::min(bestWall, std::chrono::duration<double>(stop - start).count());
    atoms = crystal->numAtoms;
    benchmark::DoNotOptimize(crystal->viewAtoms);
  }
  state.SetItemsProcessed(state.iterations() * atoms);
  state.counters["atoms"] = static_cast<double>(atoms);
  state.counters["ns_per_atom"] = 1e9 * best / std::max<long>(1, atoms);
  state.counters["gemmi_atoms"] = static_cast<double>(gemmi.sites);
  state.counters["gemmi_ns_per_atom"] = 1e9 * gemmi.seconds / std::max<long>(1, gemmi.sites);
  state.counters["ratio"] = gemmi.seconds > 0 ? best / gemmi.seconds : 0.0;
  state.counters["wall_ratio"] = gemmi.wallSeconds > 0 ? bestWall / gemmi.wallSeconds : 0.0;
  state.counters["same_atoms"] = gemmi.sameAtoms ? 1 : 0;
}

#define QUARVEL_EXPANSION_SIZES \
  ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
BENCHMARK_CAPTURE(BM_ExpansionAgainstGemmi, P21c, kP21c) QUARVEL_EXPANSION_SIZES;
BENCHMARK_CAPTURE(BM_ExpansionAgainstGemmi, Fd3m, kFd3m) QUARVEL_EXPANSION_SIZES;

}  // namespace
