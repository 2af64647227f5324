#pragma once
// The fixed-function OpenGL view of one crystal: orthographic projection, one
// directional light fixed to the viewer, colour-material lighting and the clear
// colour of the owning window. The crystal draws itself into this widget's
// context; its labels come back through TCrystalGLViewHost and are painted with
// QPainter over the finished frame (OpenGL 1.x has no text).

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QString>
#include <vector>

#include "core/Geometry.h"
#include "crystal/TLineConnect.h"

class QFont;
class QGestureEvent;
class QPinchGesture;
class TCrystal;

class TOpenGLWidget : public QOpenGLWidget, protected QOpenGLFunctions, public TCrystalGLViewHost {
 public:
  explicit TOpenGLWidget(QWidget* parent = nullptr);

  // Set directly by the owning window.
  int windowColor = 1;  // CrystalWindowColor: 0 none, 1 black, 2 white, 3 red, 4 green, 5 blue, 6 custom
  double magnification = 1.0;
  double pinchBase = 1.0;
  double viewHalfWidth = 20.0;  // Angstrom; fixed by initializeGL from the crystal's size
  double aspectRatio = 1.0;
  TCrystal* crystal = nullptr;  // not owned
  float lightPosition[4] = {-1.3f, 0.7f, 4.0f, 0.0f};
  float ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};

  // Widget position (x right, y down, logical pixels) and depth (0 near, 1 far)
  // of a model point.
  FPoint3D objectToWindowPosition(FPoint3D point) override;
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override;
  int backgroundMode() override { return windowColor; }
  // Kept until the current frame is drawn, then painted over it.
  void addOverlayLabel(const TOverlayLabel& label) override;

  // Model units per logical pixel along x.
  double angstromPerPixel();
  // Text at a widget position (baseline), in the current OpenGL colour.
  void renderText(int x, int y, const QString& text, const QFont& font);
  void renderText(int x, int y, const QString& text);
  // Text at the projected position of a model point, in Helvetica 8 pt.
  void renderText(double x, double y, double z, const QString& text);

  // Scales the modelview matrix and the crystal's display scale; the stored
  // magnification (what resizeGL rebuilds) stays.
  void changeMagnification(double factor);
  bool gestureEvent(QGestureEvent* event);
  void pinchTriggered(QPinchGesture* gesture);

  void MoveLightSourceRight();
  void MoveLightSourceLeft();
  void MoveLightSourceUp();
  void MoveLightSourceDown();
  void IncreaseAmbientLight();
  void DecreaseAmbientLight();
  void IncreaseSpecularLight();
  void DecreaseSpecularLight();
  void ResetAmbientAndSpecularLight();
  void ResetLightSource();
  // Copies four floats of each; no repaint.
  void SetLightSource(const float* position, const float* ambientLight, const float* specularLight);

  // The initial light values.
  static constexpr float kInitialLightPosition[4] = {-1.3f, 0.7f, 4.0f, 0.0f};
  static constexpr float kInitialAmbient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  static constexpr float kInitialSpecular[4] = {0.6f, 0.6f, 0.6f, 1.0f};

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  bool event(QEvent* e) override;

 private:
  void ApplyProjection();
  void ApplyLights();  // position and both materials, front and back
  bool MakeCurrentIfReady();
  void RestoreAfterPainter();
  void PaintText(int x, int y, const QString& text, const QFont* font);
  void MoveLight(int index, double step);
  void StepColour(float* colour, double step, GLenum which);

  bool lightsHandedOver_ = false;
  std::vector<TOverlayLabel> labels_;
};
