// Reading and writing MRC files: ImportMRCFile of an N x N float32 file from
// the page cache beside read(2) of the same bytes and beside mrcfile reading it
// into float32 (bench/image/mrc_peer.py); DoSaveAs kind 7 beside write(2).
// N = 2048 and 8192 (a 256 MiB file).
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter=Mrc
// The reader's goal: at most 1.5 x read(2) and at most mrcfile's time.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"

namespace {

QString MrcPath(int n) { return QDir::tempPath() + QStringLiteral("/quarvel-bench-%1.mrc").arg(n); }

// The file once per size, written by the program itself.
QString MrcFile(int n) {
  const QString path = MrcPath(n);
  if (QFile(path).size() != 1024 + qint64(n) * n * 4) {
    TImage image(n, n);
    const std::vector<float> v = LcgValues(size_t(n) * n);
    std::copy(v.begin(), v.end(), image.pixels);
    image.pixelArray->MarkStatisticsChanged();
    QString p = path;
    image.DoSaveAs(p, 7, false);
  }
  return path;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MrcImport(benchmark::State& state) {
  const QString path = MrcFile(int(state.range(0)));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TImage> image(ImportMRCFile(path));
    state.SetIterationTime(Seconds(start));
    if (!image) state.SkipWithError("not read");
  }
}

void BM_MrcReadSyscall(benchmark::State& state) {
  const QString path = MrcFile(int(state.range(0)));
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

void BM_MrcMrcfile(benchmark::State& state) {
  MrcFile(int(state.range(0)));
  PythonPeer& peer = PythonPeer::For(PythonPeer::Beside(__FILE__, "mrc_peer.py"),
                                     {"QUARVEL_BENCH_MRC=" + MrcPath(0).replace("-0.mrc", "-%d.mrc").toStdString()});
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  PeerBench(state, peer, "mrc");
}

void BM_MrcWrite(benchmark::State& state) {
  const int n = int(state.range(0));
  TImage image(n, n);
  const QString out = QDir::tempPath() + QStringLiteral("/quarvel-bench-out.mrc");
  for (auto _ : state) {
    QString p = out;
    const auto start = std::chrono::steady_clock::now();
    if (!image.DoSaveAs(p, 7, false)) state.SkipWithError("not written");
    state.SetIterationTime(Seconds(start));
  }
  QFile::remove(out);
}

}  // namespace

BENCHMARK(BM_MrcImport)->Arg(2048)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MrcReadSyscall)->Arg(2048)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MrcMrcfile)->Arg(2048)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MrcWrite)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
