#pragma once
// The sample-surface view: eight demonstration level sets, each polygonised
// once by cubes and tetrahedra when first asked for (on a worker) and kept in
// display lists, coloured from their normals, spinning with a pulsing size.

#include <QStringList>
#include <deque>

#include "volumedisplay/TIsoSurfaceView.h"

class GL_Widget : public TIsoSurfaceView {
  Q_OBJECT

 public:
  struct GLvector {
    float x, y, z;
  };

  GL_Widget(unsigned int dataSetSize, QWidget* parent);

  void generateLevelSet1() { generateLevelSet(1); }
  void generateLevelSet2() { generateLevelSet(2); }
  void generateLevelSet3() { generateLevelSet(3); }
  void generateLevelSet4() { generateLevelSet(4); }
  void generateLevelSet5() { generateLevelSet(5); }
  void generateLevelSet6() { generateLevelSet(6); }
  void generateLevelSet7() { generateLevelSet(7); }
  void generateLevelSet8() { generateLevelSet(8); }
  // Lists of level set k (1..8) once; a request while another is meshed waits its turn.
  void generateLevelSet(int k);
  void zoom(double factor);
  // Blocks until every requested level set is meshed and taken over.
  void waitForLevelSets();
  int levelSetCubeList(int k) const { return k >= 1 && k <= 8 ? levelLists[k - 1][0] : -1; }
  int levelSetTetrahedronList(int k) const { return k >= 1 && k <= 8 ? levelLists[k - 1][1] : -1; }
  bool levelSetMade(int k) const { return k >= 1 && k <= 8 && made[k - 1]; }

  int levelSetType = 1;
  int dataSetSize;
  float stepSize;
  double zoomBase = 0.7;
  QStringList levelSetNames;
  int frameList = -1;

 public slots:
  void Level_Set_Type(GLuint type);
  void Partition_Mode(GLuint mode);
  void Polygon_Mode(GLuint mode);
  void Projection_Mode(GLuint mode);
  void Blending_Mode(GLuint mode);

 protected:
  VertexColour cubeColouring() const override { return kNormalColour; }
  VertexColour tetrahedronColouring() const override { return kNormalColour; }
  void listsCompiled() override;
  void wheelEvent(QWheelEvent* event) override;
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  void startNext();
  int levelLists[8][2];
  bool made[8] = {false, false, false, false, false, false, false, false};
  bool requested[8] = {false, false, false, false, false, false, false, false};
  std::deque<int> queue;
  int meshingLevel = 0;
};
