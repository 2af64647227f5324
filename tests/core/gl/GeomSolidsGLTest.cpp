// The OpenGL drawings of coordination polyhedra and surface planes: they draw
// without errors, leave the matrix stack as they found it and put colour where
// the geometry says.
#include <gtest/gtest.h>

#include "core/Colors.h"
#include "core/ShadedSolids.h"
#include "core/TCoordinationShape.h"
#include "core/TCrystalSurfacePlane.h"
#include "tests/common/GLTestSupport.h"

namespace {

class GeomSolidsGL : public OrthoGLTest {};

TEST_F(GeomSolidsGL, OctahedronDrawsItsFrontFacesAndOutlines) {
  TCoordinationShape s(nullptr);
  for (TVector v : {TVector(1, 0, 0), TVector(-1, 0, 0), TVector(0, 1, 0), TVector(0, -1, 0), TVector(0, 0, 1),
                    TVector(0, 0, -1)})
    s.AddVertex(v);
  s.setCenter(0.2f, 0.1f, 0);
  GLint before = depth();
  s.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(depth(), before);
  int front = 0;
  for (int i = 0; i < s.planes.GetCount(); ++i) front += s.planes.GetItem(i)->visible;
  EXPECT_EQ(front, 4);  // the faces round the +z corner
  // Inside the outline (|x - 0.2| + |y - 0.1| < 1) red; outside it the background.
  QColor inside = pixelAt(0.6, 0.4);
  EXPECT_GT(inside.red(), 200);
  EXPECT_LT(inside.green(), 40);
  EXPECT_EQ(pixelAt(-1.5, 1.5), QColor(0, 0, 0));
  EXPECT_EQ(pixelAt(1.3, 0.1 + 0.3), QColor(0, 0, 0));  // beyond the +x corner's edges
}

TEST_F(GeomSolidsGL, TetrahedronWithTranslucentFacesAndNothingForFiveLigands) {
  TCoordinationShape s(nullptr);
  for (TVector v : {TVector(1, 1, 1), TVector(1, -1, -1), TVector(-1, 1, -1), TVector(-1, -1, 1)}) s.AddVertex(v);
  s.opacity = 0.5f;
  s.color = RGBgreen;
  GLint before = depth();
  s.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(depth(), before);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  glClear(GL_COLOR_BUFFER_BIT);
  TCoordinationShape five(nullptr);
  for (int i = 0; i < 5; ++i) five.AddVertex(TVector(i, 1, 0));
  five.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(pixelAt(0, 0.9), QColor(0, 0, 0));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GeomSolidsGL, SurfacePlaneFacesTheViewerAndOutlinesWhenSelected) {
  // Corners wound clockwise seen from +z: the drawing reverses them.
  TCrystalSurfacePlane p(nullptr, FPoint3D(-1, -1, 0));
  p.AddCorner(FPoint3D(-1, 1, 0));
  p.AddCorner(FPoint3D(1, 1, 0));
  p.AddCorner(FPoint3D(1, -1, 0));
  p.opacity = 1.0f;
  GLint before = depth();
  glEnable(GL_CULL_FACE);  // back faces would vanish: the plane must face +z
  p.Draw(static_cast<QWidget*>(nullptr));
  glDisable(GL_CULL_FACE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(pixelAt(0, 0), QColor(255, 0, 0));

  glClear(GL_COLOR_BUFFER_BIT);
  p.color = RGBblue;
  p.Select(true);
  p.Draw(static_cast<QWidget*>(nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(pixelAt(0, 0), QColor(0, 0, 255));
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);  // put back after the outline

  TCrystalSurfacePlane two(nullptr, FPoint3D(0, 0, 0));
  two.AddCorner(FPoint3D(1, 0, 0));
  two.Draw(static_cast<QWidget*>(nullptr));  // no area: nothing, no error
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GeomSolidsGL, TubeBetweenEqualPointsDrawsNothing) {
  GLint before = depth();
  FPoint3D a(0, 0, 0);
  FPoint3D b(1, 1, 0);
  drawLine(a, a, 0.2f, static_cast<const RGBColorF*>(nullptr));
  drawLine(a, b, 0.2f, &RGBgreen);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(depth(), before);
  EXPECT_GT(pixelAt(0.5, 0.5).green(), 100);
}

}  // namespace
