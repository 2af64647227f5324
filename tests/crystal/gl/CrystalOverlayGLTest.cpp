// The OpenGL drawing of a surface plane laid through atoms of a crystal: its
// corners go through the crystal's cell metric into Angstrom.
#include <gtest/gtest.h>

#include <cmath>

#include "core/TCrystalSurfacePlane.h"
#include "tests/common/GLTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// The orthographic frame is in Angstrom.
class CrystalOverlayGL : public OrthoGLTest {};

TEST_F(CrystalOverlayGL, SurfacePlaneCornersAreInAngstromOfTheCell) {
  // Hexagonal a = 1.5 A: the atoms (0,0,0), (1,0,0), (0,1,0) lie at (0, 0),
  // (1.5, 0) and (-0.75, 1.30) A with a along x.
  auto crystal = MakeCrystal({1.5, 1.5, 3.0, 90, 90, 120}, 1, {{6, 0, 0, 0}});
  // The crystal draws about the centre of its block, as its window's GL view does.
  const FPoint3D centre = crystal->GLCentre();
  glTranslated(centre.x, centre.y, centre.z);
  TCrystalSurfacePlane plane(crystal.get(), FPoint3D(0, 0, 0));
  plane.AddCorner(FPoint3D(1, 0, 0));
  plane.AddCorner(FPoint3D(0, 1, 0));
  plane.opacity = 1.0f;
  plane.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const QColor red(255, 0, 0), black(0, 0, 0);
  EXPECT_EQ(pixelAt(0.25, 0.43), red);   // the centroid
  EXPECT_EQ(pixelAt(-0.3, 0.8), red);    // inside only because b leans back by 120 degrees
  EXPECT_EQ(pixelAt(1.2, 0.1), red);     // inside only because a is 1.5 A long
  EXPECT_EQ(pixelAt(1.0, 1.0), black);   // beyond the edge from a to b
  EXPECT_EQ(pixelAt(0.5, -0.3), black);  // below a
}

}  // namespace
