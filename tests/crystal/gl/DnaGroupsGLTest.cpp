// The OpenGL drawing of ring and DNA groups: polygons facing the viewer, any
// ring size, the selected colour boost, and the crystal's overlays.
#include <gtest/gtest.h>

#include <cmath>

#include "crystal/TDNAStructure.h"
#include "tests/common/GLTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// A 10 A cubic P1 crystal; its cell coordinates go to Angstrom through the cell.
std::unique_ptr<TCrystal> CubicCrystal() { return MakeCrystal({10, 10, 10, 90, 90, 90}, 1, {{6, 0.5, 0.5, 0.5}}); }

// A regular ring of n atoms about the fractional point (0.5, 0.5, 0.5), of
// circumradius r Angstrom; clockwise seen from +z when `clockwise`.
TRingGroup FractionalRing(TCrystalObject* owner, int n, double r, bool clockwise) {
  TRingGroup ring;
  ring.owner = owner;
  for (int i = 0; i < n; ++i) {
    const double angle = (clockwise ? -1 : 1) * 2 * M_PI * i / n;
    RingAtom a;
    a.atomIndex = i;
    TVector v(0.5 + r * std::cos(angle) / 10, 0.5 + r * std::sin(angle) / 10, 0.5, 0);
    owner->ConvertFromCrystalObjectABCToXYZVector(v);
    for (int k = 0; k < 3; ++k) a.xyzF[k] = static_cast<float>(k == 0 ? v.x : k == 1 ? v.y : v.z);
    ring.atoms.append(a);
  }
  return ring;
}

class DnaGroupsGL : public OrthoGLTest {
 protected:
  // Puts the Cartesian image of the fractional centre at the middle of the frame.
  void CentreOn(TCrystalObject* owner) {
    TVector c(0.5, 0.5, 0.5, 0);
    owner->ConvertFromCrystalObjectABCToXYZVector(c);
    glTranslated(-c.x, -c.y, -c.z);
  }
  FPoint3D CurrentNormal() {
    GLfloat n[3] = {0, 0, 0};
    glGetFloatv(GL_CURRENT_NORMAL, n);
    return FPoint3D(n[0], n[1], n[2]);
  }
};

TEST_F(DnaGroupsGL, NormalNeverPointsAwayFromTheViewer) {
  auto crystal = CubicCrystal();
  CentreOn(crystal.get());
  for (bool clockwise : {false, true}) {
    TRingGroup ring = FractionalRing(crystal.get(), 6, 1.39, clockwise);
    // The winding's own normal: (P1 - P0) x (P2 - P1) points to -z for a clockwise ring.
    glNormal3f(0, 0, 0);
    ring.Draw(static_cast<QWidget*>(nullptr));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const FPoint3D n = CurrentNormal();
    EXPECT_NEAR(n.z, 1.0, 1e-6) << clockwise;
    EXPECT_NEAR(n.x, 0.0, 1e-6);
    const TRingGroup::GLPolygon polygon = ring.glPolygon();
    // A clockwise ring goes out reversed, so the polygon winds anticlockwise.
    const FPoint3D& p0 = polygon.vertices[0];
    const FPoint3D& p1 = polygon.vertices[1];
    const FPoint3D& p2 = polygon.vertices[2];
    const double z = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    EXPECT_GT(z, 0) << clockwise;
  }
}

TEST_F(DnaGroupsGL, RingFillsAtHalfAlphaBoostedWhenSelected) {
  auto crystal = CubicCrystal();
  CentreOn(crystal.get());
  TRingGroup ring = FractionalRing(crystal.get(), 6, 1.39, false);
  ring.color = {0.4f, 0.6f, 0.8f};
  ring.Draw(static_cast<QWidget*>(nullptr));
  QColor c = pixelAt(0, 0);
  EXPECT_NEAR(c.red(), 51, 2);  // 0.4 x 0.5 over black
  EXPECT_NEAR(c.green(), 77, 2);
  EXPECT_NEAR(c.blue(), 102, 2);
  EXPECT_EQ(pixelAt(1.8, 1.8), QColor(0, 0, 0));
  glClear(GL_COLOR_BUFFER_BIT);
  ring.selected = true;  // x 1.25, clamped at 1: (0.5, 0.75, 1.0)
  ring.Draw(static_cast<QWidget*>(nullptr));
  c = pixelAt(0, 0);
  EXPECT_NEAR(c.red(), 64, 2);
  EXPECT_NEAR(c.green(), 96, 2);
  EXPECT_NEAR(c.blue(), 128, 2);
}

TEST_F(DnaGroupsGL, RingsOfAnySizeAreDrawnWhole) {
  auto crystal = CubicCrystal();
  CentreOn(crystal.get());
  // Fourteen atoms: more than a fixed twelve-vertex buffer holds.
  TRingGroup big = FractionalRing(crystal.get(), 14, 1.8, false);
  big.color = {1, 1, 1};
  big.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(big.glPolygon().vertices.size(), 14);
  EXPECT_GT(pixelAt(0, 0).red(), 100);
  EXPECT_GT(pixelAt(0, -1.6).red(), 100);  // near the 14th vertex's side
}

TEST_F(DnaGroupsGL, CrystalDrawsFourRingsUnderOpenGL) {
  auto crystal = CubicCrystal();
  CentreOn(crystal.get());
  crystal->ringGroups = {FractionalRing(crystal.get(), 4, 1.0, false)};
  crystal->DrawRingGroups();
  EXPECT_NE(pixelAt(0, 0), QColor(0, 0, 0));
  // Without groups nothing is drawn, whatever the flags.
  glClear(GL_COLOR_BUFFER_BIT);
  crystal->ringGroups.clear();
  crystal->drawBackbones = crystal->drawFuranoseRings = crystal->drawBaseGroups = true;
  crystal->DrawRingGroups();
  crystal->DrawBaseGroups();
  crystal->DrawFuranoseRings();
  crystal->DrawBackBones();
  crystal->DrawBasePairs();
  EXPECT_EQ(pixelAt(0, 0), QColor(0, 0, 0));
}

TEST_F(DnaGroupsGL, PairWithoutAnchorsStillDrawsItsRings) {
  auto crystal = CubicCrystal();
  CentreOn(crystal.get());
  TDnaBasePairGroup pair;
  pair.rings = {FractionalRing(crystal.get(), 6, 1.39, true)};
  pair.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_NE(pixelAt(0, 0), QColor(0, 0, 0));
}

}  // namespace
