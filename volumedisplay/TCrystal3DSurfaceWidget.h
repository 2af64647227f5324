#pragma once
// The OpenGL view of a crystal's potential iso-surface: the potential volume
// polygonised as the volume view does it, the crystal's surface-detection
// atoms drawn as spheres inside, the surface box scaled to the crystal, and
// the whole scene turned for animations and movies.

#include <QColor>

#include "core/TObject.h"
#include "volume/TArray3D.h"
#include "volumedisplay/IsoSurfaceFields.h"
#include "volumedisplay/TIsoSurfaceView.h"

class TCrystal;
class TImage3D;
class TCrystal3DSurfaceDisplayWindow;

class TCrystal3DSurfaceWidget : public TIsoSurfaceView {
  Q_OBJECT

 public:
  struct GLvector {
    float x, y, z;
  };

  TCrystal3DSurfaceWidget(TCrystal* crystal, TImage3D* volume, TCrystal3DSurfaceDisplayWindow* window);

  // A potential that arrived after construction (or none).
  void setVolume(TImage3D* volume);
  void setSamplingStep(int step);
  void setOpacity(int percent);
  void setIsoSurfaceValue(int percent);
  void colorChanged(QColor colour);
  void windowColorChanged(QColor colour);
  void setColor(QColor& colour);
  void changeAtomicScaleFactorBy(float delta);
  void changeSurfaceOffsetBy(float delta);
  // Turns the scene by `angle` degrees about x, y, z or (1, 1, 1); any other
  // axis (the closing frame of a y-x-z movie) turns nothing.
  void rotateScene(int axis, float angle);
  void generateImage3DLevelSet();
  void zoom(double factor);
  TVolumeField field() const;
  float fImage3D(float const& x, float const& y, float const& z) const { return field()(x, y, z); }
  // Adapter for the shared movie frame-step rule.
  void Rotate(double angle, TypeRotAxis axis) { rotateScene(axis, float(angle)); }
  void Rotate(TVector&, double angle) { rotateScene(kRotDiagonal, float(angle)); }

  TCrystal* crystal;
  TImage3D* volume;
  TCrystal3DSurfaceDisplayWindow* window;
  VolumeExtrema extrema;
  double minValue = 0, maxValue = 0;
  int isoValue = 50;
  float opacity = 0.75f;
  QColor surfaceColor{Qt::red};
  QColor windowColor{Qt::black};
  float extent = 14;
  float surfaceOffset = 2.0f;
  float atomicScaleFactor = 0.75f;
  bool useAtomColors = true;
  bool showSurface = true;
  bool showCrystal = false;
  bool showAxes = false;
  float sceneAngle = 0;
  float sceneAxis[3] = {0, 0, 0};
  bool sceneTurned = false;
  int samplingStep = 4;
  int dataSetSize = 0;
  float stepSize = 0;

 public slots:
  void Partition_Mode(GLuint mode);
  void Polygon_Mode(GLuint mode);
  void Blending_Mode(GLuint mode);
  void setShowSurface(bool show);
  void setShowCrystal(bool show);
  void setShowAxes(bool show);
  void toggleDrawSurface();
  void toggleDrawCrystal();
  void toggleShowAxes();
  void toggleTransparancy();
  void toggleFilledSurface();
  void updateGL() { update(); }

 protected:
  QColor fixedVertexColour() const override { return surfaceColor; }
  void DrawCrystal();
  void wheelEvent(QWheelEvent* event) override;
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  int largestCount() const;
};
