// Frame time of the crystal's drawing: a rock-salt block of about 10^4 and 10^5
// atoms painted with the 2D painter into a 1000 x 800 image, and drawn with
// OpenGL into an offscreen framebuffer of the same size (under xvfb-run the
// context is Mesa's llvmpipe). Bonds are on in both, so each frame also finds
// the bonds among the screen atoms.
//
// Run from a Release build: xvfb-run build-folder/bench/crystal/bench_crystal_draw

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWidget>
#include <cmath>
#include <memory>

#include "bench/common/RockSaltBlock.h"
#include "bench/common/WidgetBenchMain.h"
#include "crystal/TCrystalView.h"

namespace {

constexpr int kWidth = 1000, kHeight = 800;

// Seconds per frame (printed with an SI prefix: 440m is 440 ms).
void FrameTime(benchmark::State& state) {
  state.counters["frame_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Draw2D(benchmark::State& state) {
  QWidget window;
  window.resize(kWidth, kHeight);
  auto crystal = RockSaltBlock(state.range(0), &window, false, state.range(1) != 0);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter painter(&image);
    crystal->Draw(painter);
  }
  state.counters["atoms"] = crystal->screenAtomCount;
  FrameTime(state);
}

void BM_DrawOpenGL(benchmark::State& state) {
  QWidget window;
  window.resize(kWidth, kHeight);
  auto crystal = RockSaltBlock(state.range(0), &window, false, state.range(1) != 0);
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  QOffscreenSurface surface;
  surface.setFormat(format);
  surface.create();
  QOpenGLContext context;
  context.setFormat(format);
  if (!context.create() || !context.makeCurrent(&surface)) {
    state.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::Depth);
  fbo.bind();
  glViewport(0, 0, kWidth, kHeight);
  const double half = kWidth / 2.0 / crystal->scale, halfH = kHeight / 2.0 / crystal->scale;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-half, half, -halfH, halfH, -500, 500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  crystal->setUseOpenGL(true);
  for (auto _ : state) {
    crystal->Draw(&window);
    glFinish();
  }
  state.counters["atoms"] = crystal->screenAtomCount;
  FrameTime(state);
  fbo.release();
  context.doneCurrent();
}

}  // namespace

// Arguments: atoms, turned off the zone axis.
BENCHMARK(BM_Draw2D)->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawOpenGL)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
