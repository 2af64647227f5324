// The crystal's OpenGL view: fixed-function state, painting, projection of model
// points to widget pixels, texts over the picture and zoom that a resize keeps.

#include "crystalwindow/TOpenGLWidget.h"

#include <GL/gl.h>

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "app/TToolWindow.h"
#include "crystal/TCrystal.h"

namespace {

// glGetDoublev of both matrices and the viewport, with M (x, y, z, 1) carried to
// clip coordinates.
struct Projection {
  GLdouble modelView[16], projection[16];
  GLint viewport[4];

  Projection() {
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
  // Column-major 4 x 4 times a 4-vector.
  static void Apply(const GLdouble* m, const double in[4], double out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
  }
  // Widget x, the unflipped widget y (from the bottom) and the depth; false when
  // the clip w is 0.
  bool Map(const FPoint3D& p, double w, double h, double& x, double& yUp, double& z) const {
    const double object[4] = {p.x, p.y, p.z, 1.0};
    double eye[4], clip[4];
    Apply(modelView, object, eye);
    Apply(projection, eye, clip);
    if (clip[3] == 0.0) return false;
    x = w * (clip[0] / clip[3] + 1) / 2 + viewport[0];
    yUp = h * (clip[1] / clip[3] + 1) / 2 + viewport[1];
    z = (clip[2] / clip[3] + 1) / 2;
    return true;
  }
};

}  // namespace

TOpenGLWidget::TOpenGLWidget(QWidget* parent) : TCrystalGLView(nullptr, 1, parent) { setAutoFillBackground(false); }

void TOpenGLWidget::initializeGL() {
  initializeOpenGLFunctions();
  const int w = width(), h = height();
  AcceptPinch();
  SetViewport(w, h);
  // A widget not laid out yet may have no height: keep the projection finite.
  aspectRatio = static_cast<double>(w) / std::max(h, 1);
  viewHalfWidth = FittingHalfWidth(crystal);
  ApplyProjection();
  // Lights the window handed over before the context existed are kept, so a
  // switch of renderer does not lose them; other changes made before are not.
  if (!LightsHandedOver()) {
    std::copy_n(kInitialLightPosition, 4, lightPosition);
    std::copy_n(kInitialAmbient, 4, ambient);
    std::copy_n(kInitialSpecular, 4, specular);
  }
  SetUpFixedFunction();
  if (crystal) {
    magnification = crystal->GetMagnification();
    glScaled(magnification, magnification, magnification);
  }
}

void TOpenGLWidget::ApplyProjection() {
  const double s = viewHalfWidth;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-s, s, -s / aspectRatio, s / aspectRatio, -5 * s, 5 * s);
}

void TOpenGLWidget::resizeGL(int w, int h) {
  SetViewport(w, h);
  aspectRatio = static_cast<double>(w) / std::max(h, 1);
  ApplyProjection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScaled(magnification, magnification, magnification);
}

void TOpenGLWidget::paintGL() {
  labels_.clear();
  if (gIsQuitting) return;
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!crystal) return;
  // Takes effect with the next frame's clear; custom keeps the last.
  if (windowColor == 0) glClearColor(0, 0, 0, 0);
  else SetPlainClearColour(windowColor);
  crystal->Draw(this);
  glFlush();
  if (!labels_.empty()) {
    QPainter painter(FramePaintDevice());
    DrawOverlayLabels(painter, labels_);
    painter.end();
    labels_.clear();
    RestoreAfterPainter();
  }
}

void TOpenGLWidget::RestoreAfterPainter() {
  // QPainter's GL engine leaves depth testing off and the depth function at GL_LESS.
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
}

void TOpenGLWidget::addOverlayLabel(const TOverlayLabel& label) { labels_.push_back(label); }

FPoint3D TOpenGLWidget::objectToWindowPosition(FPoint3D point) {
  makeCurrent();
  const Projection p;
  double x, yUp, z;
  if (!p.Map(point, width(), height(), x, yUp, z)) return FPoint3D(0, height(), 0);
  return FPoint3D(x, height() - yUp, z);
}

FPoint TOpenGLWidget::convertAngstromToScreenPixelPosition(FPoint& a) {
  const FPoint3D p = objectToWindowPosition(FPoint3D(a.x, a.y, 0));
  return FPoint(p.x, p.y);
}

double TOpenGLWidget::angstromPerPixel() {
  makeCurrent();
  const Projection p;
  return (2 / p.projection[0]) / width() / p.modelView[0];
}

void TOpenGLWidget::PaintText(int x, int y, const QString& text, const QFont* font) {
  GLfloat colour[4] = {0, 0, 0, 1};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  QPainter painter(FramePaintDevice());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor::fromRgbF(colour[0], colour[1], colour[2], 1.0));
  if (font) painter.setFont(*font);
  painter.drawText(x, y, text);
  painter.end();
  RestoreAfterPainter();
}

void TOpenGLWidget::renderText(int x, int y, const QString& text, const QFont& font) { PaintText(x, y, text, &font); }

void TOpenGLWidget::renderText(int x, int y, const QString& text) { PaintText(x, y, text, nullptr); }

void TOpenGLWidget::renderText(double x, double y, double z, const QString& text) {
  const Projection p;
  const int h = height();
  double wx = 0, yUp = 0, depth = 0;
  if (!p.Map(FPoint3D(x, y, z), width(), h, wx, yUp, depth)) wx = 0, yUp = 0;
  const QFont font(QStringLiteral("Helvetica"), 8);
  PaintText(static_cast<int>(wx), static_cast<int>(h - yUp), text, &font);
}

void TOpenGLWidget::changeMagnification(double factor) { Magnify(factor, true); }
