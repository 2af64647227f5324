// The crystal's OpenGL view: fixed-function state, painting, projection of model
// points to widget pixels, texts over the picture, zoom and the light controls.

#include "crystalwindow/TOpenGLWidget.h"

#include <GL/gl.h>

#include <QEvent>
#include <QFont>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPinchGesture>
#include <QScreen>
#include <algorithm>
#include <cmath>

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

float Step(float value, double step) { return static_cast<float>(static_cast<double>(value) + step); }

}  // namespace

TOpenGLWidget::TOpenGLWidget(QWidget* parent) : QOpenGLWidget(parent) { setAutoFillBackground(false); }

void TOpenGLWidget::initializeGL() {
  initializeOpenGLFunctions();
  const int w = width(), h = height();
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
  const qreal d = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  glViewport(0, 0, static_cast<int>(w * d), static_cast<int>(h * d));
  // A widget not laid out yet may have no height: keep the projection finite.
  aspectRatio = static_cast<double>(w) / std::max(h, 1);
  viewHalfWidth = 20.0;
  if (crystal) {
    float dx = 0, dy = 0, dz = 0;
    crystal->GetDisplayDimensions(dx, dy, dz);
    const double r = 0.5 * std::max({dx, dy, dz});
    viewHalfWidth = r < 10 ? r + 4 : r + 10;
  }
  ApplyProjection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  // Lights the window handed over before the context existed are kept, so a
  // switch of renderer does not lose them.
  if (!lightsHandedOver_) {
    std::copy_n(kInitialLightPosition, 4, lightPosition);
    std::copy_n(kInitialAmbient, 4, ambient);
    std::copy_n(kInitialSpecular, 4, specular);
  }
  ApplyLights();
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 50);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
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
  const qreal d = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  glViewport(0, 0, static_cast<int>(w * d), static_cast<int>(h * d));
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
  // Takes effect with the next frame's clear.
  switch (windowColor) {
    case 0: glClearColor(0, 0, 0, 0); break;
    case 1: glClearColor(0, 0, 0, 1); break;
    case 2: glClearColor(1, 1, 1, 1); break;
    case 3: glClearColor(1, 0, 0, 1); break;
    case 4: glClearColor(0, 1, 0, 1); break;
    case 5: glClearColor(0, 0, 1, 1); break;
    default: break;
  }
  crystal->Draw(this);
  glFlush();
  if (!labels_.empty()) {
    QPainter painter(this);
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
  QPainter painter(this);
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

void TOpenGLWidget::changeMagnification(double factor) {
  if (!MakeCurrentIfReady()) return;
  glMatrixMode(GL_MODELVIEW);
  glScaled(factor, factor, factor);
  if (crystal) crystal->ChangeMagnification(factor);
  update();
}

bool TOpenGLWidget::event(QEvent* e) {
  if (e->type() == QEvent::TouchBegin) {
    pinchBase = magnification;
    return true;
  }
  if (e->type() == QEvent::Gesture) return gestureEvent(static_cast<QGestureEvent*>(e));
  return QOpenGLWidget::event(e);
}

bool TOpenGLWidget::gestureEvent(QGestureEvent* event) {
  if (QGesture* pinch = event->gesture(Qt::PinchGesture)) pinchTriggered(static_cast<QPinchGesture*>(pinch));
  return true;
}

void TOpenGLWidget::pinchTriggered(QPinchGesture* gesture) {
  // The total factor since the touch began, so the zoom follows the fingers.
  if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
    const double f = gesture->totalScaleFactor() * pinchBase / magnification;
    if (f != 1.0 && std::isfinite(f) && f > 0 && MakeCurrentIfReady()) {
      glMatrixMode(GL_MODELVIEW);
      glScaled(f, f, f);
      magnification *= f;
      update();
    }
  }
  if (gesture->state() == Qt::GestureFinished) {
    magnification = pinchBase;
    pinchBase = 1.0;
  }
}

bool TOpenGLWidget::MakeCurrentIfReady() {
  // Before the first initializeGL there is no context: the values are kept and
  // initializeGL hands them to OpenGL.
  if (!context() || !isValid()) return false;
  makeCurrent();
  return true;
}

void TOpenGLWidget::ApplyLights() {
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
}

void TOpenGLWidget::MoveLight(int index, double step) {
  const bool ready = MakeCurrentIfReady();
  lightPosition[index] = Step(lightPosition[index], step);
  if (ready) {
    // Given with the modelview at the identity, so the light stays fixed to the viewer.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glPopMatrix();
  }
  update();
}

void TOpenGLWidget::StepColour(float* colour, double step, GLenum which) {
  const bool ready = MakeCurrentIfReady();
  for (int i = 0; i < 3; ++i) colour[i] = Step(colour[i], step);
  if (ready) glMaterialfv(GL_FRONT, which, colour);
  update();
}

void TOpenGLWidget::MoveLightSourceRight() { MoveLight(0, 0.1); }
void TOpenGLWidget::MoveLightSourceLeft() { MoveLight(0, -0.1); }
void TOpenGLWidget::MoveLightSourceUp() { MoveLight(1, 0.1); }
void TOpenGLWidget::MoveLightSourceDown() { MoveLight(1, -0.1); }
void TOpenGLWidget::IncreaseAmbientLight() { StepColour(ambient, 0.05, GL_AMBIENT_AND_DIFFUSE); }
void TOpenGLWidget::DecreaseAmbientLight() { StepColour(ambient, -0.05, GL_AMBIENT_AND_DIFFUSE); }
void TOpenGLWidget::IncreaseSpecularLight() { StepColour(specular, 0.05, GL_SPECULAR); }
void TOpenGLWidget::DecreaseSpecularLight() { StepColour(specular, -0.05, GL_SPECULAR); }

void TOpenGLWidget::ResetAmbientAndSpecularLight() {
  const bool ready = MakeCurrentIfReady();
  for (int i = 0; i < 3; ++i) ambient[i] = specular[i] = 0.8f;
  if (ready) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  }
  update();
}

void TOpenGLWidget::ResetLightSource() {
  SetLightSource(kInitialLightPosition, kInitialAmbient, kInitialSpecular);
  update();
}

void TOpenGLWidget::SetLightSource(const float* position, const float* ambientLight, const float* specularLight) {
  std::copy_n(position, 4, lightPosition);
  std::copy_n(ambientLight, 4, ambient);
  std::copy_n(specularLight, 4, specular);
  lightsHandedOver_ = true;
  if (!MakeCurrentIfReady()) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  ApplyLights();
  glPopMatrix();
}
