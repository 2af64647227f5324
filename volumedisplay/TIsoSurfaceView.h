#pragma once
// What the three iso-surface views share: meshing on a worker thread (the GUI
// thread only compiles the finished meshes into display lists), the cube and
// tetrahedron lists, mouse rotation, the double-click spin, the axes and the
// text drawn over the picture.
//
// Where the views differ (field, target, colours of the compiled vertices,
// wheel, painting) each keeps its own code.

#include <QColor>
#include <QFutureWatcher>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPoint>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "volumedisplay/TMarchingGrid.h"

class TImage3D;

class TIsoSurfaceView : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT

 public:
  // How the vertices of a compiled list get their colour.
  enum VertexColour { kNoColour, kFixedColour, kNormalColour };

  explicit TIsoSurfaceView(QWidget* parent);
  ~TIsoSurfaceView() override;

  // Polygonises `field` on `cells`^3 cells of the unit cube at `target` on a
  // worker; the lists follow at the next paint. A grid past the memory bound
  // is refused with a message. False when nothing was started.
  bool startMeshing(const TFieldSampler& field, int cells, float target);
  bool meshing() const { return watcher.isRunning(); }
  // Asks the worker to stop; the old lists stay.
  void cancelMeshing();
  // Blocks until the worker is done and its meshes are taken over.
  void waitForMeshing();

  // The meshes last made (kept until they are compiled, and their counts after).
  size_t cubeTriangles() const { return cubeCount; }
  size_t tetrahedronTriangles() const { return tetrahedronCount; }
  size_t cubeVertices() const { return cubeVertexCount; }
  const TIsoMesh& lastCubeMesh() const { return cubes; }

  // Colour of a vertex from its normal (the sample-surface view's rule).
  static void NormalColour(const float normal[3], float rgb[3]);
  // The pulse of the sample-surface view's spin.
  int spinTimer() const { return spinTimerId; }

  int partitionMode = 1;  // 1 cubes, 2 tetrahedra
  int polygonMode = 1;    // 1 filled, 2 outlines
  int projectionMode = 1;
  int blendingMode = 1;   // 1 blending on, 2 off
  float rotationX = 0, rotationY = 0, rotationZ = 0;
  double zoomFactor = 2.0;
  float spinAngle = 0;
  int cubeList = -1, tetrahedronList = -1;
  bool generating = false;

 signals:
  // Progress and outcome of the meshing, for the window's status line.
  void statusChanged(const QString& text);
  void meshingFinished(bool complete);

 protected:
  // The colours compiled into the two lists.
  virtual VertexColour cubeColouring() const { return kNoColour; }
  virtual VertexColour tetrahedronColouring() const { return kFixedColour; }
  virtual QColor fixedVertexColour() const { return Qt::gray; }

  // Sets `opacity` to `percent`; blending follows it, and the picture is redrawn
  // when blending switches on or off.
  void applyOpacity(float& opacity, int percent);
  // The grid cells per axis and the step of `samplingStep` over the volume.
  static void SamplingOver(const TImage3D* volume, int samplingStep, int& cells, float& stepSize);

  // Called after new lists were compiled into cubeList and tetrahedronList.
  virtual void listsCompiled() {}
  // Compiles pending meshes; paintGL of every view calls it first.
  void compilePendingLists();
  // Replays the list of the partition mode (ids of -1 are skipped).
  void callSurfaceList();
  void axes(float lx, float ly, float lz, float r, float g, float b);
  // Text queued at widget pixels, drawn over the picture when the paint ends.
  void renderText(int x, int y, const QString& text);
  void renderText(int x, int y, const QString& text, const QFont& font);
  void drawQueuedText();

  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  QPoint lastPos;
  int spinTimerId = 0;

 private:
  struct TMeshes {
    TIsoMesh cubes, tetrahedra;
    bool complete = false;
    QString failure;
  };
  void takeMeshes();
  int compile(const TIsoMesh& mesh, VertexColour colouring);

  QFutureWatcher<std::shared_ptr<TMeshes>> watcher;
  std::shared_ptr<std::atomic<bool>> cancelFlag;
  std::shared_ptr<std::atomic<int>> progressPercent;
  TIsoMesh cubes, tetrahedra;
  bool pending = false;
  size_t cubeCount = 0, tetrahedronCount = 0, cubeVertexCount = 0;
  struct TText {
    int x, y;
    QString text;
    QColor colour;
    bool hasFont;
    QFont font;
  };
  std::vector<TText> texts;
  int progressTimerId = 0;
};
