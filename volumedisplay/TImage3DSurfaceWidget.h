#pragma once
// The OpenGL view of a volume's iso-surface: the voxels as percent of the
// value range over the iso percent, polygonised at 1 by cubes and tetrahedra
// on a worker, lit, translucent if wished, turned by the mouse, zoomed by the
// wheel and spun by a double click.

#include <QColor>
#include <QOpenGLWidget>

#include "volume/TArray3D.h"
#include "volumedisplay/IsoSurfaceFields.h"
#include "volumedisplay/TIsoSurfaceView.h"

class TImage3D;
class TImage3DSurfaceDisplayWindow;

class TImage3DSurfaceWidget : public TIsoSurfaceView {
  Q_OBJECT

 public:
  struct GLvector {
    float x, y, z;
  };

  TImage3DSurfaceWidget(TImage3D* volume, TImage3DSurfaceDisplayWindow* window);

  void setSamplingStep(int step);
  void setOpacity(int percent);
  void setIsoSurfaceValue(int percent);
  void setComplexDisplayMode(int mode);
  void setLogScale(bool enabled) { logScale = enabled; }
  void windowColorChanged(QColor colour);
  void generateImage3DLevelSet();
  void zoom(double factor);
  // The field as the next generation samples it.
  TVolumeField field() const;
  float fImage3D(float const& x, float const& y, float const& z) const { return field()(x, y, z); }

  TImage3D* volume;
  TImage3DSurfaceDisplayWindow* window;
  double minValue = 0, maxValue = 0;
  VolumeExtrema extrema;
  ComplexVolumeExtrema complexExtrema;
  int isoValue = 50;
  int complexMode = 0;
  bool logScale = false;
  float opacity = 0.5f;
  float showAxes = 0;
  QColor surfaceColor{Qt::gray};
  QColor windowColor{Qt::black};
  int samplingStep = 4;
  int dataSetSize = 0;
  float stepSize = 0;

 public slots:
  void Partition_Mode(GLuint mode);
  void Polygon_Mode(GLuint mode);
  void Blending_Mode(GLuint mode);
  void colorChanged(QColor colour);
  void toggleShowAxes(bool enabled);

 protected:
  QColor fixedVertexColour() const override { return surfaceColor; }
  void wheelEvent(QWheelEvent* event) override;
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  int largestCount() const;
  void sendRange();
};
