#pragma once
// Helpers of the pattern drawing tests: crystals of known structure, an owner
// window that records its status line, painting a lattice into an image, and
// reading back where each reflection was drawn.

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/TRecipLattice.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace patterntest {

using crystaltest::Cell;

// A crystal of the cell and sites (atomic number, fractional x, y, z) in the
// space group, Debye-Waller factor 0; the caller owns it.
inline TCrystal* MakeCrystal(const Cell& cell, int spaceGroup, const std::vector<std::array<double, 4>>& sites) {
  std::vector<crystaltest::Site> basis;
  for (const auto& s : sites) basis.push_back({int(s[0]), s[1], s[2], s[3], 0.0, 1.0});
  return crystaltest::MakeCrystal(cell, spaceGroup, basis).release();
}

inline TCrystal* Copper() { return MakeCrystal({3.6149, 3.6149, 3.6149, 90, 90, 90}, 225, {{29, 0, 0, 0}}); }
inline TCrystal* Silicon() { return MakeCrystal({5.4310, 5.4310, 5.4310, 90, 90, 90}, 227, {{14, 0, 0, 0}}); }
inline TCrystal* Magnesium() {
  return MakeCrystal({3.2094, 3.2094, 5.2107, 90, 90, 120}, 194, {{12, 1.0 / 3, 2.0 / 3, 0.25}});
}

// A diffraction window stand-in that keeps every status text.
class RecordingWindow : public QWidget, public TObjectWindow {
 public:
  explicit RecordingWindow(uint32_t kind = FourCC("test"), int w = 640, int h = 640) : kind_(kind) { resize(w, h); }
  uint32_t GetWindowKind() const override { return kind_; }
  void DoUpdate() override { ++repaints; }
  void WriteInfo(const char* text) override { texts.push_back(text); }
  std::string Last() const { return texts.empty() ? std::string() : texts.back(); }
  std::vector<std::string> texts;
  int repaints = 0;

 private:
  uint32_t kind_;
};

// A pattern lattice owning its crystal, oriented to the zone, shown in the window.
inline std::unique_ptr<TRecipLattice> MakePattern(TCrystal* crystal, DiffractionPatternType type, TVector zone,
                                                  QWidget* window) {
  auto lattice = std::make_unique<TRecipLattice>(crystal, type, true);
  if (type != kRingPattern) lattice->SetSpotPatternZoneAxis(zone);
  lattice->SetWindow(window);
  return lattice;
}

// Paints the lattice on a white image of the window's size and returns it.
inline QImage Paint(TRecipLattice& lattice, QSize size = QSize(640, 640), QColor background = Qt::white) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setBackground(background);
  lattice.Draw(painter);
  return image;
}

// A drawn reflection with its distance from the centre in pixels.
struct DrawnSpot {
  int h, k, l;
  double x, y, distance;
  float radius, g;
};

// The drawn reflections other than the transmitted beam, nearest first.
inline std::vector<DrawnSpot> DrawnSpots(TRecipLattice& lattice) {
  std::vector<DrawnSpot> spots;
  ForEachReflectionAscending(lattice, [&](TReflection& r) {
    if (!r.drawn || (r.h == 0 && r.k == 0 && r.l == 0)) return;
    const double dx = r.x - lattice.mCenter.x(), dy = r.y - lattice.mCenter.y();
    spots.push_back({r.h, r.k, r.l, double(r.x), double(r.y), std::hypot(dx, dy), r.radius, r.g});
  });
  std::stable_sort(spots.begin(), spots.end(),
                   [](const DrawnSpot& a, const DrawnSpot& b) { return a.distance < b.distance - 0.5; });
  return spots;
}

// The family of a cubic reflection as its sorted absolute indices, e.g. "220".
inline std::string CubicFamily(int h, int k, int l) {
  int v[3] = {std::abs(h), std::abs(k), std::abs(l)};
  std::sort(v, v + 3, [](int a, int b) { return a > b; });
  return std::to_string(v[0]) + std::to_string(v[1]) + std::to_string(v[2]);
}

// Angle in degrees at the pattern centre between two drawn spots.
inline double AngleAtCentre(const TRecipLattice& lattice, const DrawnSpot& a, const DrawnSpot& b) {
  const double ax = a.x - lattice.mCenter.x(), ay = a.y - lattice.mCenter.y();
  const double bx = b.x - lattice.mCenter.x(), by = b.y - lattice.mCenter.y();
  const double c = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / Pi;
}

}  // namespace patterntest
