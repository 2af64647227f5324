// What a user waits for between a command and its picture, on a 4096 x 4096
// 16-bit image, beside a numpy/scipy/tifffile pipeline doing the same job in the
// same run (bench/imagewindow/picture_peer.py, single-threaded; the program uses
// both cores of the pinned pair for the transform and the picture):
//
//   FFTPicture/first    Image > Fourier Transform in a fresh process with an empty
//                       wisdom file (no plan known for the size): the transform,
//                       the new window and its first paint
//   FFTPicture/later    the same once the process has transformed that size
//   FFTPicture/scipy    fft2, log of the modulus squared, grey map
//   FFTPicture/scipy-first  the same as the first call of a new Python process,
//                       just after it read the image from the 16-bit TIFF
//   TiffPicture/first  File > Open of a 16-bit TIFF to its painted window, the
//                       first open of the process (the file in the page cache)
//   TiffPicture/Quarvel the same open again
//   TiffPicture/tifffile  imread and grey map
//   TiffPicture/tifffile-first  the same as the first call of a new Python process
//
// A large real image is transformed through plans that cost nothing to make, so
// "first" and "later" take the same road; "first" also pays the process's first
// large allocations, as does the first TIFF open, and the peers' "first" rows do
// the same in theirs. Each of the program's can run once per process;
// start it alone for more samples:
//   for i in 1 2 3; do taskset -c 4,5 build-bench/bench/imagewindow/bench_picture_roads \
//     --benchmark_filter='FFTPicture/(first|scipy)'; done
// On some virtual machines those allocations cost several times more when no
// process has freed as much memory in the seconds before (the host backs the
// memory anew): pause a few seconds before each run to see what a user meets.
// Run from a Release build; offscreen without a display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/TWindow.h"
#include "bench/common/PythonPeer.h"
#include "bench/common/WidgetBenchMain.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "image/TiffFile.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/FFTPlans.h"

namespace {

constexpr int kSide = 4096;

std::string PeerScript() { return PythonPeer::Beside(__FILE__, "picture_peer.py"); }
PythonPeer& Peer() { return PythonPeer::For(PeerScript()); }

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// The peer's values, (x * 7 + y * 13 + (x * y) % 251) mod 65536.
std::vector<uint16_t> Values() {
  std::vector<uint16_t> v(std::size_t(kSide) * kSide);
  for (long y = 0; y < kSide; ++y)
    for (long x = 0; x < kSide; ++x) v[std::size_t(y) * kSide + x] = uint16_t((x * 7 + y * 13 + (x * y) % 251) % 65536);
  return v;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The front window's first picture: pending show and resize events, then a paint.
void PaintFront() {
  QApplication::processEvents();
  auto* w = qobject_cast<TImageWindow*>(gFrontWindow);
  if (w && w->view) w->view->repaint();
}

void CloseFront() {
  auto* w = qobject_cast<TImageWindow*>(gFrontWindow);
  if (!w) return;
  if (w->image) w->image->modified = false;
  delete w;
  QApplication::processEvents();
}

TImageWindow* SourceWindow() {
  static TImageWindow* window = [] {
    InstallImageWindows();
    const std::vector<uint16_t> v = Values();
    auto* image = new TImage(kSide, kSide, v.data(), 90.0f, kUInt16Data);
    image->SetName("bench16");
    image->modified = false;
    image->Display(nullptr, nullptr);
    QApplication::processEvents();
    return qobject_cast<TImageWindow*>(image->window);
  }();
  return window;
}

double FFTToPicture() {
  TImageWindow* source = SourceWindow();
  MakeFrontWindow(source);
  const auto start = std::chrono::steady_clock::now();
  source->doFFT();
  PaintFront();
  const double seconds = Since(start);
  if (gFrontWindow != source) CloseFront();
  return seconds;
}

void FFTFirst(benchmark::State& state) {
  SetFFTWisdomPath(Folder().filePath("no-wisdom"));
  SourceWindow();
  for (auto _ : state) {
    state.SetIterationTime(FFTToPicture());
    state.PauseTiming();
    WaitForFFTPlanning();  // the measured plans made meanwhile, off the main thread
    state.ResumeTiming();
  }
}

void FFTLater(benchmark::State& state) {
  SetFFTWisdomPath(Folder().filePath("later-wisdom"));
  FFTToPicture();
  WaitForFFTPlanning();
  FFTToPicture();
  for (auto _ : state) state.SetIterationTime(FFTToPicture());
}

void PeerRow(benchmark::State& state, const std::string& request) {
  if (Peer().Time(request) < 0) {
    state.SkipWithError("the peer did not answer");
    return;
  }
  for (auto _ : state) state.SetIterationTime(Peer().Time(request));
}

void FFTPeer(benchmark::State& state) { PeerRow(state, "fft " + std::to_string(kSide)); }

// The request as the first of a new peer process each time.
void PeerFirstRow(benchmark::State& state, const std::string& request) {
  const std::string script = PeerScript();
  for (auto _ : state) {
    const std::unique_ptr<PythonPeer> peer = PythonPeer::Fresh(script);
    const double seconds = peer->Time(request);
    if (seconds < 0) {
      state.SkipWithError("the peer did not answer");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

QString TiffPath() {
  const QString path = Folder().filePath("big16.tif");
  if (QFile::exists(path)) return path;
  const std::vector<uint16_t> v = Values();
  FILE* f = CreateTiffFile(path);
  bool ok = f && WriteTiffDirectory(f, kTiffGrey16, kSide, kSide);
  ok = ok && WriteTiffStrip(f, v.data(), long(v.size() * sizeof(uint16_t)));
  if (f) CloseTiffFile(f);
  if (!ok) std::fprintf(stderr, "could not write %s\n", QFile::encodeName(path).constData());
  return path;
}

// The peer's request `verb` on the bench's TIFF file.
std::string TiffRequest(const char* verb) { return std::string(verb) + " " + QFile::encodeName(TiffPath()).toStdString(); }

void FFTPeerFirst(benchmark::State& state) { PeerFirstRow(state, TiffRequest("fftfile")); }

// File > Open of the TIFF to its painted window; false when it did not open.
bool TiffToPicture(benchmark::State& state, const QString& path) {
  const auto start = std::chrono::steady_clock::now();
  const bool shown = OpenImagePath(path);
  PaintFront();
  state.SetIterationTime(Since(start));
  if (!shown) {
    state.SkipWithError("the file did not open");
    return false;
  }
  CloseFront();
  return true;
}

void TiffFirst(benchmark::State& state) {
  InstallImageWindows();
  const QString path = TiffPath();  // just written: in the page cache
  for (auto _ : state)
    if (!TiffToPicture(state, path)) return;
}

void TiffOpen(benchmark::State& state) {
  InstallImageWindows();
  const QString path = TiffPath();
  OpenImagePath(path);  // the page cache, once
  PaintFront();
  CloseFront();
  for (auto _ : state)
    if (!TiffToPicture(state, path)) return;
}

void TiffPeer(benchmark::State& state) {
  PeerRow(state, TiffRequest("tiff"));
}

void TiffPeerFirst(benchmark::State& state) {
  PeerFirstRow(state, TiffRequest("tiff"));
}

const bool registered = [] {
  auto rows = [](benchmark::internal::Benchmark* b, int iterations) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
  };
  rows(benchmark::RegisterBenchmark("FFTPicture/first", FFTFirst), 1);
  rows(benchmark::RegisterBenchmark("FFTPicture/later", FFTLater), 5);
  rows(benchmark::RegisterBenchmark("FFTPicture/scipy", FFTPeer), 5);
  rows(benchmark::RegisterBenchmark("FFTPicture/scipy-first", FFTPeerFirst), 3);
  rows(benchmark::RegisterBenchmark("TiffPicture/first", TiffFirst), 1);
  rows(benchmark::RegisterBenchmark("TiffPicture/Quarvel", TiffOpen), 5);
  rows(benchmark::RegisterBenchmark("TiffPicture/tifffile", TiffPeer), 5);
  rows(benchmark::RegisterBenchmark("TiffPicture/tifffile-first", TiffPeerFirst), 3);
  return true;
}();

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
