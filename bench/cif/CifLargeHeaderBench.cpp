// Reading texts whose size lies in their names: one loop of N item names (a
// header of about 10 bytes per name, one row of values), and N non-looped
// categories of one item each. Both must take time in proportion to N: the
// counter ns_per_name stays flat from 10,000 to 40,000 when they do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "cif/CifFile.h"

namespace {

std::string LoopOfItems(int n) {
  std::string text = "data_wide\nloop_\n";
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "_w.i%05d\n", i);
    text += line;
  }
  for (int i = 0; i < n; ++i) text += (i % 16 == 15) ? "1\n" : "1 ";
  return text;
}

std::string ManyCategories(int n) {
  std::string text = "data_many\n";
  char line[64];
  // Names in an order that is not sorted, as a generated file may give them.
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "_c%05d.v %d\n", (i * 7919) % n, i);
    text += line;
  }
  return text;
}

void ReadText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    CifFile file;
    int read = file.ReadBuffer(text.data(), text.size(), "bench.cif", nullptr, 0);
    benchmark::DoNotOptimize(read);
    if (read != 1 || file._datablocks._count != 1) state.SkipWithError("the text did not read");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["ns_per_name"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoopOfManyItems(benchmark::State& state) { ReadText(state, LoopOfItems(static_cast<int>(state.range(0)))); }

void BM_ManyCategories(benchmark::State& state) { ReadText(state, ManyCategories(static_cast<int>(state.range(0)))); }

}  // namespace

BENCHMARK(BM_LoopOfManyItems)->Arg(10000)->Arg(20000)->Arg(40000)->ArgName("items")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyCategories)->Arg(10000)->Arg(20000)->Arg(40000)->ArgName("categories")->Unit(benchmark::kMillisecond);
