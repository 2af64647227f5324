/*
 * Runs surface generation on a worker and brings the result to OpenGL in two steps. startMeshing()
 * hands the worker a copy of the field and two shared flags, and takeMeshes() later moves the
 * finished meshes into the widget and sets pending. The next paint turns them into display lists
 * through compilePendingLists(), because GL calls need a current context. generating marks a run
 * whose outcome is still to be handled, so it is handled once whichever caller gets there first.
 * The mouse and timer handlers change rotation and spin state, and Escape sets the cancel flag.
 */
#include "volumedisplay/TIsoSurfaceView.h"

#include <GL/gl.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <new>

#include "core/UserMessages.h"
#include "volume/TImage3D.h"
#include "volumedisplay/IsoSurfaceFields.h"

TIsoSurfaceView::TIsoSurfaceView(QWidget* parent) : QOpenGLWidget(parent) {
  connect(&watcher, &QFutureWatcherBase::finished, this, [this] { takeMeshes(); });
}

TIsoSurfaceView::~TIsoSurfaceView() {
  // The worker reads the field's voxels: it must be gone before they are.
  cancelMeshing();
  watcher.waitForFinished();
}

bool TIsoSurfaceView::startMeshing(const TFieldSampler& field, int cells, float target) {
  // setFuture() below drops the old future, so a running job is stopped and its outcome handled
  // first: reported as cancelled, or taken over if it completed just before the flag was seen.
  if (meshing()) {
    cancelMeshing();
    watcher.waitForFinished();
    takeMeshes();
  }
  if (!TMarchingGrid::fits(cells, cells, cells)) {
    PutMessage(QStringLiteral("A grid of %1 cells per axis needs more memory than a surface may take: "
                              "choose a larger sampling step.")
                   .arg(cells));
    return false;
  }
  // New flags for each run, shared with the worker, which keeps its own references to them.
  cancelFlag = std::make_shared<std::atomic<bool>>(false);
  progressPercent = std::make_shared<std::atomic<int>>(0);
  generating = true;
  auto cancelled = cancelFlag;
  auto percent = progressPercent;
  // The lambda does not capture this: the worker uses its copied sampler, the flags and its own
  // mesh bundle, so the widget's members need no lock.
  watcher.setFuture(QtConcurrent::run([field, cells, target, cancelled, percent] {
    auto meshes = std::make_shared<TMeshes>();
    try {
      meshes->complete = PolygoniseUnitCube(field, cells, target, meshes->cubes, meshes->tetrahedra,
                                            [&](int done, int total) {
                                              // Integer percent, so 50 of 200 steps gives 25;
                                              // max() avoids dividing by zero.
                                              percent->store(100 * done / std::max(1, total));
                                              return !cancelled->load();
                                            });
      // An incomplete result that nobody cancelled is reported as too many triangles; a cancelled
      // one leaves failure empty, which takeMeshes() uses to tell them apart.
      if (!meshes->complete && !cancelled->load())
        meshes->failure = QStringLiteral("The surface has too many triangles to be shown: "
                                         "choose a larger sampling step or another level.");
    } catch (const std::bad_alloc&) {
      // Caught here so that the failure travels as text; an exception leaving the lambda would
      // come out again when the GUI thread reads the result.
      meshes->cubes.clear();
      meshes->tetrahedra.clear();
      meshes->failure = QStringLiteral("There is not enough memory for this surface: choose a larger sampling step.");
    }
    return meshes;
  }));
  if (!progressTimerId) progressTimerId = startTimer(200);
  emit statusChanged(QStringLiteral("Generating Surface... (Escape cancels)"));
  update();
  return true;
}

void TIsoSurfaceView::cancelMeshing() {
  if (cancelFlag) cancelFlag->store(true);
}

void TIsoSurfaceView::waitForMeshing() {
  // Nothing was ever started, so there is no result to wait for.
  if (!watcher.future().isValid()) return;
  watcher.waitForFinished();
  takeMeshes();
}

void TIsoSurfaceView::takeMeshes() {
  // Called by the watcher's signal and directly by startMeshing() and waitForMeshing(). The signal
  // may arrive after a direct call has done the work, or after a new run has begun, and then it
  // must do nothing.
  if (!generating || !watcher.future().isValid() || !watcher.isFinished()) return;
  generating = false;
  if (progressTimerId) {
    killTimer(progressTimerId);
    progressTimerId = 0;
  }
  std::shared_ptr<TMeshes> meshes = watcher.future().result();
  // Leaves the earlier meshes, counts and lists in place, so the old surface stays on screen.
  if (!meshes || !meshes->complete) {
    if (meshes && !meshes->failure.isEmpty()) {
      emit statusChanged(meshes->failure);
      PutMessage(meshes->failure);
    } else {
      emit statusChanged(QStringLiteral("Surface generation cancelled"));
    }
    emit meshingFinished(false);
    update();
    return;
  }
  cubes = std::move(meshes->cubes);
  tetrahedra = std::move(meshes->tetrahedra);
  // Counted now because compilePendingLists() empties the meshes.
  cubeCount = cubes.triangleCount();
  cubeVertexCount = cubes.vertexCount();
  tetrahedronCount = tetrahedra.triangleCount();
  pending = true;
  emit statusChanged(QStringLiteral("Surface of %1 triangles").arg(cubeCount));
  emit meshingFinished(true);
  update();
}

int TIsoSurfaceView::compile(const TIsoMesh& mesh, VertexColour colouring) {
  // glGenLists() returns 0 on failure, which becomes the -1 that callSurfaceList() skips.
  const int list = int(glGenLists(1));
  if (list == 0) return -1;
  glNewList(GLuint(list), GL_COMPILE);
  glBegin(GL_TRIANGLES);
  const QColor fixed = fixedVertexColour();
  // Walks the indices, so a shared vertex is sent once for each triangle that uses it. With
  // kNoColour the list holds no colour and takes the one current at replay.
  for (uint32_t v : mesh.triangles) {
    const float* n = &mesh.normals[3 * size_t(v)];
    if (colouring == kFixedColour) {
      glColor4f(float(fixed.redF()), float(fixed.greenF()), float(fixed.blueF()), 0.6f);
    } else if (colouring == kNormalColour) {
      float rgb[3];
      NormalColour(n, rgb);
      glColor4f(rgb[0], rgb[1], rgb[2], 0.6f);
    }
    glNormal3fv(n);
    glVertex3fv(&mesh.vertices[3 * size_t(v)]);
  }
  glEnd();
  glEndList();
  return list;
}

void TIsoSurfaceView::compilePendingLists() {
  if (!pending) return;
  pending = false;
  // The old lists are freed only now that replacements are at hand, and in a paint, where the
  // context is current.
  if (cubeList != -1) glDeleteLists(GLuint(cubeList), 1);
  if (tetrahedronList != -1) glDeleteLists(GLuint(tetrahedronList), 1);
  cubeList = compile(cubes, cubeColouring());
  tetrahedronList = compile(tetrahedra, tetrahedronColouring());
  cubes.clear();
  tetrahedra.clear();
  cubes.vertices.shrink_to_fit();
  tetrahedra.vertices.shrink_to_fit();
  listsCompiled();
}

void TIsoSurfaceView::callSurfaceList() {
  if (partitionMode == 1 && cubeList != -1) glCallList(GLuint(cubeList));
  if (partitionMode == 2 && tetrahedronList != -1) glCallList(GLuint(tetrahedronList));
}

// A positive component feeds its own channel; a negative one gives half its size to the other two.
// Normal (1, 0, 0) gives red (1, 0, 0), and (-1, 0, 0) gives (0, 0.5, 0.5).
void TIsoSurfaceView::NormalColour(const float n[3], float rgb[3]) {
  const auto pos = [](double v) { return v > 0 ? v : 0.0; };
  const auto neg = [](double v) { return v < 0 ? -0.5 * v : 0.0; };
  rgb[0] = float(pos(n[0]) + neg(n[1]) + neg(n[2]));
  rgb[1] = float(pos(n[1]) + neg(n[2]) + neg(n[0]));
  rgb[2] = float(pos(n[2]) + neg(n[0]) + neg(n[1]));
}

// Lighting is off so the lines show their plain colour; it is on afterwards, whatever it was
// before.
void TIsoSurfaceView::axes(float lx, float ly, float lz, float r, float g, float b) {
  glDisable(GL_LIGHTING);
  glColor3f(r, g, b);
  glLineWidth(1.0f);
  glBegin(GL_LINES);
  glVertex3f(-lx, 0, 0);
  glVertex3f(lx, 0, 0);
  glVertex3f(0, -ly, 0);
  glVertex3f(0, ly, 0);
  glVertex3f(0, 0, -lz);
  glVertex3f(0, 0, lz);
  glEnd();
  glEnable(GL_LIGHTING);
}

void TIsoSurfaceView::renderText(int x, int y, const QString& text) {
  GLdouble colour[4] = {1, 1, 1, 1};
  // Takes the GL colour current at queueing time, since it may have changed before
  // drawQueuedText() runs. Alpha is not kept.
  glGetDoublev(GL_CURRENT_COLOR, colour);
  texts.push_back({x, y, text, QColor::fromRgbF(float(colour[0]), float(colour[1]), float(colour[2]), 1.0f), false, {}});
}

void TIsoSurfaceView::renderText(int x, int y, const QString& text, const QFont& font) {
  renderText(x, y, text);
  texts.back().hasFont = true;
  texts.back().font = font;
}

void TIsoSurfaceView::drawQueuedText() {
  if (texts.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const TText& t : texts) {
    painter.setPen(t.colour);
    if (t.hasFont) painter.setFont(t.font);
    painter.drawText(t.x, t.y, t.text);
  }
  painter.end();
  texts.clear();
}

void TIsoSurfaceView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == spinTimerId) {
    // With 10 ms ticks this adds about 25 per second.
    spinAngle += 0.25f;
    update();
  } else if (event->timerId() == progressTimerId && progressPercent) {
    emit statusChanged(QStringLiteral("Generating Surface... %1% (Escape cancels)").arg(progressPercent->load()));
  }
}

void TIsoSurfaceView::mousePressEvent(QMouseEvent* event) { lastPos = event->position().toPoint(); }

void TIsoSurfaceView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (spinTimerId != 0) {
    killTimer(spinTimerId);
    spinTimerId = 0;
  } else {
    spinTimerId = startTimer(10, Qt::CoarseTimer);
  }
}

void TIsoSurfaceView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Scaled by widget size: dragging across the full width turns by 180, and 100 pixels of 400 by
  // 45.
  const double dx = double(p.x() - lastPos.x()) / std::max(1, width());
  const double dy = double(p.y() - lastPos.y()) / std::max(1, height());
  if (event->buttons() & Qt::LeftButton) {
    rotationX += float(180 * dy);
    rotationY += float(180 * dx);
    update();
  } else if (event->buttons() & Qt::RightButton) {
    rotationX += float(180 * dy);
    rotationZ += float(180 * dx);
    update();
  }
  lastPos = p;
}

void TIsoSurfaceView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && meshing()) {
    cancelMeshing();
    event->accept();
    return;
  }
  QOpenGLWidget::keyPressEvent(event);
}

void TIsoSurfaceView::applyOpacity(float& opacity, int percent) {
  const float old = opacity;
  opacity = float(percent / 100.0);
  blendingMode = opacity < 1.0f ? 1 : 2;
  // int(old) is 1 only when the old value was opaque. Going from 100 to 60 percent repaints, while
  // 60 to 40 requests no repaint here.
  if (cubeList != -1 && ((int(old) == 1 && opacity < 1.0f) || (int(old) != 1 && opacity >= 1.0f))) update();
}

void TIsoSurfaceView::SamplingOver(const TImage3D* volume, int samplingStep, int& cells, float& stepSize) {
  cells = volume ? IsoGridCells(volume->nx, volume->ny, volume->nz, samplingStep) : 0;
  // The cells span a unit length, so 64 cells give a step of 0.015625; no cells give 0 instead of
  // a division by zero.
  stepSize = cells > 0 ? float(1.0 / cells) : 0.0f;
}
