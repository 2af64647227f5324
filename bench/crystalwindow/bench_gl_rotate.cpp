// Frames per second of the crystal window's OpenGL view while the crystal turns
// (what the rotation animation does each tick): a rock-salt block of about 10^4
// and 10^5 atoms, bonds shown, in ball and stick (second argument 0) or space
// filling (2), turned by 1 degree about y and repainted in a view of the crystal
// window's default size, 750 x 620 (third argument 750), or in 1000 x 800 (1000).
// "repaint" is the frame the user sees (paint and hand-over to the window
// system); "grab" also reads the frame back, as a movie frame does. submit_ms
// is the paint's own laying out, before it waits for the renderer to finish.
//
// Each row first turns the crystal for a second unmeasured: the first frames
// also make the shading pictures and grow the per-frame arrays, which a user
// turning a crystal meets once. Each run then shows two frames unmeasured in
// its own window.
//
// Run from a Release build: xvfb-run -s "-screen 0 1280x1024x24" bench_gl_rotate
// (LP_NUM_THREADS=2 and taskset -c on two cores for the software renderer).

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "bench/common/BenchSupport.h"
#include "bench/common/RockSaltBlock.h"
#include "bench/common/WidgetBenchMain.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "tests/crystalwindow/gl/GLHostWindow.h"

namespace {

// The view's height for its width: the crystal window's default, or a larger one.
int HeightFor(int width) { return width == 750 ? 620 : width * 4 / 5; }

// The view, counting its frames and the time spent drawing them.
class CountingView : public TOpenGLWidget {
 public:
  using TOpenGLWidget::TOpenGLWidget;
  int frames = 0;
  qint64 paintNanoseconds = 0;
  qint64 submitNanoseconds = 0;

 protected:
  void paintGL() override {
    QElapsedTimer clock;
    clock.start();
    TOpenGLWidget::paintGL();
    submitNanoseconds += clock.nsecsElapsed();
    glFinish();
    paintNanoseconds += clock.nsecsElapsed();
    ++frames;
  }
};

class GLWindow : public GLHostWindow<CountingView> {
 public:
  explicit GLWindow(int width) : GLHostWindow<CountingView>(width, HeightFor(width)) {}
};

// A rock-salt block of about n atoms in a window shown with OpenGL, in the
// window's ball-and-stick (0) or space-filling (2) style.
std::unique_ptr<TCrystal> Block(long n, int style, GLWindow& window) {
  auto crystal = RockSaltBlock(n, &window, true, false);
  crystal->modelView = style;
  crystal->atomSizeFactor = style == 2 ? 2.0f : 0.5f;
  window.view->crystal = crystal.get();
  return crystal;
}

bool ShowAndWait(GLWindow& window) {
  window.show();
  QElapsedTimer clock;
  clock.start();
  while (!window.view->isValid() && clock.elapsed() < 10000) QApplication::processEvents();
  return window.view->isValid();
}

// Frames per second, and the share of each frame the view's own paint took.
void Report(benchmark::State& state, const TCrystal& crystal, const CountingView& view) {
  state.counters["atoms"] = crystal.screenAtomCount;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["painted_per_iteration"] = static_cast<double>(view.frames) / state.iterations();
  state.counters["paint_ms"] = view.frames ? view.paintNanoseconds * 1e-6 / view.frames : 0;
  state.counters["submit_ms"] = view.frames ? view.submitNanoseconds * 1e-6 / view.frames : 0;
}

// Turns the crystal by 1 degree about y and shows the frame, each iteration.
template <typename ShowFrame>
void RotateFrames(benchmark::State& state, ShowFrame showFrame) {
  GLWindow window(static_cast<int>(state.range(2)));
  auto crystal = Block(state.range(0), static_cast<int>(state.range(1)), window);
  if (!ShowAndWait(window)) {
    state.SkipWithError("no OpenGL view (run under xvfb-run)");
    return;
  }
  // The first frame, to compare pictures between builds, in a folder of one's choice.
  if (const char* folder = std::getenv("QUARVEL_GL_FRAME_FOLDER")) {
    const QString name = QStringLiteral("rocksalt-%1-%2-%3.png").arg(state.range(0)).arg(state.range(1)).arg(state.range(2));
    window.view->grabFramebuffer().save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
  }
  // Two frames unmeasured: every run has a window, and so a context, of its
  // own, and its first frames compile the renderer's programs for the view
  // (a user's window has done so with the first picture).
  for (int k = 0; k < 2; ++k) {
    crystal->Rotate(-1.0, kRotYAxis);
    showFrame(*window.view);
  }
  window.view->frames = 0;
  window.view->paintNanoseconds = 0;
  window.view->submitNanoseconds = 0;
  const double cpuBefore = ProcessSeconds();
  // QUARVEL_GL_FRESH_BONDS=1 searches the bonded pairs anew every frame, as a
  // view that kept nothing between frames would: the gain of keeping them.
  const bool freshBonds = std::getenv("QUARVEL_GL_FRESH_BONDS") != nullptr;
  for (auto _ : state) {
    crystal->Rotate(-1.0, kRotYAxis);
    if (freshBonds) screenbonds::ForgetPairs(crystal.get());
    showFrame(*window.view);
  }
  state.counters["process_cpu_ms"] = (ProcessSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations());
  Report(state, *crystal, *window.view);
  window.view->crystal = nullptr;
}

// The frame the user sees: an update request, painted by the event loop.
void BM_RotateRepaint(benchmark::State& state) {
  RotateFrames(state, [](CountingView& view) {
    const int before = view.frames;
    view.update();
    QElapsedTimer clock;
    clock.start();
    while (view.frames == before && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  });
}

void BM_RotateGrab(benchmark::State& state) {
  RotateFrames(state, [](CountingView& view) { benchmark::DoNotOptimize(view.grabFramebuffer()); });
}

// Seconds each row runs at least: 2, or QUARVEL_GL_MIN_SECONDS (a loaded
// machine may take longer than 2 s for the first frames of 10^5 atoms).
double MinSeconds() {
  const char* text = std::getenv("QUARVEL_GL_MIN_SECONDS");
  const double seconds = text ? std::atof(text) : 0.0;
  return seconds > 0 ? seconds : 2.0;
}

// QUARVEL_GL_FRAMES=N turns each row through exactly N frames from the same
// start, without warming up: the frames are then the same from build to build,
// for counting the instructions a frame takes (valgrind --tool=callgrind; two
// runs of different N, the difference divided by the frames between).
void Configure(benchmark::internal::Benchmark* b) {
  const char* text = std::getenv("QUARVEL_GL_FRAMES");
  const int frames = text ? std::atoi(text) : 0;
  if (frames > 0) b->Iterations(frames);
  else b->MinWarmUpTime(1.0)->MinTime(MinSeconds());
}

}  // namespace

BENCHMARK(BM_RotateRepaint)
    ->ArgsProduct({{10000, 100000}, {0, 2}, {750, 1000}})
    ->ArgNames({"atoms", "style", "width"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(Configure);
BENCHMARK(BM_RotateGrab)
    ->ArgsProduct({{10000, 100000}, {0, 2}, {750, 1000}})
    ->ArgNames({"atoms", "style", "width"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(Configure);

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
