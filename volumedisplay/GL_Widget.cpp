/*
 * Draws one of eight sample surfaces, each meshed when first asked for. Requests wait in a queue,
 * and startNext gives them one at a time to the base class to mesh. Once the resulting display
 * lists are compiled, listsCompiled files them under their level and starts the next. The mode
 * setters only store a value and ask for a repaint; paintGL reads the stored values and sets up
 * projection, transforms and drawing afresh.
 */
#include "volumedisplay/GL_Widget.h"

#include <GL/gl.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>

#include "volumedisplay/SampleSurfaces.h"

GL_Widget::GL_Widget(unsigned int n, QWidget* parent)
    : TIsoSurfaceView(parent), dataSetSize(int(n)), stepSize(n > 0 ? float(1.0 / n) : 0.0f) {
  for (int k = 1; k <= 8; ++k) levelSetNames << QString::fromLatin1(SampleTitle(k));
  // -1 stands for no list yet, and paintGL skips it.
  for (auto& pair : levelLists) pair[0] = pair[1] = -1;
  connect(this, &TIsoSurfaceView::meshingFinished, this, [this](bool complete) {
    // An incomplete run gives up its request, so the level can be asked for again. After a
    // complete one meshingLevel stays set, because listsCompiled needs it to know whose lists have
    // arrived.
    if (!complete && meshingLevel) requested[meshingLevel - 1] = false;
    if (!complete) meshingLevel = 0;
  });
}

void GL_Widget::generateLevelSet(int k) {
  if (k < 1 || k > 8 || made[k - 1] || requested[k - 1]) return;
  requested[k - 1] = true;
  queue.push_back(k);
  startNext();
}

void GL_Widget::startNext() {
  // Both tests are needed: between the end of meshing and the compiling of its lists meshing() is
  // already false, and starting another level then would file those lists under the wrong number.
  if (meshing() || meshingLevel || queue.empty()) return;
  const int k = queue.front();
  queue.pop_front();
  meshingLevel = k;
  // The level is captured by value, since the field function can still be called after this
  // function has returned.
  if (!startMeshing([k](float x, float y, float z) { return SampleField(k, x, y, z); }, dataSetSize, SampleTarget(k))) {
    requested[k - 1] = false;
    meshingLevel = 0;
  }
}

void GL_Widget::listsCompiled() {
  if (meshingLevel >= 1 && meshingLevel <= 8) {
    levelLists[meshingLevel - 1][0] = cubeList;
    levelLists[meshingLevel - 1][1] = tetrahedronList;
    made[meshingLevel - 1] = true;
  }
  // The lists belong to their level set now: the next meshing makes new ones.
  cubeList = tetrahedronList = -1;
  // Cleared before startNext, which returns at once while a level is set.
  meshingLevel = 0;
  startNext();
}

void GL_Widget::waitForLevelSets() {
  for (;;) {
    waitForMeshing();
    // The lists are compiled at the next paint, which takes the next one on.
    if (isValid()) {
      // Forces a paint even when the window system asks for none, so the finished lists get
      // compiled and the queue moves on.
      grabFramebuffer();
    } else {
      QApplication::processEvents();
    }
    if (!meshing() && queue.empty() && !meshingLevel) return;
    // Without a valid context no paint can compile the lists, meshingLevel would stay set and the
    // loop would not end.
    if (!meshing() && !isValid()) return;
  }
}

void GL_Widget::Level_Set_Type(GLuint type) { levelSetType = int(type); update(); }
void GL_Widget::Partition_Mode(GLuint mode) { partitionMode = int(mode); update(); }
void GL_Widget::Polygon_Mode(GLuint mode) { polygonMode = int(mode); update(); }
void GL_Widget::Projection_Mode(GLuint mode) { projectionMode = int(mode); update(); }
void GL_Widget::Blending_Mode(GLuint mode) { blendingMode = int(mode); update(); }

void GL_Widget::zoom(double factor) {
  zoomFactor *= factor;
  update();
}

void GL_Widget::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch of 120 gives 3 steps and an exponent of 0.06. Integer division turns a
  // delta below 32 into 0 steps, which leaves the zoom unchanged.
  const int steps = event->angleDelta().y() / 32;
  zoomFactor *= std::pow(zoomBase, steps / 50.0);
  update();
}

void GL_Widget::initializeGL() {
  initializeOpenGLFunctions();
  glClearColor(0, 0, 0, 1);
  const GLfloat position[] = {1, 2, 5, 1}, ambient[] = {0.8f, 0.8f, 0.0f, 0.1f}, diffuse[] = {0.2f, 0.4f, 1.0f, 0.1f},
                specular[] = {1.0f, 1.0f, 1.0f, 0.1f};
  // OpenGL transforms the position by the modelview matrix current at this call, so the rotations
  // made later in paintGL turn the object and not the light.
  glLightfv(GL_LIGHT1, GL_POSITION, position);
  glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 120);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT1);
  // With lighting on, glColor calls would have no effect on the surfaces unless they feed the
  // material.
  glEnable(GL_COLOR_MATERIAL);
  // The scaling in paintGL also changes the length of the normals; without renormalising, the
  // brightness would vary with the zoom.
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  const auto text = [this](GLenum name) {
    const GLubyte* s = glGetString(name);
    // glGetString can return null, which must not reach the %s of printf.
    return s ? reinterpret_cast<const char*>(s) : "";
  };
  std::printf("OpenGL Infos\nGL_VENDOR      : %s\nGL_RENDERER    : %s\nGL_VERSION     : %s\n", text(GL_VENDOR),
              text(GL_RENDERER), text(GL_VERSION));
  std::printf("\n Generating GL Display Lists\n (MC-Resolution) Data Set Size: %d\n", dataSetSize);
  std::fflush(stdout);
  frameList = int(glGenLists(1));
  glNewList(GLuint(frameList), GL_COMPILE);
  glPointSize(4.0f);
  glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
  glBegin(GL_POINTS);
  // The shift by 0.5 is cancelled by the translation by -0.5 in paintGL, which puts the point 0.5,
  // 0.5, 0.5 at the centre of rotation.
  for (const auto& v : kDodecahedronVertex) glVertex3f(v[0] + 0.5f, v[1] + 0.5f, v[2] + 0.5f);
  glEnd();
  glBegin(GL_LINE_LOOP);
  for (const auto& face : kDodecahedronFace)
    for (int v : face)
      glVertex3f(kDodecahedronVertex[v][0] + 0.5f, kDodecahedronVertex[v][1] + 0.5f, kDodecahedronVertex[v][2] + 0.5f);
  glEnd();
  glEndList();
  generateLevelSet1();
}

void GL_Widget::resizeGL(int w, int h) {
  // Also called from each paint, so a changed projection mode takes effect without a real resize.
  if (projectionMode != 1 && projectionMode != 2) return;
  const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  // At least 1, since the sizes are divisors below.
  w = std::max(1, int(w * ratio));
  h = std::max(1, int(h * ratio));
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (projectionMode == 1) {
    const float e = 1.2f;
    // The shorter side spans -1.2 to 1.2 and the longer one proportionally more, which keeps
    // shapes undistorted: 800 by 400 gives -2.4 to 2.4 across.
    if (h < w)
      glOrtho(-e * float(w) / float(h), e * float(w) / float(h), -e, e, -e, e);
    else
      glOrtho(-e, e, -e * float(h) / float(w), e * float(h) / float(w), -e, e);
    // Must be current again on return, because paintGL goes on to load and rotate whichever matrix
    // is selected.
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 0.8f, 0.0f);
    renderText(int(0.01 * width()), int(0.035 * height()), QStringLiteral("Orthographic Projection"));
  } else {
    glTranslatef(0, 0, -1.4f);
    glMatrixMode(GL_MODELVIEW);
    glColor3f(0.0f, 0.8f, 1.0f);
    renderText(int(0.01 * width()), int(0.035 * height()), QStringLiteral("Perspective Projection"));
  }
}

void GL_Widget::paintGL() {
  compilePendingLists();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  resizeGL(width(), height());
  glLoadIdentity();
  // Vertices meet these transforms in reverse order: centred, spun, pulsed, zoomed, then turned by
  // the three rotations. The first axes are drawn before the scaling, so they turn with the object
  // but do not zoom or spin.
  glRotatef(rotationX, 1, 0, 0);
  glRotatef(rotationY, 0, 1, 0);
  glRotatef(rotationZ, 0, 0, 1);
  axes(1.25f, 1.1f, 1.25f, 0, 1, 0);
  glScalef(float(zoomFactor), float(zoomFactor), float(zoomFactor));
  const double c = std::cos(spinAngle * 0.025);
  // The factor swings between 0.5 and 1.5 as the object spins; at angle 0 the cosine is 1 and it
  // is 1.5.
  const float s = float(c * c + 0.5);
  glScalef(s, s, s);
  glRotatef(spinAngle, 1, 1, 1);
  axes(0.7f, 0.7f, 0.7f, 1, 1, 0);
  glTranslatef(-0.5f, -0.5f, -0.5f);
  // OpenGL keeps this state between paints, so a mode other than 1 or 2 leaves the last choice in
  // force, as with blending below.
  if (polygonMode == 1) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (polygonMode == 2) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  if (blendingMode == 1) glEnable(GL_BLEND);
  if (blendingMode == 2) glDisable(GL_BLEND);
  if ((partitionMode == 1 || partitionMode == 2) && levelSetType >= 1 && levelSetType <= 8) {
    if (levelSetType == 1 && frameList != -1) glCallList(GLuint(frameList));
    // Partition mode 1 picks the cube list and 2 the tetrahedron list. Until the level is compiled
    // the entry is -1, and its title is drawn without a surface.
    const int list = levelLists[levelSetType - 1][partitionMode - 1];
    if (list != -1) glCallList(GLuint(list));
    glColor3f(0.8f, 0.8f, 0.8f);
    renderText(int(0.01 * width()), int(0.02 * height()), levelSetNames[levelSetType - 1]);
  }
  const int y = int(0.99 * height());
  const struct {
    double x;
    float r, g, b;
    const char* text;
  } legend[] = {{0.02, 0, 1, 0, "DoubleClick:"}, {0.07, 1, 1, 0, "Animate Object"}, {0.44, 0, 1, 0, "Move Mouse:"},
                {0.49, 1, 1, 0, "Rotate Object"}, {0.92, 0, 1, 0, "Wheel:"},       {0.95, 1, 1, 0, "Scale Object"}};
  // Positions are fractions of the width: at 1000 pixels "Move Mouse:" starts at 440 and "Rotate
  // Object" at 490. The action is green and its effect yellow.
  for (const auto& l : legend) {
    glColor3f(l.r, l.g, l.b);
    renderText(int(l.x * width()), y, QString::fromLatin1(l.text));
  }
  drawQueuedText();
}
