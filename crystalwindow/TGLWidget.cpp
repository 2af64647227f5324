// The second OpenGL view of a crystal: fixed-function set-up, a frame that
// refits the projection each time, zoom and the light controls.

#include "crystalwindow/TGLWidget.h"

#include <GL/gl.h>

#include <QEvent>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QPinchGesture>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "core/RGBColor.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"

namespace {

constexpr float kInitialLightPosition[4] = {-1.3f, 0.7f, 4.0f, 0.0f};
constexpr float kInitialAmbient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
constexpr float kInitialSpecular[4] = {0.6f, 0.6f, 0.6f, 1.0f};

float Step(float value, double step) { return static_cast<float>(static_cast<double>(value) + step); }

qreal ScreenPixelRatio() {
  return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
}

}  // namespace

TGLWidget::TGLWidget(TCrystal* crystal, QWidget* parent) : QOpenGLWidget(parent), crystal(crystal) {
  // Only Qt state here: the light arrays start at their initial values above,
  // and OpenGL receives them in initializeGL once a context exists.
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
}

void TGLWidget::ApplyProjection() {
  const int w = width(), h = height();
  const qreal d = ScreenPixelRatio();
  glViewport(0, 0, static_cast<int>(w * d), static_cast<int>(h * d));
  float s = 20.0f;
  if (crystal) {
    float dx = 0, dy = 0, dz = 0;
    crystal->GetDisplayDimensions(dx, dy, dz);
    const float r = 0.5f * std::max({dx, dy, dz});
    s = r < 10 ? r + 4 : r + 10;
  }
  // A widget not laid out yet may have no height: keep the projection finite.
  const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-s, s, -s / aspect, s / aspect, -5 * s, 5 * s);
}

void TGLWidget::initializeGL() {
  ApplyProjection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  // Light changes made before the context existed are kept.
  ApplyLights();
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 50);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

void TGLWidget::paintGL() {
  if (!crystal) return;
  Render(true);
}

void TGLWidget::drawGL() {
  if (!crystal || !MakeCurrentIfReady()) return;
  Render(false);
}

void TGLWidget::Render(bool customColour) {
  ApplyProjection();
  glMatrixMode(GL_MODELVIEW);
  crystal->SetRect(0, 0, static_cast<short>(width()), static_cast<short>(height()));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Takes effect with the next frame's clear.
  switch (windowColor) {
    case 1: glClearColor(0, 0, 0, 1); break;
    case 2: glClearColor(1, 1, 1, 1); break;
    case 3: glClearColor(1, 0, 0, 1); break;
    case 4: glClearColor(0, 1, 0, 1); break;
    case 5: glClearColor(0, 0, 1, 1); break;
    case 6:
      if (!customColour) break;
      if (TObjectWindow* owner = ObjectWindowOf(crystal->window)) {
        RGBColorF custom{0, 0, 0};
        if (owner->GetWindowColor(&custom) == 6)
          glClearColor(custom.red / 65535.0f, custom.green / 65535.0f, custom.blue / 65535.0f, 1);
      }
      break;
    default: break;
  }
  crystal->Draw(this);
  glFlush();
}

void TGLWidget::changeMagnification(float factor) {
  if (MakeCurrentIfReady()) {
    glMatrixMode(GL_MODELVIEW);
    glScaled(factor, factor, factor);
  }
  if (crystal) crystal->ChangeMagnification(factor);
  update();
}

bool TGLWidget::event(QEvent* e) {
  if (e->type() == QEvent::TouchBegin) {
    pinchBase = magnification;
    return true;
  }
  if (e->type() == QEvent::Gesture) return gestureEvent(static_cast<QGestureEvent*>(e));
  return QOpenGLWidget::event(e);
}

bool TGLWidget::gestureEvent(QGestureEvent* event) {
  if (QGesture* pinch = event->gesture(Qt::PinchGesture)) pinchTriggered(static_cast<QPinchGesture*>(pinch));
  return true;
}

void TGLWidget::pinchTriggered(QPinchGesture* gesture) {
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

bool TGLWidget::MakeCurrentIfReady() {
  // Before the first initializeGL there is no context to talk to.
  if (!context() || !isValid()) return false;
  makeCurrent();
  return true;
}

void TGLWidget::ApplyLights() {
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
}

void TGLWidget::MoveLight(int index, double step) {
  lightPosition[index] = Step(lightPosition[index], step);
  if (MakeCurrentIfReady()) {
    // Given with the modelview at the identity, so the light stays fixed to the viewer.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glPopMatrix();
  }
  update();
}

void TGLWidget::StepColour(float* colour, double step, unsigned which) {
  for (int i = 0; i < 3; ++i) colour[i] = Step(colour[i], step);
  if (MakeCurrentIfReady()) glMaterialfv(GL_FRONT, which, colour);
  update();
}

void TGLWidget::MoveLightSourceRight() { MoveLight(0, 0.1); }
void TGLWidget::MoveLightSourceLeft() { MoveLight(0, -0.1); }
void TGLWidget::MoveLightSourceUp() { MoveLight(1, 0.1); }
void TGLWidget::MoveLightSourceDown() { MoveLight(1, -0.1); }
void TGLWidget::IncreaseAmbientLight() { StepColour(ambient, 0.05, GL_AMBIENT_AND_DIFFUSE); }
void TGLWidget::DecreaseAmbientLight() { StepColour(ambient, -0.05, GL_AMBIENT_AND_DIFFUSE); }
void TGLWidget::IncreaseSpecularLight() { StepColour(specular, 0.05, GL_SPECULAR); }
void TGLWidget::DecreaseSpecularLight() { StepColour(specular, -0.05, GL_SPECULAR); }

void TGLWidget::ResetAmbientAndSpecularLight() {
  for (int i = 0; i < 3; ++i) ambient[i] = specular[i] = 0.8f;
  if (MakeCurrentIfReady()) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  }
  update();
}

void TGLWidget::ResetLightSource() {
  SetLightSource(kInitialLightPosition, kInitialAmbient, kInitialSpecular);
  update();
}

void TGLWidget::SetLightSource(const float* position, const float* ambientLight, const float* specularLight) {
  std::copy_n(position, 4, lightPosition);
  std::copy_n(ambientLight, 4, ambient);
  std::copy_n(specularLight, 4, specular);
  if (!MakeCurrentIfReady()) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  ApplyLights();
  glPopMatrix();
}
