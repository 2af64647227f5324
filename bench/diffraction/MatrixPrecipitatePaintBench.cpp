// One painting of a matrix/precipitate window (750 x 620): an Al matrix with
// three Al3Sc precipitates in different orientation relationships, with the
// double-diffraction overlays of the matrix with itself and each precipitate.
// A paint should take well under 50 ms. (The Copy command's picture adds the
// allocation and format conversion of a window-sized image.)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"
#include "diffraction/TMatrixPrecipitateWindow.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The pattern writes its settings: keep them out of the user's.
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  static int argc = 1;
  static char name[] = "bench_diffraction";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

void AddLattice(TCrystal* crystal, bool matrix) {
  auto* lattice = new TRecipLattice(crystal, kSADPattern);
  crystal->recipLattice.reset(lattice);
  lattice->mDrawKikuchiLines = false;
  lattice->mDiskRadius = matrix ? 0.05f : 0.015f;
  lattice->mZeroLayerOnly = true;
  lattice->mIndexDiffractionSpots = true;
  lattice->mCameraLength = 150;
}

void BM_PaintMatrixPrecipitate(benchmark::State& state) {
  EnsureApplication();
  using patterntest::MakeCrystal;
  auto* pattern = new TMatrixPrecipitateDiffractionPattern(nullptr);
  pattern->mMatrix = MakeCrystal({4.0495, 4.0495, 4.0495, 90, 90, 90}, 225, {{13, 0, 0, 0}});
  pattern->mMatrix->SetName("Al");
  AddLattice(pattern->mMatrix, true);
  // Cube on cube, then two relations that turn the precipitate about [001].
  const TVector planes[3][2] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 1, 0, 0}}, {{0, 1, 0, 0}, {2, 1, 0, 0}}};
  for (int n = 0; n < 3; ++n) {
    TCrystal* p = MakeCrystal({4.103, 4.103, 4.103, 90, 90, 90}, 221, {{21, 0, 0, 0}, {13, 0, 0.5, 0.5}});
    p->SetName("Al3Sc");
    AddLattice(p, false);
    pattern->CrystalAt(n + 1) = p;
    pattern->ShowAt(n + 1) = true;
    pattern->mMatrixOrientation[n][0] = planes[n][0];
    pattern->mMatrixOrientation[n][1] = TVector(0, 0, 1, 0);
    pattern->mPrecipitateOrientation[n][0] = planes[n][1];
    pattern->mPrecipitateOrientation[n][1] = TVector(0, 0, 1, 0);
  }
  pattern->mShowDoubleDiffraction = true;
  pattern->mDoubleDiffractionSensitivity = 8;
  if (!pattern->SetMatrixPrecipitateRotationMatrices()) {
    state.SkipWithError("no orientation");
    delete pattern;
    return;
  }
  TMatrixPrecipitateWindow window(pattern);
  window.resize(750, 620);
  QPoint centre(375, 310);
  pattern->SetCenter(centre);
  // As the paint event does it: white, then the pattern, antialiased; or the
  // window's picture for Copy.
  QImage image(750, 620, QImage::Format_ARGB32_Premultiplied);
  if (state.range(0) == 1) {
    for (auto _ : state) benchmark::DoNotOptimize(window.qImage());
  } else for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), Qt::white);
    pattern->Draw(painter);
  }
  long drawn = 0;
  for (int i = 0; i < 4; ++i)
    ForEachReflectionAscending(*pattern->LatticeAt(i), [&](TReflection& r) { drawn += r.drawn; });
  state.counters["drawn"] = double(drawn);
}

BENCHMARK(BM_PaintMatrixPrecipitate)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
