// The shared part of the crystal's OpenGL views: zoom, pinch, the light
// controls and the fixed-function set-up.

#include "crystalwindow/TCrystalGLView.h"

#include <GL/gl.h>

#include <QEvent>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QPinchGesture>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "crystal/TCrystal.h"

namespace {

// The step in double, as the controls have always added it.
float Step(float value, double step) { return static_cast<float>(static_cast<double>(value) + step); }

}  // namespace

// The view keeps its own copies because the light controls change them in place; OpenGL gets them
// later, once there is a context.
TCrystalGLView::TCrystalGLView(TCrystal* crystal, int windowColor, QWidget* parent)
    : TNativeGLWidget(parent), crystal(crystal), windowColor(windowColor) {
  std::copy_n(kInitialLightPosition, 4, lightPosition);
  std::copy_n(kInitialAmbient, 4, ambient);
  std::copy_n(kInitialSpecular, 4, specular);
}

// Touch events must be accepted for event() to see TouchBegin, where the base of a pinch is set;
// the grab brings the gesture events.
void TCrystalGLView::AcceptPinch() {
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
}

// Converts logical to device pixels: 400 x 300 at a ratio of 2 gives a viewport of 800 x 600. The
// context must be current.
void TCrystalGLView::SetViewport(int w, int h) {
  const qreal d = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  glViewport(0, 0, static_cast<int>(w * d), static_cast<int>(h * d));
}

double TCrystalGLView::FittingHalfWidth(TCrystal* crystal) {
  if (!crystal) return 20.0;
  float dx = 0, dy = 0, dz = 0;
  crystal->GetDisplayDimensions(dx, dy, dz);
  const double r = 0.5 * std::max({dx, dy, dz});
  // The margin depends on the size: a largest extent of 12 gives 6 + 4 = 10, one of 40 gives 20 +
  // 10 = 30.
  return r < 10 ? r + 4 : r + 10;
}

// For other colour numbers the clear colour stays as it was and the caller learns so from false.
bool TCrystalGLView::SetPlainClearColour(int colour) {
  switch (colour) {
    case 1: glClearColor(0, 0, 0, 1); return true;
    case 2: glClearColor(1, 1, 1, 1); return true;
    case 3: glClearColor(1, 0, 0, 1); return true;
    case 4: glClearColor(0, 1, 0, 1); return true;
    case 5: glClearColor(0, 0, 1, 1); return true;
    default: return false;
  }
}

void TCrystalGLView::SetUpFixedFunction() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  // OpenGL transforms a light position by the modelview of that moment, so this must follow the
  // identity loaded above.
  ApplyLights();
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 50);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  // Zooming scales the modelview and with it the normals; without renormalising, the shading would
  // change with the zoom.
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

// With onlyWithContext nothing happens before the context exists; otherwise the crystal still
// takes the factor. Factors multiply up: 2 and then 1.5 make 3.
void TCrystalGLView::Magnify(double factor, bool onlyWithContext) {
  const bool ready = MakeCurrentIfReady();
  if (!ready && onlyWithContext) return;
  if (ready) {
    glMatrixMode(GL_MODELVIEW);
    glScaled(factor, factor, factor);
  }
  if (crystal) crystal->ChangeMagnification(factor);
  update();
}

bool TCrystalGLView::event(QEvent* e) {
  if (e->type() == QEvent::TouchBegin) {
    // Accepting the touch keeps its later events coming to this view.
    pinchBase = magnification;
    return true;
  }
  if (e->type() == QEvent::Gesture) return gestureEvent(static_cast<QGestureEvent*>(e));
  return TNativeGLWidget::event(e);
}

bool TCrystalGLView::gestureEvent(QGestureEvent* event) {
  if (QGesture* pinch = event->gesture(Qt::PinchGesture)) pinchTriggered(static_cast<QPinchGesture*>(pinch));
  return true;
}

void TCrystalGLView::pinchTriggered(QPinchGesture* gesture) {
  // The total factor since the touch began, so the zoom follows the fingers.
  if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
    // The matrix already holds the earlier steps, so only the missing part is applied. From base
    // 1, a total of 1.2 scales by 1.2; a later total of 1.5 scales by 1.5 / 1.2 = 1.25.
    const double f = gesture->totalScaleFactor() * pinchBase / magnification;
    // The context is asked for last, only when there is something to scale. If it is not ready,
    // magnification stays unchanged and a later step makes up the difference.
    if (f != 1.0 && std::isfinite(f) && f > 0 && MakeCurrentIfReady()) {
      glMatrixMode(GL_MODELVIEW);
      glScaled(f, f, f);
      magnification *= f;
      update();
    }
  }
  if (gesture->state() == Qt::GestureFinished) {
    // Only the bookkeeping goes back; the modelview keeps the zoom. The next touch then starts
    // with equal base and magnification, so its first factor is the gesture's own.
    magnification = pinchBase;
    pinchBase = 1.0;
  }
}

bool TCrystalGLView::MakeCurrentIfReady() {
  // Before the first initializeGL there is no context: the values are kept and
  // the set-up hands them to OpenGL.
  if (!context() || !isValid()) return false;
  // The controls and gestures run outside painting, when another context or none may be current.
  makeCurrent();
  return true;
}

// Needs a current context and an identity modelview, which both callers load first.
void TCrystalGLView::ApplyLights() {
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
}

void TCrystalGLView::MoveLight(int index, double step) {
  const bool ready = MakeCurrentIfReady();
  // Stored even without a context, so a step made early is not lost.
  lightPosition[index] = Step(lightPosition[index], step);
  if (ready) {
    // Given with the modelview at the identity, so the light stays fixed to the viewer.
    glMatrixMode(GL_MODELVIEW);
    // Saves the scene's transformation, zoom included, which the identity would otherwise wipe
    // out.
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glPopMatrix();
  }
  update();
}

// Steps red, green and blue and leaves the fourth component alone. `which` must name the material
// property that belongs to the array.
void TCrystalGLView::StepColour(float* colour, double step, unsigned which) {
  const bool ready = MakeCurrentIfReady();
  for (int i = 0; i < 3; ++i) colour[i] = Step(colour[i], step);
  if (ready) glMaterialfv(GL_FRONT, which, colour);
  update();
}

void TCrystalGLView::MoveLightSourceRight() { MoveLight(0, 0.1); }
void TCrystalGLView::MoveLightSourceLeft() { MoveLight(0, -0.1); }
void TCrystalGLView::MoveLightSourceUp() { MoveLight(1, 0.1); }
void TCrystalGLView::MoveLightSourceDown() { MoveLight(1, -0.1); }
void TCrystalGLView::IncreaseAmbientLight() { StepColour(ambient, 0.05, GL_AMBIENT_AND_DIFFUSE); }
void TCrystalGLView::DecreaseAmbientLight() { StepColour(ambient, -0.05, GL_AMBIENT_AND_DIFFUSE); }
void TCrystalGLView::IncreaseSpecularLight() { StepColour(specular, 0.05, GL_SPECULAR); }
void TCrystalGLView::DecreaseSpecularLight() { StepColour(specular, -0.05, GL_SPECULAR); }

// Sets the colours to 0.8 but leaves their fourth components and the light's position;
// ResetLightSource restores all three arrays to their initial values.
void TCrystalGLView::ResetAmbientAndSpecularLight() {
  const bool ready = MakeCurrentIfReady();
  for (int i = 0; i < 3; ++i) ambient[i] = specular[i] = 0.8f;
  if (ready) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  }
  update();
}

void TCrystalGLView::ResetLightSource() {
  SetLightSource(kInitialLightPosition, kInitialAmbient, kInitialSpecular);
  // SetLightSource does not ask for a repaint itself, so its callers must.
  update();
}

// Each pointer must give four floats, which are copied. The flag is set before the context check,
// so it also marks values that are only stored so far.
void TCrystalGLView::SetLightSource(const float* position, const float* ambientLight, const float* specularLight) {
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
