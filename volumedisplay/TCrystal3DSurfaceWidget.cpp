/*
 * Shows an iso-surface of a volume and the atoms of a crystal in one OpenGL scene. setVolume
 * measures the value range, and the iso level is kept as a percent of that range.
 * generateImage3DLevelSet hands the field to the inherited mesher, and paintGL draws the scene
 * once cubeList is no longer -1. Colour, mode and visibility changes need only a repaint, while a
 * new iso level or sampling step reaches the surface only with the next meshing. The volume and
 * crystal are held by pointer, not copied, so both must stay alive while the view uses them.
 */
#include "volumedisplay/TCrystal3DSurfaceWidget.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "crystal/TCrystal.h"
#include "volume/TImage3D.h"
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"

TCrystal3DSurfaceWidget::TCrystal3DSurfaceWidget(TCrystal* crystal_, TImage3D* volume_,
                                                 TCrystal3DSurfaceDisplayWindow* window_)
    : TIsoSurfaceView(static_cast<QWidget*>(window_)), crystal(crystal_), volume(nullptr), window(window_) {
  // The scene size is the largest of a, b and c plus 10: values 4, 5 and 6 give 16. Without a
  // crystal the header's default of 14 stays.
  if (crystal)
    extent = std::max(float(crystal->a) + 10, std::max(float(crystal->b) + 10, float(crystal->c) + 10));
  setVolume(volume_);
}

void TCrystal3DSurfaceWidget::setVolume(TImage3D* volume_) {
  volume = volume_;
  // Resetting first means that a null volume, or one without an array, does not keep the range of
  // the previous one.
  extrema = VolumeExtrema();
  if (volume && volume->array) volume->array->Extrema(extrema);
  minValue = extrema.min;
  maxValue = extrema.max;
  if (window) {
    window->showMinvalue(float(minValue));
    window->showMaxvalue(float(maxValue));
    // The percent maps linearly onto the range: with minimum -2, maximum 6 and 50 percent the
    // level shown is 2.
    window->showIsoSurfaceValue(float((maxValue - minValue) * isoValue / 100.0 + minValue));
  }
  // The sampling figures depend on the volume's size, so they are worked out again for the new
  // volume with the old step.
  setSamplingStep(samplingStep);
}

int TCrystal3DSurfaceWidget::largestCount() const {
  return volume ? std::max(volume->nx, std::max(volume->ny, volume->nz)) : 0;
}

// Built afresh on each call from the current range and percent, so the mesher and fImage3D work
// from the same level.
TVolumeField TCrystal3DSurfaceWidget::field() const {
  TVolumeField f = TVolumeField::voxelsOf(volume);
  f.mode = kIsoReal;
  f.roundComplex = true;
  f.minValue = minValue;
  f.maxValue = maxValue;
  f.isoPercent = isoValue;
  return f;
}

void TCrystal3DSurfaceWidget::setSamplingStep(int step) {
  samplingStep = step;
  SamplingOver(volume, step, dataSetSize, stepSize);
}

void TCrystal3DSurfaceWidget::setOpacity(int percent) { applyOpacity(opacity, percent); }

void TCrystal3DSurfaceWidget::setIsoSurfaceValue(int percent) {
  isoValue = percent;
  // The percent is always stored for the next meshing, but the window's number follows only once a
  // display list exists.
  if (cubeList != -1 && window)
    window->showIsoSurfaceValue(float((maxValue - minValue) * percent / 100.0 + minValue));
}

void TCrystal3DSurfaceWidget::colorChanged(QColor colour) {
  surfaceColor = colour;
  update();
}

void TCrystal3DSurfaceWidget::windowColorChanged(QColor colour) {
  windowColor = colour;
  update();
}

void TCrystal3DSurfaceWidget::setColor(QColor& colour) {
  surfaceColor = colour;
  update();
}

void TCrystal3DSurfaceWidget::changeAtomicScaleFactorBy(float delta) {
  atomicScaleFactor += delta;
  // The floor keeps sphere radii from reaching zero or turning negative: 0.75 changed by -1 ends
  // at 0.01, not -0.25.
  if (double(atomicScaleFactor) < 0.01) atomicScaleFactor = 0.01f;
  update();
}

void TCrystal3DSurfaceWidget::changeSurfaceOffsetBy(float delta) {
  surfaceOffset += delta;
  update();
}

void TCrystal3DSurfaceWidget::rotateScene(int axis, float angle) {
  // The angle adds up over calls while the axis is replaced, so 10 degrees about x and then 10
  // about y are drawn as 20 degrees about y.
  sceneAngle += angle;
  sceneAxis[0] = sceneAxis[1] = sceneAxis[2] = 0;
  switch (axis) {
    case kRotXAxis: sceneAxis[0] = 1; break;
    case kRotYAxis: sceneAxis[1] = 1; break;
    case kRotZAxis: sceneAxis[2] = 1; break;
    case kRotDiagonal: sceneAxis[0] = sceneAxis[1] = sceneAxis[2] = 1; break;
    default: break;
  }
  sceneTurned = true;
  update();
}

void TCrystal3DSurfaceWidget::generateImage3DLevelSet() {
  // The step is read from the window first, so that dataSetSize matches the interval now entered
  // before it goes to the mesher.
  if (window) setSamplingStep(window->samplingInterval());
  if (!volume) return;
  startMeshing(field(), dataSetSize, 1.0f);
}

void TCrystal3DSurfaceWidget::zoom(double factor) {
  zoomFactor *= factor;
  update();
}

void TCrystal3DSurfaceWidget::Partition_Mode(GLuint mode) { partitionMode = int(mode); update(); }
void TCrystal3DSurfaceWidget::Polygon_Mode(GLuint mode) { polygonMode = int(mode); update(); }
void TCrystal3DSurfaceWidget::Blending_Mode(GLuint mode) { blendingMode = int(mode); update(); }
void TCrystal3DSurfaceWidget::setShowSurface(bool show) { showSurface = show; update(); }
void TCrystal3DSurfaceWidget::setShowCrystal(bool show) { showCrystal = show; update(); }
void TCrystal3DSurfaceWidget::setShowAxes(bool show) { showAxes = show; update(); }
void TCrystal3DSurfaceWidget::toggleDrawSurface() { showSurface = !showSurface; update(); }
void TCrystal3DSurfaceWidget::toggleDrawCrystal() { showCrystal = !showCrystal; update(); }
void TCrystal3DSurfaceWidget::toggleShowAxes() { showAxes = !showAxes; update(); }

void TCrystal3DSurfaceWidget::toggleTransparancy() {
  // Mode 1 blends and mode 2 does not, as paintGL applies them; with another mode set, the toggle
  // does nothing.
  if (blendingMode != 1 && blendingMode != 2) return;
  blendingMode = blendingMode == 1 ? 2 : 1;
  update();
}

void TCrystal3DSurfaceWidget::toggleFilledSurface() {
  if (polygonMode != 1 && polygonMode != 2) return;
  polygonMode = polygonMode == 1 ? 2 : 1;
  update();
}

void TCrystal3DSurfaceWidget::wheelEvent(QWheelEvent* event) {
  event->accept();
  const int d = event->angleDelta().y();
  if (std::abs(d) < 6) return;
  // A usual wheel notch of 120 multiplies the zoom by the square root of 1.2, about 1.095, so two
  // notches give 1.2 and two back undo them. Movements below 6 are dropped, though the event is
  // still accepted.
  zoomFactor *= std::pow(1.2, d / 240.0);
  update();
  update();
}

void TCrystal3DSurfaceWidget::initializeGL() {
  initializeOpenGLFunctions();
  glClearColor(0, 0, 0, 1);
  const float e = extent;
  const GLfloat position[] = {e, 2 * e, 5 * e, 1}, ambient[] = {0.2f, 0.2f, 0.2f, 0.3f},
                diffuse[] = {0.4f, 0.4f, 0.4f, 0.1f}, specular[] = {0.8f, 0.8f, 0.8f, 0.1f};
  // OpenGL transforms a light position by the modelview matrix current at this call, so the turns
  // paintGL makes later do not carry the light along with the scene.
  glLightfv(GL_LIGHT1, GL_POSITION, position);
  glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 120);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT1);
  // Lets the glColor calls in the drawing code set the material colour although lighting is on.
  glEnable(GL_COLOR_MATERIAL);
  // paintGL scales the scene, which would change the length of the normals and with it the
  // brightness; this brings them back to unit length.
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
}

void TCrystal3DSurfaceWidget::resizeGL(int w, int h) {
  const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  // Converts to device pixels; the lower limit of 1 keeps the aspect divisions below from dividing
  // by zero.
  w = std::max(1, int(w * ratio));
  h = std::max(1, int(h * ratio));
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double e = extent;
  // The shorter side always spans 1.5 times the extent and the longer one grows with the aspect
  // ratio, so shapes are not stretched. At 800 by 400 with extent 20, x runs from -30 to 30 and y
  // from -15 to 15.
  if (h < w) {
    const double r = double(float(w) / float(h) * 1.5f) * e * 0.5;
    glOrtho(-r, r, -0.75 * e, 0.75 * e, -2.5 * e, 2.5 * e);
  } else {
    const double r = double(float(h) / float(w) * 1.5f) * e * 0.5;
    glOrtho(-0.75 * e, 0.75 * e, -r, r, -2.5 * e, 2.5 * e);
  }
  glMatrixMode(GL_MODELVIEW);
}

void TCrystal3DSurfaceWidget::DrawCrystal() {
  if (!crystal) return;
  // This wipes whatever the frame has drawn so far, so the atoms have to come before the axes and
  // the surface.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLfloat specular[] = {0.6f, 0.6f, 0.6f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluQuadricTexture(quadric, GL_TRUE);
  for (int i = 0; i < crystal->surfaceAtomCount && crystal->surfaceAtoms; ++i) {
    const TAtom& atom = crystal->surfaceAtoms[i];
    float rgb[3] = {0.75f, 0.75f, 0.75f};
    if (useAtomColors) {
      // Scales the colour so that a channel of 65535 becomes 0.8, a little below full brightness.
      rgb[0] = atom.color.red * 0.8f / 65535.0f;
      rgb[1] = atom.color.green * 0.8f / 65535.0f;
      rgb[2] = atom.color.blue * 0.8f / 65535.0f;
    }
    glPushMatrix();
    glTranslatef(float(atom.x), float(atom.y), float(atom.z));
    glColor3f(rgb[0], rgb[1], rgb[2]);
    gluSphere(quadric, float(atomicScaleFactor * atom.radius), 10, 10);
    glPopMatrix();
  }
  gluDeleteQuadric(quadric);
}

void TCrystal3DSurfaceWidget::paintGL() {
  compilePendingLists();
  glClearColor(float(windowColor.redF()), float(windowColor.greenF()), float(windowColor.blueF()), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The projection is set anew in each frame; it leaves the modelview matrix selected, which the
  // next line resets.
  resizeGL(width(), height());
  glLoadIdentity();
  if (generating) {
    glColor3f(0, 1, 0);
    renderText(int(width() * 0.5), int(height() * 0.5), QStringLiteral("Generating Surface..."));
  }
  // Until a display list exists neither the atoms nor the axes are drawn. OpenGL applies the last
  // transform given to the vertices first, so the scene turn acts before the spin and the zoom,
  // and the X, Y and Z rotations come after them.
  if (cubeList != -1) {
    glRotatef(rotationX, 1, 0, 0);
    glRotatef(rotationY, 0, 1, 0);
    glRotatef(rotationZ, 0, 0, 1);
    glScalef(float(zoomFactor), float(zoomFactor), float(zoomFactor));
    glRotatef(spinAngle, 1, 1, 1);
    // A zero axis (the closing frame of a y-x-z movie) turns nothing.
    if (sceneTurned && (sceneAxis[0] != 0 || sceneAxis[1] != 0 || sceneAxis[2] != 0))
      glRotatef(sceneAngle, sceneAxis[0], sceneAxis[1], sceneAxis[2]);
    // Atoms are drawn filled even when the surface is set to lines; the polygon mode is applied
    // only after them.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (blendingMode == 2) glDisable(GL_BLEND);
    if (blendingMode == 1) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (showCrystal) DrawCrystal();
    if (polygonMode == 1) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (polygonMode == 2) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (blendingMode == 1) glEnable(GL_BLEND);
    if (blendingMode == 2) glDisable(GL_BLEND);
    if ((showSurface || showAxes) && volume) {
      // The box's longest side becomes s and the others keep the proportions of the voxel counts.
      // With extent 14 and offset 2, s is 20, so a volume of 64 by 64 by 32 fills 20 by 20 by 10.
      const float s = float(double(extent) + 4.0 + double(surfaceOffset));
      const double m = std::max(1, largestCount());
      glScalef(float(volume->nx / m), float(volume->ny / m), float(volume->nz / m));
      glScalef(s, s, s);
      if (showAxes) axes(0.7f, 0.7f, 0.7f, 1, 1, 0);
      if (showSurface) {
        // The shift is in scaled units, half a box along each side. It follows the axes, which
        // therefore stay at the origin the scene turns about.
        glTranslatef(-0.5f, -0.5f, -0.5f);
        glColor4f(float(surfaceColor.redF()), float(surfaceColor.greenF()), float(surfaceColor.blueF()), opacity);
        callSurfaceList();
      }
    }
  }
  drawQueuedText();
}
