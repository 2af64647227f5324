// Paint time of an image window showing a 4096 x 4096 float image in a
// 1024 x 1024 client area: a full repaint and one wheel notch (the zoom and
// the repaint it asks for), once with the whole image fitted (magnification
// 0.25) and once at magnification 1 (a 1024 x 1024 part). Each should stay
// below 16 ms of wall time: the main thread's CPU time is well below the wall
// time, so it alone would flatter the paint. (That the picture shows the image
// pixels the window's mapping puts there is tests/imagewindow/ImageWindowPaintTest.cpp's.)
//
// Run from a Release build: build-folder/bench/imagewindow/bench_imagewindow_paint
// (offscreen: QT_QPA_PLATFORM=offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWheelEvent>
#include <cmath>
#include <random>

#include "bench/common/WidgetBenchMain.h"
#include "image/TImage.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"

namespace {

constexpr int kSide = 4096;
constexpr int kClient = 1024;

TImageWindow* Window() {
  static TImageWindow* g = [] {
    InstallImageWindows();
    SetImageWindowScreenArea(QRect(0, 0, 2 * kClient, 2 * kClient));
    auto* image = new TImage(kSide, kSide, nullptr, 90.0f, kFloatData);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        image->pixels[size_t(y) * kSide + x] =
            std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.013f) * 10.0f + noise(random);
    image->SetName("bench");
    image->modified = false;
    image->Display(nullptr, nullptr);
    auto* w = qobject_cast<TImageWindow*>(image->window);
    w->ResizeClient(kClient, kClient);
    QApplication::processEvents();
    return w;
  }();
  return g;
}

// Fits the whole image, then zooms by `zoom` about the client's centre.
void Place(TImageWindow* w, double zoom) {
  w->panX = w->panY = 0.0;
  w->ResizeClient(kClient, kClient - 1);
  w->ResizeClient(kClient, kClient);
  QApplication::processEvents();
  if (zoom != 1.0) w->ZoomAboutPoint(QPoint(kClient / 2, kClient / 2), zoom);
  w->view->repaint();
}

void Repaint(benchmark::State& state, double zoom) {
  TImageWindow* w = Window();
  Place(w, zoom);
  for (auto _ : state) w->view->repaint();
  state.counters["magnification"] = w->magnification;
}

// One notch in, then one out, so the magnification stays where it was; each
// is a step of its own.
void WheelStep(benchmark::State& state, double zoom) {
  TImageWindow* w = Window();
  Place(w, zoom);
  const QPointF at(kClient / 2, kClient / 2);
  int sign = 1;
  for (auto _ : state) {
    QWheelEvent wheel(at, w->view->mapToGlobal(at), QPoint(), QPoint(0, sign * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->view, &wheel);
    w->view->repaint();
    sign = -sign;
  }
  state.counters["magnification"] = w->magnification;
}

// The client's paint alone, into a picture of its own (no backing store).
void Render(benchmark::State& state, double zoom) {
  TImageWindow* w = Window();
  Place(w, zoom);
  QImage picture(w->view->size(), QImage::Format_RGB32);
  for (auto _ : state) w->view->render(&picture);
}
void BM_ImageRenderFit(benchmark::State& state) { Render(state, 1.0); }
void BM_ImageRepaintFit(benchmark::State& state) { Repaint(state, 1.0); }
void BM_ImageWheelFit(benchmark::State& state) { WheelStep(state, 1.0); }
void BM_ImageRenderOne(benchmark::State& state) { Render(state, 4.0); }
void BM_ImageRepaintOne(benchmark::State& state) { Repaint(state, 4.0); }
void BM_ImageWheelOne(benchmark::State& state) { WheelStep(state, 4.0); }

BENCHMARK(BM_ImageRenderFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRepaintFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageWheelFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRenderOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRepaintOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageWheelOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
