#pragma once
// What the crystal drawing area asks of the crystal window that owns it. The
// crystal window (a higher library) implements it; the area finds it on its
// parent. Without one the area records nothing, fills no background and leaves
// the light and the animation alone.

#include "core/RGBColor.h"
#include "core/TObject.h"

class TCrystalAreaWindow {
 public:
  virtual ~TCrystalAreaWindow() = default;
  // True while the window records a movie: the area then ignores input.
  virtual bool IsRecordingMovie() = 0;
  // 0 none, 1 black, 2 white, 3 red, 4 green, 5 blue, 6 custom.
  virtual int WindowColor() = 0;
  virtual RGBColorF CustomWindowColor() = 0;
  // 0 QPainter drawing area, 1 OpenGL.
  virtual int RendererType() = 0;
  virtual void ResetLightSource() = 0;
  virtual void ResetAmbientAndSpecularLight() = 0;
  virtual void MoveLightSourceLeft() = 0;
  virtual void MoveLightSourceUp() = 0;
  virtual void MoveLightSourceRight() = 0;
  virtual void MoveLightSourceDown() = 0;
  virtual bool IsAnimating() = 0;
  virtual void StartAnimating(TypeRotAxis axis) = 0;
  virtual void StopAnimating() = 0;
  // Switches to the OpenGL view, which deletes the area.
  virtual void ToggleUseOpenGL() = 0;
};
