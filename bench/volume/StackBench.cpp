// Image stacks and volumes in MRC files, each beside read(2) of the same bytes and
// beside mrcfile (bench/volume/stack_peer.py, same run):
//   Stack   reading a 200 x 1024 x 1024 float32 stack from the page cache; writing it
//   Volume  reading a 384^3 float32 volume (TImage3D) from the page cache; writing it
//   FFT     the per-slice FFT of 64 x 512 x 512 on 8 pool threads beside
//           scipy.fft.fft2 with 8 workers
// The read(2) rows read the whole file with one call into a buffer taken as the
// readers take theirs (TArray::NewBuffer), so that they time the read and not the
// allocator.
//
// Run from a Release build, warm cache, one run:
//   build-rel/bench/bench_volume --benchmark_repetitions=1
// Goals: reads <= 1.0 x mrcfile and <= 1.25 x read(2); writes <= 1.0 x mrcfile;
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
#include "numeric/TArray.h"
#include "volume/TImage3D.h"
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
                         {"QUARVEL_BENCH_STACK=" + (QDir::tempPath() + "/quarvel-bench-stack-%d.mrc").toStdString(),
                          "QUARVEL_BENCH_VOLUME=" + (QDir::tempPath() + "/quarvel-bench-volume-%d.mrc").toStdString()});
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

// One read(2) of the whole file into a fresh buffer; the first read, untimed, warms
// the page cache and the buffers as the readers' rows do.
void ReadWholeFile(benchmark::State& state, const QString& path) {
  const size_t size = size_t(QFile(path).size());
  auto once = [&]() {
    const auto start = std::chrono::steady_clock::now();
    float* buffer = TArray::NewBuffer((size + sizeof(float) - 1) / sizeof(float));
    char* bytes = reinterpret_cast<char*>(buffer);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    size_t done = 0;
    while (fd >= 0 && done < size) {
      const ssize_t got = ::read(fd, bytes + done, size - done);
      if (got <= 0) break;
      done += size_t(got);
    }
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(bytes[size / 2]);
    const double seconds = Seconds(start);
    TArray::DeleteBuffer(buffer);
    return done == size ? seconds : -1.0;
  };
  once();
  for (auto _ : state) {
    const double seconds = once();
    if (seconds < 0) state.SkipWithError("not read");
    state.SetIterationTime(seconds < 0 ? 0 : seconds);
  }
}

void BM_StackReadSyscall(benchmark::State& state) { ReadWholeFile(state, StackFile(int(state.range(0)))); }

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

// ---- volumes ----------------------------------------------------------------------

QString VolumePath(int n) { return QDir::tempPath() + QStringLiteral("/quarvel-bench-volume-%1.mrc").arg(n); }

std::unique_ptr<TImage3D> MakeVolume(int n) {
  auto volume = std::make_unique<TImage3D>(n, n, n, kRealArray, 90.0f);
  const size_t section = size_t(n) * n;
  const std::vector<float> v = LcgValues(section);
  for (int z = 0; z < n; ++z) {
    float* data = volume->array->data + z * section;
    std::copy(v.begin(), v.end(), data);
    data[z] = float(z);
  }
  return volume;
}

QString VolumeFile(int n) {
  const QString path = VolumePath(n);
  if (QFile(path).size() != 1024 + qint64(n) * n * n * 4) MakeVolume(n)->Save(path);
  return path;
}

void BM_VolumeRead(benchmark::State& state) {
  const int n = int(state.range(0));
  const QString path = VolumeFile(n);
  { TImage3D warm(path); }  // page cache and buffers as in the timed reads
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto volume = std::make_unique<TImage3D>(path);
    state.SetIterationTime(Seconds(start));
    if (!volume->array || volume->array->nz != n) state.SkipWithError("not read");
  }
}

void BM_VolumeReadSyscall(benchmark::State& state) { ReadWholeFile(state, VolumeFile(int(state.range(0)))); }

void BM_VolumeReadMrcfile(benchmark::State& state) {
  VolumeFile(int(state.range(0)));
  PythonPeer& peer = Peer();
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "readvol");
}

void BM_VolumeWrite(benchmark::State& state) {
  std::unique_ptr<TImage3D> volume = MakeVolume(int(state.range(0)));
  const QString out = QDir::tempPath() + QStringLiteral("/quarvel-bench-volume-out.mrc");
  volume->Save(out);  // as the peer, one untimed write first
  QFile::remove(out);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!volume->Save(out)) state.SkipWithError("not written");
    state.SetIterationTime(Seconds(start));
    QFile::remove(out);
  }
}

void BM_VolumeWriteMrcfile(benchmark::State& state) {
  PythonPeer& peer = Peer();
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "writevol");
}

// ---- per-slice transform ----------------------------------------------------------------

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
BENCHMARK(BM_VolumeRead)->Arg(384)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumeReadSyscall)->Arg(384)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumeReadMrcfile)->Arg(384)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumeWrite)->Arg(384)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumeWriteMrcfile)->Arg(384)->UseManualTime()->Unit(benchmark::kMillisecond);
// Second argument: pool threads (8 is the comparison; 1 shows the scaling).
BENCHMARK(BM_StackFFT)->Args({64, 8})->Args({64, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackFFTScipy)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
