/*
 * Draws a volume's iso-surface with fixed-function OpenGL and holds the settings behind it.
 * Colour, zoom and the drawing modes call update() and show at the next paintGL, while the iso
 * percent, complex mode and sampling reach the surface only when generateImage3DLevelSet packs
 * them into a field and starts meshing. Pending display lists are compiled in paintGL, where the
 * GL context is current. The value range and the level go back to the window as numbers to show.
 */
#include "volumedisplay/TImage3DSurfaceWidget.h"

#include <GL/gl.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "volume/TImage3D.h"
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"

TImage3DSurfaceWidget::TImage3DSurfaceWidget(TImage3D* volume_, TImage3DSurfaceDisplayWindow* window_)
    : TIsoSurfaceView(static_cast<QWidget*>(window_)), volume(volume_), window(window_) {
  // The quarter matches the initial samplingStep of 4: counts of 200, 100 and 50 give 50 cells and
  // a step of 0.02. A largest count below 4 gives 0 cells, and the step is then 0 instead of a
  // division by zero.
  dataSetSize = int(largestCount() * 0.25);
  stepSize = dataSetSize > 0 ? float(1.0 / dataSetSize) : 0.0f;
  if (volume && volume->array && volume->array->isComplex) {
    volume->array->ComplexExtrema(complexExtrema);
    minValue = complexExtrema.modulusMin;
    maxValue = complexExtrema.modulusMax;
  } else if (volume && volume->array) {
    volume->array->Extrema(extrema);
    minValue = extrema.min;
    maxValue = extrema.max;
  }
  sendRange();
}

int TImage3DSurfaceWidget::largestCount() const {
  return volume ? std::max(volume->nx, std::max(volume->ny, volume->nz)) : 0;
}

void TImage3DSurfaceWidget::sendRange() {
  if (!window) return;
  window->showMinvalue(float(minValue));
  window->showMaxvalue(float(maxValue));
  // The percent is taken along the range: 10 to 210 at 50 percent shows 200 * 50 / 100 + 10 = 110.
  // field() passes the same three numbers on.
  window->showIsoSurfaceValue(float((maxValue - minValue) * isoValue / 100.0 + minValue));
}

TVolumeField TImage3DSurfaceWidget::field() const {
  TVolumeField f = TVolumeField::voxelsOf(volume);
  f.mode = complexMode;
  f.minValue = minValue;
  f.maxValue = maxValue;
  f.isoPercent = isoValue;
  return f;
}

void TImage3DSurfaceWidget::setSamplingStep(int step) {
  samplingStep = step;
  SamplingOver(volume, step, dataSetSize, stepSize);
}

void TImage3DSurfaceWidget::setOpacity(int percent) { applyOpacity(opacity, percent); }

void TImage3DSurfaceWidget::setIsoSurfaceValue(int percent) {
  isoValue = percent;
  // Before the first surface too: the field must never show another level
  // than the one the next surface is made at.
  if (window) window->showIsoSurfaceValue(float((maxValue - minValue) * percent / 100.0 + minValue));
}

void TImage3DSurfaceWidget::setComplexDisplayMode(int mode) {
  if (mode == complexMode) return;
  complexMode = mode;
  // A real volume has no complex quantities: its range stays.
  if (volume && volume->array && volume->array->isComplex) ComplexModeRange(*volume->array, mode, minValue, maxValue);
  sendRange();
}

void TImage3DSurfaceWidget::toggleShowAxes(bool enabled) {
  showAxes = enabled ? 1.0f : 0.0f;
  update();
}

void TImage3DSurfaceWidget::colorChanged(QColor colour) {
  surfaceColor = colour;
  update();
}

void TImage3DSurfaceWidget::windowColorChanged(QColor colour) {
  windowColor = colour;
  update();
}

void TImage3DSurfaceWidget::Partition_Mode(GLuint mode) {
  partitionMode = int(mode);
  update();
}

void TImage3DSurfaceWidget::Polygon_Mode(GLuint mode) {
  polygonMode = int(mode);
  update();
}

void TImage3DSurfaceWidget::Blending_Mode(GLuint mode) {
  blendingMode = int(mode);
  update();
}

void TImage3DSurfaceWidget::zoom(double factor) {
  zoomFactor *= factor;
  update();
}

void TImage3DSurfaceWidget::generateImage3DLevelSet() {
  // The step must be fetched before meshing starts, because it settles the dataSetSize passed on
  // the next line.
  if (window) setSamplingStep(window->samplingInterval());
  startMeshing(field(), dataSetSize, 1.0f);
}

void TImage3DSurfaceWidget::wheelEvent(QWheelEvent* event) {
  event->accept();
  const int d = event->angleDelta().y();
  // A usual wheel notch is 120, so it zooms by 1.2^0.5, about 1.095. Smaller turns than 6 are
  // dropped but still accepted, so they do not scroll a parent.
  if (std::abs(d) < 6) return;
  zoomFactor *= std::pow(1.2, d / 240.0);
  update();
}

void TImage3DSurfaceWidget::initializeGL() {
  initializeOpenGLFunctions();
  const GLfloat position[] = {1, 2, 5, 1}, ambient[] = {0.2f, 0.2f, 0.2f, 0.1f}, diffuse[] = {0.4f, 0.4f, 0.4f, 0.1f},
                specular[] = {0.8f, 0.8f, 0.8f, 0.1f};
  // GL transforms the position by the modelview matrix of this moment, so the light stays put
  // while paintGL turns the model.
  glLightfv(GL_LIGHT1, GL_POSITION, position);
  glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 120);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT1);
  glEnable(GL_COLOR_MATERIAL);
  // paintGL scales the model, which would change the length of the normals and so the brightness.
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
}

void TImage3DSurfaceWidget::resizeGL(int w, int h) {
  const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  w = int(w * ratio);
  // At least 1, since h is a divisor below. The shorter side spans -1.5 to 1.5: 800 x 400 gives r
  // = 2 and a width of -3 to 3.
  h = std::max(1, int(h * ratio));
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (h < w) {
    const float r = float(w) / float(h);
    glOrtho(-1.5 * r, 1.5 * r, -1.5, 1.5, -1.5, 1.5);
  } else {
    const float r = float(h) / float(std::max(1, w));
    glOrtho(-1.5, 1.5, -1.5 * r, 1.5 * r, -1.5, 1.5);
  }
  glMatrixMode(GL_MODELVIEW);
}

void TImage3DSurfaceWidget::paintGL() {
  compilePendingLists();
  glClearColor(float(windowColor.redF()), float(windowColor.greenF()), float(windowColor.blueF()), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Sets the projection anew for each frame and leaves the modelview matrix selected, which the
  // glLoadIdentity below relies on.
  resizeGL(width(), height());
  glLoadIdentity();
  if (generating) {
    glColor3f(0, 1, 0);
    renderText(int(width() * 0.5), int(height() * 0.5), QStringLiteral("Generating Surface..."));
  }
  if (cubeList != -1 && volume) {
    const double m = std::max(1, largestCount());
    glRotatef(rotationX, 1, 0, 0);
    glRotatef(rotationY, 0, 1, 0);
    glRotatef(rotationZ, 0, 0, 1);
    if (showAxes != 0) axes(1.25f, 1.1f, 1.25f, 0, 1, 0);
    glScalef(float(zoomFactor), float(zoomFactor), float(zoomFactor));
    glRotatef(spinAngle, 1, 1, 1);
    // Keeps the volume's proportions: 256 x 256 x 64 scales by 1, 1 and 0.25. The translation
    // further down applies to the vertices first and centres the unit cube on the origin.
    glScalef(float(volume->nx / m), float(volume->ny / m), float(volume->nz / m));
    if (showAxes != 0) axes(0.7f, 0.7f, 0.7f, 1, 1, 0);
    glTranslatef(-0.5f, -0.5f, -0.5f);
    if (polygonMode == 1) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (polygonMode == 2) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (blendingMode == 1) glEnable(GL_BLEND);
    if (blendingMode == 2) glDisable(GL_BLEND);
    glColor4f(float(surfaceColor.redF()), float(surfaceColor.greenF()), float(surfaceColor.blueF()), opacity);
    callSurfaceList();
  }
  drawQueuedText();
}
