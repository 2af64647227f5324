// Transforms and element-wise arithmetic of TArray side by side with a bare FFTW plan
// and with scipy / numpy, in one run, followed by a table of ratios.
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-numeric-rel/bench/bench_numeric
// The scipy/numpy side is bench/numeric/numeric_peer.py, started once and asked for
// one timed call per iteration, so both sides are measured alternately; it runs when
// /usr/bin/python3 (or $QUARVEL_BENCH_PYTHON) has numpy and scipy. Unless given
// other options the benchmarks repeat 5 times in random order and the table uses the
// medians.
//
// Every run measures its FFTW plans afresh into a wisdom file of its own, on the CPU
// it is pinned to (a minute or more for 4096 x 4096): a plan measured once while the
// machine was busy would otherwise stay in a shared wisdom file and slow every later
// run. --shared_wisdom uses the bench's wisdom file in the user's cache folder instead.
//
// The bench takes the program's allocator settings (numeric/ArrayAllocator.h, set in
// main) unless given --default_allocator; the peer always runs with the defaults.
//
// Every side-by-side row times one call with the same clock on both sides: inputs are
// restored and results released outside the timing. A transform row first waits for
// the background planning of its shape (a large shape starts on a stand-in plan), so
// it times the plans a program gets from its second transform of that shape on;
// bench/numeric/driver/RfftDriver.cpp times the loop as it comes, stand-ins included.
//
// The real-input rows compare TArray's transform of a real array (the half spectrum,
// spread to the full layout and completed by symmetry) with scipy.fft.fft2 of the same
// reals and with scipy.fft.rfft2, which stops at the half spectrum; the goal is at
// most 1.0 x rfft2 at 512^2, 1024^2 and 2048^2:
//   build-rel/bench/bench_numeric --benchmark_filter='Real/.*/(512|1024|2048)/'
// Real/half is the like-for-like row for rfft2: the compact half spectrum of a kept
// input into a new buffer (RealToHalfSpectrum, the first step of TArray's real
// transform).
// Both sides transform the same values (the peer makes LcgValues itself), and before
// a real-input row is timed the peer checks its result against scipy's.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "numeric/ArrayAllocator.h"
#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"
#include "bench/common/PythonPeer.h"


namespace {

// ---- the scipy / numpy peer ------------------------------------------------------------

// A folder of this run for its wisdom file and the spectra the peer checks; removed
// at exit.
const QString& RunFolder() {
  static QTemporaryDir folder;
  static const QString path = folder.isValid() ? folder.path() : QString();
  return path;
}

PythonPeer& Peer() {
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "numeric_peer.py"),
                         {"QUARVEL_NUMERIC_CHECK_DIR=" + RunFolder().toStdString()});
}

// Whether the peer finds `floats` (an n x n real input's full spectrum, or its
// compact half) equal to scipy's transform of the same input; the row is skipped
// with an error when it does not. True when there is no peer to ask.
bool PeerAgrees(benchmark::State& state, int n, const float* floats, std::size_t count) {
  if (!Peer().available()) return true;
  const QString path = RunFolder() + QStringLiteral("/spectrum-%1.c64").arg(n);
  QFile file(path);
  const qint64 bytes = static_cast<qint64>(count * sizeof(float));
  if (RunFolder().isEmpty() || !file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(floats), bytes) != bytes) {
    state.SkipWithError("no room to hand the spectrum to the peer");
    return false;
  }
  file.close();
  long differing = -1;
  const double answered = Peer().Time("check " + std::to_string(n), &differing);
  QFile::remove(path);
  if (answered < 0 || differing != 0) {
    const std::string why = answered < 0 || differing < 0 ? "the peer could not check the spectrum"
                                                          : std::to_string(differing) + " elements differ from scipy's";
    state.SkipWithError(why.c_str());
    return false;
  }
  return true;
}

// The peer's side of a row: `request` and the size, timed by the peer.
void PeerRow(benchmark::State& state, const char* request) { PeerBench(state, Peer(), request); }

// ---- complex and real forward 2D transforms --------------------------------------------

// Forward 2D complex transform of n x n through TArray, in place.
void TArrayComplexFFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(2 * static_cast<std::size_t>(n) * n);
  TArray a(n, n, kComplexArray, source.data());
  a.FFT();  // the plan is made (or read from wisdom) once, outside the timing
  WaitForFFTPlanning();  // a large shape's measured plan, made in the background
  for (auto _ : state) {
    std::memcpy(a.data, source.data(), source.size() * sizeof(float));
    state.SetIterationTime(Seconds([&] { a.FFT(); }));
  }
}

// A bare in-place FFTW_MEASURE plan on an FFTW buffer, executed directly.
void BareMeasurePlan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(2 * static_cast<std::size_t>(n) * n);
  {
    // Loads the wisdom file (and measures when it has nothing for this size).
    TArray warm(n, n, kComplexArray, source.data());
    warm.FFT();
  }
  auto* buffer = fftwf_alloc_complex(static_cast<std::size_t>(n) * n);
  fftwf_plan plan;
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    plan = fftwf_plan_dft_2d(n, n, buffer, buffer, FFTW_FORWARD, FFTW_MEASURE);
  }
  for (auto _ : state) {
    std::memcpy(buffer, source.data(), source.size() * sizeof(float));
    state.SetIterationTime(Seconds([&] { fftwf_execute(plan); }));
  }
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    fftwf_destroy_plan(plan);
  }
  fftwf_free(buffer);
}

// Real n x n input through TArray: the array becomes the complex transform.
void TArrayRealFFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(static_cast<std::size_t>(n) * n);
  std::optional<TArray> a;
  a.emplace(n, n, kRealArray, source.data());
  a->FFT();
  WaitForFFTPlanning();
  if (!PeerAgrees(state, n, a->data, a->FloatCount())) return;
  for (auto _ : state) {
    a.emplace(n, n, kRealArray, source.data());
    state.SetIterationTime(Seconds([&] { a->FFT(); }));
    a.reset();
  }
}

// The compact half spectrum of a real n x n array into a new buffer, the input kept:
// what scipy.fft.rfft2 computes.
void TArrayHalfSpectrum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(static_cast<std::size_t>(n) * n);
  const TArray a(n, n, kRealArray, source.data());
  const std::size_t floats = 2 * static_cast<std::size_t>(n / 2 + 1) * n;
  auto transform = [&] {
    float* half = TArray::NewBuffer(floats);
    RealToHalfSpectrum(a.data, n, n, half);
    return half;
  };
  float* half = transform();
  WaitForFFTPlanning();
  const bool agrees = PeerAgrees(state, n, half, floats);
  TArray::DeleteBuffer(half);
  if (!agrees) return;
  for (auto _ : state) {
    state.SetIterationTime(Seconds([&] { half = transform(); }));
    TArray::DeleteBuffer(half);
  }
}

// ---- element-wise arithmetic on 4096 x 4096 ------------------------------------------

constexpr int kSide = 4096;
constexpr std::size_t kCount = static_cast<std::size_t>(kSide) * kSide;

// c = a + b: a new array.
void TArraySum(benchmark::State& state) {
  const std::vector<float> v = LcgValues(kCount);
  TArray a(kSide, kSide, kRealArray, v.data()), b(kSide, kSide, kRealArray, v.data());
  std::optional<TArray> c;
  for (auto _ : state) {
    state.SetIterationTime(Seconds([&] { c.emplace(a + b); }));
    c.reset();
  }
}

void TArrayAddInPlace(benchmark::State& state) {
  const std::vector<float> v = LcgValues(kCount);
  TArray a(kSide, kSide, kRealArray, v.data()), b(kSide, kSide, kRealArray, v.data());
  for (auto _ : state) state.SetIterationTime(Seconds([&] { a += b; }));
}

// ---- further rows (TArray only) ------------------------------------------------------

// Round trip through TArray (forward, inverse normalised) and through bare plans with
// the same normalisation.
void BM_TArrayRoundTrip(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = LcgValues(2 * static_cast<std::size_t>(n) * n);
  TArray a(n, n, kComplexArray, source.data());
  for (auto _ : state) {
    a.FFT();
    a.IFFT(true, true);
    benchmark::DoNotOptimize(a.data);
  }
}

// Reference: the copy bandwidth of the machine (read + write of one array).
void BM_Memcpy(benchmark::State& state) {
  std::vector<float> a = LcgValues(kCount), b(kCount);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kCount * sizeof(float));
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(state.iterations() * 2 * kCount * sizeof(float));
}

template <int Complex, int Streams, class Op>
void ArrayOp(benchmark::State& state, Op op) {
  const std::vector<float> v = LcgValues((Complex ? 2 : 1) * kCount);
  TArray a(kSide, kSide, Complex ? kComplexArray : kRealArray, v.data());
  TArray b(kSide, kSide, Complex ? kComplexArray : kRealArray, v.data());
  for (auto _ : state) {
    op(a, b);
    benchmark::DoNotOptimize(a.data);
  }
  state.SetBytesProcessed(state.iterations() * Streams * static_cast<int64_t>(a.FloatCount()) * sizeof(float));
}

void BM_RealMultiplyArray(benchmark::State& s) { ArrayOp<0, 3>(s, [](TArray& a, TArray& b) { a *= b; }); }
void BM_RealDivideArray(benchmark::State& s) { ArrayOp<0, 3>(s, [](TArray& a, TArray& b) { a /= b; }); }
void BM_RealScale(benchmark::State& s) { ArrayOp<0, 2>(s, [](TArray& a, TArray&) { a *= 1.0000001f; }); }
void BM_RealAddScalar(benchmark::State& s) { ArrayOp<0, 2>(s, [](TArray& a, TArray&) { a += 1e-7f; }); }
void BM_ComplexMultiplyArray(benchmark::State& s) { ArrayOp<1, 3>(s, [](TArray& a, TArray& b) { a *= b; }); }
void BM_ComplexAddArray(benchmark::State& s) { ArrayOp<1, 3>(s, [](TArray& a, TArray& b) { a += b; }); }

#define ELEMENTWISE ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_TArrayRoundTrip)->Arg(512)->Arg(4096) ELEMENTWISE;
BENCHMARK(BM_Memcpy) ELEMENTWISE;
BENCHMARK(BM_RealMultiplyArray) ELEMENTWISE;
BENCHMARK(BM_RealDivideArray) ELEMENTWISE;
BENCHMARK(BM_RealScale) ELEMENTWISE;
BENCHMARK(BM_RealAddScalar) ELEMENTWISE;
BENCHMARK(BM_ComplexAddArray) ELEMENTWISE;
BENCHMARK(BM_ComplexMultiplyArray) ELEMENTWISE;

// ---- registration and the ratio table --------------------------------------------------

const int kSizes[] = {256, 512, 1024, 2048, 4096};

void RegisterSideBySide() {
  auto sized = [](benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  const bool peer = Peer().available();
  sized(benchmark::RegisterBenchmark("Complex/TArray", TArrayComplexFFT));
  sized(benchmark::RegisterBenchmark("Complex/BareMeasure", BareMeasurePlan));
  if (peer) sized(benchmark::RegisterBenchmark("Complex/scipy", PeerRow, "fft2c"));
  sized(benchmark::RegisterBenchmark("Real/TArray", TArrayRealFFT));
  sized(benchmark::RegisterBenchmark("Real/half", TArrayHalfSpectrum));
  if (peer) sized(benchmark::RegisterBenchmark("Real/scipy", PeerRow, "fft2r"));
  // The real-input path against the peer's half-spectrum transform, which leaves out
  // the mirrored half that TArray fills in.
  if (peer) sized(benchmark::RegisterBenchmark("Real/scipy-rfft2", PeerRow, "rfft2"));
  auto one = [](benchmark::internal::Benchmark* b) { b->Arg(kSide)->UseManualTime()->Unit(benchmark::kMillisecond); };
  one(benchmark::RegisterBenchmark("Sum/TArray", TArraySum));
  if (peer) one(benchmark::RegisterBenchmark("Sum/numpy", PeerRow, "add"));
  one(benchmark::RegisterBenchmark("AddInPlace/TArray", TArrayAddInPlace));
  if (peer) one(benchmark::RegisterBenchmark("AddInPlace/numpy", PeerRow, "iadd"));
}

// Console output as usual, keeping the median time of every row (the time of its
// last run when it was not repeated).
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        medians_.insert(name);
      } else if (medians_.count(name)) {
        continue;
      }
      ms[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::set<std::string> medians_;
};

void PrintRatios(const Collector& c) {
  auto get = [&](const std::string& name) {
    auto it = c.ms.find(name);
    return it == c.ms.end() ? -1.0 : it->second;
  };
  auto cell = [](double v) {
    char text[32];
    if (v < 0)
      std::snprintf(text, sizeof text, "%10s", "-");
    else
      std::snprintf(text, sizeof text, "%10.3f", v);
    return std::string(text);
  };
  auto ratio = [&](double a, double b) { return cell(a >= 0 && b > 0 ? a / b : -1); };
  std::printf("\nPeer: %s\nMedian times in ms; ratios are TArray / peer.\n", Peer().banner().c_str());
  std::printf("%6s %10s %10s %10s %10s %10s | %10s %10s %10s %10s %10s | %10s %10s\n", "n", "TArray c", "bare MEAS",
              "scipy c", "/scipy", "/bare", "TArray r", "scipy r", "/scipy", "rfft2", "/rfft2", "half", "/rfft2");
  for (int n : kSizes) {
    const std::string s = std::to_string(n);
    const double t = get("Complex/TArray/" + s), bare = get("Complex/BareMeasure/" + s), sc = get("Complex/scipy/" + s);
    const double tr = get("Real/TArray/" + s), sr = get("Real/scipy/" + s), sh = get("Real/scipy-rfft2/" + s);
    const double th = get("Real/half/" + s);
    std::printf("%6d %s %s %s %s %s | %s %s %s %s %s | %s %s\n", n, cell(t).c_str(), cell(bare).c_str(),
                cell(sc).c_str(), ratio(t, sc).c_str(), ratio(t, bare).c_str(), cell(tr).c_str(), cell(sr).c_str(),
                ratio(tr, sr).c_str(), cell(sh).c_str(), ratio(tr, sh).c_str(), cell(th).c_str(), ratio(th, sh).c_str());
  }
  const std::string s = std::to_string(kSide);
  for (const char* op : {"Sum", "AddInPlace"}) {
    const double t = get(std::string(op) + "/TArray/" + s), p = get(std::string(op) + "/numpy/" + s);
    std::printf("%-10s %d^2: TArray %s  numpy %s  ratio %s\n", op, kSide, cell(t).c_str(), cell(p).c_str(),
                ratio(t, p).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // With --shared_wisdom the bench keeps its FFTW wisdom in a cache folder of its own.
  QCoreApplication::setOrganizationName(QStringLiteral("halcyne"));
  QCoreApplication::setApplicationName(QStringLiteral("bench_numeric"));

  std::vector<char*> args;
  bool defaultAllocator = false, sharedWisdom = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--default_allocator") == 0)
      defaultAllocator = true;
    else if (std::strcmp(argv[i], "--shared_wisdom") == 0)
      sharedWisdom = true;
    else
      args.push_back(argv[i]);
  }
  const bool settings = !defaultAllocator && UseAllocatorSettingsForLargeArrays();
  // Defaults for the options not given: repeated, interleaved, medians.
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  for (char* option : {repetitions, interleave, aggregates}) {
    const std::size_t name = std::strchr(option, '=') - option;
    bool given = false;
    for (std::size_t i = 1; i < args.size(); ++i) given |= std::strncmp(args[i], option, name) == 0;
    if (!given) args.push_back(option);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  if (!sharedWisdom) SetFFTWisdomPath(RunFolder().isEmpty() ? QString() : RunFolder() + "/fftw-wisdom-float");
  RegisterSideBySide();
  std::printf("FFTW wisdom: %s\nAllocator: %s\n", FFTWisdomPath().toLocal8Bit().constData(),
              settings ? "the program's settings for large arrays" : "C library defaults");
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintRatios(collector);
  benchmark::Shutdown();
  return 0;
}
