// The reciprocal lattice drawn in a crystal's view: the maker this library
// installs gives the crystal a spot-pattern lattice, and the crystal's 2D
// drawing paints its spots with the symmetry of the zone.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystalView.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

class CrystalWindow : public QWidget, public TObjectWindow {
 public:
  CrystalWindow() { resize(400, 400); }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
};

bool White(const QImage& image, int x, int y) {
  const QColor c(image.pixel(x, y));
  return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

TEST(CrystalLatticeView, CopperDownTheCubeAxisShowsTheFccSpots) {
  InstallCrystalLatticeMaker();
  CrystalWindow window;
  auto crystal = MakeCrystal({3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  crystal->SetWindow(&window);
  crystal->UpdateViewAtoms();
  crystal->latticeView = 1;
  crystal->drawZoneAxis = false;
  ASSERT_TRUE(CrystalLatticeView(crystal.get(), true));
  TRecipLattice* lattice = CrystalRecipLattice(crystal.get());
  ASSERT_TRUE(lattice);
  EXPECT_EQ(lattice->mPatternType, kSADPattern);

  QImage image(400, 400, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setBackground(Qt::black);
  crystal->Draw(painter);
  painter.end();

  // Down [001] a cubic crystal's spots (white; the Kikuchi lines are green)
  // keep the square's symmetry about the centre: a quarter turn and the
  // inversion (Friedel's law) map the pattern onto itself.
  double sx = 0, sy = 0;
  int white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (White(image, x, y)) {
        sx += x;
        sy += y;
        ++white;
      }
  ASSERT_GT(white, 1000);
  // The pattern's centre, where the direct beam falls.
  const int cx = static_cast<int>(std::lround(sx / white)), cy = static_cast<int>(std::lround(sy / white));
  EXPECT_NEAR(cx, image.width() / 2, 3);
  EXPECT_NEAR(cy, image.height() / 2, 3);
  // Spot squares are rounded to whole pixels: a pixel either way counts.
  auto whiteAt = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < image.width() && v < image.height() && White(image, u, v)) return true;
      }
    return false;
  };
  int turnedOff = 0, invertedOff = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (!White(image, x, y)) continue;
      turnedOff += !whiteAt(cx - (y - cy), cy + (x - cx));
      invertedOff += !whiteAt(2 * cx - x, 2 * cy - y);
    }
  EXPECT_LT(turnedOff, white / 50);
  EXPECT_LT(invertedOff, white / 50);
  EXPECT_TRUE(White(image, cx, cy));
}

TEST(CrystalLatticeView, NoMakerNoLattice) {
  SetCrystalLatticeMaker(nullptr);
  auto crystal = MakeCrystal({3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  EXPECT_FALSE(CrystalLatticeView(crystal.get(), true));
  EXPECT_FALSE(CrystalRecipLattice(crystal.get()));
}

}  // namespace
