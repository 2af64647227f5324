// The OpenGL solids in a real compatibility-profile context: no GL errors, the
// matrix stack left as found, and the pixels where the geometry says they are.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <array>
#include <functional>
#include <memory>

#include "core/ShadedSolids.h"

namespace {

// The view spans two units, so a pixel is 2 / 64 = 0.031 units wide. Sample points in the tests
// keep at least 0.05 from an edge, about one and a half pixels.
constexpr int kSize = 64;

class ShadedGL : public ::testing::Test {
 protected:
  // Without a context the skip ends SetUp before fbo is made. GoogleTest then leaves out the test
  // body but still runs TearDown, which must cope with the null fbo.
  void SetUp() override {
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create() || !context->makeCurrent(surface.get())) GTEST_SKIP() << "no OpenGL context";
    fbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize);
    ASSERT_TRUE(fbo->bind());
    glViewport(0, 0, kSize, kSize);
    // With lighting off the current colour reaches the pixel unshaded, which lets the tests
    // compare exact colours.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glGetError hands back one flag per call, so it is called until none is left. A leftover from
    // the setup would otherwise be blamed on the first DrawChecked.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // The framebuffer's GL objects belong to the context, so they are released while it is still
    // current.
    fbo.reset();
    if (context) context->doneCurrent();
  }

  // Runs the drawing and checks the error flag, the stack depth and the matrix.
  void DrawChecked(const std::function<void()>& draw) {
    GLint depthBefore = 0, depthAfter = 0;
    std::array<GLfloat, 16> before{}, after{};
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, before.data());
    draw();
    // The error flag is read before the state queries, so it speaks for the drawing alone.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    // Depth and matrix are both needed: an extra push leaves the matrix equal but the stack one
    // deeper.
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_EQ(after, before);
  }

  // Pixel at object (x, y) in the orthographic view [-1, 1]^2.
  QRgb At(double x, double y) {
    glFinish();
    QImage img = fbo->toImage();
    // Image rows run downwards, hence 1 - y. At(0.2, 0.45) gives px = int(38.4) = 38 and py =
    // int(17.6) = 17. x = 1 would give 64 and is clamped to 63 in the next line, where the alpha
    // is forced opaque to match qRgb.
    int px = int((x + 1) / 2 * kSize), py = int((1 - y) / 2 * kSize);
    return img.pixel(std::min(px, kSize - 1), std::min(py, kSize - 1)) | 0xff000000u;
  }

  // Members are destroyed in reverse order, so the surface outlives the context made current on
  // it.
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
};

const QRgb kWhite = qRgb(255, 255, 255);

}  // namespace

TEST_F(ShadedGL, BallWithoutColourIsRed) {
  FPoint3D centre(0.2, 0.1, 0.0);
  DrawChecked([&] { drawSphere(centre, 0.4f, static_cast<const RGBColorF*>(nullptr)); });
  EXPECT_EQ(At(0.2, 0.1), qRgb(255, 0, 0));
  // 0.35 above the centre, just inside the radius of 0.4; the white samples lie 0.5 away.
  EXPECT_EQ(At(0.2, 0.45), qRgb(255, 0, 0));
  EXPECT_EQ(At(0.2, 0.6), kWhite);  // beyond the radius
  EXPECT_EQ(At(-0.3, 0.1), kWhite);
}

TEST_F(ShadedGL, TubeRunsFromTheFirstPointToTheSecond) {
  struct Case {
    const char* name;
    FPoint3D from, to;
    double inX, inY, outX, outY;
  } cases[] = {
      {"up", FPoint3D(0, 0, 0), FPoint3D(0, 0.8, 0), 0.0, 0.5, 0.0, -0.5},
      {"left", FPoint3D(0, 0, 0), FPoint3D(-0.8, 0, 0), -0.5, 0.0, 0.5, 0.0},
      {"diagonal", FPoint3D(-0.6, -0.6, 0), FPoint3D(0.6, 0.6, 0), 0.3, 0.3, 0.3, -0.3},
      {"tilted toward the viewer", FPoint3D(0, 0, -0.5), FPoint3D(0.7, 0, 0.5), 0.5, 0.0, -0.3, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT);
    FPoint3D a = c.from, b = c.to;
    DrawChecked([&] { drawLine(a, b, 0.06f, &RGBgreen); });
    EXPECT_EQ(At(c.inX, c.inY), qRgb(0, 255, 0));
    EXPECT_EQ(At(c.outX, c.outY), kWhite);
  }
  TRGBColor blue{0.0f, 0.0f, 1.0f};
  glClear(GL_COLOR_BUFFER_BIT);
  FPoint3D a(-0.8, 0, 0), b(0.8, 0, 0);
  DrawChecked([&] { drawLine(a, b, 0.1f, &blue); });
  EXPECT_EQ(At(0.0, 0.0), qRgb(0, 0, 255));
}

TEST_F(ShadedGL, ZeroLengthTubeDrawsNothing) {
  FPoint3D p(0.1, 0.1, 0.1);
  DrawChecked([&] { drawLine(p, p, 0.5f, &RGBred); });
  EXPECT_EQ(At(0.1, 0.1), kWhite);
}

TEST_F(ShadedGL, OpenCylinderSpansZeroToHeight) {
  // Turned so that z points up the screen: the wall spans y 0 .. 0.8 and x -0.4 .. 0.4.
  glColor3f(0, 0, 1);
  // The turn is made outside DrawChecked, which takes the turned matrix as its starting state and
  // expects it back.
  glPushMatrix();
  glRotatef(-90, 1, 0, 0);
  DrawChecked([] { drawCylinder(0.4f, 0.8f, 4, 16); });
  glPopMatrix();
  EXPECT_EQ(At(0.0, 0.4), qRgb(0, 0, 255));
  EXPECT_EQ(At(0.35, 0.75), qRgb(0, 0, 255));
  EXPECT_EQ(At(0.0, -0.1), kWhite);
  EXPECT_EQ(At(0.0, 0.85), kWhite);
  EXPECT_EQ(At(0.45, 0.4), kWhite);
  // Degenerate counts draw nothing and raise no error.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawChecked([] { drawCylinder(0.4f, 0.8f, 0, 16); });
  DrawChecked([] { drawCylinder(0.4f, 0.8f, 3, 0); });
  DrawChecked([] { drawCylinder(0.4f, 0.8f, 3, -2); });
  EXPECT_EQ(At(0.0, 0.4), kWhite);
}

TEST_F(ShadedGL, StripSphereCoversItsDisc) {
  glColor3f(1, 0, 1);
  DrawChecked([] { drawSphere(0.5, 0, 0); });
  EXPECT_EQ(At(0.0, 0.0), qRgb(255, 0, 255));
  EXPECT_EQ(At(0.45, 0.0), qRgb(255, 0, 255));
  EXPECT_EQ(At(0.0, -0.45), qRgb(255, 0, 255));
  EXPECT_EQ(At(0.6, 0.0), kWhite);
  // This point lies inside the square round the disc, so a shape filling that square would fail
  // here.
  EXPECT_EQ(At(0.4, 0.4), kWhite);  // 0.57 from the centre
}
