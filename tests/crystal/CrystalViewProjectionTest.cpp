// The crystal's view: fitting the block into the display rectangle, zone axes
// turned onto the viewing direction, the conversions between fractional,
// Cartesian, view and screen coordinates, panning and the hit test.

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <cmath>
#include <set>
#include <utility>

#include "crystal/TCrystalView.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// A crystal of the cell with one atom at the origin, fitted into a 750 x 620
// rectangle down the zone axis.
std::unique_ptr<TCrystal> Fitted(const Cell& cell, TVector zone, int group = 1) {
  auto crystal = MakeCrystal(cell, group, {{29, 0, 0, 0}});
  crystal->zoneAxis = zone;
  QRect r(0, 0, 750, 620);
  crystal->SetDisplayRect(r);
  crystal->UpdateViewAtoms();
  return crystal;
}

// The view-frame direction of a lattice direction: M (u v w), normalised.
TVector ViewDirectionOf(TCrystal& crystal, TVector uvw) {
  TVector q = crystal.abcToXYZMatrix * TVector(uvw.x, uvw.y, uvw.z, 0);
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  return TVector(q.x / n, q.y / n, q.z / n, 0);
}

const Cell kCube4{4, 4, 4, 90, 90, 90};
const Cell kTetragonal{3, 3, 5, 90, 90, 90};
const Cell kHexagonal{3, 3, 5, 90, 90, 120};
const Cell kTriclinic{4.1, 5.3, 6.2, 81, 97, 104};

TEST(CrystalViewFit, BlockFillsTheRectangleAtTheFillFraction) {
  // Projected extent plus 2 A of margin on the shorter side of the rectangle
  // (620 pixels, 85 %): a 4 A cube down [001] is 6 A across.
  struct Case {
    const char* name;
    Cell cell;
    TVector zone;
    double extent;  // largest projected edge sum + 2 A
  } cases[] = {
      {"4 A cube [001]", kCube4, TVector(0, 0, 1, 0), 6},
      {"4 A cube [100]", kCube4, TVector(1, 0, 0, 0), 6},
      {"tetragonal down a", kTetragonal, TVector(1, 0, 0, 0), 7},
      {"tetragonal down c", kTetragonal, TVector(0, 0, 1, 0), 5},
  };
  for (const Case& c : cases) {
    auto crystal = Fitted(c.cell, c.zone);
    EXPECT_NEAR(crystal->scale, 620 * 0.85 / c.extent, 1e-3) << c.name;
    EXPECT_EQ(crystal->displayWidth, 750);
    EXPECT_EQ(crystal->displayHeight, 620);
  }
  auto cube = Fitted(kCube4, TVector(0, 0, 1, 0));
  EXPECT_NEAR(cube->scale, 87.83, 0.01);
  cube->magnification = 2.0;
  cube->SetScale();
  EXPECT_NEAR(cube->scale, 2 * 87.83, 0.02);
}

TEST(CrystalViewFit, ExplicitSizeRefitsFromTheDisplayedExtent) {
  auto crystal = Fitted(kCube4, TVector(0, 0, 1, 0));
  crystal->viewExtent[0] = 20;
  crystal->viewExtent[1] = 10;
  const TMatrix before = crystal->abcToXYZMatrix;
  crystal->SetScale(0, 300);  // a zero width keeps size and matrices
  EXPECT_EQ(crystal->displayWidth, 750);
  EXPECT_EQ(crystal->abcToXYZMatrix(0, 0), before(0, 0));
  EXPECT_NEAR(crystal->scale, 620 * 0.9 / 20, 1e-4);
  crystal->SetScale(400, 300);
  EXPECT_EQ(crystal->displayWidth, 400);
  EXPECT_NEAR(crystal->scale, 300 * 0.9 / 20, 1e-4);
  // The extent is centred horizontally: its left edge at 200 - 13.5 x 10.
  EXPECT_NEAR(crystal->viewOrigin.x, 200 - 0.5 * 13.5 * 20, 1e-3);
  EXPECT_NEAR(crystal->viewOrigin.y, 150, 1e-9);
}

TEST(CrystalViewFit, ZoneAxesPointAtTheViewer) {
  struct Case {
    const char* name;
    Cell cell;
    TVector zone;
  } cases[] = {
      {"cube [100]", kCube4, TVector(1, 0, 0, 0)},     {"cube [010]", kCube4, TVector(0, 1, 0, 0)},
      {"cube [001]", kCube4, TVector(0, 0, 1, 0)},     {"cube [111]", kCube4, TVector(1, 1, 1, 0)},
      {"cube [-1 1 0]", kCube4, TVector(-1, 1, 0, 0)}, {"hexagonal [001]", kHexagonal, TVector(0, 0, 1, 0)},
      {"hexagonal [210]", kHexagonal, TVector(2, 1, 0, 0)}, {"triclinic [1 -2 3]", kTriclinic, TVector(1, -2, 3, 0)},
  };
  for (const Case& c : cases) {
    auto crystal = Fitted(c.cell, c.zone);
    TVector v = ViewDirectionOf(*crystal, c.zone);
    EXPECT_NEAR(v.x, 0, 1e-5) << c.name;
    EXPECT_NEAR(v.y, 0, 1e-5) << c.name;
    EXPECT_NEAR(v.z, 1, 1e-5) << c.name;
    // And the direction read back from the view is the zone (indices up to 20).
    TVector d = crystal->ViewingDirection();
    const double k = c.zone.x != 0 ? d.x / c.zone.x : c.zone.y != 0 ? d.y / c.zone.y : d.z / c.zone.z;
    EXPECT_GT(k, 0) << c.name;
    EXPECT_NEAR(d.x, k * c.zone.x, 1e-6) << c.name;
    EXPECT_NEAR(d.y, k * c.zone.y, 1e-6) << c.name;
    EXPECT_NEAR(d.z, k * c.zone.z, 1e-6) << c.name;
  }
}

TEST(CrystalViewFit, OneCellShowsItsAtomOnEightCorners) {
  // An atom at the origin of one cell is drawn on all eight corners; down [001]
  // they fall onto the four corners of a square 4 A across, down [111] the two
  // ends of the body diagonal coincide at the centre of a hexagon.
  auto c001 = Fitted(kCube4, TVector(0, 0, 1, 0));
  ASSERT_EQ(c001->screenAtomCount, 8);
  std::set<std::pair<int, int>> square;
  for (int i = 0; i < 8; ++i)
    square.insert({static_cast<int>(c001->screenAtoms[i].screenX), static_cast<int>(c001->screenAtoms[i].screenY)});
  ASSERT_EQ(square.size(), 4u);
  const double side = 4 * c001->scale;
  EXPECT_NEAR(square.rbegin()->first - square.begin()->first, side, 1.0);
  // Centred in the 750 x 620 rectangle.
  EXPECT_NEAR((square.rbegin()->first + square.begin()->first) / 2.0, 375, 1.0);

  auto c111 = Fitted(kCube4, TVector(1, 1, 1, 0));
  ASSERT_EQ(c111->screenAtomCount, 8);
  std::set<std::pair<int, int>> hexagon;
  for (int i = 0; i < 8; ++i)
    hexagon.insert({static_cast<int>(c111->screenAtoms[i].screenX), static_cast<int>(c111->screenAtoms[i].screenY)});
  EXPECT_EQ(hexagon.size(), 7u);
  // The nearest and farthest corners lie sqrt(3) x 4 A apart in depth.
  const SAtom& back = c111->screenAtoms[0];
  const SAtom& front = c111->screenAtoms[7];
  EXPECT_NEAR(front.viewZ - back.viewZ, 4 * std::sqrt(3.0), 1e-5);
}

TEST(CrystalViewConversions, ScreenAndObjectRoundTrip) {
  auto crystal = Fitted(kTriclinic, TVector(1, 1, 0, 0));
  crystal->SetDisRotMatrix(kRotXAxis, 0.3f);
  crystal->SetDisRotMatrix(TVector(1, 2, 3, 0), -0.7f);
  crystal->RebuildViewMatrix();
  crystal->Shift(12, -7);
  const FPoint3D points[] = {{0, 0, 0}, {1.5, -2.25, 3}, {-7.1, 0.4, 12.9}};
  for (FPoint3D p : points) {
    FPoint3D view = crystal->ConvertFromCrystalObjectXYZToViewPoint(p);
    FPoint3D back = crystal->ConvertFromViewToCrystalObjectXYZPoint(view);
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    EXPECT_NEAR(back.z, p.z, 1e-9);
    FPoint3D q = crystal->ConvertAngstromFromCrystalObjectXYZToViewPoint(p);
    FPoint3D r = crystal->ConvertAngstromFromViewPointToCrystalObjectXYZ(q);
    EXPECT_NEAR(r.x, p.x, 1e-6);
    EXPECT_NEAR(r.y, p.y, 1e-6);
    EXPECT_NEAR(r.z, p.z, 1e-6);
    TVector f(p.x / 10, p.y / 10, p.z / 10, 0);
    TVector v = f;
    crystal->ConvertFromCrystalObjectABCToXYZVector(v);
    crystal->ConvertFromXYZToCrystalObjectABCVector(v);
    EXPECT_NEAR(v.x, f.x, 1e-9);
    EXPECT_NEAR(v.y, f.y, 1e-9);
    EXPECT_NEAR(v.z, f.z, 1e-9);
  }
}

TEST(CrystalViewConversions, LengthsAndDirectionsOfTheViewFrame) {
  // The view frame keeps the lattice metric: a face diagonal of the 4 A cube is
  // 4 sqrt(2) A whatever the rotation, and the Cartesian c axis projects onto
  // the viewer down [001] (no screen x, y movement).
  auto crystal = Fitted(kCube4, TVector(0, 0, 1, 0));
  TVector o(0, 0, 0, 0), d(1, 1, 0, 0);
  crystal->SetDisRotMatrix(kRotYAxis, 0.5f);
  crystal->RebuildViewMatrix();
  crystal->ConvertFromCrystalObjectABCToXYZVector(o);
  crystal->ConvertFromCrystalObjectABCToXYZVector(d);
  EXPECT_NEAR(std::hypot(d.x - o.x, d.y - o.y, d.z - o.z), 4 * std::sqrt(2.0), 1e-5);  // origin kept in float

  auto straight = Fitted(kCube4, TVector(0, 0, 1, 0));
  FPoint3D bottom(1, 1, 0), top(1, 1, 4);
  FPoint3D a = straight->ConvertFromCrystalObjectXYZToViewPoint(bottom);
  FPoint3D b = straight->ConvertFromCrystalObjectXYZToViewPoint(top);
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(b.z - a.z, 4 * straight->scale, 1e-4);
  // 1 A along Cartesian x is scale pixels to the right; 1 A along y is up (y shrinks).
  FPoint3D onX(2, 1, 0);
  FPoint3D right = straight->ConvertFromCrystalObjectXYZToViewPoint(onX);
  EXPECT_NEAR(right.x - a.x, straight->scale, 1e-4);
  FPoint3D up(1, 2, 0);
  EXPECT_NEAR(straight->ConvertFromCrystalObjectXYZToViewPoint(up).y - a.y, -straight->scale, 1e-4);
  // The block centre is at the screen centre.
  FPoint3D centre(2, 2, 2);
  FPoint3D c = straight->ConvertFromCrystalObjectXYZToViewPoint(centre);
  EXPECT_NEAR(c.x, 375, 1.0);
  EXPECT_NEAR(c.y, 310, 1.0);
}

TEST(CrystalViewPan, ShiftMovesThePictureAndRendererSwitchKeepsIt) {
  auto crystal = Fitted(kCube4, TVector(0, 0, 1, 0));
  const double x0 = crystal->screenAtoms[0].screenX, y0 = crystal->screenAtoms[0].screenY;
  crystal->Shift(10, 5);
  EXPECT_NEAR(crystal->screenAtoms[0].screenX, x0 - 10, 1.0);
  EXPECT_NEAR(crystal->screenAtoms[0].screenY, y0 - 5, 1.0);
  crystal->PanView(-10.9f, -5.9f);  // truncated to -10, -5
  EXPECT_NEAR(crystal->screenAtoms[0].screenX, x0, 1.0);
  EXPECT_NEAR(crystal->screenAtoms[0].screenY, y0, 1.0);

  crystal->Shift(30, -20);
  const float pan[2] = {crystal->viewShift[0], crystal->viewShift[1]};
  crystal->setUseOpenGL(true);
  EXPECT_NEAR(crystal->viewShift[0], pan[0] / crystal->scale, 1e-5);
  crystal->setUseOpenGL(true);  // no switch, no conversion
  EXPECT_NEAR(crystal->viewShift[0], pan[0] / crystal->scale, 1e-5);
  crystal->setUseOpenGL(false);
  EXPECT_NEAR(crystal->viewShift[0], pan[0], 1e-3);
  EXPECT_NEAR(crystal->viewShift[1], pan[1], 1e-3);
}

TEST(CrystalViewPick, HitWithinTheAtomOrThreePixelsNearestFirst) {
  auto crystal = Fitted(kCube4, TVector(0, 0, 1, 0));
  for (int i = 0; i < crystal->screenAtomCount; ++i) crystal->screenAtoms[i].screenRadius = 1;
  const SAtom& front = crystal->screenAtoms[7];
  const int x = static_cast<int>(front.screenX), y = static_cast<int>(front.screenY);
  struct Case {
    int dx, dy;
    bool hit;
  } cases[] = {{0, 0, true}, {3, 0, true}, {0, -3, true}, {2, 2, true}, {4, 0, false}, {3, 3, false}};
  for (const Case& c : cases) {
    QPoint p(x + c.dx, y + c.dy);
    SAtom found;
    EXPECT_EQ(crystal->findAtom(p, &found), c.hit) << c.dx << "," << c.dy;
    if (c.hit) {
      // The nearer of the two atoms on this corner, and the point moves onto it.
      EXPECT_EQ(found.sourceAtom, &crystal->screenAtoms[7]);
      EXPECT_EQ(p, QPoint(x, y));
    } else {
      EXPECT_EQ(p, QPoint(x + c.dx, y + c.dy));
    }
  }
  // Hidden and cut atoms are passed over: the one behind answers.
  QPoint p(x, y);
  crystal->screenAtoms[7].drawingState = kDrawHidden;
  SAtom found;
  ASSERT_TRUE(crystal->findAtom(p, &found));
  EXPECT_LT(found.sourceAtom - crystal->screenAtoms.get(), 7);
  EXPECT_EQ(found.screenX, front.screenX);
  EXPECT_LT(found.viewZ, front.viewZ);
  QPoint far(2, 2);
  EXPECT_FALSE(crystal->InObject(far));
}

TEST(CrystalViewPick, WindowSizeSetsTheRectangleAndTheFit) {
  auto crystal = MakeCrystal(kCube4, 1, {{29, 0, 0, 0}});
  QWidget window;
  window.resize(400, 300);
  crystal->SetWindow(&window);
  EXPECT_EQ(crystal->displayRect, QRect(0, 0, 400, 300));
  EXPECT_NEAR(crystal->scale, 300 * 0.85 / 6, 1e-3);
  QRect wider(0, 0, 800, 500);
  crystal->UpdateDisplayRect(wider);
  EXPECT_NEAR(crystal->scale, 500 * 0.85 / 6, 1e-3);
  ASSERT_GT(crystal->screenAtomCount, 0);
  // Screen atoms follow the resize: the block stays centred.
  double sx = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) sx += crystal->screenAtoms[i].screenX;
  EXPECT_NEAR(sx / crystal->screenAtomCount, 400, 1.0);
}

}  // namespace
