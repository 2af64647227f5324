// The cross-section's OpenGL drawing: one sphere per atom at its view
// position measured from the slab centre, in the atom's colour.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "interface/TCrossSection.h"
#include "tests/common/GLTestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

namespace {

constexpr int kSize = 128;
constexpr double kHalf = 8.0;  // Angstrom from the centre to each edge

class CrossSectionGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeCompatibilityContextCurrent(surface, context));
    fbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(fbo->bind());
    crystal = PrimitiveCubic(4.0);
    // W = 16, H = 8: x = 2, 6, 10, 14 and y = -2, 2 about the centre (8, 0, 2).
    section = MakeSection(crystal.get(), {{0, 0, 1, 0}, 16, 8});
    ASSERT_EQ(section->screenAtomCount, 16);
  }
  void TearDown() override {
    fbo.reset();
    context.doneCurrent();
  }
  QImage Render() {
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalf, kHalf, -kHalf, kHalf, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    section->Draw(static_cast<QWidget*>(nullptr));
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return fbo->toImage().convertToFormat(QImage::Format_ARGB32);
  }
  // The pixel of a point in Angstrom about the picture centre (y up).
  static QPoint Pixel(double x, double y) {
    const double s = kSize / (2 * kHalf);
    return QPoint(int(kSize / 2 + x * s), int(kSize / 2 - y * s));
  }
  static bool Lit(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 60; }

  QOffscreenSurface surface;
  QOpenGLContext context;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
  std::unique_ptr<TCrystal> crystal;
  std::unique_ptr<TCrossSection> section;
};

TEST_F(CrossSectionGL, SpheresSitAtTheAtomsAboutTheSlabCentreInTheirColours) {
  const QImage image = Render();
  const RGBColorF& c = section->viewAtoms[0].color;
  const QColor expected = QColor::fromRgbF(c.red / 65535.f, c.green / 65535.f, c.blue / 65535.f);
  for (double x : {-6.0, -2.0, 2.0, 6.0})
    for (double y : {-2.0, 2.0}) {
      const QColor got = image.pixelColor(Pixel(x, y));
      EXPECT_NEAR(got.red(), expected.red(), 3) << x << " " << y;
      EXPECT_NEAR(got.green(), expected.green(), 3);
      EXPECT_NEAR(got.blue(), expected.blue(), 3);
    }
  EXPECT_FALSE(Lit(image.pixel(Pixel(0, 0))));
  EXPECT_FALSE(Lit(image.pixel(Pixel(0, 6))));
}

TEST_F(CrossSectionGL, ATurnedSectionStaysCentred) {
  section->Rotate(90.0, kRotZAxis);
  const QImage image = Render();
  // The long side now runs up and down, still about the centre.
  EXPECT_TRUE(Lit(image.pixel(Pixel(-2, 6))) || Lit(image.pixel(Pixel(2, 6))));
  EXPECT_TRUE(Lit(image.pixel(Pixel(-2, -6))) || Lit(image.pixel(Pixel(2, -6))));
  EXPECT_FALSE(Lit(image.pixel(Pixel(6, 2))));
  EXPECT_FALSE(Lit(image.pixel(Pixel(6, -2))));
}

}  // namespace
