// Repaint time of a graph window of four curves of 10^6 points each, 1024 x 768
// pixels, drawn as lines: the window's drawing (long curves thinned to what
// their pixel columns need) against the plain drawing of every segment. The
// window's repaint should stay below 33 ms. (That both give the same pixels is
// tests/imagewindow/GraphWindowDrawTest.cpp's.)
//
// Run from a Release build: build-folder/bench/imagewindow/bench_graph_paint
// (offscreen: QT_QPA_PLATFORM=offscreen).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "bench/common/WidgetBenchMain.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"

namespace {

constexpr int kCurves = 4;
constexpr int kPoints = 1000000;

TGraphWindow* Window() {
  static TGraphWindow* g = [] {
    auto* w = new TGraphWindow(static_cast<TCommander*>(nullptr));
    w->resize(1024, 768);
    w->numGraphs = kCurves;
    w->graphData = new TArray(kPoints, 2 * kCurves, kRealArray, nullptr);
    w->graphProperties.assign(kCurves, GraphWindowProperties());
    w->graphColors.assign(kCurves, RGBColorF{0, 0, 35980});
    w->graphLengths.assign(kCurves, kPoints);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int c = 0; c < kCurves; ++c) {
      w->graphColors[size_t(c)] = RGBColorF{float(c * 16000), 0, float(65535 - c * 16000)};
      for (int j = 0; j < kPoints; ++j) {
        w->graphData->data[size_t(c) * kPoints + j] = float(j) * 1e-3f;
        w->graphData->data[size_t(kCurves + c) * kPoints + j] =
            float(c) * 3.0f + std::sin(float(j) * 2e-5f * float(c + 1)) * 5.0f + noise(random) * 0.5f;
      }
    }
    w->dataXMin = 0;
    w->dataXMax = float(kPoints - 1) * 1e-3f;
    w->dataYMin = -8;
    w->dataYMax = 18;
    w->WidenDisplayRange(true, false);
    return w;
  }();
  return g;
}

void Repaint(benchmark::State& state, bool thinned) {
  TGraphWindow* w = Window();
  QImage picture(w->width(), w->height(), QImage::Format_RGB32);
  TGraphWindow::thinLongCurves = thinned;
  for (auto _ : state) {
    QPainter painter(&picture);
    w->Draw(painter);
  }
  TGraphWindow::thinLongCurves = true;
  state.counters["points"] = double(kCurves) * kPoints;
}

void BM_GraphRepaint(benchmark::State& state) { Repaint(state, true); }
void BM_GraphRepaintPlain(benchmark::State& state) { Repaint(state, false); }

BENCHMARK(BM_GraphRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphRepaintPlain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
