#pragma once
// What the two OpenGL views of a crystal have in common: the crystal, the
// window colour, the zoom (pinch included), one directional light fixed to the
// viewer with its material, the controls that step them, and the fixed-function
// set-up both start from.

#include "crystalwindow/TNativeGLWidget.h"

class QGestureEvent;
class QPinchGesture;
class TCrystal;

class TCrystalGLView : public TNativeGLWidget {
 public:
  // The initial light values.
  static constexpr float kInitialLightPosition[4] = {-1.3f, 0.7f, 4.0f, 0.0f};
  static constexpr float kInitialAmbient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  static constexpr float kInitialSpecular[4] = {0.6f, 0.6f, 0.6f, 1.0f};

  // Set directly by the owning window.
  TCrystal* crystal = nullptr;  // not owned
  int windowColor;  // CrystalWindowColor: 0 none, 1 black, 2 white, 3 red, 4 green, 5 blue, 6 custom
  double magnification = 1.0;
  double pinchBase = 1.0;
  float lightPosition[4];
  float ambient[4];
  float specular[4];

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
  // Only Qt state here: OpenGL receives the lights once a context exists.
  TCrystalGLView(TCrystal* crystal, int windowColor, QWidget* parent);

  bool event(QEvent* e) override;
  // False (and nothing made current) before the first initializeGL.
  bool MakeCurrentIfReady();
  void AcceptPinch();
  // The viewport over w x h logical pixels of the primary screen.
  static void SetViewport(int w, int h);
  // Half the largest display dimension plus 4 below 10 A, else plus 10; 20
  // without a crystal.
  static double FittingHalfWidth(TCrystal* crystal);
  // The clear colour of the plain window colours 1 to 5; false for the others.
  static bool SetPlainClearColour(int colour);
  // Modelview, colour material, the lights as the arrays hold them, shininess,
  // depth test and back-face culling.
  void SetUpFixedFunction();
  void ApplyLights();  // position and both materials, front and back
  // Scales the modelview matrix (with a context) and the crystal's display
  // scale (without one too unless onlyWithContext).
  void Magnify(double factor, bool onlyWithContext);
  // Whether SetLightSource has been called.
  bool LightsHandedOver() const { return lightsHandedOver_; }

 private:
  void MoveLight(int index, double step);
  void StepColour(float* colour, double step, unsigned which);

  bool lightsHandedOver_ = false;
};
