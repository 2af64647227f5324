// The cut of a cross-section for about 10^4, 10^5 and 10^6 atoms (fcc copper down
// [001], diamond silicon down [111]) side by side with numpy doing the same cut:
// the fractional positions of every atom of every cell in the range, taken into
// the slab, snapped onto its faces, and the box test; both keep the same number
// of atoms (the numpy row fails otherwise). The cross-section does more (it keeps a record
// and a screen atom per atom, in depth order, with layers and screen
// positions); both rows report ns_per_atom, which should stay flat from 10^4
// to 10^6.
//
// Run from a Release build: build-folder/bench/interface/bench_interface_cut
// A new cross-section pays for the first touch of its records (about 450 bytes
// an atom), which costs far more on some machines than the cut itself; with
// QUARVEL_BENCH_KEEP_HEAP=1 in the environment freed memory stays in the heap
// of both sides, which shows the cost of the work alone. With
// QUARVEL_BENCH_PROGRAM_ALLOCATOR=1 the cross-section runs under the program's
// own allocator settings (numeric/ArrayAllocator.h), as it does for a user; the
// numpy side keeps its defaults.
// The numpy side is bench/interface/cross_section_peer.py, started once and
// asked for one timed cut per iteration; it runs when /usr/bin/python3 (or
// $QUARVEL_BENCH_PYTHON) has numpy.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "core/LargeArrays.h"
#include "core/Numerics.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "interface/TCrossSection.h"
#include "numeric/ArrayAllocator.h"
#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "bench/common/CoreBenchMain.h"

namespace {

bool Switched(const char* name) {
  const char* value = std::getenv(name);
  return value && *value == '1';
}
bool KeepHeap() { return Switched("QUARVEL_BENCH_KEEP_HEAP"); }
bool ProgramAllocator() { return Switched("QUARVEL_BENCH_PROGRAM_ALLOCATOR"); }

const char* Mode() { return ProgramAllocator() ? "program allocator" : KeepHeap() ? "heap kept" : "default allocator"; }

// The numpy peer; with KeepHeap its heap keeps freed memory too.
PythonPeer& Peer() {
  std::vector<std::string> environment;
  if (KeepHeap())
    environment.push_back("GLIBC_TUNABLES=glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=4294967295");
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "cross_section_peer.py"), environment);
}

// ---- the crystals and the cuts

std::unique_ptr<TCrystal> Cubic(double a, int spaceGroup, int z) {
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = a;
  crystal->alpha = crystal->beta = crystal->gamma = Pi / 2;
  TAtom atom;
  atom.atomicNumber = static_cast<int16_t>(z);
  atom.symbol = ElementSymbol(z);
  crystal->SetBasisAtoms(&atom, 1);
  crystal->SetAtomTypes();
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetSpacegroup(static_cast<short>(spaceGroup), false);
  return crystal;
}

struct Case {
  const char* name;
  double a;
  int spaceGroup, z;
  TVector zone;
};

const Case kCases[] = {{"Cu[001]", 3.615, 225, 29, {0, 0, 1, 0}}, {"Si[111]", 5.431, 227, 14, {1, 1, 1, 0}}};

// A square slab one repeat deep that holds about `atoms` atoms.
CrossSectionViewRecord RecordFor(TCrystal* crystal, const TVector& zone, double atoms) {
  CrossSectionViewRecord r = DefaultCrossSectionViewRecord(crystal);
  r.zoneAxis = zone;
  const double depth = ZoneRepeatDistance(*crystal, zone);
  const double density = crystal->numAtoms / crystal->volume;
  r.width = r.height = float(std::sqrt(atoms / (depth * density)));
  return r;
}

// The cut again into the same cross-section (as an edit of it does).
void BM_CrossSectionCut(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  auto crystal = Cubic(c.a, c.spaceGroup, c.z);
  CrossSectionViewRecord r = RecordFor(crystal.get(), c.zone, double(state.range(1)));
  TCrossSection section(crystal.get(), r);  // the first cut, not timed
  for (auto _ : state) state.SetIterationTime(Seconds([&] { section.CreateXtalXSection(c.zone, r.width, r.height); }));
  state.SetLabel(c.name);
  state.counters["atoms"] = section.screenAtomCount;
  state.counters["ns_per_atom"] = benchmark::Counter(double(section.screenAtomCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A new cross-section each time: the crystal copied, the cut into fresh
// memory, the bond types; the old one is deleted outside the timing.
void BM_NewCrossSection(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  auto crystal = Cubic(c.a, c.spaceGroup, c.z);
  CrossSectionViewRecord r = RecordFor(crystal.get(), c.zone, double(state.range(1)));
  std::unique_ptr<TCrossSection> section;
  long atoms = 0;
  for (auto _ : state) {
    state.SetIterationTime(Seconds([&] { section = std::make_unique<TCrossSection>(crystal.get(), r); }));
    atoms = section->screenAtomCount;
    section.reset();
  }
  state.SetLabel(c.name);
  state.counters["atoms"] = double(atoms);
  state.counters["ns_per_atom"] =
      benchmark::Counter(double(atoms), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same cut as numpy does it, with the cross-section's frame and cells.
void BM_NumpyCut(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  auto crystal = Cubic(c.a, c.spaceGroup, c.z);
  CrossSectionViewRecord r = RecordFor(crystal.get(), c.zone, double(state.range(1)));
  TCrossSection section(crystal.get(), r);
  TMatrix F;
  InvertMatrix(section.slabToFractional, F);
  std::string request = "cut";
  auto add = [&request](double v) {
    char text[40];
    std::snprintf(text, sizeof text, " %.9g", v);
    request += text;
  };
  for (int k = 0; k < 3; ++k) add(section.viewExtent[k]);
  for (float v : section.cellRange) add(v);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) add(F(i, j));
  for (double v : section.latticeOffset) add(v);
  for (int n = 0; n < crystal->numAtoms; ++n) {
    const TAtom& a = crystal->viewAtoms[n];
    add(a.x), add(a.y), add(a.z);
  }
  long kept = 0;
  if (Peer().Time(request, &kept) < 0) {
    state.SkipWithError(("the numpy peer did not answer: " + Peer().banner()).c_str());
    return;
  }
  if (kept != section.screenAtomCount) {
    state.SkipWithError(("numpy keeps " + std::to_string(kept) + " atoms, the cross-section " +
                         std::to_string(section.screenAtomCount))
                            .c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(Peer().Time(request, &kept));
  state.SetLabel(c.name);
  state.counters["atoms"] = double(kept);
  state.counters["ns_per_atom"] =
      benchmark::Counter(double(kept), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define CUT_SIZES                                                                                        \
  ->Args({0, 10000})->Args({0, 100000})->Args({0, 1000000})->Args({1, 10000})->Args({1, 100000})              \
      ->Args({1, 1000000})->UseManualTime()                                                              \
      ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_CrossSectionCut) CUT_SIZES;
BENCHMARK(BM_NewCrossSection) CUT_SIZES;
BENCHMARK(BM_NumpyCut) CUT_SIZES;

}  // namespace

int main(int argc, char** argv) {
  if (ProgramAllocator()) {
    UseAllocatorSettingsForLargeArrays();
  } else if (KeepHeap()) {
    // Large blocks from the heap too (mmap's threshold cannot be raised past 32 MiB).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    SetLargeArrayRetention(SIZE_MAX);  // and the large element arrays kept apart from it
  }
  return RunCoreBenchmarks(argc, argv, [] {
    benchmark::AddCustomContext("numpy peer", Peer().banner());
    benchmark::AddCustomContext("allocator", Mode());
  });
}
