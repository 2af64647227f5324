// The TIFF reader side by side with tifffile.imread(...).astype(float32) on the
// shared TIFF files, and on an N x N float32 file against read(2) of its bytes
// into a buffer (both from the page cache).
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter='Tiff'
// The tifffile side is bench/image/tiff_peer.py (needs numpy and tifffile).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "core/SilentMessages.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "image/TiffFile.h"

namespace {

const char* const kFiles[] = {"tif-imagej-mm.tif", "tif-dm-i32.tif", "tif-rgb.tif", "tif-palette.tif",
                              "tif-u16-strips.tif"};

std::string BigFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string f = std::string(tmp ? tmp : "/tmp") + "/quarvel-tiff-bench";
    QDir().mkpath(QString::fromStdString(f));
    return f;
  }();
  return folder;
}

PythonPeer& Peer() {
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "tiff_peer.py"), {"QUARVEL_TIFF_BENCH_DIR=" + BigFolder()});
}

// The RGB file's notice would open a message box.
void Quiet() {
  static TSilentMessageHandler silent;
  SetUserMessageHandler(&silent);
}

QString SharedFile(int k) {
  return QString::fromStdString(PythonPeer::Beside(__FILE__, "../../tests/image/data/real/")) + kFiles[k];
}

QString BigFile(int n) {
  const QString path = QString::fromStdString(BigFolder()) + QString("/big-%1.tif").arg(n);
  if (!QFile::exists(path)) {
    const std::vector<float> values = LcgValues(size_t(n) * size_t(n), 99u);
    FILE* f = CreateTiffFile(path);
    bool ok = f && WriteTiffDirectory(f, kTiffFloat, n, n);
    ok = ok && WriteTiffStrip(f, values.data(), long(values.size() * sizeof(float)));
    ok = CloseTiffFile(f) && ok;
    if (!ok) QFile::remove(path);
  }
  return path;
}

void TiffReadShared(benchmark::State& state) {
  Quiet();
  const QString path = SharedFile(int(state.range(0)));
  state.SetLabel(kFiles[state.range(0)]);
  for (auto _ : state) {
    TImage* image = nullptr;
    state.SetIterationTime(Seconds([&] { CreateImageFromTiffFile(path, &image); }));
    if (!image) state.SkipWithError("not read");
    delete image;
  }
}

void TiffTifffileShared(benchmark::State& state) {
  state.SetLabel(kFiles[state.range(0)]);
  PeerBench(state, Peer(), "file");
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void TiffReadBig(benchmark::State& state) {
  Quiet();
  const int n = int(state.range(0));
  const QString path = BigFile(n);
  for (auto _ : state) {
    TImage* image = nullptr;
    state.SetIterationTime(Seconds([&] { CreateImageFromTiffFile(path, &image); }));
    if (!image) state.SkipWithError("not read");
    delete image;
  }
  // Past the process's peak before: at most the image (and the file, mapped).
  state.counters["peak_MiB"] = double(PeakKiB()) / 1024.0;
  state.counters["file_MiB"] = double(QFile(path).size()) / (1 << 20);
}

void TiffRead2Big(benchmark::State& state) {
  const int n = int(state.range(0));
  const QByteArray path = QFile::encodeName(BigFile(n));
  std::vector<char> buffer(size_t(QFile(QString::fromUtf8(path)).size()));
  for (auto _ : state) {
    state.SetIterationTime(Seconds([&] {
      const int fd = ::open(path.constData(), O_RDONLY);
      size_t got = 0;
      while (fd >= 0 && got < buffer.size()) {
        const ssize_t r = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (r <= 0) break;
        got += size_t(r);
      }
      if (fd >= 0) ::close(fd);
    }));
  }
}

void TiffTifffileBig(benchmark::State& state) {
  BigFile(int(state.range(0)));
  PeerBench(state, Peer(), "big");
}

#define SHARED_ROW(fn) BENCHMARK(fn)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMicrosecond)
SHARED_ROW(TiffReadShared);
SHARED_ROW(TiffTifffileShared);
#define BIG_ROW(fn) BENCHMARK(fn)->Arg(2048)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond)
BIG_ROW(TiffReadBig);
BIG_ROW(TiffRead2Big);
BIG_ROW(TiffTifffileBig);
}  // namespace
