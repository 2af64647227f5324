// The OpenGL drawing of a surface plane laid through atoms of a crystal: its
// corners go through the crystal's cell metric into Angstrom.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <cmath>
#include <memory>

#include "core/TCrystalSurfacePlane.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

class CrystalOverlayGL : public ::testing::Test {
 protected:
  void SetUp() override {
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    surface_.setFormat(format);
    surface_.create();
    context_.setFormat(format);
    ASSERT_TRUE(context_.create());
    ASSERT_TRUE(context_.makeCurrent(&surface_));
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(64, 64, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(fbo_->bind());
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);  // Angstrom; view along -z, x right, y up
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    fbo_.reset();
    context_.doneCurrent();
  }
  QColor pixelAt(double x, double y) {
    glFinish();
    QImage image = fbo_->toImage();
    int px = static_cast<int>((x + 2) / 4 * 64), py = static_cast<int>((2 - y) / 4 * 64);
    return QColor::fromRgba(image.pixel(px, py));
  }

  QOffscreenSurface surface_;
  QOpenGLContext context_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

TEST_F(CrystalOverlayGL, SurfacePlaneCornersAreInAngstromOfTheCell) {
  // Hexagonal a = 1.5 A: the atoms (0,0,0), (1,0,0), (0,1,0) lie at (0, 0),
  // (1.5, 0) and (-0.75, 1.30) A with a along x.
  auto crystal = MakeCrystal({1.5, 1.5, 3.0, 90, 90, 120}, 1, {{6, 0, 0, 0}});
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
