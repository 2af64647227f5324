// Image stacks: reading a 200 x 1024 x 1024 float32 MRC stack from the page
// cache beside read(2) of the same bytes and beside mrcfile.read; writing it
// beside mrcfile; the per-slice FFT of 64 x 512 x 512 on 8 pool threads beside
// scipy.fft.fft2 with 8 workers (bench/volume/stack_peer.py).
//
// Run from a Release build, warm cache, one run:
//   build-rel/bench/bench_volume --benchmark_repetitions=1
// Goals: read <= 1.0 x mrcfile and <= 1.25 x read(2); write <= 1.0 x mrcfile;
// per-slice FFT <= 1.0 x scipy.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "volume/TImageStack.h"

namespace {

constexpr int kSide = 1024;

QString StackPath(int n) { return QDir::tempPath() + QStringLiteral("/quarvel-bench-stack-%1.mrc").arg(n); }

std::unique_ptr<TImageStack> MakeStack(int n, int side) {
  auto stack = std::make_unique<TImageStack>();
  const std::vector<float> v = LcgValues(size_t(side) * side);
  for (int z = 0; z < n; ++z) {
    auto* s = new TStackImage(stack.get(), side, side, kFloatData);
    std::copy(v.begin(), v.end(), s->pixelArray->data);
    s->pixelArray->data[z] = float(z);
    s->pixelArray->MarkStatisticsChanged();
    stack->AddImage(s);
  }
  return stack;
}

// The file once per size, written by the program itself.
QString StackFile(int n) {
  const QString path = StackPath(n);
  if (QFile(path).size() != 1024 + qint64(n) * kSide * kSide * 4) {
    QString p = path;
    MakeStack(n, kSide)->Save(p);
  }
  return path;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

PythonPeer& Peer() {
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "stack_peer.py"),
                         {"QUARVEL_BENCH_STACK=" + (QDir::tempPath() + "/quarvel-bench-stack-%d.mrc").toStdString()});
}

void BM_StackRead(benchmark::State& state) {
  const QString path = StackFile(int(state.range(0)));
  TImageStack(path).Count();  // warm cache
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TImageStack stack(path);
    state.SetIterationTime(Seconds(start));
    if (stack.Count() != state.range(0)) state.SkipWithError("not read");
  }
}

void BM_StackReadSyscall(benchmark::State& state) {
  const QString path = StackFile(int(state.range(0)));
  const size_t size = size_t(QFile(path).size());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<char[]> buffer(new char[size]);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(fd, buffer.get() + done, size - done);
      if (got <= 0) break;
      done += size_t(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get()[size / 2]);
    state.SetIterationTime(Seconds(start));
  }
}

void BM_StackReadMrcfile(benchmark::State& state) {
  StackFile(int(state.range(0)));
  PythonPeer& peer = Peer();
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "read");
}

void BM_StackWrite(benchmark::State& state) {
  std::unique_ptr<TImageStack> stack = MakeStack(int(state.range(0)), kSide);
  const QString out = QDir::tempPath() + QStringLiteral("/quarvel-bench-stack-out.mrc");
  {
    QString p = out;  // as the peer, one untimed write first
    stack->Save(p);
    QFile::remove(out);
  }
  for (auto _ : state) {
    QString p = out;
    const auto start = std::chrono::steady_clock::now();
    if (!stack->Save(p)) state.SkipWithError("not written");
    state.SetIterationTime(Seconds(start));
    QFile::remove(out);
  }
}

void BM_StackWriteMrcfile(benchmark::State& state) {
  PythonPeer& peer = Peer();
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "write");
}

void BM_StackFFT(benchmark::State& state) {
  QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(1)));
  MakeStack(1, 512)->FFT();  // the plan is measured once per shape and kept
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TImageStack> stack = MakeStack(int(state.range(0)), 512);
    const auto start = std::chrono::steady_clock::now();
    stack->FFT();
    state.SetIterationTime(Seconds(start));
    stack.reset();
    state.ResumeTiming();
  }
}

void BM_StackFFTScipy(benchmark::State& state) {
  PythonPeer& peer = Peer();
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "fft");
}

}  // namespace

BENCHMARK(BM_StackRead)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackReadSyscall)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackReadMrcfile)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackWrite)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackWriteMrcfile)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
// Second argument: pool threads (8 is the comparison; 1 shows the scaling).
BENCHMARK(BM_StackFFT)->Args({64, 8})->Args({64, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackFFTScipy)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
