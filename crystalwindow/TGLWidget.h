#pragma once
// A second OpenGL view of a crystal, lighter than TOpenGLWidget: no text or
// projection services and no resize handling; every frame rebuilds the
// projection from the crystal's size and the widget's. The light controls and
// their values are those of TOpenGLWidget.

#include <QOpenGLWidget>

class QGestureEvent;
class QPinchGesture;
class TCrystal;

class TGLWidget : public QOpenGLWidget {
 public:
  // Keeps the crystal (not owned). OpenGL is set up once the widget has its
  // context (initializeGL), never here.
  TGLWidget(TCrystal* crystal, QWidget* parent = nullptr);

  double magnification = 1.0;
  double pinchBase = 1.0;
  TCrystal* crystal = nullptr;  // not owned
  int windowColor = 0;  // CrystalWindowColor: 1 black, 2 white, 3 red, 4 green, 5 blue, 6 the crystal window's own
  float lightPosition[4] = {-1.3f, 0.7f, 4.0f, 0.0f};
  float ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};

  // Draws a frame into the current context, as painting does but without the
  // custom colour; nothing without a context or a crystal.
  void drawGL();
  // Scales the modelview matrix and the crystal's display scale.
  void changeMagnification(float factor);
  bool gestureEvent(QGestureEvent* event);
  virtual void pinchTriggered(QPinchGesture* gesture);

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

 protected:
  void initializeGL() override;
  void paintGL() override;
  bool event(QEvent* e) override;

 private:
  void ApplyProjection();
  void ApplyLights();  // position and both materials, front and back
  void Render(bool customColour);
  bool MakeCurrentIfReady();
  void MoveLight(int index, double step);
  void StepColour(float* colour, double step, unsigned which);
};
