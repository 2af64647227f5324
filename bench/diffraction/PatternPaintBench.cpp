// One painting of a pattern into a 640 x 640 image, as a diffraction window's
// paint event does it: spot patterns with Kikuchi lines (and the
// double-diffraction overlay), a ring pattern, and a convergent-beam pattern
// with its HOLZ lines (g-max 4 1/A). A paint should take well under 50 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "diffraction/PatternOverlay.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

// The owner window and painted text need the application object; the benchmark
// program's own main does not make one.
void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_diffraction";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

enum Pattern { kSiliconSpot011, kSiliconSpot011Doubled, kCopperRings, kSiliconCbed001 };

void BM_PaintPattern(benchmark::State& state) {
  EnsureApplication();
  const auto which = Pattern(state.range(0));
  patterntest::RecordingWindow window(FourCC("DfrW"), 640, 640);
  const bool rings = which == kCopperRings, cbed = which == kSiliconCbed001;
  TCrystal* crystal = rings ? patterntest::Copper() : patterntest::Silicon();
  const DiffractionPatternType type = rings ? kRingPattern : cbed ? kKCBEDPattern : kSADPattern;
  auto lattice = patterntest::MakePattern(crystal, type, cbed ? TVector(0, 0, 1, 0) : TVector(0, 1, 1, 0), &window);
  lattice->mIndexDiffractionSpots = true;
  QImage image(640, 640, QImage::Format_RGB32);
  long drawn = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    lattice->Draw(painter);
    if (which == kSiliconSpot011Doubled) DrawDoubleDiffraction(painter, *lattice, lattice.get(), 5);
  }
  ForEachReflectionAscending(*lattice, [&](TReflection& r) { drawn += r.drawn; });
  state.counters["table"] = double(lattice->mReflectionCount);
  state.counters["drawn"] = double(drawn);
  state.counters["lines"] = double(lattice->mKikuchiLines.size() + lattice->mHOLZLines.size());
}

BENCHMARK(BM_PaintPattern)
    ->ArgName("pattern")
    ->Arg(kSiliconSpot011)
    ->Arg(kSiliconSpot011Doubled)
    ->Arg(kCopperRings)
    ->Arg(kSiliconCbed001)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
