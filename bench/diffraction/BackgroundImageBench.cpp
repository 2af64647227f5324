// A diffraction window's background image, 2048 x 2048 pixels calibrated in
// 1/A and scaled to the pattern, painted into a 750 x 620 window picture; and
// the same picture drawn by a bare QPainter::drawImage into the same
// rectangle. The window's painting should stay within 1.5 x the bare one.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "image/TImage.h"
#include "diffraction/TDiffractionWindow.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_diffraction";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// A window on silicon [001] with a 2048 x 2048 image of 0.005 1/A per pixel
// scaled to the model (camera length 150: 0.75 window pixels per image pixel).
TDiffractionWindow* WindowWithScaledBackground() {
  auto lattice = patterntest::MakePattern(patterntest::Silicon(), kSADPattern, TVector(0, 0, 1, 0), nullptr);
  lattice->mCameraLength = 150;
  lattice->mReciprocalPerPixel = 1.0f / 150;
  auto* window = new TDiffractionWindow(lattice.release(), nullptr);
  auto* image = new TImage(2048, 2048);
  for (int y = 0; y < 2048; ++y)
    for (int x = 0; x < 2048; ++x) image->SetPixel(x, y, float((x * 7 + y * 13) % 256));
  image->Update(true);
  image->unitKind = kImageReciprocalAngstrom;
  image->scaleX = 0.005f;
  window->SetBackgroundImage(image);
  gFrontWindow = window;
  window->doCommandScaleBackgroundImage();
  return window;
}

void BM_WindowBackground(benchmark::State& state) {
  EnsureApplication();
  TDiffractionWindow* window = WindowWithScaledBackground();
  QImage target(750, 620, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    window->mBackgroundImage->Draw(painter);
  }
  state.counters["drawnWidth"] = window->mBackgroundImage->bounds.right - window->mBackgroundImage->bounds.left;
  delete window;
}

void BM_BareDrawImage(benchmark::State& state) {
  EnsureApplication();
  TDiffractionWindow* window = WindowWithScaledBackground();
  const TRect& b = window->mBackgroundImage->bounds;
  const QRectF to(b.left, b.top, b.right - b.left, b.bottom - b.top);
  const QImage picture = window->mBackgroundImage->ScrapPicture();
  QImage target(750, 620, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.drawImage(to, picture, QRectF(0, 0, 2048, 2048));
  }
  delete window;
}

BENCHMARK(BM_WindowBackground)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDrawImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
