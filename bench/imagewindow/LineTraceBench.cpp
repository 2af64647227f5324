// Dragging a line trace of 4096 samples and width 15 over a 4096 x 4096 float
// image: the profile and its graph window's update per drag step, side by side
// with scikit-image's profile_line doing the profile alone (line_trace_peer.py,
// started once and asked for one timed call per iteration).
//
// Rows:
//   TraceDrag/update/W   one drag step: the line moves by a pixel, the profile
//                        is sampled again and the graph window takes it (Update)
//   TraceDrag/painted/W  the same, and the graph window renders at once
//   ProfileLine/W        skimage.measure.profile_line(order=0, linewidth=W)
// The "pct_of_skimage" counter of the trace rows is their time per drag in
// percent of one profile_line call (the median of five in the same run).
//
// Run from a Release build, offscreen: QT_QPA_PLATFORM=offscreen
// build-rel/bench/bench_imagewindow --benchmark_filter=Trace|ProfileLine
// The peer runs when /usr/bin/python3 (or $QUARVEL_BENCH_PYTHON) has scikit-image.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <memory>
#include <string>

#include "bench/common/PythonPeer.h"
#include "bench/common/WidgetBenchMain.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"

namespace {

constexpr int kSide = 4096;
constexpr int kSamples = 4096;
constexpr double kStart = 100.0;

PythonPeer& Peer() { return PythonPeer::For(PythonPeer::Beside(__FILE__, "line_trace_peer.py")); }

TImage& SharedImage() {
  static std::unique_ptr<TImage> image = [] {
    auto made = std::make_unique<TImage>(kSide, kSide);
    uint32_t state = 1234567u;
    float* p = made->pixels;
    for (long i = 0; i < long(kSide) * kSide; ++i) {
      state = state * 1664525u + 1013904223u;
      p[i] = float(state >> 8) / float(1 << 24) * 2.0f - 1.0f;
    }
    return made;
  }();
  return *image;
}

// Seconds of one profile_line call of the given width (the median of five).
double PeerSeconds(int width) {
  static double seconds[64] = {};
  if (width < 0 || width >= 64) return -1;
  if (seconds[width] == 0) {
    const std::string request = "profile " + std::to_string(width);
    if (Peer().Time(request) < 0) return seconds[width] = -1;  // the image is made on the first call
    double t[5];
    for (double& v : t) v = Peer().Time(request);
    std::sort(t, t + 5);
    seconds[width] = t[2];
  }
  return seconds[width];
}

void TraceDrag(benchmark::State& state, bool paint) {
  TImage& image = SharedImage();
  const double d = double(kSamples) / std::sqrt(2.0);
  QPoint start{int(kStart), int(kStart)};
  TLineTrace trace(start, &image, nullptr, false);
  trace.startPoint = FPoint(kStart, kStart);
  trace.endPoint = FPoint(kStart + d, kStart + d);
  trace.lineWidth = float(state.range(0));
  if (!trace.finishCreate() || !trace.graphWindow) {
    state.SkipWithError("the trace was not accepted");
    return;
  }
  TGraphWindow* graph = trace.graphWindow;
  QApplication::processEvents();
  short step = 1;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    trace.Shift(step, 0);  // an arrow-key drag of the whole line, resampled
    step = short(-step);
    if (paint) benchmark::DoNotOptimize(graph->grab());  // renders the window now
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["samples"] = trace.NumberOfSamples();
  const double peer = PeerSeconds(int(state.range(0)));
  if (peer > 0 && state.iterations() > 0)
    state.counters["pct_of_skimage"] = 100.0 * seconds / double(state.iterations()) / peer;
  delete graph;
}

void ProfileLine(benchmark::State& state) {
  const std::string request = "profile " + std::to_string(state.range(0));
  if (Peer().Time(request) < 0) {
    state.SkipWithError("no scikit-image peer");
    return;
  }
  for (auto _ : state) state.SetIterationTime(Peer().Time(request));
}

}  // namespace

BENCHMARK_CAPTURE(TraceDrag, update, false)->Arg(15)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TraceDrag, painted, true)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(ProfileLine)->Arg(15)->Arg(1)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  DrawOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
