// Paint time of a cross-section window's drawing area for about 10^5 atoms
// (fcc copper down [001]) side by side with a plain QPainter loop that draws
// one pre-rendered ball sprite per atom at the same screen places and sizes.
// The window's paint should stay within twice the loop's time: ratio below 2.
//
// Run from a Release build: build-folder/bench/interfacewindow/bench_interfacewindow
// (offscreen: QT_QPA_PLATFORM=offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <memory>

#include "bench/common/BenchSupport.h"
#include "bench/common/WidgetBenchMain.h"
#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "crystal/TCrystal.h"
#include "drawing/TCrossSectionDrawingArea.h"
#include "interface/TCrossSection.h"
#include "interfacewindow/TCrossSectionWindow.h"

namespace {

std::unique_ptr<TCrystal> Copper() {
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = 3.615;
  crystal->alpha = crystal->beta = crystal->gamma = Pi / 2;
  TAtom atom;
  atom.atomicNumber = 29;
  atom.symbol = ElementSymbol(29);
  crystal->SetBasisAtoms(&atom, 1);
  crystal->SetAtomTypes();
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetSpacegroup(225, false);
  crystal->SetName("Cu");
  return crystal;
}

// One window for every benchmark: a square slab of side `side` Angstrom.
TCrossSectionWindow* Window(float side) {
  static std::unique_ptr<TCrystal> copper = Copper();
  static TCrossSectionWindow* window = nullptr;
  static float made = 0;
  if (window && made == side) return window;
  delete window;
  CrossSectionViewRecord record = DefaultCrossSectionViewRecord(copper.get());
  record.width = record.height = side;
  window = new TCrossSectionWindow(new TCrossSection(copper.get(), record));
  window->resize(1000, 800);
  QCoreApplication::processEvents();
  made = side;
  return window;
}

// Copper down [001] holds about 0.46 atoms per square Angstrom of the slab.
float SideFor(int atoms) { return float(std::sqrt(atoms / 0.46)); }

QImage Canvas(TCrossSectionWindow* w) {
  return QImage(w->drawingArea->size(), QImage::Format_ARGB32_Premultiplied);
}

void PaintWindow(TCrossSectionWindow* w, QImage& image) {
  image.fill(Qt::white);
  QPainter painter(&image);
  w->drawingArea->Draw(painter);
}

// The loop the window is measured against: a shaded ball per radius and
// colour, made once, drawn at every atom.
struct Sprites {
  QHash<quint64, QImage> balls;
  const QImage& Ball(int r, QRgb colour) {
    const quint64 key = (quint64(r) << 32) | colour;
    auto found = balls.find(key);
    if (found != balls.end()) return *found;
    const int d = 2 * r + 1;
    QImage ball(d, d, QImage::Format_ARGB32_Premultiplied);
    ball.fill(Qt::transparent);
    QPainter p(&ball);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(d * 0.35, d * 0.35), d * 0.6);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(colour));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, d, d));
    p.end();
    return *balls.insert(key, ball);
  }
};

void PaintSprites(const TCrossSection& s, Sprites& sprites, QImage& image) {
  image.fill(Qt::white);
  QPainter painter(&image);
  const QRgb copper = qRgb(200, 120, 50);
  for (int i = 0; i < s.screenAtomCount; ++i) {
    const SAtom& a = s.screenAtoms[i];
    const int r = std::max(1, int(a.screenRadius));
    painter.drawImage(int(a.screenX) - r, int(a.screenY) - r, sprites.Ball(r, copper));
  }
}

void Counters(benchmark::State& state, const TCrossSection& s) {
  state.counters["atoms"] = s.screenAtomCount;
  state.counters["frame_s"] = benchmark::Counter(double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WindowPaint(benchmark::State& state) {
  TCrossSectionWindow* w = Window(SideFor(int(state.range(0))));
  QImage image = Canvas(w);
  for (auto _ : state) PaintWindow(w, image);
  Counters(state, *w->crossSection);
}

void BM_SpriteLoop(benchmark::State& state) {
  TCrossSectionWindow* w = Window(SideFor(int(state.range(0))));
  QImage image = Canvas(w);
  Sprites sprites;
  for (auto _ : state) PaintSprites(*w->crossSection, sprites, image);
  Counters(state, *w->crossSection);
}

// Both in turn, the ratio of their best times: below 2 is the goal.
void BM_PaintRatio(benchmark::State& state) {
  TCrossSectionWindow* w = Window(SideFor(int(state.range(0))));
  QImage image = Canvas(w);
  Sprites sprites;
  PaintSprites(*w->crossSection, sprites, image);
  double bestWindow = 1e30, bestSprites = 1e30;
  for (auto _ : state) {
    bestWindow = std::min(bestWindow, Seconds([&] { PaintWindow(w, image); }));
    bestSprites = std::min(bestSprites, Seconds([&] { PaintSprites(*w->crossSection, sprites, image); }));
  }
  state.counters["atoms"] = w->crossSection->screenAtomCount;
  state.counters["window_s"] = bestWindow;
  state.counters["sprites_s"] = bestSprites;
  state.counters["ratio"] = bestWindow / bestSprites;
}

BENCHMARK(BM_WindowPaint)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteLoop)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRatio)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
