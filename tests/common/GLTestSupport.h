#pragma once
// A fixture for drawing tests in a real OpenGL context: a compatibility-profile
// context current on an offscreen surface, drawing into a 64 x 64 framebuffer with
// a depth buffer, cleared to black, the view orthographic over [-2, 2] x [-2, 2]
// along -z (x right, y up) and the error flag cleared.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <memory>

// A compatibility-profile (2.1) context with a depth buffer, current on an
// offscreen surface.
inline bool MakeCompatibilityContextCurrent(QOffscreenSurface& surface, QOpenGLContext& context) {
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  surface.setFormat(format);
  surface.create();
  context.setFormat(format);
  return context.create() && context.makeCurrent(&surface);
}

class OrthoGLTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;
  static constexpr double kHalfWidth = 2.0;

  void SetUp() override {
    ASSERT_TRUE(MakeCompatibilityContextCurrent(surface_, context_));
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(fbo_->bind());
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalfWidth, kHalfWidth, -kHalfWidth, kHalfWidth, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    fbo_.reset();
    context_.doneCurrent();
  }

  // Depth of the model-view matrix stack.
  GLint depth() {
    GLint d = -1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
    return d;
  }

  // The colour drawn at (x, y) of the orthographic frame.
  QColor pixelAt(double x, double y) {
    glFinish();
    QImage image = fbo_->toImage();
    // The image has y downwards.
    const double toPixels = kSize / (2 * kHalfWidth);
    int px = static_cast<int>((x + kHalfWidth) * toPixels), py = static_cast<int>((kHalfWidth - y) * toPixels);
    return QColor::fromRgba(image.pixel(px, py));
  }

  QOffscreenSurface surface_;
  QOpenGLContext context_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};
